// SPDX-License-Identifier: MIT
// How the window icon property (_NET_WM_ICON: each image as width, height and its pixels) is cut
// into requests when a server takes none long enough for all of it at once, and sent.
#pragma once

#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "framework/platform.h"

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

// Sends one image of the property atom of window (its width, height and pixels, the pixels from
// where the image holds them, none copied) in requests of at most most units, the first in mode
// and the rest appended; mode is then XCB_PROP_MODE_APPEND. An empty image, or one with fewer
// pixels than its size, is left out.
void SendIconImage(xcb_connection_t* c, xcb_window_t window, xcb_atom_t atom, uint8_t& mode,
                   const TIconImage& image, size_t most);

}  // namespace bp
