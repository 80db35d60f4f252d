// SPDX-License-Identifier: MIT
// The grid a container with many controls keeps of where they lie: the hit test, the controls
// above a repainted one and the tab order it serves agree with a walk of the whole list, through
// moves, hiding, disabling, frees and re-parenting, and a repaint of one control among many
// overlapping ones leaves the picture a repaint of the whole form gives.
#include "framework/child_grid.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "component/borderpanel.h"
#include "framework/forms.h"
#include "framework/panels.h"
#include "tests/headless_support.h"

using namespace bp;

namespace {

// What ControlAtPos answers, by walking the list from the top.
TControl* ControlAtPosByWalking(const TWinControl& parent, int x, int y) {
  const auto& list = parent.Controls();
  // Later entries in the list lie on top, so the walk runs backwards and the first hit is the
  // topmost control.
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    TControl* c = *it;
    if (!c->Visible() || !c->BoundsRect().Contains(x, y)) continue;
    // A disabled control hides what lies beneath it: the search at this level ends with null
    // instead of going on to the next control down. One level up, that null makes the container
    // itself the answer.
    if (!c->Enabled()) return nullptr;
    // Bounds are relative to the parent, so the point is shifted on the way down: with a box at
    // 100, 100, the point 130, 150 becomes 30, 50 inside it.
    if (auto* w = dynamic_cast<TWinControl*>(c))
      if (TControl* inner = ControlAtPosByWalking(*w, x - c->Left(), y - c->Top())) return inner;
    return c;
  }
  return nullptr;
}

// The child must be in the parent's list, since the iterator is stepped past it unchecked. The
// rectangle is in form coordinates, and the result runs from bottom to top.
std::vector<TControl*> ControlsAboveByWalking(const TWinControl& parent, const TControl& child,
                                              const TRect& r) {
  std::vector<TControl*> out;
  const auto& list = parent.Controls();
  auto it = std::find(list.begin(), list.end(), &child);
  for (++it; it != list.end(); ++it)
    if ((*it)->Visible() && !(*it)->FormRect().Intersect(r).IsEmpty()) out.push_back(*it);
  return out;
}

// A control without a window of its own that paints a solid block over whatever lies under it.
class TSolidBlock : public TControl {
 public:
  using TControl::TControl;
  void PaintTree(const TRect& clip) override {
    const TPixelBuffer& surface = GetParentForm(this)->Surface();
    const TRect r = FormRect().Intersect(clip).Intersect({0, 0, surface.Width, surface.Height});
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x)
        surface.At(x, y) = 0x00C0FFEE;
  }
};

// Every test gets a new fixture, so each starts from the same seed and does not depend on which
// tests ran before it.
class ChildGridTest : public ::testing::Test {
 protected:
  void SetUp() override { Headless(); }

  // One draw in ten has zero width, one is very large and the rest are small. C++ leaves the
  // evaluation order of the Coord arguments open, so the same seed can give other layouts under
  // another compiler.
  TRect RandomBounds() {
    switch (rng() % 10) {
      case 0:
        return TRect::FromBounds(Coord(-300, 900), Coord(-300, 700), 0, Coord(0, 50));  // empty
      case 1:  // many cells wide
        return TRect::FromBounds(Coord(-500, 500), Coord(-500, 500), Coord(300, 2000),
                                 Coord(300, 2000));
      default:
        return TRect::FromBounds(Coord(-100, 850), Coord(-100, 650), Coord(1, 150), Coord(1, 120));
    }
  }
  // The upper end is excluded and must be greater than lo, or the modulo divides by zero.
  // Coord(-20, 380) yields -20 to 379.
  int Coord(int lo, int hi) {
    return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo));
  }
  // The form owns every panel, even one whose parent is a box. Bounds are set before the parent,
  // so the panel enters the list already in place.
  TPanel* NewPanel(TWinControl* parent) {
    auto* p = new TPanel(form.get());
    const TRect b = RandomBounds();
    p->SetBounds(b.Left, b.Top, b.Width(), b.Height());
    p->SetParent(parent);
    return p;
  }
  // Makes one random change and keeps the panel list in step with it. Boxes are in both lists, so
  // they too can be moved, hidden or disabled along with their contents.
  void Mutate(std::vector<TPanel*>& panels, const std::vector<TWinControl*>& containers) {
    if (panels.empty()) return;
    const size_t i = rng() % panels.size();
    TPanel* p = panels[i];
    switch (rng() % 6) {
      case 0: {
        const TRect b = RandomBounds();
        p->SetBounds(b.Left, b.Top, b.Width(), b.Height());
        break;
      }
      case 1:
        p->SetVisible(!p->Visible());
        break;
      case 2:
        p->SetEnabled(!p->Enabled());
        break;
      case 3: {
        // Containers stay: only plain panels go.
        if (std::find(containers.begin(), containers.end(), p) != containers.end()) break;
        p->Free();
        // The freed pointer must leave the list at once, because later rounds pick from it and
        // call through it.
        panels.erase(panels.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
      case 4:
        panels.push_back(NewPanel(containers[rng() % containers.size()]));
        break;
      case 5: {
        // A box is never re-parented, as the random target could be the box itself or the other
        // box inside it.
        if (std::find(containers.begin(), containers.end(), p) != containers.end()) break;
        p->SetParent(containers[rng() % containers.size()]);
        break;
      }
    }
  }

  std::mt19937 rng{2024};
  TOwned<TForm> form{new TForm(nullptr)};
};

TEST_F(ChildGridTest, HitTestAgreesWithAWalkOfTheList) {
  form->SetBounds(0, 0, 800, 600);
  std::vector<TPanel*> panels;
  std::vector<TWinControl*> containers{form.get()};
  for (int i = 0; i < 300; ++i)
    panels.push_back(NewPanel(form.get()));
  // A container of its own with enough controls to keep a grid, and one with a few.
  for (int k = 0; k < 2; ++k) {
    TPanel* box = NewPanel(form.get());
    // Replaces the random bounds: the boxes start at x 100 and 400, each 280 wide, so at first
    // they do not overlap.
    box->SetBounds(100 + k * 300, 100, 280, 300);
    containers.push_back(box);
    panels.push_back(box);
    for (int i = 0; i < (k == 0 ? 60 : 5); ++i)
      panels.push_back(NewPanel(box));
  }
  for (int round = 0; round < 40; ++round) {
    for (int q = 0; q < 300; ++q) {
      const int x = Coord(-120, 900), y = Coord(-120, 700);
      ASSERT_EQ(form->ControlAtPos(x, y), ControlAtPosByWalking(*form, x, y))
          << "round " << round << " at " << x << ", " << y;
    }
    for (int m = 0; m < 25; ++m)
      Mutate(panels, containers);
  }
}

TEST_F(ChildGridTest, ControlsAboveAgreeWithAWalkOfTheList) {
  form->SetBounds(0, 0, 800, 600);
  std::vector<TPanel*> panels;
  std::vector<TWinControl*> containers{form.get()};
  for (int i = 0; i < 200; ++i)
    panels.push_back(NewPanel(form.get()));
  TPanel* box = NewPanel(form.get());
  box->SetBounds(50, 50, 500, 400);
  containers.push_back(box);
  panels.push_back(box);
  for (int i = 0; i < 80; ++i)
    panels.push_back(NewPanel(box));
  for (int round = 0; round < 30; ++round) {
    for (int q = 0; q < 100; ++q) {
      TPanel* p = panels[rng() % panels.size()];
      // Half the queries use the panel's own rectangle, the others a random one that may have zero
      // width or height.
      const TRect r = rng() % 2 ? p->FormRect()
                                : TRect::FromBounds(Coord(-50, 800), Coord(-50, 600), Coord(0, 400),
                                                    Coord(0, 300));
      std::vector<TControl*> above;
      p->Parent()->ControlsAbove(*p, r, above);
      // Comparing vectors checks the order of the controls as well as which ones are found.
      ASSERT_EQ(above, ControlsAboveByWalking(*p->Parent(), *p, r)) << "round " << round;
    }
    for (int m = 0; m < 20; ++m)
      Mutate(panels, containers);
  }
}

TEST_F(ChildGridTest, RepaintOfOneAmongManyLeavesThePictureOfTheWholeForm) {
  form->SetBounds(0, 0, 400, 300);
  form->HandleNeeded();
  form->Show();
  std::vector<TPanel*> panels;
  for (int i = 0; i < 150; ++i) {
    TPanel* p = new TPanel(form.get());
    p->SetBounds(Coord(-20, 380), Coord(-20, 280), Coord(5, 90), Coord(5, 70));
    p->SetColor(rng() & 0xFFFFFF);
    p->SetBevelOuter(static_cast<TBevelCut>(rng() % 4));
    p->SetParent(form.get());
    panels.push_back(p);
  }
  form->Repaint();
  const TPixelBuffer& surface = form->Surface();
  // Returns a copy of the pixels, since the next repaint overwrites the same surface.
  auto picture = [&] {
    std::vector<uint32_t> out;
    for (int y = 0; y < surface.Height; ++y)
      out.insert(out.end(), surface.Row(y), surface.Row(y) + surface.Width);
    return out;
  };
  for (int step = 0; step < 60; ++step) {
    TPanel* p = panels[rng() % panels.size()];
    p->SetColor(rng() & 0xFFFFFF);
    if (step % 7 == 0) p->SetBounds(Coord(-20, 380), Coord(-20, 280), Coord(5, 90), Coord(5, 70));
    // Moving the panel uncovers its old place, which lies outside what its own repaint covers.
    // Painting the form first leaves only that single repaint to be judged.
    if (step % 7 == 0) form->Repaint();
    p->Repaint();
    // Taken before the form is repainted, as that would replace the result being tested.
    const std::vector<uint32_t> after = picture();
    form->Repaint();
    ASSERT_EQ(after, picture()) << "step " << step;
  }
}

TEST_F(ChildGridTest, TabOrderCountsTheWindowedControlsAlreadyThere) {
  std::vector<TControl*> placed;
  for (int i = 0; i < 200; ++i) {
    const bool windowed = rng() % 3 != 0;
    TControl* c =
        windowed ? static_cast<TControl*>(new TPanel(form.get())) : new TControl(form.get());
    // Counted before SetParent, so the new control is not included: with three windowed controls
    // present, the next must get tab order 3. Freed ones have left the list and no longer count.
    int before = 0;
    for (TControl* other : form->Controls())
      before += dynamic_cast<TWinControl*>(other) != nullptr;
    c->SetParent(form.get());
    if (windowed) {
      EXPECT_EQ(static_cast<TWinControl*>(c)->TabOrder(), before);
    }
    placed.push_back(c);
    if (rng() % 4 == 0) {
      const size_t k = rng() % placed.size();
      placed[k]->Free();
      placed.erase(placed.begin() + static_cast<std::ptrdiff_t>(k));
    }
  }
}

// With many children the background is erased only round the windowed ones, which paint all of
// their area themselves: whatever was in the buffer before, a repaint leaves the same picture, so
// no pixel is left unpainted.
TEST_F(ChildGridTest, ABackgroundErasedRoundItsChildrenLeavesNoHole) {
  form->SetBounds(0, 0, 400, 300);
  form->HandleNeeded();
  form->Show();
  // Gives 20 plain controls, 60 border panels and 120 panels; some are hidden or have no area.
  for (int i = 0; i < 200; ++i) {
    TControl* c;
    if (i % 10 == 0)
      c = new TControl(form.get());  // paints nothing: the background shows through it
    else if (i % 3 == 0)
      c = new TBorderPanel(form.get());
    else
      c = new TPanel(form.get());
    c->SetBounds(Coord(-30, 390), Coord(-30, 290), Coord(0, 80), Coord(0, 60));
    c->SetColor(rng() & 0xFFFFFF);
    c->SetVisible(rng() % 6 != 0);
    c->SetParent(form.get());
  }
  const TPixelBuffer& surface = form->Surface();
  // Fills the whole surface with a pattern that depends on the seed, repaints the damage and
  // returns the pixels inside it. Outside the damage the pattern may remain, so those pixels are
  // left out.
  auto paintOver = [&](uint32_t seed, const TRect& damage) {
    for (int y = 0; y < surface.Height; ++y)
      for (int x = 0; x < surface.Width; ++x)
        surface.At(x, y) = (seed ^ static_cast<uint32_t>(y * 131 + x) * 2654435761u) & 0xFFFFFF;
    form->InvalidateRect(damage);
    form->PaintDamage();
    std::vector<uint32_t> out;
    for (int y = damage.Top; y < damage.Bottom; ++y)
      out.insert(out.end(), surface.Row(y) + damage.Left, surface.Row(y) + damage.Right);
    return out;
  };
  for (int step = 0; step < 30; ++step) {
    const TRect damage =
        step == 0 ? TRect{0, 0, 400, 300}
                  : TRect::FromBounds(Coord(0, 300), Coord(0, 200), Coord(1, 100), Coord(1, 100))
                        .Intersect({0, 0, 400, 300});
    // The two seeds differ in their low 24 bits, so the fills differ at every pixel, by 0xABCDEE
    // under xor. A pixel left unpainted therefore shows up as a mismatch. Each call refills the
    // surface, so it does not matter which runs first.
    ASSERT_EQ(paintOver(1, damage), paintOver(0xABCDEF, damage)) << "step " << step;
  }
}

// A form that draws nothing over its background fills it round its children as it paints them,
// band by band; one with a paint handler fills it all first. Both leave the same picture, with
// children placed in any order, hidden ones, and blocks without a window that lie over the
// background and over the windowed children placed before them.
TEST_F(ChildGridTest, ABackgroundFilledAsItsChildrenArePaintedGivesThePictureOfOneFilledFirst) {
  form->SetBounds(0, 0, 400, 300);
  form->HandleNeeded();
  form->Show();
  for (int i = 0; i < 200; ++i) {
    TControl* c;
    if (i % 9 == 0)
      c = new TSolidBlock(form.get());
    else if (i % 3 == 0)
      c = new TBorderPanel(form.get());
    else
      c = new TPanel(form.get());
    c->SetBounds(Coord(-30, 390), Coord(-30, 290), Coord(0, 80), Coord(0, 60));
    c->SetColor(rng() & 0xFFFFFF);
    c->SetVisible(rng() % 6 != 0);
    c->SetParent(form.get());
  }
  const TPixelBuffer& surface = form->Surface();
  auto picture = [&](uint32_t seed, const TRect& damage) {
    for (int y = 0; y < surface.Height; ++y)
      for (int x = 0; x < surface.Width; ++x)
        surface.At(x, y) = (seed ^ static_cast<uint32_t>(y * 131 + x) * 2654435761u) & 0xFFFFFF;
    form->InvalidateRect(damage);
    form->PaintDamage();
    std::vector<uint32_t> out;
    for (int y = 0; y < surface.Height; ++y)
      out.insert(out.end(), surface.Row(y), surface.Row(y) + surface.Width);
    return out;
  };
  TSink sink;
  for (int step = 0; step < 20; ++step) {
    const TRect damage =
        step == 0 ? TRect{0, 0, 400, 300}
                  : TRect::FromBounds(Coord(0, 300), Coord(0, 200), Coord(1, 100), Coord(1, 100))
                        .Intersect({0, 0, 400, 300});
    form->OnPaint = {};
    const std::vector<uint32_t> asPainted = picture(7, damage);
    form->OnPaint = sink.NotifyEvent();
    ASSERT_EQ(asPainted, picture(7, damage)) << "step " << step;
  }
}

}  // namespace
