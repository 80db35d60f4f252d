# Tests of the tools, the documentation and the installed package, beside the unit tests.
# Included from the test section of the top-level CMakeLists.txt.

# The command-line tools against good and bad input.
add_test(NAME tools
         COMMAND ${PROJECT_SOURCE_DIR}/tests/tools.sh ${PROJECT_SOURCE_DIR} $<TARGET_FILE:formconv>
                 $<TARGET_FILE:screenshot> $<TARGET_FILE:embed> $<TARGET_FILE:iconmaker>)
