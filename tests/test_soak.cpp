// SPDX-License-Identifier: MIT
// A soak of the demo window on the headless backend: 100,000 seeded random steps (pointer moves
// over each border panel, over Button1, over a panel placed inside the button panel and out of
// the window; presses, releases, double clicks, other buttons; dialog keys with and without
// modifiers; focus moves; property writes), each followed by a check of every border panel
// against the transition table of tests/panel_transitions.h. What reaches a panel is read from
// the real form after every injected event: the control under the pointer and the capture
// holder before and after it, the click mark a plain press leaves, the panel's click during a
// key; the focus look is checked against the form's focused control. A failure names the seed
// and the step and lists the steps before it; the seed can be set with BP_SOAK_SEED to rerun a
// failure.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "demo/testunit.h"
#include "framework/panels.h"
#include "platform/headless/headless.h"
#include "tests/headless_support.h"
#include "tests/panel_transitions.h"

using namespace bp;

namespace {

constexpr int kSteps = 100000;
constexpr uint64_t kDefaultSeed = 20240611;

struct TSpot {
  const char* Name;
  int X, Y;
};

// Points of the window (client coordinates). Two points on the button panel lie within the
// double-click distance of each other.
const TSpot kSpots[] = {
    {"BorderPanel1", 60, 40},
    {"BorderPanel1's corner", 21, 78},
    {"BorderPanel2", 160, 35},
    {"BorderPanel2 nearby", 163, 38},
    {"BorderPanel2 beside the inner panel", 195, 60},
    {"the inner panel", 215, 60},
    {"BorderPanel3", 300, 50},
    {"Button1", 300, 100},
    {"the form", 200, 150},
    {"a point beyond the window", 400, 250},  // reported so while the button is held
};
constexpr int kAway = -1;  // the pointer has left the window

// splitmix64: the same numbers from a seed on every platform.
class TRandom {
 public:
  explicit TRandom(uint64_t seed) : FState(seed) {}
  uint64_t Next() {
    uint64_t z = (FState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
  template <class T, size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Below(static_cast<int>(N))];
  }

 private:
  uint64_t FState;
};

uint64_t Seed() {
  if (const char* s = std::getenv("BP_SOAK_SEED")) return std::strtoull(s, nullptr, 10);
  return kDefaultSeed;
}

std::string Hex(uint32_t v) {
  std::ostringstream s;
  s << "$" << std::hex << std::uppercase << v;
  return s.str();
}

// Counts a control's clicks and passes them on to the handler bound before.
class TClickCounter : public TObject {
 public:
  void Attach(TControl& c) {
    FBefore = c.OnClick;
    c.OnClick = TNotifyEvent::Bind<&TClickCounter::Clicked>(this);
  }
  int Take() { return std::exchange(FClicks, 0); }

 private:
  void Clicked(TObject* sender) {
    ++FClicks;
    if (FBefore) FBefore(sender);
  }
  TNotifyEvent FBefore;
  int FClicks = 0;
};

// What an injected event is, as far as the panels care.
enum class TInput : uint8_t { Pointer, LeftDown, LeftUp, Key };

class SoakTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hp = &Headless();
    hp->SetKeyboardState({});
    form.reset(CreateFormInstance<TForm1>(nullptr));
    panels[0] = form->BorderPanel1;
    panels[1] = form->BorderPanel2;
    panels[2] = form->BorderPanel3;
    // The inner panel lies in the button panel, clear of its caption and of the points above.
    inner = new TPanel(form.get());
    inner->SetParent(form->BorderPanel2);
    inner->SetBounds(60, 30, 30, 20);
    form->BorderPanel2->SetTabStop(true);
    form->BorderPanel3->SetTabStop(true);
    form->Show();
    window = &WindowOf(*form);
    Application->ProcessMessages();
    for (int i = 0; i < 3; ++i) {
      models[i] = TPanelModel::Of(*panels[i]);
      leds[i] = panels[i]->LEDstatus();
      clicks[i].Attach(*panels[i]);
    }
    button1Clicks.Attach(*form->Button1);
    seen = State();
  }
  void TearDown() override {
    hp->SetKeyboardState({});
    form.reset();
    Application->ProcessMessages();
  }

  // ---- What the form says ----

  struct TFormState {
    TControl* Hover;
    TControl* Capture;
    TWinControl* Focus;
  };
  TFormState State() const {
    return {form->MouseControl(), form->CaptureControl(), form->ActiveControl()};
  }
  static bool Within(const TControl* c, const TControl& panel) {
    for (; c; c = c->Parent())
      if (c == &panel) return true;
    return false;
  }

  // Reads, right after the event queued last, what reached each panel, and moves its model on.
  void Observe(TInput input, uint16_t key = 0, uint32_t mods = 0) {
    hp->Call([this, input, key, mods] { Seen(input, key, mods); });
  }
  void Seen(TInput input, uint16_t key, uint32_t mods) {
    const TFormState now = State();
    // Leave and enter reach the control and the panels it lies in: the old ones first.
    if (now.Hover != seen.Hover) {
      for (int i = 0; i < 3; ++i)
        if (Within(seen.Hover, *panels[i])) models[i].Take(TNote::Leave);
      for (int i = 0; i < 3; ++i)
        if (Within(now.Hover, *panels[i])) models[i].Take(TNote::Enter);
    }
    // Then the button message, to the capture holder or else the control under the pointer.
    const TControl* target = seen.Capture ? seen.Capture : now.Hover;
    for (int i = 0; i < 3; ++i) {
      TBorderPanel& p = *panels[i];
      const bool at = target == &p;
      // A plain press marks the panel for a click; a double or later press of a series does not.
      if (input == TInput::LeftDown && at && (p.ControlState() & csClicked))
        models[i].Take(TNote::Press);
      if (input == TInput::LeftUp && at) models[i].Take(TNote::Release);
      const int clicked = clicks[i].Take();
      if (clicked > 1) faults += Name(i) + " clicked " + std::to_string(clicked) + " times\n";
      if (input == TInput::Key && clicked) {
        const bool focused = seen.Focus == &p;
        const bool qualifies =
            mods == 0 && (key == VK_ESCAPE || (focused && (key == VK_RETURN || key == VK_SPACE)));
        if (!qualifies) faults += Name(i) + " clicked on a dialog key that does not qualify\n";
        models[i].Take(TNote::Key);
      } else if (clicked && !(input == TInput::LeftUp && at)) {
        faults += Name(i) + " clicked without its release or a dialog key\n";
      }
    }
    // Button1's click switches the lamp, which takes it only as a lamp.
    for (int n = button1Clicks.Take(); n > 0; --n) {
      if (models[2].Mode != MLed) continue;
      leds[2] = !leds[2];
      models[2].Color = leds[2] ? panels[2]->LEDOnColor() : panels[2]->LEDOffColor();
    }
    seen = now;
  }

  // The panels are made in code, without names.
  static std::string Name(int i) {
    static constexpr const char* names[] = {"BorderPanel1", "BorderPanel2", "BorderPanel3"};
    return names[i];
  }

  // ---- The steps ----

  void Move(int to) {
    spot = to;
    hp->MoveTo(*window, kSpots[spot].X, kSpots[spot].Y);
    Observe(TInput::Pointer);
  }
  void Press(int x, int y, TMouseButton b = mbLeft) {
    hp->Press(*window, x, y, b);
    Observe(b == mbLeft ? TInput::LeftDown : TInput::Pointer);
  }
  void Release(int x, int y, TMouseButton b = mbLeft) {
    hp->Release(*window, x, y, b);
    Observe(b == mbLeft ? TInput::LeftUp : TInput::Pointer);
  }

  // One random step: it is done to the window, and described.
  std::string Step(TRandom& r) {
    seen.Focus = form->ActiveControl();  // a focus step moves it outside the event path
    const int x = spot == kAway ? -50 : kSpots[spot].X;
    const int y = spot == kAway ? -50 : kSpots[spot].Y;
    const bool inWindow = form->ClientRect().Contains(x, y);
    const int roll = r.Below(100);
    if (roll < 30) {
      Move(r.Below(static_cast<int>(std::size(kSpots))));
      return std::string("move to ") + kSpots[spot].Name;
    }
    if (roll < 34) {
      spot = kAway;
      hp->LeaveWindow(*window);
      Observe(TInput::Pointer);
      return "leave the window";
    }
    if (roll < 46 && !held && inWindow) {
      const bool quick = r.Below(2) == 0;
      hp->Elapse(quick ? 100 : 1000);
      Press(x, y);
      held = true;
      return quick ? "press quickly after the last" : "press";
    }
    if (roll < 56 && held) {
      Release(x, y);
      held = false;
      return spot == kAway ? "release outside the window" : "release";
    }
    if (roll < 60 && !held && inWindow) {
      hp->Elapse(1000);
      Press(x, y);
      Release(x, y);
      hp->Elapse(120);
      Press(x, y);
      Release(x, y);
      return "double click";
    }
    if (roll < 63 && inWindow) {
      const TMouseButton b = r.Below(2) == 0 ? mbRight : mbMiddle;
      hp->Elapse(200);
      Press(x, y, b);
      Release(x, y, b);
      return b == mbRight ? "right click" : "middle click";
    }
    if (roll < 77) {
      struct TKey {
        uint16_t Key;
        const char* Name;
      };
      static constexpr TKey keys[] = {
          {VK_ESCAPE, "Escape"}, {VK_RETURN, "Enter"}, {VK_SPACE, "Space"}, {VK_TAB, "Tab"}};
      struct TMods {
        uint32_t Bits;
        const char* Name;
      };
      static constexpr TMods mods[] = {
          {0, ""},           {0, ""},         {0, ""},         {ssShift, "Shift+"},
          {ssCtrl, "Ctrl+"}, {ssAlt, "Alt+"}, {ssMeta, "Win+"}};
      const TKey& k = r.Pick(keys);
      const TMods& m = r.Pick(mods);
      hp->SetKeyboardState(TShiftState(m.Bits & ~static_cast<uint32_t>(ssAlt)));
      hp->Key(*window, k.Key, true, m.Bits);
      Observe(TInput::Key, k.Key, m.Bits);
      hp->Key(*window, k.Key, false, m.Bits);
      Observe(TInput::Key, k.Key, m.Bits);
      Application->ProcessMessages();
      hp->SetKeyboardState({});
      return std::string("key ") + m.Name + k.Name;
    }
    if (roll < 81) {
      const int which = r.Below(5);
      TWinControl* const targets[] = {form->Button1, panels[0], panels[1], inner, panels[2]};
      static constexpr const char* names[] = {"Button1", "BorderPanel1", "BorderPanel2",
                                              "the inner panel", "BorderPanel3"};
      targets[which]->SetFocus();
      return std::string("SetFocus on ") + names[which];
    }
    const int which = r.Below(3);
    TBorderPanel& panel = *panels[which];
    TPanelModel& m = models[which];
    const std::string name = Name(which);
    switch (r.Below(4)) {
      case 0: {
        static constexpr TComponentMode modes[] = {MPanel, MButton, MLed};
        static constexpr const char* names[] = {"MPanel", "MButton", "MLed"};
        const int i = r.Below(3);
        panel.SetMode(modes[i]);
        m.SetMode(modes[i]);
        return name + ".Mode := " + names[i];
      }
      case 1: {
        static constexpr int32_t widths[] = {-7, 0, 3, 6, 12, 29, 30, 31, 1000, 2147483647};
        const int32_t v = r.Pick(widths);
        panel.SetBorderWidthNew(v);
        m.SetBorderWidthNew(v);
        return name + ".BorderWidthNew := " + std::to_string(v);
      }
      case 2: {
        static constexpr int32_t darks[] = {-2147483647 - 1, -20, -1, 0, 1, 9, 40, 2147483647};
        const int32_t v = r.Pick(darks);
        panel.SetBorderDark(v);
        return name + ".BorderDark := " + std::to_string(v);
      }
      default: {
        static constexpr TGraphicsColor colors[] = {clBtnFace,  cl3DLight, clYellow, 0x00C8D0E0,
                                                    0x00102030, clWhite,   clBlack};
        const TGraphicsColor c = r.Pick(colors);
        panel.SetColor(c);
        m.Color = c;
        return name + ".Color := " + Hex(c);
      }
    }
  }

  // Every panel against the table, and what the events showed; described, or empty.
  std::string Difference() {
    std::string out = std::exchange(faults, "");
    for (int i = 0; i < 3; ++i) {
      const TBorderPanel& p = *panels[i];
      const TPanelModel& m = models[i];
      if (const std::string d = m.Difference(p); !d.empty()) out += Name(i) + "." + d + "\n";
      const bool focused = form->ActiveControl() == &p;
      if (p.HasFocusLook() != focused)
        out += Name(i) + ".HasFocusLook is " + std::to_string(p.HasFocusLook()) +
               ", the form's focus says " + std::to_string(focused) + "\n";
      if (p.LEDstatus() != leds[i])
        out += Name(i) + ".LEDstatus is " + std::to_string(p.LEDstatus()) + ", Button1's " +
               "clicks say " + std::to_string(leds[i]) + "\n";
      // The loop has painted what changed: the face, above the caption and inside the rings.
      if (m.BorderWidthNew <= 10) {
        const uint32_t face = window->PixelColor(p.Left() + 50, p.Top() + 12);
        if (face != Rgb(m.Color))
          out += Name(i) + "'s face on screen is " + Hex(face) + ", the table says " +
                 Hex(Rgb(m.Color)) + "\n";
      }
    }
    return out;
  }

  THeadlessPlatform* hp = nullptr;
  TOwned<TForm1> form;
  TBorderPanel* panels[3] = {};
  TPanel* inner = nullptr;
  THeadlessWindow* window = nullptr;
  TPanelModel models[3];
  bool leds[3] = {};
  TClickCounter clicks[3];
  TClickCounter button1Clicks;
  TFormState seen{};
  std::string faults;
  int spot = kAway;
  bool held = false;
};

TEST_F(SoakTest, EveryPanelFollowsTheTableThroughRandomSteps) {
  const uint64_t seed = Seed();
  ASSERT_EQ(Difference(), "") << "before the first step";
  TRandom r(seed);
  std::deque<std::string> recent;
  for (int i = 1; i <= kSteps; ++i) {
    std::string step = Step(r);
    Application->ProcessMessages();
    recent.push_back(step);
    if (recent.size() > 40) recent.pop_front();
    const std::string diff = Difference();
    if (diff.empty()) continue;
    std::ostringstream history;
    for (const std::string& s : recent)
      history << "  " << s << "\n";
    FAIL() << "seed " << seed << " (BP_SOAK_SEED), step " << i << " of " << kSteps << ": " << step
           << "\n"
           << diff << "the steps up to it:\n"
           << history.str();
  }
}

}  // namespace
