// SPDX-License-Identifier: MIT
#include "platform/x11/x11present.h"

#include <X11/Xutil.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <optional>

namespace bp {

namespace {

// Events read ahead while waiting for a present to be read, beyond which the present carries its
// pixels instead.
constexpr size_t kMostReadAhead = 1024;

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
  FImage = XCreateImage(FDisplay, FVisual, 24, ZPixmap, 0, nullptr, width, height, 32, 0);
  if (!FImage) throw EPlatformError("cannot create an X image for the window surface");
  FImage->data = static_cast<char*>(std::calloc(FImage->bytes_per_line, height));
  if (!FImage->data) {
    XDestroyImage(FImage);
    FImage = nullptr;
    throw EPlatformError(SurfaceAllocationError(width, height));
  }
  // Our pixels are native words; XPutImage swaps them if the server wants the other order.
  FImage->byte_order = NativeByteOrder();
  XInitImage(FImage);
  FSurface = {reinterpret_cast<uint32_t*>(FImage->data), width, height, FImage->bytes_per_line / 4};
  // A quarter of the surface: room for several presents of a control in flight. A present
  // larger than the ring goes with its pixels in the request instead.
  if (share) AttachShm(width, std::max(1, (height + 3) / 4), share);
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
  if (FShmAttached) {
    // The server may still be reading the ring: it is let go only once every put is done.
    if (!FRing.Idle() && !FReader.Lost()) XSync(FDisplay, False);
    FRing.CompletedAll();
    if (!FReader.Lost()) XShmDetach(FDisplay, &FShmInfo);
    shmdt(FShmInfo.shmaddr);
    FRingImage->data = nullptr;
    XDestroyImage(FRingImage);
    FRingImage = nullptr;
    FShmInfo = {};
    FShmAttached = false;
  }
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
  XFlush(FDisplay);
}

void TX11Presenter::PutBand(Window window, GC gc, const TRect& band) {
  const auto w = static_cast<size_t>(band.Width());
  const size_t n = w * static_cast<size_t>(band.Height());
  std::optional<size_t> at;
  while (!(at = FRing.Reserve(n)) && !FReader.Lost())
    if (!AwaitRead()) {
      // The server's word lies behind more events than may be held: the request carries the
      // pixels, and the ring's space comes back as those events are handled.
      XPutImage(FDisplay, window, gc, FImage, band.Left, band.Top, band.Left, band.Top,
                band.Width(), band.Height());
      return;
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
  XShmPutImage(FDisplay, window, gc, &view, 0, 0, band.Left, band.Top, view.width, view.height,
               True);
  FRing.Submit(*at, n, serial);
}

bool TX11Presenter::AwaitRead() {
  const size_t held = FRing.InFlight();
  for (;;) {
    if (FReader.Lost()) {
      FRing.CompletedAll();  // nobody reads any more
      return true;
    }
    if (FRing.InFlight() < held) return true;
    if (FReader.HeldAhead() >= kMostReadAhead) return false;
    if (FReader.ReadAhead()) continue;
    // Reading may have come upon the word and nothing after it.
    if (FRing.InFlight() < held) return true;
    XFlush(FDisplay);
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
