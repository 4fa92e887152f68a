/*
 * Moves control between the menus and a round of golf, in both directions. LaunchGame runs its
 * checks while the menu screen still exists, then deletes that screen, looks up the course files
 * and starts the game or opens the practice or range screen. The ways back put gCurrentGame into a
 * state the menus can show, often by reloading the last-game file, before they open a screen. They
 * share gCurrentGame, gCurrentScreen and gAttractDemo, and several replace the game object, so
 * whatever is needed from the old one is read first.
 */
#include "frontend/game_launch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "course/course_catalogue.h"
#include "frontend/frontend_seams.h"
#include "frontend/main_menu.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/game_seams.h"
#include "game/mode_factory.h"
#include "gfx/jw/cursor.h"
#include "platform/platform.h"
#include "sys/cmdline.h"
#include "sys/datafolders.h"
#include "sys/golf_prefs.h"
#include "sys/jw/jw_error.h"
#include "sys/jw/jw_file.h"
#include "sys/trace_stage.h"
#include "sys/util/rand.h"
#include "ui/controls/message_box.h"
#include "ui/game_text.h"
#include "ui/generic_control.h"
#include "ui/screen_manager.h"
#include "ui/zel_menu.h"

// FindCourseFiles replaces this text when both course files could be read; otherwise the earlier
// text stays.
char gCourseDescription[kCourseDescriptionBytes] = {};
// LaunchGame deletes this player and clears the pointer before play starts, so it must hold null
// or an object made with new.
GolfPlayer *gEditGolferPlayer = nullptr;

namespace {

constexpr int kNumberLines = 20;       // two numbers each, not used here
constexpr int kDescriptionFirst = 23;  // lines 21 and 22 are stepped over
// Lines count from 1, so the last one taken is 23 + 8 - 1 = 30.
constexpr int kDescriptionLines = 8;
// 150 polls of 100 ms make the 15 seconds of WaitForGameDisc, not counting the time the drive
// search itself takes.
constexpr int kDiscPolls = 150;
constexpr uint32_t kDiscPollMs = 100;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

uint16_t ModeOf(GameModeBase *game) { return game->GetGameMode(0); }

uint16_t ActivePlayers(GameModeBase *game) {
  // A game without a player group counts as having nobody, which LaunchGame refuses.
  return game->playerGroup ? game->playerGroup->CountActivePlayers() : 0;
}

// Modes "LastGame.dat" keeps: 0-4 and 8-10 (the pre-game screens' rule).
bool KeptByLastGame(GameModeBase *game) {
  // Match play (8) on this machine is kept; the driving range (11), the season (13) and any
  // network game are not.
  const uint16_t mode = ModeOf(game);
  return (mode <= 4 || (mode >= 8 && mode <= 10)) && !game->IsNetworkGame();
}

// Reloads the players' profiles, selects the course by name and seats a
// roster professional when nobody plays.
void SettleGame() {
  // The callers test gCurrentGame before they come here; nothing below does.
  gCurrentGame->LoadPlayerProfiles();
  gCurrentGame->SelectCourseByName();
  gCurrentGame->AddRosterPlayer();
}

// The launch stops on its screen: the golfer selection after a message.
void RefusePlayers(const char *message) {
  ShowModalMessage(message, nullptr, nullptr, nullptr);
  FrontEnd().openGolferSelect(0);
}

// Does nothing, but its address is not null, and a third action is what gives the message its
// third button.
void NoAction(int32_t) {}

// The course folder under a root: DATA\COURSES\<folder>.
bool CourseFolderUnder(const JW_FileSpec &root, const char *folder, JW_FileSpec *out) {
  *out = root;
  // The steps stop at the first folder that cannot be appended, so on false the spec may hold just
  // part of the path.
  return JW_AppendFolder(out, gDataFolderName) == 0 && JW_AppendFolder(out, gCoursesFolderName) == 0 &&
         JW_AppendPlainFolder(out, folder) == 0;
}

const char *PracticeFileIn(JW_FileSpec *folder) {
  // Two file names are tried in order, and the one found is returned so that the caller opens that
  // same name.
  if (JW_FileExists(folder, gPracticeFileName)) return gPracticeFileName;
  return JW_FileExists(folder, "practice.dat") ? "practice.dat" : nullptr;
}

// Reads a file whole; 0, the open or size error, or 28 for a short read.
int16_t ReadWholeFile(JW_FileSpec *folder, const char *name, std::vector<char> &out) {
  JW_FileHandle file{};
  int16_t error = JW_OpenFile(folder, name, 1, &file);
  if (error != 0) return error;
  int32_t size = 0;
  error = JW_GetFileSize(file, &size);
  if (error == 0) {
    // A negative size is treated as empty. An empty file is not an error: out ends up with no
    // bytes and the result is 0.
    out.assign(static_cast<size_t>(std::max(size, 0)), '\0');
    if (size > 0 && JW_ReadFile(file, out.data(), size) != size) error = JW_ERR_READ;
  }
  // Reached after a size or read error too, so the handle is released on every path that opened
  // it.
  JW_CloseFile(file);
  return error;
}

}  // namespace

void WriteLastGame() {
  if (FrontEnd().saveGameToFile(gCurrentGame, &gProgramFolderSpec, gLastGameFileName) == 0) return;
  // Taken before the delete, which is a file operation of its own and could replace the code.
  const int16_t cause = JW_LastFileError();
  // With the file gone, RestoreLastGame falls back to a fresh practice game instead of reading a
  // damaged one.
  JW_DeleteFile(&gProgramFolderSpec, gLastGameFileName);
  // Written at every change on the menus: said once, not a box each time.
  static bool said = false;
  if (said) return;
  said = true;
  char path[600] = "";
  JW_GetFilePath(&gProgramFolderSpec, gLastGameFileName, path, sizeof path);
  // A data folder that takes no file is the cause whatever the code says.
  const std::string folder = PLAT_DataFolderProblemText();
  std::fprintf(stderr, "qrl3d: the last game's settings could not be saved as %s (%s): the next start begins afresh\n",
               path[0] ? path : gLastGameFileName, !folder.empty() ? folder.c_str() : JW_ErrorText(cause));
}

// Modes without a case, such as stroke play and the season, pass here for every count, even 0;
// LaunchGame catches an empty group afterwards.
const char *PlayerCountMessage(uint16_t mode, uint16_t n) {
  switch (mode) {
    case kModeSkins:
      return n < 2 ? gNotEnoughSkinsPlayers : nullptr;
    case kModeMatchPlay:
      // Exactly two may play: 1 gives the "not enough" text, 3 the "only two" text, and 2 gives
      // null.
      return n < 2 ? gNotEnoughMatchPlayPlayers : n > 2 ? gOnlyTwoPlayersStr : nullptr;
    case kModeFourBall:
      return n < 3 ? gNotEnoughFourBallPlayers : nullptr;
    case kModeFoursomes:
      return n < 3 ? gNotEnoughFoursomesPlayers : nullptr;
    case kModeShootOut:
      return n < 4 ? gNotEnoughShootoutPlayers : nullptr;
    case kModeProAm:
      // Two or four players pass; three are refused just as one is.
      return n != 2 && n != 4 ? gWrongNumberOfProAmPlayersStr : nullptr;
    default:
      return nullptr;
  }
}

// Every path returns 0, so the result does not tell whether play began. Refusals come before the
// screen is deleted, and the steps after it report an error and carry on.
int32_t LaunchGame(GenericControl *control) {
  DeleteMenuLight();
  GameModeBase *game = gCurrentGame;
  if (!game) return 0;  // no game object to start (the mode factory made none)
  const uint16_t mode = ModeOf(game);
  uint16_t n = ActivePlayers(game);
  if (const char *message = PlayerCountMessage(mode, n)) {
    RefusePlayers(message);
    return 0;
  }
  if (mode == kModeSeason) {
    while (const char *message = FrontEnd().prepareSeasonEvent(game)) {
      // Answer 1 gives up the launch. Answer 2 goes on although the check still had something to
      // say. Any other answer, such as the one that waited for a disc, checks again with the
      // rebuilt catalogue.
      const int32_t answer = ShowModalMessage(message, WaitForGameDisc, nullptr, NoAction);
      if (answer == 1) return 0;
      BuildCourseCatalogue();
      if (answer == 2) break;
    }
  }
  // Counted again after the season check, and this time zero is refused in every mode.
  n = ActivePlayers(game);
  if (n == 0) {
    RefusePlayers(gNotEnoughPlayers);
    return 0;
  }
  // Practice and the range have a screen of their own before play, but the attract demo skips it
  // and goes straight to StartGame.
  const bool ownScreen = !gAttractDemo && (mode == kModePractice || mode == kModeDrivingRange);
  // Practice outside the demo keeps the sound running. The range does not, although it opens its
  // own screen as well. The music check further down uses the same condition.
  if (!(mode == kModePractice && !gAttractDemo)) FrontEnd().stopAmbienceAndMusic();
  CourseRecord record;
  if (const int16_t error = GetCourseRecord(game->courseSelection.courseIndex, &record); error != 0)
    JW_ReportError(error, false);
  if (game->playerGroup) game->playerGroup->ReloadProfilesByKind();
  // The course files are not looked at when the golfer files fail. The menu screen is still there
  // at this point, so stopping means bringing the ambience back and redrawing the clicked button.
  if (!EnsurePlayerGolferFiles(true, false) || !EnsureCourseFiles(true)) {
    FrontEnd().startRangeAmbience();
    if (control) control->Draw(0);
    return 0;
  }
  // From here on the launch no longer returns to the old screen. A clicked control that belonged
  // to it is gone, so control must not be used below.
  delete gCurrentScreen;
  gCurrentScreen = nullptr;
  delete gEditGolferPlayer;
  gEditGolferPlayer = nullptr;
  if (const int16_t error = FindCourseFiles(); error != 0) JW_ReportError(error, false);
  if (!(mode == kModePractice && !gAttractDemo)) FrontEnd().checkGameMusic();
  std::memset(game->saveName, 0, sizeof game->saveName);
  game->ResetRound();
  if (mode == kModeShootOut) {
    // The first hole is 0 to 14, counted from zero. A shoot-out is set up with 3 holes, so the
    // latest start, 14, ends on hole 16 and stays inside an 18-hole course.
    game->courseSelection.firstHole = static_cast<uint16_t>(Rand15() % 15);
    game->courseSelection.currentHole = game->courseSelection.firstHole;
  } else if (ownScreen) {
    if (mode == kModePractice)
      FrontEnd().openPracticeScreen(1);
    else
      FrontEnd().openDrivingRangeScreen(1);
    return 0;
  }
  game->courseSelection.SetCurrentPlayerIndex(0);
  game->SetNetworkGame(0);
  TraceStage("game start");
  game->StartGame();
  return 0;
}

// An out of null or a size of 0 writes nothing. Otherwise out always gets its closing zero, and it
// becomes an empty string when the text is too short to reach the description.
void BuildCourseDescription(std::string_view text, char *out, size_t size) {
  if (!out || size == 0) return;
  std::string description;
  size_t at = 0;
  // Lines 1-20: to the first digit, then past the next line feed. A file
  // that ends first has no description.
  for (int line = 0; line < kNumberLines && at < text.size(); ++line) {
    while (at < text.size() && !IsDigit(text[at])) ++at;
    // The digit search crosses line ends, so a line without digits is skipped and does not count
    // towards the 20. Without a further line feed the position moves to the end, which stops both
    // loops.
    const size_t feed = text.find('\n', at);
    at = feed == std::string_view::npos ? text.size() : feed + 1;
  }
  // Lines 21 and 22, then up to 8 description lines; a line without a CR
  // adds nothing.
  for (int line = kNumberLines + 1; line < kDescriptionFirst + kDescriptionLines && at < text.size(); ++line) {
    const size_t feed = text.find('\n', at);
    const size_t end = feed == std::string_view::npos ? text.size() : feed;
    if (line >= kDescriptionFirst) {
      const std::string_view body = text.substr(at, end - at);
      // "Par 72\r\n" adds "Par 72 " with its joining blank; "Par 72\n" adds nothing.
      const size_t cr = body.find('\r');
      if (cr != std::string_view::npos) {
        description.append(body.substr(0, cr));
        description.push_back(' ');
      }
    }
    at = feed == std::string_view::npos ? text.size() : feed + 1;
  }
  // Takes off the blank after the last line. The test is needed because pop_back on an empty
  // string is undefined.
  if (!description.empty()) description.pop_back();
  const size_t n = std::min(description.size(), size - 1);
  std::memcpy(out, description.data(), n);
  out[n] = '\0';
}

// The first place that holds both the practice file and the course file wins. The folder for
// gCourseSpec is chosen at the end even when the search or a read failed, so an error return can
// still come with a changed gCourseSpec.
int16_t FindCourseFiles() {
  CourseRecord record;
  if (const int16_t error = GetCourseRecord(gCurrentGame ? gCurrentGame->courseSelection.courseIndex : 0, &record);
      error != 0)
    return error;
  // Try 0: the hard disk; try 1: the disc; try 2: the disc after one prompt.
  // A disc still without the files ends the search: the launch goes on.
  JW_FileSpec folder{};
  const char *practice = nullptr;
  // Stays the result when no try finds both files.
  int16_t error = JW_ERR_FILENOTFOUND;
  bool found = false;
  for (int attempt = 0; attempt < 3 && !found; ++attempt) {
    if (attempt == 2) PromptForCourseDisc(record.courseName, record.folderName, gCourseCompleteFile, false);
    // Without a disc, try 1 moves on to the prompt. After the prompt the drive is looked up
    // afresh, so a disc put in meanwhile counts.
    if (attempt >= 1 && !GetDiscRootSpec()) continue;
    const JW_FileSpec &root = attempt == 0 ? gProgramFolderSpec : gDiscRootSpec;
    if (!CourseFolderUnder(root, record.folderName, &folder)) continue;
    practice = PracticeFileIn(&folder);
    found = practice && JW_FileExists(&folder, gCourseCompleteFile);
  }
  if (found) {
    std::vector<char> courseDat, practiceBytes;
    error = ReadWholeFile(&folder, gCourseCompleteFile, courseDat);
    // The practice file's bytes are not kept. The read settles the error code, and a failure
    // leaves the old description in place.
    if (error == 0) error = ReadWholeFile(&folder, practice, practiceBytes);
    if (error == 0)
      BuildCourseDescription(std::string_view(courseDat.data(), courseDat.size()), gCourseDescription,
                             sizeof gCourseDescription);
  }
  // The folder tried last becomes the course folder when it holds the first
  // hole, or when the current course folder does not.
  if (folder.folder[0] != '\0' &&
      (JW_FileExists(&folder, gCourseMarkerFile) || !JW_FileExists(&gCourseSpec, gCourseMarkerFile)))
    gCourseSpec = folder;
  return error;
}

bool RestoreLastGame() {
  if (FrontEnd().loadGameFromFile(&gProgramFolderSpec, gLastGameFileName, 0) == 0 && gCurrentGame) return true;
  CreateGameForMode(kModePractice);
  // The factory may have made no game, so gCurrentGame is tested again before its players are
  // cleared.
  if (gCurrentGame && gCurrentGame->playerGroup) gCurrentGame->playerGroup->ClearPlayerStats();
  return false;
}

void ExitGameToMenus(int32_t) {
  if (!gCurrentGame) {
    OpenMainMenu(nullptr);
    return;
  }
  // Read now, because RestoreLastGame below puts another game in gCurrentGame and the choice of
  // screen depends on the mode just played.
  const uint16_t mode = ModeOf(gCurrentGame);
  FrontEnd().setKeyboardFilter(0);
  if (!gAttractDemo) {
    if (gCurrentGame->playerGroup) {
      gCurrentGame->playerGroup->SaveProfiles();
      // The players go into the last-game file before RestoreLastGame reads that same file, so the
      // restored game can show them. After an attract demo neither profiles nor preferences are
      // saved.
      gCurrentGame->playerGroup->UpdateLastGamePlayers(&gProgramFolderSpec, gLastGameFileName);
    }
    gGolfPrefs.Save();
  }
  RestoreLastGame();
  // Remembered before the flag is cleared: a practice demo returns to the main menu, while a
  // practice round returns to the practice screen.
  const bool demo = gAttractDemo != 0;
  gAttractDemo = 0;
  if (gCurrentGame) {
    SettleGame();
    gCurrentGame->ResetRound();
    gCurrentGame->gameActive = 0;
    gCurrentGame->SetNetworkGame(0);
  }
  FrontEnd().setMenuDisplay();
  if (mode == kModePractice && !demo)
    FrontEnd().openPracticeScreen(1);
  else if (mode == kModeDrivingRange)
    FrontEnd().openDrivingRangeScreen(1);
  else
    OpenMainMenu(nullptr);
}

void ShowFrontEndAfterGame() {
  // Both answers are taken before the round is reset, so the reset cannot influence which screen
  // follows.
  const int32_t match = FrontEnd().cupMatchNumber();
  const bool extra = FrontEnd().cupExtraMatch() != 0;
  if (gCurrentGame) {
    gCurrentGame->ResetRound();
    gCurrentGame->gameActive = 0;
    if (gCurrentGame->playerGroup)
      for (int i = 0; i < kGroupPlayers; ++i)
        if (GolfPlayer *p = gCurrentGame->playerGroup->GetPlayer(i)) p->record.flags &= ~kGolferInUse;
  }
  FrontEnd().setKeyboardFilter(0);
  FrontEnd().setMenuDisplay();
  // An extra match outranks the number. Otherwise the order of the tests matters: match 10 takes
  // the first background, 12 the second, 25 the third, and 32 or more leads to the main menu.
  if (extra)
    FrontEnd().restartExtraMatch();
  else if (match == 5 || match == 10 || match == 15)
    FrontEnd().openCupScreen("kc3back.dct");
  else if (match < 20)
    FrontEnd().openCupScreen("kc4back.dct");
  else if (match < 32)
    FrontEnd().openCupScreen("kc5back.dct");
  else
    OpenMainMenu(nullptr);
}

int32_t QuitGameToMainMenu(GenericControl *, int32_t) {
  gGolfPrefs.Save();
  gAttractDemo = 0;
  if (!gCurrentGame) {
    OpenMainMenu(nullptr);
    return 0;
  }
  SettleGame();
  // A mode the file does not keep, such as the driving range, is not written. The last kept game
  // is loaded in its place and becomes the current one.
  if (KeptByLastGame(gCurrentGame)) {
    gCurrentGame->SelectCourseByName();
    WriteLastGame();
  } else {
    // A failed restore leaves a fresh practice game, which needs somebody seated.
    if (!RestoreLastGame() && gCurrentGame) gCurrentGame->AddRosterPlayer();
    if (gCurrentGame) gCurrentGame->SelectCourseByName();
  }
  OpenMainMenu(nullptr);
  return 0;
}

// The game is settled and reset before it is written, so the file holds the state the menus will
// show. A game of a mode that is not kept stays current and the file is left alone.
void EnterFrontEnd() {
  gAttractDemo = 0;
  if (gCurrentGame) {
    gCurrentGame->gameActive = 0;
    SettleGame();
    gCurrentGame->ResetRound();
    if (KeptByLastGame(gCurrentGame)) {
      gCurrentGame->SelectCourseByName();
      WriteLastGame();
    }
  }
  if (gSportsNetwork)
    FrontEnd().startNetworkPlay(0);
  else
    OpenMainMenu(nullptr);
}

int32_t ShowModalMessage(const char *text, ModalAction a, ModalAction b, ModalAction c) {
  return RunSmallMessageDialog(text, a, b, c);
}

void WaitForGameDisc(int32_t) {
  JW_ShowCursor();
  for (int i = 0; i < kDiscPolls; ++i) {
    JW_IdleCursor();
    PLAT_Sleep(kDiscPollMs);
    char label[12] = {};
    // A drive counts when its label has at least two characters. The buffer is cleared for each
    // poll, and strnlen keeps the count inside its 12 bytes.
    if (JW_FindGameCdDrive(label) == 0 && strnlen(label, sizeof label) > 1) break;
    if (PLAT_QuitSignalled()) break;
  }
  // Runs however the wait ended: disc found, time over or quit signalled.
  GetCourseVideoSpec();
}
