// SPDX-License-Identifier: MIT
// The border panel's dialog keys and its keyboard focus, through the form's key path.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "component/borderpanel.h"
#include "framework/buttons.h"
#include "framework/forms.h"
#include "platform/headless/headless.h"
#include "tests/case_names.h"
#include "tests/headless_support.h"
#include "tests/panel_input_fixture.h"

using namespace bp;

namespace {

// ---- Dialog keys -----------------------------------------------------------------------------

struct TKeyCase {
  const char* Name;
  uint16_t Key;
  TShiftState Keyboard;  // held as the keyboard reports it
  bool Alt;              // bit 29 of the key data
  // Decides all the expectations of a row: a handled key gives result 1, one click and two
  // repaints, an unhandled one result 0 and neither.
  bool Handled;
};

class DialogKeyTest : public PanelInputTest, public ::testing::WithParamInterface<TKeyCase> {};

// The message goes straight to the panel's window procedure, so the form's choice of receiver
// plays no part. A handled key runs highlight, click, restore: the handler sees H, and afterwards
// the colour is back at c, with one repaint for each of the two changes.
TEST_P(DialogKeyTest, OnlyEscapeWithoutModifiers) {
  const TKeyCase& k = GetParam();
  // Shift, Ctrl and the Windows key come from the keyboard state but Alt from the message's key
  // data, so a row has to set each in its own place.
  hp->SetKeyboardState(k.Keyboard);
  std::vector<TGraphicsColor> during;
  // Sampled while the handler runs, because the colour is the same before and after the key and
  // would not show a missing highlight.
  recorder.During = [&](const std::string&) { during.push_back(panel->Color()); };
  TCMDialogKey m;
  m.CharCode = k.Key;
  m.KeyData = k.Alt ? KF_ALTDOWN_BIT : 0;
  panel->WindowProc(&m);
  EXPECT_EQ(m.Result, k.Handled ? 1 : 0);
  EXPECT_EQ(gEvents, k.Handled ? V{"click"} : V{});
  EXPECT_EQ(during, k.Handled ? std::vector<TGraphicsColor>{H} : std::vector<TGraphicsColor>{});
  EXPECT_EQ(panel->Color(), c);
  EXPECT_EQ(panel->Font().Color(), f);
  EXPECT_EQ(panel->BorderDirection(), bdUp);
  EXPECT_EQ(panel->Repaints, k.Handled ? 2 : 0);
}

// Enter and Space are refused here because the panel lacks the focus;
// EnterAndSpaceActivateTheFocusedPanel covers the other half of that rule.
INSTANTIATE_TEST_SUITE_P(
    Keys, DialogKeyTest,
    ::testing::Values(TKeyCase{"Escape", VK_ESCAPE, {}, false, true},
                      TKeyCase{"EscapeWithShift", VK_ESCAPE, ssShift, false, false},
                      TKeyCase{"EscapeWithCtrl", VK_ESCAPE, ssCtrl, false, false},
                      TKeyCase{"EscapeWithAlt", VK_ESCAPE, {}, true, false},
                      TKeyCase{"EscapeWithTheLeftWindowsKey", VK_ESCAPE, ssMeta, false, false},
                      TKeyCase{"EscapeWithTheRightWindowsKey", VK_ESCAPE, {}, false, true},
                      TKeyCase{"EnterWithoutFocus", VK_RETURN, {}, false, false},
                      TKeyCase{"SpaceWithoutFocus", VK_SPACE, {}, false, false},
                      TKeyCase{"OtherKey", 'A', {}, false, false}),
    CaseName<TKeyCase>);

enum class TBlock {
  None,
  PanelHidden,
  PanelDisabled,
  ParentHidden,
  ParentDisabled,
  FormHidden,
  FormDisabled,
  NoForm
};

struct TFocusCase {
  const char* Name;
  TBlock Block;
  bool Handled;
};

class DialogKeyFocusTest : public PanelInputTest,
                           public ::testing::WithParamInterface<TFocusCase> {};

TEST_P(DialogKeyFocusTest, NeedsAPanelThatCanTakeTheFocus) {
  // A parent between the panel and the form lets the parent's state be tested apart from the
  // form's.
  auto* holder = new TPanel(form.get());
  holder->SetParent(form.get());
  holder->SetBounds(150, 10, 200, 200);
  panel->SetParent(holder);
  // Holds the parent that has no owner. It is destroyed when the test body ends, so the panel must
  // have moved out by then.
  TOwned<TPanel> loose;
  switch (GetParam().Block) {
    case TBlock::None:
      break;
    case TBlock::PanelHidden:
      panel->SetVisible(false);
      break;
    case TBlock::PanelDisabled:
      panel->SetEnabled(false);
      break;
    case TBlock::ParentHidden:
      holder->SetVisible(false);
      break;
    case TBlock::ParentDisabled:
      holder->SetEnabled(false);
      break;
    case TBlock::FormHidden:
      form->Hide();
      form->SetVisible(false);
      break;
    case TBlock::FormDisabled:
      form->SetEnabled(false);
      break;
    case TBlock::NoForm:
      loose.reset(new TPanel(nullptr));
      panel->SetParent(loose.get());
      break;
  }
  Reset();
  TCMDialogKey m;
  m.CharCode = VK_ESCAPE;
  panel->WindowProc(&m);
  EXPECT_EQ(m.Result, GetParam().Handled ? 1 : 0);
  EXPECT_EQ(gEvents, GetParam().Handled ? V{"click"} : V{});
  // Takes the panel out of the loose parent before that parent is destroyed. The checks above are
  // EXPECT, not ASSERT, so a failed one still gets here.
  panel->SetParent(form.get());
}

// The panel and the parent below the form must be visible and enabled, and the topmost parent must
// be a form. The form's own hidden or disabled state does not stop the key.
INSTANTIATE_TEST_SUITE_P(
    Keys, DialogKeyFocusTest,
    ::testing::Values(TFocusCase{"VisibleAndEnabled", TBlock::None, true},
                      TFocusCase{"PanelHidden", TBlock::PanelHidden, false},
                      TFocusCase{"PanelDisabled", TBlock::PanelDisabled, false},
                      TFocusCase{"ParentHidden", TBlock::ParentHidden, false},
                      TFocusCase{"ParentDisabled", TBlock::ParentDisabled, false},
                      TFocusCase{"FormHidden", TBlock::FormHidden, true},
                      TFocusCase{"FormDisabled", TBlock::FormDisabled, true},
                      TFocusCase{"TopIsNoForm", TBlock::NoForm, false}),
    CaseName<TFocusCase>);

// Called directly, the window procedure lets the exception through to the test. Restoring the
// colour and setting the result both come after the click, so neither happens: the panel stays at
// H and the result at 0.
TEST_F(PanelInputTest, AKeyClickThatRaisesKeepsTheHighlightAndSetsNoResult) {
  recorder.During = [&](const std::string&) { throw std::runtime_error("key click failed"); };
  TCMDialogKey m;
  m.CharCode = VK_ESCAPE;
  EXPECT_THROW(panel->WindowProc(&m), std::runtime_error);
  EXPECT_EQ(m.Result, 0);
  EXPECT_EQ(panel->Color(), H);
  EXPECT_EQ(panel->BorderDirection(), bdUp);
}

// ---- Focus -----------------------------------------------------------------------------------

class PanelFocusTest : public PanelInputTest {
 protected:
  void SetUp() override {
    PanelInputTest::SetUp();
    button = new TButton(form.get());
    button->SetParent(form.get());
    button->SetBounds(200, 200, 75, 25);
    button->SetTabOrder(0);
    panel->SetTabOrder(1);
    panel->SetShowFocusFrame(true);
    panel->SetColFocusFrame(0x00123456);
    // Writes to the same list as the panel's recorder, so a test can tell which of the two
    // controls took a key.
    buttonSink.Notify = [](TObject*) { gEvents.push_back("button"); };
    button->OnClick = buttonSink.NotifyEvent();
    form->SetActiveControl(button);
    Flush();
    Reset();
  }
  // A full stroke, down and up. The tests expect one click per stroke, so a handler acting on both
  // halves would show up as a doubled event.
  void Key(uint16_t key) {
    hp->Key(Win(), key, true);
    hp->Key(Win(), key, false);
    Flush();
  }
  // Whether the 3-pixel focus frame is painted along all four edges, and only there.
  bool FrameShown() {
    // The panel covers x 10 to 109 and y 10 to 69 in the window, hence the offsets 99 and 59 for
    // the last column and row.
    const uint32_t frame = ColorToRGB(0x00123456);
    for (int i = 0; i < 100; ++i)
      if (Win().PixelColor(10 + i, 10) != frame || Win().PixelColor(10 + i, 10 + 59) != frame)
        return false;
    for (int j = 0; j < 60; ++j)
      if (Win().PixelColor(10, 10 + j) != frame || Win().PixelColor(10 + 99, 10 + j) != frame)
        return false;
    // Probes (12, 40), two pixels in from the left edge at mid-height, so a panel filled with the
    // frame colour does not count as framed.
    return Win().PixelColor(10 + 2, 10 + 30) != frame;
  }

  TButton* button = nullptr;
  TSink buttonSink;
};

// The first Tab wraps round to the button. With the tab stop set, the second goes on to the panel
// and the third wraps back.
TEST_F(PanelFocusTest, TabGivesTheFocusOnlyWithTabStop) {
  Key(VK_TAB);
  EXPECT_EQ(form->ActiveControl(), button);  // the only tab stop
  EXPECT_FALSE(panel->HasFocusLook());
  panel->SetTabStop(true);
  Key(VK_TAB);
  EXPECT_EQ(form->ActiveControl(), panel);
  EXPECT_TRUE(panel->HasFocusLook());
  EXPECT_TRUE(FrameShown());
  Key(VK_TAB);
  EXPECT_EQ(form->ActiveControl(), button);
  EXPECT_FALSE(panel->HasFocusLook());
  EXPECT_FALSE(FrameShown());
}

TEST_F(PanelFocusTest, TheFocusFramePixels) {
  panel->SetFocus();
  Flush();
  ASSERT_TRUE(panel->HasFocusLook());
  // The wide pen's inner half is drawn over by the rings, which start at ring 1: the frame
  // shows as ring 0.
  const uint32_t frame = ColorToRGB(0x00123456);
  // Rows 15, 40 and 64 keep clear of the top and bottom edges, where the frame colour runs along
  // the whole row and the inner pixels would match it.
  for (int y : {10 + 5, 10 + 30, 10 + 54}) {
    EXPECT_EQ(Win().PixelColor(10, y), frame);
    EXPECT_NE(Win().PixelColor(11, y), frame);
    EXPECT_EQ(Win().PixelColor(10 + 99, y), frame);
    EXPECT_NE(Win().PixelColor(10 + 98, y), frame);
  }
  EXPECT_TRUE(FrameShown());
  // Shown in button mode only.
  panel->SetMode(MPanel);
  // Paints directly, as no Flush comes before the pixels are read.
  panel->Repaint();
  EXPECT_FALSE(FrameShown());
}

TEST_F(PanelFocusTest, EnterAndSpaceActivateTheFocusedPanel) {
  // Button1 has the focus and uses Space and Enter itself.
  Key(VK_SPACE);
  Key(VK_RETURN);
  EXPECT_EQ(gEvents, (V{"button", "button"}));
  Reset();
  panel->SetFocus();
  Flush();
  Key(VK_SPACE);
  Key(VK_RETURN);
  Key(VK_ESCAPE);
  EXPECT_EQ(gEvents, (V{"click", "click", "click"}));
  // Three strokes at two repaints each, highlight and restore. The count was reset before
  // SetFocus, so it also shows that gaining the focus adds none.
  EXPECT_EQ(panel->Repaints, 6);
  EXPECT_EQ(panel->Color(), c);
}

TEST_F(PanelFocusTest, AClickGivesTheFocusWithTabStop) {
  Do("in");
  Do("press");
  Do("release");
  EXPECT_EQ(form->ActiveControl(), button);
  panel->SetTabStop(true);
  Do("press");
  // The press alone moves the focus; the release is still to come.
  EXPECT_EQ(form->ActiveControl(), panel);
  EXPECT_TRUE(panel->HasFocusLook());
  Do("release");
  // Losing the panel (hidden) takes the focus look away too.
  panel->SetVisible(false);
  // The focus does not fall back to the button, although that is still visible and enabled.
  EXPECT_EQ(form->ActiveControl(), nullptr);
  EXPECT_FALSE(panel->HasFocusLook());
}

TEST_F(PanelFocusTest, EscapeGoesToTheFirstPanelInTabOrderThatTakesIt) {
  auto* second = new TRecordingPanel(form.get());
  second->SetParent(form.get());
  second->SetBounds(10, 100, 100, 60);
  TRecorder other;
  other.Bind(*second);
  // Events in the shared list do not name their panel, so the order is kept here with a prefix.
  std::vector<std::string> order;
  other.During = [&](const std::string& what) { order.push_back("second " + what); };
  recorder.During = [&](const std::string& what) { order.push_back("panel " + what); };
  // The button keeps the focus and does not use Escape, so the key is offered by tab order. One
  // entry in the list means the offer stops at the first panel that takes it.
  second->SetTabOrder(0);  // before the panel
  Key(VK_ESCAPE);
  EXPECT_EQ(order, (V{"second click"}));
  second->SetEnabled(false);  // now the panel is the first that takes it
  order.clear();
  Key(VK_ESCAPE);
  EXPECT_EQ(order, (V{"panel click"}));
}

}  // namespace
