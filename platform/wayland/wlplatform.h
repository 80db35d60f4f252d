// SPDX-License-Identifier: MIT
// The Wayland backend, made by CreateWaylandPlatform. A desktop program that links it beside the
// X11 backend chooses between the two as it starts (CreateDefaultPlatform).
#pragma once

#include <memory>

#include "framework/platform.h"

namespace bp {

// Connects to the compositor named by WAYLAND_DISPLAY; EPlatformError when it cannot, or when it
// lacks what a window needs (wl_compositor, wl_shm, xdg_wm_base).
std::unique_ptr<TPlatform> CreateWaylandPlatform();

}  // namespace bp
