// The lines before a shot: on the tee the golfer, the match, the previous
// hole, the wind, the water or the hole; from the fairway and the rough the
// lie, the pin position or the distance; on the fringe the side of the pin;
// on the green what the putt is for and how it breaks. At most two lines a
// turn.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/commentary/commentary_queue.h"
#include "audio/sound_object.h"
#include "course/physics/ball_state.h"
#include "course/terrain.h"
#include "game/announcer/announcer.h"
#include "game/announcer/announcer_internal.h"
#include "game/computer/computer_golfer.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/records/golfer_record.h"
#include "game/records/golfer_roster.h"
#include "scene/view.h"

// Advanced on each tee shot by a sole tournament leader and tested modulo 5, so PTELEAD is built
// at counts 0, 5, 10 and so on. It drops back to 0 when a golfer reaches the same check without
// leading alone.
int32_t gTeeLeadCounter = 0;

// Answers true in every case, so a rule can end with "return BuildLine(...)" to claim the turn. A
// count above 0 asks MakeClipName for a variant; a count of 0 uses the name exactly as given.
bool BuildLine(ClipLine &line, const char *name, int32_t count, const char *folder, uint32_t flags) {
  line = ClipLine{};
  std::snprintf(line.name, sizeof line.name, "%s", name);
  // When no variant can be said the line is silent but still counts as built. It keeps its slot
  // and stops later rules from being tried, and QueueLine then drops it.
  if (count > 0) line.silent = MakeClipName(nullptr, count, line.name, sizeof line.name) == 0;
  line.folder = folder;
  line.flags = flags;
  line.built = true;
  return true;
}

// Adds to the queue without starting it, so callers can queue one or two lines and then call
// StartCommentary once.
void QueueLine(const ClipLine &line) {
  if (line.built && !line.silent) PlayCommentaryClip(0, line.name, line.folder, line.flags);
}

namespace {

// Angles in radians, compared with the aim correction in BreakLine.
constexpr float kTwoDegrees = 0.034906585f;
constexpr float kHalfDegree = 0.008726646f;
constexpr float kPi = 3.14159265359f;

GolfPlayer *Player() { return gCurrentPlayer; }
const BallState &Ball() { return gCurrentPlayer->record.ballAnim.ball; }
// Moves the surface type into the high nibble, the form of the kSurf codes it is compared with:
// type 3 becomes 0x30. The cast drops anything above the low four bits of the type.
uint8_t Lie() { return static_cast<uint8_t>(Ball().surfaceType << 4); }
// Yards, truncated: 60.9 counts as 60 and so fails a limit of 61.
int32_t Yards() { return static_cast<int32_t>(BallDistanceToPin(Ball().position)); }
// The distance is in yards, hence 36 inches each, truncated: 1.99 yards gives 71.
int32_t Inches() { return static_cast<int32_t>(BallDistanceToPin(Ball().position) * 36.0f); }
int32_t Strokes() { return StrokesOnHole(Player()); }

// The golfer's index in the group, or -1 without a game, a group or a seat. The skins and
// shoot-out rules compare it with the seat numbers they are given.
int32_t SeatOf(const GolfPlayer *p) {
  GameModeBase *g = gCurrentGame;
  if (!g || !g->playerGroup) return -1;
  for (int i = 0; i < kGroupPlayers && i < g->playerGroup->count; ++i)
    if (g->playerGroup->players[i] == p) return i;
  return -1;
}

// Stops at the first opponent still playing, so the count in others is complete only when the
// answer is true. With no opponents in play the answer is true and others is 0, which the caller
// has to rule out itself.
bool OthersAllHoled(int32_t &others) {
  others = 0;
  GameModeBase *g = gCurrentGame;
  if (!g || !g->playerGroup) return false;
  for (int i = 0; i < kGroupPlayers && i < g->playerGroup->count; ++i) {
    GolfPlayer *p = g->playerGroup->players[i];
    if (!p || p == gCurrentPlayer || !(p->record.flags & kGolferInUse) || (p->record.flags & kGolferOutOfPlay))
      continue;
    ++others;
    if (!BallHoled(p)) return false;
  }
  return true;
}

// ---- the course's own hole clips ----

// ---- the putting lines ----

bool MatchPuttLine(ClipLine &line) {
  GameModeBase *g = gCurrentGame;
  const int32_t outcome = GetMatchHoleStatus(g->GetCurrentRound(), g->GetCurrentHole());
  const int32_t standing = MatchStanding(), left = HolesLeftInRound(), in = Inches();
  const char *f = kCommentaryPuttFolder;
  if (outcome == 0) {
    // Missing would lose the match: two down with three left would become three down with two to
    // play. This goes before the distance stems because it matters more.
    if (standing == -(left - 1)) return BuildLine(line, "PMLOSE", 3, f);
    // Distance bands in inches: 1 to 5 feet, 10 to 20 feet, and 30 feet or more. A putt between
    // the bands, say 100 inches, takes the general stem.
    if (in >= 12 && in <= 60) return BuildLine(line, "PMHF05", 3, f);
    if (in >= 120 && in <= 240) return BuildLine(line, "PMHF20", 3, f);
    if (in >= 360) return BuildLine(line, "PMHF30", 3, f);
    return BuildLine(line, "PMHALF", 3, f);
  }
  // Any other status leaves the turn to the scoring and break lines.
  if (outcome != 1) return false;
  // Winning this hole ends the match when the new lead exceeds the holes remaining: two up with
  // three left gives 3 > 2.
  if (standing + 1 > left - 1) {
    if (in >= 36 && in <= 60) return BuildLine(line, "PMWM05", 3, f);
    return BuildLine(line, "PMWINM", 5, f);
  }
  // One down, so winning the hole squares the match.
  if (standing == -1) {
    if (in >= 12 && in <= 60) return BuildLine(line, "PMTM05", 2, f);
    if (in >= 360) return BuildLine(line, "PMTM30", 3, f);
    return BuildLine(line, "PMTIEM", 3, f);
  }
  if (in >= 12 && in <= 60) return BuildLine(line, "PMWH05", 3, f);
  if (in >= 120 && in <= 240) return BuildLine(line, "PMWH20", 3, f);
  if (in >= 360) return BuildLine(line, "PMWH30", 3, f);
  return BuildLine(line, "PMWINH", 3, f);
}

// Compares the golfer's score if this putt drops with the best score among the others in the
// group. It speaks only once they have all holed out, since until then their totals can still
// change.
bool OtherModesPuttLine(ClipLine &line) {
  int32_t others = 0;
  if (!OthersAllHoled(others) || others == 0) return false;
  GolfPlayer *me = Player();
  if (IsTournamentKind(GameMode())) {
    TournamentPlace place;
    GetTournamentPlaceFacts(me, place);
    // The golfer in first place gets no line about catching or passing the group; the caller goes
    // on to the scoring and break lines.
    if (place.place == 1) return false;
  }
  const int32_t par = CurrentPar();
  // The extra stroke is the putt about to be hit. With a round total of -2, three net strokes and
  // par 4, the result is -2 + 3 + 1 - 4 = -2.
  const int32_t mine = RoundTotal(me) + NetStrokesOnHole(me) + 1 - par;
  bool haveBest = false;
  int32_t best = 0;
  GameModeBase *g = gCurrentGame;
  for (int i = 0; i < kGroupPlayers && i < g->playerGroup->count; ++i) {
    GolfPlayer *p = g->playerGroup->players[i];
    if (!p || p == me || !(p->record.flags & kGolferInUse) || (p->record.flags & kGolferOutOfPlay)) continue;
    // No stroke is added here, because these golfers have finished the hole.
    const int32_t t = RoundTotal(p) + NetStrokesOnHole(p) - par;
    if (!haveBest || t < best) best = t, haveBest = true;
  }
  if (!haveBest) return false;
  if (mine < best) return BuildLine(line, "PTSPTOP", 5, kCommentaryPuttFolder);
  if (mine == best) return BuildLine(line, "PTSPTIE", 5, kCommentaryPuttFolder);
  return false;
}

// For mode 2 and putts of 25 to 249 inches. It works out the hole's score against par if the putt
// drops, then for eagles and birdies speaks only where the round's new total has a stem.
bool ScoringPuttLine(ClipLine &line) {
  const int32_t in = Inches();
  if (GameMode() != 2 || in < 25 || in > 249) return false;
  GolfPlayer *me = Player();
  // Score on the hole if this putt goes in: three net strokes on a par 5 give 3 + 1 - 5 = -1.
  const int32_t s = NetStrokesOnHole(me) + 1 - CurrentPar();
  // Birdie and par putts must first win a draw; an eagle putt skips it, and every other score is
  // turned down.
  if (s == -1 || s == 0) {
    if (!Draw(2, 3)) return false;
  } else if (s != -2) {
    return false;
  }
  // The round's score against par after the putt. An eagle from level or one over gives -2 or -1
  // and takes the round under par; from two over it gives 0, back to level.
  const int32_t t = RoundTotal(me) + s;
  const char *f = kCommentaryPuttFolder;
  if (s == -2) {
    if (t == -1 || t == -2) return BuildLine(line, "EAGLEPU", 3, f);
    if (t == 0) return BuildLine(line, "EAGLEGE", 3, f);
    return false;
  }
  if (s == -1) {
    if (t == -2) return BuildLine(line, "BIRDIER", 2, f);
    if (t == -1) return BuildLine(line, "BIRDIEP", 3, f);
    if (t == 0) return BuildLine(line, "BIRDIEG", 3, f);
    return false;
  }
  uint32_t putts = 0;
  me->GetHoleStrokes(nullptr, &putts);
  // Separates the first putt on the hole from a later one for the same par.
  return BuildLine(line, putts == 0 ? "PARRA" : "PARGE", 3, f);
}

// Describes slope and break for putts longer than four feet. The aim correction supplies the side,
// the height difference supplies the uphill or downhill part.
bool BreakLine(ClipLine &line) {
  const int32_t in = Inches();
  if (in <= 48 || !GolferFlag20(Player())) return false;
  float a = 0.0f;
  if (!PuttAimCorrection(a)) return false;
  // Brings an angle just short of a full turn to a small negative one, 6.27 becoming about -0.01,
  // so that the sign tells the side.
  if (a > kPi) a -= 2.0f * kPi;
  // Height from ball to pin in inches, positive uphill. Truncation makes anything under an inch
  // count as level.
  const int32_t h = static_cast<int32_t>((PinPosition().z - Ball().position.z) * 36.0f);
  // Steeper than one in thirty: over 120 inches a rise of 5 qualifies (150 > 120), a rise of 4
  // does not.
  const bool steep = std::abs(h) * 30 > in;
  const char *f = kCommentaryPuttFolder;
  // A steep putt with almost no break is named by its slope alone and does not depend on the coin
  // toss below.
  if (std::fabs(a) < kTwoDegrees && steep) return BuildLine(line, h > 0 ? "PGPBRU" : "PGPBRD", 3, f);
  if (std::fabs(a) < kHalfDegree) {
    if (h == 0 && in < 240) return BuildLine(line, "PGPCUP", 2, f);
    return false;
  }
  if (!CoinToss()) return false;
  // Grows to at most seven letters, such as PGPBRUL for uphill with a correction above two
  // degrees, before the variant is added.
  char stem[16] = "PGPBR";
  if (steep) std::strcat(stem, h > 0 ? "U" : "D");
  if (a > kTwoDegrees)
    std::strcat(stem, "L");
  else if (a < -kTwoDegrees)
    std::strcat(stem, "R");
  else
    return false;
  return BuildLine(line, stem, 3, f);
}

// Tries the rules from the most to the least specific, and the first that builds a line wins, so
// one line at most is queued. It relies on AnnounceTurn for the checks on game, player, replay and
// commentary.
void PuttingLines() {
  ClipLine line;
  GameModeBase *g = gCurrentGame;
  const uint16_t mode = GameMode();
  bool built = false;
  if (IsMatchMode(mode)) built = MatchPuttLine(line);
  // Applies when the skins winner's seat is this golfer's. A stake above 1 that loses its draw, or
  // a stake of 1 that loses the toss, falls back to PSSPWIN.
  if (!built && mode == 3 && SkinsWinner() == SeatOf(Player())) {
    const int32_t stake = SkinsAtStake();
    if (stake > 1 && Draw(3, 4))
      built = BuildLine(line, "PSSPMAN", 0, kCommentaryPuttFolder);
    else if (stake == 1 && CoinToss())
      built = BuildLine(line, "PSSPONE", 3, kCommentaryPuttFolder);
    else
      built = BuildLine(line, "PSSPWIN", 3, kCommentaryPuttFolder);
  }
  if (!built && mode == 4) {
    const int32_t count = g->playerGroup ? g->playerGroup->count : 0;
    int32_t holed = 0, examined = 0, chosen = -1, tie = 0;
    CountFlaggedPlayers(count, &holed, &examined);
    GetShootoutMostStrokes(count, g->GetCurrentRound(), g->GetCurrentHole(), &chosen, &tie);
    if (holed > 0 && tie && chosen == SeatOf(Player())) built = BuildLine(line, "PSOSIN", 3, kCommentaryPuttFolder);
  }
  // Match play, mode 3 and mode 4 have their own rules above, so they skip the comparison of
  // totals.
  if (!built && !IsMatchMode(mode) && mode != 3 && mode != 4) built = OtherModesPuttLine(line);
  if (!built) built = ScoringPuttLine(line);
  if (!built) built = BreakLine(line);
  if (!built) return;
  QueueLine(line);
  StartCommentary();
}

// ---- lines of the tee and the approach ----

bool WindLine(ClipLine &line) {
  GameModeBase *g = gCurrentGame;
  const uint32_t setting = g->GetWindSetting();
  if ((setting != 1 && setting != 2) || !GolferFlag20(Player()) || !CoinToss() || Yards() < 100) return false;
  // A full turn is 65536, and the mask wraps negative differences: direction 1000 with heading
  // 65000 gives -64000, which becomes 1536, close to straight along the view.
  const uint32_t angle = static_cast<uint32_t>(CurrentWindDirection() - static_cast<int32_t>(gMainView.heading)) & 0xFFFFu;
  const bool breeze = setting == 1;
  const char *f = kCommentaryPreshotFolder;
  // Each window reaches 22.5 degrees (4096) either side of its direction: along the view here,
  // then against it, then the two sides. Angles in the diagonal gaps get no line.
  if (angle < 4096 || angle > 61440) return BuildLine(line, breeze ? "ptalbre" : "ptalwin", 4, f);
  if (angle > 28672 && angle < 36864) return BuildLine(line, breeze ? "phedbre" : "phedwin", breeze ? 3 : 4, f);
  const char *side = angle > 12288 && angle < 20480 ? "l" : angle > 45056 && angle < 53248 ? "r" : nullptr;
  if (!side) return false;
  char stem[16];
  std::snprintf(stem, sizeof stem, "%s%s", breeze ? "pcrsbr" : "pcrswi", side);
  return BuildLine(line, stem, breeze ? 4 : 3, f);
}

bool WaterLine(ClipLine &line) {
  return HoleHasWater() && BuildLine(line, "pwtr", 5, kCommentaryPreshotFolder);
}

// Looks at this same hole in the round before, not at the hole just played.
bool PreviousHoleLine(ClipLine &line) {
  GameModeBase *g = gCurrentGame;
  if (g->GetCurrentRound() == 0) return false;
  uint32_t strokes = 0;
  Player()->record.GetHoleStrokes(g->GetCurrentRound() - 1, g->GetCurrentHole(), &strokes, nullptr);
  // Clears the picked-up mark so that the bare count can be compared; zero then means no score to
  // speak of.
  strokes &= ~kPickedUp;
  if (strokes == 0) return false;
  const char *f = kCommentaryPreshotFolder;
  // Tested on gross strokes and before the playoff check, so a hole in one is mentioned even then.
  if (strokes == 1) return BuildLine(line, "ptebhon", 2, f);
  if (PlayoffOrDecidingStage()) return false;
  // One stroke comes off where the golfer receives one: 5 strokes on a par 4 count as 4, a par.
  const int32_t net = static_cast<int32_t>(strokes) -
                      (Player()->GetsHandicapStroke(g->GetCurrentHole()) == 1 ? 1 : 0);
  switch (net - CurrentPar()) {
    case 0: return BuildLine(line, "ptebpar", 2, f);
    case 1: return BuildLine(line, "ptebbog", 2, f);
    case -1: return BuildLine(line, "ptebbir", 2, f);
    case -2: return BuildLine(line, "ptebeag", 2, f);
    default: return false;
  }
}

// Speaks of the hole just before this one in the same round.
bool StreakLine(ClipLine &line) {
  GameModeBase *g = gCurrentGame;
  if (GameMode() != 2 || PlayoffOrDecidingStage()) return false;
  // Steps back one hole and wraps: index 0 gives 17. If that hole has not been played its strokes
  // are 0 and no line is built.
  const int hole = (g->GetCurrentHole() + 17) % 18;
  uint32_t strokes = 0, putts = 0;
  Player()->record.GetHoleStrokes(g->GetCurrentRound(), hole, &strokes, &putts);
  strokes &= ~kPickedUp;
  if (strokes == 0) return false;
  const char *f = kCommentaryPreshotFolder;
  // Three putts are mentioned whatever the score, ahead of the coin toss the other lines need.
  if ((putts & ~kPickedUp) == 3) return BuildLine(line, "pte3putt", 3, f);
  if (!CoinToss() || strokes == 1) return false;
  const int32_t net = static_cast<int32_t>(strokes) - (Player()->GetsHandicapStroke(hole) == 1 ? 1 : 0);
  switch (net - ScorecardPar(hole)) {
    case -2: return BuildLine(line, "pteeagl", 3, f);
    case -1: return BuildLine(line, "ptebird", 3, f);
    // A par has to win a second toss, so it is spoken of less often than the other scores.
    case 0: return CoinToss() && BuildLine(line, "ptepar", 1, f);
    case 1: return BuildLine(line, "ptebogy", 3, f);
    default: return false;
  }
}

bool HoleNumberLine(ClipLine &line) {
  char stem[16];
  // Gives "ptee07" for hole 7, to which BuildLine adds the variant.
  std::snprintf(stem, sizeof stem, "ptee%02d", static_cast<int>(CurrentHoleNumber()));
  return BuildLine(line, stem, 3, kCommentaryPreshotFolder);
}

// Answers false when the state of the match offers nothing to say, and the caller then goes on to
// the general tee lines.
bool MatchTeeLine(ClipLine &line) {
  GameModeBase *g = gCurrentGame;
  const CourseSelection &cs = g->courseSelection;
  const int32_t standing = MatchStanding(), left = HolesLeftInRound();
  const int32_t index = cs.currentHole, number = index + 1;
  const int32_t lastHole = cs.firstHole + cs.holeCount - 1;  // index
  const char *f = kCommentaryPreshotFolder;
  char stem[24];  // "MAT<n>H<nn>" for any standing and hole the counts can hold
  // The lead equals the holes left, so the golfer cannot lose within them.
  if (standing == left) {
    // Hole numbers are named late in the match: from index 14, or from index 5 when the last hole
    // is index 8. Index 12 of a full round gives DORMIE1, index 15 gives DORMH16.
    const bool nineHoleLate = lastHole == 8 && index >= 5;
    if (index < 14 && !nineHoleLate) return BuildLine(line, "DORMIE1", 0, f);
    std::snprintf(stem, sizeof stem, "DORMH%02d", static_cast<int>(number));
    return BuildLine(line, stem, 0, f);
  }
  // Down by one fewer than the holes left, so losing this hole loses the match. On index 16 with
  // two left, one down gives MAT1H17.
  if (index >= 16 && standing < 0 && -standing == left - 1) {
    std::snprintf(stem, sizeof stem, "MAT%dH%02d", static_cast<int>(-standing), static_cast<int>(number));
    return BuildLine(line, stem, 2, f);
  }
  if (index == 17 && standing == -1) return BuildLine(line, "MAT1H18", 3, f);
  if (Draw(1, 5)) return BuildLine(line, "IDLEMAT", 6, f);
  return false;
}

bool SlopeLine(ClipLine &line) {
  // Height from the ball to the aim point, not to the pin, in feet. Up to seven feet either way
  // counts as level.
  const float rise = (gShotAimPoint.z - Ball().position.z) * 3.0f;
  if (rise > 7.0f) return BuildLine(line, "UPHILL", 5, kCommentaryPreshotFolder);
  if (rise < -7.0f) return BuildLine(line, "DOWNHL", 5, kCommentaryPreshotFolder);
  return false;
}

// Places the pin relative to the middle of the green, for shots of 50 to 150 yards that win the
// draw.
bool PinPositionLine(ClipLine &line) {
  const int32_t d = Yards();
  if (d < 50 || d > 150 || !Draw(1, 3)) return false;
  Vec3 centre;
  // A hole without green or fringe cells has no pin position to speak of.
  if (!GreenCentre(centre)) return false;
  const Vec3 pin = PinPosition();
  const float dx = pin.x - centre.x, dy = pin.y - centre.y;
  char stem[16];
  // Four yards or more off centre counts as off to that side. A pin that is off sideways but
  // central in depth has no stem.
  if (std::fabs(dx) >= 4.0f) {
    if (std::fabs(dy) < 4.0f) return false;
    std::snprintf(stem, sizeof stem, "%s", dy > 0.0f ? "PAPBACK" : "PAPFRON");
    // Replaces the last of the seven letters, so PAPBACK becomes PAPBACR or PAPBACL.
    stem[6] = dx >= 0.0f ? 'R' : 'L';
  } else if (std::fabs(dy) >= 4.0f) {
    std::snprintf(stem, sizeof stem, "%s", dy > 0.0f ? "PAPBACK" : "PAPFRON");
  } else {
    std::snprintf(stem, sizeof stem, "PAPMID");
  }
  return BuildLine(line, stem, 5, kCommentaryPreshotFolder);
}

// May fill both slots: the number of the coming shot in first and the side of the fairway in
// second. The caller then says one of them.
bool FairwayLine(ClipLine &first, ClipLine &second) {
  if (Lie() != kSurfFairway || Yards() < 61) return false;
  const int32_t s = Strokes();
  // The limits keep the shot number, strokes so far plus one, between 2 and 9, a single digit.
  if (s >= 1 && s <= 8 && Draw(2, 3)) {
    char stem[16];
    std::snprintf(stem, sizeof stem, "pfwsho%d", static_cast<int>(s + 1));
    BuildLine(first, stem, s + 1 < 6 ? 3 : 2, kCommentaryPreshotFolder);
    if (!second.built) {
      const int32_t side = FairwaySide(Ball().position);
      const char *name = side == 0 ? "pfwleft" : side == 1 ? "pfwmid" : side == 2 ? "pfwright" : nullptr;
      if (name) BuildLine(second, name, 0, kCommentaryPreshotFolder);
    }
    return true;
  }
  return SlopeLine(first);
}

// Covers rough and heavy rough from 25 yards out. Where a draw or condition fails it mostly falls
// back to SlopeLine, which may also find nothing.
bool ProLine(ClipLine &line) {
  if (Yards() < 25) return false;
  const char *f = kCommentaryPreshotFolder;
  const uint8_t lie = Lie();
  const uint8_t variant = Ball().lieVariant;
  const int32_t s = Strokes();
  if (lie == kSurfRough) {
    if (variant == 2 || variant == 1) {
      if (Draw(2, 3)) return BuildLine(line, variant == 2 ? "prof" : "pros", 8, f);
      return SlopeLine(line);
    }
    const bool skilled = gCurrentGame->GetComputerSkill() > 9;
    if (GolferFlag20(Player()) && skilled && s >= 1 && s <= 4 && Draw(3, 4)) {
      // If the toss is won but the ground is level, the shot number is still said: pro2 to pro5.
      if (CoinToss() && SlopeLine(line)) return true;
      char stem[16];
      std::snprintf(stem, sizeof stem, "pro%d", static_cast<int>(s + 1));
      return BuildLine(line, stem, 2, f);
    }
    // x is measured from the middle of the terrain, so half the width marks its edge on either
    // side.
    const float w = static_cast<float>(gTerrain.width);
    const float x = Ball().position.x;
    if (x < -w / 2) return BuildLine(line, "prorigh", 3, f);
    if (x > w / 2) return BuildLine(line, "proleft", 3, f);
    if (skilled) return SlopeLine(line) || BuildLine(line, "prolie", 3, f);
    return SlopeLine(line);
  }
  if (lie == kSurfHeavyRough) {
    if (Draw(2, 3)) return BuildLine(line, "pdro", 8, f);
    return SlopeLine(line);
  }
  return false;
}

bool BunkerLine(ClipLine &line) {
  const uint8_t lie = Lie();
  const int32_t s = Strokes();
  // Pine straw is turned down here so that NamedLieLine, tried next, can name it.
  if ((lie != kSurfSand && lie != kSurfBunker) || s < 1 || s > 4 || !GolferFlag20(Player()) || IsPineStraw(lie))
    return false;
  const char *f = kCommentaryPreshotFolder;
  switch (Ball().lieVariant) {
    case 0: {
      char stem[16];
      // The coming shot's number, pbshot2 to pbshot5, given the limit of one to four strokes
      // above.
      std::snprintf(stem, sizeof stem, "pbshot%d", static_cast<int>(s + 1));
      return BuildLine(line, stem, 3, f);
    }
    case 1: return BuildLine(line, "pbb", 6, f);
    case 4: return BuildLine(line, "pbti", 6, f);
    default: return false;
  }
}

bool NamedLieLine(ClipLine &line) {
  const uint8_t lie = Lie();
  const char *f = kCommentaryPreshotFolder;
  if (IsPineStraw(lie)) return BuildLine(line, "pps", 5, f);
  if (LieNameIs(lie, "RIPARIAN")) return BuildLine(line, "prip", 4, f);
  if (LieNameIs(lie, "DUNE SCRUB")) return BuildLine(line, "penv", 3, f);
  if (lie == kSurfCartpath) return BuildLine(line, "pcart", 2, f);
  return false;
}

// Queues the lines built: with two, the first and second both when the
// first is the previous-hole line, else one of them on a coin toss.
void QueueTwo(const ClipLine &first, const ClipLine &second, bool both) {
  if (first.built && second.built) {
    if (both) {
      QueueLine(first);
      QueueLine(second);
    } else {
      QueueLine(CoinToss() ? first : second);
    }
  } else if (first.built) {
    QueueLine(first);
  } else if (second.built) {
    QueueLine(second);
  }
  StartCommentary();
}

// Fills up to two slots: the first from the match, the tournament or the general tee lines, the
// second from water or wind. The course's own hole clip, where it is said, takes the turn alone.
void AnnounceTeeLines() {
  GameModeBase *g = gCurrentGame;
  GolfPlayer *p = Player();
  const uint16_t mode = GameMode();
  // Strokes must be 0, so a second ball from the tee gets no lines.
  if (mode == 11 || !CommentaryWanted() || Strokes() != 0 || ReplayFlag() || Lie() != kSurfTee) return;
  if (mode == 1) {
    AnnounceCourseHoleClip();
    return;
  }
  ClipLine first, second;
  bool previousHole = false;
  // Stays true while the general lines below may still be tried; a match or tournament line clears
  // it.
  bool toStep4 = true;
  if (IsMatchMode(mode)) {
    toStep4 = !MatchTeeLine(first);
  } else if (IsTournamentKind(mode)) {
    const bool flag20 = GolferFlag20(p);
    char code[3];
    // The golfer's own introduction takes the whole turn, so it returns before any other line is
    // considered.
    if (IsFirstHoleOfFirstRound() && (!flag20 || GolferFlag10(p)) && NameCode(p, code)) {
      char stem[16];
      std::snprintf(stem, sizeof stem, "%sINTR", code);
      ClipLine intro;
      BuildLine(intro, stem, 0, kCommentaryProsFolder);
      QueueLine(intro);
      StartCommentary();
      gCommentaryTurn.counters[0] = 1;
      return;
    }
    if (flag20 && !IsFirstHoleOfFirstRound()) {
      if (mode != 6 && mode != 7) {
        TournamentPlace place;
        GetTournamentPlaceFacts(p, place);
        // First place is shared when the next total equals the golfer's own, and a shared lead is
        // not announced.
        const bool alone = place.place == 1 && place.totalBehind != place.total;
        if (alone) {
          if (gTeeLeadCounter % 5 == 0) BuildLine(first, "PTELEAD", 2, kCommentaryPreshotFolder);
          ++gTeeLeadCounter;
        } else {
          gTeeLeadCounter = 0;
        }
        if (!first.built && PlayoffOrDecidingStage() && place.place >= 1 && place.place <= 3 &&
            CurrentGolferHasVoiceFlag())
          BuildLine(first, "PTEPOFF", 0, kCommentaryPreshotFolder);
      }
      if (first.built) {
        toStep4 = false;
      } else {
        if (CoinToss() && AnnounceCourseHoleClip()) return;
        if (g->GetCurrentRound() > 0 && Draw(2, 3)) previousHole = PreviousHoleLine(first);
        // A second chance for the hole clip. If it is said, a previous-hole line built just above
        // is dropped; if not, that line stays in first.
        if (AnnounceCourseHoleClip()) return;
        toStep4 = !first.built;
      }
    }
  }
  if (toStep4) {
    if (CoinToss() && AnnounceCourseHoleClip()) return;
    const CourseSelection &cs = g->courseSelection;
    // No hole has been played yet, so StreakLine would have nothing to look back on.
    const bool firstHoleOfGame = cs.currentRound == 0 && cs.currentHole == cs.firstHole;
    if (!firstHoleOfGame && GolferFlag20(p) && Draw(2, 3)) StreakLine(first);
    if (!first.built && CoinToss() && GolferFlag20(p) && mode != 4) HoleNumberLine(first);
  }
  if (GolferFlag20(p) && Draw(2, 3)) {
    // Water or wind takes the free slot, so it can also be the turn's only line.
    ClipLine &slot = first.built ? second : first;
    if (!WaterLine(slot)) WindLine(slot);
  }
  QueueTwo(first, second, previousHole);
}

void AnnounceFringeLine() {
  const uint16_t mode = GameMode();
  if (!CommentaryWanted() || ReplayFlag() || mode == 1 || mode == 11) return;
  const Vec3 pin = PinPosition(), ball = Ball().position;
  char stem[16] = "pfring";
  // Sides are named only when the ball is within ten feet of the pin in y and more than five feet
  // away in x. Three yards to the positive side is 9 feet and gives pfringL; otherwise the plain
  // stem is used.
  if (std::fabs(ball.y - pin.y) * 3.0f <= 10.0f) {
    const float across = (ball.x - pin.x) * 3.0f;
    if (across > 5.0f) std::strcat(stem, "L");
    else if (across < -5.0f) std::strcat(stem, "R");
  }
  ClipLine line;
  BuildLine(line, stem, 5, kCommentaryPreshotFolder);
  QueueLine(line);
  StartCommentary();
}

// Runs the rules in order until one builds a line. A rule that answers false leaves first unbuilt,
// which the wind step relies on.
void AnnounceApproachLines() {
  const uint16_t mode = GameMode();
  if (!CommentaryWanted() || ReplayFlag() || mode == 1 || mode == 11) return;
  if (CoinToss() && AnnounceCourseHoleClip()) return;
  ClipLine first, second;
  if (!PinPositionLine(first) && !FairwayLine(first, second) && !ProLine(first) && !BunkerLine(first) &&
      !NamedLieLine(first))
    WaterLine(first);
  // Wind goes into second beside a built line, or into first when nothing else was found.
  if (!(first.built && second.built) && CoinToss()) WindLine(first.built ? second : first);
  QueueTwo(first, second, false);
}

}  // namespace

// Says the course's own clip for this hole from the tee, at lay-up range or on the approach, each
// kind held back while its bit in gHoleClipFlags is set. An answer of 1 tells callers to add no
// other line.
int32_t AnnounceCourseHoleClip() {
  const CourseClipEntry *course = FindCourseClipEntry();
  if (!course || !gCurrentGame || !gCurrentPlayer || PlayoffOrDecidingStage()) return 0;
  const int hole = gCurrentGame->GetCurrentHole();
  if (hole < 0 || hole >= 18) return 0;
  const int32_t d = Yards();
  int32_t count = 0;
  uint32_t flag = 0;
  char stem[16];
  if (Strokes() == 0 && !(gHoleClipFlags & kHoleClipTee)) {
    count = course->tee[hole], flag = kHoleClipTee;
    std::snprintf(stem, sizeof stem, "teeh%02d", hole + 1);
  } else if (d >= 251 && d <= 379 && !(gHoleClipFlags & kHoleClipLayUp)) {
    // Also reached on the tee once the tee clip's bit is set, so a 350-yard hole can then offer
    // its lay-up clip.
    count = course->layUp[hole], flag = kHoleClipLayUp;
    std::snprintf(stem, sizeof stem, "layh%02d", hole + 1);
  } else if (d >= 41 && d <= 199 && !(gHoleClipFlags & kHoleClipApproach)) {
    count = course->approach[hole], flag = kHoleClipApproach;
    std::snprintf(stem, sizeof stem, "apph%02d", hole + 1);
  } else {
    return 0;
  }
  if (count == 0) return 0;
  // Holes with one or two variants must win a toss or a draw, which makes them repeat less; three
  // or more go ahead.
  if (count == 1 && !CoinToss()) return 0;
  if (count == 2 && !Draw(2, 3)) return 0;
  char folder[kCommentaryFolderBytes];
  // A course folder too long for a clip's folder has no clips to say.
  if (!CourseSoundsFolder(folder, sizeof folder)) return 0;
  // Set only after the draws and the folder check, so a clip that lost its draw can still come on
  // a later call.
  gHoleClipFlags |= flag;
  ClipLine line;
  BuildLine(line, stem, count, folder);
  QueueLine(line);
  StartCommentary();
  return 1;
}

void BeginCommentaryTurn() {
  // Comes before the player check, so old lines are cleared even when there is no current golfer.
  FlushCommentaryQueue();
  if (!gCurrentPlayer) return;
  const BallState &ball = gCurrentPlayer->record.ballAnim.ball;
  gCommentaryTurn.pinDistance = static_cast<int32_t>(BallDistanceToPin(ball.position));
  gCommentaryTurn.startLie = static_cast<uint8_t>(ball.surfaceType << 4);
}

void AnnounceTurnIfEnabled() {
  if (CommentaryWanted()) AnnounceTurn();
}

// Sends the turn to one group of lines by the ball's surface; whatever is not tee, fringe or green
// counts as an approach.
void AnnounceTurn() {
  GameModeBase *g = gCurrentGame;
  // The helpers below read the game and the player without checking them, so this has to come
  // first.
  if (!g || !gCurrentPlayer) return;
  const uint16_t mode = GameMode();
  if (mode == 11 || !CommentaryWanted() || g->playoff || ReplayFlag() || (mode == 4 && g->GetModeStatus() != 0))
    return;
  if (mode == 1) {
    AnnounceCourseHoleClip();
    return;
  }
  const uint8_t lie = Lie();
  if (lie == kSurfTee)
    AnnounceTeeLines();
  else if (lie == kSurfFringe)
    AnnounceFringeLine();
  else if (lie != kSurfGreen)
    AnnounceApproachLines();
  else
    PuttingLines();
}
