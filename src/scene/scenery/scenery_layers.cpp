/*
 * Loads a hole's scenery pictures and draws them as rings of strips around the eye: a main ring,
 * an overlay ring above it, and the sky with the ground fill beneath it. PrepareSceneryImages
 * reads the pictures and CreateSceneryLayers builds layers whose strips point into the image
 * tables, so layers must go before images. When drawing, the main ring's alignment yields a
 * vertical offset that DrawSceneryLayers hands on to the overlay and the sky. DrawSceneryLayer
 * runs Place, which picks the visible run of strips, and then the hardware or software drawing.
 * Angles are in 65536ths of a turn.
 */
#include "scene/scenery/scenery_layers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "course/course_graphics.h"
#include "course/course_load.h"
#include "course/holes/hole_files.h"
#include "course/holes/hole_inf.h"
#include "course/terrain.h"
#include "gfx/cora/gfx_math.h"
#include "gfx/cora/shape.h"
#include "gfx/cora/window.h"
#include "gfx/drovak/drovak.h"
#include "gfx/raster/scaled.h"
#include "gfx/shapes/brush.h"
#include "gfx/shapes/shape_convert.h"
#include "scene/hardware/hw_backend.h"
#include "scene/hardware/hw_frame.h"
#include "scene/hardware/hw_prims.h"
#include "scene/hardware/hw_scene.h"
#include "scene/hole_render_data.h"
#include "scene/sky.h"
#include "scene/texture_manager.h"
#include "scene/view.h"
#include "scene/view_angle.h"
#include "sys/appstate.h"
#include "sys/archive/archive_mount.h"
#include "sys/jw/jw_mem.h"

// Group 1 fills the table from index 0 and group 2 follows directly after it, so a group-2 picture
// n sits at gSceneryGroup1Count + n.
Brush gSceneryImages[kMaxSceneryImages] = {};
int32_t gSceneryGroup1Count = 0, gSceneryGroup2Count = 0;
HorizonColour gHorizonColour = {};
SceneryMainLayer *gSceneryMainLayer = nullptr;
SceneryOverlayLayer *gSceneryOverlayLayer = nullptr;
ScenerySkyLayer *gScenerySkyLayer = nullptr;
AngleLists gAngleLists;
// While this is null, DrawGroundBand emits nothing in software mode.
GroundQuadEmitter gSwEmitGroundQuad = nullptr;

namespace {

// Elevations are measured from the vertical in 65536ths of a turn: 12744 / 65536 * 360 is 70
// degrees, and 16384 is the level horizon, where the height is zero.
constexpr float kMainElevationUp = 12744.0f;  // 70 degrees from the vertical
constexpr float kHorizonElevation = 16384.0f;
constexpr float kOverlayElevationUp = 8194.0f;  // 45 degrees
constexpr float kSkyElevationAtInit = 14564.0f;  // 80 degrees
// Texture keys of the two rings start here. The sky has at most 24 strips (12 slots, each with an
// optional part), so its keys run from 50 to 73 and stay clear of these.
constexpr uint32_t kSceneryKeyBase = 74;
constexpr uint32_t kSkyKeyBase = 50;
constexpr float kFarDepth = 0.99998474f;
// Neither the sky's base height nor its distance is set by any hole
// description command, so both keep the value a description of 0 gives.
constexpr float kSkyBaseHeight = 100.0f;
constexpr float kSkyDistance = 100.0f;

// The angle is rounded and masked to 16 bits, so negative angles and those past a full turn wrap.
// MATH_sincos gives 16.16 fixed point, hence the division.
float Sin16(float angle, bool cosine) {
  int32_t s = 0, c = 0;
  MATH_sincos(int32_t(std::lround(angle)) & 0xFFFF, &s, &c);
  return float(cosine ? c : s) / 65536.0f;
}

// R: the larger half extent of the grid.
float HoleRadius() { return std::max(gTerrain.halfWidth, gTerrain.halfDepth); }

// Rounds toward zero, not down: 99.7 gives 99 and -0.5 gives 0.
int32_t Truncate(float v) { return int32_t(v); }

// One bit for each side of the rectangle the point lies beyond: 1 right, 2 left, 4 below, 8 above.
// A point exactly on an edge counts as inside.
uint32_t Outcode(float x, float y, const JW_Rect &r) {
  uint32_t o = 0;
  if (x > float(r.right)) o |= 1;
  if (x < float(r.left)) o |= 2;
  if (y > float(r.bottom)) o |= 4;
  if (y < float(r.top)) o |= 8;
  return o;
}

// The AND is nonzero when the four corners lie beyond one common edge. The test is conservative: a
// quad passing diagonally by a corner of the rectangle is kept, and a quad larger than the
// rectangle is not lost.
bool AllOutside(const float q[4][3], const JW_Rect &r) {
  return (Outcode(q[0][0], q[0][1], r) & Outcode(q[1][0], q[1][1], r) & Outcode(q[2][0], q[2][1], r) &
          Outcode(q[3][0], q[3][1], r)) != 0;
}

// A slot outside 0 to 11, or one whose surface code is 0, takes the bank's ground surface and
// palette instead.
void SlotSurface(int32_t slot, uint32_t &code, uint32_t &palette) {
  const uint8_t *pair = slot >= 0 && slot < 12 ? gHoleSurfaceColours[slot] : nullptr;
  if (pair && pair[0] != 0) {
    code = pair[0], palette = pair[1];
  } else {
    code = BankGroundSurface(), palette = BankGroundPalette();
  }
}

// Keeps the top 5, 6 and 5 bits of red, green and blue. For example 0xFF8040 gives 0xF800 | 0x0400
// | 0x0008 = 0xFC08.
uint16_t To565(uint32_t c) {
  return uint16_t(((c >> 16) & 0xF8) << 8 | ((c >> 8) & 0xFC) << 3 | (c & 0xFF) >> 3);
}

// The main layer's alignment: the lower circle straight ahead sits on the
// horizon row the renderer found, lifted by the sky's height.
void AlignToHorizon(SceneryLayer &layer, ViewProjection &view, const JW_Rect &rect) {
  // The ring's lower point at the heading is projected, and h is its row relative to the view's
  // origin. Adding the offset to strip rows puts that point on baseRow + lift: with baseRow 200,
  // lift 6 and h 190 the offset is 16, and 190 + 16 = 206.
  float A[3], B[3];
  layer.RingPoints(view.heading, A, B);
  ViewPointF p;
  view.WorldToScreenF(Vec3{B[0], B[1], B[2]}, p);
  const float h = p.y - float(view.originY);
  const float lift = float(rect.right - rect.left) / float(gScreenWidth) * BankSkyHeight() * 3.0f;
  float offset = float(layer.baseRow) + lift - h;
  // With the running average on, the offset is smoothed over successive calls. The water offset
  // below is not smoothed and has no lift.
  if (RunningAverageIsOn()) {
    RunningAverageAdd(offset);
    offset = RunningAverageValue();
  }
  layer.verticalOffset = offset;
  layer.waterOffset = float(layer.waterRow) - h;
  // The angle lists are built here, before the sky layer is drawn, because its ground band reads
  // them. They start two rows above the aligned horizon so that the band reaches under the strip's
  // lower edge.
  if (gHoleShadedWater)
    BuildAngleLists(view, Truncate(float(view.originY) + float(layer.baseRow) + lift - 2.0f), rect.bottom);
}

// The texture of a scenery image as the main and overlay layers draw it.
TextureRecord *SceneryTexture(Brush *image, uint32_t key, uint8_t priority, int32_t size, uint8_t format) {
  // Returns null when there is no picture or the texture manager is not active; DrawTexturedStrip
  // accepts that and draws nothing.
  if (image == nullptr || image->image == nullptr || !TextureManagerIsActive()) return nullptr;
  const HardwareTextureSettings s = HardwareTextures();
  uint32_t palette[256];
  ClutColours(image->clut, palette);
  TextureRecord *t = CreateTextureFromShape(image->image, size, format, s.skyDirect, key, priority, palette,
                                            BrushTextureSlot(image));
  // In direct mode the palette is sent for the picture about to be drawn, so fetching another
  // picture's texture before drawing this one would leave the wrong palette in place.
  // DrawSceneryLayers puts the usual palette back at the end.
  if (t && s.skyDirect && DROVAK_loaded()) DROVAK.tupdate(0, nullptr, palette);
  return t;
}

// Textures are square here, so the longer side of the picture decides the size. No picture gives
// 0.
int32_t ShapeTextureSide(const Brush *image) {
  if (image == nullptr || image->image == nullptr) return 0;
  return RoundTextureSize(std::max(image->image->width(), image->image->height()));
}

// The base colour tints a strip just when it is both mirrored and part of a reflection. The
// overlay's upper fill passes mirrored without reflection to get a flipped picture in its own
// colours.
void DrawTexturedStrip(TextureRecord *texture, const float quad[4][3], bool mirrored, bool reflectionOn) {
  if (texture == nullptr || !DROVAK_loaded()) return;
  DROVAK.settexture(TextureSelect(texture));
  const uint32_t colour = mirrored && reflectionOn ? gHoleBaseColour : 0xFFFFFFFFu;
  DrawTexturedQuad3D(texture, quad, colour, mirrored ? 1 : 0);
}

// Software: the image mapped onto the quad in the layer's window, clipped to
// the rectangle.
void MapImageOntoQuad(const SceneryLayer &layer, const Brush *image, const float quad[4][3], const JW_Rect &rect,
                      bool flip) {
  if (!layer.window || !layer.window->window || !image || !image->image) return;
  const int32_t w = image->image->width(), h = image->image->height();
  if (w <= 0 || h <= 0) return;
  // Corners run top left, top right, bottom right, bottom left, in step with the texel list below.
  // Texels are 16.16 and stop at the last one: a width of 256 gives u1 = 255 * 65536. Flipping
  // swaps the top and bottom rows.
  int32_t points[8];
  for (int i = 0; i < 4; ++i) points[2 * i] = Truncate(quad[i][0]), points[2 * i + 1] = Truncate(quad[i][1]);
  const int32_t u1 = (w - 1) * 65536, v1 = (h - 1) * 65536;
  const int32_t vt = flip ? v1 : 0, vb = flip ? 0 : v1;
  const int32_t texels[8] = {0, vt, u1, vt, u1, vb, 0, vb};
  WINDOW_set(layer.window->window);
  WINDOW_setclip(rect.left, rect.top, rect.right, rect.bottom);
  SHAPE_texturequad(image->image, points, texels, 1);
  WINDOW_unset();
}

}  // namespace

// ---- the layer ----------------------------------------------------------------------------

SceneryLayer::~SceneryLayer() { delete[] strips; }

// Replaces the strips with n cleared ones. Returns 2 when memory runs out and 0 otherwise, also
// for n of 0 or less, which leaves the layer empty. stripCount is set last, so it stays 0 whenever
// strips is null.
int16_t SceneryLayer::AllocateStripArray(int32_t n) {
  delete[] strips;
  strips = nullptr;
  stripCount = 0;
  if (n <= 0) return 0;
  strips = new (std::nothrow) SceneryStrip[size_t(n)]();
  if (strips == nullptr) return 2;
  stripCount = n;
  return 0;
}

// Shares the full turn among the strips in proportion to picture width, then turns the ring so
// that the anchor strip starts at azimuth 0. Widths must be filled in before the call.
void SceneryLayer::LayStrips(uint32_t anchor) {
  totalWidth = 0;
  for (int32_t i = 0; i < stripCount; ++i) totalWidth += strips[i].image ? std::max(strips[i].image->width, 0) : 0;
  if (totalWidth <= 0) {
    // Images of no width cannot be laid around the turn.
    AllocateStripArray(0);
    return;
  }
  // The running sum is scaled, not each width, so one strip's end equals the next one's start and
  // rounding leaves no gaps. Widths 100, 100 and 200 start at 0, 16384 and 32768. The sum is 64
  // bits wide because 65536 times it overflows 32 bits from 32768 on.
  int64_t c = 0;
  for (int32_t i = 0; i < stripCount; ++i) {
    strips[i].start = uint32_t(c * 65536 / totalWidth);
    c += strips[i].image ? std::max(strips[i].image->width, 0) : 0;
    strips[i].end = uint32_t(c * 65536 / totalWidth);
  }
  // The anchor comes in as a number that does not count part strips. A part strip met at or before
  // it moves it on by one: with strips whole, part, whole, an anchor of 1 becomes index 2.
  for (int32_t j = 0; j < stripCount && uint32_t(j) <= anchor; ++j)
    if (strips[j].part == 1) ++anchor;
  // An anchor beyond the ring falls back to the first strip.
  if (anchor >= uint32_t(stripCount)) anchor = 0;
  const uint32_t shift = strips[anchor].start;
  for (int32_t i = 0; i < stripCount; ++i) {
    // The mask wraps the angles after the shift, so a strip's end can be smaller than its start;
    // an end of 65536 becomes 0. StripAt allows for both.
    strips[i].start = (strips[i].start - shift) & 0xFFFF;
    strips[i].end = (strips[i].end - shift) & 0xFFFF;
  }
}

// The sine gives the horizontal distance of a ring point and the cosine its height. With radius
// 1000, 70 degrees gives about 940 out and 342 up. RingPoints reads these stored products, so a
// changed elevation or radius has to go through here.
void SceneryLayer::SetElevations(float upper, float lower, float radius1, float radius2) {
  e1 = upper, e2 = lower, r1 = radius1, r2 = radius2;
  sin1 = Sin16(e1, false), cos1 = Sin16(e1, true);
  sin2 = Sin16(e2, false), cos2 = Sin16(e2, true);
  r1Sin1 = r1 * sin1, r2Sin2 = r2 * sin2;
}

// Gives the upper point A and lower point B of the ring at azimuth a. Azimuth runs against the
// mathematical angle and starts a quarter turn back: a = 0 gives t = 49152, which is the direction
// (0, -1).
void SceneryLayer::RingPoints(uint32_t a, float A[3], float B[3]) const {
  const int32_t t = int32_t((-16384 - int64_t(a)) & 0xFFFF);
  int32_t s = 0, c = 0;
  MATH_sincos(t, &s, &c);
  const float st = float(s) / 65536.0f, ct = float(c) / 65536.0f;
  A[0] = ct * r1Sin1, A[1] = st * r1Sin1, A[2] = r1 * cos1;
  B[0] = ct * r2Sin2, B[1] = st * r2Sin2, B[2] = r2 * cos2;
}

int32_t SceneryLayer::StripAt(uint32_t azimuth) const {
  azimuth &= 0xFFFF;
  for (int32_t i = 0; i < stripCount; ++i) {
    const SceneryStrip &s = strips[i];
    // The second form handles a strip that spans azimuth 0: from 60000 to 2000 it holds both 65000
    // and 100. It also lets a single strip, whose start and end are both 0, cover the whole turn.
    if (s.start < s.end ? (azimuth >= s.start && azimuth < s.end) : (azimuth >= s.start || azimuth < s.end)) return i;
  }
  return 0;
}

namespace {

// Output is screen x, screen y and the camera-space depth. Place uses the depth to tell points
// behind the eye.
void Project(const ViewProjection &view, const float world[3], float out[3]) {
  ViewPointF p;
  const Vec3 w{world[0], world[1], world[2]};
  view.WorldToScreenF(w, p);
  Vec3 c;
  view.WorldToCamera(w, c);
  out[0] = p.x, out[1] = p.y, out[2] = c.z;
}

}  // namespace

// Projects a strip's left edge, at its start azimuth. The right edge is the next strip's left
// edge, so drawing strip i needs strip i + 1 projected too.
void SceneryLayer::ProjectStrip(const ViewProjection &view, int32_t i) {
  SceneryStrip &s = strips[i];
  RingPoints(s.start, s.worldA, s.worldB);
  Project(view, s.worldA, s.screenA);
  Project(view, s.worldB, s.screenB);
  if (!reflection) return;
  const float level = HoleWaterLevel();
  // In the reflection a height z becomes level - z, which turns the strip upside down: the
  // mirrored upper point comes from the lower world point, and the reverse.
  const float mA[3] = {s.worldB[0], s.worldB[1], level - s.worldB[2]};
  const float mB[3] = {s.worldA[0], s.worldA[1], level - s.worldA[2]};
  Project(view, mA, s.mirrorA);
  Project(view, mB, s.mirrorB);
  // The mirror image must not start above the strip's lower edge. Both its points move by the same
  // amount to keep its height: an edge at row 200 and a mirror top at 190 shift the mirror down by
  // 10.
  if (s.mirrorA[1] < s.screenB[1]) {
    const float d = s.screenB[1] - s.mirrorA[1];
    s.mirrorA[1] += d;
    s.mirrorB[1] += d;
  }
}

// Finds the run of strips to draw, from firstStrip up to but not including endStrip. It starts at
// the strip under the heading and walks left, then right, until an edge passes the rectangle or
// falls behind the eye.
void SceneryLayer::Place(ViewProjection &view, const JW_Rect &rect) {
  if (stripCount == 0) return;
  for (int32_t i = 0; i < stripCount; ++i) {
    SceneryStrip &s = strips[i];
    std::fill(std::begin(s.screenA), std::end(s.screenA), 0.0f);
    std::fill(std::begin(s.screenB), std::end(s.screenB), 0.0f);
    std::fill(std::begin(s.mirrorA), std::end(s.mirrorA), 0.0f);
    std::fill(std::begin(s.mirrorB), std::end(s.mirrorB), 0.0f);
  }
  const int32_t h = StripAt(view.heading);
  ProjectStrip(view, h);
  // A strip behind the eye ends the walk on its side.
  const auto behind = [&](int32_t i) { return strips[i].screenA[2] <= 0.0f || strips[i].screenB[2] <= 0.0f; };
  int32_t first = h;
  for (int32_t n = 1; n < stripCount; ++n) {
    // The walk left ends once the current strip's left edge reaches the rectangle's left side. A
    // previous strip that turns out to lie behind the eye is projected but not taken in.
    if (behind(first) || std::min(strips[first].screenA[0], strips[first].screenB[0]) <= float(rect.left)) break;
    const int32_t prev = first == 0 ? stripCount - 1 : first - 1;
    ProjectStrip(view, prev);
    if (behind(prev)) break;
    first = prev;
  }
  // The end strip is not drawn, but it must be projected, as its left edge closes the last drawn
  // strip.
  int32_t end = Next(h);
  ProjectStrip(view, end);
  for (int32_t n = 1; n < stripCount && end != first; ++n) {
    if (behind(end) || std::max(strips[end].screenA[0], strips[end].screenB[0]) >= float(rect.right)) break;
    const int32_t next = Next(end);
    ProjectStrip(view, next);
    end = next;
  }
  firstStrip = first;
  endStrip = end;
}

// Hooks called after a strip; the overlay layer overrides them to fill the space beyond its
// strips.
void SceneryLayer::AfterStripHardware(const float[4][3], int32_t, const JW_Rect &, bool, bool) {}
void SceneryLayer::AfterStripSoftware(const float[4][3], int32_t, const JW_Rect &) {}

// Draws the run of strips, each followed by its mirror image when there is a reflection. The two
// pass flags choose which of the two is drawn, so a caller can draw the reflections separately.
void SceneryLayer::DrawHardware(ViewProjection &view, const JW_Rect &rect, bool normalPass, bool reflectionPass) {
  const bool sky = HasGroundBand() != 0;
  const bool full = rect.left == 0 && rect.right == gScreenWidth;
  // The guard bounds the loop by the strip count should endStrip not be met.
  for (int32_t i = firstStrip, guard = 0; i != endStrip && guard < stripCount; i = Next(i), ++guard) {
    const SceneryStrip &s = strips[i], &n = strips[Next(i)];
    for (int step = 0; step < (reflection ? 2 : 1); ++step) {
      const bool mirrored = step == 1;
      const float depth = mirrored ? kFarDepth - 0.00002f : kFarDepth;
      const float *a0 = mirrored ? s.mirrorA : s.screenA, *a1 = mirrored ? n.mirrorA : n.screenA;
      const float *b1 = mirrored ? n.mirrorB : n.screenB, *b0 = mirrored ? s.mirrorB : s.screenB;
      // Reflections follow the water row when the water flag is set; otherwise they move with the
      // strip itself.
      const float dy = mirrored && waterFlag ? waterOffset : verticalOffset;
      float q[4][3] = {{a0[0], a0[1] + dy, depth}, {a1[0], a1[1] + dy, depth}, {b1[0], b1[1] + dy, depth},
                       {b0[0], b0[1] + dy, depth}};
      // The quad grows by one pixel at the top and right, and for the sky at the bottom too, so
      // that neighbouring pieces overlap instead of showing seams.
      q[0][1] -= 1.0f, q[1][1] -= 1.0f;
      q[1][0] += 1.0f, q[2][0] += 1.0f;
      if (sky) q[2][1] += 1.0f, q[3][1] += 1.0f;
      if (sky && !mirrored) {
        const int32_t x0 = Truncate(std::min(q[3][0], q[2][0])), x1 = Truncate(std::max(q[3][0], q[2][0]));
        // The ground under the sky starts one row above the strip's lower edge. It reaches down to
        // the rectangle's bottom, or to the top of the mirror image when there is one.
        const int32_t top = Truncate(std::min(q[3][1], q[2][1]) - 1.0f);
        int32_t bottom = rect.bottom;
        if (reflection)
          bottom = Truncate(float(Truncate(std::min(s.mirrorA[1], n.mirrorA[1]))) + verticalOffset + 1.0f);
        // With fog, a reflection and the water flag together, no ground is laid under the sky.
        const bool none = reflection && waterFlag && gFogDensity != 0;
        if (!none && x1 >= 1 && x0 < rect.right && top < bottom) {
          if (gHoleShadedWater) {
            DrawGroundBand(view, int32_t(s.slot), x0, x1, bottom, depth, nullptr, nullptr);
          } else {
            uint32_t bits;
            // The node takes the depth as its raw float bits, so they are copied, not converted.
            std::memcpy(&bits, &depth, 4);
            EmitSkyRectNode(s.slot, {x0, top, x1, bottom}, bits, full ? 1u : 0u);
          }
        }
      }
      // Sky strips, and reflections on water, get a lower depth value than the ground just
      // emitted, which keeps the unchanged depth. A mirrored sky strip on water goes down by
      // 0.00008 + 0.00012 = 0.0002.
      float pull = 0.0f;
      if (sky) pull += mirrored ? 0.00008f : 0.00004f;
      if (waterFlag && mirrored) pull += 0.00012f;
      for (auto &corner : q) corner[2] -= pull;
      if (mirrored ? !reflectionPass : !normalPass) continue;
      const bool visible = !AllOutside(q, rect);
      if (visible) DrawStrip(q, s.image, i, rect, mirrored);
      // Called for strips outside the rectangle as well, because the fill next to a hidden strip
      // can still show.
      AfterStripHardware(q, i, rect, mirrored, visible);
    }
  }
}

// Software drawing has no mirror images. Ground goes down before the strip, so the picture covers
// the row where they meet.
void SceneryLayer::DrawSoftware(ViewProjection &view, const JW_Rect &rect) {
  const bool sky = HasGroundBand() != 0;
  for (int32_t i = firstStrip, guard = 0; i != endStrip && guard < stripCount; i = Next(i), ++guard) {
    const SceneryStrip &s = strips[i], &n = strips[Next(i)];
    const float dy = verticalOffset;
    // Corners are cut to whole pixels before and after the offset is added, so neighbouring strips
    // share the same edge. Row 99.7 with an offset of 3.6 becomes 99, then 102.6, then 102.
    float q[4][3] = {{float(Truncate(s.screenA[0])), float(Truncate(s.screenA[1]) + dy), 0},
                     {float(Truncate(n.screenA[0])), float(Truncate(n.screenA[1]) + dy), 0},
                     {float(Truncate(n.screenB[0])), float(Truncate(n.screenB[1]) + dy), 0},
                     {float(Truncate(s.screenB[0])), float(Truncate(s.screenB[1]) + dy), 0}};
    for (auto &c : q) c[1] = float(Truncate(c[1]));
    if (sky) {
      const int32_t x0 = Truncate(std::min(q[3][0], q[2][0])), x1 = Truncate(std::max(q[3][0], q[2][0]));
      const int32_t top = Truncate(std::min(q[3][1], q[2][1]));
      if (x1 >= 1 && x0 < rect.right) {
        if (gHoleShadedWater)
          DrawGroundBand(view, int32_t(s.slot), x0, x1, rect.bottom, 0.0f, window, second);
        else
          FillSurfaceRect(window, second, int32_t(s.slot), {x0, top, x1, rect.bottom}, rect,
                          rect.left == 0 && rect.right == gScreenWidth ? 1 : 0);
      }
    }
    if (!AllOutside(q, rect)) MapImageOntoQuad(*this, s.image, q, rect, false);
    AfterStripSoftware(q, i, rect);
  }
}

// ---- main layer ----------------------------------------------------------------------------

int16_t SceneryMainLayer::AllocateStrips(int32_t r0) {
  // The count is rounded up to a multiple of the group-1 count. For a 640-wide screen r0 is 4480,
  // so 4480 / 256 = 17, and with 5 pictures that becomes 20. The overlay uses the same rule, so
  // both rings get equal counts. The minimum of 1 avoids dividing by zero.
  const int32_t k1 = std::max(gSceneryGroup1Count, 1);
  int32_t count = r0 / 256;
  count = count <= 0 ? k1 : (count + k1 - 1) / k1 * k1;
  return AllocateStripArray(count);
}

// Group-2 pictures repeat around the ring. With 4 group-1 and 3 group-2 pictures, strip 5 shows
// picture 4 + 2 = 6 under key 80; strips sharing a picture share its key.
void SceneryMainLayer::FillStrips() {
  const int32_t k1 = gSceneryGroup1Count, k2 = gSceneryGroup2Count;
  for (int32_t i = 0; i < stripCount; ++i) {
    const int32_t number = k2 > 0 ? k1 + i % k2 : 0;
    strips[i] = SceneryStrip{};
    strips[i].image = k2 > 0 ? &gSceneryImages[number] : nullptr;
    strips[i].key = uint32_t(number) + kSceneryKeyBase;
  }
}

// The strips must be filled before LayStrips, which measures their pictures. The ring stands 300
// units beyond the hole's larger half extent and reaches from 70 degrees down to the horizon.
int16_t SceneryMainLayer::Init(int32_t r0) {
  if (const int16_t e = AllocateStrips(r0); e != 0) return e;
  FillStrips();
  LayStrips(0);
  const float R = HoleRadius();
  SetElevations(kMainElevationUp, kHorizonElevation, R + 300.0f, R + 300.0f);
  return 0;
}

// Alignment comes first: it sets the offsets that the drawing adds, and DrawSceneryLayers copies
// them to the other layers afterwards.
void SceneryMainLayer::Place(ViewProjection &view, const JW_Rect &rect) {
  AlignToHorizon(*this, view, rect);
  SceneryLayer::Place(view, rect);
}

void SceneryMainLayer::DrawStrip(const float quad[4][3], Brush *image, int32_t strip, const JW_Rect &, bool mirrored) {
  const HardwareTextureSettings s = HardwareTextures();
  TextureRecord *t = SceneryTexture(image, strips[strip].key, 5, ShapeTextureSide(image), s.skyPlainFormat);
  DrawTexturedStrip(t, quad, mirrored, reflection != 0);
}

// ---- overlay layer ---------------------------------------------------------------------------

int16_t SceneryOverlayLayer::AllocateStrips(int32_t r0) {
  const int32_t k1 = std::max(gSceneryGroup1Count, 1);
  int32_t count = r0 / 256;
  count = count <= 0 ? k1 : (count + k1 - 1) / k1 * k1;
  return AllocateStripArray(count);
}

// Group-1 pictures repeat around the ring; as AllocateStrips rounds to a multiple of their count,
// the last strip leads back to the first without breaking the sequence.
void SceneryOverlayLayer::FillStrips() {
  const int32_t k1 = gSceneryGroup1Count;
  for (int32_t i = 0; i < stripCount; ++i) {
    const int32_t number = k1 > 0 ? i % k1 : 0;
    strips[i] = SceneryStrip{};
    strips[i].image = k1 > 0 ? &gSceneryImages[number] : nullptr;
    strips[i].key = uint32_t(number) + kSceneryKeyBase;
  }
}

int16_t SceneryOverlayLayer::Init(int32_t r0) {
  if (const int16_t e = AllocateStrips(r0); e != 0) return e;
  FillStrips();
  LayStrips(0);
  const float R = HoleRadius();
  // The lower edge has the same elevation and radius as the main ring's upper edge, so the two
  // rings meet there; from it the overlay rises to 45 degrees.
  SetElevations(kOverlayElevationUp, kMainElevationUp, R + 290.0f, R + 300.0f);
  return 0;
}

void SceneryOverlayLayer::DrawStrip(const float quad[4][3], Brush *image, int32_t strip, const JW_Rect &,
                                    bool mirrored) {
  const HardwareTextureSettings s = HardwareTextures();
  TextureRecord *t = SceneryTexture(image, strips[strip].key, 5, ShapeTextureSide(image), s.skyPlainFormat);
  DrawTexturedStrip(t, quad, mirrored, reflection != 0);
}

namespace {

// The fill above an unmirrored strip: its upper edge mirrored about itself,
// reaching at least the rectangle's top; null when nothing of it shows.
bool FillAbove(const float q[4][3], const JW_Rect &rect, bool firstStrip, float out[4][3]) {
  // Nothing is needed when the strip already reaches past the rectangle's top, or lies wholly to
  // its right or left.
  if (q[0][1] < float(rect.top) && q[1][1] < float(rect.top)) return false;
  if (q[0][0] > float(rect.right) && q[3][0] > float(rect.right)) return false;
  if (q[1][0] < float(rect.left) && q[2][0] < float(rect.left)) return false;
  // Reflects the lower edge about the upper one: a strip from row 40 to row 100 gives 2 * 40 - 100
  // = -20. If that falls short of the rectangle's top, the fill is stretched to it.
  const float topL = std::min(2.0f * q[0][1] - q[3][1], float(rect.top));
  const float topR = std::min(2.0f * q[1][1] - q[2][1], float(rect.top));
  // The first strip's fill also extends to the rectangle's left side, so no gap stays open there.
  const float left = firstStrip ? std::min(q[0][0], float(rect.left)) : q[0][0];
  const float z = q[0][2];
  const float r[4][3] = {{left, topL, z}, {q[1][0], topR, z}, {q[1][0], q[1][1], z}, {left, q[0][1], z}};
  std::memcpy(out, r, sizeof r);
  return true;
}

// The fill below a mirrored strip, down to at least the rectangle's bottom.
bool FillBelow(const float q[4][3], const JW_Rect &rect, float out[4][3]) {
  // Works like FillAbove, from the mirrored strip's lower edge downward; it is skipped when that
  // edge is already past the rectangle's bottom.
  if (q[2][1] > float(rect.bottom) && q[3][1] > float(rect.bottom)) return false;
  const float botL = std::max(2.0f * q[3][1] - q[0][1], float(rect.bottom));
  const float botR = std::max(2.0f * q[2][1] - q[1][1], float(rect.bottom));
  const float z = q[3][2];
  const float r[4][3] = {{q[3][0], q[3][1], z}, {q[2][0], q[2][1], z}, {q[2][0], botR, z}, {q[3][0], botL, z}};
  std::memcpy(out, r, sizeof r);
  return true;
}

}  // namespace

void SceneryOverlayLayer::AfterStripHardware(const float quad[4][3], int32_t strip, const JW_Rect &rect,
                                             bool mirrored, bool) {
  const HardwareTextureSettings s = HardwareTextures();
  Brush *image = strips[strip].image;
  float fill[4][3];
  if (!mirrored) {
    if (!FillAbove(quad, rect, strip == firstStrip, fill)) return;
    TextureRecord *t = SceneryTexture(image, strips[strip].key, 5, ShapeTextureSide(image), s.skyPlainFormat);
    // The fill is drawn upside down so that the picture's top row lies on both sides of the joint,
    // and untinted because it is not a reflection.
    DrawTexturedStrip(t, fill, true, false);
  } else {
    if (!FillBelow(quad, rect, fill)) return;
    TextureRecord *t = SceneryTexture(image, strips[strip].key, 5, ShapeTextureSide(image), s.skyPlainFormat);
    if (t == nullptr || !DROVAK_loaded()) return;
    DROVAK.settexture(TextureSelect(t));
    // Below a reflection the picture is upright again but keeps the base colour. DrawTexturedStrip
    // tints just flipped pictures, so the quad is drawn directly.
    DrawTexturedQuad3D(t, fill, gHoleBaseColour, 0);
  }
}

void SceneryOverlayLayer::AfterStripSoftware(const float quad[4][3], int32_t strip, const JW_Rect &rect) {
  float fill[4][3];
  if (FillAbove(quad, rect, strip == firstStrip, fill)) MapImageOntoQuad(*this, strips[strip].image, fill, rect, true);
}

// ---- sky layer ---------------------------------------------------------------------------------

int16_t ScenerySkyLayer::AllocateStrips(int32_t) {
  // One strip for each of the 12 horizon slots, plus one for each prepared picture.
  int32_t count = 12;
  for (const Brush &b : gHorizonPrepared)
    if (b.image != nullptr) ++count;
  return AllocateStripArray(count);
}

// A slot's prepared picture follows directly after its main one, shares its slot number and is
// marked as a part. LayStrips relies on that mark to turn the anchor slot into a strip index.
void ScenerySkyLayer::FillStrips() {
  int32_t n = 0;
  for (int32_t slot = 0; slot < 12 && n < stripCount; ++slot) {
    strips[n] = SceneryStrip{};
    strips[n].image = &gHorizonImages[slot];
    strips[n].slot = uint32_t(slot);
    strips[n].key = kSkyKeyBase + uint32_t(n);
    ++n;
    if (gHorizonPrepared[slot].image != nullptr && n < stripCount) {
      strips[n] = SceneryStrip{};
      strips[n].image = &gHorizonPrepared[slot];
      strips[n].slot = uint32_t(slot);
      strips[n].part = 1;
      strips[n].key = kSkyKeyBase + uint32_t(n);
      ++n;
    }
  }
}

int16_t ScenerySkyLayer::Init(int32_t) {
  // The bank is read for the sky's anchor; lock it for the while when the
  // hole's data is not bound yet.
  bool locked = false;
  // The temporary lock is undone below even when the strips could not be allocated, and the
  // pointer goes back to null so that the bank does not look bound.
  if (gHoleRenderData.textureBank == nullptr && gHoleHeader != 0) {
    gHoleRenderData.textureBank = static_cast<uint8_t *>(JW_MemLockHandle(gHoleHeader));
    locked = gHoleRenderData.textureBank != nullptr;
  }
  const int16_t e = AllocateStrips(0);
  if (e == 0) {
    FillStrips();
    LayStrips(BankSkyAnchor());
    const float R = HoleRadius();
    SetElevations(kSkyElevationAtInit, kHorizonElevation, R + 300.0f, R + 300.0f);
  }
  if (locked) {
    JW_MemUnlockHandle(gHoleHeader);
    gHoleRenderData.textureBank = nullptr;
  }
  return e;
}

// The rings are projected strip by strip, but the sky is laid out flat: just the heading is
// projected, and the strips are placed beside it by picture width, with vertical edges on common
// rows.
void ScenerySkyLayer::Place(ViewProjection &view, const JW_Rect &rect) {
  if (stripCount == 0) return;
  SetElevations(SkyElevation(0.0f), e2, r1, r2);
  const uint32_t heading = view.heading & 0xFFFF;
  const int32_t h = StripAt(heading);
  float wa[3], wb[3], A[3], B[3], mA[3] = {}, mB[3] = {};
  RingPoints(heading, wa, wb);
  Project(view, wa, A);
  Project(view, wb, B);
  if (reflection) {
    const float level = HoleWaterLevel();
    const float pa[3] = {wb[0], wb[1], level - wb[2]}, pb[3] = {wa[0], wa[1], level - wa[2]};
    Project(view, pa, mA);
    Project(view, pb, mB);
    if (mA[1] < B[1]) {
      const float d = B[1] - mA[1];
      mA[1] += d, mB[1] += d;
    }
  }
  const float H = B[1] - A[1];
  // Screen pixels for one picture pixel, taking a height of 256 to fill the sky from A to B.
  const float scale = H / 256.0f;
  // Pictures lower than 256 rows get a lower top edge instead of being stretched. With a tallest
  // picture of 192 and H = 128, the top moves down by 32. The scale was taken beforehand, so
  // widths do not change.
  if (gHardware3DMode && gSkyTextureScale < 1.0f) A[1] += float(256 - gSkyTallestImage) / 256.0f * H;
  const auto widthOf = [&](int32_t i) { return strips[i].image ? float(strips[i].image->width) * scale : 0.0f; };
  const auto set = [&](int32_t i, float x) {
    SceneryStrip &s = strips[i];
    s.screenA[0] = s.screenB[0] = s.mirrorA[0] = s.mirrorB[0] = x;
    s.screenA[1] = A[1], s.screenA[2] = A[2];
    s.screenB[1] = B[1], s.screenB[2] = B[2];
    s.mirrorA[1] = mA[1], s.mirrorA[2] = mA[2];
    s.mirrorB[1] = mB[1], s.mirrorB[2] = mB[2];
  };
  const SceneryStrip &hs = strips[h];
  const uint32_t span = (hs.end - hs.start) & 0xFFFF;
  // How far the heading lies into its strip, with wrap-around. From 1000 to 5000, a heading of
  // 2000 gives 0.25, so a strip 200 pixels wide starts 50 pixels left of the heading's column.
  const float fraction = span ? float((heading - hs.start) & 0xFFFF) / float(span) : 0.0f;
  const float hx = A[0] - fraction * widthOf(h);
  set(h, hx);
  int32_t first = h;
  float x = hx;
  for (int32_t n = 1; n < stripCount && x > float(rect.left); ++n) {
    const int32_t prev = first == 0 ? stripCount - 1 : first - 1;
    x -= widthOf(prev);
    set(prev, x);
    first = prev;
  }
  // The next strip's left edge is set before end moves on, since the last drawn strip takes its
  // right edge from there.
  int32_t end = h;
  x = hx;
  for (int32_t n = 0; n < stripCount; ++n) {
    x += widthOf(end);
    const int32_t next = Next(end);
    if (next == first && n > 0) {
      // The whole ring is in view: the last right edge stands apart from
      // the first strip's left edge, so the ring is not closed on itself.
      break;
    }
    set(next, x);
    end = next;
    if (x >= float(rect.right)) break;
  }
  firstStrip = first;
  endStrip = end;
}

void ScenerySkyLayer::DrawStrip(const float quad[4][3], Brush *image, int32_t strip, const JW_Rect &, bool mirrored) {
  if (image == nullptr || image->image == nullptr) return;
  const HardwareTextureSettings s = HardwareTextures();
  const int32_t size = SkyStripTextureSize(image->width, image->height);
  TextureRecord *t = SceneryTexture(image, strips[strip].key, 10, std::max(size, ShapeTextureSide(image)),
                                    s.skyKeyedFormat);
  if (t && s.skyDirect && DROVAK_loaded()) {
    uint32_t palette[256];
    ClutColours(image->clut, palette);
    // Palette entry 255 is the transparent one. Each picture has its own palette, so the key
    // colour is set again for every strip drawn in direct mode.
    DROVAK.setstate(DROVAK_STATE_KEYCOLOUR, intptr_t(palette[255]));
  }
  DrawTexturedStrip(t, quad, mirrored, reflection != 0);
}

// ---- shared values ------------------------------------------------------------------------------

int32_t SceneryRadiusArgument(int32_t screenWidth) { return ((screenWidth - 640) * 7) / 2 + 4480; }

// The sky's height is g / 6 + 100, capped at 15 times its distance, or 1500, which is reached at g
// = 8400. The result is the angle from the vertical.
float SkyElevation(float g) {
  float h = g / 6.0f + kSkyBaseHeight;
  h = std::min(h, 15.0f * kSkyDistance);
  return kHorizonElevation - float(AngleFromDelta(kSkyDistance, h));
}

// The smallest of 64, 128 and 256 that holds the longer side; 100 by 65 gives 128. Larger pictures
// also give 256, so the sky's DrawStrip takes the maximum with the picture's own texture side.
int32_t SkyStripTextureSize(int32_t width, int32_t height) {
  const int32_t side = std::max(width, height);
  return side <= 64 ? 64 : side <= 128 ? 128 : 256;
}

// ---- creation -------------------------------------------------------------------------------------

namespace {

// The second most frequent pixel value (every value counted, ties to the
// lower) looked up in the image's palette.
bool HorizonColourOf(const Brush &b, HorizonColour &out) {
  const SHAPE *clut = b.clut;
  const int depth = clut ? SHAPE_depth(clut) : 0;
  // Palettes of other depths are refused, and CreateSceneryLayers then tries the next picture.
  if (depth != 16 && depth != 32) return false;
  const SHAPE *image = b.image;
  uint32_t counts[256] = {};
  const size_t n = size_t(std::max(image->width(), 0)) * size_t(std::max(image->height(), 0));
  const int rowbytes = SHAPE_rowbytes(image);
  for (int y = 0; y < image->height(); ++y)
    for (int x = 0; x < image->width(); ++x) ++counts[image->data()[size_t(y) * size_t(rowbytes) + size_t(x)]];
  (void)n;
  int first = 0;
  for (int v = 1; v < 256; ++v)
    if (counts[v] > counts[first]) first = v;
  // The strict comparison keeps the lower value on a tie: with counts of 100 for value 5 and 40
  // for both 7 and 9, the result is 7. A picture of one single value gives 0, or 1 when that value
  // is 0.
  int second = first == 0 ? 1 : 0;
  for (int v = 0; v < 256; ++v)
    if (v != first && counts[v] > counts[second]) second = v;
  const int entries = std::clamp(clut->width(), 0, 256);
  const uint8_t *e = clut->data();
  if (second >= entries) return false;
  if (depth == 16) {
    const uint16_t c = uint16_t(e[2 * second] | e[2 * second + 1] << 8);
    const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, bl = c & 31;
    out.colour16 = c;
    // Widens the channels to 8 bits by repeating their top bits, so full intensity stays full: 31
    // becomes 255 and 16 becomes 132.
    out.colour32 = 0xFF000000u | ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 | ((bl << 3) | (bl >> 2));
  } else {
    uint32_t c;
    std::memcpy(&c, e + 4 * second, 4);
    out.colour32 = c;
    out.colour16 = To565(c);
  }
  return true;
}

// The layers are blocks of the program's allocator: a memory shortage
// there ends creation with 2.
template <class Layer>
void FreeLayer(Layer *&layer) {
  // The layer was built in place in an allocator block, so its destructor is called by hand to
  // release the strips before the block goes. Clearing the pointer makes a second call harmless.
  if (layer == nullptr) return;
  layer->~Layer();
  JW_MemFreePtr(layer);
  layer = nullptr;
}

template <class Layer>
int16_t MakeLayer(Layer *&layer, int32_t arg) {
  FreeLayer(layer);
  void *block = JW_MemTryAllocPtr(uint32_t(sizeof(Layer)), 0);
  if (block == nullptr) return 2;
  layer = new (block) Layer;
  // A layer whose strips could not be had stays without them: not drawn.
  layer->Init(arg);
  return 0;
}

}  // namespace

// Returns 0 on success or with scenery off, 2 when memory runs out, and 7 when no group-1 picture
// yields a horizon colour, which also turns the hole's scenery off.
int16_t CreateSceneryLayers() {
  const int32_t r0 = SceneryRadiusArgument(gScreenWidth);
  if (!gHoleSettings.scenery) return 0;
  bool found = false;
  for (int32_t i = 0; i < gSceneryGroup1Count && !found; ++i) {
    const Brush &b = gSceneryImages[i];
    if (b.image == nullptr) break;
    found = HorizonColourOf(b, gHorizonColour);
  }
  if (!found) {
    gHoleSettings.scenery = 0;
    return 7;
  }
  // Conversion follows the colour search above, which reads pixel values and palettes as they were
  // loaded.
  if (gHardware3DMode) {
    const HardwareTextureSettings s = HardwareTextures();
    for (int32_t i = 0; i < gSceneryGroup1Count + gSceneryGroup2Count; ++i) {
      Brush &b = gSceneryImages[i];
      if (b.image == nullptr) continue;
      ConvertBrushTo16(&b, 0, s.skyPlainFormat, 0);
      BrushLock(&b);
    }
  }
  if (MakeLayer(gScenerySkyLayer, 0) != 0) return 2;
  if (MakeLayer(gSceneryOverlayLayer, r0) != 0) return 2;
  // Without group-2 images there is nothing for the main ring to show.
  if (gSceneryGroup2Count > 0 && MakeLayer(gSceneryMainLayer, r0) != 0) return 2;
  return 0;
}

// Strips point into the scenery image table, so this has to run before FreeSceneryImages.
void DeleteSceneryLayers() {
  FreeLayer(gSceneryMainLayer);
  FreeLayer(gSceneryOverlayLayer);
  FreeLayer(gScenerySkyLayer);
}

void FreeSceneryImages() {
  for (Brush &b : gSceneryImages) {
    if (b.valid || b.image || b.imageHandle) BrushFree(&b);
    BrushClear(&b);
  }
  gSceneryGroup1Count = gSceneryGroup2Count = 0;
}

namespace {

// The most frequent colour of an image becomes its key: value 255, which the
// image conversions and the sky's drawing leave transparent.
void KeyImage(Brush &b) {
  SHAPE *image = b.image;
  if (image == nullptr || SHAPE_depth(image) != 8) return;
  // Value m and value 255 trade places in both the pixels and the palette, so the picture keeps
  // its colours while its most frequent value becomes 255. With m = 12, pixels of 12 turn into 255
  // and the reverse, and entries 12 and 255 swap.
  const int m = ShapeMostFrequentIndex(image, 1, 255, nullptr);
  if (m == 255) return;
  const int rowbytes = SHAPE_rowbytes(image);
  for (int y = 0; y < image->height(); ++y) {
    uint8_t *row = image->data() + size_t(y) * size_t(rowbytes);
    for (int x = 0; x < image->width(); ++x) {
      if (row[x] == m) row[x] = 255;
      else if (row[x] == 255) row[x] = uint8_t(m);
    }
  }
  SHAPE *clut = b.clut;
  if (clut == nullptr || clut->width() < 256) return;
  const int bytes = SHAPE_depth(clut) == 32 ? 4 : 2;
  uint8_t *e = clut->data();
  std::swap_ranges(e + m * bytes, e + (m + 1) * bytes, e + 255 * bytes);
  // In a 32-bit palette the fourth byte is alpha; zero makes the key entry transparent.
  if (bytes == 4) e[255 * 4 + 3] = 0;
}

// Loads scen101.fsh, scen102.fsh and so on for group 1, from table index first. It stops at the
// first picture that fails to load or lock, so the group has no holes, and returns how many were
// loaded.
int32_t LoadGroup(int group, int32_t first) {
  int32_t count = 0;
  for (int32_t n = 1; first + count < kMaxSceneryImages && n <= 99; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "scen%d%02d.fsh", group, n);
    Brush &b = gSceneryImages[first + count];
    BrushClear(&b);
    if (BrushLoad(&b, &gCourseFolderSpec, name, kBrushUnpackNow, 0, 0, 0) != 0) {
      BrushClear(&b);
      break;
    }
    if (BrushLock(&b) != 0) {
      BrushFree(&b);
      BrushClear(&b);
      break;
    }
    KeyImage(b);
    ++count;
  }
  return count;
}

}  // namespace

int16_t PrepareSceneryImages() {
  // Layers go first because their strips refer to the images freed next.
  DeleteSceneryLayers();
  FreeSceneryImages();
  if (!gHoleSettings.scenery) return 0;
  char archive[64];
  std::snprintf(archive, sizeof archive, "%.15s.viv", gHoleSettings.horizonBase);
  if (MountArchive(&gCourseFolderSpec, archive) == 0) {
    // Group 2 starts where group 1 ended, so the groups must be loaded in this order. If the
    // archive does not mount, both counts stay 0 and CreateSceneryLayers turns the scenery off.
    gSceneryGroup1Count = LoadGroup(1, 0);
    gSceneryGroup2Count = LoadGroup(2, gSceneryGroup1Count);
    UnmountArchive();
  }
  const int16_t e = CreateSceneryLayers();
  // A hole without usable scenery is drawn with the plain sky: not an error
  // of the load.
  return e == 7 ? 0 : e;
}

// ---- drawing ----------------------------------------------------------------------------------------

void DrawSceneryLayer(SceneryLayer *layer, ViewProjection *view, JW_GraphicsWorld *window, const JW_Rect &rect,
                      int32_t row, uint32_t waterFlag, int32_t waterRow, bool normalPass, bool reflectionPass) {
  if (layer == nullptr || view == nullptr || layer->stripCount == 0) return;
  const float f = view->focal;
  // Scenery follows the zoom weakly: just a twentieth of the difference from the mode's normal
  // focal length is applied. With k = 500 and f = 700 the layer is drawn at 510. A view narrower
  // than the screen scales both k and c, so at half width c is 10.
  float k = kFocalByDisplayMode[std::clamp(gDisplayModeIndex, 0, 4)], c = 20.0f;
  const float width = float(rect.right - rect.left);
  if (view->width != gScreenWidth && gScreenWidth > 0) {
    k *= width / float(gScreenWidth);
    c = std::max(c * width / float(gScreenWidth), 1.0f);
  }
  view->SetFieldOfView(k + (f - k) / c, 2);
  layer->reflection = gHardware3DMode ? gHwScene.waterPlane : 0;
  // Rows are stored relative to the view's origin. They have to be set before Place, since the
  // main layer aligns itself by them.
  layer->baseRow = row - view->originY;
  layer->waterRow = waterRow - view->originY;
  layer->waterFlag = waterFlag;
  layer->window = window;
  layer->Place(*view, rect);
  if (gHardware3DMode)
    layer->DrawHardware(*view, rect, normalPass, reflectionPass);
  else
    layer->DrawSoftware(*view, rect);
  // The caller goes on using this view, so its own focal length is put back.
  view->SetFieldOfView(f, 2);
}

void DrawSceneryLayers(ViewProjection *view, JW_GraphicsWorld *window, JW_GraphicsWorld *second, const JW_Rect &rect,
                       int32_t row, uint32_t waterFlag, int32_t waterRow, bool normalPass, bool reflectionPass) {
  if (view == nullptr) return;
  const bool hardware = gHardware3DMode != 0 && DROVAK_loaded();
  const bool direct = HardwareTextures().skyDirect != 0;
  float offset = 0.0f, water = 0.0f;
  if (gSceneryMainLayer) {
    DrawSceneryLayer(gSceneryMainLayer, view, window, rect, row, waterFlag, waterRow, normalPass, reflectionPass);
    offset = gSceneryMainLayer->verticalOffset, water = gSceneryMainLayer->waterOffset;
  } else if (gSceneryOverlayLayer) {
    // No distant ring: the overlay finds the horizon the main ring would have.
    SceneryLayer &o = *gSceneryOverlayLayer;
    o.baseRow = row - view->originY;
    o.waterRow = waterRow - view->originY;
    AlignToHorizon(o, *view, rect);
    offset = o.verticalOffset, water = o.waterOffset;
  }
  if (gSceneryOverlayLayer) {
    // The overlay and the sky do not align themselves; without these values they would not line up
    // with the main ring.
    gSceneryOverlayLayer->verticalOffset = offset, gSceneryOverlayLayer->waterOffset = water;
    DrawSceneryLayer(gSceneryOverlayLayer, view, window, rect, row, waterFlag, waterRow, normalPass, reflectionPass);
  }
  if (gScenerySkyLayer) {
    gScenerySkyLayer->verticalOffset = offset, gScenerySkyLayer->waterOffset = water;
    gScenerySkyLayer->second = second;
    // The sky is drawn last with its transparent parts keyed or blended, and blending is then set
    // back to opaque for whatever is drawn next.
    if (hardware) DROVAK.setstate(DROVAK_STATE_BLEND, direct ? DROVAK_BLEND_KEY : DROVAK_BLEND_ALPHA);
    DrawSceneryLayer(gScenerySkyLayer, view, window, rect, row, waterFlag, waterRow, normalPass, reflectionPass);
    if (hardware) DROVAK.setstate(DROVAK_STATE_BLEND, DROVAK_BLEND_OPAQUE);
  }
  if (hardware && direct && gExpandedPalettes[15] != nullptr) DROVAK.tupdate(0, nullptr, gExpandedPalettes[15]);
}

// With fog in hardware mode the layers are drawn twice, first the upright strips of every layer
// and then the reflections. Otherwise one call draws both.
void DrawSceneryLayersFogged(ViewProjection *view, JW_GraphicsWorld *window, JW_GraphicsWorld *second,
                             const JW_Rect &rect, int32_t row, uint32_t waterFlag, int32_t waterRow) {
  if (gHardware3DMode && gFogDensity != 0) {
    DrawSceneryLayers(view, window, second, rect, row, waterFlag, waterRow, true, false);
    DrawSceneryLayers(view, window, second, rect, row, waterFlag, waterRow, false, true);
  } else {
    DrawSceneryLayers(view, window, second, rect, row, waterFlag, waterRow, true, true);
  }
}

// ---- column angle lists ---------------------------------------------------------------------------------

void ClearAngleLists() {
  for (AngleList &l : gAngleLists.lists) {
    // A row of -1 marks a list as unused.
    l.row = -1;
    l.columns.clear();
  }
  gAngleLists.built = 0;
}

namespace {

// The columns of equal view angle on row y: symmetric about the centre.
bool BuildAngleList(AngleList &list, int32_t y, int32_t n, int32_t halfWidth) {
  // The first list passes n = 0 and adds columns until one lies beyond the half width; later lists
  // pass its count, so columns match from row to row. With a 20 degree step, dy = 180 and half
  // width 320, the distances are 0, 65, 151, 311 and 1020, which gives 9 columns.
  AngleLists &a = gAngleLists;
  const float dy = float(y - a.originRow);
  std::vector<int32_t> xs;
  for (int32_t k = 0;; ++k) {
    if (n > 0 && k >= (n + 1) / 2) break;
    const float angle = float(k) * a.step;
    // Past the quarter turn the tangent turns back; nothing beyond it shows.
    const float t = angle < 1.5707f ? std::tan(angle) : 1.0e6f;
    // Clamped before the cast, because converting a float beyond the integer range is undefined.
    const float v = std::clamp(t * dy, -1.0e8f, 1.0e8f);
    xs.push_back(int32_t(v));
    if (n <= 0 && (xs.back() > halfWidth || angle >= 1.5707f)) break;
    if (k > 4096) break;
  }
  const int32_t m = int32_t(xs.size());
  try {
    list.columns.resize(size_t(2 * m - 1));
  } catch (const std::bad_alloc &) {
    return false;
  }
  for (int32_t i = 0; i < m; ++i) {
    list.columns[size_t(m - 1 - i)] = -xs[size_t(i)] + a.centreColumn;
    list.columns[size_t(m - 1 + i)] = xs[size_t(i)] + a.centreColumn;
  }
  // A real row of -1 is stored as -2 so that it is not taken for an unused list.
  list.row = y == -1 ? -2 : y;
  return true;
}

}  // namespace

void BuildAngleLists(const ViewProjection &view, int32_t y0, int32_t y1) {
  AngleLists &a = gAngleLists;
  // Clears the lists when the range is empty or lies outside the view, so DrawGroundBand draws
  // nothing from old ones.
  if (!(y0 < y1 && y1 >= 0 && y0 <= view.originY + view.height)) {
    ClearAngleLists();
    return;
  }
  const int32_t count = a.Count();
  // The lists are kept when they start at the same row and the new bottom still falls between the
  // last two.
  if (a.built && a.firstRow == y0 && count >= 2 && a.lists[count - 2].row <= y1 && y1 <= a.lists[count - 1].row)
    return;
  ClearAngleLists();
  a.firstRow = y0;
  // The point the columns fan out from lies at least 100 rows above the first row, so dy is
  // positive and the columns spread apart going down.
  a.originRow = y0 - view.height / 6 - 100;
  a.centreColumn = view.originX + view.width / 2;
  a.left = view.originX, a.right = view.originX + view.width;
  a.step = view.width == gScreenWidth ? 0.34906587f : 0.17453294f;
  a.built = 1;
  if (!BuildAngleList(a.lists[0], y0, 0, view.width / 2)) return;
  const int32_t n = int32_t(a.lists[0].columns.size());
  // Rows lie close together at the horizon and wider apart below: 4, 5, 6, 7, 8, 10, 12 and 15
  // rows under y0, and so on. The last list sits exactly on y1.
  int32_t d = 4;
  for (int32_t slot = 1; slot < kAngleListCount; ++slot) {
    int32_t y = y0 + d;
    const bool last = slot - 1 >= 17 || y >= y1;
    if (last) y = y1;
    if (!BuildAngleList(a.lists[slot], y, n, view.width / 2)) return;
    if (last) break;
    d += d / 4;
  }
}

// Fills the ground between x0 and x1 with cells between neighbouring lists and columns. x0 and x1
// are measured on the first list's row, and the side cuts follow the fan downward from there.
void DrawGroundBand(const ViewProjection &view, int32_t slot, int32_t x0, int32_t x1, int32_t bottom, float depth,
                    JW_GraphicsWorld *window, JW_GraphicsWorld *second) {
  (void)view;
  const AngleLists &a = gAngleLists;
  const int32_t lists = a.Count();
  if (!a.built || lists < 2) return;
  uint32_t code, palette;
  SlotSurface(slot, code, palette);
  const std::vector<int32_t> &top = a.lists[0].columns;
  const int32_t n = int32_t(top.size());
  if (n < 2) return;
  // c0 becomes the last column at or left of x0 and c1 the first one right of x1. A range that
  // touches the view's side keeps the outermost column, so the fan covers the lower rows there
  // too.
  int32_t c0 = 0, c1 = n - 1;
  if (x0 > a.left) {
    for (int32_t i = 0; i < n; ++i)
      if (top[size_t(i)] <= x0) c0 = i;
  }
  if (x1 < a.right) {
    for (int32_t i = 0; i < n; ++i)
      if (top[size_t(i)] > x1) {
        c1 = i;
        break;
      }
  }
  if (c1 <= c0) return;
  for (int32_t k = 0; k + 1 < lists; ++k) {
    const AngleList &up = a.lists[k], &down = a.lists[k + 1];
    // A cell that starts above the bottom row is drawn whole, down to its lower list.
    if (up.row >= bottom) break;
    const size_t m = std::min(up.columns.size(), down.columns.size());
    for (int32_t c = c0; c < c1 && size_t(c + 1) < m; ++c) {
      float xTL = float(up.columns[size_t(c)]), xTR = float(up.columns[size_t(c + 1)]);
      float xBL = float(down.columns[size_t(c)]), xBR = float(down.columns[size_t(c + 1)]);
      float uL = 0.0f, uR = 1.0f;
      const float w0 = float(top[size_t(c + 1)] - top[size_t(c)]);
      if (c == c0 && w0 > 0 && float(x0) > float(top[size_t(c)])) {
        // The cut is a fraction of the cell's width on the first row, applied to both edges, so
        // bands of neighbouring strips meet on lower rows too. With first-row columns 200 and 300
        // and x0 = 250, uL is 0.5, and a lower edge from 100 to 260 is cut at 180.
        uL = std::clamp((float(x0) - float(top[size_t(c)])) / w0, 0.0f, 1.0f);
        xTL += uL * (xTR - xTL);
        xBL += uL * (xBR - xBL);
      }
      if (c == c1 - 1 && w0 > 0 && float(x1) < float(top[size_t(c + 1)])) {
        uR = std::clamp((float(x1) - float(top[size_t(c)])) / w0, 0.0f, 1.0f);
        // Measured from the columns themselves, because xTL and xBL may already have been moved by
        // the left cut when one cell holds both ends.
        xTR = float(up.columns[size_t(c)]) + uR * (float(up.columns[size_t(c + 1)]) - float(up.columns[size_t(c)]));
        xBR = float(down.columns[size_t(c)]) +
              uR * (float(down.columns[size_t(c + 1)]) - float(down.columns[size_t(c)]));
      }
      if (xTR < xTL || xBR < xBL) continue;
      if (std::max(xTR, xBR) < float(a.left) || std::min(xTL, xBL) > float(a.right)) continue;
      const float yTop = float(up.row), yBottom = float(down.row);
      if (gHardware3DMode) {
        EmitSceneryQuad(xTL, xTR, xBR, xBL, yTop, yBottom, uL, uR, depth, code, palette);
      } else if (gSwEmitGroundQuad) {
        const float xs[4] = {xTL, xTR, xBR, xBL};
        gSwEmitGroundQuad(window, second, xs, yTop, yBottom, uL, uR, code, palette);
      }
    }
  }
}
