// SPDX-License-Identifier: MIT
// Controls: painting requests, colour, font, caption and parent, focus and keys, messages.
#include "framework/controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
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

using namespace bp;

namespace {

// ---- Painting requests -----------------------------------------------------------------------

using PaintingTest = FormTest;

TEST_F(PaintingTest, RepaintPaintsBeforeItReturns) {
  TProbe* a = Probe("A", 10, 10, 50, 30);
  Flush();
  // The flush paints what building the control left damaged. Clearing the log after it leaves only
  // what the Repaint below causes.
  gLog.clear();
  const int presents = Win().PresentCount();
  a->Repaint();
  EXPECT_EQ(gLog, std::vector<std::string>{"A:paint"});
  EXPECT_GT(Win().PresentCount(), presents);
  // FromBounds takes a width and a height, so this is the rectangle from (10, 10) to (60, 40):
  // just the control, not the whole form.
  EXPECT_EQ(Win().LastPresented(), TRect::FromBounds(10, 10, 50, 30));
}

// Two ways to have no window: a control on a form that was never given one, and a control with no
// parent at all. The log is not cleared here, so it must be empty when the test starts.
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
  // The handler captures locals by reference, so it must run before this test returns.
  sink.Notify = [&](TObject*) { a->Repaint(); };
  form->OnDestroy = sink.NotifyEvent();
  // Destroying the form here, not in the fixture's teardown, runs the handler while the sink and
  // the log check are still within reach. After this line neither the form nor its controls may be
  // touched.
  form.reset();
  EXPECT_TRUE(gLog.empty());
}

// Invalidate only records damage on the form. The paint comes when Flush runs the message loop,
// which also leaves the form without damage.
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

// A repaint takes what it painted out of the damage; the damage is one rectangle, so it can only
// shrink while what is left is one, and nothing outside the repainted control may be lost.
struct TDamageCase {
  // Becomes part of the test's name through CaseName. GoogleTest takes only letters, digits and
  // underscores there, and each name must be unique within the suite.
  const char* Name;
  // Left, top, right and bottom edges in form coordinates, not a width and a height.
  TRect Damage;
  TRect Left;  // what the message loop paints afterwards
};

class RepaintDamageTest : public FormTest, public ::testing::WithParamInterface<TDamageCase> {};

// The damage is set by hand, the control is repainted at once, and a flush then shows what was
// left for the loop. An empty Left means that the repaint took all of it and the loop must present
// nothing.
TEST_P(RepaintDamageTest, TheLoopPaintsOnlyWhatTheRepaintLeft) {
  TProbe* a = Probe("A", 10, 10, 50, 30);  // form (10, 10) to (60, 40)
  Flush();
  gLog.clear();
  // The flush above has emptied the damage, so this rectangle is all there is when the repaint
  // starts.
  form->InvalidateRect(GetParam().Damage);
  a->Repaint();
  EXPECT_EQ(gLog, std::vector<std::string>{"A:paint"});
  EXPECT_EQ(form->HasDamage(), !GetParam().Left.IsEmpty());
  // Counted after the repaint, which presents by itself; counted earlier, the checks below would
  // be one off.
  const int presents = Win().PresentCount();
  gLog.clear();
  Flush();
  if (GetParam().Left.IsEmpty()) {
    EXPECT_EQ(Win().PresentCount(), presents);
    EXPECT_TRUE(gLog.empty());
  } else {
    // One present, of just the rectangle left. The log is not checked here, because a rectangle
    // that was kept whole, such as (0, 0) to (100, 100), still covers the control.
    EXPECT_EQ(Win().PresentCount(), presents + 1);
    EXPECT_EQ(Win().LastPresented(), GetParam().Left);
  }
}

// The control covers 10 to 60 across and 10 to 40 down. Damage (10, 10, 60, 70) is covered over
// its full width, so cutting off the top leaves (10, 40, 60, 70). Damage (30, 20, 100, 50) loses
// only a corner, which would leave an L shape, and (20, 0, 40, 100) would fall into two pieces.
// Neither rest is one rectangle, so both stay whole.
INSTANTIATE_TEST_SUITE_P(
    Painting, RepaintDamageTest,
    ::testing::Values(TDamageCase{"TheControlsArea", {10, 10, 60, 40}, {}},
                      TDamageCase{"InsideTheControl", {20, 15, 50, 35}, {}},
                      TDamageCase{"ShrunkFromBelow", {10, 10, 60, 70}, {10, 40, 60, 70}},
                      TDamageCase{"ShrunkFromAbove", {10, 0, 60, 40}, {10, 0, 60, 10}},
                      TDamageCase{"ShrunkFromTheLeft", {0, 10, 60, 40}, {0, 10, 10, 40}},
                      TDamageCase{"ShrunkFromTheRight", {10, 12, 90, 38}, {60, 12, 90, 38}},
                      TDamageCase{"KeptAroundTheControl", {0, 0, 100, 100}, {0, 0, 100, 100}},
                      TDamageCase{"KeptAcrossACorner", {30, 20, 100, 50}, {30, 20, 100, 50}},
                      TDamageCase{"KeptThroughTheMiddle", {20, 0, 40, 100}, {20, 0, 40, 100}},
                      TDamageCase{"KeptApart", {100, 100, 150, 150}, {100, 100, 150, 150}}),
    CaseName<TDamageCase>);

// The colour write damages the control's area and the repaint takes that same area out again, so
// the flush finds nothing to do. Without that the control would be painted twice.
TEST_F(PaintingTest, AColourWriteAndARepaintPaintOnce) {
  TProbe* a = Probe("A", 10, 10, 50, 30);
  Flush();
  gLog.clear();
  const int presents = Win().PresentCount();
  a->SetColor(clRed);
  a->Repaint();
  Flush();
  EXPECT_EQ(gLog, std::vector<std::string>{"A:paint"});
  EXPECT_EQ(Win().PresentCount(), presents + 1);
  EXPECT_EQ(Win().PixelColor(12, 12), clRed);
}

// ---- Colour, font, caption, parent -----------------------------------------------------------

using PropertyTest = FormTest;

TEST_F(PropertyTest, ColorWriteOfTheValueHeldDoesNothing) {
  TProbe* a = Probe("A", 10, 10, 50, 30);
  Flush();
  // The write below tests nothing unless the control follows the form and so already holds its
  // colour. A write that took effect would also end the following, as the next test shows.
  ASSERT_TRUE(a->ParentColor());
  a->SetColor(form->Color());
  EXPECT_TRUE(a->ParentColor());
  EXPECT_FALSE(form->HasDamage());
}

TEST_F(PropertyTest, ColorWriteStoresInvalidatesAndReachesFollowingChildren) {
  TProbe* a = Probe("A", 10, 10, 100, 60);
  TProbe* child = Probe("C", 10, 10, 20, 20, a);
  TProbe* own = Probe("O", 40, 10, 20, 20, a);
  // A colour of its own stops this child from following its parent, so the red written to the
  // parent later must pass it by.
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
  // Children are placed relative to their parent. The parent starts at (10, 10), so the child at
  // (10, 10) starts at (20, 20) on the form and the one at (40, 10) starts at (50, 20). Each pixel
  // read lies two in from its control's corner.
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
  // The local holder owns this control, not the form, so it is taken off its parent before the
  // holder frees it.
  b->SetParent(nullptr);
}

TEST_F(PropertyTest, ChildrenOfAPlacedControlFollowTheNewParent) {
  // A container built off the form, then placed: what follows it must follow through it.
  TOwned<TProbe> box(new TProbe(nullptr));
  // The constructor's argument is the owner, which frees the control. Being shown inside the box
  // is a separate link, made by SetParent.
  TProbe* inner = new TProbe(box.get());
  inner->SetParent(box.get());
  // Colour and font change while the box is still off the form. They can reach the box and the
  // control inside it only through the placing below.
  form->SetColor(clMaroon);
  form->Font().SetColor(clTeal);
  box->SetParent(form.get());
  EXPECT_EQ(box->Color(), clMaroon);
  EXPECT_EQ(inner->Color(), clMaroon);
  EXPECT_EQ(box->Font().Color(), clTeal);
  EXPECT_EQ(inner->Font().Color(), clTeal);
  box->SetParent(nullptr);
}

// Writing through Font() counts as a write to the control: it stops following its parent's font,
// while its own child goes on following it.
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
  // The font already has this colour, so the second write must leave no damage.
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

// Moving a control away and back does not restore its place. The list goes from a, b, c to b, c
// and then to b, c, a.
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
  // All cases share one tree, so a refused move must leave every parent link and the form's list
  // as they were. Otherwise the next case would start from a different tree.
  for (const TCase& k : cases) {
    try {
      k.Moved->SetParent(k.Into);
      // Reached only if SetParent did not throw.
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
  // Allowed, since c does not lie inside d. The next move is allowed too: c goes up to the form,
  // out of b and a, and neither of its old parents lies below it.
  d->SetParent(c);
  EXPECT_EQ(d->Parent(), c);
  c->SetParent(form.get());
  EXPECT_EQ(c->Parent(), form.get());
}

TEST_F(PropertyTest, BorderWidthInsetsTheClientAreaForChildren) {
  TProbe* a = Probe("A", 10, 10, 100, 60);
  Flush();
  // Zero is the width held already, so this write leaves no damage.
  a->SetBorderWidth(0);
  EXPECT_FALSE(form->HasDamage());
  a->SetBorderWidth(5);
  EXPECT_EQ(a->BorderWidth(), 5);
  // In the control's own coordinates, so its place on the form plays no part: 100 by 60 less 5 on
  // each side runs from (5, 5) to (95, 55).
  EXPECT_EQ(a->AdjustClientRect(), (TRect{5, 5, 95, 55}));
  EXPECT_TRUE(form->HasDamage());
}

// ---- Geometry at the limits ------------------------------------------------------------------

// Bounds, origins, insets and font sizes at the ends of int, each built on the form, painted,
// hit by the pointer and asked for its areas (UBSan watches the arithmetic). What can be seen is
// painted at a cost in proportion to the form's pixels, however large the controls are.
struct TExtremeCase {
  const char* Name;
  std::function<void(TForm&)> Build;
  // Runs last, after painting and pointer input. It may be null, for cases that only have to get
  // through the run.
  std::function<void(TForm&)> Check;
};

constexpr int kIntMax = std::numeric_limits<int>::max();
// Its magnitude is one more than kIntMax, so negating it does not fit in an int. Several cases
// below rest on that.
constexpr int kIntMin = std::numeric_limits<int>::min();

// Makes a control that the form owns, whatever its parent is, so that Named finds nested ones as
// well. The position is relative to the parent.
template <class T>
T* Place(TWinControl& parent, TForm& owner, const char* name, int x, int y, int w, int h) {
  T* c = new T(&owner);
  c->SetName(name);
  c->SetBounds(x, y, w, h);
  c->SetParent(&parent);
  return c;
}

// The cast is not checked and callers use the result at once, so the name must be one that Build
// gave to a control of this form.
TControl* Named(TForm& f, const char* name) {
  return static_cast<TControl*>(f.FindComponent(name));
}

const TExtremeCase kExtremeCases[] = {
    {"ButtonOfTheHighestHeight",
     [](TForm& f) {
       // The bottom would be 10 + 2147483647, past the end of int. The check expects it held at
       // kIntMax instead of wrapping to a negative value.
       auto* b = Place<TButton>(f, f, "B", 10, 10, 75, kIntMax);
       b->SetCaption("Button1");
       b->SetFocus();
     },
     [](TForm& f) { EXPECT_EQ(Named(f, "B")->BoundsRect().Bottom, kIntMax); }},
    {"HugeFocusedButton",
     [](TForm& f) {
       auto* b = Place<TButton>(f, f, "B", 10, 10, 1500000000, 1500000000);
       b->SetCaption("Button1");
       b->SetFocus();
     },
     nullptr},
    {"ButtonAtTheEndOfInt",
     [](TForm& f) {
       // The first button starts at the end of int. The second runs from -2147483648 to -1, so it
       // has a size but ends before the form begins. Nothing of either shows, and both form
       // rectangles must be empty.
       Place<TButton>(f, f, "B", kIntMax, kIntMax, kIntMax, kIntMax)->SetFocus();
       Place<TButton>(f, f, "C", kIntMin, kIntMin, kIntMax, kIntMax);
     },
     [](TForm& f) {
       EXPECT_TRUE(Named(f, "B")->FormRect().IsEmpty());
       EXPECT_TRUE(Named(f, "C")->FormRect().IsEmpty());
     }},
    {"FontOfTheLowestHeight",
     [](TForm& f) {
       auto* b = Place<TButton>(f, f, "B", 10, 10, 75, 25);
       b->SetCaption("Button1");
       // A height of -2147483648 asks for 2147483648 pixels, one more than an int holds, so the
       // check expects kIntMax.
       b->Font().SetHeight(kIntMin);
     },
     [](TForm& f) { EXPECT_EQ(Named(f, "B")->Font().PixelHeight(), kIntMax); }},
    {"FontOfTheHighestHeight",
     [](TForm& f) {
       auto* p = Place<TPanel>(f, f, "P", 10, 10, 100, 60);
       p->SetCaption("Panel");
       p->Font().SetHeight(kIntMax);
     },
     [](TForm& f) { EXPECT_EQ(Named(f, "P")->Font().PixelHeight(), kIntMax); }},
    {"FontSizesAtTheEnds",
     [](TForm& f) {
       Place<TPanel>(f, f, "P", 10, 10, 100, 60)->Font().SetSize(kIntMax);
       Place<TPanel>(f, f, "Q", 10, 80, 100, 60)->Font().SetSize(kIntMin);
       Named(f, "P")->SetCaption("P");
       Named(f, "Q")->SetCaption("Q");
     },
     [](TForm& f) {
       // Beyond what a height holds: the largest height of the sign a size gives (negative).
       EXPECT_EQ(Named(f, "P")->Font().Height(), kIntMin);
       EXPECT_EQ(Named(f, "Q")->Font().Height(), kIntMax);
     }},
    {"PanelAtTheHighestTopInsideAPanelAtTop20",
     [](TForm& f) {
       // The inner top on the form would be 20 + 2147483647, so it is held at kIntMax.
       auto* outer = Place<TPanel>(f, f, "Outer", 0, 20, 100, 100);
       Place<TPanel>(*outer, f, "Inner", 0, kIntMax, 10, 10);
     },
     [](TForm& f) {
       EXPECT_EQ(Named(f, "Inner")->FormOrigin(), (TPoint{0, kIntMax}));
       EXPECT_TRUE(Named(f, "Inner")->FormRect().IsEmpty());
     }},
    {"PanelAtTheLowestLeftInsideAPanelOnTheLeft",
     [](TForm& f) {
       // The mirror case: -20 - 2147483648 lies below int, and so does -30 - 2147483648, so both
       // are held at kIntMin.
       auto* outer = Place<TPanel>(f, f, "Outer", -20, -30, 200, 200);
       Place<TPanel>(*outer, f, "Inner", kIntMin, kIntMin, kIntMax, kIntMax);
     },
     [](TForm& f) {
       EXPECT_EQ(Named(f, "Inner")->FormOrigin(), (TPoint{kIntMin, kIntMin}));
       EXPECT_TRUE(Named(f, "Inner")->FormRect().IsEmpty());
     }},
    {"FarPanelsWhoseSumComesBack",
     [](TForm& f) {
       // Limiting the sum at each level would give a wrong answer across: kIntMax after two
       // levels, then -1 after adding kIntMin. The parents must be added up exactly and limited
       // once. Downwards the sum is 2147483647 + 0 - 2147483648 = -1.
       auto* outer = Place<TPanel>(f, f, "Outer", kIntMax, kIntMax, kIntMax, kIntMax);
       auto* middle = Place<TPanel>(*outer, f, "Middle", kIntMax, 0, kIntMax, kIntMax);
       Place<TPanel>(*middle, f, "Inner", kIntMin, kIntMin, kIntMax, kIntMax);
     },
     [](TForm& f) {
       // 2^31 - 1 + 2^31 - 1 - 2^31 = 2^31 - 2: the exact sum, then the limit of int.
       EXPECT_EQ(Named(f, "Inner")->FormOrigin(), (TPoint{kIntMax - 1, -1}));
     }},
    {"InsetsOfTheHighestWidths",
     [](TForm& f) {
       auto* p = Place<TPanel>(f, f, "P", 10, 10, 200, 150);
       // Border, outer bevel and inner bevel together ask for three times kIntMax on each side.
       // Left and top stop at kIntMax, while right and bottom, 200 and 150 less that sum, stop at
       // kIntMin. The resulting rectangle is inside out.
       p->SetBorderWidth(kIntMax);
       p->SetBevelWidth(kIntMax);
       p->SetBevelInner(bvLowered);
       p->SetCaption("Insets");
       Place<TPanel>(*p, f, "Child", 5, 5, 20, 20);
     },
     [](TForm& f) {
       // The insets saturate: nothing is left to align children in.
       EXPECT_EQ(static_cast<TPanel*>(Named(f, "P"))->AdjustClientRect(),
                 (TRect{kIntMax, kIntMax, kIntMin, kIntMin}));
     }},
    {"HugePanelWithHugeBevels",
     [](TForm& f) {
       // The bounds run from -1000000000 to 1000000000 and fit in int. The bevels are as wide as
       // half the panel, so drawing them line by line outside the form would break the limit on
       // painting work.
       auto* p = Place<TPanel>(f, f, "P", -1000000000, -1000000000, 2000000000, 2000000000);
       p->SetBevelWidth(1000000000);
       p->SetBevelInner(bvRaised);
     },
     nullptr},
    {"NegativeBorderWidthIsNone",
     [](TForm& f) { Place<TPanel>(f, f, "P", 10, 10, 50, 50)->SetBorderWidth(kIntMin); },
     [](TForm& f) {
       EXPECT_EQ(static_cast<TPanel*>(Named(f, "P"))->BorderWidth(), 0);
       // With no border left, the panel still keeps 1 on each side for itself, so 50 by 50 gives
       // (1, 1) to (49, 49).
       EXPECT_EQ(static_cast<TPanel*>(Named(f, "P"))->AdjustClientRect(), (TRect{1, 1, 49, 49}));
     }},
};

class ExtremeGeometryTest : public FormTest, public ::testing::WithParamInterface<TExtremeCase> {};

TEST_P(ExtremeGeometryTest, PaintsHitsAndMeasuresWithoutOverflow) {
  const TExtremeCase& c = GetParam();
  c.Build(*form);
  // Pending painting is done first, so that the work counted below is that of one full repaint.
  Flush();
  const uint64_t work = TCanvas::Work();
  form->Repaint();
  // The cast comes before the product, which is then computed in 64 bits. A client area of 320 by
  // 240 has 76800 pixels and so allows 1228800 units of work.
  const uint64_t pixels = static_cast<uint64_t>(form->ClientWidth()) * form->ClientHeight();
  EXPECT_LE(TCanvas::Work() - work, 16 * pixels) << "painting costs more than the pixels in reach";
  for (TControl* k : form->ControlsInTabOrder()) {
    k->Repaint();
    // The results of these calls are dropped on purpose; they are made for the arithmetic inside
    // them.
    k->FormRect();
    k->ClientRect();
    if (TWinControl* w = k->AsWinControl()) {
      w->AdjustClientRect();
      w->ControlAtPos(kIntMin, kIntMax);
      w->ControlAtPos(kIntMax, kIntMin);
    }
  }
  // The second point lies inside the controls that start at (10, 10), so those get a whole click.
  for (const TPoint p : {TPoint{0, 0}, TPoint{15, 15}, TPoint{160, 120}, TPoint{319, 239}}) {
    hp->MoveTo(Win(), p.X, p.Y);
    hp->Press(Win(), p.X, p.Y);
    hp->Release(Win(), p.X, p.Y);
  }
  // Paints whatever the clicks changed before the values are checked.
  Flush();
  if (c.Check) c.Check(*form);
}

INSTANTIATE_TEST_SUITE_P(Controls, ExtremeGeometryTest, ::testing::ValuesIn(kExtremeCases),
                         CaseName<TExtremeCase>);

// ---- Focus and keys --------------------------------------------------------------------------

struct TFocusCase {
  const char* Name;
  std::function<void(TForm&, TPanel&, TButton&)> Change;
  bool CanFocus;
};

class CanFocusTest : public FormTest, public ::testing::WithParamInterface<TFocusCase> {};

// CanFocus depends on the button and on the parents above it. Each case changes one link of that
// chain after both controls are in place.
TEST_P(CanFocusTest, NeedsAFormAndAVisibleEnabledChain) {
  TPanel* panel = Make<TPanel>(nullptr, "P", 10, 10, 200, 100);
  TButton* button = Make<TButton>(panel, "B", 10, 10, 75, 25);
  GetParam().Change(*form, *panel, *button);
  EXPECT_EQ(button->CanFocus(), GetParam().CanFocus);
  // Puts the panel back for the case that took it off the form; in the others it is there already.
  panel->SetParent(form.get());
}

// The form's own Visible and Enabled do not count: hiding or disabling it leaves the answer true.
// The form must be at the top, though, and each control below it must be visible and enabled.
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
  // The keyboard state belongs to the shared platform and would otherwise carry over into later
  // tests. The check above is an EXPECT, so this line is reached even when it fails.
  p.SetKeyboardState({});
}

// Alt counts only from the key data, so Alt held on the keyboard alone gives nothing. Mouse button
// bits in the keyboard state are dropped, and key data with every bit but the Alt one adds nothing
// to Ctrl.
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
  // The log is shared by all tests here and this one has no fixture, so it clears the log itself.
  gLog.clear();
  EXPECT_EQ(p->Perform(TProbe::CM_PROBE, 3), 45);
  EXPECT_EQ(gLog, std::vector<std::string>{"P:probe"});
}

TEST(Messages, UnboundNumberReachesDefaultHandler) {
  TOwned<TProbe> p(new TProbe(nullptr));
  p->SetName("P");
  gLog.clear();
  // A number without a handler is no error: it goes to the default handler, which logs it, and the
  // result is 0.
  EXPECT_EQ(p->Perform(TProbe::CM_UNBOUND, 3), 0);
  EXPECT_EQ(gLog, std::vector<std::string>{"P:default " + std::to_string(TProbe::CM_UNBOUND)});
}

TEST(Messages, InheritedReachesTheBaseHandler) {
  TOwned<TDerivedProbe> p(new TDerivedProbe(nullptr));
  p->SetName("P");
  gLog.clear();
  EXPECT_EQ(p->Perform(TProbe::CM_PROBE, 1), 86);
  // The order shows that the derived handler logs first and then passes the message on to the base
  // one.
  EXPECT_EQ(gLog, (std::vector<std::string>{"P:derived probe", "P:probe"}));
}

}  // namespace

namespace {

#ifndef NDEBUG
// Paints without the framework binding its canvas first.
class TUnboundPainter : public TPanel {
 public:
  using TPanel::TPanel;
  // Calls Paint directly, past Repaint and the message loop, so nothing has bound the canvas.
  void PaintUnbound() { Paint(); }
};

TEST(InvariantsDeathTest, PaintingWithAnUnboundCanvasStopsWithItsName) {
  // In this style GoogleTest starts the test program anew for the child process instead of only
  // forking, which keeps the test reliable when other threads are running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The block runs in the child process, which must die with this text on its error output. The
  // surrounding condition leaves the test out of builds that define NDEBUG.
  EXPECT_DEATH(
      {
        TOwned<TUnboundPainter> p(new TUnboundPainter(nullptr));
        p->PaintUnbound();
      },
      "invariant broken: the canvas is bound while a control paints");
}
#endif

}  // namespace
