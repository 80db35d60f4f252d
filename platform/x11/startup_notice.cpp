// SPDX-License-Identifier: MIT
#include "platform/x11/startup_notice.h"

#include "framework/utf8.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace bp {

namespace {

constexpr const char* kStartupVariable = "DESKTOP_STARTUP_ID";

bool IsControl(char32_t c) {
  return c < 0x20 || (c >= 0x7f && c < 0xa0);
}

}  // namespace

std::string StartupIdRefusal(std::string_view id) {
  if (id.empty()) return "it is empty";
  if (id.size() > kStartupIdMost)
    return "it is " + std::to_string(id.size()) + " bytes long, more than the " +
           std::to_string(kStartupIdMost) + " taken";
  // This check must come before the loop below, which decodes the ID character by character and
  // relies on its being well formed.
  if (const size_t bad = FindInvalidUtf8(id); bad != std::string_view::npos)
    return "byte " + std::to_string(bad) + " is not part of well-formed UTF-8";
  for (size_t i = 0; i < id.size();) {
    // NextCodePoint moves i past the character, so its start is kept for the message.
    const size_t at = i;
    if (IsControl(NextCodePoint(id, i)))
      return "it holds a control character at byte " + std::to_string(at);
  }
  return {};
}

std::vector<TStartupPiece> StartupRemovePieces(std::string_view id) {
  if (!StartupIdRefusal(id).empty()) return {};
  std::string message = "remove: ID=\"";
  for (const char c : id) {
    // Working byte by byte is enough: in UTF-8 the bytes of a longer character are all 0x80 or
    // above and never match these three.
    if (c == '"' || c == '\\' || c == ' ') message.push_back('\\');
    message.push_back(c);
  }
  message.push_back('"');
  // The NUL is pushed as part of the message, so that size() counts it and it is sent too.
  message.push_back('\0');
  // Rounds up to whole pieces, which start zeroed, so the last is padded already. A plain ID of 7
  // bytes makes 12 + 7 + 2 = 21 bytes and so two pieces, the second holding just NULs.
  std::vector<TStartupPiece> pieces((message.size() + kStartupPieceBytes - 1) / kStartupPieceBytes,
                                    TStartupPiece{});
  for (size_t at = 0; at < message.size(); at += kStartupPieceBytes)
    std::memcpy(pieces[at / kStartupPieceBytes].data(), message.data() + at,
                std::min(kStartupPieceBytes, message.size() - at));
  return pieces;
}

std::string TakeStartupId(std::string& refused) {
  refused.clear();
  const char* value = std::getenv(kStartupVariable);
  if (!value) return {};
  // Copied before unsetenv, since getenv's pointer leads into the environment. The variable goes
  // before the ID is judged, so child processes do not inherit a refused one either.
  std::string id = value;
  unsetenv(kStartupVariable);
  if (id.empty()) return {};
  refused = StartupIdRefusal(id);
  if (!refused.empty()) id.clear();
  return id;
}

void SendStartupRemove(Display* display, int screen, unsigned long begin, unsigned long more,
                       std::string_view id) {
  static_assert(std::is_same_v<Atom, unsigned long>);
  const std::vector<TStartupPiece> pieces = StartupRemovePieces(id);
  if (pieces.empty()) return;
  const Window root = RootWindow(display, screen);
  XSetWindowAttributes a{};
  a.override_redirect = True;  // never mapped; no manager is to take it for a program's window
  const Window from = XCreateWindow(display, root, -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent,
                                    CWOverrideRedirect, &a);
  XEvent ev{};
  XClientMessageEvent& m = ev.xclient;
  m.type = ClientMessage;
  m.display = display;
  // Every piece names the same window, by which a receiver tells this message's pieces from those
  // of another sender.
  m.window = from;
  m.format = 8;
  for (size_t i = 0; i < pieces.size(); ++i) {
    m.message_type = i == 0 ? begin : more;
    std::memcpy(m.data.b, pieces[i].data(), kStartupPieceBytes);
    XSendEvent(display, root, False, PropertyChangeMask, &ev);
  }
  XDestroyWindow(display, from);
}

}  // namespace bp
