// SPDX-License-Identifier: MIT
// The text form of descriptions ("object Form1: TForm1 ... end") and its conversions to and from
// the binary form; no property tables are involved.
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "framework/stream_format.h"
#include "framework/streaming.h"
#include "framework/utf8.h"

namespace bp {

using namespace stream_format;

namespace {

// Converts between the two forms of a form description in both directions, working on names and
// values alone, without any live component. Going to text, one object at a time is read from the
// binary input and written indented, with its properties before its children. Going to binary, a
// tokenizer keeps one token of lookahead in FTok, and recursive parsing methods consume it and
// append bytes in the order the binary reader expects. Each converter serves one conversion, since
// Convert moves its output away. Names and strings are written so that the text parser accepts
// them again, and bad input on either side ends in an exception instead of partial output.
void AppendQuoted(std::string& out, std::string_view s) {
  if (s.empty()) {
    out += "''";
    return;
  }
  // Tells whether a quoted piece is open. Control characters close it and go out as decimal codes,
  // so a, CR, LF, b becomes 'a'#13#10'b'. Bytes from 128 up stay inside the quotes, which keeps
  // UTF-8 sequences whole.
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
      // A quote inside a piece is doubled, so it's comes out as 'it''s', and ScanString folds the
      // pair back into one.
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
    if (!IsTextIdent(s)) FailAt(std::string(what) + " " + Quote(s) + " is no identifier", pos);
    if (IsKeyword(s)) FailAt(std::string(what) + " " + Quote(s) + " is a keyword", pos);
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
      CheckNesting(depth + 1, pos);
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
  TTextToBinary(std::string_view text, TFormErrors* errors, std::vector<TTextMark>* marks)
      : FWhole(text),
        FText(text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text),
        FErrors(errors),
        FMarks(marks) {}

  std::string Convert() {
    try {
      CheckEncoding();
      FOut.Data.append(kSignature);
      Next();
      Object(0);
      if (FTok.Kind != kEnd) Error("unexpected text after the end of the root object", FTok.At);
    } catch (const EFormError& e) {
      if (!FErrors) throw;
      if (!FStopped) FErrors->Add(e);
      FBroken = true;
    } catch (const TStop&) {
      FBroken = true;
    }
    if (FBroken) return "";
    return std::move(FOut.Data);
  }

 private:
  enum TKind { kEnd, kIdent, kNumber, kString, kSymbol };
  struct TPos {
    int Line = 1;
    int Column = 1;
  };
  struct TToken {
    TKind Kind = kEnd;
    std::string Text;  // identifier, or the string's bytes
    int64_t Number = 0;
    char Symbol = 0;
    TPos At;
    bool FirstOnLine = false;  // nothing but blanks before it on its line
  };
  struct TStop {};  // no error more is collected

  [[noreturn]] static void Error(const std::string& what, TPos at, const std::string& after = "") {
    throw EFormError("form description: " + what + " at line " + std::to_string(at.Line) +
                         ", column " + std::to_string(at.Column) + after,
                     what + after, EFormError::kNoByte, at.Line, at.Column);
  }

  // The text as a whole is in another encoding: said without a place, which would be none.
  [[noreturn]] static void EncodingError(const std::string& what) {
    throw EFormError("form description: " + what, what, EFormError::kNoByte, 1, 1);
  }

  void CheckEncoding() const {
    using namespace std::string_view_literals;
    const std::string_view text = FWhole;
    constexpr const char* kUtf8 = "; form descriptions are read as UTF-8: save it as UTF-8";
    if (text.starts_with("\xFF\xFE\0\0"sv) || text.starts_with("\0\0\xFE\xFF"sv))
      EncodingError(std::string("the text is UTF-32 (it starts with a UTF-32 byte-order mark)") +
                    kUtf8);
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF"))
      EncodingError(std::string("the text is UTF-16 (it starts with a UTF-16 byte-order mark)") +
                    kUtf8);
    if (text.size() >= 2 && (text[0] == '\0') != (text[1] == '\0'))
      EncodingError(std::string("the text looks like UTF-16 (a zero byte beside each of its "
                                "first characters)") +
                    kUtf8);
    if (FText.starts_with("\xEF\xBB\xBF"))
      Error("the text starts with a second UTF-8 byte-order mark (\\uFEFF)", {1, 1});
  }

  // The place of a byte of the current line: its column counts characters (a malformed byte as
  // one), each tab one. Counted on from the last place asked for, so a line is counted once.
  TPos PosOf(size_t offset) {
    if (FColumnFrom < FLineStart || offset < FColumnFrom) {
      FColumnFrom = FLineStart;
      FColumn = 1;
    }
    while (FColumnFrom < offset && FColumnFrom < FText.size()) {
      NextCodePoint(FText, FColumnFrom);
      ++FColumn;
    }
    return {FLine, FColumn};
  }
  TPos Here() { return PosOf(FPos); }

  bool More() const { return FPos < FText.size(); }
  // Past the end this yields 0, so callers can look ahead without a bounds check. A real zero byte
  // looks the same, and More tells the two apart.
  unsigned char Ch(size_t ahead = 0) const {
    return FPos + ahead < FText.size() ? static_cast<unsigned char>(FText[FPos + ahead]) : 0;
  }

  void Advance() {
    FLexFailed = true;
    bool first = FPos == 0;
    while (More() && (Ch() == ' ' || Ch() == '\t' || Ch() == '\r' || Ch() == '\n')) {
      if (Ch() == '\n') {
        ++FLine;
        FLineStart = FPos + 1;
        first = true;
      }
      ++FPos;
    }
    FTok = TToken{};
    FTok.At = Here();
    FTok.FirstOnLine = first;
    if (More()) Scan();
    FLexFailed = false;
  }

  void Scan() {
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
      Error("unexpected character '" + shown + "'", Here());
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
    if (digits == 0) Error("number expected", FTok.At);
    if (Ch() == '.' && IsDigit(Ch(1)))
      Error("unsupported value (a floating-point number)", FTok.At);
    if (IsIdentChar(Ch())) Error("bad number", FTok.At);
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    if (overflow || magnitude > limit) Error("number out of range", FTok.At);
    FTok.Kind = kNumber;
    FTok.Number = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  }

  // Quoted pieces and #nn character codes, as many as stand together: 'a'#13#10'b'.
  void ScanString() {
    std::string s;
    struct TPiece {
      size_t From;    // in s
      size_t Source;  // in the text: after the opening quote, or the '#'
      bool Quoted;
    };
    std::vector<TPiece> pieces;
    for (;;) {
      if (Ch() == '\'' && More()) {
        const size_t open = FPos++;
        pieces.push_back({s.size(), FPos, true});
        for (;;) {
          if (!More() || Ch() == '\n' || Ch() == '\r') Error("unterminated string", PosOf(open));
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
        const size_t hash = FPos++;
        pieces.push_back({s.size(), hash, false});
        const bool hex = Ch() == '$';
        if (hex) ++FPos;
        uint32_t code = 0;
        size_t digits = 0;
        for (;; ++FPos, ++digits) {
          const int digit = DigitValue(Ch(), hex);
          if (digit < 0) break;
          code = code * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
          if (code > 0x10FFFF) Error("character code out of range", PosOf(hash));
        }
        if (digits == 0) Error("character code expected after #", PosOf(hash));
        // A surrogate is half of a UTF-16 pair, no character: refused here as in UTF-8.
        if (code >= 0xD800 && code <= 0xDFFF) {
          char unit[8];
          std::snprintf(unit, sizeof unit, "%04X", static_cast<unsigned>(code));
          Error("character code #" + std::to_string(code) + " is a UTF-16 surrogate (U+" + unit +
                    "), not a character",
                PosOf(hash));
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
    if (const size_t bad = FindInvalidUtf8(s); bad != std::string::npos) {
      // The place of the bad byte: in the quoted piece it stands in, or the code giving it.
      size_t k = pieces.size() - 1;
      while (k > 0 && pieces[k].From > bad)
        --k;
      size_t source = pieces[k].Source;
      if (pieces[k].Quoted)
        for (size_t n = pieces[k].From; n < bad; ++n)
          source += FText[source] == '\'' ? 2 : 1;
      Error("invalid UTF-8 in a string (byte " + std::to_string(bad + 1) + " of it)",
            PosOf(source));
    }
    FTok.Kind = kString;
    FTok.Text = std::move(s);
  }

  // ---- Errors collected ----

  // With errors collected, an error of what f reads is collected and false returned; the
  // caller goes on after it (Resync).
  template <class F>
  bool Recover(F&& f) {
    if (!FErrors) {
      f();
      return true;
    }
    try {
      f();
      return true;
    } catch (const EFormError& e) {
      Note(e);
      return false;
    }
  }

  void Note(const EFormError& e) {
    if (!FErrors->Add(e)) {
      FStopped = true;
      throw TStop{};
    }
    // Past the end of the text nothing more can be found; every enclosing object would only
    // say again that its 'end' is missing.
    if (!FLexFailed && FTok.Kind == kEnd) throw TStop{};
  }

  // The next token; with errors collected, a line the lexer cannot read is collected and
  // passed over.
  void Next() {
    for (;;) {
      if (!FErrors) return Advance();
      try {
        return Advance();
      } catch (const EFormError& e) {
        // The line passed over may have begun or ended an object.
        FBroken = true;
        Note(e);
        SkipLine();
      }
    }
  }

  void SkipLine() {
    while (More() && Ch() != '\n')
      ++FPos;
  }

  // After an error in what began on line `start`: on with the first token that begins a later
  // line (the next property, object or end), so one mistake is said once.
  void Resync(int start) {
    if (!FLexFailed && (FTok.Kind == kEnd || (FTok.FirstOnLine && FTok.At.Line > start))) return;
    SkipLine();
    Next();
  }

  void Mark(TPos at) {
    if (FMarks) FMarks->push_back({FOut.Data.size(), at.Line, at.Column});
  }

  // ---- The grammar ----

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
    Error(what + " expected but " + Describe() + " found", FTok.At);
  }

  // Keywords are never names: "object end: TX" would not read back.
  std::string Ident(const char* what) {
    if (FTok.Kind != kIdent || IsKeyword(FTok.Text)) Expected(what);
    std::string s = std::move(FTok.Text);
    if (s.size() > 255) Error(std::string(what) + " is longer than 255 bytes", FTok.At);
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
    const TPos keyword = FTok.At;
    std::string name, cls;
    TPos namePos, classPos;
    int64_t position = 0;
    const bool header = Recover([&] {
      Advance();
      namePos = classPos = FTok.At;
      cls = Ident("object name");
      if (IsSymbol(':')) {
        Advance();
        name = std::move(cls);
        classPos = FTok.At;
        cls = Ident("class name");
      }
      // Its length byte must stay below $F0, which starts the flags of an object.
      if (cls.size() >= 0xF0)
        Error("class name " + Quote(cls) +
                  " is 240 bytes or longer, more than an object header holds",
              classPos);
      if (IsSymbol('[')) {
        Advance();
        if (FTok.Kind != kNumber) Expected("child position");
        position = FTok.Number;
        Advance();
        Symbol(']');
        flags |= ffChildPos;
      }
    });
    if (header) {
      Mark(keyword);
      if (flags) {
        FOut.Byte(0xF0 | flags);
        if (flags & ffChildPos) FOut.Integer(position);
      }
      Mark(classPos);
      FOut.ClassName(cls, "class name");
      Mark(namePos);
      FOut.ShortString(name, "object name");
    } else {
      FBroken = true;
      Resync(keyword.Line);
    }
    for (;;) {
      if (IsObjectStart() || IsWord("end")) break;
      if (FTok.Kind == kEnd) Expected("'end'");
      // A malformed property is left out of the binary form, so that the rest may be read.
      const int start = FTok.At.Line;
      const size_t size = FOut.Data.size(), marked = FMarks ? FMarks->size() : 0;
      if (!Recover([&] { Property(); })) {
        FOut.Data.resize(size);
        if (FMarks) FMarks->resize(marked);
        Resync(start);
      }
    }
    FOut.Byte(vaNull);
    while (!IsWord("end")) {
      if (FTok.Kind == kEnd) Expected("'end'");
      if (!IsObjectStart()) {
        // A property after the children, or anything else: said, and passed over.
        const int start = FTok.At.Line;
        Recover([&] { Expected("'end'"); });
        Resync(start);
        continue;
      }
      if (depth + 1 >= kMaxDepth) Error(NestingError(), FTok.At);
      Object(depth + 1);
    }
    Next();
    FOut.Byte(vaNull);
  }

  void Property() {
    const TPos at = FTok.At;
    const std::string prop = Ident("property name");
    Mark(at);
    FOut.ShortString(prop, "property name");
    Symbol('=');
    Value();
  }

  void Value() {
    Mark(FTok.At);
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
        const TPos at = FTok.At;
        std::string s = std::move(FTok.Text);
        Advance();
        while (IsSymbol('+')) {
          Advance();
          if (FTok.Kind != kString) Expected("string");
          s += FTok.Text;
          Advance();
        }
        if (s.size() > std::numeric_limits<uint32_t>::max()) Error("string is too long", at);
        FOut.String(s, "string");
        return;
      }
      case kSymbol:
        if (FTok.Symbol == '[') {
          Advance();
          FOut.Byte(vaSet);
          if (!IsSymbol(']')) {
            for (;;) {
              Mark(FTok.At);
              FOut.ShortString(Ident("set element"), "set element");
              if (!IsSymbol(',')) break;
              Advance();
            }
          }
          Symbol(']');
          FOut.Byte(0);
          return;
        }
        if (std::strchr("({<", FTok.Symbol)) Error("unsupported value", FTok.At);
        break;
      default:
        break;
    }
    Expected("value");
  }

  std::string_view FWhole;
  std::string_view FText;
  TFormErrors* FErrors;
  std::vector<TTextMark>* FMarks;
  size_t FPos = 0;
  int FLine = 1;
  size_t FLineStart = 0;
  size_t FColumnFrom = 0;  // where the column was last counted to, on the current line
  int FColumn = 1;
  TToken FTok;
  bool FLexFailed = false;  // the lexer stopped within the current token
  bool FStopped = false;    // the errors collected are past their limit
  bool FBroken = false;     // what was converted is no whole description
  TBinaryOutput FOut;
};

}  // namespace

std::string ObjectBinaryToText(std::string_view bytes) {
  return TBinaryToText(bytes).Convert();
}

std::string ObjectTextToBinary(std::string_view text) {
  return TTextToBinary(text, nullptr, nullptr).Convert();
}

std::string ObjectTextToBinary(std::string_view text, TFormErrors& errors,
                               std::vector<TTextMark>* marks) {
  if (marks) marks->clear();
  return TTextToBinary(text, &errors, marks).Convert();
}

}  // namespace bp
