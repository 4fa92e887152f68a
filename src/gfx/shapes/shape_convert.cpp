// Image conversion and resampling.
#include "gfx/shapes/shape_convert.h"

#include <algorithm>
#include <cstring>

#include "gfx/shapes/scaled_draws.h"
#include "gfx/shapes/shape_check.h"

namespace {

// memcpy reads the entry without needing aligned data. The index isn't checked, so the caller must
// keep it inside the table.
uint16_t Entry16(const SHAPE *clut, int i) {
  uint16_t v;
  std::memcpy(&v, clut->data() + 2 * i, 2);
  return v;
}
uint32_t Entry32(const SHAPE *clut, int i) {
  uint32_t v;
  std::memcpy(&v, clut->data() + 4 * i, 4);
  return v;
}
// Bit 15 of the colour table's home x word marks colours that aren't premultiplied; Unmultiply
// then returns them unchanged.
bool Straight(const SHAPE *clut) { return (clut->homexword() & 0x8000) != 0; }

// Divides a premultiplied channel by alpha / 255.
uint32_t Unmultiply(uint32_t channel, uint32_t alpha, uint32_t top, bool straight) {
  // Alpha 0 would divide by zero and 255 would change nothing, so both pass through. With top 31
  // and alpha 128, channel 10 becomes 2550 / 128 = 19, while channel 20 would become 39 and is
  // capped at 31.
  if (straight || alpha == 0 || alpha == 255) return channel;
  return std::min(top, channel * 255 / alpha);
}

struct Split565A {
  uint32_t a, r5, g6, b5;
};
// Alpha sits in the top byte and the 565 colour in the low 16 bits; bits 16 to 23 are ignored.
Split565A Take565A(uint32_t e, bool straight) {
  const uint32_t a = e >> 24;
  return {a, Unmultiply((e >> 11) & 31, a, 31, straight), Unmultiply((e >> 5) & 63, a, 63, straight),
          Unmultiply(e & 31, a, 31, straight)};
}
struct Split8888 {
  uint32_t a, r, g, b;
};
Split8888 Take8888(uint32_t e, bool straight) {
  const uint32_t a = e >> 24;
  return {a, Unmultiply((e >> 16) & 255, a, 255, straight), Unmultiply((e >> 8) & 255, a, 255, straight),
          Unmultiply(e & 255, a, 255, straight)};
}

// Number of palette entries made: 255 with the key (the last becomes 0).
template <class F>
void BuildPalette(uint16_t palette[256], int key, F entry) {
  const int n = key ? 255 : 256;
  for (int i = 0; i < n; ++i) palette[i] = entry(i);
  // ShapeToTexture16 also takes its padding from entry 255, so a keyed palette pads with 0 as
  // well.
  if (key) palette[255] = 0;
}

bool KnownFormat(int format) { return format == kTexture4444 || format == kTexture1555 || format == kTexture565; }

// Rows of the two halves of a split texture.
void SplitRows(int height, int maxRows, int *firstRows, int *secondStart, int *secondRows) {
  *firstRows = height >= maxRows ? std::min(height + 1 - maxRows, maxRows) : height;
  *secondStart = std::max(*firstRows - 1, 0);
  *secondRows = std::min(height - *secondStart, maxRows);
}

// A new shape like the source's depth and CLUT; its window is selected.
struct Target {
  WINDOW *window = nullptr;
  JW_Handle handle = 0;
  SHAPE *shape = nullptr;
};
bool MakeTarget(const SHAPE *source, int width, int height, int fill, Target *t) {
  // The new handle comes back locked, which keeps t->shape usable until Finish unlocks it.
  t->window = ShapeCreate(width, height, SHAPE_depth(source), ShapeClutDepth(source), 0, &t->handle);
  if (!t->window) return false;
  t->shape = t->window->shape;
  const SHAPE *from = SHAPE_clut(source);
  SHAPE *to = SHAPE_clut(t->shape);
  if (from && to) {
    // A source table may hold fewer than 256 entries, so the smaller size limits the copy and the
    // remaining entries stay 0. A table that ShapeClutBytes can't size gives n = 0 and copies
    // nothing.
    const size_t n = std::min(ShapeClutBytes(from), ShapeClutBytes(to));
    if (n > SHAPE_HEADERSIZE) std::memcpy(to->data(), from->data(), n - SHAPE_HEADERSIZE);
  }
  // ShapeCreate has already zeroed the pixels, so a negative fill leaves them at 0.
  if (fill >= 0) std::memset(t->shape->data(), fill, size_t(SHAPE_rowbytes(t->shape)) * height);
  return true;
}
JW_Handle Finish(Target *t, const SHAPE *source, int x, int y, int w, int h, int anchorX, int anchorY) {
  // The table's draws take no destination argument and go to the selected window, so the target
  // must be selected around the call. With a null blitscaled entry the target keeps just its fill.
  WINDOW_set(t->window);
  if (GFX_scaled.blitscaled) GFX_scaled.blitscaled(source, x, y, w, h);
  WINDOW_unset();
  t->shape->setanchorx(anchorX);
  t->shape->setanchory(anchorY);
  t->window->shape = nullptr;  // the handle keeps the shape
  ShapeFree(t->window);
  // Balances the lock taken in ShapeCreate. From here the caller owns the handle and must dispose
  // of it.
  JW_MemUnlockHandle(t->handle);
  return t->handle;
}
// Carries an anchor over to the new size: 30 in a width of 64 stretched to 128 gives 30 * 128 / 64
// = 60. The product is 64-bit so that it can't overflow, and a zero from returns the value
// unscaled.
int Scale(int value, int to, int from) { return from ? int(int64_t(value) * to / from) : value; }

}  // namespace

// ---- shapes with a window -------------------------------------------------------------

int ShapeClutDepth(const SHAPE *shape) {
  // Reports just the three table kinds that ShapeCreate can make. Other kinds give 0, so a target
  // modelled on such a shape gets no colour table.
  const SHAPE *clut = shape ? SHAPE_clut(shape) : nullptr;
  if (!clut) return 0;
  switch (clut->type()) {
    case SHAPE_CLUT_565: return 16;
    case SHAPE_CLUT_888: return 24;
    case SHAPE_CLUT_8888: return 32;
    default: return 0;
  }
}

// Makes a zeroed shape and a window on it. With outHandle the memory is a handle, returned locked;
// without it the memory is a plain pointer that ShapeFree releases. The argument and size checks
// return null before *outHandle is written, so callers set it to 0 beforehand.
WINDOW *ShapeCreate(int width, int height, int depth, int clutDepth, uint32_t memFlags, JW_Handle *outHandle) {
  const int type = SHAPE_typefordepth(depth);
  if (type == 0 || width < 0 || width > SHAPE_MAXWIDTH || height < 0 || height > SHAPE_MAXHEIGHT) return nullptr;
  const size_t pixels = size_t(SHAPE_typerowbytes(type, width)) * height;
  size_t clutBytes = 0;
  uint8_t clutType = 0;
  if (depth == 8) {
    switch (clutDepth) {
      // Each size is a 16-byte header plus 256 entries of 2, 3 or 4 bytes: 16 + 512, 16 + 768 and
      // 16 + 1024.
      case 16: clutBytes = 528, clutType = SHAPE_CLUT_565; break;
      case 24: clutBytes = 784, clutType = SHAPE_CLUT_888; break;
      case 32: clutBytes = 1040, clutType = SHAPE_CLUT_8888; break;
      default: break;
    }
  }
  const size_t size = SHAPE_HEADERSIZE + pixels + clutBytes;
  // The allocators are given a 32-bit size, so a larger total would be cut short by the cast.
  if (size > UINT32_MAX) return nullptr;
  SHAPE *shape;
  if (outHandle) {
    *outHandle = JW_MemNewHandle(uint32_t(size), memFlags);
    shape = *outHandle ? static_cast<SHAPE *>(JW_MemLockHandle(*outHandle)) : nullptr;
    if (!shape && *outHandle) {
      JW_MemDisposeHandle(*outHandle);
      *outHandle = 0;
    }
  } else {
    shape = static_cast<SHAPE *>(JW_MemTryAllocPtr(uint32_t(size), memFlags));
  }
  if (!shape) return nullptr;
  // Callers rely on this: unset anchors, colour entries and a missing next offset all read as 0.
  std::memset(shape->b, 0, size);
  shape->settype(uint8_t(type));
  shape->setwidth(width);
  shape->setheight(height);
  if (clutBytes) {
    // The colour table follows the pixels directly, and this offset from the shape's start is what
    // links it into the chain.
    shape->setnext(uint32_t(SHAPE_HEADERSIZE + pixels));
    auto *clut = reinterpret_cast<SHAPE *>(shape->data() + pixels);
    clut->settype(clutType);
    // A colour table's width is its number of entries, which is how ShapeClutBytes reads it.
    clut->setwidth(256);
    clut->setheight(1);
  }
  WINDOW *window = WINDOW_fromshape(shape, 0);
  // Without a window nobody could reach the shape, so it is released here by the call that matches
  // its allocation.
  if (!window) {
    if (outHandle) {
      JW_MemDisposeHandle(*outHandle);
      *outHandle = 0;
    } else {
      JW_MemFreePtr(shape);
    }
  }
  return window;
}

// Frees the shape as plain pointer memory. When the shape lives in a handle, the caller must set
// window->shape to null first, as Finish and ShapeSplitColumns do, and then just the window goes.
void ShapeFree(WINDOW *window) {
  if (!window) return;
  if (window->shape) JW_MemFreePtr(window->shape);
  window->shape = nullptr;
  WINDOW_destroy(window);
}

// ---- resampling -------------------------------------------------------------------------

JW_Handle ShapeResample(const SHAPE *shape, int w, int h, int size, int fill, int bottom) {
  Target t;
  if (!shape || !MakeTarget(shape, size, size, fill, &t)) return 0;
  // Puts the image at the lower edge when it is shorter than the target: size 128 and h 100 give y
  // = 28, and rows 0 to 27 keep the fill. An image as tall as the target or taller starts at row
  // 0.
  const int y = bottom && h < size ? size - h : 0;
  return Finish(&t, shape, 0, y, w, h, Scale(shape->anchorx(), w, shape->width()),
                Scale(shape->anchory(), h, shape->height()));
}

// The width stays and the target has h + extra rows. The extra rows hold the fill, above the image
// when bottom is set and below it otherwise: h 100 and extra 28 make 128 rows, with the image
// starting at row 28 or row 0.
JW_Handle ShapeStretchRows(const SHAPE *shape, int h, int extra, int fill, int bottom) {
  Target t;
  if (!shape || !MakeTarget(shape, shape->width(), h + extra, fill, &t)) return 0;
  return Finish(&t, shape, 0, bottom ? extra : 0, shape->width(), h, shape->anchorx(),
                Scale(shape->anchory(), h, shape->height()));
}

// The counterpart for columns: the extra columns lie to the right of the image, so the anchor
// needs scaling but no shift.
JW_Handle ShapeStretchColumns(const SHAPE *shape, int w, int extra, int fill) {
  Target t;
  if (!shape || !MakeTarget(shape, w + extra, shape->height(), fill, &t)) return 0;
  return Finish(&t, shape, 0, 0, w, shape->height(), Scale(shape->anchorx(), w, shape->width()),
                shape->anchory());
}

// Cuts an image of one byte per pixel, with rows of exactly width bytes, into two new shapes
// without colour tables. Returns 0 with two unlocked handles that the caller owns, or 2 with both
// handles 0.
int16_t ShapeSplitColumns(const SHAPE *shape, JW_Handle *left, JW_Handle *right, int split, int leftHeight,
                          uint8_t fill) {
  *left = *right = 0;
  const int w = shape->width(), h = shape->height();
  split = std::clamp(split, 0, w);
  if (leftHeight <= 0) leftHeight = h;
  WINDOW *lw = ShapeCreate(split, leftHeight, 8, 0, 0, left);
  WINDOW *rw = lw ? ShapeCreate(w - split, h, 8, 0, 0, right) : nullptr;
  if (!rw) {
    if (lw) {
      // The pixels belong to the handle, so the window must let go of them before it is freed; the
      // handle is then disposed of separately.
      lw->shape = nullptr;
      ShapeFree(lw);
      JW_MemDisposeHandle(*left);
    }
    *left = 0;
    return 2;
  }
  SHAPE *ls = lw->shape, *rs = rw->shape;
  std::memset(ls->data(), fill, size_t(split) * leftHeight);
  for (int y = 0; y < h; ++y) {
    const uint8_t *row = shape->data() + size_t(y) * w;
    // A leftHeight below h drops the lower rows of the left part. One above h leaves its surplus
    // rows at the fill value set before the loop.
    if (y < leftHeight) std::memcpy(ls->data() + size_t(y) * split, row, size_t(split));
    std::memcpy(rs->data() + size_t(y) * (w - split), row + split, size_t(w - split));
  }
  for (WINDOW *win : {lw, rw}) {
    win->shape = nullptr;
    ShapeFree(win);
  }
  JW_MemUnlockHandle(*left);
  JW_MemUnlockHandle(*right);
  return 0;
}

// ---- 16-bit textures ----------------------------------------------------------------------

void ShapeToTexture16(const uint8_t *pixels, const uint16_t palette[256], int width, int height,
                      uint16_t *destination, int rowLength, size_t destinationTexels) {
  // Texels beyond the destination's end are dropped, so a buffer that is too small gets a
  // truncated texture rather than an overrun.
  auto put = [&](size_t at, uint16_t v) {
    if (at < destinationTexels) destination[at] = v;
  };
  const uint16_t key = palette[255];
  size_t row = 0;
  // The row step is rounded down to an even number of texels: a rowLength of 65 advances by 64.
  for (int y = 0; y < height; ++y, row += size_t(rowLength / 2) * 2) {
    const uint8_t *src = pixels + size_t(y) * width;
    for (int x = 0; x < width; ++x) put(row + x, palette[src[x]]);
    size_t end = size_t(width);
    // Pads the right edge with key texels, first to an even count and then by two more if the row
    // has space. Width 5 in a row of 8 fills texels 5, 6 and 7; width 4 fills 4 and 5 and leaves 6
    // and 7 untouched.
    if (width & 1) put(row + end++, key);
    if (int(end) < rowLength) {
      put(row + end, key);
      put(row + end + 1, key);
    }
  }
  // row now points just below the image, where one more row of key texels goes. Widths 4 and 5
  // both get 6 texels, which matches the padded row length above.
  if (height < rowLength)
    for (int i = 0; i < 2 * (width / 2 + 1); ++i) put(row + i, key);
}

// Keeps the top four bits of each channel: 0xFF00F81F splits into alpha 255, red 31, green 0 and
// blue 31, and packs to 0xFF0F.
uint16_t Pack565ATo4444(uint32_t e, bool straight) {
  const Split565A c = Take565A(e, straight);
  return uint16_t((c.a & 0xF0) << 8 | (c.r5 >> 1) << 8 | (c.g6 >> 2) << 4 | (c.b5 >> 1));
}
// The alpha bit is set whatever the entry's alpha is; alpha matters here just for undoing the
// premultiplication.
uint16_t Pack565ATo1555(uint32_t e, bool straight) {
  const Split565A c = Take565A(e, straight);
  return uint16_t(0x8000 | c.r5 << 10 | (c.g6 >> 1) << 5 | c.b5);
}
uint16_t Pack565ATo565(uint32_t e, bool straight) {
  const Split565A c = Take565A(e, straight);
  return uint16_t(c.r5 << 11 | c.g6 << 5 | c.b5);
}
// Straight example: 0x80402010 keeps the high half of each byte and gives 0x8421.
uint16_t Pack8888To4444(uint32_t e, bool straight) {
  const Split8888 c = Take8888(e, straight);
  return uint16_t((c.a & 0xF0) << 8 | (c.r >> 4) << 8 | (c.g >> 4) << 4 | (c.b >> 4));
}
// One alpha bit remains, set above 128: alpha 128 gives a transparent texel, 129 an opaque one.
uint16_t Pack8888To1555(uint32_t e, bool straight) {
  const Split8888 c = Take8888(e, straight);
  return uint16_t((c.a > 128 ? 0x8000 : 0) | (c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3));
}
uint16_t Pack8888To565(uint32_t e, bool straight) {
  const Split8888 c = Take8888(e, straight);
  return uint16_t((c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3));
}

// A null table or an unknown format leaves the palette as it was, so callers should initialise it.
// Otherwise 256 entries are read, or 255 with a key, whatever width the table states, so it must
// really hold that many. The 565 source has no alpha, and the formats that store alpha get it at
// full.
void TexturePaletteFrom16(const SHAPE *clut, int format, uint16_t palette[256], int key) {
  if (!clut || !KnownFormat(format)) return;
  BuildPalette(palette, key, [&](int i) -> uint16_t {
    const uint16_t c = Entry16(clut, i);
    const uint32_t r5 = c >> 11, g6 = (c >> 5) & 63, b5 = c & 31;
    if (format == kTexture4444) return uint16_t(0xF000 | (r5 >> 1) << 8 | (g6 >> 2) << 4 | (b5 >> 1));
    if (format == kTexture1555) return uint16_t(0x8000 | r5 << 10 | (g6 >> 1) << 5 | b5);
    return c;
  });
}

void TexturePaletteFrom565A(const SHAPE *clut, int format, uint16_t palette[256], int key) {
  if (!clut || !KnownFormat(format)) return;
  const bool straight = Straight(clut);
  // The last branch can mean just kTexture565, because KnownFormat has turned other values away. A
  // new format needs a change in both places.
  auto pack = format == kTexture4444 ? Pack565ATo4444 : format == kTexture1555 ? Pack565ATo1555 : Pack565ATo565;
  BuildPalette(palette, key, [&](int i) { return pack(Entry32(clut, i), straight); });
}

void TexturePaletteFrom8888(const SHAPE *clut, int format, uint16_t palette[256], int key) {
  if (!clut || !KnownFormat(format)) return;
  const bool straight = Straight(clut);
  auto pack = format == kTexture4444 ? Pack8888To4444 : format == kTexture1555 ? Pack8888To1555 : Pack8888To565;
  BuildPalette(palette, key, [&](int i) { return pack(Entry32(clut, i), straight); });
}

namespace {
template <class Build>
void ConvertWith(const SHAPE *shape, int rowLength, uint16_t *destination, size_t texels, Build build) {
  // Zeroed because build may not run or may return early; the image then converts to texels of 0.
  uint16_t palette[256] = {};
  if (const SHAPE *clut = SHAPE_clut(shape)) build(clut, palette);
  ShapeToTexture16(shape->data(), palette, shape->width(), shape->height(), destination, rowLength, texels);
}
}  // namespace

void ShapeToTexture16Pal16(const SHAPE *shape, int format, uint16_t *destination, int rowLength, size_t texels) {
  ConvertWith(shape, rowLength, destination, texels,
              [&](const SHAPE *c, uint16_t *p) { TexturePaletteFrom16(c, format, p, 0); });
}
void ShapeToTexture16Pal565A(const SHAPE *shape, int format, uint16_t *destination, int rowLength,
                             size_t texels) {
  ConvertWith(shape, rowLength, destination, texels,
              [&](const SHAPE *c, uint16_t *p) { TexturePaletteFrom565A(c, format, p, 0); });
}
// Passes key 1, unlike the two converters above, so index 255 and the padding come out as 0
// instead of the colour of entry 255.
void ShapeExpandKeyed(const SHAPE *shape, int format, uint16_t *destination, int rowLength, size_t texels) {
  ConvertWith(shape, rowLength, destination, texels,
              [&](const SHAPE *c, uint16_t *p) { TexturePaletteFrom8888(c, format, p, 1); });
}

void ShapeToTexture16Split(const SHAPE *shape, const uint16_t palette[256], int maxRows, int rowLength,
                           uint16_t *first, size_t firstTexels, uint16_t *second, size_t secondTexels) {
  int rows1, start2, rows2;
  // The two parts share one row, so that they join without a gap. Height 300 with maxRows 256
  // gives 45 rows first, then 256 rows starting at row 44. Below maxRows the first part holds the
  // whole image and the second just repeats its last row.
  SplitRows(shape->height(), maxRows, &rows1, &start2, &rows2);
  const int w = shape->width();
  ShapeToTexture16(shape->data(), palette, w, rows1, first, rowLength, firstTexels);
  ShapeToTexture16(shape->data() + size_t(start2) * w, palette, w, rows2, second, rowLength, secondTexels);
}

// ---- index and alpha --------------------------------------------------------------------

void ShapeToIndexAlpha16(const uint8_t *pixels, int width, int height, const uint32_t palette[256],
                         uint16_t *destination, int mode, int rowLength, size_t texels) {
  auto put = [&](size_t at, uint16_t v) {
    if (at < texels) destination[at] = v;
  };
  for (int y = 0; y < height; ++y) {
    // Rows advance by the full rowLength here, without the rounding to even that ShapeToTexture16
    // applies.
    const size_t row = size_t(y) * rowLength;
    const uint8_t *src = pixels + size_t(y) * width;
    for (int x = 0; x < width; ++x) {
      const uint8_t i = src[x];
      uint16_t t;
      // The high byte is alpha and the low byte the index. Mode 2 makes index 255 transparent and
      // the others opaque. Other modes take alpha from the palette entry's top byte, or 0 without
      // a palette: index 7 with entry 0x80FF0000 gives 0x8007.
      if (mode == 2)
        t = i < 255 ? uint16_t(0xFF00 | i) : uint16_t(0x00FF);
      else
        t = uint16_t((palette ? (palette[i] >> 24) : 0) << 8 | i);
      put(row + x, t);
    }
    // A single transparent texel of index 255 closes the row; no row is added below the image.
    if (width < rowLength) put(row + width, 0x00FF);
  }
}

namespace {
void IndexAlphaOf(const SHAPE *shape, const uint32_t *palette, int mode, uint16_t *destination, int rowLength,
                  size_t texels) {
  ShapeToIndexAlpha16(shape->data(), shape->width(), shape->height(), palette, destination, mode, rowLength,
                      texels);
}
}  // namespace

void ShapeToIndexAlpha16Pal16(const SHAPE *shape, uint16_t *destination, int rowLength, size_t texels) {
  uint16_t entries[256] = {};
  uint32_t palette[256] = {};
  if (const SHAPE *clut = SHAPE_clut(shape))
    for (int i = 0; i < 256 && i < clut->width(); ++i) entries[i] = Entry16(clut, i);
  // PaletteTo32 sets alpha 255 on all 256 entries, so every texel comes out opaque, including
  // index 255 and indexes beyond the table's width.
  PaletteTo32(entries, palette);
  IndexAlphaOf(shape, palette, 0, destination, rowLength, texels);
}

// Mode 2 decides alpha from the index alone, so no palette is passed.
void ShapeExpand8To16(const SHAPE *shape, uint16_t *destination, int rowLength, size_t texels) {
  IndexAlphaOf(shape, nullptr, 2, destination, rowLength, texels);
}

// The output is still 16-bit alpha and index texels; the 32-bit part is the colour table that
// alpha is read from. Indexes beyond the table's width, or all of them without a table, get alpha
// 0.
void ShapeExpand8To32(const SHAPE *shape, uint16_t *destination, int rowLength, size_t texels) {
  uint32_t palette[256] = {};
  if (const SHAPE *clut = SHAPE_clut(shape))
    for (int i = 0; i < 256 && i < clut->width(); ++i) palette[i] = Entry32(clut, i);
  IndexAlphaOf(shape, palette, 4, destination, rowLength, texels);
}

void ShapeToIndexAlpha16Split(const SHAPE *shape, const uint32_t palette[256], int mode, int maxRows,
                              int rowLength, uint16_t *first, size_t firstTexels, uint16_t *second,
                              size_t secondTexels) {
  int rows1, start2, rows2;
  SplitRows(shape->height(), maxRows, &rows1, &start2, &rows2);
  const int w = shape->width();
  ShapeToIndexAlpha16(shape->data(), w, rows1, palette, first, mode, rowLength, firstTexels);
  ShapeToIndexAlpha16(shape->data() + size_t(start2) * w, w, rows2, palette, second, mode, rowLength,
                      secondTexels);
}

// ---- palettes ---------------------------------------------------------------------------

namespace {
// Repeats each channel's top bits in its new low bits so that the full range is reached: 31
// becomes 255, where a plain shift would stop at 248, and 16 becomes 132.
uint32_t Widen565(uint32_t c) {
  const uint32_t r5 = (c >> 11) & 31, g6 = (c >> 5) & 63, b5 = c & 31;
  return (r5 << 3 | r5 >> 2) << 16 | (g6 << 2 | g6 >> 4) << 8 | (b5 << 3 | b5 >> 2);
}
}  // namespace

void PaletteTo32(const uint16_t source[256], uint32_t out[256]) {
  for (int i = 0; i < 256; ++i) out[i] = 0xFF000000u | Widen565(source[i]);
}

void Palette565AToARGB(const uint32_t source[256], bool straight, uint32_t out[256]) {
  for (int i = 0; i < 256; ++i) {
    // Premultiplication is undone at 5 and 6 bits, before widening, so the result has no more
    // precision than the source entry.
    const Split565A c = Take565A(source[i], straight);
    out[i] = c.a << 24 | Widen565(c.r5 << 11 | c.g6 << 5 | c.b5);
  }
}

void PaletteTo565(const uint32_t source[256], uint16_t out[256]) {
  for (int i = 0; i < 256; ++i) {
    const uint32_t e = source[i];
    // Takes the top 5, 6 and 5 bits of red, green and blue and drops alpha without undoing any
    // premultiplication: 0x00FF8040 becomes 0xFC08.
    out[i] = uint16_t(((e >> 19) & 31) << 11 | ((e >> 10) & 63) << 5 | ((e >> 3) & 31));
  }
}

// Works in place and must run once per palette, since a second pass would darken the colours
// again. With alpha 128, channel 200 becomes 100, and Unmultiply would turn that back into 199.
// Entries with alpha 0 keep their colour, which fits Unmultiply passing them through.
void PremultiplyPalette32(uint32_t *entries, int count) {
  for (int i = 0; i < count; ++i) {
    uint32_t e;
    std::memcpy(&e, entries + i, 4);
    const uint32_t a = e >> 24;
    if (a == 0 || a == 255) continue;
    const uint32_t r = ((e >> 16) & 255) * a / 255, g = ((e >> 8) & 255) * a / 255, b = (e & 255) * a / 255;
    e = a << 24 | r << 16 | g << 8 | b;
    std::memcpy(entries + i, &e, 4);
  }
}

// Replaces the whole entry, colour included, when its alpha is strictly below the threshold. The
// table must hold 256 entries of four bytes.
void PaletteReplaceLowAlpha(SHAPE *clut, uint32_t threshold, uint32_t value) {
  for (int i = 0; i < 256; ++i)
    if ((Entry32(clut, i) >> 24) < threshold) std::memcpy(clut->data() + 4 * i, &value, 4);
}

void ShapeFillPalette(SHAPE *clut, uint16_t value) {
  for (int i = 0; i < 256; ++i) std::memcpy(clut->data() + 2 * i, &value, 2);
}

bool PaletteSearch(const uint32_t entries[256], uint32_t value) {
  return std::find(entries, entries + 256, value) != entries + 256;
}

// The match covers all 32 bits, so the same colour with another alpha doesn't count.
bool ShapePaletteLookup(const SHAPE *clut, uint32_t value) {
  for (int i = 0; i < 256; ++i)
    if (Entry32(clut, i) == value) return true;
  return false;
}

// ---- statistics ---------------------------------------------------------------------------

namespace {
int Rank(const uint32_t counts[256], int *second) {
  // Values 1-255, the first on ties; 0 when none is counted.
  auto top = [&](int skip) {
    int best = 0;
    uint32_t bestCount = 0;
    for (int v = 1; v < 256; ++v)
      if (v != skip && counts[v] > bestCount) best = v, bestCount = counts[v];
    return best;
  };
  // No value equals -1, so the first pass skips none; the second leaves out the winner. Value 0
  // can't win, so a result of 0 means nothing was counted.
  const int best = top(-1);
  if (second) *second = top(best);
  return best;
}
}  // namespace

int ShapeMostFrequentIndex(const SHAPE *shape, int countKey, uint8_t key, int *second) {
  uint32_t counts[256] = {};
  const size_t n = size_t(shape->width()) * shape->height();
  for (size_t i = 0; i < n; ++i) ++counts[shape->data()[i]];
  // Clearing the key's count after the loop keeps it out of both first and second place.
  if (!countKey) counts[key] = 0;
  return Rank(counts, second);
}

int ShapeMostFrequentEdgeIndex(const SHAPE *shape, uint8_t key, int *second) {
  uint32_t counts[256] = {};
  const size_t n = size_t(shape->width()) * shape->height();
  const uint8_t *p = shape->data();
  // Neighbours are the bytes before and after, so the end of one row and the start of the next
  // count as adjacent. The first and last pixels serve only as neighbours, and writing i + 1 < n
  // avoids the wrap that n - 1 would have on an empty image.
  for (size_t i = 1; i + 1 < n; ++i)
    if (p[i] != key && (p[i - 1] == key || p[i + 1] == key)) ++counts[p[i]];
  return Rank(counts, second);
}

bool ShapePixelOpaque(const SHAPE *shape, int x, int y) {
  if (x < 0 || y < 0 || x >= shape->width() || y >= shape->height()) return false;
  // Index 255 is the transparent one, so any lower index counts as opaque whatever the colour
  // table says.
  return shape->data()[size_t(y) * shape->width() + x] < 255;
}
