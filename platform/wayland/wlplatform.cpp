// SPDX-License-Identifier: MIT
// The Wayland backend: the connection to the compositor and its globals, the outputs and the
// event loop, which waits on the descriptors the program watches too. Each framework window is
// an xdg_toplevel (wlwindow.cpp) presented through shared memory (wlpresent); input comes
// through the seat (wlinput.cpp). The client library and xkbcommon are opened here, when the
// backend is made (wlapi), and libdecor when the compositor draws no frames (wldecor).
// Sizes the framework gives and gets are logical; a window's surface is in device pixels, its
// logical size times its scale: the compositor's fractional scale with a viewport where it offers
// both, else the largest integer scale of the outputs the window is on.

#include "platform/wayland/wlplatform.h"

#include <sys/stat.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/wayland/wldecor.h"
#include "platform/wayland/wlinternal.h"

namespace bp {

namespace {

void WmBasePing(void*, xdg_wm_base* base, uint32_t serial) {
  xdg_wm_base_pong(base, serial);
}
const xdg_wm_base_listener kWmBaseListener = {.ping = WmBasePing};

void OutputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                    const char*, int32_t) {}
void OutputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
  if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
  auto* o = static_cast<TWaylandOutput*>(data);
  o->Width = width;
  o->Height = height;
}
void OutputDone(void* data, wl_output*);
void OutputScale(void* data, wl_output*, int32_t factor) {
  static_cast<TWaylandOutput*>(data)->Scale = std::max(1, factor);
}
void OutputName(void*, wl_output*, const char*) {}
void OutputDescription(void*, wl_output*, const char*) {}

// The platform of the outputs' done events: one pointer for them all.
TWaylandPlatform* gOutputsOwner = nullptr;
void OutputDone(void*, wl_output*) {
  if (gOutputsOwner) gOutputsOwner->OutputScaleChanged();
}
const wl_output_listener kOutputListener = {.geometry = OutputGeometry,
                                            .mode = OutputMode,
                                            .done = OutputDone,
                                            .scale = OutputScale,
                                            .name = OutputName,
                                            .description = OutputDescription};

void SeatCapabilitiesEvent(void* data, wl_seat*, uint32_t caps) {
  static_cast<TWaylandPlatform*>(data)->SeatCapabilities(caps);
}
void SeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {.capabilities = SeatCapabilitiesEvent, .name = SeatName};

// The platform of libdecor's error, which tells no more than the context.
TWaylandPlatform* gDecorOwner = nullptr;
void DecorError(libdecor*, libdecor_error, const char* message) {
  if (gDecorOwner) gDecorOwner->DecorFailed(message ? message : "an unknown error");
}

template <typename T>
T* Bind(wl_registry* registry, uint32_t name, const wl_interface* interface, uint32_t offered,
        uint32_t most) {
  return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, most)));
}

}  // namespace

TWaylandPlatform::TWaylandPlatform() {
  const char* const variable = std::getenv("WAYLAND_DISPLAY");
  const std::string name = variable && *variable ? variable : "wayland-0";
  // The socket is looked for before the libraries are loaded: a program that goes on to X11
  // because no compositor is there loads nothing of Wayland.
  const char* const runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string path =
      name.front() == '/' ? name : std::string(runtime ? runtime : "") + "/" + name;
  struct stat st {};
  if ((name.front() != '/' && !runtime) || stat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode))
    throw EPlatformError(
        "cannot connect to the Wayland compositor \"" + name + "\": no socket " +
        (runtime || name.front() == '/' ? "at " + path : "(XDG_RUNTIME_DIR is not set)"));
  std::string why;
  if (!LoadWaylandApi(why)) throw EPlatformError("cannot use Wayland: " + why);
  FDisplay = wl_display_connect(nullptr);
  if (!FDisplay)
    throw EPlatformError("cannot connect to the Wayland compositor \"" + name +
                         "\": " + std::strerror(errno));
  FXkb = gXkb.context_new(XKB_CONTEXT_NO_FLAGS);
  FRepeatTimer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  if (FRepeatTimer >= 0)
    FWatches.Add(FRepeatTimer, [this] {
      uint64_t expired = 0;
      if (read(FRepeatTimer, &expired, sizeof expired) == sizeof expired && expired > 0) Repeat();
    });
  gOutputsOwner = this;
  FRegistry = wl_display_get_registry(FDisplay);
  static const wl_registry_listener listener = {.global = Global, .global_remove = GlobalRemove};
  wl_registry_add_listener(FRegistry, &listener, this);
  // The globals, then what their first events say (the outputs' modes and scales, the seat's
  // capabilities).
  if (wl_display_roundtrip(FDisplay) < 0 || wl_display_roundtrip(FDisplay) < 0) {
    wl_display_disconnect(FDisplay);
    throw EPlatformError("the Wayland compositor did not answer");
  }
  const char* missing = !FCompositor ? "wl_compositor"
                        : !FShm      ? "wl_shm"
                        : !FWmBase   ? "xdg_wm_base"
                                     : nullptr;
  if (missing) {
    wl_display_disconnect(FDisplay);
    throw EPlatformError(std::string("the Wayland compositor offers no ") + missing);
  }
  if (!FDecorations) OpenDecor();
}

void TWaylandPlatform::OpenDecor() {
  std::string why;
  if (!LoadDecorApi(why)) {
    // The windows still come up, without a title bar: say why once.
    std::fprintf(stderr, "the compositor draws no window frames and libdecor is missing: %s\n",
                 why.c_str());
    return;
  }
  // Its reserved members null.
  static libdecor_interface iface = [] {
    libdecor_interface i{};
    i.error = DecorError;
    return i;
  }();
  gDecorOwner = this;
  FDecor = gDecor.create(FDisplay, &iface);
  if (!FDecor) std::fprintf(stderr, "libdecor cannot draw window frames on this compositor\n");
}

TWaylandPlatform::~TWaylandPlatform() {
  DropInput();
  if (FKeyState) gXkb.state_unref(FKeyState);
  if (FKeymap) gXkb.keymap_unref(FKeymap);
  if (FXkb) gXkb.context_unref(FXkb);
  if (FRepeatTimer >= 0) {
    FWatches.Remove(FRepeatTimer);
    close(FRepeatTimer);
  }
  if (FDecor) gDecor.unref(FDecor);
  if (gDecorOwner == this) gDecorOwner = nullptr;
  if (FSeat) wl_seat_destroy(FSeat);
  for (auto& o : FOutputs)
    wl_output_destroy(o->Output);
  if (FFractionalScale) wp_fractional_scale_manager_v1_destroy(FFractionalScale);
  if (FViewporter) wp_viewporter_destroy(FViewporter);
  if (FDecorations) zxdg_decoration_manager_v1_destroy(FDecorations);
  if (FWmBase) xdg_wm_base_destroy(FWmBase);
  if (FShm) wl_shm_destroy(FShm);
  if (FCompositor) wl_compositor_destroy(FCompositor);
  wl_registry_destroy(FRegistry);
  wl_display_flush(FDisplay);
  wl_display_disconnect(FDisplay);
  if (gOutputsOwner == this) gOutputsOwner = nullptr;
}

void TWaylandPlatform::Global(void* data, wl_registry* registry, uint32_t name,
                              const char* interface, uint32_t version) {
  auto& p = *static_cast<TWaylandPlatform*>(data);
  const std::string_view i = interface;
  if (i == wl_compositor_interface.name) {
    p.FCompositor = Bind<wl_compositor>(registry, name, &wl_compositor_interface, version, 4);
  } else if (i == wl_shm_interface.name) {
    p.FShm = Bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
  } else if (i == xdg_wm_base_interface.name) {
    p.FWmBase = Bind<xdg_wm_base>(registry, name, &xdg_wm_base_interface, version, 2);
    xdg_wm_base_add_listener(p.FWmBase, &kWmBaseListener, &p);
  } else if (i == zxdg_decoration_manager_v1_interface.name) {
    p.FDecorations = Bind<zxdg_decoration_manager_v1>(
        registry, name, &zxdg_decoration_manager_v1_interface, version, 1);
  } else if (i == wp_viewporter_interface.name) {
    p.FViewporter = Bind<wp_viewporter>(registry, name, &wp_viewporter_interface, version, 1);
  } else if (i == wp_fractional_scale_manager_v1_interface.name) {
    p.FFractionalScale = Bind<wp_fractional_scale_manager_v1>(
        registry, name, &wp_fractional_scale_manager_v1_interface, version, 1);
  } else if (i == wl_seat_interface.name && !p.FSeat) {
    p.FSeat = Bind<wl_seat>(registry, name, &wl_seat_interface, version, 5);
    wl_seat_add_listener(p.FSeat, &kSeatListener, &p);
  } else if (i == wl_output_interface.name) {
    auto o = std::make_unique<TWaylandOutput>();
    o->Name = name;
    o->Output = Bind<wl_output>(registry, name, &wl_output_interface, version, 2);
    wl_output_add_listener(o->Output, &kOutputListener, o.get());
    p.FOutputs.push_back(std::move(o));
  }
}

void TWaylandPlatform::GlobalRemove(void* data, wl_registry*, uint32_t name) {
  auto& p = *static_cast<TWaylandPlatform*>(data);
  const auto it = std::find_if(p.FOutputs.begin(), p.FOutputs.end(),
                               [&](const auto& o) { return o->Name == name; });
  if (it == p.FOutputs.end()) return;
  wl_output_destroy((*it)->Output);
  p.FOutputs.erase(it);
  p.OutputScaleChanged();
}

void TWaylandPlatform::OutputScaleChanged() {
  for (TWaylandWindow* w : FWindows)
    w->OutputsChanged();
}

int TWaylandPlatform::LargestOutputScale() const {
  int scale = 1;
  for (const auto& o : FOutputs)
    scale = std::max(scale, o->Scale);
  return scale;
}

const TWaylandOutput* TWaylandPlatform::OutputOf(const wl_output* output) const {
  for (const auto& o : FOutputs)
    if (o->Output == output) return o.get();
  return nullptr;
}

std::unique_ptr<TPlatformWindow> TWaylandPlatform::OpenWindow(IWindowEvents& events,
                                                              const TRect& client) {
  auto w = std::make_unique<TWaylandWindow>(*this, events, client);
  FWindows.push_back(w.get());
  return w;
}

void TWaylandPlatform::Forget(TWaylandWindow* window) {
  std::erase(FWindows, window);
  if (FPointerWindow == window) FPointerWindow = nullptr;
  if (FKeyWindow == window) {
    FKeyWindow = nullptr;
    FRepeating = false;
  }
}

TSize TWaylandPlatform::ScreenSize() const {
  // The first output's, in logical pixels; a compositor tells no more of where outputs lie.
  for (const auto& o : FOutputs)
    if (o->Width > 0) return {o->Width / o->Scale, o->Height / o->Scale};
  return {1024, 768};
}

void TWaylandPlatform::DispatchRead() {
  if (wl_display_dispatch_pending(FDisplay) < 0) CheckConnection();
  for (size_t i = 0; i < FWindows.size(); ++i)
    if (FWindows[i]->DeliverOwed()) Delivered();
}

bool TWaylandPlatform::ProcessEvents(bool wait) {
  for (;;) {
    CheckConnection();
    FDelivered = 0;
    // Events already read, then what the windows owe the framework; the other descriptors are
    // looked at without waiting, so that a flood of events starves none of them.
    DispatchRead();
    if (FDelivered > 0) {
      FWatches.Wait(-1, 0);
      return true;
    }
    // Once a read can be prepared, the queue is empty, and nothing reads between here and the
    // wait: no event comes in unseen. The read is not held across the wait, as a watched
    // descriptor's callback may talk to the compositor (a round trip, or a present that waits
    // for a buffer, reads the connection itself).
    while (wl_display_prepare_read(FDisplay) != 0)
      DispatchRead();
    wl_display_cancel_read(FDisplay);
    if (FDelivered > 0) return true;
    if (wl_display_flush(FDisplay) < 0 && errno != EAGAIN) {
      CheckConnection();
      Fail(std::string("cannot write to the Wayland compositor: ") + std::strerror(errno));
    }
    const int called = FWatches.Wait(wl_display_get_fd(FDisplay), wait ? -1 : 0);
    if (called < 0)
      Fail(std::string("cannot wait for the Wayland compositor: ") + std::strerror(errno));
    // Whatever the compositor sent meanwhile: reading takes what is there and does not block.
    while (wl_display_prepare_read(FDisplay) != 0)
      DispatchRead();
    if (wl_display_read_events(FDisplay) < 0) CheckConnection();
    DispatchRead();
    if (!wait || called > 0 || FDelivered > 0) return true;
  }
}

void TWaylandPlatform::Sync() {
  if (wl_display_roundtrip(FDisplay) < 0) CheckConnection();
}

void TWaylandPlatform::CheckConnection() {
  if (!FDecorError.empty()) Fail("the window frames failed: " + FDecorError);
  const int error = wl_display_get_error(FDisplay);
  if (error == 0) return;
  Fail(std::string("lost the connection to the Wayland compositor: ") + std::strerror(error));
}

void TWaylandPlatform::Fail(const std::string& what) {
  throw EPlatformError(what);
}

std::unique_ptr<TPlatform> CreateWaylandPlatform() {
  return std::make_unique<TWaylandPlatform>();
}

}  // namespace bp
