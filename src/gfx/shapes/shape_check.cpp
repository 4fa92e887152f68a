/*
 * Tests shape data against the number of bytes loaded, so that sizes and offsets in a header are
 * checked before anything follows them. ShapeClutBytes turns a colour table's type and width into
 * a byte count, with 0 for a table it can't size. ShapeChainFits follows the next offsets and uses
 * that count at the first colour table it meets, and ShapeChainClut reduces the outcome to a
 * pointer or null.
 */
#include "gfx/shapes/shape_check.h"

#include <cstdint>

#include "sys/archive/unpack.h"

size_t ShapeClutBytes(const SHAPE *clut) {
  size_t entry;
  switch (clut->type()) {
    case SHAPE_CLUT_666: case SHAPE_CLUT_888: entry = 3; break;
    case SHAPE_CLUT_555SWAP: case SHAPE_CLUT_565: case SHAPE_CLUT_1555: entry = 2; break;
    case SHAPE_CLUT_8888: case SHAPE_CLUT_565A: case SHAPE_CLUT_1555A: entry = 4; break;
    default: return 0;
  }
  const int entries = clut->width();
  if (entries < 0 || entries > 256) return 0;
  return SHAPE_HEADERSIZE + entry * size_t(entries);
}

bool ShapeImageFits(const SHAPE *image, size_t room) {
  if (room < SHAPE_HEADERSIZE) return false;
  const int w = image->width(), h = image->height();
  // An image without pixels gives a handle too small for its own header.
  if (w <= 0 || w > SHAPE_MAXWIDTH || h <= 0 || h > SHAPE_MAXHEIGHT || SHAPE_depth(image) == 0) return false;
  const size_t next = image->next();
  // The next chunk must start past this header and leave space for a whole header of its own. The
  // subtraction can't wrap, since room was tested first.
  if (next != 0 && (next < SHAPE_HEADERSIZE || next > room - SHAPE_HEADERSIZE)) return false;
  const size_t end = next ? next : room;
  const int64_t pixels = int64_t(SHAPE_typerowbytes(image->type(), w)) * h;
  if (image->type() & SHAPE_PACKED)
    return pixels > 0 && unpackedsize(image->data(), end - SHAPE_HEADERSIZE) == uint64_t(pixels);
  return uint64_t(pixels) <= end - SHAPE_HEADERSIZE;
}

bool ShapeChainFits(const SHAPE *shape, size_t room, const SHAPE **clut) {
  *clut = nullptr;
  if (room < SHAPE_HEADERSIZE) return false;
  size_t at = 0;
  const SHAPE *chunk = shape;
  // A chain that loops or runs on is damaged.
  for (int guard = 0; guard < 64; ++guard) {
    if (at != 0 && SHAPE_isclut(chunk->type())) {
      const size_t bytes = ShapeClutBytes(chunk);
      if (bytes == 0 || bytes > room - at) return false;
      *clut = chunk;
      return true;
    }
    const size_t next = chunk->next();
    if (next == 0) return true;
    // Written as subtractions because at never exceeds room, whereas adding a huge next to at
    // could wrap.
    if (next < SHAPE_HEADERSIZE || next > room - at || room - at - next < SHAPE_HEADERSIZE) return false;
    at += next;
    chunk = reinterpret_cast<const SHAPE *>(shape->bytes() + at);
  }
  return false;
}

const SHAPE *ShapeChainClut(const SHAPE *shape, size_t room) {
  const SHAPE *clut;
  return ShapeChainFits(shape, room, &clut) ? clut : nullptr;
}
