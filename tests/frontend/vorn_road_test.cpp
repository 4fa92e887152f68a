// The recorded professionals' road against the services' stand-in program,
// a process of its own on loopback: from the connection screen the player
// picks the service (its version checked), logs in with his kept login, sees the
// service's message and games, picks a game, whose professional and course
// are found by name and GUID, and tees off in TV mode; the professional's
// first shot file is withheld, the wait screen shows the stand-in's
// banners, and Quit asks whether to end the tournament. Every link is the
// program's own, on a started display and a test clock far from 0; the
// player's click on Quit comes from a second thread while the round waits.
#include <gtest/gtest.h>

#include <atomic>
#include <typeinfo>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/program_links.h"
#include "course/course_catalogue.h"
#include "frontend/golfer_select_screen.h"
#include "frontend/lobby/net_connect_screen.h"
#include "frontend/vorn/vorn_screen.h"
#include "frontend/vorn/wait_screen.h"
#include "game/flow/course_selection.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/mode_factory.h"
#include "game/online/account_service.h"
#include "game/online/login_store.h"
#include "game/online/net_records.h"
#include "game/online/service_hosts.h"
#include "game/online/vorn_game.h"
#include "game/records/golfer_roster.h"
#include "net/comm/comm_layer.h"
#include "platform/platform.h"
#include "platform/winmsg.h"
#include "support/scratch_program.h"
#include "support/sdl_road.h"
#include "support/standin_process.h"
#include "sys/datafolders.h"
#include "sys/golf_prefs.h"
#include "sys/registry_key.h"
#include "ui/busy_pump.h"
#include "ui/controls/push_button.h"
#include "ui/controls/tree_list_box.h"
#include "ui/dialog.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"
#include "ui_display_fixture.h"

namespace {

namespace fs = std::filesystem;

PushButton *ButtonCaptioned(UiScreen *screen, const char *caption) {
  for (uint32_t i = 0; screen && caption && i < screen->ControlCount(); ++i)
    if (auto *b = dynamic_cast<PushButton *>(screen->ControlAt(i)); b && b->Caption() && std::string(b->Caption()) == caption)
      return b;
  return nullptr;
}

bool WaitFor(const std::function<bool()> &done, int ms = 20000) {
  for (int waited = 0; waited < ms; waited += 5) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

class VornRoad : public uitest::OnDisplay {
 protected:
  void SetUp() override {
    uitest::OnDisplay::SetUp();
    folder_ = fs::temp_directory_path() / ("qrl_vorn_road_" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // A program folder of its own over the sample data: the road writes
    // the last game, the golfers' temporary files and the banners there.
    const std::string modules = std::getenv("QRL_PROGRAM_DIR") ? std::getenv("QRL_PROGRAM_DIR") : "";
    setenv("QRL_PROGRAM_DIR", QRL_TEST_PROGRAM_DIR, 1);
    scratch_ = std::make_unique<testsupport::ScratchProgramFolder>("vornroad");
    setenv("QRL_PROGRAM_DIR", modules.c_str(), 1);
    // The player's one network golfer, Ann of the sample golfers.
    fs::create_directories(scratch_->Root() / "Players");
    fs::copy_file(fs::path(QRL_TEST_PROGRAM_DIR) / "Players" / "^ann.net", scratch_->Root() / "Players" / "^ann.net");
    SetLanguage(1);
    ASSERT_EQ(SetUpDataFolders(), 0);
    ASSERT_EQ(AllocCourseCatalogue(), 0);
    ASSERT_EQ(BuildCourseCatalogue(), 0);
    InitBuiltInGolfers();
    // Far from 0, and across the wrap while the round waits; each sleep
    // takes a little real time, so the pump's frames keep pace.
    now_ = 0xFFFF0000u;
    gFrameTick = gLastInputTick = now_;
    clock_.sleep = [this](uint32_t ms) {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms / 10 + 1));
      now_ += ms;
    };
    PLAT_SetMessageBoxHook([this](const char *text, const char *, uint32_t) {
      told_.push_back(text ? text : "");
      return 1;
    });
    SetLoginKeyFilePath((folder_ / "login.key").string());
    ForgetSessionLogin();
    std::memset(gNetPlayerName, 0, sizeof gNetPlayerName);
  }
  void TearDown() override {
    PLAT_SetAsyncKeyState(VK_LBUTTON, false);
    PLAT_SetMessageBoxHook(nullptr);
    if (gWaitScreen) {
      gWaitQuitRequested = 1;
      CloseWaitScreen();
    }
    StopBusyPump();
    gWaitQuitRequested = 0;
    delete gCurrentScreen;
    gCurrentScreen = nullptr;
    DestroyCommLayer();
    delete gCurrentGame;
    gCurrentGame = nullptr;
    gVornGame = VornGameRecord{};
    gVornDownloadBusy = 0;
    gVornStarting = 0;
    gCommStage = 0;
    gExitToMainMenu = 0;
    EraseLogin();
    gGolfPrefs.SetSaveLogin(0);
    SetLoginKeyFilePath("");
    ForgetSessionLogin();
    std::memset(gNetPlayerName, 0, sizeof gNetPlayerName);
    FreeCourseCatalogue();
    FreeAllStrings();
    scratch_.reset();
    fs::remove_all(folder_);
    uitest::OnDisplay::TearDown();
  }
  // The program's hosts for the services, as its settings give them.
  static void PointAt(const std::string &host) {
    RegistryKey key("Network", 1);
    for (const char *name : {"AccountHost", "VornHost"}) key.SetString(name, host.c_str());
    key.Close();
    LoadServiceHosts();
  }

  void Road();

  fs::path folder_;
  std::unique_ptr<testsupport::ScratchProgramFolder> scratch_;
  std::vector<std::string> told_;
};

// In a copy of the test program of its own: the program's links stay
// there, out of the other tests' way.
TEST_F(VornRoad, FromTheConnectionScreenToTheEndOfTheTournament) {
  sdlroad::InFreshProcess([this] {
    InstallProgramLinks();
    Road();
    return !HasFailure();
  });
}

void VornRoad::Road() {
  // The professional's first shot of the first game (event 1, the first
  // hole of round 0) is withheld.
  const std::string shot = VornShotPath(1, "Harlan Voss", 0, 0, 0);
  testsupport::StandinProcess standin(folder_, "vorn", {"--vorn", "--account", "ann:Secret", "--script", shot + "=404"});
  ASSERT_TRUE(standin.Listening());
  PointAt(standin.Host());

  // Network play entered as the main menu enters it, from a stroke game.
  ASSERT_TRUE(CreateGameForMode(0));
  gCurrentGame->courseSelection.LoadCourseNames(static_cast<uint16_t>(FindCourseByName("SALTMARSH")));
  StartNetworkPlay(0);
  ASSERT_NE(dynamic_cast<NetConnectScreen *>(gCurrentScreen), nullptr)
      << (gCurrentScreen ? typeid(*gCurrentScreen).name() : "no screen") << " " << gNetPlayerName;
  PushButton *nesk = ButtonCaptioned(gCurrentScreen, gNESKStr);
  ASSERT_NE(nesk, nullptr);

  // The player's login is kept (the keep-login preference on), so no
  // dialog asks for it.
  gGolfPrefs.SetSaveLogin(1);
  ASSERT_TRUE(SaveLogin("ann", "Secret"));
  nesk->Action()(nesk);
  EXPECT_TRUE(told_.empty()) << told_.front();

  // The service's screen with its message and a game on each sample course.
  ASSERT_NE(gVornScreen, nullptr);
  ASSERT_EQ(gCurrentScreen, gVornScreen);
  EXPECT_STREQ(gNetPlayerName, "ann");
  EXPECT_EQ(std::string(gVornMotd).rfind("Welcome to the recorded rounds.", 0), 0u) << gVornMotd;
  ASSERT_NE(gVornGameList, nullptr);
  std::vector<std::string> listed;
  for (int32_t r = 0; gVornGameList->FindItem(r); ++r) listed.emplace_back(gVornGameList->FindItem(r)->Text());
  EXPECT_EQ(listed, (std::vector<std::string>{"Harrow Glen Classic", "Saltmarsh Bay Classic"}));
  EXPECT_EQ(gCurrentGame->GetGameMode(0), kVornModeId);

  // The first game: Harlan Voss on the parkland course, found by its GUID.
  TreeListItem *first = gVornGameList->FindItem(0);
  first->Select();
  gVornGameList->Fire();
  EXPECT_TRUE(told_.empty()) << told_.front();
  ASSERT_EQ(uint32_t{gVornGame.eventNumber}, 1u);
  GolfPlayer *pro = gCurrentGame->playerGroup->players[1];
  EXPECT_STREQ(GolferRoster.displayNames[pro->record.golferIndex], "Harlan Voss");
  EXPECT_TRUE(pro->record.flags & kGolferInUse);
  EXPECT_STREQ(gCurrentGame->courseSelection.courseFullName, "HARROW");

  // Tee Off watching him (TV mode): the round starts, the screen is gone.
  ASSERT_NE(gVornTvModeButton, nullptr);
  gVornTvModeButton->SetIndex(1);
  PushButton *teeOff = ButtonCaptioned(gCurrentScreen, gStrTeeOff);
  ASSERT_NE(teeOff, nullptr);
  teeOff->Action()(teeOff);
  EXPECT_TRUE(told_.empty()) << told_.front();
  EXPECT_EQ(gCurrentScreen, nullptr);
  EXPECT_EQ(gVornScreen, nullptr);
  EXPECT_EQ(gCommStage.load(), kCommStageGame);
  EXPECT_EQ(uint32_t{gVornGame.noScoring}, 1u) << "the TV flag";
  GolfPlayer *onTee = gCurrentGame->playerGroup->players[0];
  EXPECT_STREQ(GolferRoster.displayNames[onTee->record.golferIndex], "Harlan Voss");
  PlatMsg m;
  std::vector<uint32_t> posted;
  while (PLAT_PeekMessage(&m, gQueueWindow, kGolfMessage, kGolfMessage, PM_REMOVE)) posted.push_back(uint32_t(m.wParam));
  EXPECT_EQ(posted, std::vector<uint32_t>{kGolfGameStart});

  // His turn: the shot file is not there. The player waits behind the
  // wait screen until both banners are up, then clicks Quit.
  std::atomic<bool> banners{false}, quit{false};
  std::thread watcher([&] {
    if (!WaitFor([] { return gWaitScreen != nullptr; })) return;
    WaitScreen *screen = gWaitScreen;
    banners = WaitFor([&] { return screen->table_[0].loaded && screen->table_[1].loaded; });
    const JW_Rect r = screen->rect_;
    PLAT_MovePointer(gQueueWindow, r.right - 150 + 5, r.bottom - 95 + 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    PLAT_SetAsyncKeyState(VK_LBUTTON, true);
    quit = WaitFor([] { return gWaitQuitRequested.load() != 0; });
    PLAT_SetAsyncKeyState(VK_LBUTTON, false);
    if (!quit) gWaitQuitRequested = 1;  // whatever went wrong, the wait ends
  });
  gCurrentGame->courseSelection.currentPlayer = 0;
  gCurrentPlayer = onTee;
  gCurrentGame->HandleGolfMessage(kGolfTurnBegin, 0);
  gCurrentPlayer = nullptr;
  watcher.join();
  EXPECT_TRUE(banners);
  EXPECT_TRUE(quit);
  EXPECT_EQ(gWaitScreen, nullptr);
  EXPECT_FALSE(BusyPumpRunning());
  EXPECT_EQ(told_, std::vector<std::string>{GameText("gNESKEndTournStr", 0, "End the tournament?")});
  EXPECT_EQ(gCurrentGame->gameAborted, 1u);

  // What the stand-in was asked, in order (the banners again at each
  // rotation, none here: the wait was shorter than the interval).
  std::vector<std::string> asked;
  for (const std::string &line : standin.Log()) asked.push_back(line.substr(0, line.find(" HTTP/1.0")));
  const std::vector<std::string> expected = {
      "200 GET /vorn2000/version.txt",
      "200 POST /isapi/acctmngr.dll?RequiredVersionNumberZQ1",
      "200 POST /isapi/acctmngr.dll?ValidatePlayer",
      "200 GET /vorn2000/motd.txt",
      "200 GET /vorn2000/games.idx",
      "404 GET " + shot,
      "200 GET /vorn2000/banners/index.txt",
      "200 GET /vorn2000/banners/0.fsh",
      "200 GET /vorn2000/banners/1.fsh",
  };
  EXPECT_EQ(asked, expected);
}

}  // namespace
