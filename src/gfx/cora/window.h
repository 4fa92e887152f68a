// Windows and the current window. No draw takes a destination: every draw
// goes into WINDOW_current, and a window becomes the destination by having its
// record copied there. A drawing sequence is WINDOW_set (or WINDOW_display /
// WINDOW_hidden), the draws, then WINDOW_unset.
#pragma once

#include <cstdint>

#include "gfx/cora/shape.h"

enum : uint32_t {
  WINDOW_TAG = 0x57494E44,       // "WIND": a live window
  WINDOW_DEADTAG = 0x57494E6B,   // once destroyed
};

// DROVAK ids: 0 memory, 1 display page, 2 hidden page, 3..254 further
// renderer targets, 255 drawn as memory and never locked.
enum : uint8_t { WINDOW_MEMORY = 0, WINDOW_DISPLAYPAGE = 1, WINDOW_HIDDENPAGE = 2, WINDOW_NOLOCK = 255 };

struct WINDOW {
  uint32_t tag;
  int32_t width;
  int32_t height;
  uint8_t type;          // shape type of the pixels
  uint8_t depth;         // bits per pixel as the type table gives them (15 for 555)
  uint8_t storagedepth;  // bits stored per pixel (16 where depth is 15)
  int8_t pixelshift;     // log2(storage depth) - 3; 1 for 24 bits
  uint8_t drovakid;
  int32_t clipleft, cliptop;      // first column and row that may be written
  int32_t clipright, clipbottom;  // one past the last
  int32_t pitch;                  // bytes from one row to the next
  SHAPE *shape;                   // header describing the same pixels, or null
  uint8_t *pixels;                // row 0, or null while a renderer target is unlocked
};

// What WINDOW_save fills and WINDOW_restore reads: the current window and the
// display-page record.
struct WINDOW_saved {
  WINDOW current;
  WINDOW display;
};

// The destination of every draw.
extern WINDOW WINDOW_current;
// Floating-point copy of the clip set by WINDOW_setclip, for the renderer
// rectangle and line primitives.
extern float WINDOW_fclipleft, WINDOW_fcliptop, WINDOW_fclipright, WINDOW_fclipbottom;

WINDOW *WINDOW_create(int width, int height, int depth, int blockFlags, int report);
WINDOW *WINDOW_make(int width, int height, int depth, int blockFlags);
WINDOW *WINDOW_trycreate(int width, int height, int depth, int blockFlags);
void WINDOW_destroy(WINDOW *w);
int WINDOW_set(WINDOW *w);
int WINDOW_display();
int WINDOW_hidden();
void WINDOW_unset();
WINDOW *WINDOW_getdisplay();
// How often the display page has been locked for drawing: whatever is on
// the screen may have changed since a count taken earlier.
uint32_t WINDOW_displaylocks();
WINDOW *WINDOW_gethidden();
void WINDOW_flip();
void WINDOW_flush();
int WINDOW_lock(WINDOW *w);
void WINDOW_unlock();
WINDOW *WINDOW_clip(WINDOW *w, int left, int top, int right, int bottom);
WINDOW *WINDOW_unclip(WINDOW *w);
void WINDOW_setclip(int left, int top, int right, int bottom);
void WINDOW_resetclip();
void WINDOW_clear(uint32_t colour);
void WINDOW_save(WINDOW_saved *buffer);
void WINDOW_restore(const WINDOW_saved *buffer);
WINDOW *WINDOW_fromshape(SHAPE *shape, int blockFlags);

// Shape type of a locked surface's pixel-format code (top bit ignored).
int WINDOW_typeofformat(uint32_t format);
// Pixel shift of a storage depth: log2(bits) - 3, and 1 for 24 bits.
int WINDOW_pixelshift(int storagedepth);
