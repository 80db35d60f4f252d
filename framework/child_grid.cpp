// SPDX-License-Identifier: MIT
#include "framework/child_grid.h"

#include <algorithm>

namespace bp {

namespace {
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
    for (int cx = bounds.Left >> kCellShift; cx <= (bounds.Right - 1) >> kCellShift; ++cx)
      FCells[Key(cx, cy)].push_back(child);
}

void TChildGrid::Remove(TControl* child, const TRect& bounds) {
  if (bounds.IsEmpty()) return;
  if (IsLarge(bounds)) {
    Erase(FLarge, child);
    return;
  }
  for (int cy = bounds.Top >> kCellShift; cy <= (bounds.Bottom - 1) >> kCellShift; ++cy)
    for (int cx = bounds.Left >> kCellShift; cx <= (bounds.Right - 1) >> kCellShift; ++cx) {
      auto it = FCells.find(Key(cx, cy));
      if (it == FCells.end()) continue;
      Erase(it->second, child);
      if (it->second.empty()) FCells.erase(it);
    }
}

void TChildGrid::Near(const TRect& r, std::vector<TControl*>& out) const {
  out.insert(out.end(), FLarge.begin(), FLarge.end());
  if (r.IsEmpty()) return;
  const int cx0 = r.Left >> kCellShift, cx1 = (r.Right - 1) >> kCellShift;
  const int cy0 = r.Top >> kCellShift, cy1 = (r.Bottom - 1) >> kCellShift;
  // A rectangle wider than the cells in use is looked up cell by cell only while that is cheaper
  // than going through every cell.
  if (int64_t{cx1 - cx0 + 1} * (int64_t{cy1} - cy0 + 1) > static_cast<int64_t>(FCells.size())) {
    for (const auto& [key, list] : FCells) {
      const auto cx = static_cast<int32_t>(static_cast<uint32_t>(key >> 32));
      const auto cy = static_cast<int32_t>(static_cast<uint32_t>(key));
      if (cx >= cx0 && cx <= cx1 && cy >= cy0 && cy <= cy1)
        out.insert(out.end(), list.begin(), list.end());
    }
    return;
  }
  for (int cy = cy0; cy <= cy1; ++cy)
    for (int cx = cx0; cx <= cx1; ++cx)
      if (auto it = FCells.find(Key(cx, cy)); it != FCells.end())
        out.insert(out.end(), it->second.begin(), it->second.end());
}

}  // namespace bp
