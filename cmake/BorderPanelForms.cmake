# SPDX-License-Identifier: MIT
# Form descriptions built into a program:
#
#   borderpanel_add_form(<target> <file.lfm> [SYMBOL <name>] [NO_REGISTER])
#
# At build time the description is checked (formconv --check: read into live components, every
# error said as FILE:LINE:COLUMN), converted to the binary form and embedded in <target> as the
# bytes <name> (`extern const std::span<const std::string_view> <name>;`, by default FormData
# and the root's class name without its T: FormDataForm1 for TForm1). A source made beside it
# adds the bytes to the program's resource list at start-up, as "FORMDATA" under the root's
# class name, where Application->CreateForm finds the description of its form; NO_REGISTER
# leaves that to the program. Give it the program, or a library whose objects are all linked
# (an object library): a static library's registration may be left out of the link.
#
# The tools are BorderPanel::formconv and BorderPanel::embed: in this project's own build its
# tool targets, in the installed package the imported ones.

# The root's class, read when the project is configured (and again when the file changes).
function(_borderpanel_form_class file out)
  file(STRINGS ${file} heads REGEX "^[ \t]*(object|inherited|inline)[ \t]" LIMIT_COUNT 1)
  string(REGEX MATCH "^[ \t]*[A-Za-z]+[ \t]+([A-Za-z_][A-Za-z0-9_]*[ \t]*:[ \t]*)?([A-Za-z_][A-Za-z0-9_]*)"
               head "${heads}")
  if(NOT CMAKE_MATCH_2)
    message(FATAL_ERROR "borderpanel_add_form: ${file} does not start with 'object Name: TClass'")
  endif()
  set(${out} ${CMAKE_MATCH_2} PARENT_SCOPE)
endfunction()

# A tool's file, and what a command that runs it depends on: the target itself when it is
# built here, so that it is built first; the file of an imported one.
function(_borderpanel_form_tool name file_out depends_out)
  if(NOT TARGET BorderPanel::${name})
    message(FATAL_ERROR "borderpanel_add_form: no target BorderPanel::${name}; "
                        "find_package(BorderPanel) makes it")
  endif()
  get_target_property(imported BorderPanel::${name} IMPORTED)
  get_target_property(aliased BorderPanel::${name} ALIASED_TARGET)
  set(${file_out} $<TARGET_FILE:BorderPanel::${name}> PARENT_SCOPE)
  if(imported)
    set(${depends_out} $<TARGET_FILE:BorderPanel::${name}> PARENT_SCOPE)
  else()
    set(${depends_out} ${aliased} PARENT_SCOPE)
  endif()
endfunction()

function(borderpanel_add_form target file)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "NO_REGISTER" "SYMBOL" "")
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "borderpanel_add_form: unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT TARGET ${target})
    message(FATAL_ERROR "borderpanel_add_form: no target ${target}")
  endif()
  get_filename_component(file ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "borderpanel_add_form: no file ${file}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  _borderpanel_form_class(${file} class)
  set(symbol ${ARG_SYMBOL})
  if(NOT symbol)
    string(REGEX REPLACE "^[Tt]" "" bare ${class})
    set(symbol FormData${bare})
  endif()
  if(NOT symbol MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    message(FATAL_ERROR "borderpanel_add_form: SYMBOL ${symbol} is no C++ identifier")
  endif()

  # A description the directory already builds for another target gets a folder of its own
  # for this one: the same output of two targets' commands would be made twice at once.
  get_filename_component(stem ${file} NAME_WE)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/generated)
  get_property(made DIRECTORY PROPERTY _BORDERPANEL_FORMS)
  if(${file} IN_LIST made)
    set(dir ${dir}/${target})
  endif()
  set_property(DIRECTORY APPEND PROPERTY _BORDERPANEL_FORMS ${file})
  file(MAKE_DIRECTORY ${dir})

  _borderpanel_form_tool(formconv formconv formconv_depends)
  _borderpanel_form_tool(embed embed embed_depends)
  file(RELATIVE_PATH shown ${CMAKE_SOURCE_DIR} ${file})
  add_custom_command(
    OUTPUT ${dir}/${stem}.bin ${dir}/${stem}_data.cpp
    COMMAND ${formconv} --check ${file}
    COMMAND ${formconv} --to-binary ${file} ${dir}/${stem}.bin
    COMMAND ${embed} --symbol ${symbol} ${dir}/${stem}.bin ${dir}/${stem}_data.cpp
    DEPENDS ${file} ${formconv_depends} ${embed_depends}
    COMMENT "Checking, converting and embedding the form description ${shown}"
    VERBATIM)
  target_sources(${target} PRIVATE ${dir}/${stem}_data.cpp)
  if(NOT ARG_NO_REGISTER)
    file(CONFIGURE OUTPUT ${dir}/${stem}_register.cpp CONTENT [[
// Made by borderpanel_add_form: the description of @class@ in the resource list at start-up.
#include <span>
#include <string_view>

#include "framework/resources.h"

extern const std::span<const std::string_view> @symbol@;

namespace {
const bool kRegistered = [] {
  bp::GlobalResources().Add("@class@", "FORMDATA", @symbol@, bp::TResourceBytes::Static);
  return true;
}();
}  // namespace
]] @ONLY)
    target_sources(${target} PRIVATE ${dir}/${stem}_register.cpp)
  endif()
endfunction()
