// SPDX-License-Identifier: MIT
// Published properties and class information. Every class describes itself once, next to its
// code: its name, its base, the properties it publishes (type, stored default, read and write
// access), its message handlers and, for forms, the fields and methods it publishes by name. The
// form-description reader and writer, the text converter and any property listing work from
// these tables alone. A registry resolves class names.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "framework/events.h"
#include "framework/export.h"
#include "framework/messages.h"

namespace bp {

class TObject;
class TPersistent;
class TComponent;
struct TClassInfo;

enum class TTypeKind : uint8_t {
  tkInteger,      // 32-bit ordinal, optionally written as an identifier (colours)
  tkInt64,        // 64-bit ordinal
  tkEnumeration,  // ordinal written as the name of its value
  tkBool,         // written as True / False
  tkSet,          // bit mask written as a list of value names
  tkString,       // UTF-8 text
  tkMethod,       // an event, written as the name of the root's published method
  tkClass,        // an owned sub-object whose own properties are written with a dotted prefix
  tkComponent,    // a reference to another component, written as its name
};

struct TIdentMapEntry {
  int64_t Value;
  std::string_view Name;
};

struct TTypeInfo {
  std::string_view Name;
  TTypeKind Kind = TTypeKind::tkInteger;
  int64_t MinValue = (std::numeric_limits<int32_t>::min)();
  int64_t MaxValue = (std::numeric_limits<int32_t>::max)();
  std::span<const std::string_view> Names{};   // enumeration values, or the elements of a set
  std::span<const TIdentMapEntry> Idents{};    // integers that have a name (colours)
  const TClassInfo& (*ClassType)() = nullptr;  // tkClass and tkComponent
};

// Built-in types.
BP_API const TTypeInfo& IntegerType();  // -2^31 .. 2^31-1
BP_API const TTypeInfo& Int64Type();
BP_API const TTypeInfo& BooleanType();
BP_API const TTypeInfo& StringType();
template <class TEventType>
const TTypeInfo& EventType();
template <>
BP_API const TTypeInfo& EventType<TNotifyEvent>();
template <>
BP_API const TTypeInfo& EventType<TMouseEvent>();
template <>
BP_API const TTypeInfo& EventType<TMouseMoveEvent>();

struct TPropInfo;
using TOrdGetter = int64_t (*)(const TPersistent&, const TPropInfo&);
using TOrdSetter = void (*)(TPersistent&, const TPropInfo&, int64_t);
using TStrGetter = std::string (*)(const TPersistent&, const TPropInfo&);
using TStrSetter = void (*)(TPersistent&, const TPropInfo&, std::string_view);
using TMethodGetter = TMethod (*)(const TPersistent&, const TPropInfo&);
using TMethodSetter = void (*)(TPersistent&, const TPropInfo&, const TMethod&);
using TObjectGetter = TPersistent* (*)(TPersistent&, const TPropInfo&);
using TStoredFunc = bool (*)(const TPersistent&);

struct TPropInfo {
  std::string_view Name;
  const TTypeInfo* Type = nullptr;
  // The stored default: an ordinal property equal to it is left out of a description. Without
  // one, an ordinal property is always written; a string is written when not empty, an event
  // when assigned, a sub-object when any of its own properties is written.
  std::optional<int64_t> Default{};
  TOrdGetter GetOrd = nullptr;
  TOrdSetter SetOrd = nullptr;
  TStrGetter GetStr = nullptr;  // tkString, and tkComponent (the name referred to)
  TStrSetter SetStr = nullptr;
  TMethodGetter GetMethod = nullptr;
  TMethodSetter SetMethod = nullptr;
  TObjectGetter GetSubObject = nullptr;  // tkClass
  TStoredFunc Stored = nullptr;          // when set and false, the property is not written
  // The stored default of a string: one equal to it is left out of a description.
  std::string_view DefaultText{};
  // A sub-object (tkClass) that a component placed in a parent writes whole, every property
  // its Stored condition allows, stored defaults and empty strings included: placing the
  // component changes the sub-object before its properties are read (a control takes its
  // parent's font), so the reader's sub-object does not hold the defaults.
  bool Whole = false;

  // What the setter does besides storing its value, for the order a description lists the
  // properties in (TClassInfo::WriteOrder): the other properties it may change (Writes) and
  // those whose values decide what it does (Reads). Names the class does not publish are
  // ignored. A property that merely shows another one under a second name (ClientWidth, the
  // Width of a control without a frame) declares nothing: either order leaves the same value.
  std::vector<std::string_view> Writes{};
  std::vector<std::string_view> Reads{};
  TPropInfo& AlsoWrites(std::initializer_list<std::string_view> names) {
    Writes.insert(Writes.end(), names);
    return *this;
  }
  TPropInfo& AfterReading(std::initializer_list<std::string_view> names) {
    Reads.insert(Reads.end(), names);
    return *this;
  }
  TPropInfo& DefaultsTo(std::string_view text) {
    DefaultText = text;
    return *this;
  }
  TPropInfo& WrittenWhole() {
    Whole = true;
    return *this;
  }
};

// A stored default that a class gives a property one of its bases publishes, because its
// constructor sets another value than the base's.
struct TDefaultOverride {
  std::string_view Name;
  int64_t Default;
};

// The properties of a class in the order a description lists them, so that reading them back
// in that order, each through its setter, gives every one its own value: the order of the
// tables (the root class first), moved only as far as the setters require. A property comes
// after those its setter reads and before those its setter writes; of all such orders, the one
// that keeps the table order longest (at each place the property earliest in the tables that
// may come next). A property that an earlier written one's setter writes is written even when it
// holds its stored default: the reader's object no longer holds the default by then.
struct TWriteOrder {
  std::vector<const TPropInfo*> Properties;
  // For each of Properties, the indexes in Properties of those whose setters write it.
  std::vector<std::vector<size_t>> WrittenBy;
  // For each of Properties, its stored default in this class (TClassInfo::StoredDefault).
  std::vector<std::optional<int64_t>> Defaults;
};

struct TFieldInfo {
  std::string_view Name;
  const TClassInfo& (*Class)();
  void (*Set)(TComponent& root, TComponent* value);
  TComponent* (*Get)(TComponent& root) = nullptr;
};

struct TMethodInfo {
  std::string_view Name;
  const TTypeInfo& (*Type)();
  TCodePointer Code;
};

struct BP_API TClassInfo {
  std::string_view Name;
  const TClassInfo* Parent = nullptr;
  std::vector<TPropInfo> Properties{};                 // published by this class, in order
  std::vector<TMessageEntry> Messages{};               // handlers bound by this class
  std::vector<TFieldInfo> Fields{};                    // published fields (forms)
  std::vector<TMethodInfo> Methods{};                  // published methods (forms)
  std::vector<TDefaultOverride> Defaults{};            // stored defaults of inherited properties
  TComponent* (*Create)(TComponent* owner) = nullptr;  // set for classes a reader may create

  bool InheritsFrom(const TClassInfo& other) const;
  // Every published property from the root class down, in order.
  std::vector<const TPropInfo*> AllProperties() const;
  // Worked out once per class; a cycle in the declarations is a fault of the tables.
  const TWriteOrder& WriteOrder() const;
  const TPropInfo* FindProperty(std::string_view name) const;  // letter case ignored
  // The stored default of one of the class's properties: the one the nearest class from this
  // one up gives it (its Defaults), else the property's own. A class's stored defaults are what
  // its constructor leaves, so a value equal to one reads back as it was without being written.
  std::optional<int64_t> StoredDefault(const TPropInfo& property) const;
  const TFieldInfo* FindField(std::string_view name) const;
  const TMethodInfo* FindMethod(std::string_view name) const;
  const TMethodInfo* FindMethod(TCodePointer code) const;
};

// Class registry, by name (letter case ignored). RegisterClassInfo is idempotent.
BP_API void RegisterClassInfo(const TClassInfo& cls);
BP_API const TClassInfo* FindClass(std::string_view name);
// The registered classes, in the order registered.
BP_API std::vector<const TClassInfo*> RegisteredClasses();

// Registers a class while static objects are set up. Defined in the source file that defines
// the class's own methods, it is linked into every program that uses the class, so such a
// program can read the class from a description.
struct TClassRegistration {
  explicit TClassRegistration(const TClassInfo& cls) { RegisterClassInfo(cls); }
};

// Declares the class information accessors in a class body.
#define BP_DECLARE_CLASS_INFO()                        \
 public:                                               \
  static const ::bp::TClassInfo& StaticClassInfo();    \
  const ::bp::TClassInfo& ClassInfo() const override { \
    return StaticClassInfo();                          \
  }

BP_API bool SameText(std::string_view a, std::string_view b);

// ---- Property builders -----------------------------------------------------------------------
// Access is either a getter / setter method or the field itself, given as member pointers:
//   props::Ord<&TBorderPanel::FMode, &TBorderPanel::SetMode>("Mode", ModeType(), MPanel)
namespace props {
namespace detail {
template <class M>
struct Member;
template <class C, class V>
struct Member<V C::*> {
  using Class = C;
  using Value = V;
};
template <class C, class R>
struct Member<R (C::*)() const> {
  using Class = C;
  using Value = std::remove_cvref_t<R>;
};
template <class C, class A>
struct Member<void (C::*)(A)> {
  using Class = C;
  using Value = std::remove_cvref_t<A>;
};

template <auto G, class C>
decltype(auto) Read(const C& o) {
  if constexpr (std::is_member_function_pointer_v<decltype(G)>)
    return (o.*G)();
  else
    return (o.*G);
}
template <auto S, class C, class V>
void Write(C& o, V&& v) {
  if constexpr (std::is_member_function_pointer_v<decltype(S)>)
    (o.*S)(std::forward<V>(v));
  else
    o.*S = std::forward<V>(v);
}

template <class V>
int64_t ToOrd(const V& v) {
  if constexpr (std::is_enum_v<V>)
    return static_cast<int64_t>(v);
  else if constexpr (requires { v.Bits(); })
    return static_cast<int64_t>(v.Bits());
  else
    return static_cast<int64_t>(v);
}
template <class V>
V FromOrd(int64_t n) {
  if constexpr (std::is_same_v<V, bool>)
    return n != 0;
  else if constexpr (std::is_enum_v<V>)
    return static_cast<V>(n);
  else if constexpr (requires(V v) { v.Bits(); })
    return V(static_cast<uint32_t>(n));
  else
    return static_cast<V>(n);
}
}  // namespace detail

// An ordinal: integer, enumeration, Boolean or set.
template <auto G, auto S>
TPropInfo Ord(std::string_view name, const TTypeInfo& type,
              std::optional<int64_t> def = std::nullopt, TStoredFunc stored = nullptr) {
  using C = typename detail::Member<decltype(G)>::Class;
  using V = typename detail::Member<decltype(S)>::Value;
  TPropInfo p{name, &type, def};
  p.GetOrd = [](const TPersistent& o, const TPropInfo&) -> int64_t {
    return detail::ToOrd(detail::Read<G>(static_cast<const C&>(o)));
  };
  p.SetOrd = [](TPersistent& o, const TPropInfo&, int64_t v) {
    detail::Write<S>(static_cast<C&>(o), detail::FromOrd<V>(v));
  };
  p.Stored = stored;
  return p;
}

// A colour (TGraphicsColor, 32 bits): held as an unsigned value, described as a signed 32-bit
// number or the name of the colour.
template <auto G, auto S>
TPropInfo Color(std::string_view name, const TTypeInfo& type,
                std::optional<int64_t> def = std::nullopt, TStoredFunc stored = nullptr) {
  using C = typename detail::Member<decltype(G)>::Class;
  TPropInfo p{name, &type, def};
  p.GetOrd = [](const TPersistent& o, const TPropInfo&) -> int64_t {
    return static_cast<int32_t>(static_cast<uint32_t>(detail::Read<G>(static_cast<const C&>(o))));
  };
  p.SetOrd = [](TPersistent& o, const TPropInfo&, int64_t v) {
    detail::Write<S>(static_cast<C&>(o), static_cast<uint32_t>(static_cast<int32_t>(v)));
  };
  p.Stored = stored;
  return p;
}

template <auto G, auto S>
TPropInfo Str(std::string_view name, TStoredFunc stored = nullptr) {
  using C = typename detail::Member<decltype(G)>::Class;
  TPropInfo p{name, &StringType()};
  p.GetStr = [](const TPersistent& o, const TPropInfo&) -> std::string {
    return std::string(detail::Read<G>(static_cast<const C&>(o)));
  };
  p.SetStr = [](TPersistent& o, const TPropInfo&, std::string_view v) {
    detail::Write<S>(static_cast<C&>(o), std::string(v));
  };
  p.Stored = stored;
  return p;
}

// An event: read from its field, written to its field.
template <auto Field>
TPropInfo Event(std::string_view name) {
  using C = typename detail::Member<decltype(Field)>::Class;
  using E = typename detail::Member<decltype(Field)>::Value;
  TPropInfo p{name, &EventType<E>()};
  p.GetMethod = [](const TPersistent& o, const TPropInfo&) -> TMethod {
    return (static_cast<const C&>(o).*Field).Method();
  };
  p.SetMethod = [](TPersistent& o, const TPropInfo&, const TMethod& m) {
    static_cast<C&>(o).*Field = E(m);
  };
  return p;
}

// An owned sub-object (a font, constraints): G returns a reference or pointer to it.
template <auto G>
TPropInfo Object(std::string_view name, const TTypeInfo& type, TStoredFunc stored = nullptr) {
  using C = typename detail::Member<decltype(G)>::Class;
  TPropInfo p{name, &type};
  p.GetSubObject = [](TPersistent& o, const TPropInfo&) -> TPersistent* {
    auto&& v = detail::Read<G>(static_cast<const C&>(o));
    if constexpr (std::is_pointer_v<std::remove_cvref_t<decltype(v)>>)
      return const_cast<TPersistent*>(static_cast<const TPersistent*>(v));
    else
      return const_cast<TPersistent*>(static_cast<const TPersistent*>(&v));
  };
  p.Stored = stored;
  return p;
}

// Properties that carry no behaviour of their own: their values live in the object's property
// bag, so they are kept and survive a write and a read.
BP_API TPropInfo StoredOrd(std::string_view name, const TTypeInfo& type,
                           std::optional<int64_t> def = std::nullopt);
BP_API TPropInfo StoredStr(std::string_view name);
BP_API TPropInfo StoredEvent(std::string_view name, const TTypeInfo& eventType);
BP_API TPropInfo StoredComponentRef(std::string_view name, const TTypeInfo& type);
}  // namespace props

// ---- Published fields and methods ---------------------------------------------------------------
namespace published {
template <auto F>
TFieldInfo Field(std::string_view name) {
  using M = props::detail::Member<decltype(F)>;
  using C = typename M::Class;
  using P = std::remove_pointer_t<typename M::Value>;
  TFieldInfo f{name, &P::StaticClassInfo, nullptr};
  f.Set = [](TComponent& root, TComponent* value) {
    static_cast<C&>(root).*F = static_cast<P*>(value);
  };
  f.Get = [](TComponent& root) -> TComponent* { return static_cast<C&>(root).*F; };
  return f;
}

template <class T>
struct MethodEvent;
template <class C, class... A>
struct MethodEvent<void (C::*)(A...)> {
  using Event = TEvent<A...>;
};

template <auto M>
TMethodInfo Method(std::string_view name) {
  using E = typename MethodEvent<decltype(M)>::Event;
  return {name, &EventType<E>, E::template Code<M>()};
}
}  // namespace published

}  // namespace bp
