// SPDX-License-Identifier: MIT
// A helper of the Windows check (tests/windows_check.sh), run under Wine beside the program: it
// does to the system what a person does in the control panel, and to a window what its title bar
// buttons and its frame do.
//
//   windows_syscolors set INDEX R G B   SetSysColors for one colour index (COLOR_BTNFACE is 15)
//   windows_syscolors get INDEX         prints GetSysColor of the index as R G B
//   windows_syscolors minimise TITLE    minimises the top-level window of that title, and waits
//                                       until the system says it is minimised
//   windows_syscolors maximise TITLE    maximises it, and waits until it is maximised
//   windows_syscolors restore TITLE     restores it, and waits until it is neither
//   windows_syscolors state TITLE       prints its client area on the screen, its state and its
//                                       window styles: X Y W H normal|minimised|maximised
//                                       STYLE EXSTYLE (in hexadecimal)
//   windows_syscolors place TITLE X Y W H
//                                       moves and sizes it so that its client area lies at X, Y
//                                       on the screen, W by H, and waits until it does
//
// Exits 0 on success, 1 with a line on standard error otherwise.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int Fail(const char* what) {
  std::fprintf(stderr, "windows_syscolors: %s (error %lu)\n", what, GetLastError());
  return 1;
}

// Waits up to 10 s for a condition on the window.
template <typename TCondition>
bool Await(TCondition holds) {
  for (int i = 0; i < 1000; ++i) {
    if (holds()) return true;
    Sleep(10);
  }
  return false;
}

RECT ClientOnScreen(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  OffsetRect(&r, origin.x, origin.y);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "set" && argc == 6) {
    const int index = static_cast<int>(std::strtol(argv[2], nullptr, 10));
    const COLORREF colour =
        RGB(std::strtol(argv[3], nullptr, 10), std::strtol(argv[4], nullptr, 10),
            std::strtol(argv[5], nullptr, 10));
    if (!SetSysColors(1, &index, &colour)) return Fail("SetSysColors failed");
    return 0;
  }
  if (command == "get" && argc == 3) {
    const COLORREF c = GetSysColor(static_cast<int>(std::strtol(argv[2], nullptr, 10)));
    std::printf("%u %u %u\n", GetRValue(c), GetGValue(c), GetBValue(c));
    return 0;
  }
  const HWND window = argc > 2 ? FindWindowA(nullptr, argv[2]) : nullptr;
  if ((command == "minimise" || command == "maximise" || command == "restore") && argc == 3) {
    if (!window) return Fail("no window of that title");
    if (command == "minimise") {
      ShowWindow(window, SW_MINIMIZE);
      if (!Await([&] { return IsIconic(window) != FALSE; }))
        return Fail("the window did not become minimised");
    } else if (command == "maximise") {
      ShowWindow(window, SW_MAXIMIZE);
      if (!Await([&] { return IsZoomed(window) != FALSE; }))
        return Fail("the window did not become maximised");
    } else {
      ShowWindow(window, SW_RESTORE);
      if (!Await([&] { return !IsIconic(window) && !IsZoomed(window); }))
        return Fail("the window was not restored");
    }
    return 0;
  }
  if (command == "state" && argc == 3) {
    if (!window) return Fail("no window of that title");
    const RECT r = ClientOnScreen(window);
    std::printf("%ld %ld %ld %ld %s %08lX %08lX\n", r.left, r.top, r.right - r.left,
                r.bottom - r.top,
                IsIconic(window)   ? "minimised"
                : IsZoomed(window) ? "maximised"
                                   : "normal",
                static_cast<unsigned long>(GetWindowLongPtrW(window, GWL_STYLE)),
                static_cast<unsigned long>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
    return 0;
  }
  if (command == "place" && argc == 7) {
    if (!window) return Fail("no window of that title");
    const int x = static_cast<int>(std::strtol(argv[3], nullptr, 10));
    const int y = static_cast<int>(std::strtol(argv[4], nullptr, 10));
    const RECT want{x, y, x + static_cast<int>(std::strtol(argv[5], nullptr, 10)),
                    y + static_cast<int>(std::strtol(argv[6], nullptr, 10))};
    RECT outer = want;
    AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
    if (!SetWindowPos(window, nullptr, outer.left, outer.top, outer.right - outer.left,
                      outer.bottom - outer.top, SWP_NOZORDER | SWP_NOACTIVATE))
      return Fail("SetWindowPos failed");
    const auto placed = [&] {
      const RECT now = ClientOnScreen(window);
      return EqualRect(&want, &now) != FALSE;
    };
    if (!Await(placed)) return Fail("the window's client area did not come to the place asked for");
    return 0;
  }
  std::fprintf(stderr,
               "usage: windows_syscolors set INDEX R G B | get INDEX | minimise TITLE | "
               "maximise TITLE | restore TITLE | state TITLE | place TITLE X Y W H\n");
  return 2;
}
