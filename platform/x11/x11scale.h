// SPDX-License-Identifier: MIT
// The scale X11 windows are drawn at, as values apart from any connection. The desktop declares
// its screen's density as the resource Xft.dpi in the root window's RESOURCE_MANAGER property
// (a line "Xft.dpi:\t192", as xrdb writes it); the environment variable BP_SCALE, a plain factor
// such as 2 or 1.5, overrides it. Either is made a scale by LimitWindowScale; a value that is no
// number, 0 or below, or beyond the largest scale is told of in one line of text, and draws at 1
// or at the largest scale. And the conversions between a window's logical sizes and places and
// the device pixels the X server has them in.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "framework/platform.h"
#include "framework/types.h"

namespace bp {

// The density a logical pixel is one device pixel at.
inline constexpr double kBaseDpi = 96;

// The environment variable that overrides the screen's scale.
inline constexpr const char* kScaleVariable = "BP_SCALE";

// A scale and what was wrong with the value it came from (empty when nothing was).
struct TScaleReading {
  double Scale = 1.0;
  std::string Complaint;
  friend bool operator==(const TScaleReading&, const TScaleReading&) = default;
};

// The value of the last Xft.dpi line of an X resource string, spaces around it taken off;
// nothing when no line sets it.
std::optional<std::string> XftDpiValue(std::string_view resources);
// The scale of an Xft.dpi value: dots per inch over kBaseDpi.
TScaleReading ScaleOfDpi(std::string_view value);
// The scale of a BP_SCALE value.
TScaleReading ScaleOfSetting(std::string_view value);
// The scale of a screen: BP_SCALE's when setting is not null (an empty one is as none), else
// that of the resources' Xft.dpi, 1 without one.
TScaleReading ScreenScale(const char* setting, std::string_view resources);

// Logical pixel x begins at device pixel floor(x * scale); the inverse, the first logical pixel
// that begins at a device pixel or after it, gives back what was turned.
inline int ToDevice(int logical, double scale) {
  return static_cast<int>(std::floor(logical * scale));
}
inline int ToLogical(int device, double scale) {
  return static_cast<int>(std::ceil(device / scale));
}
// A side of a client area in device pixels, within 0 .. kMaxWindowSide.
inline int DeviceSide(int logical, double scale) {
  return std::clamp(ToDevice(std::clamp(logical, 0, kMaxWindowSide), scale), 0, kMaxWindowSide);
}
// A client area in device pixels: its origin turned, each side that of the logical pixels it
// holds, at most kMaxWindowSide.
inline TRect DeviceRect(const TRect& logical, double scale) {
  return TRect::FromBounds(ToDevice(logical.Left, scale), ToDevice(logical.Top, scale),
                           DeviceSide(logical.Width(), scale), DeviceSide(logical.Height(), scale));
}
inline TRect LogicalRect(const TRect& device, double scale) {
  return TRect::FromBounds(ToLogical(device.Left, scale), ToLogical(device.Top, scale),
                           ToLogical(device.Width(), scale), ToLogical(device.Height(), scale));
}
// A window style whose size limits are in device pixels.
TWindowStyle DeviceStyle(const TWindowStyle& style, double scale);

}  // namespace bp
