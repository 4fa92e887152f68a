// Walking a run-length coverage mask: bytes {bit 7 covered, bits 0-6 run
// length} over the 256 pixels of a 16 x 16 grid, row-major. The surface
// queries and the terrain tile compositors read masks through this one walker,
// so the ground the ball lands on and the ground that is drawn agree even on
// damaged masks.
#pragma once

#include <cstddef>
#include <cstdint>

// Calls fn(first pixel, length, covered) for each run, reading at most
// maskLength bytes, until fn returns false. A run that would pass pixel 255
// is cut there and the walk ends with it; a run of length 0 is passed on
// with length 0. Pixels the bytes never reach are left to the caller
// (uncovered, for every user).
template <typename Fn>
void ForEachMaskRun(const uint8_t *mask, size_t maskLength, Fn fn) {
  int32_t pos = 0;
  for (size_t k = 0; k < maskLength && pos < 256; ++k) {
    const uint8_t run = mask[k];
    int32_t len = run & 0x7F;
    if (pos + len > 256) len = 256 - pos;
    if (!fn(pos, len, (run & 0x80) != 0)) return;
    pos += len;
  }
}
