// The per-tile object index: for each of the eight traversal orders the
// renderer can draw the hole in, the cells holding a drawable object,
// grouped into the lines of that order and listed in drawing order.
//
// Block layout (little-endian): L u32 byte offsets from the block start, one
// per line; then the L line records, each a u32 entry count n and n entries
// of (u16 column, u16 row, u32 object id).
#pragma once

#include <cstdint>
#include <vector>

#include "course/terrain.h"
#include "sys/jw/jw_mem.h"

extern JW_Handle gOctantBlocks[8];

// Whether an object byte is listed (1-127, not the tee aims 83-86).
bool IsListedObject(uint8_t object);
// Builds block k (0-7) of a cell map of W x D cells.
std::vector<uint8_t> BuildOctantBlock(int k, const TerrainCell *cells, int32_t width, int32_t depth);
// Rebuilds the eight blocks of the current hole: 0, or 2 when memory runs
// out (the blocks after the failed one are not built).
int BuildCourseGrid();
// Disposes the eight blocks.
void FreeCourseGrid();

// Summed counts of the cells whose object byte is 1-127 (tee aims and pin
// flags included, footprints not), so that the ball can ask "any object
// near?" with four reads in place of a scan of the cells around it. Built
// from the current hole by BuildCourseGrid and InstallHole; a hole installed
// since (other cells, size or terrain generation) makes the table stale and
// the question is answered by a scan.
void BuildObjectCellSums();
// The number of such cells in columns c0..c1 and rows r0..r1 (clipped to the
// grid), or -1 when the table does not describe the current hole.
int32_t ObjectCellsIn(int32_t c0, int32_t r0, int32_t c1, int32_t r1);
// Which of the columns c0..c0+31 (and no further than c1) hold such a cell in
// rows r0..r1: bit i for column c0 + i. Every bit is set when the table does
// not describe the current hole, so that a scan reads every column.
uint32_t ObjectColumnsIn(int32_t c0, int32_t r0, int32_t c1, int32_t r1);
