// SPDX-License-Identifier: MIT
// The X11 backend, made by CreateX11Platform; CreateDefaultPlatform gives it to a desktop program.
#pragma once

#include <memory>

#include "framework/platform.h"

namespace bp {

// Opens the display named by DISPLAY; EPlatformError when it cannot.
std::unique_ptr<TPlatform> CreateX11Platform();

}  // namespace bp
