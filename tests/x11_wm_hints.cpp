// SPDX-License-Identifier: MIT
// What a window tells its window manager, as values: the size limits and the Motif functions and
// decorations of each frame, the window type, the show state read back from the manager's
// properties, and where a run of ConfigureNotify events leaves the window, whatever mix of the
// server's and the manager's events it is.
#include "platform/x11/wmhints.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

using namespace bp;

namespace {

// Checks the functions that turn a window's style into hints for the manager and those that
// interpret what comes back from it. The tests themselves open no display: they pass plain values
// from tables and compare the results. Style and Buttons build the styles, Manager, InRoot and
// InFrame build the configure events, and PrintTo labels a failing row. FromBounds takes left,
// top, width and height, so this client area is 372 by 227 at (326, 270).
constexpr TRect kClient = TRect::FromBounds(326, 270, 372, 227);
constexpr int kMax = kMaxWindowSide;

// Leaving out min or max sets no limit. A zero side does the same for that side alone, as {640, 0}
// does for the height.
TWindowStyle Style(TWindowFrame frame, TSize min = {}, TSize max = {}) {
  TWindowStyle s;
  s.Frame = frame;
  s.MinClient = min;
  s.MaxClient = max;
  return s;
}

struct THintsCase {
  const char* Name;
  TWindowStyle Style;
  TRect Client;
  TSize Min, Max;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failure would show the raw bytes of the case.
void PrintTo(const THintsCase& c, std::ostream* out) {
  *out << c.Name;
}

// Limits are settled side by side: with a minimum of {500, 90} and a maximum of {300, 400}, the
// width's maximum rises to 500 while the height keeps 400. Frames that cannot be resized get equal
// minimum and maximum, taken from the client area and kept between 1 and kMax, since X allows no
// window with a zero side.
const THintsCase kHintsCases[] = {
    {"sizeable without limits: 1 up to the largest side",
     Style(TWindowFrame::Sizeable),
     kClient,
     {1, 1},
     {kMax, kMax}},
    {"sizeable with limits",
     Style(TWindowFrame::Sizeable, {200, 100}, {800, 600}),
     kClient,
     {200, 100},
     {800, 600}},
    {"a minimum above the maximum wins",
     Style(TWindowFrame::Sizeable, {500, 90}, {300, 400}),
     kClient,
     {500, 90},
     {500, 400}},
    {"a maximum on one side only",
     Style(TWindowFrame::Sizeable, {}, {640, 0}),
     kClient,
     {1, 1},
     {640, kMax}},
    {"negative limits are none",
     Style(TWindowFrame::Sizeable, {-5, -5}, {-1, -1}),
     kClient,
     {1, 1},
     {kMax, kMax}},
    {"limits beyond the largest side keep it",
     Style(TWindowFrame::SizeableTool, {40000, 1}, {50000, 50000}),
     kClient,
     {kMax, 1},
     {kMax, kMax}},
    {"a sizeable tool window",
     Style(TWindowFrame::SizeableTool, {10, 10}),
     kClient,
     {10, 10},
     {kMax, kMax}},
    {"fixed: its size both ways, whatever the limits",
     Style(TWindowFrame::Fixed, {10, 10}, {1000, 1000}),
     kClient,
     {372, 227},
     {372, 227}},
    {"a dialog is fixed", Style(TWindowFrame::Dialog), kClient, {372, 227}, {372, 227}},
    {"a tool window is fixed", Style(TWindowFrame::Tool), kClient, {372, 227}, {372, 227}},
    {"no frame is fixed", Style(TWindowFrame::NoFrame), kClient, {372, 227}, {372, 227}},
    {"fixed and empty: one pixel",
     Style(TWindowFrame::Fixed),
     TRect::FromBounds(5, 5, 0, 0),
     {1, 1},
     {1, 1}},
    {"fixed and too large: the largest side",
     Style(TWindowFrame::Fixed),
     TRect::FromBounds(0, 0, 40000, 100),
     {kMax, 100},
     {kMax, 100}},
};

class NormalHintsTest : public testing::TestWithParam<THintsCase> {};

TEST_P(NormalHintsTest, LimitsAndPlace) {
  const THintsCase& c = GetParam();
  const TNormalHints h = NormalHints(c.Style, c.Client);
  EXPECT_EQ(h.Min, c.Min);
  EXPECT_EQ(h.Max, c.Max);
  // The program places the client area itself, whatever the frame.
  EXPECT_EQ(h.Position, (TPoint{c.Client.Left, c.Client.Top}));
}

// With no name generator the cases are numbered, as GoogleTest would not accept names with spaces;
// the Name column shows through PrintTo instead.
INSTANTIATE_TEST_SUITE_P(X11, NormalHintsTest, testing::ValuesIn(kHintsCases));

// The Motif hints' bits.
constexpr long kResize = 2, kMove = 4, kMinimize = 8, kMaximize = 16, kClose = 32;
// The two sets reuse the same numbers with other meanings: 4 is moving among the functions but the
// resize handle among the decorations, so a constant of one set must not go into the other's
// field.
constexpr long kBorder = 2, kHandle = 4, kTitle = 8, kMenu = 16, kMinButton = 32, kMaxButton = 64;

struct TMotifCase {
  const char* Name;
  TWindowStyle Style;
  long Functions, Decorations;
  TWindowKind Kind;
};

void PrintTo(const TMotifCase& c, std::ostream* out) {
  *out << c.Name;
}

// The three flags are what the style asks for, and the frame decides what is left of them: a
// Dialog with all three set still gets neither minimise nor maximise.
TWindowStyle Buttons(TWindowFrame frame, bool menu, bool min, bool max) {
  TWindowStyle s = Style(frame);
  s.SystemMenu = menu;
  s.Minimize = min;
  s.Maximize = max;
  return s;
}

// Resizing and the handle come with the sizeable frames, closing with the system menu. Fixed with
// every button gives functions 4 + 8 + 16 + 32 = 60 and decorations 2 + 8 + 16 + 32 + 64 = 122.
// Taking the menu from a sizeable window also takes both buttons and their functions, which leaves
// 2 + 4 = 6 and 2 + 4 + 8 = 14.
const TMotifCase kMotifCases[] = {
    {"sizeable with every button", Buttons(TWindowFrame::Sizeable, true, true, true),
     kResize | kMove | kMinimize | kMaximize | kClose,
     kBorder | kHandle | kTitle | kMenu | kMinButton | kMaxButton, TWindowKind::Normal},
    {"sizeable without maximise", Buttons(TWindowFrame::Sizeable, true, true, false),
     kResize | kMove | kMinimize | kClose, kBorder | kHandle | kTitle | kMenu | kMinButton,
     TWindowKind::Normal},
    {"sizeable without a system menu has no buttons",
     Buttons(TWindowFrame::Sizeable, false, true, true), kResize | kMove,
     kBorder | kHandle | kTitle, TWindowKind::Normal},
    {"fixed: no resizing, no handle", Buttons(TWindowFrame::Fixed, true, true, true),
     kMove | kMinimize | kMaximize | kClose, kBorder | kTitle | kMenu | kMinButton | kMaxButton,
     TWindowKind::Normal},
    {"a dialog has neither minimise nor maximise", Buttons(TWindowFrame::Dialog, true, true, true),
     kMove | kClose, kBorder | kTitle | kMenu, TWindowKind::Dialog},
    {"a tool window", Buttons(TWindowFrame::Tool, true, true, true), kMove | kClose,
     kBorder | kTitle | kMenu, TWindowKind::Utility},
    {"a sizeable tool window", Buttons(TWindowFrame::SizeableTool, true, false, false),
     kResize | kMove | kClose, kBorder | kHandle | kTitle | kMenu, TWindowKind::Utility},
    {"no frame: no decorations, the functions still",
     Buttons(TWindowFrame::NoFrame, true, true, false), kMove | kMinimize | kClose, 0,
     TWindowKind::Normal},
};

class MotifHintsTest : public testing::TestWithParam<TMotifCase> {};

TEST_P(MotifHintsTest, FunctionsDecorationsAndKind) {
  const TMotifCase& c = GetParam();
  const TMotifHints m = MotifHints(c.Style);
  // Bit 1 marks the functions as given and bit 2 the decorations. A manager disregards a field
  // that is not marked, so without bit 2 the zero decorations of NoFrame would not remove the
  // frame.
  EXPECT_EQ(m[0], 3) << "functions and decorations both given";
  EXPECT_EQ(m[1], c.Functions);
  EXPECT_EQ(m[2], c.Decorations);
  // The input mode and, after it, the status: their flag bits are not in the 3 above, so both stay
  // zero.
  EXPECT_EQ(m[3], 0);
  EXPECT_EQ(m[4], 0);
  // The kind follows from the frame alone; the buttons have no part in it.
  EXPECT_EQ(WindowKindOf(c.Style.Frame), c.Kind);
}

INSTANTIATE_TEST_SUITE_P(X11, MotifHintsTest, testing::ValuesIn(kMotifCases));

TEST(ShowState, FromTheManagersProperties) {
  struct TRow {
    // Empty when the window has no WM_STATE property, which is different from a state of
    // withdrawn, though both give no show state.
    std::optional<long> WmState;
    bool Vert, Horz;
    std::optional<TWindowShow> Want;
  };
  // The iconic state outranks the maximised flags, and Maximized needs both of them together with
  // the normal state. An empty result means that the properties tell nothing, so it must not be
  // read as Normal.
  const TRow rows[] = {
      {std::nullopt, true, true, std::nullopt},  // not managed: nobody has maximised it
      {kWmWithdrawn, false, false, std::nullopt},
      {kWmNormal, false, false, TWindowShow::Normal},
      {kWmNormal, true, true, TWindowShow::Maximized},
      {kWmNormal, true, false, TWindowShow::Normal},  // one way only
      {kWmNormal, false, true, TWindowShow::Normal},
      {kWmIconic, false, false, TWindowShow::Minimized},
      {kWmIconic, true, true, TWindowShow::Minimized},  // minimised from maximised
      {2, false, false, std::nullopt},                  // a state ICCCM no longer has
  };
  // In the failure text a WM_STATE of -1 stands for a missing property.
  for (const TRow& r : rows)
    EXPECT_EQ(ShowStateOf(r.WmState, r.Vert, r.Horz), r.Want)
        << "WM_STATE " << r.WmState.value_or(-1) << ", maximised " << r.Vert << r.Horz;
}

// A ConfigureNotify as it comes: from the manager (root coordinates), or from the server with
// the window in the root or in the manager's frame.
TConfigureSeen Manager(int x, int y, int w, int h) {
  // The first flag marks an event sent by the manager, the second a window whose parent is the
  // root. The second is false here because the position is already in root coordinates by
  // convention.
  return {true, false, TRect::FromBounds(x, y, w, h)};
}
TConfigureSeen InRoot(int x, int y, int w, int h) {
  // The server reports positions relative to the parent, so they are root coordinates just when
  // the parent is the root.
  return {false, true, TRect::FromBounds(x, y, w, h)};
}
TConfigureSeen InFrame(int x, int y, int w, int h) {
  // Here x and y are the offset inside the manager's frame, such as (1, 20), and must not be taken
  // for the place on the screen.
  return {false, false, TRect::FromBounds(x, y, w, h)};
}

struct TRunCase {
  const char* Name;
  // Oldest first; the order decides which event counts.
  std::vector<TConfigureSeen> Run;
  std::optional<TSize> Size;
  std::optional<TPoint> Position;
  // True when the run ends with the position unknown, so that it has to be asked for.
  bool Ask;
};

void PrintTo(const TRunCase& c, std::ostream* out) {
  *out << c.Name;
}

// Size and position are settled separately. The size comes from the last event of the server, so
// the manager's 9999 by 9999 is passed over. The position comes from the last event if that is the
// manager's or has the root as parent. In the storm in a frame, (50, 60) is outdated by the two
// server events after it, and the closing (40, 50) settles the place with nothing left to ask.
const TRunCase kRunCases[] = {
    {"unmanaged: the server's word on both",
     {InRoot(10, 20, 300, 200)},
     TSize{300, 200},
     TPoint{10, 20},
     false},
    {"a storm: the last of it",
     {InRoot(0, 0, 300, 200), InRoot(0, 0, 301, 200), InRoot(5, 6, 302, 203)},
     TSize{302, 203},
     TPoint{5, 6},
     false},
    {"resized in a frame, then told where by the manager",
     {InFrame(1, 20, 600, 400), Manager(327, 290, 600, 400)},
     TSize{600, 400},
     TPoint{327, 290},
     false},
    {"moved by the manager: no size from it",
     {Manager(100, 120, 9999, 9999)},
     std::nullopt,
     TPoint{100, 120},
     false},
    {"the manager's word, then the server's from within the frame",
     {Manager(100, 120, 372, 227), InFrame(1, 20, 500, 300)},
     TSize{500, 300},
     std::nullopt,
     true},
    {"a storm in a frame ending with the manager's word",
     {InFrame(1, 20, 400, 300), Manager(50, 60, 400, 300), InFrame(1, 20, 410, 310),
      InFrame(1, 20, 420, 320), Manager(40, 50, 420, 320)},
     TSize{420, 320},
     TPoint{40, 50},
     false},
    {"the size from the last real one, even before the manager's",
     {InFrame(1, 20, 420, 320), Manager(40, 50, 100, 100)},
     TSize{420, 320},
     TPoint{40, 50},
     false},
    {"out of the frame again (the manager gone)",
     {InFrame(1, 20, 420, 320), InRoot(41, 70, 420, 320)},
     TSize{420, 320},
     TPoint{41, 70},
     false},
};

class LastConfigureTest : public testing::TestWithParam<TRunCase> {};

TEST_P(LastConfigureTest, WhereTheRunLeavesTheWindow) {
  const TRunCase& c = GetParam();
  // The whole run goes in at once, because an event's worth depends on what follows it: the same
  // manager's position holds at the end of a run and is dropped when an event from within the
  // frame comes later.
  const TConfigureOutcome out = LastConfigure(c.Run);
  EXPECT_EQ(out.Size, c.Size);
  EXPECT_EQ(out.Position, c.Position);
  EXPECT_EQ(out.AskPosition, c.Ask);
}

INSTANTIATE_TEST_SUITE_P(X11, LastConfigureTest, testing::ValuesIn(kRunCases));

}  // namespace
