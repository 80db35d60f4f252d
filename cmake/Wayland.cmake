# SPDX-License-Identifier: MIT
# The Wayland protocols the backend speaks, made into C by wayland-scanner at build time from the
# XML that wayland-protocols and libwayland install: the client headers of the extensions, and
# the interfaces of all, the core ones too (the client library is opened at run time, so its own
# copies are not linked). Sets BP_WAYLAND_GENERATED (the sources) and BP_WAYLAND_GENERATED_DIR.
# Included by cmake/Libraries.cmake.

enable_language(C)
pkg_check_modules(WAYLAND_CLIENT IMPORTED_TARGET wayland-client)
pkg_check_modules(WAYLAND_SCANNER wayland-scanner)
pkg_check_modules(WAYLAND_PROTOCOLS wayland-protocols>=1.31)
pkg_check_modules(XKBCOMMON IMPORTED_TARGET xkbcommon)
# The frames of windows where the compositor draws none; only its header is used here.
pkg_check_modules(LIBDECOR libdecor-0)
if(NOT (WAYLAND_CLIENT_FOUND AND WAYLAND_SCANNER_FOUND AND WAYLAND_PROTOCOLS_FOUND
        AND XKBCOMMON_FOUND AND LIBDECOR_FOUND))
  message(FATAL_ERROR "the Wayland backend needs libwayland-dev, libwayland-bin, wayland-protocols "
                      "(1.31 or later), libxkbcommon-dev and libdecor-0-dev "
                      "(scripts/install-deps.sh --demo), or give -DBP_BUILD_WAYLAND=OFF")
endif()
pkg_get_variable(BP_WAYLAND_SCANNER wayland-scanner wayland_scanner)
pkg_get_variable(BP_WAYLAND_CORE_DIR wayland-scanner pkgdatadir)
pkg_get_variable(BP_WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)

set(BP_WAYLAND_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated/wayland)
file(MAKE_DIRECTORY ${BP_WAYLAND_GENERATED_DIR})
set(BP_WAYLAND_GENERATED)
# name;xml: the core protocol's header is libwayland's own.
foreach(protocol "wayland;${BP_WAYLAND_CORE_DIR}/wayland.xml"
                 "xdg-shell;${BP_WAYLAND_PROTOCOLS_DIR}/stable/xdg-shell/xdg-shell.xml"
                 "viewporter;${BP_WAYLAND_PROTOCOLS_DIR}/stable/viewporter/viewporter.xml"
                 "fractional-scale-v1;${BP_WAYLAND_PROTOCOLS_DIR}/staging/fractional-scale/fractional-scale-v1.xml"
                 "xdg-decoration-unstable-v1;${BP_WAYLAND_PROTOCOLS_DIR}/unstable/xdg-decoration/xdg-decoration-unstable-v1.xml")
  list(POP_FRONT protocol name xml)
  set(code ${BP_WAYLAND_GENERATED_DIR}/${name}-protocol.c)
  set(outputs ${code})
  set(commands COMMAND ${BP_WAYLAND_SCANNER} private-code ${xml} ${code})
  if(NOT name STREQUAL "wayland")
    set(header ${BP_WAYLAND_GENERATED_DIR}/${name}-client-protocol.h)
    list(APPEND outputs ${header})
    list(APPEND commands COMMAND ${BP_WAYLAND_SCANNER} client-header ${xml} ${header})
    list(APPEND BP_WAYLAND_GENERATED ${header})
  endif()
  add_custom_command(OUTPUT ${outputs} ${commands} DEPENDS ${xml}
                     COMMENT "Generating the ${name} protocol's code")
  list(APPEND BP_WAYLAND_GENERATED ${code})
endforeach()
set_source_files_properties(${BP_WAYLAND_GENERATED} PROPERTIES GENERATED ON)
