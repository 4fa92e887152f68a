// The lines during and after a shot. Both entry points run at the launch,
// once the whole flight is computed, so the outcome is known: the in-flight
// line waits for the ball to come down, the after-shot lines wait behind it
// for the playback to end.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "audio/commentary/commentary_queue.h"
#include "audio/sound_object.h"
#include "course/physics/ball_links.h"
#include "course/physics/ball_state.h"
#include "course/terrain.h"
#include "game/announcer/announcer.h"
#include "game/announcer/announcer_internal.h"
#include "game/computer/computer_golfer.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/modes/four_ball.h"
#include "game/modes/match_play.h"
#include "game/modes/shootout_game.h"
#include "game/records/golfer_record.h"
#include "hud/shot/shot_meter.h"

// Strokes the player led by when AnnounceStandingsLine last judged the field, 0 when tied or
// behind. It outlives the hole, which is how a new lead is told from a kept one.
int32_t gStandingsLeadMemory = 0;
AnnouncerLinks gAnnouncerLinks;

namespace {

GolfPlayer *Player() { return gCurrentPlayer; }
const BallState &Ball() { return gCurrentPlayer->record.ballAnim.ball; }
int32_t Strokes() { return StrokesOnHole(Player()); }
// Moves the type into the high four bits, where the kSurf codes and the masked link surfaces sit:
// type 3 becomes 0x30.
uint8_t Code(const BallState &b) { return static_cast<uint8_t>(b.surfaceType << 4); }
bool Sandy(uint8_t c) { return c == kSurfSand || c == kSurfBunker; }
bool Rough(uint8_t c) { return c == kSurfRough || c == kSurfHeavyRough; }
bool Short(uint8_t c) { return c == kSurfGreen || c == kSurfFringe || c == kSurfFairway; }
int32_t RecordYardsToPin(const BallState &b) { return static_cast<int32_t>(BallDistanceToPin(b.position)); }
int32_t PreShotYardsToPin() { return static_cast<int32_t>(BallDistanceToPin(Player()->record.position)); }
int32_t MovedYards(const BallState &b) {
  return static_cast<int32_t>(Vec3Length(Vec3Subtract(b.position, Player()->record.position)));
}
// The fairway a tee shot must stay within to be spoken of as a big one.
int32_t DriveReach() { return 36 * (5 * CurrentPar() - 15); }

int32_t SeatOf(const GolfPlayer *p) {
  GameModeBase *g = gCurrentGame;
  if (!g || !g->playerGroup) return -1;
  for (int i = 0; i < kGroupPlayers && i < g->playerGroup->count; ++i)
    if (g->playerGroup->players[i] == p) return i;
  return -1;
}

// True means a line was really queued. The after-shot functions pass this on as 1, and
// AnnounceShotLanding stops at the first 1.
bool Queue(ClipLine &line, uint32_t flags) {
  if (!line.built) return false;
  line.flags |= flags;
  QueueLine(line);
  return true;
}

// ---- the hole-out lines ----

bool MatchHoleOutLine(ClipLine &line) {
  GameModeBase *g = gCurrentGame;
  GolfPlayer *me = Player();
  // The game's own decision, asked as if this stroke were already in.
  BallState &ball = me->record.ballAnim.ball;
  // From here to the two restoring lines the golfer's record is false: holed, and a stroke more.
  // No return may come between, or the scorecard would keep the extra stroke; a lent foursomes
  // ball must go back as well.
  const uint8_t wasIn = ball.inCup;
  me->AddStroke(1, 0);
  ball.inCup = 1;
  // In foursomes the partner holds the pair's ball while the stroke is
  // looked at, as the game's own check after a shot does.
  auto *pairs = dynamic_cast<FoursomesGame *>(g);
  const int32_t checked = SeatOf(me);
  const bool lend = pairs && checked >= 0 && !g->highlightPlayback;
  if (lend) pairs->LendBallToPartner(static_cast<uint16_t>(checked));
  uint16_t winner = kNoPlayer;
  uint32_t halved = 0;
  const bool decided = g->IsHoleComplete(&winner, &halved, 0);
  if (lend) pairs->RestorePartnerBall(static_cast<uint16_t>(checked));
  ball.inCup = wasIn;
  me->AddStroke(-1, 0);
  if (!decided) return false;
  // Read after the stroke is taken back, so it lacks this hole; a hole not halved then moves it by
  // one. One up and winning gives 2, one up and losing gives 0.
  int32_t standing = MatchStanding();
  bool won = false;
  if (!halved) {
    const int32_t seat = SeatOf(me);
    const uint16_t mode = GameMode();
    won = winner == seat || ((mode == 9 || mode == 10) && seat >= 0 && winner == PairPartner(seat));
    standing += won ? 1 : -1;
  }
  const CourseSelection &cs = g->courseSelection;
  const int32_t lastHole = cs.firstHole + cs.holeCount - 1;
  // Holes left after this one: an 18-hole round from index 0, now on index 15, gives 17 - 15 = 2.
  const int32_t H = lastHole - cs.currentHole;
  const char *f = kCommentaryPuttFolder;
  char stem[16];
  if (standing == 0) {
    // Level lines are numbered two ways: a nine by holes left, a longer round by hole number from
    // the twelfth on, so index 11 gives "AM12A001".
    const bool nine = lastHole == 8 || cs.firstHole == 9;
    if (H == 0) {
      BuildLine(line, "AMAAA00", 2, f);
    } else if (nine && cs.currentHole != cs.firstHole) {
      std::snprintf(stem, sizeof stem, "AMR%dA001", static_cast<int>(H));
      BuildLine(line, stem, 0, f);
    } else if (!nine && cs.currentHole >= 11) {
      std::snprintf(stem, sizeof stem, "AM%dA001", static_cast<int>(cs.currentHole + 1));
      BuildLine(line, stem, 0, f);
    }
  }
  if (!line.built && GolferFlag20(me)) {
    // k caps the holes left for which a stem is asked. The lower test keeps to matches still open:
    // after a halved hole, 2 up with 5 to play gives "AMR5A021", while 2 up with 2 to play goes on
    // to "AMAAA021".
    const int32_t k = standing == 4 ? 8 : standing == -1 ? 6 : 7;
    if (won && standing >= -4 && standing <= 4) {
      std::snprintf(stem, sizeof stem, "AMAAY%02d1", static_cast<int>(standing));
      BuildLine(line, stem, 0, f);
    } else if (std::abs(standing) + 1 <= H && H <= k && standing >= -3 && standing <= 4) {
      std::snprintf(stem, sizeof stem, "AMR%dA%02d1", static_cast<int>(H), static_cast<int>(standing));
      BuildLine(line, stem, 0, f);
    } else if (std::abs(standing) <= 4) {
      if (standing == 0) {
        BuildLine(line, "AMAAA00", 2, f);
      } else {
        std::snprintf(stem, sizeof stem, "AMAAA%02d1", static_cast<int>(standing));
        BuildLine(line, stem, 0, f);
      }
    }
  }
  // A negative standing prints its minus as the sixth character of these stems, and an underscore
  // takes its place there: "AMAAY-11" becomes "AMAAY_11".
  if (line.built && line.name[5] == '-') line.name[5] = '_';
  return line.built;
}

bool SkinsHoleOutLines(ClipLine &first, ClipLine &second) {
  GameModeBase *g = gCurrentGame;
  GolfPlayer *me = Player();
  const int32_t winner = SkinsWinner(), stake = SkinsAtStake();
  const char *f = kCommentaryPuttFolder;
  if (winner == SeatOf(me) && GolferFlag20(me)) {
    if (me->record.club == kGolferPutter)
      BuildLine(first, stake == 1 ? "SSPWIN" : "SSPWINS", 3, f);
    else
      BuildLine(first, stake == 0 ? "SSCWIN" : "SSCWINS", 2, f);
  } else if (winner < 0) {
    // With no winner the tie line needs the others still in play to have holed out; otherwise one
    // of them could still take the hole.
    bool all = true;
    for (int i = 0; i < kGroupPlayers && g->playerGroup && i < g->playerGroup->count; ++i) {
      GolfPlayer *p = g->playerGroup->players[i];
      if (p && p != me && (p->record.flags & kGolferInUse) && !(p->record.flags & kGolferOutOfPlay) && !BallHoled(p))
        all = false;
    }
    if (all) BuildLine(first, "SSPTIE", 4, f);
  }
  if (!first.built) return false;
  const CourseSelection &cs = g->courseSelection;
  // The count includes this hole. The stake lines, spoken only behind a first line, come after 6
  // of 18 and after two thirds of the round: 12 of 18, or 6 of 9.
  const int32_t n = cs.holeCount, played = cs.currentHole - cs.firstHole + 1;
  if (n == 18 && played == 6)
    BuildLine(second, "SSPSTAK1", 0, f);
  else if (played == n - n / 3)
    BuildLine(second, "SSPSTAK2", 0, f);
  return true;
}

// Every earlier hole of the round at par or better.
bool EarlierHolesInPar(GolfPlayer *p) {
  const CourseSelection &cs = gCurrentGame->courseSelection;
  for (int h = cs.firstHole; h < cs.currentHole && h < 18; ++h) {
    uint32_t s = 0;
    p->record.GetHoleStrokes(cs.currentRound, h, &s, nullptr);
    // The picked-up mark shares the number with the strokes and must go before the comparison. A
    // hole with no strokes fails; 5 on a par 4 passes where a handicap stroke is given.
    s &= ~kPickedUp;
    if (s == 0 || static_cast<int32_t>(s) - (p->GetsHandicapStroke(h) == 1 ? 1 : 0) > ScorecardPar(h)) return false;
  }
  return true;
}

// With the hole's own score as below, "RA" means the golfer was already under par before this
// hole, "PU" that this hole brought it about: a hole of -1 gives "RA" at -3 and "PU" at -1. Over
// par yields null, so callers check for t <= 0 before printing the result.
const char *TotalSuffix(int32_t t, int32_t below) {
  if (t < below) return "RA";
  if (t < 0) return "PU";
  if (t == 0) return "GE";
  return nullptr;
}

bool ScoreHoleOutLines(ClipLine &first, ClipLine &second) {
  GolfPlayer *me = Player();
  // This stroke is not in the count yet, hence the 1; s is the net score to par and T the round's
  // total with it.
  const int32_t s = NetStrokesOnHole(me) + 1 - CurrentPar();
  const int32_t T = RoundTotal(me) + s, n = StreakCount(me, s), d = gCommentaryTurn.pinDistance;
  uint32_t putts = 0;
  me->GetHoleStrokes(nullptr, &putts);
  putts &= ~kPickedUp;
  const bool lastHole = IsLastHoleOfRound();
  const uint16_t mode = GameMode();
  const char *f = kCommentaryPuttFolder;
  char stem[16];
  // In whole numbers this passes from d = 7 (21) and fails at 6 (18). A long hole-out shuts out
  // the streak and score lines below, even when no draw succeeds.
  if (d * 3 >= 20) {
    if (s == -2 && T <= 0 && !lastHole) {
      std::snprintf(stem, sizeof stem, "APG2%s", TotalSuffix(T, -2));
      BuildLine(first, stem, 3, f);
    } else if (me->record.club == kGolferPutter && Draw(2, 3)) {
      BuildLine(first, "APGLNGP", 3, f);
    } else if (Draw(2, 3)) {
      BuildLine(first, "APGLONG", 2, f);
    }
  } else if ((s == -1 || s == 0) && n > 1 && n < 10 && Draw(3, 4)) {
    std::snprintf(stem, sizeof stem, s == -1 ? "APGBIRD%d" : "APGPAR%d", static_cast<int>(n));
    BuildLine(first, stem, 0, f);
  } else if (s == -2 || (s > -2 && CoinToss()) || IsFirstHoleOfFirstRound()) {
    const CourseSelection &cs = gCurrentGame->courseSelection;
    if (s == 1) {
      if (EarlierHolesInPar(me) && cs.currentHole != cs.firstHole)
        BuildLine(first, "APGBOGD", 3, f);
      else
        BuildLine(first, "APGBOG", 2, f);
    } else if (s == 0) {
      BuildLine(first, putts == 0 ? "APG0S" : "APG0R", putts == 0 ? 4 : 3, f);
    } else if (s <= -1) {
      const bool scoring = mode == 0 || mode == 2 || mode == 6 || mode == 7 || mode == 12 || mode == 13 || mode == 14;
      if (!lastHole && scoring) {
        if (s <= -3) {
          std::snprintf(stem, sizeof stem, "APG%d", static_cast<int>(-s));
          BuildLine(first, stem, 0, f);
        } else if (T <= 0) {
          std::snprintf(stem, sizeof stem, "APG%d%s", static_cast<int>(-s), TotalSuffix(T, s));
          BuildLine(first, stem, 3, f);
        }
      }
    }
  }
  // Independent of the first line, so both may be spoken: T = -3 gives "APGNOWU3". The range keeps
  // the stem to one digit and away from totals over par.
  if (mode == 2 && s < 0 && T >= -7 && T <= 0 && CoinToss()) {
    if (T == 0) {
      BuildLine(second, "APGNOWP", 2, f);
    } else {
      std::snprintf(stem, sizeof stem, "APGNOWU%d", static_cast<int>(-T));
      BuildLine(second, stem, 0, f);
    }
  }
  return first.built || second.built;
}

// The tournament's distance bucket and variant count for an approach that
// found the green: false when there is no such line.
bool ApproachBucket(int32_t par, int32_t S, int32_t D, int32_t F, int32_t &B, int32_t &C, bool &toStep4) {
  // D is inches and F whole feet; B is the lower end of the distance band in feet, C the number of
  // variants, 0 for none. Par 4, S = 2, F = 12 gives B = 10 and C = 2, which the caller writes as
  // "AG4210".
  C = 0;
  toStep4 = false;
  if (par == 3) {
    C = S == 1 ? 4 : S == 2 ? 2 : S == 3 ? 1 : 0;
    if (D <= 24) {
      B = 0;
      if (S == 1) C = 7;
      if (S == 2) C = 3;
    } else if (F < 5) {
      B = 2;
      if (S == 1) C = 4;
    } else if (F < 10) {
      B = 5;
    } else if (F < 20) {
      B = 10;
    } else if (F < 40) {
      B = 20;
      if (S == 2) toStep4 = true;
    } else {
      B = 40;
    }
  } else if (par == 4) {
    C = S <= 4 ? 2 : 0;
    if (F < 5) {
      B = 0;
    } else if (F < 10) {
      B = 5;
      if (S == 3 || S == 4) C = 1;
    } else if (F < 20) {
      B = 10;
      if (S == 4) C = 1;
    } else if (F < 35) {
      B = 20, C = 1;
    } else {
      B = 35, C = 1;
    }
  } else {
    C = S > 1 && S <= 5 ? 2 : 0;
    if (D <= 24) {
      B = 0;
      if (S == 1) C = 4;
      if (S == 2) C = 3;
    } else if (F < 5) {
      B = 2;
    } else if (F < 15) {
      B = 5;
    } else if (F < 35) {
      B = 15;
      if (S == 4 || S == 5) C = 1;
    } else {
      B = 35;
      if (S == 3 || S == 4) C = 1;
    }
  }
  return C > 0 && !toStep4;
}

}  // namespace

// Speaks the in-flight line: the branches are tried in order and the first whose test holds
// decides, even if it builds nothing. The water, out-of-bounds and sand tests need the first
// landing and the resting surface to agree, so a ball that bounces into or out of trouble does not
// get their lines. Putts, replays and modes 1 and 11 stay silent.
void AnnounceShotResult(int32_t startLie, int32_t yards, int32_t club) {
  GameModeBase *g = gCurrentGame;
  const uint16_t mode = GameMode();
  if (!g || !gCurrentPlayer || mode == 11 || mode == 1 || !CommentaryWanted() || club == kGolferPutter || ReplayFlag())
    return;
  const uint8_t R = gAnnouncerLinks.restSurface ? gAnnouncerLinks.restSurface() & 0xF0 : 0;
  const uint8_t F = gAnnouncerLinks.firstLandingSurface ? gAnnouncerLinks.firstLandingSurface() & 0xF0 : 0;
  const uint8_t start = static_cast<uint8_t>(startLie & 0xF0);
  const int32_t S0 = Strokes();
  const char *f = kCommentaryInFlightFolder;
  ClipLine line;
  char stem[16];
  if (gPowerMeter.mishit && CoinToss()) {
    BuildLine(line, "FLUB", 6, f);
  } else if (IsWaterSurface(R) && IsWaterSurface(F) && !WaterCountsAsGround()) {
    BuildLine(line, "FWATR", 4, f);
  } else if (IsOutOfBoundsSurface(R) && IsOutOfBoundsSurface(F) && R != kSurfCartpath && R != kSurfESH &&
             !(gHoleSpecialCode != 0 && R == (gHoleSpecialCode & 0xF0))) {
    BuildLine(line, "FOB", 4, f);
  } else if (Sandy(R) && Sandy(F) && !IsPineStraw(R)) {
    BuildLine(line, "FSAND", 4, f);
  } else if (Rough(R) && Rough(F) && !BallTouchedGreen() && PreShotYardsToPin() > 350) {
    BuildLine(line, "FINRGH", 4, f);
  } else if (Rough(start) && yards > 80 && Short(R) && Short(F)) {
    BuildLine(line, "FOUTRGH", 4, f);
  } else if (!Short(R) && !Short(F) && !PlayoffOrDecidingStage()) {
    BuildLine(line, "FBAD", 6, f);
  } else if (start == kSurfTee && S0 == 0 && CurrentPar() != 3 && R == kSurfFairway && F == kSurfFairway &&
             BallDistanceToPin(Ball().position) < static_cast<float>(DriveReach())) {
    BuildLine(line, yards > 300 ? "FTEEBIG" : "FTEE", yards > 300 ? 7 : 8, f);
  } else if ((start == kSurfFairway || start == kSurfGreen || start == kSurfFringe) && S0 >= 1 && S0 <= 4) {
    if (club >= 1 && club <= 19 && CoinToss()) {
      // S0 counts the strokes before this one, so the stem carries the number of the shot itself:
      // S0 = 1 with club 8 gives "FIRON2". Clubs 1 and 16 to 19 come out as "FWEDGE".
      const char *kind = club == 2 || club == 3 || club == 6 || club == 9 || club == 11 ? "FWOOD"
                         : club < 4 || club > 15                                      ? "FWEDGE"
                                                                                      : "FIRON";
      std::snprintf(stem, sizeof stem, "%s%d", kind, static_cast<int>(S0 + 1));
      BuildLine(line, stem, 0, f);
    } else {
      std::snprintf(stem, sizeof stem, "FSHOT%d", static_cast<int>(S0 + 1));
      BuildLine(line, stem, 2, f);
    }
  }
  Queue(line, kSndWaitForLanding);
}

int32_t AnnounceShotLanding(const BallState &landing) {
  if (!gCurrentGame || !gCurrentPlayer || GameMode() == 11) return 0;
  // The start is read from the golfer's own ball, the outcome from landing. The calls below are a
  // ranking: lie, hole-out, approach, tee shot, and the first to queue a line ends it. A first
  // stroke holed gets nothing from the middle two and is left to the tee-shot line.
  const uint8_t start = Code(Ball());
  if (AnnounceLieLine(landing)) return 1;
  if (landing.inCup && AnnounceHoleOut(landing)) return 1;
  if (BallTouchedGreen() && start != kSurfGreen && AnnounceApproachResult(landing)) return 1;
  if (start == kSurfTee) return AnnounceTeeShotLine(landing);
  return 0;
}

int32_t AnnounceLieLine(const BallState &landing) {
  const uint16_t mode = GameMode();
  if (!gCurrentPlayer || !CommentaryWanted() || ReplayFlag() || mode == 1 || mode == 11) return 0;
  const uint8_t code = Code(landing);
  const char *f = kCommentaryTeeHazardFolder;
  ClipLine line;
  if (Sandy(code) && !IsPineStraw(code)) {
    if (Sandy(gCommentaryTurn.startLie & 0xF0)) {
      // From sand back into sand is spoken of from 40 yards up; a shorter one builds nothing, and
      // the 0 returned lets AnnounceShotLanding try its other lines.
      if (MovedYards(landing) >= 40) BuildLine(line, "SAND2SA", 4, f);
    } else if (Draw(1, 3)) {
      char stem[16];
      std::snprintf(stem, sizeof stem, "SAND%02d", static_cast<int>(std::clamp(CurrentHoleNumber(), 1, 18)));
      BuildLine(line, stem, 0, f);
    } else {
      BuildLine(line, "SAND", 5, f);
    }
  } else if (IsOutOfBoundsSurface(code)) {
    BuildLine(line, "OUT", 5, f);
  } else if (IsWaterSurface(code) && !WaterCountsAsGround()) {
    BuildLine(line, "WATER", 5, f);
  }
  return Queue(line, kSndHoldQueue) ? 1 : 0;
}

int32_t AnnounceHoleOut(const BallState &) {
  GameModeBase *g = gCurrentGame;
  const uint16_t mode = GameMode();
  // Strokes() does not count this stroke yet, so 0 means a hole in one, which AnnounceTeeShotLine
  // speaks on a par 3.
  if (!g || !gCurrentPlayer || mode == 11 || mode == 1 || PlayoffOrDecidingStage() || ReplayFlag() ||
      !CommentaryWanted() || Strokes() == 0)
    return 0;
  if (mode == 4) {
    auto *shootout = dynamic_cast<ShootoutGame *>(g);
    if (shootout && shootout->IsGameDecidingShot()) {
      // The win line may queue nothing, yet 1 is returned so that no approach or tee line follows
      // the deciding shot.
      AnnounceShootoutWin();
      return 1;
    }
    return 0;
  }
  ClipLine first, second;
  if (IsMatchMode(mode)) {
    MatchHoleOutLine(first);
  } else if (mode == 3) {
    SkinsHoleOutLines(first, second);
  } else {
    if (AnnounceStandingsLine()) return 1;
    ScoreHoleOutLines(first, second);
  }
  const bool queued = Queue(first, kSndHoldQueue);
  // Queue(second) stands first in the test because a true queued would otherwise cut it off and
  // lose the second line.
  return (Queue(second, kSndHoldQueue) || queued) ? 1 : 0;
}

int32_t AnnounceApproachResult(const BallState &landing) {
  GameModeBase *g = gCurrentGame;
  const uint16_t mode = GameMode();
  if (!g || !gCurrentPlayer || mode == 11 || mode == 1 || !CommentaryWanted() || landing.inCup || ReplayFlag() ||
      !BallTouchedGreen())
    return 0;
  const int32_t S = Strokes() + 1;
  // Yards to inches, then whole feet: 5.5 yards gives D = 198 and F = 16.
  const int32_t D = static_cast<int32_t>(BallDistanceToPin(landing.position) * 36.0f), F = D / 12;
  const char *f = kCommentaryPostPuttFolder;
  ClipLine line;
  char stem[16];
  if (Code(landing) != kSurfGreen) {
    BuildLine(line, "agroll", 5, f);
    return Queue(line, kSndHoldQueue) ? 1 : 0;
  }
  if (PlayoffOrDecidingStage()) return 0;
  const auto safe = [&] {
    std::snprintf(stem, sizeof stem, "agsafe%d", static_cast<int>(S));
    BuildLine(line, stem, 0, f);
  };
  if (mode != 2) {
    if (S <= 8 && F > 8 && Draw(1, 4)) safe();
    return Queue(line, kSndHoldQueue) ? 1 : 0;
  }
  const int32_t par = CurrentPar();
  const bool handicapStroke = gCurrentPlayer->GetsHandicapStroke(g->GetCurrentHole()) == 1;
  int32_t B = 0, C = 0;
  bool toStep4 = false;
  // These clips go by strokes actually taken, so a handicap stroke rules them out. CoinToss comes
  // last and is drawn only when a band was found; losing it falls through to the lines below.
  if (!handicapStroke && par >= 3 && par <= 5 && ApproachBucket(par, S, D, F, B, C, toStep4) && CoinToss()) {
    std::snprintf(stem, sizeof stem, "AG%d%d%02d", static_cast<int>(par), static_cast<int>(S), static_cast<int>(B));
    BuildLine(line, stem, C, f);
    return Queue(line, kSndHoldQueue) ? 1 : 0;
  }
  // Counts this shot, so k is how far under par the hole ends if the next putt drops. A par 4
  // reached in two, 30 inches away, gives under = 2, k = 1, E = 3 and the stem "ag103".
  const int32_t under = par - (NetStrokesOnHole(gCurrentPlayer) + 1);
  if (under >= 1 && under <= 3 && Draw(3, 4)) {
    const int32_t k = under - 1;
    int32_t E = 0;
    if (D <= 18) E = 1;
    else if (D <= 36) E = 3;
    else if (F >= 25 && F <= 50) E = 50;
    else if (F > 50) E = 99;
    if (E == 0) return 0;
    std::snprintf(stem, sizeof stem, "ag%d%02d", static_cast<int>(k), static_cast<int>(E));
    BuildLine(line, stem, k == 2 && E <= 3 ? 5 : 3, f);
  } else if (S <= 8 && CoinToss()) {
    safe();
  }
  return Queue(line, kSndHoldQueue) ? 1 : 0;
}

int32_t AnnounceTeeShotLine(const BallState &landing) {
  const uint16_t mode = GameMode();
  if (!gCurrentGame || !gCurrentPlayer || mode == 11) return 0;
  GolfPlayer *me = Player();
  const int32_t S = Strokes() + 1, par = CurrentPar();
  const int32_t L = MovedYards(landing), D0 = PreShotYardsToPin(), D1 = RecordYardsToPin(landing);
  const int32_t M = DriveReach();
  const uint8_t code = Code(landing);
  const char *f = kCommentaryTeeHazardFolder;
  ClipLine line;
  // Stands ahead of the commentary, replay and golfer-flag tests, so none of them holds it back.
  if (par == 3 && landing.inCup && S == 1) {
    BuildLine(line, "AT3ONE", 5, f);
    return Queue(line, kSndHoldQueue) ? 1 : 0;
  }
  if (!CommentaryWanted() || ReplayFlag() || mode == 1) return 0;
  if (AnnounceLieLine(landing)) return 1;
  if (!GolferFlag20(me)) {
    char nameCode[3];
    if (par > 3 && code == kSurfFairway && D1 < M && NameCode(me, nameCode)) {
      char stem[16];
      std::snprintf(stem, sizeof stem, "%s%s", nameCode, L < 290 ? "FAIR" : "FAR");
      BuildLine(line, stem, L < 290 ? 5 : 4, kCommentaryProsFolder);
    }
    return Queue(line, kSndHoldQueue) ? 1 : 0;
  }
  if (S != 1) return 0;
  if (par == 3) {
    if (code == kSurfGreen) {
      if (L > 10) BuildLine(line, "AT3GOT", 8, f);
    } else if (code != kSurfFringe && !IsOutOfBoundsSurface(code)) {
      if (L < D0 && D1 < 50) BuildLine(line, "AT3LOW", 4, f);
    }
  } else if ((par == 4 || par == 5) && code == kSurfFairway && D1 < M) {
    if (L >= 290)
      BuildLine(line, "AT4P280", 9, f);
    else if (Draw(1, 3))
      BuildLine(line, "AT4FAIR", 5, f);
    else if (par == 4 && !PlayoffOrDecidingStage())
      BuildLine(line, "AT4FAI4", 6, f);
    else if (par == 5)
      BuildLine(line, "AT4FAI5", 5, f);
  }
  return Queue(line, kSndHoldQueue) ? 1 : 0;
}

int32_t AnnounceStandingsLine() {
  GameModeBase *g = gCurrentGame;
  const uint16_t mode = GameMode();
  if (!g || !gCurrentPlayer) return 0;
  if ((mode != 2 && mode != 12 && mode != 13 && mode != 14) || PlayoffOrDecidingStage() || IsLastHoleOfLastRound() ||
      g->IsNetworkGame() || !CommentaryWanted() || ReplayFlag() || IsFirstHoleOfFirstRound())
    return 0;
  GolfPlayer *me = Player();
  const int32_t par = CurrentPar();
  // Projected totals: the field's total to par, this hole as it will stand.
  auto projected = [&](GolfPlayer *p) {
    TournamentPlace place;
    GetTournamentPlaceFacts(p, place);
    // The player's own stroke is not counted yet, nor the next one of a golfer still out, hence
    // the 1; a golfer already holed gets none. A total of -2 with 3 strokes so far on a par 4
    // gives -2 + 3 + 1 - 4 = -2.
    return place.total + StrokesOnHole(p) + (p == me || !BallHoled(p) ? 1 : 0) - par;
  };
  TournamentPlace mine;
  GetTournamentPlaceFacts(me, mine);
  if (mine.place <= 0) return 0;
  const int32_t total = projected(me);
  // The leader of the field as the place facts give it: the player himself
  // when first, else the total of the golfer placed just ahead of the first.
  const int32_t leader = mine.place == 1 ? mine.totalBehind : mine.totalAhead;
  int32_t best = leader, atBest = 0;
  bool otherBelowLeader = false;
  for (int i = 0; i < kGroupPlayers && g->playerGroup && i < g->playerGroup->count; ++i) {
    GolfPlayer *p = g->playerGroup->players[i];
    if (!p || p == me || !(p->record.flags & kGolferInUse) || (p->record.flags & kGolferOutOfPlay)) continue;
    // While another golfer of the group has the hole to finish, the standing is not settled; this
    // leaves the lead memory untouched.
    if (!BallHoled(p)) return 0;
    const int32_t t = projected(p);
    if (t < leader) otherBelowLeader = true;
    best = std::min(best, t);
  }
  for (int i = 0; i < kGroupPlayers && g->playerGroup && i < g->playerGroup->count; ++i) {
    GolfPlayer *p = g->playerGroup->players[i];
    if (p && p != me && (p->record.flags & kGolferInUse) && !(p->record.flags & kGolferOutOfPlay) && projected(p) == best)
      ++atBest;
  }
  // Counts who shares the lead besides its first holder, which picks the "SHTS" stem. When a group
  // member beat the field's leader, that member is in atBest and is taken off: two at -6 against a
  // leader at -5 give 1.
  const int32_t ties = otherBelowLeader ? std::max(atBest - 1, 0) : atBest;
  ClipLine line;
  const char *f = kCommentaryStandingsFolder;
  char stem[16];
  if (total < best) {
    const int32_t m = best - total;
    if (m <= 7 && Draw(3, 4)) {
      // A lead of 2 after 2 gives "AT1KEEP2", after 0 "ATSNEW", after 1 "AT1LEAD2". A lead that
      // shrinks to 1 builds nothing.
      if (gStandingsLeadMemory == m) {
        std::snprintf(stem, sizeof stem, "AT1KEEP%d", static_cast<int>(m));
        BuildLine(line, stem, 0, f);
      } else if (gStandingsLeadMemory == 0) {
        BuildLine(line, "ATSNEW", 4, f);
      } else if (m > 1) {
        std::snprintf(stem, sizeof stem, "AT1LEAD%d", static_cast<int>(m));
        BuildLine(line, stem, 0, f);
      }
    } else if (gStandingsLeadMemory >= 1 && m >= 1) {
      BuildLine(line, "ATSTOP", 1, f);
    }
    // Stored whether or not a line was built, so the next hole compares with the true margin.
    gStandingsLeadMemory = m;
  } else if (total == best) {
    BuildLine(line, "ATSTIE", 3, f);
    gStandingsLeadMemory = 0;
  } else {
    gStandingsLeadMemory = 0;
    const int32_t b = total - best;
    const int32_t strokes = StrokesOnHole(me) + 1;
    if (b >= 1 && b <= 3 && Draw(2, 3)) {
      // Closing in is mentioned only with a hole under par; once the draw is won, a worse hole
      // says nothing rather than trying the lines below.
      if (strokes < par) {
        std::snprintf(stem, sizeof stem, ties == 0 ? "AT1SHT%d" : "AT1SHTS%d", static_cast<int>(b));
        BuildLine(line, stem, 0, f);
      }
    } else if (strokes > par) {
      const CourseSelection &cs = g->courseSelection;
      // Holes still to play with this one: four rounds, round index 2 and hole index 9 give 36 - 9
      // = 27. Place 8 is then past 27 / 4 = 6 and below 26, so "ATSBACK" can be spoken.
      const int32_t left = (cs.roundCount - cs.currentRound) * 18 - cs.currentHole;
      const bool bogey = strokes == par + 1;
      const bool early = cs.currentRound == 0 && cs.currentHole - cs.firstHole < 2;
      if (bogey && !early && CoinToss())
        BuildLine(line, "ATSBOGY", 5, f);
      else if ((mine.place > 10 || mine.place > left / 4) && mine.place < left - 1)
        BuildLine(line, "ATSBACK", 5, f);
      else if (bogey)
        BuildLine(line, "ATSBOGY", 5, f);
    }
  }
  return Queue(line, kSndHoldQueue) ? 1 : 0;
}

int32_t AnnounceShootoutWin() {
  if (!GolferFlag20(Player()) || ReplayFlag() || !CommentaryWanted()) return 0;
  ClipLine line;
  BuildLine(line, kShootoutWinStem, 5, kCommentaryPostPuttFolder);
  return Queue(line, 0) ? 1 : 0;
}
