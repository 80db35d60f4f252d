// What the harnesses step around, so that a run looks for new faults: values that by design do
// not read back as they were written, and faults found but not mended yet (see fuzz/README.md).
// With -unguarded=1 on the command line a harness runs into all of them (the inputs are kept in
// fuzz/regressions/<harness>/). A guard of a fault goes with the fault's mending.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "component/borderpanel.h"
#include "framework/buttons.h"
#include "framework/controls.h"
#include "framework/forms.h"

namespace known_faults {

inline bool gUnguarded = false;
inline bool gStepAroundOpen = false;

// libFuzzer passes its command line on; it warns about the flags and goes on.
inline void ReadFlag(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i) {
    gUnguarded = gUnguarded || std::strcmp((*argv)[i], "-unguarded=1") == 0;
    gStepAroundOpen = gStepAroundOpen || std::strcmp((*argv)[i], "-step_around_open=1") == 0;
  }
}

// Calls f with the root and every component it owns: what a description of the root holds.
template <class F>
void ForEachOwned(const TComponent& root, F&& f) {
  f(root);
  for (const TComponent* c : root.Components())
    f(*c);
}

template <class F>
bool AnyOwned(const TComponent& root, F&& pred) {
  bool any = false;
  ForEachOwned(root, [&](const TComponent& c) { any = any || pred(c); });
  return any;
}

// ---- By design ---------------------------------------------------------------------------------

// A lamp that is off writes LEDstatus after Color and Mode, and reading LEDstatus sets Color to
// LEDOffColor, or is dropped outside lamp mode; such a panel reads back otherwise.
inline bool LampOff(const TComponent& root) {
  if (gUnguarded) return false;
  return AnyOwned(root, [](const TComponent& c) {
    const auto* p = dynamic_cast<const TBorderPanel*>(&c);
    return p && !p->LEDstatus() && (p->Mode() != MLed || p->Color() != p->LEDOffColor());
  });
}

// TabOrder -1 is its stored default and not written, but a control read without it takes its
// place among its siblings as its tab order. (The root is placed nowhere and keeps it.)
inline bool NoTabOrder(const TComponent& root) {
  if (gUnguarded) return false;
  for (const TComponent* c : root.Components())
    if (const auto* w = dynamic_cast<const TWinControl*>(c); w && w->TabOrder() == -1) return true;
  return false;
}

// ---- Not mended yet ----------------------------------------------------------------------------

// A save and reload changes a value, two ways (regressions/*/border-width-*):
// - BorderWidth is written before BorderWidthNew, whose setter sets BorderWidth: a border panel
//   whose BorderWidthNew is written (not its default 6) and differs from BorderWidth reads back
//   with BorderWidth equal to BorderWidthNew.
// - BorderWidthNew is limited to half the size only when it is set, and a later resize keeps it;
//   read back after the size, it is limited: a panel whose BorderWidthNew is beyond half its
//   size reads back with the limit. No order of the properties keeps that value.
inline bool BorderWidthBeforeNew(const TComponent& root) {
  if (gUnguarded) return false;
  return AnyOwned(root, [](const TComponent& c) {
    const auto* p = dynamic_cast<const TBorderPanel*>(&c);
    return p && p->GetBorderWidthNew() != 6 && p->GetBorderWidthNew() != p->BorderWidth();
  });
}
inline bool BorderWidthNewBeyondLimit(const TComponent& root) {
  if (gUnguarded) return false;
  return AnyOwned(root, [](const TComponent& c) {
    const auto* p = dynamic_cast<const TBorderPanel*>(&c);
    if (!p) return false;
    const int64_t n = p->GetBorderWidthNew(), h = p->Height(), w = p->Width();
    return n != 6 && (2 * n >= h || 2 * n >= w) && n != std::min(h / 2, w / 2);
  });
}
inline bool BorderWidthChanges(const TComponent& root) {
  return BorderWidthBeforeNew(root) || BorderWidthNewBeyondLimit(root);
}

// Geometry in int: TControl::FormOrigin sums the positions up the parent chain, a partial sum
// beyond int overflows (regressions/*/origin-*). A move of one control (to another position or
// another parent) is judged before it is made; moved is nullptr to judge the controls as they
// are. Only chains that end (a cycle is judged by MakesCycle).
struct TMove {
  const TControl* Control = nullptr;
  int64_t Left = 0;
  int64_t Top = 0;
  const TWinControl* Parent = nullptr;
};

inline bool OriginOverflows(const std::vector<const TControl*>& controls, const TMove& move = {}) {
  if (gUnguarded) return false;
  constexpr int64_t lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  for (const TControl* c : controls) {
    int64_t x = 0, y = 0;
    size_t steps = 0;
    for (const TControl* k = c;; ++steps) {
      const bool moved = k == move.Control;
      const TControl* parent = moved ? move.Parent : k->Parent();
      if (!parent || steps > controls.size()) break;
      x += moved ? move.Left : k->Left();
      y += moved ? move.Top : k->Top();
      if (x < lo || x > hi || y < lo || y > hi) return true;
      k = parent;
    }
  }
  return false;
}

// The pointer position relative to the control that holds the capture, in int: a control moved
// far away while it holds the capture overflows in TCustomForm::PointerEvent
// (regressions/live/pointer-*).
inline bool PointerOverflows(const TControl* capture, int x, int y) {
  if (gUnguarded || !capture) return false;
  int64_t ox = 0, oy = 0;
  for (const TControl* c = capture; c->Parent(); c = c->Parent())
    ox += c->Left(), oy += c->Top();
  constexpr int64_t lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  return x - ox < lo || x - ox > hi || y - oy < lo || y - oy > hi;
}

// Font arithmetic in int: TFont::PixelHeight negates a height of -2^31, and Font.Size writes
// -(4/3 of the points) as a height, which is beyond int from 1610612736 points on
// (regressions/*/font-*).
inline bool FontHeightOverflows(int64_t height) {
  return !gUnguarded && height == std::numeric_limits<int>::min();
}
inline bool FontSizeOverflows(int64_t points) {
  const int64_t magnitude = ((points < 0 ? -points : points) * 4 + 1) / 3;
  return !gUnguarded && magnitude > std::numeric_limits<int>::max();
}
inline bool FontOverflows(const TComponent& root) {
  return AnyOwned(root, [](const TComponent& c) {
    const auto* k = dynamic_cast<const TControl*>(&c);
    return k && FontHeightOverflows(k->Font().Height());
  });
}

// The focused button's dotted frame is drawn pixel by pixel along its whole edges, in int: a
// button 1500000000 wide takes seconds a paint, one 2147483647 high overflows in SetPixel
// (regressions/live/button-*). The live harness gives buttons no larger side than this (a
// focus frame of this size costs about as much as a paint of the bounded window); without the
// fault, a button of any size paints in proportion to the pixels it can touch.
inline constexpr int kMaxButtonSide = 4096;
// The border panel's inner frame lies one pixel past the border, in int: a panel 2147483647
// wide or high with BorderWidthNew 0 overflows in its painting
// (regressions/live/border-panel-2147483647-*). The live harness gives border panels sides of
// at most 2147483646 until then.
inline constexpr int kMaxBorderPanelSide = std::numeric_limits<int>::max() - 1;
inline bool InnerFrameOverflows(const TComponent& root) {
  if (gUnguarded) return false;
  return AnyOwned(root, [](const TComponent& c) {
    const auto* p = dynamic_cast<const TBorderPanel*>(&c);
    return p && p->BorderInnerFrameShow() &&
           std::max(p->Width(), p->Height()) >
               int64_t{kMaxBorderPanelSide} + p->GetBorderWidthNew();
  });
}
inline int64_t ControlSide(const TControl& c, int64_t side) {
  if (gUnguarded) return side;
  if (dynamic_cast<const TCustomButton*>(&c)) return std::min<int64_t>(side, kMaxButtonSide);
  if (dynamic_cast<const TBorderPanel*>(&c)) return std::min<int64_t>(side, kMaxBorderPanelSide);
  return side;
}

// SetParent accepts the control's own descendants, which makes a cycle of parents: the next
// walk up the chain (ParentFontChanged, Host) hangs or overflows the stack
// (regressions/live/set-parent-*).
// (A form refuses every parent itself.)
inline bool MakesCycle(const TControl& c, const TWinControl* parent) {
  if (gUnguarded || dynamic_cast<const TCustomForm*>(&c)) return false;
  for (const TControl* k = parent; k; k = k->Parent())
    if (k == &c) return k != parent;  // the control itself is refused already
  return false;
}

// ---- Open ---------------------------------------------------------------------------------------
// Found by these harnesses and not being mended yet: they make their harnesses fail (the inputs
// are kept in fuzz/regressions/<harness>/). -step_around_open=1 steps around them, for long runs
// that look for further faults.

inline bool StepAroundOpen() {
  return gStepAroundOpen && !gUnguarded;
}

// A control with a font of its own (ParentFont False) with a font value that is not written (a
// stored default, or an empty name) where its parent's font has another: the control read back
// starts from its parent's font when it is placed, so it reads back with the parent's value
// (regressions/*/own-font-*).
inline bool OwnFontKeepsDefault(const TComponent& root) {
  if (!StepAroundOpen()) return false;
  return AnyOwned(root, [](const TComponent& c) {
    const auto* k = dynamic_cast<const TControl*>(&c);
    if (!k || k->ParentFont() || !k->Parent()) return false;
    const TFont &f = k->Font(), &p = k->Parent()->Font(), d;
    return (f.Color() == d.Color() && p.Color() != f.Color()) ||
           (f.Height() == d.Height() && p.Height() != f.Height()) ||
           ((f.Name() == d.Name() || f.Name().empty()) && p.Name() != f.Name()) ||
           (f.Style() == d.Style() && p.Style() != f.Style());
  });
}

// A border panel with a raised outer bevel: that is TPanel's stored default and not written, and
// a border panel is made without one, so it reads back without (regressions/*/raised-bevel-*).
inline bool RaisedBevel(const TComponent& root) {
  if (!StepAroundOpen()) return false;
  return AnyOwned(root, [](const TComponent& c) {
    const auto* p = dynamic_cast<const TBorderPanel*>(&c);
    return p && p->BevelOuter() == bvRaised;
  });
}

// A button-mode panel left sunken: hidden, moved away or taken out of its form while the left
// button holds it down, it never sees the release and stays sunken; the sunken direction is
// written, and a button-mode panel reads back raised (regressions/live/left-sunken-*).
inline bool LeftSunken(const TComponent& root) {
  if (!StepAroundOpen()) return false;
  return AnyOwned(root, [](const TComponent& c) {
    const auto* p = dynamic_cast<const TBorderPanel*>(&c);
    return p && p->Mode() == MButton && p->BorderDirection() == bdDown;
  });
}

inline bool OpenFaults(const TComponent& root) {
  return OwnFontKeepsDefault(root) || RaisedBevel(root) || LeftSunken(root);
}

}  // namespace known_faults
