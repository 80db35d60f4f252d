// SPDX-License-Identifier: MIT
// The demo window on the headless backend, published over AT-SPI2, for tests/atspi.sh and the
// tree-walk benchmark: once embedded in the registry's desktop it says "ready NAME" on standard
// output (NAME its unique name on the accessibility bus); each line it reads on standard input
// is a key for the window ("tab") or makes BorderPanel2 a tab stop ("tabstop"); it ends when the
// input ends. With --panels N the form gets N
// more panels, in rows under the demo's controls. Each pass of its loop waits on the bus and the
// input together. Status 2 when it cannot join the bus.
#include <poll.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "demo/testunit.h"
#include "framework/panels.h"
#include "platform/atspi/atspi_bridge.h"
#include "platform/headless/headless.h"

using namespace bp;

int main(int argc, char** argv) {
  int panels = 0;
  if (argc == 3 && std::strcmp(argv[1], "--panels") == 0) {
    const char* end = argv[2] + std::strlen(argv[2]);
    if (std::from_chars(argv[2], end, panels).ptr != end || panels < 0 || panels > 100000) {
      std::fprintf(stderr, "atspi_demo: --panels wants a count from 0 to 100000\n");
      return 1;
    }
  } else if (argc != 1) {
    std::fprintf(stderr, "usage: atspi_demo [--panels N]\n");
    return 1;
  }
  auto owned = std::make_unique<THeadlessPlatform>();
  THeadlessPlatform& hp = *owned;
  Application->SetPlatform(std::move(owned));
  Application->Initialize();
  Application->CreateForm(Form1);
  for (int i = 0; i < panels; ++i) {
    auto* p = new TPanel(Form1);
    p->SetParent(Form1);
    p->SetCaption("Panel" + std::to_string(i + 1));
    p->SetBounds(4 + (i % 40) * 9, 120 + (i / 40) * 4, 8, 3);
  }
  Form1->Show();
  Application->ProcessMessages();
  std::unique_ptr<TAtspiBridge> bridge = TAtspiBridge::Start("atspi_demo");
  bool ready = false;
  THeadlessWindow& win = *static_cast<THeadlessWindow*>(Form1->Window());
  std::string line;
  while (bridge) {
    pollfd fds[2] = {{bridge->Descriptor(), POLLIN, 0}, {0, POLLIN, 0}};
    poll(fds, ready ? 2 : 1, -1);
    if (fds[1].revents) {
      char c = 0;
      if (read(0, &c, 1) != 1) return 0;
      if (c != '\n') {
        line += c;
        continue;
      }
      if (line == "tab") {
        hp.Key(win, VK_TAB, true);
        hp.Key(win, VK_TAB, false);
      } else if (line == "tabstop" && Form1->BorderPanel2) {
        Form1->BorderPanel2->SetTabStop(true);
      }
      line.clear();
    }
    Application->ProcessMessages();
    if (!bridge->Dispatch()) break;
    if (!ready && bridge->Embedded()) {
      ready = true;
      std::printf("ready %s\n", bridge->UniqueName().c_str());
      std::fflush(stdout);
    }
    Application->ProcessMessages();
  }
  std::puts("no accessibility bus");
  return 2;
}
