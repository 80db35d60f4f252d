#include "component/borderpanel.h"

#include <algorithm>
#include <array>

// ---- Colour steps ----------------------------------------------------------------------------

TGraphicsColor LightenColor(TGraphicsColor color, int32_t /*amount*/) {
  const TGraphicsColor c = ColorToRGB(color);
  auto up = [](uint32_t channel) -> uint32_t { return channel >= 252 ? 255 : channel + 3; };
  return up(c & 0xFF) | up((c >> 8) & 0xFF) << 8 | up((c >> 16) & 0xFF) << 16;
}

TGraphicsColor DarkenColor(TGraphicsColor color, int32_t amount, int32_t width) {
  const uint32_t quotient =
      amount == 0 ? 0 : static_cast<uint32_t>(width) / static_cast<uint32_t>(amount);
  const int32_t step = std::max(amount, static_cast<int32_t>(quotient));
  const uint32_t ustep = amount == 0 ? 0 : static_cast<uint32_t>(step);
  const TGraphicsColor c = ColorToRGB(color);
  auto down = [ustep](uint32_t channel) -> uint32_t {
    return channel > ustep ? channel - ustep : 0;
  };
  return down(c & 0xFF) | down((c >> 8) & 0xFF) << 8 | down((c >> 16) & 0xFF) << 16;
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
    // read. The colours and ShowFocusFrame have no default and are always written.
    c.Properties = {
        props::Ord<&P::FMode, &P::SetMode>("Mode", ComponentModeType(), MPanel),
        props::Color<&P::FLEDOnColor, &P::SetLEDOnColor>("LEDOnColor", ColorType()),
        props::Color<&P::FLEDOffColor, &P::SetLEDOffColor>("LEDOffColor", ColorType()),
        props::Ord<&P::FLEDstatus, &P::SetLEDstatus>("LEDstatus", BooleanType(), 1),
        props::Color<&P::FColFontHighlight, &P::FColFontHighlight>("ColFontHighlight", ColorType()),
        props::Color<&P::FColBorderFrame, &P::SetColBorderFrame>("ColBorderFrame", ColorType()),
        props::Ord<&P::GetBorderWidthNew, &P::SetBorderWidthNew>("BorderWidthNew",
                                                                 BorderWidthType(), 6),
        props::Ord<&P::FBorderFrameShow, &P::SetBorderFrameShow>("BorderFrameShow", BooleanType(),
                                                                 0),
        props::Ord<&P::FBorderInnerFrameShow, &P::SetBorderInnerFrameShow>("BorderInnerFrameShow",
                                                                           BooleanType(), 0),
        props::Ord<&P::FShowFocusFrame, &P::FShowFocusFrame>("ShowFocusFrame", BooleanType()),
        props::Ord<&P::FBorderLight, &P::SetBorderLight>("BorderLight", IntegerType(), 9),
        props::Ord<&P::FBorderDark, &P::SetBorderDark>("BorderDark", IntegerType(), 9),
        props::Ord<&P::FBorderDirection, &P::SetBorderDirection>("BorderDirection",
                                                                 BorderDirectionType(), bdUp),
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

void TBorderPanel::Paint() {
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
    canvas.FrameRect({B - 1, B - 1, W - B + 1, H - B + 1});
    innerReserve = 1;
  }
  if (B <= 0) return;

  const bool lamp = FMode == MLed;
  const bool raised = FBorderDirection == bdUp;
  const int32_t light = FBorderLight;
  const int32_t dark = FBorderDark;
  auto lighter = [light](TGraphicsColor c) { return LightenColor(c, light); };
  auto darker = [dark, B](TGraphicsColor c) { return DarkenColor(c, dark, B); };

  // Rings from k = max(W, H) inwards lie wholly outside the control (a panel shrunk after its
  // width was set): their colour steps still count, their lines are not drawn. Once a step
  // leaves the colour unchanged, further steps would too.
  const int64_t first = static_cast<int64_t>(B) - 1 - innerReserve;
  const int64_t firstDrawn = std::min<int64_t>(first, std::max(W, H) - 1);
  auto pass = [&](auto step, auto drawRing) {
    TGraphicsColor colour = Color();
    for (int64_t skipped = first - firstDrawn; skipped > 0; --skipped) {
      const TGraphicsColor next = step(colour);
      if (next == colour) break;
      colour = next;
    }
    for (int64_t k = firstDrawn; k >= outerReserve; --k) {
      colour = step(colour);
      canvas.Pen().SetColor(colour);
      drawRing(static_cast<int>(k));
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
  if (lamp || !raised)
    pass(darker, topLeft);
  else
    pass(lighter, topLeft);
  if (lamp || raised)
    pass(darker, bottomRight);
  else
    pass(lighter, bottomRight);
}
