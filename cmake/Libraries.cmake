# The libraries, each listed file by file. The framework is three static libraries in layers; a
# layer includes the headers of the layers under it and never those above (the test "layers"
# checks every file of every list, and that each file under framework/ is in one):
#
#   framework_objects   objects and their properties, the class registry, form descriptions and
#                       their formats, UTF-8, files, resources, the exceptions
#   framework_graphics  the platform interface, colours, pens, brushes and fonts, the canvas, text,
#                       icons
#   framework_controls  controls and their parts, panels, buttons, forms, the application
#   framework           all three, for what uses the framework as a whole
#
# Above the framework: the component (borderpanel) and the backends (platform_headless,
# platform_x11, platform_win32), which know the framework but not each other. Included by
# CMakeLists.txt and by cmake/Windows.cmake; on Windows GDI draws the text, so the FreeType
# renderer stays out and the backend defines TextRenderer().

set(BP_FRAMEWORK_OBJECTS_FILES
    framework/types.h framework/messages.h framework/events.h framework/invariants.h
    framework/exceptions.h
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
                                          framework/fontfiles.cpp)
endif()
set(BP_FRAMEWORK_CONTROLS_FILES
    framework/child_grid.h framework/child_grid.cpp
    framework/control_parts.h framework/control_parts.cpp
    framework/control_props.h framework/control_props.cpp
    framework/controls.h framework/controls.cpp
    framework/layout.h framework/layout.cpp
    framework/panels.h framework/panels.cpp
    framework/buttons.h framework/buttons.cpp
    framework/form_host.h
    framework/forms.h framework/forms.cpp
    framework/application.h framework/application.cpp)
set(BP_FRAMEWORK_LAYERS objects graphics controls)

set(BP_COMPONENT_FILES
    component/borderpanel.h component/borderpanel.cpp component/borderpanel_input.cpp)
set(BP_HEADLESS_FILES platform/headless/headless.h platform/headless/headless.cpp)
# The X11 backend without its CreateDefaultPlatform (x11default.cpp), which the benchmarks link
# beside the headless backend.
set(BP_X11_BACKEND_FILES
    platform/x11/x11platform.h platform/x11/x11platform.cpp
    platform/x11/x11reader.h platform/x11/x11reader.cpp
    platform/x11/x11present.h platform/x11/x11present.cpp
    platform/x11/x11keys.h platform/x11/x11keys.cpp
    platform/x11/x11wire.h platform/x11/x11wire.cpp
    platform/x11/x11icon.h platform/x11/x11icon.cpp
    platform/x11/staging_ring.h platform/x11/staging_ring.cpp
    platform/x11/startup_notice.h platform/x11/startup_notice.cpp)
set(BP_X11_FILES ${BP_X11_BACKEND_FILES} platform/x11/x11default.cpp)
set(BP_WIN32_FILES platform/win32/dib.h platform/win32/gditext.cpp platform/win32/win32platform.cpp)

foreach(layer ${BP_FRAMEWORK_LAYERS})
  string(TOUPPER ${layer} upper)
  add_library(framework_${layer} STATIC ${BP_FRAMEWORK_${upper}_FILES})
  set_target_properties(framework_${layer} PROPERTIES OUTPUT_NAME borderpanel_${layer})
endforeach()
# The headers are written for C++20; a consumer gets that from the targets.
target_compile_features(framework_objects PUBLIC cxx_std_20)
target_include_directories(framework_objects PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
target_link_libraries(framework_graphics PUBLIC framework_objects)
target_link_libraries(framework_controls PUBLIC framework_graphics)
add_library(framework INTERFACE)
target_link_libraries(framework INTERFACE framework_controls)

if(WIN32)
  # The icon's images are read without a PNG codec (see cmake/Windows.cmake).
  target_compile_definitions(framework_graphics PUBLIC BP_NO_PNG)
else()
  target_link_libraries(framework_graphics PUBLIC PkgConfig::FREETYPE PkgConfig::FONTCONFIG
                                                  PkgConfig::PNG Threads::Threads)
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

add_library(borderpanel STATIC ${BP_COMPONENT_FILES})
target_link_libraries(borderpanel PUBLIC framework_controls)

# Backends: each defines CreateDefaultPlatform, so a program links exactly one. A program links a
# backend's objects whole (Windows' also defines TextRenderer()).
if(WIN32)
  add_library(platform_win32 OBJECT ${BP_WIN32_FILES})
  target_link_libraries(platform_win32 PUBLIC framework_graphics user32 gdi32)
else()
  add_library(platform_headless OBJECT ${BP_HEADLESS_FILES})
  target_link_libraries(platform_headless PUBLIC framework_graphics)
  if(BP_BUILD_X11)
    find_package(X11 REQUIRED)
    add_library(platform_x11 OBJECT ${BP_X11_FILES})
    target_link_libraries(platform_x11 PUBLIC framework_graphics X11::X11 X11::X11_xcb X11::xcb X11::Xext)
  endif()
endif()
