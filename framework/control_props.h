// What the published property tables of the control classes share: the types of their
// properties and one entry per property that several classes publish.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "framework/controls.h"

const TTypeInfo& AlignType();
const TTypeInfo& AlignmentType();
const TTypeInfo& AnchorsType();
const TTypeInfo& CursorType();
const TTypeInfo& HelpTypeType();
// 0 .. 2147483647, the type of a control's BorderWidth.
const TTypeInfo& BorderWidthType();

// The published properties the framework keeps for form descriptions (read, kept, written) but
// does not act on: anchoring to other controls, child sizing, automatic sizing, border spacing,
// docking and dragging. A description that sets one expects an effect that is not there.
std::span<const std::string_view> InertPropertyNames();
bool IsInertProperty(std::string_view name);  // letter case ignored
// Those of a component's published properties, in table order, that hold another value than
// their stored default (a sub-object: when any of its own does).
std::vector<std::string_view> InertPropertiesSet(const TPersistent& object);

// The type of a published sub-object of class T.
template <class T>
const TTypeInfo& ObjectType() {
  static const TTypeInfo t{T::StaticClassInfo().Name, TTypeKind::tkClass, 0, 0, {}, {},
                           &T::StaticClassInfo};
  return t;
}

// Helpers for the property tables of control classes: one entry per published property, shared
// by the classes that publish it.
namespace control_props {
TPropInfo Left();
TPropInfo Top();
TPropInfo Width();
TPropInfo Height();
TPropInfo Caption();
TPropInfo Color(TStoredFunc stored = nullptr, std::optional<int64_t> def = std::nullopt);
TPropInfo Font();
TPropInfo ParentColor();
TPropInfo ParentFont(bool def = true);
TPropInfo Enabled();
TPropInfo Visible();
TPropInfo ClientWidth();
TPropInfo ClientHeight();
TPropInfo BorderWidth();
TPropInfo TabOrder();
TPropInfo TabStop(bool def);
TPropInfo Align();
TPropInfo Anchors();
TPropInfo AutoSize();
TPropInfo BorderSpacing();
TPropInfo Constraints();
TPropInfo ChildSizing();
TPropInfo OnClick();
TPropInfo OnDblClick();
TPropInfo OnResize();
TPropInfo OnMouseDown();
TPropInfo OnMouseUp();
TPropInfo OnMouseMove();
}  // namespace control_props
