// SPDX-License-Identifier: MIT
#include "framework/pixel_runs.h"

#include <algorithm>
#include <climits>
#include <cwchar>
#include <string_view>
#include <vector>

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
#define BP_AVX2 __attribute__((target("avx2")))
#define BP_AVX512 __attribute__((target("avx512f,avx512vl")))

// Pixels from p to the first line of `bytes` bytes after it (1 to bytes / 4): where the aligned
// stores of a long run start, the unaligned first store having written those before.
inline std::ptrdiff_t ToNextLine(const uint32_t* p, uintptr_t bytes) {
  const auto at = reinterpret_cast<uintptr_t>(p);
  return static_cast<std::ptrdiff_t>((((at + bytes) & ~(bytes - 1)) - at) / 4);
}

// The helpers below take only AVX2, so the AVX-512 writer, whose processors have it too, shares
// them.

// Eight 32-bit values from p on, unaligned; StoreLine8 stores the 32-byte line at p.
BP_AVX2 inline __m256i Load8(const void* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
BP_AVX2 inline void Store8(uint32_t* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
BP_AVX2 inline void StoreLine8(uint32_t* p, __m256i v) {
  _mm256_store_si256(reinterpret_cast<__m256i*>(p), v);
}
BP_AVX2 inline __m128i Load4(const uint32_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
BP_AVX2 inline void Store4(uint32_t* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// A run of fewer than 16 pixels: two overlapping unmasked stores (masked stores next to one
// another in a line wait for each other), or single pixels below 4.
BP_AVX2 inline void ShortRun(uint32_t* out, int n, uint32_t pixel) {
  if (n >= 8) {
    const __m256i w = _mm256_set1_epi32(static_cast<int>(pixel));
    Store8(out, w);
    Store8(out + n - 8, w);
  } else if (n >= 4) {
    const __m128i w = _mm_set1_epi32(static_cast<int>(pixel));
    Store4(out, w);
    Store4(out + n - 4, w);
  } else {
    for (int i = 0; i < n; ++i)
      out[i] = pixel;
  }
}

// Short copies as short runs: two overlapping unmasked loads and stores.
BP_AVX2 inline void ShortCopy(uint32_t* out, const uint32_t* in, int n) {
  if (n >= 8) {
    const __m256i head = Load8(in), tail = Load8(in + n - 8);
    Store8(out, head);
    Store8(out + n - 8, tail);
  } else if (n >= 4) {
    const __m128i head = Load4(in), tail = Load4(in + n - 4);
    Store4(out, head);
    Store4(out + n - 4, tail);
  } else {
    for (int i = 0; i < n; ++i)
      out[i] = in[i];
  }
}

// Eight pixels a load, the last of a row overlapping the one before; rows of fewer than 8 the
// plain way.
BP_AVX2 bool RowsAre256(const uint32_t* in, std::ptrdiff_t stride, int width, int height,
                        uint32_t pixel) {
  if (width < 8) return PlainRowsAre(in, stride, width, height, pixel);
  const __m256i want = _mm256_set1_epi32(static_cast<int>(pixel));
  __m256i differs = _mm256_setzero_si256();
  for (int y = 0; y < height; ++y, in += stride) {
    for (int x = 0; x + 8 <= width; x += 8)
      differs = _mm256_or_si256(differs, _mm256_xor_si256(Load8(in + x), want));
    if (width % 8 != 0)
      differs = _mm256_or_si256(differs, _mm256_xor_si256(Load8(in + width - 8), want));
  }
  return _mm256_testz_si256(differs, differs) != 0;
}

// Neighbouring columns in lanes: lane i is column From + i, rows [Top[i], Bottom[i]) of it in
// Pixel[i] (none where Top[i] == Bottom[i]), and RowsFrom to RowsTo the rows they cover together.
// Lanes is one past the last lane taken.
struct TColumnGroup {
  int32_t Top[16], Bottom[16];
  uint32_t Pixel[16];
  int From = INT_MAX, Lanes = 0, RowsFrom = INT_MAX, RowsTo = INT_MIN;
};

// The columns not yet written (the bits of left) that lie fewer than maxLanes columns right of
// the leftmost of them; their bits are taken out of left.
inline TColumnGroup TakeGroup(const TPixelColumn* columns, int n, uint32_t& left, int maxLanes) {
  TColumnGroup g;
  // Cleared an array at a time: a store or two each, where clearing the whole group at once
  // takes a string instruction that costs more than the columns' stores.
  std::fill(std::begin(g.Top), std::end(g.Top), 0);
  std::fill(std::begin(g.Bottom), std::end(g.Bottom), 0);
  std::fill(std::begin(g.Pixel), std::end(g.Pixel), 0);
  for (int i = 0; i < n; ++i)
    if (left >> i & 1) g.From = std::min(g.From, columns[i].X);
  for (int i = 0; i < n; ++i) {
    const TPixelColumn& c = columns[i];
    const int lane = c.X - g.From;
    if (!(left >> i & 1) || lane >= maxLanes) continue;
    left &= ~(1u << i);
    g.Lanes = std::max(g.Lanes, lane + 1);
    g.Top[lane] = c.Top;
    g.Bottom[lane] = c.Bottom;
    g.Pixel[lane] = c.Pixel;
    g.RowsFrom = std::min(g.RowsFrom, c.Top);
    g.RowsTo = std::max(g.RowsTo, c.Bottom);
  }
  return g;
}

// A group of at most eight lanes, one row at a time: a load, a blend of the lanes whose column
// covers the row and a store (a masked store costs several times as much on some processors).
// The other lanes are written back as they were read, except past end, the end of the buffer,
// which a masked store keeps clear of.
BP_AVX2 inline void Columns8(uint32_t* base, std::ptrdiff_t stride, const uint32_t* end,
                             const TColumnGroup& g) {
  const __m256i tops = Load8(g.Top), bottoms = Load8(g.Bottom), pixels = Load8(g.Pixel);
  uint32_t* out = base + g.RowsFrom * stride + g.From;
  for (int y = g.RowsFrom; y < g.RowsTo; ++y, out += stride) {
    const __m256i row = _mm256_set1_epi32(y);
    // Top <= y < Bottom.
    const __m256i covered =
        _mm256_andnot_si256(_mm256_cmpgt_epi32(tops, row), _mm256_cmpgt_epi32(bottoms, row));
    if (out + 8 <= end)
      Store8(out, _mm256_blendv_epi8(Load8(out), pixels, covered));
    else
      _mm256_maskstore_epi32(reinterpret_cast<int*>(out), covered, pixels);
  }
}

// ---- AVX2: 32-byte stores --------------------------------------------------------------------

// A run of 16 pixels or more: an unaligned store of the first 8 pixels and one of the last 8,
// and aligned stores of the whole 32-byte lines between them (the ends overlap them; masked
// stores, which would not, cost several times as much on some processors).
BP_AVX2 inline void Run256(uint32_t* out, int n, uint32_t pixel) {
  if (n < 16) {
    ShortRun(out, n, pixel);
    return;
  }
  const __m256i w = _mm256_set1_epi32(static_cast<int>(pixel));
  const std::ptrdiff_t last = n - 8;
  Store8(out, w);
  for (std::ptrdiff_t i = ToNextLine(out, 32); i < last; i += 8)
    StoreLine8(out + i, w);
  Store8(out + last, w);
}

// A copy as Run256: the first and the last 8 pixels unaligned, the lines between them stored
// aligned.
BP_AVX2 inline void Copy256(uint32_t* out, const uint32_t* in, int n) {
  if (n < 16) {
    ShortCopy(out, in, n);
    return;
  }
  const std::ptrdiff_t last = n - 8;
  Store8(out, Load8(in));
  for (std::ptrdiff_t i = ToNextLine(out, 32); i < last; i += 8)
    StoreLine8(out + i, Load8(in + i));
  Store8(out + last, Load8(in + last));
}

BP_AVX2 void WideRun256(uint32_t* out, int n, uint32_t pixel) {
  Run256(out, n, pixel);
}

BP_AVX2 void WideRows256(uint32_t* out, std::ptrdiff_t stride, int width, int height,
                         uint32_t pixel) {
  for (int y = 0; y < height; ++y, out += stride)
    Run256(out, width, pixel);
}

BP_AVX2 void WideCopy256(uint32_t* out, std::ptrdiff_t outStride, const uint32_t* in,
                         std::ptrdiff_t inStride, int width, int height) {
  for (int y = 0; y < height; ++y, out += outStride, in += inStride)
    Copy256(out, in, width);
}

// The columns eight neighbouring ones at a time.
BP_AVX2 void WideColumns256(uint32_t* base, std::ptrdiff_t stride, const uint32_t* end,
                            const TPixelColumn* columns, int n) {
  for (uint32_t left = n >= 32 ? ~0u : (1u << n) - 1; left != 0;)
    Columns8(base, stride, end, TakeGroup(columns, n, left, 8));
}

// ---- AVX-512: 64-byte stores -----------------------------------------------------------------

// As Run256, with 64-byte lines and the first and last 16 pixels.
BP_AVX512 inline void Run512(uint32_t* out, int n, uint32_t pixel) {
  if (n < 16) {
    ShortRun(out, n, pixel);
    return;
  }
  const __m512i w = _mm512_set1_epi32(static_cast<int>(pixel));
  const std::ptrdiff_t last = n - 16;
  _mm512_storeu_si512(out, w);
  for (std::ptrdiff_t i = ToNextLine(out, 64); i < last; i += 16)
    _mm512_store_si512(out + i, w);
  _mm512_storeu_si512(out + last, w);
}

// As Copy256, with 64-byte lines.
BP_AVX512 inline void Copy512(uint32_t* out, const uint32_t* in, int n) {
  if (n < 16) {
    ShortCopy(out, in, n);
    return;
  }
  const std::ptrdiff_t last = n - 16;
  _mm512_storeu_si512(out, _mm512_loadu_si512(in));
  for (std::ptrdiff_t i = ToNextLine(out, 64); i < last; i += 16)
    _mm512_store_si512(out + i, _mm512_loadu_si512(in + i));
  _mm512_storeu_si512(out + last, _mm512_loadu_si512(in + last));
}

BP_AVX512 void WideCopy512(uint32_t* out, std::ptrdiff_t outStride, const uint32_t* in,
                           std::ptrdiff_t inStride, int width, int height) {
  for (int y = 0; y < height; ++y, out += outStride, in += inStride)
    Copy512(out, in, width);
}

BP_AVX512 void WideRun512(uint32_t* out, int n, uint32_t pixel) {
  Run512(out, n, pixel);
}

BP_AVX512 void WideRows512(uint32_t* out, std::ptrdiff_t stride, int width, int height,
                           uint32_t pixel) {
  for (int y = 0; y < height; ++y, out += stride)
    Run512(out, width, pixel);
}

// The columns sixteen neighbouring ones at a time, as Columns8 does eight; a group that fits in
// eight lanes goes to Columns8: half the bytes, and fewer stores split across two lines.
BP_AVX512 void WideColumns512(uint32_t* base, std::ptrdiff_t stride, const uint32_t* end,
                              const TPixelColumn* columns, int n) {
  for (uint32_t left = n >= 32 ? ~0u : (1u << n) - 1; left != 0;) {
    const TColumnGroup g = TakeGroup(columns, n, left, 16);
    if (g.Lanes <= 8) {
      Columns8(base, stride, end, g);
      continue;
    }
    const __m512i tops = _mm512_loadu_si512(g.Top), bottoms = _mm512_loadu_si512(g.Bottom);
    const __m512i pixels = _mm512_loadu_si512(g.Pixel);
    uint32_t* out = base + g.RowsFrom * stride + g.From;
    for (int y = g.RowsFrom; y < g.RowsTo; ++y, out += stride) {
      const __m512i row = _mm512_set1_epi32(y);
      const __mmask16 covered = _mm512_cmp_epi32_mask(tops, row, _MM_CMPINT_LE) &
                                _mm512_cmp_epi32_mask(row, bottoms, _MM_CMPINT_LT);
      if (out + 16 <= end)
        _mm512_storeu_si512(out, _mm512_mask_blend_epi32(covered, _mm512_loadu_si512(out), pixels));
      else
        _mm512_mask_storeu_epi32(out, covered, pixels);
    }
  }
}

// Sixteen pixels a load, the last of a row overlapping the one before; narrower rows as the AVX2
// writer reads them.
BP_AVX512 bool WideRowsAre512(const uint32_t* in, std::ptrdiff_t stride, int width, int height,
                              uint32_t pixel) {
  if (width < 16) return RowsAre256(in, stride, width, height, pixel);
  const __m512i want = _mm512_set1_epi32(static_cast<int>(pixel));
  __m512i differs = _mm512_setzero_si512();
  for (int y = 0; y < height; ++y, in += stride) {
    for (int x = 0; x + 16 <= width; x += 16)
      differs = _mm512_or_si512(differs, _mm512_xor_si512(_mm512_loadu_si512(in + x), want));
    if (width % 16 != 0)
      differs =
          _mm512_or_si512(differs, _mm512_xor_si512(_mm512_loadu_si512(in + width - 16), want));
  }
  return _mm512_test_epi32_mask(differs, differs) == 0;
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

#ifdef BP_WIDE_RUNS
constexpr TRunWriter kAvx512{WideRun512,     WideRows512,    WideCopy512,
                             WideRowsAre512, WideColumns512, "avx512"};
constexpr TRunWriter kAvx2{WideRun256, WideRows256,    WideCopy256,
                           RowsAre256, WideColumns256, "avx2"};
#endif

// The writers this processor can use, the widest first; "plain" is last.
const std::vector<const TRunWriter*>& Writers() {
  static const std::vector<const TRunWriter*> writers = [] {
    std::vector<const TRunWriter*> w;
#ifdef BP_WIDE_RUNS
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl"))
      w.push_back(&kAvx512);
    if (__builtin_cpu_supports("avx2")) w.push_back(&kAvx2);
#endif
    w.push_back(&kLibc);
    w.push_back(&kPlain);
    return w;
  }();
  return writers;
}

const TRunWriter& Widest() {
  return *Writers().front();
}

const TRunWriter* gWriter = nullptr;  // the widest until one is chosen

const TRunWriter& Writer() {
  if (gWriter == nullptr) gWriter = &Widest();
  return *gWriter;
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
  gWriter = on ? &Widest() : &kPlain;
}

bool WidePixelStores() {
  return &Writer() != &kPlain;
}

const char* WidePixelStoreKind() {
  return Widest().Kind;
}

std::vector<const char*> PixelStoreKinds() {
  std::vector<const char*> kinds;
  for (const TRunWriter* w : Writers())
    kinds.push_back(w->Kind);
  return kinds;
}

bool SelectPixelStores(std::string_view kind) {
  for (const TRunWriter* w : Writers())
    if (kind == w->Kind) {
      gWriter = w;
      return true;
    }
  return false;
}

const char* PixelStoreKind() {
  return Writer().Kind;
}

}  // namespace bp
