// SPDX-License-Identifier: MIT
// The Win32 backend's pixel sections, shared by the window surface, the icon and the text
// renderer's scratch.
#pragma once

#include <windows.h>

namespace bp {

// A top-down 32-bit DIB section: 0x00RRGGBB words in memory order, the framework's pixels.
inline HBITMAP CreateSection(int width, int height, void** bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

}  // namespace bp
