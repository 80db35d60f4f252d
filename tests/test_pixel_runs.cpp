// SPDX-License-Identifier: MIT
// The run writer: every run, copy and comparison of a length about the widths of the stores (4,
// 8 and 16 pixels), from every place within a 64-byte line, gives exactly its pixels and touches
// none around them, with every kind of store the processor has.
#include "framework/pixel_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/canvas.h"

using namespace bp;

namespace {

constexpr uint32_t kAround = 0x00ABCDEF;
constexpr uint32_t kInk = 0x00123456;
constexpr int kLengths[] = {1,  2,  3,  4,  5,  7,  8,  9,  12, 15,
                            16, 17, 24, 31, 32, 33, 47, 48, 49, 100};

// Rows of 160 pixels, 64-byte aligned, that runs are written into at offsets 0 to 15 from
// column 20; what lies around them must stay kAround.
struct TRows {
  static constexpr int kStride = 160, kHeight = 4;
  alignas(64) uint32_t Pixels[kStride * kHeight];
  TRows() { std::fill(std::begin(Pixels), std::end(Pixels), kAround); }
  ::testing::AssertionResult Are(int at, int width, int height, auto expected) const {
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kStride; ++x) {
        const bool in = y >= 1 && y < 1 + height && x >= at && x < at + width;
        const uint32_t want = in ? expected(x - at, y - 1) : kAround;
        if (Pixels[y * kStride + x] != want)
          return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex
                                               << Pixels[y * kStride + x] << ", not " << want;
      }
    return ::testing::AssertionSuccess();
  }
  uint32_t* At(int x, int y) { return Pixels + y * kStride + x; }
};

std::vector<std::string> Kinds() {
  const std::vector<const char*> kinds = PixelStoreKinds();
  return {kinds.begin(), kinds.end()};
}

class PixelRunsTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { ASSERT_TRUE(SelectPixelStores(GetParam())); }
  void TearDown() override { SetWidePixelStores(true); }
};

TEST_P(PixelRunsTest, RunsRowsAndCopiesWriteExactlyTheirPixels) {
  std::vector<uint32_t> source(100 * 3);
  for (size_t i = 0; i < source.size(); ++i)
    source[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
  for (int n : kLengths)
    for (int at = 20; at < 36; ++at) {
      SCOPED_TRACE(::testing::Message() << n << " from " << at);
      TRows run, rows, copy;
      FillPixelRun(run.At(at, 1), n, kInk);
      EXPECT_TRUE(run.Are(at, n, 1, [](int, int) { return kInk; }));
      FillPixelRows(rows.At(at, 1), TRows::kStride, n, 2, kInk);
      EXPECT_TRUE(rows.Are(at, n, 2, [](int, int) { return kInk; }));
      CopyPixelRows(copy.At(at, 1), TRows::kStride, source.data(), 100, n, 3);
      EXPECT_TRUE(copy.Are(at, n, 3, [&](int x, int y) { return source[y * 100 + x]; }));
    }
}

TEST_P(PixelRunsTest, RowsAreOneValueUntilAnyPixelDiffers) {
  for (int n : kLengths)
    for (int at = 20; at < 36; ++at) {
      SCOPED_TRACE(::testing::Message() << n << " from " << at);
      TRows rows;
      FillPixelRows(rows.At(at, 1), TRows::kStride, n, 2, kInk);
      EXPECT_TRUE(PixelRowsAre(rows.At(at, 1), TRows::kStride, n, 2, kInk));
      // Each pixel of the rows, and the pixels just beside them, which do not count.
      for (int y = 1; y < 3; ++y)
        for (int x = at - 1; x <= at + n; ++x) {
          const uint32_t kept = *rows.At(x, y);
          *rows.At(x, y) = kInk ^ 1;
          const bool inside = x >= at && x < at + n;
          EXPECT_EQ(PixelRowsAre(rows.At(at, 1), TRows::kStride, n, 2, kInk), !inside)
              << x << ", " << y;
          *rows.At(x, y) = kept;
        }
    }
}

TEST_P(PixelRunsTest, NothingIsWrittenForNoPixels) {
  TRows rows;
  FillPixelRun(rows.At(20, 1), 0, kInk);
  FillPixelRun(rows.At(20, 1), -5, kInk);
  FillPixelRows(rows.At(20, 1), TRows::kStride, 10, 0, kInk);
  FillPixelRows(rows.At(20, 1), TRows::kStride, 0, 2, kInk);
  CopyPixelRows(rows.At(20, 1), TRows::kStride, nullptr, 0, 0, 2);
  EXPECT_TRUE(rows.Are(0, 0, 0, [](int, int) { return kInk; }));
  EXPECT_TRUE(PixelRowsAre(rows.At(20, 1), TRows::kStride, 0, 2, kInk));
}

// Columns written together: each pixel of a column in its colour, nothing else touched, in groups
// of every size about the widths of the stores, down to the buffer's last pixel (the buffer is
// exactly as large as its pixels, so that a store past its end shows under the address sanitizer).
TEST_P(PixelRunsTest, ColumnsWriteExactlyTheirPixels) {
  struct TCase {
    const char* Name;
    std::vector<TPixelColumn> Columns;
  };
  // A border's rings down the left and right sides: column k from row k + 1 to H - 1 - k.
  auto rings = [](int from, int count, int step) {
    std::vector<TPixelColumn> c;
    for (int k = 0; k < count; ++k)
      c.push_back({from + step * k, k + 1, 30 - k, 0x100000u * static_cast<uint32_t>(k + 1)});
    return c;
  };
  std::vector<TCase> cases = {
      {"one", {{5, 2, 9, kInk}}},
      {"six rings, left", rings(0, 6, 1)},
      {"six rings, right, leftwards", rings(39, 6, -1)},
      {"nine apart by two", rings(1, 9, 2)},
      {"twenty together", rings(10, 20, 1)},
      {"at the last pixel", {{39, 0, 32, kInk}, {38, 31, 32, 0x222222}}},
      {"two far apart", {{0, 0, 5, kInk}, {35, 3, 32, 0x333333}}},
      // The last row's lanes ending at the buffer's end, and one pixel past it.
      {"eight lanes to the end", {{32, 28, 32, kInk}}},
      {"eight lanes past the end", {{33, 28, 32, kInk}}},
      {"sixteen lanes to the end", {{24, 28, 32, kInk}, {39, 30, 32, 0x222222}}},
      {"sixteen lanes past the end", {{25, 28, 32, kInk}, {39, 30, 32, 0x222222}}},
  };
  std::vector<TPixelColumn> many = rings(0, 40, 1);  // more than one call's worth
  for (TPixelColumn& c : many)
    c.Top = 0;
  cases.push_back({"forty", many});
  std::vector<TPixelColumn> last = rings(30, 10, 1);  // the lanes of the last rows past the end
  for (TPixelColumn& c : last)
    c.Bottom = 32;
  cases.push_back({"ten down to the last row and pixel", last});
  constexpr int kW = 40, kH = 32;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<uint32_t> buffer(kW * kH, kAround);
    FillPixelColumns(buffer.data(), kW, buffer.data() + buffer.size(), c.Columns.data(),
                     static_cast<int>(c.Columns.size()));
    std::vector<uint32_t> expected(kW * kH, kAround);
    for (const TPixelColumn& col : c.Columns)
      for (int y = col.Top; y < col.Bottom; ++y)
        expected[y * kW + col.X] = col.Pixel;
    ASSERT_EQ(buffer, expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, PixelRunsTest, ::testing::ValuesIn(Kinds()),
                         [](const ::testing::TestParamInfo<std::string>& kind) {
                           return kind.param;
                         });

// The kinds tested are those the processor has: none of them may go missing unseen.
TEST(PixelStoreKinds, EveryKindTheProcessorHasIsListedAndChosenByName) {
  const std::vector<std::string> kinds = Kinds();
  auto listed = [&](const std::string& kind) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
  };
#if defined(__x86_64__) && defined(__GNUC__)
  __builtin_cpu_init();
  EXPECT_EQ(listed("avx2"), __builtin_cpu_supports("avx2") != 0);
  EXPECT_EQ(listed("avx512"),
            __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512vl") != 0);
#endif
  ASSERT_GE(kinds.size(), 2u);
  EXPECT_EQ(kinds[kinds.size() - 2], "libc");
  EXPECT_EQ(kinds.back(), "plain");
  EXPECT_EQ(kinds.front(), WidePixelStoreKind());

  for (const std::string& kind : kinds) {
    ASSERT_TRUE(SelectPixelStores(kind));
    EXPECT_EQ(PixelStoreKind(), kind);
    EXPECT_EQ(WidePixelStores(), kind != "plain");
    // An unknown kind changes nothing.
    EXPECT_FALSE(SelectPixelStores("avx1024"));
    EXPECT_EQ(PixelStoreKind(), kind);
  }
  SetWidePixelStores(false);
  EXPECT_STREQ(PixelStoreKind(), "plain");
  SetWidePixelStores(true);
  EXPECT_EQ(PixelStoreKind(), kinds.front());
}

}  // namespace

namespace {

// Grey pixels read the same as colours and as pixels.
constexpr uint32_t kFirst = 0x010101, kSecond = 0x020202;

void Pen(TCanvas& c, uint32_t grey) {
  c.Pen().SetColor(static_cast<TGraphicsColor>(grey));
}

// Column 3 from the top to the bottom of an 8 x 8 buffer, in kFirst.
void FirstColumn(TCanvas& c) {
  Pen(c, kFirst);
  c.MoveTo(3, 0);
  c.LineTo(3, 8);
}

// A canvas keeps the columns it draws and stores them later, all together: whatever is drawn after
// a column lands on top of it, as if the column had been stored at once.
TEST(CanvasKeptColumns, WhatIsDrawnAfterAColumnLiesOverIt) {
  struct TCase {
    const char* Name;
    void (*Then)(TCanvas& a, TCanvas& b, const TPixelBuffer& buffer);
    TPoint At;
    uint32_t Expected;
  };
  const TCase cases[] = {
      {"a row across it",
       [](TCanvas& a, TCanvas&, const TPixelBuffer&) {
         Pen(a, kSecond);
         a.MoveTo(0, 4);
         a.LineTo(8, 4);
       },
       {3, 4},
       kSecond},
      {"the same column again",
       [](TCanvas& a, TCanvas&, const TPixelBuffer&) {
         Pen(a, kSecond);
         a.MoveTo(3, 2);
         a.LineTo(3, 6);
       },
       {3, 5},
       kSecond},
      {"a fill over it",
       [](TCanvas& a, TCanvas&, const TPixelBuffer&) {
         a.Brush().SetColor(static_cast<TGraphicsColor>(kSecond));
         a.FillRect({2, 2, 5, 5});
       },
       {3, 3},
       kSecond},
      {"a dot on it",
       [](TCanvas& a, TCanvas&, const TPixelBuffer&) {
         a.SetPixel(3, 7, static_cast<TGraphicsColor>(kSecond));
       },
       {3, 7},
       kSecond},
      {"a slanting line over it",
       [](TCanvas& a, TCanvas&, const TPixelBuffer&) {
         Pen(a, kSecond);
         a.MoveTo(0, 0);
         a.LineTo(8, 8);
       },
       {3, 3},
       kSecond},
      {"another canvas's row across it",
       [](TCanvas&, TCanvas& b, const TPixelBuffer& buffer) {
         b.Bind(buffer, {0, 0}, {0, 0, 8, 8});
         Pen(b, kSecond);
         b.MoveTo(0, 4);
         b.LineTo(8, 4);
         b.Unbind();
       },
       {3, 4},
       kSecond},
      {"a pixel written through Buffer()",
       [](TCanvas& a, TCanvas&, const TPixelBuffer&) { a.Buffer().At(3, 6) = kSecond; },
       {3, 6},
       kSecond},
      {"a column beside it",
       [](TCanvas& a, TCanvas&, const TPixelBuffer&) {
         Pen(a, kSecond);
         a.MoveTo(4, 0);
         a.LineTo(4, 8);
       },
       {3, 6},
       kFirst},
  };
  for (const std::string& kind : Kinds()) {
    ASSERT_TRUE(SelectPixelStores(kind));
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + ", " + kind);
      std::vector<uint32_t> pixels(8 * 8, kAround);
      const TPixelBuffer buffer{pixels.data(), 8, 8, 8};
      TCanvas a, b;
      a.Bind(buffer, {0, 0}, {0, 0, 8, 8});
      FirstColumn(a);
      c.Then(a, b, buffer);
      EXPECT_EQ(a.GetPixel(c.At.X, c.At.Y), static_cast<TGraphicsColor>(c.Expected));
      a.Unbind();
      EXPECT_EQ(pixels[c.At.Y * 8 + c.At.X], c.Expected);
      EXPECT_EQ(pixels[1 * 8 + 3], kFirst);  // no case draws there
    }
  }
  SetWidePixelStores(true);
}

}  // namespace
