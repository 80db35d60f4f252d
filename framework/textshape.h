// SPDX-License-Identifier: MIT
// A line of text laid out for the FreeType renderer (textrender_freetype.cpp): its direction by
// the Unicode bidirectional algorithm (FriBiDi), its runs of one face, one script and one
// direction shaped by HarfBuzz, and the runs put in the order they are seen. Internal to that
// renderer, which chooses the face of each character; nothing here rasterises.
//
// HarfBuzz and FriBiDi are libraries opened when the first string that needs them is laid out,
// so a program whose captions are all Latin never loads them (nor what HarfBuzz brings in), and
// a program linked statically, or on a system without them, lays every string out character by
// character as before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

struct FT_FaceRec_;  // FreeType's FT_Face points at one
struct hb_font_t;
struct hb_buffer_t;

namespace bp {

namespace textshape {

// Whether a string of these characters can be laid out character by character with the face's
// own advances and kerning: Latin, Greek, Cyrillic and their punctuation, with no combining mark,
// nothing written right to left and nothing that joins.
inline bool Simple(char32_t cp) {
  return cp < 0x0300 || (cp >= 0x0370 && cp < 0x0483) || (cp >= 0x1E00 && cp < 0x2000) ||
         (cp >= 0x2010 && cp < 0x2028) || (cp >= 0x2030 && cp < 0x205F) ||
         (cp >= 0x20A0 && cp < 0x20D0) || (cp >= 0x2100 && cp < 0x2190);
}

// A character drawn as a picture where a colour face has it (or where U+FE0F follows it).
inline bool Emoji(char32_t cp) {
  return cp >= 0x1F000 && cp < 0x1FB00 && !(cp >= 0x1F3FB && cp <= 0x1F3FF);
}
// A control character: drawn as the face's missing glyph, never looked for in other faces.
inline bool Control(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp < 0xA0);
}

struct TShapedGlyph {
  uint32_t Face = 0;     // index into the faces handed to Shape
  uint32_t Index = 0;    // the glyph in that face
  int64_t X = 0;         // pen position from the start of the line, whole pixels
  int32_t Rise = 0;      // above the baseline, whole pixels
  uint32_t Cluster = 0;  // the first character (index into the text) it stands for
};

class TShaper {
 public:
  TShaper();
  ~TShaper();
  TShaper(const TShaper&) = delete;
  TShaper& operator=(const TShaper&) = delete;

  // Whether HarfBuzz and FriBiDi could be opened (tried on the first call, which says on standard
  // error when they cannot be); without them nothing else here may be called.
  bool Ready();

  // A character that belongs with the one before it: a combining mark, a joiner, a variation
  // selector, an emoji modifier. It takes that character's face.
  bool ClingsToPrevious(char32_t cp) const;
  // A character of no script of its own (spaces, punctuation, digits): it keeps the face of the
  // text around it where that face has it.
  bool Neutral(char32_t cp) const;

  // HarfBuzz's font of a FreeType face at the size set on it, and its end (before the face's).
  hb_font_t* MakeFont(FT_FaceRec_* face) const;
  static void DropFont(hb_font_t* font);

  // The glyphs of text in the order they are drawn, left to right, each character i drawn with
  // fonts[faceOf[i]], whose positions are multiplied by scales[faceOf[i]] (a face of bitmaps at
  // another size than the text's); returns the advance of the whole line in pixels.
  int64_t Shape(std::u32string_view text, const std::vector<uint32_t>& faceOf,
                const std::vector<hb_font_t*>& fonts, const std::vector<double>& scales,
                std::vector<TShapedGlyph>& out);

 private:
  struct TLibraries;
  const TLibraries* FLib = nullptr;  // the process's, once opened
  bool FTried = false;
  hb_buffer_t* FBuffer = nullptr;
  std::vector<uint8_t> FLevels;
  std::vector<uint32_t> FTypes;
  std::vector<uint32_t> FBrackets;
  std::vector<signed char> FRawLevels;
  std::vector<int> FScripts;
};

}  // namespace textshape

}  // namespace bp
