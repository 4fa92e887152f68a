// The hardware draw handlers: each turns one queued node into renderer
// draws, creating or reusing textures on the way; the flush runs them in
// the fixed order (buckets 1-28, the terrain list, the object lists, the
// front list newest first). The terrain tile handler is the cache of the
// composed terrain tiles: a tile is composed only when its key is not held.
// Main thread only.
#pragma once

#include <cstdint>

#include "gfx/jw/jw_graphics.h"
#include "gfx/shapes/brush.h"
#include "scene/hardware/hw_scene.h"

struct ViewProjection;
struct TextureRecord;

uint32_t DrawUntexturedQuadNode(DrawNode *node);
uint32_t DrawTexturedQuadNode(DrawNode *node);
uint32_t DrawTerrainTileNode(DrawNode *node);
uint32_t DrawShadowTileNode(DrawNode *node);
uint32_t DrawFlagNode(DrawNode *node);
uint32_t DrawBillboardNode(DrawNode *node);
uint32_t DrawObjectQuadNode(DrawNode *node);
uint32_t DrawUntexturedTriNode(DrawNode *node);
uint32_t DrawSpriteNode(DrawNode *node);
uint32_t DrawFilledRectNode(DrawNode *node);
uint32_t DrawCallbackQuadNode(DrawNode *node);
uint32_t DrawTexturedRectNode(DrawNode *node);

// The texture of an 8-bit image (or one the object packer prepared): the
// image staged into rows of the texture's side, which the renderer reads
// whole (8-bit indices for paletted textures, else converted through the
// palette into the format with the colour key on), made under `key` into
// `slot` unless the slot holds it already. Null when the image does not
// fit a texture.
TextureRecord *ImageTexture(Brush &image, uint32_t key, int32_t format, int32_t flags, uint8_t priority,
                            TextureRecord **slot, const uint32_t palette[256]);

void FlushHardwareScene(ViewProjection *view, JW_GraphicsWorld *page, const JW_Rect *rect, int32_t drawObjectLists);
void DrawObjectQuadLists();

// The staging size class of a billboard image: 32, 128 or 256 (0 when it
// is not drawn: 510 rows or more).
int32_t BillboardClass(int32_t width, int32_t height);
// The texture priority of an object kind (the object texture packer's
// table; 1 until the packer sets it).
extern uint8_t gObjectKindPriority[256];
// Tiles composed since start (the cache's misses).
extern uint32_t gTilesComposed;
