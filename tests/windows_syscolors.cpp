// SPDX-License-Identifier: MIT
// A helper of the Windows check (tests/windows_check.sh), run under Wine beside the program: it
// does to the system what a person does in the control panel, and to a window what its title bar
// buttons do.
//
//   windows_syscolors set INDEX R G B   SetSysColors for one colour index (COLOR_BTNFACE is 15)
//   windows_syscolors get INDEX         prints GetSysColor of the index as R G B
//   windows_syscolors minimise TITLE    minimises the top-level window of that title, and waits
//                                       until the system says it is minimised
//   windows_syscolors restore TITLE     restores it, and waits until it is no longer minimised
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

// Waits up to 10 s for the window to be iconic or not.
bool AwaitIconic(HWND window, bool iconic) {
  for (int i = 0; i < 1000; ++i) {
    if ((IsIconic(window) != FALSE) == iconic) return true;
    Sleep(10);
  }
  return false;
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
  if ((command == "minimise" || command == "restore") && argc == 3) {
    const HWND window = FindWindowA(nullptr, argv[2]);
    if (!window) return Fail("no window of that title");
    const bool minimise = command == "minimise";
    ShowWindow(window, minimise ? SW_MINIMIZE : SW_RESTORE);
    if (!AwaitIconic(window, minimise))
      return Fail(minimise ? "the window did not become minimised" : "the window was not restored");
    return 0;
  }
  std::fprintf(stderr,
               "usage: windows_syscolors set INDEX R G B | get INDEX | minimise TITLE | restore "
               "TITLE\n");
  return 2;
}
