// SPDX-License-Identifier: MIT
// The expected picture of a border panel, pixel by pixel, shared by the tests that look at one.
#pragma once

#include <optional>
#include <vector>

#include "framework/graphics.h"

using namespace bp;

// The expected picture of a panel: ring colours for each graded ring on each pass, frames, and
// the face everywhere else. Ring k's first-pass colour owns its left column and its top row up to
// x = W - 2 - k; the second-pass colour owns its right column and its bottom row from x = k + 1.
struct TExpectedBorder {
  int W = 100, H = 60, B = 6;
  TGraphicsColor Face = 0xC0C0C0;
  std::optional<TGraphicsColor> OuterFrame;
  std::optional<TGraphicsColor> InnerFrame;
  std::vector<TGraphicsColor> First;   // ring k -> colour, for every graded ring
  std::vector<TGraphicsColor> Second;  // likewise
  int FirstGraded = 0;                 // the outermost graded ring

  TGraphicsColor At(int x, int y) const {
    TGraphicsColor c = Face;
    auto onRing = [&](int k) {
      return ((x == k || x == W - 1 - k) && y >= k && y <= H - 1 - k) ||
             ((y == k || y == H - 1 - k) && x >= k && x <= W - 1 - k);
    };
    if (OuterFrame && onRing(0)) c = *OuterFrame;
    if (InnerFrame && B >= 1 && onRing(B - 1)) c = *InnerFrame;
    for (size_t i = 0; i < First.size(); ++i) {
      const int k = FirstGraded + static_cast<int>(i);
      if ((x == k && y >= k && y <= H - 1 - k) || (y == k && x >= k && x <= W - 2 - k))
        c = First[i];
      if ((x == W - 1 - k && y >= k && y <= H - 1 - k) ||
          (y == H - 1 - k && x >= k + 1 && x <= W - 1 - k))
        c = Second[i];
    }
    return c;
  }
};

inline std::vector<TGraphicsColor> Grey(std::initializer_list<uint32_t> channels) {
  std::vector<TGraphicsColor> out;
  for (uint32_t v : channels)
    out.push_back(v | v << 8 | v << 16);
  return out;
}

// True when (x, y) of a panel lies on one of its B rings.
inline bool OnBorder(const TExpectedBorder& e, int x, int y) {
  return x < e.B || y < e.B || x >= e.W - e.B || y >= e.H - e.B;
}
