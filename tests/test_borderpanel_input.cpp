// SPDX-License-Identifier: MIT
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
#include "tests/panel_input_fixture.h"
#include "tests/panel_transitions.h"

using namespace bp;

namespace {

// ---- The transition table --------------------------------------------------------------------

// The model of the fixture's panel, as SetUp leaves it.
TPanelModel FixtureModel() {
  TPanelModel m;
  m.Mode = MButton;
  m.Color = c;
  m.FontColor = f;
  m.Highlight = H;
  m.FontHighlight = FH;
  return m;
}

class TableTest : public PanelInputTest {
 protected:
  // The panel against the model after a step, with the paints and presents the step cost.
  void Check(int paints) {
    EXPECT_EQ(model.Difference(*panel), "");
    EXPECT_EQ(Face(), Rgb(model.Color));
    EXPECT_EQ(panel->Paints, paints) << "Paint calls";
    EXPECT_EQ(Presents(), paints) << "presents";
  }

  TPanelModel model = FixtureModel();
};

// Every row, from a state reached by the pointer. Each notification comes through the form where
// the form sends it to the panel in that state; otherwise (an enter while inside, a leave while
// outside, a press or release elsewhere) it comes as the message the form would pass on.
struct TRowCase {
  std::string Name;
  TComponentMode Mode;
  TRow Row;
};

std::vector<TRowCase> EveryRow() {
  std::vector<TRowCase> cases;
  for (const auto& [mode, name] : {std::pair{MButton, "Button"}, {MPanel, "Panel"}, {MLed, "Lamp"}})
    for (const TRow& r : RowsOf(mode))
      cases.push_back({std::string(name) + "_" + NameOf(r.From) + "_" + NameOf(r.Note), mode, r});
  return cases;
}

class RowTest : public TableTest, public ::testing::WithParamInterface<TRowCase> {
 protected:
  void Deliver(TNote note) {
    const bool inside = panel->MouseInside();
    const bool captured = panel->MouseCapture();
    auto passedUp = [&](uint32_t msg) {
      auto* child = new TPanel(form.get());
      child->SetParent(panel);
      child->SetBounds(60, 30, 30, 20);
      Flush();
      Reset();
      panel->Perform(msg, 0, reinterpret_cast<intptr_t>(child));
    };
    auto message = [&](uint32_t msg) {
      TLMMouse m;
      m.Msg = msg;
      m.XPos = 40;
      m.YPos = 30;
      panel->WindowProc(&m);
    };
    switch (note) {
      case TNote::Enter:
        inside ? passedUp(CM_MOUSEENTER) : Do("in");
        break;
      case TNote::Leave:
        inside ? Do("out") : passedUp(CM_MOUSELEAVE);
        break;
      case TNote::Press:
        inside || captured ? Do("press") : message(LM_LBUTTONDOWN);
        break;
      case TNote::Release:
        inside || captured ? Do("release") : message(LM_LBUTTONUP);
        break;
      case TNote::Key:
        Do("escape");
        break;
    }
    Flush();
  }
};

TEST_P(RowTest, OneStepGoesWhereTheRowSaysWithItsPaints) {
  using enum TNote;
  const TRow& row = GetParam().Row;
  static const std::vector<TNote> routes[] = {{}, {Enter}, {Enter, Press}, {Enter, Press, Leave}};
  for (TNote note : routes[static_cast<int>(row.From)]) {
    SCOPED_TRACE(std::string("on the way: ") + NameOf(note));
    Reset();
    Deliver(note);
    Check(model.Take(note));
  }
  if (GetParam().Mode != MButton) {
    Reset();
    panel->SetMode(GetParam().Mode);
    Flush();
    Check(model.SetMode(GetParam().Mode));
  }
  ASSERT_EQ(model.State(), row.From);
  Reset();
  Deliver(row.Note);
  Check(model.Take(row.Note));
  EXPECT_EQ(model.State(), row.To);
}

INSTANTIATE_TEST_SUITE_P(Table, RowTest, ::testing::ValuesIn(EveryRow()), CaseName<TRowCase>);

// Sequences of pointer and key input: what reaches the panel at each step (a double click's
// second press and the other buttons reach it as nothing of the table), the events it fires, and
// its look and paints as the table gives them.
struct TStep {
  const char* Do;
  std::vector<TNote> Notes;
  std::vector<std::string> Events;
};

// The steps share one panel, and each starts from the state the one before it left, so moving or
// dropping a step changes what the later ones must expect.
struct TSequence {
  const char* Name;
  std::vector<TStep> Steps;
};

class SequenceTest : public TableTest, public ::testing::WithParamInterface<TSequence> {};

TEST_P(SequenceTest, EachStepLeavesTheLookTheTableGives) {
  for (size_t i = 0; i < GetParam().Steps.size(); ++i) {
    const TStep& s = GetParam().Steps[i];
    SCOPED_TRACE("step " + std::to_string(i) + ": " + s.Do);
    Reset();
    Do(s.Do);
    int paints = 0;
    const std::string step = s.Do;
    if (step == "to MPanel") paints += model.SetMode(MPanel);
    if (step == "to MButton") paints += model.SetMode(MButton);
    for (TNote note : s.Notes)
      paints += model.Take(note);
    EXPECT_EQ(gEvents, s.Events);
    Check(paints);
  }
}

using enum TNote;

INSTANTIATE_TEST_SUITE_P(
    ButtonMode, SequenceTest,
    ::testing::Values(
        TSequence{"ClickInside",
                  {{"in", {Enter}, V{"enter"}},
                   {"press", {Press}, V{"down"}},
                   {"release", {Release}, V{"click", "up"}},
                   {"out", {Leave}, V{"leave"}}}},
        // The caption comes back too: a release outside ends the hover.
        TSequence{"ReleasedOutside",
                  {{"in", {Enter}, V{"enter"}},
                   {"press", {Press}, V{"down"}},
                   {"out", {Leave}, V{"leave"}},
                   {"release", {Release}, V{"up"}},
                   {"in", {Enter}, V{"enter"}},
                   {"out", {Leave}, V{"leave"}}}},
        TSequence{"DraggedOutAndBack",
                  {{"in", {Enter}, V{"enter"}},
                   {"press", {Press}, V{"down"}},
                   {"out", {Leave}, V{"leave"}},
                   {"in", {Enter}, V{"enter"}},
                   {"release", {Release}, V{"click", "up"}},
                   {"out", {Leave}, V{"leave"}}}},
        TSequence{"LeftTheWindow",
                  {{"in", {Enter}, V{"enter"}},
                   {"away", {Leave}, V{"leave"}},
                   {"in", {Enter}, V{"enter"}}}},
        TSequence{"PressedThenLeftTheWindow",
                  {{"in", {Enter}, V{"enter"}},
                   {"press", {Press}, V{"down"}},
                   {"away", {Leave}, V{"leave"}},
                   {"release away", {Release}, V{"up"}}}},
        TSequence{"EscapeWhileIdle", {{"escape", {Key}, V{"click"}}}},
        TSequence{"EscapeWhileHovered",
                  {{"in", {Enter}, V{"enter"}},
                   {"escape", {Key}, V{"click"}},
                   {"out", {Leave}, V{"leave"}}}},
        TSequence{"EscapeWhilePressed",
                  {{"in", {Enter}, V{"enter"}},
                   {"press", {Press}, V{"down"}},
                   {"escape", {Key}, V{"click"}},
                   {"release", {Release}, V{"click", "up"}},
                   {"out", {Leave}, V{"leave"}}}},
        // A second quick press is a double click: no darkening, and its release gives no click.
        TSequence{"DoubleClick",
                  {{"in", {Enter}, V{"enter"}},
                   {"press", {Press}, V{"down"}},
                   {"release", {Release}, V{"click", "up"}},
                   {"press again", {}, V{"down", "dblclick"}},
                   {"release", {Release}, V{"up"}},
                   {"out", {Leave}, V{"leave"}}}},
        TSequence{"OtherButtons",
                  {{"in", {Enter}, V{"enter"}},
                   {"rpress", {}, V{"rdown"}},
                   {"rrelease", {}, V{"rup"}},
                   {"mpress", {}, V{"mdown"}},
                   {"mrelease", {}, V{"mup"}}}},
        TSequence{"PressWhileDownAndReleaseWhileUp",
                  {{"in", {Enter}, V{"enter"}},
                   {"release", {Release}, V{"up"}},
                   {"press", {Press}, V{"down"}},
                   {"press", {Press}, V{"down"}},
                   {"release", {Release}, V{"click", "up"}}}},
        // Switched to button mode with the pointer inside: nothing was saved, nothing is
        // restored (the face does not turn black).
        TSequence{"ButtonModeEnteredWhileInside",
                  {{"to MPanel", {}, V{}},
                   {"in", {Enter}, V{"enter"}},
                   {"to MButton", {}, V{}},
                   {"out", {Leave}, V{"leave"}},
                   {"in", {Enter}, V{"enter"}},
                   {"out", {Leave}, V{"leave"}}}},
        TSequence{
            "ButtonModeLeftWhileHovered",
            {{"in", {Enter}, V{"enter"}}, {"to MPanel", {}, V{}}, {"out", {Leave}, V{"leave"}}}},
        TSequence{"ButtonModeLeftWhilePressed",
                  {{"in", {Enter}, V{"enter"}},
                   {"press", {Press}, V{"down"}},
                   {"to MPanel", {}, V{}},
                   {"release", {Release}, V{"click", "up"}}}},
        TSequence{"ButtonModeSetAgainWhilePressed",
                  {{"in", {Enter}, V{"enter"}},
                   {"press", {Press}, V{"down"}},
                   {"to MButton", {}, V{}},
                   {"release", {Release}, V{"click", "up"}},
                   {"out", {Leave}, V{"leave"}}}}),
    CaseName<TSequence>);

// ---- The other modes -------------------------------------------------------------------------

struct TModeCase {
  const char* Name;
  TComponentMode Mode;
};

// Covers the modes in which the pointer must not alter the look, as a counterpart to the button
// mode table.
class OtherModeTest : public PanelInputTest, public ::testing::WithParamInterface<TModeCase> {};

// There is no Reset() between the steps, so the events and repaints checked at the end are totals
// for the whole run, including the SetMode call.
TEST_P(OtherModeTest, OnlyTheFlagAndTheEventsChange) {
  panel->SetMode(GetParam().Mode);
  // Read after SetMode, so that the comparison is with the look of the mode under test and not
  // with that of the starting mode.
  const TGraphicsColor face = panel->Color();
  const bool lamp = panel->LEDstatus();
  // The bool is the expected MouseInside() after the step. The second press is a plain "press",
  // not "press again", so no "dblclick" is expected; it is released outside to show that a click
  // needs the pointer inside.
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
  // The first release, inside, gives "click" and "up"; the second, outside, gives only "up". The
  // last "click" comes from Escape, which therefore works in these modes too, though without a
  // highlight.
  EXPECT_EQ(gEvents, (V{"enter", "down", "click", "up", "down", "leave", "up", "click"}));
  EXPECT_EQ(panel->Repaints, 0);
  EXPECT_EQ(panel->LEDstatus(), lamp);
}

INSTANTIATE_TEST_SUITE_P(Modes, OtherModeTest,
                         ::testing::Values(TModeCase{"Panel", MPanel}, TModeCase{"Lamp", MLed}),
                         CaseName<TModeCase>);

// ---- What event handlers see -----------------------------------------------------------------

TEST_F(PanelInputTest, HandlersSeeTheLookOnScreen) {
  // Each entry holds the event, the colour property, 1 or 0 for whether the face on screen matches
  // it, and the border direction, all taken while the handler is still running.
  std::vector<std::string> seen;
  recorder.During = [&](const std::string& what) {
    if (what == "click" || what == "up" || what == "down" || what == "enter" || what == "leave")
      seen.push_back(what + " " + std::to_string(panel->Color()) + " " +
                     std::to_string(Face() == ColorToRGB(panel->Color())) + " " +
                     std::to_string(panel->BorderDirection()));
  };
  for (const char* step : {"in", "press", "release", "out", "escape"})
    Do(step);
  // Builds an entry in the same format. The fixed 1 demands that the screen already shows the
  // colour the handler reads.
  auto at = [](const char* what, TGraphicsColor col, int dir) {
    return std::string(what) + " " + std::to_string(col) + " 1 " + std::to_string(dir);
  };
  // Shows on which side of the handler each change falls. "enter" still sees c and "down" still
  // sees H, so hover and darkening follow their handlers. "click" and "up" both see DH and bdDown,
  // so the release restores the look after both. The last "click" is the key's and sees H, so that
  // highlight is painted before the handler runs.
  EXPECT_EQ(seen, (V{at("enter", c, bdUp), at("down", H, bdUp), at("click", DH, bdDown),
                     at("up", DH, bdDown), at("leave", H, bdUp), at("click", H, bdUp)}));
}

TEST_F(PanelInputTest, AnEnterHandlerChangesWhatIsSavedToRestore) {
  recorder.During = [&](const std::string& what) {
    // The handler runs before the panel saves its colours and highlights, so white is what gets
    // saved, and the highlight then covers it.
    if (what == "enter") panel->SetColor(clWhite);
  };
  Do("in");
  EXPECT_EQ(panel->Color(), H);
  recorder.During = nullptr;
  Do("out");
  // White and not c: the leave restores what was saved after the handler ran.
  EXPECT_EQ(panel->Color(), clWhite);
}

// The handler changes the mode between the key's highlight and its restore. The second half relies
// on the first having left the panel in MPanel, so the two can't be swapped.
TEST_F(PanelInputTest, TheKeyClickMayChangeTheMode) {
  // Out of button mode during the click: the highlight stays.
  recorder.During = [&](const std::string& what) {
    if (what == "click") panel->SetMode(MPanel);
  };
  Do("escape");
  EXPECT_EQ(panel->Color(), H);
  // Only the highlight was painted. The restore is skipped, and switching to MPanel doesn't
  // repaint.
  EXPECT_EQ(panel->Repaints, 1);

  // Into button mode during the click: nothing was saved, so the colour stays and one repaint
  // follows.
  panel->SetColor(clWhite);
  recorder.During = [&](const std::string& what) {
    if (what == "click") panel->SetMode(MButton);
  };
  // Drops the repaints counted so far, so that the 2 below belong to this key alone.
  Reset();
  Do("escape");
  EXPECT_EQ(panel->Color(), clWhite);
  EXPECT_EQ(panel->Mode(), MButton);
  EXPECT_EQ(panel->Repaints, 2);  // SetMode's and the key's
}

// The step is taken from each colour channel. Width 6 gives 20, so C8 D0 E0 becomes B4 BC CC; 419
// div 20 is still 20; 420 gives 21 and B3 BB CB; 440 gives 22 and B2 BA CA. With 14 0A 30 the
// first two channels stop at 0 instead of wrapping round, and 30 becomes 1C.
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
    // An ASSERT, because a width limited by the panel's size would make the case measure a
    // different step.
    ASSERT_EQ(panel->GetBorderWidthNew(), k.Width);
    // Must come before the enter, which is when the highlight is applied.
    panel->SetColHighlight(k.Highlight);
    Do("in");
    Do("press");
    EXPECT_EQ(panel->Color(), k.Pressed);
    Do("release");
    // With the panel over the whole form no point in the window lies outside it, so the hover can
    // end only by leaving the window. It must end, or the next case would start already
    // highlighted.
    Do("away");
    EXPECT_EQ(panel->Color(), c);
  }
}

// ---- Exceptions from event handlers ----------------------------------------------------------

TEST_F(PanelInputTest, AClickThatRaisesLeavesThePanelPressedUntilTheNextRelease) {
  recorder.During = [&](const std::string& what) {
    if (what == "click") throw std::runtime_error("click failed");
  };
  // The exception's text is written to stderr. googletest allows one capture at a time, so each
  // capture here is ended in the same test.
  testing::internal::CaptureStderr();
  Do("in");
  Do("press");
  Do("release");
  EXPECT_EQ(panel->BorderDirection(), bdDown);
  EXPECT_EQ(panel->Color(), DH);
  // The capture is gone although the release failed, so the panel doesn't go on holding the
  // pointer.
  EXPECT_FALSE(panel->MouseCapture());
  // Leaves change nothing and a press neither saves nor darkens again.
  Do("out");
  // Entering while the panel is down highlights without saving, as in DraggedOutAndBack: DH turns
  // to H.
  Do("in");
  Do("press");
  EXPECT_EQ(panel->Color(), H);  // the enter's highlight; the press found the panel down
  EXPECT_EQ(panel->BorderDirection(), bdDown);
  // With the handler gone the release gets past its click and can lift the panel.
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

// The press takes the capture before the handler runs and darkens after it. The exception falls
// between the two, so the panel is captured but never goes down.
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
  // The release finds the panel up, so there is no look to restore, yet the click still comes.
  EXPECT_EQ(panel->Repaints, 0);
  EXPECT_FALSE(panel->MouseCapture());
  // Ends the capture; the text itself isn't checked here.
  testing::internal::GetCapturedStderr();
}

// The inside flag changes before the handler is called and the highlight comes after it. That
// holds the flag right on both the enter and the leave, while the colour stays c throughout.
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
  // (80, 50) is inside the child and also inside the panel's own bounds.
  hp->MoveTo(Win(), X, Y);
  Flush();
  // The leave must come first: it restores c and f, and the enter passed up from the child then
  // saves those. The other way round, the highlight would be saved as the colour to restore.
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
  // Here the child is the control under the pointer, so its leave has to reach the panel for the
  // hover to end.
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
  // Sends the enter by hand with no leave before it, while the panel already shows H. If this
  // saved again, H would replace c as the colour to restore.
  panel->Perform(CM_MOUSEENTER, 0, reinterpret_cast<intptr_t>(child));
  EXPECT_EQ(panel->Color(), H);
  // Only the leave can show what was saved, since the colour is H either way until then.
  Do("out");
  EXPECT_EQ(panel->Color(), c);
  EXPECT_EQ(panel->Font().Color(), f);
}

}  // namespace
