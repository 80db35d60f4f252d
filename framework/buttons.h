// SPDX-License-Identifier: MIT
// The push button: a focusable control that clicks when the left button is released over it,
// or when Space is released or Enter is pressed while it has the focus. The state machine lives
// here; TButtonPainter draws a given state.
#pragma once

#include "framework/controls.h"
#include "framework/export.h"

namespace bp {

// The look the painter draws.
struct TButtonLook {
  bool Hot = false;      // pointer over it
  bool Pressed = false;  // held down (by the pointer inside it, or by Space)
  bool Focused = false;
  bool Enabled = true;
};

class BP_API TButtonPainter {
 public:
  static void Paint(TCanvas& canvas, const TRect& r, const TButtonLook& look,
                    std::string_view caption);
};

class BP_API TCustomButton : public TCustomControl {
  BP_DECLARE_CLASS_INFO()
 public:
  explicit TCustomButton(TComponent* owner);
  TButtonLook Look() const;

 protected:
  // State transitions (rows are tested as a table of cases):
  //   from        | notification           | to           | effect
  //   normal      | enter                  | hot          |
  //   hot         | leave                  | normal       |
  //   hot         | left press             | pressed      | focus, capture (the form's)
  //   pressed     | leave (held)           | pressed-out  | drawn raised
  //   pressed-out | enter (held)           | pressed      |
  //   pressed     | release inside         | hot          | Click
  //   pressed-out | release outside        | normal       | no click
  //   focused     | Space down / up        | pressed/idle | Click on the release
  //   focused     | Enter down             | unchanged    | Click
  void Paint() override;
  void KeyDown(uint16_t& key, TShiftState shift) override;
  void KeyUp(uint16_t& key, TShiftState shift) override;
  void VisibleOrEnabledChanged() override;
  void DoExit() override;

 private:
  void WMLButtonDown(TLMMouse& m);
  void WMLButtonUp(TLMMouse& m);
  void CMMouseEnter(TLMessage& m);
  void CMMouseLeave(TLMessage& m);

  bool FKeyDown = false;  // Space held while focused
};

class BP_API TButton : public TCustomButton {
  BP_DECLARE_CLASS_INFO()
 public:
  using TCustomButton::TCustomButton;
};

}  // namespace bp
