// SPDX-License-Identifier: MIT
// The demo window as a screen reader reads it through Microsoft Active Accessibility, run under
// Wine by tests/windows_accessible.sh. Form1 runs in this process on the Win32 backend; its
// client object is asked for as any client asks, with AccessibleObjectFromWindow. The children's
// names, roles, states and places are compared as one table; "click" is done on Button1, which
// switches the lamp (its checked state, the WinEvent that tells of it and its pixels on the
// screen follow), and on BorderPanel2; hit tests, navigation and the focus are asked; requests
// for children that are not there fail with E_INVALIDARG and the form goes on answering; and an
// object kept after its control is freed answers CO_E_OBJNOTCONNECTED.
//
// Prints a line for each check and exits 0 when all pass, 1 otherwise.
#include <windows.h>

#include <oleacc.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "demo/testunit.h"
#include "framework/application.h"
#include "tests/windows_test.h"

using namespace bp;

namespace {

using windows_test::Check;
using windows_test::gFailures;
using windows_test::gMarked;
using windows_test::gMarker;

// Until everything posted so far, and what that posted in turn, is handled.
void Settle() {
  // A thread takes its posted messages in order, so once the marker window has had WM_APP,
  // everything posted before it was dispatched. Each further round covers one more generation of
  // messages that handlers posted meanwhile. After a timeout the remaining rounds are skipped, so
  // a stuck queue costs 20 s once and counts as one failure.
  for (int round = 0; round < 3; ++round) {
    gMarked = false;
    PostMessageW(gMarker, WM_APP, 0, 0);
    const DWORD deadline = GetTickCount() + 20000;
    while (!gMarked && GetTickCount() < deadline) {
      Application->ProcessMessages();
      // Sleeps until new input arrives, at most 100 ms at a time, so the deadline is still looked
      // at when nothing comes. Once the marker is through there is nothing to wait for.
      if (!gMarked) MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    }
    if (!gMarked) {
      Check(false, "the thread's messages were not all handled within 20 s");
      return;
    }
  }
}

// Active Accessibility names a child by a VT_I4 VARIANT: CHILDID_SELF, which is 0, for the object
// asked, and here 1 to 4 for the form's children in table order. Such a VARIANT owns nothing and
// needs no VariantClear.
VARIANT Child(LONG id) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = id;
  return v;
}
const VARIANT kSelf = Child(CHILDID_SELF);

// The first call counts the bytes with the terminator, so the string gets one less. For L"Lamp" n
// is 5, the string has 4 characters, and the second call writes its fifth byte over the string's
// own terminator. A null pointer, an empty text and a failed conversion all give an empty string.
std::string Narrow(const wchar_t* wide) {
  if (!wide) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, wide, -1, s.data(), n, nullptr, nullptr);
  return s;
}

std::string Hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
  return text;
}

// "(code)", for a call that failed.
std::string Failure(HRESULT hr) {
  std::string s(1, '(');
  s += Hex(hr);
  s += ')';
  return s;
}

// The BSTR is the caller's to free, and SysFreeString takes null, so it runs whether or not the
// call succeeded. A failure comes back as its code in brackets where the name would be: it cannot
// match an expected name, and the check's message shows what went wrong.
std::string Name(IAccessible* a, const VARIANT& child = kSelf) {
  BSTR name = nullptr;
  const HRESULT hr = a->get_accName(child, &name);
  std::string s = Narrow(name);
  SysFreeString(name);
  return FAILED(hr) ? Failure(hr) : s;
}

std::string RoleText(LONG role) {
  switch (role) {
    case ROLE_SYSTEM_WINDOW:
      return "window";
    case ROLE_SYSTEM_CLIENT:
      return "client";
    case ROLE_SYSTEM_PUSHBUTTON:
      return "push button";
    case ROLE_SYSTEM_GROUPING:
      return "grouping";
    case ROLE_SYSTEM_CHECKBUTTON:
      return "check button";
  }
  // A role without a word here keeps its number, so an unexpected one shows up in the compared
  // text.
  return "role " + std::to_string(role);
}

std::string Role(IAccessible* a, const VARIANT& child = kSelf) {
  VARIANT v;
  VariantInit(&v);
  const HRESULT hr = a->get_accRole(child, &v);
  if (FAILED(hr) || v.vt != VT_I4) return Failure(hr);
  return RoleText(v.lVal);
}

// Returns -1 when there is no state to give. The defined state flags leave the sign bit clear, so
// a negative value cannot be mistaken for a real state.
LONG StateBits(IAccessible* a, const VARIANT& child = kSelf) {
  VARIANT v;
  VariantInit(&v);
  if (FAILED(a->get_accState(child, &v)) || v.vt != VT_I4) return -1;
  return v.lVal;
}

// The words come in the order of kNames, not of the bit values, and expected texts must be written
// in that order: "checked read-only", not "read-only checked". An object with no bits set gives an
// empty string, which is what the table expects of BorderPanel1.
std::string States(IAccessible* a, const VARIANT& child = kSelf) {
  const LONG bits = StateBits(a, child);
  if (bits < 0) return "(no state)";
  static const struct {
    LONG Bit;
    const char* Name;
  } kNames[] = {
      {STATE_SYSTEM_INVISIBLE, "invisible"}, {STATE_SYSTEM_UNAVAILABLE, "unavailable"},
      {STATE_SYSTEM_FOCUSABLE, "focusable"}, {STATE_SYSTEM_FOCUSED, "focused"},
      {STATE_SYSTEM_PRESSED, "pressed"},     {STATE_SYSTEM_CHECKED, "checked"},
      {STATE_SYSTEM_READONLY, "read-only"},
  };
  std::string s;
  // Bits are struck out as they are named. What remains is added in hex, so a state with no word
  // here makes a comparison fail instead of passing unseen.
  LONG rest = bits;
  for (const auto& n : kNames) {
    if (!(bits & n.Bit)) continue;
    if (!s.empty()) s += ' ';
    s += n.Name;
    rest &= ~n.Bit;
  }
  if (rest) s += " and " + Hex(rest);
  return s;
}

// accLocation answers in screen coordinates, as left, top, width and height, which is also the
// order FromBounds takes. A failed call gives a default rectangle.
TRect Location(IAccessible* a, const VARIANT& child = kSelf) {
  LONG x = 0, y = 0, w = 0, h = 0;
  if (FAILED(a->accLocation(&x, &y, &w, &h, child))) return {};
  return TRect::FromBounds(x, y, w, h);
}

// A VARIANT's object as IAccessible; nullptr for anything else.
IAccessible* Object(VARIANT& v) {
  // Uses up the VARIANT: the interface is queried first, then VariantClear drops the VARIANT's own
  // reference and leaves it empty. The other order could free the object before it is queried. The
  // returned pointer carries its own reference, which the caller must release.
  IAccessible* a = nullptr;
  if (v.vt == VT_DISPATCH && v.pdispVal)
    v.pdispVal->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(&a));
  VariantClear(&v);
  return a;
}

// get_accChild hands out an IDispatch. Its reference is dropped once IAccessible has been queried,
// so the caller has just the returned one to release. A failed call, and a successful one without
// an object, both give nullptr.
IAccessible* ChildObject(IAccessible* a, LONG id) {
  IDispatch* d = nullptr;
  if (FAILED(a->get_accChild(Child(id), &d)) || !d) return nullptr;
  IAccessible* child = nullptr;
  d->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(&child));
  d->Release();
  return child;
}

// Releases a COM pointer when the scope ends, early returns included. It refers to the variable
// rather than copying it, so it releases whatever the variable holds by then and lets null pass.
// The variable must be declared before it, so as to outlive it.
struct TReleaser {
  IAccessible*& A;
  ~TReleaser() {
    if (A) A->Release();
  }
};

std::string Join(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines)
    s += "\n  " + l;
  return s;
}

// One line an object: role, name, place in the client area, states.
std::string Line(IAccessible* a, POINT origin) {
  // Locations are on the screen; taking off the client area's origin makes the text independent of
  // where the window stands. With the origin at (300, 200) and 96 DPI, Button1 lies at (572, 288)
  // and is told as (272, 88).
  const TRect r = Location(a);
  return Role(a) + " '" + Name(a) + "' " +
         windows_test::Text(r.Offset(-int64_t{origin.x}, -int64_t{origin.y})) + " [" + States(a) +
         "]";
}

// The root's line comes first and the children's follow, indented by two spaces. CheckTable builds
// its expected lines in the same form, so the two lists can be compared whole.
std::vector<std::string> Table(IAccessible* root, POINT origin) {
  std::vector<std::string> lines{Line(root, origin)};
  LONG count = 0;
  root->get_accChildCount(&count);
  std::vector<VARIANT> children(static_cast<size_t>(count > 0 ? count : 0));
  LONG got = 0;
  // On failure no entry is read, and the table then holds just the root's line, which the
  // comparison reports.
  if (count > 0 && FAILED(AccessibleChildren(root, 0, count, children.data(), &got))) got = 0;
  for (LONG i = 0; i < got; ++i) {
    // AccessibleChildren may give a child as a plain id instead of an object. Object returns
    // nullptr for that, and the line says so. It also clears the VARIANT, so the vector has
    // nothing left to free.
    IAccessible* child = Object(children[static_cast<size_t>(i)]);
    TReleaser release{child};
    lines.push_back(child ? "  " + Line(child, origin) : "  (not an object)");
  }
  return lines;
}

// Where logical pixel x begins in device pixels, as the canvas paints it.
int Device(int x, double scale) {
  return static_cast<int>(std::floor(x * scale));
}

// The colour of a client pixel as the window shows it.
COLORREF Pixel(HWND hwnd, int x, int y) {
  HDC dc = GetDC(hwnd);
  const COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(hwnd, dc);
  return c;
}

// Wine's ntdll exports wine_get_version and Windows' own does not. The answer is used to accept
// what Wine's window object says of its role and name.
const bool gWine = [] {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}();

// What the WinEvents told: "event role 'name'" for each.
std::vector<std::string> gHeard;
HWND gForm = nullptr;

// With an out-of-context hook the callback runs on the thread that set it, while that thread takes
// its messages. So gHeard needs no lock, and a check must call Settle before reading it.
void CALLBACK Heard(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
  // Events of other windows, and of this window's other parts such as its frame, would upset the
  // exact comparisons of gHeard.
  if (hwnd != gForm || object != OBJID_CLIENT) return;
  IAccessible* a = nullptr;
  VARIANT v;
  VariantInit(&v);
  // The hooked range holds more events than the three named. Any other one is kept under its
  // number, so an unexpected event fails the comparison rather than vanishing.
  std::string what = event == EVENT_OBJECT_STATECHANGE  ? "state"
                     : event == EVENT_OBJECT_FOCUS      ? "focus"
                     : event == EVENT_OBJECT_NAMECHANGE ? "name"
                                                        : "event " + std::to_string(event);
  // The object is read when the event is delivered, not when it was raised. Two events raised in a
  // row can therefore both show the final state, as the repeated BorderPanel2 lines in
  // CheckAnnouncements do.
  if (SUCCEEDED(AccessibleObjectFromEvent(hwnd, object, child, &a, &v)) && a) {
    what += ' ';
    what += Role(a, v) + " '" + Name(a, v) + "' [" + States(a, v) + "]";
    a->Release();
  } else {
    what += " of an object not found";
  }
  gHeard.push_back(what);
}

struct TRow {
  const char* Role;
  const char* Name;
  TRect Logical;  // in the client area
  const char* States;
};

void CheckTable(IAccessible* root, POINT origin, double scale, const std::vector<TRow>& rows,
                const std::string& what) {
  std::vector<std::string> want;
  for (const TRow& r : rows) {
    // The edges are scaled, not the sizes, so neighbours that touch still touch. At 144 DPI
    // Button1 runs from 272 to 347 logically, which gives 408 to 520 (520.5 rounded down): 112
    // device pixels wide.
    const TRect device{Device(r.Logical.Left, scale), Device(r.Logical.Top, scale),
                       Device(r.Logical.Right, scale), Device(r.Logical.Bottom, scale)};
    // The first row is the root, told by its address in the vector, and stays without the indent,
    // as in Table.
    want.push_back(std::string(&r == &rows.front() ? "" : "  ") + r.Role + " '" + r.Name + "' " +
                   windows_test::Text(device) + " [" + r.States + "]");
  }
  const std::vector<std::string> got = Table(root, origin);
  Check(got == want, what + ":" + Join(want) + (got == want ? "" : "\n got:" + Join(got)));
}

// Each request that names what is not there, and the form answering after it.
void CheckBadRequests(IAccessible* root) {
  BSTR text = nullptr;
  VARIANT wrongType;
  VariantInit(&wrongType);
  wrongType.vt = VT_BSTR;
  wrongType.bstrVal = SysAllocString(L"Button1");
  IDispatch* d = nullptr;
  struct TCase {
    const char* What;
    HRESULT Got;
    HRESULT Want;
  };
  // The requests are made while the array is filled, from top to bottom, so all have been answered
  // before the first is checked. The form has four children here, which puts ids 5, 9 and 0x7FFF
  // past the end. BorderPanel1 exists but has no action, hence its different code.
  const TCase cases[] = {
      {"the name of child 5 of 4", root->get_accName(Child(5), &text), E_INVALIDARG},
      {"the name of child 0x7FFF", root->get_accName(Child(0x7FFF), &text), E_INVALIDARG},
      {"the role of an id no control has", root->get_accName(Child(-999999), &text), E_INVALIDARG},
      {"the name of a child named by a string", root->get_accName(wrongType, &text), E_INVALIDARG},
      {"the object of child 9", root->get_accChild(Child(9), &d), E_INVALIDARG},
      {"the object of CHILDID_SELF", root->get_accChild(kSelf, &d), E_INVALIDARG},
      {"the action of child 9", root->accDoDefaultAction(Child(9)), E_INVALIDARG},
      {"the action of BorderPanel1, which has none", root->accDoDefaultAction(Child(2)),
       DISP_E_MEMBERNOTFOUND},
      {"navigation in direction 99", root->accNavigate(99, kSelf, &wrongType), E_INVALIDARG},
  };
  VariantClear(&wrongType);
  for (const TCase& c : cases)
    Check(c.Got == c.Want,
          std::string(c.What) + " fails with " + Hex(c.Want) + " (got " + Hex(c.Got) + ")");
  // Anything the refused requests may have posted is handled before the form is asked again.
  Settle();
  Check(Name(root, Child(1)) == "Button1", "the form answers after them: child 1 is Button1");
}

// Hit tests, navigation and the focus, each answer an object named as expected.
void CheckFinding(IAccessible* root, POINT origin, double scale) {
  // A logical point of the client area on the screen.
  auto at = [&](int x, int y) {
    return POINT{origin.x + Device(x, scale), origin.y + Device(y, scale)};
  };
  // Turns each kind of answer into one comparable text: a failure's code, an id, an empty VARIANT
  // as "nothing", or an object's role and name. The last case goes through Object, which also
  // clears the VARIANT.
  auto nameOf = [](HRESULT hr, VARIANT& v) -> std::string {
    if (FAILED(hr)) return Failure(hr);
    if (v.vt == VT_I4) return v.lVal == CHILDID_SELF ? "self" : "child " + std::to_string(v.lVal);
    if (v.vt == VT_EMPTY) return "nothing";
    IAccessible* a = Object(v);
    TReleaser release{a};
    return a ? Role(a) + " '" + Name(a) + "'" : "(not an object)";
  };
  IAccessible* button = ChildObject(root, 1);
  IAccessible* panel1 = ChildObject(root, 2);
  // Set up before the check below, so that if just one of the two children is found it is still
  // released on the early return.
  TReleaser releaseButton{button}, releasePanel{panel1};
  if (!Check(button && panel1, "children 1 and 2 are objects")) return;
  struct TCase {
    const char* What;
    std::string Want;
    std::function<HRESULT(VARIANT&)> Ask;
  };
  // The points follow from BorderPanel2's logical place, 140 to 240 across and 20 to 80 down, with
  // the right and bottom edges outside. At 144 DPI its last device pixel is (359, 119) and x = 360
  // already belongs to the form. The focus cases need Button1 to hold the focus, so this runs
  // before anything moves it.
  const std::vector<TCase> cases = {
      {"the hit at BorderPanel2's middle", "push button 'BorderPanel2'",
       [&](VARIANT& v) { return root->accHitTest(at(190, 50).x, at(190, 50).y, &v); }},
      {"the hit at BorderPanel2's last device pixel", "push button 'BorderPanel2'",
       [&](VARIANT& v) { return root->accHitTest(at(240, 80).x - 1, at(240, 80).y - 1, &v); }},
      {"the hit on the form right of BorderPanel2", "self",
       [&](VARIANT& v) { return root->accHitTest(at(240, 50).x, at(240, 50).y, &v); }},
      {"the hit left of the window", "nothing",
       [&](VARIANT& v) { return root->accHitTest(origin.x - 1, origin.y + 50, &v); }},
      {"the form's first child", "push button 'Button1'",
       [&](VARIANT& v) { return root->accNavigate(NAVDIR_FIRSTCHILD, kSelf, &v); }},
      {"after Button1", "grouping 'BorderPanel1'",
       [&](VARIANT& v) { return button->accNavigate(NAVDIR_NEXT, kSelf, &v); }},
      {"before Button1", "nothing",
       [&](VARIANT& v) { return button->accNavigate(NAVDIR_PREVIOUS, kSelf, &v); }},
      {"right of BorderPanel1", "push button 'BorderPanel2'",
       [&](VARIANT& v) { return panel1->accNavigate(NAVDIR_RIGHT, kSelf, &v); }},
      {"above Button1", "check button 'Lamp'",
       [&](VARIANT& v) { return button->accNavigate(NAVDIR_UP, kSelf, &v); }},
      {"the form's focus", "push button 'Button1'",
       [&](VARIANT& v) { return root->get_accFocus(&v); }},
      {"Button1's focus", "self", [&](VARIANT& v) { return button->get_accFocus(&v); }},
      {"BorderPanel1's focus", "nothing", [&](VARIANT& v) { return panel1->get_accFocus(&v); }},
  };
  for (const TCase& c : cases) {
    VARIANT v;
    VariantInit(&v);
    const HRESULT hr = c.Ask(v);
    const std::string got = nameOf(hr, v);
    Check(got == c.Want, std::string(c.What) + " is " + c.Want + " (got " + got + ")");
  }
}

// What the WinEvents tell after each change, read back through the objects they name. The
// focus asked for through accSelect moves as Tab would move it.
void CheckAnnouncements(IAccessible* root) {
  IAccessible* panel2 = ChildObject(root, 3);
  TReleaser release{panel2};
  if (!Check(panel2 != nullptr, "child 3 is an object")) return;
  struct TStep {
    const char* What;
    std::function<HRESULT()> Do;
    std::vector<std::string> Heard;
    // S_OK unless a step says otherwise; the one that asks focus for a control that takes none
    // expects S_FALSE.
    HRESULT Want = S_OK;
  };
  // Each step starts from what the one before left. BorderPanel2 can take the focus because it was
  // made a tab stop first, and since BorderPanel1 refuses the focus, it is BorderPanel2 that tells
  // of losing it in the last step.
  const std::vector<TStep> steps = {
      {"BorderPanel2 made a tab stop",
       [] {
         Form1->BorderPanel2->SetTabStop(true);
         return S_OK;
       },
       {}},
      {"the focus asked for BorderPanel2",
       [&] { return panel2->accSelect(SELFLAG_TAKEFOCUS, kSelf); },
       // Two changes of BorderPanel2's, one event each: its tab stop, told with the next change
       // it tells of, and its focus.
       {"state push button 'Button1' [focusable]",
        "state push button 'BorderPanel2' [focusable focused]",
        "state push button 'BorderPanel2' [focusable focused]",
        "focus push button 'BorderPanel2' [focusable focused]"}},
      {"BorderPanel1 renamed",
       [] {
         Form1->BorderPanel1->SetCaption("Panel one");
         return S_OK;
       },
       {"name grouping 'Panel one' []"}},
      {"the focus asked for BorderPanel1, which takes none",
       [&] { return root->accSelect(SELFLAG_TAKEFOCUS, Child(2)); },
       {},
       S_FALSE},
      {"the focus asked for Button1 again",
       [&] { return root->accSelect(SELFLAG_TAKEFOCUS, Child(1)); },
       {"state push button 'BorderPanel2' [focusable]",
        "state push button 'Button1' [focusable focused]",
        "focus push button 'Button1' [focusable focused]"}},
  };
  for (const TStep& step : steps) {
    // Emptied before the change and compared after Settle, so the list holds this step's events
    // and no earlier ones. The comparison is exact: an extra, missing or reordered event fails.
    gHeard.clear();
    const HRESULT hr = step.Do();
    Settle();
    Check(hr == step.Want && gHeard == step.Heard,
          std::string(step.What) + " (" + Hex(hr) + "), told:" + Join(step.Heard) +
              (gHeard == step.Heard ? "" : "\n got:" + Join(gHeard)));
  }
  // Puts the caption and the tab stop back, and lets the events this causes pass before the next
  // check.
  Form1->BorderPanel1->SetCaption("BorderPanel1");
  Form1->BorderPanel2->SetTabStop(false);
  Settle();
}

// The table of the demo window at its DPI; Button1 focused while its window has the focus.
void CheckDemoTable(IAccessible* root, HWND hwnd, bool focused) {
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  const UINT dpi = GetDpiForWindow(hwnd);
  // The rows describe the form as it starts: the lamp lit, and BorderPanel2 no tab stop and so
  // without "focusable". This has to run before the lamp is switched. The scale is the DPI over
  // 96, so 144 gives 1.5.
  CheckTable(root, origin, dpi / 96.0,
             {{"client", "Form1", TRect::FromBounds(0, 0, 372, 227), "focusable"},
              {"push button", "Button1", TRect::FromBounds(272, 88, 75, 25),
               focused ? "focusable focused" : "focusable"},
              {"grouping", "BorderPanel1", TRect::FromBounds(20, 20, 100, 60), ""},
              {"push button", "BorderPanel2", TRect::FromBounds(140, 20, 100, 60), ""},
              {"check button", "Lamp", TRect::FromBounds(260, 20, 100, 60), "checked read-only"}},
             "the demo window as a screen reader reads it at " + std::to_string(dpi) + " DPI");
}

// The demo program's window read from this process, as a screen reader reads it: the objects
// reach it through COM's marshalling between the processes.
int ReadDemo() {
  HWND hwnd = nullptr;
  const DWORD deadline = GetTickCount() + 60000;
  // The demo is another process and may still be starting, so its window is looked for again and
  // again for up to a minute.
  while (!(hwnd = FindWindowW(L"BorderPanelForm", L"Form1")) && GetTickCount() < deadline)
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
  if (!Check(hwnd != nullptr, "the demo's window Form1 is found")) return 1;
  IAccessible* root = nullptr;
  const HRESULT hr =
      AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                 reinterpret_cast<void**>(&root));
  if (!Check(SUCCEEDED(hr) && root,
             "AccessibleObjectFromWindow gives the demo's client object (" + Hex(hr) + ")"))
    return 1;
  TReleaser releaseRoot{root};
  // Another process's window may or may not be in front, so Button1 is expected to be focused just
  // when the demo is the foreground window.
  CheckDemoTable(root, hwnd, GetForegroundWindow() == hwnd);
  const HRESULT done = root->accDoDefaultAction(Child(1));
  Check(done == S_OK, "Button1's action is taken (" + Hex(done) + ")");
  std::string lamp;
  // Settle covers this thread's messages, not the demo's, so the lamp is polled instead. Any
  // change from "checked read-only" ends the wait, a failed read included; the check after the
  // loop then tells whether it was the right one.
  for (const DWORD until = GetTickCount() + 20000; GetTickCount() < until;) {
    lamp = States(root, Child(4));
    if (lamp != "checked read-only") break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
  Check(lamp == "read-only", "the lamp is off: [read-only] (got [" + lamp + "])");
  BSTR text = nullptr;
  const HRESULT bad = root->get_accName(Child(9), &text);
  Check(bad == E_INVALIDARG, "the name of child 9 fails with E_INVALIDARG (" + Hex(bad) + ")");
  Check(Name(root, Child(1)) == "Button1", "the demo answers after it: child 1 is Button1");
  std::printf("%s\n", gFailures ? "FAILED" : "PASS");
  return gFailures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Has to come before any window is made. Without it the system could give scaled coordinates and
  // a DPI of 96, and the device pixel comparisons would not hold on a denser screen. The older
  // context is the fallback where the second version is refused.
  if (!SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2))
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
  // In a single-threaded apartment, COM delivers calls from outside through the thread's messages,
  // so the thread must keep taking them.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  WNDCLASSW marker{};
  marker.lpfnWndProc = windows_test::MarkerProc;
  marker.hInstance = GetModuleHandleW(nullptr);
  marker.lpszClassName = L"AccessibleCheckMarker";
  RegisterClassW(&marker);
  // A message-only window is never shown but does receive posted messages, which is all Settle
  // needs. It must exist before the first Settle.
  gMarker = CreateWindowExW(0, marker.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            marker.hInstance, nullptr);
  if (!gMarker) return Check(false, "cannot create the marker window"), 1;
  // In this mode Form1 is not created here and no hook is set; the checks go to the demo's window
  // in its own process.
  if (argc == 2 && std::string(argv[1]) == "--demo") return ReadDemo();
  try {
    Application->Initialize();
    Application->CreateForm(Form1);
    Form1->Show();
    Settle();
    const HWND hwnd = FindWindowW(nullptr, L"Form1");
    // Set before the hook is, because Heard drops events of any window but this one.
    gForm = hwnd;
    if (!Check(hwnd != nullptr, "Form1's window is found by its title")) return 1;
    // The table and the focus checks expect Button1 focused, which needs the window to have the
    // keyboard focus. This is settled before the hook is set, so these events do not reach gHeard.
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);
    Settle();
    Check(GetFocus() == hwnd, "Form1's window has the keyboard focus");

    IAccessible* root = nullptr;
    const HRESULT hr =
        AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                   reinterpret_cast<void**>(&root));
    if (!Check(SUCCEEDED(hr) && root,
               "AccessibleObjectFromWindow gives the client object (" + Hex(hr) + ")"))
      return 1;
    TReleaser releaseRoot{root};
    // Limited to this process and to the range from focus to name changes. Out of context means
    // that the events come through this thread's message loop.
    const HWINEVENTHOOK hook =
        SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_NAMECHANGE, nullptr, Heard,
                        GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    Check(hook != nullptr, "SetWinEventHook takes a hook for the form's events");

    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    const double scale = GetDpiForWindow(hwnd) / 96.0;
    RECT client{};
    GetClientRect(hwnd, &client);
    // A client rectangle starts at 0, 0, so its right and bottom are the width and height that
    // FromBounds wants.
    Check(Location(root) == TRect::FromBounds(origin.x, origin.y, client.right, client.bottom),
          "the client object lies where the client area is: " + windows_test::Text(Location(root)));
    IDispatch* parent = nullptr;
    IAccessible* window = nullptr;
    if (SUCCEEDED(root->get_accParent(&parent)) && parent) {
      parent->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(&window));
      parent->Release();
    }
    TReleaser releaseWindow{window};
    // Wine's window object answers E_NOTIMPL for its role and name.
    const std::string parentIs =
        window ? Role(window) + " '" + Name(window) + "'" : std::string("none");
    // Built as Role and Name would report the failure, the name inside quotes: "(0x80004001)
    // '(0x80004001)'".
    const std::string notImplemented = "(" + Hex(E_NOTIMPL) + ") '(" + Hex(E_NOTIMPL) + ")'";
    Check(parentIs == "window 'Form1'" || (gWine && parentIs == notImplemented),
          "the client object's parent is the system's window object: " + parentIs);

    CheckDemoTable(root, hwnd, true);
    BSTR action = nullptr;
    root->get_accDefaultAction(Child(1), &action);
    Check(Narrow(action) == "click",
          "Button1's default action is 'click' (got '" + Narrow(action) + "')");
    SysFreeString(action);

    // Button1's action switches the lamp off and on again: its state, the event that tells of
    // it, and its middle on the screen follow.
    const COLORREF on = RGB(255, 255, 0), off = GetSysColor(COLOR_3DLIGHT);
    // The lamp's logical place is 260, 20 with a size of 100 by 60, so its middle is (310, 50), or
    // (465, 75) at 144 DPI.
    const POINT lampMiddle{Device(260 + 50, scale), Device(20 + 30, scale)};
    Check(Pixel(hwnd, lampMiddle.x, lampMiddle.y) == on, "the lamp shows yellow");
    // The lamp starts lit, so the first click turns it off and the second on again, which leaves
    // the form as it was for the checks that follow.
    for (const bool lit : {false, true}) {
      const std::string now = lit ? "on" : "off";
      gHeard.clear();
      const HRESULT done = root->accDoDefaultAction(Child(1));
      Check(done == S_OK, "Button1's action is taken (" + Hex(done) + ")");
      Settle();
      const std::string want = lit ? "checked read-only" : "read-only";
      Check(States(root, Child(4)) == want,
            "the lamp is " + now + ": [" + want + "] (got [" + States(root, Child(4)) + "])");
      const std::string heard = "state check button 'Lamp' [" + want + "]";
      // The whole list is compared, so each click must tell of exactly one event.
      Check(gHeard == std::vector<std::string>{heard},
            "the lamp's change is told: " + heard + " (got" + Join(gHeard) + ")");
      const COLORREF pixel = Pixel(hwnd, lampMiddle.x, lampMiddle.y);
      Check(pixel == (lit ? on : off), "the lamp's middle shows it " + now + " (got " +
                                           Hex(static_cast<HRESULT>(pixel)) + ")");
    }
    // The empty state means neither pressed nor focusable, so this has to be asked while
    // BorderPanel2 is not a tab stop.
    const HRESULT panel = root->accDoDefaultAction(Child(3));
    Settle();
    Check(panel == S_OK && States(root, Child(3)).empty(),
          "BorderPanel2's action is taken and leaves it raised (" + Hex(panel) + ", [" +
              States(root, Child(3)) + "])");

    // These need all four children, and CheckFinding also needs the focus still on Button1, so it
    // goes first and the freeing of BorderPanel2 comes after all three.
    CheckFinding(root, origin, scale);
    CheckAnnouncements(root);
    CheckBadRequests(root);

    // An object kept after its control is freed.
    IAccessible* kept = ChildObject(root, 3);
    // The reference keeps the accessible object alive, not the control, so it can still be asked,
    // and released, after the control is gone.
    TReleaser releaseKept{kept};
    Form1->BorderPanel2->Free();
    Settle();
    BSTR name = nullptr;
    LONG count = 0;
    root->get_accChildCount(&count);
    // If there was no object to keep, E_POINTER stands in for the answer, so the check fails
    // without calling through a null pointer.
    const HRESULT gone = kept ? kept->get_accName(kSelf, &name) : E_POINTER;
    Check(gone == CO_E_OBJNOTCONNECTED && count == 3,
          "BorderPanel2 freed: its object answers CO_E_OBJNOTCONNECTED (" + Hex(gone) +
              "), the form has 3 children (" + std::to_string(count) + ")");
    Check(kept && kept->accDoDefaultAction(kSelf) == CO_E_OBJNOTCONNECTED,
          "and its action CO_E_OBJNOTCONNECTED");
    if (hook) UnhookWinEvent(hook);
  } catch (const std::exception& e) {
    Check(false, std::string("exception: ") + e.what());
  }
  std::printf("%s\n", gFailures ? "FAILED" : "PASS");
  return gFailures ? 1 : 0;
}
