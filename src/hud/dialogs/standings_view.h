// The table of standings the leaderboard draws during play: which kind to
// show when a round or an event ends, the columns of each kind, the rows of
// a page of ten (players out of play left out), the page step and what the
// game does once the leaderboard closes.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "hud/dialogs/leaderboard_screen.h"

class TournamentRoster;
class FieldEntry;

inline constexpr int32_t kStandingsRowsPerPage = 10;
inline constexpr int kStandingsKinds = 8;
inline constexpr int kStandingsColumns = 6;
// The column positions of each kind, fractions of the list area's width;
// -1 for a column not drawn. Normal games and the pro-am.
extern const double kStandingsColumnsNormal[kStandingsKinds][kStandingsColumns];
extern const double kStandingsColumnsProAm[kStandingsKinds][kStandingsColumns];
inline constexpr double kStandingsHeaderY = 0.235, kStandingsFirstRowY = 0.297;

// What the view keeps between the show operations and the paint.
struct StandingsState {
  int32_t rowCount = 0;
  int32_t skipped = 0;  // rows of the page left out
};
extern StandingsState gStandings;

// The field of the current game's event, or null.
TournamentRoster *CurrentField();
// The rows the standings have: the service's rows in the Internet modes,
// else the event field's.
int32_t StandingsRowCount();
// The reason the settings menu passes.
inline constexpr uint32_t kStandingsFromMenu = 8;
// The kind to show after a round (ShowRoundStandings's choice); sets the
// row count, and the round word to the last round once the event is over.
uint32_t ChooseStandingsKind(uint32_t reason);
// A score to par as the table writes it: the even-par text for 0.
void FormatStandingsScore(int32_t toPar, char *out, size_t size);

void StandingsView_FillColumns(LeaderboardScreen &board);
// The rows of the board's page; answers how many were drawn.
int32_t StandingsView_Paint(LeaderboardScreen &board);
// The next-page button's action: the board's next page, the first after the last.
int32_t StandingsView_Tick(GenericControl *button);
// The page after the one that starts at first (rows drawn and skipped).
uint32_t NextStandingsPage(uint32_t first, int32_t skipped, int32_t rowCount);
void StandingsView_Close(LeaderboardScreen &board);

// The show operations the game modes and the settings menu call.
void ShowRoundStandingsNow(uint32_t reason);
void ShowEventStandingsNow();
void ShowStandingsFromMenuNow();
void ShowTournamentFieldStandingsNow();

// The leaderboard of the tournament modes (pending message, kind 0-6);
// built in the front end, installed by the program.
extern void (*gRunLeaderboard)(uint32_t pendingMessage, uint32_t kind);
