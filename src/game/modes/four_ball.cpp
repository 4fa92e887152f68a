/*
 * Decides holes, turns and standing for two pairs, on top of the plain match rules. In better-ball
 * play IsHoleComplete judges a snapshot from GatherMatchHole, AwardHole books the win on one seat,
 * and UpdateMatchStatus turns the seats' wins into pair totals. With alternate shots, AdvanceTurn
 * runs HandOverBall before the base flow, so both partners hold the same ball and score, and the
 * shooter arrays it fills tell ResolveShooter whose turn comes next. Those arrays are cleared with
 * the round and follow the match data in a saved game.
 */
#include "game/modes/four_ball.h"

#include <algorithm>
#include <iterator>

#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/modes/result_dialogs.h"
#include "sys/jw/jw_error.h"

namespace {

constexpr uint16_t kFoursomesMode = 9;
constexpr uint16_t kFourBallMode = 10;

bool OpenSeat(const MatchSeat &s) { return s.inUse && s.inPlay && !s.closed; }

// Takes any index: the -1 of GetPartner, or a missing group, gives null instead of a read outside
// players.
GolfPlayer *Seat(GameModeBase &game, int seat) {
  return game.playerGroup && seat >= 0 && seat < kGroupPlayers ? game.playerGroup->players[seat] : nullptr;
}

// A turn the queue still holds for the seat is dropped: his partner has
// played the pair's ball in his place.
void DropFromTurnQueue(GameModeBase &game, uint16_t seat) {
  if (!game.playerGroup) return;
  // Entries are blanked in place, so the other queued turns keep their positions.
  for (uint16_t &entry : game.playerGroup->turnQueue)
    if (entry == seat) entry = kEmptyOrderEntry;
}

}  // namespace

uint16_t TurnShooterFor(GameModeBase &game, uint16_t seat, uint32_t fromLie) {
  // Only while the game is played as foursomes: the team cup plays the
  // other formats too.
  if (game.GetGameMode(0) != kFoursomesMode) return seat;
  // A game answering mode 9 need not be a FoursomesGame; the cast then gives null and the seat
  // plays for himself.
  auto *pairs = dynamic_cast<FoursomesGame *>(&game);
  return pairs ? pairs->ResolveShooter(seat, fromLie) : seat;
}

// Outputs are zeroed first, so a missing seat reads as 0. strokes receives the stored word with
// any kPickedUp mark still in it; putts may be null.
void GetSeatHoleScore(GameModeBase &game, int seat, uint32_t *strokes, uint32_t *putts) {
  *strokes = 0;
  if (putts) *putts = 0;
  GolfPlayer *p = Seat(game, seat);
  if (!p) return;
  const CourseSelection &cs = game.courseSelection;
  if (const int16_t error = p->record.GetHoleStrokes(cs.currentRound, cs.currentHole, strokes, putts); error != 0)
    JW_ReportError(static_cast<JW_Error>(error), false);
}

void SetSeatHoleScore(GameModeBase &game, int seat, uint32_t strokes, uint32_t putts) {
  GolfPlayer *p = Seat(game, seat);
  if (!p) return;
  const CourseSelection &cs = game.courseSelection;
  if (const int16_t error = p->record.SetHoleStrokes(cs.currentRound, cs.currentHole, strokes, putts); error != 0)
    JW_ReportError(static_cast<JW_Error>(error), false);
}

// SetHoleResult takes each win off the seat before giving it to the partner: wins of 2 and 1
// become 0 and 3. The pair's sum stays 3, so holesUp needs no new calculation.
void PassHolesToPartner(GameModeBase &game, int seat) {
  // The team cup plays singles too.
  const uint16_t mode = game.GetGameMode(0);
  if (mode != kFoursomesMode && mode != kFourBallMode) return;
  auto *pairs = dynamic_cast<FourBallGame *>(&game);
  if (!pairs || seat < 0 || seat >= kGroupPlayers || !pairs->HasActivePartner(static_cast<uint16_t>(seat))) return;
  for (uint16_t h = 0; h < kScoreHoles; ++h)
    if (pairs->holeResult[h] == seat) pairs->SetHoleResult(h, PairPartner(seat));
}

// ---- four-ball ----------------------------------------------------------------------------------

FourBallGame::FourBallGame() {
  // Replaces the minimum of two set by the base constructor, which has already run: a lone golfer
  // may face a full pair.
  minPlayers = 3;
  modeId = kFourBallMode;
  eventCourse = 0;
  passHolesToPartner = PassHolesToPartner;
}

void FourBallGame::OnRoundEnd() {
  gameAborted = 1;
  ShowMatchDialog();
}

// Seats 0, 1 and 2 pass this test; seats 0 and 1 alone do not, and the game ends before the base
// counts the hole. Seats 0 and 2 pass as opponents, but the base stops them for being fewer than
// three.
bool FourBallGame::GetNextHole(uint16_t *round, uint16_t *hole) {
  // A pair with nobody left to play against ends the match.
  for (int i = 0; i < kGroupPlayers; ++i) {
    if (!InUse(Seat(*this, i))) continue;
    bool opponent = false;
    for (int j = 0; j < kGroupPlayers; ++j) opponent = opponent || (!SamePair(i, j) && InUse(Seat(*this, j)));
    if (!opponent) {
      EndForWantOfPlayers(*this);
      return false;
    }
  }
  return MatchPlayGame::GetNextHole(round, hole);
}

// With apply at 0 this only answers; with apply set it also books the result and writes the
// losers' scores.
bool FourBallGame::IsHoleComplete(uint16_t *winner, uint32_t *halved, uint32_t apply) {
  if (halved) *halved = 0;
  if (winner) *winner = kNoPlayer;
  MatchHole hole = GatherMatchHole(*this);
  const auto open = [&](int i) { return OpenSeat(hole.seat[i]); };
  const auto net = [&](int i) { return hole.seat[i].net; };

  // Both opponents out of the hole: it goes to the first seat still playing.
  for (int i = 0; i < kGroupPlayers; ++i) {
    if (!open(i)) continue;
    bool opponentOpen = false;
    for (int j = 0; j < kGroupPlayers; ++j) opponentOpen = opponentOpen || (!SamePair(i, j) && open(j));
    if (opponentOpen) continue;
    if (winner) *winner = static_cast<uint16_t>(i);
    if (apply) {
      AwardHole(static_cast<uint16_t>(i));
      hole = GatherMatchHole(*this);
      for (int k = 0; k < kGroupPlayers; ++k)
        if (hole.seat[k].inPlay && (!hole.seat[k].inHole || !hole.seat[k].closed)) MarkHoleLost(*this, k, kMatchNoBest);
    }
    return true;
  }

  // On equal nets the lower seat stays, because a later one must be strictly smaller.
  int bestHoled = -1;
  int bestAny = -1;
  for (int i = 0; i < kGroupPlayers; ++i) {
    if (!open(i)) continue;
    if (bestAny < 0 || net(i) < net(bestAny)) bestAny = i;
    if (hole.seat[i].inHole && (bestHoled < 0 || net(i) < net(bestHoled))) bestHoled = i;
  }
  if (bestHoled < 0) return false;
  const uint32_t m = net(bestHoled);
  int tied = -1;
  int ahead = -1;
  // Only opponents can deny the pair the hole. With m at 4, one still out at 3 can halve by holing
  // his next stroke, so he is ahead; one out at 4 makes 5 at best and is ignored.
  for (int j = 0; j < kGroupPlayers; ++j) {
    if (SamePair(j, bestHoled) || !open(j)) continue;
    if (hole.seat[j].inHole && net(j) == m) tied = j;
    if (!hole.seat[j].inHole && net(j) < m) ahead = j;
  }
  if (tied < 0) {
    if (ahead >= 0) return false;  // he can still halve or win
    if (winner) *winner = static_cast<uint16_t>(bestHoled);
    if (apply) {
      AwardHole(static_cast<uint16_t>(bestHoled));
      MarkHoleLosers(*this, hole, bestHoled, m);
    }
    return true;
  }
  // Level in the hole: halved, unless a ball still out can better it.
  if (ahead >= 0 && net(ahead) + 1 < m) return false;
  // The same test for the holed player's own partner, who may still win the hole for the pair.
  if (bestAny != bestHoled && bestAny == PairPartner(bestHoled) && net(bestAny) + 1 < m) return false;
  if (apply) {
    if (courseSelection.currentHole < kScoreHoles) holeResult[courseSelection.currentHole] = -1;
    // A keep of -1 spares no seat by number, but balls holed in m pass the net test and keep their
    // scores.
    MarkHoleLosers(*this, hole, -1, m);
  }
  if (winner) *winner = kNoPlayer;
  if (halved) *halved = 1;
  // In a playoff a halved hole sets halved but is not reported complete.
  return playoff == 0;
}

bool FourBallGame::ChooseNextPlayer(uint16_t *out) {
  return ChooseMatchPlayer(
      *this, out,
      [](GameModeBase &game) {
        auto &match = static_cast<MatchPlayGame &>(game);
        if (match.courseSelection.currentHole < kScoreHoles) match.holeResult[match.courseSelection.currentHole] = -1;
      },
      true);
}

// The seat with the most wins of its own names the reference pair, even if the other pair has the
// higher total. With wins 3, 0, 2, 2 the totals are 3 and 4: seats 2 and 3 get 4 - 3 = 1, then
// seats 0 and 1 get 3 - 4 = -1.
void FourBallGame::UpdateMatchStatus() {
  int top = -1;
  int32_t most = -1;
  for (int i = 0; i < kMatchSides; ++i)
    if (holesWon[i] > most) {
      most = holesWon[i];
      top = i;
    }
  int second = -1;
  most = -1;
  for (int i = 0; i < kMatchSides; ++i)
    if (i != top && i != PairPartner(top) && holesWon[i] > most) {
      most = holesWon[i];
      second = i;
    }
  const auto pairWon = [this](int seat) { return holesWon[seat] + holesWon[PairPartner(seat)]; };
  const int32_t topTeam = pairWon(top);
  const int32_t secondTeam = pairWon(second);
  int level = 0;
  for (int i = 0; i < kMatchSides; ++i) {
    holesUp[i] = static_cast<int16_t>(pairWon(i) - topTeam);
    // top counts himself and his partner is left out, so a level of 2 or more means an opponent
    // stands at 0 too: the match is square and the zeros remain.
    level += i != PairPartner(top) && holesUp[i] == 0 ? 1 : 0;
  }
  if (level >= 2) return;
  holesUp[top] = static_cast<int16_t>(topTeam - secondTeam);
  if (HasActivePartner(static_cast<uint16_t>(top))) holesUp[PairPartner(top)] = holesUp[top];
}

int32_t FourBallGame::GetPartner(uint16_t seat) { return seat < kGroupPlayers ? PairPartner(seat) : -1; }

// A seat outside the group gives -1, which no unsigned b can equal.
uint32_t FourBallGame::IsPartnerOf(uint16_t a, uint16_t b) { return GetPartner(a) == b ? 1 : 0; }

uint32_t FourBallGame::HasActivePartner(uint16_t seat) {
  const GolfPlayer *p = Seat(*this, GetPartner(seat));
  return InUse(p) && !(p->record.flags & (kGolferOutOfPlay | kGolferLeftGame)) ? 1 : 0;
}

// ---- foursomes ----------------------------------------------------------------------------------

FoursomesGame::FoursomesGame() {
  modeId = kFoursomesMode;
  eventCourse = 0;
  minPlayers = 3;
  turnShooterFor = TurnShooterFor;
  ClearShooters();
}

void FoursomesGame::ClearShooters() {
  // No seat equals -1, so the next shot goes to whichever partner the flow chooses.
  std::fill(std::begin(lastShooter), std::end(lastShooter), -1);
  std::fill(std::begin(lastShooterFromLie), std::end(lastShooterFromLie), -1);
}

// Both partners' entries name the same last shooter. After seat 0 hits, both hold 0, and the
// answer is 1 whether the flow chose seat 0 or seat 1.
uint16_t FoursomesGame::ResolveShooter(uint16_t seat, uint32_t fromLie) {
  if (seat >= kGroupPlayers || !HasActivePartner(seat)) return seat;
  const auto partner = static_cast<uint16_t>(GetPartner(seat));
  if (!fromLie) return lastShooter[seat] == seat ? partner : seat;
  if (lastShooterFromLie[seat] != seat) return seat;
  // The partner takes this turn now; left in the queue, his own entry would give the pair a second
  // one.
  DropFromTurnQueue(*this, partner);
  return partner;
}

void FoursomesGame::HandOverBall(uint16_t seat) {
  GolfPlayer *shooter = Seat(*this, seat);
  if (!shooter) return;
  const uint32_t fromLie = shooter->aimAtHoleTarget;
  // A shooter was found, so seat is 0 to 3 and partnerSeat is a valid array index even without an
  // active partner.
  const auto partnerSeat = static_cast<uint16_t>(GetPartner(seat));
  if (HasActivePartner(seat)) {
    GolfPlayer *partner = Seat(*this, partnerSeat);
    partner->onGreenView = shooter->onGreenView;
    partner->record.ballAnim.CopyFrom(shooter->record.ballAnim);
    partner->record.ballAnim.holedOut = shooter->record.ballAnim.holedOut;
    partner->dropReference = shooter->dropReference;
    shooter->SyncPositionFromBall();
    partner->SyncPositionFromBall();
    uint32_t strokes = 0, putts = 0;
    GetSeatHoleScore(*this, seat, &strokes, &putts);
    SetSeatHoleScore(*this, partnerSeat, strokes, putts);
    if (fromLie) DropFromTurnQueue(*this, partnerSeat);
  }
  lastShooter[seat] = lastShooter[partnerSeat] = seat;
  // Only shots from a lie change this array, so later strokes on the hole do not disturb who
  // starts the next one.
  if (fromLie) lastShooterFromLie[seat] = lastShooterFromLie[partnerSeat] = seat;
}

// There is a single backup: return each loan through RestorePartnerBall with the same seat before
// making another. The shooter arrays are not touched.
void FoursomesGame::LendBallToPartner(uint16_t seat) {
  if (seat >= kGroupPlayers || !HasActivePartner(seat)) return;
  const int partnerSeat = GetPartner(seat);
  GolfPlayer *partner = Seat(*this, partnerSeat);
  partnerBallBackup.CopyFrom(partner->record.ballAnim);
  GetSeatHoleScore(*this, partnerSeat, &partnerStrokesBackup, &partnerPuttsBackup);
  partner->record.ballAnim.CopyFrom(Seat(*this, seat)->record.ballAnim);
  uint32_t strokes = 0, putts = 0;
  GetSeatHoleScore(*this, seat, &strokes, &putts);
  SetSeatHoleScore(*this, partnerSeat, strokes, putts);
}

void FoursomesGame::RestorePartnerBall(uint16_t seat) {
  if (seat >= kGroupPlayers || !HasActivePartner(seat)) return;
  const int partnerSeat = GetPartner(seat);
  Seat(*this, partnerSeat)->record.ballAnim.CopyFrom(partnerBallBackup);
  SetSeatHoleScore(*this, partnerSeat, partnerStrokesBackup, partnerPuttsBackup);
}

void FoursomesGame::AdvanceTurn() {
  // The pair's ball moves to the partner before the hole is looked at; the
  // turn that follows goes to the pair's shooter (TurnShooterFor).
  HandOverBall(IndexOfPlayer(gCurrentPlayer));
  GameModeBase::AdvanceTurn();
}

bool FoursomesGame::ChooseNextPlayer(uint16_t *out) {
  // ChooseMatchPlayer leaves out unset when it ends the hole, so the caller finds kNoPlayer rather
  // than an old seat.
  if (out) *out = kNoPlayer;
  return FourBallGame::ChooseNextPlayer(out);
}

void FoursomesGame::ResetRound() {
  FourBallGame::ResetRound();
  ClearShooters();
}

uint16_t FoursomesGame::StreamShooters(int op, void *target) {
  // Each entry takes four bytes, low byte first, with lastShooterFromLie starting at byte 16: its
  // seat 2 lies at 16 + 8 = 24.
  uint8_t b[kShooterSaveBytes];
  const bool writing = op == JW_STREAM_FILE_WRITE || op == JW_STREAM_MEM_WRITE;
  int32_t *arrays[2] = {lastShooter, lastShooterFromLie};
  if (writing) {
    for (int a = 0; a < 2; ++a)
      for (int s = 0; s < 4; ++s)
        for (int k = 0; k < 4; ++k) b[16 * a + 4 * s + k] = static_cast<uint8_t>(static_cast<uint32_t>(arrays[a][s]) >> (8 * k));
    return StreamModeBytes(op, target, b, sizeof b) ? 0 : JW_ERR_WRITE;
  }
  if (!StreamModeBytes(op, target, b, sizeof b)) return JW_ERR_READ;
  int32_t read[2][4];
  for (int a = 0; a < 2; ++a)
    for (int s = 0; s < 4; ++s) {
      uint32_t v = 0;
      for (int k = 0; k < 4; ++k) v |= static_cast<uint32_t>(b[16 * a + 4 * s + k]) << (8 * k);
      // The four 0xFF bytes written for -1 turn back into -1 here, which the range test admits as
      // no shot yet.
      read[a][s] = static_cast<int32_t>(v);
      if (read[a][s] < -1 || read[a][s] >= kGroupPlayers) return JW_ERR_UNKNOWN;
    }
  for (int a = 0; a < 2; ++a) std::copy(std::begin(read[a]), std::end(read[a]), arrays[a]);
  return 0;
}

uint16_t FoursomesGame::StreamModeData(int op, void *target) {
  if (const uint16_t error = MatchPlayGame::StreamModeData(op, target); error != 0) return error;
  return StreamShooters(op, target);
}

uint16_t FoursomesGame::SaveGame(JW_FileHandle file) { return SaveModeGame(*this, file); }

uint16_t FoursomesGame::LoadGame(JW_FileHandle file) { return LoadModeGame(*this, file); }
