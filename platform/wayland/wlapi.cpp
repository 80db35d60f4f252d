// SPDX-License-Identifier: MIT
#include "platform/wayland/wlapi.h"

#include <dlfcn.h>

namespace bp {

TWaylandApi gWl{};
TXkbApi gXkb{};

namespace {

// Each pointer of a table from the library's function of that name.
template <typename TFunction>
bool Take(void* library, const char* name, TFunction& to, std::string& why) {
  void* const found = dlsym(library, name);
  if (!found) {
    why = std::string("the library has no ") + name;
    return false;
  }
  to = reinterpret_cast<TFunction>(found);
  return true;
}

void* Open(const char* file, std::string& why) {
  void* const library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* const error = dlerror();
    why = std::string("cannot load ") + file + ": " + (error ? error : "unknown error");
  }
  return library;
}

bool Load(std::string& why) {
  void* const wl = Open("libwayland-client.so.0", why);
  if (!wl) return false;
  TWaylandApi w{};
  const bool wlOk =
      Take(wl, "wl_display_connect", w.display_connect, why) &&
      Take(wl, "wl_display_disconnect", w.display_disconnect, why) &&
      Take(wl, "wl_display_get_fd", w.display_get_fd, why) &&
      Take(wl, "wl_display_dispatch", w.display_dispatch, why) &&
      Take(wl, "wl_display_dispatch_pending", w.display_dispatch_pending, why) &&
      Take(wl, "wl_display_roundtrip", w.display_roundtrip, why) &&
      Take(wl, "wl_display_flush", w.display_flush, why) &&
      Take(wl, "wl_display_prepare_read", w.display_prepare_read, why) &&
      Take(wl, "wl_display_read_events", w.display_read_events, why) &&
      Take(wl, "wl_display_cancel_read", w.display_cancel_read, why) &&
      Take(wl, "wl_display_get_error", w.display_get_error, why) &&
      Take(wl, "wl_proxy_marshal_flags", w.proxy_marshal_flags, why) &&
      Take(wl, "wl_proxy_add_listener", w.proxy_add_listener, why) &&
      Take(wl, "wl_proxy_destroy", w.proxy_destroy, why) &&
      Take(wl, "wl_proxy_get_version", w.proxy_get_version, why) &&
      Take(wl, "wl_proxy_set_user_data", w.proxy_set_user_data, why) &&
      Take(wl, "wl_proxy_get_user_data", w.proxy_get_user_data, why) &&
      Take(wl, "wl_proxy_set_queue", w.proxy_set_queue, why) &&
      Take(wl, "wl_display_create_queue", w.display_create_queue, why) &&
      Take(wl, "wl_event_queue_destroy", w.event_queue_destroy, why) &&
      Take(wl, "wl_display_dispatch_queue", w.display_dispatch_queue, why) &&
      Take(wl, "wl_display_dispatch_queue_pending", w.display_dispatch_queue_pending, why);
  if (!wlOk) {
    why = "libwayland-client.so.0: " + why;
    return false;
  }
  void* const xkb = Open("libxkbcommon.so.0", why);
  if (!xkb) return false;
  TXkbApi k{};
  const bool xkbOk =
      Take(xkb, "xkb_context_new", k.context_new, why) &&
      Take(xkb, "xkb_context_unref", k.context_unref, why) &&
      Take(xkb, "xkb_keymap_new_from_string", k.keymap_new_from_string, why) &&
      Take(xkb, "xkb_keymap_unref", k.keymap_unref, why) &&
      Take(xkb, "xkb_keymap_key_repeats", k.keymap_key_repeats, why) &&
      Take(xkb, "xkb_keymap_key_get_syms_by_level", k.keymap_key_get_syms_by_level, why) &&
      Take(xkb, "xkb_state_new", k.state_new, why) &&
      Take(xkb, "xkb_state_unref", k.state_unref, why) &&
      Take(xkb, "xkb_state_update_mask", k.state_update_mask, why) &&
      Take(xkb, "xkb_state_key_get_one_sym", k.state_key_get_one_sym, why) &&
      Take(xkb, "xkb_state_key_get_utf32", k.state_key_get_utf32, why) &&
      Take(xkb, "xkb_state_key_get_layout", k.state_key_get_layout, why) &&
      Take(xkb, "xkb_state_mod_name_is_active", k.state_mod_name_is_active, why);
  if (!xkbOk) {
    why = "libxkbcommon.so.0: " + why;
    return false;
  }
  // The libraries stay loaded for the rest of the program: proxies may outlive any one platform.
  gWl = w;
  gXkb = k;
  return true;
}

}  // namespace

bool LoadWaylandApi(std::string& why) {
  static std::string gWhy;
  static const bool gLoaded = Load(gWhy);
  why = gWhy;
  return gLoaded;
}

}  // namespace bp
