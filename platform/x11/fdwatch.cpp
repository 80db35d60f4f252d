// SPDX-License-Identifier: MIT
#include "platform/x11/fdwatch.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

namespace bp {

void TDescriptorWatches::Add(int fd, std::function<void()> ready) {
  for (TWatch& w : FWatches)
    if (w.Fd == fd) {
      w.Ready = std::move(ready);
      return;
    }
  FWatches.push_back({fd, std::move(ready)});
}

void TDescriptorWatches::Remove(int fd) {
  std::erase_if(FWatches, [fd](const TWatch& w) { return w.Fd == fd; });
}

int TDescriptorWatches::Wait(int own, int timeout) {
  if (own < 0 && FWatches.empty()) return 0;
  std::vector<pollfd> fds;
  fds.reserve(FWatches.size() + 1);
  if (own >= 0) fds.push_back({own, POLLIN, 0});
  for (const TWatch& w : FWatches)
    fds.push_back({w.Fd, POLLIN, 0});
  if (poll(fds.data(), fds.size(), timeout) < 0) return errno == EINTR ? 0 : -1;
  std::vector<int> ready;
  for (const pollfd& p : fds)
    if (p.fd != own && p.revents) ready.push_back(p.fd);
  // The callbacks may change the list: each is looked for again before it is called, and called
  // from a copy, as it may replace itself.
  int called = 0;
  for (const int fd : ready) {
    const auto it = std::find_if(FWatches.begin(), FWatches.end(),
                                 [fd](const TWatch& w) { return w.Fd == fd; });
    if (it == FWatches.end()) continue;
    const std::function<void()> callback = it->Ready;
    callback();
    ++called;
  }
  return called;
}

}  // namespace bp
