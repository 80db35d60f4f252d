// SPDX-License-Identifier: MIT
// TTextRenderer on GDI, for the Windows build. A string is drawn white on black, grey-scale
// anti-aliased, into a scratch DIB section as large as what the clip lets through of it;
// the green channel is then the coverage with which the colour is blended into the framework's
// buffer, so text looks as the system draws it while the buffer stays the framework's own.

#include "framework/textrender.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/win32/dib.h"
#include "platform/win32/gdishape.h"

namespace bp {

namespace {

// (s * a + d * (255 - a) + 127) / 255 per channel, red and blue side by side.
inline uint32_t Blend(uint32_t d, uint32_t src, uint32_t a) {
  const uint32_t ia = 255 - a;
  uint32_t rb = (src & 0xFF00FF) * a + (d & 0xFF00FF) * ia + 0x800080;
  rb = ((rb + ((rb >> 8) & 0xFF00FF)) >> 8) & 0xFF00FF;
  uint32_t g = ((src >> 8) & 0xFF) * a + ((d >> 8) & 0xFF) * ia + 0x80;
  g = ((g + (g >> 8)) >> 8) & 0xFF;
  return rb | (g << 8);
}

// Malformed UTF-8 becomes U+FFFD, as in the other renderer.
std::wstring Widen(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int length = static_cast<int>(std::min<size_t>(utf8.size(), INT32_MAX / 2));
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
  std::wstring wide(n > 0 ? n : 0, L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), n);
  return wide;
}

std::string Narrow(const wchar_t* wide) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string utf8(n - 1, '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), n, nullptr, nullptr);
  return utf8;
}

uint16_t BigEndian16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

using gdishape::TGdiFace;
using gdishape::TShapedLine;
using gdishape::TShapedRun;
using gdishape::TWideText;

// Where a face lacks a character, the first of these that has it draws it: the faces Windows
// has for the scripts, then those a system whose fonts are not Windows' own often has.
constexpr const char* kFallbackFamilies[] = {
    "Segoe UI",
    "Tahoma",
    "Arial",
    "Noto Sans",
    "DejaVu Sans",
    "Segoe UI Emoji",
    "Segoe UI Symbol",
    "Nirmala UI",
    "Mangal",
    "Noto Sans Arabic",
    "Noto Sans Hebrew",
    "Noto Sans Devanagari",
    "Microsoft YaHei",
    "Yu Gothic UI",
    "Malgun Gothic",
    "SimSun",
    "MS Gothic",
    "Noto Sans CJK SC",
    "WenQuanYi Micro Hei",
    "Droid Sans Fallback",
    "Noto Sans Symbols",
    "Noto Sans Symbols2",
};

// A string of more bytes than this is laid out each time it is drawn, but for the last one.
constexpr size_t kMaxKeptString = 1024;
constexpr size_t kMaxKeptLines = 128;

class TGdiTextRenderer final : public TTextRenderer {
 public:
  TGdiTextRenderer() {
    FDC = CreateCompatibleDC(nullptr);
    if (FDC) {
      SetBkMode(FDC, TRANSPARENT);
      SetTextColor(FDC, RGB(255, 255, 255));
      SetTextAlign(FDC, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    }
  }
  ~TGdiTextRenderer() override {
    if (FDC) {
      SelectObject(FDC, GetStockObject(SYSTEM_FONT));
      if (FScratch) SelectObject(FDC, FOldBitmap);
    }
    if (FScratch) DeleteObject(FScratch);
    for (auto& [key, face] : FFaces) {
      gdishape::Release(face);
      if (face.Font) DeleteObject(face.Font);
    }
    if (FDC) DeleteDC(FDC);
  }
  TGdiTextRenderer(const TGdiTextRenderer&) = delete;
  TGdiTextRenderer& operator=(const TGdiTextRenderer&) = delete;

  TSize Extent(const TFontSpec& font, std::string_view utf8) override {
    TGdiFace* face = Resolve(font);
    if (!face) return {0, font.PixelHeight};
    const TLine& line = Line(font, *face, utf8);
    return {static_cast<int>(std::min<int64_t>(line.Width, INT32_MAX)), face->LineHeight()};
  }

  std::string FaceName(const TFontSpec& font) override {
    const TGdiFace* face = Resolve(font);
    return face ? face->Name : std::string();
  }

  std::vector<TPlacedGlyph> Glyphs(const TFontSpec& font, std::string_view utf8) override {
    std::vector<TPlacedGlyph> out;
    TGdiFace* face = Resolve(font);
    if (!face || utf8.empty()) return out;
    const TLine& line = Line(font, *face, utf8);
    if (line.Plain) {
      const std::wstring& units = line.Text.Units;
      const int n = static_cast<int>(units.size());
      std::vector<WORD> indices(units.size(), 0xFFFF);
      std::vector<int> ends(units.size(), 0);
      SIZE size{};
      GetGlyphIndicesW(FDC, units.data(), n, indices.data(), GGI_MARK_NONEXISTING_GLYPHS);
      GetTextExtentExPointW(FDC, units.data(), n, 0, nullptr, ends.data(), &size);
      for (int i = 0; i < n; ++i)
        out.push_back({face->Name, indices[i] == 0xFFFF ? 0u : indices[i], i > 0 ? ends[i - 1] : 0,
                       line.Text.Bytes[i]});
      return out;
    }
    for (const TShapedRun& run : line.Shaped.Runs) {
      int64_t pen = run.X;
      for (size_t g = 0; g < run.Glyphs.size(); ++g) {
        const WORD glyph = run.Glyphs[g];
        out.push_back({run.Face->Name, glyph == run.Face->MissingGlyph ? 0u : glyph,
                       static_cast<int>(pen + run.Offsets[g].du), run.GlyphBytes[g]});
        pen += run.Advances[g];
      }
    }
    return out;
  }

  // Drawn once over the plain background into a scratch buffer with room around the line box
  // for ink outside it; the box is where the result differs from the background.
  TTextBox BlendedBox(const TFontSpec& font, std::string_view utf8, uint32_t rgb,
                      uint32_t background) override {
    TTextBox box;
    box.Extent = Extent(font, utf8);
    if (utf8.empty() || utf8.size() > kMaxBoxedText || box.Extent.Height <= 0) return box;
    const int margin = box.Extent.Height;
    const int w = box.Extent.Width + 2 * margin, h = box.Extent.Height + 2 * margin;
    FBoxScratch.assign(static_cast<size_t>(w) * h, background);
    const TPixelBuffer scratch{FBoxScratch.data(), w, h, w};
    Draw(scratch, {0, 0, w, h}, margin, margin, font, utf8, rgb);
    int left = w, top = h, right = 0, bottom = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (scratch.At(x, y) != background) {
          left = std::min(left, x);
          top = std::min(top, y);
          right = std::max(right, x + 1);
          bottom = std::max(bottom, y + 1);
        }
    if (left >= right) return box;
    FBoxPixels.clear();
    for (int y = top; y < bottom; ++y)
      FBoxPixels.insert(FBoxPixels.end(), scratch.Row(y) + left, scratch.Row(y) + right);
    box.Bounds = TRect{left, top, right, bottom}.Offset(-margin, -margin);
    box.Pixels = FBoxPixels.data();
    return box;
  }

  void Draw(const TPixelBuffer& buffer, const TRect& clip, int x, int y, const TFontSpec& font,
            std::string_view utf8, uint32_t rgb) override {
    const TRect c = clip.Intersect(TRect{0, 0, buffer.Width, buffer.Height});
    if (buffer.Data == nullptr || c.IsEmpty() || utf8.empty()) return;
    TGdiFace* face = Resolve(font);
    if (!face) return;
    const TLine& line = Line(font, *face, utf8);
    // Ink may stand outside the advance box (slanted glyphs, side bearings, marks above the
    // ascent, a fallback face's taller letters): a line height around it is drawn too, as far as
    // the clip reaches.
    const int64_t margin = face->LineHeight();
    const int64_t left = std::max<int64_t>(int64_t{x} - margin, c.Left);
    const int64_t right = std::min<int64_t>(int64_t{x} + line.Width + margin, c.Right);
    const int64_t top = std::max<int64_t>(int64_t{y} - margin, c.Top);
    const int64_t bottom = std::min<int64_t>(int64_t{y} + face->LineHeight() + margin, c.Bottom);
    if (left >= right || top >= bottom) return;
    const int w = static_cast<int>(right - left), h = static_cast<int>(bottom - top);
    if (!Scratch(w, h)) return;

    for (int row = 0; row < h; ++row)
      std::memset(FScratchBits + static_cast<size_t>(row) * FScratchWidth, 0,
                  static_cast<size_t>(w) * 4);
    const RECT area{0, 0, w, h};
    if (line.Plain) {
      ExtTextOutW(FDC, static_cast<int>(x - left), static_cast<int>(y - top), ETO_CLIPPED, &area,
                  line.Text.Units.data(), static_cast<UINT>(line.Text.Units.size()), nullptr);
    } else {
      // The runs' faces share the first face's baseline; only runs that reach the area are drawn.
      SetTextAlign(FDC, TA_LEFT | TA_BASELINE | TA_NOUPDATECP);
      const int64_t baseline = int64_t{y} + face->Ascent - top;
      for (const TShapedRun& run : line.Shaped.Runs) {
        const int64_t from = int64_t{x} + run.X - left;
        if (from + run.Width + margin < 0 || from - margin > w) continue;
        SelectObject(FDC, run.Face->Font);
        ScriptTextOut(FDC, &run.Face->Cache, static_cast<int>(from), static_cast<int>(baseline),
                      ETO_CLIPPED, &area, &run.Analysis, nullptr, 0, run.Glyphs.data(),
                      static_cast<int>(run.Glyphs.size()), run.Advances.data(), nullptr,
                      run.Offsets.data());
      }
      SetTextAlign(FDC, TA_LEFT | TA_TOP | TA_NOUPDATECP);
      Select(*face);
    }
    GdiFlush();

    const uint32_t src = rgb & 0xFFFFFF;
    for (int row = 0; row < h; ++row) {
      const uint32_t* cov = FScratchBits + static_cast<size_t>(row) * FScratchWidth;
      uint32_t* out = buffer.Row(static_cast<int>(top) + row) + left;
      for (int col = 0; col < w; ++col) {
        const uint32_t a = (cov[col] >> 8) & 0xFF;
        if (a == 255)
          out[col] = src;
        else if (a != 0)
          out[col] = Blend(out[col], src, a);
      }
    }
  }

 private:
  std::vector<uint32_t> FBoxScratch;
  std::vector<uint32_t> FBoxPixels;

  // A string as the face draws it: by GDI alone when it is plain (gdishape::Plain), else laid
  // out by Uniscribe over the face and its fallbacks.
  struct TLine {
    bool Plain = true;
    TWideText Text;
    TShapedLine Shaped;
    int64_t Width = 0;
  };

  // The request's face, then the fallback families the system has, each at the request's size
  // and style; a family GDI stands another face in for is left out.
  class TChain final : public gdishape::IFaceChain {
   public:
    TChain(TGdiTextRenderer& owner, const TFontSpec& request, TGdiFace& first)
        : FOwner(owner), FRequest(request), FFirst(first) {}
    size_t Count() const override { return 1 + std::size(kFallbackFamilies); }
    TGdiFace* Face(size_t k) override {
      if (k == 0) return &FFirst;
      if (FFaces.empty()) FFaces.assign(std::size(kFallbackFamilies), &FFirst);
      TGdiFace*& face = FFaces[k - 1];
      if (face != &FFirst) return face;
      TFontSpec fallback = FRequest;
      fallback.Name = kFallbackFamilies[k - 1];
      face = FOwner.Resolve(fallback);
      if (face == &FFirst || (face && _stricmp(face->Family.c_str(), fallback.Name.c_str()) != 0))
        face = nullptr;
      return face;
    }

   private:
    std::vector<TGdiFace*> FFaces;  // the first face where the fallback is not looked up yet
    TGdiTextRenderer& FOwner;
    const TFontSpec& FRequest;
    TGdiFace& FFirst;
  };

  // The line of a string, kept for short strings and for the last long one. The face is selected
  // into the DC on return.
  const TLine& Line(const TFontSpec& font, TGdiFace& face, std::string_view utf8) {
    const bool keep = utf8.size() <= kMaxKeptString;
    auto key = std::make_pair(&face, std::string(keep ? utf8 : std::string_view()));
    if (keep) {
      if (auto it = FLines.find(key); it != FLines.end()) return it->second;
    } else if (FUnkeptFace == &face && FUnkeptText == utf8) {
      return FUnkept;
    }
    TLine line;
    line.Text = gdishape::Decode(utf8);
    line.Plain = gdishape::Plain(FDC, face, line.Text);
    if (!line.Plain) {
      TChain chain(*this, font, face);
      gdishape::Shape(FDC, chain, line.Text, line.Shaped);
      line.Width = line.Shaped.Width;
    }
    Select(face);
    if (line.Plain) line.Width = Advance(line.Text.Units);
    if (!keep) {
      FUnkept = std::move(line);
      FUnkeptFace = &face;
      FUnkeptText.assign(utf8);
      return FUnkept;
    }
    if (FLines.size() >= kMaxKeptLines) FLines.clear();
    return FLines.emplace(std::move(key), std::move(line)).first->second;
  }

  int Advance(const std::wstring& wide) {
    SIZE size{};
    if (wide.empty() ||
        !GetTextExtentPoint32W(FDC, wide.data(), static_cast<int>(wide.size()), &size))
      return 0;
    return size.cx;
  }

  // The scratch section is kept and grows to the largest piece drawn so far.
  bool Scratch(int w, int h) {
    if (FScratch && w <= FScratchWidth && h <= FScratchHeight) return true;
    const int nw = std::max(w, FScratchWidth), nh = std::max(h, FScratchHeight);
    void* bits = nullptr;
    HBITMAP section = CreateSection(nw, nh, &bits);
    if (!section) return false;
    HGDIOBJ old = SelectObject(FDC, section);
    if (FScratch) {
      DeleteObject(FScratch);
    } else {
      FOldBitmap = old;
    }
    FScratch = section;
    FScratchBits = static_cast<uint32_t*>(bits);
    FScratchWidth = nw;
    FScratchHeight = nh;
    return true;
  }

  // "default" is the face the system uses for its own messages: Segoe UI on current Windows; under
  // Wine "MS Shell Dlg", which it maps to Tahoma and, without Wine's own fonts, to a host face. Any
  // other name goes to GDI as it is, and GDI substitutes where it must.
  static std::wstring FaceFor(const std::string& name) {
    if (!name.empty() && name != "default") return Widen(name);
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
      return metrics.lfMessageFont.lfFaceName;
    return L"MS Shell Dlg 2";
  }

  // The face for a request, selected into the DC; nullptr when none could be made.
  TGdiFace* Resolve(const TFontSpec& request) {
    if (!FDC) return nullptr;
    const int px = std::clamp(request.PixelHeight, 1, 1024);
    auto key = std::make_tuple(request.Name, px, request.Bold, request.Italic);
    if (auto it = FFaces.find(key); it != FFaces.end()) return Select(it->second);

    TGdiFace face;
    LOGFONTW lf{};
    lf.lfHeight = -px;  // negative: the em size, not the cell height
    lf.lfWeight = request.Bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = request.Italic ? TRUE : FALSE;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision = OUT_TT_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    // Grey-scale: one coverage value per pixel; ClearType's would need the background per
    // channel.
    lf.lfQuality = ANTIALIASED_QUALITY;
    const std::wstring faceName = FaceFor(request.Name);
    faceName.copy(lf.lfFaceName, LF_FACESIZE - 1);
    face.Font = CreateFontIndirectW(&lf);
    if (face.Font) {
      SelectObject(FDC, face.Font);
      TEXTMETRICW tm{};
      GetTextMetricsW(FDC, &tm);
      face.Ascent = tm.tmAscent;
      face.Descent = tm.tmDescent;
      face.Name = Describe(request, face.Family);
    } else if (!FReportedFailure) {
      std::fprintf(stderr, "text: no font could be made for \"%s\"; text is not drawn\n",
                   request.Name.c_str());
      FReportedFailure = true;
    }
    // A failure is kept too, so that it is not retried on every paint.
    return Select(FFaces.emplace(std::move(key), std::move(face)).first->second);
  }

  // Measuring and drawing use the face selected into the DC.
  TGdiFace* Select(TGdiFace& face) {
    if (!face.Font) return nullptr;
    SelectObject(FDC, face.Font);
    return &face;
  }

  // The name of the face selected into the DC. What GDI makes of a style the face lacks shows in
  // the face's own OS/2 table: its weight class and its italic and oblique bits.
  std::string Describe(const TFontSpec& request, std::string& family) {
    std::string name;
    const UINT size = GetOutlineTextMetricsW(FDC, 0, nullptr);
    if (size >= sizeof(OUTLINETEXTMETRICW)) {
      std::string storage(size, '\0');
      auto* otm = reinterpret_cast<OUTLINETEXTMETRICW*>(storage.data());
      if (GetOutlineTextMetricsW(FDC, size, otm)) {
        auto text = [&](PSTR offset) {
          return Narrow(reinterpret_cast<const wchar_t*>(storage.data() +
                                                         reinterpret_cast<uintptr_t>(offset)));
        };
        name = family = text(otm->otmpFamilyName);
        const std::string style = text(otm->otmpStyleName);
        if (!style.empty()) name += " " + style;
      }
    }
    if (name.empty()) {
      wchar_t face[LF_FACESIZE] = {};
      GetTextFaceW(FDC, LF_FACESIZE, face);
      name = family = Narrow(face);
    }
    uint8_t os2[64] = {};
    constexpr DWORD kOs2Tag = 'O' | 'S' << 8 | '/' << 16 | '2' << 24;
    if (GetFontData(FDC, kOs2Tag, 0, os2, sizeof os2) == sizeof os2) {
      const uint16_t weight = BigEndian16(os2 + 4);
      const uint16_t selection = BigEndian16(os2 + 62);
      if (request.Bold && weight < FW_SEMIBOLD) name += ", made bold";
      if (request.Italic && (selection & 0x0201) == 0) name += ", made oblique";
    }
    return name;
  }

  HDC FDC = nullptr;
  HBITMAP FScratch = nullptr;
  HGDIOBJ FOldBitmap = nullptr;
  uint32_t* FScratchBits = nullptr;
  int FScratchWidth = 0;
  int FScratchHeight = 0;
  bool FReportedFailure = false;
  std::map<std::tuple<std::string, int, bool, bool>, TGdiFace> FFaces;
  std::map<std::pair<const TGdiFace*, std::string>, TLine> FLines;
  TLine FUnkept;
  const TGdiFace* FUnkeptFace = nullptr;
  std::string FUnkeptText;
};

}  // namespace

TTextRenderer& TextRenderer() {
  static TGdiTextRenderer renderer;
  return renderer;
}

// GDI's font list is the system's own and already loaded: there is nothing to start early.
void PreloadTextRenderer() {}

}  // namespace bp
