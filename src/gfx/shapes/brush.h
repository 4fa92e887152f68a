// Brushes: the game's handle on one drawable image, either a frame handed out
// by a shape file or a single image loaded from a file (a shape file's
// "grfx" image or a BMP picture). A brush records the image's size, anchor
// and home position, where its pixels live (a packed handle, a plain handle,
// or in place inside a loaded shape file), its colour table and how it is
// drawn (opaque, transparent, per-pixel alpha, global alpha).
#pragma once

#include <cstdint>

#include "gfx/cora/shape.h"
#include "gfx/jw/jw_graphics.h"
#include "sys/jw/jw_file.h"
#include "sys/jw/jw_mem.h"

struct Brush {
  uint32_t reserved0;
  int32_t width, height;
  int32_t anchorX, anchorY;
  int32_t homeX, homeY;
  int32_t transparent;  // nonzero: the masked draw instead of the opaque blit
  uint8_t packed;       // kBrushPacked: the image is held packed in packedHandle
  int16_t valid;        // 1 when the record holds an image
  int16_t depth;        // bits per pixel of the image
  JW_Handle packedHandle;
  JW_Handle imageHandle;  // the plain image with its CLUT chained after it
  SHAPE *image;           // while locked, or the frame inside a loaded shape file
  JW_Handle clutHandle;   // a separate colour table
  SHAPE *clut;
  int32_t clutShared;  // clutHandle belongs to someone else
  uint32_t imageRoom;  // bytes readable from image when it lies in a loaded shape file
  int32_t globalAlpha;  // scaled draws blend the whole image with alpha
  int32_t alpha;        // 0 .. 255
};

inline constexpr uint8_t kBrushPacked = 4;

// Brush statuses.
enum : int16_t {
  kBrushOk = 0,
  kBrushNoImage = 1,  // no "grfx" image in the file
  kBrushNoMemory = 2,
  kBrushLockFailed = 4,
  kBrushLoadFailed = 7,
};

// BrushLoad option: unpack a packed image at once.
inline constexpr uint32_t kBrushUnpackNow = 0x20;

void BrushClear(Brush *brush);
// Copies size, anchor and home position from an image header.
void BrushTakeHeader(Brush *brush, const SHAPE *image);
// Loads a brush from a shape file's "grfx" image (with its "!pal" for 8-bit
// images), or from a BMP picture when the name ends in "bmp".
int16_t BrushLoad(Brush *brush, JW_FileSpec *archive, const char *name, uint32_t options, uint32_t unused1,
                  uint32_t unused2, uint32_t handleFlags);
int16_t BrushLock(Brush *brush);
void BrushUnlock(Brush *brush);
void BrushFree(Brush *brush);
int16_t BrushUnpack(Brush *brush, uint32_t handleFlags);
void BrushDropUnpacked(Brush *brush);
// A brush is alpha-capable when it is 32 bits deep, or 8 bits deep with a
// 32-bit CLUT.
bool BrushHasAlpha(const Brush *brush);

// ---- plain draws (world null: the selected window) ---------------------------------
void BrushDraw(Brush *brush, JW_GraphicsWorld *world, int x, int y);
void BrushDrawAt(Brush *brush, JW_GraphicsWorld *world, int left, int top);
void BrushDrawLocked(Brush *brush, JW_GraphicsWorld *world, int left, int top);
void BrushDrawLockUnlock(Brush *brush, JW_GraphicsWorld *world, int left, int top);
void BrushDrawClipped(Brush *brush, JW_GraphicsWorld *world, int x, int y, JW_Rect *outRect,
                      const JW_Rect *clip);

// ---- scaled draws ---------------------------------------------------------------
void BrushDrawScaled(Brush *brush, JW_GraphicsWorld *world, JW_Rect *outRect, int w, int h, int x, int y,
                     const JW_Rect *clip);
void BrushDrawCached(Brush *brush, JW_GraphicsWorld *world, const JW_Rect &clip, int w, int h, int left,
                     int top);
void BrushDrawScaledCore(Brush *brush, JW_GraphicsWorld *world, const JW_Rect &clip, int w, int h, int left,
                         int top);

// ---- depth-occluded scaled draws (the golfer in the software-rendered view) ----------
// depthWindow: the page's 16-bit depth buffer; spriteDepth: the sprite's
// depth value (larger is farther).
void BrushDrawScaledOccluded(Brush *brush, JW_GraphicsWorld *world, JW_Rect *outRect, int w, int h, int x,
                             int y, WINDOW *depthWindow, uint16_t spriteDepth, const JW_Rect *clip);
// The brush is first drawn unscaled into an 8-bit intermediate shape and
// stretched by the 16.16 scale; with stamp set the silhouette is written into
// the depth window afterwards.
void BrushDrawScaledOccludedStamp(Brush *brush, JW_GraphicsWorld *world, JW_Rect *outRect, int x, int y,
                                  WINDOW *depthWindow, uint16_t spriteDepth, const JW_Rect *clip,
                                  int32_t scale, int stamp);
void BrushDrawScaledOccludedStampAlways(Brush *brush, JW_GraphicsWorld *world, JW_Rect *outRect, int w, int h,
                                        int x, int y, WINDOW *depthWindow, uint16_t spriteDepth,
                                        const JW_Rect *clip);

// ---- shared buffers ----------------------------------------------------------------
// Packed sprite frames are unpacked here for drawing; made by the game (an
// 8-bit image of three quarters of the screen plus header and CLUT), 0 until
// then.
extern JW_Handle gGolferCache;
// The scratch shapes of the occluded draws, made for the display mode.
extern WINDOW *gScratchShape8;
extern WINDOW *gScratchShape32;
void BrushInitScratch();
void BrushFreeScratch();
