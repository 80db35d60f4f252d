// SPDX-License-Identifier: MIT
// The border panel's reactions to the pointer and to dialog keys. In every mode the panel keeps
// FMouseInside and fires its own OnMouseEnter and OnMouseLeave; a button-mode panel also shows
// its highlight while hovered and a darkened, sunken face while the left button is held on it,
// and a qualifying dialog key clicks it with the highlight shown meanwhile. Its states follow
// from FMouseInside and FBorderDirection; tests/panel_transitions.h holds the table of its
// transitions, each ending with the one Repaint (two for a key) a change costs.
//
// Colours are saved for a hover only by an enter from Idle, and given back only when saved, so
// that no sequence (a drag out and back, a child passing its enter up, a mode change while the
// pointer is inside) makes a highlight or a never-saved slot the panel's colour for good. A key
// activation keeps the colour it restores to itself.
#include <optional>

#include "component/borderpanel.h"

namespace bp {

void TBorderPanel::Click() {
  TPanel::Click();
}

void TBorderPanel::WMLButtonDown(TLMMouse& m) {
  const auto alive = AliveToken();
  Inherited<TPanel>(m);
  if (alive.expired() || FMode != MButton || FBorderDirection == bdDown) return;
  FColorBeforePress = Color();
  SetColor(DarkenColor(Color(), 20, FBorderWidthNew));
  // Straight to the field: the setter refuses every change in button mode.
  FBorderDirection = bdDown;
  Repaint();
}

void TBorderPanel::WMLButtonUp(TLMMouse& m) {
  const auto alive = AliveToken();
  Inherited<TPanel>(m);
  if (alive.expired() || FMode != MButton || FBorderDirection == bdUp) return;
  SetColor(FColorBeforePress);
  FBorderDirection = bdUp;
  if (!FMouseInside && FHoverSaved) {
    // Released outside: the hover is over, caption included.
    SetColor(FColorBeforeHover);
    Font().SetColor(FFontColorBeforeHover);
    FHoverSaved = false;
  }
  Repaint();
}

void TBorderPanel::CMMouseEnter(TLMessage& m) {
  const auto alive = AliveToken();
  Inherited<TPanel>(m);
  if (alive.expired()) return;
  const bool fromIdle = !FMouseInside && FBorderDirection == bdUp;
  FMouseInside = true;
  if (FOnMouseEnter) {
    FOnMouseEnter(this);
    if (alive.expired()) return;
  }
  if (FMode != MButton) return;
  if (fromIdle) {
    FFontColorBeforeHover = Font().Color();
    FColorBeforeHover = Color();
    FHoverSaved = true;
  }
  Font().SetColor(FColFontHighlight);
  SetColor(FColHighlight);
  Repaint();
}

void TBorderPanel::CMMouseLeave(TLMessage& m) {
  const auto alive = AliveToken();
  Inherited<TPanel>(m);
  if (alive.expired()) return;
  FMouseInside = false;
  if (FOnMouseLeave) {
    FOnMouseLeave(this);
    if (alive.expired()) return;
  }
  if (FMode != MButton || FBorderDirection == bdDown || !FHoverSaved) return;
  Font().SetColor(FFontColorBeforeHover);
  SetColor(FColorBeforeHover);
  FHoverSaved = false;
  Repaint();
}

void TBorderPanel::CMDialogKey(TCMDialogKey& m) {
  // Escape always; Enter and Space too while the panel has the focus. No modifier may be held,
  // and the panel must be able to take the focus.
  const bool key =
      m.CharCode == VK_ESCAPE || (FFocused && (m.CharCode == VK_RETURN || m.CharCode == VK_SPACE));
  if (!key || !KeyDataToShiftState(m.KeyData).Empty() || !CanFocus()) {
    DefaultHandler(&m);
    return;
  }
  const auto alive = AliveToken();
  Activate();
  if (alive.expired()) return;
  m.Result = 1;
}

void TBorderPanel::Activate() {
  std::optional<TGraphicsColor> before;
  if (FMode == MButton) {
    before = Color();
    SetColor(FColHighlight);
    SetBorderDirection(bdDown);  // refused in button mode: the border stays raised
    Repaint();
  }
  const auto alive = AliveToken();
  Click();
  if (alive.expired()) return;
  // The click may have changed the mode.
  if (FMode == MButton) {
    if (before) SetColor(*before);
    SetBorderDirection(bdUp);
    Repaint();
  }
}

void TBorderPanel::DoEnter() {
  FFocused = true;
  TPanel::DoEnter();
}

void TBorderPanel::DoExit() {
  FFocused = false;
  TPanel::DoExit();
}

}  // namespace bp
