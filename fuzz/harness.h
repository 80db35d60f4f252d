// SPDX-License-Identifier: MIT
// What the fuzz harnesses share: the way a harness stops on a fault it has found.
#pragma once

#include <errno.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "framework/streaming.h"

using namespace bp;

// Names the fault and ends the run, so that libFuzzer keeps the input.
[[noreturn]] inline void Fault(const char* what) {
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what);
  std::abort();
}

// Of two descriptions that should be the same, the first line where their text forms differ,
// so that the log of a run tells one disagreement from another.
inline void ShowDifference(std::string_view written, std::string_view again) {
  std::string a, b;
  try {
    a = ObjectBinaryToText(written);
    b = ObjectBinaryToText(again);
  } catch (const EFormError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return;
  }
  size_t line = 1, start = 0, i = 0;
  for (; i < a.size() && i < b.size() && a[i] == b[i]; ++i)
    if (a[i] == '\n') ++line, start = i + 1;
  auto rest = [&](const std::string& s) {
    const size_t end = s.find('\n', start);
    return s.substr(start, end == std::string::npos ? std::string::npos : end - start);
  };
  std::fprintf(stderr, "first difference, line %zu: '%s' written, '%s' read and written again\n",
               line, rest(a).c_str(), rest(b).c_str());
}
