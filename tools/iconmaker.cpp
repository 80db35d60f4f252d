// SPDX-License-Identifier: MIT
// iconmaker output.ico
//
// Draws the application icon, a raised border panel with a lamp-yellow face and graded rings, at
// 256, 128, 64, 48, 32 and 16 pixels with the framework's own canvas and writes it as an ICO file.
// resources/borderpanel.ico is made by it and committed; rerun it after changing the artwork.
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <string_view>
#include <vector>

#include "component/borderpanel.h"
#include "framework/canvas.h"
#include "framework/components.h"
#include "framework/files.h"
#include "framework/graphics.h"
#include "framework/icons.h"
#include "framework/platform.h"

using namespace bp;

namespace {

constexpr int kSizes[] = {256, 128, 64, 48, 32, 16};
constexpr TGraphicsColor kFace = clYellow;
// How far the outermost ring gets from the face, per channel, whatever the ring count: small
// icons take bigger steps so their few rings still show.
constexpr int kSpread = 144;

TIconImage DrawIcon(int size) {
  std::vector<uint32_t> pixels(static_cast<size_t>(size) * size);
  TPixelBuffer buffer{pixels.data(), size, size, size};
  const int rings = std::max(2, size / 8);
  // LightenColor's step is a fixed 3 per channel, so one ring's step is several of them. A
  // DarkenColor width of 0 makes its step the amount itself, the same spread at every size.
  const int lightenings = std::max(1, kSpread / 3 / rings);
  const int darkAmount = std::max(3, kSpread / rings);

  // Ring k (1 next to the face) is k steps lighter at top and left, k steps darker below and
  // right.
  std::vector<TGraphicsColor> light(rings + 1, kFace);
  std::vector<TGraphicsColor> dark(rings + 1, kFace);
  for (int k = 1; k <= rings; ++k) {
    light[k] = light[k - 1];
    for (int i = 0; i < lightenings; ++i)
      light[k] = LightenColor(light[k], 3);
    dark[k] = DarkenColor(dark[k - 1], darkAmount, 0);
  }

  TCanvas canvas;
  canvas.Bind(buffer, {0, 0}, TRect{0, 0, size, size});
  TRect r{0, 0, size, size};
  for (int k = rings; k >= 1; --k)
    canvas.Frame3D(r, light[k], dark[k], 1);
  canvas.Brush().SetColor(kFace);
  canvas.FillRect(r);
  canvas.Unbind();

  TIconImage image;
  image.Width = size;
  image.Height = size;
  image.Pixels.resize(pixels.size());
  std::transform(pixels.begin(), pixels.end(), image.Pixels.begin(),
                 [](uint32_t p) { return 0xFF000000u | (p & 0xFFFFFF); });
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view arg = argc == 2 ? argv[1] : "";
  if (arg == "--help" || arg == "-h") {
    std::cout << "usage: iconmaker output.ico\n";
    return 0;
  }
  if (argc != 2 || arg.empty() || arg[0] == '-') {
    std::cerr << "usage: iconmaker output.ico\n";
    return 2;
  }
  try {
    std::vector<TIconImage> images;
    for (const int size : kSizes)
      images.push_back(DrawIcon(size));
    const std::vector<uint8_t> bytes = WriteIcon(images);
    WriteFileReplacing(argv[1],
                       std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    std::cout << argv[1] << ": " << images.size() << " images, " << bytes.size() << " bytes\n";
  } catch (const Exception& e) {
    std::cerr << "iconmaker: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
