// Decoded frames (gfx/movie/mad.h) to the display: each frame is converted to
// the current window's 15, 16 or 32-bit pixels at its own size (mode 0) or
// doubled: mode 1 every second row, mode 2 odd rows averaged, mode 3
// interpolated in both directions. The movie player presents through
// ShowFrame; full-screen pictures call FrameToDisplay directly.
#pragma once

#include <cstdint>

// Rebuilds the conversion tables when the depth differs from the last build.
void FrameConvertTables(int32_t depth);
// Converts one frame word to two pixels of the depth (left, right).
void FramePairToPixels(uint32_t word, int32_t depth, uint32_t *left, uint32_t *right);

// 0 drawn, -1 a mode outside 0-3, -2 a depth other than 15, 16 or 32, or a
// doubled mode on a 32-bit window. x is made even; the picture is clipped to
// the current window's clip rectangle by whole source pixel pairs and rows.
int32_t FrameToDisplay(int32_t x, int32_t y, const uint32_t *frame, int32_t width, int32_t height, int32_t mode);

// The movie rectangle and mode that ShowFrame draws with.
void VideoPresenterOpen(int32_t x, int32_t y, int32_t width, int32_t height, int32_t mode);
// Draws a frame into the display window at the stored rectangle.
void ShowFrame(const uint32_t *frame);
