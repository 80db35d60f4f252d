// SPDX-License-Identifier: MIT
#include "platform/x11/x11manage.h"

#include "platform/x11/x11scale.h"

#include <X11/Xatom.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace bp {

// Carries a window's wishes to the window manager and reads back what became of them. Setters
// store the wish and write a property only if it differs from the last one written; the show state
// waits in FWanted for BeforeMap while the window is unmapped and goes out as a request once it is
// mapped. In the other direction, property, map and configure events update FReported, FMap and
// FClient, and the caller is told only of changes. These names must stay in the order of
// TManageAtomId, which indexes the atoms interned from them.
const char* const kManageAtomNames[maManageAtomCount] = {
    "WM_STATE",
    "WM_CHANGE_STATE",  // interned here so that XIconifyWindow finds it in Xlib's cache
    "_NET_WM_STATE",
    "_NET_WM_STATE_MAXIMIZED_VERT",
    "_NET_WM_STATE_MAXIMIZED_HORZ",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_WINDOW_TYPE_DIALOG",
    "_NET_WM_WINDOW_TYPE_UTILITY",
    "_MOTIF_WM_HINTS"};

namespace {

// Events read ahead to find the end of a run of ConfigureNotify events.
constexpr size_t kMostAhead = 4096;

// _NET_WM_STATE's actions.
constexpr long kNetWmStateRemove = 0, kNetWmStateAdd = 1;
// The source of a request: a plain application.
constexpr long kSourceApplication = 1;

}  // namespace

void WriteClientIdentity(Display* display, Window window, Atom netWmPid) {
  char host[256] = {};
  // Without a host name neither property is written. The last byte is kept from gethostname, so
  // that even a name that fills the rest ends in a zero for strlen.
  if (gethostname(host, sizeof host - 1) != 0 || host[0] == 0) return;
  XTextProperty machine{reinterpret_cast<unsigned char*>(host), XA_STRING, 8, std::strlen(host)};
  XSetWMClientMachine(display, window, &machine);
  long pid = getpid();  // format-32 data is an array of long
  XChangeProperty(display, window, netWmPid, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&pid), 1);
}

TX11Managed::TX11Managed(TX11Reader& reader, Display* display, int screen, Window window,
                         const Atom* atoms, const TRect& client)
    : FReader(reader),
      FDisplay(display),
      FScreen(screen),
      FWindow(window),
      FRoot(RootWindow(display, screen)),
      FAtoms(atoms),
      FClient(client) {
  WriteNormalHints();
}

void TX11Managed::WriteNormalHints() {
  const TNormalHints hints = NormalHints(FStyle, FClient);
  // FHintsWritten is empty at first and equals no hints, so the constructor's call writes; after
  // that, equal hints cost no request.
  if (FHintsWritten == hints) return;
  XSizeHints h{};
  h.flags = USPosition | PPosition | PSize | PMinSize | PMaxSize | PWinGravity;
  h.x = hints.Position.X;
  h.y = hints.Position.Y;
  h.width = hints.Size.Width;
  h.height = hints.Size.Height;
  h.min_width = hints.Min.Width;
  h.min_height = hints.Min.Height;
  h.max_width = hints.Max.Width;
  h.max_height = hints.Max.Height;
  h.win_gravity = StaticGravity;  // the position is that of the client area, not the frame
  XSetWMNormalHints(FDisplay, FWindow, &h);
  FHintsWritten = hints;
}

void TX11Managed::SetStyle(const TWindowStyle& style) {
  FStyle = style;
  WriteNormalHints();
  const std::optional<TWindowStyle> old = std::exchange(FStyleWritten, style);
  TMotifHints motif = MotifHints(style);
  // Compared in the form the property takes, so a style change that leads to the same hints sends
  // nothing. The first style is written whatever it is.
  if (!old || MotifHints(*old) != motif) {
    XChangeProperty(FDisplay, FWindow, FAtoms[maMotifWmHints], FAtoms[maMotifWmHints], 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(motif.data()),
                    static_cast<int>(motif.size()));
  }
  const TWindowKind kind = WindowKindOf(style.Frame);
  if (!old || WindowKindOf(old->Frame) != kind) {
    Atom type = FAtoms[kind == TWindowKind::Dialog    ? maNetWmWindowTypeDialog
                       : kind == TWindowKind::Utility ? maNetWmWindowTypeUtility
                                                      : maNetWmWindowTypeNormal];
    XChangeProperty(FDisplay, FWindow, FAtoms[maNetWmWindowType], XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&type), 1);
  }
  XFlush(FDisplay);
}

void TX11Managed::SetClient(const TRect& client) {
  FClient = client;
  WriteNormalHints();
}

void TX11Managed::SetShowState(TWindowShow state, bool mapped) {
  // Stored even when nothing can be sent yet: BeforeMap and AwaitsScreen read it.
  FWanted = state;
  if (!mapped) return;
  if (state == TWindowShow::Minimized) {
    XIconifyWindow(FDisplay, FWindow, FScreen);
  } else {
    // Mapping a window the manager keeps iconic asks for it back; a mapped one it leaves be.
    XMapWindow(FDisplay, FWindow);
    // Both directions go in one message, so the manager changes them together. Normal takes both
    // away.
    SendNetWmState(state == TWindowShow::Maximized ? kNetWmStateAdd : kNetWmStateRemove,
                   FAtoms[maNetWmStateMaxVert], FAtoms[maNetWmStateMaxHorz]);
  }
  XFlush(FDisplay);
}

void TX11Managed::SendNetWmState(long action, Atom first, Atom second) {
  XEvent ev{};
  XClientMessageEvent& m = ev.xclient;
  m.type = ClientMessage;
  m.window = FWindow;
  m.message_type = FAtoms[maNetWmState];
  m.format = 32;
  m.data.l[0] = action;
  m.data.l[1] = static_cast<long>(first);
  m.data.l[2] = static_cast<long>(second);
  m.data.l[3] = kSourceApplication;
  // While the window is mapped its _NET_WM_STATE is the manager's to change, so the request goes
  // to the root, with the masks under which a manager receives it.
  XSendEvent(FDisplay, FRoot, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
}

bool TX11Managed::PutsShow() {
  if (FMap == TMapState::Asking) {
    // Waits only if the answer to BeforeMap's question is not in yet. No reply counts as no
    // redirect, so that puts go ahead.
    xcb_get_window_attributes_reply_t* root =
        xcb_get_window_attributes_reply(FReader.Connection(), FRedirectQuestion, nullptr);
    const bool redirected =
        root && (root->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT) != 0;
    std::free(root);
    // Leaving Asking also marks the question as used up: its reply can be taken only once, and
    // ForgetRedirectQuestion must not discard it afterwards.
    FMap = redirected ? TMapState::Redirected : TMapState::Mapped;
  }
  return FMap == TMapState::Mapped || FMap == TMapState::Viewable;
}

void TX11Managed::ForgetRedirectQuestion() {
  if (FMap == TMapState::Asking)
    xcb_discard_reply(FReader.Connection(), FRedirectQuestion.sequence);
}

bool TX11Managed::Mapping(const XEvent& ev) {
  // Must come before FMap changes, as Asking is what tells that a reply is still owed; one neither
  // taken nor discarded would stay with XCB.
  ForgetRedirectQuestion();
  const TMapState was = FMap;
  switch (ev.type) {
    case UnmapNotify:
      FMap = TMapState::Unmapped;
      break;
    case MapNotify:
      // A window already known to be viewable is not set back, or its next Expose would report it
      // as newly viewable again.
      if (FMap != TMapState::Viewable) FMap = TMapState::Mapped;
      break;
    case VisibilityNotify:
      // Else an Expose follows; a window that becomes viewable fully covered gets none.
      if (ev.xvisibility.state == VisibilityFullyObscured) FMap = TMapState::Viewable;
      break;
    case Expose:
      FMap = TMapState::Viewable;
      break;
    default:
      break;
  }
  // True once per map: the first Expose after a map gives true, a second one false, and after an
  // UnmapNotify the next Expose gives true again.
  return FMap == TMapState::Viewable && was != TMapState::Viewable;
}

void TX11Managed::BeforeMap() {
  if (FMap == TMapState::Unmapped) {
    // Whether a manager redirects the map: someone has asked for the root's SubstructureRedirect.
    // The answer comes back while the first frame is painted.
    ForgetRedirectQuestion();
    // Only sent here; PutsShow collects the reply. A window that is not in Unmapped keeps its
    // state and is not asked about again.
    FRedirectQuestion = xcb_get_window_attributes(FReader.Connection(), FRoot);
    FMap = TMapState::Asking;
  }
  // A manager drops _NET_WM_STATE when the window is withdrawn, or may keep it: it is written
  // whenever it may not say what is wanted.
  const bool maximized = FWanted == TWindowShow::Maximized;
  if (maximized) {
    Atom states[] = {FAtoms[maNetWmStateMaxVert], FAtoms[maNetWmStateMaxHorz]};
    XChangeProperty(FDisplay, FWindow, FAtoms[maNetWmState], XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(states), 2);
  } else if (FMaximizedWritten || FReported == TWindowShow::Maximized) {
    XDeleteProperty(FDisplay, FWindow, FAtoms[maNetWmState]);
  }
  // Remembers only what this method wrote; a maximised state that came from the manager is covered
  // by FReported in the test above.
  FMaximizedWritten = maximized;
  const long initial = FWanted == TWindowShow::Minimized ? IconicState : NormalState;
  // XSetWMHints replaces the whole property, so the input hint is given again along with the
  // state.
  if (initial != FInitialStateWritten) {
    XWMHints hints{};
    hints.flags = InputHint | StateHint;
    hints.input = True;
    hints.initial_state = static_cast<int>(initial);
    XSetWMHints(FDisplay, FWindow, &hints);
    FInitialStateWritten = initial;
  }
}

std::optional<long> TX11Managed::ReadWmState() {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<long> state;
  // Empty when the property is absent, has another type or holds nothing. Xlib may hand out data
  // even when there are no items, so it is freed whatever the outcome.
  if (XGetWindowProperty(FDisplay, FWindow, FAtoms[maWmState], 0, 2, False, FAtoms[maWmState],
                         &type, &format, &count, &after, &data) == Success &&
      data && format == 32 && count >= 1)
    state = reinterpret_cast<const long*>(data)[0];  // format-32 data is an array of long
  if (data) XFree(data);
  return state;
}

bool TX11Managed::NetWmStateMaximized() {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool vert = false, horz = false;
  if (XGetWindowProperty(FDisplay, FWindow, FAtoms[maNetWmState], 0, 64, False, XA_ATOM, &type,
                         &format, &count, &after, &data) == Success &&
      data && format == 32) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
      vert = vert || atoms[i] == FAtoms[maNetWmStateMaxVert];
      horz = horz || atoms[i] == FAtoms[maNetWmStateMaxHorz];
    }
  }
  if (data) XFree(data);
  // A window maximised in one direction only does not count as maximised.
  return vert && horz;
}

std::optional<TWindowShow> TX11Managed::PropertyChanged(Atom atom) {
  if (atom != FAtoms[maWmState] && atom != FAtoms[maNetWmState]) return std::nullopt;
  // Only a manager writes WM_STATE: without one, what _NET_WM_STATE holds is only what was asked.
  const std::optional<long> wmState = ReadWmState();
  // An absent or other WM_STATE ends the test here and saves the second round trip.
  const bool maximized = wmState == kWmNormal && NetWmStateMaximized();
  const std::optional<TWindowShow> state = ShowStateOf(wmState, maximized, maximized);
  if (!state || *state == FReported) return std::nullopt;
  // The size to come back to is noted with its scale, as the scale may change while the window is
  // maximised.
  if (FReported == TWindowShow::Normal && *state == TWindowShow::Maximized) {
    FNormal = FClient;
    FNormalScale = FScale;
  } else if (FReported == TWindowShow::Maximized && *state == TWindowShow::Normal &&
             FNormalScale != FScale) {
    // A width of 1200 noted at scale 1.5 is 800 logical, so at scale 2 the window is asked to be
    // 1600 wide.
    const int width = DeviceSide(ToLogical(FNormal.Width(), FNormalScale), FScale);
    const int height = DeviceSide(ToLogical(FNormal.Height(), FNormalScale), FScale);
    XResizeWindow(FDisplay, FWindow, static_cast<unsigned>(std::max(1, width)),
                  static_cast<unsigned>(std::max(1, height)));
    XFlush(FDisplay);
  }
  // Set last, since the tests above need the state the program was told before.
  FReported = *state;
  return state;
}

TRect TX11Managed::ClientAtScale(int width, int height, double scale) const {
  // While maximised the logical size asked for is ignored. Otherwise 400 by 300 at scale 1.5 gives
  // 600 by 450 at the same corner.
  if (HoldsSize()) return FClient;
  return TRect::FromBounds(FClient.Left, FClient.Top, DeviceSide(width, scale),
                           DeviceSide(height, scale));
}

void TX11Managed::SetScale(double scale, const TRect& client) {
  // Taken even if the client area stays the same: PropertyChanged compares it with the scale noted
  // when the window was maximised.
  FScale = scale;
  if (client == FClient) return;
  // The hints go before the resize, so that the manager has the new limits when it gets the
  // request. X refuses a width or height of 0, hence the least of 1 below.
  SetClient(client);
  XMoveResizeWindow(FDisplay, FWindow, client.Left, client.Top,
                    static_cast<unsigned>(std::max(1, client.Width())),
                    static_cast<unsigned>(std::max(1, client.Height())));
  XFlush(FDisplay);
}

std::optional<TRect> TX11Managed::Configured(const XConfigureEvent& first) {
  std::vector<TConfigureSeen> run;
  // Each event is noted with whether the window was a child of the root at that point of the run,
  // as a real event's position is relative to the parent while a synthetic one's is on the root.
  auto seen = [&](const XConfigureEvent& c) {
    run.push_back({c.send_event != 0, FInRoot, TRect::FromBounds(c.x, c.y, c.width, c.height)});
  };
  seen(first);
  // The rest of the run, wherever it lies among what has come: only the last of it matters.
  FReader.ReadAllAhead(kMostAhead);
  // Returning true takes an event out of the queue, false leaves it for the normal loop. A
  // ReparentNotify is applied at once, so that later events in the run are judged by the new
  // parent; applying it again later sets the same value.
  FReader.TakeAhead([&](const XEvent& ev) {
    if (ev.xany.window != FWindow) return false;
    if (ev.type == ReparentNotify) Reparented(ev.xreparent.parent);  // handled again later
    if (ev.type != ConfigureNotify) return false;
    seen(ev.xconfigure);
    return true;
  });
  const TConfigureOutcome out = LastConfigure(run);
  // What the run does not settle, size or position, stays as it was known.
  TRect client = FClient;
  if (out.Size)
    client = TRect::FromBounds(client.Left, client.Top, out.Size->Width, out.Size->Height);
  TPoint at{client.Left, client.Top};
  if (out.Position) {
    at = *out.Position;
  } else if (out.AskPosition) {
    // Inside a frame that may have moved too: the server says where the window is now.
    Window child = None;
    // If the server cannot translate the position, the known corner is kept.
    if (!XTranslateCoordinates(FDisplay, FWindow, FRoot, 0, 0, &at.X, &at.Y, &child))
      at = {client.Left, client.Top};
  }
  client = LimitWindowArea(TRect::FromBounds(at.X, at.Y, client.Width(), client.Height()));
  if (client == FClient) return std::nullopt;
  // Set directly and not through SetClient: the window is already there, so no hints are written
  // for it. An equal area has returned above, so the caller hears only of real changes.
  FClient = client;
  return client;
}

}  // namespace bp
