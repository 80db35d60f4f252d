# SPDX-License-Identifier: MIT
# The libFuzzer harnesses under fuzz/, built by the fuzz preset (clang with libFuzzer, ASan and
# UBSan). Every target of the build is instrumented, so the harnesses see coverage of the whole
# framework. fuzz/fuzz_<name>.cpp becomes the program fuzz_<name> (target bp_fuzz_<name>); its seeds are in
# fuzz/corpus/<name>/, and CTest runs it for a short fixed number of inputs from a fixed seed,
# which gives the same inputs on every run (new inputs are kept nowhere; a failing one goes to
# fuzz-artifacts/ in the build tree). Inputs that once failed a harness are kept in
# fuzz/regressions/<name>/ and run as they are. A harness may take sources beyond the libraries
# (BP_FUZZ_SOURCES_<name>).
option(BP_FUZZ "Build the libFuzzer harnesses (needs clang)" OFF)
if(NOT BP_FUZZ)
  return()
endif()
if(NOT BP_BUILD_DEMO)
  message(FATAL_ERROR "BP_FUZZ needs BP_BUILD_DEMO: the harnesses read the demo's form")
endif()
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "the fuzz harnesses need clang++ (the fuzz preset selects it)")
endif()

set(BP_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                  -fno-omit-frame-pointer)
# Included last, when every target of the build exists, in this directory and below it.
function(bp_fuzz_instrument dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY)$")
      target_compile_options(${t} PRIVATE ${BP_FUZZ_FLAGS})
    endif()
    if(type STREQUAL "EXECUTABLE")
      target_link_options(${t} PRIVATE -fsanitize=address,undefined)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    bp_fuzz_instrument(${sub})
  endforeach()
endfunction()
bp_fuzz_instrument(${PROJECT_SOURCE_DIR})

# Inputs per harness for the short run: a few seconds each on a small machine.
set(BP_FUZZ_SHORT_RUNS_form 6000)
set(BP_FUZZ_SHORT_RUNS_binary_to_text 40000)
set(BP_FUZZ_SHORT_RUNS_text_to_binary 30000)
set(BP_FUZZ_SHORT_RUNS_icon 20000)
set(BP_FUZZ_SHORT_RUNS_png 40000)
set(BP_FUZZ_SHORT_RUNS_roundtrip 20000)
set(BP_FUZZ_SHORT_RUNS_live 2000)
# The format's identifiers, for the harnesses of form descriptions.
set(BP_FUZZ_DICT_form ${PROJECT_SOURCE_DIR}/fuzz/form.dict)
set(BP_FUZZ_DICT_roundtrip ${PROJECT_SOURCE_DIR}/fuzz/form.dict)
set(BP_FUZZ_DICT_binary_to_text ${PROJECT_SOURCE_DIR}/fuzz/form.dict)
set(BP_FUZZ_DICT_text_to_binary ${PROJECT_SOURCE_DIR}/fuzz/form.dict)
# The round trip reads descriptions as formconv --check does, through the tools' reader.
set(BP_FUZZ_SOURCES_roundtrip ${PROJECT_SOURCE_DIR}/tools/formtools.cpp)

enable_testing()
file(GLOB BP_FUZZ_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/fuzz/fuzz_*.cpp)
foreach(src ${BP_FUZZ_SOURCES})
  get_filename_component(harness ${src} NAME_WE)
  string(REGEX REPLACE "^fuzz_" "" name ${harness})
  add_executable(bp_${harness} ${src})
  set_target_properties(bp_${harness} PROPERTIES OUTPUT_NAME ${harness})
  target_compile_options(bp_${harness} PRIVATE ${BP_FUZZ_FLAGS})
  target_link_options(bp_${harness} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(bp_${harness} PRIVATE bp_demo_form bp_platform_headless)
  if(DEFINED BP_FUZZ_SOURCES_${name})
    target_sources(bp_${harness} PRIVATE ${BP_FUZZ_SOURCES_${name}})
  endif()

  file(GLOB seeds CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name}/*)
  list(JOIN seeds "," seeds)
  set(artifacts ${PROJECT_BINARY_DIR}/fuzz-artifacts)
  file(MAKE_DIRECTORY ${artifacts})
  set(dict "")
  if(DEFINED BP_FUZZ_DICT_${name})
    set(dict -dict=${BP_FUZZ_DICT_${name}})
  endif()
  set(runs 10000)
  if(DEFINED BP_FUZZ_SHORT_RUNS_${name})
    set(runs ${BP_FUZZ_SHORT_RUNS_${name}})
  endif()
  add_test(NAME ${harness}
           COMMAND bp_${harness} -seed=1 -runs=${runs} -timeout=20 ${dict} -seed_inputs=${seeds}
                   -artifact_prefix=${artifacts}/${name}-)
  # One test per kept input, named after it, so that a fault not mended yet shows by name and
  # does not hide the others.
  file(GLOB regressions LIST_DIRECTORIES false CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/fuzz/regressions/${name}/*)
  foreach(input ${regressions})
    get_filename_component(input_name ${input} NAME)
    add_test(NAME ${harness}_regression/${input_name} COMMAND bp_${harness} ${input})
  endforeach()
endforeach()
