# What the README shows, made by the build's own tools: the property table of TBorderPanel
# (from the class's table of published properties) and the pictures of the demo window (from
# the screenshot tool). The tests check that the committed README and pictures are still what
# these make; update_readme and update_pictures bring them up to date.

set(PROPERTY_TABLE ${GEN_DIR}/borderpanel_properties.md)
add_custom_command(
  OUTPUT ${PROPERTY_TABLE}
  COMMAND ${CMAKE_COMMAND} -DMODE=generate -DFORMCONV=$<TARGET_FILE:formconv>
          -DOUTPUT=${PROPERTY_TABLE} -P ${PROJECT_SOURCE_DIR}/cmake/ReadmeTable.cmake
  DEPENDS formconv ${PROJECT_SOURCE_DIR}/cmake/ReadmeTable.cmake
  COMMENT "Listing the published properties of TBorderPanel")
add_custom_target(property_table ALL DEPENDS ${PROPERTY_TABLE})

add_custom_target(
  update_readme
  COMMAND ${CMAKE_COMMAND} -DMODE=update -DREADME=${PROJECT_SOURCE_DIR}/README.md
          -DFRAGMENT=${PROPERTY_TABLE} -P ${PROJECT_SOURCE_DIR}/cmake/ReadmeTable.cmake
  DEPENDS ${PROPERTY_TABLE}
  COMMENT "Writing the property table into README.md")

add_custom_target(
  update_pictures
  COMMAND ${PROJECT_SOURCE_DIR}/tests/pictures.sh --update $<TARGET_FILE:screenshot>
          ${PROJECT_SOURCE_DIR}/docs
  DEPENDS screenshot
  COMMENT "Making the pictures in docs/ again")
