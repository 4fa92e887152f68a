// Immediate 2-D drawing through the renderer: lines, filled and textured
// rectangles clipped to a rectangle, a textured quad of any shape, tiled
// strips and the read-back of the rendered picture. Every operation builds
// its vertices on the stack and calls the renderer at once; nothing is
// queued. Depth values are already mapped into a depth band (0..1).
#pragma once

#include <cstdint>

#include "gfx/drovak/drovak.h"
#include "gfx/jw/jw_graphics.h"

struct TextureRecord;

// 1 / (z x 65535) for z above 0, else 10,000,000.
float RhwForDepth(float z);
// A vertex with the depth's rhw and specular 0.
DROVAK_vertex MakeVertex(float x, float y, float z, uint32_t colour, float u = 0.0f, float v = 0.0f);

void DrawLine3D(float x0, float y0, float x1, float y1, float z, uint32_t colour);
void DrawFilledQuad(int32_t left, int32_t top, float z, int32_t width, int32_t height, uint32_t colour);
void DrawSpriteClipped(const JW_Rect &rect, float z, TextureRecord *texture, const JW_Rect &clip, uint32_t colour,
                       uint32_t flipV);
void DrawTexturedRectClipped(const JW_Rect &rect, float z, TextureRecord *texture, const JW_Rect &clip,
                             uint32_t colour, float uLeft, float vTop, float uRight, float vBottom);
void DrawTextureCropped(const JW_Rect &rect, float z, TextureRecord *texture);
// Mode 0 reads the picture, 1 the depth buffer, of the renderer's current
// window into the 16-bit image at the rectangle's own position.
void ReadScreenRect(const JW_Rect &rect, int32_t imageWidth, int32_t imageHeight, uint16_t *pixels, uint8_t mode);
// The rectangle is clamped to the screen in place. Columns of at most 19
// tiles go to the renderer as one mesh each; taller columns in several.
void DrawTiledRect(JW_Rect *rect, float z, uint32_t colour, int32_t tileWidth, int32_t tileHeight,
                   uint32_t overrideColour);
// corners: four (x, y, z) in quad order. The caller selects the texture.
void DrawTexturedQuad3D(TextureRecord *texture, const float corners[4][3], uint32_t colour, uint32_t flipV);

// What the primitives read of a texture record: the u and v extents of the
// image inside its texture, the texture's side in texels (axis 0 width, 1
// height) and its key.
float TextureUExtent(const TextureRecord *texture);
float TextureVExtent(const TextureRecord *texture);
int32_t TextureSide(const TextureRecord *texture, int32_t axis);
uint32_t TextureKeyOf(const TextureRecord *texture);
