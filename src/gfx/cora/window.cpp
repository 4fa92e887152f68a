// Windows and the current window.
#include "gfx/cora/window.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "gfx/cora/blit.h"
#include "gfx/cora/display.h"
#include "gfx/cora/gfx_report.h"
#include "gfx/drovak/drovak.h"

// A copy of the window last set, not a reference to it: clip changes made here do not reach the
// source record, and later changes to that record do not show here.
WINDOW WINDOW_current = {};
// Float copies of the clip edges, refreshed by WINDOW_setclip after clamping.
float WINDOW_fclipleft = 0, WINDOW_fcliptop = 0, WINDOW_fclipright = 0, WINDOW_fclipbottom = 0;

namespace {
WINDOW displaypage = {0, 0, 0, 0, 0, 0, 0, WINDOW_DISPLAYPAGE, 0, 0, 640, 480, 0, nullptr, nullptr};
WINDOW hiddenpage = {0, 0, 0, 0, 0, 0, 0, WINDOW_HIDDENPAGE, 0, 0, 640, 480, 0, nullptr, nullptr};
// Non-null while a surface locked by WINDOW_lock is still held; WINDOW_unlock clears it.
DROVAK_lock *lockedsurface = nullptr;
// Created on the first failed lock and reused for later ones.
WINDOW *dummy = nullptr;

constexpr const char *kCreateFile = "\\cora\\cmn\\createw";

bool rendererready() { return DROVAK_loaded(); }
}  // namespace

// The top bit of the format is ignored. An unknown format gives type 0, which has a depth of 0.
int WINDOW_typeofformat(uint32_t format) {
  switch (format & 0x7FFFFFFFu) {
    case 1: return 122;
    case 2: return 123;
    case 3: case 11: return 126;
    case 4: return 120;
    case 5: return 127;
    case 6: return 125;
    case 7: return 109;
    default: return 0;
  }
}

// Gives the shift that turns a pixel column into a byte offset, negative meaning a right shift. At
// 24 bits the shift covers only two of the three bytes: column 5 gives 10, and the full offset of
// 15 needs the column added once more.
int WINDOW_pixelshift(int storagedepth) {
  switch (storagedepth) {
    case 1: return -3;
    case 2: return -2;
    case 4: return -1;
    case 8: return 0;
    case 16: return 1;
    case 24: return 1;
    case 32: return 2;
    default: return 0;
  }
}

// Makes the window, a shape header and the pixels as one block in that order, so a single free
// releases them all. The size limits are checked first, which keeps the byte count within an int.
WINDOW *WINDOW_create(int width, int height, int depth, int blockFlags, int report) {
  if (width < 0 || width > SHAPE_MAXWIDTH || height < 0 || height > SHAPE_MAXHEIGHT) {
    if (report)
      GFX_REPORT(kCreateFile, "WINDOW_create - INVALID WINDOW DIMENSIONS\nrequested: %dx%dx%d maximum: %dx%d\n",
                 width, height, depth, SHAPE_MAXWIDTH, SHAPE_MAXHEIGHT);
    return nullptr;
  }
  if (depth == 0) depth = CORA_displayrequest.defaultdepth ? CORA_displayrequest.defaultdepth : 16;
  int type = SHAPE_typefordepth(depth);
  int bits = SHAPE_typedepth(type);
  if (type == 0) {
    if (report)
      GFX_REPORT(kCreateFile,
                 "WINDOW_create - INVALID DEPTH\nrequested: %dx%dx%d BPP MUST BE 1,4,8,15,16,24,OR 32\n", width,
                 height, depth);
    return nullptr;
  }
  // 15-bit pixels occupy 16 bits, so a row of 5 takes 10 bytes; at 4 bits it is rounded up to 3.
  int storage = bits == 15 ? 16 : bits;
  int rowbytes = int((int64_t(width) * storage + 7) / 8);
  int size = rowbytes * height + int(sizeof(WINDOW)) + SHAPE_HEADERSIZE;
  char name[48];
  std::snprintf(name, sizeof name, "%dx%dx%d", width, height, depth);
  auto *block = static_cast<uint8_t *>(GFX_alloc2(name, size, blockFlags));
  if (!block) {
    GFX_countoutofmemory();
    if (report)
      GFX_REPORT(kCreateFile, "WINDOW_create - OUT OF MEMORY\nrequested: %dx%dx%d bytes: %d available: %d\n",
                 width, height, depth, size, GFX_largestfree());
    return nullptr;
  }
  // Clears the two headers only; the pixels are not initialised here.
  std::memset(block, 0, sizeof(WINDOW) + SHAPE_HEADERSIZE);
  auto *w = reinterpret_cast<WINDOW *>(block);
  // The shape header sits directly before the pixels, so shape->data() and w->pixels are the same
  // address and the window's image can be used as a SHAPE.
  auto *shape = reinterpret_cast<SHAPE *>(block + sizeof(WINDOW));
  w->tag = WINDOW_TAG;
  w->width = width;
  w->height = height;
  w->type = uint8_t(type);
  w->depth = uint8_t(bits);
  w->storagedepth = uint8_t(storage);
  w->pixelshift = int8_t(WINDOW_pixelshift(storage));
  w->drovakid = WINDOW_MEMORY;
  w->clipleft = 0;
  w->cliptop = 0;
  w->clipright = width;
  w->clipbottom = height;
  w->pitch = rowbytes;
  w->shape = shape;
  w->pixels = block + sizeof(WINDOW) + SHAPE_HEADERSIZE;
  shape->settype(uint8_t(type));
  shape->setwidth(width);
  shape->setheight(height);
  return w;
}

WINDOW *WINDOW_make(int width, int height, int depth, int blockFlags) {
  return WINDOW_create(width, height, depth, blockFlags, GFX_reporterrors());
}

WINDOW *WINDOW_trycreate(int width, int height, int depth, int blockFlags) {
  return WINDOW_create(width, height, depth, blockFlags, 0);
}

void WINDOW_destroy(WINDOW *w) {
  if (!w) return;
  // WINDOW_current is a copy, so the shared shape pointer is what shows that this window is the
  // current one. It has to be unset before the free, or the current window would keep pointing
  // into the released block.
  if (w->shape && w->shape == WINDOW_current.shape) WINDOW_unset();
  w->tag = WINDOW_DEADTAG;
  w->type = 0;
  w->depth = 0;
  GFX_free(w);
}

// Releases the held surface, if there is one. The pixel address belongs to the lock, so it is
// erased from the current copy and from the page record it came from.
void WINDOW_unlock() {
  if (!lockedsurface) return;
  if (DROVAK.unlockwindow) DROVAK.unlockwindow(lockedsurface);
  WINDOW_current.pixels = nullptr;
  if (WINDOW_current.drovakid == WINDOW_DISPLAYPAGE) displaypage.pixels = nullptr;
  if (WINDOW_current.drovakid == WINDOW_HIDDENPAGE) hiddenpage.pixels = nullptr;
  lockedsurface = nullptr;
  if (DROVAK.window) DROVAK.window(0);
}

namespace {
std::atomic<uint32_t> gDisplayLocks{0};
}  // namespace

uint32_t WINDOW_displaylocks() { return gDisplayLocks.load(); }

int WINDOW_lock(WINDOW *w) {
  if (!rendererready() || !DROVAK.window || !DROVAK.lockwindow) return 0;
  // Counted before the outcome is known, so a failed attempt on the display page is included.
  if (w->drovakid == WINDOW_DISPLAYPAGE) gDisplayLocks.fetch_add(1);
  DROVAK.window(w->drovakid);
  lockedsurface = DROVAK.lockwindow();
  if (!lockedsurface) return 0;
  const DROVAK_lock &d = *lockedsurface;
  int type = WINDOW_typeofformat(uint32_t(d.format));
  int bits = SHAPE_typedepth(type);
  int storage = bits == 15 ? 16 : bits;
  // The record is rewritten from the surface, so a clip set on a page earlier is replaced by the
  // full surface. On success the lock stays held until WINDOW_unlock.
  w->tag = WINDOW_TAG;
  w->width = d.width;
  w->height = d.height;
  w->type = uint8_t(type);
  w->depth = uint8_t(bits);
  w->storagedepth = uint8_t(storage);
  w->pixelshift = int8_t(WINDOW_pixelshift(storage));
  w->clipleft = 0;
  w->cliptop = 0;
  w->clipright = d.width;
  w->clipbottom = d.height;
  w->pitch = d.pitch;
  w->shape = nullptr;
  w->pixels = static_cast<uint8_t *>(d.pixels);
  return 1;
}

int WINDOW_set(WINDOW *w) {
  // Must come before w is read: if w is the page now locked, this erases its old pixel address and
  // the lock below supplies a new one. It also means at most one surface is held at a time.
  WINDOW_unlock();
  if (!w) {
    // With no window set, size and pixels are zero, but type and depth still follow the display
    // page.
    WINDOW_current = WINDOW{};
    WINDOW_current.type = displaypage.type;
    WINDOW_current.depth = displaypage.depth;
    return 1;
  }
  if (w->drovakid >= 1 && w->drovakid <= 254) {
    if (!WINDOW_lock(w)) {
      // Draws land in an 8 x 8 scratch window until the next WINDOW_set.
      if (!dummy) dummy = WINDOW_create(8, 8, 0, GFX_defaultblockflags(), 0);
      if (dummy)
        WINDOW_current = *dummy;
      else
        WINDOW_current = WINDOW{};
      return 0;
    }
  }
  WINDOW_current = *w;
  return 1;
}

int WINDOW_display() { return WINDOW_set(&displaypage); }
int WINDOW_hidden() { return WINDOW_set(&hiddenpage); }
void WINDOW_unset() { WINDOW_set(nullptr); }
WINDOW *WINDOW_getdisplay() { return &displaypage; }
WINDOW *WINDOW_gethidden() { return &hiddenpage; }

void WINDOW_flip() {
  // Any held surface is released before the pages are flipped; its pixel address is gone
  // afterwards.
  WINDOW_unlock();
  if (rendererready() && DROVAK.pageflip) DROVAK.pageflip();
}

void WINDOW_flush() {
  if (rendererready() && DROVAK.flushwindow) DROVAK.flushwindow();
}

// Alters the given record only; WINDOW_set must run again for the current window to see it. At
// width 640, left -5 becomes 0 and right 700 becomes 640. Edges are not swapped, so a left beyond
// the right leaves nothing to draw.
WINDOW *WINDOW_clip(WINDOW *w, int left, int top, int right, int bottom) {
  w->clipleft = std::clamp(left, 0, std::max(w->width, 0));
  w->clipright = std::clamp(right, 0, std::max(w->width, 0));
  w->cliptop = std::clamp(top, 0, std::max(w->height, 0));
  w->clipbottom = std::clamp(bottom, 0, std::max(w->height, 0));
  return w;
}

WINDOW *WINDOW_unclip(WINDOW *w) { return WINDOW_clip(w, 0, 0, w->width, w->height); }

void WINDOW_setclip(int left, int top, int right, int bottom) {
  // A current window without a size, as after WINDOW_unset, is limited by the requested display
  // size instead. The limits are raised to at least 0 because std::clamp needs its lower bound not
  // to exceed the upper.
  int wmax = WINDOW_current.width ? WINDOW_current.width : CORA_displayrequest.width;
  int hmax = WINDOW_current.height ? WINDOW_current.height : CORA_displayrequest.height;
  wmax = std::max(wmax, 0);
  hmax = std::max(hmax, 0);
  WINDOW_current.clipleft = std::clamp(left, 0, wmax);
  WINDOW_current.cliptop = std::clamp(top, 0, hmax);
  WINDOW_current.clipright = std::clamp(right, 0, wmax);
  WINDOW_current.clipbottom = std::clamp(bottom, 0, hmax);
  WINDOW_fclipleft = float(WINDOW_current.clipleft);
  WINDOW_fcliptop = float(WINDOW_current.cliptop);
  WINDOW_fclipright = float(WINDOW_current.clipright);
  WINDOW_fclipbottom = float(WINDOW_current.clipbottom);
}

void WINDOW_resetclip() { WINDOW_setclip(0, 0, WINDOW_current.width, WINDOW_current.height); }

void WINDOW_clear(uint32_t colour) {
  const WINDOW &c = WINDOW_current;
  GRAPH_fillrect(c.clipleft, c.cliptop, c.clipright - c.clipleft, c.clipbottom - c.cliptop, colour);
}

// Keeps the current window and the display page by value; no lock is stored with them.
void WINDOW_save(WINDOW_saved *buffer) {
  buffer->current = WINDOW_current;
  buffer->display = displaypage;
}

void WINDOW_restore(const WINDOW_saved *buffer) {
  displaypage = buffer->display;
  WINDOW_current = buffer->current;
  // A renderer window saved without a pixel address only needs selecting again. The other cases go
  // through WINDOW_set, which takes a new lock for a renderer window, as the saved address may
  // belong to a lock released since.
  if (WINDOW_current.drovakid >= 1 && WINDOW_current.drovakid <= 254 && !WINDOW_current.pixels) {
    if (rendererready() && DROVAK.window) DROVAK.window(WINDOW_current.drovakid);
  } else {
    // WINDOW_lock writes into the record it is given, and the buffer is const.
    WINDOW copy = buffer->current;
    WINDOW_set(&copy);
  }
}

// Builds an ordinary window, points it at the caller's shape and then cuts the block down to the
// WINDOW record. The pixels stay with the caller, so the shape must outlive the window.
WINDOW *WINDOW_fromshape(SHAPE *shape, int blockFlags) {
  WINDOW *w = WINDOW_make(shape->width(), shape->height(), SHAPE_depth(shape), blockFlags);
  if (!w) return nullptr;
  // Both pointers are moved before the resize, since they first point into the part of the block
  // that is cut off.
  w->shape = shape;
  w->pixels = shape->data();
  // The type derived from the depth can differ from the real one: a type 66 shape has 15 bits and
  // would otherwise be labelled 126.
  w->type = shape->type();
  return static_cast<WINDOW *>(GFX_resize(w, int(sizeof(WINDOW))));
}
