// The shot prediction behind the aim target: where the shot comes to rest,
// flown on a copy of the player's ball without wind, the aim corrected for a
// computer golfer or a clicked point, and the flight as a ribbon of screen
// segments for a person; or the same ribbon from the replay buffer.
#include <algorithm>
#include <cmath>

#include "course/physics/ball_links.h"
#include "course/physics/ball_state.h"
#include "course/terrain.h"
#include "game/computer/computer_golfer.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "hud/shot/aim_target.h"
#include "hud/shot/replay_buffer.h"
#include "hud/shot/shot_meter.h"
#include "platform/platform.h"
#include "scene/anims/ball_anim.h"
#include "scene/anims/sprite_anim.h"
#include "scene/view.h"
#include "sys/appstate.h"
#include "ui/controls/message_box.h"
#include "ui/game_text.h"

namespace {

// The aim solver stops once the calm flight comes to rest this close to the wanted point, in world
// units.
constexpr float kSolvedWithin = 0.1f;
// Compared with the length of the difference between two unit directions, which for small turns is
// nearly the angle in radians, so a new segment starts after about 0.3 degrees of turn.
constexpr float kTurnThreshold = 0.005f;

// A zero vector gives a zero vector instead of a division by zero; a ball at rest has no velocity,
// so its direction comes through here as zero.
Vec3 Unit(const Vec3 &v) {
  const float n = Vec3Length(v);
  return n > 0.0f ? Vec3Scale(v, 1.0f / n) : Vec3{};
}

// Out of bounds or one of the hole's surfaces that count as it.
bool TroubleSurface(uint8_t code) {
  // A value of 0xFF in either hole code means the hole has no such surface, so that slot is never
  // compared.
  return code == kSurfOB || (gHoleOBCode1 != 0xFF && code == gHoleOBCode1) ||
         (gHoleOBCode2 != 0xFF && code == gHoleOBCode2);
}
// Terrain detail carries the surface in its high four bits, while a ball state carries it in the
// low four bits of a byte. Both are brought to the high form before the test, so a state byte of
// 0x03 is compared as 0x30.
bool TroubleUnder(const Vec3 &p) { return TroubleSurface(TerrainSurfaceDetailAt(p.x, p.y) & 0xF0); }
bool TroubleLie(const BallState &b) { return TroubleSurface(static_cast<uint8_t>((b.surfaceType & 0x0F) << 4)); }
bool TroubleLie(const uint8_t *state) { return TroubleSurface(static_cast<uint8_t>((state[0] & 0x0F) << 4)); }

struct Projected {
  ViewPixel pixel{};
  uint32_t key = 0;
};
Projected Project(const Vec3 &p) {
  Projected out;
  const float depth = ViewWorldToScreen(&gMainView, p, out.pixel);
  out.key = AimDepthKey(depth, gHardware3DMode != 0);
  return out;
}

void SetRecord(AimRecord &r, const Vec3 &point, const Projected &at) {
  r.point = point;
  r.x = at.pixel.x;
  r.y = at.pixel.y;
  r.depthKey = at.key;
}

// The player's ball launched for the prediction: the launch reads and moves
// the course's aim point, the preview byte is set around it and nothing is
// scattered.
int Launch(BallState &ball, int32_t autoClub, float power) {
  gAimTarget = gShotAimPoint;
  ball.probeMode = 1;
  const int kept = ball.Launch(autoClub, 0, 0, power, 0.0f);
  ball.probeMode = 0;
  gShotAimPoint = gAimTarget;
  return kept;
}

// The launched ball without wind, its flight begun.
void BeginCalmFlight(BallState &ball) {
  // The wind that was swapped out is dropped and probeMode stays at 1, so pass only a scratch
  // copy, not the player's own ball.
  Vec3 old;
  ball.SwapWind(old, Vec3{});
  ball.probeMode = 1;
  ball.BeginFlight();
}

// Steps a flight to rest; a ball that never settles stops where it is.
void FlyToRest(BallState &ball) {
  for (int i = 0; i < kAimFlightSteps && ball.IsInFlight(); ++i) gAimFlightStep(ball);
}

void ShowOuttaHere() { ShowMessageBox(gOuttaHere ? gOuttaHere : "", 1, 1, nullptr, 0, nullptr); }

uint32_t BallDepthKey(const GolfPlayer &player) { return player.record.ballAnim.ballDepth + 1; }

// Restores the value found on entry rather than zero, so every early return of ComputeDefaultAim
// leaves gPlanningShot as its caller had it.
struct SolveGuard {
  uint32_t planning = gPlanningShot;
  SolveGuard() { gPlanningShot = 1; }
  ~SolveGuard() { gPlanningShot = planning; }
};

}  // namespace

void AimFlightStep(BallState &ball) { ball.Step(kAimStep); }
// Both the solver and the ribbon step their flights through this pointer, so replacing it changes
// the two together.
AimStepFn gAimFlightStep = AimFlightStep;

// ---- the rules ---------------------------------------------------------------------------------

uint32_t AimDepthKey(float depth, bool hardware) {
  if (hardware) return static_cast<uint32_t>(DistanceToZ16(depth, 1));
  return OverlayAnim::SoftwareDepthWord(depth, true);
}

// Picks the first scale in feet that covers the distance and returns it in whole yards, rounded
// down. A distance of 5 yards is 15 feet, which takes the 20 foot scale and returns 6; anything
// over 80 feet returns 53.
int32_t PuttScaleYards(float aimDistance) {
  static constexpr int32_t kFeet[5] = {4, 8, 20, 40, 80};
  const float feet = 3.0f * aimDistance;
  for (int32_t f : kFeet)
    if (static_cast<float>(f) >= feet) return f / 3;
  return 160 / 3;
}

// Corners 0 and 1 lie at the start of the segment and 2 and 3 at its end, an order TaperAimTrace
// relies on to widen each end. The lower end is pushed down one pixel, so even a level or
// zero-length segment keeps some height: (10,20) to (10,20) spans rows 21 to 20.
void AimSegmentCorners(int32_t px, int32_t py, int32_t x, int32_t y, JW_Point out[4]) {
  if (py < y) {
    out[0] = {px, py};
    out[1] = {px + 1, py};
    out[2] = {x + 1, y + 1};
    out[3] = {x, y + 1};
  } else {
    out[0] = {px, py + 1};
    out[1] = {px + 1, py + 1};
    out[2] = {x + 1, y};
    out[3] = {x, y};
  }
}

// Widths are 16.16 fixed point and run from 8 pixels on each side down to 1 over the first
// "narrowing" segments. With narrowing 4 the step is 1.75, so the far ends get 6, 4, 2 and 1. The
// corners are widened in place, so a trace must be tapered only once after it is built.
void TaperAimTrace(AimTraceSegment *trace, int32_t count, int32_t narrowing, uint8_t finalKind) {
  if (!trace || count <= 0) return;
  const int32_t step = 0x70000 / std::max(narrowing, 1);
  int32_t w = 0x80000, e = 8;
  for (int32_t i = 0; i < count; ++i) {
    AimTraceSegment &s = trace[i];
    if (i < narrowing) w = std::max(w - step, 0x10000);
    const int32_t d = w >> 16;
    s.p[0].x -= e;
    s.p[1].x += e;
    s.p[3].x -= d;
    s.p[2].x += d;
    // Segments over trouble ground are only provisionally marked while the trace is built; they
    // take the kind of the whole shot, which is known only when the flight has ended.
    if (s.kind == kAimKindOverTrouble) s.kind = finalKind;
    // The far width becomes the near width of the next segment, so neighbours join without a step.
    e = d;
  }
}

// ---- the prediction ----------------------------------------------------------------------------

void AimTarget::ComputeDefaultAim(int32_t autoClub, int32_t which) {
  // Launches the player's own ball, then works on copies of it. A putt gets a marker and no
  // flight; a clicked point or a computer golfer first has its aim solved; a person then gets
  // either the rest point alone (alternative) or the full ribbon (primary).
  GolfPlayer *player = gCurrentPlayer;
  if (!player) return;
  SolveGuard guard;
  GolferRecord &record = player->record;
  BallState &own = record.ballAnim.ball;
  AimRecord &out = gAimRecords[which == kAimAlternative ? kAimAlternative : kAimPrimary];
  const bool primary = which != kAimAlternative;
  const bool local = (record.flags & kGolferSelected) != 0;
  // Kept from before the launch, because Launch writes gShotAimPoint back and the solver needs the
  // direction first asked for.
  const Vec3 a0 = gShotAimPoint;

  // The primary aim uses full power unless powerGuide is 1. In the other cases the power is 0, or
  // the meter's target when useMeterPower is set.
  float power = primary && record.powerGuide != 1 ? 1.0f : 0.0f;
  if (useMeterPower && power != 1.0f) power = gPowerMeter.targetPower;
  Launch(own, autoClub, power);
  BallState scratch = own;
  const Vec3 p0 = scratch.position;

  if (record.club == kPutterClub) {
    landingPoint = gShotAimPoint;
    gShotDifficulty = ShotEvaluator::Rate(gPowerMeter.targetPower, gPowerMeter.sideSpinSetting,
                                          gPowerMeter.backSpinSetting, nullptr);
    // Unless powerGuide is 1, the primary marker sits on the line from ball to aim at the length
    // of the putt scale: an aim 5 yards away puts it 6 yards from the ball.
    Vec3 x = gShotAimPoint;
    if (primary && record.powerGuide != 1)
      x = Vec3Add(p0, Vec3Scale(Unit(Vec3Subtract(gShotAimPoint, p0)), static_cast<float>(PuttScaleYards(gAimDistance))));
    if (TroubleUnder(x)) x.z = own.position.z;
    SetRecord(out, x, Project(x));
    if (!primary) out.kind = kAimKindAlternative;
    return;
  }

  if (placingByClick || !local) {
    // Each pass starts again from this copy, so nothing from the previous flight carries over.
    const BallState launched = scratch;
    Vec3 target{};
    for (int pass = 0; pass < kAimSolvePasses; ++pass) {
      scratch = launched;
      Vec3 old;
      scratch.SwapWind(old, Vec3{});
      Launch(scratch, autoClub, 0.0f);
      // Fixed in the first pass only. Later passes move gShotAimPoint, and a target computed from
      // it would move along with the correction.
      if (pass == 0) target = Vec3Add(p0, Vec3Scale(Unit(Vec3Subtract(a0, p0)), gAimDistance));
      BeginCalmFlight(scratch);
      FlyToRest(scratch);
      landingPoint = scratch.position;
      const Vec3 error = Vec3Subtract(target, landingPoint);
      // The miss is added to the aim: a ball that rests 10 units short moves the aim 10 units
      // further out for the next pass. The correction is applied before the test, so the last
      // small error is included too.
      gShotAimPoint = Vec3Add(gShotAimPoint, error);
      if (Vec3Length(error) <= kSolvedWithin) break;
    }
    // The solver flew only the scratch ball, so the player's own ball is launched again with the
    // corrected aim.
    Launch(own, autoClub, power);
  }
  // For a computer golfer the solved aim is the whole result; no record or ribbon is made.
  if (!local) return;

  const Projected start = Project(p0);
  gShotDifficulty = ShotEvaluator::Rate(gPowerMeter.targetPower, gPowerMeter.sideSpinSetting,
                                        gPowerMeter.backSpinSetting, nullptr);
  scratch = own;
  BeginCalmFlight(scratch);

  if (!primary) {
    FlyToRest(scratch);
    SetRecord(out, scratch.position, Project(scratch.position));
    out.kind = kAimKindAlternative;
    return;
  }

  // The ribbon: a segment wherever the direction of travel turns.
  gAimTraceCount = 0;
  JW_Point previous{start.pixel.x, start.pixel.y};
  uint32_t previousKey = BallDepthKey(*player);
  // Starting from zero makes the first step of a moving ball count as a turn, so the ribbon begins
  // at once.
  Vec3 previousDirection{};
  uint8_t lastKind = kAimKindPredicted;
  Projected last = start;
  for (int steps = 1;; ++steps) {
    gAimFlightStep(scratch);
    const bool rest = !scratch.IsInFlight();
    const Vec3 direction = Unit(scratch.velocity);
    const bool turned = Vec3Length(Vec3Subtract(direction, previousDirection)) >= kTurnThreshold;
    // Steps that keep their direction are folded into the next segment; coming to rest always
    // closes the last one.
    if (turned || rest) {
      if (gAimTrace && gAimTraceCount >= kAimTraceCapacity) {
        ShowOuttaHere();
        break;
      }
      last = Project(scratch.position);
      lastKind = scratch.hitObject ? kAimKindTrouble : kAimKindPredicted;
      if (scratch.hitObject) intoTrouble = 1;
      if (gAimTrace) {
        AimTraceSegment &s = gAimTrace[gAimTraceCount++];
        AimSegmentCorners(previous.x, previous.y, last.pixel.x, last.pixel.y, s.p);
        // A segment carries the depth of its starting point, and the first one takes the ball's
        // own depth.
        s.depthKey = previousKey;
        s.kind = TroubleLie(scratch) ? uint8_t{kAimKindOverTrouble} : lastKind;
      }
      previous = {last.pixel.x, last.pixel.y};
      previousKey = last.key;
      previousDirection = direction;
    }
    if (rest) break;
    // At most one segment is added per step, so this limit also keeps the trace within its
    // capacity and ends a flight that never settles.
    if (steps >= kAimTraceCapacity) {
      ShowOuttaHere();
      break;
    }
  }
  uint8_t finalKind = lastKind;
  if (TroubleUnder(scratch.position)) {
    finalKind = kAimKindTrouble;
    intoTrouble = 1;
  }
  // The predicted ribbon narrows over its full length, whereas the replay ribbon narrows only up
  // to the first touch of the ground.
  TaperAimTrace(gAimTrace, gAimTraceCount, gAimTraceCount, finalKind);
  out.x = previous.x;
  out.y = previous.y;
  out.point = scratch.position;
  out.depthKey = previousKey;
  out.kind = finalKind;
  landingPoint = scratch.position;
  // Copies raw bytes from surfaceType onward, so the order of the fields after it in BallState
  // matters. BuildReplayTrace fills the same record from the start of a recorded state, whose
  // first byte is likewise the surface.
  std::memcpy(gAimLandingRecord, &scratch.surfaceType, sizeof gAimLandingRecord);
  SetRect(0, 0, gScreenWidth, gScreenHeight);
}

// Plays the recorded flight through at once on a made-up clock and builds the ribbon from the
// sampled positions, one segment per sample.
void AimTarget::BuildReplayTrace() {
  GolfPlayer *player = gCurrentPlayer;
  AimRecord &out = gAimRecords[kAimPrimary];
  gAimTraceCount = 0;
  // Without a recorded flight there is nothing to trace: the aim point stands.
  if (ReplayGetCount() <= 0 || !player || player->record.club == kPutterClub) {
    SetRecord(out, gShotAimPoint, Project(gShotAimPoint));
    return;
  }
  ReplayRewind();
  Vec3 position = ReplayCurrentPosition();
  const uint8_t *state = ReplayCurrentState();
  const uint32_t t0 = PLAT_GetTickCount();
  int32_t firstRest = 0;
  intoTrouble = 0;
  const Projected start = Project(position);
  JW_Point previous{start.pixel.x, start.pixel.y};
  uint32_t previousKey = BallDepthKey(*player);
  uint8_t kind = kAimKindRecorded;
  bool flew = false;
  for (int32_t n = 1; gAimTraceCount < kAimTraceCapacity; ++n) {
    // Each sample is 50 ms later than the last, without waiting: the third asks for t0 + 150.
    ReplayStep(t0 + 50u * static_cast<uint32_t>(n));
    position = ReplayCurrentPosition();
    state = ReplayCurrentState();
    // Zero doubles as "no touch yet"; if it is still zero at the end, the whole ribbon narrows.
    if (state[kReplayGroundByte] && firstRest == 0) firstRest = gAimTraceCount;
    const Projected at = Project(position);
    kind = state[kReplayObjectHitByte] ? kAimKindTrouble : kAimKindRecorded;
    if (state[kReplayObjectHitByte]) intoTrouble = 1;
    if (gAimTrace) {
      AimTraceSegment &s = gAimTrace[gAimTraceCount];
      AimSegmentCorners(previous.x, previous.y, at.pixel.x, at.pixel.y, s.p);
      s.depthKey = previousKey;
      s.kind = TroubleLie(state) ? uint8_t{kAimKindOverTrouble} : kind;
    }
    // Counted even without a trace buffer, since this count is what bounds the loop; it is set
    // back to zero afterwards in that case.
    ++gAimTraceCount;
    previous = {at.pixel.x, at.pixel.y};
    previousKey = at.key;
    const bool inFlight = state[14] != 0;
    // Samples taken before the ball leaves do not end the trace; only a stop after it has flown
    // does.
    if (inFlight) flew = true;
    else if (flew) break;
  }
  if (!gAimTrace) gAimTraceCount = 0;
  uint8_t finalKind = kind;
  if (TroubleLie(state) || TroubleUnder(position)) {
    finalKind = kAimKindTrouble;
    intoTrouble = 1;
  }
  if (firstRest == 0) firstRest = gAimTraceCount;
  TaperAimTrace(gAimTrace, gAimTraceCount, firstRest, finalKind);
  out.x = previous.x;
  out.y = previous.y;
  out.point = position;
  out.depthKey = previousKey;
  out.kind = finalKind;
  landingPoint = position;
  std::memcpy(gAimLandingRecord, state, sizeof gAimLandingRecord);
  SetRect(0, 0, gScreenWidth, gScreenHeight);
}
