// SPDX-License-Identifier: MIT
// The border panel: its construction, published properties and setters, and its form
// descriptions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "component/borderpanel.h"
#include "demo/testunit.h"
#include "framework/buttons.h"
#include "framework/files.h"
#include "framework/forms.h"
#include "framework/streaming.h"
#include "platform/headless/headless.h"
#include "tests/border_picture.h"
#include "tests/borderpanel_fixture.h"
#include "tests/case_names.h"

using namespace bp;

namespace {
// ---- Construction -----------------------------------------------------------------------------

TEST_F(BorderPanelTest, NewPanelHoldsTheConstructionValues) {
  TBorderPanel* p = new TBorderPanel(Form.get());
  EXPECT_EQ(p->Left(), 0);
  EXPECT_EQ(p->Top(), 0);
  EXPECT_EQ(p->Width(), 170);
  EXPECT_EQ(p->Height(), 50);
  EXPECT_EQ(p->Color(), clBtnFace);
  EXPECT_TRUE(p->ParentColor());
  EXPECT_EQ(p->BevelOuter(), bvNone);
  EXPECT_EQ(p->BevelInner(), bvNone);
  EXPECT_EQ(p->BevelWidth(), 1);
  EXPECT_EQ(p->Alignment(), taCenter);
  EXPECT_EQ(p->BorderWidth(), 0);
  EXPECT_EQ(p->GetBorderWidthNew(), 6);
  EXPECT_EQ(p->BorderLight(), 9);
  EXPECT_EQ(p->BorderDark(), 9);
  EXPECT_TRUE(p->LEDstatus());
  EXPECT_EQ(p->ColHighlight(), clBtnFace);
  EXPECT_EQ(p->ColInnerFrame(), clBlack);
  EXPECT_EQ(p->ColFocusFrame(), clWhite);
  EXPECT_EQ(p->ColBorderFrame(), clBlack);
  EXPECT_EQ(p->ColFontHighlight(), clBlack);
  EXPECT_EQ(p->LEDOnColor(), clBlack);
  EXPECT_EQ(p->LEDOffColor(), clBlack);
  EXPECT_FALSE(p->BorderFrameShow());
  EXPECT_FALSE(p->BorderInnerFrameShow());
  EXPECT_FALSE(p->ShowFocusFrame());
  EXPECT_EQ(p->Mode(), MPanel);
  EXPECT_EQ(p->BorderDirection(), bdUp);
  EXPECT_EQ(p->Caption(), "");
  EXPECT_EQ(p->Font().Color(), clWindowText);
  EXPECT_FALSE(p->OnMouseEnter());
  EXPECT_FALSE(p->OnMouseLeave());
  EXPECT_EQ(p->Parent(), nullptr);
  EXPECT_EQ(p->Owner(), Form.get());
}

TEST_F(BorderPanelTest, PanelOfALoadingOwnerKeepsZeroSizeAndLimitsWidthToZero) {
  Form->SetLoading(true);
  TBorderPanel* p = new TBorderPanel(Form.get());
  Form->SetLoading(false);
  EXPECT_EQ(p->Width(), 0);
  EXPECT_EQ(p->Height(), 0);
  for (int requested : {0, 1, 6, 1000}) {
    p->SetBorderWidthNew(requested);
    EXPECT_EQ(p->GetBorderWidthNew(), 0) << requested;
  }
}

// ---- Published properties ----------------------------------------------------------------------

// What the panel itself publishes, in the order it declares them, each with its type and stored
// default (that a new panel holds them is checked with every creatable class below).
TEST(BorderPanelClass, PublishesItsOwnPropertiesWithTheirTypesAndDefaults) {
  struct Case {
    std::string_view Name;
    const TTypeInfo& (*Type)();
    std::optional<int64_t> Default;
  };
  const Case cases[] = {
      {"Mode", ComponentModeType, MPanel},
      {"LEDOnColor", ColorType, std::nullopt},
      {"LEDOffColor", ColorType, std::nullopt},
      {"LEDstatus", BooleanType, 1},
      {"ColFontHighlight", ColorType, std::nullopt},
      {"ColBorderFrame", ColorType, std::nullopt},
      {"BorderWidthNew", BorderWidthType, 6},
      {"BorderFrameShow", BooleanType, 0},
      {"BorderInnerFrameShow", BooleanType, 0},
      {"ShowFocusFrame", BooleanType, std::nullopt},
      {"BorderLight", IntegerType, 9},
      {"BorderDark", IntegerType, 9},
      {"BorderDirection", BorderDirectionType, bdUp},
      {"OnMouseEnter", EventType<TNotifyEvent>, std::nullopt},
      {"OnMouseLeave", EventType<TNotifyEvent>, std::nullopt},
      {"ColInnerFrame", ColorType, std::nullopt},
      {"ColHighlight", ColorType, std::nullopt},
      {"ColFocusFrame", ColorType, std::nullopt},
  };
  const TClassInfo& cls = TBorderPanel::StaticClassInfo();
  ASSERT_EQ(cls.Properties.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(cls.Properties[i].Name, c.Name);
    // By name a description reaches the panel's own entry, not one of a base.
    const TPropInfo* p = cls.FindProperty(c.Name);
    ASSERT_EQ(p, &cls.Properties[i]);
    EXPECT_EQ(p->Type, &c.Type());
    EXPECT_EQ(cls.StoredDefault(*p), c.Default);
  }
}

// The property names of the objects of a class in a text description, without the sub-object
// part of a dotted name ("Font.Color" is Font). An object inside one of the class ends the list.
std::set<std::string> PropertiesOfClass(const std::string& text, std::string_view className) {
  std::set<std::string> names;
  std::istringstream lines(text);
  bool inside = false;
  for (std::string line; std::getline(lines, line);) {
    std::string_view word(line);
    word.remove_prefix(std::min(word.find_first_not_of(' '), word.size()));
    if (word.starts_with("object ") || word == "end")
      inside = word.ends_with(": " + std::string(className));
    else if (inside)
      names.insert(std::string(word.substr(0, word.find_first_of(" .="))));
  }
  return names;
}

// A description of the demonstration's Form1 with its three panels in their three modes, and one
// of a lamp and a switch with events: every property written for a panel is one the class finds
// by name, also in lower case, and an inherited one is the base's entry (a reader sets it through
// the base's setter), of the type its value is written as.
TEST(BorderPanelClass, FindsTheInheritedPropertiesItsDescriptionsUse) {
  TOwned<TForm1> form(CreateFormInstance<TForm1>(nullptr));
  // The demonstration makes its panels without names; a description holds only named ones.
  int n = 0;
  for (TBorderPanel* p : {form->BorderPanel1, form->BorderPanel2, form->BorderPanel3})
    p->SetName("BorderPanel" + std::to_string(++n));
  const std::string form1 = ObjectBinaryToText(WriteRootComponent(*form));
  const std::string lamps = ReadFileBytes(BP_SOURCE_DIR "/tests/forms/valid/lamps.lfm");

  const TClassInfo& cls = TBorderPanel::StaticClassInfo();
  const TClassInfo& base = TPanel::StaticClassInfo();
  std::set<std::string> used = PropertiesOfClass(form1, "TBorderPanel");
  used.merge(PropertiesOfClass(lamps, "TBorderPanel"));
  for (const std::string& name : used) {
    SCOPED_TRACE(name);
    const TPropInfo* p = cls.FindProperty(name);
    ASSERT_NE(p, nullptr);
    std::string lower = name;
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_EQ(cls.FindProperty(lower), p);
    EXPECT_TRUE(!base.FindProperty(name) || base.FindProperty(name) == p);
  }
  // Inherited ones the descriptions use, with the types their values are written as.
  const std::pair<std::string_view, const TTypeInfo*> types[] = {
      {"Left", &IntegerType()},
      {"Top", &IntegerType()},
      {"Width", &IntegerType()},
      {"Height", &IntegerType()},
      {"Caption", &StringType()},
      {"Color", &ColorType()},
      {"OnClick", &EventType<TNotifyEvent>()}};
  for (const auto& [name, type] : types) {
    EXPECT_TRUE(used.contains(std::string(name))) << name << " is in neither description";
    EXPECT_EQ(cls.FindProperty(name)->Type, type) << name;
  }
}

// The order a description lists a panel's properties in starts from the tables' order, the
// root class first: every property of the base, in the base's order, then the panel's own. Each
// name comes once, letter case ignored, or a lookup by name would find only one of two.
TEST(BorderPanelClass, ListsTheBasePropertiesFirstAndEveryNameOnce) {
  const TClassInfo& cls = TBorderPanel::StaticClassInfo();
  const std::vector<const TPropInfo*> all = cls.AllProperties();
  const std::vector<const TPropInfo*> base = TPanel::StaticClassInfo().AllProperties();
  ASSERT_EQ(all.size(), base.size() + cls.Properties.size());
  EXPECT_TRUE(std::equal(base.begin(), base.end(), all.begin()));
  for (size_t i = 0; i < cls.Properties.size(); ++i)
    EXPECT_EQ(all[base.size() + i], &cls.Properties[i]) << cls.Properties[i].Name;
  for (size_t i = 0; i < all.size(); ++i)
    for (size_t j = i + 1; j < all.size(); ++j)
      EXPECT_FALSE(SameText(all[i]->Name, all[j]->Name)) << all[i]->Name << " comes twice";
}

// ---- Setters ----------------------------------------------------------------------------------

TEST_F(BorderPanelTest, BorderWidthNewIsLimitedToHalfTheSmallerSide) {
  struct Case {
    int W, H, Requested, Stored;
  };
  const Case cases[] = {
      {170, 50, 24, 24}, {170, 50, 25, 25},         {170, 50, 26, 25}, {170, 50, 100, 25},
      {100, 60, 29, 29}, {100, 60, 30, 30},         {100, 60, 31, 30}, {100, 60, 50, 30},
      {100, 61, 30, 30}, {100, 61, 31, 30},         {0, 50, 3, 0},     {170, 0, 3, 0},
      {0, 0, 0, 0},      {170, 50, 2147483647, 25}, {170, 50, 0, 0},
  };
  for (const Case& c : cases) {
    TBorderPanel* p = NewPanel(c.W, c.H);
    p->SetBorderWidthNew(c.Requested);
    EXPECT_EQ(p->GetBorderWidthNew(), c.Stored) << c.W << "x" << c.H << " <- " << c.Requested;
    EXPECT_EQ(p->BorderWidth(), c.Stored) << c.W << "x" << c.H << " <- " << c.Requested;
    p->Free();
  }
}

TEST_F(BorderPanelTest, BorderWidthNewLimitIsNotRevisitedWhenThePanelShrinks) {
  TBorderPanel* p = NewPanel(170, 50);
  p->SetBorderWidthNew(25);
  p->SetHeight(20);
  EXPECT_EQ(p->GetBorderWidthNew(), 25);
}

TEST_F(BorderPanelTest, BorderWidthNewRequestsAPaintOnlyWhenBorderWidthChanges) {
  TCountingPanel* p = NewPanel();
  p->SetBorderWidthNew(0);  // BorderWidth is 0 already
  EXPECT_FALSE(Form->HasDamage());
  Application->ProcessMessages();
  EXPECT_EQ(p->Paints, 0);
  p->SetBorderWidthNew(7);
  EXPECT_EQ(p->Paints, 0) << "no repaint inside the setter";
  EXPECT_TRUE(Form->HasDamage());
  Application->ProcessMessages();
  EXPECT_EQ(p->Paints, 1);
}

TEST_F(BorderPanelTest, LEDstatusIsDroppedOutsideLampMode) {
  for (TComponentMode mode : {MPanel, MButton}) {
    TCountingPanel* p = NewPanel();
    p->SetMode(mode);
    p->SetLEDOnColor(clYellow);
    p->SetLEDOffColor(cl3DLight);
    p->SetLEDstatus(false);
    EXPECT_TRUE(p->LEDstatus()) << mode;
    EXPECT_EQ(p->Color(), clBtnFace) << mode;
    EXPECT_TRUE(p->ParentColor()) << mode;
    p->Free();
  }
}

TEST_F(BorderPanelTest, LEDstatusWritesTheLampColourInLampMode) {
  TCountingPanel* p = NewPanel();
  p->SetMode(MLed);
  EXPECT_EQ(p->Color(), clBtnFace) << "choosing the lamp mode applies no colour";
  p->SetLEDOnColor(clYellow);
  p->SetLEDOffColor(cl3DLight);
  EXPECT_EQ(p->Color(), clBtnFace) << "changing the lamp colours applies no colour";

  p->SetLEDstatus(false);
  EXPECT_FALSE(p->LEDstatus());
  EXPECT_EQ(p->Color(), cl3DLight);
  EXPECT_FALSE(p->ParentColor());
  EXPECT_EQ(p->Paints, 0) << "the colour write only invalidates";
  Application->ProcessMessages();
  EXPECT_EQ(p->Paints, 1);

  p->SetLEDstatus(true);
  EXPECT_EQ(p->Color(), clYellow);
  Application->ProcessMessages();
  p->Paints = 0;
  p->SetLEDstatus(true);  // the colour is already the on colour
  EXPECT_FALSE(Form->HasDamage());
  Application->ProcessMessages();
  EXPECT_EQ(p->Paints, 0);
}

TEST_F(BorderPanelTest, BorderDirectionIsIgnoredInButtonMode) {
  struct Case {
    TComponentMode Mode;
    TBorderDirection After;
    int Paints;
  };
  const Case cases[] = {{MPanel, bdDown, 1}, {MLed, bdDown, 1}, {MButton, bdUp, 0}};
  for (const Case& c : cases) {
    TCountingPanel* p = NewPanel();
    p->SetMode(c.Mode);
    p->Paints = 0;
    p->SetBorderDirection(bdDown);
    EXPECT_EQ(p->BorderDirection(), c.After) << c.Mode;
    EXPECT_EQ(p->Paints, c.Paints) << c.Mode;
    p->Free();
  }
}

TEST_F(BorderPanelTest, ChoosingButtonModeRaisesTheBorderAndRepaintsInTheOldMode) {
  TCountingPanel* p = NewPanel();
  p->SetBorderDirection(bdDown);
  p->Paints = 0;
  p->SetMode(MButton);
  EXPECT_EQ(p->BorderDirection(), bdUp);
  EXPECT_EQ(p->Mode(), MButton);
  EXPECT_EQ(p->Paints, 1);
  EXPECT_EQ(p->ModeAtLastPaint, MPanel);

  for (TComponentMode other : {MPanel, MLed}) {
    TCountingPanel* q = NewPanel();
    q->SetBorderDirection(bdDown);
    q->Paints = 0;
    q->SetMode(other);
    EXPECT_EQ(q->BorderDirection(), bdDown) << other;
    EXPECT_EQ(q->Paints, 0) << other;
    EXPECT_FALSE(Form->HasDamage()) << other;
    q->Free();
  }
}

TEST_F(BorderPanelTest, StoreAndRepaintSettersRepaintEvenForTheSameValue) {
  using Write = std::function<void(TBorderPanel&)>;
  struct Case {
    const char* Name;
    Write Apply;
  };
  const Case cases[] = {
      {"BorderDark", [](TBorderPanel& p) { p.SetBorderDark(p.BorderDark()); }},
      {"BorderLight", [](TBorderPanel& p) { p.SetBorderLight(p.BorderLight()); }},
      {"BorderFrameShow", [](TBorderPanel& p) { p.SetBorderFrameShow(p.BorderFrameShow()); }},
      {"BorderInnerFrameShow",
       [](TBorderPanel& p) { p.SetBorderInnerFrameShow(p.BorderInnerFrameShow()); }},
      {"ColBorderFrame", [](TBorderPanel& p) { p.SetColBorderFrame(p.ColBorderFrame()); }},
      {"ColInnerFrame", [](TBorderPanel& p) { p.SetColInnerFrame(p.ColInnerFrame()); }},
      {"BorderLight -5", [](TBorderPanel& p) { p.SetBorderLight(-5); }},
      {"BorderDark 0", [](TBorderPanel& p) { p.SetBorderDark(0); }},
  };
  for (const Case& c : cases) {
    TCountingPanel* p = NewPanel();
    c.Apply(*p);
    EXPECT_EQ(p->Paints, 1) << c.Name;
    c.Apply(*p);
    EXPECT_EQ(p->Paints, 2) << c.Name;
    p->Free();
  }
}

TEST_F(BorderPanelTest, FieldWritesRepaintNothing) {
  using Write = std::function<void(TBorderPanel&)>;
  struct Case {
    const char* Name;
    Write Apply;
  };
  const Case cases[] = {
      {"ColHighlight", [](TBorderPanel& p) { p.SetColHighlight(clRed); }},
      {"ColFontHighlight", [](TBorderPanel& p) { p.SetColFontHighlight(clRed); }},
      {"ColFocusFrame", [](TBorderPanel& p) { p.SetColFocusFrame(clRed); }},
      {"ShowFocusFrame", [](TBorderPanel& p) { p.SetShowFocusFrame(true); }},
      {"LEDOnColor", [](TBorderPanel& p) { p.SetLEDOnColor(clRed); }},
      {"LEDOffColor", [](TBorderPanel& p) { p.SetLEDOffColor(clRed); }},
      {"OnMouseEnter", [](TBorderPanel& p) { p.SetOnMouseEnter({}); }},
      {"OnMouseLeave", [](TBorderPanel& p) { p.SetOnMouseLeave({}); }},
  };
  for (const Case& c : cases) {
    TCountingPanel* p = NewPanel();
    c.Apply(*p);
    EXPECT_EQ(p->Paints, 0) << c.Name;
    EXPECT_FALSE(Form->HasDamage()) << c.Name;
    p->Free();
  }
}

TEST(BorderPanelWithoutWindow, SettersRepaintNothingAndTheFirstPaintShowsTheState) {
  TOwned<TForm> form(new TForm(nullptr));
  auto* p = new TCountingPanel(form.get());
  p->SetParent(form.get());
  p->SetBorderDark(3);
  p->SetMode(MButton);
  p->SetBorderFrameShow(true);
  EXPECT_EQ(p->Paints, 0);
  form->HandleNeeded();
  form->Show();
  EXPECT_EQ(p->Paints, 1);
}

// ---- Form descriptions ------------------------------------------------------------------------

class BorderPanelStreamTest : public ::testing::Test {
 protected:
  TOwned<TForm> Root{new TForm(nullptr)};

  TBorderPanel* RoundTrip(TBorderPanel& p) {
    const std::string bytes = WriteComponent(p, Root.get());
    return static_cast<TBorderPanel*>(ReadComponent(bytes, Root.get()));
  }
};

// Every published value of obj, sub-objects' under a dotted prefix, as text to compare.
std::vector<std::string> PublishedValues(TPersistent& obj, const std::string& prefix = "") {
  std::vector<std::string> out;
  for (const TPropInfo* p : obj.ClassInfo().AllProperties()) {
    const std::string name = prefix + std::string(p->Name);
    if (p->GetOrd) out.push_back(name + " = " + std::to_string(p->GetOrd(obj, *p)));
    if (p->GetStr) out.push_back(name + " = '" + p->GetStr(obj, *p) + "'");
    if (p->GetMethod) out.push_back(name + (p->GetMethod(obj, *p).Code ? " bound" : " unbound"));
    if (p->GetSubObject)
      if (TPersistent* sub = p->GetSubObject(obj, *p)) {
        const std::vector<std::string> inner = PublishedValues(*sub, name + ".");
        out.insert(out.end(), inner.begin(), inner.end());
      }
  }
  return out;
}

// Pairs of writes where the second undoes part of what the first one's setter did: written and
// read back, the panel holds every value it held, and writes the same description again.
struct TNeighbourCase {
  const char* Name;
  std::function<void(TBorderPanel&)> Writes;
};

const TNeighbourCase kNeighbourCases[] = {
    // BorderWidthNew's setter writes BorderWidth.
    {"BorderWidthAfterBorderWidthNew",
     [](TBorderPanel& p) {
       p.SetBorderWidthNew(10);
       p.SetBorderWidth(3);
     }},
    {"BorderWidthBackToItsDefault",
     [](TBorderPanel& p) {
       p.SetBorderWidthNew(10);
       p.SetBorderWidth(0);
     }},
    {"BorderWidthNewAtItsDefaultAndAWiderBorderWidth",
     [](TBorderPanel& p) { p.SetBorderWidth(12); }},
    // LEDstatus's setter writes Color and, through it, ParentColor; it reads Mode and the lamp
    // colours.
    {"ColourAfterTheLampWentOff",
     [](TBorderPanel& p) {
       p.SetMode(MLed);
       p.SetLEDOffColor(clBlue);
       p.SetLEDstatus(false);
       p.SetColor(clGreen);
     }},
    {"ParentColourAfterTheLampWentOff",
     [](TBorderPanel& p) {
       p.SetMode(MLed);
       p.SetLEDOffColor(clBlue);
       p.SetLEDstatus(false);
       p.SetParentColor(true);
     }},
    {"LampColoursChangedAfterTheLampWentOn",
     [](TBorderPanel& p) {
       p.SetMode(MLed);
       p.SetLEDOnColor(clYellow);
       p.SetLEDstatus(false);
       p.SetLEDstatus(true);
       p.SetLEDOnColor(clRed);
       p.SetLEDOffColor(clMaroon);
     }},
    // Mode's setter writes BorderDirection, whose setter reads Mode.
    {"SunkenLamp",
     [](TBorderPanel& p) {
       p.SetBorderDirection(bdDown);
       p.SetMode(MLed);
     }},
    {"ButtonModeRaisesTheBorder",
     [](TBorderPanel& p) {
       p.SetBorderDirection(bdDown);
       p.SetMode(MButton);
     }},
    {"SunkenAgainAfterButtonMode",
     [](TBorderPanel& p) {
       p.SetMode(MButton);
       p.SetMode(MPanel);
       p.SetBorderDirection(bdDown);
     }},
    // Color's setter writes ParentColor, a font's ParentFont.
    {"OwnColourThenTheParentsAgain",
     [](TBorderPanel& p) {
       p.SetColor(clRed);
       p.SetParentColor(true);
     }},
    {"OwnFontThenTheParentsAgain",
     [](TBorderPanel& p) {
       p.Font().SetColor(clRed);
       p.SetParentFont(true);
     }},
    // Placing a control in its parent, which the reader does before it reads the properties,
    // gives it the next tab order.
    {"NoTabOrder", [](TBorderPanel& p) { p.SetTabOrder(-1); }},
    {"FontOfItsOwn",
     [](TBorderPanel& p) {
       p.Font().SetHeight(-20);
       p.Font().SetStyle(fsBold);
     }},
    // TPanel's stored default is a raised outer bevel; a border panel is made without one.
    {"RaisedBevel", [](TBorderPanel& p) { p.SetBevelOuter(bvRaised); }},
    {"LoweredBevel", [](TBorderPanel& p) { p.SetBevelOuter(bvLowered); }},
};

class BorderPanelNeighbourTest : public ::testing::TestWithParam<TNeighbourCase> {};

TEST_P(BorderPanelNeighbourTest, EveryValueSurvivesItsNeighboursSetters) {
  TOwned<TForm> form(new TForm(nullptr));
  form->SetName("Root");
  form->SetColor(clTeal);
  form->Font().SetColor(clNavy);
  auto* p = new TBorderPanel(form.get());
  p->SetName("P");
  p->SetParent(form.get());
  p->SetBounds(4, 5, 100, 60);
  GetParam().Writes(*p);
  const std::string bytes = WriteRootComponent(*form);

  TOwned<TForm> again(new TForm(nullptr));
  ReadRootComponent(*again, bytes);
  auto* q = dynamic_cast<TBorderPanel*>(again->FindComponent("P"));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(PublishedValues(*q), PublishedValues(*p)) << ObjectBinaryToText(bytes);
  EXPECT_EQ(WriteRootComponent(*again), bytes);
}

INSTANTIATE_TEST_SUITE_P(BorderPanel, BorderPanelNeighbourTest,
                         ::testing::ValuesIn(kNeighbourCases), CaseName<TNeighbourCase>);

// A font of its own whose values are the font's stored defaults, inside a parent whose font has
// others: placed in its parent, the control read back takes the parent's font before its own
// is read, so the description carries the whole font.
struct TOwnFontCase {
  const char* Name;
  std::function<void(TFont&)> Parent;
  std::function<void(TFont&)> Own;
};

const TOwnFontCase kOwnFontCases[] = {
    {"Color", [](TFont& f) { f.SetColor(clNavy); }, [](TFont& f) { f.SetColor(clWindowText); }},
    {"Height", [](TFont& f) { f.SetHeight(-20); }, [](TFont& f) { f.SetHeight(0); }},
    {"Name", [](TFont& f) { f.SetName("DejaVu Serif"); }, [](TFont& f) { f.SetName("default"); }},
    {"EmptyName", [](TFont& f) { f.SetName("DejaVu Serif"); }, [](TFont& f) { f.SetName(""); }},
    {"Style", [](TFont& f) { f.SetStyle(fsBold); }, [](TFont& f) { f.SetStyle({}); }},
};

class BorderPanelOwnFontTest : public ::testing::TestWithParam<TOwnFontCase> {};

TEST_P(BorderPanelOwnFontTest, FontOfItsOwnAtItsDefaultsSurvivesAWriteAndARead) {
  TOwned<TForm> form(new TForm(nullptr));
  form->SetName("Root");
  GetParam().Parent(form->Font());
  auto* p = new TBorderPanel(form.get());
  p->SetName("P");
  p->SetParent(form.get());
  p->SetParentFont(false);
  GetParam().Own(p->Font());
  ASSERT_FALSE(p->ParentFont());
  const std::string bytes = WriteRootComponent(*form);

  TOwned<TForm> again(new TForm(nullptr));
  ReadRootComponent(*again, bytes);
  auto* q = dynamic_cast<TBorderPanel*>(again->FindComponent("P"));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(PublishedValues(*q), PublishedValues(*p)) << ObjectBinaryToText(bytes);
  EXPECT_EQ(WriteRootComponent(*again), bytes);
}

INSTANTIATE_TEST_SUITE_P(BorderPanel, BorderPanelOwnFontTest, ::testing::ValuesIn(kOwnFontCases),
                         CaseName<TOwnFontCase>);

// A value the setter drops is not written: the description reads back as it was written, with
// the value the reader's panel keeps, and writes the same bytes again. Descriptions that hold
// such a value still read as before: the setter drops it.
struct TDroppedCase {
  const char* Name;
  std::function<void(TBorderPanel&)> Writes;
  const char* Property;
  std::function<bool(const TBorderPanel&)> ReadBack;
};

const TDroppedCase kDroppedCases[] = {
    {"LampOffThenPanelMode",
     [](TBorderPanel& p) {
       p.SetMode(MLed);
       p.SetLEDstatus(false);
       p.SetMode(MPanel);
     },
     "LEDstatus", [](const TBorderPanel& q) { return q.LEDstatus() && q.Color() == clBlack; }},
    {"LampOffThenButtonMode",
     [](TBorderPanel& p) {
       p.SetMode(MLed);
       p.SetLEDstatus(false);
       p.SetMode(MButton);
     },
     "LEDstatus", [](const TBorderPanel& q) { return q.LEDstatus() && q.Mode() == MButton; }},
    // Held down and never released (hidden while held): the pointer handling sank it.
    {"ButtonHeldDown",
     [](TBorderPanel& p) {
       p.SetMode(MButton);
       p.Perform(LM_LBUTTONDOWN, 0, 0);
       p.SetVisible(false);
       ASSERT_EQ(p.BorderDirection(), bdDown);
     },
     "BorderDirection", [](const TBorderPanel& q) { return q.BorderDirection() == bdUp; }},
};

class BorderPanelDroppedTest : public ::testing::TestWithParam<TDroppedCase> {};

TEST_P(BorderPanelDroppedTest, ValueTheSetterDropsIsNotWritten) {
  TOwned<TForm> form(new TForm(nullptr));
  form->SetName("Root");
  auto* p = new TBorderPanel(form.get());
  p->SetName("P");
  p->SetParent(form.get());
  GetParam().Writes(*p);
  const std::string bytes = WriteRootComponent(*form);
  const std::string text = ObjectBinaryToText(bytes);
  EXPECT_EQ(text.find(std::string(GetParam().Property) + " ="), std::string::npos) << text;

  TOwned<TForm> again(new TForm(nullptr));
  ReadRootComponent(*again, bytes);
  auto* q = dynamic_cast<TBorderPanel*>(again->FindComponent("P"));
  ASSERT_NE(q, nullptr);
  EXPECT_TRUE(GetParam().ReadBack(*q)) << text;
  EXPECT_EQ(WriteRootComponent(*again), bytes);

  // The value as an older description holds it, after the mode.
  const size_t end = text.find("  end");
  ASSERT_NE(end, std::string::npos) << text;
  const std::string old = text.substr(0, end) + "    " + GetParam().Property + " = " +
                          (GetParam().Property == std::string("LEDstatus") ? "False" : "bdDown") +
                          "\n" + text.substr(end);
  TOwned<TForm> older(new TForm(nullptr));
  ReadRootComponent(*older, ObjectTextToBinary(old));
  auto* r = dynamic_cast<TBorderPanel*>(older->FindComponent("P"));
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(GetParam().ReadBack(*r)) << old;
}

INSTANTIATE_TEST_SUITE_P(BorderPanel, BorderPanelDroppedTest, ::testing::ValuesIn(kDroppedCases),
                         CaseName<TDroppedCase>);

// A string equal to its stored default is left out; one that is not, an empty one included, is
// written: a form's empty face name reads back empty, not as the default face's name.
TEST(StoredDefaults, StringsAreComparedWithTheirOwn) {
  for (const char* face : {"default", "", "DejaVu Serif"}) {
    TOwned<TForm> form(new TForm(nullptr));
    form->SetName("Root");
    form->Font().SetName(face);
    const std::string bytes = WriteRootComponent(*form);
    const bool written = ObjectBinaryToText(bytes).find("Font.Name") != std::string::npos;
    EXPECT_EQ(written, face != std::string_view("default")) << face;
    TOwned<TForm> again(new TForm(nullptr));
    ReadRootComponent(*again, bytes);
    EXPECT_EQ(again->Font().Name(), face);
  }
}

// Every class a reader may create is made with the stored defaults of its published ordinals, so
// a value left out as a default reads back as it was.
TEST(StoredDefaults, EveryCreatableClassIsMadeWithThem) {
  for (const TClassInfo* cls : {&TPanel::StaticClassInfo(), &TBorderPanel::StaticClassInfo(),
                                &TButton::StaticClassInfo(), &TForm::StaticClassInfo()}) {
    const std::string_view name = cls->Name;
    ASSERT_NE(cls->Create, nullptr) << name;
    TOwned<TComponent> fresh(cls->Create(nullptr));
    for (const TPropInfo* p : cls->AllProperties()) {
      const std::optional<int64_t> def = cls->StoredDefault(*p);
      if (!def || !p->GetOrd) continue;
      EXPECT_EQ(p->GetOrd(*fresh, *p), *def) << name << "." << p->Name;
    }
  }
  EXPECT_EQ(TBorderPanel::StaticClassInfo().StoredDefault(
                *TBorderPanel::StaticClassInfo().FindProperty("BevelOuter")),
            bvNone);
  EXPECT_EQ(TPanel::StaticClassInfo().StoredDefault(
                *TPanel::StaticClassInfo().FindProperty("BevelOuter")),
            bvRaised);
}

// What the order comes to for the panel: the three declared setters each before what they write
// and after what they read.
TEST(BorderPanelWriteOrder, PutsEachSetterBetweenWhatItReadsAndWhatItWrites) {
  const std::vector<const TPropInfo*>& order =
      TBorderPanel::StaticClassInfo().WriteOrder().Properties;
  auto at = [&](std::string_view name) {
    for (size_t i = 0; i < order.size(); ++i)
      if (order[i]->Name == name) return i;
    ADD_FAILURE() << name << " is not written";
    return order.size();
  };
  EXPECT_EQ(order.size(), TBorderPanel::StaticClassInfo().AllProperties().size());
  EXPECT_LT(at("Height"), at("BorderWidthNew"));
  EXPECT_LT(at("Width"), at("BorderWidthNew"));
  EXPECT_LT(at("BorderWidthNew"), at("BorderWidth"));
  for (const char* read : {"Mode", "LEDOnColor", "LEDOffColor"})
    EXPECT_LT(at(read), at("LEDstatus")) << read;
  EXPECT_LT(at("LEDstatus"), at("Color"));
  EXPECT_LT(at("Color"), at("ParentColor"));
  EXPECT_LT(at("Mode"), at("BorderDirection"));
  EXPECT_LT(at("Font"), at("ParentFont"));
}

TEST_F(BorderPanelStreamTest, EveryValueSurvivesAWriteAndARead) {
  auto* p = new TBorderPanel(Root.get());
  p->SetName("Lamp");
  p->SetMode(MLed);
  p->SetBounds(3, 4, 100, 60);
  p->SetLEDOnColor(clYellow);
  p->SetLEDOffColor(cl3DLight);
  p->SetLEDstatus(false);
  p->SetColFontHighlight(clRed);
  p->SetColBorderFrame(clBlue);
  p->SetBorderWidthNew(4);
  p->SetBorderFrameShow(true);
  p->SetBorderInnerFrameShow(true);
  p->SetShowFocusFrame(true);
  p->SetBorderLight(10);
  p->SetBorderDark(10);
  p->SetBorderDirection(bdDown);
  p->SetColInnerFrame(clGreen);
  p->SetColHighlight(clAqua);
  p->SetColFocusFrame(clFuchsia);
  p->SetCaption("Lamp");

  const std::string bytes = WriteComponent(*p, Root.get());
  p->Free();
  auto* q = static_cast<TBorderPanel*>(ReadComponent(bytes, Root.get()));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->Name(), "Lamp");
  EXPECT_EQ(q->Mode(), MLed);
  EXPECT_EQ(q->BoundsRect(), TRect::FromBounds(3, 4, 100, 60));
  EXPECT_EQ(q->LEDOnColor(), clYellow);
  EXPECT_EQ(q->LEDOffColor(), cl3DLight);
  EXPECT_FALSE(q->LEDstatus());
  EXPECT_EQ(q->Color(), cl3DLight);
  EXPECT_EQ(q->ColFontHighlight(), clRed);
  EXPECT_EQ(q->ColBorderFrame(), clBlue);
  EXPECT_EQ(q->GetBorderWidthNew(), 4);
  EXPECT_TRUE(q->BorderFrameShow());
  EXPECT_TRUE(q->BorderInnerFrameShow());
  EXPECT_TRUE(q->ShowFocusFrame());
  EXPECT_EQ(q->BorderLight(), 10);
  EXPECT_EQ(q->BorderDark(), 10);
  EXPECT_EQ(q->BorderDirection(), bdDown);
  EXPECT_EQ(q->ColInnerFrame(), clGreen);
  EXPECT_EQ(q->ColHighlight(), clAqua);
  EXPECT_EQ(q->ColFocusFrame(), clFuchsia);
  EXPECT_EQ(q->Caption(), "Lamp");
}

TEST_F(BorderPanelStreamTest, DefaultsAreLeftOutAndColoursAlwaysWritten) {
  auto* p = new TBorderPanel(Root.get());
  p->SetName("Plain");
  const std::string text = ObjectBinaryToText(WriteComponent(*p, Root.get()));
  for (const char* absent : {"Mode", "BorderWidthNew", "BorderFrameShow", "BorderInnerFrameShow",
                             "BorderLight", "BorderDark", "BorderDirection", "LEDstatus"})
    EXPECT_EQ(text.find(std::string("  ") + absent + " ="), std::string::npos) << absent;
  for (const char* present :
       {"LEDOnColor = clBlack", "LEDOffColor = clBlack", "ColFontHighlight = clBlack",
        "ColBorderFrame = clBlack", "ShowFocusFrame = False", "ColInnerFrame = clBlack",
        "ColHighlight = clBtnFace", "ColFocusFrame = clWhite"})
    EXPECT_NE(text.find(present), std::string::npos) << present << "\n" << text;
}

TEST_F(BorderPanelStreamTest, DescriptionWithoutTheBorderPropertiesReadsTheConstructedValues) {
  // What a description holds for a panel whose values were left out as defaults.
  const std::string text =
      "object Old: TBorderPanel\n"
      "  Left = 1\n"
      "  Height = 60\n"
      "  Top = 2\n"
      "  Width = 100\n"
      "  LEDOnColor = clBlack\n"
      "  LEDOffColor = clBlack\n"
      "  ColFontHighlight = clBlack\n"
      "  ColBorderFrame = clBlack\n"
      "  ShowFocusFrame = False\n"
      "  ColInnerFrame = clBlack\n"
      "  ColHighlight = clBtnFace\n"
      "  ColFocusFrame = clWhite\n"
      "end\n";
  auto* p = static_cast<TBorderPanel*>(ReadComponent(ObjectTextToBinary(text), Root.get()));
  EXPECT_EQ(p->GetBorderWidthNew(), 6);
  EXPECT_FALSE(p->BorderFrameShow());
  EXPECT_EQ(p->BorderLight(), 9);
  EXPECT_EQ(p->BorderDark(), 9);
  EXPECT_EQ(p->Width(), 100);
}

TEST_F(BorderPanelStreamTest, OutOfRangeBorderWidthIsRejected) {
  const std::string text =
      "object Bad: TBorderPanel\n"
      "  BorderWidthNew = -1\n"
      "end\n";
  const int before = Root->ComponentCount();
  try {
    ReadComponent(ObjectTextToBinary(text), Root.get());
    FAIL() << "accepted a negative border width";
  } catch (const EFormError& e) {
    EXPECT_NE(std::string(e.what()).find("BorderWidthNew"), std::string::npos) << e.what();
  }
  EXPECT_EQ(Root->ComponentCount(), before);
}

}  // namespace
