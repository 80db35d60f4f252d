// SPDX-License-Identifier: MIT
// Text rasterising behind a small interface: measure a string and draw it, anti-aliased, in one
// colour into a pixel buffer. The implementation here is FreeType with a face found through
// fontconfig, so the headless and the desktop backend draw the same pixels; rasterised glyphs are
// cached per face and size.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/export.h"
#include "framework/graphics.h"
#include "framework/platform.h"
#include "framework/types.h"

namespace bp {

// TFontSpec and TTextBox are declared with the fonts (graphics.h).

// A glyph as a string is laid out: the face it is drawn from ("family style"), its index in that
// face (0: the face's missing glyph), its pen position from the start of the line, and the byte
// offset of the first character it stands for.
struct TPlacedGlyph {
  std::string Face;
  unsigned Index = 0;
  int X = 0;
  uint32_t Byte = 0;
};

class TTextRenderer {
 public:
  virtual ~TTextRenderer() = default;
  // Width of the advance of the whole string; height of the font's line (ascent + descent).
  virtual TSize Extent(const TFontSpec& font, std::string_view utf8) = 0;
  // Draws the string with the top-left of its line box at (x, y) in buffer coordinates, blending
  // rgb (0x00RRGGBB) by glyph coverage, and touches no pixel outside clip.
  virtual void Draw(const TPixelBuffer& buffer, const TRect& clip, int x, int y,
                    const TFontSpec& font, std::string_view utf8, uint32_t rgb) = 0;
  // The face a request is drawn with, as "family style" and what of the style is made rather
  // than the face's own (", made bold", ", made oblique"); empty when no face could be loaded.
  virtual std::string FaceName(const TFontSpec& font) = 0;
  // The string (at most kMaxBoxedText bytes) in rgb over background (both 0x00RRGGBB); the
  // extent is Extent's.
  virtual TTextBox BlendedBox(const TFontSpec& font, std::string_view utf8, uint32_t rgb,
                              uint32_t background) = 0;
  // The glyphs of the string in the order they are drawn, left to right; empty where the
  // renderer does not tell.
  virtual std::vector<TPlacedGlyph> Glyphs(const TFontSpec& font, std::string_view utf8) {
    (void)font;
    (void)utf8;
    return {};
  }
};

// The process's renderer, made on first use.
BP_API TTextRenderer& TextRenderer();
// Starts the font lookup on a worker thread when it needs fontconfig (whose start-up is the slow
// part), so that it overlaps with opening the display; TextRenderer() waits for it.
BP_API void PreloadTextRenderer();
// The file the default face is opened from without asking fontconfig: the one the build found,
// unless this names another (nullptr: ask fontconfig). For requests not made yet; a test points
// it at a file that cannot be used.
void SetDefaultFaceFile(const char* path);

}  // namespace bp
