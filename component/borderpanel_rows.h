// Painting a border panel in rows: the rings, the face and the caption's finished pixels written
// as runs of each row of the clip, no pixel under a ring written twice, by the widest stores the
// processor has. TBorderPanel::PaintRows works out the colours; this writes them.
#pragma once

#include <cstdint>

#include "framework/platform.h"
#include "framework/types.h"

// Borders up to this width are painted in rows; their ring colours are held on the stack.
inline constexpr int KMaxRowRings = 64;

struct TRowPaint {
  const TPixelBuffer* Buffer;
  TPoint Origin;  // the control's (0, 0) in the buffer
  TRect Clip;     // control coordinates, inside the control
  int W, H, B;
  const uint32_t* TL;      // ring k's top and left sides
  const uint32_t* BR;      // its bottom and right sides
  const uint32_t* BRTail;  // BR in the order of the right-hand columns: BR[B - 1 - i]
  uint32_t Face;
  TRect Box;  // the caption's finished pixels, control coordinates; empty without one
  const uint32_t* BoxPixels;
  int BoxStride;
};

// Writes the clip of the panel.
void PaintRingRows(const TRowPaint& p);
// Whether the widest stores are used where the processor has them (the default); off, the plain
// stores every processor has, so that tests can check both ways on any machine.
void SetWidePixelStores(bool on);
