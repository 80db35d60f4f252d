// The border panel's pointer and dialog-key behaviour, driven end to end on the headless backend:
// injected pointer and key events pass through the form's pointer tracking, capture and key path
// to the panel's handlers.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "component/borderpanel.h"
#include "framework/buttons.h"
#include "framework/forms.h"
#include "platform/headless/headless.h"
#include "tests/case_names.h"
#include "tests/headless_support.h"

namespace {

// The colours of the table: c and f before the hover, H and FH the highlight, D(H) the pressed
// face (20 off each channel of H).
constexpr TGraphicsColor c = clBtnFace;
constexpr TGraphicsColor f = clWindowText;
constexpr TGraphicsColor H = 0x00C8D0E0;
constexpr TGraphicsColor FH = 0x000000FF;
constexpr TGraphicsColor DH = 0x00B4BCCC;

std::vector<std::string> gEvents;

// Counts its repaints.
class TRecordingPanel : public TBorderPanel {
 public:
  using TBorderPanel::TBorderPanel;
  void Repaint() override {
    ++Repaints;
    TBorderPanel::Repaint();
  }
  int Repaints = 0;
};

// Records the events it is bound to, and runs an extra step where a test sets one.
class TRecorder : public TObject {
 public:
  std::function<void(const std::string&)> During;

  void Bind(TBorderPanel& p) {
    p.SetOnMouseEnter(TNotifyEvent::Bind<&TRecorder::Enter>(this));
    p.SetOnMouseLeave(TNotifyEvent::Bind<&TRecorder::Leave>(this));
    p.OnClick = TNotifyEvent::Bind<&TRecorder::Clicked>(this);
    p.OnDblClick = TNotifyEvent::Bind<&TRecorder::DoubleClicked>(this);
    p.OnMouseDown = TMouseEvent::Bind<&TRecorder::Down>(this);
    p.OnMouseUp = TMouseEvent::Bind<&TRecorder::Up>(this);
  }

 private:
  void Note(const std::string& what) {
    gEvents.push_back(what);
    if (During) During(what);
  }
  void Enter(TObject*) { Note("enter"); }
  void Leave(TObject*) { Note("leave"); }
  void Clicked(TObject*) { Note("click"); }
  void DoubleClicked(TObject*) { Note("dblclick"); }
  void Down(TObject*, TMouseButton b, TShiftState, int, int) {
    Note(b == mbLeft ? "down" : b == mbRight ? "rdown" : "mdown");
  }
  void Up(TObject*, TMouseButton b, TShiftState, int, int) {
    Note(b == mbLeft ? "up" : b == mbRight ? "rup" : "mup");
  }
};

// A shown 400 x 300 form with a button-mode panel at (10, 10), 100 x 60, H and FH as above.
class PanelInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hp = &Headless();
    hp->SetKeyboardState({});
    form.reset(new TForm(nullptr));
    form->SetBounds(0, 0, 400, 300);
    form->HandleNeeded();
    form->Show();
    panel = new TRecordingPanel(form.get());
    panel->SetName("Panel");
    panel->SetParent(form.get());
    panel->SetBounds(10, 10, 100, 60);
    panel->SetMode(MButton);
    panel->SetColHighlight(H);
    panel->SetColFontHighlight(FH);
    recorder.Bind(*panel);
    Flush();
    Reset();
  }
  void TearDown() override {
    form.reset();
    Flush();
  }

  THeadlessWindow& Win() { return WindowOf(*form); }
  void Flush() { Application->ProcessMessages(); }
  void Reset() {
    gEvents.clear();
    panel->Repaints = 0;
  }
  // The face as painted, away from the caption and the border.
  uint32_t Face() { return Win().PixelColor(10 + 50, 10 + 12); }

  // Pointer steps: moves, presses and releases at the current position (presses a second apart,
  // so that none counts as a double click unless asked for), the pointer leaving the window,
  // dialog keys through the form's key path, and mode changes.
  static TMouseButton ButtonOf(const std::string& step) {
    if (step == "rpress" || step == "rrelease") return mbRight;
    if (step == "mpress" || step == "mrelease") return mbMiddle;
    return mbLeft;
  }
  void Do(const std::string& step) {
    auto at = [&](int x, int y) {
      X = x;
      Y = y;
    };
    if (step == "in") {
      at(50, 40);
      hp->MoveTo(Win(), X, Y);
    } else if (step == "out") {
      at(300, 200);
      hp->MoveTo(Win(), X, Y);
    } else if (step == "away") {
      hp->LeaveWindow(Win());
    } else if (step == "press" || step == "rpress" || step == "mpress") {
      hp->Elapse(1000);
      hp->Press(Win(), X, Y, ButtonOf(step));
    } else if (step == "press again") {  // quick: the second press of a double click
      hp->Elapse(100);
      hp->Press(Win(), X, Y);
    } else if (step == "release" || step == "rrelease" || step == "mrelease") {
      hp->Release(Win(), X, Y, ButtonOf(step));
    } else if (step == "release away") {  // outside the window, as a grabbed pointer reports it
      hp->Release(Win(), -50, -50);
    } else if (step == "escape") {
      hp->Key(Win(), VK_ESCAPE, true);
      hp->Key(Win(), VK_ESCAPE, false);
    } else if (step == "to MPanel") {
      panel->SetMode(MPanel);
    } else if (step == "to MButton") {
      panel->SetMode(MButton);
    } else {
      FAIL() << "unknown step " << step;
    }
    Flush();
  }

  THeadlessPlatform* hp = nullptr;
  TOwned<TForm> form;
  TRecordingPanel* panel = nullptr;
  TRecorder recorder;
  int X = 300, Y = 200;
};

// ---- The transition table --------------------------------------------------------------------

struct TStep {
  const char* Do;
  TGraphicsColor Color;
  TGraphicsColor FontColor;
  TBorderDirection Direction;
  bool Inside;
  std::vector<std::string> Events;
  int Repaints;
};

struct TSequence {
  const char* Name;
  std::vector<TStep> Steps;
};

class TransitionTest : public PanelInputTest, public ::testing::WithParamInterface<TSequence> {};

TEST_P(TransitionTest, EachStepLeavesTheStateTheTableGives) {
  for (size_t i = 0; i < GetParam().Steps.size(); ++i) {
    const TStep& s = GetParam().Steps[i];
    SCOPED_TRACE("step " + std::to_string(i) + ": " + s.Do);
    Reset();
    Do(s.Do);
    EXPECT_EQ(panel->Color(), s.Color);
    EXPECT_EQ(panel->Font().Color(), s.FontColor);
    EXPECT_EQ(panel->BorderDirection(), s.Direction);
    EXPECT_EQ(panel->MouseInside(), s.Inside);
    EXPECT_EQ(gEvents, s.Events);
    EXPECT_EQ(panel->Repaints, s.Repaints);
    EXPECT_EQ(Face(), ColorToRGB(s.Color));
  }
}

using V = std::vector<std::string>;
INSTANTIATE_TEST_SUITE_P(
    ButtonMode, TransitionTest,
    ::testing::Values(
        TSequence{"ClickInside",
                  {{"in", H, FH, bdUp, true, V{"enter"}, 1},
                   {"press", DH, FH, bdDown, true, V{"down"}, 1},
                   {"release", H, FH, bdUp, true, V{"click", "up"}, 1},
                   {"out", c, f, bdUp, false, V{"leave"}, 1}}},
        // The caption comes back too: a release outside ends the hover.
        TSequence{"ReleasedOutside",
                  {{"in", H, FH, bdUp, true, V{"enter"}, 1},
                   {"press", DH, FH, bdDown, true, V{"down"}, 1},
                   {"out", DH, FH, bdDown, false, V{"leave"}, 0},
                   {"release", c, f, bdUp, false, V{"up"}, 1},
                   {"in", H, FH, bdUp, true, V{"enter"}, 1},
                   {"out", c, f, bdUp, false, V{"leave"}, 1}}},
        // Entering with the button held saves nothing: the next leave gives back c and f.
        TSequence{"DraggedOutAndBack",
                  {{"in", H, FH, bdUp, true, V{"enter"}, 1},
                   {"press", DH, FH, bdDown, true, V{"down"}, 1},
                   {"out", DH, FH, bdDown, false, V{"leave"}, 0},
                   {"in", H, FH, bdDown, true, V{"enter"}, 1},
                   {"release", H, FH, bdUp, true, V{"click", "up"}, 1},
                   {"out", c, f, bdUp, false, V{"leave"}, 1}}},
        TSequence{"LeftTheWindow",
                  {{"in", H, FH, bdUp, true, V{"enter"}, 1},
                   {"away", c, f, bdUp, false, V{"leave"}, 1},
                   {"in", H, FH, bdUp, true, V{"enter"}, 1}}},
        TSequence{"PressedThenLeftTheWindow",
                  {{"in", H, FH, bdUp, true, V{"enter"}, 1},
                   {"press", DH, FH, bdDown, true, V{"down"}, 1},
                   {"away", DH, FH, bdDown, false, V{"leave"}, 0},
                   {"release away", c, f, bdUp, false, V{"up"}, 1}}},
        TSequence{"EscapeWhileIdle", {{"escape", c, f, bdUp, false, V{"click"}, 2}}},
        // The key's colour is its own: the hover's saved colours survive it.
        TSequence{"EscapeWhileHovered",
                  {{"in", H, FH, bdUp, true, V{"enter"}, 1},
                   {"escape", H, FH, bdUp, true, V{"click"}, 2},
                   {"out", c, f, bdUp, false, V{"leave"}, 1}}},
        TSequence{"EscapeWhilePressed",
                  {{"in", H, FH, bdUp, true, V{"enter"}, 1},
                   {"press", DH, FH, bdDown, true, V{"down"}, 1},
                   {"escape", DH, FH, bdDown, true, V{"click"}, 2},
                   {"release", H, FH, bdUp, true, V{"click", "up"}, 1},
                   {"out", c, f, bdUp, false, V{"leave"}, 1}}},
        // A second quick press is a double click: no darkening, and its release gives no click.
        TSequence{"DoubleClick",
                  {{"in", H, FH, bdUp, true, V{"enter"}, 1},
                   {"press", DH, FH, bdDown, true, V{"down"}, 1},
                   {"release", H, FH, bdUp, true, V{"click", "up"}, 1},
                   {"press again", H, FH, bdUp, true, V{"down", "dblclick"}, 0},
                   {"release", H, FH, bdUp, true, V{"up"}, 0},
                   {"out", c, f, bdUp, false, V{"leave"}, 1}}},
        TSequence{"OtherButtons",
                  {{"in", H, FH, bdUp, true, V{"enter"}, 1},
                   {"rpress", H, FH, bdUp, true, V{"rdown"}, 0},
                   {"rrelease", H, FH, bdUp, true, V{"rup"}, 0},
                   {"mpress", H, FH, bdUp, true, V{"mdown"}, 0},
                   {"mrelease", H, FH, bdUp, true, V{"mup"}, 0}}},
        TSequence{"PressWhileDownAndReleaseWhileUp",
                  {{"in", H, FH, bdUp, true, V{"enter"}, 1},
                   {"release", H, FH, bdUp, true, V{"up"}, 0},
                   {"press", DH, FH, bdDown, true, V{"down"}, 1},
                   {"press", DH, FH, bdDown, true, V{"down"}, 0},
                   {"release", H, FH, bdUp, true, V{"click", "up"}, 1}}},
        // Switched to button mode with the pointer inside: nothing was saved, nothing is
        // restored (the face does not turn black).
        TSequence{"ButtonModeEnteredWhileInside",
                  {{"to MPanel", c, f, bdUp, false, V{}, 0},
                   {"in", c, f, bdUp, true, V{"enter"}, 0},
                   {"to MButton", c, f, bdUp, true, V{}, 1},
                   {"out", c, f, bdUp, false, V{"leave"}, 0},
                   {"in", H, FH, bdUp, true, V{"enter"}, 1},
                   {"out", c, f, bdUp, false, V{"leave"}, 1}}},
        TSequence{"ButtonModeLeftWhileHovered",
                  {{"in", H, FH, bdUp, true, V{"enter"}, 1},
                   {"to MPanel", H, FH, bdUp, true, V{}, 0},
                   {"out", H, FH, bdUp, false, V{"leave"}, 0}}},
        TSequence{"ButtonModeLeftWhilePressed",
                  {{"in", H, FH, bdUp, true, V{"enter"}, 1},
                   {"press", DH, FH, bdDown, true, V{"down"}, 1},
                   {"to MPanel", DH, FH, bdDown, true, V{}, 0},
                   {"release", DH, FH, bdDown, true, V{"click", "up"}, 0}}},
        TSequence{"ButtonModeSetAgainWhilePressed",
                  {{"in", H, FH, bdUp, true, V{"enter"}, 1},
                   {"press", DH, FH, bdDown, true, V{"down"}, 1},
                   {"to MButton", DH, FH, bdUp, true, V{}, 1},
                   {"release", DH, FH, bdUp, true, V{"click", "up"}, 0},
                   {"out", c, f, bdUp, false, V{"leave"}, 1}}}),
    CaseName<TSequence>);

// ---- The other modes -------------------------------------------------------------------------

struct TModeCase {
  const char* Name;
  TComponentMode Mode;
};

class OtherModeTest : public PanelInputTest, public ::testing::WithParamInterface<TModeCase> {};

TEST_P(OtherModeTest, OnlyTheFlagAndTheEventsChange) {
  panel->SetMode(GetParam().Mode);
  const TGraphicsColor face = panel->Color();
  const bool lamp = panel->LEDstatus();
  const std::vector<std::pair<const char*, bool>> steps = {
      {"in", true},   {"press", true},    {"release", true}, {"press", true},
      {"out", false}, {"release", false}, {"escape", false}};
  for (const auto& [step, inside] : steps) {
    Do(step);
    SCOPED_TRACE(step);
    EXPECT_EQ(panel->MouseInside(), inside);
    EXPECT_EQ(panel->Color(), face);
    EXPECT_EQ(panel->Font().Color(), f);
    EXPECT_EQ(panel->BorderDirection(), bdUp);
  }
  EXPECT_EQ(gEvents, (V{"enter", "down", "click", "up", "down", "leave", "up", "click"}));
  EXPECT_EQ(panel->Repaints, 0);
  EXPECT_EQ(panel->LEDstatus(), lamp);
}

INSTANTIATE_TEST_SUITE_P(Modes, OtherModeTest,
                         ::testing::Values(TModeCase{"Panel", MPanel}, TModeCase{"Lamp", MLed}),
                         CaseName<TModeCase>);

// ---- What event handlers see -----------------------------------------------------------------

TEST_F(PanelInputTest, HandlersSeeTheLookOnScreen) {
  std::vector<std::string> seen;
  recorder.During = [&](const std::string& what) {
    if (what == "click" || what == "up" || what == "down" || what == "enter" || what == "leave")
      seen.push_back(what + " " + std::to_string(panel->Color()) + " " +
                     std::to_string(Face() == ColorToRGB(panel->Color())) + " " +
                     std::to_string(panel->BorderDirection()));
  };
  for (const char* step : {"in", "press", "release", "out", "escape"})
    Do(step);
  auto at = [](const char* what, TGraphicsColor col, int dir) {
    return std::string(what) + " " + std::to_string(col) + " 1 " + std::to_string(dir);
  };
  EXPECT_EQ(seen, (V{at("enter", c, bdUp), at("down", H, bdUp), at("click", DH, bdDown),
                     at("up", DH, bdDown), at("leave", H, bdUp), at("click", H, bdUp)}));
}

TEST_F(PanelInputTest, AnEnterHandlerChangesWhatIsSavedToRestore) {
  recorder.During = [&](const std::string& what) {
    if (what == "enter") panel->SetColor(clWhite);
  };
  Do("in");
  EXPECT_EQ(panel->Color(), H);
  recorder.During = nullptr;
  Do("out");
  EXPECT_EQ(panel->Color(), clWhite);
}

TEST_F(PanelInputTest, TheKeyClickMayChangeTheMode) {
  // Out of button mode during the click: the highlight stays.
  recorder.During = [&](const std::string& what) {
    if (what == "click") panel->SetMode(MPanel);
  };
  Do("escape");
  EXPECT_EQ(panel->Color(), H);
  EXPECT_EQ(panel->Repaints, 1);

  // Into button mode during the click: nothing was saved, so the colour stays and one repaint
  // follows.
  panel->SetColor(clWhite);
  recorder.During = [&](const std::string& what) {
    if (what == "click") panel->SetMode(MButton);
  };
  Reset();
  Do("escape");
  EXPECT_EQ(panel->Color(), clWhite);
  EXPECT_EQ(panel->Mode(), MButton);
  EXPECT_EQ(panel->Repaints, 2);  // SetMode's and the key's
}

TEST_F(PanelInputTest, PressDarkensByTheWidthQuotientFromBorderWidth420) {
  struct TCase {
    TGraphicsColor Highlight;
    int Width;
    TGraphicsColor Pressed;
  };
  // A channel of 20 or less becomes 0; from width 420 the step is width div 20.
  for (const TCase& k : {TCase{0x00C8D0E0, 6, 0x00B4BCCC}, TCase{0x00140A30, 6, 0x0000001C},
                         TCase{0x00C8D0E0, 419, 0x00B4BCCC}, TCase{0x00C8D0E0, 420, 0x00B3BBCB},
                         TCase{0x00C8D0E0, 440, 0x00B2BACA}}) {
    SCOPED_TRACE(k.Width);
    panel->SetBounds(0, 0, 1000, 1000);  // room for the width; it covers the whole form
    panel->SetBorderWidthNew(k.Width);
    ASSERT_EQ(panel->GetBorderWidthNew(), k.Width);
    panel->SetColHighlight(k.Highlight);
    Do("in");
    Do("press");
    EXPECT_EQ(panel->Color(), k.Pressed);
    Do("release");
    Do("away");
    EXPECT_EQ(panel->Color(), c);
  }
}

// ---- Exceptions from event handlers ----------------------------------------------------------

TEST_F(PanelInputTest, AClickThatRaisesLeavesThePanelPressedUntilTheNextRelease) {
  recorder.During = [&](const std::string& what) {
    if (what == "click") throw std::runtime_error("click failed");
  };
  testing::internal::CaptureStderr();
  Do("in");
  Do("press");
  Do("release");
  EXPECT_EQ(panel->BorderDirection(), bdDown);
  EXPECT_EQ(panel->Color(), DH);
  EXPECT_FALSE(panel->MouseCapture());
  // Leaves change nothing and a press neither saves nor darkens again.
  Do("out");
  Do("in");
  Do("press");
  EXPECT_EQ(panel->Color(), H);  // the enter's highlight; the press found the panel down
  EXPECT_EQ(panel->BorderDirection(), bdDown);
  recorder.During = nullptr;
  Do("release");
  EXPECT_EQ(panel->BorderDirection(), bdUp);
  EXPECT_EQ(panel->Color(), H);  // what the first press saved as its face
  Do("out");
  EXPECT_EQ(panel->Color(), c);
  EXPECT_EQ(panel->Font().Color(), f);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("click failed"), std::string::npos) << err;
  // The message loop went on.
  Do("in");
  EXPECT_EQ(panel->Color(), H);
}

TEST_F(PanelInputTest, AMouseDownThatRaisesStillClicksButLeavesTheFaceAlone) {
  recorder.During = [&](const std::string& what) {
    if (what == "down") throw std::runtime_error("down failed");
  };
  testing::internal::CaptureStderr();
  Do("in");
  Do("press");
  EXPECT_EQ(panel->Color(), H);
  EXPECT_EQ(panel->BorderDirection(), bdUp);
  EXPECT_TRUE(panel->MouseCapture());
  recorder.During = nullptr;
  Reset();
  Do("release");
  EXPECT_EQ(gEvents, (V{"click", "up"}));
  EXPECT_EQ(panel->Repaints, 0);
  EXPECT_FALSE(panel->MouseCapture());
  testing::internal::GetCapturedStderr();
}

TEST_F(PanelInputTest, AnEnterHandlerThatRaisesSetsTheFlagButNoHighlight) {
  recorder.During = [&](const std::string& what) {
    if (what == "enter" || what == "leave") throw std::runtime_error(what);
  };
  testing::internal::CaptureStderr();
  Do("in");
  EXPECT_TRUE(panel->MouseInside());
  EXPECT_EQ(panel->Color(), c);
  Do("out");
  EXPECT_FALSE(panel->MouseInside());
  EXPECT_EQ(panel->Color(), c);
  testing::internal::GetCapturedStderr();
}

// ---- A panel with a child control -------------------------------------------------------------

TEST_F(PanelInputTest, MovingOntoAChildLeavesAndEntersThePanelAgain) {
  auto* child = new TPanel(form.get());
  child->SetParent(panel);
  child->SetBounds(60, 30, 30, 20);  // form (70, 40) to (100, 60)
  Flush();
  Do("in");
  Reset();
  X = 80;
  Y = 50;
  hp->MoveTo(Win(), X, Y);
  Flush();
  EXPECT_EQ(gEvents, (V{"leave", "enter"}));
  EXPECT_TRUE(panel->MouseInside());
  EXPECT_EQ(panel->Color(), H);
  EXPECT_EQ(panel->Font().Color(), FH);
  EXPECT_EQ(form->MouseControl(), child);
  // Back onto the panel, then away: the colours from before the first hover come back.
  Do("in");
  EXPECT_EQ(panel->Color(), H);
  Do("out");
  EXPECT_EQ(panel->Color(), c);
  EXPECT_EQ(panel->Font().Color(), f);
  // Straight from the child out of the window.
  hp->MoveTo(Win(), 80, 50);
  hp->LeaveWindow(Win());
  Flush();
  EXPECT_FALSE(panel->MouseInside());
  EXPECT_EQ(panel->Color(), c);
  EXPECT_EQ(panel->Font().Color(), f);
}

TEST_F(PanelInputTest, AnEnterPassedUpWhileHoveredSavesNothing) {
  Do("in");
  auto* child = new TPanel(form.get());
  child->SetParent(panel);
  panel->Perform(CM_MOUSEENTER, 0, reinterpret_cast<intptr_t>(child));
  EXPECT_EQ(panel->Color(), H);
  Do("out");
  EXPECT_EQ(panel->Color(), c);
  EXPECT_EQ(panel->Font().Color(), f);
}

// ---- Dialog keys
// ---------------------------------------------------------------------------------

struct TKeyCase {
  const char* Name;
  uint16_t Key;
  TShiftState Keyboard;  // held as the keyboard reports it
  bool Alt;              // bit 29 of the key data
  bool Handled;
};

class DialogKeyTest : public PanelInputTest, public ::testing::WithParamInterface<TKeyCase> {};

TEST_P(DialogKeyTest, OnlyEscapeWithoutModifiers) {
  const TKeyCase& k = GetParam();
  hp->SetKeyboardState(k.Keyboard);
  std::vector<TGraphicsColor> during;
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
  auto* holder = new TPanel(form.get());
  holder->SetParent(form.get());
  holder->SetBounds(150, 10, 200, 200);
  panel->SetParent(holder);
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
  panel->SetParent(form.get());
}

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

TEST_F(PanelInputTest, AKeyClickThatRaisesKeepsTheHighlightAndSetsNoResult) {
  recorder.During = [&](const std::string&) { throw std::runtime_error("key click failed"); };
  TCMDialogKey m;
  m.CharCode = VK_ESCAPE;
  EXPECT_THROW(panel->WindowProc(&m), std::runtime_error);
  EXPECT_EQ(m.Result, 0);
  EXPECT_EQ(panel->Color(), H);
  EXPECT_EQ(panel->BorderDirection(), bdUp);
}

// ---- Focus
// ---------------------------------------------------------------------------------------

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
    buttonSink.Notify = [](TObject*) { gEvents.push_back("button"); };
    button->OnClick = buttonSink.NotifyEvent();
    form->SetActiveControl(button);
    Flush();
    Reset();
  }
  void Key(uint16_t key) {
    hp->Key(Win(), key, true);
    hp->Key(Win(), key, false);
    Flush();
  }
  // Whether the 3-pixel focus frame is painted along all four edges, and only there.
  bool FrameShown() {
    const uint32_t frame = ColorToRGB(0x00123456);
    for (int i = 0; i < 100; ++i)
      if (Win().PixelColor(10 + i, 10) != frame || Win().PixelColor(10 + i, 10 + 59) != frame)
        return false;
    for (int j = 0; j < 60; ++j)
      if (Win().PixelColor(10, 10 + j) != frame || Win().PixelColor(10 + 99, 10 + j) != frame)
        return false;
    return Win().PixelColor(10 + 2, 10 + 30) != frame;
  }

  TButton* button = nullptr;
  TSink buttonSink;
};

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
  for (int y : {10 + 5, 10 + 30, 10 + 54}) {
    EXPECT_EQ(Win().PixelColor(10, y), frame);
    EXPECT_NE(Win().PixelColor(11, y), frame);
    EXPECT_EQ(Win().PixelColor(10 + 99, y), frame);
    EXPECT_NE(Win().PixelColor(10 + 98, y), frame);
  }
  EXPECT_TRUE(FrameShown());
  // Shown in button mode only.
  panel->SetMode(MPanel);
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
  EXPECT_EQ(form->ActiveControl(), panel);
  EXPECT_TRUE(panel->HasFocusLook());
  Do("release");
  // Losing the panel (hidden) takes the focus look away too.
  panel->SetVisible(false);
  EXPECT_EQ(form->ActiveControl(), nullptr);
  EXPECT_FALSE(panel->HasFocusLook());
}

TEST_F(PanelFocusTest, EscapeGoesToTheFirstPanelInTabOrderThatTakesIt) {
  auto* second = new TRecordingPanel(form.get());
  second->SetParent(form.get());
  second->SetBounds(10, 100, 100, 60);
  TRecorder other;
  other.Bind(*second);
  std::vector<std::string> order;
  other.During = [&](const std::string& what) { order.push_back("second " + what); };
  recorder.During = [&](const std::string& what) { order.push_back("panel " + what); };
  second->SetTabOrder(0);  // before the panel
  Key(VK_ESCAPE);
  EXPECT_EQ(order, (V{"second click"}));
  second->SetEnabled(false);  // now the panel is the first that takes it
  order.clear();
  Key(VK_ESCAPE);
  EXPECT_EQ(order, (V{"panel click"}));
}

}  // namespace
