// SPDX-License-Identifier: MIT
#include "framework/buttons.h"

#include <array>
#include <limits>

#include "framework/control_props.h"

namespace bp {

namespace {
// The face tint of a hovered button: a light blue ($00BBGGRR).
constexpr TGraphicsColor kHotTint = 0x00FBF1E5;
// The dotted focus rectangle lies this far inside the button's edge.
constexpr int kFocusInset = 4;
// A new button's size.
constexpr int kDefaultWidth = 75;
constexpr int kDefaultHeight = 25;
}  // namespace

void TButtonPainter::Paint(TCanvas& canvas, const TRect& bounds, const TButtonLook& look,
                           std::string_view caption) {
  TRect r = bounds;
  const bool sunken = look.Pressed;
  if (look.Focused) {
    // The focused button carries a dark outer frame, as the default button of a dialog does.
    canvas.Frame3D(r, cl3DDkShadow, cl3DDkShadow, 1);
  }
  if (sunken) {
    canvas.Frame3D(r, clBtnShadow, clBtnShadow, 1);
  } else {
    canvas.Frame3D(r, clBtnHighlight, cl3DDkShadow, 1);
    canvas.Frame3D(r, look.Hot ? clBtnHighlight : cl3DLight, clBtnShadow, 1);
  }
  if (look.Hot && look.Enabled && !sunken) {
    canvas.Brush().SetColor(kHotTint);
    canvas.FillRect(r);
  }

  // Centred, one pixel down and right when sunken.
  canvas.DrawStringIn(sunken ? bounds.Offset(1, 1) : bounds, TTextPlace::Centre, caption,
                      !look.Enabled);

  if (look.Focused && look.Enabled) {
    // Dotted focus rectangle inside the frame.
    canvas.Pen().SetColor(clBlack);
    canvas.DottedFrame(bounds.Inflate(-kFocusInset), clBlack);
  }
}

const TClassInfo& TCustomButton::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo c{.Name = "TCustomButton", .Parent = &TCustomControl::StaticClassInfo()};
    c.Messages = {
        MessageEntry<LM_LBUTTONDOWN, &TCustomButton::WMLButtonDown>(),
        MessageEntry<LM_LBUTTONUP, &TCustomButton::WMLButtonUp>(),
        MessageEntry<CM_MOUSEENTER, &TCustomButton::CMMouseEnter>(),
        MessageEntry<CM_MOUSELEAVE, &TCustomButton::CMMouseLeave>(),
    };
    return c;
  }();
  return info;
}

TCustomButton::TCustomButton(TComponent* owner) : TCustomControl(owner) {
  FControlStyle = csCaptureMouse | csClickEvents;
  SetColor(clBtnFace);
  SetParentColor(false);
  SetTabStop(true);
  SetBounds(0, 0, kDefaultWidth, kDefaultHeight);
}

TButtonLook TCustomButton::Look() const {
  TButtonLook look;
  look.Enabled = IsEnabled();
  // Hover and capture are the form's: the button is hot while the pointer is over it and held
  // down by the pointer while it has the capture with the pointer over it.
  look.Hot = MouseEntered() && look.Enabled;
  look.Pressed = (MouseCapture() && MouseEntered()) || FKeyDown;
  look.Focused = Focused();
  return look;
}

void TCustomButton::Paint() {
  TButtonPainter::Paint(FCanvas, ClientRect(), Look(), Caption());
  TCustomControl::Paint();
}

// A handler run by the inherited code may free the button; the token has then expired and
// Invalidate is skipped.
void TCustomButton::WMLButtonDown(TLMMouse& m) {
  const auto alive = AliveToken();
  Inherited<TCustomControl>(m);
  if (!alive.expired()) Invalidate();
}

// Invalidate comes before the inherited call, because the release may click and the click may free
// the button.
void TCustomButton::WMLButtonUp(TLMMouse& m) {
  Invalidate();
  Inherited<TCustomControl>(m);
}

void TCustomButton::CMMouseEnter(TLMessage& m) {
  const auto alive = AliveToken();
  Inherited<TCustomControl>(m);
  if (m.LParam == 0 && !alive.expired()) Invalidate();
}

void TCustomButton::CMMouseLeave(TLMessage& m) {
  const auto alive = AliveToken();
  Inherited<TCustomControl>(m);
  if (m.LParam == 0 && !alive.expired()) Invalidate();
}

void TCustomButton::KeyDown(uint16_t& key, TShiftState shift) {
  if (!shift.Empty() && !(shift.Bits() == ssShift)) return;
  if (key == VK_SPACE) {
    key = 0;
    // Key repeat can send more presses while Space is held; only the first changes the state.
    if (!FKeyDown) {
      FKeyDown = true;
      Invalidate();
    }
  } else if (key == VK_RETURN) {
    key = 0;
    Click();
  }
}

// Clicks only if the press was seen here and not cancelled since. FKeyDown is cleared before
// Click, so the handler finds the key state settled and may free the button.
void TCustomButton::KeyUp(uint16_t& key, TShiftState) {
  if (key == VK_SPACE && FKeyDown) {
    key = 0;
    FKeyDown = false;
    Invalidate();
    Click();
  }
}

void TCustomButton::VisibleOrEnabledChanged() {
  TCustomControl::VisibleOrEnabledChanged();
  // A button hidden or disabled while Space is down forgets the press, so the later release does
  // not click.
  if (!Visible() || !Enabled()) FKeyDown = false;
}

// Space may be released after the focus has gone, so the press is dropped here.
void TCustomButton::DoExit() {
  FKeyDown = false;
}

const TClassInfo& TButton::StaticClassInfo() {
  static const TClassInfo info = [] {
    namespace cp = control_props;
    TClassInfo c{.Name = "TButton", .Parent = &TCustomButton::StaticClassInfo()};
    c.Create = [](TComponent* owner) -> TComponent* { return new TButton(owner); };
    const TTypeInfo& events = EventType<TNotifyEvent>();
    static const TTypeInfo modalResultType{"TModalResult", TTypeKind::tkInteger,
                                           std::numeric_limits<int32_t>::min(),
                                           std::numeric_limits<int32_t>::max()};
    static const TTypeInfo popupType{"TPopupMenu", TTypeKind::tkComponent};
    c.Properties = {
        cp::Align(),
        cp::Anchors(),
        cp::AutoSize(),
        cp::BorderSpacing(),
        props::StoredOrd("Cancel", BooleanType(), 0),
        cp::Caption(),
        // ParentColor is not published: a colour taken from the parent is written as it is.
        cp::Color([](const TPersistent& o) {
          // The constructor sets clBtnFace, so only a different colour needs writing.
          return static_cast<const TControl&>(o).Color() != clBtnFace;
        }),
        cp::Constraints(),
        props::StoredOrd("Default", BooleanType(), 0),
        cp::Enabled(),
        cp::Font(),
        props::StoredOrd("ModalResult", modalResultType, 0),
        cp::OnClick(),
        cp::OnDblClick(),
        props::StoredEvent("OnEnter", events),
        props::StoredEvent("OnExit", events),
        cp::OnMouseDown(),
        cp::OnMouseMove(),
        cp::OnMouseUp(),
        cp::OnResize(),
        cp::ParentFont(),
        props::StoredOrd("ParentShowHint", BooleanType(), 1),
        props::StoredComponentRef("PopupMenu", popupType),
        props::StoredOrd("ShowHint", BooleanType(), 0),
        cp::TabOrder(),
        cp::TabStop(true),
        cp::Visible(),
    };
    return c;
  }();
  return info;
}

namespace {
const TClassRegistration kRegistration(TButton::StaticClassInfo());
}  // namespace

}  // namespace bp
