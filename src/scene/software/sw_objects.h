// What stands on the software-drawn hole: the course objects of the
// octant's object block, placed line by line as the scan passes them, and
// the golfer, the balls and the tracked effects, whose lines are marked
// when the frame starts. Objects wait three line ends before they enter the
// lists, so the terrain of the lines just in front of them (which may reach
// up over their feet when coarse) is painted first.
//
// Main thread only; runs inside RenderSceneSoftware (sw_scene.h).
#pragma once

#include <cstdint>

#include "scene/software/sw_lists.h"

// The object records of the main and the depth list: a write position and
// the starts of the records placed at the last three line ends.
template <typename Record>
struct SwObjectBuffer {
  Record *records = nullptr;
  uint32_t capacity = 0, flushLimit = 0;  // records
  uint32_t write = 0, m1 = 0, m2 = 0, m3 = 0;
};
extern SwObjectBuffer<SwObjectRecord> gSwObjects;
extern SwObjectBuffer<SwDepthObjectRecord> gSwDepthObjects;

// The per-line sprite marks: one byte per scan line.
inline constexpr uint8_t kSwMarkInset = 1, kSwMarkSecondSwing = 2, kSwMarkFirstSwing = 4, kSwMarkBall = 8,
                         kSwMarkFirstEffect = 32, kSwMarkSecondEffect = 64;
extern uint8_t *gSwLineMarks;
extern uint32_t gSwLineMarkCount;
// The line of each player's ball (-1: none).
extern int32_t gSwBallLines[4];

// The galleries within this many squared cells of the player are hidden.
inline constexpr int32_t kSwGalleryHideCells2 = 900;
// Anchor scales below 1.1, or objects 40 yards away or more, draw plainly.
inline constexpr int32_t kSwMinAnchorScale = 72089;
inline constexpr int32_t kSwPlainObjectDepth = 0x280001;

// The octant's object block, locked for the frame.
void SwLockObjectBlock(int32_t octant);
void SwUnlockObjectBlock();

struct HoleObject;
// A gallery (types 16-31) in the detail circle or within 30 cells of the
// player is hidden; everything else is shown.
bool SwObjectShown(uint32_t type, int32_t column, int32_t row);
// An object's drawn size at a depth and projection scale (16.16): false
// when it is not drawn (shorter than minHeight, or a large object near the
// eye taller than a quarter of the picture).
bool SwSizeObject(const HoleObject &record, int32_t depth, int32_t scale, int32_t minHeight, int32_t &width,
                  int32_t &height);
// The anchor scale it is drawn with: 0 (the plain stretch) below 1.1 or 40
// yards away and more.
int32_t SwObjectAnchorScale(const HoleObject &record, int32_t depth, int32_t scale);

void SwResetObjectBuffers();
// Emits the records placed three line ends ago as one batch into each list.
void SwRotateObjectBuffers();
void SwFlushObjectBuffers();
// After the lists ran: the records still waiting move to the buffers' start.
void SwCompactObjectBuffers();
bool SwObjectBuffersFull();

// The scenery objects of the current line's object lines.
void SwEmitLineObjects();
void SwMarkSpriteLines(uint32_t options);
// The golfer, ball and tracked-effect entries marked for object lines
// [first, first + count).
void SwEmitLineSprites(int32_t first, int32_t count);
