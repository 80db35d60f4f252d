// SPDX-License-Identifier: MIT
// A whole-tree walk of a program's accessible objects, as a screen reader makes it, but with its
// calls pipelined, so that what is timed is the program answering rather than the client: for
// every object its name, role name, states, extents on the screen and in the window, interfaces
// and child count, then the names of its actions and its children by index. A level of the tree
// at a time, at most kWindow calls on their way; each walk asks the program again.
//
// usage: atspi_walk BUS_ADDRESS APP_BUS_NAME RUNS
// Prints per walk "MILLISECONDS OBJECTS CALLS"; status 1 with a line on standard error when the
// bus or the program is not there or a call fails.
#include <dbus/dbus.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kComponent = "org.a11y.atspi.Component";
constexpr const char* kAction = "org.a11y.atspi.Action";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
constexpr int kWindow = 100;  // below the bus's limit of replies owed to one connection

[[noreturn]] void Fail(const std::string& text) {
  std::fprintf(stderr, "atspi_walk: %s\n", text.c_str());
  std::exit(1);
}

enum class TAsk {
  Name,
  RoleName,
  State,
  ScreenExtents,
  WindowExtents,
  Interfaces,
  ChildCount,
  NActions,
  ActionName,
  Child
};

struct TObject {
  std::string Path;
  int ChildCount = 0;
  int ActionCount = 0;
  bool HasAction = false;
};

struct TPending {
  size_t Object;
  TAsk Ask;
};

class TWalker {
 public:
  TWalker(DBusConnection* c, std::string app) : FBus(c), FApp(std::move(app)) {}

  // One walk: the number of objects and of calls.
  std::pair<size_t, size_t> Walk() {
    FCalls = 0;
    std::vector<TObject> level{{kRootPath}};
    size_t objects = 0;
    while (!level.empty()) {
      objects += level.size();
      for (size_t i = 0; i < level.size(); ++i) {
        Property(level, i, TAsk::Name, kAccessible, "Name");
        Call(level, i, TAsk::RoleName, kAccessible, "GetRoleName");
        if (i > 0 || level[0].Path != kRootPath) {
          Call(level, i, TAsk::State, kAccessible, "GetState");
          Call(level, i, TAsk::ScreenExtents, kComponent, "GetExtents", 0u);
          Call(level, i, TAsk::WindowExtents, kComponent, "GetExtents", 1u);
        }
        Call(level, i, TAsk::Interfaces, kAccessible, "GetInterfaces");
        Property(level, i, TAsk::ChildCount, kAccessible, "ChildCount");
      }
      Drain(level, 0);
      for (size_t i = 0; i < level.size(); ++i)
        if (level[i].HasAction) Property(level, i, TAsk::NActions, kAction, "NActions");
      Drain(level, 0);
      std::vector<TObject> next;
      FNext = &next;
      for (size_t i = 0; i < level.size(); ++i) {
        for (int a = 0; a < level[i].ActionCount; ++a)
          Call(level, i, TAsk::ActionName, kAction, "GetName", int32_t{a});
        for (int c = 0; c < level[i].ChildCount; ++c)
          Call(level, i, TAsk::Child, kAccessible, "GetChildAtIndex", int32_t{c});
      }
      Drain(level, 0);
      FNext = nullptr;
      level = std::move(next);
    }
    return {objects, FCalls};
  }

 private:
  template <class... A>
  void Call(std::vector<TObject>& level, size_t i, TAsk ask, const char* iface, const char* member,
            A... args) {
    DBusMessage* m =
        dbus_message_new_method_call(FApp.c_str(), level[i].Path.c_str(), iface, member);
    [[maybe_unused]] auto append = [&](auto v) {
      if constexpr (std::is_same_v<decltype(v), uint32_t>)
        dbus_message_append_args(m, DBUS_TYPE_UINT32, &v, DBUS_TYPE_INVALID);
      else
        dbus_message_append_args(m, DBUS_TYPE_INT32, &v, DBUS_TYPE_INVALID);
    };
    (append(args), ...);
    Send(level, m, i, ask);
  }
  void Property(std::vector<TObject>& level, size_t i, TAsk ask, const char* iface,
                const char* name) {
    DBusMessage* m =
        dbus_message_new_method_call(FApp.c_str(), level[i].Path.c_str(), kProperties, "Get");
    dbus_message_append_args(m, DBUS_TYPE_STRING, &iface, DBUS_TYPE_STRING, &name,
                             DBUS_TYPE_INVALID);
    Send(level, m, i, ask);
  }
  void Send(std::vector<TObject>& level, DBusMessage* m, size_t i, TAsk ask) {
    Drain(level, kWindow - 1);
    dbus_uint32_t serial = 0;
    if (!dbus_connection_send(FBus, m, &serial)) Fail("out of memory");
    dbus_message_unref(m);
    FPending[serial] = {i, ask};
    ++FCalls;
  }
  // Takes answers until at most `left` calls are on their way.
  void Drain(std::vector<TObject>& level, size_t left) {
    while (FPending.size() > left) {
      DBusMessage* m = dbus_connection_pop_message(FBus);
      if (!m) {
        if (!dbus_connection_read_write(FBus, 10000)) Fail("the bus went away");
        continue;
      }
      const auto it = FPending.find(dbus_message_get_reply_serial(m));
      if (it != FPending.end()) {
        const TPending p = it->second;
        FPending.erase(it);
        Take(level[p.Object], p.Ask, m);
      }
      dbus_message_unref(m);
    }
  }
  void Take(TObject& o, TAsk ask, DBusMessage* m) {
    if (dbus_message_get_type(m) == DBUS_MESSAGE_TYPE_ERROR)
      Fail("error " + std::string(dbus_message_get_error_name(m)) + " from " + o.Path);
    DBusMessageIter it, sub;
    dbus_message_iter_init(m, &it);
    switch (ask) {
      case TAsk::ChildCount:
      case TAsk::NActions: {
        int32_t n = 0;
        dbus_message_iter_recurse(&it, &sub);
        if (dbus_message_iter_get_arg_type(&sub) != DBUS_TYPE_INT32) Fail("a count not a number");
        dbus_message_iter_get_basic(&sub, &n);
        (ask == TAsk::ChildCount ? o.ChildCount : o.ActionCount) = n;
        return;
      }
      case TAsk::Interfaces:
        dbus_message_iter_recurse(&it, &sub);
        while (dbus_message_iter_get_arg_type(&sub) == DBUS_TYPE_STRING) {
          const char* s = nullptr;
          dbus_message_iter_get_basic(&sub, &s);
          if (std::strcmp(s, kAction) == 0) o.HasAction = true;
          dbus_message_iter_next(&sub);
        }
        return;
      case TAsk::Child: {
        const char* path = nullptr;
        dbus_message_iter_recurse(&it, &sub);
        dbus_message_iter_next(&sub);
        if (dbus_message_iter_get_arg_type(&sub) != DBUS_TYPE_OBJECT_PATH) Fail("a child no path");
        dbus_message_iter_get_basic(&sub, &path);
        FNext->push_back({path});
        return;
      }
      default:
        return;  // read by a screen reader, not needed for the walk
    }
  }

  DBusConnection* FBus;
  std::string FApp;
  std::unordered_map<dbus_uint32_t, TPending> FPending;
  std::vector<TObject>* FNext = nullptr;
  size_t FCalls = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) Fail("usage: atspi_walk BUS_ADDRESS APP_BUS_NAME RUNS");
  const int runs = std::atoi(argv[3]);
  if (runs < 1 || runs > 10000) Fail("RUNS wants a count from 1 to 10000");
  DBusError err;
  dbus_error_init(&err);
  DBusConnection* bus = dbus_connection_open_private(argv[1], &err);
  if (!bus || !dbus_bus_register(bus, &err))
    Fail(std::string("cannot join ") + argv[1] + ": " + (err.message ? err.message : "?"));
  dbus_connection_set_exit_on_disconnect(bus, false);
  TWalker walker(bus, argv[2]);
  for (int r = 0; r < runs; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    const auto [objects, calls] = walker.Walk();
    const std::chrono::duration<double, std::milli> t = std::chrono::steady_clock::now() - t0;
    std::printf("%.2f %zu %zu\n", t.count(), objects, calls);
    std::fflush(stdout);
  }
  dbus_connection_close(bus);
  dbus_connection_unref(bus);
  return 0;
}
