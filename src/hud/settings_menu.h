// The in-game settings menu: one popup menu over the 3-D view that reaches
// the score card, the standings, saving, the option dialogs, the swing
// calibration screens and quitting. Its entries are chosen by the game mode
// when the HUD bar builds it and enabled or disabled at every opening; on
// the driving range of kind 0 one entry opens a second list, the range-lie
// menu, from which the lie of the practice balls is picked. Its key handler
// carries the game's one-letter shortcuts: I the menu, C the club selector,
// S the shot-type list, A and Z the aggressive and safe buttons, P the hole
// information, Esc quitting, Left and Right between the two lists.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gfx/shapes/shape_file.h"
#include "hud/popup_list.h"

class HudBar;
class GolfPlayer;

// Entry numbers (an item's user data).
enum SettingsEntry : int32_t {
  kEntryScoreCard = 0,
  kEntryStandings = 1,
  kEntrySaveGame = 2,
  kEntryCamera = 4,
  kEntryGameOptions = 5,
  kEntryPlayOptions = 6,
  kEntryPreferences = 7,
  kEntryMouseCalibration = 8,
  kEntryGiveUpHole = 9,
  kEntryLeavePractice = 10,
  kEntryRangeLie = 11,
  kEntryRangeSettings = 12,
  kEntryResetRange = 14,
  kEntryProAmGiveUp = 16,
  kEntrySwingSetting = 17,
  kEntryClose = 18,
  kEntryQuit = 19,
  kSettingsEntryCount = 20
};

// The list of the settings menu: while it shows, the wind panel is hidden
// and the hole map takes no input.
class SettingsList : public PopupList {
 public:
  using PopupList::PopupList;
  void SetShown(int32_t on, int32_t redraw) override;
};

class SettingsMenu : public PopupMenuButton {
 public:
  // (x, y): where the button's state images are placed.
  SettingsMenu(int32_t x, int32_t y, JW_Handle font, int32_t listX, int32_t listY, int32_t listRows,
               uint32_t listStyle, UiScreen *owner, uint16_t hotkey, uint32_t ignored, uint16_t id,
               uint16_t listKind, uint32_t flags);
  ~SettingsMenu() override;

  int32_t OnMouseDown(int32_t x, int32_t y, uint32_t buttons) override;
  int32_t OnMouseUp(int32_t x, int32_t y, uint32_t buttons) override;
  int32_t OnKeyDown(uint32_t key) override;
  int32_t Update() override;
  // The button has no picture of its own on the HUD.
  void Draw(int32_t) override {}
  void Erase(int32_t) override {}
  // Shown, the HUD bar's value set and the HUD taking input.
  virtual bool IsUsable();

  ShapeFile art;
  bool artLoaded = false;
  int32_t artX = 0, artY = 0;
  // A press outside closed the open list: the release of that click (on
  // the settings icon, say) does not open it again.
  uint32_t closedByPress = 0;
};

extern SettingsMenu *gSettingsMenu;

// Both answer 1, or 0 when memory ran out (their global then stays null).
// The HUD bar adds what they make to its children.
int32_t CreateRangeLieMenu(HudBar *bar, int32_t lastX, int32_t lastY);
int32_t CreateSettingsMenu(HudBar *bar, int32_t lastX, int32_t lastY);
// The range-lie menu hidden, the button's help text and images back to
// their closed look.
void ResetSettingsLook();
// The entries present for the current game, in entry order.
int32_t SettingsEntriesForGame(int32_t *entries, int32_t room);
// Whether an entry is enabled for the current game and player.
bool SettingsEntryEnabled(int32_t entry);
// The open settings list drawn again over a panel that was just drawn
// under it; nothing while the list is closed.
void RedrawSettingsStrip(int32_t toFront);
// The quit road of entry 19 and Esc.
void QuitFromSettingsMenu();
// The save road of entry 2.
void SaveFromSettingsMenu();
// Before the menu opens from its icon: the club list closed and the
// shot-type list hidden, when they are up.
void CloseShotListsForMenu();
// The game options dialog; true when it changed something (the game screen
// is then refreshed).
bool RunGameOptionsFromMenu();
void ShowScoreScreenFromMenu();

// What the menu asks of parts of the in-game interface and the front end
// that are built elsewhere. Each may be null: the call is then recorded in
// the not-built log and answers false.
struct SettingsMenuSeams {
  // The shot bar, the club selector and the aggressive/safe pair.
  bool (*clubListOpen)();
  void (*closeClubList)();  // as a click outside the shot bar closes it
  void (*openClubList)();
  bool (*shotTypeListShown)();
  void (*hideShotTypeList)();  // hidden with a redraw, its focus taken
  void (*openShotTypeList)();  // shown with its focus, as its caption's click shows it
  bool (*pressAggrSafe)(int32_t aggressive);  // pressed when it can be
  void (*resetAggrSafeChoice)();
  void (*holeInfoKey)(uint32_t key);
  // The aim target back to its default after a camera change.
  void (*aimToDefault)();
  // Screens and dialogs.
  void (*showScoreScreen)(int32_t result);
  void (*showTeamCupBoards)();
  void (*showRoundStandings)(int32_t which);
  void (*showStandingsFromMenu)();
  bool (*runCameraDialog)();
  bool (*runGameOptionsDialog)();
  void (*runPlayOptionsDialog)();
  void (*runPreferencesDialog)();
  void (*openMouseCalibration)();
  void (*openSwingSetting)();
  // The replay bar's give-up of the hole.
  void (*giveUpHole)();
  // Network play: the Internet player's connected flag, and a foursomes or
  // four-ball partner of a player.
  bool (*internetPlayerConnected)();
  GolfPlayer *(*partnerOf)(uint16_t playerIndex);
};
extern SettingsMenuSeams gSettingsMenuSeams;
