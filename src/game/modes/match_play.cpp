/*
 * Provides the match play game and the hole rules it shares with the pair formats. GatherMatchHole
 * takes a snapshot of the four seats; DecideMatchHole uses it to tell whether the hole is won or
 * halved, and ChooseMatchPlayer to pick who plays on once somebody has holed out. Both report
 * results through callbacks, which write holeResult; AwardHole also raises holesWon and has
 * UpdateMatchStatus derive holesUp, the margin that GetNextHole uses to end the match early. The
 * snapshot does not follow later score changes, so it must be gathered again where fresh values
 * matter.
 */
#include "game/modes/match_play.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdio>
#include <cstring>
#include <utility>

#include "course/terrain.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/modes/result_dialogs.h"
#include "sys/jw/jw_error.h"

namespace {

// The surface code without its low four bits, the form in which ball.surfaceType is compared.
constexpr uint8_t kGreenClass = kSurfGreen >> 4;
constexpr uint16_t kFoursomesMode = 9;
constexpr uint16_t kFourBallMode = 10;
// Counts failed picks over the whole call, not in a row.
constexpr int kRosterPickTries = 35;
// Entries of the scoring and dialog texts.
constexpr int32_t kAllSquareEntry = 20;
constexpr int32_t kHolesUpEntry = 22;
constexpr int32_t kWinsMatchEntry = 17;


// Straight-line distance, height difference included.
float DistanceTo(const GolfPlayer *p, const Vec3 &pin) {
  const Vec3 d = Vec3Subtract(p->record.ballAnim.ball.position, pin);
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

uint16_t HoleIndex(const GameModeBase &game) { return game.courseSelection.currentHole; }

}  // namespace

// ---- the hole rules ----------------------------------------------------------------------------

MatchHole GatherMatchHole(GameModeBase &game) {
  // Seats without a golfer in use keep the defaults of MatchHole, so users of the snapshot need no
  // player pointers to skip them.
  MatchHole hole;
  if (!game.playerGroup) return hole;
  const CourseSelection &cs = game.courseSelection;
  for (int i = 0; i < kGroupPlayers; ++i) {
    GolfPlayer *p = game.playerGroup->players[i];
    if (!InUse(p)) continue;
    MatchSeat &s = hole.seat[i];
    s.inUse = true;
    s.inPlay = !(p->record.flags & kGolferOutOfPlay);
    uint32_t word = 0;
    if (const int16_t error = p->record.GetHoleStrokes(cs.currentRound, cs.currentHole, &word, nullptr); error != 0)
      JW_ReportError(static_cast<JW_Error>(error), false);
    // For a closed seat net keeps the whole word, mark included, and is no score: test closed
    // before comparing nets.
    s.closed = (word & kPickedUp) != 0;
    s.inHole = p->record.ballAnim.ball.inCup != 0;
    s.net = word;
    // The handicap stroke comes off only after a first stroke, since taking 1 from an unsigned 0
    // would wrap to a huge net. A 5 with a stroke received counts as 4.
    if (!s.closed && word > 0 && p->GetsHandicapStroke(cs.currentHole)) --s.net;
  }
  return hole;
}

// last is the highest open seat. It matters when one player remains, since he is then the winner
// by concession. Being out of play is not looked at here, unlike in FindMatchLeader.
int CountOpenPlayers(const MatchHole &hole, uint16_t &last) {
  int open = 0;
  last = kNoPlayer;
  for (uint16_t i = 0; i < kGroupPlayers; ++i)
    if (hole.seat[i].inUse && !hole.seat[i].closed) {
      ++open;
      last = i;
    }
  return open;
}

// On equal nets a holed ball beats one still out, which needs at least one more stroke. With seat
// 0 out at 4 and seat 1 holed in 4 the leader is seat 1; with seat 0 out at 3 it is seat 0, and
// the hole stays open. Without a candidate the leader is kNoPlayer and best is kMatchNoBest.
uint16_t FindMatchLeader(const MatchHole &hole, uint32_t &best) {
  best = kMatchNoBest;
  uint16_t leader = kNoPlayer;
  for (uint16_t i = 0; i < kGroupPlayers; ++i) {
    const MatchSeat &s = hole.seat[i];
    if (!s.inPlay || s.closed) continue;
    if (s.net < best || (s.net == best && s.inHole)) {
      best = s.net;
      leader = i;
    }
  }
  return leader;
}

int CountTiedInHole(const MatchHole &hole, uint32_t best) {
  int n = 0;
  for (const MatchSeat &s : hole.seat) n += s.inPlay && !s.closed && s.inHole && s.net == best ? 1 : 0;
  return n;
}

// Replaces the strokes the golfer really played with a score above best that grows with his place
// in the playing order: with a best of 4, place 1 gets 4 + 2 + 2 = 8 and place 2 gets 10. Putts
// become 0.
void MarkHoleLost(GameModeBase &game, int seat, uint32_t best) {
  if (!game.playerGroup || seat < 0 || seat >= kGroupPlayers) return;
  const uint32_t place = game.playerGroup->FindOrderPosition(static_cast<uint16_t>(seat));
  const CourseSelection &cs = game.courseSelection;
  const int16_t error =
      game.playerGroup->players[seat]->record.SetHoleStrokes(cs.currentRound, cs.currentHole, best + 2 + 2 * place, 0);
  if (error != 0) JW_ReportError(static_cast<JW_Error>(error), false);
}

// Works from the snapshot passed in, so scores written for one loser do not affect the test of the
// next. A ball holed in exactly best keeps its score, as does a holed seat that is closed.
void MarkHoleLosers(GameModeBase &game, const MatchHole &hole, int keep, uint32_t best) {
  for (int i = 0; i < kGroupPlayers; ++i) {
    const MatchSeat &s = hole.seat[i];
    if (i == keep || !s.inPlay) continue;
    if (!s.inHole || (s.net != best && !s.closed)) MarkHoleLost(game, i, best);
  }
}

// With apply at 0 it only reports and calls neither callback. The winner is set even for a
// concession, and is kNoPlayer when the hole is halved or nobody is open.
bool DecideMatchHole(GameModeBase &game, uint16_t *winner, uint32_t *halved, uint32_t apply,
                     void (*award)(GameModeBase &, uint16_t), void (*halve)(GameModeBase &)) {
  if (halved) *halved = 0;
  MatchHole hole = GatherMatchHole(game);
  uint16_t last = kNoPlayer;
  const int open = CountOpenPlayers(hole, last);
  if (winner) *winner = last;
  if (open < static_cast<int>(game.minPlayers)) {
    // A player who picks up while the others play on concedes the hole.
    if (open == 0 || !apply) return true;
    award(game, last);
    hole = GatherMatchHole(game);
    for (int i = 0; i < kGroupPlayers; ++i)
      if (hole.seat[i].inPlay && (!hole.seat[i].inHole || !hole.seat[i].closed)) MarkHoleLost(game, i, kMatchNoBest);
    return true;
  }
  uint32_t best = 0;
  const uint16_t leader = FindMatchLeader(hole, best);
  // best includes balls still out, so two players holed in 4 do not halve while a third lies 3:
  // best is 3, nobody has holed in it, and the leader test below keeps the hole open.
  if (CountTiedInHole(hole, best) >= 2) {
    if (winner) *winner = kNoPlayer;
    if (halved) *halved = 1;
    if (apply) {
      for (int i = 0; i < kGroupPlayers; ++i) {
        const MatchSeat &s = hole.seat[i];
        const bool tied = s.inPlay && !s.closed && s.inHole && s.net == best;
        if (!tied && s.inPlay && (!s.inHole || (s.net != best && !s.closed))) MarkHoleLost(game, i, best);
      }
      halve(game);
    }
    return true;
  }
  // A leader still out has not finished his score, so nothing can be awarded yet.
  if (leader == kNoPlayer || !hole.seat[leader].inHole || hole.seat[leader].closed) return false;
  if (winner) *winner = leader;
  if (apply) {
    award(game, leader);
    MarkHoleLosers(game, hole, leader, best);
  }
  return true;
}

// Returns true with the seat in out, or false when the hole ends here; out is then not written.
// halve must leave the hole without a winner.
bool ChooseMatchPlayer(GameModeBase &game, uint16_t *out, void (*halve)(GameModeBase &), bool pairs) {
  PlayerGroup *group = game.playerGroup;
  if (!group) return false;
  const MatchHole hole = GatherMatchHole(game);
  bool someoneHoled = false;
  for (const MatchSeat &s : hole.seat) someoneHoled = someoneHoled || (s.inPlay && s.inHole && !s.closed);
  // The qualified name bypasses the override. A virtual call would land in the game's own
  // ChooseNextPlayer, which calls this function again without end.
  if (!someoneHoled) return game.GameModeBase::ChooseNextPlayer(out);

  Vec3 pin;
  game.GetPinPosition(&pin);
  struct Entry {
    uint32_t net;
    bool inHole;
    uint16_t seat;
  } entries[kGroupPlayers];
  // A seat out of play gets the largest net, so it sorts last and is below no score.
  for (uint16_t i = 0; i < kGroupPlayers; ++i)
    entries[i] = {hole.seat[i].inPlay ? hole.seat[i].net : 0xFFFFFFFFu, hole.seat[i].inHole, i};
  // Three exchange passes; an entry moves ahead only when strictly smaller.
  for (int pass = 0; pass < kGroupPlayers - 1; ++pass)
    for (int j = 1; j < kGroupPlayers; ++j)
      if (entries[j].net < entries[j - 1].net) std::swap(entries[j], entries[j - 1]);

  const auto open = [&](const Entry &e) { return !hole.seat[e.seat].closed; };
  // The entries are sorted, so the first open holed ball carries the lowest finished score.
  uint32_t low = 0xFFFFFFFFu;
  int lowSeat = -1;
  for (const Entry &e : entries)
    if (e.inHole && open(e)) {
      low = e.net;
      lowSeat = e.seat;
      break;
    }
  // With pairs, the low player's partner tied with him adds nothing: the
  // pair has that score once.
  const auto partnerOfLow = [&](const Entry &e) { return pairs && lowSeat >= 0 && e.seat == PairPartner(lowSeat); };
  int tied = 0;
  int opponentsTied = 0;
  // The low player counts himself, so tied is at least 1 once low is found and 2 means that
  // somebody else has matched him.
  for (const Entry &e : entries) {
    if (!e.inHole || !open(e) || e.net != low || partnerOfLow(e)) continue;
    ++tied;
    opponentsTied += pairs && lowSeat >= 0 && !SamePair(e.seat, lowSeat) ? 1 : 0;
  }
  // The low player's partner plays on only when both opponents are level
  // with the pair's score.
  const auto candidate = [&](const Entry &e) {
    return open(e) && e.net < low && !(partnerOfLow(e) && opponentsTied < 2);
  };

  // Ends the hole: the order is rebuilt from the scores before NextToPlay is asked, so the current
  // player follows the new order. The false it returns is passed on as the result of the whole
  // function.
  const auto halveHole = [&] {
    halve(game);
    group->OrderByScore();
    game.courseSelection.SetCurrentPlayerIndex(group->NextToPlay());
    return false;
  };
  // With low at 4 already shared, a best remaining ball at 3 could only add another 4, so nobody
  // has to play on. A ball at 2 could still make 3, and the choice goes on.
  if (tied > 1 && entries[0].net + 1 == low) return halveHole();

  // As long as one candidate lies off the green, those on it wait, even if they are farther from
  // the pin.
  bool allOnGreen = true;
  for (const Entry &e : entries)
    if (candidate(e) && !e.inHole && group->players[e.seat]->record.ballAnim.ball.surfaceType != kGreenClass)
      allOnGreen = false;
  int chosen = -1;
  float farthest = 0.0f;
  for (const Entry &e : entries) {
    if (!candidate(e) || !hole.seat[e.seat].inPlay) continue;
    GolfPlayer *p = group->players[e.seat];
    if (!allOnGreen && p->record.ballAnim.ball.surfaceType == kGreenClass) continue;
    const float d = DistanceTo(p, pin);
    // Equal distances keep the earlier entry, the one with the lower net.
    if (d > farthest) {
      farthest = d;
      chosen = e.seat;
    }
  }
  if (chosen < 0) return halveHole();
  if (pairs) {
    // The pair's worse ball waits for the better one.
    const int partner = PairPartner(chosen);
    const auto at = [&](int seat) { return hole.seat[seat].inPlay ? hole.seat[seat].net : 0xFFFFFFFFu; };
    // With the chosen ball at 3 and the partner's at 2, the partner plays. A partner out of play
    // counts as the largest net and so never takes the turn.
    if (at(partner) < at(chosen)) chosen = partner;
  }
  if (out) *out = static_cast<uint16_t>(chosen);
  return true;
}

// More than a question: a true answer has already shown the message and set gameAborted.
bool TooFewPlayersToGoOn(GameModeBase &game) {
  uint32_t n = 0;
  if (game.playerGroup)
    for (GolfPlayer *p : game.playerGroup->players) n += InUse(p) ? 1 : 0;
  if (n >= game.minPlayers) return false;
  EndForWantOfPlayers(game);
  return true;
}

void EndForWantOfPlayers(GameModeBase &game) {
  ShowModeMessage(GameText("gNotEnoughPlayersToContinue", 0, "There are not enough players to continue."));
  game.gameAborted = 1;
}

void TeeLevelTwoFromLimit(GameModeBase &game) {
  if (!game.playerGroup) return;
  for (GolfPlayer *p : game.playerGroup->players)
    if (p && p->record.level == 2) p->record.tee = static_cast<uint8_t>(gCourseTeeLimit);
}

void SeatHoleGamePlayers(GameModeBase &game) {
  game.courseSelection.currentPlayer = 0;
  if (!game.playerGroup) return;
  for (GolfPlayer *p : game.playerGroup->players) {
    if (!p) continue;
    // Each seat not in use moves currentPlayer on by one: with seats 0 and 1 empty and the others
    // taken it ends at 2.
    if (!InUse(p)) ++game.courseSelection.currentPlayer;
    if (p->record.level == 2) p->record.tee = static_cast<uint8_t>(gCourseTeeLimit);
    p->record.flags &= ~kGolferOutOfPlay;
    GolferRecord::FreeStrokeTable(&p->record);
  }
}

// Fills free seats up to target and stops early when no seat is free, after 35 failed picks, or on
// an error from InitFromGolfer. Golfers seated before that stay.
void AddRosterOpponents(GameModeBase &game, int target) {
  PlayerGroup *group = game.playerGroup;
  if (!group) return;
  int n = group->CountActivePlayers();
  int failed = 0;
  while (n < target && failed < kRosterPickTries) {
    const uint16_t seat = group->FindFreeSlot();
    if (seat >= kGroupPlayers) return;
    // currentPlayer moves down to a newly filled seat below it, so it ends no higher than the
    // lowest seat filled here.
    if (seat < game.courseSelection.currentPlayer) game.courseSelection.currentPlayer = seat;
    const uint32_t golfer = group->PickUnusedRosterGolfer(1);
    if (golfer == 0) {
      ++failed;
      continue;
    }
    GolferRecord temporary;
    CreateGolferFromRoster(golfer, 0, &temporary);
    GolfPlayer *p = group->players[seat];
    const int16_t error = p->InitFromGolfer(golfer, &temporary);
    // Released before the error is looked at, so the failing path does not leak the temporary
    // record.
    GolferRecord::Release(&temporary);
    if (error != 0) {
      JW_ReportError(static_cast<JW_Error>(error), false);
      return;
    }
    GolferRecord &r = p->record;
    r.flags = (r.flags & ~kGolferOutOfPlay) | kGolferSelected;
    r.tee = static_cast<uint8_t>(gCourseTeeLimit);
    r.skinsMoney = 0;
    r.skinsWon = 0;
    // Counted anew rather than incremented, so the loop follows what the group itself regards as
    // active.
    n = group->CountActivePlayers();
  }
}

bool StreamModeBytes(int op, void *target, uint8_t *bytes, uint32_t count) {
  return JW_FileStreamOp(op, target, bytes, static_cast<int32_t>(count)) != 0;
}

// ---- match play -------------------------------------------------------------------------------

MatchPlayGame::MatchPlayGame() {
  autoAdvanceHole = 0;
  // Derived constructors run afterwards and put their own modeId and minPlayers over these values.
  modeId = 8;
  eventCourse = 0;
  allowMulligans = 0;
  playoff = playoffDecided = pendingNextHole = 0;
  SeatHoleGamePlayers(*this);
  minPlayers = 2;
  // -1 stands for no winner, and AwardHole counts a win only on a hole that still holds it.
  std::fill(std::begin(holeResult), std::end(holeResult), -1);
}

void MatchPlayGame::ShowStandings() {
  GolfFlowCall(FlowCall::kPresentWholeScreen);
  ShowMatchDialog();
}

void MatchPlayGame::OnHoleEnd() { ShowMatchDialog(); }

void MatchPlayGame::OnRoundEnd() {
  gameAborted = 1;
  ShowMatchDialog();
  const int32_t side = GetLeadingSide();
  // A square match has no leading side, so the dialog stands without a winner's message.
  if (side < 0 || !playerGroup) return;
  const GolferRecord &r = playerGroup->players[side]->record;
  // The precision limits the read to the name's array, so a name that fills it without a
  // terminator is printed correctly.
  char text[160];
  std::snprintf(text, sizeof text, "%.*s%s", static_cast<int>(sizeof r.name), r.name,
                GameText("gGameDialogStrings", kWinsMatchEntry, " wins the match!"));
  ShowModeMessage(text);
}

void MatchPlayGame::ResumeAfterStandings() { PostNextTurnMessage(); }

// A trailing side gets an empty text; only level and leading sides show a standing. A margin of 2
// gives "2 UP" with the default label.
void MatchPlayGame::FormatScore(uint16_t *playerIndex, char *out, size_t outSize) {
  if (!out || outSize == 0) return;
  out[0] = '\0';
  if (!playerIndex || *playerIndex >= kMatchSides) return;
  const int32_t v = GetHolesUp(*playerIndex);
  if (v == 0)
    std::snprintf(out, outSize, "%s", GameText("gScoringLabel", kAllSquareEntry, "AS"));
  else if (v > 0)
    std::snprintf(out, outSize, "%d%s", static_cast<int>(v), GameText("gScoringLabel", kHolesUpEntry, " UP"));
}

bool MatchPlayGame::GetNextHole(uint16_t *round, uint16_t *hole) {
  if (TooFewPlayersToGoOn(*this)) return false;
  const int32_t side = GetLeadingSide();
  const int32_t margin = side >= 0 ? GetHolesUp(static_cast<uint16_t>(side)) : 0;
  const CourseSelection &cs = courseSelection;
  *round = cs.currentRound;
  *hole = cs.currentHole;
  // Each call that gets this far counts one finished hole, so call it once per hole.
  ++holesPlayed;
  const int32_t left = static_cast<int32_t>(cs.holeCount) - static_cast<int32_t>(holesPlayed);
  // The match goes on while the margin can still be made up. After 16 of 18 holes left is 2: a
  // margin of 2 plays on, a margin of 3 ends it. The first test stops at the last hole of the
  // selection, which need not start at hole 0.
  if (uint32_t{cs.currentHole} + 1 < uint32_t{cs.firstHole} + cs.holeCount && margin <= left) {
    *hole = static_cast<uint16_t>(cs.currentHole + 1);
    return true;
  }
  gameAborted = 1;
  return false;
}

void MatchPlayGame::AwardHole(uint16_t side) {
  const uint16_t h = HoleIndex(*this);
  if (side < kMatchSides && h < kScoreHoles) {
    // A hole that already has a winner adds nothing, so one awarded twice counts once. The result
    // must be written after this test.
    if (holeResult[h] == -1) ++holesWon[side];
    UpdateMatchStatus();
    holeResult[h] = side;
  }
  if (playoff) playoffDecided = 1;
}

bool MatchPlayGame::IsHoleComplete(uint16_t *winner, uint32_t *halved, uint32_t apply) {
  // The callbacks are plain function pointers and capture nothing, so they get the game as an
  // argument and cast it back; it is the *this passed here. For a halved hole only holeResult is
  // written and the wins stay as they are.
  return DecideMatchHole(
      *this, winner, halved, apply, [](GameModeBase &game, uint16_t side) { static_cast<MatchPlayGame &>(game).AwardHole(side); },
      [](GameModeBase &game) {
        auto &match = static_cast<MatchPlayGame &>(game);
        if (HoleIndex(match) < kScoreHoles) match.holeResult[HoleIndex(match)] = -1;
      });
}

bool MatchPlayGame::ChooseNextPlayer(uint16_t *out) {
  return ChooseMatchPlayer(*this, out, [](GameModeBase &game) {
    auto &match = static_cast<MatchPlayGame &>(game);
    if (HoleIndex(match) < kScoreHoles) match.holeResult[HoleIndex(match)] = -1;
  });
}

void MatchPlayGame::PrepareGame() {
  GameModeBase::PrepareGame();
  TeeLevelTwoFromLimit(*this);
}

void MatchPlayGame::AddRosterPlayer() {
  if (!playerGroup) return;
  const uint16_t mode = GetGameMode(0);
  const bool teams = mode == kFoursomesMode || mode == kFourBallMode;
  const uint16_t n = playerGroup->CountActivePlayers();
  // Plain match play is for two, so with more players active seats 2 and 3 are cleared.
  if (mode == 8 && n > 2) {
    playerGroup->DeactivatePlayer(2);
    playerGroup->DeactivatePlayer(3);
  }
  // Three golfers can play a pair format as they are; two are filled up to four.
  if (teams && n == 3) return;
  AddRosterOpponents(*this, teams ? kGroupPlayers : static_cast<int>(minPlayers));
}

void MatchPlayGame::ResetRound() {
  GameModeBase::ResetRound();
  holesPlayed = 0;
  std::fill(std::begin(holesWon), std::end(holesWon), 0);
  std::fill(std::begin(holesUp), std::end(holesUp), 0);
  std::fill(std::begin(matchReserved), std::end(matchReserved), 0);
  std::fill(std::begin(holeResult), std::end(holeResult), -1);
}

int32_t MatchPlayGame::GetHoleResult(uint16_t hole) { return hole < kScoreHoles ? holeResult[hole] : -1; }

// Only a positive margin leads, so a square match gives -1. Partners with equal margins give the
// lower seat.
int32_t MatchPlayGame::GetLeadingSide() {
  int32_t side = -1;
  int32_t best = 0;
  for (uint16_t i = 0; i < kMatchSides; ++i)
    if (holesUp[i] > best) {
      best = holesUp[i];
      side = i;
    }
  return side;
}

// With wins 3, 1, 0, 0 the loop gives 0, -2, -3, -3, and the leader's 0 then becomes 3 - 1 = 2.
// With 2, 2, 0, 0 two sides stand at 0, so level is 2 and both stay square.
void MatchPlayGame::UpdateMatchStatus() {
  int top = -1;
  int32_t topCount = -1;
  for (int i = 0; i < kMatchSides; ++i)
    if (holesWon[i] > topCount) {
      topCount = holesWon[i];
      top = i;
    }
  int32_t second = -1;
  for (int i = 0; i < kMatchSides; ++i)
    if (i != top && holesWon[i] > second) second = holesWon[i];
  int level = 0;
  for (int i = 0; i < kMatchSides; ++i) {
    holesUp[i] = static_cast<int16_t>(holesWon[i] - topCount);
    level += holesUp[i] == 0 ? 1 : 0;
  }
  if (level < 2) holesUp[top] = static_cast<int16_t>(topCount - second);
}

int32_t MatchPlayGame::GetHolesUp(uint16_t side) { return side < kMatchSides ? holesUp[side] : 0; }

// Moves the win with the result: the old side loses one, never below zero, before the new side
// gains one. A side outside the range is stored as -1. holesUp is not recalculated here.
void MatchPlayGame::SetHoleResult(uint16_t hole, int32_t side) {
  if (hole >= kScoreHoles) return;
  if (holeResult[hole] >= 0 && holeResult[hole] < kMatchSides && holesWon[holeResult[hole]] > 0)
    --holesWon[holeResult[hole]];
  holeResult[hole] = side >= 0 && side < kMatchSides ? side : -1;
  if (holeResult[hole] >= 0) ++holesWon[holeResult[hole]];
}

// ---- saved data --------------------------------------------------------------------------------

uint16_t MatchPlayGame::StreamModeData(int op, void *target) {
  // Fixed layout, low byte first: holesPlayed at 0, then four bytes per hole result, then two
  // bytes per side for holesWon from 74, holesUp from 82 and matchReserved from 90. The result of
  // hole index 3 starts at 2 + 12 = 14.
  uint8_t b[kMatchSaveBytes];
  const bool writing = op == JW_STREAM_FILE_WRITE || op == JW_STREAM_MEM_WRITE;
  const auto put16 = [&b](size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  const auto get16 = [&b](size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); };
  if (writing) {
    put16(0, holesPlayed);
    for (int h = 0; h < kScoreHoles; ++h) {
      const auto v = static_cast<uint32_t>(holeResult[h]);
      put16(2 + 4 * h, v);
      put16(4 + 4 * h, v >> 16);
    }
    for (int s = 0; s < kMatchSides; ++s) {
      put16(74 + 2 * s, holesWon[s]);
      // A negative margin goes out as its 16-bit pattern, -2 as 0xFFFE, and the cast on reading
      // restores the sign.
      put16(82 + 2 * s, static_cast<uint16_t>(holesUp[s]));
      put16(90 + 2 * s, matchReserved[s]);
    }
    return StreamModeBytes(op, target, b, sizeof b) ? 0 : JW_ERR_WRITE;
  }
  if (!StreamModeBytes(op, target, b, sizeof b)) return JW_ERR_READ;
  // Values no writer produces are refused before anything is taken: a
  // hole's result indexes the holes won.
  int32_t results[kScoreHoles];
  for (int h = 0; h < kScoreHoles; ++h) {
    results[h] = static_cast<int32_t>(get16(2 + 4 * h) | static_cast<uint32_t>(get16(4 + 4 * h)) << 16);
    if (results[h] < -1 || results[h] >= kMatchSides) return JW_ERR_UNKNOWN;
  }
  // No side can have won more holes than a round has; this too is checked before the first member
  // changes.
  for (int s = 0; s < kMatchSides; ++s)
    if (get16(74 + 2 * s) > kScoreHoles) return JW_ERR_UNKNOWN;
  holesPlayed = get16(0);
  std::copy(std::begin(results), std::end(results), holeResult);
  for (int s = 0; s < kMatchSides; ++s) {
    holesWon[s] = get16(74 + 2 * s);
    holesUp[s] = static_cast<int16_t>(get16(82 + 2 * s));
    matchReserved[s] = get16(90 + 2 * s);
  }
  return 0;
}

uint16_t MatchPlayGame::SaveGame(JW_FileHandle file) { return SaveModeGame(*this, file); }

uint16_t MatchPlayGame::LoadGame(JW_FileHandle file) { return LoadModeGame(*this, file); }

uint16_t MatchPlayGame::SaveGameToMemory(JW_MemCursor *cursor) {
  // The base data comes first, and LoadGameFromMemory reads in the same order; change both
  // together or the cursor will stand at the wrong bytes.
  if (const uint16_t error = GameModeBase::SaveGameToMemory(cursor); error != 0) return error;
  return StreamModeData(JW_STREAM_MEM_WRITE, cursor);
}

uint16_t MatchPlayGame::LoadGameFromMemory(JW_MemCursor *cursor) {
  if (const uint16_t error = GameModeBase::LoadGameFromMemory(cursor); error != 0) return error;
  return StreamModeData(JW_STREAM_MEM_READ, cursor);
}
