/*
 * Keeps one global text state and turns strings into glyph rectangles that are handed to the
 * writer held in that state. TEXT_setfont decodes a font image into it, then FONT_initdraw picks
 * the writer from image depth and blend mode. Drawing and extent measuring share the DrawN loop;
 * measuring swaps in a writer that grows a box instead of touching pixels. The draw buffer holds
 * colour tables derived from the state, so they are rebuilt when the font, mode or whole state is
 * replaced. A font must be set before text is drawn, and the pixel writers also need a current
 * window.
 */
#include "gfx/font/text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gfx/cora/blit.h"
#include "gfx/cora/window.h"
#include "gfx/font/font_blit.h"
#include "sys/cora/cora_error.h"
#include "sys/cora/cora_mem.h"

TEXT_state TEXT{};
FONT *TEXT_font = nullptr;

namespace {

// Stays set once the exit handler is registered, so the handler is not registered twice.
bool gStateRegistered = false;

uint32_t Rd16(const uint8_t *p) { return uint32_t(p[0] | p[1] << 8); }
// Bytes are joined one at a time, so the value may sit at any address. The top byte is widened
// before its shift, since shifting it as an int could overflow the sign bit.
uint32_t Rd32(const uint8_t *p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16) | uint32_t(p[3]) << 24; }

uint32_t *DrawColours() { return reinterpret_cast<uint32_t *>(TEXT.drawbuffer); }
// The 16 four-byte colours take the first 64 bytes; 64 + 4096 gives TEXT_DRAWBUFFERSIZE.
uint8_t *DrawBlend() { return TEXT.drawbuffer + 64; }

// The draw buffer's colours: the window colours when the colour-table flag
// is on, else a premultiplied ramp from clear black to the text colour.
void FontDrawTables() {
  if (!TEXT.drawbuffer) return;
  uint32_t *colours = DrawColours();
  if (TEXT.colourtable) {
    std::memcpy(colours, TEXT.windowcolours, sizeof TEXT.windowcolours);
  } else if (TEXT.blend && TEXT.imagedepth == 4) {
    const uint32_t argb = GRAPH_pixeltorgb(TEXT.textcolour);
    for (uint32_t i = 0; i < 16; ++i) {
      // Each channel is scaled by the same i / 15 as the alpha, so it can't exceed it. A full
      // channel at level 5 gives 255 * 5 / 15 = 85, with alpha 85 as well.
      auto ch = [&](int shift) { return ((argb >> shift & 0xFF) * i / 15) << shift; };
      colours[i] = (255 * i / 15) << 24 | ch(16) | ch(8) | ch(0);
    }
  } else {
    // The 1-bit and plotting writers take their colours straight from TEXT, so the buffer can keep
    // its old contents.
    return;
  }
  // Must follow the colour fill, because the index table is computed from those 16 colours.
  if (WINDOW_current.depth <= 8) build8bittable(DrawBlend(), colours);
}

// Draws (or measures, through the glyph writer) at most n codes from the pen.
void DrawN(const char *string, int n) {
  if (!TEXT.file || !TEXT.writer || !string) return;
  // TEXT keeps the pen without the font's origin: it is added here and taken off again when the
  // pen is stored at the end.
  int x = TEXT.penx + TEXT.originx, y = TEXT.peny + TEXT.originy;
  const int lineStart = TEXT.penx;
  if (TEXT.begin) TEXT.begin();
  const FONTGLYPH *space = TEXT_findglyph(32);
  // Codes up to 32 other than newline all move the pen by this amount, a tab included; it is 0 if
  // the font has no space glyph.
  const int spaceAdvance = space ? space->advance() : 0;
  const auto *cursor = reinterpret_cast<const uint8_t *>(string);
  const uint8_t *pixels = reinterpret_cast<const uint8_t *>(TEXT.image) + SHAPE_HEADERSIZE;
  uint32_t previous = 0;
  for (int index = 0; index < n; ++index) {
    // The reader advances the cursor itself, so n and the hook's index count codes, not
    // necessarily bytes.
    const uint32_t code = TEXT.reader(&cursor);
    if (code == 0) break;
    if (code > 32) {
      const FONTGLYPH *g = TEXT_findglyph(code);
      if (g) {
        if (TEXT.kerns) x += TEXT_kerning(code, previous);
        int dx = 0, dy = 0;
        // The hook shifts only where this glyph lands; the advance below is unaffected, so later
        // glyphs keep their places.
        if (TEXT.glyphhook) TEXT.glyphhook(&dx, &dy, string, index);
        TEXT.writer(x + g->xoffset() + dx, y + g->yoffset() + dy, pixels, g->x(), g->y(), g->width(), g->height(),
                    TEXT.rowbytes);
        x += g->advance();
      }
    } else if (code == 10) {
      x = lineStart;
      y += TEXT.ascent + TEXT.descent;
    } else {
      x += spaceAdvance;
    }
    // Set even for codes with no glyph, so kerning looks at the code actually before this one in
    // the string.
    previous = code;
  }
  if (TEXT.end) TEXT.end();
  // The pen is left after the last glyph, so a following TEXT_draw continues from there.
  TEXT.penx = x - TEXT.originx;
  TEXT.peny = y - TEXT.originy;
}

// The measuring glyph writer: grows a box instead of drawing.
struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool any = false;
} gBox;
void GrowBox(int x, int y, const uint8_t *, int, int, int w, int h, int) {
  // The first glyph replaces the box, as growing from zeros would wrongly take in the origin.
  // Glyphs at x 3, width 5, and x 9, width 4, give left 3 and right 13.
  if (!gBox.any) {
    gBox = {x, y, x + w, y + h, true};
    return;
  }
  gBox.left = std::min(gBox.left, x);
  gBox.top = std::min(gBox.top, y);
  gBox.right = std::max(gBox.right, x + w);
  gBox.bottom = std::max(gBox.bottom, y + h);
}

// The 16 and 32 bit stores go through memcpy, so p needs no particular alignment.
void PutPixel(uint8_t *p, int storageDepth, uint32_t colour) {
  switch (storageDepth) {
    case 8: *p = uint8_t(colour); break;
    case 16: { const uint16_t v = uint16_t(colour); std::memcpy(p, &v, 2); break; }
    case 24: p[0] = uint8_t(colour >> 16), p[1] = uint8_t(colour >> 8), p[2] = uint8_t(colour); break;
    default: std::memcpy(p, &colour, 4); break;
  }
}

}  // namespace

void TEXT_stateinit() {
  if (gStateRegistered) return;
  gStateRegistered = true;
  TEXT = {};
  std::atexit(TEXT_stateexit);
}

// The buffer has to be freed before the state is wiped, since the wipe loses its pointer.
void TEXT_stateexit() {
  freeworkbuffer();
  TEXT = {};
}

// Clearing the writer as well makes DrawN return at once until FONT_initdraw has set up a buffer
// and writer again.
void freeworkbuffer() {
  MEM_free(TEXT.drawbuffer);
  TEXT.drawbuffer = nullptr;
  TEXT.drawbuffersize = 0;
  TEXT.writer = nullptr;
}

void TEXT_setfont(const uint8_t *f) {
  TEXT.originx = int8_t(f[FONT_HDR_XORIGIN]);
  TEXT.originy = int8_t(f[FONT_HDR_YORIGIN]);
  TEXT.ascent = int8_t(f[FONT_HDR_ASCENT]);
  TEXT.descent = int8_t(f[FONT_HDR_DESCENT]);
  TEXT.lineheight = TEXT.lineheight2 = TEXT.ascent + TEXT.descent;
  TEXT.glyphcount = int32_t(Rd16(f + FONT_HDR_COUNT));
  TEXT.file = f;
  // Glyph and image positions are byte offsets from the start of the font file; both pointers lead
  // into the caller's memory.
  TEXT.glyphs = reinterpret_cast<const FONTGLYPH *>(f + Rd32(f + FONT_HDR_GLYPHS));
  TEXT.image = reinterpret_cast<const SHAPE *>(f + Rd32(f + FONT_HDR_IMAGE));
  TEXT.imagedepth = fontimagedepth(TEXT.image->type());
  // Rows round up to whole bytes: a 13 pixel row takes 2 bytes at 1 bit and (52 + 7) / 8 = 7 bytes
  // at 4 bits.
  TEXT.rowbytes = (TEXT.imagedepth * TEXT.image->width() + 7) / 8;
  TEXT.spare = 100;
  const uint32_t mode = (Rd32(f + FONT_HDR_FLAGS) >> FONT_FLAG_MODESHIFT) & 3;
  // Single-byte reading is used only if the mode isn't 2, there are at most 255 glyphs and the
  // first code fits in a byte.
  TEXT.reader = (mode == 2 || TEXT.glyphcount > 255 || Rd16(f + FONT_HDR_FIRSTCODE) > 255) ? FONT_nextchar
                                                                                          : FONT_readbyte;
  TEXT.blend = 1;
  TEXT.kerns = nullptr;
  TEXT.kerncount = 0;
  TEXT.glyphhook = nullptr;
  TEXT.colourtable = 0;
  TEXT.textcolour = TEXT.backcolour = 0;
  std::memset(TEXT.windowcolours, 0, sizeof TEXT.windowcolours);
  // Makes the next TEXT_setcolours compute its table even when it asks for the zero colours just
  // stored.
  TEXT.coloursvalid = 0;
  // Comes last because it reads the image depth, blend mode and colour flag set above.
  FONT_initdraw();
}

void TEXT_setcolours(uint32_t foreground, uint32_t background) {
  TEXT.colourtable = 0;
  if (TEXT.coloursvalid && foreground == TEXT.textcolour && background == TEXT.backcolour) return;
  TEXT.textcolour = foreground;
  TEXT.backcolour = background;
  TEXT.coloursvalid = 1;
  const uint32_t fg = GRAPH_pixeltorgb(foreground), bg = GRAPH_pixeltorgb(background);
  for (uint32_t i = 0; i < 16; ++i) {
    // Mixes background into foreground by level: at level 8, a channel of 255 over 0 gives 255 * 8
    // / 16 = 127, beside an alpha of 128.
    auto ch = [&](int shift) { return ((bg >> shift & 0xFF) * (15 - i) + (fg >> shift & 0xFF) * i) / 16 << shift; };
    TEXT.windowcolours[i] = GRAPH_makecolour((16 * i) << 24 | ch(16) | ch(8) | ch(0));
  }
  FontDrawTables();
}

const FONTGLYPH *TEXT_findglyph(uint32_t code) {
  if (!TEXT.glyphs) return nullptr;
  // A temporary FONT carrying just the glyph table lets this state use the same lookup as FONT
  // objects.
  const FONT probe{.glyphcount = TEXT.glyphcount, .glyphs = TEXT.glyphs};
  return FONT_findglyph(&probe, code);
}

// Scans the pairs in order and takes the first match; no table or no match gives 0.
int TEXT_kerning(uint32_t current, uint32_t previous) {
  for (int i = 0; TEXT.kerns && i < TEXT.kerncount; ++i)
    if (TEXT.kerns[i].first == previous && TEXT.kerns[i].second == current) return TEXT.kerns[i].adjust;
  return 0;
}

// The limit is only a large number: the string's zero code ends the loop.
void TEXT_draw(const char *string) { DrawN(string, 1 << 30); }

void TEXT_drawat(const char *string, int x, int y) {
  TEXT.penx = x;
  TEXT.peny = y;
  TEXT_draw(string);
}

// Sums advances without moving the pen or calling the writer. Unlike DrawN it has no special case
// for codes up to 32: a newline starts no new line, and a code without a glyph adds nothing.
int TEXT_widthn(const char *string, int n) {
  if (!TEXT.file || !string) return 0;
  const auto *cursor = reinterpret_cast<const uint8_t *>(string);
  int width = 0;
  uint32_t previous = 0;
  for (int i = 0; i < n; ++i) {
    const uint32_t code = TEXT.reader(&cursor);
    if (code == 0) break;
    if (const FONTGLYPH *g = TEXT_findglyph(code)) width += g->advance() + (TEXT.kerns ? TEXT_kerning(code, previous) : 0);
    previous = code;
  }
  return width;
}

int TEXT_width(const char *string) { return TEXT_widthn(string, 256); }

// This is a shallow copy that shares the draw buffer, so a snapshot taken before freeworkbuffer
// must not be restored after it.
void TEXT_getstate(TEXT_state *buffer) { *buffer = TEXT; }

void TEXT_setstate(const TEXT_state *buffer) {
  TEXT = *buffer;
  // The copy carries the buffer's pointer but not its contents, which may have been rebuilt for
  // other colours since.
  FontDrawTables();
}

// Runs DrawN from pen 0 with the box writer and no hooks, then puts back just the fields it
// changed. At most 256 codes are measured, and null outputs are skipped.
void TEXT_extent(const char *text, int maxLength, int *left, int *top, int *width, int *height) {
  const TEXT_state saved = TEXT;
  TEXT.writer = GrowBox;
  TEXT.begin = TEXT.end = nullptr;
  TEXT.penx = TEXT.peny = 0;
  gBox = {};
  DrawN(text, std::min(maxLength, 256));
  const int penx = TEXT.penx;
  TEXT.penx = saved.penx;
  TEXT.peny = saved.peny;
  TEXT.writer = saved.writer;
  TEXT.begin = saved.begin;
  TEXT.end = saved.end;
  if (left) *left = gBox.left;
  if (top) *top = gBox.top;
  // Takes the larger of pen travel and inked width, so trailing spaces count: 8 pixels of ink with
  // the pen at 14 gives 14.
  if (width) *width = std::max(penx, gBox.right - gBox.left);
  if (height) *height = gBox.bottom - gBox.top;
}

void TEXT_extent256(const char *text, int *left, int *top, int *width, int *height) {
  TEXT_extent(text, 256, left, top, width, height);
}

void TEXT_drawboxed(const char *string, int x, int y) {
  TEXT.penx = x;
  TEXT.peny = y;
  TEXT_state saved;
  // Taken after the pen is set, so restoring it brings x and y back for the final draw.
  TEXT_getstate(&saved);
  TEXT_setmode(0);
  TEXT.coloursvalid = 0;
  TEXT_setcolours(saved.textcolour, saved.backcolour);
  int l = 0, t = 0, w = 0, h = 0;
  TEXT_extent256(string, &l, &t, &w, &h);
  // The box was measured from pen 0, so its left and top are added to the requested position. The
  // fill must precede the text, or it would cover it.
  GRAPH_fillrect(x + l, y + t, w, h, TEXT.backcolour);
  TEXT_setstate(&saved);
  // Picks the writer again for the restored blend mode and drops the begin and end hooks.
  FONT_initdraw();
  TEXT_draw(string);
}

void TEXT_printf(int x, int y, const char *format, ...) {
  if (TEXT.reader == FONT_nextchar) ERROR_REPORT("text function - THIS FUNCTION DOES NOT SUPPORT JIS STRINGS.\n");
  // Room for 255 characters and the terminator.
  char text[TEXT_PRINTFSIZE];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);  // truncates, never overruns
  va_end(ap);
  TEXT_drawboxed(text, x, y);
}

// Allocates the buffer on first use and keeps it afterwards. If that fails, fortext4 draws
// nothing, while the other two writers still work because they don't use the buffer.
void FONT_initdraw() {
  if (!TEXT.drawbuffer) {
    TEXT.drawbuffer = static_cast<uint8_t *>(MEM_alloc("fontdraw", TEXT_DRAWBUFFERSIZE, 0));
    TEXT.drawbuffersize = TEXT.drawbuffer ? TEXT_DRAWBUFFERSIZE : 0;
  }
  FontDrawTables();
  if (TEXT.imagedepth == 1)
    TEXT.writer = fortext1;
  else
    TEXT.writer = TEXT.blend ? fortext4 : fortext4plot;
  TEXT.begin = TEXT.end = nullptr;
}

// The glyph is placed one pixel right of x; it is clipped where it lands.
void fortext1(int x, int y, const uint8_t *image, int u, int v, int w, int h, int rowBytes) {
  const WINDOW &win = WINDOW_current;
  const int depth = win.depth;
  if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32) {
    ERROR_REPORT("fortext1 - BLIT TO %d BPP NOT IMPLEMENTED.\n", depth);
    return;
  }
  if (!win.pixels) return;
  const int dx = x + 1;
  // Clipping trims the loop bounds rather than testing each pixel: with clipleft 10 and dx 6,
  // columns start at 4. A glyph wholly outside gets an empty range.
  const int c0 = std::max(0, win.clipleft - dx), r0 = std::max(0, win.cliptop - y);
  const int c1 = std::min(w, win.clipright - dx), r1 = std::min(h, win.clipbottom - y);
  const int bytesPerPixel = win.storagedepth / 8;
  for (int r = r0; r < r1; ++r) {
    const uint8_t *src = image + size_t(v + r) * size_t(rowBytes);
    uint8_t *dst = win.pixels + ptrdiff_t(y + r) * win.pitch;
    for (int c = c0; c < c1; ++c) {
      const int bit = u + c;
      // The leftmost pixel is the high bit: bit 10 is in byte 1 under mask 0x20. Clear bits leave
      // the window as it was.
      if (src[bit / 8] & (0x80 >> (bit % 8))) PutPixel(dst + ptrdiff_t(dx + c) * bytesPerPixel, win.storagedepth, TEXT.textcolour);
    }
  }
}

void fortext4(int x, int y, const uint8_t *image, int u, int v, int w, int h, int rowBytes) {
  if (!TEXT.drawbuffer || !WINDOW_current.pixels) return;
  uint32_t c565[16];
  const uint32_t *colours = DrawColours();
  // The 565 ramp is worked out anew for each glyph, so it follows any change to the draw buffer's
  // colours.
  for (int i = 0; i < 16; ++i) c565[i] = FONT_to565(colours[i]);
  const FONT_coverage c{image, rowBytes, TEXT.image->height(), colours, c565,
                        WINDOW_current.depth <= 8 ? DrawBlend() : nullptr};
  FONT_blitcoverage(c, x, y, u, v, w, h);
}

void fortext4plot(int x, int y, const uint8_t *image, int u, int v, int w, int h, int rowBytes) {
  for (int r = 0; r < h; ++r) {
    const uint8_t *src = image + size_t(v + r) * size_t(rowBytes);
    for (int c = 0; c < w; ++c) {
      const int px = u + c;
      // Even pixels sit in the high half of a byte: pixel 4 is the high nibble of byte 2, pixel 5
      // the low one. Level 0 is skipped, leaving the background.
      const int level = (src[px / 2] >> ((px & 1) ? 0 : 4)) & 15;
      if (level) GRAPH_plot(x + c, y + r, TEXT.windowcolours[level]);
    }
  }
}

void TEXT_setcell(int x, int y) {
  TEXT.penx = x;
  TEXT.peny = y;
}

void TEXT_setmode(int blend) {
  TEXT.blend = blend;
  // The blend mode decides both the colour table and the writer, so storing it alone would leave
  // them out of step.
  FONT_initdraw();
}

int TEXT_getmode() { return TEXT.blend; }
int TEXT_getlineheight() { return TEXT.lineheight; }

void TEXT_init() {
  if (TEXT_font) return;
  FONT_initindex(0);
  TEXT_font = FONT_create(FONT_builtin4, FONT_builtin4size);
}

void TEXT_shutdown() {
  FONT_destroy(TEXT_font);
  // A null pointer here is what lets TEXT_init create the font again.
  TEXT_font = nullptr;
  FONT_driverp->free(FONT_indexlist);
  FONT_indexlist = nullptr;
  FONT_indexsize = 0;
}
