// SPDX-License-Identifier: MIT
#include "platform/wayland/wlapi.h"

#include <dlfcn.h>

namespace bp {

// Opens the Wayland client and xkbcommon libraries at run time and fills two tables of function
// pointers through which the backend calls them. LoadWaylandApi is the way in: its first call runs
// Load, which looks up each function by name and publishes the tables only once both libraries
// have proved complete. A failure leaves both tables null and comes back as text in why. Calls
// through the tables must therefore wait until LoadWaylandApi has returned true.
TWaylandApi gWl{};
TXkbApi gXkb{};

void* FindFunction(void* library, const char* name, std::string& why) {
  void* const found = dlsym(library, name);
  // Written only on failure, so a successful lookup leaves why as it was.
  if (!found) why = std::string("the library has no ") + name;
  return found;
}

void* OpenLibrary(const char* file, std::string& why) {
  // RTLD_NOW resolves the library's symbols here, so an unresolved one fails the load rather than
  // a later call. RTLD_LOCAL keeps its names out of the lookups of other libraries.
  void* const library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    // Called once and kept, because dlerror clears its message when read and may then return null.
    const char* const error = dlerror();
    why = std::string("cannot load ") + file + ": " + (error ? error : "unknown error");
  }
  return library;
}

namespace {

bool Load(std::string& why) {
  void* const wl = OpenLibrary("libwayland-client.so.0", why);
  if (!wl) return false;
  // Filled locally, so a library that lacks a function leaves gWl untouched.
  TWaylandApi w{};
  // The chain stops at the first missing function, and why names that one.
  const bool wlOk =
      TakeFunction(wl, "wl_display_connect", w.display_connect, why) &&
      TakeFunction(wl, "wl_display_disconnect", w.display_disconnect, why) &&
      TakeFunction(wl, "wl_display_get_fd", w.display_get_fd, why) &&
      TakeFunction(wl, "wl_display_dispatch", w.display_dispatch, why) &&
      TakeFunction(wl, "wl_display_dispatch_pending", w.display_dispatch_pending, why) &&
      TakeFunction(wl, "wl_display_roundtrip", w.display_roundtrip, why) &&
      TakeFunction(wl, "wl_display_flush", w.display_flush, why) &&
      TakeFunction(wl, "wl_display_prepare_read", w.display_prepare_read, why) &&
      TakeFunction(wl, "wl_display_read_events", w.display_read_events, why) &&
      TakeFunction(wl, "wl_display_cancel_read", w.display_cancel_read, why) &&
      TakeFunction(wl, "wl_display_get_error", w.display_get_error, why) &&
      TakeFunction(wl, "wl_proxy_marshal_flags", w.proxy_marshal_flags, why) &&
      TakeFunction(wl, "wl_proxy_add_listener", w.proxy_add_listener, why) &&
      TakeFunction(wl, "wl_proxy_destroy", w.proxy_destroy, why) &&
      TakeFunction(wl, "wl_proxy_get_version", w.proxy_get_version, why) &&
      TakeFunction(wl, "wl_proxy_set_user_data", w.proxy_set_user_data, why) &&
      TakeFunction(wl, "wl_proxy_get_user_data", w.proxy_get_user_data, why) &&
      TakeFunction(wl, "wl_proxy_set_queue", w.proxy_set_queue, why) &&
      TakeFunction(wl, "wl_display_create_queue", w.display_create_queue, why) &&
      TakeFunction(wl, "wl_event_queue_destroy", w.event_queue_destroy, why) &&
      TakeFunction(wl, "wl_display_dispatch_queue", w.display_dispatch_queue, why) &&
      TakeFunction(wl, "wl_display_dispatch_queue_pending", w.display_dispatch_queue_pending, why);
  if (!wlOk) {
    // FindFunction does not know the file, so its name is put in front here. OpenLibrary's own
    // message already has it.
    why = "libwayland-client.so.0: " + why;
    return false;
  }
  void* const xkb = OpenLibrary("libxkbcommon.so.0", why);
  if (!xkb) return false;
  TXkbApi k{};
  const bool xkbOk =
      TakeFunction(xkb, "xkb_context_new", k.context_new, why) &&
      TakeFunction(xkb, "xkb_context_unref", k.context_unref, why) &&
      TakeFunction(xkb, "xkb_keymap_new_from_string", k.keymap_new_from_string, why) &&
      TakeFunction(xkb, "xkb_keymap_unref", k.keymap_unref, why) &&
      TakeFunction(xkb, "xkb_keymap_key_repeats", k.keymap_key_repeats, why) &&
      TakeFunction(xkb, "xkb_keymap_key_get_syms_by_level", k.keymap_key_get_syms_by_level, why) &&
      TakeFunction(xkb, "xkb_state_new", k.state_new, why) &&
      TakeFunction(xkb, "xkb_state_unref", k.state_unref, why) &&
      TakeFunction(xkb, "xkb_state_update_mask", k.state_update_mask, why) &&
      TakeFunction(xkb, "xkb_state_key_get_one_sym", k.state_key_get_one_sym, why) &&
      TakeFunction(xkb, "xkb_state_key_get_utf32", k.state_key_get_utf32, why) &&
      TakeFunction(xkb, "xkb_state_key_get_layout", k.state_key_get_layout, why) &&
      TakeFunction(xkb, "xkb_state_mod_name_is_active", k.state_mod_name_is_active, why);
  if (!xkbOk) {
    why = "libxkbcommon.so.0: " + why;
    return false;
  }
  // The libraries stay loaded for the rest of the program: proxies may outlive any one platform.
  gWl = w;
  // Reached only after the last check, so the two tables are filled together or not at all.
  gXkb = k;
  return true;
}

}  // namespace

bool LoadWaylandApi(std::string& why) {
  static std::string gWhy;
  // Initialising a local static runs Load once, even when threads arrive together. gWhy is
  // declared first because Load writes to it.
  static const bool gLoaded = Load(gWhy);
  // Overwrites the caller's text on each call, leaving it empty after a success.
  why = gWhy;
  return gLoaded;
}

}  // namespace bp
