// SPDX-License-Identifier: MIT
// The Win32 backend's windows as the window system moves, resizes, maximises and frames them,
// run under Wine by tests/windows_resize.sh. A small form of its own stands in for the framework's:
// it records what the backend reports, and on a new size paints only the part that became visible,
// keeping a copy of the picture the window must show; the window's pixels are read back from its
// device context and compared with that copy exactly.
//
// Prints a line for each check and exits 0 when all pass, 1 otherwise.
#include "framework/platform.h"

#include <windows.h>

#include <algorithm>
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

// Any state other than the two named reads as "normal". The expected lists in the checks spell
// these same words out, so a change here must be made there too.
std::string Text(TWindowShow s) {
  return s == TWindowShow::Minimized   ? "minimised"
         : s == TWindowShow::Maximized ? "maximised"
                                       : "normal";
}

// A separator goes in only once something has been written, and an empty list reads "nothing", so
// a failed check still prints a readable line.
std::string Join(const std::vector<std::string>& items) {
  std::string s;
  for (const std::string& item : items)
    s += (s.empty() ? "" : "; ") + item;
  return s.empty() ? "nothing" : s;
}

// A pixel of the picture painted at generation g: every generation and every place differ.
uint32_t Colour(int x, int y, int g) {
  // Colour(1, 2, 0) is 0x030A03: red 1 * 3, green 2 * 5, blue 1 ^ 2. The top byte stays zero,
  // which is why CheckPicture masks it off the pixels it reads back. One generation on, red moves
  // by 71 and green by 29, so a stale pixel cannot pass for a fresh one.
  return static_cast<uint32_t>((x * 3 + g * 71) & 0xFF) << 16 |
         static_cast<uint32_t>((y * 5 + g * 29) & 0xFF) << 8 |
         static_cast<uint32_t>((x ^ y) & 0xFF);
}

// The form's side. Reports are kept as text in the order they came.
class TForm final : public IWindowEvents {
 public:
  // Not owned. It can only be set once OpenWindow has returned, since that call already needs the
  // form, and it must be set before Start or any bounds report, as both paint through it.
  TPlatformWindow* Window = nullptr;
  std::vector<std::string> Events;
  int Calls = 0;  // of any kind, for telling when the reports have stopped
  // Stays set until CheckEvents clears it, so one bad report among several is not hidden by a good
  // one after it.
  bool WrongSurface = false;

  // The form's own resize, as the framework makes one: the window, then the new part painted.
  void SetBounds(const TRect& client) {
    // The window goes first because Follow paints into its surface, which must have the new size
    // by then. If limits give the window another size, a later BoundsEvent brings the picture back
    // in step.
    Window->SetBounds(client);
    Follow(client);
  }
  void PaintAll() {
    Paint({0, 0, FWidth, FHeight});
    Window->Present({0, 0, FWidth, FHeight});
  }
  void Start(const TRect& client) {
    // Needs Window set and runs once, before the first Settle. It takes the size directly instead
    // of going through Follow, so the whole picture is painted at generation 0.
    FWidth = client.Width();
    FHeight = client.Height();
    FPicture.assign(static_cast<size_t>(FWidth) * FHeight, 0);
    PaintAll();
  }
  const std::vector<uint32_t>& Picture() const { return FPicture; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }

  void PointerEvent(const TPointerEvent&) override { ++Calls; }
  void KeyEvent(const TKeyEvent&) override { ++Calls; }
  // Only counted: nothing is painted or presented again here. Whatever uncovers part of the
  // window, its pixels must come back without the form's help for CheckPicture to pass.
  void ExposeEvent(const TRect&) override { ++Calls; }
  void FocusEvent(bool) override { ++Calls; }
  void CloseRequest() override { ++Calls; }
  void BoundsEvent(const TRect& client) override {
    ++Calls;
    Events.push_back("bounds " + Text(client));
    const TPixelBuffer& s = Window->Surface();
    // Tested before Follow paints, because the surface must already have the new size when the
    // report arrives, not some time afterwards.
    if (s.Width != client.Width() || s.Height != client.Height()) WrongSurface = true;
    Follow(client);
  }
  void ShowStateEvent(TWindowShow state) override {
    ++Calls;
    Events.push_back(Text(state));
  }

 private:
  // The picture keeps what both sizes hold; what became visible is painted and presented.
  void Follow(const TRect& client) {
    // Growing from 240x160 to 360x260 keeps the old 240x160 corner and paints two strips that do
    // not overlap: right {240, 0, 360, 260} and below {0, 160, 240, 260}.
    const int w = client.Width(), h = client.Height();
    std::vector<uint32_t> next(static_cast<size_t>(w) * h, 0);
    // Only the part common to both sizes is copied. The two buffers have different row lengths, so
    // each index uses its own width.
    for (int y = 0; y < std::min(h, FHeight); ++y)
      for (int x = 0; x < std::min(w, FWidth); ++x)
        next[static_cast<size_t>(y) * w + x] = FPicture[static_cast<size_t>(y) * FWidth + x];
    // The old size is saved because the fields must change before painting: Paint uses FWidth as
    // the row length of the new picture.
    const int oldWidth = FWidth, oldHeight = FHeight;
    FPicture.swap(next);
    FWidth = w;
    FHeight = h;
    // A new generation for each size makes the fresh strips differ from what was kept, so pixels
    // left over or moved to the wrong place show up as wrong.
    ++FGeneration;
    const TRect right{oldWidth, 0, w, h}, below{0, oldHeight, std::min(oldWidth, w), h};
    for (const TRect& r : {right, below}) {
      // A side that did not grow gives an empty or inverted strip. From 170x240 to 120x300, right
      // is {170, 0, 120, 300} and is dropped, while below is {0, 240, 120, 300}. After a plain
      // move both are dropped and nothing is presented.
      if (r.IsEmpty()) continue;
      Paint(r);
      Window->Present(r);
    }
  }
  // The rectangle must lie within the picture, as writes to FPicture are not clipped.
  void Paint(const TRect& r) {
    const TPixelBuffer& s = Window->Surface();
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) {
        const uint32_t c = Colour(x, y, FGeneration);
        FPicture[static_cast<size_t>(y) * FWidth + x] = c;
        // The surface can be smaller than the picture for a while: when the form asks for a width
        // of 500 and the limits allow 400, the picture takes all 500 columns and the surface only
        // those it has.
        if (x < s.Width && y < s.Height) s.At(x, y) = c;
      }
  }

  int FWidth = 0, FHeight = 0, FGeneration = 0;
  std::vector<uint32_t> FPicture;
};

using windows_test::gMarker;
using windows_test::MarkerProc;

// TFixture calls this one as ::Settle, since its own member of that name hides it there.
void Settle(TPlatform& platform, TForm& form) {
  windows_test::Settle(platform, form);
}

using windows_test::ClientOnScreen;

// The window system's own resize: the whole window placed around the client area asked for.
void PlaceClient(HWND hwnd, const TRect& client) {
  // AdjustWindowRectEx grows the rectangle in place by the frame that these styles imply. They are
  // read from the window on each call because SetStyle can change them between calls. FALSE means
  // there is no menu bar to allow for.
  RECT r{client.Left, client.Top, client.Right, client.Bottom};
  AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)));
  // With SWP_NOZORDER the null insert-after handle is ignored, so the stacking order stays as it
  // was.
  SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

// The window's client area as its device context holds it, against the form's picture.
void CheckPicture(HWND hwnd, const TForm& form, const std::string& what) {
  // A difference in size ends the check at once: the loops below index the picture by window
  // coordinates and could run past its end.
  const TRect client = ClientOnScreen(hwnd);
  if (!Check(client.Width() == form.Width() && client.Height() == form.Height(),
             what + ": the client area is " + std::to_string(client.Width()) + "x" +
                 std::to_string(client.Height()) + " as the form's picture (" +
                 std::to_string(form.Width()) + "x" + std::to_string(form.Height()) + ")"))
    return;
  // What lies beyond the screen has no pixels to read back.
  const TRect seen =
      client.Intersect({0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
  // Measured from the client's own corner, so (x, y) means the same place in both pictures. On a
  // 1024x768 screen a 1600x1000 client at the origin is compared over 1024x768, while stride stays
  // 1600.
  const int w = seen.Right - client.Left, h = seen.Bottom - client.Top, stride = form.Width();
  HDC window = GetDC(hwnd);
  HDC memory = CreateCompatibleDC(window);
  void* bits = nullptr;
  HBITMAP section = CreateSection(w, h, &bits);
  const HGDIOBJ old = SelectObject(memory, section);
  BitBlt(memory, 0, 0, w, h, window, 0, 0, SRCCOPY);
  // GDI may batch its drawing, so the copy has to be finished before the section's memory is read
  // directly.
  GdiFlush();
  const auto* got = static_cast<const uint32_t*>(bits);
  long wrong = 0;
  std::string first;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The fourth byte of a 32-bit GDI pixel carries no colour and may hold anything.
      const uint32_t a = got[static_cast<size_t>(y) * w + x] & 0xFFFFFF;
      const uint32_t b = form.Picture()[static_cast<size_t>(y) * stride + x];
      if (a == b) continue;
      // Every wrong pixel is counted, but only the first three are described, which keeps the line
      // short when the whole window is off.
      if (wrong++ < 3) {
        char line[80];
        std::snprintf(line, sizeof line, " (%d,%d) is %06X, expected %06X;", x, y, a, b);
        first += line;
      }
    }
  // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
  // back in first.
  SelectObject(memory, old);
  DeleteObject(section);
  DeleteDC(memory);
  ReleaseDC(hwnd, window);
  Check(wrong == 0, what + ": the window shows the form's picture exactly" +
                        (wrong ? " - " + std::to_string(wrong) + " pixels wrong:" + first : ""));
}

// What the form was told since the last call, against what it should have been.
void CheckEvents(TForm& form, const std::vector<std::string>& want, const std::string& what) {
  // The lists must match in order and number, so a repeated or extra report fails just as a
  // missing one does.
  Check(form.Events == want,
        what + ": the form is told " + Join(want) + " (got " + Join(form.Events) + ")");
  Check(!form.WrongSurface, what + ": the surface has the new size when the form is told");
  // Cleared whether or not the check passed, so that one failure does not carry over into the next
  // check.
  form.Events.clear();
  form.WrongSurface = false;
}

// Must give exactly the text that BoundsEvent records, as the two are compared as strings.
std::string BoundsOf(const TRect& r) {
  return "bounds " + Text(r);
}

// Refers to the platform and the form without owning them, so both must outlive it.
struct TFixture {
  TPlatform& Platform;
  TForm& Form;
  HWND Window;

  void Settle() { ::Settle(Platform, Form); }
  // The window system places the client area; the form hears of it once, painted.
  void Place(const TRect& asked, const TRect& want, const std::string& what) {
    // Exactly one report is expected, so the place asked for must differ from where the window
    // already is.
    PlaceClient(Window, asked);
    Settle();
    CheckEvents(Form, {BoundsOf(want)}, what);
    CheckPicture(Window, Form, what);
  }
};

void CheckResizes(TFixture& f) {
  struct TCase {
    const char* What;
    TRect Client;
  };
  // Each row starts from the bounds the row before it left. Together they grow and shrink each
  // side alone and both at once, with and without a move.
  const TCase kCases[] = {
      {"grown on both sides", TRect::FromBounds(100, 80, 360, 260)},
      {"shrunk on both sides", TRect::FromBounds(100, 80, 160, 100)},
      {"wider only", TRect::FromBounds(100, 80, 300, 100)},
      {"taller and moved", TRect::FromBounds(130, 60, 300, 240)},
      {"narrower, taller, moved", TRect::FromBounds(90, 50, 120, 300)},
      {"back to the start", TRect::FromBounds(100, 80, 240, 160)},
  };
  for (const TCase& c : kCases)
    f.Place(c.Client, c.Client, std::string("SetWindowPos, ") + c.What);

  // A move keeps the surface: nothing of it is new.
  const uint32_t* data = f.Form.Window->Surface().Data;
  f.Place(TRect::FromBounds(150, 120, 240, 160), TRect::FromBounds(150, 120, 240, 160),
          "SetWindowPos, moved only");
  Check(f.Form.Window->Surface().Data == data, "a move keeps the surface it had");

  // Sizes handled before the form gets to its messages are one report, of the last.
  for (int i = 1; i <= 20; ++i)
    PlaceClient(f.Window, TRect::FromBounds(100 + i, 80, 200 + i * 9, 100 + i * 7));
  // No messages are pumped between the placements above, so all twenty are already done when the
  // form first gets to its reports.
  f.Settle();
  // The placement for i = 20: left 100 + 20, width 200 + 20 * 9, height 100 + 20 * 7.
  const TRect last = TRect::FromBounds(120, 80, 380, 240);
  CheckEvents(f.Form, {BoundsOf(last)}, "20 sizes in a row");
  CheckPicture(f.Window, f.Form, "20 sizes in a row");

  // The form's own sizes are not news to it, the largest a window may have included.
  struct TOwn {
    const char* What;
    TRect Client;
  };
  // The last row returns to the bounds the window was opened with, and the checks that follow
  // start from there.
  const TOwn kOwn[] = {
      {"the form's own resize", TRect::FromBounds(50, 40, 300, 200)},
      {"the form's own resize beyond the screen", TRect::FromBounds(0, 0, 1600, 1000)},
      {"the form's own resize back", TRect::FromBounds(100, 80, 240, 160)},
  };
  for (const TOwn& c : kOwn) {
    f.Form.SetBounds(c.Client);
    f.Settle();
    CheckEvents(f.Form, {}, c.What);
    Check(ClientOnScreen(f.Window) == c.Client, std::string(c.What) + ": the client area is " +
                                                    Text(c.Client) + " (got " +
                                                    Text(ClientOnScreen(f.Window)) + ")");
    CheckPicture(f.Window, f.Form, c.What);
  }
}

// A side left at zero has no limit: with a minimum of {250, 0}, a request for 100x100 gives
// 250x100.
TWindowStyle Limited(TSize least, TSize most) {
  TWindowStyle s;
  s.MinClient = least;
  s.MaxClient = most;
  return s;
}

void CheckLimits(TFixture& f) {
  const TRect start = ClientOnScreen(f.Window);
  struct TCase {
    const char* What;
    TWindowStyle Style;
    TSize Asked;
    TSize Got;
  };
  // Each side is limited by itself, so 100x500 becomes 200x300.
  const TWindowStyle limits = Limited({200, 120}, {400, 300});
  // Where the two contradict each other the minimum wins: both 50x50 and 500x400 end as 300x200.
  const TWindowStyle contrary = Limited({300, 200}, {100, 100});
  const TCase kCases[] = {
      {"below the minimum", limits, {100, 50}, {200, 120}},
      {"above the maximum", limits, {600, 500}, {400, 300}},
      {"between the limits", limits, {300, 200}, {300, 200}},
      {"narrow and tall", limits, {100, 500}, {200, 300}},
      {"a maximum below the minimum, asked less", contrary, {50, 50}, {300, 200}},
      {"a maximum below the minimum, asked more", contrary, {500, 400}, {300, 200}},
      {"a minimum only", Limited({250, 0}, {}), {100, 100}, {250, 100}},
      {"a maximum only", Limited({}, {0, 150}), {500, 400}, {500, 150}},
  };
  for (const TCase& c : kCases) {
    f.Form.Window->SetStyle(c.Style);
    f.Settle();
    // Setting the limits may itself resize the window. Those reports are dropped, so that only the
    // answer to PlaceClient is checked.
    f.Form.Events.clear();
    const TRect asked = TRect::FromBounds(start.Left, start.Top, c.Asked.Width, c.Asked.Height);
    const TRect got = TRect::FromBounds(start.Left, start.Top, c.Got.Width, c.Got.Height);
    const TRect before = ClientOnScreen(f.Window);
    PlaceClient(f.Window, asked);
    f.Settle();
    // No report is due when the window already has the size it ends up with. The second contrary
    // row is such a case: the row before left 300x200, and 500x400 is cut back to the same.
    CheckEvents(f.Form, before == got ? std::vector<std::string>{} : std::vector{BoundsOf(got)},
                std::string("limits, ") + c.What);
    Check(ClientOnScreen(f.Window) == got, std::string("limits, ") + c.What +
                                               ": the client area is " + Text(got) + " (got " +
                                               Text(ClientOnScreen(f.Window)) + ")");
    CheckPicture(f.Window, f.Form, std::string("limits, ") + c.What);
  }

  // The form asking beyond the limits hears of the size it got.
  f.Form.Window->SetStyle(limits);
  f.Settle();
  f.Form.Events.clear();
  // The width is cut from 500 to 400 and the height raised from 100 to 120. The form has by then
  // painted 500x100, so the report makes it drop 100 columns and paint 20 rows.
  f.Form.SetBounds(TRect::FromBounds(start.Left, start.Top, 500, 100));
  f.Settle();
  CheckEvents(f.Form, {BoundsOf(TRect::FromBounds(start.Left, start.Top, 400, 120))},
              "limits, the form's own resize beyond them");
  CheckPicture(f.Window, f.Form, "limits, the form's own resize beyond them");

  // Maximised, the window is as large as its maximum allows.
  const TRect normal = ClientOnScreen(f.Window);
  f.Form.Window->SetShowState(TWindowShow::Maximized);
  f.Settle();
  const TRect zoomed = ClientOnScreen(f.Window);
  // The state must be told before the bounds. The position is read from the window, since only the
  // size is fixed by the limits.
  CheckEvents(f.Form, {"maximised", BoundsOf(zoomed)}, "limits, maximised");
  Check(zoomed.Width() == 400 && zoomed.Height() == 300,
        "limits, maximised: the client area is 400x300 (got " + Text(zoomed) + ")");
  CheckPicture(f.Window, f.Form, "limits, maximised");
  f.Form.Window->SetShowState(TWindowShow::Normal);
  f.Settle();
  CheckEvents(f.Form, {"normal", BoundsOf(normal)}, "limits, restored");
  CheckPicture(f.Window, f.Form, "limits, restored");

  f.Form.Window->SetStyle({});
  f.Settle();
  // The reports caused by lifting the limits are not under test; Place then expects just its own.
  f.Form.Events.clear();
  f.Place(start, start, "limits lifted, back to the start");
}

void CheckShowStates(TFixture& f) {
  const TRect normal = ClientOnScreen(f.Window);
  struct TCase {
    const char* What;
    bool ByTheSystem;  // ShowWindow on the window, else the backend's SetShowState
    TWindowShow State;
    bool Zoomed, Iconic;
  };
  // The order matters: each row starts from the state the row before left, and the last leaves the
  // window normal for the checks after it.
  const TCase kCases[] = {
      {"SetShowState maximised", false, TWindowShow::Maximized, true, false},
      {"SetShowState normal", false, TWindowShow::Normal, false, false},
      {"ShowWindow maximised", true, TWindowShow::Maximized, true, false},
      {"ShowWindow restored", true, TWindowShow::Normal, false, false},
      {"SetShowState minimised", false, TWindowShow::Minimized, false, true},
      {"SetShowState normal from minimised", false, TWindowShow::Normal, false, false},
      {"ShowWindow minimised", true, TWindowShow::Minimized, false, true},
      {"ShowWindow restored from minimised", true, TWindowShow::Normal, false, false},
  };
  TWindowShow previous = TWindowShow::Normal;
  for (const TCase& c : kCases) {
    if (c.ByTheSystem)
      ShowWindow(f.Window, c.State == TWindowShow::Maximized   ? SW_MAXIMIZE
                           : c.State == TWindowShow::Minimized ? SW_MINIMIZE
                                                               : SW_RESTORE);
    else
      f.Form.Window->SetShowState(c.State);
    f.Settle();
    std::vector<std::string> want{Text(c.State)};
    const TRect now = ClientOnScreen(f.Window);
    // Minimised, the form keeps its bounds; maximised and back, it hears of each.
    if (c.State == TWindowShow::Maximized) {
      // The maximised bounds depend on the screen, so they are read from the window and only
      // required to be larger than the normal ones.
      want.push_back(BoundsOf(now));
      Check(now.Width() > normal.Width() && now.Height() > normal.Height(),
            std::string(c.What) + ": the client area " + Text(now) + " is larger than " +
                Text(normal));
    } else if (c.State == TWindowShow::Normal && previous == TWindowShow::Maximized) {
      want.push_back(BoundsOf(normal));
    }
    previous = c.State;
    CheckEvents(f.Form, want, c.What);
    // Both functions return any non-zero value for true, so they are compared with FALSE before
    // being matched against a bool.
    Check((IsZoomed(f.Window) != FALSE) == c.Zoomed && (IsIconic(f.Window) != FALSE) == c.Iconic,
          std::string(c.What) + ": the window is " + Text(c.State));
    if (c.State != TWindowShow::Minimized) {
      if (c.State == TWindowShow::Normal)
        Check(now == normal, std::string(c.What) + ": the client area is " + Text(normal) +
                                 " again (got " + Text(now) + ")");
      CheckPicture(f.Window, f.Form, c.What);
    }
  }
}

// Each frame asked for: its styles, what a press on the middle of its right edge would do, and
// the client area kept where it was.
void CheckFrames(TFixture& f) {
  struct TCase {
    const char* What;
    TWindowFrame Frame;
    bool SystemMenu, Minimize, Maximize;
    DWORD Style;    // of WS_POPUP, WS_CAPTION, WS_THICKFRAME, WS_SYSMENU and the two boxes
    DWORD ExStyle;  // of WS_EX_TOOLWINDOW and WS_EX_DLGMODALFRAME
    LRESULT Edge;   // WM_NCHITTEST on the right edge
  };
  // Only these bits are compared; others, such as WS_VISIBLE, may vary freely.
  constexpr DWORD kMask =
      WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  constexpr DWORD kExMask = WS_EX_TOOLWINDOW | WS_EX_DLGMODALFRAME;
  constexpr DWORD kCaption = WS_CAPTION | WS_SYSMENU;
  // The buttons expected are not always those asked for: "fixed" asks for a maximise box, but only
  // the sizeable frames are expected to have one.
  const TCase kCases[] = {
      {"fixed", TWindowFrame::Fixed, true, true, true, kCaption | WS_MINIMIZEBOX, 0, HTBORDER},
      {"fixed without buttons", TWindowFrame::Fixed, false, false, false, WS_CAPTION, 0, HTBORDER},
      {"sizeable", TWindowFrame::Sizeable, true, true, true,
       kCaption | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0, HTRIGHT},
      {"sizeable, no maximise", TWindowFrame::Sizeable, true, true, false,
       kCaption | WS_THICKFRAME | WS_MINIMIZEBOX, 0, HTRIGHT},
      {"dialog", TWindowFrame::Dialog, true, false, false, kCaption, WS_EX_DLGMODALFRAME, HTBORDER},
      {"tool", TWindowFrame::Tool, true, false, false, kCaption, WS_EX_TOOLWINDOW, HTBORDER},
      {"sizeable tool", TWindowFrame::SizeableTool, true, false, true,
       kCaption | WS_THICKFRAME | WS_MAXIMIZEBOX, WS_EX_TOOLWINDOW, HTRIGHT},
      {"none", TWindowFrame::NoFrame, true, true, false, WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX, 0,
       HTCLIENT},
      {"sizeable again", TWindowFrame::Sizeable, true, true, true,
       kCaption | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0, HTRIGHT},
  };
  // Read once before the loop, so a small drift adding up from frame to frame would be caught.
  const TRect client = ClientOnScreen(f.Window);
  for (const TCase& c : kCases) {
    TWindowStyle style;
    style.Frame = c.Frame;
    style.SystemMenu = c.SystemMenu;
    style.Minimize = c.Minimize;
    style.Maximize = c.Maximize;
    f.Form.Window->SetStyle(style);
    f.Settle();
    const std::string what = std::string("frame ") + c.What;
    const auto s = static_cast<DWORD>(GetWindowLongPtrW(f.Window, GWL_STYLE));
    const auto ex = static_cast<DWORD>(GetWindowLongPtrW(f.Window, GWL_EXSTYLE));
    char line[96];
    std::snprintf(line, sizeof line, ": styles %08lX %08lX (got %08lX %08lX)", c.Style, c.ExStyle,
                  s & kMask, ex & kExMask);
    Check((s & kMask) == c.Style && (ex & kExMask) == c.ExStyle, what + line);
    RECT outer{};
    GetWindowRect(f.Window, &outer);
    // The right of a window rectangle is exclusive, so right - 1 is its last column. Half way down
    // keeps clear of the caption and the corners, which give other answers. Without a frame the
    // client area reaches the edge, hence HTCLIENT.
    const LRESULT hit = SendMessageW(f.Window, WM_NCHITTEST, 0,
                                     MAKELPARAM(outer.right - 1, (outer.top + outer.bottom) / 2));
    Check(hit == c.Edge, what + ": its right edge answers " + std::to_string(c.Edge) + " (got " +
                             std::to_string(hit) + ")");
    CheckEvents(f.Form, {}, what);
    Check(ClientOnScreen(f.Window) == client, what + ": the client area stays " + Text(client) +
                                                  " (got " + Text(ClientOnScreen(f.Window)) + ")");
    CheckPicture(f.Window, f.Form, what);
  }
}

// A window asked to come up maximised does so when shown, and tells its form.
void CheckShownMaximised(TPlatform& platform) {
  // Declared before the window, so the form is destroyed after it and is still there for any late
  // report.
  TForm form;
  const TRect client = TRect::FromBounds(60, 60, 200, 100);
  auto window = platform.OpenWindow(form, client);
  form.Window = window.get();
  window->SetTitle("ResizeCheck2");
  form.Start(client);
  window->SetShowState(TWindowShow::Maximized);
  window->Show();
  Settle(platform, form);
  // FindWindowW matches the whole title, so "ResizeCheck" and "ResizeCheck2" are not mistaken for
  // each other, though both windows are open.
  const HWND hwnd = FindWindowW(nullptr, L"ResizeCheck2");
  if (!Check(hwnd != nullptr, "the second window is found by its title")) return;
  const TRect zoomed = ClientOnScreen(hwnd);
  CheckEvents(form, {"maximised", BoundsOf(zoomed)}, "shown maximised");
  Check(IsZoomed(hwnd) != FALSE, "shown maximised: the window is maximised");
  Check(zoomed.Width() > client.Width() && zoomed.Height() > client.Height(),
        "shown maximised: the client area " + Text(zoomed) + " is larger than " + Text(client));
  CheckPicture(hwnd, form, "shown maximised");
}

// A window made larger than the screen keeps the size asked for, as a resize to it does.
void CheckMadeLarge(TPlatform& platform) {
  TForm form;
  const TRect client = TRect::FromBounds(0, 0, 1500, 1100);
  auto window = platform.OpenWindow(form, client);
  form.Window = window.get();
  window->SetTitle("ResizeCheck3");
  form.Start(client);
  window->Show();
  Settle(platform, form);
  const HWND hwnd = FindWindowW(nullptr, L"ResizeCheck3");
  if (!Check(hwnd != nullptr, "the third window is found by its title")) return;
  // A report here would mean the window did not get the size it was opened with.
  CheckEvents(form, {}, "made larger than the screen");
  Check(ClientOnScreen(hwnd) == client, "made larger than the screen: the client area is " +
                                            Text(client) + " (got " + Text(ClientOnScreen(hwnd)) +
                                            ")");
  CheckPicture(hwnd, form, "made larger than the screen");
}

}  // namespace

int main() {
  WNDCLASSW marker{};
  marker.lpfnWndProc = MarkerProc;
  marker.hInstance = GetModuleHandleW(nullptr);
  marker.lpszClassName = L"ResizeCheckMarker";
  RegisterClassW(&marker);
  // HWND_MESSAGE makes a message-only window, which is never visible and so cannot cover the
  // pixels being read back.
  gMarker = CreateWindowExW(0, marker.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            marker.hInstance, nullptr);
  // The comma operator runs the check for its printed line, then returns 1.
  if (!gMarker) return Check(false, "cannot create the marker window"), 1;
  try {
    std::unique_ptr<TPlatform> platform = CreateDefaultPlatform();
    TForm form;
    const TRect start = TRect::FromBounds(100, 80, 240, 160);
    auto window = platform->OpenWindow(form, start);
    form.Window = window.get();
    window->SetTitle("ResizeCheck");
    form.Start(start);
    window->Show();
    Settle(*platform, form);
    const HWND hwnd = FindWindowW(nullptr, L"ResizeCheck");
    if (!Check(hwnd != nullptr, "the window is found by its title")) return 1;
    CheckEvents(form, {}, "shown");
    Check(ClientOnScreen(hwnd) == start,
          "shown: the client area is " + Text(start) + " (got " + Text(ClientOnScreen(hwnd)) + ")");
    CheckPicture(hwnd, form, "shown");

    // The four checks on this fixture share one window and run in this order, each taking over the
    // bounds and state the last one left. The two after them open windows of their own.
    TFixture f{*platform, form, hwnd};
    CheckResizes(f);
    CheckLimits(f);
    CheckShowStates(f);
    CheckFrames(f);
    CheckShownMaximised(*platform);
    CheckMadeLarge(*platform);
  } catch (const std::exception& e) {
    // An exception skips the remaining checks but is recorded as a failed one, and the summary
    // line is still printed.
    Check(false, std::string("exception: ") + e.what());
  }
  std::printf("%s\n", gFailures ? "FAILED" : "PASS");
  return gFailures ? 1 : 0;
}
