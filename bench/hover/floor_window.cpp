// SPDX-License-Identifier: MIT
// The floor of the hover measurement: a bare Xlib window of the demo's size and place whose one
// "panel" (the button panel's rectangle, 140,20 100x60) changes colour when the pointer enters or
// leaves it. A change fills the rectangle's pixels in a shared-memory image and puts them, with
// nothing else between the event read and the put: what any program must do to show a hover.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdint>
#include <cstdio>

namespace {
constexpr int kWidth = 372, kHeight = 227;
constexpr int kLeft = 140, kTop = 20, kPanelWidth = 100, kPanelHeight = 60;
constexpr uint32_t kFace = 0xF0F0F0, kHovered = 0xE3E3E3;

bool Inside(int x, int y) {
  return x >= kLeft && x < kLeft + kPanelWidth && y >= kTop && y < kTop + kPanelHeight;
}
}  // namespace

int main() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  if (!XShmQueryExtension(d)) {
    std::fprintf(stderr, "the X server has no MIT-SHM\n");
    return 1;
  }
  const int screen = DefaultScreen(d);
  const Window win =
      XCreateSimpleWindow(d, RootWindow(d, screen), 326, 270, kWidth, kHeight, 0, 0, kFace);
  XStoreName(d, win, "hover floor");
  XSelectInput(d, win, ExposureMask | PointerMotionMask | LeaveWindowMask | EnterWindowMask);

  XShmSegmentInfo info{};
  XImage* image =
      XShmCreateImage(d, DefaultVisual(d, screen), 24, ZPixmap, nullptr, &info, kWidth, kHeight);
  info.shmid =
      shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * kHeight, IPC_CREAT | 0600);
  if (info.shmid < 0) return 1;
  info.shmaddr = image->data = static_cast<char*>(shmat(info.shmid, nullptr, 0));
  info.readOnly = False;
  XShmAttach(d, &info);
  XSync(d, False);
  shmctl(info.shmid, IPC_RMID, nullptr);
  auto fill = [&](int left, int top, int width, int height, uint32_t pixel) {
    for (int y = top; y < top + height; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(image->data + y * image->bytes_per_line);
      for (int x = left; x < left + width; ++x)
        row[x] = pixel;
    }
  };
  fill(0, 0, kWidth, kHeight, kFace);
  const GC gc = XCreateGC(d, win, 0, nullptr);
  XMapWindow(d, win);

  bool hovered = false;
  for (;;) {
    XEvent ev;
    XNextEvent(d, &ev);
    bool now = hovered;
    if (ev.type == Expose) {
      XShmPutImage(d, win, gc, image, 0, 0, 0, 0, kWidth, kHeight, False);
      XFlush(d);
      continue;
    }
    if (ev.type == MotionNotify) now = Inside(ev.xmotion.x, ev.xmotion.y);
    if (ev.type == EnterNotify) now = Inside(ev.xcrossing.x, ev.xcrossing.y);
    if (ev.type == LeaveNotify) now = false;
    if (now == hovered) continue;
    hovered = now;
    fill(kLeft, kTop, kPanelWidth, kPanelHeight, hovered ? kHovered : kFace);
    XShmPutImage(d, win, gc, image, kLeft, kTop, kLeft, kTop, kPanelWidth, kPanelHeight, False);
    XFlush(d);
  }
}
