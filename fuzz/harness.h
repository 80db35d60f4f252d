// What the fuzz harnesses share: the way a harness stops on a fault it has found.
#pragma once

#include <errno.h>

#include <cstdio>
#include <cstdlib>

// Names the fault and ends the run, so that libFuzzer keeps the input.
[[noreturn]] inline void Fault(const char* what) {
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what);
  std::abort();
}
