// SPDX-License-Identifier: MIT
#include "platform/x11/wmhints.h"

#include <algorithm>

namespace bp {

namespace {

// The Motif hints' flags, functions and decorations.
constexpr long kMwmFunctions = 1 << 0, kMwmDecorations = 1 << 1;
// Bit 0 of the functions and of the decorations is left out here: in Motif it means everything
// except the bits listed, which would turn the sets built below round.
constexpr long kFuncResize = 1 << 1, kFuncMove = 1 << 2, kFuncMinimize = 1 << 3,
               kFuncMaximize = 1 << 4, kFuncClose = 1 << 5;
constexpr long kDecorBorder = 1 << 1, kDecorResizeHandle = 1 << 2, kDecorTitle = 1 << 3,
               kDecorMenu = 1 << 4, kDecorMinimize = 1 << 5, kDecorMaximize = 1 << 6;

// X does not accept a window with a side of zero, so an empty or negative side becomes 1.
int Side(int v) {
  return std::clamp(v, 1, kMaxWindowSide);
}

}  // namespace

TNormalHints NormalHints(const TWindowStyle& style, const TRect& client) {
  TNormalHints h;
  h.Position = {client.Left, client.Top};
  h.Size = {Side(client.Width()), Side(client.Height())};
  if (!IsSizeable(style.Frame)) {
    // Equal limits are how a window manager learns that the size is fixed.
    h.Min = h.Max = h.Size;
    return h;
  }
  h.Min = {Side(style.MinClient.Width), Side(style.MinClient.Height)};
  // A limit of zero or less means none. With a minimum of 300, a maximum of 200 becomes 300, and
  // one of 0 becomes kMaxWindowSide.
  auto most = [](int limit, int least) {
    return std::max(least, limit > 0 ? Side(limit) : kMaxWindowSide);
  };
  h.Max = {most(style.MaxClient.Width, h.Min.Width), most(style.MaxClient.Height, h.Min.Height)};
  return h;
}

TMotifHints MotifHints(const TWindowStyle& style) {
  const TWindowFrame frame = style.Frame;
  const bool sizeable = IsSizeable(frame);
  // Only a plain window has the buttons that minimise and maximise it.
  const bool plain = frame == TWindowFrame::Fixed || frame == TWindowFrame::Sizeable ||
                     frame == TWindowFrame::NoFrame;
  const bool minimize = plain && style.SystemMenu && style.Minimize;
  const bool maximize = plain && style.SystemMenu && style.Maximize;
  long functions = kFuncMove;
  if (sizeable) functions |= kFuncResize;
  if (style.SystemMenu) functions |= kFuncClose;
  if (minimize) functions |= kFuncMinimize;
  if (maximize) functions |= kFuncMaximize;
  // A frameless window keeps the functions gathered above, so the manager may still move or
  // minimise it by other means than the frame's buttons.
  long decorations = 0;
  if (frame != TWindowFrame::NoFrame) {
    decorations = kDecorBorder | kDecorTitle;
    if (sizeable) decorations |= kDecorResizeHandle;
    if (style.SystemMenu) decorations |= kDecorMenu;
    if (minimize) decorations |= kDecorMinimize;
    if (maximize) decorations |= kDecorMaximize;
  }
  // Both flags are set even when decorations is 0, so that the zero is read as no decorations and
  // not as nothing said. A Sizeable style with SystemMenu and Minimize but not Maximize gives
  // functions 46 and decorations 62.
  return {kMwmFunctions | kMwmDecorations, functions, decorations, 0, 0};
}

TWindowKind WindowKindOf(TWindowFrame frame) {
  switch (frame) {
    case TWindowFrame::Dialog:
      return TWindowKind::Dialog;
    case TWindowFrame::Tool:
    case TWindowFrame::SizeableTool:
      return TWindowKind::Utility;
    default:
      return TWindowKind::Normal;
  }
}

std::optional<TWindowShow> ShowStateOf(std::optional<long> wmState, bool maximizedVert,
                                       bool maximizedHorz) {
  if (!wmState) return std::nullopt;
  switch (*wmState) {
    case kWmIconic:
      return TWindowShow::Minimized;
    case kWmNormal:
      return maximizedVert && maximizedHorz ? TWindowShow::Maximized : TWindowShow::Normal;
    default:
      return std::nullopt;  // withdrawn, or a state ICCCM no longer has
  }
}

// Size and position are followed separately. A real event of 800 x 600 inside a frame, then a
// synthetic one at (100, 80), leaves that size and that position with nothing to ask; in the
// reverse order the position is dropped and must be asked for. An empty run leaves everything
// unset.
TConfigureOutcome LastConfigure(std::span<const TConfigureSeen> run) {
  TConfigureOutcome out;
  for (const TConfigureSeen& c : run) {
    if (!c.Synthetic) out.Size = TSize{c.Area.Width(), c.Area.Height()};
    if (c.Synthetic || c.InRoot) {
      out.Position = TPoint{c.Area.Left, c.Area.Top};
      out.AskPosition = false;
    } else {
      out.Position.reset();
      out.AskPosition = true;
    }
  }
  return out;
}

}  // namespace bp
