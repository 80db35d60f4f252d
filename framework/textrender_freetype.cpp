// SPDX-License-Identifier: MIT
// TTextRenderer on FreeType, with faces found through fontconfig. Everything here runs on the
// thread that paints, except the start-up lookup PreloadTextRenderer hands to a worker; the
// worker is joined before the renderer is first used.
//
// Where a face is, and its file's bytes, come from fontfiles.h: the default face from the file
// the build found, other faces from fontconfig, started only when needed. A face whose file
// cannot be used gives way to the next one fontconfig offers for the request; when none can be
// used, one message says why.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include <hb.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "framework/fontfiles.h"
#include "framework/textrender.h"
#include "framework/textrender_faces.h"
#include "framework/textshape.h"
#include "framework/utf8.h"

namespace bp {

namespace {

using fontfiles::TFaceSource;
using fontfiles::TMappedFile;
using namespace ftfaces;

class TFreeTypeRenderer final : public TTextRenderer {
 public:
  TFreeTypeRenderer() {
    if (FT_Init_FreeType(&FLibrary) != 0) FLibrary = nullptr;
  }
  ~TFreeTypeRenderer() override {
    FFaces.clear();
    if (FLibrary != nullptr) FT_Done_FreeType(FLibrary);
  }
  TFreeTypeRenderer(const TFreeTypeRenderer&) = delete;
  TFreeTypeRenderer& operator=(const TFreeTypeRenderer&) = delete;

  // The start-up work: find and open the default face.
  void Warm() { Resolve(TFontSpec{}); }

  TTextBox BlendedBox(const TFontSpec& font, std::string_view utf8, uint32_t rgb,
                      uint32_t background) override {
    TTextBox box;
    TSizedFace* face = Resolve(font);
    TLaidOut* kept = face != nullptr ? Kept(*face, utf8) : nullptr;
    if (kept == nullptr) {
      box.Extent = Extent(font, utf8);
      box.TooLarge = face != nullptr && !utf8.empty();
      return box;
    }
    TLaidOut& text = *kept;
    box.Extent = {static_cast<int>(std::min<int64_t>(text.Advance, INT32_MAX)), face->LineHeight()};
    if (text.Pixels.empty()) return box;
    const uint32_t src = rgb & 0xFFFFFF;
    if (text.Blended.size() != text.Pixels.size() || text.BlendedSrc != src ||
        text.BlendedBackground != background)
      BlendOver(text, src, background);
    box.Bounds = text.Box.Offset(0, face->Ascender);
    box.Pixels = text.BoxPixels.data();
    return box;
  }

  TSize Extent(const TFontSpec& font, std::string_view utf8) override {
    TSizedFace* face = Resolve(font);
    if (face == nullptr) return {0, font.PixelHeight};
    const TLaidOut* kept = Kept(*face, utf8);
    // Unkept text is measured by the advances alone: no glyph of it is rasterised for that.
    const int64_t width = kept != nullptr ? kept->Advance
                                          : Layout(
                                                *face, utf8, [](int64_t) { return false; },
                                                [](const TGlyph&, int64_t, int) {});
    return {static_cast<int>(std::min<int64_t>(width, INT32_MAX)), face->LineHeight()};
  }

  std::string FaceName(const TFontSpec& font) override {
    const TSizedFace* face = Resolve(font);
    return face != nullptr ? NameOf(*face) : std::string();
  }

  std::vector<TPlacedGlyph> Glyphs(const TFontSpec& font, std::string_view utf8) override {
    std::vector<TPlacedGlyph> out;
    TSizedFace* face = Resolve(font);
    if (face == nullptr) return out;
    FRecord = &out;
    Layout(
        *face, utf8, [](int64_t) { return false; }, [](const TGlyph&, int64_t, int) {});
    FRecord = nullptr;
    return out;
  }

  void Draw(const TPixelBuffer& buffer, const TRect& clip, int x, int y, const TFontSpec& font,
            std::string_view utf8, uint32_t rgb) override {
    const TRect c = clip.Intersect(TRect{0, 0, buffer.Width, buffer.Height});
    if (buffer.Data == nullptr || c.IsEmpty() || utf8.empty()) return;
    TSizedFace* face = Resolve(font);
    if (face == nullptr) return;
    const int64_t baseline = int64_t{y} + face->Ascender;
    // No glyph reaches further than the face's reach from the baseline.
    if (baseline + face->Reach < c.Top || baseline - face->Reach >= c.Bottom) return;
    TLaidOut* kept = Kept(*face, utf8);
    if (kept == nullptr) {
      // Glyph by glyph; only those whose reach meets the clip are rasterised and drawn, so a
      // long or large text costs the pixels in reach and an advance for each other glyph.
      const int64_t from = int64_t{c.Left} - face->Reach, to = int64_t{c.Right} + face->Reach;
      Layout(
          *face, utf8, [&](int64_t pen) { return x + pen >= from && x + pen < to; },
          [&](const TGlyph& g, int64_t pen, int rise) {
            if (g.Width > 0) Blit(buffer, c, x + pen + g.Left, baseline - g.Top - rise, g, rgb);
          });
      return;
    }
    TLaidOut& text = *kept;
    const uint32_t src = rgb & 0xFFFFFF;
    const uint32_t srcRB = src & 0xFF00FF, srcG = src & 0x00FF00;
    auto put = [&](int64_t px, int64_t py, uint32_t a) {
      uint32_t* out = buffer.Row(static_cast<int>(py)) + px;
      *out = Put(*out, src, srcRB, srcG, a);
    };
    const bool inside = x + int64_t{text.Box.Left} >= c.Left &&
                        x + int64_t{text.Box.Right} <= c.Right &&
                        baseline + text.Box.Top >= c.Top && baseline + text.Box.Bottom <= c.Bottom;
    if (inside && !text.Pixels.empty()) {
      const size_t n = text.Pixels.size();
      if (text.OffsetStride != buffer.Stride || text.Offsets.size() != n) {
        text.Offsets.resize(n);
        for (size_t i = 0; i < n; ++i)
          text.Offsets[i] =
              static_cast<std::ptrdiff_t>(text.Pixels[i].Dy) * buffer.Stride + text.Pixels[i].Dx;
        text.OffsetStride = buffer.Stride;
      }
      uint32_t* const origin = buffer.Row(static_cast<int>(baseline)) + x;
      const uint32_t background = origin[text.Offsets[0]];
      bool plain = true;
      for (size_t i = 1; i < n && plain; ++i)
        plain = origin[text.Offsets[i]] == background;
      if (plain) {
        if (text.Blended.size() != n || text.BlendedSrc != src ||
            text.BlendedBackground != background)
          BlendOver(text, src, background);
        for (size_t i = 0; i < n; ++i)
          origin[text.Offsets[i]] = text.Blended[i];
        return;
      }
      for (const TCoveredPixel& p : text.Pixels)
        put(x + p.Dx, baseline + p.Dy, p.Alpha);
    } else {
      for (const TCoveredPixel& p : text.Pixels) {
        const int64_t px = x + int64_t{p.Dx}, py = baseline + p.Dy;
        if (px >= c.Left && px < c.Right && py >= c.Top && py < c.Bottom) put(px, py, p.Alpha);
      }
    }
  }

 private:
  // Strings up to this length keep their layout, unless it covers more than kMaxKeptPixels or
  // its box holds more than kMaxKeptBox; the kept layouts of a face hold at most kMaxKeptTotal
  // pixels. Other strings are laid out on every call.
  static constexpr size_t kMaxKeptString = kMaxBoxedText;
  static constexpr size_t kMaxKeptStrings = 256;
  static constexpr size_t kMaxKeptPixels = size_t{1} << 17;
  static constexpr size_t kMaxKeptBox = size_t{1} << 18;
  static constexpr size_t kMaxKeptTotal = size_t{1} << 20;
  // Rasterised glyphs and advances, over all faces, in bytes; and the faces open at once (one
  // per file, size and style).
  static constexpr size_t kMaxCacheBytes = size_t{16} << 20;
  static constexpr size_t kAdvanceBytes = 32;
  static constexpr size_t kMaxFaces = 64;

  // The string's pixels blended over a plain background, in drawing order over a scratch copy
  // of it, so that a pixel two glyphs cover gets both blends, as drawing them one by one gives.
  static void BlendOver(TLaidOut& text, uint32_t src, uint32_t background) {
    const uint32_t srcRB = src & 0xFF00FF, srcG = src & 0x00FF00;
    const TRect& box = text.Box;
    std::vector<uint32_t>& scratch = text.BoxPixels;
    scratch.assign(static_cast<size_t>(box.Width()) * box.Height(), background);
    text.Blended.resize(text.Pixels.size());
    for (size_t i = 0; i < text.Pixels.size(); ++i) {
      const TCoveredPixel& p = text.Pixels[i];
      uint32_t& d = scratch[static_cast<size_t>(p.Dy - box.Top) * box.Width() + (p.Dx - box.Left)];
      d = Put(d, src, srcRB, srcG, p.Alpha);
      text.Blended[i] = d;
    }
    text.BlendedSrc = src;
    text.BlendedBackground = background;
  }

  // The kept layout of the string, made on first use; nullptr for a string too long or too large
  // to keep, which is laid out on every call instead.
  TLaidOut* Kept(TSizedFace& face, std::string_view utf8) {
    if (utf8.size() > kMaxKeptString) return nullptr;
    if (auto it = face.Strings.find(utf8); it != face.Strings.end()) return &it->second;
    if (face.Unkept.find(utf8) != face.Unkept.end()) return nullptr;
    // The glyphs' areas bound the pixels the layout holds, their boxes the box.
    auto every = [](int64_t) { return true; };
    size_t area = 0;
    int64_t l = INT64_MAX, t = INT64_MAX, r = INT64_MIN, b = INT64_MIN;
    Layout(face, utf8, every, [&](const TGlyph& g, int64_t pen, int rise) {
      if (g.Width <= 0 || g.Rows <= 0) return;
      area += static_cast<size_t>(g.Width) * static_cast<size_t>(g.Rows);
      l = std::min(l, pen + g.Left);
      r = std::max(r, pen + g.Left + g.Width);
      t = std::min<int64_t>(t, -g.Top - rise);
      b = std::max<int64_t>(b, g.Rows - g.Top - rise);
    });
    const size_t box = area != 0 ? static_cast<size_t>(r - l) * static_cast<size_t>(b - t) : 0;
    if (area > kMaxKeptPixels || box > kMaxKeptBox) {
      if (face.Unkept.size() >= kMaxKeptStrings) face.Unkept.clear();
      face.Unkept.emplace(utf8);
      return nullptr;
    }
    if (face.Strings.size() >= kMaxKeptStrings || face.KeptPixels + area + box > kMaxKeptTotal) {
      face.Strings.clear();
      face.KeptPixels = 0;
    }
    face.KeptPixels += area + box;
    TLaidOut out;
    int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    out.Advance = Layout(face, utf8, every, [&](const TGlyph& g, int64_t pen, int rise) {
      for (int gy = 0; gy < g.Rows; ++gy)
        for (int gx = 0; gx < g.Width; ++gx) {
          const size_t at = static_cast<size_t>(gy) * g.Width + gx;
          if (g.Coverage[at] == 0) continue;
          const uint32_t a = g.Colours.empty() ? g.Coverage[at] : g.Colours[at];
          const auto dx = static_cast<int32_t>(pen + g.Left + gx);
          const int32_t dy = gy - g.Top - rise;
          out.Pixels.push_back({dx, dy, a});
          left = std::min(left, dx);
          top = std::min(top, dy);
          right = std::max(right, dx + 1);
          bottom = std::max(bottom, dy + 1);
        }
    });
    if (!out.Pixels.empty()) out.Box = {left, top, right, bottom};
    return &face.Strings.emplace(std::string(utf8), std::move(out)).first->second;
  }

  // Walks the string, handing each glyph that wanted (its pen offset from the start) asks for to
  // visit with that offset, and passing the others by their advance; returns the total advance.
  // Text of the face alone in which no character joins, combines or runs right to left is laid
  // out character by character; other text is shaped.
  template <class W, class F>
  int64_t Layout(TSizedFace& face, std::string_view utf8, W&& wanted, F&& visit) {
    if (!Simple(face, utf8)) {
      const TShaped& shaped = Shape(face, utf8);
      for (const textshape::TShapedGlyph& s : shaped.Glyphs) {
        TSizedFace& from = *shaped.Faces[s.Face];
        if (FRecord != nullptr)
          FRecord->push_back({NameOf(from), s.Index, static_cast<int>(s.X), s.Cluster});
        if (wanted(s.X)) visit(GlyphFor(from, kShapedGlyph, s.Index), s.X, s.Rise);
      }
      return shaped.Advance;
    }
    int64_t pen = 0;
    FT_UInt previous = 0;
    char32_t previousCp = 0;
    for (size_t i = 0; i < utf8.size();) {
      const size_t at = i;
      const char32_t cp = NextCodePoint(utf8, i);
      const FT_UInt index = IndexFor(face, cp);
      if (face.Kerning && previous != 0 && index != 0)
        pen += Kerning(face, previousCp, previous, cp, index);
      if (FRecord != nullptr)
        FRecord->push_back({NameOf(face), index, static_cast<int>(pen), static_cast<uint32_t>(at)});
      if (wanted(pen)) {
        const TGlyph& g = GlyphFor(face, cp, index);
        visit(g, pen, 0);
        pen += g.Advance;
      } else {
        pen += Advance(face, index);
      }
      previous = index;
      previousCp = cp;
    }
    return pen;
  }

  // Without HarfBuzz and FriBiDi every string is laid out character by character.
  bool Simple(TSizedFace& face, std::string_view utf8) {
    for (size_t i = 0; i < utf8.size();) {
      const char32_t cp = NextCodePoint(utf8, i);
      if (!textshape::Simple(cp) || (!textshape::Control(cp) && IndexFor(face, cp) == 0))
        return !FShaper.Ready();
    }
    return true;
  }

  // The string shaped, each character in the face chosen for it; kept for strings that may be
  // kept laid out, else kept until another such string is shaped.
  const TShaped& Shape(TSizedFace& face, std::string_view utf8) {
    const bool keep = utf8.size() <= kMaxKeptString;
    if (keep) {
      if (auto it = face.Shaped.find(utf8); it != face.Shaped.end()) return it->second;
    } else if (FUnkeptFace == &face && FUnkeptText == utf8) {
      return FUnkeptShape;  // a long caption drawn again
    }
    FText.clear();
    FBytes.clear();
    for (size_t i = 0; i < utf8.size();) {
      FBytes.push_back(static_cast<uint32_t>(i));
      FText.push_back(NextCodePoint(utf8, i));
    }
    TShaped out;
    out.Faces.push_back(&face);
    FFaceOf.assign(FText.size(), 0);
    int lookups = 0;
    for (size_t i = 0; i < FText.size(); ++i) {
      const char32_t cp = FText[i];
      const uint32_t previous = i > 0 ? FFaceOf[i - 1] : 0;
      const bool emoji = textshape::Emoji(cp) || (i + 1 < FText.size() && FText[i + 1] == 0xFE0F);
      TSizedFace* chosen = &face;
      if (i > 0 && FShaper.ClingsToPrevious(cp)) {
        chosen = out.Faces[previous];
      } else if (!emoji && i > 0 && FShaper.Neutral(cp) &&
                 FT_Get_Char_Index(out.Faces[previous]->Face, cp) != 0) {
        chosen = out.Faces[previous];
      } else if (!textshape::Control(cp)) {
        chosen = FaceFor(face, cp, emoji, lookups);
      }
      auto at = std::find(out.Faces.begin(), out.Faces.end(), chosen);
      if (at == out.Faces.end()) at = out.Faces.insert(at, chosen);
      FFaceOf[i] = static_cast<uint32_t>(at - out.Faces.begin());
    }
    FFonts.clear();
    FScales.clear();
    for (TSizedFace* f : out.Faces) {
      if (f->Font == nullptr) f->Font = FShaper.MakeFont(f->Face);
      FFonts.push_back(f->Font);
      FScales.push_back(f->Scale);
    }
    out.Advance = FShaper.Shape(FText, FFaceOf, FFonts, FScales, out.Glyphs);
    for (textshape::TShapedGlyph& g : out.Glyphs)
      g.Cluster = g.Cluster < FBytes.size() ? FBytes[g.Cluster] : 0;
    if (!keep) {
      FUnkeptShape = std::move(out);
      FUnkeptText.assign(utf8);
      FUnkeptFace = &face;
      return FUnkeptShape;
    }
    if (face.Shaped.size() >= kMaxKeptStrings) face.Shaped.clear();
    return face.Shaped.emplace(std::string(utf8), std::move(out)).first->second;
  }

  // The face that draws cp for text of face: for an emoji the first colour face that has it;
  // else face itself when it has it, else the first face with outlines that has it.
  TSizedFace* FaceFor(TSizedFace& face, char32_t cp, bool emoji, int& lookups) {
    if (emoji)
      if (TSizedFace* colour = Fallback(face, cp, true, lookups)) return colour;
    if (FT_Get_Char_Index(face.Face, cp) != 0) return &face;
    TSizedFace* other = Fallback(face, cp, false, lookups);
    return other != nullptr ? other : &face;
  }

  // The first face found before for text of face that has cp, of colour bitmaps or of outlines,
  // else the first fontconfig offers (asked at most kMaxLookups times in one string, so text of
  // many unknown characters costs bounded time); nullptr when none has it.
  static constexpr int kMaxLookups = 8;
  TSizedFace* Fallback(TSizedFace& face, char32_t cp, bool colour, int& lookups) {
    const char32_t key = colour ? cp | 0x80000000u : cp;
    if (auto it = face.FallbackOf.find(key); it != face.FallbackOf.end()) return it->second;
    if (face.FallbackOf.size() >= 4096) face.FallbackOf.clear();
    auto fits = [&](const TSizedFace* f) {
      return f != &face && (colour ? f->Colour : FT_IS_SCALABLE(f->Face) != 0) &&
             FT_Get_Char_Index(f->Face, cp) != 0;
    };
    for (TSizedFace* f : face.Fallbacks)
      if (fits(f)) return face.FallbackOf[key] = f;
    if (lookups >= kMaxLookups || !face.Requested) return nullptr;
    ++lookups;
    TSizedFace* found = nullptr;
    std::string why;
    int tried = 0;
    FFinder.Offered(
        face.Request,
        [&](TFaceSource& candidate) {
          if (FUnusable.count({candidate.File, candidate.Index}) != 0) return false;
          TSizedFace* f = Open(candidate, face.Px, why);
          if (f != nullptr && fits(f)) found = f;
          return found != nullptr || ++tried >= 16;
        },
        cp);
    if (found != nullptr) face.Fallbacks.push_back(found);
    return face.FallbackOf[key] = found;
  }

  static std::string NameOf(const TSizedFace& face) {
    std::string name = face.Face->family_name != nullptr ? face.Face->family_name : "?";
    if (face.Face->style_name != nullptr) name.append(" ").append(face.Face->style_name);
    if (face.Embolden) name += ", made bold";
    if (face.Oblique) name += ", made oblique";
    return name;
  }

  static int Kerning(TSizedFace& face, char32_t leftCp, FT_UInt left, char32_t rightCp,
                     FT_UInt right) {
    int16_t* cached = nullptr;
    if (leftCp < 128 && rightCp < 128) {
      std::unique_ptr<std::array<int16_t, 128>>& row = face.AsciiKerning[leftCp];
      if (row == nullptr) {
        row = std::make_unique<std::array<int16_t, 128>>();
        row->fill(kUnknownKerning);
      }
      cached = &(*row)[rightCp];
      if (*cached != kUnknownKerning) return *cached;
    }
    FT_Vector delta{0, 0};
    int px = 0;
    if (FT_Get_Kerning(face.Face, left, right, FT_KERNING_DEFAULT, &delta) == 0)
      px = RoundPixels(delta.x);
    if (cached != nullptr && px > INT16_MIN && px <= INT16_MAX) *cached = static_cast<int16_t>(px);
    return px;
  }

  static FT_UInt IndexFor(TSizedFace& face, char32_t cp) {
    if (cp < 128 && face.Ascii[cp].Glyph != nullptr) return face.Ascii[cp].Index;
    return FT_Get_Char_Index(face.Face, cp);
  }

  // Valid until the next glyph is rasterised when the glyph cache is full.
  const TGlyph& GlyphFor(TSizedFace& face, char32_t cp, FT_UInt index) {
    if (cp < 128 && face.Ascii[cp].Glyph != nullptr) return *face.Ascii[cp].Glyph;
    const TGlyph& g = Rasterise(face, index);
    if (cp < 128 && &g != &FScratch) face.Ascii[cp] = {index, &g};
    return g;
  }

  // The glyph loaded as Rasterise loads it, up to its advance.
  static bool LoadGlyph(const TSizedFace& face, FT_UInt index) {
    if (FT_Load_Glyph(face.Face, index, face.Colour ? FT_LOAD_COLOR : FT_LOAD_TARGET_LIGHT) != 0)
      return false;
    FT_GlyphSlot slot = face.Face->glyph;
    if (face.Oblique && slot->format == FT_GLYPH_FORMAT_OUTLINE) FT_GlyphSlot_Oblique(slot);
    if (face.Embolden) FT_GlyphSlot_Embolden(slot);
    return true;
  }

  int Advance(TSizedFace& face, FT_UInt index) {
    if (auto it = face.Glyphs.find(index); it != face.Glyphs.end()) return it->second.Advance;
    if (auto it = face.Advances.find(index); it != face.Advances.end()) return it->second;
    const int advance = LoadGlyph(face, index) ? Scaled(face, face.Face->glyph->advance.x) : 0;
    face.Advances.emplace(index, advance);
    FCacheBytes += kAdvanceBytes;
    return advance;
  }

  const TGlyph& Rasterise(TSizedFace& face, FT_UInt index) {
    if (auto it = face.Glyphs.find(index); it != face.Glyphs.end()) return it->second;
    TGlyph g;
    if (LoadGlyph(face, index)) {
      FT_GlyphSlot slot = face.Face->glyph;
      g.Advance = Scaled(face, slot->advance.x);
      if (slot->format == FT_GLYPH_FORMAT_BITMAP && slot->bitmap.pixel_mode == FT_PIXEL_MODE_BGRA)
        CopyColours(slot, face.Scale, g);
      else if (FT_Render_Glyph(slot, FT_RENDER_MODE_LIGHT) == 0)
        CopyBitmap(slot, g);
    }
    // Past twice the bound the glyph is not kept (Trim makes room before the next call).
    const size_t bytes = sizeof(TGlyph) + g.Coverage.size() + g.Colours.size() * 4;
    if (FCacheBytes + bytes > 2 * kMaxCacheBytes) {
      FScratch = std::move(g);
      return FScratch;
    }
    FCacheBytes += bytes;
    return face.Glyphs.emplace(index, std::move(g)).first->second;
  }

  // At the start of every call: the rasterised glyphs and the faces are let go, all of them,
  // once they hold more than their bound; the next calls rasterise what they use again.
  void Trim() {
    if (FFaces.size() > kMaxFaces) {
      FFaces.clear();
      FLastFace = nullptr;
      FUnkeptFace = nullptr;
      FCacheBytes = 0;
    }
    if (FCacheBytes <= kMaxCacheBytes) return;
    for (auto& [key, face] : FFaces) {
      if (!face) continue;
      face->Glyphs.clear();
      face->Advances.clear();
      face->Ascii.fill({});
    }
    FCacheBytes = 0;
  }

  // 26.6 at the face's strike to whole pixels at the size asked for.
  static int Scaled(const TSizedFace& face, FT_Pos v) {
    return face.Scale == 1 ? RoundPixels(v) : static_cast<int>(std::lround(v * face.Scale / 64));
  }

  // A colour bitmap (premultiplied BGRA) scaled by scale, each pixel the mean of those of the
  // strike it covers.
  static void CopyColours(FT_GlyphSlot slot, double scale, TGlyph& g) {
    const FT_Bitmap& bm = slot->bitmap;
    const int sw = static_cast<int>(bm.width), sh = static_cast<int>(bm.rows);
    if (sw <= 0 || sh <= 0 || bm.buffer == nullptr) return;
    g.Left = static_cast<int>(std::lround(slot->bitmap_left * scale));
    g.Top = static_cast<int>(std::lround(slot->bitmap_top * scale));
    g.Width = std::max(1, static_cast<int>(std::lround(sw * scale)));
    g.Rows = std::max(1, static_cast<int>(std::lround(sh * scale)));
    g.Coverage.assign(static_cast<size_t>(g.Width) * g.Rows, 0);
    g.Colours.assign(g.Coverage.size(), 0);
    for (int y = 0; y < g.Rows; ++y) {
      const int y0 = y * sh / g.Rows, y1 = std::max(y0 + 1, (y + 1) * sh / g.Rows);
      for (int x = 0; x < g.Width; ++x) {
        const int x0 = x * sw / g.Width, x1 = std::max(x0 + 1, (x + 1) * sw / g.Width);
        uint32_t sum[4] = {0, 0, 0, 0};
        for (int sy = y0; sy < y1; ++sy) {
          const int row = bm.pitch >= 0 ? sy : sh - 1 - sy;
          const unsigned char* p = bm.buffer + static_cast<ptrdiff_t>(row) * std::abs(bm.pitch);
          for (int sx = x0; sx < x1; ++sx)
            for (int k = 0; k < 4; ++k)
              sum[k] += p[sx * 4 + k];
        }
        const uint32_t n = static_cast<uint32_t>((y1 - y0) * (x1 - x0));
        const uint32_t b = (sum[0] + n / 2) / n, gr = (sum[1] + n / 2) / n,
                       r = (sum[2] + n / 2) / n, a = (sum[3] + n / 2) / n;
        const size_t at = static_cast<size_t>(y) * g.Width + x;
        g.Coverage[at] = static_cast<uint8_t>(a);
        if (a != 0) g.Colours[at] = (a << 24) | (r << 16) | (gr << 8) | b;
      }
    }
  }

  static void CopyBitmap(FT_GlyphSlot slot, TGlyph& g) {
    const FT_Bitmap& bm = slot->bitmap;
    const bool gray = bm.pixel_mode == FT_PIXEL_MODE_GRAY;
    if (!gray && bm.pixel_mode != FT_PIXEL_MODE_MONO) return;  // colour bitmaps: advance only
    g.Left = slot->bitmap_left;
    g.Top = slot->bitmap_top;
    g.Width = static_cast<int>(bm.width);
    g.Rows = static_cast<int>(bm.rows);
    g.Coverage.assign(static_cast<size_t>(g.Width) * g.Rows, 0);
    const int maxGray = gray && bm.num_grays > 1 ? bm.num_grays - 1 : 255;
    for (int y = 0; y < g.Rows; ++y) {
      const unsigned char* row =
          bm.pitch >= 0 ? bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch
                        : bm.buffer + static_cast<ptrdiff_t>(g.Rows - 1 - y) * -bm.pitch;
      uint8_t* out = g.Coverage.data() + static_cast<size_t>(y) * g.Width;
      for (int x = 0; x < g.Width; ++x) {
        if (gray)
          out[x] = static_cast<uint8_t>(maxGray == 255 ? row[x] : row[x] * 255 / maxGray);
        else
          out[x] = (row[x >> 3] & (0x80 >> (x & 7))) != 0 ? 255 : 0;
      }
    }
  }

  TSizedFace* Resolve(const TFontSpec& request) {
    Trim();
    if (FLastFace != nullptr && request == FLastRequest) return FLastFace;
    const int px = std::clamp(request.PixelHeight, 1, 1024);
    std::string why;
    TFaceSource* src = &FFinder.Source(request);
    TSizedFace* face = src->Found ? Open(*src, px, why) : nullptr;
    if (face == nullptr && src->FromBuild) {
      // The file the build found is gone or cannot be used: fontconfig knows where the face is
      // now.
      src = &FFinder.Source(request, true);
      face = src->Found ? Open(*src, px, why) : nullptr;
    }
    // Fontconfig's answer cannot be used either (a file its cache still lists, broken or out of
    // reach): the next face it offers for the request that can be, which the request keeps.
    if (face == nullptr) face = NextUsable(request, *src, px, why);
    if (face == nullptr) {
      if (!FReportedFailure) {
        if (why.empty()) why = "no face is known";
        std::fprintf(stderr, "text: no font could be loaded for \"%s\" (%s); text is not drawn\n",
                     request.Name.c_str(), why.c_str());
        FReportedFailure = true;
      }
      return nullptr;
    }
    if (!face->Requested) {
      face->Request = request;
      face->Requested = true;
    }
    FLastRequest = request;
    FLastFace = face;
    return face;
  }

  // The first face fontconfig offers for the request, best first, that opens at px; it becomes
  // the request's source. Files that failed before are not tried again.
  TSizedFace* NextUsable(const TFontSpec& request, TFaceSource& src, int px, std::string& why) {
    TSizedFace* face = nullptr;
    int tried = 0;
    // Enough to get past a broken family; a face that is missing characters is no worse than none.
    constexpr int kMaxTried = 16;
    const bool started = FFinder.Offered(request, [&](TFaceSource& candidate) {
      if (FUnusable.count({candidate.File, candidate.Index}) != 0) return false;
      ++tried;
      face = Open(candidate, px, why);
      if (face != nullptr) src = std::move(candidate);
      return face != nullptr || tried >= kMaxTried;
    });
    if (!started) Append(why, "fontconfig could not be started");
    return face;
  }

  static void Append(std::string& why, const std::string& more) {
    if (!why.empty()) why += "; ";
    why += more;
  }

  // The face of src at px, or nullptr with what went wrong added to why.
  TSizedFace* Open(const TFaceSource& src, int px, std::string& why) {
    auto key = std::make_tuple(src.File, src.Index, px, src.Bold, src.Italic);
    if (auto it = FFaces.find(key); it != FFaces.end()) {
      if (!it->second) Append(why, src.File + ": " + FUnusable[{src.File, src.Index}]);
      return it->second.get();
    }
    if (auto it = FUnusable.find({src.File, src.Index}); it != FUnusable.end()) {
      Append(why, src.File + ": " + it->second);
      return nullptr;
    }
    std::unique_ptr<TSizedFace> face;
    FT_Face ft = nullptr;
    std::string failure;
    const TMappedFile* file = File(src.File);
    if (FLibrary == nullptr) {
      failure = "FreeType could not be started";
    } else if (file->Data() == nullptr) {
      failure = file->Error();
      if (!file->Lasting()) {
        // Tried again on a later paint: the file may be reachable by then.
        FFiles.erase(src.File);
        Append(why, src.File + ": " + failure);
        return nullptr;
      }
    } else if (FT_New_Memory_Face(FLibrary, file->Data(), static_cast<FT_Long>(file->Size()),
                                  src.Index, &ft) != 0) {
      failure = "not a font FreeType can read";
    } else {
      face = std::make_unique<TSizedFace>();
      face->Face = ft;
      face->Px = px;
      face->Colour = FT_HAS_COLOR(ft) && !FT_IS_SCALABLE(ft);
      if (!SetSize(ft, px)) {
        face.reset();
        failure = "no size of it can be set";
      }
    }
    if (!failure.empty()) {
      Append(why, src.File + ": " + failure);
      FUnusable.emplace(std::make_pair(src.File, src.Index), failure);
    }
    if (face) {
      const FT_Size_Metrics& m = ft->size->metrics;
      if (!FT_IS_SCALABLE(ft) && m.y_ppem > 0) face->Scale = static_cast<double>(px) / m.y_ppem;
      face->Ascender = Scaled(*face, m.ascender);
      face->Descender = Scaled(*face, m.descender);
      face->Kerning = FT_HAS_KERNING(ft);
      // A style the face does not have itself is made from its outlines.
      face->Embolden = src.Bold && (ft->style_flags & FT_STYLE_FLAG_BOLD) == 0;
      face->Oblique = src.Italic && (ft->style_flags & FT_STYLE_FLAG_ITALIC) == 0;
      // The face's box at this size bounds its glyphs; hinting, a made slant and a made weight
      // go a little past it, and twice the box leaves room for faces that keep to it loosely.
      int64_t reach = face->LineHeight();
      if (FT_IS_SCALABLE(ft)) {
        const FT_BBox& box = ft->bbox;
        for (FT_Pos v : {FT_MulFix(box.xMin, m.x_scale), FT_MulFix(box.xMax, m.x_scale),
                         FT_MulFix(box.yMin, m.y_scale), FT_MulFix(box.yMax, m.y_scale)})
          reach = std::max<int64_t>(reach, (std::abs(static_cast<int64_t>(v)) + 63) >> 6);
      }
      face->Reach = 2 * reach + (face->Oblique ? reach / 2 : 0) + (face->Embolden ? px / 8 : 0) + 4;
    }
    // A failure is remembered too, so a missing file is not retried on every paint.
    return FFaces.emplace(std::move(key), std::move(face)).first->second.get();
  }

  static bool SetSize(FT_Face ft, int px) {
    if (FT_Set_Pixel_Sizes(ft, 0, static_cast<FT_UInt>(px)) == 0) return true;
    // A bitmap-only face: take the strike nearest to the wanted height.
    if (ft->num_fixed_sizes <= 0) return false;
    int best = 0;
    for (int i = 1; i < ft->num_fixed_sizes; ++i) {
      if (std::abs(ft->available_sizes[i].height - px) <
          std::abs(ft->available_sizes[best].height - px))
        best = i;
    }
    return FT_Select_Size(ft, best) == 0;
  }

  // Mapped once per file, for every face and size taken from it; before the faces, which read
  // them, are done.
  const TMappedFile* File(const std::string& path) {
    std::unique_ptr<TMappedFile>& f = FFiles[path];
    if (!f) f = std::make_unique<TMappedFile>(path);
    return f.get();
  }

  FT_Library FLibrary = nullptr;
  size_t FCacheBytes = 0;
  TGlyph FScratch;  // a glyph not kept
  std::map<std::string, std::unique_ptr<TMappedFile>> FFiles;
  // Files (and face indexes) that cannot be used, with why.
  std::map<std::pair<std::string, int>, std::string> FUnusable;
  fontfiles::TFaceFinder FFinder;
  bool FReportedFailure = false;
  textshape::TShaper FShaper;
  // Scratch of Shape, and where Layout records the glyphs it places (Glyphs).
  std::u32string FText;
  std::vector<uint32_t> FBytes;
  std::vector<uint32_t> FFaceOf;
  std::vector<hb_font_t*> FFonts;
  std::vector<double> FScales;
  // The last string shaped that is too long to keep with its face, and that face (until the
  // faces are let go).
  TShaped FUnkeptShape;
  std::string FUnkeptText;
  const TSizedFace* FUnkeptFace = nullptr;
  std::vector<TPlacedGlyph>* FRecord = nullptr;
  std::map<std::tuple<std::string, int, int, bool, bool>, std::unique_ptr<TSizedFace>> FFaces;
  TFontSpec FLastRequest;
  TSizedFace* FLastFace = nullptr;
};

std::mutex gStartMutex;
bool gStarted = false;
std::unique_ptr<TFreeTypeRenderer> gRenderer;
// Declared after gRenderer so that at exit the worker is joined before the renderer goes.
std::jthread gPreloadThread;

}  // namespace

TTextRenderer& TextRenderer() {
  static TTextRenderer& renderer = []() -> TTextRenderer& {
    std::lock_guard lock(gStartMutex);
    gStarted = true;
    if (gPreloadThread.joinable()) gPreloadThread.join();
    if (!gRenderer) gRenderer = std::make_unique<TFreeTypeRenderer>();
    return *gRenderer;
  }();
  return renderer;
}

void PreloadTextRenderer() {
  std::lock_guard lock(gStartMutex);
  if (gStarted) return;
  // The default face opened from the build's file costs less than a thread of its own (which
  // also brings a second heap): only fontconfig's start-up is worth the worker.
  if (fontfiles::BuildTimeDefaultFace() != nullptr) return;
  gStarted = true;
  try {
    gPreloadThread = std::jthread([] {
      auto renderer = std::make_unique<TFreeTypeRenderer>();
      renderer->Warm();
      gRenderer = std::move(renderer);
    });
  } catch (const std::system_error&) {
    // No thread to be had: TextRenderer() does the lookup itself on first use.
  }
}

}  // namespace bp
