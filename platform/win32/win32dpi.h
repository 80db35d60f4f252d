// SPDX-License-Identifier: MIT
// Dots per inch on Windows, and a window's logical sizes and places turned into the device pixels
// the system has them in. A program that declares itself aware of each monitor's density sees
// device pixels everywhere; the functions that take a DPI came with Windows 10 and are looked up
// when first needed, so that the program still starts where they are missing (the system's one
// DPI then stands in for every window's).
#pragma once

#include <windows.h>

#include <algorithm>
#include <cmath>

#include "framework/platform.h"
#include "framework/types.h"

namespace bp {

// The density a logical pixel is one device pixel at.
inline constexpr UINT kBaseDpi = 96;

inline double ScaleOfDpi(UINT dpi) {
  return LimitWindowScale(static_cast<double>(dpi) / kBaseDpi);
}

// Logical pixel x begins at device pixel floor(x * scale); the inverse, the first logical pixel
// that begins at a device pixel or after it, gives back what was turned, so a size the framework
// asked for is the size it is told of.
inline int ToDevice(int logical, double scale) {
  return static_cast<int>(std::floor(logical * scale));
}
inline int ToLogical(int device, double scale) {
  return static_cast<int>(std::ceil(device / scale));
}

// A client area in device pixels: its origin turned, its size that of the logical pixels it
// holds, each side at most kMaxWindowSide.
inline TRect DeviceRect(const TRect& logical, double scale) {
  const auto side = [scale](int n) { return std::clamp(ToDevice(n, scale), 0, kMaxWindowSide); };
  return TRect::FromBounds(ToDevice(logical.Left, scale), ToDevice(logical.Top, scale),
                           side(logical.Width()), side(logical.Height()));
}
inline TRect LogicalRect(const TRect& device, double scale) {
  return TRect::FromBounds(ToLogical(device.Left, scale), ToLogical(device.Top, scale),
                           ToLogical(device.Width(), scale), ToLogical(device.Height(), scale));
}

// The system's DPI, that of the primary monitor when the program started.
UINT SystemDpi();
// The DPI of the monitor the window is on, as the system last told the window.
UINT WindowDpi(HWND window);
// GetSystemMetrics at a DPI.
int SystemMetricForDpi(int index, UINT dpi);
// The window rectangle around a client rectangle in device pixels, the frame as thick as it is at
// the DPI.
RECT OuterRectForDpi(DWORD style, DWORD exStyle, const TRect& client, UINT dpi);

}  // namespace bp
