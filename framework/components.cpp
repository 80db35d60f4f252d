// SPDX-License-Identifier: MIT
#include "framework/components.h"

#include <algorithm>
#include <cctype>

#include "framework/utf8.h"

namespace bp {

namespace {
// Below this many owned components a search is as quick as the index.
constexpr size_t kNameIndexThreshold = 8;

unsigned char Folded(char ch) {
  return static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(ch)));
}
}  // namespace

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
  // The nearest class with an entry wins and ends the search; a handler that also wants its
  // ancestor's handling calls Inherited, which enters here at the base class's table.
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

// Entries are matched by the address of the property's description, not by its name. Adding one
// may move the vector's storage, so a reference or pointer got earlier must not be kept across
// this call.
TStoredValue& TPersistent::Stored(const TPropInfo& p) {
  for (TStoredValue& v : FStoredValues)
    if (v.Prop == &p) return v;
  TStoredValue& v = FStoredValues.emplace_back();
  v.Prop = &p;
  // A new entry starts at the declared default, so making one does not by itself change the
  // ordinal.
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
  // The whole owned tree is marked before anything is freed, so code run during the teardown
  // already finds IsDestroying true on each component in it.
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
  // Each Free shortens FComponents through the destructor's RemoveComponent, so the end is read
  // afresh every round.
  while (!FComponents.empty()) {
    TComponent* last = FComponents.back();
    last->Free();  // removes itself from FComponents
  }
}

void TComponent::InsertComponent(TComponent* c) {
  // Leaving the old owner first also keeps a component inserted again into the same owner from
  // being listed twice: it moves to the end.
  if (c->FOwner) c->FOwner->RemoveComponent(c);
  if (!c->FName.empty() && FindComponent(c->FName))
    throw EComponentError("a component named '" + c->FName + "' already exists");
  FComponents.push_back(c);
  c->FOwner = this;
  IndexName(c);
  Notification(c, opInsert);
}

void TComponent::RemoveComponent(TComponent* c) {
  // Owned components are freed last first: the search starts at the end.
  auto it = std::find(FComponents.rbegin(), FComponents.rend(), c);
  if (it != FComponents.rend()) {
    Notification(c, opRemove);
    // A component being destroyed is not searched by name any more: the index goes at once
    // rather than name by name.
    if (IsDestroying())
      FNames.reset();
    else
      UnindexName(c);
    // A reverse iterator's base lies one element further on, hence the step: for the last of three
    // components, it.base() is end() and std::next(it).base() is index 2.
    FComponents.erase(std::next(it).base());
  }
  c->FOwner = nullptr;
}

void TComponent::Notification(TComponent* component, TOperation operation) {
  // A component being destroyed has run its OnDestroy; nothing of its own reads its fields any
  // more, and at the program's end its class tables may be gone before it.
  if (operation != opRemove || IsDestroying()) return;
  for (const TClassInfo* cls = &ClassInfo(); cls; cls = cls->Parent)
    for (const TFieldInfo& f : cls->Fields)
      if (f.Get && f.Get(*this) == component) f.Set(*this, nullptr);
}

// Open addressing with linear probing: a slot holds a name's hash and its component, so that a
// probe touches a component only when the hashes agree.
class TComponent::TNameIndex {
 public:
  explicit TNameIndex(size_t expected) {
    // Mask needs a power of two, so 64 is doubled until it is at least twice the expected count: 8
    // names get 64 slots, 100 get 256.
    size_t capacity = 64;
    while (capacity < expected * 2)
      capacity *= 2;
    FSlots.resize(capacity);
  }

  static size_t Hash(std::string_view name) {
    uint64_t h = 14695981039346656037ull;
    for (char ch : name)
      h = (h ^ Folded(ch)) * 1099511628211ull;
    // Mask keeps only the low bits, so higher ones are mixed into them here.
    return static_cast<size_t>(h ^ (h >> 29));
  }

  TComponent* Find(std::string_view name) const {
    const size_t hash = Hash(name);
    // The loop ends at a free slot at the latest: Insert keeps at least half of them free.
    for (size_t i = hash & Mask();; i = (i + 1) & Mask()) {
      const TSlot& s = FSlots[i];
      if (!s.Component) return nullptr;
      if (s.Hash == hash && SameText(s.Component->FName, name)) return s.Component;
    }
  }

  void Insert(TComponent* c) {
    // With 64 slots the 33rd name gives 66 > 64, and the table doubles before that name is placed.
    if ((FCount + 1) * 2 > FSlots.size()) Grow();
    Place({Hash(c->FName), c});
    ++FCount;
  }

  void Erase(TComponent* c) {
    // The slot is sought from the hash of the current name, so this must run before FName changes.
    const size_t hash = Hash(c->FName);
    size_t i = hash & Mask();
    for (;; i = (i + 1) & Mask()) {
      if (!FSlots[i].Component) return;
      if (FSlots[i].Component == c) break;
    }
    // Backward shift: every later slot of the run that may live in the hole moves into it.
    for (size_t j = (i + 1) & Mask();; j = (j + 1) & Mask()) {
      const TSlot& s = FSlots[j];
      if (!s.Component) break;
      const size_t home = s.Hash & Mask();
      // The slot at j may move only if the hole is not before its home, or Find would miss it;
      // masking keeps the distances right across the table's end. With 64 slots, a hole at 63 and
      // j at 1, a home of 62 gives 3 >= 2 and moves, while a home of 0 gives 1 >= 2 and stays.
      if (((j - home) & Mask()) >= ((j - i) & Mask())) {
        FSlots[i] = s;
        i = j;
      }
    }
    FSlots[i] = {};
    --FCount;
  }

 private:
  struct TSlot {
    size_t Hash = 0;
    TComponent* Component = nullptr;
  };
  size_t Mask() const { return FSlots.size() - 1; }
  void Place(const TSlot& slot) {
    size_t i = slot.Hash & Mask();
    while (FSlots[i].Component)
      i = (i + 1) & Mask();
    FSlots[i] = slot;
  }
  // Slots are placed anew rather than copied across because the wider mask changes where a hash
  // starts; the stored hashes spare reading the names again.
  void Grow() {
    std::vector<TSlot> old(FSlots.size() * 2);
    old.swap(FSlots);
    for (const TSlot& s : old)
      if (s.Component) Place(s);
  }

  std::vector<TSlot> FSlots;
  size_t FCount = 0;
};

void TComponent::IndexName(TComponent* c) {
  if (!FNames) {
    // An owner being destroyed builds no index, so the one RemoveComponent dropped does not come
    // back.
    if (FComponents.size() < kNameIndexThreshold || IsDestroying()) return;
    FNames = std::make_unique<TNameIndex>(FComponents.size());
    // Callers have already listed and named c, so this pass takes it in too; inserting it again
    // afterwards would give it two slots.
    for (TComponent* owned : FComponents)
      if (!owned->FName.empty()) FNames->Insert(owned);
    return;
  }
  if (!c->FName.empty()) FNames->Insert(c);
}

void TComponent::UnindexName(TComponent* c) {
  if (FNames && !c->FName.empty()) FNames->Erase(c);
}

TComponent* TComponent::FindComponent(std::string_view name) const {
  if (name.empty()) return nullptr;
  if (FNames) return FNames->Find(name);
  for (TComponent* c : FComponents)
    if (SameText(c->FName, name)) return c;
  return nullptr;
}

void TComponent::SetName(std::string_view value) {
  if (value == FName) return;
  if (!value.empty() && !IsValidIdent(value))
    throw EComponentError("'" + EscapeUnprintable(value) + "' is not a valid component name");
  if (FOwner && !value.empty()) {
    TComponent* other = FOwner->FindComponent(value);
    // The search ignores letter case, so renaming Ok to OK finds this very component, which is no
    // clash.
    if (other && other != this)
      throw EComponentError("a component named '" + EscapeUnprintable(value) + "' already exists");
  }
  // The old name leaves the index before the assignment and the new one enters after it, since
  // both steps read FName.
  if (FOwner) FOwner->UnindexName(this);
  FName = std::string(value);
  if (FOwner) FOwner->IndexName(this);
}

void TComponent::SetLoading(bool on) {
  if (on)
    FComponentState |= csLoading;
  else
    FComponentState &= ~csLoading;
}

void TComponent::Loaded() {
  // An override has to call this one, or clear the flag itself, for IsLoading to turn false.
  FComponentState &= ~csLoading;
}

void TComponent::GetChildren(const std::function<void(TComponent*)>&, TComponent*) {}

void TComponent::SetParentComponent(TComponent*) {}

}  // namespace bp
