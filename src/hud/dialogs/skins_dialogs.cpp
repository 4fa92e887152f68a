/*
 * Draws the skins board and the shoot-out standings over a running game, and shows the timed
 * messages between holes. Both boards share a base that fixes their size and title; their Paint
 * methods read the current game and its seats afresh, so nothing is cached between paints. The
 * Show functions prepare the screen, build a board on the heap and hand it to RunOverGame, which
 * runs it, frees it and then posts that it has closed. Texts come from the game's string tables,
 * with English fallbacks for missing entries.
 */
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/mode_services.h"
#include "game/flow/player_group.h"
#include "game/modes/skins_game.h"
#include "game/records/golfer_roster.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/jw_graphics.h"
#include "hud/dialogs/mode_dialogs.h"
#include "hud/player_stats.h"
#include "sys/appstate.h"
#include "sys/jw/jw_error.h"
#include "ui/controls/message_box.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"

namespace {

constexpr uint32_t kBlack = 0xFF000000u, kBlue = 0xFF00308Fu, kGrey = 0xFF9E9E9Eu;
constexpr uint32_t kMessageMs = 25000, kTurnOrderMessageMs = 6000;
constexpr int kEndOfHoleMessages = 11;

// Entries are numbered from 1, so n must be at least 1; there is no range check. A null or empty
// entry gives the fallback.
const char *Skins(int n, const char *fallback) {
  const char *t = gSkinsGameStrings[n - 1];
  return t && *t ? t : fallback;
}

// Converts a length meant for a screen 640 wide. Multiplying before dividing keeps the precision:
// 420 on a 1024-wide screen gives 672.
int32_t Scaled(int32_t units) { return units * gScreenWidth / 640; }

void Write(JW_Handle font, uint8_t alignment, int32_t x, int32_t y, uint32_t colour, const char *text) {
  if (!font || !text) return;
  FnpSetFont(font, &gPageWorlds[gWorkPage], alignment, colour, kBlack, 0, 0, kGrey);
  FnpDrawText(x, y, text);
}

int32_t LineHeight(JW_Handle font) {
  if (!font) return 16;
  // FnpLineHeight takes no font argument, so the font has to be set first. Without a font the
  // answer is a plain 16.
  FnpSetFont(font, &gPageWorlds[gWorkPage], kFnpLeft, kBlack, 0, 0, 0, 0);
  return FnpLineHeight();
}

// Null stands for no game, no group or a seat outside the group, so callers test one pointer and
// skip the seat.
GolfPlayer *Seat(int32_t seat) {
  const GameModeBase *game = gCurrentGame;
  return game && game->playerGroup && seat >= 0 && seat < kGroupPlayers ? game->playerGroup->GetPlayer(seat)
                                                                          : nullptr;
}

// Erases the current screen's controls and puts the round's picture back.
void ClearScreenForDialog() {
  // The order matters: the controls are erased first, then the background page is copied over the
  // whole work page, and the dirty rectangle covers both changes.
  if (gCurrentScreen) gCurrentScreen->EraseAll(0);
  JW_CopyWorldRect(&gPageWorlds[gWorkPage], &gScreenRect, &gPageWorlds[gBackgroundPage], &gScreenRect);
  JW_AddDirtyRect(&gScreenRect);
}

class SkinsBoard : public LeaderboardScreen {
 public:
  // Both sides scale with the screen's width, so the board keeps its 420 to 330 proportion at any
  // resolution.
  SkinsBoard() : LeaderboardScreen(0, 0, "bkdialog.fsh", Scaled(420), Scaled(330)) {}
  void DrawTitle() override {
    if (!font4_) return;
    FnpSetFont(font4_, &gPageWorlds[gWorkPage], kFnpCentre, titleColour_, 0, 0, 0, 0);
    FnpDrawText(x_ + width_ / 2, y_ + 50, title);
  }
};

class SkinsDialog : public SkinsBoard {
 public:
  SkinsDialog() { SetTitleText(title, Skins(2, "Skins")); }
  void Paint() override {
    // The cast also gives null when there is no game, so the board paints its rows in a skins game
    // and nowhere else.
    auto *game = dynamic_cast<SkinsGame *>(gCurrentGame);
    if (!game) return;
    const ListRect r = GetListRect();
    const int32_t hy = r.Y(0.179) + 30;
    Write(rowFont, kFnpLeft, r.X(0.1), hy, kBlack, Skins(1, "Golfer"));
    Write(rowFont, kFnpCentre, r.X(0.565), hy, kBlack, Skins(2, "Skins"));
    Write(rowFont, kFnpCentre, r.X(0.7), hy, kBlack, Skins(3, "Winnings"));
    char text[160], money[48];
    // Once the game has been aborted there is nothing left to win, so the three purse lines are
    // dropped and the players' totals remain.
    if (!game->gameAborted) {
      // Adding 0.5 before the cast rounds to the nearest pixel: a list 330 high gives 20.46, so a
      // step of 20.
      const int32_t step = static_cast<int32_t>(0.062 * r.height + 0.5);
      int32_t y = r.Y(0.713);
      FormatPlayerScoreLine(static_cast<int32_t>(game->GetRoundPurse()), money, sizeof money);
      std::snprintf(text, sizeof text, "%s%s", Skins(4, "Purse: "), money);
      Write(rowFont, kFnpLeft, r.X(0.1), y, kBlack, text);
      std::snprintf(text, sizeof text, "%s%d", Skins(5, "Last skin on hole "), game->holesPlayed);
      Write(rowFont, kFnpLeft, r.X(0.1), y += step, kBlack, text);
      const uint32_t value = game->ComputePot();
      FormatPlayerScoreLine(static_cast<int32_t>(value), money, sizeof money);
      std::snprintf(text, sizeof text, "%s%d %s %s", Skins(6, "Still to win: "), game->skinsInPot,
                    game->skinsInPot == 1 ? Skins(7, "skin worth") : Skins(2, "Skins"), money);
      Write(rowFont, kFnpLeft, r.X(0.1), y += step, kBlack, text);
    }
    // Rows are spaced by their share of the list less three pixels: a height of 330 gives 25.575 -
    // 3, rounded to 23.
    const int32_t step = static_cast<int32_t>(0.0775 * r.height - 3 + 0.5);
    int32_t y = r.Y(0.285) + 30;
    for (int32_t seat = 0; seat < kGroupPlayers; ++seat) {
      const GolfPlayer *p = Seat(seat);
      if (!p) continue;
      // A seat counts when its record is in use or, in a network game, when it has a network name.
      // Since y moves on after listed seats alone, empty seats leave no gap.
      const bool listed = (p->record.flags & kGolferInUse) || (game->networkGame && p->record.netName[0]);
      if (!listed) continue;
      BoardPlayerName(seat, true, text, sizeof text);
      Write(rowFont, kFnpLeft, r.X(0.1), y, kBlue, text);
      char skins[16];
      // No skins shows as a dash, while the money beside it is still written out.
      if (p->record.skinsWon == 0)
        std::snprintf(skins, sizeof skins, "-");
      else
        std::snprintf(skins, sizeof skins, "%d", p->record.skinsWon);
      Write(rowFont, kFnpCentre, r.X(0.565), y, kBlue, skins);
      FormatPlayerScoreLine(static_cast<int32_t>(p->record.skinsMoney), money, sizeof money);
      Write(rowFont, kFnpCentre, r.X(0.7), y, kBlue, money);
      y += step;
    }
  }
};

class ShootoutDialog : public SkinsBoard {
 public:
  explicit ShootoutDialog(int32_t seat) : player(seat) {
    // The title is built once, here; without a game the course text is empty rather than read
    // through a null pointer.
    FormatTitle(title, gShootoutAtStr, gCurrentGame ? gCurrentGame->courseSelection.courseText4 : "");
  }
  void Paint() override {
    GameModeBase *game = gCurrentGame;
    if (!game) return;
    // Positions are in 640ths of the board's own width, not the screen's. With a width_ of 420, s
    // is 0.65625, so the names start 85 pixels in and the states 269.
    const double s = width_ / 640.0;
    const int32_t hx = x_ + static_cast<int32_t>(130 * s), sx = x_ + static_cast<int32_t>(410 * s);
    int32_t y = y_ + static_cast<int32_t>(150 * s);
    char status[64];
    std::snprintf(status, sizeof status, "%s", gStatusStr && *gStatusStr ? gStatusStr : "Status");
    for (char &c : status) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    Write(rowFont, kFnpLeft, hx, y, kBlack, Skins(1, "Golfer"));
    Write(rowFont, kFnpLeft, sx, y, kBlack, status);
    // Rows sit five pixels closer than the font's line height, but never less than 8 apart, so a
    // tiny font can't stack them.
    const int32_t step = std::max(LineHeight(rowFont) - 5, 8);
    char name[96];
    for (int32_t seat = 0; seat < kGroupPlayers; ++seat) {
      const GolfPlayer *p = Seat(seat);
      if (!p) continue;
      // Network seats are recognised by their network name, local ones by the in-use flag; the two
      // tests exclude each other through networkGame.
      if (game->networkGame && !p->record.netName[0]) continue;
      if (!game->networkGame && !(p->record.flags & kGolferInUse)) continue;
      y += step;
      BoardPlayerName(seat, false, name, sizeof name);
      Write(rowFont, kFnpLeft, hx, y, kBlue, name);
      const char *state = nullptr;
      // Being out of play is tested first, so an eliminated seat is never called the winner. A
      // winner appears once the game is marked aborted; until then the remaining seats have no
      // state.
      if (p->record.flags & kGolferOutOfPlay)
        state = Skins(8, "Eliminated");
      else if (seat == player && game->gameAborted)
        state = Skins(9, "Winner");
      if (state) Write(rowFont, kFnpLeft, sx, y, kBlue, state);
    }
  }
  static int32_t Close(GenericControl *control) {
    // The modal mark is dropped before the dialog ends, and just in games with a turn order.
    if (GameHasTurnOrder() && gCurrentGame) gCurrentGame->modalDialog = 0;
    return EndDialogWithButtonId(control);
  }
  int32_t player;
};

// Posts once, whether the button or the time-out closed the board.
void RunOverGame(LeaderboardScreen *dialog, int32_t (*close)(GenericControl *)) {
  // The boards are made with nothrow new, so a failed allocation arrives here as null and is
  // reported instead of run.
  if (!dialog) {
    JW_ReportError(static_cast<JW_Error>(2), false);
    return;
  }
  dialog->AddButton(dialog->width_ / 2, dialog->height_ - 40, close);
  RunBoardOverGame(*dialog, kTurnOrderDialogMs);
  // The board belongs to this function from the call on. It is freed after its run and before the
  // closing is posted, so callers must not keep the pointer.
  delete dialog;
  PostBoardClosed();
}

}  // namespace

// Writes the name a board shows for a seat. Out is emptied first, so an unknown seat yields an
// empty string. A network game uses the network name whatever the skins flag says; a local skins
// board may give "As Name (HCP 12)".
void BoardPlayerName(int32_t seat, bool skins, char *out, size_t size) {
  if (!out || !size) return;
  out[0] = '\0';
  const GolfPlayer *p = Seat(seat);
  if (!p) return;
  const GolferRecord &r = p->record;
  // The name fields may be full with no terminator, so their lengths are bounded by the field and
  // passed as the precision of the format.
  const int nameLength = static_cast<int>(strnlen(r.name, sizeof r.name));
  const int netLength = static_cast<int>(strnlen(r.netName, sizeof r.netName));
  int n = 0;
  if (gCurrentGame && gCurrentGame->networkGame) {
    n = std::snprintf(out, size, "%.*s", netLength, r.netName);
  } else if (skins) {
    // The prefix needs both flags; a record with one of them shows the bare name.
    const bool asRoster = (r.flags & kGolferSelected) && (r.flags & kGolferRoster);
    n = std::snprintf(out, size, "%s%.*s", asRoster ? "As " : "", nameLength, r.name);
  } else if ((r.flags & kGolferRoster) && !(r.flags & kGolferSelected) && r.golferIndex < kRosterGolfers) {
    // The index was checked against kRosterGolfers in the branch condition, and at most 30
    // characters are read from the entry.
    const char *display = GolferRoster.displayNames[r.golferIndex];
    n = std::snprintf(out, size, "%.*s", static_cast<int>(strnlen(display, 30)), display);
  } else {
    n = std::snprintf(out, size, "%.*s", nameLength, r.name);
  }
  // Here n is the length snprintf wanted, not what it stored, so n >= size means the name was cut
  // and no room remains. With 96 bytes and n = 10, the handicap goes to out + 10 with 86 bytes
  // left.
  if (r.handicap != 0 && n >= 0 && static_cast<size_t>(n) < size)
    std::snprintf(out + n, size - static_cast<size_t>(n), " (HCP %u)", r.handicap);
}

// Messages run from 1 to 11 and use entry n - 1. Numbers 1 to 4 stand alone; 5 to 11 follow the
// player's name. On false, out is left untouched, so callers must not read it.
bool TimedGameMessageText(uint32_t n, const char *name, char *out, size_t size) {
  if (!out || !size || n < 1 || n > kEndOfHoleMessages) return false;
  const char *entry = gEndOfHoleStrings[n - 1];
  if (!entry || !*entry) return false;
  if (n <= 4)
    std::snprintf(out, size, "%s", entry);
  else
    std::snprintf(out, size, "%s %s", name ? name : "", entry);
  return true;
}

void ShowTimedGameMessageNow(uint32_t n, const char *name) {
  char text[256];
  // The text is made before the screen is cleared, so a missing message leaves the screen as it
  // was.
  if (!TimedGameMessageText(n, name, text, sizeof text)) return;
  ClearScreenForDialog();
  // Games with a turn order close the message after 6 seconds, others after 25, so the remaining
  // players don't wait long on one reader.
  ShowMessageBox(text, 1, 0, nullptr, GameHasTurnOrder() ? kTurnOrderMessageMs : kMessageMs, nullptr);
}

void ShowPickUpMessageNow() {
  if (!gPickUpStr || !*gPickUpStr) return;
  ClearScreenForDialog();
  ShowMessageBox(gPickUpStr, 1, 0, nullptr, GameHasTurnOrder() ? kTurnOrderMessageMs : kMessageMs, nullptr);
}

void ShowSkinsResultNow() {
  auto *game = dynamic_cast<SkinsGame *>(gCurrentGame);
  if (!game || game->gameAborted) {
    // An aborted game goes straight to the final board, with no message about a next hole or a
    // playoff.
    if (game) ShowSkinsDialogNow();
    return;
  }
  if (gCurrentScreen) gCurrentScreen->EraseAll(0);
  // A pending next hole takes precedence over the playoff message. Its mark is cleared after the
  // message, so a later call doesn't repeat it.
  if (game->pendingNextHole) {
    ShowTimedGameMessageNow(1, nullptr);
    game->pendingNextHole = 0;
  } else if (game->playoff) {
    ShowTimedGameMessageNow(2, nullptr);
  }
  ShowSkinsDialogNow();
}

void ShowSkinsDialogNow() {
  PrepareBoardOverGame();
  RunOverGame(new (std::nothrow) SkinsDialog, EndDialogWithButtonId);
}

void ShowShootoutStandingsNow(int32_t seat) {
  PrepareBoardOverGame();
  // The board needs its button to work, so the input lock is lifted for the run and then put back
  // to its earlier value.
  const uint32_t locked = gInputLocked;
  gInputLocked = 0;
  RunOverGame(new (std::nothrow) ShootoutDialog(seat), ShootoutDialog::Close);
  gInputLocked = locked;
}
