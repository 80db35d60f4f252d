// SPDX-License-Identifier: MIT
// The desktop's platform. With the Wayland backend linked beside this one
// (BorderPanel::platform_wayland), the program takes Wayland when WAYLAND_DISPLAY names a
// compositor that answers, X11 otherwise; BP_BACKEND=wayland or BP_BACKEND=x11 takes that one
// and no other. Nothing of Wayland is loaded on the way to X11.
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/x11/x11platform.h"

namespace bp {

// Defined by the Wayland backend when it is linked; null otherwise.
[[gnu::weak]] std::unique_ptr<TPlatform> CreateWaylandPlatform();

// Apart from the backend itself, so that a program that holds another backend as its default
// (the benchmarks) can still open a display.
std::unique_ptr<TPlatform> CreateDefaultPlatform() {
  const bool wayland = CreateWaylandPlatform != nullptr;
  const char* const forced = std::getenv("BP_BACKEND");
  const std::string_view backend = forced ? forced : "";
  if (backend == "x11") return CreateX11Platform();
  if (backend == "wayland") {
    if (!wayland) throw EPlatformError("BP_BACKEND=wayland: this program has no Wayland backend");
    return CreateWaylandPlatform();
  }
  if (!backend.empty())
    throw EPlatformError("BP_BACKEND is \"" + std::string(backend) + "\"; it takes wayland or x11");
  const char* const display = std::getenv("WAYLAND_DISPLAY");
  if (!wayland || !display || !*display) return CreateX11Platform();
  std::string whyNot;
  try {
    return CreateWaylandPlatform();
  } catch (const EPlatformError& e) {
    whyNot = e.what();
  }
  try {
    return CreateX11Platform();
  } catch (const EPlatformError& e) {
    throw EPlatformError(whyNot + "; " + e.what());
  }
}

}  // namespace bp
