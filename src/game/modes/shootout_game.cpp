/*
 * Runs an elimination game in which a hole ends when one golfer is put out. After a shot
 * AdvanceTurn asks IsHoleComplete for a decision; a golfer put out leads to the next hole, a tie
 * for worst score leads to a chip-off. The chip-off runs on messages: a spot is found, the balls
 * are placed there, and each player left in plays one shot, the farthest going out. Golfers who
 * are safe are marked out of play meanwhile, and chipOffGroup holds the copy that puts them back.
 * In a network game a barrier gathers all machines before the host sends the spot.
 */
#include "game/modes/shootout_game.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "course/course_graphics.h"
#include "course/holes/hole_files.h"
#include "course/physics/ball_links.h"
#include "course/terrain.h"
#include "game/flow/game_comm.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/golf_sync.h"
#include "game/flow/player_group.h"
#include "game/modes/match_play.h"
#include "game/modes/result_dialogs.h"
#include "gfx/cora/gfx_math.h"
#include "hud/game_view.h"
#include "sys/jw/jw_error.h"
#include "sys/jw/jw_mem.h"
#include "sys/util/rand.h"

GameComm gGameComm;
// Network ids of players who left during a chip-off while out of play, in order of leaving; -1
// means none. They are static and so outlive a game, which is why the constructor clears them.
int32_t ShootoutGame::pendingLeaver = -1;
int32_t ShootoutGame::pendingLeaver2 = -1;

namespace {

constexpr uint32_t kShotClockOut = 5;
constexpr uint32_t kNoScore = 1000000;
constexpr uint32_t kMessageChipOffCalled = 3;
constexpr uint32_t kMessageChipOffAgain = 4;
constexpr uint32_t kSpotMessageBytes = 16;
// In a received block the sender's id is the word at byte 0 and the payload starts here, at byte
// 12.
constexpr uint32_t kBlockPayload = 12;
constexpr int kHoleTees = 4;

bool InPlay(const GolfPlayer *p) { return InUse(p) && !(p->record.flags & kGolferOutOfPlay); }
bool Holed(const GolfPlayer *p) { return p->record.ballAnim.ball.inCup != 0; }

uint32_t BlockWord(const void *block, uint32_t at) {
  uint32_t v = 0;
  std::memcpy(&v, static_cast<const uint8_t *>(block) + at, 4);
  return v;
}

// The seat's score on the hole: strokes, less a handicap stroke, and one
// more while the ball is not yet in the hole.
uint32_t HoleScore(GameModeBase &game, int seat) {
  GolfPlayer *p = game.playerGroup->players[seat];
  const CourseSelection &cs = game.courseSelection;
  uint32_t s = 0;
  p->record.GetHoleStrokes(cs.currentRound, cs.currentHole, &s, nullptr);
  // The count is unsigned, so a handicap stroke is taken off only from a count above zero; 0 less
  // 1 would wrap to a huge score.
  if (s > 0 && p->GetsHandicapStroke(cs.currentHole)) --s;
  // The extra stroke makes this the lowest score he can still reach: 4 strokes with the ball not
  // holed count as 5.
  return s + (Holed(p) ? 0 : 1);
}

uint32_t CurrentPar(const GameModeBase &game) {
  return static_cast<uint32_t>(std::max<int32_t>(ScorecardPar(game.courseSelection.currentHole), 0));
}

}  // namespace

// Takes off 0.0667 yards, then rounds to whole inches below 1 yard, whole feet below 10 and whole
// yards from there on. 0.5 gives 0.4333, 16 inches, 0.444 yards; 12.4 gives 12.333, so 12. The
// result is at least one unit, so even a distance of 0 comes back as 1/36.
float RoundDistanceForDisplay(float yards) {
  const float d = yards - 0.0667f;
  if (d < 1.0f) {
    const int n = std::max(static_cast<int>(d * 36.0f + 0.5f), 1);
    return static_cast<float>(n) / 36.0f;
  }
  if (d >= 10.0f) return static_cast<float>(std::max(static_cast<int>(d + 0.5f), 1));
  const int n = std::max(static_cast<int>(d * 3.0f + 0.5f), 1);
  return static_cast<float>(n) / 3.0f;
}

// ---- construction --------------------------------------------------------------------------------

ShootoutGame::ShootoutGame() {
  autoAdvanceHole = 0;
  modeId = 4;
  eventCourse = 0;
  allowMulligans = 0;
  playoff = playoffDecided = 0;
  SeatHoleGamePlayers(*this);
  if (playerGroup)
    for (GolfPlayer *p : playerGroup->players)
      if (p) GolferRecord::FreeScoreHandles(&p->record);
  chipOffGroup = new (std::nothrow) PlayerGroup(kGroupPlayers);
  // The value 1 means that no particular machine leads, and IsGameHost then asks the base class.
  hostPlayerId = 1;
  pendingLeaver = pendingLeaver2 = -1;
  minPlayers = 2;
}

ShootoutGame::~ShootoutGame() {
  delete chipOffGroup;
  chipOffGroup = nullptr;
}

// ---- small questions ----------------------------------------------------------------------------------

uint16_t ShootoutGame::InPlayCount() const { return playerGroup ? playerGroup->CountActivePlayers() : 0; }

bool ShootoutGame::SelectedInPlay() const {
  if (playerGroup)
    for (GolfPlayer *p : playerGroup->players)
      if (InPlay(p) && (p->record.flags & kGolferSelected)) return true;
  return false;
}

// Draws a seat at random among the players in play, but refuses while a selected golfer is still
// in play. IsHoleComplete relies on that refusal to choose between a played chip-off and a draw.
bool ShootoutGame::PickRandomPlayer(uint16_t *seat) {
  if (SelectedInPlay() || !playerGroup) return false;
  const uint16_t n = InPlayCount();
  if (n == 0) return false;
  int k = Rand15() % n;
  for (uint16_t i = 0; i < kGroupPlayers; ++i)
    if (InPlay(playerGroup->players[i]) && k-- == 0) {
      // k falls only on seats in play, because the && stops before k-- on the others. With seats
      // 0, 2 and 3 in play and k = 1, seat 0 brings k to 0 and seat 2 is drawn.
      if (seat) *seat = i;
      return true;
    }
  return false;
}

bool ShootoutGame::IsGameHost() {
  if (!IsNetworkGame()) return true;
  if (hostPlayerId != 1) return LocalNetId() == hostPlayerId;
  return GameModeBase::IsGameHost();
}

// ---- the chip-off ------------------------------------------------------------------------------------

void ShootoutGame::EndChipOff() {
  chipOffShotsLeft = 0;
  chipOffState = 0;
  if (playerGroup && chipOffGroup) playerGroup->CopyFrom(*chipOffGroup);
  if (playerGroup)
    for (GolfPlayer *p : playerGroup->players)
      if (p) p->record.flags &= ~kGolferSafeInChipOff;
}

// With `keep` the group is saved here. A caller that has already marked the safe golfers passes
// false, since it saved the group before marking them and saving now would keep the marks.
void ShootoutGame::StartChipOff(bool keep) {
  chipOffShotsLeft = InPlayCount();
  chipOffState = 1;
  if (keep && chipOffGroup && playerGroup) chipOffGroup->CopyFrom(*playerGroup);
  PostGolfMessage(kGolfShootoutChipOff, 0);
}

// Returns true in either case, so IsHoleComplete can pass the result on as its decision. Without
// apply nobody is marked, the order stays as it is and `leader` gets kNoPlayer.
bool ShootoutGame::Eliminate(uint16_t seat, uint16_t *leader, uint32_t apply) {
  GolfPlayer *p = playerGroup->players[seat];
  if (apply) {
    p->record.flags |= kGolferOutOfPlay;
    // Ordering follows the mark, so NextToPlay below works on the group without the golfer who
    // went out.
    playerGroup->OrderByScore();
  }
  lastEliminated = p;
  if (leader) *leader = apply ? playerGroup->NextToPlay() : kNoPlayer;
  return true;
}

bool ShootoutGame::ChipInHazard(const GolfPlayer *p) const {
  const BallState &ball = p->record.ballAnim.ball;
  // The surface codes sit in the high four bits, so a surface type of 3 becomes 0x30 before it is
  // compared.
  const auto lie = static_cast<uint8_t>(ball.surfaceType << 4);
  if ((lie == kSurfWater && gWaterBehaviour) || lie == gHoleWaterCode) return true;
  // A special code of 0 means the hole has none; without the test a ball on surface type 0 would
  // match it.
  if (lie == kSurfCartpath || lie == kSurfESH || lie == kSurfOB || (gHoleSpecialCode != 0 && lie == gHoleSpecialCode))
    return true;
  // The ground under the ball is looked up as well, since the out-of-bounds codes of the hole are
  // compared with the terrain and not with the ball's lie. The mask drops the detail in the low
  // four bits.
  const uint8_t under = TerrainSurfaceDetailAt(ball.position.x, ball.position.y) & 0xF0;
  return under == kSurfOB || under == gHoleOBCode1 || under == gHoleOBCode2;
}

// Flags every player in play at the greatest distance from the pin and returns false, or returns
// true with no flag set when all are level. Distances are compared after rounding, so balls at
// 12.0 and 12.4 yards both count as 12 and tie.
bool ShootoutGame::FindChipOffLoser(uint32_t (&flags)[4]) {
  Vec3 pin;
  GetPinPosition(&pin);
  float distance[kGroupPlayers] = {};
  for (uint32_t &f : flags) f = 0;
  float first = -1.0f, largest = 0.0f;
  bool same = true;
  for (int i = 0; i < kGroupPlayers; ++i) {
    GolfPlayer *p = playerGroup->players[i];
    if (!InPlay(p)) continue;
    // A holed ball keeps distance 0, which is below the 1/36 that rounding gives at the least, so
    // it beats any ball still out.
    if (!Holed(p)) {
      const Vec3 d = Vec3Subtract(p->record.ballAnim.ball.position, pin);
      const float square = d.x * d.x + d.y * d.y + d.z * d.z;
      distance[i] = RoundDistanceForDisplay(square > 0.0f ? std::sqrt(square) : 0.0f);
    }
    if (first < 0.0f)
      first = distance[i];
    else if (distance[i] != first)
      same = false;
    if (distance[i] > largest) largest = distance[i];
  }
  if (same) return true;
  for (int i = 0; i < kGroupPlayers; ++i)
    if (InPlay(playerGroup->players[i]) && distance[i] == largest) flags[i] = 1;
  return false;
}

// Tries random points around the pin until one lies on acceptable ground. Fairway is taken at
// once, and the demands fall as the tries go on, so the search ends by try 102 at the latest.
void ShootoutGame::FindChipOffSpot(Vec3 *point) {
  Vec3 pin;
  GetPinPosition(&pin);
  int tee = gCurrentPlayer ? gCurrentPlayer->record.tee : 0;
  if (tee >= kHoleTees) tee = kHoleTees - 1;
  int32_t cell = 0;
  if (const auto *h = static_cast<const HoleHeader *>(JW_MemLockHandle(gHoleHeader))) {
    // The cell gives the side of the pin from which to chip: the tee on a par 3, the tee's aim
    // point on other holes. If the header can't be locked, cell 0 is used.
    cell = CurrentPar(*this) == 3 ? h->tees[tee] : h->teeAims[tee];
    JW_MemUnlockHandle(gHoleHeader);
  }
  Vec3 reference;
  CellCenterPoint(cell, reference);
  const int32_t heading = HeadingBetween(pin, reference);
  bool haveRough = false;
  Vec3 rough;
  for (int t = 1;; ++t) {
    // Rough is kept as a reserve and used from try 36 on, when 35 tries have found no better
    // ground. Rough found later is taken at the start of the next try.
    if (haveRough && t > 35) {
      *point = rough;
      return;
    }
    float radius = 5.0f;
    // The radius is 40 to 59 for tries 1 to 36, 50 up to try 51, 20 up to try 81 and 5 after that.
    if (t - 1 <= 35)
      radius = static_cast<float>(40 + Rand15() % 20);
    else if (t - 1 <= 50)
      radius = 50.0f;
    else if (t - 1 <= 80)
      radius = 20.0f;
    // The random part runs from -2560 to 2559, so points spread evenly to both sides of the
    // heading.
    const int32_t angle = heading + Rand15() % 5120 - 2560;
    int32_t s = 0, c = 0;
    MATH_sincos(angle, &s, &c);
    // Heading h points along (-sin h, -cos h) on the ground.
    Vec3 spot{pin.x - static_cast<float>(s) / 65536.0f * radius, pin.y - static_cast<float>(c) / 65536.0f * radius, 0.0f};
    spot.z = TerrainHeightAt(spot.x, spot.y);
    const uint8_t surface = TerrainSurfaceAt(spot.x, spot.y);
    // Sand and bunkers are accepted from try 51, green and fringe from try 81, and other surfaces
    // from try 101.
    bool take = t > 100;
    if (surface == kSurfFairway)
      take = true;
    else if (surface == kSurfSand || surface == kSurfBunker)
      take = take || t > 50;
    else if (surface == kSurfRough) {
      haveRough = true;
      rough = spot;
      take = false;
    } else if (surface == kSurfGreen || surface == kSurfFringe)
      take = take || t > 80;
    if (take) {
      *point = spot;
      return;
    }
  }
}

// Puts every player in play at the same point. The ball, the player's position and his drop
// reference are all set, so that none of them still refers to the place where the hole was
// finished.
void ShootoutGame::PlaceChipOffBalls(const Vec3 &point) {
  if (!playerGroup) return;
  int first = -1;
  for (int i = 0; i < kGroupPlayers; ++i) {
    GolfPlayer *p = playerGroup->players[i];
    GolferRecord::FreeStrokeTable(&p->record);
    if (!InPlay(p)) continue;
    if (first < 0) first = i;
    BallState &ball = p->record.ballAnim.ball;
    ball.ResetMotionFlags();
    p->ResetBall();
    ball.SetPosition(point);
    p->record.position = point;
    p->dropReference = point;
  }
  // The current player becomes the seat before the first one in play: first seat 2 gives 1, while
  // seat 0, or nobody in play, gives the last seat.
  courseSelection.currentPlayer = static_cast<uint16_t>(first <= 0 ? kGroupPlayers - 1 : first - 1);
  Vec3 pin;
  GetPinPosition(&pin);
  if (gPlaceMainViewAtTee) gPlaceMainViewAtTee(point, pin);
}

// ---- the elimination decision -------------------------------------------------------------------------------

bool ShootoutGame::IsHoleComplete(uint16_t *leader, uint32_t *flag, uint32_t apply) {
  if (flag) *flag = 0;
  if (!playerGroup) return false;
  const uint16_t current = IndexOfPlayer(gCurrentPlayer);

  // The shot clock is checked before anything else: the current player goes out on his fifth
  // infraction, even during a chip-off, which is then ended first.
  if (current < kGroupPlayers && GetShotClockInfractions(current) >= kShotClockOut) {
    if (apply && chipOffState) EndChipOff();
    return Eliminate(current, leader, apply);
  }

  if (chipOffState) {
    if (apply && chipOffShotsLeft > 0) --chipOffShotsLeft;
    // Both forms ask whether shots remain after this one. With 2 left, apply has already brought
    // the count to 1 and 1 > 0 holds; without apply 2 > 1 holds. With 1 left both fail and the
    // chip-off is judged.
    if (apply ? chipOffShotsLeft > 0 : chipOffShotsLeft > 1) {
      // Before the last shot only a chip into a hazard decides anything, and it puts the player
      // out at once.
      if (current >= kGroupPlayers || !ChipInHazard(playerGroup->players[current])) return false;
      if (apply) EndChipOff();
      return Eliminate(current, leader, apply);
    }
    uint32_t far[kGroupPlayers];
    // Everybody is level, so the same players all chip again from a new spot.
    if (FindChipOffLoser(far)) {
      if (apply) {
        chipOffShotsLeft = InPlayCount();
        ShowTimedGameMessage(kMessageChipOffAgain, "");
        PostGolfMessage(kGolfShootoutChipOff, 0);
      }
      return false;
    }
    int farthest = 0, loser = -1;
    for (int i = 0; i < kGroupPlayers; ++i)
      if (far[i]) {
        ++farthest;
        loser = i;
      }
    if (farthest == 1) {
      // The saved group goes back before the loser is marked; in the other order the copy would
      // overwrite his mark.
      if (apply) EndChipOff();
      return Eliminate(static_cast<uint16_t>(loser), leader, apply);
    }
    // Several are level at the farthest distance, so the nearer ones are safe and sit out. With
    // distances 3, 8, 8 and 5, seats 1 and 2 chip again while seats 0 and 3 wait.
    for (int i = 0; i < kGroupPlayers; ++i) {
      GolfPlayer *p = playerGroup->players[i];
      if (!InPlay(p) || far[i]) continue;
      if (apply) p->record.flags |= kGolferOutOfPlay | kGolferSafeInChipOff;
      lastEliminated = p;
    }
    if (leader) *leader = kChipOffCalled;
    if (apply) {
      playerGroup->OrderByScore();
      chipOffShotsLeft = InPlayCount();
      ShowTimedGameMessage(kMessageChipOffAgain, "");
      PostGolfMessage(kGolfShootoutChipOff, 0);
    }
    return false;
  }

  // Normal play.
  uint32_t score[kGroupPlayers] = {};
  bool anyHoled = false;
  for (int i = 0; i < kGroupPlayers; ++i) {
    GolfPlayer *p = playerGroup->players[i];
    if (!InPlay(p)) continue;
    score[i] = HoleScore(*this, i);
    anyHoled = anyHoled || Holed(p);
  }
  // Until a ball is holed there is no final score to measure the others against.
  if (!anyHoled) return false;
  uint32_t best = kNoScore;
  int lead = -1;
  for (int i = 0; i < kGroupPlayers; ++i) {
    GolfPlayer *p = playerGroup->players[i];
    // At an equal score a holed ball takes the lead, since an open player's score only counts if
    // he holes his next stroke.
    if (InPlay(p) && (score[i] < best || (score[i] == best && Holed(p)))) {
      best = score[i];
      lead = i;
    }
  }
  bool finished = false;
  if (lead >= 0 && Holed(playerGroup->players[lead])) {
    if (leader) *leader = static_cast<uint16_t>(lead);
    finished = true;
    for (GolfPlayer *p : playerGroup->players) finished = finished && (!InPlay(p) || Holed(p));
  }
  uint32_t worst = 0;
  int worstSeat = -1;
  bool tied = false;
  for (int i = 0; i < kGroupPlayers; ++i) {
    if (!InPlay(playerGroup->players[i])) continue;
    // A new worst score clears the tie: for 5, 5, 6 the second 5 sets it and the 6 takes it back,
    // so only seat 2 is worst.
    if (worstSeat < 0 || score[i] > worst) {
      worst = score[i];
      worstSeat = i;
      tied = false;
    } else if (score[i] == worst) {
      tied = true;
    }
  }

  if (finished) {
    // Either all are level or at least two share the worst score, so the scores alone can't name
    // one loser.
    if (worst == best || tied) {
      if (leader) *leader = kChipOffCalled;
      if (!apply) return false;
      const bool everybody = worst == best;
      if (!everybody) {
        // The group is saved before the safe golfers are marked. With 4, 5, 5 and 3, seats 0 and 3
        // are marked and seats 1 and 2 chip.
        chipOffGroup->CopyFrom(*playerGroup);
        for (int i = 0; i < kGroupPlayers; ++i) {
          GolfPlayer *p = playerGroup->players[i];
          if (InPlay(p) && score[i] != worst) p->record.flags |= kGolferOutOfPlay | kGolferSafeInChipOff;
        }
        playerGroup->OrderByScore();
      }
      ShowTimedGameMessage(kMessageChipOffCalled, "");
      uint16_t picked = kNoPlayer;
      // Only the tied players are in play now. If a selected golfer is among them the draw is
      // refused and they chip; otherwise one of them is drawn to go out with no shots played.
      if (!PickRandomPlayer(&picked)) {
        StartChipOff(everybody);
        return false;
      }
      // The copy is put back only if it was saved above; when all were level chipOffGroup still
      // holds older data.
      if (!everybody) EndChipOff();
      return Eliminate(picked, leader, apply);
    }
    return Eliminate(static_cast<uint16_t>(worstSeat), leader, apply);
  }

  // One golfer still out while the others have holed: out at once when he
  // can no longer beat the worst holed score.
  int open = -1, openCount = 0;
  uint32_t worstHoled = 0;
  for (int i = 0; i < kGroupPlayers; ++i) {
    GolfPlayer *p = playerGroup->players[i];
    if (!InPlay(p)) continue;
    if (Holed(p)) {
      if (score[i] > worstHoled) worstHoled = score[i];
    } else {
      ++openCount;
      open = i;
    }
  }
  // With a worst holed score of 5, a golfer who has played 5 strokes scores 6 at best and is out.
  // After 4 strokes he can still reach 5 and plays on.
  if (openCount == 1 && score[open] > worstHoled) return Eliminate(static_cast<uint16_t>(open), leader, apply);
  return false;
}

// Asks whether the game would be settled if the current player holed this stroke. With two players
// left, it adds a stroke, marks the ball as holed, runs IsHoleComplete without apply, then
// restores strokes, putts and cup state.
int ShootoutGame::IsGameDecidingShot() {
  GolfPlayer *p = gCurrentPlayer;
  if (!p || !playerGroup || InPlayCount() != 2) return 0;
  const CourseSelection &cs = courseSelection;
  uint32_t strokes = 0, putts = 0;
  p->record.GetHoleStrokes(cs.currentRound, cs.currentHole, &strokes, &putts);
  const uint8_t inCup = p->record.ballAnim.ball.inCup;
  p->record.SetHoleStrokes(cs.currentRound, cs.currentHole, strokes + 1, putts);
  p->record.ballAnim.ball.inCup = 1;
  uint16_t leader = kNoPlayer;
  uint32_t flag = 0;
  const bool decides = IsHoleComplete(&leader, &flag, 0);
  p->record.SetHoleStrokes(cs.currentRound, cs.currentHole, strokes, putts);
  p->record.ballAnim.ball.inCup = inCup;
  return decides ? 1 : 0;
}

// ---- turns, holes, standings ---------------------------------------------------------------------------

void ShootoutGame::AdvanceTurn() {
  if (highlightPlayback) {
    GameModeBase::AdvanceTurn();
    return;
  }
  GolfFlowCall(FlowCall::kStopAmbientLoops);
  GolfFlowCall(FlowCall::kResetSoundLoadFailures);
  GolfFlowCall(FlowCall::kCreateGameSounds);
  if (gCurrentPlayer) gCurrentPlayer->SyncPositionFromBall();
  uint16_t leader = kNoPlayer;
  uint32_t flag = 0;
  // A golfer is out, so the order is made afresh and the code goes on to the next hole; otherwise
  // the next player's turn begins and the function ends.
  if (IsHoleComplete(&leader, &flag, 1)) {
    playerGroup->OrderByScore();
    courseSelection.SetCurrentPlayerIndex(playerGroup->NextToPlay());
  } else if (playerGroup->ChooseNextPlayerWithinLimit(&leader) && leader < kNoPlayer) {
    BeginPlayerTurn(leader);
    return;
  }
  // A chip-off goes on through its own messages.
  if (chipOffState) return;
  uint32_t found = 0;
  if (const uint16_t error = StartNextHole(&found); error != 0) {
    JW_ReportError(static_cast<JW_Error>(error), true);
    return;
  }
  // No hole was found and no error occurred, so the round is over.
  if (found == 0) PostGolfMessage(kGolfRoundDone, 0);
}

bool ShootoutGame::ChooseNextPlayer(uint16_t *out) {
  // The base is asked first, as its answer may be that a chip-off has been called, which must
  // reach the caller unchanged.
  const bool chosen = GameModeBase::ChooseNextPlayer(out);
  if ((out && *out == kChipOffCalled) || !chipOffState || chipOffShotsLeft == 0) return chosen;
  const CourseSelection &cs = courseSelection;
  for (uint16_t i = 0; i < kGroupPlayers; ++i) {
    GolfPlayer *p = playerGroup->players[i];
    if (!InPlay(p)) continue;
    uint32_t strokes = 0;
    p->record.GetHoleStrokes(cs.currentRound, cs.currentHole, &strokes, nullptr);
    // In a chip-off each player has one shot, so the first seat in play with no stroke on the hole
    // is next. When all have played, there is no next player.
    if (strokes == 0) {
      if (out) *out = i;
      return true;
    }
  }
  if (out) *out = kNoPlayer;
  return false;
}

bool ShootoutGame::GetNextHole(uint16_t *round, uint16_t *hole) {
  const CourseSelection &cs = courseSelection;
  *round = cs.currentRound;
  *hole = cs.currentHole;
  // With first hole 3 and 3 holes, play covers 3, 4 and 5; on hole 5 the test 6 < 6 fails.
  if (uint32_t{cs.currentHole} + 1 < uint32_t{cs.firstHole} + cs.holeCount) {
    *hole = static_cast<uint16_t>(cs.currentHole + 1);
    return true;
  }
  // The flag is set before the standings are shown, because CloseGameDialog reads it to choose
  // between ending the game and going on.
  gameAborted = 1;
  OnHoleEnd();
  return false;
}

void ShootoutGame::OnHoleEnd() {
  GolfFlowCall(FlowCall::kLockInput, 0);
  // The standings get a seat only when a single player is left; -1 means that the game has no
  // winner yet.
  int32_t winner = -1;
  if (InPlayCount() == 1)
    for (int i = 0; i < kGroupPlayers; ++i)
      if (InPlay(playerGroup->players[i])) winner = i;
  ShowShootoutStandings(winner);
  GolfFlowCall(FlowCall::kLockInput, 1);
}

void ShootoutGame::ResumeAfterStandings() {
  if (SelectedInPlay()) {
    // A player who left during a chip-off is dealt with before play goes on; PlayerLeft takes him
    // from the queue.
    if (IsNetworkGame() && pendingLeaver >= 0)
      PostGolfMessage(kGolfPlayerDropped, pendingLeaver);
    else
      PostNextTurnMessage();
    return;
  }
  // Nobody of this machine is left: the remaining places are drawn.
  uint16_t seat = kNoPlayer;
  // Each call draws one golfer. With three left, the first call leaves two and shows standings
  // without a winner; the next leaves one, ends the game and names him.
  if (PickRandomPlayer(&seat)) playerGroup->players[seat]->record.flags |= kGolferOutOfPlay;
  const uint16_t n = InPlayCount();
  if (n >= 2) {
    ShowShootoutStandings(-1);
  } else if (n == 1) {
    gameAborted = 1;
    for (int i = 0; i < kGroupPlayers; ++i)
      if (InPlay(playerGroup->players[i])) ShowShootoutStandings(i);
  }
}

void ShootoutGame::FormatScore(uint16_t *playerIndex, char *out, size_t outSize) {
  if (!out || outSize == 0) return;
  out[0] = '\0';
  if (!playerIndex || *playerIndex >= kGroupPlayers || !playerGroup) return;
  const uint32_t flags = playerGroup->players[*playerIndex]->record.flags;
  // A golfer who is only sitting out a chip-off is also marked out of play, so the safe flag keeps
  // him from being shown as eliminated.
  if ((flags & kGolferOutOfPlay) && !(flags & kGolferSafeInChipOff)) std::snprintf(out, outSize, "Elim");
}

uint16_t ShootoutGame::RecordShotStatistics() {
  if (IsLocalPlayersTurn() && gCurrentPlayer && (gCurrentPlayer->record.flags & kGolferSelected)) CheckBestShot();
  return 0;
}

// This question also changes state during a chip-off, where it always answers 0. Before the first
// shot it renews the shot count; afterwards it moves the current player one seat back, as adding 3
// modulo 4 turns 2 into 1 and 0 into 3.
void ShootoutGame::IsHoleUnstarted(uint32_t *out) {
  const bool started = playerGroup && playerGroup->HasHoleStarted();
  if (out) *out = started ? 0 : 1;
  if (!chipOffState) return;
  if (!started)
    chipOffShotsLeft = InPlayCount();
  else
    courseSelection.currentPlayer = static_cast<uint16_t>((courseSelection.currentPlayer + 3) % 4);
  if (out) *out = 0;
}

void ShootoutGame::PrepareGame() {
  GameModeBase::PrepareGame();
  TeeLevelTwoFromLimit(*this);
}

// AddRosterOpponents counts only players in play, so those already out are taken off the target.
// With three entered and two in play the target is 3, which together with the one who is out makes
// four.
void ShootoutGame::AddRosterPlayer() {
  if (!playerGroup) return;
  // Every seat is filled: those already in the game count, in play or not.
  AddRosterOpponents(*this, kGroupPlayers - (playerGroup->CountEnteredPlayers() - InPlayCount()));
}

// One golfer goes out per hole, so n players need n - 1 holes. For four players the first hole is
// drawn from 0 to 14 and the last of the three is at most 16.
void ShootoutGame::SetupForPlayerCount(uint32_t n) {
  if (!IsNetworkGame() || n < 2 || n > kGroupPlayers) return;
  CourseSelection &cs = courseSelection;
  cs.roundCount = 1;
  cs.firstHole = cs.currentHole = static_cast<uint16_t>(Rand15() % (19 - n));
  cs.holeCount = static_cast<uint16_t>(n - 1);
}

void ShootoutGame::ResetRound() {
  GameModeBase::ResetRound();
  if (playerGroup)
    for (GolfPlayer *p : playerGroup->players)
      if (p) p->record.flags &= ~kGolferSafeInChipOff;
  chipOffState = 0;
  chipOffShotsLeft = 0;
}

// ---- the shoot-out's messages ----------------------------------------------------------------------------

void ShootoutGame::HandleGolfMessage(uint32_t id, intptr_t value) {
  if (highlightPlayback || !gameActive) {
    GameModeBase::HandleGolfMessage(id, value);
    return;
  }
  switch (id) {
    case kGolfPlayerDropped:
      if (!IsNetworkGame()) break;
      if (!gameAborted) PlayerLeft(static_cast<uint32_t>(value));
      return;
    case kGolfPlayerLeft:
      // A notice about this machine's own player is ignored.
      if (static_cast<uint32_t>(value) == LocalNetId()) return;
      if (IsNetworkGame()) {
        if (gGameComm.closeConnection) gGameComm.closeConnection(static_cast<uint32_t>(value));
        if (!gameAborted) PlayerLeft(static_cast<uint32_t>(value));
        return;
      }
      break;
    case kGolfShootoutChipOff:
      gGolfState = id;
      // On one machine the spot is found and used directly. In a network game the machines first
      // meet at a barrier, and the points are random, so only the host draws one and sends it.
      if (!IsNetworkGame()) {
        Vec3 spot;
        FindChipOffSpot(&spot);
        PlaceChipOffBalls(spot);
        PostGolfMessage(kGolfShootoutChipOffTurn, 0);
        return;
      }
      GolfFlowCall(FlowCall::kDetachScreen);
      barrierOpen_ = true;
      if (IsGameHost()) {
        // Old answers are cleared before the request goes out, or they could count towards this
        // barrier.
        playerGroup->ClearNetSyncValues();
        if (gGameComm.sendToAll) gGameComm.sendToAll(kGolfSyncRequest, kGolfShootoutChipOff);
        // The resend timer asks for the barrier's own state, so a machine
        // that answered before it got here is asked again.
        gSyncState = kGolfShootoutChipOff;
        playerGroup->SetNetSyncValue(LocalNetId(), kGolfShootoutChipOff);
        if (gGameComm.barrierTimer) gGameComm.barrierTimer(1);
      } else if (gGameComm.remoteTurnWatch) {
        gGameComm.remoteTurnWatch(1);
      }
      GolfFlowCall(FlowCall::kShowCursor);
      return;
    case kGolfSyncAck:
      // Outside the chip-off the base's barriers take the answers.
      if (!barrierOpen_) break;
      SyncAck(value);
      return;
    case kGolfShootoutSendSpot:
      gGolfState = id;
      if (IsGameHost()) {
        Vec3 spot;
        FindChipOffSpot(&spot);
        uint8_t message[kSpotMessageBytes];
        const uint32_t code = kGolfShootoutSpot;
        // The message is a 4-byte code followed by the point.
        std::memcpy(message, &code, 4);
        std::memcpy(message + 4, &spot, sizeof spot);
        if (gGameComm.sendGameData) gGameComm.sendGameData(message, sizeof message);
      }
      return;
    case kGolfShootoutSpot:
      gGolfState = id;
      TakeSpot(value);
      return;
    case kGolfShootoutChipOffTurn: {
      uint16_t next = 0;
      if (playerGroup->ChooseNextPlayerWithinLimit(&next) && next < kNoPlayer) {
        if (gameView) gameView->RestoreSavedPage();
        BeginPlayerTurn(next);
      }
      return;
    }
    default:
      break;
  }
  GameModeBase::HandleGolfMessage(id, value);
}

// The block belongs to this function: it is freed on every path except the one that hands it on to
// the base class.
void ShootoutGame::SyncAck(intptr_t value) {
  const void *block = reinterpret_cast<const void *>(value);
  if (!block || JW_MemGetPtrSize(block) < kSpotMessageBytes) {
    if (block) JW_MemFreePtr(const_cast<void *>(block));
    return;
  }
  const uint32_t sender = BlockWord(block, 0), state = BlockWord(block, kBlockPayload);
  if (state != kGolfShootoutChipOff) {
    // Another barrier's answer: the base handles the one it waits for.
    const int seat = playerGroup->FindByNetPlayerId(sender);
    if (seat >= 0) playerGroup->players[seat]->netWaitCount = 0;
    // The base gets the block whole, so it must not be freed or read here after the call.
    if (state == gGolfState) {
      GameModeBase::HandleGolfMessage(kGolfSyncAck, value);
      return;
    }
    JW_MemFreePtr(const_cast<void *>(block));
    return;
  }
  JW_MemFreePtr(const_cast<void *>(block));
  playerGroup->SetNetSyncValue(sender, kGolfShootoutChipOff);
  // The barrier stays open until every player's value matches. Then each machine closes its own,
  // but only the host goes on to send the spot.
  if (!playerGroup->AllNetSyncValuesEqual(kGolfShootoutChipOff)) return;
  GolfFlowCall(FlowCall::kMakeInGameScreenCurrent);
  if (IsGameHost()) PostGolfMessage(kGolfShootoutSendSpot, 0);
  barrierOpen_ = false;
  if (gGameComm.barrierTimer) gGameComm.barrierTimer(0);
}

void ShootoutGame::TakeSpot(intptr_t value) {
  void *block = reinterpret_cast<void *>(value);
  if (!block) return;
  const uint32_t size = JW_MemGetPtrSize(block);
  // The size is checked before any word is read. The point is then copied out, so the block can be
  // freed whether or not the spot is accepted.
  bool ok = size >= kBlockPayload + sizeof(Vec3);
  Vec3 spot{};
  if (ok) {
    const uint32_t sender = BlockWord(block, 0);
    std::memcpy(&spot, static_cast<const uint8_t *>(block) + kBlockPayload, sizeof spot);
    // Only the leading machine places the balls, and only on the hole.
    const uint32_t leading = hostPlayerId != 1 ? hostPlayerId : SessionHostId();
    const bool fromLeader = leading != 0 && sender == leading;
    // A spot is used only if it comes from the leading machine, has finite coordinates and lies
    // inside the terrain; otherwise no ball is moved and no turn begins.
    ok = fromLeader && std::isfinite(spot.x) && std::isfinite(spot.y) && std::isfinite(spot.z) &&
         TerrainIsInside(spot.x, spot.y);
  }
  JW_MemFreePtr(block);
  if (!ok) {
    DebugOutputText("Shootout: chip-off spot dropped\n");
    return;
  }
  PlaceChipOffBalls(spot);
  PostGolfMessage(kGolfShootoutChipOffTurn, 0);
  if (gGameComm.remoteTurnWatch) gGameComm.remoteTurnWatch(0);
}

// Removes a player who left the network game. One who was in play counts as this hole's
// elimination and the next hole starts; one who was already out changes nothing for the others.
void ShootoutGame::PlayerLeft(uint32_t id) {
  int seat = playerGroup->FindByNetPlayerId(id);
  if (seat >= 0) {
    GolferRecord &r = playerGroup->players[seat]->record;
    // A second notice for the same player stops here, so he isn't removed twice.
    if (r.flags & kGolferLeftGame) return;
    r.flags |= kGolferLeftGame;
    if (IsLocalPlayersTurn()) {
      if (gGameComm.sendToAll) gGameComm.sendToAll(kGolfPlayerLeft, id);
      const uint32_t state = gGolfState;
      if (state == kGolfTurnSync || state == kGolfAfterShotDone || state == kGolfStandingsClosed ||
          state == kGolfShootoutChipOff) {
        // The others may be waiting at a barrier for an answer that will not come, so one is made
        // up in his name. Word 0 is the sender and word 3, at byte 12, the state, the layout
        // SyncAck reads.
        auto *ack = static_cast<uint32_t *>(JW_MemAllocPtr(kSpotMessageBytes, 16));
        ack[0] = id;
        ack[3] = state;
        PostGolfMessage(kGolfSyncAck, reinterpret_cast<intptr_t>(ack));
      }
    }
    if (chipOffState && (r.flags & kGolferOutOfPlay)) {
      // Safe in this chip-off: his departure waits until it is over.
      if (pendingLeaver < 0)
        pendingLeaver = static_cast<int32_t>(id);
      else
        pendingLeaver2 = static_cast<int32_t>(id);
      playerGroup->DeactivatePlayer(seat);
      // The saved copy must lose him too, or EndChipOff would bring him back into the game.
      if (chipOffGroup) chipOffGroup->DeactivatePlayer(seat);
      return;
    }
  }
  if (pendingLeaver >= 0) {
    // A queued leaver comes first; his seat is no longer in use.
    seat = -1;
    for (int i = 0; i < kGroupPlayers && seat < 0; ++i)
      if (playerGroup->players[i]->netPlayerId == static_cast<uint32_t>(pendingLeaver)) seat = i;
    // Once the chip-off is over the queue moves up, and a second leaver gets a message of his own.
    if (!chipOffState) {
      pendingLeaver = pendingLeaver2;
      pendingLeaver2 = -1;
      if (pendingLeaver >= 0) PostGolfMessage(kGolfPlayerDropped, pendingLeaver);
    }
  }
  if (seat < 0) return;
  GolferRecord &r = playerGroup->players[seat]->record;
  if (InPlayCount() > 2 && playerGroup->players[seat]->netPlayerId == hostPlayerId) ++hostPlayerId;
  // Read before the seat is given up and the flags below change.
  const bool wasInPlay = !(r.flags & kGolferOutOfPlay);
  playerGroup->DeactivatePlayer(seat);
  r.flags |= kGolferLeftGame;
  if (!wasInPlay) return;
  if (chipOffState) {
    if (chipOffGroup) chipOffGroup->DeactivatePlayer(seat);
    EndChipOff();
  }
  // Set after EndChipOff, whose copy would otherwise overwrite it.
  r.flags |= kGolferOutOfPlay;
  playerGroup->OrderByScore();
  courseSelection.SetCurrentPlayerIndex(playerGroup->NextToPlay());
  uint32_t found = 0;
  const uint16_t error = StartNextHole(&found);
  if (found == 0 && error == 0) PostGolfMessage(kGolfRoundDone, 0);
}

// ---- saved data --------------------------------------------------------------------------------------------

uint16_t ShootoutGame::StreamModeData(int op, void *target) {
  const bool writing = op == JW_STREAM_FILE_WRITE || op == JW_STREAM_MEM_WRITE;
  uint8_t state[4] = {static_cast<uint8_t>(chipOffState), static_cast<uint8_t>(chipOffState >> 8),
                      static_cast<uint8_t>(chipOffState >> 16), static_cast<uint8_t>(chipOffState >> 24)};
  uint8_t shots[2] = {static_cast<uint8_t>(chipOffShotsLeft), static_cast<uint8_t>(chipOffShotsLeft >> 8)};
  if (!chipOffGroup) return writing ? JW_ERR_WRITE : JW_ERR_READ;
  if (writing) {
    if (!StreamModeBytes(op, target, state, 4)) return JW_ERR_WRITE;
    if (const int16_t e = chipOffGroup->Save(*static_cast<JW_FileHandle *>(target), 0)) return e;
    return StreamModeBytes(op, target, shots, 2) ? 0 : JW_ERR_WRITE;
  }
  if (!StreamModeBytes(op, target, state, 4)) return JW_ERR_READ;
  if (const int16_t e = chipOffGroup->Load(*static_cast<JW_FileHandle *>(target), 0)) return e;
  if (!StreamModeBytes(op, target, shots, 2)) return JW_ERR_READ;
  const uint32_t s = state[0] | state[1] << 8 | state[2] << 16 | static_cast<uint32_t>(state[3]) << 24;
  const uint32_t left = shots[0] | shots[1] << 8;
  // The state and the shots left steer the chip-off: values no writer
  // produces refuse the file.
  if (s > 1 || left > kGroupPlayers) return JW_ERR_UNKNOWN;
  // Both fields are set only after the check, so a refused file leaves them as they were.
  chipOffState = s;
  chipOffShotsLeft = static_cast<uint16_t>(left);
  return 0;
}

uint16_t ShootoutGame::SaveGame(JW_FileHandle file) { return SaveModeGame(*this, file); }

uint16_t ShootoutGame::LoadGame(JW_FileHandle file) { return LoadModeGame(*this, file); }
