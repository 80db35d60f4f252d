# SPDX-License-Identifier: MIT
# The Wayland measurements' programs (bench/measure-*-wayland.sh): a burst of repaints on the
# backend, and SDL2's window beside the demo's start-up when SDL2's headers are there (libsdl2-dev,
# not among the project's packages: the start-up script says so and measures the demo alone).
# Included from CMakeLists.txt with the benchmarks.

add_executable(bp_wayland_burst ${PROJECT_SOURCE_DIR}/bench/wayland/burst.cpp)
set_target_properties(bp_wayland_burst PROPERTIES OUTPUT_NAME wayland_burst)
target_link_libraries(bp_wayland_burst PRIVATE bp_platform_wayland)

pkg_check_modules(SDL2 QUIET IMPORTED_TARGET sdl2)
if(SDL2_FOUND)
  add_executable(bp_sdl_window ${PROJECT_SOURCE_DIR}/bench/wayland/sdl_window.c)
  set_target_properties(bp_sdl_window PROPERTIES OUTPUT_NAME sdl_window)
  target_link_libraries(bp_sdl_window PRIVATE PkgConfig::SDL2)
endif()
