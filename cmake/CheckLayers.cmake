# SPDX-License-Identifier: MIT
# Checks the layers of the libraries: a file may include the files of its own layer and of the
# layers under it, never those of a layer above or beside it; and every file under framework/ is
# in a layer. Reports each include that goes the wrong way with both files and their layers.
#
#   cmake -DSOURCE_DIR=<source dir> -DLAYERS=<file of the layers> -P CheckLayers.cmake
#
# The file of the layers (written by cmake/Tests.cmake) sets BP_LAYER_NAMES and, for each layer,
# BP_LAYER_FILES_<layer> (paths relative to the source dir) and BP_LAYER_BELOW_<layer>.
if(NOT SOURCE_DIR OR NOT LAYERS)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<dir> -DLAYERS=<file> -P CheckLayers.cmake")
endif()
include(${LAYERS})

foreach(layer ${BP_LAYER_NAMES})
  foreach(file ${BP_LAYER_FILES_${layer}})
    set(layer_of_${file} ${layer})
  endforeach()
endforeach()

set(faults)
file(GLOB framework_files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/framework/*)
foreach(file ${framework_files})
  if(NOT DEFINED layer_of_${file})
    list(APPEND faults "${file} is in no layer")
  endif()
endforeach()

foreach(layer ${BP_LAYER_NAMES})
  foreach(file ${BP_LAYER_FILES_${layer}})
    if(NOT EXISTS ${SOURCE_DIR}/${file})
      list(APPEND faults "${file} (${layer}) does not exist")
      continue()
    endif()
    file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*" "\\1" included "${line}")
      if(NOT DEFINED layer_of_${included})
        continue()  # not a file of a library: a tool's, a test's, a generated one
      endif()
      set(other ${layer_of_${included}})
      if(other STREQUAL layer)
        continue()
      endif()
      list(FIND BP_LAYER_BELOW_${layer} ${other} below)
      if(below EQUAL -1)
        list(APPEND faults "${file} (${layer}) includes ${included} (${other})")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "the layers are broken:\n  ${text}")
endif()
