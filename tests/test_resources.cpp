// SPDX-License-Identifier: MIT
#include "framework/resources.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include "tests/case_names.h"

using namespace bp;

namespace {

// Checks how a TLResourceList stores, finds and gives up its entries. One table-driven suite adds
// a single entry per row and compares its name, type and joined value. A second adds pieces cut
// from a local buffer and then overwrites that buffer, which tells a view from a copy. Single
// tests cover adding without pieces, repeated names, lookup by name and entries copied out before
// Clear. Each test builds its own list, so nothing carries over from one to the next.
struct TAddCase {
  const char* Name;
  std::string_view ResName, Type;
  std::vector<std::string_view> Pieces;
  std::string_view StoredType, Value;
};

class AddTest : public ::testing::TestWithParam<TAddCase> {};

TEST_P(AddTest, StoresOneEntry) {
  const TAddCase& c = GetParam();
  TLResourceList list;
  list.Add(c.ResName, c.Type, c.Pieces);
  // An assertion rather than an expectation: the lines after it index entry 0, which must exist.
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list[0].Name, c.ResName);
  EXPECT_EQ(list[0].ValueType, c.StoredType);
  EXPECT_EQ(list[0].Value, c.Value);
}

using namespace std::string_view_literals;

// Name becomes the suffix of the test's name, so it must be unique in the table and made of
// characters googletest accepts there. The sv suffix in BinaryPieces keeps the zero bytes; a plain
// literal would end at the first one. Its two pieces of two bytes join into a value of four.
INSTANTIATE_TEST_SUITE_P(
    Resources, AddTest,
    ::testing::Values(
        TAddCase{"OnePiece", "TForm1", "FORMDATA", {"TPF0"}, "FORMDATA", "TPF0"},
        TAddCase{"NameKeepsItsCase", "tMixedCase", "x", {"v"}, "X", "v"},
        TAddCase{"TypeUpperCased", "MAINICON", "ico", {"i"}, "ICO", "i"},
        TAddCase{"MixedTypeUpperCased", "A", "FormData2", {"i"}, "FORMDATA2", "i"},
        TAddCase{"PiecesJoinedInOrder", "A", "T", {"ab", "", "cd", "e"}, "T", "abcde"},
        TAddCase{"BinaryPieces", "A", "T", {"\0\1"sv, "\xff\0"sv}, "T", "\0\1\xff\0"sv},
        TAddCase{"OneEmptyPiece", "A", "T", {""}, "T", ""}),
    [](const ::testing::TestParamInfo<TAddCase>& p) { return std::string(p.param.Name); });

TEST(ResourceList, AddWithoutPiecesAddsNothing) {
  TLResourceList list;
  // No pieces at all, once as an empty vector and once as bare braces, add no entry. One empty
  // piece is different: OneEmptyPiece above expects an entry with an empty value.
  list.Add("A", "T", std::vector<std::string_view>{});
  list.Add("B", "T", {});
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Find("A"), nullptr);
}

TEST(ResourceList, AddAppendsWithoutLookingForTheName) {
  TLResourceList list;
  list.Add("Same", "T", {"first"});
  list.Add("Other", "T", {"other"});
  list.Add("SAME", "U", {"second"});
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list[2].Name, "SAME");
  EXPECT_EQ(list[2].Value, "second");
  // Entries 0 and 2 both match "same" once letter case is ignored. Comparing addresses shows that
  // the first one added is returned.
  EXPECT_EQ(list.Find("same"), &list[0]);
  EXPECT_EQ(list.Find("same")->Value, "first");
}

TEST(ResourceList, FindIgnoresLetterCase) {
  TLResourceList list;
  list.Add("MainIcon", "ICO", {"i"});
  list.Add("TForm1", "FORMDATA", {"f"});
  for (std::string_view name : {"MainIcon", "MAINICON", "mainicon", "mAINiCON"}) {
    SCOPED_TRACE(std::string(name));
    ASSERT_NE(list.Find(name), nullptr);
    EXPECT_EQ(list.Find(name)->Value, "i");
  }
  EXPECT_EQ(list.Find("tform1"), &list[1]);
}

TEST(ResourceList, FindUnknownIsNull) {
  TLResourceList list;
  EXPECT_EQ(list.Find("A"), nullptr);
  list.Add("MainIcon", "ICO", {"i"});
  // Near misses on either side of the stored name: the whole name has to match, spaces count, and
  // the entry's type "ICO" is not searched.
  for (std::string_view name : {"", "Main", "MainIcon2", "MainIco", " MainIcon", "ICO"}) {
    SCOPED_TRACE(std::string(name));
    EXPECT_EQ(list.Find(name), nullptr);
  }
}

// Static bytes are viewed where they lie when their pieces follow one another, and copied when
// they do not; copied bytes are the entry's own. Each case adds pieces cut from one buffer, then
// overwrites the buffer: a view sees the new bytes, a copy keeps the old.
struct THoldCase {
  const char* Name;
  TResourceBytes Bytes;
  std::vector<std::pair<size_t, size_t>> Pieces;  // offset and length in the buffer
  std::string_view Value;
  // Picks both the address check and the content expected after the buffer is overwritten.
  bool Viewed;
};

class HoldTest : public ::testing::TestWithParam<THoldCase> {};

TEST_P(HoldTest, ViewsOrCopies) {
  const THoldCase& c = GetParam();
  // Declared before the list so that it outlives any view the list holds. The offsets and lengths
  // of the rows must stay within these eight letters.
  std::string buffer = "abcdefgh";
  std::vector<std::string_view> pieces;
  for (auto [at, n] : c.Pieces)
    pieces.push_back(std::string_view(buffer).substr(at, n));
  TLResourceList list;
  list.Add("A", "T", pieces, c.Bytes);
  ASSERT_EQ(list.Count(), 1);
  const std::string_view value = list[0].Value;
  EXPECT_EQ(value, c.Value);
  // An empty value has no bytes that could lie in the buffer, so it counts as not viewed.
  const bool inBuffer = !value.empty() && value.data() >= buffer.data() &&
                        value.data() < buffer.data() + buffer.size();
  EXPECT_EQ(inBuffer, c.Viewed);
  // An owned copy, since value itself may look into the buffer that the next line changes.
  const std::string before(value);
  // The length stays at eight, so the letters are replaced in place and a view into them stays
  // valid.
  buffer.assign(buffer.size(), '*');
  EXPECT_EQ(list[0].Value, c.Viewed ? std::string(before.size(), '*') : before);
}

// Empty pieces do not break a run: in StaticEmptyPiecesBetween, {1, 2} ends at 3, where {3, 1}
// starts, so "bcd" is viewed although the empty pieces point to 0 and 7. In StaticOverlapCopied,
// "abc" and "cd" share a letter, and only a copy can hold "abccd".
INSTANTIATE_TEST_SUITE_P(
    Resources, HoldTest,
    ::testing::Values(
        THoldCase{"CopiedOnePiece", TResourceBytes::Copied, {{0, 8}}, "abcdefgh", false},
        THoldCase{
            "CopiedAdjacentPieces", TResourceBytes::Copied, {{0, 3}, {3, 5}}, "abcdefgh", false},
        THoldCase{"StaticOnePiece", TResourceBytes::Static, {{2, 4}}, "cdef", true},
        THoldCase{"StaticAdjacentPieces",
                  TResourceBytes::Static,
                  {{0, 3}, {3, 2}, {5, 3}},
                  "abcdefgh",
                  true},
        THoldCase{"StaticEmptyPiecesBetween",
                  TResourceBytes::Static,
                  {{0, 0}, {1, 2}, {7, 0}, {3, 1}},
                  "bcd",
                  true},
        THoldCase{"StaticGapCopied", TResourceBytes::Static, {{0, 2}, {3, 2}}, "abde", false},
        THoldCase{"StaticOverlapCopied", TResourceBytes::Static, {{0, 3}, {2, 2}}, "abccd", false},
        THoldCase{
            "StaticOutOfOrderCopied", TResourceBytes::Static, {{4, 2}, {0, 4}}, "efabcd", false},
        THoldCase{"StaticOnlyEmptyPieces", TResourceBytes::Static, {{0, 0}, {5, 0}}, "", false}),
    [](const ::testing::TestParamInfo<THoldCase>& p) { return std::string(p.param.Name); });

// A copy of an entry outlives the list: its copied bytes are its own, its viewed ones still the
// caller's.
TEST(ResourceList, CopiedEntriesKeepTheirValueOnceTheListIsCleared) {
  static const std::string_view kStatic = "static bytes";
  TLResourceList list;
  // The temporary string is gone after this statement, so the entry can keep the text only by
  // having copied it.
  list.Add("Copied", "T", {std::string("copied bytes, more than a short string holds")});
  list.Add("Viewed", "T", {kStatic}, TResourceBytes::Static);
  std::vector<TLResource> saved{list[0], list[1]};
  TLResource assigned;
  // Assignment is tried besides the copy construction that filled the vector above.
  assigned = list[0];
  list.Clear();
  EXPECT_EQ(saved[0].Value, "copied bytes, more than a short string holds");
  EXPECT_EQ(assigned.Value, saved[0].Value);
  EXPECT_NE(assigned.Value.data(), saved[0].Value.data());
  EXPECT_EQ(saved[1].Value.data(), kStatic.data());
  saved.push_back(saved[0]);  // the vector grows: the first two are copied elsewhere
  EXPECT_EQ(saved[0].Value, "copied bytes, more than a short string holds");
  EXPECT_EQ(saved[1].Value, kStatic);
}

}  // namespace
