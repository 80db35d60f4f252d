// SPDX-License-Identifier: MIT
// Small value types shared by every layer of the framework: points, rectangles, sizes and the
// modifier set carried by pointer and key messages. (std::min) and (std::max) are written so that
// the min and max macros of <windows.h> without NOMINMAX leave them alone.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace bp {

// A 64-bit value limited to the range of int.
constexpr int SaturatedInt(int64_t v) {
  return static_cast<int>(
      std::clamp<int64_t>(v, (std::numeric_limits<int>::min)(), (std::numeric_limits<int>::max)()));
}

// a + b limited to the range of int: geometry near the limits (a control at Left 2147483600, a
// bevel 1500000000 wide) saturates instead of overflowing. Saturation keeps every coordinate on
// the same side of a pixel buffer (whose sides are far below the limits), so clipping against a
// buffer gives what the exact sum would.
constexpr int SaturatedSum(int64_t a, int64_t b) {
  return SaturatedInt(a + b);
}

struct TPoint {
  int X = 0;
  int Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
  int Width = 0;
  int Height = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};

// Right and bottom are exclusive, as everywhere in the framework.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;

  static constexpr TRect FromBounds(int x, int y, int w, int h) {
    return {x, y, SaturatedSum(x, w), SaturatedSum(y, h)};
  }
  constexpr int Width() const { return SaturatedSum(Right, -int64_t{Left}); }
  constexpr int Height() const { return SaturatedSum(Bottom, -int64_t{Top}); }
  constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  constexpr bool Contains(int x, int y) const {
    return x >= Left && x < Right && y >= Top && y < Bottom;
  }
  constexpr TRect Intersect(const TRect& o) const {
    TRect r{(std::max)(Left, o.Left), (std::max)(Top, o.Top), (std::min)(Right, o.Right),
            (std::min)(Bottom, o.Bottom)};
    if (r.IsEmpty()) return {};
    return r;
  }
  constexpr TRect Union(const TRect& o) const {
    if (IsEmpty()) return o;
    if (o.IsEmpty()) return *this;
    return {(std::min)(Left, o.Left), (std::min)(Top, o.Top), (std::max)(Right, o.Right),
            (std::max)(Bottom, o.Bottom)};
  }
  constexpr TRect Offset(int64_t dx, int64_t dy) const {
    return {SaturatedSum(Left, dx), SaturatedSum(Top, dy), SaturatedSum(Right, dx),
            SaturatedSum(Bottom, dy)};
  }
  constexpr TRect Inflate(int64_t d) const {
    return {SaturatedSum(Left, -d), SaturatedSum(Top, -d), SaturatedSum(Right, d),
            SaturatedSum(Bottom, d)};
  }
  friend bool operator==(const TRect&, const TRect&) = default;
};

// Modifier keys and mouse buttons held, as a bit set.
enum TShiftStateEnum : uint32_t {
  ssShift = 1u << 0,
  ssAlt = 1u << 1,
  ssCtrl = 1u << 2,
  ssLeft = 1u << 3,
  ssRight = 1u << 4,
  ssMiddle = 1u << 5,
  ssDouble = 1u << 6,
  ssMeta = 1u << 7,
};

class TShiftState {
 public:
  constexpr TShiftState() = default;
  constexpr TShiftState(uint32_t bits) : FBits(bits) {}
  constexpr bool Has(TShiftStateEnum s) const { return (FBits & s) != 0; }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr uint32_t Bits() const { return FBits; }
  constexpr TShiftState operator|(TShiftState o) const { return FBits | o.FBits; }
  constexpr TShiftState& operator|=(TShiftState o) {
    FBits |= o.FBits;
    return *this;
  }
  friend constexpr bool operator==(TShiftState, TShiftState) = default;

 private:
  uint32_t FBits = 0;
};

// Rows [Top, Bottom) of column X in one pixel value.
struct TPixelColumn {
  int X, Top, Bottom;
  uint32_t Pixel;
};

enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };

// Virtual key codes used by key messages; backends translate their native codes to these.
// <windows.h> defines each of these names as a macro of the same value; where it came first,
// its macros stand in for them.
enum TVirtualKey : uint16_t {
#ifndef VK_BACK
  VK_BACK = 8,
#endif
#ifndef VK_TAB
  VK_TAB = 9,
#endif
#ifndef VK_RETURN
  VK_RETURN = 13,
#endif
#ifndef VK_SHIFT
  VK_SHIFT = 16,
#endif
#ifndef VK_CONTROL
  VK_CONTROL = 17,
#endif
#ifndef VK_MENU
  VK_MENU = 18,
#endif
#ifndef VK_ESCAPE
  VK_ESCAPE = 27,
#endif
#ifndef VK_SPACE
  VK_SPACE = 32,
#endif
#ifndef VK_LEFT
  VK_LEFT = 37,
#endif
#ifndef VK_UP
  VK_UP = 38,
#endif
#ifndef VK_RIGHT
  VK_RIGHT = 39,
#endif
#ifndef VK_DOWN
  VK_DOWN = 40,
#endif
#ifndef VK_LWIN
  VK_LWIN = 91,
#endif
#ifndef VK_RWIN
  VK_RWIN = 92,
#endif
};

}  // namespace bp
