/*
 * Runs a stroke-play event on top of GameModeBase, with the roster holding the field and its
 * standings. The end of a hole or round shows the standings; once they close, ResumeAfterStandings
 * either starts the turn or asks for the next hole. GetNextHole then moves the field on and
 * settles round, hole, pairings and play-off. Rounds and holes count from 0, and gameAborted also
 * marks an event that has been decided.
 */
#include "game/events/tournament_game.h"

#include "course/course_graphics.h"
#include "game/computer/computer_golfer.h"
#include "game/events/tournament_roster.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "sys/jw/jw_error.h"
#include "sys/pending.h"

TournamentServices gTournamentServices;

namespace {

// A golfer who misses the play-off keeps the seat but carries kGolferOutOfPlay, so the scoring
// below passes over that seat.
bool Active(const GolfPlayer *p) { return InUse(p) && !(p->record.flags & kGolferOutOfPlay); }

// The standings closed at once, the way the dialog closes.
void CloseStandingsAtOnce(const char *service) {
  NotBuiltYet(service);
  // The closing message is what moves the game on, so it is posted even though no dialog was
  // shown.
  PostGolfMessage(gCurrentGame && gCurrentGame->gameAborted ? kGolfEndGame : kGolfStandingsClosed, 0);
}

void ShowRoundStandings() {
  if (gTournamentServices.showRoundStandings)
    gTournamentServices.showRoundStandings(2);
  else
    CloseStandingsAtOnce("ShowRoundStandings");
}

}  // namespace

TournamentGame::TournamentGame() {
  // While this is not 0, closing the standings leads into the turn instead of to the next hole.
  modeWord = 1;
  modeId = kTournamentModeId;
  eventCourse = 0;
  allowMulligans = 0;
  allowShotOptions = 1;
  playoff = 0;
  playoffDecided = 0;
  // The standings after each hole move the game on (0x723, 0x724, then
  // ResumeAfterStandings posts 0x713): the base must not post 0x713 too, or
  // every hole would be loaded twice.
  autoAdvanceHole = 0;
  courseSelection.currentPlayer = 0;
  if (playerGroup)
    for (GolfPlayer *p : playerGroup->players) {
      if (!p) continue;
      GolferRecord &r = p->record;
      r.flags &= ~kGolferOutOfPlay;
      if (r.level == 2) r.tee = static_cast<uint8_t>(gCourseTeeLimit);
      GolferRecord::FreeStrokeTable(&r);
      if (!(r.flags & kGolferInUse)) ++courseSelection.currentPlayer;
    }
  roster = new (std::nothrow) TournamentRoster;
  // Ties the roster to this game, so that its Game() need not fall back on gCurrentGame, which may
  // still be another game or none.
  if (roster) roster->game = this;
}

TournamentGame::~TournamentGame() { delete roster; }

// Writes the held value back to the course selection: 0 becomes 1 and 6 becomes 4. PrepareGame
// calls it for that effect alone.
uint16_t TournamentGame::EventRounds() {
  CourseSelection &cs = courseSelection;
  if (cs.roundCount > kMaxEventRounds) {
    DebugOutputText("Tournament: more than four rounds asked for; four are played.\n");
    cs.roundCount = kMaxEventRounds;
  }
  if (cs.roundCount == 0) cs.roundCount = 1;
  return cs.roundCount;
}

// In a four-round event rounds 0 to 3 pass, and round 4 passes only while a play-off runs.
bool TournamentGame::LoadedRoundIsPlayable() {
  // The round after the last is only ever the play-off's.
  const uint16_t rounds = EventRounds();
  const uint16_t round = courseSelection.currentRound;
  return round < rounds || (round == rounds && playoff);
}

uint16_t TournamentGame::PlayoffStartHole() {
  int32_t hole = 0;
  if (gScorecard)
    if (const auto *card = static_cast<const ScorecardRecord *>(JW_MemLockHandle(gScorecard))) {
      // The value is copied before the unlock, as the card's memory may be used only while locked.
      hole = card->tournament;
      JW_MemUnlockHandle(gScorecard);
    }
  return static_cast<uint16_t>(hole >= 0 && hole < kScoreHoles ? hole : 0);
}

void TournamentGame::ShowStandings() {
  GolfFlowCall(FlowCall::kPresentWholeScreen);
  if (gTournamentServices.showEventStandings)
    gTournamentServices.showEventStandings();
  else
    CloseStandingsAtOnce("ShowEventStandings");
}

void TournamentGame::OnHoleEnd() { ShowRoundStandings(); }

void TournamentGame::OnRoundEnd() { ShowRoundStandings(); }

void TournamentGame::ResumeAfterStandings() {
  // Kept from before the branch, which clears modeWord; the test at the end needs the old value.
  const uint32_t was = modeWord;
  if (modeWord == 0) {
    if (playerGroup) {
      // The new order must stand before the first player is taken from it.
      playerGroup->OrderByScore();
      courseSelection.SetCurrentPlayerIndex(playerGroup->NextToPlay());
    }
    PostGolfMessage(kGolfNextHole, 0);
  } else {
    modeWord = 0;
  }
  GolfFlowCall(FlowCall::kMarkAnimationsDrawn);
  if (was == 1) PostGolfMessage(kGolfShowTurn, 0);
}

void TournamentGame::PrepareGame() {
  GameModeBase::PrepareGame();
  CourseSelection &cs = courseSelection;
  EventRounds();
  // Only a new event at its very first hole builds a field. A resumed game keeps the one LoadGame
  // read, which Reset would throw away.
  if (cs.currentHole == cs.firstHole && cs.currentRound == 0 && resumedGame == 0) {
    if (!roster) return;
    // Reset makes the entries and pairings; StartEvent then enters those entries in the event and
    // pairs them, so the order matters.
    roster->Reset(0);
    roster->StartEvent(&cs.courseDescriptor);
    const Pairing *persons = roster->GetPairing(roster->humanPairing);
    cs.currentHole = cs.firstHole = static_cast<uint16_t>(persons ? persons->currentHole : 0);
    if (!IsNetworkGame()) {
      if (const uint16_t e = LoadCurrentHole(); e != 0) JW_ReportError(static_cast<JW_Error>(e), false);
      modeWord = 1;
    }
    return;
  }
  // A game taken up in the middle of a hole has its standings behind it, so the next close must
  // load the following hole.
  if (playerGroup && playerGroup->HasHoleStarted()) modeWord = 0;
}

// roundFinished matters only when no play-off runs. With four rounds, the decision falls once
// currentRound is 3 or more.
void TournamentGame::CheckForPlayoff(int roundFinished) {
  if (!roster) return;
  if (playoff) {
    if (roster->IsPlayoffNeeded() == 0) {
      playoff = 0;
      gameAborted = 1;
    }
    return;
  }
  // The last round or beyond: a game that somehow stands past its last
  // round is decided too rather than played on with nowhere to score.
  if (roundFinished && courseSelection.currentRound + 1 >= EventRounds()) {
    if (roster->IsPlayoffNeeded()) {
      playoff = 1;
      pendingNextHole = 1;
    } else {
      playoff = 0;
      gameAborted = 1;
    }
  }
}

// The round and hole are written even when the answer is false, except when there is no roster.
bool TournamentGame::GetNextHole(uint16_t *roundOut, uint16_t *holeOut) {
  CourseSelection &cs = courseSelection;
  const uint16_t rounds = EventRounds();
  if (!roster) {
    gameAborted = 1;
    return false;
  }
  // The field moves first, because the persons' hole read below is the one they go to next, and
  // the sorted places decide a tie.
  roster->AdvanceField(cs.currentRound, rounds);
  roster->SortStandings();
  const Pairing *persons = roster->GetPairing(roster->humanPairing);
  // Without a persons' pairing this is 18, which the range check near the end turns into hole 0.
  uint16_t hole = static_cast<uint16_t>(persons ? persons->currentHole : kScoreHoles);
  uint16_t round = cs.currentRound;
  if (roster->roundComplete) {
    if (const uint16_t e = RecordRoundStatistics(); e != 0) JW_ReportError(static_cast<JW_Error>(e), false);
    roster->ApplyCut();
    CheckForPlayoff(1);
    if (playoff) {
      // The playoff is the round after the last, from the course's playoff
      // hole, between the tied leaders only.
      hole = PlayoffStartHole();
      round = rounds;
      roster->MakePlayoffPairings(1, round, hole);
      if (playerGroup)
        for (GolfPlayer *p : playerGroup->players) {
          if (!InUse(p)) continue;
          const FieldEntry *e = roster->FindEntryByName(&p->record);
          // From here on IsHoleComplete neither waits for these golfers nor counts their strokes.
          if (!e || !(e->status & kEntryInPlayoff)) p->record.flags |= kGolferOutOfPlay;
        }
    } else if (!gameAborted) {
      roster->MakePairings();
      if (roster->humansOut) {
        // No person left: the rest of the event is simulated now and
        // decided on its final standings.
        roster->AdvanceField(round + 1, rounds);
        roster->SortStandings();
        round = static_cast<uint16_t>(rounds - 1);
        // CheckForPlayoff tests currentRound, so it must already be the last round. With four
        // rounds and the persons out after round 1, rounds 2 and 3 are simulated and this becomes
        // 3.
        cs.currentRound = round;
        CheckForPlayoff(1);
      } else {
        // The field is spread over the course for the round to come: its
        // first holes count in that round, not in the one just finished.
        roster->PreAdvanceField(round + 1);
        persons = roster->GetPairing(roster->humanPairing);
        hole = static_cast<uint16_t>(persons ? persons->currentHole : 0);
        round = static_cast<uint16_t>(round + 1);
        // Pin sets run 0, 1, 2, 3 and then 0 again, one step a round.
        cs.pinSet = static_cast<uint16_t>((cs.pinSet + 1) % 4);
        // IsHoleComplete works out the last hole from firstHole, so it must follow the persons'
        // new starting hole.
        cs.firstHole = hole;
      }
    }
  } else if (playoff) {
    CheckForPlayoff(0);
    // The tie still stands, so the remaining leaders are paired again for the next play-off hole.
    if (playoff) roster->MakePlayoffPairings(0, round, hole);
  }
  if (hole >= kScoreHoles) hole = 0;
  cs.currentHole = hole;
  cs.currentRound = round;
  *holeOut = hole;
  *roundOut = round;
  return gameAborted == 0;
}

// One pass makes sure that every active ball is in the cup, a second finds the lowest strokes.
// Totals of 70, 68 and 68 in seats 0 to 2 answer seat 2 with tied set; a later 67 would take the
// lead and clear it.
bool TournamentGame::IsHoleComplete(uint16_t *leader, uint32_t *tied, uint32_t apply) {
  (void)apply;
  const CourseSelection &cs = courseSelection;
  // With firstHole 0 and 18 holes, the last hole is 17 of the last round.
  const bool lastHole = cs.currentRound + 1 >= EventRounds() && cs.currentHole == cs.firstHole + cs.holeCount - 1;
  if (!playoff && !lastHole) return GameModeBase::IsHoleComplete(leader, tied, 1);
  if (tied) *tied = 0;
  if (!playerGroup) return false;
  for (GolfPlayer *p : playerGroup->players)
    if (Active(p) && p->record.ballAnim.ball.inCup == 0) return false;
  uint32_t best = 0;
  int lead = -1;
  uint32_t isTied = 0;
  for (int i = 0; i < kGroupPlayers; ++i) {
    GolfPlayer *p = playerGroup->players[i];
    if (!Active(p)) continue;
    uint32_t strokes = 0;
    int16_t e = p->record.GetHoleStrokes(cs.currentRound, cs.currentHole, &strokes, nullptr);
    // The event's total replaces the strokes of the hole, except in a play-off, where the hole
    // alone counts.
    if (lastHole && !playoff) e = p->record.GetTotalStrokes(cs.currentRound, cs.currentHole, &strokes);
    if (e != 0) JW_ReportError(static_cast<JW_Error>(e), false);
    // The first active seat is taken whatever its strokes, so the starting best of 0 is never
    // compared.
    if (lead < 0 || strokes < best) {
      best = strokes;
      lead = i;
      isTied = 0;
    } else if (strokes == best) {
      lead = i;
      isTied = 1;
    }
  }
  if (lead < 0) return false;
  if (leader) *leader = static_cast<uint16_t>(lead);
  if (tied) *tied = isTied;
  return true;
}

void TournamentGame::FinishRound() {
  if (roster) {
    roster->SortStandings();
    roster->AwardPrizes();
    // Prizes change the money that other lists are sorted by, so the standings are sorted again;
    // the first sort settled the places that are paid.
    roster->SortStandings();
  }
  GameModeBase::FinishRound();
}

void TournamentGame::SetNetworkGame(uint32_t value) {
  GameModeBase::SetNetworkGame(value);
  // Set after the base call, so it holds for either value and whatever the base put there.
  minPlayers = 2;
}

uint32_t TournamentGame::GetSaveDataSize() {
  // The 4 is the mark SaveGame writes between the base's part and the roster's.
  return GameModeBase::GetSaveDataSize() + 4 + (roster ? roster->GetSaveSize() : 0);
}

uint16_t TournamentGame::SaveGame(JW_FileHandle file) {
  // Without a file the round is not checked and the base's answer is returned; nothing of the
  // roster is written.
  if (file != kJW_NoFile && !LoadedRoundIsPlayable()) return JW_ERR_UNKNOWN;
  const uint16_t error = GameModeBase::SaveGame(file);
  if (error != 0 || file == kJW_NoFile) return error;
  const uint8_t mark[4] = {kTournamentSaveMark, 0, 0, 0};
  if (JW_WriteFile(file, mark, 4) != 4) return JW_ERR_WRITE;
  return roster ? static_cast<uint16_t>(roster->Save(file)) : static_cast<uint16_t>(JW_ERR_WRITE);
}

uint16_t TournamentGame::LoadGame(JW_FileHandle file) {
  if (const uint16_t error = GameModeBase::LoadGame(file); error != 0) return error;
  FieldIn in(file);
  const uint32_t word = in.U32();
  if (const int16_t e = in.Error()) return static_cast<uint16_t>(e);
  modeWord = word;
  // The base part was read first, so this judges the loaded course selection, not the one from
  // before.
  if (!LoadedRoundIsPlayable()) return kCourseFormRefused;
  if (!roster) return JW_ERR_MEMFULL;
  return static_cast<uint16_t>(roster->Load(file, &courseSelection.courseDescriptor));
}

void GetTournamentGamePlace(GolfPlayer *player, TournamentPlace &out) {
  out = TournamentPlace{};
  // The cast gives null for another kind of game and for no game at all, which leaves the zeros.
  auto *game = dynamic_cast<TournamentGame *>(gCurrentGame);
  if (!game || !game->roster || !player) return;
  const FieldEntry *me = game->roster->FindEntryByName(&player->record);
  if (!me || !(me->status & kEntryInEvent)) return;
  out.place = me->position[0];
  out.total = me->score[0];
  // Link A leads to the entry before and link B to the one after, as when the roster walks its
  // lists.
  const FieldEntry *ahead = me->GetLinkA(0);
  const FieldEntry *behind = me->GetLinkB(0);
  out.totalAhead = ahead ? ahead->score[0] : out.total;
  out.totalBehind = behind ? behind->score[0] : out.total;
}
