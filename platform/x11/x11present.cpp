// SPDX-License-Identifier: MIT
#include "platform/x11/x11present.h"

#include <X11/Xutil.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

namespace bp {

namespace {

// Events read ahead while waiting for a present to be read, beyond which the present carries its
// pixels instead.
constexpr size_t kMostReadAhead = 1024;

// The staging ring's rows for a surface of height: a quarter of it, room for several presents
// of a control in flight. A present larger than the ring goes with its pixels in the request.
int RingRows(int height) {
  return std::max(1, (height + 3) / 4);
}

// A burst grows the staging ring to four surfaces: the server then reads a half ring while the
// other is filled, and space comes back long after the server last read it (its lines no longer
// in the cache of the server's processor, which a write would first have to take back). Past one
// surface, which any present fits, it grows only to kMostRingUnits.
constexpr size_t kMostRingUnits = size_t{1} << 20;
size_t MostRingUnits(const TPixelBuffer& surface) {
  const size_t one = static_cast<size_t>(surface.Width) * static_cast<size_t>(surface.Height);
  return std::max(one, std::min(4 * one, kMostRingUnits));
}

// How long a present may wait in Xlib's buffer behind the one before it.
constexpr auto kMostUnflushed = std::chrono::milliseconds(2);

constexpr int NativeByteOrder() {
  return std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
}

}  // namespace

int SharedPutCompletion(Display* display) {
  // Shared images hold the server's byte order; only shared when that is ours too.
  if (!XShmQueryExtension(display) || ImageByteOrder(display) != NativeByteOrder()) return -1;
  return XShmGetEventBase(display) + ShmCompletion;
}

void TX11Presenter::Allocate(int width, int height, bool& share) {
  Free();
  if (width <= 0 || height <= 0) return;
  FImage = NewSurfaceImage(width, height);
  FSurface = {reinterpret_cast<uint32_t*>(FImage->data), width, height, FImage->bytes_per_line / 4};
  if (share) AttachShm(width, RingRows(height), share);
}

XImage* TX11Presenter::NewSurfaceImage(int width, int height) {
  XImage* image = XCreateImage(FDisplay, FVisual, 24, ZPixmap, 0, nullptr, width, height, 32, 0);
  if (!image) throw EPlatformError("cannot create an X image for the window surface");
  image->data = static_cast<char*>(std::calloc(image->bytes_per_line, height));
  if (!image->data) {
    XDestroyImage(image);
    throw EPlatformError(SurfaceAllocationError(width, height));
  }
  // Our pixels are native words; XPutImage swaps them if the server wants the other order.
  image->byte_order = NativeByteOrder();
  XInitImage(image);
  return image;
}

void TX11Presenter::Resize(int width, int height, bool& share) {
  if (width == FSurface.Width && height == FSurface.Height) return;
  if (!FImage || width <= 0 || height <= 0) return Allocate(width, height, share);
  XImage* image = NewSurfaceImage(width, height);
  const TPixelBuffer old = FSurface;
  FSurface = {reinterpret_cast<uint32_t*>(image->data), width, height, image->bytes_per_line / 4};
  const auto keep = static_cast<size_t>(std::min(width, old.Width)) * sizeof(uint32_t);
  for (int y = 0; y < std::min(height, old.Height); ++y)
    std::memcpy(FSurface.Row(y), old.Row(y), keep);
  XDestroyImage(FImage);  // ours alone: a plain put carries its pixels in the request
  FImage = image;
  if (!share) return;
  const size_t want = static_cast<size_t>(width) * RingRows(height);
  if (FShmAttached && FRing.Capacity() >= want && FRing.Capacity() <= 8 * want) return;
  RetireRing();
  // Twice the room: a frame dragged larger grows the window step by step.
  if (AttachShm(width, 2 * RingRows(height), share)) {
    // The attach waited for the server's word, which comes after every put before it.
    for (TSegment& segment : FRetired)
      Release(segment);
    FRetired.clear();
  }
}

bool TX11Presenter::ReplaceRing(size_t units) {
  const int width = FSurface.Width;
  const int rows = static_cast<int>((units + static_cast<size_t>(width) - 1) / width);
  RetireRing();
  bool share = true;
  if (!AttachShm(width, rows, share)) return false;
  // The attach waited for the server's word, which comes after every put before it.
  for (TSegment& segment : FRetired)
    Release(segment);
  FRetired.clear();
  return true;
}

bool TX11Presenter::Grown() const {
  // A resize leaves twice the first size: only what a burst grew counts.
  return FShmAttached &&
         FRing.Capacity() > 2 * static_cast<size_t>(FSurface.Width) * RingRows(FSurface.Height);
}

void TX11Presenter::Shrink() {
  if (!Grown()) return;
  ReplaceRing(static_cast<size_t>(FSurface.Width) * RingRows(FSurface.Height));
  if (FRetired.empty()) return;
  // The last puts into the ring let go may not have asked for the server's word, and no put may
  // follow that would bring it: a round trip is the word on them.
  FReader.RoundTrip();
  CompletedAll();
}

void TX11Presenter::RetireRing() {
  if (!FShmAttached) return;
  TSegment segment{FRingImage, FShmInfo, FRing.Newest()};
  if (FRing.Idle())
    Release(segment);
  else
    FRetired.push_back(segment);
  FRingImage = nullptr;
  FShmInfo = {};
  FShmAttached = false;
  FRing = TStagingRing();
}

void TX11Presenter::Release(TSegment& segment) {
  if (!FReader.Lost()) XShmDetach(FDisplay, &segment.Info);
  shmdt(segment.Info.shmaddr);
  segment.Image->data = nullptr;
  XDestroyImage(segment.Image);
}

void TX11Presenter::Completed(uint64_t serial) {
  FRing.Completed(serial);
  size_t done = 0;
  while (done < FRetired.size() && FRetired[done].LastPut <= serial)
    Release(FRetired[done++]);
  FRetired.erase(FRetired.begin(), FRetired.begin() + static_cast<std::ptrdiff_t>(done));
}

void TX11Presenter::CompletedAll() {
  FRing.CompletedAll();
  for (TSegment& segment : FRetired)
    Release(segment);
  FRetired.clear();
}

bool TX11Presenter::AttachShm(int width, int height, bool& share) {
  XImage* image =
      XShmCreateImage(FDisplay, FVisual, 24, ZPixmap, nullptr, &FShmInfo, width, height);
  if (!image) return false;
  FShmInfo.shmid =
      shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600);
  FShmInfo.shmaddr =
      FShmInfo.shmid < 0 ? nullptr : static_cast<char*>(shmat(FShmInfo.shmid, nullptr, 0));
  if (FShmInfo.shmaddr == reinterpret_cast<char*>(-1)) FShmInfo.shmaddr = nullptr;
  bool ok = false;
  if (FShmInfo.shmaddr) {
    FShmInfo.readOnly = False;
    ok = FReader.Probe([&] { return XShmAttach(FDisplay, &FShmInfo) != 0; });
  }
  if (FShmInfo.shmid >= 0) shmctl(FShmInfo.shmid, IPC_RMID, nullptr);  // freed with the last detach
  if (!ok) {
    if (FShmInfo.shmaddr) shmdt(FShmInfo.shmaddr);
    XDestroyImage(image);
    FShmInfo = {};
    share = false;  // a remote server, or one that may not see our memory
    return false;
  }
  image->data = FShmInfo.shmaddr;
  FRingImage = image;
  FShmAttached = true;
  FRing = TStagingRing(static_cast<size_t>(image->bytes_per_line / 4) * height);
  return true;
}

void TX11Presenter::Free() {
  // The server may still be reading the rings: they are let go only once every put is done.
  if ((!FRing.Idle() || !FRetired.empty()) && !FReader.Lost()) XSync(FDisplay, False);
  RetireRing();
  CompletedAll();
  if (FImage) {
    XDestroyImage(FImage);
    FImage = nullptr;
  }
  FSurface = {};
}

void TX11Presenter::Present(Window window, GC gc, const TRect& r) {
  const TRect c = r.Intersect({0, 0, FSurface.Width, FSurface.Height});
  if (c.IsEmpty() || !FImage) return;
  if (FShmAttached &&
      static_cast<size_t>(c.Width()) * static_cast<size_t>(c.Height()) <= FRing.Capacity()) {
    PutBand(window, gc, c);
  } else {
    // The request carries the pixels: the surface is free again as soon as it is sent.
    XPutImage(FDisplay, window, gc, FImage, c.Left, c.Top, c.Left, c.Top, c.Width(), c.Height());
  }
  const auto now = std::chrono::steady_clock::now();
  if (std::exchange(FFlushFirst, false) || now - FFlushed > kMostUnflushed) {
    XFlush(FDisplay);
    FFlushed = now;
  }
}

void TX11Presenter::PutBand(Window window, GC gc, const TRect& band) {
  const auto w = static_cast<size_t>(band.Width());
  const size_t n = w * static_cast<size_t>(band.Height());
  std::optional<size_t> at;
  while (!(at = FRing.Reserve(n)) && !FReader.Lost()) {
    // A burst outrunning the server: a larger ring, up to the surface's size, rather than a
    // wait for the server each present.
    if (const auto grown = FRing.Growth(n, MostRingUnits(FSurface))) {
      if (ReplaceRing(*grown)) continue;
      // Refused: this present and those after it carry their pixels.
      XPutImage(FDisplay, window, gc, FImage, band.Left, band.Top, band.Left, band.Top,
                band.Width(), band.Height());
      return;
    }
    if (!AwaitRead()) {
      // The server's word lies behind more events than may be held: the request carries the
      // pixels, and the ring's space comes back as those events are handled.
      XPutImage(FDisplay, window, gc, FImage, band.Left, band.Top, band.Left, band.Top,
                band.Width(), band.Height());
      return;
    }
  }
  if (!at) return;
  auto* const ring = reinterpret_cast<uint32_t*>(FRingImage->data) + *at;
  // Row by row in a loop of its own: a call per row of a control costs more than the copy.
  uint32_t* __restrict out = ring;
  for (int y = band.Top; y < band.Bottom; ++y, out += w) {
    const uint32_t* __restrict in = FSurface.Row(y) + band.Left;
    for (size_t x = 0; x < w; ++x)
      out[x] = in[x];
  }
  // The band as an image of its own, packed at its place in the ring.
  XImage view = *FRingImage;
  view.data = reinterpret_cast<char*>(ring);
  view.width = band.Width();
  view.height = band.Height();
  view.bytes_per_line = band.Width() * 4;
  const uint64_t serial = NextRequest(FDisplay);
  const bool report = FRing.Report(n);
  XShmPutImage(FDisplay, window, gc, &view, 0, 0, band.Left, band.Top, view.width, view.height,
               report);
  FRing.Submit(*at, n, serial, report);
  // The server is woken for a half ring at a time, its word on it asked: the space comes back
  // while the writer fills the other half. The puts between wait in Xlib's buffer until then, or
  // until the loop comes back (x11platform).
  if (report) {
    XFlush(FDisplay);
    FFlushed = std::chrono::steady_clock::now();
  }
}

bool TX11Presenter::AwaitRead() {
  const size_t held = FRing.InFlight();
  for (;;) {
    if (FReader.Lost()) {
      FRing.CompletedAll();  // nobody reads any more
      return true;
    }
    if (FRing.InFlight() < held) return true;
    if (!FRing.Awaited()) {
      // No put in flight asked for the server's word: a round trip is the word on all of them.
      FReader.RoundTrip();
      CompletedAll();
      return true;
    }
    if (FReader.HeldAhead() >= kMostReadAhead) return false;
    // Before reading: a flush may read what the server has sent into XCB's queue, where the poll
    // below would not see it.
    XFlush(FDisplay);
    if (FReader.ReadAhead()) continue;
    // Reading may have come upon the word and nothing after it.
    if (FRing.InFlight() < held) return true;
    pollfd fd{ConnectionNumber(FDisplay), POLLIN, 0};
    if (poll(&fd, 1, 100) == 0) {
      // No word for long (a put the server refused sends an error, not its completion): a round
      // trip says for certain that every put is done.
      FReader.RoundTrip();
      FRing.CompletedAll();
      return true;
    }
  }
}

}  // namespace bp
