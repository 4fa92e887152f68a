// The game's own layer over the drawing library: graphics worlds (a window,
// an optional 16-bit depth window, a palette and the world's rectangle), the
// display world and the page worlds the screens draw into, the dirty
// rectangles presented once per idle turn, rectangle helpers, palettes and
// the 16-bit and depth-buffer pixel routines of the HUD and sprites.
//
// Screens draw into gPageWorlds[gWorkPage], erase from
// gPageWorlds[gBackgroundPage] with JW_CopyWorldRect and report what they
// touched with JW_AddDirtyRect; JW_UpdateScreen copies exactly those
// rectangles to the display. Main thread only.
#pragma once

#include <cstdint>

struct SHAPE;
struct WINDOW;

// A rectangle: left, top, right, bottom; right and bottom exclusive.
struct JW_Rect {
  int32_t left, top, right, bottom;
};

struct JW_Point {
  int32_t x, y;
};

struct JW_GraphicsWorld {
  WINDOW *window;          // for the display world, the display window itself
  WINDOW *depthWindow;     // 16-bit, screen-sized, larger is farther; or null
  uint8_t palette[256][4]; // red, green, blue, unused; 8-bit worlds only
  JW_Rect bounds;
};

using JW_Palette = uint8_t[256][4];

// ---- globals of the layer ----------------------------------------------------------

extern JW_GraphicsWorld gDisplayWorld;
extern JW_GraphicsWorld *gCurrentDisplayWorld;
extern JW_GraphicsWorld gPageWorlds[3];
// Page roles: indices into gPageWorlds (0, 1, 2 at start). The game view
// swaps them; this layer only reads them.
extern int32_t gWorkPage, gSparePage, gBackgroundPage;
extern JW_Palette gDisplayPalette;
// The screen size (800 x 600 x 16 until a display mode is applied).
extern int32_t gScreenWidth, gScreenHeight, gScreenDepth;
extern JW_Rect gScreenRect;
extern const JW_Rect gNullRect;  // -1, -1, -1, -1: no rectangle
extern int32_t gScreenUpdatesEnabled;
extern int32_t gScreenDirty;
extern int32_t gPendingTransition;  // 0, 1 blinds, 2 wipe: run by the next present
// The pixels of the last page depth window made, and their size in bytes.
// Hole-archive mounting may borrow this memory.
extern uint8_t *gDepthScratch;
extern int32_t gDepthScratchSize;
// Set by the scene's animation list while the 3-D view redraws the whole
// screen; dirty rectangles are not collected then.
extern uint8_t gAnimIn3DMode;
// The kind of display the 3-D set-up chose: 1 "tamber", 4 Direct3D and
// "tamber2"; 0 before any set-up.
extern uint8_t gDisplayKind;

enum : int32_t { JW_WORLD_USEDISPLAY = 512 };

// ---- display and worlds ------------------------------------------------------------

// 1 on success, 0 when the display worlds could not be made.
int32_t JW_CreateDisplay(void *window, const JW_Rect *rect, int32_t depth);
// 0 or the first failing status.
int16_t JW_CreateDisplayWorlds(JW_GraphicsWorld *display, const JW_Rect *rect, const JW_Palette palette,
                               int32_t depth, JW_GraphicsWorld *pages, int32_t count);
// 0, or 1 when no window was obtained.
int16_t JW_NewGraphicsWorld(const JW_Rect *rect, int32_t depth, const JW_Palette palette, int32_t flags,
                            JW_GraphicsWorld *world);
int16_t JW_DisposeGraphicsWorld(JW_GraphicsWorld *world);
int16_t JW_DisposeDisplay();
// Disposes the three page worlds and the display world and builds them again
// for the screen rectangle, palette and depth (after a display-mode change).
int16_t JW_RebuildDisplayWorlds();

uint8_t *JW_LockWorldPixels(JW_GraphicsWorld *world, int32_t *width, int32_t *height);
int16_t JW_UnlockWorldPixels(JW_GraphicsWorld *world);
void JW_GetClipSize(const WINDOW *window, int32_t *width, int32_t *height);
void JW_GetImageSize(const WINDOW *window, int32_t *width, int32_t *height);
uint8_t *JW_GetImagePixels(const WINDOW *window);

// ---- palettes (8-bit worlds) -----------------------------------------------------

void JW_SetWorldPalette(JW_GraphicsWorld *world, const JW_Palette palette, int32_t unused);
void JW_SetDisplayPalette(const JW_Palette palette);
void JW_LoadDisplayPalette(int32_t first, int32_t count, const uint8_t (*entries)[4]);
void JW_LoadRemapPalette(int32_t first, int32_t count, const uint8_t (*entries)[4]);
// chunk: first index (u32), count (u32), count 4-byte entries; `size` bounds it.
void JW_MergePalette(const uint8_t *chunk, uint32_t size, JW_Palette palette);
void JW_SetReservedColours(JW_Palette palette);

// ---- copying and presenting --------------------------------------------------------

int16_t JW_CopyWorldRect(JW_GraphicsWorld *destination, const JW_Rect *destinationRect,
                         JW_GraphicsWorld *source, const JW_Rect *sourceRect);
void JW_AddDirtyRect(const JW_Rect *rect);
void JW_UpdateScreen();
void JW_ResetDirtyRects();
void JW_DisableScreenUpdates();
void JW_EnableScreenUpdates();
// The work page's window is selected by the caller; draws onto the display.
void JW_PresentTransition(int32_t mode);

// ---- rectangles ------------------------------------------------------------------

bool JW_PtInRect(int32_t x, int32_t y, const JW_Rect *rect);
JW_Rect *JW_SetRect(JW_Rect *rect, int16_t left, int16_t top, int16_t right, int16_t bottom);
void JW_UnionRect(const JW_Rect *a, const JW_Rect *b, JW_Rect *out);
// The result may be empty and is not normalised.
void JW_IntersectRect(const JW_Rect *a, const JW_Rect *b, JW_Rect *out);

// Takes key-down and key-up messages of the queue window until the key state
// changes; returns the key-down flag.
uint32_t JW_WaitKeyToggle();

// ---- pixel routines --------------------------------------------------------------

// Clipped blocks: (source, source width, source height, x, y, destination,
// destination width, destination height).
void JW_BlitClipped16(const uint16_t *source, int16_t sw, int16_t sh, int16_t x, int16_t y, uint16_t *destination,
                      int16_t dw, int16_t dh);
// 8-bit values into an 8-bit destination; mode 1 skips value 0 (mode 0
// copies every value).
void JW_BlitClipped8(const uint8_t *source, int16_t sw, int16_t sh, int16_t x, int16_t y, uint8_t *destination,
                     int16_t dw, int16_t dh, int32_t mode);
void JW_StampMask16(const uint8_t *mask, int16_t sw, int16_t sh, int16_t x, int16_t y, uint16_t *destination,
                    int16_t dw, int16_t dh, uint16_t colour);
void JW_MarkMaskBits16(const uint8_t *mask, int16_t sw, int16_t sh, int16_t x, int16_t y, uint16_t *destination,
                       int16_t dw, int16_t dh, int32_t set);
void JW_MarkRectCells(uint16_t *cells, const JW_Rect *rect, int32_t rowLength, int32_t set);
// Rectangles with inclusive right and bottom here.
void JW_MarkShapeBits16(const uint8_t *shape8, const JW_Rect *rect8, int32_t rowLength8, uint8_t key,
                        uint16_t *shape16, const JW_Rect *rect16, int32_t rowLength16, int32_t set);
void JW_CopyRows16(const JW_Rect *rect, const uint16_t *source, uint16_t *destination, int32_t rowLength);
void JW_DrawCircle16(uint16_t *buffer, int32_t cx, int32_t cy, int32_t radius, uint16_t colour, int32_t width,
                     int32_t height, int32_t rowLength, const uint16_t *exclusions, int32_t exclusionCount);
uint32_t JW_HalveColour(uint32_t colour, int32_t withAlpha);

// Copies the pixels of the rectangle (clipped to the screen) from the source
// world to the destination only where the depth value is at or above the
// threshold. 0.
int16_t JW_CopyRectByDepth(JW_GraphicsWorld *destination, JW_GraphicsWorld *source, int32_t left, int32_t top,
                           int32_t right, int32_t bottom, const uint16_t *depth, uint16_t threshold);
// The sprites' erase: restores the rectangle from the source page only where
// the depth image lies at or behind the sprite's depth word, so a sprite
// behind nearer objects does not wipe them. The same routine as above.
inline int16_t JW_DrawImageRect16(JW_GraphicsWorld *destination, JW_GraphicsWorld *source, int32_t left,
                                  int32_t top, int32_t right, int32_t bottom, const uint16_t *depth,
                                  uint16_t depthWord) {
  return JW_CopyRectByDepth(destination, source, left, top, right, bottom, depth, depthWord);
}

// ---- the software cursor around the present (gfx/jw/cursor.h) --------------------

void JW_SetBusyCursor(int32_t on);
void JW_DrawCursor();
void JW_EraseCursor();
void JW_ClearCursorSaves();
