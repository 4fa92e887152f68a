// Drawing on renderer windows, which cannot be written pixel by pixel:
// shapes are chopped into texture tiles and drawn as quads, and rectangles,
// boxes, pixels and lines become renderer quads and lines.
#pragma once

#include <cstdint>

#include "gfx/cora/shape.h"

// A chop set: two renderer textures of the tile size and one work shape of
// the tile size and the textures' pixel type.
struct TEXCHOP {
  int32_t tilewidth;
  int32_t tileheight;
  int32_t format;      // DROVAK texture format of the tiles
  uint32_t flags;
  uint32_t texture[2];
  int32_t next;        // the texture the next tile goes into
  SHAPE *work;
};

// The vertex colour of the tiles (0xFFFFFFFF; the faded shape draws put
// their level into its alpha for the duration of a draw).
extern uint32_t TEXCHOP_vertexcolour;

TEXCHOP *TEXCHOP_create(int tilewidth, int tileheight, int format, uint32_t flags);
// 1 drawn; 0 when no row converter leads from the shape's type to the tiles'.
int TEXCHOP_draw(TEXCHOP *set, const SHAPE *shape, float x, float y, float width, float height);
void TEXCHOP_free(TEXCHOP *set);
// Shape type of the work shape for a texture format, 0 when there is none.
int TEXCHOP_shapetype(int format);

// The staging set of the shape draws: 64 x 64 tiles, made on first use,
// ARGB_8888 when the renderer offers it plainly, else ARGB_4444.
int TEXCHOP_drawstaged(const SHAPE *shape, int x, int y, int width, int height);
// Forgets the staging set (the renderer's textures were reset or it went).
void TEXCHOP_dropstaging();

// Renderer primitives in the current window, clipped against its
// floating-point clip rectangle; z 0, w 1, texture coordinates 0..1.
void rendrect(float x, float y, float w, float h, uint32_t colour);
void rendbox(float x0, float y0, float x1, float y1, uint32_t colour);
void rendpixel(float x, float y, uint32_t colour);
void rendline(float x0, float y0, float x1, float y1, uint32_t colour);

// Hands the primitives above to the shape and line draws of the graphics core.
void TEXCHOP_installprims();
