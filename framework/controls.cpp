// SPDX-License-Identifier: MIT
#include "framework/controls.h"

#include <algorithm>
#include <array>
#include <utility>

#include "framework/accessible.h"
#include "framework/child_grid.h"
#include "framework/control_parts.h"
#include "framework/control_props.h"
#include "framework/invariants.h"
#include "framework/platform.h"

namespace bp {

// ---- TControl --------------------------------------------------------------------------------

const TClassInfo& TControl::StaticClassInfo() {
  // The lambda fills the class description once, on the first call. Asking for the parent's
  // description inside it makes sure that the parent is built first, whatever the order in which
  // classes are used.
  static const TClassInfo info = [] {
    TClassInfo c{.Name = "TControl", .Parent = &TComponent::StaticClassInfo()};
    // Makes the entry for one anchor side. The getters capture nothing: each has its array index
    // written in, and i only selects the getter.
    auto side = [](std::string_view name, int i) {
      TPropInfo p{name, &ObjectType<TAnchorSide>()};
      // The four anchor sides are one array; the index picks the element.
      static TObjectGetter getters[4] = {[](TPersistent& o, const TPropInfo&) -> TPersistent* {
                                           return &static_cast<TControl&>(o).Parts().AnchorSides[0];
                                         },
                                         [](TPersistent& o, const TPropInfo&) -> TPersistent* {
                                           return &static_cast<TControl&>(o).Parts().AnchorSides[1];
                                         },
                                         [](TPersistent& o, const TPropInfo&) -> TPersistent* {
                                           return &static_cast<TControl&>(o).Parts().AnchorSides[2];
                                         },
                                         [](TPersistent& o, const TPropInfo&) -> TPersistent* {
                                           return &static_cast<TControl&>(o).Parts().AnchorSides[3];
                                         }};
      // Reading a side goes through Parts(), so the first reading creates the control's parts.
      p.GetSubObject = getters[i];
      return p;
    };
    c.Properties = {
        side("AnchorSideLeft", 0),
        side("AnchorSideTop", 1),
        side("AnchorSideRight", 2),
        side("AnchorSideBottom", 3),
        props::StoredOrd("Cursor", CursorType(), 0),
        control_props::Left(),
        control_props::Height(),
        props::StoredStr("Hint"),
        control_props::Top(),
        control_props::Width(),
        props::StoredOrd("HelpType", HelpTypeType(), 1),
        props::StoredStr("HelpKeyword"),
        props::StoredOrd("HelpContext", IntegerType(), 0),
    };
    // The third and fourth press of a series share one handler. The two CM_PARENT entries receive
    // what a parent sends its children when its colour or font changes.
    c.Messages = {
        MessageEntry<LM_MOUSEMOVE, &TControl::WMMouseMove>(),
        MessageEntry<LM_LBUTTONDOWN, &TControl::WMLButtonDown>(),
        MessageEntry<LM_LBUTTONUP, &TControl::WMLButtonUp>(),
        MessageEntry<LM_LBUTTONDBLCLK, &TControl::WMLButtonDblClk>(),
        MessageEntry<LM_LBUTTONTRIPLECLK, &TControl::WMLButtonMultiClk>(),
        MessageEntry<LM_LBUTTONQUADCLK, &TControl::WMLButtonMultiClk>(),
        MessageEntry<LM_RBUTTONDOWN, &TControl::WMRButtonDown>(),
        MessageEntry<LM_RBUTTONUP, &TControl::WMRButtonUp>(),
        MessageEntry<LM_MBUTTONDOWN, &TControl::WMMButtonDown>(),
        MessageEntry<LM_MBUTTONUP, &TControl::WMMButtonUp>(),
        MessageEntry<CM_MOUSEENTER, &TControl::CMMouseEnter>(),
        MessageEntry<CM_MOUSELEAVE, &TControl::CMMouseLeave>(),
        MessageEntry<CM_PARENTCOLORCHANGED, &TControl::CMParentColorChanged>(),
        MessageEntry<CM_PARENTFONTCHANGED, &TControl::CMParentFontChanged>(),
    };
    return c;
  }();
  return info;
}

// The change handler is bound to this object's address. The font is a member and goes with the
// control, so the handler cannot outlive its target.
TControl::TControl(TComponent* owner) : TComponent(owner) {
  FFont.SetOwner(this);
  FFont.OnChange = TNotifyEvent::Bind<&TControl::FontChanged>(this);
}

// Covers a control that still has a parent here; BeforeDestruction normally has taken it out
// already. The host is told first, because Host() finds it by climbing the parent chain, which
// RemoveControl cuts.
TControl::~TControl() {
  if (FParent) {
    if (IControlHost* host = Host()) host->ControlRemoved(*this);
    FParent->RemoveControl(this);
  }
}

// Creates the rarely needed parts on first use, even from a const method, so the result is always
// valid.
TControlParts& TControl::Parts() const {
  if (!FParts) FParts = std::make_unique<TControlParts>();
  return *FParts;
}

// Created on first use, like the parts. The object is wired to the control at once, so that a
// later change of a limit comes back through ConstraintsChange and is applied to the present size.
const TSizeConstraints& TControl::Constraints() const {
  if (!FConstraints) {
    FConstraints = std::make_unique<TSizeConstraints>();
    FConstraints->SetOwner(const_cast<TControl*>(this));
    FConstraints->OnChange =
        TNotifyEvent::Bind<&TControl::ConstraintsChange>(const_cast<TControl*>(this));
  }
  return *FConstraints;
}

// Reads the limits without creating them: controls that have none share one static, unlimited
// object.
const TSizeConstraints& TControl::SizeLimits() const {
  static const TSizeConstraints kNone;
  return FConstraints ? *FConstraints : kNone;
}

const TControlBorderSpacing& TControl::BorderSpacing() const {
  return Parts().BorderSpacing;
}

// Leaves the parent through the full SetParent, so that the host is told and the former neighbours
// are laid out again while this object is still whole.
void TControl::BeforeDestruction() {
  TComponent::BeforeDestruction();
  if (FParent) SetParent(nullptr);
}

TComponent* TControl::GetParentComponent() const {
  return FParent;
}

// Null is allowed and takes the control out of its parent. The class check is what makes the cast
// below valid.
void TControl::SetParentComponent(TComponent* value) {
  if (value && !value->InheritsFrom(TWinControl::StaticClassInfo()))
    throw EComponentError("'" + std::string(value->Name()) + "' cannot hold controls");
  SetParent(static_cast<TWinControl*>(value));
}

namespace {
// A control as a message names it: its name, else its class.
std::string PlacementName(const TControl& c) {
  return "'" + std::string(c.Name().empty() ? c.ClassName() : c.Name()) + "'";
}
}  // namespace

// Only the topmost control is asked for a host. The result is null when that control is none, so
// callers must test it before use.
IControlHost* TControl::Host() const {
  const TControl* top = this;
  while (top->FParent)
    top = top->FParent;
  return top->OwnHost();
}

void TControl::SetParent(TWinControl* parent) {
  // Placing a control again in its present parent does nothing; in particular it does not move to
  // the top of its siblings.
  if (parent == FParent) return;
  // A control inside itself would make the parent chain a loop, which every walk up or down it
  // (colours, fonts, painting, the host) would follow for ever.
  for (const TControl* p = parent; p; p = p->FParent)
    if (p == this)
      throw EComponentError(parent == this
                                ? "a control cannot be its own parent: " + PlacementName(*this)
                                : PlacementName(*this) + " cannot be placed inside " +
                                      PlacementName(*parent) + ", which lies inside it");
  // The old area and the host are dealt with while FParent is still set, since both are found
  // through the parent chain. RemoveControl then clears FParent, so the old parent is kept in a
  // local for the layout that follows.
  if (FParent) {
    InvalidateArea();
    if (IControlHost* host = Host()) host->ControlRemoved(*this);
    TWinControl* old = FParent;
    old->RemoveControl(this);
    if (FAlign != alNone && !old->IsDestroying()) old->Realign();
  }
  // InsertControl sets FParent, so it has to come before KeepAnchorBase, which reads the new
  // parent's client size.
  if (parent) {
    parent->InsertControl(this);
    KeepAnchorBase();
    if (FAlign != alNone) parent->Realign();
    // Children that follow this control follow what it takes on here.
    if (FParentColor) {
      // Written to the field directly, because SetColor would end the following of the parent's
      // colour.
      FColor = parent->Color();
      ParentColorChanged();
    }
    if (FParentFont) {
      FFont.Assign(parent->Font());
      ParentFontChanged();
    }
    Invalidate();
  }
}

// The position of the top control itself is left out, so the result is relative to it. A button at
// (10, 5) in a panel at (20, 30) on a form gives (30, 35), wherever the form stands.
TPoint TControl::FormOrigin() const {
  // Summed in 64 bits (a chain of controls each near the limit cannot overflow that), then
  // limited to int: a control that can be seen at all has its origin within int.
  int64_t x = 0, y = 0;
  for (const TControl* c = this; c->FParent; c = c->FParent) {
    x += c->FLeft;
    y += c->FTop;
  }
  return {SaturatedInt(x), SaturatedInt(y)};
}

// The part of the control that its ancestors leave visible, in the coordinates of the top control.
// In a form 100 wide, a child at left 80 with width 50 covers 80 to 130 and is cut to 80 to 100. A
// child wholly outside gives an empty rectangle.
TRect TControl::FormRect() const {
  TPoint o = FormOrigin();
  TRect r = TRect::FromBounds(o.X, o.Y, FWidth, FHeight);
  for (const TControl* p = FParent; p; p = p->FParent) {
    TPoint po = p->FormOrigin();
    r = r.Intersect(TRect::FromBounds(po.X, po.Y, p->FWidth, p->FHeight));
  }
  return r;
}

void TControl::SetBounds(int left, int top, int width, int height) {
  // The mark set by Place is taken and cleared at once, so that a SetBounds call made by a handler
  // further down counts as an ordinary one.
  const bool placing = std::exchange(FPlacing, false);
  // Negative sizes become 0 before the limits are applied, so a minimum can still raise them.
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (FConstraints && KeepsConstraints()) {
    width = FConstraints->ConstrainWidth(width);
    height = FConstraints->ConstrainHeight(height);
  }
  // Nothing moves, but an ordinary call still confirms these bounds, so the anchors are measured
  // anew from the parent's present size.
  if (left == FLeft && top == FTop && width == FWidth && height == FHeight) {
    if (!placing) KeepAnchorBase();
    return;
  }
  // The old area is invalidated before the fields change and the new one after, since each call
  // works from the current bounds.
  InvalidateArea();
  const TRect before = BoundsRect();
  FLeft = left;
  FTop = top;
  FWidth = width;
  FHeight = height;
  // The counter rises with each change of bounds, visibility, enabled state or child list, so
  // layout results remembered under an older number can be recognised as stale.
  ++gLayoutGeneration;
  if (!placing) KeepAnchorBase();
  // The parent needs the old rectangle as well, because its grid has the child filed under it.
  if (FParent) FParent->ChildBoundsChanged(this, before);
  InvalidateArea();
  const bool resized = before.Width() != width || before.Height() != height;
  // Without children there is nothing to lay out (a child placed later is laid out then).
  if (resized)
    if (TWinControl* self = AsWinControl(); self && !self->FControls.empty()) self->Realign();
  BoundsChanged();
  // A move alone is no resize.
  if (OnResize && resized) OnResize(this);
  // Aligned, the control is placed by its parent, which gives it what its neighbours leave.
  if (!placing && FAlign != alNone && FParent) FParent->Realign();
}

// Used when the parent lays out its children. The mark keeps SetBounds from renewing the anchor
// base and from asking the parent for another layout, which would start the layout again from
// within itself.
void TControl::Place(const TRect& r) {
  FPlacing = true;
  SetBounds(r.Left, r.Top, r.Width(), r.Height());
  FPlacing = false;
}

// Records the bounds together with the parent's client size at the same moment. Anchoring needs
// the pair: the growth of the parent is measured from the size at which these bounds held.
void TControl::KeepAnchorBase() {
  FAnchorBase = BoundsRect();
  FAnchorParent = FParent ? TSize{FParent->ClientWidth(), FParent->ClientHeight()} : TSize{};
}

// Values beyond the last alignment count as alNone. The parent is laid out again even when
// alignment is switched off, since the control then gives back the space it held.
void TControl::SetAlign(TAlign value) {
  if (value > alCustom) value = alNone;
  if (value == FAlign) return;
  FAlign = value;
  KeepAnchorBase();
  if (FParent) FParent->Realign();
}

// Bits other than the four anchors are dropped. The base is renewed so that new anchors act from
// the present position and not from an older one.
void TControl::SetAnchors(uint32_t value) {
  FAnchors = value & (akLeft | akTop | akRight | akBottom);
  KeepAnchorBase();
}

void TControl::ConstraintsChange(TObject*) {
  ConstraintsChanged();
}

// Sends the current bounds through SetBounds, which applies the limits: a control 50 wide becomes
// 80 once its least width is 80, provided that KeepsConstraints agrees.
void TControl::ConstraintsChanged() {
  SetBounds(FLeft, FTop, FWidth, FHeight);
}

void TControl::SetCaption(std::string_view value) {
  if (value == FCaption) return;
  FCaption = std::string(value);
  TextChanged();
  AccessibleCheck(*this);
}

void TControl::SetColor(TGraphicsColor value) {
  if (value == FColor) return;
  FColor = value;
  FParentColor = false;
  // The children are told by message and each decides for itself: one that follows its parent
  // takes the colour and passes it on, and one with its own colour stops it there.
  if (TWinControl* self = AsWinControl())
    for (TControl* c : self->Controls())
      c->Perform(CM_PARENTCOLORCHANGED);
  Invalidate();
}

// Switching this off keeps the present colour. Switching it on without a parent only sets the
// flag; SetParent fetches the colour later.
void TControl::SetParentColor(bool value) {
  if (value == FParentColor) return;
  FParentColor = value;
  if (value && FParent) {
    FColor = FParent->Color();
    ParentColorChanged();
  }
}

void TControl::ParentColorChanged() {
  if (TWinControl* self = AsWinControl())
    for (TControl* c : self->Controls())
      c->Perform(CM_PARENTCOLORCHANGED);
  Invalidate();
}

void TControl::CMParentColorChanged(TLMessage&) {
  // An equal colour ends the walk here, so a branch that already has it is neither told again nor
  // repainted.
  if (!FParentColor || !FParent || FParent->Color() == FColor) return;
  FColor = FParent->Color();
  ParentColorChanged();
}

void TControl::SetParentFont(bool value) {
  if (value == FParentFont) return;
  FParentFont = value;
  if (value && FParent) {
    FFont.Assign(FParent->Font());
    ParentFontChanged();
  }
}

void TControl::FontChanged(TObject*) {
  FParentFont = false;
  ParentFontChanged();
}

// Tells the direct children only. A child that follows its parent's font copies it and calls this
// in turn, which carries the font down the tree.
void TControl::ParentFontChanged() {
  if (TWinControl* self = AsWinControl())
    for (TControl* c : self->Controls())
      c->Perform(CM_PARENTFONTCHANGED);
  Invalidate();
}

void TControl::CMParentFontChanged(TLMessage&) {
  if (!FParentFont || !FParent) return;
  FFont.Assign(FParent->Font());
  ParentFontChanged();
}

void TControl::SetVisible(bool value) {
  if (value == FVisible) return;
  // InvalidateArea does nothing for a hidden control, so just one of the two calls takes effect:
  // this one when hiding, the later one when showing.
  InvalidateArea();
  FVisible = value;
  ++gLayoutGeneration;
  VisibleOrEnabledChanged();
  InvalidateArea();
  AccessibleCheck(*this);
  // An aligned control gives up or reclaims its space, so its siblings have to be placed again.
  if (FAlign != alNone && FParent) FParent->Realign();
}

void TControl::SetEnabled(bool value) {
  if (value == FEnabled) return;
  FEnabled = value;
  ++gLayoutGeneration;
  VisibleOrEnabledChanged();
  Invalidate();
}

// A host that is itself hidden or disabled is left out: there Host() and OwnHost() are the same,
// and it must not be reported to itself as removed.
void TControl::VisibleOrEnabledChanged() {
  if (FVisible && FEnabled) return;
  // Out of the pointer's reach: the host leaves the hovered control now, so that the pointer's
  // return enters it again.
  if (IControlHost* host = Host(); host && host != OwnHost()) host->ControlRemoved(*this);
}

bool TControl::IsVisible() const {
  // A hidden host still paints into its buffer: only the controls in it count.
  const TControl* c = this;
  for (; c->FParent; c = c->FParent)
    if (!c->FVisible) return false;
  return c->FVisible || c->OwnHost() != nullptr;
}

// Unlike IsVisible, this counts the top control too: a disabled form disables everything in it.
bool TControl::IsEnabled() const {
  for (const TControl* c = this; c; c = c->FParent)
    if (!c->FEnabled) return false;
  return true;
}

// True when there is a host that can paint. Invalidate and Repaint test this first, which lets
// them use Host() without a null check.
bool TControl::HandleAllocated() const {
  const IControlHost* host = Host();
  return host && host->CanPaint();
}

// The accessibility check comes before the early returns, so it runs even when there is nothing to
// paint on.
void TControl::Invalidate() {
  AccessibleCheck(*this);
  if (IsDestroying() || !HandleAllocated() || !IsVisible()) return;
  Host()->InvalidateRect(FormRect());
}

// For changes of place or visibility, which uncover part of the parent. A control without a parent
// is skipped, as there is nothing of that kind behind it.
void TControl::InvalidateArea() {
  if (!FParent || !FVisible) return;
  Invalidate();
}

// Has the same conditions as Invalidate, but asks the host to paint now instead of marking an
// area.
void TControl::Repaint() {
  AccessibleCheck(*this);
  if (IsDestroying() || !HandleAllocated() || !IsVisible()) return;
  Host()->PaintNow(*this);
}

void TControl::PaintTree(const TRect&) {}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

bool TControl::MouseCapture() const {
  const IControlHost* host = Host();
  return host && host->CaptureControl() == this;
}

// Only the control that holds the capture can release it, so a late release does not take it from
// another control.
void TControl::SetMouseCapture(bool value) {
  IControlHost* host = Host();
  if (!host) return;
  if (value)
    host->SetCaptureControl(this);
  else if (host->CaptureControl() == this)
    host->SetCaptureControl(nullptr);
}

// Delivers the message directly and returns when it has been handled. The result is 0 unless a
// handler sets another.
intptr_t TControl::Perform(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  TLMessage m{msg, wparam, lparam, 0};
  WindowProc(&m);
  return m.Result;
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

// The pointer handlers. The host has already tracked the pointer (leave and enter came first)
// and taken the capture for a left press or dropped it for a left release; what is left here is
// the click mark, the click and the events.
void TControl::WMMouseMove(TLMMouse& m) {
  MouseMove(TShiftState(static_cast<uint32_t>(m.Keys)), m.XPos, m.YPos);
}

void TControl::WMLButtonDown(TLMMouse& m) {
  // The mark tells the release that its press began on this control. It is set before MouseDown,
  // as a handler may free the control and nothing may be touched afterwards.
  if (FControlStyle & csClickEvents) FControlState |= csClicked;
  MouseDown(mbLeft, TShiftState(static_cast<uint32_t>(m.Keys)), m.XPos, m.YPos);
}

// A double press: no click mark, so its release does not click.
void TControl::WMLButtonDblClk(TLMMouse& m) {
  // A handler may free this control. The token is taken beforehand, and once it has expired no
  // member may be read, not even FControlStyle.
  const auto alive = AliveToken();
  MouseDown(mbLeft, TShiftState(static_cast<uint32_t>(m.Keys)) | ssDouble, m.XPos, m.YPos);
  if (alive.expired()) return;
  if (FControlStyle & csDoubleClicks) DblClick();
}

// A third or fourth press reports neither ssDouble nor a double click, and sets no click mark.
void TControl::WMLButtonMultiClk(TLMMouse& m) {
  MouseDown(mbLeft, TShiftState(static_cast<uint32_t>(m.Keys)), m.XPos, m.YPos);
}

void TControl::WMLButtonUp(TLMMouse& m) {
  // The mark is used up before Click runs, so nothing started by the click finds it still set. A
  // release outside the client area drops it without a click, but MouseUp follows all the same.
  // Click comes before OnMouseUp.
  if (FControlState & csClicked) {
    FControlState &= ~csClicked;
    if (ClientRect().Contains(m.XPos, m.YPos)) {
      const auto alive = AliveToken();
      Click();
      if (alive.expired()) return;
    }
  }
  MouseUp(mbLeft, TShiftState(static_cast<uint32_t>(m.Keys)), m.XPos, m.YPos);
}

// The right and middle buttons set no click mark, so they raise only the down and up events.
void TControl::WMRButtonDown(TLMMouse& m) {
  MouseDown(mbRight, TShiftState(static_cast<uint32_t>(m.Keys)), m.XPos, m.YPos);
}

void TControl::WMRButtonUp(TLMMouse& m) {
  MouseUp(mbRight, TShiftState(static_cast<uint32_t>(m.Keys)), m.XPos, m.YPos);
}

void TControl::WMMButtonDown(TLMMouse& m) {
  MouseDown(mbMiddle, TShiftState(static_cast<uint32_t>(m.Keys)), m.XPos, m.YPos);
}

void TControl::WMMButtonUp(TLMMouse& m) {
  MouseUp(mbMiddle, TShiftState(static_cast<uint32_t>(m.Keys)), m.XPos, m.YPos);
}

void TControl::CMMouseEnter(TLMessage& m) {
  // LParam 0 means that the pointer entered this control; another value is a child's notice and is
  // ignored here. The flag, set before the event, makes repeated messages harmless.
  if (m.LParam != 0 || FMouseEntered) return;
  FMouseEntered = true;
  const auto alive = AliveToken();
  if (OnPointerEnter) OnPointerEnter(this);
  if (alive.expired()) return;
  // The parent gets this control's address in LParam. Its own handler ignores such a notice, so by
  // default it goes up one level only.
  if (FParent) FParent->Perform(CM_MOUSEENTER, 0, reinterpret_cast<intptr_t>(this));
}

void TControl::CMMouseLeave(TLMessage& m) {
  // The mirror of CMMouseEnter: a leave without an earlier enter raises no event, so the two
  // events come in pairs.
  if (m.LParam != 0 || !FMouseEntered) return;
  FMouseEntered = false;
  const auto alive = AliveToken();
  if (OnPointerLeave) OnPointerLeave(this);
  if (alive.expired()) return;
  if (FParent) FParent->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<intptr_t>(this));
}

// ---- TWinControl -----------------------------------------------------------------------------

const TClassInfo& TWinControl::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo c{.Name = "TWinControl", .Parent = &TControl::StaticClassInfo()};
    c.Messages = {
        MessageEntry<LM_SETFOCUS, &TWinControl::WMSetFocus>(),
        MessageEntry<LM_KILLFOCUS, &TWinControl::WMKillFocus>(),
        MessageEntry<LM_KEYDOWN, &TWinControl::WMKeyDown>(),
        MessageEntry<LM_KEYUP, &TWinControl::WMKeyUp>(),
    };
    return c;
  }();
  return info;
}

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {
  FIsWinControl = true;
}

TWinControl::~TWinControl() {
  // A host's own OwnHost is gone by now, so a host does not reach itself here.
  if (IControlHost* host = Host()) host->ControlRemoved(*this);
  // The children are not freed here, only detached. Without this, a child destroyed later would
  // call RemoveControl on a parent that no longer exists.
  for (TControl* c : FControls)
    c->FParent = nullptr;
  FControls.clear();
}

// Created on first use, so the result is always valid.
const TControlChildSizing& TWinControl::ChildSizing() const {
  if (!FChildSizing) FChildSizing = std::make_unique<TControlChildSizing>();
  return *FChildSizing;
}

// Requires a host, which is used below without a test. Scale, origin and clip are those of this
// moment, so the canvas has to be bound again after the control moves.
void TWinControl::BindCanvas(const TRect& clip) {
  BP_INVARIANT(Host() != nullptr, "a control paints only inside a host that can paint");
  FCanvas.SetScale(Host()->SurfaceScale(), FormRect());
  FCanvas.Bind(Host()->Surface(), FormOrigin(), clip);
}

void TWinControl::InsertControl(TControl* c) {
  FControls.push_back(c);
  c->FParent = this;
  // Each new child gets a higher number than those before it, so it lies on top and FControls
  // stays in rising FZ order. The binary search in ControlsAbove depends on that order.
  c->FZ = ++FNextZ;
  ++gLayoutGeneration;
  if (TWinControl* w = c->AsWinControl()) {
    // A tab order that is already set is kept. Otherwise the count before this child is the next
    // number: the third windowed child gets 2.
    if (w->FTabOrder < 0) w->FTabOrder = FWinControlCount;
    ++FWinControlCount;
  }
  // An existing grid takes just the new child. At the threshold a grid is built from the whole
  // list, which already includes it.
  if (FGrid) {
    FGrid->Add(c, c->BoundsRect());
  } else if (FControls.size() >= kChildGridThreshold && !IsDestroying()) {
    FGrid = std::make_unique<TChildGrid>();
    for (TControl* child : FControls)
      FGrid->Add(child, child->BoundsRect());
  }
}

void TWinControl::RemoveControl(TControl* c) {
  // Children are freed last first: the search starts at the end.
  auto it = std::find(FControls.rbegin(), FControls.rend(), c);
  if (it != FControls.rend()) {
    // A reverse iterator's base lies one past its element, so stepping on once gives the forward
    // iterator to the child itself.
    FControls.erase(std::next(it).base());
    ++gLayoutGeneration;
    ++FRemovals;
    if (c->AsWinControl()) --FWinControlCount;
    // A container being destroyed is not searched any more: the grid goes at once.
    if (IsDestroying() || FControls.empty())
      FGrid.reset();
    else if (FGrid)
      FGrid->Remove(c, c->BoundsRect());
  }
  // Also runs when the list no longer holds the child, so no pointer to this parent is left. A
  // child that has moved to another parent keeps its new one.
  if (c->FParent == this) c->FParent = nullptr;
}

// The grid files a child by its rectangle, so it can be found only under the old one. Skipping
// this call after a move would leave a stale entry.
void TWinControl::ChildBoundsChanged(TControl* child, const TRect& before) {
  if (!FGrid) return;
  FGrid->Remove(child, before);
  FGrid->Add(child, child->BoundsRect());
}

TControl* TWinControl::ControlAtPos(int x, int y) const {
  TControl* c = nullptr;
  if (FGrid) {
    // The topmost of the visible children there.
    FGrid->ForEachAt(x, y, [&](TControl* near) {
      if ((!c || near->FZ > c->FZ) && near->Visible() && near->BoundsRect().Contains(x, y))
        c = near;
    });
  } else {
    // The last child lies on top, so the walk starts at the end and stops at the first hit.
    for (auto it = FControls.rbegin(); it != FControls.rend() && !c; ++it)
      if ((*it)->Visible() && (*it)->BoundsRect().Contains(x, y)) c = *it;
  }
  // A disabled child on top blocks the point: the siblings beneath it are not tried.
  if (!c || !c->Enabled()) return nullptr;
  // The point is moved into the child's coordinates: with Left at 30, x = 42 becomes 12. When
  // nothing inside answers, because the spot is empty or its control is disabled, the child itself
  // is the result.
  if (TWinControl* w = c->AsWinControl())
    if (TControl* inner = w->ControlAtPos(SaturatedSum(x, -int64_t{c->Left()}),
                                          SaturatedSum(y, -int64_t{c->Top()})))
      return inner;
  return c;
}

// Appends the visible siblings above the child that meet r, lowest first. r is in the coordinates
// of the top control, as FormRect gives them.
void TWinControl::ControlsAbove(const TControl& child, const TRect& r,
                                std::vector<TControl*>& out) const {
  BP_INVARIANT(child.FParent == this, "ControlsAbove is asked of the child's own parent");
  auto meets = [&](const TControl* c) {
    return c->FZ > child.FZ && c->Visible() && !c->FormRect().Intersect(r).IsEmpty();
  };
  if (!FGrid) {
    // The list is in rising FZ order, so the search jumps to the first sibling above the child.
    auto it = std::upper_bound(FControls.begin(), FControls.end(), child.FZ,
                               [](uint64_t z, const TControl* c) { return z < c->FZ; });
    for (; it != FControls.end(); ++it)
      if (meets(*it)) out.push_back(*it);
    return;
  }
  // The caller's vector may already hold entries. Filtering, sorting and removal of duplicates
  // start here and leave those alone.
  const size_t first = out.size();
  const TPoint origin = FormOrigin();
  // The grid files children by their bounds within this control, so r is shifted from the top
  // control's coordinates first.
  FGrid->Near(r.Offset(-int64_t{origin.X}, -int64_t{origin.Y}), out);
  auto kept = std::remove_if(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                             [&](const TControl* c) { return !meets(c); });
  out.erase(kept, out.end());
  // Sorting restores the bottom-to-top order and also brings repeated entries together, which
  // std::unique needs, as it drops only neighbouring duplicates.
  std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
            [](const TControl* a, const TControl* b) { return a->FZ < b->FZ; });
  out.erase(std::unique(out.begin() + static_cast<std::ptrdiff_t>(first), out.end()), out.end());
}

void TWinControl::SetBorderWidth(int value) {
  // Limited before the comparison, so setting -5 on a width of 0 is no change and causes no
  // layout.
  value = std::max(value, 0);
  if (value == FBorderWidth) return;
  FBorderWidth = value;
  Realign();
  Invalidate();
}

// The control and its ancestors below the top must be visible and enabled. Asked of the top
// control itself, the loop does not run and the answer is true.
bool TWinControl::CanFocus() const {
  if (!Host()) return false;
  // The host itself, at the top, does not count.
  for (const TControl* c = this; c->Parent(); c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

bool TWinControl::Focused() const {
  const IControlHost* host = Host();
  return host && host->ActiveControl() == this;
}

// Without a host, or when the control cannot take the focus, the call does nothing and reports no
// error.
void TWinControl::SetFocus() {
  if (IControlHost* host = Host(); host && CanFocus()) host->SetActiveControl(this);
}

void TWinControl::WMSetFocus(TLMessage&) {
  DoEnter();
  Invalidate();
}

void TWinControl::WMKillFocus(TLMessage&) {
  DoExit();
  Invalidate();
}

void TWinControl::KeyDown(uint16_t&, TShiftState) {}
void TWinControl::KeyUp(uint16_t&, TShiftState) {}

// Result 1: the control used the key.
void TWinControl::WMKeyDown(TLMKey& m) {
  // KeyDown gets a copy by reference and sets it to 0 to say that it used the key. The message
  // keeps its own code.
  uint16_t key = m.CharCode;
  KeyDown(key, KeyDataToShiftState(m.KeyData));
  if (key == 0) m.Result = 1;
}

void TWinControl::WMKeyUp(TLMKey& m) {
  uint16_t key = m.CharCode;
  KeyUp(key, KeyDataToShiftState(m.KeyData));
  if (key == 0) m.Result = 1;
}

// Alt is taken from the message alone; the platform's state supplies Shift, Ctrl and Meta, and its
// Alt bit is masked out. Without an active platform those three count as not pressed.
TShiftState TWinControl::KeyDataToShiftState(int32_t keyData) {
  uint32_t bits = 0;
  if (const TPlatform* platform = ActivePlatform()) bits = platform->KeyboardState().Bits();
  bits &= ssShift | ssCtrl | ssMeta;
  if (keyData & KF_ALTDOWN_BIT) bits |= ssAlt;
  return TShiftState(bits);
}

// Depth first: each control is followed by everything inside it before its next sibling. For a
// label, an edit with tab order 1 and a panel with 0 that holds a button, the result is panel,
// button, edit, label.
std::vector<TControl*> TWinControl::ControlsInTabOrder() const {
  std::vector<TControl*> out;
  std::vector<TControl*> level(FControls);
  std::stable_sort(level.begin(), level.end(), [](TControl* a, TControl* b) {
    const TWinControl* wa = a->AsWinControl();
    const TWinControl* wb = b->AsWinControl();
    // Windowed controls come before the others. Two controls without a window compare as equal,
    // and the stable sort keeps these, like equal tab orders, in list order.
    if (!wa || !wb) return wa && !wb;
    return wa->TabOrder() < wb->TabOrder();
  });
  for (TControl* c : level) {
    out.push_back(c);
    if (const TWinControl* w = c->AsWinControl()) {
      const std::vector<TControl*> inner = w->ControlsInTabOrder();
      out.insert(out.end(), inner.begin(), inner.end());
    }
  }
  return out;
}

// Passes on only the children that root owns; a child placed here but owned by another component
// is left out.
void TWinControl::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
  for (TControl* c : FControls)
    if (c->Owner() == root) proc(c);
}

// ---- TCustomControl --------------------------------------------------------------------------

const TClassInfo& TCustomControl::StaticClassInfo() {
  static const TClassInfo info{.Name = "TCustomControl", .Parent = &TWinControl::StaticClassInfo()};
  return info;
}

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner) {}

void TCustomControl::Paint() {
  if (OnPaint) OnPaint(this);
}

void TCustomControl::PaintWindow(const TRect& clip) {
  PaintInCanvas(clip, [this] {
    // The canvas outlives a single painting, so the font is set anew each time. What an earlier
    // Paint did to it does not carry over.
    FCanvas.Font().Assign(Font());
    Paint();
  });
}

}  // namespace bp
