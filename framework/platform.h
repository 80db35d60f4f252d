// SPDX-License-Identifier: MIT
// The small interface between the framework and a native window system. A backend creates
// top-level windows whose client area is a 32-bit pixel buffer the framework paints into, presents
// rectangles of that buffer, reports screen facts and delivers raw input, paint and close events.
// One backend is linked into each program: CreateDefaultPlatform is defined by it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/exceptions.h"
#include "framework/export.h"
#include "framework/types.h"

namespace bp {

// Pixels are 0x00RRGGBB in native byte order (the layout of a 24-bit TrueColor X image), so a
// present is a plain copy. Stride is counted in pixels.
struct TPixelBuffer {
  uint32_t* Data = nullptr;
  int Width = 0;
  int Height = 0;
  int Stride = 0;

  uint32_t* Row(int y) const { return Data + static_cast<std::ptrdiff_t>(y) * Stride; }
  uint32_t& At(int x, int y) const { return Row(y)[x]; }
};

// One image of an application icon, straight (not premultiplied) alpha, 0xAARRGGBB.
struct TIconImage {
  int Width = 0;
  int Height = 0;
  std::vector<uint32_t> Pixels;
};

// Leave: the pointer has left the window's client area, or another client has taken it; a
// backend reports it so that the control under the pointer is left at once. Its position is
// whatever the window system gave and is not used.
enum class TPointerEventKind : uint8_t { Move, Down, Up, Leave };

struct TPointerEvent {
  TPointerEventKind Kind = TPointerEventKind::Move;
  int X = 0;  // client coordinates of the window
  int Y = 0;
  TMouseButton Button = mbLeft;  // for Down and Up
  uint32_t Time = 0;             // milliseconds, monotonic, for click counting
  TShiftState Shift;             // modifiers and buttons held
};

struct TKeyEvent {
  bool Down = true;
  uint16_t Key = 0;   // TVirtualKey or an upper-case letter / digit code
  char32_t Char = 0;  // the character typed, 0 when none
  TShiftState Shift;
};

// How a top-level window is framed: none, a fixed frame, a frame a person can drag, a dialog's, and
// a tool window's (a small caption, no task bar entry) fixed or sizeable.
enum class TWindowFrame : uint8_t { NoFrame, Fixed, Sizeable, Dialog, Tool, SizeableTool };

// What a top-level window lets a person do: its frame, the buttons of its caption and the limits of
// its client area's size (0 where there is none; a minimum above the maximum wins).
struct TWindowStyle {
  TWindowFrame Frame = TWindowFrame::Sizeable;
  bool SystemMenu = true;
  bool Minimize = true;
  bool Maximize = true;
  TSize MinClient;
  TSize MaxClient;
  friend bool operator==(const TWindowStyle&, const TWindowStyle&) = default;
};

enum class TWindowShow : uint8_t { Normal, Minimized, Maximized };

// Implemented by the framework's form; a backend calls it from ProcessEvents.
class BP_API IWindowEvents {
 public:
  virtual void PointerEvent(const TPointerEvent& e) = 0;
  virtual void KeyEvent(const TKeyEvent& e) = 0;
  // The window system lost what the window showed in r (device pixels): it is to be presented
  // again. The surface still holds it.
  virtual void ExposeEvent(const TRect& r) = 0;
  virtual void FocusEvent(bool gained) = 0;
  virtual void CloseRequest() = 0;
  // The window system moved or resized the window (the manager placing or maximising it, a person
  // dragging its frame): client is its client area on the screen now. The surface has the new
  // size already, and what it did not hold before is undefined until painted. A backend reports a
  // run of these that it has read at once as the last of them.
  virtual void BoundsEvent(const TRect& client) = 0;
  // The window system minimised, maximised or restored the window.
  virtual void ShowStateEvent(TWindowShow state) = 0;
  // The window's scale changed (the screen's density was set anew, or the window went to a screen
  // of another one): the surface has the new scale's size already, its pixels undefined until
  // painted. By default nothing follows it.
  virtual void ScaleEvent(double scale) { (void)scale; }
  // What the window shows is out of date as a whole (the system's colours or its theme changed,
  // which every paint reads): all of it is to be painted again. By default nothing follows it.
  virtual void RepaintEvent() {}

 protected:
  ~IWindowEvents() = default;
};

// Sizes and places above the backends are in logical pixels of 1/96 inch. A window's surface is
// in device pixels: its scale (WindowScale) is how many device pixels a logical one is, 1 to
// kMaxWindowScale in steps of 0.25, and logical pixel x covers device pixels floor(x * scale) to
// floor((x + 1) * scale) - 1. What crosses this interface is logical (bounds, BoundsEvent)
// except what is of the surface itself: its pixels, Present's and ExposeEvent's rectangles and the
// pointer's position, which are in device pixels; the form turns those into logical ones.
inline constexpr double kMaxWindowScale = 4.0;

// A scale as a backend reads it (a screen's dots per inch over 96, a setting) made one the
// framework draws at: a multiple of 0.25 from 1 to kMaxWindowScale; anything else (not a number,
// 0 or below) is 1.
constexpr double LimitWindowScale(double scale) {
  if (!(scale > 0)) return 1.0;
  if (scale >= kMaxWindowScale) return kMaxWindowScale;
  const double quarters = static_cast<double>(static_cast<long long>(scale * 4 + 0.5)) / 4;
  return std::clamp(quarters, 1.0, kMaxWindowScale);
}

// The largest side of a window's client area a backend accepts (X11's coordinates are 16-bit);
// a larger form gets a window of this size, and the rest of it is never seen.
inline constexpr int kMaxWindowSide = 32767;

// The client area a backend makes for a requested one: each side limited to 0 ..
// kMaxWindowSide, the position kept.
constexpr TRect LimitWindowArea(const TRect& client) {
  return TRect::FromBounds(client.Left, client.Top, std::clamp(client.Width(), 0, kMaxWindowSide),
                           std::clamp(client.Height(), 0, kMaxWindowSide));
}

class BP_API TPlatformWindow {
 public:
  virtual ~TPlatformWindow() = default;
  // Position of the client area on the screen and its size, limited by LimitWindowArea. The
  // surface follows the size; EPlatformError when it cannot be allocated.
  virtual void SetBounds(const TRect& client) = 0;
  virtual void SetTitle(std::string_view utf8) = 0;
  virtual void SetIcon(std::span<const TIconImage> images) = 0;
  // The same from images that produce hands over one at a time (it calls its argument once per
  // image, in order), for a backend that sends each on its own and so needs no copy of them all;
  // by default they are gathered for SetIcon.
  using TIconProducer = std::function<void(const std::function<void(const TIconImage&)>&)>;
  virtual void SetIconFrom(const TIconProducer& produce);
  // How the window is framed and may be sized, told before the first Show and whenever it
  // changes; a backend without frames keeps nothing of it.
  virtual void SetStyle(const TWindowStyle& style) { (void)style; }
  // Asks for the window to be shown normal, minimised or maximised. The window system answers,
  // when it has done so, with a ShowStateEvent and, for a new size, a BoundsEvent.
  virtual void SetShowState(TWindowShow state) { (void)state; }
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual bool Visible() const = 0;
  // Shown, but not yet where a person can see it: a window manager has still to put it on the
  // screen. What the first frame a person sees does not need (the window icon) waits for it. A
  // window shown minimised awaits nothing.
  virtual bool AwaitsFirstFrame() const { return false; }
  // The client area's pixels, in device pixels; valid until the next SetBounds.
  virtual TPixelBuffer& Surface() = 0;
  // Device pixels per logical pixel, as LimitWindowScale makes it; 1 unless the backend knows
  // better.
  virtual double WindowScale() const { return 1.0; }
  // Hands a rectangle of the surface to the window system before returning, as the pixels are
  // now: the caller may paint on at once, which changes nothing of what this present shows. The
  // window system shows it when it gets to it (Sync waits for that); no round trip is made for
  // it. A backend may hold a present that follows close behind another for a moment, to send a
  // burst together: it goes out by the time the event loop next looks for events, at the latest.
  virtual void Present(const TRect& r) = 0;
};

class BP_API TPlatform {
 public:
  virtual ~TPlatform() = default;
  virtual std::unique_ptr<TPlatformWindow> OpenWindow(IWindowEvents& events,
                                                      const TRect& client) = 0;
  virtual TSize ScreenSize() const = 0;
  // The part of the screen that windows are placed in, without the panels and task bars a
  // desktop keeps to itself; by default the whole screen.
  virtual TRect WorkArea() const {
    const TSize s = ScreenSize();
    return {0, 0, s.Width, s.Height};
  }
  // Current plain colour (0x00BBGGRR) of system colour index n (0..30); the default is the
  // classic light scheme.
  virtual uint32_t SystemColor(int index) const;
  virtual uint32_t DoubleClickTime() const { return 500; }
  virtual int DoubleClickDistance() const { return 4; }
  // Shift, Ctrl and the left Windows key (ssMeta) as the keyboard holds them now.
  virtual TShiftState KeyboardState() const = 0;
  // Delivers pending events to their windows. With wait, blocks until at least one event has
  // been delivered. Returns false when no event can arrive any more (a headless backend whose
  // script has run out); EPlatformError when the connection or a window is lost.
  virtual bool ProcessEvents(bool wait) = 0;
  // Waits until the window system has carried out everything asked of it so far: one round
  // trip, for measurements and tests.
  virtual void Sync() {}
  // Another connection the program listens on beside the window system (an accessibility bus):
  // ProcessEvents waits on the descriptor too and calls ready, from the loop, when it can be read
  // or has hung up; a call of ready counts as an event delivered. Watching a descriptor again
  // replaces its callback. False when the backend waits on nothing but its window system.
  virtual bool WatchDescriptor(int fd, std::function<void()> ready) {
    (void)fd;
    (void)ready;
    return false;
  }
  virtual void UnwatchDescriptor(int fd) { (void)fd; }
};

// The backend the application runs on, for what the lower layers read of it (system colours, the
// keyboard state); nullptr until the application has one.
BP_API const TPlatform* ActivePlatform();
BP_API void SetActivePlatform(const TPlatform* platform);

// The message of a surface that could not be allocated: its size in pixels and bytes.
BP_API std::string SurfaceAllocationError(int width, int height);

// Defined by the backend linked into the program (x11 for the desktop, headless for tests).
BP_API std::unique_ptr<TPlatform> CreateDefaultPlatform();

// The classic light desktop scheme, indexed by system colour number; 0x00BBGGRR.
BP_API uint32_t DefaultSystemColor(int index);

}  // namespace bp
