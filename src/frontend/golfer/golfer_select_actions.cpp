/*
 * Carries out the clicks of the golfer selection. A handler takes the selected row, checks it
 * against the rules of the game mode, changes the lists and calls ApplyGolferSelection, which
 * refills the game's player group from the chosen rows and saves the game. The controls come
 * through gGolferSelectState, which must point at a live screen before a handler runs; calls back
 * into the screen go through gServices. When a golfer is added or removed the group is refilled
 * before the seat labels are stored, because a label shows what the player record in that seat
 * says.
 */
#include "frontend/golfer/golfer_select_actions.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>
#include <type_traits>

#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/golfer_profile.h"
#include "game/flow/player_group.h"
#include "game/records/golfer_roster.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_file.h"
#include "sys/trace_stage.h"
#include "ui/controls/message_box.h"
#include "ui/controls/tree_list_box.h"
#include "ui/game_text.h"

GolferSelectState *gGolferSelectState = nullptr;
GolferSlot gChosenGolferSlots[kChosenGolfersMax] = {};
uint32_t gForceFirstGolferHuman = 0;
uint8_t gDeleteConfirmed = 0;

namespace {

GolferSelectServices gServices;

// Mode ids the rules name.
enum : int32_t { kModeMatchPlay = 8, kModeDrivingRange = 11, kModeTourEvent = 13, kModeProAm = 14 };

constexpr const char *kLastGameFile = "LastGame.dat";
constexpr size_t kStatsText = 4096;

// Calls a service that may be null. A null one yields the value-initialised result of its type, so
// a missing getSelectedGolferItem reads as "no row" and a missing connectionType as 0.
template <class F, class... A>
auto Call(F f, A... a) {
  if constexpr (std::is_void_v<decltype(f(a...))>) {
    if (f) f(a...);
  } else {
    return f ? f(a...) : decltype(f(a...)){};
  }
}

int32_t Mode() { return gCurrentGame ? gCurrentGame->GetGameMode(0) : 0; }
bool TurnOrder() { return gCurrentGame && gCurrentGame->IsNetworkGame(); }

bool IsRosterName(const char *name) { return RosterFileIndex(name) >= 0; }

// In a game with a turn order the selection changes only over a connection.
bool ConnectionAllows() { return !TurnOrder() || Call(gServices.connectionType) != 0; }

void Redraw() { Call(gServices.redrawScreen); }

// Stores the seat of one newly added row and leaves the other labels as they are. This only fits a
// row added at the end; a removal needs RebuildSlots.
void RefreshSlots(TreeListItem *item) {
  TreeListBox *slots = gGolferSelectState->slotList;
  if (slots) slots->Erase(0);
  Call(gServices.storeGolferSlot, item);
  if (slots) slots->Draw(0);
}

// The seats' labels rebuilt whole from the chosen list: after a removal the
// rows below the removed one move up, and so do their labels.
void RebuildSlots() {
  TreeListBox *slots = gGolferSelectState->slotList;
  if (slots) slots->Erase(0);
  Call(gServices.storeChosenGolfers);
  if (slots) slots->Draw(0);
}

// Asks for the golfer editor with the screen's controls put out of reach
// while it is built. A screen still standing afterwards (no editor took its
// place) gets every control back as it was.
template <class Open>
void OpenEditor(Open open) {
  GolferSelectState *const screen = gGolferSelectState;
  // The flags must be taken before DisableGolferSelectButtons changes them. The array has one
  // place for each of the eight controls in the loop below, so another control there needs a
  // larger array.
  struct Kept {
    UiControl *control;
    uint32_t flags;
  } kept[8] = {};
  int n = 0;
  for (UiControl *c : {screen->statsButton, screen->newButton, screen->addButton, screen->editButton,
                       screen->removeButton, screen->deleteButton, static_cast<UiControl *>(screen->rosterList),
                       static_cast<UiControl *>(screen->chosenList)})
    if (c) kept[n++] = {c, c->Flags()};
  DisableGolferSelectButtons();
  open();
  // If the editor has replaced the screen, the controls in kept went with it. The saved screen
  // pointer is only compared here, and nothing in kept may be touched after a mismatch.
  if (gGolferSelectState != screen) return;
  for (int i = 0; i < n; ++i) {
    kept[i].control->SetShown((kept[i].flags & kUiShown) ? 1 : 0, 0);
    kept[i].control->SetEnabled((kept[i].flags & kUiEnabled) ? 1 : 0, 0);
  }
  Call(gServices.updateGolferSelectButtons);
  Redraw();
}

// A temporary player for a profile load; null when memory is short.
std::unique_ptr<GolfPlayer> LoadProfile(const char *name, int16_t *error) {
  // The error is set to a non-zero value before the allocation is checked, so a failed allocation
  // reports an error as well as a null player.
  std::unique_ptr<GolfPlayer> player(new (std::nothrow) GolfPlayer);
  *error = 2;
  if (!player) return nullptr;
  *error = gLoadGolferProfile(player.get(), name, GameProfileKind());
  return player;
}

void ShowText(const char *text, const char *headline, const char *font) {
  if (gServices.showMessage)
    gServices.showMessage(text, headline, font);
  else
    ShowMessageBox(text, 1, 1, headline, 0, font);
}

// Removes a chosen row and gives the golfer back to the roster list.
void RemoveChosenRow(TreeListItem *item) {
  // The two lists hold separate rows for the same golfer, so the roster row is found by its text.
  // A golfer the roster does not list has no row to give back, and only the chosen row goes.
  GolferSelectState &s = *gGolferSelectState;
  if (TreeListItem *roster = s.rosterList ? s.rosterList->FindItemByText(item->text) : nullptr) {
    s.rosterList->Erase(0);
    roster->SetEnabled(1);
    s.rosterList->Draw(0);
  }
  // The row is still in the chosen list here, so these seats still count it. RemoveChosenGolfer
  // stores them again through RebuildSlots once the rows and the player group are final.
  Call(gServices.storeChosenGolfers);
  s.chosenList->RemoveItem(item);
  // The selection would otherwise go on pointing at the row just removed.
  s.chosenList->selected_ = nullptr;
  s.chosenList->Draw(0);
}

}  // namespace

void SetGolferSelectServices(const GolferSelectServices &services) { gServices = services; }

// The network test comes first, so a tour event played over a network still reads the network
// profiles.
uint32_t GameProfileKind() {
  if (TurnOrder()) return kProfileNetwork;
  return Mode() == kModeTourEvent ? kProfileTour : kProfileLocal;
}

int32_t ProfileExists(const char *name) { return GolferFileExists(name); }

int32_t RosterFileIndex(const char *name) {
  if (!name) return -1;
  // The sum is made in 64 bits and then cut to the size of the roster tables, so a large proCount
  // can neither overflow nor lead the loop past the last name.
  const int64_t count = static_cast<int64_t>(GolferRoster.proCount) + kStockGolfers;
  const int last = count > kRosterGolfers ? kRosterGolfers : static_cast<int>(count);
  // The search starts after the stock golfers, so a name that matches only a stock entry counts as
  // a custom golfer's.
  for (int g = kStockGolfers; g < last; ++g)
    if (strncasecmp(name, GolferRoster.displayNames[g], sizeof GolferRoster.displayNames[g]) == 0) return g;
  return -1;
}

// Indexes 7 to 15 map to texts 0 to 8, and 26 and 27 to texts 12 and 13. For example, 9 gives 2,
// while 20 gives -1 and the caller shows the statistics page instead.
int32_t ProfileTextIndex(int32_t fileIndex) {
  if (fileIndex >= 7 && fileIndex <= 15) return fileIndex - 7;
  if (fileIndex == 26) return 12;
  if (fileIndex == 27) return 13;
  return -1;
}

void DisableGolferSelectButtons() {
  GolferSelectState &s = *gGolferSelectState;
  for (UiControl *c : {s.statsButton, s.newButton, s.addButton, s.editButton, s.removeButton, s.deleteButton,
                       static_cast<UiControl *>(s.rosterList), static_cast<UiControl *>(s.chosenList)})
    if (c) c->SetActive(0, 0);
  // The arrows are also disabled and drawn again, so that they show their dimmed art while the
  // editor is being built.
  for (UiControl *arrow : {s.addButton, s.removeButton}) {
    if (!arrow) continue;
    arrow->Erase(0);
    arrow->SetEnabled(0, 0);
    arrow->Draw(0);
  }
}

int32_t OnNewGolferClicked() {
  OpenEditor([] {
    if (TurnOrder())
      Call(gServices.openNewGolferEditor, static_cast<const char *>(nullptr));
    else
      Call(gServices.openGolferEditor, static_cast<const char *>(nullptr), 0);
  });
  return 0;
}

int32_t OnEditGolferClicked() {
  TreeListItem *item = Call(gServices.getSelectedGolferItem);
  if (!item || IsRosterName(item->text)) return 0;
  // The row goes with the screen when the editor takes its place: the name
  // is the editor's own copy.
  char name[sizeof gChosenGolferSlots[0].name];
  std::snprintf(name, sizeof name, "%s", item->Text());
  OpenEditor([&name] {
    if (TurnOrder())
      Call(gServices.openNewGolferEditor, static_cast<const char *>(name));
    else
      Call(gServices.openGolferEditor, static_cast<const char *>(name), 0);
  });
  return 0;
}

int32_t OnDeleteGolferClicked() {
  GolferSelectState &s = *gGolferSelectState;
  TreeListItem *item = Call(gServices.getSelectedGolferItem);
  if (!item) return 0;
  // The name is kept in the screen state because the answer callbacks take no arguments, and
  // because the row that holds it is removed before the last use of the name.
  std::snprintf(s.deleteName, sizeof s.deleteName, "%s", item->Text());
  if (IsRosterName(s.deleteName)) return 0;
  gDeleteConfirmed = 0;
  // The text's one conversion is checked at load; the built-in form stands otherwise.
  char question[512];
  std::snprintf(question, sizeof question, gDeleteVerifyStr ? gDeleteVerifyStr : "%s", s.deleteName);
  Call(gServices.showModalMessage, static_cast<const char *>(question), OnDeleteGolferConfirmed,
       OnDeleteGolferDeclined);
  // The answer has already been handled inside the message call, so the flag tells whether the
  // golfer is gone and its picture must go too.
  if (gDeleteConfirmed) Call(gServices.dropPictures);
  return 0;
}

void OnDeleteGolferConfirmed() {
  GolferSelectState &s = *gGolferSelectState;
  if (gServices.deleteProfileAllKinds)
    gServices.deleteProfileAllKinds(s.deleteName);
  else
    DeleteGolferProfiles(s.deleteName);
  gDeleteConfirmed = 1;
  // The chosen row must go before ApplyGolferSelection runs. That function makes default profiles
  // for a chosen golfer whose files do not load, so a row left here would bring the deleted golfer
  // back.
  if (TreeListItem *chosen = s.chosenList ? s.chosenList->FindItemByText(s.deleteName) : nullptr) {
    s.chosenList->RemoveItem(chosen);
    Call(gServices.storeChosenGolfers);
  }
  if (s.rosterList) s.rosterList->RemoveItem(s.rosterList->FindItemByText(s.deleteName));
  ApplyGolferSelection(0);
  Call(gServices.updateGolferSelectButtons);
  // With no golfers left the list holds one instruction row and is disabled, so that the row
  // cannot be chosen as a golfer.
  if (s.rosterList && !s.rosterList->Items()) {
    s.rosterList->AddItem(gRosterInstructionsStr, 0, nullptr);
    s.rosterList->SetEnabled(0, 1);
  }
  Redraw();
}

void OnDeleteGolferDeclined() {
  Call(gServices.updateGolferSelectButtons);
  Redraw();
}

int32_t OnStatsClicked() {
  TreeListItem *item = Call(gServices.getSelectedGolferItem);
  if (!item) return 0;
  // Only a built-in golfer with a profile text takes the first path. A custom golfer gives -1
  // twice over and goes on to the page made from its loaded record.
  const int32_t text = ProfileTextIndex(RosterFileIndex(item->text));
  if (text != -1) {
    ShowText(gProProfileStr[text], gStatisticsStr, "aurora10.ffn");
    Redraw();
    return 0;
  }
  int16_t error = 0;
  std::unique_ptr<GolfPlayer> player = LoadProfile(item->Text(), &error);
  if (!player || error) return 0;
  std::unique_ptr<char[]> page(new (std::nothrow) char[kStatsText]);
  if (!page) return 0;
  page[0] = 0;
  if (gServices.drawPlayerStats) gServices.drawPlayerStats(player->record, page.get(), kStatsText);
  ShowText(page.get(), nullptr, "aurora8.ffn");
  return 0;
}

// Moves the selected golfer into the chosen list. Each refusal, such as a golfer already chosen or
// a full list, comes before the lists are changed for good, so a refused click leaves them as they
// were.
int32_t AddChosenGolfer() {
  GolferSelectState &s = *gGolferSelectState;
  if (!ConnectionAllows() || !s.rosterList || !s.chosenList) return 0;
  TreeListItem *item = Call(gServices.getSelectedGolferItem);
  if (!item || !item->text || s.chosenList->FindItemByText(item->text)) return 0;
  const char *name = item->text;
  int32_t count = 0;
  for (TreeListItem *i = s.chosenList->Items(); i; i = i->next) ++count;
  const int32_t mode = Mode();
  int32_t limit = kChosenGolfersMax;
  if (mode == kModeMatchPlay) limit = 2;
  // This line comes last so that it overrides the match play limit: a match over a network still
  // lets each machine choose only one golfer.
  if (mode == kModeTourEvent || mode == kModeDrivingRange || TurnOrder()) limit = 1;
  if (count >= limit) return 0;
  if (mode == kModeProAm) {
    // Pros and amateurs alternate: a pro at even rows, an amateur at odd ones.
    TreeListItem *probe = s.chosenList->AddItem(name, item->userData, nullptr);
    // The row is learnt by adding the golfer and taking it out again. With one golfer chosen the
    // probe lands in row 1, which is odd, so a pro is refused; with two it lands in row 2 and an
    // amateur is refused.
    const int32_t row = probe->row;
    s.chosenList->RemoveItem(probe);
    if ((row % 2 == 0) != IsRosterName(name)) return 0;
  }
  s.rosterList->Erase(0);
  item->SetEnabled(0);
  s.rosterList->selected_ = nullptr;
  s.rosterList->Draw(0);
  s.chosenList->Erase(0);
  TreeListItem *added = s.chosenList->AddItem(name, item->userData, nullptr);
  if (s.chosenList->Items() == added && !added->next) {
    gForceFirstGolferHuman = 1;
    PlayerGroup *group = gCurrentGame ? gCurrentGame->playerGroup : nullptr;
    GolfPlayer *first = group ? group->GetPlayer(0) : nullptr;
    if (first) {
      // The selected flag has to reach the profile file here, because ApplyGolferSelection below
      // resets the seat and loads a custom golfer from its file again. A flag set only in the
      // player would be lost.
      const bool read = !(first->record.flags & kGolferRoster) && gLoadGolferProfile(first, name, GameProfileKind()) == 0;
      first->record.flags |= kGolferSelected;
      if (read) gSaveGolferProfile(first);  // only a golfer that was read is written back
    }
  }
  s.chosenList->Draw(0);
  if (TurnOrder()) Call(gServices.setLocalPlayerName, name);
  ApplyGolferSelection(0);
  RefreshSlots(added);
  TraceStage("golfer added");
  Call(gServices.updateGolferSelectButtons);
  Redraw();
  return 0;
}

int32_t RemoveChosenGolfer() {
  GolferSelectState &s = *gGolferSelectState;
  if (!ConnectionAllows() || !s.chosenList) return 0;
  TreeListItem *item = s.chosenList->Selected();
  if (!item) return 0;
  const bool pro = IsRosterName(item->text);
  // The partner is looked up before anything is removed, since a removal shifts the rows. In
  // pro-am rows 0 and 1 form a pair and rows 2 and 3 another: removing the pro in row 2 also takes
  // row 3, and removing the amateur in row 1 also takes row 0.
  TreeListItem *partner =
      Mode() == kModeProAm ? s.chosenList->FindItem(pro ? item->row + 1 : item->row - 1) : nullptr;
  RemoveChosenRow(item);
  if (partner) RemoveChosenRow(partner);
  ApplyGolferSelection(0);
  RebuildSlots();
  Call(gServices.updateGolferSelectButtons);
  Redraw();
  return 0;
}

// Rebuilds the player group from the chosen rows, row n filling seat n. It does nothing without a
// game, a group or a screen state, so the screen can call it while closing.
void ApplyGolferSelection(int32_t) {
  if (!gCurrentGame || !gCurrentGame->playerGroup || !gGolferSelectState) return;
  PlayerGroup &group = *gCurrentGame->playerGroup;
  GolferSelectState &s = *gGolferSelectState;
  // All seats are reset first, so a seat without a row, or one whose golfer fails to load, stays
  // out of use instead of keeping its former golfer.
  for (int n = 0; n < kChosenGolfersMax; ++n) {
    if (GolfPlayer *p = group.GetPlayer(n)) {
      p->record.Reset();
      p->record.flags &= ~kGolferInUse;
    }
  }
  group.ResetOrder();
  for (int n = 0; n < kChosenGolfersMax && s.chosenList; ++n) {
    TreeListItem *item = s.chosenList->FindItem(n);
    GolfPlayer *player = group.GetPlayer(n);
    if (!item || !player) continue;
    const int32_t roster = RosterFileIndex(item->text);
    if (roster >= 0) {
      auto golfer = std::make_unique<GolferRecord>();
      // The golfer is created as played by a person, then created again with the stored flag if a
      // seat already carries its name. A pro just added has no stored seat yet and keeps the 1.
      CreateGolferFromRoster(static_cast<uint32_t>(roster), 1, golfer.get());
      for (const GolferSlot &slot : gChosenGolferSlots)
        if (strncasecmp(slot.name, item->Text(), sizeof slot.name) == 0)
          CreateGolferFromRoster(static_cast<uint32_t>(roster), static_cast<int>(slot.flag), golfer.get());
      player->InitFromGolfer(static_cast<uint32_t>(roster), golfer.get());
      continue;
    }
    int16_t error = 0;
    std::unique_ptr<GolfPlayer> loaded = LoadProfile(item->Text(), &error);
    if (loaded && error) {
      // The golfer's missing profiles are made afresh, then read once more.
      const int16_t made = gServices.createDefaultProfiles ? gServices.createDefaultProfiles(item->Text())
                                                           : CreateDefaultGolferProfiles(item->Text());
      if (made == 0) loaded = LoadProfile(item->Text(), &error);
    }
    if (!loaded || error) {
      ShowText(gGolferDiskErrStr, nullptr, nullptr);
      continue;
    }
    player->InitFromGolfer(loaded->record.golferIndex, &loaded->record);
  }
  // If the save reports an error the file is deleted, so that no incomplete last game stays
  // behind.
  if (gServices.saveGameToFile && gServices.saveGameToFile(kLastGameFile) != 0)
    Call(gServices.deleteGameFile, kLastGameFile);
}
