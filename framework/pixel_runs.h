// SPDX-License-Identifier: MIT
// Runs of one pixel value written into a 32-bit pixel buffer: the stores under every solid line,
// frame and fill a canvas draws. A run is written with the widest stores the processor has (chosen
// once, when the first run is written) or, switched off, with the plain stores of one pixel each
// that every processor has; both write exactly the same pixels, which tests check on any machine.
#pragma once

#include <cstddef>
#include <cstdint>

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

// Whether the widest stores are used (the default); off, the plain ones.
void SetWidePixelStores(bool on);
bool WidePixelStores();
// The stores used while the wide ones are on, for the record: "avx512" where the processor has
// them, "libc" (the C library's own widest, for long runs) elsewhere.
const char* WidePixelStoreKind();

}  // namespace bp
