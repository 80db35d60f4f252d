// SPDX-License-Identifier: MIT
#include "framework/stream_format.h"

#include <algorithm>

#include "framework/utf8.h"

namespace bp {

// Holds the ground rules for reading and writing form descriptions: error reports, name checks,
// limits and the decoding of binary values and object headers. ReadHeader takes an object's
// optional flags, its class and its name, calling ReadValue for a child position; ReadValue turns
// one tagged value into a TValue along with where it began. Both consume the input strictly in
// order. Faults leave through Fail or FailAt as an EFormError, which TFormErrors can collect up to
// a limit.
bool TFormErrors::Add(const EFormError& e) {
  // The list keeps one error more than Limit. With a Limit of 3, three calls return true, the
  // fourth is stored but sets TooMany and returns false, and later ones are dropped.
  if (List.size() > Limit) return false;
  List.push_back(e);
  if (List.size() <= Limit) return true;
  TooMany = true;
  return false;
}

namespace stream_format {

void Fail(const std::string& what) {
  throw EFormError("form description: " + what);
}

void FailAt(const std::string& what, size_t pos, const std::string& after) {
  // The exception gets the full message and also, apart from it, the text without the position and
  // the position as a number.
  throw EFormError("form description: " + what + At(pos) + after, what + after, pos);
}

std::string At(size_t pos) {
  return " at byte " + std::to_string(pos);
}

namespace {

char Folded(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Edits from a to b, a swap of neighbours counting as one (the optimal string alignment
// distance), letter case ignored; stops early once it is past `limit`.
size_t EditDistance(std::string_view a, std::string_view b, size_t limit) {
  const size_t m = a.size(), n = b.size();
  // Each edit changes the length by at most one, so the difference in length is a lower bound on
  // the distance.
  if ((m > n ? m - n : n - m) > limit) return limit + 1;
  // Three rows of the distance table are enough: `row` is being filled, `last` is the one above it
  // and `before` the one above that, which only a swap needs.
  std::vector<size_t> before(n + 1), last(n + 1), row(n + 1);
  for (size_t j = 0; j <= n; ++j)
    last[j] = j;
  for (size_t i = 1; i <= m; ++i) {
    row[0] = i;
    size_t best = row[0];
    for (size_t j = 1; j <= n; ++j) {
      const bool same = Folded(a[i - 1]) == Folded(b[j - 1]);
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + (same ? 0 : 1)});
      // The last two characters match crosswise: "Widht" against "Width" costs 1 here rather than
      // 2.
      if (i > 1 && j > 1 && Folded(a[i - 1]) == Folded(b[j - 2]) &&
          Folded(a[i - 2]) == Folded(b[j - 1]))
        row[j] = std::min(row[j], before[j - 2] + 1);
      best = std::min(best, row[j]);
    }
    // No later row can get back under the limit: a step from this row adds nothing or more, and a
    // swap from the row above, whose minimum is at least `limit`, adds 1.
    if (best > limit) return limit + 1;
    // Rotates the rows: `last` becomes `before`, `row` becomes `last`, and the oldest is reused
    // and overwritten.
    std::swap(before, last);
    std::swap(last, row);
  }
  return last[n];
}

}  // namespace

std::string DidYouMean(std::string_view name, std::span<const std::string_view> candidates) {
  // Names are short; a crafted one of megabytes is no misspelling of any.
  constexpr size_t kLongest = 256;
  if (name.size() > kLongest) return "";
  // Short names allow one edit, since two would make most of them resemble each other. Starting
  // `distance` at limit + 1 rules out anything farther, and the strict comparison below keeps the
  // first of equally near candidates.
  const size_t limit = name.size() <= 4 ? 1 : 2;
  const std::string_view* nearest = nullptr;
  size_t distance = limit + 1;
  for (const std::string_view& c : candidates) {
    const size_t d = EditDistance(name, c, limit);
    if (d < distance) {
      distance = d;
      nearest = &c;
    }
  }
  if (!nearest) return "";
  return "; did you mean " + Quote(*nearest) + "?";
}

std::string ValidNames(std::string_view what, std::span<const std::string_view> names) {
  constexpr size_t kShown = 32;
  std::string s = " (valid ";
  s.append(what);
  s += ": ";
  for (size_t i = 0; i < names.size() && i < kShown; ++i) {
    if (i) s += ", ";
    s += EscapeUnprintable(names[i]);
  }
  if (names.size() > kShown) s += ", \u2026";
  s += ")";
  return s;
}

std::string Quote(std::string_view s) {
  // A name in a message is cut, at a character boundary: a crafted description can hold one of
  // megabytes.
  constexpr size_t kShown = 64;
  const bool cut = s.size() > kShown;
  if (cut) {
    size_t n = kShown;
    // Steps back while the first byte left out is a continuation byte. With a two-byte character
    // at 63 and 64, n drops to 63 and the whole character goes.
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
      --n;
    s = s.substr(0, n);
  }
  std::string out;
  out.reserve(s.size() + 5);
  out += '\'';
  out.append(EscapeUnprintable(s));
  if (cut) out += "\u2026";
  out += '\'';
  return out;
}

std::string NestingError() {
  return "objects nested deeper than " + std::to_string(kMaxDepth) + " levels";
}

void CheckNesting(int childDepth, const std::string& where) {
  // A depth equal to kMaxDepth already fails, so the deepest one accepted is kMaxDepth - 1.
  if (childDepth >= kMaxDepth) Fail(NestingError() + where);
}

void CheckNesting(int childDepth, size_t pos) {
  if (childDepth >= kMaxDepth) FailAt(NestingError(), pos);
}

bool IsIntType(uint8_t t) {
  return t == vaInt8 || t == vaInt16 || t == vaInt32 || t == vaInt64;
}

bool IsIdentStart(unsigned char c) {
  // Bytes from 0x80 up pass one by one, which admits non-ASCII letters in UTF-8 without checking
  // that the sequence is well formed.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}

bool IsDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}

bool IsIdentChar(unsigned char c) {
  return IsIdentStart(c) || IsDigit(c) || c == '.';
}

bool IsTextIdent(std::string_view s) {
  if (s.empty() || !IsIdentStart(static_cast<unsigned char>(s[0]))) return false;
  for (char c : s)
    if (!IsIdentChar(static_cast<unsigned char>(c))) return false;
  return true;
}

bool IsKeyword(std::string_view s) {
  return SameText(s, "object") || SameText(s, "inherited") || SameText(s, "inline") ||
         SameText(s, "end");
}

int DigitValue(unsigned char c, bool hex) {
  if (IsDigit(c)) return c - '0';
  if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `start` is where the first byte of `s` lies in the input, so the error points at the offending
// byte itself.
void CheckUtf8(std::string_view s, size_t start) {
  if (const size_t bad = FindInvalidUtf8(s); bad != std::string_view::npos)
    FailAt("invalid UTF-8 in a string", start + bad);
}

void CheckWritable(TTypeKind kind, std::string_view s, const std::string& where) {
  // Identifiers are read as bytes: a name is held to the characters the text form takes.
  if (kind == TTypeKind::tkString)
    if (const size_t bad = FindInvalidUtf8(s); bad != std::string_view::npos)
      Fail(where + ": not valid UTF-8 (byte " + std::to_string(bad + 1) + " of " + Quote(s) +
           "), cannot be written");
  // An empty name fails too, as does one such as "End", which the text form would take for a
  // keyword.
  if (kind == TTypeKind::tkComponent && (!IsTextIdent(s) || IsKeyword(s)))
    Fail(where + ": " + Quote(s) + " is not a component name, cannot be written");
}

std::string Utf16ToUtf8(std::string_view bytes) {
  std::string out;
  // An odd byte at the end is ignored: 5 bytes give 2 units.
  const size_t n = bytes.size() / 2;
  auto unit = [&](size_t i) -> uint32_t {
    return static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
  };
  for (size_t i = 0; i < n; ++i) {
    uint32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
      // A surrogate pair makes one character: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      // The second unit is then skipped.
      u = 0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      // A surrogate without its partner has no UTF-8 form and becomes the replacement character.
      u = 0xFFFD;
    }
    AppendUtf8(out, u);
  }
  return out;
}

TValue ReadValue(TBinaryInput& in, const std::string& context) {
  TValue v;
  v.Pos = in.Pos();
  v.Type = in.ReadByte("a value type");
  switch (v.Type) {
    case vaInt8:
      // The cast to the signed type of the same width extends the sign: a byte 0xFF becomes -1,
      // not 255.
      v.Int = static_cast<int8_t>(in.ReadUnsigned(1, "an 8-bit integer"));
      break;
    case vaInt16:
      v.Int = static_cast<int16_t>(in.ReadUnsigned(2, "a 16-bit integer"));
      break;
    case vaInt32:
      v.Int = static_cast<int32_t>(in.ReadUnsigned(4, "a 32-bit integer"));
      break;
    case vaInt64:
      v.Int = static_cast<int64_t>(in.ReadUnsigned(8, "a 64-bit integer"));
      break;
    case vaString:
      v.Str = in.ReadShortString("a short string");
      // The text starts after the type byte and a length byte; for the long strings below it is
      // the type byte and four of length, hence 5.
      CheckUtf8(v.Str, v.Pos + 2);
      break;
    case vaIdent:
      v.Str = in.ReadShortString("an identifier");
      break;
    case vaFalse:
    case vaTrue:
    case vaNil:
      break;
    case vaLString:
    case vaUTF8String: {
      const uint64_t n = in.ReadUnsigned(4, "a string length");
      v.Str = std::string(in.ReadBytes(n, "a long string"));
      CheckUtf8(v.Str, v.Pos + 5);
      break;
    }
    case vaWString: {
      const uint64_t n = in.ReadUnsigned(4, "a string length");
      // The length counts 16-bit units, not bytes. It is at most 32 bits wide, so doubling it in
      // 64 bits cannot overflow.
      v.Str = Utf16ToUtf8(in.ReadBytes(2 * n, "a UTF-16 string"));
      break;
    }
    case vaSet:
      for (;;) {
        const size_t pos = in.Pos();
        std::string e = in.ReadShortString("a set element");
        // An empty element name ends the set. Elements and ElementPos grow together, so one index
        // serves both.
        if (e.empty()) break;
        v.Elements.push_back(std::move(e));
        v.ElementPos.push_back(pos);
      }
      break;
    default:
      FailAt(context + "unsupported value (type " + std::to_string(v.Type) + ")", v.Pos);
  }
  return v;
}

THeader ReadHeader(TBinaryInput& in) {
  THeader h;
  const uint8_t b = in.PeekByte("an object");
  // A first byte with its high half all ones is a flag prefix: 0xF2 gives flags 2. It is only
  // peeked at, because otherwise it is the length of the class name and must stay for
  // ReadShortString.
  if ((b & 0xF0) == 0xF0) {
    in.ReadByte("an object");
    h.Flags = b & 0x0F;
    if (h.Flags & ffChildPos) {
      TValue v = ReadValue(in, "child position: ");
      if (!IsIntType(v.Type)) FailAt("child position: integer expected", v.Pos);
      h.Position = v.Int;
    }
  }
  h.ClassPos = in.Pos();
  h.ClassName = in.ReadShortString("a class name");
  if (h.ClassName.empty()) FailAt("class name expected", h.ClassPos);
  h.NamePos = in.Pos();
  h.ObjectName = in.ReadShortString("an object name");
  return h;
}

std::string DisplayName(const TComponent& c) {
  return c.Name().empty() ? std::string(c.ClassName()) : c.Name();
}

// Brings a 32-bit value given as unsigned into the signed range used for integers: 4294967295
// becomes -1. Anything beyond 32 bits, and other kinds, come back unchanged.
int64_t IdentValue(const TTypeInfo& t, int64_t v) {
  if (t.Kind == TTypeKind::tkInteger && v > std::numeric_limits<int32_t>::max() &&
      v <= static_cast<int64_t>(std::numeric_limits<uint32_t>::max()))
    return static_cast<int32_t>(static_cast<uint32_t>(v));
  return v;
}

}  // namespace stream_format

}  // namespace bp
