// The game's font package: one current font selection (font file, target
// graphics world, alignment, colour, shadow), drawing, word-wrapped boxes,
// measuring and text rectangles; and the per-display-mode font tables.
#pragma once

#include <cstdint>

#include "gfx/jw/jw_graphics.h"
#include "sys/jw/jw_file.h"
#include "sys/jw/jw_mem.h"

struct FONT;
struct JW_GraphicsWorld;

enum : uint16_t {
  kFnpOk = 0,
  kFnpFileNotFound = 7,
  kFnpVolumeNotFound = 8,
  kFnpDamaged = 28,  // the file is not a usable font
};

enum : uint8_t { kFnpCentre = 1, kFnpLeft = 2, kFnpRight = 4 };

struct FnpState {
  JW_Handle handle;
  FONT *font;
  JW_GraphicsWorld *world;
  uint8_t alignment;
  int32_t shadow;
  uint32_t shadowColour;
};
extern FnpState gFnp;

// Font handles shared by the in-game screens: slot 1 is the general font.
extern JW_Handle gFnpFontSet[3];
// File names per display mode index 0..4.
extern const char *const gFnpFontTables[10][5];
extern const int32_t gFnpShadowByMode[5];
extern const int32_t gFnpRowGapByMode[5];

inline constexpr int kFnpDrawMax = 704;     // buffer of a drawn string
inline constexpr int kFnpMeasureMax = 720;  // characters measured at most

uint16_t FnpLoadFont(JW_Handle *handle, JW_FileSpec *folder, const char *name, uint32_t flags);
void FnpFreeFont(JW_Handle *handle);
void FnpSetFont(JW_Handle handle, JW_GraphicsWorld *world, uint8_t alignment, uint32_t colour, uint32_t ignored1,
                int32_t ignored2, int32_t shadow, uint32_t shadowColour);
int16_t FnpDrawText(int32_t x, int32_t y, const char *text);
int16_t FnpDrawTextN(int32_t x, int32_t y, const char *text, int32_t n);
int16_t FnpDrawTextUpper(int32_t x, int32_t y, const char *text);
int16_t FnpDrawTextBox(int32_t yOffset, const char *text, const JW_Rect *rect, int32_t lineStep);
int32_t FnpTextExtent(const char *text, int32_t n);
int32_t FnpTextWidth(const char *text, int32_t n);
int32_t FnpTextWidthUpper(const char *text, int32_t n);
int32_t FnpCharWidth(char c);
int32_t FnpLineHeight();
int32_t FnpLineHeight2();
void FnpTextRect(int32_t x, int32_t y, const char *text, JW_Rect *out, int32_t width, int32_t height);
void FnpSetAlpha(uint8_t alpha);

// Loads the empty slots of gFnpFontSet for the current display mode; 1 (after
// the non-fatal report of error 7) when one fails.
int32_t LoadFontSet(JW_FileSpec *folder);
void FreeFontSet();
