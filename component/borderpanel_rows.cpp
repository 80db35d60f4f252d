#include "component/borderpanel_rows.h"

#include <algorithm>
#include <cstddef>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

// Runs of pixels, one store per element.
struct TPlainRuns {
  // A short run written on many rows, prepared once.
  struct TFixed {
    const uint32_t* Src;
    int N;
  };
  static TFixed Prepare(const uint32_t* src, int n) { return {src, n}; }
  static void Put(uint32_t* out, const TFixed& run) { Copy(out, run.Src, run.N); }
  static void Fill(uint32_t* out, int n, uint32_t v) {
    for (int i = 0; i < n; ++i)
      out[i] = v;
  }
  static void Copy(uint32_t* __restrict out, const uint32_t* __restrict in, int n) {
    for (int i = 0; i < n; ++i)
      out[i] = in[i];
  }
};

#if defined(__x86_64__) && defined(__GNUC__)
#define BP_WIDE_RUNS 1
// Runs of pixels by whole 64-byte lines: one aligned store per line, the partial lines at both
// ends masked, so no store is split across two lines (which costs this code twice its time).
#define BP_WIDE __attribute__((target("avx512f,avx512vl")))
struct TWideRuns {
  // A run written on many rows, its pixels held in registers when it is short: loads between the
  // stores of the rows stall on the stores (their addresses may alias) and cost this code twice
  // its time.
  struct TFixed {
    const uint32_t* Src;
    int N;
    __m256i Head, Tail;   // 4 to 15 pixels: the first and last 8 (or 4)
    uint32_t P0, P1, P2;  // up to 3 pixels
  };
  BP_WIDE static TFixed Prepare(const uint32_t* src, int n) {
    TFixed f{src, n, _mm256_setzero_si256(), _mm256_setzero_si256(), 0, 0, 0};
    if (n >= 8) {
      f.Head = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
      f.Tail = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + n - 8));
    } else if (n >= 4) {
      f.Head = _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src)));
      f.Tail =
          _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + n - 4)));
    } else {
      f.P0 = n > 0 ? src[0] : 0;
      f.P1 = n > 1 ? src[1] : 0;
      f.P2 = n > 2 ? src[2] : 0;
    }
    return f;
  }
  BP_WIDE static void Put(uint32_t* out, const TFixed& f) {
    const int n = f.N;
    if (n >= 16) {
      Copy(out, f.Src, n);
    } else if (n >= 8) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), f.Head);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + n - 8), f.Tail);
    } else if (n >= 4) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(f.Head));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n - 4), _mm256_castsi256_si128(f.Tail));
    } else {
      if (n > 0) out[0] = f.P0;
      if (n > 1) out[1] = f.P1;
      if (n > 2) out[2] = f.P2;
    }
  }

  // Short runs take two overlapping plain stores: masked stores next to one another in a line
  // wait for each other.
  BP_WIDE static void ShortFill(uint32_t* out, int n, uint32_t v) {
    if (n >= 8) {
      const __m256i w = _mm256_set1_epi32(static_cast<int>(v));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), w);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + n - 8), w);
    } else if (n >= 4) {
      const __m128i w = _mm_set1_epi32(static_cast<int>(v));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), w);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n - 4), w);
    } else {
      for (int i = 0; i < n; ++i)
        out[i] = v;
    }
  }
  BP_WIDE static void ShortCopy(uint32_t* out, const uint32_t* in, int n) {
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
  BP_WIDE static __mmask16 Lanes(int from, int to) {
    return static_cast<__mmask16>((0xFFFFu >> (16 - (to - from))) << from);
  }
  BP_WIDE static void Fill(uint32_t* out, int n, uint32_t v) {
    if (n < 16) {
      ShortFill(out, n, v);
      return;
    }
    const __m512i w = _mm512_set1_epi32(static_cast<int>(v));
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
  // Masked lanes are neither read nor written: the loads may start before in.
  BP_WIDE static void Copy(uint32_t* out, const uint32_t* in, int n) {
    if (n < 16) {
      ShortCopy(out, in, n);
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
};
#endif

// Each pixel of the clip written once, as runs: on the rows between the top and bottom rings the
// rings' columns on both sides, the face and the caption's row; on the rows of the rings the
// pixels of the outer rings on both sides and the ring's own row. Everything the loops read is
// held in locals, and what the middle rows share is clipped once: a pixel store could otherwise be
// taken to change it, and the rows would be paid for in instructions rather than stores.
// A run of columns [From, To) of a row, clipped once for all rows that share it.
struct TSpan {
  int From = 0, To = 0;
  int Length() const { return To - From; }
};
inline TSpan Clipped(int a, int b, int x0, int x1) {
  TSpan s{std::max(a, x0), std::min(b, x1)};
  if (s.To < s.From) s.To = s.From;
  return s;
}

template <class TRuns>
inline void PaintRingRowsWith(const TRowPaint& p) {
  const TPixelBuffer buffer = *p.Buffer;
  const int ox = p.Origin.X, oy = p.Origin.Y;
  const int x0 = p.Clip.Left, x1 = p.Clip.Right;
  const int W = p.W, H = p.H, B = p.B;
  const uint32_t face = p.Face;
  const TRect box = p.Box;
  const uint32_t* const tl = p.TL;
  const uint32_t* const br = p.BR;
  const uint32_t* const brTail = p.BRTail;
  // The rows between the top and bottom rings share their columns: the left rings, the face
  // (split by the caption where it has a row), the right rings.
  const TSpan left = Clipped(0, B, x0, x1), right = Clipped(W - B, W, x0, x1);
  const TSpan inner = Clipped(B, W - B, x0, x1);
  const TSpan caption =
      Clipped(std::clamp(box.Left, B, W - B), std::clamp(box.Right, B, W - B), x0, x1);
  const TSpan before{inner.From, std::max(inner.From, caption.From)};
  const TSpan after{std::min(inner.To, caption.To), inner.To};
  const auto leftRun = TRuns::Prepare(tl + left.From, left.Length());
  const auto rightRun = TRuns::Prepare(brTail + (right.From - (W - B)), right.Length());
  const int middleTop = std::max(p.Clip.Top, B), middleBottom = std::min(p.Clip.Bottom, H - B);
  // Column x of row y of the control, inside the clip.
  auto at = [&](int y, int x) { return buffer.Row(y + oy) + (ox + x); };
  for (int y = middleTop; y < middleBottom; ++y) {
    if (left.Length() > 0) TRuns::Put(at(y, left.From), leftRun);
    if (right.Length() > 0) TRuns::Put(at(y, right.From), rightRun);
    if (y >= box.Top && y < box.Bottom && caption.Length() > 0) {
      if (before.Length() > 0) TRuns::Fill(at(y, before.From), before.Length(), face);
      TRuns::Copy(at(y, caption.From),
                  p.BoxPixels + static_cast<std::ptrdiff_t>(y - box.Top) * p.BoxStride +
                      (caption.From - box.Left),
                  caption.Length());
      if (after.Length() > 0) TRuns::Fill(at(y, after.From), after.Length(), face);
    } else if (inner.Length() > 0) {
      TRuns::Fill(at(y, inner.From), inner.Length(), face);
    }
  }
  // The ring rows: the outer rings' pixels on both sides and the ring's own row, which on the top
  // ends in the bottom-right colour and on the bottom starts in the top-left one.
  auto ringRow = [&](int y) {
    auto fill = [&](int a, int b, uint32_t v) {
      const TSpan s = Clipped(a, b, x0, x1);
      if (s.Length() > 0) TRuns::Fill(at(y, s.From), s.Length(), v);
    };
    auto copy = [&](int a, int b, const uint32_t* src) {
      const TSpan s = Clipped(a, b, x0, x1);
      if (s.Length() > 0) TRuns::Copy(at(y, s.From), src + (s.From - a), s.Length());
    };
    const bool top = y < B;
    const int k = top ? y : H - 1 - y;
    copy(0, k, tl);
    if (top) {
      fill(k, W - 1 - k, tl[k]);
      fill(W - 1 - k, W - k, br[k]);
    } else {
      fill(k, k + 1, tl[k]);
      fill(k + 1, W - k, br[k]);
    }
    copy(W - k, W, brTail + (B - k));
  };
  for (int y = p.Clip.Top; y < std::min(p.Clip.Bottom, B); ++y)
    ringRow(y);
  for (int y = std::max(p.Clip.Top, H - B); y < p.Clip.Bottom; ++y)
    ringRow(y);
}

__attribute__((flatten)) void PaintRingRowsPlain(const TRowPaint& p) {
  PaintRingRowsWith<TPlainRuns>(p);
}

#ifdef BP_WIDE_RUNS
BP_WIDE __attribute__((flatten)) void PaintRingRowsWide(const TRowPaint& p) {
  PaintRingRowsWith<TWideRuns>(p);
}

// An edge vector of E pixels: 8 in a 256-bit register, 16 in a 512-bit one.
template <int E>
struct TEdge;
template <>
struct TEdge<8> {
  using V = __m256i;
  using M = __mmask8;
  BP_WIDE static V Load(const uint32_t* p) {
    return _mm256_load_si256(reinterpret_cast<const V*>(p));
  }
  BP_WIDE static V Broadcast(uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
  BP_WIDE static V Blend(unsigned m, V a, V b) {
    return _mm256_mask_blend_epi32(static_cast<M>(m), a, b);
  }
  BP_WIDE static void Store(uint32_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
};
template <>
struct TEdge<16> {
  using V = __m512i;
  using M = __mmask16;
  BP_WIDE static V Load(const uint32_t* p) { return _mm512_load_si512(p); }
  BP_WIDE static V Broadcast(uint32_t v) { return _mm512_set1_epi32(static_cast<int>(v)); }
  BP_WIDE static V Blend(unsigned m, V a, V b) {
    return _mm512_mask_blend_epi32(static_cast<M>(m), a, b);
  }
  BP_WIDE static void Store(uint32_t* p, V v) { _mm512_storeu_si512(p, v); }
};

// The frame of a panel with a border of at most E rings, repainted across its whole width (of
// at least 2 E): each row is its E leftmost pixels (the rings' columns, then the row's own
// colour) as one vector, the same for its E rightmost pixels, and its own colour between them,
// with the caption's row over that. Nothing but the caption's pixels is read on the way.
template <int E>
BP_WIDE __attribute__((flatten)) void PaintNarrowRingRows(const TRowPaint& p) {
  using X = TEdge<E>;
  constexpr unsigned KAll = (1u << E) - 1;
  const TPixelBuffer buffer = *p.Buffer;
  const int ox = p.Origin.X, oy = p.Origin.Y;
  const int W = p.W, H = p.H, B = p.B;
  const uint32_t face = p.Face;
  const TRect box = p.Box;
  alignas(64) uint32_t lv[E], rv[E];
  for (int i = 0; i < E; ++i) {
    lv[i] = i < B ? p.TL[i] : face;
    rv[i] = i >= E - B ? p.BRTail[i - (E - B)] : face;
  }
  const typename X::V L = X::Load(lv);
  const typename X::V R = X::Load(rv);
  const TSpan caption{std::clamp(box.Left, B, W - B), std::clamp(box.Right, B, W - B)};
  const int before = std::clamp(caption.From, E, W - E), after = std::clamp(caption.To, E, W - E);
  auto at = [&](int y) { return buffer.Row(y + oy) + ox; };  // the clip is the whole width
  // The rows of the rings: the outer rings' lanes kept, the row's own colour in the rest; the
  // bottom row's pixel k is top-left coloured, the top row's pixel W - 1 - k (lane E - 1 - k of
  // the right vector) bottom-right coloured.
  auto ringRow = [&](int y) BP_WIDE {
    const bool top = y < B;
    const int k = top ? y : H - 1 - y;
    const uint32_t c = top ? p.TL[k] : p.BR[k];
    const typename X::V vc = X::Broadcast(c);
    typename X::V left = X::Blend((KAll << k) & KAll, L, vc);
    typename X::V right = X::Blend(KAll >> k, R, vc);
    if (top)
      right = X::Blend(1u << (E - 1 - k), right, X::Broadcast(p.BR[k]));
    else
      left = X::Blend(1u << k, left, X::Broadcast(p.TL[k]));
    uint32_t* const row = at(y);
    X::Store(row, left);
    X::Store(row + W - E, right);
    TWideRuns::Fill(row + E, W - 2 * E, c);
  };
  const int top = p.Clip.Top, bottom = p.Clip.Bottom;
  const int middleTop = std::max(top, B), middleBottom = std::min(bottom, H - B);
  for (int y = top; y < std::min(bottom, B); ++y)
    ringRow(y);
  // The middle rows: the caption's rows apart, their caption going over the edge vectors' face.
  const bool hasCaption = caption.Length() > 0;
  const int boxTop = hasCaption ? std::clamp(box.Top, middleTop, middleBottom) : middleBottom;
  const int boxBottom = hasCaption ? std::clamp(box.Bottom, boxTop, middleBottom) : middleBottom;
  auto plainRows = [&](int from, int to) BP_WIDE {
    for (int y = from; y < to; ++y) {
      uint32_t* const row = at(y);
      X::Store(row, L);
      X::Store(row + W - E, R);
      TWideRuns::Fill(row + E, W - 2 * E, face);
    }
  };
  plainRows(middleTop, boxTop);
  for (int y = boxTop; y < boxBottom; ++y) {
    uint32_t* const row = at(y);
    X::Store(row, L);
    X::Store(row + W - E, R);
    TWideRuns::Fill(row + E, before - E, face);
    TWideRuns::Copy(row + caption.From,
                    p.BoxPixels + static_cast<std::ptrdiff_t>(y - box.Top) * p.BoxStride +
                        (caption.From - box.Left),
                    caption.Length());
    TWideRuns::Fill(row + after, W - E - after, face);
  }
  plainRows(boxBottom, middleBottom);
  for (int y = std::max(top, H - B); y < bottom; ++y)
    ringRow(y);
}
#endif

}  // namespace

namespace {
bool GWideStores = true;
}  // namespace

void SetWidePixelStores(bool on) {
  GWideStores = on;
}

void PaintRingRows(const TRowPaint& p) {
#ifdef BP_WIDE_RUNS
  static const bool wide = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
  if (wide && GWideStores) {
    const bool whole = p.Clip.Left == 0 && p.Clip.Right == p.W;
    if (whole && p.B <= 8 && p.W >= 16)
      PaintNarrowRingRows<8>(p);
    else if (whole && p.B <= 16 && p.W >= 32)
      PaintNarrowRingRows<16>(p);
    else
      PaintRingRowsWide(p);
    return;
  }
#endif
  PaintRingRowsPlain(p);
}
