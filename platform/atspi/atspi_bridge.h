// SPDX-License-Identifier: MIT
// The accessibility model published over AT-SPI2: the program joins the accessibility bus (its
// address asked of org.a11y.Bus on the session bus), embeds its application object in the
// registry's desktop and answers org.a11y.atspi.Accessible, Application, Component and Action
// for the application and every control of every form, from the model (framework/accessible.h);
// the changes the model announces go out as AT-SPI events.
//
// Written on libdbus-1, the library the accessibility bus and its registry are themselves
// written on: in every Debian system that has them, with a stable interface, and a plain file
// descriptor to wait on beside the window system's (sd-bus would bring libsystemd's event
// conventions, and is absent where systemd is). It is opened at the first connection, not
// linked (dbus_library.h). Nothing of the joining waits: each call goes out without blocking and
// its answer is taken up when the descriptor says it is there, so the program's loop goes on
// meanwhile.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "framework/accessible.h"

struct DBusConnection;
struct DBusMessage;
struct DBusWatch;

namespace bp {

class TPlatform;

class TAtspiBridge final : private IAccessibleListener {
 public:
  // Starts joining, without waiting. nullptr, with nothing printed, when there is no session bus
  // to ask (DBUS_SESSION_BUS_ADDRESS unset, so that none is started for us, or not reachable)
  // or libdbus-1 cannot be opened. What follows (no accessibility bus, no registry) ends the
  // bridge quietly: Dispatch returns false.
  static std::unique_ptr<TAtspiBridge> Start(std::string_view applicationName);
  ~TAtspiBridge();
  TAtspiBridge(const TAtspiBridge&) = delete;
  TAtspiBridge& operator=(const TAtspiBridge&) = delete;

  // What to wait on; it changes as the bridge goes from the session bus to the accessibility
  // bus, so ask again after each Dispatch.
  int Descriptor() const;
  // Reads what has arrived and answers it, never waiting; false once the bridge has ended (a bus
  // gone, an answer refused on the way in).
  bool Dispatch();
  // Embedded in the registry's desktop: a screen reader sees the program.
  bool Embedded() const { return FStep == TStep::Embedded; }
  // On the accessibility bus, once there.
  const std::string& UniqueName() const { return FUniqueName; }

 private:
  enum class TStep : uint8_t { SessionHello, Address, Hello, Embed, Embedded, Ended };

  explicit TAtspiBridge(std::string name);
  bool Open(const char* address);
  void Close();
  // Sends a call whose answer the next step waits for.
  void Ask(DBusMessage* call);
  // The answer to what was asked: the next step, or the end.
  void Answered(DBusMessage* reply);
  bool Handle(DBusConnection* c, DBusMessage* m);
  DBusMessage* Answer(DBusMessage* m);

  void FocusMoved(TCustomForm& form, TControl* control) override;
  void StateChanged(TControl& control, TAccessibleState state, bool value) override;
  void NameChanged(TControl& control) override;
  void WindowFocusChanged(TCustomForm& form, bool gained) override;

  DBusConnection* FBus = nullptr;
  DBusConnection* FRetired = nullptr;  // the session bus, closed after its last dispatch
  DBusWatch* FReading = nullptr;       // FBus's reading, handled when its descriptor is ready
  TStep FStep = TStep::SessionHello;
  uint32_t FAsked = 0;  // the serial of the call answered next
  bool FListening = false;
  bool FServing = false;       // the objects' paths registered
  bool FWindowGained = false;  // the focus that follows is the window's, not a move inside it
  std::string FUniqueName;
  std::string FApplicationName;
  int FApplicationId = 0;
};

// Publishes the program's forms once its loop first waits (after the main form's first frame, so
// that joining costs the start-up nothing), through the descriptors the platform waits on. A
// platform that waits on none publishes nothing; a bridge that ends is let go without a word.
void PublishAccessibility(TPlatform& platform, std::string_view applicationName);

}  // namespace bp
