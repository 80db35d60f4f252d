// SPDX-License-Identifier: MIT
// Laying out a 50-character caption: cold (a string not seen before: shaped, its faces chosen,
// its glyphs rasterised and its pixels kept) and cached (measured again), and drawing it, for a
// caption the default face lays out character by character and for captions that are shaped.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "framework/textrender.h"

using namespace bp;

namespace {

struct TCaption {
  const char* Name;
  const char* Text;  // about 50 characters; a prefix makes each cold string another
};

const TCaption kCaptions[] = {
    {"Latin", "The quick brown fox jumps over the lazy dog again"},
    {"Arabic", "سلام عليكم، هذا نص عربي قصير للاختبار والقياس هنا"},
    {"Mixed", "abc שלום 123 سلام नमस्ते 日本語 中文 한국어 Grüße Ελλην"},
};

TFontSpec Font() {
  TFontSpec f;
  f.PixelHeight = 16;
  return f;
}

std::string Cold(const TCaption& c, int i) {
  return std::to_string(10 + i % 90) + c.Text;
}

void BM_TextLayoutCold(benchmark::State& state) {
  const TCaption& c = kCaptions[state.range(0)];
  state.SetLabel(c.Name);
  TTextRenderer& r = TextRenderer();
  r.Extent(Font(), c.Text);  // the faces opened
  // Each string once in a round; rounds of 90 come back to a string only after it was let go
  // (the kept layouts of a face hold 256 strings, and other strings follow it here).
  int i = 0, round = 0;
  for (auto _ : state) {
    if (++i == 90) {
      i = 0;
      ++round;
    }
    benchmark::DoNotOptimize(r.Extent(Font(), std::to_string(round) + "-" + Cold(c, i)));
  }
}
BENCHMARK(BM_TextLayoutCold)->DenseRange(0, 2);

void BM_TextLayoutCached(benchmark::State& state) {
  const TCaption& c = kCaptions[state.range(0)];
  state.SetLabel(c.Name);
  TTextRenderer& r = TextRenderer();
  r.Extent(Font(), c.Text);
  for (auto _ : state)
    benchmark::DoNotOptimize(r.Extent(Font(), c.Text));
}
BENCHMARK(BM_TextLayoutCached)->DenseRange(0, 2);

void BM_TextDraw(benchmark::State& state) {
  const TCaption& c = kCaptions[state.range(0)];
  state.SetLabel(c.Name);
  TTextRenderer& r = TextRenderer();
  constexpr int kW = 600, kH = 40;
  std::vector<uint32_t> pixels(static_cast<size_t>(kW) * kH, 0xC0C0C0);
  const TPixelBuffer buffer{pixels.data(), kW, kH, kW};
  for (auto _ : state) {
    r.Draw(buffer, {0, 0, kW, kH}, 4, 8, Font(), c.Text, 0x000080);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TextDraw)->DenseRange(0, 2);

}  // namespace
