/*
 * Builds the in-round settings pop-up and carries out what the player picks in it by mouse or key.
 * The rows are chosen once from the game mode when the menu is created, and which of them are
 * greyed is worked out again at each opening. Opening suspends animations and closing resumes
 * them, and a picked row closes the menu before its action runs, except for the range lie row,
 * which brings up a second list instead. Dialogs and shot panels are reached through the function
 * pointers in gSettingsMenuSeams, so a missing one makes its action do nothing. Saving and
 * quitting run as chains of message boxes that put the timeout, animations and screen back when
 * the player declines.
 */
#include "hud/settings_menu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "audio/sound_service.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/modes/driving_range.h"
#include "game/records/saved_games.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/cursor.h"
#include "gfx/jw/shell_anim.h"
#include "hud/game_screen.h"
#include "hud/game_view.h"
#include "hud/hud_bar.h"
#include "hud/info/golfer_inset.h"
#include "hud/road_trace.h"
#include "hud/shot/swing_meter.h"
#include "hud/wind_panel.h"
#include "scene/anims/anim_list.h"
#include "scene/scene_services.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"
#include "sys/frame_due.h"
#include "sys/jw/jw_error.h"
#include "sys/pending.h"
#include "sys/util/util.h"
#include "ui/controls/message_box.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"

SettingsMenu *gSettingsMenu = nullptr;
SettingsMenuSeams gSettingsMenuSeams;

namespace {

constexpr const char *kSettingsArt = "settings.fsh";
// Indexed by Mode(), like the row heights below: mode 2 pairs aurora18 with rows of 22, so a
// changed font needs its row height changed too.
constexpr const char *kSettingsFonts[5] = {"aurora11.ffn", "aurora14.ffn", "aurora18.ffn", "aurora24.ffn",
                                           "aurora30.ffn"};
constexpr int32_t kSettingsRowHeight[5] = {14, 17, 22, 30, 40};
// Compared with the whole of swingType, not tested as a bit mask.
constexpr uint32_t kMouseSwing = 0x30000000;
constexpr uint32_t kTurnOrderIdleMs = 5000;
constexpr int32_t kSoundFadeTicks = 300;  // 3 s of the volume ramp
// Matches the low four bits of a ball's surfaceType only.
constexpr uint8_t kTeeLie = 6;

// Shared by the settings list and the range lie list; whichever is created first loads it, and the
// settings menu's destructor frees it.
JW_Handle gSettingsFont = 0;

// The font, row height and art tables are indexed with this, so an index outside them is pulled
// in: -1 gives 0 and 7 gives 4.
int32_t Mode() { return std::clamp<int32_t>(gDisplayModeIndex, 0, 4); }

void LoadSettingsFont() {
  // A handle already loaded is kept, even if the display mode has changed since; only the reset to
  // 0 in the destructor makes this load again.
  if (!gSettingsFont) FnpLoadFont(&gSettingsFont, &gFontsSpec, kSettingsFonts[Mode()], 0);
}

const char *Text(const char *name, int32_t index) {
  const char *text = LookupGameText(name, index);
  // A missing text becomes an empty one, so callers can format or show the result without a null
  // test.
  return text ? text : "";
}
const char *DialogText(int32_t index) { return Text("gGameDialogStrings", index); }

GameModeBase *Game() { return gCurrentGame; }
// 0 stands for no game and equals none of the mode numbers tested below, so entries tied to a mode
// stay out.
uint16_t GameMode() { return gCurrentGame ? gCurrentGame->GetGameMode(0) : 0; }
// True exactly for a network game; the idle closing, the ban on saving and the extra quit
// questions hang on it.
bool TurnOrder() { return gCurrentGame && gCurrentGame->IsNetworkGame(); }
bool LocalPlayer(const GolfPlayer *player) { return player && (player->record.flags & kGolferSelected); }
// With no game there is nobody to wait for, so the answer is yes.
bool Turn() { return !gCurrentGame || gCurrentGame->IsLocalPlayersTurn(); }
bool CalibrationUp() { return GameParts().calibrationUp && GameParts().calibrationUp(); }

// A seam that is not there is recorded and answers false.
template <class F, class... A>
bool Seam(F *f, const char *name, A... args) {
  if (!f) {
    NotBuiltYet(name);
    return false;
  }
  // A void function counts as true once called, while any other result is reduced to its truth
  // value. A false answer can therefore mean either a missing function or one that refused.
  if constexpr (std::is_same_v<decltype(f(args...)), void>) {
    f(args...);
    return true;
  } else {
    return static_cast<bool>(f(args...));
  }
}
// The member name is used twice, as the pointer to call and as the text to record when it is null.
#define SEAM(member, ...) Seam(gSettingsMenuSeams.member, #member __VA_OPT__(, ) __VA_ARGS__)

// The count put into the saved-games text in place of its one "%d", within
// the buffer.
void FormatCount(const char *format, int32_t count, char *out, size_t size) {
  const std::string text = format ? format : "";
  const size_t at = text.find("%d");
  // Only the first "%d" is replaced: in "Saved %d games" with 3, the mark is at 6, so "Saved ",
  // "3" and the text from 8 on are joined. The result is then printed through "%s", so any other
  // percent sign in the text stays plain text, and a long text is cut to the buffer.
  std::string made = at == std::string::npos ? text : text.substr(0, at) + std::to_string(count) + text.substr(at + 2);
  std::snprintf(out, size, "%s", made.c_str());
}

// The whole screen from the background page, every control of the current
// screen drawn again and the screen presented in full.
void RedrawWholeScreen() {
  // The background must come first, since it would wipe the controls if it were put back after
  // them.
  RestoreScreenRect(nullptr);
  if (gCurrentScreen) gCurrentScreen->DrawAll(0);
  PresentFullScreen();
}

void SetEntryEnabled(TreeListBox *list, int32_t entry, bool on) {
  // An entry that is not in the list is passed over; OpenMenu relies on this, as it walks every
  // entry number while the list holds only those of the current game.
  if (TreeListItem *item = list->FindItemByData(entry)) item->SetEnabled(on ? 1 : 0);
}

// ---- the lists' callbacks ---------------------------------------------------------------------

void OpenMenu(PopupMenuButton *button) {
  // The timeout is touched only when the current player is not local; CloseMenu makes the opposite
  // call under the same test, so the two conditions must stay alike.
  if (!LocalPlayer(gCurrentPlayer)) RestartTimeout(1);
  SetAnimationsSuspended(1);
  for (int32_t entry = 0; entry < kSettingsEntryCount; ++entry)
    SetEntryEnabled(button->list, entry, SettingsEntryEnabled(entry));
}

void CloseMenu(PopupMenuButton *) {
  // A range-lie list left open by the way the menu closed goes with it.
  if (gRangeLieMenu && (gRangeLieMenu->Flags() & kUiShown)) gRangeLieMenu->SetActive(0, 1);
  if (gCurrentGame && gCurrentGame->gameView) gCurrentGame->gameView->Present();
  RedrawHudOverlays(0);
  // The present put back the page kept under the HUD, which holds no aim:
  // the aim and its ribbon go over the finished frame, as a turn draws them.
  if (gAimTargetObject) gAimTargetObject->Draw(0);
  if (!LocalPlayer(gCurrentPlayer)) RestartTimeout(0);
  SetAnimationsSuspended(0);
}

// The player's record.tee doubles as the row number in the lie list; without a player the first
// row is used.
int32_t RangeLieRow() { return gCurrentPlayer ? gCurrentPlayer->record.tee : 0; }

void MarkItem(int32_t on, TreeListItem *item) {
  // Calls that take a mark away are ignored, so the lie list goes only when another row gets the
  // mark. The shown test keeps a repeated mark on the same row from opening the list again and
  // resetting its selection.
  if (!on || !item || !gRangeLieMenu) return;
  const bool shown = (gRangeLieMenu->Flags() & kUiShown) != 0;
  if (item->userData == kEntryRangeLie && !shown) {
    gRangeLieMenu->SetActive(1, 1);
    if (TreeListItem *lie = gRangeLieMenu->FindItem(RangeLieRow())) lie->Select();
    gRangeLieMenu->Erase(0);
    gRangeLieMenu->Draw(0);
  } else if (item->userData != kEntryRangeLie && shown) {
    gRangeLieMenu->SetActive(0, 1);
  }
}

// Null when there is no game or it is of another class, which is why each caller tests the result.
DrivingRangeGame *Range() { return dynamic_cast<DrivingRangeGame *>(gCurrentGame); }

int32_t RangeLieChosen(TreeListItem *item) {
  if (!item) return 0;
  // userData is the lie number, 0 to 10, stored when the list was built. The menu is still open at
  // this point, because ChooseEntry leaves it up for the range lie row, so it is closed here.
  if (DrivingRangeGame *range = Range()) range->SelectNextBall(static_cast<int32_t>(item->userData));
  if (gRangeLieMenu) gRangeLieMenu->SetActive(0, 1);
  if (gSettingsMenu) gSettingsMenu->SetPopupOpen(0, 1);
  ResetSettingsLook();
  return 1;
}

void ShowStandings() {
  GameModeBase *game = Game();
  // modeId is tested first because it is a separate value from the number GetGameMode returns, on
  // which the other two branches decide.
  if (game && game->modeId == 15)
    SEAM(showTeamCupBoards);
  else if (GameMode() == 6 || GameMode() == 7) {
    if (game) game->SetModeWord(1);
    SEAM(showRoundStandings, 8);
  } else {
    SEAM(showStandingsFromMenu);
  }
  RefreshGameScreen(1, 0, 0, 1);
}

void LeavePracticeHole() {
  if (gCurrentGame && gCurrentGame->gameView) gCurrentGame->gameView->RestoreSavedPage();
  SEAM(resetAggrSafeChoice);
  PostGolfMessage(kGolfSkipHole, 0);
  if (gHudBar) gHudBar->SetActive(0, 1);
  FadeOutAllSounds(kSoundFadeTicks);
}

int32_t ChooseEntry(TreeListItem *item) {
  if (!item) return 0;
  const int32_t entry = static_cast<int32_t>(item->userData);
  // The range lie row must leave the menu open, or its second list would go with it. For the other
  // rows the pop-up is closed and the button's look reset before a dialog can appear.
  if (entry != kEntryRangeLie) {
    auto *list = static_cast<PopupList *>(item->list);
    if (list && list->menuButton) list->menuButton->SetPopupOpen(0, 1);
    ResetSettingsLook();
  }
  switch (entry) {
    case kEntryScoreCard: ShowScoreScreenFromMenu(); break;
    case kEntryStandings: ShowStandings(); break;
    case kEntrySaveGame: SaveFromSettingsMenu(); break;
    case kEntryCamera:
      RestoreScreenRect(nullptr);
      TraceShotStage("camera settings", nullptr);
      // The aim is reset only when the dialog answers true; a missing dialog answers false and
      // leaves the aim alone.
      if (SEAM(runCameraDialog)) SEAM(aimToDefault);
      // Closed either way, the dialog put back the page kept under the HUD,
      // which holds no aim: its ribbon went where the dialog stood.
      RefreshGameScreen(1, 0, 0, 1);
      break;
    case kEntryGameOptions:
      TraceShotStage("game options", nullptr);
      RunGameOptionsFromMenu();
      break;
    case kEntryPlayOptions: {
      RestoreScreenRect(nullptr);
      TraceShotStage("play options", nullptr);
      // A new swing type stands the golfer at the ball differently: the
      // figure's pictures load again at the next update.
      const GolfPlayer *p = gCurrentPlayer;
      const uint32_t swing = p ? p->record.swingType : 0;
      SEAM(runPlayOptionsDialog);
      // The pointer is compared before the record is read again, so if another player became
      // current during the dialog, the old one is not touched and no reload is forced.
      if (gCurrentPlayer && gCurrentPlayer == p && p->record.swingType != swing && gGolferInsetPanel)
        gGolferInsetPanel->ForgetPlayers();
      break;
    }
    case kEntryPreferences: SEAM(runPreferencesDialog); break;
    case kEntryMouseCalibration: SEAM(openMouseCalibration); break;
    case kEntryGiveUpHole:
    case kEntryProAmGiveUp: SEAM(giveUpHole); break;
    case kEntryLeavePractice: LeavePracticeHole(); break;
    case kEntryRangeSettings:
      if (DrivingRangeGame *range = Range()) range->ApplyRangeSettings();
      break;
    case kEntryResetRange:
      if (DrivingRangeGame *range = Range()) range->ResetRange();
      break;
    case kEntrySwingSetting: SEAM(openSwingSetting); break;
    case kEntryQuit: QuitFromSettingsMenu(); break;
    default: break;  // 18 only closes; 11 acts when marked
  }
  JW_WaitForClick();
  return 1;
}

void CloseClubListByKey() { SEAM(closeClubList); }

}  // namespace

void CloseShotListsForMenu() {
  // The question functions are tested for null here instead of through SEAM, so a missing one
  // simply reads as "not open" and is not recorded.
  if (gSettingsMenuSeams.clubListOpen && gSettingsMenuSeams.clubListOpen()) SEAM(closeClubList);
  if (gSettingsMenuSeams.shotTypeListShown && gSettingsMenuSeams.shotTypeListShown()) SEAM(hideShotTypeList);
}

bool RunGameOptionsFromMenu() {
  // False covers both a missing dialog and one that answered no; the screen is refreshed only
  // after a yes.
  if (!SEAM(runGameOptionsDialog)) return false;
  RefreshGameScreen(1, 0, 0, 1);
  return true;
}

void ShowScoreScreenFromMenu() { SEAM(showScoreScreen, 0); }

// ---- the entries ----------------------------------------------------------------------------------

int32_t SettingsEntriesForGame(int32_t *entries, int32_t room) {
  // Entries are written in ascending number, which becomes the order of the rows. Those beyond
  // room are dropped without notice, and the count written is returned.
  GameModeBase *game = Game();
  const uint16_t m = GameMode();
  const bool range0 = game && game->IsRangeGame0(), range12 = game && (game->IsRangeGame1() || game->IsRangeGame2());
  auto present = [&](int32_t entry) {
    switch (entry) {
      case kEntryStandings:
        return m == 6 || m == 7 || m == 12 || m == 13 || m == 14 || (m == 2 && !TurnOrder()) ||
               (game && game->modeId == 15);
      // These numbers are never offered but keep their places, because an entry number is also the
      // index into gSettingsListStr.
      case 3: case 13: case 15: return false;
      case kEntryGiveUpHole: return m == 3 || m == 4 || m == 8 || m == 9 || m == 10;
      case kEntryLeavePractice: return m == 1;
      case kEntryRangeLie: return range0;
      case kEntryRangeSettings: return range12;
      case kEntryResetRange: return m == 11;
      case kEntryProAmGiveUp: return m == 14;
      // A new entry number shows up in every mode unless it gets a case above.
      default: return true;
    }
  };
  int32_t n = 0;
  for (int32_t entry = 0; entry < kSettingsEntryCount; ++entry)
    if (present(entry) && n < room) entries[n++] = entry;
  return n;
}

bool SettingsEntryEnabled(int32_t entry) {
  const GolfPlayer *player = gCurrentPlayer;
  const uint16_t m = GameMode();
  const bool local = LocalPlayer(player), turn = Turn();
  switch (entry) {
    case kEntryScoreCard: return m != 1 && m != 11;
    case kEntrySaveGame: return !TurnOrder() && m != 11;
    case kEntryCamera:
    case kEntryPlayOptions: return local && turn;
    case kEntryMouseCalibration: return player && player->record.swingType == kMouseSwing && turn && local;
    // The hole can be given up by a local player at turn. In modes 9 and 10 it is also allowed
    // when the current player is not local but the partner is; without the partnerOf function the
    // partner is null and the answer is no.
    case kEntryGiveUpHole: {
      if (!turn) return false;
      if (local) return true;
      if ((m != 9 && m != 10) || !gCurrentGame) return false;
      const uint16_t index = gCurrentGame->IndexOfPlayer(player);
      GolfPlayer *partner = gSettingsMenuSeams.partnerOf ? gSettingsMenuSeams.partnerOf(index) : nullptr;
      return LocalPlayer(partner);
    }
    case kEntryProAmGiveUp: return turn && local && player && !(player->record.flags & kGolferRoster);
    // Greyed for a computer golfer only; with no current player it stays available.
    case kEntrySwingSetting: return !player || player->record.level != kComputerGolferLevel;
    default: return true;
  }
}

// ---- saving and quitting --------------------------------------------------------------------------

void SaveFromSettingsMenu() {
  // After this null test there is no early return, so the redraw and the release of the timeout
  // and animations at the end are reached on every path. A new exit would have to do the same.
  GameModeBase *game = Game();
  if (!game) return;
  SetAnimationsSuspended(1);
  RestartTimeout(1);
  GolfPlayer *player = gCurrentPlayer;
  // Only the low four bits count, so a surfaceType of 0x16 is on the tee as well. The test is a
  // lambda because it is made again after the save.
  auto onTee = [&] { return player && (player->record.ballAnim.ball.surfaceType & 0x0F) == kTeeLie; };
  // NextToPlay near the end is the counterpart of this step, and it runs even when the save was
  // declined or failed.
  if (onTee() && game->playerGroup) game->playerGroup->SetOrderSlot(game->GetCurrentPlayerIndex());

  bool save = true, overwrite = false;
  // Only a game that already has a name raises the question: 0 overwrites, 1 cancels, and any
  // other answer saves to a new file. An unnamed game goes straight to a new file.
  if (game->saveName[0]) {
    const int32_t answer = ShowMessageBox(DialogText(2), 3, 0, nullptr, 0, nullptr);
    overwrite = answer == 0;
    save = answer != 1;
  }
  if (save) {
    uint16_t count = 0;
    const int16_t error = SaveGameToNewFile(game, &count, overwrite);
    if (error == 0) {
      // The profiles are written only once the game file itself has been saved without error.
      if (game->playerGroup) game->playerGroup->SaveProfiles();
      char text[256];
      // One saved game has a text of its own with no number to fill in; other counts go through
      // FormatCount.
      if (count == 1)
        std::snprintf(text, sizeof text, "%s", DialogText(3));
      else
        FormatCount(DialogText(4), count, text, sizeof text);
      ShowMessageBox(text, 1, 0, nullptr, 0, nullptr);
    } else if (error == JW_ERR_DISKFULL) {
      ShowMessageBox(DialogText(5), 1, 0, nullptr, 0, nullptr);
    } else {
      JW_ReportError(static_cast<JW_Error>(error), false);
    }
  }
  if (onTee() && game->playerGroup) game->playerGroup->NextToPlay();
  RedrawWholeScreen();
  RestartTimeout(0);
  SetAnimationsSuspended(0);
}

void QuitFromSettingsMenu() {
  GameModeBase *game = Game();
  if (!game) return;
  RestartTimeout(1);
  SetAnimationsSuspended(1);
  const uint16_t m = GameMode();
  const bool turnOrder = TurnOrder();
  // Each refusal below leaves through this, undoing the timeout and animation calls made above and
  // repainting where the message boxes stood.
  auto refuse = [&] {
    SetAnimationsSuspended(0);
    RestartTimeout(0);
    RedrawWholeScreen();
    JW_WaitForClick();
  };
  // In modes 6 and 7 a first question comes before the usual one: 0 ends the game by message and
  // skips the rest, 1 refuses, and any other answer goes on to the quit question.
  if (m == 6 || m == 7) {
    const int32_t answer = ShowMessageBox(gExitResumestr ? gExitResumestr : "", 3, 0, nullptr, 0, nullptr);
    if (answer == 0) {
      PostGolfMessage(kGolfEndGame, 1);
      return;
    }
    if (answer == 1) return refuse();
  }
  const char *question = DialogText(6);
  // The connection is asked about only in a network game of modes 6 and 7, and a missing function
  // leaves text 6 in place.
  if (turnOrder && (m == 6 || m == 7) && SEAM(internetPlayerConnected)) question = DialogText(9);
  // -1 means not yet answered. The special question for a network game in mode 7 settles it with
  // 0, 1 or 2; any other answer leaves -1, and the general question follows.
  int32_t confirmed = -1;
  if (turnOrder && m == 7) {
    const int32_t answer = ShowMessageBox(gNESKEndTournStr ? gNESKEndTournStr : "", 4, 0, nullptr, 0, nullptr);
    if (answer == 0) confirmed = 1;
    else if (answer == 1 || answer == 2) confirmed = 0;
  }
  if (confirmed < 0) {
    const int32_t answer = ShowMessageBox(question, 4, 0, nullptr, 0, nullptr);
    // Unlike the question above, this one always settles the matter: anything but 1 or 2 counts as
    // yes.
    confirmed = answer == 1 || answer == 2 ? 0 : 1;
  }
  if (!confirmed) return refuse();

  // A network game is not written to the last-game file, and neither is a highlight playback,
  // which would otherwise replace the game kept there.
  if (turnOrder) {
    PostGolfMessage(kGolfDiscardCheckpoint, 0);
  } else if (!game->highlightPlayback) {
    // The last game is kept for the next start; a save that fails leaves
    // no half-written or stale file behind.
    if (SaveGameToFile(&gProgramFolderSpec, gLastGameFileName) != 0)
      JW_DeleteFile(&gProgramFolderSpec, gLastGameFileName);
  }
  game->gameAborted = 1;
  game->modalDialog = 0;
  FadeOutAllSounds(kSoundFadeTicks);
  PostGolfMessage(kGolfQuitGame, 0);
  SetAnimationsSuspended(0);
  StartTimeout(nullptr, 0);
  JW_WaitForClick();
}

// ---- the look -------------------------------------------------------------------------------------

void ResetSettingsLook() {
  // Done before the menu is looked up, so the lie list is closed even when there is no settings
  // menu.
  if (gRangeLieMenu) gRangeLieMenu->SetActive(0, 1);
  SettingsMenu *menu = gSettingsMenu;
  if (!menu) return;
  if (menu->artLoaded) {
    // The pointers are compared, not the letters. If the help on screen belongs to this button, it
    // is taken down before its text is exchanged.
    if (gOpenSettings && menu->helpText_ != gOpenSettings) {
      if (PopupHelpOwner() == menu) HidePopupHelp();
      menu->helpText_ = gOpenSettings;
    }
    // Disabled and normal share picture 1, so the button looks the same in both states; focus uses
    // 2 and pressed 3.
    menu->SetDisabledArtShape(&menu->art, menu->artX, menu->artY, 0, 0, 1);
    menu->SetNormalArtShape(&menu->art, menu->artX, menu->artY, 0, 0, 1);
    menu->SetFocusArtShape(&menu->art, menu->artX, menu->artY, 0, 0, 2);
    menu->SetPressedArtShape(&menu->art, menu->artX, menu->artY, 0, 0, 3);
  }
  menu->Redraw();
}

// ---- SettingsList ---------------------------------------------------------------------------------

void SettingsList::SetShown(int32_t on, int32_t redraw) {
  PopupList::SetShown(on, redraw);
  // The wind panel and the hole map give way while the list is up and return when it is hidden.
  if (gWindPanel) gWindPanel->Show(on ? 0 : 1);
  if (gHoleMap) gHoleMap->SetEnabled(on ? 0 : 1, 0);
}

// ---- SettingsMenu ---------------------------------------------------------------------------------

SettingsMenu::SettingsMenu(int32_t x, int32_t y, JW_Handle font, int32_t listX, int32_t listY, int32_t listRows,
                           uint32_t listStyle, UiScreen *owner, uint16_t hotkey, uint32_t ignored, uint16_t id,
                           uint16_t listKind, uint32_t flags)
    : PopupMenuButton(font, listX, listY, listRows, listStyle, owner, hotkey, ignored, id, listKind, flags),
      artX(x),
      artY(y) {
  // When the art fails to load the button goes on without pictures; artLoaded keeps the later code
  // from using or unloading it.
  if (art.Load(&gInterfaceArtSpec[Mode()], kSettingsArt, 0) == kShapeFileOk) {
    artLoaded = true;
    if (gOpenSettings && helpText_ != gOpenSettings) {
      if (PopupHelpOwner() == this) HidePopupHelp();
      helpText_ = gOpenSettings;
    }
    helpStyle_ = kHelpStatusLine;
    SetDisabledArtShape(&art, x, y, 0, 0, 1);
    SetNormalArtShape(&art, x, y, 0, 0, 1);
    SetFocusArtShape(&art, x, y, 0, 0, 2);
    SetPressedArtShape(&art, x, y, 0, 0, 3);
  }
  // The list is exchanged for a SettingsList so that showing it also switches the wind panel and
  // the hole map.
  if (Valid())
    ReplaceList(new (std::nothrow)
                    SettingsList(listX, listY, listRows, font, owner, listStyle, hotkey, id, listKind, 0));
}

SettingsMenu::~SettingsMenu() {
  // A menu that failed to build was never stored in the global, so destroying it must not clear a
  // pointer to another one.
  if (gSettingsMenu == this) gSettingsMenu = nullptr;
  FnpFreeFont(&gSettingsFont);
  // The zero is what lets LoadSettingsFont load the font again for the next menu.
  gSettingsFont = 0;
  // The state images refer to the art: they go before it.
  for (ShellAnim **a : {&disabledArt_, &normalArt_, &focusArt_, &pressedArt_}) {
    // The base class destructor still runs after this one, so the pointers are cleared to leave it
    // nothing already deleted.
    delete *a;
    *a = nullptr;
  }
  if (artLoaded) art.Unload();
}

bool SettingsMenu::IsUsable() {
  return (flags_ & kUiShown) && gHudBar && gHudBar->value_ != 0 && gHudInputEnabled;
}

int32_t SettingsMenu::OnMouseDown(int32_t x, int32_t y, uint32_t buttons) {
  if (!ShownAndEnabled()) return 0;
  // Cleared at each press and set only when that press, falling outside both lists, closed the
  // menu.
  closedByPress = 0;
  if (ListTakesInput() && list->OnMouseDown(x, y, buttons)) return 1;
  if (!IsOpen()) return 0;
  // A press the lie list takes is not a press outside, so the menu must stay open.
  if (gRangeLieMenu && gRangeLieMenu->OnMouseDown(x, y, buttons)) return 0;
  SetPopupOpen(0, 0);
  closedByPress = 1;
  return 1;
}

int32_t SettingsMenu::OnMouseUp(int32_t x, int32_t y, uint32_t buttons) {
  if (!ShownAndEnabled()) return 0;
  if (ListTakesInput()) {
    if (const int32_t took = list->OnMouseUp(x, y, buttons)) {
      // A release the list accepts ends the visit: the menu closes and the list's answer is passed
      // on.
      SetPopupOpen(0, 0);
      return took;
    }
  }
  if (!IsOpen()) return 0;
  if (gRangeLieMenu && gRangeLieMenu->OnMouseDown(x, y, buttons)) return 0;
  SetPopupOpen(0, 0);
  return 1;
}

int32_t SettingsMenu::OnKeyDown(uint32_t key) {
  if (!IsUsable() || CalibrationUp()) return 0;
  // Letters are folded to capitals for the switch, so 'i' acts as 'I'. The key as it came is what
  // the hole information and the base class receive.
  const uint32_t k = key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key;
  auto closeForPanel = [&] {
    if (!IsOpen()) return;
    SetPopupOpen(0, 0);
    ResetSettingsLook();
    if (gAimTargetObject) {
      gAimTargetObject->Erase(0);
      gAimTargetObject->Draw(0);
    }
  };
  // The shot bar's pop-up, the shot-type list, is what these keys put away
  // and S brings up; the bar itself (the club, its yards, the arrows and the
  // shot type's caption) stays: hidden, nothing but S would bring it back,
  // and the round went on without it.
  const bool shotTypeListShown = gSettingsMenuSeams.shotTypeListShown && gSettingsMenuSeams.shotTypeListShown();
  auto hideShotTypeList = [&] {
    if (shotTypeListShown) SEAM(hideShotTypeList);
  };
  // Like the shot-type state above, this is read before the switch, so C and S toggle by how the
  // lists stood when the key was pressed.
  const bool clubListOpen = gSettingsMenuSeams.clubListOpen && gSettingsMenuSeams.clubListOpen();
  switch (k) {
    // Escape asks to quit even while the menu is open; it does not merely close it.
    case kUiKeyEscape:
      QuitFromSettingsMenu();
      return 1;
    case 'I':
      if (clubListOpen) CloseClubListByKey();
      hideShotTypeList();
      SetPopupOpen(IsOpen() ? 0 : 1, 1);
      return 1;
    case 'C':
      closeForPanel();
      hideShotTypeList();
      if (clubListOpen)
        SEAM(closeClubList);
      else
        SEAM(openClubList);
      return 1;
    case 'S':
      closeForPanel();
      if (clubListOpen) SEAM(closeClubList);
      if (shotTypeListShown)
        SEAM(hideShotTypeList);
      else
        SEAM(openShotTypeList);
      return 1;
    case 'A':
      SEAM(pressAggrSafe, 1);
      return 1;
    case 'Z':
      SEAM(pressAggrSafe, 0);
      return 1;
    case 'P':
      SEAM(holeInfoKey, key);
      return 1;
    default: break;
  }
  const bool rangeShown = gRangeLieMenu && (gRangeLieMenu->Flags() & kUiShown);
  // Left moves the focus into the lie list, starting from the player's present lie. The key is
  // used up even when that list is not showing.
  if (k == kUiKeyLeft && IsOpen()) {
    if (rangeShown) {
      if (TreeListItem *lie = gRangeLieMenu->FindItem(RangeLieRow())) lie->Select();
      list->SetFocus(0);
      gRangeLieMenu->SetFocus(1);
      gRangeLieMenu->Redraw();
    }
    return 1;
  }
  // Right hands the focus back to the main list and clears the lie selection, so only one list
  // shows a chosen row.
  if (k == kUiKeyRight && IsOpen()) {
    if (gRangeLieMenu) {
      gRangeLieMenu->selected_ = nullptr;
      gRangeLieMenu->SetFocus(0);
      list->SetFocus(1);
      gRangeLieMenu->Redraw();
    }
    return 1;
  }
  // Keys that went to the lie list leave its selection alone: clearing it
  // after every arrow would leave Enter nothing to choose.
  const bool lieListKey = rangeShown && gRangeLieMenu->HasFocus();
  const int32_t took = PopupMenuButton::OnKeyDown(key);
  if (lieListKey && IsOpen()) return took;
  // Read after the base class has handled the key, since an arrow may have moved the selection.
  // The lie list then follows it: shown without a selection on the range lie row, hidden on any
  // other.
  const TreeListItem *selected = list ? list->Selected() : nullptr;
  if (IsOpen() && selected && selected->userData == kEntryRangeLie && gRangeLieMenu) {
    gRangeLieMenu->SetActive(1, 1);
    gRangeLieMenu->selected_ = nullptr;
    gRangeLieMenu->Redraw();
  } else if (gRangeLieMenu && (gRangeLieMenu->Flags() & kUiShown)) {
    gRangeLieMenu->SetActive(0, 1);
  }
  return took;
}

int32_t SettingsMenu::Update() {
  // Only a network game closes an idle menu: with the last input at tick 10000, it closes at the
  // first update from 15000 on.
  if (TurnOrder() && IsOpen() && gFrameTick - gLastInputTick >= kTurnOrderIdleMs) {
    SetPopupOpen(0, 0);
  } else if (IsUsable()) {
    // Announces the moment the idle time runs out, so that a frame is due then.
    if (TurnOrder() && IsOpen()) FrameDueAt(gLastInputTick + kTurnOrderIdleMs);
    PopupMenuButton::Update();
  }
  return 1;
}

// ---- building -------------------------------------------------------------------------------------

namespace {

int32_t ListY(int32_t lastY) {
  // The band is cut to a whole number before it is scaled: for lastY 479 it is 23, and 479 less
  // 34.5 gives 444.
  const int32_t band = static_cast<int32_t>(0.05 * lastY);
  return static_cast<int32_t>(lastY - 1.5 * band);
}

}  // namespace

int32_t CreateRangeLieMenu(HudBar *bar, int32_t lastX, int32_t lastY) {
  LoadSettingsFont();
  // The lie list starts at 22% of the width and the settings list at 2%, so for lastX 639 they
  // stand at 140 and 12.
  auto *menu = new (std::nothrow) PopupList(static_cast<int32_t>(0.22 * lastX), ListY(lastY), 255, gSettingsFont,
                                            bar ? &bar->Children() : nullptr, kListBottomAnchored | kListNoScrollBar,
                                            0, 0, 0, 0);
  if (!menu) return 0;
  menu->SetRowHeight(kSettingsRowHeight[Mode()]);
  menu->SetActive(0, 0);
  // The lie number is both the row's position and its userData. RangeLieRow finds by position and
  // RangeLieChosen reads userData, so the two must stay equal; a missing text still gets its row
  // for that reason.
  for (int32_t lie = 0; lie < 11; ++lie) {
    menu->AddItem(gRangeLieListStr[lie] ? gRangeLieListStr[lie] : "", lie, nullptr);
    if (TreeListItem *item = menu->FindItemByData(lie)) item->SetEnabled(1);
  }
  menu->SetListAction(RangeLieChosen);
  gRangeLieMenu = menu;
  return 1;
}

int32_t CreateSettingsMenu(HudBar *bar, int32_t lastX, int32_t lastY) {
  LoadSettingsFont();
  auto *menu = new (std::nothrow) SettingsMenu(lastX, lastY, gSettingsFont, static_cast<int32_t>(0.02 * lastX),
                                               ListY(lastY), 255, kListBottomAnchored | kListNoScrollBar,
                                               bar ? &bar->Children() : nullptr, 0, 0, 0, kUiKindPopupMenuButton,
                                               kUiEnabled | kUiShown);
  // The global is set only after this test, so a failed build leaves it as it was. Deleting a null
  // pointer does nothing.
  if (!menu || !menu->Valid()) {
    delete menu;
    return 0;
  }
  gSettingsMenu = menu;
  menu->list->SetRowHeight(kSettingsRowHeight[Mode()]);
  menu->SetAction(NullClickHandler);
  // The button starts inactive while the attract demo runs.
  menu->SetActive(GolfFlowCall(FlowCall::kAttractDemoRunning) ? 0 : 1, 0);
  // There is room for every entry number, so the limit in SettingsEntriesForGame is not reached
  // here.
  int32_t entries[kSettingsEntryCount];
  const int32_t n = SettingsEntriesForGame(entries, kSettingsEntryCount);
  for (int32_t i = 0; i < n; ++i) {
    const char *text = gSettingsListStr[entries[i]];
    menu->AddItem(text ? text : "", entries[i]);
  }
  menu->SetItemAction(ChooseEntry);
  menu->SetOpenCallback(OpenMenu);
  menu->SetCloseCallback(CloseMenu);
  // Set on the list itself, not the button, so a list put in later would need it again.
  menu->list->markCallback_ = MarkItem;
  return 1;
}

void RedrawSettingsStrip(int32_t toFront) {
  if (gSettingsMenu && gSettingsMenu->IsOpen()) gSettingsMenu->list->Draw(toFront);
}
