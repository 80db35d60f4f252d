// SPDX-License-Identifier: MIT
#include "framework/platform.h"

#include <array>
#include <atomic>
#include <cstdio>

namespace bp {

namespace {
// 0x00BBGGRR, indexed by system colour number.
constexpr std::array<uint32_t, 31> kDefaultScheme = {
    0xC8C8C8,  // scrollbar
    0x000000,  // background
    0xD1B499,  // active caption
    0xDBCDBF,  // inactive caption
    0xF0F0F0,  // menu
    0xFFFFFF,  // window
    0x646464,  // window frame
    0x000000,  // menu text
    0x000000,  // window text
    0x000000,  // caption text
    0xB4B4B4,  // active border
    0xFCF7F4,  // inactive border
    0xABABAB,  // application workspace
    0xD77800,  // highlight
    0xFFFFFF,  // highlight text
    0xF0F0F0,  // button face
    0xA0A0A0,  // button shadow
    0x6D6D6D,  // gray text
    0x000000,  // button text
    0x000000,  // inactive caption text
    0xFFFFFF,  // button highlight
    0x696969,  // 3-D dark shadow
    0xE3E3E3,  // 3-D light
    0x000000,  // info text
    0xE1FFFF,  // info background
    0x000000,  // unused slot 25
    0xCC6600,  // hot light
    0xEAD1B9,  // gradient active caption
    0xF2E4D7,  // gradient inactive caption
    0xFF9933,  // menu highlight
    0xF0F0F0,  // menu bar
};
}  // namespace

namespace {
// Atomic: the font lookup worker may resolve colours while the main thread sets the backend.
std::atomic<const TPlatform*> gActivePlatform{nullptr};
}  // namespace

const TPlatform* ActivePlatform() {
  return gActivePlatform.load(std::memory_order_relaxed);
}

void SetActivePlatform(const TPlatform* platform) {
  gActivePlatform.store(platform, std::memory_order_relaxed);
}

std::string SurfaceAllocationError(int width, int height) {
  const double mib = static_cast<double>(width) * height * 4 / (1024.0 * 1024.0);
  char text[128];
  std::snprintf(text, sizeof text, "cannot allocate a %d x %d window surface (%.0f MiB)", width,
                height, mib);
  return text;
}

uint32_t DefaultSystemColor(int index) {
  if (index < 0 || index >= static_cast<int>(kDefaultScheme.size())) return 0;
  return kDefaultScheme[static_cast<size_t>(index)];
}

uint32_t TPlatform::SystemColor(int index) const {
  return DefaultSystemColor(index);
}

void TPlatformWindow::SetIconFrom(const TIconProducer& produce) {
  std::vector<TIconImage> images;
  produce([&](const TIconImage& image) { images.push_back(image); });
  SetIcon(images);
}

}  // namespace bp
