// The hardware scene's draw lists and node builders.
#include "scene/hardware/hw_scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "course/holes/hole_files.h"
#include "course/holes/hole_inf.h"
#include "course/physics/ball_links.h"
#include "gfx/drovak/clip.h"
#include "gfx/shapes/brush.h"
#include "scene/hardware/hw_backend.h"
#include "scene/hardware/hw_draw.h"
#include "scene/hardware/hw_prims.h"
#include "scene/texture_manager.h"
#include "scene/view.h"
#include "sys/jw/jw_mem.h"

// Keeps the hardware scene's draw nodes in one arena and the object sprites in a second buffer,
// both rewound by resetting a write offset. A builder reserves space at the write position, fills
// the node there, links it and then advances by the bytes it really used. EmitTerrainQuad is the
// centre: it turns a quad into a flat key node, a clipped node, a single textured node or an entry
// in a per-texture bucket. Scenery quads pass through it too, while sky bands get nodes of their
// own. The water helpers record where water lies and switch fog off when the key pass is pending.
HardwareDrawLists gDrawLists = {};
HardwareSceneState gHwScene = {};
uint32_t gWaterSurfacesOff = 0;
SkyOperations gSkyOperations = {};
// Values above kNodeArenaBytes have no effect, since each use of the limit takes the smaller of
// the two.
uint32_t gNodeArenaLimit = kNodeArenaBytes, gNodeFlushMark = kNodeFlushMark;
uint8_t gHoleSurfaceColours[12][2] = {};

namespace {

uint8_t *ArenaEnd() { return gDrawLists.arena + std::min(gNodeArenaLimit, kNodeArenaBytes); }

// Tests the given address and not the write offset, so a node that stands outside the arena is
// refused as well.
bool FitsAt(const void *at, size_t bytes) {
  const auto *p = static_cast<const uint8_t *>(at);
  return gDrawLists.arena != nullptr && p >= gDrawLists.arena && p + bytes <= ArenaEnd();
}

void StandardUV(DROVAK_vertex v[4]) {
  constexpr float kU[4] = {0, 1, 1, 0}, kV[4] = {0, 0, 1, 1};
  for (int i = 0; i < 4; ++i) v[i].u = kU[i], v[i].v = kV[i];
}

// Colours from the shade ramp, specular 0, and the standard texture
// coordinates unless the caller keeps its own.
void ShadeQuad(DROVAK_vertex v[4], const uint8_t shades[4], uint32_t keepUV) {
  for (int i = 0; i < 4; ++i) {
    // The mask wraps instead of clamping: a shade of 16 would pick entry 0.
    v[i].colour = gShadeRamp[shades[i] & 15];
    v[i].specular = 0;
  }
  if (!keepUV) StandardUV(v);
}

}  // namespace

bool SurfaceIsWater(uint32_t surface) {
  if (gWaterSurfacesOff) return false;
  // The hole's code carries the surface number in its high four bits: 0x70 makes surface 7 water
  // beside surface 5. 0xFF means the hole names no further one.
  return surface == 5 || (gHoleWaterCode != 0xFF && surface * 16 == gHoleWaterCode);
}

void FogOffForWater() {
  // Only the first water after waterDrawn was cleared touches the fog state, and nothing here
  // switches fog on again.
  if (!gHwScene.waterDrawn && gFogDensity != 0 && DROVAK_loaded() && DROVAK.setstate)
    DROVAK.setstate(DROVAK_STATE_FOG, 0);
  gHwScene.waterDrawn = 1;
}

void NoteKeyWater(const DROVAK_vertex *v, int count) {
  if (!gHwScene.noteKeyRows) return;
  gHwScene.keyWaterSeen = 1;
  for (int i = 0; i < count; ++i) {
    // The ranges only grow, so they must be set to an empty range before noting starts.
    gHwScene.keyRows[0] = std::min(gHwScene.keyRows[0], v[i].y);
    gHwScene.keyRows[1] = std::max(gHwScene.keyRows[1], v[i].y);
    gHwScene.keyColumns[0] = std::min(gHwScene.keyColumns[0], v[i].x);
    gHwScene.keyColumns[1] = std::max(gHwScene.keyColumns[1], v[i].x);
  }
}

void NoteKeyWaterRect(const JW_Rect &rect) {
  if (!gHwScene.noteKeyRows) return;
  gHwScene.keyWaterSeen = 1;
  if (rect.bottom <= rect.top) return;
  gHwScene.bandRows[0] = std::min(gHwScene.bandRows[0], float(rect.top));
  gHwScene.bandRows[1] = std::max(gHwScene.bandRows[1], float(rect.bottom));
  gHwScene.bandColumns[0] = std::min(gHwScene.bandColumns[0], float(rect.left));
  gHwScene.bandColumns[1] = std::max(gHwScene.bandColumns[1], float(rect.right));
}

// ---- buffers and lists ----------------------------------------------------------------------------

int16_t AllocHardwareSceneBuffers() {
  // Freeing first lets this be called again for a hole with another grid size.
  FreeHardwareSceneBuffers();
  gDrawLists.arena = static_cast<uint8_t *>(JW_MemTryAllocPtr(kNodeArenaBytes, 0));
  gDrawLists.objects = static_cast<uint8_t *>(JW_MemTryAllocPtr(kObjectBufferBytes, 0));
  // A grid of n cells has n + 1 lines, and two floats are kept for each. A negative size counts as
  // 0.
  const uint32_t columns = uint32_t(std::max(gGridWidth, 0) + 1), rows = uint32_t(std::max(gGridDepth, 0) + 1);
  gHwScene.columns = static_cast<float *>(JW_MemTryAllocPtr(columns * 2 * sizeof(float), JW_MEM_CLEAR));
  gHwScene.rows = static_cast<float *>(JW_MemTryAllocPtr(rows * 2 * sizeof(float), JW_MEM_CLEAR));
  gHwScene.horizonRow = float(gScreenHeight) / 4.0f;
  // One failed block releases the others, so the caller finds either all buffers or none.
  if (!gDrawLists.arena || !gDrawLists.objects || !gHwScene.columns || !gHwScene.rows) {
    FreeHardwareSceneBuffers();
    return 2;
  }
  ResetDrawLists();
  ResetObjectBuffer();
  ClearObjectLists();
  return 0;
}

void FreeHardwareSceneBuffers() {
  if (gDrawLists.arena == nullptr && gDrawLists.objects == nullptr && gHwScene.columns == nullptr) return;
  for (void *block : {static_cast<void *>(gDrawLists.arena), static_cast<void *>(gDrawLists.objects),
                      static_cast<void *>(gHwScene.columns), static_cast<void *>(gHwScene.rows)})
    if (block) JW_MemFreePtr(block);
  // The lists and buckets pointed into the blocks just freed, so the whole structure is cleared
  // with them.
  gDrawLists = HardwareDrawLists{};
  gHwScene.columns = gHwScene.rows = nullptr;
}

// Rewinds without wiping the arena. The buckets and lists must be emptied in the same step,
// because new nodes overwrite the old ones they point at. The object lists are not touched here.
void ResetDrawLists() {
  gDrawLists.write = 0;
  std::fill(std::begin(gDrawLists.buckets), std::end(gDrawLists.buckets), nullptr);
  gDrawLists.terrain = {};
  gDrawLists.front = nullptr;
  gDrawLists.skyBandDrawn = 0;
  gDrawLists.cost = 0;
  gDrawLists.costLimit = kCostLimit;
  gDrawLists.secondLimit = kCostSecondLimit;
}

// Goes together with ClearObjectLists: the next records overwrite the old ones, which the lists
// would otherwise still link.
void ResetObjectBuffer() { gDrawLists.objectWrite = 0; }

void ClearObjectLists() {
  for (NodeList &list : gDrawLists.objectLists) list = {};
}

// Claims nothing: until ArenaAdvance is called, a second reservation returns the same address. A
// builder that gives up can therefore just return.
void *ArenaReserve(uint32_t bytes) {
  // The sum is made in 64 bits so that a large request cannot wrap round and seem to fit.
  if (gDrawLists.arena == nullptr || gDrawLists.write + uint64_t(bytes) > std::min(gNodeArenaLimit, kNodeArenaBytes))
    return nullptr;
  return gDrawLists.arena + gDrawLists.write;
}

void *ArenaWritePosition() { return gDrawLists.arena ? gDrawLists.arena + gDrawLists.write : nullptr; }

void ArenaAdvance(uint32_t bytes) {
  // Nodes hold pointers: every node starts on an 8-byte boundary.
  const uint32_t aligned = (bytes + 7u) & ~7u;
  // Space is tested with the unrounded size, so rounding may pass the limit by up to 7 bytes; the
  // clamp keeps the offset inside.
  gDrawLists.write = std::min<uint32_t>(gDrawLists.write + aligned, std::min(gNodeArenaLimit, kNodeArenaBytes));
}

// Adding at the tail keeps the order of the calls. The node is linked and not copied, so it must
// stay in place until the list has been drawn.
void AppendTerrainNode(DrawNode *node) {
  node->next = nullptr;
  if (gDrawLists.terrain.tail)
    gDrawLists.terrain.tail->next = node;
  else
    gDrawLists.terrain.head = node;
  gDrawLists.terrain.tail = node;
  gDrawLists.cost += kCostLink;
}

// Adding at the head makes this list run from the last node pushed to the first.
void PushFrontNode(DrawNode *node) {
  node->next = gDrawLists.front;
  gDrawLists.front = node;
  gDrawLists.cost += kCostLink;
}

// The record is copied, so the caller's may be a temporary. Null means that the buffer is missing
// or full and the sprite was not queued.
ObjectSpriteRecord *QueueObjectRecord(const ObjectSpriteRecord &record, uint32_t listId) {
  if (gDrawLists.objects == nullptr || gDrawLists.objectWrite + sizeof(ObjectSpriteRecord) > kObjectBufferBytes)
    return nullptr;
  auto *r = reinterpret_cast<ObjectSpriteRecord *>(gDrawLists.objects + gDrawLists.objectWrite);
  *r = record;
  // The copy brought the caller's link along, which must not lead the list astray.
  r->next = nullptr;
  gDrawLists.objectWrite += sizeof(ObjectSpriteRecord);
  // Only the low eight bits choose the list, so id 300 lands in list 44.
  NodeList &list = gDrawLists.objectLists[listId & 0xFF];
  if (list.tail)
    list.tail->next = r;
  else
    list.head = r;
  list.tail = r;
  return r;
}

// ---- terrain quads ----------------------------------------------------------------------------------------

uint32_t EmitTerrainQuad(QuadNode *node, uint32_t surface, uint32_t keepUV) {
  // Every kind of node this quad may become must fit where it stands.
  if (!FitsAt(node, sizeof(CallbackQuadNode))) return 0;
  const bool key = gHwScene.keyPassPending && SurfaceIsWater(surface);
  uint8_t o[4];
  for (int i = 0; i < 4; ++i) CLIP_outcode(&node->v[i], &o[i]);
  if (o[0] & o[1] & o[2] & o[3]) return 0;
  const TerrainSurfaceInfo info = TerrainSurface(surface);
  // An index beyond the table falls back to texture 0 instead of reading past the slots.
  const uint16_t tex = info.textureIndex < kTerrainTextureCount ? info.textureIndex : 0;
  const bool inside = (o[0] | o[1] | o[2] | o[3]) == 0;
  if (!key && SurfaceIsWater(surface)) NoteKeyWater(node->v, 4);
  if (key) {
    auto *k = reinterpret_cast<UntexturedQuadNode *>(node);
    for (DROVAK_vertex &v : k->v) v.colour = 0xFFFF00FFu, v.specular = 0;
    // The outcodes are written only for a clipped quad, so the clip flag must be tested before
    // they are read.
    if (!inside) std::memcpy(k->outcodes, o, 4);
    k->clip = inside ? 0 : 1;
    k->handler = DrawUntexturedQuadNode;
    FogOffForWater();
    AppendTerrainNode(k);
    return sizeof(UntexturedQuadNode);
  }
  if (!inside) {
    // The new node type lies over the same memory and is cleared first, so the vertices and shades
    // have to be saved in a local copy.
    QuadNode quad = *node;
    ShadeQuad(quad.v, quad.shades, keepUV);
    auto *c = reinterpret_cast<CallbackQuadNode *>(node);
    *c = CallbackQuadNode{};
    std::memcpy(c->v, quad.v, sizeof quad.v);
    std::memcpy(c->outcodes, o, 4);
    // Holds the slot's address and not a handle, unlike the unclipped nodes, which call
    // TextureSelect here.
    c->t.slot = &gTerrainTextureSlots[tex];
    c->handler = DrawCallbackQuadNode;
    AppendTerrainNode(c);
    return sizeof(CallbackQuadNode);
  }
  // Buckets gather quads by texture outside the terrain list, so a quad stored in one keeps no
  // order relative to the nodes linked there.
  TextureBucket *bucket = gDrawLists.buckets[tex];
  uint32_t written = 0;
  QuadNode quad = *node;
  if (bucket == nullptr || bucket->count >= kBucketQuads) {
    // A bucket is much larger than one quad. When it no longer fits, the quad becomes a node of
    // its own in the list.
    if (!FitsAt(node, sizeof(TextureBucket))) {
      auto *t = reinterpret_cast<TexturedQuadNode *>(node);
      ShadeQuad(t->v, t->shades, keepUV);
      t->handle = TextureSelect(gTerrainTextureSlots[tex]);
      t->handler = DrawTexturedQuadNode;
      AppendTerrainNode(t);
      return sizeof(TexturedQuadNode);
    }
    auto *fresh = reinterpret_cast<TextureBucket *>(node);
    fresh->none = nullptr;
    // Full buckets stay reachable through this chain, newest first.
    fresh->previous = gDrawLists.buckets[tex];
    fresh->handle = TextureSelect(gTerrainTextureSlots[tex]);
    fresh->count = 0;
    gDrawLists.buckets[tex] = bucket = fresh;
    written = sizeof(TextureBucket);
  }
  ShadeQuad(quad.v, quad.shades, keepUV);
  const uint32_t n = bucket->count;
  std::memcpy(&bucket->v[4 * n], quad.v, sizeof quad.v);
  // Indices count from the start of the bucket: its third quad, n 2, uses 8 to 11.
  for (uint32_t i = 0; i < 4; ++i) bucket->indices[4 * n + i] = 4 * n + i;
  ++bucket->count;
  gDrawLists.cost += kCostBucketQuad;
  return written;
}

// ---- sky and scenery -------------------------------------------------------------------------------------------

void EmitSkyRectNode(uint32_t index, const JW_Rect &rect, uint32_t a, uint32_t b) {
  auto *node = static_cast<SkyRectNode *>(ArenaReserve(sizeof(SkyRectNode)));
  if (node == nullptr) return;
  *node = SkyRectNode{};
  node->handler = gSkyOperations.drawBand;
  node->rect = {std::max(rect.left, gHwScene.rect.left), std::max(rect.top, gHwScene.rect.top),
                std::min(rect.right, gHwScene.rect.right), std::min(rect.bottom, gHwScene.rect.bottom)};
  node->index = index, node->a = a, node->b = b;
  // Leaving before ArenaAdvance gives the reserved space back.
  if (node->rect.left >= node->rect.right || node->rect.top >= node->rect.bottom) return;
  if (gHwScene.keyPassPending || gHwScene.noteKeyRows) {
    // The first byte of the band's table entry names its surface; 0, or an index of 12 and above,
    // means the bank's ground surface.
    const uint32_t code = index < 12 && gHoleSurfaceColours[index][0] != 0 ? gHoleSurfaceColours[index][0]
                                                                           : BankGroundSurface();
    if (SurfaceIsWater(code)) {
      if (gHwScene.keyPassPending)
        FogOffForWater();
      else
        NoteKeyWaterRect(node->rect);
    }
  }
  if (gDisplayKind == 4) {
    // This display kind draws the band at once. The arena is not advanced, so the next node reuses
    // the space.
    if (node->handler) node->handler(node);
    return;
  }
  if (node->handler == nullptr) return;
  AppendTerrainNode(node);
  ArenaAdvance(sizeof(SkyRectNode));
}

void DrawSkyTextureBand(Brush *image, const JW_Rect &rect, uint32_t a, float depth) {
  if (image == nullptr) return;
  const HardwareTextureSettings s = HardwareTextures();
  TexturedRectNode node{};
  node.rect[0] = float(rect.left), node.rect[1] = float(rect.top);
  node.rect[2] = float(rect.right), node.rect[3] = float(rect.bottom);
  node.depth = depth;
  node.t.source = image->image;
  node.t.slot = BrushTextureSlot(image);
  node.t.size = uint16_t(gSkyTextureSize);
  node.t.format = gHoleSettings.scenery ? s.skyKeyedFormat : s.skyPlainFormat;
  node.t.flags = s.skyDirect;
  node.t.key = a;
  node.t.palette = image->clut;
  node.t.priority = 10;
  node.t.slotOwned = 1;
  // Only the first band since ResetDrawLists gets the before step; skyBandDrawn marks that it has
  // been handed out.
  node.t.before = gDrawLists.skyBandDrawn ? nullptr : gSkyOperations.before;
  // With a water plane these two steps are held back and called below, after the mirrored copy has
  // been drawn as well.
  if (!gHwScene.waterPlane) node.t.after = gSkyOperations.after, node.t.last = gSkyOperations.paletteRestore;
  DrawTexturedRectNode(&node);
  gDrawLists.skyBandDrawn = 1;
  if (gHwScene.waterPlane) {
    // The reflection hangs directly below the band at equal height: rows 100 to 180 are repeated,
    // flipped, at 180 to 260.
    const JW_Rect mirrored = {rect.left, rect.bottom, rect.right, rect.bottom + (rect.bottom - rect.top)};
    DrawSpriteClipped(mirrored, depth, *node.t.slot, gHwScene.rect, gHoleBaseColour, 1);
    if (gSkyOperations.after) gSkyOperations.after(&node);
    if (gSkyOperations.paletteRestore) gSkyOperations.paletteRestore(&node);
  }
}

void ShadeWaterShimmer(QuadNode *node, int32_t base) {
  // The wave adds at most 2 x (1 + 0.5) = 3 either way, so a base of 4 to 12 gives shades 1 to 15
  // and never wraps in the ramp.
  const int32_t b = std::clamp(base, 4, 12);
  const float t = gHwScene.clock, h = gHwScene.horizonRow;
  // One cosine serves each pair of corners, taken from corners 0 and 2, so the top and bottom
  // edges are expected to be level.
  const float cTop = std::cos(node->v[0].y - h + t), cBottom = std::cos(node->v[2].y - h + t);
  for (int i = 0; i < 4; ++i) {
    const float s = 0.5f * std::sin(t + node->v[i].x);
    node->shades[i] = static_cast<uint8_t>(b + int32_t(2.0f * ((i < 2 ? cTop : cBottom) + s)));
  }
}

void EmitSceneryQuad(float xTL, float xTR, float xBR, float xBL, float yTop, float yBottom, float uLeft, float uRight,
                     float depth, uint32_t surface, uint32_t shade) {
  // Reserves the size of the larger clipped node, because EmitTerrainQuad may turn the quad into
  // one in place.
  auto *node = static_cast<QuadNode *>(ArenaReserve(sizeof(CallbackQuadNode)));
  if (node == nullptr) return;
  *node = QuadNode{};
  const float xs[4] = {xTL, xTR, xBR, xBL}, ys[4] = {yTop, yTop, yBottom, yBottom};
  const float us[4] = {uLeft, uRight, uRight, uLeft}, vs[4] = {0, 0, 1, 1};
  for (int i = 0; i < 4; ++i) node->v[i] = MakeVertex(xs[i], ys[i], depth, 0, us[i], vs[i]);
  // At this limit RhwForDepth would give only about 1.5; the nearest scenery gets the fixed
  // maximum instead.
  if (depth <= 0.00001f)
    for (DROVAK_vertex &v : node->v) v.rhw = 10000000.0f;
  // When surface 5 is marked hidden, scenery whose top or bottom edge is level with or below the
  // water's top row is drawn as water with the water's shade.
  if (!SurfaceIsWater(surface) && TerrainSurface(5).hidden &&
      (gHwScene.waterTopY <= yTop || gHwScene.waterTopY <= yBottom)) {
    surface = 5;
    shade = gHwScene.waterShade;
  }
  if (SurfaceIsWater(surface))
    ShadeWaterShimmer(node, int32_t(shade));
  else
    std::fill(std::begin(node->shades), std::end(node->shades), static_cast<uint8_t>(shade));
  const uint32_t keyPass = gHwScene.keyPassPending, noteRows = gHwScene.noteKeyRows;
  // Both flags are off for this one call, so scenery water is drawn textured and does not widen
  // the noted ranges. They must be restored for the terrain that follows.
  gHwScene.keyPassPending = gHwScene.noteKeyRows = 0;
  ArenaAdvance(EmitTerrainQuad(node, surface, 1));
  gHwScene.keyPassPending = keyPass, gHwScene.noteKeyRows = noteRows;
}

// ---- objects and triangles -----------------------------------------------------------------------------------

int32_t BuildObjectQuad(const ObjectSpriteRecord &record, DROVAK_vertex out[4], uint32_t setColours, float f0, float f1,
                        float g0, float g1) {
  // A result of 1 means there is nothing to draw. The f pair selects a part of the height and the
  // g pair a part of the width, as fractions from 0 to 1.
  if (record.object == nullptr) return 1;
  const Brush &image = ObjectImage(*record.object);
  const float iw = float(std::max(image.width, 1)), ih = float(std::max(image.height, 1));
  const float X = record.base.x, Y = record.base.y, H = record.height, W = record.width;
  float left, top;
  if (record.verticalScale != 0.0f) {
    // The anchor is in image pixels and shrinks with the sprite: anchor 20 in an image 40 wide,
    // drawn 10 wide, puts the left edge 5 before the base point. Without a vertical scale it is
    // used unscaled.
    left = X - (W / iw) * float(image.anchorX);
    top = Y - float(image.anchorY) * record.verticalScale;
  } else {
    left = X - float(image.anchorX);
    top = Y - float(image.anchorY);
  }
  float y0 = top + H * f0, y1 = top + H * f1, x0 = left + W * g0, x1 = left + W * g1;
  y0 = std::max(y0, gHwScene.rectF[2]);
  x1 = std::min(x1, gHwScene.rectF[1]);
  x0 = std::max(x0, gHwScene.rectF[0]);
  y1 = std::min(y1, gHwScene.rectF[3]);
  if (setColours)
    for (int i = 0; i < 4; ++i) out[i].colour = 0xFFFFFFFFu, out[i].specular = 0;
  const TextureRecord *texture = ObjectTexture(*record.object);
  const float tw = texture ? float(TextureSide(texture, 0)) : iw, th = texture ? float(TextureSide(texture, 1)) : ih;
  // The image may fill only part of its texture: 48 texels in a side of 64 end at 0.75.
  const float su = tw == iw ? 1.0f : iw / tw, sv = th == ih ? 1.0f : ih / th;
  float vTop = 0.0f, uLeft = 0.0f, remH = H, remW = W;
  if (y0 > top) vTop = ((y0 - top) / H) * sv, remH = H - (y0 - top);
  if (x0 > left) uLeft = ((x0 - left) / W) * su, remW = W - (x0 - left);
  // Written as a negated test so that NaN is refused too, along with sprites of zero width or
  // height.
  if (!(remH > 0.0f && remW > 0.0f && x0 < x1 && y0 < y1)) return 1;
  float right = left + W, uRight = su, bottom = top + H, vBottom = sv;
  if (x1 < right) uRight = ((W - (right - x1)) / W) * su, right = x1;
  if (y1 < bottom) vBottom = ((H - (bottom - y1)) / H) * sv, bottom = y1;
  const float xs[4] = {x0, right, right, x0}, ys[4] = {y0, y0, bottom, bottom};
  const float us[4] = {uLeft, uRight, uRight, uLeft}, vs[4] = {vTop, vTop, vBottom, vBottom};
  for (int i = 0; i < 4; ++i) {
    // All four corners take the base point's depth, so the sprite stands upright facing the
    // screen.
    out[i].x = xs[i], out[i].y = ys[i], out[i].z = record.base.z, out[i].rhw = record.base.rhw;
    out[i].u = us[i], out[i].v = vs[i];
  }
  return 0;
}

// Only fills the node; linking it and advancing the arena are left to the caller.
void MakeTriangleNode(UntexturedTriNode *node, const float points[3][3], const uint32_t colours[3]) {
  node->handler = DrawUntexturedTriNode;
  for (int i = 0; i < 3; ++i)
    node->v[i] = DROVAK_vertex{points[i][0], points[i][1], points[i][2], 0.0f, colours[i], 0, 0.0f, 0.0f};
}

TerrainSurfaceInfo TerrainSurface(uint32_t record) {
  // An unknown record reports itself hidden with texture 0. EmitTerrainQuad reads only the texture
  // index, so hidden matters to those who test it.
  if (record >= uint32_t(kTerrainTextureCount)) return {true, 0, nullptr};
  const TerrainTextureRecord &r = gTerrainTextures[record];
  return {r.notDrawn != 0, r.textureNumber, r.image};
}
