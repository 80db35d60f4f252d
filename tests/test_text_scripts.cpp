// SPDX-License-Identifier: MIT
// Captions in many scripts: shaped, laid out by direction, drawn from the first face that has
// their characters, and centred by their measured width. The fonts are those the set-up script
// installs, and fontconfig is shown only them (test_fonts.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/canvas.h"
#include "framework/forms.h"
#include "framework/panels.h"
#include "framework/textrender.h"
#include "tests/case_names.h"
#include "tests/control_probe.h"
#include "tests/headless_support.h"
#include "tests/test_fonts.h"

using namespace bp;

namespace {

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

TEST_F(ShapingTest, AnEmojiIsDrawnInItsOwnColoursAtTheCaptionsSize) {
  const std::vector<TPlacedGlyph> glyphs = TextRenderer().Glyphs(Caption(), "😀");
  ASSERT_EQ(glyphs.size(), 1u);
  EXPECT_EQ(glyphs[0].Face.rfind("Noto Color Emoji", 0), 0u) << glyphs[0].Face;
  // Scaled from the face's one large strike to about the em of the caption.
  const TSize e = TextRenderer().Extent(Caption(16), "😀");
  EXPECT_GE(e.Width, 12);
  EXPECT_LE(e.Width, 24);
  // Drawn in black, it shows its yellow: strong red and green, little blue.
  std::vector<uint32_t> pixels(64 * 32, 0xFFFFFF);
  TextRenderer().Draw({pixels.data(), 64, 32, 64}, {0, 0, 64, 32}, 4, 4, Caption(16), "😀",
                      0x000000);
  int yellow = 0, inked = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) {
      const uint32_t p = pixels[static_cast<size_t>(y) * 64 + x];
      const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      inked += p != 0xFFFFFF;
      yellow += r > 180 && g > 120 && b < 100;
      // Nothing outside the line box of its advance and height.
      if (x < 4 || x >= 4 + e.Width || y < 4 || y >= 4 + e.Height) {
        EXPECT_EQ(p, 0xFFFFFFu) << x << ", " << y;
      }
    }
  EXPECT_GT(yellow, 40);
  EXPECT_GT(inked, yellow);
}

// A centred caption lies where its measured width puts it, exactly: the panel's pixels are the
// caption drawn by itself over the panel's face at ((width - measured) / 2, (height - line) / 2).
struct TCentredCase {
  const char* Name;
  const char* Text;
};

const TCentredCase kCentred[] = {
    {"German", "Grüße"},    {"Greek", "Ελληνικά"},     {"Arabic", "سلام"},
    {"Devanagari", "नमस्ते"}, {"Japanese", "日本語"},    {"Chinese", "中文"},
    {"Korean", "한국어"},   {"Mixed", "abc שלום 123"}, {"ScriptsTogether", "Grüße سلام 日本語"},
    {"Emoji", "Smile 😀"},
};

class CentredCaptionTest : public FormTest, public ::testing::WithParamInterface<TCentredCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FontsInstalled());
    FormTest::SetUp();
  }
};

TEST_P(CentredCaptionTest, LiesWhereItsMeasuredWidthPutsIt) {
  constexpr int kX = 10, kY = 20, kW = 240, kH = 40;
  TPanel* panel = Make<TPanel>(nullptr, "P", kX, kY, kW, kH);
  panel->SetColor(clSilver);
  panel->SetBevelOuter(bvNone);
  panel->SetCaption(GetParam().Text);
  panel->Font().SetColor(clNavy);
  Flush();

  std::vector<uint32_t> expected(static_cast<size_t>(kW) * kH, ColorToPixel(clSilver));
  const TPixelBuffer buffer{expected.data(), kW, kH, kW};
  TCanvas canvas;
  canvas.Font().Assign(panel->Font());
  canvas.Bind(buffer, {0, 0}, {0, 0, kW, kH});
  const TSize e = canvas.TextExtent(GetParam().Text);
  ASSERT_GT(e.Width, 0);
  ASSERT_LT(e.Width, kW);
  canvas.DrawString((kW - e.Width) / 2, (kH - e.Height) / 2, GetParam().Text);
  canvas.Unbind();

  const std::vector<uint32_t> seen = Pixels(TRect::FromBounds(kX, kY, kW, kH));
  int inked = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const size_t i = static_cast<size_t>(y) * kW + x;
      ASSERT_EQ(seen[i], PixelToColor(expected[i])) << "at " << x << ", " << y;
      inked += seen[i] != clSilver;
    }
  EXPECT_GT(inked, 20);
}

INSTANTIATE_TEST_SUITE_P(Scripts, CentredCaptionTest, ::testing::ValuesIn(kCentred),
                         CaseName<TCentredCase>);

// Text no caption should hold is measured and drawn in bounded time (the test's timeout is the
// bound), cut where the buffer ends, and never crashes.
struct TBadTextCase {
  const char* Name;
  std::string (*Make)();
};

std::string Repeated(const std::string& piece, size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i)
    out += piece;
  return out;
}

const TBadTextCase kBadText[] = {
    {"LongMixed", [] { return Repeated("aب日ש1", 20000); }},  // 100,000 characters
    {"ThousandStackedMarks", [] { return "a" + Repeated("\u0301", 1000) + "b"; }},
    {"ArabicUnderAThousandMarks", [] { return "\u0633" + Repeated("\u064B", 1000); }},
    {"ControlCharacters",
     [] { return std::string("a\x01\t\n\r\x1b[31m\x7f\u0085b\u202e\u2067c") + '\0' + "d"; }},
    {"EncodedSurrogates", [] { return std::string("x\xed\xa0\x80y\xed\xbf\xbfz"); }},
    {"ManyUnknownCharacters",
     [] {
       // Characters no installed face has, each another: the faces are looked for a bounded
       // number of times per string.
       std::string out;
       for (char32_t cp = 0xE000; cp < 0xE000 + 4000; ++cp) {
         out += static_cast<char>(0xE0 | (cp >> 12));
         out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
         out += static_cast<char>(0x80 | (cp & 0x3F));
       }
       return out;
     }},
};

class BadTextTest : public ::testing::TestWithParam<TBadTextCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(FontsInstalled()); }
};

TEST_P(BadTextTest, IsMeasuredAndDrawnWithinTheBuffer) {
  const std::string text = GetParam().Make();
  TTextRenderer& r = TextRenderer();
  const TSize e = r.Extent(Caption(), text);
  EXPECT_GT(e.Width, 0);
  EXPECT_EQ(e.Height, r.Extent(Caption(), "").Height);
  constexpr int kW = 200, kH = 40;
  std::vector<uint32_t> pixels(static_cast<size_t>(kW + 2) * kH, 0xFFFFFF);
  // One column either side is outside the clip and stays as it was.
  const TPixelBuffer buffer{pixels.data(), kW + 2, kH, kW + 2};
  for (int x : {1, 1 - e.Width / 2, kW + 1 - e.Width}) {
    r.Draw(buffer, {1, 0, kW + 1, kH}, x, 4, Caption(), text, 0x000000);
    for (int y = 0; y < kH; ++y) {
      ASSERT_EQ(pixels[static_cast<size_t>(y) * (kW + 2)], 0xFFFFFFu);
      ASSERT_EQ(pixels[static_cast<size_t>(y) * (kW + 2) + kW + 1], 0xFFFFFFu);
    }
  }
  EXPECT_EQ(r.Glyphs(Caption(), text).empty(), text.empty());
}

INSTANTIATE_TEST_SUITE_P(Text, BadTextTest, ::testing::ValuesIn(kBadText), CaseName<TBadTextCase>);

}  // namespace
