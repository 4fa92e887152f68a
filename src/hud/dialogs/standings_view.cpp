/*
 * Chooses, draws and pages the table of standings, and decides what the game does when it closes.
 * The kind number ties it together: it selects the columns, the headings, which list of the field
 * is read and the closing action. Rows come from the Internet service in its two modes when its
 * player object exists, otherwise from the current tournament's field. Painting counts the rows it
 * leaves out in gStandings, and the next-page action relies on that count, so a page has to be
 * painted before it is turned.
 */
#include "hud/dialogs/standings_view.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/events/field_entry.h"
#include "game/events/season_tour.h"
#include "game/events/tournament_game.h"
#include "game/events/tournament_roster.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/online/internet_player.h"
#include "game/records/golfer_record.h"
#include "game/modes/result_dialogs.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/cursor.h"
#include "gfx/jw/jw_graphics.h"
#include "hud/dialogs/mode_dialogs.h"
#include "hud/player_stats.h"
#include "sys/appstate.h"
#include "sys/pending.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"

StandingsState gStandings;
// Null until it is installed, so the callers here test it before opening a leaderboard.
void (*gRunLeaderboard)(uint32_t, uint32_t) = nullptr;

// One row per kind. The columns are position, name, hole, summary, total and winnings; in the
// pro-am the fourth and fifth carry the pro and team headings for kinds 0 and 3. Small negative
// values are real positions left of the list's edge, so "not drawn" is tested as below -0.5, not
// below 0.
const double kStandingsColumnsNormal[kStandingsKinds][kStandingsColumns] = {
    {-0.028, 0.058, 0.45, -1, 0.58, -1},   {-0.028, 0.058, -1, 0.452, 0.58, -1},
    {-0.12, -0.03, -1, 0.362, 0.49, 0.645}, {-0.028, 0.058, 0.45, -1, 0.58, -1},
    {-0.028, 0.033, -1, -1, -1, 0.515},    {0.014, 0.1, -1, -1, -1, 0.515},
    {-0.028, 0.058, 0.45, -1, 0.58, -1},   {-0.028, 0.058, 0.45, -1, 0.58, -1},
};
// Kinds 0 and 3 start further left than in normal games, to make room for the extra column at
// 0.52.
const double kStandingsColumnsProAm[kStandingsKinds][kStandingsColumns] = {
    {-0.085, -0.003, 0.39, 0.52, 0.64, -1}, {-0.028, 0.058, -1, 0.4515, 0.58, -1},
    {-0.12, -0.03, -1, 0.362, 0.49, 0.645}, {-0.085, -0.003, 0.39, 0.52, 0.64, -1},
    {-0.028, 0.033, -1, -1, -1, 0.515},    {-0.028, 0.033, -1, -1, -1, 0.515},
    {-0.028, 0.058, 0.45, -1, 0.58, -1},   {-0.028, 0.058, 0.45, -1, 0.58, -1},
};

namespace {

constexpr uint16_t kInternetModeA = 6, kInternetModeB = 7, kTourMode = 13, kProAmMode = 14;
constexpr uint32_t kBlack = 0xFF000000u, kGrey = 0xFF9E9E9Eu, kHighlight = 0xFFD40139u;
// Kind 2 of a tour event without winnings.
constexpr double kTourFinalColumns[kStandingsColumns] = {-0.028, 0.058, -1, 0.452, 0.58, -1};

uint16_t Mode() { return gCurrentGame ? gCurrentGame->GetGameMode(0) : 0; }
bool ProAm() { return Mode() == kProAmMode; }

const double *Columns(uint32_t kind) {
  // A kind past the table is treated as the last one, 7, so the index stays in range.
  const uint32_t k = std::min<uint32_t>(kind, kStandingsKinds - 1);
  return ProAm() ? kStandingsColumnsProAm[k] : kStandingsColumnsNormal[k];
}

// The result also indexes an entry's position, tie and money, so those must be read with the same
// list as the rows.
int32_t ListOf(uint32_t kind) { return kind == 4 ? 1 : kind == 5 ? 2 : 0; }

void Upper(char *text) {
  // The cast is needed because toupper is undefined for negative values, which accented letters
  // give where char is signed.
  for (; *text; ++text) *text = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
}

const char *Or(const char *text, const char *fallback) { return text && *text ? text : fallback; }

// The Internet modes show the service's standings, not a field.
InterNetPlayer *OnlineStandings() {
  const uint16_t mode = Mode();
  return mode == kInternetModeA || mode == kInternetModeB ? CurrentInternetPlayer() : nullptr;
}

// The rows the service sent, never more than the table holds.
int32_t OnlineRowCount(InterNetPlayer &net) {
  return std::clamp<int32_t>(net.GetEntryCount(), 0, std::min(net.GetMaxEntries(), kMaxStandingsEntries));
}

// The course's par: the sum of the scorecard's 18 hole pars.
int32_t CoursePar() {
  int32_t par = 0;
  // A negative hole par counts as 0, so it can't lower the course's par.
  for (int h = 0; h < 18; ++h) par += std::max<int32_t>(ScorecardPar(h), 0);
  return par;
}

}  // namespace

TournamentRoster *CurrentField() {
  // Null both without a game and in a game that is no tournament.
  auto *event = dynamic_cast<TournamentGame *>(gCurrentGame);
  return event ? event->roster : nullptr;
}

void FormatStandingsScore(int32_t toPar, char *out, size_t size) {
  if (toPar == 0)
    std::snprintf(out, size, "%s", Or(gDrawRoundScore[0], "E"));
  else
    std::snprintf(out, size, Or(gDrawRoundScore[1], "%+d"), toPar);
}

int32_t StandingsRowCount() {
  if (InterNetPlayer *net = OnlineStandings()) return OnlineRowCount(*net);
  TournamentRoster *field = CurrentField();
  return field ? field->CountLinkedEntries(0) : 0;
}

uint32_t ChooseStandingsKind(uint32_t reason) {
  GameModeBase *game = gCurrentGame;
  TournamentRoster *field = CurrentField();
  // Set before the test for a game, so the count is fresh on every return.
  gStandings.rowCount = StandingsRowCount();
  if (!game) return 0;
  const CourseSelection &cs = game->courseSelection;
  const bool online = OnlineStandings() != nullptr;
  // An aborted game counts as over; the online branch below may reach the same answer by counting
  // holes.
  bool over = game->gameAborted != 0;
  uint32_t kind = 0;
  if (online) {
    const bool allDone = game->playerGroup && game->playerGroup->AllPlayersDone();
    if (!game->playoff && !game->gameAborted) {
      if (allDone) {
        // Hole and round both count from 0. On hole 17 of round 1, 17 + 1 + 18 = 36 holes are
        // played, which ends an event of two 18-hole rounds. On hole 17 of round 0 the 18 played
        // leave it open, so kind 1 is chosen.
        const int32_t played = cs.currentHole + 1 + cs.currentRound * 18;
        over = played >= static_cast<int32_t>(cs.holeCount) * cs.roundCount;
        kind = !over && cs.currentHole == 17 ? 1 : 0;
      }
    } else {
      // A playoff ends when all players are done. Until then it shows kind 1, never the running
      // table.
      over = allDone || game->gameAborted != 0;
      kind = 1;
    }
  } else {
    // Offline, the field's own roundComplete mark tells a finished round, kind 1, from one in
    // progress, kind 0.
    if (!over) kind = field && field->roundComplete == 1 ? 1 : 0;
  }
  if (over) {
    kind = 2;
    // A round count of 0 is raised to 1 so the subtraction can't wrap to 65535. The round is moved
    // to the last one because the kind 2 table adds up currentRound + 1 rounds.
    const uint16_t rounds = std::max<uint16_t>(cs.roundCount, 1);
    game->courseSelection.currentRound = static_cast<uint16_t>(rounds - 1);
  }
  // The service's standings have no final table of their own: the menu asks for kind 6, but an
  // event that is over goes back to kind 0 whatever the reason. Offline, the reason changes
  // nothing.
  if (online) {
    if (reason == kStandingsFromMenu) kind = 6;
    if (over) kind = 0;
  }
  return kind;
}

// Fills in the headings of all kinds and then draws the row for the board's kind. A null title
// means no heading, so kind 6 has just position and name.
void StandingsView_FillColumns(LeaderboardScreen &board) {
  const char *titles[kStandingsKinds][kStandingsColumns] = {};
  const char *position = Or(gTourneyColumnTitlePosition, "Pos"), *name = Or(gTourneyColumnTitleName, "Name");
  const char *hole = Or(gTourneyColumnTitleHole, "Hole"), *summary = Or(gTourneyColumnTitleSummary, "Summary");
  const char *total = Or(gTourneyColumnTitleTotal, "Total"), *winnings = Or(gTourneyColumnTitleWinning, "Winnings");
  const char *pro = Or(gTourneyColumnTitlePro, "Pro"), *team = Or(gTourneyColumnTitleTeam, "Team");
  const bool proAm = ProAm();
  for (auto &kind : titles) kind[0] = position, kind[1] = name;
  for (int k : {0, 3}) {
    titles[k][2] = hole;
    titles[k][3] = proAm ? pro : nullptr;
    titles[k][4] = proAm ? team : total;
  }
  titles[1][3] = summary, titles[1][4] = total;
  titles[2][3] = summary, titles[2][4] = total, titles[2][5] = winnings;
  titles[4][5] = titles[5][5] = winnings;
  if (proAm) titles[7][2] = hole, titles[7][3] = pro, titles[7][4] = team;

  const uint32_t kind = std::min<uint32_t>(board.kind, kStandingsKinds - 1);
  const double *columns = Columns(kind);
  double headerY = kStandingsHeaderY;
  // The final table of a tour event has no winnings heading, and its header sits a little higher.
  if (kind == 2 && Mode() == kTourMode) {
    columns = kTourFinalColumns;
    headerY = 0.227;
  }
  if (!board.headerFont) return;
  const ListRect r = board.GetListRect();
  for (int c = 0; c < kStandingsColumns; ++c) {
    // Skips a column without a title or marked -1. A position such as -0.12 passes, since the
    // limit is -0.5.
    if (!titles[kind][c] || columns[c] < -0.5) continue;
    FnpSetFont(board.headerFont, &gPageWorlds[gWorkPage], c == 1 ? kFnpLeft : kFnpCentre, kBlack, 0, 0, 0, kGrey);
    FnpDrawText(r.X(columns[c]), r.Y(headerY), titles[kind][c]);
  }
}

namespace {

// A page of the service's standings: its rows as the service ranked them,
// this machine's player's row marked.
int32_t PaintOnlineRows(LeaderboardScreen &board, InterNetPlayer &net) {
  const ListRect r = board.GetListRect();
  const uint32_t kind = std::min<uint32_t>(board.kind, kStandingsKinds - 1);
  const double *columns = Columns(kind);
  FnpSetFont(board.rowFont, &gPageWorlds[gWorkPage], kFnpLeft, kBlack, 0, 0, 0, kGrey);
  // The line height belongs to the font set just above, so that call has to stay first.
  const int32_t step = FnpLineHeight() + 7;
  int32_t y = r.Y(kStandingsFirstRowY);
  int32_t drawn = 0;
  const int32_t count = OnlineRowCount(net);
  // Stops after ten rows or at the end of the service's rows, so a first row past the end draws
  // nothing.
  for (int32_t row = static_cast<int32_t>(board.firstRow); drawn < kStandingsRowsPerPage && row < count; ++row) {
    const uint32_t colour = net.GetEntryHighlight(row) ? kHighlight : kBlack;
    // The font is set again for each cell because alignment and colour go with it. Columns marked
    // -1 are skipped here, so the code below can offer a cell without checking.
    auto cell = [&](int c, const char *text, bool centred) {
      if (columns[c] < -0.5 || !text) return;
      FnpSetFont(board.rowFont, &gPageWorlds[gWorkPage], centred ? kFnpCentre : kFnpLeft, colour, 0, 0, 0, kGrey);
      FnpDrawText(r.X(columns[c]), y, text);
    };
    char text[64];
    // A shared third place reads "T3" with the fallback texts, an unshared one "3".
    std::snprintf(text, sizeof text, "%s%d",
                  net.GetEntryTied(row) ? Or(gDrawRanking[0], "T") : Or(gDrawRanking[1], ""), net.GetEntryRank(row));
    Upper(text);
    cell(0, text, true);
    // The service's name field is its own: it ends within the field whatever
    // it holds.
    char name[kStandingsNameBytes + 1] = {};
    // A null entry leaves the zeroed buffer as an empty name, and the rest of the row is still
    // drawn.
    if (const uint8_t *entry = net.GetEntryPtr(row)) {
      for (size_t i = 0; i < kStandingsNameBytes && entry[kEntryName + i]; ++i)
        name[i] = std::iscntrl(entry[kEntryName + i]) ? ' ' : static_cast<char>(entry[kEntryName + i]);
    }
    cell(1, name, false);
    if (kind == 0 || kind == 3) {
      const int32_t holes = net.GetEntryHolesPlayed(row);
      // Quitting is tested before the hole count, so a player who left shows as out however many
      // holes were played. Otherwise below 1 gives a dash, 18 or more the finished text, and 7
      // gives "7".
      if (static_cast<uint32_t>(net.GetEntryState(row)) == kRoundQuit)
        std::snprintf(text, sizeof text, "%s", Or(gQuitHoleLbStr, "Out"));
      else if (holes < 1)
        std::snprintf(text, sizeof text, "-");
      else if (holes >= 18)
        std::snprintf(text, sizeof text, "%s", Or(gFinishedHoleLbStr, "Done"));
      else
        std::snprintf(text, sizeof text, "%d", holes);
      cell(2, text, true);
      FormatStandingsScore(net.GetEntryToPar(row), text, sizeof text);
      Upper(text);
      cell(4, text, true);
    } else if (kind == 1 || kind == 2) {
      // Here the total comes ready from the service; for a field it is added up from the rounds.
      std::snprintf(text, sizeof text, "%d", net.GetEntryTotal(row));
      cell(3, text, true);
      FormatStandingsScore(net.GetEntryToPar(row), text, sizeof text);
      Upper(text);
      cell(4, text, true);
    }
    y += step;
    ++drawn;
  }
  return drawn;
}

}  // namespace

int32_t StandingsView_Paint(LeaderboardScreen &board) {
  TournamentRoster *field = CurrentField();
  // Reset on each paint, before any return, so a count from an earlier page can't move the next
  // page step. The online rows skip none and leave it at 0.
  gStandings.skipped = 0;
  if (!board.rowFont) return 0;
  if (InterNetPlayer *net = OnlineStandings()) return PaintOnlineRows(board, *net);
  if (!field) return 0;
  const ListRect r = board.GetListRect();
  const uint32_t kind = std::min<uint32_t>(board.kind, kStandingsKinds - 1);
  const double *columns = kind == 2 && Mode() == kTourMode ? Columns(0) : Columns(kind);
  const int32_t list = ListOf(kind);
  const GolfPlayer *local = gCurrentGame ? gCurrentGame->GetLocalPlayer() : nullptr;
  FnpSetFont(board.rowFont, &gPageWorlds[gWorkPage], kFnpLeft, kBlack, 0, 0, 0, kGrey);
  const int32_t step = FnpLineHeight() + 7;
  int32_t y = r.Y(kStandingsFirstRowY);
  int32_t drawn = 0;
  // Count and rows must come from the same list, as the lists may differ in length.
  const int32_t count = field->CountLinkedEntries(list);
  for (int32_t row = static_cast<int32_t>(board.firstRow); drawn < kStandingsRowsPerPage && row < count; ++row) {
    const FieldEntry *entry = field->GetLinkedEntry(list, row);
    if (!entry) break;
    const GolfPlayer *player = entry->FindPlayer();
    // A row left out uses up an index but neither a line nor one of the ten places. A page from
    // row 0 with two such rows therefore reads rows 0 to 11.
    if (player && (player->record.flags & kGolferOutOfPlay)) {
      ++gStandings.skipped;
      continue;
    }
    // In the pro-am, entries played by someone without the roster flag are left out too; entries
    // with no player behind them stay.
    if (ProAm() && player && !(player->record.flags & kGolferRoster)) {
      ++gStandings.skipped;
      continue;
    }
    // The first test keeps an entry without a player from matching a missing local player, as both
    // would be null.
    const uint32_t colour = player && player == local ? kHighlight : kBlack;
    auto cell = [&](int c, const char *text, bool centred) {
      if (columns[c] < -0.5 || !text) return;
      FnpSetFont(board.rowFont, &gPageWorlds[gWorkPage], centred ? kFnpCentre : kFnpLeft, colour, 0, 0, 0, kGrey);
      FnpDrawText(r.X(columns[c]), y, text);
    };
    char text[64];
    std::snprintf(text, sizeof text, "%s%d", entry->IsTied(list) ? Or(gDrawRanking[0], "T") : Or(gDrawRanking[1], ""),
                  entry->position[list]);
    Upper(text);
    cell(0, text, true);
    char name[kEntryNameBytes + 1] = {};
    // The name field may be full with no terminator; the buffer is one byte longer and zeroed, so
    // the copy always ends.
    std::memcpy(name, entry->name, strnlen(entry->name, kEntryNameBytes));
    cell(1, name, false);
    // Shows how far an entry has got: the finished text, or the hole its pairing is on, turned
    // from counting from 0 to counting from 1.
    if (kind == 0 || kind == 3) {
      if (player && (player->record.flags & kGolferOutOfPlay))
        std::snprintf(text, sizeof text, "%s", Or(gQuitHoleLbStr, "Out"));
      else if (entry->IsFinished())
        std::snprintf(text, sizeof text, "%s", Or(gFinishedHoleLbStr, "Done"));
      else
        std::snprintf(text, sizeof text, "%d", entry->GetPairingHole() + 1);
      cell(2, text, true);
      FormatStandingsScore(entry->score[0], text, sizeof text);
      Upper(text);
      cell(4, text, true);
    } else if (kind == 1 || kind == 2) {
      // currentRound counts from 0, so kind 1 adds up the rounds before it and kind 2 includes it:
      // at currentRound 3 that is three rounds or four. The clamp keeps the index inside
      // roundScore.
      int rounds = gCurrentGame ? gCurrentGame->courseSelection.currentRound + (kind == 2 ? 1 : 0) : 1;
      rounds = std::clamp(rounds, 0, kEntryRounds);
      int32_t strokes = 0;
      const int32_t par = CoursePar();
      // Round scores are relative to par, so par is added back for each round. On a par 72 course,
      // -3 and +1 give 69 + 73 = 142 strokes.
      for (int k = 0; k < rounds; ++k) strokes += entry->roundScore[k] + par;
      std::snprintf(text, sizeof text, "%d", strokes);
      cell(3, text, true);
      FormatStandingsScore(entry->score[0], text, sizeof text);
      Upper(text);
      cell(4, text, true);
    }
    // Outside the tour mode, kinds 4 and 5 leave the winnings blank.
    if (kind == 2 || ((kind == 4 || kind == 5) && Mode() == kTourMode)) {
      FormatPlayerScoreLine(entry->money[list], text, sizeof text);
      cell(5, text, true);
    }
    y += step;
    ++drawn;
  }
  return drawn;
}

uint32_t NextStandingsPage(uint32_t first, int32_t skipped, int32_t rowCount) {
  // The skipped rows were read as well, so the next page starts after them: from 0 with 2 skipped
  // it starts at 12. With 30 rows, a page from 20 leads to 30, which is past the end and wraps to
  // 0.
  const uint32_t next = first + kStandingsRowsPerPage + static_cast<uint32_t>(std::max(skipped, 0));
  return static_cast<int32_t>(next) >= rowCount ? 0 : next;
}

int32_t StandingsView_Tick(GenericControl *button) {
  auto *board = dynamic_cast<LeaderboardScreen *>(button ? button->Owner() : nullptr);
  if (!board) return 0;
  TournamentRoster *field = CurrentField();
  InterNetPlayer *net = OnlineStandings();
  // Counts the list this kind draws, not always list 0, or the wrap would come at the wrong row.
  const int32_t count =
      net ? OnlineRowCount(*net) : field ? field->CountLinkedEntries(ListOf(board->kind)) : gStandings.rowCount;
  board->firstRow = NextStandingsPage(board->firstRow, gStandings.skipped, count);
  board->Show(0);
  return 0;
}

void StandingsView_Close(LeaderboardScreen &board) {
  GameModeBase *game = gCurrentGame;
  // The message is shown before the action below is posted. Message 1 also clears the pending next
  // hole, so it isn't announced again.
  if (board.pendingMessage == 1 || board.pendingMessage == 2) {
    if (gCurrentScreen) gCurrentScreen->EraseAll(0);
    ShowTimedGameMessageNow(board.pendingMessage, nullptr);
    if (board.pendingMessage == 1 && game) game->pendingNextHole = 0;
  }
  // Kind 2 is the end of the event, so it ends the game unless a tour goes on; kind 3 posts
  // nothing; the others report the standings closed so that play can continue.
  switch (board.kind) {
    case 2:
      // A tour event goes on to its next round under new weather.
      if (auto *tour = dynamic_cast<QRLTourEvent *>(game); tour && Mode() == kTourMode) {
        tour->RandomizeWeather();
        PostGolfMessage(kGolfStandingsClosed, 0);
        return;
      }
      PostGolfMessage(kGolfEndGame, 0);
      return;
    case 3:
      return;  // asked for from the menu: play goes on
    default:
      PostGolfMessage(kGolfStandingsClosed, 0);
      return;
  }
}

void ShowRoundStandingsNow(uint32_t reason) {
  const uint32_t kind = ChooseStandingsKind(reason);
  if (gRunLeaderboard) {
    gRunLeaderboard(1, kind);
    // The clicks and keys that closed the board stay with it: the round
    // behind takes none of them.
    JW_WaitForClick();
  } else {
    // With no leaderboard installed, the dialog is closed directly, so the game isn't left waiting
    // for one.
    CloseGameDialog();
  }
}

void ShowEventStandingsNow() {
  GameModeBase *game = gCurrentGame;
  gStandings.rowCount = StandingsRowCount();
  // Before the first hole of the first round, the table opens with no pending message. Later calls
  // go through the choice of kind.
  if (game && game->courseSelection.currentHole == game->courseSelection.firstHole &&
      game->courseSelection.currentRound == 0 && gRunLeaderboard) {
    gRunLeaderboard(0, 0);
    return;
  }
  ShowRoundStandingsNow(2);
}

void ShowStandingsFromMenuNow() {
  gStandings.rowCount = StandingsRowCount();
  // Kind 3 looks like kind 0 but posts nothing on closing, so opening it from the menu doesn't
  // advance the round.
  if (gRunLeaderboard) gRunLeaderboard(0, 3);
}

void ShowTournamentFieldStandingsNow() {
  if (Mode() != kTourMode) return;
  TournamentRoster *field = CurrentField();
  // Kind 5 draws list 2, so the row count is taken from that list too.
  gStandings.rowCount = field ? field->CountLinkedEntries(2) : 0;
  if (gRunLeaderboard) gRunLeaderboard(0, 5);
}
