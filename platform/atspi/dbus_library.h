// SPDX-License-Identifier: MIT
// libdbus-1, opened when the program first joins a bus rather than linked: a program that never
// does (no session bus, a backend with nothing to publish) does not load it and the libraries it
// pulls in at start-up, and runs where it is not installed. Only the functions the bridge calls.
#pragma once

#include <dbus/dbus.h>

namespace bp {

#define BP_DBUS_FUNCTIONS(X)                \
  X(dbus_error_init)                        \
  X(dbus_error_free)                        \
  X(dbus_connection_open_private)           \
  X(dbus_connection_close)                  \
  X(dbus_connection_unref)                  \
  X(dbus_connection_set_exit_on_disconnect) \
  X(dbus_connection_add_filter)             \
  X(dbus_connection_register_fallback)      \
  X(dbus_connection_unregister_object_path) \
  X(dbus_connection_get_unix_fd)            \
  X(dbus_connection_read_write)             \
  X(dbus_connection_dispatch)               \
  X(dbus_connection_flush)                  \
  X(dbus_connection_get_is_connected)       \
  X(dbus_connection_send)                   \
  X(dbus_connection_set_watch_functions)    \
  X(dbus_watch_get_flags)                   \
  X(dbus_watch_get_enabled)                 \
  X(dbus_watch_handle)                      \
  X(dbus_bus_set_unique_name)               \
  X(dbus_message_new_method_call)           \
  X(dbus_message_new_method_return)         \
  X(dbus_message_new_error)                 \
  X(dbus_message_new_signal)                \
  X(dbus_message_unref)                     \
  X(dbus_message_get_type)                  \
  X(dbus_message_get_path)                  \
  X(dbus_message_get_interface)             \
  X(dbus_message_get_member)                \
  X(dbus_message_get_signature)             \
  X(dbus_message_has_signature)             \
  X(dbus_message_get_reply_serial)          \
  X(dbus_message_get_args)                  \
  X(dbus_message_append_args)               \
  X(dbus_message_iter_init)                 \
  X(dbus_message_iter_init_append)          \
  X(dbus_message_iter_append_basic)         \
  X(dbus_message_iter_open_container)       \
  X(dbus_message_iter_close_container)      \
  X(dbus_message_iter_next)                 \
  X(dbus_message_iter_recurse)              \
  X(dbus_message_iter_get_arg_type)         \
  X(dbus_message_iter_get_basic)

struct TDBusLibrary {
#define BP_DBUS_MEMBER(f) decltype(&::f) f = nullptr;
  BP_DBUS_FUNCTIONS(BP_DBUS_MEMBER)
#undef BP_DBUS_MEMBER
};

// The library, opened on the first call; nullptr, then and after, when it cannot be opened or
// lacks a function.
const TDBusLibrary* DBusLibrary();

}  // namespace bp
