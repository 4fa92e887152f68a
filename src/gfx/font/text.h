// The library's single-font text writer: one library-wide state with a font
// file image, a pen, colours and a per-glyph writer, drawing integer-placed
// glyphs straight into the current window. 1-bit fonts go through a bit-mask
// writer, 4-bit fonts through a 16-colour table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gfx/font/font.h"

using TEXT_glyphwriter = void (*)(int x, int y, const uint8_t *image, int u, int v, int w, int h, int rowBytes);
using TEXT_hook = void (*)();
using TEXT_glyphhook = void (*)(int *dx, int *dy, const char *string, int index);

struct TEXT_state {
  uint32_t spare0;
  int32_t penx, peny;
  int32_t originx, originy;
  int32_t imagedepth;
  int32_t blend;
  int32_t ascent, descent;
  int32_t lineheight, lineheight2;
  uint32_t textcolour;
  uint32_t backcolour;
  uint32_t windowcolours[16];
  int32_t glyphcount, rowbytes;
  int32_t spare;
  const uint8_t *file;
  const FONTGLYPH *glyphs;
  const SHAPE *image;
  uint8_t *drawbuffer;  // 16 ARGB colours, then 16 x 256 blend indices
  int32_t drawbuffersize;
  TEXT_glyphwriter writer;
  TEXT_hook begin, end;
  FONT_reader reader;
  TEXT_glyphhook glyphhook;
  int32_t kerncount;
  const FONTKERN *kerns;
  int32_t colourtable;
  int32_t coloursvalid;
};

extern TEXT_state TEXT;
inline constexpr int TEXT_DRAWBUFFERSIZE = 4160;
inline constexpr int TEXT_PRINTFSIZE = 256;

void TEXT_stateinit();
void TEXT_stateexit();
// The font file image must be a valid font (FONT_check) and outlive its use.
void TEXT_setfont(const uint8_t *file);
void TEXT_setcolours(uint32_t foreground, uint32_t background);
const FONTGLYPH *TEXT_findglyph(uint32_t code);
int TEXT_kerning(uint32_t current, uint32_t previous);
void TEXT_draw(const char *string);
void TEXT_drawat(const char *string, int x, int y);
int TEXT_widthn(const char *string, int n);
int TEXT_width(const char *string);
void TEXT_getstate(TEXT_state *buffer);
void TEXT_setstate(const TEXT_state *buffer);
void TEXT_drawboxed(const char *string, int x, int y);
void TEXT_printf(int x, int y, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;
void TEXT_extent(const char *text, int maxLength, int *left, int *top, int *width, int *height);
void TEXT_extent256(const char *text, int *left, int *top, int *width, int *height);
void FONT_initdraw();
void freeworkbuffer();
void fortext1(int x, int y, const uint8_t *image, int u, int v, int w, int h, int rowBytes);
void fortext4(int x, int y, const uint8_t *image, int u, int v, int w, int h, int rowBytes);
void fortext4plot(int x, int y, const uint8_t *image, int u, int v, int w, int h, int rowBytes);

void TEXT_setcell(int x, int y);
void TEXT_setmode(int blend);
int TEXT_getmode();
int TEXT_getlineheight();

// The built-in 4-bit font as a FONT object, made once by TEXT_init.
extern FONT *TEXT_font;
void TEXT_init();
void TEXT_shutdown();
