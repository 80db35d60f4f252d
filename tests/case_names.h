// Tables of test cases print each case by its Name, so that test listings (and CTest's test
// names) stay readable. Included into a test file's own unnamed namespace, it reaches the case
// structs declared there.
#pragma once

#include <ostream>

namespace {
template <class T>
requires requires(const T& c) {
  c.Name;
}
void PrintTo(const T& c, std::ostream* os) {
  *os << c.Name;
}
}  // namespace
