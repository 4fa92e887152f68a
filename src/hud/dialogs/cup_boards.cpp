/*
 * Draws the team cup's boards over the round: two columns of names, a status column with a waving
 * flag beside each match that has a leader, and the cup score below. The board for pairs supplies
 * the drawing steps, and the singles board reuses them with its own art, rows and spacing. A board
 * registers itself in gShownCupBoard while it lives, because the flags repaint their background
 * through a plain function that has no board of its own. RunCupBoard takes over a new board, runs
 * it and deletes it; the round's picture has to be prepared before that.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "game/flow/current_game.h"
#include "game/modes/result_dialogs.h"
#include "game/modes/team_cup.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/jw_graphics.h"
#include "gfx/jw/shell_anim.h"
#include "hud/dialogs/mode_dialogs.h"
#include "scene/anims/anim_list.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_error.h"
#include "ui/controls/message_box.h"
#include "ui/game_text.h"

namespace {

constexpr uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu, kGrey = 0xFF9E9E9Eu;
// Matches share one numbering: the pairs boards show pages of five from match 0, while the singles
// board starts at match 20 and has twelve rows.
constexpr int32_t kPairRows = 5, kSinglesRows = 12, kFirstSingles = 20;
// The flags wave this far left (first team) and right (second team) of the
// status column.
constexpr int32_t kPairFlagLeft = 71, kPairFlagRight = 50, kSinglesFlagLeft = 76, kSinglesFlagRight = 55;
constexpr int32_t kFlagRate = 15;  // frames a second
constexpr const char *kFirstTeamFlag = "kcusflag.fsh", *kSecondTeamFlag = "kcintflag.fsh";

// FnpDrawText takes no font, so the font, page and colours are set again before each text. A font
// that failed to load (0) or a missing text draws nothing.
void Write(JW_Handle font, uint8_t alignment, int32_t x, int32_t y, uint32_t colour, const char *text) {
  if (!font || !text) return;
  FnpSetFont(font, &gPageWorlds[gWorkPage], alignment, colour, kBlack, 0, 0, kGrey);
  FnpDrawText(x, y, text);
}

// Null when there is no game or the game is of another kind, so callers test the result before
// they use it.
KelmarCupMatch *Cup() { return dynamic_cast<KelmarCupMatch *>(gCurrentGame); }

// Fills the caller's buffer and returns it, so the name lasts until that buffer is used again. A
// member number outside the roster or a missing entry gives an empty string, not null. The length
// stops one byte short of the buffer to leave room for the terminator, even when the stored name
// has none.
const char *RosterName(KelmarCupMatch &cup, uint16_t team, uint16_t member, char (&out)[kCupNameBytes]) {
  out[0] = '\0';
  if (member >= kCupRosterSize) return out;
  if (const CupRosterEntry *e = cup.GetRosterEntry(team, member)) {
    const size_t n = strnlen(e->name, kCupNameBytes - 1);
    std::memcpy(out, e->name, n);
    out[n] = '\0';
  }
  return out;
}

class KelmarCupBoard;
// The board on screen: its flags ask it to paint under them.
KelmarCupBoard *gShownCupBoard = nullptr;
void PaintUnderFlag(uintptr_t, const JW_Rect *rect, int32_t);

class KelmarCupBoard : public LeaderboardScreen {
 public:
  explicit KelmarCupBoard(const char *art = "kcscore2.fsh", int32_t flagLeft = kPairFlagLeft,
                          int32_t flagRight = kPairFlagRight)
      : LeaderboardScreen(0, 0, art), flagLeft_(flagLeft), flagRight_(flagRight) {
    const uint16_t mode = gCurrentGame ? gCurrentGame->GetGameMode(0) : 0;
    const char *format = mode == kCupFoursomes ? gFoursomesAtStr : mode == kCupFourBall ? gFourballAtStr : nullptr;
    // A mode without a format here leaves the title empty, and DrawTitle then draws nothing.
    if (format) FormatTitle(title, format, gCurrentGame->courseSelection.courseText4);
    gShownCupBoard = this;
  }
  // The flags are deleted while the board is still registered. The pointer is cleared only if it
  // still names this board, so a board registered later keeps its place.
  ~KelmarCupBoard() override {
    for (ShellAnim *&flag : flags_) DropFlag(flag);
    if (gShownCupBoard == this) gShownCupBoard = nullptr;
  }
  int32_t Update() override {
    const int32_t result = LeaderboardScreen::Update();
    for (ShellAnim *flag : flags_)
      if (flag) flag->Update();
    return result;
  }
  // The flags now waving: one per leading match of the page.
  int32_t FlagsShown() const {
    int32_t n = 0;
    for (const ShellAnim *flag : flags_) n += flag ? 1 : 0;
    return n;
  }
  // Unlike the base class, puts the whole title on one line, without splitting it at "- ".
  void DrawTitle() override {
    if (!font4_ || !title[0]) return;
    FnpSetFont(font4_, &gPageWorlds[gWorkPage], kFnpCentre, kBlack, 0, 0, 0, 0);
    FnpDrawText(x_ + width_ / 2, y_ + 72, title);
  }
  void Paint() override {
    KelmarCupMatch *cup = Cup();
    if (!cup) return;
    // Integer division finds the page of the current match: match 7 gives 5 * (7 / 5) = 5, so
    // matches 5 to 9 are shown.
    const int32_t first = kPairRows * (cup->currentMatch / kPairRows);
    DrawNames(*cup, 0, first, kPairRows, x_ + 123, y_ + 122, 42, true);
    DrawNames(*cup, 1, first, kPairRows, x_ + 415, y_ + 122, 42, true);
    DrawStatus(*cup, first, kPairRows, x_ + 320, y_ + 122, 42, false);
    DrawCupScore(*cup, x_ + 320, y_ + 380);
  }

 protected:
  // Draws one team's names downwards from match first, stopping early at the end of the match
  // table. With pairs set, the second golfer goes 19 below the first. One buffer serves all the
  // names, which works because each is drawn before the next is fetched.
  void DrawNames(KelmarCupMatch &cup, uint16_t team, int32_t first, int32_t rows, int32_t x, int32_t y, int32_t pitch,
                 bool pairs) {
    char name[kCupNameBytes];
    for (int32_t m = first; m < first + rows && m < kCupMatches; ++m, y += pitch) {
      const auto match = static_cast<uint16_t>(m);
      Write(rowFont, kFnpLeft, x, y, kBlack, RosterName(cup, team, cup.GetMatchGolfer(team, match, 0), name));
      if (pairs)
        Write(rowFont, kFnpLeft, x, y + 19, kBlack, RosterName(cup, team, cup.GetMatchGolfer(team, match, 1), name));
    }
  }
  // Fills the status column and keeps flags_ in step with it: rows that are shown get a new flag
  // or none, and the rows after them lose theirs. With thruOnLine the holes played follow the
  // status on the same line, otherwise they go 19 below.
  void DrawStatus(KelmarCupMatch &cup, int32_t first, int32_t rows, int32_t x, int32_t y, int32_t pitch,
                  bool thruOnLine) {
    const int32_t shown = CupStatusRows(cup, first, rows);
    for (int32_t m = first; m < first + shown; ++m, y += pitch) {
      const auto match = static_cast<uint16_t>(m);
      // A positive lead belongs to the first team, a negative one to the second. The text gets the
      // size without the sign, so it reads from the leader's side and the flag tells which team
      // that is.
      const int32_t lead = cup.GetMatchResult(0, match);
      const int32_t size = lead < 0 ? -lead : lead;
      const int32_t played = cup.GetMatchHolesPlayed(0, match);
      const bool decided = cup.IsMatchDecided(0, match) != 0;
      char text[96];
      // A decided match shows its margin and the holes left: 3 up after 16 of 18 holes gives "3
      // and 2".
      if (decided)
        MatchResultText(text, sizeof text, size, cup.courseSelection.holeCount - played);
      else
        MatchStatusText(text, sizeof text, size);
      char thru[48] = {};
      if (played > 0 && !decided) std::snprintf(thru, sizeof thru, gThruStr ? gThruStr : "Thru %d", played);
      if (thruOnLine && thru[0]) {
        const size_t n = std::strlen(text);
        std::snprintf(text + n, sizeof text - n, "  %s", thru);
      }
      Write(rowFont, kFnpCentre, x, y, kWhite, text);
      if (!thruOnLine && thru[0]) Write(rowFont, kFnpCentre, x, y + 19, kWhite, thru);
      // Flags are stored by row on the page, not by match number, so match 22 on the singles board
      // uses row 2.
      PlaceFlag(m - first, lead, x, y);
    }
    // Rows past the column's end wave nothing.
    for (int32_t row = shown; row < kFlagRows; ++row) DropFlag(flags_[row]);
  }
  // The leading team's flag beside its row; a level match shows none. A
  // new paint replaces the row's old flag.
  void PlaceFlag(int32_t row, int32_t lead, int32_t x, int32_t y) {
    if (row < 0 || row >= kFlagRows) return;
    // The old flag goes before the level check, so a match that has become level loses the flag of
    // its former leader.
    DropFlag(flags_[row]);
    if (lead == 0) return;
    const bool first = lead > 0;
    // The two offsets are measured from the centre of the status column. On the pairs board, with
    // x at 320, the first team's flag stands at 249 and the second's at 370.
    auto *flag = new (std::nothrow) ShellAnim(first ? kFirstTeamFlag : kSecondTeamFlag, UiArtArchive(),
                                              first ? x - flagLeft_ : x + flagRight_, y, kAnimLoop, kFlagRate, 0, 0);
    if (!flag) return;
    // An animation without frames is dropped at once, and the row stays empty as it does for a
    // level match.
    if (flag->frameCount <= 0) {
      delete flag;
      return;
    }
    // The background callback is set before the flag starts and takes its first step. From here
    // flags_ owns the flag until DropFlag deletes it.
    flag->SetOwner(PaintUnderFlag, 0);
    flag->Start();
    flag->Update();
    flags_[row] = flag;
  }
  // Clearing the pointer lets a row be dropped again, or dropped while empty, without harm.
  static void DropFlag(ShellAnim *&flag) {
    delete flag;
    flag = nullptr;
  }
  // Loads its own font for each paint and frees it afterwards; if the font can't be loaded the
  // score is left out. Halved matches are read for one team only, since CupScoreText credits them
  // to both sides.
  void DrawCupScore(KelmarCupMatch &cup, int32_t x, int32_t y) {
    JW_Handle font = 0;
    if (FnpLoadFont(&font, &gFontsSpec, "aurora20.ffn", 0) != kFnpOk) return;
    char text[48];
    CupScoreText(cup.GetTeamMatchesWon(0), cup.GetTeamMatchesWon(1), cup.GetTeamMatchesHalved(0), text, sizeof text);
    Write(font, kFnpCentre, x, y, kBlack, text);
    FnpFreeFont(&font);
  }

 private:
  // Sized for the longer singles board; the pairs board uses the first five entries.
  static constexpr int32_t kFlagRows = kSinglesRows;
  ShellAnim *flags_[kFlagRows] = {};
  int32_t flagLeft_, flagRight_;
};

// Goes through gShownCupBoard because the flags are started with 0 as their owner value. Once no
// board is registered it does nothing.
void PaintUnderFlag(uintptr_t, const JW_Rect *rect, int32_t) {
  if (gShownCupBoard && rect) gShownCupBoard->PaintBackground(rect, 0);
}

class KelmarCupScoreBoard : public KelmarCupBoard {
 public:
  KelmarCupScoreBoard() : KelmarCupBoard("kcscore1.fsh", kSinglesFlagLeft, kSinglesFlagRight) {
    FormatTitle(title, gMatchplayAtStr, gCurrentGame ? gCurrentGame->courseSelection.courseText4 : "");
  }
  void Paint() override {
    KelmarCupMatch *cup = Cup();
    if (!cup) return;
    DrawNames(*cup, 0, kFirstSingles, kSinglesRows, x_ + 123, y_ + 111, 21, false);
    DrawNames(*cup, 1, kFirstSingles, kSinglesRows, x_ + 420, y_ + 111, 21, false);
    DrawStatus(*cup, kFirstSingles, kSinglesRows, x_ + 320, y_ + 111, 21, true);
    DrawCupScore(*cup, x_ + 320, y_ + 380);
  }
};

// post: the board closes a hole or a round and the game moves on when it
// is closed; a board looked at from the menu in mid-hole moves nothing.
void RunCupBoard(KelmarCupBoard *board, bool post) {
  // Takes ownership of the board. A null board means the allocation failed, and that is reported
  // here so the callers needn't check.
  if (!board) {
    JW_ReportError(static_cast<JW_Error>(2), false);
    return;
  }
  board->AddButton(570, 435, EndDialogWithButtonId);
  // A timeout of 0 sets no time limit, even in a game with a turn order.
  RunBoardOverGame(*board, 0);
  // The board is gone, with its flags and fonts, before the game is told that it closed.
  delete board;
  if (post) PostBoardClosed();
}

}  // namespace

// Each pair of halved matches becomes a whole point for both sides, and one left over shows as
// ".5" on both. Won 3 and 2 with 3 halved: each side gains 1, one halved match remains, and the
// text is "4.5 - 3.5".
void CupScoreText(int32_t won0, int32_t won1, int32_t halved, char *out, size_t size) {
  if (halved > 1) {
    won0 += halved / 2;
    won1 += halved / 2;
    halved %= 2;
  }
  if (halved == 0)
    std::snprintf(out, size, "%d - %d", won0, won1);
  else
    std::snprintf(out, size, "%d.5 - %d.5", won0, won1);
}

// Both tests must hold to end the column: a match with no holes played but of another kind still
// counts. Matches after the stopping point are not looked at, even if they have begun.
int32_t CupStatusRows(KelmarCupMatch &cup, int32_t first, int32_t rows) {
  int32_t n = 0;
  for (int32_t m = first; m < first + rows && m < kCupMatches; ++m, ++n) {
    const auto match = static_cast<uint16_t>(m);
    // The column ends at the first match nobody has started.
    if (cup.GetMatchHolesPlayed(0, match) == 0 && cup.GetMatchKind(0, match) == 1) break;
  }
  return n;
}

void ShowKelmarCupStandingsNow() {
  PrepareBoardOverGame();
  RunCupBoard(new (std::nothrow) KelmarCupBoard, true);
}

void ShowKelmarCupScoreBoardNow() {
  PrepareBoardOverGame();
  RunCupBoard(new (std::nothrow) KelmarCupScoreBoard, true);
}

// Does nothing outside a cup game. The match format picks the board, and the false passed on keeps
// the closing from moving the game on.
void ShowKelmarCupBoardsFromMenu() {
  KelmarCupMatch *cup = Cup();
  if (!cup) return;
  PrepareBoardOverGame();
  if (cup->matchFormat == kCupSingles)
    RunCupBoard(new (std::nothrow) KelmarCupScoreBoard, false);
  else
    RunCupBoard(new (std::nothrow) KelmarCupBoard, false);
}

int32_t ShownCupFlags() { return gShownCupBoard ? gShownCupBoard->FlagsShown() : 0; }

// Runs its dialog directly instead of through RunCupBoard, so it holds the animations itself and
// posts nothing. The earlier suspend state is saved and put back, even if the dialog can't be
// made, so a caller that already held the animations still holds them afterwards.
void ShowKelmarCupWinnerNow(int32_t secondPicture) {
  const uint32_t suspended = AnimationsSuspended();
  SetAnimationsSuspended(1);
  auto *dialog = new (std::nothrow) LeaderboardScreen(0, 0, secondPicture ? "kcwin2.fsh" : "kcwin1.fsh");
  if (dialog) {
    dialog->AddButton(570, 435, EndDialogWithButtonId);
    dialog->DoModal();
    delete dialog;
  }
  SetAnimationsSuspended(suspended);
}
