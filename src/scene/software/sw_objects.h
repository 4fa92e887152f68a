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
