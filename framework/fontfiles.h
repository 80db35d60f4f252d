// SPDX-License-Identifier: MIT
// Where the FreeType text renderer (textrender_freetype.cpp) finds its faces, and their files'
// bytes. Internal to that renderer: nothing else includes this, and nothing here names FreeType
// or fontconfig.
//
// Fontconfig's start-up (reading its configuration and caches) costs more than the rest of a
// program's first frame, so the default face, the one a program starts with, does without it: the
// build asks fontconfig once for the file of the default request and the renderer opens that file
// itself. Fontconfig is loaded only for other requests, when that file cannot be opened, or when
// the environment configures fontconfig differently (FONTCONFIG_FILE, FONTCONFIG_PATH,
// FONTCONFIG_SYSROOT), and then as a library opened on demand, so a program that never needs it
// does not even load it.
//
// Font files are mapped into memory and FreeType reads them from there: no face keeps a file open,
// so faces of many sizes do not spend the process's open files.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "framework/textrender.h"

namespace bp {

namespace fontfiles {

struct TFaceSource {
  bool Found = false;
  std::string File;
  int Index = 0;
  // The style asked for; whether it is the face's own or has to be made is known only once the
  // file is open (fontconfig answers an italic request with the upright file when the family has
  // no slanted face).
  bool Bold = false;
  bool Italic = false;
  bool FromBuild = false;  // the file the build found, not fontconfig's answer now
};

// The file the build found for the default request, when it may stand for fontconfig's answer;
// nullptr when there is none or the environment configures fontconfig otherwise.
const char* BuildTimeDefaultFace();

// The sources of the faces of requests, each asked for once; fontconfig is loaded and started
// on the first request that needs it, and finished with the finder.
class TFaceFinder {
 public:
  TFaceFinder();
  ~TFaceFinder();
  TFaceFinder(const TFaceFinder&) = delete;
  TFaceFinder& operator=(const TFaceFinder&) = delete;

  // Where the face of a request is: the build's file for the default request unless
  // askFontconfig, else fontconfig's answer (Found is false when there is none). The source is
  // kept for the request, so what is made of it lasts as long as the finder.
  TFaceSource& Source(const TFontSpec& request, bool askFontconfig = false);
  // The faces fontconfig offers for the request, best first, handed one by one to take (which
  // may move it) until take returns true; only those that have the character covering, unless
  // it is 0. False when fontconfig cannot be started.
  bool Offered(const TFontSpec& request, const std::function<bool(TFaceSource&)>& take,
               char32_t covering = 0);

 private:
  struct TFontconfig;
  // Fontconfig loaded and started, on first use; nullptr when it cannot be.
  const TFontconfig* Fontconfig();

  std::unique_ptr<TFontconfig> FFc;
  bool FFontconfigTried = false;
  bool FFontconfigReady = false;
  std::map<std::tuple<std::string, bool, bool, bool>, TFaceSource> FSources;
};

// A font file's bytes, mapped: FreeType reads the face from memory and no file stays open.
class TMappedFile {
 public:
  explicit TMappedFile(const std::string& path);
  ~TMappedFile();
  TMappedFile(const TMappedFile&) = delete;
  TMappedFile& operator=(const TMappedFile&) = delete;

  const unsigned char* Data() const { return FData; }
  size_t Size() const { return FSize; }
  // Why there are no bytes: the system's words for it ("Too many open files").
  const std::string& Error() const { return FError; }
  // A failure that may pass (no file descriptor or memory to be had now) is tried again later.
  bool Lasting() const { return !FTransient; }

 private:
  void Fail(int error);

  const unsigned char* FData = nullptr;
  size_t FSize = 0;
  std::string FError;
  bool FTransient = false;
#if !defined(__unix__)
  std::vector<unsigned char> FCopy;
#endif
};

}  // namespace fontfiles

}  // namespace bp
