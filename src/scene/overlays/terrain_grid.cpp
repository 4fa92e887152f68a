/*
 * Lays a slope grid or a web round the pin over a rendered picture, then hands over to the aim
 * path preview. TerrainGridOverlay puts both images, the clamped rectangle and the mode's settings
 * into gTerrainGrid, which the later steps read, so it has to run first. GridPass or RadialPass
 * lays out segments on the ground; DrawGroundLine gives their ends heights and projects them,
 * DrawDepthLine walks the screen pixels and PlotGridPixel tests depth and blends. Height-coloured
 * grids run their pass twice, first to measure the height range, then to draw with it.
 */
#include "scene/overlays/terrain_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/shot_replay.h"
#include "game/records/checkpoint.h"
#include "gfx/cora/window.h"
#include "scene/anims/ball_anim.h"
#include "scene/hardware/hw_scene.h"
#include "scene/hole_render_data.h"
#include "scene/overlays/aim_path.h"
#include "scene/scenery/water_overlay.h"
#include "scene/view.h"
#include "sys/appstate.h"

TerrainGridState gTerrainGrid;
void (*gGridGroundLine)(ViewProjection *view, Vec3 a, Vec3 b) = DrawGroundLine;

namespace {

// Starting value for the range: ResetRange puts minimum above and maximum below ordinary ground
// heights, so the first measured segment replaces both.
constexpr float kNoMinimum = 1000000.0f;
constexpr int32_t kSpokes = 24;
constexpr int32_t kRings = 8;

// Layout is flat: z is dropped here and in Scale because DrawGroundLine looks up the height of
// each end itself.
Vec3 Add(const Vec3 &a, const Vec3 &b) { return {a.x + b.x, a.y + b.y, 0.0f}; }
Vec3 Scale(const Vec3 &a, float s) { return {a.x * s, a.y * s, 0.0f}; }

bool FullWidth(const ViewProjection *view) { return view->width >= gScreenWidth; }

// A segment is skipped only when both of its ends lie off the hole.
bool BothOutside(const Vec3 &a, const Vec3 &b) { return IsOutsideGridExtent(a) && IsOutsideGridExtent(b); }

int32_t DepthValue(const ViewProjection *view, float depth) {
  const TerrainGridState &g = gTerrainGrid;
  if (gHardware3DMode) return DistanceToZ16(depth, g.viewMode != 0 || !FullWidth(view) ? 3 : 1);
  if (depth >= 350.0f) return g.viewMode == 0 ? 0xFFFE : 0x7FFE;
  if (depth <= 0.0f) return g.viewMode == 0 ? 0x8000 : 0;
  // Maps 0 to 350 yards onto 0 to 0x7FFE with the low bit clear; the 64-bit step avoids overflow.
  // Depth 70 gives 6553, then 6552 (0x1998), and 0x9998 once the full-width main view sets the top
  // bit.
  int32_t z = static_cast<int32_t>(static_cast<int64_t>(depth * 65536.0f) / 700) & ~1;
  if (g.viewMode == 0 && FullWidth(view)) z |= 0x8000;
  return z;
}

void ResetRange() {
  gTerrainGrid.minimum = kNoMinimum;
  gTerrainGrid.maximum = -kNoMinimum;
}

// After a measuring pass the drawing pass colours by the range just found.
bool BeginDrawingPass() {
  TerrainGridState &g = gTerrainGrid;
  // False after a pass that already drew, which is what ends the callers' do-while loops.
  if (!g.measure) return false;
  g.measure = 0;
  g.colourByHeight = 1;
  g.middle = (g.minimum + g.maximum) / 2.0f;
  return true;
}

// The view's forward and right vectors, half a yard each.
void ViewVectors(const ViewProjection *view, Vec3 &f, Vec3 &r) {
  // Heading is a 16-bit angle, 65536 to the full turn. Heading 0 gives f = (0, -0.5) and r =
  // (-0.5, 0).
  const double a = static_cast<double>(view->heading & 0xFFFF) * (2.0 * M_PI / 65536.0);
  const float s = static_cast<float>(std::sin(a)), c = static_cast<float>(std::cos(a));
  f = {-0.5f * s, -0.5f * c, 0.0f};
  r = {-0.5f * c, 0.5f * s, 0.0f};
}

void GridPass(ViewProjection *view, float d, int32_t extend, Vec3 f, const Vec3 &r) {
  TerrainGridState &g = gTerrainGrid;
  const bool half = g.halfYard != 0;
  const bool squareOuter = g.mode == 1 || g.mode == 4;
  int32_t rows = extend ? 2 * g.extent - 2 : g.extent - 1;
  // The half-yard grid stops just past the pin: the layout starts two half-yard steps behind the
  // focus, so a pin 10 yards away allows at most 23 steps, not the full 29 or 58.
  if (half) rows = std::min(rows, static_cast<int32_t>(2.0f * d) + 3);
  const Vec3 centre = Add(Vec3{view->focusX, view->focusY, 0.0f}, Scale(f, -2.0f));
  const float halfColumns = static_cast<float>(g.columns / 2);
  const Vec3 start = Add(centre, Scale(r, -halfColumns));
  const Vec3 across = half ? r : Scale(r, 2.0f);

  // Rows and their forward segments.
  Vec3 rowStart = start, fwd = f;
  bool doubled = false;
  for (int32_t k = 0; k < rows;) {
    int32_t extra = 0;
    if (extend && k >= g.extent) {
      // Scaled from f rather than from fwd, so the step doubles once and does not keep growing
      // with each row.
      if (!doubled) fwd = Scale(f, 2.0f), doubled = true;
      extra = 1;
    }
    const Vec3 ahead = half ? fwd : Scale(fwd, 2.0f);
    Vec3 p = rowStart;
    for (int32_t c = 0; c < g.columns; c += half ? 1 : 2) {
      const Vec3 q = Add(p, ahead);
      if (!BothOutside(p, q)) {
        bool skip = false;
        if (squareOuter) {
          // With 36 columns taken two at a time, the inner cells are c = 14 to 22 in the first 30
          // half-yards. Only these feed the height range; the rest are drawn in the weaker outer
          // blend when colouring by height.
          const bool outer = c <= 12 || c >= g.columns - 12 || k >= g.extent - 30;
          if (g.measure) skip = outer;
          else g.outer = outer ? 1 : 0;
        }
        if (!skip) {
          gGridGroundLine(view, p, q);
          // Each cell draws just its forward side and its near side; the loops below close the
          // right and far edges.
          gGridGroundLine(view, p, Add(p, across));
        }
      }
      p = Add(p, across);
    }
    rowStart = Add(rowStart, ahead);
    k += (half ? 1 : 2) + extra;
  }

  // The right edge, in half-yard steps that lengthen with the extension.
  const bool edges = !(squareOuter && g.measure);
  Vec3 p = Add(centre, Scale(r, halfColumns));
  fwd = f;
  doubled = false;
  for (int32_t k = 0; k < rows; ++k) {
    if (extend && k >= g.extent) {
      if (!doubled) fwd = Scale(f, 2.0f), doubled = true;
      // A doubled step covers two half-yards, so k advances twice to keep pace with the distance.
      ++k;
    }
    const Vec3 q = Add(p, fwd);
    if (edges && !BothOutside(p, q)) gGridGroundLine(view, p, q);
    p = q;
  }

  // The far edge.
  p = Add(Add(centre, Scale(f, static_cast<float>(rows))), Scale(r, -halfColumns));
  for (int32_t c = 0; c < g.columns; ++c) {
    const Vec3 q = Add(p, r);
    if (edges && !BothOutside(p, q)) gGridGroundLine(view, p, q);
    p = q;
  }
}

void RadialPass(ViewProjection *view, const Vec3 &o) {
  constexpr double kStep = 2.0 * M_PI / kSpokes;
  auto spokePoint = [&o](int32_t spoke, int32_t k) {
    const double a = kStep * spoke;
    return Vec3{o.x + static_cast<float>(k * std::sin(a)), o.y + static_cast<float>(k * std::cos(a)), 0.0f};
  };
  Vec3 previous[kRings + 1];
  // Starts from the last spoke so that spoke 0 has a neighbour to join to, which closes the rings.
  for (int32_t k = 1; k <= kRings; ++k) previous[k] = spokePoint(kSpokes - 1, k);
  for (int32_t s = 0; s < kSpokes; ++s) {
    Vec3 current[kRings + 1];
    for (int32_t k = 1; k <= kRings; ++k) current[k] = spokePoint(s, k);
    // Spokes begin at the first ring, leaving the middle round the pin open. The first ring's own
    // arc is therefore drawn along with the k == 2 segment.
    for (int32_t k = 2; k <= kRings; ++k) {
      if (BothOutside(current[k - 1], current[k])) continue;
      gGridGroundLine(view, current[k - 1], current[k]);
      if (k == 2) gGridGroundLine(view, current[1], previous[1]);
      gGridGroundLine(view, current[k], previous[k]);
    }
    std::copy(std::begin(current), std::end(current), std::begin(previous));
  }
}

bool AimPathWanted() {
  GolfPlayer *player = gCurrentPlayer;
  if (!player || !gCurrentGame) return false;
  constexpr uint32_t kNeeded = kGolferSelected | kGolferPuttingArrow;
  // Both flags must be set; either one alone gives no path.
  if ((player->record.flags & kNeeded) != kNeeded) return false;
  if (!gCurrentGame->IsLocalPlayersTurn()) return false;
  if (dynamic_cast<SavedShotReplayGame *>(gCurrentGame) || gCheckPoint.resuming) return false;
  return player->IsBallOnGreenOrFringe() != 0;
}

}  // namespace

// Columns and extent count half-yards: 36 by 60 is 18 by 30 yards, and 12 by 30 is 6 by 15.
// pinLimit is that same length in yards, so the two must change together.
void SetTerrainGridMode(int32_t mode) {
  TerrainGridState &g = gTerrainGrid;
  const bool half = mode == 2 || mode == 5;
  g.mode = mode;
  g.halfYard = half ? 1 : 0;
  g.columns = half ? 12 : 36;
  g.extent = half ? 30 : 60;
  g.pinLimit = half ? 15.0f : 30.0f;
}

bool IsOutsideGridExtent(const Vec3 &p) {
  const float ox = gTerrain.halfWidth, oy = gTerrain.halfDepth;
  // The low bounds drop the fraction while the high bounds keep it: a halfWidth of 62.5 accepts x
  // from -62 to 62.5.
  return p.x < -std::trunc(ox) || p.x > ox || p.y < -std::trunc(oy) || p.y > oy;
}

uint16_t GridHeightColour(float h) {
  const TerrainGridState &g = gTerrainGrid;
  // A flat green has no range to spread the colours over: it takes the
  // lowest colour rather than dividing by zero.
  auto level = [](float offset, float span) -> uint32_t {
    if (!(span > 0.0f)) return 0;
    const float v = offset / span * 32.0f;
    return v >= 31.0f ? 31u : v > 0.0f ? static_cast<uint32_t>(v) : 0u;
  };
  if (!g.halfYard) {
    // Yard grids and the web run from black at the lowest ground to yellow at the highest. Halfway
    // up, 0.5 * 32 = 16 goes into red and green, giving 0x8400.
    const uint32_t v = level(std::fabs(h - g.minimum), std::fabs(g.maximum - g.minimum));
    return static_cast<uint16_t>(v << 11 | v << 6);
  }
  // Black at the middle height, growing blue below and red above, with a little of the other
  // channels (w) mixed in. For a range of 10 to 14, height 13 gives v = 16, w = 6 and colour
  // 0x8186.
  const bool below = h <= g.middle;
  const float e = below ? g.minimum : g.maximum;
  const uint32_t v = level(std::fabs(h - g.middle), std::fabs(e - g.middle));
  const uint32_t w = (v >> 1 | v) >> 2;
  return static_cast<uint16_t>(below ? (v | w << 11 | w << 6) : (v << 11 | w | w << 6));
}

void PlotGridPixel(ViewProjection *, int32_t x, int32_t y, int32_t z) {
  const TerrainGridState &g = gTerrainGrid;
  // Right and bottom are exclusive. The rectangle was clamped to both images, so this test also
  // keeps the two array reads below in bounds.
  if (x < g.rect.left || x >= g.rect.right || y < g.rect.top || y >= g.rect.bottom) return;
  if (!g.colourPixels || !g.depthPixels) return;
  const uint16_t d = g.depthPixels[static_cast<size_t>(y) * static_cast<size_t>(g.depthPitch) + static_cast<size_t>(x)];
  // Equal depth still draws, so a line lying exactly on the stored surface shows.
  if (static_cast<int32_t>(d) < z) return;
  if (IsWaterDepth(d)) return;
  uint16_t &p = g.colourPixels[static_cast<size_t>(y) * static_cast<size_t>(g.colourPitch) + static_cast<size_t>(x)];
  const uint32_t pixel = p;
  if (g.colourByHeight) {
    const uint32_t c = g.lineColour;
    // The outer band mixes line and picture equally; elsewhere it is three quarters line and one
    // quarter picture. The masks drop bits that the shifts push into the neighbouring 565 channel.
    const bool blendHalf = (g.mode == 1 || g.mode == 3 || g.mode == 4) && g.outer;
    p = static_cast<uint16_t>(blendHalf ? ((c >> 1) & 0x7BEF) + ((pixel >> 1) & 0x7BEF)
                                        : ((pixel >> 2) & 0x39E7) - ((c >> 2) & 0x39E7) + c);
  } else {
    // Takes a quarter off each channel: white 0xFFFF becomes 0xC618.
    p = static_cast<uint16_t>(pixel - ((pixel >> 2) & 0x39E7));
  }
}

void DrawDepthLine(ViewProjection *view, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t z0, int32_t z1) {
  if ((x0 < 0 && x1 < 0) || (x0 >= gScreenWidth && x1 >= gScreenWidth) || (y0 < 0 && y1 < 0) ||
      (y0 >= gScreenHeight && y1 >= gScreenHeight))
    return;
  // One step per pixel along the longer axis: (10,10) to (14,12) takes 4 steps of dx 1 and dy 0.5.
  // Zero length is handled apart because n is the divisor.
  const int32_t n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  if (n == 0) {
    PlotGridPixel(view, x0, y0, z0);
    return;
  }
  const double dx = static_cast<double>(x1 - x0) / n, dy = static_cast<double>(y1 - y0) / n,
               dz = static_cast<double>(z1 - z0) / n;
  // The end pixel is left out, so a following segment that starts there does not blend it a second
  // time.
  for (int32_t i = 0; i < n; ++i)
    PlotGridPixel(view, static_cast<int32_t>(std::lround(x0 + dx * i)), static_cast<int32_t>(std::lround(y0 + dy * i)),
                  static_cast<int32_t>(std::lround(z0 + dz * i)));
}

void DrawGroundLine(ViewProjection *view, Vec3 a, Vec3 b) {
  TerrainGridState &g = gTerrainGrid;
  // One end in water drops the whole segment, in the measuring pass too, so water heights do not
  // stretch the colour range.
  if (SurfaceIsWater(TerrainSurfaceAt(a.x, a.y) >> 4) || SurfaceIsWater(TerrainSurfaceAt(b.x, b.y) >> 4)) return;
  a.z = TerrainHeightAt(a.x, a.y);
  b.z = TerrainHeightAt(b.x, b.y);
  if (g.measure) {
    g.minimum = std::min({g.minimum, a.z, b.z});
    g.maximum = std::max({g.maximum, a.z, b.z});
    return;
  }
  if (g.colourByHeight) g.lineColour = GridHeightColour((a.z + b.z) / 2.0f);
  Vec3 ca, cb;
  ViewWorldToCamera(view, a, ca);
  ViewWorldToCamera(view, b, cb);
  const int32_t za = DepthValue(view, ca.z), zb = DepthValue(view, cb.z);
  // The projection already places the points in the viewport on the page.
  ViewPixel pa, pb;
  ViewWorldToScreen(view, a, pa);
  ViewWorldToScreen(view, b, pb);
  DrawDepthLine(view, pa.x, pa.y, pb.x, pb.y, za, zb);
}

void DrawGridLines(ViewProjection *view, float d, int32_t extend, int32_t heightMode) {
  TerrainGridState &g = gTerrainGrid;
  g.measure = heightMode ? 1 : 0;
  ResetRange();
  Vec3 f, r;
  ViewVectors(view, f, r);
  // Runs once when heightMode is 0. Otherwise the first pass only measures, BeginDrawingPass
  // clears measure, and the second pass draws.
  do GridPass(view, d, extend, f, r);
  while (BeginDrawingPass());
}

void RadialGridLines(ViewProjection *view) {
  TerrainGridState &g = gTerrainGrid;
  Vec3 centre;
  CellCenterPoint(static_cast<int32_t>(BankPinCell()), centre);
  const Vec3 o{centre.x - 0.5f, centre.y + 0.5f, 0.0f};
  g.measure = 1;
  g.outer = 0;  // the web blends at full strength
  ResetRange();
  do RadialPass(view, o);
  while (BeginDrawingPass());
}

void TerrainGridOverlay(ViewProjection *view, JW_GraphicsWorld *page, JW_GraphicsWorld *depth, int32_t mode,
                        uint32_t viewMode, const JW_Rect &rect, const Vec3 *aimPoint, uint32_t aimOption) {
  WINDOW *colourWindow = page ? page->window : nullptr;
  WINDOW *depthWindow = depth ? depth->depthWindow : nullptr;
  // Pixels are handled as 16-bit values, so other depths are refused; returning here skips the aim
  // path as well.
  if (!view || !colourWindow || !depthWindow || !colourWindow->pixels || !depthWindow->pixels ||
      colourWindow->storagedepth != 16 || depthWindow->storagedepth != 16)
    return;
  TerrainGridState &g = gTerrainGrid;
  g.colourPixels = reinterpret_cast<uint16_t *>(colourWindow->pixels);
  g.depthPixels = reinterpret_cast<uint16_t *>(depthWindow->pixels);
  g.colourPitch = colourWindow->pitch / 2;
  g.depthPitch = depthWindow->pitch / 2;
  // Nothing is written outside either image, whatever the rectangle says.
  g.rect = JW_Rect{std::max(rect.left, 0), std::max(rect.top, 0),
                   std::min({rect.right, colourWindow->width, depthWindow->width}),
                   std::min({rect.bottom, colourWindow->height, depthWindow->height})};
  g.viewMode = viewMode;
  SetTerrainGridMode(mode);
  g.measure = 0;
  // A height-coloured grid leaves this set, and a darkened grid drawn next would otherwise come
  // out coloured.
  g.colourByHeight = 0;

  GolfPlayer *player = gCurrentPlayer;
  if ((mode == 1 || mode == 2 || mode == 4 || mode == 5) && player && gCurrentGame) {
    Vec3 pin{};
    gCurrentGame->GetPinPosition(&pin);
    const Vec3 ball = player->record.ballAnim.ball.position;
    const Vec3 dv = Vec3Subtract(pin, ball);
    const float d = std::sqrt(dv.x * dv.x + dv.y * dv.y + dv.z * dv.z);
    int32_t extend = 0;
    // The longer grid is for distant pins only: on the yard grid a pin 28 yards away just reaches
    // the limit of 30. It also needs the ball on the green or fringe, or the putter in hand.
    if (d + 2.0f >= g.pinLimit)
      extend = player->IsBallOnGreenOrFringe() ? 1 : (player->record.club == kPutterClub ? 1 : 0);
    DrawGridLines(view, d, extend, mode == 4 || mode == 5 ? 1 : 0);
  } else if (mode == 3) {
    RadialGridLines(view);
  }

  // Does not depend on the grid mode, so the path can appear with mode 0 and no grid.
  if (AimPathWanted()) {
    gAimPathPreview.SetAimPoint(aimPoint ? *aimPoint : gShotAimPoint);
    gAimPathPreview.page = page;
    gAimPathPreview.Draw(aimOption);
    // The page is lent for this one draw; null sends later draws back to the current work page.
    gAimPathPreview.page = nullptr;
  }
}
