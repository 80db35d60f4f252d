// SPDX-License-Identifier: MIT
// Checks a pixel against the text renderer's blend: out = (src * a + dst * (255 - a) + 127) / 255
// for one coverage a shared by all three channels.
#pragma once

#include <cstdint>

inline bool IsBlendOf(uint32_t out, uint32_t src, uint32_t dst) {
  for (uint32_t a = 0; a <= 255; ++a) {
    uint32_t want = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      const uint32_t s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
      want |= ((s * a + d * (255 - a) + 127) / 255) << shift;
    }
    if (want == out) return true;
  }
  return false;
}
