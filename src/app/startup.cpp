#include "app/startup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "app/activation.h"
#include "app/display_setup.h"
#include "app/movie_display.h"
#include "app/wiring/pending_services.h"
#include "course/course_catalogue.h"
#include "course/course_graphics.h"
#include "course/physics/wind.h"
#include "frontend/course_select_screen.h"
#include "frontend/game_launch.h"
#include "frontend/lobby/net_fonts.h"
#include "game/computer/computer_golfer.h"
#include "game/flow/current_game.h"
#include "game/game_seams.h"
#include "game/mode_factory.h"
#include "gfx/cora/display.h"
#include "gfx/cora/window.h"
#include "gfx/drovak/drovak.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/cursor.h"
#include "gfx/jw/jw_graphics.h"
#include "gfx/movie/movie_player.h"
#include "hud/hud_seams.h"
#include "net/comm.h"
#include "platform/platform.h"
#include "platform/winmsg.h"
#include "scene/scene_services.h"
#include "sys/appstate.h"
#include "sys/cmdline.h"
#include "sys/datafolders.h"
#include "sys/golf_prefs.h"
#include "sys/jw/jw_error.h"
#include "sys/jw/jw_mem.h"
#include "sys/trace_stage.h"
#include "sys/util/rand.h"
#include "ui/background_picture.h"
#include "ui/controls/help_popup.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"
#include "ui/ui_seams.h"

uint16_t gSavedFpuControlWord = 0x037F;
uint16_t gSingleFpuControlWord = 0x007F;
uint32_t gShutdownDone = 0;
uint8_t *gCourseWorkArray = nullptr;
int32_t gCourseWorkCount = 0;

namespace {

StartupServices DefaultStartupServices() {
  StartupServices s;
  s.initBuiltInGolfers = InitBuiltInGolfers;
  s.courseCount = GetCourseCount;
  s.loadDefaultSchedules = LoadDefaultSchedules;
  s.createMusicSource = CreateMusicSource;
  s.playMovie = PlayMovie;
  s.createGameForMode = CreateGameForMode;
  s.loadGameFromFile = LoadGameFromFile;
  s.showMessageBox = [](const char *text, int32_t buttons) { return ShowMessageBox(text, buttons, 0, nullptr, 0, nullptr); };
  s.enterFrontEnd = EnterFrontEnd;
  return s;
}

StartupServices &gServices = GetStartupServices();

constexpr uint16_t kFpuPrecisionBits = 0x0300;
constexpr uint32_t kTitleMinimumMs = 3000;
constexpr uint32_t kLegalMinimumMs = 4000;
constexpr int32_t kMovieWidth = 640, kMovieHeight = 480;

uint16_t ReadFpuControlWord() {
#if defined(__x86_64__) || defined(__i386__)
  uint16_t word = 0;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  return word;
#else
  return 0x037F;
#endif
}

// Waits until ms have passed since start, in short sleeps of the platform
// clock, so a test clock runs the wait at once. A request to quit ends it.
void WaitSince(uint32_t start, uint32_t ms) {
  for (;;) {
    const uint32_t passed = PLAT_GetTickCount() - start;
    if (passed >= ms || PLAT_QuitSignalled()) return;
    PLAT_Sleep(std::min<uint32_t>(ms - passed, 10));
  }
}

JW_GraphicsWorld *WorkPageWorld() {
  return gWorkPage >= 0 && gWorkPage < 3 && gPageWorlds[gWorkPage].window ? &gPageWorlds[gWorkPage] : nullptr;
}

void PresentWorkPage() {
  JW_GraphicsWorld *page = WorkPageWorld();
  if (page && gCurrentDisplayWorld) JW_CopyWorldRect(gCurrentDisplayWorld, &gScreenRect, page, &gScreenRect);
}

// Whether any course of the catalogue has its files on the hard disk or the
// disc.
bool AnyCourseInstalled() {
  const int32_t count = GetCourseCount();
  for (int32_t i = 0; i < count; ++i)
    if (!IsCourseNotInstalled(i)) return true;
  return false;
}

void FreeCourseWorkArray();

void AllocCourseWorkArray() {
  FreeCourseWorkArray();
  gCourseWorkCount = std::max<int32_t>(GetCourseCount(), 0);
  if (gCourseWorkCount > 0)
    gCourseWorkArray = static_cast<uint8_t *>(JW_MemAllocPtr(kCourseWorkBytes * gCourseWorkCount, 0));
}

void FreeCourseWorkArray() {
  if (gCourseWorkArray) JW_MemFreePtr(gCourseWorkArray);
  gCourseWorkArray = nullptr;
  gCourseWorkCount = 0;
}

MusicSourceKind ChosenMusicSource() {
  if (gGolfPrefs.GetCdMusic()) return kCdAudioPlayer;
  if (gGolfPrefs.GetMp3Music()) return kMp3MusicSource;
  return kPlainMusicSource;
}

// The logo and the introduction, at 640 x 480, when the logo is there.
void PlayIntroMovies() {
  JW_FileSpec movies{};
  if (!FindMovieFile("kvslogo.mad", &movies)) return;
  PlayMoviesInMovieMode({"kvslogo.mad", "intro.mad"});
}

// The title picture with the build date at the bottom right, presented.
void ShowTitle(StartupScreen *screen) {
  screen->DrawTitleScreen("title.fsh", 0);
  JW_Handle font = 0;
  if (FnpLoadFont(&font, &gFontsSpec, "aurora14.ffn", 0) == kFnpOk) {
    FnpSetFont(font, WorkPageWorld(), kFnpRight, 0xFF9E9E9Eu, 0xFF000000u, 1, 2, 0xFF9E9E9Eu);
    const std::string date = BuildDateText();
    FnpDrawText(gScreenWidth - 10, gScreenHeight - FnpLineHeight2() - 10, date.c_str());
  }
  JW_AddDirtyRect(&gScreenRect);
  JW_UpdateScreen();
  FnpFreeFont(&font);
}

// A fresh game of mode 0 when "LastGame.dat" could not be read: the default
// course, the default golfer as player 0 and the default options.
void StartDefaultGame() {
  delete gCurrentGame;
  gCurrentGame = nullptr;
  gServices.createGameForMode(0);
  // A first start plays a whole round.
  if (gCurrentGame) gCurrentGame->courseSelection.holeCount = 18;
  SetCurrentCourse(0, kBuiltInCourses[1].folder);
  const int32_t golfer = DefaultPlayerGolfer();
  if (golfer >= 0 && golfer < kRosterGolferCount) {
    GolferFiles files;
    const DataFolderServices &folders = GetDataFolderServices();
    if (folders.golferFiles && folders.golferFiles(golfer, files) && files.onDisc)
      SetUpDefaultPlayer(gCurrentGame, golfer);
  }
  SetDefaultGameOptions(gCurrentGame);
}

}  // namespace

StartupServices &GetStartupServices() {
  static StartupServices services = DefaultStartupServices();
  return services;
}

void ResetStartupServices() { GetStartupServices() = DefaultStartupServices(); }

std::string BuildDateText() {
  // __DATE__ is "Mmm dd yyyy", the day padded with a blank.
  static constexpr char kDate[] = __DATE__;
  char text[16];
  std::snprintf(text, sizeof text, "%.3s %d %.4s", kDate, std::atoi(kDate + 4), kDate + 7);
  return text;
}

void StartupScreen::DrawTitleScreen(const char *name, int present) {
  DrawMenuPicture(name);
  if (present) PresentWorkPage();
}

void StartupScreen::ShowLegalScreen(const char *name, int present) {
  DrawMenuPicture(name);
  JW_Handle font = 0;
  if (FnpLoadFont(&font, &gFontsSpec, "aurora11.ffn", 0) != kFnpOk) {
    JW_ReportError(JW_ERR_FILENOTFOUND, false);
  } else {
    FnpSetFont(font, WorkPageWorld(), kFnpCentre, 0xFF000000u, 0xFF000000u, 1, 0, 0xFF000000u);
    LegalLayout layout(FnpLineHeight() + 3);
    for (const char *paragraph : gLegalText) {
      const int32_t top = layout.NextTop();
      const JW_Rect box = {kLegalLeft, top, kLegalRight, gScreenHeight};
      layout.After(FnpDrawTextBox(top, paragraph, &box, FnpLineHeight() + 3));
    }
  }
  FnpFreeFont(&font);
  JW_AddDirtyRect(&gScreenRect);
  if (present) PresentWorkPage();
}

int PlayMoviesInMovieMode(std::initializer_list<const char *> names) {
  const WINDOW *display = WINDOW_getdisplay();
  if (!display || display->width != kMovieWidth || display->height != kMovieHeight)
    SetRendererVideoMode(kMovieWidth, kMovieHeight, 2, 0);
  PLAT_Sleep(100);
  int played = 0;
  for (const char *name : names) played += PlayMovieByName(-1, name, kMovieWidth, kMovieHeight);
  // A movie takes the screen at its own size and leaves it so: the game's
  // size comes back, its video mode, display worlds and layout with it, so
  // the menus that follow are drawn whole and the pointer reaches them.
  LeaveMovieDisplayMode();
  if (gHardware3DMode && gDisplayKind == 1 && DROVAK_loaded() && DROVAK.setstate) DROVAK.setstate(108, 0);
  return played;
}

int PlayMovieByName(int32_t pictureMode, const char *name, int32_t width, int32_t height) {
  JW_FileSpec spec{};
  if (!name || !FindMovieFile(name, &spec)) return 0;
  TraceStage((std::string("movie ") + name).c_str());
  return gServices.playMovie(pictureMode, -1, -1, 2, 1, width, height, 1, 0, &spec, name) == 0 ? 1 : 0;
}

int16_t StartupSequence() {
  SetKeyboardFilter(0);
  gSavedFpuControlWord = ReadFpuControlWord();
  gSingleFpuControlWord = static_cast<uint16_t>(gSavedFpuControlWord & ~kFpuPrecisionBits);

  RandomSeedFromTicks();
  std::srand(PLAT_GetTickCount());

  if (SetUpDataFolders() != 0) {
    // Says what is missing and how it is made, not only that something is.
    const std::string text = std::string(gFilesMissing) + "\n\nThe folder " + MissingDataFolder() +
                             " is missing. The game's data is written by its build: run ./scripts/play.sh "
                             "in the game's source folder, which writes the sample data set into the "
                             "program folder " + PLAT_ProgramFolder() + ".";
    JW_ShowErrorBox(text.c_str(), true);
  }
  // Said at once, as an unwritable settings folder is, with its cause: else
  // the player learns only at the first save that nothing is kept.
  if (const std::string problem = PLAT_DataFolderProblemText(); !problem.empty())
    std::fprintf(stderr, "qrl3d: %s: the game runs on, but no save, golfer or preference will be kept\n",
                 problem.c_str());

  gServices.initBuiltInGolfers();
  int16_t error = AllocCourseCatalogue();
  if (error == 0) {
    error = BuildCourseCatalogue();
    if (gServices.courseCount() <= 0) JW_ShowErrorBox(gInsertCD, true);
    // The built-in courses are listed whether or not their files are there:
    // with none of them on the hard disk or the disc, no game can be played,
    // and the player is told now rather than at the first tee-off.
    if (!AnyCourseInstalled()) {
      const std::string text = std::string(gInsertCD) + "\n\nNo course is installed: the folder " +
                               PLAT_ProgramFolder() + "/" + gDataFolderName + "/" + gCoursesFolderName +
                               " holds none of the game's courses. The game's data is written by its build: run "
                               "./scripts/play.sh in the game's source folder, which writes the sample data set "
                               "into the program folder " + PLAT_ProgramFolder() + ".";
      JW_ShowErrorBox(text.c_str(), true);
    }
  }
  AllocCourseWorkArray();
  TakeCourseGameCounts();

  gServices.loadDefaultSchedules();
  gGolfPrefs.Load();
  gGolfPrefs.Save();

  gMusicSource = gServices.createMusicSource(ChosenMusicSource());

  SoundStartup();
  CreateGameSounds();
  CleanTempGolferFolder(false);

  if (!gNoIntro) PlayIntroMovies();

  StartupScreen *screen = new (std::nothrow) StartupScreen;
  uint32_t titleShown = 0;
  if (!gNoIntro && screen) {
    ShowTitle(screen);
    titleShown = PLAT_GetTickCount();
  }

  PLAT_Sleep(0);
  gServices.createGameForMode(0);
  PLAT_Sleep(0);
  const int16_t lastGame = gServices.loadGameFromFile(&gProgramFolderSpec, gLastGameFileName, 0);
  PLAT_Sleep(0);
  if (lastGame != 0) StartDefaultGame();

  SelectCourseByName(gCurrentGame);

  uint32_t legalShown = 0;
  if (!gNoIntro && screen) {
    WaitSince(titleShown, kTitleMinimumMs);
    screen->ShowLegalScreen("legal.dct", 1);
    legalShown = PLAT_GetTickCount();
  }
  delete screen;

  if (error == 0) {
    JW_InitCursors();
    gServices.enterFrontEnd();
  }

  if (!gNoIntro && legalShown) WaitSince(legalShown, kLegalMinimumMs);

  if (lastGame == kSavedGameOldFormat) {
    gServices.showMessageBox(kOldSavedGameText, 1);
    TellCurrentScreen(0);
  }

  if (error != 0) JW_ReportError(error, true);
  JW_TakeCursorMoved();
  if (!gAttractDemo) SetKeyboardFilter(1);
  JW_WaitForClick();
  return error;
}

void ShutdownSequence() {
  if (gShutdownDone) return;
  if (gMusicSource) gMusicSource->Close();
  CloseCdAudioPlayer();
  CloseMp3MusicSource();

  gGolfPrefs.Save();
  SetKeyboardFilter(0);

  if (gCurrentGame && gCurrentGame->gameActive) {
    EndShownGame(gCurrentGame);
    ReloadProfiles(gCurrentGame);
    UpdateProfileFiles(gCurrentGame, &gProgramFolderSpec, gLastGameFileName);
  }

  FreeFontSet();
  FreeSharedHelpFont();
  if (gScorecard) JW_MemDisposeHandle(gScorecard);
  gScorecard = 0;
  gScorecardLoaded = 0;
  FreeSavedShotList();
  FreeCourseWorkArray();
  FreeCourseGameCounts();
  FreeCourseCatalogue();

  CloseCommLayer();
  JW_RestoreSystemCursor();
  // A tip still on screen (the game ended by a signal, not through a menu)
  // is put away while its page and the dirty-rectangle list exist: the
  // screen deleted below would otherwise hide it into a display that is gone.
  HidePopupHelp();
  JW_DisposeDisplay();
  ReleaseOverlayBuffers();

  if (gCurrentGame) {
    ClearPlayerStats(gCurrentGame);
    delete gCurrentGame;
    gCurrentGame = nullptr;
  }

  ComputerGolfer::FreeGlobals();
  DestroyHoleMapImage();
  ReleaseGreenGrid();
  // Out of the current-screen pointer first: a screen going at shut-down
  // (the lobby's way out of network play) opens no other.
  if (UiScreen *screen = gCurrentScreen) {
    gCurrentScreen = nullptr;
    delete screen;
  }
  // The lobby's and the clubhouse's fonts outlive both screens; the last
  // network screen is gone now.
  FreeSharedNetFonts();

  DeleteMenuLight();
  FreeWind();
  ReleaseSoundSets();
  SoundShutdown();
  FreeComputerGolferGlobals();
  gShutdownDone = 1;
}

int RelaunchProgram() {
  // The program's own executable by its absolute path: a file of the same
  // name in the current folder is never run.
  const std::string self = PLAT_ExecutablePath();
  const std::vector<std::string> args = {"/NOINTRO", "/WAITFORPROCESS", std::to_string(PLAT_GetProcessId())};
  if (PLAT_SpawnProcess(self, args) == 0) return 0;
  gRelaunchPending = 1;
  return 1;
}
