// The main menu, the hub of the front end: Play Now, New Game, network play,
// the team cup, saved games, the showcase movie, the preferences and Exit.
// Left untouched for a minute it starts the attract demo: the computer plays
// one random hole of the current course in practice until a key or a click.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "ui/controls/tree_list_box.h"
#include "ui/zel_menu.h"

class GenericControl;
class PushButton;

inline constexpr uint32_t kDemoIdleMs = 60000;
inline constexpr int32_t kDemoSkill = 4;

class MainMenuScreen : public ZelMenu {
 public:
  MainMenuScreen();
  ~MainMenuScreen() override;

  int32_t OnKeyDown(uint32_t key) override;
  int32_t Update() override;
  void Show(int32_t present) override;
  void Hide(int32_t present) override;

  // The attract demo may not start before this tick.
  uint32_t demoDeadline_ = 0;

  // One try at the demo: a free roster professional whose files and the
  // course's files are there. The golfer (or -1 when the try failed).
  int32_t TryAttractDemo();
  // Sets up the demo's practice game and posts the click of Play Now.
  void StartAttractDemo(uint32_t golfer);
};

extern MainMenuScreen *gMainMenuScreen;
extern GenericControl *gPlayNowButton;

// Builds the main menu in place of the current screen (a Back button's action).
int32_t OpenMainMenu(GenericControl *unused);
// Asks to quit; on yes ends the menus, saves and rolls the credits.
int32_t ConfirmQuit(GenericControl *unused);
int32_t PlayShowcaseMovie(GenericControl *unused);
int32_t PlayNowClicked(GenericControl *control);

// The shared front-end Hide: the background page over the current page
// from the top down to the help-anchor line, the whole page made dirty.
void HideFrontEndScreen();

// The background page over the whole current page, as a new screen starts.
void CopyBackgroundToPage();
// A text button of a front-end screen (kind 3, enabled and shown) with menu
// sound 1 as its click sound and its help; null when it could not be made
// or added.
PushButton *AddMenuButton(ZelMenu *menu, int32_t x, int32_t y, const char *caption, int sizeFont, uint8_t alignment,
                          const char *help);
// The same in the given colours, with its action (null: a caption only).
struct MenuColours {
  uint32_t normal, disabled, focused, pressed;
};
// The network and preferences screens' palette: titles, labels, buttons and
// lists (blue, grey, red under the pointer; a list's pressed row dark red).
inline constexpr MenuColours kMenuTitleColours = {0xFF00308F, 0xFF9E9E9E, 0xFFD40139, 0xFF00308F};
inline constexpr MenuColours kMenuLabelColours = {0xFF5B5B5B, 0xFF5B5B5B, 0xFFD40139, 0xFF5B5B5B};
inline constexpr MenuColours kMenuButtonColours = {0xFF00308F, 0xFF5B5B5B, 0xFFD40139, 0xFFD40139};
inline constexpr MenuColours kMenuListColours = {0xFF00308F, 0xFF5B5B5B, 0xFFD40139, 0xFF6C000E};
PushButton *AddMenuText(ZelMenu *menu, int32_t x, int32_t y, const char *caption, int sizeFont, uint8_t alignment,
                        const MenuColours &colours, int32_t (*action)(GenericControl *), const char *help);
// A list box of a front-end screen in the given colours and the screen's
// size font `sizeFont` (kFont12 ...), as AddMenuText takes it, its rows
// `pitch` pixels apart, arrows activating the selection, menu sound 1 on a
// click and its help; null when it could not be made or added.
TreeListBox *AddMenuList(ZelMenu *menu, int32_t x, int32_t y, int32_t rows, int32_t width, int32_t pitch, int sizeFont,
                         uint32_t style, uint32_t flags, const MenuColours &colours, ListAction action,
                         const char *help);
// The menus' size fonts by point size, counted from 1 in the order of the
// fonts folder's list.
inline constexpr int kFont10 = 3, kFont11 = 4, kFont12 = 5, kFont13 = 6, kFont14 = 7, kFont16 = 8, kFont18 = 9,
                     kFont20 = 10, kFont22 = 11, kFont26 = 13, kFont32 = 16, kFont40 = 19, kFont45 = 20;
// The invisible button over the logo in the top left corner (Esc too) that
// opens the main menu.
void AddMainMenuHotspot(ZelMenu *menu);
