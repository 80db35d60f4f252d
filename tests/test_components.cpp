// SPDX-License-Identifier: MIT
// Components: names within an owner, found with letter case ignored however many the owner
// holds, through renames, removals and moves between owners.
#include "framework/components.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace bp;

namespace {

// What FindComponent answers, by going through the list.
TComponent* FindByWalking(const TComponent& owner, std::string_view name) {
  if (name.empty()) return nullptr;
  for (TComponent* c : owner.Components())
    if (SameText(c->Name(), name)) return c;
  return nullptr;
}

// prefix and number (built in steps: GCC 12 warns wrongly about "literal" + std::string).
std::string Numbered(const char* prefix, unsigned n) {
  std::string s = prefix;
  s += std::to_string(n);
  return s;
}

std::string Flipped(std::string s, unsigned pattern) {
  for (size_t i = 0; i < s.size(); ++i)
    if ((pattern >> (i % 8)) & 1) {
      const auto ch = static_cast<unsigned char>(s[i]);
      s[i] = static_cast<char>(std::islower(ch) ? std::toupper(ch) : std::tolower(ch));
    }
  return s;
}

TEST(ComponentNames, FoundInAnyLetterCaseAmongMany) {
  for (int count : {1, 7, 8, 9, 100, 1000}) {
    SCOPED_TRACE(count);
    TOwned<TComponent> owner(new TComponent(nullptr));
    std::vector<TComponent*> made;
    for (int i = 0; i < count; ++i) {
      auto* c = new TComponent(owner.get());
      c->SetName(Numbered("Item", static_cast<unsigned>(i)));
      made.push_back(c);
    }
    new TComponent(owner.get());  // unnamed
    for (int i = 0; i < count; ++i) {
      const std::string name = Numbered("Item", static_cast<unsigned>(i));
      EXPECT_EQ(owner->FindComponent(name), made[static_cast<size_t>(i)]);
      EXPECT_EQ(owner->FindComponent(Flipped(name, 0x55u + static_cast<unsigned>(i))),
                made[static_cast<size_t>(i)]);
    }
    EXPECT_EQ(owner->FindComponent(""), nullptr);
    EXPECT_EQ(owner->FindComponent("Item"), nullptr);
    EXPECT_EQ(owner->FindComponent(Numbered("Item", static_cast<unsigned>(count))), nullptr);
    EXPECT_EQ(owner->FindComponent("Item0 "), nullptr);
  }
}

TEST(ComponentNames, ATakenNameIsRefusedInAnyLetterCase) {
  TOwned<TComponent> owner(new TComponent(nullptr));
  for (int i = 0; i < 50; ++i)
    (new TComponent(owner.get()))->SetName(Numbered("Part", static_cast<unsigned>(i)));
  auto* extra = new TComponent(owner.get());
  EXPECT_THROW(extra->SetName("PART17"), EComponentError);
  EXPECT_EQ(extra->Name(), "");
  // Renaming a component to its own name in other letters is no clash.
  TComponent* p17 = owner->FindComponent("part17");
  ASSERT_NE(p17, nullptr);
  p17->SetName("PART17");
  EXPECT_EQ(owner->FindComponent("Part17"), p17);
  EXPECT_EQ(p17->Name(), "PART17");
}

TEST(ComponentNames, RenamedRemovedAndMovedComponentsAreFoundWhereTheyAre) {
  TOwned<TComponent> a(new TComponent(nullptr));
  TOwned<TComponent> b(new TComponent(nullptr));
  std::vector<TComponent*> made;
  for (int i = 0; i < 40; ++i) {
    made.push_back(new TComponent(a.get()));
    made.back()->SetName(Numbered("C", static_cast<unsigned>(i)));
  }
  made[3]->SetName("Renamed");
  EXPECT_EQ(a->FindComponent("C3"), nullptr);
  EXPECT_EQ(a->FindComponent("renamed"), made[3]);
  made[4]->SetName("");
  EXPECT_EQ(a->FindComponent("C4"), nullptr);
  made[5]->Free();
  EXPECT_EQ(a->FindComponent("C5"), nullptr);
  (new TComponent(a.get()))->SetName("C5");  // the name is free again
  EXPECT_NE(a->FindComponent("c5"), nullptr);
  b->InsertComponent(made[6]);
  EXPECT_EQ(a->FindComponent("C6"), nullptr);
  EXPECT_EQ(b->FindComponent("C6"), made[6]);
  a->RemoveComponent(made[7]);
  EXPECT_EQ(a->FindComponent("C7"), nullptr);
  TOwned<TComponent> loose(made[7]);
}

// Random renames, frees and moves between two owners, checked against a walk of each list.
TEST(ComponentNames, FindAgreesWithAWalkOfTheList) {
  std::mt19937 rng(12345);
  TOwned<TComponent> owners[2] = {TOwned<TComponent>(new TComponent(nullptr)),
                                  TOwned<TComponent>(new TComponent(nullptr))};
  auto name = [&] { return Numbered("N", static_cast<unsigned>(rng() % 300)); };
  for (int step = 0; step < 5000; ++step) {
    TComponent& owner = *owners[rng() % 2];
    const auto& list = owner.Components();
    switch (rng() % 5) {
      case 0:
      case 1: {
        auto* c = new TComponent(&owner);
        try {
          c->SetName(Flipped(name(), rng()));
        } catch (const EComponentError&) {
        }
        break;
      }
      case 2:
        if (!list.empty()) {
          try {
            list[rng() % list.size()]->SetName(Flipped(name(), rng()));
          } catch (const EComponentError&) {
          }
        }
        break;
      case 3:
        if (!list.empty()) list[rng() % list.size()]->Free();
        break;
      case 4:
        if (!list.empty()) {
          TComponent* c = list[rng() % list.size()];
          TComponent& other = *owners[&owner == owners[0].get() ? 1 : 0];
          try {
            other.InsertComponent(c);
          } catch (const EComponentError&) {
            owner.InsertComponent(c);  // the name is taken there: back where it was
          }
        }
        break;
    }
    for (int q = 0; q < 4; ++q) {
      const std::string n = Flipped(name(), rng());
      for (const auto& o : owners)
        ASSERT_EQ(o->FindComponent(n), FindByWalking(*o, n)) << "step " << step << ", " << n;
    }
  }
}

}  // namespace

// ---- Notification -----------------------------------------------------------------------------

// A root with two published fields, logging what it is told.
class TFieldRoot : public TComponent {
  BP_DECLARE_CLASS_INFO()
 public:
  TFieldRoot() : TComponent(nullptr) {}
  TComponent* First = nullptr;
  TComponent* Second = nullptr;
  std::vector<std::pair<TComponent*, TOperation>> Told;

 protected:
  void Notification(TComponent* c, TOperation op) override {
    Told.emplace_back(c, op);
    TComponent::Notification(c, op);
  }
};

const TClassInfo& TFieldRoot::StaticClassInfo() {
  static const TClassInfo info{.Name = "TFieldRoot",
                               .Parent = &TComponent::StaticClassInfo(),
                               .Fields = {published::Field<&TFieldRoot::First>("First"),
                                          published::Field<&TFieldRoot::Second>("Second")}};
  return info;
}

TEST(ComponentNotification, TheOwnerIsToldAndClearsTheFieldsOfWhatLeavesIt) {
  // How a component leaves the root: freed, deleted, or taken by another owner.
  struct TCase {
    const char* Label;
    void (*Leave)(TComponent& c, TComponent& elsewhere);
  };
  const TCase cases[] = {
      {"freed", [](TComponent& c, TComponent&) { c.Free(); }},
      {"deleted", [](TComponent& c, TComponent&) { delete &c; }},
      {"moved to another owner", [](TComponent& c, TComponent& o) { o.InsertComponent(&c); }},
  };
  for (const TCase& tc : cases) {
    SCOPED_TRACE(tc.Label);
    TOwned<TComponent> elsewhere(new TComponent(nullptr));
    TOwned<TFieldRoot> root(new TFieldRoot);
    auto* a = new TComponent(root.get());
    auto* b = new TComponent(root.get());
    root->First = a;
    root->Second = b;
    tc.Leave(*a, *elsewhere);
    EXPECT_EQ(root->First, nullptr);
    EXPECT_EQ(root->Second, b);
    using TTold = std::vector<std::pair<TComponent*, TOperation>>;
    EXPECT_EQ(root->Told, (TTold{{a, opInsert}, {b, opInsert}, {a, opRemove}}));
    root->First = b;
    tc.Leave(*b, *elsewhere);
    EXPECT_EQ(root->First, nullptr);
    EXPECT_EQ(root->Second, nullptr);
  }
}

TEST(ComponentNotification, AFieldPointingElsewhereIsLeftAsItIs) {
  TOwned<TComponent> other(new TComponent(nullptr));
  TOwned<TFieldRoot> root(new TFieldRoot);
  auto* owned = new TComponent(root.get());
  root->First = other.get();  // not the root's to clear
  owned->Free();
  EXPECT_EQ(root->First, other.get());
}

TEST(ComponentNotification, ARootFreedWithItsFieldsSetFreesCleanly) {
  // The root is told of each owned component as it goes, while its own class is whole (Free) or
  // after it is gone (delete): neither reads or writes where nothing lives.
  for (bool viaFree : {true, false}) {
    SCOPED_TRACE(viaFree ? "Free" : "delete");
    auto* root = new TFieldRoot;
    root->First = new TComponent(root);
    root->Second = new TComponent(root);
    if (viaFree)
      root->Free();
    else
      delete root;
  }
}
