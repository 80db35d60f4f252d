// SPDX-License-Identifier: MIT
// The seat's pointer and keyboard, turned into the framework's events as the X11 backend turns
// its own: entering a surface is a move there, leaving it a leave; the buttons and modifiers held
// are in each event's shift state; keys are translated through xkbcommon's keysyms, which are
// X11's, by the X11 backend's table, and a held key repeats as presses alone.

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <ctime>

#include "platform/wayland/wlinternal.h"
#include "platform/x11/x11keys.h"

namespace bp {

namespace {

// Wayland's callbacks arrive with the platform as their data pointer and are forwarded to its
// methods, which keep the state between events. Pointer positions are stored and sent as one move
// when the frame ends, or earlier when a button or a leave needs the position first. Key presses
// arm a timer whose expiries come back through Repeat, and both real and repeated keys go out
// through SendKey. Modifiers come from the xkb state, which needs a keymap before it can report
// anything.
TWaylandPlatform& Of(void* data) {
  return *static_cast<TWaylandPlatform*>(data);
}

// The client library aborts on an event whose listener entry is null, so events that are not used
// still get an empty function.
const wl_pointer_listener kPointerListener = {
    .enter = [](void* d, wl_pointer*, uint32_t, wl_surface* s, wl_fixed_t x,
                wl_fixed_t y) { Of(d).PointerEnter(s, x, y); },
    .leave = [](void* d, wl_pointer*, uint32_t, wl_surface*) { Of(d).PointerLeave(); },
    .motion = [](void* d, wl_pointer*, uint32_t t, wl_fixed_t x,
                 wl_fixed_t y) { Of(d).PointerMotion(t, x, y); },
    .button = [](void* d, wl_pointer*, uint32_t, uint32_t t, uint32_t b,
                 uint32_t s) { Of(d).PointerButton(t, b, s); },
    .axis = [](void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {},
    .frame = [](void* d, wl_pointer*) { Of(d).PointerFrame(); },
    .axis_source = [](void*, wl_pointer*, uint32_t) {},
    .axis_stop = [](void*, wl_pointer*, uint32_t, uint32_t) {},
    .axis_discrete = [](void*, wl_pointer*, uint32_t, int32_t) {},
    .axis_value120 = [](void*, wl_pointer*, uint32_t, int32_t) {},
};

const wl_keyboard_listener kKeyboardListener = {
    .keymap = [](void* d, wl_keyboard*, uint32_t f, int fd,
                 uint32_t size) { Of(d).KeyboardKeymap(f, fd, size); },
    .enter = [](void* d, wl_keyboard*, uint32_t, wl_surface* s,
                wl_array*) { Of(d).KeyboardEnter(s); },
    .leave = [](void* d, wl_keyboard*, uint32_t, wl_surface*) { Of(d).KeyboardLeave(); },
    .key = [](void* d, wl_keyboard*, uint32_t, uint32_t t, uint32_t k,
              uint32_t s) { Of(d).KeyboardKey(t, k, s); },
    .modifiers = [](void* d, wl_keyboard*, uint32_t, uint32_t dep, uint32_t lat, uint32_t lock,
                    uint32_t group) { Of(d).KeyboardModifiers(dep, lat, lock, group); },
    .repeat_info = [](void* d, wl_keyboard*, int32_t rate,
                      int32_t delay) { Of(d).KeyboardRepeat(rate, delay); },
};

// The range holds both faces of the keypad, such as KP_7 and KP_Home.
bool IsKeypad(xkb_keysym_t sym) {
  return sym >= XKB_KEY_KP_Space && sym <= XKB_KEY_KP_Equal;
}

// Milliseconds of the monotonic clock, which the compositor's event times count too.
uint32_t NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  // The cast keeps the low 32 bits, so the value wraps after about 49.7 days, and only differences
  // in unsigned arithmetic are meaningful.
  return static_cast<uint32_t>(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

}  // namespace

// Compares what is announced with what is already bound, so a repeated announcement neither binds
// a device twice nor drops it. When a device goes, its window pointer is cleared too, and a repeat
// timer still running then finds nothing to do in Repeat.
void TWaylandPlatform::SeatCapabilities(uint32_t caps) {
  const bool pointer = caps & WL_SEAT_CAPABILITY_POINTER;
  const bool keyboard = caps & WL_SEAT_CAPABILITY_KEYBOARD;
  if (pointer && !FPointer) {
    FPointer = wl_seat_get_pointer(FSeat);
    wl_pointer_add_listener(FPointer, &kPointerListener, this);
  } else if (!pointer && FPointer) {
    wl_pointer_destroy(FPointer);
    FPointer = nullptr;
    FPointerWindow = nullptr;
  }
  if (keyboard && !FKeyboard) {
    FKeyboard = wl_seat_get_keyboard(FSeat);
    wl_keyboard_add_listener(FKeyboard, &kKeyboardListener, this);
  } else if (!keyboard && FKeyboard) {
    wl_keyboard_destroy(FKeyboard);
    FKeyboard = nullptr;
    FKeyWindow = nullptr;
    FRepeating = false;
  }
}

void TWaylandPlatform::DropInput() {
  if (FPointer) wl_pointer_destroy(FPointer);
  if (FKeyboard) wl_keyboard_destroy(FKeyboard);
  FPointer = nullptr;
  FKeyboard = nullptr;
}

// Null for a surface that is not one of FWindows, as with those libdecor creates for a frame on
// the same connection; callers have to allow for it.
TWaylandWindow* TWaylandPlatform::WindowOf(wl_surface* surface) const {
  for (TWaylandWindow* w : FWindows)
    if (w->WlSurface() == surface) return w;
  return nullptr;
}

TShiftState TWaylandPlatform::Modifiers() const {
  uint32_t s = 0;
  if (FKeyState) {
    const auto active = [&](const char* name) {
      // The call gives 1, 0, or -1 for a modifier the keymap does not have; the comparison counts
      // -1 as not held.
      return gXkb.state_mod_name_is_active(FKeyState, name, XKB_STATE_MODS_EFFECTIVE) > 0;
    };
    if (active(XKB_MOD_NAME_SHIFT)) s |= ssShift;
    if (active(XKB_MOD_NAME_CTRL)) s |= ssCtrl;
    if (active(XKB_MOD_NAME_ALT)) s |= ssAlt;
    if (active(XKB_MOD_NAME_LOGO)) s |= ssMeta;
  }
  return s;
}

TShiftState TWaylandPlatform::KeyboardState() const {
  // Alt is masked out here, though the events themselves carry it.
  return TShiftState(Modifiers().Bits() & (ssShift | ssCtrl | ssMeta));
}

void TWaylandPlatform::PointerEnter(wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
  FPointerWindow = WindowOf(surface);
  FPointerX = wl_fixed_to_double(x);
  FPointerY = wl_fixed_to_double(y);
  // Shown as a move, so that hovering shows before the first motion.
  FMoved = true;
  // An enter event carries no time of its own.
  FPointerTime = NowMs();
  // Pointers older than version 5 send no frame event, so the move would wait for a later button
  // or leave unless it were sent now.
  if (wl_pointer_get_version(FPointer) < WL_POINTER_FRAME_SINCE_VERSION) PointerFrame();
}

void TWaylandPlatform::PointerLeave() {
  PointerFrame();  // a move kept back goes first
  // Read only after PointerFrame, whose handler may destroy the window, upon which Forget clears
  // FPointerWindow. The fields are then reset before the leave is sent, so the handler already
  // finds the pointer over no window.
  TWaylandWindow* const w = FPointerWindow;
  FPointerWindow = nullptr;
  FMoved = false;
  if (!w) return;
  Delivered();
  w->Events().PointerEvent({TPointerEventKind::Leave, w->ToDevicePixel(FPointerX),
                            w->ToDevicePixel(FPointerY), mbLeft, NowMs(),
                            TShiftState(Modifiers().Bits() | FButtons)});
}

void TWaylandPlatform::PointerMotion(uint32_t time, wl_fixed_t x, wl_fixed_t y) {
  FPointerX = wl_fixed_to_double(x);
  FPointerY = wl_fixed_to_double(y);
  FPointerTime = time;
  FMoved = true;
  if (wl_pointer_get_version(FPointer) < WL_POINTER_FRAME_SINCE_VERSION) PointerFrame();
}

// The moves of a frame are one: only where the pointer is at its end matters.
void TWaylandPlatform::PointerFrame() {
  if (!FMoved || !FPointerWindow) return;
  // Cleared before the handler runs, so that a nested call does not send the same move again.
  // Motions to x 10, 12 and 15 within one frame give a single move at 15.
  FMoved = false;
  TWaylandWindow& w = *FPointerWindow;
  Delivered();
  w.Events().PointerEvent({TPointerEventKind::Move, w.ToDevicePixel(FPointerX),
                           w.ToDevicePixel(FPointerY), mbLeft, FPointerTime,
                           TShiftState(Modifiers().Bits() | FButtons)});
}

void TWaylandPlatform::PointerButton(uint32_t time, uint32_t button, uint32_t state) {
  PointerFrame();  // where the pointer is, first
  TMouseButton which;
  uint32_t bit;
  switch (button) {
    case BTN_LEFT:
      which = mbLeft, bit = ssLeft;
      break;
    case BTN_MIDDLE:
      which = mbMiddle, bit = ssMiddle;
      break;
    case BTN_RIGHT:
      which = mbRight, bit = ssRight;
      break;
    default:
      return;  // side buttons
  }
  const bool down = state == WL_POINTER_BUTTON_STATE_PRESSED;
  // As on X11, the state of an event is the one before it.
  const TShiftState shift(Modifiers().Bits() | FButtons);
  // Updated before the window is checked, so a release over no window still clears its bit.
  FButtons = down ? FButtons | bit : FButtons & ~bit;
  if (!FPointerWindow) return;
  TWaylandWindow& w = *FPointerWindow;
  Delivered();
  w.Events().PointerEvent({down ? TPointerEventKind::Down : TPointerEventKind::Up,
                           w.ToDevicePixel(FPointerX), w.ToDevicePixel(FPointerY), which, time,
                           shift});
}

// The descriptor belongs to this method and is closed on every path. The old keymap and state are
// replaced only once the new text has compiled, so a failure leaves the keyboard working as
// before.
void TWaylandPlatform::KeyboardKeymap(uint32_t format, int fd, uint32_t size) {
  if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || !FXkb) {
    close(fd);
    return;
  }
  void* const map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  // The mapping stays valid after its descriptor is closed.
  close(fd);
  if (map == MAP_FAILED) return;
  xkb_keymap* const keymap = gXkb.keymap_new_from_string(
      FXkb, static_cast<const char*>(map), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  munmap(map, size);
  if (!keymap) return;
  if (FKeyState) gXkb.state_unref(FKeyState);
  if (FKeymap) gXkb.keymap_unref(FKeymap);
  FKeymap = keymap;
  FKeyState = gXkb.state_new(keymap);
}

// The keys already held on entering are not looked at, so they give neither presses nor repeats
// here.
void TWaylandPlatform::KeyboardEnter(wl_surface* surface) {
  FKeyWindow = WindowOf(surface);
  if (!FKeyWindow) return;
  Delivered();
  FKeyWindow->Events().FocusEvent(true);
}

void TWaylandPlatform::KeyboardLeave() {
  TWaylandWindow* const w = FKeyWindow;
  FKeyWindow = nullptr;
  FRepeating = false;
  // A zero it_value disarms the timer.
  itimerspec off{};
  timerfd_settime(FRepeatTimer, 0, &off, nullptr);
  if (!w) return;
  Delivered();
  w->Events().FocusEvent(false);
}

void TWaylandPlatform::KeyboardModifiers(uint32_t depressed, uint32_t latched, uint32_t locked,
                                         uint32_t group) {
  // The state follows the compositor's masks alone; key events never update it, which would count
  // a modifier twice. The group is passed as the locked layout.
  if (FKeyState) gXkb.state_update_mask(FKeyState, depressed, latched, locked, 0, 0, group);
}

void TWaylandPlatform::KeyboardRepeat(int32_t rate, int32_t delay) {
  FRepeatRate = std::max(0, rate);
  FRepeatDelay = std::max(0, delay);
}

// The latest press owns the repeat: with A held, pressing B makes B repeat, releasing A changes
// nothing, and releasing B stops it without A resuming. The repeat is settled before SendKey,
// because its handler may destroy the window, and what Forget clears must not be armed again
// afterwards.
void TWaylandPlatform::KeyboardKey(uint32_t, uint32_t key, uint32_t state) {
  const bool down = state == WL_KEYBOARD_KEY_STATE_PRESSED;
  if (down) {
    ArmRepeat(key);
  } else if (FRepeating && key == FRepeatKey) {
    FRepeating = false;
    itimerspec off{};
    timerfd_settime(FRepeatTimer, 0, &off, nullptr);
  }
  if (FKeyWindow) SendKey(*FKeyWindow, key, down);
}

// A key that does not repeat, or a rate of 0, leaves t all zero, which stops the repeat of the key
// before it.
void TWaylandPlatform::ArmRepeat(uint32_t key) {
  FRepeating = false;
  itimerspec t{};
  if (FKeymap && FRepeatRate > 0 && gXkb.keymap_key_repeats(FKeymap, key + 8)) {
    FRepeating = true;
    FRepeatKey = key;
    // A rate of 25 gives 40,000,000 ns. A rate of 1 gives a full second, which has to move to
    // tv_sec since tv_nsec must stay below 1,000,000,000.
    const long interval = 1000000000L / FRepeatRate;
    t.it_interval = {interval / 1000000000L, interval % 1000000000L};
    t.it_value = {FRepeatDelay / 1000, (FRepeatDelay % 1000) * 1000000L};
    // A delay of 0 would disarm the timer instead of starting it at once, so the shortest possible
    // wait stands in.
    if (t.it_value.tv_sec == 0 && t.it_value.tv_nsec == 0) t.it_value.tv_nsec = 1;
  }
  timerfd_settime(FRepeatTimer, 0, &t, nullptr);
}

// Sends one press per read of the timer, however many expiries were counted, so a slow handler is
// not followed by a burst.
void TWaylandPlatform::Repeat() {
  if (FRepeating && FKeyWindow) SendKey(*FKeyWindow, FRepeatKey, true);
}

void TWaylandPlatform::SendKey(TWaylandWindow& w, uint32_t key, bool down) {
  if (!FKeyState) return;
  // XKB codes lie 8 above evdev's: KEY_A, 30, becomes 38.
  const xkb_keycode_t code = key + 8;  // evdev to XKB
  const xkb_keysym_t sym = gXkb.state_key_get_one_sym(FKeyState, code);
  // The key is the one on the unshifted level, except on the keypad where Num Lock decides.
  xkb_keysym_t base = sym;
  if (!IsKeypad(sym)) {
    const xkb_keysym_t* syms = nullptr;
    const xkb_layout_index_t layout = gXkb.state_key_get_layout(FKeyState, code);
    // Shift with 1 on a US layout gives the symbol exclam but the base 1, so the virtual key stays
    // that of the digit. A key with nothing on that level keeps sym.
    if (gXkb.keymap_key_get_syms_by_level(FKeymap, code, layout, 0, &syms) > 0) base = syms[0];
  }
  // Char stays 0 for a release.
  TKeyEvent e{down, VirtualKey(base), 0, Modifiers()};
  if (down) {
    const uint32_t c = gXkb.state_key_get_utf32(FKeyState, code);
    e.Char = c != 0 ? static_cast<char32_t>(c) : KeySymChar(sym);
  }
  Delivered();
  // The handler may destroy w, so nothing may use it after this call.
  w.Events().KeyEvent(e);
}

}  // namespace bp
