#include "program_run.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/display_setup.h"
#include "app/program_links.h"
#include "app/winmain.h"
#include "course/course_catalogue.h"
#include "frontend/game_launch.h"
#include "frontend/golfer/golfer_select_screen.h"
#include "frontend/scores/highlights_screen.h"
#include "frontend/scores/saved_games_screen.h"
#include "game/flow/course_selection.h"
#include "game/flow/current_game.h"
#include "game/flow/event_descriptor.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/golfer_profile.h"
#include "game/flow/player_group.h"
#include "game/mode_factory.h"
#include "game/records/golfer_roster.h"
#include "game/records/saved_games.h"
#include "game/records/saved_shots.h"
#include "gfx/cora/display.h"
#include "gfx/jw/jw_graphics.h"
#include "hud/game_screen.h"
#include "platform/files_fs.h"
#include "platform/platform.h"
#include "platform/registry_store.h"
#include "platform/winmsg.h"
#include "sys/appstate.h"
#include "sys/cora/cora_mem.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_file.h"
#include "sys/jw/jw_mem.h"
#include "ui/dialog.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"
#include "ui/zel_menu.h"

namespace fs = std::filesystem;

namespace {

// Messages of the game taken after a Tee Off or a replay starts, and after
// the game is asked to end: enough for the hole to load and the first turn
// to come up, never a wait without end.
constexpr int kMessagesAfterTeeOff = 300;
constexpr int kMessagesToEnd = 200;

fs::path gRoot;
// More than 2^31 ms after the machine started. Every read moves it on a
// little, as time passes while the game works: a wait on it ends as in
// play, and no run waits for the wall clock.
std::atomic<uint32_t> gNow{0x9E3779B9u};
PlatTestClock gClock;

[[noreturn]] void Impossible(const std::string &what) {
  std::fprintf(stderr, "program run: impossible value shown: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

template <size_t N>
void CheckText(const char (&field)[N], const char *what) {
  if (strnlen(field, N) == N) Impossible(std::string(what) + " runs past its field");
}

// Every modal box is answered with its first button as soon as it waits.
int AnswerBoxes() {
  if (auto *box = dynamic_cast<ZelDialog *>(gCurrentScreen)) box->EndDialog(0);
  return 0;
}

// Takes up to n of the game's messages; when none waits, one idle step of
// the main loop (a frame drawn) and a frame's time on the clock, until the
// game has waited a few frames with nothing to do (a person's turn).
void Pump(int n) {
  constexpr int kIdleFramesInARow = 8;
  for (int taken = 0, idle = 0; taken < n && idle < kIdleFramesInARow;) {
    PlatMsg m{};
    if (PLAT_PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
      ++taken;
      idle = 0;
      if (m.message == WM_QUIT) break;
      if (m.hwnd == 0) m.hwnd = gQueueWindow;
      PLAT_DispatchMessage(&m);
    } else {
      ++idle;
      IdleFrame();
      gNow += 16;
    }
  }
}

// Whatever the run left: a game in play is ended as the game ends one (its
// hole let go, back to the menus), then every screen and game goes.
void LetGo() {
  if (gCurrentGame && gCurrentGame->gameActive) {
    PostGolfMessage(kGolfEndGame, 0);
    Pump(kMessagesToEnd);
  }
  if (gGameScreen || gReplayBar) TearDownGameScreen();
  delete gCurrentScreen;
  gCurrentScreen = nullptr;
  DeleteMenuLight();
  delete gHeldGame;
  gHeldGame = nullptr;
  // A replay's game makes the game it put aside current again as it goes.
  for (int i = 0; i < 4 && gCurrentGame; ++i) {
    GameModeBase *game = gCurrentGame;
    gCurrentGame = nullptr;
    delete game;
  }
  gCurrentPlayer = nullptr;
  gReturnFromReplay = 0;
  FreeSavedShotList();
  for (PlatMsg m{}; PLAT_PeekMessage(&m, 0, 0, 0, PM_REMOVE);) {
  }
}

void EmptyFolder(const fs::path &folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder, ec);
}

void WriteFile(const fs::path &path, const uint8_t *data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
  PLAT_FilesForgetAll();
}

// A game that is a practice game in the menus, as the browser and the
// highlights find one.
void MenuGame() {
  LetGo();
  CreateGameForMode(kModePractice);
  if (gCurrentGame) gCurrentGame->AddRosterPlayer();
}

void CheckRecord(GolferRecord &r, const char *who) {
  CheckText(r.name, who);
  if (!r.SettingsInRange())
    Impossible(std::string(who) + ": golfer " + std::to_string(r.golferIndex) + ", level " +
               std::to_string(r.level) + ", handicap " + std::to_string(r.handicap));
  if (!r.ScoresInRange()) Impossible(std::string(who) + ": a hole's strokes");
}

// What the browser shows of a game: its place in play and its players.
void CheckGame(GameModeBase &g) {
  const CourseSelection &cs = g.courseSelection;
  if (cs.currentHole > 17 || cs.firstHole > 17 || cs.holeCount == 0 || cs.firstHole + cs.holeCount > 18 ||
      cs.roundCount == 0 || cs.roundCount > kEventMaxRounds || cs.currentRound > cs.roundCount || cs.pinSet > 3)
    Impossible("hole " + std::to_string(cs.currentHole + 1) + ", round " + std::to_string(cs.currentRound + 1) +
               " of " + std::to_string(cs.roundCount));
  if (!HasPlayerOnTee(&g)) Impossible("nobody on the tee of a game the browser offers");
  CheckText(g.saveName, "the save name");
  for (int k = 0; k < kGroupPlayers && g.playerGroup; ++k) {
    GolfPlayer *p = g.playerGroup->GetPlayer(k);
    if (p->record.flags & kGolferInUse) CheckRecord(p->record, "a player");
  }
  char facts[1024];
  FormatSavedGameFacts(facts, sizeof facts);
}

bool RunGame(const uint8_t *data, size_t size) {
  EmptyFolder(gRoot / "Games");
  WriteFile(gRoot / "Games" / "game0001.dat", data, size);
  MenuGame();
  OpenSavedGamesScreen(nullptr);
  bool listed = false;
  for (int r = 0; gSavedGameList && gSavedGameList->FindItem(r); ++r) {
    TreeListItem *item = gSavedGameList->FindItem(r);
    item->Select();
    OnSavedGameSelected(item);
    if (!gCurrentGame) Impossible("a listed game that does not load");
    CheckGame(*gCurrentGame);
    listed = true;
  }
  if (listed && gSaveGameBrowser) {
    TeeOffSavedGame(nullptr);
    Pump(kMessagesAfterTeeOff);
  }
  LetGo();
  return listed;
}

// The number after each "#" of a highlight's description: the hole and the
// shot.
void CheckHighlight(int row) {
  char text[1024];
  FormatHighlightInfo(row, text, sizeof text);
  const char *hole = std::strchr(text, '#');
  const char *shot = hole ? std::strchr(hole + 1, '#') : nullptr;
  if (!hole || !shot) Impossible(std::string("a description without its hole and shot: ") + text);
  const long h = std::strtol(hole + 1, nullptr, 10), s = std::strtol(shot + 1, nullptr, 10);
  if (h < 1 || h > 18 || s < 1 || s > static_cast<long>(kMostHoleStrokes) + 1)
    Impossible(std::string("hole ") + std::to_string(h) + ", shot " + std::to_string(s));
}

bool RunShot(const uint8_t *data, size_t size) {
  EmptyFolder(gRoot / kSavedShotsFolderName);
  WriteFile(gRoot / kSavedShotsFolderName / "SHOT0001.DAT", data, size);
  MenuGame();
  OpenHighlightsScreen(nullptr);
  bool listed = false;
  for (int r = 0; gHighlightsScreen && gHighlightList && gHighlightList->FindItem(r); ++r) {
    CheckHighlight(r);
    listed = true;
  }
  if (listed) {
    gHighlightList->FindItem(0)->Select();
    PlayHighlight(nullptr);
    Pump(kMessagesAfterTeeOff);
  }
  LetGo();
  return listed;
}

bool RunProfile(const uint8_t *data, size_t size) {
  EmptyFolder(gRoot / gPlayersFolderName);
  WriteFile(gRoot / gPlayersFolderName / "^fuzz.amt", data, size);
  MenuGame();
  // The golfer list reads the file under its file's name and shows the name
  // stored in it; the golfer is loaded as the golfer choice loads it.
  std::vector<std::string> names;
  EnumGolferProfiles([](const char *name, void *list) { static_cast<std::vector<std::string> *>(list)->push_back(name); },
                     &names, 0);
  GolfPlayer p;
  const bool loads = LoadGolferProfile(&p, "fuzz", 0) == 0;
  if (!names.empty() && !loads) Impossible("a listed golfer that does not load");
  if (loads) CheckRecord(p.record, "a profile");
  for (const std::string &name : names)
    if (name.size() > kProfileNameChars) Impossible("a listed name of " + std::to_string(name.size()) + " characters");
  OpenGolferSelect(nullptr);
  LetGo();
  if (!loads) return false;
  // A stroke game on the first course with the golfer on the tee.
  CreateGameForMode(kModeStrokePlay);
  GameModeBase *game = gCurrentGame;
  if (!game || !game->playerGroup) return true;
  GolfPlayer *seat = game->playerGroup->GetPlayer(0);
  if (LoadGolferProfile(seat, "fuzz", 0) != 0) Impossible("a golfer that loaded once does not load again");
  seat->record.flags |= kGolferInUse | kGolferSelected;
  game->courseSelection.LoadCourseNames(0);
  LaunchGame(nullptr);
  Pump(kMessagesAfterTeeOff);
  LetGo();
  return true;
}

}  // namespace

void StartProgramRun(const char *tag) {
  static bool started = false;
  if (started) return;
  started = true;
  setenv("QRL_HEADLESS", "1", 1);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  PLAT_ForceHeadless(true);
  if (!MEM_pools[0]) MEM_initdefault();
  JW_MemInit();
  // The sample program folder: the renderer modules and the data tool's
  // data, beside the fuzz folder in the build.
  const char *given = std::getenv("QRL_PROGRAM_DIR");
  const fs::path program = fs::absolute(given ? fs::path(given) : fs::path("../bin"));
  if (!fs::exists(program / "DATA")) {
    std::fprintf(stderr, "program run: no sample data under %s\n", program.string().c_str());
    std::abort();
  }
  setenv("QRL_PROGRAM_DIR", program.string().c_str(), 1);
  // A program folder of its own: the sample's data linked, its own saves.
  gRoot = fs::temp_directory_path() / ("qrl_" + std::string(tag) + "_" + std::to_string(::getpid()));
  std::error_code ec;
  fs::remove_all(gRoot, ec);
  fs::create_directories(gRoot);
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(gRoot, ignored);
  });
  for (const char *name : {"DATA", "USER", "schedule"})
    if (fs::exists(program / name)) fs::create_directory_symlink(program / name, gRoot / name, ec);
  for (const char *name : {"Games", kSavedShotsFolderName, gPlayersFolderName})
    fs::copy(program / name, gRoot / name, fs::copy_options::recursive, ec);
  REGSTORE_UseFile((gRoot / "registry.txt").string());
  PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, gRoot.string(), "QRL3D"}});
  PLAT_FilesForgetAll();

  gClock.now = [] { return gNow.fetch_add(2) + 2; };
  gClock.sleep = [](uint32_t ms) { gNow += ms; };
  PLAT_SetTestClock(&gClock);
  PLAT_SetMessageBoxHook([](const char *, const char *, uint32_t) { return PLAT_IDOK; });
  PLAT_RegisterClass("QWindow", MainWndProc, 0);
  gQueueWindow = PLAT_CreateWindow(WS_EX_TOOLWINDOW, "QWindow", "program run", WS_POPUP, 0, 0, 10, 10, 0);

  gScreenWidth = 800, gScreenHeight = 600, gScreenDepth = 16;
  gScreenRect = {0, 0, 800, 600};
  gDisplayModeIndex = 1;
  gHardware3DMode = 0;
  gScreenUpdatesEnabled = 1;
  CORA_displayrequest.flags = 0;
  CORA_displayrequest.width = 800;
  CORA_displayrequest.height = 600;
  CORA_displayrequest.defaultdepth = 16;
  CORA_displayrequest.depthbuffer = 0;
  CORA_displayrequest.pagecount = 2;
  SetAppActive();
  if (JW_GetAppFolderSpec(&gProgramFolderSpec) != 0 || SetUpDataFolders() != 0) {
    std::fprintf(stderr, "program run: the data folders cannot be set up\n");
    std::abort();
  }
  if (Setup3D(1, 0) != 1) {
    std::fprintf(stderr, "program run: the software renderer does not start\n");
    std::abort();
  }
  SetDisplayResolution(1, 0);
  ApplyDisplayMode(1, 2);
  if (!OpenGameDisplay(&gScreenRect, gScreenDepth)) {
    std::fprintf(stderr, "program run: the display does not open\n");
    std::abort();
  }
  SetLanguage(1);
  InitBuiltInGolfers();
  AllocCourseCatalogue();
  BuildCourseCatalogue();
  InstallProgramLinks();
  SetModalIdleStep(AnswerBoxes);
}

bool RunSavedFile(SavedFileKind kind, const uint8_t *data, size_t size) {
  switch (kind) {
    case SavedFileKind::kGame: return RunGame(data, size);
    case SavedFileKind::kShot: return RunShot(data, size);
    case SavedFileKind::kProfile: return RunProfile(data, size);
  }
  return false;
}
