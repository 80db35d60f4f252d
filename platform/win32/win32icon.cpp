// SPDX-License-Identifier: MIT
#include "platform/win32/win32icon.h"

#include <cstring>
#include <string>

#include "platform/win32/dib.h"

namespace bp {

// The mask marks the fully transparent pixels, for drawing without alpha.
HICON CreateIconFrom(const TIconImage& image) {
  const int w = image.Width, h = image.Height;
  // Checked before any copy, as the code below reads w * h pixels; surplus pixels are ignored.
  if (w <= 0 || h <= 0 || image.Pixels.size() < static_cast<size_t>(w) * h) return nullptr;
  void* bits = nullptr;
  HBITMAP color = CreateSection(w, h, &bits);
  if (!color) return nullptr;
  std::memcpy(bits, image.Pixels.data(), static_cast<size_t>(w) * h * 4);
  // For example, 16 pixels take 31 / 16 * 2 = 2 bytes and 17 take 32 / 16 * 2 = 4.
  const int maskStride = (w + 15) / 16 * 2;  // monochrome rows are whole 16-bit words
  std::string mask(static_cast<size_t>(maskStride) * h, '\0');
  // The leftmost pixel is the highest bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1 of its row.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((image.Pixels[static_cast<size_t>(y) * w + x] >> 24) == 0)
        mask[static_cast<size_t>(y) * maskStride + x / 8] |= static_cast<char>(0x80 >> (x % 8));
  HBITMAP monochrome = CreateBitmap(w, h, 1, 1, mask.data());
  HICON icon = nullptr;
  if (monochrome) {
    ICONINFO info{TRUE, 0, 0, monochrome, color};
    icon = CreateIconIndirect(&info);
    DeleteObject(monochrome);
  }
  // CreateIconIndirect copies both bitmaps, so they are deleted here whether or not it succeeded;
  // the caller destroys the icon.
  DeleteObject(color);
  return icon;
}

const TIconImage* PickImage(std::span<const TIconImage> images, int side) {
  const TIconImage* best = nullptr;
  for (const TIconImage& image : images) {
    if (image.Width <= 0 || image.Height <= 0) continue;
    if (!best) {
      best = &image;
      continue;
    }
    const bool fits = image.Width >= side, bestFits = best->Width >= side;
    // Only widths are compared, and a tie keeps the earlier image. For side 32 and widths 16, 48,
    // 32, the choice moves from 16 to 48, which fits, then to 32, the smaller fit.
    if (fits != bestFits ? fits : (fits ? image.Width < best->Width : image.Width > best->Width))
      best = &image;
  }
  return best;
}

}  // namespace bp
