// SPDX-License-Identifier: MIT
// The classes of the Wayland backend, shared by its files: the platform (the connection, its
// globals, the outputs and the event loop: wlplatform.cpp), the seat's pointer and keyboard
// (wlinput.cpp) and the windows (wlwindow.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/platform.h"
#include "platform/wayland/wlpresent.h"
#include "platform/wayland/wlprotocols.h"
#include "platform/x11/fdwatch.h"

struct libdecor;
struct libdecor_frame;
struct libdecor_configuration;

namespace bp {

class TWaylandWindow;

// The name the shell finds the program's desktop entry by (borderpanel-demo.desktop), as the X11
// backend's WM_CLASS names it there.
inline constexpr const char* kAppId = "borderpanel-demo";

struct TWaylandOutput {
  wl_output* Output = nullptr;
  uint32_t Name = 0;  // the registry's
  int Scale = 1;
  int Width = 0;  // of the current mode, in device pixels
  int Height = 0;
};

// Its loop waits on the compositor's connection, the key repeat's timer and the descriptors the
// program watches (TWatchingPlatform).
class TWaylandPlatform final : public TWatchingPlatform {
 public:
  TWaylandPlatform();
  ~TWaylandPlatform() override;

  std::unique_ptr<TPlatformWindow> OpenWindow(IWindowEvents& events, const TRect& client) override;
  TSize ScreenSize() const override;
  TShiftState KeyboardState() const override;
  bool ProcessEvents(bool wait) override;
  void Sync() override;

  // The globals a window uses; null where the compositor offers none.
  wl_display* Display() const { return FDisplay; }
  wl_compositor* Compositor() const { return FCompositor; }
  wl_shm* Shm() const { return FShm; }
  xdg_wm_base* WmBase() const { return FWmBase; }
  zxdg_decoration_manager_v1* Decorations() const { return FDecorations; }
  wp_viewporter* Viewporter() const { return FViewporter; }
  wp_fractional_scale_manager_v1* FractionalScale() const { return FFractionalScale; }
  // libdecor, for the frames of windows where the compositor draws none; null where it does, or
  // where libdecor cannot be loaded.
  libdecor* Decor() const { return FDecor; }
  // What libdecor reported as its error, which ends the program at the next turn of the loop.
  void DecorFailed(const std::string& message) { FDecorError = message; }
  // The largest integer scale of the outputs, the one a window takes before it is on one.
  int LargestOutputScale() const;
  const TWaylandOutput* OutputOf(const wl_output* output) const;
  // The windows call this when they hand an event to the framework, so that ProcessEvents knows
  // it delivered one.
  void Delivered() { ++FDelivered; }
  void Forget(TWaylandWindow* window);
  // EPlatformError when the connection is gone, with what the compositor said.
  void CheckConnection();
  [[noreturn]] void Fail(const std::string& what);

  // Input, wlinput.cpp.
  void SeatCapabilities(uint32_t caps);
  void PointerEnter(wl_surface* surface, wl_fixed_t x, wl_fixed_t y);
  void PointerLeave();
  void PointerMotion(uint32_t time, wl_fixed_t x, wl_fixed_t y);
  void PointerButton(uint32_t time, uint32_t button, uint32_t state);
  void PointerFrame();
  void KeyboardKeymap(uint32_t format, int fd, uint32_t size);
  void KeyboardEnter(wl_surface* surface);
  void KeyboardLeave();
  void KeyboardKey(uint32_t time, uint32_t key, uint32_t state);
  void KeyboardModifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group);
  void KeyboardRepeat(int32_t rate, int32_t delay);

  // Outputs, wlplatform.cpp.
  void OutputScaleChanged();

 private:
  static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                     uint32_t version);
  static void GlobalRemove(void* data, wl_registry* registry, uint32_t name);
  TWaylandWindow* WindowOf(wl_surface* surface) const;
  TShiftState Modifiers() const;
  void SendKey(TWaylandWindow& w, uint32_t key, bool down);
  void ArmRepeat(uint32_t key);
  void Repeat();
  void DropInput();
  void OpenDecor();
  // Dispatches the events read and hands out what the windows owe the framework.
  void DispatchRead();

  wl_display* FDisplay = nullptr;
  wl_registry* FRegistry = nullptr;
  wl_compositor* FCompositor = nullptr;
  wl_shm* FShm = nullptr;
  xdg_wm_base* FWmBase = nullptr;
  zxdg_decoration_manager_v1* FDecorations = nullptr;
  wp_viewporter* FViewporter = nullptr;
  wp_fractional_scale_manager_v1* FFractionalScale = nullptr;
  libdecor* FDecor = nullptr;
  std::string FDecorError;
  wl_seat* FSeat = nullptr;
  wl_pointer* FPointer = nullptr;
  wl_keyboard* FKeyboard = nullptr;
  std::vector<std::unique_ptr<TWaylandOutput>> FOutputs;
  std::vector<TWaylandWindow*> FWindows;
  int FDelivered = 0;

  // The pointer: the window it is over, where (in logical pixels), the buttons held, and a move
  // kept for the end of the frame.
  TWaylandWindow* FPointerWindow = nullptr;
  double FPointerX = 0, FPointerY = 0;
  uint32_t FPointerTime = 0;
  uint32_t FButtons = 0;  // ssLeft, ssMiddle, ssRight
  bool FMoved = false;

  // The keyboard through xkbcommon; keys repeat by a timer while held.
  xkb_context* FXkb = nullptr;
  xkb_keymap* FKeymap = nullptr;
  xkb_state* FKeyState = nullptr;
  TWaylandWindow* FKeyWindow = nullptr;
  int FRepeatRate = 25;    // per second; 0 for none
  int FRepeatDelay = 600;  // milliseconds
  int FRepeatTimer = -1;   // timerfd
  uint32_t FRepeatKey = 0;
  bool FRepeating = false;
};

class TWaylandWindow final : public TPlatformWindow {
 public:
  TWaylandWindow(TWaylandPlatform& platform, IWindowEvents& events, const TRect& client);
  ~TWaylandWindow() override;

  void SetBounds(const TRect& client) override;
  void SetTitle(std::string_view utf8) override;
  void SetIcon(std::span<const TIconImage> images) override { (void)images; }
  void SetStyle(const TWindowStyle& style) override;
  void SetShowState(TWindowShow state) override;
  void Show() override;
  void Hide() override;
  bool Visible() const override { return Mapped(); }
  TPixelBuffer& Surface() override { return FPresenter.Surface(); }
  double WindowScale() const override { return FScale; }
  void Present(const TRect& r) override;

  IWindowEvents& Events() { return FEvents; }
  std::shared_ptr<bool> Alive() const { return FAlive; }
  // The pointer's place on the surface, from logical pixels to device ones.
  int ToDevicePixel(double logical) const;
  wl_surface* WlSurface() const { return FSurface; }
  // Handed to the framework from ProcessEvents: an expose of the whole surface owed since the
  // first configure, and a new scale of the outputs.
  bool DeliverOwed();
  void OutputsChanged();

 private:
  static void SurfaceEnter(void* data, wl_surface* surface, wl_output* output);
  static void SurfaceLeave(void* data, wl_surface* surface, wl_output* output);
  static void Configure(void* data, xdg_surface* surface, uint32_t serial);
  static void ToplevelConfigure(void* data, xdg_toplevel* toplevel, int32_t width, int32_t height,
                                wl_array* states);
  static void ToplevelClose(void* data, xdg_toplevel* toplevel);
  static void FrameDone(void* data, wl_callback* callback, uint32_t time);
  static void PreferredScale(void* data, wp_fractional_scale_v1* fractional, uint32_t scale);
  static void DecorConfigure(libdecor_frame* frame, libdecor_configuration* configuration,
                             void* data);
  static void DecorClose(libdecor_frame* frame, void* data);
  static void DecorCommit(libdecor_frame* frame, void* data);
  // Shown: a toplevel of our own or a frame of libdecor's.
  bool Mapped() const { return FToplevel || FDecorFrame; }
  void ShowDecorated();
  // A configure of either kind, its size (0 for our own) and state taken; answered by a commit.
  void Configured(int width, int height, bool maximized, libdecor_configuration* configuration);
  void Commit();
  void ApplyLimits();
  // The scale the outputs or the compositor ask for now.
  double WantedScale() const;
  // The surface at the window's logical size and the scale, the viewport or the buffer scale
  // told; whether the device size changed.
  bool ApplyScale(double scale);

  TWaylandPlatform& FPlatform;
  IWindowEvents& FEvents;
  // False once the window is destroyed: a handler of the framework may destroy it from inside a
  // listener, which then touches nothing more of it.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
  TWaylandPresenter FPresenter;
  wl_surface* FSurface = nullptr;
  wp_viewport* FViewport = nullptr;
  wp_fractional_scale_v1* FFractional = nullptr;
  xdg_surface* FXdgSurface = nullptr;
  xdg_toplevel* FToplevel = nullptr;
  zxdg_toplevel_decoration_v1* FDecoration = nullptr;
  // The frame libdecor draws round the surface, which has the role of its toplevel; while it is
  // there, FXdgSurface and FToplevel are null.
  libdecor_frame* FDecorFrame = nullptr;
  wl_callback* FFrame = nullptr;  // a frame asked for and not yet done
  std::vector<const wl_output*> FOnOutputs;
  uint32_t FPreferred120 = 0;  // the fractional scale in 120ths, 0 before it is told
  double FScale = 1;
  TRect FClient;  // logical
  TWindowStyle FStyle;
  std::string FTitle;
  TWindowShow FShowState = TWindowShow::Normal;
  TWindowShow FAskedState = TWindowShow::Normal;
  bool FConfigured = false;  // the first configure has been acknowledged
  bool FOweExpose = false;
  bool FOweScale = false;
  // From the last toplevel configure, until its xdg_surface configure applies it.
  int FConfigWidth = 0, FConfigHeight = 0;
  bool FConfigMaximized = false;
};

}  // namespace bp
