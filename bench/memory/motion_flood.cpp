// SPDX-License-Identifier: MIT
// Moves the pointer through XTest count times, back and forth between two points of the screen,
// on the display in DISPLAY, then waits until the server has handled it all (XSync).
//
// usage: motion_flood <count> <x1> <y1> <x2> <y2>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: motion_flood <count> <x1> <y1> <x2> <y2>\n");
    return 2;
  }
  char* end = nullptr;
  const long count = std::strtol(argv[1], &end, 10);
  if (*end != '\0' || count < 0 || count > 100000000) {
    std::fprintf(stderr, "motion_flood: bad count '%s'\n", argv[1]);
    return 2;
  }
  int at[4];
  for (int i = 0; i < 4; ++i) {
    at[i] = static_cast<int>(std::strtol(argv[2 + i], &end, 10));
    if (*end != '\0') {
      std::fprintf(stderr, "motion_flood: bad coordinate '%s'\n", argv[2 + i]);
      return 2;
    }
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "motion_flood: cannot open the display\n");
    return 1;
  }
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(d, &event, &error, &major, &minor)) {
    std::fprintf(stderr, "motion_flood: the server has no XTEST\n");
    return 1;
  }
  for (long i = 0; i < count; ++i) {
    const int k = (i % 2) * 2;
    XTestFakeMotionEvent(d, -1, at[k], at[k + 1], CurrentTime);
    if (i % 1000 == 999) XSync(d, False);
  }
  XSync(d, False);
  XCloseDisplay(d);
  return 0;
}
