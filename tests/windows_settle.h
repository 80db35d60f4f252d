// SPDX-License-Identifier: MIT
// Waiting, in a test program of the Windows backend, until the form has heard everything the
// system sent its windows. Posted messages arrive in order: once a post to the marker window has
// arrived, everything posted before it has been handled. A report may post another, so the form
// has heard everything once a post arrives with no report before it.
#pragma once

#include <windows.h>

#include "framework/platform.h"

namespace windows_settle {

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

// Form has a count of its reports, Calls; check(false, what) records a failure.
template <class Form, class CheckFn>
void Settle(bp::TPlatform& platform, const Form& form, CheckFn check) {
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
      check(false, "the thread's messages were not all handled within 20 s");
      return;
    }
    if (form.Calls == before) return;
  }
}

}  // namespace windows_settle
