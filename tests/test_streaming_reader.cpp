// SPDX-License-Identifier: MIT
// What the binary reader reads: the encodings and names it accepts, events bound by name, the
// components it makes and when they are loaded, and the errors of malformed or truncated input.
#include "framework/streaming.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/stream_fixture.h"

using namespace bp;

namespace {

// ---- Values and names -------------------------------------------------------------------------

TEST_F(StreamingTest, OtherStringAndIntegerEncodingsAreAcceptedOnRead) {
  using namespace std::string_literals;
  // A row is one encoded value for the property Prop of Child1. Caption and Left are the results
  // expected of the item, with "" or 0 for the property the row does not set.
  struct TCase {
    const char* Label;
    std::string Prop;
    std::string Value;
    std::string Caption;
    int64_t Left;
  };
  // The s suffix keeps the zero bytes inside the values; a plain literal would be cut at the first
  // one. In the UTF-16 row the count is 4 code units, not bytes: h, one accented letter and a
  // surrogate pair, which become 1, 2 and 4 bytes of UTF-8. A surrogate without its partner is
  // read as the replacement character instead of raising.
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
    // The reader sets the root's field that has the component's name. The assertion stops the row
    // before a null field is used.
    ASSERT_NE(root.Child1, nullptr);
    // Both properties are checked in every row, so a caption row also shows that Left was not
    // touched, and the other way round.
    EXPECT_EQ(root.Child1->Caption, c.Caption);
    EXPECT_EQ(root.Child1->Left, c.Left);
  }
}

TEST_F(StreamingTest, ReadingAcceptsNamesAsIdentsAndFlagPrefixes) {
  TTestRoot root;
  // Classes, properties, enumeration values, colours, set elements and methods are spelled here in
  // a letter case other than the usual one and must still be found. The inherited and inline
  // prefixes and the position [3] must be accepted too, with both children created as for a plain
  // object.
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
  // Both elements of the set are named, and together they give 3, the two lowest bits.
  EXPECT_EQ(root.Child1->Options, 3u);
  // Buddy is compared as text through its property's accessor. Nothing in this test creates a
  // Form2, so the dotted name has to survive reading without the component it refers to.
  auto [o, buddy] = Resolve(*root.Child1, "Buddy");
  EXPECT_EQ(buddy->GetStr(*o, *buddy), "Form2.Button1");
  EXPECT_TRUE(root.Child1->OnClick);
  EXPECT_EQ(root.Child2->Color, kSystemFace);
  auto [o2, buddy2] = Resolve(*root.Child2, "Buddy");
  // A nil reference reads back as an empty name.
  EXPECT_EQ(buddy2->GetStr(*o2, *buddy2), "");
}

TEST_F(StreamingTest, RootTakesTheDescribedName) {
  const std::string bytes = ObjectTextToBinary("object Root: TTestRoot\nend\n");
  // The described name is taken both by a root without a name and by one that already has another.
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
  // Only zero bytes pass as padding: the malformed descriptions below include an "x" in the same
  // place, which raises.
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
  // Comparing code and data shows that the name was looked up among the root's methods and that
  // the root is the object the call will run on.
  EXPECT_EQ(root.Child1->OnClick.Method(),
            (TMethod{TNotifyEvent::Code<&TTestRoot::Clicked>(), &root}));
  root.Child1->OnClick(root.Child1);
  EXPECT_EQ(root.Clicks, 1);
  EXPECT_FALSE(root.Child2->OnClick);

  // The event now holds a method other than the one read, so the writer can get "Pressed" only
  // from the bound method, not from a name remembered while reading.
  root.Child1->OnClick = TNotifyEvent::Bind<&TTestRoot::Pressed>(&root);
  const std::string text = ObjectBinaryToText(WriteRootComponent(root));
  EXPECT_NE(text.find("OnClick = Pressed\n"), std::string::npos);
  // Child2's event is unbound, and the writer leaves such an event out instead of writing nil.
  EXPECT_EQ(text.find("OnClick = nil"), std::string::npos);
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
  // The root's entry already shows the caption of Child2, the last property in the description, so
  // the root is told it is loaded only after everything has been read. The others follow in the
  // order they were read, which puts Inner, nested in Child1, before Child2.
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
  // The new component belongs to the root passed as owner and is freed with it, so the test does
  // not delete it.
  TComponent* c = ReadComponent(ObjectTextToBinary("object Child1: TTestItem\n"
                                                   "  Left = 3\n"
                                                   "  OnClick = Clicked\n"
                                                   "  object Inner: TTestItem\n"
                                                   "  end\n"
                                                   "end\n"),
                                &root);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Owner(), &root);
  // The owner's fields are filled in as when a whole root is read, for the component itself and
  // for the one nested in it.
  EXPECT_EQ(root.Child1, c);
  EXPECT_EQ(root.Child1->Left, 3);
  // The event is bound to the owner, which has the method Clicked, and not to the component that
  // was read.
  EXPECT_EQ(root.Child1->OnClick.Method().Data, &root);
  ASSERT_NE(root.Inner, nullptr);
  // Ownership is flat while parents nest: Inner belongs to the root, but its Parent is the
  // component that encloses it in the description.
  EXPECT_EQ(root.Inner->Owner(), &root);
  EXPECT_EQ(root.Inner->Parent, c);
  // Only the components just read are told they are loaded; the owner, which was there before,
  // does not appear.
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
  // Ownership is taken before the first assertion, so a failing one cannot leak the component.
  TOwned<TComponent> owned(c);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Owner(), nullptr);
  // With no owner given, the component read owns what is nested in it, so Sub goes when it does.
  ASSERT_EQ(c->ComponentCount(), 1);
  EXPECT_EQ(c->Components()[0]->Name(), "Sub");
  EXPECT_EQ(static_cast<TTestItem*>(c->Components()[0])->Parent, c);
  owned.reset();
  EXPECT_EQ(gLiveItems, 0);
}

TEST_F(StreamingTest, ReadComponentFailuresFreeWhatWasCreated) {
  // The failures come at different stages: a class that is not known, a bad value in a component
  // already created, an unknown property of a nested component whose parent exists by then, and a
  // class that is known but cannot be created.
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
    // The root outlives the failed call, so it must keep no trace of the components created before
    // the error.
    ExpectUndone(root);
  }
  // Without an owner the events bind to the component itself, which publishes no methods.
  EXPECT_THROW(ReadComponent(ObjectTextToBinary("object L: TTestItem\n  OnClick = Clicked\n"
                                                "  object S: TTestItem\n  end\nend\n"),
                             nullptr),
               EFormError);
  // No owner is there to free a half-read component later, so ReadComponent has to do it before
  // the exception leaves.
  EXPECT_EQ(gLiveItems, 0);
}

// ---- Malformed descriptions -------------------------------------------------------------------

TEST_F(StreamingTest, MalformedDescriptionsRaiseAndUndoEverything) {
  using namespace std::string_literals;
  // Puts property lines into Child1 of a valid description, so that the body is the only thing
  // wrong with it.
  const auto item = [](const std::string& body) {
    return ObjectTextToBinary("object Root: TTestRoot\n  object Child1: TTestItem\n" + body +
                              "\n  end\nend\n");
  };
  // Complete and 21 bytes long. One row below spoils its signature and another adds a byte after
  // its end.
  const std::string valid = ObjectTextToBinary("object Root: TTestRoot\nend\n");
  struct TCase {
    const char* Label;
    // Where letters follow a hex escape in the row written out by hand, the literal is split,
    // because the escape would take in hex digits after it: \x06 joined to Child1 would swallow
    // the C.
    std::string Bytes;
    // Pieces of text that must all occur in the error message, in any order.
    std::vector<std::string> Mentions;
  };
  // Byte positions count from 0. The signature takes 4 bytes, and the root's class and name, each
  // with a length byte, take 10 and 5. The zero that ends the root's properties is byte 19, so the
  // first child starts at 20. Its class takes 10 bytes, which puts its name at 30, and the name
  // takes 7, which puts its first property at 37. The name Left takes 5 more, so its value is at
  // 42. The replace(30, 7, ...) of the invalid name row relies on the same sums, and its new name
  // is also 7 bytes long.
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
    // EXPECT_THROW would not give access to the message, which is checked here as well as the type
    // of the exception.
    try {
      ReadRootComponent(root, c.Bytes);
      // Records the failure without leaving the loop, so the state of the root is still checked
      // and the remaining rows still run.
      ADD_FAILURE() << "no error";
    } catch (const EFormError& e) {
      const std::string m = e.what();
      // Searching backwards from position 0 can match only at the start, so this asks whether the
      // message begins with the prefix.
      EXPECT_EQ(m.rfind(kPrefix, 0), 0u) << m;
      for (const std::string& s : c.Mentions)
        EXPECT_NE(m.find(s), std::string::npos) << m;
    }
    // This holds also for rows whose error comes late, such as the one in a later child, where
    // Child1 had already been read in full.
    ExpectUndone(root);
  }
}

// ---- Limits -----------------------------------------------------------------------------------

TEST_F(StreamingTest, DeepestAllowedNestingIsRead) {
  TTestRoot root;
  // 63 nested components and the root make 64 levels, the deepest that is allowed; 70 raises in
  // the malformed descriptions above. The root owns the components of every level, so its count is
  // 63.
  ReadRootComponent(root, DeepBinary(63));
  EXPECT_EQ(root.ComponentCount(), 63);
}

TEST_F(StreamingTest, EveryTruncationRaises) {
  TTestRoot source;
  Populate(source);
  const std::string bytes = WriteRootComponent(source);
  const std::string child = WriteComponent(*source.Child1, &source);
  // The items of source stay alive throughout, so an undone read must bring the count back to this
  // number and not to 0.
  const int live = gLiveItems;
  // Each proper prefix is tried, from the empty one to the one that lacks only the last byte. The
  // full length is left out because it is valid.
  for (size_t n = 0; n < bytes.size(); ++n) {
    SCOPED_TRACE(n);
    const std::string_view prefix(bytes.data(), n);
    TTestRoot root;
    EXPECT_THROW(ReadRootComponent(root, prefix), EFormError);
    ExpectUndone(root, live);
    // The converter to text reads the same format and must refuse the same prefixes.
    EXPECT_THROW(ObjectBinaryToText(prefix), EFormError);
  }
  // The same again for the bytes of a single component, which are read into an owner instead of
  // over an existing root.
  for (size_t n = 0; n < child.size(); ++n) {
    SCOPED_TRACE(n);
    TTestRoot root;
    EXPECT_THROW(ReadComponent(std::string_view(child.data(), n), &root), EFormError);
    ExpectUndone(root, live);
  }
}

}  // namespace
