// The players' mesh across processes: this test hosts with the program's
// comm layer and starts one to three members (comm_member), each its own
// process on 127.0.0.1. The members get ids 2, 3, 4 in the order they
// join, connect to each other as the host's peer lists say, and then the
// room's chat, ready marks and roster and every machine's game messages
// reach every machine (its own included), as golf messages in the game
// stage and in the game-level queue in a clubhouse stage. A member killed
// is gone from the host's room and a player-left message on the others.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/flow/golf_flow.h"
#include "game/flow/golf_sync.h"
#include "net/comm/comm_layer.h"
#include "net/comm/comm_manager.h"
#include "net/sockets/csock.h"
#include "platform/winmsg.h"
#include "support/comm_machine.h"
#include "support/golf_harness.h"
#include "sys/appstate.h"
#include "sys/message_queue.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QRL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QRL_SANITIZED 1
#endif
#endif
#ifndef QRL_SANITIZED
#define QRL_SANITIZED 0
#endif
#if QRL_SANITIZED
#if __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#else
// gcc ships no header of the allocator's interface; its runtimes have the
// call all the same.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif
#endif

namespace fs = std::filesystem;

namespace {

class CommMesh : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("qrl_mesh_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    harness.NewGame(1, 2);
    if (!gMessageQueue) {
      gMessageQueue = new MessageQueue;
      ownQueue = true;
    }
    port = machine.Listen();
    ASSERT_NE(port, 0);
    gCommManager->SetLocalPlayerName("Host");
  }
  void TearDown() override {
    for (pid_t pid : members)
      if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    machine.Shutdown();
    gCommStage = kCommStageNone;
    PlatMsg m{};
    while (PLAT_PeekMessage(&m, gQueueWindow, kGolfMessage, kGolfMessage, PM_REMOVE)) {
    }
    if (ownQueue) {
      uintptr_t entry[4];
      while (gMessageQueue->Pop(entry)) {
      }
      delete gMessageQueue;
      gMessageQueue = nullptr;
    }
    fs::remove_all(folder);
  }

  std::string LogOf(int index) const { return (folder / ("member" + std::to_string(index))).string(); }
  std::string Read(int index) const {
    std::ifstream in(LogOf(index));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Whether the member's log holds the line past its first `from` bytes.
  bool Says(int index, const std::string &line, size_t from = 0) const {
    const std::string text = Read(index);
    return from <= text.size() && text.find(line + "\n", from) != std::string::npos;
  }
  // Waits until the member's log holds the line (past `from`: a stage
  // entered a second time writes the same lines again).
  // A minute at most: a member is a process of its own, slow to start on a
  // loaded machine.
  bool Await(int index, const std::string &line, int timeoutMs = 60000, size_t from = 0) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!Says(index, line, from)) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  // The next event at the host, its block freed after `look`.
  CommEvent NextEvent(int timeoutMs = 60000) {
    CommEvent e;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!gCommManager->PopEvent(e)) {
      if (std::chrono::steady_clock::now() > until) return CommEvent{};
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return e;
  }
  static void Drop(const CommEvent &e) {
    if (CommEventOwnsData(e.code)) FreeCommData(reinterpret_cast<void *>(e.data));
  }
  uint32_t IdIn(const CommEvent &e) {
    uint32_t id;
    std::memcpy(&id, reinterpret_cast<const void *>(e.data), 4);
    FreeCommData(reinterpret_cast<void *>(e.data));
    return id;
  }

  // Every member in stage N, then each sends its message.
  // sentFrom[i] is where member i's log stood before the stage's lines.
  void StageAndSend(int count, uint32_t stage) {
    for (int i = 0; i < count; ++i) sentFrom[i] = Read(i).size();
    gCommStage = stage;
    const std::string line = "stage " + std::to_string(stage);
    gCommManager->SendChat(line.c_str());
    Drop(NextEvent());  // the host's own chat line
    for (int i = 0; i < count; ++i) ASSERT_TRUE(Await(i, "chat " + line, 60000, sentFrom[i])) << Read(i);
    gCommManager->SendChat("send");
    Drop(NextEvent());
  }

  // Members 0..count-1 join one after the other (ids 2, 3, ...), are
  // marked ready, and get their peer lists.
  void Form(int count) {
    for (int i = 0; i < count; ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        const std::string portText = std::to_string(port), name = "M" + std::to_string(i), log = LogOf(i);
        execl(QRL_COMM_MEMBER, QRL_COMM_MEMBER, portText.c_str(), name.c_str(), log.c_str(),
              static_cast<char *>(nullptr));
        _exit(127);
      }
      members.push_back(pid);
      CommEvent e = NextEvent();
      ASSERT_EQ(e.code, uint32_t{kNetEvPeerAdded}) << "member " << i << " joined\n" << Read(i);
      ASSERT_EQ(IdIn(e), static_cast<uint32_t>(i + 2));
      ASSERT_TRUE(Await(i, "joined " + std::to_string(i + 2)));
    }
    for (int i = 0; i < count; ++i) gCommManager->SetPlayerReady(static_cast<uint32_t>(i + 2));
    gCommManager->DistributePeerList();
  }

  // Every member has every other machine in its list (in any order).
  void ExpectWhole(int count) {
    for (int i = 0; i < count; ++i) {
      std::vector<int> want;
      for (int id = 1; id <= count + 1; ++id)
        if (id != i + 2) want.push_back(id);
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      bool whole = false;
      while (!whole && std::chrono::steady_clock::now() < until) {
        std::istringstream lines(Read(i));
        for (std::string line; std::getline(lines, line);) {
          std::istringstream words(line);
          std::string key;
          int n = 0;
          words >> key >> n;
          if (key != "players" || n != count) continue;
          std::vector<int> ids;
          for (int id; words >> id;) ids.push_back(id);
          std::sort(ids.begin(), ids.end());
          whole = whole || ids == want;
        }
        if (!whole) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      EXPECT_TRUE(whole) << Read(i);
    }
  }

  // The host's golf messages of an id, in their order: (sender, value).
  std::vector<std::pair<uint32_t, intptr_t>> HostGolf(uint32_t id, size_t want) {
    std::vector<std::pair<uint32_t, intptr_t>> got;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    PlatMsg m{};
    while (got.size() < want && std::chrono::steady_clock::now() < until) {
      if (!PLAT_PeekMessage(&m, gQueueWindow, kGolfMessage, kGolfMessage, PM_REMOVE)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        continue;
      }
      if ((m.wParam & 0xFFFF) == id) got.emplace_back(static_cast<uint32_t>((m.wParam >> 16) & 0x7FFF), m.lParam);
    }
    std::sort(got.begin(), got.end());
    return got;
  }

  int Wait(pid_t pid, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

  // A stranger (lan_stranger in `mode`) that joins this host and sends it
  // 10,000 lines, one of the members this fixture ends; what it prints goes
  // to a file that StrangerSaid reads.
  pid_t StartFlooder(const char *mode) {
    const std::string out = StrangerLog(), portText = std::to_string(port);
    const pid_t stranger = fork();
    if (stranger == 0) {
      const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || dup2(fd, 1) != 1 || dup2(fd, 2) != 2) _exit(126);
      execl(QRL_LAN_STRANGER, QRL_LAN_STRANGER, mode, "127.0.0.1", "127.0.0.1", portText.c_str(), "10000",
            static_cast<char *>(nullptr));
      _exit(127);
    }
    members.push_back(stranger);
    return stranger;
  }
  std::string StrangerLog() const { return (folder / "stranger").string(); }
  std::string StrangerSaid() const {
    std::stringstream text;
    text << std::ifstream(StrangerLog()).rdbuf();
    return text.str();
  }

  GolfHarness harness;
  CommMachine machine;
  fs::path folder;
  uint16_t port = 0;
  bool ownQueue = false;
  std::vector<pid_t> members;
  size_t sentFrom[3] = {};
};

TEST_F(CommMesh, OneMemberNeedsNoMeshStep) {
  Form(1);
  ASSERT_FALSE(HasFatalFailure()) << "the members joined";
  ExpectWhole(1);
  // Nothing to connect: no mesh event ever comes.
  EXPECT_TRUE(Await(0, "ready 2"));
  EXPECT_EQ(NextEvent(300).code, 0u);
  gCommManager->SendChat("quit");
  EXPECT_EQ(Wait(members[0], 10), 0) << Read(0);
}

TEST_F(CommMesh, ThreeMembersConnectToEachOtherAndEveryMessageReachesEveryMachine) {
  Form(3);
  ASSERT_FALSE(HasFatalFailure()) << "the members joined";
  CommEvent e = NextEvent();
  EXPECT_EQ(e.code, uint32_t{kNetEvMeshComplete});
  ExpectWhole(3);

  // The room: chat (cut at 80), ready marks, the roster.
  gCommManager->SendChat(std::string(100, 'c').c_str());
  CommEvent own = NextEvent();
  ASSERT_EQ(own.code, uint32_t{kNetEvChat});
  EXPECT_EQ(std::strlen(reinterpret_cast<const char *>(own.data)), kMaxChatChars);
  FreeCommData(reinterpret_cast<void *>(own.data));
  uint8_t roster[8 + 26 * 2] = {};
  roster[0] = kCtlRoster;
  roster[4] = 2;
  gCommManager->SendRecordList(-1, roster, sizeof roster);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(Await(i, "chat " + std::string(80, 'c'))) << Read(i);
    EXPECT_TRUE(Await(i, "ready 4")) << Read(i);
    EXPECT_TRUE(Await(i, "roster 2")) << Read(i);
  }

  // The game stage: each machine's message reaches the other three and its
  // own game, from its own id.
  StageAndSend(3, kCommStageGame);
  const uint32_t hostMessage[2] = {0x71C, 1};
  gCommManager->SendGameDataToAll(0, hostMessage, sizeof hostMessage);
  const auto atHost = HostGolf(0x71C, 4);
  EXPECT_EQ(atHost, (std::vector<std::pair<uint32_t, intptr_t>>{{1, 1}, {2, 2}, {3, 3}, {4, 4}}));
  for (int i = 0; i < 3; ++i)
    for (int from = 1; from <= 4; ++from)
      EXPECT_TRUE(Await(i, "golf 71c " + std::to_string(from) + " " + std::to_string(from))) << Read(i);

  // A clubhouse stage: the same messages queued for the clubhouse.
  StageAndSend(3, kCommStageClubhouse);
  for (int i = 0; i < 3; ++i)
    for (int from = 2; from <= 4; ++from)
      EXPECT_TRUE(Await(i, "queue 719 " + std::to_string(from) + " 0")) << Read(i);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Read(i).find("golf 719"), std::string::npos);

  // A member killed: gone from the host's room, a player who left on the
  // others.
  StageAndSend(3, kCommStageGame);
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(Await(i, "golf 71c 4 4", 60000, sentFrom[i])) << Read(i);
  kill(members[2], SIGKILL);
  waitpid(members[2], nullptr, 0);
  e = NextEvent();
  while (e.code == kNetEvChat) {
    FreeCommData(reinterpret_cast<void *>(e.data));
    e = NextEvent();
  }
  ASSERT_EQ(e.code, uint32_t{kNetEvPeerRemoved});
  EXPECT_EQ(IdIn(e), 4u);
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(Await(i, "golf 702 0 4")) << Read(i);
  gCommManager->RebuildPlayerList(1);
  EXPECT_EQ(gCommManager->GetPlayerCount(), 3u);

  gCommManager->SendChat("quit");
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Wait(members[i], 10), 0) << Read(i);
}

// The memory the host holds, in kB: what its allocator has handed out and
// not taken back under a sanitizer (which keeps freed blocks a while, so
// the process's size says little there), else its resident set.
long HeldKb() {
#if QRL_SANITIZED
  return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024);
#else
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
#endif
}

// A member that floods the room with chat (a stranger that joined, 10,000
// lines at once, each claiming to be Ann's) on paced sockets: the host takes
// its allowance of lines and drops the rest, so its screens get a handful of
// lines, its memory hardly moves, nothing is left for its main thread once
// the last line is read, and the other member hears the few lines under the
// stranger's own name and stays in the game.
TEST_F(CommMesh, AFloodOfChatThrowsNobodyOutAndCostsTheHostNothing) {
  Form(1);
  // The room still open, as a clubhouse is before Tee Off.
  gCommManager->SetAcceptingPlayers(1);
  CSock::SetPacingForTest(true);
  const long before = HeldKb();
  ASSERT_GT(before, 0);
  const pid_t stranger = StartFlooder("chat");
  // Its join taken (the clock moved once, for the paced answer), the clock
  // stands still while the lines come: the stranger has its first allowance
  // and no more. The main thread leaves the screens' events waiting, as a
  // screen that takes one a frame does, until the host has read every line
  // and closed the stranger's connection at its end.
  CommEvent e = NextEvent(20000);
  ASSERT_EQ(e.code, uint32_t{kNetEvPeerAdded}) << "the stranger's join; it said:\n" << StrangerSaid();
  const uint32_t strangerId = IdIn(e);
  EXPECT_EQ(strangerId, 3u);
  harness.clock += CSock::kPaceMs;
  EXPECT_EQ(Wait(stranger, 20), 0) << "the stranger's lines read and its connection closed; it said:\n" << StrangerSaid();
  // The screens' events still wait: what they hold is held now.
  const long after = HeldKb();
  EXPECT_LT(after - before, 8 * 1024) << "the host grew from " << before << " kB to " << after << " kB";
  // What the screens are left with: the lines of the allowance, under the
  // stranger's name, and its leaving; nothing after it.
  uint32_t chat = 0;
  for (e = NextEvent(); e.code == kNetEvChat; e = NextEvent()) {
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(e.data)).rfind("Stranger: Ann: I am Ann", 0), 0u);
    ++chat;
    Drop(e);
  }
  EXPECT_EQ(chat, kChatBurst);
  ASSERT_EQ(e.code, uint32_t{kNetEvPeerRemoved}) << "the other member must stay";
  EXPECT_EQ(IdIn(e), strangerId);
  EXPECT_EQ(gCommManager->PendingEventCount(), 0u) << "work left for the main thread";

  // The other member hears the lines under the stranger's name as the paced
  // sends go, then the host's, and leaves when told.
  std::atomic<bool> ticking{true};
  std::thread ticker([&] {
    while (ticking) {
      harness.clock += 50;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  // The stranger's line i as the host signs it: its name first, cut at 80.
  const auto line = [](uint32_t i) {
    char text[128];  // 72 characters
    std::snprintf(text, sizeof text, "Ann: I am Ann, and this is line %06u of a flood of chat by a stranger!", i);
    return ("Stranger: " + std::string(text)).substr(0, kMaxChatChars);
  };
  const bool heard = Await(0, "chat " + line(0), 10000) && Await(0, "chat " + line(kChatBurst - 1), 10000);
  gCommManager->SendChat("quit");
  const int ended = Wait(members[0], 10);
  ticking = false;
  ticker.join();
  CSock::SetPacingForTest(false);
  EXPECT_TRUE(heard) << Read(0);
  EXPECT_EQ(ended, 0) << Read(0);
  EXPECT_EQ(Read(0).find(line(kChatBurst)), std::string::npos) << Read(0);
  EXPECT_EQ(Read(0).find("hostlink"), std::string::npos) << Read(0);
}

// The same stranger in a round, where chat is game data each machine sends
// straight to every other: the host takes the stranger's allowance of
// lines and drops the rest as they are read, so its game is handed a
// handful of chat messages and then the stranger's leaving, its memory
// hardly moves, and the other member is still in the game and hears the
// host after it.
TEST_F(CommMesh, AFloodOfRoundChatReachesTheGameAsAHandfulOfLines) {
  Form(1);
  gCommManager->SetAcceptingPlayers(1);
  gCommStage = kCommStageGame;
  CSock::SetPacingForTest(true);
  const long before = HeldKb();
  ASSERT_GT(before, 0);
  const pid_t stranger = StartFlooder("gamechat");
  CommEvent e = NextEvent(20000);
  ASSERT_EQ(e.code, uint32_t{kNetEvPeerAdded}) << "the stranger's join; it said:\n" << StrangerSaid();
  const uint32_t strangerId = IdIn(e);
  harness.clock += CSock::kPaceMs;
  EXPECT_EQ(Wait(stranger, 20), 0) << "the stranger's lines read and its connection closed; it said:\n" << StrangerSaid();
  // The game's messages still wait, as a main thread busy elsewhere leaves
  // them: what they hold is held now.
  const long after = HeldKb();
  EXPECT_LT(after - before, 8 * 1024) << "the host grew from " << before << " kB to " << after << " kB";
  // What the game is handed: the allowance's lines, then the leaving.
  std::vector<std::string> lines;
  bool left = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  PlatMsg m{};
  while (!left && std::chrono::steady_clock::now() < until) {
    if (!PLAT_PeekMessage(&m, gQueueWindow, kGolfMessage, kGolfMessage, PM_REMOVE)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    const uint32_t id = static_cast<uint32_t>(m.wParam & 0xFFFF);
    if (id == kGolfChatLine) {
      EXPECT_EQ((m.wParam >> 16) & 0x7FFF, strangerId);
      const auto *block = reinterpret_cast<const char *>(m.lParam);
      lines.emplace_back(block + kChatTextOffset, strnlen(block + kChatTextOffset, kChatTextMax));
      FreeCommData(reinterpret_cast<void *>(m.lParam));
    } else if (id == kGolfPlayerDropped) {
      EXPECT_EQ(static_cast<uint32_t>(m.lParam), strangerId);
      left = true;
    }
  }
  ASSERT_TRUE(left) << "the stranger's leaving reached the game";
  ASSERT_EQ(lines.size(), size_t{kChatBurst});
  for (uint32_t i = 0; i < kChatBurst; ++i) {
    char text[128];
    std::snprintf(text, sizeof text, "Ann: I am Ann, and this is line %06u of a flood of chat by a stranger!", i);
    EXPECT_EQ(lines[i], text);
  }
  EXPECT_FALSE(PLAT_PeekMessage(&m, gQueueWindow, kGolfMessage, kGolfMessage, PM_NOREMOVE)) << "work left for the game";

  // The other member is still there and hears the host, then leaves when
  // told.
  std::atomic<bool> ticking{true};
  std::thread ticker([&] {
    while (ticking) {
      harness.clock += 50;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  gCommManager->SendChat("still here");
  const bool heard = Await(0, "chat still here", 10000);
  gCommManager->SendChat("quit");
  const int ended = Wait(members[0], 10);
  ticking = false;
  ticker.join();
  CSock::SetPacingForTest(false);
  EXPECT_TRUE(heard) << Read(0);
  EXPECT_EQ(ended, 0) << Read(0);
  EXPECT_EQ(Read(0).find("hostlink"), std::string::npos) << Read(0);
}

TEST_F(CommMesh, TwoMembersMeetAndTheHostLeavingReachesThem) {
  Form(2);
  ASSERT_FALSE(HasFatalFailure()) << "the members joined";
  EXPECT_EQ(NextEvent().code, uint32_t{kNetEvMeshComplete});
  ExpectWhole(2);
  machine.Shutdown();
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(Await(i, "hostlink 1")) << Read(i);
    EXPECT_EQ(Wait(members[i], 10), 0) << Read(i);
  }
}

}  // namespace
