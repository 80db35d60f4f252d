// SPDX-License-Identifier: MIT
// Controls: TControl (bounds, parent, caption, colour and font with their parent-following, the
// pointer messages with the click mark and click reporting, painting requests), TWinControl
// (child controls, the inset client area, focus, keys) and TCustomControl (a canvas and a Paint to
// override). Every control draws into the pixel buffer of the control host at the top of its
// parent chain (a form); the host holds the native window, the hovered control, the capture and
// the focus, and reaches the controls only through their messages.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/canvas.h"
#include "framework/components.h"
#include "framework/export.h"
#include "framework/graphics.h"
#include "framework/messages.h"
#include "framework/types.h"

namespace bp {

class TControl;
class TWinControl;
class TChildGrid;
// The sub-objects a control carries for its form descriptions, with no behaviour of their own
// (control_parts.cpp); a control makes them when they are first asked for.
class TControlBorderSpacing;
class TControlChildSizing;
struct TControlParts;

// The limits of a control's size (0 where there is none; a minimum above the maximum wins). The
// control holds its size to them; a form tells them to its window as well.
class BP_API TSizeConstraints : public TPersistent {
  BP_DECLARE_CLASS_INFO()
 public:
  int MinWidth() const { return FMinWidth; }
  int MinHeight() const { return FMinHeight; }
  int MaxWidth() const { return FMaxWidth; }
  int MaxHeight() const { return FMaxHeight; }
  void SetMinWidth(int v) { Change(FMinWidth, v); }
  void SetMinHeight(int v) { Change(FMinHeight, v); }
  void SetMaxWidth(int v) { Change(FMaxWidth, v); }
  void SetMaxHeight(int v) { Change(FMaxHeight, v); }
  // A size held to the limits.
  int ConstrainWidth(int w) const { return Constrain(w, FMinWidth, FMaxWidth); }
  int ConstrainHeight(int h) const { return Constrain(h, FMinHeight, FMaxHeight); }
  static int Constrain(int v, int least, int most) {
    if (most > 0) v = (std::min)(v, most);
    return (std::max)(v, least);
  }
  TPersistent* GetOwner() const override { return FOwner; }
  void SetOwner(TPersistent* owner) { FOwner = owner; }

  TNotifyEvent OnChange;

 private:
  void Change(int& field, int v);

  TPersistent* FOwner = nullptr;
  int FMinWidth = 0;
  int FMinHeight = 0;
  int FMaxWidth = 0;
  int FMaxHeight = 0;
};

// What a control needs of the host at the top of its parent chain (a form, which implements it).
// The host's pointer path is the one owner of hover and capture: it tracks the pointer once per
// event, before the message, and takes and drops the capture; controls only ask.
class BP_API IControlHost {
 public:
  // A native window to paint into exists and the host is not being destroyed.
  virtual bool CanPaint() const = 0;
  virtual TPixelBuffer& Surface() = 0;
  // Device pixels of the surface per logical pixel (platform.h).
  virtual double SurfaceScale() const { return 1.0; }
  // Records damage (host coordinates) that the message loop paints later.
  virtual void InvalidateRect(const TRect& r) = 0;
  // Paints the control, and what lies above it, and presents it before returning.
  virtual void PaintNow(TControl& control) = 0;
  // The control under the pointer, and the one holding the capture.
  virtual TControl* MouseControl() const = 0;
  virtual TControl* CaptureControl() const = 0;
  virtual void SetCaptureControl(TControl* control) = 0;
  virtual TWinControl* ActiveControl() const = 0;
  virtual void SetActiveControl(TWinControl* control) = 0;
  // The control (or one inside it) left the pointer's and the keyboard's reach: hidden,
  // disabled, taken out of the host or destroyed. Every reference to it is dropped; the hovered
  // control, unless it is being destroyed, gets its leave notification.
  virtual void ControlRemoved(TControl& control) = 0;

 protected:
  ~IControlHost() = default;
};

// What the pointer path does for a control: capture it on a left press, report a click on a
// release inside after a plain press, and tell double (triple, quadruple) presses apart.
enum TControlStyleEnum : uint32_t {
  csCaptureMouse = 1u << 1,
  csClickEvents = 1u << 2,
  csDoubleClicks = 1u << 5,
};

enum TControlStateEnum : uint32_t {
  csClicked = 1u << 1,  // a plain press marked the control; its release inside clicks
};

enum TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };
enum TAnchorKind : uint32_t { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };

class BP_API TControl : public TComponent {
  BP_DECLARE_CLASS_INFO()
 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;

  // Bounds, relative to the parent's client area.
  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetLeft(int v) { SetBounds(v, FTop, FWidth, FHeight); }
  void SetTop(int v) { SetBounds(FLeft, v, FWidth, FHeight); }
  void SetWidth(int v) { SetBounds(FLeft, FTop, v, FHeight); }
  void SetHeight(int v) { SetBounds(FLeft, FTop, FWidth, v); }
  // Negative sizes are limited to 0, and sizes are held to the constraints. Set from outside the
  // layout, the bounds are where the control was put: its anchors are measured from them.
  virtual void SetBounds(int left, int top, int width, int height);
  TRect BoundsRect() const { return TRect::FromBounds(FLeft, FTop, FWidth, FHeight); }
  TRect ClientRect() const { return {0, 0, ClientWidth(), ClientHeight()}; }
  virtual int ClientWidth() const { return FWidth; }
  virtual int ClientHeight() const { return FHeight; }
  virtual void SetClientWidth(int v) { SetWidth(v); }
  virtual void SetClientHeight(int v) { SetHeight(v); }
  // Position of the control's top-left in its form's client area, limited to the range of int.
  TPoint FormOrigin() const;
  // Counts every change that can move what lies under a point: bounds, visibility, enabled
  // state, a control placed or taken out, of any control anywhere.
  static uint64_t LayoutGeneration() { return gLayoutGeneration; }
  TRect FormRect() const;  // FormRect clipped by every parent on the way up

  // Layout (layout.h): a child aligned to a side or the client area of its parent, or placed by
  // its anchors. A change lays the parent's children out again.
  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign value);
  // A set of TAnchorKind.
  uint32_t Anchors() const { return FAnchors; }
  void SetAnchors(uint32_t value);

  TWinControl* Parent() const { return FParent; }
  // Appends the control after the parent's existing controls; a control that follows its
  // parent's colour or font takes them on. EComponentError for the control itself or one inside
  // it: the parent chain stays a chain.
  virtual void SetParent(TWinControl* parent);
  // The host at the top of the parent chain, if the chain ends in one.
  IControlHost* Host() const;
  // The control as one that holds controls, or nullptr: what a dynamic_cast answers, for less.
  TWinControl* AsWinControl() const;

  const std::string& Caption() const { return FCaption; }
  void SetCaption(std::string_view value);

  TGraphicsColor Color() const { return FColor; }
  // An equal value does nothing; otherwise the colour is stored, ParentColor goes off, children
  // following the colour are told and the control is invalidated (painted later).
  virtual void SetColor(TGraphicsColor value);
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool value);
  TFont& Font() { return FFont; }
  const TFont& Font() const { return FFont; }
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool value);

  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);
  // Visible itself and every parent up to the form.
  bool IsVisible() const;
  bool IsEnabled() const;

  uint32_t ControlStyle() const { return FControlStyle; }
  void SetControlStyle(uint32_t v) { FControlStyle = v; }
  uint32_t ControlState() const { return FControlState; }

  // Painting. Invalidate records the control's area as damaged: the message loop paints it
  // later. Repaint paints the control before it returns and puts it on screen; without a native
  // window, or while the control is destroyed, it does nothing.
  bool HandleAllocated() const;
  virtual void Invalidate();
  virtual void Repaint();
  // Paints the control and its children into the form's buffer, within clip (form coordinates).
  virtual void PaintTree(const TRect& clip);

  // Input.
  virtual void Click();
  virtual void DblClick();
  // Whether the host's capture is this control; setting asks the host.
  bool MouseCapture() const;
  void SetMouseCapture(bool value);
  // The framework's entered flag: set by the enter notification about the control itself,
  // cleared by the leave notification. The host sends both, so the flag is the host's hover.
  bool MouseEntered() const { return FMouseEntered; }
  intptr_t Perform(uint32_t msg, uintptr_t wparam = 0, intptr_t lparam = 0);
  // Every message to the control passes here; the default dispatches by number.
  virtual void WindowProc(void* message) { Dispatch(message); }
  // Event code may free the control that runs it: code that goes on afterwards keeps this and
  // stops once it has expired.
  std::weak_ptr<void> AliveToken() const {
    if (!FAlive) FAlive = std::make_shared<bool>(true);
    return FAlive;
  }

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TNotifyEvent OnResize;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  // The framework-level pointer enter and leave events.
  TNotifyEvent OnPointerEnter;
  TNotifyEvent OnPointerLeave;

  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* value) override;
  bool HasParent() const override { return true; }

  // Kept for form descriptions; no behaviour of their own.
  const TControlBorderSpacing& BorderSpacing() const;
  // The limits of the control's size; a change takes effect at once. Made when first asked for:
  // until then the control has none.
  const TSizeConstraints& Constraints() const;
  TSizeConstraints& Constraints() {
    return const_cast<TSizeConstraints&>(std::as_const(*this).Constraints());
  }

 protected:
  void BeforeDestruction() override;
  // A host answers with itself: the top of a parent chain that is a host.
  virtual IControlHost* OwnHost() const { return nullptr; }
  virtual void TextChanged() { Invalidate(); }
  virtual void BoundsChanged() {}
  // Whether SetBounds holds the size to the constraints: a form taking the size its window was
  // given does not.
  virtual bool KeepsConstraints() const { return true; }
  virtual void ConstraintsChanged();
  virtual void ParentColorChanged();
  virtual void ParentFontChanged();
  virtual void VisibleOrEnabledChanged();
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);

  void WMMouseMove(TLMMouse& m);
  void WMLButtonDown(TLMMouse& m);
  void WMLButtonUp(TLMMouse& m);
  void WMLButtonDblClk(TLMMouse& m);
  void WMLButtonMultiClk(TLMMouse& m);  // triple and quadruple
  void WMRButtonDown(TLMMouse& m);
  void WMRButtonUp(TLMMouse& m);
  void WMMButtonDown(TLMMouse& m);
  void WMMButtonUp(TLMMouse& m);
  void CMMouseEnter(TLMessage& m);
  void CMMouseLeave(TLMessage& m);
  void CMParentColorChanged(TLMessage& m);
  void CMParentFontChanged(TLMessage& m);

  uint32_t FControlStyle = csCaptureMouse | csClickEvents | csDoubleClicks;
  uint32_t FControlState = 0;

 private:
  friend class TWinControl;
  void FontChanged(TObject* sender);
  void ConstraintsChange(TObject* sender);
  void InvalidateArea();
  TControlParts& Parts() const;
  // The limits as they stand, without making them: none until they are first asked for.
  const TSizeConstraints& SizeLimits() const;
  // Where the layout puts the control: the bounds, without making them where it was put.
  void Place(const TRect& r);
  // The bounds the anchors are measured from become the present ones.
  void KeepAnchorBase();

  static inline uint64_t gLayoutGeneration = 0;

  TWinControl* FParent = nullptr;
  bool FIsWinControl = false;
  // Increases along the parent's list of controls: the stacking order, kept by removals.
  uint64_t FZ = 0;
  int FLeft = 0;
  int FTop = 0;
  int FWidth = 0;
  int FHeight = 0;
  std::string FCaption;
  TGraphicsColor FColor = clWindow;
  bool FParentColor = true;
  TFont FFont;
  bool FParentFont = true;
  bool FVisible = true;
  bool FEnabled = true;
  bool FMouseEntered = false;
  mutable std::unique_ptr<TControlParts> FParts;
  bool FPlacing = false;  // the layout is setting the bounds
  TAlign FAlign = alNone;
  uint32_t FAnchors = akLeft | akTop;
  TRect FAnchorBase;
  TSize FAnchorParent;
  mutable std::unique_ptr<TSizeConstraints> FConstraints;  // made when first asked for
  mutable std::shared_ptr<bool> FAlive;                    // made when first asked for
};

class BP_API TWinControl : public TControl {
  BP_DECLARE_CLASS_INFO()
 public:
  explicit TWinControl(TComponent* owner);
  ~TWinControl() override;

  const std::vector<TControl*>& Controls() const { return FControls; }
  int ControlCount() const { return static_cast<int>(FControls.size()); }
  // The deepest visible, enabled child at a point in client coordinates, or nullptr.
  TControl* ControlAtPos(int x, int y) const;
  // Appends the visible controls placed after child (one of this control's) whose area meets r
  // (form coordinates), in their order: what a repaint of child within r draws again.
  void ControlsAbove(const TControl& child, const TRect& r, std::vector<TControl*>& out) const;

  int BorderWidth() const { return FBorderWidth; }
  // An equal value does nothing; otherwise the area children are aligned in is inset by it and
  // the control is invalidated. A negative width is 0.
  void SetBorderWidth(int value);
  // The area children are aligned in.
  virtual TRect AdjustClientRect() const;
  // Lays the children out (layout.h): done when the control's size or the area for its children
  // changes, and when an aligned child is placed, taken out, shown, hidden, moved or resized.
  // Asked again while it runs (by a child's OnResize), it runs again afterwards, at most
  // kMaxLayoutPasses times in all. While the control is loaded from a description, or between
  // DisableAlign and as many EnableAlign, it waits, and runs once at the end.
  void Realign();
  void DisableAlign() { ++FAlignLock; }
  void EnableAlign();
  void Loaded() override;

  int TabOrder() const { return FTabOrder; }
  void SetTabOrder(int v) { FTabOrder = v; }
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool v) { FTabStop = v; }
  // True when the top-level parent is a form and every control from this one up to (not
  // including) the form is visible and enabled.
  virtual bool CanFocus() const;
  bool Focused() const;
  void SetFocus();

  void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;
  void PaintTree(const TRect& clip) override;
  // The modifier keys as the keyboard holds them now, and Alt from a key message's data.
  static TShiftState KeyDataToShiftState(int32_t keyData);
  // Every control inside this one, depth first, each level in tab order (windowed controls by
  // TabOrder, then the others as placed): the order keys are offered in.
  std::vector<TControl*> ControlsInTabOrder() const;
  const TControlChildSizing& ChildSizing() const;

 protected:
  virtual void EraseBackground(TCanvas& canvas);
  virtual void PaintWindow(const TRect& clip);
  // Whether PaintWindow draws anything over the background it erases. When it does not, a
  // container of many children fills the background round them as its painting of them comes
  // down to each (PaintTree), not all before the first. A class whose PaintWindow draws says so.
  virtual bool PaintsOverBackground() const { return true; }
  // Binds the canvas to the host's surface over the control, clipped to clip, erases the
  // background and runs paint; the canvas is unbound afterwards, also when paint raises, so it
  // never points into a stale buffer.
  template <class F>
  void PaintInCanvas(const TRect& clip, F&& paint) {
    BindCanvas(clip);
    struct TUnbind {
      TCanvas& C;
      ~TUnbind() { C.Unbind(); }
    } unbind{FCanvas};
    EraseBackground(FCanvas);
    paint();
  }
  // The keyboard focus arrives and goes.
  virtual void DoEnter() {}
  virtual void DoExit() {}
  void WMSetFocus(TLMessage& m);
  void WMKillFocus(TLMessage& m);
  // A handler that uses the key sets it to 0; a key down the focused control leaves is then
  // offered to the form's controls as a dialog key.
  virtual void KeyDown(uint16_t& key, TShiftState shift);
  virtual void KeyUp(uint16_t& key, TShiftState shift);
  void WMKeyDown(TLMKey& m);
  void WMKeyUp(TLMKey& m);

  TCanvas FCanvas;

 private:
  friend class TControl;
  // PaintInCanvas's binding of the canvas, inside a host that can paint.
  void BindCanvas(const TRect& clip);
  // The background round the visible windowed children within clip (client coordinates),
  // appended to fills band by band of rows from the top.
  void BackgroundRoundChildren(const TRect& clip, std::vector<TRect>& fills) const;
  // Fills those of fills from next on that begin above bottom (client coordinates) in the
  // control's colour, within clip (form coordinates); next moves past them.
  void FillBackgroundTo(const TRect& clip, const std::vector<TRect>& fills, size_t& next,
                        int64_t bottom);
  // The two halves of SetParent, which checks the placement; no other way in.
  void InsertControl(TControl* c);
  void RemoveControl(TControl* c);
  void ChildBoundsChanged(TControl* child, const TRect& before);

  std::vector<TControl*> FControls;
  // Held while there are many controls; ControlAtPos and ControlsAbove look near a point then.
  std::unique_ptr<TChildGrid> FGrid;
  uint64_t FNextZ = 0;
  int FWinControlCount = 0;  // windowed controls among FControls: the next tab order
  int FBorderWidth = 0;
  bool FAligning = false;
  bool FAlignAgain = false;
  bool FAlignWaiting = false;  // asked while disabled or loading
  int FAlignLock = 0;
  uint64_t FRemovals = 0;  // controls taken out, ever
  int FTabOrder = -1;
  bool FTabStop = false;
  mutable std::unique_ptr<TControlChildSizing> FChildSizing;  // made when first asked for
};

inline TWinControl* TControl::AsWinControl() const {
  return FIsWinControl ? static_cast<TWinControl*>(const_cast<TControl*>(this)) : nullptr;
}

class BP_API TCustomControl : public TWinControl {
  BP_DECLARE_CLASS_INFO()
 public:
  explicit TCustomControl(TComponent* owner);
  TCanvas& Canvas() { return FCanvas; }
  TNotifyEvent OnPaint;

 protected:
  // Draws the control; the background is already filled with its colour.
  virtual void Paint();
  void PaintWindow(const TRect& clip) override;
};

}  // namespace bp
