// SPDX-License-Identifier: MIT
// The demo window on the headless backend, published over AT-SPI2 for tests/atspi.sh: once it
// has joined the accessibility bus it says "ready" on standard output; each line it reads on
// standard input is a key for the window ("tab"); it ends when the input ends. Every pass of its
// loop waits on both the bus and the input.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "demo/testunit.h"
#include "platform/atspi/atspi_bridge.h"
#include "platform/headless/headless.h"

using namespace bp;

int main() {
  auto owned = std::make_unique<THeadlessPlatform>();
  THeadlessPlatform& hp = *owned;
  Application->SetPlatform(std::move(owned));
  Application->Initialize();
  Application->CreateForm(Form1);
  Form1->Show();
  Application->ProcessMessages();
  std::unique_ptr<TAtspiBridge> bridge = TAtspiBridge::Connect("atspi_demo");
  if (!bridge) {
    std::puts("no accessibility bus");
    return 2;
  }
  std::printf("ready %s\n", bridge->UniqueName().c_str());
  std::fflush(stdout);
  THeadlessWindow& win = *static_cast<THeadlessWindow*>(Form1->Window());
  std::string line;
  for (;;) {
    pollfd fds[2] = {{bridge->Descriptor(), POLLIN, 0}, {0, POLLIN, 0}};
    poll(fds, 2, -1);
    if (fds[1].revents) {
      char c = 0;
      if (read(0, &c, 1) != 1) break;
      if (c != '\n') {
        line += c;
        continue;
      }
      if (line == "tab") {
        hp.Key(win, VK_TAB, true);
        hp.Key(win, VK_TAB, false);
      }
      line.clear();
    }
    Application->ProcessMessages();
    if (!bridge->Dispatch()) break;
    Application->ProcessMessages();
  }
  return 0;
}
