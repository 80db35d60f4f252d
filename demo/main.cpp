// The demonstration program: one window, Form1, with three border panels and a lamp switch.
#include <exception>
#include <iostream>

#include "demo/testunit.h"

int main() {
  try {
    RunDemo();
  } catch (const std::exception& e) {
    std::cerr << "borderpanel_demo: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}
