// SPDX-License-Identifier: MIT
// The floors of a present on a real display (DISPLAY, e.g. under Xvfb), in bare Xlib with nothing
// of the framework: a 100 x 60 MIT-SHM put followed by XSync, and a round trip alone. Apart from
// the framework's benchmarks because Xlib's names clash with the framework's.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

#ifdef BP_BENCH_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#endif

// A server whose last client goes resets itself and refuses connections meanwhile: one
// connection stays open while the benchmarks open and close theirs.
void KeepDisplayOpen() {
#ifdef BP_BENCH_X11
  static Display* keeper = XOpenDisplay(nullptr);
  (void)keeper;
#endif
}

namespace {

bool HasDisplay(benchmark::State& state) {
#ifdef BP_BENCH_X11
  const char* display = std::getenv("DISPLAY");
  if (display && *display) {
    KeepDisplayOpen();
    return true;
  }
  state.SkipWithError("skipped: DISPLAY is not set (run under Xvfb, e.g. xvfb-run)");
#else
  state.SkipWithError("skipped: built without the X11 backend");
#endif
  return false;
}

// The floor: a bare window of the demo's size and a 100 x 60 shared image put into it, then
// XSync, with nothing of the framework in between.
void BM_ShmPutFloor(benchmark::State& state) {
  if (!HasDisplay(state)) return;
#ifdef BP_BENCH_X11
  Display* d = XOpenDisplay(nullptr);
  if (!d || !XShmQueryExtension(d)) {
    state.SkipWithError("skipped: no display with MIT-SHM");
    if (d) XCloseDisplay(d);
    return;
  }
  const int screen = DefaultScreen(d);
  const Window win = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, 372, 227, 0, 0, 0);
  XMapWindow(d, win);
  const GC gc = XCreateGC(d, win, 0, nullptr);
  XShmSegmentInfo info{};
  XImage* image = XShmCreateImage(d, DefaultVisual(d, screen), DefaultDepth(d, screen), ZPixmap,
                                  nullptr, &info, 100, 60);
  info.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * image->height,
                      IPC_CREAT | 0600);
  info.shmaddr = image->data = static_cast<char*>(shmat(info.shmid, nullptr, 0));
  info.readOnly = False;
  XShmAttach(d, &info);
  XSync(d, False);
  shmctl(info.shmid, IPC_RMID, nullptr);
  uint32_t v = 0;
  for (auto _ : state) {
    auto* p = reinterpret_cast<uint32_t*>(image->data);
    ++v;
    for (int i = 0; i < 100 * 60; ++i)
      p[i] = v;
    XShmPutImage(d, win, gc, image, 0, 0, 20, 20, 100, 60, False);
    XSync(d, False);
  }
  XShmDetach(d, &info);
  XDestroyImage(image);
  shmdt(info.shmaddr);
  XFreeGC(d, gc);
  XDestroyWindow(d, win);
  XCloseDisplay(d);
#endif
}
BENCHMARK(BM_ShmPutFloor)->UseRealTime();

// One round trip to the server and nothing else.
void BM_RoundTrip(benchmark::State& state) {
  if (!HasDisplay(state)) return;
#ifdef BP_BENCH_X11
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    state.SkipWithError("skipped: the display cannot be opened");
    return;
  }
  for (auto _ : state)
    XSync(d, False);
  XCloseDisplay(d);
#endif
}
BENCHMARK(BM_RoundTrip)->UseRealTime();

}  // namespace
