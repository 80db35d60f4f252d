// SPDX-License-Identifier: MIT
// TCanvas draws into a 32-bit pixel buffer: one canvas per custom-drawn control, bound to its
// form's buffer while the control paints, with the control's top-left as origin and the visible
// part of the control as clip. What a canvas draws is in the buffer once it is unbound (or its
// Buffer() is asked for): solid columns are kept until then. Lines follow the classic raster rule:
// the start pixel is drawn, the end pixel is not. Nothing is ever drawn outside the clip. Solid
// lines one pixel wide along a row or a column and filled rectangles are written as runs
// (pixel_runs), clipped once each.
//
// A canvas draws in logical pixels into a buffer of device pixels (platform.h): with a scale s
// and the control's frame set (SetScale), every logical pixel becomes a block of whole device
// pixels, none blended. Pixel k from an edge of the frame covers device pixels floor(k * s) to
// floor((k + 1) * s) - 1 from that edge (the nearer one), and the frame's own edges lie at
// floor(edge * s): so ring k of a border is the same width on all four sides, no pixel is
// left between two rings, and neighbouring controls meet without a gap.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "framework/export.h"
#include "framework/graphics.h"
#include "framework/platform.h"
#include "framework/types.h"

namespace bp {

// A line a canvas was asked to draw, whatever the clip let through.
struct TCanvasLine {
  TGraphicsColor Color = clBlack;  // the pen's colour as set
  int Width = 1;                   // the pen's width
  TPoint From, To;
  friend bool operator==(const TCanvasLine&, const TCanvasLine&) = default;
};

// Where a line of text goes across a box: at its start, its end or its middle.
enum class TTextPlace : uint8_t { Start, End, Centre };

class BP_API TCanvas {
 public:
  TCanvas();
  ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  // origin: where the control's (0, 0) lies in the buffer; clip: buffer coordinates.
  void Bind(const TPixelBuffer& buffer, TPoint origin, const TRect& clip);
  void Unbind();
  bool Bound() const { return FBuffer.Data != nullptr; }
  // Device pixels per logical one (LimitWindowScale's steps) and the control's rectangle in
  // logical buffer coordinates, which the edges are measured from; kept across Bind. The origin
  // and the clip of Bind are then logical.
  void SetScale(double scale, const TRect& frame);
  double Scale() const { return FQuarters / 4.0; }

  TPen& Pen() { return FPen; }
  TBrush& Brush() { return FBrush; }
  TFont& Font() { return FFont; }

  TPoint PenPos() const { return FPenPos; }
  void MoveTo(int x, int y) { FPenPos = {x, y}; }
  // Draws from the pen position to (x, y), (x, y) itself excluded, in the pen's colour and
  // width; the pen position becomes (x, y).
  void LineTo(int x, int y);
  void FillRect(const TRect& r);  // in the brush colour
  // Two-colour 3-D frame, width pixels wide: top and left in topLeft, bottom and right in
  // bottomRight; r shrinks by width.
  void Frame3D(TRect& r, TGraphicsColor topLeft, TGraphicsColor bottomRight, int width);
  // The outline of r's edge pixels in the pen's colour and width: the lines from the top-left to
  // the top-right, bottom-right, bottom-left and back to the top-left corner pixel.
  void FrameRect(const TRect& r);
  // Every second pixel of r's edge pixels in c, each side from its first pixel: the top and
  // bottom rows from the left, the left and right columns from the top (a focus rectangle).
  void DottedFrame(const TRect& r, TGraphicsColor c);
  void SetPixel(int x, int y, TGraphicsColor c);
  TGraphicsColor GetPixel(int x, int y) const;  // clBlack outside the buffer

  // Text in the font's colour with the top-left of its line box at (x, y); nothing behind it.
  void DrawString(int x, int y, std::string_view text);
  // The text of a disabled control: embossed, in the highlight colour one pixel down and right,
  // then in the shadow colour; the font's colour is left as it was.
  void DrawStringDisabled(int x, int y, std::string_view text);
  // A line of text in box (control coordinates), centred from top to bottom and placed across
  // as place says, worked out in device pixels: the text is rasterised at the device size (the
  // font's height times the scale), so it lands where the same rule puts it at that size.
  void DrawStringIn(const TRect& box, TTextPlace place, std::string_view text,
                    bool disabled = false);
  // In logical pixels: at a scale, the device extent over the scale, rounded up.
  TSize TextExtent(std::string_view text);
  int TextWidth(std::string_view text) { return TextExtent(text).Width; }
  int TextHeight(std::string_view text) { return TextExtent(text).Height; }

  // The text in the font as it would be drawn over a plain background (a pixel, 0x00RRGGBB),
  // for painters that put it in rows of their own; Bounds relative to the text's top-left.
  TTextBox TextBox(std::string_view text, uint32_t background);

  // The clip in the control's own coordinates.
  TRect ClipRect() const { return FClip.Offset(-int64_t{FOrigin.X}, -int64_t{FOrigin.Y}); }

  // The drawing work of every canvas so far: one for each call, and one for each pixel stored
  // or step of a line taken. Painting is bounded by the pixels it can touch, not by the size of
  // what it draws; tests hold painters to that with this count.
  static uint64_t Work() { return gWork; }
  // Every later LineTo, drawn or not, appended to lines (none for nullptr), so that tests can
  // hold a painter to the lines it asks for. The canvas does not own lines.
  void SetTrace(std::vector<TCanvasLine>* lines) { FTrace = lines; }

  // For painters that write rows of pixels themselves: the bound buffer, where the control's
  // (0, 0) lies in it, and the clip in buffer coordinates, the only pixels they may write. At a
  // scale the origin and BufferClip are logical, DeviceClip the same clip in device pixels.
  const TPixelBuffer& Buffer() const {
    Settle();
    return FBuffer;
  }
  TPoint Origin() const { return FOrigin; }
  const TRect& BufferClip() const { return FClip; }
  const TRect& DeviceClip() const { return FDeviceClip; }

 private:
  static inline uint64_t gWork = 0;
  // The canvas holding kept columns, if any: they are stored before any other canvas is bound,
  // so that what another control paints over them (a paint handler may repaint) lands on top.
  // As no two canvases keep columns at once, the columns themselves are held here for all of
  // them, and a canvas (one in every windowed control) carries none of its own.
  static inline const TCanvas* gKeeping = nullptr;
  static constexpr int kMaxKeptColumns = 16;
  static inline std::array<TPixelColumn, kMaxKeptColumns> gColumns{};
  static inline int gColumnCount = 0;
  // The font as the text renderer takes it, made from a canvas's font when it draws or measures
  // text: shared by every canvas, so that only a change of face copies a name.
  static inline TFontSpec gRequest;

  bool Scaled() const { return FQuarters != 4; }
  // The device edge of a logical edge (buffer coordinates) across and down, and a logical
  // rectangle's device one; only at a scale.
  int64_t EdgeX(int64_t x) const;
  int64_t EdgeY(int64_t y) const;
  TRect DeviceRect(int64_t l, int64_t t, int64_t r, int64_t b) const;
  // Fills a rectangle of device pixels, clipped to the device clip.
  void FillDevice(const TRect& d, uint32_t pixel);
  // Text with the top-left of its line box at a device position.
  void DrawDeviceString(int x, int y, std::string_view text);
  const TFontSpec& Request();

  void Plot(int x, int y, uint32_t pixel);
  void HLine(int x0, int x1, int y, uint32_t pixel);  // buffer coordinates, x1 exclusive
  void VLine(int x, int y0, int y1, uint32_t pixel);  // y1 exclusive
  void FillBuffer(const TRect& r, uint32_t pixel);    // buffer coordinates, clipped
  // Text whose box of covered pixels lies in the clip over pixels all of one value, as the box
  // of finished pixels copied in rows: what the renderer's Draw leaves there. False, with nothing
  // drawn, for any other.
  bool TextOverPlain(int x, int y, std::string_view text, uint32_t ink);

  // Solid columns drawn but not yet stored: kept until something else is drawn where they lie,
  // the buffer is read or the canvas unbound, and stored together, so that neighbouring columns
  // (the sides of a bevel or a border's rings) take one store a row between them.
  void KeepColumn(int x, int y0, int y1, uint32_t pixel);
  void Settle() const;
  // Stores the kept columns first if r (buffer coordinates) meets one of them.
  void SettleUnder(const TRect& r) const;

  TPixelBuffer FBuffer;
  TPoint FOrigin;
  TRect FClip;
  TRect FDeviceClip;
  int FQuarters = 4;  // the scale in quarters
  TRect FFrame;
  TPoint FPenPos;
  TPen FPen;
  TBrush FBrush;
  TFont FFont;
  std::vector<TCanvasLine>* FTrace = nullptr;
};

}  // namespace bp
