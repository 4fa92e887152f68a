// The standings dialog every mode's board is made of: a dialog over the
// round with its art, a title of up to two lines, buttons along the bottom
// and a list area the board fills. The modes' result dialogs, the team
// cup's boards and the tournament leaderboard are all of this kind.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "ui/dialog.h"

inline constexpr int kLeaderboardTitleBytes = 130;
// Where the closing button of a dialog sits, and its colours.
inline constexpr uint32_t kDialogButtonColours[4] = {0xFF00308Fu, 0xFF5B5B5Bu, 0xFFD40139u, 0xFFD40139u};
// A dialog of a game with a turn order closes by itself after this long.
inline constexpr uint32_t kTurnOrderDialogMs = 10000;

// The four values of the list area.
struct ListRect {
  int32_t left, top, width, height;
  int32_t X(double f) const { return static_cast<int32_t>(width * f + left + 0.5); }
  int32_t Y(double f) const { return static_cast<int32_t>(height * f + top + 0.5); }
};

// Copies text into a title of kLeaderboardTitleBytes, cut at the first "^"
// and at the buffer's end.
void SetTitleText(char (&title)[kLeaderboardTitleBytes], const char *text);
// A title made of a format with one "%s" and a name: bounded the same way.
void FormatTitle(char (&title)[kLeaderboardTitleBytes], const char *format, const char *name);

class LeaderboardScreen : public ZelDialog {
 public:
  // archive null: the art comes from the interface art (the menus' when the
  // name starts with "leader"). Width and height 0 take the art's size.
  LeaderboardScreen(uint32_t pendingMessage, uint32_t kind, const char *artName, int32_t width = 0,
                    int32_t height = 0);
  ~LeaderboardScreen() override;

  void Show(int32_t present) override;
  // Puts back what lay under the board and under its title's lines.
  void EraseAll(int32_t present) override;
  int32_t DoModal() override;
  // The title in one or two centred lines (split at the first "- ").
  virtual void DrawTitle();
  // The body of the board, after the controls and the title.
  virtual void Paint() {}

  ListRect GetListRect() const;
  // The buttons of the family: caption, alignment and id differ.
  DialogButton *AddButton(int32_t x, int32_t y, int32_t (*action)(GenericControl *));
  DialogButton *AddNextPageButton(int32_t x, int32_t y, int32_t (*action)(GenericControl *));
  DialogButton *AddSaveButton(int32_t x, int32_t y, int32_t (*action)(GenericControl *));
  DialogButton *AddQuitButton(int32_t x, int32_t y, int32_t (*action)(GenericControl *));
  DialogButton *AddDialogButton(int32_t x, int32_t y, const char *caption, uint8_t alignment, uint16_t id,
                                int32_t (*action)(GenericControl *));

  char title[kLeaderboardTitleBytes] = {};
  uint32_t pendingMessage = 0;
  uint32_t kind = 0;
  uint32_t firstRow = 0;
  JW_Handle rowFont = 0, headerFont = 0;

 private:
  // The frame and what the title's lines covered, on the screen.
  JW_Rect Covered() const;
  JW_Rect titleRect_{};  // empty until a title is drawn
};

// The game view readied for a board: prepared for a dialog and the whole
// round's picture put back on the drawing page. Before the board is made.
void PrepareBoardOverGame();
// Runs a board over the round as every mode's board runs: the animations held, the game's dialog flag set; in a game
// with a turn order that is not over it closes itself after timeoutMs (0:
// never). However it closes, the round's picture PrepareBoardOverGame kept
// is put back where the board was. Answers the dialog's result.
int32_t RunBoardOverGame(LeaderboardScreen &board, uint32_t timeoutMs);
// What a closing board posts: 0x715 when the game is over, else 0x723.
void PostBoardClosed();
// Whether the current game keeps a turn order between machines.
bool GameHasTurnOrder();
