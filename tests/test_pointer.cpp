// SPDX-License-Identifier: MIT
// The form's pointer path: tracking with enter and leave, capture, the click mark, click counting,
// the references the form drops, and the key path with its dialog keys.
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

using namespace bp;

namespace {

// ---- Pointer ---------------------------------------------------------------------------------

using PointerTest = FormTest;

// The probes lie side by side with a gap between, so the pointer can pass from one to the other or
// rest on the bare form. The steps run on one form without a reset, and each expected log counts
// on where the step before left the pointer.
TEST_F(PointerTest, LeaveThenEnterReachControlsBeforeTheMessage) {
  Probe("A", 10, 10, 100, 50);
  Probe("B", 150, 10, 100, 50);
  struct TStep {
    std::function<void()> Inject;
    std::vector<std::string> Log;
  };
  THeadlessWindow& w = Win();
  // The third step presses at (30, 30) while the pointer was last seen over B. The press alone has
  // to bring B's leave and A's enter, and both come before A's down, although no move was
  // injected.
  const std::vector<TStep> steps = {
      {[&] { hp->MoveTo(w, 20, 20); }, {"A:enter", "A:move"}},
      {[&] { hp->MoveTo(w, 160, 20); }, {"A:leave", "B:enter", "B:move"}},
      {[&] { hp->Press(w, 30, 30); }, {"B:leave", "A:enter", "A:down"}},
      {[&] { hp->Release(w, 30, 30); }, {"A:up"}},
      {[&] { hp->MoveTo(w, 200, 200); }, {"A:leave"}},
      {[&] { hp->MoveTo(w, 170, 30); }, {"B:enter", "B:move"}},
      {[&] { hp->MoveTo(w, 500, 30); }, {"B:leave"}},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    // The steps carry no name, so a failure is told apart by its index.
    SCOPED_TRACE("step " + std::to_string(i));
    gLog.clear();
    steps[i].Inject();
    Flush();
    // Paint entries are filtered out, because repaints may fall between the pointer entries and
    // are not what is compared here.
    EXPECT_EQ(Without(gLog, "paint"), steps[i].Log);
  }
}

// Entering a child is also told to its parent, with the child as origin. The parent logs that as
// "Box:enter<-A", but its own entered state stays false.
TEST_F(PointerTest, EnterAndLeaveActForThemselvesAndPassUpWithTheOrigin) {
  TProbe* box = Probe("Box", 10, 10, 200, 100);
  // A's position counts from the box, so on the form it covers x from 20 to 69 and y from 20 to
  // 49. The point (25, 25) hits A, while (150, 80) hits the box alone.
  TProbe* a = Probe("A", 10, 10, 50, 30, box);
  TSink sink;
  int enters = 0, leaves = 0;
  sink.Notify = [&](TObject*) { ++enters; };
  a->OnPointerEnter = sink.NotifyEvent();
  // A sink holds one Notify function, so the leaves need a sink of their own to be counted apart
  // from the enters.
  TSink leaveSink;
  leaveSink.Notify = [&](TObject*) { ++leaves; };
  a->OnPointerLeave = leaveSink.NotifyEvent();

  hp->MoveTo(Win(), 25, 25);
  Flush();
  EXPECT_EQ(Without(gLog, "paint"),
            (std::vector<std::string>{"A:enter", "Box:enter<-A", "A:move"}));
  EXPECT_TRUE(a->MouseEntered());
  EXPECT_FALSE(box->MouseEntered());
  EXPECT_EQ(enters, 1);

  gLog.clear();
  hp->MoveTo(Win(), 150, 80);
  Flush();
  // The box takes an enter without an origin only now that the pointer is over its own area. A's
  // leave is passed up before that.
  EXPECT_EQ(Without(gLog, "paint"),
            (std::vector<std::string>{"A:leave", "Box:leave<-A", "Box:enter", "Box:move"}));
  EXPECT_EQ(leaves, 1);

  // A notification that carries an origin is a child's; the control itself does not act.
  gLog.clear();
  // Box is really A's parent and serves here just as an origin other than A. Neither message may
  // change A's entered state or raise its events, so both counters stay at 1.
  a->Perform(CM_MOUSEENTER, 0, reinterpret_cast<intptr_t>(box));
  a->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<intptr_t>(box));
  // The log holds no entry for Box, so A does not pass a notification that already has an origin
  // up once more.
  EXPECT_EQ(gLog, (std::vector<std::string>{"A:enter<-Box", "A:leave<-Box"}));
  EXPECT_FALSE(a->MouseEntered());
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(leaves, 1);
}

// While the button is down, moves go to the captured control wherever the pointer is. Its entered
// state still follows the real position, so A gets a leave during the drag.
TEST_F(PointerTest, PressCapturesUntilTheRelease) {
  TProbe* a = Probe("A", 10, 10, 100, 50);
  hp->MoveTo(Win(), 20, 20);
  hp->Press(Win(), 20, 20);
  Flush();
  EXPECT_TRUE(a->MouseCapture());
  gLog.clear();
  hp->MoveTo(Win(), 200, 200);
  hp->MoveTo(Win(), 600, 600);  // outside the window too
  Flush();
  // The leave comes once, with the first move outside A. The second move finds A already left and
  // brings just the move itself.
  EXPECT_EQ(Without(gLog, "paint"), (std::vector<std::string>{"A:leave", "A:move", "A:move"}));
  hp->Release(Win(), 600, 600);
  Flush();
  EXPECT_FALSE(a->MouseCapture());
  EXPECT_EQ(form->CaptureControl(), nullptr);
  gLog.clear();
  hp->MoveTo(Win(), 200, 200);
  Flush();
  // The point (200, 200) lies over the bare form and A was left during the drag, so this move has
  // nothing to report to a probe.
  EXPECT_TRUE(Without(gLog, "paint").empty());
}

// Leaving the window brings no move to a new place, so the leave has to come from the window event
// itself and not wait for later pointer input.
TEST_F(PointerTest, LeavingTheWindowLeavesTheControlUnderThePointerAtOnce) {
  TProbe* box = Probe("Box", 10, 10, 200, 100);
  Probe("A", 10, 10, 50, 30, box);
  hp->MoveTo(Win(), 25, 25);
  Flush();
  gLog.clear();
  hp->LeaveWindow(Win());
  Flush();
  // The box was never entered itself, so it hears just the leave passed up from A and gets none of
  // its own.
  EXPECT_EQ(Without(gLog, "paint"), (std::vector<std::string>{"A:leave", "Box:leave<-A"}));
  EXPECT_EQ(form->MouseControl(), nullptr);
  // Nothing is left to leave; coming back enters again.
  gLog.clear();
  // This second leave finds no control under the pointer and must log nothing; the entries
  // expected below all come from the move.
  hp->LeaveWindow(Win());
  hp->MoveTo(Win(), 25, 25);
  Flush();
  EXPECT_EQ(Without(gLog, "paint"),
            (std::vector<std::string>{"A:enter", "Box:enter<-A", "A:move"}));
}

// The message goes to what is under the pointer once leave and enter have run, also when their
// handlers moved or hid controls.
TEST_F(PointerTest, TheMessageGoesToWhatTheEnterHandlersLeftUnderThePointer) {
  // Both halves change the layout from inside an enter handler. A form that kept the control it
  // found before calling the handler would send the move to the wrong one.
  TProbe* a = Probe("A", 10, 10, 100, 50);
  TProbe* b = Probe("B", 150, 10, 100, 50);
  TSink sink;
  // With its left edge at 400, A no longer covers (20, 20), so the move that caused the enter must
  // not reach it.
  sink.Notify = [&](TObject*) { a->SetLeft(400); };
  a->OnPointerEnter = sink.NotifyEvent();
  hp->MoveTo(Win(), 20, 20);
  Flush();
  EXPECT_EQ(Without(gLog, "paint"), std::vector<std::string>{"A:enter"});
  a->OnPointerEnter = {};

  // B hides itself on entering: the form under it takes the message.
  TSink hide;
  hide.Notify = [&](TObject*) { b->SetVisible(false); };
  b->OnPointerEnter = hide.NotifyEvent();
  gLog.clear();
  hp->MoveTo(Win(), 160, 20);
  Flush();
  // A still counted as entered after it had moved away, so its leave comes first. B hides in its
  // enter handler, which brings its leave at once, and no "B:move" follows.
  EXPECT_EQ(Without(gLog, "paint"), (std::vector<std::string>{"A:leave", "B:enter", "B:leave"}));
  // The form itself is under the pointer now, and that is reported as null, not as the form.
  EXPECT_EQ(form->MouseControl(), nullptr);
}

// Hover and capture are separate states: leaving the window ends the first and keeps the second,
// so the release can still find its control.
TEST_F(PointerTest, LeavingTheWindowWhilePressedKeepsTheCapture) {
  TProbe* a = Probe("A", 10, 10, 100, 50);
  hp->MoveTo(Win(), 20, 20);
  hp->Press(Win(), 20, 20);
  hp->LeaveWindow(Win());
  Flush();
  EXPECT_TRUE(a->MouseCapture());
  EXPECT_FALSE(a->MouseEntered());
  gLog.clear();
  // The release lies outside the window, at negative coordinates, and reaches A through the
  // capture alone. A was already left, so the log has just the up.
  hp->Release(Win(), -40, -40);
  Flush();
  EXPECT_EQ(Without(gLog, "paint"), std::vector<std::string>{"A:up"});
  EXPECT_FALSE(a->MouseCapture());
}

// Handles presses and releases without handing them on.
class TStubbornProbe : public TProbe {
  BP_DECLARE_CLASS_INFO()
 public:
  using TProbe::TProbe;
  // Both flags start at the opposite of what the test expects, so a handler that never ran makes
  // the test fail.
  bool CapturedAtPress = false;
  bool CapturedAtRelease = true;

 private:
  // Neither handler calls the inherited one, so whatever capture state they see was set by the
  // form and not by the control's own mouse handling.
  void Down(TLMMouse&) { CapturedAtPress = MouseCapture(); }
  void Up(TLMMouse&) { CapturedAtRelease = MouseCapture(); }
};

// The static info is built once, on the first call. Its parent link leads to the class info of
// TProbe, so the class is described as derived from it.
const TClassInfo& TStubbornProbe::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo c{.Name = "TStubbornProbe", .Parent = &TProbe::StaticClassInfo()};
    // This table ties the two button messages to the handlers. Nothing else in the class calls
    // Down or Up, so without these entries both flags would keep their starting values.
    c.Messages = {MessageEntry<LM_LBUTTONDOWN, &TStubbornProbe::Down>(),
                  MessageEntry<LM_LBUTTONUP, &TStubbornProbe::Up>()};
    return c;
  }();
  return info;
}

// Because this probe does not hand the messages on, the capture must be taken and dropped by the
// form, outside the control's default handling.
TEST_F(PointerTest, TheFormTakesTheCaptureBeforeThePressAndDropsItBeforeTheRelease) {
  auto* a = Make<TStubbornProbe>(nullptr, "A", 10, 10, 100, 50);
  hp->MoveTo(Win(), 20, 20);
  hp->Press(Win(), 20, 20);
  Flush();
  EXPECT_TRUE(a->CapturedAtPress);
  EXPECT_TRUE(a->MouseCapture());
  hp->Release(Win(), 20, 20);
  Flush();
  EXPECT_FALSE(a->CapturedAtRelease);
  EXPECT_EQ(form->CaptureControl(), nullptr);
}

struct TCaptureCase {
  const char* Name;
  TMouseButton Button;
  // False takes csCaptureMouse away from the probe before the press.
  bool CaptureStyle;
  bool Captured;
};

// The fixture already has a base, so the parameter is added through WithParamInterface instead of
// TestWithParam.
class CaptureTest : public FormTest, public ::testing::WithParamInterface<TCaptureCase> {};

TEST_P(CaptureTest, OnlyTheLeftButtonOfACapturingControl) {
  TProbe* a = Probe("A", 10, 10, 100, 50);
  // Masking clears this one style and keeps the probe's others, so a different result can come
  // from nothing else.
  if (!GetParam().CaptureStyle) a->SetControlStyle(a->ControlStyle() & ~csCaptureMouse);
  hp->MoveTo(Win(), 20, 20);
  hp->Press(Win(), 20, 20, GetParam().Button);
  Flush();
  // A press that takes no capture leaves CaptureControl null, even though the pointer is over A.
  EXPECT_EQ(form->CaptureControl(), GetParam().Captured ? a : nullptr);
  hp->Release(Win(), 20, 20, GetParam().Button);
  Flush();
  EXPECT_EQ(form->CaptureControl(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Pointer, CaptureTest,
                         ::testing::Values(TCaptureCase{"Left", mbLeft, true, true},
                                           TCaptureCase{"Right", mbRight, true, false},
                                           TCaptureCase{"Middle", mbMiddle, true, false},
                                           TCaptureCase{"NotCapturing", mbLeft, false, false}),
                         CaseName<TCaptureCase>);

// A click handler may open something or free the control, so it has to run with the capture
// already dropped. The order of the entries also fixes that OnMouseUp follows OnClick.
TEST_F(PointerTest, ClickComesBeforeMouseUpAndAfterTheCaptureIsGone) {
  TProbe* a = Probe("A", 10, 10, 100, 50);
  std::vector<std::string> seen;
  TSink clickSink, upSink;
  clickSink.Notify = [&](TObject*) {
    seen.push_back(std::string("click, captured ") + (a->MouseCapture() ? "yes" : "no"));
  };
  upSink.Mouse = [&](TObject*, TMouseButton, TShiftState, int, int) { seen.push_back("up"); };
  a->OnClick = clickSink.NotifyEvent();
  a->OnMouseUp = upSink.MouseEvent();
  hp->Click(Win(), 20, 20);
  Flush();
  EXPECT_EQ(seen, (std::vector<std::string>{"click, captured no", "up"}));
}

struct TClickCase {
  const char* Name;
  std::vector<TPoint> Path;  // press at the first point, move along, release at the last
  int Clicks;
};

class ClickMarkTest : public FormTest, public ::testing::WithParamInterface<TClickCase> {};

TEST_P(ClickMarkTest, ClicksOnlyWhenReleasedInside) {
  TProbe* a = Probe("A", 10, 10, 100, 50);
  int clicks = 0;
  TSink sink;
  sink.Notify = [&](TObject*) { ++clicks; };
  a->OnClick = sink.NotifyEvent();
  const auto& path = GetParam().Path;
  hp->MoveTo(Win(), path.front().X, path.front().Y);
  hp->Press(Win(), path.front().X, path.front().Y);
  // The loop starts with the first point again, so even a path of one point has a move between
  // press and release.
  for (const TPoint& p : path)
    hp->MoveTo(Win(), p.X, p.Y);
  hp->Release(Win(), path.back().X, path.back().Y);
  Flush();
  EXPECT_EQ(clicks, GetParam().Clicks);
}

// Where the press and the release fall decides the count, not the way between them: OutAndBack
// leaves A and still clicks once. PressedOutside ends over A, but the press did not start there,
// so it gives none.
INSTANTIATE_TEST_SUITE_P(Pointer, ClickMarkTest,
                         ::testing::Values(TClickCase{"Inside", {{20, 20}}, 1},
                                           TClickCase{"MovedWithin", {{20, 20}, {100, 50}}, 1},
                                           TClickCase{"ReleasedOutside", {{20, 20}, {200, 200}}, 0},
                                           TClickCase{
                                               "OutAndBack", {{20, 20}, {200, 200}, {30, 30}}, 1},
                                           TClickCase{"PressedOutside", {{200, 200}, {30, 30}}, 0}),
                         CaseName<TClickCase>);

// A fifth quick press does not extend the series; it starts a new one as a plain down.
TEST_F(PointerTest, QuickPressSeriesCountsUpToFourThenStartsAgain) {
  TProbe* a = Probe("A", 10, 10, 100, 50);
  int clicks = 0, doubles = 0;
  TSink clickSink, dblSink;
  clickSink.Notify = [&](TObject*) { ++clicks; };
  dblSink.Notify = [&](TObject*) { ++doubles; };
  a->OnClick = clickSink.NotifyEvent();
  a->OnDblClick = dblSink.NotifyEvent();
  hp->MoveTo(Win(), 20, 20);
  for (int i = 0; i < 5; ++i) {
    hp->Press(Win(), 20, 20);
    hp->Release(Win(), 20, 20);
    // The gap of 100 ms keeps each press well inside the 500 ms that PressSeriesTest shows to be
    // the limit.
    hp->Elapse(100);
  }
  Flush();
  EXPECT_EQ(Without(Without(gLog, "paint"), "up"),
            (std::vector<std::string>{"A:enter", "A:move", "A:down", "A:double", "A:triple",
                                      "A:quad", "A:down"}));
  // Five presses give two clicks, matching the two plain downs in the log, and one double click.
  // The double, triple and quad presses add nothing to OnClick.
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(doubles, 1);
}

struct TSeriesCase {
  const char* Name;
  uint32_t Gap;  // ms between the presses
  // Offset of the second press from the first, in pixels.
  int Dx, Dy;
  bool RightPressBetween;
  const char* Second;
};

class PressSeriesTest : public FormTest, public ::testing::WithParamInterface<TSeriesCase> {};

TEST_P(PressSeriesTest, SecondPress) {
  const TSeriesCase& c = GetParam();
  Probe("A", 10, 10, 100, 50);
  hp->Press(Win(), 50, 30);
  hp->Release(Win(), 50, 30);
  // The right press falls on the same spot with no time passing, so the button is the one thing
  // that can break the series.
  if (c.RightPressBetween) {
    hp->Press(Win(), 50, 30, mbRight);
    hp->Release(Win(), 50, 30, mbRight);
  }
  hp->Elapse(c.Gap);
  hp->Press(Win(), 50 + c.Dx, 30 + c.Dy);
  Flush();
  // The second press is not released, which makes it the last entry once the paints are removed.
  EXPECT_EQ(Without(gLog, "paint").back(), std::string("A:") + c.Second);
}

// Both limits are inclusive: 500 ms still makes a double and 501 does not. The distance is
// measured along each axis by itself, so (4, -4) counts while 5 pixels along one axis is too far.
INSTANTIATE_TEST_SUITE_P(
    Pointer, PressSeriesTest,
    ::testing::Values(TSeriesCase{"AtTheTimeLimit", 500, 0, 0, false, "double"},
                      TSeriesCase{"TooLate", 501, 0, 0, false, "down"},
                      TSeriesCase{"AtTheDistance", 0, 4, -4, false, "double"},
                      TSeriesCase{"TooFarAcross", 0, 5, 0, false, "down"},
                      TSeriesCase{"TooFarDown", 0, 0, -5, false, "down"},
                      TSeriesCase{"OtherButtonBetween", 0, 0, 0, true, "down"}),
    CaseName<TSeriesCase>);

// ---- Hover and capture references ------------------------------------------------------------

enum class TRemoval { Hide, Disable, Free };

struct TRemovalCase {
  const char* Name;
  TRemoval How;
  bool Captured;  // pressed (captured) rather than only hovered
};

class RemovalTest : public FormTest, public ::testing::WithParamInterface<TRemovalCase> {};

// A control that is hidden, disabled or freed must vanish from the form's hover and capture
// references, or later input would be sent to a control out of service.
TEST_P(RemovalTest, DropsTheReferences) {
  const TRemovalCase& c = GetParam();
  TProbe* a = Probe("A", 10, 10, 100, 50);
  int enters = 0, clicks = 0;
  TSink sink, clickSink;
  sink.Notify = [&](TObject*) { ++enters; };
  clickSink.Notify = [&](TObject*) { ++clicks; };
  a->OnPointerEnter = sink.NotifyEvent();
  a->OnClick = clickSink.NotifyEvent();
  hp->MoveTo(Win(), 20, 20);
  if (c.Captured) hp->Press(Win(), 20, 20);
  Flush();
  // These two make sure that the references exist first; otherwise the null checks after the
  // removal would prove nothing.
  ASSERT_EQ(form->MouseControl(), a);
  ASSERT_EQ(form->CaptureControl(), c.Captured ? a : nullptr);

  switch (c.How) {
    case TRemoval::Hide:
      a->SetVisible(false);
      break;
    case TRemoval::Disable:
      a->SetEnabled(false);
      break;
    case TRemoval::Free:
      a->Free();
      break;
  }
  // There is no Flush between the removal and these checks, so the references must be gone when
  // the removing call returns.
  EXPECT_EQ(form->MouseControl(), nullptr);
  EXPECT_EQ(form->CaptureControl(), nullptr);
  // Input goes on at the place where A was, to show that it neither enters A again nor completes
  // the click begun before the removal.
  hp->MoveTo(Win(), 25, 25);
  hp->Release(Win(), 25, 25);
  Flush();
  // After Free the pointer a is dangling, so the test ends here without touching it.
  if (c.How == TRemoval::Free) {
    EXPECT_EQ(form->ControlCount(), 0);
    return;
  }
  EXPECT_FALSE(a->MouseEntered());

  // Back in service, the control is entered afresh when the pointer comes back.
  a->SetVisible(true);
  // Visible and enabled are both set, whichever of them the case had turned off.
  a->SetEnabled(true);
  // The pointer first goes away from A, so that the next move is a real entry.
  hp->MoveTo(Win(), 200, 200);
  hp->MoveTo(Win(), 30, 30);
  Flush();
  EXPECT_EQ(form->MouseControl(), a);
  EXPECT_TRUE(a->MouseEntered());
  // One enter comes from the first hover and one from the return. The move to (25, 25) while A was
  // out of service added none.
  EXPECT_EQ(enters, 2);
  // Even when A had been pressed, the release after its removal did not count as a click.
  EXPECT_EQ(clicks, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Pointer, RemovalTest,
    ::testing::Values(TRemovalCase{"HiddenWhileHovered", TRemoval::Hide, false},
                      TRemovalCase{"HiddenWhilePressed", TRemoval::Hide, true},
                      TRemovalCase{"DisabledWhileHovered", TRemoval::Disable, false},
                      TRemovalCase{"DisabledWhilePressed", TRemoval::Disable, true},
                      TRemovalCase{"FreedWhileHovered", TRemoval::Free, false},
                      TRemovalCase{"FreedWhilePressed", TRemoval::Free, true}),
    CaseName<TRemovalCase>);

enum class TKind { Probe, Panel, Button };
// MouseDownOfADoublePress lets the first press pass and frees the control on the second.
enum class THandler { Click, MouseDown, MouseDownOfADoublePress, PointerEnter, PointerLeave };

struct TSelfFreeCase {
  const char* Name;
  TKind Kind;
  THandler Handler;
};

class SelfFreeTest : public FormTest, public ::testing::WithParamInterface<TSelfFreeCase> {};

// The form is still in the middle of handling an event when its target disappears, and the same
// stream of input then goes on over the empty place.
TEST_P(SelfFreeTest, FreedFromItsOwnHandlerWhileEventsGoOn) {
  const TSelfFreeCase& c = GetParam();
  TControl* victim = nullptr;
  switch (c.Kind) {
    case TKind::Probe:
      victim = Probe("V", 10, 10, 100, 50);
      break;
    case TKind::Panel:
      victim = Make<TPanel>(nullptr, "V", 10, 10, 100, 50);
      break;
    case TKind::Button:
      victim = Make<TButton>(nullptr, "V", 10, 10, 100, 50);
      break;
  }
  TSink sink;
  sink.Notify = [&](TObject* s) { static_cast<TComponent*>(s)->Free(); };
  // This function serves both mouse-down cases. Under MouseDown the first press frees the sender;
  // in the other case the free waits until the shift state has ssDouble.
  sink.Mouse = [&](TObject* s, TMouseButton, TShiftState shift, int, int) {
    if (c.Handler == THandler::MouseDown || shift.Has(ssDouble))
      static_cast<TComponent*>(s)->Free();
  };
  // Exactly one event is connected, so the victim can be freed at just the point the case names.
  switch (c.Handler) {
    case THandler::Click:
      victim->OnClick = sink.NotifyEvent();
      break;
    case THandler::MouseDown:
    case THandler::MouseDownOfADoublePress:
      victim->OnMouseDown = sink.MouseEvent();
      break;
    case THandler::PointerEnter:
      victim->OnPointerEnter = sink.NotifyEvent();
      break;
    case THandler::PointerLeave:
      victim->OnPointerLeave = sink.NotifyEvent();
      break;
  }
  THeadlessWindow& w = Win();
  // The first round already holds the event for every case: a click, a double press, an enter and
  // a leave. The second round sends the same input to a form that should have lost the control.
  for (int round = 0; round < 2; ++round) {
    hp->MoveTo(w, 20, 20);
    hp->Press(w, 20, 20);
    hp->MoveTo(w, 22, 22);
    hp->Release(w, 22, 22);
    // No time passes after the first press and the distance is 2 pixels each way, so this one
    // counts as a double press.
    hp->Press(w, 22, 22);
    hp->Release(w, 22, 22);
    hp->MoveTo(w, 200, 200);
    // The keys test the focus: if the form still had the freed control as its active one, they
    // would be sent to it.
    hp->Key(w, VK_SPACE, true);
    hp->Key(w, VK_SPACE, false);
    hp->MoveTo(w, 20, 20);
    Flush();
  }
  EXPECT_EQ(form->ControlCount(), 0);
  EXPECT_EQ(form->CaptureControl(), nullptr);
  EXPECT_EQ(form->ActiveControl(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Pointer, SelfFreeTest,
    ::testing::Values(TSelfFreeCase{"ProbeOnClick", TKind::Probe, THandler::Click},
                      TSelfFreeCase{"PanelOnClick", TKind::Panel, THandler::Click},
                      TSelfFreeCase{"ButtonOnClick", TKind::Button, THandler::Click},
                      TSelfFreeCase{"PanelOnMouseDown", TKind::Panel, THandler::MouseDown},
                      TSelfFreeCase{"ButtonOnMouseDown", TKind::Button, THandler::MouseDown},
                      TSelfFreeCase{"PanelOnMouseDownOfADoublePress", TKind::Panel,
                                    THandler::MouseDownOfADoublePress},
                      TSelfFreeCase{"PanelOnPointerEnter", TKind::Panel, THandler::PointerEnter},
                      TSelfFreeCase{"ButtonOnPointerEnter", TKind::Button, THandler::PointerEnter},
                      TSelfFreeCase{"ButtonOnPointerLeave", TKind::Button, THandler::PointerLeave}),
    CaseName<TSelfFreeCase>);

// Takes the dialog keys it is told to, and logs every one offered.
class TKeyProbe : public TCustomControl {
  BP_DECLARE_CLASS_INFO()
 public:
  using TCustomControl::TCustomControl;
  // Zero matches none of the keys sent here, so a probe left at the default declines every offer.
  uint16_t Takes = 0;
  uint16_t Uses = 0;  // as the focused control

 protected:
  void KeyDown(uint16_t& key, TShiftState) override {
    // Setting the key to 0 marks it as used, and a used key is not offered as a dialog key
    // afterwards.
    if (key == Uses) key = 0;
  }

 private:
  void DialogKey(TCMDialogKey& m) {
    // The offer is logged before the decision, so the probe that takes the key appears in the log
    // as well. The code is written in decimal, so Escape shows as 27.
    gLog.push_back(Name() + ":" + std::to_string(m.CharCode));
    // A result other than zero ends the offering.
    if (m.CharCode == Takes) m.Result = 1;
  }
};

const TClassInfo& TKeyProbe::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo c{.Name = "TKeyProbe", .Parent = &TCustomControl::StaticClassInfo()};
    // Without this entry the offers would never reach DialogKey and nothing would be logged.
    c.Messages = {MessageEntry<CM_DIALOGKEY, &TKeyProbe::DialogKey>()};
    return c;
  }();
  return info;
}

using KeyPathTest = FormTest;

// The controls are made in the order box, C, B but get the tab order B, box, C, so an offer that
// followed creation order would show in the log. A is offered the key when its parent's turn
// comes.
TEST_F(KeyPathTest, AnUnusedKeyIsOfferedInTabOrderUntilOneTakesIt) {
  auto* box = Make<TPanel>(nullptr, "Box", 10, 10, 200, 100);
  auto* c = Make<TKeyProbe>(nullptr, "C", 250, 10, 20, 20);
  auto* a = Make<TKeyProbe>(box, "A", 10, 10, 20, 20);
  auto* b = Make<TKeyProbe>(nullptr, "B", 250, 50, 20, 20);
  box->SetTabOrder(1);
  c->SetTabOrder(2);
  b->SetTabOrder(0);
  c->Takes = VK_ESCAPE;
  b->SetTabStop(true);
  b->Uses = VK_RETURN;
  form->SetActiveControl(b);
  (void)a;
  struct TCase {
    uint16_t Key;
    std::vector<std::string> Offered;
  };
  // B is the focused control and still gets the offer for Escape and Q, because its KeyDown left
  // them unused. Return is used there, so even B logs no offer.
  const std::vector<TCase> cases = {
      {VK_ESCAPE, {"B:27", "A:27", "C:27"}},  // b, then the box's child, then c, which takes it
      {'Q', {"B:81", "A:81", "C:81"}},        // nobody takes it
      {VK_RETURN, {}},                        // the focused control used it
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Key);
    gLog.clear();
    hp->Key(Win(), k.Key, true);
    hp->Key(Win(), k.Key, false);  // releases are never offered
    Flush();
    EXPECT_EQ(Without(gLog, "paint"), k.Offered);
  }
  // Called directly, the offer returns the result set by C, which takes Escape.
  EXPECT_EQ(form->OfferDialogKey(VK_ESCAPE, 0), 1);
}

// A zero result is what lets the form go on to the next control, so a panel that does nothing with
// the key must leave it at zero.
TEST_F(KeyPathTest, AControlThatHandsTheKeyOnLeavesResultZero) {
  TPanel* p = Make<TPanel>(nullptr, "P", 10, 10, 50, 50);
  TCMDialogKey m;
  m.CharCode = VK_ESCAPE;
  // The message goes straight to the panel, which shows its own answer apart from the form's walk
  // through the controls.
  p->WindowProc(&m);
  EXPECT_EQ(m.Result, 0);
  EXPECT_EQ(form->OfferDialogKey(VK_ESCAPE, 0), 0);
}

TEST_F(KeyPathTest, AFocusedControlThatIsHiddenLosesTheFocus) {
  TPanel* p = Make<TPanel>(nullptr, "P", 10, 10, 50, 50);
  p->SetTabStop(true);
  p->SetFocus();
  // The focus has to be there first, or the checks after hiding would pass without showing
  // anything.
  ASSERT_TRUE(p->Focused());
  p->SetVisible(false);
  // The focus is dropped within SetVisible, as no Flush comes before this check.
  EXPECT_EQ(form->ActiveControl(), nullptr);
  EXPECT_FALSE(p->Focused());
}

}  // namespace
