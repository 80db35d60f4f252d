// SPDX-License-Identifier: MIT
#include "framework/utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/case_names.h"

using namespace bp;

namespace {

// One decoding row: Bytes goes in raw, well formed or not, and Decoded is the exact code point
// sequence that must come out.
struct TDecodeCase {
  const char* Name;
  std::string Bytes;
  std::u32string Decoded;
};

class Utf8DecodeTest : public ::testing::TestWithParam<TDecodeCase> {};

// Decoding resumes at the byte right after a rejected one, so E2 82 with its third byte absent
// gives two replacements, while C3 before H gives one and keeps the H.
TEST_P(Utf8DecodeTest, MalformedSequencesBecomeOneReplacementPerByteSkipped) {
  EXPECT_EQ(DecodeUtf8(GetParam().Bytes), GetParam().Decoded);
}

// InvalidLead splits its literal because a hex escape takes in every hex digit that follows:
// unsplit, the a would become part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Utf8, Utf8DecodeTest,
    ::testing::Values(
        TDecodeCase{"Ascii", "Hi", U"Hi"},
        TDecodeCase{"TwoThreeAndFourBytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", U"é€😀"},
        TDecodeCase{"StrayContinuation", "\x80", U"\uFFFD"},
        TDecodeCase{"InvalidLead",
                    "\xFF"
                    "a",
                    U"\uFFFDa"},
        TDecodeCase{"TruncatedAtTheEnd", "\xE2\x82", U"\uFFFD\uFFFD"},
        TDecodeCase{"InterruptedByAscii", "\xC3H", U"\uFFFDH"},
        TDecodeCase{"OverlongSlash", "\xC0\xAF", U"\uFFFD\uFFFD"},
        TDecodeCase{"Surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
        TDecodeCase{"AboveTheLastCodePoint", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
        TDecodeCase{"Empty", "", U""}),
    CaseName<TDecodeCase>);

// The values sit at both ends of each encoded length: 7F is the last of one byte, 80 to 7FF take
// two, 800 to FFFF three, 10000 to 10FFFF four.
TEST(Utf8Encode, RoundTripsEveryLengthAndRefusesWhatIsNoCodePoint) {
  for (char32_t cp :
       {U'\0', U'A', U'\x7F', U'\x80', U'\x7FF', U'\x800', U'\xFFFF', U'\x10000', U'\x10FFFF'}) {
    std::string s;
    AppendUtf8(s, cp);
    size_t i = 0;
    EXPECT_EQ(NextCodePoint(s, i), cp);
    // The index must end just past the sequence, at 3 for U+0800, or a caller's loop would lose
    // its place.
    EXPECT_EQ(i, s.size());
  }
  // The first and last surrogates, and the first value past U+10FFFF.
  for (char32_t bad : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}}) {
    std::string s;
    AppendUtf8(s, bad);
    // These bytes encode U+FFFD, so a refused value still appends a character.
    EXPECT_EQ(s, "\xEF\xBF\xBD");
  }
}

struct TEscapeCase {
  const char* Name;
  std::string Bytes;
  std::string Shown;
};

class Utf8EscapeTest : public ::testing::TestWithParam<TEscapeCase> {};

TEST_P(Utf8EscapeTest, MessagesShowWhatCannotBePrintedAsEscapes) {
  EXPECT_EQ(EscapeUnprintable(GetParam().Bytes), GetParam().Shown);
}

// ControlCharacters passes its length, 6, because the string would otherwise end at the embedded
// NUL. A genuine U+FFFD stays as it is, unlike bytes that fail to decode.
INSTANTIATE_TEST_SUITE_P(
    Utf8, Utf8EscapeTest,
    ::testing::Values(
        TEscapeCase{"PrintableAsItIs", "Caption gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80",
                    "Caption gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80"},
        TEscapeCase{"InvalidByteInAName",
                    "Capt\xFF"
                    "ion",
                    "Capt\\xffion"},
        TEscapeCase{"UTF16ByteOrderMark", "\xFF\xFEo", "\\xff\\xfeo"},
        TEscapeCase{"TruncatedSequence", "a\xC3", "a\\xc3"},
        TEscapeCase{"EncodedSurrogate", "\xED\xA0\x80", "\\xed\\xa0\\x80"},
        TEscapeCase{"ControlCharacters", std::string("a\0b\tc\x7F", 6), "a\\x00b\\x09c\\x7f"},
        TEscapeCase{"ByteOrderMarkInside", "\xEF\xBB\xBFobject", "\\uFEFFobject"},
        TEscapeCase{"InvisibleMarks",
                    "a\xE2\x80\x8B\xE2\x80\xAE\xC2\xAD"
                    "b",
                    "a\\u200B\\u202E\\u00ADb"},
        TEscapeCase{"C1Control", "\xC2\x85", "\\u0085"},
        TEscapeCase{"TagCharacter", "\xF3\xA0\x80\x81", "\\U000E0001"},
        TEscapeCase{"Backslash", "a\\b", "a\\\\b"},
        TEscapeCase{"ReplacementCharacterWrittenAsOne", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
        TEscapeCase{"Empty", "", ""}),
    CaseName<TEscapeCase>);

}  // namespace
