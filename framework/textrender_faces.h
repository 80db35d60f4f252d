// SPDX-License-Identifier: MIT
// The pieces of the FreeType text renderer (textrender_freetype.cpp): a face at one size with
// what is cached of it, a glyph's coverage, a string laid out once, and the blend of a colour
// by coverage. Internal to that renderer; nothing else includes this.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "framework/platform.h"
#include "framework/textrender.h"
#include "framework/textshape.h"

namespace bp {

namespace ftfaces {

// 26.6 fixed point to whole pixels, rounding halves up.
inline int RoundPixels(FT_Pos v) {
  return static_cast<int>((v + 32) >> 6);
}

struct TGlyph {
  int Left = 0;  // bitmap offset from the pen position
  int Top = 0;   // bitmap top above the baseline
  int Width = 0;
  int Rows = 0;
  int Advance = 0;
  std::vector<uint8_t> Coverage;  // Width * Rows, 0..255
  // A glyph of a colour face: its own colours, premultiplied 0xAARRGGBB (AA its coverage).
  std::vector<uint32_t> Colours;
};

// A string laid out once: every covered pixel of every glyph, glyph by glyph in drawing order
// (overlapping glyphs blend twice, as drawing them one by one does), relative to the pen start
// on the baseline.
struct TCoveredPixel {
  int32_t Dx;
  int32_t Dy;
  // The text's colour at this coverage (0..255), or a colour glyph's own pixel, premultiplied
  // 0xAARRGGBB with AA at least 1 (so above 255).
  uint32_t Alpha;
};
struct TLaidOut {
  int64_t Advance = 0;
  TRect Box;  // of the covered pixels, relative like them
  std::vector<TCoveredPixel> Pixels;
  // The blended pixels over a plain background, kept for the last colour and background used:
  // a caption is drawn over the same face again and again. Blended follows Pixels; BoxPixels is
  // the whole box as the blends leave it.
  uint32_t BlendedSrc = 0;
  uint32_t BlendedBackground = 0;
  std::vector<uint32_t> Blended;
  std::vector<uint32_t> BoxPixels;
  // Each pixel's offset from the pen start on the baseline in a buffer of OffsetStride.
  int OffsetStride = 0;
  std::vector<std::ptrdiff_t> Offsets;
};

struct TGlyphRef {
  FT_UInt Index = 0;
  const TGlyph* Glyph = nullptr;
};

struct TSizedFace;

// A string shaped once: its glyphs, drawn from Faces (the first is the face it was asked of,
// the others where that one lacks characters).
struct TShaped {
  std::vector<TSizedFace*> Faces;
  std::vector<textshape::TShapedGlyph> Glyphs;
  int64_t Advance = 0;
};

struct TSizedFace {
  FT_Face Face = nullptr;
  hb_font_t* Font = nullptr;  // HarfBuzz's, made when a string of the face is first shaped
  int Px = 0;
  int Ascender = 0;
  int Descender = 0;  // negative below the baseline
  bool Kerning = false;
  bool Embolden = false;
  bool Oblique = false;
  // A face of colour bitmaps, drawn from the strike nearest the size and scaled by Scale.
  bool Colour = false;
  double Scale = 1;
  // How far from its pen position on the baseline any glyph of the face can cover a pixel, in
  // every direction: glyphs further from the clip are passed by their advance alone.
  int64_t Reach = 0;
  std::unordered_map<FT_UInt, TGlyph> Glyphs;  // by glyph index; nodes never move
  std::unordered_map<FT_UInt, int> Advances;   // of glyphs passed without being rasterised
  std::array<TGlyphRef, 128> Ascii{};          // Glyph == nullptr: not looked up yet
  // Pixel kerning of ASCII pairs [previous][next], kUnknownKerning until asked; FreeType's
  // lookup costs more than the rest of laying out a character. A previous character's row is
  // made when it is first followed by another: captions use few of the 128.
  std::array<std::unique_ptr<std::array<int16_t, 128>>, 128> AsciiKerning;
  // Captions are drawn again and again: their layouts are kept, up to a bound, and found by the
  // text itself without building a key.
  struct TTextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, TLaidOut, TTextHash, std::equal_to<>> Strings;
  size_t KeptPixels = 0;  // covered and box pixels of Strings
  // Strings too large to keep, so that they are not measured again for it.
  std::unordered_set<std::string, TTextHash, std::equal_to<>> Unkept;
  // Strings that need shaping, or characters of other faces, kept shaped up to a bound.
  std::unordered_map<std::string, TShaped, TTextHash, std::equal_to<>> Shaped;
  // The request the face was first resolved for (fallback faces are asked for like it), the
  // faces found for characters it lacks, in the order found, and the face of each such
  // character (nullptr: none has it).
  TFontSpec Request;
  bool Requested = false;
  std::vector<TSizedFace*> Fallbacks;
  std::unordered_map<char32_t, TSizedFace*> FallbackOf;

  TSizedFace() = default;
  TSizedFace(const TSizedFace&) = delete;
  TSizedFace& operator=(const TSizedFace&) = delete;
  ~TSizedFace() {
    if (Font != nullptr) textshape::TShaper::DropFont(Font);
    if (Face != nullptr) FT_Done_Face(Face);
  }
  int LineHeight() const { return Ascender - Descender; }
};

constexpr int16_t kUnknownKerning = INT16_MIN;
// Stands for the code point of a glyph found by shaping, which no ASCII slot caches.
constexpr char32_t kShapedGlyph = 0x110000;

// (s * a + d * (255 - a) + 127) / 255 for red and blue side by side, then green; every partial
// sum stays below 2^16, so the lanes never carry into each other, and (t + (t >> 8)) >> 8 with
// t = x + 128 is exactly (x + 127) / 255 over that range.
inline uint32_t Blend(uint32_t d, uint32_t srcRB, uint32_t srcG, uint32_t a) {
  const uint32_t ia = 255 - a;
  uint32_t rb = srcRB * a + (d & 0xFF00FF) * ia + 0x800080;
  rb = ((rb + ((rb >> 8) & 0xFF00FF)) >> 8) & 0xFF00FF;
  uint32_t gg = (srcG >> 8) * a + ((d >> 8) & 0xFF) * ia + 0x80;
  gg = ((gg + (gg >> 8)) >> 8) & 0xFF;
  return rb | (gg << 8);
}

// A premultiplied colour (0xAARRGGBB) over d.
inline uint32_t Over(uint32_t d, uint32_t argb) {
  const uint32_t ia = 255 - (argb >> 24);
  uint32_t rb = (d & 0xFF00FF) * ia + 0x800080;
  rb = ((rb + ((rb >> 8) & 0xFF00FF)) >> 8) & 0xFF00FF;
  uint32_t gg = ((d >> 8) & 0xFF) * ia + 0x80;
  gg = ((gg + (gg >> 8)) >> 8) & 0xFF;
  const uint32_t r = std::min<uint32_t>(((argb >> 16) & 0xFF) + (rb >> 16), 255);
  const uint32_t g = std::min<uint32_t>(((argb >> 8) & 0xFF) + gg, 255);
  const uint32_t b = std::min<uint32_t>((argb & 0xFF) + (rb & 0xFF), 255);
  return (r << 16) | (g << 8) | b;
}

// A pixel of a laid-out string (TCoveredPixel::Alpha) over d.
inline uint32_t Put(uint32_t d, uint32_t src, uint32_t srcRB, uint32_t srcG, uint32_t alpha) {
  if (alpha == 255) return src;
  return alpha > 255 ? Over(d, alpha) : Blend(d, srcRB, srcG, alpha);
}

inline void Blit(const TPixelBuffer& buffer, const TRect& clip, int64_t left, int64_t top,
                 const TGlyph& g, uint32_t rgb) {
  const int64_t x0 = std::max<int64_t>(left, clip.Left);
  const int64_t x1 = std::min<int64_t>(left + g.Width, clip.Right);
  const int64_t y0 = std::max<int64_t>(top, clip.Top);
  const int64_t y1 = std::min<int64_t>(top + g.Rows, clip.Bottom);
  if (x0 >= x1 || y0 >= y1) return;
  const uint32_t src = rgb & 0xFFFFFF;
  const uint32_t srcRB = src & 0xFF00FF, srcG = src & 0x00FF00;
  for (int64_t y = y0; y < y1; ++y) {
    if (!g.Colours.empty()) {
      const uint32_t* own = g.Colours.data() + (y - top) * g.Width + (x0 - left);
      uint32_t* out = buffer.Row(static_cast<int>(y)) + x0;
      for (int64_t x = x0; x < x1; ++x, ++own, ++out)
        if (*own != 0) *out = Over(*out, *own);
      continue;
    }
    const uint8_t* cov = g.Coverage.data() + (y - top) * g.Width + (x0 - left);
    uint32_t* out = buffer.Row(static_cast<int>(y)) + x0;
    for (int64_t x = x0; x < x1; ++x, ++cov, ++out) {
      const uint32_t a = *cov;
      if (a != 0) *out = Blend(*out, srcRB, srcG, a);
    }
  }
}

}  // namespace ftfaces

}  // namespace bp
