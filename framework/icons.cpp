// SPDX-License-Identifier: MIT
#include "framework/icons.h"

#ifndef BP_NO_PNG
#include <png.h>
#endif

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <limits>

#include "framework/exceptions.h"
#include "framework/files.h"

namespace bp {

namespace {

// Reads and writes icon files and PNG images held in memory, with pixels kept as 0xAARRGGBB words,
// top row first. Reading checks the header, then each directory entry's place in the file, and
// then hands the entry's bytes to the PNG or the 32-bit bitmap decoder, chosen by the data's first
// bytes. One running pixel total is shared by an icon's images, so sizes are checked before pixels
// are allocated. Writing reserves the directory first and fills each entry in once its image has
// been appended. A failed check throws an Exception, usually naming the image and byte position.
constexpr int kMaxIconSide = 1024;
// Directory entries may share data, so the pixel count, not the file size, bounds the memory a
// small hostile file can make us allocate.
constexpr uint64_t kMaxIconPixels = uint64_t{16} << 20;
// 33,554,432 pixels, or 128 MiB once decoded at four bytes each. Only DecodePng applies it; a PNG
// inside an icon counts against kMaxIconPixels instead.
constexpr uint64_t kMaxPngPixels = uint64_t{32} << 20;

constexpr size_t kHeaderSize = 6;
constexpr size_t kEntrySize = 16;
constexpr size_t kBitmapHeaderSize = 40;
// An entry that starts with these eight bytes is read as a PNG, any other as a bitmap.
// CheckPngChunks also uses the length to find the first chunk.
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Little-endian read without a bounds check: the caller must already know that at + 1 lies inside
// b. Bytes 20 00 (hex) give 32.
uint16_t Get16(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
// Each byte is widened before its shift, since shifting a promoted int left by 24 could reach the
// sign bit. As with Get16, the caller guarantees the range.
uint32_t Get32(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
         (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
// Bitmap width and height are signed fields, so a negative one must arrive as negative for
// ReadBitmap's range checks to reject it.
int32_t GetI32(std::span<const uint8_t> b, size_t at) {
  return static_cast<int32_t>(Get32(b, at));
}

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
// Overwrites four bytes that already exist, where Put32 appends. WriteIcon needs this for sizes
// and offsets known only after the image data is in place.
void Set32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

[[noreturn]] void Fail(const std::string& what) {
  throw Exception("icon: " + what);
}

// Messages count images from 1 while the code indexes from 0, so index 0 is reported as "image 1".
std::string ImageName(size_t index) {
  return "image " + std::to_string(index + 1);
}

std::string SizeText(int64_t w, int64_t h) {
  return std::to_string(w) + "x" + std::to_string(h);
}

#ifndef BP_NO_PNG
// Frees what libpng holds on every way out, exceptions included.
struct TPngImage {
  png_image Image;
  TPngImage() {
    // Zeroing leaves libpng's internal pointer null, so the destructor's png_image_free has
    // nothing to release if no read or write ever started.
    std::memset(&Image, 0, sizeof Image);
    Image.version = PNG_IMAGE_VERSION;
  }
  ~TPngImage() { png_image_free(&Image); }
  // A copy would hold the same libpng state pointer, and both destructors would free it.
  TPngImage(const TPngImage&) = delete;
  TPngImage& operator=(const TPngImage&) = delete;
};
#endif

// libpng's simplified reader stops after the image data, so a stream cut just before IEND would
// pass; walking the chunks catches that and any length pointing outside the data.
void CheckPngChunks(std::span<const uint8_t> bytes, const std::string& prefix, uint64_t base) {
  // The signature is skipped, not checked, here: libpng or ReadIconImages has matched it
  // beforehand. Positions are 64-bit so that adding a 32-bit chunk length cannot wrap.
  uint64_t pos = sizeof kPngSignature;
  const uint64_t end = bytes.size();
  for (;;) {
    // A chunk starts with a 4-byte length and a 4-byte type, and both must be present before they
    // are read. Data that ends exactly after a complete chunk other than IEND also stops here.
    if (pos + 8 > end)
      throw Exception(prefix + "truncated at byte " + std::to_string(base + end) +
                      " before the IEND chunk");
    // PNG lengths are big-endian, unlike the icon fields that Get32 reads.
    const uint32_t length = static_cast<uint32_t>(bytes[pos]) << 24 | bytes[pos + 1] << 16 |
                            bytes[pos + 2] << 8 | bytes[pos + 3];
    std::string type;
    for (int i = 4; i < 8; ++i) {
      const char c = static_cast<char>(bytes[pos + i]);
      // Anything but a letter becomes '?', which keeps the error message printable and cannot turn
      // a damaged type into IEND.
      type += (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ? c : '?';
    }
    // The 12 covers length, type and the trailing CRC. An IHDR chunk at 8 with 13 data bytes puts
    // the next chunk at 8 + 12 + 13 = 33.
    const uint64_t next = pos + 12 + length;
    if (next > end)
      throw Exception(prefix + "chunk " + type + " at byte " + std::to_string(base + pos) +
                      " runs past the end of the data at byte " + std::to_string(base + end));
    // Reached only when IEND's own CRC also fits in the data. Bytes after IEND are not looked at.
    if (type == "IEND") return;
    pos = next;
  }
}

#ifndef BP_NO_PNG
// The simplified libpng interface keeps its setjmp inside libpng, so no longjmp crosses our
// frames. checkSize sees the header's size before any pixel is allocated.
TIconImage DecodePngWith(std::span<const uint8_t> bytes, const std::string& prefix, uint64_t base,
                         const std::function<void(int width, int height)>& checkSize) {
  TPngImage png;
  png_image& image = png.Image;
  // Parses the header only, which fills in width and height; no pixels are decoded until
  // png_image_finish_read.
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
    throw Exception(prefix + image.message);
  CheckPngChunks(bytes, prefix, base);
  // Compared while still unsigned, so the casts to int below cannot produce a negative size.
  if (image.width == 0 || image.height == 0 || image.width > kMaxPngSide ||
      image.height > kMaxPngSide)
    throw Exception(prefix + "size " + SizeText(image.width, image.height) +
                    " is out of range 1 to " + std::to_string(kMaxPngSide));
  const int w = static_cast<int>(image.width);
  const int h = static_cast<int>(image.height);
  // The caller's own limit, which refuses an image by throwing: the directory match and shared
  // budget for icons, a plain pixel cap for DecodePng.
  checkSize(w, h);
  // Straight into the pixels: the byte order that reads as 0xAARRGGBB in a native word.
  image.format = std::endian::native == std::endian::little ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
  TIconImage result;
  result.Width = w;
  result.Height = h;
  result.Pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  // A row stride of 0 means tightly packed rows, which matches Pixels. No background is passed
  // because the output format keeps alpha.
  if (!png_image_finish_read(&image, nullptr, result.Pixels.data(), 0, nullptr))
    throw Exception(prefix + image.message);
  return result;
}

// Takes tightly packed rows of 3 bytes a pixel, or 4 with alpha, top row first. The first write
// call has no buffer and only measures; the second encodes into a buffer of that size, and the
// final resize trims it to what was written.
std::vector<uint8_t> EncodeRgbPng(const uint8_t* data, int width, int height, bool alpha,
                                  const std::string& what) {
  TPngImage png;
  png_image& image = png.Image;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  if (!png_image_write_get_memory_size(image, size, 0, data, 0, nullptr))
    throw Exception("png: cannot encode " + what + ": " + image.message);
  std::vector<uint8_t> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, data, 0, nullptr))
    throw Exception("png: cannot encode " + what + ": " + image.message);
  out.resize(size);
  return out;
}
#endif

// Checks the image's own size against the directory's and the running pixel budget.
void CheckDimensions(size_t index, int dirWidth, int dirHeight, int width, int height,
                     uint64_t& pixelTotal) {
  const std::string name = ImageName(index);
  if (width > kMaxIconSide || height > kMaxIconSide)
    Fail(name + ": size " + SizeText(width, height) + " is larger than " +
         SizeText(kMaxIconSide, kMaxIconSide));
  // A directory byte holds 1..255 with 0 for 256; larger images also carry 0.
  const bool widthOk = dirWidth == width || (dirWidth == 256 && width > 256);
  // With a directory byte of 0, read as 256, an image side of 256 or 512 passes but 48 does not. A
  // directory side of 48 accepts only 48.
  const bool heightOk = dirHeight == height || (dirHeight == 256 && height > 256);
  if (!widthOk || !heightOk)
    Fail(name + ": directory says " + SizeText(dirWidth, dirHeight) + " but the image is " +
         SizeText(width, height));
  // Added before the caller allocates, and kept across all images of the file. Sixteen images of
  // 1024x1024 reach the limit of 16,777,216 exactly and pass; one more pixel fails.
  pixelTotal += static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  if (pixelTotal > kMaxIconPixels)
    Fail(name + ": the images hold more than " + std::to_string(kMaxIconPixels) +
         " pixels together");
}

// Decodes an entry stored as a bitmap header, an optional colour table, the 32-bit pixels and a
// 1-bit AND mask. The offset serves only the byte positions in messages; all reads are relative to
// data.
TIconImage ReadBitmap(std::span<const uint8_t> data, uint64_t offset, size_t index, int dirWidth,
                      int dirHeight, uint64_t& pixelTotal) {
  const std::string name = ImageName(index);
  const uint64_t end = offset + data.size();
  if (data.size() < kBitmapHeaderSize)
    Fail(name + ": bitmap header truncated at byte " + std::to_string(end));
  const uint32_t headerSize = Get32(data, 0);
  if (headerSize < kBitmapHeaderSize)
    Fail(name + ": bitmap header size " + std::to_string(headerSize) + " at byte " +
         std::to_string(offset) + " is less than 40");
  // A header longer than 40 bytes is accepted and its extra bytes skipped, but it must fit in the
  // data, as the pixel position is counted from its end.
  if (headerSize > data.size())
    Fail(name + ": bitmap header truncated at byte " + std::to_string(end));

  const int32_t width = GetI32(data, 4);
  const int32_t doubleHeight = GetI32(data, 8);
  const uint16_t bitCount = Get16(data, 14);
  const uint32_t compression = Get32(data, 16);
  const uint32_t colorsUsed = Get32(data, 32);
  if (width < 1 || width > kMaxIconSide)
    Fail(name + ": bitmap width " + std::to_string(width) + " at byte " +
         std::to_string(offset + 4) + " is out of range 1 to " + std::to_string(kMaxIconSide));
  // The stored height covers the pixels and the mask together, so 64 means a 32-pixel image.
  // Negative heights, which mark top-down bitmaps, fail this test too.
  if (doubleHeight < 2 || doubleHeight % 2 != 0 || doubleHeight / 2 > kMaxIconSide)
    Fail(name + ": bitmap height " + std::to_string(doubleHeight) + " at byte " +
         std::to_string(offset + 8) + " is not twice an image height of 1 to " +
         std::to_string(kMaxIconSide));
  const int32_t height = doubleHeight / 2;
  if (bitCount != 32)
    Fail(name + ": bit depth " + std::to_string(bitCount) + " at byte " +
         std::to_string(offset + 14) + " is not supported (only 32-bit bitmaps are read)");
  if (compression != 0)
    Fail(name + ": compression " + std::to_string(compression) + " at byte " +
         std::to_string(offset + 16) + " is not supported (only uncompressed BI_RGB)");
  if (colorsUsed > 256)
    Fail(name + ": colour table of " + std::to_string(colorsUsed) + " entries at byte " +
         std::to_string(offset + 32) + " is larger than 256");
  CheckDimensions(index, dirWidth, dirHeight, width, height, pixelTotal);

  const uint64_t w = static_cast<uint64_t>(width);
  const uint64_t h = static_cast<uint64_t>(height);
  // A 32-bit bitmap may still carry a colour table of 4-byte entries. It is stepped over and never
  // used.
  const uint64_t pixelsAt = uint64_t{headerSize} + uint64_t{colorsUsed} * 4;
  const uint64_t maskAt = pixelsAt + w * h * 4;
  // Mask rows are one bit a pixel, padded to 4 bytes: width 32 gives 4 bytes and width 48 gives 8.
  // A 32x32 image with a 40-byte header and no table thus needs 40 + 4096 + 128 = 4264 bytes.
  const uint64_t maskStride = (w + 31) / 32 * 4;
  const uint64_t maskEnd = maskAt + maskStride * h;
  if (maskAt > data.size()) Fail(name + ": pixel data truncated at byte " + std::to_string(end));
  // The mask must be complete even when the alpha channel turns out to make it unnecessary. Both
  // checks come before Pixels is sized, so a short entry cannot cause a large allocation.
  if (maskEnd > data.size()) Fail(name + ": AND mask truncated at byte " + std::to_string(end));

  TIconImage image;
  image.Width = width;
  image.Height = height;
  image.Pixels.resize(w * h);
  bool anyAlpha = false;
  for (uint64_t row = 0; row < h; ++row) {
    const uint8_t* src = data.data() + pixelsAt + row * w * 4;
    // The file stores the bottom row first, so file row 0 lands in the last row of Pixels.
    uint32_t* dst = image.Pixels.data() + (h - 1 - row) * w;
    for (uint64_t x = 0; x < w; ++x) {
      const uint8_t* p = src + x * 4;
      dst[x] = (static_cast<uint32_t>(p[3]) << 24) | (static_cast<uint32_t>(p[2]) << 16) |
               (static_cast<uint32_t>(p[1]) << 8) | p[0];
      anyAlpha = anyAlpha || p[3] != 0;
    }
  }
  // Bitmaps from tools that know no alpha leave the channel zero; the mask is their alpha.
  if (!anyAlpha) {
    for (uint64_t row = 0; row < h; ++row) {
      const uint8_t* mask = data.data() + maskAt + row * maskStride;
      uint32_t* dst = image.Pixels.data() + (h - 1 - row) * w;
      for (uint64_t x = 0; x < w; ++x) {
        // The leftmost pixel is the high bit: x = 10 tests bit 5 of byte 1. A set bit leaves alpha
        // at 0, a clear one makes the pixel opaque.
        const bool transparent = (mask[x / 8] >> (7 - x % 8)) & 1;
        if (!transparent) dst[x] |= 0xFF000000u;
      }
    }
  }
  return image;
}

void CheckImage(const TIconImage& image, const std::string& what, int maxSide) {
  if (image.Width < 1 || image.Height < 1 || image.Width > maxSide || image.Height > maxSide)
    throw Exception(what + " is " + SizeText(image.Width, image.Height) + "; sides of 1 to " +
                    std::to_string(maxSide) + " pixels are supported");
  // Runs after the side checks, so neither factor is negative when cast. The encoders index Pixels
  // by width and height and rely on this match.
  if (image.Pixels.size() != static_cast<size_t>(image.Width) * static_cast<size_t>(image.Height))
    throw Exception(what + " has " + std::to_string(image.Pixels.size()) + " pixels for " +
                    SizeText(image.Width, image.Height));
}

// Writes the layout ReadBitmap expects, without a colour table. The caller must have run
// CheckImage.
void AppendBitmap(std::vector<uint8_t>& out, const TIconImage& image) {
  const uint32_t w = static_cast<uint32_t>(image.Width);
  const uint32_t h = static_cast<uint32_t>(image.Height);
  const uint32_t maskStride = (w + 31) / 32 * 4;
  Put32(out, kBitmapHeaderSize);
  Put32(out, w);
  Put32(out, h * 2);
  Put16(out, 1);   // planes
  Put16(out, 32);  // bits per pixel
  Put32(out, 0);   // BI_RGB
  // Size of pixels plus mask: a 16x16 image gives 1024 + 64 = 1088.
  Put32(out, w * h * 4 + maskStride * h);
  Put32(out, 0);  // pixels per metre, x and y
  Put32(out, 0);
  Put32(out, 0);  // colours used and important
  Put32(out, 0);
  // Counts down from the last row to 0 to store the bottom row first; testing before the decrement
  // keeps the unsigned counter from wrapping inside the loop.
  for (uint32_t row = h; row-- > 0;) {
    const uint32_t* src = image.Pixels.data() + static_cast<size_t>(row) * w;
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t p = src[x];
      out.push_back(static_cast<uint8_t>(p));
      out.push_back(static_cast<uint8_t>(p >> 8));
      out.push_back(static_cast<uint8_t>(p >> 16));
      out.push_back(static_cast<uint8_t>(p >> 24));
    }
  }
  // The mask marks only pixels with alpha 0, so partly transparent ones count as opaque in it. For
  // a wholly transparent image every pixel's bit is set, and ReadBitmap therefore keeps it
  // transparent.
  for (uint32_t row = h; row-- > 0;) {
    const uint32_t* src = image.Pixels.data() + static_cast<size_t>(row) * w;
    const size_t at = out.size();
    out.resize(at + maskStride, 0);
    for (uint32_t x = 0; x < w; ++x)
      if ((src[x] >> 24) == 0) out[at + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  }
}

}  // namespace

namespace {
// An entry's data, after the checks of its place in the file.
std::span<const uint8_t> EntryData(std::span<const uint8_t> bytes, size_t i, size_t directoryEnd) {
  const size_t entry = kHeaderSize + kEntrySize * i;
  // Both fields are 32-bit but held in 64 bits, so their sum below cannot wrap round and pass the
  // end check.
  const uint64_t size = Get32(bytes, entry + 8);
  const uint64_t offset = Get32(bytes, entry + 12);
  const std::string name = ImageName(i);
  if (offset + size > bytes.size())
    Fail(name + ": data at bytes " + std::to_string(offset) + " to " +
         std::to_string(offset + size) + " (entry at byte " + std::to_string(entry) +
         ") lies past the end of the file at byte " + std::to_string(bytes.size()));
  // Data may start right at directoryEnd but not before it. Nothing compares entries with each
  // other, so several may point at the same bytes.
  if (offset < directoryEnd)
    Fail(name + ": data at byte " + std::to_string(offset) + " (entry at byte " +
         std::to_string(entry) + ") overlaps the directory ending at byte " +
         std::to_string(directoryEnd));
  return bytes.subspan(static_cast<size_t>(offset), static_cast<size_t>(size));
}

// The header's checks; returns the image count.
size_t CheckHeader(std::span<const uint8_t> bytes) {
  if (bytes.size() < kHeaderSize) Fail("header truncated at byte " + std::to_string(bytes.size()));
  const uint16_t reserved = Get16(bytes, 0);
  const uint16_t type = Get16(bytes, 2);
  const uint16_t count = Get16(bytes, 4);
  if (reserved != 0) Fail("reserved field at byte 0 is " + std::to_string(reserved) + ", not 0");
  if (type != 1) Fail("resource type at byte 2 is " + std::to_string(type) + ", not 1 (icon)");
  if (count == 0) Fail("image count at byte 4 is 0");
  // Three images put the end at 6 + 16 * 3 = 54. Passing this check lets later code read any
  // entry's fields without testing the length again.
  const size_t directoryEnd = kHeaderSize + kEntrySize * count;
  if (bytes.size() < directoryEnd)
    Fail("directory of " + std::to_string(count) + " entries truncated at byte " +
         std::to_string(bytes.size()));
  return count;
}
}  // namespace

// Checks the header and each entry's place without decoding anything, so an image with a bad
// bitmap or PNG inside still passes.
void CheckIconDirectory(std::span<const uint8_t> bytes) {
  const size_t count = CheckHeader(bytes);
  for (size_t i = 0; i < count; ++i)
    EntryData(bytes, i, kHeaderSize + kEntrySize * count);
}

// All or nothing: if a later image fails, the exception discards those already collected.
std::vector<TIconImage> ReadIcon(std::span<const uint8_t> bytes) {
  std::vector<TIconImage> images;
  ReadIconImages(bytes, [&](TIconImage&& image) { images.push_back(std::move(image)); });
  return images;
}

// Images are handed over one at a time in directory order. When one fails, take has already
// received those before it, so a caller that needs a complete set must cope with the exception.
void ReadIconImages(std::span<const uint8_t> bytes,
                    const std::function<void(TIconImage&& image)>& take) {
  const size_t count = CheckHeader(bytes);
  const size_t directoryEnd = kHeaderSize + kEntrySize * count;
  uint64_t pixelTotal = 0;
  for (size_t i = 0; i < count; ++i) {
    const size_t entry = kHeaderSize + kEntrySize * i;
    // A side is stored in one byte, where 0 stands for 256.
    const int dirWidth = bytes[entry] == 0 ? 256 : bytes[entry];
    const int dirHeight = bytes[entry + 1] == 0 ? 256 : bytes[entry + 1];
    const uint64_t offset = Get32(bytes, entry + 12);
    const std::string name = ImageName(i);
    const auto data = EntryData(bytes, i, directoryEnd);
    if (data.size() >= sizeof kPngSignature &&
        std::equal(std::begin(kPngSignature), std::end(kPngSignature), data.begin())) {
#ifdef BP_NO_PNG
      // A build without a PNG codec (Windows) leaves these images out: there the system draws
      // them from the executable's own icon group, and the bitmap images serve the window.
      CheckPngChunks(data, "icon: " + name + ": PNG at byte " + std::to_string(offset) + ": ",
                     offset);
#else
      take(DecodePngWith(
          data, "icon: " + name + ": PNG at byte " + std::to_string(offset) + ": ", offset,
          [&](int w, int h) { CheckDimensions(i, dirWidth, dirHeight, w, h, pixelTotal); }));
#endif
    } else {
      take(ReadBitmap(data, offset, i, dirWidth, dirHeight, pixelTotal));
    }
  }
}

// Accepts sides up to 256, fewer than the reader's 1024, because a directory byte can express no
// more. All images are checked before any output is built.
std::vector<uint8_t> WriteIcon(std::span<const TIconImage> images) {
  if (images.empty()) Fail("no images to write");
  if (images.size() > std::numeric_limits<uint16_t>::max())
    Fail(std::to_string(images.size()) + " images are more than an icon file holds");
  for (size_t i = 0; i < images.size(); ++i)
    CheckImage(images[i], "icon: " + ImageName(i), 256);

  std::vector<uint8_t> out;
  Put16(out, 0);
  Put16(out, 1);
  Put16(out, static_cast<uint32_t>(images.size()));
  // Reserves the whole directory as zeros, since each image's offset depends on the sizes of those
  // before it. With one image its data starts at 22.
  out.resize(kHeaderSize + kEntrySize * images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    const TIconImage& image = images[i];
    const size_t at = out.size();
    // Only the full 256x256 size is stored as PNG; 256x128, for example, stays a bitmap. Without a
    // PNG codec EncodePng throws, so such an icon cannot be written then.
    if (image.Width == 256 && image.Height == 256) {
      const std::vector<uint8_t> png = EncodePng(image);
      out.insert(out.end(), png.begin(), png.end());
    } else {
      AppendBitmap(out, image);
    }
    // Tested before the casts to 32 bits below, which would otherwise cut off the size or offset
    // silently.
    if (out.size() > std::numeric_limits<uint32_t>::max())
      Fail(ImageName(i) + " ends past the 4 GiB an icon file can address");
    const size_t entry = kHeaderSize + kEntrySize * i;
    out[entry] = static_cast<uint8_t>(image.Width & 0xFF);  // 256 is written as 0
    out[entry + 1] = static_cast<uint8_t>(image.Height & 0xFF);
    out[entry + 2] = 0;  // no palette
    out[entry + 3] = 0;
    out[entry + 4] = 1;  // planes
    out[entry + 5] = 0;
    out[entry + 6] = 32;  // bits per pixel
    out[entry + 7] = 0;
    Set32(out, entry + 8, static_cast<uint32_t>(out.size() - at));
    Set32(out, entry + 12, static_cast<uint32_t>(at));
  }
  return out;
}

#ifndef BP_NO_PNG
// Reorders each word into the R, G, B, A bytes libpng is given, independent of the machine's byte
// order: 0x80FF2010 becomes FF 20 10 80.
std::vector<uint8_t> EncodePng(const TIconImage& image) {
  CheckImage(image, "png: image", kMaxPngSide);
  std::vector<uint8_t> rgba(image.Pixels.size() * 4);
  for (size_t i = 0; i < image.Pixels.size(); ++i) {
    const uint32_t p = image.Pixels[i];
    rgba[i * 4] = static_cast<uint8_t>(p >> 16);
    rgba[i * 4 + 1] = static_cast<uint8_t>(p >> 8);
    rgba[i * 4 + 2] = static_cast<uint8_t>(p);
    rgba[i * 4 + 3] = static_cast<uint8_t>(p >> 24);
  }
  return EncodeRgbPng(rgba.data(), image.Width, image.Height, true, "image");
}

// The data is the whole stream, so positions in messages start at 0, and the pixel cap is tested
// before the pixels are allocated.
TIconImage DecodePng(std::span<const uint8_t> bytes) {
  return DecodePngWith(bytes, "png: ", 0, [](int w, int h) {
    if (static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > kMaxPngPixels)
      throw Exception("png: size " + SizeText(w, h) + " holds more than " +
                      std::to_string(kMaxPngPixels) + " pixels");
  });
}

// Saves the buffer as an opaque RGB picture; the top byte of each pixel is dropped.
void WritePng(const std::string& path, const TPixelBuffer& buffer) {
  if (buffer.Width < 1 || buffer.Height < 1 || buffer.Width > kMaxPngSide ||
      buffer.Height > kMaxPngSide)
    throw Exception("png: cannot write '" + path + "': a picture of " +
                    SizeText(buffer.Width, buffer.Height) + " pixels; a PNG has 1 to " +
                    std::to_string(kMaxPngSide) + " a side");
  // Stride counts pixels, not bytes, as the comparison with Width shows, and may be larger when
  // rows are padded.
  if (buffer.Data == nullptr || buffer.Stride < buffer.Width)
    throw Exception("png: cannot write '" + path + "': buffer of " +
                    SizeText(buffer.Width, buffer.Height) + " with stride " +
                    std::to_string(buffer.Stride));
  std::vector<uint8_t> rgb(static_cast<size_t>(buffer.Width) * buffer.Height * 3);
  uint8_t* dst = rgb.data();
  for (int y = 0; y < buffer.Height; ++y) {
    const uint32_t* row = buffer.Row(y);
    for (int x = 0; x < buffer.Width; ++x) {
      *dst++ = static_cast<uint8_t>(row[x] >> 16);
      *dst++ = static_cast<uint8_t>(row[x] >> 8);
      *dst++ = static_cast<uint8_t>(row[x]);
    }
  }
  // Encoding finishes before the file is touched, so a failure here leaves whatever is at path as
  // it was.
  const std::vector<uint8_t> png =
      EncodeRgbPng(rgb.data(), buffer.Width, buffer.Height, false, path);
  try {
    WriteFileReplacing(path,
                       std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
  } catch (const Exception& e) {
    // Adds the prefix to file errors only; EncodeRgbPng's messages already carry it and are thrown
    // outside this try.
    throw Exception(std::string("png: ") + e.what());
  }
}
#else
// Keeps the function available without libpng, so WriteIcon still builds and fails only when it
// meets a 256x256 image.
std::vector<uint8_t> EncodePng(const TIconImage&) {
  throw Exception("png: this build has no PNG codec");
}
TIconImage DecodePng(std::span<const uint8_t>) {
  throw Exception("png: this build has no PNG codec");
}
void WritePng(const std::string& path, const TPixelBuffer&) {
  throw Exception("png: cannot write " + path + ": this build has no PNG codec");
}
#endif

}  // namespace bp
