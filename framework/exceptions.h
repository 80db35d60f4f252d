// SPDX-License-Identifier: MIT
// The exceptions the framework raises. Exception is the one type for bad input and misuse; what()
// says what and where. Its kinds name the part that raised them.
#pragma once

#include <stdexcept>

#include "framework/export.h"

namespace bp {

class BP_API Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Misuse of a component: a taken or malformed name, a form placed inside a control.
class BP_API EComponentError : public Exception {
 public:
  using Exception::Exception;
};

// Raised by a backend that cannot start or has lost its connection; the message is the native
// library's own error text.
class BP_API EPlatformError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace bp
