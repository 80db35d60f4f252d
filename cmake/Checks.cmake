# SPDX-License-Identifier: MIT
# Tests of the tools, the documentation and the installed package, beside the unit tests.
# Included from the test section of the top-level CMakeLists.txt.

# The command-line tools against good and bad input.
add_test(NAME tools
         COMMAND ${PROJECT_SOURCE_DIR}/tests/tools.sh ${PROJECT_SOURCE_DIR} $<TARGET_FILE:bp_formconv>
                 $<TARGET_FILE:bp_screenshot> $<TARGET_FILE:bp_embed> $<TARGET_FILE:bp_iconmaker>
                 $<TARGET_FILE:bp_iconpng>)

# Every source file names its licence.
add_test(NAME licence_lines COMMAND ${PROJECT_SOURCE_DIR}/tests/licence_lines.sh ${PROJECT_SOURCE_DIR})

# The README's generated sections and its pictures are what the build makes now.
add_test(NAME readme_sections
         COMMAND ${CMAKE_COMMAND} -DMODE=check -DREADME=${PROJECT_SOURCE_DIR}/README.md
                 -DSECTIONS=${README_SECTIONS} -P ${README_SCRIPT})
add_test(NAME readme_pictures
         COMMAND ${PROJECT_SOURCE_DIR}/tests/pictures.sh $<TARGET_FILE:bp_screenshot>
                 ${PROJECT_SOURCE_DIR}/docs)

# The installed package, used by a project of its own through CMake and through pkg-config:
# this build's static libraries and, built apart, shared ones. The source tree used by a project
# of its own as a subdirectory and through FetchContent. A sanitized build would need the
# sanitizer runtime in the consumer too; the plain build tests what is shipped.
if(BP_BUILD_X11 AND NOT BP_SANITIZE)
  if(BP_INSTALL)
    add_test(NAME install COMMAND ${PROJECT_SOURCE_DIR}/tests/install.sh ${PROJECT_BINARY_DIR}
                                  ${PROJECT_SOURCE_DIR} ${CMAKE_CXX_COMPILER})
  endif()
  add_test(NAME install_shared
           COMMAND ${PROJECT_SOURCE_DIR}/tests/install.sh --shared ${PROJECT_BINARY_DIR}/install-shared
                   ${PROJECT_SOURCE_DIR} ${CMAKE_CXX_COMPILER})
  # The library sources, which are all a parent project's build may compile of this project.
  set(bp_library_sources ${BP_FRAMEWORK_OBJECTS_FILES} ${BP_FRAMEWORK_GRAPHICS_FILES}
                         ${BP_FRAMEWORK_CONTROLS_FILES} ${BP_COMPONENT_FILES} ${BP_HEADLESS_FILES}
                         ${BP_X11_FILES} ${BP_WAYLAND_FILES})
  list(FILTER bp_library_sources INCLUDE REGEX "\\.(cpp|c)$")
  # The Wayland protocols' code, as the parent's build generates it in ours.
  list(TRANSFORM bp_library_sources REPLACE "^${PROJECT_BINARY_DIR}/" "")
  list(JOIN bp_library_sources "," bp_library_sources)
  foreach(way subdirectory fetchcontent)
    add_test(NAME consumer_${way}
             COMMAND ${PROJECT_SOURCE_DIR}/tests/consumer.sh ${way} ${PROJECT_SOURCE_DIR}
                     ${CMAKE_CXX_COMPILER} ${bp_library_sources})
  endforeach()
  # Each builds the libraries with two jobs, which CTest counts against its own.
  set_tests_properties(install_shared consumer_subdirectory consumer_fetchcontent
                       PROPERTIES TIMEOUT 900 PROCESSORS 2)
endif()

# Helpers of the desktop smoke test (tests/x11_smoke.sh).
if(BP_BUILD_X11)
  add_executable(bp_x11_icon_check tests/x11_icon_check.cpp)
  target_link_libraries(bp_x11_icon_check PRIVATE bp_framework X11::X11)
  add_executable(bp_x11_hide_show tests/x11_hide_show.cpp tests/x11_observer.cpp)
  target_link_libraries(bp_x11_hide_show PRIVATE bp_borderpanel bp_platform_x11 X11::X11)
endif()
