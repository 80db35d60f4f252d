# SPDX-License-Identifier: MIT
# Cross build for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix).
# The posix thread model: GCC 12's win32 model has no std::thread or std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BP_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${BP_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BP_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${BP_MINGW_PREFIX}-windres)

# Headers and libraries from the target's tree only; programs (pkg-config, the tools) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${BP_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
