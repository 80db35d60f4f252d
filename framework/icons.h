// SPDX-License-Identifier: MIT
// Application icons in the ICO format and PNG encoding. ReadIcon accepts what Windows tools write
// for 32-bit icons (PNG images and 32-bit BI_RGB bitmaps with their AND mask); WriteIcon stores a
// 256x256 image as PNG and every other as such a bitmap. Bad input raises Exception with a
// message starting "icon:" (or "png:") that says what is wrong and where.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "framework/export.h"
#include "framework/platform.h"

namespace bp {

// The images of an ICO file, in directory order.
BP_API std::vector<TIconImage> ReadIcon(std::span<const uint8_t> bytes);
// The same images handed to take one by one, each as soon as it is decoded, so that a caller
// that passes them on need not hold them all.
BP_API void ReadIconImages(std::span<const uint8_t> bytes,
                           const std::function<void(TIconImage&& image)>& take);
// The checks ReadIcon makes of the header and the directory, without decoding an image: it
// raises what ReadIcon raises for them.
BP_API void CheckIconDirectory(std::span<const uint8_t> bytes);
// An ICO file holding the images in the given order; each is 1 to 256 pixels a side.
BP_API std::vector<uint8_t> WriteIcon(std::span<const TIconImage> images);

// The largest side of a PNG image that EncodePng, DecodePng and WritePng take.
inline constexpr int kMaxPngSide = 16384;

// An 8-bit RGBA PNG of the image.
BP_API std::vector<uint8_t> EncodePng(const TIconImage& image);
// Any PNG, as straight-alpha 0xAARRGGBB pixels.
BP_API TIconImage DecodePng(std::span<const uint8_t> bytes);
// The buffer (0x00RRGGBB pixels) as an opaque RGB PNG file, replacing the file at path only once
// the new one is complete (WriteFileReplacing).
BP_API void WritePng(const std::string& path, const TPixelBuffer& buffer);

}  // namespace bp
