// SPDX-License-Identifier: MIT
#include "platform/win32/win32dpi.h"

namespace bp {

namespace {

// A function of user32.dll by name, or nullptr where this Windows has none.
template <typename TFunction>
TFunction User32(const char* name) {
  // GetModuleHandleW adds no reference, so there is nothing to free, and the pointer found stays
  // good while user32.dll is loaded.
  const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (!user32) return nullptr;
  return reinterpret_cast<TFunction>(reinterpret_cast<void*>(GetProcAddress(user32, name)));
}

using TGetDpiForSystem = UINT(WINAPI*)();
using TGetDpiForWindow = UINT(WINAPI*)(HWND);
using TGetSystemMetricsForDpi = int(WINAPI*)(int, UINT);
using TAdjustWindowRectExForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);

UINT ScreenDpi() {
  HDC screen = GetDC(nullptr);
  // The fallback for a Windows without GetDpiForSystem; a failed or non-positive reading counts as
  // 96, a scale of 1.
  if (!screen) return kBaseDpi;
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : kBaseDpi;
}

}  // namespace

UINT SystemDpi() {
  // Looked up on the first call and kept even when null, so a missing function is not searched for
  // again.
  static const auto getDpiForSystem = User32<TGetDpiForSystem>("GetDpiForSystem");
  const UINT dpi = getDpiForSystem ? getDpiForSystem() : ScreenDpi();
  return dpi > 0 ? dpi : kBaseDpi;
}

UINT WindowDpi(HWND window) {
  static const auto getDpiForWindow = User32<TGetDpiForWindow>("GetDpiForWindow");
  // GetDpiForWindow answers 0 for an invalid window; that and a missing function both fall through
  // to SystemDpi, which is never 0.
  const UINT dpi = getDpiForWindow ? getDpiForWindow(window) : 0;
  return dpi > 0 ? dpi : SystemDpi();
}

int SystemMetricForDpi(int index, UINT dpi) {
  static const auto getSystemMetricsForDpi =
      User32<TGetSystemMetricsForDpi>("GetSystemMetricsForDpi");
  // GetSystemMetrics takes no DPI, so on this path the argument has no effect.
  return getSystemMetricsForDpi ? getSystemMetricsForDpi(index, dpi) : GetSystemMetrics(index);
}

RECT OuterRectForDpi(DWORD style, DWORD exStyle, const TRect& client, UINT dpi) {
  static const auto adjustWindowRectExForDpi =
      User32<TAdjustWindowRectExForDpi>("AdjustWindowRectExForDpi");
  const RECT inner{client.Left, client.Top, client.Right, client.Bottom};
  RECT r = inner;
  if (adjustWindowRectExForDpi && adjustWindowRectExForDpi(&r, style, FALSE, exStyle, dpi))
    return r;
  // The failed call may have changed r, so the second attempt starts again from the client
  // rectangle. FALSE in both means the window has no menu bar.
  r = inner;
  AdjustWindowRectEx(&r, style, FALSE, exStyle);
  return r;
}

}  // namespace bp
