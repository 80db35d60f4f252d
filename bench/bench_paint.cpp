// SPDX-License-Identifier: MIT
// How long the colour steps, the border painting and a whole panel repaint take, against the
// floor of writing the panel's pixels once (a memset of 100 x 60 x 4 bytes); and a repaint at a
// window's scale against one at 1 and against filling the same device pixels in the form's rows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "component/borderpanel.h"
#include "framework/forms.h"
#include "platform/headless/headless.h"

using namespace bp;

namespace {

// With --benchmark_repetitions, the fastest repetition as well: on a shared machine the one least
// disturbed by others.
double Fastest(const std::vector<double>& v) {
  return *std::min_element(v.begin(), v.end());
}

class TBenchPanel : public TBorderPanel {
 public:
  using TBorderPanel::TBorderPanel;
  // Paint alone, into the form's buffer: no erase, no present.
  void PaintOnly() {
    Canvas().Bind(Host()->Surface(), FormOrigin(), FormRect());
    Paint();
    Canvas().Unbind();
  }
};

struct TBenchForm {
  TOwned<TForm> Form{new TForm(nullptr)};
  TBenchPanel* Panel;

  TBenchForm(int borderWidth, const char* caption, double scale = 1) {
    // The window is made at the scale the backend gives it then.
    auto& backend = dynamic_cast<THeadlessPlatform&>(Application->Platform());
    backend.SetScale(scale);
    Form->SetBounds(0, 0, 372, 227);
    Form->HandleNeeded();
    backend.SetScale(1);
    Form->Show();
    Panel = new TBenchPanel(Form.get());
    Panel->SetParent(Form.get());
    Panel->SetBounds(20, 20, 100, 60);
    Panel->SetCaption(caption);
    Panel->SetBorderWidthNew(borderWidth);
    Application->ProcessMessages();
    Panel->Repaint();  // rasterises the caption's glyphs once
  }
};

void BM_LightenColor(benchmark::State& state) {
  TGraphicsColor c = 0x102030;
  for (auto _ : state) {
    c = LightenColor(c, 9) & 0x7F7F7F;
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_LightenColor);

void BM_DarkenColor(benchmark::State& state) {
  TGraphicsColor c = 0xC0C0C0;
  for (auto _ : state) {
    c = DarkenColor(c, 9, 6) | 0x808080;
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_DarkenColor);

void BM_DarkenSystemColor(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(DarkenColor(clBtnFace, 9, 6));
}
BENCHMARK(BM_DarkenSystemColor);

void BM_Paint(benchmark::State& state) {
  TBenchForm f(static_cast<int>(state.range(0)), "BorderPanel1");
  for (auto _ : state)
    f.Panel->PaintOnly();
}
BENCHMARK(BM_Paint)->ComputeStatistics("min", Fastest)->Arg(6)->Arg(12)->ArgName("B");

void BM_PaintRingsOnly(benchmark::State& state) {
  TBenchForm f(static_cast<int>(state.range(0)), "");
  for (auto _ : state)
    f.Panel->PaintOnly();
}
BENCHMARK(BM_PaintRingsOnly)->ComputeStatistics("min", Fastest)->Arg(6)->Arg(12)->ArgName("B");

// Erase, caption, rings and the present to the headless surface.
void BM_Repaint(benchmark::State& state) {
  TBenchForm f(static_cast<int>(state.range(0)), "BorderPanel1");
  for (auto _ : state)
    f.Panel->Repaint();
}
BENCHMARK(BM_Repaint)->ComputeStatistics("min", Fastest)->Arg(6)->Arg(12)->ArgName("B");

void BM_MemsetFloor(benchmark::State& state) {
  std::vector<uint32_t> pixels(100 * 60);
  uint8_t v = 0;
  for (auto _ : state) {
    std::memset(pixels.data(), ++v, pixels.size() * sizeof(uint32_t));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemsetFloor)->ComputeStatistics("min", Fastest);

// The same pixels where a repaint writes them: 60 rows of 100 in the form's 372-pixel rows.
void BM_FillPanelRowsOfTheForm(benchmark::State& state) {
  std::vector<uint32_t> surface(372 * 227);
  uint32_t v = 0;
  for (auto _ : state) {
    ++v;
    for (int y = 20; y < 80; ++y)
      std::fill_n(surface.data() + y * 372 + 20, 100, v);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FillPanelRowsOfTheForm)->ComputeStatistics("min", Fastest);

// A repaint with the window at a scale, given in quarters (4 is 1x): at 2x four times the pixels.
void BM_RepaintAtScale(benchmark::State& state) {
  TBenchForm f(12, "BorderPanel1", static_cast<double>(state.range(0)) / 4);
  for (auto _ : state)
    f.Panel->Repaint();
}
BENCHMARK(BM_RepaintAtScale)
    ->ComputeStatistics("min", Fastest)
    ->Arg(4)
    ->Arg(6)
    ->Arg(8)
    ->ArgName("Q");

// The floor at a scale: the panel's device pixels filled where a repaint writes them, in the rows
// of the form's surface at that scale.
void BM_FillPanelDevicePixels(benchmark::State& state) {
  const double s = static_cast<double>(state.range(0)) / 4;
  const auto device = [s](int logical) { return static_cast<int>(logical * s); };
  const int stride = device(372), left = device(20), top = device(20);
  const int width = device(120) - left, bottom = device(80);
  std::vector<uint32_t> surface(static_cast<size_t>(stride) * device(227));
  uint32_t v = 0;
  for (auto _ : state) {
    ++v;
    for (int y = top; y < bottom; ++y)
      std::fill_n(surface.data() + static_cast<size_t>(y) * stride + left, width, v);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FillPanelDevicePixels)
    ->ComputeStatistics("min", Fastest)
    ->Arg(4)
    ->Arg(6)
    ->Arg(8)
    ->ArgName("Q");

}  // namespace

BENCHMARK_MAIN();
