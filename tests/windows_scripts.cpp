// SPDX-License-Identifier: MIT
// Captions in many scripts on the Win32 backend, run under Wine by tests/windows_scripts.sh: the
// form description tests/forms/scripts/captions.lfm read and shown, every caption with all its
// glyphs and its ink where its measured width, centred on its panel, puts it; Arabic joined and
// right to left, Devanagari's conjunct, a mixed line in the order of the bidirectional algorithm,
// and text no caption should hold drawn within its clip. The form's surface is then written to
// the picture file named (binary PPM) and the form stays on the screen until the program is ended,
// so that the script can compare the window with it.
//
// usage: windows_scripts.exe <captions.lfm> <surface.ppm>
// Prints a line for each check and "PASS" when all pass; exits 1 otherwise.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "component/borderpanel.h"
#include "framework/application.h"
#include "framework/canvas.h"
#include "framework/forms.h"
#include "framework/properties.h"
#include "framework/streaming.h"
#include "framework/textrender.h"
#include "tests/windows_test.h"

using namespace bp;

namespace {

using windows_test::Check;
using windows_test::gFailures;
using windows_test::Text;

TFontSpec Caption(int px = 16) {
  TFontSpec s;
  s.PixelHeight = px;
  return s;
}

size_t CodePoints(const std::string& s) {
  return static_cast<size_t>(std::count_if(
      s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string Order(const std::vector<TPlacedGlyph>& glyphs) {
  std::string s;
  for (const TPlacedGlyph& g : glyphs) {
    if (!s.empty()) s += ',';
    s += std::to_string(g.Byte);
  }
  return s;
}

std::string Faces(const std::vector<TPlacedGlyph>& glyphs) {
  std::vector<std::string> names;
  for (const TPlacedGlyph& g : glyphs)
    if (std::find(names.begin(), names.end(), g.Face) == names.end()) names.push_back(g.Face);
  std::string s;
  for (const std::string& n : names) {
    if (!s.empty()) s += " + ";
    s += n;
  }
  return s;
}

// Every panel's caption: no missing glyph, and its ink in the window is the caption drawn alone
// with its line box centred on the panel.
void CheckCaptions(TForm& form) {
  const TPixelBuffer& surface = form.Surface();
  int panels = 0;
  for (TControl* control : form.Controls()) {
    auto* panel = dynamic_cast<TBorderPanel*>(control);
    if (panel == nullptr) continue;
    ++panels;
    const std::string& caption = panel->Caption();
    const std::string what = panel->Name() + " \"" + caption + "\"";
    TFontSpec font;
    font.Name = panel->Font().Name();
    font.PixelHeight = panel->Font().PixelHeight();
    const std::vector<TPlacedGlyph> glyphs = TextRenderer().Glyphs(font, caption);
    const bool whole =
        !glyphs.empty() && std::all_of(glyphs.begin(), glyphs.end(),
                                       [](const TPlacedGlyph& g) { return g.Index != 0; });
    Check(whole, what + " has all its glyphs (" + std::to_string(glyphs.size()) + " from " +
                     Faces(glyphs) + ")");

    TCanvas canvas;
    canvas.Font().Assign(panel->Font());
    const TSize e = canvas.TextExtent(caption);
    const TRect r = panel->BoundsRect();
    const uint32_t face = surface.At(r.Left + 12, r.Top + r.Height() / 2);
    const TRect ink = canvas.TextBox(caption, face).Bounds;
    int left = r.Right, right = r.Left, top = r.Bottom, bottom = r.Top;
    for (int y = r.Top + 12; y < r.Bottom - 12; ++y)
      for (int x = r.Left + 12; x < r.Right - 12; ++x)
        if (surface.At(x, y) != face) {
          left = std::min(left, x);
          right = std::max(right, x + 1);
          top = std::min(top, y);
          bottom = std::max(bottom, y + 1);
        }
    const int x0 = r.Left + (r.Width() - e.Width) / 2, y0 = r.Top + (r.Height() - e.Height) / 2;
    const TRect seen(left, top, right, bottom), expected = ink.Offset(x0, y0);
    Check(!ink.IsEmpty() && seen == expected, what + " is centred by its width " +
                                                  std::to_string(e.Width) + ": ink at " +
                                                  Text(seen) + ", expected " + Text(expected));
  }
  Check(panels == 10, "the form has 10 panels (" + std::to_string(panels) + ")");
}

void CheckShaping() {
  TTextRenderer& r = TextRenderer();
  // Arabic: lam and alef become one glyph, drawn from the end of the word to its start.
  const std::string arabic = "سلام";
  const std::vector<TPlacedGlyph> word = r.Glyphs(Caption(), arabic);
  bool backwards = !word.empty();
  for (size_t i = 1; i < word.size(); ++i)
    backwards = backwards && word[i - 1].Byte > word[i].Byte;
  Check(word.size() < CodePoints(arabic),
        "Arabic is joined: " + std::to_string(word.size()) + " glyphs for 4 letters");
  Check(backwards && word.back().Byte == 0,
        "Arabic runs right to left, its first letter rightmost (bytes " + Order(word) + ")");
  const std::vector<TPlacedGlyph> sin = r.Glyphs(Caption(), "س");
  Check(sin.size() == 1 && !word.empty() && sin[0].Index != word.back().Index,
        "the first letter is in its initial form, not the isolated one");

  // Devanagari: the virama is no glyph of its own, sa before ta takes its half form.
  const std::string namaste = "नमस्ते";
  const std::vector<TPlacedGlyph> deva = r.Glyphs(Caption(), namaste);
  Check(!deva.empty() && deva.size() < CodePoints(namaste),
        "Devanagari makes its conjunct: " + std::to_string(deva.size()) + " glyphs for " +
            std::to_string(CodePoints(namaste)) + " characters");

  // "abc ", then the Hebrew word with the number after it read right to left.
  const std::vector<TPlacedGlyph> mixed = r.Glyphs(Caption(), "abc שלום 123");
  Check(Order(mixed) == "0,1,2,3,13,14,15,12,10,8,6,4",
        "\"abc שלום 123\" in the algorithm's order (bytes " + Order(mixed) + ")");

  // Latin stays with the caption's own face, measured as GDI measures it.
  const std::vector<TPlacedGlyph> latin = r.Glyphs(Caption(), "Grüße");
  Check(!latin.empty() && Faces(latin) == r.FaceName(Caption()),
        "Latin is drawn from the caption's face alone (" + Faces(latin) + ")");
}

std::string Repeated(const std::string& piece, size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i)
    out += piece;
  return out;
}

// Text no caption should hold: measured, and drawn without a pixel outside the clip.
void CheckBadText() {
  std::string unknown;
  for (char32_t cp = 0xE000; cp < 0xE000 + 4000; ++cp) {
    unknown += static_cast<char>(0xE0 | (cp >> 12));
    unknown += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    unknown += static_cast<char>(0x80 | (cp & 0x3F));
  }
  const struct {
    const char* Name;
    std::string Text;
  } cases[] = {
      {"100,000 characters of five scripts", Repeated("aب日ש1", 20000)},
      {"a thousand stacked marks", "a" + Repeated("\u0301", 1000) + "b"},
      {"Arabic under a thousand marks", "\u0633" + Repeated("\u064B", 1000)},
      {"100,000 Arabic letters", Repeated("\u0633\u0644", 50000)},
      {"control characters",
       std::string("a\x01\t\n\r\x1b[31m\x7f\u0085b\u202e\u2067c") + '\0' + "d"},
      {"encoded surrogates", "x\xed\xa0\x80y\xed\xbf\xbfz"},
      {"4000 characters no face has", unknown},
  };
  TTextRenderer& r = TextRenderer();
  for (const auto& c : cases) {
    const DWORD start = GetTickCount();
    const TSize e = r.Extent(Caption(), c.Text);
    constexpr int kW = 200, kH = 40;
    std::vector<uint32_t> pixels(static_cast<size_t>(kW + 2) * kH, 0xFFFFFF);
    const TPixelBuffer buffer{pixels.data(), kW + 2, kH, kW + 2};
    bool inside = true;
    for (int x : {1, 1 - e.Width / 2, kW + 1 - e.Width}) {
      r.Draw(buffer, {1, 0, kW + 1, kH}, x, 4, Caption(), c.Text, 0x000000);
      for (int y = 0; y < kH; ++y)
        inside = inside && pixels[static_cast<size_t>(y) * (kW + 2)] == 0xFFFFFF &&
                 pixels[static_cast<size_t>(y) * (kW + 2) + kW + 1] == 0xFFFFFF;
    }
    const bool listed = !r.Glyphs(Caption(), c.Text).empty();
    Check(e.Width > 0 && inside && listed,
          std::string(c.Name) + ": width " + std::to_string(e.Width) +
              ", drawn inside its clip in " + std::to_string(GetTickCount() - start) + " ms");
  }
}

// Binary PPM, written beside the target and renamed over it.
bool WritePicture(const TPixelBuffer& s, const std::string& path) {
  const std::string temporary = path + ".part";
  {
    std::ofstream out(temporary, std::ios::binary);
    out << "P6\n" << s.Width << " " << s.Height << "\n255\n";
    for (int y = 0; y < s.Height; ++y)
      for (int x = 0; x < s.Width; ++x) {
        const uint32_t p = s.At(x, y);
        const char rgb[3] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8),
                             static_cast<char>(p)};
        out.write(rgb, 3);
      }
    if (!out) return false;
  }
  return MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: windows_scripts.exe <captions.lfm> <surface.ppm>\n");
    return 2;
  }
  try {
    std::ifstream in(argv[1], std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!Check(!text.empty(), std::string("the form description is read from ") + argv[1]))
      return 1;
    RegisterClassInfo(TBorderPanel::StaticClassInfo());
    Application->Initialize();
    TForm* form = new TForm(nullptr);
    ReadRootComponent(*form, ObjectTextToBinary(text));
    form->Show();
    Application->ProcessMessages();
    std::printf("the default face: %s\n", TextRenderer().FaceName(Caption()).c_str());
    CheckCaptions(*form);
    CheckShaping();
    CheckBadText();
    // The bad text drew nothing into the form: its surface is still the captions'.
    form->Invalidate();
    Application->ProcessMessages();
    Check(WritePicture(form->Surface(), argv[2]),
          std::string("the form's surface is written to ") + argv[2]);
    std::printf("%s\n", gFailures == 0 ? "PASS" : "FAIL");
    std::fflush(stdout);
    // Shown until the script has looked at the window and ends the program.
    while (!Application->Terminated())
      Application->HandleMessage();
    delete form;
  } catch (const std::exception& e) {
    Check(false, std::string("no exception: ") + e.what());
  }
  return gFailures == 0 ? 0 : 1;
}
