// Textured polygons: a shape mapped onto a convex polygon of the current
// window with 16.16 texture coordinates per vertex, clipped to the window's
// clip and drawn span by span through one of 24 span routines chosen by the
// window depth, the texture depth and a drawing mode. Also the per-row edge
// tables of the four-point shape draw.
#pragma once

#include <cstdint>

#include "gfx/cora/shape.h"

// (texture, count, texture coordinates as u, v pairs in 16.16, screen points
// as x, y pairs, winding, mode) → 1 drawn, 0 nothing to draw, -1 the walk
// met an edge starting above the current row (not convex). Winding 0 = find
// it from the points. Modes 0..7 pick the span rule (copy, keyed, shadowed,
// filtered, remapped, ..., translucent); see the span routines below.
int TEXPOLY_draw(const SHAPE *texture, int count, const int32_t *uv, const int32_t *points, int winding, int mode);
// The whole shape onto four points (x, y pairs).
int TEXPOLY_drawquad(const SHAPE *texture, const int32_t *points, int winding, int mode);
// The same as TEXPOLY_draw with an array of point addresses (at most 64;
// more are refused).
int TEXPOLY_drawpoints(const SHAPE *texture, int count, const int32_t *uv, const int32_t *const *points, int winding,
                       int mode);
// Sign of the first non-zero cross product of the points (0, 1, 2),
// (3, 4, 5) ...; 0 when every triple is on one line.
int TEXPOLY_winding(int count, const int32_t *points);
// Makes the texture current for the span routines: texel base, row table
// and rowcode. 1 when the texture's rows come from a fixed table.
int TEXPOLY_settexture(const SHAPE *texture);
// An RGB 565 texel as ARGB with alpha 0xFF; 0 stays 0 (transparent).
uint32_t TEXPOLY_expand565(uint16_t texel);

// ---- span routines: (u, v, destination, pixel count), u and v in 16.16 -------

using TEXPOLY_spanfn = void (*)(int32_t u, int32_t v, uint8_t *destination, int count);

// 8-bit window, 8-bit texels: copy, 255 transparent, 254 darkens the
// destination, remapped, remapped and keyed, remapped and shadowed,
// translucent.
void linmapuv8_8(int32_t u, int32_t v, uint8_t *destination, int count);
void linmapuv8_8k(int32_t u, int32_t v, uint8_t *destination, int count);
void linmapuv8_8s(int32_t u, int32_t v, uint8_t *destination, int count);
void linmapuv8_8r(int32_t u, int32_t v, uint8_t *destination, int count);
void linmapuv8_8rk(int32_t u, int32_t v, uint8_t *destination, int count);
void linmapuv8_8rs(int32_t u, int32_t v, uint8_t *destination, int count);
void linmapuv8_8t(int32_t u, int32_t v, uint8_t *destination, int count);
// 16-bit window, 16-bit texels: copy, 0 transparent, bilinear filter.
void linmapuv16_16(int32_t u, int32_t v, uint8_t *destination, int count);
void linmapuv16_16k(int32_t u, int32_t v, uint8_t *destination, int count);
void linmapuv16_16f(int32_t u, int32_t v, uint8_t *destination, int count);
// 16-bit window, 8-bit texels through TEXPOLY_lookup: opaque, and entries
// without the top bit transparent. Counts outside 1..8192 are reported.
void linmapuv8_16(int32_t u, int32_t v, uint8_t *destination, int count);
void linmapuv8_16k(int32_t u, int32_t v, uint8_t *destination, int count);

// The span routine table: [group][mode], groups 8-bit window, 16-bit window
// with 16-bit texels, 16-bit window with 8-bit texels.
extern const TEXPOLY_spanfn TEXPOLY_spans[3][8];

// State every span routine reads.
extern int32_t TEXPOLY_du, TEXPOLY_dv;     // steps per pixel, 16.16
extern const uint8_t *TEXPOLY_texels;     // texel (0, 0)
extern uint32_t TEXPOLY_rowcode;          // first entry of the row table << 16
extern const int32_t *TEXPOLY_rowtable;   // the shared array of row offsets
extern int32_t TEXPOLY_texwidth, TEXPOLY_texheight;
extern uint32_t TEXPOLY_lookup[256];      // 8-bit texels on 16-bit windows
extern const uint8_t *TEXPOLY_translucency[256];  // per texel: 256-byte table or null

// ---- edge tables --------------------------------------------------------------

// entry[row] for `rows` rows from `first`, stepping from a to b (whole
// pixels; the fixed forms take and store 16.16). Rows above the window's
// clip top are skipped, rows at or below its bottom dropped; more than 1200
// rows are reported and nothing is built.
void buildtablemin(int32_t *table, int first, int rows, int32_t a, int32_t b);
void buildtablemax(int32_t *table, int first, int rows, int32_t a, int32_t b);
void buildfixedtablemin(int32_t *table, int first, int rows, int32_t a, int32_t b, int direction);
void buildfixedtable(int32_t *table, int first, int rows, int32_t a, int32_t b, int direction);
// The same tables (min, max and fixed with direction 0) for the four-point
// draw, whose tables hold only the rows of the clip: an outline of any
// height is drawn where it crosses the clip, as a scenery strip standing
// close to the eye does.
void buildedgemin(int32_t *table, int first, int rows, int32_t a, int32_t b);
void buildedgemax(int32_t *table, int first, int rows, int32_t a, int32_t b);
void buildfixededge(int32_t *table, int first, int rows, int32_t a, int32_t b);
// 2^32 / n; n of 0 or 1, which do not fit, give 0xFFFFFFFF.
uint32_t fixedrecip32(uint32_t n);
