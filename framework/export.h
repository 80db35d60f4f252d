// SPDX-License-Identifier: MIT
// What the shared libraries export. They are built with every name hidden (cmake/Libraries.cmake);
// BP_API marks what the public headers declare and the libraries define: the classes with code,
// a virtual table or type information of their own, and the functions and variables outside
// classes. Templates and what is inline need nothing. A program, or a static build, sees no
// difference.
#pragma once

#if defined(_WIN32) || defined(__CYGWIN__)
// The Windows build makes static libraries only, so nothing is exported there.
#define BP_API
#elif defined(__GNUC__)
#define BP_API __attribute__((visibility("default")))
#else
#define BP_API
#endif
