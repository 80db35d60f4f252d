// SPDX-License-Identifier: MIT
// The scale a Wayland window draws at and how its surface is shown at it, apart from any
// connection. The compositor's fractional scale (wp_fractional_scale_v1, in 120ths) is taken
// where it tells one and the window has a viewport (wp_viewporter) to show a buffer of any size
// at its logical size; else the largest integer scale of the outputs the window is on, or of all
// outputs before it is on one, with the buffer scale telling the compositor. Either is made one
// the framework draws at by LimitWindowScale; a buffer's sides are DeviceSide's of the logical
// ones, so ring k of a border covers the device pixels floor(k * s) to floor((k + 1) * s) - 1.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

#include "framework/platform.h"
#include "platform/x11/x11scale.h"

namespace bp {

// preferred120 is 0 until the compositor tells one; onOutputs the integer scales of the outputs
// the surface is on (those it does not know left out); largest that of all outputs.
inline double WaylandWindowScale(bool viewport, uint32_t preferred120,
                                 std::span<const int> onOutputs, int largest) {
  if (viewport && preferred120 > 0) return LimitWindowScale(preferred120 / 120.0);
  int scale = 0;
  for (const int s : onOutputs)
    scale = std::max(scale, s);
  return LimitWindowScale(scale > 0 ? scale : largest);
}

struct TSurfaceGeometry {
  int BufferWidth = 0, BufferHeight = 0;
  // With a viewport, the destination the buffer is shown at (the logical size, at least 1x1);
  // without one, the buffer scale (the scale, which is whole then).
  bool Viewport = false;
  int DestinationWidth = 0, DestinationHeight = 0;
  int BufferScale = 1;
  friend bool operator==(const TSurfaceGeometry&, const TSurfaceGeometry&) = default;
};

inline TSurfaceGeometry WaylandSurfaceGeometry(int logicalWidth, int logicalHeight, double scale,
                                               bool viewport) {
  TSurfaceGeometry g;
  g.BufferWidth = DeviceSide(logicalWidth, scale);
  g.BufferHeight = DeviceSide(logicalHeight, scale);
  g.Viewport = viewport;
  if (viewport) {
    g.DestinationWidth = std::max(1, logicalWidth);
    g.DestinationHeight = std::max(1, logicalHeight);
  } else {
    g.BufferScale = std::max(1, static_cast<int>(scale));
  }
  return g;
}

}  // namespace bp
