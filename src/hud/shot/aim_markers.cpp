// What the aim target draws over the 3-D view: the arrow markers, the flight
// ribbon, the putt target laid on the green, the information box and the
// landing close-up. Everything is drawn 8-bit into the shared scratch image
// first, cut where the page's depth image is nearer than the overlay's key,
// and blended onto the drawing page; erasing copies back from the background
// page where the depth image is not nearer.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "course/physics/ball_links.h"
#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "gfx/cora/blit.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/jw_depth.h"
#include "gfx/raster/scaled.h"
#include "gfx/shapes/brush.h"
#include "hud/game_screen.h"
#include "hud/game_view.h"
#include "hud/hud_bar.h"
#include "hud/shot/aim_target.h"
#include "scene/anims/ball_anim.h"
#include "scene/anims/sprite_anim.h"
#include "scene/view.h"
#include "sys/appstate.h"
#include "sys/golf_prefs.h"
#include "ui/game_text.h"
#include "ui/generic_control.h"

namespace {

// The scale multiplies DrawAimMarker's 40 by 65 arrow. At 0.35 it needs 15 by 24 scratch pixels,
// at the close-up's 0.5 it needs 21 by 34.
constexpr float kMarkerScale = 0.35f;
constexpr float kInsetMarkerScale = 0.5f;
// Indexed by a record's or segment's kind, which the polygon calls write as the pixel value;
// SetUpAimMarkerColours puts the table at the start of the scratch palette. A new kind needs its
// entry here, since the rest of the palette is zero.
constexpr uint32_t kMarkerColours[6] = {0, 0x40004200u, 0x7F007000u, 0x20005280u, 0x400001E0u, 0x7F007BEFu};

// The landing close-up's place by display mode: its top, the left edge of
// the left position and the right edge of the right position.
constexpr int32_t kInsetTop[5] = {80, 98, 98, 166, 166};
constexpr int32_t kInsetLeftBase[5] = {100, 145, 145, 145, 145};
constexpr int32_t kInsetRightEdge[5] = {625, 775, 1009, 1265, 1585};

// Right and bottom are exclusive, so a rectangle whose edges meet or cross counts as empty.
bool Empty(const JW_Rect &r) { return r.right <= r.left || r.bottom <= r.top; }
void Join(JW_Rect &into, const JW_Rect &r) {
  if (Empty(r)) return;
  // An empty target is replaced, not united, so that the coordinates of an unset rectangle cannot
  // stretch the result.
  if (Empty(into)) into = r;
  else JW_UnionRect(&into, &r, &into);
}
JW_Rect OnScreen(const JW_Rect &r) {
  JW_Rect out;
  JW_IntersectRect(&r, &gScreenRect, &out);
  return Empty(out) ? kUnsetRect : out;
}
JW_GraphicsWorld &Page() { return gPageWorlds[gWorkPage]; }
JW_GraphicsWorld &Background() { return gPageWorlds[gBackgroundPage]; }
WINDOW *DepthImage() { return Page().depthWindow; }
const uint16_t *DepthPixels() {
  WINDOW *d = DepthImage();
  return d ? reinterpret_cast<const uint16_t *>(d->pixels) : nullptr;
}
// Copies to the display at once when toScreen is set; otherwise the rectangle is only marked dirty
// and the page must be shown later.
void Show(const JW_Rect &r, int32_t toScreen) {
  if (Empty(r)) return;
  if (toScreen) JW_CopyWorldRect(gCurrentDisplayWorld, &r, &Page(), &r);
  else JW_AddDirtyRect(&r);
}
// The rectangle back from the background page, where the scene is not nearer than the key.
void Restore(const JW_Rect &r, uint32_t key) {
  // The key should be the one the overlay was drawn with, so that the pixels put back match those
  // the depth cut let through. Without a depth image the whole rectangle is copied.
  const JW_Rect s = OnScreen(r);
  if (Empty(s)) return;
  if (const uint16_t *depth = DepthPixels())
    JW_DrawImageRect16(&Page(), &Background(), s.left, s.top, s.right, s.bottom, depth, static_cast<uint16_t>(key));
  else
    JW_CopyWorldRect(&Page(), &s, &Background(), &s);
}

GolfPlayer *Player() { return gCurrentPlayer; }
bool LocalHuman() { return Player() && (Player()->record.flags & kGolferSelected); }
int32_t Club() { return Player() ? Player()->record.club : 0; }
// Surface codes are compared by their high nibble, so a detail byte 0x93 counts as 0x90. A hole
// code of 0xFF means that none is set.
bool TroubleUnder(const Vec3 &p) {
  const uint8_t code = TerrainSurfaceDetailAt(p.x, p.y) & 0xF0;
  return code == kSurfOB || (gHoleOBCode1 != 0xFF && code == gHoleOBCode1) ||
         (gHoleOBCode2 != 0xFF && code == gHoleOBCode2);
}
// The alternative target wins whenever it has a kind. The primary record is returned even if its
// own kind is none, so callers must not take the result as proof of a target.
const AimRecord &ActiveRecord() {
  return gAimRecords[kAimAlternative].kind != kAimKindNone ? gAimRecords[kAimAlternative] : gAimRecords[kAimPrimary];
}
bool FullWidth(const ViewProjection &v) { return v.originX == 0 && v.width >= gScreenWidth; }

}  // namespace

// Has to run again before markers are drawn, because Draw loads the putt target's palette into the
// same scratch shape. All 256 entries are written, which clears whatever the other palette left
// above the marker colours.
void SetUpAimMarkerColours() {
  WINDOW *scratch = gScratchShape8;
  SHAPE *clut = scratch && scratch->shape ? SHAPE_clut(scratch->shape) : nullptr;
  if (!clut) return;
  clut->settype(SHAPE_CLUT_565A);
  clut->setwidth(256);
  clut->sethomexword(0);
  clut->sethomeyword(0);
  uint32_t entries[256] = {};
  std::memcpy(entries, kMarkerColours, sizeof kMarkerColours);
  std::memcpy(clut->data(), entries, sizeof entries);
}

namespace {

// The scratch image's first w x h pixels cut by the depth image at `at`
// and blended onto the page there.
void CutAndBlend(JW_GraphicsWorld *page, const JW_Rect &at, int32_t w, int32_t h, WINDOW *depthImage,
                 uint32_t key, JW_Rect *drawn) {
  WINDOW *scratch = gScratchShape8;
  const JW_Rect source{0, 0, w, h};
  // Kept unclipped so that scratch pixels and depth pixels stay aligned when the overlay hangs
  // over a screen edge; the window's clip rectangle does the trimming.
  const JW_Rect placed{at.left, at.top, at.left + w, at.top + h};
  // The cut changes the scratch pixels themselves, so it must come before the blend, and the
  // scratch must be cleared and drawn anew for the next overlay.
  JW_CopyRect8To16(scratch, &source, depthImage, &placed, static_cast<uint16_t>(key), 255);
  const JW_Rect clip = OnScreen(placed);
  *drawn = clip;
  // The drawn rectangle has been reported by now, even when there is no page to blend onto.
  if (Empty(clip) || !page || !page->window) return;
  WINDOW_set(page->window);
  WINDOW_setclip(clip.left, clip.top, clip.right, clip.bottom);
  SHAPE_blend(scratch->shape, placed.left, placed.top);
  WINDOW_resetclip();
  WINDOW_unset();
}

// The pixels a segment's four corners span.
JW_Rect SegmentBox(const AimTraceSegment &segment) {
  // One is added at the right and bottom because those edges are exclusive: corners from x 10 to
  // 14 give 10 to 15, five pixels. Even a segment shrunk to a point keeps one pixel.
  JW_Rect box{segment.p[0].x, segment.p[0].y, segment.p[0].x + 1, segment.p[0].y + 1};
  for (const JW_Point &p : segment.p) {
    box.left = std::min(box.left, p.x);
    box.top = std::min(box.top, p.y);
    box.right = std::max(box.right, p.x + 1);
    box.bottom = std::max(box.bottom, p.y + 1);
  }
  return box;
}

bool ScratchFits(int32_t w, int32_t h) {
  return gScratchShape8 && w > 0 && h > 0 && w <= gScratchShape8->width && h <= gScratchShape8->height;
}

// Leaves the scratch as the current window so that the caller can draw into it; the caller must
// then call WINDOW_unset. The fill value 255 is also what CutAndBlend hands to the depth cut, so
// no overlay kind may use it. The scratch is not checked for null here.
void ClearScratch(int32_t w, int32_t h) {
  WINDOW_set(gScratchShape8);
  GRAPH_fillrect(0, 0, w, h, 255);
}

}  // namespace

// ---- markers and ribbon --------------------------------------------------------------------------

void AimTarget::DrawAimMarker(JW_GraphicsWorld *page, int32_t x, int32_t y, float scale, uint8_t kind, JW_Rect *rect,
                              WINDOW *depthImage, uint32_t depthKey) {
  *rect = kUnsetRect;
  const auto at = [scale](int32_t v) { return static_cast<int32_t>(std::lround(static_cast<float>(v) * scale)); };
  const int32_t w = at(40) + 1, h = at(65) + 1;
  // Places the arrow's tip, design point (20, 65), on (x, y). At scale 0.35 the image starts 7
  // pixels left of x and 23 above y.
  const JW_Rect placed{x - at(20), y - at(65), x - at(20) + w, y - at(65) + h};
  // Leaving here keeps the caller's rectangle unset, so a later Erase has nothing to restore for
  // this marker.
  if (Empty(OnScreen(placed)) || !ScratchFits(w, h)) return;
  // Two triangles form the shaft, 18 wide and 25 high, and two form the head, which narrows from
  // 40 wide to the tip at (20, 65).
  static constexpr int32_t kTriangles[4][6] = {
      {11, 0, 11, 25, 29, 0}, {11, 25, 29, 0, 29, 25}, {0, 25, 20, 25, 20, 65}, {20, 25, 20, 65, 40, 25}};
  ClearScratch(w, h);
  for (const auto &t : kTriangles) {
    int32_t v[6];
    for (int i = 0; i < 6; ++i) v[i] = at(t[i]);
    GRAPH_drawpoly(kind, 3, v);
  }
  WINDOW_unset();
  CutAndBlend(page, placed, w, h, depthImage, depthKey, rect);
}

void AimTarget::DrawTraceSegment(JW_GraphicsWorld *page, const AimTraceSegment &segment, uint8_t kind,
                                 JW_Rect *rect, WINDOW *depthImage, uint32_t depthKey) {
  *rect = kUnsetRect;
  // The box is clipped to the screen before the scratch is sized, so a long segment needs no more
  // room than its visible part. Corners outside the box then get coordinates outside the scratch
  // area and rely on the polygon call's clipping.
  const JW_Rect box = OnScreen(SegmentBox(segment));
  if (Empty(box) || !gScratchShape8) return;
  const int32_t w = std::min(box.right - box.left, gScratchShape8->width);
  const int32_t h = std::min(box.bottom - box.top, gScratchShape8->height);
  ClearScratch(w, h);
  int32_t v[8];
  for (int i = 0; i < 4; ++i) {
    v[2 * i] = segment.p[i].x - box.left;
    v[2 * i + 1] = segment.p[i].y - box.top;
  }
  GRAPH_drawpoly(kind, 4, v);
  WINDOW_unset();
  CutAndBlend(page, box, w, h, depthImage, depthKey, rect);
}

void AimTarget::Draw(int32_t toScreen) {
  // Drawing needs shown to be exactly 1, while Erase accepts any nonzero value.
  if (shown != 1 || !(flags_ & kUiShown) || !LocalHuman()) return;
  drawn = 1;
  JW_Rect covered = kUnsetRect;
  const bool putter = Club() == kPutterClub;
  if (putter) {
    // Tells Erase which overlay to take off: the putt patch, or the ribbon once this is 0 again.
    puttMode = 1;
    if (gScratchShape8 && targetBrush.image) {
      // The texture is drawn into the scratch as palette indices, so the scratch must hold the
      // target picture's own palette while the grid is blended.
      SHAPE *to = SHAPE_clut(gScratchShape8->shape);
      const SHAPE *from = targetBrush.clut ? targetBrush.clut : SHAPE_clut(targetBrush.image);
      // Bounds the copy into the scratch palette: 1040 bytes is 256 four-byte entries and 16 bytes
      // more.
      if (to && from && SHAPE_size(from) <= 1040) {
        std::memcpy(to->b, from->b, static_cast<size_t>(SHAPE_size(from)));
        // The copied bytes bring along the source's link to its next part, which would not hold
        // inside the scratch shape.
        to->setnext(0);
      }
    }
    DrawPuttTarget();
    // Widened by a pixel so that erasing covers the edge. This does not add up from frame to
    // frame, because DrawPuttGrid starts the rectangle afresh.
    if (!Empty(puttMarkerRect)) {
      ++puttMarkerRect.right;
      ++puttMarkerRect.bottom;
    }
    covered = puttMarkerRect;
  }
  // Must follow the putt target, which needs the other palette in the scratch.
  SetUpAimMarkerColours();
  // With the putter the primary target is already shown by the patch on the green, so the arrow
  // loop starts at the alternative.
  for (int i = putter ? kAimAlternative : kAimPrimary; i <= kAimAlternative; ++i) {
    AimRecord &r = gAimRecords[i];
    r.markerRect = kUnsetRect;
    if (r.kind == kAimKindNone) continue;
    DrawAimMarker(&Page(), r.x, r.y, kMarkerScale, r.kind, &r.markerRect, DepthImage(), r.depthKey);
    Join(covered, r.markerRect);
  }
  if (!putter && gAimTrace) {
    puttMode = 0;
    // Runs from the last segment to the first, so that where they overlap the lower-numbered ones
    // are blended on top.
    for (int32_t i = gAimTraceCount - 1; i >= 0; --i) {
      JW_Rect r;
      DrawTraceSegment(&Page(), gAimTrace[i], gAimTrace[i].kind, &r, DepthImage(), gAimTrace[i].depthKey);
      Join(covered, r);
    }
  }
  rect_ = Empty(covered) ? kUnsetRect : covered;
  Show(covered, toScreen);
}

void AimTarget::Erase(int32_t toScreen) {
  if (!shown) return;
  // The text box goes first: its plain copy from the background ignores depth and may cross the
  // markers restored below.
  EraseAimInfoBox();
  JW_Rect joined = kUnsetRect;
  for (AimRecord &r : gAimRecords) {
    if (Empty(r.markerRect)) continue;
    const JW_Rect wider{r.markerRect.left, r.markerRect.top, r.markerRect.right + 1, r.markerRect.bottom + 1};
    Restore(wider, r.depthKey);
    Join(joined, wider);
    // Unset so that a second Erase does not copy the same place again.
    r.markerRect = kUnsetRect;
  }
  if (puttMode) {
    RestorePuttRect();
    Join(joined, puttMarkerRect);
  } else if (gAimTrace) {
    // The boxes are worked out again from the trace itself, not remembered. Erase must therefore
    // run before the segments are moved or replaced, or the old ribbon stays on the page.
    for (int32_t i = gAimTraceCount - 1; i >= 0; --i) {
      const JW_Rect box = SegmentBox(gAimTrace[i]);
      Restore(box, gAimTrace[i].depthKey);
      Join(joined, OnScreen(box));
    }
  }
  rect_ = Empty(joined) ? kUnsetRect : joined;
  Show(joined, toScreen);
  drawn = 0;
}

// ---- the putt target -----------------------------------------------------------------------------

void AimTarget::DrawPuttTarget() {
  GolfPlayer *player = Player();
  if (!player) return;
  Vec3 g = gAimRecords[kAimPrimary].point;
  // Over out of bounds the target falls back to the ball's own position, height included;
  // elsewhere the height is taken from the terrain.
  if (TroubleUnder(g)) g = player->record.ballAnim.ball.position;
  else g.z = TerrainHeightAt(g.x, g.y);
  // A second point half a unit up is projected too; the pixel distance between the two gives the
  // marker's height at this range.
  const Vec3 t{g.x, g.y, g.z + 0.5f};
  ViewPixel gp{}, tp{};
  const float depth = ViewWorldToScreen(&gMainView, g, gp);
  ViewWorldToScreen(&gMainView, t, tp);
  // Comes before the marker brush because it resets puttMarkerRect, to which the brush's rectangle
  // is joined at the end.
  DrawPuttGrid(g);
  const bool full = FullWidth(gMainView);
  const uint32_t key = gHardware3DMode ? static_cast<uint32_t>(DistanceToZ16(depth, full ? 1 : 3))
                                       : OverlayAnim::SoftwareDepthWord(depth, full);
  const int32_t h = gp.y - tp.y;
  if (h <= 0 || puttMarkerBrush.valid != 1 || puttMarkerBrush.height <= 0) return;
  // Twice the width that the picture's proportions give, multiplied before dividing to keep
  // precision: a 20 by 40 picture at h 10 gives 20 * 10 / 40 * 2 = 10.
  const int32_t w = puttMarkerBrush.width * h / puttMarkerBrush.height * 2;
  JW_Rect out = kUnsetRect;
  BrushDrawScaledOccluded(&puttMarkerBrush, &Page(), &out, w, h, gp.x, gp.y, DepthImage(),
                          static_cast<uint16_t>(key), &gScreenRect);
  Join(puttMarkerRect, out);
}

void AimTarget::DrawPuttGrid(const Vec3 &ground) {
  puttMarkerRect = kUnsetRect;
  if (!puttGridPoints || !puttGridTexels || !puttGridDepths) return;
  const float hw = gTerrain.halfWidth, hd = gTerrain.halfDepth;
  // Turns the world position into grid units counted from the terrain's edges; x runs the opposite
  // way to the columns. The whole part picks the first corner, and su and sv hold the remainder in
  // 52nds.
  const float u = hw - (ground.x + 0.5f), v = hd + (ground.y - 0.5f);
  const int32_t iu = static_cast<int32_t>(u), iv = static_cast<int32_t>(v);
  const int32_t su = static_cast<int32_t>((u - static_cast<float>(iu)) * 52.0f);
  const int32_t sv = static_cast<int32_t>((v - static_cast<float>(iv)) * 52.0f);
  // Counts the cells to cover: a remainder of 0 to 50 gives 2, and 51 gives 3. The clamp keeps
  // rows and columns within the four-wide layout, so an index does not pass 15.
  const int32_t nu = std::clamp((su + 105) / 52, 0, 3), nv = std::clamp((sv + 105) / 52, 0, 3);
  const bool hardware = gHardware3DMode != 0;
  puttGridMinDepth = 0xFFFF;
  for (int32_t r = 0; r <= nv; ++r)
    for (int32_t c = 0; c <= nu; ++c) {
      const int32_t i = r * 4 + c;
      Vec3 p{hw - static_cast<float>(iu + c) - 0.5f, static_cast<float>(iv + r) - hd + 0.5f, 0.0f};
      p.z = TerrainHeightAt(p.x, p.y);
      // There are 52 texels to a unit, shifted so that the aim point itself falls on texel 56.
      // With su at 26 the columns get 30, 82 and 134, and the point lies halfway between the first
      // two.
      puttGridTexels[i] = {c * 52 - su + 56, r * 52 - sv + 56};
      Vec3 camera{}, plane{};
      ViewWorldToCamera(&gMainView, p, camera);
      // A corner at or behind the camera cannot be projected and is parked far off the screen. A
      // quad with all four corners there is skipped as off screen; a mixed one gets a huge box,
      // which ScratchFits refuses if the scratch is smaller.
      if (camera.z <= 0.0f) {
        puttGridPoints[i] = {-2000, -2000};
      } else {
        ViewPixel pixel{};
        ViewCameraToScreenPlane(&gMainView, camera, plane);
        ViewScreenPlaneToPixel(&gMainView, plane, pixel);
        puttGridPoints[i] = {pixel.x, pixel.y};
      }
      puttGridDepths[i] = AimDepthKey(camera.z, hardware);
      puttGridMinDepth = std::min(puttGridMinDepth, puttGridDepths[i]);
    }
  for (int32_t r = 0; r < nv && targetBrush.image; ++r)
    for (int32_t c = 0; c < nu; ++c) {
      const int32_t a = r * 4 + c;
      uint32_t key = puttGridDepths[a];
      // In hardware mode a quad takes the smallest key of its corners, leaving out those on the
      // patch's last column and row. The last row is lowered further, 100 to 84 to 76, and the
      // tests stop a small key from wrapping below zero.
      if (hardware) {
        if (c + 1 < nu) key = std::min(key, puttGridDepths[a + 1]);
        if (r + 1 < nv) {
          key = std::min(key, puttGridDepths[a + 4]);
          if (c + 1 < nu) key = std::min(key, puttGridDepths[a + 5]);
        } else {
          if (key > 16) key -= 16;
          if (key > 8) key -= 8;
        }
      }
      // The corners go round the quad, not row by row, or its sides would cross.
      const int32_t corner[4] = {a, a + 1, a + 5, a + 4};
      JW_Rect box{puttGridPoints[a].x, puttGridPoints[a].y, puttGridPoints[a].x + 1, puttGridPoints[a].y + 1};
      for (int32_t k : corner) {
        box.left = std::min(box.left, puttGridPoints[k].x);
        box.top = std::min(box.top, puttGridPoints[k].y);
        box.right = std::max(box.right, puttGridPoints[k].x + 1);
        box.bottom = std::max(box.bottom, puttGridPoints[k].y + 1);
      }
      const int32_t w = box.right - box.left, h = box.bottom - box.top;
      if (Empty(OnScreen(box)) || !ScratchFits(w, h)) continue;
      int32_t points[8], texels[8];
      for (int k = 0; k < 4; ++k) {
        points[2 * k] = puttGridPoints[corner[k]].x - box.left;
        points[2 * k + 1] = puttGridPoints[corner[k]].y - box.top;
        // Texel coordinates are passed in 16.16 fixed point.
        texels[2 * k] = puttGridTexels[corner[k]].x << 16;
        texels[2 * k + 1] = puttGridTexels[corner[k]].y << 16;
      }
      ClearScratch(w, h);
      SHAPE_texturequad(targetBrush.image, points, texels, 1);
      WINDOW_unset();
      JW_Rect drawn;
      CutAndBlend(&Page(), box, w, h, DepthImage(), key, &drawn);
      Join(puttMarkerRect, drawn);
    }
  if (!Empty(puttMarkerRect)) JW_AddDirtyRect(&puttMarkerRect);
}

void AimTarget::RestorePuttRect() {
  if (!shown || Empty(puttMarkerRect)) return;
  rect_ = {puttMarkerRect.left, puttMarkerRect.top, puttMarkerRect.right, puttMarkerRect.bottom + 1};
  // One key serves the whole patch: one less than the smallest corner key. It belongs to the last
  // DrawPuttGrid, so the old patch must be restored before a new grid is computed.
  Restore(rect_, puttGridMinDepth - 1);
}

// ---- the information box -------------------------------------------------------------------------

void AimTarget::DrawAimInfoBox() {
  if (!(flags_ & kUiShown) || redrawAt == 0) return;
  const AimRecord &r = ActiveRecord();
  // Club, distance, second line and surface name fill the four places exactly; another line needs
  // a larger array.
  std::string lines[4];
  int32_t n = 0;
  const int32_t club = Club();
  if (club >= 0 && club < 21 && ClubNames[club]) lines[n++] = ClubNames[club];
  char distance[128] = {}, second[128] = {};
  int32_t suffix = -1;
  if (gAimTargetServices.holeInfoLines &&
      gAimTargetServices.holeInfoLines(r.point, distance, second, sizeof distance, &suffix)) {
    if (*distance) lines[n++] = distance;
    std::string s = second;
    // The suffix comes from the service: 1 and 0 pick one of two strings, and the initial -1 adds
    // nothing.
    if (suffix == 1 && gGameUIStrings[11]) s += gGameUIStrings[11];
    if (suffix == 0 && gGameUIStrings[12]) s += gGameUIStrings[12];
    if (*second && !TroubleUnder(r.point)) lines[n++] = s;
  }
  const int32_t code = (TerrainSurfaceDetailAt(r.point.x, r.point.y) >> 4) & 0x0F;
  if (gSurfaceNames[code][0]) lines[n++] = gSurfaceNames[code];
  if (n == 0) return;

  // The font must be set before the line height and text widths are measured.
  FnpSetFont(gFnpFontSet[1], &Page(), 2, 0xFFFFFC17u, 0xFF000000u, 0, 1, 0xFF000000u);
  const int32_t lineHeight = FnpLineHeight();
  int32_t width = 0;
  for (int32_t i = 0; i < n; ++i) width = std::max(width, FnpTextWidth(lines[i].c_str(), 0));
  const int32_t height = n * lineHeight + 3;
  int32_t left = r.x + 8, top = r.y - 80;
  // Keeps the box 10 pixels inside the screen. With a width of 800 and text 120 wide, a left edge
  // of 708 becomes 670. The lower bound is applied last, so text too wide for the screen starts at
  // 10.
  left = std::max(std::min(left, gScreenWidth - 10 - width), 10);
  top = std::max(std::min(top, gScreenHeight - 10 - height), 10);
  const JW_Rect box{left, top, left + width, top + height};
  DrawShadedFrame(&box, 0, 1, &Page(), nullptr);
  for (int32_t i = 0; i < n; ++i) FnpDrawText(left, top + i * lineHeight, lines[i].c_str());
  // Four pixels are added on each side for the frame; EraseAimInfoBox relies on this larger
  // rectangle.
  infoBoxRect = {box.left - 4, box.top - 4, box.right + 4, box.bottom + 4};
  JW_AddDirtyRect(&infoBoxRect);
  if (gAimTargetServices.greenReaderAvoid) gAimTargetServices.greenReaderAvoid(infoBoxRect);
}

void AimTarget::EraseAimInfoBox() {
  if (Empty(infoBoxRect)) return;
  // The HUD bar is taken off before the copy and drawn again after it, so that restoring the box
  // cannot leave a hole in the bar.
  if (gHudBar) gHudBar->Erase(0);
  const JW_Rect r = OnScreen(infoBoxRect);
  if (!Empty(r)) JW_CopyWorldRect(&Page(), &r, &Background(), &r);
  if (gHudBar) gHudBar->Draw(0);
  JW_AddDirtyRect(&infoBoxRect);
  infoBoxRect = kUnsetRect;
  if (gAimTargetServices.redrawHoleInfo) gAimTargetServices.redrawHoleInfo();
}

// ---- the landing close-up ------------------------------------------------------------------------

void AimTarget::SetInsetRect(int32_t side) {
  // Clamped because the mode indexes the five-entry tables. In mode 0 on a 640 by 480 screen, side
  // 1 gives 120 to 280 across, any other side 465 to 625, and both run from 80 to 200 down.
  const int32_t mode = std::clamp<int32_t>(gDisplayModeIndex, 0, 4);
  const int32_t top = kInsetTop[mode], quarter = gScreenWidth / 4;
  if (side == 1) insetRect = {kInsetLeftBase[mode] + 20, top, kInsetLeftBase[mode] + quarter + 20, 0};
  else insetRect = {kInsetRightEdge[mode] - quarter, top, kInsetRightEdge[mode], 0};
  insetRect.bottom = top + gScreenHeight / 4;
}

void AimTarget::RemoveLandingInset() {
  // A stale close-up is not on the pages, so there is nothing to take away.
  if (insetStale) return;
  if (GameView *view = gCurrentGame ? gCurrentGame->gameView : nullptr) {
    // The close-up went into the background page too, its frame's shadow
    // with it, and the frame composed again is made of that page: its place
    // there (and on the drawing page) comes back from the view's own
    // picture first, or the close-up stays under the HUD and shows wherever
    // a piece there is erased (the green reader's place). Without that
    // picture kept, the view is drawn again.
    JW_Rect r = insetCovered;
    Join(r, insetRect);
    r = OnScreen(r);
    if (view->pageSaved || Empty(r)) {
      if (!Empty(r)) {
        JW_GraphicsWorld *picture = &gPageWorlds[view->savedPageIndex];
        JW_CopyWorldRect(&Background(), &r, picture, &r);
        JW_CopyWorldRect(&Page(), &r, picture, &r);
      }
      view->Present();
    } else {
      RefreshGameScreen(0, 0, 0, 1);
    }
  }
  // The HUD overlays are drawn after the view is back, since restoring it covers them.
  RedrawHudOverlays(1);
  insetSide = 0;
  insetStale = 1;
}

void AimTarget::DrawLandingInset() {
  const int32_t preference = gGolfPrefs.GetField28();
  GolfPlayer *player = Player();
  if ((preference != 1 && preference != 2) || Club() == kPutterClub || !player) {
    insetStale = 1;
    return;
  }
  if (gAimTargetServices.hideGreenReader) gAimTargetServices.hideGreenReader();
  const AimRecord &active = ActiveRecord();
  const Vec3 p = active.point;
  // Distances from two terrain edges; the test below wants 16 units of ground on all four sides of
  // the point.
  const float gx = gTerrain.halfWidth - p.x, gz = gTerrain.halfDepth + p.y;
  if (!TerrainIsInside(p.x, p.y) || gx < 16.0f || gz < 16.0f || gx > static_cast<float>(gTerrain.width) - 16.0f ||
      gz > static_cast<float>(gTerrain.depth) - 16.0f) {
    RemoveLandingInset();
    insetStale = 1;
    return;
  }
  uint32_t side = insetSide;
  // A new close-up goes to the half of the screen away from the marker. An existing one changes
  // sides when the marker comes within 25 pixels: with its right edge at 280, a marker left of 305
  // sends it to the right.
  if (insetStale || side == 0) side = active.x < gScreenWidth / 2 ? 2 : 1;
  else if (side == 1 && active.x < insetRect.right + 25) side = 2;
  else if (side == 2 && !(active.x < insetRect.left - 25)) side = 1;
  const uint32_t swing = gAimTargetServices.swingAnimation ? gAimTargetServices.swingAnimation() : 0;
  bool rebuild = insetStale || side != insetSide || swing != insetSwingAnim;
  if (insetStale) insetSide = 0;
  if (!rebuild) {
    ViewPixel at{};
    ViewWorldToScreen(&insetView, p, at);
    // The rendered picture is kept while the target stays inside this inner area. The wide top
    // margin leaves room for the arrow, which rises 33 pixels above its point.
    const JW_Rect inner{insetRect.left + 25, insetRect.top + 70, insetRect.right - 25, insetRect.bottom - 5};
    rebuild = !JW_PtInRect(at.x, at.y, &inner);
  }
  if (!rebuild) {
    // The background page already holds the rendered close-up, so this copy removes the old arrow
    // without rendering the scene again.
    const JW_Rect r = OnScreen(insetCovered);
    if (!Empty(r)) JW_CopyWorldRect(&Page(), &r, &Background(), &r);
  } else {
    if (side != insetSide) {
      // Removing the old close-up marks it stale and clears insetSide, so the new side is recorded
      // after this call.
      if (!insetStale) RemoveLandingInset();
      SetInsetRect(static_cast<int32_t>(side));
      DrawFramedBox(insetRect, &Page(), &Background(), &insetCovered);
      insetSide = side;
    } else if (swing != insetSwingAnim) {
      DrawFramedBox(insetRect, &Page(), &Background(), &insetCovered);
    }
    insetView = gMainView;
    insetView.SetViewport(insetRect, nullptr, 0, gHardware3DMode ? 0u : 1u);
    const Vec3 ball = player->record.ballAnim.ball.position;
    // Preference 1 looks from the ball's side towards the landing point, 2 looks back towards the
    // ball.
    const Vec3 d = preference == 1 ? Vec3Subtract(p, ball) : Vec3Subtract(ball, p);
    const float len = std::sqrt(d.x * d.x + d.y * d.y);
    // When ball and target coincide there is no direction to divide out, and the view looks along
    // positive y.
    const float c = len > 0.0f ? d.x / len : 0.0f, s = len > 0.0f ? d.y / len : 1.0f;
    const Vec3 eye{p.x - 20.0f * c, p.y - 20.0f * s, 0.0f};
    // The eye stands 6 units above the higher of the ground beneath it and the target, so that
    // rising ground behind the target does not swallow it.
    const float minHeight = std::max(TerrainHeightAt(eye.x, eye.y), p.z) + 6.0f;
    insetView.SetHeading(HeadingBetween(eye, p));
    insetView.UpdateTransform();
    insetView.PlaceEye(eye.x, eye.y, minHeight);
    // Updated again so that the projection below uses the new eye position.
    insetView.UpdateTransform();
    ViewPixel at{};
    ViewWorldToScreen(&insetView, p, at);
    // Slides the picture until the target lies 0.15 of the screen height below the box's top. With
    // top 80 and height 480 that is row 152, so a target projected at row 130 moves down 22. The
    // row must stay within the inner area tested above, or the close-up would be rendered on each
    // call.
    const float shift = static_cast<float>(insetRect.top) + 0.15f * static_cast<float>(gScreenHeight) -
                        static_cast<float>(at.y);
    insetView.centerYf += shift;
    insetView.centerY = static_cast<int32_t>(insetView.centerYf);
    RenderInsetView(&insetView, insetRect);
    // Stored in the background before the arrow is drawn, so that later calls can restore a clean
    // close-up from there.
    JW_CopyWorldRect(&Background(), &insetRect, &Page(), &insetRect);
  }
  insetSwingAnim = swing;
  JW_AddDirtyRect(&insetRect);
  ViewPixel at{};
  const float depth = ViewWorldToScreen(&insetView, p, at);
  uint32_t key = 0;
  if (gHardware3DMode) key = static_cast<uint32_t>(DistanceToZ16(depth, 3));
  else if (depth >= 350.0f) key = 32766;
  else if (depth > 0.0f) key = static_cast<uint32_t>(static_cast<int64_t>(depth * 65536.0f) / 700) & ~1u;
  SetUpAimMarkerColours();
  JW_Rect drawn;
  DrawAimMarker(&Page(), at.x, at.y, kInsetMarkerScale, active.kind, &drawn, DepthImage(), key + 1);
  insetStale = 0;
}
