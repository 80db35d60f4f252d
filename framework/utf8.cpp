// SPDX-License-Identifier: MIT
#include "framework/utf8.h"

namespace bp {

// Converts between UTF-8 and code points and escapes text for messages. NextCodePoint is the
// single decoding step that DecodeUtf8, FindInvalidUtf8 and EscapeUnprintable repeat until the
// string ends. It reads s[i] unchecked, so i must be below s.size(). A malformed byte and a
// properly encoded U+FFFD both return 0xFFFD; callers that must tell them apart compare the source
// bytes at the old offset.
char32_t NextCodePoint(std::string_view s, size_t& i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    ++i;
    return c;
  }
  size_t len;
  char32_t cp;
  if ((c & 0xE0) == 0xC0) {
    len = 2;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4;
    cp = c & 0x07;
  } else {
    // Stray continuation bytes (80 to BF) and F8 to FF end up here.
    ++i;
    return 0xFFFD;
  }
  // Since i is below the size, the subtraction cannot wrap.
  if (s.size() - i < len) {
    ++i;
    return 0xFFFD;
  }
  for (size_t k = 1; k < len; ++k) {
    const auto cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) {
      // Stepping over the lead byte alone lets the byte that broke the sequence be decoded afresh:
      // E2 41 gives U+FFFD, then A.
      ++i;
      return 0xFFFD;
    }
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    cp = (cp << 6) | (cc & 0x3F);
  }
  // Indexed by length, the smallest value that needs that many bytes; C0 80 decodes to 0, below
  // 0x80, and is refused as overlong.
  static constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kShortest[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += len;
  return cp;
}

std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();)
    out.push_back(NextCodePoint(s, i));
  return out;
}

size_t FindInvalidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const size_t at = i;
    // A replacement character is an error only where it was not written as one.
    if (NextCodePoint(s, i) == 0xFFFD && s.substr(at, 3) != "\xEF\xBF\xBD") return at;
  }
  return std::string_view::npos;
}

namespace {
// Characters that take no visible room of their own, or steer the text around them.
bool ShowsNothing(char32_t cp) {
  return (cp >= 0x80 && cp <= 0x9F) || cp == 0xAD || cp == 0x034F || cp == 0x061C || cp == 0x115F ||
         cp == 0x1160 || cp == 0x17B4 || cp == 0x17B5 || (cp >= 0x180B && cp <= 0x180F) ||
         (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202E) ||
         (cp >= 0x2060 && cp <= 0x206F) || cp == 0x3164 || (cp >= 0xFE00 && cp <= 0xFE0F) ||
         cp == 0xFEFF || cp == 0xFFA0 || (cp >= 0xFFF0 && cp <= 0xFFF8) ||
         (cp >= 0xE0000 && cp <= 0xE0FFF);
}

void AppendHex(std::string& out, const char* prefix, uint32_t v, int digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  static constexpr char kUpper[] = "0123456789ABCDEF";
  // Byte escapes are written in lower case, the longer code point escapes in upper case.
  const char* d = digits == 2 ? kDigits : kUpper;
  out += prefix;
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
    out += d[(v >> shift) & 0xF];
}
}  // namespace

std::string EscapeUnprintable(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const size_t at = i;
    const char32_t cp = NextCodePoint(s, i);
    const auto byte = static_cast<unsigned char>(s[at]);
    // Must be tested first, while i has moved by only one byte; the bytes after it are then judged
    // on their own.
    if (cp == 0xFFFD && s.substr(at, 3) != "\xEF\xBF\xBD") {
      AppendHex(out, "\\x", byte, 2);  // not UTF-8: the byte itself
    } else if (cp < 0x20 || cp == 0x7F) {
      AppendHex(out, "\\x", cp, 2);
    } else if (cp == '\\') {
      // Doubled so that a backslash in the text cannot be read as the start of an escape.
      out += "\\\\";
    } else if (ShowsNothing(cp)) {
      // Four digits cannot hold these: U+E0001 becomes \U000E0001.
      if (cp > 0xFFFF)
        AppendHex(out, "\\U", cp, 8);
      else
        AppendHex(out, "\\u", cp, 4);
    } else {
      out.append(s.substr(at, i - at));
    }
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
  // Replaced before the length is chosen, so the substitute is encoded like any other three-byte
  // value.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // U+00E9 gives C3 A9: the top bits go in the lead byte, the low six in the continuation.
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace bp
