// SPDX-License-Identifier: MIT
// The staging ring a present pipeline copies pixels into for a display server to read on its own
// time: space is handed out only where no read in flight can still look, whatever the sizes and
// however late the reads are reported done.
#include "platform/x11/staging_ring.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <random>
#include <vector>

using namespace bp;

namespace {

TEST(StagingRing, EmptyRingHandsOutItsStart) {
  TStagingRing ring(100);
  EXPECT_EQ(ring.Reserve(100), 0u);
  EXPECT_EQ(ring.Reserve(1), 0u);
  EXPECT_FALSE(ring.Reserve(101));
  EXPECT_TRUE(ring.Idle());
}

TEST(StagingRing, ReadsInFlightHoldTheirSpaceUntilDone) {
  TStagingRing ring(100);
  ring.Submit(*ring.Reserve(60), 60, 1);
  EXPECT_EQ(ring.Reserve(40), 60u);
  EXPECT_FALSE(ring.Reserve(41));  // neither after the read nor before it
  ring.Submit(60, 40, 2);
  EXPECT_FALSE(ring.Reserve(1));  // full
  ring.Completed(1);
  EXPECT_EQ(ring.Reserve(60), 0u);  // round to the start
  ring.Submit(0, 30, 3);
  EXPECT_EQ(ring.Reserve(30), 30u);
  EXPECT_FALSE(ring.Reserve(31));  // would reach read 2, still in flight
  ring.Completed(2);
  EXPECT_EQ(ring.Reserve(70), 30u);
  ring.Completed(1);  // late reports change nothing
  EXPECT_EQ(ring.InFlight(), 1u);
  ring.Completed(3);
  EXPECT_TRUE(ring.Idle());
  EXPECT_EQ(ring.Reserve(100), 0u);
}

// A ring grows only when a burst outruns it: space held by reads in flight, more asked for than
// is free, and room to grow; then to twice its size, within the limit.
TEST(StagingRing, GrowsOnlyWhenReadsInFlightHoldTheSpaceAsked) {
  struct TCase {
    const char* What;
    size_t Held;  // units of the one read in flight (0: idle)
    size_t Asked;
    size_t Most;
    std::optional<size_t> Grown;
  };
  const TCase cases[] = {
      {"idle: waiting costs nothing", 0, 100, 1000, std::nullopt},
      {"fits beside the read", 60, 40, 1000, std::nullopt},
      {"held: twice the size", 60, 41, 1000, 200},
      {"held, twice is past the limit", 60, 41, 150, 150},
      {"already at the limit", 60, 41, 100, std::nullopt},
      {"larger than the ring itself", 60, 101, 1000, std::nullopt},
      {"the limit below the size", 60, 41, 50, std::nullopt},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TStagingRing ring(100);
    if (c.Held) ring.Submit(*ring.Reserve(c.Held), c.Held, 1);
    EXPECT_EQ(ring.Growth(c.Asked, c.Most), c.Grown);
  }
}

// A read is reported once the reads handed over since the last reported one, itself included,
// reach half the ring; the word on a reported read is on its way only while it is in flight.
TEST(StagingRing, ReportsOnceAHalfRingAndAwaitsOnlyAReportedRead) {
  struct TRead {
    size_t Size;
    bool Reported;
  };
  struct TCase {
    const char* What;
    std::vector<TRead> InFlight;  // handed over in this order, serials 1, 2, ...
    uint64_t Done;                // reads done up to this serial (0: none)
    size_t Asked;
    bool Report;
    bool Awaited;
  };
  const TCase cases[] = {
      {"idle, below half", {}, 0, 49, false, false},
      {"idle, half", {}, 0, 50, true, false},
      {"unreported before it count", {{30, false}}, 0, 20, true, false},
      {"just short with those before", {{30, false}}, 0, 19, false, false},
      {"a reported read ends the count", {{60, true}, {10, false}}, 0, 39, false, true},
      {"counted from the last reported", {{60, true}, {10, false}}, 0, 40, true, true},
      {"done reads count no more", {{30, false}, {30, false}}, 1, 19, false, false},
      {"the word came: none awaited", {{40, true}, {10, false}}, 1, 40, true, false},
      {"a later reported read awaited", {{20, true}, {30, true}}, 1, 10, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TStagingRing ring(100);
    uint64_t serial = 0;
    for (const TRead& r : c.InFlight)
      ring.Submit(*ring.Reserve(r.Size), r.Size, ++serial, r.Reported);
    if (c.Done) ring.Completed(c.Done);
    EXPECT_EQ(ring.Report(c.Asked), c.Report);
    EXPECT_EQ(ring.Awaited(), c.Awaited);
  }
}

// A burst of equal presents, each reported only when the ring says, and the reader's word on
// each reported one given only when the writer waits: the writer always has a word to wait for,
// never a round trip, whatever the sizes.
TEST(StagingRing, BurstOfEqualReadsNeverWaitsWithoutAWordComing) {
  struct TCase {
    size_t Capacity, Size;
  };
  const TCase cases[] = {{84444, 6000}, {100, 30},  {100, 45}, {100, 50},
                         {100, 51},     {100, 100}, {7, 3},    {1000, 1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Size << " of " << c.Capacity);
    TStagingRing ring(c.Capacity);
    std::deque<uint64_t> reported;
    int reports = 0;
    for (uint64_t serial = 1; serial <= 1000; ++serial) {
      std::optional<size_t> at;
      while (!(at = ring.Reserve(c.Size))) {
        ASSERT_TRUE(ring.Awaited()) << "read " << serial << " would need a round trip";
        ring.Completed(reported.front());
        reported.pop_front();
      }
      const bool report = ring.Report(c.Size);
      ring.Submit(*at, c.Size, serial, report);
      if (report) {
        reported.push_back(serial);
        ++reports;
      }
    }
    // Once a half ring, not once a read (unless a read is half the ring).
    EXPECT_LE(reports, 1000 / std::max<size_t>(1, c.Capacity / 2 / c.Size) + 1);
  }
}

TEST(StagingRing, CompletedAllFreesEverything) {
  TStagingRing ring(10);
  ring.Submit(0, 4, 7);
  ring.Submit(4, 4, 9);
  ring.CompletedAll();
  EXPECT_TRUE(ring.Idle());
  EXPECT_EQ(ring.Reserve(10), 0u);
}

// A writer and a reader that reports reads done at random, late and in batches: every unit the
// writer is given is one no read in flight covers, and the writer is never kept waiting while
// nothing is in flight.
TEST(StagingRing, NothingInFlightIsEverHandedOutAgain) {
  std::mt19937 rng(5);
  for (size_t capacity : {1u, 7u, 64u, 1000u}) {
    SCOPED_TRACE(capacity);
    TStagingRing ring(capacity);
    std::vector<int> readers(capacity, 0);  // reads in flight covering each unit
    struct TRead {
      size_t Offset, Size;
      uint64_t Serial;
    };
    std::deque<TRead> inFlight;
    uint64_t serial = 100;
    int written = 0;
    auto done = [&](size_t count) {
      for (size_t i = 0; i < count && !inFlight.empty(); ++i) {
        const TRead r = inFlight.front();
        inFlight.pop_front();
        for (size_t u = r.Offset; u < r.Offset + r.Size; ++u)
          --readers[u];
      }
      if (inFlight.empty())
        ring.CompletedAll();
      else
        ring.Completed(inFlight.front().Serial - 1);
    };
    for (int step = 0; step < 20000; ++step) {
      const size_t n = 1 + rng() % std::max<size_t>(1, capacity / (rng() % 4 == 0 ? 1 : 5));
      const std::optional<size_t> at = ring.Reserve(n);
      if (!at) {
        ASSERT_FALSE(inFlight.empty()) << "refused with nothing in flight";
        done(1 + rng() % 3);
        continue;
      }
      ASSERT_LE(*at + n, capacity);
      for (size_t u = *at; u < *at + n; ++u)
        ASSERT_EQ(readers[u], 0) << "unit " << u << " is still being read";
      for (size_t u = *at; u < *at + n; ++u)
        ++readers[u];
      serial += 1 + rng() % 3;
      ring.Submit(*at, n, serial);
      inFlight.push_back({*at, n, serial});
      ++written;
      if (rng() % 3 == 0) done(rng() % 4);
    }
    EXPECT_GT(written, 5000);
  }
}

}  // namespace
