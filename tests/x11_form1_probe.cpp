// SPDX-License-Identifier: MIT
// x11_form1_probe
//
// The demo's Form1 on the X11 backend, shown and run as the demo runs it, telling what the form
// holds: for each line "where" on standard input it prints "form LEFT TOP WIDTH HEIGHT
// CLIENTWIDTH CLIENTHEIGHT STATE" (STATE as wsNormal, wsMinimized, wsMaximized). Ends with status
// 0 when the form is closed or its input ends.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "demo/testunit.h"

using namespace bp;

namespace {

const char* StateName(TWindowState s) {
  switch (s) {
    case wsMinimized:
      return "wsMinimized";
    case wsMaximized:
      return "wsMaximized";
    default:
      return "wsNormal";
  }
}

}  // namespace

int main() {
  try {
    Application->Initialize();
    Application->CreateForm(Form1);
    Form1->Show();
    std::string pending;
    while (!Application->Terminated()) {
      pollfd fd{STDIN_FILENO, POLLIN, 0};
      if (poll(&fd, 1, 10) > 0) {
        char buf[256];
        const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) break;
        pending.append(buf, static_cast<size_t>(n));
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
          if (pending.compare(0, end, "where") == 0 && Form1)
            std::cout << "form " << Form1->Left() << ' ' << Form1->Top() << ' ' << Form1->Width()
                      << ' ' << Form1->Height() << ' ' << Form1->ClientWidth() << ' '
                      << Form1->ClientHeight() << ' ' << StateName(Form1->WindowState())
                      << std::endl;
          pending.erase(0, end + 1);
        }
      }
      Application->ProcessMessages();
    }
  } catch (const std::exception& e) {
    std::cout << "error: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}
