// SPDX-License-Identifier: MIT
#include "framework/child_grid.h"

#include <algorithm>
#include <utility>

namespace bp {

namespace {
constexpr size_t kCellRoom = 8;

// The last entry fills the gap, so nothing is shifted and the list keeps no order.
void Erase(std::vector<TControl*>& list, TControl* child) {
  auto it = std::find(list.begin(), list.end(), child);
  if (it == list.end()) return;
  *it = list.back();
  list.pop_back();
}
}  // namespace

bool TChildGrid::IsLarge(const TRect& r) {
  const int64_t columns = int64_t{(r.Right - 1) >> kCellShift} - (r.Left >> kCellShift) + 1;
  const int64_t rows = int64_t{(r.Bottom - 1) >> kCellShift} - (r.Top >> kCellShift) + 1;
  return columns * rows > kMaxCells;
}

void TChildGrid::Add(TControl* child, const TRect& bounds) {
  if (bounds.IsEmpty()) return;
  if (IsLarge(bounds)) {
    FLarge.push_back(child);
    return;
  }
  for (int cy = bounds.Top >> kCellShift; cy <= (bounds.Bottom - 1) >> kCellShift; ++cy)
    for (int cx = bounds.Left >> kCellShift; cx <= (bounds.Right - 1) >> kCellShift; ++cx) {
      std::vector<TControl*>& list = Place(Key(cx, cy)).List;
      // A cell usually comes to hold several children: room for them at once spares the list
      // its regrowth, and the allocator the small blocks it would leave behind.
      if (list.capacity() == 0) list.reserve(kCellRoom);
      list.push_back(child);
    }
}

TChildGrid::TCell& TChildGrid::Place(uint64_t key) {
  if ((FCellCount + 1) * 2 > FSlots.size()) {
    std::vector<TCell> old(std::max<size_t>(64, FSlots.size() * 2));
    old.swap(FSlots);
    for (TCell& cell : old) {
      if (cell.List.empty()) continue;
      size_t i = Home(cell.Key);
      while (!FSlots[i].List.empty())
        i = (i + 1) & (FSlots.size() - 1);
      FSlots[i] = std::move(cell);
    }
  }
  size_t i = Home(key);
  for (; !FSlots[i].List.empty(); i = (i + 1) & (FSlots.size() - 1))
    if (FSlots[i].Key == key) return FSlots[i];
  // A free slot may keep the storage of a list once held there.
  FSlots[i].Key = key;
  ++FCellCount;
  return FSlots[i];
}

void TChildGrid::Vacate(size_t i) {
  const size_t mask = FSlots.size() - 1;
  // Backward shift: every later cell of the run that may live in the hole moves into it.
  for (size_t j = (i + 1) & mask; !FSlots[j].List.empty(); j = (j + 1) & mask) {
    const size_t home = Home(FSlots[j].Key);
    if (((j - home) & mask) >= ((j - i) & mask)) {
      std::swap(FSlots[i], FSlots[j]);
      i = j;
    }
  }
  FSlots[i].List.clear();
  --FCellCount;
}

void TChildGrid::Remove(TControl* child, const TRect& bounds) {
  if (bounds.IsEmpty()) return;
  if (IsLarge(bounds)) {
    Erase(FLarge, child);
    return;
  }
  for (int cy = bounds.Top >> kCellShift; cy <= (bounds.Bottom - 1) >> kCellShift; ++cy)
    for (int cx = bounds.Left >> kCellShift; cx <= (bounds.Right - 1) >> kCellShift; ++cx) {
      const TCell* cell = Find(Key(cx, cy));
      if (!cell) continue;
      auto& list = const_cast<TCell*>(cell)->List;
      Erase(list, child);
      if (list.empty()) Vacate(static_cast<size_t>(cell - FSlots.data()));
    }
}

void TChildGrid::Near(const TRect& r, std::vector<TControl*>& out) const {
  out.insert(out.end(), FLarge.begin(), FLarge.end());
  if (r.IsEmpty()) return;
  const int cx0 = r.Left >> kCellShift, cx1 = (r.Right - 1) >> kCellShift;
  const int cy0 = r.Top >> kCellShift, cy1 = (r.Bottom - 1) >> kCellShift;
  // A rectangle wider than the table of cells is looked up cell by cell only while that is
  // cheaper than going through the table.
  if (int64_t{cx1 - cx0 + 1} * (int64_t{cy1} - cy0 + 1) > static_cast<int64_t>(FSlots.size())) {
    for (const TCell& cell : FSlots) {
      const uint64_t key = cell.Key;
      const std::vector<TControl*>& list = cell.List;
      if (list.empty()) continue;
      const auto cx = static_cast<int32_t>(static_cast<uint32_t>(key >> 32));
      const auto cy = static_cast<int32_t>(static_cast<uint32_t>(key));
      if (cx >= cx0 && cx <= cx1 && cy >= cy0 && cy <= cy1)
        out.insert(out.end(), list.begin(), list.end());
    }
    return;
  }
  for (int cy = cy0; cy <= cy1; ++cy)
    for (int cx = cx0; cx <= cx1; ++cx)
      if (const TCell* cell = Find(Key(cx, cy)))
        out.insert(out.end(), cell->List.begin(), cell->List.end());
}

}  // namespace bp
