// The run writer: every run, copy and comparison of a length about the widths of the stores (4,
// 8 and 16 pixels), from every place within a 64-byte line, gives exactly its pixels and touches
// none around them, with the widest stores the processor has and with the plain ones.
#include "framework/pixel_runs.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint32_t KAround = 0x00ABCDEF;
constexpr uint32_t KInk = 0x00123456;
constexpr int KLengths[] = {1,  2,  3,  4,  5,  7,  8,  9,  12, 15,
                            16, 17, 24, 31, 32, 33, 47, 48, 49, 100};

// Rows of 160 pixels, 64-byte aligned, that runs are written into at offsets 0 to 15 from
// column 20; what lies around them must stay KAround.
struct TRows {
  static constexpr int KStride = 160, KHeight = 4;
  alignas(64) uint32_t Pixels[KStride * KHeight];
  TRows() { std::fill(std::begin(Pixels), std::end(Pixels), KAround); }
  ::testing::AssertionResult Are(int at, int width, int height, auto expected) const {
    for (int y = 0; y < KHeight; ++y)
      for (int x = 0; x < KStride; ++x) {
        const bool in = y >= 1 && y < 1 + height && x >= at && x < at + width;
        const uint32_t want = in ? expected(x - at, y - 1) : KAround;
        if (Pixels[y * KStride + x] != want)
          return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex
                                               << Pixels[y * KStride + x] << ", not " << want;
      }
    return ::testing::AssertionSuccess();
  }
  uint32_t* At(int x, int y) { return Pixels + y * KStride + x; }
};

class PixelRunsTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { SetWidePixelStores(GetParam()); }
  void TearDown() override { SetWidePixelStores(true); }
};

TEST_P(PixelRunsTest, RunsRowsAndCopiesWriteExactlyTheirPixels) {
  std::vector<uint32_t> source(100 * 3);
  for (size_t i = 0; i < source.size(); ++i)
    source[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
  for (int n : KLengths)
    for (int at = 20; at < 36; ++at) {
      SCOPED_TRACE(::testing::Message() << n << " from " << at);
      TRows run, rows, copy;
      FillPixelRun(run.At(at, 1), n, KInk);
      EXPECT_TRUE(run.Are(at, n, 1, [](int, int) { return KInk; }));
      FillPixelRows(rows.At(at, 1), TRows::KStride, n, 2, KInk);
      EXPECT_TRUE(rows.Are(at, n, 2, [](int, int) { return KInk; }));
      CopyPixelRows(copy.At(at, 1), TRows::KStride, source.data(), 100, n, 3);
      EXPECT_TRUE(copy.Are(at, n, 3, [&](int x, int y) { return source[y * 100 + x]; }));
    }
}

TEST_P(PixelRunsTest, RowsAreOneValueUntilAnyPixelDiffers) {
  for (int n : KLengths)
    for (int at = 20; at < 36; ++at) {
      SCOPED_TRACE(::testing::Message() << n << " from " << at);
      TRows rows;
      FillPixelRows(rows.At(at, 1), TRows::KStride, n, 2, KInk);
      EXPECT_TRUE(PixelRowsAre(rows.At(at, 1), TRows::KStride, n, 2, KInk));
      // Each pixel of the rows, and the pixels just beside them, which do not count.
      for (int y = 1; y < 3; ++y)
        for (int x = at - 1; x <= at + n; ++x) {
          const uint32_t kept = *rows.At(x, y);
          *rows.At(x, y) = KInk ^ 1;
          const bool inside = x >= at && x < at + n;
          EXPECT_EQ(PixelRowsAre(rows.At(at, 1), TRows::KStride, n, 2, KInk), !inside)
              << x << ", " << y;
          *rows.At(x, y) = kept;
        }
    }
}

TEST_P(PixelRunsTest, NothingIsWrittenForNoPixels) {
  TRows rows;
  FillPixelRun(rows.At(20, 1), 0, KInk);
  FillPixelRun(rows.At(20, 1), -5, KInk);
  FillPixelRows(rows.At(20, 1), TRows::KStride, 10, 0, KInk);
  FillPixelRows(rows.At(20, 1), TRows::KStride, 0, 2, KInk);
  CopyPixelRows(rows.At(20, 1), TRows::KStride, nullptr, 0, 0, 2);
  EXPECT_TRUE(rows.Are(0, 0, 0, [](int, int) { return KInk; }));
  EXPECT_TRUE(PixelRowsAre(rows.At(20, 1), TRows::KStride, 0, 2, KInk));
}

// Wide: the widest stores the processor has (WidePixelStoreKind names them); plain: the stores of
// every processor.
INSTANTIATE_TEST_SUITE_P(Stores, PixelRunsTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& stores) {
                           return stores.param ? "Wide" : "Plain";
                         });

}  // namespace
