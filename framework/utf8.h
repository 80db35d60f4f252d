// SPDX-License-Identifier: MIT
// UTF-8, the framework's text encoding: one decoder and one encoder for everything that reads or
// writes it (form descriptions, the text renderer, window titles and typed characters).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/export.h"

namespace bp {

// The code point at s[i], advancing i past it. A malformed sequence (a stray or invalid byte, a
// truncated or overlong sequence, a surrogate, a value above U+10FFFF) yields U+FFFD and skips
// one byte, so every input terminates and nothing is read past the end.
BP_API char32_t NextCodePoint(std::string_view s, size_t& i);

// The whole string decoded the same way.
BP_API std::u32string DecodeUtf8(std::string_view s);

// The offset of the first byte that is not part of well-formed UTF-8, or npos.
BP_API size_t FindInvalidUtf8(std::string_view s);

// Appends the encoding of a code point; values above U+10FFFF and surrogates become U+FFFD.
BP_API void AppendUtf8(std::string& out, char32_t cp);

// The text as a message shows it: a byte that is not part of well-formed UTF-8 and an ASCII
// control character as \xff, a character that shows nothing (other controls, a byte-order mark,
// zero-width and direction marks) as \uFEFF, a backslash as \\; the rest as it is.
BP_API std::string EscapeUnprintable(std::string_view s);

}  // namespace bp
