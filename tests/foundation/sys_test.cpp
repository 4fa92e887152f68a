/*
 * Checks the message queue's order, losses and threading, the command line options with their wait
 * for another process, and registry preferences that depend on one another. The command line tests
 * hand the parser hooks that record into static state, then compare that state and the parser's
 * globals with a table. The preference tests use a registry file in a temporary folder, made
 * afresh for each test, and read it back through the preference functions and straight from the
 * keys. Some steps build on values left by the step before, so their order matters.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/registry_store.h"
#include "sys/appstate.h"
#include "sys/cmdline.h"
#include "sys/jw/jw_mem.h"
#include "sys/message_queue.h"
#include "sys/reg_prefs.h"
#include "sys/registry_key.h"

namespace {

TEST(MessageQueueTest, OrderFrontAndClear) {
  MessageQueue q;
  // Pop fills words 1 to 3: the second parameter, the id and the first parameter. Word 0 starts as
  // 0xAAAA so that a write to it would show.
  uintptr_t r[4] = {0xAAAA, 0, 0, 0};
  EXPECT_EQ(q.Pop(r), 0);
  q.PostBack(1, 10, 100);
  q.PostBack(2, 20, 200);
  q.PostFront(3, 30, 300);
  std::vector<uint32_t> ids;
  while (q.Pop(r)) {
    ids.push_back(r[2]);
    EXPECT_EQ(r[3], r[2] * 10);   // param1
    EXPECT_EQ(r[1], r[2] * 100);  // param2
  }
  EXPECT_EQ(ids, (std::vector<uint32_t>{3, 1, 2}));
  EXPECT_EQ(r[0], 0xAAAAu);  // word 0 is not written
  EXPECT_FALSE(q.HasMessages());
  // The queue has just run empty, so 4 is both its front and its back; 5 must still link in behind
  // it.
  q.PostFront(4, 0, 0);
  q.PostBack(5, 0, 0);
  ASSERT_EQ(q.Pop(r), 1);
  EXPECT_EQ(r[2], 4u);
  ASSERT_EQ(q.Pop(r), 1);
  EXPECT_EQ(r[2], 5u);
  q.PostBack(6, 0, 0);
  q.Clear();
  EXPECT_FALSE(q.HasMessages());
}

TEST(MessageQueueTest, NoMemoryForANodeDropsThatMessageOnly) {
  MessageQueue q;
  q.PostBack(1, 0, 0);
  ::testing::internal::CaptureStderr();
  // The next two allocations fail, one for each post below, and the post of 4 gets its memory
  // again. So 1, queued before, and 4 are what remains, and the count of drops is 2.
  JW_MemFailAllocationsForTest(2);
  EXPECT_FALSE(q.PostBack(2, 0, 0));
  EXPECT_FALSE(q.PostFront(3, 0, 0));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("message 2 dropped"), std::string::npos) << said;
  EXPECT_NE(said.find("message 3 dropped"), std::string::npos) << said;
  EXPECT_EQ(q.DroppedCount(), 2u);
  EXPECT_TRUE(q.PostBack(4, 0, 0));
  std::vector<uint32_t> ids;
  uintptr_t r[4];
  while (q.Pop(r)) ids.push_back(r[2]);
  EXPECT_EQ(ids, (std::vector<uint32_t>{1, 4}));
}

TEST(MessageQueueTest, SeveralProducersDeliverEachMessageOnce) {
  MessageQueue q;
  constexpr int kThreads = 4, kEach = 500;
  std::atomic<int> done{0};
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t)
    producers.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) q.PostBack(static_cast<uint32_t>(t), static_cast<uint32_t>(i), 0);
      ++done;
    });
  // The message id is the producer's number and param1 its running count, so next[t] is the count
  // expected from producer t. A lost, doubled or swapped message breaks the match.
  std::vector<int> next(kThreads, 0);
  int got = 0;
  uintptr_t r[4];
  while (got < kThreads * kEach) {
    if (q.Pop(r)) {
      // Each producer's messages arrive in its own order, each exactly once.
      ASSERT_LT(r[2], static_cast<uint32_t>(kThreads));
      ASSERT_EQ(r[3], static_cast<uint32_t>(next[r[2]]));
      ++next[r[2]];
      ++got;
    } else if (done == kThreads && !q.HasMessages()) {
      // A producer raises done after its last post, so once done is full and the queue is then
      // found empty, nothing more can come. Leaving here turns a lost message into a failed count
      // instead of an endless loop.
      break;
    }
  }
  for (auto &p : producers) p.join();
  EXPECT_EQ(got, kThreads * kEach);
  EXPECT_EQ(q.Pop(r), 0);
}

struct Hosts {
  static inline std::string game, tour, shot;
  static inline int gameSounds = -1, menuSounds = -1;
};
// A non-zero reset records "default" and leaves t unread. The parser is expected to make this call
// when the option is absent, so a host from an earlier line does not linger.
int SetGame(int reset, const char *t) { Hosts::game = reset ? "default" : t; return 1; }
int SetTour(int reset, const char *t) { Hosts::tour = reset ? "default" : t; return 1; }
int SetShot(int reset, const char *t) { Hosts::shot = reset ? "default" : t; return 1; }
void GameSounds(int on) { Hosts::gameSounds = on; }
void MenuSounds(int on) { Hosts::menuSounds = on; }

TEST(CommandLine, OptionTable) {
  static std::vector<uint32_t> waited;
  CmdLineServices s;
  s.setGameServerHost = SetGame;
  s.setTourTrakHost = SetTour;
  s.setShotServerHost = SetShot;
  s.setGameSounds = GameSounds;
  s.setMenuSounds = MenuSounds;
  s.processExists = [](uint32_t pid) { return waited.size() < 3 && pid == 4242 ? 1 : 0; };
  s.sleep = [](uint32_t ms) { waited.push_back(ms); };

  struct Case {
    const char *line;
    int32_t modeBefore, mode;
    uint32_t noIntro, sportsNet, swRender;
    int32_t res;
    const char *game;
    int gameSounds, menuSounds;
  } cases[] = {
      {"/nointro /screenmode 1024", 1, 2, 1, 0, 0, 0, "default", 1, 1},
      {"/screenmode 1024 /nointro", 1, 1, 1, 0, 0, 0, "default", 1, 1},
      {"/SCREENMODE 1280", 4, 3, 0, 0, 0, 0, "default", 1, 1},
      {"/screenmode", 4, 4, 0, 0, 0, 0, "default", 1, 1},
      {"/RES 3", 1, 1, 0, 0, 0, 3, "default", 1, 1},
      {"/RES abc", 1, 1, 0, 0, 0, 0, "default", 1, 1},
      {"/QUILNET /SWRENDER", 1, 1, 1, 1, 1, 0, "default", 1, 1},
      {"/NOGAMESOUNDS /nomenusounds", 1, 1, 0, 0, 0, 0, "default", 0, 0},
      {"/GS games.example.org", 1, 1, 0, 0, 0, 0, "games.example.org", 1, 1},
      {"/GS", 1, 1, 0, 0, 0, 0, "", 1, 1},  // last on the line: an empty value
      {"unknown  /NOINTRO extra", 1, 1, 1, 0, 0, 0, "default", 1, 1},
      {"", 1, 1, 0, 0, 0, 0, "default", 1, 1},
  };
  for (const Case &c : cases) {
    // The mode is set by hand because a line without a usable /screenmode leaves it alone: 4 stays
    // 4 for a bare "/screenmode". The other settings must start afresh in the parse itself: "/RES
    // abc" gives 0 right after "/RES 3" gave 3.
    gDisplayModeIndex = c.modeBefore;
    ParseCommandLine(c.line, s);
    EXPECT_EQ(gDisplayModeIndex, c.mode) << c.line;
    EXPECT_EQ(gNoIntro, c.noIntro) << c.line;
    EXPECT_EQ(gSportsNetwork, c.sportsNet) << c.line;
    EXPECT_EQ(gSoftwareRenderOnly, c.swRender) << c.line;
    EXPECT_EQ(gResOverride, c.res) << c.line;
    EXPECT_EQ(Hosts::game, c.game) << c.line;
    EXPECT_EQ(Hosts::tour, "default") << c.line;
    EXPECT_EQ(Hosts::gameSounds, c.gameSounds) << c.line;
    EXPECT_EQ(Hosts::menuSounds, c.menuSounds) << c.line;
  }
  // /WAITFORPROCESS sleeps 200 ms at a time while the process runs.
  ParseCommandLine("/NOINTRO /WAITFORPROCESS 4242", s);
  EXPECT_EQ(waited, (std::vector<uint32_t>{200, 200, 200}));
  waited.clear();
  ParseCommandLine("/WAITFORPROCESS 999", s);
  EXPECT_TRUE(waited.empty());
  // Asked to quit: the wait for a process that never ends stops at once.
  s.processExists = [](uint32_t) { return 1; };
  // The process now runs for ever, so the quit request after two sleeps is the one way out of the
  // wait.
  s.quitRequested = [] { return waited.size() >= 2; };
  ParseCommandLine("/WAITFORPROCESS 4242", s);
  EXPECT_EQ(waited, (std::vector<uint32_t>{200, 200}));
}

TEST(CommandLine, WaitIgnoresProcessesStartedAfterUs) {
  // Our own process started at our start time: it counts; a pid that does
  // not exist does not. (A process that started later never counts.)
  EXPECT_EQ(ProcessExists(PLAT_GetProcessId()), 1);
  EXPECT_EQ(ProcessExists(0x7FFFFFF0u), 0);
  EXPECT_EQ(ProcessExists(1), 1);  // init started before us
  // A process that began after us holds an id the one we wait for may have
  // had: it is not waited for. (Start times count in 10 ms ticks.)
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // The 30 ms put the child's start at least two ticks after ours, even if this process has just
  // begun; with equal ticks it would count as running.
  const pid_t later = fork();
  ASSERT_GE(later, 0);
  if (later == 0) {
    pause();
    _exit(0);
  }
  // A start time proves that the child is there, so the 0 from the next check comes from its later
  // start and not from a missing process.
  EXPECT_NE(PLAT_ProcessStartTime(static_cast<uint32_t>(later)), 0u);
  EXPECT_EQ(ProcessExists(static_cast<uint32_t>(later)), 0);
  kill(later, SIGKILL);
  waitpid(later, nullptr, 0);
}

class RegPrefs : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("qrl_prefs_" + std::to_string(PLAT_GetProcessId()));
    std::filesystem::create_directories(dir);
    // A file left by an earlier process with the same id would give values to tests that expect an
    // unset preference.
    std::filesystem::remove(dir + "/registry.txt");
    REGSTORE_UseFile(dir + "/registry.txt");
    RegistryKey::SetProductKeySource([] { return "T"; });
  }
  void TearDown() override {
    REGSTORE_UseFile("");
    std::filesystem::remove_all(dir);
    gDisplayModeIndex = 1;
  }
  std::string Text(int index) {
    char buf[64] = "";
    return ReadRegPrefString(index, buf, sizeof buf) == 0 ? buf : "<none>";
  }
  std::string dir;
};

TEST_F(RegPrefs, EveryPreferenceHasItsSectionAndName) {
  // The names are the keys other copies of the game and its set-up read.
  static const char *const kTable[kRegPrefCount][2] = {
      {"Graphics", "Hardware Acceleration"}, {"Graphics", "3D Card"},
      {"Graphics", "3D Device Description"}, {"Graphics", "Group"},
      {"Graphics", "Driver Enumeration"},    {"Graphics", "D3D Device"},
      {"Graphics", "Drovak Driver"},         {"Graphics", "Fog Density"},
      {"Graphics", "Object Texture Depth"},  {"Graphics", "Object Detail"},
      {"Graphics", "Terrain Detail"},        {"Graphics", "Animate Water"},
      {"Graphics", "Game Screen Resolution"}, {"Graphics", "Drovak Resolution"},
      {"Input", "Analog Calibration"},       {"Start", "Launch Time"},
      {"Start", "Launching (Fail-safe)"},
  };
  // A different value for each index, such as 115 for "Launch Time" at 15, exposes a value left by
  // another preference. The key is read directly because ReadRegPref may work out its answer from
  // a coupled preference.
  for (int i = 0; i < kRegPrefCount; ++i) {
    const uint32_t value = 100 + static_cast<uint32_t>(i);
    ASSERT_EQ(WriteRegPref(i, value), 0) << i;
    RegistryKey key(kTable[i][0], 1);
    uint32_t back = 0;
    EXPECT_EQ(key.GetDword(kTable[i][1], &back), 1) << i;
    EXPECT_EQ(back, value) << i;
    key.Close();
  }
  // A text preference written as text reads back through its own key.
  EXPECT_EQ(WriteRegPrefString(kRegDrovakDriver, "plainpixz"), 0);
  EXPECT_EQ(Text(kRegDrovakDriver), "plainpixz");
  char tiny[4];
  // Nine characters and the end mark do not fit in four bytes, and that counts as a failure, 1,
  // not as a shortened text.
  EXPECT_EQ(ReadRegPrefString(kRegDrovakDriver, tiny, sizeof tiny), 1);
  EXPECT_EQ(ReadRegPrefString(17, tiny, sizeof tiny), 1);
}

TEST_F(RegPrefs, CoupledRules) {
  uint32_t v = 77;
  EXPECT_EQ(ReadRegPref(kRegHardwareAcceleration, &v), 1);
  EXPECT_EQ(v, 77u);
  EXPECT_EQ(ReadRegPref(17, &v), 1);
  EXPECT_EQ(ReadRegPref(0, nullptr), 1);
  EXPECT_EQ(WriteRegPref(17, 1), 1);

  EXPECT_EQ(WriteRegPref(kRegHardwareAcceleration, 0), 0);
  EXPECT_EQ(Text(kReg3DCard), "Software Renderer");
  EXPECT_EQ(Text(kReg3DDeviceDescription), "Software Renderer");
  EXPECT_EQ(Text(kRegGroup), "Software");

  // 4 with 5.
  struct Case {
    uint32_t written, device;
    const char *group;
    // What comes back follows the device, not the number written: 2 sets device 0 and reads as 1,
    // and device 9, set further down, reads as 3. The row for 3 relies on the one before it for
    // its "D3D" group.
    uint32_t readBack;
  } drivers[] = {{0, 1, "3Dfx", 0}, {2, 0, "D3D", 1}, {3, 0, "D3D", 1}};
  for (const Case &c : drivers) {
    EXPECT_EQ(WriteRegPref(kRegDriverEnumeration, c.written), 0);
    ASSERT_EQ(ReadRegPref(kRegD3DDevice, &v), 0);
    EXPECT_EQ(v, c.device);
    EXPECT_EQ(Text(kRegGroup), c.group);  // 3 leaves the group as it was
    ASSERT_EQ(ReadRegPref(kRegDriverEnumeration, &v), 0);
    EXPECT_EQ(v, c.readBack);
  }
  WriteRegPref(kRegD3DDevice, 9);
  ASSERT_EQ(ReadRegPref(kRegDriverEnumeration, &v), 0);
  EXPECT_EQ(v, 3u);

  // 12 with 13: the name of the mode in use is written, and read back wins.
  gDisplayModeIndex = 2;
  // The number 4 is stored beside the name of mode 2, and the name wins on reading, giving 2. Once
  // the name is unknown, as in the next step, the stored 4 is used instead.
  EXPECT_EQ(WriteRegPref(kRegGameScreenResolution, 4), 0);
  EXPECT_EQ(Text(kRegDrovakResolution), gDisplayModeNames[2]);
  ASSERT_EQ(ReadRegPref(kRegGameScreenResolution, &v), 0);
  EXPECT_EQ(v, 2u);
  WriteRegPrefString(kRegDrovakResolution, "no such mode");
  ASSERT_EQ(ReadRegPref(kRegGameScreenResolution, &v), 0);
  EXPECT_EQ(v, 4u);
  WriteRegPrefString(kRegDrovakResolution, "1280 X 1024");  // names compare without case
  ASSERT_EQ(ReadRegPref(kRegGameScreenResolution, &v), 0);
  EXPECT_EQ(v, 3u);
  // With a name but no number, an unknown name leaves the caller's value
  // and still counts as read.
  {
    RegistryKey graphics("Graphics", 1);
    // The write above stored the number, so it has to go before the case of a name alone can be
    // tried.
    ASSERT_TRUE(REGSTORE_Delete(graphics.Path(), "Game Screen Resolution"));
    graphics.Close();
  }
  WriteRegPrefString(kRegDrovakResolution, "no such mode");
  v = 42;
  EXPECT_EQ(ReadRegPref(kRegGameScreenResolution, &v), 0);
  EXPECT_EQ(v, 42u);
  EXPECT_EQ(WriteRegPref(kRegLaunching, 1), 0);
  RegistryKey start("Start", 1);
  uint32_t launching = 0;
  // RegistryKey answers 1 for success, where the preference functions answer 0.
  EXPECT_EQ(start.GetDword("Launching (Fail-safe)", &launching), 1);
  EXPECT_EQ(launching, 1u);
}

}  // namespace
