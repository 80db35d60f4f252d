// What a resize of the demonstration window costs on the headless backend: a resize by the
// window system handled and presented (the new strips painted, OnResize, layout), beside a
// whole-window repaint and present of the same size; and a drag of 1000 sizes sent at once,
// which ends at the last with the presents counted.
#include <benchmark/benchmark.h>

#include "demo/testunit.h"
#include "framework/forms.h"
#include "platform/headless/headless.h"

namespace {

THeadlessPlatform& Backend() {
  static THeadlessPlatform* platform = [] {
    auto owned = std::make_unique<THeadlessPlatform>(TSize{1920, 1080});
    THeadlessPlatform* raw = owned.get();
    Application->SetPlatform(std::move(owned));
    return raw;
  }();
  return *platform;
}

struct TDemo {
  TOwned<TForm1> Form;
  THeadlessWindow* Window = nullptr;
  TDemo() {
    Backend();
    Form.reset(CreateFormInstance<TForm1>(nullptr));
    Form->Show();
    Application->ProcessMessages();
    Window = static_cast<THeadlessWindow*>(Form->Window());
  }
};

// The designed size to a larger one: the surface regrown, the new area painted and presented,
// OnResize and layout. The way back is not timed.
void BM_ResizeHandledAndPresented(benchmark::State& state) {
  TDemo demo;
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  for (auto _ : state) {
    Backend().ResizeWindow(*demo.Window, w, h);
    Application->ProcessMessages();
    state.PauseTiming();
    Backend().ResizeWindow(*demo.Window, 372, 227);
    Application->ProcessMessages();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ResizeHandledAndPresented)->Args({600, 400})->Args({1920, 1080});

// The floor: the whole window at that size painted and presented.
void BM_WholeWindowRepaint(benchmark::State& state) {
  TDemo demo;
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  Backend().ResizeWindow(*demo.Window, w, h);
  Application->ProcessMessages();
  for (auto _ : state)
    demo.Form->Repaint();
}
BENCHMARK(BM_WholeWindowRepaint)->Args({600, 400})->Args({1920, 1080});

// A person dragging a corner: 1000 sizes queued at once, then handled; the window ends at the
// last, and "presents" is how many presents it took.
void BM_DragOf1000Sizes(benchmark::State& state) {
  TDemo demo;
  int presents = 0;
  bool atLast = true;
  for (auto _ : state) {
    const int before = demo.Window->PresentCount();
    for (int i = 1; i <= 1000; ++i)
      Backend().ResizeWindow(*demo.Window, 372 + i % 500, 227 + i % 300);
    Application->ProcessMessages();
    presents = demo.Window->PresentCount() - before;
    atLast = atLast && demo.Form->ClientWidth() == 372 + 1000 % 500;
    state.PauseTiming();
    Backend().ResizeWindow(*demo.Window, 372, 227);
    Application->ProcessMessages();
    state.ResumeTiming();
  }
  state.counters["presents"] = presents;
  state.counters["at_last"] = atLast ? 1 : 0;
}
BENCHMARK(BM_DragOf1000Sizes);

}  // namespace
