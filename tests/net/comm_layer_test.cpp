// The comm layer on one machine: what CreateCommLayer builds and leaves
// behind, the comm thread's dispatch of every kind of code in each stage
// (posted as a golf message, queued for the clubhouse, or freed), the
// messages a dialog holds back, and the comm manager base's events and
// stop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "game/flow/current_game.h"
#include "game/flow/game_comm.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_sync.h"
#include "game/records/checkpoint.h"
#include "net/comm/comm_layer.h"
#include "net/comm/comm_manager.h"
#include "net/comm/comm_thread.h"
#include "platform/winmsg.h"
#include "support/comm_machine.h"
#include "support/golf_harness.h"
#include "sys/appstate.h"
#include "sys/jw/jw_mem.h"
#include "sys/message_queue.h"

namespace {

std::mutex gHeardLock;
std::vector<std::string> gHeard;

void Hear(const char *text) {
  std::lock_guard<std::mutex> lock(gHeardLock);
  gHeard.emplace_back(text);
}

std::vector<std::string> Heard() {
  std::lock_guard<std::mutex> lock(gHeardLock);
  return gHeard;
}

// A block as the comm thread receives it: sender, length, the words.
intptr_t Block(uint32_t sender, std::vector<uint32_t> words) {
  const auto length = static_cast<uint32_t>(4 * words.size());
  auto *b = static_cast<uint8_t *>(AllocCommData(8 + length));
  std::memcpy(b, &sender, 4);
  std::memcpy(b + 4, &length, 4);
  if (length) std::memcpy(b + 8, words.data(), length);
  return reinterpret_cast<intptr_t>(b);
}

struct Counting : IdleSession {
  static inline int inits = 0, shutdowns = 0, deleted = 0;
  static inline int initAnswer = 1;
  int Init() override {
    ++inits;
    return initAnswer;
  }
  void Shutdown() override { ++shutdowns; }
  ~Counting() override { ++deleted; }
};

class CommLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    game = harness.NewGame(1, 2);
    Counting::inits = Counting::shutdowns = Counting::deleted = 0;
    Counting::initAnswer = 1;
    gMakeNetSession = [](int) -> NetSessionBase * { return new Counting; };
    gCommDebugHook = Hear;
    gHeard.clear();
    if (!gMessageQueue) {
      gMessageQueue = new MessageQueue;
      ownQueue = true;
    }
  }
  void TearDown() override {
    game->modalDialog = 0;
    DestroyCommLayer();
    gMakeNetSession = CreateNetSession;
    gCommDebugHook = [](const char *) {};
    gCommStage = kCommStageNone;
    FreeGolfMessages();
    ClearGameQueue();
    if (ownQueue) {
      delete gMessageQueue;
      gMessageQueue = nullptr;
    }
  }

  struct Golf {
    uint32_t id, sender;
    intptr_t value;
  };
  // The golf messages posted so far (the blocks they carry stay the test's).
  std::vector<Golf> TakeGolf(int atLeast = 0, int timeoutMs = 3000) {
    std::vector<Golf> got;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    PlatMsg m{};
    for (;;) {
      while (PLAT_PeekMessage(&m, gQueueWindow, kGolfMessage, kGolfMessage, PM_REMOVE))
        got.push_back({static_cast<uint32_t>(m.wParam & 0xFFFF), static_cast<uint32_t>((m.wParam >> 16) & 0x7FFF),
                       m.lParam});
      if (static_cast<int>(got.size()) >= atLeast || std::chrono::steady_clock::now() > until) return got;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  void FreeGolfMessages() {
    PlatMsg m{};
    while (PLAT_PeekMessage(&m, gQueueWindow, kGolfMessage, kGolfMessage, PM_REMOVE)) {
    }
  }

  GolfHarness harness;
  HarnessMode *game = nullptr;
  bool ownQueue = false;
};

TEST_F(CommLayer, WhatIsBuiltAndWhatAFailureLeavesBehind) {
  // Type 3 builds nothing, and any type is remembered.
  EXPECT_EQ(CreateCommLayer(kConnectNone), 0);
  EXPECT_EQ(GetConnectionType(), kConnectNone);
  EXPECT_EQ(Counting::inits, 0);
  EXPECT_EQ(CreateCommLayer(9), 0);
  EXPECT_EQ(GetConnectionType(), 9);

  // A session that cannot start, or none at all: nothing stays.
  for (int makes : {1, 0}) {
    Counting::initAnswer = 0;
    if (!makes) gMakeNetSession = [](int) -> NetSessionBase * { return nullptr; };
    EXPECT_EQ(CreateCommLayer(kConnectLanTcp), 0);
    EXPECT_EQ(gCommManager, nullptr);
    EXPECT_EQ(gCommManagerSelf, nullptr);
    EXPECT_EQ(gNetSession, nullptr);
    EXPECT_FALSE(CommThreadRunning());
    EXPECT_EQ(gGameComm.localNetId, nullptr);
    EXPECT_EQ(gGameModeServices.isHost, nullptr);
  }
  EXPECT_EQ(Counting::deleted, 1);

  // A whole layer: the manager and its thread, the session, the game's
  // calls; all gone again with DestroyCommLayer.
  gMakeNetSession = [](int) -> NetSessionBase * { return new Counting; };
  Counting::initAnswer = 1;
  ASSERT_EQ(CreateCommLayer(kConnectLanTcp), 1);
  EXPECT_EQ(GetConnectionType(), kConnectLanTcp);
  ASSERT_NE(gCommManager, nullptr);
  EXPECT_EQ(gCommManagerSelf, gCommManager);
  EXPECT_NE(gNetSession, nullptr);
  EXPECT_TRUE(CommThreadRunning());
  EXPECT_NE(gGameComm.sendToAll, nullptr);
  EXPECT_EQ(gNetCheckIntervalMs, kNetCheckIntervalMs);
  EXPECT_EQ(gNetWaitTries, kNetWaitTries);
  DestroyCommLayer();
  EXPECT_EQ(gCommManager, nullptr);
  EXPECT_EQ(gNetSession, nullptr);
  EXPECT_FALSE(CommThreadRunning());
  EXPECT_EQ(gGameComm.sendToAll, nullptr);
  EXPECT_EQ(gCheckpointServices.isHosting, nullptr);
  EXPECT_EQ(Counting::shutdowns, 2);  // the one that could not start was shut down too
  EXPECT_EQ(Counting::deleted, 2);
  DestroyCommLayer();  // again: nothing there
}

TEST_F(CommLayer, EventsComeOutInOrderAndAnEmptyQueueLeavesTheRecord) {
  ASSERT_EQ(CreateCommLayer(kConnectLanTcp), 1);
  CommEvent e;
  e.code = 77;
  e.data = 88;
  EXPECT_EQ(gCommManager->PopEvent(e), 0);
  EXPECT_EQ(e.code, 77u);
  EXPECT_EQ(e.data, 88u);
  PostCommEvent(kNetEvPlayerReady, 3);
  PostCommEvent(kNetEvMeshComplete, 0);
  auto *text = static_cast<char *>(AllocCommData(3));
  std::memcpy(text, "hi", 3);
  PostCommEvent(kNetEvChat, reinterpret_cast<uintptr_t>(text));
  EXPECT_EQ(gCommManager->PendingEventCount(), 3u);
  ASSERT_EQ(gCommManager->PopEvent(e), 1);
  EXPECT_EQ(e.code, uint32_t{kNetEvPlayerReady});
  EXPECT_EQ(e.data, 3u);
  EXPECT_EQ(e.zero, 0u);
  ASSERT_EQ(gCommManager->PopEvent(e), 1);
  EXPECT_EQ(e.code, uint32_t{kNetEvMeshComplete});
  // The chat block is left queued: DestroyCommLayer frees it with the queue.
  EXPECT_EQ(gCommManager->PendingEventCount(), 1u);
}

TEST_F(CommLayer, AStopDuringAStopReturnsAtOnce) {
  ASSERT_EQ(CreateCommLayer(kConnectLanTcp), 1);
  // The comm thread held inside a dispatch: the first stop waits for it.
  static std::atomic<bool> release{false}, inside{false};
  release = false;
  inside = false;
  gCommDebugHook = [](const char *) {
    inside = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  gCommStage = 1;  // no stage: the thread reports the message and waits in the hook
  ASSERT_TRUE(gCommManager->PostToCommThread(5, "\x05\x07\0\0\0\0\0\0", 8));
  while (!inside) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Two stops at once: whichever comes first waits for the held thread, the
  // other returns at once, while the thread is still held.
  std::atomic<int> done{0}, returned{0};
  auto stop = [&] {
    returned = gCommManager->StopWorker();
    ++done;
  };
  std::thread first(stop), second(stop);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (done == 0 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(done.load(), 1) << "one stop returned while the comm thread was held";
  EXPECT_EQ(returned.load(), 1);
  release = true;
  first.join();
  second.join();
  EXPECT_EQ(done.load(), 2);
  EXPECT_FALSE(CommThreadRunning());
  // A message for a thread that no longer runs is freed, not lost in a queue.
  EXPECT_FALSE(gCommManager->PostToCommThread(5, "\x05\x07\0\0\0\0\0\0", 8));
}

TEST_F(CommLayer, PostToCommThreadSendsSender0AsASystemMessageAndAnEmptyBlockAsSenderAnd0) {
  ASSERT_EQ(CreateCommLayer(kConnectLanTcp), 1);
  gCommStage = kCommStageGame;
  gCommManager->PostToCommThread(0, nullptr, 0);
  gCommManager->PostToCommThread(7, nullptr, 0);
  const uint32_t left[2] = {kCommNoticePlayerLeft, 9};
  gCommManager->PostToCommThread(0, left, sizeof left);
  const auto golf = TakeGolf(2);
  ASSERT_EQ(golf.size(), 2u);
  // An empty user block reads as code 0: unexpected, posted with its sender.
  EXPECT_EQ(golf[0].id, 0u);
  EXPECT_EQ(golf[0].sender, 7u);
  EXPECT_EQ(golf[0].value, 7);
  EXPECT_EQ(golf[1].id, 0x702u);
  EXPECT_EQ(golf[1].sender, 0u);
  EXPECT_EQ(golf[1].value, 9);
  EXPECT_EQ(Heard(), (std::vector<std::string>{"Unexpected system message: 0", "Unexpected user message: 0"}));
}

// What each code becomes in the game stage (4) and a clubhouse stage (2).
struct Way {
  uint32_t sender;
  std::vector<uint32_t> words;  // code, parameter, second parameter
  // The golf message in stage 4 (0: none) and its value: 'b' the block,
  // 's' the sender, 'p' the parameter, '0' zero.
  uint32_t post;
  char postValue;
  // The game-level queue's entry in stages 2 and 4 (queue 0: none, or the
  // entry's id when `queued` is set) and its two values, as above; 'c' the
  // code, '2' the second parameter.
  bool queued;
  uint32_t queue;
  char first, second;
  // A clubhouse stage posts nothing but the 0x703 and 0x701 go to the queue.
  bool clubhouseQueues = false;
};

// The thread's reports reach the trace one a line, whether or not the
// text brings its own line end (it never does): two reports once ran
// together on one line. The trace is read once per process, so the reports
// are made in a copy of the test program of its own.
TEST(CommDebugOutput, EachReportIsALineOfTheTrace) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("QRL_TRACE", "1", 1);
        CommDebugLine("Unexpected user message: 7");
        CommDebugLine("CommManager - control message 3 ignored\n");
        CommDebugLine("Unexpected system message: 9");
        std::fflush(nullptr);
        _exit(0);
      },
      ::testing::ExitedWithCode(0),
      "Unexpected user message: 7\nCommManager - control message 3 ignored\nUnexpected system message: 9\n");
}

TEST_F(CommLayer, EachCodeIsPostedQueuedOrFreedByStage) {
  const Way ways[] = {
      {2, {0x703, 1}, 0x703, 'b', false, 0, 0, 0, true},
      {2, {0x704, 1}, 0, 0, true, 0x704, 'b', '0'},
      {2, {0x705, 1}, 0x705, '0', false, 0, 0, 0},
      {2, {0x708, 1}, 0x708, 's', false, 0, 0, 0},
      {2, {0x709, 1}, 0x702, '0', false, 0, 0, 0},
      {2, {0x70F, 1}, 0x70F, 'b', false, 0, 0, 0},
      {2, {0x718, 1}, 0x718, 'b', false, 0, 0, 0},
      {2, {0x719, 1}, 0, 0, true, 0x719, 's', '0'},
      {2, {0x71A, 1}, 0, 0, true, 0x71A, 'b', '0'},
      {2, {0x729, 0x4000}, 0x729, 'p', false, 0, 0, 0},
      {2, {0x72E, 1}, 0x72E, 'b', false, 0, 0, 0},
      {2, {0x72F, 1}, 0x72F, 'b', false, 0, 0, 0},
      {2, {0x902, 6}, 0x902, 'p', false, 0, 0, 0},
      {2, {0x1411, 6}, 0, 0, true, 0x1411, 'p', '0'},
      {2, {0x1412, 6}, 0, 0, true, 0x1412, 'b', '0'},
      {2, {0x1413, 6}, 0, 0, true, 0x1413, '0', 's'},
      {2, {0x1415, 6}, 0, 0, true, 0, 'c', 's'},
      {2, {0x1234, 6}, 0x1234, 's', false, 0, 0, 0},
      {0, {3, 4, 5}, 0, 0, true, 0x1404, '2', '0'},
      {0, {7, 4, 5}, 0, 0, false, 0, 0, 0},
      {0, {49, 4, 5}, 0x701, '0', false, 0, 0, 0, true},
      {0, {5131, 4, 5}, 0, 0, true, 0x140B, '2', '0'},
      {0, {kCommNoticePlayerLeft, 4, 5}, 0x702, 'p', false, 0, 0, 0, true},
      {0, {5133, 4, 5}, 0, 0, true, 0x140D, '0', '0'},
      {0, {77, 4, 5}, 0, 0, false, 0, 0, 0},
  };
  auto valueOf = [](char kind, const Way &w, intptr_t block) -> intptr_t {
    switch (kind) {
      case 'b': return block;
      case 's': return w.sender;
      case 'p': return w.words[1];
      case 'c': return w.words[0];
      case '2': return w.words[2];
      default: return 0;
    }
  };
  for (uint32_t stage : {kCommStageNone, kCommStageClubhouse, kCommStageGame}) {
    for (const Way &w : ways) {
      SCOPED_TRACE(testing::Message() << "stage " << stage << " code " << std::hex << w.words[0]);
      gCommStage = stage;
      gHeard.clear();
      const intptr_t block = Block(w.sender, w.words);
      CommMessageDispatch(0, block, w.sender == 0);
      const auto golf = TakeGolf(0, 0);
      uintptr_t entry[4] = {};
      const bool queued = gMessageQueue->Pop(entry) != 0;
      EXPECT_FALSE(gMessageQueue->HasMessages());
      bool handedOver = false;
      if (stage == kCommStageNone) {
        EXPECT_TRUE(golf.empty());
        EXPECT_FALSE(queued);
        EXPECT_TRUE(Heard().empty());
        continue;
      }
      const bool gameStage = stage == kCommStageGame;
      const bool wantPost = gameStage && w.post != 0;
      ASSERT_EQ(golf.size(), wantPost ? 1u : 0u);
      if (wantPost) {
        EXPECT_EQ(golf[0].id, w.post);
        EXPECT_EQ(golf[0].sender, w.sender);
        EXPECT_EQ(golf[0].value, valueOf(w.postValue, w, block));
        handedOver = w.postValue == 'b';
      }
      const bool wantQueue = w.queued || (!gameStage && w.clubhouseQueues);
      ASSERT_EQ(queued, wantQueue);
      if (queued) {
        const uint32_t id = w.queued ? w.queue : w.post;
        EXPECT_EQ(entry[2], id);
        const char first = w.queued ? w.first : w.postValue;
        EXPECT_EQ(static_cast<intptr_t>(entry[3]), valueOf(first, w, block));
        EXPECT_EQ(static_cast<intptr_t>(entry[1]), valueOf(w.queued ? w.second : '0', w, block));
        handedOver = handedOver || first == 'b';
      }
      if (handedOver) FreeCommData(reinterpret_cast<void *>(block));
      const bool unknown = w.words[0] == 0x1234 || w.words[0] == 77;
      EXPECT_EQ(Heard().size(), unknown ? 1u : 0u);
    }
  }
  // A stage that is none of these: reported, and freed.
  gCommStage = 1;
  gHeard.clear();
  CommMessageDispatch(0, Block(2, {0x705, 0}), 0);
  EXPECT_EQ(Heard(), (std::vector<std::string>{"Unexpected communications message arrived."}));
  // A block whose length word claims more than it holds is freed unread.
  gCommStage = kCommStageGame;
  const intptr_t lying = Block(2, {0x718, 1});
  const uint32_t tooLong = 400;
  std::memcpy(reinterpret_cast<uint8_t *>(lying) + 4, &tooLong, 4);
  CommMessageDispatch(0, lying, 0);
  EXPECT_TRUE(TakeGolf(0, 0).empty());
}

TEST_F(CommLayer, ADialogHoldsMessagesBackAndAPlayerLeavingGoesFirst) {
  ASSERT_EQ(CreateCommLayer(kConnectLanTcp), 1);
  gCommStage = kCommStageGame;
  game->modalDialog = 1;
  const uint32_t a[2] = {0x705, 0}, b[2] = {0x708, 0}, left[2] = {kCommNoticePlayerLeft, 3};
  gCommManager->PostToCommThread(2, a, sizeof a);
  gCommManager->PostToCommThread(3, b, sizeof b);
  gCommManager->PostToCommThread(0, left, sizeof left);
  EXPECT_TRUE(TakeGolf(1, 200).empty());
  game->modalDialog = 0;
  const auto golf = TakeGolf(3);
  ASSERT_EQ(golf.size(), 3u);
  EXPECT_EQ(golf[0].id, 0x702u);
  EXPECT_EQ(golf[0].value, 3);
  EXPECT_EQ(golf[1].id, 0x705u);
  EXPECT_EQ(golf[2].id, 0x708u);
  EXPECT_EQ(golf[2].value, 3);
}

// A dialog left up while the others chat holds no more of their lines than
// the screens would be handed: the rest are dropped, and what is not chat
// is held as ever.
TEST_F(CommLayer, ADialogHoldsAtMostABacklogOfChatLines) {
  ASSERT_EQ(CreateCommLayer(kConnectLanTcp), 1);
  gCommStage = kCommStageGame;
  game->modalDialog = 1;
  uint32_t line[25] = {kGolfChatLine};
  std::memcpy(line + 1, "hello", 5);
  for (uint32_t i = 0; i < kChatEventBacklog + 40; ++i) gCommManager->PostToCommThread(2 + i % 3, line, sizeof line);
  const uint32_t after[2] = {0x705, 0};
  gCommManager->PostToCommThread(2, after, sizeof after);
  EXPECT_TRUE(TakeGolf(1, 200).empty());
  game->modalDialog = 0;
  // Replayed one at a time, a pause between each.
  auto golf = TakeGolf(static_cast<int>(kChatEventBacklog) + 1, 120000);
  for (const auto &g : TakeGolf(1, 300)) golf.push_back(g);
  ASSERT_EQ(golf.size(), size_t{kChatEventBacklog} + 1);
  for (size_t i = 0; i < kChatEventBacklog; ++i) {
    EXPECT_EQ(golf[i].id, uint32_t{kGolfChatLine});
    FreeCommData(reinterpret_cast<void *>(golf[i].value));
  }
  EXPECT_EQ(golf.back().id, 0x705u);
  // Once replayed, the count starts again.
  game->modalDialog = 1;
  gCommManager->PostToCommThread(3, line, sizeof line);
  EXPECT_TRUE(TakeGolf(1, 200).empty());
  game->modalDialog = 0;
  golf = TakeGolf(1, 60000);
  ASSERT_EQ(golf.size(), 1u);
  EXPECT_EQ(golf[0].id, uint32_t{kGolfChatLine});
  FreeCommData(reinterpret_cast<void *>(golf[0].value));
}

// The comm thread knows a dialog only through the marks' count: a game
// that goes while its dialog's mark is set (the main thread deletes it as
// it likes) takes its mark along, and what was held goes on.
TEST_F(CommLayer, AGameThatGoesUnderItsDialogLetsTheHeldMessagesGo) {
  ASSERT_EQ(CreateCommLayer(kConnectLanTcp), 1);
  gCommStage = kCommStageGame;
  auto mark = std::make_unique<DialogMark>();
  *mark = 1;
  *mark = 1;  // set twice, counted once
  EXPECT_EQ(gGameDialogsOpen.load(), 1u);
  const uint32_t a[2] = {0x705, 0};
  gCommManager->PostToCommThread(2, a, sizeof a);
  EXPECT_TRUE(TakeGolf(1, 200).empty());
  mark.reset();
  EXPECT_EQ(gGameDialogsOpen.load(), 0u);
  const auto golf = TakeGolf(1);
  ASSERT_EQ(golf.size(), 1u);
  EXPECT_EQ(golf[0].id, 0x705u);
}

}  // namespace
