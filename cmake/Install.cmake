# SPDX-License-Identifier: MIT
# What `cmake --install` puts in place, and how other projects find it. Included when BP_INSTALL
# is on (by default when this is the top-level project).
#
#   lib/                    libborderpanel_objects      the control framework, in its layers:
#                           libborderpanel_graphics     objects and form descriptions, graphics
#                           libborderpanel_controls     and text, controls and forms
#                           libborderpanel              TBorderPanel
#                           (.a, or with BUILD_SHARED_LIBS .so.MAJOR.MINOR.PATCH, its soname
#                           .so.MAJOR.MINOR, and .so)
#                           libborderpanel_headless.a   the headless backend
#                           libborderpanel_x11.a        the X11 backend (static in every build)
#                           libborderpanel_wayland.a    the Wayland backend, linked beside X11's
#   include/borderpanel/    the public headers (BP_PUBLIC_HEADERS below), at their paths in the
#                           source tree: "framework/forms.h", "component/borderpanel.h"
#   lib/cmake/BorderPanel/  find_package(BorderPanel CONFIG): BorderPanel::framework (its
#                           layers: BorderPanel::framework_objects, _graphics, _controls),
#                           BorderPanel::borderpanel, BorderPanel::platform_headless,
#                           BorderPanel::platform_x11, BorderPanel::platform_wayland (Wayland
#                           or X11, chosen as the program starts) (the names that cmake/Libraries.cmake
#                           gives the targets as aliases too); the tools BorderPanel::formconv and
#                           BorderPanel::embed, and borderpanel_add_form (BorderPanelForms.cmake)
#   bin/formconv, bin/embed the form-description tool and the byte embedder
#   lib/pkgconfig/          borderpanel.pc, borderpanel-headless.pc, borderpanel-x11.pc,
#                           borderpanel-wayland.pc
#   with BP_BUILD_DEMO:
#   bin/borderpanel_demo, share/applications/borderpanel-demo.desktop (made at install time: it
#                           starts the program by its path under the prefix),
#   share/icons/hicolor/<size>/apps/borderpanel-demo.png (16 to 256, the icon's own images)
#
# A program links exactly one backend: each defines CreateDefaultPlatform, and is linked whole
# (cmake/Libraries.cmake), so linking none fails for want of CreateDefaultPlatform and linking two
# fails for having it twice. The pkg-config files say the same in one word per backend,
# -Wl,--whole-archive,-lborderpanel_x11,--no-whole-archive, which pkg-config cannot merge with
# another backend's.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(BP_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/borderpanel)
set(BP_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/BorderPanel)
set(BP_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

set(BP_BACKEND_TARGETS)
foreach(backend ${BP_BACKENDS})
  list(APPEND BP_BACKEND_TARGETS bp_platform_${backend}_archive bp_platform_${backend})
endforeach()

install(TARGETS bp_framework_objects bp_framework_graphics bp_framework_controls bp_framework
                bp_borderpanel ${BP_BACKEND_TARGETS}
        EXPORT BorderPanelTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        INCLUDES DESTINATION ${BP_INCLUDE_DIR})
# The form tools, BorderPanel::formconv and BorderPanel::embed, which borderpanel_add_form runs.
install(TARGETS bp_formconv bp_embed EXPORT BorderPanelTargets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The public headers, each installed at its path in the source tree under include/borderpanel/:
# what a program, or a control of its own, is written against. The rest are the libraries' own
# (where a container's children lie, the inert parts of a control, invariants, text rasterising,
# font files, pixel runs, the bytes of a form description, UTF-8, a backend's insides); no public
# header includes one, and none depends on NDEBUG or defines a macro without the BP_ prefix (the
# tests public_headers_*, which compile exactly this list).
set(BP_PUBLIC_HEADERS
    framework/export.h framework/types.h framework/messages.h framework/events.h
    framework/exceptions.h
    framework/properties.h framework/components.h framework/streaming.h framework/files.h
    framework/resources.h
    framework/platform.h framework/graphics.h framework/canvas.h framework/icons.h
    framework/controls.h framework/control_props.h framework/panels.h framework/buttons.h
    framework/form_host.h framework/forms.h framework/application.h framework/accessible.h
    component/borderpanel.h
    platform/headless/headless.h)
if(BP_BUILD_X11)
  list(APPEND BP_PUBLIC_HEADERS platform/x11/x11platform.h)
endif()
if(BP_BUILD_WAYLAND)
  list(APPEND BP_PUBLIC_HEADERS platform/wayland/wlplatform.h)
endif()
set(BP_INTERNAL_HEADERS
    framework/invariants.h framework/utf8.h framework/stream_format.h framework/pixel_runs.h
    framework/textrender.h framework/fontfiles.h framework/textshape.h
    framework/textrender_faces.h framework/child_grid.h framework/control_parts.h
    framework/layout.h
    platform/x11/x11reader.h platform/x11/x11present.h platform/x11/x11keys.h
    platform/x11/x11wire.h platform/x11/x11icon.h platform/x11/staging_ring.h
    platform/x11/startup_notice.h platform/x11/wmhints.h platform/x11/x11manage.h
    platform/x11/x11scale.h platform/x11/x11screen.h platform/x11/x11atoms.h
    platform/wayland/wlapi.h platform/wayland/wlprotocols.h platform/wayland/wlinternal.h
    platform/wayland/wlpresent.h platform/wayland/wldecor.h platform/wayland/wlscale.h
    platform/win32/dib.h platform/win32/gdishape.h platform/win32/win32dpi.h platform/win32/win32icon.h
    platform/win32/win32frame.h platform/win32/win32accessible.h
    platform/atspi/atspi_bridge.h platform/atspi/dbus_library.h platform/x11/fdwatch.h)
# A header added to the libraries is one or the other.
file(GLOB bp_headers RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/framework/*.h ${PROJECT_SOURCE_DIR}/component/*.h
     ${PROJECT_SOURCE_DIR}/platform/*/*.h)
list(REMOVE_ITEM bp_headers ${BP_PUBLIC_HEADERS} ${BP_INTERNAL_HEADERS} platform/x11/x11platform.h
     platform/wayland/wlplatform.h)
if(bp_headers)
  list(JOIN bp_headers ", " bp_unsorted)
  message(FATAL_ERROR "neither public nor internal in cmake/Install.cmake: ${bp_unsorted}")
endif()
foreach(header ${BP_PUBLIC_HEADERS})
  get_filename_component(dir ${header} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/${header} DESTINATION ${BP_INCLUDE_DIR}/${dir})
endforeach()
# The list for the tests: one header a line, as included.
list(JOIN BP_PUBLIC_HEADERS "\n" bp_public_lines)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/public_headers.txt CONTENT "${bp_public_lines}\n")

# The CMake package.
install(EXPORT BorderPanelTargets NAMESPACE BorderPanel:: DESTINATION ${BP_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/BorderPanelConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/BorderPanelConfig.cmake
                              INSTALL_DESTINATION ${BP_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/BorderPanelConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/BorderPanelConfig.cmake
              ${PROJECT_BINARY_DIR}/BorderPanelConfigVersion.cmake
              ${PROJECT_SOURCE_DIR}/cmake/BorderPanelForms.cmake
        DESTINATION ${BP_CMAKE_DIR})

# pkg-config, with paths relative to the .pc file so that the installed tree may move.
file(RELATIVE_PATH BP_PC_TO_PREFIX ${CMAKE_INSTALL_PREFIX}/${BP_PKGCONFIG_DIR}
     ${CMAKE_INSTALL_PREFIX})
# FreeType, fontconfig and libpng: no installed header includes theirs, so borderpanel.pc names
# them in no Requires line, public or private (pkg-config gives every consumer the include paths
# of both). The archives still need their libraries, as the build found them: the shared ones in
# Libs, and all that a static link of them takes in Libs.private, for `pkg-config --static`.
# Shared libraries of ours name theirs themselves, so a program links only ours, and
# Libs.private says what they link. HarfBuzz and FriBiDi are opened at run time, never linked.
function(bp_pc_dependency_libs out kind)  # kind: "" for the shared libraries, STATIC_ for all
  set(dirs)
  set(libs)
  foreach(dep FONTCONFIG FREETYPE PNG)  # a library before those it needs
    foreach(flag ${${dep}_${kind}LDFLAGS})
      if(flag MATCHES "^-L(.*)")
        list(APPEND dirs ${CMAKE_MATCH_1})
      else()
        list(APPEND libs ${flag})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  if(dirs AND CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES)
    list(REMOVE_ITEM dirs ${CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES})
  endif()
  # Each library once, where it last came: after every library that needs it.
  list(REVERSE libs)
  list(REMOVE_DUPLICATES libs)
  list(REVERSE libs)
  list(TRANSFORM dirs PREPEND -L)
  string(JOIN " " flags ${dirs} ${libs})
  set(${out} "${flags}" PARENT_SCOPE)
endfunction()
if(BP_SHARED)
  set(BP_PC_DEPENDENCY_LIBS "")
  bp_pc_dependency_libs(BP_PC_DEPENDENCY_STATIC_LIBS "")
else()
  bp_pc_dependency_libs(BP_PC_DEPENDENCY_LIBS "")
  bp_pc_dependency_libs(BP_PC_DEPENDENCY_STATIC_LIBS STATIC_)
endif()
foreach(pc borderpanel ${BP_BACKENDS})
  set(name ${pc})
  if(NOT pc STREQUAL "borderpanel")
    set(name borderpanel-${pc})
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/${name}.pc.in ${PROJECT_BINARY_DIR}/pkgconfig/${name}.pc
                 @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${name}.pc DESTINATION ${BP_PKGCONFIG_DIR})
endforeach()

# The demonstration program, its desktop entry and its icon in the sizes of the icon theme,
# taken out of the application icon by iconpng.
if(BP_BUILD_DEMO AND BP_BUILD_X11)
  install(TARGETS bp_demo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The desktop entry starts the program by its installed path, so it is made at install time,
  # for the prefix installed to (`cmake --install --prefix` may give another than configure
  # did). The path is where the program is to run from: DESTDIR, where the tree is put together
  # for packaging, is no part of it.
  set(BP_DESKTOP_ENTRY ${PROJECT_BINARY_DIR}/borderpanel-demo.desktop)
  install(CODE "set(BP_DESKTOP_IN [[${PROJECT_SOURCE_DIR}/resources/borderpanel-demo.desktop.in]])
    set(BP_DESKTOP_OUT [[${BP_DESKTOP_ENTRY}]])
    set(BP_DESKTOP_BINDIR [[${CMAKE_INSTALL_BINDIR}]])
    include([[${PROJECT_SOURCE_DIR}/cmake/DesktopEntry.cmake]])")
  install(FILES ${BP_DESKTOP_ENTRY} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

  set(BP_ICON_PNGS)
  foreach(size 16 32 48 64 128 256)
    set(png ${GEN_DIR}/hicolor/${size}x${size}/borderpanel-demo.png)
    add_custom_command(
      OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${GEN_DIR}/hicolor/${size}x${size}
      COMMAND bp_iconpng ${PROJECT_SOURCE_DIR}/resources/borderpanel.ico ${size} ${png}
      DEPENDS bp_iconpng ${PROJECT_SOURCE_DIR}/resources/borderpanel.ico
      COMMENT "Taking the ${size}x${size} image out of the application icon")
    list(APPEND BP_ICON_PNGS ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(bp_icon_theme_images ALL DEPENDS ${BP_ICON_PNGS})
endif()
