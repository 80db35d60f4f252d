// SPDX-License-Identifier: MIT
#include "platform/x11/x11icon.h"

#include <algorithm>

namespace bp {

std::vector<TIconPiece> IconPieces(std::span<const size_t> starts, size_t total, size_t most) {
  std::vector<TIconPiece> pieces;
  if (most == 0) return pieces;
  for (size_t from = 0; from < total;) {
    size_t to = std::min(total, from + most);
    if (to < total) {
      // The last image that begins within the piece, after its first unit.
      const auto next = std::upper_bound(starts.begin(), starts.end(), to);
      if (next != starts.begin() && *(next - 1) > from) to = *(next - 1);
    }
    pieces.push_back({from, to});
    from = to;
  }
  return pieces;
}

}  // namespace bp
