/*
 * Runs the standings board shown over a tournament game and carries out what the player picks on
 * it. RunLeaderboard works out art, title and buttons from the board's kind and the game mode,
 * then shows the board in a loop until a result ends it. Saving and a declined quit lead back to
 * the same board, while a confirmed quit posts the end of the game. The helpers read the shared
 * gCurrentGame, and most of them allow for it being null. The winner's movie comes last, once the
 * board is deleted.
 */
#include "frontend/leaderboard/run_leaderboard.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "game/events/field_entry.h"
#include "game/events/season_tour.h"
#include "game/events/tournament_game.h"
#include "game/events/tournament_roster.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_flow.h"
#include "game/records/saved_games.h"
#include "audio/sound_service.h"
#include "hud/dialogs/standings_view.h"
#include "scene/anims/anim_list.h"
#include "sys/trace_stage.h"
#include "sys/util/util.h"
#include "ui/controls/message_box.h"
#include "ui/game_text.h"

namespace {

constexpr uint16_t kTournamentMode = 2, kScheduledMode = 12, kTourMode = 13, kProAmMode = 14;
// The buttons share one row. A button that isn't offered leaves its place empty, since the others
// keep their fixed x.
constexpr int32_t kContinueX = 150, kNextPageX = 240, kSaveX = 330, kQuitX = 435, kButtonsY = 415;
constexpr uint32_t kAutoCloseMs = 20000;

uint16_t Mode() { return gCurrentGame ? gCurrentGame->GetGameMode(0) : 0; }

// False when there is no game or it is not a QRLTourEvent, because the cast then gives null.
bool QualifyingSchool() {
  auto *tour = dynamic_cast<QRLTourEvent *>(gCurrentGame);
  return tour && !tour->onTour;
}

const char *Or(const char *text, const char *fallback) { return text && *text ? text : fallback; }

// A name field of a fixed size as a terminated text.
template <size_t N>
void Field(const char (&field)[N], char (&out)[N + 1]) {
  // strnlen stops at N, so a field that fills all its bytes without a terminator is still read
  // within bounds; the extra byte of out holds the terminator.
  const size_t n = strnlen(field, N);
  std::memcpy(out, field, n);
  out[n] = '\0';
}

class TournamentLeaderboard : public LeaderboardScreen {
 public:
  // The title is filled in here, so RunLeaderboard can trace it before the board is first shown.
  TournamentLeaderboard(uint32_t pending, uint32_t k, const char *art) : LeaderboardScreen(pending, k, art) {
    LeaderboardTitle(k, title);
  }
  void Paint() override {
    if (!gCurrentGame) return;
    StandingsView_FillColumns(*this);
    StandingsView_Paint(*this);
  }
};

bool Ask(const char *text, int32_t buttons, int32_t *answer) {
  *answer = ShowMessageBox(text, buttons, 0, nullptr, 0, nullptr);
  return true;
}

// The person's entry of the field (the first person's) is still in the
// event and heads its standings: the event's final table is followed by the
// winner's movie.
bool PersonWonEvent() {
  const auto *event = dynamic_cast<const TournamentGame *>(gCurrentGame);
  if (!event || !event->roster) return false;
  const int32_t index = event->roster->NextEntryOfKind(kEntryHuman, -1);
  const FieldEntry *entry = index >= 0 ? event->roster->GetEntry(index) : nullptr;
  return entry && !entry->IsFinished() && entry->position[0] == 1;
}

void EndEvent() {
  // Only a tour event gets its flag, and it is posted before the message that ends the game.
  if (auto *tour = dynamic_cast<QRLTourEvent *>(gCurrentGame)) tour->PostEventFlag();
  PostGolfMessage(kGolfEndGame, 0);
}

}  // namespace

const char *LeaderboardArt(uint32_t kind, uint16_t mode, bool qualifyingSchool) {
  if (mode == kProAmMode && (kind == 0 || kind == 3 || kind == 6)) return "leader4back.fsh";
  if (kind == 2) return qualifyingSchool ? "leader1back.fsh" : "leader2back.fsh";
  if (kind == 4 || kind == 5) return "leader3back.fsh";
  return "leader1back.fsh";
}

void LeaderboardTitle(uint32_t kind, char (&title)[kLeaderboardTitleBytes]) {
  title[0] = '\0';
  GameModeBase *game = gCurrentGame;
  if (!game) return;
  const CourseSelection &cs = game->courseSelection;
  char kindText[kLeaderboardTitleBytes] = {};
  const uint32_t k = kind == 6 ? 0 : kind;
  // Kinds 0 and 3 show currentRound plus one, kind 1 shows it as it stands: with currentRound at 2
  // they read "round 3" and "round 2".
  const int round = cs.currentRound + 1;
  switch (k) {
    case 0:
    // The game text itself is the format here and in kind 1, so it may hold no conversion but one
    // %d. The other kinds pass through "%s", where a percent sign is plain text.
    case 3: std::snprintf(kindText, sizeof kindText, Or(gTourneyScreenTitles[0], "Standings after round %d"), round); break;
    case 1: std::snprintf(kindText, sizeof kindText, Or(gTourneyScreenTitles[1], "Final standings after round %d"), static_cast<int>(cs.currentRound)); break;
    case 2: std::snprintf(kindText, sizeof kindText, "%s", Or(gTourneyScreenTitles[2], "Leaderboard")); break;
    case 4: std::snprintf(kindText, sizeof kindText, "%s", Or(gTourneyScreenTitles[4], "Money list")); break;
    default: std::snprintf(kindText, sizeof kindText, "%s", Or(gTourneyScreenTitles[5], "The field")); break;
  }
  const uint16_t mode = game->GetGameMode(0);
  char event[kEventNameBytes + 1], course[kCourseTextBytes + 1], tournament[kCourseTextBytes + 1];
  Field(cs.courseDescriptor.name, event);
  Field(cs.courseText3, course);
  Field(cs.courseText4, tournament);
  // Joined names can run far past the title: it is cut at its end.
  char joined[kLeaderboardTitleBytes * 6];
  // This test comes first, so it overrides the mode: the title is then the tournament text alone,
  // without the kind's text.
  if (game->GetGameMode(1) == 6) {
    std::snprintf(joined, sizeof joined, "%s", tournament);
  } else if ((mode == kScheduledMode || mode == kTourMode || mode == kProAmMode) && (k == 4 || k == 5)) {
    std::snprintf(joined, sizeof joined, "%s", kindText);
  } else if (mode == kScheduledMode || mode == kTourMode) {
    const char *prefix = event;
    // In qualifying school the prefix replaces the event name. With the fallback texts, kind 2
    // gives "Qualifying school final Leaderboard - " and then the course.
    if (mode == kTourMode && QualifyingSchool())
      prefix = k == 2 ? Or(gQSchoolFinalTitleText, "Qualifying school final") : Or(gQSchoolTitleText, "Qualifying school");
    std::snprintf(joined, sizeof joined, "%s %s - %s", prefix, kindText, course);
  } else if (mode == kProAmMode) {
    std::snprintf(joined, sizeof joined, "%s %s", event, kindText);
  } else {
    std::snprintf(joined, sizeof joined, "%s %s", tournament, kindText);
  }
  SetTitleText(title, joined);
}

// Kind 6 counts as kind 0. Without a turn order kind 0 gives 1+2+4+8 = 15, with one it gives 11;
// kind 3 gives 3, and kind 2 gives 11 in tour mode but 3 elsewhere.
uint32_t LeaderboardButtons(uint32_t kind, uint16_t mode, bool turnOrder) {
  const uint32_t k = kind == 6 ? 0 : kind;
  uint32_t buttons = 1u | 2u;
  if ((k == 0 || k == 1) && !turnOrder) buttons |= 4u;
  if (k == 0 || k == 1 || (k == 2 && mode == kTourMode)) buttons |= 8u;
  return buttons;
}

void SaveGameFromLeaderboard() {
  GameModeBase *game = gCurrentGame;
  if (!game) return;
  bool useOwnName = false;
  // A game with no save name yet skips the question and is saved with useOwnName false.
  if (game->saveName[0]) {
    const int32_t answer = ShowMessageBox(Or(gGameDialogStrings[1], "Save over the game saved before?"), 3, 0,
                                          nullptr, 0, nullptr);
    if (answer == 1) return;  // cancelled
    // Answer 0 saves under the game's own name; an answer other than 0 or 1 still saves, but with
    // useOwnName false.
    useOwnName = answer == 0;
  }
  uint16_t number = 0;
  const int16_t error = SaveGameToNewFile(game, &number, useOwnName);
  if (error == 0) {
    game->LoadPlayerProfiles();
    char text[160];
    if (number == 1)
      std::snprintf(text, sizeof text, "%s", Or(gGameDialogStrings[2], "The game was saved."));
    else
      std::snprintf(text, sizeof text, Or(gGameDialogStrings[3], "The game was saved. You have %d saved games."), number);
    ShowMessageBox(text, 1, 0, nullptr, 0, nullptr);
  } else if (error == 10) {
    ShowMessageBox(Or(gGameDialogStrings[4], "The game could not be saved."), 1, 0, nullptr, 0, nullptr);
  }
}

void RunLeaderboard(uint32_t pendingMessage, uint32_t kind, int32_t) {
  GameModeBase *game = gCurrentGame;
  const uint16_t mode = Mode();
  const bool turnOrder = GameHasTurnOrder();
  PrepareBoardOverGame();
  auto *board = new (std::nothrow)
      TournamentLeaderboard(pendingMessage, kind == 6 ? 0 : kind, LeaderboardArt(kind, mode, QualifyingSchool()));
  if (!board) return;
  const uint32_t buttons = LeaderboardButtons(kind, mode, turnOrder);
  board->AddButton(kContinueX, kButtonsY, nullptr);
  board->AddNextPageButton(kNextPageX, kButtonsY, StandingsView_Tick);
  if (buttons & 4u) board->AddSaveButton(kSaveX, kButtonsY, nullptr);
  if (buttons & 8u) board->AddQuitButton(kQuitX, kButtonsY, nullptr);
  TraceBox("standings", board->title);
  const bool eventOver = game && game->gameAborted;
  // The board gets the 20 second limit only in a game with a turn order that is not over, and
  // never for kind 6. The unfolded kind is needed here, as the board itself is told 0 for 6.
  const uint32_t timeout = turnOrder && !eventOver && kind != 6 ? kAutoCloseMs : 0;
  for (;;) {
    const int32_t result = RunBoardOverGame(*board, timeout);
    if (result == 4) {
      SaveGameFromLeaderboard();
      continue;
    }
    if (result == 5) {
      FadeOutAllSounds(100);
      // Only answer 0 leaves the event; any other returns to the board with the same timeout.
      int32_t answer = 1;
      Ask(Or(gGameDialogStrings[5], "Leave the event?"), 2, &answer);
      if (answer == 0) {
        EndEvent();
        break;
      }
      continue;
    }
    if (result == 3) break;
    // The view is handed the board, so this has to come before the delete below.
    StandingsView_Close(*board);
    break;
  }
  delete board;
  FadeOutAllSounds(100);
  // Uses the mode read at the start, while PersonWonEvent looks at gCurrentGame as it is now and
  // returns false if that is null.
  if (kind == 2 && (mode == kTournamentMode || mode == kScheduledMode || mode == kTourMode || mode == kProAmMode) &&
      PersonWonEvent())
    QRLTourEvent::PlayEventMovie(kWinnerMovie);
}
