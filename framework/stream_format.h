// SPDX-License-Identifier: MIT
// The pieces of the binary form-description format that the component reader, the component
// writer and the text conversion share: the byte input and output, values, object headers, the
// characters of identifiers, the limits and the error helpers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/streaming.h"

namespace bp {

namespace stream_format {

// A crafted description must not be able to exhaust the stack.
inline constexpr int kMaxDepth = 64;
// Sub-objects of sub-objects while writing; a class whose sub-object returns itself stops here.
inline constexpr int kMaxSubObjectDepth = 16;
inline constexpr std::string_view kSignature = "TPF0";

enum : uint8_t { ffInherited = 1, ffChildPos = 2, ffInline = 4 };

[[noreturn]] void Fail(const std::string& what);
// The error `what` at byte pos of the binary form; `after` (a suggestion, the values a
// property takes) follows the place in the message: "... 'Foo' of Child1 at byte 37; did you
// mean 'Font'?".
[[noreturn]] void FailAt(const std::string& what, size_t pos, const std::string& after = "");
std::string At(size_t pos);

// "; did you mean 'X'?" for the candidate nearest to name (letter case ignored), when one is
// within 2 edits (1 for a name of 4 characters or fewer; an edit inserts, removes, changes or
// swaps two neighbouring characters); else "".
std::string DidYouMean(std::string_view name, std::span<const std::string_view> candidates);
// " (valid values: a, b, c)" with `what` for "values", cut after 32 names.
std::string ValidNames(std::string_view what, std::span<const std::string_view> names);
// s in quotes for a message, cut after 64 bytes, what cannot be printed escaped
// (EscapeUnprintable: 'Capt\xffion', '\uFEFFobject').
std::string Quote(std::string_view s);
// An object at childDepth (the root is 0) is one level too many; where ends the message, or
// it is at byte pos.
void CheckNesting(int childDepth, const std::string& where);
void CheckNesting(int childDepth, size_t pos);
std::string NestingError();

bool IsIntType(uint8_t t);
// The characters of identifiers in the text form; dots for "Font.Color" and "Form2.Button1",
// bytes >= 128 for UTF-8 names.
bool IsIdentStart(unsigned char c);
bool IsDigit(unsigned char c);
bool IsIdentChar(unsigned char c);
bool IsTextIdent(std::string_view s);
bool IsKeyword(std::string_view s);
// The value of a decimal (or, with hex, hexadecimal) digit, or -1.
int DigitValue(unsigned char c, bool hex);

// Strings are UTF-8: anything else is refused, with the position of the first bad byte (the
// string's bytes start at start).
void CheckUtf8(std::string_view s, size_t start);

// A string or component-name value the writer is about to write, refused (where leads the
// message) when a reader would refuse it: a string that is not UTF-8, a name that is no
// identifier of the text form or is one of its keywords.
void CheckWritable(TTypeKind kind, std::string_view s, const std::string& where);

// Little-endian UTF-16 to UTF-8; unpaired surrogates become U+FFFD rather than an error.
std::string Utf16ToUtf8(std::string_view bytes);

class TBinaryInput {
 public:
  explicit TBinaryInput(std::string_view data) : FData(data) {}

  size_t Pos() const { return FPos; }
  std::string_view Rest() const { return FData.substr(FPos); }

  uint8_t PeekByte(const char* reading) const {
    Need(1, reading);
    return static_cast<uint8_t>(FData[FPos]);
  }
  uint8_t ReadByte(const char* reading) {
    Need(1, reading);
    return static_cast<uint8_t>(FData[FPos++]);
  }
  std::string_view ReadBytes(size_t n, const char* reading) {
    Need(n, reading);
    std::string_view s = FData.substr(FPos, n);
    FPos += n;
    return s;
  }
  uint64_t ReadUnsigned(size_t n, const char* reading) {
    std::string_view b = ReadBytes(n, reading);
    uint64_t v = 0;
    for (size_t i = n; i-- > 0;)
      v = (v << 8) | static_cast<uint8_t>(b[i]);
    return v;
  }
  // Whether a list of child objects ends here; its closing 0 byte is consumed.
  bool EndOfObjects() {
    if (PeekByte("a child object") != 0) return false;
    ++FPos;
    return true;
  }
  std::string ReadShortString(const char* reading) {
    const uint8_t n = ReadByte(reading);
    return std::string(ReadBytes(n, reading));
  }

  void ReadSignature() {
    if (FData.size() < kSignature.size()) Need(kSignature.size(), "the signature");
    if (FData.substr(0, kSignature.size()) != kSignature)
      FailAt("bad signature", 0, " (expected TPF0)");
    FPos = kSignature.size();
  }

  // Zero bytes after the root object are taken as padding (resources are often aligned);
  // anything else is data nobody would read, most likely a damaged or concatenated stream.
  void CheckTrailing() const {
    for (size_t i = FPos; i < FData.size(); ++i)
      if (FData[i] != 0) FailAt("unexpected data after the root object", i);
  }

 private:
  void Need(size_t n, const char* reading) const {
    if (FData.size() - FPos < n)
      FailAt("truncated", FData.size(), std::string(" (reading ") + reading + ")");
  }

  std::string_view FData;
  size_t FPos = 0;
};

class TBinaryOutput {
 public:
  std::string Data;

  void Byte(uint8_t b) { Data += static_cast<char>(b); }
  void Little(uint64_t v, int n) {
    for (int i = 0; i < n; ++i)
      Byte(static_cast<uint8_t>(v >> (8 * i)));
  }
  void ShortString(std::string_view s, const std::string& what) {
    if (s.size() > 255) Fail(what + " is longer than 255 bytes");
    Byte(static_cast<uint8_t>(s.size()));
    Data.append(s);
  }
  // An object's class name: its length byte must stay below $F0, which starts the flags of an
  // object, or the reader would take it for them.
  void ClassName(std::string_view s, const std::string& what) {
    if (s.size() >= 0xF0) Fail(what + " is 240 bytes or longer, more than an object header holds");
    ShortString(s, what);
  }
  void Integer(int64_t v) {
    if (v >= std::numeric_limits<int8_t>::min() && v <= std::numeric_limits<int8_t>::max()) {
      Byte(vaInt8);
      Little(static_cast<uint64_t>(v), 1);
    } else if (v >= std::numeric_limits<int16_t>::min() &&
               v <= std::numeric_limits<int16_t>::max()) {
      Byte(vaInt16);
      Little(static_cast<uint64_t>(v), 2);
    } else if (v >= std::numeric_limits<int32_t>::min() &&
               v <= std::numeric_limits<int32_t>::max()) {
      Byte(vaInt32);
      Little(static_cast<uint64_t>(v), 4);
    } else {
      Byte(vaInt64);
      Little(static_cast<uint64_t>(v), 8);
    }
  }
  void String(std::string_view s, const std::string& what) {
    if (s.size() <= 255) {
      Byte(vaString);
      ShortString(s, what);
    } else {
      if (s.size() > std::numeric_limits<uint32_t>::max()) Fail(what + " is too long");
      Byte(vaLString);
      Little(s.size(), 4);
      Data.append(s);
    }
  }
  void Ident(std::string_view s, const std::string& what) {
    Byte(vaIdent);
    ShortString(s, what);
  }
};

// A value as it stands in the binary form, before any type decides what it means.
struct TValue {
  uint8_t Type = vaNull;
  size_t Pos = 0;  // of the type byte
  int64_t Int = 0;
  std::string Str;  // strings as UTF-8, identifiers
  std::vector<std::string> Elements;
  std::vector<size_t> ElementPos;  // of each element's length byte
};

// `context` leads the message for a value type nothing here can read.
TValue ReadValue(TBinaryInput& in, const std::string& context);

struct THeader {
  uint8_t Flags = 0;
  int64_t Position = 0;
  std::string ClassName;
  std::string ObjectName;
  size_t ClassPos = 0;
  size_t NamePos = 0;
};

THeader ReadHeader(TBinaryInput& in);

std::string DisplayName(const TComponent& c);

// A colour type may list its names and its default with the unsigned value ($80000005) while
// the property reports the signed 32-bit one.
int64_t IdentValue(const TTypeInfo& t, int64_t v);

}  // namespace stream_format

}  // namespace bp
