// SPDX-License-Identifier: MIT
// Starts a program the way the startup measurement needs: the monotonic time just before exec
// goes into BP_EXEC_T0 for the probe; once the probe has written its figure into BP_PROBE_OUT
// (or after 5 s), the program is given settle_ms more, then ended, and its peak resident size in
// kilobytes is printed.
//
// usage: launch <settle_ms> <program> [args...]
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: launch <settle_ms> <program> [args...]\n");
    return 2;
  }
  const int settle = std::atoi(argv[1]);
  const char* out = std::getenv("BP_PROBE_OUT");
  auto reported = [&] {
    struct stat st {};
    return out && stat(out, &st) == 0 && st.st_size > 0;
  };
  const pid_t child = fork();
  if (child == 0) {
    timespec t0{};
    clock_gettime(CLOCK_MONOTONIC, &t0);
    const std::string ns =
        std::to_string(static_cast<long long>(t0.tv_sec) * 1000000000LL + t0.tv_nsec);
    setenv("BP_EXEC_T0", ns.c_str(), 1);
    execv(argv[2], argv + 2);
    _exit(127);
  }
  for (int i = 0; i < 5000 && !reported(); ++i)
    usleep(1000);
  usleep(static_cast<useconds_t>(settle) * 1000);
  kill(child, SIGTERM);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  std::printf("%ld\n", usage.ru_maxrss);
  return reported() ? 0 : 1;
}
