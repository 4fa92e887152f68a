// The pixel writers of the software scene: triangles (and one rectangle)
// filled into a 16-bit window with a flat value, darkened, with noise from a
// texture, texture-mapped, or texture-mapped with a shade ramp. The draw
// lists call them for terrain quads, overlays, shadows and depth values, and
// the software sky for its ground bands. No depth test: painter's order.
//
// Every routine draws into the window it is given, within its clip
// rectangle: coordinates are page pixels, made relative to the clip's
// top-left; W and H below are the last column and row of the clip. A window
// that is not 16 bits deep, or has no pixels, is left alone.
//
// Triangles are three consecutive points. Rules every filler shares:
//  - nothing is drawn when the three points share one row, when the lowest
//    point lies above row 1, or when the top lies below row H;
//  - spans include both end pixels (two triangles sharing an edge both draw
//    it; the later one wins), but a span that ends inside column 0 is not
//    drawn;
//  - rows above the window are skipped with the edges advanced past them.
// Values interpolated along edges and spans (shade, u, v) are 16.16; the
// noise draws come from the random table through gRandomIndex, so a frame
// that fixes the index first draws the same noise every time.
//
// Main thread only.
#pragma once

#include <cstdint>

struct SHAPE;
struct WINDOW;

// A screen point of a draw entry.
struct SwPoint {
  int16_t x, y;
};
// A texture coordinate (16.16; corners run 0 .. size - 1).
struct SwTexCoord {
  int32_t u, v;
};

// A shade ramp: one 256-entry 5-6-5 palette per shade level, indexed by the
// integer part of a 16.16 shade. Ramps have kSwRampLevels palettes (levels
// 0-15 and a sixteenth that repeats the fifteenth, which a dithered shade of
// 15 may reach).
inline constexpr int kSwRampLevels = 17;
using SwShadeRamp = const uint16_t *const *;

// Overlay texels of the textured filler's overlay mode: the pixel under 254
// keeps three quarters of each channel, under 253 seven eighths; any other
// texel leaves it.
inline constexpr uint8_t kSwOverlayDark = 254, kSwOverlayHalf = 253;

// Edge slopes (16.16 pixels per row). The flat, darkening and noise fillers
// take dx / dy through the float-to-fixed trick: dx / dy + 6144.0 in single
// precision, whose bits (+ 0x2400000) << 5 give the slope quantized to
// 1/2048 pixel; beyond +-2047 pixels per row, where the trick no longer
// holds, the exact quotient. The other fillers multiply by the reciprocal
// 0x80000000 / (dy << 15), that is floor(65536 / dy). dy 0 gives 0.
int64_t SwFloatSlope(int32_t dx, int32_t dy);
uint32_t SwReciprocal(int32_t dy);

// A texture the fillers read: an 8-bit image of 16, 32 or 64 texels square
// (width 16, 32 or 64, at least as many rows). False for anything else,
// which the fillers then do not draw.
bool SwIsFillTexture(const SHAPE *texture);

void SwFillFlatTriangle(const WINDOW &target, const SwPoint *points, uint16_t value);
// Every pixel p becomes p - ((p >> 2) & 0x39e7).
void SwDarkenTriangle(const WINDOW &target, const SwPoint *points);
// Each drawn span takes one draw r and reads the texture's texels from
// byte r x 8 on, one per pixel, through the palette.
void SwFillNoiseTriangle(const WINDOW &target, const SwPoint *points, const SHAPE *texture, const uint16_t *palette);
// x1 and y1 are included; nothing when y0 = y1. One draw per row.
void SwFillNoiseRect(const WINDOW &target, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const SHAPE *texture,
                     const uint16_t *palette);
// Noise from the texture's first 256 texels through ramp[shade]. With
// dither each span starts a quarter shade lower (never below 0) and every
// pixel adds up to half a shade at random.
void SwFillShadedNoiseTriangle(const WINDOW &target, const SwPoint *points, const int32_t *shades,
                               const SHAPE *texture, SwShadeRamp ramp, bool dither);
// The texel at (u, v) through the palette; with palette null the overlay
// mode instead (see kSwOverlayDark).
void SwFillTexturedTriangle(const WINDOW &target, const SwPoint *points, const SHAPE *texture,
                            const SwTexCoord *coords, const uint16_t *palette);
void SwFillShadedTexturedTriangle(const WINDOW &target, const SwPoint *points, const int32_t *shades,
                                  const SHAPE *texture, const SwTexCoord *coords, SwShadeRamp ramp, bool dither);
