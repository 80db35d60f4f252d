// The border panel: its construction, published properties and setters, the two colour steps,
// and the painted border checked pixel by pixel on the headless backend.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "component/borderpanel.h"
#include "framework/forms.h"
#include "framework/streaming.h"
#include "platform/headless/headless.h"
#include "tests/border_picture.h"

namespace {

// Counts its paints and remembers the mode it was painted in.
class TCountingPanel : public TBorderPanel {
 public:
  using TBorderPanel::TBorderPanel;
  int Paints = 0;
  TComponentMode ModeAtLastPaint = MPanel;

 protected:
  void Paint() override {
    ++Paints;
    ModeAtLastPaint = Mode();
    TBorderPanel::Paint();
  }
};

class BorderPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Form.reset(new TForm(nullptr));
    Form->SetBounds(0, 0, 400, 300);
    Form->HandleNeeded();
    Form->Show();
    Application->ProcessMessages();
  }

  // A panel on the form, at the given bounds, painted once.
  TCountingPanel* NewPanel(int w = 170, int h = 50, int x = 10, int y = 10) {
    auto* p = new TCountingPanel(Form.get());
    p->SetParent(Form.get());
    p->SetBounds(x, y, w, h);
    Application->ProcessMessages();
    p->Paints = 0;
    return p;
  }

  THeadlessWindow& Window() { return *static_cast<THeadlessWindow*>(Form->Window()); }

  TOwned<TForm> Form;
};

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

TEST(BorderPanelClass, PublishesEightyFourPropertiesEndingWithItsOwnEighteen) {
  const auto all = TBorderPanel::StaticClassInfo().AllProperties();
  ASSERT_EQ(all.size(), 84u);
  const std::vector<std::string_view> own = {"Mode",
                                             "LEDOnColor",
                                             "LEDOffColor",
                                             "LEDstatus",
                                             "ColFontHighlight",
                                             "ColBorderFrame",
                                             "BorderWidthNew",
                                             "BorderFrameShow",
                                             "BorderInnerFrameShow",
                                             "ShowFocusFrame",
                                             "BorderLight",
                                             "BorderDark",
                                             "BorderDirection",
                                             "OnMouseEnter",
                                             "OnMouseLeave",
                                             "ColInnerFrame",
                                             "ColHighlight",
                                             "ColFocusFrame"};
  for (size_t i = 0; i < own.size(); ++i)
    EXPECT_EQ(all[66 + i]->Name, own[i]);
  const std::vector<std::string_view> inheritedHead = {"Name", "Tag", "AnchorSideLeft"};
  for (size_t i = 0; i < inheritedHead.size(); ++i)
    EXPECT_EQ(all[i]->Name, inheritedHead[i]);
  EXPECT_EQ(all[65]->Name, "OnUnDock");
}

TEST(BorderPanelClass, StoredDefaultsEqualTheConstructedValues) {
  struct Case {
    std::string_view Name;
    std::optional<int64_t> Default;
  };
  const Case cases[] = {
      {"Mode", MPanel},
      {"LEDOnColor", std::nullopt},
      {"LEDOffColor", std::nullopt},
      {"LEDstatus", 1},
      {"ColFontHighlight", std::nullopt},
      {"ColBorderFrame", std::nullopt},
      {"BorderWidthNew", 6},
      {"BorderFrameShow", 0},
      {"BorderInnerFrameShow", 0},
      {"ShowFocusFrame", std::nullopt},
      {"BorderLight", 9},
      {"BorderDark", 9},
      {"BorderDirection", bdUp},
      {"ColInnerFrame", std::nullopt},
      {"ColHighlight", std::nullopt},
      {"ColFocusFrame", std::nullopt},
  };
  TOwned<TBorderPanel> fresh(new TBorderPanel(nullptr));
  for (const Case& c : cases) {
    const TPropInfo* p = TBorderPanel::StaticClassInfo().FindProperty(c.Name);
    ASSERT_NE(p, nullptr) << c.Name;
    EXPECT_EQ(p->Default, c.Default) << c.Name;
    if (p->Default) {
      EXPECT_EQ(p->GetOrd(*fresh, *p), *p->Default) << c.Name;
    }
  }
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

// ---- Colour steps -----------------------------------------------------------------------------

TEST(ColourSteps, DarkerStepFromAmountAndWidth) {
  struct Case {
    int32_t Amount, Width;
    TGraphicsColor Result;
  };
  const Case cases[] = {
      {9, 6, 0xB7B7B7},    {20, 6, 0xACACAC},
      {2, 12, 0xBABABA},   {6, 12, 0xBABABA},
      {1, 6, 0xBABABA},    {3, 12, 0xBCBCBC},
      {300, 6, 0x000000},  {-1, 6, 0xC0C0C0},
      {-300, 0, 0xC0C0C0}, {20, 419, 0xACACAC},
      {20, 420, 0xABABAB}, {0, 6, 0xC0C0C0},  // no quotient: darkens by nothing
      {0, 0, 0xC0C0C0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DarkenColor(0xC0C0C0, c.Amount, c.Width), c.Result)
        << "amount " << c.Amount << " width " << c.Width;
}

TEST(ColourSteps, ChannelEdges) {
  struct Case {
    const char* What;
    TGraphicsColor Got, Expected;
  };
  const Case cases[] = {
      {"lighten 0/251/252", LightenColor(0xFCFBFA, 9), 0xFFFEFD},
      {"lighten black", LightenColor(clBlack, 9), 0x030303},
      {"lighten white", LightenColor(clWhite, 9), 0xFFFFFF},
      {"lighten 253 254 255", LightenColor(0xFFFEFD, 9), 0xFFFFFF},
      {"lighten drops the top byte", LightenColor(0x01C0C0C0, 9), 0xC3C3C3},
      {"darken equal to and one above the step", DarkenColor(0x0A0B09, 9, 6), 0x010200},
      {"darken drops the top byte", DarkenColor(0x7FC0C0C0, -1, 6), 0xC0C0C0},
      {"darken per channel", DarkenColor(0x102030, 0x10, 0), 0x001020},
      {"lighten a system colour", LightenColor(clBtnFace, 9), 0xF3F3F3},
      {"darken a system colour", DarkenColor(cl3DLight, 9, 6), 0xDADADA},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.Got, c.Expected) << c.What;
}

TEST(ColourSteps, LighterStepIgnoresItsAmount) {
  for (int32_t amount : {0, -1, 1, 3, 9, 10, 1000, INT32_MIN, INT32_MAX})
    EXPECT_EQ(LightenColor(0x00102030, amount), 0x00132333u) << amount;
}

TEST(ColourSteps, RepeatedStepsResolveASystemColourOnlyOnce) {
  // A second step starts from the plain result of the first.
  TGraphicsColor c = clBtnFace;
  for (int k = 1; k <= 6; ++k) {
    c = LightenColor(c, 9);
    const uint32_t channel = std::min(255, 0xF0 + 3 * k);
    EXPECT_EQ(c, channel | channel << 8 | channel << 16) << k;
  }
  TGraphicsColor d = clBtnFace;
  for (int k = 1; k <= 30; ++k) {
    d = DarkenColor(d, 9, 6);
    const uint32_t channel = std::max(0, 0xF0 - 9 * k);
    EXPECT_EQ(d, channel | channel << 8 | channel << 16) << k;
  }
}

// ---- Painting ---------------------------------------------------------------------------------

class BorderPaintTest : public BorderPanelTest {
 protected:
  // A panel at (10, 10) on a form whose face is $C0C0C0, painted through Repaint.
  TBorderPanel* Panel(int w, int h, int borderWidth) {
    TBorderPanel* p = NewPanel(w, h, kX, kY);
    p->SetColor(0xC0C0C0);
    p->SetBorderWidthNew(borderWidth);
    Application->ProcessMessages();
    return p;
  }

  // Compares the panel's rectangle with the expected picture and checks that nothing around it
  // was touched.
  void ExpectPicture(const TExpectedBorder& e) {
    int wrong = 0;
    for (int y = 0; y < Form->Height(); ++y)
      for (int x = 0; x < Form->Width(); ++x) {
        const bool inside = x >= kX && x < kX + e.W && y >= kY && y < kY + e.H;
        const TGraphicsColor expected = inside ? e.At(x - kX, y - kY) : 0xF0F0F0;
        const TGraphicsColor got = Window().PixelColor(x, y);
        if (got != expected && ++wrong <= 10)
          ADD_FAILURE() << "pixel (" << x - kX << ", " << y - kY << ") of the panel is " << std::hex
                        << got << ", expected " << expected;
      }
    EXPECT_EQ(wrong, 0);
  }

  static constexpr int kX = 10;
  static constexpr int kY = 10;
};

TEST_F(BorderPaintTest, RaisedBorderOfSixRings) {
  TBorderPanel* p = Panel(100, 60, 6);
  p->Repaint();
  TExpectedBorder e;
  // Ring 0 first: the outermost ring has taken the most steps.
  e.First = Grey({0xD2, 0xCF, 0xCC, 0xC9, 0xC6, 0xC3});
  e.Second = Grey({0x8A, 0x93, 0x9C, 0xA5, 0xAE, 0xB7});
  ExpectPicture(e);
}

TEST_F(BorderPaintTest, SunkenBorderSwapsTheSides) {
  TBorderPanel* p = Panel(100, 60, 6);
  p->SetBorderDirection(bdDown);
  TExpectedBorder e;
  e.First = Grey({0x8A, 0x93, 0x9C, 0xA5, 0xAE, 0xB7});
  e.Second = Grey({0xD2, 0xCF, 0xCC, 0xC9, 0xC6, 0xC3});
  ExpectPicture(e);
}

TEST_F(BorderPaintTest, LampIsDarkerOnAllSidesInEitherDirection) {
  for (TBorderDirection d : {bdUp, bdDown}) {
    TBorderPanel* p = Panel(100, 60, 6);
    p->SetMode(MLed);
    p->SetBorderDirection(d);
    TExpectedBorder e;
    e.First = e.Second = Grey({0x8A, 0x93, 0x9C, 0xA5, 0xAE, 0xB7});
    ExpectPicture(e);
    p->Free();
    Application->ProcessMessages();
  }
}

TEST_F(BorderPaintTest, FramesTakeTheOuterAndInnerRings) {
  TBorderPanel* p = Panel(100, 60, 6);
  p->SetBorderFrameShow(true);
  p->SetBorderInnerFrameShow(true);
  TExpectedBorder e;
  e.OuterFrame = clBlack;
  e.InnerFrame = clBlack;
  e.FirstGraded = 1;
  e.First = Grey({0xCC, 0xC9, 0xC6, 0xC3});
  e.Second = Grey({0x9C, 0xA5, 0xAE, 0xB7});
  ExpectPicture(e);
  EXPECT_EQ(Window().PixelColor(kX + 99, kY + 1), clBlack) << "ring 1's top row ends at x = 98";
}

TEST_F(BorderPaintTest, LitLampOfTheDemonstration) {
  TBorderPanel* p = Panel(100, 60, 12);
  p->SetMode(MLed);
  p->SetColor(clYellow);
  p->SetBorderDark(6);
  Application->ProcessMessages();
  TExpectedBorder e;
  e.B = 12;
  e.Face = clYellow;
  for (int steps = 12; steps >= 1; --steps) {
    const uint32_t v = 255 - 6 * steps;
    e.First.push_back(v | v << 8);
  }
  e.Second = e.First;
  ExpectPicture(e);
  EXPECT_EQ(e.First.front(), 0x0000B7B7u);
  EXPECT_EQ(e.First.back(), 0x0000F9F9u);
}

// Small border widths with and without each frame: the ring model decides every pixel.
TEST_F(BorderPaintTest, NarrowBordersWithFrames) {
  struct Case {
    int B;
    bool Outer, Inner;
  };
  const Case cases[] = {{0, false, false}, {0, true, false}, {0, false, true}, {0, true, true},
                        {1, false, false}, {1, true, false}, {1, false, true}, {1, true, true},
                        {2, false, false}, {2, true, false}, {2, false, true}, {2, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "B " << c.B << " outer " << c.Outer << " inner " << c.Inner);
    TBorderPanel* p = Panel(40, 30, c.B);
    p->SetColBorderFrame(clRed);
    p->SetColInnerFrame(clBlue);
    p->SetBorderFrameShow(c.Outer);
    p->SetBorderInnerFrameShow(c.Inner);
    TExpectedBorder e;
    e.W = 40;
    e.H = 30;
    e.B = c.B;
    if (c.Outer) e.OuterFrame = clRed;
    if (c.Inner) e.InnerFrame = clBlue;
    e.FirstGraded = c.Outer ? 1 : 0;
    const int innermost = c.B - 1 - (c.Inner ? 1 : 0);
    for (int k = e.FirstGraded; k <= innermost; ++k) {
      const int steps = c.B - (c.Inner ? 1 : 0) - k;
      const uint32_t l = std::min(255, 0xC0 + 3 * steps), d = std::max(0, 0xC0 - 9 * steps);
      e.First.push_back(l | l << 8 | l << 16);
      e.Second.push_back(d | d << 8 | d << 16);
    }
    ExpectPicture(e);
    p->Free();
    Application->ProcessMessages();
  }
}

TEST_F(BorderPaintTest, StepsSaturateAtWhiteAndBlack) {
  struct Case {
    uint32_t Face;
    int32_t Dark;
    std::vector<TGraphicsColor> Lighter, Darker;  // ring 0 first
  };
  const Case cases[] = {
      {0xF0, 100, Grey({255, 255, 252, 249, 246, 243}), Grey({0, 0, 0, 0, 40, 140})},
      {0xC0, 100, Grey({0xD2, 0xCF, 0xCC, 0xC9, 0xC6, 0xC3}), Grey({0, 0, 0, 0, 0, 92})},
  };
  for (const Case& c : cases) {
    TBorderPanel* p = Panel(100, 60, 6);
    p->SetColor(c.Face | c.Face << 8 | c.Face << 16);
    p->SetBorderDark(c.Dark);
    Application->ProcessMessages();
    TExpectedBorder e;
    e.Face = c.Face | c.Face << 8 | c.Face << 16;
    e.First = c.Lighter;
    e.Second = c.Darker;
    ExpectPicture(e);
    p->Free();
    Application->ProcessMessages();
  }
}

TEST_F(BorderPaintTest, NegativeOrZeroDarkAmountLeavesTheDarkerSideUngraded) {
  for (int32_t dark : {-1, -100, 0}) {
    TBorderPanel* p = Panel(100, 60, 6);
    p->SetBorderDark(dark);
    TExpectedBorder e;
    e.First = Grey({0xD2, 0xCF, 0xCC, 0xC9, 0xC6, 0xC3});
    e.Second = Grey({0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0});
    ExpectPicture(e);
    p->Free();
    Application->ProcessMessages();
  }
}

TEST_F(BorderPaintTest, AnyLightAmountPaintsTheSamePicture) {
  TBorderPanel* p = Panel(100, 60, 6);
  std::vector<uint32_t> reference(Window().Surface().Data, Window().Surface().Data + 400 * 300);
  for (int32_t light : {0, 100, -5, INT32_MAX}) {
    p->SetBorderLight(light);
    EXPECT_TRUE(std::equal(reference.begin(), reference.end(), Window().Surface().Data)) << light;
  }
}

TEST_F(BorderPaintTest, SystemColourFaceIsResolvedForTheRingsAndTheInterior) {
  TBorderPanel* p = NewPanel(100, 60, kX, kY);
  p->SetColor(cl3DLight);  // $E3E3E3 in the default scheme
  Application->ProcessMessages();
  TExpectedBorder e;
  e.Face = 0xE3E3E3;
  for (int steps = 6; steps >= 1; --steps) {
    const uint32_t l = std::min(255, 0xE3 + 3 * steps), d = 0xE3 - 9 * steps;
    e.First.push_back(l | l << 8 | l << 16);
    e.Second.push_back(d | d << 8 | d << 16);
  }
  ExpectPicture(e);
}

TEST_F(BorderPaintTest, PanelShrunkBelowItsBorderStaysInsideItsRectangle) {
  TBorderPanel* p = Panel(100, 60, 25);
  p->SetBounds(kX, kY, 30, 20);
  Application->ProcessMessages();
  p->Repaint();
  for (int y = 0; y < Form->Height(); ++y)
    for (int x = 0; x < Form->Width(); ++x) {
      const bool inside = x >= kX && x < kX + 30 && y >= kY && y < kY + 20;
      if (!inside) {
        ASSERT_EQ(Window().PixelColor(x, y), 0xF0F0F0u) << x << "," << y;
      }
    }
  // Rings cross; ring 0's second pass is drawn last and owns the right column: 25 darker steps
  // of 9 from $C0.
  EXPECT_EQ(Window().PixelColor(kX + 29, kY + 10), 0u);
  EXPECT_EQ(Window().PixelColor(kX + 0, kY + 10), 0xFFFFFFu) << "25 lighter steps saturate";
}

TEST_F(BorderPaintTest, HugeBorderOnAHugeThenTinyPanelPaintsQuickly) {
  TBorderPanel* p = NewPanel(100, 60, kX, kY);
  p->SetBounds(kX, kY, 2000000000, 2000000000);
  p->SetBorderWidthNew(1000000000);
  p->SetBounds(kX, kY, 20, 20);
  p->Repaint();  // a hang here is the fault
  EXPECT_EQ(p->GetBorderWidthNew(), 1000000000);
}

TEST_F(BorderPaintTest, CaptionIsDrawnOverTheFaceInsideTheBorder) {
  TBorderPanel* p = Panel(100, 60, 6);
  p->SetCaption("BorderPanel1");
  Application->ProcessMessages();
  int text = 0;
  for (int y = 6; y < 54; ++y)
    for (int x = 6; x < 94; ++x)
      if (Window().PixelColor(kX + x, kY + y) != 0xC0C0C0) ++text;
  EXPECT_GT(text, 40) << "the caption shows in the interior";
  // The rings are unchanged by the caption.
  EXPECT_EQ(Window().PixelColor(kX + 0, kY + 30), 0xD2D2D2u);
  EXPECT_EQ(Window().PixelColor(kX + 99, kY + 30), 0x8A8A8Au);
}

}  // namespace
