# SPDX-License-Identifier: MIT
# The native Windows program: the Win32 backend, text drawn by GDI, and the icon group and the
# manifest compiled in by windres. Normally cross-built with mingw-w64 (the "windows" preset and
# cmake/mingw-w64-x86_64.cmake) and checked under Wine. CMakeLists.txt includes this file in place
# of its own targets.
#
# FreeType, fontconfig and libpng stay out. GDI draws the text. The icon's one PNG image, the
# 256-pixel one, is for the shell's large views, which read it from the executable's icon group;
# the window icon is made from the bitmap images, so the framework reads the icon without a PNG
# codec here (BP_NO_PNG).
enable_language(RC)

# The libraries export no names for a DLL: the Windows build makes static ones.
if(BUILD_SHARED_LIBS)
  message(FATAL_ERROR "BUILD_SHARED_LIBS is not supported for Windows: its libraries are static")
endif()

# Windows headers: no min/max macros, and the Unicode (W) variants of the API.
add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN UNICODE _UNICODE)

# The framework, the component and the backend (cmake/Libraries.cmake).
include(cmake/Libraries.cmake)

# formconv and embed run during the build, so they are built for the machine doing the build. In a
# cross build a sub-build of this same tree for the host makes them, and x11close for the check
# under Wine.
if(CMAKE_CROSSCOMPILING)
  include(ExternalProject)
  set(HOST_TOOLS_DIR ${PROJECT_BINARY_DIR}/host-tools)
  set(FORMCONV ${HOST_TOOLS_DIR}/formconv)
  set(EMBED ${HOST_TOOLS_DIR}/embed)
  set(X11CLOSE ${HOST_TOOLS_DIR}/x11close)
  cmake_host_system_information(RESULT HOST_CORES QUERY NUMBER_OF_LOGICAL_CORES)
  ExternalProject_Add(bp_host_tools
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${HOST_TOOLS_DIR}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DBP_BUILD_TESTS=OFF -DBP_BUILD_BENCH=OFF
    # Its own -j, away from make's job server, which a command run from a make rule cannot share.
    BUILD_COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS
                  ${CMAKE_COMMAND} --build <BINARY_DIR> --target bp_formconv bp_embed bp_x11close
                  -j ${HOST_CORES}
    BUILD_BYPRODUCTS ${FORMCONV} ${EMBED} ${X11CLOSE}
    INSTALL_COMMAND ""
    # The sub-build decides itself whether a tool's sources changed.
    BUILD_ALWAYS ON)
  set(HOST_TOOLS bp_host_tools ${FORMCONV} ${EMBED})
else()
  add_executable(bp_formconv tools/formconv.cpp)
  set_target_properties(bp_formconv PROPERTIES OUTPUT_NAME formconv)
  target_link_libraries(bp_formconv PRIVATE bp_framework bp_platform_win32)
  add_executable(bp_embed tools/embed.cpp)
  set_target_properties(bp_embed PROPERTIES OUTPUT_NAME embed)
  target_link_libraries(bp_embed PRIVATE bp_framework_objects)
  set(FORMCONV $<TARGET_FILE:bp_formconv>)
  set(EMBED $<TARGET_FILE:bp_embed>)
  set(HOST_TOOLS bp_formconv bp_embed)
endif()

set(GEN_DIR ${PROJECT_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${GEN_DIR})
add_custom_command(
  OUTPUT ${GEN_DIR}/form1.bin
  COMMAND ${FORMCONV} --to-binary ${PROJECT_SOURCE_DIR}/resources/form1.lfm ${GEN_DIR}/form1.bin
  DEPENDS ${HOST_TOOLS} ${PROJECT_SOURCE_DIR}/resources/form1.lfm
  COMMENT "Converting the form description of Form1")
add_custom_command(
  OUTPUT ${GEN_DIR}/form1_data.cpp
  COMMAND ${EMBED} --symbol FormDataForm1 ${GEN_DIR}/form1.bin ${GEN_DIR}/form1_data.cpp
  DEPENDS ${HOST_TOOLS} ${GEN_DIR}/form1.bin)
add_custom_command(
  OUTPUT ${GEN_DIR}/mainicon_data.cpp
  COMMAND ${EMBED} --symbol MainIconData --pieces 82 ${PROJECT_SOURCE_DIR}/resources/borderpanel.ico
          ${GEN_DIR}/mainicon_data.cpp
  DEPENDS ${HOST_TOOLS} ${PROJECT_SOURCE_DIR}/resources/borderpanel.ico)

add_library(bp_demo_form STATIC demo/testunit.cpp demo/startup.cpp ${GEN_DIR}/form1_data.cpp
                                ${GEN_DIR}/mainicon_data.cpp)
target_link_libraries(bp_demo_form PUBLIC bp_borderpanel bp_framework)

# A GUI program (no console window), with the C and C++ runtimes linked in so that it needs no
# DLL beyond the system's own.
add_executable(bp_demo WIN32 demo/main.cpp resources/demo.rc)
set_target_properties(bp_demo PROPERTIES OUTPUT_NAME borderpanel_demo)
target_link_libraries(bp_demo PRIVATE bp_demo_form bp_platform_win32)
target_link_options(bp_demo PRIVATE -static)
# windres looks for the icon and the manifest that demo.rc names in its include path.
target_include_directories(bp_demo PRIVATE ${PROJECT_SOURCE_DIR}/resources)
set_source_files_properties(
  resources/demo.rc PROPERTIES OBJECT_DEPENDS
  "${PROJECT_SOURCE_DIR}/resources/borderpanel.ico;${PROJECT_SOURCE_DIR}/resources/demo.manifest")

# The program's resources and its window, checked under Wine on a private X server. The check's
# helper runs beside the program there: it changes the system colours and minimises and restores
# a window.
if(CMAKE_CROSSCOMPILING)
  add_executable(bp_windows_syscolors tests/windows_syscolors.cpp)
  set_target_properties(bp_windows_syscolors PROPERTIES OUTPUT_NAME windows_syscolors)
  target_link_options(bp_windows_syscolors PRIVATE -static)
  enable_testing()
  add_test(NAME windows_check
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/windows_check.sh
                   $<TARGET_FILE:bp_demo> ${X11CLOSE} ${PROJECT_SOURCE_DIR}/resources
                   ${CMAKE_OBJDUMP} $<TARGET_FILE:bp_windows_syscolors>)
  # 77: a tool the check needs is missing; CTest reports the test as skipped, not passed.
  set_tests_properties(windows_check PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
  # The backend's windows resized, limited, maximised and framed, against a form of the test's
  # own, and the demo's under a window manager.
  add_executable(bp_windows_resize tests/windows_resize.cpp)
  set_target_properties(bp_windows_resize PROPERTIES OUTPUT_NAME windows_resize)
  target_link_libraries(bp_windows_resize PRIVATE bp_platform_win32)
  target_link_options(bp_windows_resize PRIVATE -static)
  add_test(NAME windows_resize
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/windows_resize.sh
                   $<TARGET_FILE:bp_windows_resize> $<TARGET_FILE:bp_demo>
                   $<TARGET_FILE:bp_windows_syscolors>)
  set_tests_properties(windows_resize PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
  # The backend and the demo on a screen of 192 dots per inch, and the demo's manifest.
  add_executable(bp_windows_dpi tests/windows_dpi.cpp)
  set_target_properties(bp_windows_dpi PROPERTIES OUTPUT_NAME windows_dpi)
  target_link_libraries(bp_windows_dpi PRIVATE bp_platform_win32)
  target_link_options(bp_windows_dpi PRIVATE -static)
  add_test(NAME windows_hidpi
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/windows_hidpi.sh $<TARGET_FILE:bp_demo>
                   $<TARGET_FILE:bp_windows_dpi>)
  set_tests_properties(windows_hidpi PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
  # The demo window read as screen readers read it, through its IAccessible objects.
  add_executable(bp_windows_accessible tests/windows_accessible.cpp)
  set_target_properties(bp_windows_accessible PROPERTIES OUTPUT_NAME windows_accessible)
  target_link_libraries(bp_windows_accessible PRIVATE bp_demo_form bp_platform_win32 oleacc
                                                      oleaut32 ole32)
  target_link_options(bp_windows_accessible PRIVATE -static)
  add_test(NAME windows_accessible
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/windows_accessible.sh
                   $<TARGET_FILE:bp_windows_accessible> $<TARGET_FILE:bp_demo>)
  set_tests_properties(windows_accessible PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
  # Captions in many scripts shaped by Uniscribe, from the fonts the text tests use.
  add_executable(bp_windows_scripts tests/windows_scripts.cpp)
  set_target_properties(bp_windows_scripts PROPERTIES OUTPUT_NAME windows_scripts)
  target_link_libraries(bp_windows_scripts PRIVATE bp_borderpanel bp_framework bp_platform_win32)
  target_link_options(bp_windows_scripts PRIVATE -static)
  add_test(NAME windows_scripts
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/windows_scripts.sh
                   $<TARGET_FILE:bp_windows_scripts>
                   ${PROJECT_SOURCE_DIR}/tests/forms/scripts/captions.lfm)
  set_tests_properties(windows_scripts PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
endif()
