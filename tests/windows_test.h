// SPDX-License-Identifier: MIT
// What the Windows backend's test programs share: checks reported a line each and counted, a
// rectangle as text, and waiting until the form has heard everything the system sent its windows.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

#include "framework/platform.h"

namespace windows_test {

inline int gFailures = 0;

// Says "check: what" or "FAIL: what" and counts the failures; ok again.
inline bool Check(bool ok, const std::string& what) {
  std::printf("%s: %s\n", ok ? "check" : "FAIL", what.c_str());
  std::fflush(stdout);
  if (!ok) ++gFailures;
  return ok;
}

// "left,top widthxheight".
inline std::string Text(const bp::TRect& r) {
  return std::to_string(r.Left) + "," + std::to_string(r.Top) + " " + std::to_string(r.Width()) +
         "x" + std::to_string(r.Height());
}

// A window's client area on the screen, in device pixels.
inline bp::TRect ClientOnScreen(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  POINT p{0, 0};
  ClientToScreen(hwnd, &p);
  return bp::TRect::FromBounds(p.x, p.y, r.right, r.bottom);
}

// Posted messages arrive in order: once a post to the marker window has arrived, everything
// posted before it has been handled. A report may post another, so the form has heard everything
// once a post arrives with no report before it.

// The marker: a message-only window of the program's own with MarkerProc.
inline HWND gMarker = nullptr;
inline bool gMarked = false;

inline LRESULT CALLBACK MarkerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_APP) {
    gMarked = true;
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Form has a count of its reports, Calls.
template <class Form>
void Settle(bp::TPlatform& platform, const Form& form) {
  for (int round = 0; round < 10; ++round) {
    const int before = form.Calls;
    gMarked = false;
    PostMessageW(gMarker, WM_APP, 0, 0);
    const DWORD deadline = GetTickCount() + 20000;
    while (!gMarked && GetTickCount() < deadline) {
      platform.ProcessEvents(false);
      if (!gMarked) MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    }
    if (!gMarked) {
      Check(false, "the thread's messages were not all handled within 20 s");
      return;
    }
    if (form.Calls == before) return;
  }
}

}  // namespace windows_test
