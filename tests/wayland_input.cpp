// SPDX-License-Identifier: MIT
// Input for the Wayland tests, on the compositor's virtual pointer and virtual keyboard, which
// stay for as long as this runs (a seat whose devices came and went would lose its pointer and
// keyboard in between). Reads one command a line from standard input and answers "ok" once the
// compositor has handled it (a round trip), or "error: ..." for a line it does not take.
//
//   move X Y     to (X, Y) of the output, in its logical pixels
//   down [B]     press button B (left, middle, right; left when none)
//   up [B]       release it
//   click [B]    press and release
//   key NAME     press and release a key: space, escape, return, tab, a
//
// usage: wayland_input WIDTH HEIGHT   (the output's logical size, the extent of the moves)
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "wayland_virtual_keyboard-client-protocol.h"
#include "wayland_virtual_pointer-client-protocol.h"

namespace {

wl_seat* gSeat = nullptr;
zwlr_virtual_pointer_manager_v1* gPointers = nullptr;
zwp_virtual_keyboard_manager_v1* gKeyboards = nullptr;

void Global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && !gSeat)
    gSeat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
    gPointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
  if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
    gKeyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}

uint32_t Now() {
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

bool ButtonOf(const std::string& name, uint32_t& button) {
  if (name.empty() || name == "left")
    button = BTN_LEFT;
  else if (name == "middle")
    button = BTN_MIDDLE;
  else if (name == "right")
    button = BTN_RIGHT;
  else
    return false;
  return true;
}

bool KeyOf(const std::string& name, uint32_t& key) {
  struct TName {
    const char* Name;
    uint32_t Key;
  };
  static const TName kKeys[] = {{"space", KEY_SPACE},
                                {"escape", KEY_ESC},
                                {"return", KEY_ENTER},
                                {"tab", KEY_TAB},
                                {"a", KEY_A}};
  for (const TName& k : kKeys)
    if (name == k.Name) {
      key = k.Key;
      return true;
    }
  return false;
}

// The US keymap, as text in a file the compositor maps.
bool GiveKeymap(zwp_virtual_keyboard_v1* keyboard) {
  xkb_context* const context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
  xkb_keymap* const keymap =
      context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
  char* const text = keymap ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
  bool given = false;
  if (text) {
    const size_t size = std::strlen(text) + 1;
    const int fd = memfd_create("keymap", MFD_CLOEXEC);
    if (fd >= 0 && write(fd, text, size) == static_cast<ssize_t>(size)) {
      zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                     static_cast<uint32_t>(size));
      given = true;
    }
    if (fd >= 0) close(fd);
    std::free(text);
  }
  if (keymap) xkb_keymap_unref(keymap);
  if (context) xkb_context_unref(context);
  return given;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: wayland_input WIDTH HEIGHT\n");
    return 2;
  }
  const long width = std::strtol(argv[1], nullptr, 10), height = std::strtol(argv[2], nullptr, 10);
  if (width <= 0 || height <= 0) {
    std::fprintf(stderr, "wayland_input: the output's size must be positive\n");
    return 2;
  }
  wl_display* const display = wl_display_connect(nullptr);
  if (!display) {
    std::fprintf(stderr, "wayland_input: cannot connect to the compositor\n");
    return 1;
  }
  wl_registry* const registry = wl_display_get_registry(display);
  static const wl_registry_listener listener = {.global = Global, .global_remove = GlobalRemove};
  wl_registry_add_listener(registry, &listener, nullptr);
  wl_display_roundtrip(display);
  if (!gPointers || !gKeyboards || !gSeat) {
    std::fprintf(stderr, "wayland_input: the compositor offers no virtual pointer or keyboard\n");
    return 1;
  }
  zwlr_virtual_pointer_v1* const pointer =
      zwlr_virtual_pointer_manager_v1_create_virtual_pointer(gPointers, gSeat);
  zwp_virtual_keyboard_v1* const keyboard =
      zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(gKeyboards, gSeat);
  if (!GiveKeymap(keyboard)) {
    std::fprintf(stderr, "wayland_input: cannot make a keymap (is xkb-data installed?)\n");
    return 1;
  }
  zwp_virtual_keyboard_v1_modifiers(keyboard, 0, 0, 0, 0);
  wl_display_roundtrip(display);
  std::cout << "ready" << std::endl;

  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command, argument;
    words >> command;
    uint32_t code = 0;
    if (command == "move") {
      long x = -1, y = -1;
      words >> x >> y;
      if (!words || x < 0 || y < 0 || x >= width || y >= height) {
        std::cout << "error: move takes X Y within the output" << std::endl;
        continue;
      }
      zwlr_virtual_pointer_v1_motion_absolute(
          pointer, Now(), static_cast<uint32_t>(x), static_cast<uint32_t>(y),
          static_cast<uint32_t>(width), static_cast<uint32_t>(height));
      zwlr_virtual_pointer_v1_frame(pointer);
    } else if ((command == "down" || command == "up" || command == "click") &&
               (words >> argument, ButtonOf(argument, code))) {
      if (command != "up") {
        zwlr_virtual_pointer_v1_button(pointer, Now(), code, WL_POINTER_BUTTON_STATE_PRESSED);
        zwlr_virtual_pointer_v1_frame(pointer);
      }
      if (command == "click") wl_display_roundtrip(display);
      if (command != "down") {
        zwlr_virtual_pointer_v1_button(pointer, Now(), code, WL_POINTER_BUTTON_STATE_RELEASED);
        zwlr_virtual_pointer_v1_frame(pointer);
      }
    } else if (command == "key" && (words >> argument, KeyOf(argument, code))) {
      zwp_virtual_keyboard_v1_key(keyboard, Now(), code, WL_KEYBOARD_KEY_STATE_PRESSED);
      wl_display_roundtrip(display);
      zwp_virtual_keyboard_v1_key(keyboard, Now(), code, WL_KEYBOARD_KEY_STATE_RELEASED);
    } else {
      std::cout << "error: no command '" << line << "'" << std::endl;
      continue;
    }
    if (wl_display_roundtrip(display) < 0) {
      std::fprintf(stderr, "wayland_input: lost the compositor\n");
      return 1;
    }
    std::cout << "ok" << std::endl;
  }
  zwp_virtual_keyboard_v1_destroy(keyboard);
  zwlr_virtual_pointer_v1_destroy(pointer);
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  return 0;
}
