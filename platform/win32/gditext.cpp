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

struct TGdiFace {
  HFONT Font = nullptr;
  int Ascent = 0;
  int Descent = 0;
  std::string Name;  // "family style", and what of the style GDI makes
  int LineHeight() const { return Ascent + Descent; }
};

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
    for (auto& [key, face] : FFaces)
      if (face.Font) DeleteObject(face.Font);
    if (FDC) DeleteDC(FDC);
  }
  TGdiTextRenderer(const TGdiTextRenderer&) = delete;
  TGdiTextRenderer& operator=(const TGdiTextRenderer&) = delete;

  TSize Extent(const TFontSpec& font, std::string_view utf8) override {
    const TGdiFace* face = Resolve(font);
    if (!face) return {0, font.PixelHeight};
    return {Advance(Widen(utf8)), face->LineHeight()};
  }

  std::string FaceName(const TFontSpec& font) override {
    const TGdiFace* face = Resolve(font);
    return face ? face->Name : std::string();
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
    const TGdiFace* face = Resolve(font);
    if (!face) return;
    const std::wstring wide = Widen(utf8);
    // Ink may stand outside the advance box (slanted glyphs, side bearings, marks above the
    // ascent): a line height around it is drawn too, as far as the clip reaches.
    const int64_t margin = face->LineHeight();
    const int64_t left = std::max<int64_t>(int64_t{x} - margin, c.Left);
    const int64_t right = std::min<int64_t>(int64_t{x} + Advance(wide) + margin, c.Right);
    const int64_t top = std::max<int64_t>(int64_t{y} - margin, c.Top);
    const int64_t bottom = std::min<int64_t>(int64_t{y} + face->LineHeight() + margin, c.Bottom);
    if (left >= right || top >= bottom) return;
    const int w = static_cast<int>(right - left), h = static_cast<int>(bottom - top);
    if (!Scratch(w, h)) return;

    for (int row = 0; row < h; ++row)
      std::memset(FScratchBits + static_cast<size_t>(row) * FScratchWidth, 0,
                  static_cast<size_t>(w) * 4);
    const RECT area{0, 0, w, h};
    ExtTextOutW(FDC, static_cast<int>(x - left), static_cast<int>(y - top), ETO_CLIPPED, &area,
                wide.data(), static_cast<UINT>(wide.size()), nullptr);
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
  const TGdiFace* Resolve(const TFontSpec& request) {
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
      face.Name = Describe(request);
    } else if (!FReportedFailure) {
      std::fprintf(stderr, "text: no font could be made for \"%s\"; text is not drawn\n",
                   request.Name.c_str());
      FReportedFailure = true;
    }
    // A failure is kept too, so that it is not retried on every paint.
    return Select(FFaces.emplace(std::move(key), std::move(face)).first->second);
  }

  // Measuring and drawing use the face selected into the DC.
  const TGdiFace* Select(const TGdiFace& face) {
    if (!face.Font) return nullptr;
    SelectObject(FDC, face.Font);
    return &face;
  }

  // The name of the face selected into the DC. What GDI makes of a style the face lacks shows in
  // the face's own OS/2 table: its weight class and its italic and oblique bits.
  std::string Describe(const TFontSpec& request) {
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
        name = text(otm->otmpFamilyName);
        const std::string style = text(otm->otmpStyleName);
        if (!style.empty()) name += " " + style;
      }
    }
    if (name.empty()) {
      wchar_t family[LF_FACESIZE] = {};
      GetTextFaceW(FDC, LF_FACESIZE, family);
      name = Narrow(family);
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
};

}  // namespace

TTextRenderer& TextRenderer() {
  static TGdiTextRenderer renderer;
  return renderer;
}

// GDI's font list is the system's own and already loaded: there is nothing to start early.
void PreloadTextRenderer() {}

}  // namespace bp
