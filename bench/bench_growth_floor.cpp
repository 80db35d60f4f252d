// SPDX-License-Identifier: MIT
// The floors under bench_growth: the same work with no framework at all, so that how much of the
// growth from 10 to 100,000 panels belongs to the memory system can be read off beside the
// form's. A repaint floor writes the pixels a whole-form repaint writes (the form's face in the
// gaps, each panel's face and its rings), band by band of rows as the form paints them, into a
// surface of the same size; a create/free floor allocates and frees objects the size of a border
// panel, with a name each, in the order a form makes and frees its panels.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "component/borderpanel.h"

using namespace bp;

namespace {

// The grid of bench_growth: 40 x 24 panels at a pitch of 44 x 28, 4 pixels from the edges.
constexpr int kPanelWidth = 40;
constexpr int kPanelHeight = 24;
constexpr int kPitchX = 44;
constexpr int kPitchY = 28;
constexpr int kRings = 6;
constexpr uint32_t kFormFace = 0xF0F0F0;
constexpr uint32_t kPanelFace = 0xE0E0E0;

int Columns(int count) {
  return std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count)))));
}

void GrowthArgs(benchmark::internal::Benchmark* b) {
  b->ArgName("panels");
  for (int n : {10, 100, 1000, 10000, 100000})
    b->Arg(n);
}

// A surface the size of the form of count panels, every page touched once before it is timed.
struct TFloorSurface {
  int Count, Cols, Rows, Width, Height;
  std::unique_ptr<uint32_t[]> Pixels;
  explicit TFloorSurface(int count)
      : Count(count),
        Cols(Columns(count)),
        Rows((count + Cols - 1) / Cols),
        Width(4 + Cols * kPitchX),
        Height(4 + Rows * kPitchY),
        Pixels(new uint32_t[static_cast<size_t>(Width) * static_cast<size_t>(Height)]) {
    std::fill_n(Pixels.get(), static_cast<size_t>(Width) * static_cast<size_t>(Height), 0u);
  }
  uint32_t* Row(int y) const { return Pixels.get() + static_cast<ptrdiff_t>(y) * Width; }
  void Fill(int left, int top, int right, int bottom, uint32_t pixel) const {
    for (int y = top; y < bottom; ++y)
      std::fill(Row(y) + left, Row(y) + right, pixel);
  }
};

// One panel at (x, y): the face inside the rings, then ring k's four sides, each ring a step
// further from the face, its left and right columns a row at a time.
void PaintFloorPanel(const TFloorSurface& s, int x, int y) {
  s.Fill(x + kRings, y + kRings, x + kPanelWidth - kRings, y + kPanelHeight - kRings, kPanelFace);
  for (int k = kRings - 1; k >= 0; --k) {
    const uint32_t light = kPanelFace + 0x030303u * static_cast<uint32_t>(kRings - k);
    const uint32_t dark = kPanelFace - 0x090909u * static_cast<uint32_t>(kRings - k);
    std::fill(s.Row(y + k) + x + k, s.Row(y + k) + x + kPanelWidth - k, light);
    std::fill(s.Row(y + kPanelHeight - 1 - k) + x + k,
              s.Row(y + kPanelHeight - 1 - k) + x + kPanelWidth - k, dark);
  }
  for (int row = y + kRings; row < y + kPanelHeight - kRings; ++row) {
    uint32_t* p = s.Row(row) + x;
    for (int k = 0; k < kRings; ++k) {
      p[k] = kPanelFace + 0x030303u * static_cast<uint32_t>(kRings - k);
      p[kPanelWidth - 1 - k] = kPanelFace - 0x090909u * static_cast<uint32_t>(kRings - k);
    }
  }
}

// The stores of a whole-form repaint: a band of rows at a time, the gap above the band's panels
// and the gaps between them, then its panels from left to right.
void BM_FloorRepaintForm(benchmark::State& state) {
  const TFloorSurface s(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (int row = 0; row < s.Rows; ++row) {
      const int top = 4 + row * kPitchY;
      s.Fill(0, top - 4, s.Width, top, kFormFace);
      const int inRow = std::min(s.Cols, s.Count - row * s.Cols);
      for (int col = 0; col < inRow; ++col)
        s.Fill(col * kPitchX, top, 4 + col * kPitchX, top + kPanelHeight, kFormFace);
      s.Fill(inRow * kPitchX, top, s.Width, top + kPanelHeight, kFormFace);
      for (int col = 0; col < inRow; ++col)
        PaintFloorPanel(s, 4 + col * kPitchX, top);
    }
    s.Fill(0, s.Height - 4, s.Width, s.Height, kFormFace);
    benchmark::DoNotOptimize(s.Pixels.get());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * s.Count);
}
BENCHMARK(BM_FloorRepaintForm)->Apply(GrowthArgs)->Unit(benchmark::kMicrosecond);

// The whole surface in one fill from the first row to the last: what its size costs alone.
void BM_FloorFillSurface(benchmark::State& state) {
  const TFloorSurface s(static_cast<int>(state.range(0)));
  const size_t n = static_cast<size_t>(s.Width) * static_cast<size_t>(s.Height);
  for (auto _ : state) {
    std::fill_n(s.Pixels.get(), n, kFormFace);
    benchmark::DoNotOptimize(s.Pixels.get());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * s.Count);
}
BENCHMARK(BM_FloorFillSurface)->Apply(GrowthArgs)->Unit(benchmark::kMicrosecond);

// An object the size of a border panel, its memory written as a constructor writes it.
struct TFloorObject {
  unsigned char Bytes[sizeof(TBorderPanel)];
  std::string Name;
  explicit TFloorObject(const std::string& name) : Name(name) {
    std::fill_n(Bytes, sizeof Bytes, 1);
  }
};

// count objects made in order, each with a copy of its name, and freed last first, as a form
// frees what it owns; the list they are held in grows as the form's does.
void BM_FloorCreateFree(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i)
    names.push_back("BorderPanel" + std::to_string(i + 1));
  for (auto _ : state) {
    std::vector<TFloorObject*> objects;
    for (int i = 0; i < count; ++i)
      objects.push_back(new TFloorObject(names[static_cast<size_t>(i)]));
    while (!objects.empty()) {
      delete objects.back();
      objects.pop_back();
    }
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FloorCreateFree)->Apply(GrowthArgs)->Unit(benchmark::kMicrosecond);

}  // namespace
