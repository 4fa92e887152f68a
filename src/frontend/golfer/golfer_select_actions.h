// The actions behind the golfer selection screen's controls: moving golfers
// between the roster list and the chosen list under the rules of the game
// mode, keeping the current game's player group in step with the chosen
// list, opening the golfer editor, deleting custom golfers' profiles after a
// confirmation and showing a golfer's statistics. Built-in roster golfers
// can be neither edited nor deleted.
//
// The screen's controls are reached through GolferSelectState (the screen
// holds one), the services it leans on through GolferSelectServices.
#pragma once

#include <cstddef>
#include <cstdint>

class GolfPlayer;
class GolferRecord;
class TreeListBox;
struct TreeListItem;
class UiControl;

inline constexpr int kChosenGolfersMax = 4;

// A player seat as the chosen list fills it: the golfer's name ("NULL" for
// an empty seat) and 1 when a person plays it, 0 for the computer.
struct GolferSlot {
  char name[256];
  uint32_t flag;
};
extern GolferSlot gChosenGolferSlots[kChosenGolfersMax];
// While 1, the first seat of a tournament is played by a person; set when
// the chosen list gets its first golfer.
extern uint32_t gForceFirstGolferHuman;
// Set when a deletion was confirmed.
extern uint8_t gDeleteConfirmed;

// The selection screen's controls and state the actions work on.
struct GolferSelectState {
  TreeListBox *rosterList = nullptr;  // available golfers
  TreeListBox *chosenList = nullptr;  // up to four chosen golfers
  TreeListBox *slotList = nullptr;    // the chosen golfers' player slots
  UiControl *statsButton = nullptr, *newButton = nullptr, *addButton = nullptr;
  UiControl *editButton = nullptr, *removeButton = nullptr, *deleteButton = nullptr;
  char deleteName[256] = {};  // the golfer a delete question is about
};
extern GolferSelectState *gGolferSelectState;

// What the actions call of the screen and the rest of the game. Every
// member may be null: that step does nothing.
struct GolferSelectServices {
  // The screen's operations.
  TreeListItem *(*getSelectedGolferItem)() = nullptr;
  void (*storeChosenGolfers)() = nullptr;
  void (*storeGolferSlot)(TreeListItem *item) = nullptr;
  void (*updateGolferSelectButtons)() = nullptr;
  void (*redrawScreen)() = nullptr;
  void (*dropPictures)() = nullptr;  // erase, delete and forget the two picture sprites
  // The small modal yes/no message; the answer's callback runs inside.
  void (*showModalMessage)(const char *text, void (*yes)(), void (*no)()) = nullptr;
  // The golfer editor (a null name: a new golfer).
  void (*openGolferEditor)(const char *name, int32_t flag) = nullptr;
  void (*openNewGolferEditor)(const char *name) = nullptr;
  // Deletes a golfer's profile files of every kind (loads and saves go
  // through the player group's gLoadGolferProfile and gSaveGolferProfile).
  void (*deleteProfileAllKinds)(const char *name) = nullptr;
  // Creates the golfer's missing default profiles; 0 once all exist.
  int16_t (*createDefaultProfiles)(const char *name) = nullptr;
  // The statistics page of a golfer as text.
  void (*drawPlayerStats)(const GolferRecord &record, char *text, size_t size) = nullptr;
  // Saves the current game under the name in the saved-games folder; 0 or an error code.
  int16_t (*saveGameToFile)(const char *fileName) = nullptr;
  void (*deleteGameFile)(const char *fileName) = nullptr;
  // Network play: the connection type (0 none) and the local player's name.
  int32_t (*connectionType)() = nullptr;
  void (*setLocalPlayerName)(const char *name) = nullptr;
  // A message box with the text, headline and font name.
  void (*showMessage)(const char *text, const char *headline, const char *fontName) = nullptr;
};
void SetGolferSelectServices(const GolferSelectServices &services);

// Profile kinds.
inline constexpr uint32_t kProfileLocal = 0, kProfileNetwork = 0x100, kProfileTour = 0x10000000;

// The profile kind the current game's golfers are read under: network,
// the season tour's, else the local one.
uint32_t GameProfileKind();
// Non-zero when a profile of that name exists under any kind.
int32_t ProfileExists(const char *name);
// The built-in roster golfer of that name (case ignored): its golfer file
// table index (7 on), or -1 for a custom golfer.
int32_t RosterFileIndex(const char *name);
// File table index -> index into the pros' profile texts, or -1.
int32_t ProfileTextIndex(int32_t fileIndex);

int32_t OnNewGolferClicked();
int32_t OnEditGolferClicked();
int32_t OnDeleteGolferClicked();
int32_t OnStatsClicked();
int32_t AddChosenGolfer();
int32_t RemoveChosenGolfer();
void DisableGolferSelectButtons();
void ApplyGolferSelection(int32_t unused);
void OnDeleteGolferConfirmed();
void OnDeleteGolferDeclined();
