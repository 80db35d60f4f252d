# SPDX-License-Identifier: MIT
# The unit tests: one program per module, tests/test_<module>.cpp, each linked with what it tests
# and no more, so that a change relinks only the tests that can see it, and a test of a lower
# layer cannot lean unseen on what a higher one registers (the demonstration's classes, its form
# description). Included from the test section of the top-level CMakeLists.txt.

# Time for one test case; the slowest take a few seconds alone, many times that on a loaded
# machine.
set(BP_UNIT_TIMEOUT 300)

set(BP_UNIT_TESTS)
function(bp_unit_test name)
  add_executable(bp_${name} tests/${name}.cpp)
  target_link_libraries(bp_${name} PRIVATE ${ARGN} GTest::gtest_main)
  target_compile_definitions(bp_${name} PRIVATE BP_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             BP_FORM1_BIN="${GEN_DIR}/form1.bin")
  gtest_discover_tests(bp_${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${BP_UNIT_TIMEOUT})
  set(BP_UNIT_TESTS ${BP_UNIT_TESTS} tests/${name}.cpp PARENT_SCOPE)
endfunction()

# Objects and form descriptions.
bp_unit_test(test_utf8 bp_framework_objects)
bp_unit_test(test_components bp_framework_objects)
bp_unit_test(test_files bp_framework_objects)
bp_unit_test(test_resources bp_framework_objects)
bp_unit_test(test_streaming_reader bp_framework_objects)
bp_unit_test(test_streaming_writer bp_framework_objects)
bp_unit_test(test_streaming_text bp_framework_objects)
# Graphics and text.
bp_unit_test(test_graphics bp_framework_graphics)
bp_unit_test(test_pixel_runs bp_framework_graphics)
bp_unit_test(test_canvas bp_framework_graphics)
bp_unit_test(test_canvas_kept bp_framework_graphics)
bp_unit_test(test_text bp_framework_graphics PkgConfig::FONTCONFIG)  # and fontconfig itself
bp_unit_test(test_icons bp_framework_graphics bp_demo_icon)  # and the icon the demo embeds
# Controls and forms, on the headless backend.
bp_unit_test(test_controls bp_framework_controls bp_platform_headless)
bp_unit_test(test_panels bp_framework_controls bp_platform_headless)
bp_unit_test(test_buttons bp_framework_controls bp_platform_headless)
bp_unit_test(test_pointer bp_framework_controls bp_platform_headless)
bp_unit_test(test_forms bp_framework_controls bp_platform_headless)
bp_unit_test(test_form_window bp_framework_controls bp_platform_headless)
bp_unit_test(test_layout bp_framework_controls bp_platform_headless)
bp_unit_test(test_text_scripts bp_framework_controls bp_platform_headless)
# The border panel.
bp_unit_test(test_child_grid bp_borderpanel bp_platform_headless)
bp_unit_test(test_borderpanel_input bp_borderpanel bp_platform_headless)
bp_unit_test(test_borderpanel_keys bp_borderpanel bp_platform_headless)
bp_unit_test(test_borderpanel_paint bp_borderpanel bp_platform_headless)
bp_unit_test(test_text_form bp_borderpanel bp_platform_headless)
# The demonstration form and the program around it.
bp_unit_test(test_demo bp_demo_form bp_platform_headless)
bp_unit_test(test_demo_resize bp_demo_form bp_platform_headless)
bp_unit_test(test_demo_scale bp_demo_form bp_platform_headless)
# The panel's properties against the descriptions that use them, Form1's among them.
bp_unit_test(test_borderpanel bp_demo_form bp_platform_headless)
bp_unit_test(test_borderpanel_streaming bp_demo_form bp_platform_headless)
bp_unit_test(test_form_churn bp_demo_form bp_platform_headless)
bp_unit_test(test_handler_failures bp_demo_form bp_platform_headless)
bp_unit_test(test_accessible bp_demo_form bp_platform_headless)
bp_unit_test(test_soak bp_demo_form bp_platform_headless)

# The public headers beside the window systems' own headers, as a program outside the project
# includes them: the list cmake/Install.cmake installs, compiled by g++ and clang++ after
# <X11/Xlib.h> and by mingw-w64's g++ and clang++ around <windows.h> (tests/public_headers.sh).
set(bp_header_list ${PROJECT_BINARY_DIR}/public_headers.txt)
foreach(check "gcc;x11;g++" "clang;x11;clang++" "mingw;windows;x86_64-w64-mingw32-g++-posix"
              "mingw_clang;windows;clang++;--target=x86_64-w64-mingw32")
  list(POP_FRONT check name kind)
  add_test(NAME public_headers_${name}
           COMMAND ${PROJECT_SOURCE_DIR}/tests/public_headers.sh ${kind} ${bp_header_list}
                   ${PROJECT_SOURCE_DIR} ${check})
  set_tests_properties(public_headers_${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endforeach()

# A test program written but not listed would never be built.
file(GLOB bp_test_sources RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/tests/test_*.cpp)
list(REMOVE_ITEM bp_test_sources ${BP_UNIT_TESTS} tests/test_staging_ring.cpp)
if(bp_test_sources)
  list(JOIN bp_test_sources ", " bp_unlisted)
  message(FATAL_ERROR "not in cmake/Tests.cmake: ${bp_unlisted}")
endif()

# The layers of the libraries: no file includes a header of a layer above its own, and every
# file under framework/ is in a layer (cmake/CheckLayers.cmake). The second run checks the check:
# with the framework's layers given upside down it must find the includes going up.
set(BP_LAYER_NAMES bp_framework_objects bp_framework_graphics bp_framework_controls bp_borderpanel
                   bp_platform_headless bp_platform_x11 bp_platform_wayland bp_platform_win32
                   bp_platform_win32_accessible bp_demo_form)
set(BP_LAYER_FILES_bp_framework_objects ${BP_FRAMEWORK_OBJECTS_FILES})
set(BP_LAYER_FILES_bp_framework_graphics ${BP_FRAMEWORK_GRAPHICS_FILES}
                                      framework/textrender_freetype.cpp)
set(BP_LAYER_FILES_bp_framework_controls ${BP_FRAMEWORK_CONTROLS_FILES})
set(BP_LAYER_FILES_bp_borderpanel ${BP_COMPONENT_FILES})
set(BP_LAYER_FILES_bp_platform_headless ${BP_HEADLESS_FILES})
set(BP_LAYER_FILES_bp_platform_x11 ${BP_X11_FILES})
set(BP_LAYER_FILES_bp_platform_wayland ${BP_WAYLAND_FILES})
list(FILTER BP_LAYER_FILES_bp_platform_wayland EXCLUDE REGEX "^/")  # the generated ones
set(BP_LAYER_FILES_bp_platform_win32 ${BP_WIN32_FILES})
set(BP_LAYER_FILES_bp_platform_win32_accessible ${BP_WIN32_ACCESSIBLE_FILES})
set(BP_LAYER_FILES_bp_demo_form demo/testunit.h demo/testunit.cpp demo/startup.cpp demo/main.cpp)
set(BP_LAYER_BELOW_bp_framework_objects)
set(BP_LAYER_BELOW_bp_framework_graphics bp_framework_objects)
set(BP_LAYER_BELOW_bp_framework_controls bp_framework_objects bp_framework_graphics)
set(bp_framework_layers bp_framework_objects bp_framework_graphics bp_framework_controls)
set(BP_LAYER_BELOW_bp_borderpanel ${bp_framework_layers})
foreach(layer bp_platform_headless bp_platform_x11 bp_platform_win32)
  set(BP_LAYER_BELOW_${layer} bp_framework_objects bp_framework_graphics)
endforeach()
# What the Win32 backend answers screen readers is read from the controls.
set(BP_LAYER_BELOW_bp_platform_win32_accessible ${bp_framework_layers} bp_platform_win32)
# The Wayland backend uses the X11 one's key table and scale conversions.
set(BP_LAYER_BELOW_bp_platform_wayland bp_framework_objects bp_framework_graphics bp_platform_x11)
set(BP_LAYER_BELOW_bp_demo_form ${bp_framework_layers} bp_borderpanel)

function(bp_write_layers file)
  set(text "set(BP_LAYER_NAMES ${BP_LAYER_NAMES})\n")
  foreach(layer ${BP_LAYER_NAMES})
    string(APPEND text "set(BP_LAYER_FILES_${layer} ${BP_LAYER_FILES_${layer}})\n"
                       "set(BP_LAYER_BELOW_${layer} ${BP_LAYER_BELOW_${layer}})\n")
  endforeach()
  file(WRITE ${file} "${text}")
endfunction()
bp_write_layers(${PROJECT_BINARY_DIR}/layers.cmake)
set(BP_LAYER_BELOW_bp_framework_objects bp_framework_graphics bp_framework_controls)
set(BP_LAYER_BELOW_bp_framework_graphics bp_framework_controls)
set(BP_LAYER_BELOW_bp_framework_controls)
bp_write_layers(${PROJECT_BINARY_DIR}/layers_upside_down.cmake)

add_test(NAME layers
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                 -DLAYERS=${PROJECT_BINARY_DIR}/layers.cmake -P
                 ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake)
add_test(NAME layers_check_sees_upward_includes
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                 -DLAYERS=${PROJECT_BINARY_DIR}/layers_upside_down.cmake -P
                 ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake)
# It must fail, and for an include going up, not for a file it cannot read.
set_tests_properties(layers_check_sees_upward_includes PROPERTIES
  PASS_REGULAR_EXPRESSION
  "framework/[a-z_]+\\.(h|cpp) \\(bp_framework_[a-z]+\\) includes framework/[a-z_]+\\.h \\(bp_framework_[a-z]+\\)")

# A burst of X11 presents, most not flushed on their own, shows its last picture once the program
# sleeps in its event loop.
if(BP_BUILD_X11)
  add_executable(bp_x11_present tests/x11_present.cpp)
  target_link_libraries(bp_x11_present PRIVATE bp_platform_x11)
  add_test(NAME x11_present COMMAND ${PROJECT_SOURCE_DIR}/tests/x11_present.sh
                                    $<TARGET_FILE:bp_x11_present>)
  set_tests_properties(x11_present PROPERTIES TIMEOUT 300)
endif()
