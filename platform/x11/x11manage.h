// SPDX-License-Identifier: MIT
// TX11Managed: a top-level window's dealings with the window manager. It tells the manager how
// the window may be framed and sized (WM_NORMAL_HINTS, _MOTIF_WM_HINTS, _NET_WM_WINDOW_TYPE),
// writing each only when it changes, asks for it to be minimised, maximised or restored
// (before it is mapped through its properties, after through the root), reads the show state
// the manager records as it changes, and follows where the manager puts it from the
// ConfigureNotify events, a run of them at once.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <optional>

#include "framework/platform.h"
#include "platform/x11/wmhints.h"
#include "platform/x11/x11reader.h"

namespace bp {

// The atoms TX11Managed uses, interned by the backend with its own in one batch.
enum TManageAtomId {
  maWmState,
  maWmChangeState,
  maNetWmState,
  maNetWmStateMaxVert,
  maNetWmStateMaxHorz,
  maNetWmWindowType,
  maNetWmWindowTypeNormal,
  maNetWmWindowTypeDialog,
  maNetWmWindowTypeUtility,
  maMotifWmHints,
  maManageAtomCount
};
extern const char* const kManageAtomNames[maManageAtomCount];

// The process behind window (_NET_WM_PID, whose atom is netWmPid) and the machine it runs on
// (WM_CLIENT_MACHINE), without which the id means nothing: a manager may end a program that no
// longer answers its close request.
void WriteClientIdentity(Display* display, Window window, Atom netWmPid);

class TX11Managed {
 public:
  // For window, a child of the root of screen, whose client area is client: its size hints for
  // the default style are written at once.
  TX11Managed(TX11Reader& reader, Display* display, int screen, Window window, const Atom* atoms,
              const TRect& client);

  void SetStyle(const TWindowStyle& style);
  // The program puts the client area there: the size hints follow it.
  void SetClient(const TRect& client);
  // Asks for the show state; mapped says whether the window is mapped (else the state goes with
  // the next map).
  void SetShowState(TWindowShow state, bool mapped);
  // Just before the window is mapped: it comes up in the state last asked for, whatever the
  // manager made of it since.
  void BeforeMap();
  // The show state the manager records after a change of the property atom, when it is one the
  // program has not been told yet.
  std::optional<TWindowShow> PropertyChanged(Atom atom);

  void Reparented(Window parent) { FInRoot = parent == FRoot; }
  // Whether a put into the window can show now: not while it is unmapped, nor between the map
  // and the manager's answer where a manager redirects the map (the put would be thrown away;
  // the Expose that comes with the map shows the window). Whether one does is asked as the
  // window is mapped and read at the first put.
  bool PutsShow();
  // Mapped by the program and not yet viewable, unless it is to come up minimised.
  bool AwaitsScreen() const {
    return FMap != TMapState::Unmapped && FMap != TMapState::Viewable &&
           FWanted != TWindowShow::Minimized;
  }
  // A MapNotify, UnmapNotify, VisibilityNotify or Expose of the window; true when it has just
  // become viewable, as its first Expose says (a manager maps a window before its frame, which
  // makes it viewable).
  bool Mapping(const XEvent& ev);
  // A ConfigureNotify came: it and those that follow it in what the server has sent so far
  // (taken out of the events still to be handled) as one; the client area on the root where they
  // leave the window, when that is not where it is known to be.
  std::optional<TRect> Configured(const XConfigureEvent& first);
  // Where the client area is known to be: the program's last request or the server's last word.
  const TRect& Client() const { return FClient; }
  // The window at a new scale: the client area for a logical size, in device pixels at that
  // scale where it is now; while the manager holds the window maximised, the manager's size,
  // which stays. SetScale takes the scale and asks for that client area. The size the window had
  // before it was maximised is asked for at the new scale when the manager restores it (which
  // puts back the device size of the old scale).
  TRect ClientAtScale(int width, int height, double scale) const;
  void SetScale(double scale, const TRect& client);

 private:
  enum class TMapState { Unmapped, Asking, Redirected, Mapped, Viewable };
  bool HoldsSize() const { return FReported == TWindowShow::Maximized; }
  void ForgetRedirectQuestion();
  void WriteNormalHints();
  void SendNetWmState(long action, Atom first, Atom second);
  std::optional<long> ReadWmState();
  bool NetWmStateMaximized();

  TX11Reader& FReader;
  Display* FDisplay;
  int FScreen;
  Window FWindow;
  Window FRoot;
  const Atom* FAtoms;
  TWindowStyle FStyle;
  std::optional<TWindowStyle> FStyleWritten;
  std::optional<TNormalHints> FHintsWritten;
  TRect FClient;
  bool FInRoot = true;
  TWindowShow FWanted = TWindowShow::Normal;    // asked for, for the next map
  TWindowShow FReported = TWindowShow::Normal;  // the last state the program was told
  long FInitialStateWritten = NormalState;      // WM_HINTS' initial state
  bool FMaximizedWritten = false;               // _NET_WM_STATE, as written before a map
  double FScale = 1;
  TMapState FMap = TMapState::Unmapped;
  xcb_get_window_attributes_cookie_t FRedirectQuestion{};  // while FMap is Asking
  TRect FNormal;            // the client area when the window was last maximised
  double FNormalScale = 1;  // and the scale then
};

}  // namespace bp
