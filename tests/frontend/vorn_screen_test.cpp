// The recorded-professionals service against a stand-in of it on
// loopback: the version check, the message of the day and the games list
// as the screen fetches them, and the wait screen's banners, its boxes and
// its closing, on the started display with the test clock.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontend/vorn/vorn_screen.h"
#include "frontend/vorn/wait_screen.h"
#include "game/online/vorn_game.h"
#include "game/online/vorn_http.h"
#include "support/vorn_service.h"
#include "ui/busy_pump.h"
#include "ui/game_text.h"
#include "ui_display_fixture.h"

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
    if (c.told) EXPECT_EQ(told_, std::vector<std::string>{c.told}) << c.body;
    else EXPECT_TRUE(told_.empty()) << c.body;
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
  OpenWaitScreen();
  ASSERT_NE(gWaitScreen, nullptr);
  const uint32_t load = now_.load();
  gLastBannerLoad = load;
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
  ~SilentServer() { ::close(fd_); }
  std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

std::atomic<int> gPumpFrames{0};

TEST_F(WaitScreenTest, ItClosesWhileAFetchStalls) {
  SilentServer silent;
  gVornServiceHost = silent.Host();
  BusyPumpHooks hooks;
  hooks.idleFrame = [] {
    if (gWaitScreen && gWaitScreen->banners_) {
      ++gPumpFrames;
      gWaitScreen->banners_->Update();
    }
    return 1;
  };
  SetBusyPumpHooks(hooks);
  OpenWaitScreen();
  ASSERT_NE(gWaitScreen, nullptr);
  Advance(20);  // past the first rotation: the pump's next frame fetches
  while (gPumpFrames.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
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

}  // namespace
