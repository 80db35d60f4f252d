// SPDX-License-Identifier: MIT
#include "platform/x11/x11reader.h"

#include "platform/x11/x11wire.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace bp {

namespace {

// Xlib's error handlers are process-wide. Errors are recorded while probing and reported
// otherwise, but never end the process.
bool gProbing = false;
int gProbeError = 0;
bool gQuiet = false;

int OnXError(Display* display, XErrorEvent* e) {
  if (gProbing) {
    gProbeError = e->error_code;
    return 0;
  }
  if (gQuiet) return 0;
  char text[256];
  XGetErrorText(display, e->error_code, text, sizeof text);
  std::fprintf(stderr, "X error: %s (request %d.%d, resource 0x%lx)\n", text, e->request_code,
               e->minor_code, e->resourceid);
  return 0;
}

int gIOErrno = 0;

// Returning from the IO handler would make Xlib exit; the exit handler returns instead, which
// leaves the display marked dead so that later calls do nothing, and the reader says what
// happened.
int OnXIOError(Display*) {
  gIOErrno = errno;
  return 0;
}

}  // namespace

TX11Reader::TX11Reader(Display* display, TPutDone putDone)
    : FDisplay(display), FConnection(XGetXCBConnection(display)), FPutDone(std::move(putDone)) {
  XSetEventQueueOwner(FDisplay, XCBOwnsEventQueue);
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnXIOError);
  XSetIOErrorExitHandler(FDisplay, OnIOErrorExit, this);
  // A write to a dead connection must end in the IO error handler, not in SIGPIPE.
  struct sigaction old {};
  if (sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
    std::signal(SIGPIPE, SIG_IGN);
}

void TX11Reader::OnIOErrorExit(Display*, void* reader) {
  TLoss& loss = static_cast<TX11Reader*>(reader)->FLoss;
  loss.Lost = true;
  loss.Errno = gIOErrno;
}

bool TX11Reader::Next(XEvent& ev) {
  if (FReadAhead.empty()) return Read(ev);
  ev = FReadAhead.front();
  FReadAhead.pop_front();
  return true;
}

bool TX11Reader::Read(XEvent& ev) {
  for (;;) {
    xcb_generic_event_t* e = xcb_poll_for_event(FConnection);
    if (!e) return false;
    const bool event = Translate(e, ev);
    std::free(e);
    if (event) return true;
  }
}

bool TX11Reader::Translate(const xcb_generic_event_t* e, XEvent& ev) {
  const int type = e->response_type & 0x7f;
  if (type == 0) {
    // An error of a request made through XCB: Xlib's own are checked and reported by Xlib.
    const auto* x = reinterpret_cast<const xcb_generic_error_t*>(e);
    XErrorEvent error{};
    error.display = FDisplay;
    error.resourceid = x->resource_id;
    error.serial = Widen(x->full_sequence);
    error.error_code = x->error_code;
    error.request_code = x->major_code;
    error.minor_code = x->minor_code;
    OnXError(FDisplay, &error);
    return false;
  }
  if (type == FCompletion) {
    // The drawable follows the type, a pad byte and the sequence number.
    uint32_t drawable = 0;
    std::memcpy(&drawable, reinterpret_cast<const char*>(e) + 4, sizeof drawable);
    FPutDone(drawable, Widen(e->full_sequence));
    return false;
  }
  if (type == XCB_GE_GENERIC) return false;  // none asked for, and longer than 32 bytes
  return WireToEvent(FDisplay, e, Widen(e->full_sequence), ev);
}

bool TX11Reader::ReadAhead() {
  XEvent ev;
  if (!Read(ev)) return false;
  if (ev.type == MotionNotify && !FReadAhead.empty()) {
    XEvent& last = FReadAhead.back();
    if (last.type == MotionNotify && last.xmotion.window == ev.xmotion.window &&
        last.xmotion.state == ev.xmotion.state) {
      last = ev;
      return true;
    }
  }
  FReadAhead.push_back(ev);
  return true;
}

void TX11Reader::ReadAllAhead(size_t most) {
  while (FReadAhead.size() < most && ReadAhead()) {
  }
}

void TX11Reader::TakeAhead(const std::function<bool(const XEvent&)>& take) {
  std::deque<XEvent> kept;
  for (const XEvent& ev : FReadAhead)
    if (!take(ev)) kept.push_back(ev);
  FReadAhead.swap(kept);
}

bool TX11Reader::TakeCompletion(const XEvent& ev) {
  if (ev.type != FCompletion) return false;
  FPutDone(ev.xany.window, ev.xany.serial);
  return true;
}

uint64_t TX11Reader::Widen(uint32_t sequence) const {
  const uint64_t last = NextRequest(FDisplay) - 1;
  uint64_t s = (last & ~uint64_t{0xFFFFFFFF}) | sequence;
  // Past the last request only by as much as Xlib has not yet counted of XCB's own requests.
  if (s > last && s - last > (uint64_t{1} << 31)) s -= uint64_t{1} << 32;
  return s;
}

void TX11Reader::RoundTrip() {
  XSync(FDisplay, False);
  FCheckedTo = NextRequest(FDisplay);
}

bool TX11Reader::Probe(const std::function<bool()>& request) {
  gProbing = true;
  gProbeError = 0;
  bool ok = false;
  if (request()) {
    XSync(FDisplay, False);  // the server refuses, if at all, by an error
    ok = gProbeError == 0 && !Lost();
  }
  gProbing = false;
  return ok;
}

void TX11Reader::Quiet() {
  gQuiet = true;
}

bool TX11Reader::Lost() const {
  return FLoss.Lost || xcb_connection_has_error(FConnection) != 0;
}

std::string TX11Reader::WhyLost() const {
  const int code = xcb_connection_has_error(FConnection);
  if (code == XCB_CONN_CLOSED_MEM_INSUFFICIENT || FLoss.Errno == ENOMEM) return "out of memory";
  if (code == XCB_CONN_CLOSED_REQ_LEN_EXCEED) return "a request longer than the server takes";
  if (code == XCB_CONN_CLOSED_PARSE_ERR) return "the server sent what cannot be read";
  return "the server closed it (it has ended, or another client has cut this one off)";
}

// --- TXlibReads ---

TXlibReads::TXlibReads(TX11Reader& reader) : FReader(reader) {
  if (FReader.FXlibReads++ == 0) XSetEventQueueOwner(FReader.FDisplay, XlibOwnsEventQueue);
}

TXlibReads::~TXlibReads() {
  if (--FReader.FXlibReads > 0) return;
  XSetEventQueueOwner(FReader.FDisplay, XCBOwnsEventQueue);
  while (XEventsQueued(FReader.FDisplay, QueuedAlready) > 0) {
    XEvent ev;
    XNextEvent(FReader.FDisplay, &ev);
    if (!FReader.TakeCompletion(ev)) FReader.FReadAhead.push_back(ev);
  }
}

}  // namespace bp
