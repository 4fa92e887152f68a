// What the game modes ask of the menus, the in-game interface and the scene
// beyond the golf flow's own calls: the message box, the end-of-round score
// screen, the dialog preparation of the game view, the driving range's ball
// cart, its in-game panels and the drawing of its resting balls. The
// program installs the parts that exist; a part still to come records its
// name in the not-built log and does the least its callers rely on.
//
// Main thread only.
#pragma once

#include <cstdint>

struct ShotMark;
struct ViewProjection;

struct ModeServices {
  // A modal message box: the index of the pressed button (0 the first).
  // Stand-in: the second button (1).
  int32_t (*showMessageBox)(const char *text, int32_t buttonSet) = nullptr;
  // The score screen of a kind (3: end of round), returning when the
  // player leaves it. Stand-in: closes at once the way the screen does,
  // posting 0x715 when the game is over and 0x723 otherwise.
  void (*showScoreScreen)(uint32_t kind) = nullptr;
  // The game view before a dialog opens over it.
  void (*prepareModalDialog)() = nullptr;

  // The driving range's ball cart: its images (0 or an error code), its
  // release, and a drive across the range (made first when missing).
  uint16_t (*loadBallCartImages)() = nullptr;
  void (*freeBallCart)() = nullptr;
  void (*runBallCart)() = nullptr;
  // The cart drawn and stepped in a view, after the range's marks.
  void (*drawBallCart)(ViewProjection *view) = nullptr;
  // The in-game interface around the range's next ball: whether the aim
  // target is shown, its reset (1, 0, 0, 1), its shot set-up cleared
  // (operation 15 with 0), the shot panels, the game screen, the lie or HUD
  // bar, the green reader's aim cache and the hole map's image.
  int32_t (*aimTargetShown)() = nullptr;
  void (*resetAimTarget)() = nullptr;
  void (*clearAimSetup)() = nullptr;
  void (*updateShotPanels)(int32_t value) = nullptr;
  void (*refreshGameScreen)(int32_t a, int32_t b, int32_t c, int32_t d) = nullptr;
  void (*redrawLieOrHudBar)() = nullptr;
  void (*clearGreenReaderCache)() = nullptr;
  void (*freeHoleMapImage)() = nullptr;
  // Draws resting balls (shadow, then ball) into a view with the scene's
  // ball animation, oldest first.
  void (*drawBallMarks)(ViewProjection *view, uint32_t mode3D, const ShotMark *marks, uint32_t count) = nullptr;

  // The hole games' result and standings dialogs over the game screen. Each
  // closes by posting 0x715 when the game is over (gameAborted), else
  // 0x723. Stand-ins: the dialog closes at once (game/result_dialogs.h).
  void (*showMatchDialog)() = nullptr;
  // The skins standings; drawing them computes the current game's pot.
  void (*showSkinsDialog)() = nullptr;
  // The hole just finished and the standings: the carry-over message when
  // pendingNextHole is set (clearing it), the playoff message in a playoff.
  void (*showSkinsResult)() = nullptr;
  // After the skins result: the base next-turn message outside a carry-over
  // or playoff; else the players reordered by score, the next to play made
  // current and 0x713 posted.
  void (*finishSkinsHole)() = nullptr;
  // The shoot-out standings for a winner's seat, or -1 for none.
  void (*showShootoutStandings)(int32_t seat) = nullptr;
  // A message over the game screen that closes by itself (kind 3: a
  // chip-off is called; 4: the chip-off goes on). Stand-in: nothing shown.
  void (*showTimedGameMessage)(uint32_t kind, const char *text) = nullptr;
};
extern ModeServices gModeServices;
