// SPDX-License-Identifier: MIT
// TBorderPanel: a panel that paints its own graded three-dimensional border, concentric
// one-pixel rings each one colour step further from the face colour, and that behaves as a plain
// panel, a push button or a two-state indicator lamp, as its Mode selects. LightenColor and
// DarkenColor are the two colour steps the border is graded with.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/control_props.h"
#include "framework/export.h"
#include "framework/panels.h"

namespace bp {

enum TComponentMode : int32_t { MPanel = 0, MButton = 1, MLed = 2 };
enum TBorderDirection : int32_t { bdUp = 0, bdDown = 1 };
using TBorderWidth = int32_t;  // 0 .. 2147483647, as BorderWidthType() gives

BP_API const TTypeInfo& ComponentModeType();
BP_API const TTypeInfo& BorderDirectionType();

// One step lighter: every channel of the resolved colour raised by 3, at most 255. The amount is
// accepted and ignored: the lighter step is fixed.
BP_API TGraphicsColor LightenColor(TGraphicsColor color, int32_t amount);

// One step darker: every channel of the resolved colour lowered by the step, at least 0. The step
// is the larger (signed) of amount and width / amount, the quotient taken of both as unsigned
// 32-bit numbers, so a negative amount gives step 0. An amount of 0 has no quotient; it darkens
// by nothing (step 0), as a negative amount does, so every caller still gets a colour back.
BP_API TGraphicsColor DarkenColor(TGraphicsColor color, int32_t amount, int32_t width);

class BP_API TBorderPanel : public TPanel {
  BP_DECLARE_CLASS_INFO()
 public:
  explicit TBorderPanel(TComponent* owner);

  TComponentMode Mode() const { return FMode; }
  // Choosing MButton resets the direction to bdUp and repaints (still in the old mode); any mode
  // is then stored, with no repaint of its own.
  void SetMode(TComponentMode value);
  TGraphicsColor LEDOnColor() const { return FLEDOnColor; }
  void SetLEDOnColor(TGraphicsColor value) { FLEDOnColor = value; }
  TGraphicsColor LEDOffColor() const { return FLEDOffColor; }
  void SetLEDOffColor(TGraphicsColor value) { FLEDOffColor = value; }
  bool LEDstatus() const { return FLEDstatus; }
  // Dropped unless Mode is MLed; then stored, and the lamp colour it selects written to Color.
  // The lamp colour is applied only here.
  void SetLEDstatus(bool value);
  TGraphicsColor ColFontHighlight() const { return FColFontHighlight; }
  void SetColFontHighlight(TGraphicsColor value) { FColFontHighlight = value; }
  TGraphicsColor ColBorderFrame() const { return FColBorderFrame; }
  void SetColBorderFrame(TGraphicsColor value);
  TBorderWidth GetBorderWidthNew() const { return FBorderWidthNew; }
  // Limited to half the smaller side at the time of the write, then passed on to BorderWidth,
  // which invalidates when it changes; no repaint of its own.
  void SetBorderWidthNew(TBorderWidth value);
  bool BorderFrameShow() const { return FBorderFrameShow; }
  void SetBorderFrameShow(bool value);
  bool BorderInnerFrameShow() const { return FBorderInnerFrameShow; }
  void SetBorderInnerFrameShow(bool value);
  bool ShowFocusFrame() const { return FShowFocusFrame; }
  void SetShowFocusFrame(bool value) { FShowFocusFrame = value; }
  int32_t BorderLight() const { return FBorderLight; }
  void SetBorderLight(int32_t value);
  int32_t BorderDark() const { return FBorderDark; }
  void SetBorderDark(int32_t value);
  TBorderDirection BorderDirection() const { return FBorderDirection; }
  // Ignored while Mode is MButton: the direction then belongs to the pointer handling.
  void SetBorderDirection(TBorderDirection value);
  const TNotifyEvent& OnMouseEnter() const { return FOnMouseEnter; }
  void SetOnMouseEnter(const TNotifyEvent& value) { FOnMouseEnter = value; }
  const TNotifyEvent& OnMouseLeave() const { return FOnMouseLeave; }
  void SetOnMouseLeave(const TNotifyEvent& value) { FOnMouseLeave = value; }
  TGraphicsColor ColInnerFrame() const { return FColInnerFrame; }
  void SetColInnerFrame(TGraphicsColor value);
  TGraphicsColor ColHighlight() const { return FColHighlight; }
  void SetColHighlight(TGraphicsColor value) { FColHighlight = value; }
  TGraphicsColor ColFocusFrame() const { return FColFocusFrame; }
  void SetColFocusFrame(TGraphicsColor value) { FColFocusFrame = value; }

  // What a screen reader calls the panel when its caption is empty (the lamp's is): before the
  // component's Name. Empty by default, and then not written to a description.
  const std::string& AccessibleName() const { return FAccessibleName; }
  void SetAccessibleName(std::string_view value);

  // True from an enter notification that reaches the panel to the next leave notification.
  bool MouseInside() const { return FMouseInside; }
  // True while the panel holds the keyboard focus.
  bool HasFocusLook() const { return FFocused; }
  // The framework's click: the linked action or OnClick. Reached by a release inside the panel
  // and by a dialog-key activation.
  void Click() override;
  // Clicks the panel as a qualifying dialog key does: in button mode with its highlight shown
  // and painted while Click runs, and its colour given back and painted afterwards. A screen
  // reader's "click" is this.
  void Activate();

 protected:
  // The inherited panel painting (caption over the filled background), then the optional outer
  // frame, the optional inner frame and the graded rings, innermost first, from the current
  // properties alone.
  void Paint() override;
  // The background within the border alone where the rings cover the border; all of it
  // otherwise.
  void EraseBackground(TCanvas& canvas) override;
  void DoEnter() override;
  void DoExit() override;

 private:
  void WMLButtonDown(TLMMouse& m);
  void WMLButtonUp(TLMMouse& m);
  void CMMouseEnter(TLMessage& m);
  void CMMouseLeave(TLMessage& m);
  void CMDialogKey(TCMDialogKey& m);
  // Whether the rings will write every pixel of the border over whatever was there, so that the
  // erase need fill only the inside.
  bool RingsCoverTheBorder();

  TGraphicsColor FColBorderFrame = clBlack;
  TGraphicsColor FColInnerFrame = clBlack;
  TGraphicsColor FColorBeforePress = clBlack;
  TGraphicsColor FColFontHighlight = clBlack;
  TGraphicsColor FFontColorBeforeHover = clBlack;
  TGraphicsColor FColHighlight = clBlack;
  TGraphicsColor FColorBeforeHover = clBlack;
  TGraphicsColor FLEDOnColor = clBlack;
  TGraphicsColor FLEDOffColor = clBlack;
  TGraphicsColor FColFocusFrame = clBlack;
  TComponentMode FMode = MPanel;
  TNotifyEvent FOnMouseEnter;
  TNotifyEvent FOnMouseLeave;
  std::string FAccessibleName;
  TBorderDirection FBorderDirection = bdUp;
  TBorderWidth FBorderWidthNew = 0;
  int32_t FBorderLight = 0;
  int32_t FBorderDark = 0;
  bool FLEDstatus = false;
  bool FMouseInside = false;
  // Set while the panel holds the keyboard focus; consulted by painting and key handling.
  bool FFocused = false;
  bool FShowFocusFrame = false;
  bool FBorderFrameShow = false;
  bool FBorderInnerFrameShow = false;
  // FColorBeforeHover and FFontColorBeforeHover hold what a button-mode enter saved, not yet
  // given back by a leave: only saved colours are ever restored.
  bool FHoverSaved = false;
};

}  // namespace bp
