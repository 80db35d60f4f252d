// SPDX-License-Identifier: MIT
#include "platform/x11/staging_ring.h"

#include <algorithm>

namespace bp {

std::optional<size_t> TStagingRing::Reserve(size_t n) const {
  if (n > FCapacity) return std::nullopt;
  if (FInFlight.empty()) return 0;
  // The oldest and newest offsets tell whether the held space wraps; the head alone cannot, as it
  // equals the tail in a full wrapped ring. With capacity 100 and reads held from 40 to 90, 10
  // units go at 90 and 30 at 0, but 50 fit nowhere, since no read may be split.
  const size_t tail = FInFlight.front().Offset;  // where the oldest read still held starts
  if (FInFlight.back().Offset >= tail) {
    // Held: [tail, head). Free: [head, capacity), then [0, tail).
    if (n <= FCapacity - FHead) return FHead;
    if (n <= tail) return 0;
    return std::nullopt;
  }
  // Wrapped round: held [tail, capacity) and [0, head), free [head, tail).
  if (n <= tail - FHead) return FHead;
  return std::nullopt;
}

std::optional<size_t> TStagingRing::Growth(size_t n, size_t most) const {
  if (FInFlight.empty() || n > FCapacity || FCapacity >= most || Reserve(n)) return std::nullopt;
  // Here n <= FCapacity < most, so the result holds n even where most cuts the doubling short: 100
  // grows to 150 when most is 150.
  return std::min(most, std::max(2 * FCapacity, n));
}

bool TStagingRing::Report(size_t n) const {
  size_t unreported = n;
  for (auto it = FInFlight.rbegin(); it != FInFlight.rend() && !it->Reported; ++it)
    unreported += it->Size;
  return 2 * unreported >= FCapacity;
}

void TStagingRing::Submit(size_t offset, size_t n, uint64_t serial, bool reported) {
  FInFlight.push_back({offset, n, serial, reported});
  FHead = offset + n;
  if (reported) ++FReported;
}

void TStagingRing::Completed(uint64_t serial) {
  // Serials increase from front to back, so the loop can stop at the first newer read.
  while (!FInFlight.empty() && FInFlight.front().Serial <= serial) {
    if (FInFlight.front().Reported) --FReported;
    FInFlight.pop_front();
  }
  if (FInFlight.empty()) FHead = 0;
}

void TStagingRing::CompletedAll() {
  FInFlight.clear();
  FHead = 0;
  FReported = 0;
}

}  // namespace bp
