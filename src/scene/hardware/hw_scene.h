// The hardware scene's draw lists: nodes queued in a per-frame arena, each
// headed by the handler that draws it, the per-texture buckets of fully
// visible terrain quads, the terrain list (first in, first out), the front
// list (newest first), the object type lists and the cost counter that
// decides when the lists are flushed; and the node builders the terrain,
// sky, scenery and object drawing use.
//
// The arena is a fixed block reset at every flush. Every builder checks
// that its node fits before it writes and never passes the arena's end.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gfx/drovak/drovak.h"
#include "gfx/jw/jw_graphics.h"
#include "scene/hole_render_data.h"

struct Brush;
struct HoleObject;
struct SHAPE;
class ShapeFile;
struct TextureRecord;

// ---- nodes ---------------------------------------------------------------------------------------

struct DrawNode;
// Draws the node; returns its size in bytes.
using DrawHandler = uint32_t (*)(DrawNode *node);

struct DrawNode {
  DrawHandler handler;
  DrawNode *next;
};

// The quad every cell and scenery builder writes first: the four vertices
// and one shade byte per vertex (ramp indices).
struct QuadNode : DrawNode {
  DROVAK_vertex v[4];
  uint8_t shades[4];
};

struct UntexturedQuadNode : DrawNode {
  DROVAK_vertex v[4];
  uint8_t outcodes[4];  // or the shade bytes when unclipped
  uint32_t clip;
};

struct TexturedQuadNode : DrawNode {
  DROVAK_vertex v[4];
  uint8_t shades[4];
  uint32_t handle;
};

struct TerrainTileNode : DrawNode {
  DROVAK_vertex v[4];
  uint8_t shades[4];
  const uint8_t *mask2;
  const uint8_t *mask3;
  const uint8_t *base;
  const uint8_t *second;
  const uint8_t *third;  // null: no third layer
  uint16_t texture[3];   // terrain texture numbers of the three layers
  uint8_t split;         // drawn as two triangles split from vertex 1 to 3
  uint8_t kind;          // 5: 16 x 16, 6: 64 x 64
  uint8_t composite;     // the tile has see-through parts
  uint8_t tileSize;
  uint32_t key;
};

struct ShadowTileNode : DrawNode {
  DROVAK_vertex v[4];
  const uint8_t *mask;
  uint8_t split;
  uint8_t maskKind;  // 0 hard, 1 soft
  uint8_t textured;
  uint16_t tileSize;
  uint32_t key;
};

struct FlagNode : DrawNode {
  float builder[2];
  float x, y;  // the flag's base in pixels
  float depth;
  float extra[4];
  float width;   // written by the handler
  float height;  // pixels
  float scale;   // written by the handler
};

struct BillboardNode : DrawNode {
  ShapeFile *file;  // with a frame number, or null
  int32_t frame;
  Brush *image;
  uint32_t paletteKind;  // 0 own colour table, 2 a 16-bit palette, 4 a 32-bit palette
  float x, y;
  float depth;
  float width, height;  // drawn size in pixels; 0: the image's own
  float anchorScale;    // 0: the anchor unscaled
  uint8_t format;
  uint8_t paletted;
};

// An object sprite record in the object buffer (also the object quad
// node): the projected base, its size in pixels, the vertical scale, the
// image and the object type.
struct ObjectSpriteRecord : DrawNode {
  DROVAK_vertex base;
  float width, height;
  float verticalScale;
  HoleObject *object;
  uint32_t type;
};

struct ObjectQuadNode : ObjectSpriteRecord {
  uint8_t kind;
};

struct UntexturedTriNode : DrawNode {
  DROVAK_vertex v[3];
};

struct SpriteNode : DrawNode {
  float depth;
  uint32_t colour;
  float rect[4];  // x0, y0, x1, y1
  const SHAPE *palette;
  TextureRecord *texture;
  float u0, v0, u1, v1;  // in 1/64 units; u0 -1.0: the whole image
};

struct FilledRectNode : DrawNode {
  int32_t x0, y0, x1, y1;
  float depth;
  uint32_t colour;
};

using NodeCallback = void (*)(DrawNode *node);

// The texture fields shared by the callback quad and the textured rectangle.
struct NodeTexture {
  SHAPE *source;
  TextureRecord **slot;
  uint16_t size, format, flags;
  uint32_t key;
  const void *palette;
  uint8_t priority;
  uint32_t slotOwned;
  NodeCallback before, after, last;
};

struct CallbackQuadNode : DrawNode {
  DROVAK_vertex v[4];
  uint8_t outcodes[4];
  NodeTexture t;
};

struct TexturedRectNode : DrawNode {
  float rect[4];
  float depth;
  NodeTexture t;
};

struct SkyRectNode : DrawNode {
  JW_Rect rect;
  uint32_t index, a, b;
};

// A bucket of up to 64 fully visible quads of one terrain texture.
struct TextureBucket {
  DrawHandler none;  // always null: buckets are drawn by the flush
  TextureBucket *previous;
  uint32_t handle;
  uint32_t count;
  DROVAK_vertex v[256];
  uint32_t indices[256];
};

// ---- the arena and the lists -------------------------------------------------------------------------

inline constexpr uint32_t kNodeArenaBytes = 614400;
inline constexpr uint32_t kNodeFlushMark = 508800;
inline constexpr uint32_t kObjectBufferBytes = 72000;
inline constexpr uint32_t kObjectBufferFull = 48000;
// The arena's usable bytes and the flush mark in use (the two constants
// unless a test makes them smaller; never above them).
extern uint32_t gNodeArenaLimit, gNodeFlushMark;
inline constexpr int kObjectTypeLists = 256;
inline constexpr uint32_t kBucketQuads = 64;

inline constexpr uint32_t kCostLink = 128, kCostBucketQuad = 144, kCostPatch = 256, kCostFlag = 33792,
                          kCostBillboard = 132096;
inline constexpr uint32_t kCostLimit = 212992, kCostSecondLimit = 253952;

struct NodeList {
  DrawNode *head, *tail;
};

struct HardwareDrawLists {
  uint8_t *arena;
  uint32_t write;  // bytes of the arena in use
  uint8_t *objects;
  uint32_t objectWrite;
  TextureBucket *buckets[kTerrainTextureCount];  // the newest bucket of each texture
  NodeList terrain;
  DrawNode *front;
  NodeList objectLists[kObjectTypeLists];
  uint32_t cost;
  uint32_t costLimit, secondLimit;
  uint32_t skyBandDrawn;  // a sky band was drawn since the last reset
};
extern HardwareDrawLists gDrawLists;

// 0, or 2 when a buffer could not be allocated.
int16_t AllocHardwareSceneBuffers();
void FreeHardwareSceneBuffers();
void ResetDrawLists();
void ResetObjectBuffer();
void ClearObjectLists();
// The arena's write position, or null when `bytes` more do not fit.
void *ArenaReserve(uint32_t bytes);
void *ArenaWritePosition();
// Moves the write position past what a builder wrote (never past the end).
void ArenaAdvance(uint32_t bytes);
// Link a node (cost 128 each).
void AppendTerrainNode(DrawNode *node);
void PushFrontNode(DrawNode *node);
// Records an object sprite in the object buffer (null when it is full) and
// links it into its type's list.
ObjectSpriteRecord *QueueObjectRecord(const ObjectSpriteRecord &record, uint32_t listId);

// ---- what the builders read of the frame ----------------------------------------------------------------

struct HardwareSceneState {
  JW_Rect rect;
  float rectF[4];  // left, right, top, bottom
  float depthLo, depthSpan;
  uint32_t waterPlane;      // water is drawn as a mirror plane
  uint32_t keyPassPending;  // the first pass of a frame marks water
  uint32_t waterDrawn;  // also: fog was switched off for the water key
  // The picture drawn before its water key (see RenderSceneHardware) notes
  // what the key will draw: whether any water at all, the rows and columns
  // its water cells cover and the rows and columns of its water's ground
  // bands (each top and bottom, left and right, empty while top > bottom).
  uint32_t noteKeyRows;
  uint32_t keyWaterSeen;
  float keyRows[2];
  float bandRows[2];
  float keyColumns[2];
  float bandColumns[2];
  float waterTopY;
  uint32_t waterShade;
  float clock;       // seconds
  float horizonRow;  // the remembered horizon row
  // Camera-space (x, depth) of every grid column and row (W + 1 and D + 1
  // pairs), allocated with the arena for the course's grid.
  float *columns, *rows;
};
extern HardwareSceneState gHwScene;

// The hole's water tests: surface 5 or the hole's second water code
// (gHoleWaterCode, code x 16) count as water unless gWaterSurfacesOff is set.
extern uint32_t gWaterSurfacesOff;
bool SurfaceIsWater(uint32_t surface);
// Water drawn in the key colour this frame: fog goes off the first time (the
// key colour must reach the picture unmixed) and waterDrawn is set.
void FogOffForWater();
// Water of the picture that the key pass draws in the key colour: noted
// (the rows of a cell's vertices, or of a ground band's rectangle) while
// the picture notes its key rows.
void NoteKeyWater(const DROVAK_vertex *v, int count);
void NoteKeyWaterRect(const JW_Rect &rect);

// ---- the terrain texture records the builders use ------------------------------------------------------------

struct TerrainSurfaceInfo {
  bool hidden;
  uint16_t textureIndex;
  const SHAPE *image;
};
TerrainSurfaceInfo TerrainSurface(uint32_t record);

// ---- builders ------------------------------------------------------------------------------------------------

// The quad at the write position becomes a bucket entry, a single
// textured quad, a clipped textured quad or a key quad. Returns the bytes
// the write position moves (0 when the quad went into a bucket or was
// rejected).
uint32_t EmitTerrainQuad(QuadNode *node, uint32_t surface, uint32_t keepUV);
void EmitSkyRectNode(uint32_t index, const JW_Rect &rect, uint32_t a, uint32_t b);
void DrawSkyTextureBand(Brush *image, const JW_Rect &rect, uint32_t a, float depth);
void EmitSceneryQuad(float xTL, float xTR, float xBR, float xBL, float yTop, float yBottom, float uLeft, float uRight,
                     float depth, uint32_t surface, uint32_t shade);
void ShadeWaterShimmer(QuadNode *node, int32_t base);
// 0 when a visible quad was written, 1 when nothing is visible.
int32_t BuildObjectQuad(const ObjectSpriteRecord &record, DROVAK_vertex out[4], uint32_t setColours, float f0, float f1,
                        float g0, float g1);
void MakeTriangleNode(UntexturedTriNode *node, const float points[3][3], const uint32_t colours[3]);

// The sky's state operations and its band handler, which the sky drawing
// installs; the defaults do nothing.
struct SkyOperations {
  NodeCallback before, after, paletteRestore;
  DrawHandler drawBand;
};
extern SkyOperations gSkyOperations;
// The hole's sky slot colour pairs (surface code, palette index).
extern uint8_t gHoleSurfaceColours[12][2];
