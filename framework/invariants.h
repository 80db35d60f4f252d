// SPDX-License-Identifier: MIT
// Invariants the framework relies on, checked in debug and sanitizer builds: a broken one names
// itself and where it broke, and ends the program before anything is corrupted. Release builds
// (NDEBUG) check nothing.
#pragma once

#include <cstdio>
#include <cstdlib>

#ifdef NDEBUG
#define BP_INVARIANT(condition, what) static_cast<void>(0)
#else
#define BP_INVARIANT(condition, what)                                                              \
  ((condition) ? static_cast<void>(0)                                                              \
               : (std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, what), \
                  std::abort()))
#endif
