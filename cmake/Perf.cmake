# Performance measurement: the benchmarks of presents on a real display link the X11 backend
# beside the headless one they run everything else on.
if(TARGET benchmarks AND BP_BUILD_X11)
  target_sources(benchmarks PRIVATE ${PROJECT_SOURCE_DIR}/platform/x11/x11platform.cpp
                                    ${PROJECT_SOURCE_DIR}/platform/x11/x11keys.cpp)
  target_link_libraries(benchmarks PRIVATE X11::X11 X11::Xext)
  target_compile_definitions(benchmarks PRIVATE BP_BENCH_X11=1)
endif()
