// Whole files in and out, for the framework's own writers (WritePng) and the tools. A write
// never leaves a partial file where the old one was: the data goes to a new file beside the
// target, which is renamed over it only once it is complete. A failure raises Exception with
// one line that says what and where, with the system's reason: "cannot write 'out.png': No
// space left on device".
#pragma once

#include <string>
#include <string_view>

// The bytes of a file. A directory, a missing or unreadable file raises
// "cannot read 'PATH': REASON".
std::string ReadFileBytes(const std::string& path);

// Replaces the file at path by data. The new file keeps an existing file's permissions (and
// owner, where we may set it); a symbolic link stays and the file it names is replaced. A
// character device or a pipe (/dev/null, /dev/stdout) is written in place, since there is
// nothing to rename over it. A directory, another kind of file, a file we may not write, or a
// failed write raises "cannot write 'PATH': REASON"; then the target is as it was and the only
// file this made, its temporary one, is gone.
void WriteFileReplacing(const std::string& path, std::string_view data);
