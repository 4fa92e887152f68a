#include "scene/scenery/water_overlay.h"

#include <algorithm>
#include <cstdlib>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <vector>

#include "course/holes/hole_inf.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "gfx/cora/shape.h"
#include "gfx/cora/window.h"
#include "hud/wind_panel.h"
#include "scene/anims/anim_list.h"
#include "scene/anims/golfer_anim.h"
#include "scene/hardware/hw_frame.h"
#include "scene/hole_render_data.h"
#include "scene/render_view.h"
#include "scene/sky.h"
#include "scene/view.h"
#include "sys/appstate.h"
#include "sys/util/rand.h"
#include "ui/screen_manager.h"

WaterOverlayState gWaterOverlay;
uint32_t gWaterOverlayWriteBack = 0;

const int8_t kWaterWaveRows[3][32] = {
    {1, 0, 1, 1, 1, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
    {1, 0, 1, 2, 2, 2, 3, 3, 3, 2, 2, 2, 1, 1, 1, 1, 0, 0, 0, 0, 0, -1, -1, -2, -1, -1, 0, 0, 0, 0, 1, 1},
    {1, 0, 1, 2, 2, 3, 4, 3, 4, 3, 2, 3, 2, 1, 0, 1, 0, 0, -1, 0, -1, -2, -3, -2, -3, -2, 0, -1, 0, 0, 1, 0},
};

const int8_t kWaterBrightness[2][128] = {
    {1,  0,  0,  0,  1,  0,  0,  1,  0,  1,  0,  1,  1,  0,  0,  1,  0,  1,  1,  1,  0,  0,  1,  1,  1,  0,
     1,  1,  0,  1,  1,  1,  1,  0,  1,  1,  1,  0,  1,  1,  1,  0,  1,  1,  1,  0,  1,  0,  1,  1,  0,  1,
     0,  0,  1,  0,  0,  1,  0,  0,  1,  0,  0,  0,  -1, 0,  0,  0,  -1, 0,  0,  -1, 0,  -1, 0,  -1, -1, 0,
     0,  -1, 0,  -1, -1, -1, 0,  0,  -1, -1, -1, 0,  -1, -1, 0,  -1, -1, -1, -1, 0,  -1, -1, -1, 0,  -1, -1,
     -1, 0,  -1, -1, -1, 0,  -1, 0,  -1, -1, 0,  -1, 0,  0,  -1, 0,  0,  -1, 0,  0,  -1, 0,  0,  0},
    {0,  0,  0,  1,  0,  1,  0,  0,  1,  0,  1,  0,  0,  1,  1,  0,  1,  1,  1,  0,  1,  1,  0,  1,  1,  0,
     1,  1,  1,  0,  1,  2,  1,  2,  1,  2,  1,  1,  1,  1,  0,  1,  1,  1,  0,  1,  1,  1,  1,  1,  0,  1,
     0,  1,  0,  1,  1,  0,  0,  1,  0,  0,  0,  1,  0,  0,  0,  -1, 0,  -1, 0,  0,  -1, 0,  -1, 0,  0,  -1,
     -1, 0,  -1, -1, -1, 0,  -1, -1, 0,  -1, -1, 0,  -1, -1, -1, 0,  -1, -2, -1, -2, -1, -2, -1, -1, -1, -1,
     0,  -1, -1, -1, 0,  -1, -1, -1, -1, -1, 0,  -1, 0,  -1, 0,  -1, -1, 0,  0,  -1, 0,  0,  0,  -1},
};

const int8_t kWaterRingShades[8][16] = {
    {-4, -7, -5, -3, 5, 7, 4, 1, -2, -5, -6, -3, 2, 6, 3, 1},
    {-3, -6, -4, -2, 4, 6, 3, 0, -1, -4, -5, -2, 1, 5, 2, 0},
    {-2, -5, -3, -1, 3, 5, 2, 0, 0, -3, -4, -1, 0, 4, 1, 0},
    {-1, -4, -2, 0, 2, 4, 1, 0, 0, -2, -3, 0, 0, 3, 0, 0},
    {0, -3, -1, 0, 1, 3, 0, 0, 0, -1, -2, 0, 0, 2, 0, 0},
    {0, -2, 0, 0, 0, 2, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0},
    {0, -1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

namespace {

// The game's status word while the swing's result is shown: the water holds
// still under it.
constexpr uint32_t kFrozenWaterState = 1827;
constexpr uint32_t kFrameStepMs = 33;
constexpr uint32_t kGolferRefreshMs = 66;
// Mirror distances of more rows than the tallest display mode are never
// remembered.
constexpr int32_t kRowTableRows = 1202;

uint16_t gRowTable[kRowTableRows];

JW_Rect &Area() { return gWaterOverlayRects[0]; }
bool AreaAtLeast4(const JW_Rect &r) { return r.right - r.left >= 4 && r.bottom - r.top >= 4; }

uint16_t BandHi(int band) { return uint16_t(std::clamp(gDepthBands[band].hiFixed, 0, 0xFFFF)); }
bool InBand(int32_t d, int band) { return d >= gDepthBands[band].loFixed && d <= gDepthBands[band].hiFixed; }
bool BitMarks() { return !gHardware3DMode || gDepthMarkClear; }

// A 16-bit image with its row length in pixels.
struct Image16 {
  uint16_t *pixels = nullptr;
  int32_t stride = 0, width = 0, height = 0;
};

Image16 ImageOf(WINDOW *w) {
  Image16 i;
  if (w == nullptr || w->pixels == nullptr || w->storagedepth != 16) return i;
  i.pixels = reinterpret_cast<uint16_t *>(w->pixels);
  i.stride = w->pitch / 2;
  i.width = w->width;
  i.height = w->height;
  return i;
}

uint16_t FarDepth() {
  if (!gHardware3DMode) return 0xFFFE;
  return InBand(0xFFFF, 0) ? BandHi(1) : 0xFFFF;
}

// The roughness of the mirror: the hole's blur, else the wind's.
int32_t Roughness(uint32_t level) {
  static constexpr int32_t kByBlur[4] = {0, 3, 7, 13};
  const int32_t blur = gHoleSettings.blur;
  if (blur >= 1 && blur <= 3) return kByBlur[blur];
  return level == 0 ? 3 : level == 1 ? 7 : 13;
}

const uint16_t *WaterPalette(uint32_t level) {
  const int32_t index = std::clamp(gHoleSettings.overlayLevels[std::min<uint32_t>(level, 2)], 0, 15);
  return gTerrainPalettes[index];
}

// The four images of a wave pass; every one screen-sized with the colour
// image's row length, or the pass does nothing.
struct WaveImages {
  Image16 colour, depth, source, frame;
  bool Valid() const {
    for (const Image16 *i : {&depth, &source, &frame})
      if (!i->pixels || i->stride != colour.stride || i->height < colour.height || i->width < colour.width) return false;
    return colour.pixels != nullptr;
  }
};

void SplashRing(const WaveImages &im) {
  WaterOverlayState &s = gWaterOverlay;
  if (gHoleSettings.overlayOn == 0 || s.ringAge == 0) return;
  s.ringAge = (s.ringAge + s.ringSpeed) & 0xFF;
  if (s.ringAge == 0) return;
  const int32_t age = int32_t(s.ringAge), w = im.colour.stride, width = im.colour.width;
  const int32_t radius = (s.ringY * age) >> 9;
  const int32_t h = (radius + 2) >> 2;
  const int32_t top = s.ringY - (h >> 1);
  if (top < 0) return;
  const int8_t *shades = kWaterRingShades[age >> 5];
  const JW_Rect &area = Area();
  const bool writeBack = gWaterOverlayWriteBack != 0;
  const int32_t bottom = std::min(area.bottom, im.colour.height);
  for (int32_t r = top; r <= top + h; ++r) {
    if (r < area.top) continue;
    if (r >= bottom) break;
    const int32_t d = std::abs(r - s.ringY);
    const int32_t q = (d * d) >> (radius > 100 ? 3 : radius > 55 ? 2 : 1);
    const int32_t off = ((radius - d) >> 1) - q;
    const size_t row = size_t(r) * size_t(w);
    for (const int32_t xs : {s.ringX - off - 8, s.ringX + off - 8}) {
      const int32_t count = std::min(width - xs - 1, 15);
      if (count < 0) break;
      for (int32_t j = 0; j < count; ++j) {
        const int32_t x = xs + j;
        if (x < 0) continue;
        const size_t i = row + size_t(x);
        const uint16_t depth = im.depth.pixels[i];
        if (!IsWaterDepth(depth) || depth < 0x8000) continue;
        if (writeBack && im.colour.pixels[i] != im.source.pixels[i]) continue;
        const uint16_t c = WaterOverlaySplashShade(writeBack ? im.frame.pixels[i] : im.source.pixels[i], shades[j]);
        im.colour.pixels[i] = c;
        if (writeBack) im.source.pixels[i] = c;
      }
    }
  }
}

// The page a presented frame is kept on while write-back is on: the one the
// game view exchanged with the background page.
JW_GraphicsWorld *FramePage() { return &gPageWorlds[gSparePage]; }

// The first and last row of each of the first `width` columns whose depth
// marks water; first > last for a column without water.
struct WaterRows {
  std::vector<int32_t> first, last;
};

WaterRows FindWaterRows(const Image16 &depth, int32_t width, int32_t height) {
  WaterRows rows;
  rows.first.assign(size_t(std::max(width, 0)), height);
  rows.last.assign(size_t(std::max(width, 0)), -1);
  int32_t *first = rows.first.data(), *last = rows.last.data();
  const bool bits = BitMarks();
  // The water band's depths, as 16-bit words; none when the band holds none.
  const int32_t lo = std::max(gDepthBands[0].loFixed, 0), hi = std::min(gDepthBands[0].hiFixed, 0xFFFF);
  if (!bits && lo > hi) return rows;
  const auto wet = [&](uint16_t d) { return bits ? (d & 1) != 0 : d >= lo && d <= hi; };
  // Most of a picture holds no water: eight marks at a time are looked over
  // for any water at all (the scene's code is not widened by the compiler
  // at its optimisation level), and only a group with some is noted.
  const auto anyWet = [&](const uint16_t *d) {
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d));
    __m128i dry;
    if (bits) {
      dry = _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(1)), _mm_setzero_si128());
    } else {
      // Unsigned: below the band or above it leaves a difference.
      const __m128i outside = _mm_or_si128(_mm_subs_epu16(_mm_set1_epi16(int16_t(uint16_t(lo))), v),
                                           _mm_subs_epu16(v, _mm_set1_epi16(int16_t(uint16_t(hi)))));
      dry = _mm_xor_si128(_mm_cmpeq_epi16(outside, _mm_setzero_si128()), _mm_set1_epi16(-1));
    }
    return _mm_movemask_epi8(dry) != 0xFFFF;
#else
    for (int k = 0; k < 8; ++k)
      if (wet(d[k])) return true;
    return false;
#endif
  };
  for (int32_t y = 0; y < height; ++y) {
    const uint16_t *d = depth.pixels + size_t(y) * size_t(depth.stride);
    const auto note = [&](int32_t x) {
      if (!wet(d[x])) return;
      if (first[x] == height) first[x] = y;
      last[x] = y;
    };
    int32_t x = 0;
    for (; x + 8 <= width; x += 8)
      if (anyWet(d + x))
        for (int32_t k = 0; k < 8; ++k) note(x + k);
    for (; x < width; ++x) note(x);
  }
  return rows;
}

}  // namespace

// ---- marks -----------------------------------------------------------------------------------

bool IsWaterDepth(uint16_t depth) {
  if (BitMarks()) return (depth & 1) != 0;
  return InBand(depth, 0);
}

uint16_t WaterKeyMark(uint16_t colour, uint16_t depth) {
  const bool key = colour == kWaterKeyColour;
  if (BitMarks()) return key ? uint16_t(depth | 1) : uint16_t(depth & ~1);
  if (key) {
    if (depth < 0x8000 && InBand(depth, 3)) return BandHi(2);
    if (depth >= 0x8000 && InBand(depth, 1)) return BandHi(0);
  } else {
    if (depth < 0x8000 && InBand(depth, 2)) return BandHi(3);
    if (depth >= 0x8000 && InBand(depth, 0)) return BandHi(1);
  }
  return depth;
}

uint32_t WaterOverlayWindLevel() { return gCurrentPlayer ? gCurrentPlayer->record.windSetting : 0; }

void WaterOverlayKeyToDepthMarks(WINDOW *colour, WINDOW *depth) {
  const Image16 c = ImageOf(colour), d = ImageOf(depth);
  if (!c.pixels || !d.pixels) return;
  int32_t w = 0, h = 0;
  JW_GetClipSize(colour, &w, &h);
  w = std::min({w, c.width, d.width});
  h = std::min({h, c.height, d.height});
  for (int32_t y = 0; y < h; ++y) {
    const uint16_t *cr = c.pixels + size_t(y) * size_t(c.stride);
    uint16_t *dr = d.pixels + size_t(y) * size_t(d.stride);
    for (int32_t x = 0; x < w; ++x) dr[x] = WaterKeyMark(cr[x], dr[x]);
  }
}

// ---- the mirror ------------------------------------------------------------------------------

bool DrawWaterOverlay(WINDOW *colourWindow, WINDOW *depthWindow, uint32_t mode) {
  if (mode == 0) return false;
  const Image16 c = ImageOf(colourWindow), dimg = ImageOf(depthWindow);
  if (!c.pixels || !dimg.pixels) return false;
  int32_t W = 0, H = 0;
  JW_GetClipSize(colourWindow, &W, &H);
  W = std::min({W, c.width, dimg.width});
  H = std::min({H, c.height, dimg.height, kRowTableRows});
  const bool hardware = gHardware3DMode != 0;
  const int32_t stepZ = hardware ? 2176 : 1054;
  JW_Rect &area = Area();
  area = {W, H, 0, 0};
  const uint32_t level = WaterOverlayWindLevel();
  const int32_t L = Roughness(level);
  const uint16_t *palette = WaterPalette(level);
  const SHAPE *texture = gTerrainTextures[kTexWater].image;
  // Only the first 256 texels are ever read; a texture without them (or
  // without the palette) mixes in the hole's water colour instead.
  const uint8_t *texels =
      texture && SHAPE_depth(texture) == 8 && texture->width() * texture->height() >= 256 ? texture->data() : nullptr;
  std::fill(std::begin(gRowTable), std::end(gRowTable), uint16_t{0});
  const uint16_t sky = gSkyLayout.colour16;
  const uint16_t far = FarDepth();
  const auto depthAt = [&](int32_t x, int32_t y) { return dimg.pixels[size_t(y) * size_t(dimg.stride) + size_t(x)]; };
  const auto colourAt = [&](int32_t x, int32_t y) -> uint16_t & {
    return c.pixels[size_t(y) * size_t(c.stride) + size_t(x)];
  };
  uint16_t previous = sky;  // no-mirror water's first pixel starts from the sky
  int32_t ref = 0;          // before any ground pixel, nothing is nearer than the water
  int32_t diff = 0;
  // The first and last water row of every column, found a row at a time
  // (the depth page's rows lie in memory that way): above and below them a
  // column holds dry pixels alone, whose work comes down to the last depth
  // and mirror distance they leave and the random steps they take.
  const WaterRows rows = FindWaterRows(dimg, W, H);
  // A column's water marks, read once, and for each row the first water row
  // at or below it: the look below every dry pixel and up from every water
  // pixel reads these, not the depth page's marks again and again. Rows
  // outside a column's water rows stay dry in `wet`.
  bool wet[kRowTableRows] = {};
  int32_t wetFrom[kRowTableRows + 1];
  for (int32_t x = 0; x < W; ++x) {
    gRandomIndex = gRandomTable[gRandomIndex];
    const int32_t first = rows.first[size_t(x)], last = rows.last[size_t(x)];
    if (first > last) {
      // No water in the column: every pixel is a dry one with no water below.
      if (H > 0) ref = depthAt(x, H - 1);
      gRandomIndex = uint8_t(gRandomIndex + H);
      continue;
    }
    int32_t n = 0, g = 0;
    // The dry rows more than seven above the first water row: the last one
    // leaves its depth and the last mirror distance remembered among them.
    const int32_t from = std::max(first - 7, 0);
    if (from > 0) {
      g = ref = depthAt(x, from - 1);
      if (diff < 30)
        for (int32_t y = from - 1; y >= 0; --y)
          if (gRowTable[y] != 0) {
            n = gRowTable[y];
            break;
          }
      gRandomIndex = uint8_t(gRandomIndex + from);
    }
    wetFrom[last + 1] = H + 8;
    for (int32_t y = last; y >= from; --y) {
      wet[y] = y >= first && IsWaterDepth(depthAt(x, y));
      wetFrom[y] = wet[y] ? y : wetFrom[y + 1];
    }
    for (int32_t y = from; y <= last; ++y) {
      const int32_t D = depthAt(x, y);
      if (!wet[y]) {
        // Water within the seven rows below.
        const bool waterBelow = y < H - 8 && wetFrom[y + 1] <= y + 7;
        if (!waterBelow) {
          g = D;
          ref = D;
          if (diff < 30 && gRowTable[y] != 0) n = gRowTable[y];
        }
        ++gRandomIndex;
        continue;
      }
      if (g != 0 && g - D > -46) n = 0, g = 0;
      if (hardware) ref = (ref - 362) & 0xFFFF;
      area.left = std::min(area.left, x);
      area.top = std::min(area.top, y);
      area.right = std::max(area.right, x + 1);
      area.bottom = std::max(area.bottom, y + 1);
      uint16_t B;
      if (gHoleNoMirrorWater) {
        B = previous;
      } else {
        const int32_t R = hardware ? ref : D;
        bool mirror = true;
        for (;;) {
          ++n;
          if (y < n) {
            mirror = false;
            break;
          }
          if (wet[y - n]) continue;
          const int32_t P = depthAt(x, y - n);
          diff = P - R;
          if (diff < -92) continue;
          break;
        }
        if (mirror) {
          int32_t budget = 32;
          while (y > n && budget >= 1 && std::abs(diff) > n * stepZ) {
            ++n;
            --budget;
            const int32_t P = depthAt(x, y - n);
            if (P == far) budget -= 2;
            diff = P - R;
          }
          if (y < n) mirror = false;
        }
        if (!mirror) {
          B = sky;
        } else {
          const uint16_t m = gRowTable[y];
          if (m != 0 && std::abs(int32_t(m) - n) > 16) n = (n + int32_t(m)) >> 1;
          gRowTable[y] = uint16_t(n);
          const int32_t sy = y - n;
          B = colourAt(x, sy);
          if (x > L) {
            const bool left = gRandomIndex != 0;
            const int32_t r = Rand15() & L;
            // The right neighbour stays on the row at the picture's edge.
            const int32_t nx = left ? x - r : std::min(x + r, W - 1);
            const uint16_t nb = colourAt(nx, sy);
            B = uint16_t(((B >> 1) & 0x7BEF) + ((nb >> 1) & 0x7BEF));
          }
          gRandomIndex = uint8_t(gRandomIndex + (B & 0xFF));
        }
      }
      uint16_t base;
      if (L == 3)
        base = (B >> 1) & 0x7BEF;
      else if (L == 7)
        base = uint16_t(((B >> 1) & 0x7BEF) - ((B >> 3) & 0x18E3));
      else
        base = (B >> 2) & 0x39E7;
      const uint8_t t = gRandomTable[gRandomIndex];
      ++gRandomIndex;
      const uint16_t T = texels && palette ? palette[texels[t]] : gHoleSettings.waterColour16;
      const uint16_t C = colourAt(x, y);
      uint16_t added;
      if (L == 3)
        added = uint16_t(((T >> 2) & 0x39E7) + ((C >> 2) & 0x39E7));
      else if (L == 7)
        added = uint16_t(((T >> 2) & 0x39E7) + ((T >> 3) & 0x18E3) + ((C >> 2) & 0x39E7));
      else
        added = uint16_t(((T >> 1) & 0x7BEF) + ((C >> 2) & 0x39E7));
      previous = colourAt(x, y) = uint16_t(base + added);
      ++n;
    }
    std::fill(wet + first, wet + last + 1, false);
    // The dry rows below the last water row, none with water below it.
    if (last < H - 1) {
      ref = depthAt(x, H - 1);
      gRandomIndex = uint8_t(gRandomIndex + (H - 1 - last));
    }
  }
  gWaterOverlayRects[1] = area;
  return area.top < area.bottom && area.left < area.right;
}

void DrawWaterOverlayForView(JW_GraphicsWorld *page, WINDOW *depth, uint32_t skyMode) {
  if (page) DrawWaterOverlay(page->window, depth, skyMode);
}

// ---- the waves -------------------------------------------------------------------------------

void BuildWaterOverlayWaveTables(const WINDOW *colour) {
  int32_t w = 0, h = 0;
  JW_GetImageSize(colour, &w, &h);
  if (colour && colour->pitch / 2 > w) w = colour->pitch / 2;
  if (w <= 0 || w == gWaterOverlay.tableRowLength) return;
  for (int t = 0; t < 3; ++t)
    for (int i = 0; i < 32; ++i) gWaterOverlay.waveTables[t][i] = int32_t(kWaterWaveRows[t][i]) * w;
  gWaterOverlay.tableRowLength = w;
}

uint16_t WaterOverlayWaveShade(uint16_t c, int32_t b) {
  if (b == 0) return c;
  const int32_t r = std::clamp(int32_t(c >> 11) + b, 0, 31);
  const int32_t g = std::clamp(int32_t((c >> 5) & 63) + 2 * b, 0, 63);
  const int32_t bl = std::clamp(int32_t(c & 31) + b, 0, 31);
  return uint16_t(r << 11 | g << 5 | bl);
}

uint16_t WaterOverlaySplashShade(uint16_t c, int32_t b) {
  if (b == 0) return c;
  const int32_t r = std::clamp(int32_t(c >> 11) + (b >> 1), 0, 31);
  const int32_t g = std::clamp(int32_t((c >> 5) & 63) + b, 0, 63);
  const int32_t bl = std::clamp(int32_t(c & 31) + b, 0, 31);
  return uint16_t(r << 11 | g << 5 | bl);
}

void WaterOverlayWavePass(JW_GraphicsWorld *source, WINDOW *colour, WINDOW *depth) {
  WaterOverlayState &s = gWaterOverlay;
  const uint32_t level = WaterOverlayWindLevel();
  const JW_Rect &area = Area();
  if (area.right - area.left <= 0) return;
  WaveImages im;
  im.colour = ImageOf(colour);
  im.depth = ImageOf(depth);
  im.source = ImageOf(source ? source->window : nullptr);
  im.frame = ImageOf(FramePage()->window);
  if (!gWaterOverlayWriteBack && !im.frame.pixels) im.frame = im.source;  // never read then
  if (!im.Valid()) return;
  int32_t imageWidth = 0, H = 0;
  JW_GetImageSize(colour, &imageWidth, &H);
  H = H > 0 ? std::min(H, im.colour.height) : im.colour.height;
  BuildWaterOverlayWaveTables(colour);
  const int32_t w = im.colour.stride;
  const size_t total = size_t(w) * size_t(im.colour.height);
  const int32_t age = int32_t(s.ringAge);
  const int32_t G = (((((age * s.ringY) >> 9) + 2) >> 3) + s.ringY + 15) & ~7;
  const int32_t *table = s.waveTables[std::min<uint32_t>(level, 2)];
  const int8_t *bright = kWaterBrightness[level == 0 ? 0 : 1];
  const uint32_t step = s.interlace;
  uint32_t start = 0;
  if (step != 1) {
    s.rowPhase = (s.rowPhase + 1) & (step - 1);
    if (s.rowPhase == 0) {
      const int32_t d = s.waveDirection == 1 ? 4 : -4;
      s.wavePhase = uint8_t((s.wavePhase + (level >= 2 ? 2 * d : d)) & 0x7F);
    }
    start = s.rowPhase;
  }
  const bool writeBack = gWaterOverlayWriteBack != 0;
  const Image16 &sample = writeBack ? im.frame : im.source;
  const int32_t rows = H / int32_t(step);
  int32_t y = int32_t(start);
  // The ring ages once per pass, also when its row group is the one the
  // pass ends in.
  bool ringDrawn = false;
  for (int32_t k = 0; k < rows; ++k, y += int32_t(step)) {
    if (step != 1 && G == (y & ~7)) SplashRing(im), ringDrawn = true;
    if (y < area.top) continue;
    if (y >= area.bottom) {
      if (step != 1 && G >= (y & ~7) && !ringDrawn) SplashRing(im);
      break;
    }
    int32_t phi = (int32_t(s.wavePhase) - y) * 256;
    int32_t v = level == 0 ? ((3 * y) >> 1) - 61 : level == 1 ? y - 41 : ((5 * y) >> 3) - 21;
    if (v < 10) v = std::abs(v) + y / 3;
    if (v == 0) v = 1;
    const int32_t delta = 0x10000 / v;
    phi += delta * area.left;
    const size_t row = size_t(y) * size_t(w);
    const int32_t right = std::min(area.right, im.colour.width);
    for (int32_t x = std::max(area.left, 0); x < right; ++x, phi += delta) {
      const size_t i = row + size_t(x);
      const uint16_t D = im.depth.pixels[i];
      if (!IsWaterDepth(D) || D < 0x8000) continue;
      if (writeBack && im.colour.pixels[i] != im.source.pixels[i]) continue;
      const int32_t index = (phi >> 8) & 0x7F;
      const int64_t o = table[index & 31];
      const int64_t at = int64_t(i) + o;
      const bool shifted = at >= 0 && at < int64_t(total) && IsWaterDepth(im.depth.pixels[size_t(at)]);
      const uint16_t S = sample.pixels[shifted ? size_t(at) : i];
      int32_t b = bright[index];
      if (gHoleNoMirrorWater) {
        const uint8_t t = uint8_t(gRandomIndex + (S & 0xFF));
        b = (t & 0xF0) == 0 ? -3 : (t & 0x0F) == 0 ? 6 : 0;
        gRandomIndex = uint8_t(t + (delta >> 8));
      }
      const uint16_t out = WaterOverlayWaveShade(S, b);
      im.colour.pixels[i] = out;
      if (writeBack) im.source.pixels[i] = out;
    }
  }
  JW_AddDirtyRect(&area);
}

// ---- steps --------------------------------------------------------------------------------------

namespace {

// A full pass (every row) at the random cursor the water always starts
// from, the interlace and cursor put back afterwards.
void FullPass(JW_GraphicsWorld *source, WINDOW *colour, WINDOW *depth) {
  WaterOverlayState &s = gWaterOverlay;
  const uint32_t savedStep = s.interlace;
  const uint8_t savedIndex = gRandomIndex;
  s.interlace = 1;
  gRandomIndex = 50;
  WaterOverlayWavePass(source, colour, depth);
  s.interlace = savedStep;
  gRandomIndex = savedIndex;
}

}  // namespace

void StartWaterOverlay(WINDOW *colour, WINDOW *depth, JW_GraphicsWorld *source) {
  const int32_t a = WindArrowFrame();
  if (!AreaAtLeast4(Area())) return;
  WaterOverlayState &s = gWaterOverlay;
  s.waveDirection = (a >= 2 && a <= 8) ? 1 : 0;
  BuildWaterOverlayWaveTables(colour);
  s.ringAge = 0;
  gWaterOverlayGolferRect = {0, 0, 0, 0};
  FullPass(source, colour, depth);
}

bool WaterOverlayIsDue(uint32_t now) {
  if (gAnimationsSuspended) return false;
  if (!AreaAtLeast4(Area())) return false;
  if (gGolfState == kFrozenWaterState) return false;
  if (gReplayBar != nullptr && gCurrentScreen == gReplayBar) return false;
  return now >= gWaterOverlay.nextDue;
}

void WaterOverlayGolferRefresh(uint32_t now, WINDOW *colour, WINDOW *depth, JW_GraphicsWorld *source) {
  WaterOverlayState &s = gWaterOverlay;
  if (!AreaAtLeast4(Area()) || now < s.nextGolferRefresh) return;
  JW_Rect inside;
  JW_IntersectRect(&Area(), &gWaterOverlayGolferRect, &inside);
  if (inside.left >= inside.right || inside.top >= inside.bottom) return;
  s.nextGolferRefresh = now + kGolferRefreshMs;
  const JW_Rect saved = Area();
  Area() = inside;
  FullPass(source, colour, depth);
  Area() = saved;
}

void WaterOverlayFrame(uint32_t now) {
  if (!WaterOverlayIsDue(now)) return;
  WaterOverlayState &s = gWaterOverlay;
  s.nextDue = now + kFrameStepMs;
  JW_GraphicsWorld &draw = gPageWorlds[gWorkPage];
  JW_GraphicsWorld *background = &gPageWorlds[gBackgroundPage];
  if (!gWaterOverlayWriteBack) WaterOverlayGolferRefresh(now, draw.window, draw.depthWindow, background);
  WaterOverlayWavePass(background, draw.window, draw.depthWindow);
  if (s.ringAge == 0 && gScreenWidth > 65 && gScreenHeight > 65) {
    s.ringX = Rand15() % (gScreenWidth - 65) + 64;
    s.ringY = Rand15() % (gScreenHeight - 65) + 64;
    s.ringAge = 1;
    s.ringSpeed = 1;
  }
}

void StartWaterOverlaySplash(int32_t x, int32_t y) {
  gWaterOverlay.ringX = x;
  gWaterOverlay.ringY = y;
  gWaterOverlay.ringAge = 52;
  gWaterOverlay.ringSpeed = 4;
}

void SetWaterOverlayWriteBack(uint32_t on) { gWaterOverlayWriteBack = on; }

void ReleaseWaterOverlay() {
  gWaterOverlayRects[0] = gWaterOverlayRects[1] = JW_Rect{};
  gWaterOverlay.ringAge = 0;
}

void SwapWaterOverlayRects() { std::swap(gWaterOverlayRects[0], gWaterOverlayRects[1]); }
