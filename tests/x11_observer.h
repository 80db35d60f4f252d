// SPDX-License-Identifier: MIT
// A second display connection for the desktop tests: how another client sees a program's
// window. Kept apart from the framework's headers, whose names (Screen) Xlib also uses.
#pragma once

#include <optional>
#include <string>
#include <utility>

// Make it after the program's backend: errors on its own connection are then kept quiet and the
// backend's still reported.
class TX11Observer {
 public:
  TX11Observer();
  ~TX11Observer();
  TX11Observer(const TX11Observer&) = delete;
  TX11Observer& operator=(const TX11Observer&) = delete;

  bool Open() const { return FDisplay != nullptr; }
  int ScreenWidth() const;
  int ScreenHeight() const;
  // Whether a manager says it runs (EWMH: the root names a window that names itself).
  bool ManagerRuns();
  // The client window with this title, searched below the root (a manager puts it in a frame).
  std::optional<unsigned long> Find(const std::string& title);
  bool Viewable(unsigned long w);
  bool Unmapped(unsigned long w);
  std::pair<int, int> Size(unsigned long w);
  // The client area's origin on the screen.
  std::pair<int, int> Origin(unsigned long w);
  // WM_STATE's state: 0 withdrawn, 1 normal, 3 iconic; nothing when the property is missing.
  std::optional<long> WmState(unsigned long w);
  // A pixel of the window as 0xRRGGBB.
  std::optional<unsigned long> Pixel(unsigned long w, int x, int y);
  // Asks the manager to iconify the window (ICCCM's WM_CHANGE_STATE).
  void Iconify(unsigned long w);

 private:
  std::optional<unsigned long> Find(unsigned long w, const std::string& title);
  void* FDisplay = nullptr;
  unsigned long FRoot = 0;
  unsigned long FWmState = 0;
};
