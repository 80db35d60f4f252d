// SPDX-License-Identifier: MIT
#include "framework/resources.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>
#include "tests/case_names.h"

using namespace bp;

namespace {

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
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list[0].Name, c.ResName);
  EXPECT_EQ(list[0].ValueType, c.StoredType);
  EXPECT_EQ(list[0].Value, c.Value);
}

using namespace std::string_view_literals;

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
  for (std::string_view name : {"", "Main", "MainIcon2", "MainIco", " MainIcon", "ICO"}) {
    SCOPED_TRACE(std::string(name));
    EXPECT_EQ(list.Find(name), nullptr);
  }
}

}  // namespace
