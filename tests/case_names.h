// SPDX-License-Identifier: MIT
// Tables of test cases print each case by its Name and are listed under it, so that test
// listings (and CTest's test names) stay readable. Included into a test file's own unnamed
// namespace, it reaches the case structs declared there.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {
template <class T>
requires requires(const T& c) {
  c.Name;
}
void PrintTo(const T& c, std::ostream* os) {
  *os << c.Name;
}

// The name a parameterised test instance is listed under.
template <class T>
std::string CaseName(const ::testing::TestParamInfo<T>& p) {
  return p.param.Name;
}
}  // namespace
