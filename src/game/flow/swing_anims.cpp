/*
 * Picks the golfer's swing for a shot already worked out, readies its two animations and starts
 * the effects that go with them. ChooseSwingAnimation turns club, lie, shot type and result into
 * an even id; PrepareBothGolferAnims then takes that id and the next, loads the second animation
 * before the first, gives each a depth key for its view and puts it in the animation list. The
 * choice reads gShotRestPoint and the last replay record, so the flight must be recorded first.
 * StartShotEffects comes after the animations are prepared, as it uses the loaded pair.
 */
#include "game/flow/swing_anims.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "course/physics/ball_links.h"
#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/flow/shot_sequence.h"
#include "game/records/golfer_roster.h"
#include "game/records/golfer_swing.h"
#include "hud/shot/shot_meter.h"
#include "sys/appstate.h"

SwingAnimServices gSwingAnimServices;

namespace {

constexpr int kPracticeMode = 1;
constexpr int kRangeMode = 11;
constexpr float kDepthRange = 350.0f;  // yards of camera distance the software depth spans

template <typename F, typename... A>
void Hook(F f, A &&...a) {
  if (f) f(a...);
}

// Without a game the mode reads as 0, so Range is then false.
int Mode() { return gCurrentGame ? gCurrentGame->GetGameMode(0) : 0; }
bool Range() { return Mode() == kRangeMode; }
bool HoleLoaded() { return GolfFlowCall(FlowCall::kHoleLoaded) != 0; }

// Not a plain range: 4, 5, 7, 8 and 10 are left out. ChooseFeatured relies on this, as its later
// test for clubs up to 12 is meant for just those and 12 itself.
bool WoodSet(int club) {
  switch (club) {
    case 0: case 1: case 2: case 3: case 6: case 9: case 11:
      return true;
    default:
      return false;
  }
}
bool SpecialShotType(uint32_t t) { return t == 4 || t == 5 || t == 6 || t == 10 || t == 11; }

uint8_t BallSurface(const GolfPlayer &p) { return static_cast<uint8_t>(p.record.ballAnim.ball.surfaceType << 4); }

Vec3 Pin() {
  Vec3 pin;
  if (gCurrentGame) gCurrentGame->GetPinPosition(&pin);
  return pin;
}
float StartDistance(const GolfPlayer &p) {
  // With no hole loaded the 10 yards lie above each putting limit in ChooseFeatured, so the
  // longest-putt swings are chosen.
  return HoleLoaded() ? Vec3Length(Vec3Subtract(Pin(), p.record.position)) : 10.0f;
}
float ShotDistance(const GolfPlayer &p) {
  return HoleLoaded() ? Vec3Length(Vec3Subtract(gShotRestPoint, p.record.position)) : 0.0f;
}
float PinHeight(const GolfPlayer &p) { return HoleLoaded() ? Pin().z - p.record.position.z : 0.0f; }

// Whether the roster defines a swing for the golfer's pair and variant.
bool SwingDefined(uint32_t golfer, uint32_t pair, uint32_t variant) {
  const SwingEntry *e = RosterSwingEntry(golfer, pair, variant);
  // An entry with a zero in one of these three fields counts as no swing at all, although the
  // roster returned it.
  return e && e->frameA != 0 && e->impactFrame != 0 && e->framesPerSecond != 0;
}

uint32_t ChooseOrdinary(const GolfPlayer &p, float toPin) {
  const int club = p.record.club;
  const uint32_t type = p.record.shotType;
  // A distance of exactly 0 means the ball is in the cup, as PlayShot passes it.
  if (club == kGolferPutter) return toPin != 0.0f ? 6 : 8;
  if (WoodSet(club) && !SpecialShotType(type)) return 2;
  // Id 14 belongs to pair 7, so it is used only for a golfer who has that swing; the others fall
  // through to 4 with the remaining special types.
  if ((type == 5 || type == 6) && SwingDefined(p.record.golferIndex, 7, 2)) return 14;
  if (SpecialShotType(type)) return 4;
  return 0;
}

uint32_t ChooseFeatured(const GolfPlayer &p, float toPin) {
  const int club = p.record.club;
  const uint32_t type = p.record.shotType;
  const bool special = SpecialShotType(type);
  const float start = StartDistance(p);
  const uint8_t lie = BallSurface(p);
  if (WoodSet(club)) {
    const int mode = Mode();
    const int hole = gCurrentGame ? gCurrentGame->GetCurrentHole() : 0;
    // Tested before the shot type and the result, so on these two holes an ordinary tee shot gets
    // 28 however it ends. The practice and range modes are kept out.
    if (mode != kPracticeMode && mode != kRangeMode && (hole == 8 || hole == 17) && lie == kSurfTee && !special)
      return 28;
    if (type == 5 || type == 6) return 22;
    // Must stand before the distance tests: with no result yet, gShotRestPoint says nothing about
    // this shot.
    if (toPin == kNoShotResult) return 2;
    if (gAimDistance < 200.0f) return 2;
    // For a long shot that came up short: aimed at 230 yards and resting at 180 it gives 30,
    // resting at 210 it gives 2. An aim under 200 has already left with 2.
    if (ShotDistance(p) < 200.0f) return 30;
    return 2;
  }
  if (club == kGolferPutter) {
    // Holed and missed putts have different limits. From 5 yards a holed putt gives 8 and a missed
    // one 34, because 5 is not above 5.0; from 3 yards they give 38 and 36.
    if (toPin == 0.0f) {
      if (start > 6.667f) return 40;
      if (start > 4.0f) return 8;
      return 38;
    }
    if (start > 5.0f) return 6;
    if (start > 3.333f) return 34;
    return 36;
  }
  if (type == 5) return 4;
  if (type == 6) return toPin == 0.0f && !Range() && IsParOrBetterResult() ? 20 : 18;
  if (club <= 12) {
    if (!special) return lie == kSurfRough || lie == kSurfHeavyRough ? 26 : 0;
    return 32;
  }
  // Id 12 needs a pin more than 1.333 above the player and a rest within 3.333 of it: 2 above and
  // 3 away gives 12, 2 above and 4 away gives 10.
  if (lie == kSurfSand || lie == kSurfBunker) return PinHeight(p) > 1.333f && toPin < 3.333f && !Range() ? 12 : 10;
  if (!special) return 24;
  // The limit is 4% of the starting distance, so from 50 yards the ball must stop within 2 yards
  // of the pin for 16.
  return toPin < 0.04f * start && !Range() && IsParOrBetterResult() ? 16 : 14;
}

}  // namespace

uint32_t ChooseSwingAnimation(float toPin) {
  if (!gCurrentPlayer) return 0;
  return gCurrentPlayer->record.golferIndex == kFeaturedGolfer ? ChooseFeatured(*gCurrentPlayer, toPin)
                                                                : ChooseOrdinary(*gCurrentPlayer, toPin);
}

int IsParOrBetterResult() {
  if (!gCurrentPlayer || !gCurrentGame) return 0;
  int32_t toPar = 0;
  gCurrentPlayer->record.GetHoleScoreToPar(gCurrentGame->GetCurrentRound(), gCurrentGame->GetCurrentHole(), &toPar, 1);
  // The added stroke counts the shot being shown. A recorded -2 becomes -1 and passes at once; -1
  // becomes 0 and passes only if the last record is in the cup; 0 becomes 1 and fails.
  toPar += 1;
  if (toPar < 0) return 1;
  return toPar == 0 && gSwingAnimServices.lastRecordInCup && gSwingAnimServices.lastRecordInCup() ? 1 : 0;
}

int TestGolferReaction(uint32_t golfer, uint32_t pair, uint32_t variant, float shotDistance, float startDistance) {
  const SwingEntry *e = RosterSwingEntry(golfer, pair, variant);
  if (!e || Range()) return 0;
  // A fixed-point value with 16 fraction bits: 163840 is 2.5. The pair decides how it is used, as
  // the least shot distance for the long reaction or as a limit on the starting distance for the
  // near one.
  const float threshold = static_cast<float>(e->motionValue) / 65536.0f;
  const bool featured = golfer == kFeaturedGolfer;
  const bool longReaction = featured ? (pair == 4 || pair == 19 || pair == 20) : pair == 4;
  const bool nearReaction = featured ? (pair == 3 || pair == 17 || pair == 18) : pair == 3;
  if (longReaction) return shotDistance >= threshold && gCurrentGame && gCurrentGame->IsFirstShotOfHole() ? 1 : 0;
  if (nearReaction) {
    const float minShot = featured ? 2.0f : 2.33f;
    const bool nearPin = Vec3Length(Vec3Subtract(gShotRestPoint, Pin())) <= 0.83f;
    // All three must hold: a start inside the threshold, a rest within 0.83 of the pin, and a shot
    // longer than the minimum, which keeps tap-ins from setting it off.
    return startDistance < threshold && nearPin && shotDistance > minShot ? 1 : 0;
  }
  return 0;
}

uint32_t GetGolferAnimEntry(uint32_t golfer, uint32_t pair, uint32_t variant) {
  const SwingEntry *e = RosterSwingEntry(golfer, pair, variant);
  return e && !Range() ? e->hasMotion : 0;
}

uint32_t GetGolfer15Offset(uint32_t id) {
  if (!gCurrentPlayer || gCurrentPlayer->record.golferIndex != kFeaturedGolfer) return 0;
  // Ids not listed get no offset, as do all ids of the other golfers.
  switch (id) {
    case 22: return 4;
    case 28: case 30: case 42: case 44: case 46: return 2;
    case 34: case 36: return 6;
    case 38: case 40: return 8;
    default: return 0;
  }
}

int IsGolfer15Variant9() {
  // A second id of 9 comes from a choice of 8, which for this golfer is a putt holed from more
  // than 4 and up to 6.667 yards.
  return gCurrentPlayer && gCurrentPlayer->record.golferIndex == kFeaturedGolfer &&
                 gCurrentPlayer->record.swingAnim[1] == 9
             ? 1
             : 0;
}

void UpdateSpecialBallAnim() {
  GolfPlayer *p = gCurrentPlayer;
  if (!p) return;
  const GolferRecord &r = p->record;
  const uint32_t t = r.shotType;
  // Shot type 7 is excluded here although SpecialShotType does not list it, so the two tests
  // cannot be swapped for each other.
  const bool plainShot = t != 4 && t != 5 && t != 6 && t != 7 && t != 10 && t != 11;
  const uint8_t rest = gSwingAnimServices.lastRecordSurface ? gSwingAnimServices.lastRecordSurface() : 0;
  const bool landed = rest == kSurfGreen || rest == kSurfFringe || rest == kSurfFairway;
  uint32_t on = r.golferIndex == kFeaturedGolfer && WoodSet(r.club) && plainShot && gPowerMeter.accuracyError == 0.0f &&
                        gPowerMeter.swingPower > 1.0f && !Range() && landed
                    ? 1
                    : 0;
  if (on && r.swingType != kSwingThreeClick) {
    // Without the three-click swing only some of these shots qualify, by the whole yards to the
    // pin: 401.9 is cut to 401, which leaves 1 and passes, while 402 fails. The position alone
    // decides, so the same spot gives the same answer. With no hole loaded the 0 yards never pass.
    const int32_t yards = HoleLoaded() ? static_cast<int32_t>(Vec3Length(Vec3Subtract(r.position, Pin()))) : 0;
    on = yards % 4 == 1 ? 1 : 0;
  }
  // Written on each call, so a value from an earlier shot does not linger.
  p->specialBallAnim = on;
}

uint32_t GetSpecialBallAnim() { return gCurrentPlayer ? gCurrentPlayer->specialBallAnim : 0; }

// ---- depth and the two animations ------------------------------------------------------------------

uint16_t SoftwareGolferDepth(float z, int replay, int fullWidth) {
  // Replay keys fill the lower half of the range. At the near and far ends live keys take the
  // upper half; in between, a live view moves up only when it is full width. At 175 yards the key
  // is 16384, and 49152 for a live full-width view.
  if (z <= 0.0f) return replay ? 0 : 32768;
  if (z >= kDepthRange) return replay ? 32767 : 65535;
  int32_t d = static_cast<int32_t>(z * 32768.0f / kDepthRange);
  if (fullWidth && !replay) d += 32768;
  return static_cast<uint16_t>(d);
}

namespace {
uint16_t SubtractGuarded(uint16_t depth, int32_t amount) {
  const int32_t v = static_cast<int32_t>(depth) - amount;
  // Taking 138 from 100 would wrap to 65498 as an unsigned key, so a negative result becomes 1. An
  // exact 0 is kept.
  return v < 0 ? 1 : static_cast<uint16_t>(v);
}
}  // namespace

uint16_t CorrectFirstAnimDepth(uint16_t depth, int putter, int featured, int hardware, int rangeGame2) {
  // The amounts add up: in software the featured golfer with a putter loses 138 + 92 + 368 = 598,
  // in hardware 184 + 368 = 552. Range game 2 ignores club and golfer and takes off 46 in software
  // only.
  int32_t amount = 0;
  if (!rangeGame2) {
    if (!hardware) amount += 138;
    if (putter) amount += hardware ? 184 : 92;
    if (featured && putter) amount += 368;
  } else if (!hardware) {
    amount += 46;
  }
  return SubtractGuarded(depth, amount);
}

uint16_t CorrectSecondAnimDepth(uint16_t depth, int putter, int featured, int hardware) {
  // Unlike the first animation's, the putter amount is the same in both renderers: 92 + 184 = 276
  // in software, 184 in hardware.
  int32_t amount = hardware ? 0 : 92;
  if (putter) amount += 184;
  if (featured && putter) amount += 368;
  // A near golfer's key must not wrap round to the far end of the scene.
  return SubtractGuarded(depth, amount);
}

namespace {

// The view's depth key for the golfer at the player's position.
uint16_t GolferDepth(const ViewProjection *view, const Vec3 &position, int replay) {
  const SwingAnimServices &a = gSwingAnimServices;
  float z = 0.0f;
  if (a.viewDepth) a.viewDepth(view, position, z);
  const bool fullWidth = a.viewFullWidth && a.viewFullWidth(view);
  if (gHardware3DMode) {
    // A replay uses mode 3 whatever the view's width; only a live full-width view gets 1. In
    // software the key goes through RemapSpriteDepth instead, before the club corrections are
    // taken off.
    const int mode = !replay && fullWidth ? 1 : 3;
    return a.hardwareDepth ? a.hardwareDepth(view, z, mode) : 0;
  }
  return RemapSpriteDepth(SoftwareGolferDepth(z, replay, fullWidth ? 1 : 0));
}

int16_t PrepareAnim(int index, const ViewProjection *view, uint32_t id, int replay) {
  GolfPlayer *p = gCurrentPlayer;
  GolferRecord &r = p->record;
  GolferAnim *anim = r.golferAnim[index];
  const SwingAnimServices &a = gSwingAnimServices;
  WINDOW *window = a.viewWindow ? a.viewWindow(view) : nullptr;
  // Loaded images are kept only for the same id in the same window; otherwise they are freed and
  // the slot is marked empty. The id is a copy, so overwriting the record's word does not change
  // what is loaded, even when the caller passed the record's own array.
  if (r.swingAnim[index] != id || (anim && anim->imageBank && anim->window != window)) {
    if (anim) anim->FreeImages();
    r.swingAnim[index] = kNoSwingAnim;
  }
  if (anim) Hook(a.removeGroundEffect, anim);
  r.SetViewScale(view, index, id, r.position);
  const int putter = r.club == kGolferPutter;
  const int featured = r.golferIndex == kFeaturedGolfer;
  uint16_t depth = GolferDepth(view, r.position, replay);
  if (index == 0) {
    const int rangeGame2 = gCurrentGame ? static_cast<int>(gCurrentGame->IsRangeGame2()) : 0;
    depth = CorrectFirstAnimDepth(depth, putter, featured, gHardware3DMode, rangeGame2);
  } else {
    depth = CorrectSecondAnimDepth(depth, putter, featured, gHardware3DMode);
  }
  return r.LoadSwingImage(index, id, window, depth, replay, 0);
}

}  // namespace

int16_t PrepareGolferAnim(const ViewProjection *view, uint32_t id, int replay, int attach) {
  if (!gCurrentPlayer) return 0;
  // A loading error stops here, so the first animation is not started without its images.
  if (int16_t e = PrepareAnim(0, view, id, replay)) return e;
  return StartGolferAnim(view, 1, replay, attach);
}

int16_t PrepareSecondGolferAnim(const ViewProjection *view, uint32_t id, int replay, int attach) {
  if (!gCurrentPlayer) return 0;
  // Unlike the first animation, this one is started even after a loading error, and the loading
  // error is the one reported.
  const int16_t e = PrepareAnim(1, view, id, replay);
  const int16_t s = StartGolferAnim(view, 0, replay, attach);
  return e != 0 ? e : s;
}

int16_t PrepareBothGolferAnims(const ViewProjection *view, const uint32_t (&swingAnim)[2], int replay, uint32_t second,
                               uint32_t first) {
  // An error from the second animation leaves the first untouched.
  const int16_t error = PrepareSecondGolferAnim(view, swingAnim[1], replay, static_cast<int>(second));
  return error != 0 ? error : PrepareGolferAnim(view, swingAnim[0], replay, static_cast<int>(first));
}

int16_t StartGolferAnim(const ViewProjection * /*view*/, int first, int replay, int attach) {
  GolfPlayer *p = gCurrentPlayer;
  if (!p) return 0;
  const SwingAnimServices &a = gSwingAnimServices;
  GolferAnim *anim = p->record.golferAnim[first ? 0 : 1];
  if (!anim) return 0;
  int16_t error = 0;
  if (first) {
    // The first animation goes into list slot 3 and the second into slot 1; the other players'
    // balls use slot 2 between them. A failed attachment keeps the first one out of the list.
    if (attach && a.attachBall) error = a.attachBall(anim, p);
    Hook(a.setHidden, anim, attach ? 1 : 0);
    if (error == 0 && a.addToList) error = a.addToList(anim, 3);
  } else {
    if (a.addToList) error = a.addToList(anim, 1);
    // The links are cleared before the ball is attached below, so the new attachment is not lost.
    // A list error does not stop these steps; it is kept and returned ahead of a later one.
    Hook(a.clearLinks, anim);
    Hook(a.setHidden, anim, attach ? 1 : 0);
    const bool pipMover = a.pipMoverActive && a.pipMoverActive();
    // The second animation gets the ball only in live play and while no picture-in-picture mover
    // is active, even if the caller asked for it.
    if (!replay && !pipMover && attach && a.attachBall) {
      const int16_t e = a.attachBall(anim, p);
      if (error == 0) error = e;
    }
  }
  // Updated once straight away, without waiting for the playback loop, even when a step above gave
  // an error.
  if (attach) RunGolferAnimFrame(anim);
  return error;
}

void RunGolferAnimFrame(GolferAnim *anim) { Hook(gSwingAnimServices.update, anim, 0u); }

void DetachGolferAnims() {
  if (!gCurrentPlayer) return;
  for (GolferAnim *anim : gCurrentPlayer->record.golferAnim)
    if (anim) Hook(gSwingAnimServices.removeFromList, anim);
}

// ---- effects and the hole map ---------------------------------------------------------------------

int IsDivotLie() {
  GolfPlayer *p = gCurrentPlayer;
  if (!p) return 0;
  const GolferRecord &r = p->record;
  if (r.club == kGolferPutter) return 0;
  // The ball's divot word: the word after the launch back spin.
  const int32_t divot = static_cast<int32_t>(r.ballAnim.ball.reserved);
  // A divot word of -1 rules the divot out and 1 grants it, though only once the lie has passed
  // the tests below. With other values club and aim decide: club 15 aimed at 80 yards gives 1, at
  // exactly 60 it gives 0.
  if (divot == -1) return 0;
  const uint8_t lie = BallSurface(*p);
  if (lie != kSurfRough && lie != kSurfHeavyRough && lie != kSurfFairway && lie != kSurfTee) return 0;
  const int code = lie >> 4;
  // A hole can give a surface number another name, so the number is trusted only while it still
  // carries its default one. StartShotEffects tests sand in the same way.
  if (std::strcmp(gSurfaceNames[code], DefaultSurfaceName(code)) != 0) return 0;
  if (divot == 1) return 1;
  return r.club >= 13 && r.club <= 19 && gAimDistance > 60.0f ? 1 : 0;
}

int16_t StartShotEffects(int ballOnSecond) {
  GolfPlayer *p = gCurrentPlayer;
  const SwingAnimServices &a = gSwingAnimServices;
  Hook(a.stopAll);
  if (!p) return 0;
  GolferAnim *first = p->record.golferAnim[0];
  GolferAnim *second = p->record.golferAnim[1];
  // After this, `first` is the animation shown in the main view, or the one holding the ball, so
  // the main effect follows it. The resuming loop below goes through the record's own array and
  // does not depend on the swap.
  if ((a.viewsSwapped && a.viewsSwapped()) || ballOnSecond) std::swap(first, second);
  const bool inset = a.insetShown && a.insetShown();
  auto Effects = [&](int main, int other) {
    if (first) Hook(a.startGroundEffect, first, main);
    if (inset && second) Hook(a.startGroundEffect, second, other);
  };
  const int sand = kSurfSand >> 4;
  // Sand is tested before the divot, so at most one kind of effect starts. The second number of
  // each pair is used only while the inset is shown.
  if (BallSurface(*p) == kSurfSand && std::strcmp(gSurfaceNames[sand], DefaultSurfaceName(sand)) == 0)
    Effects(1, 4);
  else if (IsDivotLie())
    Effects(0, 3);
  for (GolferAnim *anim : p->record.golferAnim)
    if (anim) Hook(a.setPaused, anim, 0);
  // Putts are tracked from here too; StartHoleMapTracking leaves the putter out.
  if (GameModeBase::IsPrefBit10Set()) Hook(gShotServices.trackBallOnHoleMap);
  return 0;
}

void StartHoleMapTracking() {
  GolfPlayer *p = gCurrentPlayer;
  if (!p) return;
  if (GameModeBase::IsPrefBit10Set() && p->record.club != kGolferPutter) {
    // The map is redrawn before the page under it is masked. The ball is drawn in the views below
    // whether or not the map is on.
    Hook(gShotServices.trackBallOnHoleMap);
    Hook(gSwingAnimServices.maskPageUnderMap);
  }
  Hook(gSwingAnimServices.drawBallInViews, p);
}

// ---- the featured golfer's streak ---------------------------------------------------------------

int UpdateFeaturedStreak(int reportCurrent) {
  GameModeBase *game = gCurrentGame;
  if (!game || !game->playerGroup) return 0;
  PlayerGroup &group = *game->playerGroup;
  const int mode = game->GetGameMode(0);
  const bool strokeFamily = mode == 0 || mode == 2;
  const bool holeFamily = mode == 3 || mode == 8;
  bool opponent = false;
  // A streak needs somebody to beat: at least one player in use without kGolferSelected. Without
  // one, in another mode or in a network game, every player's streak is cleared.
  for (GolfPlayer *p : group.players)
    if (p && (p->record.flags & kGolferInUse) && !(p->record.flags & kGolferSelected)) opponent = true;
  if ((!strokeFamily && !holeFamily) || !opponent || game->IsNetworkGame()) {
    for (GolfPlayer *p : group.players)
      if (p) p->record.streakWord = 0;
    return 0;
  }
  const int round = game->GetCurrentRound();
  const int hole = game->GetCurrentHole();
  int result = 0;
  for (int i = 0; i < kGroupPlayers; ++i) {
    GolfPlayer *p = group.players[i];
    if (!p) continue;
    GolferRecord &r = p->record;
    const bool active = (r.flags & kGolferInUse) && !(r.flags & kGolferOutOfPlay);
    if (!active || !(r.flags & kGolferSelected) || r.golferIndex != kFeaturedGolfer || r.IsHolePickedUp(round, hole)) {
      r.streakWord = 0;
      continue;
    }
    const uint32_t before = r.streakWord;
    if (strokeFamily) {
      // Until the ball is holed the streak stays as it was.
      if (!r.ballAnim.ball.inCup) continue;
      int32_t toPar = 0;
      r.GetHoleScoreToPar(round, hole, &toPar, 1);
      // Starting a streak takes two under par, keeping it takes one under: after a 0, a -1 leaves
      // 0 and a -2 gives 1; after a 1, a -1 keeps it and an even hole ends it.
      r.streakWord = (before == 0 ? toPar <= -2 : toPar <= -1) ? 1 : 0;
    } else {
      uint16_t leader = 0;
      uint32_t halved = 0;
      // An unfinished hole, or the first one played, which has no hole before it, leaves the
      // streak unchanged.
      if (!game->IsHoleComplete(&leader, &halved, 0) || hole == game->courseSelection.firstHole) continue;
      const int winner = gSwingAnimServices.previousHoleWinner ? gSwingAnimServices.previousHoleWinner() : -1;
      // The player must have won both this hole and the previous one outright. Without the service
      // the previous winner is -1, which matches no player.
      r.streakWord = leader == i && halved == 0 && winner == i ? 1 : 0;
    }
    // The words are updated for the whole group either way; the answer is 1 only when asked for
    // and the current player is on a streak.
    if (reportCurrent && r.streakWord == 1 && p == gCurrentPlayer) result = 1;
  }
  return result;
}
