// SPDX-License-Identifier: MIT
// libFuzzer harness for ReadIcon. Every image read holds as many pixels as its size says, and
// icons whose images the writer takes (sides up to 256) write and read back to the same images.
// Any crash, sanitizer report or exception other than Exception is a fault.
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

namespace {
bool Same(const std::vector<TIconImage>& a, const std::vector<TIconImage>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].Width != b[i].Width || a[i].Height != b[i].Height || a[i].Pixels != b[i].Pixels)
      return false;
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<TIconImage> images;
  try {
    images = ReadIcon(std::span<const uint8_t>(data, size));
  } catch (const Exception&) {
    return 0;
  }
  bool writable = true;
  for (const TIconImage& image : images) {
    if (image.Width < 1 || image.Height < 1 ||
        image.Pixels.size() != static_cast<size_t>(image.Width) * image.Height)
      Fault("an image holds another number of pixels than its size");
    writable = writable && image.Width <= 256 && image.Height <= 256;
  }
  if (!writable) return 0;
  const std::vector<uint8_t> written = WriteIcon(images);
  if (!Same(ReadIcon(written), images)) Fault("the icon written from the images reads back other");
  return 0;
}
