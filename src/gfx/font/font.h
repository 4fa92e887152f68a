// Fonts of the library: a ".ffn" file image held whole in memory, and the
// FONT object made from it. The file carries a table of glyph records and
// one glyph image (a shape) from which every glyph is a rectangle. Fonts hand
// textured glyph quads to a font driver; the software driver "SOFTFONT"
// writes them into the current window.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gfx/cora/shape.h"

// ---- the file --------------------------------------------------------------

// Header fields (offsets from the start of the image, little-endian).
enum : int {
  FONT_HDR_MAGIC = 0,
  FONT_HDR_DATASIZE = 4,
  FONT_HDR_VERSION = 8,
  FONT_HDR_COUNT = 10,
  FONT_HDR_FLAGS = 12,
  FONT_HDR_XORIGIN = 16,
  FONT_HDR_YORIGIN = 17,
  FONT_HDR_ASCENT = 18,
  FONT_HDR_DESCENT = 19,
  FONT_HDR_GLYPHS = 20,
  FONT_HDR_SPARE = 24,
  FONT_HDR_IMAGE = 28,
  FONT_HDR_FIRSTCODE = 32,
  FONT_HEADERSIZE = 32,
  FONT_GLYPHSIZE = 11,
};

// Flag bits of the header.
enum : uint32_t {
  FONT_FLAG_RAMP3 = 1u << 1,
  FONT_FLAG_RAMP4 = 1u << 2,
  FONT_FLAG_MODESHIFT = 16,
};

// One 11-byte glyph record, kept as its file bytes.
struct FONTGLYPH {
  uint8_t b[FONT_GLYPHSIZE];

  uint16_t code() const { return uint16_t(b[0] | b[1] << 8); }
  int width() const { return b[2]; }
  int height() const { return b[3]; }
  int x() const { return b[4] | b[5] << 8; }
  int y() const { return b[6] | b[7] << 8; }
  int advance() const { return int8_t(b[8]); }
  int xoffset() const { return int8_t(b[9]); }
  int yoffset() const { return int8_t(b[10]); }
};
static_assert(sizeof(FONTGLYPH) == 11 && alignof(FONTGLYPH) == 1);

// A kerning pair as it lies in a table: first (left) code, second (right)
// code, adjustment in pixels, three bytes not used.
struct FONTKERN {
  uint16_t first;
  uint16_t second;
  int8_t adjust;
  uint8_t unused[3];
};
static_assert(sizeof(FONTKERN) == 8 && offsetof(FONTKERN, adjust) == 4);

// One quad vertex; a glyph's quad is four, top-left, top-right,
// bottom-right, bottom-left.
struct FONTVERTEX {
  float x, y, z, w;
  uint32_t diffuse;
  uint32_t specular;
  float u, v;
};
static_assert(sizeof(FONTVERTEX) == 32);

// Reads the next code from a string cursor and advances it; 0 ends a string.
using FONT_reader = uint32_t (*)(const uint8_t **cursor);

// ---- the driver ------------------------------------------------------------

using FONT_texture = void *;

struct FONT_driver {
  FONT_texture (*talloc)(int width, int height);
  int (*tupdate)(FONT_texture texture, const uint8_t *image, const uint32_t colours[16]);
  void (*tfree)(FONT_texture texture);
  void (*settexture)(FONT_texture texture);
  int (*draw)(int quads, const FONTVERTEX *vertices, const uint32_t *indices);
  void *(*alloc)(int32_t size);
  void (*free)(void *block);
};

extern const FONT_driver SOFTFONT_driver;
// The driver fonts are made with and drawn through; SOFTFONT from start-up.
extern const FONT_driver *FONT_driverp;
// Installs another driver (nothing in the program does); null restores SOFTFONT.
void FONT_setdriver(const FONT_driver *driver);

// ---- the object ------------------------------------------------------------

struct FONT {
  uint32_t spare0;
  int32_t xorigin, yorigin;
  int32_t imagedepth;
  int32_t baseline;
  int32_t belowbaseline;
  int32_t lineheight, lineheight2;
  int32_t glyphcount;
  int32_t rowbytes;
  int32_t spare;
  const uint8_t *file;
  size_t filesize;
  const FONTGLYPH *glyphs;
  const SHAPE *image;
  FONT_reader reader;
  int32_t kerncount;
  FONTKERN *kerns;
  int32_t tabcount;
  const int32_t *tabs;
  FONT_texture texture;
  uint32_t vertexcolour[4];
  uint32_t rampcolour[4];
  uint32_t ramp[16];
  uint8_t dirty;
  float slant, xscale, yscale;
  uint32_t flags;
  float clipleft, clipright, cliptop, clipbottom;
  float uoffset, voffset, xoffset, yoffset, z, w;
  const FONT_driver *driver;
};

enum : uint32_t { FONT_FLAG5 = 1u << 0, FONT_CLIP = 1u << 1, FONT_KERNING = 1u << 2 };

// Bits per pixel of a glyph image of this shape type: 1 or 4.
int fontimagedepth(int type);

// Whether a file image of this size is a font every reader and driver can
// use without leaving it.
bool FONT_check(const void *image, size_t size);
// Null when the image is not a valid font (header, glyph table, glyph image
// and every glyph rectangle are checked against the size) or memory is short.
// The object refers into the image, which must outlive it.
FONT *FONT_create(const void *image, size_t size);
void FONT_destroy(FONT *font);
// Releases the font's texture through its driver and marks it dirty.
void FONT_closedriver(FONT *font);
const FONTGLYPH *FONT_findglyph(const FONT *font, uint32_t code);

uint32_t FONT_readbyte(const uint8_t **cursor);
uint32_t FONT_readword(const uint8_t **cursor);
uint32_t FONT_nextchar(const uint8_t **cursor);
// The full-width double-byte form of a code 32..127 (others unchanged).
uint32_t mapchar(uint32_t code);
// The other-case code of a Latin-1 letter, 0 when there is none.
uint32_t foldcase(uint32_t code);
int FONT_strlen(const FONT *font, const char *string);

// The two built-in fonts: 111 glyphs of 8 x 8 pixels, codes 32..142; the
// first with a 4-bit image, the second with a 1-bit one.
extern const uint8_t *const FONT_builtin4;
extern const size_t FONT_builtin4size;
extern const uint8_t *const FONT_builtin1;
extern const size_t FONT_builtin1size;

// ---- states, layout, drawing -------------------------------------------------

void FONT_setstate(FONT *font, int state, uint32_t value);
void FONT_setstatef(FONT *font, int state, float value);
uint32_t FONT_getstate(const FONT *font, int state);
float FONT_getstatef(const FONT *font, int state);

void FONT_settabs(FONT *font, int count, const int32_t *table);
void FONT_gettabs(const FONT *font, int *count, const int32_t **table);
void FONT_setkerning(FONT *font, FONTKERN *table, int32_t sizeBytes);
void FONT_getkerning(const FONT *font, FONTKERN **table, int32_t *sizeBytes);
int FONT_kern(const FONT *font, uint32_t current, uint32_t previous);

int FONT_drawstring(FONT *font, float x, float y, const char *string);
int FONT_printf(FONT *font, float x, float y, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 4, 5)))
#endif
    ;
inline constexpr int FONT_PRINTFSIZE = 1072;
void FONT_extent(FONT *font, const char *string, float *left, float *top, float *width, float *height);

struct FONTMESH {
  FONT *font;
  int32_t count;
  FONTVERTEX *vertices;
  float x, y, z;
  float endx;
  float minblank;
};
FONTMESH *FONT_buildmesh(FONT *font, float x, float y, const char *string);
void FONT_movemesh(FONTMESH *mesh, float x, float y, float z);
void FONT_drawmesh(FONTMESH *mesh);
void FONT_freemesh(FONTMESH *mesh);

void FONT_initindex(int n);
extern uint32_t *FONT_indexlist;
extern int32_t FONT_indexsize;
void FONT_beginbatch();
void FONT_endbatch();
// Builds the colour ramp and hands the texture to the driver; 0 on failure.
int FONT_prepare(FONT *font);

// Colour ramps: 16 ARGB colours for the 4-bit coverage levels.
uint32_t colourblend(uint32_t a, int wa, uint32_t b, int wb);
void colourramp(uint32_t *ramp, uint32_t c8, uint32_t c9, uint32_t c10, uint32_t c11);
void colourramp2(uint32_t *ramp, uint32_t c8, uint32_t c9);
void colourramp3(uint32_t *ramp, uint32_t c8, uint32_t c9, uint32_t c10);
void buildblendtable(FONT *font);
