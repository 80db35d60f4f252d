// SPDX-License-Identifier: MIT
#include "framework/layout.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace bp {

namespace {

// The maximum is applied before the minimum, so the minimum wins where the two conflict: v 100
// with least 80 and most 60 drops to 60 and ends at 80. A most of 0 or below sets no limit.
int Constrain(int64_t v, int least, int most) {
  if (most > 0) v = std::min<int64_t>(v, most);
  v = std::max<int64_t>(v, least);
  return SaturatedInt(std::max<int64_t>(v, 0));
}

struct TSpan {
  int Pos;
  int Size;
};

// One axis of an anchored child: low and high say which of its sides are anchored.
TSpan Anchored(bool low, bool high, int baseLow, int baseSize, int baseParent, int parent,
               int least, int most) {
  const int64_t grown = int64_t{parent} - baseParent;
  int64_t pos = baseLow;
  int64_t size = baseSize;
  if (low && high) {
    size += grown;
  } else if (high) {
    pos += grown;
  } else if (!low) {
    // The centre, doubled so that it stays whole, at the same proportion of the container.
    if (baseParent > 0) {
      // A child at 10, 20 wide, in a container of 100 has the doubled centre 40. In a container of
      // 200 that becomes 80 and pos (80 - 20) / 2 = 30, so the centre moves from 20 to 40, a fifth
      // of the container both times.
      const int64_t centre2 = (2 * int64_t{baseLow} + baseSize) * parent / baseParent;
      pos = (centre2 - baseSize) / 2;
    } else {
      // Without a base size there is no proportion to keep and nothing to divide by, so the child
      // moves by half the growth.
      pos += grown / 2;
    }
  }
  // Anchored high alone at 150 with size 40, a child moves to 250 when its parent grows from 200
  // to 300. A least of 60 then takes pos back to 230, and the end stays 10 short of the parent's.
  // A stretched child that meets a limit keeps its low side instead.
  const int held = Constrain(size, least, most);
  // A side anchored alone keeps its distance also when the constraints change the size.
  if (high && !low) pos += size - held;
  return {SaturatedInt(pos), held};
}

bool Aligned(TAlign a) {
  return a == alTop || a == alBottom || a == alLeft || a == alRight || a == alClient;
}

// Where an aligned child comes in the stacking of its kind: those nearer the side first.
int64_t StackKey(const TLayoutItem& item) {
  const TRect& b = item.Bounds;
  switch (item.Align) {
    case alTop:
      return b.Top;
    case alBottom:
      // Negated so that the largest Bottom sorts first, and widened before that because the lowest
      // int has no positive counterpart.
      return -int64_t{b.Bottom};
    case alLeft:
      return b.Left;
    case alRight:
      return -int64_t{b.Right};
    default:
      return 0;
  }
}

}  // namespace

void ArrangeControls(const TRect& alignArea, TSize client, std::span<TLayoutItem> items) {
  TRect area = alignArea;
  // An inverted area becomes an empty one here; the clamping in the stacking below relies on Left
  // <= Right and Top <= Bottom.
  area.Right = std::max(area.Right, area.Left);
  area.Bottom = std::max(area.Bottom, area.Top);
  std::vector<size_t> aligned;
  for (size_t i = 0; i < items.size(); ++i) {
    TLayoutItem& it = items[i];
    it.Result = it.Bounds;
    if (Aligned(it.Align)) {
      aligned.push_back(i);
    } else if (it.Align == alNone) {
      const TSpan h =
          Anchored(it.Anchors & akLeft, it.Anchors & akRight, it.Base.Left, it.Base.Width(),
                   it.BaseParent.Width, client.Width, it.MinWidth, it.MaxWidth);
      const TSpan v =
          Anchored(it.Anchors & akTop, it.Anchors & akBottom, it.Base.Top, it.Base.Height(),
                   it.BaseParent.Height, client.Height, it.MinHeight, it.MaxHeight);
      it.Result = TRect::FromBounds(h.Pos, v.Pos, h.Size, v.Size);
    }
  }
  static constexpr TAlign kOrder[] = {alTop, alBottom, alLeft, alRight, alClient};
  for (TAlign kind : kOrder) {
    std::vector<size_t> stack;
    for (size_t i : aligned)
      if (items[i].Align == kind) stack.push_back(i);
    // Equal keys must keep the order of the items, which only a stable sort guarantees; alClient
    // children all have key 0.
    std::stable_sort(stack.begin(), stack.end(),
                     [&](size_t a, size_t b) { return StackKey(items[a]) < StackKey(items[b]); });
    for (size_t i : stack) {
      TLayoutItem& it = items[i];
      const int w = Constrain(it.Bounds.Width(), it.MinWidth, it.MaxWidth);
      const int h = Constrain(it.Bounds.Height(), it.MinHeight, it.MaxHeight);
      // Taken anew for each child, because the area shrinks as its neighbours are placed. A
      // minimum can make this wider than the area itself.
      const int fullW = Constrain(area.Width(), it.MinWidth, it.MaxWidth);
      const int fullH = Constrain(area.Height(), it.MinHeight, it.MaxHeight);
      switch (kind) {
        case alTop:
          it.Result = TRect::FromBounds(area.Left, area.Top, fullW, h);
          // The child may overrun the area but the area never inverts: with 50 rows left, two
          // children of 30 go to 0 and 30, and Top stops at 50 instead of 60.
          area.Top = SaturatedInt(std::min<int64_t>(int64_t{area.Top} + h, area.Bottom));
          break;
        case alBottom:
          it.Result =
              TRect::FromBounds(area.Left, SaturatedInt(int64_t{area.Bottom} - h), fullW, h);
          area.Bottom = SaturatedInt(std::max<int64_t>(int64_t{area.Bottom} - h, area.Top));
          break;
        case alLeft:
          it.Result = TRect::FromBounds(area.Left, area.Top, w, fullH);
          area.Left = SaturatedInt(std::min<int64_t>(int64_t{area.Left} + w, area.Right));
          break;
        case alRight:
          it.Result = TRect::FromBounds(SaturatedInt(int64_t{area.Right} - w), area.Top, w, fullH);
          area.Right = SaturatedInt(std::max<int64_t>(int64_t{area.Right} - w, area.Left));
          break;
        default:
          // The area is not reduced, so several alClient children are laid over one another.
          it.Result = TRect::FromBounds(area.Left, area.Top, fullW, fullH);
          break;
      }
    }
  }
}

// ---- TWinControl applying them ----------------------------------------------------------------

void TWinControl::EnableAlign() {
  // A surplus call leaves the count at 0. With nested locks only the outermost release lays out,
  // and only if Realign was called meanwhile.
  if (FAlignLock > 0) --FAlignLock;
  if (FAlignLock == 0 && FAlignWaiting) Realign();
}

void TWinControl::Loaded() {
  TControl::Loaded();
  // The children's positions as described decide the order of those aligned alike.
  if (FAlignWaiting) Realign();
}

void TWinControl::Realign() {
  if (IsDestroying()) return;
  // Only the request is noted; EnableAlign or Loaded carries it out later, however many there
  // were.
  if (FAlignLock > 0 || IsLoading()) {
    FAlignWaiting = true;
    return;
  }
  FAlignWaiting = false;
  // Reached when a handler run by Place below asks for a layout: the running call makes another
  // pass instead of nesting.
  if (FAligning) {
    FAlignAgain = true;
    return;
  }
  FAligning = true;
  // Clears FAligning on every way out, exceptions included. A handler may destroy the container,
  // and then the reference must not be written through, hence the token.
  struct TEnd {
    std::weak_ptr<void> Alive;
    bool& Aligning;
    ~TEnd() {
      if (!Alive.expired()) Aligning = false;
    }
  } end{AliveToken(), FAligning};
  std::vector<TLayoutItem> items;
  std::vector<TControl*> placed;
  for (int pass = 0; pass < kMaxLayoutPasses; ++pass) {
    FAlignAgain = false;
    items.clear();
    placed.clear();
    for (TControl* c : FControls) {
      // Those put where their anchors keep them already need nothing.
      if (c->FAlign == alCustom || (c->FAlign != alNone && !c->FVisible) ||
          (c->FAlign == alNone && c->FAnchors == (akLeft | akTop) &&
           c->BoundsRect() == c->FAnchorBase))
        continue;
      const TSizeConstraints& k = c->SizeLimits();
      items.push_back({c->FAlign,
                       c->FAnchors,
                       c->BoundsRect(),
                       c->FAnchorBase,
                       c->FAnchorParent,
                       k.MinWidth(),
                       k.MinHeight(),
                       k.MaxWidth(),
                       k.MaxHeight(),
                       {}});
      // Kept in step with items: the same index means the same child in both.
      placed.push_back(c);
    }
    if (items.empty()) return;
    ArrangeControls(AdjustClientRect(), {ClientWidth(), ClientHeight()}, items);
    const std::weak_ptr<void> alive = end.Alive;
    // Compared after each Place, since a child taken out may be gone while placed still points to
    // it. The alive test has to come first, as FRemovals is itself a member.
    const uint64_t removals = FRemovals;
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i].Result == placed[i]->BoundsRect()) continue;
      placed[i]->Place(items[i].Result);
      if (alive.expired()) return;
      // A handler took a child out: what is left is laid out again from the start.
      if (FRemovals != removals) {
        FAlignAgain = true;
        break;
      }
    }
    if (!FAlignAgain) return;
  }
}

TRect TWinControl::AdjustClientRect() const {
  TRect r = ClientRect();
  return r.Inflate(-int64_t{FBorderWidth});
}

}  // namespace bp
