// Blits, fills, lines and colours on the current window, the shape mover
// under them, and the processor-specific copy and fill routines.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gfx/cora/convert.h"
#include "gfx/cora/shape.h"
#include "gfx/cora/window.h"

// What a row table does to pixels of windows narrower than a byte (4 and 1
// bits), which have no row routines of their own.
enum GFX_rowkind : int32_t { GFX_ROW_COPY, GFX_ROW_MASK, GFX_ROW_FILL, GFX_ROW_GRAB, GFX_ROW_BLEND };

// The row table handed to movdfl: one routine per window depth, an override
// used whatever the depth (no type conversion then), the conversion mode
// (2 = plain conversion straight into the window) and the type the source is
// converted to first (0 = the window's type).
struct GFX_rowtable {
  GFX_rowroutine r8, r15, r16, r24, r32;
  GFX_rowroutine override;
  int32_t mode;
  int32_t type;
  GFX_rowkind kind;
};

int movdfl(const SHAPE *shape, int x, int y, const GFX_rowtable *table);
// Converts a row into `buffer` and hands it to the depth's routine.
void convertcopyrow(void *destination, const void *source, int count);

// ---- processor-specific copies and fills (destination, source, bytes) ----------
void memcopyint(void *destination, const void *source, size_t bytes);
void memcopyfld(void *destination, const void *source, size_t bytes);
void memcopyfild(void *destination, const void *source, size_t bytes);
void memcopymmx(void *destination, const void *source, size_t bytes);
void memcopysse(void *destination, const void *source, size_t bytes);
void memfillint(void *destination, uint32_t pattern, size_t bytes);
void memfillmmx(void *destination, uint32_t pattern, size_t bytes);
void memfillsse(void *destination, uint32_t pattern, size_t bytes);
void fastmemcpy(void *destination, const void *source, size_t bytes);
// The processor-specific fill, chosen from the processor flags at every call.
void MEM_fill32(void *address, uint32_t pattern, size_t bytes);
// The chosen processor set of opaque copies and fills: -1 until the first use,
// then 4 (SSE), 3 (MMX) or 0 (integer).
extern int GRAPH_procset;
int GRAPH_chooseprocset();
// The fill value of the fill rows (the colour widened by the window depth).
extern uint32_t GRAPH_fillvalue;

// ---- shape draws ------------------------------------------------------------------
int SHAPE_draw(const SHAPE *shape, int x, int y);
int SHAPE_drawat(const SHAPE *shape, int x, int y);
int SHAPE_drawcentered(const SHAPE *shape, int x, int y);
int SHAPE_drawcentered2(const SHAPE *shape, int x, int y);
int SHAPE_drawhome(const SHAPE *shape);
int SHAPE_drawhome2(const SHAPE *shape);
int SHAPE_blit(const SHAPE *shape, int x, int y);
int SHAPE_blitat(const SHAPE *shape, int x, int y);
int SHAPE_blitcentered(const SHAPE *shape, int x, int y);
int SHAPE_blitcentered2(const SHAPE *shape, int x, int y);
int SHAPE_blithome(const SHAPE *shape);
int SHAPE_blithome2(const SHAPE *shape);
int SHAPE_blend(const SHAPE *shape, int x, int y);
int SHAPE_blendcentered(const SHAPE *shape, int x, int y);
int SHAPE_blendhome(const SHAPE *shape);
int SHAPE_grab(SHAPE *shape, int x, int y);
int SHAPE_grabat(SHAPE *shape, int x, int y);
int SHAPE_grabcentered(SHAPE *shape, int x, int y);
int SHAPE_grabcentered2(SHAPE *shape, int x, int y);
int SHAPE_grabhome(SHAPE *shape);
int SHAPE_grabhome2(SHAPE *shape);

// ---- other drawing on the current window ------------------------------------------
void GRAPH_fillrect(int x, int y, int width, int height, uint32_t colour);
void GRAPH_drawline(int x0, int y0, int x1, int y1, uint32_t colour);
void GRAPH_drawbox(int x0, int y0, int x1, int y1, uint32_t colour);
uint32_t GRAPH_makecolour(uint32_t argb);
// palette: 256 entries of bytes blue, green, red, alpha; null = current palette.
int GRAPH_nearestcolour(const uint32_t *palette, uint32_t argb);
uint16_t GRAPH_argbto4444(uint32_t argb);
void GRAPH_plot(int x, int y, uint32_t value);
// Clips a segment to the current window's clip; 1 when something is left.
int cliplineint(int *x0, int *y0, int *x1, int *y1);

// Colour packers from ARGB.
uint16_t argbto565(uint32_t argb);
uint16_t argbto555(uint32_t argb);  // bit 15 set; 0 stays 0
int argbto8(uint32_t argb);         // inverse table, else nearest palette entry
uint32_t argbswaprb(uint32_t argb);
void copybytes(void *destination, const void *source, size_t count);

// Flat polygons: (colour, vertex count, vertices as x, y pairs), drawn by
// the filler in GRAPH_flatpoly.
int GRAPH_drawpoly(uint32_t colour, int count, const int32_t *vertices);
int GRAPH_drawpolydarken(uint32_t colour, int count, const int32_t *vertices);
int GRAPH_drawpolyshadow(int count, const int32_t *vertices);
int GRAPH_drawpolyshadowv(int count, const int32_t *points);
int GRAPH_drawpolydarkenv(uint32_t colour, int count, const int32_t *points);
int GRAPH_drawpolyv(uint32_t colour, int count, const int32_t *points);
// The filler behind the polygon entries: (colour, count, vertices, winding,
// mode): flatpoly (gfx/cora/flatpoly.h). Null draws nothing.
using GRAPH_flatpolyfn = int (*)(uint32_t colour, int count, const int32_t *vertices, int winding, int mode);
extern GRAPH_flatpolyfn GRAPH_flatpoly;

// Renderer-window primitives the draws use on an unlocked renderer target:
// the shape draw through the staging texture, the line and the box. Null until
// the renderer's window primitives install them; the draws then skip the
// renderer path.
struct GFX_rendererprims {
  int (*texchopdraw)(const SHAPE *shape, int x, int y, int width, int height);
  void (*rendline)(float x0, float y0, float x1, float y1, uint32_t colour);
  void (*rendbox)(float x0, float y0, float x1, float y1, uint32_t colour);
};
extern GFX_rendererprims GFX_renderer;

// ---- pixels of the current window ------------------------------------------------
uint32_t GRAPH_pixeltorgb(uint32_t pixel);
uint8_t *WindowPixelAddress(int x, int y);
intptr_t WindowPixelOffset(int x, int y);
