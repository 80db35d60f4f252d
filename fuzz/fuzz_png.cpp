// SPDX-License-Identifier: MIT
// libFuzzer harness for DecodePng, the PNG reader behind icon images. A decoded image holds as
// many pixels as its size says and encodes to a PNG that decodes to the same pixels.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "framework/components.h"
#include "framework/icons.h"
#include "fuzz/harness.h"

using namespace bp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TIconImage image;
  try {
    image = DecodePng(std::span<const uint8_t>(data, size));
  } catch (const Exception&) {
    return 0;
  }
  if (image.Width < 1 || image.Height < 1 ||
      image.Pixels.size() != static_cast<size_t>(image.Width) * image.Height)
    Fault("the image holds another number of pixels than its size");
  const std::vector<uint8_t> png = EncodePng(image);
  const TIconImage back = DecodePng(png);
  if (back.Width != image.Width || back.Height != image.Height || back.Pixels != image.Pixels)
    Fault("the image encoded and decoded again has other pixels");
  return 0;
}
