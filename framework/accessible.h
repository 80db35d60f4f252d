// SPDX-License-Identifier: MIT
// The accessibility model: what a screen reader is told of every control, whatever the platform
// that publishes it. A control answers a role, a name, a description, its states, its bounds in
// its window and on the screen, its place in the form's tree (its parent and children are the
// controls') and the actions it can be asked to do. The answers come from the traits registered
// for the control's class, or the nearest class above it: a form is a frame named by its caption,
// a button a push button with the action "click", a panel a panel; a class with answers of its own
// registers them beside itself.
//
// Changes are announced to the listeners: the focus moving, a state changing (pressed, checked,
// focused, ...), a name changing. The form and the controls tell the model when something may
// have changed (a repaint, an invalidation, a new caption, a focus change); the model compares
// with what it told before and announces only the differences. While no listener is there, this
// costs one test of a flag.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/controls.h"
#include "framework/export.h"

namespace bp {

class TCustomForm;

enum class TAccessibleRole : uint8_t {
  Unknown,     // a control with no answers of its own
  Frame,       // a form's window
  Panel,       // a container, maybe with a caption
  PushButton,  // something that clicks
  Indicator,   // a lamp: on or off, shown and not changed by a person
};
// "unknown", "frame", "panel", "push button", "indicator".
BP_API std::string_view AccessibleRoleName(TAccessibleRole role);

// States, a set.
enum TAccessibleState : uint32_t {
  asVisible = 1u << 0,    // the control's own Visible
  asShowing = 1u << 1,    // it and every parent visible, in a window that is shown
  asEnabled = 1u << 2,    // it and every parent enabled
  asSensitive = 1u << 3,  // answers input: as enabled
  asFocusable = 1u << 4,  // Tab can give it the focus
  asFocused = 1u << 5,
  asPressed = 1u << 6,    // held down
  asCheckable = 1u << 7,  // has a checked state
  asChecked = 1u << 8,
};
inline constexpr int kAccessibleStateCount = 9;
// The names of the states in the set, lower case, separated by single spaces, in the order above.
BP_API std::string AccessibleStateNames(uint32_t states);

// What a class of controls answers. The defaults serve a plain control: no role, the caption for
// a name (the component's Name where it has none), the common states, no actions.
class BP_API TAccessibleTraits {
 public:
  virtual ~TAccessibleTraits() = default;
  virtual TAccessibleRole Role(const TControl& control) const;
  virtual std::string Name(const TControl& control) const;
  virtual std::string Description(const TControl& control) const;
  // The states of the class's own beyond the common ones (visible, showing, enabled, sensitive,
  // focusable, focused), which the model adds.
  virtual uint32_t States(const TControl& control) const;
  virtual std::vector<std::string_view> Actions(const TControl& control) const;
  // Does the action of that name; the model has checked that Actions lists it.
  virtual void DoAction(TControl& control, std::string_view action) const;
};

// Registers the traits of a class (kept by reference: a static object beside the class). A class
// registered again takes the later traits.
BP_API void RegisterAccessibleTraits(const TClassInfo& cls, const TAccessibleTraits& traits);
// The traits of the control's class or the nearest class above it that has some.
BP_API const TAccessibleTraits& AccessibleTraitsOf(const TControl& control);

BP_API TAccessibleRole AccessibleRole(const TControl& control);
BP_API std::string AccessibleName(const TControl& control);
BP_API std::string AccessibleDescription(const TControl& control);
BP_API uint32_t AccessibleStates(const TControl& control);
// The control's area in its form's client area (a form: its client area at 0, 0), and on the
// screen (the form's client area where the window system put it).
BP_API TRect AccessibleWindowBounds(const TControl& control);
BP_API TRect AccessibleScreenBounds(const TControl& control);
// The tree: a form's children are its controls, and its parent is none.
BP_API TControl* AccessibleParent(const TControl& control);
BP_API int AccessibleChildCount(const TControl& control);
// nullptr out of range.
BP_API TControl* AccessibleChild(const TControl& control, int index);
// The control's place among its parent's children; -1 for a form.
BP_API int AccessibleIndexInParent(const TControl& control);
BP_API std::vector<std::string_view> AccessibleActions(const TControl& control);
// Does the action at that index of AccessibleActions; false when there is none there, or the
// control is disabled. An
// exception the action raises goes to the application's handler, and true is returned: the
// action was done, as far as it went.
BP_API bool DoAccessibleAction(TControl& control, int index);

// A number for the control that no other control gets while the program runs, and the control
// with that number, or nullptr once it is freed (or for a number never given).
BP_API uint64_t AccessibleId(const TControl& control);
BP_API TControl* AccessibleControl(uint64_t id);

// Told of the changes, from the code that made them (inside an event handler, a paint, ...): a
// listener only notes what it was told and acts on it later, or sends it at once, and never
// changes the controls.
class BP_API IAccessibleListener {
 public:
  // The keyboard focus moved to the control (nullptr: to none) in the form; the form itself when
  // its window gained the focus with no control active.
  virtual void FocusMoved(TCustomForm& form, TControl* control) = 0;
  // A state of the set came on (value) or went off.
  virtual void StateChanged(TControl& control, TAccessibleState state, bool value) = 0;
  virtual void NameChanged(TControl& control) = 0;
  // The form's window gained or lost the keyboard focus; on a gain FocusMoved follows, for the
  // form's active control (the form itself when it has none).
  virtual void WindowFocusChanged(TCustomForm& form, bool gained) {
    (void)form;
    (void)gained;
  }

 protected:
  ~IAccessibleListener() = default;
};

// The first listener added starts the watch: what every form's controls answer now is noted,
// and the changes from then on are announced.
BP_API void AddAccessibleListener(IAccessibleListener& listener);
BP_API void RemoveAccessibleListener(IAccessibleListener& listener);

// What the controls and forms tell the model (the watch compares and announces): something about
// the control may have changed; the focus of a form moved.
BP_API void AccessibleCheck(const TControl& control);
BP_API void AccessibleFocusMoved(TCustomForm& form, TWinControl* before, TWinControl* now);
// The window system gave the form's window the keyboard focus, or took it away.
BP_API void AccessibleWindowFocus(TCustomForm& form, bool gained);
// Whether the form's window has the keyboard focus, as the window system last said: at most one
// window of the program has it.
BP_API bool AccessibleWindowFocused(const TCustomForm& form);
// Whether anything listens: the callers above test it first.
BP_API bool AccessibleWatching();

}  // namespace bp
