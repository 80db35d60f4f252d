// SPDX-License-Identifier: MIT
// Lines of text laid out by Uniscribe for the GDI renderer (gdishape.h).

#include "platform/win32/gdishape.h"

#include <algorithm>
#include <climits>
#include <unordered_map>

#include "framework/utf8.h"

namespace bp {

namespace gdishape {

namespace {

uint16_t U16(const std::string& s, size_t at) {
  if (at + 2 > s.size()) return 0;
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) << 8 | static_cast<uint8_t>(s[at + 1]));
}

uint32_t U32(const std::string& s, size_t at) {
  return static_cast<uint32_t>(U16(s, at)) << 16 | U16(s, at + 2);
}

constexpr DWORD kCmapTag = 'c' | 'm' << 8 | 'a' << 16 | 'p' << 24;

// The subtable of the face's character map that covers Unicode best: a full one (format 12)
// before one of the basic plane (format 4).
void ReadCharMap(HDC dc, TGdiFace& face) {
  face.CharMapFormat = 0;
  SelectObject(dc, face.Font);
  const DWORD size = GetFontData(dc, kCmapTag, 0, nullptr, 0);
  if (size == GDI_ERROR || size < 4 || size > (64u << 20)) return;
  std::string table(size, '\0');
  if (GetFontData(dc, kCmapTag, 0, table.data(), size) != size) return;
  const uint16_t count = U16(table, 2);
  size_t best = 0;
  int bestRank = 0;
  for (uint16_t i = 0; i < count; ++i) {
    const size_t record = 4 + size_t{i} * 8;
    if (record + 8 > table.size()) break;
    const uint16_t platform = U16(table, record), encoding = U16(table, record + 2);
    const uint32_t offset = U32(table, record + 4);
    if (offset + 4 > table.size()) continue;
    const uint16_t format = U16(table, offset);
    const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
    const int rank = !unicode ? 0 : format == 12 ? 2 : format == 4 ? 1 : 0;
    if (rank > bestRank) {
      bestRank = rank;
      best = offset;
    }
  }
  if (bestRank == 0) return;
  const int format = U16(table, best);
  const size_t length = format == 12 ? U32(table, best + 4) : U16(table, best + 2);
  if (best + length > table.size() || length < 16) return;
  face.CharMap = table.substr(best, length);
  face.CharMapFormat = format;
}

bool InFormat4(const std::string& t, char32_t cp) {
  if (cp > 0xFFFF) return false;
  const size_t segments = U16(t, 6) / 2;
  const size_t ends = 14, starts = ends + segments * 2 + 2, deltas = starts + segments * 2,
               ranges = deltas + segments * 2;
  if (ranges + segments * 2 > t.size()) return false;
  // The first segment whose end is at or after the character.
  size_t lo = 0, hi = segments;
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (U16(t, ends + mid * 2) < cp)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo == segments) return false;
  const uint16_t start = U16(t, starts + lo * 2);
  if (cp < start) return false;
  const uint16_t delta = U16(t, deltas + lo * 2);
  const uint16_t rangeOffset = U16(t, ranges + lo * 2);
  if (rangeOffset == 0) return static_cast<uint16_t>(cp + delta) != 0;
  const size_t at = ranges + lo * 2 + rangeOffset + (cp - start) * 2;
  const uint16_t glyph = U16(t, at);
  return at + 2 <= t.size() && glyph != 0 && static_cast<uint16_t>(glyph + delta) != 0;
}

bool InFormat12(const std::string& t, char32_t cp) {
  const size_t groups = U32(t, 12);
  if (16 + groups * 12 > t.size()) return false;
  size_t lo = 0, hi = groups;
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (U32(t, 16 + mid * 12 + 4) < cp)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo == groups || cp < U32(t, 16 + lo * 12)) return false;
  return U32(t, 16 + lo * 12 + 8) + (cp - U32(t, 16 + lo * 12)) != 0;
}

bool Control(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp < 0xA0);
}

// A character that belongs with the one before it and takes its face: a combining mark, a
// joiner, a variation selector, an emoji modifier.
bool ClingsToPrevious(char32_t cp) {
  if (cp == 0x200C || cp == 0x200D || (cp >= 0xFE00 && cp <= 0xFE0F) ||
      (cp >= 0xE0100 && cp <= 0xE01EF) || (cp >= 0x1F3FB && cp <= 0x1F3FF))
    return true;
  if (cp > 0xFFFF) return false;
  const wchar_t unit = static_cast<wchar_t>(cp);
  WORD type = 0;
  return GetStringTypeW(CT_CTYPE3, &unit, 1, &type) && (type & C3_NONSPACING) != 0;
}

// Of no direction of its own (spaces, punctuation, digits): it keeps the face of the text before
// it where that face has it.
bool Neutral(char32_t cp) {
  if (cp > 0xFFFF) return false;
  const wchar_t unit = static_cast<wchar_t>(cp);
  WORD type = 0;
  return GetStringTypeW(CT_CTYPE2, &unit, 1, &type) && type != C2_LEFTTORIGHT &&
         type != C2_RIGHTTOLEFT;
}

// The paragraph runs right to left when its first strong character does.
bool RightToLeft(const std::wstring& units) {
  std::vector<WORD> types(units.size());
  if (units.empty() ||
      !GetStringTypeW(CT_CTYPE2, units.data(), static_cast<int>(units.size()), types.data()))
    return false;
  for (WORD t : types)
    if (t == C2_LEFTTORIGHT || t == C2_RIGHTTOLEFT) return t == C2_RIGHTTOLEFT;
  return false;
}

char32_t CodePointAt(const std::wstring& units, size_t i, size_t& length) {
  const char32_t u = units[i];
  length = 1;
  if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
      units[i + 1] < 0xE000) {
    length = 2;
    return 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00);
  }
  return u;
}

// Uniscribe's shaping takes time that grows faster than the length of what it shapes where marks
// stack on one letter: a run is cut after this many marks in a row (more than any writing puts on
// a letter), and a run longer than this many code units is cut too. Shaping does not reach across
// a cut.
constexpr size_t kMaxClinging = 32;
constexpr size_t kMaxRunUnits = 1024;

struct TRunSpan {
  size_t Start = 0, End = 0;
  size_t Face = 0;
  SCRIPT_ANALYSIS Analysis{};
};

// Shapes and places one run; false when Uniscribe could do neither.
bool ShapeRun(HDC dc, const TWideText& text, const TRunSpan& span, TShapedRun& run) {
  TGdiFace& face = *run.Face;
  SelectObject(dc, face.Font);
  const int length = static_cast<int>(span.End - span.Start);
  const wchar_t* chars = text.Units.data() + span.Start;
  std::vector<WORD> clusters(static_cast<size_t>(length));
  std::vector<SCRIPT_VISATTR> attributes;
  int capacity = length * 3 / 2 + 16, count = 0;
  HRESULT hr = E_FAIL;
  for (int attempt = 0; attempt < 6; ++attempt) {
    run.Glyphs.resize(static_cast<size_t>(capacity));
    attributes.resize(static_cast<size_t>(capacity));
    hr = ScriptShape(dc, &face.Cache, chars, length, capacity, &run.Analysis, run.Glyphs.data(),
                     clusters.data(), attributes.data(), &count);
    if (hr == USP_E_SCRIPT_NOT_IN_FONT) {
      // Drawn without the script's shaping rather than not at all.
      run.Analysis.eScript = SCRIPT_UNDEFINED;
    } else if (hr == E_OUTOFMEMORY) {
      capacity *= 2;
    } else {
      break;
    }
  }
  if (FAILED(hr) || count <= 0) return false;
  run.Glyphs.resize(static_cast<size_t>(count));
  run.Advances.assign(static_cast<size_t>(count), 0);
  run.Offsets.assign(static_cast<size_t>(count), GOFFSET{});
  ABC abc{};
  if (FAILED(ScriptPlace(dc, &face.Cache, run.Glyphs.data(), count, attributes.data(),
                         &run.Analysis, run.Advances.data(), run.Offsets.data(), &abc)))
    return false;
  if (!face.PropertiesRead) {
    SCRIPT_FONTPROPERTIES properties{};
    properties.cBytes = sizeof properties;
    if (SUCCEEDED(ScriptGetFontProperties(dc, &face.Cache, &properties)))
      face.MissingGlyph = properties.wgDefault;
    face.PropertiesRead = true;
  }
  // Each glyph stands for the first character of its cluster. A cluster's entry is the glyph it
  // starts at in the order the glyphs are drawn; the glyphs after it (before it, right to left)
  // that no character starts at are the same cluster's.
  constexpr uint32_t kNone = UINT32_MAX;
  std::vector<uint32_t> owner(static_cast<size_t>(count), kNone);
  for (int i = length; i-- > 0;)
    if (clusters[static_cast<size_t>(i)] < count) owner[clusters[static_cast<size_t>(i)]] = i;
  const bool rtl = run.Analysis.fRTL != 0;
  for (int k = 0; k < count; ++k) {
    const int g = rtl ? count - 1 - k : k, from = rtl ? g + 1 : g - 1;
    if (owner[g] == kNone && from >= 0 && from < count) owner[g] = owner[from];
  }
  run.GlyphBytes.resize(static_cast<size_t>(count));
  for (int g = 0; g < count; ++g)
    run.GlyphBytes[g] = text.Bytes[span.Start + (owner[g] == kNone ? 0 : owner[g])];
  for (int& a : run.Advances)
    run.Width += a;
  return true;
}

}  // namespace

void Release(TGdiFace& face) {
  if (face.Cache != nullptr) ScriptFreeCache(&face.Cache);
}

bool HasChar(HDC dc, TGdiFace& face, char32_t cp) {
  if (face.CharMapFormat < 0) ReadCharMap(dc, face);
  if (face.CharMapFormat == 12) return InFormat12(face.CharMap, cp);
  if (face.CharMapFormat == 4) return InFormat4(face.CharMap, cp);
  if (cp > 0xFFFF) return false;
  // No Unicode character map to read: what GDI says of the character.
  SelectObject(dc, face.Font);
  const wchar_t unit = static_cast<wchar_t>(cp);
  WORD glyph = 0xFFFF;
  return GetGlyphIndicesW(dc, &unit, 1, &glyph, GGI_MARK_NONEXISTING_GLYPHS) == 1 &&
         glyph != 0xFFFF;
}

TWideText Decode(std::string_view utf8) {
  TWideText out;
  out.Units.reserve(utf8.size());
  out.Bytes.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const auto at = static_cast<uint32_t>(i);
    const char32_t cp = NextCodePoint(utf8, i);
    if (cp > 0xFFFF) {
      out.Units.push_back(static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.Units.push_back(static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
      out.Bytes.push_back(at);
    } else {
      out.Units.push_back(static_cast<wchar_t>(cp));
    }
    out.Bytes.push_back(at);
  }
  return out;
}

bool Plain(HDC dc, TGdiFace& face, const TWideText& text) {
  const std::wstring& units = text.Units;
  if (units.empty()) return true;
  if (ScriptIsComplex(units.data(), static_cast<int>(units.size()), SIC_COMPLEX) == S_OK)
    return false;
  for (wchar_t u : units)
    if (u >= 0xD800 && u < 0xE000) return false;
  for (wchar_t u : units)
    if (!Control(u) && !HasChar(dc, face, u)) return false;
  return true;
}

void Shape(HDC dc, IFaceChain& faces, const TWideText& text, TShapedLine& out) {
  out = {};
  const std::wstring& units = text.Units;
  const size_t n = units.size();
  if (n == 0 || faces.Face(0) == nullptr) return;

  // The face of each code unit.
  std::vector<uint32_t> faceOf(n, 0);
  // Where a run is cut even though face, script and direction go on (cut[i]: a run starts at i).
  std::vector<bool> cut(n, false);
  size_t clinging = 0, since = 0;
  std::unordered_map<char32_t, uint32_t> chosen;
  auto firstWith = [&](char32_t cp) -> uint32_t {
    if (auto it = chosen.find(cp); it != chosen.end()) return it->second;
    uint32_t pick = 0;
    for (size_t k = 0; k < faces.Count(); ++k) {
      TGdiFace* face = faces.Face(k);
      if (face != nullptr && HasChar(dc, *face, cp)) {
        pick = static_cast<uint32_t>(k);
        break;
      }
    }
    chosen.emplace(cp, pick);
    return pick;
  };
  for (size_t i = 0; i < n;) {
    size_t length = 1;
    const char32_t cp = CodePointAt(units, i, length);
    const uint32_t previous = i > 0 ? faceOf[i - 1] : 0;
    uint32_t pick = 0;
    if (Control(cp)) {
      pick = 0;
    } else if (i > 0 && ClingsToPrevious(cp)) {
      pick = previous;
    } else if (i > 0 && Neutral(cp) && HasChar(dc, *faces.Face(previous), cp)) {
      pick = previous;
    } else {
      pick = firstWith(cp);
    }
    for (size_t k = 0; k < length; ++k)
      faceOf[i + k] = pick;
    clinging = i > 0 && ClingsToPrevious(cp) ? clinging + 1 : 0;
    if (clinging > kMaxClinging || since >= kMaxRunUnits) {
      cut[i] = true;
      clinging = since = 0;
    }
    since += length;
    i += length;
  }

  // Items of one script and direction, cut where the face changes.
  SCRIPT_CONTROL control{};
  SCRIPT_STATE state{};
  state.uBidiLevel = RightToLeft(units) ? 1 : 0;
  std::vector<SCRIPT_ITEM> items(n + 1);
  int itemCount = 0;
  if (FAILED(ScriptItemize(units.data(), static_cast<int>(n), static_cast<int>(n + 1), &control,
                           &state, items.data(), &itemCount)))
    return;
  std::vector<TRunSpan> spans;
  for (int i = 0; i < itemCount; ++i) {
    const auto start = static_cast<size_t>(items[i].iCharPos);
    const auto end = static_cast<size_t>(items[i + 1].iCharPos);
    for (size_t c = start; c < end && c < n; ++c)
      if (c == start || faceOf[c] != faceOf[c - 1] || cut[c])
        spans.push_back({c, c + 1, faceOf[c], items[i].a});
      else
        spans.back().End = c + 1;
  }

  // In the order they are seen.
  std::vector<BYTE> levels(spans.size());
  for (size_t i = 0; i < spans.size(); ++i)
    levels[i] = static_cast<BYTE>(spans[i].Analysis.s.uBidiLevel);
  std::vector<int> visual(spans.size());
  if (FAILED(ScriptLayout(static_cast<int>(spans.size()), levels.data(), visual.data(), nullptr)))
    for (size_t i = 0; i < visual.size(); ++i)
      visual[i] = static_cast<int>(i);

  int64_t pen = 0;
  for (int index : visual) {
    const TRunSpan& span = spans[static_cast<size_t>(index)];
    TShapedRun run;
    run.Face = faces.Face(span.Face);
    run.Analysis = span.Analysis;
    if (run.Face == nullptr || !ShapeRun(dc, text, span, run)) continue;
    run.X = pen;
    pen += run.Width;
    out.Runs.push_back(std::move(run));
  }
  out.Width = pen;
}

}  // namespace gdishape

}  // namespace bp
