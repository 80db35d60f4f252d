#include "framework/properties.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

#include "framework/components.h"

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

const TTypeInfo& IntegerType() {
  static const TTypeInfo t{"Integer", TTypeKind::tkInteger};
  return t;
}
const TTypeInfo& Int64Type() {
  static const TTypeInfo t{"Int64", TTypeKind::tkInt64, std::numeric_limits<int64_t>::min(),
                           std::numeric_limits<int64_t>::max()};
  return t;
}
const TTypeInfo& BooleanType() {
  static const TTypeInfo t{"Boolean", TTypeKind::tkBool, 0, 1};
  return t;
}
const TTypeInfo& StringType() {
  static const TTypeInfo t{"String", TTypeKind::tkString};
  return t;
}
template <>
const TTypeInfo& EventType<TNotifyEvent>() {
  static const TTypeInfo t{"TNotifyEvent", TTypeKind::tkMethod};
  return t;
}
template <>
const TTypeInfo& EventType<TMouseEvent>() {
  static const TTypeInfo t{"TMouseEvent", TTypeKind::tkMethod};
  return t;
}
template <>
const TTypeInfo& EventType<TMouseMoveEvent>() {
  static const TTypeInfo t{"TMouseMoveEvent", TTypeKind::tkMethod};
  return t;
}

bool TClassInfo::InheritsFrom(const TClassInfo& other) const {
  for (const TClassInfo* c = this; c; c = c->Parent)
    if (c == &other) return true;
  return false;
}

std::vector<const TPropInfo*> TClassInfo::AllProperties() const {
  std::vector<const TClassInfo*> chain;
  for (const TClassInfo* c = this; c; c = c->Parent)
    chain.push_back(c);
  std::vector<const TPropInfo*> out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const TPropInfo& p : (*it)->Properties)
      out.push_back(&p);
  return out;
}

const TPropInfo* TClassInfo::FindProperty(std::string_view name) const {
  for (const TClassInfo* c = this; c; c = c->Parent)
    for (const TPropInfo& p : c->Properties)
      if (SameText(p.Name, name)) return &p;
  return nullptr;
}

const TFieldInfo* TClassInfo::FindField(std::string_view name) const {
  for (const TClassInfo* c = this; c; c = c->Parent)
    for (const TFieldInfo& f : c->Fields)
      if (SameText(f.Name, name)) return &f;
  return nullptr;
}

const TMethodInfo* TClassInfo::FindMethod(std::string_view name) const {
  for (const TClassInfo* c = this; c; c = c->Parent)
    for (const TMethodInfo& m : c->Methods)
      if (SameText(m.Name, name)) return &m;
  return nullptr;
}

const TMethodInfo* TClassInfo::FindMethod(TCodePointer code) const {
  for (const TClassInfo* c = this; c; c = c->Parent)
    for (const TMethodInfo& m : c->Methods)
      if (m.Code == code) return &m;
  return nullptr;
}

namespace {
struct TRegistry {
  std::mutex Lock;
  std::vector<const TClassInfo*> Classes;
};
TRegistry& Registry() {
  static TRegistry r;
  return r;
}
}  // namespace

void RegisterClass(const TClassInfo& cls) {
  TRegistry& r = Registry();
  std::lock_guard g(r.Lock);
  for (const TClassInfo* c : r.Classes)
    if (c == &cls) return;
  r.Classes.push_back(&cls);
}

const TClassInfo* FindClass(std::string_view name) {
  TRegistry& r = Registry();
  std::lock_guard g(r.Lock);
  for (const TClassInfo* c : r.Classes)
    if (SameText(c->Name, name)) return c;
  return nullptr;
}

namespace props {
TPropInfo StoredOrd(std::string_view name, const TTypeInfo& type, std::optional<int64_t> def) {
  TPropInfo p{name, &type, def};
  p.GetOrd = [](const TPersistent& o, const TPropInfo& self) -> int64_t {
    const TStoredValue* v = o.FindStored(self);
    return v ? v->Ord : self.Default.value_or(0);
  };
  p.SetOrd = [](TPersistent& o, const TPropInfo& self, int64_t v) { o.Stored(self).Ord = v; };
  return p;
}

TPropInfo StoredStr(std::string_view name) {
  TPropInfo p{name, &StringType()};
  p.GetStr = [](const TPersistent& o, const TPropInfo& self) -> std::string {
    const TStoredValue* v = o.FindStored(self);
    return v ? v->Str : std::string();
  };
  p.SetStr = [](TPersistent& o, const TPropInfo& self, std::string_view v) {
    o.Stored(self).Str = std::string(v);
  };
  return p;
}

TPropInfo StoredEvent(std::string_view name, const TTypeInfo& eventType) {
  TPropInfo p{name, &eventType};
  p.GetMethod = [](const TPersistent& o, const TPropInfo& self) -> TMethod {
    const TStoredValue* v = o.FindStored(self);
    return v ? v->Method : TMethod{};
  };
  p.SetMethod = [](TPersistent& o, const TPropInfo& self, const TMethod& m) {
    o.Stored(self).Method = m;
  };
  return p;
}

TPropInfo StoredComponentRef(std::string_view name, const TTypeInfo& type) {
  TPropInfo p = StoredStr(name);
  p.Type = &type;
  return p;
}
}  // namespace props
