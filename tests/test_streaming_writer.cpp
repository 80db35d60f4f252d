// SPDX-License-Identifier: MIT
// What the binary writer writes: which properties, in which order, in which encoding, and that
// the readers take it back as it was.
#include "framework/streaming.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "framework/utf8.h"
#include "tests/stream_fixture.h"

using namespace bp;

namespace {

// ---- Writing components and reading them back -------------------------------------------------

TEST_F(StreamingTest, DefaultsAreLeftOutAndOrdinalsWithoutDefaultAlwaysWritten) {
  TTestRoot root;
  root.SetName("Root");
  // The item is owned by the root and also has it as parent. Its name matches the root's field
  // Child1, which is what the reading tests look at afterwards.
  root.Child1 = AddItem(root, &root, "Child1");
  // The root has nothing but defaults, so no property of its own appears. Left, Big and Options
  // have no default declared and are written even when zero or empty, so a reader need not know
  // what the constructor set.
  EXPECT_EQ(ObjectBinaryToText(WriteRootComponent(root)),
            "object Root: TTestRoot\n"
            "  object Child1: TTestItem\n"
            "    Left = 0\n"
            "    Big = 0\n"
            "    Options = []\n"
            "  end\n"
            "end\n");
}

TEST_F(StreamingTest, EveryKindIsWrittenAsItsTextShows) {
  TTestRoot root;
  Populate(root);
  // A colour with a known name is written as that name, any other as a number: 65280 is 0x00FF00.
  // Properties of the font appear under a dotted name, and an event as the name of its method.
  // Buddy names Child2, which comes later in the stream, so a reader meets the reference before
  // the component exists. Inner stands inside Child1 because nesting follows the parent, though
  // the root owns it.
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
  // Hint still holds "tip", so its absence below comes from the stored function and not from an
  // empty value.
  root.Child1->StoreHint = false;
  EXPECT_EQ(ObjectBinaryToText(WriteRootComponent(root)).find("Hint"), std::string::npos);
}

TEST_F(StreamingTest, ReadBackReproducesTheWholeTree) {
  TTestRoot root;
  Populate(root);
  const std::string bytes = WriteRootComponent(root);

  TTestRoot copy;
  // The root is not created by the reader: the caller supplies it, and the stream fills it and
  // adds the components.
  ReadRootComponent(copy, bytes);
  EXPECT_EQ(copy.Name(), "Root");
  EXPECT_EQ(copy.Caption, "Main");
  EXPECT_EQ(copy.Top, 7);
  // These checks assert instead of expect, because the lines after them index the list and follow
  // the pointers.
  ASSERT_EQ(copy.ComponentCount(), 3);
  ASSERT_NE(copy.Child1, nullptr);
  ASSERT_NE(copy.Child2, nullptr);
  ASSERT_NE(copy.Inner, nullptr);
  // The list has the order in which the stream names the components: Inner is met inside Child1
  // and so comes before Child2.
  EXPECT_EQ(copy.Components()[0], copy.Child1);
  EXPECT_EQ(copy.Components()[1], copy.Inner);
  EXPECT_EQ(copy.Components()[2], copy.Child2);
  EXPECT_EQ(copy.Child1->Owner(), &copy);
  EXPECT_EQ(copy.Inner->Owner(), &copy);

  // The parent relation follows the nesting, not the ownership.
  EXPECT_EQ(copy.Child1->Parent, &copy);
  EXPECT_EQ(copy.Child2->Parent, &copy);
  EXPECT_EQ(copy.Inner->Parent, copy.Child1);
  // Inner is missing here because its parent is Child1. Kids holds the direct children and not all
  // that the root owns.
  EXPECT_EQ(copy.Kids, (std::vector<TTestItem*>{copy.Child1, copy.Child2}));

  const TTestItem& c1 = *copy.Child1;
  EXPECT_EQ(c1.Left, -129);
  EXPECT_EQ(c1.Size, 3);
  EXPECT_EQ(c1.Align, taClient);
  EXPECT_FALSE(c1.Visible);
  // Bits 0 and 2, 1 + 4: toBold and toFramed, as the text form of this tree shows them.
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

  // Writing the copy again covers what is not compared one by one above, such as Hint, Weight,
  // Buddy and OnClick.
  EXPECT_EQ(WriteRootComponent(copy), bytes);
}

TEST_F(StreamingTest, OrdinalValuesSurviveAWriteAndARead) {
  // Prop may be a dotted path into a sub-object, such as Font.Size.
  struct TCase {
    const char* Prop;
    int64_t Value;
  };
  // Held in 64 bits so that i32max + 1 in the table is 2147483648 and does not overflow.
  constexpr int64_t i32min = std::numeric_limits<int32_t>::min();
  constexpr int64_t i32max = std::numeric_limits<int32_t>::max();
  // The values for Left lie on both sides of the limits of one and two signed bytes, where the
  // encoding changes its width. Size 11 is one above its default of 10. The cast of 0x8000000F
  // makes it negative, so the last colour is -2147483632, the bits 0x80000010, and its sign has to
  // survive widening to 64 bits.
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
    // Resolve returns the property together with the object to use it on. For Font.Size that is
    // not the item itself, so both are passed on to the setter.
    auto [obj, prop] = Resolve(*root.Child1, c.Prop);
    ASSERT_NE(prop, nullptr);
    prop->SetOrd(*obj, *prop, c.Value);

    TTestRoot copy;
    ReadRootComponent(copy, WriteRootComponent(root));
    ASSERT_NE(copy.Child1, nullptr);
    auto [obj2, prop2] = Resolve(*copy.Child1, c.Prop);
    // The test does not ask whether the value was written or left out as a default. Either way the
    // copy has to end up with it.
    EXPECT_EQ(prop2->GetOrd(*obj2, *prop2), c.Value);
  }
}

TEST_F(StreamingTest, IntegersTakeTheSmallestEncoding) {
  // Encoded is the type byte followed by the value in little-endian order.
  struct TCase {
    int64_t Value;
    std::string Encoded;
  };
  using namespace std::string_literals;
  // Each width is tried at its last value and at the first one beyond it. 128 cannot be written as
  // 02 80, which means -128, so it becomes 03 80 00. In the same way 2^31 as four bytes would read
  // as the smallest 32-bit number, and takes the eight-byte form.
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
    // Big has no default and is therefore in the stream even for the value 0. Its name takes four
    // bytes with the length, so the type byte is at + 4.
    const size_t at = bytes.find(Short("Big"));
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(bytes.substr(at + 4, c.Encoded.size()), c.Encoded);
    // Nothing but the properties' end follows the value.
    EXPECT_EQ(bytes[at + 4 + c.Encoded.size()], Short("Options")[0]);
  }
}

TEST_F(StreamingTest, StringsSurviveAndLongOnesTakeTheLongForm) {
  struct TCase {
    std::string Value;
    uint8_t Type;
  };
  // 255 and 256 bytes lie on either side of what a one-byte length can hold, and 70000 does not
  // fit two length bytes either. The string with a zero byte inside is given its length
  // explicitly, since it would otherwise end at that byte.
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
    // The root's own Caption is empty and left out, so the first match belongs to the item. Name
    // and length take 8 bytes, which puts the type at + 8.
    const size_t at = bytes.find(Short("Caption"));
    ASSERT_NE(at, std::string::npos);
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
  // Refused tells which half of the loop a case takes: the write must fail, or the value must come
  // back unchanged.
  struct TCase {
    const char* Label;
    const char* Property;
    std::string Value;
    bool Refused;
  };
  // Overlong forms spell a character in more bytes than it needs: C0 AF decodes to 0x2F, the
  // slash. ED A0 80 would be the surrogate U+D800, and F4 90 80 80 would be U+110000, one past the
  // last code point. The accepted neighbours mark the exact edges: ED 9F BF is U+D7FF and EE 80 80
  // is U+E000, on either side of the surrogates.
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
    prop->SetStr(*obj, *prop, c.Value);
    if (c.Refused) {
      try {
        WriteRootComponent(root);
        ADD_FAILURE() << "written";
      } catch (const EFormError& e) {
        const std::string m = e.what();
        // The property appears with its whole path, so for the font it reads 'Font.Name' and not
        // just 'Name'.
        EXPECT_EQ(m.rfind(std::string(kPrefix) + "property '" + c.Property + "' of Child1: ", 0),
                  0u)
            << m;
        EXPECT_NE(m.find("cannot be written"), std::string::npos) << m;
        // The message is itself valid UTF-8, so the offending bytes must not be copied into it as
        // they are.
        EXPECT_EQ(FindInvalidUtf8(m), std::string::npos) << m;
      }
      // What was refused is what a reader refuses: the binary reader, or the text converter.
      const bool isString = std::string_view(c.Property) != "Buddy";
      // Built without the writer, which has just refused the value. The length takes four bytes,
      // low byte first, with the upper two fixed at zero, enough for values below 65536 bytes: the
      // 301 bytes of the long case are 0x12D, giving 2D 01 00 00.
      const std::string raw = ItemWithValue(
          c.Property, isString
                          ? std::string(1, static_cast<char>(vaLString)) +
                                std::string{static_cast<char>(c.Value.size() & 0xFF),
                                            static_cast<char>(c.Value.size() >> 8), '\0', '\0'} +
                                c.Value
                          : std::string(1, static_cast<char>(vaIdent)) + Short(c.Value));
      // One refusal is enough. If the binary reader throws, the text converter is not run any
      // more; if it accepts the value, the converter has to be the one that throws.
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
    // The tree has no Child2 and no Form2, so a reference that finds no component must still keep
    // its name and not become empty.
    EXPECT_EQ(copyProp->GetStr(*copyObj, *copyProp), c.Value);
    const std::string text = ObjectBinaryToText(bytes);
    EXPECT_EQ(ObjectTextToBinary(text), bytes) << text;
  }
}

// ---- Events -----------------------------------------------------------------------------------

TEST_F(StreamingTest, EventsThatCannotBeNamedAreNotWritten) {
  TTestRoot root, other;
  root.SetName("Root");
  root.Child1 = AddItem(root, &root, "Child1");
  // Both events can be called, but neither can be expressed as a name that leads back to it.
  struct TCase {
    const char* Label;
    TNotifyEvent Event;
  };
  // The stream holds just a method's name, not the object it belongs to. The second event has the
  // published name Clicked but points at other, so writing that name would say nothing of the
  // different target.
  const TCase cases[] = {
      {"unpublished method", TNotifyEvent::Bind<&TTestRoot::Unpublished>(&root)},
      {"published method of another object", TNotifyEvent::Bind<&TTestRoot::Clicked>(&other)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    // The same root serves both cases, since a failed write leaves the tree usable for the next
    // one.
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

// ---- The order of the properties written --------------------------------------------------

// Setters that change their neighbours: Level limits itself to Limit (declared after it) and sets
// Shade to twice its value (declared before it); Toggle sets Flag, whose default is 0.
class TLinked : public TComponent {
  BP_DECLARE_CLASS_INFO()
 public:
  using TComponent::TComponent;
  // With Limit 50, a call with 80 stores 50 and sets Shade to 100. The result depends on the Limit
  // at that moment: if a reader set Level first, it would be limited by the constructed 100.
  void SetLevel(int v) {
    Level = std::min(v, Limit);
    Shade = 2 * Level;
  }
  // Flag becomes 1 whatever v is, so reading Toggle after Flag would lose a Flag of 0.
  void SetToggle(bool v) {
    Toggle = v;
    Flag = 1;
  }
  // These initial values equal the defaults declared in the property table, and they have to: a
  // property left out of the stream keeps what the constructor gave it.
  int Shade = 0, Flag = 0, Level = 0, Limit = 100;
  bool Toggle = false;
};

const TClassInfo& TLinked::StaticClassInfo() {
  // Built once, at the first call, and then shared through the returned reference.
  static const TClassInfo info = [] {
    TClassInfo c{.Name = "TLinked", .Parent = &TComponent::StaticClassInfo()};
    // Lets a reader make an instance from the class name in the stream, with the owner it is
    // given.
    c.Create = [](TComponent* o) -> TComponent* { return new TLinked(o); };
    // Shade and Flag are listed before the properties whose setters overwrite them, and Level
    // before its Limit, so writing in plain table order would give a wrong result on reading.
    // AfterReading and AlsoWrites declare these dependencies. NotPublished matches no property in
    // the table, and writing must still work. Shade has no default, unlike the others.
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
  // Needed for ReadComponent below, which has nothing but the name TLinked from the stream to find
  // the class by.
  RegisterClassInfo(TLinked::StaticClassInfo());
  TTestRoot root;
  auto* l = new TLinked(&root);
  l->SetName("L");
  // The order of these calls matters as well. SetLevel(30) leaves Shade at 60 and SetToggle leaves
  // Flag at 1, so Shade = 7 and Flag = 0 come after them to give values that the setters would not
  // produce.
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
  // Reading in the written order retraces those steps: Level becomes min(30, 50) = 30 and sets
  // Shade to 60, then Shade is set to 7. Toggle sets Flag to 1, then Flag is set back to 0.
  // Without the written Flag = 0 it would stay 1.
  auto* copy = static_cast<TLinked*>(ReadComponent(bytes, nullptr));
  EXPECT_EQ(copy->Limit, 50);
  EXPECT_EQ(copy->Level, 30);
  EXPECT_EQ(copy->Shade, 7);
  EXPECT_TRUE(copy->Toggle);
  EXPECT_EQ(copy->Flag, 0);
  EXPECT_EQ(WriteComponent(*copy, copy), bytes);
  // Read with no owner, so nothing else will free it.
  copy->Free();

  // Untouched by the setters, defaults stay out.
  auto* plain = new TLinked(&root);
  plain->SetName("P");
  // Toggle is at its default and not written, so its setter will not run on reading and Flag can
  // be left out too. Shade appears although it is 0, because it has no default to compare with.
  EXPECT_EQ(ObjectBinaryToText(WriteComponent(*plain, &root)),
            "object P: TLinked\n"
            "  Shade = 0\n"
            "end\n");
}

}  // namespace
