/*
 * Ties a sprite record to a shape file: a frame number is turned into a brush, and the brush is
 * drawn at the sprite's position, at natural size or scaled. JW_Sprite fills the record and
 * fetches the first frame, JW_SetSpriteFrame changes it, and the draw calls use whatever brush is
 * then in place. Each draw that reaches a brush routine leaves the covered area in lastRect. The
 * record points to its world, shape file and depth window without owning them, so they must
 * outlive its use.
 */
#include "gfx/jw/jw_sprite.h"

#include <cstring>

#include "gfx/shapes/shape_file.h"
#include "sys/jw/jw_mem.h"

namespace {
constexpr int32_t kNaturalScale = 0x10000;
constexpr int32_t kDefaultFrameRate = 0xF0000;  // 15.0
// What a scaled draw needs of the shared unpack cache beyond its pixels.
constexpr uint32_t kCacheOverhead = 1056;
}  // namespace

int16_t JW_LoadShapeFile(JW_FileSpec *folder, const char *name, ShapeFile *shapes) {
  return shapes->Load(folder, name, 0);
}

int16_t JW_UnloadShapeFile(ShapeFile *shapes) {
  shapes->Unload();
  return 0;
}

int16_t JW_Sprite(JW_GraphicsWorld *world, ShapeFile *shapes, int32_t frame, struct JW_Sprite *sprite,
                  int32_t scale, int32_t x, int32_t y, WINDOW *depthWindow, uint16_t depth, uint8_t ownerByte,
                  uint32_t ownerWord, int32_t occlusionMode) {
  *sprite = {};
  sprite->scale = scale;
  sprite->frameCount = shapes ? int32_t(shapes->frameCount) : 0;
  sprite->world = world;
  sprite->shapes = shapes;
  sprite->depthWindow = depthWindow;
  sprite->frameRate = shapes ? shapes->frameRate : kDefaultFrameRate;
  BrushClear(&sprite->brush);
  sprite->lastRect = gNullRect;
  sprite->x = x;
  sprite->y = y;
  sprite->ownerWord = ownerWord;
  sprite->occlusionMode = occlusionMode;
  sprite->depth = depth;
  sprite->ownerByte = ownerByte;
  // The reset above left decoded at 0, so this call can't take the shortcut for an unchanged
  // frame.
  const int16_t status = JW_SetSpriteFrame(sprite, frame, 1);
  // The number is kept even if the fetch failed, whereas JW_SetSpriteFrame stores it on success
  // alone.
  sprite->frame = frame;
  return status;
}

void JW_SetSpriteOptions(struct JW_Sprite *sprite, JW_GraphicsWorld *world, WINDOW *depthWindow,
                         int32_t occlusionMode) {
  sprite->world = world;
  sprite->depthWindow = depthWindow;
  sprite->occlusionMode = occlusionMode;
}

void JW_SetSpritePosition(struct JW_Sprite *sprite, const JW_Point *point) {
  sprite->x = point->x;
  sprite->y = point->y;
}

int16_t JW_GetSpriteFrameCount(const struct JW_Sprite *sprite, int32_t *count) {
  *count = sprite->frameCount;
  return 0;
}

// Dividing 1000 shifted by 32 by a 16.16 rate leaves a 16.16 result, and needs 64 bits on the way.
// At 15.0 frames per second it gives 4369066, about 66.67 ms.
int16_t JW_GetSpriteFrameTime(const struct JW_Sprite *sprite, int32_t *time) {
  // A file's rate of 0 or less would divide by nothing: the default is used.
  const int64_t rate = sprite->frameRate > 0 ? sprite->frameRate : kDefaultFrameRate;
  *time = int32_t((int64_t(1000) << 32) / rate);
  return 0;
}

int16_t JW_SetSpriteFrame(struct JW_Sprite *sprite, int32_t frame, int32_t decode) {
  if (sprite->brush.imageHandle != 0 && frame == sprite->frame && sprite->decoded) return 0;
  // Without decoding, just the number changes. Clearing decoded makes a later decoding call for
  // the same frame do the fetch.
  if (!decode) {
    sprite->frame = frame;
    sprite->decoded = 0;
    return 0;
  }
  if (!sprite->shapes) return kShapeFileNoFrame;
  // A brush that owns an unpacked copy gives it back before pointing
  // into the file again.
  if (sprite->brush.imageHandle != 0) BrushFree(&sprite->brush);
  const int16_t status = sprite->shapes->GetFrameBrush(uint32_t(frame), &sprite->brush);
  // After a failed fetch decoded is 0 and the old frame number stays, so asking again tries the
  // file again.
  sprite->decoded = status == 0 ? 1 : 0;
  if (status == 0) sprite->frame = frame;
  return status;
}

// Fills the caller's brush and leaves the sprite's own brush and frame number alone.
int16_t JW_DecodeSpriteFrame(struct JW_Sprite *sprite, int32_t frame, Brush *brush, uint32_t handleFlags) {
  if (!sprite->shapes) return kShapeFileNoFrame;
  return sprite->shapes->GetFrameShape(uint32_t(frame), brush, handleFlags, 1);
}

int16_t JW_DrawSprite(struct JW_Sprite *sprite, JW_Rect *outRect) {
  Brush &b = sprite->brush;
  if (b.valid != 1) return kSpriteNoFrame;
  BrushDraw(&b, sprite->world, sprite->x, sprite->y);
  // The anchor is the point inside the frame that lands on x, y: x = 100, anchorX = 20 and width
  // 50 cover columns 80 up to, but not including, 130.
  const int32_t left = sprite->x - b.anchorX, top = sprite->y - b.anchorY;
  sprite->lastRect = {int16_t(left), int16_t(top), int16_t(left + b.width), int16_t(top + b.height)};
  if (outRect) *outRect = sprite->lastRect;
  return 0;
}

int16_t JW_DrawSpriteScaled(struct JW_Sprite *sprite, JW_Rect *outRect, const JW_Rect *clip) {
  if (sprite->scale == kNaturalScale && !sprite->depthWindow) return JW_DrawSprite(sprite, outRect);
  Brush &b = sprite->brush;
  // Width rounds to nearest while height rounds down: at scale 0x8000 a 5 by 5 frame becomes 3 by
  // 2.
  const int32_t w = int32_t((int64_t(b.width) * sprite->scale + 32768) >> 16);
  const int32_t h = int32_t((int64_t(b.height) * sprite->scale) >> 16);
  const uint32_t cache = gGolferCache ? JW_MemGetHandleSize(gGolferCache) : 0;
  // A frame too big for the cache, or under 2 pixels both ways, is skipped with status 0, leaving
  // lastRect and outRect unchanged. A 100 by 50 result needs 6056 bytes.
  if (int64_t(cache) < int64_t(w) * h + kCacheOverhead || (w < 2 && h < 2)) return 0;
  if (b.valid != 1) return kSpriteNoFrame;
  JW_GraphicsWorld *world = sprite->world;
  if (!sprite->depthWindow) {
    BrushDrawScaled(&b, world, &sprite->lastRect, w, h, sprite->x, sprite->y, clip);
  } else if (sprite->stampDepth) {
    BrushDrawScaledOccludedStamp(&b, world, &sprite->lastRect, sprite->x, sprite->y, sprite->depthWindow,
                                 sprite->depth, clip, sprite->scale, sprite->occlusionMode);
  } else if (sprite->occlusionMode) {
    BrushDrawScaledOccludedStampAlways(&b, world, &sprite->lastRect, w, h, sprite->x, sprite->y,
                                       sprite->depthWindow, sprite->depth, clip);
  } else {
    BrushDrawScaledOccluded(&b, world, &sprite->lastRect, w, h, sprite->x, sprite->y, sprite->depthWindow,
                            sprite->depth, clip);
  }
  if (outRect) *outRect = sprite->lastRect;
  return 0;
}
