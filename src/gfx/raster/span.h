// The innermost pixel loops: scaled row copies driven by a column table, the
// affine triangle, single-pixel blends and the bilinear samplers.
#pragma once

#include <cstdint>

#include "gfx/cora/shape.h"

// Scaled-row set-up: a source offset added to every source row address (in
// source pixels) and a column table of source pixel indices, one per
// destination pixel.
extern int32_t SCALE_sourceoffset;
extern const int32_t *SCALE_columntable;
void SCALE_setrow(int32_t sourceOffset, const int32_t *columns);
void SCALE_columns(int32_t *table, int32_t u, int32_t v, int32_t du, int32_t dv, int32_t rowPixels, int count);

// Tables of the 8-bit rules.
extern uint8_t SCALE_remap[256];
extern uint8_t SCALE_darken[256];
extern uint16_t SCALE_table16[256];

// Scaled row copies: (destination offset into the window's pixels, source
// row, destination pixel count).
void scalecopykey(intptr_t destination, const void *sourceRow, int count);
void scaleremap8(intptr_t destination, const void *sourceRow, int count);
void scaleshadow8(intptr_t destination, const void *sourceRow, int count);
void scaleremapshadow8(intptr_t destination, const void *sourceRow, int count);
void scalecopy(intptr_t destination, const void *sourceRow, int count);
void scalecopytri(intptr_t destination, const void *sourceRow, int count);
void scale8to16(intptr_t destination, const void *sourceRow, int count);
void scale8to16key(intptr_t destination, const void *sourceRow, int count);
void scale8to16shadow(intptr_t destination, const void *sourceRow, int count);

// Opaque affine triangle from three source points to three window points
// (integer coordinates).
void SHAPE_drawtri(const SHAPE *shape, const int32_t source[6], const int32_t window[6]);
// The same with 16.16 points.
void affinetri(const SHAPE *shape, const int32_t source[6], const int32_t window[6]);

void GRAPH_blendpixel(int x, int y, uint32_t argb);

// Row offsets of a shape: entry i = i x row bytes.
extern int32_t *SHAPE_rowtable;
int SHAPE_rowoffsets(const SHAPE *shape);

uint32_t bilinear32(const void *source, int fx, int fy, int rowBytes);
uint32_t bilinear8(const void *source, int fx, int fy, int rowBytes);
// The colour table bilinear8 reads.
extern uint32_t SCALE_argbtable[256];

// One premultiplied colour over one 565 pixel: alpha below 16 leaves it,
// from 252 the colour replaces it, else each channel becomes colour +
// pixel x (255 - alpha) / 256 (pixel fields widened to 8 bits), packed back.
inline void SPAN_blend565(uint16_t &pixel, uint32_t argb) {
  uint32_t a = argb >> 24;
  if (a < 16) return;
  if (a >= 252) {
    pixel = uint16_t(((argb >> 8) & 0xF800) | ((argb >> 5) & 0x07E0) | ((argb >> 3) & 0x1F));
    return;
  }
  uint32_t p = pixel, k = 255 - a;
  uint32_t r = ((argb >> 16) & 0xFF) + (((((p >> 11) & 31) << 3) * k) >> 8);
  uint32_t g = ((argb >> 8) & 0xFF) + (((((p >> 5) & 63) << 2) * k) >> 8);
  uint32_t b = (argb & 0xFF) + ((((p & 31) << 3) * k) >> 8);
  pixel = uint16_t((((r >> 3) & 31) << 11) | (((g >> 2) & 63) << 5) | ((b >> 3) & 31));
}

// One premultiplied colour over one 16-bit pixel; each returns the next pixel.
uint16_t *blend565(uint16_t *pixel, uint32_t argb);
uint16_t *blend555(uint16_t *pixel, uint32_t argb);
// The colour as a 565 value in the low half and alpha in the top byte.
uint16_t *blend565p(uint16_t *pixel, uint32_t colour);
