// SPDX-License-Identifier: MIT
// The accessibility model published over AT-SPI2: the program joins the accessibility bus (its
// address asked of org.a11y.Bus on the session bus), embeds its application object in the
// registry's desktop and answers org.a11y.atspi.Accessible, Application, Component and Action
// for the application and every control of every form, from the model (framework/accessible.h);
// the changes the model announces go out as AT-SPI events. Written on libdbus-1, the library
// the accessibility bus and its registry are themselves written on, present wherever they are,
// small, with no dependency beyond the C library, and with a plain file descriptor to wait on
// beside the window system's.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "framework/accessible.h"

struct DBusConnection;
struct DBusMessage;

namespace bp {

class TAtspiBridge final : private IAccessibleListener {
 public:
  // nullptr, with nothing printed, when there is no session bus (DBUS_SESSION_BUS_ADDRESS
  // unset: no bus is started for it), no accessibility bus on it, or no registry to embed in.
  static std::unique_ptr<TAtspiBridge> Connect(std::string_view applicationName);
  ~TAtspiBridge();
  TAtspiBridge(const TAtspiBridge&) = delete;
  TAtspiBridge& operator=(const TAtspiBridge&) = delete;

  // What to wait on for requests; -1 when the connection has none.
  int Descriptor() const;
  // Reads what has arrived and answers it, never waiting; false once the bus has gone.
  bool Dispatch();
  const std::string& UniqueName() const { return FUniqueName; }

 private:
  TAtspiBridge(DBusConnection* bus, std::string name);
  bool Embed();
  // Whether the message was a call, now answered.
  bool Handle(DBusConnection* c, DBusMessage* m);
  DBusMessage* Answer(DBusMessage* m);

  void FocusMoved(TCustomForm& form, TControl* control) override;
  void StateChanged(TControl& control, TAccessibleState state, bool value) override;
  void NameChanged(TControl& control) override;

  DBusConnection* FBus = nullptr;
  std::string FUniqueName;
  std::string FApplicationName;
  int FApplicationId = 0;
};

}  // namespace bp
