// SPDX-License-Identifier: MIT
#include "platform/x11/x11platform.h"

namespace bp {

// Apart from the backend itself, so that a program that holds another backend as its default
// (the benchmarks) can still open a display.
std::unique_ptr<TPlatform> CreateDefaultPlatform() {
  return CreateX11Platform();
}

}  // namespace bp
