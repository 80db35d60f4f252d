// SPDX-License-Identifier: MIT
// The Win32 backend. Each framework window is one top-level window whose client area shows a
// 32-bit top-down DIB section: the framework paints into the section's bits, and a present or a
// WM_PAINT copies the rectangle asked for to the window. The buffer keeps the whole picture, so a
// WM_PAINT is answered from it without asking the framework to paint. ProcessEvents runs the
// thread's message queue; the window procedure turns pointer, key, focus and close messages into
// the framework's raw events, and a change of the system's colours into a paint of everything.
// Moves, resizes and show changes, whoever made them, are noted as they come (WM_MOVE, WM_SIZE)
// and reported once the messages before them are handled, so that a run of them is one report.
// The program is aware of each monitor's density (its manifest says so): the system's coordinates
// are device pixels, and a window's scale is its monitor's DPI over 96. The framework's bounds are
// logical; the section, presents, paints and the pointer are in device pixels. A window moved to
// a monitor of another density, or a density set anew, is answered with WM_DPICHANGED: the window
// takes the rectangle the system suggests, and the framework paints at the new scale.

#include "framework/platform.h"

#include <windows.h>
#include <windowsx.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cwchar>
#include <exception>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/dib.h"
#include "platform/win32/win32accessible.h"
#include "platform/win32/win32dpi.h"
#include "platform/win32/win32frame.h"
#include "platform/win32/win32icon.h"

namespace bp {

namespace {

constexpr wchar_t kWindowClass[] = L"BorderPanelForm";
// Posted to a window by itself: report what the window system did to it since it was last told.
constexpr UINT kReportMessage = WM_APP + 1;

std::string LastErrorText(const char* what) {
  const DWORD code = GetLastError();
  wchar_t* text = nullptr;
  FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = std::string(what) + ": error " + std::to_string(code);
  if (text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), n, nullptr, nullptr);
    LocalFree(text);
    while (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r' || utf8.back() == '.'))
      utf8.pop_back();
    message += " (" + utf8 + ")";
  }
  return message;
}

std::wstring Widen(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(n > 0 ? n : 0, L'\0');
  if (n > 0)
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

bool KeyDown(int vk) {
  return (GetKeyState(vk) & 0x8000) != 0;
}

// Shift, Ctrl, Alt and the left Windows key as the thread's key state holds them for the message
// being handled.
TShiftState Modifiers() {
  uint32_t s = 0;
  if (KeyDown(VK_SHIFT)) s |= ssShift;
  if (KeyDown(VK_CONTROL)) s |= ssCtrl;
  if (KeyDown(VK_MENU)) s |= ssAlt;
  if (KeyDown(VK_LWIN)) s |= ssMeta;
  return s;
}

TShiftState PointerShift(WPARAM keys) {
  uint32_t s = Modifiers().Bits();
  if (keys & MK_LBUTTON) s |= ssLeft;
  if (keys & MK_RBUTTON) s |= ssRight;
  if (keys & MK_MBUTTON) s |= ssMiddle;
  return s;
}

class TWin32Window;

class TWin32Platform final : public TPlatform {
 public:
  TWin32Platform();
  ~TWin32Platform() override;

  std::unique_ptr<TPlatformWindow> OpenWindow(IWindowEvents& events, const TRect& client) override;
  TSize ScreenSize() const override;
  uint32_t SystemColor(int index) const override;
  uint32_t DoubleClickTime() const override { return GetDoubleClickTime(); }
  int DoubleClickDistance() const override;
  // As the key message being handled found the keyboard, which is what a handler asks about.
  TShiftState KeyboardState() const override {
    return Modifiers().Bits() & (ssShift | ssCtrl | ssMeta);
  }
  bool ProcessEvents(bool wait) override;

 private:
  friend class TWin32Window;
  void SystemColorsChanged();

  HINSTANCE FInstance = nullptr;
  // The session's colours where GetSysColor does not follow them (see SystemColorsChanged).
  std::array<uint32_t, COLOR_MENUBAR + 1> FSessionColor{};
  std::array<bool, COLOR_MENUBAR + 1> FHasSessionColor{};
  // Events handed to the windows so far; a count, not a flag, as a handler may run a nested loop.
  uint64_t FDelivered = 0;
  bool FQuit = false;
  // What a window procedure could not do, raised from ProcessEvents once the message is handled:
  // an exception must not unwind through the system's frames.
  std::exception_ptr FError;
};

class TWin32Window final : public TPlatformWindow {
 public:
  TWin32Window(TWin32Platform& platform, IWindowEvents& events, const TRect& client);
  ~TWin32Window() override;

  void SetBounds(const TRect& client) override;
  void SetTitle(std::string_view utf8) override;
  void SetIcon(std::span<const TIconImage> images) override;
  void SetStyle(const TWindowStyle& style) override;
  void SetShowState(TWindowShow state) override;
  void Show() override;
  void Hide() override;
  bool Visible() const override { return FVisible; }
  TPixelBuffer& Surface() override { return FSurface; }
  double WindowScale() const override { return FScale; }
  void Present(const TRect& r) override;

  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  // The window being made: the system asks for its limits before WM_NCCREATE, to hold the size
  // it is made at to them.
  static inline TWin32Window* gCreating = nullptr;

 private:
  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);
  void ResizeSurface(int width, int height);
  void FreeSurface();
  // The client area on the screen in device pixels.
  TRect ClientOnScreen() const;
  void Place(const TRect& device, UINT flags);
  void MakeIcons();
  void FollowDpi(UINT dpi, const RECT& suggested);
  void Limit(MINMAXINFO& info) const;
  void NoteChange();
  void Report();
  void Blit(HDC dc, const RECT& r);
  void Pointer(TPointerEventKind kind, TMouseButton button, WPARAM wParam, LPARAM lParam);
  void Key(bool down, WPARAM wParam);
  char32_t TakeChar(WPARAM first);
  void Deliver() { ++FPlatform.FDelivered; }

  TWin32Platform& FPlatform;
  IWindowEvents& FEvents;
  HWND FWindow = nullptr;
  HDC FMemoryDC = nullptr;
  HBITMAP FSection = nullptr;
  HGDIOBJ FOldBitmap = nullptr;
  TPixelBuffer FSurface;
  HICON FBigIcon = nullptr;
  HICON FSmallIcon = nullptr;
  // The framework's icon, kept for making the icons anew at another DPI.
  std::vector<TIconImage> FIconImages;
  UINT FDpi = kBaseDpi;
  double FScale = 1.0;
  TWindowStyle FStyle;
  TStyleBits FBits = StyleBits(FStyle);
  // The client area on the screen as the framework knows it: the last it asked for or was told,
  // and the same in device pixels as the window had it then.
  TRect FClient;
  TRect FDeviceClient;
  // The show state the framework was last told of, and the one the window has or was asked for.
  TWindowShow FShowReported = TWindowShow::Normal;
  TWindowShow FShow = TWindowShow::Normal;
  bool FReportPending = false;
  bool FVisible = false;
  bool FTrackingLeave = false;
  wchar_t FHighSurrogate = 0;
};

// --- TWin32Platform ---

TWin32Platform::TWin32Platform() : FInstance(GetModuleHandleW(nullptr)) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = TWin32Window::WindowProc;
  wc.hInstance = FInstance;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.lpszClassName = kWindowClass;
  // No background brush: every client pixel comes from the buffer. No CS_DBLCLKS: the framework
  // counts clicks itself from the presses.
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    throw EPlatformError(LastErrorText("cannot register the window class"));
}

TWin32Platform::~TWin32Platform() {
  UnregisterClassW(kWindowClass, FInstance);
}

std::unique_ptr<TPlatformWindow> TWin32Platform::OpenWindow(IWindowEvents& events,
                                                            const TRect& client) {
  return std::make_unique<TWin32Window>(*this, events, client);
}

// In logical pixels at the system's DPI, the primary monitor's; a window that fits fits on it.
TSize TWin32Platform::ScreenSize() const {
  const double scale = ScaleOfDpi(SystemDpi());
  return {static_cast<int>(GetSystemMetrics(SM_CXSCREEN) / scale),
          static_cast<int>(GetSystemMetrics(SM_CYSCREEN) / scale)};
}

uint32_t TWin32Platform::SystemColor(int index) const {
  // GetSysColor answers 0x00BBGGRR, the framework's plain colour.
  if (index < 0 || index > COLOR_MENUBAR) return DefaultSystemColor(index);
  if (FHasSessionColor[static_cast<size_t>(index)])
    return FSessionColor[static_cast<size_t>(index)];
  return static_cast<uint32_t>(GetSysColor(index));
}

// Windows' GetSysColor answers the session's colours as they are now. Wine's answers those a
// process first read, for as long as it runs; the session's current ones Wine keeps in a
// volatile key of its own, named as the colours under "Control Panel\Colors" are. So under Wine
// a change is read from there. The registry functions are looked up only then, which keeps the
// program's imports those of every Windows.
void TWin32Platform::SystemColorsChanged() {
  using TRegGetValue = LSTATUS(WINAPI*)(HKEY, LPCWSTR, LPCWSTR, DWORD, LPDWORD, PVOID, LPDWORD);
  static const TRegGetValue regGetValue = []() -> TRegGetValue {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll || !GetProcAddress(ntdll, "wine_get_version")) return nullptr;
    const HMODULE advapi = LoadLibraryW(L"advapi32.dll");
    if (!advapi) return nullptr;
    return reinterpret_cast<TRegGetValue>(
        reinterpret_cast<void*>(GetProcAddress(advapi, "RegGetValueW")));
  }();
  if (!regGetValue) return;
  // clang-format off
  static constexpr const wchar_t* kNames[COLOR_MENUBAR + 1] = {
      L"Scrollbar", L"Background", L"ActiveTitle", L"InactiveTitle",              // 0 to 3
      L"Menu", L"Window", L"WindowFrame", L"MenuText",                            // 4 to 7
      L"WindowText", L"TitleText", L"ActiveBorder", L"InactiveBorder",            // 8 to 11
      L"AppWorkSpace", L"Hilight", L"HilightText", L"ButtonFace",                 // 12 to 15
      L"ButtonShadow", L"GrayText", L"ButtonText", L"InactiveTitleText",          // 16 to 19
      L"ButtonHilight", L"ButtonDkShadow", L"ButtonLight", L"InfoText",           // 20 to 23
      L"InfoWindow", L"ButtonAlternateFace", L"HotTrackingColor",                 // 24 to 26
      L"GradientActiveTitle", L"GradientInactiveTitle", L"MenuHilight", L"MenuBar"};  // 27 to 30
  // clang-format on
  for (size_t i = 0; i < std::size(kNames); ++i) {
    wchar_t text[32] = {};
    DWORD size = sizeof text - sizeof text[0];
    unsigned r = 0, g = 0, b = 0;
    if (regGetValue(HKEY_CURRENT_USER,
                    L"Software\\Wine\\Temporary System Parameters\\Control Panel\\Colors",
                    kNames[i], RRF_RT_REG_SZ, nullptr, text, &size) == ERROR_SUCCESS &&
        swscanf(text, L"%u %u %u", &r, &g, &b) == 3 && r < 256 && g < 256 && b < 256) {
      FSessionColor[i] = r | g << 8 | b << 16;
      FHasSessionColor[i] = true;
    }
  }
}

// Windows gives the size of a rectangle centred on the first press, in device pixels at the
// system's DPI; the framework takes the largest distance along either axis, in logical pixels.
int TWin32Platform::DoubleClickDistance() const {
  const int device = std::max(GetSystemMetrics(SM_CXDOUBLECLK), GetSystemMetrics(SM_CYDOUBLECLK));
  return std::max(1, static_cast<int>(device / 2 / ScaleOfDpi(SystemDpi())));
}

bool TWin32Platform::ProcessEvents(bool wait) {
  const uint64_t before = FDelivered;
  for (;;) {
    MSG msg;
    // Sent messages are handled inside PeekMessage too, so they count as delivered.
    while (!FQuit && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        FQuit = true;
        break;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      if (FError) std::rethrow_exception(std::exchange(FError, nullptr));
    }
    if (FQuit) return false;
    if (!wait || FDelivered != before) return true;
    // The queue is empty here, so WaitMessage returns with the next message.
    WaitMessage();
  }
}

// --- TWin32Window ---

TWin32Window::TWin32Window(TWin32Platform& platform, IWindowEvents& events, const TRect& requested)
    : FPlatform(platform), FEvents(events) {
  const TRect client = LimitWindowArea(requested);
  FMemoryDC = CreateCompatibleDC(nullptr);
  if (!FMemoryDC) throw EPlatformError(LastErrorText("cannot create a memory device context"));
  // Known before the window exists, so that the moves and sizes of its creation are not news. It
  // is made at the system's DPI; on a monitor of another, it takes that one's size at once.
  FDpi = SystemDpi();
  FScale = ScaleOfDpi(FDpi);
  FClient = client;
  FDeviceClient = DeviceRect(client, FScale);
  const RECT outer = OuterRect(FBits, FDeviceClient, FDpi);
  gCreating = this;
  FWindow = CreateWindowExW(FBits.ExStyle, kWindowClass, L"", FBits.Style, outer.left, outer.top,
                            outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                            platform.FInstance, this);
  gCreating = nullptr;
  if (!FWindow) {
    const std::string why = LastErrorText("cannot create a window");
    DeleteDC(FMemoryDC);
    throw EPlatformError(why);
  }
  try {
    if (const UINT dpi = WindowDpi(FWindow); dpi != FDpi) {
      FDpi = dpi;
      FScale = ScaleOfDpi(dpi);
      FDeviceClient = DeviceRect(client, FScale);
      Place(FDeviceClient, 0);
    }
    ResizeSurface(FDeviceClient.Width(), FDeviceClient.Height());
  } catch (...) {
    SetWindowLongPtrW(FWindow, GWLP_USERDATA, 0);
    DestroyWindow(FWindow);
    DeleteDC(FMemoryDC);
    throw;
  }
}

TWin32Window::~TWin32Window() {
  // Messages sent while the window goes (WM_DESTROY, focus changes) no longer reach this object.
  SetWindowLongPtrW(FWindow, GWLP_USERDATA, 0);
  DestroyWindow(FWindow);
  FreeSurface();
  DeleteDC(FMemoryDC);
  if (FBigIcon) DestroyIcon(FBigIcon);
  if (FSmallIcon) DestroyIcon(FSmallIcon);
}

// A new section of the size, holding the old one's picture where both reach (the rest is black);
// the old section is freed once the new one has taken its place in the memory context. On
// failure the old section stays.
void TWin32Window::ResizeSurface(int width, int height) {
  if (width <= 0 || height <= 0) {
    FreeSurface();
    return;
  }
  void* bits = nullptr;
  HBITMAP section = CreateSection(width, height, &bits);
  if (!section) throw EPlatformError(LastErrorText(SurfaceAllocationError(width, height).c_str()));
  const TPixelBuffer next{static_cast<uint32_t*>(bits), width, height, width};
  // GDI may still be reading the old section for a blit it has queued.
  GdiFlush();
  const int keptWidth = std::min(width, FSurface.Width);
  for (int y = 0; y < std::min(height, FSurface.Height); ++y)
    std::memcpy(next.Row(y), FSurface.Row(y), static_cast<size_t>(keptWidth) * 4);
  const HGDIOBJ previous = SelectObject(FMemoryDC, section);
  if (FSection)
    DeleteObject(FSection);
  else
    FOldBitmap = previous;
  FSection = section;
  FSurface = next;
}

void TWin32Window::FreeSurface() {
  if (FSection) {
    GdiFlush();
    SelectObject(FMemoryDC, FOldBitmap);
    DeleteObject(FSection);
    FSection = nullptr;
  }
  FSurface = {};
}

// The window placed around a client area of device pixels.
void TWin32Window::Place(const TRect& device, UINT flags) {
  const RECT outer = OuterRect(FBits, device, FDpi);
  SetWindowPos(FWindow, nullptr, outer.left, outer.top, outer.right - outer.left,
               outer.bottom - outer.top, flags | SWP_NOZORDER | SWP_NOACTIVATE);
}

TRect TWin32Window::ClientOnScreen() const {
  RECT r{};
  GetClientRect(FWindow, &r);
  POINT origin{0, 0};
  ClientToScreen(FWindow, &origin);
  return TRect::FromBounds(origin.x, origin.y, r.right, r.bottom);
}

// The surface first, so that a size it cannot have leaves the window as it was. Where the
// system gives another size (its limits), that is reported as any other resize.
void TWin32Window::SetBounds(const TRect& requested) {
  const TRect client = LimitWindowArea(requested);
  const TRect device = DeviceRect(client, FScale);
  if (device.Width() != FSurface.Width || device.Height() != FSurface.Height)
    ResizeSurface(device.Width(), device.Height());
  FClient = client;
  FDeviceClient = device;
  Place(device, 0);
}

// The client area keeps its place and size while the frame around it changes; the system then
// holds it to the new limits.
void TWin32Window::SetStyle(const TWindowStyle& style) {
  if (style == FStyle) return;
  FStyle = style;
  const TStyleBits bits = StyleBits(style);
  if (bits != FBits) {
    FBits = bits;
    const LONG_PTR state = GetWindowLongPtrW(FWindow, GWL_STYLE) &
                           (WS_VISIBLE | WS_DISABLED | WS_MINIMIZE | WS_MAXIMIZE);
    SetWindowLongPtrW(FWindow, GWL_STYLE, static_cast<LONG_PTR>(bits.Style) | state);
    SetWindowLongPtrW(FWindow, GWL_EXSTYLE, static_cast<LONG_PTR>(bits.ExStyle));
  }
  constexpr UINT kFlags = SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE;
  if (IsIconic(FWindow) || IsZoomed(FWindow)) {
    SetWindowPos(FWindow, nullptr, 0, 0, 0, 0, kFlags | SWP_NOMOVE | SWP_NOSIZE);
    return;
  }
  Place(ClientOnScreen(), kFlags);
}

// A hidden window takes the state when it is shown.
void TWin32Window::SetShowState(TWindowShow state) {
  FShow = state;
  if (!FVisible) return;
  ShowWindow(FWindow, state == TWindowShow::Minimized   ? SW_MINIMIZE
                      : state == TWindowShow::Maximized ? SW_MAXIMIZE
                                                        : SW_SHOWNORMAL);
}

// The style's limits are on the client area in logical pixels, the system's on the whole window
// in device pixels. The system's
// minimum stays (room for the caption's buttons); its maximum, the size of the screen, gives way
// to the largest side a window can have, which the framework allows a form.
void TWin32Window::Limit(MINMAXINFO& info) const {
  const auto side = [this](int n) {
    return std::clamp(ToDevice(std::clamp(n, 0, kMaxWindowSide), FScale), 0, kMaxWindowSide);
  };
  const TSize least{side(FStyle.MinClient.Width), side(FStyle.MinClient.Height)};
  // A maximum below the minimum gives way to it.
  const TSize most{FStyle.MaxClient.Width > 0 ? std::max(side(FStyle.MaxClient.Width), least.Width)
                                              : kMaxWindowSide,
                   FStyle.MaxClient.Height > 0
                       ? std::max(side(FStyle.MaxClient.Height), least.Height)
                       : kMaxWindowSide};
  const RECT low = OuterRect(FBits, {0, 0, least.Width, least.Height}, FDpi);
  const RECT high = OuterRect(FBits, {0, 0, most.Width, most.Height}, FDpi);
  if (least.Width > 0)
    info.ptMinTrackSize.x = std::max<LONG>(info.ptMinTrackSize.x, low.right - low.left);
  if (least.Height > 0)
    info.ptMinTrackSize.y = std::max<LONG>(info.ptMinTrackSize.y, low.bottom - low.top);
  info.ptMaxTrackSize.x = std::max(high.right - high.left, info.ptMinTrackSize.x);
  info.ptMaxTrackSize.y = std::max(high.bottom - high.top, info.ptMinTrackSize.y);
  // Maximised, the window fills the work area, or as much of it as its maximum allows.
  info.ptMaxSize.x = std::min(info.ptMaxSize.x, info.ptMaxTrackSize.x);
  info.ptMaxSize.y = std::min(info.ptMaxSize.y, info.ptMaxTrackSize.y);
}

void TWin32Window::NoteChange() {
  if (FReportPending) return;
  FReportPending = PostMessageW(FWindow, kReportMessage, 0, 0) != FALSE;
}

// One change a message: a new show state first, then, from a message posted again, the bounds.
// Nothing is touched after the framework is called, as it may free this window.
void TWin32Window::Report() {
  FReportPending = false;
  const TWindowShow show = IsIconic(FWindow)   ? TWindowShow::Minimized
                           : IsZoomed(FWindow) ? TWindowShow::Maximized
                                               : TWindowShow::Normal;
  // A minimised window keeps the bounds it had.
  const TRect device = show == TWindowShow::Minimized ? FDeviceClient : ClientOnScreen();
  if (show != FShowReported) {
    FShowReported = FShow = show;
    if (device != FDeviceClient) NoteChange();
    Deliver();
    FEvents.ShowStateEvent(show);
    return;
  }
  if (device == FDeviceClient) return;
  if (device.Width() != FSurface.Width || device.Height() != FSurface.Height) {
    try {
      ResizeSurface(device.Width(), device.Height());
    } catch (...) {
      FPlatform.FError = std::current_exception();
      return;
    }
  }
  FDeviceClient = device;
  // A device pixel more or less may leave the logical size as it was: the surface has the new
  // size, and the framework has nothing new to lay out.
  const TRect client = LogicalRect(device, FScale);
  if (client == FClient) return;
  FClient = client;
  Deliver();
  FEvents.BoundsEvent(client);
}

void TWin32Window::SetTitle(std::string_view utf8) {
  SetWindowTextW(FWindow, Widen(utf8).c_str());
}

void TWin32Window::SetIcon(std::span<const TIconImage> images) {
  FIconImages.assign(images.begin(), images.end());
  MakeIcons();
}

// The images that suit the icon sizes at the window's DPI.
void TWin32Window::MakeIcons() {
  if (FIconImages.empty() && !FBigIcon && !FSmallIcon) return;
  HICON big = nullptr, small = nullptr;
  if (const TIconImage* image = PickImage(FIconImages, SystemMetricForDpi(SM_CXICON, FDpi)))
    big = CreateIconFrom(*image);
  if (const TIconImage* image = PickImage(FIconImages, SystemMetricForDpi(SM_CXSMICON, FDpi)))
    small = CreateIconFrom(*image);
  SendMessageW(FWindow, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  SendMessageW(FWindow, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
  // The window no longer shows the icons it had.
  if (FBigIcon) DestroyIcon(FBigIcon);
  if (FSmallIcon) DestroyIcon(FSmallIcon);
  FBigIcon = big;
  FSmallIcon = small;
}

// A window asked to come up maximised or minimised is shown first and then changed, as a shown
// one is: Wine maps a hidden window maximised by ShowWindow at its normal size, and leaves it
// there marked maximised.
void TWin32Window::Show() {
  const bool shown = IsWindowVisible(FWindow) != FALSE;
  ShowWindow(FWindow, SW_SHOWNORMAL);
  FVisible = true;
  if (!shown && FShow != TWindowShow::Normal) SetShowState(FShow);
}

void TWin32Window::Hide() {
  ShowWindow(FWindow, SW_HIDE);
  FVisible = false;
}

// The window takes the rectangle the system suggests for the new DPI, which keeps its logical size
// where the frame allows; the surface gets the new client area's size before the framework hears
// of the scale, and a logical size or place that changed with it is reported as any other.
void TWin32Window::FollowDpi(UINT dpi, const RECT& suggested) {
  if (dpi == 0) return;
  const double before = FScale;
  FDpi = dpi;
  FScale = ScaleOfDpi(dpi);
  MakeIcons();
  const bool iconic = IsIconic(FWindow) != FALSE;
  if (!iconic)
    SetWindowPos(FWindow, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  if (FScale == before) return;
  const TRect device = iconic ? DeviceRect(FClient, FScale) : ClientOnScreen();
  try {
    ResizeSurface(device.Width(), device.Height());
  } catch (...) {
    FPlatform.FError = std::current_exception();
    return;
  }
  // Not yet reported at this scale: the next report compares the logical bounds.
  FDeviceClient = {};
  NoteChange();
  Deliver();
  FEvents.ScaleEvent(FScale);
}

void TWin32Window::Blit(HDC dc, const RECT& r) {
  const TRect c =
      TRect{r.left, r.top, r.right, r.bottom}.Intersect({0, 0, FSurface.Width, FSurface.Height});
  if (c.IsEmpty() || !FSection) return;
  BitBlt(dc, c.Left, c.Top, c.Width(), c.Height(), FMemoryDC, c.Left, c.Top, SRCCOPY);
}

void TWin32Window::Present(const TRect& r) {
  if (!FVisible) return;  // shown later, and then painted from the buffer
  if (HDC dc = GetDC(FWindow)) {
    Blit(dc, RECT{r.Left, r.Top, r.Right, r.Bottom});
    ReleaseDC(FWindow, dc);
  }
  GdiFlush();
}

LRESULT CALLBACK TWin32Window::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    auto* self = static_cast<TWin32Window*>(create->lpCreateParams);
    self->FWindow = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<TWin32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self && msg == WM_GETMINMAXINFO && gCreating) {
    gCreating->Limit(*reinterpret_cast<MINMAXINFO*>(lParam));
    return 0;
  }
  if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
  return self->Handle(msg, wParam, lParam);
}

// The framework's handlers may destroy this window: nothing touches a member after calling one.
LRESULT TWin32Window::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  const HWND hwnd = FWindow;
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel
    case WM_PAINT: {
      PAINTSTRUCT ps;
      if (HDC dc = BeginPaint(hwnd, &ps)) {
        Blit(dc, ps.rcPaint);
        EndPaint(hwnd, &ps);
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (!FTrackingLeave) {
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd, 0};
        FTrackingLeave = TrackMouseEvent(&track) != FALSE;
      }
      Pointer(TPointerEventKind::Move, mbLeft, wParam, lParam);
      return 0;
    case WM_MOUSELEAVE:
      FTrackingLeave = false;
      Deliver();
      FEvents.PointerEvent({TPointerEventKind::Leave, -1, -1, mbLeft,
                            static_cast<uint32_t>(GetMessageTime()), PointerShift(0)});
      return 0;
    case WM_LBUTTONDOWN:
      Pointer(TPointerEventKind::Down, mbLeft, wParam, lParam);
      return 0;
    case WM_RBUTTONDOWN:
      Pointer(TPointerEventKind::Down, mbRight, wParam, lParam);
      return 0;
    case WM_MBUTTONDOWN:
      Pointer(TPointerEventKind::Down, mbMiddle, wParam, lParam);
      return 0;
    case WM_LBUTTONUP:
      Pointer(TPointerEventKind::Up, mbLeft, wParam, lParam);
      return 0;
    case WM_RBUTTONUP:
      Pointer(TPointerEventKind::Up, mbRight, wParam, lParam);
      return 0;
    case WM_MBUTTONUP:
      Pointer(TPointerEventKind::Up, mbMiddle, wParam, lParam);
      return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
      Key(msg == WM_KEYDOWN, wParam);
      return 0;
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      // Reported, and then left to the system too: Alt+F4 closes, Alt+Space opens the menu.
      Key(msg == WM_SYSKEYDOWN, wParam);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_CHAR: {
      // A character without a key of its own (an input method's, or the rest of a key's).
      const char32_t c = TakeChar(wParam);
      if (c == 0) return 0;
      Deliver();
      FEvents.KeyEvent({true, 0, c, Modifiers()});
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      Deliver();
      FEvents.FocusEvent(msg == WM_SETFOCUS);
      return 0;
    case WM_SYSCOLORCHANGE:
    case WM_SETTINGCHANGE:
    case WM_THEMECHANGED: {
      // Every paint asks the system for its colours (SystemColor), so a new scheme needs only a
      // paint of everything. The buffer then holds the new look, which is what a restore or any
      // later WM_PAINT shows.
      FPlatform.SystemColorsChanged();
      Deliver();
      FEvents.RepaintEvent();
      return msg == WM_SYSCOLORCHANGE ? 0 : DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    case WM_GETMINMAXINFO:
      Limit(*reinterpret_cast<MINMAXINFO*>(lParam));
      return 0;
    case WM_MOVE:
    case WM_SIZE:
      NoteChange();
      return 0;
    case kReportMessage:
      Report();
      return 0;
    case WM_DPICHANGED:
      FollowDpi(LOWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_GETOBJECT:
      return AnswerGetObject(hwnd, *this, wParam, lParam);
    case kAccessibleRequest:
      Deliver();
      DoAccessibleRequest(wParam, lParam);
      return 0;
    case WM_CLOSE:
      // The form decides; the window goes when the framework frees it.
      Deliver();
      FEvents.CloseRequest();
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

void TWin32Window::Pointer(TPointerEventKind kind, TMouseButton button, WPARAM wParam,
                           LPARAM lParam) {
  // Like an X pointer grab: while a button is held, the window keeps the pointer and its release
  // arrives here wherever it happens.
  if (kind == TPointerEventKind::Down) SetCapture(FWindow);
  if (kind == TPointerEventKind::Up && (wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0)
    ReleaseCapture();
  Deliver();
  FEvents.PointerEvent({kind, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), button,
                        static_cast<uint32_t>(GetMessageTime()), PointerShift(wParam)});
}

// The character of a WM_CHAR, with the second half of a surrogate pair joined to the first; 0
// while only the first half has come.
char32_t TWin32Window::TakeChar(WPARAM unit) {
  const auto u = static_cast<wchar_t>(unit);
  if (u >= 0xD800 && u < 0xDC00) {
    FHighSurrogate = u;
    return 0;
  }
  if (u >= 0xDC00 && u < 0xE000) {
    const wchar_t high = FHighSurrogate;
    FHighSurrogate = 0;
    if (high == 0) return 0xFFFD;
    return 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) + (u - 0xDC00);
  }
  FHighSurrogate = 0;
  return u;
}

void TWin32Window::Key(bool down, WPARAM wParam) {
  TKeyEvent e{down, static_cast<uint16_t>(wParam), 0, Modifiers()};
  if (down) {
    // TranslateMessage has queued the key's character, if it makes one, ahead of all else.
    MSG next;
    while (e.Char == 0 && PeekMessageW(&next, FWindow, WM_CHAR, WM_CHAR, PM_REMOVE))
      e.Char = TakeChar(next.wParam);
  }
  Deliver();
  FEvents.KeyEvent(e);
}

}  // namespace

std::unique_ptr<TPlatform> CreateDefaultPlatform() {
  return std::make_unique<TWin32Platform>();
}

}  // namespace bp
