// SPDX-License-Identifier: MIT
// What a panel's Repaint costs with its present on a real display (DISPLAY, e.g. under Xvfb):
// in a burst of repaints followed by one round trip, and with a round trip after each. The floors
// beside them are in bench_present_floor.cpp. Without a display these report that they were
// skipped.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "demo/testunit.h"
#include "framework/forms.h"

#ifdef BP_BENCH_X11
#include "platform/x11/x11platform.h"
#endif

using namespace bp;

// In bench_present_floor.cpp.
void KeepDisplayOpen();

namespace {

constexpr int kBurst = 2000;

bool HasDisplay(benchmark::State& state) {
#ifdef BP_BENCH_X11
  const char* display = std::getenv("DISPLAY");
  if (display && *display) {
    KeepDisplayOpen();
    return true;
  }
  state.SkipWithError("skipped: DISPLAY is not set (run under Xvfb, e.g. xvfb-run)");
#else
  state.SkipWithError("skipped: built without the X11 backend");
#endif
  return false;
}

#ifdef BP_BENCH_X11
// The demonstration form in a real window; the application is given the X11 backend for as
// long as this lives and the headless one back afterwards.
struct TDemoWindow {
  TOwned<TForm1> Form;
  TDemoWindow() {
    Application->SetPlatform(CreateX11Platform());
    Form.reset(CreateFormInstance<TForm1>(nullptr));
    Form->HandleNeeded();
    Form->Show();
    for (int i = 0; i < 3; ++i) {
      Application->Platform().Sync();
      Application->ProcessMessages();
    }
  }
  ~TDemoWindow() {
    Form.reset();
    Application->SetPlatform(CreateDefaultPlatform());
  }
};
#endif

// Repaints of the demo's first panel, kBurst of them, then one round trip; the counter is the
// time of one repaint.
void BM_PresentBurst(benchmark::State& state) {
  if (!HasDisplay(state)) return;
#ifdef BP_BENCH_X11
  TDemoWindow w;
  TBorderPanel& panel = *w.Form->BorderPanel1;
  for (auto _ : state) {
    for (int i = 0; i < kBurst; ++i)
      panel.Repaint();
    Application->Platform().Sync();
  }
  state.counters["per_repaint"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kBurst,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
#endif
}
BENCHMARK(BM_PresentBurst)->Unit(benchmark::kMillisecond)->UseRealTime();

// A repaint and a round trip, each time.
void BM_PresentSyncEach(benchmark::State& state) {
  if (!HasDisplay(state)) return;
#ifdef BP_BENCH_X11
  TDemoWindow w;
  TBorderPanel& panel = *w.Form->BorderPanel1;
  for (auto _ : state) {
    panel.Repaint();
    Application->Platform().Sync();
  }
#endif
}
BENCHMARK(BM_PresentSyncEach)->UseRealTime();

}  // namespace
