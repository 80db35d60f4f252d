// Layout: where a container's children go when its size, or one of theirs, changes. Aligned
// children are stacked in the container's area for them (its client area less its border and
// bevels): those at the top and the bottom first, each in the order of its position, then those at
// the left and the right, then each aligned to the client gets what is left. A child that is not
// aligned follows its anchors, measured from where it was put and the container's client size
// then: a side anchored keeps its distance to the container's side, both sides stretch, neither
// keeps its centre at the same proportion of the container. Every size is held to the child's
// constraints and limited at 0; what a container too small leaves is an empty area, never a
// negative one. The rules are a function of their input (ArrangeControls); TWinControl::Realign,
// defined beside them, applies them to a container's children.
#pragma once

#include <cstdint>
#include <span>

#include "framework/controls.h"

struct TLayoutItem {
  TAlign Align = alNone;
  uint32_t Anchors = akLeft | akTop;
  TRect Bounds;      // where it is now (its own size, for an aligned one)
  TRect Base;        // where it was put, and
  TSize BaseParent;  // the container's client size at that time
  int MinWidth = 0;  // its constraints (0: none)
  int MinHeight = 0;
  int MaxWidth = 0;
  int MaxHeight = 0;
  TRect Result;  // where it goes
};

// Fills every item's Result. Items of alCustom keep their bounds; the order of the items is the
// order of the children, which decides between two aligned alike at the same position.
void ArrangeControls(const TRect& alignArea, TSize client, std::span<TLayoutItem> items);

// How many times a container lays its children out again when their handlers (OnResize) change
// what the layout depends on while it runs, before it leaves them as they are.
inline constexpr int kMaxLayoutPasses = 8;
