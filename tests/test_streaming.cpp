/*
 * Checks both directions of component streaming: objects become binary descriptions, the binary
 * converts to text and back, and readers rebuild the objects, their names, owners, parents and
 * events. Most tests build a small tree under a stack-held root, write it, then compare exact
 * text, exact bytes or a second tree read from those bytes. The failure tests feed values or
 * descriptions that must raise EFormError and then check that nothing half-built stays behind.
 * Counters and logs shared with the fixture, such as gLiveItems and gLoadedLog, show what was
 * freed and when loading finished.
 */
#include "framework/streaming.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "framework/utf8.h"
#include "tests/stream_fixture.h"

namespace {

// ---- Writing and reading components -----------------------------------------------------------

TEST_F(StreamingTest, DefaultsAreLeftOutAndOrdinalsWithoutDefaultAlwaysWritten) {
  // A freshly made tree is the sharpest probe for defaults. Left, Big and Options carry no
  // default, so they appear even at 0 and []; Size, Visible, Color and the rest still hold theirs
  // and stay out, as do Caption and Top on the root.
  TTestRoot root;
  root.SetName("Root");
  root.Child1 = AddItem(root, &root, "Child1");
  EXPECT_EQ(ObjectBinaryToText(WriteRootComponent(root)),
            "object Root: TTestRoot\n"
            "  object Child1: TTestItem\n"
            "    Left = 0\n"
            "    Big = 0\n"
            "    Options = []\n"
            "  end\n"
            "end\n");
}

// The expected text fixes the order as well as the spelling: a component's own properties come
// first, in table order, and its nested objects follow them. A sub-object has no block of its own
// and shows up as dotted names such as Font.Size. A colour may appear by name (clRed) or as a
// plain number, 65280 being 0x00FF00.
TEST_F(StreamingTest, EveryKindIsWrittenAsItsTextShows) {
  TTestRoot root;
  Populate(root);
  EXPECT_EQ(ObjectBinaryToText(WriteRootComponent(root)),
            "object Root: TTestRoot\n"
            "  Caption = 'Main'\n"
            "  Top = 7\n"
            "  object Child1: TTestItem\n"
            "    Left = -129\n"
            "    Size = 3\n"
            "    TabOrder = 4\n"
            "    Big = 0\n"
            "    Align = taClient\n"
            "    Visible = False\n"
            "    Options = [toBold, toFramed]\n"
            "    Caption = 'it''s'\n"
            "    Color = clRed\n"
            "    OnClick = Clicked\n"
            "    Font.Size = 12\n"
            "    Font.Name = 'Sans'\n"
            "    Hint = 'tip'\n"
            "    Weight = 9\n"
            "    Buddy = Child2\n"
            "    object Inner: TTestItem\n"
            "      Left = 0\n"
            "      Big = 0\n"
            "      Options = []\n"
            "      Caption = 'a'#13#10'b'\n"
            "    end\n"
            "  end\n"
            "  object Child2: TTestItem\n"
            "    Left = 0\n"
            "    Big = 9223372036854775807\n"
            "    Options = []\n"
            "    Caption = '" +
                std::string(300, 'x') +
                "'\n"
                "    Color = 65280\n"
                "  end\n"
                "end\n");
}

TEST_F(StreamingTest, StoredFunctionDecidesWhetherAPropertyIsWritten) {
  TTestRoot root;
  root.SetName("Root");
  root.Child1 = AddItem(root, &root, "Child1");
  root.Child1->Hint = "tip";
  EXPECT_NE(ObjectBinaryToText(WriteRootComponent(root)).find("Hint = 'tip'"), std::string::npos);
  // Hint still holds 'tip', so only the stored function can be what removes it from the output.
  // The search is for the bare name, which would also catch a Hint written with some other value.
  root.Child1->StoreHint = false;
  EXPECT_EQ(ObjectBinaryToText(WriteRootComponent(root)).find("Hint"), std::string::npos);
}

TEST_F(StreamingTest, ReadBackReproducesTheWholeTree) {
  TTestRoot root;
  Populate(root);
  const std::string bytes = WriteRootComponent(root);

  TTestRoot copy;
  // The copy starts with no children, so the pointers in Child1, Child2 and Inner can only come
  // from the reader, which matches each object's name to the root's field. The ASSERTs below must
  // precede the checks that dereference those fields.
  ReadRootComponent(copy, bytes);
  EXPECT_EQ(copy.Name(), "Root");
  EXPECT_EQ(copy.Caption, "Main");
  EXPECT_EQ(copy.Top, 7);
  ASSERT_EQ(copy.ComponentCount(), 3);
  ASSERT_NE(copy.Child1, nullptr);
  ASSERT_NE(copy.Child2, nullptr);
  ASSERT_NE(copy.Inner, nullptr);
  // Components are listed in the order they are read, depth first: Inner is nested in Child1 and
  // is therefore created before Child2. All three belong to the root, whatever their nesting.
  EXPECT_EQ(copy.Components()[0], copy.Child1);
  EXPECT_EQ(copy.Components()[1], copy.Inner);
  EXPECT_EQ(copy.Components()[2], copy.Child2);
  EXPECT_EQ(copy.Child1->Owner(), &copy);
  EXPECT_EQ(copy.Inner->Owner(), &copy);

  // The parent relation follows the nesting, not the ownership.
  EXPECT_EQ(copy.Child1->Parent, &copy);
  EXPECT_EQ(copy.Child2->Parent, &copy);
  EXPECT_EQ(copy.Inner->Parent, copy.Child1);
  // Kids holds direct children only. Inner is owned by the root but parented to Child1, so it must
  // not turn up here.
  EXPECT_EQ(copy.Kids, (std::vector<TTestItem*>{copy.Child1, copy.Child2}));

  const TTestItem& c1 = *copy.Child1;
  EXPECT_EQ(c1.Left, -129);
  EXPECT_EQ(c1.Size, 3);
  EXPECT_EQ(c1.Align, taClient);
  EXPECT_FALSE(c1.Visible);
  // Each set element is one bit by its ordinal: toBold is bit 0 and toFramed is bit 2, so [toBold,
  // toFramed] gives 1 + 4 = 5. The bit between them is toWide, which the mixed-case test below
  // reads together with toBold as 3.
  EXPECT_EQ(c1.Options, 5u);
  EXPECT_EQ(c1.Caption, "it's");
  EXPECT_EQ(c1.Color, 0x0000FFu);
  EXPECT_EQ(c1.Font.Size, 12);
  EXPECT_EQ(c1.Font.Name, "Sans");
  EXPECT_EQ(copy.Inner->Caption, "a\r\nb");
  EXPECT_EQ(copy.Child2->Big, std::numeric_limits<int64_t>::max());
  EXPECT_EQ(copy.Child2->Caption, std::string(300, 'x'));
  // Left out because it was the default: the constructed value stands.
  EXPECT_EQ(copy.Child2->Size, 10);
  EXPECT_TRUE(copy.Child2->Visible);
  EXPECT_EQ(copy.Child2->Color, 0x00FF00u);
  EXPECT_EQ(copy.Inner->Color, kSystemFace);

  // Writing the copy again must give the same bytes. This catches differences the single checks
  // above don't name, such as a changed order or a property that is no longer at its default.
  EXPECT_EQ(WriteRootComponent(copy), bytes);
}

// The values sit on the edges where the width of an encoding or the range of a type changes, for
// instance 127 and 128, or 32767 and 32768. Zeros are included because a 0 that is not the
// property's default must be written and not mistaken for it.
TEST_F(StreamingTest, OrdinalValuesSurviveAWriteAndARead) {
  struct TCase {
    const char* Prop;
    int64_t Value;
  };
  constexpr int64_t i32min = std::numeric_limits<int32_t>::min();
  constexpr int64_t i32max = std::numeric_limits<int32_t>::max();
  const TCase cases[] = {
      {"Left", i32min},
      {"Left", i32max},
      {"Left", -129},
      {"Left", -128},
      {"Left", 127},
      {"Left", 128},
      {"Left", 32767},
      {"Left", 32768},
      {"Left", -32769},
      {"Size", 0},
      {"Size", 11},
      {"TabOrder", 32767},
      {"TabOrder", 0},
      {"Big", std::numeric_limits<int64_t>::min()},
      {"Big", std::numeric_limits<int64_t>::max()},
      {"Big", i32max + 1},
      {"Align", taLeft},
      {"Align", taClient},
      {"Visible", 0},
      {"Options", 0},
      {"Options", 7},
      {"Options", 2},
      {"Color", 0x0000FF},
      {"Color", 0x123456},
      {"Color", -1},
      {"Color", static_cast<int32_t>(0x8000000Fu) + 1},
      {"Weight", 12345},
      {"Font.Size", 72},
      {"Font.Size", -8},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Prop) + " = " + std::to_string(c.Value));
    TTestRoot root;
    root.SetName("Root");
    root.Child1 = AddItem(root, &root, "Child1");
    // Resolve follows a dotted name to the object that really holds the property. For "Font.Size"
    // obj is the sub-object, not Child1, so the accessors must be given obj; the pair has to be
    // resolved afresh on the copy for the same reason.
    auto [obj, prop] = Resolve(*root.Child1, c.Prop);
    ASSERT_NE(prop, nullptr);
    prop->SetOrd(*obj, *prop, c.Value);

    TTestRoot copy;
    ReadRootComponent(copy, WriteRootComponent(root));
    ASSERT_NE(copy.Child1, nullptr);
    auto [obj2, prop2] = Resolve(*copy.Child1, c.Prop);
    EXPECT_EQ(prop2->GetOrd(*obj2, *prop2), c.Value);
  }
}

TEST_F(StreamingTest, IntegersTakeTheSmallestEncoding) {
  struct TCase {
    int64_t Value;
    std::string Encoded;
  };
  using namespace std::string_literals;
  // The first byte is the value type and the rest is the value, little-endian and sign-extended by
  // the reader. A width is enough only if the signed value fits: 128 needs two bytes (80 00),
  // since a single 80 already means -128, and -129 is FF7F, stored as 7f ff. The 64-bit form
  // starts one past the 32-bit maximum, at 2147483648.
  const TCase cases[] = {
      {0, "\x02\x00"s},
      {127, "\x02\x7f"s},
      {-128, "\x02\x80"s},
      {128, "\x03\x80\x00"s},
      {-129, "\x03\x7f\xff"s},
      {32767, "\x03\xff\x7f"s},
      {-32768, "\x03\x00\x80"s},
      {32768, "\x04\x00\x80\x00\x00"s},
      {-32769, "\x04\xff\x7f\xff\xff"s},
      {std::numeric_limits<int32_t>::max(), "\x04\xff\xff\xff\x7f"s},
      {std::numeric_limits<int32_t>::min(), "\x04\x00\x00\x00\x80"s},
      {int64_t{1} << 31, "\x13\x00\x00\x00\x80\x00\x00\x00\x00"s},
      {std::numeric_limits<int64_t>::min(), "\x13\x00\x00\x00\x00\x00\x00\x00\x80"s},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Value);
    TTestRoot root;
    root.Child1 = AddItem(root, &root, "Child1");
    root.Child1->Big = c.Value;
    const std::string bytes = WriteRootComponent(root);
    // The search includes the length byte in front of the name, 4 bytes in all for "Big", so at +
    // 4 is the value's type byte. Options has no default and comes next in the table, so the byte
    // after the value must be the length of that name; a value written too long would push it
    // away.
    const size_t at = bytes.find(Short("Big"));
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(bytes.substr(at + 4, c.Encoded.size()), c.Encoded);
    // Nothing but the properties' end follows the value.
    EXPECT_EQ(bytes[at + 4 + c.Encoded.size()], Short("Options")[0]);
  }
}

// Lengths of 255 and 256 mark the switch: the short form keeps its length in one byte, so 256
// characters no longer fit and take the long form.
TEST_F(StreamingTest, StringsSurviveAndLongOnesTakeTheLongForm) {
  struct TCase {
    std::string Value;
    uint8_t Type;
  };
  // No case is the empty string, because an empty Caption is the default and would leave nothing
  // to find in the bytes. The literal with an embedded NUL passes its length of 4, or it would end
  // at the NUL. The split before "e" keeps that letter out of the hex escape in front of it.
  const TCase cases[] = {
      {"x", vaString},
      {"it's \"quoted\"", vaString},
      {"tab\there\r\n", vaString},
      {"gr\xC3\xB6\xC3\x9F"
       "e",
       vaString},
      {std::string("\x01\x7f\x00z", 4), vaString},
      {std::string(255, 'a'), vaString},
      {std::string(256, 'b'), vaLString},
      {std::string(70000, 'c'), vaLString},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Value.substr(0, 20));
    TTestRoot root;
    root.Child1 = AddItem(root, &root, "Child1");
    root.Child1->Caption = c.Value;
    const std::string bytes = WriteRootComponent(root);
    const size_t at = bytes.find(Short("Caption"));
    ASSERT_NE(at, std::string::npos);
    // Short("Caption") takes one length byte and seven letters, so the type byte of the value is 8
    // bytes past the match.
    EXPECT_EQ(static_cast<uint8_t>(bytes[at + 8]), c.Type);

    TTestRoot copy;
    ReadRootComponent(copy, bytes);
    EXPECT_EQ(copy.Child1->Caption, c.Value);
    // And through the text form and back.
    EXPECT_EQ(ObjectTextToBinary(ObjectBinaryToText(bytes)), bytes);
  }
}

// A value the setters take from code but no reader would take back is refused when written,
// naming the property and its component; any other is written so that both readers take it back,
// directly and through the text form.
TEST_F(StreamingTest, AValueNoReaderTakesBackIsRefusedWhenWritten) {
  struct TCase {
    const char* Label;
    const char* Property;
    std::string Value;
    bool Refused;
  };
  // The accepted strings sit right beside refused ones. F4 8F BF BF is U+10FFFF, the last code
  // point, while F4 90 80 80 would be 0x110000. ED 9F BF and EE 80 80 are U+D7FF and U+E000, the
  // neighbours of the surrogate range, from which the ED A0 80 and ED BF BF cases are taken.
  // References follow other rules: they must have the form of an identifier and not be a keyword,
  // but their bytes need not be valid UTF-8.
  const TCase cases[] = {
      {"stray byte", "Caption", "\xff", true},
      {"stray byte inside", "Caption",
       "a\xfe"
       "b",
       true},
      {"lone continuation byte", "Caption", "\x80", true},
      {"truncated sequence", "Caption", "ab\xc3", true},
      {"overlong slash, 2 bytes", "Caption", "\xc0\xaf", true},
      {"overlong slash, 3 bytes", "Caption", "\xe0\x80\xaf", true},
      {"overlong slash, 4 bytes", "Caption", "\xf0\x80\x80\xaf", true},
      {"overlong NUL", "Caption", "\xc0\x80", true},
      {"lone high surrogate", "Caption", "\xed\xa0\x80", true},
      {"lone low surrogate", "Caption", "\xed\xbf\xbf", true},
      {"surrogate pair in UTF-8", "Caption", "\xed\xa0\xbd\xed\xb8\x80", true},
      {"above U+10FFFF", "Caption", "\xf4\x90\x80\x80", true},
      {"five-byte form", "Caption", "\xf8\x88\x80\x80\x80", true},
      {"bad byte in a long string", "Caption", std::string(300, 'x') + "\xff", true},
      {"bad byte in a sub-object's string", "Font.Name", "Sans\xff", true},
      {"U+FFFD itself", "Caption", "\xef\xbf\xbd", false},
      {"U+D7FF and U+E000", "Caption", "\xed\x9f\xbf\xee\x80\x80", false},
      {"U+10FFFF", "Caption", "\xf4\x8f\xbf\xbf", false},
      {"byte-order mark", "Caption", "\xef\xbb\xbf", false},
      {"reference starting with a digit", "Buddy", "1x", true},
      {"reference with a space", "Buddy", "a b", true},
      {"reference with a quote", "Buddy", "a'", true},
      {"reference that is a keyword", "Buddy", "end", true},

      {"reference to a sibling", "Buddy", "Child2", false},
      {"reference to another form's component", "Buddy", "Form2.Button1", false},
      {"reference with letters beyond ASCII", "Buddy", "B\xc3\xa4r", false},
      // Identifiers are bytes to every reader.
      {"reference with a stray byte", "Buddy", "B\xff", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    TTestRoot root;
    root.SetName("Root");
    root.Child1 = AddItem(root, &root, "Child1");
    auto [obj, prop] = Resolve(*root.Child1, c.Property);
    ASSERT_NE(prop, nullptr);
    // The accessor stores the value as code would, without the checks of a reader. That is how a
    // value no description could deliver gets into the object.
    prop->SetStr(*obj, *prop, c.Value);
    if (c.Refused) {
      // ADD_FAILURE does not leave the test, so a value that is wrongly written is reported and
      // the remaining cases still run. An exception of another type is not caught here and fails
      // the test too.
      try {
        WriteRootComponent(root);
        ADD_FAILURE() << "written";
      } catch (const EFormError& e) {
        const std::string m = e.what();
        // rfind with position 0 can match only at the very start, so this tests for a prefix. The
        // name in the message is the full dotted one, as in 'Font.Name', while the component named
        // is Child1 and not the sub-object.
        EXPECT_EQ(m.rfind(std::string(kPrefix) + "property '" + c.Property + "' of Child1: ", 0),
                  0u)
            << m;
        EXPECT_NE(m.find("cannot be written"), std::string::npos) << m;
        // The message must itself be valid UTF-8 although it reports a string that is not, so the
        // offending bytes cannot be copied into it as they are.
        EXPECT_EQ(FindInvalidUtf8(m), std::string::npos) << m;
      }
      // What was refused is what a reader refuses: the binary reader, or the text converter.
      const bool isString = std::string_view(c.Property) != "Buddy";
      // The refused value is put into a description by hand, since the writer will not produce
      // one. A string takes the long form with a four-byte little-endian length: 300 letters and
      // one bad byte make 301, stored as 2D 01 00 00. Only the two low bytes are filled in, so a
      // case must stay below 65536 bytes. A reference is an identifier with a one-byte length.
      const std::string raw = ItemWithValue(
          c.Property, isString
                          ? std::string(1, static_cast<char>(vaLString)) +
                                std::string{static_cast<char>(c.Value.size() & 0xFF),
                                            static_cast<char>(c.Value.size() >> 8), '\0', '\0'} +
                                c.Value
                          : std::string(1, static_cast<char>(vaIdent)) + Short(c.Value));
      // One throw from either call is enough, since a description has to pass both to be usable.
      // The copy lives inside the try block, so it is destroyed before the result is checked.
      bool readerRefuses = false;
      try {
        TTestRoot copy;
        ReadRootComponent(copy, raw);
        ObjectBinaryToText(raw);
      } catch (const EFormError&) {
        readerRefuses = true;
      }
      EXPECT_TRUE(readerRefuses);
      continue;
    }
    const std::string bytes = WriteRootComponent(root);
    TTestRoot copy;
    ReadRootComponent(copy, bytes);
    auto [copyObj, copyProp] = Resolve(*copy.Child1, c.Property);
    EXPECT_EQ(copyProp->GetStr(*copyObj, *copyProp), c.Value);
    const std::string text = ObjectBinaryToText(bytes);
    // The text form is the stricter path for references and control characters. Comparing bytes
    // rather than values also shows that the text converter picks the same encodings as the
    // writer.
    EXPECT_EQ(ObjectTextToBinary(text), bytes) << text;
  }
}

TEST_F(StreamingTest, OtherStringAndIntegerEncodingsAreAcceptedOnRead) {
  using namespace std::string_literals;
  struct TCase {
    const char* Label;
    std::string Prop;
    std::string Value;
    std::string Caption;
    int64_t Left;
  };
  // These forms are read although the writer picks others for the same values. The UTF-16 count is
  // in 16-bit units: the first case has 4, namely h, U+00E9 and the pair D83D DE00, which joins to
  // U+1F600 and becomes four UTF-8 bytes. A lone surrogate does not raise here as it does in UTF-8
  // input; it turns into U+FFFD, EF BF BD. The last two cases show that a small number may arrive
  // in a wider form than it needs.
  const TCase cases[] = {
      {"UTF-16 with a surrogate pair", "Caption",
       "\x12\x04\x00\x00\x00h\x00\xE9\x00\x3D\xD8\x00\xDE"s, "h\xC3\xA9\xF0\x9F\x98\x80", 0},
      {"unpaired surrogate", "Caption", "\x12\x01\x00\x00\x00\x00\xD8"s, "\xEF\xBF\xBD", 0},
      {"UTF-8 string", "Caption", "\x14\x03\x00\x00\x00\xC3\xA9!"s, "\xC3\xA9!", 0},
      {"short long string", "Caption", "\x0c\x02\x00\x00\x00ok"s, "ok", 0},
      {"64-bit small integer", "Left", "\x13\x05\x00\x00\x00\x00\x00\x00\x00"s, "", 5},
      {"32-bit small integer", "Left", "\x04\xff\xff\xff\xff"s, "", -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    TTestRoot root;
    ReadRootComponent(root, ItemWithValue(c.Prop, c.Value));
    ASSERT_NE(root.Child1, nullptr);
    EXPECT_EQ(root.Child1->Caption, c.Caption);
    EXPECT_EQ(root.Child1->Left, c.Left);
  }
}

TEST_F(StreamingTest, ReadingAcceptsNamesAsIdentsAndFlagPrefixes) {
  TTestRoot root;
  // Class names, property names, enumeration values, set elements, colours and methods are all
  // matched without regard to case. The inherited and inline prefixes and the position [3] are
  // accepted, and the objects are still created as ordinary children.
  ReadRootComponent(root, ObjectTextToBinary("object Root: ttestroot\n"
                                             "  inherited Child1: TTestItem\n"
                                             "    ALIGN = TALEFT\n"
                                             "    color = CLNONE\n"
                                             "    Options = [TOWIDE, toBold]\n"
                                             "    Buddy = Form2.Button1\n"
                                             "    OnClick = clicked\n"
                                             "  end\n"
                                             "  inline Child2: TTestItem [3]\n"
                                             "    Color = clSystemFace\n"
                                             "    Buddy = nil\n"
                                             "  end\n"
                                             "end\n"));
  ASSERT_NE(root.Child1, nullptr);
  ASSERT_NE(root.Child2, nullptr);
  EXPECT_EQ(root.Child1->Align, taLeft);
  EXPECT_EQ(root.Child1->Color, 0x1FFFFFFFu);
  EXPECT_EQ(root.Child1->Options, 3u);
  auto [o, buddy] = Resolve(*root.Child1, "Buddy");
  // No Form2 exists in this test. The reference is kept as its dotted name instead of failing, so
  // it can be read back as text; nil in Child2 leaves the name empty.
  EXPECT_EQ(buddy->GetStr(*o, *buddy), "Form2.Button1");
  EXPECT_TRUE(root.Child1->OnClick);
  EXPECT_EQ(root.Child2->Color, kSystemFace);
  auto [o2, buddy2] = Resolve(*root.Child2, "Buddy");
  EXPECT_EQ(buddy2->GetStr(*o2, *buddy2), "");
}

TEST_F(StreamingTest, RootTakesTheDescribedName) {
  const std::string bytes = ObjectTextToBinary("object Root: TTestRoot\nend\n");
  // The described name wins both over an empty name and over a different one already set.
  for (const char* before : {"", "Other"}) {
    TTestRoot root;
    root.SetName(before);
    ReadRootComponent(root, bytes);
    EXPECT_EQ(root.Name(), "Root");
  }
  // A nameless description leaves the root's name alone.
  TTestRoot root;
  root.SetName("Kept");
  ReadRootComponent(root, ObjectTextToBinary("object TTestRoot\nend\n"));
  EXPECT_EQ(root.Name(), "Kept");
}

TEST_F(StreamingTest, TrailingZeroBytesArePadding) {
  TTestRoot root;
  // Only zeros are tolerated after the root's end: the malformed cases below append an "x" at the
  // same place and expect an error.
  ReadRootComponent(root,
                    ObjectTextToBinary("object Root: TTestRoot\nend\n") + std::string(3, '\0'));
  EXPECT_EQ(root.Name(), "Root");
}

// ---- Events -----------------------------------------------------------------------------------

TEST_F(StreamingTest, EventsAreBoundByNameAndWrittenBackByName) {
  TTestRoot root;
  ReadRootComponent(root, ObjectTextToBinary("object Root: TTestRoot\n"
                                             "  object Child1: TTestItem\n"
                                             "    OnClick = Clicked\n"
                                             "  end\n"
                                             "  object Child2: TTestItem\n"
                                             "    OnClick = nil\n"
                                             "  end\n"
                                             "end\n"));
  ASSERT_NE(root.Child1, nullptr);
  // A bound event is a pair of code and object. The name in the description supplies the code and
  // the root being read supplies the object, so both halves are compared; the call after it shows
  // that the pair really reaches root.
  EXPECT_EQ(root.Child1->OnClick.Method(),
            (TMethod{TNotifyEvent::Code<&TTestRoot::Clicked>(), &root}));
  root.Child1->OnClick(root.Child1);
  EXPECT_EQ(root.Clicks, 1);
  EXPECT_FALSE(root.Child2->OnClick);

  // The event is bound anew from code, so the name Pressed must be found from the method itself
  // and cannot be left over from reading. An unbound event is omitted altogether, not written as
  // nil.
  root.Child1->OnClick = TNotifyEvent::Bind<&TTestRoot::Pressed>(&root);
  const std::string text = ObjectBinaryToText(WriteRootComponent(root));
  EXPECT_NE(text.find("OnClick = Pressed\n"), std::string::npos);
  EXPECT_EQ(text.find("OnClick = nil"), std::string::npos);
}

TEST_F(StreamingTest, EventsThatCannotBeNamedAreNotWritten) {
  TTestRoot root, other;
  root.SetName("Root");
  root.Child1 = AddItem(root, &root, "Child1");
  struct TCase {
    const char* Label;
    TNotifyEvent Event;
  };
  // The second case is a published method, but bound to another object of the same class. Reading
  // binds a name to the root being read, so writing "Clicked" here would come back as a call on a
  // different object; the writer has to compare the object as well as the code.
  const TCase cases[] = {
      {"unpublished method", TNotifyEvent::Bind<&TTestRoot::Unpublished>(&root)},
      {"published method of another object", TNotifyEvent::Bind<&TTestRoot::Clicked>(&other)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    root.Child1->OnClick = c.Event;
    try {
      WriteRootComponent(root);
      ADD_FAILURE() << "no error";
    } catch (const EFormError& e) {
      const std::string m = e.what();
      EXPECT_EQ(m.rfind(kPrefix, 0), 0u) << m;
      EXPECT_NE(m.find("'OnClick' of Child1"), std::string::npos) << m;
    }
  }
}

// ---- Loading state ----------------------------------------------------------------------------

TEST_F(StreamingTest, LoadedRunsOncePerComponentRootFirstInReadOrder) {
  TTestRoot root;
  ReadRootComponent(root, ObjectTextToBinary("object Root: TTestRoot\n"
                                             "  object Child1: TTestItem\n"
                                             "    object Inner: TTestItem\n"
                                             "    end\n"
                                             "  end\n"
                                             "  object Child2: TTestItem\n"
                                             "    Caption = 'last'\n"
                                             "  end\n"
                                             "end\n"));
  // The root's entry already shows Child2's caption, the last property in the description. So the
  // notifications start only after the whole tree has been read, and code run by the root's may
  // rely on its children's values. Each entry says "loading", which means the loading state is
  // still set during the notification and is cleared afterwards.
  EXPECT_EQ(gLoadedLog, (std::vector<std::string>{"Root loading Child2=last", "Child1 loading",
                                                  "Inner loading", "Child2 loading"}));
  EXPECT_FALSE(root.IsLoading());
  for (TComponent* c : root.Components())
    EXPECT_FALSE(c->IsLoading()) << c->Name();
}

// ---- Reading a component into an owner --------------------------------------------------------

TEST_F(StreamingTest, ReadComponentCreatesTheClassWithTheOwner) {
  TTestRoot root;
  root.SetName("Root");
  // The owner also plays the root's part: fields are filled in on it, its published methods are
  // the ones events bind to, and nested components are owned by it. Only the parent of Inner is
  // the component that was read.
  TComponent* c = ReadComponent(ObjectTextToBinary("object Child1: TTestItem\n"
                                                   "  Left = 3\n"
                                                   "  OnClick = Clicked\n"
                                                   "  object Inner: TTestItem\n"
                                                   "  end\n"
                                                   "end\n"),
                                &root);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Owner(), &root);
  EXPECT_EQ(root.Child1, c);
  EXPECT_EQ(root.Child1->Left, 3);
  EXPECT_EQ(root.Child1->OnClick.Method().Data, &root);
  ASSERT_NE(root.Inner, nullptr);
  EXPECT_EQ(root.Inner->Owner(), &root);
  EXPECT_EQ(root.Inner->Parent, c);
  EXPECT_EQ(gLoadedLog, (std::vector<std::string>{"Child1 loading", "Inner loading"}));

  // Written against the same root, the event has its name again.
  EXPECT_EQ(ObjectBinaryToText(WriteComponent(*c, &root)),
            "object Child1: TTestItem\n"
            "  Left = 3\n"
            "  Big = 0\n"
            "  Options = []\n"
            "  OnClick = Clicked\n"
            "  object Inner: TTestItem\n"
            "    Left = 0\n"
            "    Big = 0\n"
            "    Options = []\n"
            "  end\n"
            "end\n");
}

TEST_F(StreamingTest, ReadComponentWithoutOwner) {
  TComponent* c = ReadComponent(ObjectTextToBinary("object Loose: TTestItem\n"
                                                   "  Left = 3\n"
                                                   "  object Sub: TTestItem\n"
                                                   "  end\n"
                                                   "end\n"),
                                nullptr);
  // Nothing owns the result when no owner is given, so the caller must free it. Taking hold of it
  // before the first ASSERT keeps an early exit from leaking it.
  TOwned<TComponent> owned(c);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Owner(), nullptr);
  // Without an owner the component that was read takes over that part and owns Sub itself. Freeing
  // it therefore frees both, which the count of live items confirms.
  ASSERT_EQ(c->ComponentCount(), 1);
  EXPECT_EQ(c->Components()[0]->Name(), "Sub");
  EXPECT_EQ(static_cast<TTestItem*>(c->Components()[0])->Parent, c);
  owned.reset();
  EXPECT_EQ(gLiveItems, 0);
}

TEST_F(StreamingTest, ReadComponentFailuresFreeWhatWasCreated) {
  // The texts fail at different depths: before anything is created, in a property of the new
  // component, in a property of a nested one, and at a registered class that has no way to be
  // created. What was built up to that point differs, but the owner must be left as it was in each
  // case.
  const char* texts[] = {
      "object Child1: TNoSuchClass\nend\n",
      "object Child1: TTestItem\n  Left = 'x'\nend\n",
      "object Child1: TTestItem\n  object Inner: TTestItem\n    Size = True\n  end\nend\n",
      "object Child1: TTestNoCreate\nend\n",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    TTestRoot root;
    EXPECT_THROW(ReadComponent(ObjectTextToBinary(text), &root), EFormError);
    ExpectUndone(root);
  }
  // Without an owner the events bind to the component itself, which publishes no methods.
  EXPECT_THROW(ReadComponent(ObjectTextToBinary("object L: TTestItem\n  OnClick = Clicked\n"
                                                "  object S: TTestItem\n  end\nend\n"),
                             nullptr),
               EFormError);
  EXPECT_EQ(gLiveItems, 0);
}

// ---- Malformed descriptions -------------------------------------------------------------------

TEST_F(StreamingTest, MalformedDescriptionsRaiseAndUndoEverything) {
  using namespace std::string_literals;
  // Puts the body between the lines of Child1. The byte positions expected below follow from this
  // frame: 4 bytes of signature, 10 for the root's class, 5 for its name and 1 ending its
  // properties put the child at byte 20. Its class takes 10 and its name 7, so the first property
  // name is at 37, and the value of a first property Left is at 37 + 5 = 42.
  const auto item = [](const std::string& body) {
    return ObjectTextToBinary("object Root: TTestRoot\n  object Child1: TTestItem\n" + body +
                              "\n  end\nend\n");
  };
  const std::string valid = ObjectTextToBinary("object Root: TTestRoot\nend\n");
  struct TCase {
    const char* Label;
    std::string Bytes;
    // Fragments that must each occur somewhere in the message; their order in it is not checked.
    std::vector<std::string> Mentions;
  };
  // Most cases go through the text converter, which fixes the lengths and end marks, so only the
  // reader's own checks are at stake. Where the text form cannot express the fault, the bytes are
  // written or patched by hand. The invalid object name, for instance, replaces the 7 bytes at
  // offset 30, the length and letters of Child1, with another 7, so everything after them stays in
  // place.
  const std::vector<TCase> cases = {
      {"empty", "", {"truncated at byte 0", "signature"}},
      {"bad signature", "TPF1" + valid.substr(4), {"bad signature"}},
      {"root class differs",
       ObjectTextToBinary("object Root: TTestItem\nend\n"),
       {"'TTestItem'", "TTestRoot", "byte 4"}},
      {"unknown class",
       ObjectTextToBinary("object Root: TTestRoot\n  object X: TNoSuchClass\n  end\nend\n"),
       {"unknown class 'TNoSuchClass' at byte 20"}},
      {"class that cannot be created",
       ObjectTextToBinary("object Root: TTestRoot\n  object X: TTestNoCreate\n  end\nend\n"),
       {"'TTestNoCreate'", "cannot be created"}},
      {"unknown property", item("Foo = 1"), {"unknown property 'Foo' of Child1 at byte 37"}},
      {"unknown sub-object property",
       item("Font.Foo = 1"),
       {"unknown property 'Font.Foo' of Child1"}},
      {"dotted name through an integer",
       item("Left.X = 1"),
       {"unknown property 'Left.X' of Child1"}},
      {"integer expected",
       item("Left = 'x'"),
       {"property 'Left' of Child1: integer expected at byte 42"}},
      {"integer given an identifier",
       item("Left = clRed"),
       {"'Left' of Child1", "integer expected"}},
      {"Boolean expected", item("Visible = 1"), {"'Visible' of Child1", "True or False expected"}},
      {"enumeration expected",
       item("Align = 1"),
       {"'Align' of Child1", "enumeration value expected"}},
      {"unknown enumeration value",
       item("Align = taMiddle"),
       {"'Align' of Child1", "'taMiddle' is not a value of TTestAlign"}},
      {"string expected", item("Caption = 5"), {"'Caption' of Child1", "string expected"}},
      {"set expected", item("Options = toBold"), {"'Options' of Child1", "set expected"}},
      {"unknown set element",
       item("Options = [toBold, toNope]"),
       {"'Options' of Child1", "'toNope' is not an element"}},
      {"unknown colour name", item("Color = clNoSuch"), {"'Color' of Child1", "'clNoSuch'"}},
      {"component name expected",
       item("Buddy = 5"),
       {"'Buddy' of Child1", "component name expected"}},
      {"component name that is no identifier",
       "TPF0\x09"
       "TTestRoot\x04"
       "Root\x00\x09"
       "TTestItem\x06"
       "Child1\x05"
       "Buddy\x07\x02\x01"
       "x\x00\x00\x00\x00"s,
       {"'Buddy' of Child1", "component name expected"}},
      {"method name expected",
       item("OnClick = 'Clicked'"),
       {"'OnClick' of Child1", "method name expected"}},
      {"unknown method",
       item("OnClick = NoSuch"),
       {"'OnClick' of Child1", "method 'NoSuch' not found"}},
      {"method of another event type",
       item("OnClick = Moved"),
       {"'OnClick' of Child1", "'Moved'", "TMouseMoveEvent"}},
      {"out of a type's range",
       item("TabOrder = 99999999999"),
       {"property 'TabOrder' of Child1: value 99999999999 out of range"}},
      {"out of the 32-bit range", item("Left = 2147483648"), {"'Left'", "out of range"}},
      {"below the 32-bit range", item("Left = -2147483649"), {"'Left'", "out of range"}},
      {"below a type's range", item("TabOrder = -2"), {"'TabOrder'", "value -2 out of range"}},
      {"unsupported value type",
       ItemWithValue("Left", "\x05\0\0\0\0\0\0\0\0\0\0"s),
       {"'Left' of Child1", "unsupported value"}},
      {"sub-object given a value", item("Font = 1"), {"'Font' of Child1", "unsupported value"}},
      {"root property",
       ObjectTextToBinary("object Root: TTestRoot\n  Top = 'x'\nend\n"),
       {"property 'Top' of Root: integer expected"}},
      {"error in a later child",
       ObjectTextToBinary("object Root: TTestRoot\n  object Child1: TTestItem\n  end\n"
                          "  object Child2: TTestItem\n    Size = nil\n  end\nend\n"),
       {"'Size' of Child2"}},
      {"error in a grandchild",
       ObjectTextToBinary("object Root: TTestRoot\n  object Child1: TTestItem\n"
                          "    object Inner: TTestItem\n      Left = False\n    end\n"
                          "  end\nend\n"),
       {"'Left' of Inner"}},
      {"name taken twice",
       ObjectTextToBinary("object Root: TTestRoot\n  object Child1: TTestItem\n  end\n"
                          "  object Child1: TTestItem\n  end\nend\n"),
       {"'Child1'", "already exists"}},
      {"field of another class",
       ObjectTextToBinary("object Root: TTestRoot\n  object Child1: TTestOther\n  end\nend\n"),
       {"field 'Child1'", "TTestOther"}},
      {"invalid object name",
       ItemWithValue("Left", "\x02\x01"s).replace(30, 7, Short("1 bad!")),
       {"'1 bad!'"}},
      {"too deep", DeepBinary(70), {"nested deeper than 64"}},
      {"garbage after the root", valid + "x", {"unexpected data after the root object at byte 21"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    TTestRoot root;
    try {
      ReadRootComponent(root, c.Bytes);
      ADD_FAILURE() << "no error";
    } catch (const EFormError& e) {
      const std::string m = e.what();
      EXPECT_EQ(m.rfind(kPrefix, 0), 0u) << m;
      for (const std::string& s : c.Mentions)
        EXPECT_NE(m.find(s), std::string::npos) << m;
    }
    // Runs after the handler, so the root's state is checked for every case, including those where
    // several components had been created before the error.
    ExpectUndone(root);
  }
}

// ---- The order of the properties written --------------------------------------------------

// Setters that change their neighbours: Level limits itself to Limit (declared after it) and sets
// Shade to twice its value (declared before it); Toggle sets Flag, whose default is 0.
class TLinked : public TComponent {
  DECLARE_CLASS_INFO()
 public:
  using TComponent::TComponent;
  // Both effects depend on the order of assignment. With the default Limit of 100, a Level of 150
  // set before a Limit of 200 would end up as 100; and a Shade set before Level is overwritten
  // with twice the level.
  void SetLevel(int v) {
    Level = std::min(v, Limit);
    Shade = 2 * Level;
  }
  // Flag becomes 1 whatever v is, so a reader that calls this setter at all has to set Flag
  // afterwards.
  void SetToggle(bool v) {
    Toggle = v;
    Flag = 1;
  }
  int Shade = 0, Flag = 0, Level = 0, Limit = 100;
  bool Toggle = false;
};

const TClassInfo& TLinked::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo c{.Name = "TLinked", .Parent = &TComponent::StaticClassInfo()};
    c.Create = [](TComponent* o) -> TComponent* { return new TLinked(o); };
    // The table order is deliberately wrong for reading: Shade and Flag stand before the setters
    // that overwrite them, and Level before its Limit. AfterReading and AlsoWrites declare those
    // links so that the writer can sort them out. "NotPublished" matches no entry in the table,
    // and the expected text shows that such a name adds nothing.
    c.Properties = {
        props::Ord<&TLinked::Shade, &TLinked::Shade>("Shade", IntegerType()),
        props::Ord<&TLinked::Flag, &TLinked::Flag>("Flag", IntegerType(), 0),
        props::Ord<&TLinked::Level, &TLinked::SetLevel>("Level", IntegerType(), 0)
            .AfterReading({"Limit"})
            .AlsoWrites({"Shade"}),
        props::Ord<&TLinked::Limit, &TLinked::Limit>("Limit", IntegerType(), 100),
        props::Ord<&TLinked::Toggle, &TLinked::SetToggle>("Toggle", BooleanType(), 0)
            .AlsoWrites({"Flag", "NotPublished"}),
    };
    return c;
  }();
  return info;
}

TEST_F(StreamingTest, EachPropertyIsWrittenWhereItsNeighboursSettersLeaveItsValue) {
  // ReadComponent creates the object from the class name in the bytes, so the class must be
  // registered before the description is read back.
  RegisterClass(TLinked::StaticClassInfo());
  TTestRoot root;
  auto* l = new TLinked(&root);
  l->SetName("L");
  // The steps leave values that no single setter would: SetLevel(30) makes Shade 60 and the next
  // line puts it to 7, and SetToggle makes Flag 1 before it is put back to 0. Written in plain
  // table order, these would read back as Shade 60 and Flag 1.
  l->Limit = 50;
  l->SetLevel(30);
  l->Shade = 7;
  l->SetToggle(true);
  l->Flag = 0;
  const std::string bytes = WriteComponent(*l, &root);
  // The table order, moved only where the setters need it: Limit before the Level it limits,
  // Level before the Shade it sets, Toggle before Flag, which is written although it holds its
  // default, since Toggle's setter changed it.
  EXPECT_EQ(ObjectBinaryToText(bytes),
            "object L: TLinked\n"
            "  Limit = 50\n"
            "  Level = 30\n"
            "  Shade = 7\n"
            "  Toggle = True\n"
            "  Flag = 0\n"
            "end\n");
  auto* copy = static_cast<TLinked*>(ReadComponent(bytes, nullptr));
  EXPECT_EQ(copy->Limit, 50);
  EXPECT_EQ(copy->Level, 30);
  EXPECT_EQ(copy->Shade, 7);
  EXPECT_TRUE(copy->Toggle);
  EXPECT_EQ(copy->Flag, 0);
  // The copy has no owner, so it serves as its own root here. It also has to be freed by hand
  // below.
  EXPECT_EQ(WriteComponent(*copy, copy), bytes);
  copy->Free();

  // Untouched by the setters, defaults stay out.
  auto* plain = new TLinked(&root);
  plain->SetName("P");
  // Toggle is at its default and not written, so its setter will not run on reading and Flag can
  // stay out as well. Shade appears at 0 because it has no default.
  EXPECT_EQ(ObjectBinaryToText(WriteComponent(*plain, &root)),
            "object P: TLinked\n"
            "  Shade = 0\n"
            "end\n");
}

TEST_F(StreamingTest, DeepestAllowedNestingIsRead) {
  TTestRoot root;
  // The root and the 63 components below it come to 64, the depth named in the error that the
  // 70-deep case expects.
  ReadRootComponent(root, DeepBinary(63));
  EXPECT_EQ(root.ComponentCount(), 63);
}

TEST_F(StreamingTest, EveryTruncationRaises) {
  TTestRoot source;
  Populate(source);
  const std::string bytes = WriteRootComponent(source);
  // A single component is written with source as its root so that its event can be named, which
  // gives the second loop a description with properties, an event and a nested object to cut.
  const std::string child = WriteComponent(*source.Child1, &source);
  // The source tree stays alive through both loops, so its items are the baseline for the count;
  // comparing with 0 would always fail.
  const int live = gLiveItems;
  // Each proper prefix is tried, from no bytes up to all but the last. The complete description is
  // left out, since it is valid. Cutting even the final end mark must raise: the zeros that close
  // an object are required, unlike the padding that may follow them.
  for (size_t n = 0; n < bytes.size(); ++n) {
    SCOPED_TRACE(n);
    const std::string_view prefix(bytes.data(), n);
    TTestRoot root;
    EXPECT_THROW(ReadRootComponent(root, prefix), EFormError);
    ExpectUndone(root, live);
    EXPECT_THROW(ObjectBinaryToText(prefix), EFormError);
  }
  for (size_t n = 0; n < child.size(); ++n) {
    SCOPED_TRACE(n);
    TTestRoot root;
    EXPECT_THROW(ReadComponent(std::string_view(child.data(), n), &root), EFormError);
    ExpectUndone(root, live);
  }
}

}  // namespace
