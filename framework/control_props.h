// SPDX-License-Identifier: MIT
// What the published property tables of the control classes share: the types of their
// properties and one entry per property that several classes publish.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "framework/controls.h"
#include "framework/export.h"

namespace bp {

BP_API const TTypeInfo& AlignType();
BP_API const TTypeInfo& AlignmentType();
BP_API const TTypeInfo& AnchorsType();
BP_API const TTypeInfo& CursorType();
BP_API const TTypeInfo& HelpTypeType();
// 0 .. 2147483647, the type of a control's BorderWidth.
BP_API const TTypeInfo& BorderWidthType();

// The published properties the framework keeps for form descriptions (read, kept, written) but
// does not act on: anchoring to other controls, child sizing, automatic sizing, border spacing,
// docking and dragging. A description that sets one expects an effect that is not there.
BP_API std::span<const std::string_view> InertPropertyNames();
BP_API bool IsInertProperty(std::string_view name);  // letter case ignored
// Those of a component's published properties, in table order, that hold another value than
// their stored default (a sub-object: when any of its own does).
BP_API std::vector<std::string_view> InertPropertiesSet(const TPersistent& object);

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
BP_API TPropInfo Left();
BP_API TPropInfo Top();
BP_API TPropInfo Width();
BP_API TPropInfo Height();
BP_API TPropInfo Caption();
BP_API TPropInfo Color(TStoredFunc stored = nullptr, std::optional<int64_t> def = std::nullopt);
BP_API TPropInfo Font();
BP_API TPropInfo ParentColor();
BP_API TPropInfo ParentFont(bool def = true);
BP_API TPropInfo Enabled();
BP_API TPropInfo Visible();
BP_API TPropInfo ClientWidth();
BP_API TPropInfo ClientHeight();
BP_API TPropInfo BorderWidth();
BP_API TPropInfo TabOrder();
BP_API TPropInfo TabStop(bool def);
BP_API TPropInfo Align();
BP_API TPropInfo Anchors();
BP_API TPropInfo AutoSize();
BP_API TPropInfo BorderSpacing();
BP_API TPropInfo Constraints();
BP_API TPropInfo ChildSizing();
BP_API TPropInfo OnClick();
BP_API TPropInfo OnDblClick();
BP_API TPropInfo OnResize();
BP_API TPropInfo OnMouseDown();
BP_API TPropInfo OnMouseUp();
BP_API TPropInfo OnMouseMove();
}  // namespace control_props

}  // namespace bp
