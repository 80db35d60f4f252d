// SPDX-License-Identifier: MIT
// The text form of descriptions and its conversions to and from the binary form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/streaming.h"
#include "tests/stream_fixture.h"

using namespace bp;

namespace {

// ---- Text form --------------------------------------------------------------------------------

TEST_F(StreamingTest, TextValuesConvertBothWays) {
  using namespace std::string_literals;
  // Text is just what stands after "P = ", and Value the type byte with its payload. The loop adds
  // the object around both.
  struct TCase {
    std::string Text;
    std::string Value;
  };
  // The s suffix matters: without it each literal would end at its first zero byte. Literals are
  // split where the next letter is a hex digit, since "\x09c" would read as one escape. Integers
  // are little-endian behind a type byte that tells their width: 40000 is 0x9C40, so 04 is
  // followed by 40 9c 00 00. A string of 255 bytes still fits the one-byte length of type 06,
  // while 300 (0x12C) needs type 0c and the four-byte length 2c 01 00 00. A set is a run of short
  // strings closed by an empty one.
  const std::vector<TCase> cases = {
      {"0", "\x02\x00"s},
      {"-1", "\x02\xff"s},
      {"-129", "\x03\x7f\xff"s},
      {"40000", "\x04\x40\x9c\x00\x00"s},
      {"-9223372036854775808", "\x13\x00\x00\x00\x00\x00\x00\x00\x80"s},
      {"9223372036854775807", "\x13\xff\xff\xff\xff\xff\xff\xff\x7f"s},
      {"True", "\x09"s},
      {"False", "\x08"s},
      {"nil", "\x0d"s},
      {"clBtnFace",
       "\x07\x09"
       "clBtnFace"s},
      {"Form2.Button1",
       "\x07\x0d"
       "Form2.Button1"s},
      {"''", "\x06\x00"s},
      {"'it''s'", "\x06\x04it's"s},
      {"''''", "\x06\x01'"s},
      {"'a'#13#10'b'",
       "\x06\x04"
       "a\r\nb"s},
      {"#9", "\x06\x01\t"s},
      {"#0'x'#127", "\x06\x03\0x\x7f"s},
      {"'gr\xC3\xB6\xC3\x9F"
       "e'",
       "\x06\x07gr\xC3\xB6\xC3\x9F"
       "e"s},
      {"'" + std::string(255, 'y') + "'", "\x06\xff" + std::string(255, 'y')},
      {"'" + std::string(300, 'x') + "'", "\x0c\x2c\x01\x00\x00"s + std::string(300, 'x')},
      {"[]", "\x0b\x00"s},
      {"[fsBold]",
       "\x0b\x06"
       "fsBold\x00"s},
      {"[fsBold, fsItalic]",
       "\x0b\x06"
       "fsBold\x08"
       "fsItalic\x00"s},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text.substr(0, 40));
    // The layout has to be the one the converter itself produces, two spaces of indent and a final
    // line break, because the text is compared byte for byte below.
    const std::string text = "object A: TX\n  P = " + c.Text + "\nend\n";
    // After the signature come the length-prefixed class name and object name, then the property
    // name and its value. Of the two closing zeros, the first ends the property list and the
    // second ends the list of children.
    const std::string bytes =
        "TPF0\x02TX\x01"
        "A\x01P"s +
        c.Value + "\0\0"s;
    // Each direction is checked against the fixed expectation and not against the other, so a
    // mistake made alike in both converters cannot cancel out.
    EXPECT_EQ(ObjectTextToBinary(text), bytes);
    EXPECT_EQ(ObjectBinaryToText(bytes), text);
  }
}

TEST_F(StreamingTest, TextObjectHeadersConvertBothWays) {
  using namespace std::string_literals;
  // Here whole descriptions are paired, since it is the header and the nesting that vary.
  struct TCase {
    std::string Text;
    std::string Bytes;
  };
  // A plain object has no prefix byte. Otherwise one with the high bits 0xF0 comes before the
  // class name: 1 marks inherited, 4 inline and 2 a child position, so inline with a position
  // gives 0xF6. The position follows as an ordinary integer value: -300 is 0xFED4, hence 03 d4 fe.
  // An object without a name still has a name field, of length zero. In the nested case C is
  // followed by three zeros: two close C itself and the third ends B's children. After D the third
  // ends the root's children.
  const TCase cases[] = {
      {"object A: TX\nend\n",
       "TPF0\x02TX\x01"
       "A\0\0"s},
      {"object TX\nend\n", "TPF0\x02TX\x00\0\0"s},
      {"inherited A: TX\nend\n",
       "TPF0\xF1\x02TX\x01"
       "A\0\0"s},
      {"inline A: TX\nend\n",
       "TPF0\xF4\x02TX\x01"
       "A\0\0"s},
      {"object A: TX [2]\nend\n",
       "TPF0\xF2\x02\x02\x02TX\x01"
       "A\0\0"s},
      {"inline A: TX [-300]\nend\n",
       "TPF0\xF6\x03\xd4\xfe\x02TX\x01"
       "A\0\0"s},
      {"object A: TX\n  object B: TY\n    Q = 1\n    object C: TZ\n    end\n  end\n"
       "  object D: TY\n  end\nend\n",
       "TPF0\x02TX\x01"
       "A\0\x02TY\x01"
       "B\x01Q\x02\x01\0\x02TZ\x01"
       "C\0\0\0\x02TY\x01"
       "D\0\0\0"s},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(ObjectTextToBinary(c.Text), c.Bytes);
    EXPECT_EQ(ObjectBinaryToText(c.Bytes), c.Text);
  }
}

TEST_F(StreamingTest, TextIsReadLeniently) {
  // Canonical is what the text looks like after a trip through the binary form, where the freedom
  // of the input is gone.
  struct TCase {
    std::string Text;
    std::string Canonical;
  };
  const std::string head = "object A: TX\n  P = ";
  const std::string tail = "\nend\n";
  // Keywords match in any case, and blanks, tabs and line breaks only separate tokens, so END may
  // share a line with a value. Pieces joined by + become one string: the two runs of 200 letters
  // come back as a single literal of 400. #$41#66 is 65 and 66, printed as 'AB', while #8364 is
  // U+20AC and becomes the three bytes E2 82 AC.
  const TCase cases[] = {
      {"object A: TX\r\n  P = 'ab' +\r\n    'cd'\r\nend\r\n", head + "'abcd'" + tail},
      {"OBJECT A : TX\n\tP=true END", head + "True" + tail},
      {head + "[ a ,b ]" + tail, head + "[a, b]" + tail},
      {head + "$FF" + tail, head + "255" + tail},
      {head + "-$10" + tail, head + "-16" + tail},
      {head + "#$41#66" + tail, head + "'AB'" + tail},
      {head + "#8364" + tail, head + "'\xE2\x82\xAC'" + tail},
      {head + "'x' + #10 + 'y'" + tail, head + "'x'#10'y'" + tail},
      {head + "'" + std::string(200, 'a') + "' +\n    '" + std::string(200, 'b') + "'" + tail,
       head + "'" + std::string(200, 'a') + std::string(200, 'b') + "'" + tail},
      {"  object A: TX\n  end  \n\n", "object A: TX\nend\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text.substr(0, 40));
    EXPECT_EQ(ObjectBinaryToText(ObjectTextToBinary(c.Text)), c.Canonical);
  }
}

TEST_F(StreamingTest, ByteOrderMarkAndTheLongestClassNameAreAccepted) {
  // The mark is skipped on reading and is not written back.
  EXPECT_EQ(ObjectBinaryToText(ObjectTextToBinary("\xEF\xBB\xBFobject A: TX\nend\n")),
            "object A: TX\nend\n");
  // The name has 1 + 238 = 239 bytes. One more would make the length byte 240, or 0xF0, which
  // falls into the range used by the prefix bytes for inherited, inline and positioned objects, so
  // a reader could not tell the two apart.
  const std::string longest = "object A: T" + std::string(238, 'x') + "\nend\n";
  EXPECT_EQ(ObjectBinaryToText(ObjectTextToBinary(longest)), longest);
  // Letters beyond ASCII stay inside the quotes as UTF-8 and are not turned into # codes.
  EXPECT_EQ(
      ObjectBinaryToText(ObjectTextToBinary("object A: TX\n  P = 'gr\xC3\xBC\xC3\x9F'\nend\n")),
      "object A: TX\n  P = 'gr\xC3\xBC\xC3\x9F'\nend\n");
}

TEST_F(StreamingTest, MalformedTextRaisesWithALine) {
  // Line is where the offending token stands, which can be after the statement it belongs to: for
  // "P =" followed by "end" on the next line it is 3, not 2. An unterminated string is reported
  // where it opens.
  struct TCase {
    std::string Text;
    std::string Mention;
    int Line;
  };
  std::string deep = "object A: TX\n";
  for (int i = 0; i < 70; ++i)
    deep += "object B: TX\n";
  for (int i = 0; i < 71; ++i)
    deep += "end\n";
  // 9223372036854775808 is one above the largest 64-bit value, although the same digits with a
  // minus sign are accepted. Byte positions in strings count from 1 over the joined value: in
  // 'ok'#200 the lone byte 0xC8 comes third. An identifier of 256 bytes no longer fits a one-byte
  // length. Names quoted in messages are cut after 64 characters, so the class name shows T and 63
  // x's, and the name of 100000 letters cannot flood the message.
  const TCase cases[] = {
      {"", "'object' expected", 1},
      {"thing A: TX\nend\n", "'object' expected but 'thing' found", 1},
      {"object A: TX\n  P = 'abc\nend\n", "unterminated string", 2},
      {"object A: TX\n  P = 'abc", "unterminated string", 2},
      {"object A: TX\n  P = 1\n", "'end' expected but the end of the text found", 3},
      {"object A: TX\n  P = @\nend\n", "unexpected character '@'", 2},
      {"object A: TX\n  P = 99999999999999999999\nend\n", "number out of range", 2},
      {"object A: TX\n  P = 9223372036854775808\nend\n", "number out of range", 2},
      {"object A: TX\n  P = 1.5\nend\n", "floating-point", 2},
      {"object A: TX\n  P = 12ab\nend\n", "bad number", 2},
      {"object A: TX\n  P 1\nend\n", "'=' expected", 2},
      {"object A: TX\n  P =\nend\n", "value expected but 'end' found", 3},
      {"object A: TX\n  object B: TY\n  end\n  P = 1\nend\n", "'end' expected but 'P' found", 4},
      {"object A: TX\nend\nfoo\n", "after the end of the root object", 3},
      {"object A: TX\n  P = [a, b\nend\n", "']' expected but 'end' found", 3},
      {"object A: TX\n  P = [a, 'b']\nend\n", "set element expected", 2},
      {"object A: TX\n  P = (1 2)\nend\n", "unsupported value", 2},
      {"object A: TX\n  P = 'a' +\nend\n", "string expected", 3},
      {"object A: TX\n  P = #\nend\n", "character code expected", 2},
      {"object A: TX\n  P = #1114112\nend\n", "character code out of range", 2},
      {"object A: \nend\n", "class name expected", 2},
      {"object A: TX [x]\nend\n", "child position expected", 1},
      {"object A: TX\n  P = " + std::string(256, 'i') + "\nend\n", "longer than 255", 2},
      {"object A: TX\n  P = \x01\nend\n", "unexpected character '#1'", 2},
      {deep, "nested deeper than 64", 65},
      {"object A: TX\n  P = 'a\xC3'\nend\n", "invalid UTF-8 in a string (byte 2 of it)", 2},
      {"object A: TX\n  P = 'ok'#200\nend\n", "invalid UTF-8 in a string (byte 3 of it)", 2},
      // A surrogate is refused as a character code as it is in UTF-8.
      {"object A: TX\n  Caption = #55296\nend\n",
       "character code #55296 is a UTF-16 surrogate (U+D800), not a character", 2},
      {"object A: TX\n  Caption = 'a'#$DFFF\nend\n",
       "character code #57343 is a UTF-16 surrogate (U+DFFF), not a character", 2},
      {"object A: TX\n  Caption = '\xED\xA0\x80'\nend\n",
       "invalid UTF-8 in a string (byte 1 of it)", 2},
      // What cannot be printed is shown escaped.
      {"object A: TX\n  Capt\xFFion = 1\n  P = @\nend\n", "unexpected character '@'", 3},
      {"object A: TX\n  object B: TY\n  end\n  Capt\xFFion = 1\nend\n",
       "'end' expected but 'Capt\\xffion' found", 4},
      {"object A: TX\n  object B: TY\n  end\n  \xEF\xBB\xBFP = 1\nend\n",
       "'end' expected but '\\uFEFFP' found", 4},
      {"object A: T" + std::string(239, 'x') + "\nend\n",
       "class name 'T" + std::string(63, 'x') + "\u2026' is 240 bytes or longer", 1},
      {"object A: TX\n  object B: TY\n  end\n  " + std::string(100000, 'q') + " = 1\nend\n",
       "'end' expected but '" + std::string(64, 'q') + "\u2026' found", 4},
  };
  for (const TCase& c : cases) {
    // Cut short because one of the inputs is over 100000 bytes long.
    SCOPED_TRACE(c.Text.substr(0, 60));
    try {
      ObjectTextToBinary(c.Text);
      ADD_FAILURE() << "no error";
    } catch (const EFormError& e) {
      const std::string m = e.what();
      // Searching backwards from position 0 can match at the very start alone, which makes this a
      // "starts with" test.
      EXPECT_EQ(m.rfind(kPrefix, 0), 0u) << m;
      EXPECT_NE(m.find(c.Mention), std::string::npos) << m;
      EXPECT_NE(m.find("at line " + std::to_string(c.Line)), std::string::npos) << m;
    }
  }
}

// Text in another encoding, or with a second byte-order mark, is named for what it is.
TEST_F(StreamingTest, TextInAnotherEncodingIsNamed) {
  using namespace std::string_literals;
  // Plain ASCII in which a zero byte follows each character, as little-endian UTF-16 has it. The
  // case without a mark can be recognised by these zeros alone.
  const std::string utf16 = "o\0b\0j\0e\0c\0t\0 \0A\0:\0 \0T\0X\0\n\0e\0n\0d\0\n\0"s;
  struct TCase {
    const char* Name;
    std::string Text;
    std::string Message;
  };
  // The UTF-32 LE mark FF FE 00 00 begins with the UTF-16 LE mark FF FE, so the longer one has to
  // be tried first or that input would be named UTF-16. Of the two UTF-8 marks the first is
  // skipped as usual and the second is reported.
  const TCase cases[] = {
      {"UTF-16 LE", "\xFF\xFE"s + utf16,
       "the text is UTF-16 (it starts with a UTF-16 byte-order mark); form descriptions are read "
       "as UTF-8: save it as UTF-8"},
      {"UTF-16 BE", "\xFE\xFF\0o\0b"s,
       "the text is UTF-16 (it starts with a UTF-16 byte-order mark)"},
      {"UTF-16 without a mark", utf16, "the text looks like UTF-16"},
      {"UTF-32 LE", "\xFF\xFE\0\0o\0\0\0"s, "the text is UTF-32"},
      {"UTF-32 BE", "\0\0\xFE\xFF\0\0\0o"s, "the text is UTF-32"},
      {"two UTF-8 marks", "\xEF\xBB\xBF\xEF\xBB\xBFobject A: TX\nend\n",
       "the text starts with a second UTF-8 byte-order mark (\\uFEFF) at line 1"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      ObjectTextToBinary(c.Text);
      ADD_FAILURE() << "no error";
    } catch (const EFormError& e) {
      const std::string m = e.what();
      // The message must follow the prefix directly, but text may come after it, so most cases
      // give just its beginning.
      EXPECT_EQ(m.rfind(std::string(kPrefix) + c.Message, 0), 0u) << m;
    }
  }
}

TEST_F(StreamingTest, EveryTruncatedTextRaises) {
  TTestRoot source;
  Populate(source);
  // Starting from a populated tree makes the cuts fall inside many kinds of token: strings, sets,
  // numbers, dotted names and nested ends.
  const std::string text = ObjectBinaryToText(WriteRootComponent(source));
  // Only the final line break may go.
  for (size_t n = 0; n + 1 < text.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_THROW(ObjectTextToBinary(std::string_view(text.data(), n)), EFormError);
  }
}

TEST_F(StreamingTest, MalformedBinaryRaisesInTheTextConverter) {
  using namespace std::string_literals;
  // Wraps one property in an otherwise valid object. With a one-letter name the value's type byte
  // lies at offset 11: 4 bytes of signature, 3 of class name, 2 of object name and 2 of property
  // name.
  const auto prop = [](const std::string& name, const std::string& value) {
    return "TPF0\x02TX\x01"
           "A"s +
           Short(name) + value + "\0\0"s;
  };
  struct TCase {
    std::string Bytes;
    std::string Mention;
  };
  // Offsets in the messages count from 0. For the short string at 11, the length is at 12 and the
  // text starts at 13, so the FF after "ab" is byte 15. The long form has four length bytes, which
  // puts its first character at 16. A length of FF FF FF FF claims more than the input holds and
  // must end as a truncation. Names such as "end" or "a=b" fit the binary form but would be read
  // differently as text, so the converter refuses them.
  const TCase cases[] = {
      {"TPF", "truncated at byte 3 (reading the signature)"},
      {"XPF0\x02TX\x01"
       "A\0\0"s,
       "bad signature"},
      {prop("P", "\x05"s + std::string(10, '\0')),
       "property 'P': unsupported value (type 5) at byte 11"},
      {prop("P", "\x01\x00"s), "unsupported value (type 1)"},
      {prop("P",
            "\x07\x03"
            "a b"s),
       "identifier 'a b' is no identifier"},
      {prop("P", "\x0b\x01-\x00"s), "set element '-'"},
      {prop("end", "\x02\x01"s), "property name 'end' is a keyword"},
      {prop("a=b", "\x02\x01"s), "property name 'a=b'"},
      {"TPF0\x00\x01"
       "A\0\0"s,
       "class name expected at byte 4"},
      {"TPF0\x02TX\x01"
       "A\0\0x"s,
       "unexpected data after the root object at byte 11"},
      {"TPF0\x02TX\x01"
       "A\0\0\0\0"s,
       ""},
      {"TPF0\x02TX\x04"
       "A\0\0"s,
       "truncated at byte 11 (reading an object name)"},
      {prop("P", "\x0c\xff\xff\xff\xff"s), "truncated"},
      {prop("P", "\x12\xff\xff\xff\xff"s), "truncated"},
      {prop("P",
            "\x06\x03"
            "ab\xFF"s),
       "invalid UTF-8 in a string at byte 15"},
      {prop("P", "\x0c\x02\x00\x00\x00\xC3("s), "invalid UTF-8 in a string at byte 16"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Mention);
    // An empty Mention marks the input that must be accepted: zero bytes after the root object are
    // padding, whereas the 'x' in an earlier case is not.
    if (c.Mention.empty()) {
      EXPECT_EQ(ObjectBinaryToText(c.Bytes), "object A: TX\nend\n");
      continue;
    }
    try {
      ObjectBinaryToText(c.Bytes);
      ADD_FAILURE() << "no error";
    } catch (const EFormError& e) {
      const std::string m = e.what();
      EXPECT_EQ(m.rfind(kPrefix, 0), 0u) << m;
      EXPECT_NE(m.find(c.Mention), std::string::npos) << m;
    }
  }
}

TEST_F(StreamingTest, DemoFormConvertsToItsKnownSize) {
  const std::string text =
      "object Form1: TForm1\n"
      "  Left = 890\n"
      "  Height = 227\n"
      "  Top = 111\n"
      "  Width = 372\n"
      "  Caption = 'Form1'\n"
      "  ClientHeight = 227\n"
      "  ClientWidth = 372\n"
      "  OnCreate = FormCreate\n"
      "  Position = poScreenCenter\n"
      "  LCLVersion = '0.9.28.2'\n"
      "  object Button1: TButton\n"
      "    Left = 272\n"
      "    Height = 25\n"
      "    Top = 88\n"
      "    Width = 75\n"
      "    Caption = 'Button1'\n"
      "    OnClick = Button1Click\n"
      "    TabOrder = 0\n"
      "  end\n"
      "end\n";
  const std::string bytes = ObjectTextToBinary(text);
  // A size that can be added up by hand: "Left = 890" takes 8 bytes, 5 for the name with its
  // length and 3 for the value, because 890 needs two bytes behind its type. Height = 227 also
  // needs two, since one signed byte ends at 127. The last three zeros close the button's
  // properties, the button's children and the form's children.
  EXPECT_EQ(bytes.size(), 264u);
  EXPECT_EQ(ObjectBinaryToText(bytes), text);
}

}  // namespace
