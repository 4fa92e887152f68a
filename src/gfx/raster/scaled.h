// Scaled, faded, filtered and flipped shape draws on the current window, and
// a few small services of the same modules.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gfx/cora/shape.h"

// Scaled draws: the shape drawn w x h pixels from x, y (a negative size
// mirrors it along that axis; 0 draws nothing). The blit is opaque, the draw
// leaves the shape's transparent pixels. "centered" places the anchor at
// x, y; "home" draws at the shape's home position; "size" entries take the
// size first.
int SHAPE_blitscaled(const SHAPE *shape, int x, int y, int w, int h);
int SHAPE_blitscaledcentered(const SHAPE *shape, int x, int y, int w, int h);
int SHAPE_blitscaledhome(const SHAPE *shape, int w, int h);
int SHAPE_blitscaledsize(int w, int h, const SHAPE *shape, int x, int y);
int SHAPE_blitscaledsizecentered(int w, int h, const SHAPE *shape, int x, int y);
int SHAPE_blitscaledsizehome(int w, int h, const SHAPE *shape);
int SHAPE_drawscaled(const SHAPE *shape, int x, int y, int w, int h);
int SHAPE_drawscaledcentered(const SHAPE *shape, int x, int y, int w, int h);
int SHAPE_drawscaledhome(const SHAPE *shape, int w, int h);
int SHAPE_drawscaledsize(int w, int h, const SHAPE *shape, int x, int y);
int SHAPE_drawstretched(int w, int h, const SHAPE *shape, int x, int y);  // anchored
int SHAPE_drawscaledsizehome(int w, int h, const SHAPE *shape);

// SHAPE_blend with every source colour and alpha first scaled by
// level / 256 (level 0..255).
int SHAPE_blendfaded(const SHAPE *shape, int x, int y, int level);
int SHAPE_blendfadedcentered(const SHAPE *shape, int x, int y, int level);
int SHAPE_blendfadedhome(const SHAPE *shape, int level);

// Filtered stretch onto w x h pixels from x, y; nothing for reductions below
// about 1/100 (scale magnitude 655 or less in 16.16).
int SHAPE_drawstretched32(const SHAPE *shape, int x, int y, int w, int h);
// Maps the source quadrilateral (four 16.16 corners) of the shape onto four
// destination points (x, y pairs); the whole entry takes the whole shape.
int SHAPE_drawquad(const SHAPE *shape, const int32_t *sourceCorners, const int32_t *destinationPoints);
int SHAPE_drawquadwhole(const SHAPE *shape, const int32_t *destinationPoints);
// Maps the texture of the shape onto four screen points (x, y pairs): the
// four texture points (16.16, u then v) land on them. An 8-bit shape drawn
// into an 8-bit window keeps its colour indices. 1 when a row was drawn.
int SHAPE_texturequad(const SHAPE *shape, const int32_t *points, const int32_t *texels, int mode);

// Flips in place; packed shapes (and, across, shapes of fewer than 8 bits
// per pixel) are reported and left alone. Returns 1 when flipped.
int SHAPE_horizflip(SHAPE *shape);
int SHAPE_vertflip(SHAPE *shape);

// a / b in 16.16 for 16.16 operands, and (a << 16) / b for integers, with
// 64-bit intermediates; a zero divisor gives 0.
int32_t fixdiv(int32_t a, int32_t b);
int32_t fixdiv16(int32_t a, int32_t b);

// For each four-character id of a list ending with 0, the chunk of that id in
// the chunk table of `length` bytes (null when absent).
void BIG_findchunks(const void *table, size_t length, const uint32_t *ids, const uint8_t **results);
// 1 when the whole range is mapped readable (and writable when asked), from
// the process's own map of its memory; the range is never touched. An empty
// range is fine; a null address with bytes is not.
int MEM_checkptr(const void *address, size_t size, int writable);
