// A round against a recorded professional, played from the game against the
// services' stand-in program on loopback: the stand-in plays the
// professional's first two holes on the sample course and serves his pins
// and shot files. From the connection screen the player logs in, picks the
// game and tees off against him; from there the program's own main loop
// plays: each hole's pin is fetched, the person swings (scripted, through
// the swing meter), the professional's turn fetches his next shot file and
// plays it, and any board the round shows is closed as the player closes
// it. His first shot of the second hole is withheld once: the round waits
// behind the wait screen, which closes when the file comes on the next try.
// Every link is the program's own, on a started display and a test clock far
// from 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/program_links.h"
#include "app/winmain.h"
#include "course/course_catalogue.h"
#include "frontend/golfer/golfer_select_screen.h"
#include "frontend/lobby/net_connect_screen.h"
#include "frontend/vorn/vorn_screen.h"
#include "frontend/vorn/wait_screen.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/mode_factory.h"
#include "game/online/inet_game.h"
#include "game/online/net_records.h"
#include "game/online/services/account_service.h"
#include "game/online/services/login_store.h"
#include "game/online/services/service_hosts.h"
#include "game/online/vorn_game.h"
#include "game/records/checkpoint.h"
#include "game/records/golfer_roster.h"
#include "net/comm/comm_layer.h"
#include "platform/platform.h"
#include "platform/winmsg.h"
#include "support/golf_harness.h"
#include "support/program_round.h"
#include "support/scratch_program.h"
#include "support/sdl_road.h"
#include "support/standin_process.h"
#include "sys/appstate.h"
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

constexpr const char *kPro = "Harlan Voss";  // the first game's professional (event 1, the parkland course)

PushButton *ButtonCaptioned(UiScreen *screen, const char *caption) {
  for (uint32_t i = 0; screen && caption && i < screen->ControlCount(); ++i)
    if (auto *b = dynamic_cast<PushButton *>(screen->ControlAt(i)); b && b->Caption() && std::string(b->Caption()) == caption)
      return b;
  return nullptr;
}

// What the round showed of the wait screen.
struct Waits {
  int opened = 0, shown = 0, closed = 0;
};
Waits gWaits;
void (*gOpenWait)() = nullptr;
void (*gCloseWait)() = nullptr;

class VornRound : public uitest::OnDisplay {
 protected:
  void SetUp() override {
    uitest::OnDisplay::SetUp();
    folder_ = fs::temp_directory_path() / ("qrl_vorn_round_" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    const std::string modules = std::getenv("QRL_PROGRAM_DIR") ? std::getenv("QRL_PROGRAM_DIR") : "";
    setenv("QRL_PROGRAM_DIR", QRL_TEST_PROGRAM_DIR, 1);
    scratch_ = std::make_unique<testsupport::ScratchProgramFolder>("vornround");
    setenv("QRL_PROGRAM_DIR", modules.c_str(), 1);
    fs::create_directories(scratch_->Root() / "Players");
    fs::copy_file(fs::path(QRL_TEST_PROGRAM_DIR) / "Players" / "^ann.net", scratch_->Root() / "Players" / "^ann.net");
    SetLanguage(1);
    ASSERT_EQ(SetUpDataFolders(), 0);
    ASSERT_EQ(AllocCourseCatalogue(), 0);
    ASSERT_EQ(BuildCourseCatalogue(), 0);
    InitBuiltInGolfers();
    // The harness's clock (its swings run on it), far from 0 and across
    // the wrap during the round; the loop's rests add to it from a thread
    // of their own (restMs_).
    harness_.clock = 0xFFFF0000u;
    clock_.now = [this] { return harness_.TestClock()->now() + restMs_.load(); };
    clock_.sleep = [this](uint32_t ms) { harness_.TestClock()->sleep(ms); };
    PLAT_SetTestClock(&clock_);
    gFrameTick = gLastInputTick = PLAT_GetTickCount();
    PLAT_SetMessageBoxHook([this](const char *text, const char *, uint32_t) {
      told_.push_back(text ? text : "");
      return 1;
    });
    SetLoginKeyFilePath((folder_ / "login.key").string());
    ForgetSessionLogin();
    std::memset(gNetPlayerName, 0, sizeof gNetPlayerName);
  }
  void TearDown() override {
    PLAT_SetMessageBoxHook(nullptr);
    SetLoginKeyFilePath("");
    scratch_.reset();
    fs::remove_all(folder_);
    uitest::OnDisplay::TearDown();
  }

  void Round();
  void LeaveWhileWaiting();
  void ResumeFromTheCheckpoint();
  // From the connection screen, logged in with the kept login, to the
  // first tee of the service's first game: the round is the current game.
  void TeeOffAgainstHim(const testsupport::StandinProcess &standin);
  // The main loop with the test clock also running while it rests (four
  // times as fast as the wall clock), so the program's timers come; a round
  // gone astray (waiting for a file that never comes, say) still ends after
  // a while: a download waited for then ends the tournament.
  void RunMainLoopWithTheClockRunning() {
    std::atomic<bool> ended{false};
    std::thread ticker([this, &ended] {
      for (int ms = 0; ms < 120000 && !ended; ++ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        restMs_ += 4;
      }
      if (ended) return;
      gWaitQuitRequested = 1;
      PLAT_PostMessage(gQueueWindow, WM_QUIT, 0, 0);
    });
    RunMainLoop(0);
    ended = true;
    ticker.join();
  }

  GolfHarness harness_;
  std::atomic<uint32_t> restMs_{0};
  fs::path folder_;
  std::unique_ptr<testsupport::ScratchProgramFolder> scratch_;
  std::vector<std::string> told_;
};

// In a copy of the test program of its own: the program's links stay there.
TEST_F(VornRound, AgainstTheProfessionalPastTheFirstHoleAndAWithheldShot) {
  sdlroad::InFreshProcess([this] {
    Round();
    return !HasFailure();
  });
}

// Left while the professional's shot is waited for, his tournament is not
// offered again: "Leave the tournament? You cannot come back to it." once
// left the round's checkpoint behind, and the next entry into network play
// offered to go on with it.
TEST_F(VornRound, LeftWhileHisShotIsAwaitedTheRoundIsNotOfferedAgain) {
  sdlroad::InFreshProcess([this] {
    LeaveWhileWaiting();
    return !HasFailure();
  });
}

// A round left with its checkpoint behind and resumed: the restored hole
// stands with the professional's pin again, fetched from the service as
// the hole's start fetched it.
TEST_F(VornRound, AResumedRoundFetchesThePinOfItsHoleAgain) {
  sdlroad::InFreshProcess([this] {
    ResumeFromTheCheckpoint();
    return !HasFailure();
  });
}

void VornRound::TeeOffAgainstHim(const testsupport::StandinProcess &standin) {
  {
    RegistryKey key("Network", 1);
    for (const char *name : {"AccountHost", "TourTrakHost", "ShotServerHost", "VornHost"})
      key.SetString(name, standin.Host().c_str());
    key.Close();
    LoadServiceHosts();
  }
  ASSERT_TRUE(CreateGameForMode(0));
  StartNetworkPlay(0);
  ASSERT_NE(dynamic_cast<NetConnectScreen *>(gCurrentScreen), nullptr);
  PushButton *nesk = ButtonCaptioned(gCurrentScreen, gNESKStr);
  ASSERT_NE(nesk, nullptr);
  gGolfPrefs.SetSaveLogin(1);
  ASSERT_TRUE(SaveLogin("ann", "Secret"));
  nesk->Action()(nesk);
  ASSERT_EQ(gCurrentScreen, gVornScreen);
  ASSERT_NE(gVornGameList, nullptr);
  gVornGameList->FindItem(0)->Select();
  gVornGameList->Fire();
  ASSERT_EQ(uint32_t{gVornGame.eventNumber}, 1u);
  ASSERT_STREQ(gVornGame.proName, kPro);
  PushButton *teeOff = ButtonCaptioned(gCurrentScreen, gStrTeeOff);
  ASSERT_NE(teeOff, nullptr);
  teeOff->Action()(teeOff);
  ASSERT_EQ(gVornScreen, nullptr);
  ASSERT_NE(dynamic_cast<VornGame *>(gCurrentGame), nullptr);
}

void VornRound::ResumeFromTheCheckpoint() {
  testsupport::PlayThroughTheProgram(harness_);
  harness_.swingScript = {{1.0f, 0}, {0.96f, 300}, {1.0f, -300}};
  const std::string modules = std::getenv("QRL_PROGRAM_DIR") ? std::getenv("QRL_PROGRAM_DIR") : "";
  setenv("QRL_PROGRAM_DIR", QRL_TEST_PROGRAM_DIR, 1);
  testsupport::StandinProcess standin(folder_, "vorn", {"--vorn", "--vorn-holes", "2", "--account", "ann:Secret"});
  setenv("QRL_PROGRAM_DIR", modules.c_str(), 1);
  ASSERT_TRUE(standin.Listening());
  TeeOffAgainstHim(standin);
  ASSERT_FALSE(HasFatalFailure());
  SetModalIdleStep([] {
    if (auto *board = dynamic_cast<ZelDialog *>(gCurrentScreen); board && !board->Done()) board->EndDialog(1);
    return 0;
  });
  // The round is left (as a crash leaves it) at the first turn after the
  // person's first shot wrote the checkpoint; the pin then stands where the
  // hole's start put it.
  static Vec3 pinLeft{};
  static int left = 0;
  left = 0;
  harness_.onCall = [](FlowCall call) {
    if (call == FlowCall::kBeginTurn && gCheckPoint.mainExists && left++ == 0) {
      if (gCurrentGame) gCurrentGame->GetPinPosition(&pinLeft);
      PLAT_PostQuitMessage(0);
    }
  };
  RunMainLoopWithTheClockRunning();
  harness_.onCall = nullptr;
  ASSERT_EQ(left, 1) << "no checkpoint was written";
  ASSERT_NE(gCurrentGame, nullptr);
  const uint32_t hole = gCurrentGame->courseSelection.currentHole;
  const std::string pinPath = VornPinPath(1, kPro, 0, hole);
  auto pinFetches = [&standin, &pinPath] {
    int n = 0;
    for (const std::string &line : standin.Log()) n += line.rfind("200 GET " + pinPath + " ", 0) == 0 ? 1 : 0;
    return n;
  };
  const auto fetchedBefore = pinFetches();
  EXPECT_EQ(fetchedBefore, 1);

  // The program starts again and finds the round's checkpoint: the player
  // resumes it.
  ASSERT_EQ(gCheckPoint.ResumeIfInProgress(), 1u);
  SetModalIdleStep(nullptr);
  ASSERT_NE(dynamic_cast<VornGame *>(gCurrentGame), nullptr);
  EXPECT_EQ(gCurrentGame->courseSelection.currentHole, hole);
  EXPECT_EQ(pinFetches(), fetchedBefore + 1) << "the resumed hole's pin was not fetched";
  Vec3 pin{};
  gCurrentGame->GetPinPosition(&pin);
  EXPECT_EQ(pin.x, pinLeft.x);
  EXPECT_EQ(pin.y, pinLeft.y);
}

void VornRound::LeaveWhileWaiting() {
  testsupport::PlayThroughTheProgram(harness_);
  harness_.swingScript = {{1.0f, 0}, {0.96f, 300}, {1.0f, -300}};
  // His first shot of the second hole never comes: by then the person has
  // played the first hole, whose strokes wrote the checkpoint.
  const std::string held = VornShotPath(1, kPro, 0, 1, 0);
  const std::string modules = std::getenv("QRL_PROGRAM_DIR") ? std::getenv("QRL_PROGRAM_DIR") : "";
  setenv("QRL_PROGRAM_DIR", QRL_TEST_PROGRAM_DIR, 1);
  testsupport::StandinProcess standin(folder_, "vorn",
                                      {"--vorn", "--vorn-holes", "2", "--account", "ann:Secret", "--script",
                                       held + "=404,404,404,404,404,404,404,404,404,404"});
  setenv("QRL_PROGRAM_DIR", modules.c_str(), 1);
  ASSERT_TRUE(standin.Listening());
  TeeOffAgainstHim(standin);
  ASSERT_FALSE(HasFatalFailure());
  SetModalIdleStep([] {
    if (auto *board = dynamic_cast<ZelDialog *>(gCurrentScreen); board && !board->Done()) board->EndDialog(1);
    return 0;
  });
  // When the wait screen comes, the round's checkpoint is there; the
  // player chooses Quit and ends the tournament.
  static std::string checkpoint;
  static bool keptWhenWaiting = false;
  checkpoint.clear();
  keptWhenWaiting = false;
  gOpenWait = gInternetServices.openWaitScreen;
  gInternetServices.openWaitScreen = [] {
    gOpenWait();
    checkpoint = gCheckPoint.mainPath;
    keptWhenWaiting = !checkpoint.empty() && fs::exists(checkpoint);
    gWaitQuitRequested = 1;
  };
  harness_.onCall = [](FlowCall call) {
    if (call == FlowCall::kExitGameToMenus) PLAT_PostQuitMessage(0);
  };
  RunMainLoopWithTheClockRunning();
  SetModalIdleStep(nullptr);
  gInternetServices.openWaitScreen = gOpenWait;

  ASSERT_TRUE(keptWhenWaiting) << "no checkpoint when the wait began: " << checkpoint;
  EXPECT_EQ(std::count(told_.begin(), told_.end(), GameText("gNESKEndTournStr", 0, "End the tournament?")), 1);
  EXPECT_EQ(gCurrentGame ? gCurrentGame->gameAborted : 1u, 1u);
  EXPECT_FALSE(fs::exists(checkpoint)) << "the left round's checkpoint stays";
  // Back in network play nothing is offered.
  told_.clear();
  EXPECT_EQ(gCheckPoint.ResumeIfInProgress(), 0u);
  EXPECT_TRUE(told_.empty()) << told_.front();
}

void VornRound::Round() {
  // Every call goes to the program but the person's swing (scripted) and
  // the ways out of the round to the menus.
  testsupport::PlayThroughTheProgram(harness_);
  harness_.swingScript = {{1.0f, 0}, {0.96f, 300}, {1.0f, -300}};
  gOpenWait = gInternetServices.openWaitScreen;
  gCloseWait = gInternetServices.closeWaitScreen;
  ASSERT_NE(gOpenWait, nullptr);
  gInternetServices.openWaitScreen = [] {
    ++gWaits.opened;
    gOpenWait();
    if (gWaitScreen) ++gWaits.shown;
  };
  gInternetServices.closeWaitScreen = [] {
    ++gWaits.closed;
    gCloseWait();
  };

  // The professional's first shot of the second hole is withheld once.
  const std::string held = VornShotPath(1, kPro, 0, 1, 0);
  // It plays the rounds on the sample data set.
  const std::string modules = std::getenv("QRL_PROGRAM_DIR") ? std::getenv("QRL_PROGRAM_DIR") : "";
  setenv("QRL_PROGRAM_DIR", QRL_TEST_PROGRAM_DIR, 1);
  testsupport::StandinProcess standin(
      folder_, "vorn", {"--vorn", "--vorn-holes", "2", "--account", "ann:Secret", "--script", held + "=404"});
  setenv("QRL_PROGRAM_DIR", modules.c_str(), 1);
  ASSERT_TRUE(standin.Listening());

  // To the service's screen with the kept login, the first game picked;
  // Tee Off against him. From here on the program's main loop plays. The
  // player closes each board the round shows.
  TeeOffAgainstHim(standin);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(uint32_t{gVornGame.noScoring}, 0u);
  ASSERT_NE(dynamic_cast<VornGame *>(gCurrentGame), nullptr);
  SetModalIdleStep([] {
    if (auto *board = dynamic_cast<ZelDialog *>(gCurrentScreen); board && !board->Done()) board->EndDialog(1);
    return 0;
  });
  // The round is left once the turn after the withheld shot's has begun
  // (or when the game goes back to the menus before that).
  static int begunAfterWait = 0;
  begunAfterWait = 0;
  harness_.onCall = [](FlowCall call) {
    if ((call == FlowCall::kBeginTurn && gWaits.closed > 0 && begunAfterWait++ == 0) ||
        (call == FlowCall::kExitGameToMenus && begunAfterWait == 0))
      PLAT_PostQuitMessage(0);
  };
  RunMainLoopWithTheClockRunning();
  SetModalIdleStep(nullptr);
  EXPECT_EQ(begunAfterWait, 1) << "the round did not come past the withheld shot";

  // What the round fetched of the professional's files, in order: each
  // hole's pin first, then his shots from 0000, the withheld one asked
  // again under its number until it came.
  const std::string root = "/vorn2000/1-Harlan+Voss/";
  std::vector<std::string> fetched;
  for (const std::string &line : standin.Log())
    if (line.find(root) != std::string::npos) fetched.push_back(line.substr(0, line.find(" HTTP/1.0")));
  std::vector<std::string> expected = {"200 GET " + VornPinPath(1, kPro, 0, 0)};
  uint32_t firstHoleShots = 0;
  for (const std::string &f : fetched)
    if (f.rfind("200 GET " + root + "0000", 0) == 0 && f.substr(f.size() - 4) == ".dat") ++firstHoleShots;
  for (uint32_t s = 0; s < firstHoleShots; ++s) expected.push_back("200 GET " + VornShotPath(1, kPro, 0, 0, s));
  expected.push_back("200 GET " + VornPinPath(1, kPro, 0, 1));
  expected.push_back("404 GET " + held);
  expected.push_back("200 GET " + held);
  // (His next shots of the hole may follow before the person's turn.)
  ASSERT_GE(fetched.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(fetched.begin(), fetched.begin() + static_cast<std::ptrdiff_t>(expected.size())),
            expected);
  for (size_t i = expected.size(); i < fetched.size(); ++i)
    EXPECT_EQ(fetched[i], "200 GET " + VornShotPath(1, kPro, 0, 1, static_cast<uint32_t>(i - expected.size() + 1)));

  // The round was registered under the player's own name ("ann").
  bool registered = false;
  for (const std::string &line : standin.Log())
    registered = registered || line.rfind("200 POST /isapi/tourtrak.dll?InitScorecard HTTP/1.0 user=616E6E ", 0) == 0;
  EXPECT_TRUE(registered);

  // Each of his files played once as his stroke: his card on the first
  // hole is the files he holed out with, the person's his own strokes.
  GameModeBase *game = gCurrentGame;
  ASSERT_NE(dynamic_cast<VornGame *>(game), nullptr);
  GolfPlayer *person = game->playerGroup->players[0];
  GolfPlayer *pro = game->playerGroup->players[1];
  ASSERT_STREQ(GolferRoster.displayNames[pro->record.golferIndex], kPro);
  uint32_t proStrokes = 0, personStrokes = 0;
  pro->record.GetHoleStrokes(0, 0, &proStrokes, nullptr);
  person->record.GetHoleStrokes(0, 0, &personStrokes, nullptr);
  EXPECT_GE(firstHoleShots, 2u);
  EXPECT_EQ(proStrokes & ~kPickedUp, firstHoleShots);
  EXPECT_GE(personStrokes & ~kPickedUp, 1u);
  EXPECT_EQ(game->courseSelection.currentHole, 1u) << "the second hole";
  pro->record.GetHoleStrokes(0, 1, &proStrokes, nullptr);
  EXPECT_GE(proStrokes & ~kPickedUp, 1u) << "the withheld shot, played once it came";

  // The withheld file brought the wait screen once; it closed when the file came.
  EXPECT_EQ(gWaits.opened, 1);
  EXPECT_EQ(gWaits.shown, 1);
  EXPECT_EQ(gWaits.closed, 1);
  EXPECT_EQ(gWaitScreen, nullptr);
  EXPECT_FALSE(BusyPumpRunning());
}

}  // namespace
