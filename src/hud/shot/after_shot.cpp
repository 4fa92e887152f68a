/*
 * Handles the time between a ball coming to rest and play going on: it settles the ball, works out
 * which choices the player has, and carries out the one taken. OnShotFinished gathers the facts,
 * DecideAfterShotItems turns them into menu items, and then either the menu is left to the player
 * or an outcome is applied at once. An outcome records its choice, charges any strokes, places the
 * ball and normally ends in ResumePlayAfterShot, which gives the HUD its input back. The outcomes
 * rely on gShot and gAfterShot as OnShotFinished left them for this stroke. Menu, sounds and
 * banners are reached through optional seams.
 */
#include "hud/shot/after_shot.h"

#include <bit>
#include <cmath>

#include "course/physics/ball_links.h"
#include "course/physics/ball_state.h"
#include "course/physics/surface_physics.h"
#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/flow/shot_sequence.h"
#include "hud/game_screen.h"
#include "hud/shot/replay_buffer.h"
#include "platform/platform.h"
#include "sys/cora/cora_misc.h"
#include "ui/screen_manager.h"

AfterShotState gAfterShot;
AfterShotSeams gAfterShotSeams;
AfterShotItems gLastAfterShotItems;

namespace {

constexpr uint16_t kShootoutMode = 4;
constexpr uint16_t kFoursomesMode = 9;
constexpr uint16_t kProAmMode = 14;
constexpr uint16_t kPracticeMode = 1;

bool InPlay(const GolfPlayer *p) { return InUse(p) && !(p->record.flags & kGolferOutOfPlay); }

// For seams whose result is not needed; an empty one is passed over. Seams that answer a question
// are tested where they are called, each with its own default.
template <typename F, typename... A>
void Seam(F f, A... a) {
  if (f) f(a...);
}

float Distance3(const Vec3 &a, const Vec3 &b) { return Vec3Length(Vec3Subtract(a, b)); }

bool OutOfBoundsSurface(uint8_t s) { return s == kSurfOB || s == gHoleOBCode1 || s == gHoleOBCode2; }
bool WaterSurface(uint8_t s) {
  // 0xFF means the hole has no water code of its own, and the test keeps a surface of that value
  // from matching it. With gWaterBehaviour at 0 no surface counts as water.
  return gWaterBehaviour != 0 && (s == kSurfWater || (gHoleWaterCode != 0xFF && s == gHoleWaterCode));
}

// What the sequences keep of the shot being handled.
struct ShotAtHand {
  Vec3 start;       // where the shot was played from
  bool fromTee = false;
  uint32_t choice = 0;
} gShot;

GameModeBase *Game() { return gCurrentGame; }
GolfPlayer *Player() { return gCurrentPlayer; }
uint8_t Lie(const BallState &ball) { return static_cast<uint8_t>(ball.surfaceType << 4); }
int PlayerIndex() { return Game() ? Game()->GetCurrentPlayerIndex() : 0; }

// In foursomes the partner still holds the pair's ball and score of the
// shot before: around every look at a tentative stroke he is lent the
// ball as it now lies, with the stroke counted.
struct StrokeCheck {
  // Decided once, so the end call is made exactly when the begin call was.
  bool on;
  StrokeCheck() : on(Game() && Game()->GetGameMode(0) == kFoursomesMode && !Game()->highlightPlayback) {
    if (on) Seam(gAfterShotSeams.beginStrokeCheck, PlayerIndex());
  }
  ~StrokeCheck() {
    if (on) Seam(gAfterShotSeams.endStrokeCheck, PlayerIndex());
  }
};

// Counts n strokes for a moment: the hole's strokes and putts come back
// after `ask`.
template <typename F>
auto WithTentativeStrokes(GolfPlayer &p, int16_t n, F ask) {
  uint32_t strokes = 0, putts = 0;
  p.GetHoleStrokes(&strokes, &putts);
  p.AddStroke(n, 0);
  // The inner scope ends the stroke check before the real strokes are put back. A current game is
  // required, and ask has to return a value.
  auto answer = [&] {
    StrokeCheck check;
    return ask();
  }();
  const CourseSelection &cs = Game()->courseSelection;
  p.record.SetHoleStrokes(cs.currentRound, cs.currentHole, strokes, putts);
  return answer;
}

void PutBallInCup(BallState &ball) {
  Vec3 pin, old;
  Game()->GetPinPosition(&pin);
  ball.PlaceInCup(old, pin);
}

// Back where the shot was played from, as it lay before the launch.
void RestorePreShotBall(GolfPlayer &p) {
  BallState &ball = p.record.ballAnim.ball;
  CopyLaunchFields(ball, gLastShotLaunch);
  ball.CopyContacts(gLastShotLaunch);
  ball.ResetMotionFlags();
  // gShot.start is set by OnShotFinished, so this works only for the stroke it handled last. The
  // phase is updated after the move so that it fits the new place.
  ball.SetPosition(gShot.start);
  ball.UpdatePhase();
  if (Game()->playerGroup) Game()->playerGroup->SetOrderSlot(static_cast<uint16_t>(PlayerIndex()));
}

void SetChoice(uint32_t choice) {
  // The numbers in use are 0 for a plain stroke or a drop, 1 for a hole-out, 2 for a mulligan, 3
  // for stroke and distance and 4 for a pick-up.
  gShot.choice = choice;
  Game()->SetShotContext(choice);
}

}  // namespace

// ---- the rules ------------------------------------------------------------------------------------

BallLie ClassifyLie(uint8_t s) {
  BallLie lie;
  lie.inWater = WaterSurface(s);
  lie.outOfBounds = OutOfBoundsSurface(s);
  // Relief is kept apart from water because it costs no penalty stroke in StartBallDrop and rules
  // out stroke and distance.
  lie.relief = s == kSurfESH || s == kSurfCartpath || s == gHoleSpecialCode;
  return lie;
}

// Surfaces on which ChooseDropPoint will not put a ball. Green and fringe are barred along with
// the hazards, as is a surface without physics flags.
bool NoDropSurface(uint8_t s) {
  return OutOfBoundsSurface(s) || WaterSurface(s) || s == kSurfSand || s == kSurfBunker || s == kSurfGreen ||
         s == kSurfFringe || SurfacePhysicsFlags(s) == 0;
}

// Works from the facts alone, so the same facts give the same menu. The applies and possible flags
// describe the lie whoever is playing, and OnShotFinished uses them to continue without a menu;
// the items add whose turn it is.
AfterShotItems DecideAfterShotItems(const AfterShotFacts &f) {
  AfterShotItems r;
  const bool mine = f.human && f.lastOfTurn;
  r.dropApplies = f.lie.Drop() && !f.replayGame && !f.shootoutStage;
  // A drop lie reached from the tee offers no stroke and distance, since StartBallDrop then puts
  // the ball back at the start anyway. Out of bounds without a drop offers it from the tee too.
  r.replayApplies = (f.lie.Drop() || f.lie.outOfBounds) && !f.replayGame && !(f.lie.Drop() && f.fromTee) &&
                    !f.shootoutStage && !f.lie.relief;
  // The pin distance is in yards and the limit in inches: half a yard is compared as 18.
  r.gimmePossible = f.gimmeOption && f.mode != kShootoutMode && !f.replayGame && f.pinDistance * 36.0f < kGimmeInches &&
                    !f.holed && f.tapIns;
  // The range leaves before any item is switched on; only the flags above are filled in.
  if (f.drivingRange) return r;
  bool *on = r.on;
  on[kItemMulligan] = f.mulliganOption && !f.replayGame && f.hasMulligan && mine;
  on[kItemGimme] = r.gimmePossible && mine;
  on[kItemDrop] = r.dropApplies && mine;
  // Replays do not depend on whose turn it is, only on a human golfer outside a network game,
  // which is what turnOrder holds.
  on[kItemReplay] = on[kItemReplayCamera] = !f.turnOrder && f.human;
  on[kItemPickUp] = mine && !f.holed && !f.replayGame &&
                    (f.mode == 3 || f.mode == 8 || f.mode == 9 || f.mode == 10) && f.pickUpLeavesHoleOpen;
  on[kItemStrokeAndDistance] = r.replayApplies && mine;
  // Continue is offered only when neither a drop nor a retake applies, so a ball in water cannot
  // simply be played on.
  on[kItemContinue] = !r.replayApplies && !r.dropApplies && mine;
  on[kItemSaveShot] = f.allowsShotSaving && !f.replayGame && f.saveShotAllowed && mine;
  on[kItemProAmPickUp] = f.mode == kProAmMode && f.human && !f.golferFlag10 && !f.replayGame;
  // Five shot clock infractions or the stroke limit force Continue on and take away every item
  // that would change the ball or the score, apart from the Pro-Am pick-up.
  if (f.infractions >= 5 || f.limitReached) {
    on[kItemContinue] = true;
    for (int item : {kItemMulligan, kItemGimme, kItemPickUp, kItemDrop, kItemStrokeAndDistance}) on[item] = false;
  }
  return r;
}

// Goes kDropDistance beyond r on the line from the ball c through r, so the drop lies farther from
// c than r does. With c at x 4, r at x 10 and a distance of 2, the point is x 12. If that spot is
// barred, r itself is used.
Vec3 ChooseDropPoint(const Vec3 &r, const Vec3 &c, uint8_t (*surfaceAt)(float x, float y)) {
  const float dx = r.x - c.x, dy = r.y - c.y, dz = r.z - c.z;
  const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
  // The ball lies on the reference point, so there is no direction and the division below would be
  // by zero.
  if (length == 0.0f) return r;
  const Vec3 k{r.x + kDropDistance * dx / length, r.y + kDropDistance * dy / length, r.z + kDropDistance * dz / length};
  if (surfaceAt && NoDropSurface(surfaceAt(k.x, k.y))) return r;
  return k;
}

// Five little-endian words of four bytes: the message id, the bit patterns of x, y and z, and a
// zero. Sending the bits keeps the coordinates exact.
void WriteDropMessage(const Vec3 &p, uint8_t out[kDropMessageSize]) {
  putlittleendian(out, kGolfRemoteBallDrop, 4);
  putlittleendian(out + 4, std::bit_cast<uint32_t>(p.x), 4);
  putlittleendian(out + 8, std::bit_cast<uint32_t>(p.y), 4);
  putlittleendian(out + 12, std::bit_cast<uint32_t>(p.z), 4);
  putlittleendian(out + 16, 0, 4);
}

// PickUpRemainingBalls compares this count with the number of active players, so a count left from
// the last hole would close the next one too early.
void ResetAfterShotForHole() { gAfterShot.pickedUpCount = 0; }

// ---- OnShotFinished --------------------------------------------------------------------------------

void OnShotFinished() {
  GameModeBase *game = Game();
  GolfPlayer *player = Player();
  if (!game || !player) return;
  GolferRecord &record = player->record;
  BallState &ball = record.ballAnim.ball;
  // A replay the player chose from the menu returns to the menu: choosing
  // it was the player's answer, as a click during the flight is, so the
  // automatic continue does not take the stroke behind the player's back.
  const bool fromReplay = gAfterShotSeams.replaying && gAfterShotSeams.replaying();
  const bool clicked = (gAfterShotSeams.waitForClick && gAfterShotSeams.waitForClick()) || fromReplay;
  // Stays set until ResumePlayAfterShot clears it.
  gAfterShot.afterShotActive = 1;
  HideHoleInfo();
  if (!GolfFlowCall(FlowCall::kAttractDemoRunning)) {
    GolfFlowCall(FlowCall::kKeyboardFilter, 1);
    if (gAfterShotSeams.waitForClick) gAfterShotSeams.waitForClick();
  }

  // The ball rests as the recording's last sample has it.
  if (ReplayGetCount() > 0) ball.CopyShotRecord(ReplayLastState());
  // The rest point overrides the position copied from the sample. The phase is updated last, once
  // the ball is placed and still.
  ball.SetPosition(gShotRestPoint);
  ball.SetVelocity(Vec3{});
  ball.UpdatePhase();
  // The record still holds the spot the shot was played from, which a retake or a drop from the
  // tee goes back to.
  gShot.start = record.position;
  Vec3 pin;
  game->GetPinPosition(&pin);

  AfterShotFacts f;
  f.drivingRange = game->IsDrivingRange() != 0;
  f.human = (record.flags & kGolferSelected) != 0;
  f.lastOfTurn = game->IsLocalPlayersTurn();
  f.replayGame = game->highlightPlayback != 0;
  f.turnOrder = game->IsNetworkGame() != 0;
  f.mode = game->GetGameMode(0);
  f.mulliganOption = game->allowMulligans != 0;
  f.hasMulligan = player->IsMulliganAvailable(game->GetCurrentHole()) != 0;
  // Without the seam, gimmes count as allowed.
  f.gimmeOption = !gAfterShotSeams.gimmesAllowed || gAfterShotSeams.gimmesAllowed();
  f.tapIns = (record.flags & kGolferTapIns) != 0;
  f.pinDistance = Distance3(ball.position, pin);
  f.holed = ball.inCup != 0;
  f.lie = ClassifyLie(Lie(ball));
  const uint8_t startSurface = TerrainSurfaceAt(gShot.start.x, gShot.start.y);
  // Both the tee surface and the seam's flag are needed; without the seam a shot never counts as
  // played from the tee.
  gShot.fromTee = startSurface == kSurfTee && gAfterShotSeams.holeReteeFlag && gAfterShotSeams.holeReteeFlag();
  f.fromTee = gShot.fromTee;
  f.shootoutStage = game->GetModeStatus() != 0;
  // Asks whether the hole would still be open with this stroke counted. The shot itself is not on
  // the card yet, as only the outcomes add it.
  if (!f.drivingRange && f.human && f.lastOfTurn && !f.holed && !f.replayGame)
    f.pickUpLeavesHoleOpen = WithTentativeStrokes(*player, 1, [&] {
      uint16_t lead = 0;
      uint32_t halved = 0;
      return !game->IsHoleComplete(&lead, &halved, 0);
    });
  f.allowsShotSaving = !f.turnOrder && !f.drivingRange;
  f.saveShotAllowed = gAfterShot.saveShotAllowed != 0;
  f.golferFlag10 = (record.flags & kGolferRoster) != 0;
  f.infractions = game->GetShotClockInfractions(static_cast<uint32_t>(PlayerIndex()));

  if (f.human && f.lastOfTurn && gAfterShotSeams.shotClockExpired && gAfterShotSeams.shotClockExpired())
    Seam(gAfterShotSeams.shotClockTimeOut);
  const bool penalty = f.lie.inWater || f.lie.outOfBounds;
  // A penalty lie is tested with two strokes, the shot and the penalty: a player on 8 is judged as
  // having 10.
  f.limitReached = WithTentativeStrokes(*player, penalty ? 2 : 1, [&] {
    return player->HasReachedStrokeLimit() != 0 && !f.holed;
  });
  // At the limit the drop and retake items, which would charge the penalty, are switched off, so
  // it is charged here.
  if (f.limitReached && penalty) player->AddStroke(1, 0);

  const AfterShotItems items = DecideAfterShotItems(f);
  gLastAfterShotItems = items;
  for (int i = 0; i < kAfterShotItems; ++i) Seam(gAfterShotSeams.setItemEnabled, i, items.on[i]);

  // Input stays off until ResumePlayAfterShot turns it on again.
  gHudInputEnabled = 0;
  // The panels take the shot's texts (the distance panel the shot's length
  // beside the distance left) and show them: the bar drew them before.
  UpdateShotPanels(2);
  DrawHoleInfo();
  RedrawLieOrHudBar();
  if (gReplayBar) gCurrentScreen = gReplayBar;
  if (f.turnOrder && gCurrentScreen) gCurrentScreen->ClearCaptureMode();

  const int active = game->playerGroup ? kGroupPlayers : 0;
  // Kept so that a mulligan can put the charges back; without the seam 0 is kept.
  for (int i = 0; i < active && i < 4; ++i)
    gAfterShot.savedCharge[i] = gAfterShotSeams.starCharge ? gAfterShotSeams.starCharge(i) : 0;
  // The banners are to read as if the shot were already counted. The 0 is there only because the
  // helper needs a value to return.
  WithTentativeStrokes(*player, 1, [] {
    Seam(gAfterShotSeams.writeBanners);
    return 0;
  });
  Seam(gAfterShotSeams.buildMenu);

  const bool autoContinue = game->IsFastPlay();
  const bool mine = f.human && f.lastOfTurn;
  // Fast play outside a network game skips the menu unless the player clicked or came from a
  // replay. The order matters: a drop comes before a retake, then a gimme, and only then the plain
  // stroke.
  if (!f.drivingRange && mine && autoContinue && !f.turnOrder) {
    if (clicked) {
      // The ball at rest on the hole map under the menu, as without Fast Play.
      Seam(gAfterShotSeams.showBallOnHoleMap);
      Seam(gAfterShotSeams.activateMenu);
      Seam(gAfterShotSeams.startCountdown, PLAT_GetTickCount());
      return;
    }
    if (items.dropApplies)
      StartBallDrop();
    else if (items.replayApplies)
      ApplyTwoStrokeRetake();
    else if (items.gimmePossible)
      PostGolfMessage(kGolfHoleOut, 0);
    else
      ApplyOneStrokeRetake();
    return;
  }
  // A computer golfer gets no menu: the lie alone decides, and a gimme is not considered.
  if (!f.human) {
    if (!autoContinue) {
      Seam(gAfterShotSeams.showBallOnHoleMap);
      if (gAfterShotSeams.waitForClick) gAfterShotSeams.waitForClick();
      Seam(gAfterShotSeams.pause, 2000u);
    }
    if (f.lie.Drop())
      StartBallDrop();
    else if (f.lie.outOfBounds)
      ApplyTwoStrokeRetake();
    else
      ApplyOneStrokeRetake();
    return;
  }
  Seam(gAfterShotSeams.showBallOnHoleMap);
  if (f.drivingRange) {
    ApplyOneStrokeRetake();
    return;
  }
  // When the turn is not the local player's, no countdown starts and no outcome is applied from
  // here.
  if (!f.lastOfTurn) return;
  if (f.turnOrder && autoContinue && !clicked) {
    // Passes 1 where the other calls pass the present tick, which is a start far in the past.
    Seam(gAfterShotSeams.startCountdown, 1u);
  } else if ((autoContinue && clicked) || (f.mode != kPracticeMode && !fromReplay && !autoContinue)) {
    Seam(gAfterShotSeams.startCountdown, PLAT_GetTickCount());
  }
}

// ---- the sequences ---------------------------------------------------------------------------------

void ApplyOneStrokeRetake() {
  GameModeBase *game = Game();
  GolfPlayer *p = Player();
  if (!game || !p) return;
  SetChoice(0);
  gAfterShot.saveShotAllowed = 1;
  p->AddStroke(1, 0);
  game->RecordShotStatistics();
  // Only the range puts the ball back where it was played from; elsewhere it stays where it came
  // to rest.
  if (game->IsDrivingRange()) {
    RestorePreShotBall(*p);
  } else {
    p->record.SetShotType(0);
  }
  if (p->record.golferIndex == 15 && (p->record.flags & kGolferSelected) && game->IsLocalPlayersTurn())
    Seam(gAfterShotSeams.refreshHoleInfoLine, PlayerIndex());
  Seam(gAfterShotSeams.resetAggrSafe);
  p->record.ballAnim.ball.ResolveFinalLie();
  ResumePlayAfterShot();
}

void StartHoleOut() {
  GameModeBase *game = Game();
  GolfPlayer *p = Player();
  if (!game || !p) return;
  SetChoice(1);
  Seam(gAfterShotSeams.playCupSound);
  PutBallInCup(p->record.ballAnim.ball);
  // Two strokes are charged, this one for the shot just played and the later one for the conceded
  // tap-in: from 3 the score goes to 5. The statistics are recorded after both.
  p->AddStroke(1, 0);
  Seam(gAfterShotSeams.playCrowdReaction, 1);
  p->AddStroke(1, 1);
  game->RecordShotStatistics();
  UpdateShotPanels(1);
  Seam(gAfterShotSeams.writeBanners);
  Seam(gAfterShotSeams.pause, 1000u);
  p->record.SetShotType(0);
  ResumePlayAfterShot();
}

void RestoreStateBeforeShot() {
  GameModeBase *game = Game();
  GolfPlayer *p = Player();
  if (!game || !p) return;
  gAfterShot.saveShotAllowed = 1;
  SetChoice(2);
  for (int i = 0; i < 4; ++i) Seam(gAfterShotSeams.setStarCharge, i, gAfterShot.savedCharge[i]);
  RestorePreShotBall(*p);
  // No stroke has to be taken back, because the shot is counted only by the outcome that is
  // chosen.
  p->UseMulligan(game->GetCurrentHole());
  ResumePlayAfterShot();
}

void ApplyTwoStrokeRetake() {
  GameModeBase *game = Game();
  GolfPlayer *p = Player();
  if (!game || !p) return;
  gAfterShot.saveShotAllowed = 1;
  SetChoice(3);
  // The shot and its penalty: a first tee shot out of bounds makes 2, and the next one is the
  // third.
  p->AddStroke(2, 0);
  RestorePreShotBall(*p);
  p->record.ballAnim.ball.ClearContacts();
  game->RecordShotStatistics();
  ResumePlayAfterShot();
}

void StartBallDrop() {
  GameModeBase *game = Game();
  GolfPlayer *p = Player();
  if (!game || !p) return;
  BallState &ball = p->record.ballAnim.ball;
  // Read before the ball moves, because the price of the drop depends on the lie it leaves.
  const BallLie from = ClassifyLie(Lie(ball));
  const Vec3 c = ball.position;
  const Vec3 r = p->dropReference;
  gAfterShot.saveShotAllowed = 1;
  SetChoice(0);
  Vec3 d = gShot.fromTee ? gShot.start : ChooseDropPoint(r, c, TerrainSurfaceAt);
  const bool lastOfTurn = game->IsLocalPlayersTurn();
  if (lastOfTurn) {
    // Only a human who did not play from the tee may move the proposed point.
    if ((p->record.flags & kGolferSelected) && !gShot.fromTee && gAfterShotSeams.chooseDropPoint)
      d = gAfterShotSeams.chooseDropPoint(d);
    // In a network game the final point is sent, after any choice by the player, so both sides
    // work with the same spot.
    if (game->IsNetworkGame()) {
      uint8_t message[kDropMessageSize];
      WriteDropMessage(d, message);
      Seam(gAfterShotSeams.sendGameData, static_cast<const uint8_t *>(message), kDropMessageSize);
    }
    ball.SetPosition(d);
    ball.UpdatePhase();
  }
  // From a relief surface only the shot itself counts; water adds a penalty stroke. This runs on
  // each side, while moving the ball and recording statistics are left to the one whose turn is
  // local.
  p->AddStroke(from.relief ? 1 : 2, 0);
  if (lastOfTurn) {
    game->RecordShotStatistics();
    p->record.SetShotType(0);
    ResumePlayAfterShot();
  }
}

void PickUpRemainingBalls(bool noResume) {
  GameModeBase *game = Game();
  GolfPlayer *p = Player();
  if (!game || !p || !game->playerGroup) return;
  const int n = game->playerGroup->CountActivePlayers();
  SetChoice(4);
  p->record.SetShotType(0);
  gAfterShot.pickedUpCount += 1;
  gAfterShot.saveShotAllowed = 1;
  p->PickUpHole();
  PutBallInCup(p->record.ballAnim.ball);
  game->RecordShotStatistics();
  // The last player still out finishes with the others: every active
  // player's ball goes in (a departed seat is passed over).
  if (gAfterShot.pickedUpCount + 1 == n && game->GetGameMode(0) != kProAmMode) {
    for (GolfPlayer *other : game->playerGroup->players)
      if (InPlay(other) && other->record.ballAnim.ball.inCup == 0) PutBallInCup(other->record.ballAnim.ball);
  }
  // A caller that passes noResume has to resume play itself; the after-shot state and the blocked
  // input stay as they are.
  if (noResume) return;
  // Set only for the first calls in ResumePlayAfterShot, which clears it again.
  gAfterShot.holeClosed = 1;
  ResumePlayAfterShot();
}

int32_t ResumePlayAfterShot() {
  gAfterShot.afterShotActive = 0;
  GolfFlowCall(FlowCall::kRemoveFinishedAnimations);
  Seam(gAfterShotSeams.eraseMessagePanel);
  gAfterShot.holeClosed = 0;
  if (GolfPlayer *p = Player()) {
    BallState &ball = p->record.ballAnim.ball;
    // A ball in the cup keeps its height; lifting it to the terrain would take it out of the hole.
    if (ball.inCup == 0) {
      Vec3 at = ball.position;
      at.z = TerrainHeightAt(at.x, at.y);
      ball.SetPosition(at);
    }
    p->record.position.z = TerrainHeightAt(p->record.position.x, p->record.position.y);
    // At the stroke limit the ball goes into the cup, which ends the hole for this player. The
    // outcome must have added its strokes before this test.
    if (p->HasReachedStrokeLimit() && Game()) PutBallInCup(ball);
  }
  // Takes down only the replay bar that OnShotFinished put up; any other current screen stays.
  if (!gCurrentScreen || gCurrentScreen == gReplayBar) gCurrentScreen = nullptr;
  gHudInputEnabled = 1;
  // Posted last, when ball, screen and input are ready for whatever handles it.
  PostGolfMessage(kGolfAfterShotDone, 0);
  return 1;
}
