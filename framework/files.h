// SPDX-License-Identifier: MIT
// Files in and out, for the framework's own writers (WritePng) and the tools. A write never
// leaves a partial file where the old one was: the data goes to a new file beside the target,
// which is renamed over it only once it is complete. A failure raises Exception with one line
// that says what and where, with the system's reason: "cannot write 'out.png': No space left on
// device".
//
// The new file is a temporary named ".bptmp-PID-XXXXXX": PID the id of the writing process, X
// six letters or digits. It fits beside a target of any name, and it is made with no more
// permissions than the file it replaces will have: readable by its owner alone when it replaces a
// file (the target's own mode goes on once the content is complete), the mode any new file gets
// when there was none. A writer killed before its rename leaves its temporary behind; every later
// write into that directory removes those whose process is gone, and nothing else: only regular
// files of this user with one link and exactly that name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/export.h"

namespace bp {

// The bytes of a file. A directory, a missing or unreadable file raises
// "cannot read 'PATH': REASON".
BP_API std::string ReadFileBytes(const std::string& path);

// Replaces the file at path by data. The new file keeps an existing file's permissions (and
// owner, where we may set it); a symbolic link stays and the file it names is replaced. A
// character device or a pipe (/dev/null, /dev/stdout) is written in place, since there is
// nothing to rename over it. A directory, another kind of file, a file we may not write, or a
// failed write raises "cannot write 'PATH': REASON"; then the target is as it was and the only
// file this made, its temporary one, is gone.
BP_API void WriteFileReplacing(const std::string& path, std::string_view data);

// A file read a piece at a time, for input too large to hold. Opening and reading raise what
// ReadFileBytes raises.
class BP_API TFileReader {
 public:
  explicit TFileReader(const std::string& path);
  ~TFileReader();
  TFileReader(const TFileReader&) = delete;
  TFileReader& operator=(const TFileReader&) = delete;

  // The size of a regular file as it was opened; -1 for a pipe or a device, whose end shows only
  // when it comes.
  int64_t Size() const { return FSize; }
  // Up to size bytes into data; 0 at the end of the file.
  size_t Read(char* data, size_t size);

 private:
  std::string FPath;
  int FFd = -1;
  int64_t FSize = -1;
};

// WriteFileReplacing a piece at a time, for output too large to hold: the same checks when it is
// made, the same temporary written by each Write, the rename by Commit. A replacement destroyed
// before its Commit, or one whose Write or Commit failed, leaves the target as it was and its
// temporary removed; after a failure it takes no more.
class BP_API TFileReplacement {
 public:
  explicit TFileReplacement(const std::string& path);
  ~TFileReplacement();
  TFileReplacement(const TFileReplacement&) = delete;
  TFileReplacement& operator=(const TFileReplacement&) = delete;

  void Write(std::string_view data);
  void Commit();

 private:
  [[noreturn]] void Fail(int error);
  void Discard();

  std::string FPath;      // as the caller named it, for messages
  std::string FTarget;    // the name replaced, within FDir
  std::string FTemp;      // the temporary's name within FDir; empty when there is none
  std::string FDir;       // the directory of both (Windows), with a trailing separator or empty
  int FDirFd = -1;        // the directory of both (elsewhere)
  int FFd = -1;           // the temporary, or the device written in place; -1 once done
  bool FInPlace = false;  // a device or a pipe, written directly
  bool FExisted = false;  // a file was there, whose mode and owner the new one takes
  uint32_t FMode = 0;
  uint32_t FUid = 0, FGid = 0;
};

}  // namespace bp
