// SPDX-License-Identifier: MIT
// A program coming up on the X server, as the server itself records it (the RECORD extension):
// the program's requests and the events sent to it, in the server's order. It starts the program
// and checks, for the window the program maps:
//  - under a window manager (--wm), no image is put into the window from its map until its first
//    Expose: the manager holds the map, and such a put would be thrown away;
//  - the first put after that Expose is the whole window;
//  - the window's icon (_NET_WM_ICON) is set after that put, not before;
//  - with --covered (under a manager), a window kept above everything covers the screen first:
//    the program's window comes up fully covered, gets no Expose, and gets its icon all the same;
//    uncovered, it is exposed and shown whole.
// Prints a line for each check and exits 1 when one fails, 2 when it cannot record.
//
// usage: x11_first_frame [--wm] [--covered] <program> [arguments...]
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/record.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kCreateWindow = 1, kMapWindow = 8, kChangeProperty = 18, kPutImage = 72;
constexpr int kShmPutImage = 3;  // MIT-SHM's minor opcode

// What the server recorded, numbered in its order.
struct TStep {
  enum TKind { Created, Mapped, MapNotified, Put, Icon, Exposed, Covered } Kind;
  uint32_t Id;
  int X = 0, Y = 0, Width = 0, Height = 0;
};

struct TRecording {
  int ShmOpcode = -1;
  Atom NetWmIcon = None;
  std::vector<TStep> Steps;
};

uint16_t Card16(const unsigned char* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
uint32_t Card32(const unsigned char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
int Int16(const unsigned char* p) {
  return static_cast<int16_t>(Card16(p));
}

// A request as the server got it: with BIG-REQUESTS a length of 0 is followed by a longer one,
// and the fields after it come four bytes later.
void Request(TRecording& r, const unsigned char* d, size_t n) {
  if (n < 4) return;
  const size_t at = Card16(d + 2) == 0 ? 4 : 0;
  auto field = [&](size_t offset) { return d + offset + at; };
  const int major = d[0];
  // The longest of the fields read, of each request read.
  const size_t need = major == kCreateWindow || major == kPutImage ? 20
                      : major == kMapWindow                        ? 8
                      : major == kChangeProperty                   ? 12
                                                                   : 28;
  if (n < need + at) return;
  if (major == kCreateWindow) {
    r.Steps.push_back({TStep::Created, Card32(field(4)), Int16(field(12)), Int16(field(14)),
                       Card16(field(16)), Card16(field(18))});
  } else if (major == kMapWindow) {
    r.Steps.push_back({TStep::Mapped, Card32(field(4))});
  } else if (major == kChangeProperty && Card32(field(8)) == r.NetWmIcon) {
    r.Steps.push_back({TStep::Icon, Card32(field(4))});
  } else if (major == kPutImage) {
    r.Steps.push_back({TStep::Put, Card32(field(4)), Int16(field(16)), Int16(field(18)),
                       Card16(field(12)), Card16(field(14))});
  } else if (major == r.ShmOpcode && d[1] == kShmPutImage) {
    r.Steps.push_back({TStep::Put, Card32(field(4)), Int16(field(24)), Int16(field(26)),
                       Card16(field(20)), Card16(field(22))});
  }
}

void Event(TRecording& r, const unsigned char* d, size_t n) {
  if (n < 32) return;
  switch (d[0] & 0x7f) {
    case Expose:
      r.Steps.push_back({TStep::Exposed, Card32(d + 4), Card16(d + 8), Card16(d + 10),
                         Card16(d + 12), Card16(d + 14)});
      break;
    case VisibilityNotify:
      if (d[8] == VisibilityFullyObscured) r.Steps.push_back({TStep::Covered, Card32(d + 4)});
      break;
    case MapNotify:
      r.Steps.push_back({TStep::MapNotified, Card32(d + 8)});
      break;
    default:
      break;
  }
}

void Intercept(XPointer closure, XRecordInterceptData* data) {
  auto& r = *reinterpret_cast<TRecording*>(closure);
  const size_t n = static_cast<size_t>(data->data_len) * 4;
  if (data->category == XRecordFromClient)
    Request(r, data->data, n);
  else if (data->category == XRecordFromServer && data->data[0] > 1)  // not a reply or an error
    Event(r, data->data, n);
  XRecordFreeData(data);
}

double Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

int gFailures = 0;
void Check(bool ok, const std::string& what) {
  std::printf("check: %s: %s\n", what.c_str(), ok ? "yes" : "NO");
  if (!ok) ++gFailures;
}

// The steps of the mapped window w, from index from on, of a kind.
int Find(const TRecording& r, size_t from, TStep::TKind kind, uint32_t w) {
  for (size_t i = from; i < r.Steps.size(); ++i)
    if (r.Steps[i].Kind == kind && r.Steps[i].Id == w) return static_cast<int>(i);
  return -1;
}

// How many puts into window w (of width by height) stand in a row from index put on, up to
// another request, and whether they cover it. Large puts go in bands, and a paint made before the
// Expose was read (the focus) may come first; the rest of an Expose series, sent meanwhile, does
// not end the row.
std::pair<int, bool> PutsCover(const TRecording& r, int put, uint32_t w, int width, int height) {
  std::vector<bool> painted(static_cast<size_t>(width) * height);
  int puts = 0;
  for (size_t i = put; i < r.Steps.size(); ++i) {
    const TStep& s = r.Steps[i];
    if (s.Id != w || s.Kind == TStep::Exposed || s.Kind == TStep::Covered ||
        s.Kind == TStep::MapNotified)
      continue;
    if (s.Kind != TStep::Put) break;
    ++puts;
    for (int y = std::max(s.Y, 0); y < std::min(s.Y + s.Height, height); ++y)
      for (int x = std::max(s.X, 0); x < std::min(s.X + s.Width, width); ++x)
        painted[static_cast<size_t>(y) * width + x] = true;
  }
  return {puts, std::find(painted.begin(), painted.end(), false) == painted.end()};
}

// The size window w was made with.
std::pair<int, int> CreatedSize(const TRecording& r, uint32_t w) {
  for (const TStep& s : r.Steps)
    if (s.Kind == TStep::Created && s.Id == w) return {s.Width, s.Height};
  return {0, 0};
}

// A window above every other, covering the screen.
Window Cover(Display* d) {
  const int screen = DefaultScreen(d);
  const Window w = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, DisplayWidth(d, screen),
                                       DisplayHeight(d, screen), 0, 0, 0);
  Atom states[] = {XInternAtom(d, "_NET_WM_STATE_ABOVE", False),
                   XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False)};
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(states), 2);
  XMapWindow(d, w);
  XSync(d, False);
  return w;
}

bool Viewable(Display* d, Window w) {
  XWindowAttributes a{};
  return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

}  // namespace

int main(int argc, char** argv) {
  bool managed = false, covered = false;
  int first = 1;
  for (; first < argc && argv[first][0] == '-'; ++first) {
    if (std::strcmp(argv[first], "--wm") == 0)
      managed = true;
    else if (std::strcmp(argv[first], "--covered") == 0)
      covered = true;
    else
      break;
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: x11_first_frame [--wm] [--covered] <program> [arguments...]\n");
    return 2;
  }
  Display* control = XOpenDisplay(nullptr);
  Display* data = XOpenDisplay(nullptr);
  if (!control || !data) {
    std::fprintf(stderr, "x11_first_frame: cannot open the display\n");
    return 2;
  }
  int major = 0, minor = 0;
  if (!XRecordQueryVersion(control, &major, &minor)) {
    std::fprintf(stderr, "x11_first_frame: the X server has no RECORD extension\n");
    return 2;
  }
  TRecording rec;
  int event = 0, error = 0;
  if (!XQueryExtension(control, "MIT-SHM", &rec.ShmOpcode, &event, &error)) rec.ShmOpcode = -1;
  rec.NetWmIcon = XInternAtom(control, "_NET_WM_ICON", False);

  Window cover = None;
  if (covered) {
    cover = Cover(control);
    const double until = Now() + 30;
    while (!Viewable(control, cover) && Now() < until)
      usleep(10000);
    if (!Viewable(control, cover)) {
      std::fprintf(stderr, "x11_first_frame: the covering window was not shown\n");
      return 2;
    }
  }

  XRecordRange* ranges[6];
  const int core[] = {kCreateWindow, kMapWindow, kChangeProperty, kPutImage};
  for (int i = 0; i < 4; ++i) {
    ranges[i] = XRecordAllocRange();
    ranges[i]->core_requests.first = ranges[i]->core_requests.last = core[i];
  }
  ranges[4] = XRecordAllocRange();
  ranges[4]->delivered_events.first = Expose;
  ranges[4]->delivered_events.last = MapNotify;
  int count = 5;
  if (rec.ShmOpcode >= 0) {
    ranges[5] = XRecordAllocRange();
    ranges[5]->ext_requests.ext_major.first = ranges[5]->ext_requests.ext_major.last =
        static_cast<unsigned char>(rec.ShmOpcode);
    ranges[5]->ext_requests.ext_minor.first = ranges[5]->ext_requests.ext_minor.last = kShmPutImage;
    count = 6;
  }
  XRecordClientSpec clients = XRecordFutureClients;
  const XRecordContext context = XRecordCreateContext(control, 0, &clients, 1, ranges, count);
  for (int i = 0; i < count; ++i)
    XFree(ranges[i]);
  XSync(control, False);
  if (!context || !XRecordEnableContextAsync(data, context, Intercept, XPointer(&rec))) {
    std::fprintf(stderr, "x11_first_frame: cannot record\n");
    return 2;
  }
  XRecordProcessReplies(data);

  const pid_t child = fork();
  if (child == 0) {
    close(ConnectionNumber(control));
    close(ConnectionNumber(data));
    execv(argv[first], argv + first);
    std::fprintf(stderr, "x11_first_frame: cannot run %s\n", argv[first]);
    _exit(127);
  }

  // Records until the window has its icon and has been shown whole, or 60 s have gone.
  uint32_t window = 0;
  bool uncovered = false;
  auto done = [&] {
    const int map = window ? Find(rec, 0, TStep::Mapped, window) : -1;
    if (map < 0) return false;
    const int icon = Find(rec, map, TStep::Icon, window);
    if (covered && !uncovered) return icon >= 0;
    const int expose = Find(rec, map, TStep::Exposed, window);
    const int put = expose >= 0 ? Find(rec, expose, TStep::Put, window) : -1;
    const auto [width, height] = CreatedSize(rec, window);
    return icon >= 0 && put >= 0 && PutsCover(rec, put, window, width, height).second;
  };
  const double until = Now() + 60;
  bool ended = false;
  while (Now() < until && !ended) {
    pollfd p{ConnectionNumber(data), POLLIN, 0};
    poll(&p, 1, 50);
    XRecordProcessReplies(data);
    for (const TStep& s : rec.Steps)
      if (!window && s.Kind == TStep::Mapped) window = s.Id;
    if (done()) {
      if (!covered || uncovered) break;
      // Covered, it has its icon: now it is shown.
      XUnmapWindow(control, cover);
      XSync(control, False);
      uncovered = true;
    }
    ended = waitpid(child, nullptr, WNOHANG) == child;
  }
  if (!ended) {
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
  }
  XRecordDisableContext(control, context);
  XRecordFreeContext(control, context);
  XSync(control, False);

  Check(window != 0, "the program mapped a window");
  if (!window) return 1;
  const int map = Find(rec, 0, TStep::Mapped, window);
  const int icon = Find(rec, map, TStep::Icon, window);
  const int obscured = Find(rec, map, TStep::Covered, window);
  const int expose = Find(rec, map, TStep::Exposed, window);
  const int put = expose >= 0 ? Find(rec, expose, TStep::Put, window) : -1;
  if (managed) {
    // From the map request to the manager's map; and, shown at once, to the Expose that follows.
    auto puts = [&](int from, int to) {
      int n = 0;
      for (int i = from; i < (to >= 0 ? to : static_cast<int>(rec.Steps.size())); ++i)
        if (rec.Steps[i].Kind == TStep::Put && rec.Steps[i].Id == window) ++n;
      return n;
    };
    const int early = puts(map, Find(rec, map, TStep::MapNotified, window));
    Check(early == 0, "no put into the window before the manager mapped it (" +
                          std::to_string(early) + " were)");
    if (!covered) {
      const int unseen = puts(map, expose);
      Check(unseen == 0,
            "no put into the window before its first Expose (" + std::to_string(unseen) + " were)");
    }
  }
  if (covered) {
    Check(obscured >= 0, "the window came up fully covered");
    Check(icon >= 0 && (expose < 0 || icon < expose), "its icon came while it was covered");
  } else {
    Check(icon > put && put >= 0, "the icon came after the first put that followed the Expose");
  }
  Check(expose >= 0, "the window was exposed");
  if (put >= 0) {
    const auto [w, h] = CreatedSize(rec, window);
    const auto [puts, whole] = PutsCover(rec, put, window, w, h);
    Check(whole, "the puts that followed the Expose (" + std::to_string(puts) +
                     ") are the whole window, " + std::to_string(w) + "x" + std::to_string(h));
  } else {
    Check(false, "a put followed the Expose");
  }
  if (gFailures) {
    // What the server recorded from the map on, to see what went otherwise.
    static const char* const kKinds[] = {"create", "map",    "map notify", "put",
                                         "icon",   "expose", "covered"};
    for (size_t i = static_cast<size_t>(map), n = 0; i < rec.Steps.size() && n < 40; ++i) {
      const TStep& s = rec.Steps[i];
      if (s.Id != window) continue;
      ++n;
      std::printf("  %zu %s %dx%d at %d,%d\n", i, kKinds[s.Kind], s.Width, s.Height, s.X, s.Y);
    }
  }
  return gFailures ? 1 : 0;
}
