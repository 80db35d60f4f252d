// SPDX-License-Identifier: MIT
// What a window tells its window manager and what it learns from it, as values apart from any
// connection: the size hints and the Motif hints a window style makes, the kind of window it is,
// the show state the manager's properties record, and where a run of ConfigureNotify events
// leaves the window.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "framework/platform.h"

namespace bp {

// Whether a person may drag the frame to another size.
constexpr bool IsSizeable(TWindowFrame frame) {
  return frame == TWindowFrame::Sizeable || frame == TWindowFrame::SizeableTool;
}

// WM_NORMAL_HINTS of a window: the position and size given as the program's own (the position
// is the client area's: StaticGravity), and the limits of its size.
struct TNormalHints {
  TPoint Position;
  TSize Size, Min, Max;
  friend bool operator==(const TNormalHints&, const TNormalHints&) = default;
};
// The hints of a window of the style whose client area is client. A frame that is not sizeable
// has its size as both minimum and maximum; a sizeable one has the style's limits, a missing one
// 1 or kMaxWindowSide, a minimum above the maximum winning; each side within 1 .. kMaxWindowSide.
TNormalHints NormalHints(const TWindowStyle& style, const TRect& client);

// _MOTIF_WM_HINTS as its five longs: flags, functions, decorations, input mode, status.
using TMotifHints = std::array<long, 5>;
// The functions and decorations of a style. The minimise and maximise buttons go with the system
// menu, as does closing from the frame; a dialog and a tool window have no minimise or maximise
// buttons; no frame has no decorations at all.
TMotifHints MotifHints(const TWindowStyle& style);

// _NET_WM_WINDOW_TYPE.
enum class TWindowKind : uint8_t { Normal, Dialog, Utility };
TWindowKind WindowKindOf(TWindowFrame frame);

// WM_STATE's states.
constexpr long kWmWithdrawn = 0, kWmNormal = 1, kWmIconic = 3;

// The show state a manager records, from WM_STATE's state (nothing when there is no WM_STATE)
// and whether _NET_WM_STATE holds both maximised states: nothing when the window is not managed
// or withdrawn. Iconic is minimised whatever else _NET_WM_STATE holds; maximised in one direction
// only is normal.
std::optional<TWindowShow> ShowStateOf(std::optional<long> wmState, bool maximizedVert,
                                       bool maximizedHorz);

// One ConfigureNotify of a run, as it came.
struct TConfigureSeen {
  bool Synthetic = false;  // sent by the manager: the position is on the root
  bool InRoot = true;      // the window's parent was the root: a real one's position is too
  TRect Area;              // x, y, width and height as the event gives them
};

// Where a run leaves the window.
struct TConfigureOutcome {
  std::optional<TSize> Size;       // from the last real event: the server's word on it
  std::optional<TPoint> Position;  // on the root, from the last event that gives it
  // The last event told the position only within the manager's frame: ask the server.
  bool AskPosition = false;
};
TConfigureOutcome LastConfigure(std::span<const TConfigureSeen> run);

}  // namespace bp
