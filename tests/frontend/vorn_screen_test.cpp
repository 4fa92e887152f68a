// The recorded-professionals service against a stand-in of it on
// loopback: the version check, the message of the day and the games list
// as the screen fetches them, and the wait screen's banners, its boxes and
// its closing, on the started display with the test clock.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "app/winmain.h"
#include "course/overlay_shapes.h"
#include "frontend/vorn/vorn_screen.h"
#include "frontend/vorn/wait_screen.h"
#include "game/flow/course_selection.h"
#include "game/flow/golf_player.h"
#include "game/flow/golf_sync.h"
#include "game/flow/player_group.h"
#include "game/flow/mode_services.h"
#include "game/mode_factory.h"
#include "game/online/inet_game.h"
#include "game/records/checkpoint.h"
#include "game/online/vorn_game.h"
#include "game/online/services/vorn_http.h"
#include "support/png_image.h"
#include "support/vorn_service.h"
#include "sys/datafolders.h"
#include "ui/busy_pump.h"
#include "ui/game_text.h"
#include "ui_display_fixture.h"
#include "vorn_banner_writer.h"

namespace {

std::string Hex(const VornGameEntry &e) {
  static const char *kDigits = "0123456789abcdef";
  std::string s;
  for (uint8_t b : e) {
    s += kDigits[b >> 4];
    s += kDigits[b & 15];
  }
  return s;
}

VornGameEntry Game(uint32_t event, const char *name) {
  VornGameEntry e{};
  std::memcpy(e.data() + vorn_entry::kEventAt, &event, 4);
  std::strncpy(reinterpret_cast<char *>(e.data() + vorn_entry::kDisplayNameAt), name, vorn_entry::kDisplayNameBytes - 1);
  return e;
}

class VornServiceTest : public uitest::OnDisplay {
 protected:
  void SetUp() override {
    uitest::OnDisplay::SetUp();
    gVornServiceHost = server_.Host();
    kept_ = {gTimeoutWaitingStr, gNeedPatchedVersionStr};
    gTimeoutWaitingStr = "The clubhouse did not answer.";
    gNeedPatchedVersionStr = "This service needs a newer game.";
    PLAT_SetMessageBoxHook([this](const char *text, const char *, uint32_t) {
      told_.push_back(text ? text : "");
      return 1;
    });
  }
  void TearDown() override {
    PLAT_SetMessageBoxHook(nullptr);
    gTimeoutWaitingStr = kept_[0];
    gNeedPatchedVersionStr = kept_[1];
    gVornServiceHost.clear();
    server_.Stop();
    uitest::OnDisplay::TearDown();
  }

  testsupport::TestHttpServer server_;
  std::vector<std::string> told_;
  std::vector<const char *> kept_;
};

TEST_F(VornServiceTest, TheVersionStampDecides) {
  struct Case {
    std::string body;
    int32_t result;
    const char *told;  // null: nothing
  } cases[] = {
      {"2000081521", 1, nullptr},
      {"2000081520\r\n", 1, nullptr},
      {"2000081522", 0, gNeedPatchedVersionStr},
      {std::string(256, '9'), 0, gNeedPatchedVersionStr},
      {"", 0, gTimeoutWaitingStr},
      {"soon", 0, gTimeoutWaitingStr},
  };
  for (const Case &c : cases) {
    server_.Set("/vorn2000/version.txt", 200, c.body);
    told_.clear();
    EXPECT_EQ(FetchVornVersion(), c.result) << c.body;
    if (c.told) {
      EXPECT_EQ(told_, std::vector<std::string>{c.told}) << c.body;
    } else {
      EXPECT_TRUE(told_.empty()) << c.body;
    }
  }
  server_.Remove("/vorn2000/version.txt");
  told_.clear();
  EXPECT_EQ(FetchVornVersion(), 0);
  EXPECT_EQ(told_, std::vector<std::string>{gTimeoutWaitingStr});
  for (const std::string &agent : server_.Agents()) EXPECT_EQ(agent, "NESKZEL");
}

TEST_F(VornServiceTest, TheMessageIsCutAndTheGamesListed) {
  server_.Set("/vorn2000/motd.txt", 200, std::string(256, 'm') + std::string(44, 'x'));
  ASSERT_EQ(FetchVornMotd(), 1);
  EXPECT_EQ(std::string(gVornMotd), std::string(256, 'm'));

  std::string index = Hex(Game(3, "Spring Open")) + "\r\n" + "not a game\n" + Hex(Game(0, "Practice only")) + "\n";
  server_.Set("/vorn2000/games.idx", 200, index);
  gVornGame.eventNumber = 9;
  ASSERT_EQ(FetchVornGames(), 1);
  ASSERT_EQ(gVornGameCount, 2u);
  EXPECT_EQ(gVornGames[0], Game(3, "Spring Open"));
  EXPECT_EQ(gVornGames[1], Game(0, "Practice only"));
  EXPECT_EQ(gVornGame.eventNumber, 0u) << "the chosen game is cleared";

  server_.Stop();
  EXPECT_EQ(FetchVornMotd(), 0);
  EXPECT_EQ(FetchVornGames(), 0);
}

// ---- the wait screen ----------------------------------------------------------------------------

class WaitScreenTest : public VornServiceTest {
 protected:
  void SetUp() override {
    VornServiceTest::SetUp();
    ASSERT_EQ(SetUpDataFolders(), 0);  // the banners' download folder
    gVornGame = VornGameRecord{};
    std::snprintf(gVornGame.proName, sizeof gVornGame.proName, "%s", "Pro X");
    SetPath("/ads/first.idx");
    gWaitQuitRequested = 0;
  }
  void TearDown() override {
    if (gWaitScreen) CloseWaitScreen();
    SetBusyPumpHooks(BusyPumpHooks{});
    gWaitQuitRequested = 0;
    gVornGame = VornGameRecord{};
    VornServiceTest::TearDown();
  }
  static void SetPath(const char *path) {
    auto *bytes = reinterpret_cast<uint8_t *>(&gVornGame);
    std::memset(bytes + vorn_entry::kBannerPathAt, 0, vorn_entry::kBannerPathBytes);
    std::snprintf(reinterpret_cast<char *>(bytes + vorn_entry::kBannerPathAt), vorn_entry::kBannerPathBytes, "%s", path);
  }
};

TEST_F(WaitScreenTest, ItStaysTenSecondsAfterALoadUnlessQuit) {
  // A second short of the clock's wrap: the ten seconds run across it.
  now_ = 0xFFFFFC18u;
  server_.Set("/ads/first.idx", 200, "/ads/first.idx\n60000\n");
  OpenWaitScreen();
  ASSERT_NE(gWaitScreen, nullptr);
  StopBusyPump();  // the load runs here, as the pump would run it
  LoadBanners();
  const uint32_t load = now_.load();
  ASSERT_EQ(gLastBannerLoad.load(), load);
  Advance(2000);
  CloseWaitScreen();
  EXPECT_EQ(gWaitScreen, nullptr);
  EXPECT_GE(now_.load() - load, 10000u);
  EXPECT_LT(now_.load() - load, 10000u + 200u);

  // A shorter interval is the least time; a Quit closes at once.
  OpenWaitScreen();
  gBannerInterval = 3000;
  gLastBannerLoad = now_.load();
  uint32_t before = now_.load();
  CloseWaitScreen();
  EXPECT_GE(now_.load() - before, 3000u);
  EXPECT_LT(now_.load() - before, 3200u);

  OpenWaitScreen();
  gLastBannerLoad = now_.load();
  gWaitQuitRequested = 1;
  before = now_.load();
  CloseWaitScreen();
  EXPECT_LT(now_.load() - before, 200u);
}

TEST_F(WaitScreenTest, QuitAndBannerBoxesAreStrict) {
  OpenWaitScreen();
  ASSERT_NE(gWaitScreen, nullptr);
  WaitScreen &s = *gWaitScreen;
  const JW_Rect r = s.rect_;
  const int32_t qx = r.right - 150, qy = r.bottom - 95;
  struct Point {
    int32_t x, y;
    bool inside;
  } quit[] = {{qx + 1, qy + 1, true},   {qx + 19, qy + 9, true}, {qx, qy + 5, false},
              {qx + 20, qy + 5, false}, {qx + 5, qy, false},     {qx + 5, qy + 10, false}};
  for (const Point &p : quit) EXPECT_EQ(s.OverQuit(p.x, p.y), p.inside) << p.x - qx << "," << p.y - qy;

  WaitBanner &a = s.table_[3];
  a.x = r.left + 10, a.y = r.top + 10, a.width = 50, a.height = 20, a.clickable = 1, a.loaded = 1;
  WaitBanner &b = s.table_[7];
  b = WaitBanner{};
  b.x = r.left + 30, b.y = r.top + 10, b.width = 50, b.height = 20, b.clickable = 1, b.loaded = 1;
  EXPECT_EQ(s.BannerAt(r.left + 20, r.top + 15), 3);
  EXPECT_EQ(s.BannerAt(r.left + 40, r.top + 15), 7) << "the last in the table";
  EXPECT_EQ(s.BannerAt(r.left + 10, r.top + 15), -1);
  EXPECT_EQ(s.BannerAt(r.left + 20, r.top + 30), -1);
  b.clickable = 0;
  EXPECT_EQ(s.BannerAt(r.left + 40, r.top + 15), 3);
  // Not loaded by the screen: nothing to free.
  a.loaded = b.loaded = 0;
}

// A stand-in that takes the connection and never answers.
class SilentServer {
 public:
  // Waits up to `ms` for a connection and takes it (kept open, never
  // answered); whether one came.
  bool TakeConnection(int ms = 30000) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, ms) != 1) return false;
    taken_ = ::accept(fd_, nullptr, nullptr);
    return taken_ >= 0;
  }
  SilentServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(fd_, 4);
    socklen_t n = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &n);
    port_ = ntohs(a.sin_port);
  }
  ~SilentServer() {
    if (taken_ >= 0) ::close(taken_);
    ::close(fd_);
  }
  std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1, taken_ = -1;
  uint16_t port_ = 0;
};

TEST_F(WaitScreenTest, ItClosesWhileAFetchStalls) {
  SilentServer silent;
  gVornServiceHost = silent.Host();
  BusyPumpHooks hooks;
  hooks.idleFrame = [] {
    if (gWaitScreen && gWaitScreen->banners_) gWaitScreen->banners_->Update();
    return 1;
  };
  SetBusyPumpHooks(hooks);
  OpenWaitScreen();
  ASSERT_NE(gWaitScreen, nullptr);
  now_ += 20;  // past the first rotation: the pump's next frame fetches (its frame tick is the pump's now)
  // The fetch has reached the server, which leaves it hanging.
  EXPECT_TRUE(silent.TakeConnection()) << "waited for the banners' fetch to reach the server";
  gWaitQuitRequested = 1;
  CloseWaitScreen();
  EXPECT_EQ(gWaitScreen, nullptr);
  EXPECT_FALSE(BusyPumpRunning());
}

TEST_F(WaitScreenTest, BadIndexPathsAreNeverAsked) {
  server_.Set("/ads/first.idx", 200, "/ads/second.idx\n0\n");
  for (const char *bad : {"@evil/x", "//host/x", "/a b", "/a\r\nX: y"}) {
    SetPath(bad);
    OpenWaitScreen();
    ASSERT_NE(gWaitScreen, nullptr);
    StopBusyPump();  // the loads run here, as the pump would run them
    LoadBanners();
    EXPECT_EQ(gBannerIndexPath, bad);
    gWaitQuitRequested = 1;
    CloseWaitScreen();
    gWaitQuitRequested = 0;
  }
  EXPECT_TRUE(server_.Paths().empty());

  SetPath("/ads/first.idx");
  OpenWaitScreen();
  StopBusyPump();
  LoadBanners();
  EXPECT_EQ(gBannerIndexPath, "/ads/second.idx");
  EXPECT_EQ(gBannerInterval.load(), 0u);
  EXPECT_NE(gLastBannerLoad.load(), 0u);
  EXPECT_EQ(server_.Agents(), std::vector<std::string>{"WAITSCREEN"});
}


TEST_F(WaitScreenTest, TwoBannersMatchTheReviewedPicture) {
  const char *kept[3] = {gWaitingForShotPrefixStr, gWaitingForShotSuffixStr, gQuitStr};
  gWaitingForShotPrefixStr = "Waiting for ";
  gWaitingForShotSuffixStr = " to play his shot...";
  gQuitStr = "Quit";
  for (int k = 0; k < 2; ++k) {
    const std::vector<uint8_t> bytes = VornBannerFile(k);
    server_.Set(k ? "/ads/red.fsh" : "/ads/green.fsh", 200, std::string(bytes.begin(), bytes.end()));
  }
  server_.Set("/ads/first.idx", 200,
              "/ads/first.idx\n60000\n/ads/green.fsh 60 140 /ads/x.idx 1\n/ads/red.fsh 380 260 /ads/x.idx 0\n");
  OpenWaitScreen();
  ASSERT_NE(gWaitScreen, nullptr);
  StopBusyPump();  // the load runs here, as the pump would run it
  LoadBanners();
  ASSERT_TRUE(gWaitScreen->table_[0].loaded && gWaitScreen->table_[1].loaded);
  const WINDOW *w = gPageWorlds[gWorkPage].window;
  const auto match = testsupport::MatchReference(
      testsupport::RgbFrom565(reinterpret_cast<const uint16_t *>(w->pixels), w->width, 600, w->pitch / 2),
      std::string(FRONTEND_TEST_REFERENCES) + "/wait_screen.png", 40.0,
      (std::filesystem::temp_directory_path() / "failed_wait_screen.png").string());
  EXPECT_TRUE(match.matched) << match.message;
  gWaitQuitRequested = 1;
  CloseWaitScreen();
  gWaitingForShotPrefixStr = kept[0];
  gWaitingForShotSuffixStr = kept[1];
  gQuitStr = kept[2];
}

// ---- a withheld shot, as the program waits for it ------------------------------------------

// The recorded professional's shot file is not there: the mode's download
// waits behind the wait screen the program installs, whose banners the
// program's own idle frame runs on the busy pump while the main thread
// waits. The test clock starts just short of its wrap and its sleeps take
// a little real time, so the pump keeps pace with the main thread's waits.
// The main thread's sleep moves the clock only once the pump has turned
// since its last: a loaded machine that holds the pump back holds the
// clock too, and a rotation is never seen late by the time the pump lost.
std::atomic<uint64_t> gPumpTurns{0};
int CountedIdleFrame() {
  ++gPumpTurns;
  return IdleFrame();
}
class WaitRun : public WaitScreenTest {
 protected:
  void SetUp() override {
    WaitScreenTest::SetUp();
    kept_.flow = gGolfFlowService;
    kept_.internet = gInternetServices;
    kept_.mode = gModeServices;
    kept_.checkpoint = gCheckpointServices;
    kept_.netMessage = gNetMessageHook;
    kept_.overlays = CurrentOverlayServices();
    InstallGolfFlowCalls();
    BusyPumpHooks hooks;
    hooks.idleFrame = CountedIdleFrame;  // the program's start sets IdleFrame
    SetBusyPumpHooks(hooks);
    clock_.sleep = [this](uint32_t ms) {
      if (!OnBusyPumpThread() && BusyPumpRunning()) {
        for (int i = 0; i < 20000 && gPumpTurns.load() == turnsSeen_ && BusyPumpRunning(); ++i)
          std::this_thread::sleep_for(std::chrono::microseconds(100));
        turnsSeen_ = gPumpTurns.load();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(ms / 10 + 1));
      now_ += ms;
    };
    now_ = 0xFFFFF000u;
    gFrameTick = gLastInputTick = now_;
    gVornGame.eventNumber = 12;
    for (int i = 0; i < 18; ++i) gVornGame.holeList[i] = static_cast<int8_t>(i);
    ASSERT_TRUE(CreateGameForMode(kVornModeId));
    for (int k = 0; k < 2; ++k) server_.Set(k ? "/ads/red.fsh" : "/ads/green.fsh", 200, Banner(k));
  }
  void TearDown() override {
    server_.OnRequest(nullptr);
    PLAT_SetAsyncKeyState(VK_LBUTTON, false);
    delete gCurrentGame;
    gCurrentGame = nullptr;
    gVornDownloadBusy = 0;
    WaitScreenTest::TearDown();
    gGolfFlowService = kept_.flow;
    gInternetServices = kept_.internet;
    gModeServices = kept_.mode;
    gCheckpointServices = kept_.checkpoint;
    gNetMessageHook = kept_.netMessage;
    // The table is held by its address: the copy outlives this fixture.
    static OverlayServices restored;
    restored = kept_.overlays;
    SetOverlayServices(&restored);
  }
  static std::string Banner(int k) {
    const std::vector<uint8_t> bytes = VornBannerFile(k);
    return std::string(bytes.begin(), bytes.end());
  }
  // Each request the server took, with the test clock's time then and the
  // last banner load's.
  struct Request {
    std::string path;
    uint32_t at, lastLoad;
  };
  std::vector<Request> Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }
  void Record() {
    server_.OnRequest([this](const std::string &path) {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back({path, now_.load(), gLastBannerLoad.load()});
    });
  }
  // Waits (in real time) until the server has taken the path n times.
  bool WaitFor(const std::string &path, size_t n = 1) {
    for (int i = 0; i < 4000; ++i) {
      size_t seen = 0;
      for (const Request &r : Requests()) seen += r.path == path ? 1 : 0;
      if (seen >= n) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  // The pointer is where the press is before the button goes down (the
  // move is taken at once); the button stays down until the test lets go.
  static void Press(int32_t x, int32_t y) {
    PLAT_MovePointer(gQueueWindow, x, y);
    PLAT_SetAsyncKeyState(VK_LBUTTON, true);
  }

  struct Kept {
    GolfFlowService flow;
    InternetServices internet;
    ModeServices mode;
    CheckpointServices checkpoint;
    void (*netMessage)(const char *, uint32_t);
    OverlayServices overlays;
  } kept_{};
  std::mutex mutex_;
  std::vector<Request> requests_;
  uint64_t turnsSeen_ = 0;
};

TEST_F(WaitRun, BannersRotateAClickFollowsItsLinkAndQuitAsksToEnd) {
  // Rotation every 3 s between two sets; a click on the green banner leads
  // to a third set that stays.
  const std::string banners = "/ads/green.fsh 40 120 /ads/third.idx 1\n/ads/red.fsh 360 120 /ads/third.idx 0\n";
  server_.Set("/ads/first.idx", 200, "/ads/second.idx\n3000\n" + banners);
  server_.Set("/ads/second.idx", 200, "/ads/first.idx\n3000\n" + banners);
  server_.Set("/ads/third.idx", 200, "/ads/third.idx\n0\n/ads/red.fsh 40 200 /ads/first.idx 1\n");
  Record();

  // The player, meanwhile: he clicks the green banner once two loads have
  // shown it, then Quit once the third set is up.
  JW_Rect frame{};
  std::atomic<bool> clicked{false}, quit{false};
  auto play = [&] {
    // Held down, the button is taken once the second set's green banner is
    // under the pointer.
    if (!WaitFor("/ads/second.idx") || !WaitFor("/ads/red.fsh", 2)) return;
    frame = {(800 - 640) / 2, (600 - 460) / 2, (800 + 640) / 2, (600 + 460) / 2};
    Press(frame.left + 40 + 20, frame.top + 120 + 20);
    clicked = WaitFor("/ads/third.idx");
    PLAT_SetAsyncKeyState(VK_LBUTTON, false);
    if (!clicked || !WaitFor("/ads/red.fsh", 3)) return;
    // Past two intervals of the second set: the third set never rotates.
    const uint32_t from = now_.load();
    while (now_.load() - from < 8000) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Press(frame.right - 150 + 5, frame.bottom - 95 + 5);
    for (int i = 0; i < 2000 && !gWaitQuitRequested.load(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    quit = gWaitQuitRequested.load() != 0;
  };
  std::thread player([&] {
    play();
    // Whatever went wrong, the wait ends.
    if (!quit) gWaitQuitRequested = 1;
  });

  GolfPlayer *pro = gCurrentGame->playerGroup->players[1];
  pro->record.flags |= kGolferInUse | kGolferRoster;
  gCurrentPlayer = pro;
  gCurrentGame->FetchHoleData();
  gCurrentPlayer = nullptr;
  player.join();
  PLAT_SetAsyncKeyState(VK_LBUTTON, false);

  std::string seen;
  for (const Request &r : Requests()) seen += r.path + "@" + std::to_string(r.at) + "/" + std::to_string(r.lastLoad) + " ";
  ASSERT_TRUE(clicked) << seen;
  ASSERT_TRUE(quit) << seen;
  // The question came once the screen had gone, and ended the game.
  EXPECT_EQ(gWaitScreen, nullptr);
  EXPECT_FALSE(BusyPumpRunning());
  EXPECT_EQ(told_, std::vector<std::string>{GameText("gNESKEndTournStr", 0, "End the tournament?")});
  EXPECT_EQ(gCurrentGame->gameAborted, 1u);

  std::vector<std::string> paths;
  const std::vector<Request> requests = Requests();
  for (const Request &r : requests) paths.push_back(r.path);
  const std::string shot = "/vorn2000/12-Pro+X/00000000.dat";
  ASSERT_GE(paths.size(), 9u);
  // The shot asked for, then the first set: its index and both pictures.
  EXPECT_EQ(std::vector<std::string>(paths.begin(), paths.begin() + 4),
            (std::vector<std::string>{shot, "/ads/first.idx", "/ads/green.fsh", "/ads/red.fsh"}));
  // The second set 3 s after the first was shown, each rotation to the
  // index the last one named; after the click the third set only, never
  // again rotated.
  size_t click = 0;
  for (size_t i = 0; i < requests.size(); ++i) {
    const Request &r = requests[i];
    if (r.path == "/ads/third.idx") click = i;
    if (r.path != "/ads/first.idx" && r.path != "/ads/second.idx") continue;
    if (r.lastLoad == 0) continue;  // the first load
    SCOPED_TRACE(i);
    EXPECT_GE(r.at - r.lastLoad, 3000u);
    EXPECT_LT(r.at - r.lastLoad, 2 * 3000u) << "not at the interval";
  }
  ASSERT_GT(click, 4u);
  EXPECT_EQ(paths[4], "/ads/second.idx");
  for (size_t i = click + 1; i < paths.size(); ++i)
    EXPECT_TRUE(paths[i] == "/ads/red.fsh" || paths[i] == shot) << paths[i];
  std::vector<std::string> agents = server_.Agents();
  for (size_t i = 0; i < agents.size(); ++i) EXPECT_EQ(agents[i], paths[i] == shot ? "NESKSHOT" : "WAITSCREEN");
  // The banner pictures were deleted once loaded.
  JW_FileSpec folder = gProgramFolderSpec;
  JW_AppendFolder(&folder, gTempFolderName);
  JW_AppendFolder(&folder, "VORN");
  for (const char *name : {"0.fsh", "1.fsh"}) EXPECT_FALSE(JW_FileExists(&folder, name)) << name;
}

}  // namespace
