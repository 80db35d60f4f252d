// SPDX-License-Identifier: MIT
// The descriptors a backend's loop waits on beside its window system's connection, each with the
// callback that reads it (TPlatform::WatchDescriptor). Nothing here knows the window system: a
// backend hands in its own descriptor to wait on with the others.
#pragma once

#include <functional>
#include <vector>

#include "framework/platform.h"

namespace bp {

class TDescriptorWatches {
 public:
  // A descriptor watched again takes the new callback.
  void Add(int fd, std::function<void()> ready);
  void Remove(int fd);

  // Waits up to timeout milliseconds (-1: without end, 0: not at all) until the descriptor own
  // (-1: none) or a watched one can be read, and calls the callbacks of the watched ones that
  // can. Returns how many were called, or -1 with errno set when the wait failed (EINTR counts
  // as nothing ready). A callback may watch and unwatch descriptors, its own among them: one
  // removed before its turn is not called. With nothing to wait on it returns 0 at once.
  int Wait(int own, int timeout);

 private:
  struct TWatch {
    int Fd;
    std::function<void()> Ready;
  };
  std::vector<TWatch> FWatches;
};

// A backend that waits on descriptors: its ProcessEvents waits through FWatches.
class TWatchingPlatform : public TPlatform {
 public:
  bool WatchDescriptor(int fd, std::function<void()> ready) override {
    FWatches.Add(fd, std::move(ready));
    return true;
  }
  void UnwatchDescriptor(int fd) override { FWatches.Remove(fd); }

 protected:
  TDescriptorWatches FWatches;
};

}  // namespace bp
