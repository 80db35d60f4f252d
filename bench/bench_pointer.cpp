// SPDX-License-Identifier: MIT
// What a pointer message costs on its way through the form's pointer tracking, capture and
// dispatch to a panel of the demo form, against a bare virtual call.
#include <benchmark/benchmark.h>

#include "demo/testunit.h"
#include "framework/forms.h"
#include "platform/headless/headless.h"

using namespace bp;

namespace {

struct TDemoForm {
  TOwned<TForm1> Form{CreateFormInstance<TForm1>(nullptr)};
  IWindowEvents* Events = nullptr;
  uint32_t Time = 0;

  TDemoForm() {
    Form->HandleNeeded();
    Form->Show();
    Application->ProcessMessages();
    Events = &static_cast<THeadlessWindow*>(Form->Window())->Events();
  }
  void Send(TPointerEventKind kind, int x, int y) {
    // Presses a second apart: no double clicks.
    Time += 1000;
    Events->PointerEvent({kind, x, y, mbLeft, Time, {}});
  }
  // Enter, press, release, leave on the panel at (left, top); the lap ends on the bare form.
  void Cycle(int left, int top) {
    Send(TPointerEventKind::Move, left + 12, top + 10);
    Send(TPointerEventKind::Down, left + 12, top + 10);
    Send(TPointerEventKind::Up, left + 12, top + 10);
    Send(TPointerEventKind::Move, 10, 200);
  }
};

// The plain panel: tracking, capture, the click mark and the panel's flag, no painting.
void BM_PointerCycleOnThePlainPanel(benchmark::State& state) {
  TDemoForm demo;
  for (auto _ : state)
    demo.Cycle(20, 20);
  state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_PointerCycleOnThePlainPanel);

// The button panel: the same, plus the four repaints of its looks.
void BM_PointerCycleOnTheButtonPanel(benchmark::State& state) {
  TDemoForm demo;
  for (auto _ : state)
    demo.Cycle(140, 20);
  state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_PointerCycleOnTheButtonPanel);

// A move within the panel under the pointer: tracking finds nothing changed.
void BM_PointerMoveWithinAPanel(benchmark::State& state) {
  TDemoForm demo;
  demo.Send(TPointerEventKind::Move, 30, 30);
  int x = 0;
  for (auto _ : state) {
    x ^= 1;
    demo.Send(TPointerEventKind::Move, 30 + x, 30);
  }
}
BENCHMARK(BM_PointerMoveWithinAPanel);

struct TBase {
  virtual ~TBase() = default;
  virtual int Call(int v) = 0;
};
struct TDerived final : TBase {
  int Call(int v) override { return v + 1; }
};

void BM_BareVirtualCall(benchmark::State& state) {
  TDerived d;
  TBase* b = &d;
  benchmark::DoNotOptimize(b);
  int v = 0;
  for (auto _ : state) {
    v = b->Call(v);
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_BareVirtualCall);

}  // namespace
