/*
 * Draws, measures and wraps text with one current font, held in gFnp together with its target
 * world, alignment and shadow. A font file is loaded and checked into a handle, FnpSetFont builds
 * the font object over that image, and the drawing and measuring calls then use whatever is
 * current. Without a current font they return 0. Drawing goes through FnpDrawTextN, which aligns
 * by the same FnpTextExtent that the width calls use. The handle has to outlive the font made from
 * it, so FnpFreeFont takes down both in order.
 */
#include "gfx/font/fnp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx/cora/window.h"
#include "gfx/font/font.h"
#include "gfx/shapes/shape_file.h"
#include "sys/appstate.h"
#include "sys/jw/jw_error.h"

FnpState gFnp{};
// A zero slot means not loaded, which is what LoadFontSet tests.
JW_Handle gFnpFontSet[3] = {};

// The column is the display mode index, 0 to 4; LoadFontSet takes rows 0, 1 and 9.
const char *const gFnpFontTables[10][5] = {
    {"aurora14.ffn", "aurora14.ffn", "aurora14.ffn", "aurora14.ffn", "aurora14.ffn"},
    {"aurora11.ffn", "aurora14.ffn", "aurora18.ffn", "aurora24.ffn", "aurora30.ffn"},
    {"aurora13.ffn", "aurora16.ffn", "aurora16.ffn", "aurora16.ffn", "aurora16.ffn"},
    {"aurora13.ffn", "aurora13.ffn", "aurora13.ffn", "aurora13.ffn", "aurora13.ffn"},
    {"aurora16.ffn", "aurora16.ffn", "aurora16.ffn", "aurora16.ffn", "aurora16.ffn"},
    {"aurora18.ffn", "aurora18.ffn", "aurora18.ffn", "aurora24.ffn", "aurora24.ffn"},
    {"aurora24.ffn", "aurora24.ffn", "aurora24.ffn", "aurora28.ffn", "aurora28.ffn"},
    {"aurora24.ffn", "aurora24.ffn", "aurora24.ffn", "aurora28.ffn", "aurora28.ffn"},
    {"aurora11.ffn", "aurora14.ffn", "aurora14.ffn", "aurora24.ffn", "aurora24.ffn"},
    {"aurora36.ffn", "aurora48.ffn", "aurora48.ffn", "aurora72.ffn", "aurora72.ffn"},
};
const int32_t gFnpShadowByMode[5] = {1, 1, 2, 2, 3};
const int32_t gFnpRowGapByMode[5] = {14, 17, 22, 30, 40};

namespace {

// At most `limit` - 1 characters of the first n of text (n < 0: all), ended.
void CopyText(char *buffer, size_t limit, const char *text, int32_t n) {
  size_t len = std::strlen(text);
  if (n >= 0) len = std::min(len, size_t(n));
  len = std::min(len, limit - 1);
  std::memcpy(buffer, text, len);
  buffer[len] = 0;
}

// The buffer must hold 256 bytes; longer text is cut to 255 characters. Only a to z change,
// whatever the locale.
void UpperCopy(char *buffer, const char *text) {
  CopyText(buffer, 256, text, -1);
  for (char *p = buffer; *p; ++p)
    if (*p >= 'a' && *p <= 'z') *p = char(*p - 32);
}

// One line of a box: placed by the alignment inside the rectangle.
void FnpDrawTextLine(int32_t lineY, const char *text, int32_t length, const JW_Rect *r) {
  // This is only the anchor point: FnpDrawTextN shifts it left by half or all of the line's width.
  int32_t x;
  if (gFnp.alignment == kFnpLeft)
    x = r->left;
  else if (gFnp.alignment == kFnpCentre)
    x = (r->left + r->right) / 2;
  else
    x = r->right;
  FnpDrawTextN(x, r->top + lineY, text, length);
}

}  // namespace

// On success the caller owns the handle and gives it back with FnpFreeFont. If the volume is not
// found, *handle is left as it was; the later failures set it to 0.
uint16_t FnpLoadFont(JW_Handle *handle, JW_FileSpec *folder, const char *name, uint32_t flags) {
  if (!JW_ResolveVolume(folder)) return kFnpVolumeNotFound;
  JW_Handle h = LoadWholeFile(folder, name, flags);
  *handle = 0;
  if (!h) return kFnpFileNotFound;
  const void *image = JW_MemLockHandle(h);
  const bool usable = image && FONT_check(image, JW_MemGetHandleSize(h));
  JW_MemUnlockHandle(h);
  if (!usable) {
    // A damaged image is released here, so a failure leaves the caller nothing to free.
    JW_MemDisposeHandle(h);
    return kFnpDamaged;
  }
  *handle = h;
  return kFnpOk;
}

void FnpFreeFont(JW_Handle *handle) {
  if (!handle) return;
  // The font object points into the image, so it has to be destroyed before the handle is disposed
  // of.
  if (*handle && *handle == gFnp.handle) {
    gFnp.handle = 0;
    FONT_destroy(gFnp.font);
    gFnp.font = nullptr;
  }
  if (*handle) JW_MemDisposeHandle(*handle);
  *handle = 0;
}

// A zero handle, null world or zero alignment keeps the current one, while shadow and shadow
// colour are overwritten on each call. The text colour takes effect only together with a handle.
void FnpSetFont(JW_Handle handle, JW_GraphicsWorld *world, uint8_t alignment, uint32_t colour, uint32_t, int32_t,
                int32_t shadow, uint32_t shadowColour) {
  if (handle) {
    FONT_destroy(gFnp.font);
    gFnp.font = nullptr;
    gFnp.handle = handle;
    // Porting-layer blocks do not move: the font keeps pointers into it.
    const void *image = JW_MemLockHandle(handle);
    if (image) gFnp.font = FONT_create(image, JW_MemGetHandleSize(handle));
    JW_MemUnlockHandle(handle);
    if (gFnp.font) {
      // State 8 holds the text colour, with alpha in its top byte, as FnpSetAlpha relies on.
      FONT_setstate(gFnp.font, 8, colour);
      FONT_setstate(gFnp.font, 9, 0);
    }
  }
  if (world) gFnp.world = world;
  if (alignment) gFnp.alignment = alignment;
  gFnp.shadow = shadow;
  gFnp.shadowColour = shadowColour;
}

int32_t FnpTextExtent(const char *text, int32_t n) {
  if (!gFnp.font || !text) return 0;
  n = std::min(n, kFnpMeasureMax);
  char copy[kFnpMeasureMax + 1];
  // A count of 0 or below measures the whole text, up to kFnpMeasureMax characters.
  CopyText(copy, sizeof copy, text, n == 0 ? -1 : n);
  float width = 0;
  FONT_extent(gFnp.font, copy, nullptr, nullptr, &width, nullptr);
  // The shadow widens the text once, not per character: an extent of 40.2 with shadow 2 gives 42.
  return int32_t(std::nearbyint(width)) + gFnp.shadow;
}

int16_t FnpDrawTextN(int32_t x, int32_t y, const char *text, int32_t n) {
  if (!gFnp.font || !text) return 0;
  char copy[kFnpDrawMax];
  CopyText(copy, sizeof copy, text, n);
  // Measuring the copy aligns by what will really be drawn, even when the text was cut.
  const uint16_t w = uint16_t(FnpTextExtent(copy, n));
  if (gFnp.alignment == kFnpCentre)
    x -= w >> 1;
  else if (gFnp.alignment == kFnpRight)
    x -= w;
  if (!gFnp.world || !gFnp.world->window) return 0;
  WINDOW_set(gFnp.world->window);
  if (gFnp.shadow) {
    // The shadow goes first so that the text covers it. The colour is put back because both draws
    // share state 8.
    const uint32_t colour = FONT_getstate(gFnp.font, 8);
    FONT_setstate(gFnp.font, 8, gFnp.shadowColour);
    FONT_drawstring(gFnp.font, float(x + gFnp.shadow), float(y + gFnp.shadow), copy);
    FONT_setstate(gFnp.font, 8, colour);
  }
  FONT_drawstring(gFnp.font, float(x), float(y), copy);
  WINDOW_unset();
  return int16_t(w);
}

int16_t FnpDrawText(int32_t x, int32_t y, const char *text) { return FnpDrawTextN(x, y, text, 65535); }

int16_t FnpDrawTextUpper(int32_t x, int32_t y, const char *text) {
  if (!text) return 0;
  char copy[256];
  UpperCopy(copy, text);
  return FnpDrawText(x, y, copy);
}

// Wraps greedily at spaces, carriage returns and line feeds. It returns the number of breaks, not
// lines: in a wide box "ab", a line feed and "cd" give 1, and so does "ab" with a line feed at its
// end.
int16_t FnpDrawTextBox(int32_t yOffset, const char *text, const JW_Rect *rect, int32_t lineStep) {
  if (!gFnp.font || !text || !rect) return 0;
  // FnpCharWidth leaves the shadow out, so it is deducted once here: a rectangle from 10 to 110
  // with shadow 2 has 99 available.
  const uint16_t avail = uint16_t((rect->right - rect->left) - gFnp.shadow + 1);
  int32_t lineY = yOffset;
  int16_t breaks = 0;
  int32_t budget = 65535;
  const char *p = text;
  for (;;) {
    uint16_t sum = 0;
    int32_t lastBreak = -1, i = 0;
    bool ended = false;
    for (;; ++i) {
      if (i >= budget || p[i] == 0) {
        ended = true;
        break;
      }
      const char c = p[i];
      // Noted before the width test, so a space that overflows the line can itself be the break
      // and the word before it stays.
      if (c == ' ' || c == 13 || c == 10) lastBreak = i;
      sum = uint16_t(sum + FnpCharWidth(c));
      if (sum > avail || c == 13 || c == 10) break;
    }
    if (ended) {
      if (i > 0) FnpDrawTextLine(lineY, p, i, rect);
      return breaks;
    }
    ++breaks;
    // One word wider than the box breaks before the character that overflowed
    // (that character always starts the next line, so the scan moves on).
    const int32_t length = lastBreak >= 0 ? lastBreak : std::max(i, 1);
    if (length > 0) FnpDrawTextLine(lineY, p, length, rect);
    lineY += lineStep;
    // A break character is consumed without being drawn.
    const int32_t next = lastBreak >= 0 ? lastBreak + 1 : length;
    p += next;
    budget -= next;
    // Spaces at the start of a continued line are skipped, also after a line feed.
    while (budget > 0 && *p == ' ') {
      ++p;
      --budget;
    }
    if (budget <= 0 || *p == 0) return breaks;
  }
}

int32_t FnpTextWidth(const char *text, int32_t n) { return FnpTextExtent(text, n); }

// Measures the capitals that FnpDrawTextUpper draws, since their widths can differ from the small
// letters'.
int32_t FnpTextWidthUpper(const char *text, int32_t n) {
  if (!text) return 0;
  char copy[256];
  UpperCopy(copy, text);
  return FnpTextExtent(copy, n);
}

int32_t FnpCharWidth(char c) {
  if (!gFnp.font) return 0;
  const char one[2] = {c, 0};
  // FnpTextExtent adds the shadow to every result; taking it off lets widths be summed across a
  // line.
  return FnpTextExtent(one, 0) - gFnp.shadow;
}

int32_t FnpLineHeight() {
  if (!gFnp.font) return 0;
  // The height comes from the upper 16 bits of state 4: 24 there with shadow 2 gives 24 - 6 + 2 =
  // 20.
  return int32_t(FONT_getstate(gFnp.font, 4) >> 16) - 6 + gFnp.shadow;
}
int32_t FnpLineHeight2() { return FnpLineHeight(); }

// A width or height below 1 is measured instead. For x = 100 and width 41, left alignment spans
// 100 to 143, centre 80 to 123 and right 59 to 102, always width + 2.
void FnpTextRect(int32_t x, int32_t y, const char *text, JW_Rect *out, int32_t width, int32_t height) {
  if (height < 1) height = FnpLineHeight();
  if (width < 1) width = text ? FnpTextWidth(text, 255) : 0;
  out->top = y - 1;
  out->bottom = y + height + 1;
  if (gFnp.alignment == kFnpLeft) {
    out->left = x;
    out->right = x + width + 2;
  } else if (gFnp.alignment == kFnpCentre) {
    out->left = x - width / 2;
    out->right = x + (width - width / 2) + 2;
  } else {
    out->left = x - width;
    out->right = x + 2;
  }
}

// The shadow colour keeps its own alpha, and setting a font handle again replaces this one.
void FnpSetAlpha(uint8_t alpha) {
  if (!gFnp.font) return;
  FONT_setstate(gFnp.font, 8, (FONT_getstate(gFnp.font, 8) & 0x00FFFFFFu) | uint32_t(alpha) << 24);
}

int32_t LoadFontSet(JW_FileSpec *folder) {
  static constexpr int kTables[3] = {0, 1, 9};
  const int mode = std::clamp(gDisplayModeIndex, 0, 4);
  for (int slot = 0; slot < 3; ++slot) {
    // Loaded slots are kept, so a call after a failure resumes with the empty ones. After a
    // display mode change, FreeFontSet must run first for other sizes to load.
    if (gFnpFontSet[slot]) continue;
    if (FnpLoadFont(&gFnpFontSet[slot], folder, gFnpFontTables[kTables[slot]][mode], 0) != kFnpOk) {
      JW_ReportError(7, false);
      return 1;
    }
  }
  return 0;
}

void FreeFontSet() {
  // Iterating by reference lets FnpFreeFont zero the slots themselves, which makes them loadable
  // again.
  for (JW_Handle &h : gFnpFontSet) FnpFreeFont(&h);
}
