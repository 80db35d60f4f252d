// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/canvas.h"
#include "framework/pixel_runs.h"

using namespace bp;

namespace {

// Images start out filled with this value. It differs from the colours the tests draw with, so a
// pixel that still holds it counts as untouched.
constexpr uint32_t kBackground = 0x00ABCDEF;
// The three bytes all differ, so swapping red and blue would show. As a pixel, with red in the
// high byte, it becomes 0x00563412.
constexpr TGraphicsColor kInk = 0x00123456;  // 0x00BBGGRR
constexpr uint32_t kInkPixel = ColorToPixel(kInk);

// Owns the pixels that Buffer points into. Moving an image keeps the vector's storage, so Buffer
// stays valid when one is returned from a function; a copy's Buffer would still point at the
// source's pixels.
struct TImage {
  // stridePad adds unused pixels at the end of each row, so that stride and width differ. A write
  // just past the right edge then lands in padding, where BufferMatches finds it, and not in the
  // next row.
  TImage(int w, int h, int stridePad = 3)
      : Pixels(static_cast<size_t>(w + stridePad) * h, kBackground) {
    Buffer = {Pixels.data(), w, h, w + stridePad};
  }
  std::vector<uint32_t> Pixels;
  TPixelBuffer Buffer;
};

using TPixelSet = std::set<std::pair<int, int>>;

// Every pixel of the buffer, padding included, against the expected value.
::testing::AssertionResult BufferMatches(const TImage& img,
                                         const std::function<uint32_t(int, int)>& expected) {
  const TPixelBuffer& b = img.Buffer;
  for (int y = 0; y < b.Height; ++y) {
    for (int x = 0; x < b.Stride; ++x) {
      // expected is asked just about real pixels; padding must still hold the background.
      const uint32_t want = x < b.Width ? expected(x, y) : kBackground;
      const uint32_t got = img.Pixels[static_cast<size_t>(y) * b.Stride + x];
      if (got != want)
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is 0x" << std::hex
                                             << got << ", expected 0x" << want;
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult InkExactlyAt(const TImage& img, const TPixelSet& ink) {
  // Checks both ways: ink missing from the set's places fails, and so does ink anywhere else.
  return BufferMatches(img, [&](int x, int y) {
    return ink.count({x, y}) != 0 ? kInkPixel : kBackground;
  });
}

TPixelSet Translate(const TPixelSet& s, int dx, int dy) {
  TPixelSet out;
  for (auto [x, y] : s)
    out.insert({x + dx, y + dy});
  return out;
}

// Right and Bottom are exclusive, as in the canvas's own rectangles. An empty or inverted
// rectangle gives an empty set, which the fill cases use to expect nothing.
TPixelSet RectPixels(const TRect& r) {
  TPixelSet out;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x)
      out.insert({x, y});
  return out;
}

// ---- LineTo -----------------------------------------------------------------------------------

struct TLineCase {
  const char* Name;
  TPoint From, To;
  // Leaves out the end point. For octant 1, y climbs 2 over 5 columns, so the exact heights are 0,
  // 0.4, 0.8, 1.2 and 1.6, which round to rows 8, 8, 9, 9 and 10.
  TPixelSet Pixels;
};

// Slopes of 2/5 and 5/2 have no ties between two rows, so the nearest pixel of every column
// (or row) is unambiguous in each octant.
const TLineCase kLineCases[] = {
    {"right", {8, 8}, {12, 8}, {{8, 8}, {9, 8}, {10, 8}, {11, 8}}},
    {"left", {8, 8}, {4, 8}, {{8, 8}, {7, 8}, {6, 8}, {5, 8}}},
    {"down", {8, 8}, {8, 12}, {{8, 8}, {8, 9}, {8, 10}, {8, 11}}},
    {"up", {8, 8}, {8, 4}, {{8, 8}, {8, 7}, {8, 6}, {8, 5}}},
    {"one pixel right", {8, 8}, {9, 8}, {{8, 8}}},
    {"one pixel up", {8, 8}, {8, 7}, {{8, 8}}},
    {"diagonal down right", {8, 8}, {11, 11}, {{8, 8}, {9, 9}, {10, 10}}},
    {"diagonal down left", {8, 8}, {5, 11}, {{8, 8}, {7, 9}, {6, 10}}},
    {"diagonal up left", {8, 8}, {5, 5}, {{8, 8}, {7, 7}, {6, 6}}},
    {"diagonal up right", {8, 8}, {11, 5}, {{8, 8}, {9, 7}, {10, 6}}},
    {"octant 1 (shallow, +x +y)", {8, 8}, {13, 10}, {{8, 8}, {9, 8}, {10, 9}, {11, 9}, {12, 10}}},
    {"octant 2 (steep, +x +y)", {8, 8}, {10, 13}, {{8, 8}, {8, 9}, {9, 10}, {9, 11}, {10, 12}}},
    {"octant 3 (steep, -x +y)", {8, 8}, {6, 13}, {{8, 8}, {8, 9}, {7, 10}, {7, 11}, {6, 12}}},
    {"octant 4 (shallow, -x +y)", {8, 8}, {3, 10}, {{8, 8}, {7, 8}, {6, 9}, {5, 9}, {4, 10}}},
    {"octant 5 (shallow, -x -y)", {8, 8}, {3, 6}, {{8, 8}, {7, 8}, {6, 7}, {5, 7}, {4, 6}}},
    {"octant 6 (steep, -x -y)", {8, 8}, {6, 3}, {{8, 8}, {8, 7}, {7, 6}, {7, 5}, {6, 4}}},
    {"octant 7 (steep, +x -y)", {8, 8}, {10, 3}, {{8, 8}, {8, 7}, {9, 6}, {9, 5}, {10, 4}}},
    {"octant 8 (shallow, +x -y)", {8, 8}, {13, 6}, {{8, 8}, {9, 8}, {10, 7}, {11, 7}, {12, 6}}},
    {"zero length", {8, 8}, {8, 8}, {}},
};

TEST(CanvasLineTo, DrawsStartButNotEndInEveryDirection) {
  for (const TLineCase& c : kLineCases) {
    SCOPED_TRACE(c.Name);
    TImage img(17, 17);
    TCanvas canvas;
    canvas.Bind(img.Buffer, {0, 0}, {0, 0, 17, 17});
    canvas.Pen().SetColor(kInk);
    canvas.MoveTo(c.From.X, c.From.Y);
    canvas.LineTo(c.To.X, c.To.Y);
    // The pen moves all the way to the end point although that pixel is not drawn, which lets the
    // next line start there.
    EXPECT_EQ(canvas.PenPos(), c.To);
    canvas.Unbind();
    EXPECT_TRUE(InkExactlyAt(img, c.Pixels));
  }
}

TEST(CanvasLineTo, FollowsTheOrigin) {
  for (const TLineCase& c : kLineCases) {
    SCOPED_TRACE(c.Name);
    TImage img(24, 24);
    TCanvas canvas;
    // The origin is added to control coordinates, so (8, 8) lands on buffer pixel (13, 11). The
    // clip is given in buffer coordinates and does not move with it.
    canvas.Bind(img.Buffer, {5, 3}, {0, 0, 24, 24});
    canvas.Pen().SetColor(kInk);
    canvas.MoveTo(c.From.X, c.From.Y);
    canvas.LineTo(c.To.X, c.To.Y);
    canvas.Unbind();
    EXPECT_TRUE(InkExactlyAt(img, Translate(c.Pixels, 5, 3)));
  }
}

// Each corner is left out by the line that ends there and drawn by the one that starts there. The
// last line ends on (2, 2), which the first line drew.
TEST(CanvasLineTo, ConsecutiveLinesJoinWithoutGapOrOverlap) {
  TImage img(12, 12);
  TCanvas canvas;
  canvas.Bind(img.Buffer, {0, 0}, {0, 0, 12, 12});
  canvas.Pen().SetColor(kInk);
  canvas.MoveTo(2, 2);
  canvas.LineTo(9, 2);
  canvas.LineTo(9, 9);
  canvas.LineTo(2, 9);
  canvas.LineTo(2, 2);
  canvas.Unbind();
  // The ring is an 8 x 8 block less its 6 x 6 inside, 28 pixels, the same as four lines of 7
  // pixels each.
  TPixelSet ring = RectPixels({2, 2, 10, 10});
  for (auto p : RectPixels({3, 3, 9, 9}))
    ring.erase(p);
  EXPECT_TRUE(InkExactlyAt(img, ring));
}

TEST(CanvasLineTo, MoveToAndClearPenDrawNothing) {
  TImage img(10, 10);
  TCanvas canvas;
  canvas.Bind(img.Buffer, {0, 0}, {0, 0, 10, 10});
  canvas.Pen().SetColor(kInk);
  canvas.MoveTo(1, 1);
  canvas.MoveTo(7, 5);
  EXPECT_EQ(canvas.PenPos(), (TPoint{7, 5}));
  EXPECT_TRUE(InkExactlyAt(img, {}));

  // A clear pen draws nothing but still moves the position. It is tried at width 1 and again at
  // width 3, so the rule holds for thin and wide lines.
  canvas.Pen().SetStyle(psClear);
  canvas.LineTo(2, 8);
  EXPECT_EQ(canvas.PenPos(), (TPoint{2, 8}));
  canvas.Pen().SetWidth(3);
  canvas.LineTo(2, 1);
  EXPECT_TRUE(InkExactlyAt(img, {}));
}

// Without a buffer, drawing calls do nothing and GetPixel answers black, yet state that needs no
// pixels still changes: the pen moves to (30, 40), and Frame3D shrinks its rectangle by one on
// each side.
TEST(CanvasLineTo, UnboundCanvasOnlyMovesThePen) {
  TCanvas canvas;
  EXPECT_FALSE(canvas.Bound());
  canvas.MoveTo(1, 2);
  canvas.LineTo(30, 40);
  canvas.FillRect({0, 0, 10, 10});
  TRect r{0, 0, 5, 5};
  canvas.Frame3D(r, clWhite, clBlack, 1);
  canvas.SetPixel(0, 0, clRed);
  EXPECT_EQ(canvas.PenPos(), (TPoint{30, 40}));
  EXPECT_EQ(canvas.GetPixel(0, 0), clBlack);
  EXPECT_EQ(r, (TRect{1, 1, 4, 4}));
}

struct TWideCase {
  const char* Name;
  int Width;
  TPoint From, To;
  std::vector<TPoint> Points;  // the thin line's points; each becomes a square
};

// A wide line is the thin line with each point replaced by a square of the pen's width. The
// expected set is the union of those squares, so their overlaps count once.
TEST(CanvasLineTo, WidePenPaintsASquarePerPoint) {
  const TWideCase cases[] = {
      {"width 3 right", 3, {5, 5}, {9, 5}, {{5, 5}, {6, 5}, {7, 5}, {8, 5}}},
      {"width 3 left", 3, {9, 5}, {5, 5}, {{9, 5}, {8, 5}, {7, 5}, {6, 5}}},
      {"width 4 down", 4, {6, 4}, {6, 7}, {{6, 4}, {6, 5}, {6, 6}}},
      {"width 2 up", 2, {6, 9}, {6, 6}, {{6, 9}, {6, 8}, {6, 7}}},
      {"width 3 diagonal", 3, {5, 5}, {8, 8}, {{5, 5}, {6, 6}, {7, 7}}},
      {"width 3 shallow", 3, {4, 8}, {9, 10}, {{4, 8}, {5, 8}, {6, 9}, {7, 9}, {8, 10}}},
      {"width 5 steep", 5, {8, 4}, {6, 9}, {{8, 4}, {8, 5}, {7, 6}, {7, 7}, {6, 8}}},
  };
  for (const TWideCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TImage img(16, 16);
    TCanvas canvas;
    canvas.Bind(img.Buffer, {0, 0}, {0, 0, 16, 16});
    canvas.Pen().SetColor(kInk);
    canvas.Pen().SetWidth(c.Width);
    canvas.MoveTo(c.From.X, c.From.Y);
    canvas.LineTo(c.To.X, c.To.Y);
    // Reach of the square around its point. Width 3 gives -1 to 1; width 4 gives -2 to 1, so an
    // even pen leans one pixel to the left and up.
    const int lo = -(c.Width / 2), hi = c.Width - 1 - c.Width / 2;
    TPixelSet expected;
    for (TPoint p : c.Points) {
      for (auto q : RectPixels({p.X + lo, p.Y + lo, p.X + hi + 1, p.Y + hi + 1}))
        expected.insert(q);
    }
    EXPECT_TRUE(InkExactlyAt(img, expected));
  }
}

TEST(CanvasLineTo, WidthThreeSquareIsCentred) {
  TImage img(9, 9);
  TCanvas canvas;
  canvas.Bind(img.Buffer, {0, 0}, {0, 0, 9, 9});
  canvas.Pen().SetColor(kInk);
  canvas.Pen().SetWidth(3);
  canvas.MoveTo(4, 4);
  // Ends one pixel to the right, so the line has a single point, (4, 4). Its square is written out
  // as plain numbers here, apart from the lo and hi formula of the test above.
  canvas.LineTo(5, 4);
  EXPECT_TRUE(InkExactlyAt(img, RectPixels({3, 3, 6, 6})));
}

// ---- Clipping ---------------------------------------------------------------------------------

struct TSegment {
  TPoint From, To;
  int Width;
};

// Coordinates suit a 20 x 20 buffer with the clip at 5 to 14. They must also stay within the 40
// pixels of padding around the reference picture, or the reference would be cut as well.
const TSegment kClipSegments[] = {
    {{-5, 7}, {25, 9}, 1},    // crosses the clip and both buffer edges
    {{7, -10}, {9, 30}, 1},   // steep, through the clip top to bottom
    {{-8, -8}, {24, 24}, 1},  // diagonal from outside the buffer
    {{1, 1}, {4, 18}, 1},     // inside the buffer, wholly left of the clip
    {{0, 17}, {19, 18}, 1},   // below the clip
    {{30, 2}, {-6, 14}, 1},   // right to left across everything
    {{14, 4}, {14, 16}, 1},   // vertical, on the clip's last column and past its bottom
    {{3, 5}, {16, 5}, 1},     // horizontal along the clip's first row
    {{3, 4}, {16, 4}, 1},     // horizontal just above the clip
    {{-4, 10}, {20, 3}, 3},   // wide, crossing
    {{2, 2}, {4, 15}, 3},     // wide, its squares reach into the clip from outside
    {{16, 6}, {16, 13}, 4},   // wide vertical just right of the clip
};

// Reference rendering of every segment into a roomy buffer with the whole of it visible.
TImage ReferenceRendering(const TSegment& s, int pad) {
  // With a pad of 40 the picture is 100 x 100 and the origin puts (0, 0) at pixel (40, 40), so
  // control coordinates from -40 to 59 are visible.
  TImage ref(20 + 2 * pad, 20 + 2 * pad, 0);
  TCanvas canvas;
  canvas.Bind(ref.Buffer, {pad, pad}, {0, 0, ref.Buffer.Width, ref.Buffer.Height});
  canvas.Pen().SetColor(kInk);
  canvas.Pen().SetWidth(s.Width);
  canvas.MoveTo(s.From.X, s.From.Y);
  canvas.LineTo(s.To.X, s.To.Y);
  return ref;
}

// Clipping may drop pixels of a line but must not move the ones that stay. A line restarted from
// the point where it enters the clip could round to other rows, so each pixel is compared with the
// same line drawn uncut.
TEST(CanvasClip, LinesTouchOnlyTheClippedPartOfTheirPixels) {
  const TRect clip{5, 5, 15, 15};
  for (const TSegment& s : kClipSegments) {
    SCOPED_TRACE(::testing::Message() << "(" << s.From.X << "," << s.From.Y << ")-(" << s.To.X
                                      << "," << s.To.Y << ") width " << s.Width);
    constexpr int pad = 40;
    const TImage ref = ReferenceRendering(s, pad);
    TImage img(20, 20);
    TCanvas canvas;
    canvas.Bind(img.Buffer, {0, 0}, clip);
    canvas.Pen().SetColor(kInk);
    canvas.Pen().SetWidth(s.Width);
    canvas.MoveTo(s.From.X, s.From.Y);
    canvas.LineTo(s.To.X, s.To.Y);
    EXPECT_TRUE(BufferMatches(img, [&](int x, int y) {
      // The reference is shifted by the pad, so image pixel (x, y) matches reference pixel (x +
      // 40, y + 40).
      return clip.Contains(x, y) ? ref.Buffer.At(x + pad, y + pad) : kBackground;
    }));
  }
}

TEST(CanvasClip, ClipBeyondTheBufferIsCutToIt) {
  // A clip larger than the buffer: the buffer edge still stops every pixel.
  for (const TSegment& s : kClipSegments) {
    constexpr int pad = 40;
    const TImage ref = ReferenceRendering(s, pad);
    TImage img(20, 20);
    TCanvas canvas;
    // Reaches past the buffer on each side, so the buffer's own edge is the limit. Wide and
    // crossing segments would otherwise write outside the image or into the padding.
    canvas.Bind(img.Buffer, {0, 0}, {-100, -100, 100, 100});
    canvas.Pen().SetColor(kInk);
    canvas.Pen().SetWidth(s.Width);
    canvas.MoveTo(s.From.X, s.From.Y);
    canvas.LineTo(s.To.X, s.To.Y);
    EXPECT_TRUE(BufferMatches(img, [&](int x, int y) { return ref.Buffer.At(x + pad, y + pad); }));
  }
}

// The end points lie about 2000000000 apart, which fits an int while twice that does not, so the
// line's arithmetic needs more room. The visible pixels must still be the exact ones.
TEST(CanvasClip, FarAwayEndpointsStillDrawTheVisiblePart) {
  const TRect clip{5, 5, 15, 15};
  struct TCase {
    const char* Name;
    TPoint From, To;
    TPixelSet Pixels;
  };
  TPixelSet row, diagonal, antiDiagonal;
  for (int i = 5; i < 15; ++i) {
    row.insert({i, 10});
    diagonal.insert({i, i});
    // x + y is 19 all along this line, as 1000000019 - 1000000000 shows at both ends. Within the
    // clip it runs from (5, 14) to (14, 5).
    antiDiagonal.insert({i, 19 - i});
  }
  const TCase cases[] = {
      {"horizontal", {-1000000000, 10}, {1000000000, 10}, row},
      {"diagonal", {-1000000000, -1000000000}, {1000000000, 1000000000}, diagonal},
      {"anti-diagonal", {1000000019, -1000000000}, {-1000000000, 1000000019}, antiDiagonal},
      {"wholly outside", {-1000000000, 3}, {1000000000, 4}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TImage img(20, 20);
    TCanvas canvas;
    canvas.Bind(img.Buffer, {0, 0}, clip);
    canvas.Pen().SetColor(kInk);
    canvas.MoveTo(c.From.X, c.From.Y);
    canvas.LineTo(c.To.X, c.To.Y);
    EXPECT_TRUE(InkExactlyAt(img, c.Pixels));
  }
}

// ---- FillRect ---------------------------------------------------------------------------------

TEST(CanvasFillRect, FillsTheRectCutToClipAndBuffer) {
  struct TCase {
    const char* Name;
    TPoint Origin;
    TRect Clip;  // buffer coordinates
    TRect Rect;  // control coordinates
    // In buffer coordinates, after the origin is added and both cuts are made. In the last case
    // {-2, -2, 4, 8} moves by (6, 2) to {4, 0, 10, 10}, and the clip leaves {7, 0, 10, 5}.
    TRect Filled;
  };
  const TCase cases[] = {
      {"inside", {0, 0}, {0, 0, 16, 12}, {2, 3, 7, 9}, {2, 3, 7, 9}},
      {"cut by the clip", {0, 0}, {4, 4, 10, 8}, {2, 2, 12, 12}, {4, 4, 10, 8}},
      {"cut by the buffer", {0, 0}, {-50, -50, 50, 50}, {-3, -3, 20, 5}, {0, 0, 16, 5}},
      {"outside the clip", {0, 0}, {4, 4, 10, 8}, {11, 1, 15, 11}, {}},
      {"empty", {0, 0}, {0, 0, 16, 12}, {5, 5, 5, 9}, {}},
      {"inverted", {0, 0}, {0, 0, 16, 12}, {8, 8, 4, 4}, {}},
      {"origin offset", {3, 4}, {0, 0, 16, 12}, {0, 0, 2, 2}, {3, 4, 5, 6}},
      {"origin and clip", {6, 2}, {7, 0, 16, 5}, {-2, -2, 4, 8}, {7, 0, 10, 5}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TImage img(16, 12);
    TCanvas canvas;
    canvas.Bind(img.Buffer, c.Origin, c.Clip);
    canvas.Brush().SetColor(kInk);
    canvas.FillRect(c.Rect);
    EXPECT_TRUE(InkExactlyAt(img, RectPixels(c.Filled)));
  }
}

TEST(CanvasFillRect, ClearBrushFillsNothing) {
  TImage img(8, 8);
  TCanvas canvas;
  canvas.Bind(img.Buffer, {0, 0}, {0, 0, 8, 8});
  canvas.Brush().SetColor(kInk);
  // The brush still has its ink colour here, so the style alone must stop the fill.
  canvas.Brush().SetStyle(bsClear);
  canvas.FillRect({0, 0, 8, 8});
  EXPECT_TRUE(InkExactlyAt(img, {}));
}

TEST(CanvasFillRect, SystemColourIsResolved) {
  TImage img(4, 4);
  TCanvas canvas;
  canvas.Bind(img.Buffer, {0, 0}, {0, 0, 4, 4});
  canvas.Brush().SetColor(clBtnFace);
  canvas.FillRect({0, 0, 4, 4});
  // clBtnFace names a system colour and is no pixel value itself; the brush has to look it up
  // before writing.
  EXPECT_TRUE(BufferMatches(img, [](int, int) { return 0xF0F0F0u; }));
}

// ---- Frame3D ----------------------------------------------------------------------------------

TEST(CanvasFrame3D, TopLeftOwnsAllButTheFarCorners) {
  // The top-left colour is white and the bottom-right one gray, so the picture shows which side
  // painted each pixel. The top-right and bottom-left corners of a ring belong to the bottom-right
  // colour.
  constexpr uint32_t tl = ColorToPixel(clWhite), br = ColorToPixel(clGray);
  struct TCase {
    const char* Name;
    TRect Rect;
    int Width;
    // The rectangle is shrunk by the full width even where the rings run out. The thin one, {1, 1,
    // 5, 6} with width 3, ends inverted as {4, 4, 2, 3}, though just two rings had room to be
    // drawn.
    TRect After;
    std::vector<std::string> Picture;  // 'L' top-left colour, 'D' bottom-right, '.' untouched
  };
  const TCase cases[] = {
      {"width 1",
       {1, 1, 7, 6},
       1,
       {2, 2, 6, 5},
       {"........", ".LLLLLD.", ".L....D.", ".L....D.", ".L....D.", ".DDDDDD.", "........"}},
      {"width 2",
       {0, 0, 8, 7},
       2,
       {2, 2, 6, 5},
       {"LLLLLLLD", "LLLLLLDD", "LL....DD", "LL....DD", "LL....DD", "LDDDDDDD", "DDDDDDDD"}},
      {"width 3 on a thin rect",
       {1, 1, 5, 6},
       3,
       {4, 4, 2, 3},
       {"........", ".LLLD...", ".LLDD...", ".LLDD...", ".LDDD...", ".DDDD...", "........"}},
      {"width 0", {1, 1, 7, 6}, 0, {1, 1, 7, 6}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TImage img(8, 7);
    TCanvas canvas;
    canvas.Bind(img.Buffer, {0, 0}, {0, 0, 8, 7});
    // Frame3D changes the rectangle it is given, so it works on a copy and the case stays as
    // written.
    TRect r = c.Rect;
    canvas.Frame3D(r, clWhite, clGray, c.Width);
    EXPECT_EQ(r, c.After);
    EXPECT_TRUE(BufferMatches(img, [&](int x, int y) {
      // Width 0 has no picture: the whole image must stay untouched.
      if (c.Picture.empty()) return kBackground;
      const char ch = c.Picture[static_cast<size_t>(y)][static_cast<size_t>(x)];
      return ch == 'L' ? tl : ch == 'D' ? br : kBackground;
    }));
  }
}

TEST(CanvasFrame3D, ResolvesSystemColoursAndHonoursOriginAndClip) {
  TImage img(10, 8);
  TCanvas canvas;
  canvas.Bind(img.Buffer, {2, 1}, {0, 0, 6, 8});  // the clip cuts the right column off
  TRect r{0, 0, 6, 5};
  canvas.Frame3D(r, clBtnHighlight, clBtnShadow, 1);
  canvas.Unbind();
  const TRect b{2, 1, 8, 6};
  EXPECT_TRUE(BufferMatches(img, [&](int x, int y) -> uint32_t {
    // The frame covers x 2 to 7 in the buffer, and the clip ends at 6, so columns 6 and 7 must
    // stay background.
    if (x >= 6 || !b.Contains(x, y)) return kBackground;
    const bool right = x == b.Right - 1, bottom = y == b.Bottom - 1;
    // Tested before the left and top edges, so the bottom-left corner at (2, 5) takes the shadow
    // colour.
    if (right || bottom) return 0xA0A0A0;
    if (x == b.Left || y == b.Top) return 0xFFFFFF;
    return kBackground;
  }));
}

// Ring i of a frame is its edge shrunk by i: a pixel of the frame lies on the ring of its least
// distance to an edge, in the bottom-right colour when that distance is to the right or bottom
// edge. Worked out in 64 bits, so it holds for frames of any size and place.
uint32_t FramePixel(int64_t x, int64_t y, int64_t l, int64_t t, int64_t r, int64_t b, int64_t width,
                    uint32_t tl, uint32_t br) {
  if (x < l || x >= r || y < t || y >= b) return kBackground;
  // Distances are counted from the last pixel inside, as the right and bottom edges are exclusive.
  // A pixel on the edge itself is at distance 0, on ring 0.
  const int64_t dr = r - 1 - x, db = b - 1 - y;
  const int64_t ring = std::min({x - l, y - t, dr, db});
  if (ring >= width) return kBackground;
  // On a tie the bottom-right colour wins. In the frame {1, 1, 7, 6}, pixel (6, 1) is at distance
  // 0 from both the top and the right edge, so it is br.
  return dr == ring || db == ring ? br : tl;
}

// Frames of every size against the ring rule, drawn from wherever the control lies: only the
// rings that cross the clip cost anything, so each case takes at most a few units of work per
// pixel of the buffer however wide the frame.
TEST(CanvasFrame3D, AnyWidthAndPlaceGivesTheRingsThatCrossTheClip) {
  constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
  constexpr uint32_t tl = ColorToPixel(clWhite), br = ColorToPixel(clGray);
  struct TCase {
    const char* Name;
    TRect Rect;
    TPoint Origin;
    TRect Clip;
    int Width;
  };
  // The huge frames check which rings are in view. With edges at 2000000000 and width 1999999988,
  // column 11 is 1999999988 from the right edge and stays blank, while column 12 is one nearer and
  // belongs to the innermost ring.
  const TCase cases[] = {
      {"width 2 inside", {2, 1, 12, 9}, {0, 0}, {0, 0, 16, 12}, 2},
      {"clipped on every side", {-3, -2, 20, 15}, {0, 0}, {2, 1, 13, 10}, 4},
      {"wider than the rect", {1, 1, 11, 9}, {0, 0}, {0, 0, 16, 12}, 1500000000},
      {"the widest", {1, 1, 11, 9}, {2, 1}, {0, 0, 16, 12}, kMax},
      {"a huge frame's inner rings",
       {-2000000000, -2000000000, 2000000000, 2000000000},
       {0, 0},
       {0, 0, 16, 12},
       1999999988},
      {"a huge frame's outer rings",
       {0, 0, 2000000000, 2000000000},
       {3, 2},
       {0, 0, 16, 12},
       1000000000},
      {"from far right, back into view",
       {kMax - 10, 0, kMax, 9},
       {-(kMax - 12), 1},
       {0, 0, 16, 12},
       3},
      {"the origin at the lowest", {kMax - 5, 3, kMax, 8}, {kMin, 0}, {0, 0, 16, 12}, 2},
      {"the origin at the highest", {kMin, kMin, 4, 4}, {kMax, kMax}, {0, 0, 16, 12}, 3},
      {"an empty clip", {0, 0, 16, 12}, {0, 0}, {4, 4, 4, 8}, 5},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TImage img(16, 12);
    TCanvas canvas;
    canvas.Bind(img.Buffer, c.Origin, c.Clip);
    TRect r = c.Rect;
    const uint64_t work = TCanvas::Work();
    canvas.Frame3D(r, clWhite, clGray, c.Width);
    // The limit is 1536 units whatever the frame's width, so walking through every ring of a huge
    // frame would fail here.
    EXPECT_LE(TCanvas::Work() - work, 8u * 16 * 12);
    EXPECT_EQ(r, c.Rect.Inflate(-int64_t{c.Width}));
    canvas.Unbind();
    const TRect clip = c.Clip.Intersect({0, 0, 16, 12});
    EXPECT_TRUE(BufferMatches(img, [&](int x, int y) {
      if (!clip.Contains(x, y)) return kBackground;
      // The origin is added in 64 bits, since an edge and an origin may both be near the ends of
      // int. In the far right case, kMax - 10 less kMax - 12 puts the left edge at 2.
      return FramePixel(x, y, int64_t{c.Rect.Left} + c.Origin.X, int64_t{c.Rect.Top} + c.Origin.Y,
                        int64_t{c.Rect.Right} + c.Origin.X, int64_t{c.Rect.Bottom} + c.Origin.Y,
                        c.Width, tl, br);
    }));
  }
}

// ---- DottedFrame ------------------------------------------------------------------------------

TEST(CanvasDottedFrame, EverySecondEdgePixelFromEachSidesStartCutToTheClip) {
  constexpr int kMax = std::numeric_limits<int>::max();
  struct TCase {
    const char* Name;
    TRect Rect;
    TPoint Origin;
    TRect Clip;
  };
  const TCase cases[] = {
      {"inside", {2, 1, 11, 10}, {0, 0}, {0, 0, 16, 12}},
      {"clipped at odd offsets", {-5, -3, 14, 11}, {0, 0}, {1, 1, 12, 10}},
      {"a huge one", {-1000000001, 3, 1500000000, 9}, {0, 0}, {0, 0, 16, 12}},
      {"its right column brought into view",
       {0, 0, kMax, 2000000000},
       {-(kMax - 9), 1},
       {0, 0, 16, 12}},
      {"empty", {4, 4, 4, 9}, {0, 0}, {0, 0, 16, 12}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TImage img(16, 12);
    TCanvas canvas;
    canvas.Bind(img.Buffer, c.Origin, c.Clip);
    const uint64_t work = TCanvas::Work();
    canvas.DottedFrame(c.Rect, kInk);
    // The limit of 57 follows the buffer's outline, not its area: two rows of 16 and two columns
    // of 12, and one to spare.
    EXPECT_LE(TCanvas::Work() - work, 2u * (16 + 12) + 1);
    const int64_t l = int64_t{c.Rect.Left} + c.Origin.X, t = int64_t{c.Rect.Top} + c.Origin.Y;
    const int64_t r = int64_t{c.Rect.Right} + c.Origin.X, b = int64_t{c.Rect.Bottom} + c.Origin.Y;
    const TRect clip = c.Clip.Intersect({0, 0, 16, 12});
    EXPECT_TRUE(BufferMatches(img, [&](int x, int y) {
      if (!clip.Contains(x, y) || r <= l || b <= t) return kBackground;
      // Dots are counted from the side's true start, not from the clip. With the left edge at
      // -1000000001, x = 0 is at an odd distance and stays blank, and x = 1 gets ink.
      const bool row = (y == t || y == b - 1) && x >= l && x < r && (x - l) % 2 == 0;
      // Both columns count from the top edge. A corner pixel is inked if either its row or its
      // column calls for it.
      const bool column = (x == l || x == r - 1) && y >= t && y < b && (y - t) % 2 == 0;
      return row || column ? kInkPixel : kBackground;
    }));
  }
}

// ---- Far coordinates --------------------------------------------------------------------------

// Control coordinates and origins anywhere in int: each operation draws exactly what the exact
// sum of the two places in the buffer (UBSan watches the arithmetic).
TEST(CanvasFarCoordinates, EveryOperationDrawsWhereTheExactSumLies) {
  constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
  struct TCase {
    const char* Name;
    TPoint Origin;
    TPoint At;  // control coordinates; At + Origin is the pixel aimed at
  };
  // Just "back from the top" lands in view, at (3, 3). The others must draw nothing: kMin + kMin,
  // for one, would wrap to 0 in 32 bits and wrongly look visible.
  const TCase cases[] = {
      {"both at the top", {kMax, kMax}, {kMax, kMax}},
      {"both at the bottom", {kMin, kMin}, {kMin, kMin}},
      {"back from the top", {kMax, kMax - 3}, {kMin + 4, kMin + 7}},
      {"back from the bottom", {kMin, kMin}, {kMax, kMax}},
      {"across", {kMax, kMin}, {kMin, kMax}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const int64_t ax = int64_t{c.At.X} + c.Origin.X, ay = int64_t{c.At.Y} + c.Origin.Y;
    const bool seen = ax >= 0 && ax < 16 && ay >= 0 && ay < 12;
    TImage img(16, 12);
    TCanvas canvas;
    canvas.Bind(img.Buffer, c.Origin, {0, 0, 16, 12});
    canvas.SetPixel(c.At.X, c.At.Y, kInk);
    // A pixel out of view cannot be read back, so it gives black and not the ink just set.
    EXPECT_EQ(canvas.GetPixel(c.At.X, c.At.Y), seen ? kInk : clBlack);
    EXPECT_TRUE(InkExactlyAt(
        img, seen ? TPixelSet{{static_cast<int>(ax), static_cast<int>(ay)}} : TPixelSet{}));

    // A one-pixel rectangle, a frame, an outline and a dotted frame all cover just that pixel.
    for (int op = 0; op < 4; ++op) {
      // Each operation gets an image of its own, so ink left by one cannot hide that another drew
      // nothing.
      TImage one(16, 12);
      TCanvas k;
      k.Bind(one.Buffer, c.Origin, {0, 0, 16, 12});
      k.Brush().SetColor(kInk);
      k.Pen().SetColor(kInk);
      const TRect pixel = TRect::FromBounds(c.At.X, c.At.Y, 1, 1);
      // At kMax the far edge would have to be 2147483648. Skipping these places also keeps the
      // At.X + 1 of the line below within int.
      if (pixel.Width() != 1 || pixel.Height() != 1) continue;  // no room at the top of int
      TRect frame = pixel;
      switch (op) {
        case 0:
          k.FillRect(pixel);
          break;
        case 1:
          k.Frame3D(frame, kInk, kInk, 1);
          break;
        case 2:
          k.DottedFrame(pixel, kInk);
          break;
        case 3:
          k.MoveTo(c.At.X, c.At.Y);
          // One pixel to the right, so that just the start pixel is drawn.
          k.LineTo(c.At.X + 1, c.At.Y);
          break;
      }
      SCOPED_TRACE(op);
      EXPECT_TRUE(InkExactlyAt(
          one, seen ? TPixelSet{{static_cast<int>(ax), static_cast<int>(ay)}} : TPixelSet{}));
    }
    // An outline whose far corner lies below the lowest int, for the arithmetic alone.
    canvas.FrameRect({c.At.X, c.At.Y, c.At.X, c.At.Y});

    // Text at the far place is drawn as at that place from an origin of (0, 0); a place beyond
    // int is far from every buffer and gets nothing.
    TImage text(16, 12), expected(16, 12);
    TCanvas t, e;
    t.Bind(text.Buffer, c.Origin, {0, 0, 16, 12});
    e.Bind(expected.Buffer, {0, 0}, {0, 0, 16, 12});
    t.DrawString(c.At.X, c.At.Y, "W");
    // Saturating changes a sum that does not fit an int, so equality means that it fits. Otherwise
    // nothing is drawn on the expected image, and the far text must leave its own blank too.
    if (ax == SaturatedInt(ax) && ay == SaturatedInt(ay))
      e.DrawString(static_cast<int>(ax), static_cast<int>(ay), "W");
    EXPECT_EQ(text.Pixels, expected.Pixels);
  }
}

// The case that showed text drawn from far: its top-left two pixels left of the buffer, from an
// origin at the lowest int.
TEST(CanvasFarCoordinates, TextBackFromTheLowestOriginIsDrawn) {
  constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
  TImage far(16, 12), near(16, 12);
  TCanvas a, b;
  a.Bind(far.Buffer, {kMin, 0}, {0, 0, 16, 12});
  b.Bind(near.Buffer, {0, 0}, {0, 0, 16, 12});
  // kMin + kMax is -1, so this is the same place as (-1, -2) from an origin of (0, 0).
  a.DrawString(kMax, -2, "W");
  b.DrawString(-1, -2, "W");
  EXPECT_EQ(far.Pixels, near.Pixels);
  // Two blank images would also be equal, so some pixel has to differ from the background for the
  // comparison to mean anything.
  EXPECT_NE(std::count(far.Pixels.begin(), far.Pixels.end(), kBackground),
            static_cast<std::ptrdiff_t>(far.Pixels.size()))
      << "some of the letter shows";
}

// ---- Pixels -----------------------------------------------------------------------------------

TEST(CanvasPixels, SetAndGetUseColourOrderAndOrigin) {
  TImage img(6, 6);
  TCanvas canvas;
  canvas.Bind(img.Buffer, {1, 2}, {0, 0, 6, 6});
  // Control (0, 0) is buffer (1, 2) here. Red is the low byte of a colour but the high byte of a
  // pixel, so the next two lines check the conversion in both directions.
  canvas.SetPixel(0, 0, clRed);
  EXPECT_EQ(img.Buffer.At(1, 2), 0xFF0000u);
  EXPECT_EQ(canvas.GetPixel(0, 0), clRed);
  canvas.SetPixel(3, 1, clBtnShadow);
  EXPECT_EQ(canvas.GetPixel(3, 1), TGraphicsColor{0xA0A0A0});
  EXPECT_EQ(canvas.GetPixel(-1, -2), PixelToColor(kBackground));  // buffer (0, 0)

  // Outside the buffer reads as black and writes nowhere.
  EXPECT_EQ(canvas.GetPixel(-2, 0), clBlack);
  // The buffer is 6 x 6, so x = 5 plus the origin's 1 is the first column past the right edge.
  // Below, y = 4 plus 2 is the first row past the bottom.
  EXPECT_EQ(canvas.GetPixel(5, 0), clBlack);
  EXPECT_EQ(canvas.GetPixel(0, 4), clBlack);
  canvas.SetPixel(-2, 0, clRed);
  // Would fall into the row's padding if it were written; BufferMatches looks there too.
  canvas.SetPixel(5, 0, clRed);
  canvas.SetPixel(0, 4, clRed);
  EXPECT_TRUE(BufferMatches(img, [](int x, int y) -> uint32_t {
    if (x == 1 && y == 2) return 0xFF0000;
    if (x == 4 && y == 3) return 0xA0A0A0;
    return kBackground;
  }));
}

TEST(CanvasPixels, SetPixelRespectsTheClip) {
  TImage img(6, 6);
  TCanvas canvas;
  canvas.Bind(img.Buffer, {0, 0}, {2, 2, 4, 4});
  EXPECT_EQ(canvas.ClipRect(), (TRect{2, 2, 4, 4}));
  // Tries all 36 pixels, of which just the four inside the clip may change.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x)
      canvas.SetPixel(x, y, kInk);
  EXPECT_TRUE(InkExactlyAt(img, RectPixels({2, 2, 4, 4})));
}

TEST(CanvasBind, ClipRectIsInControlCoordinatesAndCutToTheBuffer) {
  TImage img(10, 10);
  TCanvas canvas;
  canvas.Bind(img.Buffer, {3, 4}, {-5, 2, 8, 20});
  EXPECT_TRUE(canvas.Bound());
  // The clip is first cut to the buffer, {0, 2, 8, 10}, and then moved back by the origin (3, 4),
  // which gives {-3, -2, 5, 6}.
  EXPECT_EQ(canvas.ClipRect(), (TRect{-3, -2, 5, 6}));
  canvas.Unbind();
  EXPECT_FALSE(canvas.Bound());
}

}  // namespace

namespace {

// The outline is the five-point line sequence, whatever the pen's width and whether the
// rectangle lies partly outside.
TEST(CanvasFrameRect, IsTheOutlineAsFourLines) {
  struct TCase {
    TRect R;
    int Width;
    bool Drawn;  // a 1 x 1 rectangle's lines are all of length 0
  };
  for (const TCase& c : {TCase{{2, 3, 12, 9}, 1, true}, TCase{{2, 3, 12, 9}, 3, true},
                         TCase{{-4, -4, 10, 10}, 1, true}, TCase{{5, 5, 6, 6}, 1, false}}) {
    SCOPED_TRACE(c.Width);
    TImage framed(20, 16), lined(20, 16);
    TCanvas a, b;
    a.Bind(framed.Buffer, {0, 0}, {0, 0, 20, 16});
    b.Bind(lined.Buffer, {0, 0}, {0, 0, 20, 16});
    // Both canvases need the same pen, as the pictures are compared pixel by pixel.
    for (TCanvas* k : {&a, &b}) {
      k->Pen().SetColor(kInk);
      k->Pen().SetWidth(c.Width);
    }
    a.FrameRect(c.R);
    b.MoveTo(c.R.Left, c.R.Top);
    // The lines run through the last pixels inside the rectangle: for {2, 3, 12, 9} the corners
    // are (2, 3), (11, 3), (11, 8) and (2, 8). In a 1 x 1 rectangle all the corners are the same
    // point, so no line has any length.
    b.LineTo(c.R.Right - 1, c.R.Top);
    b.LineTo(c.R.Right - 1, c.R.Bottom - 1);
    b.LineTo(c.R.Left, c.R.Bottom - 1);
    b.LineTo(c.R.Left, c.R.Top);
    a.Unbind();
    b.Unbind();
    EXPECT_EQ(framed.Pixels, lined.Pixels);
    // Keeps two blank images from passing as equal, and checks that the 1 x 1 rectangle really
    // draws nothing.
    EXPECT_EQ(std::count(framed.Pixels.begin(), framed.Pixels.end(), kInkPixel) != 0, c.Drawn);
  }
}

}  // namespace

// ---- Runs ---------------------------------------------------------------------------------------

// Rows, columns and fills of every length about the widths of the stores (4, 8 and 16 pixels),
// from every place within a 64-byte line, cut by the clip at each edge: exactly their pixels, with
// the widest stores the processor has and with the plain ones.
TEST(CanvasRuns, WideAndPlainStoresWriteExactlyTheShapesPixels) {
  // Draw and Covers take the same start and length and must describe the same pixels. Covers
  // ignores the clip; the test cuts its answer afterwards.
  struct TShape {
    const char* Name;
    std::function<void(TCanvas&, int, int)> Draw;  // at, length
    std::function<TRect(int, int)> Covers;
  };
  const TShape shapes[] = {
      {"row rightwards",
       [](TCanvas& c, int at, int n) {
         c.MoveTo(at, 5);
         c.LineTo(at + n, 5);
       },
       [](int at, int n) {
         return TRect{at, 5, at + n, 6};
       }},
      {"row leftwards",
       [](TCanvas& c, int at, int n) {
         // Starts on the last pixel and ends one before the first, since the end is not drawn. It
         // thus covers the same columns as the row drawn rightwards.
         c.MoveTo(at + n - 1, 6);
         c.LineTo(at - 1, 6);
       },
       [](int at, int n) {
         return TRect{at, 6, at + n, 7};
       }},
      {"column",
       [](TCanvas& c, int at, int n) {
         c.MoveTo(9, at);
         c.LineTo(9, at + n);
       },
       [](int at, int n) {
         return TRect{9, at, 10, at + n};
       }},
      {"column left of the clip",
       [](TCanvas& c, int at, int n) {
         // Column 2 is just left of the clip, which starts at 3, so nothing may be written at any
         // length.
         c.MoveTo(2, at);
         c.LineTo(2, at + n);
       },
       [](int, int) { return TRect{}; }},
      {"fill",
       [](TCanvas& c, int at, int n) {
         c.FillRect({at, 1, at + n, 9});
       },
       [](int at, int n) {
         return TRect{at, 1, at + n, 9};
       }},
  };
  // Starts below 3 are cut at the near edge, and long shapes at the far one: a row from 15 of
  // length 49 would reach 64 and must stop at 60.
  const TRect clip{3, 3, 60, 60};
  for (const bool wide : {true, false}) {
    SetWidePixelStores(wide);
    for (const TShape& shape : shapes)
      for (int n : {1, 2, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 31, 32, 33, 48, 49})
        for (int at = 0; at < 16; ++at) {
          TImage img(72, 72);
          TCanvas c;
          c.Bind(img.Buffer, {0, 0}, clip);
          c.Pen().SetColor(kInk);
          c.Brush().SetColor(kInk);
          shape.Draw(c, at, n);
          c.Unbind();
          // A row from 0 of length 5 covers x 0 to 4, of which the clip leaves 3 and 4. Such short
          // remains exercise the ends of a run that a wide store cannot fill.
          const TRect covered = shape.Covers(at, n).Intersect(clip);
          ASSERT_TRUE(InkExactlyAt(img, RectPixels(covered)))
              << shape.Name << ", " << n << " from " << at << (wide ? ", wide" : ", plain");
        }
  }
  // The setting outlives the canvases, and the last round turned it off, so it is switched on
  // again for the tests that follow.
  SetWidePixelStores(true);
}
