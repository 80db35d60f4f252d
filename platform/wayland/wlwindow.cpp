// SPDX-License-Identifier: MIT
// A Wayland window: a wl_surface with the xdg_toplevel role while shown, its title, app_id, size
// limits and decoration, the compositor's configures followed (its size and maximised state), and
// its presents committed at most once per frame. The compositor draws the title bar and frame
// where it offers to (zxdg_decoration_manager_v1); elsewhere libdecor draws them, making the
// toplevel itself, and its configures come through it.

#include <algorithm>
#include <cmath>

#include "platform/wayland/wldecor.h"
#include "platform/wayland/wlinternal.h"
#include "platform/wayland/wlscale.h"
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
  std::vector<int> scales;
  for (const wl_output* output : FOnOutputs)
    if (const TWaylandOutput* o = FPlatform.OutputOf(output)) scales.push_back(o->Scale);
  return WaylandWindowScale(FFractional != nullptr, FPreferred120, scales,
                            FPlatform.LargestOutputScale());
}

bool TWaylandWindow::ApplyScale(double scale) {
  const TPixelBuffer& before = FPresenter.Surface();
  const int oldWidth = before.Width, oldHeight = before.Height;
  FScale = scale;
  const TSurfaceGeometry g =
      WaylandSurfaceGeometry(FClient.Width(), FClient.Height(), scale, FViewport != nullptr);
  FPresenter.Resize(g.BufferWidth, g.BufferHeight);
  if (g.Viewport)
    wp_viewport_set_destination(FViewport, g.DestinationWidth, g.DestinationHeight);
  else
    wl_surface_set_buffer_scale(FSurface, g.BufferScale);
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
  if (Mapped()) return;
  if (!FPlatform.Decorations() && FPlatform.Decor() && FStyle.Frame != TWindowFrame::NoFrame) {
    ShowDecorated();
    return;
  }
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

void TWaylandWindow::ShowDecorated() {
  static libdecor_frame_interface frame = [] {
    libdecor_frame_interface f{};
    f.configure = DecorConfigure;
    f.close = DecorClose;
    f.commit = DecorCommit;
    f.dismiss_popup = [](libdecor_frame*, const char*, void*) {};
    return f;
  }();
  FDecorFrame = gDecor.decorate(FPlatform.Decor(), FSurface, &frame, this);
  if (!FDecorFrame) FPlatform.Fail("libdecor cannot make a frame for the window");
  gDecor.frame_set_title(FDecorFrame, FTitle.c_str());
  gDecor.frame_set_app_id(FDecorFrame, kAppId);
  ApplyLimits();
  if (FAskedState == TWindowShow::Maximized) gDecor.frame_set_maximized(FDecorFrame);
  // As on our own toplevel, the first commit (libdecor's) has no buffer.
  FConfigured = false;
  gDecor.frame_map(FDecorFrame);
  wl_display_flush(FPlatform.Display());
}

void TWaylandWindow::Hide() {
  if (!Mapped()) return;
  if (FFrame) wl_callback_destroy(FFrame);
  FFrame = nullptr;
  if (FDecorFrame) {
    // The last reference: the frame takes its toplevel and its surfaces with it.
    gDecor.frame_unref(FDecorFrame);
    FDecorFrame = nullptr;
  } else {
    if (FDecoration) zxdg_toplevel_decoration_v1_destroy(FDecoration);
    FDecoration = nullptr;
    xdg_toplevel_destroy(FToplevel);
    FToplevel = nullptr;
    xdg_surface_destroy(FXdgSurface);
    FXdgSurface = nullptr;
  }
  wl_surface_attach(FSurface, nullptr, 0, 0);
  wl_surface_commit(FSurface);
  wl_display_flush(FPlatform.Display());
  FPresenter.Forget();
  FConfigured = false;
}

void TWaylandWindow::SetTitle(std::string_view utf8) {
  FTitle = utf8;
  if (FDecorFrame) gDecor.frame_set_title(FDecorFrame, FTitle.c_str());
  if (FToplevel) xdg_toplevel_set_title(FToplevel, FTitle.c_str());
  if (Mapped()) wl_display_flush(FPlatform.Display());
}

void TWaylandWindow::SetStyle(const TWindowStyle& style) {
  FStyle = style;
  if (Mapped()) ApplyLimits();
}

void TWaylandWindow::ApplyLimits() {
  // Logical sizes of the window geometry, which is the surface: the frame is the compositor's.
  TSize least = FStyle.MinClient, most = FStyle.MaxClient;
  const bool sizeable =
      FStyle.Frame == TWindowFrame::Sizeable || FStyle.Frame == TWindowFrame::SizeableTool;
  if (!sizeable) least = most = SizeOf(FClient);
  if (most.Width > 0) most.Width = std::max(most.Width, least.Width);
  if (most.Height > 0) most.Height = std::max(most.Height, least.Height);
  if (FDecorFrame) {
    // Of the content, which libdecor makes the window's with its frame; without resizing, its
    // frame offers none.
    gDecor.frame_set_min_content_size(FDecorFrame, std::max(0, least.Width),
                                      std::max(0, least.Height));
    gDecor.frame_set_max_content_size(FDecorFrame, std::max(0, most.Width),
                                      std::max(0, most.Height));
    if (sizeable)
      gDecor.frame_set_capabilities(FDecorFrame, LIBDECOR_ACTION_RESIZE);
    else
      gDecor.frame_unset_capabilities(FDecorFrame, LIBDECOR_ACTION_RESIZE);
    return;
  }
  xdg_toplevel_set_min_size(FToplevel, std::max(0, least.Width), std::max(0, least.Height));
  xdg_toplevel_set_max_size(FToplevel, std::max(0, most.Width), std::max(0, most.Height));
}

void TWaylandWindow::SetShowState(TWindowShow state) {
  FAskedState = state;
  if (FDecorFrame) {
    if (state == TWindowShow::Maximized) gDecor.frame_set_maximized(FDecorFrame);
    if (state == TWindowShow::Minimized) gDecor.frame_set_minimized(FDecorFrame);
    if (state == TWindowShow::Normal) gDecor.frame_unset_maximized(FDecorFrame);
    wl_display_flush(FPlatform.Display());
    return;
  }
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
  if (Mapped()) ApplyLimits();
  // libdecor's frame round the new size, shown with the surface's next commit.
  if (FDecorFrame && FConfigured)
    CommitDecorFrame(FDecorFrame, FClient.Width(), FClient.Height(), nullptr);
  // The new size reaches the compositor with the next commit, of what is painted on it.
  FOweExpose = true;
}

void TWaylandWindow::Present(const TRect& r) {
  // Before the first configure nothing may be attached; that configure shows all of it.
  if (!Mapped() || !FConfigured) return;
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
  xdg_surface_ack_configure(surface, serial);
  w.Configured(w.FConfigWidth, w.FConfigHeight, w.FConfigMaximized, nullptr);
}

void TWaylandWindow::DecorConfigure(libdecor_frame* frame, libdecor_configuration* configuration,
                                    void* data) {
  auto& w = *static_cast<TWaylandWindow*>(data);
  int width = 0, height = 0;
  if (!gDecor.configuration_get_content_size(configuration, frame, &width, &height))
    width = height = 0;
  libdecor_window_state state = LIBDECOR_WINDOW_STATE_NONE;
  if (!gDecor.configuration_get_window_state(configuration, &state))
    state = LIBDECOR_WINDOW_STATE_NONE;
  w.Configured(width, height, (state & LIBDECOR_WINDOW_STATE_MAXIMIZED) != 0, configuration);
}

void TWaylandWindow::Configured(int width, int height, bool maximized,
                                libdecor_configuration* configuration) {
  const auto alive = FAlive;
  const bool first = !FConfigured;
  FConfigured = true;
  // A size of 0 leaves it to us: the one the form has.
  const TSize size{width > 0 ? width : FClient.Width(), height > 0 ? height : FClient.Height()};
  const TWindowShow show = maximized ? TWindowShow::Maximized : TWindowShow::Normal;
  if (size != SizeOf(FClient)) {
    const TRect client =
        LimitWindowArea(TRect::FromBounds(FClient.Left, FClient.Top, size.Width, size.Height));
    FPresenter.Resize(DeviceSide(client.Width(), FScale), DeviceSide(client.Height(), FScale));
    FClient = client;
    if (FViewport)
      wp_viewport_set_destination(FViewport, std::max(1, client.Width()),
                                  std::max(1, client.Height()));
    FPlatform.Delivered();
    FEvents.BoundsEvent(client);
    if (!*alive) return;
  }
  if (show != FShowState) {
    FShowState = show;
    FPlatform.Delivered();
    FEvents.ShowStateEvent(show);
    if (!*alive) return;
  }
  // libdecor acknowledges its configure here, with the frame round the size taken.
  if (FDecorFrame && configuration)
    CommitDecorFrame(FDecorFrame, FClient.Width(), FClient.Height(), configuration);
  if (first) FOweExpose = true;
  // The configure is answered by a commit: of the whole surface when the compositor has none of
  // its size yet, else of what was presented since the last one, or of nothing new.
  if (!FPresenter.Shown() && !FPresenter.Pending()) FPresenter.WriteAll();
  if (FPresenter.Pending()) {
    Commit();
  } else {
    wl_surface_commit(FSurface);
    wl_display_flush(FPlatform.Display());
  }
}

void TWaylandWindow::ToplevelClose(void* data, xdg_toplevel*) {
  auto& w = *static_cast<TWaylandWindow*>(data);
  w.FPlatform.Delivered();
  w.FEvents.CloseRequest();
}

void TWaylandWindow::DecorClose(libdecor_frame*, void* data) {
  ToplevelClose(data, nullptr);
}

void TWaylandWindow::DecorCommit(libdecor_frame*, void* data) {
  auto& w = *static_cast<TWaylandWindow*>(data);
  wl_surface_commit(w.FSurface);
  wl_display_flush(w.FPlatform.Display());
}

}  // namespace bp
