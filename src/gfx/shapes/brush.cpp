// Brushes: loading, locking, and the plain, clipped, scaled and
// depth-occluded draws.
#include "gfx/shapes/brush.h"

#include <algorithm>
#include <cstring>

#include "gfx/cora/blit.h"
#include "gfx/cora/window.h"
#include "gfx/jw/jw_depth.h"
#include "gfx/jw/jw_graphics.h"
#include "gfx/shapes/bmp_reader.h"
#include "gfx/shapes/scaled_draws.h"
#include "gfx/shapes/shape_check.h"
#include "gfx/shapes/shape_convert.h"
#include "gfx/shapes/shape_file.h"
#include "sys/appstate.h"
#include "sys/archive/bigfile.h"
#include "sys/jw/jw_error.h"
#include "sys/reg_prefs.h"


// Turns picture and shape files into brushes and draws them plain, clipped, scaled or cut off by a
// depth buffer. Loading leaves a brush with a plain or a packed handle plus a copy of the header's
// size and anchor, so draws can be placed without a lock. The unlocked draws go through
// WithPlainImage, which locks or unpacks the image around a callback, and the callback picks the
// routine by window depth, alpha and transparency. The occluded draws render into shared scratch
// windows first, so BrushInitScratch has to run before them. Scratch windows, the cache and the
// intermediate shape are globals reused from draw to draw.
JW_Handle gGolferCache = 0;
WINDOW *gScratchShape8 = nullptr;
// DrawOccluded prefers this scratch and falls back to the 8-bit one when it is null, which changes
// the whole path: clear value, depth cut, blend and stamp.
WINDOW *gScratchShape32 = nullptr;

namespace {

// Reported through outRect when a draw finds nothing visible. Its left equals its right, so it
// also counts as empty in Overlap.
constexpr JW_Rect kNullRect = {-1, -1, -1, -1};
constexpr uint16_t kTransparentBit = 0x4000;  // in the image header's home-x word
constexpr uint16_t kHandedOutBit = 0x8000;

bool Packed(const SHAPE *s) { return (s->type() & SHAPE_PACKED) != 0; }

// Moves a header's transparency flag to bit 15; true when it was set.
bool TakeTransparency(SHAPE *s) {
  const uint16_t w = s->homexword();
  if (w & kTransparentBit) s->sethomexword(uint16_t((w & ~kTransparentBit) | kHandedOutBit));
  // The test uses the word read before the move, so a header already converted still reports true:
  // 0x4005 becomes 0x8005 on the first call, and a second call leaves it alone and returns true
  // again.
  return (w & (kTransparentBit | kHandedOutBit)) != 0;
}

// The window a draw to the world (or to the selected window) lands in.
WINDOW *TargetWindow(JW_GraphicsWorld *world) { return world ? world->window : &WINDOW_current; }

bool Overlap(const JW_Rect &a, const JW_Rect &b, JW_Rect *out) {
  const JW_Rect r = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                     std::min(a.bottom, b.bottom)};
  // Right and bottom are exclusive, so rectangles that merely touch do not overlap: 0..10 against
  // 10..20 gives left 10, right 10. On false, out is left untouched, which callers use by
  // presetting it to kNullRect.
  if (r.right <= r.left || r.bottom <= r.top) return false;
  *out = r;
  return true;
}

JW_Rect ClipOrWindow(JW_GraphicsWorld *world, const JW_Rect *clip) {
  // A caller's clip replaces the window's bounds and is not intersected with them.
  if (clip) return *clip;
  const WINDOW *w = TargetWindow(world);
  return {0, 0, w->width, w->height};
}

// Sets a clip on the world's window (or the selected one) and puts the old
// one back at the end of the scope.
class ClipScope {
 public:
  ClipScope(JW_GraphicsWorld *world, const JW_Rect &r) : window_(TargetWindow(world)) {
    // The old clip has to be read before Set overwrites it, since the destructor has no other
    // source for it.
    saved_ = {window_->clipleft, window_->cliptop, window_->clipright, window_->clipbottom};
    Set(r);
  }
  ~ClipScope() { Set(saved_); }

 private:
  void Set(const JW_Rect &r) {
    // The selected window and a window that is merely referred to have separate clip calls. A null
    // world resolves to WINDOW_current and takes the first.
    if (window_ == &WINDOW_current)
      WINDOW_setclip(r.left, r.top, r.right, r.bottom);
    else
      WINDOW_clip(window_, r.left, r.top, r.right, r.bottom);
  }
  WINDOW *window_;
  JW_Rect saved_;
};

// Selects the world's window for the scope (nothing for a null world).
class SelectScope {
 public:
  explicit SelectScope(JW_GraphicsWorld *world) : world_(world) {
    if (world_) WINDOW_set(world_->window);
  }
  ~SelectScope() {
    if (world_) WINDOW_unset();
  }

 private:
  JW_GraphicsWorld *world_;
};

// The packed image a brush holds and the bytes that may be read from it.
const SHAPE *PackedSource(Brush *b, size_t *length, bool *locked) {
  *locked = false;
  // An image that is already locked keeps its owner's lock, so locked stays false. imageRoom is
  // used when set, because such a frame lies inside a larger block and has no handle size of its
  // own. When null is returned length is not set, so callers must test the pointer first.
  if (b->image && Packed(b->image)) {
    *length = b->imageRoom ? b->imageRoom
                           : JW_MemGetHandleSize(b->imageHandle ? b->imageHandle : b->packedHandle);
    return b->image;
  }
  if (!b->packedHandle) return nullptr;
  auto *s = static_cast<const SHAPE *>(JW_MemLockHandle(b->packedHandle));
  if (!s) return nullptr;
  *locked = true;
  *length = JW_MemGetHandleSize(b->packedHandle);
  return s;
}

const SHAPE *ClutOf(const SHAPE *image, size_t room) { return image->next() ? ShapeChainClut(image, room) : nullptr; }

// The colour table that goes with an unpacked copy: the chained one, else
// the one the brush was handed (a shape file's "!pal").
const SHAPE *UnpackClut(const Brush *b, const SHAPE *packed, size_t length) {
  // The handed-out table belongs to the locked image. A packed handle locked just for this call
  // therefore gets its own chained table or none.
  const SHAPE *chained = ClutOf(packed, length);
  return chained ? chained : packed == b->image ? b->clut : nullptr;
}

// Runs draw with the brush's image plain and locked: a packed image is
// unpacked for the moment of the draw, into gGolferCache when the game has
// made it (a frame that does not fit it is not drawn), else into a handle
// of its own that is dropped afterwards.
template <class Draw>
void WithPlainImage(Brush *b, Draw draw) {
  // Three cases follow: locked and plain draws at once, unlocked with a plain handle gets a lock
  // for the draw, and packed is unpacked first. A brush with no handle at all lands in the second
  // case, where the lock fails and nothing is drawn.
  if (b->image && !Packed(b->image)) {
    draw();
    return;
  }
  // Not locked, and plain (or already unpacked): lock, draw, unlock.
  if (!b->image && (!b->packedHandle || b->imageHandle)) {
    if (BrushLock(b) == 0) draw();
    BrushUnlock(b);
    return;
  }
  // Packed: unpack, draw the plain copy with the locked pointers set aside.
  const Brush saved = *b;
  // The cache serves brushes whose packed image is already locked. A brush holding just an
  // unlocked packed handle takes the BrushUnpack path even when the cache exists.
  const bool useCache = b->image && gGolferCache != 0;
  if (useCache) {
    size_t length;
    bool locked;
    const SHAPE *packed = PackedSource(b, &length, &locked);
    const SHAPE *clut = packed ? UnpackClut(b, packed, length) : nullptr;
    // A size of 0 means the image cannot be unpacked and is treated as a failure. The size is
    // checked against the cache before unpacking, and the unpacker gets the address of a local
    // copy of the handle, so gGolferCache itself cannot be changed by it.
    const size_t need = packed ? UnpackedShapeBytes(packed, length, clut) : 0;
    JW_Handle cache = gGolferCache;
    const bool ok = need != 0 && need <= JW_MemGetHandleSize(cache) &&
                    UnpackShapeToHandle(packed, length, clut, &cache, 0) == 0;
    if (locked) JW_MemUnlockHandle(b->packedHandle);
    // Both failure exits come before any field of the brush has changed, so there is nothing to
    // restore.
    if (!ok) return;
    b->imageHandle = cache;
  } else if (BrushUnpack(b, 8) != 0) {
    return;
  }
  // BrushLock returns at once when image is set, so the packed pointer must be cleared for it to
  // lock the plain copy in imageHandle instead.
  b->image = nullptr;
  b->clut = nullptr;
  b->imageRoom = 0;
  if (BrushLock(b) == 0) draw();
  BrushUnlock(b);
  // The cache outlives the draw and must not be disposed here; a handle made by BrushUnpack
  // belongs to this draw and is.
  if (!useCache) BrushDropUnpacked(b);
  // Without this the brush would keep a handle to the shared cache or to freed memory, and would
  // have lost the lock its caller still holds. imageRoom is restored too because BrushLock zeroes
  // it.
  b->imageHandle = saved.imageHandle;
  b->image = saved.image;
  b->clut = saved.clut;
  b->imageRoom = saved.imageRoom;
}

}  // namespace

// ---- load, lock and free ------------------------------------------------------------

void BrushTakeHeader(Brush *b, const SHAPE *s) {
  b->width = s->width();
  b->height = s->height();
  b->anchorX = s->anchorx();
  b->anchorY = s->anchory();
  b->homeX = s->homex();
  b->homeY = s->homey();
}

void BrushClear(Brush *brush) {
  // Overwrites the fields without freeing anything, so a brush that still owns handles has to go
  // through BrushFree first.
  if (brush) *brush = Brush{};
}

bool BrushHasAlpha(const Brush *b) {
  // A 32-bit image needs no look at its pixels, but an 8-bit one has alpha only through a 32-bit
  // colour table. That table is found through clut or image, so an 8-bit brush with neither set
  // answers false.
  if (b->depth == 32) return true;
  if (b->depth != 8) return false;
  const SHAPE *clut = b->clut ? b->clut : (b->image ? SHAPE_clut(b->image) : nullptr);
  return clut && SHAPE_depth(clut) == 32;
}

namespace {

int16_t LoadBmpBrush(Brush *brush, JW_FileSpec *archive, const char *name) {
  JW_Handle h = LoadBmpShape(archive, name, 1, kBmpAlphaMask);
  if (h == 0) return kBrushLoadFailed;
  auto *s = static_cast<SHAPE *>(JW_MemLockHandle(h));
  if (!s) {
    JW_MemDisposeHandle(h);
    return kBrushLockFailed;
  }
  BrushTakeHeader(brush, s);
  TakeTransparency(s);
  JW_MemUnlockHandle(h);
  // The depth is fixed because the BMP reader produces 32-bit shapes whatever the file's own depth
  // was.
  brush->depth = 32;
  brush->packed = 0;
  brush->imageHandle = h;
  brush->transparent = 1;
  brush->valid = 1;
  return kBrushOk;
}

int16_t LoadShapeBrush(Brush *brush, JW_FileSpec *archive, const char *name, uint32_t options,
                       uint32_t handleFlags) {
  JW_Handle file = LoadShapeFileData(archive, name, 1);
  if (file == 0) return kBrushLoadFailed;
  const size_t size = JW_MemGetHandleSize(file);
  auto *data = static_cast<const uint8_t *>(JW_MemLockHandle(file));
  if (!data) {
    JW_MemDisposeHandle(file);
    return kBrushLockFailed;
  }
  int16_t status = kBrushOk;
  // Every exit after the lock goes through this. The image, palette and chained pointers lie
  // inside the file's block, so nothing may use them once it has run.
  auto finish = [&](int16_t s) {
    JW_MemUnlockHandle(file);
    JW_MemDisposeHandle(file);
    return s;
  };
  const uint8_t *grfx = findchunk(data, size, BIG_chunkid("grfx"));
  if (!grfx) return finish(kBrushNoImage);
  const auto *image = reinterpret_cast<const SHAPE *>(grfx);
  // Bytes from the image header to the end of the file, the bound for the checks below. The header
  // size is tested first because the other checks read the header.
  const size_t room = size_t(data + size - grfx);
  const SHAPE *chained = nullptr;
  if (room < SHAPE_HEADERSIZE || !ShapeIsImage(image) || !ShapeImageFits(image, room) ||
      !ShapeChainFits(image, room, &chained))
    return finish(kBrushLoadFailed);
  brush->depth = int16_t(SHAPE_depth(image));
  // The colour table that goes with the copy: the file's "!pal" for an 8-bit
  // image, else the image's own chained one.
  const SHAPE *palette = nullptr;
  if (brush->depth == 8) {
    // The 16-byte test comes before the table's header is read, and its full size is then held
    // against the rest of the file. A table that fails either test is ignored and the chained one
    // is used.
    if (const uint8_t *pal = findchunk(data, size, BIG_chunkid("!pal")); pal && size - size_t(pal - data) >= 16) {
      const auto *p = reinterpret_cast<const SHAPE *>(pal);
      const size_t bytes = ShapeClutBytes(p);
      if (bytes && bytes <= size - size_t(pal - data)) palette = p;
    }
  }
  if (!palette) palette = chained;
  const size_t paletteBytes = palette ? ShapeClutBytes(palette) : 0;
  const bool packed = Packed(image);
  brush->packed = packed ? kBrushPacked : 0;

  if (!packed || !(options & kBrushUnpackNow)) {
    size_t bytes;
    if (!packed) {
      bytes = size_t(SHAPE_size(image));
    } else if (image->type() == (SHAPE_TYPE_8 | SHAPE_PACKED) || image->next() == 0) {
      // A chained chunk marks where the packed data end; without one, everything up to the end of
      // the file is taken.
      bytes = image->next() ? image->next() : room;
    } else {
      // Packed images of other depths do not say where their data end.
      JW_ReportError(JW_ERR_BADDEPTH, false);
      bytes = std::min(size_t(SHAPE_size(image)), room);
    }
    // The palette goes at the chain offset, or after the image if that is larger. With 1016 bytes
    // of image and a chain offset of 1024, imagePart is 1024 and the 8 bytes between are not
    // filled from the file.
    const size_t imagePart = image->next() ? std::max<size_t>(image->next(), bytes) : bytes;
    JW_Handle h = JW_MemNewHandle(uint32_t(imagePart + paletteBytes), handleFlags);
    auto *copy = h ? static_cast<uint8_t *>(JW_MemLockHandle(h)) : nullptr;
    if (!copy) {
      if (h) JW_MemDisposeHandle(h);
      return finish(kBrushNoMemory);
    }
    std::memcpy(copy, image->b, std::min(bytes, room));
    auto *c = reinterpret_cast<SHAPE *>(copy);
    // The offset copied from the file would point at a chunk that was not brought along. It is
    // cleared here and set again below only if a palette was appended, whose own link is cleared
    // as well so the chain ends there.
    c->setnext(0);
    if (paletteBytes) {
      std::memcpy(copy + imagePart, palette->b, paletteBytes);
      reinterpret_cast<SHAPE *>(copy + imagePart)->setnext(0);
      c->setnext(uint32_t(imagePart));
    }
    if (TakeTransparency(c)) brush->transparent = 1;
    BrushTakeHeader(brush, c);
    JW_MemUnlockHandle(h);
    (packed ? brush->packedHandle : brush->imageHandle) = h;
  } else {
    const size_t length = image->next() ? image->next() : room;
    status = UnpackShapeToHandle(image, length, palette, &brush->imageHandle, handleFlags);
    if (status != 0) {
      // The unpacker may leave a handle behind on failure, so it is dropped here. Its status 2 is
      // passed on as out of memory, other failures as a failed load.
      if (brush->imageHandle) JW_MemDisposeHandle(brush->imageHandle);
      brush->imageHandle = 0;
      return finish(status == 2 ? kBrushNoMemory : kBrushLoadFailed);
    }
    auto *c = static_cast<SHAPE *>(JW_MemLockHandle(brush->imageHandle));
    if (TakeTransparency(c)) brush->transparent = 1;
    BrushTakeHeader(brush, c);
    JW_MemUnlockHandle(brush->imageHandle);
    brush->packed = 0;
  }
  brush->valid = 1;
  return finish(kBrushOk);
}

}  // namespace

int16_t BrushLoad(Brush *brush, JW_FileSpec *archive, const char *name, uint32_t options, uint32_t,
                  uint32_t, uint32_t handleFlags) {
  BrushClear(brush);
  // Compares the last three characters and is case sensitive, so "ball.BMP" is read as a shape
  // file. A null name or one under three characters also takes the shape path.
  const size_t n = name ? std::strlen(name) : 0;
  const int16_t status = n >= 3 && std::strcmp(name + n - 3, "bmp") == 0
                             ? LoadBmpBrush(brush, archive, name)
                             : LoadShapeBrush(brush, archive, name, options, handleFlags);
  // A failed load leaves nothing behind: the brush is cleared and invalid.
  if (status != kBrushOk) {
    // Freeing must come before clearing, which would otherwise lose the handles. BrushLoad's
    // opening BrushClear has the same effect, so a brush in use must be freed before it is loaded
    // again.
    BrushFree(brush);
    BrushClear(brush);
  }
  return status;
}

int16_t BrushLock(Brush *b) {
  // Locks are not counted: a second call does nothing, and a single BrushUnlock ends them all.
  // Code that may meet a locked brush records whether image was set beforehand.
  if (b->image) return kBrushOk;
  const JW_Handle h = b->imageHandle ? b->imageHandle : b->packedHandle;
  b->image = h ? static_cast<SHAPE *>(JW_MemLockHandle(h)) : nullptr;
  if (!b->image) return kBrushLockFailed;
  b->imageRoom = 0;
  // An image whose chain leaves its handle is not handed to the draws,
  // which would follow the chain to a colour table past the block.
  const SHAPE *chained = nullptr;
  // Clearing image on failure matters, because the draws and BrushUnlock take a set image to mean
  // that the lock is held.
  if (!ShapeChainFits(b->image, JW_MemGetHandleSize(h), &chained)) {
    JW_MemUnlockHandle(h);
    b->image = nullptr;
    return kBrushLockFailed;
  }
  // For an 8-bit image the chained table wins, and the separate handle is locked only when there
  // is no chain. BrushUnlock relies on this to tell which table it is holding.
  if (b->depth == 8 && chained)
    b->clut = const_cast<SHAPE *>(chained);
  else if (b->clutHandle && !chained)
    b->clut = static_cast<SHAPE *>(JW_MemLockHandle(b->clutHandle));
  return kBrushOk;
}

void BrushUnlock(Brush *b) {
  // A frame that lies in a loaded shape file has no handle to unlock.
  if (!b->image || (!b->imageHandle && !b->packedHandle)) return;
  const JW_Handle h = b->imageHandle ? b->imageHandle : b->packedHandle;
  // A table that differs from the chained one came from clutHandle and has its own lock. The
  // comparison reads the image, so it must be made before the image's handle is unlocked.
  if (b->clutHandle && b->clut && b->clut != ClutOf(b->image, JW_MemGetHandleSize(h)))
    JW_MemUnlockHandle(b->clutHandle);
  JW_MemUnlockHandle(h);
  b->image = nullptr;
  b->clut = nullptr;
}

void BrushFree(Brush *b) {
  if (!b) return;
  // Disposal needs the lock released first. A frame without handles passes through with its image
  // pointer kept, since that memory belongs to the loaded shape file.
  BrushUnlock(b);
  if (b->imageHandle) JW_MemDisposeHandle(b->imageHandle);
  if (b->packedHandle) JW_MemDisposeHandle(b->packedHandle);
  // A shared table is owned elsewhere; the brush just forgets the handle.
  if (b->clutHandle && !b->clutShared) JW_MemDisposeHandle(b->clutHandle);
  if (b->imageHandle || b->packedHandle) b->image = nullptr;
  b->imageHandle = b->packedHandle = b->clutHandle = 0;
  b->clut = nullptr;
  b->clutShared = 0;
}

int16_t BrushUnpack(Brush *b, uint32_t handleFlags) {
  // Leaves the packed data in place and adds a plain copy, which BrushLock then prefers. An image
  // pointer already set still refers to the packed data afterwards. imageHandle is overwritten, so
  // it must be empty or saved by the caller, as WithPlainImage does.
  if (b->image && !Packed(b->image)) return kBrushOk;
  size_t length;
  bool locked;
  const SHAPE *packed = PackedSource(b, &length, &locked);
  if (!packed) return kBrushNoMemory;
  JW_Handle h = 0;
  const int16_t status = UnpackShapeToHandle(packed, length, UnpackClut(b, packed, length), &h, handleFlags);
  if (locked) JW_MemUnlockHandle(b->packedHandle);
  if (status != 0) {
    if (h) JW_MemDisposeHandle(h);
    return kBrushNoMemory;
  }
  b->imageHandle = h;
  return kBrushOk;
}

void BrushDropUnpacked(Brush *b) {
  // Does not touch image, so the brush has to be unlocked before its copy is dropped.
  if (b->imageHandle) JW_MemDisposeHandle(b->imageHandle);
  b->imageHandle = 0;
}

// ---- plain draws ----------------------------------------------------------------------

void BrushDraw(Brush *b, JW_GraphicsWorld *world, int x, int y) {
  // x and y say where the anchor lands: an anchor of (10, 20) drawn at (100, 100) puts the top
  // left corner at (90, 80).
  if (b->valid == 1) BrushDrawAt(b, world, x - b->anchorX, y - b->anchorY);
}

void BrushDrawAt(Brush *b, JW_GraphicsWorld *world, int left, int top) {
  if (b->valid != 1) return;
  WithPlainImage(b, [&] { BrushDrawLocked(b, world, left, top); });
}

void BrushDrawLockUnlock(Brush *b, JW_GraphicsWorld *world, int left, int top) {
  // Leaves the brush as it was found: a lock held by the caller survives, one taken here is
  // released.
  const bool wasLocked = b->image != nullptr;
  if (BrushLock(b) == 0) BrushDrawLocked(b, world, left, top);
  if (!wasLocked) BrushUnlock(b);
}

void BrushDrawLocked(Brush *b, JW_GraphicsWorld *world, int left, int top) {
  if (!b->image) return;
  SelectScope select(world);
  // The depth is read after the selection, because it is the target window's depth that decides.
  // On an 8-bit window a brush with alpha falls through to the transparent or the plain draw.
  if (WINDOW_current.depth > 8 && BrushHasAlpha(b)) {
    if (b->globalAlpha) {
      if (GFX_scaled.blendfaded) GFX_scaled.blendfaded(b->image, left, top, b->alpha);
    } else {
      SHAPE_blend(b->image, left, top);
    }
  } else if (b->transparent) {
    SHAPE_draw(b->image, left, top);
  } else {
    SHAPE_blit(b->image, left, top);
  }
}

void BrushDrawClipped(Brush *b, JW_GraphicsWorld *world, int x, int y, JW_Rect *outRect, const JW_Rect *clip) {
  *outRect = kNullRect;
  if (b->valid != 1) return;
  const int left = x - b->anchorX, top = y - b->anchorY;
  const JW_Rect r = {left, top, left + b->width, top + b->height};
  if (!Overlap(r, ClipOrWindow(world, clip), outRect)) return;
  // The clip goes onto the world's window before BrushDrawAt selects it, and is put back after
  // that selection has ended.
  ClipScope scope(world, *outRect);
  BrushDrawAt(b, world, left, top);
}

// ---- scaled draws ------------------------------------------------------------------------

namespace {

// Position and visible part of a scaled draw; false when nothing shows.
bool PlaceScaled(const Brush *b, JW_GraphicsWorld *world, int w, int h, int x, int y, const JW_Rect *clip,
                 bool inclusive, int *left, int *top, JW_Rect *out) {
  *out = kNullRect;
  // Zero sizes are refused first because width and height divide below. The anchor scales with the
  // picture through a 64-bit product: anchor 10 of width 40, drawn 80 wide, moves the left edge to
  // x - 20.
  if (b->valid != 1 || w == 0 || h == 0 || b->width == 0 || b->height == 0) return false;
  *left = x - int(int64_t(b->anchorX) * w / b->width);
  *top = y - int(int64_t(b->anchorY) * h / b->height);
  // The occluded draws give right and bottom as the last pixel: left 5 with w 10 ends at 14
  // instead of 15. A draw one pixel wide or high is then empty and refused.
  const int shrink = inclusive ? 1 : 0;
  const JW_Rect r = {*left, *top, *left + w - shrink, *top + h - shrink};
  return Overlap(r, ClipOrWindow(world, clip), out);
}

}  // namespace

void BrushDrawScaled(Brush *b, JW_GraphicsWorld *world, JW_Rect *outRect, int w, int h, int x, int y,
                     const JW_Rect *clip) {
  int left, top;
  if (PlaceScaled(b, world, w, h, x, y, clip, false, &left, &top, outRect))
    BrushDrawCached(b, world, *outRect, w, h, left, top);
}

void BrushDrawCached(Brush *b, JW_GraphicsWorld *world, const JW_Rect &clip, int w, int h, int left, int top) {
  WithPlainImage(b, [&] { BrushDrawScaledCore(b, world, clip, w, h, left, top); });
}

void BrushDrawScaledCore(Brush *b, JW_GraphicsWorld *world, const JW_Rect &clip, int w, int h, int left,
                         int top) {
  if (!b->image) return;
  if (b->globalAlpha && b->alpha < 255) {
    // Stretched into a shape of its own first, then blended whole.
    const int depth = TargetWindow(world)->depth ? TargetWindow(world)->depth : 16;
    // The temporary shape takes the target's depth, with 15 made 16 and an unset depth taken as
    // 16. The depth is looked up before WINDOW_set, since for a null world the target is whichever
    // window is selected at that moment.
    WINDOW *temp = ShapeCreate(w, h, depth == 15 ? 16 : depth, 16, 0, nullptr);
    if (!temp) return;
    WINDOW_set(temp);
    if (b->transparent) {
      if (GFX_scaled.drawstretched) GFX_scaled.drawstretched(w, h, b->image, 0, 0);
    } else if (GFX_scaled.blitscaled) {
      GFX_scaled.blitscaled(b->image, 0, 0, w, h);
    }
    WINDOW_unset();
    {
      // Built only after the temporary window is unset, so a null world again means the caller's
      // window. The scopes end in reverse order: the selection is dropped first, then the clip
      // restored.
      ClipScope scope(world, clip);
      SelectScope select(world);
      if (GFX_scaled.blendfadedcentered) GFX_scaled.blendfadedcentered(temp->shape, left, top, b->alpha);
    }
    ShapeFree(temp);
    return;
  }
  SelectScope select(world);
  WINDOW_setclip(clip.left, clip.top, clip.right, clip.bottom);
  if (WINDOW_current.depth > 8 && BrushHasAlpha(b)) {
    // Texture corners in 16.16. When the size changes, the far edge stops half a texel short of
    // the width: 64 texels give 63.5. The corners run clockwise from the top left in both arrays.
    const int32_t across = b->width == w ? (b->width + 1) * 65536 : b->width * 65536 - 32768;
    const int32_t down = b->height == h ? b->height * 65536 - 65536 : b->height * 65536 - 32768;
    const int32_t source[8] = {0, 0, across, 0, across, down, 0, down};
    const int32_t points[8] = {left, top, left + w, top, left + w, top + h, left, top + h};
    if (GFX_scaled.drawquad) GFX_scaled.drawquad(b->image, source, points);
  } else if (b->transparent) {
    if (GFX_scaled.drawscaled) GFX_scaled.drawscaled(b->image, left, top, w, h);
  } else if (GFX_scaled.blitscaled) {
    GFX_scaled.blitscaled(b->image, left, top, w, h);
  }
  WINDOW_resetclip();
}

// ---- depth-occluded scaled draws -------------------------------------------------------------

namespace {

// The brush's CLUT chunk (locking it for the look), copied over the
// scratch's CLUT chunk, which has room for any 256-entry table.
void CopyBrushClut(Brush *b, WINDOW *scratch) {
  SHAPE *to = SHAPE_clut(scratch->shape);
  if (!to) return;
  const bool wasLocked = b->image != nullptr;
  if (BrushLock(b) != 0) return;
  const SHAPE *from = b->clut ? b->clut : SHAPE_clut(b->image);
  const size_t bytes = from ? ShapeClutBytes(from) : 0;
  // An empty table or one beyond the scratch's room leaves the scratch's colours as they were.
  // DrawOccluded saves the same number of bytes when it borrows this table.
  if (bytes && bytes <= 1040) {
    std::memcpy(to->b, from->b, bytes);
    to->setnext(0);
  }
  if (!wasLocked) BrushUnlock(b);
}

// left, top, w and h describe the whole scaled sprite, which may reach past the window; out is its
// visible part on screen. Subtracting left and top turns out into scratch coordinates: left -10
// with out.left 0 starts at scratch column 10.
struct Occluded {
  int left, top, w, h;
  JW_Rect out;
};

// Steps shared by the occluded draws once the brush (or the intermediate
// shape standing for it) has a place: clear the scratch, draw into it, cut
// what lies behind the scene, draw the rest, and stamp the silhouette.
void DrawOccluded(Brush *b, JW_GraphicsWorld *world, const Occluded &o, WINDOW *depthWindow, uint16_t depth,
                  const SHAPE *intermediate, bool stamp) {
  WINDOW *scratch = gScratchShape32 ? gScratchShape32 : gScratchShape8;
  if (!scratch || !scratch->shape) return;
  const bool deep = scratch == gScratchShape32;
  WINDOW_set(scratch);
  // Only the area the sprite can cover is cleared, to zero alpha on the 32-bit scratch or to index
  // 255 on the 8-bit one, the same value the depth mask is given below.
  GRAPH_fillrect(0, 0, std::min(o.w, scratch->width), std::min(o.h, scratch->height), deep ? 0 : 255);
  WINDOW_unset();
  if (!deep && b->depth == 8) CopyBrushClut(b, scratch);
  if (intermediate) {
    WINDOW_set(scratch);
    if (GFX_scaled.drawscaled) GFX_scaled.drawscaled(intermediate, 0, 0, o.w, o.h);
    WINDOW_unset();
  } else {
    JW_GraphicsWorld scratchWorld{};
    scratchWorld.window = scratch;
    scratchWorld.bounds = {0, 0, scratch->width, scratch->height};
    // Copies the image's pixels unkeyed into the fresh scratch; the flag is put back at once
    // because it chooses the final draw to the world.
    const int32_t transparent = b->transparent;
    b->transparent = 0;
    BrushDrawCached(b, &scratchWorld, {0, 0, o.w, o.h}, o.w, o.h, 0, 0);
    b->transparent = transparent;
  }
  // The scratch pixel (0, 0) is the screen pixel (left, top): the part of it
  // that lines up with the visible rectangle.
  const JW_Rect part = {o.out.left - o.left, o.out.top - o.top, o.out.right - o.left, o.out.bottom - o.top};
  // The cut must precede both the draw and the stamp, so that hidden pixels neither show nor reach
  // the depth buffer. Without a depth window there is no cut and no stamp.
  if (depthWindow) {
    if (deep)
      JW_CutBehindDepth32(scratch, part, depthWindow, o.out, depth);
    else
      JW_MaskBehindDepth8(scratch, part, depthWindow, o.out, depth, 255);
  }
  const SHAPE *clut = SHAPE_clut(scratch->shape);
  {
    ClipScope scope(world, o.out);
    SelectScope select(world);
    if (deep || (clut && SHAPE_depth(clut) == 32))
      SHAPE_blend(scratch->shape, o.left, o.top);
    else if (b->transparent)
      SHAPE_draw(scratch->shape, o.left, o.top);
    else
      SHAPE_blit(scratch->shape, o.left, o.top);
  }
  if (!stamp || !depthWindow) return;
  if (deep) {
    JW_StampDepth32(scratch, part, depthWindow, o.out, depth);
    return;
  }
  // The 8-bit silhouette goes into the depth buffer through a CLUT whose
  // every entry is the sprite's depth.
  SHAPE *table = SHAPE_clut(scratch->shape);
  if (!table) return;
  uint8_t saved[1040];
  // The scratch's colour table is borrowed for the stamp and has to be put back at the end, or
  // later draws through this scratch would use depths as colours.
  std::memcpy(saved, table->b, sizeof saved);
  table->settype(SHAPE_CLUT_565);
  table->setwidth(256);
  table->setheight(1);
  ShapeFillPalette(table, depth);
  {
    // Saved by hand because ClipScope works on a graphics world, while this is a bare window. The
    // clip is set before the window is selected and restored after.
    const int32_t keep[4] = {depthWindow->clipleft, depthWindow->cliptop, depthWindow->clipright,
                             depthWindow->clipbottom};
    WINDOW_clip(depthWindow, o.out.left, o.out.top, o.out.right, o.out.bottom);
    WINDOW_set(depthWindow);
    SHAPE_draw(scratch->shape, o.left, o.top);
    WINDOW_unset();
    WINDOW_clip(depthWindow, keep[0], keep[1], keep[2], keep[3]);
  }
  std::memcpy(table->b, saved, sizeof saved);
}

// The intermediate shape of the stamped draw: kept between calls at the
// largest padded size seen, made anew after five calls without growth.
struct Intermediate {
  WINDOW *window = nullptr;
  int width = 0, height = 0;
  int callsWithoutGrowth = 0;
} gIntermediate;

// Gives 32 for 32, 64 for 33, and 0 for zero or negative values.
int RoundUp32(int v) { return v <= 0 ? 0 : (v + 31) & ~31; }

WINDOW *IntermediateFor(int needW, int needH) {
  Intermediate &im = gIntermediate;
  const bool grows = needW > im.width || needH > im.height;
  // Lets the shape shrink again. With 128 x 128 kept and five calls asking for 64 x 64, the first
  // four reuse it and the fifth frees it and makes a 64 x 64 one.
  if (!grows && ++im.callsWithoutGrowth >= 5) {
    ShapeFree(im.window);
    im = Intermediate{};
  }
  if (grows || !im.window) {
    ShapeFree(im.window);
    // Each side grows on its own: 128 x 32 followed by a need of 64 x 128 gives 128 x 128.
    im.width = std::max(im.width, needW);
    im.height = std::max(im.height, needH);
    im.window = ShapeCreate(im.width, im.height, 8, 32, 0, nullptr);
    im.callsWithoutGrowth = 0;
    // A failed creation forgets the size too, so the next call tries again with just its own need.
    if (!im.window) im = Intermediate{};
  }
  return im.window;
}

}  // namespace

void BrushDrawScaledOccluded(Brush *b, JW_GraphicsWorld *world, JW_Rect *outRect, int w, int h, int x, int y,
                             WINDOW *depthWindow, uint16_t spriteDepth, const JW_Rect *clip) {
  Occluded o{0, 0, w, h, kNullRect};
  if (!PlaceScaled(b, world, w, h, x, y, clip, true, &o.left, &o.top, &o.out)) {
    *outRect = kNullRect;
    return;
  }
  *outRect = o.out;
  DrawOccluded(b, world, o, depthWindow, spriteDepth, nullptr, false);
}

void BrushDrawScaledOccludedStampAlways(Brush *b, JW_GraphicsWorld *world, JW_Rect *outRect, int w, int h,
                                        int x, int y, WINDOW *depthWindow, uint16_t spriteDepth,
                                        const JW_Rect *clip) {
  Occluded o{0, 0, w, h, kNullRect};
  if (!PlaceScaled(b, world, w, h, x, y, clip, true, &o.left, &o.top, &o.out)) {
    *outRect = kNullRect;
    return;
  }
  *outRect = o.out;
  DrawOccluded(b, world, o, depthWindow, spriteDepth, nullptr, true);
}

void BrushDrawScaledOccludedStamp(Brush *b, JW_GraphicsWorld *world, JW_Rect *outRect, int x, int y,
                                  WINDOW *depthWindow, uint16_t spriteDepth, const JW_Rect *clip, int32_t scale,
                                  int stamp) {
  *outRect = kNullRect;
  if (b->valid != 1 || b->width <= 0 || b->height <= 0) return;
  // The brush is drawn unscaled with its anchor moved onto a 32-pixel grid.
  const int padX = RoundUp32(b->anchorX), padY = RoundUp32(b->anchorY);
  // With anchor 40 and width 100, padX is 64 and the width needed is 64 + 100 - 40 = 124, rounded
  // to 128. The brush is then drawn at column 24, which puts its anchor on column 64.
  WINDOW *im = IntermediateFor(RoundUp32(padX + b->width - b->anchorX), RoundUp32(padY + b->height - b->anchorY));
  if (!im) return;
  WINDOW_set(im);
  // Cleared whole, since the shape is kept between calls and still holds the previous brush.
  GRAPH_fillrect(0, 0, im->width, im->height, 255);
  WINDOW_unset();
  if (b->depth == 8) CopyBrushClut(b, im);
  JW_GraphicsWorld imWorld{};
  imWorld.window = im;
  imWorld.bounds = {0, 0, im->width, im->height};
  BrushDrawAt(b, &imWorld, padX - b->anchorX, padY - b->anchorY);
  SHAPE *shape = im->shape;
  shape->setanchorx(padX);
  shape->setanchory(padY);
  // scale is 16.16, with the width rounded and the height cut down: a 32 x 32 shape at scale 66560
  // comes to 32.5, giving w 33 and h 32.
  const int w = int((int64_t(shape->width()) * scale + 32768) >> 16);
  const int h = int((int64_t(shape->height()) * scale) >> 16);
  if (w <= 0 || h <= 0) return;
  Occluded o{0, 0, w, h, kNullRect};
  // Placed by the intermediate's padded anchor.
  Brush stand = *b;
  // Placement must use the intermediate's size and anchor, as it can be larger than the brush.
  // stand is a copy sharing the brush's handles, so it must not be freed.
  stand.width = shape->width();
  stand.height = shape->height();
  stand.anchorX = padX;
  stand.anchorY = padY;
  if (!PlaceScaled(&stand, world, w, h, x, y, clip, true, &o.left, &o.top, &o.out)) return;
  *outRect = o.out;
  DrawOccluded(b, world, o, depthWindow, spriteDepth, shape, stamp != 0);
}

// ---- scratch shapes ----------------------------------------------------------------------------

void BrushInitScratch() {
  // Releasing first lets this be called again, for instance with another display mode, without
  // leaking the old windows.
  BrushFreeScratch();
  const int mode = std::clamp<int>(gDisplayModeIndex, 0, kDisplayModeCount - 1);
  const int width = kDisplayModeWidth[mode] * 3 / 4, height = kDisplayModeHeight[mode];
  gScratchShape8 = ShapeCreate(width, height, 8, 32, 0, nullptr);
  // Starts at 1, so the 32-bit scratch is made unless the preference read puts 0 here and both
  // display conditions hold.
  uint32_t detail = 1;
  ReadRegPref(kRegObjectDetail, &detail);
  const int displayKind = gDisplayKind;
  if (!(gHardware3DMode && displayKind == 4 && detail < 1))
    gScratchShape32 = ShapeCreate(width, height, 32, 0, 0, nullptr);
}

void BrushFreeScratch() {
  ShapeFree(gScratchShape8);
  ShapeFree(gScratchShape32);
  gScratchShape8 = gScratchShape32 = nullptr;
  ShapeFree(gIntermediate.window);
  // Resetting the size along with the pointer keeps IntermediateFor from handing out the window
  // just freed.
  gIntermediate = Intermediate{};
}
