// SPDX-License-Identifier: MIT
// A Win32 window's frame: the window styles of the frame the framework asks for, and the window
// rectangle around a client area.
#pragma once

#include <windows.h>

#include "framework/platform.h"
#include "framework/types.h"

namespace bp {

struct TStyleBits {
  DWORD Style = 0;
  DWORD ExStyle = 0;
  friend bool operator==(const TStyleBits&, const TStyleBits&) = default;
};

// The window styles of a frame. Only a frame a person can drag gets a maximise box: a maximised
// window is one of another size.
TStyleBits StyleBits(const TWindowStyle& s);

// The window rectangle around a client rectangle of device pixels, the frame as thick as it is at
// the DPI.
RECT OuterRect(const TStyleBits& bits, const TRect& client, UINT dpi);

}  // namespace bp
