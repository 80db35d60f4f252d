# SPDX-License-Identifier: MIT
# Run by `cmake --install` (cmake/Install.cmake): writes the demo's desktop entry BP_DESKTOP_OUT
# from BP_DESKTOP_IN, its Exec the program's path under the prefix being installed to,
# CMAKE_INSTALL_PREFIX, and BP_DESKTOP_BINDIR (relative to the prefix, or absolute).
#
# Exec is written as desktop entries must write it: a path of plain characters as it is,
# any other in double quotes, where `"`, `` ` ``, `$` and `\` are escaped by a backslash, that
# backslash written twice as the file's strings ask; `%` is written `%%` either way.
if(IS_ABSOLUTE "${BP_DESKTOP_BINDIR}")
  set(exec "${BP_DESKTOP_BINDIR}/borderpanel_demo")
else()
  set(exec "${CMAKE_INSTALL_PREFIX}/${BP_DESKTOP_BINDIR}/borderpanel_demo")
endif()
if(exec MATCHES "[\n\r\t]")
  message(FATAL_ERROR "the desktop entry cannot start a program from a path with a line break "
                      "or a tab in it: ${exec}")
endif()
string(REPLACE "%" "%%" exec "${exec}")
if(NOT exec MATCHES "^[A-Za-z0-9/._+%-]+$")
  string(REPLACE "\\" "\\\\\\\\" exec "${exec}")
  foreach(c "\"" "`" "$")
    string(REPLACE "${c}" "\\\\${c}" exec "${exec}")
  endforeach()
  set(exec "\"${exec}\"")
endif()
set(BP_DEMO_EXEC "${exec}")
configure_file("${BP_DESKTOP_IN}" "${BP_DESKTOP_OUT}" @ONLY)
