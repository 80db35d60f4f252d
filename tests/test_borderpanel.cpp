// SPDX-License-Identifier: MIT
// The border panel: its construction, its published properties against the descriptions that
// use them, and its setters.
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
  // The two widths differ at first, BorderWidth being 0 and this one 6; they agree once
  // SetBorderWidthNew has run.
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
  // The flag is up only while the constructor runs, so the zero size comes from what the
  // constructor sees in its owner. Half of a zero side is zero, which is why each of the later
  // requests, even 1000, ends at 0.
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
  // Row i is compared with Properties[i], so a property added to the panel needs a row at the same
  // place here.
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
      {"AccessibleName", StringType, std::nullopt},
  };
  const TClassInfo& cls = TBorderPanel::StaticClassInfo();
  // Stops the test on a mismatch, because the loop below uses one index for both tables.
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
    // On a blank line find_first_not_of returns npos; the min turns that into the whole length,
    // and word becomes empty instead of being cut past its end.
    word.remove_prefix(std::min(word.find_first_not_of(' '), word.size()));
    // For TBorderPanel, the line "object Lamp: TBorderPanel" ends with ": TBorderPanel" and opens
    // the list; an object of another class closes it, and so does "end". The colon and blank in
    // front make the whole class name count, so a longer name with the same ending does not match.
    // A line "Font.Color = clRed" in between adds Font.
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
  // merge moves over the names that used lacks, so a name in both descriptions is looked up once.
  used.merge(PropertiesOfClass(lamps, "TBorderPanel"));
  for (const std::string& name : used) {
    SCOPED_TRACE(name);
    const TPropInfo* p = cls.FindProperty(name);
    ASSERT_NE(p, nullptr);
    std::string lower = name;
    // The parameter is unsigned char because tolower is undefined for a negative char other than
    // EOF.
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_EQ(cls.FindProperty(lower), p);
    // Passes for a name the base does not know, which is then the panel's own. For a name both
    // know, the entry must be the very same object, so a panel entry hiding the base's would fail.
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
    // Without this check the loop above would also pass on an empty set, if the parser found no
    // panel at all.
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
  // Has to stop the test on failure: std::equal below reads base.size() entries of all and is
  // given no end for it.
  ASSERT_EQ(all.size(), base.size() + cls.Properties.size());
  EXPECT_TRUE(std::equal(base.begin(), base.end(), all.begin()));
  for (size_t i = 0; i < cls.Properties.size(); ++i)
    EXPECT_EQ(all[base.size() + i], &cls.Properties[i]) << cls.Properties[i].Name;
  // j starts behind i, so each pair is compared once and no entry with itself.
  for (size_t i = 0; i < all.size(); ++i)
    for (size_t j = i + 1; j < all.size(); ++j)
      EXPECT_FALSE(SameText(all[i]->Name, all[j]->Name)) << all[i]->Name << " comes twice";
}

// ---- Setters ----------------------------------------------------------------------------------

TEST_F(BorderPanelTest, BorderWidthNewIsLimitedToHalfTheSmallerSide) {
  struct Case {
    int W, H, Requested, Stored;
  };
  // The limit is the smaller side divided by two, rounded down. 170x50 gives 25, so 26 becomes 25;
  // 100x61 gives 61 / 2 = 30, so 31 becomes 30. A zero side turns a request of 3 into 0. The
  // largest int checks that the limit holds at the far end of the range.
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
  // Half of 20 is 10, yet 25 stays: the limit is worked out only when the width is set, so a later
  // resize can leave a width above it.
  p->SetHeight(20);
  EXPECT_EQ(p->GetBorderWidthNew(), 25);
}

TEST_F(BorderPanelTest, BorderWidthNewRequestsAPaintOnlyWhenBorderWidthChanges) {
  TCountingPanel* p = NewPanel();
  p->SetBorderWidthNew(0);  // BorderWidth is 0 already
  // Damage is looked at before ProcessMessages, since the loop paints what is pending and would
  // clear the sign of it.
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
    // Both lamp colours differ from the panel's clBtnFace, so a colour written by mistake would
    // show in the Color check.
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

  // Writing the state applies the colour that belongs to it and takes the panel off its parent's
  // colour. The paint is left to the message loop, unlike the setters that paint before they
  // return.
  p->SetLEDstatus(false);
  EXPECT_FALSE(p->LEDstatus());
  EXPECT_EQ(p->Color(), cl3DLight);
  EXPECT_FALSE(p->ParentColor());
  EXPECT_EQ(p->Paints, 0) << "the colour write only invalidates";
  Application->ProcessMessages();
  EXPECT_EQ(p->Paints, 1);

  p->SetLEDstatus(true);
  EXPECT_EQ(p->Color(), clYellow);
  // Works off the paint of the last change, and the counter then goes back to zero, so what
  // follows is due to the repeated write alone.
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
    // Choosing a mode can itself paint, as the next test shows, so the counter starts again before
    // the direction is set.
    p->Paints = 0;
    p->SetBorderDirection(bdDown);
    EXPECT_EQ(p->BorderDirection(), c.After) << c.Mode;
    // No ProcessMessages comes before this, so the paint counted was made inside the setter.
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
  // The last paint still saw MPanel: the border is raised and painted first, and the new mode is
  // stored after. A SetBorderDirection call made once button mode is in force would be dropped, as
  // the test above shows.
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
  // The first six write back the value just read. The last two change the value on the first call
  // and repeat it on the second, so both the change and the repeat are seen to paint.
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
    // Two writes give two paints, each done before the setter returns; they are not gathered into
    // one.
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
    // Also rules out a paint put off for the message loop, which Paints alone would not show yet.
    EXPECT_FALSE(Form->HasDamage()) << c.Name;
    p->Free();
  }
}

// SetBorderDark and SetBorderFrameShow paint at once on a panel with a window, as tested above.
// Here the form is asked for its window only at HandleNeeded, so the three writes before it end in
// a single paint.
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
  // Counted without ProcessMessages, so the paint has happened by the time Show returns.
  EXPECT_EQ(p->Paints, 1);
}

}  // namespace
