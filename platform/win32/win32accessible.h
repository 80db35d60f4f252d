// SPDX-License-Identifier: MIT
// Screen readers on Windows: the form's client area answered as an IAccessible (Microsoft Active
// Accessibility) for WM_GETOBJECT with OBJID_CLIENT, and every control of the form as an object
// of its own below it, all read from the framework's accessibility model. Nothing of it is made
// before a client first asks for a window's object; from then on the model's announcements go
// out as WinEvents (focus, state and name changes).
//
// The window procedure hands over the two messages below; the rest of the work lives in
// win32accessible.cpp, which reads the controls.
#pragma once

#include <windows.h>

#include "framework/platform.h"

namespace bp {

// Posted to a form's window by its accessible objects: a request a client made (an action, the
// focus) carried out from the message loop, so that the client's call returns at once and a
// handler that runs a nested loop does not hold it.
inline constexpr UINT kAccessibleRequest = WM_APP + 16;

// The answer to WM_GETOBJECT for the window of `window`: the client area's object for
// OBJID_CLIENT, and what DefWindowProc answers for anything else.
LRESULT AnswerGetObject(HWND hwnd, TPlatformWindow& window, WPARAM wParam, LPARAM lParam);

// Carries out a kAccessibleRequest; one whose control has gone is dropped.
void DoAccessibleRequest(WPARAM wParam, LPARAM lParam);

}  // namespace bp
