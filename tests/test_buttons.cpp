// SPDX-License-Identifier: MIT
// The push button: its state table and its look.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "framework/buttons.h"
#include "framework/forms.h"
#include "framework/streaming.h"
#include "platform/headless/headless.h"
#include "tests/case_names.h"
#include "tests/control_probe.h"
#include "tests/headless_support.h"

using namespace bp;

namespace {

// ---- Buttons ---------------------------------------------------------------------------------

enum class TAct { Enter, Leave, Press, Release, SpaceDown, SpaceUp, Return, Focus, Disable };

// One row of the state table: Acts run in order on a fresh button that has neither focus nor
// pointer, and the flags and click count are what must hold after the last act. States along the
// way need rows of their own, which is why Press, DragOut and DragBack extend one another.
struct TButtonCase {
  const char* Name;
  std::vector<TAct> Acts;
  bool Hot, Pressed, Focused;
  int Clicks;
};

class ButtonTest : public FormTest {
 protected:
  // FromBounds takes a width and a height, so the button covers x 20 to 94 and y 20 to 44. The
  // points in Act are chosen against these numbers.
  static constexpr TRect kBounds = TRect::FromBounds(20, 20, 75, 25);

  void SetUp() override {
    FormTest::SetUp();
    button =
        Make<TButton>(nullptr, "B", kBounds.Left, kBounds.Top, kBounds.Width(), kBounds.Height());
    // Counts the button's click notifications. The count is never reset, so it covers the whole
    // run of acts in a test.
    sink.Notify = [&](TObject*) { ++clicks; };
    button->OnClick = sink.NotifyEvent();
    Flush();
  }

  // Plays one user action and flushes, so the next act or check meets a settled form. Press and
  // Release carry no place of their own: they happen at pos, which the last Enter or Leave set. A
  // drag out is therefore Enter, Press, Leave, Release, with the release at (200, 150).
  void Act(TAct a) {
    THeadlessWindow& w = Win();
    switch (a) {
      case TAct::Enter:
        // Inside kBounds: 50 lies between 20 and 94, 30 between 20 and 44.
        pos = {50, 30};
        hp->MoveTo(w, pos.X, pos.Y);
        break;
      case TAct::Leave:
        pos = {200, 150};
        hp->MoveTo(w, pos.X, pos.Y);
        break;
      case TAct::Press:
        hp->Press(w, pos.X, pos.Y);
        break;
      case TAct::Release:
        hp->Release(w, pos.X, pos.Y);
        break;
      case TAct::SpaceDown:
        // The key goes to the window, not to the button, so it reaches the button only through the
        // focus. The SpaceUnfocused row relies on this to expect no click.
        hp->Key(w, VK_SPACE, true);
        break;
      case TAct::SpaceUp:
        hp->Key(w, VK_SPACE, false);
        break;
      case TAct::Return:
        // Just the key going down is sent: Return must click on that alone, while Space clicks
        // when it comes up.
        hp->Key(w, VK_RETURN, true);
        break;
      case TAct::Focus:
        button->SetFocus();
        break;
      case TAct::Disable:
        button->SetEnabled(false);
        break;
    }
    Flush();
  }

  TButton* button = nullptr;
  TSink sink;
  int clicks = 0;
  // Starts at the same outside point that Leave uses, so a Press without an Enter before it would
  // miss the button.
  TPoint pos{200, 150};
};

class ButtonStateTest : public ButtonTest, public ::testing::WithParamInterface<TButtonCase> {};

TEST_P(ButtonStateTest, LookAndClicks) {
  const TButtonCase& c = GetParam();
  for (TAct a : c.Acts)
    Act(a);
  const TButtonLook look = button->Look();
  EXPECT_EQ(look.Hot, c.Hot);
  EXPECT_EQ(look.Pressed, c.Pressed);
  EXPECT_EQ(look.Focused, c.Focused);
  EXPECT_EQ(clicks, c.Clicks);
}

using A = TAct;
// The values after the acts are hot, pressed, focused and clicks. ReleaseOutside, for example,
// presses at (50, 30) and gains the focus, then releases at (200, 150): no click, but the focus
// stays.
INSTANTIATE_TEST_SUITE_P(
    Buttons, ButtonStateTest,
    ::testing::Values(
        TButtonCase{"Enter", {A::Enter}, true, false, false, 0},
        TButtonCase{"Leave", {A::Enter, A::Leave}, false, false, false, 0},
        TButtonCase{"Press", {A::Enter, A::Press}, true, true, true, 0},
        TButtonCase{"DragOut", {A::Enter, A::Press, A::Leave}, false, false, true, 0},
        TButtonCase{"DragBack", {A::Enter, A::Press, A::Leave, A::Enter}, true, true, true, 0},
        TButtonCase{"ReleaseInside", {A::Enter, A::Press, A::Release}, true, false, true, 1},
        TButtonCase{
            "ReleaseOutside", {A::Enter, A::Press, A::Leave, A::Release}, false, false, true, 0},
        TButtonCase{"SpaceDown", {A::Focus, A::SpaceDown}, false, true, true, 0},
        TButtonCase{"SpaceUp", {A::Focus, A::SpaceDown, A::SpaceUp}, false, false, true, 1},
        TButtonCase{"SpaceUnfocused", {A::SpaceDown, A::SpaceUp}, false, false, false, 0},
        TButtonCase{"Return", {A::Focus, A::Return}, false, false, true, 1},
        TButtonCase{"DisabledIgnoresPointer",
                    {A::Disable, A::Enter, A::Press, A::Release},
                    false,
                    false,
                    false,
                    0},
        TButtonCase{"DisabledWhilePressed",
                    {A::Enter, A::Press, A::Disable, A::Release},
                    false,
                    false,
                    false,
                    0},
        // A button takes no double clicks: a quick second press is a press of its own.
        TButtonCase{"TwoQuickClicks",
                    {A::Enter, A::Press, A::Release, A::Press, A::Release},
                    true,
                    false,
                    true,
                    2},
        TButtonCase{
            "QuickSecondPress", {A::Enter, A::Press, A::Release, A::Press}, true, true, true, 1}),
    CaseName<TButtonCase>);

TEST_F(ButtonTest, LookChangesRepaint) {
  // Seeded with the untouched look, so the first act already has a picture to differ from. Just
  // neighbours are compared, as a later act may rightly bring back an earlier look.
  std::vector<std::vector<uint32_t>> looks{Pixels(kBounds)};
  for (TAct a : {A::Enter, A::Press, A::Leave, A::Enter, A::Release}) {
    Act(a);
    looks.push_back(Pixels(kBounds));
    EXPECT_NE(looks[looks.size() - 2], looks.back()) << "after act " << static_cast<int>(a);
  }
}

// Buttons far larger than the form, in every look: painting one costs in proportion to the
// form's pixels (the canvas counts the work), and what shows is the part of the look in reach.
TEST_F(ButtonTest, HugeButtonsPaintOnlyWhatCanBeSeen) {
  struct TSizeCase {
    const char* Name;
    int Width, Height;
  };
  const TSizeCase sizes[] = {{"wide", 1500000000, 25},
                             {"tall", 75, std::numeric_limits<int>::max()},
                             {"both", std::numeric_limits<int>::max(), 2000000000}};
  // The cast comes before the product, so the multiplication is done in 64 bits.
  const uint64_t pixels = static_cast<uint64_t>(form->ClientWidth()) * form->ClientHeight();
  for (const TSizeCase& c : sizes) {
    SCOPED_TRACE(c.Name);
    button->SetBounds(kBounds.Left, kBounds.Top, c.Width, c.Height);
    button->SetCaption("Button1");
    button->SetFocus();
    for (TAct a : {A::Focus, A::Enter, A::Press, A::Leave, A::Release, A::Disable}) {
      Act(a);
      Flush();
      // Work is a running total, so the cost of Repaint is the difference around it. Flushing
      // first keeps the act's own painting out of the sum.
      const uint64_t work = TCanvas::Work();
      button->Repaint();
      EXPECT_LE(TCanvas::Work() - work, 8 * pixels) << "after act " << static_cast<int>(a);
    }
    // Disable ended the loop and took the focus with it. The button is enabled, left and focused
    // again so that the focus rectangle shows for the pixel check.
    button->SetEnabled(true);
    Act(A::Leave);
    Act(A::Focus);
    Flush();
    // The dotted focus rectangle's top row, from its corner to the form's edge.
    const int y = kBounds.Top + 4;
    // Exclusive end of the row, four pixels in from the button's right side or at the form's edge.
    // The sum needs 64 bits: 20 + 2147483647 does not fit an int.
    const int64_t right =
        std::min<int64_t>(form->ClientWidth(), int64_t{kBounds.Left} + c.Width - 4);
    // Dots sit at even distances from the corner: x = 24 must be black, x = 25 must not.
    for (int x = kBounds.Left + 4; x < right; ++x)
      ASSERT_EQ(Win().PixelColor(x, y) == 0, (x - kBounds.Left - 4) % 2 == 0) << x;
  }
}

// A button that takes its parent's colour writes that colour, since ParentColor is not one of
// its published properties: it reads back with the colour and writes the same description.
TEST_F(ButtonTest, ParentsColourSurvivesAWriteAndARead) {
  form->SetName("Root");
  button->OnClick = {};  // the test's own handler has no name to be written as
  button->SetParentColor(true);
  // Set after ParentColor is on, so the button has to follow the change. The assertion below makes
  // sure it did before anything is written.
  form->SetColor(clTeal);
  ASSERT_EQ(button->Color(), clTeal);
  const std::string bytes = WriteRootComponent(*form);
  TOwned<TForm> again(new TForm(nullptr));
  ReadRootComponent(*again, bytes);
  // The cast is unchecked and relies on "B" being the button made in SetUp. A null result stays
  // null through it and is caught by the next line.
  auto* copy = static_cast<TButton*>(again->FindComponent("B"));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Color(), clTeal);
  EXPECT_EQ(WriteRootComponent(*again), bytes);
}

}  // namespace
