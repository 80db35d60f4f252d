// SPDX-License-Identifier: MIT
// The Win32 backend on a screen of 192 dots per inch, run under Wine by tests/windows_hidpi.sh
// in a prefix whose LogPixels is 192. The program declares itself aware of each monitor's
// density, as the demo's manifest does. A small form of its own records what the backend tells
// it and fills the whole surface with a pattern on each report; the window's pixels are read
// back from its device context and compared with the surface exactly, so a surface of another
// size than the client area shows.
//
// Prints a line for each check and exits 0 when all pass, 1 otherwise.
#include "framework/platform.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32/dib.h"
#include "tests/windows_test.h"

using namespace bp;

namespace {

using windows_test::Check;
using windows_test::gFailures;
using windows_test::Text;

std::string Join(const std::vector<std::string>& items) {
  std::string s;
  for (const std::string& item : items)
    s += (s.empty() ? "" : "; ") + item;
  return s.empty() ? "nothing" : s;
}

std::string ScaleText(double scale) {
  char text[32];
  std::snprintf(text, sizeof text, "scale %g", scale);
  return text;
}

class TForm final : public IWindowEvents {
 public:
  TPlatformWindow* Window = nullptr;
  std::vector<std::string> Events;
  int Calls = 0;
  int Generation = 0;

  // The whole surface painted and presented, every pixel telling its place and the generation.
  void PaintAll() {
    const TPixelBuffer& s = Window->Surface();
    ++Generation;
    for (int y = 0; y < s.Height; ++y)
      for (int x = 0; x < s.Width; ++x)
        s.At(x, y) = static_cast<uint32_t>((x * 7 + Generation * 31) & 0xFF) << 16 |
                     static_cast<uint32_t>((y * 3) & 0xFF) << 8 | ((x ^ y) & 0xFF);
    Window->Present({0, 0, s.Width, s.Height});
  }

  void PointerEvent(const TPointerEvent&) override { ++Calls; }
  void KeyEvent(const TKeyEvent&) override { ++Calls; }
  void ExposeEvent(const TRect&) override { ++Calls; }
  void FocusEvent(bool) override { ++Calls; }
  void CloseRequest() override { ++Calls; }
  void BoundsEvent(const TRect& client) override {
    ++Calls;
    Events.push_back("bounds " + Text(client));
    PaintAll();
  }
  void ShowStateEvent(TWindowShow) override { ++Calls; }
  void ScaleEvent(double scale) override {
    ++Calls;
    const TPixelBuffer& s = Window->Surface();
    Events.push_back(ScaleText(scale) + " at " + std::to_string(s.Width) + "x" +
                     std::to_string(s.Height) + ", the window's " +
                     ScaleText(Window->WindowScale()));
    PaintAll();
  }
};

using windows_test::gMarker;
using windows_test::MarkerProc;

void Settle(TPlatform& platform, TForm& form) {
  windows_test::Settle(platform, form);
}

using windows_test::ClientOnScreen;

RECT OuterAt(HWND hwnd, const TRect& client, UINT dpi) {
  RECT r{client.Left, client.Top, client.Right, client.Bottom};
  AdjustWindowRectExForDpi(&r, static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)), dpi);
  return r;
}

void PlaceClient(HWND hwnd, const TRect& client) {
  const RECT r = OuterAt(hwnd, client, GetDpiForWindow(hwnd));
  SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

// The client area on the screen, and the window's pixels as the surface holds them.
void CheckWindow(HWND hwnd, TPlatformWindow& window, const TRect& device, const std::string& what) {
  const TRect client = ClientOnScreen(hwnd);
  const TPixelBuffer& s = window.Surface();
  if (!Check(client == device && s.Width == device.Width() && s.Height == device.Height(),
             what + ": the client area and the surface are " + Text(device) + " (got " +
                 Text(client) + ", the surface " + std::to_string(s.Width) + "x" +
                 std::to_string(s.Height) + ")"))
    return;
  const int w = s.Width, h = s.Height;
  HDC dc = GetDC(hwnd);
  HDC memory = CreateCompatibleDC(dc);
  void* bits = nullptr;
  HBITMAP section = CreateSection(w, h, &bits);
  const HGDIOBJ old = SelectObject(memory, section);
  BitBlt(memory, 0, 0, w, h, dc, 0, 0, SRCCOPY);
  GdiFlush();
  long wrong = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((static_cast<const uint32_t*>(bits)[static_cast<size_t>(y) * w + x] & 0xFFFFFF) !=
          s.At(x, y))
        ++wrong;
  SelectObject(memory, old);
  DeleteObject(section);
  DeleteDC(memory);
  ReleaseDC(hwnd, dc);
  Check(wrong == 0, what + ": the window shows the surface exactly" +
                        (wrong ? " - " + std::to_string(wrong) + " pixels differ" : ""));
}

void CheckEvents(TForm& form, const std::vector<std::string>& want, const std::string& what) {
  Check(form.Events == want,
        what + ": the form is told " + Join(want) + " (got " + Join(form.Events) + ")");
  form.Events.clear();
}

// The sides of the window's icons, big and small.
std::string IconSides(HWND hwnd) {
  std::string sides;
  for (WPARAM which : {ICON_BIG, ICON_SMALL}) {
    const auto icon = reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, which, 0));
    ICONINFO info{};
    BITMAP bitmap{};
    if (icon && GetIconInfo(icon, &info)) {
      GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
      DeleteObject(info.hbmColor);
      DeleteObject(info.hbmMask);
    }
    sides += (sides.empty() ? "" : " ") + std::to_string(bitmap.bmWidth);
  }
  return sides;
}

std::vector<TIconImage> Icons() {
  std::vector<TIconImage> images;
  for (int side : {16, 24, 32, 48, 64}) {
    TIconImage image{side, side, {}};
    image.Pixels.assign(static_cast<size_t>(side) * side, 0xFF000000u | side * 0x030201u);
    images.push_back(image);
  }
  return images;
}

struct TFixture {
  TPlatform& Platform;
  TForm& Form;
  TPlatformWindow& Window;
  HWND Handle;
  void Settle() { ::Settle(Platform, Form); }
};

// The system placing the client area in device pixels; the form hears of the logical bounds
// when they changed, and the surface always has the device size.
void CheckSystemSizes(TFixture& f) {
  struct TCase {
    const char* What;
    TRect Device;
    const char* Told;  // nullptr: nothing
  };
  const TCase kCases[] = {
      {"grown by one device pixel", TRect::FromBounds(120, 100, 301, 181), "bounds 60,50 151x91"},
      {"by one more, the same logical size", TRect::FromBounds(120, 100, 302, 182), nullptr},
      {"moved by an odd number", TRect::FromBounds(131, 101, 302, 182), "bounds 66,51 151x91"},
      {"back", TRect::FromBounds(120, 100, 300, 180), "bounds 60,50 150x90"},
  };
  for (const TCase& c : kCases) {
    PlaceClient(f.Handle, c.Device);
    f.Settle();
    const std::string what = std::string("placed by the system, ") + c.What;
    CheckEvents(f.Form, c.Told ? std::vector<std::string>{c.Told} : std::vector<std::string>{},
                what);
    if (!c.Told) f.Form.PaintAll();
    CheckWindow(f.Handle, f.Window, c.Device, what);
  }

  // The style's limits are logical: the window is held to twice them.
  TWindowStyle limits;
  limits.MinClient = {140, 60};
  limits.MaxClient = {200, 120};
  f.Window.SetStyle(limits);
  f.Settle();
  f.Form.Events.clear();
  struct TLimit {
    const char* What;
    TSize Asked, Got;
    const char* Told;
  };
  const TLimit kLimits[] = {
      {"below the minimum", {100, 50}, {280, 120}, "bounds 60,50 140x60"},
      {"above the maximum", {900, 700}, {400, 240}, "bounds 60,50 200x120"},
  };
  for (const TLimit& c : kLimits) {
    PlaceClient(f.Handle, TRect::FromBounds(120, 100, c.Asked.Width, c.Asked.Height));
    f.Settle();
    const std::string what = std::string("limits at 2x, ") + c.What;
    const TRect got = TRect::FromBounds(120, 100, c.Got.Width, c.Got.Height);
    CheckEvents(f.Form, {c.Told}, what);
    CheckWindow(f.Handle, f.Window, got, what);
  }
  f.Window.SetStyle({});
  f.Settle();
  f.Form.Events.clear();
  f.Window.SetBounds(TRect::FromBounds(60, 50, 150, 90));
  f.Settle();
  f.Form.Events.clear();
}

// The system telling the window of a new DPI with the rectangle it suggests: the form hears of
// the new scale with the surface as large as the client area it got, and of new logical bounds
// when that area holds another number of logical pixels; the icons follow the DPI.
void CheckDpiChanges(TFixture& f) {
  struct TCase {
    const char* What;
    UINT Dpi;
    TRect Suggested;  // the client area in device pixels the suggestion is made around
    double Scale;     // 0: the scale stays
    const char* Icons;
  };
  const TCase kCases[] = {
      {"to 144", 144, TRect::FromBounds(90, 75, 225, 135), 1.5, "48 24"},
      {"to 288, beyond the largest image", 288, TRect::FromBounds(180, 150, 450, 270), 3, "64 48"},
      {"back to 192", 192, TRect::FromBounds(120, 100, 300, 180), 2, "64 32"},
      {"to 200, the same scale", 200, TRect::FromBounds(120, 100, 300, 180), 0, "64 32"},
      {"back to 192 again", 192, TRect::FromBounds(120, 100, 300, 180), 0, "64 32"},
  };
  double scale = f.Window.WindowScale();
  TRect logical = TRect::FromBounds(60, 50, 150, 90);
  for (const TCase& c : kCases) {
    const std::string what = std::string("WM_DPICHANGED ") + c.What;
    // The frame at the new DPI may be thicker or thinner than the one the window has: the client
    // area it ends with is read back.
    RECT suggested = OuterAt(f.Handle, c.Suggested, c.Dpi);
    SendMessageW(f.Handle, WM_DPICHANGED, MAKEWPARAM(c.Dpi, c.Dpi),
                 reinterpret_cast<LPARAM>(&suggested));
    f.Settle();
    const TRect device = ClientOnScreen(f.Handle);
    std::vector<std::string> want;
    if (c.Scale != 0) {
      scale = c.Scale;
      want.push_back(ScaleText(scale) + " at " + std::to_string(device.Width()) + "x" +
                     std::to_string(device.Height()) + ", the window's " + ScaleText(scale));
    }
    auto up = [scale](int v) { return static_cast<int>(std::ceil(v / scale)); };
    const TRect now =
        TRect::FromBounds(up(device.Left), up(device.Top), up(device.Width()), up(device.Height()));
    if (now != logical) want.push_back("bounds " + Text(now));
    logical = now;
    CheckEvents(f.Form, want, what);
    Check(f.Window.WindowScale() == scale, what + ": the window's " + ScaleText(scale) + " (" +
                                               ScaleText(f.Window.WindowScale()) + ")");
    if (want.empty()) f.Form.PaintAll();
    CheckWindow(f.Handle, f.Window, device, what);
    const std::string icons = IconSides(f.Handle);
    Check(icons == c.Icons,
          what + ": the icons are " + c.Icons + " pixels wide (got " + icons + ")");
  }
}

}  // namespace

int main() {
  // As the manifest asks: the second version where the system has it, else the first.
  if (!SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2))
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
  if (!Check(GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext()) ==
                 DPI_AWARENESS_PER_MONITOR_AWARE,
             "the program is aware of each monitor's density"))
    return 1;
  Check(GetDpiForSystem() == 192,
        "the system's DPI is 192 (got " + std::to_string(GetDpiForSystem()) + ")");
  WNDCLASSW marker{};
  marker.lpfnWndProc = MarkerProc;
  marker.hInstance = GetModuleHandleW(nullptr);
  marker.lpszClassName = L"DpiCheckMarker";
  RegisterClassW(&marker);
  gMarker = CreateWindowExW(0, marker.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            marker.hInstance, nullptr);
  if (!gMarker) return Check(false, "cannot create the marker window"), 1;
  try {
    std::unique_ptr<TPlatform> platform = CreateDefaultPlatform();
    const TSize screen = platform->ScreenSize();
    Check(screen.Width == GetSystemMetrics(SM_CXSCREEN) / 2 &&
              screen.Height == GetSystemMetrics(SM_CYSCREEN) / 2,
          "the screen is half as large in logical pixels (got " + std::to_string(screen.Width) +
              "x" + std::to_string(screen.Height) + ")");
    TForm form;
    auto window = platform->OpenWindow(form, TRect::FromBounds(60, 50, 150, 90));
    form.Window = window.get();
    window->SetTitle("DpiCheck");
    const std::vector<TIconImage> icons = Icons();
    window->SetIcon(icons);
    Check(window->WindowScale() == 2,
          "the window's " + ScaleText(2) + " (got " + ScaleText(window->WindowScale()) + ")");
    form.PaintAll();
    window->Show();
    Settle(*platform, form);
    const HWND hwnd = FindWindowW(nullptr, L"DpiCheck");
    if (!Check(hwnd != nullptr, "the window is found by its title")) return 1;
    CheckEvents(form, {}, "shown");
    CheckWindow(hwnd, *window, TRect::FromBounds(120, 100, 300, 180), "shown");
    const std::string sides = IconSides(hwnd);
    Check(sides == "64 32", "the icons are 64 and 32 pixels wide (got " + sides + ")");

    // The form's own sizes, in logical pixels, are twice as large on the screen.
    window->SetBounds(TRect::FromBounds(70, 40, 125, 61));
    Settle(*platform, form);
    CheckEvents(form, {}, "the form's own resize");
    form.PaintAll();
    CheckWindow(hwnd, *window, TRect::FromBounds(140, 80, 250, 122), "the form's own resize");
    window->SetBounds(TRect::FromBounds(60, 50, 150, 90));
    Settle(*platform, form);
    form.PaintAll();

    TFixture f{*platform, form, *window, hwnd};
    CheckSystemSizes(f);
    CheckDpiChanges(f);
  } catch (const std::exception& e) {
    Check(false, std::string("exception: ") + e.what());
  }
  std::printf("%s\n", gFailures ? "FAILED" : "PASS");
  return gFailures ? 1 : 0;
}
