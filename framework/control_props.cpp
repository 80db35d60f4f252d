/*
 * Builds the property descriptors that control classes put in their published tables, and the type
 * descriptions these descriptors refer to. A type description is a function-local static, built on
 * first call and handed out by reference, while a descriptor is returned by value for the calling
 * table to keep. Most descriptors tie a name and a type to accessors of TControl or TWinControl,
 * some with a stored default. The inert-property functions work on finished tables: they walk all
 * properties of an object's class and compare present values with the defaults given here.
 */
#include "framework/control_props.h"

#include <array>
#include <limits>

// The names stand in ordinal order from 0, and the upper bound comes from their count: 7 names
// give 0 to 6, with alCustom as 6. A name added in the middle would shift the ordinals of those
// after it.
const TTypeInfo& AlignType() {
  static constexpr std::array<std::string_view, 7> names{
      "alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"};
  // The name array is static as well, so it lives as long as any view of it held by the type.
  static const TTypeInfo t{"TAlign", TTypeKind::tkEnumeration, 0, names.size() - 1, names};
  return t;
}

const TTypeInfo& AlignmentType() {
  static constexpr std::array<std::string_view, 3> names{"taLeftJustify", "taRightJustify",
                                                         "taCenter"};
  static const TTypeInfo t{"TAlignment", TTypeKind::tkEnumeration, 0, names.size() - 1, names};
  return t;
}

// Unlike the enumerations above, the upper bound is that of the whole mask and not the index of
// the last name: four names make four bits, and all four set give 15.
const TTypeInfo& AnchorsType() {
  static constexpr std::array<std::string_view, 4> names{"akLeft", "akTop", "akRight", "akBottom"};
  static const TTypeInfo t{"TAnchors", TTypeKind::tkSet, 0, 15, names};
  return t;
}

// The kind is integer, so the list names only some of the allowed values: -5 lies within the range
// but has no name here.
const TTypeInfo& CursorType() {
  static constexpr std::array<TIdentMapEntry, 8> idents{{{0, "crDefault"},
                                                         {-1, "crNone"},
                                                         {-2, "crArrow"},
                                                         {-3, "crCross"},
                                                         {-4, "crIBeam"},
                                                         {-11, "crHourGlass"},
                                                         {-18, "crHandPoint"},
                                                         {-21, "crHelp"}}};
  static const TTypeInfo t{"TCursor", TTypeKind::tkInteger, -32768, 32767, {}, idents};
  return t;
}

const TTypeInfo& HelpTypeType() {
  static constexpr std::array<std::string_view, 2> names{"htKeyword", "htContext"};
  static const TTypeInfo t{"THelpType", TTypeKind::tkEnumeration, 0, 1, names};
  return t;
}
// The lower bound agrees with TWinControl::SetBorderWidth, which raises a negative width to 0.
const TTypeInfo& BorderWidthType() {
  static const TTypeInfo t{"TBorderWidth", TTypeKind::tkInteger, 0,
                           std::numeric_limits<int32_t>::max()};
  return t;
}

// The span looks into a static array, so a caller may keep it.
std::span<const std::string_view> InertPropertyNames() {
  static constexpr std::string_view kNames[] = {
      "AnchorSideLeft", "AnchorSideTop",  "AnchorSideRight", "AnchorSideBottom", "AutoSize",
      "BorderSpacing",  "ChildSizing",    "DockSite",        "DragCursor",       "DragKind",
      "DragMode",       "UseDockManager", "OnDockDrop",      "OnDockOver",       "OnDragDrop",
      "OnDragOver",     "OnEndDock",      "OnEndDrag",       "OnGetDockCaption", "OnGetSiteInfo",
      "OnStartDock",    "OnStartDrag",    "OnUnDock"};
  return kNames;
}

// Compares with each name in turn and stops at the first match; an unknown or empty name runs
// through the list and gives false.
bool IsInertProperty(std::string_view name) {
  for (std::string_view n : InertPropertyNames())
    if (SameText(n, name)) return true;
  return false;
}

namespace {
// Whether a property holds another value than the class's stored default.
bool Changed(const TPersistent& o, const TPropInfo& p) {
  const TClassInfo& cls = o.ClassInfo();
  switch (p.Type->Kind) {
    case TTypeKind::tkString:
    case TTypeKind::tkComponent:
      // Strings and component references are both compared as text. A property without a text
      // getter counts as unchanged.
      return p.GetStr && p.GetStr(o, p) != p.DefaultText;
    case TTypeKind::tkMethod:
      // An event has no default to compare with: it counts as changed as soon as a handler is
      // assigned.
      return p.GetMethod && static_cast<bool>(p.GetMethod(o, p));
    case TTypeKind::tkClass: {
      TPersistent* sub = p.GetObject ? p.GetObject(const_cast<TPersistent&>(o), p) : nullptr;
      if (!sub) return false;
      for (const TPropInfo* q : sub->ClassInfo().AllProperties())
        if (Changed(*sub, *q)) return true;
      return false;
    }
    default: {
      // The remaining kinds, such as integers, enumerations and sets, are compared as one ordinal
      // number.
      if (!p.GetOrd) return false;
      // The default is asked of the object's own class, not read from the property entry. Without
      // a default any value counts as changed. With a default of 0, as AutoSize has, 0 is
      // unchanged and 1 is changed.
      const std::optional<int64_t> def = cls.StoredDefault(p);
      return !def || p.GetOrd(o, p) != *def;
    }
  }
}
}  // namespace

// The name is tested first, so the getters run only for inert properties. The result views the
// names in the class tables and is empty when nothing was changed.
std::vector<std::string_view> InertPropertiesSet(const TPersistent& object) {
  std::vector<std::string_view> out;
  for (const TPropInfo* p : object.ClassInfo().AllProperties())
    if (IsInertProperty(p->Name) && Changed(object, *p)) out.push_back(p->Name);
  return out;
}

namespace control_props {
// Position and size, here and in the next three entries, give no stored default, so no value of
// theirs, not even 0, passes for one.
TPropInfo Left() {
  return props::Ord<&TControl::Left, &TControl::SetLeft>("Left", IntegerType());
}
TPropInfo Top() {
  return props::Ord<&TControl::Top, &TControl::SetTop>("Top", IntegerType());
}
TPropInfo Width() {
  return props::Ord<&TControl::Width, &TControl::SetWidth>("Width", IntegerType());
}
TPropInfo Height() {
  return props::Ord<&TControl::Height, &TControl::SetHeight>("Height", IntegerType());
}
TPropInfo Caption() {
  return props::Str<&TControl::Caption, &TControl::SetCaption>("Caption");
}
// A caller's own predicate replaces the default one entirely, including its check of ParentColor.
// Without a default in def, the predicate alone decides whether the colour is stored.
TPropInfo Color(TStoredFunc stored, std::optional<int64_t> def) {
  if (!stored)
    stored = [](const TPersistent& o) { return !static_cast<const TControl&>(o).ParentColor(); };
  // A colour of its own ends the following of the parent's. ParentColor declares nothing back:
  // while it is on, Color is not written.
  return props::Color<static_cast<TGraphicsColor (TControl::*)() const>(&TControl::Color),
                      &TControl::SetColor>("Color", ColorType(), def, stored)
      .AlsoWrites({"ParentColor"});
}
TPropInfo Font() {
  using FontGetter = const TFont& (TControl::*)() const;
  // As for the colour: a font of its own ends the following of the parent's. A control placed
  // in its parent takes the parent's font, so a font of its own is written whole.
  return props::Object<static_cast<FontGetter>(&TControl::Font)>(
             "Font", ObjectType<TFont>(),
             [](const TPersistent& o) { return !static_cast<const TControl&>(o).ParentFont(); })
      .AlsoWrites({"ParentFont"})
      .WrittenWhole();
}
TPropInfo ParentColor() {
  return props::Ord<&TControl::ParentColor, &TControl::SetParentColor>("ParentColor", BooleanType(),
                                                                       1);
}
// The default is a parameter because the publishing classes may differ in it; it is kept as the
// ordinal 1 or 0.
TPropInfo ParentFont(bool def) {
  return props::Ord<&TControl::ParentFont, &TControl::SetParentFont>("ParentFont", BooleanType(),
                                                                     def ? 1 : 0);
}
TPropInfo Enabled() {
  return props::Ord<&TControl::Enabled, &TControl::SetEnabled>("Enabled", BooleanType(), 1);
}
TPropInfo Visible() {
  return props::Ord<&TControl::Visible, &TControl::SetVisible>("Visible", BooleanType(), 1);
}
TPropInfo ClientWidth() {
  return props::Ord<&TControl::ClientWidth, &TControl::SetClientWidth>("ClientWidth",
                                                                       IntegerType());
}
TPropInfo ClientHeight() {
  return props::Ord<&TControl::ClientHeight, &TControl::SetClientHeight>("ClientHeight",
                                                                         IntegerType());
}
TPropInfo BorderWidth() {
  return props::Ord<&TWinControl::BorderWidth, &TWinControl::SetBorderWidth>("BorderWidth",
                                                                             BorderWidthType(), 0);
}
TPropInfo TabOrder() {
  // The range starts at -1 because a negative tab order means that none has been given yet:
  // TWinControl::InsertControl replaces it with the next free number.
  static const TTypeInfo tabOrderType{"TTabOrder", TTypeKind::tkInteger, -1, 32767};
  // No stored default: a reader places a control in its parent before it reads its properties,
  // and the placement gives the control the next tab order, so even -1 has to be written.
  return props::Ord<&TWinControl::TabOrder, &TWinControl::SetTabOrder>("TabOrder", tabOrderType);
}
// There is no common default, so each publishing class has to name its own.
TPropInfo TabStop(bool def) {
  return props::Ord<&TWinControl::TabStop, &TWinControl::SetTabStop>("TabStop", BooleanType(),
                                                                     def ? 1 : 0);
}
TPropInfo Align() {
  return props::Ord<&TControl::Align, &TControl::SetAlign>("Align", AlignType(), alNone);
}
// The default is a mask compared as one number, so adding akRight to the two flags, or dropping
// one of them, makes the value differ from it.
TPropInfo Anchors() {
  return props::Ord<&TControl::Anchors, &TControl::SetAnchors>("Anchors", AnchorsType(),
                                                               akLeft | akTop);
}
// No accessor of TControl stands behind this entry; it consists of just a name, a type and a
// default.
TPropInfo AutoSize() {
  return props::StoredOrd("AutoSize", BooleanType(), 0);
}
TPropInfo BorderSpacing() {
  return props::Object<&TControl::BorderSpacing>("BorderSpacing",
                                                 ObjectType<TControlBorderSpacing>());
}
// Reading the property through this getter creates the constraints object of a control that has
// none yet. Code that only wants the limits can use TControl::SizeLimits, which creates nothing.
TPropInfo Constraints() {
  using ConstraintsGetter = const TSizeConstraints& (TControl::*)() const;
  return props::Object<static_cast<ConstraintsGetter>(&TControl::Constraints)>(
      "Constraints", ObjectType<TSizeConstraints>());
}
// The getter belongs to TWinControl, so only classes derived from it may publish this entry. Like
// Constraints, the object is created on first reading.
TPropInfo ChildSizing() {
  return props::Object<&TWinControl::ChildSizing>("ChildSizing", ObjectType<TControlChildSizing>());
}
TPropInfo OnClick() {
  return props::Event<&TControl::OnClick>("OnClick");
}
TPropInfo OnDblClick() {
  return props::Event<&TControl::OnDblClick>("OnDblClick");
}
TPropInfo OnResize() {
  return props::Event<&TControl::OnResize>("OnResize");
}
TPropInfo OnMouseDown() {
  return props::Event<&TControl::OnMouseDown>("OnMouseDown");
}
TPropInfo OnMouseUp() {
  return props::Event<&TControl::OnMouseUp>("OnMouseUp");
}
TPropInfo OnMouseMove() {
  return props::Event<&TControl::OnMouseMove>("OnMouseMove");
}
}  // namespace control_props
