# The property table of TBorderPanel in README.md, kept equal to what the class's own table of
# published properties says. Run as a script:
#   cmake -DMODE=generate -DFORMCONV=<formconv> -DOUTPUT=<fragment.md> -P ReadmeTable.cmake
#   cmake -DMODE=check -DREADME=<README.md> -DFRAGMENT=<fragment.md> -P ReadmeTable.cmake
#   cmake -DMODE=update -DREADME=<README.md> -DFRAGMENT=<fragment.md> -P ReadmeTable.cmake
# The table stands in the README between the lines "<!-- property table: begin -->" and
# "<!-- property table: end -->".

set(begin_mark "<!-- property table: begin -->\n")
set(end_mark "<!-- property table: end -->")

# Writes beside the target and renames, so that a failed write leaves the old file whole.
function(replace_file path content)
  set(temp "${path}.tmp-${MODE}")
  file(WRITE "${temp}" "${content}")
  file(RENAME "${temp}" "${path}")
endfunction()

if(MODE STREQUAL "generate")
  execute_process(COMMAND "${FORMCONV}" --list-properties --own --markdown TBorderPanel
                  OUTPUT_VARIABLE table RESULT_VARIABLE status ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "formconv --list-properties failed (${status}): ${error}")
  endif()
  replace_file("${OUTPUT}" "${table}")
  return()
endif()

if(NOT MODE STREQUAL "check" AND NOT MODE STREQUAL "update")
  message(FATAL_ERROR "MODE must be generate, check or update, not '${MODE}'")
endif()

file(READ "${README}" readme)
file(READ "${FRAGMENT}" table)
string(FIND "${readme}" "${begin_mark}" begin)
string(FIND "${readme}" "${end_mark}" end)
if(begin EQUAL -1 OR end EQUAL -1 OR end LESS begin)
  message(FATAL_ERROR "${README}: no property table between '<!-- property table: begin -->' "
                      "and '<!-- property table: end -->'")
endif()
string(LENGTH "${begin_mark}" begin_length)
math(EXPR first "${begin} + ${begin_length}")
math(EXPR length "${end} - ${first}")
string(SUBSTRING "${readme}" ${first} ${length} current)

if(current STREQUAL table)
  return()
endif()
if(MODE STREQUAL "check")
  message(FATAL_ERROR "${README}: the property table is not the one the class publishes "
                      "(${FRAGMENT}); to update it, run: "
                      "cmake --build --preset release --target update_readme")
endif()
string(SUBSTRING "${readme}" 0 ${first} head)
string(SUBSTRING "${readme}" ${end} -1 tail)
replace_file("${README}" "${head}${table}${tail}")
message(STATUS "${README}: property table updated")
