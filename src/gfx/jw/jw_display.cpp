// The display world, the page worlds, palettes, world copies, dirty
// rectangles and the once-per-turn present.
#include <algorithm>
#include <cstring>

#include "gfx/cora/blit.h"
#include "gfx/cora/convert.h"
#include "gfx/cora/gfx_report.h"
#include "gfx/cora/palette.h"
#include "gfx/cora/window.h"
#include "gfx/jw/cursor.h"
#include "gfx/jw/jw_graphics.h"
#include "gfx/jw/zone.h"
#include "gfx/raster/texpoly.h"
#include "platform/platform.h"
#include "platform/winmsg.h"
#include "sys/appstate.h"
#include "sys/frame_due.h"
#include "sys/jw/jw_error.h"

// Builds the display world and three page worlds, and moves finished pictures from the work page
// to the display. Drawing code changes a page and reports rectangles, which gather in the zone
// list and set gScreenDirty; the next update draws the pointer into the work page, flips the zones
// or runs a pending transition, then takes the pointer out again. Page windows belong to their
// worlds, while the display window is borrowed and is not destroyed here. Palette calls matter for
// 8-bit worlds, and reach the library only through the current display world or a copy between
// worlds. Create the display before drawing, and set the screen globals before a rebuild.
JW_GraphicsWorld gDisplayWorld = {};
JW_GraphicsWorld *gCurrentDisplayWorld = nullptr;
JW_GraphicsWorld gPageWorlds[3] = {};
int32_t gWorkPage = 0, gSparePage = 1, gBackgroundPage = 2;
JW_Palette gDisplayPalette = {};
int32_t gScreenWidth = 800, gScreenHeight = 600, gScreenDepth = 16;
JW_Rect gScreenRect = {0, 0, 800, 600};
const JW_Rect gNullRect = {-1, -1, -1, -1};
int32_t gScreenUpdatesEnabled = 1;
int32_t gScreenDirty = 0;
int32_t gPendingTransition = 0;
// Borrowed from a page's depth window, not owned; it is reset when that window is destroyed.
uint8_t *gDepthScratch = nullptr;
int32_t gDepthScratchSize = 0;
uint8_t gAnimIn3DMode = 0;
uint8_t gDisplayKind = 0;

namespace {

constexpr int kZoneCapacity = 1000;

// The layer's zone clear: the pages keep their picture between frames.
void KeepPicture() {}

WINDOW *DisplayWindow() { return WINDOW_getdisplay(); }

// Leaves the previously selected window selected again, since the set and unset calls bracket the
// clear.
void FillWindow(WINDOW *window, uint32_t colour) {
  if (!window) return;
  WINDOW_set(window);
  WINDOW_clear(colour);
  WINDOW_unset();
}

int WindowDepth(const JW_GraphicsWorld *world) { return world && world->window ? world->window->depth : 0; }

// The display window's shape is what the renderer locked; a memory window
// has its own header.
const SHAPE *WorldShape(const JW_GraphicsWorld *world) {
  return world && world->window ? world->window->shape : nullptr;
}

// Copies the work page's picture onto the display inside one clip rectangle.
void CopyToDisplay(const SHAPE *source, int left, int top, int right, int bottom) {
  // The display must already be selected. The clip alone picks the strip; the picture itself is
  // drawn at its home position, so each strip lands where it belongs.
  WINDOW_setclip(left, top, right, bottom);
  SHAPE_blithome(source);
}

}  // namespace

// ---- display and worlds ------------------------------------------------------------

int32_t JW_CreateDisplay(void *, const JW_Rect *rect, int32_t depth) {
  ZONE_init(KeepPicture, kZoneCapacity);
  gDisplayWorld = JW_GraphicsWorld{};
  // Set before the worlds are made, because JW_SetWorldPalette ignores a world that is not the
  // current display world and an 8-bit display would start without its palette.
  gCurrentDisplayWorld = &gDisplayWorld;
  if (JW_CreateDisplayWorlds(&gDisplayWorld, rect, gDisplayPalette, depth, gPageWorlds, 3) != 0) {
    DebugOutputText("Failed to create display");
    return 0;
  }
  return 1;
}

int16_t JW_CreateDisplayWorlds(JW_GraphicsWorld *display, const JW_Rect *rect, const JW_Palette palette,
                               int32_t depth, JW_GraphicsWorld *pages, int32_t count) {
  // The first failure stops the chain. Worlds made up to then stay in place for the caller to
  // dispose of.
  int16_t status = JW_NewGraphicsWorld(rect, depth, palette, JW_WORLD_USEDISPLAY, display);
  for (int32_t i = 0; i < count && status == 0; ++i) status = JW_NewGraphicsWorld(rect, depth, palette, 0, &pages[i]);
  if (status != 0) return status;
  // The page roles index up to three pages, so a shorter array gets neither clearing nor depth
  // windows.
  if (count < 3) return 0;
  FillWindow(pages[gWorkPage].window, 0);
  FillWindow(pages[gBackgroundPage].window, 0);
  const int width = rect->right - rect->left, height = rect->bottom - rect->top;
  // The background page gets no depth window, so its depthWindow stays null.
  for (int32_t page : {gWorkPage, gSparePage}) {
    WINDOW *depthWindow = WINDOW_make(width, height, 16, GFX_defaultblockflags());
    if (!depthWindow) return 1;
    std::memset(depthWindow->pixels, 0, static_cast<size_t>(depthWindow->pitch) * depthWindow->height);
    pages[page].depthWindow = depthWindow;
  }
  gDepthScratch = nullptr;
  gDepthScratchSize = 0;
  // The last page with a depth window wins: with roles 0, 1, 2 that is page 1. At 800 x 600 and a
  // pitch of 1600 bytes the size is 960000.
  for (int32_t i = 0; i < count; ++i) {
    if (const WINDOW *d = pages[i].depthWindow) {
      gDepthScratch = d->pixels;
      gDepthScratchSize = d->pitch * d->height;
    }
  }
  return 0;
}

int16_t JW_NewGraphicsWorld(const JW_Rect *rect, int32_t depth, const JW_Palette palette, int32_t flags,
                            JW_GraphicsWorld *world) {
  // Releases what the world held before it is overwritten, so the caller must pass a zeroed or
  // valid world, not uninitialised memory.
  JW_DisposeGraphicsWorld(world);
  *world = JW_GraphicsWorld{};
  world->bounds = *rect;
  const int width = rect->right - rect->left, height = rect->bottom - rect->top;
  world->window = (flags & JW_WORLD_USEDISPLAY) ? DisplayWindow()
                                                : WINDOW_make(width, height, depth, GFX_defaultblockflags());
  if (!world->window) return 1;
  WINDOW_clip(world->window, rect->left, rect->top, rect->right, rect->bottom);
  // Each 8-bit world keeps its own palette copy; the call after it loads the colours into the
  // library only when this is the current display world.
  if (depth == 8 && palette) {
    std::memcpy(world->palette, palette, sizeof(JW_Palette));
    JW_SetWorldPalette(world, palette, 0);
  }
  return 0;
}

int16_t JW_DisposeGraphicsWorld(JW_GraphicsWorld *world) {
  // Handles both windows alike and nulls the pointers, so disposing of a world twice does no harm.
  for (WINDOW **w : {&world->window, &world->depthWindow}) {
    if (*w && *w != DisplayWindow()) {
      // Compared before the destroy, while the pixel pointer can still be read; otherwise
      // gDepthScratch would be left pointing at freed memory.
      if (gDepthScratch == (*w)->pixels) {
        gDepthScratch = nullptr;
        gDepthScratchSize = 0;
      }
      WINDOW_destroy(*w);
    }
    *w = nullptr;
  }
  return 0;
}

int16_t JW_DisposeDisplay() {
  ZONE_free();
  for (JW_GraphicsWorld &page : gPageWorlds) JW_DisposeGraphicsWorld(&page);
  JW_DisposeGraphicsWorld(&gDisplayWorld);
  return 0;
}

// Reads gScreenRect and gScreenDepth, so a mode change must store its values there first. Window
// and pixel pointers taken from the old page worlds are dead afterwards.
int16_t JW_RebuildDisplayWorlds() {
  for (JW_GraphicsWorld &page : gPageWorlds) JW_DisposeGraphicsWorld(&page);
  JW_DisposeGraphicsWorld(&gDisplayWorld);
  gDisplayWorld = JW_GraphicsWorld{};
  if (!gCurrentDisplayWorld) gCurrentDisplayWorld = &gDisplayWorld;
  return JW_CreateDisplayWorlds(gCurrentDisplayWorld, &gScreenRect, gDisplayPalette, gScreenDepth, gPageWorlds, 3);
}

uint8_t *JW_LockWorldPixels(JW_GraphicsWorld *world, int32_t *width, int32_t *height) {
  if (!world || !world->window) return nullptr;
  // The size is written only when both pointers are given. No lock is held, and the pixels stay
  // valid as long as the window does.
  if (width && height) JW_GetImageSize(world->window, width, height);
  return JW_GetImagePixels(world->window);
}

int16_t JW_UnlockWorldPixels(JW_GraphicsWorld *world) { return world && world->window ? 0 : 1; }

void JW_GetClipSize(const WINDOW *window, int32_t *width, int32_t *height) {
  if (!window) return;
  *width = window->clipright - window->clipleft;
  *height = window->clipbottom - window->cliptop;
}

void JW_GetImageSize(const WINDOW *window, int32_t *width, int32_t *height) {
  // Without a window or shape the outputs keep their old values, so callers should initialise
  // them.
  if (!window || !window->shape) return;
  *width = window->shape->width();
  *height = window->shape->height();
}

uint8_t *JW_GetImagePixels(const WINDOW *window) {
  return window && window->shape ? window->shape->data() : nullptr;
}

// ---- palettes ----------------------------------------------------------------------

namespace {
// Packs 4-byte entries into red, green, blue triplets for one of the
// library's palette calls.
void HandTriplets(int32_t first, int32_t count, const uint8_t (*entries)[4],
                  void (*take)(int first, int count, const uint8_t *rgb)) {
  if (first < 0 || first > 255 || !entries) return;
  // Cuts the run at entry 255: first 250 with count 10 passes 6 colours. entries[0] belongs to
  // index first, not to index 0, and each entry's fourth byte is dropped.
  count = std::clamp(count, 0, 256 - first);
  uint8_t rgb[256 * 3];
  for (int32_t i = 0; i < count; ++i) std::memcpy(rgb + 3 * i, entries[i], 3);
  take(first, count, rgb);
}
}  // namespace

void JW_SetWorldPalette(JW_GraphicsWorld *world, const JW_Palette palette, int32_t) {
  if (!world || world != gCurrentDisplayWorld || !palette) return;
  // A caller may pass the world's own palette to reload it; copying an array onto itself with
  // memcpy is not allowed.
  if (world->palette != palette) std::memcpy(world->palette, palette, sizeof(JW_Palette));
  WINDOW_set(world->window);
  JW_LoadDisplayPalette(0, 256, world->palette);
  WINDOW_unset();
}

void JW_SetDisplayPalette(const JW_Palette palette) { JW_SetWorldPalette(gCurrentDisplayWorld, palette, 0); }

void JW_LoadDisplayPalette(int32_t first, int32_t count, const uint8_t (*entries)[4]) {
  HandTriplets(first, count, entries, setpalette);
}

void JW_LoadRemapPalette(int32_t first, int32_t count, const uint8_t (*entries)[4]) {
  HandTriplets(first, count, entries, makeremap);
}

void JW_MergePalette(const uint8_t *chunk, uint32_t size, JW_Palette palette) {
  // A chunk too short for its two header words leaves the palette untouched, reserved colours
  // included.
  if (!chunk || size < 8) return;
  uint32_t first, count;
  std::memcpy(&first, chunk, 4);
  std::memcpy(&count, chunk + 4, 4);
  // Entries past the palette or past the chunk are not taken.
  count = std::min({count, first < 256 ? 256 - first : 0u, (size - 8) / 4});
  // With size 24, first 254 and count 10, the limits are 10, 2 and 4, so two entries are copied.
  // When first is 256 or more the count is 0, and index 0 merely keeps the address valid.
  std::memcpy(palette[first < 256 ? first : 0], chunk + 8, count * 4);
  // Comes after the copy because the chunk may have overwritten reserved entries.
  JW_SetReservedColours(palette);
}

void JW_SetReservedColours(JW_Palette palette) {
  // Each row is an index, then red, green and blue: {201, 0, 0, 204} makes entry 201 a blue of
  // 204. The entry's fourth byte is left alone.
  static constexpr uint8_t kReserved[6][4] = {{0, 0, 0, 0},     {193, 0, 0, 0},     {194, 255, 255, 255},
                                              {201, 0, 0, 204}, {206, 176, 220, 196}, {220, 252, 0, 0}};
  for (const auto &r : kReserved) std::memcpy(palette[r[0]], r + 1, 3);
}

// ---- copying and presenting --------------------------------------------------------

int16_t JW_CopyWorldRect(JW_GraphicsWorld *destination, const JW_Rect *destinationRect, JW_GraphicsWorld *source,
                         const JW_Rect *sourceRect) {
  if (!destination || !source || !destination->window || !source->window) return 0;
  const int dd = WindowDepth(destination), sd = WindowDepth(source);
  // The 8-bit side supplies the palette for a depth change. When both sides are 8-bit, the
  // destination's colours are loaded and the source's go to the remap table.
  if (dd > 8 && sd <= 8) {
    JW_LoadDisplayPalette(0, 256, source->palette);
  } else if (dd <= 8 && sd > 8) {
    JW_LoadDisplayPalette(0, 256, destination->palette);
  } else if (dd <= 8 && sd <= 8) {
    JW_LoadDisplayPalette(0, 256, destination->palette);
    JW_LoadRemapPalette(0, 256, source->palette);
  }
  WINDOW_set(destination->window);
  const SHAPE *shape = WorldShape(source);
  const JW_Rect &d = *destinationRect;
  // Equal rectangles mean a copy in place, limited by the clip. Otherwise the picture is drawn as
  // a quad whose corners are inclusive, hence the 1 taken off right and bottom.
  if (shape && std::memcmp(destinationRect, sourceRect, sizeof(JW_Rect)) == 0) {
    WINDOW_setclip(d.left, d.top, d.right, d.bottom);
    SHAPE_blithome(shape);
    WINDOW_resetclip();
  } else if (shape) {
    // The whole source picture is stretched onto the destination rectangle.
    const int32_t corners[8] = {d.left, d.top, d.right - 1, d.top, d.right - 1, d.bottom - 1, d.left, d.bottom - 1};
    // A shape shallower than the screen is drawn through a temporary converted copy, freed right
    // after; if the conversion fails, nothing is drawn.
    if (SHAPE_depth(shape) < gScreenDepth) {
      if (SHAPE *converted = SHAPE_convertdepth(shape, gScreenDepth)) {
        TEXPOLY_drawquad(converted, corners, -1, 0);
        GFX_free(converted);
      }
    } else {
      TEXPOLY_drawquad(shape, corners, -1, 0);
    }
  }
  WINDOW_unset();
  return 0;
}

void JW_AddDirtyRect(const JW_Rect *rect) {
  // Rectangles reported in these states are dropped, not kept for later.
  if (!gScreenUpdatesEnabled || gAnimIn3DMode || !IsAppActive() || !rect) return;
  if (rect->top == -1 && rect->right == -1 && rect->bottom == -1) return;
  // Grows the rectangle by one pixel on each side, within the screen: {10, 20, 30, 40} becomes x
  // 9, y 19, width 22, height 22.
  const int32_t x = std::max(rect->left - 1, 0);
  const int32_t y = std::max(rect->top - 1, 0);
  const int32_t w = std::min(gScreenWidth, rect->right + 1) - x;
  const int32_t h = std::min(gScreenHeight, rect->bottom + 1) - y;
  ZONE_addrect(x, y, w, h);
  gScreenDirty = 1;
}

void JW_UpdateScreen() {
  if (!gScreenUpdatesEnabled) return;
  // Ends the busy cursor even when the update turns out to have nothing to show.
  JW_SetBusyCursor(0);
  // Nothing drawn and the pointer as it was: the display shows it all.
  if (!gScreenDirty && !JW_CursorNeedsDrawing()) return;
  JW_DrawCursor();
  // While the application is inactive the present is skipped and the dirty state stays for a later
  // update.
  if (gScreenDirty && IsAppActive()) {
    WINDOW_set(gPageWorlds[gWorkPage].window);
    if (gPendingTransition) {
      // A transition replaces the zone flip and covers the full screen, whatever rectangles were
      // reported.
      JW_PresentTransition(gPendingTransition);
      gPendingTransition = 0;
    } else {
      ZONE_flip();
    }
    WINDOW_unset();
    JW_ResetDirtyRects();
    // Something moved: a screen that animates draws again at the
    // display's pace (its parts that wait ask for their own time).
    FrameDueSoon();
  }
  // Runs even when nothing was presented, to undo JW_DrawCursor and keep the pointer out of the
  // page's picture.
  JW_EraseCursor();
  JW_CursorShown();
}

void JW_ResetDirtyRects() {
  gScreenDirty = 0;
  gPendingTransition = 0;
  ZONE_reset();
}

// A plain flag, not a counter: one enable undoes any number of disables.
void JW_DisableScreenUpdates() { gScreenUpdatesEnabled = 0; }
void JW_EnableScreenUpdates() { gScreenUpdatesEnabled = 1; }

void JW_PresentTransition(int32_t mode) {
  // Taken before WINDOW_display makes the display current; afterwards WINDOW_current would no
  // longer describe the work page.
  const SHAPE *source = WINDOW_current.shape;
  if (!source) return;
  WINDOW_saved saved;
  if (mode == 1) {
    // Blinds: every eighth row per pass.
    for (int pass = 0; pass < 8; ++pass) {
      WINDOW_save(&saved);
      WINDOW_display();
      // Pass 0 copies rows 0, 8, 16 and so on, pass 1 rows 1, 9, 17; after eight passes each row
      // has been copied once. The sleeps block the thread for about 400 ms.
      for (int row = pass; row < gScreenHeight; row += 8) CopyToDisplay(source, 0, row, gScreenWidth, row + 1);
      WINDOW_restore(&saved);
      PLAT_Sleep(50);
    }
  } else if (mode == 2) {
    // Wipe: strips a tenth of the screen wide, left to right.
    const int strip = std::max(gScreenWidth * 20 / 200, 1);
    for (int x = 0; x < gScreenWidth; x += strip) {
      WINDOW_save(&saved);
      WINDOW_display();
      CopyToDisplay(source, x, 0, std::min(x + strip, gScreenWidth), gScreenHeight);
      WINDOW_restore(&saved);
      PLAT_Sleep(20);
    }
  }
}

// ---- rectangles --------------------------------------------------------------------

bool JW_PtInRect(int32_t x, int32_t y, const JW_Rect *r) {
  // Right and bottom are outside: a rectangle from 0 to 10 holds 9 but not 10.
  return x >= r->left && x < r->right && y >= r->top && y < r->bottom;
}

JW_Rect *JW_SetRect(JW_Rect *rect, int16_t left, int16_t top, int16_t right, int16_t bottom) {
  *rect = {left, top, right, bottom};
  return rect;
}

// Empty rectangles are not skipped: joining {10, 10, 20, 20} with gNullRect gives {-1, -1, 20,
// 20}. The result may be written over either input.
void JW_UnionRect(const JW_Rect *a, const JW_Rect *b, JW_Rect *out) {
  *out = {std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
          std::max(a->bottom, b->bottom)};
}

// Disjoint inputs give crossed edges: {0, 0, 10, 10} and {20, 0, 30, 10} give {20, 0, 10, 10}, so
// test right > left and bottom > top before use.
void JW_IntersectRect(const JW_Rect *a, const JW_Rect *b, JW_Rect *out) {
  *out = {std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
          std::min(a->bottom, b->bottom)};
}

uint32_t JW_WaitKeyToggle() {
  const uint32_t remembered = gKeyDown;
  PlatMsg m;
  // Does not block: it also stops when no key message is queued, returning the unchanged state.
  // Repeated key-downs while the key is held are consumed without ending the loop.
  while (gKeyDown == remembered && PLAT_PeekMessage(&m, gQueueWindow, WM_KEYDOWN, WM_KEYUP, PM_REMOVE))
    gKeyDown = m.message == WM_KEYDOWN ? 1 : 0;
  return gKeyDown;
}
