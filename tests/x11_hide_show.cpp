// SPDX-License-Identifier: MIT
// x11_hide_show [--iconify]
//
// Takes a form on the X11 backend through Show, Hide and Show again, and looks at its window
// after each step from a display connection of its own, as any other client sees it: mapped or
// not, where its client area is, its state as a window manager records it (WM_STATE, when a
// manager runs), and, once shown, whether it shows its pixels. With --iconify the manager is
// first asked to iconify the window, and Hide must then still withdraw it; shown again it is
// iconified as its form's WindowState says, until that is set back to normal.
// Prints a line per check; exits 0 when all hold.
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "component/borderpanel.h"
#include "framework/forms.h"
#include "tests/x11_observer.h"

using namespace bp;

namespace {

constexpr int kClientWidth = 372, kClientHeight = 227;
constexpr int kProbeX = 70, kProbeY = 50;    // the middle of the lamp panel
constexpr unsigned long kYellow = 0xFFFF00;  // as 0xRRGGBB

int gFailures = 0;

void Check(bool ok, const std::string& what, const std::string& got = "") {
  std::cout << (ok ? "check: " : "FAIL: ") << what << (got.empty() ? "" : " (" + got + ")")
            << std::endl;
  if (!ok) ++gFailures;
}

// Handles the program's messages while waiting for a condition another client sees; gives up
// after 20 s, which only a hung server or program takes.
bool WaitFor(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    Application->ProcessMessages();
    if (condition()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string StateName(std::optional<long> s) {
  if (!s) return "no WM_STATE";
  switch (*s) {
    case 0:
      return "withdrawn";
    case 1:
      return "normal";
    case 3:
      return "iconic";
    default:
      return "state " + std::to_string(*s);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool iconify = argc == 2 && std::string_view(argv[1]) == "--iconify";
  if (argc > 2 || (argc == 2 && !iconify)) {
    std::cerr << "usage: x11_hide_show [--iconify]\n";
    return 2;
  }
  try {
    Application->Initialize();
    TX11Observer x;
    if (!x.Open()) {
      std::cout << "FAIL: cannot open the X display\n";
      return 1;
    }
    const bool managed = x.ManagerRuns();
    std::cout << (managed ? "a window manager runs" : "no window manager runs") << std::endl;
    TForm* form = nullptr;
    Application->CreateForm(form);
    const std::string title = "HideShow " + std::to_string(getpid());
    form->SetCaption(title);
    form->SetPosition(poScreenCenter);
    form->SetClientWidth(kClientWidth);
    form->SetClientHeight(kClientHeight);
    auto* lamp = new TBorderPanel(form);
    lamp->SetParent(form);
    lamp->SetMode(MLed);
    lamp->SetColor(clYellow);
    lamp->SetBounds(20, 20, 100, 60);
    const int wantX = (x.ScreenWidth() - kClientWidth) / 2;
    const int wantY = (x.ScreenHeight() - kClientHeight) / 2;

    unsigned long w = 0;
    auto shown = [&](const std::string& when) {
      const bool up = WaitFor([&] {
        if (w == 0) w = x.Find(title).value_or(0);
        return w != 0 && x.Viewable(w) && x.Pixel(w, kProbeX, kProbeY) == kYellow &&
               (!managed || x.WmState(w) == std::optional<long>(1));
      });
      if (w == 0) return Check(false, when + ": a window titled '" + title + "' appears");
      Check(up, when + ": mapped, in the normal state, showing the lamp's yellow",
            std::string(x.Viewable(w) ? "viewable" : "not viewable") + ", " +
                StateName(x.WmState(w)));
      const auto [ox, oy] = x.Origin(w);
      const auto [width, height] = x.Size(w);
      Check(ox == wantX && oy == wantY && width == kClientWidth && height == kClientHeight,
            when + ": client area " + std::to_string(kClientWidth) + "x" +
                std::to_string(kClientHeight) + " at " + std::to_string(wantX) + "," +
                std::to_string(wantY),
            std::to_string(width) + "x" + std::to_string(height) + " at " + std::to_string(ox) +
                "," + std::to_string(oy));
      Check(form->Window()->Visible(), when + ": the form's window says it is visible");
    };
    auto hidden = [&](const std::string& when) {
      const bool down = WaitFor(
          [&] { return x.Unmapped(w) && (!managed || !x.WmState(w) || *x.WmState(w) == 0); });
      Check(down, when + ": unmapped" + std::string(managed ? " and withdrawn" : ""),
            StateName(x.WmState(w)));
      Check(!form->Window()->Visible(), when + ": the form's window says it is hidden");
    };

    form->Show();
    shown("after Show");
    if (iconify && w != 0) {
      x.Iconify(w);
      const bool iconic =
          WaitFor([&] { return x.WmState(w) == std::optional<long>(3) && x.Unmapped(w); });
      Check(iconic, "iconified by the manager", StateName(x.WmState(w)));
    }
    if (w != 0) {
      form->Hide();
      hidden(iconify ? "after Hide of the iconified window" : "after Hide");
      if (iconify) {
        // The form keeps the state the manager gave it, and comes back in it.
        Check(form->WindowState() == wsMinimized, "the form's WindowState is wsMinimized");
        form->Show();
        const bool iconic =
            WaitFor([&] { return x.WmState(w) == std::optional<long>(3) && x.Unmapped(w); });
        Check(iconic, "after Show again: still iconified", StateName(x.WmState(w)));
        form->SetWindowState(wsNormal);
        shown("after WindowState is wsNormal");
      } else {
        form->Show();
        shown("after Show again");
      }
    }
  } catch (const std::exception& e) {
    std::cout << "FAIL: " << e.what() << std::endl;
    return 1;
  }
  if (gFailures > 0) return 1;
  std::cout << "PASS" << std::endl;
  return 0;
}
