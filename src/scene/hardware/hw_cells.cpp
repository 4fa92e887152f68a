// The terrain cells of a hardware frame: corners projected from the grid's
// camera tables (shared corners of neighbouring cells reused), the cell's
// surface at the current level, plain quads, patch tiles of up to three
// layers, shadow overlays and the water rules.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "course/holes/hole_files.h"
#include "gfx/drovak/clip.h"
#include "scene/frame_detail.h"
#include "scene/hardware/hw_backend.h"
#include "scene/hardware/hw_draw.h"
#include "scene/hardware/hw_frame.h"
#include "scene/hole_render_data.h"
#include "scene/texture_manager.h"
#include "scene/view.h"

namespace {

// A corner already projected, kept with its camera depth and found again by its grid position. The
// default position of -10, -10 marks an empty slot, because it matches no corner inside the grid.
struct CachedCorner {
  int32_t x = -10, z = -10;
  DROVAK_vertex v{};
  float depth = 0.0f;
};
// Two slots are enough, since a cell and its neighbour along the line share one edge and so two
// corners. BuildCellQuad rewrites both slots on each call.
CachedCorner gCornerCache[2];

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int32_t RoundHalfEven(float v) { return static_cast<int32_t>(std::nearbyint(v)); }

// The index is z * gGridWidth + x. Without a height table, or with an index outside it, the height
// is 0, so the corners on the line z == gGridDepth lie at height 0.
float GridHeight(int32_t index) {
  const float *h = gHoleRenderData.heightsFloat;
  if (h == nullptr || index < 0 || index >= gGridWidth * gGridDepth) return 0.0f;
  return h[index];
}

// The offset is rounded up to a multiple of 8, so 20 bytes put the next node at 24. The sizes
// added up in EmitPatchCell use the same rounding and must stay in step with it.
QuadNode *NextNode(const void *after, uint32_t bytes) {
  const uint32_t aligned = (bytes + 7u) & ~7u;
  return reinterpret_cast<QuadNode *>(const_cast<uint8_t *>(static_cast<const uint8_t *>(after)) + aligned);
}

// The arena ends at the smaller of the two limits. Callers ask before they write a further node
// and leave that node out when the answer is false.
bool FitsFrom(const void *at, uint32_t bytes) {
  const auto *p = static_cast<const uint8_t *>(at);
  return gDrawLists.arena && p >= gDrawLists.arena &&
         p + bytes <= gDrawLists.arena + std::min(gNodeArenaLimit, kNodeArenaBytes);
}

// The four shade bytes of a cell from its own and its neighbours' records.
void CornerShades(int32_t x, int32_t z, uint8_t out[4]) {
  // The shade is the low four bits of a cell's surface word. Each corner takes the shade of the
  // cell that starts there, so neighbouring cells agree on their shared corners and the shading
  // runs on without a seam.
  const int32_t s = gHwFrame.walk.step;
  const int32_t xs[4] = {x, x + s, x + s, x}, zs[4] = {z, z, z + s, z + s};
  for (int i = 0; i < 4; ++i) out[i] = LevelCell(xs[i], zs[i]).surface & 0x0F;
}

// The hole's patch entry of a patch number at the current level; null when
// the number lies past its table.
const uint8_t *PatchEntry(uint16_t number) { return HolePatchEntry(gHwFrame.walk.step, number); }

using PatchEntryFields = HolePatch;
PatchEntryFields ReadPatch(const uint8_t *p) { return ReadHolePatch(p); }

uint32_t StripeRecord(uint32_t surface, int32_t cx) { return StripedRecord(surface, cx, gHwFrame.stripes != 0); }

// A mask of the hole's mask data, or null when the offset lies outside it.
const uint8_t *MaskAtOffset(int64_t offset) { return HoleMaskAt(offset); }

}  // namespace

// Indexed by surface record: 0 to 15 have their own slot, and EmitPlain sends all records from 16
// up to the last one. ResetSurfaceEmitters has to fill the table before the first cell is emitted.
SurfaceEmitter gSurfaceEmitters[17];

// ---- corners -------------------------------------------------------------------------------------------

void GridCameraPoint(int32_t x, int32_t z, float &camX, float &depth) {
  // On the ground plane the camera transform is linear, so a point is the sum of a column part and
  // a row part. Clamping keeps the reads inside the tables and pulls points past the grid onto its
  // edge. Both tables must exist and be built for the current view.
  const float *c = gHwScene.columns + 2 * size_t(std::clamp(x, 0, gGridWidth));
  const float *r = gHwScene.rows + 2 * size_t(std::clamp(z, 0, gGridDepth));
  camX = c[0] + r[0];
  depth = c[1] + r[1];
}

// Transforms three corners of the grid and steps evenly between them, which replaces a full
// transform for each grid point. World x falls as the column number grows. An empty grid gets
// steps of 0 instead of a division by zero.
void BuildGridCameraTables(const ViewProjection &view) {
  if (!gHwScene.columns || !gHwScene.rows) return;
  const float w = float(gGridWidth), d = float(gGridDepth);
  Vec3 p00, p10, p01;
  view.WorldToCamera(Vec3{gGridHalfWidth, -gGridHalfDepth, 0.0f}, p00);
  view.WorldToCamera(Vec3{gGridHalfWidth - w, -gGridHalfDepth, 0.0f}, p10);
  view.WorldToCamera(Vec3{gGridHalfWidth, d - gGridHalfDepth, 0.0f}, p01);
  const float colX = w > 0 ? (p10.x - p00.x) / w : 0.0f, colD = w > 0 ? (p10.z - p00.z) / w : 0.0f;
  const float rowX = d > 0 ? (p01.x - p00.x) / d : 0.0f, rowD = d > 0 ? (p01.z - p00.z) / d : 0.0f;
  float x = p00.x, z = p00.z;
  // The loop runs to gGridWidth inclusive, because the last cell needs its far corner too; the
  // table must hold gGridWidth + 1 pairs.
  for (int32_t i = 0; i <= gGridWidth; ++i, x += colX, z += colD) gHwScene.columns[2 * i] = x, gHwScene.columns[2 * i + 1] = z;
  // The rows start at zero because the columns already contain the camera position of the grid's
  // origin; GridCameraPoint adds the two, and the origin may count just once.
  x = 0.0f, z = 0.0f;
  for (int32_t j = 0; j <= gGridDepth; ++j, x += rowX, z += rowD) gHwScene.rows[2 * j] = x, gHwScene.rows[2 * j + 1] = z;
}

// Takes camera x, height and depth, in that order. A point at depth 0.5 or less is not divided by
// its depth: it goes just outside the view rectangle, to the left or right and below, and its rhw
// is left untouched.
void ProjectToVertex(const float p[3], DROVAK_vertex &out) {
  const float depth = p[2];
  if (depth <= 0.5f) {
    out.x = p[0] <= gHwScene.rectF[0] ? gHwScene.rectF[0] - 1.0f : gHwScene.rectF[1] + 1.0f;
    out.y = gHwScene.rectF[3] + 1.0f;
    // EmitCell recognises such a point by a z that does not exceed depthLo and drops a patch cell
    // that has one.
    out.z = gHwScene.depthLo;
    return;
  }
  // The level's shift pushes coarser cells slightly back. Depth 250 gives 0.25 of the depth range
  // at shift 0 and 0.252 at shift 2; from 1000 on, everything lies at the far end.
  const float t = depth + float(gHwFrame.walk.shift);
  const float f = t <= 0.5f ? 0.0f : t <= 1000.0f ? t / 1000.0f : 1.0f;
  out.z = gHwScene.depthLo + gHwScene.depthSpan * f;
  // rhw follows from the buffer z and not from the camera depth, so whoever changes z later has to
  // work it out again, as RemapWaterDepth does. The fixed value avoids a division by nearly zero.
  out.rhw = out.z > 0.00001f ? 1.0f / (out.z * 65535.0f) : 10000000.0f;
  // Pixels per unit at this depth: focal 400 at depth 100 gives 4, so a point 10 units to the side
  // lands 40 pixels from the centre. Screen y grows downwards, hence the subtraction below.
  const float k = gHwFrame.focal / depth;
  out.x = k * p[0] + gHwFrame.centreX;
  out.y = gHwFrame.centreY - (p[1] - gHwFrame.camHeight) * k;
}

// Returns the camera depth along with the vertex. Outside the far phase, corners up to the view
// distance are cut down to clampHeight; farther ones keep their full height.
float ProjectGridCorner(int32_t x, int32_t z, int32_t vertexIndex, DROVAK_vertex &out) {
  float p[3];
  GridCameraPoint(x, z, p[0], p[2]);
  p[1] = GridHeight(vertexIndex);
  if (!gHwFrame.walk.farPhase && p[2] <= gHwFrame.viewDistance && p[1] > gHwFrame.clampHeight)
    p[1] = gHwFrame.clampHeight;
  ProjectToVertex(p, out);
  return p[2];
}

// The water level is held in half units, so a level of 6 lies at height 3. The height clamp of
// ProjectGridCorner is not applied here.
void ProjectWaterPoint(int32_t x, int32_t z, DROVAK_vertex &out) {
  float p[3];
  GridCameraPoint(x, z, p[0], p[2]);
  p[1] = HoleWaterLevel() * 0.5f;
  ProjectToVertex(p, out);
}

// The whole-pixel counterpart of ProjectGridCorner, without its height clamp. The offset is
// rounded and the centre truncated separately: offset 2.5 with centre 320.5 gives 2 + 320 = 322.
void ProjectCornerToPixel(int32_t x, int32_t z, JW_Point &out) {
  float camX, depth;
  GridCameraPoint(x, z, camX, depth);
  if (depth <= 0.5f) {
    out.x = camX <= gHwScene.rectF[0] ? gHwScene.rect.left - 1 : gHwScene.rect.right + 1;
    out.y = gHwScene.rect.bottom + 1;
    return;
  }
  const float height = GridHeight(z * gGridWidth + x);
  const float k = gHwFrame.focal / depth;
  out.x = RoundHalfEven(k * camX) + int32_t(gHwFrame.centreX);
  out.y = int32_t(gHwFrame.centreY) - RoundHalfEven((height - gHwFrame.camHeight) * k);
}

// A slot is matched by grid position alone, though its vertex also depends on the camera, the
// level's shift, the far phase and the clamp height. Clear the slots whenever one of these
// changes, or cells pick up corners of the earlier state.
void ClearCornerCaches() {
  for (CachedCorner &c : gCornerCache) c = CachedCorner{};
}

// Fills the node's corners in the order (x, z), (x+s, z), (x+s, z+s), (x, z+s), which the shades,
// masks and draw handlers rely on, and returns the depth that stands for the cell.
float BuildCellQuad(QuadNode *node) {
  const TraversalState &w = gHwFrame.walk;
  const int32_t s = w.step, x = w.cx, z = w.cz;
  const int32_t xs[4] = {x, x + s, x + s, x}, zs[4] = {z, z, z + s, z + s};
  float depths[4];
  for (int i = 0; i < 4; ++i) {
    const CachedCorner *hit = nullptr;
    for (const CachedCorner &c : gCornerCache)
      if (c.x == xs[i] && c.z == zs[i]) hit = &c;
    if (hit) {
      // The whole vertex is copied, so both cells have exactly the same coordinates along their
      // common edge and no gap opens between them.
      node->v[i] = hit->v;
      depths[i] = hit->depth;
    } else {
      node->v[i] = DROVAK_vertex{};
      depths[i] = ProjectGridCorner(xs[i], zs[i], zs[i] * gGridWidth + xs[i], node->v[i]);
    }
  }
  // The corners the next cell of the line shares.
  const int32_t nx = x + w.sx, nz = z + w.sz;
  // With step 2, cell (4, 6) and a walk along x, the next cell spans 6 to 8 in both directions, so
  // corners (6, 6) and (6, 8) are kept. A diagonal move shares one corner.
  int stored = 0;
  CachedCorner fresh[2];
  for (int i = 0; i < 4 && stored < 2; ++i)
    if (xs[i] >= nx && xs[i] <= nx + s && zs[i] >= nz && zs[i] <= nz + s && (xs[i] - nx) % std::max(s, 1) == 0 &&
        (zs[i] - nz) % std::max(s, 1) == 0)
      fresh[stored++] = CachedCorner{xs[i], zs[i], node->v[i], depths[i]};
  for (int i = 0; i < stored; ++i) gCornerCache[i] = fresh[i];
  for (int i = stored; i < 2; ++i) gCornerCache[i] = CachedCorner{};
  // The corner whose depth stands for the cell, by octant.
  static constexpr int kDepthCorner[8] = {2, 2, 2, 2, 3, 3, 1, 2};
  return depths[kDepthCorner[w.octant & 7]];
}

void CellPixelCorners(int32_t x, int32_t z, JW_Point out[4]) {
  const int32_t s = gHwFrame.walk.step;
  ProjectCornerToPixel(x, z, out[0]);
  ProjectCornerToPixel(x + s, z, out[1]);
  ProjectCornerToPixel(x + s, z + s, out[2]);
  ProjectCornerToPixel(x, z + s, out[3]);
}

// Takes full-grid coordinates and shifts them down to the level's own cells: at shift 2 with 32
// cells a row, (9, 5) reads index 1 * 32 + 2 = 34. The column is tested on its own, since one past
// the row's end would read the next row. Outside the map the result is an empty cell.
TerrainCell LevelCell(int32_t x, int32_t z) {
  const TraversalState &w = gHwFrame.walk;
  if (w.levelMap == nullptr || x < 0 || z < 0) return TerrainCell{};
  const int64_t index = int64_t(z >> w.shift) * w.rowLength + (x >> w.shift);
  if ((x >> w.shift) >= w.rowLength || index >= w.levelCells) return TerrainCell{};
  return w.levelMap[index];
}

// ---- cells ------------------------------------------------------------------------------------------------

uint32_t CellWorstCaseBytes() {
  const auto a = [](size_t n) { return uint32_t((n + 7) & ~size_t(7)); };
  // An upper bound for one cell: a patch cell adds either the water tile or the key quad to its
  // tile, yet both are counted. A new kind of node written by a cell has to be added here.
  return a(sizeof(TextureBucket)) + 2 * a(sizeof(TerrainTileNode)) + a(sizeof(UntexturedQuadNode)) +
         a(sizeof(ShadowTileNode)) + a(sizeof(CallbackQuadNode));
}

// Moves water from the scene's depth range to the same relative place in band 2: a z halfway
// through the scene range lands halfway through the band. A zero span would divide by zero and
// leaves the vertices alone.
void RemapWaterDepth(DROVAK_vertex v[4]) {
  if (!gHwFrame.remapWaterDepth || gHwScene.depthSpan == 0.0f) return;
  const DepthBand &b2 = gDepthBands[2];
  for (int i = 0; i < 4; ++i) {
    const float z = ((v[i].z - gHwScene.depthLo) / gHwScene.depthSpan) * b2.span + b2.lo;
    v[i].z = std::clamp(z, b2.lo, b2.hi);
    v[i].rhw = v[i].z > 0.00001f ? 1.0f / (v[i].z * 65535.0f) : 10000000.0f;
  }
}

void ShadeAnimatedWater(QuadNode *node) {
  const int32_t base = gHoleNoMirrorWater ? 10 : 5;
  const TraversalState &w = gHwFrame.walk;
  const int32_t gx[4] = {w.cx, w.cx + w.step, w.cx + w.step, w.cx};
  const int32_t gz[4] = {w.cz, w.cz, w.cz + w.step, w.cz + w.step};
  const float t = gHwScene.clock;
  for (int i = 0; i < 4; ++i) {
    // The sum lies between -3 and 3 and is cut to a whole number; the mask folds negatives, so -1
    // becomes 3. Shades therefore run from base to base + 3. Using grid positions gives
    // neighbouring cells equal shades on shared corners.
    const int32_t wave = static_cast<int32_t>(1.5f * (std::sin(float(gx[i]) + t) + std::cos(float(gz[i]) + t)));
    node->shades[i] = static_cast<uint8_t>(base + (wave & 3));
  }
}

// The default emitter. It finishes the node whose corners already stand at the write position and
// returns the bytes used, 0 when nothing is drawn.
uint32_t EmitSurfaceCell(const TerrainCell &, uint32_t surface) {
  auto *node = static_cast<QuadNode *>(ArenaWritePosition());
  if (node == nullptr) return 0;
  const bool hidden = TerrainSurface(surface).hidden;
  if (SurfaceIsWater(surface)) {
    if (gHwScene.waterPlane || hidden) {
      // Water that is not drawn as a cell still counts for the top edge of the water on screen,
      // which is the smallest y.
      if (!gHwFrame.waterSkyDrawn)
        for (const DROVAK_vertex &v : node->v) gHwScene.waterTopY = std::min(gHwScene.waterTopY, v.y);
      return 0;
    }
    if (gHwFrame.animatedWater) ShadeAnimatedWater(node);
  } else {
    if (hidden) return 0;
    CornerShades(gHwFrame.walk.cx, gHwFrame.walk.cz, node->shades);
  }
  return EmitTerrainQuad(node, surface, 0);
}

void ResetSurfaceEmitters() { std::fill(std::begin(gSurfaceEmitters), std::end(gSurfaceEmitters), EmitSurfaceCell); }

namespace {

uint32_t EmitPlain(const TerrainCell &cell, uint32_t surface) {
  auto *node = static_cast<QuadNode *>(ArenaWritePosition());
  // The depth has to move before the emitter runs, because the emitter turns these vertices into
  // the drawn quad.
  if (SurfaceIsWater(surface) && !TerrainSurface(surface).hidden) RemapWaterDepth(node->v);
  return gSurfaceEmitters[std::min<uint32_t>(surface, 16)](cell, surface);
}

void SetLayer(TerrainTileNode *n, int slot, uint32_t record) {
  const TerrainSurfaceInfo info = TerrainSurface(record);
  const uint8_t *image = nullptr;
  if (record < uint32_t(kTerrainTextureCount)) {
    const TerrainTextureRecord &r = gTerrainTextures[record];
    // The choice must match DrawTerrainTileNode, which reads the layers as 8-bit texels when
    // terrainFlags is set and as 16-bit texels otherwise. A record past the table leaves the image
    // null.
    const SHAPE *shape = HardwareTextures().terrainFlags != 0 ? r.image : static_cast<const SHAPE *>(r.secondImage);
    if (shape != nullptr) image = shape->data();
  }
  n->texture[slot] = info.textureIndex;
  (slot == 0 ? n->base : slot == 1 ? n->second : n->third) = image;
}

// The patch tile of a cell and, for a mixed water cell, its water part; a
// mask pair the hole does not hold draws the cell plain (plain set).
uint32_t EmitPatchCell(const TerrainCell &, const PatchEntryFields &e, uint32_t surface, TerrainTileNode *&tile,
                       bool &plain) {
  auto *node = static_cast<QuadNode *>(ArenaWritePosition());
  const TraversalState &w = gHwFrame.walk;
  const uint32_t second = StripeRecord(e.second, w.cx);
  const uint32_t third = e.third == 0 ? 0 : StripeRecord(e.third, w.cx);
  const uint32_t records[3] = {surface, second, third};
  const int layers = third ? 3 : 2;
  bool allHidden = true, anyWater = false, anyHidden = false;
  for (int i = 0; i < layers; ++i) {
    const bool hidden = TerrainSurface(records[i]).hidden;
    allHidden = allHidden && hidden;
    anyHidden = anyHidden || hidden;
    anyWater = anyWater || SurfaceIsWater(records[i]);
  }
  // The masks of the pair; a pair past the table or a mask outside the data
  // draws the cell plain.
  const uint32_t *pair = gHoleRenderData.maskTable && e.maskPair < gHoleRenderData.maskPairCount
                             ? gHoleRenderData.maskTable + 2 * size_t(e.maskPair)
                             : nullptr;
  // Pair n takes entries 2n and 2n + 1 of the table, so pair 5 reads 10 and 11. The second entry
  // is looked at just for cells with a third layer.
  const uint8_t *mask2 = pair ? HoleMaskAt(pair[0]) : nullptr;
  const uint8_t *mask3 = pair && third ? HoleMaskAt(pair[1]) : nullptr;
  if (mask2 == nullptr || (third && mask3 == nullptr)) {
    plain = true;
    return EmitPlain(TerrainCell{}, surface);
  }
  // The tile is written over the very bytes that hold the quad, so the quad is copied out before
  // the reset wipes its corners.
  QuadNode quad = *node;
  auto *t = reinterpret_cast<TerrainTileNode *>(node);
  *t = TerrainTileNode{};
  std::memcpy(t->v, quad.v, sizeof quad.v);
  tile = t;
  if (allHidden) return 0;  // written where it stands, never linked
  for (int i = 0; i < layers; ++i) SetLayer(t, i, records[i]);
  t->mask2 = mask2;
  t->mask3 = mask3;
  // The wider of the two diagonals, in pixels across: 54 still gets a 16-texel tile, 55 can get a
  // 64-texel one.
  const float extent = std::max(std::fabs(quad.v[0].x - quad.v[2].x), std::fabs(quad.v[1].x - quad.v[3].x));
  const bool direct = gDisplayKind == 4;
  if (gHwFrame.view && gHwFrame.view->fovMode != 0 && RoundHalfEven(extent) > 54 && !(direct && anyWater))
    t->kind = 6, t->tileSize = 64;
  else
    t->kind = 5, t->tileSize = 16;
  CornerShades(w.cx, w.cz, t->shades);
  const int32_t index = w.cz * gGridWidth + w.cx;
  const float h0 = GridHeight(index), h2 = GridHeight((w.cz + w.step) * gGridWidth + w.cx + w.step);
  // Nearly level corners, such as 10.0 and 10.2, are drawn as one quad; 10.0 and 10.5 are split
  // into two triangles so that the fold shows.
  t->split = std::fabs(h0 - h2) < 0.3f ? 0 : 1;
  // The two low bits stay free for the variants added below, 1 for the water part and 2 for the
  // ground part. Kind 5, shift 0 and index 3 give 20 + 384 with the top bit set, 0x80000194. Kind
  // and shift are included so that sizes and levels do not share a texture.
  t->key = ((uint32_t(t->kind) + uint32_t(w.shift) * 8u) * 4u) | ((uint32_t(index) | 0xFF000000u) << 7);
  t->handler = DrawTerrainTileNode;
  AppendTerrainNode(t);
  gDrawLists.cost += kCostPatch;
  uint32_t written = sizeof(TerrainTileNode);
  if (anyWater || anyHidden) {
    QuadNode *next = NextNode(t, sizeof(TerrainTileNode));
    if (!gHwScene.keyPassPending) NoteKeyWater(quad.v, 4);
    if (!gHwScene.keyPassPending && !gHwScene.waterPlane && !anyHidden) {
      if (FitsFrom(next, sizeof(TerrainTileNode))) {
        // The copy is taken while the tile still has all its layers; the ground tile loses its
        // water layers further down, so this order matters.
        auto *water = reinterpret_cast<TerrainTileNode *>(next);
        *water = *t;
        water->composite = 1;
        water->key = t->key + 1;
        for (int i = 0; i < layers; ++i)
          if (!SurfaceIsWater(records[i])) SetLayer(water, i, kTexBlank);
        RemapWaterDepth(water->v);
        if (gHwFrame.animatedWater) {
          QuadNode shaded{};
          std::memcpy(shaded.v, water->v, sizeof shaded.v);
          ShadeAnimatedWater(&shaded);
          std::memcpy(water->shades, shaded.shades, 4);
        }
        AppendTerrainNode(water);
        gDrawLists.cost += kCostPatch;
        written += ((sizeof(TerrainTileNode) + 7) & ~size_t(7));
      }
    } else if (gHwScene.keyPassPending) {
      if (FitsFrom(next, sizeof(UntexturedQuadNode))) {
        auto *k = reinterpret_cast<UntexturedQuadNode *>(next);
        *k = UntexturedQuadNode{};
        uint8_t o[4], all = 0;
        for (int i = 0; i < 4; ++i) {
          k->v[i] = quad.v[i];
          // Slightly farther away than the tile on the same corners, so the ground part stays in
          // front of the key colour.
          k->v[i].z += 0.00025f;
          k->v[i].colour = 0xFFFF00FFu;
          k->v[i].specular = 0;
          CLIP_outcode(&k->v[i], &o[i]);
          all |= o[i];
        }
        std::memcpy(k->outcodes, o, 4);
        k->clip = all;
        k->handler = DrawUntexturedQuadNode;
        FogOffForWater();
        AppendTerrainNode(k);
        written += ((sizeof(UntexturedQuadNode) + 7) & ~size_t(7));
      }
    }
    // The tile is already linked, but its handler reads it at the flush, so it can still become
    // the ground part here. Its blank layers leave the water open.
    t->composite = 1;
    t->key += 2;
    for (int i = 0; i < layers; ++i)
      if (SurfaceIsWater(records[i]) || TerrainSurface(records[i]).hidden) SetLayer(t, i, kTexBlank);
    if (!gHwFrame.waterSkyDrawn)
      for (const DROVAK_vertex &v : t->v) gHwScene.waterTopY = std::min(gHwScene.waterTopY, v.y);
  }
  return written;
}

// An offset of -1 means full shadow without a mask. That case, and cells smaller than
// gPublishedDetailB, stay untextured, and DrawShadowTileNode darkens them evenly.
void EmitCellShadow(int32_t shadow, float size, const TerrainTileNode *patch, bool pullForward, QuadNode *at,
                    const DROVAK_vertex v[4]) {
  if (!FitsFrom(at, sizeof(ShadowTileNode))) return;
  const uint8_t *mask = shadow == -1 ? nullptr : MaskAtOffset(shadow);
  if (shadow != -1 && mask == nullptr) return;  // an offset outside the data: unshadowed
  auto *n = reinterpret_cast<ShadowTileNode *>(at);
  *n = ShadowTileNode{};
  std::memcpy(n->v, v, sizeof n->v);
  n->mask = mask;
  n->split = patch ? patch->split : 0;
  if (shadow != -1 && size >= float(gPublishedDetailB)) {
    n->maskKind = 1;
    n->textured = 1;
    n->tileSize = 16;
    // The mask's offset in the hole data: the same mask gives the same tile.
    n->key = static_cast<uint32_t>(shadow);
  }
  // The overlay has the same corners as the ground, so it needs a small step towards the viewer to
  // win the depth comparison.
  if (pullForward)
    for (DROVAK_vertex &p : n->v) p.z -= 0.00002f;
  n->handler = DrawShadowTileNode;
  AppendTerrainNode(n);
  gDrawLists.cost += kCostPatch;
  ArenaAdvance(sizeof(ShadowTileNode));
}

}  // namespace

// Expects BuildCellQuad to have put the cell's corners at the write position. The write position
// moves by what was emitted, so a shadow node follows the cell's own nodes.
void EmitCell() {
  auto *node = static_cast<QuadNode *>(ArenaWritePosition());
  if (node == nullptr) return;
  const TraversalState &w = gHwFrame.walk;
  const TerrainCell cell = LevelCell(w.cx, w.cz);
  // The surface word holds the record above its four shade bits: 0x123 is record 0x12 with shade
  // 3.
  const uint32_t surface = StripeRecord(cell.surface >> 4, w.cx);
  ++gHwFrame.cells;
  const uint8_t *entry = cell.patch ? PatchEntry(cell.patch) : nullptr;
  if (entry == nullptr) {  // plain, or a patch number past its table
    ArenaAdvance(EmitPlain(cell, surface));
    return;
  }
  for (const DROVAK_vertex &v : node->v)
    if (v.z <= gHwScene.depthLo) return;
  const PatchEntryFields e = ReadPatch(entry);
  const float size = float(std::max(
      RoundHalfEven(std::max(std::fabs(node->v[0].y - node->v[3].y), std::fabs(node->v[1].y - node->v[2].y))),
      RoundHalfEven(std::max(std::fabs(node->v[0].y - node->v[1].y), std::fabs(node->v[3].y - node->v[2].y)))));
  DROVAK_vertex corners[4];
  // Taken before emitting, because the emitters reuse these bytes and may move water to another
  // depth; the shadow needs the corners as projected.
  std::memcpy(corners, node->v, sizeof corners);
  TerrainTileNode *tile = nullptr;
  if (e.second == 0 || size < float(gPublishedDetailA)) {
    const uint32_t written = EmitPlain(cell, surface);
    ArenaAdvance(written);
    if (TerrainSurface(surface).hidden) return;
  } else {
    bool plain = false;
    ArenaAdvance(EmitPatchCell(cell, e, surface, tile, plain));
    if (plain) return;  // a damaged mask pair: drawn plain, unshadowed
  }
  if (e.shadow != 0) {
    const bool pull = !SurfaceIsWater(surface) && w.suppress == 0;
    EmitCellShadow(e.shadow, size, tile, pull, static_cast<QuadNode *>(ArenaWritePosition()), corners);
  }
}
