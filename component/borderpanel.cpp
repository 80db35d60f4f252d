#include "component/borderpanel.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "component/borderpanel_rows.h"
#include "framework/textrender.h"

// ---- Colour steps ----------------------------------------------------------------------------

TGraphicsColor LightenColor(TGraphicsColor color, int32_t /*amount*/) {
  const TGraphicsColor c = ColorToRGB(color);
  auto up = [](uint32_t channel) -> uint32_t { return channel >= 252 ? 255 : channel + 3; };
  return up(c & 0xFF) | up((c >> 8) & 0xFF) << 8 | up((c >> 16) & 0xFF) << 16;
}

namespace {

// What DarkenColor takes off each channel.
uint32_t DarkStep(int32_t amount, int32_t width) {
  if (amount == 0) return 0;
  const uint32_t quotient = static_cast<uint32_t>(width) / static_cast<uint32_t>(amount);
  return static_cast<uint32_t>(std::max(amount, static_cast<int32_t>(quotient)));
}

// Each channel of a plain colour moved by delta, limited to 0 .. 255.
inline TGraphicsColor ShiftResolved(TGraphicsColor c, int64_t delta) {
  auto shift = [delta](uint32_t channel) {
    return static_cast<uint32_t>(std::clamp<int64_t>(int64_t{channel} + delta, 0, 255));
  };
  return shift(c & 0xFF) | shift((c >> 8) & 0xFF) << 8 | shift((c >> 16) & 0xFF) << 16;
}

// Each channel of the resolved colour moved by delta, limited to 0 .. 255.
TGraphicsColor ShiftChannels(TGraphicsColor color, int64_t delta) {
  return ShiftResolved(ColorToRGB(color), delta);
}

}  // namespace

TGraphicsColor DarkenColor(TGraphicsColor color, int32_t amount, int32_t width) {
  return ShiftChannels(color, -int64_t{DarkStep(amount, width)});
}

// ---- Published description -------------------------------------------------------------------

const TTypeInfo& ComponentModeType() {
  static constexpr std::array<std::string_view, 3> names{"MPanel", "MButton", "MLed"};
  static const TTypeInfo t{"TComponentMode", TTypeKind::tkEnumeration, 0, 2, names};
  return t;
}

const TTypeInfo& BorderDirectionType() {
  static constexpr std::array<std::string_view, 2> names{"bdUp", "bdDown"};
  static const TTypeInfo t{"TBorderDirection", TTypeKind::tkEnumeration, 0, 1, names};
  return t;
}

const TClassInfo& TBorderPanel::StaticClassInfo() {
  static const TClassInfo info = [] {
    using P = TBorderPanel;
    TClassInfo c{.Name = "TBorderPanel", .Parent = &TPanel::StaticClassInfo()};
    c.Create = [](TComponent* owner) -> TComponent* { return new TBorderPanel(owner); };
    // Every stored default equals what a new panel holds, so every value survives a write and a
    // read; the panel is made without the outer bevel a TPanel has. The colours and
    // ShowFocusFrame have no default and are always written. What the setters do to other
    // properties puts LEDstatus after the mode and the lamp colours and before Color,
    // BorderWidthNew after the size and before BorderWidth, BorderDirection after the mode in a
    // description. A value the setter would drop is not written: LEDstatus outside lamp mode,
    // BorderDirection in button mode (where the pointer handling alone sinks and raises it).
    c.Defaults = {{"BevelOuter", bvNone}};
    c.Properties = {
        props::Ord<&P::FMode, &P::SetMode>("Mode", ComponentModeType(), MPanel)
            .AlsoWrites({"BorderDirection"}),
        props::Color<&P::FLEDOnColor, &P::SetLEDOnColor>("LEDOnColor", ColorType()),
        props::Color<&P::FLEDOffColor, &P::SetLEDOffColor>("LEDOffColor", ColorType()),
        props::Ord<&P::FLEDstatus, &P::SetLEDstatus>(
            "LEDstatus", BooleanType(), 1,
            [](const TPersistent& o) { return static_cast<const P&>(o).Mode() == MLed; })
            .AfterReading({"Mode", "LEDOnColor", "LEDOffColor"})
            .AlsoWrites({"Color", "ParentColor"}),
        props::Color<&P::FColFontHighlight, &P::FColFontHighlight>("ColFontHighlight", ColorType()),
        props::Color<&P::FColBorderFrame, &P::SetColBorderFrame>("ColBorderFrame", ColorType()),
        props::Ord<&P::GetBorderWidthNew, &P::SetBorderWidthNew>("BorderWidthNew",
                                                                 BorderWidthType(), 6)
            .AfterReading({"Height", "Width"})
            .AlsoWrites({"BorderWidth"}),
        props::Ord<&P::FBorderFrameShow, &P::SetBorderFrameShow>("BorderFrameShow", BooleanType(),
                                                                 0),
        props::Ord<&P::FBorderInnerFrameShow, &P::SetBorderInnerFrameShow>("BorderInnerFrameShow",
                                                                           BooleanType(), 0),
        props::Ord<&P::FShowFocusFrame, &P::FShowFocusFrame>("ShowFocusFrame", BooleanType()),
        props::Ord<&P::FBorderLight, &P::SetBorderLight>("BorderLight", IntegerType(), 9),
        props::Ord<&P::FBorderDark, &P::SetBorderDark>("BorderDark", IntegerType(), 9),
        props::Ord<&P::FBorderDirection, &P::SetBorderDirection>(
            "BorderDirection", BorderDirectionType(), bdUp,
            [](const TPersistent& o) { return static_cast<const P&>(o).Mode() != MButton; })
            .AfterReading({"Mode"}),
        props::Event<&P::FOnMouseEnter>("OnMouseEnter"),
        props::Event<&P::FOnMouseLeave>("OnMouseLeave"),
        props::Color<&P::FColInnerFrame, &P::SetColInnerFrame>("ColInnerFrame", ColorType()),
        props::Color<&P::FColHighlight, &P::FColHighlight>("ColHighlight", ColorType()),
        props::Color<&P::FColFocusFrame, &P::FColFocusFrame>("ColFocusFrame", ColorType()),
    };
    c.Messages = {
        MessageEntry<LM_LBUTTONDOWN, &P::WMLButtonDown>(),
        MessageEntry<LM_LBUTTONUP, &P::WMLButtonUp>(),
        MessageEntry<CM_DIALOGKEY, &P::CMDialogKey>(),
        MessageEntry<CM_MOUSEENTER, &P::CMMouseEnter>(),
        MessageEntry<CM_MOUSELEAVE, &P::CMMouseLeave>(),
    };
    return c;
  }();
  return info;
}

namespace {
const TClassRegistration KRegistration(TBorderPanel::StaticClassInfo());
}  // namespace

// ---- Construction and setters ----------------------------------------------------------------

TBorderPanel::TBorderPanel(TComponent* owner) : TPanel(owner) {
  SetBevelOuter(bvNone);
  FBorderLight = 9;
  FBorderDark = 9;
  FColInnerFrame = clBlack;
  FColHighlight = Color();
  FLEDstatus = true;
  FColFocusFrame = clWhite;
  FBorderFrameShow = false;
  FFontColorBeforeHover = Font().Color();
  FBorderWidthNew = 6;
  SetCaption("");
}

void TBorderPanel::SetMode(TComponentMode value) {
  if (value == MButton) {
    FBorderDirection = bdUp;
    Repaint();
  }
  FMode = value;
}

void TBorderPanel::SetLEDstatus(bool value) {
  if (FMode != MLed) return;
  FLEDstatus = value;
  SetColor(FLEDstatus ? FLEDOnColor : FLEDOffColor);
}

void TBorderPanel::SetColBorderFrame(TGraphicsColor value) {
  FColBorderFrame = value;
  Repaint();
}

void TBorderPanel::SetColInnerFrame(TGraphicsColor value) {
  FColInnerFrame = value;
  Repaint();
}

void TBorderPanel::SetBorderWidthNew(TBorderWidth value) {
  const int height = Height();
  const int width = Width();
  // Twice the width as an unsigned number: at most 4294967294 within the type, never overflowing.
  const uint32_t twice = static_cast<uint32_t>(value) * 2u;
  if (twice >= static_cast<uint32_t>(height) || twice >= static_cast<uint32_t>(width))
    value = std::min(height / 2, width / 2);
  FBorderWidthNew = value;
  SetBorderWidth(value);
}

void TBorderPanel::SetBorderFrameShow(bool value) {
  FBorderFrameShow = value;
  Repaint();
}

void TBorderPanel::SetBorderInnerFrameShow(bool value) {
  FBorderInnerFrameShow = value;
  Repaint();
}

void TBorderPanel::SetBorderLight(int32_t value) {
  FBorderLight = value;
  Repaint();
}

void TBorderPanel::SetBorderDark(int32_t value) {
  FBorderDark = value;
  Repaint();
}

void TBorderPanel::SetBorderDirection(TBorderDirection value) {
  if (FMode == MButton) return;
  FBorderDirection = value;
  Repaint();
}

// ---- Painting --------------------------------------------------------------------------------

bool TBorderPanel::PaintsInRows() const {
  const int W = Width(), H = Height();
  const TBorderWidth B = FBorderWidthNew;
  if (B < 1 || B > KMaxRowRings || W <= 2 * B || H <= 2 * B) return false;
  if (BevelOuter() != bvNone || BevelInner() != bvNone || OnPaint) return false;
  if (!Caption().empty() && (!IsEnabled() || Caption().size() > KMaxBoxedText)) return false;
  // The focus frame is two pixels deep: both must lie in the border.
  const bool focusFrame = FFocused && FMode == MButton && FShowFocusFrame;
  return !focusFrame || B >= 2;
}

void TBorderPanel::EraseBackground(TCanvas& canvas) {
  if (!PaintsInRows()) TPanel::EraseBackground(canvas);
}

// The same pixels as the general way below, where that draws them over one another: a ring k
// (the pixels k from the nearest edge) in the border takes the colour of whatever the general
// way draws on it last.
bool TBorderPanel::PaintRows() {
  TCanvas& canvas = Canvas();
  const int W = Width(), H = Height();
  const int B = FBorderWidthNew;
  const bool focusFrame = FFocused && FMode == MButton && FShowFocusFrame;
  const bool borderFrame = FBorderFrameShow && !FFocused;
  const int outerReserve = focusFrame || borderFrame ? 1 : 0;
  const int innerReserve = FBorderInnerFrameShow ? 1 : 0;
  const int64_t first = int64_t{B} - 1 - innerReserve;
  const bool lamp = FMode == MLed;
  const bool raised = FBorderDirection == bdUp;
  const uint32_t darkStep = DarkStep(FBorderDark, B);
  // The face is resolved once for every ring.
  const TGraphicsColor face = ColorToRGB(Color());
  auto pixel = [](TGraphicsColor c) { return ColorToPixel(ColorToRGB(c)); };
  auto graded = [&](bool lighter, int64_t steps) {
    return ColorToPixel(ShiftResolved(face, lighter ? 3 * steps : -steps * darkStep));
  };
  const uint32_t innerFrame = innerReserve ? pixel(FColInnerFrame) : 0;
  const uint32_t outerFrame =
      outerReserve ? pixel(focusFrame ? FColFocusFrame : FColBorderFrame) : 0;

  uint32_t tl[KMaxRowRings], br[KMaxRowRings], brTail[KMaxRowRings];
  for (int k = 0; k < B; ++k) {
    if (k >= outerReserve && k <= first) {
      tl[k] = graded(!lamp && raised, first - k + 1);
      br[k] = graded(!lamp && !raised, first - k + 1);
    } else if (innerReserve && k == B - 1) {
      tl[k] = br[k] = innerFrame;
    } else {
      tl[k] = br[k] = outerFrame;
    }
  }
  for (int i = 0; i < B; ++i)
    brTail[i] = br[B - 1 - i];

  TRowPaint p{};
  p.Buffer = &canvas.Buffer();
  p.Origin = canvas.Origin();
  p.Clip = canvas.ClipRect();
  p.W = W;
  p.H = H;
  p.B = B;
  p.TL = tl;
  p.BR = br;
  p.BRTail = brTail;
  p.Face = ColorToPixel(face);
  if (p.Clip.IsEmpty()) return true;
  if (!Caption().empty()) {
    const TTextBox box = canvas.TextBox(Caption(), p.Face);
    if (box.TooLarge) return false;
    if (box.Pixels != nullptr) {
      const TPoint at = CaptionOrigin(box.Extent);
      p.Box = box.Bounds.Offset(at.X, at.Y);
      p.BoxPixels = box.Pixels;
      p.BoxStride = box.Bounds.Width();
    }
  }
  PaintRingRows(p);
  return true;
}

void TBorderPanel::Paint() {
  if (PaintsInRows()) {
    if (PaintRows()) return;
    // The background the general way paints over, which EraseBackground left to the rows.
    TPanel::EraseBackground(Canvas());
  }
  TPanel::Paint();

  const int W = Width();
  const int H = Height();
  const TBorderWidth B = FBorderWidthNew;
  TCanvas& canvas = Canvas();

  const TRect ring0{0, 0, W, H};
  int outerReserve = 0;
  if (FFocused && FMode == MButton && FShowFocusFrame) {
    canvas.Pen().SetColor(FColFocusFrame);
    canvas.Pen().SetWidth(3);
    canvas.FrameRect(ring0);
    canvas.Pen().SetWidth(1);
    outerReserve = 1;
  }
  if (FBorderFrameShow && !FFocused) {
    canvas.Pen().SetColor(FColBorderFrame);
    canvas.FrameRect(ring0);
    outerReserve = 1;
  }

  int innerReserve = 0;
  if (FBorderInnerFrameShow) {
    canvas.Pen().SetColor(FColInnerFrame);
    // The ring just inside the border: B - 1 from every edge.
    canvas.FrameRect(
        {B - 1, B - 1, SaturatedSum(int64_t{W} - B, 1), SaturatedSum(int64_t{H} - B, 1)});
    innerReserve = 1;
  }
  if (B <= 0) return;

  const bool lamp = FMode == MLed;
  const bool raised = FBorderDirection == bdUp;
  const int32_t dark = FBorderDark;

  // Ring k has taken first - k + 1 colour steps from the face. The steps are applied in closed
  // form (the lighter one adds 3 per channel up to 255, the darker one takes a fixed amount per
  // channel down to 0), so rings that lie wholly outside the clip cost nothing: a ring is drawn
  // only where one of its two rows or two columns crosses the clip, which bounds the work by the
  // clip's size whatever the border width.
  const int64_t first = static_cast<int64_t>(B) - 1 - innerReserve;
  const uint32_t darkStep = DarkStep(dark, B);
  const TRect clip = canvas.ClipRect();
  struct TSpan {
    int64_t Low, High;
  };
  // Rows k and H - 1 - k, columns k and W - 1 - k, against the clip.
  std::array<TSpan, 4> spans{{{clip.Top, int64_t{clip.Bottom} - 1},
                              {int64_t{H} - clip.Bottom, int64_t{H} - 1 - clip.Top},
                              {clip.Left, int64_t{clip.Right} - 1},
                              {int64_t{W} - clip.Right, int64_t{W} - 1 - clip.Left}}};
  for (TSpan& s : spans) {
    s.Low = std::max<int64_t>(s.Low, outerReserve);
    s.High = std::min<int64_t>(s.High, first);
  }
  std::sort(spans.begin(), spans.end(),
            [](const TSpan& a, const TSpan& b) { return a.High > b.High; });
  auto pass = [&](bool lighter, auto drawRing) {
    const TGraphicsColor face = Color();
    int64_t next = first;  // every ring above this one is done
    for (const TSpan& s : spans) {
      for (int64_t k = std::min(s.High, next); k >= s.Low; --k) {
        const int64_t steps = first - k + 1;
        canvas.Pen().SetColor(lighter ? ShiftChannels(face, 3 * steps)
                                      : ShiftChannels(face, -steps * darkStep));
        drawRing(static_cast<int>(k));
      }
      next = std::min(next, s.Low - 1);
    }
  };
  auto topLeft = [&](int k) {
    canvas.MoveTo(k, H - 1 - k);
    canvas.LineTo(k, k);
    canvas.LineTo(W - k, k);
  };
  auto bottomRight = [&](int k) {
    canvas.MoveTo(W - 1 - k, k);
    canvas.LineTo(W - 1 - k, H - 1 - k);
    canvas.LineTo(k, H - 1 - k);
  };
  pass(!lamp && raised, topLeft);
  pass(!lamp && !raised, bottomRight);
}
