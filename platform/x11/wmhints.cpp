#include "platform/x11/wmhints.h"

#include <algorithm>

namespace {

// The Motif hints' flags, functions and decorations.
constexpr long kMwmFunctions = 1 << 0, kMwmDecorations = 1 << 1;
constexpr long kFuncResize = 1 << 1, kFuncMove = 1 << 2, kFuncMinimize = 1 << 3,
               kFuncMaximize = 1 << 4, kFuncClose = 1 << 5;
constexpr long kDecorBorder = 1 << 1, kDecorResizeHandle = 1 << 2, kDecorTitle = 1 << 3,
               kDecorMenu = 1 << 4, kDecorMinimize = 1 << 5, kDecorMaximize = 1 << 6;

int Side(int v) {
  return std::clamp(v, 1, kMaxWindowSide);
}

}  // namespace

XSizeHints NormalHints(const TWindowStyle& style, const TRect& client) {
  XSizeHints h{};
  h.flags = USPosition | PPosition | PSize | PMinSize | PMaxSize | PWinGravity;
  h.x = client.Left;
  h.y = client.Top;
  h.width = Side(client.Width());
  h.height = Side(client.Height());
  h.win_gravity = StaticGravity;  // the position is that of the client area, not the frame
  if (!IsSizeable(style.Frame)) {
    h.min_width = h.max_width = h.width;
    h.min_height = h.max_height = h.height;
    return h;
  }
  h.min_width = Side(style.MinClient.Width);
  h.min_height = Side(style.MinClient.Height);
  h.max_width = std::max(h.min_width,
                         style.MaxClient.Width > 0 ? Side(style.MaxClient.Width) : kMaxWindowSide);
  h.max_height = std::max(
      h.min_height, style.MaxClient.Height > 0 ? Side(style.MaxClient.Height) : kMaxWindowSide);
  return h;
}

bool SameHints(const XSizeHints& a, const XSizeHints& b) {
  return a.flags == b.flags && a.x == b.x && a.y == b.y && a.width == b.width &&
         a.height == b.height && a.min_width == b.min_width && a.min_height == b.min_height &&
         a.max_width == b.max_width && a.max_height == b.max_height &&
         a.win_gravity == b.win_gravity;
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
  long decorations = 0;
  if (frame != TWindowFrame::NoFrame) {
    decorations = kDecorBorder | kDecorTitle;
    if (sizeable) decorations |= kDecorResizeHandle;
    if (style.SystemMenu) decorations |= kDecorMenu;
    if (minimize) decorations |= kDecorMinimize;
    if (maximize) decorations |= kDecorMaximize;
  }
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
    case IconicState:
      return TWindowShow::Minimized;
    case NormalState:
      return maximizedVert && maximizedHorz ? TWindowShow::Maximized : TWindowShow::Normal;
    default:
      return std::nullopt;  // withdrawn, or a state ICCCM no longer has
  }
}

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
