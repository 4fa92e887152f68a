// Small services of the library that sit on the windows and shapes: polygon
// clipping against the current window's clip, the glyph blend onto 8-bit
// pixels, the library colour table, shape format codes and the XOR and
// composited fills.
#pragma once

#include <cstdint>

#include "gfx/cora/shape.h"

// A polygon vertex: window pixels.
struct POLY_vertex {
  int32_t x, y;
};
// Largest polygon the clip buffers hold.
inline constexpr int POLY_MAXVERTICES = 256;

// Each clips the closed polygon against one edge of the current window's
// clip rectangle and returns the new vertex count; *vertices is replaced by
// the buffer that was filled (the two buffers are used alternately).
int polyclipxmin(int n, POLY_vertex **vertices);
int polyclipxmax(int n, POLY_vertex **vertices);
int polyclipymin(int n, POLY_vertex **vertices);
int polyclipymax(int n, POLY_vertex **vertices);

// Anti-aliased glyph onto 8-bit pixels: two 4-bit coverages per source byte
// (high nibble first); each destination byte d becomes
// table[(coverage << 8) | d]. The skips are added after each row.
void blend4to8(const uint8_t *table, const uint8_t *source, uint8_t *destination, int width, int height,
               int sourceskip, int destinationskip);

// The library colour table (64 words).
extern uint32_t COLOUR_table[64];
void COLOUR_save(uint32_t *words);
void COLOUR_restore(const uint32_t *words);
void COLOUR_put(int count, int offset, const uint8_t *bytes);

// Pixel-format code of a shape's type (bit 31 added when the flag word after
// the header has 0x2000), and the shape type of a format code.
uint32_t SHAPE_formatoftype(const SHAPE *shape);
int shapetypefordepth(uint32_t format);

void xorrect(int x, int y, int width, int height, uint8_t byte);
void xorframe(int left, int top, int right, int bottom, uint8_t byte);
void fillcomposited(int x, int y, int width, int height, uint32_t argb);
