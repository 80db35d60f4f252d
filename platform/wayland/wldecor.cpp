// SPDX-License-Identifier: MIT
#include "platform/wayland/wldecor.h"

#include <algorithm>

namespace bp {

// The functions of libdecor-0, found at run time, are kept in one table that the rest of the
// backend calls through. Load fills a local copy and publishes it here only when complete, and
// LoadDecorApi runs Load at most once and repeats its answer. CommitDecorFrame calls through the
// table without checking it, so a successful LoadDecorApi has to come first.
TDecorApi gDecor{};

namespace {

bool Load(std::string& why) {
  void* const decor = OpenLibrary("libdecor-0.so.0", why);
  if (!decor) return false;
  // The chain below stops at the first function that is not found, with the pointers after it
  // still null; filling a local keeps such a partial table out of gDecor.
  TDecorApi d{};
  const bool ok =
      TakeFunction(decor, "libdecor_new", d.create, why) &&
      TakeFunction(decor, "libdecor_unref", d.unref, why) &&
      TakeFunction(decor, "libdecor_decorate", d.decorate, why) &&
      TakeFunction(decor, "libdecor_frame_unref", d.frame_unref, why) &&
      TakeFunction(decor, "libdecor_frame_set_title", d.frame_set_title, why) &&
      TakeFunction(decor, "libdecor_frame_set_app_id", d.frame_set_app_id, why) &&
      TakeFunction(decor, "libdecor_frame_set_capabilities", d.frame_set_capabilities, why) &&
      TakeFunction(decor, "libdecor_frame_unset_capabilities", d.frame_unset_capabilities, why) &&
      TakeFunction(decor, "libdecor_frame_set_min_content_size", d.frame_set_min_content_size,
                   why) &&
      TakeFunction(decor, "libdecor_frame_set_max_content_size", d.frame_set_max_content_size,
                   why) &&
      TakeFunction(decor, "libdecor_frame_set_maximized", d.frame_set_maximized, why) &&
      TakeFunction(decor, "libdecor_frame_unset_maximized", d.frame_unset_maximized, why) &&
      TakeFunction(decor, "libdecor_frame_set_minimized", d.frame_set_minimized, why) &&
      TakeFunction(decor, "libdecor_frame_map", d.frame_map, why) &&
      TakeFunction(decor, "libdecor_frame_commit", d.frame_commit, why) &&
      TakeFunction(decor, "libdecor_state_new", d.state_new, why) &&
      TakeFunction(decor, "libdecor_state_free", d.state_free, why) &&
      TakeFunction(decor, "libdecor_configuration_get_content_size",
                   d.configuration_get_content_size, why) &&
      TakeFunction(decor, "libdecor_configuration_get_window_state",
                   d.configuration_get_window_state, why);
  if (!ok) {
    why = "libdecor-0.so.0: " + why;
    return false;
  }
  gDecor = d;
  return true;
}

}  // namespace

bool LoadDecorApi(std::string& why) {
  // Declared before the flag because Load writes into it during the flag's one initialisation.
  // Every call overwrites the caller's why, also after a success.
  static std::string gWhy;
  static const bool gLoaded = Load(gWhy);
  why = gWhy;
  return gLoaded;
}

void CommitDecorFrame(libdecor_frame* frame, int width, int height,
                      libdecor_configuration* configuration) {
  // Each side is raised to at least 1, so 0 by 300 is committed as 1 by 300. The state serves this
  // one commit and is freed right after it.
  libdecor_state* const state = gDecor.state_new(std::max(1, width), std::max(1, height));
  gDecor.frame_commit(frame, state, configuration);
  gDecor.state_free(state);
}

}  // namespace bp
