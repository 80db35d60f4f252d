#include "framework/components.h"

#include <algorithm>
#include <cctype>

const TClassInfo& TObject::StaticClassInfo() {
  static const TClassInfo info{.Name = "TObject"};
  return info;
}

std::string_view TObject::ClassName() const {
  return ClassInfo().Name;
}

void TObject::Dispatch(void* message) {
  DispatchFrom(ClassInfo(), message);
}

void TObject::DispatchFrom(const TClassInfo& cls, void* message) {
  const uint32_t msg = *static_cast<const uint32_t*>(message);
  for (const TClassInfo* c = &cls; c; c = c->Parent)
    for (const TMessageEntry& e : c->Messages)
      if (e.Msg == msg) {
        e.Handler(*this, message);
        return;
      }
  DefaultHandler(message);
}

void TObject::DefaultHandler(void*) {}

const TClassInfo& TPersistent::StaticClassInfo() {
  static const TClassInfo info{.Name = "TPersistent", .Parent = &TObject::StaticClassInfo()};
  return info;
}

const TStoredValue* TPersistent::FindStored(const TPropInfo& p) const {
  for (const TStoredValue& v : FStoredValues)
    if (v.Prop == &p) return &v;
  return nullptr;
}

TStoredValue& TPersistent::Stored(const TPropInfo& p) {
  for (TStoredValue& v : FStoredValues)
    if (v.Prop == &p) return v;
  TStoredValue& v = FStoredValues.emplace_back();
  v.Prop = &p;
  v.Ord = p.Default.value_or(0);
  return v;
}

const TClassInfo& TComponent::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo c{.Name = "TComponent", .Parent = &TPersistent::StaticClassInfo()};
    c.Properties = {
        props::Str<&TComponent::FName, &TComponent::SetName>("Name"),
        props::Ord<&TComponent::FTag, &TComponent::SetTag>("Tag", Int64Type(), 0),
    };
    return c;
  }();
  return info;
}

bool IsValidIdent(std::string_view s) {
  if (s.empty()) return false;
  auto alpha = [](char ch) { return std::isalpha(static_cast<unsigned char>(ch)) || ch == '_'; };
  if (!alpha(s[0])) return false;
  return std::all_of(s.begin() + 1, s.end(), [&](char ch) {
    return alpha(ch) || std::isdigit(static_cast<unsigned char>(ch));
  });
}

TComponent::TComponent(TComponent* owner) {
  if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  // Reached directly (delete) rather than through Free: what is owned still goes first.
  MarkDestroying();
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::Free() {
  MarkDestroying();
  BeforeDestruction();
  delete this;
}

void TComponent::MarkDestroying() {
  if (IsDestroying()) return;
  FComponentState |= csDestroying;
  for (TComponent* c : FComponents)
    c->MarkDestroying();
}

void TComponent::BeforeDestruction() {
  DestroyComponents();
}

void TComponent::DestroyComponents() {
  while (!FComponents.empty()) {
    TComponent* last = FComponents.back();
    last->Free();  // removes itself from FComponents
  }
}

void TComponent::InsertComponent(TComponent* c) {
  if (c->FOwner) c->FOwner->RemoveComponent(c);
  if (!c->FName.empty() && FindComponent(c->FName))
    throw EComponentError("a component named '" + c->FName + "' already exists");
  FComponents.push_back(c);
  c->FOwner = this;
}

void TComponent::RemoveComponent(TComponent* c) {
  auto it = std::find(FComponents.begin(), FComponents.end(), c);
  if (it != FComponents.end()) FComponents.erase(it);
  c->FOwner = nullptr;
}

TComponent* TComponent::FindComponent(std::string_view name) const {
  if (name.empty()) return nullptr;
  for (TComponent* c : FComponents)
    if (SameText(c->FName, name)) return c;
  return nullptr;
}

void TComponent::SetName(std::string_view value) {
  if (value == FName) return;
  if (!value.empty() && !IsValidIdent(value))
    throw EComponentError("'" + std::string(value) + "' is not a valid component name");
  if (FOwner && !value.empty()) {
    TComponent* other = FOwner->FindComponent(value);
    if (other && other != this)
      throw EComponentError("a component named '" + std::string(value) + "' already exists");
  }
  FName = std::string(value);
}

void TComponent::SetLoading(bool on) {
  if (on)
    FComponentState |= csLoading;
  else
    FComponentState &= ~csLoading;
}

void TComponent::Loaded() {
  FComponentState &= ~csLoading;
}

void TComponent::GetChildren(const std::function<void(TComponent*)>&, TComponent*) {}

void TComponent::SetParentComponent(TComponent*) {}
