// The push button: its state table and its look.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/buttons.h"
#include "framework/forms.h"
#include "platform/headless/headless.h"
#include "tests/case_names.h"
#include "tests/control_probe.h"
#include "tests/headless_support.h"

namespace {

// ---- Buttons ---------------------------------------------------------------------------------

enum class TAct { Enter, Leave, Press, Release, SpaceDown, SpaceUp, Return, Focus, Disable };

struct TButtonCase {
  const char* Name;
  std::vector<TAct> Acts;
  bool Hot, Pressed, Focused;
  int Clicks;
};

class ButtonTest : public FormTest {
 protected:
  static constexpr TRect kBounds = TRect::FromBounds(20, 20, 75, 25);

  void SetUp() override {
    FormTest::SetUp();
    button =
        Make<TButton>(nullptr, "B", kBounds.Left, kBounds.Top, kBounds.Width(), kBounds.Height());
    sink.Notify = [&](TObject*) { ++clicks; };
    button->OnClick = sink.NotifyEvent();
    Flush();
  }

  void Act(TAct a) {
    THeadlessWindow& w = Win();
    switch (a) {
      case TAct::Enter:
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
        hp->Key(w, VK_SPACE, true);
        break;
      case TAct::SpaceUp:
        hp->Key(w, VK_SPACE, false);
        break;
      case TAct::Return:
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
  std::vector<std::vector<uint32_t>> looks{Pixels(kBounds)};
  for (TAct a : {A::Enter, A::Press, A::Leave, A::Enter, A::Release}) {
    Act(a);
    looks.push_back(Pixels(kBounds));
    EXPECT_NE(looks[looks.size() - 2], looks.back()) << "after act " << static_cast<int>(a);
  }
}

}  // namespace
