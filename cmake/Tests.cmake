# The unit tests: one program per module, tests/test_<module>.cpp, each linked with what it tests
# and no more, so that a change relinks only the tests that can see it, and a test of a lower
# layer cannot lean unseen on what a higher one registers (the demonstration's classes, its form
# description). Included from the test section of the top-level CMakeLists.txt.

# Time for one test case; the slowest take a few seconds alone, many times that on a loaded
# machine.
set(BP_UNIT_TIMEOUT 300)

set(BP_UNIT_TESTS)
function(bp_unit_test name)
  add_executable(${name} tests/${name}.cpp)
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE BP_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             BP_FORM1_BIN="${GEN_DIR}/form1.bin")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${BP_UNIT_TIMEOUT})
  set(BP_UNIT_TESTS ${BP_UNIT_TESTS} tests/${name}.cpp PARENT_SCOPE)
endfunction()

# Objects and form descriptions.
bp_unit_test(test_utf8 framework_objects)
bp_unit_test(test_components framework_objects)
bp_unit_test(test_files framework_objects)
bp_unit_test(test_resources framework_objects)
bp_unit_test(test_streaming_reader framework_objects)
bp_unit_test(test_streaming_writer framework_objects)
bp_unit_test(test_streaming_text framework_objects)
# Graphics and text.
bp_unit_test(test_graphics framework_graphics)
bp_unit_test(test_pixel_runs framework_graphics)
bp_unit_test(test_canvas framework_graphics)
bp_unit_test(test_text framework_graphics)
bp_unit_test(test_icons framework_graphics demo_icon)  # and the icon the demo embeds
# Controls and forms, on the headless backend.
bp_unit_test(test_controls framework_controls platform_headless)
bp_unit_test(test_panels framework_controls platform_headless)
bp_unit_test(test_buttons framework_controls platform_headless)
bp_unit_test(test_pointer framework_controls platform_headless)
bp_unit_test(test_forms framework_controls platform_headless)
bp_unit_test(test_form_window framework_controls platform_headless)
bp_unit_test(test_layout framework_controls platform_headless)
# The border panel.
bp_unit_test(test_child_grid borderpanel platform_headless)
bp_unit_test(test_borderpanel_input borderpanel platform_headless)
bp_unit_test(test_borderpanel_keys borderpanel platform_headless)
bp_unit_test(test_borderpanel_paint borderpanel platform_headless)
# The demonstration form and the program around it.
bp_unit_test(test_demo demo_form platform_headless)
bp_unit_test(test_demo_resize demo_form platform_headless)
# The panel's properties against the descriptions that use them, Form1's among them.
bp_unit_test(test_borderpanel demo_form platform_headless)
bp_unit_test(test_form_churn demo_form platform_headless)
bp_unit_test(test_handler_failures demo_form platform_headless)
bp_unit_test(test_soak demo_form platform_headless)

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
set(BP_LAYER_NAMES framework_objects framework_graphics framework_controls borderpanel
                   platform_headless platform_x11 platform_win32 demo_form)
set(BP_LAYER_FILES_framework_objects ${BP_FRAMEWORK_OBJECTS_FILES})
set(BP_LAYER_FILES_framework_graphics ${BP_FRAMEWORK_GRAPHICS_FILES}
                                      framework/textrender_freetype.cpp)
set(BP_LAYER_FILES_framework_controls ${BP_FRAMEWORK_CONTROLS_FILES})
set(BP_LAYER_FILES_borderpanel ${BP_COMPONENT_FILES})
set(BP_LAYER_FILES_platform_headless ${BP_HEADLESS_FILES})
set(BP_LAYER_FILES_platform_x11 ${BP_X11_FILES})
set(BP_LAYER_FILES_platform_win32 ${BP_WIN32_FILES})
set(BP_LAYER_FILES_demo_form demo/testunit.h demo/testunit.cpp demo/startup.cpp demo/main.cpp)
set(BP_LAYER_BELOW_framework_objects)
set(BP_LAYER_BELOW_framework_graphics framework_objects)
set(BP_LAYER_BELOW_framework_controls framework_objects framework_graphics)
set(bp_framework framework_objects framework_graphics framework_controls)
set(BP_LAYER_BELOW_borderpanel ${bp_framework})
foreach(layer platform_headless platform_x11 platform_win32)
  set(BP_LAYER_BELOW_${layer} framework_objects framework_graphics)
endforeach()
set(BP_LAYER_BELOW_demo_form ${bp_framework} borderpanel)

function(bp_write_layers file)
  set(text "set(BP_LAYER_NAMES ${BP_LAYER_NAMES})\n")
  foreach(layer ${BP_LAYER_NAMES})
    string(APPEND text "set(BP_LAYER_FILES_${layer} ${BP_LAYER_FILES_${layer}})\n"
                       "set(BP_LAYER_BELOW_${layer} ${BP_LAYER_BELOW_${layer}})\n")
  endforeach()
  file(WRITE ${file} "${text}")
endfunction()
bp_write_layers(${PROJECT_BINARY_DIR}/layers.cmake)
set(BP_LAYER_BELOW_framework_objects framework_graphics framework_controls)
set(BP_LAYER_BELOW_framework_graphics framework_controls)
set(BP_LAYER_BELOW_framework_controls)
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
  "framework/[a-z_]+\\.(h|cpp) \\(framework_[a-z]+\\) includes framework/[a-z_]+\\.h \\(framework_[a-z]+\\)")
