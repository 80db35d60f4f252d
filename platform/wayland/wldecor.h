// SPDX-License-Identifier: MIT
// libdecor-0, which draws a window's title bar and frame on the client's side, for a compositor
// that offers no decorations of its own (zxdg_decoration_manager_v1: weston, GNOME). It is
// opened with its plugins only when the Wayland backend meets such a compositor, so a program on
// X11, or on a compositor that decorates, loads none of it. Only the types of its header are
// used; its functions are called through the pointers here, as those of the client library are.
#pragma once

// clang-format off
#include "platform/wayland/wlprotocols.h"
#include <libdecor.h>
// clang-format on

#include <string>

namespace bp {

struct TDecorApi {
  libdecor* (*create)(wl_display*, libdecor_interface*);
  void (*unref)(libdecor*);
  libdecor_frame* (*decorate)(libdecor*, wl_surface*, libdecor_frame_interface*, void*);
  void (*frame_unref)(libdecor_frame*);
  void (*frame_set_title)(libdecor_frame*, const char*);
  void (*frame_set_app_id)(libdecor_frame*, const char*);
  void (*frame_set_capabilities)(libdecor_frame*, libdecor_capabilities);
  void (*frame_unset_capabilities)(libdecor_frame*, libdecor_capabilities);
  void (*frame_set_min_content_size)(libdecor_frame*, int, int);
  void (*frame_set_max_content_size)(libdecor_frame*, int, int);
  void (*frame_set_maximized)(libdecor_frame*);
  void (*frame_unset_maximized)(libdecor_frame*);
  void (*frame_set_minimized)(libdecor_frame*);
  void (*frame_map)(libdecor_frame*);
  void (*frame_commit)(libdecor_frame*, libdecor_state*, libdecor_configuration*);
  libdecor_state* (*state_new)(int, int);
  void (*state_free)(libdecor_state*);
  bool (*configuration_get_content_size)(libdecor_configuration*, libdecor_frame*, int*, int*);
  bool (*configuration_get_window_state)(libdecor_configuration*, libdecor_window_state*);
};

// Filled by LoadDecorApi; null until then.
extern TDecorApi gDecor;

// Opens libdecor-0 once (after the client library, whose instance it shares); false, with why in
// the message, when it or one of its functions is missing. Later calls give the first answer.
bool LoadDecorApi(std::string& why);

// The frame's content in state of a window's logical size, committed with a configure of the
// compositor's or, without one (null), for a size the program changed.
void CommitDecorFrame(libdecor_frame* frame, int width, int height,
                      libdecor_configuration* configuration);

}  // namespace bp
