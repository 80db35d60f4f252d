// SPDX-License-Identifier: MIT
#include "framework/properties.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <queue>

#include "framework/components.h"
#include "framework/invariants.h"

namespace bp {

// Answers questions about classes from their run-time tables and derives from them the order in
// which properties are to be written. Lookups walk from a class up its Parent links, so a nearer
// entry hides an ancestor's of the same name, and names match without regard to case through
// SameText. The write order is worked out once per class and kept. A registry behind a mutex finds
// classes by name, and the builders in props make property descriptors whose accessors keep their
// values in the object's stored values.
bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Built on the first call, so a static table of another file can use it during its own
// initialisation, whatever the order of files.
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

// A class counts as inheriting from itself. Identity is the address of the class info, not its
// name.
bool TClassInfo::InheritsFrom(const TClassInfo& other) const {
  for (const TClassInfo* c = this; c; c = c->Parent)
    if (c == &other) return true;
  return false;
}

// Ancestors' properties come first, each class's in table order. A property redeclared in a
// descendant appears once for each declaration.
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

namespace {
// A topological sort: a property comes after those whose setters write it and after those it
// reads. With A, B, C in the tables and A reading C, B and C are ready at first, so the order is
// B, C, A.
TWriteOrder MakeWriteOrder(const TClassInfo& cls) {
  const std::vector<const TPropInfo*> all = cls.AllProperties();
  const size_t n = all.size();
  // The position of the property a name stands for in the class, or n.
  auto position = [&](std::string_view name) {
    const TPropInfo* p = cls.FindProperty(name);
    const auto it = std::find(all.begin(), all.end(), p);
    return p ? static_cast<size_t>(it - all.begin()) : n;
  };
  std::vector<std::vector<size_t>> after(n);  // after[i]: those that must follow i
  std::vector<size_t> before(n, 0);           // how many must precede each
  std::vector<std::vector<size_t>> writtenBy(n);
  auto edge = [&](size_t first, size_t second) {
    // A name the class does not have gives n, which is no valid index, and a property waiting for
    // itself would never become ready. A repeated edge does no harm: it is counted and taken off
    // equally often.
    if (first == n || second == n || first == second) return;
    after[first].push_back(second);
    ++before[second];
  };
  for (size_t i = 0; i < n; ++i) {
    for (std::string_view name : all[i]->Writes) {
      const size_t j = position(name);
      edge(i, j);
      if (j != n && j != i) writtenBy[j].push_back(i);
    }
    for (std::string_view name : all[i]->Reads)
      edge(position(name), i);
  }
  // Kahn's way, always taking the ready property that comes first in the tables.
  std::priority_queue<size_t, std::vector<size_t>, std::greater<>> ready;
  for (size_t i = 0; i < n; ++i)
    if (before[i] == 0) ready.push(i);
  std::vector<size_t> order;
  std::vector<size_t> placed(n, n);
  while (!ready.empty()) {
    const size_t i = ready.top();
    ready.pop();
    placed[i] = order.size();
    order.push_back(i);
    for (size_t j : after[i])
      if (--before[j] == 0) ready.push(j);
  }
  BP_INVARIANT(order.size() == n,
               "the setters of a class's properties do not write each other in a circle");
  // Properties in a circle never become ready; they are appended in table order, so all n are in
  // the result and placed holds only valid positions.
  for (size_t i = 0; i < n; ++i)
    if (placed[i] == n) {
      placed[i] = order.size();
      order.push_back(i);
    }
  TWriteOrder out;
  for (size_t i : order) {
    out.Properties.push_back(all[i]);
    std::vector<size_t> by;
    // Turns table indices into positions in the write order: for tables B, A with A writing B, the
    // order is A, B and B's entry is 0.
    for (size_t w : writtenBy[i])
      by.push_back(placed[w]);
    out.WrittenBy.push_back(std::move(by));
    out.Defaults.push_back(cls.StoredDefault(*all[i]));
  }
  return out;
}
}  // namespace

const TWriteOrder& TClassInfo::WriteOrder() const {
  static std::mutex lock;
  static std::map<const TClassInfo*, std::unique_ptr<const TWriteOrder>> orders;
  std::lock_guard g(lock);
  // The key is the address, and a kept order is not rebuilt, so the tables must be complete before
  // the first call. If building throws, the entry stays null and the next call tries again.
  std::unique_ptr<const TWriteOrder>& order = orders[this];
  if (!order) order = std::make_unique<const TWriteOrder>(MakeWriteOrder(*this));
  return *order;
}

const TPropInfo* TClassInfo::FindProperty(std::string_view name) const {
  for (const TClassInfo* c = this; c; c = c->Parent)
    for (const TPropInfo& p : c->Properties)
      if (SameText(p.Name, name)) return &p;
  return nullptr;
}

// The override nearest to this class wins, and the walk ends at the class that declares the
// property. If a base declares 0 and its child overrides it with 5, a grandchild gets 5 and the
// base 0.
std::optional<int64_t> TClassInfo::StoredDefault(const TPropInfo& property) const {
  for (const TClassInfo* c = this; c; c = c->Parent) {
    for (const TDefaultOverride& d : c->Defaults)
      if (SameText(d.Name, property.Name)) return d.Default;
    // Compared by address, since a descendant may declare another property of the same name.
    for (const TPropInfo& p : c->Properties)
      if (&p == &property) return p.Default;
  }
  return property.Default;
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
// A function's static, so classes can register while other files' statics are still being
// initialised.
TRegistry& Registry() {
  static TRegistry r;
  return r;
}
}  // namespace

// Registering the same object again changes nothing. Only its address is kept, so it must outlive
// the registry's use; of two objects sharing a name, FindClass returns the one registered first.
void RegisterClassInfo(const TClassInfo& cls) {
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

std::vector<const TClassInfo*> RegisteredClasses() {
  TRegistry& r = Registry();
  std::lock_guard g(r.Lock);
  // A copy made under the lock, so the caller can go through it while others register.
  return r.Classes;
}

namespace props {
TPropInfo StoredOrd(std::string_view name, const TTypeInfo& type, std::optional<int64_t> def) {
  TPropInfo p{name, &type, def};
  // The accessors capture nothing and get the descriptor as an argument, so they stay valid when p
  // is copied or moved.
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

// The value is kept as text by the string accessors; only the type reported differs.
TPropInfo StoredComponentRef(std::string_view name, const TTypeInfo& type) {
  TPropInfo p = StoredStr(name);
  p.Type = &type;
  return p;
}
}  // namespace props

}  // namespace bp
