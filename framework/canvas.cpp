// SPDX-License-Identifier: MIT
#include "framework/canvas.h"

#include <algorithm>
#include <cstdint>

#include "framework/pixel_runs.h"
#include "framework/textrender.h"

namespace bp {

namespace {
// The request for the font, kept in request: its name is copied only when it changed, so that
// painting builds no strings.
// At a scale of quarters / 4 the height is the device one, rounded.
const TFontSpec& RequestFor(const TFont& font, TFontSpec& request, int quarters = 4) {
  if (request.Name != font.Name()) request.Name = font.Name();
  request.PixelHeight = quarters == 4
                            ? font.PixelHeight()
                            : SaturatedInt((int64_t{font.PixelHeight()} * quarters + 2) / 4);
  request.Bold = (font.Style() & fsBold) != 0;
  request.Italic = (font.Style() & fsItalic) != 0;
  return request;
}

__extension__ typedef __int128 TWide;

// Far-off coordinates only need to stay far off; clamping keeps rectangle arithmetic in range.
int ClampCoord(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN / 4, INT32_MAX / 4));
}
TRect WideRect(int64_t l, int64_t t, int64_t r, int64_t b) {
  return {ClampCoord(l), ClampCoord(t), ClampCoord(r), ClampCoord(b)};
}

// floor(v * quarters / 4), exactly (v at most about 2^33 here).
int64_t Quarters(int64_t v, int quarters) {
  return (v * quarters) >> 2;
}
// Device pixels over quarters / 4, rounded up: the logical size that covers them.
int LogicalCover(int64_t device, int quarters) {
  return SaturatedInt((device * 4 + quarters - 1) / quarters);
}
// The device edge of logical edge e of a frame from lo to hi: measured from the nearer edge.
int64_t FrameEdge(int64_t e, int64_t lo, int64_t hi, int quarters) {
  if (e - lo <= hi - e) return Quarters(lo, quarters) + Quarters(e - lo, quarters);
  return Quarters(hi, quarters) - Quarters(hi - e, quarters);
}
}  // namespace

TCanvas::TCanvas() = default;
TCanvas::~TCanvas() {
  // Kept columns go with the canvas: the buffer they belong to may be gone already.
  if (gKeeping == this) {
    gKeeping = nullptr;
    gColumnCount = 0;
  }
}

void TCanvas::Bind(const TPixelBuffer& buffer, TPoint origin, const TRect& clip) {
  if (gKeeping != nullptr) gKeeping->Settle();
  FBuffer = buffer;
  FOrigin = origin;
  if (!Scaled()) {
    FClip = clip.Intersect(TRect{0, 0, buffer.Width, buffer.Height});
    FDeviceClip = FClip;
    return;
  }
  FClip = clip.Intersect(
      TRect{0, 0, LogicalCover(buffer.Width, FQuarters), LogicalCover(buffer.Height, FQuarters)});
  FDeviceClip = FClip.IsEmpty() ? TRect{}
                                : DeviceRect(FClip.Left, FClip.Top, FClip.Right, FClip.Bottom)
                                      .Intersect(TRect{0, 0, buffer.Width, buffer.Height});
}

void TCanvas::Unbind() {
  Settle();
  FBuffer = {};
  FClip = {};
  FDeviceClip = {};
}

void TCanvas::SetScale(double scale, const TRect& frame) {
  Settle();
  FQuarters = static_cast<int>(LimitWindowScale(scale) * 4);
  FFrame = frame;
}

int64_t TCanvas::EdgeX(int64_t x) const {
  return FrameEdge(x, FFrame.Left, FFrame.Right, FQuarters);
}

int64_t TCanvas::EdgeY(int64_t y) const {
  return FrameEdge(y, FFrame.Top, FFrame.Bottom, FQuarters);
}

TRect TCanvas::DeviceRect(int64_t l, int64_t t, int64_t r, int64_t b) const {
  return WideRect(EdgeX(l), EdgeY(t), EdgeX(r), EdgeY(b));
}

void TCanvas::FillDevice(const TRect& d, uint32_t pixel) {
  const TRect c = d.Intersect(FDeviceClip);
  if (c.IsEmpty()) return;
  SettleUnder(c);
  FillPixelRows(FBuffer.Row(c.Top) + c.Left, FBuffer.Stride, c.Width(), c.Height(), pixel);
  gWork += static_cast<uint64_t>(c.Width()) * static_cast<uint64_t>(c.Height());
}

void TCanvas::Plot(int x, int y, uint32_t pixel) {
  if (!FClip.Contains(x, y)) return;
  if (Scaled()) return FillDevice(DeviceRect(x, y, int64_t{x} + 1, int64_t{y} + 1), pixel);
  SettleUnder({x, y, x + 1, y + 1});
  FBuffer.At(x, y) = pixel;
  ++gWork;
}

void TCanvas::HLine(int x0, int x1, int y, uint32_t pixel) {
  if (y < FClip.Top || y >= FClip.Bottom) return;
  x0 = std::max(x0, FClip.Left);
  x1 = std::min(x1, FClip.Right);
  if (x0 >= x1) return;
  if (Scaled()) return FillDevice(DeviceRect(x0, y, x1, int64_t{y} + 1), pixel);
  SettleUnder({x0, y, x1, y + 1});
  FillPixelRun(FBuffer.Row(y) + x0, x1 - x0, pixel);
  gWork += static_cast<uint64_t>(x1 - x0);
}

void TCanvas::VLine(int x, int y0, int y1, uint32_t pixel) {
  if (x < FClip.Left || x >= FClip.Right) return;
  y0 = std::max(y0, FClip.Top);
  y1 = std::min(y1, FClip.Bottom);
  if (y0 >= y1) return;
  if (Scaled()) {
    // Each device column of the logical one kept, so that the sides of neighbouring rings are
    // still stored together.
    const TRect d = DeviceRect(x, y0, int64_t{x} + 1, y1).Intersect(FDeviceClip);
    if (d.IsEmpty()) return;
    for (int dx = d.Left; dx < d.Right; ++dx)
      KeepColumn(dx, d.Top, d.Bottom, pixel);
    gWork += static_cast<uint64_t>(d.Width()) * static_cast<uint64_t>(d.Height());
    return;
  }
  KeepColumn(x, y0, y1, pixel);
  gWork += static_cast<uint64_t>(y1 - y0);
}

void TCanvas::KeepColumn(int x, int y0, int y1, uint32_t pixel) {
  if (gKeeping != nullptr && gKeeping != this) gKeeping->Settle();
  bool again = gColumnCount == kMaxKeptColumns;
  for (int i = 0; i < gColumnCount && !again; ++i)
    again = gColumns[i].X == x;
  // A column drawn again is drawn over what it had: the one kept is stored first.
  if (again) Settle();
  gColumns[gColumnCount++] = {x, y0, y1, pixel};
  gKeeping = this;
}

void TCanvas::Settle() const {
  if (gKeeping != this || gColumnCount == 0) return;
  FillPixelColumns(FBuffer.Data, FBuffer.Stride, FBuffer.Row(FBuffer.Height - 1) + FBuffer.Width,
                   gColumns.data(), gColumnCount);
  gColumnCount = 0;
  gKeeping = nullptr;
}

void TCanvas::SettleUnder(const TRect& r) const {
  if (gKeeping != this) return;
  for (int i = 0; i < gColumnCount; ++i) {
    const TPixelColumn& c = gColumns[i];
    if (c.X >= r.Left && c.X < r.Right && c.Top < r.Bottom && r.Top < c.Bottom) {
      Settle();
      return;
    }
  }
}

void TCanvas::FillBuffer(const TRect& r, uint32_t pixel) {
  const TRect c = r.Intersect(FClip);
  if (c.IsEmpty()) return;
  if (Scaled()) return FillDevice(DeviceRect(c.Left, c.Top, c.Right, c.Bottom), pixel);
  SettleUnder(c);
  FillPixelRows(FBuffer.Row(c.Top) + c.Left, FBuffer.Stride, c.Width(), c.Height(), pixel);
  gWork += static_cast<uint64_t>(c.Width()) * static_cast<uint64_t>(c.Height());
}

void TCanvas::LineTo(int x, int y) {
  const TPoint from = FPenPos;
  FPenPos = {x, y};
  ++gWork;
  if (FTrace != nullptr) FTrace->push_back({FPen.Color(), FPen.Width(), from, {x, y}});
  if (!Bound() || FPen.Style() == psClear || FClip.IsEmpty()) return;
  if (from.X == x && from.Y == y) return;

  const uint32_t pixel = FPen.Pixel();
  const int w = FPen.Width();
  // A wide pen paints a w x w square around every point of the thin line.
  const int lo = -(w / 2);
  const int hi = w - 1 - (w / 2);

  // 64-bit from here on: control coordinates plus the origin may leave the int range.
  const int64_t x0 = int64_t{from.X} + FOrigin.X, y0 = int64_t{from.Y} + FOrigin.Y;
  const int64_t x1 = int64_t{x} + FOrigin.X, y1 = int64_t{y} + FOrigin.Y;

  if (y0 == y1 || x0 == x1) {
    // Axis-aligned: the points form one run [a, b), the squares one rectangle.
    const bool horizontal = y0 == y1;
    const int64_t first = horizontal ? x0 : y0, end = horizontal ? x1 : y1;
    const int64_t a = end > first ? first : end + 1;
    const int64_t b = end > first ? end : first + 1;
    const int64_t across = horizontal ? y0 : x0;
    if (w == 1) {
      if (horizontal)
        HLine(ClampCoord(a), ClampCoord(b), ClampCoord(across), pixel);
      else
        VLine(ClampCoord(across), ClampCoord(a), ClampCoord(b), pixel);
    } else if (horizontal) {
      FillBuffer(WideRect(a + lo, across + lo, b + hi, across + hi + 1), pixel);
    } else {
      FillBuffer(WideRect(across + lo, a + lo, across + hi + 1, b + hi), pixel);
    }
    return;
  }

  // Bresenham along the major axis. Point i (0 <= i < n) lies at major = m0 + sm * i and
  // minor = n0 + sn * round(i * dn / n), a tie staying on the earlier row. The points are
  // computed from the first one whose square can reach the clip, so a long line mostly outside
  // costs only its visible part.
  const bool xMajor = std::abs(x1 - x0) >= std::abs(y1 - y0);
  const int64_t m0 = xMajor ? x0 : y0, n0 = xMajor ? y0 : x0;
  const int64_t dm = xMajor ? x1 - x0 : y1 - y0, dnSigned = xMajor ? y1 - y0 : x1 - x0;
  const int64_t sm = dm > 0 ? 1 : -1, sn = dnSigned > 0 ? 1 : -1;
  const int64_t n = dm * sm, dn = dnSigned * sn;
  const int64_t clipLo = xMajor ? FClip.Left : FClip.Top;
  const int64_t clipHi = (xMajor ? FClip.Right : FClip.Bottom) - 1;

  // Steps whose major coordinate, widened by the pen, overlaps [clipLo, clipHi].
  int64_t iBegin, iEnd;  // iEnd exclusive
  if (sm > 0) {
    iBegin = clipLo - hi - m0;
    iEnd = clipHi - lo - m0 + 1;
  } else {
    iBegin = m0 + lo - clipHi;
    iEnd = m0 + hi - clipLo + 1;
  }
  iBegin = std::max<int64_t>(iBegin, 0);
  iEnd = std::min<int64_t>(iEnd, n);
  if (iBegin >= iEnd) return;

  // minor offset q = floor((2 i dn + n - 1) / (2 n)), kept with its remainder r.
  const int64_t den = 2 * n;
  const TWide num = TWide{2} * iBegin * dn + n - 1;
  int64_t q = static_cast<int64_t>(num / den);
  int64_t r = static_cast<int64_t>(num % den);
  const int64_t step = 2 * dn;

  gWork += static_cast<uint64_t>(iEnd - iBegin);
  Settle();
  for (int64_t i = iBegin; i < iEnd; ++i) {
    const int64_t major = m0 + sm * i, minor = n0 + sn * q;
    const int64_t px = xMajor ? major : minor, py = xMajor ? minor : major;
    if (w == 1) {
      if (px >= FClip.Left && px < FClip.Right && py >= FClip.Top && py < FClip.Bottom) {
        if (Scaled())
          FillDevice(DeviceRect(px, py, px + 1, py + 1), pixel);
        else
          FBuffer.At(static_cast<int>(px), static_cast<int>(py)) = pixel;
      }
    } else {
      FillBuffer(WideRect(px + lo, py + lo, px + hi + 1, py + hi + 1), pixel);
    }
    r += step;
    if (r >= den) {
      r -= den;
      ++q;
    }
  }
}

void TCanvas::FillRect(const TRect& r) {
  ++gWork;
  if (!Bound() || FBrush.Style() == bsClear) return;
  FillBuffer(r.Offset(FOrigin.X, FOrigin.Y), FBrush.Pixel());
}

void TCanvas::Frame3D(TRect& r, TGraphicsColor topLeft, TGraphicsColor bottomRight, int width) {
  ++gWork;
  if (width <= 0) return;
  const TRect frame = r;
  r = r.Inflate(-int64_t{width});
  if (!Bound() || FClip.IsEmpty()) return;
  const uint32_t tl = ColorToPixel(ColorToRGB(topLeft));
  const uint32_t br = ColorToPixel(ColorToRGB(bottomRight));
  // Ring i is the edge of the frame shrunk by i, in buffer coordinates exactly (64 bits). Only
  // the rings that meet the clip are drawn: those that still meet it and no longer hold it in
  // their inside, so a huge width costs no more than the pixels it can touch.
  const int64_t L = int64_t{frame.Left} + FOrigin.X, T = int64_t{frame.Top} + FOrigin.Y;
  const int64_t R = int64_t{frame.Right} + FOrigin.X, B = int64_t{frame.Bottom} + FOrigin.Y;
  const int64_t cl = FClip.Left, ct = FClip.Top, cr = FClip.Right, cb = FClip.Bottom;
  const int64_t end =
      std::min({int64_t{width}, (R - L + 1) / 2, (B - T + 1) / 2, cr - L, R - cl, cb - T, B - ct});
  const int64_t begin = std::max<int64_t>(0, std::min({cl - L, R - cr, ct - T, B - cb}));
  for (int64_t i = begin; i < end; ++i) {
    ++gWork;
    const int left = SaturatedInt(L + i), top = SaturatedInt(T + i);
    const int right = SaturatedInt(R - i), bottom = SaturatedInt(B - i);
    // The top-right and bottom-left corner pixels belong to the bottom-right colour.
    HLine(left, right - 1, top, tl);
    VLine(left, top, bottom - 1, tl);
    VLine(right - 1, top, bottom, br);
    HLine(left, right, bottom - 1, br);
  }
}

void TCanvas::FrameRect(const TRect& r) {
  const int right = SaturatedSum(r.Right, -1), bottom = SaturatedSum(r.Bottom, -1);
  MoveTo(r.Left, r.Top);
  LineTo(right, r.Top);
  LineTo(right, bottom);
  LineTo(r.Left, bottom);
  LineTo(r.Left, r.Top);
}

void TCanvas::DottedFrame(const TRect& r, TGraphicsColor c) {
  ++gWork;
  if (!Bound() || r.IsEmpty()) return;
  const uint32_t pixel = ColorToPixel(ColorToRGB(c));
  const int64_t L = int64_t{r.Left} + FOrigin.X, T = int64_t{r.Top} + FOrigin.Y;
  const int64_t R = int64_t{r.Right} + FOrigin.X, B = int64_t{r.Bottom} + FOrigin.Y;
  // The dots of a run from first (included) to end (excluded) that lie in [lo, hi): the clip
  // first, then only the dots in it.
  auto dots = [&](int64_t first, int64_t end, int64_t lo, int64_t hi, auto put) {
    int64_t from = std::max(first, lo);
    from += (from - first) & 1;
    for (int64_t v = from; v < std::min(end, hi); v += 2)
      put(static_cast<int>(v));
  };
  for (const int64_t y : {T, B - 1})
    if (y >= FClip.Top && y < FClip.Bottom)
      dots(L, R, FClip.Left, FClip.Right, [&](int x) { Plot(x, static_cast<int>(y), pixel); });
  for (const int64_t x : {L, R - 1})
    if (x >= FClip.Left && x < FClip.Right)
      dots(T, B, FClip.Top, FClip.Bottom, [&](int y) { Plot(static_cast<int>(x), y, pixel); });
}

void TCanvas::SetPixel(int x, int y, TGraphicsColor c) {
  ++gWork;
  if (!Bound()) return;
  const int64_t bx = int64_t{x} + FOrigin.X, by = int64_t{y} + FOrigin.Y;
  if (bx < FClip.Left || bx >= FClip.Right || by < FClip.Top || by >= FClip.Bottom) return;
  Plot(static_cast<int>(bx), static_cast<int>(by), ColorToPixel(ColorToRGB(c)));
}

TGraphicsColor TCanvas::GetPixel(int x, int y) const {
  if (!Bound()) return clBlack;
  const int64_t bx = int64_t{x} + FOrigin.X, by = int64_t{y} + FOrigin.Y;
  if (Scaled()) {
    const int64_t dx = EdgeX(bx), dy = EdgeY(by);
    if (bx < 0 || by < 0 || dx >= FBuffer.Width || dy >= FBuffer.Height) return clBlack;
    Settle();
    return PixelToColor(FBuffer.At(static_cast<int>(dx), static_cast<int>(dy)));
  }
  if (bx < 0 || by < 0 || bx >= FBuffer.Width || by >= FBuffer.Height) return clBlack;
  Settle();
  return PixelToColor(FBuffer.At(static_cast<int>(bx), static_cast<int>(by)));
}

void TCanvas::DrawString(int x, int y, std::string_view text) {
  ++gWork;
  if (!Bound() || text.empty() || FClip.IsEmpty()) return;
  // A line of text that starts outside the range of int starts far outside every buffer: it is
  // not drawn (a documented limit; reaching back would take a line over 2^31 pixels long).
  const int64_t bx = int64_t{x} + FOrigin.X, by = int64_t{y} + FOrigin.Y;
  if (bx != SaturatedInt(bx) || by != SaturatedInt(by)) return;
  if (!Scaled()) return DrawDeviceString(static_cast<int>(bx), static_cast<int>(by), text);
  const int64_t dx = EdgeX(bx), dy = EdgeY(by);
  if (dx != SaturatedInt(dx) || dy != SaturatedInt(dy)) return;
  DrawDeviceString(static_cast<int>(dx), static_cast<int>(dy), text);
}

void TCanvas::DrawDeviceString(int x, int y, std::string_view text) {
  gWork += text.size();
  if (FDeviceClip.IsEmpty()) return;
  const uint32_t ink = ColorToPixel(ColorToRGB(FFont.Color()));
  Settle();
  if (TextOverPlain(x, y, text, ink)) return;
  TextRenderer().Draw(FBuffer, FDeviceClip, x, y, Request(), text, ink);
}

const TFontSpec& TCanvas::Request() {
  return RequestFor(FFont, gRequest, FQuarters);
}

void TCanvas::DrawStringIn(const TRect& box, TTextPlace place, std::string_view text,
                           bool disabled) {
  // The box and the text's extent in device pixels (at a scale of 1 the same as logical ones).
  const int64_t ox = FOrigin.X, oy = FOrigin.Y;
  TRect d = box;
  TSize extent;
  if (Scaled()) {
    d = DeviceRect(box.Left + ox, box.Top + oy, box.Right + ox, box.Bottom + oy);
    extent = TextRenderer().Extent(Request(), text);
  } else {
    extent = TextExtent(text);
  }
  int64_t x = d.Left;
  if (place == TTextPlace::End) x = int64_t{d.Right} - extent.Width;
  if (place == TTextPlace::Centre) x = d.Left + (int64_t{d.Width()} - extent.Width) / 2;
  const int64_t y = d.Top + (int64_t{d.Height()} - extent.Height) / 2;
  if (!Scaled()) {
    if (disabled)
      DrawStringDisabled(SaturatedInt(x), SaturatedInt(y), text);
    else
      DrawString(SaturatedInt(x), SaturatedInt(y), text);
    return;
  }
  ++gWork;
  if (!Bound() || text.empty() || x != SaturatedInt(x) || y != SaturatedInt(y)) return;
  const int px = static_cast<int>(x), py = static_cast<int>(y);
  if (!disabled) return DrawDeviceString(px, py, text);
  // Embossed: the highlight one logical pixel down and right, as DrawStringDisabled does it.
  const TGraphicsColor fontColor = FFont.Color();
  const int step = FQuarters / 4;
  FFont.SetColor(clBtnHighlight);
  DrawDeviceString(SaturatedSum(px, step), SaturatedSum(py, step), text);
  FFont.SetColor(clBtnShadow);
  DrawDeviceString(px, py, text);
  FFont.SetColor(fontColor);
}

bool TCanvas::TextOverPlain(int x, int y, std::string_view text, uint32_t ink) {
  if (text.size() > kMaxBoxedText || FDeviceClip.IsEmpty()) return false;
  const TRect& clip = FDeviceClip;
  // The text's box of finished pixels is blended over one background colour: it is copied where
  // the box meets the clip and every pixel there is that colour.
  // The colour is taken at the text's origin, or where the clip comes nearest to it.
  const uint32_t background = FBuffer.At(std::clamp(x, clip.Left, clip.Right - 1),
                                         std::clamp(y, clip.Top, clip.Bottom - 1));
  const TTextBox box = TextRenderer().BlendedBox(Request(), text, ink, background);
  if (box.TooLarge) return false;
  if (box.Pixels == nullptr) return true;  // nothing covered
  const TRect whole = box.Bounds.Offset(x, y);
  const TRect r = whole.Intersect(clip);
  if (r.IsEmpty()) return true;
  const int w = r.Width(), h = r.Height();
  if (!PixelRowsAre(FBuffer.Row(r.Top) + r.Left, FBuffer.Stride, w, h, background)) return false;
  const int boxStride = whole.Width();
  CopyPixelRows(FBuffer.Row(r.Top) + r.Left, FBuffer.Stride,
                box.Pixels + (r.Top - whole.Top) * boxStride + (r.Left - whole.Left), boxStride, w,
                h);
  return true;
}

void TCanvas::DrawStringDisabled(int x, int y, std::string_view text) {
  const TGraphicsColor fontColor = FFont.Color();
  FFont.SetColor(clBtnHighlight);
  DrawString(x + 1, y + 1, text);
  FFont.SetColor(clBtnShadow);
  DrawString(x, y, text);
  FFont.SetColor(fontColor);
}

TSize TCanvas::TextExtent(std::string_view text) {
  if (!Scaled()) return TextRenderer().Extent(RequestFor(FFont, gRequest), text);
  const TSize device = TextRenderer().Extent(Request(), text);
  return {LogicalCover(device.Width, FQuarters), LogicalCover(device.Height, FQuarters)};
}

TTextBox TCanvas::TextBox(std::string_view text, uint32_t background) {
  return TextRenderer().BlendedBox(Request(), text, ColorToPixel(ColorToRGB(FFont.Color())),
                                   background);
}

}  // namespace bp
