// SPDX-License-Identifier: MIT
// x11_startup_listen --listen
// x11_startup_listen --backend [--refused]
//
// The launcher's side of startup notification.
//
// --listen: listens on the root window as a launcher does, says "listening" once every message
// sent from then on is seen, and prints the first message that comes as "from 0xWINDOW" and
// "message: TEXT". Fails when none is complete within 30 s.
//
// --backend: a form on the X11 backend, started with DESKTOP_STARTUP_ID set, watched from a
// connection of its own. Once the backend is up the variable is gone from the program's
// environment, so that nothing it starts inherits it. Showing the form sets the ID on its window
// before it is mapped, then the remove message comes from another window (printed as with
// --listen), after the map when no window manager redirects it; hiding and showing the form
// again sends nothing more. With --refused the ID is one the backend does not take: no property
// and no message.
// Prints a line per check; exits 0 when all hold.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "framework/forms.h"
#include "tests/x11_observer.h"
#include "tests/x11_startup_listener.h"

using namespace bp;

namespace {

int gFailures = 0;

void Check(bool ok, const std::string& what, const std::string& got = "") {
  std::cout << (ok ? "check: " : "FAIL: ") << what << (got.empty() ? "" : " (" + got + ")")
            << std::endl;
  if (!ok) ++gFailures;
}

std::string Hex(unsigned long w) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%lx", w);
  return buf;
}

void PrintMessage(const TStartupListener::TMessage& m) {
  std::cout << "from " << Hex(m.From) << "\nmessage: " << m.Text << std::endl;
}

std::string Joined(const std::vector<std::string>& list) {
  std::string s;
  for (const std::string& item : list)
    s += (s.empty() ? "" : ", ") + item;
  return s.empty() ? "nothing" : s;
}

// Gives up after `seconds`, which only a hung server or program takes.
bool WaitFor(int seconds, const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

int Listen() {
  TStartupListener l;
  if (!l.Open()) {
    std::cout << "FAIL: cannot open the X display" << std::endl;
    return 1;
  }
  std::cout << "listening" << std::endl;
  const bool came = WaitFor(30, [&] {
    l.Wait(100);
    return !l.Messages.empty() || !l.Faults.empty();
  });
  for (const std::string& fault : l.Faults)
    std::cout << "FAIL: " << fault << std::endl;
  if (!came) std::cout << "FAIL: no message within 30 s" << std::endl;
  if (l.Messages.empty() || !l.Faults.empty()) return 1;
  PrintMessage(l.Messages.front());
  return 0;
}

int Backend(bool refused) {
  const char* given = std::getenv("DESKTOP_STARTUP_ID");
  if (!given) {
    std::cout << "FAIL: DESKTOP_STARTUP_ID is not set" << std::endl;
    return 2;
  }
  const std::string id = given;
  Application->Initialize();
  Check(std::getenv("DESKTOP_STARTUP_ID") == nullptr,
        "DESKTOP_STARTUP_ID is gone from the environment once the backend is up");
  TX11Observer x;
  TStartupListener l;
  if (!x.Open() || !l.Open()) {
    std::cout << "FAIL: cannot open the X display" << std::endl;
    return 1;
  }
  const bool managed = x.ManagerRuns();
  std::cout << (managed ? "a window manager runs" : "no window manager runs") << std::endl;

  TForm* form = nullptr;
  Application->CreateForm(form);
  const std::string title = "Startup " + std::to_string(getpid());
  form->SetCaption(title);
  form->SetClientWidth(200);
  form->SetClientHeight(100);
  TPlatform& platform = Application->Platform();
  platform.Sync();
  const unsigned long w = x.Find(title).value_or(0);
  if (w == 0) {
    Check(false, "a window titled '" + title + "' exists before Show");
    return 1;
  }
  l.Watch(w);
  Check(!l.Utf8Property(w, "_NET_STARTUP_ID"), "no _NET_STARTUP_ID before Show");

  form->Show();
  auto pump = [&] {
    Application->ProcessMessages();
    l.Take(false);
  };
  if (refused) {
    platform.Sync();
    l.Take(true);
    Check(WaitFor(20, [&] { return pump(), x.Viewable(w); }), "the window is mapped");
    Check(!l.Utf8Property(w, "_NET_STARTUP_ID"), "no _NET_STARTUP_ID for a refused ID");
  } else {
    const bool came = WaitFor(20, [&] {
      pump();
      return !l.Messages.empty() && x.Viewable(w);
    });
    Check(came, "the remove message has come and the window is mapped", Joined(l.Events));
    if (!l.Messages.empty()) {
      PrintMessage(l.Messages.front());
      Check(l.Messages.front().From != w, "the message comes from a window other than the form's");
    }
    const std::optional<std::string> property = l.Utf8Property(w, "_NET_STARTUP_ID");
    Check(property == id, "_NET_STARTUP_ID is the ID, as UTF8_STRING", property.value_or("none"));
    const std::vector<std::string> order =
        managed ? std::vector<std::string>{"_NET_STARTUP_ID set"}
                : std::vector<std::string>{"_NET_STARTUP_ID set", "mapped", "message"};
    const std::vector<std::string> first(
        l.Events.begin(), l.Events.begin() + std::min(l.Events.size(), order.size()));
    Check(first == order, "in order: " + Joined(order), Joined(l.Events));
    form->Hide();
    form->Show();
    platform.Sync();
  }
  l.Take(true);
  const size_t want = refused ? 0 : 1;
  Check(l.Messages.size() == want, std::to_string(want) + " message(s) in all",
        std::to_string(l.Messages.size()));
  for (const std::string& fault : l.Faults)
    Check(false, fault);
  Check(std::getenv("DESKTOP_STARTUP_ID") == nullptr, "DESKTOP_STARTUP_ID is still gone");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc >= 2 ? argv[1] : "";
  const bool refused = argc == 3 && std::string_view(argv[2]) == "--refused";
  if (!((mode == "--listen" && argc == 2) || (mode == "--backend" && (argc == 2 || refused)))) {
    std::cerr << "usage: x11_startup_listen --listen | --backend [--refused]\n";
    return 2;
  }
  if (mode == "--listen") return Listen();
  try {
    if (const int status = Backend(refused); status != 0) return status;
  } catch (const std::exception& e) {
    std::cout << "FAIL: " << e.what() << std::endl;
    return 1;
  }
  if (gFailures > 0) return 1;
  std::cout << "PASS" << std::endl;
  return 0;
}
