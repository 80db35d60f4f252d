// SPDX-License-Identifier: MIT
#include "platform/headless/headless.h"

#include <algorithm>
#include <new>

#include "framework/graphics.h"

namespace bp {

namespace {
THeadlessPlatform* gCurrent = nullptr;  // the platform whose windows are alive
}

THeadlessWindow::THeadlessWindow(IWindowEvents& events, const TRect& client) : FEvents(events) {
  SetBounds(client);
}

THeadlessWindow::~THeadlessWindow() {
  if (gCurrent) {
    auto& ws = const_cast<std::vector<THeadlessWindow*>&>(gCurrent->Windows());
    ws.erase(std::remove(ws.begin(), ws.end(), this), ws.end());
  }
}

void THeadlessWindow::SetBounds(const TRect& requested) {
  const TRect client = LimitWindowArea(requested);
  const bool resized =
      client.Width() != FBounds.Width() || client.Height() != FBounds.Height() || FPixels.empty();
  FBounds = client;
  if (!resized) return;
  const int w = client.Width();
  const int h = client.Height();
  try {
    FPixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h) + 1, 0);
  } catch (const std::bad_alloc&) {
    FPixels.clear();
    FSurface = {};
    throw EPlatformError(SurfaceAllocationError(w, h));
  }
  FSurface = {FPixels.data(), w, h, w};
}

void THeadlessWindow::SetIcon(std::span<const TIconImage> images) {
  FIcon.assign(images.begin(), images.end());
}

void THeadlessWindow::Present(const TRect& r) {
  ++FPresentCount;
  FLastPresented = r;
}

uint32_t THeadlessWindow::PixelColor(int x, int y) const {
  if (x < 0 || y < 0 || x >= FSurface.Width || y >= FSurface.Height) return 0;
  return PixelToColor(FSurface.At(x, y));
}

THeadlessPlatform::~THeadlessPlatform() {
  if (gCurrent == this) gCurrent = nullptr;
}

std::unique_ptr<TPlatformWindow> THeadlessPlatform::OpenWindow(IWindowEvents& events,
                                                               const TRect& client) {
  gCurrent = this;
  auto w = std::make_unique<THeadlessWindow>(events, client);
  FWindows.push_back(w.get());
  return w;
}

void THeadlessPlatform::Post(THeadlessWindow& w, std::function<void(IWindowEvents*)> deliver) {
  FQueue.push_back({&w, std::move(deliver)});
}

bool THeadlessPlatform::ProcessEvents(bool wait) {
  if (FQueue.empty()) return !wait;
  // One batch: what was queued before the call. Events queued while it runs wait for the next
  // call, as they would wait for the next read from a display connection.
  for (size_t n = FQueue.size(); n > 0 && !FQueue.empty(); --n) {
    TQueued q = std::move(FQueue.front());
    FQueue.pop_front();
    // A window closed by an earlier event no longer receives anything.
    if (q.Window && std::find(FWindows.begin(), FWindows.end(), q.Window) == FWindows.end())
      continue;
    q.Deliver(q.Window ? &q.Window->Events() : nullptr);
  }
  return true;
}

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
  TPointerEvent e{TPointerEventKind::Leave, -1, -1, mbLeft, FTime, shift};
  Post(w, [e](IWindowEvents* ev) { ev->PointerEvent(e); });
}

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

void THeadlessPlatform::Close(THeadlessWindow& w) {
  Post(w, [](IWindowEvents* ev) { ev->CloseRequest(); });
}

void THeadlessPlatform::Call(std::function<void()> step) {
  FQueue.push_back({nullptr, [s = std::move(step)](IWindowEvents*) { s(); }});
}

std::unique_ptr<TPlatform> CreateDefaultPlatform() {
  return std::make_unique<THeadlessPlatform>();
}

}  // namespace bp
