// The recorded professionals' road against the services' stand-in program,
// a process of its own on loopback: from the connection screen the player
// picks the service (its version checked), types his login into the login
// dialog, sees the service's message and games, picks a game, whose
// professional and course are found by name and GUID, and tees off in TV
// mode; the professional's first shot file is withheld, and the wait screen
// shows the stand-in's banners, turns them at the banner index's interval
// and follows a clicked banner's link; Quit asks whether to end the
// tournament. Every link is the program's own, on a started display and a
// test clock far from 0; the player's keys and clicks are SDL's own events,
// taken by the library window's thread as the game gets them, while the
// main thread runs the dialog's loop or waits for the shot.
#include <SDL.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "app/program_links.h"
#include "course/course_catalogue.h"
#include "frontend/golfer/golfer_select_screen.h"
#include "frontend/lobby/net_connect_screen.h"
#include "frontend/online/account_login_dialog.h"
#include "frontend/vorn/vorn_screen.h"
#include "frontend/vorn/wait_screen.h"
#include "game/flow/course_selection.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/mode_factory.h"
#include "game/online/services/account_service.h"
#include "game/online/services/login_store.h"
#include "game/online/net_records.h"
#include "game/online/services/service_hosts.h"
#include "game/online/vorn_game.h"
#include "game/records/golfer_roster.h"
#include "gfx/cora/window.h"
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

// Which of the stand-in's banner pictures (their colours, 0-3) the page
// shows at a point; -1 for none of them. The watcher looks at the page as a
// camera would, while the pump draws it: a pixel caught mid-draw is read
// again on the next look, so the thread check leaves these reads alone.
__attribute__((no_sanitize("thread"))) int BannerColourAt(int32_t x, int32_t y) {
  static constexpr uint32_t kColours[] = {0xFF00308Fu, 0xFFD40139u, 0xFF1E8C3Cu, 0xFFE0A020u};
  const WINDOW *w = gPageWorlds[gWorkPage].window;
  if (!w || x < 0 || y < 0 || x >= w->width || y >= w->height) return -1;
  const uint16_t p = reinterpret_cast<const uint16_t *>(w->pixels + y * w->pitch)[x];
  const int r = ((p >> 11) & 31) * 255 / 31, g = ((p >> 5) & 63) * 255 / 63, b = (p & 31) * 255 / 31;
  for (int k = 0; k < 4; ++k) {
    const int dr = r - int(kColours[k] >> 16 & 255), dg = g - int(kColours[k] >> 8 & 255);
    const int db = b - int(kColours[k] & 255);
    if (dr * dr + dg * dg + db * db < 3 * 16 * 16) return k;
  }
  return -1;
}

// The bytes of a file, empty when there is none.
std::string FileBytes(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The process's standard error goes to a file while it lives; Stop puts
// it back and shows what was said.
class StderrToFile {
 public:
  explicit StderrToFile(const fs::path &file) : file_(file) {
    std::fflush(stderr);
    kept_ = dup(2);
    const int to = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (to >= 0) {
      dup2(to, 2);
      close(to);
    }
  }
  ~StderrToFile() { Stop(); }
  void Stop() {
    if (kept_ < 0) return;
    std::fflush(stderr);
    dup2(kept_, 2);
    close(kept_);
    kept_ = -1;
    std::fputs(FileBytes(file_).c_str(), stderr);
  }

 private:
  fs::path file_;
  int kept_ = -1;
};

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
    now_ = 0xFFFFE000u;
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
// there, out of the other tests' way. The copy's failures are shown on its
// standard error, all the test shows of it.
TEST_F(VornRoad, FromTheConnectionScreenToTheEndOfTheTournament) {
  sdlroad::InFreshProcess([this] {
    InstallProgramLinks();
    ::testing::TestPartResultArray results;
    {
      ::testing::ScopedFakeTestPartResultReporter catcher(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
      Road();
    }
    bool passed = true;
    for (int i = 0; i < results.size(); ++i) {
      const ::testing::TestPartResult &r = results.GetTestPartResult(i);
      if (!r.failed()) continue;
      std::fprintf(stderr, "%s:%d: %s\n", r.file_name() ? r.file_name() : "", r.line_number(), r.message());
      passed = false;
    }
    return passed;
  });
}

void VornRoad::Road() {
  // The professional's first shot of the first game (event 1, the first
  // hole of round 0) is withheld.
  const std::string shot = VornShotPath(1, "Harlan Voss", 0, 0, 0);
  testsupport::StandinProcess standin(folder_, "vorn", {"--vorn", "--account", "ann:Secret", "--script", shot + "=404"});
  ASSERT_TRUE(standin.Listening());
  PointAt(standin.Host());
  // The player's keys and clicks, through the library window.
  SDL_Window *window = sdlroad::ShowLibraryWindow();
  ASSERT_NE(window, nullptr) << "no SDL video here";
  sdlroad::Events events(window);
  // What the program says on its standard error, read at the end.
  const fs::path said = folder_ / "stderr.txt";
  StderrToFile saying(said);

  // Network play entered as the main menu enters it, from a stroke game.
  ASSERT_TRUE(CreateGameForMode(0));
  gCurrentGame->courseSelection.LoadCourseNames(static_cast<uint16_t>(FindCourseByName("SALTMARSH")));
  StartNetworkPlay(0);
  ASSERT_NE(dynamic_cast<NetConnectScreen *>(gCurrentScreen), nullptr)
      << (gCurrentScreen ? typeid(*gCurrentScreen).name() : "no screen") << " " << gNetPlayerName;
  PushButton *nesk = ButtonCaptioned(gCurrentScreen, gNESKStr);
  ASSERT_NE(nesk, nullptr);

  // No login is kept: the dialog asks, and the player types it in once
  // the name field takes text.
  gGolfPrefs.SetSaveLogin(0);
  std::atomic<bool> typed{false}, answered{false}, taken{true};
  std::thread typist([&] {
    if (!WaitFor([] { return PLAT_TextInputActive(); })) return;
    events.Text("ann");
    events.Key(SDL_SCANCODE_TAB);
    events.Text("Secret");
    events.Key(SDL_SCANCODE_RETURN);
    typed = true;
    // A dialog that kept on asking is closed, and the road fails here.
    if (!WaitFor([&] { return answered.load(); })) {
      taken = false;
      events.Key(SDL_SCANCODE_ESCAPE);
    }
  });
  nesk->Action()(nesk);
  answered = true;
  typist.join();
  ASSERT_TRUE(typed) << "the dialog never took text";
  ASSERT_TRUE(taken) << "the dialog did not take the typed login";
  EXPECT_TRUE(told_.empty()) << told_.front();
  // Back in the game's main loop, its next frame asks for the text input as
  // the service's screen wants it: off, with no field to type into. The
  // login's waits ran frames only while their busy pump had a turn, which a
  // loaded machine may not give it before the service has answered. The
  // window's thread stops the text input before it takes the next key, not
  // at once.
  IdleFrame();
  EXPECT_TRUE(WaitFor([] { return !PLAT_TextInputActive(); })) << "the text input stayed on after the login";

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

  // His turn: the shot file is not there, and the player waits behind the
  // wait screen. He sees the first set of banners turn to the second at
  // the index's interval (8 s), clicks the second's linked banner, sees
  // the set it leads to stay, and clicks Quit.
  constexpr uint32_t kInterval = 8000;
  struct Watch {
    uint32_t first = 0, due = 0, turned = 0, followed = 0, after = 0;
    bool stayed = false, quit = false;
    std::string lost;  // where the watch ended early
  } watch;
  std::thread watcher([&] {
    auto lost = [&](const char *where) { watch.lost = where; };
    // The screen is the main thread's: it is read once a banner has loaded,
    // which the screen's making comes before.
    if (!WaitFor([] { return gLastBannerLoad.load() != 0 && gWaitScreen != nullptr; })) return lost("no banners loaded");
    // Written before the pump started, which has loaded since.
    const JW_Rect r = gWaitScreen->rect_;
    const float scale = gWaitScreen->scale_;
    // The middle of the linked banner, 200 x 40 at (20, 20) of the dialog.
    const int32_t bx = r.left + static_cast<int32_t>(20 * scale) + static_cast<int32_t>(200 * scale) / 2;
    const int32_t by = r.top + static_cast<int32_t>(20 * scale) + static_cast<int32_t>(40 * scale) / 2;
    if (!WaitFor([&] { return BannerColourAt(bx, by) == 0; })) return lost("the first set not shown");
    watch.first = gLastBannerLoad.load();
    // When the next set is due, set once the first is up. The turn itself
    // comes after the next index and pictures are fetched, which takes the
    // stand-in's real time, and a loaded machine stretches that on the
    // clock: the interval is told by when the turn was due.
    if (!WaitFor([&] { return static_cast<int32_t>(gNextRotation.load() - watch.first) >= 0; }))
      return lost("no turn set after the first set");
    watch.due = gNextRotation.load();
    if (!WaitFor([&] { return BannerColourAt(bx, by) == 2; }, 60000)) return lost("the sets never turned");
    watch.turned = gLastBannerLoad.load();
    // A click on it once the clock has moved on from the turn: a pump
    // held up between its draw and its look at the button (a loaded
    // machine) would otherwise take the click on the turn's own tick.
    if (!WaitFor([&] { return now_.load() != watch.turned; })) return lost("the clock stood after the turn");
    // The button held until the linked set is up.
    events.Press(bx, by);
    const bool up = WaitFor([&] { return BannerColourAt(bx, by) == 3; });
    events.Release(bx, by);
    if (!up) return lost("the link not followed");
    watch.followed = gLastBannerLoad.load();
    // Two intervals later it still stands: the linked set does not turn.
    const uint32_t from = now_.load();
    if (!WaitFor([&] { return now_.load() - from > 2 * kInterval; }, 60000)) return lost("the clock stood");
    watch.after = gLastBannerLoad.load();
    watch.stayed = BannerColourAt(bx, by) == 3;
    const int32_t qx = r.right - 150 + 5, qy = r.bottom - 95 + 5;
    events.Press(qx, qy);
    watch.quit = WaitFor([] { return gWaitQuitRequested.load() != 0; });
    events.Release(qx, qy);
    if (!watch.quit) lost("Quit not taken");
  });
  std::thread ender([&] {
    watcher.join();
    if (!watch.quit) gWaitQuitRequested = 1;  // whatever went wrong, the wait ends
  });
  gCurrentGame->courseSelection.currentPlayer = 0;
  gCurrentPlayer = onTee;
  gCurrentGame->HandleGolfMessage(kGolfTurnBegin, 0);
  gCurrentPlayer = nullptr;
  ender.join();
  EXPECT_EQ(watch.lost, "");
  EXPECT_TRUE(watch.quit);
  EXPECT_GE(watch.turned - watch.first, kInterval) << "turned early";
  EXPECT_GE(watch.due - watch.first, kInterval) << "due early";
  // Due an interval after the first set came up, not after a later moment:
  // the clock runs ten times the real one, so a draw slowed by a loaded
  // machine or a sanitizer between the load and the setting of the next
  // turn may take a second of it, never half an interval.
  EXPECT_LT(watch.due - watch.first, kInterval + kInterval / 2) << "due late";
  EXPECT_NE(watch.followed, watch.turned);
  EXPECT_EQ(watch.after, watch.followed) << "the linked set turned";
  EXPECT_TRUE(watch.stayed);
  EXPECT_EQ(gWaitScreen, nullptr);
  EXPECT_FALSE(BusyPumpRunning());
  EXPECT_EQ(told_, std::vector<std::string>{GameText("gNESKEndTournStr", 0, "End the tournament?")});
  EXPECT_EQ(gCurrentGame->gameAborted, 1u);

  // What the stand-in was asked, in order: the turn to the index the first
  // named, and the click's link.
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
      "200 GET /vorn2000/banners/turn.txt",
      "200 GET /vorn2000/banners/2.fsh",
      "200 GET /vorn2000/banners/1.fsh",
      "200 GET /vorn2000/banners/clubs.txt",
      "200 GET /vorn2000/banners/3.fsh",
  };
  EXPECT_EQ(asked, expected);

  // The typed password went nowhere but to the service: not kept (the
  // keep-login preference is off), not in what the program wrote or said.
  saying.Stop();
  char name[kLoginTextBytes], password[kLoginTextBytes];
  LoadLogin(name, password);
  EXPECT_STREQ(password, "");
  std::vector<fs::path> written{said};
  // The program folder's copy and the settings folder (the login's key
  // among them).
  std::vector<fs::path> roots{scratch_->Root(), folder_ / "login.key"};
  if (const char *settings = std::getenv("QRL_CONFIG_DIR")) roots.emplace_back(settings);
  for (const fs::path &root : roots) {
    std::error_code error;
    if (fs::is_regular_file(root, error)) written.push_back(root);
    if (!fs::is_directory(root, error)) continue;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
      if (it->is_regular_file(error)) written.push_back(it->path());
  }
  for (const fs::path &file : written) {
    const std::string bytes = FileBytes(file);
    for (const char *secret : {"Secret", "secret"})
      EXPECT_EQ(bytes.find(secret), std::string::npos) << file << " holds the password";
  }
}

}  // namespace
