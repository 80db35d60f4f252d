#include "framework/files.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "framework/components.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#endif

namespace {

[[noreturn]] void CannotRead(const std::string& path, const std::string& why) {
  throw Exception("cannot read '" + path + "': " + why);
}
[[noreturn]] void CannotWrite(const std::string& path, const std::string& why) {
  throw Exception("cannot write '" + path + "': " + why);
}
std::string Reason(int error) {
  return std::strerror(error);
}

// The directory part of a path with a trailing slash ("" for the current one), and the name.
void SplitPath(const std::string& path, std::string& dir, std::string& name) {
#ifdef _WIN32
  const size_t slash = path.find_last_of("/\\:");
#else
  const size_t slash = path.rfind('/');
#endif
  dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writes all of data to fd; returns 0 or the errno of the failure.
int WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
#ifdef _WIN32
    const unsigned chunk =
        data.size() > (1u << 30) ? (1u << 30) : static_cast<unsigned>(data.size());
    const int n = _write(fd, data.data(), chunk);
#else
    const ssize_t n = write(fd, data.data(), data.size());
#endif
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

}  // namespace

#ifdef _WIN32

namespace {
std::wstring Wide(const std::string& s) {
  if (s.empty()) return std::wstring();
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}
}  // namespace

std::string ReadFileBytes(const std::string& path) {
  const std::wstring wide = Wide(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    CannotRead(path, Reason(EISDIR));
  const int fd = _wopen(wide.c_str(), _O_RDONLY | _O_BINARY);
  if (fd < 0) CannotRead(path, Reason(errno));
  std::string data;
  char buffer[1 << 16];
  for (;;) {
    const int n = _read(fd, buffer, sizeof buffer);
    if (n < 0) {
      const int error = errno;
      _close(fd);
      CannotRead(path, Reason(error));
    }
    if (n == 0) break;
    data.append(buffer, static_cast<size_t>(n));
  }
  _close(fd);
  return data;
}

void WriteFileReplacing(const std::string& path, std::string_view data) {
  const std::wstring wide = Wide(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) CannotWrite(path, Reason(EISDIR));
    if (attributes & FILE_ATTRIBUTE_READONLY) CannotWrite(path, Reason(EACCES));
  }
  std::string dir, name;
  SplitPath(path, dir, name);
  if (name.empty()) CannotWrite(path, Reason(EISDIR));
  std::string temp;
  int fd = -1;
  for (unsigned attempt = 0; fd < 0; ++attempt) {
    temp = dir + "." + name + "." + std::to_string(_getpid()) + "-" + std::to_string(attempt);
    fd = _wopen(Wide(temp).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                _S_IREAD | _S_IWRITE);
    if (fd < 0 && errno != EEXIST) CannotWrite(path, Reason(errno));
  }
  int error = WriteAll(fd, data);
  if (error == 0 && _commit(fd) != 0) error = errno;
  if (_close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && !MoveFileExW(Wide(temp).c_str(), wide.c_str(), MOVEFILE_REPLACE_EXISTING))
    error = EACCES;
  if (error != 0) {
    _wunlink(Wide(temp).c_str());
    CannotWrite(path, Reason(error));
  }
}

#else

std::string ReadFileBytes(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) CannotRead(path, Reason(errno));
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    CannotRead(path, Reason(EISDIR));
  }
  std::string data;
  if (S_ISREG(st.st_mode) && st.st_size > 0) data.reserve(static_cast<size_t>(st.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      close(fd);
      CannotRead(path, Reason(error));
    }
    if (n == 0) break;
    data.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return data;
}

namespace {

// Devices and pipes have no directory entry to replace: the bytes go straight in.
void WriteInPlace(const std::string& path, std::string_view data) {
  const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) CannotWrite(path, Reason(errno));
  int error = WriteAll(fd, data);
  if (close(fd) != 0 && error == 0) error = errno;
  if (error != 0) CannotWrite(path, Reason(error));
}

}  // namespace

void WriteFileReplacing(const std::string& path, std::string_view data) {
  if (path.empty()) CannotWrite(path, Reason(ENOENT));
  std::string target = path;
  struct stat st {};
  bool exists = false;
  if (lstat(path.c_str(), &st) == 0) {
    exists = true;
    if (S_ISLNK(st.st_mode)) {
      if (stat(path.c_str(), &st) != 0)
        CannotWrite(path, errno == ENOENT ? "it is a symbolic link to nothing" : Reason(errno));
      if (S_ISREG(st.st_mode)) {
        char* real = realpath(path.c_str(), nullptr);
        if (!real) CannotWrite(path, Reason(errno));
        target = real;
        std::free(real);
      }
    }
    if (S_ISDIR(st.st_mode)) CannotWrite(path, Reason(EISDIR));
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) return WriteInPlace(path, data);
    if (!S_ISREG(st.st_mode)) CannotWrite(path, "it is not a regular file");
    // Renaming needs only the directory's permission; the file's own says whether we may.
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
      CannotWrite(path, Reason(errno));
  } else if (errno != ENOENT) {
    CannotWrite(path, Reason(errno));
  }

  std::string dir, name;
  SplitPath(target, dir, name);
  if (name.empty()) CannotWrite(path, Reason(EISDIR));
  // A name of our own beside the target; O_EXCL makes sure it is new, so removing it on failure
  // removes nothing anybody else had. The mode asked for is narrowed by the umask as usual.
  std::string temp;
  int fd = -1;
  for (unsigned attempt = 0; fd < 0; ++attempt) {
    temp = dir + "." + name + "." + std::to_string(getpid()) + "-" + std::to_string(attempt);
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) CannotWrite(path, Reason(errno));
  }
  int error = WriteAll(fd, data);
  if (error == 0 && exists) {
    // Only a privileged writer can keep another user's ownership; else the file is now ours.
    // The owner goes first: a change of owner clears the set-user-ID bits the mode may have.
    if (st.st_uid != geteuid() || st.st_gid != getegid()) (void)!fchown(fd, st.st_uid, st.st_gid);
    if (fchmod(fd, st.st_mode & 07777) != 0) error = errno;
  }
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && rename(temp.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(temp.c_str());
    CannotWrite(path, Reason(error));
  }
}

#endif
