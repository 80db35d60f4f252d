// SPDX-License-Identifier: MIT
// Captions in many scripts: shaped, laid out by direction, drawn from the first face that has
// their characters, and centred by their measured width. The fonts are those the set-up script
// installs, and fontconfig is shown only them, so what else a machine has changes nothing.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/canvas.h"
#include "framework/forms.h"
#include "framework/panels.h"
#include "framework/textrender.h"
#include "tests/case_names.h"
#include "tests/headless_support.h"

using namespace bp;

namespace {

namespace fs = std::filesystem;

// A fontconfig configuration that knows a directory of links to the test fonts, in a temporary
// directory of the process, set before the text renderer is first made.
struct TTestFonts {
  TTestFonts() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/bp-fonts-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      Missing.push_back("a temporary directory");
      return;
    }
    Dir = pattern;
    fs::create_directory(Dir + "/fonts");
    for (const char* file :
         {"dejavu/DejaVuSans.ttf", "dejavu/DejaVuSans-Bold.ttf", "noto/NotoSans-Regular.ttf",
          "noto/NotoSansArabic-Regular.ttf", "noto/NotoSansHebrew-Regular.ttf",
          "noto/NotoSansDevanagari-Regular.ttf", "wqy/wqy-microhei.ttc",
          "noto/NotoColorEmoji.ttf"}) {
      const fs::path from = fs::path("/usr/share/fonts/truetype") / file;
      std::error_code ec;
      if (!fs::exists(from))
        Missing.push_back(from.string());
      else
        fs::create_symlink(from, Dir + "/fonts/" + from.filename().string(), ec);
    }
    const std::string conf = Dir + "/fonts.conf";
    std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                        << "<fontconfig>\n  <dir>" << Dir << "/fonts</dir>\n  <cachedir>" << Dir
                        << "/cache</cachedir>\n</fontconfig>\n";
    setenv("FONTCONFIG_FILE", conf.c_str(), 1);
  }
  ~TTestFonts() {
    std::error_code ec;
    if (!Dir.empty()) fs::remove_all(Dir, ec);
  }
  std::string Dir;
  std::vector<std::string> Missing;
};
TTestFonts gTestFonts;

::testing::AssertionResult FontsInstalled() {
  if (gTestFonts.Missing.empty()) return ::testing::AssertionSuccess();
  std::string all;
  for (const std::string& m : gTestFonts.Missing)
    all += " " + m;
  return ::testing::AssertionFailure() << "missing (scripts/install-deps.sh installs them):" << all;
}

TFontSpec Caption(int px = 16) {
  TFontSpec s;
  s.PixelHeight = px;
  return s;
}

size_t CodePoints(const std::string& s) {
  return static_cast<size_t>(std::count_if(
      s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

struct TScriptCase {
  const char* Name;
  const char* Text;
  const char* Face;  // the family every glyph comes from
};

const TScriptCase kScripts[] = {
    {"German", "Grüße", "DejaVu Sans"},
    {"Greek", "Ελληνικά", "DejaVu Sans"},
    {"Hebrew", "שלום", "DejaVu Sans"},
    {"Arabic", "سلام", "DejaVu Sans"},
    {"Devanagari", "नमस्ते", "Noto Sans Devanagari"},
    {"Japanese", "日本語", "WenQuanYi Micro Hei"},
    {"Chinese", "中文", "WenQuanYi Micro Hei"},
    {"Korean", "한국어", "WenQuanYi Micro Hei"},
};

class ScriptTest : public ::testing::TestWithParam<TScriptCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(FontsInstalled()); }
};

TEST_P(ScriptTest, EveryGlyphIsInTheFaceThatHasTheScript) {
  const TScriptCase& c = GetParam();
  const std::vector<TPlacedGlyph> glyphs = TextRenderer().Glyphs(Caption(), c.Text);
  ASSERT_FALSE(glyphs.empty());
  for (const TPlacedGlyph& g : glyphs) {
    EXPECT_NE(g.Index, 0u) << "missing glyph for the character at byte " << g.Byte;
    EXPECT_EQ(g.Face.rfind(c.Face, 0), 0u) << g.Face;
  }
  // The glyphs lie left to right within the measured width (a mark may sit at its very end).
  const int width = TextRenderer().Extent(Caption(), c.Text).Width;
  for (size_t i = 1; i < glyphs.size(); ++i)
    EXPECT_LE(glyphs[i - 1].X, glyphs[i].X);
  EXPECT_GE(width, glyphs.back().X);
  EXPECT_GT(width, 0);
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptTest, ::testing::ValuesIn(kScripts), CaseName<TScriptCase>);

class ShapingTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(FontsInstalled()); }
};

TEST_F(ShapingTest, ArabicIsJoinedAndRunsRightToLeft) {
  const std::string text = "سلام";
  const std::vector<TPlacedGlyph> glyphs = TextRenderer().Glyphs(Caption(), text);
  // Lam and alef become one glyph: fewer glyphs than letters.
  EXPECT_LT(glyphs.size(), CodePoints(text));
  // Drawn left to right, the glyphs come from the end of the word to its start.
  for (size_t i = 1; i < glyphs.size(); ++i)
    EXPECT_GT(glyphs[i - 1].Byte, glyphs[i].Byte);
  ASSERT_FALSE(glyphs.empty());
  EXPECT_EQ(glyphs.back().Byte, 0u) << "the first letter is the rightmost";
  // A joined letter is not its isolated form: seen alone, sin is another glyph.
  const std::vector<TPlacedGlyph> alone = TextRenderer().Glyphs(Caption(), "س");
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_NE(alone[0].Index, glyphs.back().Index);
}

TEST_F(ShapingTest, DevanagariMakesItsConjunct) {
  const std::string text = "नमस्ते";
  const std::vector<TPlacedGlyph> glyphs = TextRenderer().Glyphs(Caption(), text);
  // The virama is no glyph of its own: sa before ta takes its half form.
  EXPECT_LT(glyphs.size(), CodePoints(text));
  constexpr uint32_t kSa = 6, kVirama = 9;
  const std::vector<TPlacedGlyph> sa = TextRenderer().Glyphs(Caption(), "स");
  ASSERT_EQ(sa.size(), 1u);
  bool halfSa = false;
  for (const TPlacedGlyph& g : glyphs) {
    EXPECT_NE(g.Byte, kVirama);
    EXPECT_NE(g.Index, 0u);
    halfSa = halfSa || (g.Byte == kSa && g.Index != sa[0].Index);
  }
  EXPECT_TRUE(halfSa);
}

TEST_F(ShapingTest, MixedDirectionsFollowTheBidirectionalAlgorithm) {
  // "abc ", then the Hebrew word with the number after it read right to left: the number stays
  // left to right itself, to the left of the word.
  const std::string text = "abc שלום 123";
  const std::vector<TPlacedGlyph> glyphs = TextRenderer().Glyphs(Caption(), text);
  std::vector<uint32_t> order;
  for (const TPlacedGlyph& g : glyphs)
    order.push_back(g.Byte);
  const std::vector<uint32_t> expected = {0, 1, 2, 3, 13, 14, 15, 12, 10, 8, 6, 4};
  EXPECT_EQ(order, expected);
}

}  // namespace
