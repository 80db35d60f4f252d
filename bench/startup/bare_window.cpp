// SPDX-License-Identifier: MIT
// The floor of the startup measurement: a bare Xlib window of the demo's size whose first frame
// is one XPutImage of a filled buffer right after the map; it puts the frame again for each
// Expose, as any program must (under a reparenting manager the first put lands before the window
// can be seen), and otherwise only waits for events.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdlib>

int main() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 1;
  const int screen = DefaultScreen(d);
  const int w = 372, h = 227;
  const Window win = XCreateSimpleWindow(d, RootWindow(d, screen), 326, 270, w, h, 0, 0, 0);
  XSelectInput(d, win, ExposureMask | StructureNotifyMask);
  XMapWindow(d, win);
  auto* pixels = static_cast<uint32_t*>(std::malloc(static_cast<size_t>(w) * h * 4));
  for (int i = 0; i < w * h; ++i)
    pixels[i] = 0xF0F0F0;
  XImage* image = XCreateImage(d, DefaultVisual(d, screen), 24, ZPixmap, 0,
                               reinterpret_cast<char*>(pixels), w, h, 32, 0);
  const GC gc = XCreateGC(d, win, 0, nullptr);
  XPutImage(d, win, gc, image, 0, 0, 0, 0, w, h);
  XFlush(d);
  for (;;) {
    XEvent ev;
    XNextEvent(d, &ev);
    if (ev.type == Expose && ev.xexpose.count == 0) {
      XPutImage(d, win, gc, image, 0, 0, 0, 0, w, h);
      XFlush(d);
    }
  }
}
