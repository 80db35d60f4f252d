// SPDX-License-Identifier: MIT
// TX11Reader: the connection to the X server as the backend reads it. Events are read through
// XCB, a few kilobytes of the socket at a time, and each is freed as it is taken: however many the
// server has queued for us, the program holds only those it works on, so a flood costs time, not
// memory (Xlib's own queue would read them all at once and keep its entries). Each is handed to
// Xlib's converter (x11wire), so Xlib's extensions keep their state. Xlib reads events itself only
// around the calls of an input method, which waits for its server's word (TXlibReads).
// The reader also reports the errors the server sends, takes note of finished shared-memory puts
// on the way, and says when and why the connection is lost.
#pragma once

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

namespace bp {

class TX11Reader {
 public:
  // A shared-memory put into drawable finished: the request numbered serial.
  using TPutDone = std::function<void(Window drawable, uint64_t serial)>;

  // Takes over the event queue of display, which stays the caller's, and the process-wide error
  // handlers of Xlib: errors are reported on stderr, never ending the process.
  TX11Reader(Display* display, TPutDone putDone);
  TX11Reader(const TX11Reader&) = delete;
  TX11Reader& operator=(const TX11Reader&) = delete;

  xcb_connection_t* Connection() const { return FConnection; }
  // The event type of a finished shared-memory put, once presents ask for them.
  void ExpectCompletions(int type) { FCompletion = type; }

  // The next event not yet handled, in the order the server sent them: first those read ahead,
  // then those XCB holds, reading the socket (a few kilobytes) when it holds none.
  bool Next(XEvent& ev);
  // The next event from XCB; errors and finished puts are dealt with on the way.
  bool Read(XEvent& ev);
  // Reads one event ahead of its handling, false when XCB holds none; motions in a row are kept
  // as the last of them.
  bool ReadAhead();
  // Reads ahead what XCB holds and the socket has for us now, up to most events held ahead.
  void ReadAllAhead(size_t most);
  // Walks the events read ahead in order; those take says true of are taken out.
  void TakeAhead(const std::function<bool(const XEvent&)>& take);
  // An event taken by Next goes back to be taken again first.
  void Unread(const XEvent& ev) { FReadAhead.push_front(ev); }
  size_t HeldAhead() const { return FReadAhead.size(); }
  // A finished shared-memory put, handed to the put-done handler; false for another event.
  bool TakeCompletion(const XEvent& ev);

  // Waits for the server to have done every request so far; the notes Xlib keeps of its
  // requests, to report their errors, go with the reply.
  void RoundTrip();
  // Xlib's requests since the last round trip.
  uint64_t Unchecked() const { return NextRequest(FDisplay) - FCheckedTo; }

  // Makes the requests of request (false when it could not) and waits for the server's word on
  // them: true when the server refused none. Its errors are not reported.
  bool Probe(const std::function<bool()>& request);
  // From now on no error is reported: the program ends for a lost window or display, and what
  // the server says of the requests made since is of no interest.
  void Quiet();

  bool Lost() const;
  // Why the connection was lost, once it is.
  std::string WhyLost() const;

 private:
  friend class TXlibReads;
  // Xlib's handler of a lost connection: returning leaves the display marked dead.
  static void OnIOErrorExit(Display* display, void* reader);
  bool Translate(const xcb_generic_event_t* e, XEvent& ev);
  // The request number of an event from the 32 bits XCB gives.
  uint64_t Widen(uint32_t sequence) const;

  Display* FDisplay;
  xcb_connection_t* FConnection;
  TPutDone FPutDone;
  int FCompletion = -1;
  struct TLoss {
    bool Lost = false;
    int Errno = 0;  // errno as Xlib found it lost (ENOMEM when it could not allocate)
  } FLoss;
  std::deque<XEvent> FReadAhead;
  uint64_t FCheckedTo = 0;  // the request of the last round trip
  int FXlibReads = 0;       // TXlibReads in force
};

// Xlib reads events itself only while it owns the event queue, as an input method needs when it
// waits for its server's messages. Around such calls it does; the events it has read then join
// those read ahead, behind them.
class TXlibReads {
 public:
  explicit TXlibReads(TX11Reader& reader);
  ~TXlibReads();
  TXlibReads(const TXlibReads&) = delete;
  TXlibReads& operator=(const TXlibReads&) = delete;

 private:
  TX11Reader& FReader;
};

}  // namespace bp
