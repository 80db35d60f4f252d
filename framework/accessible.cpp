// SPDX-License-Identifier: MIT
#include "framework/accessible.h"

#include <algorithm>
#include <array>
#include <memory>
#include <unordered_map>
#include <utility>

#include "framework/application.h"
#include "framework/buttons.h"
#include "framework/form_host.h"
#include "framework/forms.h"
#include "framework/panels.h"

namespace bp {

namespace {

// Entry i names the state whose bit is 1 << i, which is how AccessibleStateNames reads it, so the
// order here must follow the order of the bits. Too few names would still compile and leave empty
// ones at the end.
constexpr std::array<std::string_view, kAccessibleStateCount> kStateNames{
    "visible", "showing", "enabled",   "sensitive", "focusable",
    "focused", "pressed", "checkable", "checked",
};

// ---- The defaults of the framework's own classes ---------------------------------------------

class TFormTraits : public TAccessibleTraits {
 public:
  TAccessibleRole Role(const TControl&) const override { return TAccessibleRole::Frame; }
};

class TButtonTraits : public TAccessibleTraits {
 public:
  TAccessibleRole Role(const TControl&) const override { return TAccessibleRole::PushButton; }
  uint32_t States(const TControl& control) const override {
    // The cast is unchecked. It holds because these traits are registered for TCustomButton alone,
    // and the lookup reaches that entry only from the class itself or one derived from it.
    return static_cast<const TCustomButton&>(control).Look().Pressed ? uint32_t{asPressed} : 0;
  }
  std::vector<std::string_view> Actions(const TControl&) const override { return {"click"}; }
  // The action's name is ignored because "click" is the only one offered.
  void DoAction(TControl& control, std::string_view) const override { control.Click(); }
};

class TPanelTraits : public TAccessibleTraits {
 public:
  TAccessibleRole Role(const TControl&) const override { return TAccessibleRole::Panel; }
};

const TAccessibleTraits kPlainTraits;
const TFormTraits kFormTraits;
const TButtonTraits kButtonTraits;
const TPanelTraits kPanelTraits;

// Keyed by class: made on first use, so that a class registering itself while static objects are
// set up finds the framework's entries there.
std::unordered_map<const TClassInfo*, const TAccessibleTraits*>& TraitsTable() {
  // Only the addresses of the traits objects are taken here and nothing is called through them, so
  // the table can be built before those objects are set up.
  static std::unordered_map<const TClassInfo*, const TAccessibleTraits*> table{
      {&TCustomForm::StaticClassInfo(), &kFormTraits},
      {&TCustomButton::StaticClassInfo(), &kButtonTraits},
      {&TCustomPanel::StaticClassInfo(), &kPanelTraits},
  };
  return table;
}

// ---- Numbers ---------------------------------------------------------------------------------

struct TNumbered {
  const TControl* Control = nullptr;
  // Expires with the control. Control may be dereferenced only while this has not expired.
  std::weak_ptr<void> Alive;
};

struct TNumbers {
  // Counts up from 1 and is not wound back, so 0 is no control's number and the number of a freed
  // control is not handed to another.
  uint64_t Next = 1;
  std::unordered_map<uint64_t, TNumbered> ById;
  // The reverse of ById. The two maps are changed together, and entries of freed controls stay
  // until a lookup comes across them.
  std::unordered_map<const TControl*, uint64_t> ByControl;
};

TNumbers& Numbers() {
  static TNumbers numbers;
  return numbers;
}

// ---- The watch -------------------------------------------------------------------------------

// What a control was last known to answer.
struct TNoted {
  // Tells whether the note still belongs to the control at this address, since the map is keyed by
  // address and memory can be reused.
  std::weak_ptr<void> Alive;
  uint32_t States = 0;
  std::string Name;
};

// The states whose changes are announced: showing follows the window and every parent, and is
// read when asked.
constexpr uint32_t kAnnounced = ~uint32_t{asShowing};

struct TWatch {
  std::vector<IAccessibleListener*> Listeners;
  std::unordered_map<const TControl*, TNoted> Noted;
  // True while listeners are being called; AccessibleCheck returns at once during that time.
  bool Announcing = false;
};

TWatch& Watch() {
  static TWatch watch;
  return watch;
}

// True from the first listener's arrival until the last one is removed, so that the checks cost
// next to nothing when nobody listens.
bool gWatching = false;

// The form whose window has the keyboard focus; followed whether or not anything listens, so
// that the first listener finds it.
struct TFocusedWindow {
  const TCustomForm* Form = nullptr;
  std::weak_ptr<void> Alive;
};
TFocusedWindow gFocusedWindow;

void Note(const TControl& control) {
  TNoted& n = Watch().Noted[&control];
  n.Alive = control.AliveToken();
  n.States = AccessibleStates(control);
  n.Name = AccessibleName(control);
}

// Notes the control and then, depth first, everything below it. Only a TWinControl has children to
// descend into.
void NoteTree(const TControl& control) {
  Note(control);
  if (const TWinControl* w = control.AsWinControl())
    for (const TControl* c : w->Controls())
      NoteTree(*c);
}

// Each listener in turn; a listener removed meanwhile is not told.
template <class F>
void Tell(F&& tell) {
  // Iterates over a copy, because a listener may add or remove listeners while it is being told.
  // One added meanwhile hears from the next announcement on.
  const std::vector<IAccessibleListener*> listeners = Watch().Listeners;
  for (IAccessibleListener* l : listeners) {
    const auto& now = Watch().Listeners;
    if (std::find(now.begin(), now.end(), l) != now.end()) tell(*l);
  }
}

}  // namespace

std::string_view AccessibleRoleName(TAccessibleRole role) {
  switch (role) {
    case TAccessibleRole::Frame:
      return "frame";
    case TAccessibleRole::Panel:
      return "panel";
    case TAccessibleRole::PushButton:
      return "push button";
    case TAccessibleRole::Indicator:
      return "indicator";
    case TAccessibleRole::Unknown:
      break;
  }
  return "unknown";
}

// Lists the names from the lowest bit up, separated by single spaces: bits 0 and 2 give "visible
// enabled". Bits from kAccessibleStateCount upwards are ignored, and no bits give an empty string.
std::string AccessibleStateNames(uint32_t states) {
  std::string out;
  for (int i = 0; i < kAccessibleStateCount; ++i) {
    if (!(states & (1u << i))) continue;
    if (!out.empty()) out += ' ';
    out += kStateNames[static_cast<size_t>(i)];
  }
  return out;
}

// ---- Traits ----------------------------------------------------------------------------------

TAccessibleRole TAccessibleTraits::Role(const TControl&) const {
  return TAccessibleRole::Unknown;
}

std::string TAccessibleTraits::Name(const TControl& control) const {
  return control.Caption().empty() ? control.Name() : control.Caption();
}

std::string TAccessibleTraits::Description(const TControl&) const {
  return {};
}

// Only what is particular to a class belongs here, such as a button's pressed state.
// AccessibleStates adds the states common to all controls.
uint32_t TAccessibleTraits::States(const TControl&) const {
  return 0;
}

std::vector<std::string_view> TAccessibleTraits::Actions(const TControl&) const {
  return {};
}

void TAccessibleTraits::DoAction(TControl&, std::string_view) const {}

// Replaces any earlier entry for the class and keeps only a pointer, so the traits must live as
// long as lookups are made. Derived classes without a nearer entry get them too.
void RegisterAccessibleTraits(const TClassInfo& cls, const TAccessibleTraits& traits) {
  TraitsTable()[&cls] = &traits;
}

// Walks from the control's own class up through its ancestors, and the first entry found wins as a
// whole: traits are not merged along the way. With no entry up to the root, the plain defaults
// answer.
const TAccessibleTraits& AccessibleTraitsOf(const TControl& control) {
  const auto& table = TraitsTable();
  for (const TClassInfo* c = &control.ClassInfo(); c; c = c->Parent)
    if (auto it = table.find(c); it != table.end()) return *it->second;
  return kPlainTraits;
}

// ---- Answers ---------------------------------------------------------------------------------

TAccessibleRole AccessibleRole(const TControl& control) {
  return AccessibleTraitsOf(control).Role(control);
}

std::string AccessibleName(const TControl& control) {
  return AccessibleTraitsOf(control).Name(control);
}

std::string AccessibleDescription(const TControl& control) {
  return AccessibleTraitsOf(control).Description(control);
}

uint32_t AccessibleStates(const TControl& control) {
  uint32_t s = AccessibleTraitsOf(control).States(control);
  if (control.Visible()) s |= asVisible;
  if (control.IsVisible()) {
    const TCustomForm* form = GetParentForm(&control);
    // A form that has no window yet, or whose window is hidden, leaves its controls visible but
    // not showing.
    if (form && form->Window() && form->Window()->Visible()) s |= asShowing;
  }
  if (control.IsEnabled()) s |= asEnabled | asSensitive;
  if (const TWinControl* w = control.AsWinControl()) {
    // A control without a parent, such as a top-level form, is not reported as focusable even if
    // it could take the focus.
    if (w->TabStop() && w->CanFocus() && control.Parent()) s |= asFocusable;
    if (w->Focused()) s |= asFocused;
  }
  return s;
}

// Bounds relative to the window. A control without a parent is taken as the window itself and
// starts at (0, 0); a 100 by 60 control whose form origin is (140, 20) gives 140, 20, 240, 80.
TRect AccessibleWindowBounds(const TControl& control) {
  if (!control.Parent()) return {0, 0, control.Width(), control.Height()};
  const TPoint o = control.FormOrigin();
  return TRect::FromBounds(o.X, o.Y, control.Width(), control.Height());
}

TRect AccessibleScreenBounds(const TControl& control) {
  const TRect r = AccessibleWindowBounds(control);
  const TCustomForm* form = GetParentForm(&control);
  // Without a form there is no screen position to add, so the window bounds are returned as they
  // are.
  if (!form) return r;
  return r.Offset(int64_t{form->Left()}, int64_t{form->Top()});
}

TControl* AccessibleParent(const TControl& control) {
  return control.Parent();
}

int AccessibleChildCount(const TControl& control) {
  const TWinControl* w = control.AsWinControl();
  return w ? w->ControlCount() : 0;
}

TControl* AccessibleChild(const TControl& control, int index) {
  const TWinControl* w = control.AsWinControl();
  if (!w || index < 0 || index >= w->ControlCount()) return nullptr;
  return w->Controls()[static_cast<size_t>(index)];
}

// The inverse of AccessibleChild: the position in the parent's list, or -1 for a control without a
// parent.
int AccessibleIndexInParent(const TControl& control) {
  const TWinControl* p = control.Parent();
  if (!p) return -1;
  const auto& list = p->Controls();
  const auto it = std::find(list.begin(), list.end(), &control);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

std::vector<std::string_view> AccessibleActions(const TControl& control) {
  return AccessibleTraitsOf(control).Actions(control);
}

// The index refers to the list Actions gives at this moment. False means nothing was tried: a bad
// index or a disabled control. True means the action was started, even if it threw, since the
// exception has then gone to the form host.
bool DoAccessibleAction(TControl& control, int index) {
  const TAccessibleTraits& traits = AccessibleTraitsOf(control);
  const std::vector<std::string_view> actions = traits.Actions(control);
  if (index < 0 || static_cast<size_t>(index) >= actions.size()) return false;
  // A disabled control does nothing, as it would for the pointer and the keys.
  if (!control.IsEnabled()) return false;
  try {
    traits.DoAction(control, actions[static_cast<size_t>(index)]);
  } catch (...) {
    FormHost().HandleException(&control);
  }
  return true;
}

// Gives the same number for as long as the control lives, making one on the first request.
uint64_t AccessibleId(const TControl& control) {
  TNumbers& n = Numbers();
  if (auto it = n.ByControl.find(&control); it != n.ByControl.end()) {
    // A freed control's memory may hold another one now: its number is not this one's.
    TNumbered& known = n.ById[it->second];
    if (!known.Alive.expired()) return it->second;
    // This erase comes first because its key is read from the ByControl entry that the next line
    // removes.
    n.ById.erase(it->second);
    n.ByControl.erase(it);
  }
  const uint64_t id = n.Next++;
  n.ById[id] = {&control, control.AliveToken()};
  n.ByControl[&control] = id;
  return id;
}

TControl* AccessibleControl(uint64_t id) {
  TNumbers& n = Numbers();
  const auto it = n.ById.find(id);
  if (it == n.ById.end()) return nullptr;
  if (it->second.Alive.expired()) {
    // The address still maps to this number: had a new control there asked for one, AccessibleId
    // would have removed this ById entry already.
    n.ByControl.erase(it->second.Control);
    n.ById.erase(it);
    return nullptr;
  }
  return const_cast<TControl*>(it->second.Control);
}

// ---- Listeners -------------------------------------------------------------------------------

void AddAccessibleListener(IAccessibleListener& listener) {
  TWatch& w = Watch();
  // Adding a listener twice has no effect, so it is told once per event.
  if (std::find(w.Listeners.begin(), w.Listeners.end(), &listener) != w.Listeners.end()) return;
  w.Listeners.push_back(&listener);
  if (gWatching) return;
  // The first listener sets a baseline of every form's tree. Without it the first change of each
  // control would only be noted, not announced, as AccessibleCheck would have nothing to compare
  // it with.
  gWatching = true;
  for (const TCustomForm* f : Screen->Forms())
    NoteTree(*f);
}

void RemoveAccessibleListener(IAccessibleListener& listener) {
  TWatch& w = Watch();
  w.Listeners.erase(std::remove(w.Listeners.begin(), w.Listeners.end(), &listener),
                    w.Listeners.end());
  if (!w.Listeners.empty()) return;
  gWatching = false;
  // Changes are not followed while nobody listens, so old notes would be stale; the next first
  // listener makes new ones.
  w.Noted.clear();
}

bool AccessibleWatching() {
  return gWatching;
}

// Compares what the control answers now with its note and announces the differences: first the
// states, lowest bit first, then the name.
void AccessibleCheck(const TControl& control) {
  TWatch& w = Watch();
  // What a listener's own reading sets off is not announced again.
  if (!gWatching || w.Announcing || control.IsDestroying()) return;
  const auto it = w.Noted.find(&control);
  if (it == w.Noted.end() || it->second.Alive.expired()) {
    Note(control);  // new to the watch: nothing to compare with
    return;
  }
  TNoted& noted = it->second;
  const uint32_t states = AccessibleStates(control);
  std::string name = AccessibleName(control);
  // The exclusive or leaves the bits that differ. A control that was enabled and sensitive and is
  // now neither has both bits set here, and listeners get two calls, each with false.
  const uint32_t changed = (states ^ noted.States) & kAnnounced;
  const bool renamed = name != noted.Name;
  // The note is updated before anyone is told and not touched afterwards: a listener that removes
  // the last listener clears the map, and this reference with it.
  noted.States = states;
  noted.Name = std::move(name);
  if (!changed && !renamed) return;
  const auto alive = control.AliveToken();
  TControl& c = const_cast<TControl&>(control);
  w.Announcing = true;
  // Clears the flag on every way out, including a listener's exception; left set, it would silence
  // all later checks.
  struct TDone {
    bool& Flag;
    ~TDone() { Flag = false; }
  } done{w.Announcing};
  for (int i = 0; i < kAccessibleStateCount && !alive.expired(); ++i) {
    const uint32_t bit = 1u << i;
    if (changed & bit)
      Tell([&](IAccessibleListener& l) {
        l.StateChanged(c, static_cast<TAccessibleState>(bit), (states & bit) != 0);
      });
  }
  if (renamed && !alive.expired()) Tell([&](IAccessibleListener& l) { l.NameChanged(c); });
}

void AccessibleFocusMoved(TCustomForm& form, TWinControl* before, TWinControl* now) {
  if (!gWatching) return;
  const auto formAlive = form.AliveToken();
  // The control that lost the focus may have been freed by its own handling of it: it is looked
  // at only while the watch knows it alive.
  if (const auto it = Watch().Noted.find(before); it != Watch().Noted.end()) {
    if (!it->second.Alive.expired()) AccessibleCheck(*before);
  }
  if (formAlive.expired()) return;
  if (now) AccessibleCheck(*now);
  // The checks above call listeners, which may close the form or move the focus again. A move that
  // no longer holds is not announced.
  if (formAlive.expired() || form.ActiveControl() != now) return;
  TWatch& w = Watch();
  w.Announcing = true;
  Tell([&](IAccessibleListener& l) { l.FocusMoved(form, now); });
  w.Announcing = false;
}

void AccessibleWindowFocus(TCustomForm& form, bool gained) {
  // Recorded before the test for listeners. A loss clears the record only if it still names this
  // form, so a gain already recorded for another form survives a loss that arrives late.
  if (gained)
    gFocusedWindow = {&form, form.AliveToken()};
  else if (gFocusedWindow.Form == &form)
    gFocusedWindow = {};
  if (!gWatching || form.IsDestroying()) return;
  const auto alive = form.AliveToken();
  TWatch& w = Watch();
  w.Announcing = true;
  struct TDone {
    bool& Flag;
    ~TDone() { Flag = false; }
  } done{w.Announcing};
  Tell([&](IAccessibleListener& l) { l.WindowFocusChanged(form, gained); });
  if (!gained || alive.expired()) return;
  TControl* focus = form.ActiveControl();
  // With no active control, the form itself is reported as having the focus.
  if (!focus) focus = &form;
  Tell([&](IAccessibleListener& l) { l.FocusMoved(form, focus); });
}

bool AccessibleWindowFocused(const TCustomForm& form) {
  // The address alone is not enough, because a new form may occupy the memory of a freed one.
  return gFocusedWindow.Form == &form && !gFocusedWindow.Alive.expired();
}

}  // namespace bp
