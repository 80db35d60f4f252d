# SPDX-License-Identifier: MIT
# Performance measurement: the benchmarks (one program, Google Benchmark) and the startup
# measurement, when BP_BUILD_BENCH is on. The benchmarks run on the headless backend; those of presents on a real display
# link the X11 backend beside it (without its CreateDefaultPlatform).
if(BP_BUILD_BENCH AND NOT BP_BUILD_DEMO)
  message(FATAL_ERROR "BP_BUILD_BENCH needs BP_BUILD_DEMO: the benchmarks use the demo's form "
                      "(or give -DBP_BUILD_BENCH=OFF)")
endif()
if(BP_BUILD_BENCH)
  find_package(benchmark QUIET)
endif()
if(BP_BUILD_BENCH AND benchmark_FOUND)
  add_executable(bp_benchmarks bench/bench_growth.cpp bench/bench_growth_floor.cpp
                               bench/bench_paint.cpp bench/bench_pointer.cpp
                               bench/bench_present.cpp bench/bench_present_floor.cpp
                               bench/bench_resize.cpp bench/bench_text.cpp)
  set_target_properties(bp_benchmarks PROPERTIES OUTPUT_NAME benchmarks)
  target_link_libraries(bp_benchmarks PRIVATE bp_demo_form bp_platform_headless benchmark::benchmark)
  if(BP_BUILD_X11)
    target_sources(bp_benchmarks PRIVATE ${BP_X11_BACKEND_FILES})
    target_link_libraries(bp_benchmarks PRIVATE X11::X11 X11::X11_xcb X11::xcb X11::Xext)
    target_compile_definitions(bp_benchmarks PRIVATE BP_BENCH_X11=1)
  endif()
endif()

# The startup measurement (bench/measure-startup.sh): a probe preloaded into the program that
# reports when its first frame is on screen, the launcher that times it from exec and reads the
# peak resident size, and a bare Xlib window to compare with.
if(BP_BUILD_X11 AND BP_BUILD_BENCH)
  add_library(bp_startup_probe MODULE ${PROJECT_SOURCE_DIR}/bench/startup/probe.cpp)
  target_link_libraries(bp_startup_probe PRIVATE ${CMAKE_DL_LIBS})
  add_executable(bp_startup_launch ${PROJECT_SOURCE_DIR}/bench/startup/launch.cpp)
  add_executable(bp_bare_xlib_window ${PROJECT_SOURCE_DIR}/bench/startup/bare_window.cpp)
  add_executable(bp_motion_flood ${PROJECT_SOURCE_DIR}/bench/memory/motion_flood.cpp)
  target_link_libraries(bp_motion_flood PRIVATE X11::X11 X11::Xtst)
  set_target_properties(bp_motion_flood PROPERTIES OUTPUT_NAME motion_flood)
  # The floor of the memory measurement (bench/measure-memory.sh): a bare window with the
  # libraries the demo starts with, linked as the demo links them.
  add_executable(bp_memory_floor ${PROJECT_SOURCE_DIR}/bench/memory/floor_window.cpp)
  target_link_libraries(bp_memory_floor PRIVATE X11::X11 X11::Xext PkgConfig::FREETYPE
                                                PkgConfig::PNG)
  set_target_properties(bp_memory_floor PROPERTIES OUTPUT_NAME memory_floor)
  target_link_options(bp_memory_floor PRIVATE -static-libstdc++ -static-libgcc -Wl,--as-needed)
  target_link_libraries(bp_bare_xlib_window PRIVATE X11::X11)
  set_target_properties(bp_startup_probe PROPERTIES OUTPUT_NAME startup_probe)
  set_target_properties(bp_startup_launch PROPERTIES OUTPUT_NAME startup_launch)
  set_target_properties(bp_bare_xlib_window PROPERTIES OUTPUT_NAME bare_xlib_window)
  # Neither uses the C++ library: it is not loaded, so it adds nothing to the sizes measured.
  target_compile_options(bp_startup_probe PRIVATE -fno-threadsafe-statics -fno-exceptions)
  target_link_options(bp_startup_probe PRIVATE -Wl,--as-needed)
  target_link_options(bp_bare_xlib_window PRIVATE -Wl,--as-needed)
endif()

# The hover measurement (bench/measure-hover.sh): the probe that moves the pointer with XTest and
# reads the panel's face back, and the bare Xlib window that repaints the panel's rectangle on
# motion, the floor to compare with.
if(BP_BUILD_X11 AND BP_BUILD_BENCH AND TARGET X11::Xtst)
  add_executable(bp_hover_latency ${PROJECT_SOURCE_DIR}/bench/hover/latency.cpp)
  target_link_libraries(bp_hover_latency PRIVATE X11::X11 X11::Xtst)
  add_executable(bp_hover_floor ${PROJECT_SOURCE_DIR}/bench/hover/floor_window.cpp)
  target_link_libraries(bp_hover_floor PRIVATE X11::X11 X11::Xext)
  set_target_properties(bp_hover_latency PROPERTIES OUTPUT_NAME hover_latency)
  set_target_properties(bp_hover_floor PROPERTIES OUTPUT_NAME hover_floor)
endif()
