// SPDX-License-Identifier: MIT
// The object model under every control: TObject (class information and message dispatch),
// TPersistent (published properties, with a bag for those that carry no behaviour) and
// TComponent (a name, an owner that frees what it owns, and the loading and destroying states).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/exceptions.h"
#include "framework/export.h"
#include "framework/properties.h"

namespace bp {

class BP_API TObject {
 public:
  virtual ~TObject() = default;
  static const TClassInfo& StaticClassInfo();
  virtual const TClassInfo& ClassInfo() const { return StaticClassInfo(); }
  std::string_view ClassName() const;
  bool InheritsFrom(const TClassInfo& cls) const { return ClassInfo().InheritsFrom(cls); }

  // Hands the message (a record whose first field is its number) to the handler bound to its
  // number, searching from this object's class upwards; unbound numbers go to DefaultHandler.
  void Dispatch(void* message);
  virtual void DefaultHandler(void* message);

 protected:
  // The inherited handling of a message: the search starts at Base's table.
  template <class Base, class R>
  void Inherited(R& message) {
    DispatchFrom(Base::StaticClassInfo(), &message);
  }
  void DispatchFrom(const TClassInfo& cls, void* message);
};

// Ordinal-kind values of the property bag.
struct TStoredValue {
  const TPropInfo* Prop = nullptr;
  int64_t Ord = 0;
  std::string Str;
  TMethod Method;
};

class BP_API TPersistent : public TObject {
  BP_DECLARE_CLASS_INFO()
 public:
  // Bag access, used by the props::Stored* builders.
  const TStoredValue* FindStored(const TPropInfo& p) const;
  TStoredValue& Stored(const TPropInfo& p);

  // The owner of a sub-object (a font's control), which a method property needs to resolve
  // method names; nullptr for a top-level object.
  virtual TPersistent* GetOwner() const { return nullptr; }

 private:
  std::vector<TStoredValue> FStoredValues;
};

enum TComponentStateEnum : uint32_t {
  csLoading = 1u << 0,
  csDestroying = 1u << 3,
};

// What Notification reports: a component joined, or is leaving, what the notified one owns.
enum TOperation : uint8_t { opInsert, opRemove };

class BP_API TComponent : public TPersistent {
  BP_DECLARE_CLASS_INFO()
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  // Frees the component: it and everything it owns enter the destroying state, then what it
  // owns is freed (last created first) while the component is still whole, then it goes.
  void Free();

  TComponent* Owner() const { return FOwner; }
  const std::vector<TComponent*>& Components() const { return FComponents; }
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* FindComponent(std::string_view name) const;  // letter case ignored

  const std::string& Name() const { return FName; }
  // Raises EComponentError for a name that is no identifier or is taken within the owner.
  virtual void SetName(std::string_view value);
  int64_t Tag() const { return FTag; }
  void SetTag(int64_t v) { FTag = v; }

  uint32_t ComponentState() const { return FComponentState; }
  bool IsLoading() const { return (FComponentState & csLoading) != 0; }
  bool IsDestroying() const { return (FComponentState & csDestroying) != 0; }
  void SetLoading(bool on);  // entered by the reader; left by Loaded
  // Ends the loading state. Overrides apply what waited for the whole description.
  virtual void Loaded();

  // Streaming hooks: the children written inside this component's object in a description,
  // and the component a read child is placed in.
  virtual void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root);
  virtual void SetParentComponent(TComponent* value);
  virtual TComponent* GetParentComponent() const { return nullptr; }
  virtual bool HasParent() const { return false; }

  void InsertComponent(TComponent* c);
  void RemoveComponent(TComponent* c);

 protected:
  // Runs before the destructor when a component is freed through Free or its owner.
  virtual void BeforeDestruction();
  // Told when a component joins (opInsert) or leaves (opRemove) what this one owns; a component
  // being destroyed leaves last of all, from its destructor, so a handler compares the pointer
  // and uses nothing else of it. The default clears every published field of this component
  // that points at a leaving one (unless this one is being destroyed too): a form's code then
  // finds nullptr where a freed control was.
  // An override that keeps references of its own clears them too and calls this one.
  virtual void Notification(TComponent* component, TOperation operation);
  void DestroyComponents();

 private:
  void MarkDestroying();
  void IndexName(TComponent* c);
  void UnindexName(TComponent* c);

  // Names of what the component owns, letter case ignored, once there are enough of them for a
  // search to cost more than a hash.
  class TNameIndex;

  TComponent* FOwner = nullptr;
  std::vector<TComponent*> FComponents;
  std::unique_ptr<TNameIndex> FNames;
  std::string FName;
  int64_t FTag = 0;
  uint32_t FComponentState = 0;
};

// Frees through TComponent::Free, for owning pointers outside the ownership tree.
struct TComponentFree {
  void operator()(TComponent* c) const { c->Free(); }
};
template <class T>
using TOwned = std::unique_ptr<T, TComponentFree>;

BP_API bool IsValidIdent(std::string_view s);

}  // namespace bp
