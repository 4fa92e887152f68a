// Depth-buffer routines of the graphics worlds: the sprite code uses them to
// hide the parts of a sprite that lie behind the rendered scene and to write
// a sprite's silhouette into a page's depth buffer.
//
// Each takes an image window and a rectangle in it, and a 16-bit depth
// window and a rectangle in that; the two rectangles correspond pixel for
// pixel from their top-left corners. Each rectangle is clipped to its own
// window's clip, and only the pixels inside both clips are visited. Depth
// values grow with distance.
#pragma once

#include <cstdint>

#include "gfx/jw/jw_graphics.h"

// Where the depth value is below the threshold, the 8-bit mask byte becomes
// value.
void JW_MaskBehindDepth8(WINDOW *mask, const JW_Rect &rect, WINDOW *depth, const JW_Rect &depthRect,
                         uint16_t threshold, uint8_t value);
// Where the 32-bit pixel's alpha byte is nonzero and the depth value is below
// the threshold, the pixel becomes 0.
void JW_CutBehindDepth32(WINDOW *image, const JW_Rect &rect, WINDOW *depth, const JW_Rect &depthRect,
                         uint16_t threshold);
// Where the 32-bit pixel's alpha byte is nonzero, the depth value becomes
// value.
void JW_StampDepth32(WINDOW *image, const JW_Rect &rect, WINDOW *depth, const JW_Rect &depthRect,
                     uint16_t value);
// The overlays' form of the mask: over the source rectangle of the 8-bit
// window and the destination rectangle of the 16-bit one (only read), every
// byte that is not 255 becomes value where the 16-bit pixel under it is
// below the threshold, so nearer terrain hides the overlay.
inline void JW_CopyRect8To16(WINDOW *source8, const JW_Rect *sourceRect, WINDOW *image16, const JW_Rect *destRect,
                             uint16_t threshold, uint8_t value) {
  if (source8 && sourceRect && image16 && destRect)
    JW_MaskBehindDepth8(source8, *sourceRect, image16, *destRect, threshold, value);
}
