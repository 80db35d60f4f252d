// SPDX-License-Identifier: MIT
#include "component/borderpanel.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/accessible.h"

namespace bp {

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
        props::Str<&P::FAccessibleName, &P::SetAccessibleName>(
            "AccessibleName",
            [](const TPersistent& o) {
              return !static_cast<const P&>(o).AccessibleName().empty();
            }),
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

// ---- What a screen reader is told -------------------------------------------------------------

namespace {

// A plain panel, a push button that clicks as the dialog key does and is pressed while the left
// button holds it down, or a lamp whose checked state is LEDstatus, by Mode. A caption names the
// panel; without one (the lamp has none) AccessibleName does, then Name.
class TBorderPanelTraits : public TAccessibleTraits {
 public:
  TAccessibleRole Role(const TControl& control) const override {
    switch (Of(control).Mode()) {
      case MButton:
        return TAccessibleRole::PushButton;
      case MLed:
        return TAccessibleRole::Indicator;
      case MPanel:
        break;
    }
    return TAccessibleRole::Panel;
  }
  std::string Name(const TControl& control) const override {
    const TBorderPanel& p = Of(control);
    if (!p.Caption().empty()) return p.Caption();
    return p.AccessibleName().empty() ? p.Name() : p.AccessibleName();
  }
  uint32_t States(const TControl& control) const override {
    const TBorderPanel& p = Of(control);
    switch (p.Mode()) {
      case MButton:
        return p.BorderDirection() == bdDown ? uint32_t{asPressed} : 0;
      case MLed:
        return uint32_t{asCheckable} | (p.LEDstatus() ? uint32_t{asChecked} : 0);
      case MPanel:
        break;
    }
    return 0;
  }
  std::vector<std::string_view> Actions(const TControl& control) const override {
    if (Of(control).Mode() == MButton) return {"click"};
    return {};
  }
  void DoAction(TControl& control, std::string_view) const override {
    static_cast<TBorderPanel&>(control).Activate();
  }

 private:
  static const TBorderPanel& Of(const TControl& c) { return static_cast<const TBorderPanel&>(c); }
};

const TBorderPanelTraits kTraits;
const TClassRegistration kRegistration(TBorderPanel::StaticClassInfo());
const bool kTraitsRegistered = [] {
  RegisterAccessibleTraits(TBorderPanel::StaticClassInfo(), kTraits);
  return true;
}();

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

void TBorderPanel::SetAccessibleName(std::string_view value) {
  if (value == FAccessibleName) return;
  FAccessibleName = std::string(value);
  AccessibleCheck(*this);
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

namespace {

// The look of the border, worked out once for a paint from the properties: which rings the
// frames take and the colour of both sides of every ring. Ring k is the ring of pixels k from the
// nearest edge; its top and left sides are drawn first, its bottom and right sides after them.
struct TRingLook {
  bool FocusFrame = false;   // ring 0 is the focus frame, three pixels wide about it
  bool BorderFrame = false;  // ring 0 is the border frame
  bool InnerFrame = false;   // ring B - 1 is the inner frame
  int64_t FirstGraded = 0;   // the graded rings, outermost
  int64_t LastGraded = -1;   // and innermost; none when LastGraded < FirstGraded
  bool LighterTopLeft = false, LighterBottomRight = false;
  TGraphicsColor Face = clBlack;  // resolved
  uint32_t DarkStep = 0;
  TGraphicsColor OuterColor = clBlack, InnerColor = clBlack;

  // The colour of ring k's top and left sides (topLeft) or its bottom and right ones. A graded
  // ring has taken LastGraded - k + 1 colour steps from the face, applied in closed form: the
  // lighter one adds 3 per channel up to 255, the darker one takes DarkStep per channel down to 0.
  TGraphicsColor Color(int64_t k, bool topLeft) const {
    if (k < FirstGraded) return OuterColor;
    if (k > LastGraded) return InnerColor;
    const int64_t steps = LastGraded - k + 1;
    const bool lighter = topLeft ? LighterTopLeft : LighterBottomRight;
    return ShiftResolved(Face, lighter ? 3 * steps : -steps * int64_t{DarkStep});
  }
};

}  // namespace

bool TBorderPanel::RingsCoverTheBorder() {
  const int64_t B = FBorderWidthNew;
  // With no ring crossing another, the rings and frames are every pixel of the border, each
  // written by a solid pen after whatever the panel's own painting drew there. An OnPaint handler
  // may change the pen.
  return B >= 1 && Width() > 2 * B && Height() > 2 * B && !OnPaint &&
         Canvas().Pen().Style() == psSolid;
}

// The canvas clipped to the inside of the border for as long as it lives.
class TInsideClip {
 public:
  TInsideClip(TCanvas& canvas, int width, int height, int border)
      : FCanvas(canvas), FClip(canvas.BufferClip()) {
    const TPoint origin = canvas.Origin();
    const TRect inside = TRect{border, border, width - border, height - border}.Offset(
        int64_t{origin.X}, int64_t{origin.Y});
    canvas.Bind(canvas.Buffer(), origin, FClip.Intersect(inside));
  }
  ~TInsideClip() { FCanvas.Bind(FCanvas.Buffer(), FCanvas.Origin(), FClip); }
  TInsideClip(const TInsideClip&) = delete;
  TInsideClip& operator=(const TInsideClip&) = delete;

 private:
  TCanvas& FCanvas;
  TRect FClip;
};

// Where the rings cover the border, whatever the panel's erase and its own painting would put
// there is painted over: both keep to the inside.
void TBorderPanel::EraseBackground(TCanvas& canvas) {
  if (!RingsCoverTheBorder()) {
    TPanel::EraseBackground(canvas);
    return;
  }
  const TInsideClip inside(canvas, Width(), Height(), FBorderWidthNew);
  TPanel::EraseBackground(canvas);
}

void TBorderPanel::Paint() {
  if (RingsCoverTheBorder()) {
    const TInsideClip inside(Canvas(), Width(), Height(), FBorderWidthNew);
    TPanel::Paint();
  } else {
    TPanel::Paint();
  }

  const int W = Width();
  const int H = Height();
  const TBorderWidth B = FBorderWidthNew;
  TCanvas& canvas = Canvas();

  TRingLook look;
  look.FocusFrame = FFocused && FMode == MButton && FShowFocusFrame;
  look.BorderFrame = FBorderFrameShow && !FFocused;
  look.InnerFrame = FBorderInnerFrameShow;
  look.FirstGraded = look.FocusFrame || look.BorderFrame ? 1 : 0;
  look.LastGraded = int64_t{B} - 1 - (look.InnerFrame ? 1 : 0);
  look.LighterTopLeft = FMode != MLed && FBorderDirection == bdUp;
  look.LighterBottomRight = FMode != MLed && FBorderDirection == bdDown;
  look.Face = ColorToRGB(Color());
  look.DarkStep = DarkStep(FBorderDark, B);
  look.OuterColor = look.FocusFrame ? FColFocusFrame : FColBorderFrame;
  look.InnerColor = FColInnerFrame;

  const TRect ring0{0, 0, W, H};
  if (look.FocusFrame) {
    canvas.Pen().SetColor(look.OuterColor);
    canvas.Pen().SetWidth(3);
    canvas.FrameRect(ring0);
    canvas.Pen().SetWidth(1);
  }
  if (look.BorderFrame) {
    canvas.Pen().SetColor(look.OuterColor);
    canvas.FrameRect(ring0);
  }
  if (look.InnerFrame) {
    canvas.Pen().SetColor(look.InnerColor);
    // The ring just inside the border: B - 1 from every edge.
    canvas.FrameRect(
        {B - 1, B - 1, SaturatedSum(int64_t{W} - B, 1), SaturatedSum(int64_t{H} - B, 1)});
  }
  if (B <= 0) return;

  // The graded rings, innermost first. A ring is drawn only where one of its two rows or two
  // columns crosses the clip, so rings wholly outside it cost nothing and the work is bounded by
  // the clip's size whatever the border width.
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
    s.Low = std::max(s.Low, look.FirstGraded);
    s.High = std::min(s.High, look.LastGraded);
  }
  std::sort(spans.begin(), spans.end(),
            [](const TSpan& a, const TSpan& b) { return a.High > b.High; });
  auto pass = [&](bool topLeft, auto drawRing) {
    int64_t next = look.LastGraded;  // every ring above this one is done
    for (const TSpan& s : spans) {
      for (int64_t k = std::min(s.High, next); k >= s.Low; --k) {
        canvas.Pen().SetColor(look.Color(k, topLeft));
        drawRing(static_cast<int>(k));
      }
      next = std::min(next, s.Low - 1);
    }
  };
  pass(true, [&](int k) {
    canvas.MoveTo(k, H - 1 - k);
    canvas.LineTo(k, k);
    canvas.LineTo(W - k, k);
  });
  pass(false, [&](int k) {
    canvas.MoveTo(W - 1 - k, k);
    canvas.LineTo(W - 1 - k, H - 1 - k);
    canvas.LineTo(k, H - 1 - k);
  });
}

}  // namespace bp
