// The saved-game browser: every saved game of the "Games" folder that loads
// is a row; the selected one is previewed (a line of facts and its score
// card), deleted on request, or resumed with Tee Off. While it is open each
// game it looks at is the current game; the game that was current before is
// held aside and comes back when the browser closes without teeing off.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sys/jw/jw_file.h"
#include "ui/controls/tree_list_box.h"
#include "ui/zel_menu.h"

class GameModeBase;
class GenericControl;
class ScoreScreen;

class SaveGameBrowser : public ZelMenu {
 public:
  SaveGameBrowser();
  ~SaveGameBrowser() override;
  int32_t OnKeyDown(uint32_t key) override;
  void DrawAll(int32_t present) override;
  void MoveFocus(uint32_t key) override;
  void Show(int32_t present) override;
  void Hide(int32_t present) override;
};

extern JW_FileSpec gSavedGamesFolder;
extern SaveGameBrowser *gSaveGameBrowser;
extern TreeListBox *gSavedGameList;
extern ScoreScreen *gSavedGamePreview;
extern GameModeBase *gHeldGame;

int32_t OpenSavedGamesScreen(GenericControl *unused = nullptr);
void FillSavedGameList();
int32_t OnSavedGameSelected(TreeListItem *row);
void DrawSavedGameInfo(TreeListItem *row);
int32_t TeeOffSavedGame(GenericControl *control);
int32_t DeleteSavedGame(GenericControl *unused = nullptr);
void RestoreHeldGame();

// The facts line of the current game (mode, course, round, hole, the save
// date, the weather, a line break, the ground), in the current language.
void FormatSavedGameFacts(char *out, size_t size);
// The date of a save time in the language's order (month first for the
// languages 0, 1 and 7, else day first), with a four-digit year; empty when
// the time does not convert.
void FormatSaveDate(uint32_t saveTime, int32_t language, char *out, size_t size);
// The score card of the current game's course read for a preview.
void LoadPreviewScorecard();
