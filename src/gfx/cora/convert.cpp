// Pixel-format conversion of shapes and rows.
#include "gfx/cora/convert.h"
#include "gfx/cora/pixel_io.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "gfx/cora/blit.h"
#include "gfx/cora/gfx_report.h"
#include "gfx/cora/palette.h"

// Converts shapes by repeated single steps: the step table names the next type on the way to the
// target, steproutine picks the row routine for it, and SHAPE_converttype runs that routine over
// each row into a new shape. Palette sources read their colours from this shared table, which has
// to be built for the produced type before the rows run. The CLUT readers turn the different CLUT
// layouts into ARGB or 16-bit entries, and packed shapes are expanded into a checked copy first.
// Because the table is global, a later conversion from a palette source can replace what an
// earlier one set up.
uint32_t SHAPE_convtable[256];

namespace {

constexpr const char *kDepthFile = "\\cora\\cmn\\depthconv";

using gfxpix::rd16;
using gfxpix::rd32;
using gfxpix::wr16;
using gfxpix::wr32;

// ---- row routines -----------------------------------------------------------
// Each takes (destination, source, pixel count).


inline uint8_t nibble(const uint8_t *s, int i) { return (i & 1) ? (s[i >> 1] >> 4) : (s[i >> 1] & 15); }

// Two pixels share a byte, so an odd count rounds up: 5 pixels copy 3 bytes.
GFX_ROW(copy4) { GFX_ROWARGS; std::memcpy(d, s, size_t(n + 1) / 2); }
GFX_ROW(copy8) { GFX_ROWARGS; std::memcpy(d, s, size_t(n)); }
GFX_ROW(copy16) { GFX_ROWARGS; std::memcpy(d, s, size_t(n) * 2); }
GFX_ROW(copy24) { GFX_ROWARGS; std::memcpy(d, s, size_t(n) * 3); }
GFX_ROW(copy32) { GFX_ROWARGS; std::memcpy(d, s, size_t(n) * 4); }

GFX_ROW(c4to8) {
  GFX_ROWARGS;
  // In these rows the even pixel is the low nibble, the reverse of the glyph data that blend4to8
  // reads.
  for (int i = 0; i < n; ++i) d[i] = nibble(s, i);
}
GFX_ROW(c8to4) {
  GFX_ROWARGS;
  for (int i = 0; i < n; i += 2) {
    uint8_t lo = s[i] & 15;
    // An index above 15 loses its upper bits, and an odd last pixel leaves the high nibble 0.
    uint8_t hi = (i + 1 < n) ? (s[i + 1] & 15) : 0;
    d[i >> 1] = uint8_t(lo | (hi << 4));
  }
}
GFX_ROW(c4to16) {
  GFX_ROWARGS;
  // The low half of the table entry is already in the target's 16-bit layout, so this one routine
  // serves the 1555, 565 and 4444 steps.
  for (int i = 0; i < n; ++i) wr16(d + 2 * i, uint16_t(SHAPE_convtable[nibble(s, i)]));
}
GFX_ROW(c8to16) {
  GFX_ROWARGS;
  for (int i = 0; i < n; ++i) wr16(d + 2 * i, uint16_t(SHAPE_convtable[s[i]]));
}
GFX_ROW(c8to888) {
  GFX_ROWARGS;
  for (int i = 0; i < n; ++i) {
    uint32_t c = SHAPE_convtable[s[i]];
    // Bytes are written blue, green, red, the order of the low three bytes of a little-endian ARGB
    // word.
    d[3 * i] = uint8_t(c);
    d[3 * i + 1] = uint8_t(c >> 8);
    d[3 * i + 2] = uint8_t(c >> 16);
  }
}
GFX_ROW(c8to8888) {
  GFX_ROWARGS;
  for (int i = 0; i < n; ++i) wr32(d + 4 * i, SHAPE_convtable[s[i]]);
}
GFX_ROW(c565to8) {
  GFX_ROWARGS;
  for (int i = 0; i < n; ++i) {
    uint16_t p = rd16(s + 2 * i);
    // Fields are shifted up without repeating their high bits, so full red 31 becomes 248 rather
    // than 255 before the palette lookup.
    uint32_t argb = 0xFF000000u | uint32_t((p >> 11) << 3) << 16 | uint32_t(((p >> 5) & 63) << 2) << 8 |
                    uint32_t((p & 31) << 3);
    d[i] = uint8_t(argbto8(argb));
  }
}
GFX_ROW(c565to888) {
  GFX_ROWARGS;
  for (int i = 0; i < n; ++i) {
    uint16_t p = rd16(s + 2 * i);
    d[3 * i] = uint8_t((p & 31) << 3);
    d[3 * i + 1] = uint8_t(((p >> 5) & 63) << 2);
    d[3 * i + 2] = uint8_t((p >> 11) << 3);
  }
}
GFX_ROW(c565to8888) {
  GFX_ROWARGS;
  for (int i = 0; i < n; ++i) wr32(d + 4 * i, CONV_565to8888(rd16(s + 2 * i)));
}
GFX_ROW(c565to4444) {
  GFX_ROWARGS;
  for (int i = 0; i < n; ++i) {
    uint16_t p = rd16(s + 2 * i);
    uint16_t o = 0;
    // Zero is the transparent pixel and stays 0; any other value gets full alpha. The shifts keep
    // the top four bits of each field, so 0x0001 becomes 0xF000, an opaque black.
    if (p) o = uint16_t(0xF000 | ((p >> 12) << 8) | (((p >> 7) & 15) << 4) | ((p >> 1) & 15));
    wr16(d + 2 * i, o);
  }
}
GFX_ROW(c565to1555k) {
  GFX_ROWARGS;
  for (int i = 0; i < n; ++i) {
    uint16_t p = rd16(s + 2 * i);
    // Bit 15 marks the pixel as opaque, so a dark colour cannot fall onto the transparent 0. The
    // lowest green bit is lost: 0x0020 becomes 0x8000.
    wr16(d + 2 * i, p ? uint16_t(0x8000 | ((p >> 1) & 0x7FE0) | (p & 31)) : 0);
  }
}
GFX_ROW(c565to1555p) {
  GFX_ROWARGS;
  for (int i = 0; i < n; ++i) {
    uint16_t p = rd16(s + 2 * i);
    wr16(d + 2 * i, uint16_t(((p >> 1) & 0x7FE0) | (p & 31)));
  }
}
GFX_ROW(c1555to565) {
  GFX_ROWARGS;
  for (int i = 0; i < n; ++i) {
    uint16_t p = rd16(s + 2 * i);
    // The shift pushes bit 15 out and the mask leaves the new lowest green bit clear: 0x83E0
    // becomes 0x07C0.
    wr16(d + 2 * i, uint16_t(((p << 1) & 0xFFC0) | (p & 31)));
  }
}
GFX_ROW(c1555to8888) {
  GFX_ROWARGS;
  for (int i = 0; i < n; ++i) wr32(d + 4 * i, CONV_1555to8888(rd16(s + 2 * i)));
}
GFX_ROW(c888to8888) {
  GFX_ROWARGS;
  for (int i = 0; i < n; ++i)
    wr32(d + 4 * i, 0xFF000000u | uint32_t(s[3 * i + 2]) << 16 | uint32_t(s[3 * i + 1]) << 8 | s[3 * i]);
}
GFX_ROW(c8888to888) {
  GFX_ROWARGS;
  for (int i = 0; i < n; ++i) {
    d[3 * i] = s[4 * i];
    d[3 * i + 1] = s[4 * i + 1];
    d[3 * i + 2] = s[4 * i + 2];
  }
}
GFX_ROW(c8888to565k) {
  GFX_ROWARGS;
  for (int i = 0; i < n; ++i) wr16(d + 2 * i, CONV_8888to565keyed(rd32(s + 4 * i)));
}
GFX_ROW(c8888to565p) {
  GFX_ROWARGS;
  for (int i = 0; i < n; ++i) wr16(d + 2 * i, CONV_8888to565(rd32(s + 4 * i)));
}
GFX_ROW(c8888to1555k) {
  GFX_ROWARGS;
  for (int i = 0; i < n; ++i) wr16(d + 2 * i, CONV_8888to1555keyed(rd32(s + 4 * i)));
}
GFX_ROW(c8888to1555p) {
  GFX_ROWARGS;
  for (int i = 0; i < n; ++i) wr16(d + 2 * i, CONV_8888to1555(rd32(s + 4 * i)));
}
GFX_ROW(c8888to4444) {
  GFX_ROWARGS;
  for (int i = 0; i < n; ++i) wr16(d + 2 * i, CONV_8888to4444(rd32(s + 4 * i)));
}
GFX_ROW(c4444to8888) {
  GFX_ROWARGS;
  for (int i = 0; i < n; ++i) {
    uint16_t p = rd16(s + 2 * i);
    // Multiplying by 17 repeats the nibble in both halves of the byte, so 15 becomes 255 and 8
    // becomes 0x88.
    wr32(d + 4 * i, uint32_t((p >> 12) & 15) * 17 << 24 | uint32_t((p >> 8) & 15) * 17 << 16 |
                        uint32_t((p >> 4) & 15) * 17 << 8 | uint32_t(p & 15) * 17);
  }
}
GFX_ROW(cswap555) {
  GFX_ROWARGS;
  for (int i = 0; i < n; ++i) {
    uint16_t p = rd16(s + 2 * i);
    // Exchanges the two outer 5-bit fields and keeps green and bit 15. It is its own inverse,
    // which is why steps 2 to 7 and 7 to 2 share it.
    wr16(d + 2 * i, uint16_t((p & 0x83E0) | ((p >> 10) & 31) | ((p & 31) << 10)));
  }
}
#undef GFX_ROW
#undef GFX_ROWARGS

// Step table: the type produced by one step from a source class (row)
// towards a target class (column).
constexpr uint8_t kStep[8][8] = {
    {122, 123, 126, 120, 123, 123, 123, 126}, {122, 123, 126, 120, 127, 125, 109, 126},
    {120, 120, 126, 120, 120, 125, 125, 66},  {123, 123, 126, 120, 127, 125, 109, 126},
    {125, 125, 125, 125, 127, 125, 125, 125}, {120, 120, 126, 120, 127, 125, 109, 126},
    {125, 125, 125, 125, 125, 125, 109, 125}, {126, 126, 126, 126, 126, 126, 126, 66},
};

// The row routine of one step, by source class and produced class. The keyed
// and plain sets differ only where a direct colour becomes 16 bits.
GFX_rowroutine steproutine(int from, int produced, bool keyed) {
  // Source and produced class are both 0 to 7, so from * 8 + produced is a unique key. A pair
  // without a routine gives null, which the callers must check.
  switch (from * 8 + produced) {
    case 0 * 8 + 0: return copy4;
    case 0 * 8 + 1: return c4to8;
    case 0 * 8 + 2: case 0 * 8 + 3: case 0 * 8 + 6: return c4to16;
    case 1 * 8 + 0: return c8to4;
    case 1 * 8 + 1: return copy8;
    case 1 * 8 + 2: case 1 * 8 + 3: case 1 * 8 + 6: return c8to16;
    case 1 * 8 + 4: return c8to888;
    case 1 * 8 + 5: return c8to8888;
    case 2 * 8 + 2: return copy16;
    case 2 * 8 + 3: return c1555to565;
    case 2 * 8 + 5: return c1555to8888;
    case 2 * 8 + 7: return cswap555;
    case 3 * 8 + 1: return c565to8;
    case 3 * 8 + 2: return keyed ? c565to1555k : c565to1555p;
    case 3 * 8 + 3: return copy16;
    case 3 * 8 + 4: return c565to888;
    case 3 * 8 + 5: return c565to8888;
    case 3 * 8 + 6: return c565to4444;
    case 4 * 8 + 4: return copy24;
    case 4 * 8 + 5: return c888to8888;
    case 5 * 8 + 2: return keyed ? c8888to1555k : c8888to1555p;
    case 5 * 8 + 3: return keyed ? c8888to565k : c8888to565p;
    case 5 * 8 + 4: return c8888to888;
    case 5 * 8 + 5: return copy32;
    case 5 * 8 + 6: return c8888to4444;
    case 6 * 8 + 5: return c4444to8888;
    case 6 * 8 + 6: return copy16;
    case 7 * 8 + 2: return cswap555;
    case 7 * 8 + 7: return copy16;
    default: return nullptr;
  }
}

// Reduces an ARGB colour table to the produced type's 16-bit form.
void reducetable(uint32_t *table, int entries, int produced, bool keyed) {
  // 4444 is chosen by type before the depth is looked at, as depth alone does not name its layout.
  // For 24 and 32-bit types the entries stay ARGB.
  int bits = SHAPE_typedepth(produced);
  for (int i = 0; i < entries; ++i) {
    uint32_t c = table[i];
    if (produced == SHAPE_TYPE_4444)
      table[i] = CONV_8888to4444(c);
    else if (bits == 15)
      table[i] = keyed ? CONV_8888to1555keyed(c) : CONV_8888to1555(c);
    else if (bits == 16)
      table[i] = keyed ? CONV_8888to565keyed(c) : CONV_8888to565(c);
  }
}

// Builds SHAPE_convtable for a palette source of `bits` per pixel.
void buildtable(const SHAPE *clutsource, int bits, int produced, bool useRemap, bool keyed) {
  // A 4-bit source fills 16 entries and an 8-bit source 256. With the remap, the current palette
  // is read through GRAPH_remap and the shape's CLUT is not consulted.
  int entries = 1 << bits;
  if (useRemap) {
    for (int i = 0; i < entries; ++i) SHAPE_convtable[i] = GRAPH_palette[GRAPH_remap[i]];
  } else {
    uint32_t buffer[256];
    const uint32_t *t = getclutptr(clutsource, buffer);
    // getclutptr may hand back GRAPH_palette itself, so the entries are copied before reducetable
    // rewrites them in place.
    std::memcpy(SHAPE_convtable, t, size_t(entries) * 4);
  }
  reducetable(SHAPE_convtable, entries, produced, keyed);
}

// Gives opaque colours even for 0; the callers that treat 0 as transparent test for it first.
uint32_t expand565(uint16_t p) {
  return 0xFF000000u | uint32_t((p >> 11) << 3) << 16 | uint32_t(((p >> 5) & 63) << 2) << 8 | uint32_t((p & 31) << 3);
}
uint32_t expand1555(uint16_t p) {
  return 0xFF000000u | uint32_t(((p >> 10) & 31) << 3) << 16 | uint32_t(((p >> 5) & 31) << 3) << 8 |
         uint32_t((p & 31) << 3);
}
uint16_t swapfields(uint16_t p) { return uint16_t((p & 0x83E0) | ((p >> 10) & 31) | ((p & 31) << 10)); }

}  // namespace

// ---- single-pixel rules --------------------------------------------------------

uint16_t CONV_8888to565(uint32_t c) {
  // Each field keeps its top bits: 0xFFFF8040 gives 0xF800, 0x0400 and 8, together 0xFC08.
  return uint16_t(((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x1F));
}
uint16_t CONV_8888to565keyed(uint32_t c) {
  // Alpha below 0x40 becomes the transparent key 0. A visible colour that would also reduce to 0
  // is moved to 1, the darkest blue, so that it still draws.
  if ((c >> 24) < 0x40) return 0;
  uint16_t p = CONV_8888to565(c);
  return p ? p : 1;
}
uint16_t CONV_8888to1555(uint32_t c) {
  // Only a word that is zero in all 32 bits stays 0; otherwise alpha is ignored and bit 15 is set.
  if (c == 0) return 0;
  return uint16_t(0x8000 | ((c >> 9) & 0x7C00) | ((c >> 6) & 0x03E0) | ((c >> 3) & 0x1F));
}
uint16_t CONV_8888to1555keyed(uint32_t c) {
  if ((c >> 24) < 0x40) return 0;
  // Bit 15 already separates visible black, 0x8000, from the key 0, so no replacement value is
  // needed here.
  return uint16_t(0x8000 | ((c >> 9) & 0x7C00) | ((c >> 6) & 0x03E0) | ((c >> 3) & 0x1F));
}
uint16_t CONV_8888to4444(uint32_t c) {
  // The top four bits of each channel survive: 0x80FF4020 becomes 0x8F42.
  return uint16_t(((c >> 16) & 0xF000) | ((c >> 12) & 0x0F00) | ((c >> 8) & 0x00F0) | ((c >> 4) & 0x000F));
}
uint32_t CONV_565to8888(uint16_t p) { return p ? expand565(p) : 0; }
// Bit 15 is not read as alpha: 0x8000 and 0x7FFF both come out opaque, and only 0 is transparent.
uint32_t CONV_1555to8888(uint16_t p) { return p ? expand1555(p) : 0; }

// ---- classes and CLUTs -----------------------------------------------------------

int SHAPE_convclass(int type) {
  // The mask removes the packed bit, so a packed type has the class of its unpacked form.
  switch (type & 0x7F) {
    case 1: case 64: case 122: return 0;
    case 2: case 65: case 123: return 1;
    case 3: case 126: return 2;
    case 4: case 120: return 3;
    case 5: case 67: case 127: return 4;
    case 125: return 5;
    case 109: return 6;
    case 66: return 7;
    default: return -1;
  }
}

int SHAPE_convstep(int fromclass, int toclass) {
  // A class of -1 from SHAPE_convclass lands here and yields 0, meaning that no step exists.
  if (fromclass < 0 || fromclass > 7 || toclass < 0 || toclass > 7) return 0;
  return kStep[fromclass][toclass];
}

// Callers must use the returned pointer, not their buffer: without a CLUT the result is the live
// GRAPH_palette and the buffer is left untouched.
const uint32_t *getclutptr(const SHAPE *shape, uint32_t buffer[256]) {
  const SHAPE *clut = SHAPE_clut(shape);
  if (!clut) return GRAPH_palette;
  // Entries past the CLUT's own read as transparent black.
  std::memset(buffer, 0, 256 * sizeof(uint32_t));
  // The CLUT's width is its entry count, limited to the 256 entries the buffer holds.
  int n = std::clamp(clut->width(), 0, 256);
  const uint8_t *e = clut->data();
  switch (clut->type()) {
    case SHAPE_CLUT_8888:
      std::memcpy(buffer, e, size_t(n) * 4);
      break;
    case SHAPE_CLUT_888:
    case SHAPE_CLUT_666:
      for (int i = 0; i < n; ++i, e += 3) {
        uint32_t r = e[0], g = e[1], b = e[2];
        if (clut->type() == SHAPE_CLUT_666) {
          // Scales 0..63 to 0..255 with rounding: 32 gives 8192 / 63 = 130 and 63 gives 255.
          r = (r * 255 + 32) / 63;
          g = (g * 255 + 32) / 63;
          b = (b * 255 + 32) / 63;
        }
        // These layouts carry no alpha, so index 255 is made the transparent entry and the others
        // opaque.
        uint32_t a = i == 255 ? 0u : 0xFFu;
        buffer[i] = a << 24 | (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
      }
      break;
    case SHAPE_CLUT_565:
      for (int i = 0; i < n; ++i) buffer[i] = CONV_565to8888(rd16(e + 2 * i));
      break;
    case SHAPE_CLUT_1555:
      for (int i = 0; i < n; ++i) buffer[i] = CONV_1555to8888(rd16(e + 2 * i));
      break;
    case SHAPE_CLUT_555SWAP:
      for (int i = 0; i < n; ++i) buffer[i] = CONV_1555to8888(swapfields(rd16(e + 2 * i)));
      break;
    case SHAPE_CLUT_565A:
      for (int i = 0; i < n; ++i) {
        uint32_t w = rd32(e + 4 * i);
        // Alpha comes from the top byte and colour from the low 16 bits, so here colour 0 can be
        // opaque, unlike in the plain 565 case.
        buffer[i] = (w & 0xFF000000u) | (expand565(uint16_t(w)) & 0xFFFFFF);
      }
      break;
    case SHAPE_CLUT_1555A:
      for (int i = 0; i < n; ++i) {
        uint32_t w = rd32(e + 4 * i);
        buffer[i] = (w & 0xFF000000u) | (expand1555(uint16_t(w)) & 0xFFFFFF);
      }
      break;
    default:
      GFX_REPORT(kDepthFile, "getclutptr - UNSUPPORTED CLUT TYPE 0x%x\n", clut->type());
      break;
  }
  return buffer;
}

// The result is always the caller's buffer in 565 form. Without a CLUT it is filled from the
// current palette with the keyed rule, so visible black becomes 1.
const uint16_t *getclut16ptr(const SHAPE *shape, uint16_t buffer[256]) {
  const SHAPE *clut = SHAPE_clut(shape);
  std::memset(buffer, 0, 256 * sizeof(uint16_t));
  if (!clut) {
    for (int i = 0; i < 256; ++i) buffer[i] = CONV_8888to565keyed(GRAPH_palette[i]);
    return buffer;
  }
  int n = std::clamp(clut->width(), 0, 256);
  const uint8_t *e = clut->data();
  switch (clut->type()) {
    case SHAPE_CLUT_565:
      for (int i = 0; i < n; ++i) buffer[i] = rd16(e + 2 * i);
      break;
    case SHAPE_CLUT_1555:
      for (int i = 0; i < n; ++i) {
        uint16_t p = rd16(e + 2 * i);
        buffer[i] = uint16_t(((p << 1) & 0xFFC0) | (p & 31));
      }
      break;
    case SHAPE_CLUT_565A:
      for (int i = 0; i < n; ++i) buffer[i] = rd16(e + 4 * i);
      break;
    case SHAPE_CLUT_1555A:
      for (int i = 0; i < n; ++i) {
        uint16_t p = rd16(e + 4 * i);
        buffer[i] = uint16_t(((p << 1) & 0xFFC0) | (p & 31));
      }
      break;
    case SHAPE_CLUT_555SWAP:
      for (int i = 0; i < n; ++i) {
        uint16_t p = swapfields(rd16(e + 2 * i));
        buffer[i] = uint16_t(((p << 1) & 0xFFC0) | (p & 31));
      }
      break;
    case SHAPE_CLUT_8888:
    case SHAPE_CLUT_888:
    case SHAPE_CLUT_666: {
      uint32_t argb[256];
      // A CLUT is known to exist here, so t points at the local array.
      const uint32_t *t = getclutptr(shape, argb);
      for (int i = 0; i < n; ++i) buffer[i] = CONV_8888to565keyed(t[i]);
      break;
    }
    default:
      GFX_REPORT(kDepthFile, "getclut16ptr - UNSUPPORTED CLUT TYPE 0x%x\n", clut->type());
      break;
  }
  return buffer;
}

// Each entry pairs alpha in the top byte with a 565 colour in the low half; a 565A CLUT already
// has that layout and is copied as it is.
const uint32_t *getclut16aptr(const SHAPE *shape, uint32_t buffer[256]) {
  const SHAPE *clut = SHAPE_clut(shape);
  std::memset(buffer, 0, 256 * sizeof(uint32_t));
  if (clut && clut->type() == SHAPE_CLUT_565A) {
    int n = std::clamp(clut->width(), 0, 256);
    std::memcpy(buffer, clut->data(), size_t(n) * 4);
    return buffer;
  }
  if (clut && !SHAPE_isclut(clut->type())) {
    GFX_REPORT(kDepthFile, "getclut16aptr - UNSUPPORTED CLUT TYPE 0x%x\n", clut->type());
    return buffer;
  }
  uint32_t argb[256];
  const uint32_t *t = getclutptr(shape, argb);
  int n = clut ? std::clamp(clut->width(), 0, 256) : 256;
  // Alpha is kept beside the colour, so the unkeyed rule is used and black may stay 0: 0xFFFF0000
  // becomes 0xFF00F800.
  for (int i = 0; i < n; ++i) buffer[i] = (t[i] & 0xFF000000u) | CONV_8888to565(t[i]);
  return buffer;
}

// ---- whole shapes ----------------------------------------------------------------

namespace {
// Returns null after reporting, so that each failed check can leave SHAPE_unpack in one statement.
SHAPE *refusedamaged(const SHAPE *shape, const char *what) {
  GFX_REPORT("\\cora\\cmn\\unpack", "SHAPE_unpack - DAMAGED SHAPE ($%02x): %s\n", shape->type(), what);
  return nullptr;
}
}  // namespace

SHAPE *SHAPE_unpack(SHAPE *shape) {
  // A shape that is not packed comes back as the same pointer, so a caller may free the result
  // only when it differs from the input.
  if (!shape || !(shape->type() & SHAPE_PACKED)) return shape;
  // Every walk below stays within the block the shape was loaded into.
  const size_t extent = SHAPE_extent(shape);
  if (extent <= SHAPE_HEADERSIZE) return refusedamaged(shape, "no packed data");
  int unpacked = GFX_unpackedsize(shape->data(), std::min<size_t>(8, extent - SHAPE_HEADERSIZE));
  if (unpacked <= 0) return refusedamaged(shape, "no packed size");
  // The pixels the header promises must all come out of the data.
  if (int64_t(std::max(SHAPE_rowbytes(shape), 0)) * std::max(shape->height(), 0) > unpacked)
    return refusedamaged(shape, "fewer packed bytes than pixels");
  if (shape->next() && shape->next() <= SHAPE_HEADERSIZE) return refusedamaged(shape, "chain inside the header");
  // The packed data end where the chain goes on, else at the block's end; a
  // shape in memory of the program's own (no block) bounds its decoder at
  // twice the unpacked size and the stream's own end.
  size_t packedlength;
  if (shape->next() > SHAPE_HEADERSIZE) {
    // This bound also protects the chain walk below, where extent - at is unsigned and would wrap
    // if at lay beyond the block.
    if (shape->next() > extent) return refusedamaged(shape, "chain starts past the block");
    packedlength = shape->next() - SHAPE_HEADERSIZE;
  } else if (extent != SIZE_MAX) {
    packedlength = extent - SHAPE_HEADERSIZE;
  } else {
    packedlength = size_t(unpacked) * 2 + 64;
  }
  size_t tail = 0;
  if (shape->next()) {
    size_t at = shape->next();
    // First pass over the chain, measuring it before anything is allocated. Each chunk must be at
    // least a header long, so the walk moves forward, and at most 64 chunks are accepted.
    for (int guard = 0;; ++guard) {
      if (guard == 64) return refusedamaged(shape, "chain too long");
      if (extent - at < SHAPE_HEADERSIZE) return refusedamaged(shape, "chunk header past the block");
      const SHAPE *c = reinterpret_cast<const SHAPE *>(shape->bytes() + at);
      size_t n = SHAPE_chunkbytes(c);
      if (n < SHAPE_HEADERSIZE || n > extent - at) return refusedamaged(shape, "chunk runs past the block");
      tail += n;
      at += n;
      if (!c->next()) break;
    }
  }
  size_t datasize = (size_t(unpacked) + 3) & ~size_t(3);
  // The decoder may need more room than the data it leaves behind, so the larger size is reserved;
  // datasize itself is rounded up to 4, for instance 10 to 12.
  size_t room = std::max(datasize, GFX_unpackroom(unpacked));
  auto *out = static_cast<SHAPE *>(GFX_alloc("unshp", int(SHAPE_HEADERSIZE + room + tail), 0));
  if (!out) return nullptr;
  std::memcpy(out->b, shape->b, SHAPE_HEADERSIZE);
  // The result must match the announced size exactly, otherwise the half-filled copy is freed and
  // the shape refused.
  if (GFX_unpackdata(shape->data(), packedlength, out->data(), room) != unpacked) {
    GFX_free(out);
    return refusedamaged(shape, "packed data end early");
  }
  out->settype(uint8_t(shape->type() & 0x7F));
  if (tail) {
    // The chunks lie back to back, so one copy moves the whole chain behind the decoder's room,
    // and the shape's link is then set to the new offset.
    std::memcpy(out->data() + room, shape->bytes() + shape->next(), tail);
    out->setnext(uint32_t(SHAPE_HEADERSIZE + room));
  } else {
    out->setnext(0);
  }
  return out;
}

// owned_ is set only for a copy made here, so the destructor never frees the caller's shape. If
// unpacking fails, get() returns null.
SHAPE_unpacked::SHAPE_unpacked(const SHAPE *shape) : shape_(shape) {
  if (shape && (shape->type() & SHAPE_PACKED)) shape_ = owned_ = SHAPE_unpack(const_cast<SHAPE *>(shape));
}

SHAPE_unpacked::~SHAPE_unpacked() {
  if (owned_) GFX_free(owned_);
}

// On success the caller owns a new shape, even when the type already matched. For example, 565 to
// 4-bit runs as 120 to 123 to 122, and each intermediate is freed once the next shape has been
// made from it.
SHAPE *SHAPE_converttype(const SHAPE *shape, int targetType, int useRemap, int keyed) {
  if (!shape) return nullptr;
  const SHAPE *source = shape;
  SHAPE *owned = nullptr;  // the intermediate we must free
  if (shape->type() & SHAPE_PACKED) {
    owned = SHAPE_unpack(const_cast<SHAPE *>(shape));
    if (!owned) return nullptr;
    source = owned;
  }
  const SHAPE *clutsource = source;  // the CLUT of the original source serves every step
  int toclass = SHAPE_convclass(targetType);
  for (int step = 0; step < 10; ++step) {
    int fromclass = SHAPE_convclass(source->type());
    int produced = SHAPE_convstep(fromclass, toclass);
    GFX_rowroutine routine = produced ? steproutine(fromclass, SHAPE_convclass(produced), keyed) : nullptr;
    if (!produced || !routine) {
      GFX_REPORT("\\cora\\cmn\\convshp",
                 "SHAPE_converttype - UNABLE TO CONVERT TO TARGET SHAPE TYPE.\nInitial shape type ($%02x). Target "
                 "shape type ($%02x)\n",
                 source->type(), targetType);
      if (owned) GFX_free(owned);
      return nullptr;
    }
    int srcbits = SHAPE_typedepth(source->type());
    int outbits = SHAPE_typedepth(produced);
    // The table is needed only when leaving palette indices. From 4-bit 122 to 32-bit 125 the path
    // goes through 123, which has no CLUT of its own, so the colours still come from the first
    // source.
    if (srcbits <= 8 && outbits > 8) buildtable(clutsource, srcbits, produced, useRemap && step == 0, keyed);
    int w = source->width(), h = source->height();
    // A depth of 15 is rounded up to 16 stored bits, and rows end on a whole byte: 5 pixels take 3
    // bytes at 4 bits and 10 bytes at 15.
    int outrow = int((int64_t((outbits + 1) & ~1) * w + 7) / 8);
    int64_t size64 = SHAPE_HEADERSIZE + int64_t(outrow) * h + 4;
    // The size is worked out in 64 bits because the allocator takes an int; larger results are
    // refused before the narrowing.
    if (w < 0 || h < 0 || size64 > INT32_MAX) {
      if (owned) GFX_free(owned);
      return nullptr;
    }
    int size = int(size64);
    char name[32];
    std::snprintf(name, sizeof name, "%dto%d", srcbits, outbits);
    auto *out = static_cast<SHAPE *>(GFX_alloc(name, size, 0));
    if (!out) {
      if (owned) GFX_free(owned);
      return nullptr;
    }
    // Four marker bytes sit directly behind the last row. They are compared after the rows have
    // run, and a mismatch is reported while the conversion carries on.
    uint8_t *sentinel = out->data() + size_t(outrow) * h;
    std::memcpy(sentinel, "PHSC", 4);
    // Header fields that are not set below must read as zero.
    std::memset(out->b, 0, SHAPE_HEADERSIZE);
    out->settype(uint8_t(produced));
    out->setwidth(w);
    out->setheight(h);
    out->setanchorx(source->anchorx());
    out->setanchory(source->anchory());
    // Just the low 12 bits are position; the flag bits above them, such as 0x2000, are not carried
    // over.
    out->sethomexword(uint16_t(source->homexword() & 0xFFF));
    out->sethomeyword(uint16_t(source->homeyword() & 0xFFF));
    int srcrow = SHAPE_rowbytes(source);
    const uint8_t *s = source->data();
    uint8_t *d = out->data();
    for (int y = 0; y < h; ++y, s += srcrow, d += outrow) routine(d, s, w);
    if (std::memcmp(sentinel, "PHSC", 4) != 0)
      GFX_REPORT("\\cora\\cmn\\convshp", "convshp - SENTINAL CORRUPTED. %dx%dx%d->%dx%dx%d\n", w, h, srcbits, w, h,
                 outbits);
    // The old intermediate can go only now, since the row loop was reading from it. The new shape
    // takes its place and is either returned or used as the next source.
    if (owned) GFX_free(owned);
    owned = out;
    source = out;
    if (produced == (targetType & 0x7F)) return out;
  }
  // Ten steps without producing the exact target type count as failure.
  if (owned) GFX_free(owned);
  return nullptr;
}

SHAPE *SHAPE_convert(const SHAPE *shape, int targetType) { return SHAPE_converttype(shape, targetType, 0, 1); }

SHAPE *SHAPE_convertdepth(const SHAPE *shape, int depth) {
  return SHAPE_converttype(shape, SHAPE_typefordepth(depth), 0, 1);
}

// Gives a routine only when one step reaches the target exactly; longer paths and packed shapes
// return null. For palette sources it also fills SHAPE_convtable, so the rows should be run before
// another conversion rebuilds that table.
GFX_rowroutine SHAPE_rowconverter(const SHAPE *shape, int targetType, int keyed) {
  if (!shape || (shape->type() & SHAPE_PACKED)) return nullptr;
  int fromclass = SHAPE_convclass(shape->type());
  int toclass = SHAPE_convclass(targetType);
  if (fromclass < 0 || toclass < 0) return nullptr;
  int produced = SHAPE_convstep(fromclass, toclass);
  if (produced != (targetType & 0x7F)) return nullptr;
  GFX_rowroutine routine = steproutine(fromclass, toclass, keyed);
  if (!routine) return nullptr;
  int srcbits = SHAPE_typedepth(shape->type());
  if (srcbits <= 8 && SHAPE_typedepth(produced) > 8) buildtable(shape, srcbits, produced, false, keyed);
  return routine;
}
