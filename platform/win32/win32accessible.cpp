// SPDX-License-Identifier: MIT
// The accessibility model served through IAccessible. The form's client area is the object
// WM_GETOBJECT returns; each control is an IAccessible object of its own, which get_accChild,
// accNavigate, accHitTest and accFocus hand out. Full objects rather than simple elements (child
// ids answered by the parent) because panels hold controls: a simple element cannot have
// children, and a screen reader walks the tree object by object. Each object also answers for
// its children by child id (1 to the count), and for any control below it by the negative of
// the control's AccessibleId, which is the child id the WinEvents carry: a client turns an event
// into an object with get_accChild on the window's client object.
//
// An object holds only its control's AccessibleId: once the control is freed every call answers
// CO_E_OBJNOTCONNECTED, however long the client keeps the object. Calls come on the window's
// thread (the apartment the objects were marshalled from) and never let an exception out.
//
// Roles: the form's client area ROLE_SYSTEM_CLIENT (its parent, the standard window object,
// is ROLE_SYSTEM_WINDOW with the window's title); a push button ROLE_SYSTEM_PUSHBUTTON; a panel
// ROLE_SYSTEM_GROUPING, which screen readers announce with its name when the focus enters it
// (a pane they pass over in silence); the lamp ROLE_SYSTEM_CHECKBUTTON, read only, with
// STATE_SYSTEM_CHECKED while it is on. ROLE_SYSTEM_INDICATOR is meant for a pointer graphic and
// screen readers speak no state of it, while "check box, checked, read only" is what every one
// of them says of a check button: on or off, and not for changing.
#include "platform/win32/win32accessible.h"

// The interfaces' IIDs are taken from their declarations (__uuidof): oleacc's import library
// has IID_IAccessible as a function of the DLL as well, which a link may pick up in its place.
#include <oleacc.h>

#include <cstdint>
#include <exception>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>

#include "framework/accessible.h"
#include "framework/application.h"
#include "framework/form_host.h"
#include "framework/forms.h"
#include "platform/win32/win32dpi.h"

namespace bp {

namespace {

// The requests posted to a form's window: wParam says which, lParam names the control.
enum : WPARAM { kRequestAction = 1, kRequestFocus = 2 };

// COM and oleacc, loaded when a client first asks for an object: a program that no screen reader
// reads neither loads them nor imports them, and starts as fast as before.
struct TOle {
  decltype(&::LresultFromObject) LresultFromObject = nullptr;
  decltype(&::CreateStdAccessibleObject) CreateStdAccessibleObject = nullptr;
  decltype(&::CoInitializeEx) CoInitializeEx = nullptr;
  decltype(&::CoUninitialize) CoUninitialize = nullptr;
  decltype(&::SysAllocStringLen) SysAllocStringLen = nullptr;

  bool Loaded() const {
    return LresultFromObject && CreateStdAccessibleObject && CoInitializeEx && CoUninitialize &&
           SysAllocStringLen;
  }
};

template <class F>
void Find(HMODULE module, const char* name, F& f) {
  if (module) f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

const TOle& Ole() {
  static const TOle ole = [] {
    TOle o;
    // From the system's directory only, never from beside the program.
    const auto load = [](const wchar_t* name) {
      return LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    };
    const HMODULE oleacc = load(L"oleacc.dll"), ole32 = load(L"ole32.dll"),
                  oleaut32 = load(L"oleaut32.dll");
    Find(oleacc, "LresultFromObject", o.LresultFromObject);
    Find(oleacc, "CreateStdAccessibleObject", o.CreateStdAccessibleObject);
    Find(ole32, "CoInitializeEx", o.CoInitializeEx);
    Find(ole32, "CoUninitialize", o.CoUninitialize);
    Find(oleaut32, "SysAllocStringLen", o.SysAllocStringLen);
    return o;
  }();
  return ole;
}

// VariantInit's whole work, without oleaut32.
void Empty(VARIANT* v) {
  v->vt = VT_EMPTY;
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

// S_FALSE and no string for an empty one, as MSAA has it.
HRESULT Answer(std::string_view utf8, BSTR* out) {
  *out = nullptr;
  if (utf8.empty()) return S_FALSE;
  const std::wstring wide = Widen(utf8);
  *out = Ole().SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

void SetI4(VARIANT* v, LONG value) {
  Empty(v);
  v->vt = VT_I4;
  v->lVal = value;
}

// The child id that names a control anywhere in its form: the negative of its AccessibleId, or 0
// (none) for a number too large for one.
LONG ChildIdOf(const TControl& control) {
  const uint64_t id = AccessibleId(control);
  return id <= static_cast<uint64_t>(std::numeric_limits<LONG>::max()) ? -static_cast<LONG>(id) : 0;
}

bool IsWithin(const TControl* control, const TControl& ancestor) {
  for (; control; control = control->Parent())
    if (control == &ancestor) return true;
  return false;
}

TCustomForm* FormOf(const TControl& control) {
  return GetParentForm(&control);
}

class TAccessibleObject;

// What the objects share: the live objects by control, the windows of the forms they were asked
// for, and the listener that turns the model's announcements into WinEvents. Made on the first
// WM_GETOBJECT, and gone with the program's static objects; the listener is added in the
// constructor, so the model's records outlive this one.
class TServer final : private IAccessibleListener {
 public:
  TServer() {
    // The objects are marshalled into the client's apartment: this thread needs COM. A thread
    // that has it already keeps the model it chose.
    FCom = SUCCEEDED(Ole().CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    AddAccessibleListener(*this);
    gServer = this;
  }
  ~TServer() {
    gServer = nullptr;
    RemoveAccessibleListener(*this);
    if (FCom) Ole().CoUninitialize();
  }

  static inline TServer* gServer = nullptr;

  std::unordered_map<uint64_t, TAccessibleObject*> Objects;
  std::unordered_map<const TPlatformWindow*, HWND> Windows;

  // The window of the control's form, while it is one.
  HWND WindowOf(const TControl& control) const {
    const TCustomForm* form = FormOf(control);
    if (!form || !form->Window()) return nullptr;
    const auto it = Windows.find(form->Window());
    return it != Windows.end() && IsWindow(it->second) ? it->second : nullptr;
  }

 private:
  void Notify(DWORD event, TControl* control, TCustomForm& form) {
    const TPlatformWindow* window = form.Window();
    const auto it = window ? Windows.find(window) : Windows.end();
    if (it == Windows.end()) return;
    const LONG child = control && control != &form ? ChildIdOf(*control) : CHILDID_SELF;
    if (control && control != &form && child == 0) return;
    NotifyWinEvent(event, it->second, OBJID_CLIENT, child);
  }
  void FocusMoved(TCustomForm& form, TControl* control) override {
    Notify(EVENT_OBJECT_FOCUS, control, form);
  }
  void StateChanged(TControl& control, TAccessibleState state, bool value) override {
    TCustomForm* form = FormOf(control);
    if (!form) return;
    switch (state) {
      case asVisible:
        Notify(value ? EVENT_OBJECT_SHOW : EVENT_OBJECT_HIDE, &control, *form);
        return;
      case asEnabled:
      case asFocusable:
      case asFocused:
      case asPressed:
      case asChecked:
        Notify(EVENT_OBJECT_STATECHANGE, &control, *form);
        return;
      default:
        return;  // no state of MSAA's: sensitive goes with enabled, checkable with the role
    }
  }
  void NameChanged(TControl& control) override {
    if (TCustomForm* form = FormOf(control)) Notify(EVENT_OBJECT_NAMECHANGE, &control, *form);
  }

  bool FCom = false;
};

TServer& Server() {
  static TServer server;
  return server;
}

// The logical pixel a device pixel lies in.
int LogicalOf(int device, double scale) {
  int x = static_cast<int>(device / scale);
  while (ToDevice(x + 1, scale) <= device)
    ++x;
  while (x > 0 && ToDevice(x, scale) > device)
    --x;
  return x;
}

// IAccessible has no virtual destructor: an object is deleted only by its own Release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class TAccessibleObject final : public IAccessible {
 public:
  // A new reference to the control's object.
  static TAccessibleObject* For(const TControl& control) {
    const uint64_t id = AccessibleId(control);
    auto& objects = Server().Objects;
    if (const auto it = objects.find(id); it != objects.end()) {
      it->second->AddRef();
      return it->second;
    }
    auto* object = new TAccessibleObject(id);
    objects[id] = object;
    return object;
  }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) || iid == __uuidof(IAccessible)) {
      *out = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++FRefs); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG refs = --FRefs;
    if (refs == 0) delete this;
    return static_cast<ULONG>(refs);
  }

  // IDispatch: the object is read through IAccessible only.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    return E_NOTIMPL;
  }

  // IAccessible
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** out) override {
    return Guard(out, [&]() -> HRESULT {
      TControl* self = nullptr;
      if (const HRESULT hr = Self(self); FAILED(hr)) return hr;
      if (TControl* parent = AccessibleParent(*self)) {
        *out = For(*parent);
        return S_OK;
      }
      const HWND hwnd = Server().WindowOf(*self);
      if (!hwnd) return CO_E_OBJNOTCONNECTED;
      return Ole().CreateStdAccessibleObject(hwnd, OBJID_WINDOW, __uuidof(IDispatch),
                                             reinterpret_cast<void**>(out));
    });
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
    return Guard(count, [&]() -> HRESULT {
      TControl* self = nullptr;
      if (const HRESULT hr = Self(self); FAILED(hr)) return hr;
      *count = AccessibleChildCount(*self);
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
    return Guard(out, [&]() -> HRESULT {
      TControl* c = nullptr;
      if (const HRESULT hr = Resolve(child, c); FAILED(hr)) return hr;
      if (c == Control()) return E_INVALIDARG;  // CHILDID_SELF names no child
      *out = For(*c);
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* out) override {
    return Text(child, out, [](const TControl& c) { return AccessibleName(c); });
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* out) override {
    return Missing(child, out);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* out) override {
    return Text(child, out, [](const TControl& c) { return AccessibleDescription(c); });
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* out) override {
    return Guard(out, [&]() -> HRESULT {
      TControl* c = nullptr;
      if (const HRESULT hr = Resolve(child, c); FAILED(hr)) return hr;
      SetI4(out, RoleOf(*c));
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* out) override {
    return Guard(out, [&]() -> HRESULT {
      TControl* c = nullptr;
      if (const HRESULT hr = Resolve(child, c); FAILED(hr)) return hr;
      SetI4(out, StateOf(*c));
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* out) override {
    return Text(child, out, [](const TControl&) { return std::string(); });
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
    if (topic) *topic = 0;
    return Missing(child, file);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* out) override {
    return Text(child, out, [](const TControl&) { return std::string(); });
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* out) override {
    return Guard(out, [&]() -> HRESULT { return Focus(*out); });
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* out) override {
    return Guard(out, [&]() -> HRESULT {
      TControl* self = nullptr;
      if (const HRESULT hr = Self(self); FAILED(hr)) return hr;
      Empty(out);
      return DISP_E_MEMBERNOTFOUND;
    });
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* out) override {
    return Text(child, out, [](const TControl& c) {
      const auto actions = AccessibleActions(c);
      return actions.empty() ? std::string() : std::string(actions.front());
    });
  }
  HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override {
    return Guard(&flags, [&]() -> HRESULT {
      TControl* c = nullptr;
      if (const HRESULT hr = Resolve(child, c); FAILED(hr)) return hr;
      if (flags != SELFLAG_TAKEFOCUS) return DISP_E_MEMBERNOTFOUND;
      if (!(AccessibleStates(*c) & asFocusable)) return S_FALSE;
      return Post(*c, kRequestFocus);
    });
  }
  HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                        VARIANT child) override {
    if (!left || !top || !width || !height) return E_POINTER;
    *left = *top = *width = *height = 0;
    return Guard(left, [&]() -> HRESULT {
      TControl* c = nullptr;
      if (const HRESULT hr = Resolve(child, c); FAILED(hr)) return hr;
      RECT r{};
      if (!Location(*c, r)) return CO_E_OBJNOTCONNECTED;
      *left = r.left;
      *top = r.top;
      *width = r.right - r.left;
      *height = r.bottom - r.top;
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* out) override {
    return Guard(out, [&]() -> HRESULT {
      Empty(out);
      TControl* from = nullptr;
      if (const HRESULT hr = Resolve(start, from); FAILED(hr)) return hr;
      TControl* to = nullptr;
      if (const HRESULT hr = Navigate(*from, direction, to); hr != S_OK) return hr;
      out->vt = VT_DISPATCH;
      out->pdispVal = For(*to);
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* out) override {
    return Guard(out, [&]() -> HRESULT { return HitTest(x, y, *out); });
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    LONG none = 0;
    return Guard(&none, [&]() -> HRESULT {
      TControl* c = nullptr;
      if (const HRESULT hr = Resolve(child, c); FAILED(hr)) return hr;
      if (AccessibleActions(*c).empty()) return DISP_E_MEMBERNOTFOUND;
      if (!c->IsEnabled()) return E_FAIL;  // as the pointer and the keys find it: it does nothing
      return Post(*c, kRequestAction);
    });
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

 private:
  explicit TAccessibleObject(uint64_t id) : FId(id) {}
  ~TAccessibleObject() {
    if (TServer::gServer) TServer::gServer->Objects.erase(FId);
  }

  TControl* Control() const { return AccessibleControl(FId); }

  HRESULT Self(TControl*& out) const {
    out = Control();
    return out ? S_OK : CO_E_OBJNOTCONNECTED;
  }

  // The control a child id names: the object's own (CHILDID_SELF), its children (1 to the
  // count), or a control below it by the negative of its AccessibleId.
  HRESULT Resolve(const VARIANT& child, TControl*& out) const {
    out = nullptr;
    TControl* self = Control();
    if (!self) return CO_E_OBJNOTCONNECTED;
    LONG id = 0;
    if (child.vt == VT_I4)
      id = child.lVal;
    else if (child.vt == VT_INT)
      id = child.intVal;
    else if (child.vt == VT_I2)
      id = child.iVal;
    else
      return E_INVALIDARG;
    if (id == CHILDID_SELF) {
      out = self;
    } else if (id > 0) {
      out = AccessibleChild(*self, id - 1);
    } else {
      TControl* c = AccessibleControl(static_cast<uint64_t>(-static_cast<int64_t>(id)));
      if (c && IsWithin(c, *self)) out = c;
    }
    return out ? S_OK : E_INVALIDARG;
  }

  // A call's answer with every exception stopped here: none may unwind into the caller's frames.
  template <class T, class F>
  static HRESULT Guard(T* out, F&& body) noexcept {
    if (!out) return E_POINTER;
    try {
      return body();
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    } catch (...) {
      return E_FAIL;
    }
  }

  template <class F>
  HRESULT Text(const VARIANT& child, BSTR* out, F&& text) {
    if (out) *out = nullptr;
    return Guard(out, [&]() -> HRESULT {
      TControl* c = nullptr;
      if (const HRESULT hr = Resolve(child, c); FAILED(hr)) return hr;
      return Answer(text(*c), out);
    });
  }

  // What the model has no counterpart of: the child is checked all the same.
  HRESULT Missing(const VARIANT& child, BSTR* out) {
    if (out) *out = nullptr;
    return Guard(out, [&]() -> HRESULT {
      TControl* c = nullptr;
      if (const HRESULT hr = Resolve(child, c); FAILED(hr)) return hr;
      return DISP_E_MEMBERNOTFOUND;
    });
  }

  static LONG RoleOf(const TControl& c) {
    if (!c.Parent()) return ROLE_SYSTEM_CLIENT;
    switch (AccessibleRole(c)) {
      case TAccessibleRole::PushButton:
        return ROLE_SYSTEM_PUSHBUTTON;
      case TAccessibleRole::Panel:
        return ROLE_SYSTEM_GROUPING;
      case TAccessibleRole::Indicator:
        return ROLE_SYSTEM_CHECKBUTTON;
      case TAccessibleRole::Frame:
        return ROLE_SYSTEM_CLIENT;
      case TAccessibleRole::Unknown:
        break;
    }
    return ROLE_SYSTEM_CLIENT;
  }

  // Focused only while the window has the keyboard focus, as the system's own controls say it.
  static LONG StateOf(const TControl& c) {
    const uint32_t s = AccessibleStates(c);
    const HWND hwnd = Server().WindowOf(c);
    const bool windowFocused = hwnd && GetFocus() == hwnd;
    LONG state = 0;
    if (!(s & asShowing)) state |= STATE_SYSTEM_INVISIBLE;
    if (!(s & asEnabled)) state |= STATE_SYSTEM_UNAVAILABLE;
    if (s & asPressed) state |= STATE_SYSTEM_PRESSED;
    if (s & asChecked) state |= STATE_SYSTEM_CHECKED;
    if (AccessibleRole(c) == TAccessibleRole::Indicator) state |= STATE_SYSTEM_READONLY;
    if (!c.Parent()) {
      // The client area takes the focus with its window, and has it while no control does.
      const TCustomForm* form = FormOf(c);
      state |= STATE_SYSTEM_FOCUSABLE;
      if (windowFocused && form && !form->ActiveControl()) state |= STATE_SYSTEM_FOCUSED;
      return state;
    }
    if (s & asFocusable) state |= STATE_SYSTEM_FOCUSABLE;
    if ((s & asFocused) && windowFocused) state |= STATE_SYSTEM_FOCUSED;
    return state;
  }

  // On the screen in device pixels: the client area where the system has it, each logical edge
  // at the device pixel it begins at, as the canvas paints it.
  static bool Location(const TControl& c, RECT& out) {
    const HWND hwnd = Server().WindowOf(c);
    const TCustomForm* form = FormOf(c);
    if (!hwnd || !form) return false;
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    if (!c.Parent()) {
      RECT client{};
      GetClientRect(hwnd, &client);
      out = {origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
      return true;
    }
    const double s = form->Window()->WindowScale();
    const TRect r = AccessibleWindowBounds(c);
    out = {origin.x + ToDevice(r.Left, s), origin.y + ToDevice(r.Top, s),
           origin.x + ToDevice(r.Right, s), origin.y + ToDevice(r.Bottom, s)};
    return true;
  }

  // A visible child: one a person can see, so one to be read or hit.
  static bool Shown(const TControl& c) { return (AccessibleStates(c) & asShowing) != 0; }

  // The sibling nearest in a direction on the screen: its near edge beyond the control's far
  // one, the gap along the direction counted before the distance across it.
  static TControl* Nearest(const TControl& from, LONG direction) {
    const TControl* parent = AccessibleParent(from);
    if (!parent) return nullptr;
    const TRect a = AccessibleWindowBounds(from);
    TControl* best = nullptr;
    int64_t bestScore = std::numeric_limits<int64_t>::max();
    for (int i = 0; i < AccessibleChildCount(*parent); ++i) {
      TControl* c = AccessibleChild(*parent, i);
      if (c == &from || !Shown(*c)) continue;
      const TRect b = AccessibleWindowBounds(*c);
      int64_t gap = -1, across = 0;
      const int64_t dx = (int64_t{b.Left} + b.Right) - (int64_t{a.Left} + a.Right);
      const int64_t dy = (int64_t{b.Top} + b.Bottom) - (int64_t{a.Top} + a.Bottom);
      switch (direction) {
        case NAVDIR_LEFT:
          gap = int64_t{a.Left} - b.Right, across = dy;
          break;
        case NAVDIR_RIGHT:
          gap = int64_t{b.Left} - a.Right, across = dy;
          break;
        case NAVDIR_UP:
          gap = int64_t{a.Top} - b.Bottom, across = dx;
          break;
        case NAVDIR_DOWN:
          gap = int64_t{b.Top} - a.Bottom, across = dx;
          break;
      }
      if (gap < 0) continue;
      const int64_t score = gap * 4 + (across < 0 ? -across : across);
      if (score < bestScore) bestScore = score, best = c;
    }
    return best;
  }

  static HRESULT Navigate(TControl& from, LONG direction, TControl*& to) {
    const TControl* parent = AccessibleParent(from);
    const int index = AccessibleIndexInParent(from);
    switch (direction) {
      case NAVDIR_FIRSTCHILD:
        to = AccessibleChild(from, 0);
        break;
      case NAVDIR_LASTCHILD:
        to = AccessibleChild(from, AccessibleChildCount(from) - 1);
        break;
      case NAVDIR_NEXT:
        to = parent ? AccessibleChild(*parent, index + 1) : nullptr;
        break;
      case NAVDIR_PREVIOUS:
        to = parent && index > 0 ? AccessibleChild(*parent, index - 1) : nullptr;
        break;
      case NAVDIR_LEFT:
      case NAVDIR_RIGHT:
      case NAVDIR_UP:
      case NAVDIR_DOWN:
        to = Nearest(from, direction);
        break;
      default:
        return E_INVALIDARG;
    }
    return to ? S_OK : S_FALSE;
  }

  // The object's own, a child's object, or nothing for a point outside it.
  HRESULT HitTest(LONG x, LONG y, VARIANT& out) {
    Empty(&out);
    TControl* self = nullptr;
    if (const HRESULT hr = Self(self); FAILED(hr)) return hr;
    RECT r{};
    if (!Location(*self, r)) return CO_E_OBJNOTCONNECTED;
    if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) return S_FALSE;
    const HWND hwnd = Server().WindowOf(*self);
    POINT p{x, y};
    ScreenToClient(hwnd, &p);
    const double s = FormOf(*self)->Window()->WindowScale();
    const int lx = LogicalOf(p.x, s), ly = LogicalOf(p.y, s);
    // The children painted last lie on top.
    for (int i = AccessibleChildCount(*self) - 1; i >= 0; --i) {
      TControl* c = AccessibleChild(*self, i);
      if (Shown(*c) && AccessibleWindowBounds(*c).Contains(lx, ly)) {
        out.vt = VT_DISPATCH;
        out.pdispVal = For(*c);
        return S_OK;
      }
    }
    SetI4(&out, CHILDID_SELF);
    return S_OK;
  }

  HRESULT Focus(VARIANT& out) {
    Empty(&out);
    TControl* self = nullptr;
    if (const HRESULT hr = Self(self); FAILED(hr)) return hr;
    const HWND hwnd = Server().WindowOf(*self);
    const TCustomForm* form = FormOf(*self);
    if (!hwnd || !form || GetFocus() != hwnd) return S_FALSE;
    TControl* focused = form->ActiveControl();
    if (!focused) focused = const_cast<TCustomForm*>(form);
    if (focused == self) {
      SetI4(&out, CHILDID_SELF);
      return S_OK;
    }
    if (!IsWithin(focused, *self)) return S_FALSE;
    out.vt = VT_DISPATCH;
    out.pdispVal = For(*focused);
    return S_OK;
  }

  static HRESULT Post(const TControl& c, WPARAM request) {
    const HWND hwnd = Server().WindowOf(c);
    if (!hwnd) return CO_E_OBJNOTCONNECTED;
    const auto id = static_cast<LPARAM>(AccessibleId(c));
    return PostMessageW(hwnd, kAccessibleRequest, request, id) ? S_OK : E_FAIL;
  }

  uint64_t FId;
  LONG FRefs = 1;
};
#pragma GCC diagnostic pop

}  // namespace

LRESULT AnswerGetObject(HWND hwnd, TPlatformWindow& window, WPARAM wParam, LPARAM lParam) {
  if (static_cast<DWORD>(lParam) != static_cast<DWORD>(OBJID_CLIENT) || !Ole().Loaded())
    return DefWindowProcW(hwnd, WM_GETOBJECT, wParam, lParam);
  try {
    for (TCustomForm* form : Screen->Forms()) {
      if (form->Window() != &window) continue;
      TServer& server = Server();
      server.Windows[&window] = hwnd;
      TAccessibleObject* object = TAccessibleObject::For(*form);
      const LRESULT result = Ole().LresultFromObject(__uuidof(IAccessible), wParam, object);
      object->Release();
      return result;
    }
  } catch (...) {
    // Nothing may unwind through the system's frames; the system's own object answers instead.
  }
  return DefWindowProcW(hwnd, WM_GETOBJECT, wParam, lParam);
}

void DoAccessibleRequest(WPARAM wParam, LPARAM lParam) {
  TControl* control = AccessibleControl(static_cast<uint64_t>(lParam));
  if (!control) return;
  try {
    if (wParam == kRequestAction) {
      DoAccessibleAction(*control, 0);
    } else if (wParam == kRequestFocus) {
      if (TWinControl* w = control->AsWinControl(); w && w->CanFocus()) w->SetFocus();
    }
  } catch (...) {
    // The control may be gone with what raised; nothing unwinds into the window procedure.
    try {
      FormHost().HandleException(nullptr);
    } catch (...) {
    }
  }
}

}  // namespace bp
