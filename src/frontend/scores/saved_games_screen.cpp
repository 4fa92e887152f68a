/*
 * Lists the saved games that can be resumed, previews the selected one with its scorecard and
 * facts, and resumes or deletes it. OpenSavedGamesScreen moves the running game from gCurrentGame
 * to gHeldGame; from then on gCurrentGame is the game loaded for the selected row, and the drawing
 * code reads it there. A row's userData is its file's position in the folder, counted from 1, so
 * the list is rebuilt after a deletion. TeeOffSavedGame keeps the loaded game and drops the held
 * one; otherwise the browser's destructor brings the held one back, taking a preview that is still
 * open as the sign to do so.
 */
#include "frontend/scores/saved_games_screen.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "audio/ambience.h"
#include "course/course_catalogue.h"
#include "course/course_graphics.h"
#include "frontend/frontend_seams.h"
#include "frontend/game_launch.h"
#include "frontend/main_menu.h"
#include "frontend/pregame_seams.h"
#include "frontend/scores/highlights_screen.h"
#include "frontend/scores/score_screen.h"
#include "game/flow/current_game.h"
#include "game/flow/player_group.h"
#include "game/mode_factory.h"
#include "game/records/saved_games.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/cursor.h"
#include "gfx/jw/jw_graphics.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_error.h"
#include "sys/trace_stage.h"
#include "ui/controls/message_box.h"
#include "ui/dialog.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"

JW_FileSpec gSavedGamesFolder = {};
SaveGameBrowser *gSaveGameBrowser = nullptr;
TreeListBox *gSavedGameList = nullptr;
ScoreScreen *gSavedGamePreview = nullptr;
// Owns the player's running game while the browser is open. Null then means that no game was
// running.
GameModeBase *gHeldGame = nullptr;

namespace {

constexpr uint32_t kBlue = 0xFF00308F, kGrey = 0xFF5B5B5B, kLightGrey = 0xFF9E9E9E, kRed = 0xFFD40139,
                   kDarkRed = 0xFF6C000E, kBlack = 0xFF000000;
constexpr uint16_t kPracticeMode = 1, kTournamentMode = 2, kScheduledMode = 12, kTourMode = 13, kProAmMode = 14;
constexpr JW_Rect kFactsBox = {307, 513, 790, 590};

const char *Or(const char *text, const char *fallback) { return text && *text ? text : fallback; }

// A ", " at the end of the text goes.
void DropTrailingSeparator(char *out) {
  // "Calm, " becomes "Calm": ending the string at the comma takes the space with it. Text of any
  // other ending is left alone.
  const size_t n = std::strlen(out);
  if (n >= 2 && out[n - 2] == ',' && out[n - 1] == ' ') out[n - 2] = '\0';
}

// Appends printf-formatted text, cut at the buffer's end.
[[gnu::format(printf, 3, 4)]] void Append(char *out, size_t size, const char *format, ...) {
  const size_t used = std::strlen(out);
  // `out` must already be terminated, since its length is measured on each call. With 9 characters
  // in a buffer of 10 there is no room left, and returning here also keeps size - used from
  // wrapping round.
  if (used + 1 >= size) return;
  va_list args;
  va_start(args, format);
  std::vsnprintf(out + used, size - used, format, args);
  va_end(args);
}

// A fixed text field as a terminated string.
template <size_t N>
std::string Field(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

std::string CutAtCaret(std::string text) {
  if (const size_t caret = text.find('^'); caret != std::string::npos) text.resize(caret);
  return text;
}

// The pointer is cleared with the game, so calling this twice in a row is harmless and later null
// checks hold.
void DeleteCurrentGame() {
  delete gCurrentGame;
  gCurrentGame = nullptr;
}

// The game of the folder's ordinal-th file made current; false, with no
// game current, when it does not load or has nobody on the tee to play on.
bool LoadGameFile(int32_t ordinal) {
  char name[260];
  // gCurrentGame is not touched on this path; callers delete the current game beforehand, so none
  // is current afterwards.
  if (JW_GetIndexedFile(&gSavedGamesFolder, name, sizeof name, ordinal) != 0) return false;
  // A file can load and still be useless here: without a player on the tee the fresh game is
  // deleted like one that failed.
  if (FrontEnd().loadGameFromFile(&gSavedGamesFolder, name, 0) == 0 && HasPlayerOnTee(gCurrentGame)) return true;
  DeleteCurrentGame();
  return false;
}

// Any file counts, including one that cannot be loaded, so this can be true while the list has no
// rows.
bool FolderHasFiles() {
  char name[260];
  return JW_GetIndexedFile(&gSavedGamesFolder, name, sizeof name, 1) == 0;
}

// The held game made current again (a practice game when none was held),
// its course's names reloaded.
void BringBackHeldGame() {
  // The game current at this point is a preview and goes first; the held one then takes its place.
  DeleteCurrentGame();
  if (!gHeldGame) {
    CreateGameForMode(kPracticeMode);
    // CreateGameForMode leaves its game in gCurrentGame. Passing it through gHeldGame lets the
    // lines below serve both cases, and a failed creation ends with no current game.
    gHeldGame = gCurrentGame;
  }
  gCurrentGame = gHeldGame;
  gHeldGame = nullptr;
  if (gCurrentGame) gCurrentGame->courseSelection.LoadCourseNames(gCurrentGame->courseSelection.courseIndex);
}

void ClosePreview() {
  ScoreScreen *preview = gSavedGamePreview;
  if (!preview) return;
  // Cleared before the panel closes, so a redraw on the way does not reach a panel that is being
  // deleted.
  gSavedGamePreview = nullptr;
  // The panel never ran as a dialog: the browser stays the current screen.
  UiScreen *current = gCurrentScreen;
  preview->EndDialog(1);
  preview->previousScreen_ = current;
  preview->SetRedrawParentOnClose(0);
  delete preview;
  // Set once more after the delete, so the browser stays current whatever closing the panel did to
  // this pointer.
  gCurrentScreen = current;
}

// Two answers need two actions: the small message counts them by their
// difference.
void NoAction(int32_t) {}
void NoOtherAction(int32_t) {}

void Redraw(GenericControl *control) {
  if (control) control->Draw(0);
}

}  // namespace

// Works on gCurrentGame, so callers run it after LoadGameFile has returned true.
void LoadPreviewScorecard() {
  if (!gCurrentGame) return;
  GetCourseVideoSpec();
  CourseLoadContext context{};
  LoadScorecardFile(&gCourseSpec, &context);
}

// Writes the local date in the language's order: 5 March 2004 is "3/5/2004" for languages 0, 1 and
// 7 and "5/3/2004" for the others. Where no date can be made, `out` stays empty and the caller
// leaves it out.
void FormatSaveDate(uint32_t saveTime, int32_t language, char *out, size_t size) {
  if (!out || size == 0) return;
  out[0] = '\0';
  const std::time_t t = static_cast<std::time_t>(saveTime);
  std::tm local{};
  if (!localtime_r(&t, &local)) return;
  // tm counts months from 0 and years from 1900, so 2 and 104 stand for March 2004.
  const int day = local.tm_mday, month = local.tm_mon + 1, year = local.tm_year + 1900;
  if (year < 1000 || year > 9999) return;
  if (language == 0 || language == 1 || language == 7)
    std::snprintf(out, size, "%d/%d/%4d", month, day, year);
  else
    std::snprintf(out, size, "%d/%d/%4d", day, month, year);
}

// Describes gCurrentGame in up to two lines, the second for ground that is not normal. Pieces are
// appended with their ", " behind them, and the surplus separator is removed where a line ends.
void FormatSavedGameFacts(char *out, size_t size) {
  if (!out || size == 0) return;
  out[0] = '\0';
  GameModeBase *game = gCurrentGame;
  if (!game) return;
  const CourseSelection &cs = game->courseSelection;
  const uint16_t mode = game->GetGameMode(0);
  Append(out, size, "%s", mode < std::size(gSavedModeNames) ? Or(gSavedModeNames[mode], "") : "");
  char piece[700];
  const std::string course = Field(cs.courseText3);
  // These two modes put the name from the course descriptor before "at"; the others go straight
  // from the mode's name to the course.
  if (mode == kScheduledMode || mode == kProAmMode)
    std::snprintf(piece, sizeof piece, " %s %s %s ", Field(cs.courseDescriptor.name).c_str(), Or(gAtStr, "at"),
                  course.c_str());
  else
    std::snprintf(piece, sizeof piece, " %s %s", Or(gAtStr, "at"), course.c_str());
  // The cut is made on this piece alone, before the separator is added, so " at Links^North" gives
  // " at Links" and the text after it is kept.
  Append(out, size, "%s", CutAtCaret(piece).c_str());
  Append(out, size, ", ");
  // The round is shown for these four modes only. It is stored from 0, so currentRound 0 with a
  // roundCount of 4 reads "Round 1 of 4".
  if (mode == kTournamentMode || mode == kScheduledMode || mode == kTourMode || mode == kProAmMode)
    Append(out, size, "%s %d of %d, ", Or(gRoundsStr, "Round"), cs.currentRound + 1, static_cast<int>(cs.roundCount));
  Append(out, size, "%s %d, ", Or(gHoleCapStr, "Hole"), cs.currentHole + 1);
  char date[32];
  FormatSaveDate(game->saveTime, gLanguageId, date, sizeof date);
  if (date[0]) Append(out, size, "%s", date);
  Append(out, size, ", ");
  const GolfPlayer *p = game->playerGroup ? game->playerGroup->GetPlayer(0) : nullptr;
  if (p) {
    const GolferRecord &r = p->record;
    // Language 2 puts the word for wind before its adjectives, the others after them. Wind 2 with
    // gusts 1 gives "Strong gusting wind, " normally and "wind Strong gusting " here, whose last
    // space is then exchanged for ", ".
    const bool french = gLanguageId == 2;
    const bool wind = r.windSetting != 0;
    if (french && wind) Append(out, size, "%s ", Or(gWindWindStr, "wind"));
    if (r.windSetting == 1) Append(out, size, "%s ", Or(gBreezyWindStr, "Breezy"));
    if (r.windSetting == 2) Append(out, size, "%s ", Or(gStrongWindStr, "Strong"));
    // Calm stands alone: with windSetting 0 neither the gusts nor the word for wind are added,
    // whatever gustSetting says.
    if (r.windSetting == 0) Append(out, size, "%s, ", Or(gCalmWindStr, "Calm"));
    if (wind && r.gustSetting == 1) Append(out, size, "%s ", Or(gGustingWindStr, "gusting"));
    if (!french && wind) Append(out, size, "%s, ", Or(gWindWindStr, "wind"));
    if (french && wind) {
      // The wind word led: the last word still wants its separator.
      size_t n = std::strlen(out);
      if (n > 0 && out[n - 1] == ' ') out[n - 1] = '\0';
      Append(out, size, ", ");
    }
    // The weather ends its line: its separator goes with it.
    DropTrailingSeparator(out);
    Append(out, size, "\n");
    // The middle value 1 for fairways and greens, like 0 for the lie, is normal and prints
    // nothing, so all of these lines can be passed over.
    if (r.fairwaySetting == 0) Append(out, size, "%s, ", Or(gDryFairwaysStr, "Dry fairways"));
    if (r.fairwaySetting == 2) Append(out, size, "%s, ", Or(gDampFairwaysStr, "Damp fairways"));
    if (r.lieSetting == 1) Append(out, size, "%s, ", Or(gHeavyRoughStr, "Heavy rough"));
    if (r.greenSetting == 0) Append(out, size, "%s, ", Or(gFastGreensStr, "Fast greens"));
    if (r.greenSetting == 2) Append(out, size, "%s, ", Or(gSlowGreensStr, "Slow greens"));
  }
  // Normal ground adds nothing: the line break goes, then the separator
  // before it.
  const size_t n = std::strlen(out);
  if (n > 0 && out[n - 1] == '\n') out[n - 1] = '\0';
  // Also tidies the other endings: the ", " after the last ground word, and the one after the date
  // when there is no player to describe.
  DropTrailingSeparator(out);
}

// ---- the screen ------------------------------------------------------------------------

SaveGameBrowser::SaveGameBrowser() : ZelMenu("saveback.dct", nullptr, 0, 0, MainArchive(), 0, 0) {
  gSaveGameBrowser = this;
  helpAnchorX_ = 525;
  CopyBackgroundToPage();
  constexpr MenuColours kTitle = {kBlue, kLightGrey, kRed, kBlue};
  constexpr MenuColours kLabel = {kGrey, kGrey, kRed, kGrey};
  constexpr MenuColours kButton = {kBlue, kGrey, kRed, kRed};
  constexpr MenuColours kList = {kBlue, kGrey, kRed, kDarkRed};
  AddMainMenuHotspot(this);
  auto *list = new (std::nothrow) TreeListBox(162, 518, 4, SizeFont(kFont12), this, 0x1A0, 0, 0, kUiKindListBox,
                                              kUiEnabled | kUiShown, kStyleOwnItemText, 0);
  if (list && AddControl(list) != 0) {
    delete list;
    list = nullptr;
  }
  if (list) {
    list->SetColours(kList.normal, kList.disabled, kList.focused, kList.pressed);
    list->SetWidth(100);  // the rows' text column
    list->SetRowHeight(16);
    list->activateOnArrows_ = 1;
    list->SetListAction(OnSavedGameSelected);
    list->ReleaseSound();
    list->clickSound_ = GetMenuSound(0);
    SetControlHelp(list, gSavedGamesListStr, -1, -1);
  }
  // The rows are not filled here: OpenSavedGamesScreen does that once the preview exists and the
  // browser is the current screen.
  gSavedGameList = list;
  if (PushButton *b = AddMenuText(this, 325, 543, gDeleteStr, kFont20, kFnpLeft,
                                  {kBlue, kLightGrey, kRed, kBlue}, DeleteSavedGame, gSavedGameDeleteHelp))
    b->shadowColour_ = 0;
  AddMenuText(this, 775, 75, gSavedGamesStr, kFont45, kFnpRight, kTitle, nullptr, nullptr);
  if (PushButton *b = AddMenuText(this, 775, 152, gStrSelectSaved, kFont18, kFnpRight, kLabel, nullptr, nullptr)) {
    b->shadowColour_ = 0;
    b->ReleaseSound();
    b->clickSound_ = GetMenuSound(0);
  }
  AddMenuText(this, 12, 555, gCancelStr, kFont26, kFnpLeft, kButton, OpenMainMenu, gCancelHelp);
  AddMenuText(this, 780, 555, gStrTeeOff, kFont26, kFnpRight, kButton, TeeOffSavedGame, gTeeOffHelp);
  if (PushButton *b = AddMenuText(this, 500, 543, gHighlightsStr, kFont20, kFnpLeft, {kBlue, kGrey, kRed, kBlue},
                                  OpenHighlightsScreen, gHighlightsHelp))
    b->shadowColour_ = 0;
  leftRightNav_ = 1;
}

SaveGameBrowser::~SaveGameBrowser() {
  // Comes first because the preview was built with this browser as its parent and has to be closed
  // while the browser still exists.
  RestoreHeldGame();
  if (gSaveGameBrowser == this) gSaveGameBrowser = nullptr;
  gSavedGameList = nullptr;
}

int32_t SaveGameBrowser::OnKeyDown(uint32_t key) {
  if (ZelMenu::OnKeyDown(key)) return 1;
  if (key == kUiKeyEscape) {
    // Going to the main menu can delete this browser, so no member may be touched afterwards.
    OpenMainMenu(nullptr);
    return 1;
  }
  return 0;
}

// Goes straight to UiScreen and so passes over whatever ZelMenu does in its own DrawAll.
void SaveGameBrowser::DrawAll(int32_t present) { UiScreen::DrawAll(present); }

// Tabbing into the list selects its topmost visible row and loads that game, just as choosing the
// row would.
void SaveGameBrowser::MoveFocus(uint32_t key) {
  ZelMenu::MoveFocus(key);
  if (key != kUiKeyTab || !gSavedGameList) return;
  if (gSavedGameList->HasFocus())
    if (TreeListItem *top = gSavedGameList->FindItem(gSavedGameList->topRow_)) {
      top->Select();
      OnSavedGameSelected(top);
    }
  // Asked again because OnSavedGameSelected can resume the game, which deletes the browser and
  // clears this pointer.
  if (!gSavedGameList) return;
  gSavedGameList->Erase(0);
  gSavedGameList->Draw(0);
}

// The order is the reverse of the highlights screen: scorecard and facts are drawn first and the
// menu's controls over them.
void SaveGameBrowser::Show(int32_t) {
  if (gSavedGamePreview) gSavedGamePreview->Show(0);
  if (gSavedGameList && gSavedGameList->Selected()) DrawSavedGameInfo(gSavedGameList->Selected());
  ZelMenu::Show(0);
}

void SaveGameBrowser::Hide(int32_t) {
  JW_Rect above = gScreenRect;
  // The lowest 8 pixel rows are left out. On a screen 600 high the area ends at 592, which still
  // takes in kFactsBox with its bottom at 590.
  above.bottom = gScreenHeight - 8;
  JW_CopyWorldRect(&gPageWorlds[gWorkPage], &above, &gPageWorlds[gBackgroundPage], &above);
  JW_AddDirtyRect(&above);
}

int32_t OpenSavedGamesScreen(GenericControl *) {
  if (gCurrentGame && gCurrentGame->IsNetworkGame() && !PreGame().confirmQuitNetGame()) return 0;
  // Tested before anything is closed. LeaveHighlights relies on this fallback being rare and looks
  // for files itself first.
  if (GetSavedGamesFolder(&gSavedGamesFolder) != 0 || !FolderHasFiles()) {
    ShowModalMessage(Or(gNoSavedGames, "There are no saved games."), NoAction, NoAction, nullptr);
    return OpenHighlightsScreen(nullptr);
  }
  JW_ShowCursor();
  PreGame().leaveNetClubhouse(0);
  // Must come before the game is held: the destructor of a highlights screen replaces gCurrentGame
  // with the restored last game, and that is the one to set aside.
  delete gCurrentScreen;
  gCurrentScreen = nullptr;
  gHeldGame = gCurrentGame;
  // Without this, the DeleteCurrentGame calls made while filling the list would destroy the held
  // game.
  gCurrentGame = nullptr;
  auto *browser = new (std::nothrow) SaveGameBrowser;
  if (!browser) {
    BringBackHeldGame();
    return OpenMainMenu(nullptr);
  }
  gSavedGamePreview = new (std::nothrow) ScoreScreen(1, 0, 0, kScoreScreenPreview, nullptr, browser);
  gCurrentScreen = browser;
  // Needs gCurrentGame to be free for trial loads. It leaves the last row selected and its game
  // loaded, so the Show below has something to draw.
  FillSavedGameList();
  FrontEnd().startRangeAmbience();
  browser->Show(0);
  JW_AddDirtyRect(&gScreenRect);
  TraceStage("saved games");
  return 0;
}

// Loads each file in turn to find out whether it can be resumed, so opening the screen takes
// longer the more files there are.
void FillSavedGameList() {
  int32_t rows = 0;
  TreeListItem *last = nullptr;
  for (int32_t n = 1;; ++n) {
    char name[260];
    if (JW_GetIndexedFile(&gSavedGamesFolder, name, sizeof name, n) != 0) break;
    DeleteCurrentGame();
    // Only a game with a player on the tee can be taken up again.
    if (FrontEnd().loadGameFromFile(&gSavedGamesFolder, name, 0) == 0 && HasPlayerOnTee(gCurrentGame)) {
      char text[128];
      // Rows are numbered by what can be played, userData by file. If the second of three files
      // does not load, "Game #2" carries 3.
      std::snprintf(text, sizeof text, "%s #%d", Or(gGameStr, "Game"), ++rows);
      if (gSavedGameList)
        if (TreeListItem *item = gSavedGameList->AddItem(text, n, nullptr)) last = item;
    }
    JW_IdleCursor();
  }
  // The trial load left over may belong to a file that got no row, so it is dropped and the
  // selected row's game is loaded afresh.
  DeleteCurrentGame();
  if (!last) return;
  last->Select();
  if (LoadGameFile(static_cast<int32_t>(last->userData))) LoadPreviewScorecard();
}

int32_t OnSavedGameSelected(TreeListItem *row) {
  // Selecting a row replaces the preview game. A null row, or a file that no longer loads, leaves
  // no current game, and the drawing below copes with that.
  DeleteCurrentGame();
  if (row) {
    if (LoadGameFile(static_cast<int32_t>(row->userData))) LoadPreviewScorecard();
    if (gSavedGameList && (gSavedGameList->button_ & (8 | 16))) {
      // Reset before resuming so that the press is not taken twice. The return matters because
      // TeeOffSavedGame may have deleted the browser and the preview.
      gSavedGameList->button_ = 0;
      TeeOffSavedGame(nullptr);
      return 0;
    }
  }
  if (gSavedGamePreview) {
    gSavedGamePreview->UpdatePuttsButton();
    // Shows the front nine when there is no game or it starts before the tenth hole: firstHole 0
    // passes 1, firstHole 9 passes 0.
    gSavedGamePreview->SetFrontNine(!gCurrentGame || gCurrentGame->courseSelection.firstHole < 9 ? 1 : 0);
    gSavedGamePreview->Show(0);
  }
  if (gSaveGameBrowser) gSaveGameBrowser->Show(0);
  return 0;
}

void DrawSavedGameInfo(TreeListItem *row) {
  // The row serves as proof of a selection; the facts themselves come from gCurrentGame, which has
  // to be that row's game already.
  if (!row || !gCurrentGame || !gSaveGameBrowser) return;
  char text[1024];
  FormatSavedGameFacts(text, sizeof text);
  FnpSetFont(gSaveGameBrowser->SizeFont(kFont10), &gPageWorlds[gWorkPage], kFnpLeft, kBlack, 0, 0, 1, kLightGrey);
  FnpDrawTextBox(12, text, &kFactsBox, 12);
  if (gSavedGamePreview) gSavedGamePreview->UpdatePuttsButton();
  JW_AddDirtyRect(&kFactsBox);
}

int32_t TeeOffSavedGame(GenericControl *control) {
  if (!gSavedGameList || !gSavedGameList->Selected()) {
    ShowMessageBox(Or(gSelectGameFirstStr, "Choose a game first."), 1, 0, nullptr, 0, nullptr);
    Redraw(control);
    return 0;
  }
  GameModeBase *game = gCurrentGame;
  // A row can be selected without a game when its file failed to load.
  if (!game) {
    Redraw(control);
    return 0;
  }
  if (game->courseSelection.courseMissing) {
    ShowMessageBox(Or(gMissingAddonCourseStr, "This game's course is not installed."), 1, 0, nullptr, 0, nullptr);
    Redraw(control);
    return 0;
  }
  CourseRecord record{};
  if (const int16_t error = GetCourseRecord(game->courseSelection.courseIndex, &record); error != 0)
    JW_ReportError(error, false);
  FrontEnd().stopAmbienceAndMusic();
  if (game->GetGameMode(0) == kTourMode) {
    // prepareSeasonEvent returns null once the event is ready and otherwise a message to show.
    // Answer 1 gives up, 2 goes on without asking again, and any other answer tries once more with
    // the catalogue rebuilt.
    while (const char *message = FrontEnd().prepareSeasonEvent(game)) {
      const int32_t answer = ShowModalMessage(message, WaitForGameDisc, NoAction, NoAction);
      if (answer == 1) return 0;
      BuildCourseCatalogue();
      if (answer == 2) break;
    }
  }
  // The last step that can refuse. Browser, preview and held game are still in place, so turning
  // back takes no more than restarting the ambience.
  if (!EnsurePlayerGolferFiles(true, false) || !EnsureCourseFiles(true)) {
    FrontEnd().startRangeAmbience();
    Redraw(control);
    return 0;
  }
  if (const int16_t error = FindCourseFiles(); error != 0) JW_ReportError(error, false);
  FrontEnd().checkGameMusic();
  // Has to precede the browser's deletion: with the preview gone, RestoreHeldGame does not swap
  // the held game back in and simply writes the loaded one as the last game.
  ClosePreview();
  DeleteMenuLight();
  // The loaded game goes on: the one held aside is not wanted any more.
  GameModeBase *held = gHeldGame;
  // Taken out of the global before the browser goes, so its destructor cannot find it; the game is
  // deleted further down.
  gHeldGame = nullptr;
  delete gCurrentScreen;
  gCurrentScreen = nullptr;
  delete held;
  if (gCurrentGame) gCurrentGame->ResumeGame();
  return 0;
}

int32_t DeleteSavedGame(GenericControl *) {
  if (!gSavedGameList || !gSavedGameList->Selected()) return 0;
  TreeListItem *row = gSavedGameList->Selected();
  char question[256];
  std::snprintf(question, sizeof question, gLanguageId == 4 ? "%s %s" : "%s %s?", Or(gDeleteStr, "Delete"),
                row->Text());
  // Remembered now because Clear below does away with the row.
  const int32_t rowNumber = row->row;
  if (ShowModalMessage(question, NoAction, NoOtherAction, nullptr) == 0) {
    // The game on show was loaded from the file about to be deleted, so it goes first.
    DeleteCurrentGame();
    char name[260];
    if (JW_GetIndexedFile(&gSavedGamesFolder, name, sizeof name, static_cast<int32_t>(row->userData)) == 0)
      JW_DeleteFile(&gSavedGamesFolder, name);
  }
  // Deleting a file shifts the positions of those after it, which would leave the old userData
  // pointing at the wrong files. The rebuild also runs when the answer was no.
  gSavedGameList->Clear();
  FillSavedGameList();
  if (gSavedGameList->totalRows_ > 0) {
    // Stays at the same place, or moves to the new last row: deleting row 3 of four leaves three
    // rows and selects row 2, deleting row 1 selects row 1 again.
    const int32_t keep = rowNumber < gSavedGameList->totalRows_ ? rowNumber : gSavedGameList->totalRows_ - 1;
    if (TreeListItem *item = gSavedGameList->FindItem(keep)) {
      item->Select();
      OnSavedGameSelected(item);
    }
  }
  // Files are counted rather than rows, so the browser stays open with an empty list if what
  // remains cannot be loaded.
  if (!FolderHasFiles()) {
    ClosePreview();
    // Done by hand before the browser is deleted. Its destructor then finds no preview and just
    // writes the game brought back here.
    BringBackHeldGame();
    ShowModalMessage(Or(gNoSavedGames, "There are no saved games."), NoAction, NoAction, nullptr);
    delete gCurrentScreen;
    gCurrentScreen = nullptr;
    OpenMainMenu(nullptr);
  }
  return 0;
}

void RestoreHeldGame() {
  // An open preview means that no choice has been made yet, so the held game returns. Once it is
  // closed, gCurrentGame is already the game to go on with, and it is written as it stands.
  if (gSavedGamePreview) {
    ClosePreview();
    BringBackHeldGame();
  }
  WriteLastGame();
}
