# Performance measurement: the benchmarks of presents on a real display link the X11 backend
# beside the headless one they run everything else on.
if(TARGET benchmarks AND BP_BUILD_X11)
  target_sources(benchmarks PRIVATE ${PROJECT_SOURCE_DIR}/platform/x11/x11platform.cpp
                                    ${PROJECT_SOURCE_DIR}/platform/x11/x11keys.cpp
                                    ${PROJECT_SOURCE_DIR}/platform/x11/x11icon.cpp
                                    ${PROJECT_SOURCE_DIR}/platform/x11/x11wire.cpp)
  target_link_libraries(benchmarks PRIVATE X11::X11 X11::X11_xcb X11::xcb X11::Xext)
  target_compile_definitions(benchmarks PRIVATE BP_BENCH_X11=1)
endif()

# The startup measurement (bench/measure-startup.sh): a probe preloaded into the program that
# reports when its first frame is on screen, the launcher that times it from exec and reads the
# peak resident size, and a bare Xlib window to compare with.
if(BP_BUILD_X11 AND BP_BUILD_BENCH)
  add_library(startup_probe MODULE ${PROJECT_SOURCE_DIR}/bench/startup/probe.cpp)
  target_link_libraries(startup_probe PRIVATE ${CMAKE_DL_LIBS})
  add_executable(startup_launch ${PROJECT_SOURCE_DIR}/bench/startup/launch.cpp)
  add_executable(bare_xlib_window ${PROJECT_SOURCE_DIR}/bench/startup/bare_window.cpp)
  target_link_libraries(bare_xlib_window PRIVATE X11::X11)
  # Neither uses the C++ library: it is not loaded, so it adds nothing to the sizes measured.
  target_compile_options(startup_probe PRIVATE -fno-threadsafe-statics -fno-exceptions)
  target_link_options(startup_probe PRIVATE -Wl,--as-needed)
  target_link_options(bare_xlib_window PRIVATE -Wl,--as-needed)
endif()

# The file of the text renderer's default face, asked of fontconfig once here (the request the
# renderer makes at run time: DejaVu Sans, else the generic sans-serif, regular, upright), so
# that a program opens it without starting fontconfig. Without fc-match the renderer asks
# fontconfig at run time as before.
find_program(BP_FC_MATCH fc-match)
if(BP_FC_MATCH)
  execute_process(COMMAND ${BP_FC_MATCH} -f "%{file}\n%{index}"
                          "DejaVu Sans,sans\\-serif:weight=80:slant=0"
                  OUTPUT_VARIABLE bp_default_face RESULT_VARIABLE bp_fc_status ERROR_QUIET)
  string(REPLACE "\n" ";" bp_default_face "${bp_default_face}")
  list(LENGTH bp_default_face bp_fields)
  if(bp_fc_status EQUAL 0 AND bp_fields EQUAL 2)
    list(GET bp_default_face 0 bp_face_file)
    list(GET bp_default_face 1 bp_face_index)
    if(EXISTS "${bp_face_file}")
      message(STATUS "Default face: ${bp_face_file} (${bp_face_index})")
      set_property(SOURCE ${PROJECT_SOURCE_DIR}/framework/textrender_freetype.cpp APPEND
                   PROPERTY COMPILE_DEFINITIONS BP_DEFAULT_FACE_FILE="${bp_face_file}"
                            BP_DEFAULT_FACE_INDEX=${bp_face_index})
    endif()
  endif()
endif()

# The desktop program keeps only the code and data it reaches: fewer pages of it are read in at
# start-up, and its resident size is smaller.
if(TARGET borderpanel_demo)
  foreach(part framework borderpanel demo_form platform_x11)
    target_compile_options(${part} PRIVATE -ffunction-sections -fdata-sections)
  endforeach()
  target_link_options(borderpanel_demo PRIVATE -Wl,--gc-sections)
endif()
