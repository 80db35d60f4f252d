// SPDX-License-Identifier: MIT
// x11_load [--no-memory] <borderpanel_demo>: a load test of the demo on the X display in DISPLAY (a
// private Xvfb that x11_load.sh starts, with or without a window manager). It starts the demo and,
// once Form1 shows its lamp, floods the window through XTest and XSendEvent: pointer motions, every
// one crossing the edge of BorderPanel2 so that each would repaint it if it were handled alone, Tab
// presses, presses of the left button on BorderPanel2, and expose events asking for the whole
// window. A click on
// Button1 follows each flood: when the lamp switches, the demo has handled everything before it.
//
//   1. A flood of motions and exposes while the demo runs, and two queued at once (the demo is
//      stopped while they are sent, as when it is busy or not scheduled). The demo's presents,
//      PutImage and ShmPutImage requests counted by the RECORD extension (nothing of the program
//      under test knows of it), must be far fewer than the events: motion and damage are
//      coalesced, not painted one by one.
//   2. Tab presses queued at once, and mixed floods of every kind queued at once, one of
//      100,000 events and one twice as long: the longer must cost the demo at most about twice
//      the CPU time (a cost per event that grows with the events queued, as a scan of the queue
//      for each present would, makes it four times).
//   3. After every flood the demo's resident size (VmRSS) must come back to within 1 MB of what
//      it was before the first: waited for, as the demo gives memory back once it has drained
//      the flood. Not with --no-memory, for a demo built with a sanitizer.
//   4. A flood with the close request a window manager sends (WM_DELETE_WINDOW) queued behind
//      it: once it goes on, the demo must end, with status 0, within a second of its CPU time.
//
// The figures are printed: presents, the demo's CPU time per flood, resident sizes, the time to
// close. No time on the clock is asserted: the demo's CPU time is, which waiting does not add to.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/record.h>
#include <X11/extensions/shmproto.h>
#include <X11/keysym.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// A flood: its motions, Tab presses (a key press and release each), presses of the left button
// on BorderPanel2 (a motion there, a press and a release) and exposes, interleaved. Tab keeps the
// focus on Button1, the one control that takes it; a press repaints BorderPanel2 at once, and
// its release again. Nothing but the click behind the flood switches the lamp.
struct TMix {
  int Motions;
  int Tabs;
  int Presses;
  int Exposes;
  constexpr int Events() const { return Motions + 2 * Tabs + 3 * Presses + Exposes; }
};
constexpr TMix kMotionFlood = {100000, 0, 0, 10000};
constexpr TMix kTabFlood = {0, 100000, 0, 0};
// 100,000 events, and twice as many.
constexpr TMix kMixedFlood = {70000, 5000, 5000, 5000};
constexpr TMix kMixedFlood2 = {140000, 10000, 10000, 10000};
// Coalesced, the demo presents once per batch of events it reads; one by one it would present
// once for every motion. A tenth of the events is far above the first and far below the second.
constexpr int kMostPresents = kMotionFlood.Events() / 10;
// What the demo may keep after a flood.
constexpr long kRssSlackKb = 1024;
// The CPU time of a flood twice as long may be this many times that of the shorter one, and this
// much more besides (the clock counts in ticks of 10 ms): twice for a cost per event that does
// not grow, four times for one that grows with the events queued.
constexpr double kMostCpuFactor = 3.0;
constexpr long kCpuSlackMs = 200;
// The CPU time the demo may take to end once it goes on with a flood and the close request
// behind it: the flood's events are coalesced, not handled one by one.
constexpr long kMostCloseCpuMs = 1000;

// Form1's client area is 372 x 227; points in it, in client coordinates.
constexpr int kPanelX = 152, kPanelY = 30;     // BorderPanel2's face
constexpr int kFormX = 200, kFormY = 150;      // the form itself
constexpr int kButtonX = 309, kButtonY = 100;  // Button1
constexpr int kLampX = 310, kLampY = 50;       // the lamp's face

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "FAIL: %s\n", what.c_str());
  std::exit(1);
}

long StatusKb(pid_t pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + key.size(), nullptr, 10);
  return -1;
}

// User and system time of the process, in milliseconds.
long CpuMs(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), {});
  const size_t close = all.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(all.substr(close + 2));
  std::string skip;
  for (int i = 3; i < 14; ++i)
    rest >> skip;
  long utime = 0, stime = 0;
  rest >> utime >> stime;
  return (utime + stime) * 1000 / sysconf(_SC_CLK_TCK);
}

Window FindByTitle(Display* d, Window w, const char* title) {
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    const bool match = std::strcmp(name, title) == 0;
    XFree(name);
    if (match) return w;
  }
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &count)) return None;
  Window found = None;
  for (unsigned i = 0; i < count && !found; ++i)
    found = FindByTitle(d, children[i], title);
  if (children) XFree(children);
  return found;
}

int IgnoreErrors(Display*, XErrorEvent*) {
  return 0;
}

class TLoad {
 public:
  TLoad(const char* demo, bool memory) : FDemo(demo), FMemory(memory) {}

  int Run() {
    FDisplay = XOpenDisplay(nullptr);
    if (!FDisplay) Fail("cannot open the display");
    XSetErrorHandler(IgnoreErrors);
    int event, error, major, minor;
    if (!XTestQueryExtension(FDisplay, &event, &error, &major, &minor))
      Fail("the X server has no XTEST extension");
    if (!XRecordQueryVersion(FDisplay, &major, &minor))
      Fail("the X server has no RECORD extension");
    FRoot = DefaultRootWindow(FDisplay);
    // The pointer starts away from where the window will be.
    XTestFakeMotionEvent(FDisplay, DefaultScreen(FDisplay), 5, 5, CurrentTime);
    XSync(FDisplay, False);

    StartDemo();
    WaitFor("Form1 to show its lit lamp", 20, [&] { return FindWindow() && Lamp() == 0xFFFF00; });
    FTab = XKeysymToKeycode(FDisplay, XK_Tab);
    const long rssShown = StatusKb(FPid, "VmRSS");
    // A taste of each kind first, so that what the demo sets up on its first key (the input
    // method) is part of the start.
    FloodAndWait("a first taste of each kind", {100, 10, 10, 10}, false);
    FRssStart = StatusKb(FPid, "VmRSS");
    std::printf("resident size: %ld kB with Form1 shown, %ld kB after a first taste of input\n",
                rssShown, FRssStart);

    // 1. While the demo runs, as fast as the server takes them, then all of it queued at once
    // (twice, to tell memory kept from memory that grows with load).
    CheckCoalesced(FloodAndWait("a flood while the demo runs", kMotionFlood, false));
    CheckCoalesced(FloodAndWait("a flood queued at once", kMotionFlood, true));
    CheckCoalesced(FloodAndWait("a second flood queued at once", kMotionFlood, true));
    // 2. Key presses, and all kinds at once.
    FloodAndWait("Tab presses queued at once", kTabFlood, true);
    const TFlood mixed = FloodAndWait("a mixed flood queued at once", kMixedFlood, true);
    const TFlood mixed2 = FloodAndWait("a mixed flood twice as long", kMixedFlood2, true);
    std::printf("CPU time: %ld ms for %d events, %ld ms for %d (at most %.1f times and %ld ms)\n",
                mixed.CpuMs, kMixedFlood.Events(), mixed2.CpuMs, kMixedFlood2.Events(),
                kMostCpuFactor, kCpuSlackMs);
    if (mixed2.CpuMs > kMostCpuFactor * mixed.CpuMs + kCpuSlackMs) {
      std::fprintf(stderr,
                   "FAIL: %d events cost %ld ms of CPU time where %d cost %ld: the cost per "
                   "event grows with the flood\n",
                   kMixedFlood2.Events(), mixed2.CpuMs, kMixedFlood.Events(), mixed.CpuMs);
      FOk = false;
    }

    // 4. The close request queued behind a flood. The time it takes is judged by the demo's own
    // CPU time, which a busy machine does not stretch as it does the time on the clock.
    kill(FPid, SIGSTOP);
    Flood(kMotionFlood);
    SendClose();
    XSync(FDisplay, False);
    const long cpuBefore = CpuMs(FPid);
    kill(FPid, SIGCONT);
    const auto closeSent = Clock::now();
    int status = 0;
    rusage usage{};
    double closed = -1;
    for (;;) {
      const pid_t r = wait4(FPid, &status, WNOHANG, &usage);
      const double t = std::chrono::duration<double>(Clock::now() - closeSent).count();
      if (r == FPid) {
        closed = t;
        break;
      }
      if (t > 60) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (closed < 0) {
      kill(FPid, SIGKILL);
      waitpid(FPid, &status, 0);
      Fail("the demo did not end within 60 s of the close request");
    }
    FPid = 0;
    auto ms = [](const timeval& t) { return t.tv_sec * 1000L + t.tv_usec / 1000; };
    const long cpu = ms(usage.ru_utime) + ms(usage.ru_stime) - cpuBefore;
    std::printf(
        "close: the demo ended %.3f s after it went on with a flood and the close request "
        "behind it, with %ld ms of its CPU time\n",
        closed, cpu);
    if (cpu > kMostCloseCpuMs) {
      std::fprintf(stderr, "FAIL: the close request took %ld ms of CPU time, more than %ld\n", cpu,
                   kMostCloseCpuMs);
      FOk = false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "FAIL: the demo ended with status %d\n", status);
      FOk = false;
    }
    XCloseDisplay(FDisplay);
    std::printf(FOk ? "PASS\n" : "FAILED\n");
    return FOk ? 0 : 1;
  }

  ~TLoad() {
    if (FPid > 0) {
      kill(FPid, SIGKILL);
      waitpid(FPid, nullptr, 0);
    }
  }

 private:
  struct TFlood {
    const char* What;
    long Presents;
    double Seconds;
    long CpuMs;
  };

  // A flood and the click on Button1 behind it; when the lamp has switched, the demo has handled
  // everything before the click. Then the resident size must come back to the start.
  TFlood FloodAndWait(const char* what, const TMix& mix, bool queuedAtOnce) {
    const long cpuBefore = CpuMs(FPid);
    StartCounting();
    const auto start = Clock::now();
    if (queuedAtOnce) kill(FPid, SIGSTOP);
    Flood(mix);
    Click(kButtonX, kButtonY);
    if (queuedAtOnce) kill(FPid, SIGCONT);
    FLampOn = !FLampOn;
    const unsigned long lamp = FLampOn ? 0xFFFF00 : 0xE3E3E3;
    WaitFor("the demo to handle the flood and switch the lamp", 300,
            [&] { return Lamp() == lamp; });
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    StopCounting();
    const TFlood f{what, FPresents, seconds, CpuMs(FPid) - cpuBefore};
    std::printf(
        "%s: %d motions, %d Tab presses, %d button presses and %d exposes handled in %.2f s "
        "with %ld presents and %ld ms of the demo's CPU time\n",
        what, mix.Motions, mix.Tabs, mix.Presses, mix.Exposes, f.Seconds, f.Presents, f.CpuMs);
    if (FMemory && FRssStart > 0) CheckMemory(what);
    return f;
  }

  void CheckCoalesced(const TFlood& f) {
    if (f.Presents > kMostPresents) {
      std::fprintf(stderr, "FAIL: %s: %ld presents for %d events (at most %d): not coalesced\n",
                   f.What, f.Presents, kMotionFlood.Events(), kMostPresents);
      FOk = false;
    }
  }

  // The demo gives memory back once a flood is drained, which may be a little after it has shown
  // the lamp: the resident size is read again until it is back, for up to 20 s.
  void CheckMemory(const char* what) {
    const auto until = Clock::now() + std::chrono::seconds(20);
    long rss = StatusKb(FPid, "VmRSS");
    while (rss > FRssStart + kRssSlackKb && Clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      rss = StatusKb(FPid, "VmRSS");
    }
    std::printf("resident size after %s: %ld kB (%+ld kB from the start)\n", what, rss,
                rss - FRssStart);
    if (rss > FRssStart + kRssSlackKb) {
      std::fprintf(stderr, "FAIL: %s: the demo keeps %ld kB more than at the start (at most %ld)\n",
                   what, rss - FRssStart, kRssSlackKb);
      FOk = false;
    }
  }

  void StartDemo() {
    FPid = fork();
    if (FPid < 0) Fail("cannot fork");
    if (FPid == 0) {
      execl(FDemo, FDemo, static_cast<char*>(nullptr));
      std::perror("exec");
      _exit(127);
    }
  }

  void WaitFor(const char* what, int seconds, const std::function<bool()>& done) {
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      ProcessRecorded();
      int status = 0;
      if (waitpid(FPid, &status, WNOHANG) == FPid) {
        FPid = 0;
        Fail(std::string("the demo ended while waiting for ") + what + " (" +
             (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                  : "status " + std::to_string(WEXITSTATUS(status))) +
             ")");
      }
      if (Clock::now() > until)
        Fail(std::string("waited ") + std::to_string(seconds) + " s for " + what);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // The window is made where its description says and then centred: its place is read again
  // until the lamp shows there.
  bool FindWindow() {
    if (!FWindow) FWindow = FindByTitle(FDisplay, FRoot, "Form1");
    if (!FWindow) return false;
    Window child;
    XTranslateCoordinates(FDisplay, FWindow, FRoot, 0, 0, &FLeft, &FTop, &child);
    return true;
  }

  // The lamp's face on the screen, as 0xRRGGBB.
  unsigned long Lamp() {
    XImage* image =
        XGetImage(FDisplay, FRoot, FLeft + kLampX, FTop + kLampY, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0;
    const unsigned long p = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return p;
  }

  void Move(int x, int y) {
    XTestFakeMotionEvent(FDisplay, DefaultScreen(FDisplay), FLeft + x, FTop + y, CurrentTime);
  }

  void Click(int x, int y) {
    Move(x, y);
    XTestFakeButtonEvent(FDisplay, 1, True, CurrentTime);
    XTestFakeButtonEvent(FDisplay, 1, False, CurrentTime);
    XSync(FDisplay, False);
  }

  // Every motion crosses BorderPanel2's edge; the Tab presses and the exposes are spread
  // evenly among the motions.
  void Flood(const TMix& mix) {
    XEvent expose{};
    expose.xexpose.type = Expose;
    expose.xexpose.window = FWindow;
    expose.xexpose.width = 372;
    expose.xexpose.height = 227;
    const int slots = std::max({mix.Motions, mix.Tabs, mix.Presses, mix.Exposes});
    int motions = 0, tabs = 0, presses = 0, exposes = 0;
    for (int i = 1; i <= slots; ++i) {
      // Each kind as far as its share of the slots so far.
      for (; motions < static_cast<long>(mix.Motions) * i / slots; ++motions) {
        if (motions % 2 == 0)
          Move(kPanelX + motions % 8, kPanelY);
        else
          Move(kFormX, kFormY + motions % 8);
      }
      for (; tabs < static_cast<long>(mix.Tabs) * i / slots; ++tabs) {
        XTestFakeKeyEvent(FDisplay, FTab, True, CurrentTime);
        XTestFakeKeyEvent(FDisplay, FTab, False, CurrentTime);
      }
      for (; presses < static_cast<long>(mix.Presses) * i / slots; ++presses) {
        Move(kPanelX, kPanelY);
        XTestFakeButtonEvent(FDisplay, 1, True, CurrentTime);
        XTestFakeButtonEvent(FDisplay, 1, False, CurrentTime);
      }
      for (; exposes < static_cast<long>(mix.Exposes) * i / slots; ++exposes)
        XSendEvent(FDisplay, FWindow, False, ExposureMask, &expose);
    }
    XSync(FDisplay, False);
  }

  void SendClose() {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = FWindow;
    ev.xclient.message_type = XInternAtom(FDisplay, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(FDisplay, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(FDisplay, FWindow, False, NoEventMask, &ev);
    XFlush(FDisplay);
  }

  // RECORD: the demo's PutImage and ShmPutImage requests, seen from a connection of its own.
  void StartCounting() {
    FPresents = 0;
    int shmMajor = 0, event, error;
    if (!XQueryExtension(FDisplay, "MIT-SHM", &shmMajor, &event, &error)) shmMajor = 0;
    FShmMajor = shmMajor;
    XRecordRange* range = XRecordAllocRange();
    range->core_requests.first = range->core_requests.last = X_PutImage;
    if (shmMajor) {
      range->ext_requests.ext_major.first = range->ext_requests.ext_major.last = shmMajor;
      range->ext_requests.ext_minor.first = range->ext_requests.ext_minor.last = X_ShmPutImage;
    }
    XRecordClientSpec client = FWindow;  // any resource of a client names the client
    FContext = XRecordCreateContext(FDisplay, 0, &client, 1, &range, 1);
    XFree(range);
    if (!FContext) Fail("cannot create a RECORD context");
    XSync(FDisplay, False);
    FRecording = XOpenDisplay(nullptr);
    if (!FRecording) Fail("cannot open a second display connection");
    if (!XRecordEnableContextAsync(FRecording, FContext, &TLoad::Recorded,
                                   reinterpret_cast<XPointer>(this)))
      Fail("cannot enable the RECORD context");
  }

  void ProcessRecorded() {
    if (FRecording) XRecordProcessReplies(FRecording);
  }

  void StopCounting() {
    ProcessRecorded();
    XRecordDisableContext(FDisplay, FContext);
    XSync(FDisplay, False);
    ProcessRecorded();
    XRecordFreeContext(FDisplay, FContext);
    XCloseDisplay(FRecording);
    FRecording = nullptr;
  }

  static void Recorded(XPointer self, XRecordInterceptData* data) {
    auto* load = reinterpret_cast<TLoad*>(self);
    if (data->category == XRecordFromClient && data->data) {
      const unsigned char op = data->data[0];
      if (op == X_PutImage ||
          (load->FShmMajor && op == load->FShmMajor && data->data[1] == X_ShmPutImage))
        ++load->FPresents;
    }
    XRecordFreeData(data);
  }

  const char* FDemo;
  bool FMemory;  // whether the resident size is checked
  Display* FDisplay = nullptr;
  Display* FRecording = nullptr;
  XRecordContext FContext = 0;
  int FShmMajor = 0;
  long FPresents = 0;
  Window FRoot = None;
  Window FWindow = None;
  int FLeft = 0, FTop = 0;
  pid_t FPid = 0;
  bool FLampOn = true;
  bool FOk = true;
  KeyCode FTab = 0;
  long FRssStart = 0;
};

}  // namespace

int main(int argc, char** argv) {
  // A sanitizer keeps freed memory aside for a while, and no flood gives it back.
  const bool memory = !(argc == 3 && std::strcmp(argv[1], "--no-memory") == 0);
  if (argc != (memory ? 2 : 3)) {
    std::fprintf(stderr, "usage: x11_load [--no-memory] <borderpanel_demo>\n");
    return 2;
  }
  TLoad load(argv[argc - 1], memory);
  return load.Run();
}
