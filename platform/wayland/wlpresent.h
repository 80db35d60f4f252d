// SPDX-License-Identifier: MIT
// A Wayland window's surface and the shared-memory buffers it is shown through. The framework
// paints into a surface of our own; a present copies its rectangle into a buffer that the
// compositor does not hold, which is then committed (at most once per frame, by the window). Each
// buffer knows where it lags behind what was last presented, and is brought up to date from the
// newest buffer before it is written, so a present copies only what changed. The compositor gives
// a buffer back with wl_buffer.release; until then it is never written. The buffers' events come
// on a queue of their own, so that waiting for one delivers nothing else.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/platform.h"
#include "framework/types.h"
#include "platform/wayland/wlprotocols.h"

namespace bp {

class TWaylandPresenter {
 public:
  TWaylandPresenter(wl_display* display, wl_shm* shm);
  ~TWaylandPresenter();
  TWaylandPresenter(const TWaylandPresenter&) = delete;
  TWaylandPresenter& operator=(const TWaylandPresenter&) = delete;

  TPixelBuffer& Surface() { return FSurface; }
  // The surface at a new size, the pixels both sizes share kept; the buffers of the old size are
  // let go. EPlatformError when it cannot be allocated.
  void Resize(int width, int height);
  // Copies r (clipped to the surface) into the buffer the next commit shows.
  void Write(const TRect& r);
  // Whether something was written since the last commit.
  bool Pending() const { return FNext != nullptr; }
  // The buffer to attach and the rectangle that changed since the last commit; the buffer is the
  // compositor's from now on until it gives it back.
  wl_buffer* TakeCommit(TRect& damage);
  // The whole surface, for a first commit or one after the compositor has forgotten its content.
  void WriteAll() { Write(TRect::FromBounds(0, 0, FSurface.Width, FSurface.Height)); }
  // Whether the compositor has been given a buffer of the surface's size.
  bool Shown() const { return FLatest != nullptr; }
  // The compositor has let the surface's content go (the window was hidden): every buffer is to
  // be written whole again.
  void Forget();
  // Buffers alive, for the tests' counts.
  size_t BufferCount() const { return FBuffers.size(); }

 private:
  struct TBuffer {
    wl_buffer* Buffer = nullptr;
    uint32_t* Data = nullptr;
    size_t Bytes = 0;
    bool Busy = false;  // the compositor holds it
    TRect Stale;        // where it differs from the newest content
  };
  TBuffer* FreeBuffer();
  TBuffer* NewBuffer();
  void Drop(TBuffer& b);
  static void Released(void* data, wl_buffer* buffer);

  wl_display* FDisplay;
  wl_shm* FShm;
  wl_event_queue* FQueue;
  std::vector<uint32_t> FPixels;
  TPixelBuffer FSurface;
  std::vector<std::unique_ptr<TBuffer>> FBuffers;
  TBuffer* FNext = nullptr;    // being written for the next commit
  TBuffer* FLatest = nullptr;  // committed last
  TRect FDamage;               // of FNext against FLatest
};

}  // namespace bp
