/*
 * Runs stroke play and practice on top of the shared game base: which hole comes next, when a hole
 * is finished and what follows a round. In stroke play GetNextHole walks the holes and rounds in
 * order and sets gameAborted after the last one, and OnRoundEnd reads that flag to pick its
 * message. Practice walks the set bits of a hole mask instead, asks whether to go round again and
 * adds the mask to the saved game. Screens are reached through the gModeServices hooks, with a
 * fallback wherever a hook is not set.
 */
#include "game/modes/stroke_game.h"

#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/mode_services.h"
#include "game/flow/player_group.h"
#include "sys/jw/jw_error.h"
#include "sys/pending.h"
#include "sys/util/rand.h"

ModeServices gModeServices;

namespace {

constexpr uint32_t kAllClubs = 0x1FFFFF;
constexpr uint32_t kNoLeaderBest = 1000000;
constexpr int32_t kYesNoButtons = 4;
// The replay question of practice (the dialog texts' entry 13).
constexpr int32_t kReplayQuestionEntry = 14;


}  // namespace

void RefreshPagesForDialog(GameModeBase &) {
  if (gModeServices.prepareModalDialog)
    gModeServices.prepareModalDialog();
  else
    NotBuiltYet("PrepareModalDialog");
  GolfFlowCall(FlowCall::kCopyPageToBackground);
  GolfFlowCall(FlowCall::kMarkScreenDirty);
}

void MakeDefaultPracticeGolfer(GameModeBase &game) {
  PlayerGroup *group = game.playerGroup;
  if (!group) return;
  GolferRecord temporary;
  temporary.Reset();
  temporary.flags |= kGolferInUse | kGolferRoster | kGolferSelected | kGolferTapIns;
  temporary.SetMulliganMode(kMulligansUnlimited);
  temporary.SetLevel(2);
  temporary.rangeFlags = 0;
  temporary.targetingArc = 2;
  // The remainder plus one gives caddie 1 to 4; a draw of 6 gives 3.
  temporary.caddie = static_cast<uint8_t>(Rand15() % 4 + 1);
  temporary.tee = 2;
  temporary.clubBag = kAllClubs;
  // Built-in opponents only: 0 is "none free".
  const uint32_t golfer = group->PickUnusedRosterGolfer(1);
  if (golfer != 0) group->players[0]->InitFromGolfer(golfer, &temporary);
  // Released only once InitFromGolfer has finished with the record.
  GolferRecord::Release(&temporary);
  // Seat 0 becomes current even when no free golfer was found to fill it.
  game.courseSelection.currentPlayer = 0;
}

// ---- stroke play ------------------------------------------------------------------------------

StrokeGame::StrokeGame() {
  modeId = 0;
  eventCourse = 0;
  allowMulligans = 1;
  allowShotOptions = 1;
  minPlayers = 1;
}

void StrokeGame::OnHoleEnd() { RefreshPagesForDialog(*this); }

void StrokeGame::OnRoundEnd() {
  RefreshPagesForDialog(*this);
  if (gModeServices.showScoreScreen) {
    gModeServices.showScoreScreen(3);
    return;
  }
  // No score screen yet: it closes at once, as the screen does when left.
  NotBuiltYet("ShowScoreScreen");
  PostGolfMessage(gameAborted ? kGolfEndGame : kGolfStandingsClosed, 0);
}

// With firstHole 9 and holeCount 9 the round covers holes 9 to 17: from 16 the next is 17, and
// from 17 the candidate 18 fails the test, so the round is closed and the following one starts at
// hole 9 again.
bool StrokeGame::GetNextHole(uint16_t *round, uint16_t *hole) {
  const CourseSelection &cs = courseSelection;
  const uint32_t next = uint32_t{cs.currentHole} + 1;
  if (next < uint32_t{cs.firstHole} + cs.holeCount && next < kScoreHoles) {
    *round = cs.currentRound;
    *hole = static_cast<uint16_t>(next);
    return true;
  }
  // A statistics error is reported but does not keep the next round from starting.
  if (const uint16_t error = RecordRoundStatistics(); error != 0)
    JW_ReportError(static_cast<JW_Error>(error), false);
  if (uint32_t{cs.currentRound} + 1 < cs.roundCount) {
    *round = static_cast<uint16_t>(cs.currentRound + 1);
    *hole = cs.firstHole;
    return true;
  }
  gameAborted = 1;  // the end of the game: the score screen reads it
  return false;
}

bool StrokeGame::IsHoleComplete(uint16_t *leader, uint32_t *halved, uint32_t) {
  if (halved) *halved = 0;
  if (!playerGroup) return false;
  const CourseSelection &cs = courseSelection;
  uint32_t best = kNoLeaderBest;
  uint16_t lead = kNoPlayer;
  bool allHoled = true;
  for (int i = 0; i < kGroupPlayers; ++i) {
    GolfPlayer *p = playerGroup->players[i];
    if (!InUse(p) || (p->record.flags & kGolferOutOfPlay)) continue;
    // A failed read keeps the word's previous value, here 0.
    uint32_t strokes = 0;
    p->record.GetHoleStrokes(cs.currentRound, cs.currentHole, &strokes, nullptr);
    const bool holed = p->record.ballAnim.ball.inCup != 0;
    if (!holed) allHoled = false;
    // With equal strokes a holed ball beats an earlier seat, while one still in play does not.
    // Seats 0 and 1 both holed in 4 make seat 1 the leader; if seat 1 is still out after 4, seat 0
    // keeps the lead.
    if (strokes < best || (strokes == best && holed)) {
      best = strokes;
      lead = static_cast<uint16_t>(i);
    }
  }
  // Someone still playing on fewer strokes than those who have holed keeps the hole undecided, and
  // leader is left unwritten. Once the leader has holed, leader is filled in even if the result is
  // false because others are still playing.
  if (lead == kNoPlayer || playerGroup->players[lead]->record.ballAnim.ball.inCup == 0) return false;
  if (leader) *leader = lead;
  return allHoled;
}

void StrokeGame::SetNetworkGame(uint32_t value) {
  networkGame = value;
  minPlayers = 2;
}

// ---- practice ---------------------------------------------------------------------------------

PracticeGame::PracticeGame() {
  modeId = 1;
  eventCourse = 0;
  allowMulligans = 1;
  allowShotOptions = 1;
  courseSelection.currentHole = 0;
  // The first seat in use becomes the current player. Without one, or without a group, first stays
  // -1 and a default golfer is tried.
  int first = -1;
  for (int i = 0; i < kGroupPlayers && first < 0 && playerGroup; ++i)
    if (InUse(playerGroup->players[i])) first = i;
  if (first >= 0)
    courseSelection.currentPlayer = static_cast<uint16_t>(first);
  else
    MakeDefaultPracticeGolfer(*this);
  if (playerGroup) playerGroup->ResetForNewGame();
}

// Takes the next set bit above the current hole: mask 5 (holes 0 and 2) goes from 0 to 2, then
// asks about a replay. Round and hole are filled in first, so a false return leaves them at the
// current hole.
bool PracticeGame::GetNextHole(uint16_t *round, uint16_t *hole) {
  const CourseSelection &cs = courseSelection;
  *round = cs.currentRound;
  *hole = cs.currentHole;
  for (int bit = cs.currentHole + 1; bit < kScoreHoles; ++bit)
    if (practiceHoleMask & (1u << bit)) {
      *hole = static_cast<uint16_t>(bit);
      return true;
    }
  RefreshPagesForDialog(*this);
  if (!gCurrentPlayer || !(gCurrentPlayer->record.flags & kGolferSelected)) return false;
  const char *question = GameText("gGameDialogStrings", kReplayQuestionEntry, "Play these holes again?");
  const int32_t answer = gModeServices.showMessageBox ? gModeServices.showMessageBox(question, kYesNoButtons)
                                                      : (NotBuiltYet("ShowMessageBox"), 1);
  // Answer 0 means play again. The fallback value 1 therefore ends practice when there is no
  // message box.
  if (answer != 0) return false;
  // The strokes of the finished pass are wiped on all holes of this round, so the new pass starts
  // from zero.
  if (playerGroup)
    for (GolfPlayer *p : playerGroup->players)
      if (InUse(p))
        for (int h = 0; h < kScoreHoles; ++h) p->record.SetHoleStrokes(cs.currentRound, h, 0, 0);
  // Restarts at the lowest hole in the mask; an empty mask leaves the current hole in place.
  for (int bit = 0; bit < kScoreHoles; ++bit)
    if (practiceHoleMask & (1u << bit)) {
      *hole = static_cast<uint16_t>(bit);
      break;
    }
  return true;
}

void PracticeGame::FinishRound() { PostGolfMessage(kGolfEndGame, 0); }

// Writes the base data first, then the mask as four bytes, lowest first, so the file does not
// depend on the machine's byte order. LoadGame must read in the same order.
uint16_t PracticeGame::SaveGame(JW_FileHandle file) {
  if (const uint16_t error = GameModeBase::SaveGame(file); error != 0) return error;
  if (file == kJW_NoFile) return 0;
  const uint8_t bytes[4] = {static_cast<uint8_t>(practiceHoleMask), static_cast<uint8_t>(practiceHoleMask >> 8),
                            static_cast<uint8_t>(practiceHoleMask >> 16), static_cast<uint8_t>(practiceHoleMask >> 24)};
  return JW_WriteFile(file, bytes, 4) == 4 ? 0 : JW_ERR_WRITE;
}

uint16_t PracticeGame::LoadGame(JW_FileHandle file) {
  if (const uint16_t error = GameModeBase::LoadGame(file); error != 0) return error;
  uint8_t bytes[4] = {};
  // A short read returns before the mask is assigned, so practiceHoleMask keeps its old value.
  if (JW_ReadFile(file, bytes, 4) != 4) return JW_ERR_READ;
  practiceHoleMask = uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
  return 0;
}
