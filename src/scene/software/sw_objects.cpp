// The software scene's objects, pin, golfer, balls and tracked effects.
#include "scene/software/sw_objects.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "course/course_grid.h"
#include "course/holes/hole_files.h"
#include "course/holes/hole_inf.h"
#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/flow/swing_anims.h"
#include "gfx/jw/jw_sprite.h"
#include "gfx/shapes/shape_file.h"
#include "scene/anims/ball_anim.h"
#include "scene/anims/flag_anim.h"
#include "scene/anims/golfer_anim.h"
#include "scene/anims/golfer_figure.h"
#include "scene/anims/ground_effects.h"
#include "scene/cameras/camera_mover.h"
#include "scene/detail_radius.h"
#include "scene/hardware/hw_objects.h"
#include "scene/hole_render_data.h"
#include "scene/software/sw_cells.h"
#include "scene/software/sw_scene.h"
#include "scene/view.h"
#include "sys/jw/jw_mem.h"
#include "sys/pending.h"

// Turns the map objects, pin, golfer, balls and tracked effects of the scan's lines into draw-list
// entries. Map objects come from a locked octant block, are projected and sized, and wait in the
// colour and depth buffers for three rotations before a batch entry points at them; pins and
// sprites are appended to the lists directly. A frame needs the block locked and the sprite lines
// marked before lines are emitted, and the object buffers flushed at the end so that no record is
// left waiting. Batches point into the buffers, so compacting or resetting must wait until the
// lists have run.
SwObjectBuffer<SwObjectRecord> gSwObjects;
SwObjectBuffer<SwDepthObjectRecord> gSwDepthObjects;
// One byte of kSwMark bits per scan line, rebuilt by SwMarkSpriteLines and read by
// SwEmitLineSprites.
uint8_t *gSwLineMarks = nullptr;
uint32_t gSwLineMarkCount = 0;
// The scan line at which each player's ball is emitted, by player slot; -1 matches no line, so a
// slot left unset draws nothing.
int32_t gSwBallLines[4] = {-1, -1, -1, -1};

namespace {

constexpr int32_t kOne = 65536;
constexpr int32_t kTwoYards = 2 * kOne;
constexpr uint32_t kGallery0 = 16, kGallery1 = 31;
// The tracked effects' heights in the world and in their images, by kind.
constexpr int32_t kEffectTopHeight[3] = {kOne / 2, kOne, kOne / 2};
// Pixels of image that span the world height above: for kind 1, 92 image pixels stand for one
// yard; for kind 0, 28 stand for half a yard.
constexpr int32_t kEffectImageHeight[3] = {28, 92, 32};

SwScene &S() { return gSwScene; }

// ---- the octant's object block ---------------------------------------------------------------------

JW_Handle gBlockHandle = 0;
const uint8_t *gBlock = nullptr;
uint32_t gBlockSize = 0, gBlockLines = 0;

// Assembled byte by byte, low byte first, so the offset needs no alignment. The caller must have
// bounded at + 3.
uint32_t Word(uint32_t at) {
  return uint32_t(gBlock[at]) | uint32_t(gBlock[at + 1]) << 8 | uint32_t(gBlock[at + 2]) << 16 |
         uint32_t(gBlock[at + 3]) << 24;
}
uint16_t Half(uint32_t at) { return uint16_t(gBlock[at] | gBlock[at + 1] << 8); }

// The entries of an object line, each bounded by the block.
template <class Fn>
void ForEachObject(int32_t line, Fn fn) {
  if (gBlock == nullptr || line < 0 || uint32_t(line) >= gBlockLines || uint64_t(line) * 4 + 4 > gBlockSize) return;
  const uint32_t at = Word(uint32_t(line) * 4);
  if (uint64_t(at) + 4 > gBlockSize) return;
  const uint32_t count = Word(at);
  // Dividing the remaining bytes by the 8-byte entry size avoids the overflow that count * 8 could
  // give. A line whose count does not fit is skipped whole.
  if (count > (gBlockSize - at - 4) / 8) return;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t e = at + 4 + i * 8;
    fn(LineObjectEntry{Half(e), Half(e + 2), Word(e + 4)});
  }
}

// ---- placement ----------------------------------------------------------------------------------------

HoleObject *TypeRecord(uint32_t type) {
  // Only the low byte picks the record; the higher bits of a type are ignored.
  const uint32_t index = type & 0xFF;
  return index < uint32_t(kHoleObjectCount) ? &gHoleObjects[index] : nullptr;
}

// The cell centre on the screen, its depth and its projection scale.
struct Placed {
  SwPoint foot{};
  int32_t depth = 0, scale = 0;
};
// Answers false with out untouched when the cell is too near to project, so callers must test it
// before using the placement.
bool PlaceCell(int32_t c, int32_t r, Placed &out) {
  int32_t x, d;
  SwGridPoint(c, r, x, d);
  // Half a cell's diagonal moves the point from the cell's grid corner to its centre.
  x += S().halfDiagX, d += S().halfDiagDepth;
  int64_t h;
  // The last row has no row r + 1 to read, so only the two corners on row r are averaged there.
  if (r + 1 >= gGridDepth)
    h = (int64_t(SwGridHeight(c, r)) + SwGridHeight(c + 1, r)) / 2;
  else
    h = (int64_t(SwGridHeight(c, r)) + SwGridHeight(c + 1, r) + SwGridHeight(c, r + 1) + SwGridHeight(c + 1, r + 1)) / 4;
  // Nothing at or behind half a yard: its scale would be unbounded.
  if (d <= kOne / 2) return false;
  out.foot = SwProjectPoint(x, d, int32_t(h));
  out.depth = d;
  out.scale = SwProjectionScale(d);
  return true;
}

// Both factors are 16.16, so the product has 32 fraction bits; half of one is added to round to
// the nearest pixel. Two yards (131072) at 10 pixels a yard (655360) gives 20. The clamp keeps the
// result fit for the records' 16-bit fields.
int32_t Pixels(int64_t size16, int64_t scale16) {
  return int32_t(std::clamp<int64_t>((size16 * scale16 + (int64_t(1) << 31)) >> 32, 0, INT16_MAX));
}
// The product of two 16.16 values brought back to 16.16 with rounding: 0.5 (32768) by 3.0 (196608)
// gives 98304, which is 1.5.
int32_t Scaled16(int64_t a, int64_t b) { return int32_t(std::clamp<int64_t>((a * b + 0x8000) >> 16, 0, INT32_MAX)); }

int32_t AnchorScale(const HoleObject &record, const Placed &p) { return SwObjectAnchorScale(record, p.depth, p.scale); }

// A non-zero mode prefers the record's second image and falls back to the main one when the record
// has none.
const Brush *ImageFor(HoleObject &record) {
  if (S().mode != 0 && record.second.image != nullptr) return &record.second;
  return &record.main;
}

template <typename Record>
Record *Append(SwObjectBuffer<Record> &buffer) {
  if (buffer.records == nullptr) return nullptr;
  if (buffer.write >= buffer.capacity) {
    // Full of records still waiting: a flush runs the older ones.
    SwFlushScene();
    if (buffer.write >= buffer.capacity) return nullptr;
  }
  // The slot is counted as soon as it is handed out, so the caller must fill it before anything
  // else can rotate or flush the buffers.
  return &buffer.records[buffer.write++];
}

// The colour and depth records share foot, size and image, so the silhouette in the depth image
// covers the same pixels as the object. The colour record is filled in before the depth append,
// which may itself flush.
void AppendObject(const HoleObject &record, const Brush *image, const Placed &p, int32_t width, int32_t height) {
  SwObjectRecord *r = Append(gSwObjects);
  if (r == nullptr) return;
  *r = SwObjectRecord{p.foot.x, p.foot.y, int16_t(width), int16_t(height), AnchorScale(record, p), image};
  ++gSwFrameStats.objects;
  // Without a back page there is no depth image to fill, so only the colour record is kept.
  if (S().back == nullptr) return;
  SwDepthObjectRecord *d = Append(gSwDepthObjects);
  if (d == nullptr) return;
  *d = SwDepthObjectRecord{p.foot.x, p.foot.y, int16_t(width), int16_t(height), image,
                           SwDepthValue(p.depth, S().viewBit)};
}

// Room in a list for one entry, made by a flush when short.
template <typename Entry>
Entry *AppendEntry(SwDrawList &list, SwHandler handler) {
  // One flush and one retry; a null answer means the entry still has no room, and callers then
  // drop it.
  if (Entry *e = SwListAppend<Entry>(list, handler)) return e;
  SwFlushScene();
  return SwListAppend<Entry>(list, handler);
}

bool PinFlagView() { return S().flags8 == 0 || S().flags8 == 1; }

void PlacePin(const LineObjectEntry &e, HoleObject &record, const Placed &p) {
  // Cells are numbered row by row, so the entry's row times the grid width plus its column is
  // compared with the pin's cell.
  const bool cupCell = uint64_t(e.z) * uint64_t(std::max(gGridWidth, 0)) + e.x == BankPinCell();
  // In this case the pin is an ordinary buffered object, drawn at the cup's cell alone; pin
  // entries on other cells are dropped.
  if (gCurrentGame && gCurrentGame->IsNotRangeGame1()) {
    int32_t width, height;
    if (cupCell && SwSizeObject(record, p.depth, p.scale, S().minObjectHeight, width, height)) AppendObject(record, ImageFor(record), p, width, height);
    return;
  }
  if (gCurrentGame && gCurrentGame->IsDrivingRange() && !cupCell) return;
  FlagAnim &flag = S().mode != 0 ? gInsetFlagAnim : gFlagAnim;
  if (gCurrentPlayer && gCurrentPlayer->IsBallOnGreenOrFringe() && PinFlagView()) {
    // On the green the flag comes out: the cup's own image stands there.
    HoleObject &cup = gHoleObjects[kFlaglessPinType];
    flag.Detach();
    const int32_t height = Pixels(cup.heightFixed, p.scale);
    // The width follows from the height by a 16.16 ratio, rounded: height 100 with ratio 16384
    // (0.25) gives 25.
    const int32_t width = int32_t(std::clamp<int64_t>((int64_t(height) * cup.ratioFixed + 0x8000) >> 16, 0, INT16_MAX));
    if (height <= 0 || cup.main.image == nullptr) return;
    if (auto *s = AppendEntry<SwBrushSprite>(gSwMainList, SwDrawBrushSprite)) {
      s->image = &cup.main;
      s->x = p.foot.x, s->y = p.foot.y, s->width = int16_t(width), s->height = int16_t(height);
      ++gSwFrameStats.sprites;
    }
    return;
  }
  const int32_t height = Pixels(record.heightFixed, p.scale);
  int32_t width = int32_t(std::clamp<int64_t>((int64_t(height) * record.ratioFixed + 0x8000) >> 16, 0, INT16_MAX));
  // A distant pin whose width rounds to nothing still gets one pixel.
  if (width == 0) width = 1;
  auto *pin = AppendEntry<SwPinEntry>(gSwMainList, SwDrawPin);
  if (pin == nullptr) return;
  pin->x = p.foot.x, pin->y = p.foot.y, pin->width = int16_t(width), pin->height = int16_t(height);
  pin->anchorScale = AnchorScale(record, p);
  ++gSwFrameStats.pins;
  // One 1/65536 yard nearer than the cell centre that the objects on this cell use for their
  // depth.
  const uint16_t depth = SwDepthValue(p.depth - 1, S().viewBit);
  if (ViewProjection *view = S().view) {
    view->pinX = p.foot.x;
    // The top is measured up from the foot: a foot at y 300 and a height of 80 give 220. The view
    // keeps these values whether or not a flag is attached to it.
    view->pinTopY = p.foot.y - height;
    view->pinDepth = depth;
    if (S().flags8 == 0) flag.SetView(view);
  }
  if (S().back == nullptr) return;
  if (auto *d = AppendEntry<SwDepthPin>(gSwDepthList, SwDrawDepthPin)) {
    d->x = p.foot.x, d->y = p.foot.y, d->height = int16_t(height);
    d->depth = depth;
  }
}

enum class Phase { kBefore, kWhole, kAfter };

// The phase says where the entry lies on its line: in the visible part, or before or after it. The
// cheap tests come first, and the pin branches off before sizing because PlacePin has size rules
// of its own.
void PlaceObject(const LineObjectEntry &e, Phase phase) {
  HoleObject *record = TypeRecord(e.type);
  if (record == nullptr || !SwObjectShown(e.type, e.x, e.z)) return;
  Placed p;
  if (!PlaceCell(e.x, e.z, p)) return;
  if (phase == Phase::kWhole && (e.type & 0xFF) == kPinObjectType) {
    PlacePin(e, *record, p);
    return;
  }
  int32_t width, height;
  if (!SwSizeObject(*record, p.depth, p.scale, S().minObjectHeight, width, height)) return;
  const Brush *image = ImageFor(*record);
  if (phase != Phase::kWhole) {
    // Beside the visible part: drawn only when it reaches into the picture.
    const Brush &own = record->main;
    // The width divides below, so an image without one is dropped first.
    if (own.width <= 0) return;
    if (phase == Phase::kBefore) {
      // Image columns right of the anchor, scaled to the drawn width. With an image 64 wide,
      // anchor 24, drawn width 32 and foot at -10, the right edge is -10 + 40 * 32 / 64 = 10,
      // which reaches a picture starting at 0. The main image is measured even when the second one
      // is drawn.
      const int64_t right = p.foot.x + int64_t(own.width - own.anchorX) * width / own.width;
      if (right < S().rect.left) return;
    } else {
      const int64_t left = p.foot.x - int64_t(own.anchorX) * width / own.width;
      if (left >= S().rect.right) return;
    }
  }
  AppendObject(*record, image, p, width, height);
}

// Batches the records from m3 up to m2. The entry holds a pointer and a count, not copies, so the
// records must stay in place until the list has run. The callers make room in the list first,
// because the marks move on after this even when no entry could be appended.
template <typename Record, typename Batch>
void EmitBatch(SwObjectBuffer<Record> &buffer, SwDrawList &list, SwHandler handler) {
  if (buffer.m2 <= buffer.m3) return;
  auto *batch = SwListAppend<Batch>(list, handler);
  if (batch == nullptr) return;
  batch->count = buffer.m2 - buffer.m3;
  batch->records = buffer.records + buffer.m3;
}

// Ages the waiting records by one step: new ones fall under m1, then m2, and the next rotation
// batches them. With write 10, m1 8, m2 5 and m3 2, records 2 to 4 have just been batched and the
// marks become m1 10, m2 8, m3 5.
template <typename Record>
void Shift(SwObjectBuffer<Record> &b) {
  b.m3 = b.m2, b.m2 = b.m1, b.m1 = b.write;
}

// Drops the records below m3, which are already batched, and slides the rest to the front. The
// regions may overlap, hence memmove, and the marks move by the same amount so each still bounds
// the same records.
template <typename Record>
void Compact(SwObjectBuffer<Record> &b) {
  if (b.records == nullptr || b.m3 == 0) return;
  const uint32_t from = b.m3;
  std::memmove(b.records, b.records + from, size_t(b.write - from) * sizeof(Record));
  b.write -= from, b.m1 -= from, b.m2 -= from, b.m3 = 0;
}

// ---- sprites -------------------------------------------------------------------------------------

int32_t ClampLine(int64_t line) {
  const int64_t last = int64_t(gSwLineMarkCount) - 1;
  return int32_t(std::clamp<int64_t>(line, 0, std::max<int64_t>(last, 0)));
}

// World x runs against the columns: with a half width of 50, x 10 falls in column 40. Points off
// the grid are clamped to its border cells, so they still get a line.
int32_t LineOfPoint(const Vec3 &p) {
  const int32_t c = std::clamp(int32_t(gGridHalfWidth - p.x), 0, std::max(gGridWidth - 1, 0));
  const int32_t r = std::clamp(int32_t(p.y + gGridHalfDepth), 0, std::max(gGridDepth - 1, 0));
  return SwLineIndex(S().octant, c, r);
}

void Mark(int32_t line, uint8_t bits) {
  if (gSwLineMarks && line >= 0 && uint32_t(line) < gSwLineMarkCount) gSwLineMarks[line] |= bits;
}

// The margin is measured outward from 0 on the left and top, and from the picture's edges on the
// right and bottom.
bool FarOff(int32_t x, int32_t y) {
  const int32_t far = int32_t(kFarOffPixels);
  return x < -far || x > S().rect.right + far || y < -far || y > S().rect.bottom + far;
}

bool RangeRule() { return gCurrentGame && gCurrentGame->IsRangeGame2() != 0; }

// The entry keeps the pointer, so the brush must stay alive and on the same frame until the list
// has run. Images without pixels and sizes of zero or less are dropped here, which lets callers
// pass computed sizes unchecked.
void AppendBrush(Brush *image, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (image == nullptr || image->image == nullptr || width <= 0 || height <= 0) return;
  if (auto *s = AppendEntry<SwBrushSprite>(gSwMainList, SwDrawBrushSprite)) {
    s->image = image;
    s->x = int16_t(std::clamp(x, -32768, 32767)), s->y = int16_t(std::clamp(y, -32768, 32767));
    s->width = int16_t(std::min(width, 32767)), s->height = int16_t(std::min(height, 32767));
    ++gSwFrameStats.sprites;
  }
}

// One of the picture-in-picture view's shot sprites at the point it reports.
void ShotSprite(int index) {
  OverlayAnim *s = gShotSprites[index];
  if (s == nullptr || s->bank == nullptr) return;
  const auto x = int32_t(s->screenXf), y = int32_t(s->screenYf);
  if (FarOff(x, y)) return;
  // The frame is selected first because the brush size read below is that of the selected frame.
  // The scale is 16.16: a width of 40 at 98304 (1.5) gives 60.
  if (JW_SetSpriteFrame(&s->sprite, int32_t(s->frame), 1) != 0) return;
  const int64_t w = (int64_t(s->sprite.brush.width) * s->sprite.scale) >> 16;
  const int64_t h = (int64_t(s->sprite.brush.height) * s->sprite.scale) >> 16;
  AppendBrush(&s->sprite.brush, x, y, int32_t(std::min<int64_t>(w, INT16_MAX)), int32_t(std::min<int64_t>(h, INT16_MAX)));
}

// Entries are drawn in the order they are appended, so shot sprite 2 lies under the golfer and
// shot sprite 3 over him.
void Golfer(uint8_t bits) {
  GolfPlayer *player = gCurrentPlayer;
  ViewProjection *view = S().view;
  if (S().mode != 0 && (bits & kSwMarkFirstSwing)) ShotSprite(2);
  if (player && view) {
    const Vec3 feet = player->record.position;
    ViewPixel foot{}, top{};
    ViewWorldToScreen(view, feet, foot);
    // The second point is two yards above the feet, so the difference of the two screen rows is
    // the height of two yards in pixels.
    ViewWorldToScreen(view, Vec3{feet.x, feet.y, feet.z + 2.0f}, top);
    // The second swing wins when both are marked; the inset mark by itself leaves -1 and selects
    // the standing figure.
    const int slot = (bits & kSwMarkSecondSwing) ? 1 : (bits & kSwMarkFirstSwing) ? 0 : -1;
    GolferFigure figure;
    if (slot < 0) {
      // With no swing playing the HUD's figure of the player stands at the ball.
      if (gGolferFigure && gGolferFigure(figure) && figure.image && !FarOff(figure.x, figure.y)) {
        const int64_t w = (int64_t(figure.image->width) * figure.scale) >> 16;
        const int64_t h = (int64_t(figure.image->height) * figure.scale) >> 16;
        AppendBrush(const_cast<Brush *>(figure.image), figure.x, figure.y, int32_t(std::min<int64_t>(w, INT16_MAX)),
                    int32_t(std::min<int64_t>(h, INT16_MAX)));
      }
    } else if (!FarOff(foot.x, foot.y)) {
      // The cast gives null for an empty slot or an animation of another type, and no golfer is
      // drawn then.
      auto *anim = dynamic_cast<GolferSwingAnim *>(player->record.golferAnim[slot]);
      const int64_t reference = player->record.imageScale[slot];
      if (anim && anim->bank && reference > 0 && JW_SetSpriteFrame(&anim->sprite, int32_t(anim->frame), 1) == 0) {
        const Brush &image = anim->sprite.brush;
        const int64_t dy = int64_t(foot.y) - top.y;
        if (image.height > 0 && image.width > 0 && dy > 0) {
          // The image height times the pixels per yard (dy / 2), divided by the 16.16 reference
          // scale, as a 16.16 result. An image 120 high with dy 80 and a reference of 60.0 gives
          // 120 * 40 / 60 = 80 pixels.
          const int64_t height16 = (int64_t(image.height) * dy << 32) / (2 * reference);
          const int64_t height = std::min<int64_t>((height16 + 0x8000) >> 16, INT16_MAX);
          const int64_t width = int64_t(image.width) * height / image.height;
          AppendBrush(&anim->sprite.brush, foot.x, foot.y, int32_t(width), int32_t(height));
        }
      }
    }
  }
  if (S().mode != 0 && (bits & kSwMarkSecondSwing)) ShotSprite(3);
}

// The brush is a temporary used to fetch the frame; only its image pointer leaves, or null when
// the bank cannot supply the frame.
SHAPE *BankFrame(int kind, uint32_t frame) {
  ShapeFile &bank = BallBankFile(kind);
  Brush brush{};
  if (bank.frameCount < frame || bank.GetFrameBrush(frame, &brush) != 0) return nullptr;
  return brush.image;
}

// Four times -1 is how the ball animation's rectangles say there is nothing to draw.
bool EmptyRect(const JW_Rect &r) { return r.left == -1 && r.top == -1 && r.right == -1 && r.bottom == -1; }

// Several balls can share the line's single mark, so each slot is compared with the line again.
// Players fill the slots from the front, and the first unused slot ends the loop.
void Balls(int32_t line) {
  ViewProjection *view = S().view;
  if (!view || !gCurrentGame || !gCurrentGame->playerGroup) return;
  for (int i = 0; i < 4; ++i) {
    GolfPlayer *p = gCurrentGame->playerGroup->players[i];
    if (p == nullptr || !(p->record.flags & kGolferInUse)) break;
    if (gSwBallLines[i] != line || (p->record.flags & kGolferOutOfPlay)) continue;
    BallAnim &anim = p->record.ballAnim;
    if (!anim.IsVisible()) continue;
    // The rectangles belong to one view, so they are computed afresh for this one before being
    // read.
    anim.ComputeScreenRects(view, S().mode != 0);
    const JW_Rect ball = anim.ballRect, shadow = anim.shadowRect;
    const bool rough = BallUsesRoughImages(anim.ball);
    const uint32_t surface = anim.ball.surfaceType & 15u;
    // Another player's ball on the green or fringe becomes a coloured bar, without a shadow. The
    // surface constants carry the type in their high bits, hence the shift by 4.
    const bool marker = p != gCurrentPlayer && (surface == (kSurfGreen >> 4) || surface == (kSurfFringe >> 4));
    // The shadow is appended before the ball so that the ball is drawn over it. A ball using the
    // rough images has none.
    if (!rough && !marker && !EmptyRect(shadow) && !FarOff(shadow.left, shadow.top)) {
      const int32_t size = BallPixelSize(view, anim.ball.position, nullptr, true);
      if (SHAPE *image = BankFrame(kBallShadowBank, BallShadowImage(size)))
        if (auto *e = AppendEntry<SwBlendSprite>(gSwMainList, SwDrawBlendSprite)) {
          e->image = image, e->x = int16_t(shadow.left), e->y = int16_t(shadow.top);
          ++gSwFrameStats.sprites;
        }
    }
    if (EmptyRect(ball) || FarOff(ball.left, ball.top)) continue;
    if (marker) {
      if (auto *e = AppendEntry<SwBallMarker>(gSwMainList, SwDrawBallMarker)) {
        e->x = int16_t(ball.left), e->y = int16_t(ball.top);
        // The bar keeps a height of at least 1, since the height is also the size of its pen.
        e->width = int16_t(std::max(ball.right - ball.left, 0)), e->height = int16_t(std::max(ball.bottom - ball.top, 1));
        e->colour = kMarkerColours[i];
        ++gSwFrameStats.sprites;
      }
      continue;
    }
    const int32_t size = std::max(ball.right - ball.left, 1);
    if (SHAPE *image = BankFrame(rough ? kBallRoughBank : kBallBank, BallBankImage(size, rough)))
      if (auto *e = AppendEntry<SwBlendSprite>(gSwMainList, SwDrawBlendSprite)) {
        e->image = image, e->x = int16_t(ball.left), e->y = int16_t(ball.top);
        ++gSwFrameStats.sprites;
      }
  }
}

// Does nothing unless the mover has an effect, a point and a kind for this index; the kind must be
// 0 to 2 because it indexes the two height tables.
void TrackedEffect(int index) {
  ShotCameraMover *mover = gActiveCameraMover;
  ViewProjection *view = S().view;
  if (mover == nullptr || view == nullptr) return;
  auto *effect = dynamic_cast<OverlayAnim *>(mover->GetTrackedEffect(index));
  const Vec3 *point = mover->GetTrackedEffectPoint(index);
  const int32_t kind = mover->GetTrackedEffectKind(index);
  if (effect == nullptr || point == nullptr || effect->bank == nullptr || kind < 0 || kind > 2) return;
  const int32_t imageHeight = kEffectImageHeight[kind];
  if (imageHeight == 0) return;
  if (JW_SetSpriteFrame(&effect->sprite, int32_t(effect->frame), 1) != 0) return;
  ViewPixel foot{}, top{};
  ViewWorldToScreen(view, *point, foot);
  ViewWorldToScreen(view, Vec3{point->x, point->y, point->z + float(kEffectTopHeight[kind]) / 65536.0f}, top);
  if (FarOff(foot.x, foot.y)) return;
  const Brush &image = effect->sprite.brush;
  if (image.height <= 0) return;
  // The frame is scaled by the pixels its world height covers on the screen: for kind 1, a frame
  // 46 high where one yard spans 40 pixels gives 46 * 40 / 92 = 20. A top that is not above the
  // foot gives no positive height, and AppendBrush drops it.
  const int64_t height = int64_t(image.height) * (int64_t(foot.y) - top.y) / imageHeight;
  const int64_t width = int64_t(image.width) * height / image.height;
  AppendBrush(&effect->sprite.brush, foot.x, foot.y, int32_t(std::min<int64_t>(width, INT16_MAX)),
              int32_t(std::min<int64_t>(height, INT16_MAX)));
}

}  // namespace

// ---- placement rules ---------------------------------------------------------------------------------

bool SwObjectShown(uint32_t type, int32_t c, int32_t r) {
  const uint32_t t = type & 0xFF;
  // Types outside 16 to 31 are shown without further tests; those within are hidden inside the
  // detail circle and close to the player's cell.
  if (t < kGallery0 || t > kGallery1) return true;
  if (gInSceneDetailCircle) {
    const auto wx = int32_t(gGridHalfWidth - float(c)), wz = int32_t(float(r) - gGridHalfDepth);
    if (gInSceneDetailCircle(wx, wz)) return false;
  }
  const int64_t dx = int64_t(c) - S().playerCell[0], dz = int64_t(r) - S().playerCell[1];
  // Squared distances are compared, which needs no root; a cell exactly at the limit stays hidden.
  return dx * dx + dz * dz > kSwGalleryHideCells2;
}

bool SwSizeObject(const HoleObject &record, int32_t depth, int32_t scale, int32_t minHeight, int32_t &width,
                  int32_t &height) {
  // The height is written even when the answer is false, but the width only on success, so callers
  // must not use either after a false.
  height = Pixels(record.heightFixed, scale);
  if (height <= 0 || height < minHeight) return false;
  // All three must hold for an object to be dropped: nearer than the view distance, over two yards
  // tall, and higher on the screen than the quarter height.
  if (depth < S().viewDistance && record.heightFixed > kTwoYards && height > S().quarterHeight) return false;
  width = int32_t(std::clamp<int64_t>((int64_t(height) * record.ratioFixed + 0x8000) >> 16, 0, INT16_MAX));
  return true;
}

int32_t SwObjectAnchorScale(const HoleObject &record, int32_t depth, int32_t scale) {
  // An answer of 0 is what makes the handler use the plain stretch, so it is given for anchors
  // below the minimum and for objects at or beyond the plain depth.
  const int32_t anchor = Scaled16(record.scaleFixed, scale);
  return anchor < kSwMinAnchorScale || depth >= kSwPlainObjectDepth ? 0 : anchor;
}

// ---- the object block -----------------------------------------------------------------------------

void SwLockObjectBlock(int32_t octant) {
  // The previous block is released first, so at most one is locked. An octant outside 0 to 7, or
  // one without a block, leaves none, and ForEachObject then visits nothing.
  SwUnlockObjectBlock();
  gBlockHandle = octant >= 0 && octant < 8 ? gOctantBlocks[octant] : 0;
  if (gBlockHandle == 0) return;
  gBlock = static_cast<const uint8_t *>(JW_MemLockHandle(gBlockHandle));
  gBlockSize = gBlock ? JW_MemGetHandleSize(gBlockHandle) : 0;
  // The first line's data follows the offset table, so its offset is the table's size: 400 bytes
  // mean 100 lines.
  gBlockLines = gBlockSize >= 4 ? Word(0) / 4 : 0;
}

void SwUnlockObjectBlock() {
  // The handle is still needed here, so it is cleared afterwards. Calling this with nothing locked
  // is harmless.
  if (gBlock) JW_MemUnlockHandle(gBlockHandle);
  gBlock = nullptr;
  gBlockHandle = 0;
  gBlockSize = gBlockLines = 0;
}

// ---- the buffers ------------------------------------------------------------------------------------

void SwResetObjectBuffers() {
  gSwObjects.write = gSwObjects.m1 = gSwObjects.m2 = gSwObjects.m3 = 0;
  gSwDepthObjects.write = gSwDepthObjects.m1 = gSwDepthObjects.m2 = gSwDepthObjects.m3 = 0;
}

void SwRotateObjectBuffers() {
  EmitBatch<SwObjectRecord, SwObjectBatch>(gSwObjects, gSwMainList, SwDrawObjectBatch);
  Shift(gSwObjects);
  if (S().back == nullptr) return;
  EmitBatch<SwDepthObjectRecord, SwDepthObjectBatch>(gSwDepthObjects, gSwDepthList, SwDrawDepthObjectBatch);
  Shift(gSwDepthObjects);
}

void SwFlushObjectBuffers() {
  // A record appended just now passes m1 on the first rotation, m2 on the second and is batched on
  // the third, so three rotations empty both buffers.
  for (int i = 0; i < 3; ++i) {
    // A batch needs room in its list: a flush makes it.
    if (!SwListReserve(gSwMainList, sizeof(SwObjectBatch)) ||
        (S().back && !SwListReserve(gSwDepthList, sizeof(SwDepthObjectBatch))))
      SwFlushScene();
    SwRotateObjectBuffers();
  }
}

void SwCompactObjectBuffers() {
  Compact(gSwObjects);
  Compact(gSwDepthObjects);
}

bool SwObjectBuffersFull() {
  return gSwObjects.write >= gSwObjects.flushLimit || (S().back && gSwDepthObjects.write >= gSwDepthObjects.flushLimit);
}

void SwEmitLineObjects() {
  SwScene &t = S();
  if (!SwListReserve(gSwMainList, sizeof(SwObjectBatch)) ||
      (t.back && !SwListReserve(gSwDepthList, sizeof(SwDepthObjectBatch))))
    SwFlushScene();
  // Rotating before the new objects are placed makes the count of rotations the same for all
  // objects of one call. It happens even when no new line is due, so waiting records keep moving
  // on.
  SwRotateObjectBuffers();
  const int32_t from = std::max(t.linePosition, t.nextObjectLine), to = t.linePosition + t.step;
  if (to <= from) return;
  t.nextObjectLine = to;
  // c is the coordinate along the line: the column, or the row for the
  // column scans (octants 2 and 6).
  const bool alongRows = t.octant == 2 || t.octant == 6;
  const bool rising = t.octant == 0 || t.octant == 1 || t.octant == 7 || t.octant == 2;
  const int32_t s = t.step;
  const int32_t first = alongRows ? t.firstR : t.firstC;
  int32_t last = alongRows ? t.lastR : t.lastC;
  // A line visible to its end: everything on it lies within.
  if (last < 0) last = rising ? INT32_MAX / 2 : INT32_MIN / 2;
  for (int32_t line = from; line < to; ++line) {
    ForEachObject(line, [&](const LineObjectEntry &e) {
      const HoleObject *record = TypeRecord(e.type);
      if (record == nullptr) return;
      const int64_t c = alongRows ? e.z : e.x;
      const int64_t lr = record->radiusLeft, rr = record->radiusRight;
      if (rising) {
        if (c < first) {
          // An object outside the visible part is kept if its radius plus one step reaches it:
          // with first 20, step 2 and right radius 3, column 15 is placed and 14 is not.
          if (c + rr + s >= first) PlaceObject(e, Phase::kBefore);
        } else if (c < last) {
          PlaceObject(e, Phase::kWhole);
        } else if (c - lr - s < last) {
          PlaceObject(e, Phase::kAfter);
        }
      } else {
        if (c > first) {
          if (c - rr - s <= first) PlaceObject(e, Phase::kBefore);
        } else if (c > last) {
          PlaceObject(e, Phase::kWhole);
        } else if (c + lr + s > last) {
          PlaceObject(e, Phase::kAfter);
        }
      }
    });
  }
}

void SwMarkSpriteLines(uint32_t options) {
  // Old marks and ball lines are cleared first, so sprites of an earlier frame or view cannot
  // reappear.
  if (gSwLineMarks) std::memset(gSwLineMarks, 0, gSwLineMarkCount);
  std::fill(std::begin(gSwBallLines), std::end(gSwBallLines), -1);
  if (gCurrentGame && gCurrentGame->playerGroup)
    for (int i = 0; i < 4; ++i) {
      GolfPlayer *p = gCurrentGame->playerGroup->players[i];
      if (p == nullptr || !(p->record.flags & kGolferInUse)) break;
      // The ball is due one line after its cell's line, clamped so that a ball at the far end of
      // the grid still gets one. The line is stored whatever the options say; they decide only
      // whether it is marked.
      gSwBallLines[i] = ClampLine(int64_t(LineOfPoint(p->record.ballAnim.ball.position)) + 1);
      if (options & (8 | 128)) Mark(gSwBallLines[i], kSwMarkBall);
    }
  if (GolfPlayer *player = gCurrentPlayer) {
    // The golfer is due two lines after his cell's line. With the putter, outside the range rule,
    // it is three, and for the featured golfer five.
    int64_t line = int64_t(LineOfPoint(player->record.position)) + 2;
    if (!RangeRule() && player->record.club == kPutterClub) {
      line += 1;
      if (player->record.golferIndex == kFeaturedGolfer) line += 2;
    }
    const int32_t l = ClampLine(line);
    if (options & 1) Mark(l, kSwMarkInset);
    if (options & 2) Mark(l, kSwMarkSecondSwing);
    if (options & 4) Mark(l, kSwMarkFirstSwing);
  }
  if ((options & 32) && gActiveCameraMover)
    for (int i = 0; i < 2; ++i)
      if (gActiveCameraMover->GetTrackedEffect(i) != nullptr)
        if (const Vec3 *point = gActiveCameraMover->GetTrackedEffectPoint(i))
          Mark(ClampLine(int64_t(LineOfPoint(*point)) + 1), i == 0 ? kSwMarkFirstEffect : kSwMarkSecondEffect);
}

void SwEmitLineSprites(int32_t first, int32_t count) {
  if (gSwLineMarks == nullptr || first < 0) return;
  // The line is counted in 64 bits so that first + count cannot overflow, and lines past the marks
  // are left out.
  for (int64_t line = first; line < int64_t(first) + count && line < int64_t(gSwLineMarkCount); ++line) {
    const uint8_t bits = gSwLineMarks[line];
    if (bits == 0) continue;
    // Golfer, balls and effects are appended in this order, so on one line the later ones are
    // drawn over the earlier.
    if (bits & (kSwMarkInset | kSwMarkSecondSwing | kSwMarkFirstSwing)) Golfer(bits);
    if (bits & kSwMarkBall) Balls(int32_t(line));
    if (bits & kSwMarkFirstEffect)
      TrackedEffect(0);
    else if (bits & kSwMarkSecondEffect)
      TrackedEffect(1);
  }
}
