#include "framework/pixel_runs.h"

#include <algorithm>
#include <cwchar>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define BP_WIDE_RUNS 1
#endif

namespace {

// One store per pixel.
void PlainRun(uint32_t* out, int n, uint32_t pixel) {
  for (int i = 0; i < n; ++i)
    out[i] = pixel;
}

void PlainRows(uint32_t* out, std::ptrdiff_t stride, int width, int height, uint32_t pixel) {
  for (int y = 0; y < height; ++y, out += stride)
    PlainRun(out, width, pixel);
}

void PlainCopy(uint32_t* out, std::ptrdiff_t outStride, const uint32_t* in, std::ptrdiff_t inStride,
               int width, int height) {
  for (int y = 0; y < height; ++y, out += outStride, in += inStride)
    for (int x = 0; x < width; ++x)
      out[x] = in[x];
}

// glibc's wmemset stores 32-bit units with the widest stores the processor has, where a plain
// loop is held to what the compile target allows; a short run costs less than the call.
inline void LibcRun(uint32_t* out, int n, uint32_t pixel) {
  if (n < 32) {
    PlainRun(out, n, pixel);
    return;
  }
  if constexpr (sizeof(wchar_t) == sizeof(uint32_t))
    std::wmemset(reinterpret_cast<wchar_t*>(out), static_cast<wchar_t>(pixel),
                 static_cast<size_t>(n));
  else
    std::fill(out, out + n, pixel);
}

bool PlainRowsAre(const uint32_t* in, std::ptrdiff_t stride, int width, int height,
                  uint32_t pixel) {
  uint32_t differs = 0;
  for (int y = 0; y < height; ++y, in += stride)
    for (int x = 0; x < width; ++x)
      differs |= in[x] ^ pixel;
  return differs == 0;
}

void LibcRows(uint32_t* out, std::ptrdiff_t stride, int width, int height, uint32_t pixel) {
  for (int y = 0; y < height; ++y, out += stride)
    LibcRun(out, width, pixel);
}

void LibcCopy(uint32_t* out, std::ptrdiff_t outStride, const uint32_t* in, std::ptrdiff_t inStride,
              int width, int height) {
  for (int y = 0; y < height; ++y, out += outStride, in += inStride)
    std::copy(in, in + width, out);
}

#ifdef BP_WIDE_RUNS
#define BP_WIDE __attribute__((target("avx512f,avx512vl")))

// A run of fewer than 16 pixels: two overlapping unmasked stores (masked stores next to one
// another in a line wait for each other), or single pixels below 4.
BP_WIDE inline void ShortRun512(uint32_t* out, int n, uint32_t pixel) {
  if (n >= 8) {
    const __m256i w = _mm256_set1_epi32(static_cast<int>(pixel));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), w);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + n - 8), w);
  } else if (n >= 4) {
    const __m128i w = _mm_set1_epi32(static_cast<int>(pixel));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), w);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n - 4), w);
  } else {
    for (int i = 0; i < n; ++i)
      out[i] = pixel;
  }
}

// Lanes [from, to) of a 16-pixel line.
BP_WIDE inline __mmask16 Lanes(int from, int to) {
  return static_cast<__mmask16>((0xFFFFu >> (16 - (to - from))) << from);
}

// A longer run by whole 64-byte lines: one aligned store per line, the partial lines at both ends
// masked (masked lanes are neither written nor able to fault), so no store is split across two
// lines, which would cost twice the time.
BP_WIDE inline void Run512(uint32_t* out, int n, uint32_t pixel) {
  if (n < 16) {
    ShortRun512(out, n, pixel);
    return;
  }
  const __m512i w = _mm512_set1_epi32(static_cast<int>(pixel));
  const uintptr_t at = reinterpret_cast<uintptr_t>(out);
  const int skip = static_cast<int>((at & 63) >> 2);
  auto* line = reinterpret_cast<uint32_t*>(at & ~uintptr_t{63});
  int end = skip + n;  // counted from the start of the first line
  if (end <= 16) {
    _mm512_mask_storeu_epi32(line, Lanes(skip, end), w);
    return;
  }
  _mm512_mask_storeu_epi32(line, Lanes(skip, 16), w);
  for (line += 16, end -= 16; end >= 16; line += 16, end -= 16)
    _mm512_store_si512(line, w);
  if (end > 0) _mm512_mask_storeu_epi32(line, Lanes(0, end), w);
}

// Short copies as short runs: two overlapping unmasked loads and stores.
BP_WIDE inline void ShortCopy512(uint32_t* out, const uint32_t* in, int n) {
  if (n >= 8) {
    const __m256i head = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    const __m256i tail = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + n - 8));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), head);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + n - 8), tail);
  } else if (n >= 4) {
    const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + n - 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), head);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n - 4), tail);
  } else {
    for (int i = 0; i < n; ++i)
      out[i] = in[i];
  }
}

// A longer copy by whole lines of out, as Run512; masked lanes are neither read nor written, so
// the loads may start before in.
BP_WIDE inline void Copy512(uint32_t* out, const uint32_t* in, int n) {
  if (n < 16) {
    ShortCopy512(out, in, n);
    return;
  }
  const uintptr_t at = reinterpret_cast<uintptr_t>(out);
  const int skip = static_cast<int>((at & 63) >> 2);
  auto* line = reinterpret_cast<uint32_t*>(at & ~uintptr_t{63});
  const uint32_t* from = in - skip;
  int end = skip + n;
  if (end <= 16) {
    const __mmask16 m = Lanes(skip, end);
    _mm512_mask_storeu_epi32(line, m, _mm512_maskz_loadu_epi32(m, from));
    return;
  }
  const __mmask16 first = Lanes(skip, 16);
  _mm512_mask_storeu_epi32(line, first, _mm512_maskz_loadu_epi32(first, from));
  for (line += 16, from += 16, end -= 16; end >= 16; line += 16, from += 16, end -= 16)
    _mm512_store_si512(line, _mm512_loadu_si512(from));
  if (end > 0) {
    const __mmask16 last = Lanes(0, end);
    _mm512_mask_storeu_epi32(line, last, _mm512_maskz_loadu_epi32(last, from));
  }
}

BP_WIDE void WideCopy512(uint32_t* out, std::ptrdiff_t outStride, const uint32_t* in,
                         std::ptrdiff_t inStride, int width, int height) {
  for (int y = 0; y < height; ++y, out += outStride, in += inStride)
    Copy512(out, in, width);
}

BP_WIDE void WideRun512(uint32_t* out, int n, uint32_t pixel) {
  Run512(out, n, pixel);
}

BP_WIDE void WideRows512(uint32_t* out, std::ptrdiff_t stride, int width, int height,
                         uint32_t pixel) {
  for (int y = 0; y < height; ++y, out += stride)
    Run512(out, width, pixel);
}

// Sixteen pixels a load, the last of a row overlapping the one before; rows of fewer than 16 the
// plain way.
BP_WIDE bool WideRowsAre512(const uint32_t* in, std::ptrdiff_t stride, int width, int height,
                            uint32_t pixel) {
  if (width < 16) return PlainRowsAre(in, stride, width, height, pixel);
  const __m512i want = _mm512_set1_epi32(static_cast<int>(pixel));
  __m512i differs = _mm512_setzero_si512();
  for (int y = 0; y < height; ++y, in += stride) {
    int x = 0;
    for (; x + 16 <= width; x += 16)
      differs = _mm512_or_si512(differs, _mm512_xor_si512(_mm512_loadu_si512(in + x), want));
    if (x < width)
      differs =
          _mm512_or_si512(differs, _mm512_xor_si512(_mm512_loadu_si512(in + width - 16), want));
  }
  return _mm512_test_epi32_mask(differs, differs) == 0;
}

bool HasAvx512() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
}
#else
bool HasAvx512() {
  return false;
}
#endif

struct TRunWriter {
  void (*Run)(uint32_t*, int, uint32_t);
  void (*Rows)(uint32_t*, std::ptrdiff_t, int, int, uint32_t);
  void (*Copy)(uint32_t*, std::ptrdiff_t, const uint32_t*, std::ptrdiff_t, int, int);
  bool (*RowsAre)(const uint32_t*, std::ptrdiff_t, int, int, uint32_t);
  const char* Kind;
};

constexpr TRunWriter KPlain{PlainRun, PlainRows, PlainCopy, PlainRowsAre, "plain"};
constexpr TRunWriter KLibc{LibcRun, LibcRows, LibcCopy, PlainRowsAre, "libc"};

const TRunWriter& Wide() {
#ifdef BP_WIDE_RUNS
  static const TRunWriter writer =
      HasAvx512() ? TRunWriter{WideRun512, WideRows512, WideCopy512, WideRowsAre512, "avx512"}
                  : KLibc;
#else
  static const TRunWriter writer = KLibc;
#endif
  return writer;
}

bool GWideOn = true;

const TRunWriter& Writer() {
  return GWideOn ? Wide() : KPlain;
}

}  // namespace

void FillPixelRun(uint32_t* out, int n, uint32_t pixel) {
  if (n > 0) Writer().Run(out, n, pixel);
}

void FillPixelRows(uint32_t* out, std::ptrdiff_t stride, int width, int height, uint32_t pixel) {
  if (width > 0 && height > 0) Writer().Rows(out, stride, width, height, pixel);
}

void CopyPixelRows(uint32_t* out, std::ptrdiff_t outStride, const uint32_t* in,
                   std::ptrdiff_t inStride, int width, int height) {
  if (width > 0 && height > 0) Writer().Copy(out, outStride, in, inStride, width, height);
}

bool PixelRowsAre(const uint32_t* in, std::ptrdiff_t stride, int width, int height,
                  uint32_t pixel) {
  return width <= 0 || height <= 0 || Writer().RowsAre(in, stride, width, height, pixel);
}

// One pixel a row: the widest store is the plain one.
void FillPixelColumn(uint32_t* out, std::ptrdiff_t stride, int n, uint32_t pixel) {
  for (int i = 0; i < n; ++i, out += stride)
    *out = pixel;
}

void SetWidePixelStores(bool on) {
  GWideOn = on;
}

bool WidePixelStores() {
  return GWideOn;
}

const char* WidePixelStoreKind() {
  return Wide().Kind;
}
