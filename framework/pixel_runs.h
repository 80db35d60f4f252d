// SPDX-License-Identifier: MIT
// Runs of one pixel value written into a 32-bit pixel buffer: the stores under every solid line,
// frame and fill a canvas draws. A run is written with the widest stores the processor has (found
// once, when the first run is written) or, switched off, with the plain stores of one pixel each
// that every processor has; every kind of store writes exactly the same pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "framework/types.h"

namespace bp {

// n pixels from out on (none for n <= 0).
void FillPixelRun(uint32_t* out, int n, uint32_t pixel);
// height rows of width pixels, the first from out on, each stride pixels after the one before.
void FillPixelRows(uint32_t* out, std::ptrdiff_t stride, int width, int height, uint32_t pixel);
// height rows of width pixels copied from in (each inStride pixels after the one before) to out
// (each outStride after the one before); the two do not overlap.
void CopyPixelRows(uint32_t* out, std::ptrdiff_t outStride, const uint32_t* in,
                   std::ptrdiff_t inStride, int width, int height);
// Whether every pixel of height rows of width pixels from in on (each stride pixels after the
// one before) is pixel.
bool PixelRowsAre(const uint32_t* in, std::ptrdiff_t stride, int width, int height, uint32_t pixel);
// n pixels down a column from out on, each stride pixels after the one before.
void FillPixelColumn(uint32_t* out, std::ptrdiff_t stride, int n, uint32_t pixel);

// Columns (TPixelColumn, types.h), no two of them the same, in a buffer whose row y starts at base
// + y * stride and which ends before end: neighbouring columns are written together, one store for
// all of them in each row (the pixels between them are read and written back unchanged).
void FillPixelColumns(uint32_t* base, std::ptrdiff_t stride, const uint32_t* end,
                      const TPixelColumn* columns, int n);

// The kinds of stores this processor can use, the widest first: "avx512" and "avx2" where it has
// them, "libc" (the C library's own widest, for long runs) and "plain" (one store per pixel)
// everywhere.
std::vector<const char*> PixelStoreKinds();
// Uses the stores of that kind from now on: false, changing nothing, for a kind the processor does
// not have. Every kind writes exactly the same pixels; tests check each one.
bool SelectPixelStores(std::string_view kind);
// The kind in use (the widest, unless another was chosen).
const char* PixelStoreKind();

// On, the widest stores (the default); off, the plain ones.
void SetWidePixelStores(bool on);
// Whether stores other than the plain ones are in use.
bool WidePixelStores();
// The widest kind, the one used while the wide stores are on.
const char* WidePixelStoreKind();

}  // namespace bp
