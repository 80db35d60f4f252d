// SPDX-License-Identifier: MIT
// What a launcher sees of a program's startup notification, from a display connection of its own:
// the messages sent to the root window, reassembled from their client messages, and what
// happened to a window being watched, in the order the server reported it. Kept apart from the
// framework's headers, whose names (Screen) Xlib also uses.
#pragma once

#include <optional>
#include <string>
#include <vector>

class TStartupListener {
 public:
  struct TMessage {
    unsigned long From;  // the window that sent it
    std::string Text;    // without its NUL
  };

  // Opens the display and listens on the root window; every message sent from then on is seen.
  TStartupListener();
  ~TStartupListener();
  TStartupListener(const TStartupListener&) = delete;
  TStartupListener& operator=(const TStartupListener&) = delete;

  bool Open() const { return FDisplay != nullptr; }
  // Follows the window's properties and its mapping into Events.
  void Watch(unsigned long w);
  // Takes the events that have come, after a round trip when `roundTrip`: then everything
  // another client had sent before it last waited for the server has come.
  void Take(bool roundTrip);
  // Waits up to `ms` for events, and takes them.
  void Wait(int ms);
  // A UTF8_STRING property of the window; nothing when it is missing or of another type.
  std::optional<std::string> Utf8Property(unsigned long w, const char* name);

  std::vector<TMessage> Messages;
  // "_NET_STARTUP_ID set", "mapped" (for the watched window) and "message" (a message complete),
  // in order.
  std::vector<std::string> Events;
  // Pieces that break the rules: of another format, or continuing no message.
  std::vector<std::string> Faults;

 private:
  void Handle(void* event);
  void* FDisplay = nullptr;
  unsigned long FRoot = 0;
  unsigned long FWatched = 0;
  unsigned long FBegin = 0, FMore = 0, FStartupId = 0, FUtf8 = 0;
  std::vector<std::pair<unsigned long, std::string>> FPartial;  // by sender
};
