// SPDX-License-Identifier: MIT
// The window icon of the Win32 backend: the image that suits a size, made a system icon.
#pragma once

#include <windows.h>

#include <span>

#include "framework/platform.h"

namespace bp {

// An icon from straight-alpha 0xAARRGGBB pixels, which is how a 32-bit icon holds them; nullptr
// for an image without pixels or when the system has no room for it.
HICON CreateIconFrom(const TIconImage& image);

// The image to show at a side of `side` pixels: the smallest that is at least as large (the
// system scales it down), else the largest; nullptr when none has pixels.
const TIconImage* PickImage(std::span<const TIconImage> images, int side);

}  // namespace bp
