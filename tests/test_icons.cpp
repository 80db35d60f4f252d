// SPDX-License-Identifier: MIT
#include "framework/icons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "framework/exceptions.h"
#include "framework/resources.h"
#include "tests/case_names.h"

using namespace bp;

// The committed icon as the build embeds it into the demo program.
extern const std::span<const std::string_view> MainIconData;

namespace {

using TBytes = std::vector<uint8_t>;

// These eight bytes open every PNG stream. The layout and committed-icon tests compare them with
// the start of an entry's data to tell a PNG from a bitmap, whose data starts with its header size
// of 40 instead.
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Alpha cycles through transparent, nearly transparent, half and opaque, and colour varies with
// position and seed, so swapped channels, flipped rows or mixed-up images all show.
TIconImage Pattern(int width, int height, uint32_t seed) {
  // Transparent pixels keep a colour of their own, so a round trip also fails if the colour under
  // zero alpha is lost.
  TIconImage image;
  image.Width = width;
  image.Height = height;
  static constexpr uint32_t kAlphas[] = {0x00, 0x01, 0x80, 0xFF, 0xFF};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint32_t r = (x * 7 + seed * 13) & 0xFF;
      const uint32_t g = (y * 5 + seed) & 0xFF;
      const uint32_t b = ((x ^ y) + seed * 31) & 0xFF;
      // The alphas are uint32_t, so 0xFF shifts into the top byte without touching a sign bit.
      // Pixel (0, 0) with seed 1 takes alpha index 1 and the channels 13, 1 and 31, which gives
      // 0x010D011F.
      image.Pixels.push_back((kAlphas[(x + 2 * y + seed) % 5] << 24) | (r << 16) | (g << 8) | b);
    }
  return image;
}

// Opaque except a transparent diagonal band.
TIconImage Cutout(int width, int height) {
  TIconImage image = Pattern(width, height, 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint32_t& p = image.Pixels[y * width + x];
      // Alpha ends up either 0 or 0xFF and the colour stays. One mask bit can therefore carry the
      // whole transparency of a pixel, which lets the mask test expect the exact original back.
      p = ((x + y) % 3 == 0 ? 0x00000000u : 0xFF000000u) | (p & 0xFFFFFF);
    }
  return image;
}

// Icon files are little-endian: the bytes 0x20 0x01 read as 0x0120. The position is not checked,
// so a caller must know that the bytes exist.
uint16_t Get16(const TBytes& b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}
uint32_t Get32(const TBytes& b, size_t at) {
  // The top byte is widened before its shift; as an int, a value of 0x80 or more would be shifted
  // into the sign bit.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
void Set16(TBytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Set32(TBytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The header takes 6 bytes and each directory entry 16, so entry 0 starts at byte 6 and entry 1 at
// byte 22. The index counts from 0, while the reader's messages count images from 1.
size_t Entry(size_t index) {
  return 6 + 16 * index;
}
// The entry holds its data's length at offset 8 and the data's position in the file at offset 12.
uint32_t EntrySize(const TBytes& b, size_t index) {
  return Get32(b, Entry(index) + 8);
}
uint32_t EntryOffset(const TBytes& b, size_t index) {
  return Get32(b, Entry(index) + 12);
}

// Width and Height go into the directory as they are and need not match Data, which the size
// mismatch and limit cases rely on. A directory byte of 0 stands for 256, which does not fit in a
// byte.
struct TRawEntry {
  uint8_t Width;
  uint8_t Height;
  TBytes Data;
};

// An icon file around data the writer would not produce (small PNGs, foreign bitmaps).
TBytes BuildIcon(const std::vector<TRawEntry>& entries) {
  // The directory gets its full size first, so the image data can be appended behind it without
  // moving any offset. The bytes not set below, among them the reserved ones, stay 0.
  TBytes out(6 + 16 * entries.size(), 0);
  Set16(out, 2, 1);
  Set16(out, 4, static_cast<uint16_t>(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    out[Entry(i)] = entries[i].Width;
    out[Entry(i) + 1] = entries[i].Height;
    Set16(out, Entry(i) + 4, 1);
    Set16(out, Entry(i) + 6, 32);
    Set32(out, Entry(i) + 8, static_cast<uint32_t>(entries[i].Data.size()));
    // The end of the file so far is where this image will start, so the offset has to be taken
    // before the data is appended. With two entries the first image lands at 6 + 32 = 38.
    Set32(out, Entry(i) + 12, static_cast<uint32_t>(out.size()));
    out.insert(out.end(), entries[i].Data.begin(), entries[i].Data.end());
  }
  return out;
}

// count directory entries that all point at one image's data.
TBytes SharedDataIcon(size_t count, uint8_t width, uint8_t height, const TBytes& data) {
  // A one-image icon supplies the header and a complete first entry, 22 bytes together; only the
  // count and the data offset need adjusting. The count must be at least 1, as that entry is
  // copied unconditionally.
  TBytes out = BuildIcon({{width, height, data}});
  const uint32_t dataAt = static_cast<uint32_t>(6 + 16 * count);
  TBytes shared(dataAt, 0);
  std::copy(out.begin(), out.begin() + 22, shared.begin());
  Set16(shared, 4, static_cast<uint16_t>(count));
  // The offset has to be set before the loop, which copies entry 0 into all the others. For 17
  // entries the data starts at 6 + 272 = 278.
  Set32(shared, Entry(0) + 12, dataAt);
  for (size_t i = 1; i < count; ++i)
    std::copy(shared.begin() + Entry(0), shared.begin() + Entry(1), shared.begin() + Entry(i));
  // Grown and copied rather than inserted: g++ 12 warns wrongly about the insert at -O3.
  shared.resize(dataAt + data.size());
  std::copy(data.begin(), data.end(), shared.begin() + dataAt);
  return shared;
}

// A file that cannot be opened gives an empty vector, not an error.
TBytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return TBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Returns the message of the exception that ReadIcon raises. The text for a successful read does
// not begin with "icon: ", so the callers' prefix checks fail when a bad icon is accepted. An
// exception of another type passes through and fails the test.
std::string ReadError(const TBytes& bytes) {
  try {
    ReadIcon(bytes);
  } catch (const Exception& e) {
    return e.what();
  }
  return "(no error)";
}

// Both sizes are checked before the pixels, so the loop cannot index past the end of either image.
// A failed ASSERT leaves only this helper, at the first differing pixel; the calling test goes on
// with its next image.
void ExpectSameImage(const TIconImage& want, const TIconImage& got, const std::string& what) {
  ASSERT_EQ(want.Width, got.Width) << what;
  ASSERT_EQ(want.Height, got.Height) << what;
  ASSERT_EQ(want.Pixels.size(), got.Pixels.size()) << what;
  for (size_t i = 0; i < want.Pixels.size(); ++i)
    ASSERT_EQ(want.Pixels[i], got.Pixels[i])
        << what << " pixel (" << i % want.Width << ", " << i / want.Width << ")";
}

// The order matters: the layout test expects the first image, the only 256x256 one, to be the PNG,
// and the committed icon must hold its images in this same sequence.
const int kAppSizes[] = {256, 128, 64, 48, 32, 16};

std::vector<TIconImage> AppSizedPatterns() {
  std::vector<TIconImage> images;
  // Each size gets its own seed, 1 to 6, so the images differ in content as well as in size.
  uint32_t seed = 1;
  for (const int size : kAppSizes)
    images.push_back(Pattern(size, size, seed++));
  return images;
}

TEST(IconRoundTrip, SixImagesComeBackExactlyInOrder) {
  const std::vector<TIconImage> images = AppSizedPatterns();
  // The set goes through both storage forms, PNG for the 256x256 image and bitmap for the five
  // smaller ones.
  const std::vector<TIconImage> read = ReadIcon(WriteIcon(images));
  ASSERT_EQ(read.size(), images.size());
  for (size_t i = 0; i < images.size(); ++i)
    ExpectSameImage(images[i], read[i], "image " + std::to_string(i + 1));
}

TEST(IconRoundTrip, OddSizesAndNonSquareImages) {
  // Widths around the 32-pixel mask padding, and 256 wide that is not 256x256 (a bitmap).
  const std::vector<TIconImage> images = {Pattern(1, 1, 9),   Pattern(31, 2, 8),
                                          Pattern(33, 17, 7), Pattern(255, 3, 6),
                                          Pattern(256, 5, 5), Pattern(7, 256, 4)};
  // A mask row is padded to whole 32-bit units: widths 1 and 31 take 4 bytes, 33 takes 8. The
  // sides of 256 also test the directory byte that wraps to 0.
  const std::vector<TIconImage> read = ReadIcon(WriteIcon(images));
  ASSERT_EQ(read.size(), images.size());
  for (size_t i = 0; i < images.size(); ++i)
    ExpectSameImage(images[i], read[i], "image " + std::to_string(i + 1));
}

TEST(IconLayout, HeaderDirectoryAndImageData) {
  const std::vector<TIconImage> images = AppSizedPatterns();
  const TBytes bytes = WriteIcon(images);
  ASSERT_GE(bytes.size(), 6u + 16 * 6);
  // Reserved word 0, resource type 1 for an icon, then the count of 6, each as two little-endian
  // bytes.
  EXPECT_EQ(TBytes(bytes.begin(), bytes.begin() + 6), (TBytes{0, 0, 1, 0, 6, 0}));

  uint32_t expectedOffset = 6 + 16 * 6;
  for (size_t i = 0; i < images.size(); ++i) {
    SCOPED_TRACE("entry " + std::to_string(i + 1));
    const size_t e = Entry(i);
    const uint32_t side = static_cast<uint32_t>(kAppSizes[i]);
    // A side of 256 leaves 0 here; the smaller sides are stored unchanged.
    EXPECT_EQ(bytes[e], side & 0xFF);
    EXPECT_EQ(bytes[e + 1], side & 0xFF);
    EXPECT_EQ(bytes[e + 2], 0) << "colour count";
    EXPECT_EQ(bytes[e + 3], 0) << "reserved";
    EXPECT_EQ(Get16(bytes, e + 4), 1) << "planes";
    EXPECT_EQ(Get16(bytes, e + 6), 32) << "bit count";
    const uint32_t offset = EntryOffset(bytes, i);
    const uint32_t size = EntrySize(bytes, i);
    EXPECT_EQ(offset, expectedOffset) << "images follow each other in order";
    // The sum is made in 64 bits so that it cannot wrap. The assertion must come before the reads
    // below, which use the offset unchecked.
    ASSERT_LE(uint64_t{offset} + size, bytes.size());
    expectedOffset = offset + size;

    const bool png =
        std::equal(std::begin(kPngSignature), std::end(kPngSignature), bytes.begin() + offset);
    // A PNG has no bitmap header or mask, so the remaining checks do not apply to it. The expected
    // offset has already moved on, so skipping them does not upset the next entry.
    if (i == 0) {
      EXPECT_TRUE(png) << "the 256x256 image is stored as PNG";
      continue;
    }
    ASSERT_FALSE(png);
    // One bit per pixel, rounded up to 4 bytes: 48 pixels give 79 / 32 * 4 = 8 bytes a row. For
    // the 16-pixel image the whole entry is 40 + 1024 + 64 = 1128 bytes.
    const uint32_t maskStride = (side + 31) / 32 * 4;
    EXPECT_EQ(size, 40 + side * side * 4 + maskStride * side);
    EXPECT_EQ(Get32(bytes, offset), 40u) << "header size";
    EXPECT_EQ(Get32(bytes, offset + 4), side);
    EXPECT_EQ(Get32(bytes, offset + 8), 2 * side) << "height counts the mask";
    EXPECT_EQ(Get16(bytes, offset + 12), 1) << "planes";
    EXPECT_EQ(Get16(bytes, offset + 14), 32) << "bit count";
    EXPECT_EQ(Get32(bytes, offset + 16), 0u) << "BI_RGB";

    // Bottom-up BGRA: the first stored pixel is the image's bottom-left one.
    const uint32_t bottomLeft = images[i].Pixels[(side - 1) * side];
    // Reading the four bytes B, G, R, A as a little-endian number gives back the 0xAARRGGBB value
    // that TIconImage holds, so the two compare directly.
    EXPECT_EQ(Get32(bytes, offset + 40), bottomLeft);
    // The mask's first row is the bottom row too; bit 7 of its first byte is pixel 0.
    const size_t maskAt = offset + 40 + side * side * 4;
    for (uint32_t x = 0; x < side; ++x) {
      // Only alpha 0 sets the mask bit. The pattern's alpha of 0x01 catches a writer that treats
      // nearly transparent pixels as transparent.
      const bool transparent = (images[i].Pixels[(side - 1) * side + x] >> 24) == 0;
      EXPECT_EQ(((bytes[maskAt + x / 8] >> (7 - x % 8)) & 1) != 0, transparent) << "x " << x;
    }
  }
  // Together with the offset check in the loop, this shows that there are no gaps between the
  // images and nothing after the last one.
  EXPECT_EQ(expectedOffset, bytes.size());
}

// Bitmaps from tools that know no alpha carry zero alpha; their mask says what is transparent.
TEST(IconBitmap, ZeroAlphaTakesTransparencyFromMask) {
  // With 20 pixels a mask row uses 20 of its 32 bits, so a reader that ignores the padding goes
  // wrong from the second stored row on.
  const TIconImage cutout = Cutout(20, 9);
  TBytes bytes = WriteIcon(std::span(&cutout, 1));
  // The pixels follow the 40-byte header, and alpha is the last of each pixel's four bytes. Rows
  // of 32-bit pixels need no padding, so one running index reaches them all.
  const uint32_t pixelsAt = EntryOffset(bytes, 0) + 40;
  for (int i = 0; i < 20 * 9; ++i)
    bytes[pixelsAt + i * 4 + 3] = 0;
  // The mask written from the original alpha is still intact, so the reader can restore both 0 and
  // 0xFF from it.
  const std::vector<TIconImage> read = ReadIcon(bytes);
  ASSERT_EQ(read.size(), 1u);
  ExpectSameImage(cutout, read[0], "masked bitmap");
}

TEST(IconBitmap, AlphaChannelWinsOverMask) {
  // The opaque pixels leave nonzero values in the alpha channel, which is what makes the reader
  // trust it. The inverted mask bits below would change the result if they were used.
  const TIconImage cutout = Cutout(16, 16);
  TBytes bytes = WriteIcon(std::span(&cutout, 1));
  const uint32_t maskAt = EntryOffset(bytes, 0) + 40 + 16 * 16 * 4;
  for (int i = 0; i < 2 * 16; ++i)
    bytes[maskAt + i] ^= 0xFF;
  ExpectSameImage(cutout, ReadIcon(bytes)[0], "alpha bitmap");
}

TEST(IconPng, SmallPngEntriesAreRead) {
  const TIconImage small = Pattern(8, 6, 2);
  // WriteIcon stores an image of this size as a bitmap, so the PNG entry has to be put together by
  // hand.
  const std::vector<TIconImage> read = ReadIcon(BuildIcon({{8, 6, EncodePng(small)}}));
  ASSERT_EQ(read.size(), 1u);
  ExpectSameImage(small, read[0], "PNG entry");
}

TEST(IconCommitted, ApplicationIconHasSixOpaqueRaisedImages) {
  const TBytes bytes = ReadFile(BP_SOURCE_DIR "/resources/borderpanel.ico");
  ASSERT_FALSE(bytes.empty()) << "resources/borderpanel.ico is missing";
  const std::vector<TIconImage> images = ReadIcon(bytes);
  ASSERT_EQ(images.size(), std::size(kAppSizes));
  for (size_t i = 0; i < images.size(); ++i) {
    SCOPED_TRACE("image " + std::to_string(i + 1));
    const TIconImage& image = images[i];
    EXPECT_EQ(image.Width, kAppSizes[i]);
    EXPECT_EQ(image.Height, kAppSizes[i]);
    for (const uint32_t p : image.Pixels)
      ASSERT_EQ(p >> 24, 0xFFu);
    // Raised: the top-left corner is lighter than the bottom-right one.
    auto brightness = [](uint32_t p) { return (p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF); };
    // The first pixel is the top-left one and the last the bottom-right, as TIconImage keeps its
    // rows from the top down. Brightness is the plain sum of the three channels.
    EXPECT_GT(brightness(image.Pixels.front()), brightness(image.Pixels.back()));
  }
  EXPECT_TRUE(std::equal(std::begin(kPngSignature), std::end(kPngSignature),
                         bytes.begin() + EntryOffset(bytes, 0)));
}

TEST(IconCommitted, EmbeddedCopyIsTheFileInEqualPieces) {
  const TBytes bytes = ReadFile(BP_SOURCE_DIR "/resources/borderpanel.ico");
  // An assertion rather than an expectation, because the piece size below is worked out from this
  // same count.
  ASSERT_EQ(MainIconData.size(), 82u);
  std::string joined;
  for (const std::string_view piece : MainIconData)
    joined += piece;
  // The pieces carry their lengths, so zero bytes inside the icon survive the joining. A mismatch
  // reports the two sizes instead of printing both contents.
  EXPECT_TRUE(TBytes(joined.begin(), joined.end()) == bytes)
      << "embedded " << joined.size() << " bytes, file " << bytes.size();
  // The division rounds down and the last piece takes the remainder, so the loop leaves it out. A
  // file of 1000 bytes would give 81 pieces of 12 and a last one of 28.
  const size_t share = bytes.size() / 82;
  for (size_t i = 0; i + 1 < MainIconData.size(); ++i)
    EXPECT_EQ(MainIconData[i].size(), share);
}

// The pieces lie one after another, so that the resource list views them rather than copying
// the icon.
TEST(IconCommitted, EmbeddedPiecesAreViewedAsOne) {
  // Each piece must end exactly where the next begins; otherwise no single view could cover them
  // all.
  for (size_t i = 0; i + 1 < MainIconData.size(); ++i)
    ASSERT_EQ(MainIconData[i].data() + MainIconData[i].size(), MainIconData[i + 1].data()) << i;
  TLResourceList list;
  list.Add("MAINICON", "ICO", MainIconData, TResourceBytes::Static);
  // An equal address shows that the list did not copy the bytes, and the size check below that the
  // view reaches past the first piece to the end of the icon.
  EXPECT_EQ(list[0].Value.data(), MainIconData.front().data());
  EXPECT_EQ(list[0].Value.size(), ReadFile(BP_SOURCE_DIR "/resources/borderpanel.ico").size());
}

TEST(IconWrite, RejectsWhatAnIconCannotHold) {
  TIconImage wrongCount = Pattern(4, 4, 1);
  wrongCount.Pixels.pop_back();
  // No images at all, a side over 256, a default image behind a valid one, and a 4x4 image with 15
  // pixels. The third case shows that checking does not stop at the first image.
  const std::vector<std::vector<TIconImage>> cases = {
      {}, {Pattern(257, 1, 1)}, {Pattern(16, 16, 1), TIconImage{}}, {wrongCount}};
  for (const auto& images : cases) {
    try {
      WriteIcon(images);
      ADD_FAILURE() << "accepted " << images.size() << " images";
    } catch (const Exception& e) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      EXPECT_EQ(std::string(e.what()).rfind("icon:", 0), 0u) << e.what();
    }
  }
}

TEST(Png, EncodeDecodeKeepsStraightAlpha) {
  // Premultiplying would destroy the colour of the pixels with alpha 0 and 0x01, so an exact match
  // shows that the channels are stored as they are.
  const TIconImage image = Pattern(37, 11, 4);
  ExpectSameImage(image, DecodePng(EncodePng(image)), "PNG");
}

TEST(Png, WritePngHonoursStrideAndDropsTopByte) {
  // Rows are 5 pixels apart but only 3 wide. The two spare pixels of each row keep their fill
  // value, and a writer that ignored the stride would put them into the picture.
  std::vector<uint32_t> pixels(5 * 3, 0xAB000000u);
  TPixelBuffer buffer{pixels.data(), 3, 3, 5};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x)
      buffer.At(x, y) = static_cast<uint32_t>(0x10203 * (x + 3 * y + 1));
  const std::string path = testing::TempDir() + "test_icons_write.png";
  WritePng(path, buffer);
  const TIconImage read = DecodePng(ReadFile(path));
  // The file goes before the assertions, so a failing one does not leave it behind.
  std::remove(path.c_str());
  ASSERT_EQ(read.Width, 3);
  ASSERT_EQ(read.Height, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(read.Pixels[y * 3 + x], 0xFF000000u | (buffer.At(x, y) & 0xFFFFFF));
}

TEST(Png, BadInputRaises) {
  EXPECT_THROW(DecodePng(TBytes{1, 2, 3}), Exception);
  TBytes png = EncodePng(Pattern(4, 4, 1));
  png.resize(png.size() / 2);
  EXPECT_THROW(DecodePng(png), Exception);
  EXPECT_THROW(EncodePng(TIconImage{}), Exception);
  EXPECT_THROW(WritePng(testing::TempDir() + "none.png", TPixelBuffer{}), Exception);
  // This buffer is valid, so only the missing directory can make the last call raise.
  std::vector<uint32_t> pixel(1);
  EXPECT_THROW(WritePng("/nonexistent-dir/x.png", TPixelBuffer{pixel.data(), 1, 1, 1}), Exception);
}

// A 16x16 bitmap (image 1, data at byte 38) and a 256x256 PNG (image 2).
TBytes BaseIcon() {
  // The cutout is stored as a bitmap of 1128 bytes at 38 to 1165, and the PNG follows at 1166. The
  // byte positions in the expected messages depend on this layout and change with the sizes here.
  const std::vector<TIconImage> images = {Cutout(16, 16), Pattern(256, 256, 5)};
  return WriteIcon(images);
}

// Header and two entries: 6 + 2 * 16. Field offsets within the bitmap header are added to it, so
// the bit depth at 14 is reported as byte 52.
constexpr uint32_t kBitmapAt = 38;

// Make is a function, so the damaged icon is built when its test runs and not while the table is
// initialised.
struct TMalformedCase {
  const char* Name;
  std::function<TBytes()> Make;
  const char* Message;  // a part of the expected message after "icon: "
};

TBytes Patched(const std::function<void(TBytes&)>& patch) {
  // The base icon is encoded once and then copied for each case, so no patch can affect another.
  static const TBytes base = BaseIcon();
  TBytes bytes = base;
  patch(bytes);
  return bytes;
}

// Most cases damage a single field, so that the intended check is the one that reports. Positions
// follow from the layout: a bitmap entry cut to 20 bytes ends at 38 + 20 = 58, and one cut to 40 +
// 1024 + 63 at 1165. Setting byte 1 reads as 256 because the reserved word is little-endian.
const TMalformedCase kMalformed[] = {
    {"Empty", [] { return TBytes{}; }, "header truncated at byte 0"},
    {"TruncatedHeader", [] { return Patched([](TBytes& b) { b.resize(5); }); },
     "header truncated at byte 5"},
    {"ReservedNotZero", [] { return Patched([](TBytes& b) { b[1] = 1; }); },
     "reserved field at byte 0 is 256"},
    {"CursorType", [] { return Patched([](TBytes& b) { b[2] = 2; }); },
     "resource type at byte 2 is 2"},
    {"CountZero", [] { return Patched([](TBytes& b) { Set16(b, 4, 0); }); },
     "image count at byte 4 is 0"},
    {"TruncatedDirectory", [] { return Patched([](TBytes& b) { b.resize(30); }); },
     "directory of 2 entries truncated at byte 30"},
    {"CountBeyondDirectory", [] { return Patched([](TBytes& b) { Set16(b, 4, 0xFFFF); }); },
     "directory of 65535 entries truncated"},
    {"EntryPastEnd",
     [] { return Patched([](TBytes& b) { Set32(b, Entry(1) + 12, b.size() - 10); }); },
     "image 2: data at bytes"},
    {"SizeOverflowsOffset",
     [] {
       return Patched([](TBytes& b) {
         // The end is 0xFFFFFFF0 + 0x20 = 4294967312. In 32 bits it would wrap to 16 and seem to
         // lie within the file, so the reader has to add in 64 bits.
         Set32(b, Entry(1) + 8, 0x20);
         Set32(b, Entry(1) + 12, 0xFFFFFFF0u);
       });
     },
     "to 4294967312 (entry at byte 22) lies past the end"},
    {"HugeSize", [] { return Patched([](TBytes& b) { Set32(b, Entry(0) + 8, 0xFFFFFFFFu); }); },
     "image 1: data at bytes 38 to 4294967333"},
    {"DataInDirectory", [] { return Patched([](TBytes& b) { Set32(b, Entry(0) + 12, 6); }); },
     "image 1: data at byte 6 (entry at byte 6) overlaps the directory ending at byte 38"},
    {"CorruptPng",
     [] {
       // In a PNG, 8 signature bytes and the 8-byte length and type of IHDR come before the width,
       // which is at 16 to 19. The flipped bit no longer agrees with the chunk's checksum.
       return Patched([](TBytes& b) { b[EntryOffset(b, 1) + 17] ^= 0x40; });  // IHDR width, CRC
     },
     "image 2: PNG at byte"},
    {"TruncatedPng", [] { return Patched([](TBytes& b) { Set32(b, Entry(1) + 8, 100); }); },
     "image 2: PNG at byte"},
    {"PngWithoutIend",
     [] { return Patched([](TBytes& b) { Set32(b, Entry(1) + 8, EntrySize(b, 1) - 12); }); },
     "before the IEND chunk"},
    {"PngChunkPastData",
     [] {
       return Patched([](TBytes& b) {
         const auto idat = std::search(b.begin() + EntryOffset(b, 1), b.end(), std::begin("IDAT"),
                                       std::begin("IDAT") + 4);
         // A chunk's length stands in the four bytes before its type. Set32 writes the low byte
         // first, so the constant is given reversed and the file holds 7F FF FF F0.
         Set32(b, idat - b.begin() - 4, 0xF0FFFF7Fu);  // big-endian 0x7FFFFFF0
       });
     },
     "chunk IDAT at byte"},
    {"PngSizeMismatch", [] { return Patched([](TBytes& b) { b[Entry(1)] = 128; }); },
     "image 2: directory says 128x256 but the image is 256x256"},
    {"PngTooLarge",
     [] {
       // WriteIcon refuses sides over 256, so this icon is built by hand. The directory byte
       // cannot express 1100; the size in the message comes from the PNG.
       return BuildIcon({{0, 2, EncodePng(Pattern(1100, 2, 1))}});
     },
     "image 1: size 1100x2 is larger than 1024x1024"},
    {"PixelBudget",
     [] {
       // One image holds 1048576 pixels, so sixteen fill the budget of 16777216 exactly and the
       // seventeenth exceeds it. Sharing the data keeps the file small, and the first sixteen must
       // pass although their directory bytes are 0.
       return SharedDataIcon(17, 0, 0,
                             EncodePng(TIconImage{1024, 1024, std::vector<uint32_t>(1024 * 1024)}));
     },
     "image 17: the images hold more than 16777216 pixels"},
    {"BitmapHeaderTruncated", [] { return Patched([](TBytes& b) { Set32(b, Entry(0) + 8, 20); }); },
     "image 1: bitmap header truncated at byte 58"},
    {"BitmapCoreHeader", [] { return Patched([](TBytes& b) { Set32(b, kBitmapAt, 12); }); },
     "image 1: bitmap header size 12 at byte 38 is less than 40"},
    {"BitmapHeaderPastData", [] { return Patched([](TBytes& b) { Set32(b, kBitmapAt, 5000); }); },
     "image 1: bitmap header truncated at byte 1166"},
    {"BitDepth8", [] { return Patched([](TBytes& b) { Set16(b, kBitmapAt + 14, 8); }); },
     "image 1: bit depth 8 at byte 52 is not supported"},
    {"BitDepth24", [] { return Patched([](TBytes& b) { Set16(b, kBitmapAt + 14, 24); }); },
     "image 1: bit depth 24 at byte 52 is not supported"},
    {"Bitfields", [] { return Patched([](TBytes& b) { Set32(b, kBitmapAt + 16, 3); }); },
     "image 1: compression 3 at byte 54 is not supported"},
    {"BitmapWidthZero", [] { return Patched([](TBytes& b) { Set32(b, kBitmapAt + 4, 0); }); },
     "image 1: bitmap width 0 at byte 42 is out of range"},
    {"BitmapAbsurdWidth", [] { return Patched([](TBytes& b) { Set32(b, kBitmapAt + 4, 5000); }); },
     "image 1: bitmap width 5000 at byte 42 is out of range"},
    {"BitmapHeightOdd", [] { return Patched([](TBytes& b) { Set32(b, kBitmapAt + 8, 33); }); },
     "image 1: bitmap height 33 at byte 46 is not twice"},
    {"BitmapTopDown",
     [] { return Patched([](TBytes& b) { Set32(b, kBitmapAt + 8, static_cast<uint32_t>(-32)); }); },
     "image 1: bitmap height -32 at byte 46 is not twice"},
    {"BitmapHeightNotDoubled",
     [] { return Patched([](TBytes& b) { Set32(b, kBitmapAt + 8, 16); }); },
     "image 1: directory says 16x16 but the image is 16x8"},
    {"BitmapWidthMismatch", [] { return Patched([](TBytes& b) { b[Entry(0)] = 32; }); },
     "image 1: directory says 32x16 but the image is 16x16"},
    {"ColourTableTooLarge",
     [] { return Patched([](TBytes& b) { Set32(b, kBitmapAt + 32, 100000); }); },
     "image 1: colour table of 100000 entries at byte 70"},
    {"ColourTablePushesPixelsOut",
     [] { return Patched([](TBytes& b) { Set32(b, kBitmapAt + 32, 256); }); },
     "image 1: pixel data truncated at byte 1166"},
    {"PixelsTruncated",
     [] { return Patched([](TBytes& b) { Set32(b, Entry(0) + 8, 40 + 1000); }); },
     "image 1: pixel data truncated at byte 1078"},
    {"MaskTruncated",
     [] { return Patched([](TBytes& b) { Set32(b, Entry(0) + 8, 40 + 1024 + 63); }); },
     "image 1: AND mask truncated at byte 1165"},
};

class IconMalformed : public testing::TestWithParam<TMalformedCase> {};

TEST_P(IconMalformed, RaisesWithWhatAndWhere) {
  const std::string message = ReadError(GetParam().Make());
  // The prefix shows that the error was raised as an icon error; the text below then pins down
  // which check raised it and where.
  EXPECT_EQ(message.rfind("icon: ", 0), 0u) << message;
  EXPECT_NE(message.find(GetParam().Message), std::string::npos) << message;
}

// The case name becomes part of the test's name, so it must be unique and made of characters that
// gtest accepts there.
INSTANTIATE_TEST_SUITE_P(Cases, IconMalformed, testing::ValuesIn(kMalformed),
                         [](const auto& param) { return std::string(param.param.Name); });

// A 16x3 bitmap and a 5x4 PNG, small enough to damage at every byte.
TBytes SmallIcon() {
  const TIconImage bitmapImage = Cutout(16, 3);
  const TBytes bitmapIcon = WriteIcon(std::span(&bitmapImage, 1));
  // Skipping 22 bytes drops the header and the single directory entry, which leaves the bare
  // bitmap: 40 + 192 + 12 = 244 bytes.
  return BuildIcon({{16, 3, TBytes(bitmapIcon.begin() + 22, bitmapIcon.end())},
                    {5, 4, EncodePng(Pattern(5, 4, 2))}});
}

// Every shortened image (entry size cut anywhere) and every shortened file raises an icon error.
TEST(IconRobustness, EveryTruncationRaises) {
  const TBytes bytes = SmallIcon();
  // The undamaged icon must read, or the errors below could have a cause other than the cut.
  ASSERT_EQ(ReadIcon(bytes).size(), 2u);
  for (size_t entry = 0; entry < 2; ++entry) {
    const uint32_t full = EntrySize(bytes, entry);
    for (uint32_t size = 0; size < full; ++size) {
      TBytes cut = bytes;
      // Only the directory's size changes while the bytes stay in the file, so the reader must
      // respect the entry's own end. The message has to name the image that was cut.
      Set32(cut, Entry(entry) + 8, size);
      const std::string message = ReadError(cut);
      ASSERT_EQ(message.rfind("icon: image " + std::to_string(entry + 1) + ": ", 0), 0u)
          << "size " << size << ": " << message;
    }
  }
  // A shortened file may fail in the header, the directory or an image, so just the common prefix
  // is checked. Length 0 is included, the full length is not.
  for (size_t length = 0; length < bytes.size(); ++length) {
    const std::string message = ReadError(TBytes(bytes.begin(), bytes.begin() + length));
    ASSERT_EQ(message.rfind("icon: ", 0), 0u) << "length " << length << ": " << message;
  }
}

// A damaged byte anywhere either still reads or raises an icon error; sanitizer builds also see
// any read past the data.
TEST(IconRobustness, DamagedBytesReadOrRaise) {
  const TBytes bytes = SmallIcon();
  for (const uint8_t value : {0x00, 0xFF, 0x80}) {
    for (size_t at = 0; at < bytes.size(); ++at) {
      TBytes damaged = bytes;
      // Some bytes already have this value; the icon is then unchanged and simply reads.
      damaged[at] = value;
      try {
        // An icon that is still accepted must have as many pixels as its size says. The product is
        // formed in size_t so that it cannot overflow an int.
        for (const TIconImage& image : ReadIcon(damaged))
          ASSERT_EQ(image.Pixels.size(), static_cast<size_t>(image.Width) * image.Height);
      } catch (const Exception& e) {
        ASSERT_EQ(std::string(e.what()).rfind("icon: ", 0), 0u) << e.what();
      }
    }
  }
}

}  // namespace
