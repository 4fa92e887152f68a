/*
 * Turns the course objects, pin, golfer, balls and camera markers of one hardware frame into
 * draw-list nodes and object records; the drawing itself is left to each node's handler. During
 * the walk, the line drawers read an octant's object block, sort each entry by its place against
 * the visible run, project it and queue it. After the walk, DrawSceneActors adds the billboards
 * and ball sprites, golfer first because the balls need his depths. Both paths read gHwFrame and
 * gHwScene, so the view, walk state, depth range and rectangle must be set beforehand. A node the
 * arena has no room for is dropped.
 */
#include "scene/hardware/hw_objects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "course/course_grid.h"
#include "course/holes/hole_inf.h"
#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/flow/swing_anims.h"
#include "game/records/golfer_record.h"
#include "scene/anims/golfer_figure.h"
#include "gfx/jw/jw_sprite.h"
#include "scene/anims/ball_anim.h"
#include "scene/anims/flag_anim.h"
#include "scene/anims/golfer_anim.h"
#include "scene/anims/ground_effects.h"
#include "scene/detail_radius.h"
#include "scene/hardware/hw_backend.h"
#include "scene/hardware/hw_draw.h"
#include "scene/hardware/hw_frame.h"
#include "scene/hole_render_data.h"
#include "scene/view.h"
#include "sys/jw/jw_mem.h"

// Replaceable test used by IsObjectShown; when null, only the distance to the ball hides an
// object.
bool (*gInSceneDetailCircle)(int32_t worldX, int32_t worldZ) = InSceneDetailCircle;
// Null until a source is set, and DrawCameraMarker then draws nothing. The source returns false
// when the slot has no marker.
bool (*gCameraMarkerSource)(int32_t slot, Vec3 &base, AnimObject *&marker, int32_t &kind) = nullptr;

namespace {

// World height whose projection gives the golfer's pixel scale. The 2.0f in DrawGolferBillboard's
// height formula is this same length, so the two must change together.
constexpr float kGolferHeadHeight = 2.0f;
// Subtracted from a depth to bring objects and balls slightly nearer than the surface they stand
// on.
constexpr float kActorBias = 0.00002f;
// Indexed by marker kind, together with kMarkerTopHeight: the image height in pixels that
// corresponds to that world height. Both need an entry for each kind that DrawCameraMarker
// accepts.
constexpr float kMarkerImageHeight[3] = {28.0f, 92.0f, 32.0f};
constexpr float kMarkerTopHeight[3] = {0.5f, 1.0f, 0.5f};
constexpr uint32_t kGallery0 = 16, kGallery1 = 31;
// Squared distance in cells, so the radius around the ball is 30 cells.
constexpr int32_t kGalleryHideCells2 = 900;

HardwareFrame &F() { return gHwFrame; }

bool RangeRule() { return gCurrentGame && gCurrentGame->IsRangeGame2() != 0; }

// Reserves arena room, constructs the node with cleared fields and only then advances the arena.
// Returns null when the reservation fails, so callers must test the result before filling it in.
template <class Node>
Node *NewNode() {
  void *at = ArenaReserve(sizeof(Node));
  if (at == nullptr) return nullptr;
  auto *node = new (at) Node{};
  ArenaAdvance(sizeof(Node));
  return node;
}

// Maps a distance to 0..1 of the depth band: 0.5 or less gives 0, 250 gives 0.25, and anything
// beyond 1000 stays at 1, so actors farther than that share one depth.
float BandFraction(float d) { return d <= 0.5f ? 0.0f : d <= 1000.0f ? d / 1000.0f : 1.0f; }

// Only the low byte selects the record, so 0x105 finds record 5. Null when that index is outside
// the table; callers skip such entries.
HoleObject *TypeRecord(uint32_t type) {
  const uint32_t index = type & 0xFF;
  return index < uint32_t(kHoleObjectCount) ? &gHoleObjects[index] : nullptr;
}

// The projection of an entry: its vertex, depth and size in pixels.
struct Projected {
  // k is the number of pixels one world unit covers at this depth; size is the record's height
  // multiplied by it.
  DROVAK_vertex v{};
  float depth = 0.0f, k = 0.0f, size = 0.0f;
};

// False for a hidden object or one at or behind the eye; the depth test must precede the division.
// With focal 500, depth 100 and height 4, k is 5 and size 20 pixels.
bool ProjectEntry(const LineObjectEntry &e, uint32_t type, const HoleObject &record, Projected &out) {
  if (!IsObjectShown(type, e.x, e.z)) return false;
  out.depth = ProjectObjectBase(e.x, e.z, out.v);
  if (out.depth <= 0.0f) return false;
  out.k = F().focal / out.depth;
  out.size = record.height * out.k;
  return true;
}

// Drops what is smaller than minHeight. Within the view distance it also drops an object taller
// than 2 units once it covers more than quarterHeight pixels; low objects and those farther away
// have no upper limit.
bool WantedBySize(const Projected &p, const HoleObject &record, float minHeight) {
  return p.size >= minHeight &&
         (p.depth > F().viewDistance || record.height <= 2.0f || p.size <= F().quarterHeight);
}

// Builds the sprite record from pixel sizes already computed. The record must be an element of
// gHoleObjects, since its position in that table becomes the list id.
void QueueOrdinary(const Projected &p, uint32_t type, HoleObject &record) {
  ObjectSpriteRecord r{};
  r.handler = DrawObjectQuadNode;
  r.base = p.v;
  r.height = p.size;
  r.width = record.ratio * p.size;
  const int32_t imageHeight = ObjectImage(record).height;
  // Scale per image row; an image without height gets 0 instead of a division by zero.
  r.verticalScale = imageHeight > 0 ? record.scale / float(imageHeight) * p.k : 0.0f;
  r.object = &record;
  r.type = type;
  QueueSceneObject(r, uint32_t(&record - gHoleObjects));
}

// The object lines of an octant's block: a table of u32 offsets, one per
// line, each to a u32 count and that many 8-byte entries. Every read is
// bounded by the block.
class ObjectBlock {
 public:
  // Locks the octant's block for the lifetime of this object. A bad octant, a missing block or a
  // failed lock leaves lines_ at 0, so ForEach then visits nothing.
  explicit ObjectBlock(int32_t octant) : handle_(octant >= 0 && octant < 8 ? gOctantBlocks[octant] : 0) {
    if (handle_ == 0) return;
    data_ = static_cast<const uint8_t *>(JW_MemLockHandle(handle_));
    size_ = data_ ? JW_MemGetHandleSize(handle_) : 0;
    // The offset table ends where the first line's data starts, so the first offset gives the line
    // count: an offset of 40 means 10 lines.
    if (size_ >= 4) lines_ = Word(0) / 4;
  }
  // Unlocks only what was locked successfully.
  ~ObjectBlock() {
    if (data_) JW_MemUnlockHandle(handle_);
  }
  // Not copyable, because a second owner would unlock the same handle twice.
  ObjectBlock(const ObjectBlock &) = delete;
  ObjectBlock &operator=(const ObjectBlock &) = delete;

  // The entries of a line (none outside the block).
  template <class Fn>
  void ForEach(int32_t line, Fn fn) const {
    // The sums are done in 64 bits so that a large line number or offset cannot wrap round and
    // pass the test.
    if (line < 0 || uint32_t(line) >= lines_ || uint64_t(line) * 4 + 4 > size_) return;
    const uint32_t at = Word(uint32_t(line) * 4);
    if (uint64_t(at) + 4 > size_) return;
    const uint32_t count = Word(at);
    // Compared by division so the count cannot overflow a product. In a 100-byte block with the
    // line at 40, 56 bytes follow the count, so at most 7 entries are accepted; a larger count
    // drops the whole line.
    if (count > (size_ - at - 4) / 8) return;
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t e = at + 4 + i * 8;
      // An entry is x and z as 16-bit values followed by a 32-bit type.
      LineObjectEntry entry{Half(e), Half(e + 2), Word(e + 4)};
      fn(entry);
    }
  }

 private:
  // Assembled byte by byte, low byte first, so offsets need no alignment. It does no bounds check
  // itself; callers check the range first.
  uint32_t Word(uint32_t at) const {
    return uint32_t(data_[at]) | uint32_t(data_[at + 1]) << 8 | uint32_t(data_[at + 2]) << 16 |
           uint32_t(data_[at + 3]) << 24;
  }
  uint16_t Half(uint32_t at) const { return uint16_t(data_[at] | data_[at + 1] << 8); }

  JW_Handle handle_;
  const uint8_t *data_ = nullptr;
  uint32_t size_ = 0;
  uint32_t lines_ = 0;
};

// The line drawers: c is the coordinate along the line, rising or falling.
void DrawLineObjects(bool alongX, bool rising, int32_t octant, int32_t firstLine, int32_t lines) {
  // Splits a line's entries into three groups: short of the visible run, inside it and past it.
  // Those inside are queued after projection and size tests, while the outer two must also reach
  // into the rectangle sideways.
  const TraversalState &t = F().walk;
  const int32_t step = std::max(t.step, 1);
  const int32_t first = alongX ? t.firstX : t.firstZ;
  int32_t last = alongX ? t.runEndX : t.runEndZ;
  // Without a recorded run end the run lasts to the end of the line. last is exclusive, hence the
  // extra step: rising, with ex 63 and step 4, it becomes 67 and cell 63 still counts as inside.
  if (last < 0) last = (alongX ? t.ex : t.ez) + (rising ? step : -step);
  ObjectBlock block(octant);
  for (int32_t i = 0; i < lines; ++i) {
    block.ForEach(firstLine + i, [&](const LineObjectEntry &e) {
      HoleObject *record = TypeRecord(e.type);
      if (!record) return;
      const int32_t c = alongX ? e.x : e.z;
      // The radii follow the direction of the walk, not the sign of the axis: radiusRight reaches
      // forward into the run from before it, radiusLeft reaches back from beyond its end.
      const int32_t before = record->radiusLeft, after = record->radiusRight;
      if (rising) {
        if (c < first) {
          // One step of slack covers the coarse cell. With first 20, step 2 and radiusRight 3, an
          // object at 15 is still tried and one at 14 is not.
          if (c + after + step >= first) QueueLineObjectBefore(e, e.type, *record);
        } else if (c < last) {
          QueueLineObject(e, e.type, *record);
        } else if (c - before - step < last) {
          QueueLineObjectAfter(e, e.type, *record);
        }
      } else {
        if (c > first) {
          // The mirror of the rising case: with the same numbers, an object at 25 is tried and one
          // at 26 is not.
          if (c - after - step <= first) QueueLineObjectBefore(e, e.type, *record);
        } else if (c > last) {
          QueueLineObject(e, e.type, *record);
        } else if (c + step + before > last) {
          QueueLineObjectAfter(e, e.type, *record);
        }
      }
    });
  }
}

// At a coarse level one walked line spans step grid lines, so the object lines of all of them are
// drawn together, starting at linePosition.
void DrawAtWalk(bool alongX, bool rising) {
  const TraversalState &t = F().walk;
  DrawLineObjects(alongX, rising, t.octant, t.linePosition, std::max(t.step, 1));
}

}  // namespace

// ---- course objects ------------------------------------------------------------------------------

void DrawLineObjectsForward() { DrawAtWalk(true, true); }
void DrawLineObjectsBackward() { DrawAtWalk(true, false); }
void DrawLineObjectsDown() { DrawAtWalk(false, true); }
void DrawLineObjectsUp() { DrawAtWalk(false, false); }

// Octants 2 and 6 compare objects with the run along z, the others along x; 3 to 6 walk with the
// coordinate falling. Any other number draws nothing.
void DrawLineObjectsForOctant(int32_t octant, int32_t firstLine, int32_t lines) {
  switch (octant) {
    case 0: case 1: case 7: DrawLineObjects(true, true, octant, firstLine, lines); break;
    case 3: case 4: case 5: DrawLineObjects(true, false, octant, firstLine, lines); break;
    case 2: DrawLineObjects(false, true, octant, firstLine, lines); break;
    case 6: DrawLineObjects(false, false, octant, firstLine, lines); break;
    default: break;
  }
}

// Only types 16 to 31 can be hidden: inside the detail circle, or within 30 cells of the ball. An
// offset of (30, 0) gives 900 and hides the object, while (31, 0) gives 961 and shows it.
bool IsObjectShown(uint32_t type, int32_t x, int32_t z) {
  const uint32_t t = type & 0xFF;
  if (t < kGallery0 || t > kGallery1) return true;
  if (gInSceneDetailCircle) {
    // Grid cells become coordinates about the grid's middle, with x reversed: at a half width of
    // 128, x 100 becomes 28.
    const auto wx = int32_t(gGridHalfWidth - float(x)), wz = int32_t(float(z) - gGridHalfDepth);
    if (gInSceneDetailCircle(wx, wz)) return false;
  }
  const int32_t dx = x - F().ballCell[0], dz = z - F().ballCell[1];
  return dx * dx + dz * dz > kGalleryHideCells2;
}

// Projects the middle of cell (x, z) at the mean height of its corners. The returned depth is the
// camera depth without the small bias applied to the vertex.
float ProjectObjectBase(int32_t x, int32_t z, DROVAK_vertex &out) {
  float p[3];
  GridCameraPoint(x, z, p[0], p[2]);
  p[0] += F().cellCentre[0];
  p[2] += F().cellCentre[1];
  const float *h = gHoleRenderData.heightsFloat;
  const int32_t w = gGridWidth, d = gGridDepth;
  // Clamps to the grid, so the last column reuses its own height for the missing neighbour;
  // without a height table the ground is 0.
  auto H = [&](int32_t cx, int32_t cz) {
    cx = std::clamp(cx, 0, std::max(w - 1, 0));
    cz = std::clamp(cz, 0, std::max(d - 1, 0));
    return h && w > 0 && d > 0 ? h[size_t(cz) * size_t(w) + size_t(cx)] : 0.0f;
  };
  // The last row has no row behind it, so only its two corners are averaged.
  if (z + 1 >= d)
    p[1] = (H(x, z) + H(x + 1, z)) * 0.5f;
  else
    p[1] = (H(x, z) + H(x + 1, z) + H(x, z + 1) + H(x + 1, z + 1)) * 0.25f;
  // In the near phase, an object within the view distance has its base held down to the clamp
  // height.
  if (!F().walk.farPhase && p[2] <= F().viewDistance && p[1] > F().clampHeight) p[1] = F().clampHeight;
  ProjectToVertex(p, out);
  out.z -= kActorBias;
  return p[2];
}

void QueueSceneObject(const ObjectSpriteRecord &record, uint32_t listId) {
  // Written as a negated comparison so that a depth that is not a number is rejected too.
  if (!(record.base.z > gHwScene.depthLo)) return;
  if (HardwareTextures().objectFlags == 0) {
    // Unbatched object textures: the sprite is a node of its own, drawn in
    // the terrain's order.
    auto *node = NewNode<ObjectQuadNode>();
    if (node == nullptr) return;
    static_cast<ObjectSpriteRecord &>(*node) = record;
    node->handler = DrawObjectQuadNode;
    node->kind = uint8_t(record.type);
    AppendTerrainNode(node);
    return;
  }
  uint32_t id = listId;
  // An object with an alias joins the alias's list: if record 7 has alias 9, it is queued under 9.
  // Only one step is followed, and 0 means no alias.
  if (id < uint32_t(kHoleObjectCount) && gHoleObjects[id].alias != 0) id = gHoleObjects[id].alias;
  QueueObjectRecord(record, id);
}

// Queues an object inside the visible run. The pin is special: it may be skipped away from the cup
// cell, replaced by the flagless pin, or turned into a flag node that bypasses the size test.
void QueueLineObject(const LineObjectEntry &entry, uint32_t type, HoleObject &record) {
  Projected p;
  if (!ProjectEntry(entry, type, record, p)) return;
  float minHeight = F().minObjectHeight;
  HoleObject *drawn = &record;
  if ((type & 0xFF) == kPinObjectType) {
    // Cells are numbered row by row: with a grid width of 256, x 5 and z 2 give cell 517.
    const bool cupCell = uint32_t(entry.z) * uint32_t(gGridWidth) + entry.x == BankPinCell();
    const bool flagView = F().viewKind == 0 || F().viewKind == 1;
    FlagAnim &flag = F().inset ? gInsetFlagAnim : gFlagAnim;
    if (gCurrentGame && gCurrentGame->IsNotRangeGame1()) {
      if (!cupCell) return;
    } else {
      if (gCurrentGame && gCurrentGame->IsDrivingRange() && !cupCell) return;
      if (gCurrentPlayer && gCurrentPlayer->IsBallOnGreenOrFringe() && flagView) {
        // With the ball on the green or fringe, the flagless record replaces the pin and the
        // minimum size is lifted so it stays visible at any distance. Its size must be recomputed
        // from the new height; the reduced depth affects only the view-distance test in
        // WantedBySize, as the vertex is already projected.
        drawn = &gHoleObjects[kFlaglessPinType];
        minHeight = 0.0f;
        p.size = drawn->height * p.k;
        p.depth -= 1.0f;
        flag.Detach();
      } else {
        auto *node = NewNode<FlagNode>();
        if (node == nullptr) return;
        node->handler = DrawFlagNode;
        node->x = p.v.x, node->y = p.v.y, node->depth = p.v.z;
        node->height = p.size;
        node->scale = record.scale * p.k;
        // A record without a ratio gets a width of one pixel.
        node->width = record.ratio != 0.0f ? record.ratio * p.size : 1.0f;
        AppendTerrainNode(node);
        gDrawLists.cost += kCostFlag;
        ViewProjection *view = F().view;
        if (view) {
          // The pin's screen position and depth word are left in the view for use after this
          // frame's queueing.
          view->pinX = int32_t(std::lround(p.v.x));
          view->pinTopY = int32_t(std::lround(p.v.y - p.size));
          const int32_t mode = F().inset ? 3 : 1;
          int32_t word = DistanceToZ16(p.depth - 1.0f, mode);
          // Outside the inset a nonzero depth word gets its top bit set, so 0x1234 becomes 0x9234;
          // zero stays zero.
          if (!F().inset && word != 0) word |= 0x8000;
          view->pinDepth = uint16_t(word);
          if (F().viewKind == 0) flag.SetView(view);
        }
        return;
      }
    }
  }
  // The type is taken from the record actually drawn, so a replaced pin is queued as the flagless
  // one.
  if (WantedBySize(p, *drawn, minHeight)) QueueOrdinary(p, uint32_t(drawn - gHoleObjects), *drawn);
}

// For an object short of the run: queued only if its right edge reaches the rectangle. With base x
// -10, width 40 and the anchor at half the image, the right edge is 10, which passes a left limit
// of 0.
void QueueLineObjectBefore(const LineObjectEntry &entry, uint32_t type, HoleObject &record) {
  Projected p;
  if (!ProjectEntry(entry, type, record, p) || !WantedBySize(p, record, F().minObjectHeight)) return;
  const Brush &image = ObjectImage(record);
  // The anchor is scaled by the image width, so an empty image must leave before the division.
  if (image.width <= 0) return;
  const float width = record.ratio * p.size;
  const float right = p.v.x + width * float(image.width - image.anchorX) / float(image.width);
  if (right >= gHwScene.rectF[0]) QueueOrdinary(p, type, record);
}

// The counterpart for an object past the run, tested by its left edge. With base x 650, width 40
// and a centred anchor, that edge is 630 and passes a right limit of 640.
void QueueLineObjectAfter(const LineObjectEntry &entry, uint32_t type, HoleObject &record) {
  Projected p;
  if (!ProjectEntry(entry, type, record, p) || !WantedBySize(p, record, F().minObjectHeight)) return;
  const Brush &image = ObjectImage(record);
  if (image.width <= 0) return;
  const float width = record.ratio * p.size;
  const float left = p.v.x - float(image.anchorX) * width / float(image.width);
  if (left < gHwScene.rectF[1]) QueueOrdinary(p, type, record);
}

// ---- actors ------------------------------------------------------------------------------------------

bool IsPointFarOffRect(float x, float y) {
  const float right = gHwScene.rectF[1], bottom = gHwScene.rectF[3];
  return x < -kFarOffPixels || x > right + kFarOffPixels || y < -kFarOffPixels || y > bottom + kFarOffPixels;
}

// Places a distance in the scene's depth range: with depthLo 0.1 and depthSpan 0.8, distance 250
// gives 0.3.
float ActorBandDepth(float distance) { return gHwScene.depthLo + gHwScene.depthSpan * BandFraction(distance); }

// Brings the golfer's billboard nearer than his feet. From depth 20 the result is 19.5 under the
// range rule, otherwise 17.5, or 15.5 with a putter and 11.5 for the featured golfer putting.
float PulledBillboardDepth(float depth, bool rangeRule, bool putter, bool featured) {
  if (rangeRule) return depth - 0.5f;
  float pulled = depth - 2.5f;
  if (putter) pulled -= featured ? 6.0f : 2.0f;
  return pulled;
}

namespace {

// The node keeps a pointer to the sprite's own brush, so the caller must select the frame first
// and the sprite must outlive the node. Position and size are in pixels, z is already a band
// depth.
void PushBillboard(OverlayAnim &sprite, float x, float y, float z, float width, float height, float scale,
                   uint32_t paletteKind) {
  auto *node = NewNode<BillboardNode>();
  if (node == nullptr) return;
  node->handler = DrawBillboardNode;
  node->file = sprite.bank;
  node->frame = int32_t(sprite.frame);
  node->image = &sprite.sprite.brush;
  node->paletteKind = paletteKind;
  node->x = x, node->y = y, node->depth = z;
  node->width = width, node->height = height;
  node->anchorScale = scale;
  const HardwareTextureSettings textures = HardwareTextures();
  node->format = textures.billboardFormat;
  node->paletted = textures.spritePalette;
  PushFrontNode(node);
}

// A billboard of a brush of its own (no shape file behind it).
void PushBillboardImage(Brush *image, float x, float y, float z, float width, float height, float scale) {
  // As with PushBillboard, the brush is referenced and must last until the node is drawn.
  auto *node = NewNode<BillboardNode>();
  if (node == nullptr) return;
  node->handler = DrawBillboardNode;
  node->file = nullptr;
  node->frame = 1;
  node->image = image;
  node->paletteKind = 0;
  node->x = x, node->y = y, node->depth = z;
  node->width = width, node->height = height;
  node->anchorScale = scale;
  const HardwareTextureSettings textures = HardwareTextures();
  node->format = textures.billboardFormat;
  node->paletted = textures.spritePalette;
  PushFrontNode(node);
}

}  // namespace

void DrawShotSprite(uint32_t second) {
  // The inset uses shot sprites 2 and 3, a frame without pages uses 0 and 1, and any other frame
  // draws none.
  OverlayAnim *s = nullptr;
  if (F().inset)
    s = gShotSprites[second ? 3 : 2];
  else if (F().noPages)
    s = gShotSprites[second ? 1 : 0];
  if (!s || !s->bank || IsPointFarOffRect(s->screenXf, s->screenYf)) return;
  // Selecting the frame comes before the brush's width and height are read; a nonzero result means
  // failure and nothing is queued.
  if (JW_SetSpriteFrame(&s->sprite, int32_t(s->frame), 1) != 0) return;
  // The sprite scale is 16.16 fixed point, so 32768 is one half.
  const float scale = float(s->sprite.scale) / 65536.0f;
  PushBillboard(*s, s->screenXf, s->screenYf, s->depth, float(s->sprite.brush.width) * scale,
                float(s->sprite.brush.height) * scale, scale, 0);
  gDrawLists.cost += kCostBillboard;
}

void DrawGolferBillboard(uint32_t options, float *outDepth, float *outPulledDepth, uint32_t *outNoGolfer) {
  // The shot sprite is independent of the golfer and is queued even when he is rejected below.
  DrawShotSprite(options & 4);
  *outNoGolfer = 1;
  *outDepth = *outPulledDepth = 0.0f;
  GolfPlayer *player = gCurrentPlayer;
  ViewProjection *view = F().view;
  if (!player || !view) return;
  const Vec3 feet = player->record.position;
  const Vec3 head{feet.x, feet.y, feet.z + kGolferHeadHeight};
  ViewPixel P{}, Q{};
  const float depth = ViewWorldToScreen(view, feet, P);
  ViewWorldToScreen(view, head, Q);
  // Screen y grows downward, so feet minus head is positive for an upright golfer.
  const float pixelHeight = float(P.y - Q.y);
  *outDepth = *outPulledDepth = depth;
  if (depth <= 1.0f || IsPointFarOffRect(float(P.x), float(P.y)) || pixelHeight <= 2.0f) return;
  const bool putter = player->record.club == kPutterClub;
  const bool featured = player->record.golferIndex == kFeaturedGolfer;
  const float pulled = PulledBillboardDepth(depth, RangeRule(), putter, featured);
  *outPulledDepth = pulled;
  // Bit 2 selects swing slot 1 and wins over bit 4, which selects slot 0. Only bit 2 clears
  // outNoGolfer, which lets DrawBallSprites compare balls with his billboard.
  int slot = -1;
  if (options & 2) {
    slot = 1;
    *outNoGolfer = 0;
  } else if (options & 4) {
    slot = 0;
  }
  // Without a swing the HUD's figure of the player stands at the ball.
  if (slot < 0) {
    GolferFigure figure;
    if (!gGolferFigure || !gGolferFigure(figure) || !figure.image || figure.image->valid != 1) return;
    const float scale = float(figure.scale) / 65536.0f;
    if (!(scale > 0.0f)) return;
    // The figure brings its own screen position and scale; only its depth comes from the player's
    // feet.
    PushBillboardImage(const_cast<Brush *>(figure.image), float(figure.x), float(figure.y), ActorBandDepth(pulled),
                       float(figure.image->width) * scale, float(figure.image->height) * scale, scale);
    gDrawLists.cost += kCostBillboard;
    return;
  }
  auto *anim = dynamic_cast<GolferSwingAnim *>(player->record.golferAnim[slot]);
  const float imageScale = float(player->record.imageScale[slot]) / 65536.0f;
  if (!anim || !anim->bank || imageScale <= 0.0f) return;
  if (JW_SetSpriteFrame(&anim->sprite, int32_t(anim->frame), 1) != 0) return;
  const Brush &image = anim->sprite.brush;
  if (image.height <= 0 || image.width <= 0) return;
  // pixelHeight covers 2 world units, and imageScale is the image's pixels per unit. A 250-pixel
  // image at imageScale 100 with pixelHeight 60 becomes 250 * 60 / 200 = 75 pixels high, a scale
  // of 0.3.
  const float height = float(image.height) * pixelHeight / (2.0f * imageScale);
  const float scale = height / float(image.height);
  PushBillboard(*anim, float(P.x), float(P.y), ActorBandDepth(pulled), float(image.width) * scale, height, scale, 0);
  gDrawLists.cost += kCostBillboard;
}

// Handles each visible ball of the group still in play: a coloured marker for another player's
// ball on green or fringe, otherwise a shadow where allowed and the ball. The golfer's depths
// settle overlap: at shift 0 with feet at 20 and billboard at 17.5, a ball at 19 would sort at
// 18.9, behind him, so it takes 17.5 less the bias.
void DrawBallSprites(float golferDepth, float golferPulledDepth, uint32_t noGolfer) {
  ViewProjection *view = F().view;
  if (!view || !gCurrentGame || !gCurrentGame->playerGroup) return;
  const float shift = float(F().walk.shift);
  for (int i = 0; i < kGroupPlayers; ++i) {
    GolfPlayer *p = gCurrentGame->playerGroup->players[i];
    if (!p) continue;
    const uint32_t flags = p->record.flags;
    if (!(flags & kGolferInUse) || (flags & kGolferOutOfPlay)) continue;
    BallAnim &anim = p->record.ballAnim;
    if (!anim.IsVisible()) continue;
    const Vec3 at = anim.ball.position;
    // The shadow is projected from the terrain below the ball, so it stays on the ground during
    // flight.
    const Vec3 ground{at.x, at.y, TerrainHeightAt(at.x, at.y)};
    const uint32_t surface = anim.ball.surfaceType & 15u;
    // The ball holds the surface as a small number while the constants carry it in their upper
    // four bits, hence the shift.
    const bool marker = (surface == (kSurfGreen >> 4) || surface == (kSurfFringe >> 4)) && p != gCurrentPlayer;
    if (!marker && !BallUsesRoughImages(anim.ball) && gShadowTexture) {
      ViewPointF point{};
      ViewPixel pixel{};
      const float d = ViewWorldToScreen(view, ground, pixel);
      const int32_t size = std::max(BallPixelSize(view, ground, &point, true), 1);
      const JW_Rect r = BallScreenRect(view, point, size, true, nullptr, nullptr);
      if (d > 0.5f && r.left != -1 && !IsPointFarOffRect(float(r.left), float(r.top))) {
        if (auto *node = NewNode<SpriteNode>()) {
          node->handler = DrawSpriteNode;
          node->depth = ActorBandDepth(shift + d - 0.1f) - kActorBias;
          node->colour = 0xFFFFFFFFu;
          node->rect[0] = float(r.left), node->rect[1] = float(r.top);
          node->rect[2] = float(r.right), node->rect[3] = float(r.bottom);
          node->texture = gShadowTexture;
          node->u0 = node->v0 = node->u1 = node->v1 = -1.0f;
          PushFrontNode(node);
        }
      }
    }
    ViewPointF point{};
    ViewPixel pixel{};
    const float d = ViewWorldToScreen(view, at, pixel);
    // A distant ball keeps at least one pixel.
    const int32_t size = std::max(BallPixelSize(view, at, &point, false), 1);
    if (d <= 1.0f) continue;
    float z = ActorBandDepth(shift + d - 0.1f) - kActorBias;
    if (marker) {
      const JW_Rect r = BallScreenRect(view, point, size, false, nullptr, nullptr);
      // A rectangle of four -1 values stands for nothing to draw.
      if (r.left == -1 && r.top == -1 && r.right == -1 && r.bottom == -1) continue;
      if (IsPointFarOffRect(float(r.left), float(r.top))) continue;
      if (auto *node = NewNode<FilledRectNode>()) {
        node->handler = DrawFilledRectNode;
        node->x0 = r.left, node->y0 = r.top, node->x1 = r.right, node->y1 = r.bottom;
        node->depth = z;
        // The colour follows the player's place in the group, so the table needs an entry for each
        // place.
        node->colour = kMarkerColours[i];
        PushFrontNode(node);
      }
      continue;
    }
    if (!gBallTexture) continue;
    const bool rough = BallUsesRoughImages(anim.ball);
    JW_Rect sub{};
    const JW_Rect r = BallScreenRect(view, point, size, false, rough ? kRoughPlacements : kBallPlacements, &sub);
    if (IsPointFarOffRect(float(r.left), float(r.top))) continue;
    // A ball nearer than the golfer's feet but behind his pulled billboard
    // shows in front of him.
    if (!noGolfer && d <= golferDepth && shift + d - 0.1f >= golferPulledDepth)
      z = ActorBandDepth(golferPulledDepth) - kActorBias;
    if (auto *node = NewNode<SpriteNode>()) {
      node->handler = DrawSpriteNode;
      node->depth = z;
      node->colour = 0xFFFFFFFFu;
      node->rect[0] = float(r.left), node->rect[1] = float(r.top);
      node->rect[2] = float(r.right), node->rect[3] = float(r.bottom);
      node->texture = gBallTexture;
      node->u0 = float(sub.left), node->v0 = float(sub.top);
      // The sub-rectangle includes its last pixel, so the far texture edge is one more: 0 to 15
      // becomes 0 to 16.
      node->u1 = float(sub.right + 1), node->v1 = float(sub.bottom + 1);
      PushFrontNode(node);
    }
  }
}

// Bit 0x40 asks for slot 1, any other value for slot 0.
void DrawCameraMarker(uint32_t bit) {
  const int32_t slot = bit == 0x40 ? 1 : 0;
  Vec3 base{};
  AnimObject *object = nullptr;
  int32_t kind = 0;
  if (!gCameraMarkerSource || !gCameraMarkerSource(slot, base, object, kind)) return;
  auto *marker = dynamic_cast<OverlayAnim *>(object);
  ViewProjection *view = F().view;
  // The kind indexes the marker tables, so the range check must come before their use.
  if (!marker || !marker->bank || !view || kind < 0 || kind > 2) return;
  ViewPixel P{}, T{};
  const float depth = ViewWorldToScreen(view, base, P);
  if (depth <= 1.0f || IsPointFarOffRect(float(P.x), float(P.y))) return;
  if ((marker->paused && !marker->drawWhilePaused) || marker->IsFinished()) return;
  if (JW_SetSpriteFrame(&marker->sprite, int32_t(marker->frame), 1) != 0) return;
  ViewWorldToScreen(view, Vec3{base.x, base.y, base.z + kMarkerTopHeight[kind]}, T);
  const float h = float(P.y - T.y);
  if (h == 0.0f) return;
  // The projected world height sets the scale: kind 1 spans 1 unit, and if that covers 46 pixels
  // its 92-pixel image is drawn at 0.5. A height of zero has already returned.
  const float scale = h / kMarkerImageHeight[kind];
  const float z = ActorBandDepth(float(F().walk.shift) + depth - 0.5f);
  PushBillboard(*marker, float(P.x), float(P.y), z, float(marker->sprite.brush.width) * scale,
                float(marker->sprite.brush.height) * scale, scale, 4);
  gDrawLists.cost += kCostFlag;
}

// Bits 1, 2 and 4 call for the golfer pass, 8 for the balls and 0x20 for both camera markers. If
// the golfer pass is skipped, noGolfer stays 1 and the balls keep their own depths.
void DrawSceneActors() {
  const uint32_t options = F().options;
  float golferDepth = 0.0f, golferPulled = 0.0f;
  uint32_t noGolfer = 1;
  if (options & 7) DrawGolferBillboard(options, &golferDepth, &golferPulled, &noGolfer);
  if (options & 8) DrawBallSprites(golferDepth, golferPulled, noGolfer);
  if (options & 0x20) {
    DrawCameraMarker(0x20);
    DrawCameraMarker(0x40);
  }
  // Cleared so that a second call queues nothing until new options are set.
  F().options = 0;
}

// Connects both paths to the frame; it has to run before the first walk that should show objects
// or actors.
void InstallHardwareObjectDrawers() {
  gHwActorHooks.drawLineObjects = DrawLineObjectsForOctant;
  gHwActorHooks.drawSceneActors = DrawSceneActors;
}
