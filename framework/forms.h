// SPDX-License-Identifier: MIT
// Forms. A form is a top-level control with a native window and the host of
// the controls in it: it owns the pixel buffer they paint into, the damage waiting to be painted,
// the pointer state of its window (the control under the pointer, the control holding the
// capture, the click count), the focus, and the path of keys to the focused control and on to
// the others as dialog keys.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "framework/application.h"
#include "framework/controls.h"
#include "framework/export.h"
#include "framework/platform.h"

namespace bp {

enum TPosition : uint8_t {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter,
};

// What the window system does with the form's window: its state, as the program asked for it or
// the window system reported it (values as TWindowShow's).
enum TWindowState : uint8_t { wsNormal, wsMinimized, wsMaximized };

// The frame of a form's window (TWindowFrame's, in the same order).
enum TFormBorderStyle : uint8_t {
  bsNone,
  bsSingle,
  bsSizeable,
  bsDialog,
  bsToolWindow,
  bsSizeToolWin,
};
// The buttons of its caption, a set. biHelp is kept for descriptions; no window shows it.
enum TBorderIcon : uint32_t { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
inline constexpr uint32_t kDefaultBorderIcons = biSystemMenu | biMinimize | biMaximize;

// What a form with these properties asks of its window. A frame without a caption has no
// buttons; the minimise and maximise buttons need the system menu, and only a plain frame, fixed
// or sizeable, has them (a dialog's and a tool window's caption do not). The limits are the
// constraints', a maximum below the minimum raised to it.
BP_API TWindowStyle FormWindowStyle(TFormBorderStyle border, uint32_t icons,
                                    const TSizeConstraints& constraints);

class BP_API TCustomForm : public TWinControl, public IControlHost, private IWindowEvents {
  BP_DECLARE_CLASS_INFO()
 public:
  explicit TCustomForm(TComponent* owner);
  ~TCustomForm() override;

  // Second half of construction: reads the description registered under the class name (its
  // properties, its children, the bindings of its events), ends the loading state of everything
  // read, then runs OnCreate. An exception from OnCreate is reported through the application
  // and the form stays as far as it was built; a malformed description raises EFormError.
  void InitializeForm();

  // Creates the native window (hidden) if it does not exist yet.
  void HandleNeeded();
  TPlatformWindow* Window() const { return FWindow.get(); }
  void Show();
  void Hide();
  // Asks the form to close: it hides, and closing the main form ends the application.
  void Close();

  // Minimised, maximised or normal: a change asks the window system, which answers with the
  // state it gave (a ShowStateEvent) and, for a new size, the new bounds.
  TWindowState WindowState() const { return FWindowState; }
  void SetWindowState(TWindowState v);

  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle v);
  uint32_t BorderIcons() const { return FBorderIcons; }
  void SetBorderIcons(uint32_t v);
  // What the window is told (before it is first shown, and whenever it changes).
  TWindowStyle WindowStyle() const {
    return FormWindowStyle(FBorderStyle, FBorderIcons, Constraints());
  }

  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition v) { FPosition = v; }
  void SetBounds(int left, int top, int width, int height) override;
  // A form is a top-level window of its own: placing it inside a control raises
  // EComponentError (a description with a form inside a form is refused when read).
  void SetParent(TWinControl* parent) override;

  TWinControl* ActiveControl() const override { return FActiveControl; }
  void SetActiveControl(TWinControl* control) override;
  // Moves the focus to the next (or previous) focusable control with a tab stop.
  void SelectNext(bool forward);

  // Painting: damage recorded by Invalidate, painted by PaintDamage, which also presents again
  // what the window system exposed (from the surface, which holds it); PaintNow is a control's
  // Repaint (the control, the controls above it, then presented), and what it paints is no longer
  // damage (the damage is one rectangle: it shrinks only while what is left is one).
  bool CanPaint() const override { return FWindow && !IsDestroying(); }
  TPixelBuffer& Surface() override { return FWindow->Surface(); }
  double SurfaceScale() const override {
    return FWindow ? LimitWindowScale(FWindow->WindowScale()) : 1.0;
  }
  void InvalidateRect(const TRect& r) override;
  bool HasDamage() const { return !FDamage.IsEmpty(); }
  void PaintDamage();
  void PaintNow(TControl& control) override;

  // Pointer state of the window. Every pointer event is tracked once, before its message: the
  // control that was under the pointer gets the leave notification, then the one now under it
  // the enter notification. A left press captures the pointer for its control (with
  // csCaptureMouse) and the left release drops the capture, both before the message, so no
  // handler can leave the capture behind.
  TControl* CaptureControl() const override { return FCaptureControl; }
  void SetCaptureControl(TControl* control) override { FCaptureControl = control; }
  TControl* MouseControl() const override { return FMouseControl; }
  TPoint PointerPos() const { return FPointer; }
  void ControlRemoved(TControl& control) override;

  // Offers a key to the form's controls as CM_DIALOGKEY, in tab order, until one sets Result;
  // returns that Result. The key path offers every key down the focused control leaves unused.
  intptr_t OfferDialogKey(uint16_t key, int32_t keyData);

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnShow;
  TNotifyEvent OnPaint;

 protected:
  void BeforeDestruction() override;
  IControlHost* OwnHost() const override { return const_cast<TCustomForm*>(this); }
  void PaintWindow(const TRect& clip) override;
  bool PaintsOverBackground() const override { return static_cast<bool>(OnPaint); }
  void TextChanged() override;
  void BoundsChanged() override;
  bool KeepsConstraints() const override { return !FFollowingWindow; }
  void ConstraintsChanged() override;

 private:
  void PointerEvent(const TPointerEvent& e) override;
  void KeyEvent(const TKeyEvent& e) override;
  void ExposeEvent(const TRect& r) override;
  void FocusEvent(bool gained) override;
  void CloseRequest() override;
  void BoundsEvent(const TRect& client) override;
  void ShowStateEvent(TWindowShow state) override;
  void ScaleEvent(double scale) override;
  void RepaintEvent() override;
  TControl* ControlUnderPointer() const;
  // Returns what was under the pointer when tracked.
  TControl* TrackPointer();
  uint32_t PressMessage(const TPointerEvent& e, const TControl& target);
  void Present(const TRect& r);
  void TellStyle();

  std::unique_ptr<TPlatformWindow> FWindow;
  TPosition FPosition = poDesigned;
  TWindowState FWindowState = wsNormal;
  TFormBorderStyle FBorderStyle = bsSizeable;
  uint32_t FBorderIcons = kDefaultBorderIcons;
  TWindowStyle FToldStyle;        // what the window was told last
  bool FFollowingWindow = false;  // taking bounds the window system reported
  TRect FDamage;
  TRect FExposed;  // exposed since the last PaintDamage, in device pixels, to be presented again
  TControl* FCaptureControl = nullptr;
  TControl* FMouseControl = nullptr;
  TWinControl* FActiveControl = nullptr;
  TPoint FPointer{-1, -1};
  std::vector<TControl*> FAbove;  // PaintNow's controls to draw again, reused
  // Click counting: a quick series of presses within the double-click time and distance.
  int FClickCount = 0;
  uint32_t FLastPressTime = 0;
  TPoint FLastPressPos;
  TMouseButton FLastPressButton = mbLeft;
};

class BP_API TForm : public TCustomForm {
  BP_DECLARE_CLASS_INFO()
 public:
  using TCustomForm::TCustomForm;
};

// Creates a form of class T outside the application's list of forms (tests, secondary windows).
template <class T>
T* CreateFormInstance(TComponent* owner) {
  T* form = new T(owner);
  try {
    form->InitializeForm();
  } catch (...) {
    form->Free();
    throw;
  }
  return form;
}

// The form at the top of the control's parent chain, if the chain ends in one.
BP_API TCustomForm* GetParentForm(const TControl* control);

}  // namespace bp
