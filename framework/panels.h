// SPDX-License-Identifier: MIT
// Panels: a container control with optional bevels and a centred caption. TCustomPanel holds the
// behaviour; TPanel publishes it.
#pragma once

#include "framework/controls.h"
#include "framework/export.h"

namespace bp {

enum TBevelCut : uint8_t { bvNone, bvLowered, bvRaised, bvSpace };
BP_API const TTypeInfo& BevelCutType();

class BP_API TCustomPanel : public TCustomControl {
  BP_DECLARE_CLASS_INFO()
 public:
  // A new panel is 170 x 50 unless it or its owner is being loaded from a description.
  explicit TCustomPanel(TComponent* owner);

  TBevelCut BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut v);
  TBevelCut BevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut v);
  int BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int v);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment v);
  bool FullRepaint() const { return FFullRepaint; }
  void SetFullRepaint(bool v) { FFullRepaint = v; }

  // The border width plus the bevel width for each bevel that is not bvNone.
  TRect AdjustClientRect() const override;

 protected:
  // Bevels, then the caption over the whole control (placed by Alignment, vertically centred,
  // nothing filled behind it, embossed when disabled), then OnPaint. No background.
  void Paint() override;

 private:
  TBevelCut FBevelOuter = bvRaised;
  TBevelCut FBevelInner = bvNone;
  int FBevelWidth = 1;
  TAlignment FAlignment = taCenter;
  bool FFullRepaint = true;
};

class BP_API TPanel : public TCustomPanel {
  BP_DECLARE_CLASS_INFO()
 public:
  using TCustomPanel::TCustomPanel;
};

}  // namespace bp
