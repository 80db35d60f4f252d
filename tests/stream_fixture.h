// SPDX-License-Identifier: MIT
// What the form-description tests share: small component classes with a property of every kind,
// builders of raw descriptions, and a fixture that registers the classes and checks that a failed
// read undid everything.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/streaming.h"

using namespace bp;

namespace {

// ---- Classes to read and write --------------------------------------------------------------

std::vector<std::string> gLoadedLog;
// Goes up in TTestItem's constructor and down in its destructor, so a count back at its earlier
// value shows that the items made since then were freed.
int gLiveItems = 0;

enum TTestAlign { taNone, taLeft, taRight, taClient };
constexpr std::string_view kAlignNames[] = {"taNone", "taLeft", "taRight", "taClient"};
constexpr std::string_view kOptionNames[] = {"toBold", "toWide", "toFramed"};
constexpr uint32_t kSystemFace = 0x8000000F;
constexpr TIdentMapEntry kColorIdents[] = {
    {0x0000FF, "clRed"}, {kSystemFace, "clSystemFace"}, {0x1FFFFFFF, "clNone"}};

// The static inside the function makes one object on the first call and returns the same address
// after that, so a property table can point at the type for as long as the program runs.
inline const TTypeInfo& AlignType() {
  static const TTypeInfo t{.Name = "TTestAlign",
                           .Kind = TTypeKind::tkEnumeration,
                           .MinValue = 0,
                           .MaxValue = 3,
                           .Names = kAlignNames};
  return t;
}
inline const TTypeInfo& OptionsType() {
  static const TTypeInfo t{.Name = "TTestOptions", .Kind = TTypeKind::tkSet, .Names = kOptionNames};
  return t;
}
inline const TTypeInfo& TestColorType() {
  static const TTypeInfo t{.Name = "TTestColor", .Idents = kColorIdents};
  return t;
}
inline const TTypeInfo& TabOrderType() {
  static const TTypeInfo t{.Name = "TTabOrder", .MinValue = -1, .MaxValue = 32767};
  return t;
}
inline const TTypeInfo& ItemRefType() {
  static const TTypeInfo t{.Name = "TTestItem", .Kind = TTypeKind::tkComponent};
  return t;
}

class TTestFont : public TPersistent {
  BP_DECLARE_CLASS_INFO()
 public:
  int Size = 8;
  std::string Name;
};

inline const TTypeInfo& FontType() {
  static const TTypeInfo t{
      .Name = "TTestFont", .Kind = TTypeKind::tkClass, .ClassType = &TTestFont::StaticClassInfo};
  return t;
}

class TTestItem;

// The root has no owner, while AddItem makes it the owner of each item at whatever depth. Kids
// only records which items sit directly under it and owns nothing.
class TTestRoot : public TComponent {
  BP_DECLARE_CLASS_INFO()
 public:
  TTestRoot() : TComponent(nullptr) {}
  ~TTestRoot() override;

  void Clicked(TObject*) { ++Clicks; }
  void Pressed(TObject*) {}
  void Moved(TObject*, TShiftState, int, int) {}
  // Has the signature of Clicked but is missing from the Methods table below; only its absence
  // there sets it apart.
  void Unpublished(TObject*) {}

  void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;
  void Loaded() override;

  TTestItem* Child1 = nullptr;
  TTestItem* Child2 = nullptr;
  TTestItem* Inner = nullptr;
  std::string Caption;
  int Top = 0;
  int Clicks = 0;
  std::vector<TTestItem*> Kids;
};

// Owner and parent are separate. The owner comes in through the constructor, while Parent and the
// parent's Kids list change together in SetParentComponent. The destructors alone clear Parent
// directly, because there the list on the other side is going away.
class TTestItem : public TComponent {
  BP_DECLARE_CLASS_INFO()
 public:
  explicit TTestItem(TComponent* owner) : TComponent(owner) { ++gLiveItems; }
  ~TTestItem() override;

  void SetParentComponent(TComponent* value) override;
  TComponent* GetParentComponent() const override { return Parent; }
  bool HasParent() const override { return true; }
  void GetChildren(const std::function<void(TComponent*)>& proc, TComponent*) override {
    for (TTestItem* k : Kids)
      proc(k);
  }
  void Loaded() override {
    gLoadedLog.push_back(Name() + (IsLoading() ? " loading" : " not loading"));
    TComponent::Loaded();
  }

  // The starting values of Size, TabOrder, Align, Visible and Color are repeated as defaults in
  // StaticClassInfo, as with TTestFont::Size. Change both places together, or a new item no longer
  // holds the default its table states.
  int Left = 0;
  int Size = 10;
  int TabOrder = -1;
  int64_t Big = 0;
  TTestAlign Align = taNone;
  bool Visible = true;
  uint32_t Options = 0;
  std::string Caption;
  uint32_t Color = kSystemFace;
  TNotifyEvent OnClick;
  TTestFont Font;
  std::string Hint;
  bool StoreHint = true;

  TComponent* Parent = nullptr;
  std::vector<TTestItem*> Kids;
};

// Registered and creatable, but no TTestItem: a field of TTestItem cannot hold it.
class TTestOther : public TComponent {
  BP_DECLARE_CLASS_INFO()
 public:
  using TComponent::TComponent;
};

// SetUp registers it, but its class info sets no Create, so the name is known while there is no
// function to make an object from it.
class TTestNoCreate : public TComponent {
  BP_DECLARE_CLASS_INFO()
 public:
  using TComponent::TComponent;
};

// Finds the list by the real type of c. A null c or a component of another class, such as
// TTestOther, gives null, so callers must check the result before they use it.
std::vector<TTestItem*>* KidsOf(TComponent* c) {
  if (auto* r = dynamic_cast<TTestRoot*>(c)) return &r->Kids;
  if (auto* i = dynamic_cast<TTestItem*>(c)) return &i->Kids;
  return nullptr;
}

// Items can be destroyed after this body has run, and ~TTestItem unhooks itself through Parent.
// Clearing Parent first keeps it away from a Kids vector that no longer exists.
TTestRoot::~TTestRoot() {
  for (TTestItem* k : Kids)
    k->Parent = nullptr;
}

void TTestRoot::GetChildren(const std::function<void(TComponent*)>& proc, TComponent*) {
  for (TTestItem* k : Kids)
    proc(k);
}

void TTestRoot::Loaded() {
  // Everything, down to the last child, is read before the first Loaded.
  gLoadedLog.push_back(Name() + (IsLoading() ? " loading" : " not loading") +
                       " Child2=" + (Child2 ? Child2->Caption : "-"));
  TComponent::Loaded();
}

// The kids are let go, not deleted, since the parent does not own them. Then the item takes itself
// out of its own parent's list, which would otherwise keep a dangling pointer.
TTestItem::~TTestItem() {
  for (TTestItem* k : Kids)
    k->Parent = nullptr;
  SetParentComponent(nullptr);
  --gLiveItems;
}

// Leaves the old list before joining the new one, so an item is never listed twice. Setting the
// same parent again moves it to the end: {a, b} becomes {b, a} for a. A parent that KidsOf does
// not know is stored in Parent only.
void TTestItem::SetParentComponent(TComponent* value) {
  if (auto* kids = Parent ? KidsOf(Parent) : nullptr)
    kids->erase(std::remove(kids->begin(), kids->end(), this), kids->end());
  Parent = value;
  if (auto* kids = value ? KidsOf(value) : nullptr) kids->push_back(this);
}

const TClassInfo& TTestFont::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo c{.Name = "TTestFont", .Parent = &TPersistent::StaticClassInfo()};
    c.Properties = {
        props::Ord<&TTestFont::Size, &TTestFont::Size>("Size", IntegerType(), 8),
        props::Str<&TTestFont::Name, &TTestFont::Name>("Name"),
    };
    return c;
  }();
  return info;
}

const TClassInfo& TTestRoot::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo c{.Name = "TTestRoot", .Parent = &TComponent::StaticClassInfo()};
    c.Properties = {
        props::Str<&TTestRoot::Caption, &TTestRoot::Caption>("Caption"),
        props::Ord<&TTestRoot::Top, &TTestRoot::Top>("Top", IntegerType(), 0),
    };
    c.Fields = {
        published::Field<&TTestRoot::Child1>("Child1"),
        published::Field<&TTestRoot::Child2>("Child2"),
        published::Field<&TTestRoot::Inner>("Inner"),
    };
    c.Methods = {
        published::Method<&TTestRoot::Clicked>("Clicked"),
        published::Method<&TTestRoot::Pressed>("Pressed"),
        published::Method<&TTestRoot::Moved>("Moved"),
    };
    return c;
  }();
  return info;
}

const TClassInfo& TTestItem::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo c{.Name = "TTestItem", .Parent = &TComponent::StaticClassInfo()};
    c.Properties = {
        props::Ord<&TTestItem::Left, &TTestItem::Left>("Left", IntegerType()),
        props::Ord<&TTestItem::Size, &TTestItem::Size>("Size", IntegerType(), 10),
        props::Ord<&TTestItem::TabOrder, &TTestItem::TabOrder>("TabOrder", TabOrderType(), -1),
        props::Ord<&TTestItem::Big, &TTestItem::Big>("Big", Int64Type()),
        props::Ord<&TTestItem::Align, &TTestItem::Align>("Align", AlignType(), taNone),
        props::Ord<&TTestItem::Visible, &TTestItem::Visible>("Visible", BooleanType(), 1),
        props::Ord<&TTestItem::Options, &TTestItem::Options>("Options", OptionsType()),
        props::Str<&TTestItem::Caption, &TTestItem::Caption>("Caption"),
        props::Color<&TTestItem::Color, &TTestItem::Color>("Color", TestColorType(), kSystemFace),
        props::Event<&TTestItem::OnClick>("OnClick"),
        props::Object<&TTestItem::Font>("Font", FontType()),
        props::Str<&TTestItem::Hint, &TTestItem::Hint>(
            "Hint",
            [](const TPersistent& o) { return static_cast<const TTestItem&>(o).StoreHint; }),
        props::StoredOrd("Weight", IntegerType(), 0),
        props::StoredComponentRef("Buddy", ItemRefType()),
    };
    c.Create = [](TComponent* o) -> TComponent* { return new TTestItem(o); };
    return c;
  }();
  return info;
}

const TClassInfo& TTestOther::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo c{.Name = "TTestOther", .Parent = &TComponent::StaticClassInfo()};
    c.Create = [](TComponent* o) -> TComponent* { return new TTestOther(o); };
    return c;
  }();
  return info;
}

const TClassInfo& TTestNoCreate::StaticClassInfo() {
  static const TClassInfo info{.Name = "TTestNoCreate", .Parent = &TComponent::StaticClassInfo()};
  return info;
}

// ---- Helpers ----------------------------------------------------------------------------------

constexpr std::string_view kPrefix = "form description: ";

// One length byte, then the characters: "Root" becomes the byte 4 and four letters, and an empty
// string a single zero byte. The length is cut to one byte, so s may hold 255 characters at most.
inline std::string Short(std::string_view s) {
  return std::string(1, static_cast<char>(s.size())) + std::string(s);
}

// A root holding one item whose property `name` has the raw value `value`.
inline std::string ItemWithValue(std::string_view name, std::string_view value) {
  // The zero after Root ends the root's empty property list. The three at the end close, in order,
  // the item's properties, the item's children and the root's children.
  return "TPF0" + Short("TTestRoot") + Short("Root") + '\0' + Short("TTestItem") + Short("Child1") +
         Short(name) + std::string(value) + '\0' + '\0' + '\0';
}

// Items nested `levels` deep under the root, nameless so no name is taken twice.
inline std::string DeepBinary(int levels) {
  // Each level opens an item and leaves its child list open, so the lists are closed together at
  // the end: one zero per item and one for the root. Two levels give three zeros.
  std::string b = "TPF0" + Short("TTestRoot") + Short("Root") + '\0';
  for (int i = 0; i < levels; ++i)
    b += Short("TTestItem") + Short("") + '\0';
  return b + std::string(static_cast<size_t>(levels) + 1, '\0');
}

// The property `dotted` ("Font.Size") of obj, with the object that holds it.
inline std::pair<TPersistent*, const TPropInfo*> Resolve(TPersistent& obj,
                                                         std::string_view dotted) {
  TPersistent* target = &obj;
  // Each turn handles one name. For "Font.Size" the first finds Font, moves target to the font
  // object and leaves "Size"; the second finds no dot and returns. An unknown name gives two
  // nulls; a name before a dot must be a sub-object property.
  for (;;) {
    const size_t dot = dotted.find('.');
    const TPropInfo* p = target->ClassInfo().FindProperty(dotted.substr(0, dot));
    if (!p) return {nullptr, nullptr};
    if (dot == std::string_view::npos) return {target, p};
    target = p->GetSubObject(*target, *p);
    dotted = dotted.substr(dot + 1);
  }
}

inline TTestItem* AddItem(TTestRoot& root, TComponent* parent, std::string_view name) {
  // The root owns the item even when parent is another item, so the root's ComponentCount covers
  // nested items too.
  auto* item = new TTestItem(&root);
  item->SetName(name);
  item->SetParentComponent(parent);
  return item;
}

// A root with a child, a grandchild and a second child, every kind of property set.
inline void Populate(TTestRoot& root) {
  root.SetName("Root");
  root.Caption = "Main";
  root.Top = 7;
  TTestItem* c1 = root.Child1 = AddItem(root, &root, "Child1");
  // One below the smallest signed byte, -128, so the number needs at least two bytes.
  c1->Left = -129;
  c1->Size = 3;
  c1->TabOrder = 4;
  c1->Align = taClient;
  c1->Visible = false;
  // Binary 101: the first and third places of kOptionNames, toBold and toFramed.
  c1->Options = 5;
  c1->Caption = "it's";
  c1->Color = 0x0000FF;
  c1->OnClick = TNotifyEvent::Bind<&TTestRoot::Clicked>(&root);
  c1->Font.Size = 12;
  c1->Font.Name = "Sans";
  c1->Hint = "tip";
  auto [o, weight] = Resolve(*c1, "Weight");
  weight->SetOrd(*o, *weight, 9);
  auto [o2, buddy] = Resolve(*c1, "Buddy");
  // Child2 is made only further down, so the reference is given by name and not by pointer.
  buddy->SetStr(*o2, *buddy, "Child2");
  TTestItem* inner = root.Inner = AddItem(root, c1, "Inner");
  inner->Caption = "a\r\nb";
  TTestItem* c2 = root.Child2 = AddItem(root, &root, "Child2");
  c2->Big = std::numeric_limits<int64_t>::max();
  // Longer than the 255 characters that a one-byte length can count.
  c2->Caption = std::string(300, 'x');
  c2->Color = 0x00FF00;
}

class StreamingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterClassInfo(TTestRoot::StaticClassInfo());
    RegisterClassInfo(TTestItem::StaticClassInfo());
    RegisterClassInfo(TTestOther::StaticClassInfo());
    RegisterClassInfo(TTestNoCreate::StaticClassInfo());
    gLoadedLog.clear();
    gLiveItems = 0;
  }

  // What a failed read must leave: nothing it created, no field pointing anywhere, no loading.
  static void ExpectUndone(const TTestRoot& root, int liveBefore = 0) {
    EXPECT_EQ(root.ComponentCount(), 0);
    EXPECT_EQ(root.Child1, nullptr);
    EXPECT_EQ(root.Child2, nullptr);
    EXPECT_EQ(root.Inner, nullptr);
    EXPECT_FALSE(root.IsLoading());
    // liveBefore is for items a test made outside root before the read; those are not the read's
    // to undo.
    EXPECT_EQ(gLiveItems, liveBefore);
  }
};

}  // namespace
