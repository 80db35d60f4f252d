// SPDX-License-Identifier: MIT
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/canvas.h"
#include "framework/textrender.h"
#include "tests/blend_check.h"

using namespace bp;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

struct TImage {
  TImage(int w, int h, uint32_t fill = kWhite) : Pixels(static_cast<size_t>(w) * h, fill) {
    Buffer = {Pixels.data(), w, h, w};
  }
  TRect Bounds() const { return {0, 0, Buffer.Width, Buffer.Height}; }
  std::vector<uint32_t> Pixels;
  TPixelBuffer Buffer;
};

::testing::AssertionResult AllPixels(const TImage& img,
                                     const std::function<bool(int, int, uint32_t)>& ok) {
  for (int y = 0; y < img.Buffer.Height; ++y)
    for (int x = 0; x < img.Buffer.Width; ++x)
      if (!ok(x, y, img.Buffer.At(x, y)))
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is 0x" << std::hex << img.Buffer.At(x, y);
  return ::testing::AssertionSuccess();
}

int CountChanged(const TImage& img, uint32_t background) {
  int n = 0;
  for (uint32_t p : img.Pixels)
    n += p != background;
  return n;
}

TFontSpec Sans(int pixelHeight, bool bold = false, bool italic = false) {
  TFontSpec s;
  s.PixelHeight = pixelHeight;
  s.Bold = bold;
  s.Italic = italic;
  return s;
}

TEST(TextExtent, EmptyStringIsOneLineHigh) {
  TTextRenderer& r = TextRenderer();
  const TSize empty = r.Extent(Sans(12), "");
  EXPECT_EQ(empty.Width, 0);
  EXPECT_GE(empty.Height, 12);  // ascent + descent of a 12-pixel em
  EXPECT_LE(empty.Height, 12 * 2);
  EXPECT_EQ(r.Extent(Sans(12), "Hi").Height, empty.Height);
  EXPECT_EQ(r.Extent(Sans(12), "gyp ÄÖ").Height, empty.Height);
  EXPECT_GT(r.Extent(Sans(24), "").Height, empty.Height);
}

TEST(TextExtent, WidthGrowsWithTheText) {
  TTextRenderer& r = TextRenderer();
  const std::vector<std::string> texts = {"", "H", "Hi", "Hi ", "Hi t", "Hi there", "Hi there!"};
  int previous = -1;
  for (const std::string& t : texts) {
    SCOPED_TRACE(t);
    const int w = r.Extent(Sans(12), t).Width;
    EXPECT_GT(w, previous);
    previous = w;
  }
  EXPECT_GT(r.Extent(Sans(24), "Hi there").Width, r.Extent(Sans(12), "Hi there").Width);
  EXPECT_GE(r.Extent(Sans(12, true), "Hi there").Width, r.Extent(Sans(12), "Hi there").Width);
}

TEST(TextExtent, MalformedUtf8BecomesReplacementCharacters) {
  TTextRenderer& r = TextRenderer();
  const std::string fffd = "\xEF\xBF\xBD";
  struct TCase {
    const char* Name;
    std::string Text;
    std::string Same;
  };
  const TCase cases[] = {
      {"stray continuation byte", "\x80", fffd},
      {"invalid lead byte", "\xFF", fffd},
      {"truncated at the end", "\xE2\x82", fffd + fffd},
      {"overlong slash", "\xC0\xAF", fffd + fffd},
      {"surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
      {"interrupted sequence", "\xC3H", fffd + "H"},
      {"valid two-byte", "\xC3\xA9", "\xC3\xA9"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(r.Extent(Sans(14), c.Text), r.Extent(Sans(14), c.Same));
    EXPECT_GT(r.Extent(Sans(14), c.Text).Width, 0);
    TImage img(60, 30);
    r.Draw(img.Buffer, img.Bounds(), 2, 2, Sans(14), c.Text, 0);  // must not crash
  }
}

// Kerning pairs of the default face, each laid out after its left letter was followed by H
// (which no letter here kerns with): the pair's gap is less than the gap before H, and it keeps
// its gap wherever and whenever it is laid out again.
TEST(TextKerning, APairKernsTheSameFirstLaterAndInsideOtherText) {
  TTextRenderer& r = TextRenderer();
  const TFontSpec font = Sans(31);  // a size no other case lays out
  auto gap = [&](const std::string& text, size_t at) {
    const std::vector<TPlacedGlyph> glyphs = r.Glyphs(font, text);
    return glyphs.size() > at + 1 ? glyphs[at + 1].X - glyphs[at].X : -1;
  };
  std::vector<std::pair<std::string, int>> first;
  for (const std::string pair : {"AV", "VA", "To", "Ty", "LT", "AT", "Yo"}) {
    SCOPED_TRACE(pair);
    const int unkerned = gap(pair.substr(0, 1) + "H", 0);
    const int g = gap(pair, 0);
    EXPECT_LT(g, unkerned);
    first.emplace_back(pair, g);
  }
  for (const auto& [pair, g] : first) {
    SCOPED_TRACE(pair);
    EXPECT_EQ(gap(pair, 0), g);
    EXPECT_EQ(gap("x" + pair + "x", 1), g);
  }
}

TEST(TextDraw, PaintsOnlyInsideTheExtentBox) {
  TTextRenderer& r = TextRenderer();
  const TSize ext = r.Extent(Sans(12), "Hi");
  TImage img(60, 30);
  r.Draw(img.Buffer, img.Bounds(), 5, 4, Sans(12), "Hi", 0x000000);
  const TRect box = TRect::FromBounds(5, 4, ext.Width, ext.Height);
  EXPECT_TRUE(AllPixels(img, [&](int x, int y, uint32_t p) {
    return box.Contains(x, y) ? IsBlendOf(p, 0x000000, kWhite) : p == kWhite;
  }));
  EXPECT_GT(CountChanged(img, kWhite), 10);
}

TEST(TextDraw, ClipCutsTheSameRendering) {
  TTextRenderer& r = TextRenderer();
  TImage full(60, 30);
  r.Draw(full.Buffer, full.Bounds(), 3, 3, Sans(16), "Hi", 0x000000);
  const std::vector<TRect> clips = {{0, 0, 10, 30},  {8, 6, 20, 14}, {0, 12, 60, 30},
                                    {40, 0, 60, 30}, {5, 5, 5, 20},  {-9, -9, 99, 99}};
  for (const TRect& clip : clips) {
    SCOPED_TRACE(::testing::Message()
                 << clip.Left << "," << clip.Top << "," << clip.Right << "," << clip.Bottom);
    TImage img(60, 30);
    r.Draw(img.Buffer, clip, 3, 3, Sans(16), "Hi", 0x000000);
    EXPECT_TRUE(AllPixels(img, [&](int x, int y, uint32_t p) {
      return p == (clip.Contains(x, y) ? full.Buffer.At(x, y) : kWhite);
    }));
  }
}

TEST(TextDraw, TextPartlyOutsideTheBufferIsCut) {
  TTextRenderer& r = TextRenderer();
  TImage full(80, 40);
  r.Draw(full.Buffer, full.Bounds(), 20, 10, Sans(16), "Hi there", 0x000000);
  // The same text drawn into a buffer that sees only a window of it.
  TImage window(30, 12);
  r.Draw(window.Buffer, {-100, -100, 100, 100}, 20 - 35, 10 - 15, Sans(16), "Hi there", 0x000000);
  EXPECT_TRUE(AllPixels(
      window, [&](int x, int y, uint32_t p) { return p == full.Buffer.At(x + 35, y + 15); }));
  EXPECT_GT(CountChanged(window, kWhite), 0);
}

TEST(TextDraw, RepeatedDrawIsIdentical) {
  TTextRenderer& r = TextRenderer();
  for (const TFontSpec& want : {Sans(12), Sans(12, true), Sans(12, false, true), Sans(20)}) {
    TImage first(80, 30), second(80, 30);
    r.Draw(first.Buffer, first.Bounds(), 2, 2, want, "BorderPanel1", 0x336699);
    r.Draw(second.Buffer, second.Bounds(), 2, 2, want, "BorderPanel1", 0x336699);
    EXPECT_EQ(first.Pixels, second.Pixels);
    EXPECT_GT(CountChanged(first, kWhite), 0);
  }
}

TEST(TextDraw, StylesChangeThePixels) {
  TTextRenderer& r = TextRenderer();
  TImage regular(80, 30), bold(80, 30), italic(80, 30);
  r.Draw(regular.Buffer, regular.Bounds(), 2, 2, Sans(14), "Hi there", 0);
  r.Draw(bold.Buffer, bold.Bounds(), 2, 2, Sans(14, true), "Hi there", 0);
  r.Draw(italic.Buffer, italic.Bounds(), 2, 2, Sans(14, false, true), "Hi there", 0);
  EXPECT_NE(regular.Pixels, bold.Pixels);
  EXPECT_NE(regular.Pixels, italic.Pixels);
  EXPECT_GT(CountChanged(bold, kWhite), CountChanged(regular, kWhite));
}

// Text too large to keep its layout (its pixels would be too many) is drawn glyph by glyph, only
// the glyphs that can reach the clip: a window on a long line of huge letters gets the pixels
// drawing the whole line gives there.
TEST(TextDraw, LargeTextIsDrawnGlyphByGlyphWhereItCanBeSeen) {
  TTextRenderer& r = TextRenderer();
  const std::string text(256, 'W');
  const TFontSpec big = Sans(200);
  const TTextBox box = r.BlendedBox(big, text, 0, kWhite);
  EXPECT_TRUE(box.TooLarge);
  EXPECT_EQ(box.Pixels, nullptr);
  EXPECT_GT(box.Extent.Width, 256 * 150);
  TImage whole(2000, 260), window(2000, 260);
  const TRect clip{1000, 0, 1064, 260};
  r.Draw(whole.Buffer, whole.Bounds(), -20000, 10, big, text, 0);
  r.Draw(window.Buffer, clip, -20000, 10, big, text, 0);
  EXPECT_TRUE(AllPixels(window, [&](int x, int y, uint32_t p) {
    return clip.Contains(x, y) ? p == whole.Buffer.At(x, y) : p == kWhite;
  }));
  EXPECT_GT(CountChanged(window, kWhite), 100);
}

// The largest font on a long caption: what it keeps is bounded (the heap grows by far less than
// the line's pixels would take, over a gigabyte laid out whole).
TEST(TextDraw, TheLargestFontOnALongCaptionKeepsLittle) {
  TTextRenderer& r = TextRenderer();
  const size_t before = mallinfo2().uordblks;
  TImage img(300, 200);
  r.Draw(img.Buffer, img.Bounds(), -1000, -300, Sans(1024), std::string(256, 'W'), 0);
  r.Extent(Sans(1024), std::string(256, 'M'));
  const size_t after = mallinfo2().uordblks;
  EXPECT_LT(after > before ? after - before : 0, size_t{64} << 20);
  EXPECT_GT(CountChanged(img, kWhite), 0);
}

TEST(TextFace, TheDefaultIsDejaVuSansWhateverElseIsInstalled) {
  TTextRenderer& r = TextRenderer();
  EXPECT_EQ(r.FaceName(Sans(12)), "DejaVu Sans Book");
  EXPECT_EQ(r.FaceName(Sans(12, true)), "DejaVu Sans Bold");
  // The oblique face comes with the extra DejaVu package; without it the slant is made.
  const std::string italic = r.FaceName(Sans(12, false, true));
  EXPECT_TRUE(italic == "DejaVu Sans Oblique" || italic == "DejaVu Sans Book, made oblique")
      << italic;
}

TEST(TextDraw, FullCoverageIsExactlyTheColourAndTheRestBlends) {
  TTextRenderer& r = TextRenderer();
  const uint32_t ink = 0x2080E0, paper = 0xF04010;
  TImage img(60, 60, paper);
  r.Draw(img.Buffer, img.Bounds(), 4, 4, Sans(40), "H", ink);
  int exact = 0;
  EXPECT_TRUE(AllPixels(img, [&](int, int, uint32_t p) {
    exact += p == ink;
    return IsBlendOf(p, ink, paper);
  }));
  EXPECT_GT(exact, 40);  // the stems of a 40-pixel H are solid
}

TEST(TextDraw, DrawsNothingWithoutRoomOrText) {
  TTextRenderer& r = TextRenderer();
  TImage img(40, 20);
  r.Draw(img.Buffer, img.Bounds(), 2, 2, Sans(12), "", 0);
  r.Draw(img.Buffer, {}, 2, 2, Sans(12), "Hi", 0);
  r.Draw(img.Buffer, img.Bounds(), 200, 2, Sans(12), "Hi", 0);
  r.Draw(img.Buffer, img.Bounds(), -200, 2, Sans(12), "Hi", 0);
  r.Draw(img.Buffer, img.Bounds(), 2, -200, Sans(12), "Hi", 0);
  TPixelBuffer none;
  r.Draw(none, {0, 0, 10, 10}, 0, 0, Sans(12), "Hi", 0);
  EXPECT_EQ(CountChanged(img, kWhite), 0);
}

TEST(CanvasText, DrawStringUsesFontColourOriginAndClip) {
  TImage direct(80, 40), viaCanvas(80, 40);
  TFontSpec want = Sans(15, true);
  TextRenderer().Draw(direct.Buffer, {10, 0, 30, 40}, 7 + 4, 3 + 5, want, "Hi", 0xA0A0A0);

  TCanvas canvas;
  canvas.Bind(viaCanvas.Buffer, {4, 5}, {10, 0, 30, 40});
  canvas.Font().SetColor(clBtnShadow);
  canvas.Font().SetHeight(-15);
  canvas.Font().SetStyle(fsBold);
  canvas.DrawString(7, 3, "Hi");
  EXPECT_EQ(viaCanvas.Pixels, direct.Pixels);
  EXPECT_GT(CountChanged(viaCanvas, kWhite), 0);
  EXPECT_EQ(canvas.TextExtent("Hi"), TextRenderer().Extent(want, "Hi"));
  EXPECT_EQ(canvas.TextWidth("Hi"), canvas.TextExtent("Hi").Width);
  EXPECT_EQ(canvas.TextHeight("Hi"), canvas.TextExtent("").Height);
}

TEST(CanvasText, DefaultFontIsTwelvePixelsInWindowText) {
  TImage direct(60, 30), viaCanvas(60, 30);
  TextRenderer().Draw(direct.Buffer, direct.Bounds(), 1, 1, TFontSpec{}, "Hi", 0x000000);
  TCanvas canvas;
  canvas.Bind(viaCanvas.Buffer, {0, 0}, viaCanvas.Bounds());
  canvas.DrawString(1, 1, "Hi");
  EXPECT_EQ(viaCanvas.Pixels, direct.Pixels);
}

TEST(TextRendererSetup, PreloadAfterUseIsHarmless) {
  TTextRenderer& before = TextRenderer();
  PreloadTextRenderer();
  EXPECT_EQ(&TextRenderer(), &before);
}

// Runs in a fresh process whose fontconfig knows no fonts: measuring falls back to the pixel
// height, drawing leaves the buffer alone, and one message says why.
[[noreturn]] void UseTextWithoutFonts() {
  const std::string dir = ::testing::TempDir();
  const std::string conf = dir + "/no-fonts.conf";
  if (FILE* f = std::fopen(conf.c_str(), "w")) {
    std::fprintf(f,
                 "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>%s/fc-cache</cachedir>"
                 "</fontconfig>\n",
                 dir.c_str());
    std::fclose(f);
  }
  setenv("FONTCONFIG_FILE", conf.c_str(), 1);
  PreloadTextRenderer();
  TTextRenderer& r = TextRenderer();
  TImage img(40, 20);
  r.Draw(img.Buffer, img.Bounds(), 2, 2, Sans(17), "Hi", 0);
  r.Draw(img.Buffer, img.Bounds(), 2, 2, Sans(12, true), "Hi", 0);
  const bool ok = r.Extent(Sans(17), "Hi") == TSize{0, 17} &&
                  r.Extent(Sans(12), "") == TSize{0, 12} && CountChanged(img, kWhite) == 0;
  std::exit(ok ? 0 : 1);
}

TEST(TextRendererDeathTest, WithoutFontsNothingIsDrawnAndNothingCrashes) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(UseTextWithoutFonts(), ::testing::ExitedWithCode(0), "no font could be loaded");
}

// The leftmost covered column of row y, or -1.
int LeftmostInk(const TImage& img, int y) {
  for (int x = 0; x < img.Buffer.Width; ++x)
    if (img.Buffer.At(x, y) != kWhite) return x;
  return -1;
}

// Runs in a fresh process whose fontconfig knows only the upright DejaVu Sans file, as a machine
// without the bold and oblique faces: both styles are made from the upright outlines, and the
// made slant leans to the right.
[[noreturn]] void UseStylesOfAnUprightOnlyFamily() {
  std::string upright;
  if (FcConfig* config = FcInitLoadConfigAndFonts()) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans:style=Book"));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
      FcChar8* file = nullptr;
      if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
        upright = reinterpret_cast<const char*>(file);
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
  }
  const std::string dir = ::testing::TempDir() + "/upright-only-" + std::to_string(getpid());
  const std::string fonts = dir + "/fonts";
  const std::string conf = dir + "/fonts.conf";
  bool ok = !upright.empty() && system(("mkdir -p '" + fonts + "'").c_str()) == 0 &&
            symlink(upright.c_str(), (fonts + "/DejaVuSans.ttf").c_str()) == 0;
  if (FILE* f = std::fopen(conf.c_str(), "w")) {
    std::fprintf(f,
                 "<?xml version=\"1.0\"?>\n<fontconfig><dir>%s</dir>"
                 "<cachedir>%s/fc-cache</cachedir></fontconfig>\n",
                 fonts.c_str(), dir.c_str());
    std::fclose(f);
  }
  setenv("FONTCONFIG_FILE", conf.c_str(), 1);
  TTextRenderer& r = TextRenderer();
  ok = ok && r.FaceName(Sans(40)) == "DejaVu Sans Book" &&
       r.FaceName(Sans(40, true)) == "DejaVu Sans Book, made bold" &&
       r.FaceName(Sans(40, false, true)) == "DejaVu Sans Book, made oblique" &&
       r.FaceName(Sans(40, true, true)) == "DejaVu Sans Book, made bold, made oblique";
  TImage regular(60, 60), bold(60, 60), italic(60, 60);
  r.Draw(regular.Buffer, regular.Bounds(), 10, 5, Sans(40), "l", 0);
  r.Draw(bold.Buffer, bold.Bounds(), 10, 5, Sans(40, true), "l", 0);
  r.Draw(italic.Buffer, italic.Bounds(), 10, 5, Sans(40, false, true), "l", 0);
  ok = ok && CountChanged(bold, kWhite) > CountChanged(regular, kWhite);
  // The upright stem starts in the same column at its top and its foot; the slanted one starts
  // further right at the top.
  int top = 0, foot = 59;
  while (top < 59 && LeftmostInk(regular, top) < 0)
    ++top;
  while (foot > 0 && LeftmostInk(regular, foot) < 0)
    --foot;
  ok = ok && top < foot && LeftmostInk(regular, top) == LeftmostInk(regular, foot) &&
       LeftmostInk(italic, top + 1) > LeftmostInk(italic, foot - 1) + 4;
  system(("rm -rf '" + dir + "'").c_str());
  std::exit(ok ? 0 : 1);
}

TEST(TextRendererDeathTest, StylesAreMadeWhenTheFamilyHasOnlyTheUprightFace) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(UseStylesOfAnUprightOnlyFamily(), ::testing::ExitedWithCode(0), "");
}

// Runs in a fresh process: the default face, opened from the file the build found without
// fontconfig, draws what fontconfig's own answer draws once the environment names fontconfig's
// configuration (which turns the build's file off).
[[noreturn]] void CompareTheBuildsFaceWithFontconfigs() {
  FcChar8* conf = FcConfigFilename(nullptr);
  if (conf == nullptr) std::exit(0);  // no configuration to name
  const std::string confFile = reinterpret_cast<const char*>(conf);
  FcStrFree(conf);
  TTextRenderer& r = TextRenderer();
  TImage built(80, 30), asked(80, 30), other(80, 30);
  r.Draw(built.Buffer, built.Bounds(), 2, 2, Sans(13), "BorderPanel1", 0);
  const std::string builtName = r.FaceName(Sans(13));
  r.Draw(other.Buffer, other.Bounds(), 2, 2, Sans(15), "x", 0);  // the next request is new
  setenv("FONTCONFIG_FILE", confFile.c_str(), 1);
  r.Draw(asked.Buffer, asked.Bounds(), 2, 2, Sans(13), "BorderPanel1", 0);
  const bool ok = builtName == "DejaVu Sans Book" && r.FaceName(Sans(13)) == builtName &&
                  asked.Pixels == built.Pixels && CountChanged(built, kWhite) > 0;
  std::exit(ok ? 0 : 1);
}

TEST(TextRendererDeathTest, TheBuildsDefaultFaceIsFontconfigsAnswer) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(CompareTheBuildsFaceWithFontconfigs(), ::testing::ExitedWithCode(0), "");
}

// A file that is no font, and a scratch folder of this process's own.
std::string ScratchDir(const char* what) {
  const std::string dir = ::testing::TempDir() + "/" + what + "-" + std::to_string(getpid());
  return system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "/fonts'").c_str()) == 0 ? dir : "";
}
void WriteNoFont(const std::string& path) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fputs("this is not a font, only its name is", f);
    std::fclose(f);
  }
}

// Runs in a fresh process: the default face's file, which the program opens without asking
// fontconfig, is no font; fontconfig's match for the request is used, and text is drawn.
[[noreturn]] void UseAnUnusableDefaultFaceFile() {
  const std::string dir = ScratchDir("unusable-default");
  const std::string broken = dir + "/fonts/DejaVuSans.ttf";
  WriteNoFont(broken);
  SetDefaultFaceFile(broken.c_str());
  TTextRenderer& r = TextRenderer();
  TImage img(60, 24);
  r.Draw(img.Buffer, img.Bounds(), 2, 2, Sans(13), "Hi", 0);
  const bool ok =
      !dir.empty() && CountChanged(img, kWhite) > 0 && r.FaceName(Sans(13)) == "DejaVu Sans Book";
  system(("rm -rf '" + dir + "'").c_str());
  std::exit(ok ? 0 : 1);
}

TEST(TextRendererDeathTest, AnUnusableDefaultFaceFileGivesWayToFontconfigsMatch) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(UseAnUnusableDefaultFaceFile(), ::testing::ExitedWithCode(0), "");
}

// Runs in a fresh process whose fontconfig knows DejaVu Sans and DejaVu Serif; the Sans file is
// broken after fontconfig has listed it, so fontconfig still answers with it: the next face it
// offers for the request is used.
[[noreturn]] void UseAFaceFontconfigStillListsButIsBroken() {
  const std::string dir = ScratchDir("broken-after-listing");
  const std::string fonts = dir + "/fonts";
  const std::string conf = dir + "/fonts.conf";
  const std::string real = "/usr/share/fonts/truetype/dejavu/";
  bool ok =
      !dir.empty() &&
      system(("cp '" + real + "DejaVuSans.ttf' '" + real + "DejaVuSerif.ttf' '" + fonts + "/'")
                 .c_str()) == 0;
  if (!ok) std::exit(0);  // the DejaVu files are not where Debian puts them: nothing to try
  if (FILE* f = std::fopen(conf.c_str(), "w")) {
    std::fprintf(f,
                 "<?xml version=\"1.0\"?>\n<fontconfig><dir>%s</dir>"
                 "<cachedir>%s/fc-cache</cachedir></fontconfig>\n",
                 fonts.c_str(), dir.c_str());
    std::fclose(f);
  }
  setenv("FONTCONFIG_FILE", conf.c_str(), 1);
  TTextRenderer& r = TextRenderer();
  TFontSpec serif = Sans(13);
  serif.Name = "DejaVu Serif";
  ok = r.FaceName(serif) == "DejaVu Serif Book";  // fontconfig has listed both files by now
  WriteNoFont(fonts + "/DejaVuSans.ttf");
  TImage img(60, 24);
  r.Draw(img.Buffer, img.Bounds(), 2, 2, Sans(13), "Hi", 0);
  ok = ok && CountChanged(img, kWhite) > 0 && r.FaceName(Sans(13)) == "DejaVu Serif Book" &&
       r.FaceName(Sans(20)) == "DejaVu Serif Book";
  system(("rm -rf '" + dir + "'").c_str());
  std::exit(ok ? 0 : 1);
}

TEST(TextRendererDeathTest, AFaceFontconfigListsButCannotBeUsedGivesWayToTheNext) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(UseAFaceFontconfigStillListsButIsBroken(), ::testing::ExitedWithCode(0), "");
}

// Runs in a fresh process that may open no more files: nothing is drawn, and the message says
// why, in the system's words.
[[noreturn]] void UseTextWithoutFileDescriptors() {
  // The renderer is made, and reached once without a face, while files can be opened: UBSan's
  // check of its type reads the process's memory map from a file the first time.
  TTextRenderer& r = TextRenderer();
  TImage img(60, 24);
  r.Draw(img.Buffer, img.Bounds(), 2, 2, Sans(13), "", 0);
  const int lowest = dup(0);
  if (lowest < 0) std::exit(1);
  close(lowest);
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  const rlimit before = limit;
  limit.rlim_cur = static_cast<rlim_t>(lowest);
  if (setrlimit(RLIMIT_NOFILE, &limit) != 0) std::exit(1);
  r.Draw(img.Buffer, img.Bounds(), 2, 2, Sans(13), "Hi", 0);
  setrlimit(RLIMIT_NOFILE, &before);  // for the way out
  std::exit(CountChanged(img, kWhite) == 0 ? 0 : 1);
}

TEST(TextRendererDeathTest, NoFileToBeOpenedIsNamedAsTheCause) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(UseTextWithoutFileDescriptors(), ::testing::ExitedWithCode(0),
              "no font could be loaded for \"default\" \\(.*Too many open files.*\\); text is "
              "not drawn");
}

}  // namespace
