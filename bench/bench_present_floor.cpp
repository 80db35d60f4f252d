// SPDX-License-Identifier: MIT
// The floors of a present on a real display (DISPLAY, e.g. under Xvfb), in bare Xlib with nothing
// of the framework: a 100 x 60 MIT-SHM put followed by XSync, a burst of such puts staged through
// a ring of shared memory as BM_PresentBurst makes them, and a round trip alone. Apart from the
// framework's benchmarks because Xlib's names clash with the framework's.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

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

constexpr int kWindowWidth = 372, kWindowHeight = 227;  // the demo's client area
constexpr int kBandWidth = 100, kBandHeight = 60;       // its first panel
constexpr int kBurst = 2000;

// A burst of kBurst puts of the first panel's band, then XSync, as BM_PresentBurst makes them
// but with nothing of the framework: each band is copied out of a private surface into the next
// free slot of a ring of shared memory (range 0: its size in surfaces, here as 4x the surface
// today's floor was measured with), and the slot is taken again only once the server has said
// it has read it. Range 1 set: each put asks for its completion and is flushed at once; else a
// completion is asked for only when the ring is half full, and only that put is flushed (Xlib
// sends the others when its buffer fills).
void BM_ShmBurstFloor(benchmark::State& state) {
  if (!HasDisplay(state)) return;
#ifdef BP_BENCH_X11
  const int surfaces = static_cast<int>(state.range(0));
  const bool each = state.range(1) != 0;
  Display* d = XOpenDisplay(nullptr);
  if (!d || !XShmQueryExtension(d)) {
    state.SkipWithError("skipped: no display with MIT-SHM");
    if (d) XCloseDisplay(d);
    return;
  }
  const int completion = XShmGetEventBase(d) + ShmCompletion;
  const int screen = DefaultScreen(d);
  const Window win =
      XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, kWindowWidth, kWindowHeight, 0, 0, 0);
  XMapWindow(d, win);
  const GC gc = XCreateGC(d, win, 0, nullptr);
  std::vector<uint32_t> surface(static_cast<size_t>(kWindowWidth) * kWindowHeight);
  constexpr size_t kBand = static_cast<size_t>(kBandWidth) * kBandHeight;
  const size_t slots = static_cast<size_t>(surfaces) * surface.size() / kBand;
  XShmSegmentInfo info{};
  XImage* image =
      XShmCreateImage(d, DefaultVisual(d, screen), DefaultDepth(d, screen), ZPixmap, nullptr, &info,
                      kBandWidth, kBandHeight * static_cast<int>(slots));
  info.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * image->height,
                      IPC_CREAT | 0600);
  info.shmaddr = image->data = static_cast<char*>(shmat(info.shmid, nullptr, 0));
  info.readOnly = False;
  XShmAttach(d, &info);
  XSync(d, False);
  shmctl(info.shmid, IPC_RMID, nullptr);
  // The last put into each slot (0: none in flight), and the newest the server has read.
  std::vector<unsigned long> reads(slots, 0);
  unsigned long done = 0;
  size_t next = 0;
  uint32_t v = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBurst; ++i) {
      while (reads[next] > done) {
        XEvent ev;
        XNextEvent(d, &ev);  // flushes first
        if (ev.type == completion) done = ev.xany.serial;
      }
      surface[static_cast<size_t>(20) * kWindowWidth + 20] = ++v;
      auto* out = reinterpret_cast<uint32_t*>(image->data) + next * kBand;
      for (int y = 0; y < kBandHeight; ++y, out += kBandWidth) {
        const uint32_t* in = surface.data() + static_cast<size_t>(20 + y) * kWindowWidth + 20;
        for (int x = 0; x < kBandWidth; ++x)
          out[x] = in[x];
      }
      const bool ask = each || next + 1 == slots || next + 1 == slots / 2;
      reads[next] = NextRequest(d);
      XShmPutImage(d, win, gc, image, 0, static_cast<int>(next) * kBandHeight, 20, 20, kBandWidth,
                   kBandHeight, ask);
      if (ask) XFlush(d);
      next = (next + 1) % slots;
    }
    XSync(d, False);
    done = NextRequest(d) - 1;
  }
  state.counters["per_put"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kBurst,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  XShmDetach(d, &info);
  XDestroyImage(image);
  shmdt(info.shmaddr);
  XFreeGC(d, gc);
  XDestroyWindow(d, win);
  XCloseDisplay(d);
#endif
}
BENCHMARK(BM_ShmBurstFloor)
    ->ArgNames({"surfaces", "each"})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({4, 1})
    ->Args({4, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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
