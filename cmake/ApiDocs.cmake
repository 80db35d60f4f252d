# SPDX-License-Identifier: MIT
# The API reference of the public headers (BP_PUBLIC_HEADERS, cmake/Install.cmake), made by
# Doxygen where it is installed: the target bp_api_docs writes it to <build>/api/html. It is not
# part of a plain build. With the tests, api_reference makes it with every Doxygen warning an
# error, so that a header comment Doxygen cannot read fails.
find_program(BP_DOXYGEN doxygen)
if(NOT BP_DOXYGEN)
  message(STATUS "doxygen not found: no API reference (target bp_api_docs)")
  return()
endif()

set(BP_API_DOCS_FILTER "awk -f ${PROJECT_SOURCE_DIR}/docs/api/comments.awk")
set(BP_API_DOCS_INPUT)
foreach(header ${BP_PUBLIC_HEADERS})
  string(APPEND BP_API_DOCS_INPUT " \"${PROJECT_SOURCE_DIR}/${header}\"")
endforeach()

set(BP_API_DOCS_DIR ${PROJECT_BINARY_DIR}/api)
set(BP_API_DOCS_WARN_AS_ERROR NO)
configure_file(${PROJECT_SOURCE_DIR}/docs/api/Doxyfile.in ${PROJECT_BINARY_DIR}/api/Doxyfile @ONLY)
set(BP_API_DOCS_DIR ${PROJECT_BINARY_DIR}/api-check)
set(BP_API_DOCS_WARN_AS_ERROR FAIL_ON_WARNINGS)
configure_file(${PROJECT_SOURCE_DIR}/docs/api/Doxyfile.in ${PROJECT_BINARY_DIR}/api-check/Doxyfile
               @ONLY)

add_custom_target(bp_api_docs
                  COMMAND ${BP_DOXYGEN} ${PROJECT_BINARY_DIR}/api/Doxyfile
                  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/api
                  COMMENT "The API reference, in ${PROJECT_BINARY_DIR}/api/html"
                  VERBATIM)
if(BP_BUILD_TESTS)
  add_test(NAME api_reference COMMAND ${BP_DOXYGEN} ${PROJECT_BINARY_DIR}/api-check/Doxyfile
           WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/api-check)
  # Doxygen says each warning on its own line; any line is one.
  set_tests_properties(api_reference PROPERTIES FAIL_REGULAR_EXPRESSION "warning|error" TIMEOUT 300)
endif()
