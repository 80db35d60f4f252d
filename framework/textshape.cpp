// SPDX-License-Identifier: MIT
// Direction, runs and shaping of a line of text (textshape.h).
#include "framework/textshape.h"

#include <fribidi.h>
#include <hb-ft.h>
#include <hb.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <type_traits>

namespace bp {

namespace textshape {

namespace {

// Lays out one line of text as positioned glyphs. Ready opens both libraries once and creates the
// one HarfBuzz buffer; the members that call through FLib do not test it, so Ready must have
// returned true before them. Shape gives each character a level and a script, cuts the text into
// runs where face, level or script changes, puts the runs in visual order, then shapes them one
// after another along a shared pen. FBuffer and FLevels are reused from call to call, so one
// shaper cannot lay out two lines at the same time.
bool OfNoScript(hb_script_t s) {
  return s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN;
}

// 26.6 fixed point to whole pixels, rounding halves up.
int64_t Pixels(int64_t v) {
  // The shift rounds towards minus infinity, so adding half a pixel first treats both signs alike:
  // 96 (1.5 pixels) gives 2 and -96 gives -1.
  return (v + 32) >> 6;
}

// Characters [Start, End) of the text, shaped in one call. Face indexes both fonts and scales; an
// odd Level means right to left.
struct TRun {
  size_t Start = 0;
  size_t End = 0;
  uint32_t Face = 0;
  uint8_t Level = 0;
  hb_script_t Script = HB_SCRIPT_COMMON;
};

}  // namespace

// The functions of HarfBuzz and FriBiDi used here, from the libraries opened on first use.
struct TShaper::TLibraries {
  // Taking each type from the library's header keeps the signatures in step with it, and since
  // decltype evaluates nothing, no link-time reference to the function arises.
  decltype(&hb_unicode_funcs_get_default) UnicodeFuncs;
  decltype(&hb_unicode_general_category) GeneralCategory;
  decltype(&hb_unicode_script) Script;
  decltype(&hb_ft_font_create_referenced) FtFontCreate;
  decltype(&hb_ft_font_set_load_flags) FtSetLoadFlags;
  decltype(&hb_font_destroy) FontDestroy;
  decltype(&hb_buffer_create) BufferCreate;
  decltype(&hb_buffer_destroy) BufferDestroy;
  decltype(&hb_buffer_clear_contents) BufferClear;
  decltype(&hb_buffer_add_utf32) BufferAdd;
  decltype(&hb_buffer_set_direction) SetDirection;
  decltype(&hb_buffer_set_script) SetScript;
  decltype(&hb_buffer_set_language) SetLanguage;
  decltype(&hb_language_get_default) DefaultLanguage;
  decltype(&hb_shape) ShapeRun;
  decltype(&hb_buffer_get_glyph_infos) GlyphInfos;
  decltype(&hb_buffer_get_glyph_positions) GlyphPositions;
  decltype(&fribidi_get_bidi_types) BidiTypes;
  decltype(&fribidi_get_bracket_types) BracketTypes;
  decltype(&fribidi_get_par_embedding_levels_ex) EmbeddingLevels;
  hb_unicode_funcs_t* Unicode = nullptr;

  // Nullptr when a library or one of its functions is missing. The libraries stay open for the
  // life of the process.
  static const TLibraries* Open() {
    // The initialiser runs once even when threads race to it, and its result is kept, so a failed
    // opening is not tried again.
    static const TLibraries* libraries = []() -> const TLibraries* {
      static TLibraries lib{};
      void* hb = dlopen("libharfbuzz.so.0", RTLD_NOW | RTLD_LOCAL);
      void* bidi = dlopen("libfribidi.so.0", RTLD_NOW | RTLD_LOCAL);
      if (hb == nullptr || bidi == nullptr) return nullptr;
      bool all = true;
      auto get = [&](void* from, auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(from, name));
        // One missing function clears the flag for good; later successes cannot set it again.
        all = all && fn != nullptr;
      };
      get(hb, lib.UnicodeFuncs, "hb_unicode_funcs_get_default");
      get(hb, lib.GeneralCategory, "hb_unicode_general_category");
      get(hb, lib.Script, "hb_unicode_script");
      get(hb, lib.FtFontCreate, "hb_ft_font_create_referenced");
      get(hb, lib.FtSetLoadFlags, "hb_ft_font_set_load_flags");
      get(hb, lib.FontDestroy, "hb_font_destroy");
      get(hb, lib.BufferCreate, "hb_buffer_create");
      get(hb, lib.BufferDestroy, "hb_buffer_destroy");
      get(hb, lib.BufferClear, "hb_buffer_clear_contents");
      get(hb, lib.BufferAdd, "hb_buffer_add_utf32");
      get(hb, lib.SetDirection, "hb_buffer_set_direction");
      get(hb, lib.SetScript, "hb_buffer_set_script");
      get(hb, lib.SetLanguage, "hb_buffer_set_language");
      get(hb, lib.DefaultLanguage, "hb_language_get_default");
      get(hb, lib.ShapeRun, "hb_shape");
      get(hb, lib.GlyphInfos, "hb_buffer_get_glyph_infos");
      get(hb, lib.GlyphPositions, "hb_buffer_get_glyph_positions");
      get(bidi, lib.BidiTypes, "fribidi_get_bidi_types");
      get(bidi, lib.BracketTypes, "fribidi_get_bracket_types");
      get(bidi, lib.EmbeddingLevels, "fribidi_get_par_embedding_levels_ex");
      // Must come before the call below, which would otherwise go through a null pointer when that
      // function is missing.
      if (!all) return nullptr;
      lib.Unicode = lib.UnicodeFuncs();
      return &lib;
    }();
    return libraries;
  }
};

TShaper::TShaper() = default;

TShaper::~TShaper() {
  // The buffer is created only after FLib is set, so a non-null buffer implies a usable FLib.
  if (FBuffer != nullptr) FLib->BufferDestroy(FBuffer);
}

bool TShaper::Ready() {
  // Set whatever the outcome, so that a failure is reported once per shaper and later calls only
  // return the answer.
  if (!FTried) {
    FTried = true;
    FLib = TLibraries::Open();
    if (FLib != nullptr)
      FBuffer = FLib->BufferCreate();
    else
      std::fprintf(stderr,
                   "text: HarfBuzz or FriBiDi cannot be opened; text is laid out character by "
                   "character, without shaping or direction\n");
  }
  return FLib != nullptr;
}

bool TShaper::ClingsToPrevious(char32_t cp) const {
  // Tested ahead of the category because joiners and tags are format characters and emoji
  // modifiers are symbols, which the switch below would turn away.
  if (cp == 0x200C || cp == 0x200D || (cp >= 0xFE00 && cp <= 0xFE0F) ||
      (cp >= 0xE0100 && cp <= 0xE01EF) || (cp >= 0x1F3FB && cp <= 0x1F3FF) ||
      (cp >= 0xE0020 && cp <= 0xE007F))
    return true;
  switch (FLib->GeneralCategory(FLib->Unicode, cp)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
      return true;
    default:
      return false;
  }
}

bool TShaper::Neutral(char32_t cp) const {
  return OfNoScript(FLib->Script(FLib->Unicode, cp));
}

hb_font_t* TShaper::MakeFont(FT_FaceRec_* face) const {
  // The font takes its own reference to the face, given back when DropFont destroys the font.
  hb_font_t* font = FLib->FtFontCreate(face);
  // The advances as the renderer loads its glyphs.
  FLib->FtSetLoadFlags(font, FT_LOAD_TARGET_LIGHT);
  return font;
}

void TShaper::DropFont(hb_font_t* font) {
  // Being static, this has no FLib and asks for the process's table again. A font from MakeFont
  // implies that the opening succeeded, hence no null test.
  TLibraries::Open()->FontDestroy(font);
}

int64_t TShaper::Shape(std::u32string_view text, const std::vector<uint32_t>& faceOf,
                       const std::vector<hb_font_t*>& fonts, const std::vector<double>& scales,
                       std::vector<TShapedGlyph>& out) {
  out.clear();
  const size_t n = text.size();
  if (n == 0) return 0;
  const auto* chars = reinterpret_cast<const uint32_t*>(text.data());

  // Levels by the bidirectional algorithm, the paragraph's direction from its first strong
  // character; all left to right when FriBiDi cannot do it.
  FLevels.assign(n, 0);
  {
    std::vector<FriBidiCharType> types(n);
    std::vector<FriBidiBracketType> brackets(n);
    std::vector<FriBidiLevel> levels(n);
    FLib->BidiTypes(chars, static_cast<FriBidiStrIndex>(n), types.data());
    // Reads the types filled in by the call above, so the two cannot change places.
    FLib->BracketTypes(chars, static_cast<FriBidiStrIndex>(n), types.data(), brackets.data());
    FriBidiParType base = FRIBIDI_PAR_ON;
    // The result is the highest level plus one: a plain left-to-right line gives 1, and 0 means
    // failure, which leaves the zeros assigned above.
    if (FLib->EmbeddingLevels(types.data(), brackets.data(), static_cast<FriBidiStrIndex>(n), &base,
                              levels.data()) != 0)
      for (size_t i = 0; i < n; ++i)
        FLevels[i] = static_cast<uint8_t>(std::clamp<int>(levels[i], 0, 125));
  }

  // Scripts: a character of none takes the script before it, or at the start the first after.
  std::vector<hb_script_t> scripts(n);
  hb_script_t current = HB_SCRIPT_COMMON;
  for (size_t i = 0; i < n; ++i) {
    const hb_script_t s = FLib->Script(FLib->Unicode, text[i]);
    // Spaces and punctuation keep the script before them, so a comma between two Arabic words does
    // not cut the run there.
    if (!OfNoScript(s)) current = s;
    scripts[i] = current;
  }
  for (size_t i = n; i-- > 0;) {
    if (OfNoScript(scripts[i]))
      scripts[i] = i + 1 < n ? scripts[i + 1] : HB_SCRIPT_COMMON;
    else
      break;
  }

  // Runs of one face, level and script, in logical order.
  std::vector<TRun> runs;
  for (size_t i = 0; i < n; ++i) {
    // With equal levels and scripts, three characters of faces 0, 0, 1 give the runs [0, 2) and
    // [2, 3).
    if (runs.empty() || runs.back().Face != faceOf[i] || runs.back().Level != FLevels[i] ||
        runs.back().Script != scripts[i])
      runs.push_back({i, i, faceOf[i], FLevels[i], scripts[i]});
    runs.back().End = i + 1;
  }

  // The runs in the order they are seen: from the highest level to the lowest odd one, every
  // stretch of runs at that level or above is reversed.
  std::vector<size_t> order(runs.size());
  for (size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  // 255 stands for no odd level; levels stop at 125, so the loop below then does nothing and
  // logical order remains.
  uint8_t highest = 0, lowestOdd = 255;
  for (const TRun& r : runs) {
    highest = std::max(highest, r.Level);
    if ((r.Level & 1) != 0) lowestOdd = std::min(lowestOdd, r.Level);
  }
  // Runs of levels 1, 2, 2 start as 0 1 2. Level 2 turns them into 0 2 1, then level 1 reverses
  // all three into 1 2 0: the two inner runs are back in reading order, left of the outer one.
  for (int level = highest; level >= lowestOdd && level > 0; --level) {
    for (size_t i = 0; i < order.size();) {
      if (runs[order[i]].Level < level) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < order.size() && runs[order[j]].Level >= level)
        ++j;
      std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i),
                   order.begin() + static_cast<std::ptrdiff_t>(j));
      i = j;
    }
  }

  // Kept in 64ths across all runs and rounded only for output, so errors do not add up: after
  // three advances of 666 the pen is at 1998, pixel 31, where rounding each advance to 10 would
  // give 30.
  int64_t pen = 0;  // 26.6
  for (size_t k : order) {
    const TRun& r = runs[k];
    // Clearing also resets direction, script and language, which is why they are set again for
    // each run.
    FLib->BufferClear(FBuffer);
    // The whole text is passed with the run as a window into it, so HarfBuzz sees the neighbouring
    // characters, which matter for joining, and numbers clusters from the start of the text.
    FLib->BufferAdd(FBuffer, chars, static_cast<int>(n), static_cast<unsigned>(r.Start),
                    static_cast<int>(r.End - r.Start));
    // HarfBuzz returns a right-to-left run's glyphs in visual order too, so the pen moves the same
    // way for both directions.
    FLib->SetDirection(FBuffer, (r.Level & 1) != 0 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    FLib->SetScript(FBuffer, r.Script);
    FLib->SetLanguage(FBuffer, FLib->DefaultLanguage());
    FLib->ShapeRun(fonts[r.Face], FBuffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = FLib->GlyphInfos(FBuffer, &count);
    const hb_glyph_position_t* pos = FLib->GlyphPositions(FBuffer, &count);
    const double scale = scales[r.Face];
    auto scaled = [scale](hb_position_t v) {
      // At scale 1 the integers pass unchanged; otherwise each value is rounded to a 64th, 833 at
      // 0.5 becoming 417.
      return scale == 1 ? int64_t{v} : static_cast<int64_t>(std::llround(v * scale));
    };
    for (unsigned g = 0; g < count; ++g) {
      TShapedGlyph s;
      s.Face = r.Face;
      // After shaping, this field holds the glyph index, no longer the character.
      s.Index = info[g].codepoint;
      s.Cluster = info[g].cluster;
      // Offsets shift this glyph alone; only the advance moves the pen for those that follow.
      s.X = Pixels(pen + scaled(pos[g].x_offset));
      s.Rise = static_cast<int32_t>(Pixels(scaled(pos[g].y_offset)));
      out.push_back(s);
      pen += scaled(pos[g].x_advance);
    }
  }
  return Pixels(pen);
}

}  // namespace textshape

}  // namespace bp
