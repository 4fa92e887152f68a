/*
 * Shows match play results in two dialogs: one reads the current game, the other pages through a
 * table of matches received as raw bytes. Both hand their status column to DrawMatchStatus and are
 * run, deleted and announced as closed by RunMatchBoard. The table is read through helpers that
 * check its size, so the dialog never uses the stored row count directly. The status and result
 * texts are plain functions because the team cup's boards use them too.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/mode_services.h"
#include "game/flow/player_group.h"
#include "game/modes/match_play.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/jw_graphics.h"
#include "hud/dialogs/mode_dialogs.h"
#include "sys/appstate.h"
#include "sys/jw/jw_error.h"
#include "ui/controls/message_box.h"
#include "ui/game_text.h"

namespace {

constexpr uint16_t kMatchMode = 8, kFoursomesMode = 9, kFourBallMode = 10;
constexpr uint32_t kBlack = 0xFF000000u, kYellow = 0xFFFFFF50u, kWhite = 0xFFFFFFFFu, kGrey = 0xFF9E9E9Eu;

// n counts from 1, so Ui(7) reads entry 6 of the table. A null or empty entry gives the fallback.
const char *Ui(int n, const char *fallback) {
  const char *t = gMatchPlayGameUIStrings[n - 1];
  return t && *t ? t : fallback;
}

// snprintf answers the length it wanted to write, not what fitted. This turns it into the length
// really in the buffer: 10 wanted in a buffer of 8 gives 7, and an error gives 0.
int32_t Put(char *out, size_t size, int n) {
  if (n < 0) n = 0;
  return static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(n), size ? size - 1 : 0));
}

// Any other mode, or no game at all, falls back to the match play title.
const char *TitleFormat() {
  const uint16_t mode = gCurrentGame ? gCurrentGame->GetGameMode(0) : 0;
  if (mode == kFoursomesMode) return gFoursomesAtStr;
  if (mode == kFourBallMode) return gFourballAtStr;
  return gMatchplayAtStr;
}

const char *EventName() { return gCurrentGame ? gCurrentGame->courseSelection.courseText4 : ""; }

void Write(JW_Handle font, int32_t x, int32_t y, uint32_t colour, const char *text) {
  if (!font || !text) return;
  FnpSetFont(font, &gPageWorlds[gWorkPage], kFnpCentre, colour, kBlack, 0, 0, kGrey);
  FnpDrawText(x, y, text);
}

// The status lines of one match at x from y: the open status or the
// result, and how far the match has gone.
void DrawMatchStatus(JW_Handle font, int32_t x, int32_t y, int32_t lead, int32_t holesLeft, int32_t thruHole,
                     bool showThru) {
  char text[64];
  const int32_t size = lead < 0 ? -lead : lead;
  const uint32_t colour = lead == 0 ? kWhite : kYellow;
  // A match is decided once the lead is larger than the holes left: 3 up with 2 to play is over, 2
  // up with 2 to play is still open.
  const bool decided = size > holesLeft;
  if (!decided) {
    MatchStatusText(text, sizeof text, size);
  } else {
    MatchResultText(text, sizeof text, size, holesLeft);
    // A result has no second line, so it moves down 10 to sit about midway between the two lines
    // of an open match.
    y += 10;
  }
  Write(font, x, y, colour, text);
  if (!decided && showThru) {
    char thru[64];
    std::snprintf(thru, sizeof thru, gThruStr ? gThruStr : "Thru %d", thruHole);
    Write(font, x, y + 19, colour, thru);
  }
}

// The board of the match being played. It reads the game afresh on each paint and keeps no copy of
// the score.
class MatchDialog : public LeaderboardScreen {
 public:
  MatchDialog(int32_t w, int32_t h) : LeaderboardScreen(0, 0, "matchback.fsh", w, h) {
    FormatTitle(title, TitleFormat(), EventName());
  }
  void Paint() override {
    GameModeBase *game = gCurrentGame;
    auto *match = dynamic_cast<MatchPlayGame *>(game);
    if (!game) return;
    const int32_t L = x_, T = y_;
    // A game that isn't a MatchPlayGame counts as level, so both sides stay black.
    const int32_t lead = match ? match->GetHolesUp(0) : 0;
    const uint16_t mode = game->GetGameMode(0);
    char name[32];
    // Draws one side: a single name at 170, or in the pair modes two names at 160 and 179, around
    // the same middle. first is the player number of the side's first golfer.
    auto names = [&](int32_t x, int32_t first, uint32_t colour) {
      if (mode == kMatchMode || (mode != kFoursomesMode && mode != kFourBallMode)) {
        if (GetMatchPlayerName(first, name, sizeof name)) Write(rowFont, x, T + 170, colour, name);
        return;
      }
      if (GetMatchPlayerName(first, name, sizeof name)) Write(rowFont, x, T + 160, colour, name);
      if (GetMatchPlayerName(first + 1, name, sizeof name)) Write(rowFont, x, T + 179, colour, name);
    };
    const bool pairs = mode == kFoursomesMode || mode == kFourBallMode;
    names(L + 123, 0, lead >= 1 ? kYellow : kBlack);
    // In pairs, players 0 and 1 form the first side and 2 and 3 the second; in singles the
    // opponent is player 1. The side in the lead is drawn in yellow.
    names(L + 443, pairs ? 2 : 1, lead <= -1 ? kYellow : kBlack);
    const CourseSelection &cs = game->courseSelection;
    // Turns the hole count into the number of the last hole, so that it compares with the current
    // hole's number. Nine holes from the tenth give 9 + 9 = 18; with currentHole at 11, current is
    // 12 and 6 holes are left.
    const int32_t holes = cs.holeCount + (cs.firstHole == 9 ? 9 : 0);
    const int32_t current = cs.currentHole + 1;
    const int32_t holesLeft = holes - current;
    int32_t y = T + 170;
    // On the first hole there is no "Thru" line, so the status moves down into the gap.
    if (current < 2) y += 10;
    // Comparing with firstHole keeps the "Thru" line off the opening hole of a back nine too:
    // current is 10 there, which is not above 9 + 1.
    DrawMatchStatus(rowFont, L + 315, y, lead, holesLeft, current, current > cs.firstHole + 1);
  }
};

// Shows a received table page by page. It keeps the pointer and doesn't copy the bytes, so they
// must outlive the dialog; ShowMatchInetDialog meets this by running and deleting the dialog
// before it returns. The rows on screen are those from first up to, but not including, end.
class MatchInetDialog : public LeaderboardScreen {
 public:
  MatchInetDialog(const uint8_t *b, size_t n, int32_t w, int32_t h)
      : LeaderboardScreen(0, 0, "matchback.fsh", w, h), board(b), size(n) {
    FormatTitle(title, gMatchplayAtStr, EventName());
    count = MatchBoardRowCount(board, size);
    end = std::min<uint32_t>(kMatchBoardPageRows, count);
  }
  void Paint() override {
    const int32_t L = x_, T = y_;
    // Each match takes two text lines and a gap of 6, so a font 16 high gives a pitch of 38.
    // Without a font the pitch is a fixed 48.
    const int32_t pitch = rowFont ? std::max(FnpLineHeightOf(), 1) * 2 + 6 : 48;
    int32_t y = T + 160;
    for (uint32_t i = first; i < end && i < count; ++i, y += pitch) {
      const MatchBoardRow row = ReadMatchBoardRow(board, size, i);
      const int32_t lead = row.wonA - row.wonB;
      Write(rowFont, L + 123, y, lead >= 1 ? kYellow : kBlack, row.nameA);
      Write(rowFont, L + 443, y, lead <= -1 ? kYellow : kBlack, row.nameB);
      // Holes left are counted from 18. ReadMatchBoardRow caps the holes played at 18, so the
      // difference can't fall below zero.
      DrawMatchStatus(rowFont, L + 315, y - 10, lead, 18 - row.holesPlayed, row.holesPlayed, row.holesPlayed > 1);
    }
  }
  // FnpLineHeight takes no font, so the row font has to be set before the height is asked for.
  int32_t FnpLineHeightOf() {
    FnpSetFont(rowFont, &gPageWorlds[gWorkPage], kFnpCentre, kBlack, 0, 0, 0, 0);
    return FnpLineHeight();
  }
  // A button's action is a plain function, so the dialog is found through the owner of the
  // control. The page is moved on and the board redrawn without ending the dialog.
  static int32_t TurnPage(GenericControl *control) {
    auto *dialog = dynamic_cast<MatchInetDialog *>(control ? control->Owner() : nullptr);
    if (!dialog) return 0;
    NextMatchPage(dialog->count, dialog->first, dialog->end);
    dialog->Show(0);
    return 0;
  }

  const uint8_t *board;
  size_t size;
  uint32_t count = 0, first = 0, end = 0;
};

// Converts units of a 640-wide layout to screen pixels: 480 becomes 960 on a screen 1280 wide.
// Multiplying before dividing keeps the fraction from being lost early. Heights go through the
// same width ratio.
int32_t Scaled(int32_t units) { return units * gScreenWidth / 640; }

// closeX: where the close button's caption is centred, from the dialog's
// left edge (below 0: the middle).
void RunMatchBoard(LeaderboardScreen *dialog, const char *source, int32_t closeX) {
  // Takes ownership of the dialog and deletes it before posting that it closed. Null stands for a
  // failed allocation, which is reported here for both callers.
  if (!dialog) {
    JW_ReportError(static_cast<JW_Error>(2), false);
    (void)source;
    return;
  }
  PrepareBoardOverGame();
  dialog->AddButton(closeX < 0 ? dialog->width_ / 2 : closeX, dialog->height_ - 40, EndDialogWithButtonId);
  RunBoardOverGame(*dialog, kTurnOrderDialogMs);
  delete dialog;
  PostBoardClosed();
}

}  // namespace

// The sign chooses the word: 2 gives "2 UP" and -2 gives "2 DOWN". The answer is the length that
// fitted in the buffer, or 0 without a buffer.
int32_t MatchStatusText(char *out, size_t size, int32_t lead) {
  if (!out || !size) return 0;
  if (lead == 0) return Put(out, size, std::snprintf(out, size, "%s", gMatchAllSquareStr ? gMatchAllSquareStr : "All square"));
  if (lead > 0) return Put(out, size, std::snprintf(out, size, "%d %s", lead, Ui(7, "UP")));
  return Put(out, size, std::snprintf(out, size, "%d %s", -lead, Ui(8, "DOWN")));
}

// The sign is dropped, so the text gives the winner's margin. With no holes left a lead of 1 reads
// "1 UP"; a lead of 3 with 2 left reads "3 and 2".
int32_t MatchResultText(char *out, size_t size, int32_t lead, int32_t holesLeft) {
  if (!out || !size) return 0;
  if (lead == 0) return Put(out, size, std::snprintf(out, size, "%s", gMatchHalvedStr ? gMatchHalvedStr : "Halved"));
  const int32_t n = lead < 0 ? -lead : lead;
  if (holesLeft <= 0) return Put(out, size, std::snprintf(out, size, "%d %s", n, Ui(7, "UP")));
  return Put(out, size, std::snprintf(out, size, "%d %s %d", n, gAndStr ? gAndStr : "and", holesLeft));
}

const char *GetMatchPlayerName(int32_t player, char *out, size_t size) {
  // Null marks a bad request and leaves the buffer untouched. A valid index with no player behind
  // it gives an empty string instead.
  if (player < 0 || player > 3 || !out || size < 16) return nullptr;
  const GameModeBase *game = gCurrentGame;
  const GolfPlayer *p = game && game->playerGroup ? game->playerGroup->GetPlayer(player) : nullptr;
  if (!p) {
    out[0] = '\0';
    return out;
  }
  const char *name = game->networkGame ? p->record.netName : p->record.name;
  // The stored name is read for at most 16 bytes, so it needs no terminator. A 16-byte buffer
  // keeps 15 of them, a 32-byte one keeps all 16.
  const size_t n = strnlen(name, 16);
  const size_t k = std::min(n, size - 1);
  std::memcpy(out, name, k);
  out[k] = '\0';
  return out;
}

// The count is four bytes, lowest first, and can't be relied on alone. A table of 132 bytes has
// room for (132 - 4) / 64 = 2 rows, so a stored count of 5 is cut to 2.
uint32_t MatchBoardRowCount(const uint8_t *board, size_t size) {
  if (!board || size < 4) return 0;
  const uint32_t count = static_cast<uint32_t>(board[0]) | static_cast<uint32_t>(board[1]) << 8 |
                         static_cast<uint32_t>(board[2]) << 16 | static_cast<uint32_t>(board[3]) << 24;
  return static_cast<uint32_t>(std::min<size_t>(count, (size - 4) / kMatchBoardRowBytes));
}

// A row is 64 bytes: holes played at 0, the first score at 2, the first name at 4, the second
// score at 33 and the second name at 35. Numbers are put together byte by byte because the second
// score lies at an odd offset. An index past the real rows gives a row of zeros and empty names.
MatchBoardRow ReadMatchBoardRow(const uint8_t *board, size_t size, uint32_t i) {
  MatchBoardRow row{};
  if (i >= MatchBoardRowCount(board, size)) return row;
  const uint8_t *r = board + 4 + i * kMatchBoardRowBytes;
  auto u16 = [](const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); };
  auto name = [](const uint8_t *p, char (&out)[32]) {
    // A name may fill its 29 bytes with no terminator; the 32-byte copy always has room for one.
    const size_t n = strnlen(reinterpret_cast<const char *>(p), kMatchBoardNameBytes);
    std::memcpy(out, p, n);
    out[n] = '\0';
  };
  row.holesPlayed = std::min<int32_t>(u16(r), 18);
  // The cast brings back the sign: 0xFFFF is read as -1.
  row.wonA = static_cast<int16_t>(u16(r + 2));
  name(r + 4, row.nameA);
  row.wonB = static_cast<int16_t>(u16(r + 4 + kMatchBoardNameBytes));
  name(r + 6 + kMatchBoardNameBytes, row.nameB);
  return row;
}

// Starts again from the top after the last page. Twelve rows go 0 to 5, 5 to 10, 10 to 12 and back
// to 0 to 5, with the second number excluded; a table of five rows or fewer stays on its one page.
void NextMatchPage(uint32_t count, uint32_t &first, uint32_t &end) {
  first = end >= count ? 0 : end;
  end = std::min<uint32_t>(first + kMatchBoardPageRows, count);
}

void ShowMatchDialogNow() {
  RunMatchBoard(new (std::nothrow) MatchDialog(Scaled(480), Scaled(425)), "Matchui", -1);
}

void ShowMatchInetDialog(const uint8_t *board, size_t size) {
  auto *dialog = new (std::nothrow) MatchInetDialog(board, size, Scaled(420), Scaled(362));
  if (dialog) {
    // The same distance from the bottom as the close button that RunMatchBoard adds, so the two
    // stand in line. If this button can't be made, the board still runs with its first page.
    DialogButton *next = dialog->AddDialogButton(Scaled(235), Scaled(362) - 40,
                                                 gDialogStr[108] && *gDialogStr[108] ? gDialogStr[108] : "Next page",
                                                 kFnpCentre, 3, MatchInetDialog::TurnPage);
    (void)next;
  }
  // The next-page button stands right of the middle: the close button
  // goes to the left of it, never over it.
  RunMatchBoard(dialog, "MATCHINETUI", Scaled(110));
}
