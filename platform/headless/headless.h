// SPDX-License-Identifier: MIT
// The headless backend: windows live in memory, the screen size is set by the caller, input is
// injected as a script of events that the message loop delivers, and pixels are read back. Tests
// and the screenshot tool run the whole framework on it. It also plays the window manager: moves,
// resizes and show-state changes are injected as a person or a manager would make them, held to
// the window's style, and a run of them delivered as the last, as a real backend reads them.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/platform.h"

namespace bp {

class THeadlessPlatform;

class THeadlessWindow : public TPlatformWindow {
 public:
  // At a scale, the surface is the client area's size times it in device pixels (each side at
  // most kMaxWindowSide), and injected positions and exposed rectangles are device pixels.
  THeadlessWindow(IWindowEvents& events, const TRect& client, THeadlessPlatform* platform = nullptr,
                  double scale = 1.0);
  ~THeadlessWindow() override;

  void SetBounds(const TRect& client) override;
  void SetTitle(std::string_view utf8) override { FTitle = std::string(utf8); }
  void SetIcon(std::span<const TIconImage> images) override;
  void SetStyle(const TWindowStyle& style) override;
  // Answered as a manager would, through the platform's queue: the new state, then the new size.
  void SetShowState(TWindowShow state) override;
  void Show() override;
  void Hide() override { FVisible = false; }
  bool Visible() const override { return FVisible; }
  bool AwaitsFirstFrame() const override { return FVisible && FAwaitsMap; }
  TPixelBuffer& Surface() override { return FSurface; }
  double WindowScale() const override { return FScale; }
  void Present(const TRect& r) override;

  const TRect& Bounds() const { return FBounds; }
  const std::string& Title() const { return FTitle; }
  const std::vector<TIconImage>& Icon() const { return FIcon; }
  // The pixel at a client position as a plain colour ($00BBGGRR).
  uint32_t PixelColor(int x, int y) const;
  int PresentCount() const { return FPresentCount; }
  const TRect& LastPresented() const { return FLastPresented; }
  IWindowEvents& Events() const { return FEvents; }
  const TWindowStyle& Style() const { return FStyle; }
  int StyleCount() const { return FStyleCount; }  // SetStyle calls
  TWindowShow ShowState() const { return FShowState; }
  // How many times the surface was made again for a new size.
  int SurfaceCount() const { return FSurfaceCount; }
  // The size a manager that honours the style gives a request of a person's: a frame that cannot
  // be dragged keeps its size, else each side is held to the limits (the minimum winning over a
  // maximum below it) and to what a window can be.
  TRect AllowedBounds(const TRect& requested) const;

 private:
  friend class THeadlessPlatform;
  // The surface at the new size keeps the pixels the two sizes share.
  void Regrow(const TRect& client);
  void RegrowSurface(int width, int height);
  // Regrow, and where a maximised window goes back to while it is not maximised.
  void Place(const TRect& client);

  IWindowEvents& FEvents;
  THeadlessPlatform* FPlatform;
  TRect FBounds;
  double FScale = 1.0;
  TRect FNormalBounds;  // where a maximised window goes back to
  TWindowStyle FStyle;
  int FStyleCount = 0;
  TWindowShow FShowState = TWindowShow::Normal;
  int FSurfaceCount = 0;
  std::string FTitle;
  std::vector<TIconImage> FIcon;
  std::unique_ptr<uint32_t[]> FPixels;
  size_t FCapacity = 0;  // pixels FPixels holds
  TPixelBuffer FSurface;
  bool FVisible = false;
  bool FAwaitsMap = false;  // shown, not yet put on the screen by THeadlessPlatform::Map
  int FPresentCount = 0;
  TRect FLastPresented;
};

class THeadlessPlatform : public TPlatform {
 public:
  explicit THeadlessPlatform(TSize screen = {1024, 768}) : FScreen(screen) {}
  ~THeadlessPlatform() override;

  std::unique_ptr<TPlatformWindow> OpenWindow(IWindowEvents& events, const TRect& client) override;
  TSize ScreenSize() const override { return FScreen; }
  void SetScreenSize(TSize s) { FScreen = s; }
  TShiftState KeyboardState() const override { return FKeyboard; }
  // The scale of the windows opened from now on (LimitWindowScale of it).
  void SetScale(double scale) { FScale = LimitWindowScale(scale); }
  double Scale() const { return FScale; }
  void SetKeyboardState(TShiftState s) { FKeyboard = s; }
  // Delivers the events queued before the call; those queued meanwhile wait for the next call.
  // Without queued events nothing can arrive any more: with wait the call returns false.
  bool ProcessEvents(bool wait) override;

  const std::vector<THeadlessWindow*>& Windows() const { return FWindows; }

  // The event script. Times advance by Elapse; every injected event carries the current time.
  void Elapse(uint32_t ms) { FTime += ms; }
  uint32_t Time() const { return FTime; }
  void MoveTo(THeadlessWindow& w, int x, int y, TShiftState shift = {});
  void Press(THeadlessWindow& w, int x, int y, TMouseButton b = mbLeft, TShiftState shift = {});
  void Release(THeadlessWindow& w, int x, int y, TMouseButton b = mbLeft, TShiftState shift = {});
  // The pointer leaves the window, as a window system reports it.
  void LeaveWindow(THeadlessWindow& w, TShiftState shift = {});
  // Move, press and release at one point.
  void Click(THeadlessWindow& w, int x, int y, TMouseButton b = mbLeft);
  void Key(THeadlessWindow& w, uint16_t key, bool down, TShiftState shift = {});
  void ExposeRect(THeadlessWindow& w, const TRect& r);
  // The window moved or resized by its manager or a person dragging its frame: the new client
  // area, held to the window's style (AllowedBounds) when delivered. Of those queued for a window
  // before a ProcessEvents, only the last is delivered, where it was queued. A move keeps the
  // size, and a resize the position, of the bounds queued before it.
  void Configure(THeadlessWindow& w, const TRect& client);
  void MoveWindow(THeadlessWindow& w, int left, int top);
  void ResizeWindow(THeadlessWindow& w, int width, int height);
  // The manager minimising, maximising (to the work area, within the style's maximum) or
  // restoring the window: the state, then for a new size the bounds, are delivered.
  void ChangeShowState(THeadlessWindow& w, TWindowShow state);
  // The window gone to a screen of another density (or the density set anew): its surface made
  // at the new scale, then a ScaleEvent.
  void ChangeScale(THeadlessWindow& w, double scale);
  void Close(THeadlessWindow& w);
  // Windows shown from now on wait, as under a window manager, for Map to put them on the
  // screen, which exposes the whole of them.
  void SetMapsLater(bool later) { FMapsLater = later; }
  void Map(THeadlessWindow& w);
  // Runs a step of the caller's own between events (for checks while a loop is running).
  void Call(std::function<void()> step);
  size_t Pending() const { return FQueue.size(); }

 private:
  friend class THeadlessWindow;
  void Post(THeadlessWindow& w, std::function<void(IWindowEvents*)> deliver);
  // The bounds asked for by the last move or resize of the window still queued, else its own.
  TRect QueuedBounds(const THeadlessWindow& w) const;

  struct TQueued {
    THeadlessWindow* Window;
    std::function<void(IWindowEvents*)> Deliver;
    // The bounds asked for by a move or resize, of which a batch delivers the last.
    std::optional<TRect> Configure;
  };
  TSize FScreen;
  double FScale = 1.0;
  TShiftState FKeyboard;
  uint32_t FTime = 1000;
  bool FMapsLater = false;
  std::deque<TQueued> FQueue;
  std::vector<THeadlessWindow*> FWindows;
};

}  // namespace bp
