// SPDX-License-Identifier: MIT
// The painting of a windowed control and its children: its background, erased round the
// children when there are many of them, and the children over it in their order.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "framework/child_grid.h"
#include "framework/controls.h"

namespace bp {

namespace {
// The container whose EraseBackground leaves the background round its children to the
// PaintTree painting them, and where it leaves it.
struct TDeferredBackground {
  const TWinControl* Control = nullptr;
  std::vector<TRect>* Fills = nullptr;
};
TDeferredBackground gDeferredBackground;
}  // namespace

void TWinControl::EraseBackground(TCanvas& canvas) {
  canvas.Brush().SetColor(Color());
  canvas.Brush().SetStyle(bsSolid);
  if (FControls.size() < kChildGridThreshold) {
    canvas.FillRect(ClientRect());
    return;
  }
  // Every visible windowed child paints all of its area after this (it erases it first, or
  // paints every pixel itself): with many children the background goes only round them. While
  // PaintTree paints them it takes the background to fill as it goes.
  const TRect clip = canvas.ClipRect().Intersect(ClientRect());
  std::vector<TRect>* deferred =
      gDeferredBackground.Control == this ? gDeferredBackground.Fills : nullptr;
  gDeferredBackground = {};
  if (clip.IsEmpty()) return;
  if (deferred) return BackgroundRoundChildren(clip, *deferred);
  std::vector<TRect> fills;
  BackgroundRoundChildren(clip, fills);
  for (const TRect& r : fills)
    canvas.FillRect(r);
}

void TWinControl::BackgroundRoundChildren(const TRect& clip, std::vector<TRect>& fills) const {
  // Band by band of rows across which the children in the way stay the same.
  std::vector<TRect> covered;
  for (const TControl* c : FControls)
    if (c->FIsWinControl && c->Visible())
      if (const TRect r = c->BoundsRect().Intersect(clip); !r.IsEmpty()) covered.push_back(r);
  std::sort(covered.begin(), covered.end(),
            [](const TRect& a, const TRect& b) { return a.Top < b.Top; });
  std::vector<int> edges{clip.Top, clip.Bottom};
  for (const TRect& r : covered) {
    edges.push_back(r.Top);
    edges.push_back(r.Bottom);
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  std::vector<const TRect*> active;
  std::vector<std::pair<int, int>> spans;
  size_t next = 0;
  for (size_t e = 0; e + 1 < edges.size(); ++e) {
    const int top = edges[e], bottom = edges[e + 1];
    if (top < clip.Top || bottom > clip.Bottom) continue;
    std::erase_if(active, [&](const TRect* r) { return r->Bottom <= top; });
    for (; next < covered.size() && covered[next].Top <= top; ++next)
      active.push_back(&covered[next]);
    spans.clear();
    for (const TRect* r : active)
      spans.emplace_back(r->Left, r->Right);
    std::sort(spans.begin(), spans.end());
    int x = clip.Left;
    for (const auto& [from, to] : spans) {
      if (from > x) fills.push_back({x, top, from, bottom});
      x = std::max(x, to);
    }
    if (x < clip.Right) fills.push_back({x, top, clip.Right, bottom});
  }
}

void TWinControl::FillBackgroundTo(const TRect& clip, const std::vector<TRect>& fills, size_t& next,
                                   int64_t bottom) {
  if (next == fills.size() || fills[next].Top >= bottom) return;
  BindCanvas(clip);
  struct TUnbind {
    TCanvas& C;
    ~TUnbind() { C.Unbind(); }
  } unbind{FCanvas};
  FCanvas.Brush().SetColor(Color());
  FCanvas.Brush().SetStyle(bsSolid);
  for (; next < fills.size() && fills[next].Top < bottom; ++next)
    FCanvas.FillRect(fills[next]);
}

void TWinControl::PaintWindow(const TRect& clip) {
  PaintInCanvas(clip, [] {});
}

void TWinControl::PaintTree(const TRect& clip) {
  if (!Visible()) return;
  TRect r = FormRect().Intersect(clip);
  if (r.IsEmpty()) return;
  if (FControls.size() < kChildGridThreshold || PaintsOverBackground()) {
    PaintWindow(r);
    for (TControl* c : FControls)
      if (c->Visible()) c->PaintTree(r);
    return;
  }
  // Across a large container the background round the children is filled a band at a time,
  // each just before the first child that reaches down to it is painted, so that the pixels of
  // a band are still in the cache when its children are painted over them, instead of the
  // background of all of it first. The background goes round the visible windowed children
  // only: anything else is painted over all of it, as it would be without this.
  std::vector<TRect> fills;
  gDeferredBackground = {this, &fills};
  try {
    PaintWindow(r);
  } catch (...) {
    gDeferredBackground = {};
    throw;
  }
  gDeferredBackground = {};
  size_t next = 0;
  for (TControl* c : FControls) {
    if (!c->Visible()) continue;
    FillBackgroundTo(r, fills, next,
                     c->FIsWinControl ? int64_t{c->BoundsRect().Bottom} : INT64_MAX);
    c->PaintTree(r);
  }
  FillBackgroundTo(r, fills, next, INT64_MAX);
}

}  // namespace bp
