// SPDX-License-Identifier: MIT
#include "framework/files.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "framework/exceptions.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#ifndef O_PATH  // a directory opened only to name files in it
#define O_PATH O_RDONLY
#endif
#endif

namespace bp {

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

// ---- Temporary names ----------------------------------------------------------------------------

constexpr std::string_view kTempPrefix = ".bptmp-";
constexpr size_t kTempLetters = 6;
constexpr std::string_view kLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool IsLetterOrDigit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Not for secrecy: O_EXCL makes a name ours, and this only makes a clash with a name somebody
// already has unlikely.
uint64_t NameBits() {
  static std::atomic<uint64_t> counter{0};
  uint64_t x = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  x ^= counter.fetch_add(1) * 0x9E3779B97F4A7C15ull;
  x ^= reinterpret_cast<uintptr_t>(&counter) << 16;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

std::string TemporaryName(unsigned long pid) {
  std::string name(kTempPrefix);
  name += std::to_string(pid);
  name += '-';
  uint64_t bits = NameBits();
  for (size_t i = 0; i < kTempLetters; ++i, bits /= kLetters.size())
    name += kLetters[bits % kLetters.size()];
  return name;
}

// Whether name is exactly one of our temporaries: the prefix, a process id without leading
// zeros, a dash and six letters or digits.
bool IsTemporaryName(std::string_view name, unsigned long& pid) {
  if (name.substr(0, kTempPrefix.size()) != kTempPrefix) return false;
  name.remove_prefix(kTempPrefix.size());
  const size_t dash = name.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash > 10 || name[0] == '0') return false;
  if (name.size() != dash + 1 + kTempLetters) return false;
  for (size_t i = dash + 1; i < name.size(); ++i)
    if (!IsLetterOrDigit(name[i])) return false;
  const auto [end, ec] = std::from_chars(name.data(), name.data() + dash, pid);
  return ec == std::errc() && end == name.data() + dash && pid > 0 && pid <= 0x7FFFFFFF;
}

// A name of our own can be had in a few tries; a directory that refuses one that often is not
// one we can write in.
constexpr int kTempAttempts = 100;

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

std::string Narrow(const wchar_t* w) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? static_cast<size_t>(n - 1) : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
  return s;
}

bool ProcessGone(unsigned long pid) {
  const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (!process) return GetLastError() == ERROR_INVALID_PARAMETER;
  const bool gone = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  CloseHandle(process);
  return gone;
}

// The temporaries of writers that are gone, in the directory dir ("" or ending in a separator).
void RemoveStaleTemporaries(const std::string& dir) {
  WIN32_FIND_DATAW found;
  const HANDLE find = FindFirstFileW(Wide(dir + std::string(kTempPrefix) + "*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  std::vector<std::string> stale;
  const unsigned long self = static_cast<unsigned long>(_getpid());
  do {
    const std::string name = Narrow(found.cFileName);
    unsigned long pid = 0;
    if (!IsTemporaryName(name, pid) || pid == self) continue;
    if (found.dwFileAttributes &
        (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY))
      continue;
    if (ProcessGone(pid)) stale.push_back(name);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  for (const std::string& name : stale)
    DeleteFileW(Wide(dir + name).c_str());
}

}  // namespace

TFileReader::TFileReader(const std::string& path) : FPath(path) {
  const std::wstring wide = Wide(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    CannotRead(path, Reason(EISDIR));
  FFd = _wopen(wide.c_str(), _O_RDONLY | _O_BINARY);
  if (FFd < 0) CannotRead(path, Reason(errno));
  struct _stati64 st {};
  if (_fstati64(FFd, &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFREG) FSize = st.st_size;
}

TFileReader::~TFileReader() {
  if (FFd >= 0) _close(FFd);
}

size_t TFileReader::Read(char* data, size_t size) {
  const unsigned chunk = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
  const int n = _read(FFd, data, chunk);
  if (n < 0) CannotRead(FPath, Reason(errno));
  return static_cast<size_t>(n);
}

TFileReplacement::TFileReplacement(const std::string& path) : FPath(path) {
  const std::wstring wide = Wide(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) CannotWrite(path, Reason(EISDIR));
    if (attributes & FILE_ATTRIBUTE_READONLY) CannotWrite(path, Reason(EACCES));
  }
  SplitPath(path, FDir, FTarget);
  if (FTarget.empty()) CannotWrite(path, Reason(EISDIR));
  RemoveStaleTemporaries(FDir);
  const unsigned long pid = static_cast<unsigned long>(_getpid());
  for (int attempt = 0; FFd < 0; ++attempt) {
    const std::string temp = TemporaryName(pid);
    FFd = _wopen(Wide(FDir + temp).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                 _S_IREAD | _S_IWRITE);
    if (FFd >= 0) {
      FTemp = temp;
    } else if (errno != EEXIST || attempt + 1 == kTempAttempts) {
      CannotWrite(path, Reason(errno));
    }
  }
}

TFileReplacement::~TFileReplacement() {
  Discard();
}

void TFileReplacement::Discard() {
  if (FFd >= 0) _close(FFd);
  FFd = -1;
  if (!FTemp.empty()) _wunlink(Wide(FDir + FTemp).c_str());
  FTemp.clear();
}

void TFileReplacement::Fail(int error) {
  Discard();
  CannotWrite(FPath, Reason(error));
}

void TFileReplacement::Write(std::string_view data) {
  if (FFd < 0) CannotWrite(FPath, "the write has already ended");
  if (const int error = WriteAll(FFd, data)) Fail(error);
}

void TFileReplacement::Commit() {
  if (FFd < 0) CannotWrite(FPath, "the write has already ended");
  int error = _commit(FFd) != 0 ? errno : 0;
  if (_close(FFd) != 0 && error == 0) error = errno;
  FFd = -1;
  if (error == 0 && !MoveFileExW(Wide(FDir + FTemp).c_str(), Wide(FDir + FTarget).c_str(),
                                 MOVEFILE_REPLACE_EXISTING))
    error = EACCES;
  if (error != 0) Fail(error);
  FTemp.clear();
}

#else

TFileReader::TFileReader(const std::string& path) : FPath(path) {
  FFd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (FFd < 0) CannotRead(path, Reason(errno));
  struct stat st {};
  if (fstat(FFd, &st) != 0) {
    const int error = errno;
    close(FFd);
    CannotRead(path, Reason(error));
  }
  if (S_ISDIR(st.st_mode)) {
    close(FFd);
    CannotRead(path, Reason(EISDIR));
  }
  if (S_ISREG(st.st_mode)) FSize = st.st_size;
}

TFileReader::~TFileReader() {
  if (FFd >= 0) close(FFd);
}

size_t TFileReader::Read(char* data, size_t size) {
  for (;;) {
    const ssize_t n = read(FFd, data, size);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) CannotRead(FPath, Reason(errno));
  }
}

namespace {

// The temporaries of writers that are gone, in the directory dirFd. A process id that is alive,
// or one we may not ask about (EPERM: it is alive too), keeps its file; so does anything that is
// not a plain file of ours. An error only means that less is cleaned.
void RemoveStaleTemporaries(int dirFd) {
  const int fd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return;
  }
  const unsigned long self = static_cast<unsigned long>(getpid());
  std::vector<std::string> stale;
  while (const dirent* e = readdir(dir)) {
    unsigned long pid = 0;
    if (!IsTemporaryName(e->d_name, pid) || pid == self) continue;
    if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    struct stat st {};
    if (fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != geteuid() || st.st_nlink != 1) continue;
    stale.emplace_back(e->d_name);
  }
  for (const std::string& name : stale)
    unlinkat(dirfd(dir), name.c_str(), 0);
  closedir(dir);
}

}  // namespace

TFileReplacement::TFileReplacement(const std::string& path) : FPath(path) {
  if (path.empty()) CannotWrite(path, Reason(ENOENT));
  std::string target = path;
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0) {
    FExisted = true;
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
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
      // Devices and pipes have no directory entry to replace: the bytes go straight in.
      FInPlace = true;
      FFd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      if (FFd < 0) CannotWrite(path, Reason(errno));
      return;
    }
    if (!S_ISREG(st.st_mode)) CannotWrite(path, "it is not a regular file");
    // Renaming needs only the directory's permission; the file's own says whether we may.
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
      CannotWrite(path, Reason(errno));
    FMode = st.st_mode & 07777;
    FUid = st.st_uid;
    FGid = st.st_gid;
  } else if (errno != ENOENT) {
    CannotWrite(path, Reason(errno));
  }

  std::string dir;
  SplitPath(target, dir, FTarget);
  if (FTarget.empty()) CannotWrite(path, Reason(EISDIR));
  // Names within the directory, whatever the length of the path that leads to it.
  FDirFd = open(dir.empty() ? "." : dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (FDirFd < 0) CannotWrite(path, Reason(errno));
  RemoveStaleTemporaries(FDirFd);
  // A replaced file's content is its owner's alone until the file's own mode goes on; a new file
  // may be what any new file is. The umask narrows either as usual.
  const mode_t mode = FExisted ? (FMode & 0600) : 0666;
  const unsigned long pid = static_cast<unsigned long>(getpid());
  for (int attempt = 0; FFd < 0; ++attempt) {
    const std::string temp = TemporaryName(pid);
    FFd = openat(FDirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (FFd >= 0) {
      FTemp = temp;
    } else if (errno != EEXIST || attempt + 1 == kTempAttempts) {
      const int error = errno;
      close(FDirFd);
      FDirFd = -1;
      CannotWrite(path, Reason(error));
    }
  }
}

TFileReplacement::~TFileReplacement() {
  Discard();
  if (FDirFd >= 0) close(FDirFd);
}

void TFileReplacement::Discard() {
  if (FFd >= 0) close(FFd);
  FFd = -1;
  if (!FTemp.empty()) unlinkat(FDirFd, FTemp.c_str(), 0);
  FTemp.clear();
}

void TFileReplacement::Fail(int error) {
  Discard();
  CannotWrite(FPath, Reason(error));
}

void TFileReplacement::Write(std::string_view data) {
  if (FFd < 0) CannotWrite(FPath, "the write has already ended");
  if (const int error = WriteAll(FFd, data)) Fail(error);
}

void TFileReplacement::Commit() {
  if (FFd < 0) CannotWrite(FPath, "the write has already ended");
  int error = 0;
  if (!FInPlace) {
    if (FExisted) {
      // Only a privileged writer can keep another user's ownership; else the file is now ours.
      // The owner goes first: a change of owner clears the set-user-ID bits the mode may have.
      if (FUid != geteuid() || FGid != getegid()) (void)!fchown(FFd, FUid, FGid);
      if (fchmod(FFd, FMode) != 0) error = errno;
    }
    if (error == 0 && fsync(FFd) != 0) error = errno;
  }
  if (close(FFd) != 0 && error == 0) error = errno;
  FFd = -1;
  if (error == 0 && !FInPlace && renameat(FDirFd, FTemp.c_str(), FDirFd, FTarget.c_str()) != 0)
    error = errno;
  if (error != 0) Fail(error);
  FTemp.clear();
}

#endif

std::string ReadFileBytes(const std::string& path) {
  TFileReader reader(path);
  std::string data;
  if (reader.Size() > 0) data.reserve(static_cast<size_t>(reader.Size()));
  char buffer[1 << 16];
  while (const size_t n = reader.Read(buffer, sizeof buffer))
    data.append(buffer, n);
  return data;
}

void WriteFileReplacing(const std::string& path, std::string_view data) {
  TFileReplacement file(path);
  file.Write(data);
  file.Commit();
}

}  // namespace bp
