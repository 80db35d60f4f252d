// SPDX-License-Identifier: MIT
// The demonstration program: one window, Form1, with three border panels and a lamp switch.
#include <cstdio>
#include <exception>

#include "demo/testunit.h"

using namespace bp;

int main() {
  try {
    RunDemo();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "borderpanel_demo: %s\n", e.what());
    return 1;
  }
  return 0;
}
