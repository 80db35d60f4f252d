// SPDX-License-Identifier: MIT
// The border panel in form descriptions: every value it holds survives a write and a read,
// also beside setters that change other values, with a font of its own, and where its setter
// drops a value; stored defaults of every creatable class.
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
