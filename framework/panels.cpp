// SPDX-License-Identifier: MIT
#include "framework/panels.h"

#include <array>

#include "framework/control_props.h"
#include "framework/invariants.h"

namespace bp {

namespace {
// A new panel's size.
constexpr int kDefaultWidth = 170;
constexpr int kDefaultHeight = 50;
}  // namespace

// The names stand in the order of the TBevelCut values, so that 2 is bvRaised; a new enumerator
// needs its name here and a higher upper bound than 3.
const TTypeInfo& BevelCutType() {
  static constexpr std::array<std::string_view, 4> names{"bvNone", "bvLowered", "bvRaised",
                                                         "bvSpace"};
  static const TTypeInfo t{"TBevelCut", TTypeKind::tkEnumeration, 0, 3, names};
  return t;
}

// Built on the first call, which makes it usable during static initialisation in whatever order
// the source files are initialised; the parent's information is fetched the same way.
const TClassInfo& TCustomPanel::StaticClassInfo() {
  static const TClassInfo info{.Name = "TCustomPanel",
                               .Parent = &TCustomControl::StaticClassInfo()};
  return info;
}

TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner) {
  FControlStyle = csCaptureMouse | csClickEvents | csDoubleClicks;
  // ParentColor is switched on after the colour is set, so that it ends up on whatever SetColor
  // does to it.
  SetColor(clBtnFace);
  SetParentColor(true);
  SetTabStop(false);
  // Either of the two loading is enough to leave the size alone. The owner may be null, and then
  // the panel's own state decides.
  const bool loading = IsLoading() || (owner && owner->IsLoading());
  if (!loading) SetBounds(0, 0, kDefaultWidth, kDefaultHeight);
}

// Setting the value already held returns early and causes no repaint; the other setters that
// repaint do the same.
void TCustomPanel::SetBevelOuter(TBevelCut v) {
  if (v == FBevelOuter) return;
  FBevelOuter = v;
  Invalidate();
}

void TCustomPanel::SetBevelInner(TBevelCut v) {
  if (v == FBevelInner) return;
  FBevelInner = v;
  Invalidate();
}

void TCustomPanel::SetBevelWidth(int v) {
  // Raised to 1 before the comparison, so 0 given to a panel of width 1 counts as no change. A
  // bevel is turned off with bvNone, not with a width of 0.
  if (v < 1) v = 1;
  if (v == FBevelWidth) return;
  FBevelWidth = v;
  Invalidate();
}

void TCustomPanel::SetAlignment(TAlignment v) {
  if (v == FAlignment) return;
  FAlignment = v;
  Invalidate();
}

TRect TCustomPanel::AdjustClientRect() const {
  TRect r = TCustomControl::AdjustClientRect();
  // bvSpace counts like a drawn bevel: with a width of 2, bvRaised outside and bvSpace inside take
  // 4. The sum is 64-bit because twice a large width overflows an int.
  const int64_t bevels = (FBevelOuter != bvNone ? int64_t{FBevelWidth} : 0) +
                         (FBevelInner != bvNone ? int64_t{FBevelWidth} : 0);
  return r.Inflate(-bevels);
}

namespace {
// Works on the caller's rectangle, so that Paint can go on inside the bevel just handled.
void Bevel(TCanvas& canvas, TRect& r, TBevelCut cut, int width) {
  if (cut == bvNone) return;
  // Takes up the room of a bevel and draws nothing.
  if (cut == bvSpace) {
    r = r.Inflate(-width);
    return;
  }
  // Raised and lowered differ only in which of the two colours comes first.
  const bool raised = cut == bvRaised;
  canvas.Frame3D(r, raised ? clBtnHighlight : clBtnShadow, raised ? clBtnShadow : clBtnHighlight,
                 width);
}
}  // namespace

void TCustomPanel::Paint() {
  // Checked in debug builds only; a call of Paint outside the painting sequence ends the program
  // here.
  BP_INVARIANT(FCanvas.Bound(), "the canvas is bound while a control paints");
  TRect r = ClientRect();
  // From the outside in: outer bevel, border, inner bevel, each starting from what the one before
  // left in r. With bvSpace of width 2 outside and a border of 3, the inner bevel starts 5 pixels
  // in.
  Bevel(FCanvas, r, FBevelOuter, FBevelWidth);
  r = r.Inflate(-int64_t{BorderWidth()});
  Bevel(FCanvas, r, FBevelInner, FBevelWidth);

  if (!Caption().empty()) {
    // Placed by Alignment and centred from top to bottom, in device pixels at a scale.
    const TTextPlace place = FAlignment == taLeftJustify    ? TTextPlace::Start
                             : FAlignment == taRightJustify ? TTextPlace::End
                                                            : TTextPlace::Centre;
    // Takes the full control rectangle, not r, so changing the bevels or the border does not shift
    // the caption.
    FCanvas.DrawStringIn({0, 0, Width(), Height()}, place, Caption(), !IsEnabled());
  }
  // Comes last so that whatever the base class paints lies over the bevels and the caption.
  TCustomControl::Paint();
}

const TClassInfo& TPanel::StaticClassInfo() {
  // The lambda runs once, on the first call. The type descriptions inside it are static because
  // they are handed to the property entries, which stay in use after it returns.
  static const TClassInfo info = [] {
    namespace cp = control_props;
    TClassInfo c{.Name = "TPanel", .Parent = &TCustomPanel::StaticClassInfo()};
    c.Create = [](TComponent* owner) -> TComponent* { return new TPanel(owner); };
    // One event type serves all the StoredEvent entries below, those for dragging and docking
    // included.
    const TTypeInfo& events = EventType<TNotifyEvent>();
    static const TTypeInfo borderStyleType = [] {
      static constexpr std::array<std::string_view, 2> names{"bsNone", "bsSingle"};
      return TTypeInfo{"TBorderStyle", TTypeKind::tkEnumeration, 0, 1, names};
    }();
    static const TTypeInfo dragCursorType = CursorType();
    static constexpr std::array<std::string_view, 2> dragKinds{"dkDrag", "dkDock"};
    static const TTypeInfo dragKindType{"TDragKind", TTypeKind::tkEnumeration, 0, 1, dragKinds};
    static constexpr std::array<std::string_view, 2> dragModes{"dmManual", "dmAutomatic"};
    static const TTypeInfo dragModeType{"TDragMode", TTypeKind::tkEnumeration, 0, 1, dragModes};
    static const TTypeInfo popupType{"TPopupMenu", TTypeKind::tkComponent};
    // Ord entries go through the panel's own getters and setters, so a value set by name is
    // clamped and repainted like one set in code. Stored entries name no accessor, and nothing in
    // this class acts on them. The last argument of each Ord entry equals the field's initial
    // value in the class (bvRaised for BevelOuter, 1 for BevelWidth), and TabStop's false matches
    // the constructor; change both sides together.
    c.Properties = {
        cp::Align(),
        props::Ord<&TCustomPanel::Alignment, &TCustomPanel::SetAlignment>(
            "Alignment", AlignmentType(), taCenter),
        cp::Anchors(),
        cp::AutoSize(),
        cp::BorderSpacing(),
        props::Ord<&TCustomPanel::BevelInner, &TCustomPanel::SetBevelInner>("BevelInner",
                                                                            BevelCutType(), bvNone),
        props::Ord<&TCustomPanel::BevelOuter, &TCustomPanel::SetBevelOuter>(
            "BevelOuter", BevelCutType(), bvRaised),
        props::Ord<&TCustomPanel::BevelWidth, &TCustomPanel::SetBevelWidth>("BevelWidth",
                                                                            IntegerType(), 1),
        cp::BorderWidth(),
        props::StoredOrd("BorderStyle", borderStyleType, 0),
        cp::Caption(),
        cp::ChildSizing(),
        cp::ClientHeight(),
        cp::ClientWidth(),
        cp::Color(),
        cp::Constraints(),
        props::StoredOrd("DockSite", BooleanType(), 0),
        props::StoredOrd("DragCursor", dragCursorType, -12),
        props::StoredOrd("DragKind", dragKindType, 0),
        props::StoredOrd("DragMode", dragModeType, 0),
        cp::Enabled(),
        cp::Font(),
        props::Ord<&TCustomPanel::FullRepaint, &TCustomPanel::SetFullRepaint>("FullRepaint",
                                                                              BooleanType(), 1),
        cp::ParentColor(),
        cp::ParentFont(),
        props::StoredOrd("ParentShowHint", BooleanType(), 1),
        props::StoredComponentRef("PopupMenu", popupType),
        props::StoredOrd("ShowHint", BooleanType(), 0),
        cp::TabOrder(),
        cp::TabStop(false),
        props::StoredOrd("UseDockManager", BooleanType(), 1),
        cp::Visible(),
        cp::OnClick(),
        props::StoredEvent("OnDockDrop", events),
        props::StoredEvent("OnDockOver", events),
        cp::OnDblClick(),
        props::StoredEvent("OnDragDrop", events),
        props::StoredEvent("OnDragOver", events),
        props::StoredEvent("OnEndDock", events),
        props::StoredEvent("OnEndDrag", events),
        props::StoredEvent("OnEnter", events),
        props::StoredEvent("OnExit", events),
        props::StoredEvent("OnGetSiteInfo", events),
        props::StoredEvent("OnGetDockCaption", events),
        cp::OnMouseDown(),
        cp::OnMouseMove(),
        cp::OnMouseUp(),
        cp::OnResize(),
        props::StoredEvent("OnStartDock", events),
        props::StoredEvent("OnStartDrag", events),
        props::StoredEvent("OnUnDock", events),
    };
    return c;
  }();
  return info;
}

namespace {
// Constructed during static initialisation, which is also when the class information above is
// first needed, at the latest.
const TClassRegistration kRegistration(TPanel::StaticClassInfo());
}  // namespace

}  // namespace bp
