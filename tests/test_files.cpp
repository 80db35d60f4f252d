// SPDX-License-Identifier: MIT
// Whole-file reading and replacing: what each kind of target becomes, what a failure says, and
// that a failure leaves the target as it was and no file of ours behind.
#include "framework/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/exceptions.h"
#include "tests/case_names.h"

using namespace bp;

namespace {

namespace fs = std::filesystem;

// A user that owns nothing here; root drops to it to meet files as somebody else does.
constexpr uid_t kOtherUser = 65534;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Put(const std::string& path, const std::string& data, mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary) << data;
  ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st.st_mode;
}

// A path of PATH_MAX - 1 bytes below dir, through directories of 200-byte names that this
// makes; the file's own name is short.
std::string DeepPath(const std::string& dir) {
  constexpr size_t kLongest = 4095;
  std::string path = dir;
  while (path.size() + 1 + 200 + 1 + 10 < kLongest) {
    path += "/" + std::string(200, 'd');
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) ADD_FAILURE() << std::strerror(errno);
  }
  return path + "/" + std::string(kLongest - path.size() - 1, 'f');
}

mode_t Umask() {
  const mode_t m = umask(0);
  umask(m);
  return m;
}

// How the write is made: in this process, or in a child that is another user or may write only
// a few bytes of any file.
enum class TAs { Us, OtherUser, FewBytes };

// Runs f, returning "" or the message it raised.
std::string Outcome(TAs as, const std::function<void()>& f) {
  if (as == TAs::Us) {
    try {
      f();
      return "";
    } catch (const Exception& e) {
      return e.what();
    }
  }
  int pipefd[2];
  EXPECT_EQ(pipe(pipefd), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipefd[0]);
    bool ok = true;
    if (as == TAs::OtherUser && geteuid() == 0)
      ok = setresgid(kOtherUser, kOtherUser, kOtherUser) == 0 &&
           setresuid(kOtherUser, kOtherUser, kOtherUser) == 0;
    if (as == TAs::FewBytes) {
      std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
      rlimit limit{4, 4};
      ok = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    std::string message = ok ? "" : "the child could not take its role";
    if (ok) {
      try {
        f();
      } catch (const Exception& e) {
        message = e.what();
      }
    }
    (void)!write(pipefd[1], message.data(), message.size());
    _exit(0);
  }
  close(pipefd[1]);
  std::string message;
  char buffer[512];
  for (ssize_t n; (n = read(pipefd[0], buffer, sizeof buffer)) > 0;)
    message.append(buffer, static_cast<size_t>(n));
  close(pipefd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  return message;
}

class FilesTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = testing::TempDir() + "files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    FDir = pattern;
    // Another user must be able to reach and (where a case says) write in it.
    ASSERT_EQ(chmod(FDir.c_str(), 0777), 0);
  }
  void TearDown() override { fs::remove_all(FDir); }
  std::string At(const std::string& name) const { return FDir + "/" + name; }
  std::string FDir;
};

// ---- Replacing ------------------------------------------------------------------------------

struct TWriteCase {
  const char* Name;
  // Makes the situation in the directory; returns the path to write.
  std::function<std::string(FilesTest&, const std::string& dir)> Setup;
  TAs As;
  const char* Error;  // part of the message, or nullptr for success
  // What must hold afterwards, beside the directory's listing.
  std::vector<std::string> Listing;
  std::function<void(const std::string& dir)> After;
};

class WriteFileReplacingTest : public FilesTest, public testing::WithParamInterface<TWriteCase> {};

const std::string kNew = "new content";

const TWriteCase kWriteCases[] = {
    {"NewFile",
     [](FilesTest&, const std::string& d) { return d + "/out.bin"; },
     TAs::Us,
     nullptr,
     {"out.bin"},
     [](const std::string& d) {
       EXPECT_EQ(Slurp(d + "/out.bin"), kNew);
       EXPECT_EQ(ModeOf(d + "/out.bin") & 07777, 0666 & ~Umask());
     }},
    {"ExistingFileKeepsItsMode",
     [](FilesTest&, const std::string& d) {
       Put(d + "/out.bin", "old", 0640);
       return d + "/out.bin";
     },
     TAs::Us,
     nullptr,
     {"out.bin"},
     [](const std::string& d) {
       EXPECT_EQ(Slurp(d + "/out.bin"), kNew);
       EXPECT_EQ(ModeOf(d + "/out.bin") & 07777, 0640u);
     }},
    {"Directory",
     [](FilesTest&, const std::string& d) {
       fs::create_directory(d + "/sub");
       Put(d + "/sub/kept", "kept");
       return d + "/sub";
     },
     TAs::Us,
     "Is a directory",
     {"sub"},
     [](const std::string& d) { EXPECT_EQ(Slurp(d + "/sub/kept"), "kept"); }},
    {"MissingDirectory",
     [](FilesTest&, const std::string& d) { return d + "/none/out.bin"; },
     TAs::Us,
     "No such file or directory",
     {},
     nullptr},
    {"TrailingSlash",
     [](FilesTest&, const std::string& d) { return d + "/new/"; },
     TAs::Us,
     "Is a directory",
     {},
     nullptr},
    {"SymbolicLinkReplacesTheFileItNames",
     [](FilesTest&, const std::string& d) {
       Put(d + "/real", "old");
       fs::create_symlink("real", d + "/link");
       return d + "/link";
     },
     TAs::Us,
     nullptr,
     {"link", "real"},
     [](const std::string& d) {
       EXPECT_TRUE(fs::is_symlink(d + "/link"));
       EXPECT_EQ(Slurp(d + "/real"), kNew);
     }},
    {"SymbolicLinkToNothing",
     [](FilesTest&, const std::string& d) {
       fs::create_symlink("nothing", d + "/link");
       return d + "/link";
     },
     TAs::Us,
     "symbolic link to nothing",
     {"link"},
     [](const std::string& d) { EXPECT_TRUE(fs::is_symlink(d + "/link")); }},
    {"ReadOnlyFileOfSomeoneElse",
     [](FilesTest&, const std::string& d) {
       Put(d + "/theirs", "theirs", 0444);
       return d + "/theirs";
     },
     TAs::OtherUser,
     "Permission denied",
     {"theirs"},
     [](const std::string& d) { EXPECT_EQ(Slurp(d + "/theirs"), "theirs"); }},
    {"DirectoryWeMayNotWriteIn",
     [](FilesTest&, const std::string& d) {
       fs::create_directory(d + "/locked");
       chmod((d + "/locked").c_str(), 0755);
       return d + "/locked/out.bin";
     },
     TAs::OtherUser,
     "Permission denied",
     {"locked"},
     [](const std::string& d) { EXPECT_TRUE(fs::is_empty(d + "/locked")); }},
    // The temporary beside a target is short whatever the target's name or path.
    {"NameOf252Bytes",
     [](FilesTest&, const std::string& d) { return d + "/" + std::string(252, 'n'); },
     TAs::Us,
     nullptr,
     {std::string(252, 'n')},
     [](const std::string& d) { EXPECT_EQ(Slurp(d + "/" + std::string(252, 'n')), kNew); }},
    {"ExistingNameOf255Bytes",
     [](FilesTest&, const std::string& d) {
       Put(d + "/" + std::string(255, 'n'), "old", 0640);
       return d + "/" + std::string(255, 'n');
     },
     TAs::Us,
     nullptr,
     {std::string(255, 'n')},
     [](const std::string& d) {
       EXPECT_EQ(Slurp(d + "/" + std::string(255, 'n')), kNew);
       EXPECT_EQ(ModeOf(d + "/" + std::string(255, 'n')) & 07777, 0640u);
     }},
    {"PathOfTheLongestLength",
     [](FilesTest&, const std::string& d) { return DeepPath(d); },
     TAs::Us,
     nullptr,
     {std::string(200, 'd')},
     [](const std::string& d) {
       const std::string path = DeepPath(d);
       EXPECT_EQ(Slurp(path), kNew);
       EXPECT_EQ(Listing(path.substr(0, path.rfind('/'))).size(), 1u);
     }},
    {"FailedWriteKeepsTheOldFile",
     [](FilesTest&, const std::string& d) {
       Put(d + "/out.bin", "old");
       return d + "/out.bin";
     },
     TAs::FewBytes,
     "File too large",
     {"out.bin"},
     [](const std::string& d) { EXPECT_EQ(Slurp(d + "/out.bin"), "old"); }},
};

TEST_P(WriteFileReplacingTest, LeavesWhatItShould) {
  const TWriteCase& c = GetParam();
  if (c.As == TAs::OtherUser && geteuid() != 0) GTEST_SKIP() << "needs root to be another user";
  const std::string path = c.Setup(*this, FDir);
  const std::string message = Outcome(c.As, [&] { WriteFileReplacing(path, kNew); });
  if (c.Error) {
    EXPECT_NE(message.find(c.Error), std::string::npos) << message;
    EXPECT_NE(message.find("'" + path + "'"), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
  } else {
    EXPECT_EQ(message, "");
  }
  EXPECT_EQ(Listing(FDir), c.Listing);
  if (c.After) c.After(FDir);
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteFileReplacingTest, testing::ValuesIn(kWriteCases),
                         CaseName<TWriteCase>);

// Devices are written in place: replacing one would put a plain file where the device was. The
// devices are nodes of our own (those of /dev/full and /dev/null), so that a writer that removed
// its target would remove only them.
struct TDeviceCase {
  const char* Name;
  dev_t Device;
  const char* Error;  // part of the message, or nullptr for success
};

class WriteDeviceTest : public FilesTest, public testing::WithParamInterface<TDeviceCase> {};

TEST_P(WriteDeviceTest, IsWrittenInPlace) {
  const TDeviceCase& c = GetParam();
  const std::string path = At("device");
  if (mknod(path.c_str(), S_IFCHR | 0666, c.Device) != 0)
    GTEST_SKIP() << "cannot make a device node: " << std::strerror(errno);
  const std::string message = Outcome(TAs::Us, [&] { WriteFileReplacing(path, kNew); });
  if (c.Error)
    EXPECT_NE(message.find(c.Error), std::string::npos) << message;
  else
    EXPECT_EQ(message, "");
  EXPECT_TRUE(fs::is_character_file(path));
  EXPECT_EQ(Listing(FDir), std::vector<std::string>{"device"});
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteDeviceTest,
                         testing::Values(TDeviceCase{"Full", makedev(1, 7),
                                                     "No space left on device"},
                                         TDeviceCase{"Null", makedev(1, 3), nullptr}),
                         CaseName<TDeviceCase>);

// ---- The temporary ----------------------------------------------------------------------------

// The one name in dir that is not the target's; "" when there is none.
std::string TemporaryIn(const std::string& dir, const std::string& target) {
  std::string found;
  for (const std::string& name : Listing(dir))
    if (name != target) {
      EXPECT_EQ(found, "") << "two files beside " << target;
      found = name;
    }
  return found;
}

// The name a temporary of this process has: ".bptmp-PID-" and six letters or digits.
bool IsOurTemporaryName(const std::string& name) {
  const std::string prefix = ".bptmp-" + std::to_string(getpid()) + "-";
  if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) return false;
  return std::all_of(name.begin() + static_cast<long>(prefix.size()), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

struct TModeCase {
  const char* Name;
  int TargetMode;  // -1: there is no file yet
};

class TemporaryModeTest : public FilesTest, public testing::WithParamInterface<TModeCase> {};

// While the new content is being written, nobody may read it whom the old file kept out: the
// temporary has at most the owner's bits of the target, and the target's mode comes only with
// the rename.
TEST_P(TemporaryModeTest, GrantsNoMoreThanTheTarget) {
  const TModeCase& c = GetParam();
  if (c.TargetMode >= 0 && (c.TargetMode & 0200) == 0 && geteuid() != 0)
    GTEST_SKIP() << "needs root to replace a file without write permission";
  const std::string path = At("out.bin");
  if (c.TargetMode >= 0) Put(path, "old", static_cast<mode_t>(c.TargetMode));
  TFileReplacement file(path);
  file.Write("secret ");
  const std::string temp = TemporaryIn(FDir, "out.bin");
  EXPECT_TRUE(IsOurTemporaryName(temp)) << temp;
  const mode_t mode = ModeOf(At(temp)) & 07777;
  if (c.TargetMode >= 0)
    EXPECT_EQ(mode & ~(static_cast<mode_t>(c.TargetMode) & 0600), 0u) << std::oct << mode;
  else
    EXPECT_EQ(mode, 0666 & ~Umask()) << std::oct << mode;
  file.Write("content");
  file.Commit();
  EXPECT_EQ(Listing(FDir), std::vector<std::string>{"out.bin"});
  EXPECT_EQ(Slurp(path), "secret content");
  EXPECT_EQ(ModeOf(path) & 07777,
            c.TargetMode >= 0 ? static_cast<mode_t>(c.TargetMode) : 0666 & ~Umask());
}

INSTANTIATE_TEST_SUITE_P(Cases, TemporaryModeTest,
                         testing::Values(TModeCase{"OwnerOnly", 0600},
                                         TModeCase{"GroupReads", 0640}, TModeCase{"AllRead", 0644},
                                         TModeCase{"OwnerReadsOnly", 0400},
                                         TModeCase{"NewFile", -1}),
                         CaseName<TModeCase>);

// A replacement written in pieces is all or nothing: given up, or failing at any piece, it
// leaves the old file and no temporary.
TEST_F(FilesTest, AReplacementGivenUpLeavesTheOldFile) {
  const std::string path = At("out.bin");
  Put(path, "old");
  {
    TFileReplacement file(path);
    file.Write("new");
    EXPECT_EQ(Listing(FDir).size(), 2u);
  }
  EXPECT_EQ(Listing(FDir), std::vector<std::string>{"out.bin"});
  EXPECT_EQ(Slurp(path), "old");
}

TEST_F(FilesTest, AReplacementFailingAtAPieceLeavesTheOldFileAndTakesNoMore) {
  const std::string path = At("out.bin");
  Put(path, "old");
  std::string after;
  const std::string message = Outcome(TAs::FewBytes, [&] {
    TFileReplacement file(path);
    file.Write("123");
    try {
      file.Write("456");
    } catch (const Exception& e) {
      try {
        file.Write("7");
      } catch (const Exception& again) {
        after = again.what();
      }
      // The child reports what a later write says after the first failure.
      throw Exception(std::string(e.what()) + " | " + after);
    }
  });
  EXPECT_EQ(message, "cannot write '" + path + "': File too large | cannot write '" + path +
                         "': the write has already ended");
  EXPECT_EQ(Listing(FDir), std::vector<std::string>{"out.bin"});
  EXPECT_EQ(Slurp(path), "old");
}

// ---- Temporaries left behind --------------------------------------------------------------------

// The id of a process that has ended: a child of ours, already reaped.
pid_t EndedProcess() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  int status = 0;
  waitpid(pid, &status, 0);
  return pid;
}

std::string Temporary(long pid, const std::string& letters = "aB3xY9") {
  return ".bptmp-" + std::to_string(pid) + "-" + letters;
}

struct TLeftoverCase {
  const char* Name;
  // Makes the leftover in the directory, given the id of an ended process; returns its name.
  std::function<std::string(const std::string& dir, pid_t ended)> Make;
  bool Removed;
};

class LeftoverTest : public FilesTest, public testing::WithParamInterface<TLeftoverCase> {};

const TLeftoverCase kLeftoverCases[] = {
    {"OfAnEndedProcess",
     [](const std::string& d, pid_t ended) {
       Put(d + "/" + Temporary(ended), "partial");
       return Temporary(ended);
     },
     true},
    {"EmptyOfAnEndedProcess",
     [](const std::string& d, pid_t ended) {
       Put(d + "/" + Temporary(ended), "");
       return Temporary(ended);
     },
     true},
    {"OfARunningProcess",
     [](const std::string& d, pid_t) {
       Put(d + "/" + Temporary(getppid()), "partial");
       return Temporary(getppid());
     },
     false},
    {"OfThisProcess",
     [](const std::string& d, pid_t) {
       Put(d + "/" + Temporary(getpid()), "partial");
       return Temporary(getpid());
     },
     false},
    {"SevenLetters",
     [](const std::string& d, pid_t ended) {
       Put(d + "/" + Temporary(ended, "aB3xY9z"), "");
       return Temporary(ended, "aB3xY9z");
     },
     false},
    {"FiveLetters",
     [](const std::string& d, pid_t ended) {
       Put(d + "/" + Temporary(ended, "aB3xY"), "");
       return Temporary(ended, "aB3xY");
     },
     false},
    {"PunctuationForALetter",
     [](const std::string& d, pid_t ended) {
       Put(d + "/" + Temporary(ended, "aB3-Y9"), "");
       return Temporary(ended, "aB3-Y9");
     },
     false},
    {"LeadingZero",
     [](const std::string& d, pid_t ended) {
       const std::string name = ".bptmp-0" + std::to_string(ended) + "-aB3xY9";
       Put(d + "/" + name, "");
       return name;
     },
     false},
    {"AnotherPrefix",
     [](const std::string& d, pid_t ended) {
       const std::string name = "bptmp-" + std::to_string(ended) + "-aB3xY9";
       Put(d + "/" + name, "");
       return name;
     },
     false},
    {"ADirectory",
     [](const std::string& d, pid_t ended) {
       fs::create_directory(d + "/" + Temporary(ended));
       return Temporary(ended);
     },
     false},
    {"ASymbolicLink",
     [](const std::string& d, pid_t ended) {
       Put(d + "/named", "named");
       fs::create_symlink("named", d + "/" + Temporary(ended));
       return Temporary(ended);
     },
     false},
    {"AFileWithASecondName",
     [](const std::string& d, pid_t ended) {
       Put(d + "/named", "named");
       fs::create_hard_link(d + "/named", d + "/" + Temporary(ended));
       return Temporary(ended);
     },
     false},
    {"AFileOfAnotherUser",
     [](const std::string& d, pid_t ended) {
       Put(d + "/" + Temporary(ended), "theirs");
       if (chown((d + "/" + Temporary(ended)).c_str(), kOtherUser, kOtherUser) != 0)
         ADD_FAILURE() << std::strerror(errno);
       return Temporary(ended);
     },
     false},
};

// A write removes the temporaries of writers that are gone from the directory it writes in,
// and nothing else that looks like one.
TEST_P(LeftoverTest, IsRemovedOnlyWhenItsWriterIsGone) {
  const TLeftoverCase& c = GetParam();
  if (std::string_view(c.Name) == "AFileOfAnotherUser" && geteuid() != 0)
    GTEST_SKIP() << "needs root to give a file away";
  const std::string leftover = c.Make(FDir, EndedProcess());
  std::vector<std::string> before = Listing(FDir);
  WriteFileReplacing(At("out.bin"), kNew);
  if (c.Removed) before.erase(std::find(before.begin(), before.end(), leftover));
  before.push_back("out.bin");
  std::sort(before.begin(), before.end());
  EXPECT_EQ(Listing(FDir), before);
  if (fs::exists(At("named"))) {
    EXPECT_EQ(Slurp(At("named")), "named");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LeftoverTest, testing::ValuesIn(kLeftoverCases),
                         CaseName<TLeftoverCase>);

// A writer killed in the middle of its write leaves a temporary of the same form, which the
// next write in the directory takes away: the old file stays as it was throughout.
TEST_F(FilesTest, AWriterKilledMidwayLeavesWhatTheNextWriteRemoves) {
  const std::string path = At("out.bin");
  Put(path, "old", 0600);
  const pid_t pid = fork();
  if (pid == 0) {
    auto* file = new TFileReplacement(path);
    file->Write("part of the new");
    raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status));
  const std::string temp = TemporaryIn(FDir, "out.bin");
  EXPECT_TRUE(temp.starts_with(".bptmp-" + std::to_string(pid) + "-")) << temp;
  EXPECT_EQ(ModeOf(At(temp)) & 077, 0u);
  EXPECT_EQ(Slurp(path), "old");
  WriteFileReplacing(At("other.bin"), kNew);
  EXPECT_EQ(Listing(FDir), (std::vector<std::string>{"other.bin", "out.bin"}));
  EXPECT_EQ(Slurp(path), "old");
}

// ---- Reading --------------------------------------------------------------------------------

struct TReadCase {
  const char* Name;
  std::function<std::string(const std::string& dir)> Setup;
  TAs As;
  const char* Error;  // the reason given, or nullptr for success
  std::string Content;
};

class ReadFileBytesTest : public FilesTest, public testing::WithParamInterface<TReadCase> {};

const TReadCase kReadCases[] = {
    {"File",
     [](const std::string& d) {
       Put(d + "/in", std::string("a\0b", 3));
       return d + "/in";
     },
     TAs::Us, nullptr, std::string("a\0b", 3)},
    {"EmptyFile",
     [](const std::string& d) {
       Put(d + "/in", "");
       return d + "/in";
     },
     TAs::Us, nullptr, ""},
    {"Directory", [](const std::string& d) { return d; }, TAs::Us, "Is a directory", ""},
    {"Missing", [](const std::string& d) { return d + "/none"; }, TAs::Us,
     "No such file or directory", ""},
    {"Unreadable",
     [](const std::string& d) {
       Put(d + "/secret", "secret", 0600);
       return d + "/secret";
     },
     TAs::OtherUser, "Permission denied", ""},
};

TEST_P(ReadFileBytesTest, ReadsOrSaysWhy) {
  const TReadCase& c = GetParam();
  if (c.As == TAs::OtherUser && geteuid() != 0) GTEST_SKIP() << "needs root to be another user";
  const std::string path = c.Setup(FDir);
  std::string data;
  const std::string message = Outcome(c.As, [&] { data = ReadFileBytes(path); });
  if (c.Error) {
    EXPECT_EQ(message, "cannot read '" + path + "': " + c.Error);
  } else {
    EXPECT_EQ(message, "");
    EXPECT_EQ(data, c.Content);
  }
}

// A regular file's size is known from the start, a pipe's only at its end; both read in pieces.
TEST_F(FilesTest, AReaderGivesThePiecesAndTheSizeWhereItIsKnown) {
  Put(At("in"), "0123456789");
  int pipefd[2];
  ASSERT_EQ(pipe(pipefd), 0);
  ASSERT_EQ(write(pipefd[1], "0123456789", 10), 10);
  close(pipefd[1]);
  const std::string fromPipe = "/proc/self/fd/" + std::to_string(pipefd[0]);
  for (const auto& [path, size] :
       {std::pair{At("in"), int64_t{10}}, std::pair{fromPipe, int64_t{-1}}}) {
    TFileReader reader(path);
    EXPECT_EQ(reader.Size(), size) << path;
    std::string pieces;
    char buffer[4];
    while (const size_t n = reader.Read(buffer, sizeof buffer))
      pieces += std::string(buffer, n) + "|";
    EXPECT_EQ(pieces, "0123|4567|89|") << path;
  }
  close(pipefd[0]);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadFileBytesTest, testing::ValuesIn(kReadCases),
                         CaseName<TReadCase>);

}  // namespace
