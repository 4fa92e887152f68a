// Shape header, type table, row sizes and creation.
#include "gfx/cora/shape.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "gfx/cora/gfx_report.h"
#include "gfx/cora/display.h"
#include "sys/cora/cora_mem.h"

namespace {
// A result of 0 marks a code without a pixel depth. The 5-5-5 formats answer 15 although they are
// stored in 16 bits, so size calculations must round them up.
constexpr uint8_t makebits(int t) {
  switch (t) {
    case 121: return 1;
    case 122: return 4;
    case 123: return 8;
    case 126: return 15;
    case 120: return 16;
    case 109: return 16;
    case 127: return 24;
    case 125: return 32;
    case 1: return 4;
    case 2: return 8;
    case 3: return 15;
    case 4: return 24;
    case 5: return 32;
    case 16: return 15;
    case 17: return 32;
    case 64: return 4;
    case 65: return 8;
    case 66: return 15;
    case 67: return 24;
    case 68: return 1;
    case 34: return 24;
    case 36: return 24;
    case 41: return 16;
    case 45: return 15;
    case 42: return 32;
    case 44: return 32;
    case 46: return 32;
    default: return 0;  // 35 ('#') included: its entries are converted first
  }
}
constexpr auto buildtable() {
  // The array is wrapped in a struct because a function cannot return a plain array.
  struct T { uint8_t v[128]; } t{};
  for (int i = 0; i < 128; ++i) t.v[i] = makebits(i);
  return t;
}
constexpr auto kBits = buildtable();
}  // namespace

// The macros write out all 128 elements, since an array cannot be initialised from another array.
// R8(120) covers codes 120 to 127.
const uint8_t SHAPE_bitstable[128] = {
#define E(i) kBits.v[i]
#define R8(i) E(i), E(i + 1), E(i + 2), E(i + 3), E(i + 4), E(i + 5), E(i + 6), E(i + 7)
    R8(0), R8(8), R8(16), R8(24), R8(32), R8(40), R8(48), R8(56),
    R8(64), R8(72), R8(80), R8(88), R8(96), R8(104), R8(112), R8(120),
#undef R8
#undef E
};

// The mask keeps the index inside the table and gives a packed type the depth of its plain form:
// 0xFB reads entry 123, which is 8.
int SHAPE_typedepth(int type) { return SHAPE_bitstable[type & 0x7F]; }

int SHAPE_depth(const SHAPE *shape) { return shape ? SHAPE_typedepth(shape->type()) : 0; }

// Rows are rounded up to whole bytes with no further padding. A width of 5 takes 3 bytes at 4
// bits, and 10 bytes at 15 bits, which count as 16.
int SHAPE_typerowbytes(int type, int width) {
  if ((type & 0x7F) == SHAPE_TYPE_8) return width;
  int bits = SHAPE_typedepth(type);
  if (bits == 15) bits = 16;
  return int((int64_t(bits) * width + 7) / 8);
}

int SHAPE_rowbytes(const SHAPE *shape) { return SHAPE_typerowbytes(shape->type(), shape->width()); }

// Header plus pixel bytes. Packed shapes take the pixel size from GFX_unpackedsize instead of from
// their width and height. The sum is kept in 64 bits so the limit can be tested before narrowing;
// an empty or oversized shape gives 0, not the bare header size.
int SHAPE_size(const SHAPE *shape) {
  int64_t n;
  if (shape->type() & SHAPE_PACKED)
    n = GFX_unpackedsize(shape->data());
  else
    n = int64_t(SHAPE_rowbytes(shape)) * shape->height();
  return n <= 0 || n > INT32_MAX - SHAPE_HEADERSIZE ? 0 : int(n + SHAPE_HEADERSIZE);
}

// Takes bit counts as well as format names, so 15, 555 and 1555 all give 126. Unknown values give
// 0, which the creating functions treat as an invalid depth.
int SHAPE_typefordepth(int depth) {
  switch (depth) {
    case 1: return 121;
    case 4: return 122;
    case 8: return 123;
    case 15: case 555: case 1555: return 126;
    case 16: case 565: return 120;
    case 24: case 888: case 8888: return 127;
    case 32: return 125;
    case 4444: return 109;
    default: return 0;
  }
}

int SHAPE_clutfordepth(int depth) {
  switch (depth) {
    case 16: return 41;
    case 18: return 34;
    case 24: return 36;
    case 32: return 42;
    default: return 0;
  }
}

bool SHAPE_isclut(int type) {
  switch (type) {
    case 34: case 35: case 36: case 41: case 42: case 44: case 45: case 46: return true;
    default: return false;
  }
}

size_t SHAPE_extent(const SHAPE *shape) {
  const int32_t extent = MEM_extent(shape);
  // A negative extent becomes SIZE_MAX, so the bounds tests in SHAPE_clut do not limit such a
  // block.
  return extent < 0 ? SIZE_MAX : size_t(extent);
}

size_t SHAPE_chunkbytes(const SHAPE *chunk) {
  if (chunk->next()) return chunk->next();
  // Header sizes are signed 16-bit values, so one with the top bit set reads as negative and is
  // counted as 0.
  const size_t width = size_t(std::max(0, chunk->width()));
  // A CLUT counts its entries in the width alone; its height field is not
  // relied on.
  if (SHAPE_isclut(chunk->type())) {
    // Type 35 has a depth of 0 in the table, yet its entries take 16 bits each. A CLUT of 256 such
    // entries comes to 16 + 512 = 528 bytes.
    int bits = chunk->type() == SHAPE_CLUT_555SWAP ? 16 : SHAPE_typedepth(chunk->type());
    return SHAPE_HEADERSIZE + width * size_t((bits + 7) / 8);
  }
  return SHAPE_HEADERSIZE + size_t(std::max(0, SHAPE_typerowbytes(chunk->type(), int(width)))) *
                                size_t(std::max(0, chunk->height()));
}

namespace {
// Bytes of a CLUT chunk that the colour tables read: its header and at most
// 256 entries.
size_t clutbytes(const SHAPE *clut) {
  const int bits = clut->type() == SHAPE_CLUT_555SWAP ? 16 : SHAPE_typedepth(clut->type());
  return SHAPE_HEADERSIZE + size_t(std::clamp(clut->width(), 0, 256)) * size_t((bits + 7) / 8);
}

void reportdamaged(const SHAPE *shape, size_t at) {
  GFX_REPORT("\\cora\\pc\\shpclut", "SHAPE_clut - DAMAGED SHAPE ($%02x): chunk at %zu runs past its block\n",
             shape->type(), at);
}
}  // namespace

const SHAPE *SHAPE_clut(const SHAPE *shape) {
  if (!shape) return nullptr;
  // The report does not end the search: the chain is still walked for a CLUT.
  if (SHAPE_typedepth(shape->type()) == 0) {
    GFX_REPORT("\\cora\\pc\\shpclut", "SHAPE_clut - INVALID SHAPE TYPE ($%02x)\n", shape->type());
  }
  const size_t extent = SHAPE_extent(shape);
  size_t at = 0;  // the chunk's place in the block, from the shape's header
  // A chain is walked at most this far: a corrupt offset loop ends here.
  for (int guard = 0; guard < 4096; ++guard) {
    const SHAPE *chunk = reinterpret_cast<const SHAPE *>(shape->bytes() + at);
    if (SHAPE_isclut(chunk->type())) {
      // Tested before the chunk is returned, so a caller may read up to 256 of its entries without
      // checking the block again.
      if (clutbytes(chunk) > extent - at) {
        reportdamaged(shape, at);
        return nullptr;
      }
      return chunk;
    }
    uint32_t off = chunk->next();
    if (off == 0) return nullptr;
    // An offset below 16 would land inside the current header. The middle test must precede the
    // last, or the unsigned subtraction could wrap. With extent 100, at 64 and offset 32, only 4
    // bytes remain for the next header, so the chain is refused.
    if (off < SHAPE_HEADERSIZE || extent - at < off || extent - at - off < SHAPE_HEADERSIZE) {
      reportdamaged(shape, at);
      return nullptr;
    }
    at += off;
  }
  return nullptr;
}

SHAPE *SHAPE_clut(SHAPE *shape) {
  return const_cast<SHAPE *>(SHAPE_clut(static_cast<const SHAPE *>(shape)));
}

SHAPE *SHAPE_create(int width, int height, int depth, int blockFlags) {
  // Depth 0 asks for the default of the display request, or 16 when that is unset too.
  if (depth == 0) depth = CORA_displayrequest.defaultdepth ? CORA_displayrequest.defaultdepth : 16;
  int type = SHAPE_typefordepth(depth);
  int bits = SHAPE_typedepth(type);
  if (width < 0 || width > SHAPE_MAXWIDTH || height < 0 || height > SHAPE_MAXHEIGHT) {
    if (GFX_reporterrors())
      GFX_REPORT("\\cora\\patch2\\cmn\\creates",
                 "createshape - INVALID SHAPE DIMENSIONS\nrequested: %dx%dx%d maximum: %dx%d\n", width,
                 height, bits, SHAPE_MAXWIDTH, SHAPE_MAXHEIGHT);
    return nullptr;
  }
  // An unsupported depth has already become type 0 and so 0 bits, which finds no type here.
  if (SHAPE_typefordepth(bits) == 0) {
    if (GFX_reporterrors())
      GFX_REPORT("\\cora\\patch2\\cmn\\creates",
                 "createshape - INVALID DEPTH\nrequested: %dx%dx%d BPP MUST BE 1,4,8,15,16,24,OR 32\n", width,
                 height, bits);
    return nullptr;
  }
  // Fits an int because the dimensions were checked above: 16384 x 8192 at 32 bits is 536870912
  // bytes plus the header.
  int size = SHAPE_typerowbytes(type, width) * height + SHAPE_HEADERSIZE;
  char name[48];
  std::snprintf(name, sizeof name, "SHP%dx%dx%d", width, height, bits);
  auto *shape = static_cast<SHAPE *>(GFX_alloc(name, size, blockFlags));
  if (!shape) {
    // Counted even when error reports are switched off.
    GFX_countoutofmemory();
    if (GFX_reporterrors())
      GFX_REPORT("\\cora\\patch2\\cmn\\creates",
                 "SHAPE_create - OUT OF MEMORY\nrequested: %dx%dx%d bytes: %d available: %d\n", width, height,
                 bits, size, GFX_largestfree());
    return nullptr;
  }
  // Only the header is cleared here; the caller must fill the pixels. The zeros also mean no next
  // chunk and an anchor and home position of 0.
  std::memset(shape->b, 0, SHAPE_HEADERSIZE);
  shape->settype(uint8_t(type));
  shape->setwidth(width);
  shape->setheight(height);
  return shape;
}
