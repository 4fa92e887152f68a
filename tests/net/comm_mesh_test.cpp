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
#include "platform/winmsg.h"
#include "support/comm_machine.h"
#include "support/golf_harness.h"
#include "sys/appstate.h"
#include "sys/message_queue.h"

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
