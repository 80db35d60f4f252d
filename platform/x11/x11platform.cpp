// SPDX-License-Identifier: MIT
// The X11 backend. Each framework window is one top-level X window whose client area is a surface
// the framework paints into (x11present); ProcessEvents turns the X input, expose, focus and
// window-manager close events, as the reader takes them from the connection (x11reader), into the
// framework's raw events, a batch at a time.
// Everything is asynchronous except where a reply is really needed: the atoms are interned in one
// batch, and presents are pipelined.
// A lost connection, or a window destroyed by another client, ends ProcessEvents with
// EPlatformError saying which.
// Windows are drawn at the screen's scale (x11scale), read at start-up and followed as the
// desktop sets its resources anew: a window and its surface are in device pixels, the logical
// client area times the scale; bounds, the screen's size and the size limits the framework gives
// are logical, and the pointer and exposes are told in device pixels.

#include "platform/x11/x11platform.h"

#include "framework/utf8.h"
#include "platform/x11/fdwatch.h"
#include "platform/x11/startup_notice.h"
#include "platform/x11/x11atoms.h"
#include "platform/x11/x11icon.h"
#include "platform/x11/x11keys.h"
#include "platform/x11/x11manage.h"
#include "platform/x11/x11present.h"
#include "platform/x11/x11reader.h"
#include "platform/x11/x11scale.h"
#include "platform/x11/x11screen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <malloc.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace bp {

namespace {

// What a lost connection leaves (the display, graphics contexts, an input method): freeing it
// would take a request, which may crash Xlib then (it hands out no room for one). The program
// ends; this is kept where a leak checker sees it.
void KeepLost(void* p) {
  static auto* kept = new std::vector<void*>;
  kept->push_back(p);
}

// Events handled before more are read: what they damage is painted in between.
constexpr int kBatch = 1024;
// Events handled in a burst, beyond which the memory it took is given back once it is over.
constexpr size_t kTrimAfter = 4096;
// How long the program is idle before a staging ring a burst grew is given back.
constexpr int kShrinkAfterMs = 500;
constexpr auto kShrinkAfter = std::chrono::milliseconds(kShrinkAfterMs);
// Xlib requests between two round trips: Xlib keeps a note of each until the next reply, while
// XCB holds the event queue, to report their errors. The round trip waits until everything is
// drained, as it reads all the events before its reply at once, unless the notes grow past the
// second bound.
constexpr uint64_t kMostUnchecked = 4096;
constexpr uint64_t kMostUncheckedInFlood = 65536;

class TX11Window;

class TX11Platform final : public TWatchingPlatform {
 public:
  TX11Platform();
  ~TX11Platform() override;

  std::unique_ptr<TPlatformWindow> OpenWindow(IWindowEvents& events, const TRect& client) override;
  TSize ScreenSize() const override;
  TShiftState KeyboardState() const override;
  bool ProcessEvents(bool wait) override;
  void Sync() override;

 private:
  friend class TX11Window;
  // Opens the display named by DISPLAY; EPlatformError when it cannot.
  static Display* OpenDisplay();
  bool Dispatch(XEvent& ev);
  XIM InputMethod();
  // A round trip, after which every put of every window is done.
  void RoundTrip();
  bool Lost() const { return FReader.Lost(); }
  // EPlatformError when the connection is gone.
  void CheckConnection();
  // What was asked of the server goes out; each window's next present goes at once again.
  void FlushPresents();
  [[noreturn]] void Fail(const std::string& what);
  // The screen's scale changed: each window takes it.
  bool FollowScale();

  Display* FDisplay;
  TX11Reader FReader;
  std::string FDisplayName;
  int FScreen = 0;
  Visual* FVisual = nullptr;
  Colormap FColormap = 0;
  bool FOwnColormap = false;
  bool FShm = false;                       // cleared when an attach fails, so it is tried once
  size_t FSinceTrim = 0;                   // events handled since memory was last given back
  std::optional<TShiftState> FEventShift;  // while a key event is handled
  bool FTriedInputMethod = false;
  XIM FInputMethod = nullptr;
  Atom FAtoms[aAtomCount] = {};
  Atom FManageAtoms[maManageAtomCount] = {};
  std::string FStartupId;  // of the launch that started us, until a window is shown
  std::optional<TX11ScreenScale> FScale;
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
  void SetStyle(const TWindowStyle& style) override;
  void SetShowState(TWindowShow state) override { FManaged->SetShowState(state, FVisible); }
  bool Visible() const override { return FVisible; }
  bool AwaitsFirstFrame() const override { return FVisible && FManaged->AwaitsScreen(); }
  TPixelBuffer& Surface() override { return FPresenter.Surface(); }
  double WindowScale() const override { return FScale; }
  void Present(const TRect& r) override;

 private:
  friend class TX11Platform;
  void KeyEvent(XKeyEvent& key);
  // The window and its surface at a new scale, the window's corner where it is on the screen;
  // its logical client area when that changed with it.
  std::optional<TRect> Rescale(double scale);

  TX11Platform& FPlatform;
  Display* FDisplay;
  IWindowEvents& FEvents;
  Window FWindow = 0;
  GC FGC = nullptr;
  TX11Presenter FPresenter;
  std::optional<TX11Managed> FManaged;  // once the window is made; in device pixels
  double FScale;
  TRect FClient;        // the logical client area the framework knows
  TWindowStyle FStyle;  // its limits logical
  bool FVisible = false;
  bool FFocused = false;
  TRect FExposed;  // the expose series collected so far
  XIC FInputContext = nullptr;
  std::string FTitle;
  bool FDestroyed = false;  // by another client
};

// --- TX11Platform ---

Display* TX11Platform::OpenDisplay() {
  Display* display = XOpenDisplay(nullptr);
  if (display) return display;
  const std::string name = XDisplayName(nullptr);
  if (name.empty()) throw EPlatformError("cannot open X display: DISPLAY is not set");
  throw EPlatformError("cannot open X display \"" + name +
                       "\" (is DISPLAY set and the X server running?)");
}

TX11Platform::TX11Platform()
    : FDisplay(OpenDisplay()), FReader(FDisplay, [this](Window drawable, uint64_t serial) {
        if (const auto it = FWindows.find(drawable); it != FWindows.end())
          it->second->FPresenter.Completed(serial);
      }) {
  FDisplayName = DisplayString(FDisplay);
  FScreen = DefaultScreen(FDisplay);
  std::string refused;
  FStartupId = TakeStartupId(refused);
  if (!refused.empty())
    std::fprintf(stderr, "DESKTOP_STARTUP_ID is not used: %s\n", refused.c_str());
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

  // All in one round trip.
  std::vector<char*> names;
  for (const char* name : kAtomNames)
    names.push_back(const_cast<char*>(name));
  for (const char* name : kManageAtomNames)
    names.push_back(const_cast<char*>(name));
  std::vector<Atom> atoms(names.size());
  XInternAtoms(FDisplay, names.data(), static_cast<int>(names.size()), False, atoms.data());
  std::copy_n(atoms.begin(), aAtomCount, FAtoms);
  std::copy_n(atoms.begin() + aAtomCount, maManageAtomCount, FManageAtoms);
  FScale.emplace(FDisplay, RootWindow(FDisplay, FScreen));
  const int completion = SharedPutCompletion(FDisplay);
  FShm = completion >= 0;
  if (FShm) FReader.ExpectCompletions(completion);
}

TX11Platform::~TX11Platform() {
  if (Lost()) {
    KeepLost(FInputMethod);
    KeepLost(FDisplay);
    return;
  }
  if (FInputMethod) {
    TXlibReads reads(FReader);
    XCloseIM(FInputMethod);
  }
  if (FOwnColormap) XFreeColormap(FDisplay, FColormap);
  XCloseDisplay(FDisplay);
}

std::unique_ptr<TPlatformWindow> TX11Platform::OpenWindow(IWindowEvents& events,
                                                          const TRect& client) {
  return std::make_unique<TX11Window>(*this, events, client);
}

TSize TX11Platform::ScreenSize() const {
  return {static_cast<int>(DisplayWidth(FDisplay, FScreen) / FScale->Scale()),
          static_cast<int>(DisplayHeight(FDisplay, FScreen) / FScale->Scale())};
}

bool TX11Platform::FollowScale() {
  const double scale = FScale->Scale();
  std::vector<Window> ids;
  for (const auto& [id, w] : FWindows)
    ids.push_back(id);
  // The handlers may destroy any window: each is looked for again before it is told.
  bool delivered = false;
  for (const Window id : ids) {
    auto it = FWindows.find(id);
    if (it == FWindows.end()) continue;
    if (const std::optional<TRect> moved = it->second->Rescale(scale))
      it->second->FEvents.BoundsEvent(*moved);
    it = FWindows.find(id);
    if (it == FWindows.end()) continue;
    it->second->FEvents.ScaleEvent(scale);
    delivered = true;
  }
  return delivered;
}

TShiftState TX11Platform::KeyboardState() const {
  if (FEventShift) return TShiftState(FEventShift->Bits() & (ssShift | ssCtrl | ssMeta));
  return KeyboardShift(FDisplay);
}

void TX11Platform::Sync() {
  if (Lost()) return;
  RoundTrip();
}

void TX11Platform::RoundTrip() {
  FReader.RoundTrip();
  // Every put is done; the completion events still queued change nothing.
  for (auto& [id, w] : FWindows)
    w->FPresenter.CompletedAll();
}

// Opened on the first key press: loading the compose tables costs more than a bare window.
XIM TX11Platform::InputMethod() {
  if (!FTriedInputMethod) {
    FTriedInputMethod = true;
    XSetLocaleModifiers("");
    TXlibReads reads(FReader);
    FInputMethod = XOpenIM(FDisplay, nullptr, nullptr, nullptr);
  }
  return FInputMethod;
}

bool TX11Platform::ProcessEvents(bool wait) {
  for (;;) {
    CheckConnection();
    // What the last pass presented goes out before the next batch is handled (x11present).
    FlushPresents();
    int delivered = 0;
    bool drained = false;
    for (int n = 0; n < kBatch && !drained; ++n) {
      XEvent ev;
      drained = !FReader.Next(ev);
      if (!drained) {
        ++FSinceTrim;
        if (Dispatch(ev)) ++delivered;
      }
    }
    CheckConnection();
    const uint64_t unchecked = FReader.Unchecked();
    if ((drained && unchecked > kMostUnchecked) || unchecked > kMostUncheckedInFlood)
      RoundTrip();  // the notes Xlib keeps of its requests go with the reply
    if (drained && FSinceTrim >= kTrimAfter) {
      // A burst is over: what it took goes back to the system.
      malloc_trim(0);
      FSinceTrim = 0;
    }
    delivered += std::max(FWatches.Wait(-1, 0), 0);  // a flood of X events starves no other
    if (!wait || delivered > 0) return true;
    if (!drained) continue;
    FlushPresents();
    // Writing may have read what the server sent meanwhile into XCB's queue, which the wait
    // below does not see: that is handled first.
    if (FReader.ReadAhead()) continue;
    CheckConnection();
    // A staging ring a burst grew goes back once the program has been idle for a while.
    bool grown = false;
    for (auto& [id, w] : FWindows)
      grown = grown || w->FPresenter.Grown();
    const auto idleFrom = std::chrono::steady_clock::now();
    const int called = FWatches.Wait(ConnectionNumber(FDisplay), grown ? kShrinkAfterMs : -1);
    if (called < 0) Fail(std::string("cannot wait for the X display: ") + std::strerror(errno));
    if (called > 0) return true;
    if (grown && std::chrono::steady_clock::now() - idleFrom >= kShrinkAfter)
      for (auto& [id, w] : FWindows)
        w->FPresenter.Shrink();
  }
}

void TX11Platform::FlushPresents() {
  XFlush(FDisplay);
  for (auto& [id, w] : FWindows)
    w->FPresenter.LoopFlushed();
}

void TX11Platform::CheckConnection() {
  if (!Lost()) return;
  Fail("lost the connection to the X display \"" + FDisplayName + "\": " + FReader.WhyLost());
}

void TX11Platform::Fail(const std::string& what) {
  FReader.Quiet();
  throw EPlatformError(what);
}

// Returns whether an event reached a window.
bool TX11Platform::Dispatch(XEvent& ev) {
  if (ev.type == MappingNotify) {
    XRefreshKeyboardMapping(&ev.xmapping);
    return false;
  }
  if (FReader.TakeCompletion(ev)) return false;
  if (FScale->OfRoot(ev)) return FScale->Changed(ev) && FollowScale();
  if (FInputMethod) {
    TXlibReads reads(FReader);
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
      for (int n = 0; n < kBatch && FReader.Next(next); ++n) {
        if (next.type != MotionNotify || next.xmotion.window != m.window ||
            next.xmotion.state != m.state) {
          FReader.Unread(next);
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
      const TPixelBuffer& surface = w.FPresenter.Surface();
      const bool inside =
          c.same_screen && c.x >= 0 && c.y >= 0 && c.x < surface.Width && c.y < surface.Height;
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
      if (ev.type == KeyRelease && FReader.Next(next)) {
        FReader.Unread(next);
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
      w.FManaged->Mapping(ev);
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
        TXlibReads reads(FReader);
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
    case ConfigureNotify: {
      if (ev.xconfigure.window != w.FWindow) return false;
      // A run of them at once: the manager's last word, or the server's.
      const std::optional<TRect> device = w.FManaged->Configured(ev.xconfigure);
      if (!device) return false;
      w.FPresenter.Resize(device->Width(), device->Height(), FShm);
      // A device pixel more or less may leave the logical area as it was.
      const TRect client = LogicalRect(*device, w.FScale);
      if (client == w.FClient) return false;
      w.FClient = client;
      w.FEvents.BoundsEvent(client);
      return true;
    }
    case ReparentNotify:
      w.FManaged->Reparented(ev.xreparent.parent);
      return false;
    case MapNotify:
    case UnmapNotify:
    case VisibilityNotify:
      // Once it is on the screen, what waited for that goes (the icon).
      return ev.xany.window == w.FWindow && w.FManaged->Mapping(ev);
    case PropertyNotify: {
      const std::optional<TWindowShow> state = w.FManaged->PropertyChanged(ev.xproperty.atom);
      if (!state) return false;
      w.FEvents.ShowStateEvent(*state);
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
    : FPlatform(platform),
      FDisplay(platform.FDisplay),
      FEvents(events),
      FPresenter(platform.FReader, platform.FDisplay, platform.FVisual),
      FScale(platform.FScale->Scale()),
      FClient(LimitWindowArea(requested)) {
  const TRect client = DeviceRect(FClient, FScale);
  FPresenter.Allocate(client.Width(), client.Height(), platform.FShm);

  XSetWindowAttributes a{};
  a.background_pixmap = None;  // we paint every pixel; the server must not clear first
  a.border_pixel = 0;
  a.colormap = platform.FColormap;
  a.bit_gravity = NorthWestGravity;
  a.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                 ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask |
                 FocusChangeMask | StructureNotifyMask | PropertyChangeMask | VisibilityChangeMask;
  FWindow = XCreateWindow(
      FDisplay, RootWindow(FDisplay, platform.FScreen), client.Left, client.Top,
      std::max(1, client.Width()), std::max(1, client.Height()), 0, 24, InputOutput,
      platform.FVisual, CWBackPixmap | CWBorderPixel | CWColormap | CWBitGravity | CWEventMask, &a);
  FManaged.emplace(platform.FReader, FDisplay, platform.FScreen, FWindow, platform.FManageAtoms,
                   client);
  FManaged->SetScale(FScale, client);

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
  WriteClientIdentity(FDisplay, FWindow, platform.FAtoms[aNetWmPid]);

  XGCValues gcv{};
  gcv.graphics_exposures = False;
  FGC = XCreateGC(FDisplay, FWindow, GCGraphicsExposures, &gcv);
  platform.FWindows[FWindow] = this;
}

TX11Window::~TX11Window() {
  FPlatform.FWindows.erase(FWindow);
  const bool lost = FPlatform.Lost();  // no request may go any more
  if (FInputContext && !lost) {
    TXlibReads reads(FPlatform.FReader);
    XDestroyIC(FInputContext);
  }
  FPresenter.Free();
  if (lost) {
    KeepLost(FInputContext);
    KeepLost(FGC);
    return;
  }
  XFreeGC(FDisplay, FGC);
  if (!FDestroyed) XDestroyWindow(FDisplay, FWindow);
  XFlush(FDisplay);
}

void TX11Window::SetBounds(const TRect& requested) {
  const TRect logical = LimitWindowArea(requested);
  const TRect client = DeviceRect(logical, FScale);
  // First, as it may fail: the window is then left as it was.
  FPresenter.Resize(client.Width(), client.Height(), FPlatform.FShm);
  FClient = logical;
  if (client == FManaged->Client()) return;  // nothing to ask of the server or a manager
  FManaged->SetClient(client);
  XMoveResizeWindow(FDisplay, FWindow, client.Left, client.Top, std::max(1, client.Width()),
                    std::max(1, client.Height()));
  XFlush(FDisplay);
}

void TX11Window::SetStyle(const TWindowStyle& style) {
  FStyle = style;
  FManaged->SetStyle(DeviceStyle(style, FScale));
}

std::optional<TRect> TX11Window::Rescale(double scale) {
  const TRect device = FManaged->ClientAtScale(FClient.Width(), FClient.Height(), scale);
  FPresenter.Resize(device.Width(), device.Height(), FPlatform.FShm);
  FScale = scale;
  FManaged->SetScale(scale, device);
  FManaged->SetStyle(DeviceStyle(FStyle, scale));
  const TRect client = LogicalRect(device, scale);
  if (client == FClient) return std::nullopt;
  FClient = client;
  return client;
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
  // Each image goes to the server as it is given, straight from its pixels, appended to what the
  // ones before it left, and is not kept: so the icon costs no more memory than its largest
  // image. A request ends where an image does (unless the image alone is longer than the server
  // takes), so that another client (a manager, a pager) reading the property while it grows finds
  // whole images in it (a manager that finds none gives the window an icon of its own).
  // Format-32 data is 32 bits a unit on the wire, which XCB takes as it is.
  xcb_connection_t* const c = FPlatform.FReader.Connection();
  const auto atom = static_cast<xcb_atom_t>(FPlatform.FAtoms[aNetWmIcon]);
  XFlush(FDisplay);  // what Xlib holds goes first
  // A server that takes no request that long (no BIG-REQUESTS) gets an image in pieces. The
  // request's own fields take 7 units (of 4 bytes) when it is long.
  const size_t most = std::max<size_t>(xcb_get_maximum_request_length(c), 8) - 7;
  uint8_t mode = XCB_PROP_MODE_REPLACE;
  produce([&](const TIconImage& image) { SendIconImage(c, FWindow, atom, mode, image, most); });
  if (mode == XCB_PROP_MODE_REPLACE) xcb_delete_property(c, FWindow, atom);
  xcb_flush(c);
}

void TX11Window::Show() {
  // The first window shown ends the launch: it carries the launch's ID as it is mapped, and the
  // launcher hears that it is up.
  const std::string startup = std::exchange(FPlatform.FStartupId, {});
  if (!startup.empty())
    XChangeProperty(FDisplay, FWindow, FPlatform.FAtoms[aNetStartupId],
                    FPlatform.FAtoms[aUtf8String], 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(startup.data()),
                    static_cast<int>(startup.size()));
  FManaged->BeforeMap();
  XMapWindow(FDisplay, FWindow);
  if (!startup.empty())
    SendStartupRemove(FDisplay, FPlatform.FScreen, FPlatform.FAtoms[aNetStartupInfoBegin],
                      FPlatform.FAtoms[aNetStartupInfo], startup);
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
  // Where it cannot show, the surface holds it for the Expose to come.
  if (FManaged->PutsShow()) FPresenter.Present(FWindow, FGC, r);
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
    TXlibReads reads(FPlatform.FReader);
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

}  // namespace bp
