// x11_load <borderpanel_demo>: a load test of the demo on the X display in DISPLAY (a private
// Xvfb that x11_load.sh starts). It starts the demo and, once Form1 shows its lamp, floods the
// window with 100,000 pointer motions (XTest), every one crossing the edge of BorderPanel2 so that
// each would repaint it if it were handled alone, and 10,000 expose events (XSendEvent) asking for
// the whole window. A click on Button1 follows each flood: when the lamp switches, the demo has
// handled everything before it.
//
//   1. A flood while the demo runs, and two floods queued at once (the demo is stopped while they
//      are sent, as when it is busy or not scheduled). The demo's presents, PutImage and
//      ShmPutImage requests counted by the RECORD extension (nothing of the program under test
//      knows of it), must be far fewer than the events: motion and damage are coalesced, not
//      painted one by one. A second flood queued at once must not keep more memory (VmRSS) than
//      the first did. Memory not given back since the start is reported as a known fault.
//   2. A flood with the close request a window manager sends (WM_DELETE_WINDOW) queued behind
//      it: once it goes on, the demo must end, with status 0, within a second.
//
// The figures are printed: presents, the demo's CPU time per flood, resident sizes, the time to
// close.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/record.h>
#include <X11/extensions/shmproto.h>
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

constexpr int kMotions = 100000;
constexpr int kExposes = 10000;
// Coalesced, the demo presents once per batch of events it reads; one by one it would present
// once for every motion. A tenth of the events is far above the first and far below the second.
constexpr int kMostPresents = (kMotions + kExposes) / 10;
// What the demo may keep after a flood.
constexpr long kRssSlackKb = 1024;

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
  TLoad(const char* demo) : FDemo(demo) {}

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
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const long rssStart = StatusKb(FPid, "VmRSS");

    // 1. While the demo runs, as fast as the server takes them.
    Check(FloodAndWait("a flood while the demo runs", false));
    const long rssLive = StatusKb(FPid, "VmRSS");
    // 2. All of it queued at once, as when the demo is busy or not scheduled: it is stopped
    // while the flood is sent. Twice, to tell memory kept from memory that grows with load.
    Check(FloodAndWait("a flood queued at once", true));
    const long rssBurst = StatusKb(FPid, "VmRSS");
    Check(FloodAndWait("a second flood queued at once", true));
    const long rssBurst2 = StatusKb(FPid, "VmRSS");
    std::printf(
        "resident size: %ld kB at the start, %ld kB after the flood while running, "
        "%ld kB after the first flood queued at once, %ld kB after the second\n",
        rssStart, rssLive, rssBurst, rssBurst2);
    // Xlib keeps the entries of the longest queue it has had: a second flood may queue more at
    // once than the first and so grow it a little, but growth as large again is a leak.
    if (rssBurst2 - rssBurst > std::max(kRssSlackKb, rssBurst - rssStart)) {
      std::fprintf(stderr, "FAIL: every flood keeps memory: %ld kB more after the second\n",
                   rssBurst2 - rssBurst);
      FOk = false;
    }
    if (rssBurst > rssStart + kRssSlackKb || rssLive > rssStart + kRssSlackKb)
      std::printf(
          "KNOWN FAULT: the resident size stays %ld kB above the start after a flood "
          "(the X11 backend reads every queued event into Xlib's queue before it "
          "coalesces them, and Xlib keeps the queue's entries)\n",
          std::max(rssLive, rssBurst) - rssStart);

    // 3. The close request queued behind a flood.
    kill(FPid, SIGSTOP);
    Flood();
    SendClose();
    XSync(FDisplay, False);
    kill(FPid, SIGCONT);
    const auto closeSent = Clock::now();
    int status = 0;
    double closed = -1;
    for (;;) {
      const pid_t r = waitpid(FPid, &status, WNOHANG);
      const double t = std::chrono::duration<double>(Clock::now() - closeSent).count();
      if (r == FPid) {
        closed = t;
        break;
      }
      if (t > 10) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (closed < 0) {
      kill(FPid, SIGKILL);
      waitpid(FPid, &status, 0);
      Fail("the demo did not end within 10 s of the close request");
    }
    FPid = 0;
    std::printf(
        "close: the demo ended %.3f s after it went on with a flood and the close "
        "request behind it\n",
        closed);
    if (closed > 1.0) {
      std::fprintf(stderr, "FAIL: the close request took %.3f s, more than a second\n", closed);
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
  // everything before the click.
  TFlood FloodAndWait(const char* what, bool queuedAtOnce) {
    const long cpuBefore = CpuMs(FPid);
    StartCounting();
    const auto start = Clock::now();
    if (queuedAtOnce) kill(FPid, SIGSTOP);
    Flood();
    Click(kButtonX, kButtonY);
    if (queuedAtOnce) kill(FPid, SIGCONT);
    FLampOn = !FLampOn;
    const unsigned long lamp = FLampOn ? 0xFFFF00 : 0xE3E3E3;
    WaitFor("the demo to handle the flood and switch the lamp", 60, [&] { return Lamp() == lamp; });
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    StopCounting();
    return {what, FPresents, seconds, CpuMs(FPid) - cpuBefore};
  }

  void Check(const TFlood& f) {
    std::printf(
        "%s: %d motions and %d exposes handled in %.2f s with %ld presents (at most %d "
        "allowed) and %ld ms of the demo's CPU time\n",
        f.What, kMotions, kExposes, f.Seconds, f.Presents, kMostPresents, f.CpuMs);
    if (f.Presents > kMostPresents) {
      std::fprintf(stderr, "FAIL: %ld presents for %d events: not coalesced\n", f.Presents,
                   kMotions + kExposes);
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
        Fail(std::string("the demo ended while waiting for ") + what);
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

  // Every motion crosses BorderPanel2's edge; every tenth event is an expose of the window.
  void Flood() {
    XEvent expose{};
    expose.xexpose.type = Expose;
    expose.xexpose.window = FWindow;
    expose.xexpose.width = 372;
    expose.xexpose.height = 227;
    for (int i = 0; i < kMotions; ++i) {
      if (i % 2 == 0)
        Move(kPanelX + i % 8, kPanelY);
      else
        Move(kFormX, kFormY + i % 8);
      if (i % (kMotions / kExposes) == 0)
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
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: x11_load <borderpanel_demo>\n");
    return 2;
  }
  TLoad load(argv[1]);
  return load.Run();
}
