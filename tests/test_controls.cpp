// Controls: painting requests, colour, font, caption and parent, focus and keys, messages.
#include "framework/controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/buttons.h"
#include "framework/forms.h"
#include "framework/panels.h"
#include "platform/headless/headless.h"
#include "tests/case_names.h"
#include "tests/control_probe.h"
#include "tests/headless_support.h"

namespace {

// ---- Painting requests -----------------------------------------------------------------------

using PaintingTest = FormTest;

TEST_F(PaintingTest, RepaintPaintsBeforeItReturns) {
  TProbe* a = Probe("A", 10, 10, 50, 30);
  Flush();
  gLog.clear();
  const int presents = Win().PresentCount();
  a->Repaint();
  EXPECT_EQ(gLog, std::vector<std::string>{"A:paint"});
  EXPECT_GT(Win().PresentCount(), presents);
  EXPECT_EQ(Win().LastPresented(), TRect::FromBounds(10, 10, 50, 30));
}

TEST_F(PaintingTest, RepaintDoesNothingWithoutAWindow) {
  TOwned<TForm> windowless(new TForm(nullptr));
  TProbe* onWindowless = new TProbe(windowless.get());
  onWindowless->SetName("W");
  onWindowless->SetParent(windowless.get());
  TOwned<TProbe> loose(new TProbe(nullptr));
  loose->SetName("L");
  onWindowless->Repaint();
  loose->Repaint();
  onWindowless->Invalidate();
  EXPECT_TRUE(gLog.empty());
}

TEST_F(PaintingTest, RepaintDoesNothingWhileDestroyed) {
  TProbe* a = Probe("A", 10, 10, 50, 30);
  TProbe* b = Probe("B", 70, 10, 50, 30);
  b->RepaintWhenDestroyed = true;
  Flush();
  gLog.clear();
  b->Free();
  EXPECT_TRUE(gLog.empty());

  // A form's OnDestroy handler runs while its controls are already being destroyed.
  TSink sink;
  sink.Notify = [&](TObject*) { a->Repaint(); };
  form->OnDestroy = sink.NotifyEvent();
  form.reset();
  EXPECT_TRUE(gLog.empty());
}

TEST_F(PaintingTest, InvalidatePaintsOnlyInTheMessageLoop) {
  TProbe* a = Probe("A", 10, 10, 50, 30);
  Flush();
  gLog.clear();
  a->Invalidate();
  EXPECT_TRUE(gLog.empty());
  EXPECT_TRUE(form->HasDamage());
  Flush();
  EXPECT_EQ(gLog, std::vector<std::string>{"A:paint"});
  EXPECT_FALSE(form->HasDamage());
}

// ---- Colour, font, caption, parent -----------------------------------------------------------

using PropertyTest = FormTest;

TEST_F(PropertyTest, ColorWriteOfTheValueHeldDoesNothing) {
  TProbe* a = Probe("A", 10, 10, 50, 30);
  Flush();
  ASSERT_TRUE(a->ParentColor());
  a->SetColor(form->Color());
  EXPECT_TRUE(a->ParentColor());
  EXPECT_FALSE(form->HasDamage());
}

TEST_F(PropertyTest, ColorWriteStoresInvalidatesAndReachesFollowingChildren) {
  TProbe* a = Probe("A", 10, 10, 100, 60);
  TProbe* child = Probe("C", 10, 10, 20, 20, a);
  TProbe* own = Probe("O", 40, 10, 20, 20, a);
  own->SetColor(clYellow);
  Flush();
  gLog.clear();

  a->SetColor(clRed);
  EXPECT_EQ(a->Color(), clRed);
  EXPECT_FALSE(a->ParentColor());
  EXPECT_EQ(child->Color(), clRed);
  EXPECT_TRUE(child->ParentColor());
  EXPECT_EQ(own->Color(), clYellow);
  EXPECT_TRUE(form->HasDamage());
  EXPECT_TRUE(gLog.empty()) << "painted inside the write";

  Flush();
  EXPECT_EQ(Win().PixelColor(12, 12), clRed);     // a
  EXPECT_EQ(Win().PixelColor(22, 22), clRed);     // child
  EXPECT_EQ(Win().PixelColor(52, 22), clYellow);  // own
}

TEST_F(PropertyTest, ParentColorFollowsTheParentWhenPlacedAndLater) {
  TProbe* a = Probe("A", 10, 10, 100, 60);
  a->SetColor(clBlue);
  TOwned<TProbe> b(new TProbe(nullptr));
  ASSERT_TRUE(b->ParentColor());
  b->SetParent(a);
  EXPECT_EQ(b->Color(), clBlue);
  a->SetColor(clGreen);
  EXPECT_EQ(b->Color(), clGreen);
  b->SetParent(nullptr);
}

TEST_F(PropertyTest, ChildrenOfAPlacedControlFollowTheNewParent) {
  // A container built off the form, then placed: what follows it must follow through it.
  TOwned<TProbe> box(new TProbe(nullptr));
  TProbe* inner = new TProbe(box.get());
  inner->SetParent(box.get());
  form->SetColor(clMaroon);
  form->Font().SetColor(clTeal);
  box->SetParent(form.get());
  EXPECT_EQ(box->Color(), clMaroon);
  EXPECT_EQ(inner->Color(), clMaroon);
  EXPECT_EQ(box->Font().Color(), clTeal);
  EXPECT_EQ(inner->Font().Color(), clTeal);
  box->SetParent(nullptr);
}

TEST_F(PropertyTest, FontColorWriteLeavesParentFontAndInvalidates) {
  TProbe* a = Probe("A", 10, 10, 100, 60);
  TProbe* child = Probe("C", 10, 10, 20, 20, a);
  Flush();
  gLog.clear();
  ASSERT_TRUE(a->ParentFont());
  a->Font().SetColor(clRed);
  EXPECT_FALSE(a->ParentFont());
  EXPECT_EQ(child->Font().Color(), clRed);
  EXPECT_TRUE(child->ParentFont());
  EXPECT_TRUE(form->HasDamage());
  EXPECT_TRUE(gLog.empty());

  Flush();
  gLog.clear();
  a->Font().SetColor(clRed);
  EXPECT_FALSE(form->HasDamage());
}

TEST_F(PropertyTest, CaptionWriteOfTheValueHeldDoesNothing) {
  TProbe* a = Probe("A", 10, 10, 100, 60);
  a->SetCaption("Text");
  Flush();
  a->SetCaption("Text");
  EXPECT_FALSE(form->HasDamage());
  a->SetCaption("Other");
  EXPECT_EQ(a->Caption(), "Other");
  EXPECT_TRUE(form->HasDamage());
}

TEST_F(PropertyTest, ParentAppendsAfterExistingControls) {
  TProbe* a = Probe("A", 0, 0, 10, 10);
  TProbe* b = Probe("B", 0, 0, 10, 10);
  TProbe* c = Probe("C", 0, 0, 10, 10);
  EXPECT_EQ(form->Controls(), (std::vector<TControl*>{a, b, c}));
  a->SetParent(b);
  a->SetParent(form.get());
  EXPECT_EQ(form->Controls(), (std::vector<TControl*>{b, c, a}));
  EXPECT_EQ(a->Parent(), form.get());
  EXPECT_TRUE(b->Controls().empty());
}

TEST_F(PropertyTest, ParentIsNeverTheControlItselfOrOneInsideIt) {
  // a holds b, b holds c: a placed in any of them would close a loop.
  TProbe* a = Probe("A", 0, 0, 100, 100);
  TProbe* b = Probe("B", 0, 0, 50, 50, a);
  TProbe* c = Probe("C", 0, 0, 20, 20, b);
  struct TCase {
    const char* Name;
    TControl* Moved;
    TWinControl* Into;
    const char* Message;
  };
  const TCase cases[] = {
      {"Itself", a, a, "a control cannot be its own parent: 'A'"},
      {"ItsChild", a, b, "'A' cannot be placed inside 'B', which lies inside it"},
      {"ItsGrandchild", a, c, "'A' cannot be placed inside 'C', which lies inside it"},
      {"ItsChildIntoTheGrandchild", b, c, "'B' cannot be placed inside 'C', which lies inside it"},
  };
  for (const TCase& k : cases) {
    try {
      k.Moved->SetParent(k.Into);
      ADD_FAILURE() << k.Name << ": accepted";
    } catch (const EComponentError& e) {
      EXPECT_STREQ(e.what(), k.Message) << k.Name;
    }
    EXPECT_EQ(a->Parent(), form.get()) << k.Name;
    EXPECT_EQ(b->Parent(), a) << k.Name;
    EXPECT_EQ(c->Parent(), b) << k.Name;
    EXPECT_EQ(form->Controls(), std::vector<TControl*>{a}) << k.Name;
  }
  // What the loop would have broken still works: fonts reach the whole chain.
  form->Font().SetColor(clTeal);
  EXPECT_EQ(c->Font().Color(), clTeal);
  // Moving down into a sibling's part of the tree is fine.
  TProbe* d = Probe("D", 0, 0, 10, 10);
  d->SetParent(c);
  EXPECT_EQ(d->Parent(), c);
  c->SetParent(form.get());
  EXPECT_EQ(c->Parent(), form.get());
}

TEST_F(PropertyTest, BorderWidthInsetsTheClientAreaForChildren) {
  TProbe* a = Probe("A", 10, 10, 100, 60);
  Flush();
  a->SetBorderWidth(0);
  EXPECT_FALSE(form->HasDamage());
  a->SetBorderWidth(5);
  EXPECT_EQ(a->BorderWidth(), 5);
  EXPECT_EQ(a->AdjustClientRect(), (TRect{5, 5, 95, 55}));
  EXPECT_TRUE(form->HasDamage());
}

// ---- Focus and keys --------------------------------------------------------------------------

struct TFocusCase {
  const char* Name;
  std::function<void(TForm&, TPanel&, TButton&)> Change;
  bool CanFocus;
};

class CanFocusTest : public FormTest, public ::testing::WithParamInterface<TFocusCase> {};

TEST_P(CanFocusTest, NeedsAFormAndAVisibleEnabledChain) {
  TPanel* panel = Make<TPanel>(nullptr, "P", 10, 10, 200, 100);
  TButton* button = Make<TButton>(panel, "B", 10, 10, 75, 25);
  GetParam().Change(*form, *panel, *button);
  EXPECT_EQ(button->CanFocus(), GetParam().CanFocus);
  panel->SetParent(form.get());
}

INSTANTIATE_TEST_SUITE_P(
    Focus, CanFocusTest,
    ::testing::Values(
        TFocusCase{"OnTheForm", [](TForm&, TPanel&, TButton&) {}, true},
        TFocusCase{"Hidden", [](TForm&, TPanel&, TButton& b) { b.SetVisible(false); }, false},
        TFocusCase{"Disabled", [](TForm&, TPanel&, TButton& b) { b.SetEnabled(false); }, false},
        TFocusCase{"ParentHidden", [](TForm&, TPanel& p, TButton&) { p.SetVisible(false); }, false},
        TFocusCase{"ParentDisabled", [](TForm&, TPanel& p, TButton&) { p.SetEnabled(false); },
                   false},
        TFocusCase{"FormHidden", [](TForm& f, TPanel&, TButton&) { f.SetVisible(false); }, true},
        TFocusCase{"FormDisabled", [](TForm& f, TPanel&, TButton&) { f.SetEnabled(false); }, true},
        TFocusCase{"NoFormAtTheTop", [](TForm&, TPanel& p, TButton&) { p.SetParent(nullptr); },
                   false}),
    CaseName<TFocusCase>);

struct TShiftCase {
  const char* Name;
  uint32_t Keyboard;
  int32_t KeyData;
  uint32_t Shift;
};

class KeyDataTest : public ::testing::TestWithParam<TShiftCase> {};

TEST_P(KeyDataTest, ModifiersFromTheKeyboardAltFromTheKeyData) {
  THeadlessPlatform& p = Headless();
  p.SetKeyboardState(GetParam().Keyboard);
  EXPECT_EQ(TWinControl::KeyDataToShiftState(GetParam().KeyData).Bits(), GetParam().Shift);
  p.SetKeyboardState({});
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyDataTest,
    ::testing::Values(TShiftCase{"Nothing", 0, 0, 0}, TShiftCase{"Shift", ssShift, 0, ssShift},
                      TShiftCase{"CtrlMeta", ssCtrl | ssMeta, 0, ssCtrl | ssMeta},
                      TShiftCase{"AltBit", 0, KF_ALTDOWN_BIT, ssAlt},
                      TShiftCase{"AltOnTheKeyboardOnly", ssAlt, 0, 0},
                      TShiftCase{"ButtonsAreNoModifiers", ssLeft | ssRight | ssDouble, 0, 0},
                      TShiftCase{"OtherKeyDataBits", ssCtrl, ~KF_ALTDOWN_BIT, ssCtrl},
                      TShiftCase{"All", ssShift | ssCtrl | ssMeta, KF_ALTDOWN_BIT | 1,
                                 ssShift | ssCtrl | ssMeta | ssAlt}),
    CaseName<TShiftCase>);

// ---- Messages --------------------------------------------------------------------------------

TEST(Messages, PerformReturnsTheResult) {
  TOwned<TProbe> p(new TProbe(nullptr));
  p->SetName("P");
  gLog.clear();
  EXPECT_EQ(p->Perform(TProbe::CM_PROBE, 3), 45);
  EXPECT_EQ(gLog, std::vector<std::string>{"P:probe"});
}

TEST(Messages, UnboundNumberReachesDefaultHandler) {
  TOwned<TProbe> p(new TProbe(nullptr));
  p->SetName("P");
  gLog.clear();
  EXPECT_EQ(p->Perform(TProbe::CM_UNBOUND, 3), 0);
  EXPECT_EQ(gLog, std::vector<std::string>{"P:default " + std::to_string(TProbe::CM_UNBOUND)});
}

TEST(Messages, InheritedReachesTheBaseHandler) {
  TOwned<TDerivedProbe> p(new TDerivedProbe(nullptr));
  p->SetName("P");
  gLog.clear();
  EXPECT_EQ(p->Perform(TProbe::CM_PROBE, 1), 86);
  EXPECT_EQ(gLog, (std::vector<std::string>{"P:derived probe", "P:probe"}));
}

}  // namespace

namespace {

#ifndef NDEBUG
// Paints without the framework binding its canvas first.
class TUnboundPainter : public TPanel {
 public:
  using TPanel::TPanel;
  void PaintUnbound() { Paint(); }
};

TEST(InvariantsDeathTest, PaintingWithAnUnboundCanvasStopsWithItsName) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        TOwned<TUnboundPainter> p(new TUnboundPainter(nullptr));
        p->PaintUnbound();
      },
      "invariant broken: the canvas is bound while a control paints");
}
#endif

}  // namespace
