// SPDX-License-Identifier: MIT
#include "platform/atspi/dbus_library.h"

#include <dlfcn.h>

namespace bp {

namespace {

const TDBusLibrary* Open() {
  // The run-time library's own name: the development link libdbus-1.so may be absent.
  void* handle = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);
  if (!handle) return nullptr;
  static TDBusLibrary library;
  bool complete = true;
#define BP_DBUS_LOAD(f)                                                 \
  library.f = reinterpret_cast<decltype(library.f)>(dlsym(handle, #f)); \
  complete = complete && library.f;
  BP_DBUS_FUNCTIONS(BP_DBUS_LOAD)
#undef BP_DBUS_LOAD
  // Kept open to the end: its connections live as long as the program.
  return complete ? &library : nullptr;
}

}  // namespace

const TDBusLibrary* DBusLibrary() {
  static const TDBusLibrary* library = Open();
  return library;
}

}  // namespace bp
