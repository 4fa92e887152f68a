// JW_Sprite: the drawing layer's sprite over a shape file. It remembers the
// world it draws into, a position, a 16.16 scale and the current frame (a
// brush pointing into the loaded file); sprites placed in the rendered
// scene also carry the page's depth window and their own depth, so nearer
// scene objects hide them. The game view's flag, ball, overlay and golfer
// animations and the hole map draw through it. Main thread only.
#pragma once

#include <cstdint>

#include "gfx/jw/jw_graphics.h"
#include "gfx/shapes/brush.h"
#include "sys/jw/jw_file.h"

class ShapeFile;

inline constexpr int16_t kSpriteNoFrame = 18;  // a draw without a valid frame

struct JW_Sprite {
  int32_t frame;         // the current frame, from 1
  int32_t scale;         // 16.16; 0x10000 = natural size
  int32_t frameCount;
  JW_GraphicsWorld *world;
  ShapeFile *shapes;
  WINDOW *depthWindow;   // null: an ordinary 2-D sprite
  int32_t frameRate;     // 16.16 frames per second
  Brush brush;           // the current frame, in place in the shape file
  int32_t decoded;       // brush holds the current frame
  JW_Rect lastRect;
  int32_t x, y;          // where the frame's anchor lands
  uint32_t ownerWord;
  int32_t occlusionMode; // depth sprites: every draw also writes the depth
  uint16_t depth;        // larger is farther
  uint8_t ownerByte;
  uint32_t ownerWords[4];
  int32_t stampDepth;    // depth sprites: the two-step occluded draw
};

int16_t JW_LoadShapeFile(JW_FileSpec *folder, const char *name, ShapeFile *shapes);
int16_t JW_UnloadShapeFile(ShapeFile *shapes);

// Fills the record and makes the frame current (decoded); the status of
// that decode.
int16_t JW_Sprite(JW_GraphicsWorld *world, ShapeFile *shapes, int32_t frame, struct JW_Sprite *sprite,
                  int32_t scale, int32_t x, int32_t y, WINDOW *depthWindow, uint16_t depth, uint8_t ownerByte,
                  uint32_t ownerWord, int32_t occlusionMode);
void JW_SetSpriteOptions(struct JW_Sprite *sprite, JW_GraphicsWorld *world, WINDOW *depthWindow,
                         int32_t occlusionMode);
void JW_SetSpritePosition(struct JW_Sprite *sprite, const JW_Point *point);
int16_t JW_GetSpriteFrameCount(const struct JW_Sprite *sprite, int32_t *count);
// Milliseconds per frame as 16.16.
int16_t JW_GetSpriteFrameTime(const struct JW_Sprite *sprite, int32_t *time);
int16_t JW_SetSpriteFrame(struct JW_Sprite *sprite, int32_t frame, int32_t decode);
// An owned copy of a frame in the caller's brush.
int16_t JW_DecodeSpriteFrame(struct JW_Sprite *sprite, int32_t frame, Brush *brush, uint32_t handleFlags);
int16_t JW_DrawSprite(struct JW_Sprite *sprite, JW_Rect *outRect);
int16_t JW_DrawSpriteScaled(struct JW_Sprite *sprite, JW_Rect *outRect, const JW_Rect *clip);
