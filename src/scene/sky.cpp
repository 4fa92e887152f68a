// The sky panorama, its ground bands and the running-average filter.
#include "scene/sky.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "course/course_graphics.h"
#include "course/holes/hole_inf.h"
#include "gfx/cora/blit.h"
#include "gfx/cora/window.h"
#include "gfx/drovak/drovak.h"
#include "gfx/raster/scaled.h"
#include "gfx/shapes/brush.h"
#include "scene/hardware/hw_backend.h"
#include "scene/hardware/hw_prims.h"
#include "scene/hardware/hw_scene.h"
#include "scene/hole_render_data.h"
#include "scene/software/sw_raster.h"
#include "scene/texture_manager.h"
#include "scene/view.h"
#include "sys/appstate.h"
#include "sys/util/rand.h"

// Turns the view's heading and horizon into a strip of up to twelve panorama images with a ground
// band under each, drawn either straight into page memory or through the hardware library.
// PrepareSkyLayout must run first, because both draw paths take their scroll position and fill
// colours from the layout it builds. Each path then finds the first slot, settles the row once,
// and walks the slots round the circle until the view is filled. In the hardware path the ground
// bands are only queued as nodes, and DrawSkyBand paints them later. The running average is shared
// state that smooths the row from one call to the next.
SkyLayout gSkyLayout = {};
// The row the last draw really used, after the lift and the smoothing, not the row the caller
// passed in.
int32_t gSkyDrawnRow = 0;

namespace {

// The ring holds the last samples and sum is their total, so a new sample costs one subtraction
// and one addition. index is the next place to write, which is also the oldest sample once count
// has reached window. A window of 0 means the filter is off.
struct RunningAverage {
  float sum = 0.0f, count = 0.0f;
  float ring[30] = {};
  int32_t index = 0, window = 0;
};
RunningAverage gAverage;

// The end-zoom focal of each display mode (twice the standard focal).
constexpr float kEndZoomFocal[5] = {1700.0f, 2125.0f, 2720.0f, 3400.0f, 4250.0f};

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int32_t RoundEven(float v) { return static_cast<int32_t>(std::nearbyint(v)); }

bool HasSecond(int slot) { return gHorizonPrepared[slot].image != nullptr; }

// The slot's surface code and palette index: its own pair, or the bank's
// defaults when its code is 0.
void SlotSurface(int32_t slot, uint32_t &code, uint32_t &palette) {
  const uint8_t *pair = slot >= 0 && slot < 12 ? gHoleSurfaceColours[slot] : nullptr;
  if (pair && pair[0] != 0) {
    code = pair[0], palette = pair[1];
  } else {
    code = BankGroundSurface(), palette = BankGroundPalette();
  }
}

// The first slot a scroll position falls in and the x it starts at.
void FirstSlot(int32_t x0, int32_t &slot, int32_t &x) {
  // With starts 0, 256, 512, 768 and a scroll of 600 the walk stops at slot 2 and x is 512 - 600 =
  // -88, so the slot begins left of the view. Empty slots have equal starts and are stepped over.
  // The limit of 11 keeps slot + 1 inside the thirteen starts.
  slot = 0;
  if (x0 > gSkyLayout.starts[1])
    while (slot < 11 && gSkyLayout.starts[slot + 1] < x0) ++slot;
  x = gSkyLayout.starts[slot] - x0;
}

float BandsDepth(int band, bool hi) { return hi ? gDepthBands[band].hi : gDepthBands[band].lo; }

}  // namespace

// ---- layout -----------------------------------------------------------------------------------------------

int16_t PrepareSkyLayout() {
  // Starts from an empty layout, so starts[0] is 0 and both colours stay 0 on the paths that find
  // no usable texel. A failed lock ends the slot loop and its error is returned before any colour
  // is read.
  SkyLayout &l = gSkyLayout;
  l = SkyLayout{};
  for (int i = 0; i < 12; ++i) {
    gHoleSurfaceColours[i][0] = gHoleSettings.horizonSegments[i][0];
    gHoleSurfaceColours[i][1] = gHoleSettings.horizonSegments[i][1];
  }
  int16_t error = 0;
  for (int i = 0; i < 12; ++i) {
    Brush &main = gHorizonImages[i], &second = gHorizonPrepared[i];
    if (main.valid) {
      if ((error = BrushLock(&main)) != 0) break;
      if (second.imageHandle != 0) {
        if ((error = BrushLock(&second)) != 0) break;
        // The second image is drawn in the main image's colours, so it takes over that colour
        // table.
        second.clut = main.clut;
      }
      l.panoramaWidth += main.width;
      if (second.image != nullptr) l.panoramaWidth += second.width;
    }
    // Written for unused slots too: they get the same start as their neighbour and so count as
    // zero pixels wide.
    l.starts[i + 1] = l.panoramaWidth;
  }
  l.skyOffset = gHorizonImages[0].valid ? gHorizonImages[0].height : 0;
  if (error != 0) return error;
  const Brush &first = gHorizonImages[0];
  if (first.image == nullptr) return 0;
  // An image the back end converted to 16 bits gives its first texel.
  const bool paletted = SHAPE_depth(first.image) == 8;
  const uint8_t p = first.image->data()[0];
  uint32_t palette[256];
  ClutColours(first.clut, palette);
  if (!gHardware3DMode && paletted) {
    const uint32_t c = palette[p];
    l.colour16 = uint16_t(((c >> 16) & 0xF8) << 8 | ((c >> 8) & 0xFC) << 3 | (c & 0xFF) >> 3);
  } else if (paletted) {
    // The exact palette colour is kept here, so this branch returns before the widening below,
    // which would replace it with one rebuilt from 16 bits.
    l.colour32 = palette[p];
    const uint32_t c = l.colour32;
    l.colour16 = uint16_t(((c >> 16) & 0xF8) << 8 | ((c >> 8) & 0xFC) << 3 | (c & 0xFF) >> 3);
    return 0;
  } else if (gHardware3DMode) {
    uint16_t c;
    std::memcpy(&c, first.image->data(), 2);
    const HardwareTextureSettings s = HardwareTextures();
    const uint8_t format = gHoleSettings.scenery ? s.skyKeyedFormat : s.skyPlainFormat;
    // Moves red and green up one bit to make 5-6-5 of 1-5-5-5. The alpha bit falls off the top and
    // the lowest green bit becomes 0: 0x7FFF turns into 0xFFDF.
    if (format == DROVAK_TEX_ARGB_1555) c = uint16_t(((c & 0xFFE0) << 1) | (c & 0x1F));
    l.colour16 = c;
  } else {
    return 0;
  }
  const uint32_t c = l.colour16;
  // Widens 5-6-5 to 8 bits a channel. Adding the top bits back in at the bottom lets full
  // intensity reach 255: red 0xF8 + 7 and green 0xFC + 3 both give 0xFF.
  const uint32_t r = (c >> 8) & 0xF8, g = (c >> 3) & 0xFC, b = (c << 3) & 0xF8;
  l.colour32 = 0xFF000000u | (r + (r >> 5)) << 16 | (g + (g >> 6)) << 8 | (b + (b >> 5));
  return 0;
}

int32_t SkyScrollOffset(uint32_t heading) {
  const int32_t w = gSkyLayout.panoramaWidth;
  // A full turn is 65536 heading units, and the product is taken in 64 bits so that it can't
  // overflow. With a panorama of 3072 pixels, heading 16384 gives 768; a screen 1024 wide then
  // starts 192 pixels further left, at 576, which keeps the middle of the view on the heading.
  int32_t x = int32_t(int64_t(w) * int64_t(heading) / 65536) - (gScreenWidth - 640) / 2;
  if (x < 0) x += w;
  x += gSkyLayout.starts[std::min<uint32_t>(BankSkyAnchor(), 11)];
  // x and the anchor's start are each at most one panorama long, so a single subtraction brings
  // the sum back into range.
  if (x >= w) x -= w;
  return x;
}

// Each call adds a sample while the average is on, so call it once per drawn view. The samples are
// pixel rows when a row is given and camera heights otherwise; the two must not share a ring, so
// reset the average when changing between them.
int32_t SkyRow(const ViewProjection &view, const JW_Rect &rect, int32_t rowGiven, int32_t row) {
  const float rw = float(rect.right - rect.left), s = BankSkyHeight();
  if (rowGiven) {
    // Both scenes lift the sky three times the sky height above the measured
    // horizon, as the scenery rings stand above it: one hole, one sky.
    const int32_t k = RoundEven(rw * s / float(gScreenWidth) * 3.0f);
    row -= k;
    if (RunningAverageIsOn()) {
      RunningAverageAdd(float(row));
      row = int32_t(RunningAverageValue());
    }
    return row;
  }
  const float e = kEndZoomFocal[std::clamp(gDisplayModeIndex, 0, 4)];
  // The sky height grows as the focal shrinks: for a full-width view with height 40, end-zoom
  // focal 1700 and view focal 850 it comes to 80. The bracket then moves it from the absolute eye
  // height to the camera's own origin.
  float camY = rw * e / float(gScreenWidth) * s / view.focal + (view.eyeHeight + view.baseHeight - view.eyeAbsHeight);
  if (RunningAverageIsOn()) {
    RunningAverageAdd(camY);
    camY = RunningAverageValue();
  }
  Vec3 screen;
  ViewPixel pixel;
  ViewCameraToScreenPlane(&view, Vec3{0.0f, camY, 500.0f}, screen);
  ViewScreenPlaneToPixel(&view, screen, pixel);
  return pixel.y;
}

// ---- software -----------------------------------------------------------------------------------------------

uint16_t SkyWaterDepthWord(bool fullWidth) {
  // Both start values have bit 0 set, so they already serve as water marks where bit 0 is the
  // mark. Otherwise the word is moved between paired bands, 0 with 1 for a full-width view and 2
  // with 3 for an inset. A full-width word in band 0 goes to the top of band 1 and from there back
  // to the top of band 0, so either band of the pair ends as the water one.
  int32_t f = fullWidth ? 0xFFFF : 0x7FFF;
  if (!gHardware3DMode || gDepthMarkClear) return uint16_t(f);
  const auto in = [](int32_t v, int band) { return v >= gDepthBands[band].loFixed && v <= gDepthBands[band].hiFixed; };
  if (fullWidth) {
    if (in(0xFFFF, 0)) f = gDepthBands[1].hiFixed;
  } else if (in(0x7FFF, 2)) {
    f = gDepthBands[3].hiFixed;
  }
  if (f > 0x7FFF && in(f, 1)) f = gDepthBands[0].hiFixed;
  if (f <= 0x7FFF && in(f, 3)) f = gDepthBands[2].hiFixed;
  return uint16_t(std::clamp(f, 0, 0xFFFF));
}

// The band runs from box.top down to the bottom of rect; box.bottom is not read, and callers pass
// 0. The page's window must already be current, since the colour fill goes to the current window.
void FillSurfaceRect(JW_GraphicsWorld *page, JW_GraphicsWorld *depthPage, int32_t slot, const JW_Rect &box,
                     const JW_Rect &rect, int32_t fullWidth) {
  if (box.top >= rect.bottom || page == nullptr || page->window == nullptr) return;
  const int32_t left = std::max(box.left, rect.left), top = std::max(box.top, rect.top);
  const int32_t right = std::min(box.right, rect.right), bottom = rect.bottom;
  if (left >= right || top >= bottom) return;
  uint32_t code, palette;
  SlotSurface(slot, code, palette);
  // The surface's texture as noise through the hole palette of the slot; a
  // surface without a texture, or a palette the hole lacks, is filled flat in
  // the palette's shade instead.
  const SHAPE *texture = code < 16 ? gTerrainTextures[code].image : nullptr;
  const uint16_t *colours = palette < 17 ? gTerrainPalettes[palette] : nullptr;
  if (SwIsFillTexture(texture) && colours != nullptr) {
    // The noise fill takes inclusive right and bottom edges, hence the - 1, while GRAPH_fillrect
    // takes a width and a height.
    SwFillNoiseRect(WINDOW_current, left, top, right - 1, bottom - 1, texture, colours);
  } else {
    const uint32_t c = gShadeRamp[palette & 15];
    const uint16_t c16 = uint16_t(((c >> 16) & 0xF8) << 8 | ((c >> 8) & 0xFC) << 3 | (c & 0xFF) >> 3);
    GRAPH_fillrect(left, top, right - left, bottom - top, c16);
  }
  if (depthPage && depthPage->depthWindow && SurfaceIsWater(code) && !gWaterSurfacesOff) {
    WINDOW_set(depthPage->depthWindow);
    GRAPH_fillrect(left, top, right - left, bottom - top, SkyWaterDepthWord(fullWidth != 0));
    // The depth fill changed the current window; without this the next slot's image would be drawn
    // into the depth page.
    WINDOW_set(page->window);
  }
}

void DrawSkySoftware(const ViewProjection *view, JW_GraphicsWorld *page, JW_GraphicsWorld *depthPage,
                     const JW_Rect &rect, uint8_t rowGiven, int32_t row) {
  if (view == nullptr || page == nullptr || page->window == nullptr) return;
  WINDOW_set(page->window);
  int32_t slot, x;
  FirstSlot(SkyScrollOffset(view->heading), slot, x);
  row = SkyRow(*view, rect, rowGiven, row);
  gSkyDrawnRow = row;
  int32_t top;
  if (rect.left == 0 && rect.right == gScreenWidth) {
    top = row - gSkyLayout.skyOffset;
    int32_t guard = 0;
    while (x < gScreenWidth) {
      const Brush &b = gHorizonImages[slot];
      if (b.image) SHAPE_blit(b.image, x, top);
      FillSurfaceRect(page, depthPage, slot, {x, top + b.height, x + b.width, 0}, rect, 1);
      guard = b.width > 0 ? 0 : guard + 1;
      if (guard >= 12) break;  // a panorama of empty slots adds no width
      x += b.width;
      slot = (slot + 1) % 12;
    }
  } else {
    // An inset view is scaled by its height against the screen's, horizontally as well, so the
    // images keep their proportions. Each slot's width is rounded by itself and x advances by that
    // rounded width, so neighbours meet without a gap.
    const float f = float(rect.bottom - rect.top) / float(gScreenHeight);
    top = row - RoundEven(float(gSkyLayout.skyOffset) * f);
    x = rect.left + RoundEven(float(x) * f);
    int32_t guard = 0;
    while (x < rect.right) {
      const Brush &b = gHorizonImages[slot];
      const int32_t w = RoundEven(float(b.width) * f), h = RoundEven(float(b.height) * f);
      if (b.image && w > 0 && h > 0) SHAPE_drawscaled(b.image, x, top, w, h);
      FillSurfaceRect(page, depthPage, slot, {x, top + h, x + w, 0}, rect, 0);
      guard = w > 0 ? 0 : guard + 1;
      if (guard >= 12) break;
      x += w;
      slot = (slot + 1) % 12;
    }
  }
  if (!gHoleSettings.scenery && top > rect.top)
    GRAPH_fillrect(rect.left, rect.top, rect.right - rect.left, std::min(top, rect.bottom) - rect.top,
                   gSkyLayout.colour16);
  WINDOW_unset();
}

// ---- hardware ---------------------------------------------------------------------------------------------------

void DrawSkyHardware(const ViewProjection *view, JW_GraphicsWorld *, float depth, const JW_Rect &rect,
                     uint8_t rowGiven, int32_t row) {
  if (view == nullptr) return;
  if (DROVAK_loaded()) DROVAK.window(DROVAK_WINDOW_HIDDEN);
  int32_t first, x;
  FirstSlot(SkyScrollOffset(view->heading), first, x);
  row = SkyRow(*view, rect, rowGiven, row);
  gSkyDrawnRow = row;
  // Whatever draws on the random sequence during the sky starts from the same place in every
  // frame, and the saved index is put back so that the rest of the program sees no change.
  const uint8_t savedIndex = gRandomIndex;
  gRandomIndex = 50;
  const bool full = rect.left == 0 && rect.right == gScreenWidth;
  const float f = full ? 1.0f : float(rect.bottom - rect.top) / float(gScreenHeight);
  const auto scaled = [&](int32_t v) { return full ? v : RoundEven(float(v) * f); };
  const int32_t hs = scaled(gSkyLayout.skyOffset);
  const int32_t top = row - hs;
  const int32_t xStart = full ? x : rect.left + RoundEven(float(x) * f);
  const int32_t limit = full ? gScreenWidth : rect.right;
  // In an inset the images get a slightly smaller depth than the bands and fills, which use the
  // plain value.
  const float imageDepth = full ? depth : depth - 0.00002f;
  // The images.
  x = xStart;
  int32_t slot = first, idle = 0;
  while (x < limit && idle < 12) {
    Brush &main = gHorizonImages[slot];
    const int32_t w = scaled(main.width), h = full ? main.height : hs;
    const JW_Rect box = {x, top, x + w, top + h};
    if ((full ? box.right > 0 : box.right >= 0) && box.bottom > 0 && main.image)
      DrawSkyTextureBand(&main, box, 50u + uint32_t(slot), imageDepth);
    x += w;
    int32_t added = w;
    Brush &second = gHorizonPrepared[slot];
    if (HasSecond(slot) && x < rect.right && box.bottom > 0) {
      const int32_t w2 = scaled(second.width);
      // The ids of main images run from 50 to 61 and those of second images from 62 to 73, so no
      // two slots share one.
      DrawSkyTextureBand(&second, {x, top, x + w2, box.bottom}, 62u + uint32_t(slot), imageDepth);
      x += w2;
      added += w2;
    }
    idle = added > 0 ? 0 : idle + 1;  // a turn of empty slots ends the row
    slot = (slot + 1) % 12;
  }
  // The ground bands.
  if (!gHwScene.waterPlane) {
    uint32_t depthBits;
    // The depth travels in the node as its raw bits, and DrawSkyBand copies them back into a
    // float. Converting the value to an integer instead would lose the fraction.
    std::memcpy(&depthBits, &depth, 4);
    x = xStart, slot = first, idle = 0;
    while (x < limit && idle < 12) {
      const Brush &main = gHorizonImages[slot];
      int32_t w = scaled(main.width);
      // Repeats the right-edge test of the image pass, so that one band covers the width of both
      // images and x stays in step with them.
      if (HasSecond(slot) && x + w < rect.right) w += scaled(gHorizonPrepared[slot].width);
      const int32_t bandTop = top + (full ? main.height : scaled(main.height));
      if (w > 0) EmitSkyRectNode(uint32_t(slot), {x, bandTop, x + w, rect.bottom}, depthBits, full ? 1u : 0u);
      idle = w > 0 ? 0 : idle + 1;
      x += w;
      slot = (slot + 1) % 12;
    }
  }
  gRandomIndex = savedIndex;
  if (!gHoleSettings.scenery) {
    int32_t fillBottom = rect.top;
    if (top > rect.top) {
      fillBottom = std::min(top, rect.bottom);
      DrawFilledQuad(rect.left, rect.top, depth, rect.right - rect.left, fillBottom - rect.top, gSkyLayout.colour32);
    }
    if (gHwScene.waterPlane && fillBottom < rect.bottom) {
      const uint32_t w = gHoleBaseColour, s = gSkyLayout.colour32;
      uint32_t colour = 0xFF000000u;
      // Multiplies base colour and sky colour channel by channel, with 255 as full: 128 and 200
      // give 25600 / 255 = 100.
      for (int shift : {16, 8, 0})
        colour |= (((w >> shift) & 0xFF) * ((s >> shift) & 0xFF) / 255) << shift;
      // One panorama height below the sky row: with row 240 and a height of 128 the images cover
      // 112 to 240 and this fill begins at 368.
      const int32_t from = top + 2 * hs;
      if (from < rect.bottom)
        DrawFilledQuad(rect.left, std::max(from, rect.top), depth, rect.right - rect.left,
                       rect.bottom - std::max(from, rect.top), colour);
    }
  }
  WINDOW_unset();
}

uint32_t DrawSkyBand(DrawNode *node) {
  auto *n = static_cast<SkyRectNode *>(node);
  float depth;
  std::memcpy(&depth, &n->a, 4);
  uint32_t code, palette;
  SlotSurface(int32_t(n->index), code, palette);
  const bool full = n->b != 0;
  const bool water = SurfaceIsWater(code);
  // Water leaves the node's depth for the top of band 0, or of band 2 in an inset, the same bands
  // SkyWaterDepthWord aims for in the software path.
  if (water) depth = BandsDepth(full ? 0 : 2, true);
  if (!DROVAK_loaded()) return 36;
  uint32_t colour = gShadeRamp[palette & 15];
  if (water && !gHwScene.keyPassPending) NoteKeyWaterRect(n->rect);
  if (water && gHwScene.keyPassPending) {
    DROVAK.setstate(DROVAK_STATE_TEXTURE, 0);
    // Flat magenta with the texture off, because a texture would change the colour. Packed to 16
    // bits it is 0xF81F, the value of kWaterKeyColour.
    colour = 0xFFFF00FFu;
  } else {
    // A surface code beyond the texture table falls back to record 0.
    const uint32_t record = code < uint32_t(kTerrainTextureCount) ? code : 0;
    DROVAK.settexture(TextureSelect(gTerrainTextureSlots[record]));
  }
  JW_Rect box = n->rect;
  DrawTiledRect(&box, depth, colour, full ? 64 : 32, full ? 64 : 32, 0);
  return 36;
}

void SkyStatesBefore(DrawNode *) {
  if (!DROVAK_loaded()) return;
  const bool direct = HardwareTextures().skyDirect != 0;
  if (!gHoleSettings.scenery) {
    DROVAK.setstate(DROVAK_STATE_BLEND, DROVAK_BLEND_OPAQUE);
  } else if (!direct) {
    DROVAK.setstate(DROVAK_STATE_BLEND, DROVAK_BLEND_ALPHA);
  } else {
    DROVAK.setstate(DROVAK_STATE_BLEND, DROVAK_BLEND_KEY);
    DROVAK.setstate(DROVAK_STATE_KEYCOLOUR, intptr_t(0xFF25400Fu));
  }
}

void SkyStatesAfter(DrawNode *) {
  // Without scenery SkyStatesBefore only set opaque blending, so there is nothing to undo.
  if (!DROVAK_loaded() || !gHoleSettings.scenery) return;
  DROVAK.setstate(DROVAK_STATE_BLEND, DROVAK_BLEND_OPAQUE);
  DROVAK.setstate(DROVAK_STATE_KEYCOLOUR, intptr_t(0xFF000000u));
}

void SkyPaletteRestore(DrawNode *) {
  if (!DROVAK_loaded() || !HardwareTextures().skyDirect || gExpandedPalettes[15] == nullptr) return;
  DROVAK.tupdate(0, nullptr, gExpandedPalettes[15]);
}

void InstallSkyOperations() {
  gSkyOperations.before = SkyStatesBefore;
  gSkyOperations.after = SkyStatesAfter;
  gSkyOperations.paletteRestore = SkyPaletteRestore;
  gSkyOperations.drawBand = DrawSkyBand;
}

// ---- running average ---------------------------------------------------------------------------------------------

void RunningAverageReset(int32_t n) {
  // The upper limit is the size of the ring; a larger window would write past it. Zero or less
  // turns the filter off.
  n = std::clamp(n, 0, 30);
  gAverage = RunningAverage{};
  gAverage.window = n;
}

void RunningAverageAdd(float v) {
  RunningAverage &a = gAverage;
  if (a.window <= 0) return;
  // count holds small whole numbers, which a float stores exactly, so the equality test is
  // reliable. The oldest sample has to leave the sum before its place is overwritten: with a
  // window of 3 and samples 10, 20, 30, adding 40 makes the sum 60 - 10 + 40 = 90 and the average
  // 30.
  if (a.count == float(a.window))
    a.sum -= a.ring[a.index];
  else
    a.count += 1.0f;
  a.sum += v;
  a.ring[a.index] = v;
  if (++a.index >= a.window) a.index = 0;
}

// Divides by the samples taken so far, not by the window, so the first values aren't pulled
// towards 0: after 100 and 110 the result is 105 even with a window of 30.
float RunningAverageValue() { return gAverage.count > 0.0f ? gAverage.sum / gAverage.count : 0.0f; }

bool RunningAverageIsOn() { return gAverage.window != 0; }
