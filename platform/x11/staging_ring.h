// SPDX-License-Identifier: MIT
// TStagingRing: the space of a buffer that a reader working on its own time (a display server
// reading presents out of shared memory) reads from. A writer takes space for a run of pixels,
// fills it and hands it over as one read, numbered; the reader reports reads done in the order
// they were handed over, and only then is their space taken again. So no pixel is ever written
// while the reader may still read it, and the writer's own pixels are free to change as soon as
// they are copied in. A ring starts small and says when a burst outruns it (Growth): the writer
// then moves on to a larger one, letting this one go once its reads are done.
// The reader need not report every read: it reads in order, so its word on one read covers every
// read before it. The ring says which reads to ask the word of (Report): one whenever the reads
// handed over since the last asked reach half the ring, so that a writer that fills the ring
// finds the word on its first half on its way, and the reader is woken once a half ring rather
// than once a read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

namespace bp {

class TStagingRing {
 public:
  explicit TStagingRing(size_t capacity = 0) : FCapacity(capacity) {}

  size_t Capacity() const { return FCapacity; }
  // Where n contiguous units can be written now, or nothing while reads in flight hold the space
  // (wait for one to be done and ask again); n above the capacity never fits.
  std::optional<size_t> Reserve(size_t n) const;
  // The capacity to grow to when n units do not fit now only because reads in flight hold the
  // space (a burst of writes outrunning the reader): twice the capacity, at least n, at most
  // most. Nothing while n fits, when nothing is in flight (waiting costs nothing then), when n
  // would not fit even an idle ring, or when the ring is already at most.
  std::optional<size_t> Growth(size_t n, size_t most) const;
  // Whether the read of n units about to be handed over is to be reported done: the units handed
  // over since the last read asked to be, these included, reach half the capacity.
  bool Report(size_t n) const;
  // The space just reserved, filled, handed to the reader as read number serial (increasing);
  // reported says whether the reader was asked to report it done.
  void Submit(size_t offset, size_t n, uint64_t serial, bool reported = true);
  // Every read up to and including serial is done; later reports of them are ignored.
  void Completed(uint64_t serial);
  // Every read handed over is done (the reader has caught up with everything asked of it).
  void CompletedAll();
  bool Idle() const { return FInFlight.empty(); }
  // Whether a read in flight is to be reported, whose word frees the oldest: waiting for the
  // reader then makes space, else only asking it to catch up with everything (CompletedAll) does.
  bool Awaited() const { return FReported > 0; }
  size_t InFlight() const { return FInFlight.size(); }
  // The number of the newest read in flight; 0 when idle.
  uint64_t Newest() const { return FInFlight.empty() ? 0 : FInFlight.back().Serial; }

 private:
  struct TRead {
    size_t Offset;
    size_t Size;
    uint64_t Serial;
    bool Reported;
  };
  size_t FCapacity;
  size_t FReported = 0;  // reads in flight to be reported
  size_t FHead = 0;      // where the newest read ends
  std::deque<TRead> FInFlight;
};

}  // namespace bp
