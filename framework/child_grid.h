// SPDX-License-Identifier: MIT
// TChildGrid: where the children of a container with many of them lie, by cells of a fixed grid
// over its client area, so that the control under the pointer and the controls stacked above a
// repainted one are found among the few children near a point instead of among all of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/types.h"

namespace bp {

class TControl;

// From this many controls on, a container keeps a grid of where they lie, and paints the
// background round them rather than under them.
inline constexpr size_t kChildGridThreshold = 32;

class TChildGrid {
 public:
  // bounds: the child's bounds in the container's client coordinates; an empty one is not held.
  void Add(TControl* child, const TRect& bounds);
  // bounds as the child was added with.
  void Remove(TControl* child, const TRect& bounds);

  // Every child held whose bounds may contain the point; each at most once.
  template <class F>
  void ForEachAt(int x, int y, F&& visit) const {
    if (const TCell* cell = Find(Key(x >> kCellShift, y >> kCellShift)))
      for (TControl* c : cell->List)
        visit(c);
    for (TControl* c : FLarge)
      visit(c);
  }
  // Every child held whose bounds may meet r, appended to out; a child may be appended more
  // than once.
  void Near(const TRect& r, std::vector<TControl*>& out) const;

 private:
  // 64-pixel cells; a child covering more cells than kMaxCells is held apart and looked at
  // every time.
  static constexpr int kCellShift = 6;
  static constexpr int64_t kMaxCells = 16;
  static uint64_t Key(int cx, int cy) {
    return (uint64_t{static_cast<uint32_t>(cx)} << 32) | static_cast<uint32_t>(cy);
  }
  static bool IsLarge(const TRect& r);

  // The cells that hold a child, in a table of open addressing (linear probing, at most half
  // full): a slot is free while its list is empty. No cell costs an allocation of its own.
  struct TCell {
    uint64_t Key = 0;
    std::vector<TControl*> List;
  };
  size_t Home(uint64_t key) const {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & (FSlots.size() - 1);
  }
  const TCell* Find(uint64_t key) const {
    if (FSlots.empty()) return nullptr;
    for (size_t i = Home(key);; i = (i + 1) & (FSlots.size() - 1)) {
      const TCell& cell = FSlots[i];
      if (cell.List.empty()) return nullptr;
      if (cell.Key == key) return &cell;
    }
  }
  // The cell of key, made empty when there is none.
  TCell& Place(uint64_t key);
  // Frees slot i, moving later cells of its run into the hole.
  void Vacate(size_t i);

  std::vector<TCell> FSlots;
  size_t FCellCount = 0;
  std::vector<TControl*> FLarge;
};

}  // namespace bp
