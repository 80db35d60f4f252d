// SPDX-License-Identifier: MIT
#include "platform/wayland/wlpresent.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace bp {

namespace {

// Beyond this many buffers a present waits for the compositor to give one back.
constexpr size_t kMostBuffers = 4;

// The buffers are XRGB8888, whose top byte the compositor is to ignore; the surface leaves it 0.
// A compositor that composes by copying (weston's pixman renderer, into an output of the same
// format) carries it into the output, where a screenshot or a later blend reads it as alpha: a
// window of transparent black. So each pixel goes out with the byte at 0xFF, opaque either way.
constexpr uint32_t kOpaque = 0xFF000000u;

void CopyRect(uint32_t* to, const uint32_t* from, int stride, const TRect& r) {
  for (int y = r.Top; y < r.Bottom; ++y) {
    const ptrdiff_t row = static_cast<ptrdiff_t>(y) * stride + r.Left;
    uint32_t* const out = to + row;
    const uint32_t* const in = from + row;
    for (int x = 0; x < r.Width(); ++x)
      out[x] = in[x] | kOpaque;
  }
}

}  // namespace

TWaylandPresenter::TWaylandPresenter(wl_display* display, wl_shm* shm)
    : FDisplay(display), FShm(shm), FQueue(wl_display_create_queue(display)) {}

TWaylandPresenter::~TWaylandPresenter() {
  for (auto& b : FBuffers)
    Drop(*b);
  wl_event_queue_destroy(FQueue);
}

void TWaylandPresenter::Drop(TBuffer& b) {
  if (b.Buffer) wl_buffer_destroy(b.Buffer);
  if (b.Data) munmap(b.Data, b.Bytes);
  b.Buffer = nullptr;
  b.Data = nullptr;
}

void TWaylandPresenter::Released(void* data, wl_buffer*) {
  static_cast<TBuffer*>(data)->Busy = false;
}

void TWaylandPresenter::Resize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == FSurface.Width && height == FSurface.Height && FSurface.Data) return;
  std::vector<uint32_t> pixels;
  try {
    pixels.assign(static_cast<size_t>(std::max(width, 1)) * std::max(height, 1), 0);
  } catch (const std::bad_alloc&) {
    throw EPlatformError(SurfaceAllocationError(width, height));
  }
  const int w = std::min(width, FSurface.Width), h = std::min(height, FSurface.Height);
  for (int y = 0; y < h; ++y)
    std::memcpy(pixels.data() + static_cast<size_t>(y) * width, FSurface.Row(y),
                static_cast<size_t>(w) * sizeof(uint32_t));
  FPixels = std::move(pixels);
  FSurface = {FPixels.data(), width, height, width};
  // A buffer the compositor still shows may be destroyed: it keeps what it has until the next
  // commit, which brings one of the new size.
  for (auto& b : FBuffers)
    Drop(*b);
  FBuffers.clear();
  FNext = FLatest = nullptr;
  FDamage = {};
}

TWaylandPresenter::TBuffer* TWaylandPresenter::NewBuffer() {
  const size_t bytes = static_cast<size_t>(FSurface.Width) * FSurface.Height * sizeof(uint32_t);
  const int fd = memfd_create("borderpanel-surface", MFD_CLOEXEC);
  if (fd < 0)
    throw EPlatformError(std::string("cannot make a surface buffer: ") + std::strerror(errno));
  if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
    close(fd);
    throw EPlatformError(SurfaceAllocationError(FSurface.Width, FSurface.Height));
  }
  void* const map = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) {
    close(fd);
    throw EPlatformError(SurfaceAllocationError(FSurface.Width, FSurface.Height));
  }
  wl_shm_pool* const pool = wl_shm_create_pool(FShm, fd, static_cast<int32_t>(bytes));
  close(fd);
  // The buffer's release comes on the presenter's queue, as the pool's children do.
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(pool), FQueue);
  auto b = std::make_unique<TBuffer>();
  b->Buffer = wl_shm_pool_create_buffer(pool, 0, FSurface.Width, FSurface.Height,
                                        FSurface.Width * 4, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  b->Data = static_cast<uint32_t*>(map);
  b->Bytes = bytes;
  b->Stale = TRect::FromBounds(0, 0, FSurface.Width, FSurface.Height);
  static const wl_buffer_listener listener = {.release = &TWaylandPresenter::Released};
  wl_buffer_add_listener(b->Buffer, &listener, b.get());
  FBuffers.push_back(std::move(b));
  return FBuffers.back().get();
}

TWaylandPresenter::TBuffer* TWaylandPresenter::FreeBuffer() {
  for (;;) {
    wl_display_dispatch_queue_pending(FDisplay, FQueue);
    for (auto& b : FBuffers)
      if (!b->Busy) return b.get();
    if (FBuffers.size() < kMostBuffers) return NewBuffer();
    // All held: wait until the compositor lets one go.
    wl_display_flush(FDisplay);
    if (wl_display_dispatch_queue(FDisplay, FQueue) < 0)
      throw EPlatformError("lost the connection to the Wayland compositor");
  }
}

void TWaylandPresenter::Write(const TRect& requested) {
  const TRect r = requested.Intersect(TRect::FromBounds(0, 0, FSurface.Width, FSurface.Height));
  if (r.IsEmpty()) return;
  if (!FNext) {
    FNext = FreeBuffer();
    // Brought up to date where it lags: from the buffer committed last, which holds what was
    // presented, or from the surface when there is none of this size.
    const TRect stale = FNext->Stale;
    if (!stale.IsEmpty()) {
      const uint32_t* from = FLatest && FLatest != FNext ? FLatest->Data : FSurface.Data;
      CopyRect(FNext->Data, from, FSurface.Width, stale);
    }
    FNext->Stale = {};
    FDamage = {};
  }
  CopyRect(FNext->Data, FSurface.Data, FSurface.Stride, r);
  FDamage = FDamage.Union(r);
  for (auto& b : FBuffers)
    if (b.get() != FNext) b->Stale = b->Stale.Union(r);
}

void TWaylandPresenter::Forget() {
  for (auto& b : FBuffers)
    b->Stale = TRect::FromBounds(0, 0, FSurface.Width, FSurface.Height);
  FNext = FLatest = nullptr;
  FDamage = {};
}

wl_buffer* TWaylandPresenter::TakeCommit(TRect& damage) {
  if (!FNext) return nullptr;
  damage = FDamage;
  FNext->Busy = true;
  FLatest = FNext;
  FNext = nullptr;
  return FLatest->Buffer;
}

}  // namespace bp
