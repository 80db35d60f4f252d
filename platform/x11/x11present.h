// SPDX-License-Identifier: MIT
// TX11Presenter: the surface of a window, a 32-bit ZPixmap image in our own memory the framework
// paints into, and its presents. Presents go through MIT-SHM when the server can share memory
// with us and through a plain XPutImage otherwise (a remote display). A shared-memory present
// copies its rectangle into a staging ring the server reads from on its own time; the ring hands
// out no space the server may still be reading, so the framework paints on at once and no present
// ever shows pixels painted after it, and the round trip is paid only when the ring is full. A
// present asks for a completion event and is flushed only when the ring says (once a half ring);
// the others wait in Xlib's buffer, which the event loop flushes each time it comes back and
// before it sleeps. The ring starts at a quarter of the surface; a burst of presents that fills
// it with reads in flight moves on to one twice as large, up to four surfaces (a megapixel at
// most past the first).
// Waiting for the server's word reads the events before it ahead of their handling, each once; when
// that would hold too many (a flood not yet handled), the present carries its pixels instead. A
// surface made larger or smaller keeps what it held where it still lies; a staging ring it outgrows
// is let go only once the server has read all of it.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "framework/platform.h"
#include "platform/x11/staging_ring.h"
#include "platform/x11/x11reader.h"

namespace bp {

// The event type of a finished shared-memory put when presents to display may go through shared
// memory, else -1.
int SharedPutCompletion(Display* display);

class TX11Presenter {
 public:
  TX11Presenter(TX11Reader& reader, Display* display, Visual* visual)
      : FReader(reader), FDisplay(display), FVisual(visual) {}
  ~TX11Presenter() { Free(); }
  TX11Presenter(const TX11Presenter&) = delete;
  TX11Presenter& operator=(const TX11Presenter&) = delete;

  // A surface of width by height, its pixels 0 (none when either is 0 or less), with a staging
  // ring when share is set; share is cleared when the server may not see our memory, so that it
  // is tried once. EPlatformError when the surface cannot be allocated.
  void Allocate(int width, int height, bool& share);
  // The surface made width by height, its pixels kept where they still lie and the rest 0; the
  // staging ring replaced when it is too small for the new size, or far too large. EPlatformError
  // when the surface cannot be allocated, which leaves the old one.
  void Resize(int width, int height, bool& share);
  // Lets the surface go, once the server has finished reading its ring.
  void Free();
  TPixelBuffer& Surface() { return FSurface; }

  // Puts the rectangle r of the surface into window, drawn with gc. It goes out at once when it
  // is the first since the event loop last flushed, or when 2 ms have passed since this
  // surface's last flush: so a handler's paint shows while the handler works on, and so does each
  // frame of an animation that never returns to the loop. Those close behind another go with the
  // next flush (half a staging ring, a round trip, the loop's, a full buffer): a burst wakes the
  // server seldom.
  void Present(Window window, GC gc, const TRect& r);
  // The event loop has sent what was made.
  void LoopFlushed() { FFlushFirst = true; }

  // The shared-memory put numbered serial is done, and those before it.
  void Completed(uint64_t serial);
  // Every put is done (a round trip has said so).
  void CompletedAll();
  // A burst is over: a staging ring it grew goes back to its first size (a round trip).
  void Shrink();
  // A burst has grown the staging ring beyond what the surface's size makes it.
  bool Grown() const;
  // Staging rings let go of but still read by the server.
  size_t Retired() const { return FRetired.size(); }

 private:
  // A surface image of width by height, its pixels 0; EPlatformError when it cannot be made.
  XImage* NewSurfaceImage(int width, int height);
  // A staging ring of width by height; share is cleared when the server refuses it.
  bool AttachShm(int width, int height, bool& share);
  // Waits until the server has finished at least one more shared-memory put, reading the events
  // before its word ahead of their handling. False when that would hold more than kMostReadAhead
  // of them (a flood not yet handled): the caller sends its pixels instead.
  bool AwaitRead();
  // A present through the staging ring.
  void PutBand(Window window, GC gc, const TRect& band);
  // The staging ring is let go: at once when the server reads none of it, else once it has.
  void RetireRing();
  // A staging ring of at least units in place of the one there; false, with none, when the
  // server refuses it (presents then carry their pixels).
  bool ReplaceRing(size_t units);
  struct TSegment {
    XImage* Image;
    XShmSegmentInfo Info;
    uint64_t LastPut;  // the last put that reads it
  };
  void Release(TSegment& segment);

  TX11Reader& FReader;
  Display* FDisplay;
  Visual* FVisual;
  XImage* FImage = nullptr;  // the surface, in our own memory
  // The staging ring: shared memory that presents are copied into and the server reads from.
  XImage* FRingImage = nullptr;
  XShmSegmentInfo FShmInfo{};
  bool FShmAttached = false;
  bool FFlushFirst = true;                         // no present since the event loop's last flush
  std::chrono::steady_clock::time_point FFlushed;  // this surface's last flush
  TStagingRing FRing;
  std::vector<TSegment> FRetired;  // in the order they were let go
  TPixelBuffer FSurface;
};

}  // namespace bp
