// SPDX-License-Identifier: MIT
// A Wayland window: a wl_surface with the xdg_toplevel role while shown, its title, app_id, size
// limits and decoration, the compositor's configures followed (its size and maximised state), and
// its presents committed at most once per frame.

#include <algorithm>
#include <cmath>

#include "platform/wayland/wlinternal.h"
#include "platform/x11/x11scale.h"

namespace bp {

namespace {

TSize SizeOf(const TRect& r) {
  return {r.Width(), r.Height()};
}

}  // namespace

TWaylandWindow::TWaylandWindow(TWaylandPlatform& platform, IWindowEvents& events,
                               const TRect& client)
    : FPlatform(platform),
      FEvents(events),
      FPresenter(platform.Display(), platform.Shm()),
      FClient(LimitWindowArea(client)) {
  FSurface = wl_compositor_create_surface(platform.Compositor());
  static const wl_surface_listener listener = {.enter = SurfaceEnter, .leave = SurfaceLeave};
  wl_surface_add_listener(FSurface, &listener, this);
  if (platform.Viewporter() && platform.FractionalScale()) {
    FViewport = wp_viewporter_get_viewport(platform.Viewporter(), FSurface);
    FFractional =
        wp_fractional_scale_manager_v1_get_fractional_scale(platform.FractionalScale(), FSurface);
    static const wp_fractional_scale_v1_listener fractional = {.preferred_scale = PreferredScale};
    wp_fractional_scale_v1_add_listener(FFractional, &fractional, this);
  }
  ApplyScale(WantedScale());
}

TWaylandWindow::~TWaylandWindow() {
  *FAlive = false;
  FPlatform.Forget(this);
  Hide();
  if (FFractional) wp_fractional_scale_v1_destroy(FFractional);
  if (FViewport) wp_viewport_destroy(FViewport);
  wl_surface_destroy(FSurface);
  wl_display_flush(FPlatform.Display());
}

int TWaylandWindow::ToDevicePixel(double logical) const {
  return static_cast<int>(std::floor(logical * FScale));
}

double TWaylandWindow::WantedScale() const {
  if (FFractional && FPreferred120 > 0) return LimitWindowScale(FPreferred120 / 120.0);
  int scale = 0;
  for (const wl_output* output : FOnOutputs)
    if (const TWaylandOutput* o = FPlatform.OutputOf(output)) scale = std::max(scale, o->Scale);
  return LimitWindowScale(scale > 0 ? scale : FPlatform.LargestOutputScale());
}

bool TWaylandWindow::ApplyScale(double scale) {
  const TPixelBuffer& before = FPresenter.Surface();
  const int oldWidth = before.Width, oldHeight = before.Height;
  FScale = scale;
  FPresenter.Resize(DeviceSide(FClient.Width(), scale), DeviceSide(FClient.Height(), scale));
  if (FViewport) {
    wp_viewport_set_destination(FViewport, std::max(1, FClient.Width()),
                                std::max(1, FClient.Height()));
  } else {
    wl_surface_set_buffer_scale(FSurface, static_cast<int32_t>(scale));
  }
  const TPixelBuffer& after = FPresenter.Surface();
  return after.Width != oldWidth || after.Height != oldHeight;
}

void TWaylandWindow::OutputsChanged() {
  if (WantedScale() != FScale) FOweScale = true;
}

void TWaylandWindow::SurfaceEnter(void* data, wl_surface*, wl_output* output) {
  auto& w = *static_cast<TWaylandWindow*>(data);
  w.FOnOutputs.push_back(output);
  w.OutputsChanged();
}

void TWaylandWindow::SurfaceLeave(void* data, wl_surface*, wl_output* output) {
  auto& w = *static_cast<TWaylandWindow*>(data);
  std::erase(w.FOnOutputs, output);
  w.OutputsChanged();
}

void TWaylandWindow::PreferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale) {
  auto& w = *static_cast<TWaylandWindow*>(data);
  w.FPreferred120 = scale;
  w.OutputsChanged();
}

bool TWaylandWindow::DeliverOwed() {
  const auto alive = FAlive;
  bool delivered = false;
  if (FOweScale) {
    FOweScale = false;
    const double scale = WantedScale();
    if (scale != FScale) {
      ApplyScale(scale);
      FEvents.ScaleEvent(scale);
      delivered = true;
      if (!*alive) return true;
      // What the framework painted at the new scale, or the surface as it is.
      if (FConfigured && !FPresenter.Pending()) FPresenter.WriteAll();
      if (FConfigured && !FFrame) Commit();
    }
  }
  if (FOweExpose && FConfigured) {
    FOweExpose = false;
    const TPixelBuffer& s = FPresenter.Surface();
    FEvents.ExposeEvent(TRect::FromBounds(0, 0, s.Width, s.Height));
    delivered = true;
  }
  return delivered;
}

void TWaylandWindow::Show() {
  if (FToplevel) return;
  FXdgSurface = xdg_wm_base_get_xdg_surface(FPlatform.WmBase(), FSurface);
  static const xdg_surface_listener surface = {.configure = Configure};
  xdg_surface_add_listener(FXdgSurface, &surface, this);
  FToplevel = xdg_surface_get_toplevel(FXdgSurface);
  static const xdg_toplevel_listener toplevel = {.configure = ToplevelConfigure,
                                                 .close = ToplevelClose,
                                                 .configure_bounds = nullptr,
                                                 .wm_capabilities = nullptr};
  xdg_toplevel_add_listener(FToplevel, &toplevel, this);
  xdg_toplevel_set_title(FToplevel, FTitle.c_str());
  xdg_toplevel_set_app_id(FToplevel, kAppId);
  if (FPlatform.Decorations()) {
    // The compositor's title bar and frame; a form without a frame asks for none.
    FDecoration =
        zxdg_decoration_manager_v1_get_toplevel_decoration(FPlatform.Decorations(), FToplevel);
    zxdg_toplevel_decoration_v1_set_mode(FDecoration,
                                         FStyle.Frame == TWindowFrame::NoFrame
                                             ? ZXDG_TOPLEVEL_DECORATION_V1_MODE_CLIENT_SIDE
                                             : ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
  }
  ApplyLimits();
  if (FAskedState == TWindowShow::Maximized) xdg_toplevel_set_maximized(FToplevel);
  // The first commit has no buffer: the compositor answers with a configure, after which the
  // surface is shown (Configure).
  FConfigured = false;
  wl_surface_attach(FSurface, nullptr, 0, 0);
  wl_surface_commit(FSurface);
  wl_display_flush(FPlatform.Display());
}

void TWaylandWindow::Hide() {
  if (!FToplevel) return;
  if (FFrame) wl_callback_destroy(FFrame);
  FFrame = nullptr;
  if (FDecoration) zxdg_toplevel_decoration_v1_destroy(FDecoration);
  FDecoration = nullptr;
  xdg_toplevel_destroy(FToplevel);
  FToplevel = nullptr;
  xdg_surface_destroy(FXdgSurface);
  FXdgSurface = nullptr;
  wl_surface_attach(FSurface, nullptr, 0, 0);
  wl_surface_commit(FSurface);
  wl_display_flush(FPlatform.Display());
  FPresenter.Forget();
  FConfigured = false;
}

void TWaylandWindow::SetTitle(std::string_view utf8) {
  FTitle = utf8;
  if (FToplevel) {
    xdg_toplevel_set_title(FToplevel, FTitle.c_str());
    wl_display_flush(FPlatform.Display());
  }
}

void TWaylandWindow::SetStyle(const TWindowStyle& style) {
  FStyle = style;
  if (FToplevel) ApplyLimits();
}

void TWaylandWindow::ApplyLimits() {
  // Logical sizes of the window geometry, which is the surface: the frame is the compositor's.
  TSize least = FStyle.MinClient, most = FStyle.MaxClient;
  const bool sizeable =
      FStyle.Frame == TWindowFrame::Sizeable || FStyle.Frame == TWindowFrame::SizeableTool;
  if (!sizeable) least = most = SizeOf(FClient);
  if (most.Width > 0) most.Width = std::max(most.Width, least.Width);
  if (most.Height > 0) most.Height = std::max(most.Height, least.Height);
  xdg_toplevel_set_min_size(FToplevel, std::max(0, least.Width), std::max(0, least.Height));
  xdg_toplevel_set_max_size(FToplevel, std::max(0, most.Width), std::max(0, most.Height));
}

void TWaylandWindow::SetShowState(TWindowShow state) {
  FAskedState = state;
  if (!FToplevel) return;
  switch (state) {
    case TWindowShow::Maximized:
      xdg_toplevel_set_maximized(FToplevel);
      break;
    case TWindowShow::Minimized:
      xdg_toplevel_set_minimized(FToplevel);
      break;
    case TWindowShow::Normal:
      xdg_toplevel_unset_maximized(FToplevel);
      break;
  }
  wl_display_flush(FPlatform.Display());
}

void TWaylandWindow::SetBounds(const TRect& requested) {
  const TRect logical = LimitWindowArea(requested);
  // First, as it may fail: the window is then left as it was.
  FPresenter.Resize(DeviceSide(logical.Width(), FScale), DeviceSide(logical.Height(), FScale));
  const bool resized = SizeOf(logical) != SizeOf(FClient);
  FClient = logical;  // a client places nothing on Wayland: the place is kept as told
  if (!resized) return;
  if (FViewport)
    wp_viewport_set_destination(FViewport, std::max(1, FClient.Width()),
                                std::max(1, FClient.Height()));
  if (FToplevel) ApplyLimits();
  // The new size reaches the compositor with the next commit, of what is painted on it.
  FOweExpose = true;
}

void TWaylandWindow::Present(const TRect& r) {
  // Before the first configure nothing may be attached; that configure shows all of it.
  if (!FToplevel || !FConfigured) return;
  FPresenter.Write(r);
  if (!FFrame) Commit();
}

void TWaylandWindow::Commit() {
  TRect damage;
  wl_buffer* const buffer = FPresenter.TakeCommit(damage);
  if (!buffer) return;
  wl_surface_attach(FSurface, buffer, 0, 0);
  if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(FSurface)) >= 4)
    wl_surface_damage_buffer(FSurface, damage.Left, damage.Top, damage.Width(), damage.Height());
  else
    wl_surface_damage(FSurface, 0, 0, INT32_MAX, INT32_MAX);
  if (!FFrame) {
    FFrame = wl_surface_frame(FSurface);
    static const wl_callback_listener frame = {.done = FrameDone};
    wl_callback_add_listener(FFrame, &frame, this);
  }
  wl_surface_commit(FSurface);
  wl_display_flush(FPlatform.Display());
}

void TWaylandWindow::FrameDone(void* data, wl_callback* callback, uint32_t) {
  auto& w = *static_cast<TWaylandWindow*>(data);
  wl_callback_destroy(callback);
  w.FFrame = nullptr;
  if (w.FPresenter.Pending()) w.Commit();
}

void TWaylandWindow::ToplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height,
                                       wl_array* states) {
  auto& w = *static_cast<TWaylandWindow*>(data);
  w.FConfigWidth = width;
  w.FConfigHeight = height;
  w.FConfigMaximized = false;
  const auto* state = static_cast<const uint32_t*>(states->data);
  for (size_t i = 0; i < states->size / sizeof(uint32_t); ++i)
    if (state[i] == XDG_TOPLEVEL_STATE_MAXIMIZED) w.FConfigMaximized = true;
}

void TWaylandWindow::Configure(void* data, xdg_surface* surface, uint32_t serial) {
  auto& w = *static_cast<TWaylandWindow*>(data);
  const auto alive = w.FAlive;
  xdg_surface_ack_configure(surface, serial);
  const bool first = !w.FConfigured;
  w.FConfigured = true;
  // A size of 0 leaves it to us: the one the form has.
  const TSize size{w.FConfigWidth > 0 ? w.FConfigWidth : w.FClient.Width(),
                   w.FConfigHeight > 0 ? w.FConfigHeight : w.FClient.Height()};
  const TWindowShow show = w.FConfigMaximized ? TWindowShow::Maximized : TWindowShow::Normal;
  if (size != SizeOf(w.FClient)) {
    const TRect client =
        LimitWindowArea(TRect::FromBounds(w.FClient.Left, w.FClient.Top, size.Width, size.Height));
    w.FPresenter.Resize(DeviceSide(client.Width(), w.FScale),
                        DeviceSide(client.Height(), w.FScale));
    w.FClient = client;
    if (w.FViewport)
      wp_viewport_set_destination(w.FViewport, std::max(1, client.Width()),
                                  std::max(1, client.Height()));
    w.FPlatform.Delivered();
    w.FEvents.BoundsEvent(client);
    if (!*alive) return;
  }
  if (show != w.FShowState) {
    w.FShowState = show;
    w.FPlatform.Delivered();
    w.FEvents.ShowStateEvent(show);
    if (!*alive) return;
  }
  if (first) w.FOweExpose = true;
  // The configure is answered by a commit: of the whole surface when the compositor has none of
  // its size yet, else of what was presented since the last one, or of nothing new.
  if (!w.FPresenter.Shown() && !w.FPresenter.Pending()) w.FPresenter.WriteAll();
  if (w.FPresenter.Pending()) {
    w.Commit();
  } else {
    wl_surface_commit(w.FSurface);
    wl_display_flush(w.FPlatform.Display());
  }
}

void TWaylandWindow::ToplevelClose(void* data, xdg_toplevel*) {
  auto& w = *static_cast<TWaylandWindow*>(data);
  w.FPlatform.Delivered();
  w.FEvents.CloseRequest();
}

}  // namespace bp
