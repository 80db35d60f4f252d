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
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "framework/components.h"
#include "tests/case_names.h"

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

INSTANTIATE_TEST_SUITE_P(Cases, ReadFileBytesTest, testing::ValuesIn(kReadCases),
                         CaseName<TReadCase>);

}  // namespace
