// SPDX-License-Identifier: MIT
#include "framework/pixel_runs.h"

#include <algorithm>
#include <climits>
#include <cwchar>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define BP_WIDE_RUNS 1
#endif

namespace bp {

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

void PlainColumns(uint32_t* base, std::ptrdiff_t stride, const uint32_t*,
                  const TPixelColumn* columns, int n) {
  for (const TPixelColumn* c = columns; c != columns + n; ++c)
    for (int y = c->Top; y < c->Bottom; ++y)
      base[y * stride + c->X] = c->Pixel;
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

// A longer run: an unaligned store of the first 16 pixels and one of the last 16, and aligned
// stores of the whole 64-byte lines between them (the ends overlap them; masked stores, which
// would not, cost several times as much on some processors).
BP_WIDE inline void Run512(uint32_t* out, int n, uint32_t pixel) {
  if (n < 16) {
    ShortRun512(out, n, pixel);
    return;
  }
  const __m512i w = _mm512_set1_epi32(static_cast<int>(pixel));
  _mm512_storeu_si512(out, w);
  uint32_t* const last = out + n - 16;
  auto* line =
      reinterpret_cast<uint32_t*>((reinterpret_cast<uintptr_t>(out) + 64) & ~uintptr_t{63});
  for (; line < last; line += 16)
    _mm512_store_si512(line, w);
  _mm512_storeu_si512(last, w);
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

// A longer copy as Run512: the first and the last 16 pixels unaligned, the lines between them
// stored aligned.
BP_WIDE inline void Copy512(uint32_t* out, const uint32_t* in, int n) {
  if (n < 16) {
    ShortCopy512(out, in, n);
    return;
  }
  _mm512_storeu_si512(out, _mm512_loadu_si512(in));
  const std::ptrdiff_t last = n - 16;
  std::ptrdiff_t i =
      static_cast<std::ptrdiff_t>(((reinterpret_cast<uintptr_t>(out) + 64) & ~uintptr_t{63}) -
                                  reinterpret_cast<uintptr_t>(out)) /
      4;
  for (; i < last; i += 16)
    _mm512_store_si512(out + i, _mm512_loadu_si512(in + i));
  _mm512_storeu_si512(out + last, _mm512_loadu_si512(in + last));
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

// The columns sixteen neighbouring ones at a time: each row of a group is one load, a blend of the
// lanes whose column covers that row and one store (a masked store costs several times as much on
// some processors). Lanes outside the columns are written back as they were read, except past
// end, the end of the buffer, which a masked store keeps clear of.
BP_WIDE void WideColumns512(uint32_t* base, std::ptrdiff_t stride, const uint32_t* end,
                            const TPixelColumn* columns, int n) {
  uint32_t left = n >= 32 ? ~0u : (1u << n) - 1;  // the columns not yet written
  while (left != 0) {
    int from = INT_MAX;
    for (int i = 0; i < n; ++i)
      if (left >> i & 1) from = std::min(from, columns[i].X);
    alignas(64) int32_t top[16] = {}, bottom[16] = {};
    alignas(64) uint32_t pixel[16] = {};
    int rowsFrom = INT_MAX, rowsTo = INT_MIN, lanes = 0;
    for (int i = 0; i < n; ++i) {
      const TPixelColumn& c = columns[i];
      if (!(left >> i & 1) || c.X - from >= 16) continue;
      left &= ~(1u << i);
      lanes = std::max(lanes, c.X - from + 1);
      top[c.X - from] = c.Top;
      bottom[c.X - from] = c.Bottom;
      pixel[c.X - from] = c.Pixel;
      rowsFrom = std::min(rowsFrom, c.Top);
      rowsTo = std::max(rowsTo, c.Bottom);
    }
    uint32_t* out = base + rowsFrom * stride + from;
    if (lanes <= 8) {
      // Eight lanes are enough: half the bytes, and fewer stores split across two lines.
      const __m256i tops = _mm256_load_si256(reinterpret_cast<const __m256i*>(top));
      const __m256i bottoms = _mm256_load_si256(reinterpret_cast<const __m256i*>(bottom));
      const __m256i pixels = _mm256_load_si256(reinterpret_cast<const __m256i*>(pixel));
      for (int y = rowsFrom; y < rowsTo; ++y, out += stride) {
        const __m256i row = _mm256_set1_epi32(y);
        const __mmask8 covered = _mm256_cmp_epi32_mask(tops, row, _MM_CMPINT_LE) &
                                 _mm256_cmp_epi32_mask(row, bottoms, _MM_CMPINT_LT);
        auto* at = reinterpret_cast<__m256i*>(out);
        if (out + 8 <= end)
          _mm256_storeu_si256(at, _mm256_mask_blend_epi32(covered, _mm256_loadu_si256(at), pixels));
        else
          _mm256_mask_storeu_epi32(out, covered, pixels);
      }
      continue;
    }
    const __m512i tops = _mm512_load_si512(top), bottoms = _mm512_load_si512(bottom);
    const __m512i pixels = _mm512_load_si512(pixel);
    for (int y = rowsFrom; y < rowsTo; ++y, out += stride) {
      const __m512i row = _mm512_set1_epi32(y);
      const __mmask16 covered = _mm512_cmp_epi32_mask(tops, row, _MM_CMPINT_LE) &
                                _mm512_cmp_epi32_mask(row, bottoms, _MM_CMPINT_LT);
      if (out + 16 <= end) {
        _mm512_storeu_si512(out, _mm512_mask_blend_epi32(covered, _mm512_loadu_si512(out), pixels));
      } else {
        _mm512_mask_storeu_epi32(out, covered, pixels);
      }
    }
  }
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
  void (*Columns)(uint32_t*, std::ptrdiff_t, const uint32_t*, const TPixelColumn*, int);
  const char* Kind;
};

constexpr TRunWriter kPlain{PlainRun, PlainRows, PlainCopy, PlainRowsAre, PlainColumns, "plain"};
constexpr TRunWriter kLibc{LibcRun, LibcRows, LibcCopy, PlainRowsAre, PlainColumns, "libc"};

const TRunWriter& Wide() {
#ifdef BP_WIDE_RUNS
  static const TRunWriter writer = HasAvx512()
                                       ? TRunWriter{WideRun512,     WideRows512,    WideCopy512,
                                                    WideRowsAre512, WideColumns512, "avx512"}
                                       : kLibc;
#else
  static const TRunWriter writer = kLibc;
#endif
  return writer;
}

bool gWideOn = true;

const TRunWriter& Writer() {
  return gWideOn ? Wide() : kPlain;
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

void FillPixelColumns(uint32_t* base, std::ptrdiff_t stride, const uint32_t* end,
                      const TPixelColumn* columns, int n) {
  for (int i = 0; i < n; i += 32)
    Writer().Columns(base, stride, end, columns + i, std::min(n - i, 32));
}

void SetWidePixelStores(bool on) {
  gWideOn = on;
}

bool WidePixelStores() {
  return gWideOn;
}

const char* WidePixelStoreKind() {
  return Wide().Kind;
}

}  // namespace bp
