# SPDX-License-Identifier: MIT
# What the README shows, made by the build's own tools: the property table of TBorderPanel
# (from the class's table of published properties), the example it quotes (from its source) and
# the pictures of the demo window (from the screenshot tool). The tests check that the committed
# README and pictures are still what these make; bp_update_readme and bp_update_pictures bring them up
# to date.

set(README_SCRIPT ${PROJECT_SOURCE_DIR}/cmake/ReadmeSection.cmake)
set(README_PROPERTIES ${GEN_DIR}/readme_properties.md)
set(README_EXAMPLE ${GEN_DIR}/readme_example.md)
set(README_EXAMPLE_SOURCE ${PROJECT_SOURCE_DIR}/examples/panels_in_code/main.cpp)
set(README_SECTIONS "properties=${README_PROPERTIES},example=${README_EXAMPLE}")

add_custom_command(
  OUTPUT ${README_PROPERTIES}
  COMMAND ${CMAKE_COMMAND} -DMODE=properties -DFORMCONV=$<TARGET_FILE:bp_formconv>
          -DOUTPUT=${README_PROPERTIES} -P ${README_SCRIPT}
  DEPENDS bp_formconv ${README_SCRIPT}
  COMMENT "Listing the published properties of TBorderPanel for the README")
add_custom_command(
  OUTPUT ${README_EXAMPLE}
  COMMAND ${CMAKE_COMMAND} -DMODE=code -DSOURCE=${README_EXAMPLE_SOURCE} -DOUTPUT=${README_EXAMPLE}
          -P ${README_SCRIPT}
  DEPENDS ${README_EXAMPLE_SOURCE} ${README_SCRIPT}
  COMMENT "Quoting the example for the README")
add_custom_target(bp_readme_sections ALL DEPENDS ${README_PROPERTIES} ${README_EXAMPLE})

add_custom_target(
  bp_update_readme
  COMMAND ${CMAKE_COMMAND} -DMODE=update -DREADME=${PROJECT_SOURCE_DIR}/README.md
          -DSECTIONS=${README_SECTIONS} -P ${README_SCRIPT}
  DEPENDS ${README_PROPERTIES} ${README_EXAMPLE} VERBATIM
  COMMENT "Bringing the property table and the example in README.md up to date")

add_custom_target(
  bp_update_pictures
  COMMAND ${PROJECT_SOURCE_DIR}/tests/pictures.sh --update $<TARGET_FILE:bp_screenshot>
          ${PROJECT_SOURCE_DIR}/docs
  DEPENDS bp_screenshot
  COMMENT "Making the pictures in docs/ again")
