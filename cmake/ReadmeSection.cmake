# SPDX-License-Identifier: MIT
# Sections of README.md that are made from the code, so that they stay true: the property table
# of TBorderPanel (from its table of published properties) and the example program (from its
# source). A section stands between the lines "<!-- NAME: begin -->" and "<!-- NAME: end -->".
# Run as a script:
#   cmake -DMODE=properties -DFORMCONV=<formconv> -DOUTPUT=<fragment> -P ReadmeSection.cmake
#   cmake -DMODE=code -DSOURCE=<file.cpp> -DOUTPUT=<fragment> -P ReadmeSection.cmake
#   cmake -DMODE=check -DREADME=<README.md> -DSECTIONS=<name=fragment,...> -P ReadmeSection.cmake
#   cmake -DMODE=update -DREADME=<README.md> -DSECTIONS=<name=fragment,...> -P ReadmeSection.cmake

# Writes beside the target and renames, so that a failed write leaves the old file whole.
function(replace_file path content)
  set(temp "${path}.tmp-${MODE}")
  file(WRITE "${temp}" "${content}")
  file(RENAME "${temp}" "${path}")
endfunction()

if(MODE STREQUAL "properties")
  execute_process(COMMAND "${FORMCONV}" --list-properties --own --markdown TBorderPanel
                  OUTPUT_VARIABLE fragment RESULT_VARIABLE status ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "formconv --list-properties failed (${status}): ${error}")
  endif()
  replace_file("${OUTPUT}" "${fragment}")
  return()
endif()

if(MODE STREQUAL "code")
  file(READ "${SOURCE}" code)
  # The licence line stays in the source.
  string(REGEX REPLACE "^// SPDX-License-Identifier: [^\n]*\n" "" code "${code}")
  replace_file("${OUTPUT}" "```cpp\n${code}```\n")
  return()
endif()

if(NOT MODE STREQUAL "check" AND NOT MODE STREQUAL "update")
  message(FATAL_ERROR "MODE must be properties, code, check or update, not '${MODE}'")
endif()

file(READ "${README}" readme)
set(stale)
string(REPLACE "," ";" sections "${SECTIONS}")
foreach(section ${sections})
  string(REGEX REPLACE "=.*" "" name "${section}")
  string(REGEX REPLACE "^[^=]*=" "" fragment_file "${section}")
  file(READ "${fragment_file}" fragment)
  set(begin_mark "<!-- ${name}: begin -->\n")
  set(end_mark "<!-- ${name}: end -->")
  string(FIND "${readme}" "${begin_mark}" begin)
  string(FIND "${readme}" "${end_mark}" end)
  if(begin EQUAL -1 OR end EQUAL -1 OR end LESS begin)
    message(FATAL_ERROR "${README}: no section between '<!-- ${name}: begin -->' and "
                        "'<!-- ${name}: end -->'")
  endif()
  string(LENGTH "${begin_mark}" begin_length)
  math(EXPR first "${begin} + ${begin_length}")
  math(EXPR length "${end} - ${first}")
  string(SUBSTRING "${readme}" ${first} ${length} current)
  if(NOT current STREQUAL fragment)
    list(APPEND stale "${name}")
    string(SUBSTRING "${readme}" 0 ${first} head)
    string(SUBSTRING "${readme}" ${end} -1 tail)
    set(readme "${head}${fragment}${tail}")
  endif()
endforeach()

if(NOT stale)
  return()
endif()
if(MODE STREQUAL "check")
  list(JOIN stale ", " names)
  message(FATAL_ERROR "${README}: out of date: ${names} (not what the code says now); to "
                      "update it: cmake --build --preset release --target bp_update_readme")
endif()
replace_file("${README}" "${readme}")
list(JOIN stale ", " names)
message(STATUS "${README}: updated ${names}")
