/*
 * Builds the class tables of a control's sizing and placement sub-objects, each once, on the first
 * call of its StaticClassInfo. Three of the classes declare no fields for their properties, which
 * live in the bag inherited from TPersistent. TSizeConstraints has fields and setters instead: its
 * table names those setters, so a write through a property passes Change like one made in code.
 */
#include "framework/control_parts.h"

#include <array>

#include "framework/control_props.h"

namespace {
const TTypeInfo& ComponentRefType() {
  // The class is given as a function to call, not as a finished table, so making this type does
  // not build TControl's.
  static const TTypeInfo t{"TControl", TTypeKind::tkComponent,    0, 0, {},
                           {},         &TControl::StaticClassInfo};
  return t;
}
const TTypeInfo& AnchorSideRefType() {
  static constexpr std::array<std::string_view, 3> names{"asrTop", "asrBottom", "asrCenter"};
  // A name's place in the array is its ordinal: asrCenter is 2, the upper bound given here, so the
  // two change together.
  static const TTypeInfo t{"TAnchorSideReference", TTypeKind::tkEnumeration, 0, 2, names};
  return t;
}
}  // namespace

const TClassInfo& TControlBorderSpacing::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo c{.Name = "TControlBorderSpacing", .Parent = &TPersistent::StaticClassInfo()};
    c.Properties = {
        props::StoredOrd("Left", IntegerType(), 0),
        props::StoredOrd("Top", IntegerType(), 0),
        props::StoredOrd("Right", IntegerType(), 0),
        props::StoredOrd("Bottom", IntegerType(), 0),
        props::StoredOrd("Around", IntegerType(), 0),
        props::StoredOrd("InnerBorder", IntegerType(), 0),
    };
    return c;
  }();
  return info;
}

const TClassInfo& TSizeConstraints::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TSizeConstraints;
    TClassInfo c{.Name = "TSizeConstraints", .Parent = &TPersistent::StaticClassInfo()};
    c.Properties = {
        props::Ord<&C::MaxHeight, &C::SetMaxHeight>("MaxHeight", IntegerType(), 0),
        props::Ord<&C::MaxWidth, &C::SetMaxWidth>("MaxWidth", IntegerType(), 0),
        props::Ord<&C::MinHeight, &C::SetMinHeight>("MinHeight", IntegerType(), 0),
        props::Ord<&C::MinWidth, &C::SetMinWidth>("MinWidth", IntegerType(), 0),
    };
    return c;
  }();
  return info;
}

void TSizeConstraints::Change(int& field, int v) {
  // Clamping comes before the comparison: -5 written over 0 becomes 0, equals the field and
  // notifies nobody.
  v = std::max(v, 0);
  if (v == field) return;
  field = v;
  // The field already holds the new limit, so a handler calling ConstrainWidth or ConstrainHeight
  // gets the new result.
  if (OnChange) OnChange(this);
}

const TClassInfo& TAnchorSide::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo c{.Name = "TAnchorSide", .Parent = &TPersistent::StaticClassInfo()};
    c.Properties = {
        props::StoredComponentRef("Control", ComponentRefType()),
        props::StoredOrd("Side", AnchorSideRefType(), 0),
    };
    return c;
  }();
  return info;
}

const TClassInfo& TControlChildSizing::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo c{.Name = "TControlChildSizing", .Parent = &TPersistent::StaticClassInfo()};
    c.Properties = {
        props::StoredOrd("LeftRightSpacing", IntegerType(), 0),
        props::StoredOrd("TopBottomSpacing", IntegerType(), 0),
        props::StoredOrd("HorizontalSpacing", IntegerType(), 0),
        props::StoredOrd("VerticalSpacing", IntegerType(), 0),
    };
    return c;
  }();
  return info;
}
