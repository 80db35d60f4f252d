// SPDX-License-Identifier: MIT
// How the window icon property (_NET_WM_ICON: each image as width, height and its pixels) is cut
// into requests when a server takes none long enough for all of it at once.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace bp {

struct TIconPiece {
  size_t From;  // in 32-bit units of the property
  size_t To;
};

// The pieces of a property of total units whose images begin at starts (increasing, the first at
// 0), none longer than most: as few as may be, in order, each ending where an image begins when
// one does within it, so that a reader of a property still being made finds whole images in it.
// One piece when all of it fits.
std::vector<TIconPiece> IconPieces(std::span<const size_t> starts, size_t total, size_t most);

}  // namespace bp
