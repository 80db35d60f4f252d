# SPDX-License-Identifier: MIT
# The libraries, each listed file by file. The framework is three libraries in layers; a layer
# includes the headers of the layers under it and never those above (the test "layers" checks
# every file of every list, and that each file under framework/ is in one):
#
#   bp_framework_objects   objects and their properties, the class registry, form descriptions
#                          and their formats, UTF-8, files, resources, the exceptions
#   bp_framework_graphics  the platform interface, colours, pens, brushes and fonts, the canvas,
#                          text, icons
#   bp_framework_controls  controls and their parts, panels, buttons, forms, the application
#   bp_framework           all three, for what uses the framework as a whole
#
# Above the framework: the component (bp_borderpanel) and the backends (bp_platform_headless,
# bp_platform_x11, bp_platform_win32), which know the framework but not each other. Included by
# CMakeLists.txt and by cmake/Windows.cmake; on Windows GDI draws the text, so the FreeType
# renderer stays out and the backend defines TextRenderer().
#
# The framework and the component are static libraries, or shared ones when BUILD_SHARED_LIBS
# is on (libborderpanel*.so.MAJOR.MINOR). Each is also known by the name the installed package
# gives it, BorderPanel::<name>, so that a project that adds this one as a subdirectory links
# the same names as one that finds it installed.

set(BP_FRAMEWORK_OBJECTS_FILES
    framework/export.h framework/types.h framework/messages.h framework/events.h
    framework/invariants.h framework/exceptions.h
    framework/utf8.h framework/utf8.cpp
    framework/properties.h framework/properties.cpp
    framework/components.h framework/components.cpp
    framework/streaming.h framework/streaming_reader.cpp framework/streaming_writer.cpp
    framework/streaming_text.cpp
    framework/stream_format.h framework/stream_format.cpp
    framework/files.h framework/files.cpp
    framework/resources.h framework/resources.cpp)
set(BP_FRAMEWORK_GRAPHICS_FILES
    framework/platform.h framework/platform.cpp
    framework/graphics.h framework/graphics.cpp
    framework/pixel_runs.h framework/pixel_runs.cpp
    framework/canvas.h framework/canvas.cpp
    framework/textrender.h
    framework/icons.h framework/icons.cpp)
if(NOT WIN32)
  list(APPEND BP_FRAMEWORK_GRAPHICS_FILES framework/textrender_freetype.cpp framework/fontfiles.h
                                          framework/fontfiles.cpp framework/textrender_faces.h
                                          framework/textshape.h framework/textshape.cpp)
endif()
set(BP_FRAMEWORK_CONTROLS_FILES
    framework/child_grid.h framework/child_grid.cpp
    framework/control_paint.cpp
    framework/control_parts.h framework/control_parts.cpp
    framework/control_props.h framework/control_props.cpp
    framework/controls.h framework/controls.cpp
    framework/layout.h framework/layout.cpp
    framework/panels.h framework/panels.cpp
    framework/buttons.h framework/buttons.cpp
    framework/form_host.h
    framework/forms.h framework/forms.cpp
    framework/application.h framework/application.cpp
    framework/accessible.h framework/accessible.cpp)
set(BP_FRAMEWORK_LAYERS objects graphics controls)

set(BP_COMPONENT_FILES
    component/borderpanel.h component/borderpanel.cpp component/borderpanel_input.cpp)
set(BP_HEADLESS_FILES platform/headless/headless.h platform/headless/headless.cpp)
# The X11 backend without its CreateDefaultPlatform (x11default.cpp), which the benchmarks link
# beside the headless backend.
set(BP_X11_BACKEND_FILES
    platform/x11/x11platform.h platform/x11/x11platform.cpp platform/x11/x11atoms.h
    platform/x11/x11reader.h platform/x11/x11reader.cpp
    platform/x11/fdwatch.h platform/x11/fdwatch.cpp
    platform/x11/x11present.h platform/x11/x11present.cpp
    platform/x11/x11keys.h platform/x11/x11keys.cpp
    platform/x11/x11wire.h platform/x11/x11wire.cpp
    platform/x11/x11icon.h platform/x11/x11icon.cpp platform/x11/x11icon_send.cpp
    platform/x11/x11manage.h platform/x11/x11manage.cpp
    platform/x11/wmhints.h platform/x11/wmhints.cpp
    platform/x11/x11scale.h platform/x11/x11scale.cpp
    platform/x11/x11screen.h platform/x11/x11screen.cpp
    platform/x11/staging_ring.h platform/x11/staging_ring.cpp
    platform/x11/startup_notice.h platform/x11/startup_notice.cpp)
set(BP_X11_FILES ${BP_X11_BACKEND_FILES} platform/x11/x11default.cpp)
# The Wayland backend, beside X11's: it defines CreateWaylandPlatform, which X11's
# CreateDefaultPlatform takes when the program starts under a compositor (x11default.cpp), and
# uses X11's key table and scale conversions. Its protocols are generated (below).
set(BP_WAYLAND_FILES
    platform/wayland/wlapi.h platform/wayland/wlapi.cpp
    platform/wayland/wlprotocols.h
    platform/wayland/wlplatform.h platform/wayland/wlplatform.cpp
    platform/wayland/wlinternal.h
    platform/wayland/wlwindow.cpp
    platform/wayland/wlinput.cpp
    platform/wayland/wlpresent.h platform/wayland/wlpresent.cpp
    platform/wayland/wldecor.h platform/wayland/wldecor.cpp
    platform/wayland/wlscale.h)
set(BP_WIN32_FILES
    platform/win32/dib.h platform/win32/gditext.cpp platform/win32/gdishape.h
    platform/win32/gdishape.cpp platform/win32/win32platform.cpp
    platform/win32/win32dpi.h platform/win32/win32dpi.cpp platform/win32/win32icon.h
    platform/win32/win32icon.cpp platform/win32/win32frame.h platform/win32/win32frame.cpp
    platform/win32/win32accessible.h)
# The backend's answers to screen readers, which read the controls' accessibility model.
set(BP_WIN32_ACCESSIBLE_FILES platform/win32/win32accessible.cpp)

# Shared libraries find one another beside themselves, wherever the installed tree is moved. The
# ABI may change with every minor version before 1.0, so the soname names both numbers. Every
# name is hidden but what the public headers mark BP_API (framework/export.h); static libraries
# are compiled the same way, where it changes nothing.
if(BUILD_SHARED_LIBS)
  set(BP_SHARED ON)
else()
  set(BP_SHARED OFF)
endif()
set(BP_LIBRARY_PROPERTIES VERSION ${PROJECT_VERSION}
                          SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}
                          POSITION_INDEPENDENT_CODE ${BP_SHARED} INSTALL_RPATH $ORIGIN
                          CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

foreach(layer ${BP_FRAMEWORK_LAYERS})
  string(TOUPPER ${layer} upper)
  add_library(bp_framework_${layer} ${BP_FRAMEWORK_${upper}_FILES})
  set_target_properties(bp_framework_${layer} PROPERTIES OUTPUT_NAME borderpanel_${layer}
                        EXPORT_NAME framework_${layer} ${BP_LIBRARY_PROPERTIES})
  add_library(BorderPanel::framework_${layer} ALIAS bp_framework_${layer})
endforeach()
# The headers are written for C++20; a consumer gets that from the targets.
target_compile_features(bp_framework_objects PUBLIC cxx_std_20)
target_include_directories(bp_framework_objects PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
target_link_libraries(bp_framework_graphics PUBLIC bp_framework_objects)
target_link_libraries(bp_framework_controls PUBLIC bp_framework_graphics)
add_library(bp_framework INTERFACE)
set_target_properties(bp_framework PROPERTIES EXPORT_NAME framework)
target_link_libraries(bp_framework INTERFACE bp_framework_controls)
add_library(BorderPanel::framework ALIAS bp_framework)

if(WIN32)
  # The icon's images are read without a PNG codec (see cmake/Windows.cmake).
  target_compile_definitions(bp_framework_graphics PUBLIC BP_NO_PNG)
else()
  # No header of the framework includes theirs: a shared library keeps them to itself, a static
  # one hands them on to the link of the program.
  target_link_libraries(bp_framework_graphics PRIVATE PkgConfig::FREETYPE PkgConfig::FONTCONFIG
                                                      PkgConfig::PNG)
  # HarfBuzz and FriBiDi are opened at run time when a string first needs shaping
  # (textshape.h): only their headers are needed here, and nothing of them is linked.
  target_include_directories(bp_framework_graphics PRIVATE ${HARFBUZZ_INCLUDE_DIRS}
                                                           ${FRIBIDI_INCLUDE_DIRS})
  target_link_libraries(bp_framework_graphics PUBLIC Threads::Threads)
  # The file of the text renderer's default face, asked of fontconfig once here (the request the
  # renderer makes at run time: DejaVu Sans, else the generic sans-serif, regular, upright), so
  # that a program opens it without starting fontconfig. Without fc-match the renderer asks
  # fontconfig at run time as before. The file that finds faces (fontfiles.cpp) is given it.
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
        set_property(SOURCE framework/fontfiles.cpp APPEND
                     PROPERTY COMPILE_DEFINITIONS BP_DEFAULT_FACE_FILE="${bp_face_file}"
                              BP_DEFAULT_FACE_INDEX=${bp_face_index})
      endif()
    endif()
  endif()
endif()

add_library(bp_borderpanel ${BP_COMPONENT_FILES})
set_target_properties(bp_borderpanel PROPERTIES OUTPUT_NAME borderpanel EXPORT_NAME borderpanel
                      ${BP_LIBRARY_PROPERTIES})
target_link_libraries(bp_borderpanel PUBLIC bp_framework_controls)
add_library(BorderPanel::borderpanel ALIAS bp_borderpanel)

# Backends: each defines CreateDefaultPlatform, so a program links exactly one. A backend is a
# static library linked whole, also beside shared libraries (then position-independent): its one
# job is to define that function, which nothing in the program names before the framework does,
# so linking none fails for want of CreateDefaultPlatform and linking two fails for having it
# twice, rather than one being picked quietly by link order or, among shared libraries, by load
# order. bp_platform_<name> (BorderPanel::platform_<name>) is what programs link: its archive,
# bp_platform_<name>_archive, whole.
if(WIN32)
  # Windows' also defines TextRenderer().
  add_library(bp_platform_win32 OBJECT ${BP_WIN32_FILES} ${BP_WIN32_ACCESSIBLE_FILES})
  # COM and oleacc are loaded at run time, when a screen reader first asks (win32accessible.cpp).
  target_link_libraries(bp_platform_win32 PUBLIC bp_framework_controls user32 gdi32 usp10)
  add_library(BorderPanel::platform_win32 ALIAS bp_platform_win32)
else()
  set(BP_BACKENDS headless)
  if(BP_BUILD_X11)
    find_package(X11 REQUIRED)
    list(APPEND BP_BACKENDS x11)
  endif()
  if(BP_BUILD_WAYLAND)
    include(cmake/Wayland.cmake)  # the protocols' code, BP_WAYLAND_GENERATED
    list(APPEND BP_BACKENDS wayland)
    list(APPEND BP_WAYLAND_FILES ${BP_WAYLAND_GENERATED})
  endif()
  foreach(backend ${BP_BACKENDS})
    string(TOUPPER ${backend} upper)
    set(archive bp_platform_${backend}_archive)
    add_library(${archive} STATIC ${BP_${upper}_FILES})
    set_target_properties(${archive} PROPERTIES OUTPUT_NAME borderpanel_${backend}
                          EXPORT_NAME platform_${backend}_archive
                          POSITION_INDEPENDENT_CODE ${BP_SHARED})
    target_link_libraries(${archive} PUBLIC bp_framework_graphics)
    add_library(bp_platform_${backend} INTERFACE)
    set_target_properties(bp_platform_${backend} PROPERTIES EXPORT_NAME platform_${backend})
    # The export does not rename targets inside $<LINK_LIBRARY>, so the installed name is
    # spelled out.
    target_link_libraries(
      bp_platform_${backend}
      INTERFACE "$<BUILD_INTERFACE:$<LINK_LIBRARY:WHOLE_ARCHIVE,${archive}>>"
                "$<INSTALL_INTERFACE:$<LINK_LIBRARY:WHOLE_ARCHIVE,BorderPanel::platform_${backend}_archive>>"
                bp_framework)
    add_library(BorderPanel::platform_${backend} ALIAS bp_platform_${backend})
    add_library(BorderPanel::platform_${backend}_archive ALIAS ${archive})
  endforeach()
  if(BP_BUILD_X11)
    target_link_libraries(bp_platform_x11_archive PUBLIC X11::X11 X11::X11_xcb X11::xcb X11::Xext)
  endif()
  if(BP_BUILD_WAYLAND)
    # The client library, xkbcommon and libdecor are opened at run time (wlapi.h, wldecor.h):
    # only their headers are used here. A program that links the backend has X11's beside it.
    target_include_directories(bp_platform_wayland_archive
                               PRIVATE $<BUILD_INTERFACE:${BP_WAYLAND_GENERATED_DIR}>
                                       ${WAYLAND_CLIENT_INCLUDE_DIRS} ${XKBCOMMON_INCLUDE_DIRS}
                                       ${LIBDECOR_INCLUDE_DIRS})
    target_link_libraries(bp_platform_wayland_archive PUBLIC ${CMAKE_DL_LIBS})
    target_link_libraries(bp_platform_wayland INTERFACE bp_platform_x11)
  endif()
endif()
