/*
 * Turns a font file image held in memory into a FONT, and serves the two lookups that layout rests
 * on: the next code of a string and the glyph of a code. FONT_create lets FONT_check approve the
 * image first, and the glyph table and image pointers it then sets are used here without further
 * bounds tests. It also picks the string reader, which FONT_strlen calls through the object.
 * Metrics come from the header and are then adjusted to a real capital letter where the font has
 * one.
 */
#include "gfx/font/font.h"

#include <cstring>
#include <initializer_list>

namespace {

// Assembled byte by byte, so neither the alignment of the offset nor the byte order of the machine
// matters.
uint32_t Rd16(const uint8_t *p) { return uint32_t(p[0] | p[1] << 8); }
uint32_t Rd32(const uint8_t *p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16) | uint32_t(p[3]) << 24; }

}  // namespace

// Every count, offset and rectangle of the file checked against its size, so
// no later read or blit leaves the image.
bool FONT_check(const void *bytes, size_t size) {
  const auto *f = static_cast<const uint8_t *>(bytes);
  // The first-code field lies just past the 32-byte header, so 34 bytes are needed before it can
  // be read.
  if (!f || size < FONT_HDR_FIRSTCODE + 2) return false;
  if (std::memcmp(f, "FNTF", 4) != 0) return false;
  const size_t count = Rd16(f + FONT_HDR_COUNT);
  const size_t table = Rd32(f + FONT_HDR_GLYPHS);
  const size_t image = Rd32(f + FONT_HDR_IMAGE);
  // Testing table > size first keeps the unsigned size - table from wrapping. A count of 111 needs
  // 1221 bytes from the table onwards.
  if (count == 0 || table < FONT_HEADERSIZE || table > size || count * FONT_GLYPHSIZE > size - table) return false;
  if (image < FONT_HEADERSIZE || image > size || size - image < SHAPE_HEADERSIZE) return false;
  const auto *shape = reinterpret_cast<const SHAPE *>(f + image);
  const int width = shape->width(), height = shape->height();
  if (width <= 0 || height <= 0) return false;
  const int depth = fontimagedepth(shape->type());
  // Rows are padded to whole bytes: 9 pixels of 4 bits are 36 bits, so 5 bytes.
  const size_t rowBytes = (size_t(depth) * size_t(width) + 7) / 8;
  if (rowBytes * size_t(height) > size - image - SHAPE_HEADERSIZE) return false;
  const auto *glyphs = reinterpret_cast<const FONTGLYPH *>(f + table);
  for (size_t i = 0; i < count; ++i) {
    const FONTGLYPH &g = glyphs[i];
    // Sorted strictly ascending: the lookup is a binary search.
    if (i > 0 && g.code() <= glyphs[i - 1].code()) return false;
    if (g.x() + g.width() > width || g.y() + g.height() > height) return false;
    // The driver reads whole source bytes: an odd width takes the pixel after.
    if (depth == 4 && size_t(g.x() / 2 + (g.width() + 1) / 2) > rowBytes) return false;
  }
  return true;
}

int fontimagedepth(int type) {
  switch (type) {
    case 1: case 68: case 86: case 96: case 121: return 1;
    default: return 4;
  }
}

FONT *FONT_create(const void *imageBytes, size_t size) {
  const auto *f = static_cast<const uint8_t *>(imageBytes);
  if (!FONT_check(f, size)) return nullptr;
  // The block comes from the installed driver's allocator, and FONT_destroy gives it back through
  // FONT_driverp.
  auto *font = static_cast<FONT *>(FONT_driverp->alloc(int32_t(sizeof(FONT))));
  if (!font) return nullptr;
  std::memset(font, 0, sizeof *font);
  // The metrics are signed bytes: 0xFE means -2, not 254.
  font->xorigin = int8_t(f[FONT_HDR_XORIGIN]);
  font->yorigin = int8_t(f[FONT_HDR_YORIGIN]);
  const int ascent = int8_t(f[FONT_HDR_ASCENT]);
  const int descent = int8_t(f[FONT_HDR_DESCENT]);
  font->baseline = ascent;
  font->belowbaseline = descent;
  font->lineheight = font->lineheight2 = ascent + descent;
  font->glyphcount = int32_t(Rd16(f + FONT_HDR_COUNT));
  font->spare = 100;
  font->file = f;
  font->filesize = size;
  font->glyphs = reinterpret_cast<const FONTGLYPH *>(f + Rd32(f + FONT_HDR_GLYPHS));
  font->image = reinterpret_cast<const SHAPE *>(f + Rd32(f + FONT_HDR_IMAGE));
  font->imagedepth = fontimagedepth(font->image->type());
  font->rowbytes = (font->imagedepth * font->image->width() + 7) / 8;

  const uint32_t flags = Rd32(f + FONT_HDR_FLAGS);
  switch ((flags >> FONT_FLAG_MODESHIFT) & 3) {
    case 1: font->reader = FONT_readword; break;
    case 2: font->reader = FONT_nextchar; break;
    default:
      // With no explicit mode, codes that may not fit in one byte select the double-byte reader.
      font->reader = (font->glyphcount > 255 || Rd16(f + FONT_HDR_FIRSTCODE) > 255) ? FONT_nextchar : FONT_readbyte;
      break;
  }

  font->tabs = nullptr;
  font->tabcount = 0;
  // The memset left both scales at zero, which would flatten the glyph quads and make state 4
  // divide by zero; state 0 sets them to 1.
  FONT_setstate(font, 0, 0);
  FONT_setstate(font, 5, 0);
  FONT_setstate(font, 6, 0);
  FONT_setstate(font, 7, 0);
  FONT_setstate(font, 12, 0xFFFFFFFFu);
  font->rampcolour[0] = 0xFFFFFFFFu;
  font->rampcolour[1] = 0x00FFFFFFu;
  font->rampcolour[2] = 0xFF000000u;
  font->rampcolour[3] = 0xFF000000u;
  font->uoffset = font->voffset = font->xoffset = font->yoffset = font->z = 0.0f;
  font->w = 1.0f;
  font->dirty = 1;

  // The bottom edge of the first capital found replaces the header's baseline. With ascent 10 and
  // an 'A' 8 high at yoffset 1, baseline becomes 9 and belowbaseline 1; the line height keeps the
  // header's sum.
  for (char c : {'A', 'B', 'C', 'D', 'E'}) {
    if (const FONTGLYPH *g = FONT_findglyph(font, uint32_t(c))) {
      font->belowbaseline = ascent - (g->height() + g->yoffset());
      font->baseline = g->height() + g->yoffset();
      break;
    }
  }
  return font;
}

void FONT_closedriver(FONT *font) {
  // The texture goes back to the driver that made it, which need not be the one installed now.
  // Clearing the pointer makes the next draw build a new one.
  if (font->texture && font->driver) font->driver->tfree(font->texture);
  font->texture = nullptr;
  font->dirty = 1;
}

void FONT_destroy(FONT *font) {
  if (!font) return;
  FONT_closedriver(font);
  FONT_driverp->free(font);
}

const FONTGLYPH *FONT_findglyph(const FONT *font, uint32_t code) {
  // Tries the slot the code has in a table without gaps from 32: 'A' (65) is slot 33. A code below
  // 32 wraps to a huge index and fails the count test.
  const uint32_t direct = code - 32;
  if (direct < uint32_t(font->glyphcount) && font->glyphs[direct].code() == code) return &font->glyphs[direct];
  const FONTGLYPH *base = font->glyphs;
  // n counts the records left from base. Going right drops the probe before halving: of 6 records
  // the probe is number 3, and (6 - 1) >> 1 leaves the 2 after it.
  for (uint32_t n = uint32_t(font->glyphcount); n; n >>= 1) {
    const FONTGLYPH *probe = base + (n >> 1);
    if (probe->code() == code) return probe;
    if (code > probe->code()) {
      base = probe + 1;
      --n;
    }
  }
  return nullptr;
}

uint32_t FONT_readbyte(const uint8_t **cursor) {
  const uint32_t c = **cursor;
  ++*cursor;
  return c;
}

uint32_t FONT_readword(const uint8_t **cursor) {
  uint16_t c;
  // Copied because the string may start at an odd address. Such a string ends with two zero bytes.
  std::memcpy(&c, *cursor, 2);
  *cursor += 2;
  return c;
}

uint32_t FONT_nextchar(const uint8_t **cursor) {
  const uint32_t c = *(*cursor)++;
  // Codes below 32 pass through mapchar unchanged, so the terminator, tab and newline keep their
  // meaning; a space becomes 0x8140 and is looked up as a glyph.
  if (c < 128) return mapchar(c);
  const uint32_t second = **cursor;
  if (second == 0) return 0;  // a lead byte at the end: the string ends there
  ++*cursor;
  return c << 8 | second;
}

uint32_t mapchar(uint32_t code) {
  static constexpr uint16_t kPunct[] = {
      0x8140, 0x8149, 0x8167, 0x8194, 0x8190, 0x8193, 0x8195, 0x8166, 0x8169, 0x816A, 0x8196, 0x817B, 0x8143,
      0x817C, 0x8144, 0x815E};  // 32..47
  static constexpr uint16_t kMid[] = {0x8146, 0x8147, 0x8183, 0x8181, 0x8184, 0x8148, 0x8197};  // 58..64
  static constexpr uint16_t kBrackets[] = {0x816D, 0x815F, 0x816E, 0x81AA, 0x8151, 0x8165};     // 91..96
  static constexpr uint16_t kTail[] = {0x816F, 0x8162, 0x8170, 0x8160, 0x81A6};                 // 123..127
  // Digits and letters have consecutive targets, so an offset is enough ('7' gives 0x8256); the
  // other codes need tables.
  if (code < 32 || code > 127) return code;
  if (code < 48) return kPunct[code - 32];
  if (code < 58) return 0x824F + (code - '0');
  if (code < 65) return kMid[code - 58];
  if (code < 91) return 0x8260 + (code - 'A');
  if (code < 97) return kBrackets[code - 91];
  if (code < 123) return 0x8281 + (code - 'a');
  return kTail[code - 123];
}

uint32_t foldcase(uint32_t code) {
  // Case pairs lie 32 apart; 215 and 247 sit inside the ranges but are signs without a case.
  if ((code >= 'A' && code <= 'Z') || (code >= 192 && code <= 222 && code != 215)) return code + 32;
  if ((code >= 'a' && code <= 'z') || (code >= 224 && code <= 254 && code != 247)) return code - 32;
  return 0;
}

int FONT_strlen(const FONT *font, const char *string) {
  // Counts codes, not bytes, with blanks and newlines included, which is why callers can size
  // vertex buffers as four per code.
  const auto *p = reinterpret_cast<const uint8_t *>(string);
  int n = 0;
  while (font->reader(&p) != 0) ++n;
  return n;
}
