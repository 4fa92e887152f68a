/*
 * Chooses a texture size for each requested object image, then rebuilds the images at those sizes.
 * FitToBudget drives the order: Measure counts the textures per size class, SetLimits sets how far
 * images may shrink, Pack moves requests down the classes, and PrepareImages resamples what was
 * requested. Aliased kinds copy their target's image records only after that, since they need the
 * finished ones. The packing steps share the request list, the per-class counts and the `changed`
 * flag. gObjectTextureCounter gives each prepared image its own texture key number.
 */
#include "scene/object_packer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <vector>

#include "course/holes/hole_inf.h"
#include "course/terrain.h"
#include "gfx/drovak/drovak.h"
#include "gfx/jw/jw_graphics.h"
#include "gfx/shapes/shape_convert.h"
#include "scene/hardware/hw_backend.h"
#include "scene/hardware/hw_draw.h"
#include "scene/texture_manager.h"
#include "scene/view.h"
#include "sys/jw/jw_error.h"
#include "sys/jw/jw_mem.h"

ObjectTexturePacker *gObjectTexturePacker = nullptr;
uint32_t gObjectTextureCounter = 0;

namespace {

// Starting minimum scale and floor by "Object Detail".
constexpr float kDetailScale[4][2] = {{0.2f, 0.08f}, {0.4f, 0.2f}, {0.6f, 0.3f}, {1.0f, 0.5f}};

// The flag can be known by its request id, by its object kind or only by its image pointer, so all
// are tested. A match makes Assign refuse every unforced size; the flag's size then changes only
// through Pack's forced assignments.
bool IsFlagRequest(const ObjectTextureRequest &r, const Brush *flagImage) {
  return r.id == kFlagRequestId || r.id == kFlagObjectKind || (flagImage && r.image == flagImage) ||
         r.image == &gHoleObjects[kFlagObjectKind].main;
}

bool IsConvertedFormat(int32_t format) {
  return format == DROVAK_TEX_ARGB_1555 || format == DROVAK_TEX_RGB_565 || format == DROVAK_TEX_ARGB_4444;
}

// A new locked handle of the given bytes, or 0 (reported: memory full).
JW_Handle NewLockedHandle(size_t bytes, void *&out) {
  const JW_Handle h = JW_MemNewHandle(uint32_t(bytes), JW_MEM_CLEAR);
  out = h ? JW_MemLockHandle(h) : nullptr;
  if (out == nullptr) {
    // A handle that cannot be locked is disposed here, so a caller that gets 0 has nothing to
    // free.
    if (h) JW_MemDisposeHandle(h);
    JW_ReportError(2, false);
    return 0;
  }
  return h;
}

void DisposeLocked(JW_Handle h) {
  JW_MemUnlockHandle(h);
  JW_MemDisposeHandle(h);
}

// The 8-bit image resampled into the top-left w x h of a size x size square
// of 16-bit texels through its colours, the rest (and index 255) the key:
// the scaled blit's nearest sampling (pixel centres, clamped to the image)
// and the texel conversion in one pass, with no 8-bit square between them.
// A handle locked at `texture`, or 0 (reported: memory full).
JW_Handle ResampleTo16(const SHAPE &source, int32_t w, int32_t h, uint32_t size, const uint32_t colours[256],
                       int32_t format, SHAPE *&texture) {
  const size_t side = size;
  const JW_Handle handle = JW_MemNewHandle(uint32_t(SHAPE_HEADERSIZE + side * side * 2), 0);
  texture = handle ? static_cast<SHAPE *>(JW_MemLockHandle(handle)) : nullptr;
  if (texture == nullptr) {
    if (handle) JW_MemDisposeHandle(handle);
    JW_ReportError(2, false);
    return 0;
  }
  const int32_t sw = source.width(), sh = source.height();
  // The block was requested without the clear flag, so the header is zeroed here and the code
  // below must write every texel of the square, padding included.
  std::memset(texture->b, 0, SHAPE_HEADERSIZE);
  texture->settype(SHAPE_TYPE_565);
  texture->setwidth(w);
  texture->setheight(h);
  // The anchor scales with the picture: 50 in an image 100 wide becomes 32 when drawn 64 wide.
  texture->setanchorx(sw ? int32_t(int64_t(source.anchorx()) * w / sw) : source.anchorx());
  texture->setanchory(sh ? int32_t(int64_t(source.anchory()) * h / sh) : source.anchory());
  auto *out = reinterpret_cast<uint16_t *>(texture->data());
  // An empty source gives a fully transparent square. Leaving here also keeps the clamps below
  // from getting an upper bound of -1.
  if (sw <= 0 || sh <= 0) {
    std::memset(out, 0, side * side * 2);
    return handle;
  }
  uint16_t texel[256];
  for (int i = 0; i < 255; ++i) texel[i] = PackTexel(colours[i], format);
  texel[255] = 0;
  // Source columns as the scaled blit steps them: 16.16 from the first
  // pixel's centre.
  const int32_t sx = int32_t((int64_t(sw) << 16) / w), sy = int32_t((int64_t(sh) << 16) / h);
  std::vector<int32_t> columns(static_cast<size_t>(w));
  // With 100 source pixels drawn as 64, sx is 102400 (1.5625) and u starts at 51200, which picks
  // column 0; the next u is 153600, which picks column 2. The columns are worked out once and
  // reused for each row.
  for (int32_t i = 0, u = sx / 2; i < w; ++i, u += sx) columns[size_t(i)] = std::clamp(u >> 16, 0, sw - 1);
  const bool sameWidth = sw == w;  // then column i is pixel i
  const size_t rowBytes = size_t(SHAPE_rowbytes(&source));
  int32_t v = sy / 2;
  for (int32_t y = 0; y < h; ++y, v += sy) {
    const uint8_t *row = source.data() + rowBytes * size_t(std::clamp(v >> 16, 0, sh - 1));
    uint16_t *to = out + size_t(y) * side;
    if (sameWidth) {
      for (int32_t x = 0; x < w; ++x) to[x] = texel[row[x]];
    } else {
      for (int32_t x = 0; x < w; ++x) to[x] = texel[row[columns[size_t(x)]]];
    }
    // w and h must not exceed the side: the padding lengths are unsigned and would wrap to huge
    // values. PrepareObjectImage cuts both to the texture size before the call.
    std::memset(to + w, 0, (side - size_t(w)) * 2);
  }
  std::memset(out + size_t(h) * side, 0, (side - size_t(h)) * side * 2);
  return handle;
}

// Textures still bound to the key belong to an image of an earlier load
// (the pools outlive the hole): they are let go so the key's first use
// uploads the new image.
void ForgetTexturesOf(uint32_t key) {
  while (TextureRecord *stale = FindTextureByKey(key, 0, 0)) {
    // The search starts afresh on each pass, so a locked record, which is not released, could be
    // found again without end; the loop stops at it.
    if (stale->locked) break;
    ReleaseTextureRecord(stale);
  }
}

}  // namespace

ObjectTexturePacker::~ObjectTexturePacker() {
  while (requests) {
    ObjectTextureRequest *next = requests->next;
    delete requests;
    requests = next;
  }
}

// Puts the request at the head of the list; when memory runs out it returns null and the list is
// unchanged. Without an image both sizes start at 0, and Assign and Pack then read the request's
// own width and height.
ObjectTextureRequest *ObjectTexturePacker::AddRequest(Brush *image, Brush *second, int32_t id) {
  auto *r = new (std::nothrow) ObjectTextureRequest;
  if (!r) return nullptr;
  r->id = id;
  r->image = image;
  r->second = second;
  r->width = image ? image->width : 0;
  r->height = image ? image->height : 0;
  r->next = requests;
  requests = r;
  return r;
}

void ObjectTexturePacker::RemoveRequests(int32_t low, int32_t high) {
  // `at` points at the link that leads to the current request, so the head needs no special case.
  // Both ends of the id range are included.
  for (ObjectTextureRequest **at = &requests; *at;) {
    ObjectTextureRequest *r = *at;
    if (r->id >= low && r->id <= high) {
      *at = r->next;
      delete r;
    } else {
      at = &r->next;
    }
  }
}

void ObjectTexturePacker::Measure(const TexturePool *pools, uint8_t format, uint8_t flags) {
  for (int i = 0; i < kPackerClasses; ++i) {
    classSize[i] = 8u << i;
    available[i] = requested[i] = 0;
  }
  for (const TexturePool *p = pools; p; p = p->next) {
    if (p->format != format || p->flags != flags) continue;
    const uint32_t width = uint32_t(p->widthLess1) + 1;
    // A width of 64 has bit width 7 and gives class 3. A width of 100 gives class 3 as well, but
    // fails the equality test below and is not counted; widths under 8 are raised to class 0 and
    // fail the same way.
    const int index = std::max(int(std::bit_width(width)) - 4, 0);
    if (index < kPackerClasses && classSize[index] == width && p->count > p->reserve)
      available[index] += p->count - p->reserve;
  }
}

// Detail 2 gives a minimum of 0.6 and a floor of 0.3, or 0.3 and 0.15 for renderer kind 4. Pack
// lowers minimumScale as it runs, so the limits must be set again before each Pack.
void ObjectTexturePacker::SetLimits(int32_t objectDetail, int32_t rendererKind) {
  const int d = std::clamp(objectDetail, 0, 3);
  minimumScale = kDetailScale[d][0];
  floorScale = kDetailScale[d][1];
  if (rendererKind == 4) {
    minimumScale *= 0.5f;
    floorScale *= 0.5f;
  }
}

uint32_t ObjectTexturePacker::Cap() const {
  for (int k = 5; k >= 2; --k)
    if (available[k]) return classSize[k];
  // No texture of 32 or more: the largest class that has any.
  for (int k = 1; k >= 0; --k)
    if (available[k]) return classSize[k];
  return classSize[0];
}

bool ObjectTexturePacker::Assign(ObjectTextureRequest &r, uint32_t s, bool force) {
  const int32_t w = r.image ? r.image->width : r.width, h = r.image ? r.image->height : r.height;
  const float fs = float(s);
  const float sx = w > int32_t(s) ? fs / float(w) : 1.0f;
  const float sy = h > int32_t(s) ? fs / float(h) : 1.0f;
  if (!force && (sx < minimumScale || sy < minimumScale || IsFlagRequest(r, flagImage))) return false;
  r.width = std::min(int32_t(sx * float(w) + 0.5f), int32_t(s));
  r.height = std::min(int32_t(sy * float(h) + 0.5f), int32_t(s));
  r.size = s;
  // Pack clears this before a Move and reads it afterwards to learn whether any request took a new
  // size.
  changed = 1.0f;
  return true;
}

// Counts from scratch once the starting sizes are set; from then on Move keeps the counts in step
// itself.
void ObjectTexturePacker::Count() {
  for (int k = 0; k < kPackerClasses; ++k) requested[k] = 0;
  for (const ObjectTextureRequest *r = requests; r; r = r->next)
    for (int k = 0; k < kPackerClasses; ++k)
      if (r->size == classSize[k]) ++requested[k];
}

bool ObjectTexturePacker::Move(int from, int to, bool force) {
  bool moved = false;
  if (requested[from] <= available[from]) return false;
  // The list runs newest first and the walk ends as soon as the class fits, so the newest requests
  // that may shrink do so first and older ones keep their size.
  for (ObjectTextureRequest *r = requests; r && requested[from] > available[from]; r = r->next) {
    if (r->size != classSize[from] || !Assign(*r, classSize[to], force)) continue;
    --requested[from];
    ++requested[to];
    moved = true;
  }
  return moved;
}

float ObjectTexturePacker::NextMinimumScale(float scale, float floor) { return std::max(scale * 0.875f, floor); }

// Places each request in the smallest class that holds its longer side, then works in rounds that
// push overflow down one class at a time. The minimum scale is relaxed when the large classes
// still overflow.
void ObjectTexturePacker::Pack() {
  const uint32_t cap = Cap();
  for (ObjectTextureRequest *r = requests; r; r = r->next) {
    const int32_t w = r->image ? r->image->width : r->width, h = r->image ? r->image->height : r->height;
    // A 100 x 40 image starts at 128, or at 64 when the cap is 64.
    const uint32_t m = uint32_t(std::max({w, h, 0}));
    uint32_t s = 256;
    if (m > cap) {
      s = cap;
    } else {
      for (uint32_t c : classSize)
        if (c >= m) {
          s = c;
          break;
        }
    }
    // Forced, because every request needs a starting size before the counts mean anything, even
    // the flag or an image far larger than the cap.
    Assign(*r, s, true);
  }
  Count();
  for (;;) {
    bool moved = false;
    // Going from large to small lets an image pushed from 256 to 128 count when 128 is checked in
    // the same round. The 8 class has nothing below it, so its overflow stays there.
    for (int k = kPackerClasses - 1; k >= 1; --k) {
      if (requested[k] > available[k] || (available[k] == 0 && requested[k] != 0)) {
        changed = 0.0f;
        Move(k, k - 1, false);
        if (changed == 1.0f) moved = true;
      }
    }
    // Only the 256 and 128 classes decide whether the minimum scale is relaxed. Once both fit, the
    // loop ends after a round that moved nothing, even if a smaller class is still over its count.
    if (requested[5] <= available[5] && requested[4] <= available[4]) {
      // Classes without textures hand everything down, forced.
      for (int k = kPackerClasses - 1; k >= 1; --k)
        if (requested[k] > 0 && available[k] == 0) Move(k, k - 1, true);
      if (moved) continue;
      break;
    }
    if (minimumScale > floorScale) {
      // From 0.4 the steps are 0.35, then about 0.306, and so on, so images lose detail gradually
      // instead of dropping to the floor at once.
      minimumScale = NextMinimumScale(minimumScale, floorScale);
      if (minimumScale > floorScale) continue;
    }
    if (!moved) break;
  }
}

int16_t ObjectTexturePacker::PrepareImages(int32_t format) {
  int16_t first = 0;
  for (ObjectTextureRequest *r = requests; r; r = r->next) {
    if (r->image == nullptr) continue;
    const int16_t error = PrepareObjectImage(*r->image, r->width, r->height, r->size, format);
    if (first == 0) first = error;
  }
  return first;
}

void ObjectTexturePacker::FitToBudget() {
  const HardwareTextureSettings s = HardwareTextures();
  Measure(GetTexturePoolList(), s.objectFormat, s.objectFlags);
  SetLimits(gObjectDetail, gDisplayKind);
  Pack();
  PrepareImages(s.objectFormat);
  ShareAliasedImages();
  RankObjectKinds();
}

// The new image and palette are built on their own handles, and the brush gets them only in
// ReplaceBrushImage. A return of 2 therefore comes before the old picture is replaced.
int16_t PrepareObjectImage(Brush &image, int32_t width, int32_t height, uint32_t size, int32_t format) {
  // The order matters: sizes are checked before the lock is taken, and the image pointer is read
  // only after it.
  if (size == 0 || size > 256 || width <= 0 || height <= 0 || BrushLock(&image) != 0 || image.image == nullptr ||
      SHAPE_depth(image.image) != 8)
    return 0;
  const SHAPE *source = image.image;
  uint32_t colours[256];
  ClutColours(image.clut ? image.clut : SHAPE_clut(source), colours);
  const int32_t drawnWidth = std::min(width, int32_t(size)), drawnHeight = std::min(height, int32_t(size));
  JW_Handle kept = 0, palette = 0;
  SHAPE *picture = nullptr;
  int16_t depth = 8;
  if (IsConvertedFormat(format)) {
    // 16-bit texels through the image's colours, the key value transparent.
    kept = ResampleTo16(*source, drawnWidth, drawnHeight, size, colours, format, picture);
    if (kept == 0) return 2;
    depth = 16;
  } else {
    kept = ShapeResample(source, drawnWidth, drawnHeight, int(size), 255, 0);
    if (kept == 0) {
      JW_ReportError(2, false);
      return 2;
    }
    picture = static_cast<SHAPE *>(JW_MemLockHandle(kept));
  }
  if (format == DROVAK_TEX_INDEX_8) {
    // The renderer keys on palette entry 255: a colour near the picture's
    // edges, so filtered edges blend toward it, that no pixel uses.
    void *memory = nullptr;
    palette = NewLockedHandle(SHAPE_HEADERSIZE + 256 * 4, memory);
    if (palette == 0) {
      // The palette is the second allocation, so its failure must also give back the resampled
      // image.
      DisposeLocked(kept);
      return 2;
    }
    auto *table = static_cast<SHAPE *>(memory);
    table->settype(SHAPE_CLUT_8888);
    table->setwidth(256);
    table->setheight(1);
    // Taken from the resampled square, whose unused part already holds 255, so the borders counted
    // are those that will be drawn. Only the local colour array changes, before it is copied into
    // the new table.
    colours[255] = ObjectKeyColour(picture->data(), int32_t(size), int32_t(size), int32_t(size), colours);
    std::memcpy(table->data(), colours, sizeof colours);
    JW_MemUnlockHandle(palette);
  }
  // The 16-bit image and the keyed 8-bit one carry no colour table of their
  // own; any other 8-bit image keeps the one the resample copied.
  if (depth == 16 || palette != 0) picture->setnext(0);
  // The header now gives the picture's size, while the rows stay `size` texels apart; the side is
  // therefore recorded separately below.
  picture->setwidth(drawnWidth);
  picture->setheight(drawnHeight);
  // Read before the unlock, after which `picture` must not be used, and stored once the brush has
  // its new image.
  const int32_t anchorX = picture->anchorx(), anchorY = picture->anchory();
  JW_MemUnlockHandle(kept);
  ReplaceBrushImage(image, kept, palette, false, depth);
  BrushLock(&image);
  image.anchorX = anchorX;
  image.anchorY = anchorY;
  image.width = drawnWidth;
  image.height = drawnHeight;
  SetPreparedTextureSide(&image, size);
  // The number sets the texture key: 7 gives key 407. It must be stored before ForgetTexturesOf
  // clears that key.
  image.reserved0 = gObjectTextureCounter++;
  *BrushTextureSlot(&image) = nullptr;
  ForgetTexturesOf(image.reserved0 + kObjectTextureKeyBase);
  return 0;
}

void ShareAliasedImages() {
  for (HoleObject &object : gHoleObjects) {
    // Skips kinds without an alias, with one out of range or naming themselves. Only one step is
    // followed; a target's own alias is not looked up.
    if (object.alias == 0 || object.alias >= uint32_t(kHoleObjectCount) || &object == &gHoleObjects[object.alias])
      continue;
    const HoleObject &target = gHoleObjects[object.alias];
    object.main = target.main;
    object.second = target.second;
    SetPreparedTextureSide(&object.main, PreparedTextureSide(&target.main));
  }
}

// 2 cells give 1, 30 give 10, and 900 give 255.
uint8_t ObjectKindPriority(uint32_t cells) { return uint8_t(std::clamp<uint32_t>(cells / 3, 1, 255)); }

void RankObjectKinds() {
  uint32_t counts[kHoleObjectCount] = {};
  const TerrainCell *cells = gTerrain.cells;
  // Without a cell grid nothing is counted, and every kind from 1 up gets priority 1.
  const size_t n = cells && gTerrain.width > 0 && gTerrain.depth > 0 ? size_t(gTerrain.width) * size_t(gTerrain.depth) : 0;
  for (size_t i = 0; i < n; ++i) {
    uint32_t kind = cells[i].object;
    if (kind == 0 || kind >= uint32_t(kHoleObjectCount)) continue;
    if (gHoleObjects[kind].alias != 0 && gHoleObjects[kind].alias < uint32_t(kHoleObjectCount))
      kind = gHoleObjects[kind].alias;
    ++counts[kind];
  }
  for (int kind = 1; kind < kHoleObjectCount; ++kind) gObjectKindPriority[kind] = ObjectKindPriority(counts[kind]);
}

uint32_t ObjectKeyColour(const uint8_t *pixels, int32_t width, int32_t height, int32_t rowLength,
                         const uint32_t palette[256]) {
  // The colour index most often beside a key pixel (left or right).
  uint32_t beside[256] = {};
  for (int32_t y = 0; pixels && y < height; ++y) {
    const uint8_t *row = pixels + size_t(y) * size_t(rowLength);
    for (int32_t x = 0; x < width; ++x) {
      // Each key pixel adds up to two votes, one per side. Neighbours that are key pixels
      // themselves are left out, so index 255 never gains a vote.
      if (row[x] != 255) continue;
      if (x > 0 && row[x - 1] != 255) ++beside[row[x - 1]];
      if (x + 1 < width && row[x + 1] != 255) ++beside[row[x + 1]];
    }
  }
  // Ties go to the lowest index, and an image without bordering colours, or a null one, gives
  // index 0.
  const int edge = int(std::max_element(beside, beside + 256) - beside);
  const uint32_t c = palette[edge];
  // White gives 146, 159 and 135. Green cannot exceed 159 here, so the raises below never carry
  // into red.
  uint32_t r = (((c >> 16) & 0xFF) + 0x25) / 2, g = (((c >> 8) & 0xFF) + 0x40) / 2, b = ((c & 0xFF) + 0x0F) / 2;
  auto Key = [&] { return 0xFF000000u | r << 16 | g << 8 | b; };
  for (int i = 0; i < 6 && std::find(palette, palette + 256, Key()) != palette + 256; ++i) ++g;
  return Key();
}
