// The text form of descriptions ("object Form1: TForm1 ... end") and its conversions to and from
// the binary form; no property tables are involved.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "framework/stream_format.h"
#include "framework/streaming.h"
#include "framework/utf8.h"

namespace bp {

using namespace stream_format;

namespace {

void AppendQuoted(std::string& out, std::string_view s) {
  if (s.empty()) {
    out += "''";
    return;
  }
  bool quoted = false;
  for (char ch : s) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 32 || c == 127) {
      if (quoted) out += '\'';
      quoted = false;
      out += '#';
      out += std::to_string(c);
    } else {
      if (!quoted) out += '\'';
      quoted = true;
      if (c == '\'') out += '\'';
      out += ch;
    }
  }
  if (quoted) out += '\'';
}

class TBinaryToText {
 public:
  explicit TBinaryToText(std::string_view bytes) : FIn(bytes) {}

  std::string Convert() {
    FIn.ReadSignature();
    Object(0);
    FIn.CheckTrailing();
    return std::move(FOut);
  }

 private:
  // Only what the text reader reads back may be written.
  static void CheckIdent(const std::string& s, const char* what, size_t pos) {
    if (!IsTextIdent(s)) Fail(std::string(what) + " " + Quote(s) + " is no identifier" + At(pos));
    if (IsKeyword(s)) Fail(std::string(what) + " " + Quote(s) + " is a keyword" + At(pos));
  }

  void Indent(int depth) { FOut.append(2 * static_cast<size_t>(depth), ' '); }

  void Object(int depth) {
    const THeader h = ReadHeader(FIn);
    CheckIdent(h.ClassName, "class name", h.ClassPos);
    if (!h.ObjectName.empty()) CheckIdent(h.ObjectName, "object name", h.NamePos);
    Indent(depth);
    FOut += (h.Flags & ffInherited) ? "inherited " : (h.Flags & ffInline) ? "inline " : "object ";
    if (!h.ObjectName.empty()) FOut += h.ObjectName + ": ";
    FOut += h.ClassName;
    if (h.Flags & ffChildPos) FOut += " [" + std::to_string(h.Position) + "]";
    FOut += '\n';
    for (;;) {
      const size_t pos = FIn.Pos();
      const std::string name = FIn.ReadShortString("a property name");
      if (name.empty()) break;
      CheckIdent(name, "property name", pos);
      const TValue v = ReadValue(FIn, "property " + Quote(name) + ": ");
      Indent(depth + 1);
      FOut += name + " = ";
      Value(v);
      FOut += '\n';
    }
    for (size_t pos = FIn.Pos(); !FIn.EndOfObjects(); pos = FIn.Pos()) {
      CheckNesting(depth + 1, At(pos));
      Object(depth + 1);
    }
    Indent(depth);
    FOut += "end\n";
  }

  void Value(const TValue& v) {
    switch (v.Type) {
      case vaInt8:
      case vaInt16:
      case vaInt32:
      case vaInt64:
        FOut += std::to_string(v.Int);
        return;
      case vaIdent:
        CheckIdent(v.Str, "identifier", v.Pos);
        FOut += v.Str;
        return;
      case vaFalse:
        FOut += "False";
        return;
      case vaTrue:
        FOut += "True";
        return;
      case vaNil:
        FOut += "nil";
        return;
      case vaSet:
        FOut += '[';
        for (size_t i = 0; i < v.Elements.size(); ++i) {
          CheckIdent(v.Elements[i], "set element", v.Pos);
          if (i) FOut += ", ";
          FOut += v.Elements[i];
        }
        FOut += ']';
        return;
      default:  // the string kinds; ReadValue refused everything else
        AppendQuoted(FOut, v.Str);
        return;
    }
  }

  TBinaryInput FIn;
  std::string FOut;
};

// ---- Text to binary ---------------------------------------------------------------------------

class TTextToBinary {
 public:
  // A UTF-8 byte-order mark at the start is skipped. Text in another encoding is named for
  // what it is rather than read as bytes that make no sense.
  explicit TTextToBinary(std::string_view text)
      : FText(text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text) {
    CheckEncoding(text);
    Advance();
  }

  std::string Convert() {
    FOut.Data.append(kSignature);
    Object(0);
    if (FTok.Kind != kEnd) Fail("unexpected text after the end of the root object" + Line());
    return std::move(FOut.Data);
  }

 private:
  enum TKind { kEnd, kIdent, kNumber, kString, kSymbol };
  struct TToken {
    TKind Kind = kEnd;
    std::string Text;  // identifier, or the string's bytes
    int64_t Number = 0;
    char Symbol = 0;
    int Line = 1;
  };

  void CheckEncoding(std::string_view text) const {
    using namespace std::string_view_literals;
    constexpr const char* kUtf8 = "; form descriptions are read as UTF-8: save it as UTF-8";
    if (text.starts_with("\xFF\xFE\0\0"sv) || text.starts_with("\0\0\xFE\xFF"sv))
      Fail(std::string("the text is UTF-32 (it starts with a UTF-32 byte-order mark)") + kUtf8);
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF"))
      Fail(std::string("the text is UTF-16 (it starts with a UTF-16 byte-order mark)") + kUtf8);
    if (text.size() >= 2 && (text[0] == '\0') != (text[1] == '\0'))
      Fail(std::string("the text looks like UTF-16 (a zero byte beside each of its first "
                       "characters)") +
           kUtf8);
    if (FText.starts_with("\xEF\xBB\xBF"))
      Fail("the text starts with a second UTF-8 byte-order mark (\\uFEFF) at line 1");
  }

  std::string Line() const { return " at line " + std::to_string(FTok.Line); }
  std::string LineNow() const { return " at line " + std::to_string(FLine); }

  bool More() const { return FPos < FText.size(); }
  unsigned char Ch(size_t ahead = 0) const {
    return FPos + ahead < FText.size() ? static_cast<unsigned char>(FText[FPos + ahead]) : 0;
  }

  void Advance() {
    while (More() && (Ch() == ' ' || Ch() == '\t' || Ch() == '\r' || Ch() == '\n')) {
      if (Ch() == '\n') ++FLine;
      ++FPos;
    }
    FTok = TToken{};
    FTok.Line = FLine;
    if (!More()) return;
    const unsigned char c = Ch();
    if (IsIdentStart(c)) {
      const size_t start = FPos;
      while (More() && IsIdentChar(Ch()))
        ++FPos;
      FTok.Kind = kIdent;
      FTok.Text = std::string(FText.substr(start, FPos - start));
    } else if (IsDigit(c) || (c == '-' && IsDigit(Ch(1))) || c == '$' ||
               (c == '-' && Ch(1) == '$')) {
      ScanNumber();
    } else if (c == '\'' || c == '#') {
      ScanString();
    } else if (std::strchr("=:[],+(){}<>", c) && c != 0) {
      FTok.Kind = kSymbol;
      FTok.Symbol = static_cast<char>(c);
      ++FPos;
    } else {
      const std::string shown =
          c >= 32 && c < 127 ? std::string(1, static_cast<char>(c)) : "#" + std::to_string(c);
      Fail("unexpected character '" + shown + "'" + LineNow());
    }
  }

  // Digits (or $ and hex digits), optionally negative, into an int64 without overflow.
  void ScanNumber() {
    const bool negative = Ch() == '-';
    if (negative) ++FPos;
    const bool hex = Ch() == '$';
    if (hex) ++FPos;
    const unsigned base = hex ? 16 : 10;
    uint64_t magnitude = 0;
    bool overflow = false;
    size_t digits = 0;
    for (;; ++FPos, ++digits) {
      const int digit = DigitValue(Ch(), hex);
      if (digit < 0) break;
      const auto d = static_cast<unsigned>(digit);
      if (magnitude > (std::numeric_limits<uint64_t>::max() - d) / base) overflow = true;
      magnitude = magnitude * base + d;
    }
    if (digits == 0) Fail("number expected" + LineNow());
    if (Ch() == '.' && IsDigit(Ch(1)))
      Fail("unsupported value (a floating-point number)" + LineNow());
    if (IsIdentChar(Ch())) Fail("bad number" + LineNow());
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    if (overflow || magnitude > limit) Fail("number out of range" + LineNow());
    FTok.Kind = kNumber;
    FTok.Number = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  }

  // Quoted pieces and #nn character codes, as many as stand together: 'a'#13#10'b'.
  void ScanString() {
    std::string s;
    for (;;) {
      if (Ch() == '\'' && More()) {
        ++FPos;
        for (;;) {
          if (!More() || Ch() == '\n' || Ch() == '\r') Fail("unterminated string" + LineNow());
          if (Ch() == '\'') {
            if (Ch(1) == '\'') {
              s += '\'';
              FPos += 2;
              continue;
            }
            ++FPos;
            break;
          }
          s += static_cast<char>(Ch());
          ++FPos;
        }
      } else if (Ch() == '#' && More()) {
        ++FPos;
        const bool hex = Ch() == '$';
        if (hex) ++FPos;
        uint32_t code = 0;
        size_t digits = 0;
        for (;; ++FPos, ++digits) {
          const int digit = DigitValue(Ch(), hex);
          if (digit < 0) break;
          code = code * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
          if (code > 0x10FFFF) Fail("character code out of range" + LineNow());
        }
        if (digits == 0) Fail("character code expected after #" + LineNow());
        // A surrogate is half of a UTF-16 pair, no character: refused here as in UTF-8.
        if (code >= 0xD800 && code <= 0xDFFF) {
          char unit[8];
          std::snprintf(unit, sizeof unit, "%04X", static_cast<unsigned>(code));
          Fail("character code #" + std::to_string(code) + " is a UTF-16 surrogate (U+" + unit +
               "), not a character" + LineNow());
        }
        // Codes up to 255 are bytes (UTF-8 text spelled out byte by byte); larger ones are
        // code points.
        if (code <= 255)
          s += static_cast<char>(code);
        else
          AppendUtf8(s, code);
      } else {
        break;
      }
    }
    if (const size_t bad = FindInvalidUtf8(s); bad != std::string::npos)
      Fail("invalid UTF-8 in a string (byte " + std::to_string(bad + 1) + " of it)" + LineNow());
    FTok.Kind = kString;
    FTok.Text = std::move(s);
  }

  bool IsSymbol(char c) const { return FTok.Kind == kSymbol && FTok.Symbol == c; }
  bool IsWord(std::string_view w) const { return FTok.Kind == kIdent && SameText(FTok.Text, w); }
  bool IsObjectStart() const { return IsWord("object") || IsWord("inherited") || IsWord("inline"); }

  std::string Describe() const {
    switch (FTok.Kind) {
      case kEnd:
        return "the end of the text";
      case kIdent:
        return Quote(FTok.Text);
      case kNumber:
        return "a number";
      case kString:
        return "a string";
      case kSymbol:
        return Quote(std::string(1, FTok.Symbol));
    }
    return "";
  }
  [[noreturn]] void Expected(const std::string& what) const {
    Fail(what + " expected but " + Describe() + " found" + Line());
  }

  // Keywords are never names: "object end: TX" would not read back.
  std::string Ident(const char* what) {
    if (FTok.Kind != kIdent || IsKeyword(FTok.Text)) Expected(what);
    std::string s = std::move(FTok.Text);
    if (s.size() > 255) Fail(std::string(what) + " is longer than 255 bytes" + Line());
    Advance();
    return s;
  }
  void Symbol(char c) {
    if (!IsSymbol(c)) Expected(Quote(std::string(1, c)));
    Advance();
  }

  void Object(int depth) {
    uint8_t flags = 0;
    if (IsWord("inherited"))
      flags = ffInherited;
    else if (IsWord("inline"))
      flags = ffInline;
    else if (!IsWord("object"))
      Expected("'object'");
    const int line = FTok.Line;
    Advance();
    std::string name, cls = Ident("object name");
    if (IsSymbol(':')) {
      Advance();
      name = std::move(cls);
      cls = Ident("class name");
    }
    int64_t position = 0;
    if (IsSymbol('[')) {
      Advance();
      if (FTok.Kind != kNumber) Expected("child position");
      position = FTok.Number;
      Advance();
      Symbol(']');
      flags |= ffChildPos;
    }
    if (flags) {
      FOut.Byte(0xF0 | flags);
      if (flags & ffChildPos) FOut.Integer(position);
    }
    FOut.ClassName(cls, "class name " + Quote(cls) + " at line " + std::to_string(line));
    FOut.ShortString(name, "object name");
    while (!IsObjectStart() && !IsWord("end")) {
      if (FTok.Kind == kEnd) Expected("'end'");
      const std::string prop = Ident("property name");
      FOut.ShortString(prop, "property name");
      Symbol('=');
      Value();
    }
    FOut.Byte(vaNull);
    while (!IsWord("end")) {
      if (!IsObjectStart()) Expected("'end'");
      CheckNesting(depth + 1, Line());
      Object(depth + 1);
    }
    Advance();
    FOut.Byte(vaNull);
  }

  void Value() {
    switch (FTok.Kind) {
      case kNumber:
        FOut.Integer(FTok.Number);
        Advance();
        return;
      case kIdent:
        if (IsKeyword(FTok.Text)) break;
        if (IsWord("True"))
          FOut.Byte(vaTrue);
        else if (IsWord("False"))
          FOut.Byte(vaFalse);
        else if (IsWord("nil"))
          FOut.Byte(vaNil);
        else
          return FOut.Ident(Ident("identifier"), "identifier");
        Advance();
        return;
      case kString: {
        const int line = FTok.Line;
        std::string s = std::move(FTok.Text);
        Advance();
        while (IsSymbol('+')) {
          Advance();
          if (FTok.Kind != kString) Expected("string");
          s += FTok.Text;
          Advance();
        }
        FOut.String(s, "string at line " + std::to_string(line));
        return;
      }
      case kSymbol:
        if (FTok.Symbol == '[') {
          Advance();
          FOut.Byte(vaSet);
          if (!IsSymbol(']')) {
            for (;;) {
              FOut.ShortString(Ident("set element"), "set element");
              if (!IsSymbol(',')) break;
              Advance();
            }
          }
          Symbol(']');
          FOut.Byte(0);
          return;
        }
        if (std::strchr("({<", FTok.Symbol)) Fail("unsupported value" + Line());
        break;
      default:
        break;
    }
    Expected("value");
  }

  std::string_view FText;
  size_t FPos = 0;
  int FLine = 1;
  TToken FTok;
  TBinaryOutput FOut;
};

}  // namespace

std::string ObjectBinaryToText(std::string_view bytes) {
  return TBinaryToText(bytes).Convert();
}

std::string ObjectTextToBinary(std::string_view text) {
  return TTextToBinary(text).Convert();
}

}  // namespace bp
