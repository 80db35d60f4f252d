// The X11 backend. Each framework window is one top-level X window whose client area is a 32-bit
// ZPixmap image the framework paints into; presents go through MIT-SHM when the server can share
// memory with us and through a plain XPutImage otherwise (a remote display). ProcessEvents turns
// the X input, expose, focus and window-manager close events into the framework's raw events.
// Events are read through XCB, a few kilobytes of the socket at a time, and each is freed as it is
// taken: however many the server has queued for us, the program holds only those it works on, so
// a flood costs time, not memory (Xlib's own queue would read them all at once and keep its
// entries). Xlib reads events itself only around the calls of an input method, which waits for
// its server's word.
// Everything is asynchronous except where a reply is really needed: the atoms are interned in one
// batch, and presents are pipelined. A shared-memory present copies its rectangle into a staging
// ring the server reads from on its own time and asks for a completion event; the ring hands out
// no space the server may still be reading, so the framework paints on at once and no present
// ever shows pixels painted after it, and the round trip is paid only when the ring is full.
// Waiting for the server's word reads the events before it ahead of their handling, each once;
// when that would hold too many (a flood not yet handled), the present carries its pixels instead.
// A lost connection, or a window destroyed by another client, ends ProcessEvents with
// EPlatformError saying which.

#include "platform/x11/x11platform.h"

#include "framework/utf8.h"
#include "platform/x11/staging_ring.h"
#include "platform/x11/x11icon.h"
#include "platform/x11/x11keys.h"
#include "platform/x11/x11wire.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>
#include <malloc.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>

namespace {

// Xlib's error handlers are process-wide. Errors are recorded while probing (the SHM attach) and
// reported otherwise, but never end the process; once it ends for a lost window or display, what
// the server says of the requests made since is of no interest.
bool gProbing = false;
int gProbeError = 0;
bool gQuiet = false;

// What a lost connection leaves (the display, graphics contexts, an input method): freeing it
// would take a request, which may crash Xlib then (it hands out no room for one). The program
// ends; this is kept where a leak checker sees it.
void KeepLost(void* p) {
  static auto* kept = new std::vector<void*>;
  kept->push_back(p);
}

int OnXError(Display* display, XErrorEvent* e) {
  if (gProbing) {
    gProbeError = e->error_code;
    return 0;
  }
  if (gQuiet) return 0;
  char text[256];
  XGetErrorText(display, e->error_code, text, sizeof text);
  std::fprintf(stderr, "X error: %s (request %d.%d, resource 0x%lx)\n", text, e->request_code,
               e->minor_code, e->resourceid);
  return 0;
}

// How Xlib found the connection lost: errno says why (ENOMEM when Xlib could not allocate).
struct TLoss {
  bool Lost = false;
  int Errno = 0;
};
int gIOErrno = 0;

// Returning from the IO handler would make Xlib exit; the exit handler below returns instead,
// which leaves the display marked dead so that later calls do nothing, and ProcessEvents says
// what happened.
int OnXIOError(Display*) {
  gIOErrno = errno;
  return 0;
}

void OnXIOErrorExit(Display*, void* loss) {
  auto* l = static_cast<TLoss*>(loss);
  l->Lost = true;
  l->Errno = gIOErrno;
}

// Events handled before more are read: what they damage is painted in between.
constexpr int kBatch = 1024;
// Events read ahead while waiting for a present to be read, beyond which the present carries its
// pixels instead.
constexpr size_t kMostReadAhead = 1024;
// Events handled in a burst, beyond which the memory it took is given back once it is over.
constexpr size_t kTrimAfter = 4096;
// Xlib requests between two round trips: Xlib keeps a note of each until the next reply, while
// XCB holds the event queue, to report their errors. The round trip waits until everything is
// drained, as it reads all the events before its reply at once, unless the notes grow past the
// second bound.
constexpr uint64_t kMostUnchecked = 4096;
constexpr uint64_t kMostUncheckedInFlood = 65536;

constexpr int NativeByteOrder() {
  return std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
}

enum TAtomId {
  aWmProtocols,
  aWmDeleteWindow,
  aNetWmName,
  aUtf8String,
  aNetWmIcon,
  aNetWmPid,
  aAtomCount
};
const char* const kAtomNames[aAtomCount] = {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_NAME",
                                            "UTF8_STRING",  "_NET_WM_ICON",     "_NET_WM_PID"};

class TX11Window;
class TXlibReads;

class TX11Platform final : public TPlatform {
 public:
  TX11Platform();
  ~TX11Platform() override;

  std::unique_ptr<TPlatformWindow> CreateWindow(IWindowEvents& events,
                                                const TRect& client) override;
  TSize ScreenSize() const override;
  TShiftState KeyboardState() const override;
  bool ProcessEvents(bool wait) override;
  void Sync() override;

 private:
  friend class TX11Window;
  friend class TXlibReads;
  bool Dispatch(XEvent& ev);
  XIM InputMethod();
  // The next event not yet handled, in the order the server sent them: first those read ahead,
  // then those XCB holds, reading the socket (a few kilobytes) when it holds none.
  bool NextEvent(XEvent& ev);
  // The next event from XCB; errors and finished presents are dealt with on the way.
  bool ReadEvent(XEvent& ev);
  bool Translate(const xcb_generic_event_t* e, XEvent& ev);
  // A finished shared-memory put, taken note of by its window's ring; false for another event.
  bool TakeCompletion(const XEvent& ev);
  // Keeps an event read ahead of its handling; motions in a row are kept as the last of them.
  void ReadAhead(const XEvent& ev);
  void Unread(const XEvent& ev) { FReadAhead.push_front(ev); }
  // The request number of an event from the 32 bits XCB gives.
  uint64_t Widen(uint32_t sequence) const;
  bool Lost() const { return FLoss.Lost || xcb_connection_has_error(FConnection) != 0; }
  // EPlatformError when the connection is gone.
  void CheckConnection();
  [[noreturn]] void Fail(const std::string& what);

  Display* FDisplay = nullptr;
  xcb_connection_t* FConnection = nullptr;
  std::string FDisplayName;
  int FScreen = 0;
  Visual* FVisual = nullptr;
  Colormap FColormap = 0;
  bool FOwnColormap = false;
  bool FShm = false;        // cleared when an attach fails, so it is tried once
  int FShmCompletion = -1;  // the event type of a finished shared-memory put
  TLoss FLoss;
  std::deque<XEvent> FReadAhead;
  size_t FSinceTrim = 0;                   // events handled since memory was last given back
  uint64_t FCheckedTo = 0;                 // the request of the last round trip
  int FXlibReads = 0;                      // TXlibReads in force
  std::optional<TShiftState> FEventShift;  // while a key event is handled
  bool FTriedInputMethod = false;
  XIM FInputMethod = nullptr;
  Atom FAtoms[aAtomCount] = {};
  std::unordered_map<Window, TX11Window*> FWindows;
};

// Xlib reads events itself only while it owns the event queue, as an input method needs when it
// waits for its server's messages. Around such calls it does; the events it has read then join
// those read ahead, behind them.
class TXlibReads {
 public:
  explicit TXlibReads(TX11Platform& platform) : FPlatform(platform) {
    if (FPlatform.FXlibReads++ == 0) XSetEventQueueOwner(FPlatform.FDisplay, XlibOwnsEventQueue);
  }
  ~TXlibReads() {
    if (--FPlatform.FXlibReads > 0) return;
    XSetEventQueueOwner(FPlatform.FDisplay, XCBOwnsEventQueue);
    while (XEventsQueued(FPlatform.FDisplay, QueuedAlready) > 0) {
      XEvent ev;
      XNextEvent(FPlatform.FDisplay, &ev);
      if (!FPlatform.TakeCompletion(ev)) FPlatform.FReadAhead.push_back(ev);
    }
  }
  TXlibReads(const TXlibReads&) = delete;
  TXlibReads& operator=(const TXlibReads&) = delete;

 private:
  TX11Platform& FPlatform;
};

class TX11Window final : public TPlatformWindow {
 public:
  TX11Window(TX11Platform& platform, IWindowEvents& events, const TRect& client);
  ~TX11Window() override;

  void SetBounds(const TRect& client) override;
  void SetTitle(std::string_view utf8) override;
  void SetIcon(std::span<const TIconImage> images) override;
  void SetIconFrom(const TIconProducer& produce) override;
  void Show() override;
  void Hide() override;
  bool Visible() const override { return FVisible; }
  TPixelBuffer& Surface() override { return FSurface; }
  void Present(const TRect& r) override;

 private:
  friend class TX11Platform;
  void AllocSurface(int width, int height);
  bool AttachShm(int width, int height);
  void FreeSurface();
  // Waits until the server has finished at least one more shared-memory put of this window,
  // reading the events before its word ahead of their handling. False when that would hold more
  // than kMostReadAhead of them (a flood not yet handled): the caller sends its pixels instead.
  bool AwaitRead();
  // A present through the staging ring.
  void PutBand(const TRect& band);
  void SetSizeHints(const TRect& client);
  void KeyEvent(XKeyEvent& key);

  TX11Platform& FPlatform;
  Display* FDisplay;
  IWindowEvents& FEvents;
  Window FWindow = 0;
  GC FGC = nullptr;
  XImage* FImage = nullptr;  // the surface, in our own memory
  // The staging ring: shared memory that presents are copied into and the server reads from.
  XImage* FRingImage = nullptr;
  XShmSegmentInfo FShmInfo{};
  bool FShmAttached = false;
  TStagingRing FRing;
  TPixelBuffer FSurface;
  bool FVisible = false;
  bool FFocused = false;
  TRect FExposed;  // the expose series collected so far
  XIC FInputContext = nullptr;
  std::string FTitle;
  bool FDestroyed = false;  // by another client
};

// --- TX11Platform ---

TX11Platform::TX11Platform() {
  FDisplay = XOpenDisplay(nullptr);
  if (!FDisplay) {
    const std::string name = XDisplayName(nullptr);
    if (name.empty()) throw EPlatformError("cannot open X display: DISPLAY is not set");
    throw EPlatformError("cannot open X display \"" + name +
                         "\" (is DISPLAY set and the X server running?)");
  }
  FConnection = XGetXCBConnection(FDisplay);
  XSetEventQueueOwner(FDisplay, XCBOwnsEventQueue);
  FDisplayName = DisplayString(FDisplay);
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnXIOError);
  XSetIOErrorExitHandler(FDisplay, OnXIOErrorExit, &FLoss);
  // A write to a dead connection must end in the IO error handler, not in SIGPIPE.
  struct sigaction old {};
  if (sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
    std::signal(SIGPIPE, SIG_IGN);

  FScreen = DefaultScreen(FDisplay);
  auto fail = [this](const char* why) {
    XCloseDisplay(FDisplay);
    throw EPlatformError(why);
  };

  int formatCount = 0;
  bool format32 = false;
  if (XPixmapFormatValues* formats = XListPixmapFormats(FDisplay, &formatCount)) {
    for (int i = 0; i < formatCount; ++i)
      if (formats[i].depth == 24) format32 = formats[i].bits_per_pixel == 32;
    XFree(formats);
  }
  if (!format32) fail("the X server stores 24-bit images in other than 32 bits per pixel");

  auto fits = [](const Visual* v) {
    return v->c_class == TrueColor && v->red_mask == 0xff0000 && v->green_mask == 0x00ff00 &&
           v->blue_mask == 0x0000ff;
  };
  if (DefaultDepth(FDisplay, FScreen) == 24 && fits(DefaultVisual(FDisplay, FScreen))) {
    FVisual = DefaultVisual(FDisplay, FScreen);
    FColormap = DefaultColormap(FDisplay, FScreen);
  } else {
    XVisualInfo want{};
    want.screen = FScreen;
    want.depth = 24;
    int count = 0;
    XVisualInfo* list = XGetVisualInfo(FDisplay, VisualScreenMask | VisualDepthMask, &want, &count);
    for (int i = 0; i < count && !FVisual; ++i)
      if (fits(list[i].visual)) FVisual = list[i].visual;
    if (list) XFree(list);
    if (!FVisual) fail("the X server offers no 24-bit TrueColor visual");
    FColormap = XCreateColormap(FDisplay, RootWindow(FDisplay, FScreen), FVisual, AllocNone);
    FOwnColormap = true;
  }

  XInternAtoms(FDisplay, const_cast<char**>(kAtomNames), aAtomCount, False, FAtoms);
  // Shared images hold the server's byte order; only shared when that is ours too.
  FShm = XShmQueryExtension(FDisplay) && ImageByteOrder(FDisplay) == NativeByteOrder();
  if (FShm) FShmCompletion = XShmGetEventBase(FDisplay) + ShmCompletion;
}

TX11Platform::~TX11Platform() {
  if (Lost()) {
    KeepLost(FInputMethod);
    KeepLost(FDisplay);
    return;
  }
  if (FInputMethod) {
    TXlibReads reads(*this);
    XCloseIM(FInputMethod);
  }
  if (FOwnColormap) XFreeColormap(FDisplay, FColormap);
  XCloseDisplay(FDisplay);
}

std::unique_ptr<TPlatformWindow> TX11Platform::CreateWindow(IWindowEvents& events,
                                                            const TRect& client) {
  return std::make_unique<TX11Window>(*this, events, client);
}

TSize TX11Platform::ScreenSize() const {
  return {DisplayWidth(FDisplay, FScreen), DisplayHeight(FDisplay, FScreen)};
}

TShiftState TX11Platform::KeyboardState() const {
  if (FEventShift) return TShiftState(FEventShift->Bits() & (ssShift | ssCtrl | ssMeta));
  char keys[32];
  XQueryKeymap(FDisplay, keys);
  auto down = [&](KeySym sym) {
    const KeyCode code = XKeysymToKeycode(FDisplay, sym);
    return code != 0 && ((keys[code >> 3] >> (code & 7)) & 1) != 0;
  };
  uint32_t s = 0;
  if (down(XK_Shift_L) || down(XK_Shift_R)) s |= ssShift;
  if (down(XK_Control_L) || down(XK_Control_R)) s |= ssCtrl;
  if (down(XK_Super_L)) s |= ssMeta;
  return s;
}

void TX11Platform::Sync() {
  if (Lost()) return;
  XSync(FDisplay, False);
  FCheckedTo = NextRequest(FDisplay);
  // Every put is done; the completion events still queued change nothing.
  for (auto& [id, w] : FWindows)
    w->FRing.CompletedAll();
}

// Opened on the first key press: loading the compose tables costs more than a bare window.
XIM TX11Platform::InputMethod() {
  if (!FTriedInputMethod) {
    FTriedInputMethod = true;
    XSetLocaleModifiers("");
    TXlibReads reads(*this);
    FInputMethod = XOpenIM(FDisplay, nullptr, nullptr, nullptr);
  }
  return FInputMethod;
}

bool TX11Platform::ProcessEvents(bool wait) {
  for (;;) {
    CheckConnection();
    int delivered = 0;
    bool drained = false;
    for (int n = 0; n < kBatch && !drained; ++n) {
      XEvent ev;
      drained = !NextEvent(ev);
      if (!drained) {
        ++FSinceTrim;
        if (Dispatch(ev)) ++delivered;
      }
    }
    CheckConnection();
    const uint64_t unchecked = NextRequest(FDisplay) - FCheckedTo;
    if ((drained && unchecked > kMostUnchecked) || unchecked > kMostUncheckedInFlood) {
      // The notes Xlib keeps of its requests go with the reply.
      XSync(FDisplay, False);
      FCheckedTo = NextRequest(FDisplay);
      for (auto& [id, w] : FWindows)
        w->FRing.CompletedAll();
    }
    if (drained && FSinceTrim >= kTrimAfter) {
      // A burst is over: what it took goes back to the system.
      malloc_trim(0);
      FSinceTrim = 0;
    }
    if (!wait || delivered > 0) return true;
    if (!drained) continue;
    XFlush(FDisplay);
    CheckConnection();
    pollfd fd{ConnectionNumber(FDisplay), POLLIN, 0};
    if (poll(&fd, 1, -1) < 0 && errno != EINTR)
      Fail(std::string("cannot wait for the X display: ") + std::strerror(errno));
  }
}

bool TX11Platform::NextEvent(XEvent& ev) {
  if (FReadAhead.empty()) return ReadEvent(ev);
  ev = FReadAhead.front();
  FReadAhead.pop_front();
  return true;
}

bool TX11Platform::ReadEvent(XEvent& ev) {
  for (;;) {
    xcb_generic_event_t* e = xcb_poll_for_event(FConnection);
    if (!e) return false;
    const bool event = Translate(e, ev);
    std::free(e);
    if (event) return true;
  }
}

bool TX11Platform::Translate(const xcb_generic_event_t* e, XEvent& ev) {
  const int type = e->response_type & 0x7f;
  if (type == 0) {
    // An error of a request made through XCB: Xlib's own are checked and reported by Xlib.
    const auto* x = reinterpret_cast<const xcb_generic_error_t*>(e);
    XErrorEvent error{};
    error.display = FDisplay;
    error.resourceid = x->resource_id;
    error.serial = Widen(x->full_sequence);
    error.error_code = x->error_code;
    error.request_code = x->major_code;
    error.minor_code = x->minor_code;
    OnXError(FDisplay, &error);
    return false;
  }
  if (type == FShmCompletion) {
    // The drawable follows the type, a pad byte and the sequence number.
    uint32_t drawable = 0;
    std::memcpy(&drawable, reinterpret_cast<const char*>(e) + 4, sizeof drawable);
    if (const auto it = FWindows.find(drawable); it != FWindows.end())
      it->second->FRing.Completed(Widen(e->full_sequence));
    return false;
  }
  if (type == XCB_GE_GENERIC) return false;  // none asked for, and longer than 32 bytes
  return WireToEvent(FDisplay, e, Widen(e->full_sequence), ev);
}

bool TX11Platform::TakeCompletion(const XEvent& ev) {
  if (ev.type != FShmCompletion) return false;
  if (const auto it = FWindows.find(ev.xany.window); it != FWindows.end())
    it->second->FRing.Completed(ev.xany.serial);
  return true;
}

void TX11Platform::ReadAhead(const XEvent& ev) {
  if (ev.type == MotionNotify && !FReadAhead.empty()) {
    XEvent& last = FReadAhead.back();
    if (last.type == MotionNotify && last.xmotion.window == ev.xmotion.window &&
        last.xmotion.state == ev.xmotion.state) {
      last = ev;
      return;
    }
  }
  FReadAhead.push_back(ev);
}

uint64_t TX11Platform::Widen(uint32_t sequence) const {
  const uint64_t last = NextRequest(FDisplay) - 1;
  uint64_t s = (last & ~uint64_t{0xFFFFFFFF}) | sequence;
  // Past the last request only by as much as Xlib has not yet counted of XCB's own requests.
  if (s > last && s - last > (uint64_t{1} << 31)) s -= uint64_t{1} << 32;
  return s;
}

void TX11Platform::CheckConnection() {
  if (!Lost()) return;
  const int code = xcb_connection_has_error(FConnection);
  std::string why;
  if (code == XCB_CONN_CLOSED_MEM_INSUFFICIENT || FLoss.Errno == ENOMEM)
    why = "out of memory";
  else if (code == XCB_CONN_CLOSED_REQ_LEN_EXCEED)
    why = "a request longer than the server takes";
  else if (code == XCB_CONN_CLOSED_PARSE_ERR)
    why = "the server sent what cannot be read";
  else
    why = "the server closed it (it has ended, or another client has cut this one off)";
  Fail("lost the connection to the X display \"" + FDisplayName + "\": " + why);
}

void TX11Platform::Fail(const std::string& what) {
  gQuiet = true;
  throw EPlatformError(what);
}

// Returns whether an event reached a window.
bool TX11Platform::Dispatch(XEvent& ev) {
  if (ev.type == MappingNotify) {
    XRefreshKeyboardMapping(&ev.xmapping);
    return false;
  }
  if (TakeCompletion(ev)) return false;
  if (FInputMethod) {
    TXlibReads reads(*this);
    if (XFilterEvent(&ev, None)) return false;
  }
  const auto it = FWindows.find(ev.xany.window);
  if (it == FWindows.end()) return false;
  TX11Window& w = *it->second;
  // The handlers below may destroy w: nothing touches it after calling one.
  switch (ev.type) {
    case MotionNotify: {
      // Coalesced as they are read: only where the pointer is now matters.
      XMotionEvent m = ev.xmotion;
      XEvent next;
      for (int n = 0; n < kBatch && NextEvent(next); ++n) {
        if (next.type != MotionNotify || next.xmotion.window != m.window ||
            next.xmotion.state != m.state) {
          Unread(next);
          break;
        }
        m = next.xmotion;
      }
      w.FEvents.PointerEvent({TPointerEventKind::Move, m.x, m.y, mbLeft,
                              static_cast<uint32_t>(m.time), StateToShift(m.state)});
      return true;
    }
    case EnterNotify:
    case LeaveNotify: {
      const XCrossingEvent& c = ev.xcrossing;
      // Into or out of a child window the pointer stays in the client area.
      if (c.detail == NotifyInferior) return false;
      const TShiftState shift = StateToShift(c.state);
      const auto time = static_cast<uint32_t>(c.time);
      if (ev.type == EnterNotify) {
        // Shown as a move, so that hovering shows before the first motion. A grab of this window
        // enters it without the pointer moving.
        if (c.mode != NotifyNormal && c.mode != NotifyUngrab) return false;
        w.FEvents.PointerEvent({TPointerEventKind::Move, c.x, c.y, mbLeft, time, shift});
        return true;
      }
      // Another client's grab takes the pointer from us where it stands. The end of a grab says
      // where the pointer is now, which may be inside after all.
      const bool inside = c.same_screen && c.x >= 0 && c.y >= 0 && c.x < w.FSurface.Width &&
                          c.y < w.FSurface.Height;
      if (c.mode == NotifyUngrab && inside) return false;
      w.FEvents.PointerEvent({TPointerEventKind::Leave, c.x, c.y, mbLeft, time, shift});
      return true;
    }
    case ButtonPress:
    case ButtonRelease: {
      const XButtonEvent& b = ev.xbutton;
      TMouseButton button;
      switch (b.button) {
        case Button1:
          button = mbLeft;
          break;
        case Button2:
          button = mbMiddle;
          break;
        case Button3:
          button = mbRight;
          break;
        default:
          return false;  // wheel and side buttons
      }
      const auto kind = ev.type == ButtonPress ? TPointerEventKind::Down : TPointerEventKind::Up;
      w.FEvents.PointerEvent(
          {kind, b.x, b.y, button, static_cast<uint32_t>(b.time), StateToShift(b.state)});
      return true;
    }
    case KeyPress:
    case KeyRelease: {
      // X repeats a held key as release + press at the same time; report only the presses.
      XEvent next;
      if (ev.type == KeyRelease && NextEvent(next)) {
        Unread(next);
        if (next.type == KeyPress && next.xkey.window == ev.xkey.window &&
            next.xkey.keycode == ev.xkey.keycode && next.xkey.time == ev.xkey.time)
          return false;
      }
      // The handlers ask what the keyboard held: as this key went down or up, from the event
      // itself without a round trip, unless the key is a modifier, whose own change the event
      // does not show.
      struct TKeyState {
        std::optional<TShiftState>& Shift;
        ~TKeyState() { Shift.reset(); }
      } keyState{FEventShift};
      if (!IsModifierKey(XLookupKeysym(&ev.xkey, 0))) FEventShift = StateToShift(ev.xkey.state);
      w.KeyEvent(ev.xkey);
      return true;
    }
    case Expose: {
      const XExposeEvent& e = ev.xexpose;
      w.FExposed = w.FExposed.Union(TRect::FromBounds(e.x, e.y, e.width, e.height));
      if (e.count > 0) return false;
      const TRect r = w.FExposed;
      w.FExposed = {};
      w.FEvents.ExposeEvent(r);
      return true;
    }
    case FocusIn:
    case FocusOut: {
      if (ev.xfocus.detail == NotifyInferior) return false;
      const bool gained = ev.type == FocusIn;
      if (gained == w.FFocused) return false;
      w.FFocused = gained;
      if (w.FInputContext) {
        TXlibReads reads(*this);
        (gained ? XSetICFocus : XUnsetICFocus)(w.FInputContext);
      }
      w.FEvents.FocusEvent(gained);
      return true;
    }
    case ClientMessage: {
      const XClientMessageEvent& c = ev.xclient;
      if (c.message_type != FAtoms[aWmProtocols] || c.format != 32 ||
          static_cast<Atom>(c.data.l[0]) != FAtoms[aWmDeleteWindow])
        return false;
      w.FEvents.CloseRequest();
      return true;
    }
    case DestroyNotify: {
      if (ev.xdestroywindow.window != w.FWindow) return false;
      // Nothing is left to show the form in: the program cannot go on as if it were.
      w.FDestroyed = true;
      Fail("the window \"" + w.FTitle + "\" was destroyed by another X client");
    }
    default:
      return false;
  }
}

// --- TX11Window ---

TX11Window::TX11Window(TX11Platform& platform, IWindowEvents& events, const TRect& requested)
    : FPlatform(platform), FDisplay(platform.FDisplay), FEvents(events) {
  const TRect client = LimitWindowArea(requested);
  AllocSurface(client.Width(), client.Height());

  XSetWindowAttributes a{};
  a.background_pixmap = None;  // we paint every pixel; the server must not clear first
  a.border_pixel = 0;
  a.colormap = platform.FColormap;
  a.bit_gravity = NorthWestGravity;
  a.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                 ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask |
                 FocusChangeMask | StructureNotifyMask;
  FWindow = XCreateWindow(
      FDisplay, RootWindow(FDisplay, platform.FScreen), client.Left, client.Top,
      std::max(1, client.Width()), std::max(1, client.Height()), 0, 24, InputOutput,
      platform.FVisual, CWBackPixmap | CWBorderPixel | CWColormap | CWBitGravity | CWEventMask, &a);
  SetSizeHints(client);

  XClassHint cls{const_cast<char*>("borderpanel_demo"), const_cast<char*>("BorderPanelDemo")};
  XSetClassHint(FDisplay, FWindow, &cls);
  XWMHints hints{};
  hints.flags = InputHint | StateHint;
  hints.input = True;
  hints.initial_state = NormalState;
  XSetWMHints(FDisplay, FWindow, &hints);
  Atom protocols[] = {platform.FAtoms[aWmDeleteWindow]};
  XChangeProperty(FDisplay, FWindow, platform.FAtoms[aWmProtocols], XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(protocols), 1);
  // The process behind the window, and the machine it runs on, without which the id means
  // nothing: a manager may end a program that no longer answers its close request.
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) == 0 && host[0] != 0) {
    XTextProperty machine{reinterpret_cast<unsigned char*>(host), XA_STRING, 8, std::strlen(host)};
    XSetWMClientMachine(FDisplay, FWindow, &machine);
    long pid = getpid();  // format-32 data is an array of long
    XChangeProperty(FDisplay, FWindow, platform.FAtoms[aNetWmPid], XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
  }

  XGCValues gcv{};
  gcv.graphics_exposures = False;
  FGC = XCreateGC(FDisplay, FWindow, GCGraphicsExposures, &gcv);
  platform.FWindows[FWindow] = this;
}

TX11Window::~TX11Window() {
  FPlatform.FWindows.erase(FWindow);
  const bool lost = FPlatform.Lost();  // no request may go any more
  if (FInputContext && !lost) {
    TXlibReads reads(FPlatform);
    XDestroyIC(FInputContext);
  }
  FreeSurface();
  if (lost) {
    KeepLost(FInputContext);
    KeepLost(FGC);
    return;
  }
  XFreeGC(FDisplay, FGC);
  if (!FDestroyed) XDestroyWindow(FDisplay, FWindow);
  XFlush(FDisplay);
}

void TX11Window::SetSizeHints(const TRect& client) {
  XSizeHints h{};
  h.flags = USPosition | PPosition | PSize | PMinSize | PMaxSize | PWinGravity;
  h.x = client.Left;
  h.y = client.Top;
  h.width = h.min_width = h.max_width = std::max(1, client.Width());
  h.height = h.min_height = h.max_height = std::max(1, client.Height());
  h.win_gravity = StaticGravity;  // the position is that of the client area, not the frame
  XSetWMNormalHints(FDisplay, FWindow, &h);
}

void TX11Window::AllocSurface(int width, int height) {
  FreeSurface();
  if (width <= 0 || height <= 0) return;
  FImage = XCreateImage(FDisplay, FPlatform.FVisual, 24, ZPixmap, 0, nullptr, width, height, 32, 0);
  if (!FImage) throw EPlatformError("cannot create an X image for the window surface");
  FImage->data = static_cast<char*>(std::calloc(FImage->bytes_per_line, height));
  if (!FImage->data) {
    XDestroyImage(FImage);
    FImage = nullptr;
    throw EPlatformError(SurfaceAllocationError(width, height));
  }
  // Our pixels are native words; XPutImage swaps them if the server wants the other order.
  FImage->byte_order = NativeByteOrder();
  XInitImage(FImage);
  FSurface = {reinterpret_cast<uint32_t*>(FImage->data), width, height, FImage->bytes_per_line / 4};
  // A quarter of the surface: room for several presents of a control in flight. A present
  // larger than the ring goes with its pixels in the request instead.
  if (FPlatform.FShm) AttachShm(width, std::max(1, (height + 3) / 4));
}

bool TX11Window::AttachShm(int width, int height) {
  XImage* image =
      XShmCreateImage(FDisplay, FPlatform.FVisual, 24, ZPixmap, nullptr, &FShmInfo, width, height);
  if (!image) return false;
  FShmInfo.shmid =
      shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600);
  FShmInfo.shmaddr =
      FShmInfo.shmid < 0 ? nullptr : static_cast<char*>(shmat(FShmInfo.shmid, nullptr, 0));
  if (FShmInfo.shmaddr == reinterpret_cast<char*>(-1)) FShmInfo.shmaddr = nullptr;
  bool ok = false;
  if (FShmInfo.shmaddr) {
    FShmInfo.readOnly = False;
    gProbing = true;
    gProbeError = 0;
    if (XShmAttach(FDisplay, &FShmInfo)) {
      XSync(FDisplay, False);  // the server refuses, if at all, by an error
      ok = gProbeError == 0 && !FPlatform.Lost();
    }
    gProbing = false;
  }
  if (FShmInfo.shmid >= 0) shmctl(FShmInfo.shmid, IPC_RMID, nullptr);  // freed with the last detach
  if (!ok) {
    if (FShmInfo.shmaddr) shmdt(FShmInfo.shmaddr);
    XDestroyImage(image);
    FShmInfo = {};
    FPlatform.FShm = false;  // a remote server, or one that may not see our memory
    return false;
  }
  image->data = FShmInfo.shmaddr;
  FRingImage = image;
  FShmAttached = true;
  FRing = TStagingRing(static_cast<size_t>(image->bytes_per_line / 4) * height);
  return true;
}

void TX11Window::FreeSurface() {
  if (FShmAttached) {
    // The server may still be reading the ring: it is let go only once every put is done.
    if (!FRing.Idle() && !FPlatform.Lost()) XSync(FDisplay, False);
    FRing.CompletedAll();
    if (!FPlatform.Lost()) XShmDetach(FDisplay, &FShmInfo);
    shmdt(FShmInfo.shmaddr);
    FRingImage->data = nullptr;
    XDestroyImage(FRingImage);
    FRingImage = nullptr;
    FShmInfo = {};
    FShmAttached = false;
  }
  if (FImage) {
    XDestroyImage(FImage);
    FImage = nullptr;
  }
  FSurface = {};
}

void TX11Window::SetBounds(const TRect& requested) {
  const TRect client = LimitWindowArea(requested);
  SetSizeHints(client);
  XMoveResizeWindow(FDisplay, FWindow, client.Left, client.Top, std::max(1, client.Width()),
                    std::max(1, client.Height()));
  if (client.Width() != FSurface.Width || client.Height() != FSurface.Height)
    AllocSurface(client.Width(), client.Height());
}

void TX11Window::SetTitle(std::string_view utf8) {
  FTitle = utf8;
  const std::string& title = FTitle;
  XChangeProperty(FDisplay, FWindow, FPlatform.FAtoms[aNetWmName], FPlatform.FAtoms[aUtf8String], 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()),
                  static_cast<int>(title.size()));
  // WM_NAME for older clients: a Latin-1 STRING when the title fits, else COMPOUND_TEXT. The
  // common case is done here; Xlib's converter would first load the locale tables.
  std::string latin1;
  bool fits = true;
  for (const char32_t c : DecodeUtf8(title)) {
    fits = fits && c < 0x100;
    latin1.push_back(static_cast<char>(c));
  }
  XTextProperty prop{};
  char* list[] = {const_cast<char*>(title.c_str())};
  if (fits) {
    prop = {reinterpret_cast<unsigned char*>(latin1.data()), XA_STRING, 8, latin1.size()};
    XSetWMName(FDisplay, FWindow, &prop);
  } else if (Xutf8TextListToTextProperty(FDisplay, list, 1, XStdICCTextStyle, &prop) >= Success) {
    XSetWMName(FDisplay, FWindow, &prop);
    XFree(prop.value);
  } else {
    XChangeProperty(FDisplay, FWindow, XA_WM_NAME, FPlatform.FAtoms[aUtf8String], 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()),
                    static_cast<int>(title.size()));
  }
}

void TX11Window::SetIcon(std::span<const TIconImage> images) {
  SetIconFrom([&](const std::function<void(const TIconImage&)>& give) {
    for (const TIconImage& image : images)
      give(image);
  });
}

void TX11Window::SetIconFrom(const TIconProducer& produce) {
  // The whole property goes in one request, so that no other client (a manager, a pager) ever
  // reads it half made: a manager that finds no whole image in it gives the window an icon of its
  // own. Format-32 data is 32 bits a unit on the wire, which XCB takes as it is.
  std::vector<uint32_t> data;
  std::vector<size_t> starts;  // where each image begins
  produce([&](const TIconImage& image) {
    const size_t count = static_cast<size_t>(image.Width) * image.Height;
    if (image.Width <= 0 || image.Height <= 0 || image.Pixels.size() < count) return;
    starts.push_back(data.size());
    data.push_back(static_cast<uint32_t>(image.Width));
    data.push_back(static_cast<uint32_t>(image.Height));
    data.insert(data.end(), image.Pixels.begin(), image.Pixels.begin() + count);
  });
  xcb_connection_t* const c = FPlatform.FConnection;
  const auto atom = static_cast<xcb_atom_t>(FPlatform.FAtoms[aNetWmIcon]);
  XFlush(FDisplay);  // what Xlib holds goes first
  if (data.empty()) {
    xcb_delete_property(c, FWindow, atom);
  } else {
    // A server that takes no request that long (no BIG-REQUESTS) gets it in pieces. The
    // request's own fields take 7 units (of 4 bytes) when it is long.
    const size_t most = std::max<size_t>(xcb_get_maximum_request_length(c), 8) - 7;
    uint8_t mode = XCB_PROP_MODE_REPLACE;
    for (const TIconPiece& piece : IconPieces(starts, data.size(), most)) {
      xcb_change_property(c, mode, FWindow, atom, XCB_ATOM_CARDINAL, 32,
                          static_cast<uint32_t>(piece.To - piece.From), data.data() + piece.From);
      mode = XCB_PROP_MODE_APPEND;
    }
  }
  xcb_flush(c);
}

void TX11Window::Show() {
  XMapWindow(FDisplay, FWindow);
  XFlush(FDisplay);
  FVisible = true;
}

void TX11Window::Hide() {
  // Withdrawn, as the manager must learn it (ICCCM 4.1.4): an iconified window is unmapped
  // already, and only the synthetic UnmapNotify that comes with this tells the manager.
  XWithdrawWindow(FDisplay, FWindow, FPlatform.FScreen);
  XFlush(FDisplay);
  FVisible = false;
}

void TX11Window::Present(const TRect& r) {
  const TRect c = r.Intersect({0, 0, FSurface.Width, FSurface.Height});
  if (c.IsEmpty() || !FImage) return;
  if (FShmAttached &&
      static_cast<size_t>(c.Width()) * static_cast<size_t>(c.Height()) <= FRing.Capacity()) {
    PutBand(c);
  } else {
    // The request carries the pixels: the surface is free again as soon as it is sent.
    XPutImage(FDisplay, FWindow, FGC, FImage, c.Left, c.Top, c.Left, c.Top, c.Width(), c.Height());
  }
  XFlush(FDisplay);
}

void TX11Window::PutBand(const TRect& band) {
  const auto w = static_cast<size_t>(band.Width());
  const size_t n = w * static_cast<size_t>(band.Height());
  std::optional<size_t> at;
  while (!(at = FRing.Reserve(n)) && !FPlatform.Lost())
    if (!AwaitRead()) {
      // The server's word lies behind more events than may be held: the request carries the
      // pixels, and the ring's space comes back as those events are handled.
      XPutImage(FDisplay, FWindow, FGC, FImage, band.Left, band.Top, band.Left, band.Top,
                band.Width(), band.Height());
      return;
    }
  if (!at) return;
  auto* const ring = reinterpret_cast<uint32_t*>(FRingImage->data) + *at;
  // Row by row in a loop of its own: a call per row of a control costs more than the copy.
  uint32_t* __restrict out = ring;
  for (int y = band.Top; y < band.Bottom; ++y, out += w) {
    const uint32_t* __restrict in = FSurface.Row(y) + band.Left;
    for (size_t x = 0; x < w; ++x)
      out[x] = in[x];
  }
  // The band as an image of its own, packed at its place in the ring.
  XImage view = *FRingImage;
  view.data = reinterpret_cast<char*>(ring);
  view.width = band.Width();
  view.height = band.Height();
  view.bytes_per_line = band.Width() * 4;
  const uint64_t serial = NextRequest(FDisplay);
  XShmPutImage(FDisplay, FWindow, FGC, &view, 0, 0, band.Left, band.Top, view.width, view.height,
               True);
  FRing.Submit(*at, n, serial);
}

bool TX11Window::AwaitRead() {
  const size_t held = FRing.InFlight();
  for (;;) {
    if (FPlatform.Lost()) {
      FRing.CompletedAll();  // nobody reads any more
      return true;
    }
    if (FRing.InFlight() < held) return true;
    if (FPlatform.FReadAhead.size() >= kMostReadAhead) return false;
    XEvent ev;
    if (FPlatform.ReadEvent(ev)) {
      FPlatform.ReadAhead(ev);
      continue;
    }
    // Reading may have come upon the word and nothing after it.
    if (FRing.InFlight() < held) return true;
    XFlush(FDisplay);
    pollfd fd{ConnectionNumber(FDisplay), POLLIN, 0};
    if (poll(&fd, 1, 100) == 0) {
      // No word for long (a put the server refused sends an error, not its completion): a round
      // trip says for certain that every put is done.
      XSync(FDisplay, False);
      FPlatform.FCheckedTo = NextRequest(FDisplay);
      FRing.CompletedAll();
      return true;
    }
  }
}

void TX11Window::KeyEvent(XKeyEvent& key) {
  char buf[64];
  KeySym sym = NoSymbol;
  const int n = XLookupString(&key, buf, sizeof buf, &sym, nullptr);
  // The key is the one on the unshifted level, except on the keypad where Num Lock decides.
  const KeySym base = IsKeypadKey(sym) ? sym : XLookupKeysym(&key, 0);
  TKeyEvent e{key.type == KeyPress, VirtualKey(base), 0, StateToShift(key.state)};
  if (!e.Down) {
    FEvents.KeyEvent(e);
    return;
  }

  std::u32string chars;
  {
    TXlibReads reads(FPlatform);
    if (!FInputContext && FPlatform.InputMethod()) {
      FInputContext =
          XCreateIC(FPlatform.FInputMethod, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                    XNClientWindow, FWindow, XNFocusWindow, FWindow, nullptr);
      if (FInputContext && FFocused) XSetICFocus(FInputContext);
    }
    if (FInputContext) {
      std::string text(sizeof buf, '\0');
      Status status = 0;
      int len = Xutf8LookupString(FInputContext, &key, text.data(), static_cast<int>(text.size()),
                                  nullptr, &status);
      if (status == XBufferOverflow) {
        text.resize(len);
        len = Xutf8LookupString(FInputContext, &key, text.data(), len, nullptr, &status);
      }
      if (status == XLookupChars || status == XLookupBoth)
        chars = DecodeUtf8(std::string_view(text.data(), static_cast<size_t>(len)));
    } else if (n == 1 && static_cast<unsigned char>(buf[0]) < 0x80) {
      chars.push_back(static_cast<char32_t>(buf[0]));  // includes the control characters
    } else if (const char32_t c = KeySymChar(sym)) {
      chars.push_back(c);
    }
  }

  // An input method may commit several characters with one key; the rest follow key-less, as
  // long as the handlers leave the window alive.
  if (!chars.empty()) e.Char = chars[0];
  TX11Platform& platform = FPlatform;
  const Window id = FWindow;
  FEvents.KeyEvent(e);
  for (size_t i = 1; i < chars.size() && platform.FWindows.contains(id); ++i)
    FEvents.KeyEvent({true, 0, chars[i], e.Shift});
}

}  // namespace

std::unique_ptr<TPlatform> CreateX11Platform() {
  return std::make_unique<TX11Platform>();
}
