// SPDX-License-Identifier: MIT
// The accessibility model over the demo window, without any bus: the tree with its roles, names,
// states, bounds and actions as one table; the states and the announcements after each step of
// the pointer, the keyboard and a screen reader's actions; actions that raise; requests for
// what is not there; the border panel's AccessibleName in a description.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "demo/testunit.h"
#include "framework/accessible.h"
#include "framework/streaming.h"
#include "platform/headless/headless.h"
#include "tests/headless_support.h"

using namespace bp;

namespace {

std::string Rect(const TRect& r) {
  return std::to_string(r.Left) + "," + std::to_string(r.Top) + " " + std::to_string(r.Width()) +
         "x" + std::to_string(r.Height());
}

// One line a control, indented by its depth: role, name, window bounds, states, actions.
void Walk(const TControl& c, int depth, std::vector<std::string>& out) {
  std::string line(static_cast<size_t>(depth) * 2, ' ');
  line += std::string(AccessibleRoleName(AccessibleRole(c))) + " '" + AccessibleName(c) + "' " +
          Rect(AccessibleWindowBounds(c)) + " [" + AccessibleStateNames(AccessibleStates(c)) + "]";
  for (std::string_view a : AccessibleActions(c))
    line += " " + std::string(a);
  out.push_back(line);
  for (int i = 0; i < AccessibleChildCount(c); ++i) {
    const TControl* child = AccessibleChild(c, i);
    EXPECT_EQ(AccessibleParent(*child), &c);
    EXPECT_EQ(AccessibleIndexInParent(*child), i);
    Walk(*child, depth + 1, out);
  }
}

std::vector<std::string> Walk(const TControl& root) {
  std::vector<std::string> out;
  Walk(root, 0, out);
  return out;
}

// What the listener was told, one line each.
class TRecorder final : public IAccessibleListener {
 public:
  std::vector<std::string> Heard;

  void FocusMoved(TCustomForm& form, TControl* control) override {
    Heard.push_back("focus " + AccessibleName(form) + ": " +
                    (control ? AccessibleName(*control) : std::string("none")));
  }
  void StateChanged(TControl& control, TAccessibleState state, bool value) override {
    Heard.push_back(AccessibleName(control) + " " + AccessibleStateNames(state) +
                    (value ? " on" : " off"));
  }
  void NameChanged(TControl& control) override {
    Heard.push_back("name " + AccessibleName(control));
  }
  void WindowFocusChanged(TCustomForm& form, bool gained) override {
    Heard.push_back("window " + AccessibleName(form) + (gained ? " gained" : " lost"));
  }
};

struct TThrower : TObject {
  void Throw(TObject*) { throw std::runtime_error("the switch is stuck"); }
};

class AccessibleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hp = &Headless();
    hp->SetKeyboardState({});
    form.reset(CreateFormInstance<TForm1>(nullptr));
    form->Show();
    Flush();
  }
  void TearDown() override {
    RemoveAccessibleListener(recorder);
    form.reset();
    Flush();
  }
  static void Flush() { Application->ProcessMessages(); }
  THeadlessWindow& Win() { return WindowOf(*form); }

  THeadlessPlatform* hp = nullptr;
  TOwned<TForm1> form;
  TRecorder recorder;
};

// The whole tree as a screen reader reads it once the window is on the screen.
TEST_F(AccessibleTest, TheDemoWindowAsOneTable) {
  const std::vector<std::string> expected = {
      "frame 'Form1' 0,0 372x227 [visible showing enabled sensitive]",
      "  push button 'Button1' 272,88 75x25 [visible showing enabled sensitive focusable focused] "
      "click",
      "  panel 'BorderPanel1' 20,20 100x60 [visible showing enabled sensitive]",
      "  push button 'BorderPanel2' 140,20 100x60 [visible showing enabled sensitive] click",
      "  indicator 'Lamp' 260,20 100x60 [visible showing enabled sensitive checkable checked]",
  };
  EXPECT_EQ(Walk(*form), expected);
  EXPECT_EQ(AccessibleParent(*form), nullptr);
  EXPECT_EQ(AccessibleIndexInParent(*form), -1);
  // On the screen, each is where the window's client area is, plus its place in it.
  const TRect client = Win().Bounds();
  EXPECT_EQ(AccessibleScreenBounds(*form), client);
  EXPECT_EQ(AccessibleScreenBounds(*form->BorderPanel2),
            TRect::FromBounds(client.Left + 140, client.Top + 20, 100, 60));
  // A hidden window shows nothing.
  form->Hide();
  EXPECT_EQ(AccessibleStateNames(AccessibleStates(*form->Button1)),
            "visible enabled sensitive focusable focused");
}

// The lamp has no caption: its AccessibleName names it, else its Name; a caption wins over both.
TEST_F(AccessibleTest, TheLampIsNamedByAccessibleNameThenName) {
  TBorderPanel& lamp = *form->BorderPanel3;
  struct TCase {
    const char* Caption;
    const char* AccessibleName;
    const char* Name;
    const char* Expected;
  } cases[] = {
      {"", "", "", ""},
      {"", "", "BorderPanel3", "BorderPanel3"},
      {"", "Lamp", "BorderPanel3", "Lamp"},
      {"On", "Lamp", "BorderPanel3", "On"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Expected);
    lamp.SetName(c.Name);
    lamp.SetAccessibleName(c.AccessibleName);
    lamp.SetCaption(c.Caption);
    EXPECT_EQ(AccessibleName(lamp), c.Expected);
  }
}

// Each step as a person or a screen reader does it: the states of the three controls it can
// change afterwards, and what the listener heard.
TEST_F(AccessibleTest, StatesAndAnnouncementsStepByStep) {
  form->BorderPanel3->SetAccessibleName("Lamp");
  AddAccessibleListener(recorder);
  const TPoint onPanel{140 + 12, 20 + 10};
  const TPoint onButton{272 + 37, 88 + 12};
  struct TStep {
    const char* What;
    std::function<void()> Do;
    const char* Panel;   // BorderPanel2's own states: pressed or none
    const char* Button;  // Button1's focus and press
    const char* Lamp;
    std::vector<std::string> Heard;
  };
  const std::string common = "visible showing enabled sensitive";
  auto own = [&](const TControl& c) {
    std::string s = AccessibleStateNames(AccessibleStates(c));
    s.erase(0, std::min(s.size(), common.size()));
    return s.empty() ? s : s.substr(1);
  };
  auto act = [](TControl& c) {
    EXPECT_TRUE(DoAccessibleAction(c, 0));
    Flush();
  };
  auto tab = [&] {
    hp->Key(Win(), VK_TAB, true);
    hp->Key(Win(), VK_TAB, false);
  };
  const std::vector<TStep> steps = {
      {"hover the button panel",
       [&] { hp->MoveTo(Win(), onPanel.X, onPanel.Y); },
       "",
       "focusable focused",
       "checkable checked",
       {}},
      {"press it",
       [&] { hp->Press(Win(), onPanel.X, onPanel.Y); },
       "pressed",
       "focusable focused",
       "checkable checked",
       {"BorderPanel2 pressed on"}},
      {"release it",
       [&] { hp->Release(Win(), onPanel.X, onPanel.Y); },
       "",
       "focusable focused",
       "checkable checked",
       {"BorderPanel2 pressed off"}},
      {"the button panel made a tab stop",
       [&] { form->BorderPanel2->SetTabStop(true); },
       "focusable",
       "focusable focused",
       "checkable checked",
       {}},
      {"Tab to it",
       tab,
       "focusable focused",
       "focusable",
       "checkable checked",
       // A tab stop set is announced with the next change that the panel tells of.
       {"Button1 focused off", "BorderPanel2 focusable on", "BorderPanel2 focused on",
        "focus Form1: BorderPanel2"}},
      {"Tab back",
       tab,
       "focusable",
       "focusable focused",
       "checkable checked",
       {"BorderPanel2 focused off", "Button1 focused on", "focus Form1: Button1"}},
      {"press Button1",
       [&] { hp->Press(Win(), onButton.X, onButton.Y); },
       "focusable",
       "focusable focused pressed",
       "checkable checked",
       {"Button1 pressed on"}},
      {"release Button1: the lamp goes off",
       [&] { hp->Release(Win(), onButton.X, onButton.Y); },
       "focusable",
       "focusable focused",
       "checkable",
       {"Button1 pressed off", "Lamp checked off"}},
      {"click Button1 by its action",
       [&] { act(*form->Button1); },
       "focusable",
       "focusable focused",
       "checkable checked",
       {"Lamp checked on"}},
      {"click BorderPanel2 by its action",
       [&] { act(*form->BorderPanel2); },
       "focusable",
       "focusable focused",
       "checkable checked",
       {}},
      {"a new caption",
       [&] { form->BorderPanel1->SetCaption("Panel one"); },
       "focusable",
       "focusable focused",
       "checkable checked",
       {"name Panel one"}},
      {"the form's caption",
       [&] { form->SetCaption("Demo"); },
       "focusable",
       "focusable focused",
       "checkable checked",
       {"name Demo"}},
  };
  for (const TStep& s : steps) {
    SCOPED_TRACE(s.What);
    recorder.Heard.clear();
    hp->Elapse(1000);
    s.Do();
    Flush();
    EXPECT_EQ(own(*form->BorderPanel2), s.Panel);
    EXPECT_EQ(own(*form->Button1), s.Button);
    EXPECT_EQ(own(*form->BorderPanel3), s.Lamp);
    EXPECT_EQ(recorder.Heard, s.Heard);
  }
}

// "click" on the button panel is its dialog-key activation: OnClick runs with the highlight
// shown and painted, and the face is given back afterwards.
TEST_F(AccessibleTest, TheButtonPanelClicksAsItsDialogKeyDoes) {
  TBorderPanel& panel = *form->BorderPanel2;
  TSink sink;
  std::vector<TGraphicsColor> seen;
  sink.Notify = [&](TObject*) {
    seen.push_back(panel.Color());
    EXPECT_EQ(Win().PixelColor(140 + 12, 20 + 10), ColorToRGB(panel.ColHighlight()));
  };
  panel.OnClick = sink.NotifyEvent();
  const TGraphicsColor before = panel.Color();
  EXPECT_EQ(AccessibleActions(panel), std::vector<std::string_view>{"click"});
  EXPECT_TRUE(DoAccessibleAction(panel, 0));
  EXPECT_EQ(seen, std::vector<TGraphicsColor>{panel.ColHighlight()});
  EXPECT_EQ(panel.Color(), before);
  EXPECT_EQ(Win().PixelColor(140 + 12, 20 + 10), ColorToRGB(before));
  // The plain panel and the lamp have no action.
  EXPECT_TRUE(AccessibleActions(*form->BorderPanel1).empty());
  EXPECT_TRUE(AccessibleActions(*form->BorderPanel3).empty());
}

// An action whose handler raises is reported by the application's handler; the loop and the
// next action go on.
TEST_F(AccessibleTest, AnActionThatRaisesGoesToTheApplication) {
  TThrower thrower;
  for (TControl* c :
       {static_cast<TControl*>(form->Button1), static_cast<TControl*>(form->BorderPanel2)}) {
    SCOPED_TRACE(c->Caption());
    const TNotifyEvent kept = c->OnClick;
    c->OnClick = TNotifyEvent::Bind<&TThrower::Throw>(&thrower);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(DoAccessibleAction(*c, 0));
    Flush();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("the switch is stuck"), std::string::npos) << err;
    c->OnClick = kept;
  }
  // The button panel is left as its dialog key leaves it when OnClick raises: highlighted, its
  // border raised.
  EXPECT_EQ(form->BorderPanel2->Color(), form->BorderPanel2->ColHighlight());
  EXPECT_EQ(form->BorderPanel2->BorderDirection(), bdUp);
  const bool lamp = form->BorderPanel3->LEDstatus();
  EXPECT_TRUE(DoAccessibleAction(*form->Button1, 0));
  EXPECT_EQ(form->BorderPanel3->LEDstatus(), !lamp);
}

// The window system giving the form's window the keyboard focus and taking it away, as a backend
// tells the form: followed with or without a listener, at most one window at a time; a gain is
// heard as the focus on the active control, or on the form when none is active.
TEST_F(AccessibleTest, TheWindowsKeyboardFocus) {
  IWindowEvents& events = Win().Events();
  TOwned<TForm1> other(CreateFormInstance<TForm1>(nullptr));
  other->SetCaption("Other");
  other->Show();
  Flush();
  IWindowEvents& otherEvents = WindowOf(*other).Events();
  events.FocusEvent(true);  // nothing listens yet
  EXPECT_TRUE(AccessibleWindowFocused(*form));
  AddAccessibleListener(recorder);
  struct TStep {
    const char* What;
    std::function<void()> Do;
    bool Form, Other;  // which window has the focus after the step
    std::vector<std::string> Heard;
  };
  const std::vector<TStep> steps = {
      {"lost", [&] { events.FocusEvent(false); }, false, false, {"window Form1 lost"}},
      {"gained",
       [&] { events.FocusEvent(true); },
       true,
       false,
       {"window Form1 gained", "focus Form1: Button1"}},
      // The window system tells the new window's gain before the old one's loss.
      {"the other gained",
       [&] { otherEvents.FocusEvent(true); },
       false,
       true,
       {"window Other gained", "focus Other: Button1"}},
      {"the first lost late",
       [&] { events.FocusEvent(false); },
       false,
       true,
       {"window Form1 lost"}},
      {"gained with no control active",
       [&] {
         form->SetActiveControl(nullptr);
         recorder.Heard.clear();
         events.FocusEvent(true);
       },
       true,
       false,
       {"window Form1 gained", "focus Form1: Form1"}},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.What);
    recorder.Heard.clear();
    step.Do();
    EXPECT_EQ(AccessibleWindowFocused(*form), step.Form);
    EXPECT_EQ(AccessibleWindowFocused(*other), step.Other);
    EXPECT_EQ(recorder.Heard, step.Heard);
  }
  // A form freed with the focus leaves none focused.
  otherEvents.FocusEvent(true);
  const TCustomForm* gone = other.get();
  other.reset();
  Flush();
  EXPECT_FALSE(AccessibleWindowFocused(*gone));
}

// Requests for what is not there get a plain "no", never a crash.
TEST_F(AccessibleTest, WhatIsNotThere) {
  EXPECT_EQ(AccessibleChild(*form, -1), nullptr);
  EXPECT_EQ(AccessibleChild(*form, 4), nullptr);
  EXPECT_EQ(AccessibleChild(*form->Button1, 0), nullptr);
  EXPECT_FALSE(DoAccessibleAction(*form->Button1, 1));
  EXPECT_FALSE(DoAccessibleAction(*form->Button1, -1));
  EXPECT_FALSE(DoAccessibleAction(*form->BorderPanel1, 0));
  // A disabled button does nothing.
  const bool lamp = form->BorderPanel3->LEDstatus();
  form->Button1->SetEnabled(false);
  EXPECT_FALSE(DoAccessibleAction(*form->Button1, 0));
  EXPECT_EQ(form->BorderPanel3->LEDstatus(), lamp);
  // Numbers: the same control keeps its own, a freed one's finds nothing.
  const uint64_t id = AccessibleId(*form->BorderPanel1);
  EXPECT_EQ(AccessibleId(*form->BorderPanel1), id);
  EXPECT_NE(AccessibleId(*form->BorderPanel2), id);
  EXPECT_EQ(AccessibleControl(id), form->BorderPanel1);
  form->BorderPanel1->Free();
  EXPECT_EQ(AccessibleControl(id), nullptr);
  EXPECT_EQ(AccessibleControl(0), nullptr);
}

// AccessibleName is written only when set, and read back. The demo names its lamp.
TEST_F(AccessibleTest, AccessibleNameInADescription) {
  TBorderPanel& lamp = *form->BorderPanel3;
  EXPECT_EQ(lamp.AccessibleName(), "Lamp");
  lamp.SetAccessibleName("");
  EXPECT_EQ(ObjectBinaryToText(WriteComponent(lamp, form.get())).find("AccessibleName"),
            std::string::npos);
  lamp.SetAccessibleName("Lamp");
  const std::string bytes = WriteComponent(lamp, form.get());
  EXPECT_NE(ObjectBinaryToText(bytes).find("AccessibleName = 'Lamp'"), std::string::npos)
      << ObjectBinaryToText(bytes);
  TOwned<TComponent> root(new TComponent(nullptr));
  auto* copy = static_cast<TBorderPanel*>(ReadComponent(bytes, root.get()));
  EXPECT_EQ(copy->AccessibleName(), "Lamp");
}

}  // namespace
