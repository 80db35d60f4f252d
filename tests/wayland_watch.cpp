// SPDX-License-Identifier: MIT
// The Wayland backend's loop waits on the descriptors a program watches beside the compositor's
// connection (as the AT-SPI bridge watches its bus), against the compositor WAYLAND_DISPLAY
// names: a watched pipe's callback runs from ProcessEvents once there is something to read, and
// ends a wait; it may talk to the compositor itself (a round trip) without the loop hanging; it
// runs for a hang-up too; a pipe with nothing in it, or one no longer watched, is not called.
// Says "check: ..." for each and exits 0, or "FAIL: ..." and 1.

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "platform/wayland/wlplatform.h"

namespace {

void Check(bool ok, const char* what) {
  std::printf("%s: %s\n", ok ? "check" : "FAIL", what);
  if (!ok) std::exit(1);
}

// A pipe whose reading end the platform watches, counting the callback's calls.
struct TWatchedPipe {
  bp::TPlatform& Platform;
  int Fds[2] = {-1, -1};
  int Calls = 0;
  bool RoundTrip = false;  // the callback makes one

  explicit TWatchedPipe(bp::TPlatform& platform) : Platform(platform) {
    Check(pipe(Fds) == 0, "a pipe is made");
    const bool watched = Platform.WatchDescriptor(Fds[0], [this] {
      char c;
      if (read(Fds[0], &c, 1) < 0) std::perror("read");
      ++Calls;
      if (RoundTrip) Platform.Sync();
    });
    Check(watched, "the Wayland backend watches a descriptor");
  }
  ~TWatchedPipe() {
    Platform.UnwatchDescriptor(Fds[0]);
    for (const int fd : Fds)
      if (fd >= 0) close(fd);
  }
  void Send() { Check(write(Fds[1], "x", 1) == 1, "a byte is written to the pipe"); }
  void HangUp() {
    close(Fds[1]);
    Fds[1] = -1;
  }
};

}  // namespace

int main() {
  // A loop that hangs fails here rather than at the test's timeout.
  signal(SIGALRM, [](int) {
    const char message[] = "FAIL: the loop hangs\n";
    (void)!write(1, message, sizeof message - 1);
    _exit(1);
  });
  alarm(30);
  try {
    const std::unique_ptr<bp::TPlatform> platform = bp::CreateWaylandPlatform();
    TWatchedPipe p(*platform);

    platform->ProcessEvents(false);
    Check(p.Calls == 0, "an empty pipe's callback is not called");
    p.Send();
    platform->ProcessEvents(true);
    Check(p.Calls == 1, "a waiting loop calls the callback once the pipe has a byte, and returns");

    p.RoundTrip = true;
    p.Send();
    platform->ProcessEvents(true);
    Check(p.Calls == 2, "a callback that makes a round trip to the compositor returns");
    platform->ProcessEvents(false);
    Check(p.Calls == 2, "a byte read is not called for again");

    TWatchedPipe other(*platform);
    platform->UnwatchDescriptor(other.Fds[0]);
    other.Send();
    p.RoundTrip = false;
    p.HangUp();
    platform->ProcessEvents(true);
    Check(p.Calls == 3, "a hang-up calls the callback");
    Check(other.Calls == 0, "a descriptor no longer watched is not called");
  } catch (const std::exception& e) {
    std::printf("FAIL: %s\n", e.what());
    return 1;
  }
  std::printf("PASS\n");
  return 0;
}
