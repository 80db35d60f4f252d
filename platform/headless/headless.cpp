// SPDX-License-Identifier: MIT
#include "platform/headless/headless.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "framework/graphics.h"

namespace bp {

namespace {
// Keeps windows as plain memory and turns injected input, moves, state changes and scale changes
// into queue entries, each holding a closure that ProcessEvents later runs with the window's event
// sink. Injecting therefore delivers nothing by itself: a caller queues its script and then pumps.
// Size changes, direct or queued, come down to Regrow, which keeps FBounds, FPixels and FSurface
// in step. The platform lists its windows by raw pointer, and that list decides whether a queued
// entry still has a window to go to.
THeadlessPlatform* gCurrent = nullptr;  // the platform whose windows are alive
}

THeadlessWindow::THeadlessWindow(IWindowEvents& events, const TRect& client,
                                 THeadlessPlatform* platform, double scale)
    : FEvents(events), FPlatform(platform), FScale(LimitWindowScale(scale)) {
  // FPixels is still null here, so Regrow makes a surface even for an empty client area.
  SetBounds(client);
}

// The list is reached through gCurrent, which the platform's destructor clears, so a window that
// outlives the current platform finds null and leaves the list alone. Dropping out of the list is
// also what makes ProcessEvents discard the events still queued for this window.
THeadlessWindow::~THeadlessWindow() {
  if (gCurrent) {
    auto& ws = const_cast<std::vector<THeadlessWindow*>&>(gCurrent->Windows());
    ws.erase(std::remove(ws.begin(), ws.end(), this), ws.end());
  }
}

// The program's own request: it takes effect at once, sends no BoundsEvent and is not held to the
// style's limits. Configure is the queued path that does both.
void THeadlessWindow::SetBounds(const TRect& requested) {
  Place(LimitWindowArea(requested));
}

void THeadlessWindow::Place(const TRect& client) {
  Regrow(client);
  if (FShowState == TWindowShow::Normal) FNormalBounds = FBounds;
}

void THeadlessWindow::Regrow(const TRect& client) {
  // A pure move keeps the surface and its pixels. The FPixels test forces a new surface the first
  // time, after a failed allocation and after ChangeScale.
  const bool resized =
      client.Width() != FBounds.Width() || client.Height() != FBounds.Height() || !FPixels;
  // Set before the allocation that may throw. The new bounds then stand without a surface, and the
  // null FPixels makes the next Regrow try again even at the same size.
  FBounds = client;
  if (!resized) return;
  // floor(side * scale), the scale being a multiple of 0.25.
  const int q = static_cast<int>(FScale * 4);
  // A side of 101 at scale 1.25 gives q = 5 and 505 >> 2 = 126. The product is taken in 64 bits so
  // that a long side cannot overflow before the cap applies.
  auto device = [q](int side) {
    return static_cast<int>(std::min<int64_t>((int64_t{side} * q) >> 2, kMaxWindowSide));
  };
  RegrowSurface(device(client.Width()), device(client.Height()));
}

void THeadlessWindow::RegrowSurface(int w, int h) {
  // The extra pixel keeps needed above zero. Without it a 0 by 0 surface would pass the capacity
  // test with no buffer at all, and FPixels would stay null.
  const size_t needed = static_cast<size_t>(w) * static_cast<size_t>(h) + 1;
  const int keptWidth = std::min(w, FSurface.Width);
  const int keptHeight = std::min(h, FSurface.Height);
  if (needed <= FCapacity) {
    // The rows move in place to the new stride: to a narrower one the first first, to a wider
    // one the last first, so that none is overwritten before it has moved. What the old size
    // did not hold stays undefined.
    auto move = [&](int y) {
      std::memmove(FPixels.get() + static_cast<size_t>(y) * w, FSurface.Row(y),
                   static_cast<size_t>(keptWidth) * sizeof(uint32_t));
    };
    // Going from width 4 to 6, row 1 moves to pixels 6 to 9 while row 2 still lies at 8 to 11, so
    // row 2 has to move first. FSurface keeps the old stride until the moves are done, because Row
    // reads through it.
    if (w <= FSurface.Stride)
      for (int y = 0; y < keptHeight; ++y)
        move(y);
    else
      for (int y = keptHeight - 1; y >= 0; --y)
        move(y);
  } else {
    std::unique_ptr<uint32_t[]> pixels;
    try {
      // Left uninitialised, as a new surface's pixels are until painted.
      pixels.reset(new uint32_t[needed]);
    } catch (const std::bad_alloc&) {
      // Pixels, capacity and surface are cleared together, so that FSurface never points into a
      // freed buffer.
      FPixels.reset();
      FCapacity = 0;
      FSurface = {};
      throw EPlatformError(SurfaceAllocationError(w, h));
    }
    for (int y = 0; y < keptHeight; ++y)
      std::copy_n(FSurface.Row(y), keptWidth, pixels.get() + static_cast<size_t>(y) * w);
    FPixels = std::move(pixels);
    FCapacity = needed;
  }
  FSurface = {FPixels.get(), w, h, w};
  // Counts a resize that reused the buffer in place as well as one that allocated.
  ++FSurfaceCount;
}

void THeadlessWindow::SetStyle(const TWindowStyle& style) {
  FStyle = style;
  ++FStyleCount;
}

void THeadlessWindow::Show() {
  // Read before FVisible is set, since the wait starts only when a hidden window is shown.
  FAwaitsMap = !FVisible && FPlatform && FPlatform->FMapsLater;
  FVisible = true;
}

void THeadlessWindow::SetShowState(TWindowShow state) {
  // With a platform the state changes only when the queue is pumped, so ShowState still gives the
  // old answer after this returns. Without one it changes at once, with no event.
  if (FPlatform)
    FPlatform->ChangeShowState(*this, state);
  else
    FShowState = state;
}

TRect THeadlessWindow::AllowedBounds(const TRect& requested) const {
  const bool sizeable =
      FStyle.Frame == TWindowFrame::Sizeable || FStyle.Frame == TWindowFrame::SizeableTool;
  if (!sizeable)
    return TRect::FromBounds(requested.Left, requested.Top, FBounds.Width(), FBounds.Height());
  // A maximum of 0 or less means no limit. With least 200 and most 150, a request of 400 becomes
  // 150 and then 200.
  auto side = [](int v, int least, int most) {
    if (most > 0) v = std::min(v, most);
    return std::max(v, least);
  };
  return LimitWindowArea(TRect::FromBounds(
      requested.Left, requested.Top,
      side(requested.Width(), FStyle.MinClient.Width, FStyle.MaxClient.Width),
      side(requested.Height(), FStyle.MinClient.Height, FStyle.MaxClient.Height)));
}

void THeadlessWindow::SetIcon(std::span<const TIconImage> images) {
  FIcon.assign(images.begin(), images.end());
}

void THeadlessWindow::Present(const TRect& r) {
  ++FPresentCount;
  FLastPresented = r;
}

// Takes device pixels. A position outside the surface gives 0, the same value as black.
uint32_t THeadlessWindow::PixelColor(int x, int y) const {
  if (x < 0 || y < 0 || x >= FSurface.Width || y >= FSurface.Height) return 0;
  return PixelToColor(FSurface.At(x, y));
}

THeadlessPlatform::~THeadlessPlatform() {
  // Another platform that has opened a window since stays the current one.
  if (gCurrent == this) gCurrent = nullptr;
}

std::unique_ptr<TPlatformWindow> THeadlessPlatform::OpenWindow(IWindowEvents& events,
                                                               const TRect& client) {
  gCurrent = this;
  auto w = std::make_unique<THeadlessWindow>(events, client, this, FScale);
  // The caller owns the window; this pointer is taken out again by the window's destructor.
  FWindows.push_back(w.get());
  return w;
}

void THeadlessPlatform::Post(THeadlessWindow& w, std::function<void(IWindowEvents*)> deliver) {
  FQueue.push_back({&w, std::move(deliver), std::nullopt});
}

bool THeadlessPlatform::ProcessEvents(bool wait) {
  // With nothing queued, waiting could never end, so false tells a waiting loop to stop, while a
  // mere poll gets true.
  if (FQueue.empty()) return !wait;
  // One batch: what was queued before the call. Events queued while it runs wait for the next
  // call, as they would wait for the next read from a display connection.
  const size_t batch = FQueue.size();
  // Of the moves and resizes of a window in the batch, the last stands for them all.
  std::vector<std::pair<const THeadlessWindow*, size_t>> lastConfigure;
  // With a resize, a key and a move queued for one window at 0, 1 and 2, its entry ends as 2: the
  // resize is dropped and the move arrives after the key.
  for (size_t i = 0; i < batch; ++i) {
    if (!FQueue[i].Configure) continue;
    auto it = std::find_if(lastConfigure.begin(), lastConfigure.end(),
                           [&](const auto& e) { return e.first == FQueue[i].Window; });
    if (it == lastConfigure.end())
      lastConfigure.emplace_back(FQueue[i].Window, i);
    else
      it->second = i;
  }
  // A handler may call ProcessEvents itself and use up the queue, hence the second test.
  for (size_t i = 0; i < batch && !FQueue.empty(); ++i) {
    // Taken out before it runs, so a handler that pumps the queue does not run the same entry
    // again.
    TQueued q = std::move(FQueue.front());
    FQueue.pop_front();
    // A window closed by an earlier event no longer receives anything.
    if (q.Window && std::find(FWindows.begin(), FWindows.end(), q.Window) == FWindows.end())
      continue;
    if (q.Configure &&
        std::find(lastConfigure.begin(), lastConfigure.end(),
                  std::pair<const THeadlessWindow*, size_t>{q.Window, i}) == lastConfigure.end())
      continue;
    q.Deliver(q.Window ? &q.Window->Events() : nullptr);
  }
  return true;
}

// The event is built now and copied into the closure, so it carries the time of injection. A move
// at 1000, Elapse(50) and a press carry 1000 and 1050 even when one ProcessEvents delivers both.
void THeadlessPlatform::MoveTo(THeadlessWindow& w, int x, int y, TShiftState shift) {
  TPointerEvent e{TPointerEventKind::Move, x, y, mbLeft, FTime, shift};
  Post(w, [e](IWindowEvents* ev) { ev->PointerEvent(e); });
}

void THeadlessPlatform::Press(THeadlessWindow& w, int x, int y, TMouseButton b, TShiftState shift) {
  TPointerEvent e{TPointerEventKind::Down, x, y, b, FTime, shift};
  Post(w, [e](IWindowEvents* ev) { ev->PointerEvent(e); });
}

void THeadlessPlatform::Release(THeadlessWindow& w, int x, int y, TMouseButton b,
                                TShiftState shift) {
  TPointerEvent e{TPointerEventKind::Up, x, y, b, FTime, shift};
  Post(w, [e](IWindowEvents* ev) { ev->PointerEvent(e); });
}

void THeadlessPlatform::LeaveWindow(THeadlessWindow& w, TShiftState shift) {
  // The position -1, -1 lies outside every surface.
  TPointerEvent e{TPointerEventKind::Leave, -1, -1, mbLeft, FTime, shift};
  Post(w, [e](IWindowEvents* ev) { ev->PointerEvent(e); });
}

// Queues three entries, all with the same time and no shift state.
void THeadlessPlatform::Click(THeadlessWindow& w, int x, int y, TMouseButton b) {
  MoveTo(w, x, y);
  Press(w, x, y, b);
  Release(w, x, y, b);
}

void THeadlessPlatform::Key(THeadlessWindow& w, uint16_t key, bool down, TShiftState shift) {
  TKeyEvent e{down, key, 0, shift};
  Post(w, [e](IWindowEvents* ev) { ev->KeyEvent(e); });
}

void THeadlessPlatform::ExposeRect(THeadlessWindow& w, const TRect& r) {
  Post(w, [r](IWindowEvents* ev) { ev->ExposeEvent(r); });
}

void THeadlessPlatform::Map(THeadlessWindow& w) {
  THeadlessWindow* window = &w;
  Post(w, [window](IWindowEvents* ev) {
    // Cleared before the expose, so a handler that paints at once no longer finds AwaitsFirstFrame
    // true. The size is read on delivery and so includes resizes delivered earlier.
    window->FAwaitsMap = false;
    ev->ExposeEvent({0, 0, window->FSurface.Width, window->FSurface.Height});
  });
}

void THeadlessPlatform::Configure(THeadlessWindow& w, const TRect& client) {
  THeadlessWindow* window = &w;
  FQueue.push_back({window,
                    [window, client](IWindowEvents* ev) {
                      // The limits are applied on delivery, so a style set after the request still
                      // counts. The event reports the bounds granted, not those asked for.
                      window->Place(window->AllowedBounds(client));
                      ev->BoundsEvent(window->FBounds);
                    },
                    client});
}

TRect THeadlessPlatform::QueuedBounds(const THeadlessWindow& w) const {
  for (auto it = FQueue.rbegin(); it != FQueue.rend(); ++it)
    if (it->Window == &w && it->Configure) return *it->Configure;
  return w.Bounds();
}

// After a resize to 300 by 200, a move to 50, 60 queues 50, 60, 300, 200. Only the last entry is
// delivered, so it has to carry both changes.
void THeadlessPlatform::MoveWindow(THeadlessWindow& w, int left, int top) {
  const TRect now = QueuedBounds(w);
  Configure(w, TRect::FromBounds(left, top, now.Width(), now.Height()));
}

void THeadlessPlatform::ResizeWindow(THeadlessWindow& w, int width, int height) {
  const TRect now = QueuedBounds(w);
  Configure(w, TRect::FromBounds(now.Left, now.Top, width, height));
}

void THeadlessPlatform::ChangeShowState(THeadlessWindow& w, TWindowShow state) {
  THeadlessWindow* window = &w;
  Post(w, [this, window, state](IWindowEvents* ev) {
    const TWindowShow was = window->FShowState;
    // Compared on delivery: of two maximise requests in a row, the second does nothing.
    if (state == was) return;
    window->FShowState = state;
    ev->ShowStateEvent(state);
    TRect bounds = window->FBounds;
    if (state == TWindowShow::Maximized) {
      bounds = WorkArea();
      const TSize most = window->FStyle.MaxClient;
      const TSize least = window->FStyle.MinClient;
      // In a work area of 1024 by 768, a maximum of 800 by 0 gives 800 by 768.
      int width = most.Width > 0 ? std::min(bounds.Width(), most.Width) : bounds.Width();
      int height = most.Height > 0 ? std::min(bounds.Height(), most.Height) : bounds.Height();
      bounds = LimitWindowArea(TRect::FromBounds(
          bounds.Left, bounds.Top, std::max(width, least.Width), std::max(height, least.Height)));
    } else if (state == TWindowShow::Normal && was == TWindowShow::Maximized) {
      bounds = window->FNormalBounds;
    }
    // Minimising leaves the bounds as they are, so only the state event is sent.
    if (bounds == window->FBounds) return;
    window->Regrow(bounds);
    if (state == TWindowShow::Normal) window->FNormalBounds = window->FBounds;
    ev->BoundsEvent(window->FBounds);
  });
}

void THeadlessPlatform::ChangeScale(THeadlessWindow& w, double scale) {
  THeadlessWindow* window = &w;
  Post(w, [window, scale](IWindowEvents* ev) {
    const double now = LimitWindowScale(scale);
    if (now == window->FScale) return;
    window->FScale = now;
    // With no capacity and an empty FSurface, RegrowSurface allocates afresh and copies nothing,
    // so pixels drawn at the old scale are not carried over.
    window->FPixels.reset();  // made again at the new size
    window->FCapacity = 0;
    window->FSurface = {};
    const TRect bounds = window->FBounds;
    window->FBounds = {};
    window->Regrow(bounds);
    ev->ScaleEvent(now);
  });
}

// Only asks: the window stays open until its owner destroys it.
void THeadlessPlatform::Close(THeadlessWindow& w) {
  Post(w, [](IWindowEvents* ev) { ev->CloseRequest(); });
}

void THeadlessPlatform::Call(std::function<void()> step) {
  // The null window exempts the step from the closed-window check, and it runs in its place among
  // the events.
  FQueue.push_back({nullptr, [s = std::move(step)](IWindowEvents*) { s(); }, std::nullopt});
}

std::unique_ptr<TPlatform> CreateDefaultPlatform() {
  return std::make_unique<THeadlessPlatform>();
}

}  // namespace bp
