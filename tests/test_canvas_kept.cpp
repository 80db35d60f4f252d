// SPDX-License-Identifier: MIT
// Solid columns a canvas keeps until something else is drawn where they lie: every canvas keeps
// them in one place, so a canvas bound while another keeps columns stores those first, and a
// canvas that goes takes its unstored columns with it without touching another's.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/canvas.h"

using namespace bp;

namespace {

constexpr uint32_t kBackground = 0x00ABCDEF;
constexpr TGraphicsColor kRed = 0x000000FF;
constexpr TGraphicsColor kBlue = 0x00FF0000;

struct TImage {
  static constexpr int kSize = 8;
  std::vector<uint32_t> Pixels = std::vector<uint32_t>(kSize * kSize, kBackground);
  TPixelBuffer Buffer{Pixels.data(), kSize, kSize, kSize};
  uint32_t At(int x, int y) const { return Pixels[static_cast<size_t>(y * kSize + x)]; }
};

void Column(TCanvas& c, TGraphicsColor colour, int x) {
  c.Pen().SetColor(colour);
  c.MoveTo(x, 0);
  c.LineTo(x, TImage::kSize);
}

void Row(TCanvas& c, TGraphicsColor colour, int y) {
  c.Pen().SetColor(colour);
  c.MoveTo(0, y);
  c.LineTo(TImage::kSize, y);
}

TEST(CanvasColumnsKeptAcrossCanvases, AnotherCanvasBoundStoresThemFirstSoItsRowLiesOnTop) {
  TImage img;
  TCanvas a, b;
  const TRect all{0, 0, TImage::kSize, TImage::kSize};
  a.Bind(img.Buffer, {0, 0}, all);
  Column(a, kRed, 2);
  Column(a, kRed, 3);
  b.Bind(img.Buffer, {0, 0}, all);
  Row(b, kBlue, 4);
  b.Unbind();
  Column(a, kRed, 5);  // kept again after the other canvas
  a.Unbind();
  for (int y = 0; y < TImage::kSize; ++y)
    for (int x = 0; x < TImage::kSize; ++x) {
      uint32_t want = kBackground;
      if (x == 2 || x == 3) want = ColorToPixel(kRed);
      if (y == 4) want = ColorToPixel(kBlue);
      if (x == 5) want = ColorToPixel(kRed);
      EXPECT_EQ(img.At(x, y), want) << x << "," << y;
    }
}

TEST(CanvasColumnsKeptAcrossCanvases, ACanvasThatGoesTakesItsOwnAndLeavesAnothersWhole) {
  TImage img;
  const TRect all{0, 0, TImage::kSize, TImage::kSize};
  TCanvas keeper;
  {
    auto gone = std::make_unique<TCanvas>();
    gone->Bind(img.Buffer, {0, 0}, all);
    Column(*gone, kBlue, 1);
    gone.reset();  // its column was never stored
  }
  keeper.Bind(img.Buffer, {0, 0}, all);
  Column(keeper, kRed, 6);
  {
    TCanvas idle;  // bound to nothing, it has no columns to give back
  }
  keeper.Unbind();
  for (int y = 0; y < TImage::kSize; ++y)
    for (int x = 0; x < TImage::kSize; ++x)
      EXPECT_EQ(img.At(x, y), x == 6 ? ColorToPixel(kRed) : kBackground) << x << "," << y;
}

}  // namespace
