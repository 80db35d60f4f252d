// SPDX-License-Identifier: MIT
// The launch's remove message as the launcher reads it, byte for byte: the ID quoted with its
// quotes, backslashes and spaces escaped, a NUL at the end, in client messages of 20 bytes; which
// IDs are taken; and the ID taken out of the environment, so that nothing started after it
// inherits it.
#include "platform/x11/startup_notice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tests/case_names.h"

using namespace bp;

namespace {

using namespace std::string_view_literals;

// Checks how a startup ID becomes the pieces of a remove message, which IDs are refused and why,
// and how the ID is taken from the environment. Two tables drive the first two: exact bytes from
// StartupRemovePieces, and IDs for which it must return nothing while StartupIdRefusal gives the
// reason. The environment tests share the process-wide DESKTOP_STARTUP_ID, so their fixture unsets
// it after each test.
struct TMessageCase {
  const char* Name;
  std::string_view Id;
  // The rows use sv literals, which take their length from the literal, so the NULs of the padding
  // count; a conversion from const char* would stop at the first.
  std::vector<std::string_view> Pieces;  // of 20 bytes each
};

// In QuotesEscaped the first piece holds 12 bytes of prefix, 3 of say, 2 each for the escaped
// space and quote, and the h: 20. The remaining i, escaped quote and closing quote make 4 bytes,
// followed by 16 NULs. EscapeAcrossPieces shows that the cut ignores escapes: 12 + 7 + 1 bytes put
// the backslash last and its space in the next piece.
const TMessageCase kMessageCases[] = {
    {"Plain", "abc", {"remove: ID=\"abc\"\0\0\0\0"sv}},
    {"SpacesEscaped", "a b", {"remove: ID=\"a\\ b\"\0\0\0"sv}},
    {"QuotesEscaped",
     "say \"hi\"",
     {"remove: ID=\"say\\ \\\"h"sv, "i\\\"\"\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"sv}},
    {"BackslashEscaped", "a\\b", {"remove: ID=\"a\\\\b\"\0\0\0"sv}},
    // 12 bytes before the ID, the closing quote and the NUL after it.
    {"NulEndsTheFirstPiece", "abcdef", {"remove: ID=\"abcdef\"\0"sv}},
    {"NulAloneInTheLastPiece",
     "abcdefg",
     {"remove: ID=\"abcdefg\""sv, "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"sv}},
    {"IdOfTwentyBytes",
     "0123456789abcdefghij",
     {"remove: ID=\"01234567"sv, "89abcdefghij\"\0\0\0\0\0\0\0"sv}},
    {"EscapeAcrossPieces",
     "1234567 x",
     {"remove: ID=\"1234567\\"sv, " x\"\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"sv}},
    {"Utf8AsItIs", "caf\xc3\xa9", {"remove: ID=\"caf\xc3\xa9\"\0\0"sv}},
    {"TypicalLaunch",
     "launcher/app/1234-0-host_TIME5678",
     {"remove: ID=\"launcher"sv, "/app/1234-0-host_TIM"sv,
      "E5678\"\0\0\0\0\0\0\0\0\0\0\0\0\0\0"sv}},
};

class StartupMessage : public testing::TestWithParam<TMessageCase> {};

TEST_P(StartupMessage, BytesOfEachPiece) {
  const TMessageCase& c = GetParam();
  const std::vector<TStartupPiece> pieces = StartupRemovePieces(c.Id);
  // Must stop the test on a mismatch, because the loop indexes c.Pieces with the count of the
  // actual pieces.
  ASSERT_EQ(pieces.size(), c.Pieces.size());
  for (size_t i = 0; i < pieces.size(); ++i) {
    // Guards the table itself: a row with miscounted NULs is reported as the case's mistake before
    // the contents are compared.
    ASSERT_EQ(c.Pieces[i].size(), kStartupPieceBytes) << "the case's piece " << i;
    EXPECT_EQ(std::string_view(pieces[i].data(), pieces[i].size()), c.Pieces[i]) << "piece " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, StartupMessage, testing::ValuesIn(kMessageCases),
                         CaseName<TMessageCase>);

struct TRefusalCase {
  const char* Name;
  // Owns its text because the TooLong row builds a temporary string, which a view would outlive.
  std::string Id;
  const char* Why;  // found in the refusal
};

// Byte positions count from zero, so the line break after the six letters of launch is at byte 6.
// C1Control is well-formed UTF-8 for U+0085 and is therefore refused as a control character, while
// Truncated has a lead byte with nothing after it.
const TRefusalCase kRefusalCases[] = {
    {"Empty", "", "empty"},
    {"Tab", "a\tb", "control character at byte 1"},
    {"LineBreak", "launch\n", "control character at byte 6"},
    {"Escape", "\x1b[0m", "control character at byte 0"},
    {"Delete", "ab\x7f", "control character at byte 2"},
    {"C1Control", "ab\xc2\x85", "control character at byte 2"},
    {"StrayByte", "ab\xff", "byte 2 is not part of well-formed UTF-8"},
    {"Truncated", "ab\xc3", "byte 2 is not part of well-formed UTF-8"},
    {"Overlong", "\xc0\xaf", "byte 0 is not part of well-formed UTF-8"},
    {"TooLong", std::string(kStartupIdMost + 1, 'a'), "1025 bytes long, more than the 1024"},
};

class StartupRefusal : public testing::TestWithParam<TRefusalCase> {};

TEST_P(StartupRefusal, NoMessageAndWhy) {
  const TRefusalCase& c = GetParam();
  EXPECT_TRUE(StartupRemovePieces(c.Id).empty());
  const std::string why = StartupIdRefusal(c.Id);
  EXPECT_NE(why.find(c.Why), std::string::npos) << why;
}

INSTANTIATE_TEST_SUITE_P(Cases, StartupRefusal, testing::ValuesIn(kRefusalCases),
                         CaseName<TRefusalCase>);

// The longest ID taken, all of it escaped: the message twice as long, still whole.
TEST(StartupLimit, LongestIdAllEscaped) {
  const std::string id(kStartupIdMost, '"');
  EXPECT_EQ(StartupIdRefusal(id), "");
  const std::vector<TStartupPiece> pieces = StartupRemovePieces(id);
  const size_t length = 12 + 2 * kStartupIdMost + 2;  // with the quotes and the NUL
  // Rounds up to whole pieces: with the limit of 1024, length is 12 + 2048 + 2 = 2062, and (2062 +
  // 19) / 20 gives 104 pieces.
  ASSERT_EQ(pieces.size(), (length + kStartupPieceBytes - 1) / kStartupPieceBytes);
  std::string all;
  for (const TStartupPiece& p : pieces)
    all.append(p.data(), p.size());
  EXPECT_EQ(all.substr(0, 14), "remove: ID=\"\\\"");
  // The last three bytes before the NUL: the final escaped quote at 2058 and 2059, then the
  // closing quote at 2060.
  EXPECT_EQ(all.substr(length - 4, 3), "\\\"\""sv);
  // From the terminating NUL at 2061 up to the end of the last piece there may be nothing but
  // NULs.
  EXPECT_EQ(all.find_first_not_of('\0', length - 1), std::string::npos);
}

class StartupEnvironment : public testing::Test {
 protected:
  void TearDown() override { unsetenv("DESKTOP_STARTUP_ID"); }
};

TEST_F(StartupEnvironment, TakenAndGone) {
  setenv("DESKTOP_STARTUP_ID", "launch \"1\"_TIME42", 1);
  // Starts with text in it, so that the check for an empty string proves that a successful call
  // clears it.
  std::string refused = "not cleared";
  EXPECT_EQ(TakeStartupId(refused), "launch \"1\"_TIME42");
  EXPECT_EQ(refused, "");
  EXPECT_EQ(std::getenv("DESKTOP_STARTUP_ID"), nullptr);
  EXPECT_EQ(TakeStartupId(refused), "") << "taken once";
}

TEST_F(StartupEnvironment, UnsetOrEmptyIsNoLaunch) {
  std::string refused;
  EXPECT_EQ(TakeStartupId(refused), "");
  EXPECT_EQ(refused, "");
  setenv("DESKTOP_STARTUP_ID", "", 1);
  EXPECT_EQ(TakeStartupId(refused), "");
  EXPECT_EQ(refused, "") << "an empty variable is no launch, nothing to complain of";
  EXPECT_EQ(std::getenv("DESKTOP_STARTUP_ID"), nullptr);
}

TEST_F(StartupEnvironment, RefusedAndGoneAllTheSame) {
  setenv("DESKTOP_STARTUP_ID", "bad\tid", 1);
  std::string refused;
  EXPECT_EQ(TakeStartupId(refused), "");
  EXPECT_NE(refused.find("control character at byte 3"), std::string::npos) << refused;
  // A refused ID must leave the environment too, or child processes would inherit it.
  EXPECT_EQ(std::getenv("DESKTOP_STARTUP_ID"), nullptr);
}

}  // namespace
