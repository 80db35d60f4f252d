// SPDX-License-Identifier: MIT
// libwayland-client and libxkbcommon, opened when the Wayland backend is chosen and not before:
// a program that runs on X11 never loads them. The protocol stubs that wayland-scanner writes
// into the headers call the client library's functions by name; those names are made to stand
// for the pointers here, so this header comes before every Wayland header (wlprotocols.h
// includes them in that order). The interfaces of the core protocol are compiled in from
// wayland.xml, like those of the extensions.
#pragma once

#include <wayland-client-core.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <string>

namespace bp {

struct TWaylandApi {
  wl_display* (*display_connect)(const char*);
  void (*display_disconnect)(wl_display*);
  int (*display_get_fd)(wl_display*);
  int (*display_dispatch)(wl_display*);
  int (*display_dispatch_pending)(wl_display*);
  int (*display_roundtrip)(wl_display*);
  int (*display_flush)(wl_display*);
  int (*display_prepare_read)(wl_display*);
  int (*display_read_events)(wl_display*);
  void (*display_cancel_read)(wl_display*);
  int (*display_get_error)(wl_display*);
  wl_proxy* (*proxy_marshal_flags)(wl_proxy*, uint32_t, const wl_interface*, uint32_t, uint32_t,
                                   ...);
  int (*proxy_add_listener)(wl_proxy*, void (**)(void), void*);
  void (*proxy_destroy)(wl_proxy*);
  uint32_t (*proxy_get_version)(wl_proxy*);
  void (*proxy_set_user_data)(wl_proxy*, void*);
  void* (*proxy_get_user_data)(wl_proxy*);
  void (*proxy_set_queue)(wl_proxy*, wl_event_queue*);
  wl_event_queue* (*display_create_queue)(wl_display*);
  void (*event_queue_destroy)(wl_event_queue*);
  int (*display_dispatch_queue)(wl_display*, wl_event_queue*);
  int (*display_dispatch_queue_pending)(wl_display*, wl_event_queue*);
};

struct TXkbApi {
  xkb_context* (*context_new)(xkb_context_flags);
  void (*context_unref)(xkb_context*);
  xkb_keymap* (*keymap_new_from_string)(xkb_context*, const char*, xkb_keymap_format,
                                        xkb_keymap_compile_flags);
  void (*keymap_unref)(xkb_keymap*);
  int (*keymap_key_repeats)(xkb_keymap*, xkb_keycode_t);
  int (*keymap_key_get_syms_by_level)(xkb_keymap*, xkb_keycode_t, xkb_layout_index_t,
                                      xkb_level_index_t, const xkb_keysym_t**);
  xkb_state* (*state_new)(xkb_keymap*);
  void (*state_unref)(xkb_state*);
  xkb_state_component (*state_update_mask)(xkb_state*, xkb_mod_mask_t, xkb_mod_mask_t,
                                           xkb_mod_mask_t, xkb_layout_index_t, xkb_layout_index_t,
                                           xkb_layout_index_t);
  xkb_keysym_t (*state_key_get_one_sym)(xkb_state*, xkb_keycode_t);
  uint32_t (*state_key_get_utf32)(xkb_state*, xkb_keycode_t);
  xkb_layout_index_t (*state_key_get_layout)(xkb_state*, xkb_keycode_t);
  int (*state_mod_name_is_active)(xkb_state*, const char*, xkb_state_component);
};

// A library opened by its soname for good, or null with why in the message.
void* OpenLibrary(const char* file, std::string& why);
// The function of that name in a library opened so, or null with why in the message.
void* FindFunction(void* library, const char* name, std::string& why);
template <typename TFunction>
bool TakeFunction(void* library, const char* name, TFunction& to, std::string& why) {
  void* const found = FindFunction(library, name, why);
  to = reinterpret_cast<TFunction>(found);
  return found != nullptr;
}

// Filled by LoadWaylandApi; null until then.
extern TWaylandApi gWl;
extern TXkbApi gXkb;

// Opens both libraries once; false, with why in the message, when either or one of their
// functions is missing. Later calls give the first answer.
bool LoadWaylandApi(std::string& why);

}  // namespace bp

#define wl_display_connect (::bp::gWl.display_connect)
#define wl_display_disconnect (::bp::gWl.display_disconnect)
#define wl_display_get_fd (::bp::gWl.display_get_fd)
#define wl_display_dispatch (::bp::gWl.display_dispatch)
#define wl_display_dispatch_pending (::bp::gWl.display_dispatch_pending)
#define wl_display_roundtrip (::bp::gWl.display_roundtrip)
#define wl_display_flush (::bp::gWl.display_flush)
#define wl_display_prepare_read (::bp::gWl.display_prepare_read)
#define wl_display_read_events (::bp::gWl.display_read_events)
#define wl_display_cancel_read (::bp::gWl.display_cancel_read)
#define wl_display_get_error (::bp::gWl.display_get_error)
#define wl_proxy_marshal_flags (::bp::gWl.proxy_marshal_flags)
#define wl_proxy_add_listener (::bp::gWl.proxy_add_listener)
#define wl_proxy_destroy (::bp::gWl.proxy_destroy)
#define wl_proxy_get_version (::bp::gWl.proxy_get_version)
#define wl_proxy_set_user_data (::bp::gWl.proxy_set_user_data)
#define wl_proxy_get_user_data (::bp::gWl.proxy_get_user_data)
#define wl_proxy_set_queue (::bp::gWl.proxy_set_queue)
#define wl_display_create_queue (::bp::gWl.display_create_queue)
#define wl_event_queue_destroy (::bp::gWl.event_queue_destroy)
#define wl_display_dispatch_queue (::bp::gWl.display_dispatch_queue)
#define wl_display_dispatch_queue_pending (::bp::gWl.display_dispatch_queue_pending)
