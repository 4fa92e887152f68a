/*
 * Previews a shot by running a copy of the player's ball through the physics and drawing its track
 * as a strip that narrows and fades with distance. Draw allocates the point buffer on first use,
 * calls Simulate when NeedsUpdate asks for it, then calls Render. Simulate writes one
 * four-cornered record per bend of the track, and Render blends them onto the page and joins their
 * bounds into the dirty rectangle. Both work through gAimPathPoints and gAimPathCount, which last
 * until FreeAimPathBuffer.
 */
#include "scene/overlays/aim_path.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "course/physics/ball_links.h"
#include "course/physics/ball_state.h"
#include "game/computer/computer_golfer.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/records/golfer_swing.h"
#include "gfx/cora/blit.h"
#include "gfx/cora/shape.h"
#include "gfx/cora/window.h"
#include "gfx/jw/jw_depth.h"
#include "gfx/raster/scaled.h"
#include "gfx/shapes/brush.h"
#include "hud/shot/shot_meter.h"
#include "scene/anims/ball_anim.h"
#include "scene/view.h"
#include "sys/appstate.h"
#include "sys/jw/jw_mem.h"
#include "ui/controls/message_box.h"
#include "ui/game_text.h"

AimPathPreview gAimPathPreview;
AimPathRecord *gAimPathPoints = nullptr;
uint32_t gAimPathCount = 0;

namespace {

constexpr float kFineStep = 0.0125f;
constexpr float kStep = 0.025f;
// The direction of travel must turn by more than about 0.86 degrees before
// the next segment begins: a straight roll is one segment however long.
constexpr float kTurn = 0.015f;

Vec3 Unit(const Vec3 &v) {
  const float n = Vec3Length(v);
  return n > 0.0f ? Vec3Scale(v, 1.0f / n) : Vec3{};
}
bool Same(const Vec3 &a, const Vec3 &b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Runs at allocation and again in each Render, so the path does not depend on what the shared
// scratch shape's colour table held before.
void SetPathColours() {
  WINDOW *scratch = gScratchShape8;
  SHAPE *clut = scratch && scratch->shape ? SHAPE_clut(scratch->shape) : nullptr;
  if (!clut) return;
  clut->settype(SHAPE_CLUT_565A);
  clut->setwidth(256);
  auto *entries = reinterpret_cast<uint32_t *>(clut->data());
  entries[kAimPathColour] = kAimPathEntry;
  entries[kAimPathBackground] = 0;
}

uint32_t DepthValueAt(float d) {
  if (gHardware3DMode) return static_cast<uint32_t>(DistanceToZ16(d, 1));
  if (d >= 350.0f) return RemapSpriteDepth(0xFFFF);
  if (d <= 0.0f) return RemapSpriteDepth(0x8000);
  // 700 is twice the 350 limit, so the scaled value stays below 0x8000: a distance of 175 gives
  // 0x4000.
  const auto raw = static_cast<uint16_t>(static_cast<int64_t>(d * 65536.0f) / 700);
  return RemapSpriteDepth(raw) | 0x8000u;
}

bool Empty(const JW_Rect &r) { return r.left == -1 && r.top == -1 && r.right == -1 && r.bottom == -1; }

}  // namespace

void AimPathStep(BallState &ball) {
  if (ball.rolling) {
    // Two half steps add up to one kStep, so a call covers the same time rolling or flying; the
    // second is skipped once the ball stops.
    for (int i = 0; i < 2 && ball.IsInFlight(); ++i) ball.Step(kFineStep);
  } else {
    ball.Step(kStep);
  }
}
// Simulate steps the ball through this pointer, so another step function can be put in its place.
AimPathStepFn gAimPathStep = AimPathStep;

// Also resets the global aim point, so an aim set before the preview is created is lost.
AimPathPreview::AimPathPreview() {
  JW_SetRect(&rect, 0, 0, gScreenWidth, gScreenHeight);
  gShotAimPoint = Vec3{};
}

void AimPathPreview::SetAimPoint(const Vec3 &point) {
  if (!Same(point, gShotAimPoint)) updatePending = 1;
  gShotAimPoint = point;
}

int16_t AimPathPreview::Draw(uint32_t) {
  // When the buffer cannot be allocated the simulation is skipped, since it writes into that
  // buffer; Render checks for null itself.
  if (AllocBuffer() && NeedsUpdate()) Simulate();
  Render();
  return 0;
}

bool AimPathPreview::AllocBuffer() {
  if (gAimPathPoints) return true;
  gAimPathPoints = static_cast<AimPathRecord *>(JW_MemTryAllocPtr(kAimPathRecords * sizeof(AimPathRecord), 0));
  if (!gAimPathPoints) return false;
  gAimPathCount = 0;
  SetPathColours();
  return true;
}

bool AimPathPreview::NeedsUpdate() const {
  GolfPlayer *player = gCurrentPlayer;
  if (player != lastPlayer) return true;
  if (player && !Same(player->record.ballAnim.ball.position, lastBallPosition)) return true;
  if (!Same(gShotAimPoint, lastAimPoint)) return true;
  return updatePending != 0;
}

// Each record's far end is as wide as the next one's near end, so the strip has no steps. With 3
// records the half widths run from 4 to 3, 3 to 2 and 2 to 1; they never drop below 1.
void TaperAimPath(AimPathRecord *records, uint32_t n) {
  if (!records || n == 0) return;
  const int32_t s = 0x30000 / static_cast<int32_t>(n);
  int32_t W = 0x40000, wp = 4;
  for (uint32_t i = 0; i < n; ++i) {
    W = std::max(W - s, 0x10000);
    const int32_t w = W >> 16;
    JW_Point *c = records[i].corners;
    c[0].x -= wp;
    c[1].x += wp;
    c[2].x += w;
    c[3].x -= w;
    wp = w;
  }
}

// With 5 segments the first gets 254, the middle one 139 and the last 24. The early return avoids
// dividing by zero for a single segment.
int32_t AimPathLevel(uint32_t i, uint32_t n) {
  if (n <= 1) return 254;
  return 24 + static_cast<int32_t>(230u * (n - 1 - i) / (n - 1));
}

void AimPathPreview::Simulate() {
  GolfPlayer *player = gCurrentPlayer;
  lastPlayer = player;
  lastAimPoint = gShotAimPoint;
  gAimPathCount = 0;
  if (!player) return;
  GolferRecord &golfer = player->record;
  BallState &own = golfer.ballAnim.ball;
  lastBallPosition = own.position;

  // The launch reads the ball's aim point and may move it; the course keeps
  // the aim the player set.
  const float power = golfer.powerGuide == 1 ? gPowerMeter.targetPower : 1.0f;
  gAimTarget = gShotAimPoint;
  // Launch runs on the player's own ball, so probe mode must be on just for this call and off
  // again before the ball is used further.
  own.probeMode = 1;
  own.Launch(0, 0, 0, power, 0.0f);
  own.probeMode = 0;
  gShotAimPoint = gAimTarget;
  // Stored again because Launch may have moved the aim; otherwise NeedsUpdate would take the moved
  // point for a new one.
  lastAimPoint = gShotAimPoint;

  ViewPixel previous{};
  ViewWorldToScreen(&gMainView, own.position, previous);
  // Copied after Launch to carry the launch state; the steps below then move only the copy, which
  // is given a zero wind.
  BallState ball = own;
  Vec3 oldWind;
  ball.SwapWind(oldWind, Vec3{});
  ball.BeginFlight();

  uint32_t previousDepth = golfer.ballAnim.ballDepth + 1;
  Vec3 previousDirection{};
  uint32_t steps = 0;
  bool outOfSteps = false;
  for (;;) {
    gAimPathStep(ball);
    ++steps;
    // previousDirection changes only when a segment is recorded, so a gentle curve adds up until
    // it passes kTurn. At first it is zero, whose Unit is zero, so any movement counts as a full
    // turn and begins the path.
    const Vec3 turn = Vec3Subtract(Unit(previousDirection), Unit(ball.velocity));
    if (Vec3Length(turn) >= kTurn) {
      Vec3 camera, plane;
      ViewWorldToCamera(&gMainView, ball.position, camera);
      ViewCameraToScreenPlane(&gMainView, camera, plane);
      ViewPixel current{};
      ViewScreenPlaneToPixel(&gMainView, plane, current);
      const uint32_t z = DepthValueAt(camera.z);
      // Once the buffer is full further segments are dropped, but the ball is still followed to
      // its end for the landing record.
      if (gAimPathCount < kAimPathRecords) {
        AimPathRecord &r = gAimPathPoints[gAimPathCount];
        int32_t py = previous.y, cy = current.y;
        // The end lower on the screen is pushed down a pixel so a level segment still has height:
        // two ends at y 100 become 101 and 100.
        if (previous.y < current.y) ++cy;
        else ++py;
        r.corners[0] = {previous.x, py};
        r.corners[1] = {previous.x + 1, py};
        r.corners[2] = {current.x + 1, cy};
        r.corners[3] = {current.x, cy};
        r.depth = previousDepth;
        r.colour = static_cast<int8_t>(kAimPathColour);
        ++gAimPathCount;
      }
      previous = current;
      previousDepth = z;
      previousDirection = ball.velocity;
    }
    if (!ball.IsInFlight()) break;
    if (steps >= kAimPathMaxSteps) {
      outOfSteps = true;
      break;
    }
  }
  TaperAimPath(gAimPathPoints, gAimPathCount);
  // Copies a run of fields starting at surfaceType, so the layout of BallState from there on must
  // match gAimLandingRecord.
  std::memcpy(gAimLandingRecord, &ball.surfaceType, sizeof gAimLandingRecord);

  // A ball that never settles is reported once for this player, lie and
  // aim; every frame simulates again and would otherwise ask every frame.
  if (outOfSteps) {
    const bool same = boxShown && boxPlayer == player && Same(boxBall, own.position) && Same(boxAim, gShotAimPoint);
    if (!same) {
      boxShown = true;
      boxPlayer = player;
      boxBall = own.position;
      boxAim = gShotAimPoint;
      ShowMessageBox(gOuttaHere ? gOuttaHere : "", 1, 0, nullptr, 0, nullptr);
    }
  } else {
    // A path that settles clears the memory of the message, so a later one that does not is
    // reported again.
    boxShown = false;
  }
}

// Draws the shape once into the scratch image, then uses it for both the depth copy and the colour
// blend, so the two cover matching pixels. R is set even on an early return, because Render joins
// it regardless.
void DrawAimPathSegment(WINDOW *colour, const AimPathRecord &record, uint8_t colourIndex, JW_Rect &R, WINDOW *depth,
                        uint32_t depthValue, int32_t level) {
  const JW_Point *c = record.corners;
  R = {c[0].x, c[0].y, c[0].x, c[0].y};
  for (int i = 1; i < 4; ++i) {
    R.left = std::min(R.left, c[i].x);
    R.top = std::min(R.top, c[i].y);
    R.right = std::max(R.right, c[i].x);
    R.bottom = std::max(R.bottom, c[i].y);
  }
  R.top = std::max(R.top, 0);
  R.bottom = std::min(R.bottom, gScreenHeight);
  R.left = std::max(R.left, 0);
  R.right = std::min(R.right, gScreenWidth);
  if (!(R.right > 0 && R.bottom > 0 && R.left < gScreenWidth && R.top < gScreenHeight)) return;
  WINDOW *scratch = gScratchShape8;
  if (!scratch || !scratch->shape || !colour) return;
  int32_t v[8];
  for (int i = 0; i < 4; ++i) {
    // Coordinates are relative to the clipped rectangle and may be negative: x -10 with R.left 0
    // stays -10, which keeps the slope of the edge.
    v[2 * i] = c[i].x - R.left;
    v[2 * i + 1] = c[i].y - R.top;
  }
  WINDOW_set(scratch);
  GRAPH_fillrect(0, 0, R.right - R.left + 1, R.bottom - R.top + 1, kAimPathBackground);
  GRAPH_drawpoly(colourIndex, 4, v);
  WINDOW_unset();
  const JW_Rect source{0, 0, R.right - R.left, R.bottom - R.top};
  JW_CopyRect8To16(scratch, &source, depth, &R, static_cast<uint16_t>(depthValue), kAimPathBackground);
  WINDOW_set(colour);
  WINDOW_setclip(R.left, R.top + 1, R.right + 1, R.bottom + 1);
  SHAPE_blendfaded(scratch->shape, R.left, R.top, level);
  WINDOW_resetclip();
  WINDOW_unset();
}

void AimPathPreview::Render() {
  GolfPlayer *player = gCurrentPlayer;
  if (!player || !(player->record.flags & kGolferSelected)) return;
  JW_GraphicsWorld &target = page ? *page : gPageWorlds[gWorkPage];
  WINDOW *colour = target.window, *depth = target.depthWindow;
  SetPathColours();
  JW_Rect joined = kUnsetRect;
  if (gAimPathPoints && colour) {
    const uint32_t n = gAimPathCount;
    // The far end first, so that the segments near the ball lie on top.
    for (uint32_t k = n; k-- > 0;) {
      const AimPathRecord &r = gAimPathPoints[k];
      JW_Rect R;
      DrawAimPathSegment(colour, r, static_cast<uint8_t>(r.colour), R, depth, r.depth, AimPathLevel(k, n));
      // The first rectangle replaces the unset one whole; taking the minimum with its -1 values
      // would pull the left and top off the screen.
      if (Empty(joined)) joined = R;
      else joined = {std::min(joined.left, R.left), std::min(joined.top, R.top), std::max(joined.right, R.right),
                     std::max(joined.bottom, R.bottom)};
    }
  }
  rect = joined;
  JW_AddDirtyRect(&rect);
}

int32_t FreeAimPathBuffer() {
  if (!gAimPathPoints) return 0;
  const int32_t result = JW_MemFreePtr(gAimPathPoints);
  // Clearing the pointer lets the next Draw allocate again and makes a second call return 0.
  gAimPathPoints = nullptr;
  gAimPathCount = 0;
  return result;
}
