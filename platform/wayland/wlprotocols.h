// SPDX-License-Identifier: MIT
// The protocols the Wayland backend speaks, as wayland-scanner makes them from their XML at build
// time, their stubs calling the client library through the pointers of wlapi.h.
#pragma once

// clang-format off
#include "platform/wayland/wlapi.h"
#include <wayland-client-protocol.h>
#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"
// clang-format on
