// SPDX-License-Identifier: MIT
// A line of text laid out for the GDI renderer (gditext.cpp) by Uniscribe: split into items of one
// script and one direction by ScriptItemize (the bidirectional algorithm, the paragraph's direction
// from its first strong character), each character given the first face of the renderer's list
// that has it, the runs put in the order they are seen by ScriptLayout, and shaped and placed by
// ScriptShape and ScriptPlace. Nothing here rasterises: ScriptTextOut draws a run.
#pragma once

#include <usp10.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bp {

namespace gdishape {

// A face made for a request: its font, its line, its name, and what Uniscribe and the character
// lookup keep of it.
struct TGdiFace {
  HFONT Font = nullptr;
  int Ascent = 0;
  int Descent = 0;
  std::string Name;    // "family style", and what of the style GDI makes
  std::string Family;  // the family of the font GDI chose, whatever was asked for
  SCRIPT_CACHE Cache = nullptr;
  WORD MissingGlyph = 0;  // the glyph Uniscribe gives a character the face lacks
  bool PropertiesRead = false;
  // The face's character map (the subtable of its 'cmap' table used), read on first lookup.
  std::string CharMap;
  int CharMapFormat = -1;  // 4 or 12; 0 when the face has none of those
  int LineHeight() const { return Ascent + Descent; }
};

// Frees what Uniscribe keeps of the face (not the font).
void Release(TGdiFace& face);

// Whether the face maps the character to a glyph. The face must be selected into dc.
bool HasChar(HDC dc, TGdiFace& face, char32_t cp);

// Decoded text: the UTF-16 code units and, for each, the byte where its character starts.
struct TWideText {
  std::wstring Units;
  std::vector<uint32_t> Bytes;
};
TWideText Decode(std::string_view utf8);

// Whether GDI alone draws the text as it should be drawn with the face: nothing in it is
// complex to Uniscribe (no joining, no marks placed by the script, nothing right to left), no
// character outside the basic plane, and the face has every character but the controls.
bool Plain(HDC dc, TGdiFace& face, const TWideText& text);

// One run of one face, one script and one direction, shaped; its glyphs left to right.
struct TShapedRun {
  TGdiFace* Face = nullptr;
  SCRIPT_ANALYSIS Analysis{};
  std::vector<WORD> Glyphs;
  std::vector<int> Advances;
  std::vector<GOFFSET> Offsets;
  std::vector<uint32_t> GlyphBytes;  // the first byte of the text each glyph stands for
  int64_t X = 0;                     // pen position of its first glyph from the start of the line
  int64_t Width = 0;
};

struct TShapedLine {
  std::vector<TShapedRun> Runs;  // in the order they are drawn, left to right
  int64_t Width = 0;
};

// The faces a character may be drawn from: the request's own first, then those of the list of
// fallbacks, made on first use. Face(k) is nullptr where none is (a family the system lacks).
class IFaceChain {
 public:
  virtual ~IFaceChain() = default;
  virtual size_t Count() const = 0;
  virtual TGdiFace* Face(size_t k) = 0;
};

// Lays the text out; the caller selects the first face into dc again afterwards.
void Shape(HDC dc, IFaceChain& faces, const TWideText& text, TShapedLine& out);

}  // namespace gdishape

}  // namespace bp
