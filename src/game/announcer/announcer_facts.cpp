// The facts the announcer's rules test: the game's state as they ask it,
// ball and pin, scores, the green and fairway around the ball, and the putt
// the golfer is about to hit.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "audio/sound_object.h"
#include "course/physics/ball_links.h"
#include "course/physics/ball_state.h"
#include "course/physics/play_codes.h"
#include "course/terrain.h"
#include "game/announcer/announcer.h"
#include "game/announcer/announcer_internal.h"
#include "game/computer/computer_golfer.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/modes/skins_game.h"
#include "game/records/golfer_record.h"
#include "game/records/golfer_roster.h"
#include "hud/shot/shot_meter.h"
#include "sys/golf_prefs.h"

namespace {

// Answers the questions the announcer's rules ask about the current game, golfer, ball and
// terrain. Nearly all the functions read the shared game globals afresh and keep nothing; without
// a game they give a fixed fallback such as 0, 1, par 4 or false. Stroke counts pass through one
// helper, which feeds the net scores, the skins comparison, the round totals and the streaks. The
// putt correction works differently: it launches copies of the ball through the shared aim, meter
// and planning globals, and has to put these back before it returns.
constexpr float kTwoPi = 6.28318530718f;
// A putt is stepped at most as long as any planned flight: a ball still
// rolling then is taken where it lies.
constexpr int kPuttSteps = kPlanFlightPasses;
// Each run sets the power for the next one, so the correction worked out after the sixth is not
// flown.
constexpr int kPuttSimulations = 6;
constexpr float kPuttStep = 0.025f;

// Both limits are needed: the array has kGroupPlayers slots, but only the first `count` belong to
// the group. The result can be null, so callers test it, as Active does.
GolfPlayer *Seat(int i) {
  GameModeBase *g = gCurrentGame;
  if (!g || !g->playerGroup || i < 0 || i >= kGroupPlayers || i >= g->playerGroup->count) return nullptr;
  return g->playerGroup->players[i];
}

bool Active(const GolfPlayer *p) {
  return p && (p->record.flags & kGolferInUse) && !(p->record.flags & kGolferOutOfPlay);
}

// The picked-up mark shares the word with the count and is masked off here; left in, it would be
// added to scores as if it were strokes. A result of 0 means no strokes are recorded, or the round
// or hole is out of range.
uint32_t HoleStrokesOf(GolfPlayer *p, int round, int hole) {
  uint32_t strokes = 0;
  if (p && round >= 0 && hole >= 0 && hole < 18) p->record.GetHoleStrokes(round, hole, &strokes, nullptr);
  return strokes & ~kPickedUp;
}

}  // namespace

uint16_t GameMode() { return gCurrentGame ? gCurrentGame->GetGameMode(0) : 0; }
bool CommentaryWanted() { return gGolfPrefs.GetGameSounds() && gGolfPrefs.GetCommentary(); }
bool ReplayFlag() { return gCurrentGame && gCurrentGame->highlightPlayback != 0; }

bool PlayoffOrDecidingStage() {
  GameModeBase *g = gCurrentGame;
  if (!g) return false;
  if (g->playoff) return true;
  return g->GetGameMode(0) == 4 && g->GetModeStatus() != 0;
}

// The roster test has to come first because the golfer index is used directly as an index into the
// table.
bool CurrentGolferHasVoiceFlag() {
  const GolfPlayer *p = gCurrentPlayer;
  if (!p || !IsRosterGolfer(p->record.golferIndex)) return false;
  // The voice flag is the built-in table's own: which set of recorded
  // reactions the golfer's look has.
  return BuiltInGolferTable().golferInfo[p->record.golferIndex].reactionVariant != 0;
}

bool GolferFlag20(const GolfPlayer *p) { return p && (p->record.flags & kGolferSelected); }
bool GolferFlag10(const GolfPlayer *p) { return p && (p->record.flags & kGolferRoster); }

int32_t CurrentHoleNumber() { return gCurrentGame ? gCurrentGame->GetCurrentHole() + 1 : 1; }
int32_t CurrentPar() { return gCurrentGame ? ScorecardPar(gCurrentGame->GetCurrentHole()) : 4; }

bool IsTournamentKind(uint16_t m) { return m == 2 || m == 6 || m == 7 || m == 12 || m == 13 || m == 14; }
bool IsMatchMode(uint16_t m) { return m == 8 || m == 9 || m == 10; }

// Hole numbers count from 0 and the current hole is included: first hole 9, nine holes and current
// hole 12 give 9 + 9 - 12 = 6. The result is held at 1 or more.
int32_t HolesLeftInRound() {
  if (!gCurrentGame) return 1;
  const CourseSelection &cs = gCurrentGame->courseSelection;
  return std::max(int32_t{cs.firstHole} + cs.holeCount - cs.currentHole, int32_t{1});
}

bool IsFirstHoleOfFirstRound() {
  if (!gCurrentGame) return false;
  const CourseSelection &cs = gCurrentGame->courseSelection;
  return cs.currentRound == 0 && cs.currentHole == cs.firstHole;
}

// Without a game HolesLeftInRound gives 1, so this is true; IsLastHoleOfLastRound tests for the
// game itself and is false then.
bool IsLastHoleOfRound() { return HolesLeftInRound() <= 1; }

bool IsLastHoleOfLastRound() {
  if (!gCurrentGame) return false;
  const CourseSelection &cs = gCurrentGame->courseSelection;
  return IsLastHoleOfRound() && cs.currentRound + 1 >= cs.roundCount;
}

// The code is the first two letters of the golfer's first swing file name. `out` needs room for
// three characters and is left untouched when the result is false. The casts to unsigned char
// matter, since the character functions are undefined for negative values.
bool NameCode(const GolfPlayer *p, char out[3]) {
  if (!p || !IsRosterGolfer(p->record.golferIndex)) return false;
  const SwingEntry *e = SwingEntryOf(BuiltInGolferTable(), p->record.golferIndex, 0, 0);
  if (!e || !std::isalpha(static_cast<unsigned char>(e->fileName[0])) ||
      !std::isalpha(static_cast<unsigned char>(e->fileName[1])))
    return false;
  out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(e->fileName[0])));
  out[1] = static_cast<char>(std::toupper(static_cast<unsigned char>(e->fileName[1])));
  out[2] = 0;
  return true;
}

// Without a game this is the origin, so a distance measured from it then says nothing about a pin.
Vec3 PinPosition() {
  Vec3 pin{};
  if (gCurrentGame) gCurrentGame->GetPinPosition(&pin);
  return pin;
}

float BallDistanceToPin(const Vec3 &ball) { return Vec3Length(Vec3Subtract(PinPosition(), ball)); }

int32_t StrokesOnHole(const GolfPlayer *p) {
  if (!gCurrentGame || !p) return 0;
  return static_cast<int32_t>(
      HoleStrokesOf(const_cast<GolfPlayer *>(p), gCurrentGame->GetCurrentRound(), gCurrentGame->GetCurrentHole()));
}

// Takes one off where the golfer gets a handicap stroke on this hole. A golfer who has not played
// yet stays at 0 instead of dropping to -1.
int32_t NetStrokesOnHole(GolfPlayer *p) {
  const int32_t s = StrokesOnHole(p);
  return s > 0 && p && gCurrentGame && p->GetsHandicapStroke(gCurrentGame->GetCurrentHole()) == 1 ? s - 1 : s;
}

bool BallHoled(const GolfPlayer *p) { return p && p->record.ballAnim.ball.inCup != 0; }

int32_t MatchStanding() {
  return gShotFactServices.holesUp && gCurrentPlayer ? gShotFactServices.holesUp(gCurrentPlayer) : 0;
}

// Compares net strokes, with one more added for a ball not yet in the cup and for the current
// player in either case. If the current player has holed out with 3 recorded and another with 4,
// both stand at 4 and the result is -1. A later, lower score clears an earlier tie.
int32_t SkinsWinner() {
  int32_t best = 0x7FFFFFFF, winner = -1;
  bool shared = false;
  for (int i = 0; i < kGroupPlayers; ++i) {
    GolfPlayer *p = Seat(i);
    if (!Active(p)) continue;
    int32_t n = NetStrokesOnHole(p);
    if (p == gCurrentPlayer && BallHoled(p)) ++n;
    if (!BallHoled(p)) ++n;
    if (n < best) {
      best = n;
      winner = i;
      shared = false;
    } else if (n == best) {
      shared = true;
    }
  }
  return shared ? -1 : winner;
}

// The cast gives null for any other kind of game, and for no game at all, so the pot is then 0.
int32_t SkinsAtStake() {
  auto *skins = dynamic_cast<SkinsGame *>(gCurrentGame);
  return skins ? skins->skinsInPot : 0;
}

// Holes without recorded strokes are skipped, not counted as under par. A 5 on a par 4 with a
// handicap stroke adds 5 - 4 - 1 = 0.
int32_t RoundTotal(GolfPlayer *p) {
  if (!p || !gCurrentGame) return 0;
  const CourseSelection &cs = gCurrentGame->courseSelection;
  int32_t total = 0;
  for (int h = cs.firstHole; h < cs.currentHole && h < 18; ++h) {
    const uint32_t s = HoleStrokesOf(p, cs.currentRound, h);
    if (s == 0) continue;
    total += static_cast<int32_t>(s) - ScorecardPar(h) - (p->GetsHandicapStroke(h) == 1 ? 1 : 0);
  }
  return total;
}

// Walks back from the hole before the current one and stops at the first different score or the
// first hole without strokes. With `toPar` -1 and earlier scores of 0, -1, -1 the result is 3,
// because this hole is counted without being checked.
int32_t StreakCount(GolfPlayer *p, int32_t toPar) {
  if (!p || !gCurrentGame) return 1;
  const CourseSelection &cs = gCurrentGame->courseSelection;
  int32_t n = 1;
  for (int h = cs.currentHole - 1; h >= cs.firstHole && h >= 0; --h) {
    const uint32_t s = HoleStrokesOf(p, cs.currentRound, h);
    if (s == 0) break;
    const int32_t score = static_cast<int32_t>(s) - ScorecardPar(h) - (p->GetsHandicapStroke(h) == 1 ? 1 : 0);
    if (score != toPar) break;
    ++n;
  }
  return n;
}

// The height is read from the terrain at the averaged point, not averaged itself. On a strongly
// curved green that point can lie off the putting surface. `out` is written only on success.
bool GreenCentre(Vec3 &out) {
  const TerrainHole &t = gTerrain;
  if (!t.cells || t.width <= 0 || t.depth <= 0) return false;
  double sx = 0, sy = 0;
  int64_t n = 0;
  for (int32_t r = 0; r < t.depth; ++r)
    for (int32_t c = 0; c < t.width; ++c) {
      const uint8_t code = t.cells[static_cast<size_t>(r) * static_cast<size_t>(t.width) + static_cast<size_t>(c)].surface & 0xF0;
      if (code != kSurfGreen && code != kSurfFringe) continue;
      Vec3 p;
      CellToWorldPoint(p, c, r);
      sx += p.x;
      sy += p.y;
      ++n;
    }
  if (n == 0) return false;
  out.x = static_cast<float>(sx / static_cast<double>(n)) - 0.5f;
  out.y = static_cast<float>(sy / static_cast<double>(n)) - 0.5f;
  out.z = TerrainHeightAt(out.x, out.y);
  return true;
}

// Only the unbroken run of fairway cells in the ball's own row is measured, so a bunker between
// two strips of fairway ends it.
int32_t FairwaySide(const Vec3 &ball) {
  const TerrainHole &t = gTerrain;
  if ((TerrainSurfaceAt(ball.x, ball.y) & 0xF0) != kSurfFairway || !t.cells || t.width <= 0) return 99;
  const int32_t c = static_cast<int32_t>(t.halfWidth - ball.x);
  const int32_t r = static_cast<int32_t>(t.halfDepth + ball.y);
  if (c < 0 || c >= t.width || r < 0 || r >= t.depth) return 99;
  auto fairway = [&](int32_t col) { return (CellSurfaceAt(col, r) & 0xF0) == kSurfFairway; };
  // The walk stops at the row's ends: a fairway running off the grid ends
  // there.
  int32_t lo = c, hi = c;
  while (lo > 0 && fairway(lo - 1)) --lo;
  while (hi + 1 < t.width && fairway(hi + 1)) ++hi;
  const float width = static_cast<float>(hi - lo + 1);
  // Columns grow as x falls: the high column end is the left as the golfer
  // looks down a hole that runs along +y.
  const float along = (static_cast<float>(hi - c) + 0.5f) / width;
  if (along < 0.25f) return 2;
  if (along > 0.75f) return 0;
  return 1;
}

// Negative sizes are raised to 0 before the cast; as unsigned numbers they would become huge and
// the loop would run past the cells.
bool HoleHasWater() {
  const TerrainHole &t = gTerrain;
  if (!t.cells) return false;
  const size_t n = static_cast<size_t>(std::max(t.width, 0)) * static_cast<size_t>(std::max(t.depth, 0));
  for (size_t i = 0; i < n; ++i)
    if (IsWaterSurface(t.cells[i].surface & 0xF0)) return true;
  return false;
}

bool WaterCountsAsGround() { return gWaterBehaviour == 0; }

// 0xFF means the hole names no extra water code. It has to be ruled out before masking, or it
// would turn into 0xF0 and match that surface.
bool IsWaterSurface(uint8_t code) {
  return code == kSurfWater || (gHoleWaterCode != 0xFF && code == (gHoleWaterCode & 0xF0));
}

bool IsOutOfBoundsSurface(uint8_t code) {
  return code == kSurfOB || (gHoleOBCode1 != 0xFF && code == (gHoleOBCode1 & 0xF0)) ||
         (gHoleOBCode2 != 0xFF && code == (gHoleOBCode2 & 0xF0));
}

// Only the lie's name is converted, so `name` must be passed in capitals. Comparing lengths first
// keeps a name from matching a longer one that starts with it, and strnlen stops at the buffer's
// end if a name fills it.
bool LieNameIs(uint8_t code, const char *name) {
  const char *lie = gSurfaceNames[(code >> 4) & 15];
  const size_t n = strnlen(lie, sizeof gSurfaceNames[0]);
  if (n != std::strlen(name)) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(lie[i])) != name[i]) return false;
  return true;
}

bool IsPineStraw(uint8_t code) { return LieNameIs(code, "PINE_STRAW") || LieNameIs(code, "PINE STRAW"); }

int32_t gPuttSimulations = 0;

// Finds how far the simulated putt ends to one side of the pin, as seen from the ball. The runs
// adjust power alone, so that the sideways miss is measured at about the right length. `angle` is
// written only when the result is true.
bool PuttAimCorrection(float &angle) {
  gPuttSimulations = 0;
  GolfPlayer *player = gCurrentPlayer;
  if (!player) return false;
  const BallState &ball = player->record.ballAnim.ball;
  const Vec3 pin = PinPosition();
  const float toPin = Vec3LengthXY(Vec3Subtract(pin, ball.position));
  if (!(toPin > 0.0f)) return false;
  // The simulations must leave the shot as the golfer set it up: the aim,
  // the meter, the planning flag and the flag of the ball's last flight.
  const Vec3 aim = gShotAimPoint, aimTarget = gAimTarget;
  const float aimDistance = gAimDistance;
  const uint32_t planning = gPlanningShot;
  const bool shown = gPowerMeter.shown;
  const int32_t touched = gBallReachedGreen;
  gPlanningShot = 1;
  gPowerMeter.shown = false;
  float power = gPowerMeter.targetPower;
  Vec3 rest = ball.position;
  bool simulated = false;
  for (int k = 0; k < kPuttSimulations; ++k) {
    BallState b = ball;
    b.CopyContacts(ball);
    // The launch can move the aim target, so each run starts again from the golfer's own.
    gAimTarget = aimTarget;
    b.keepAim = 1;
    b.Launch(0, 0, 0, power, 0.0f);
    b.BeginFlight();
    for (int step = 0; step < kPuttSteps && b.IsInFlight(); ++step) b.Step(kPuttStep);
    rest = b.position;
    ++gPuttSimulations;
    const float rolled = Vec3LengthXY(Vec3Subtract(rest, ball.position));
    simulated = true;
    // A putt that does not roll gives no ratio to correct the power by.
    if (!(rolled > 0.01f)) break;
    const float ratio = toPin / rolled;
    if (ratio >= 0.9f && ratio <= 1.1f) break;
    // The squared ratio corrects more strongly than the ratio itself: a pin 10 away and a roll of
    // 8 give 1.25, and the power is multiplied by 1.5625.
    power *= ratio * ratio;
  }
  // The loop above is left only by its end or a break, so this restoring runs after every set of
  // simulations. A return added inside the loop would leave the golfer's aim and meter changed.
  gShotAimPoint = aim;
  gAimTarget = aimTarget;
  gAimDistance = aimDistance;
  gPlanningShot = planning;
  gPowerMeter.shown = shown;
  gBallReachedGreen = touched;
  if (!simulated) return false;
  const float toPinHeading = std::atan2(pin.y - ball.position.y, pin.x - ball.position.x);
  const float toRestHeading = std::atan2(rest.y - ball.position.y, rest.x - ball.position.x);
  // The difference is wrapped to 0..2 pi, so a small turn the other way comes out large: headings
  // of 0.1 to the pin and 0.3 to the rest give -0.2, returned as about 6.083.
  float a = toPinHeading - toRestHeading;
  while (a < 0.0f) a += kTwoPi;
  while (a >= kTwoPi) a -= kTwoPi;
  angle = a;
  return true;
}

// True when the remainder is below `in`: Draw(1, 4) succeeds on 0 out of 0..3. When `of` is 0 or
// less no random number is used up.
bool Draw(int32_t in, int32_t of) { return of > 0 && SoundRand31() % of < in; }
bool CoinToss() { return Draw(1, 2); }

int32_t BallTouchedGreen() { return gBallReachedGreen; }
