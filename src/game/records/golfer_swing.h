// The built-in golfers' swing images on disk, and what the swing sprites
// need of the scene: the projection of a world point to the screen and the
// renderer's sprite depth windows. The images are looked for under the
// program's folder, its "TEMP" folder (golfer files copied from the disc)
// and the game disc (see GolferRecord::LoadSwingImage).
#pragma once

#include <cstdint>

#include "course/vec3.h"

struct Brush;
struct ViewProjection;

// 1 when the golfer's first swing image (pair 0, main view) lies in the
// program's image folder, or with alsoDisc on the game disc. 0 for anything
// outside the table.
int IsGolferInstalled(uint32_t golferIndex, int alsoDisc);
// Frame 1 of swing `id` of a built-in golfer as a brush of its own (the
// golfer figure at the ball). 0, or a file-layer code (7 when the image is
// not on the hard disk).
int16_t LoadSwingFirstFrame(uint32_t golferIndex, uint32_t id, Brush *out);

// The scene's projection of a world point through a view to screen pixels
// (x, y; z the depth). False when the point cannot be projected. Until the
// scene installs one nothing can be scaled.
extern bool (*gViewWorldToScreen)(const ViewProjection *view, const Vec3 &world, Vec3 &screen);

// The renderer's depth windows for sprite keys: with the hardware renderer,
// keys below 32768 inside [lowA, lowB] become lowValue and keys from 32768
// on inside [highA, highB] become highValue. clearsMarkBit: the renderer
// clears bit 0 of every distance depth (then keys only lose bit 0, as with
// the software renderer). Set by the renderer's depth set-up.
struct SpriteDepthWindows {
  uint16_t lowA = 0, lowB = 0, lowValue = 0;
  uint16_t highA = 0, highB = 0, highValue = 0;
  uint8_t clearsMarkBit = 0;
};
extern SpriteDepthWindows gSpriteDepthWindows;

uint16_t RemapSpriteDepth(uint16_t key);
