// SPDX-License-Identifier: MIT
// Startup notification, for a launcher that shows a busy cursor or a "starting" entry while a
// program comes up. The launcher names the launch in the program's environment
// (DESKTOP_STARTUP_ID). The program puts that ID on the window it shows first, as the property
// _NET_STARTUP_ID (UTF8_STRING), before mapping it, so that the window manager can tell which
// launch the window belongs to; once the window is mapped, it tells the launcher that the launch
// is over with the message `remove: ID="..."` to the root window. The message goes as client
// messages of 20 bytes each (format 8) from a window of the program's own, selected by
// PropertyChangeMask: the first of type _NET_STARTUP_INFO_BEGIN, the rest _NET_STARTUP_INFO, up to
// and with the NUL that ends the message.
//
// An ID is taken when it is 1 to kStartupIdMost bytes of well-formed UTF-8 without a control
// character (U+0000 to U+001F, U+007F to U+009F); any other is not used at all: no property and
// no message, as if the program had been started without one.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Xlib's display, declared without Xlib's macros (None, Bool), which a test program would meet.
typedef struct _XDisplay Display;

namespace bp {

// The longest ID taken, in bytes. Launchers make IDs of a few tens of bytes.
constexpr size_t kStartupIdMost = 1024;
// The data of one client message.
constexpr size_t kStartupPieceBytes = 20;
using TStartupPiece = std::array<char, kStartupPieceBytes>;

// Why the ID is not taken, or empty when it is.
std::string StartupIdRefusal(std::string_view id);

// The client messages of the remove message for the ID: `remove: ID="..."`, where every `"`,
// `\` and space of the ID follows a backslash, then a NUL, cut in pieces of 20 bytes, the last
// filled up with NULs. None for an empty ID or one that is not taken.
std::vector<TStartupPiece> StartupRemovePieces(std::string_view id);

// Takes DESKTOP_STARTUP_ID out of the environment, so that the programs this one starts do not
// report a launch that is not theirs, and returns it: empty when it was unset or empty, or when
// it is not taken, and then `refused` says why.
std::string TakeStartupId(std::string& refused);

// Sends the remove message for the ID to the root window of the screen, from an input-only window
// made for it and destroyed after it. `begin` and `more` are the atoms _NET_STARTUP_INFO_BEGIN
// and _NET_STARTUP_INFO. Nothing goes for an ID that is not taken. The requests are not flushed.
void SendStartupRemove(Display* display, int screen, unsigned long begin, unsigned long more,
                       std::string_view id);

}  // namespace bp
