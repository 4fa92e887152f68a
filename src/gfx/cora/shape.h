// The library's image: a 16-byte header followed by the pixels, the same
// bytes in memory and in shape files. Further chunks (a CLUT, usually) may be
// chained behind the pixels through the header's next-chunk offset.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

// Pixel data is used in place as it lies in the files (little-endian words).
static_assert(std::endian::native == std::endian::little,
              "shape pixels are read in place as little-endian words");

// Shape type codes (bit 7 set = packed data).
enum : uint8_t {
  SHAPE_TYPE_1 = 121,     // 'y' 1 bit per pixel
  SHAPE_TYPE_4 = 122,     // 'z' 4-bit palette index
  SHAPE_TYPE_8 = 123,     // '{' 8-bit palette index
  SHAPE_TYPE_1555 = 126,  // '~' 1-5-5-5 in 16 bits
  SHAPE_TYPE_565 = 120,   // 'x' 5-6-5
  SHAPE_TYPE_4444 = 109,  // 'm' 4-4-4-4
  SHAPE_TYPE_888 = 127,   // three bytes per pixel
  SHAPE_TYPE_8888 = 125,  // '}' one ARGB word per pixel
  SHAPE_TYPE_555SWAP = 66,  // older 5-5-5 with red and blue swapped
  SHAPE_PACKED = 0x80,
};

// CLUT chunk types.
enum : uint8_t {
  SHAPE_CLUT_666 = 34,    // '"' three 6-bit components
  SHAPE_CLUT_555SWAP = 35,  // '#'
  SHAPE_CLUT_888 = 36,    // '$'
  SHAPE_CLUT_565 = 41,    // ')'
  SHAPE_CLUT_8888 = 42,   // '*'
  SHAPE_CLUT_565A = 44,   // ',' 565 in the low half, alpha in the top byte
  SHAPE_CLUT_1555 = 45,   // '-'
  SHAPE_CLUT_1555A = 46,  // '.' 1555 in the low half, alpha in the top byte
};

enum : int { SHAPE_MAXWIDTH = 16384, SHAPE_MAXHEIGHT = 8192, SHAPE_HEADERSIZE = 16 };

// The 16-byte header, little-endian, kept as its file bytes; read and written
// through the accessors so the layout never depends on the host.
struct SHAPE {
  uint8_t b[16];

  uint8_t type() const { return b[0]; }
  void settype(uint8_t t) { b[0] = t; }
  uint32_t next() const { return b[1] | (b[2] << 8) | (uint32_t(b[3]) << 16); }
  void setnext(uint32_t off) {
    b[1] = uint8_t(off);
    b[2] = uint8_t(off >> 8);
    b[3] = uint8_t(off >> 16);
  }
  int width() const { return get16(4); }
  int height() const { return get16(6); }
  int anchorx() const { return get16(8); }
  int anchory() const { return get16(10); }
  void setwidth(int v) { put16(4, v); }
  void setheight(int v) { put16(6, v); }
  void setanchorx(int v) { put16(8, v); }
  void setanchory(int v) { put16(10, v); }
  // Raw home words: bits 0-11 a signed position, bits 12-15 other flags.
  uint16_t homexword() const { return uint16_t(get16(12)); }
  uint16_t homeyword() const { return uint16_t(get16(14)); }
  void sethomexword(uint16_t v) { put16(12, int16_t(v)); }
  void sethomeyword(uint16_t v) { put16(14, int16_t(v)); }
  // Signed 12-bit home positions; the flag bits 12-15 survive a rewrite.
  int homex() const { return sext12(homexword()); }
  int homey() const { return sext12(homeyword()); }
  void sethomex(int v) { sethomexword(uint16_t((homexword() & 0xF000) | (v & 0xFFF))); }
  void sethomey(int v) { sethomeyword(uint16_t((homeyword() & 0xF000) | (v & 0xFFF))); }

  uint8_t *data() { return b + 16; }
  const uint8_t *data() const { return b + 16; }
  // The block from this header on: chained chunks are addressed from here,
  // never through b[], which holds the header alone.
  uint8_t *bytes() { return reinterpret_cast<uint8_t *>(this); }
  const uint8_t *bytes() const { return reinterpret_cast<const uint8_t *>(this); }

 private:
  int16_t get16(int o) const { return int16_t(b[o] | (b[o + 1] << 8)); }
  void put16(int o, int v) {
    b[o] = uint8_t(v);
    b[o + 1] = uint8_t(v >> 8);
  }
  static int sext12(uint16_t w) { return (w & 0x800) ? int(w & 0xFFF) - 0x1000 : int(w & 0xFFF); }
};
static_assert(sizeof(SHAPE) == 16, "shape header is 16 bytes");

// Bits per pixel of every type (bit 7 cleared); 0 = not drawable.
extern const uint8_t SHAPE_bitstable[128];

int SHAPE_depth(const SHAPE *shape);      // 15 for 555/1555
int SHAPE_typedepth(int type);            // the table entry of a bare type byte
int SHAPE_rowbytes(const SHAPE *shape);
int SHAPE_typerowbytes(int type, int width);
int SHAPE_size(const SHAPE *shape);
int SHAPE_typefordepth(int depth);
int SHAPE_clutfordepth(int depth);
bool SHAPE_isclut(int type);
// The CLUT chunk of a shape's chain (the shape itself when it is one), or
// null. A chain that leaves the shape's block, or a CLUT whose entries do, is
// damaged: reported and refused.
SHAPE *SHAPE_clut(SHAPE *shape);
const SHAPE *SHAPE_clut(const SHAPE *shape);
// Bytes that may be read from the shape's header on: the rest of the memory
// block holding it, or SIZE_MAX for memory the library did not hand out
// (made by the program itself, so no length is known).
size_t SHAPE_extent(const SHAPE *shape);
// Bytes of one chunk of a chain: its next-chunk offset, else what its header
// says it holds.
size_t SHAPE_chunkbytes(const SHAPE *chunk);
SHAPE *SHAPE_create(int width, int height, int depth, int blockFlags);
