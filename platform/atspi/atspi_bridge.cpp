// SPDX-License-Identifier: MIT
#include "platform/atspi/atspi_bridge.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/application.h"
#include "framework/forms.h"
#include "framework/platform.h"
#include "platform/atspi/dbus_library.h"

namespace bp {

namespace {

// Start sets this before it constructs a bridge, and nothing here clears it again, so the
// destructor and the helpers below can call through it without a check. Code that may run before
// Start must not touch it.
const TDBusLibrary* gD = nullptr;  // once a bridge has started

constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
constexpr std::string_view kPathPrefix = "/org/a11y/atspi/accessible/";
constexpr const char* kNullPath = "/org/a11y/atspi/null";
constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kApplication = "org.a11y.atspi.Application";
constexpr const char* kComponent = "org.a11y.atspi.Component";
constexpr const char* kAction = "org.a11y.atspi.Action";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
constexpr const char* kCache = "org.a11y.atspi.Cache";
constexpr const char* kCachePath = "/org/a11y/atspi/cache";

// AT-SPI's numbers of roles and states.
enum : uint32_t {
  kRoleCheckBox = 7,
  kRoleFrame = 23,
  kRolePanel = 39,
  kRolePushButton = 43,
  kRoleUnknown = 67,
  kRoleApplication = 75,
};
// Ours, in order, as AT-SPI numbers them.
constexpr uint32_t kStateNumbers[kAccessibleStateCount] = {30, 25, 8, 24, 11, 12, 20, 41, 4};
constexpr uint32_t kStateReadOnly = 43;
constexpr uint32_t kStateActive = 1;

// The lamp is a check box that no one can check: the role whose checked state every screen
// reader speaks; AT-SPI has no lamp.
uint32_t RoleNumber(TAccessibleRole role) {
  // There is no default, so a role added to the enum can draw a compiler warning here; until it
  // has a case it is reported as unknown.
  switch (role) {
    case TAccessibleRole::Frame:
      return kRoleFrame;
    case TAccessibleRole::Panel:
      return kRolePanel;
    case TAccessibleRole::PushButton:
      return kRolePushButton;
    case TAccessibleRole::Indicator:
      return kRoleCheckBox;
    case TAccessibleRole::Unknown:
      break;
  }
  return kRoleUnknown;
}

// What a path names: the application (Root), a control, or nothing there.
struct TTarget {
  // At most one of the two is set: Root goes with a null Control, and a null Control without Root
  // means the path names nothing.
  bool Root = false;
  TControl* Control = nullptr;
  bool Found() const { return Root || Control; }
};

// Turns a path back into what PathOf made it from. The root is compared first because it shares
// the prefix with the controls. The rest must be a whole decimal number: ".../accessible/12" looks
// up id 12, while "12x" stops short of the end and is refused. An empty tail or a number too large
// for 64 bits sets ec and is refused as well. An id that AccessibleControl answers with null ends
// as not found.
TTarget Resolve(const char* path) {
  const std::string_view p = path ? path : "";
  if (p == kRootPath) return {true, nullptr};
  if (!p.starts_with(kPathPrefix)) return {};
  const std::string_view digits = p.substr(kPathPrefix.size());
  uint64_t id = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  if (ec != std::errc() || end != digits.data() + digits.size()) return {};
  return {false, AccessibleControl(id)};
}

// The path holds the control's id, not its address, so a path a client has kept is looked up
// afresh by Resolve at each call.
std::string PathOf(const TControl& c) {
  return std::string(kPathPrefix) + std::to_string(AccessibleId(c));
}

// The message's writer, one value at a time.
class TWriter {
 public:
  // Appending starts at the end of what the message already holds. The message is borrowed: the
  // writer takes no reference, so it must not be used once the message has been released.
  explicit TWriter(DBusMessage* m) : FIt(&FOwn) { gD->dbus_message_iter_init_append(m, FIt); }
  // Writes into a container being written: the very iterator, which its closing reads.
  explicit TWriter(DBusMessageIter& it) : FIt(&it) {}
  // FIt may point at this object's own FOwn; a copy would go on pointing into the writer it was
  // copied from.
  TWriter(const TWriter&) = delete;
  TWriter& operator=(const TWriter&) = delete;
  // For strings and paths libdbus wants the address of the pointer, not the pointer itself, and it
  // copies the text, so a temporary string will do.
  void Str(const std::string& s) {
    const char* p = s.c_str();
    gD->dbus_message_iter_append_basic(FIt, DBUS_TYPE_STRING, &p);
  }
  void Path(const std::string& s) {
    const char* p = s.c_str();
    gD->dbus_message_iter_append_basic(FIt, DBUS_TYPE_OBJECT_PATH, &p);
  }
  void Int(int32_t v) { gD->dbus_message_iter_append_basic(FIt, DBUS_TYPE_INT32, &v); }
  void UInt(uint32_t v) { gD->dbus_message_iter_append_basic(FIt, DBUS_TYPE_UINT32, &v); }
  void Bool(bool b) {
    // libdbus reads a boolean as 32 bits, so the one-byte bool is widened first; passing its own
    // address would read past it.
    dbus_bool_t v = b;
    gD->dbus_message_iter_append_basic(FIt, DBUS_TYPE_BOOLEAN, &v);
  }
  void Double(double d) { gD->dbus_message_iter_append_basic(FIt, DBUS_TYPE_DOUBLE, &d); }
  // Opens a container, lets the callback fill it through a writer of its own, then closes it. The
  // outer writer must stay untouched inside the callback, because its iterator is not valid for
  // appending until the container is closed. sig is the content's signature for arrays and
  // variants, and null for structs and dictionary entries, whose content libdbus works out itself.
  template <class F>
  void Open(int type, const char* sig, F&& inside) {
    DBusMessageIter sub;
    gD->dbus_message_iter_open_container(FIt, type, sig, &sub);
    TWriter w(sub);
    inside(w);
    gD->dbus_message_iter_close_container(FIt, &sub);
  }
  // (so): the bus name and path of an object.
  void Ref(const std::string& bus, const std::string& path) {
    Open(DBUS_TYPE_STRUCT, nullptr, [&](TWriter& w) {
      w.Str(bus);
      w.Path(path);
    });
  }

 private:
  // Used only by the constructor that takes a message; a writer on a container leaves it unset and
  // works through the iterator it was given.
  DBusMessageIter FOwn;
  DBusMessageIter* FIt;
};

}  // namespace

// ---- Connection ------------------------------------------------------------------------------

std::unique_ptr<TAtspiBridge> TAtspiBridge::Start(std::string_view applicationName) {
  // Without it, libdbus would start a bus of its own for the X display: never for us.
  const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // An empty address counts as none. The environment is looked at first, so without a session bus
  // the library is not even asked for.
  if (!session || !*session || !DBusLibrary()) return nullptr;
  gD = DBusLibrary();
  std::unique_ptr<TAtspiBridge> bridge(new TAtspiBridge(std::string(applicationName)));
  if (!bridge->Open(session)) return nullptr;
  return bridge;
}

TAtspiBridge::TAtspiBridge(std::string name) : FApplicationName(std::move(name)) {}

// The listener goes first, so that no change in the model can reach Emit once FBus is closed.
// FRetired is still set here if the bridge is destroyed after the move to the second bus but
// before Dispatch has let the first one go.
TAtspiBridge::~TAtspiBridge() {
  if (FListening) RemoveAccessibleListener(*this);
  Close();
  if (FRetired) {
    gD->dbus_connection_close(FRetired);
    gD->dbus_connection_unref(FRetired);
  }
}

// Connects and says Hello; the rest follows the answers.
bool TAtspiBridge::Open(const char* address) {
  // Runs twice in a full joining: for the session bus from Start, and for the accessibility bus
  // from Answered. True means that Hello is on its way, not that the bus has accepted us.
  DBusError err;
  gD->dbus_error_init(&err);
  // A private connection is shared with no other user of libdbus in the process, so it is ours to
  // close, and it must be closed before its last reference is dropped.
  FBus = gD->dbus_connection_open_private(address, &err);
  gD->dbus_error_free(&err);
  if (!FBus) return false;
  // libdbus then leaves the process running when the bus goes away; Dispatch notices the loss and
  // returns false.
  gD->dbus_connection_set_exit_on_disconnect(FBus, false);
  // The connection's reading is handed its descriptor's readiness straight, without a poll of
  // its own: the loop has polled already.
  gD->dbus_connection_set_watch_functions(
      FBus,
      [](DBusWatch* w, void* self) -> dbus_bool_t {
        // A connection has separate watches for reading and writing. The reading one is kept, as
        // Dispatch handles it directly; writing is left to the flushes.
        if (gD->dbus_watch_get_flags(w) & DBUS_WATCH_READABLE)
          static_cast<TAtspiBridge*>(self)->FReading = w;
        // False would tell libdbus that memory has run out and make the setting of the watch
        // functions fail.
        return true;
      },
      [](DBusWatch* w, void* self) {
        auto* b = static_cast<TAtspiBridge*>(self);
        // By the time the session bus is closed, FReading already belongs to the accessibility
        // bus. Comparing first keeps the old connection's removal from clearing the new one's
        // watch.
        if (b->FReading == w) b->FReading = nullptr;
      },
      nullptr, this, nullptr);
  // The filter sees each message before the object paths do. It takes just the reply whose serial
  // matches the call being waited for and passes everything else on. Zero can stand for no call,
  // since D-Bus has no message with serial 0.
  gD->dbus_connection_add_filter(
      FBus,
      [](DBusConnection*, DBusMessage* m, void* self) {
        auto* b = static_cast<TAtspiBridge*>(self);
        const int type = gD->dbus_message_get_type(m);
        if ((type != DBUS_MESSAGE_TYPE_METHOD_RETURN && type != DBUS_MESSAGE_TYPE_ERROR) ||
            b->FAsked == 0 || gD->dbus_message_get_reply_serial(m) != b->FAsked)
          return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
        // Cleared before Answered runs, because Answered may send the next call and store its
        // serial here; clearing afterwards would lose that serial and the joining would stall.
        b->FAsked = 0;
        b->Answered(m);
        return DBUS_HANDLER_RESULT_HANDLED;
      },
      this, nullptr);
  // A bus accepts nothing from a connection before Hello. A connection opened by address does not
  // send it by itself, so it has to be the first call here.
  Ask(gD->dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS,
                                       "Hello"));
  return true;
}

void TAtspiBridge::Close() {
  if (!FBus) return;
  // The paths are registered on the accessibility bus alone, so closing a bridge that never got
  // that far skips this. The exchange also resets the flag.
  if (std::exchange(FServing, false))
    gD->dbus_connection_unregister_object_path(FBus, "/org/a11y/atspi");
  gD->dbus_connection_close(FBus);
  gD->dbus_connection_unref(FBus);
  FBus = nullptr;
}

// Takes over the caller's reference to the call. There is room for one serial, so a second Ask
// before the first is answered would leave the first reply unrecognised.
void TAtspiBridge::Ask(DBusMessage* call) {
  dbus_uint32_t serial = 0;
  gD->dbus_connection_send(FBus, call, &serial);
  gD->dbus_message_unref(call);
  FAsked = serial;
}

// One step of the joining: session Hello, address, Hello on the second bus, Embed, Embedded. The
// message is borrowed, and so is text, which points into it.
void TAtspiBridge::Answered(DBusMessage* reply) {
  const TStep step = FStep;
  // Ended is assumed first, so each early return below ends the bridge; a step that succeeds
  // overwrites it with the next one.
  FStep = TStep::Ended;
  if (gD->dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_ERROR) return;
  const char* text = nullptr;
  auto stringArg = [&] {
    return gD->dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID) &&
           text;
  };
  switch (step) {
    case TStep::SessionHello:
      if (!stringArg()) return;
      Ask(gD->dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                           "GetAddress"));
      FStep = TStep::Address;
      return;
    case TStep::Address: {
      if (!stringArg() || !*text) return;
      // Copied because text belongs to the reply, which came over the connection about to be
      // retired.
      const std::string address = text;
      // The session bus has told what it could; it is closed once its dispatch is over.
      FRetired = std::exchange(FBus, nullptr);
      // Open has already sent Hello on the new bus, so only the step is left to set. If it fails,
      // FBus stays null, Descriptor gives -1 and Dispatch returns false.
      if (!Open(address.c_str())) return;
      FStep = TStep::Hello;
      return;
    }
    case TStep::Hello: {
      // libdbus stores the unique name itself only when it sends Hello through its own
      // registration; here it has to be told.
      if (!stringArg() || !gD->dbus_bus_set_unique_name(FBus, text)) return;
      FUniqueName = text;
      static const DBusObjectPathVTable vtable{nullptr,
                                               [](DBusConnection* c, DBusMessage* m, void* self) {
                                                 return static_cast<TAtspiBridge*>(self)->Handle(c,
                                                                                                 m)
                                                            ? DBUS_HANDLER_RESULT_HANDLED
                                                            : DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
                                               },
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr};
      // A fallback receives the calls for all paths below the given one, so controls need no
      // registration of their own. It is in place before Embed goes out, since the registry may
      // ask about the root as soon as it has the reference.
      FServing = gD->dbus_connection_register_fallback(FBus, "/org/a11y/atspi", &vtable, this);
      DBusMessage* call = gD->dbus_message_new_method_call("org.a11y.atspi.Registry", kRootPath,
                                                           "org.a11y.atspi.Socket", "Embed");
      TWriter(call).Ref(FUniqueName, kRootPath);
      Ask(call);
      FStep = TStep::Embed;
      return;
    }
    case TStep::Embed:
      // Any reply that is not an error counts as success; its content is not read. Listening
      // starts only now, so no events are sent before the application is embedded.
      FStep = TStep::Embedded;
      AddAccessibleListener(*this);
      FListening = true;
      return;
    case TStep::Embedded:
    case TStep::Ended:
      return;
  }
}

// Gives -1 both without a connection and when libdbus has no descriptor to give; Follow takes
// either as the end of the bridge.
int TAtspiBridge::Descriptor() const {
  int fd = -1;
  return FBus && gD->dbus_connection_get_unix_fd(FBus, &fd) ? fd : -1;
}

bool TAtspiBridge::Dispatch() {
  // An answer read here may move the bridge to another connection: that one is read at once,
  // which sends what waits on it.
  for (DBusConnection* bus = FBus; bus; bus = FBus != bus ? FBus : nullptr) {
    // The watch is handled only while libdbus has it enabled. Otherwise the general call with a
    // timeout of 0 does what reading and writing it can without waiting.
    if (FReading && gD->dbus_watch_get_enabled(FReading))
      gD->dbus_watch_handle(FReading, DBUS_WATCH_READABLE);
    else
      gD->dbus_connection_read_write(bus, 0);
    if (!gD->dbus_connection_get_is_connected(bus)) break;
    // Each dispatch call delivers one message, so the loop goes on until the queue is empty. It
    // stops early when an answer has replaced FBus, so that nothing more is taken from the retired
    // bus.
    while (FBus == bus && gD->dbus_connection_dispatch(bus) == DBUS_DISPATCH_DATA_REMAINS) {
    }
    // Here the dispatch that ran Answered has returned, so the old connection is no longer in use
    // on the stack and can be closed.
    if (DBusConnection* retired = std::exchange(FRetired, nullptr)) {
      gD->dbus_connection_close(retired);
      gD->dbus_connection_unref(retired);
    }
  }
  if (!FBus || FStep == TStep::Ended) return false;
  // Sends the replies and calls queued above. Handling the reading watch does not write them, and
  // they could otherwise sit until the descriptor is next ready.
  gD->dbus_connection_flush(FBus);
  return gD->dbus_connection_get_is_connected(FBus);
}

// Signals and replies are declined, leaving them to libdbus. A method call counts as handled,
// because Answer turns even unknown ones into an error reply.
bool TAtspiBridge::Handle(DBusConnection* c, DBusMessage* m) {
  if (gD->dbus_message_get_type(m) != DBUS_MESSAGE_TYPE_METHOD_CALL) return false;
  if (DBusMessage* reply = Answer(m)) {
    gD->dbus_connection_send(c, reply, nullptr);
    gD->dbus_message_unref(reply);
  }
  return true;
}

// ---- Publishing ------------------------------------------------------------------------------

namespace {

// Kept to the end of the program: the connection goes with the process.
struct TPublisher {
  TPlatform* Platform = nullptr;
  std::string Name;
  std::unique_ptr<TAtspiBridge> Bridge;
  // The descriptor now registered with the platform, or -1: first the trigger, then that of the
  // session bus, then that of the accessibility bus.
  int Watched = -1;
};
TPublisher* gPublisher = nullptr;

void Unwatch() {
  if (gPublisher->Watched >= 0) gPublisher->Platform->UnwatchDescriptor(gPublisher->Watched);
  gPublisher->Watched = -1;
}

// Waits on the bridge's descriptor of the moment.
void Follow() {
  TPublisher& p = *gPublisher;
  const int fd = p.Bridge ? p.Bridge->Descriptor() : -1;
  // Comparing numbers is enough: the session bus is still open while the accessibility bus is
  // being opened, so the two cannot have the same descriptor.
  if (fd == p.Watched) return;
  Unwatch();
  if (fd < 0) {
    p.Bridge.reset();
    return;
  }
  p.Watched = fd;
  p.Platform->WatchDescriptor(fd, [] {
    if (!gPublisher->Bridge->Dispatch()) {
      Unwatch();
      gPublisher->Bridge.reset();
      return;
    }
    // Dispatch may have moved to the other bus, whose descriptor differs; without this the loop
    // would go on waiting on a closed one.
    Follow();
  });
}

}  // namespace

void PublishAccessibility(TPlatform& platform, std::string_view applicationName) {
  // One publisher for the whole program: a second call does nothing, even with another platform or
  // name.
  if (gPublisher) return;
  // A descriptor that can be read at once: the loop calls it the first time it looks, after the
  // frame it has on its way.
  const int trigger = eventfd(1, EFD_CLOEXEC | EFD_NONBLOCK);
  if (trigger < 0) return;
  // Set before the watch is registered, because the callback reads it.
  gPublisher = new TPublisher{&platform, std::string(applicationName), nullptr, trigger};
  if (!platform.WatchDescriptor(trigger, [trigger] {
        gPublisher->Platform->UnwatchDescriptor(trigger);
        close(trigger);
        // The trigger is closed, so its number is free and the bus connection may well be given
        // the same one. With the old number left here, Follow would find them equal and not watch
        // the connection.
        gPublisher->Watched = -1;
        gPublisher->Bridge = TAtspiBridge::Start(gPublisher->Name);
        // Start has only queued Hello. This pass drives the connection and flushes it, so that
        // there is an answer for Follow to wait on.
        if (gPublisher->Bridge) gPublisher->Bridge->Dispatch();
        Follow();
      })) {
    // The platform watches no descriptors. gPublisher stays set, so later calls do not try again.
    close(trigger);
    gPublisher->Watched = -1;
  }
}

// ---- Answers ---------------------------------------------------------------------------------

namespace {

struct TCall {
  DBusMessage* M;
  std::string_view Interface, Member;
  // The signature is part of the match: "" means no arguments, and a call with the right name but
  // other arguments falls through to the error at the end of Answer. After a match the arguments
  // can be read without checking their types again.
  bool Is(const char* iface, const char* member, const char* sig) const {
    return Interface == iface && Member == member && gD->dbus_message_has_signature(M, sig);
  }
  bool Named(const char* iface, const char* member) const {
    return Interface == iface && Member == member;
  }
};

DBusMessage* Error(DBusMessage* m, const char* name, const std::string& text) {
  return gD->dbus_message_new_error(m, name, text.c_str());
}

}  // namespace

// Finds the object, prepares an empty reply and lets the branch for the interface fill it. The
// caller owns the message returned, whether reply or error.
DBusMessage* TAtspiBridge::Answer(DBusMessage* m) {
  const char* iface = gD->dbus_message_get_interface(m);
  // A method call may come without an interface but not without a member. The empty text matches
  // no interface, so such a call ends in the error on the last line.
  const TCall call{m, iface ? iface : "", gD->dbus_message_get_member(m)};
  const char* path = gD->dbus_message_get_path(m);
  if (path && std::string_view(path) == kCachePath && call.Is(kCache, "GetItems", "")) {
    // Nothing is cached ahead: a client asks for what it needs.
    DBusMessage* r = gD->dbus_message_new_method_return(m);
    // Even an empty array must state the full type of its elements, or the reply would not have
    // the signature a client expects.
    TWriter(r).Open(DBUS_TYPE_ARRAY, "((so)(so)(so)iiassusau)", [](TWriter&) {});
    return r;
  }
  const TTarget t = Resolve(path);
  if (!t.Found())
    return Error(m, DBUS_ERROR_UNKNOWN_OBJECT,
                 std::string("no accessible object at ") + (path ? path : "no path"));
  // Made ahead of the branches, so a path that gives it up must release it; bad does so. Errors
  // below should go through bad rather than Error.
  DBusMessage* r = gD->dbus_message_new_method_return(m);
  TWriter w(r);
  const std::vector<TCustomForm*>& forms = Screen->Forms();
  // A null control stands for the application, which is how a form without a parent names the root
  // as its Parent.
  auto ref = [&](TWriter& to, const TControl* c) {
    if (c)
      to.Ref(FUniqueName, PathOf(*c));
    else
      to.Ref(FUniqueName, kRootPath);
  };
  auto childCount = [&]() -> int {
    return t.Root ? static_cast<int>(forms.size()) : AccessibleChildCount(*t.Control);
  };
  // The application's children are the forms. The range is tested here because the index comes
  // straight from a client.
  auto child = [&](int i) -> TControl* {
    if (t.Root) return i >= 0 && i < static_cast<int>(forms.size()) ? forms[size_t(i)] : nullptr;
    return AccessibleChild(*t.Control, i);
  };
  auto name = [&] { return t.Root ? FApplicationName : AccessibleName(*t.Control); };
  // A property's value, in its variant; false when there is no such property.
  auto property = [&](TWriter& to, std::string_view ifc, std::string_view prop) -> bool {
    auto variant = [&](const char* sig, auto&& put) {
      // The variant is opened only after a name has matched, so a false result means that nothing
      // was written.
      to.Open(DBUS_TYPE_VARIANT, sig, put);
      return true;
    };
    if (ifc == kAccessible) {
      if (prop == "Name") return variant("s", [&](TWriter& v) { v.Str(name()); });
      if (prop == "Description")
        return variant("s", [&](TWriter& v) {
          v.Str(t.Root ? std::string() : AccessibleDescription(*t.Control));
        });
      if (prop == "Parent")
        return variant("(so)", [&](TWriter& v) {
          if (t.Root)
            v.Ref("org.a11y.atspi.Registry", kRootPath);
          else
            ref(v, AccessibleParent(*t.Control));
        });
      if (prop == "ChildCount") return variant("i", [&](TWriter& v) { v.Int(childCount()); });
      if (prop == "Locale") return variant("s", [&](TWriter& v) { v.Str("C"); });
      if (prop == "AccessibleId")
        return variant("s", [&](TWriter& v) { v.Str(t.Root ? std::string() : t.Control->Name()); });
    } else if (ifc == kApplication && t.Root) {
      if (prop == "ToolkitName") return variant("s", [&](TWriter& v) { v.Str("BorderPanel"); });
      if (prop == "Version") return variant("s", [&](TWriter& v) { v.Str("0"); });
      if (prop == "AtspiVersion") return variant("s", [&](TWriter& v) { v.Str("2.1"); });
      if (prop == "Id") return variant("i", [&](TWriter& v) { v.Int(FApplicationId); });
    } else if (ifc == kAction && !t.Root) {
      if (prop == "NActions")
        return variant("i", [&](TWriter& v) {
          v.Int(static_cast<int>(AccessibleActions(*t.Control).size()));
        });
    }
    return false;
  };
  // Once called, neither r nor its writer w may be used; the branches return its result at once.
  auto bad = [&](const std::string& text) {
    gD->dbus_message_unref(r);
    return Error(m, DBUS_ERROR_INVALID_ARGS, text);
  };
  auto intArg = [&](int32_t& v) {
    return gD->dbus_message_get_args(m, nullptr, DBUS_TYPE_INT32, &v, DBUS_TYPE_INVALID);
  };

  if (call.Interface == kProperties) {
    const char* ifc = nullptr;
    const char* prop = nullptr;
    if (call.Is(kProperties, "Get", "ss")) {
      gD->dbus_message_get_args(m, nullptr, DBUS_TYPE_STRING, &ifc, DBUS_TYPE_STRING, &prop,
                                DBUS_TYPE_INVALID);
      // On failure nothing has been put into r, and the signature check has ensured that both
      // names were read.
      if (!property(w, ifc, prop)) return bad(std::string("no property ") + ifc + "." + prop);
      return r;
    }
    if (call.Is(kProperties, "GetAll", "s")) {
      gD->dbus_message_get_args(m, nullptr, DBUS_TYPE_STRING, &ifc, DBUS_TYPE_INVALID);
      static const char* const names[] = {
          "Name",        "Description", "Parent",       "ChildCount", "Locale",  "AccessibleId",
          "ToolkitName", "Version",     "AtspiVersion", "Id",         "NActions"};
      w.Open(DBUS_TYPE_ARRAY, "{sv}", [&](TWriter& a) {
        for (const char* n : names) {
          // Written into a scratch message first: only the properties the interface has.
          DBusMessage* scratch = gD->dbus_message_new_method_return(m);
          TWriter s(scratch);
          // A dictionary entry cannot be taken back once opened, so property is tried on a message
          // that is thrown away and run again for real when it succeeds. For the Action interface
          // of a control just NActions passes; an unknown interface gives an empty array, not an
          // error.
          const bool has = property(s, ifc, n);
          gD->dbus_message_unref(scratch);
          if (has)
            a.Open(DBUS_TYPE_DICT_ENTRY, nullptr, [&](TWriter& e) {
              e.Str(n);
              property(e, ifc, n);
            });
        }
      });
      return r;
    }
    if (call.Is(kProperties, "Set", "ssv") && t.Root) {
      // The registry tells the application its number.
      DBusMessageIter it, v;
      gD->dbus_message_iter_init(m, &it);
      // The arguments are interface, property and variant: two steps pass the names, and the
      // recursion below enters the variant.
      gD->dbus_message_iter_next(&it);
      gD->dbus_message_iter_next(&it);
      gD->dbus_message_iter_recurse(&it, &v);
      // get_basic writes as the value's actual type, so anything but an int32 could overrun
      // FApplicationId or misread it. Other types are acknowledged and ignored.
      if (gD->dbus_message_iter_get_arg_type(&v) == DBUS_TYPE_INT32)
        gD->dbus_message_iter_get_basic(&v, &FApplicationId);
      return r;
    }
    return bad("unknown call of " + std::string(call.Interface) + "." + std::string(call.Member));
  }

  if (call.Interface == kAccessible) {
    if (call.Is(kAccessible, "GetChildAtIndex", "i")) {
      int32_t i = 0;
      intArg(i);
      const TControl* c = child(i);
      if (!c) return bad("no child at index " + std::to_string(i));
      ref(w, c);
      return r;
    }
    if (call.Is(kAccessible, "GetChildren", "")) {
      w.Open(DBUS_TYPE_ARRAY, "(so)", [&](TWriter& a) {
        for (int i = 0, n = childCount(); i < n; ++i)
          ref(a, child(i));
      });
      return r;
    }
    if (call.Is(kAccessible, "GetIndexInParent", "")) {
      w.Int(t.Root ? -1 : AccessibleIndexInParent(*t.Control));
      // A value already appended cannot be replaced, so the reply is dropped and a new one made
      // with its own writer. From here w refers to a released message and must not be used.
      if (!t.Root && !t.Control->Parent()) {
        // A form's place is among the application's children.
        gD->dbus_message_unref(r);
        r = gD->dbus_message_new_method_return(m);
        int32_t i = 0;
        for (; i < static_cast<int32_t>(forms.size()); ++i)
          if (forms[size_t(i)] == t.Control) break;
        TWriter(r).Int(i);
      }
      return r;
    }
    if (call.Is(kAccessible, "GetRelationSet", "")) {
      w.Open(DBUS_TYPE_ARRAY, "(ua(so))", [](TWriter&) {});
      return r;
    }
    if (call.Is(kAccessible, "GetRole", "")) {
      w.UInt(t.Root ? kRoleApplication : RoleNumber(AccessibleRole(*t.Control)));
      return r;
    }
    if (call.Is(kAccessible, "GetRoleName", "") ||
        call.Is(kAccessible, "GetLocalizedRoleName", "")) {
      // The indicator's name has to agree with the check box role that RoleNumber gives it; the
      // other names come from the model.
      w.Str(t.Root ? "application"
                   : std::string(AccessibleRole(*t.Control) == TAccessibleRole::Indicator
                                     ? "check box"
                                     : AccessibleRoleName(AccessibleRole(*t.Control))));
      return r;
    }
    if (call.Is(kAccessible, "GetState", "")) {
      uint32_t bits[2] = {0, 0};
      // States go out as two 32-bit words. Number 30 sets bit 30 of the first; number 43 gives 43
      // / 32 = 1 and 43 % 32 = 11, so it sets bit 11 of the second.
      auto set = [&](uint32_t n) { bits[n / 32] |= 1u << (n % 32); };
      if (!t.Root) {
        const uint32_t s = AccessibleStates(*t.Control);
        // Bit i of the model's mask picks entry i of the table: bit 0 becomes state 30, bit 7
        // becomes state 41. A new model state needs its number at the same position in the table.
        for (int i = 0; i < kAccessibleStateCount; ++i)
          if (s & (1u << i)) set(kStateNumbers[i]);
        if (AccessibleRole(*t.Control) == TAccessibleRole::Indicator) set(kStateReadOnly);
        // Only a control without a parent is treated as a form, which is what makes the cast below
        // valid. A form that is not showing is not reported as active, whatever its focus.
        if (!t.Control->Parent() && (s & asShowing) &&
            AccessibleWindowFocused(static_cast<const TCustomForm&>(*t.Control)))
          set(kStateActive);
      }
      // Both words are written even when zero, as for the application, which reports no states.
      w.Open(DBUS_TYPE_ARRAY, "u", [&](TWriter& a) {
        a.UInt(bits[0]);
        a.UInt(bits[1]);
      });
      return r;
    }
    if (call.Is(kAccessible, "GetAttributes", "")) {
      w.Open(DBUS_TYPE_ARRAY, "{ss}", [&](TWriter& a) {
        a.Open(DBUS_TYPE_DICT_ENTRY, nullptr, [&](TWriter& e) {
          e.Str("toolkit");
          e.Str("BorderPanel");
        });
      });
      return r;
    }
    if (call.Is(kAccessible, "GetApplication", "")) {
      w.Ref(FUniqueName, kRootPath);
      return r;
    }
    if (call.Is(kAccessible, "GetInterfaces", "")) {
      w.Open(DBUS_TYPE_ARRAY, "s", [&](TWriter& a) {
        a.Str(kAccessible);
        if (t.Root) {
          a.Str(kApplication);
          return;
        }
        a.Str(kComponent);
        // Action is announced only where there is something to do, so clients do not offer an
        // empty list.
        if (!AccessibleActions(*t.Control).empty()) a.Str(kAction);
      });
      return r;
    }
  }

  if (call.Interface == kApplication && t.Root) {
    if (call.Is(kApplication, "GetLocale", "u")) {
      w.Str("C");
      return r;
    }
    if (call.Is(kApplication, "GetApplicationBusAddress", "")) {
      w.Str("");  // no bus of our own: everything goes through the accessibility bus
      return r;
    }
  }

  if (call.Interface == kComponent && !t.Root) {
    // Coordinates: 0 the screen's, 1 the window's, 2 the parent's.
    auto extents = [&](uint32_t type) {
      // Any type other than 0 starts from window coordinates. For type 2 the parent's corner is
      // then taken off: a control at left 120 in a parent at left 100 gives 20. A form has no
      // parent, so it keeps its window bounds.
      TRect e = type == 0 ? AccessibleScreenBounds(*t.Control) : AccessibleWindowBounds(*t.Control);
      if (type == 2 && t.Control->Parent())
        e = e.Offset(-int64_t{AccessibleWindowBounds(*t.Control->Parent()).Left},
                     -int64_t{AccessibleWindowBounds(*t.Control->Parent()).Top});
      return e;
    };
    uint32_t type = 0;
    if (call.Is(kComponent, "GetExtents", "u")) {
      gD->dbus_message_get_args(m, nullptr, DBUS_TYPE_UINT32, &type, DBUS_TYPE_INVALID);
      const TRect e = extents(type);
      // Extents are one struct of four numbers, whereas GetPosition and GetSize return two
      // separate values; clients check that difference in the signature.
      w.Open(DBUS_TYPE_STRUCT, nullptr, [&](TWriter& s) {
        s.Int(e.Left);
        s.Int(e.Top);
        s.Int(e.Width());
        s.Int(e.Height());
      });
      return r;
    }
    if (call.Is(kComponent, "GetPosition", "u")) {
      gD->dbus_message_get_args(m, nullptr, DBUS_TYPE_UINT32, &type, DBUS_TYPE_INVALID);
      const TRect e = extents(type);
      w.Int(e.Left);
      w.Int(e.Top);
      return r;
    }
    if (call.Is(kComponent, "GetSize", "")) {
      w.Int(t.Control->Width());
      w.Int(t.Control->Height());
      return r;
    }
    if (call.Is(kComponent, "Contains", "iiu")) {
      int32_t x = 0, y = 0;
      gD->dbus_message_get_args(m, nullptr, DBUS_TYPE_INT32, &x, DBUS_TYPE_INT32, &y,
                                DBUS_TYPE_UINT32, &type, DBUS_TYPE_INVALID);
      // The point is tested against bounds in the same coordinates the client named, so x and y
      // need no conversion.
      w.Bool(extents(type).Contains(x, y));
      return r;
    }
    if (call.Is(kComponent, "GetLayer", "")) {
      w.UInt(t.Control->Parent() ? 3 : 7);  // a widget's layer, a window's
      return r;
    }
    if (call.Is(kComponent, "GetMDIZOrder", "")) {
      const int16_t z = 0;
      // The writer has no 16-bit integer, so the value is appended to the reply directly; the call
      // takes its address.
      gD->dbus_message_append_args(r, DBUS_TYPE_INT16, &z, DBUS_TYPE_INVALID);
      return r;
    }
    if (call.Is(kComponent, "GetAlpha", "")) {
      w.Double(1.0);
      return r;
    }
    if (call.Is(kComponent, "GrabFocus", "")) {
      // Null for a control that is not a window control, which then answers false. True says that
      // focus was requested, not that it has arrived.
      TWinControl* wc = t.Control->AsWinControl();
      const bool can = wc && (AccessibleStates(*wc) & asFocusable);
      if (can) wc->SetFocus();
      w.Bool(can);
      return r;
    }
  }

  if (call.Interface == kAction && !t.Root) {
    const std::vector<std::string_view> actions = AccessibleActions(*t.Control);
    int32_t i = 0;
    // Reads the index only when the member and signature match. In the chain below, the first
    // match stops the tests with i filled in.
    auto indexed = [&](const char* member) {
      if (!call.Is(kAction, member, "i")) return false;
      intArg(i);
      return true;
    };
    auto inRange = [&] { return i >= 0 && i < static_cast<int32_t>(actions.size()); };
    if (indexed("GetName") || indexed("GetLocalizedName") || indexed("GetDescription") ||
        indexed("GetKeyBinding")) {
      if (!inRange()) return bad("no action at index " + std::to_string(i));
      // The action's one name also serves as its localized name and its description; the key
      // binding is empty.
      w.Str(call.Member == "GetKeyBinding" ? std::string() : std::string(actions[size_t(i)]));
      return r;
    }
    if (call.Is(kAction, "GetActions", "")) {
      w.Open(DBUS_TYPE_ARRAY, "(sss)", [&](TWriter& a) {
        for (std::string_view n : actions)
          a.Open(DBUS_TYPE_STRUCT, nullptr, [&](TWriter& s) {
            s.Str(std::string(n));
            s.Str(std::string(n));
            s.Str("");
          });
      });
      return r;
    }
    if (indexed("DoAction")) {
      if (!inRange()) return bad("no action at index " + std::to_string(i));
      // The client gets the model's own answer on whether the action was done.
      w.Bool(DoAccessibleAction(*t.Control, i));
      return r;
    }
  }

  return bad("unknown call of " + std::string(call.Interface) + "." + std::string(call.Member) +
             " with signature '" + gD->dbus_message_get_signature(m) + "'");
}

// ---- Events ----------------------------------------------------------------------------------

namespace {

// Builds an event in AT-SPI's fixed order: detail, two numbers, a variant and a dictionary of
// properties. The second number is 0 and the dictionary empty in all events sent here. A value
// callback must write exactly one variant, or the signature breaks.
void Emit(DBusConnection* bus, const std::string& path, const char* iface, const char* member,
          const std::string& detail, int32_t d1, const std::function<void(TWriter&)>& value) {
  DBusMessage* s = gD->dbus_message_new_signal(path.c_str(), iface, member);
  TWriter w(s);
  w.Str(detail);
  w.Int(d1);
  w.Int(0);
  // A null function, as most callers pass, still needs something in the variant's place, so an
  // int32 0 goes there.
  if (value)
    value(w);
  else
    w.Open(DBUS_TYPE_VARIANT, "i", [](TWriter& v) { v.Int(0); });
  w.Open(DBUS_TYPE_ARRAY, "{sv}", [](TWriter&) {});
  gD->dbus_connection_send(bus, s, nullptr);
  gD->dbus_message_unref(s);
  // Events arise from the model at any moment, not just inside Dispatch, so they are sent now
  // instead of waiting for its next flush.
  gD->dbus_connection_flush(bus);
}

const char* StateName(TAccessibleState s) {
  switch (s) {
    case asVisible:
      return "visible";
    case asShowing:
      return "showing";
    case asEnabled:
      return "enabled";
    case asSensitive:
      return "sensitive";
    case asFocusable:
      return "focusable";
    case asFocused:
      return "focused";
    case asPressed:
      return "pressed";
    case asCheckable:
      return "checkable";
    case asChecked:
      return "checked";
  }
  // Reached only by a value that is not exactly one of the states above, such as several combined.
  return "";
}

}  // namespace

void TAtspiBridge::FocusMoved(TCustomForm&, TControl* control) {
  // The flag is used up by the first focus report after a window gain, even one without a control,
  // so it cannot affect a later move.
  const bool window = std::exchange(FWindowGained, false);
  if (!control) return;
  const std::string path = PathOf(*control);
  // A move inside the window has told its focused state already; the window's gain has not.
  if (window && control->Parent())
    Emit(FBus, path, "org.a11y.atspi.Event.Object", "StateChanged", "focused", 1, nullptr);
  Emit(FBus, path, "org.a11y.atspi.Event.Focus", "Focus", "", 0, nullptr);
}

// The frame becomes the active window, or stops being it.
void TAtspiBridge::WindowFocusChanged(TCustomForm& form, bool gained) {
  // Stored for the FocusMoved that follows; losing the focus clears it, so an unused gain does not
  // linger.
  FWindowGained = gained;
  const std::string path = PathOf(form);
  Emit(FBus, path, "org.a11y.atspi.Event.Object", "StateChanged", "active", gained ? 1 : 0,
       nullptr);
  Emit(FBus, path, "org.a11y.atspi.Event.Window", gained ? "Activate" : "Deactivate", "", 0,
       nullptr);
}

void TAtspiBridge::StateChanged(TControl& control, TAccessibleState state, bool value) {
  Emit(FBus, PathOf(control), "org.a11y.atspi.Event.Object", "StateChanged", StateName(state),
       value ? 1 : 0, nullptr);
}

void TAtspiBridge::NameChanged(TControl& control) {
  const std::string name = AccessibleName(control);
  // The detail says which property changed and the variant carries the new name. Capturing by
  // reference is fine, because Emit runs the callback before it returns.
  Emit(FBus, PathOf(control), "org.a11y.atspi.Event.Object", "PropertyChange", "accessible-name", 0,
       [&](TWriter& w) { w.Open(DBUS_TYPE_VARIANT, "s", [&](TWriter& v) { v.Str(name); }); });
}

}  // namespace bp
