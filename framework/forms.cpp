// SPDX-License-Identifier: MIT
#include "framework/forms.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

#include "framework/accessible.h"
#include "framework/control_props.h"
#include "framework/form_host.h"
#include "framework/invariants.h"
#include "framework/resources.h"
#include "framework/streaming.h"

namespace bp {

// ---- TCustomForm -----------------------------------------------------------------------------

namespace {
// A quick series counts up to a quadruple click; the next press starts over.
constexpr int kMaxClickCount = 4;
// A new form's size.
constexpr int kDefaultWidth = 320;
constexpr int kDefaultHeight = 240;

const TTypeInfo& WindowStateType() {
  static constexpr std::array<std::string_view, 3> names{"wsNormal", "wsMinimized", "wsMaximized"};
  static const TTypeInfo t{"TWindowState", TTypeKind::tkEnumeration, 0, names.size() - 1, names};
  return t;
}

const TTypeInfo& FormBorderStyleType() {
  static constexpr std::array<std::string_view, 6> names{
      "bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"};
  static const TTypeInfo t{"TFormBorderStyle", TTypeKind::tkEnumeration, 0, names.size() - 1,
                           names};
  return t;
}

const TTypeInfo& BorderIconsType() {
  static constexpr std::array<std::string_view, 4> names{"biSystemMenu", "biMinimize", "biMaximize",
                                                         "biHelp"};
  static const TTypeInfo t{"TBorderIcons", TTypeKind::tkSet, 0, 15, names};
  return t;
}

const TTypeInfo& PositionType() {
  static constexpr std::array<std::string_view, 8> names{
      "poDesigned",     "poDefault",       "poDefaultPosOnly", "poDefaultSizeOnly",
      "poScreenCenter", "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter"};
  static const TTypeInfo t{"TPosition", TTypeKind::tkEnumeration, 0, names.size() - 1, names};
  return t;
}
}  // namespace

const TClassInfo& TCustomForm::StaticClassInfo() {
  static const TClassInfo info{.Name = "TCustomForm", .Parent = &TWinControl::StaticClassInfo()};
  return info;
}

const TClassInfo& TForm::StaticClassInfo() {
  static const TClassInfo info = [] {
    namespace cp = control_props;
    TClassInfo c{.Name = "TForm", .Parent = &TCustomForm::StaticClassInfo()};
    c.Create = [](TComponent* owner) -> TComponent* { return new TForm(owner); };
    const TTypeInfo& events = EventType<TNotifyEvent>();
    c.Properties = {
        cp::Align(),
        cp::Anchors(),
        cp::AutoSize(),
        props::Ord<&TCustomForm::BorderIcons, &TCustomForm::SetBorderIcons>(
            "BorderIcons", BorderIconsType(), kDefaultBorderIcons),
        props::Ord<&TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle>(
            "BorderStyle", FormBorderStyleType(), bsSizeable),
        cp::BorderWidth(),
        cp::Caption(),
        cp::ChildSizing(),
        cp::ClientHeight(),
        cp::ClientWidth(),
        cp::Color([](const TPersistent& o) {
          return static_cast<const TControl&>(o).Color() != clBtnFace;
        }),
        cp::Constraints(),
        cp::Enabled(),
        cp::Font(),
        props::StoredOrd("KeyPreview", BooleanType(), 0),
        props::StoredEvent("OnActivate", events),
        cp::OnClick(),
        props::StoredEvent("OnClose", events),
        props::Event<&TCustomForm::OnCreate>("OnCreate"),
        cp::OnDblClick(),
        props::Event<&TCustomForm::OnDestroy>("OnDestroy"),
        cp::OnMouseDown(),
        cp::OnMouseMove(),
        cp::OnMouseUp(),
        props::Event<&TCustomForm::OnPaint>("OnPaint"),
        cp::OnResize(),
        props::Event<&TCustomForm::OnShow>("OnShow"),
        cp::ParentFont(false),
        props::Ord<&TCustomForm::Position, &TCustomForm::SetPosition>("Position", PositionType(),
                                                                      poDesigned),
        props::StoredOrd("ShowHint", BooleanType(), 0),
        props::StoredStr("LCLVersion"),
        props::StoredOrd("Visible", BooleanType(), 0),
        props::Ord<&TCustomForm::WindowState, &TCustomForm::SetWindowState>(
            "WindowState", WindowStateType(), wsNormal),
    };
    return c;
  }();
  return info;
}

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner) {
  FControlStyle = csCaptureMouse | csClickEvents | csDoubleClicks;
  SetColor(clBtnFace);
  SetParentColor(false);
  SetParentFont(false);
  SetBounds(0, 0, kDefaultWidth, kDefaultHeight);
  Screen->InsertForm(this);
}

TCustomForm::~TCustomForm() {
  // The window goes before the controls it shows.
  FWindow.reset();
  Screen->RemoveForm(this);
  // The main form is one the application owns: a freed one leaves no dangling main form.
  if (auto* host = dynamic_cast<IFormHost*>(Owner())) host->FormDestroyed(*this);
}

void TCustomForm::BeforeDestruction() {
  if (OnDestroy) {
    try {
      OnDestroy(this);
    } catch (...) {
      FormHost().HandleException(this);
    }
  }
  TWinControl::BeforeDestruction();
  FWindow.reset();
}

void TCustomForm::InitializeForm() {
  if (const TLResource* r = GlobalResources().Find(ClassName())) {
    try {
      ReadRootComponent(*this, r->Value);
    } catch (const EFormError& e) {
      // Byte offsets are those of the embedded bytes: say which they are.
      throw EFormError(std::string(e.what()) + " (in the resource '" + r->Name + "', type " +
                       r->ValueType + ")");
    }
  }
  if (OnCreate) {
    try {
      OnCreate(this);
    } catch (...) {
      FormHost().HandleException(this);
    }
  }
}

TWindowStyle FormWindowStyle(TFormBorderStyle border, uint32_t icons,
                             const TSizeConstraints& constraints) {
  TWindowStyle s;
  s.Frame = border <= bsSizeToolWin ? static_cast<TWindowFrame>(border) : TWindowFrame::Sizeable;
  const bool plain = border == bsSingle || border == bsSizeable;
  s.SystemMenu = border != bsNone && (icons & biSystemMenu) != 0;
  s.Minimize = plain && s.SystemMenu && (icons & biMinimize) != 0;
  s.Maximize = plain && s.SystemMenu && (icons & biMaximize) != 0;
  s.MinClient = {constraints.MinWidth(), constraints.MinHeight()};
  s.MaxClient = {
      constraints.MaxWidth() > 0 ? std::max(constraints.MaxWidth(), s.MinClient.Width) : 0,
      constraints.MaxHeight() > 0 ? std::max(constraints.MaxHeight(), s.MinClient.Height) : 0};
  return s;
}

void TCustomForm::SetBorderStyle(TFormBorderStyle v) {
  if (v > bsSizeToolWin) v = bsSizeable;
  if (v == FBorderStyle) return;
  FBorderStyle = v;
  TellStyle();
}

void TCustomForm::SetBorderIcons(uint32_t v) {
  v &= biSystemMenu | biMinimize | biMaximize | biHelp;
  if (v == FBorderIcons) return;
  FBorderIcons = v;
  TellStyle();
}

void TCustomForm::ConstraintsChanged() {
  TWinControl::ConstraintsChanged();
  TellStyle();
}

void TCustomForm::TellStyle() {
  if (!FWindow) return;
  const TWindowStyle style = WindowStyle();
  if (style == FToldStyle) return;
  FToldStyle = style;
  FWindow->SetStyle(style);
}

void TCustomForm::HandleNeeded() {
  if (FWindow) return;
  FWindow = FormHost().Platform().OpenWindow(*this, BoundsRect());
  FToldStyle = WindowStyle();
  FWindow->SetStyle(FToldStyle);
  FWindow->SetTitle(Caption());
  if (const std::vector<TIconImage>& icon = FormHost().WindowIcon(); !icon.empty())
    FWindow->SetIcon(icon);
  FDamage = ClientRect();
}

void TCustomForm::Show() {
  HandleNeeded();
  // The events fired on the way (OnResize of a constrained size, OnShow) report what they raise;
  // the form comes up all the same.
  if (FPosition == poScreenCenter || FPosition == poDesktopCenter ||
      (FPosition == poMainFormCenter && FormHost().MainForm() == this)) {
    // A form larger than the screen keeps its top-left, and so its title bar, on screen.
    const TRect work = Screen->WorkArea();
    const int left = std::max(work.Left, (Screen->Width() - Width()) / 2);
    const int top = std::max(work.Top, (Screen->Height() - Height()) / 2);
    try {
      SetBounds(left, top, Width(), Height());
    } catch (...) {
      FormHost().HandleException(this);
      if (FWindow) FWindow->SetBounds(BoundsRect());
    }
  }
  if (!FActiveControl) SelectNext(true);
  // A window first shown minimised or maximised is asked so before it is mapped.
  if (!FWindow->Visible() && FWindowState != wsNormal)
    FWindow->SetShowState(static_cast<TWindowShow>(FWindowState));
  // Mapped first, so that the first paint is the one that shows.
  FWindow->Show();
  FDamage = ClientRect();
  PaintDamage();
  if (OnShow) {
    try {
      OnShow(this);
    } catch (...) {
      FormHost().HandleException(this);
    }
  }
}

void TCustomForm::SetWindowState(TWindowState v) {
  if (v > wsMaximized) v = wsNormal;
  if (v == FWindowState) return;
  FWindowState = v;
  if (FWindow && FWindow->Visible()) FWindow->SetShowState(static_cast<TWindowShow>(v));
}

void TCustomForm::Hide() {
  if (FWindow) FWindow->Hide();
}

void TCustomForm::Close() {
  Hide();
  FormHost().FormClosed(*this);
}

void TCustomForm::SetBounds(int left, int top, int width, int height) {
  TWinControl::SetBounds(left, top, width, height);
  if (FWindow) FWindow->SetBounds(BoundsRect());
}

void TCustomForm::SetParent(TWinControl* parent) {
  if (parent) throw EComponentError("a form cannot be placed inside another control");
  TWinControl::SetParent(nullptr);
}

void TCustomForm::BoundsChanged() {
  // A size the program sets makes the surface again, holding nothing yet: everything is damaged.
  // One the window system gave keeps what the two sizes share.
  if (FFollowingWindow)
    FDamage = FDamage.Intersect(ClientRect());
  else
    FDamage = ClientRect();
}

void TCustomForm::TextChanged() {
  if (FWindow) FWindow->SetTitle(Caption());
}

void TCustomForm::SetActiveControl(TWinControl* control) {
  if (control == FActiveControl) return;
  TWinControl* old = FActiveControl;
  FActiveControl = control;
  if (old) old->Perform(LM_KILLFOCUS);
  if (control && FActiveControl == control) control->Perform(LM_SETFOCUS);
  AccessibleFocusMoved(*this, old, FActiveControl);
}

void TCustomForm::SelectNext(bool forward) {
  std::vector<TWinControl*> stops;
  std::function<void(TWinControl*)> collect = [&](TWinControl* parent) {
    std::vector<TWinControl*> level;
    for (TControl* c : parent->Controls())
      if (TWinControl* w = c->AsWinControl()) level.push_back(w);
    std::stable_sort(level.begin(), level.end(),
                     [](TWinControl* a, TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
    for (TWinControl* w : level) {
      if (w->TabStop() && w->CanFocus()) stops.push_back(w);
      collect(w);
    }
  };
  collect(this);
  if (stops.empty()) return;
  auto it = std::find(stops.begin(), stops.end(), FActiveControl);
  if (it == stops.end()) {
    SetActiveControl(forward ? stops.front() : stops.back());
    return;
  }
  const auto n = static_cast<std::ptrdiff_t>(stops.size());
  std::ptrdiff_t i = it - stops.begin();
  i = forward ? (i + 1) % n : (i + n - 1) % n;
  SetActiveControl(stops[static_cast<size_t>(i)]);
}

void TCustomForm::InvalidateRect(const TRect& r) {
  FDamage = FDamage.Union(r.Intersect(ClientRect()));
}

namespace {
// A scale in quarters, and a coordinate v of one side turned into the other: floor(v * q / 4)
// or floor(v * 4 / q).
int ScaleQuarters(double scale) {
  return static_cast<int>(LimitWindowScale(scale) * 4);
}
int64_t ToDevice(int64_t v, int q) {
  return (v * q) >> 2;
}
int64_t ToLogical(int64_t v, int q) {
  const int64_t n = v * 4;
  return n >= 0 ? n / q : -((-n + q - 1) / q);
}
// A canvas measures a control's pixels from its nearer edge (canvas.h), which puts an edge inside
// a control up to one device pixel from floor(edge * scale): the rectangles that cross the
// interface are widened by that much, within the client area.
TRect DeviceArea(const TRect& r, int q) {
  if (q == 4) return r;
  const int pad = q % 4 == 0 ? 0 : 1;
  return {SaturatedInt(ToDevice(r.Left, q) - pad), SaturatedInt(ToDevice(r.Top, q) - pad),
          SaturatedInt(ToDevice(r.Right, q) + pad), SaturatedInt(ToDevice(r.Bottom, q) + pad)};
}
int64_t Area(const TRect& r) {
  return r.IsEmpty() ? 0 : int64_t{r.Width()} * r.Height();
}
}  // namespace

void TCustomForm::Present(const TRect& r) {
  if (!FWindow || r.IsEmpty()) return;
  const int q = ScaleQuarters(FWindow->WindowScale());
  if (q == 4) return FWindow->Present(r);
  const TPixelBuffer& surface = FWindow->Surface();
  const TRect d = DeviceArea(r, q).Intersect({0, 0, surface.Width, surface.Height});
  if (!d.IsEmpty()) FWindow->Present(d);
}

void TCustomForm::PaintWindow(const TRect& clip) {
  PaintInCanvas(clip, [this] {
    // The controls on the form are painted after it: an OnPaint that raises is reported and
    // they are painted all the same, so no damage is lost.
    if (!OnPaint) return;
    try {
      OnPaint(this);
    } catch (...) {
      FormHost().HandleException(this);
    }
  });
}

void TCustomForm::PaintDamage() {
  if (!FWindow || IsDestroying()) return;
  const TPixelBuffer& surface = FWindow->Surface();
  const TRect all{0, 0, surface.Width, surface.Height};
  if (FDamage.IsEmpty()) {
    // Nothing to paint: what was exposed is in the surface as it was presented.
    const TRect exposed = std::exchange(FExposed, {}).Intersect(all);
    if (!exposed.IsEmpty()) FWindow->Present(exposed);
    return;
  }
  const TRect r = FDamage;
  FDamage = {};
  PaintTree(r);
  const TRect exposed = std::exchange(FExposed, {}).Intersect(all);
  if (exposed.IsEmpty()) return Present(r);
  // The surface is whole now: the damage painted and what was exposed go in one present where
  // the rectangle around both is no larger than the two, else in one each.
  const TRect painted = DeviceArea(r, ScaleQuarters(FWindow->WindowScale())).Intersect(all);
  const TRect both = painted.Union(exposed);
  if (Area(both) <= Area(painted) + Area(exposed)) {
    FWindow->Present(both);
  } else {
    if (!painted.IsEmpty()) FWindow->Present(painted);
    FWindow->Present(exposed);
  }
}

namespace {
// The damage left once painted is painted: none when painted covers it, the part beyond painted
// when that part is one rectangle, otherwise all of it (a single rectangle cannot hold less
// without losing some of what still waits to be painted).
TRect DamageBeyond(const TRect& damage, const TRect& painted) {
  const TRect both = damage.Intersect(painted);
  if (both.IsEmpty()) return damage;
  if (both == damage) return {};
  TRect left = damage;
  if (both.Left == damage.Left && both.Right == damage.Right) {
    // Painted across the damage's whole width: what is left lies above or below.
    if (both.Top == damage.Top) {
      left.Top = both.Bottom;
    } else if (both.Bottom == damage.Bottom) {
      left.Bottom = both.Top;
    }
  } else if (both.Top == damage.Top && both.Bottom == damage.Bottom) {
    if (both.Left == damage.Left) {
      left.Left = both.Right;
    } else if (both.Right == damage.Right) {
      left.Right = both.Left;
    }
  }
  return left;
}
}  // namespace

void TCustomForm::PaintNow(TControl& control) {
  BP_INVARIANT(GetParentForm(&control) == this,
               "a control's parent chain ends in the form that paints it");
  if (!FWindow) return;
  const TRect r = &control == this ? ClientRect() : control.FormRect();
  if (r.IsEmpty()) return;
  // What is painted now no longer waits for the message loop. It is taken out before painting,
  // so that damage recorded while painting stays, and given back if the painting fails.
  const TRect damage = FDamage;
  FDamage = DamageBeyond(FDamage, r);
  try {
    control.PaintTree(r);
    // Controls stacked above it are drawn again where they overlap. A paint handler may repaint
    // too: each call keeps to its own part of the list, past what the calls under it hold.
    for (const TControl* c = &control; c->Parent(); c = c->Parent()) {
      const size_t first = FAbove.size();
      c->Parent()->ControlsAbove(*c, r, FAbove);
      for (size_t i = first; i < FAbove.size(); ++i)
        FAbove[i]->PaintTree(r);
      FAbove.resize(first);
    }
  } catch (...) {
    FDamage = FDamage.Union(damage.Intersect(r));
    throw;
  }
  Present(r);
}

TControl* TCustomForm::ControlUnderPointer() const {
  if (!ClientRect().Contains(FPointer.X, FPointer.Y)) return nullptr;
  if (TControl* c = ControlAtPos(FPointer.X, FPointer.Y)) return c;
  return const_cast<TCustomForm*>(this);
}

TControl* TCustomForm::TrackPointer() {
  TControl* now = ControlUnderPointer();
  if (now == FMouseControl) return now;
  TControl* old = FMouseControl;
  FMouseControl = now;
  if (old) old->Perform(CM_MOUSELEAVE);
  // The leave handler may have moved the pointer state on; enter only what is still current.
  if (now && FMouseControl == now) now->Perform(CM_MOUSEENTER);
  return now;
}

namespace {
bool IsInside(const TControl* c, const TControl& container) {
  for (; c; c = c->Parent())
    if (c == &container) return true;
  return false;
}
}  // namespace

void TCustomForm::ControlRemoved(TControl& control) {
  if (IsInside(FCaptureControl, control)) FCaptureControl = nullptr;
  if (TWinControl* focused = FActiveControl; IsInside(focused, control)) {
    FActiveControl = nullptr;
    if (!focused->IsDestroying() && !IsDestroying()) focused->Perform(LM_KILLFOCUS);
  }
  if (TControl* hovered = FMouseControl; IsInside(hovered, control)) {
    FMouseControl = nullptr;
    if (!hovered->IsDestroying() && !IsDestroying()) hovered->Perform(CM_MOUSELEAVE);
  }
}

TCustomForm* GetParentForm(const TControl* control) {
  return dynamic_cast<TCustomForm*>(control->Host());
}

// The message of a press: the click count of a left press picks it, for controls that tell
// double clicks apart.
uint32_t TCustomForm::PressMessage(const TPointerEvent& e, const TControl& target) {
  if (e.Button != mbLeft) {
    FClickCount = 0;
    return e.Button == mbRight ? LM_RBUTTONDOWN : LM_MBUTTONDOWN;
  }
  const uint32_t dt = e.Time - FLastPressTime;
  const int dist = FormHost().Platform().DoubleClickDistance();
  const bool series = FClickCount > 0 && FClickCount < kMaxClickCount &&
                      FLastPressButton == e.Button &&
                      dt <= FormHost().Platform().DoubleClickTime() &&
                      std::abs(int64_t{e.X} - FLastPressPos.X) <= dist &&
                      std::abs(int64_t{e.Y} - FLastPressPos.Y) <= dist;
  FClickCount = series ? FClickCount + 1 : 1;
  FLastPressTime = e.Time;
  FLastPressPos = {e.X, e.Y};
  FLastPressButton = e.Button;
  static constexpr uint32_t kPress[kMaxClickCount] = {LM_LBUTTONDOWN, LM_LBUTTONDBLCLK,
                                                      LM_LBUTTONTRIPLECLK, LM_LBUTTONQUADCLK};
  // A control without csDoubleClicks takes every press of a series as a plain one.
  return target.ControlStyle() & csDoubleClicks ? kPress[FClickCount - 1] : LM_LBUTTONDOWN;
}

void TCustomForm::PointerEvent(const TPointerEvent& device) {
  try {
    // From here on in logical pixels: the device pixel's logical one.
    TPointerEvent e = device;
    if (const int q = ScaleQuarters(FWindow ? FWindow->WindowScale() : 1.0); q != 4) {
      e.X = SaturatedInt(ToLogical(device.X, q));
      e.Y = SaturatedInt(ToLogical(device.Y, q));
    }
    FPointer = e.Kind == TPointerEventKind::Leave ? TPoint{-1, -1} : TPoint{e.X, e.Y};
    const TPoint pointer = FPointer;
    const uint64_t layout = LayoutGeneration();
    // Leave and enter come before the message itself, and their handlers may free controls: the
    // target is chosen after them, by the same hit test unless they changed what it depends on.
    TControl* under = TrackPointer();
    if (e.Kind == TPointerEventKind::Leave) return;
    if (LayoutGeneration() != layout || FPointer != pointer) under = ControlUnderPointer();
    BP_INVARIANT(!FCaptureControl || GetParentForm(FCaptureControl) == this,
                 "the capture holder is a live control of its form");
    BP_INVARIANT(!FMouseControl || GetParentForm(FMouseControl) == this,
                 "the hovered control is a live control of its form");
    TControl* target = FCaptureControl ? FCaptureControl : under;
    if (!target) return;  // outside the window and nothing captured
    TLMMouse m;
    m.Keys = e.Shift.Bits();
    const TPoint o = target->FormOrigin();
    m.XPos = static_cast<int16_t>(std::clamp<int64_t>(int64_t{e.X} - o.X, -32768, 32767));
    m.YPos = static_cast<int16_t>(std::clamp<int64_t>(int64_t{e.Y} - o.Y, -32768, 32767));
    switch (e.Kind) {
      case TPointerEventKind::Move:
        m.Msg = LM_MOUSEMOVE;
        break;
      case TPointerEventKind::Down:
        m.Msg = PressMessage(e, *target);
        if (e.Button == mbLeft) {
          // A click gives the keyboard focus to a control that takes it by Tab.
          if (TWinControl* w = target->AsWinControl(); w && w->TabStop() && w->CanFocus()) {
            const auto alive = target->AliveToken();
            w->SetFocus();
            if (alive.expired()) return;  // freed by the focus change's handlers
          }
          if (target->ControlStyle() & csCaptureMouse) FCaptureControl = target;
        }
        break;
      case TPointerEventKind::Up:
        if (e.Button == mbLeft) {
          FCaptureControl = nullptr;
          m.Msg = LM_LBUTTONUP;
        } else {
          m.Msg = e.Button == mbRight ? LM_RBUTTONUP : LM_MBUTTONUP;
        }
        break;
      case TPointerEventKind::Leave:
        return;
    }
    target->WindowProc(&m);
  } catch (...) {
    FormHost().HandleException(this);
  }
}

intptr_t TCustomForm::OfferDialogKey(uint16_t key, int32_t keyData) {
  // A handler may free or move controls: each is offered while it is still in the form.
  const std::vector<TControl*> controls = ControlsInTabOrder();
  for (TControl* c : controls) {
    if (GetParentForm(c) != this) continue;
    TCMDialogKey m;
    m.CharCode = key;
    m.KeyData = keyData;
    c->WindowProc(&m);
    if (m.Result != 0) return m.Result;
  }
  return 0;
}

void TCustomForm::KeyEvent(const TKeyEvent& e) {
  try {
    if (e.Down && e.Key == VK_TAB && !e.Shift.Has(ssCtrl) && !e.Shift.Has(ssAlt)) {
      SelectNext(!e.Shift.Has(ssShift));
      return;
    }
    TWinControl* target = FActiveControl ? FActiveControl : this;
    TLMKey m;
    m.Msg = e.Down ? LM_KEYDOWN : LM_KEYUP;
    m.CharCode = e.Key;
    m.KeyData = e.Shift.Has(ssAlt) ? KF_ALTDOWN_BIT : 0;
    target->WindowProc(&m);
    if (e.Down && m.Result == 0) OfferDialogKey(m.CharCode, m.KeyData);
  } catch (...) {
    FormHost().HandleException(this);
  }
}

// The surface holds what the window showed: the exposed part is presented again from it by the
// message loop (PaintDamage), without painting, and a flood of exposes costs one present a batch.
// Where damage waits, the loop paints it first, as it would have anyway.
void TCustomForm::ExposeEvent(const TRect& r) {
  FExposed = FExposed.Union(r);
}

void TCustomForm::RepaintEvent() {
  InvalidateRect(ClientRect());
}

// The surface has the new scale's size and nothing in it yet: all of it is painted again.
void TCustomForm::ScaleEvent(double scale) {
  (void)scale;
  FDamage = ClientRect();
  PaintDamage();
}

void TCustomForm::FocusEvent(bool gained) {
  if (FActiveControl) FActiveControl->Invalidate();
  AccessibleWindowFocus(*this, gained);
}

// The window system has moved or resized the window already: the form takes the bounds it was
// given without asking the window for them again, and paints only what the surface did not hold
// (the rest of it is kept by the backend), plus what its controls' layout moved.
void TCustomForm::BoundsEvent(const TRect& client) {
  const TRect before = BoundsRect();
  if (client == before) return;
  {
    FFollowingWindow = true;
    struct TEnd {
      bool& Flag;
      ~TEnd() { Flag = false; }
    } end{FFollowingWindow};
    try {
      TWinControl::SetBounds(client.Left, client.Top, client.Width(), client.Height());
    } catch (...) {
      FormHost().HandleException(this);
    }
  }
  // The strips that became visible: to the right of the old width, the whole new height; below
  // the old height, as far as the old width.
  const TRect now = ClientRect();
  const TRect strips[2] = {
      TRect{before.Width(), 0, now.Right, now.Bottom}.Intersect(now),
      TRect{0, before.Height(), std::min(before.Width(), now.Right), now.Bottom}.Intersect(now)};
  for (const TRect& strip : strips) {
    if (strip.IsEmpty() || !CanPaint()) continue;
    FDamage = DamageBeyond(FDamage, strip);
    try {
      PaintTree(strip);
    } catch (...) {
      FDamage = FDamage.Union(strip);
      FormHost().HandleException(this);
      continue;
    }
    Present(strip);
  }
}

void TCustomForm::ShowStateEvent(TWindowShow state) {
  FWindowState = static_cast<TWindowState>(state);
}

void TCustomForm::CloseRequest() {
  try {
    Close();
  } catch (...) {
    FormHost().HandleException(this);
  }
}

namespace {
const TClassRegistration kRegistration(TForm::StaticClassInfo());
}  // namespace

}  // namespace bp
