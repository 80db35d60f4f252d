// The X11 backend. Each framework window is one top-level X window whose client area is a 32-bit
// ZPixmap image the framework paints into; presents go through MIT-SHM when the server can share
// memory with us and through a plain XPutImage otherwise (a remote display). ProcessEvents turns
// the X input, expose, focus and window-manager close events into the framework's raw events.
// Everything is asynchronous except where a reply is really needed: the atoms are interned in one
// batch, and presents are pipelined. A shared-memory present copies its rectangle into a staging
// ring the server reads from on its own time and asks for a completion event; the ring hands out
// no space the server may still be reading, so the framework paints on at once and no present
// ever shows pixels painted after it, and the round trip is paid only when the ring is full.

#include "platform/x11/x11platform.h"

#include "framework/staging_ring.h"
#include "framework/utf8.h"
#include "platform/x11/x11keys.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <unordered_map>

namespace {

// Xlib's error handlers are process-wide. Errors are recorded while probing (the SHM attach) and
// reported otherwise, but never end the process.
bool gProbing = false;
int gProbeError = 0;

int OnXError(Display* display, XErrorEvent* e) {
  if (gProbing) {
    gProbeError = e->error_code;
    return 0;
  }
  char text[256];
  XGetErrorText(display, e->error_code, text, sizeof text);
  std::fprintf(stderr, "X error: %s (request %d.%d, resource 0x%lx)\n", text, e->request_code,
               e->minor_code, e->resourceid);
  return 0;
}

// Returning from the IO handler would make Xlib exit; the exit handler below returns instead,
// which leaves the display marked dead so that later calls do nothing.
int OnXIOError(Display*) {
  return 0;
}

void OnXIOErrorExit(Display*, void* lost) {
  *static_cast<bool*>(lost) = true;
}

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
  bool Dispatch(XEvent& ev);
  XIM InputMethod();

  Display* FDisplay = nullptr;
  int FScreen = 0;
  Visual* FVisual = nullptr;
  Colormap FColormap = 0;
  bool FOwnColormap = false;
  bool FShm = false;        // cleared when an attach fails, so it is tried once
  int FShmCompletion = -1;  // the event type of a finished shared-memory put
  bool FLost = false;
  bool FTriedInputMethod = false;
  XIM FInputMethod = nullptr;
  Atom FAtoms[aAtomCount] = {};
  std::unordered_map<Window, TX11Window*> FWindows;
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
  // Blocks until the server has finished one more shared-memory put of this window.
  void AwaitRead();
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
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnXIOError);
  XSetIOErrorExitHandler(FDisplay, OnXIOErrorExit, &FLost);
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
  if (FInputMethod) XCloseIM(FInputMethod);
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
  if (FLost) return;
  XSync(FDisplay, False);
  // Every put is done; the completion events still queued change nothing.
  for (auto& [id, w] : FWindows)
    w->FRing.CompletedAll();
}

// Opened on the first key press: loading the compose tables costs more than a bare window.
XIM TX11Platform::InputMethod() {
  if (!FTriedInputMethod) {
    FTriedInputMethod = true;
    XSetLocaleModifiers("");
    FInputMethod = XOpenIM(FDisplay, nullptr, nullptr, nullptr);
  }
  return FInputMethod;
}

bool TX11Platform::ProcessEvents(bool wait) {
  for (;;) {
    int delivered = 0;
    while (!FLost && XPending(FDisplay) > 0) {
      XEvent ev;
      XNextEvent(FDisplay, &ev);
      if (Dispatch(ev)) ++delivered;
    }
    if (FLost) return false;
    if (!wait || delivered > 0) return true;
    // XPending has flushed and read all there was, so the queue is empty here.
    pollfd fd{ConnectionNumber(FDisplay), POLLIN, 0};
    if (poll(&fd, 1, -1) < 0 && errno != EINTR) return false;
  }
}

// Returns whether an event reached a window.
bool TX11Platform::Dispatch(XEvent& ev) {
  if (ev.type == MappingNotify) {
    XRefreshKeyboardMapping(&ev.xmapping);
    return false;
  }
  if (FInputMethod && XFilterEvent(&ev, None)) return false;
  const auto it = FWindows.find(ev.xany.window);
  if (it == FWindows.end()) return false;
  TX11Window& w = *it->second;
  if (ev.type == FShmCompletion) {
    w.FRing.Completed(ev.xany.serial);
    return false;
  }
  // The handlers below may destroy w: nothing touches it after calling one.
  switch (ev.type) {
    case MotionNotify: {
      XMotionEvent m = ev.xmotion;
      XEvent next;
      while (XEventsQueued(FDisplay, QueuedAlready) > 0) {
        XPeekEvent(FDisplay, &next);
        if (next.type != MotionNotify || next.xmotion.window != m.window ||
            next.xmotion.state != m.state)
          break;
        XNextEvent(FDisplay, &next);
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
      if (ev.type == KeyRelease && XEventsQueued(FDisplay, QueuedAfterReading) > 0) {
        XEvent next;
        XPeekEvent(FDisplay, &next);
        if (next.type == KeyPress && next.xkey.window == ev.xkey.window &&
            next.xkey.keycode == ev.xkey.keycode && next.xkey.time == ev.xkey.time)
          return false;
      }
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
      if (w.FInputContext) (gained ? XSetICFocus : XUnsetICFocus)(w.FInputContext);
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
                 FocusChangeMask;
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
  if (FInputContext) XDestroyIC(FInputContext);
  FreeSurface();
  XFreeGC(FDisplay, FGC);
  XDestroyWindow(FDisplay, FWindow);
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
      ok = gProbeError == 0 && !FPlatform.FLost;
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
    if (!FRing.Idle() && !FPlatform.FLost) XSync(FDisplay, False);
    FRing.CompletedAll();
    XShmDetach(FDisplay, &FShmInfo);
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
  const std::string title(utf8);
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
  // Format-32 property data is an array of long, whatever the size of long. The images go in
  // pieces appended one after another, so no copy of them all is ever held.
  constexpr size_t KPiece = 4096;
  std::vector<long> data;
  data.reserve(KPiece);
  int mode = PropModeReplace;
  auto send = [&] {
    if (data.empty()) return;
    XChangeProperty(FDisplay, FWindow, FPlatform.FAtoms[aNetWmIcon], XA_CARDINAL, 32, mode,
                    reinterpret_cast<unsigned char*>(data.data()), static_cast<int>(data.size()));
    mode = PropModeAppend;
    data.clear();
  };
  produce([&](const TIconImage& image) {
    const size_t count = static_cast<size_t>(image.Width) * image.Height;
    if (image.Width <= 0 || image.Height <= 0 || image.Pixels.size() < count) return;
    data.push_back(image.Width);
    data.push_back(image.Height);
    for (size_t i = 0; i < count; ++i) {
      data.push_back(image.Pixels[i]);
      if (data.size() == KPiece) send();
    }
  });
  send();
  if (mode == PropModeReplace) XDeleteProperty(FDisplay, FWindow, FPlatform.FAtoms[aNetWmIcon]);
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
  while (!(at = FRing.Reserve(n)) && !FPlatform.FLost)
    AwaitRead();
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

void TX11Window::AwaitRead() {
  struct TMatch {
    int Type;
    Window Id;
  } match{FPlatform.FShmCompletion, FWindow};
  auto isDone = [](Display*, XEvent* e, XPointer arg) -> Bool {
    const auto* m = reinterpret_cast<const TMatch*>(arg);
    return e->type == m->Type && e->xany.window == m->Id;
  };
  for (;;) {
    XEvent ev;
    if (XCheckIfEvent(FDisplay, &ev, isDone, reinterpret_cast<XPointer>(&match))) {
      FRing.Completed(ev.xany.serial);
      return;
    }
    if (FPlatform.FLost) {
      FRing.CompletedAll();  // nobody reads any more
      return;
    }
    XFlush(FDisplay);
    pollfd fd{ConnectionNumber(FDisplay), POLLIN, 0};
    if (poll(&fd, 1, 100) == 0) {
      // No word for long (a put the server refused sends an error, not its completion): a round
      // trip says for certain that every put is done.
      XSync(FDisplay, False);
      FRing.CompletedAll();
      return;
    }
    XEventsQueued(FDisplay, QueuedAfterReading);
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
