// SPDX-License-Identifier: MIT
// x11_scale_rings <start picture.ppm> <window picture.ppm> <scale>
//
// Whether a picture of the demo's window at a scale shows the three panels of the start picture
// (Form1 at scale 1) by the ring rule: logical pixel k from a panel's nearer edge covers device
// pixels floor(k * scale) to floor((k + 1) * scale) - 1 from that edge, which lies at
// floor(edge * scale), each in the exact colour the pixel has at scale 1. The border zones of
// the captioned panels are checked, and the whole lamp. Says which pixels differ (the first few)
// and ends with status 1 when any does, 2 when a picture cannot be read.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/types.h"

using namespace bp;

namespace {

struct TPicture {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Rgb;
  uint32_t At(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * Width + x) * 3;
    return Rgb[i] << 16 | Rgb[i + 1] << 8 | Rgb[i + 2];
  }
};

// A binary portable pixmap of 8-bit samples, as ImageMagick writes it.
TPicture ReadPpm(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(std::string("cannot open ") + path);
  std::string magic;
  int maxval = 0;
  TPicture p;
  in >> magic >> p.Width >> p.Height >> maxval;
  in.get();
  if (!in || magic != "P6" || maxval != 255 || p.Width <= 0 || p.Height <= 0 || p.Width > 16384 ||
      p.Height > 16384)
    throw std::runtime_error(std::string(path) + " is not an 8-bit binary PPM");
  p.Rgb.resize(static_cast<size_t>(p.Width) * p.Height * 3);
  in.read(reinterpret_cast<char*>(p.Rgb.data()), static_cast<std::streamsize>(p.Rgb.size()));
  if (in.gcount() != static_cast<std::streamsize>(p.Rgb.size()))
    throw std::runtime_error(std::string(path) + " ends early");
  return p;
}

struct TPanel {
  const char* Name;
  TRect Bounds;
  int Depth;  // logical pixels from each edge checked
};

// Form1's panels; the captions lie deeper than 8 pixels from the edges.
const TPanel kPanels[] = {
    {"BorderPanel1", TRect::FromBounds(20, 20, 100, 60), 8},
    {"BorderPanel2", TRect::FromBounds(140, 20, 100, 60), 8},
    {"BorderPanel3", TRect::FromBounds(260, 20, 100, 60), 50},
};

int Floor(double v) {
  return static_cast<int>(std::floor(v));
}

// The device pixels [from, to) of logical pixel k of a side n long starting at edge.
void Block(int edge, int n, int k, double s, int& from, int& to) {
  if (k < n - k) {
    from = Floor(edge * s) + Floor(k * s);
    to = Floor(edge * s) + Floor((k + 1) * s);
  } else {
    const int far = Floor((edge + n) * s), j = n - 1 - k;
    from = far - Floor((j + 1) * s);
    to = far - Floor(j * s);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: x11_scale_rings <start.ppm> <window.ppm> <scale>\n");
    return 2;
  }
  TPicture start, shot;
  try {
    start = ReadPpm(argv[1]);
    shot = ReadPpm(argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
  const double s = std::atof(argv[3]);
  if (!(s >= 1 && s <= 4)) {
    std::fprintf(stderr, "the scale %s is not from 1 to 4\n", argv[3]);
    return 2;
  }
  long differing = 0, checked = 0;
  for (const TPanel& panel : kPanels) {
    const TRect& p = panel.Bounds;
    const int width = p.Width(), height = p.Height();
    long panelDiffering = 0;
    for (int ky = 0; ky < height; ++ky)
      for (int kx = 0; kx < width; ++kx) {
        const bool border = kx < panel.Depth || ky < panel.Depth || width - 1 - kx < panel.Depth ||
                            height - 1 - ky < panel.Depth;
        if (!border) continue;
        const int lx = p.Left + kx, ly = p.Top + ky;
        if (lx >= start.Width || ly >= start.Height) continue;
        const uint32_t want = start.At(lx, ly);
        int x0, x1, y0, y1;
        Block(p.Left, width, kx, s, x0, x1);
        Block(p.Top, height, ky, s, y0, y1);
        for (int y = y0; y < y1; ++y)
          for (int x = x0; x < x1; ++x) {
            ++checked;
            const uint32_t got = x < shot.Width && y < shot.Height ? shot.At(x, y) : 0xFF000000u;
            if (got == want) continue;
            if (++panelDiffering <= 5)
              std::printf("%s: device pixel (%d,%d) of logical (%d,%d) is #%06X, expected #%06X\n",
                          panel.Name, x, y, lx, ly, got & 0xFFFFFF, want);
          }
      }
    std::printf("%s: %ld device pixels differ\n", panel.Name, panelDiffering);
    differing += panelDiffering;
  }
  std::printf("%ld of %ld device pixels differ\n", differing, checked);
  return differing == 0 && checked > 0 ? 0 : 1;
}
