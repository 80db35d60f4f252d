# SPDX-License-Identifier: MIT
# The tests of the Wayland backend: the demo under a private headless sway, driven by
# wayland_input on the compositor's virtual pointer and keyboard (their protocols, which Debian
# does not ship, are described in tests/wayland_virtual_*.xml), and the choice of the backend as
# the program starts. Included from the test section of CMakeLists.txt.

set(bp_input_dir ${PROJECT_BINARY_DIR}/generated/wayland_input)
file(MAKE_DIRECTORY ${bp_input_dir})
set(bp_input_sources tests/wayland_input.cpp)
foreach(name wayland_virtual_pointer wayland_virtual_keyboard)
  set(xml ${PROJECT_SOURCE_DIR}/tests/${name}.xml)
  add_custom_command(
    OUTPUT ${bp_input_dir}/${name}-client-protocol.h ${bp_input_dir}/${name}-protocol.c
    COMMAND ${BP_WAYLAND_SCANNER} client-header ${xml} ${bp_input_dir}/${name}-client-protocol.h
    COMMAND ${BP_WAYLAND_SCANNER} private-code ${xml} ${bp_input_dir}/${name}-protocol.c
    DEPENDS ${xml} COMMENT "Generating the ${name} protocol's code")
  list(APPEND bp_input_sources ${bp_input_dir}/${name}-client-protocol.h
                               ${bp_input_dir}/${name}-protocol.c)
endforeach()
add_executable(bp_wayland_input ${bp_input_sources})
set_target_properties(bp_wayland_input PROPERTIES OUTPUT_NAME wayland_input)
target_include_directories(bp_wayland_input PRIVATE ${bp_input_dir})
target_link_libraries(bp_wayland_input PRIVATE PkgConfig::WAYLAND_CLIENT PkgConfig::XKBCOMMON)

add_test(NAME wayland_sway
         COMMAND ${PROJECT_SOURCE_DIR}/tests/wayland_sway.sh $<TARGET_FILE:bp_demo>
                 $<TARGET_FILE:bp_wayland_input> ${PROJECT_SOURCE_DIR}/docs/form1.png)
add_test(NAME wayland_sway_scale2
         COMMAND ${PROJECT_SOURCE_DIR}/tests/wayland_sway.sh --scale 2 $<TARGET_FILE:bp_demo>
                 $<TARGET_FILE:bp_wayland_input> ${PROJECT_SOURCE_DIR}/docs/form1-2x.png)
add_test(NAME wayland_choice
         COMMAND ${PROJECT_SOURCE_DIR}/tests/wayland_choice.sh $<TARGET_FILE:bp_demo>)
# Under weston, which draws no frames: libdecor's title bar above the exact client area.
add_test(NAME wayland_weston
         COMMAND ${PROJECT_SOURCE_DIR}/tests/wayland_weston.sh $<TARGET_FILE:bp_demo>
                 ${PROJECT_SOURCE_DIR}/docs/form1.png)
# The scale rules of the backend, apart from a compositor (none here offers fractions).
add_executable(bp_wayland_scale tests/wayland_scale.cpp)
target_include_directories(bp_wayland_scale PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bp_wayland_scale PRIVATE GTest::gtest_main)
gtest_discover_tests(bp_wayland_scale DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${BP_UNIT_TIMEOUT})

# The loop waits on the descriptors a program watches (a pipe), under weston.
add_executable(bp_wayland_watch tests/wayland_watch.cpp)
set_target_properties(bp_wayland_watch PROPERTIES OUTPUT_NAME wayland_watch)
target_link_libraries(bp_wayland_watch PRIVATE bp_platform_wayland)
add_test(NAME wayland_watch
         COMMAND ${PROJECT_SOURCE_DIR}/tests/wayland_watch.sh $<TARGET_FILE:bp_wayland_watch>)
set_tests_properties(wayland_sway wayland_sway_scale2 wayland_choice wayland_weston wayland_watch
                     PROPERTIES TIMEOUT 300 LABELS wayland)
set_tests_properties(wayland_sway wayland_sway_scale2 PROPERTIES SKIP_RETURN_CODE 77)
