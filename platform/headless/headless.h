// SPDX-License-Identifier: MIT
// The headless backend: windows live in memory, the screen size is set by the caller, input is
// injected as a script of events that the message loop delivers, and pixels are read back. Tests
// and the screenshot tool run the whole framework on it.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "framework/platform.h"

namespace bp {

class THeadlessWindow : public TPlatformWindow {
 public:
  THeadlessWindow(IWindowEvents& events, const TRect& client);
  ~THeadlessWindow() override;

  void SetBounds(const TRect& client) override;
  void SetTitle(std::string_view utf8) override { FTitle = std::string(utf8); }
  void SetIcon(std::span<const TIconImage> images) override;
  void Show() override { FVisible = true; }
  void Hide() override { FVisible = false; }
  bool Visible() const override { return FVisible; }
  TPixelBuffer& Surface() override { return FSurface; }
  void Present(const TRect& r) override;

  const TRect& Bounds() const { return FBounds; }
  const std::string& Title() const { return FTitle; }
  const std::vector<TIconImage>& Icon() const { return FIcon; }
  // The pixel at a client position as a plain colour ($00BBGGRR).
  uint32_t PixelColor(int x, int y) const;
  int PresentCount() const { return FPresentCount; }
  const TRect& LastPresented() const { return FLastPresented; }
  IWindowEvents& Events() const { return FEvents; }

 private:
  IWindowEvents& FEvents;
  TRect FBounds;
  std::string FTitle;
  std::vector<TIconImage> FIcon;
  std::vector<uint32_t> FPixels;
  TPixelBuffer FSurface;
  bool FVisible = false;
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
  void Close(THeadlessWindow& w);
  // Runs a step of the caller's own between events (for checks while a loop is running).
  void Call(std::function<void()> step);
  size_t Pending() const { return FQueue.size(); }

 private:
  friend class THeadlessWindow;
  void Post(THeadlessWindow& w, std::function<void(IWindowEvents*)> deliver);

  struct TQueued {
    THeadlessWindow* Window;
    std::function<void(IWindowEvents*)> Deliver;
  };
  TSize FScreen;
  TShiftState FKeyboard;
  uint32_t FTime = 1000;
  std::deque<TQueued> FQueue;
  std::vector<THeadlessWindow*> FWindows;
};

}  // namespace bp
