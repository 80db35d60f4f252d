// SPDX-License-Identifier: MIT
// How the costs of a form grow with the number of controls in it: border panels in a grid, 10 to
// 100,000 of them, on the headless backend. Each benchmark is named after what it measures and
// takes the panel count as its argument; the growth exponent is read off two counts.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "component/borderpanel.h"
#include "framework/forms.h"
#include "platform/headless/headless.h"

using namespace bp;

namespace {

// A grid cell: a 40 x 24 panel and a 4-pixel gap.
constexpr int kPanelWidth = 40;
constexpr int kPanelHeight = 24;
constexpr int kPitchX = 44;
constexpr int kPitchY = 28;

int Columns(int count) {
  return std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count)))));
}

TPoint CellOrigin(int i, int columns) {
  return {4 + (i % columns) * kPitchX, 4 + (i / columns) * kPitchY};
}

std::string PanelName(int i) {
  return "BorderPanel" + std::to_string(i + 1);
}

// A form holding count named panels in a grid, sized to hold them all.
TForm* MakeGridForm(int count, const std::vector<std::string>& names) {
  const int columns = Columns(count);
  const int rows = (count + columns - 1) / columns;
  auto* form = new TForm(nullptr);
  form->SetBounds(0, 0, 4 + columns * kPitchX, 4 + rows * kPitchY);
  for (int i = 0; i < count; ++i) {
    auto* p = new TBorderPanel(form);
    p->SetName(names[static_cast<size_t>(i)]);
    p->SetParent(form);
    const TPoint o = CellOrigin(i, columns);
    p->SetBounds(o.X, o.Y, kPanelWidth, kPanelHeight);
  }
  return form;
}

std::vector<std::string> Names(int count) {
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    names.push_back(PanelName(i));
  return names;
}

// A shown form of count panels, painted once.
struct TShownGrid {
  TOwned<TForm> Form;
  IWindowEvents* Events = nullptr;
  explicit TShownGrid(int count) : Form(MakeGridForm(count, Names(count))) {
    Form->HandleNeeded();
    Form->Show();
    Application->ProcessMessages();
    Events = &static_cast<THeadlessWindow*>(Form->Window())->Events();
  }
  TBorderPanel& Panel(int i) const {
    return static_cast<TBorderPanel&>(*Form->Controls()[static_cast<size_t>(i)]);
  }
};

void GrowthArgs(benchmark::internal::Benchmark* b) {
  b->ArgName("panels");
  for (int n : {10, 100, 1000, 10000, 100000})
    b->Arg(n);
}

// Creating the form and its panels (named, placed in the grid) and freeing it all again.
void BM_CreateFreeForm(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::vector<std::string> names = Names(count);
  for (auto _ : state) {
    TForm* form = MakeGridForm(count, names);
    form->Free();
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_CreateFreeForm)->Apply(GrowthArgs)->Unit(benchmark::kMicrosecond);

// A pointer move from one panel onto another: a leave, an enter and the move message. The two
// panels are the first and the middle one, so that a search from either end of the list is
// charged for its distance.
void BM_PointerMove(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  TShownGrid grid(count);
  const TRect a = grid.Panel(0).BoundsRect();
  const TRect b = grid.Panel(count / 2).BoundsRect();
  uint32_t time = 1000;
  bool onA = false;
  for (auto _ : state) {
    const TRect& r = onA ? b : a;
    onA = !onA;
    grid.Events->PointerEvent(
        {TPointerEventKind::Move, r.Left + 10, r.Top + 10, mbLeft, time += 10, {}});
  }
  if (grid.Form->MouseControl() != &grid.Panel(onA ? 0 : count / 2))
    state.SkipWithError("the pointer did not reach the panel");
}
BENCHMARK(BM_PointerMove)->Apply(GrowthArgs);

// One panel's Repaint: painted, the siblings above it where they overlap, presented. The first
// panel has every other one above it.
void BM_RepaintOnePanel(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  TShownGrid grid(count);
  TBorderPanel& panel = grid.Panel(0);
  for (auto _ : state)
    panel.Repaint();
}
BENCHMARK(BM_RepaintOnePanel)->Apply(GrowthArgs);

// The whole form's Repaint: its face and every panel.
void BM_RepaintForm(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  TShownGrid grid(count);
  for (auto _ : state)
    grid.Form->Repaint();
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_RepaintForm)->Apply(GrowthArgs)->Unit(benchmark::kMicrosecond);

// FindComponent by name, letter case ignored, over names spread across the list.
void BM_FindComponent(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::vector<std::string> names = Names(count);
  TOwned<TForm> form(MakeGridForm(count, names));
  std::vector<std::string> queries;
  for (int i = 0; i < 64; ++i) {
    std::string q = names[static_cast<size_t>((i * 7919) % count)];
    for (char& ch : q)
      if (i % 2 == 1) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    queries.push_back(q);
  }
  size_t i = 0;
  for (auto _ : state) {
    TComponent* c = form->FindComponent(queries[i++ & 63]);
    benchmark::DoNotOptimize(c);
  }
  if (!form->FindComponent(queries[0])) state.SkipWithError("a name was not found");
}
BENCHMARK(BM_FindComponent)->Apply(GrowthArgs);

}  // namespace
