#include "net/comm/comm_thread.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "game/flow/current_game.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_sync.h"
#include "net/comm/comm_layer.h"
#include "net/comm/comm_manager.h"
#include "platform/platform.h"
#include "platform/winmsg.h"
#include "sys/appstate.h"
#include "sys/jw/jw_error.h"
#include "sys/message_queue.h"
#include "sys/util/byte_order.h"

void CommDebugLine(const char *text) {
  if (!text) return;
  char line[256];
  const size_t length = strnlen(text, sizeof line - 2);
  std::memcpy(line, text, length);
  size_t end = length;
  if (end == 0 || line[end - 1] != '\n') line[end++] = '\n';
  line[end] = '\0';
  DebugOutputText(line);
}

void (*gCommDebugHook)(const char *text) = CommDebugLine;

namespace {

// The pause between two replayed messages: the main thread handles each
// before the next arrives.
constexpr uint32_t kReplayPauseMs = 10;
// The longest rest while nothing arrives; a message or a stop ends it early.
constexpr uint32_t kIdleWaitMs = 50;

std::mutex gThreadLock;
std::condition_variable gStarted;
bool gRunning = false;
uint32_t gThreadId = 0;
std::atomic<bool> gStop{false};
MessageQueue *gDeferred = nullptr;
// The round's chat lines among the messages held while a dialog runs: past
// kChatEventBacklog the rest are dropped, so a long dialog holds no more.
std::atomic<uint32_t> gHeldChat{0};
std::atomic<bool> gHeldChatDropped{false};

// Whether a block from the comm manager (sender, length, code, ...) is a
// line of the round's chat.
bool IsChatBlock(const void *address) {
  const auto *block = static_cast<const uint8_t *>(address);
  if (!block || JW_MemGetPtrSize(block) < 12 || byteorder::GetU32(block + 4) < 4) return false;
  return byteorder::GetU32(block) != 0 && byteorder::GetU32(block + 8) == kGolfChatLine;
}

// The game-level queue's entries whose first parameter is a block.
bool QueueEntryHoldsBlock(uint32_t id) {
  return id == 0x703 || id == 0x704 || id == 0x71A || id == 0x140A || id == 0x1412;
}

void Debug(const char *format, uint32_t value) {
  char text[80];
  std::snprintf(text, sizeof text, format, value);
  if (gCommDebugHook) gCommDebugHook(text);
}

bool IsCommMessage(uint32_t message) { return message == kCommUserMessage || message == kCommSystemMessage; }

// The main thread replaces and deletes the game object whenever it likes:
// the dialogs' mark comes over as a count of its own, never through the
// object.
bool DialogOpen() { return gGameDialogsOpen.load() != 0; }

void PostGolf(uint32_t id, uint32_t sender, intptr_t value, uint8_t *ownedBlock) {
  if (!PLAT_PostMessage(gQueueWindow, kGolfMessage, NetworkGolfWParam(id, sender), value) && ownedBlock)
    FreeCommData(ownedBlock);
}

void Queue(uint32_t id, uintptr_t first, uintptr_t second, uint8_t *ownedBlock) {
  MessageQueue *queue = gMessageQueue;
  if ((!queue || !queue->PostBack(id, first, second)) && ownedBlock) FreeCommData(ownedBlock);
}

void Answer(uint32_t to, uint32_t code, uint32_t parameter) {
  if (CommManager *manager = gCommManagerSelf) manager->PostGameMessage(to, code, parameter);
}

// How a user code is delivered.
enum class Act {
  kPostBlock,     // post code, block
  kPostZero,      // post code, 0
  kPostSender,    // post code, sender
  kPostParam,     // post code, parameter
  kPostLeft,      // post 0x702, 0
  kPostOrQueue,   // game: post code, block; clubhouse: queue code, block, 0
  kQueueBlock,    // queue code, block, 0
  kQueueSender,   // queue code, sender, 0
  kQueueParam,    // queue code, parameter, 0
  kQueueZero,     // queue code, 0, sender (only the host may send it)
  kQueueCode,     // queue 0, code, sender
  kAnswerCheck,   // answer 0x1408
  kUnknown,
};

Act ActOf(uint32_t code) {
  switch (code) {
    case 0x703: return Act::kPostOrQueue;
    case 0x704: case 0x71A: case 0x140A: case 0x1412: return Act::kQueueBlock;
    case 0x705: case 0x707: case 0x712: return Act::kPostZero;
    case 0x708: case 0x70D: case 0x711: case 0x71C: case 0x71D: case 0x71E: case 0x720: case 0x724: case 0x725:
    case 0x72B: case 0x731:
      return Act::kPostSender;
    case 0x709: return Act::kPostLeft;
    case 0x70F: case 0x716: case 0x717: case 0x718: case 0x71F: case 0x722: case 0x726: case 0x72D: case 0x72E:
    case 0x72F: case 0x903:
      return Act::kPostBlock;
    case 0x719: return Act::kQueueSender;
    case 0x729: case 0x72A: case 0x902: return Act::kPostParam;
    case 0x1407: return Act::kAnswerCheck;
    case 0x1411: return Act::kQueueParam;
    case 0x1413: return Act::kQueueZero;
    case 0x1414: case 0x1415: case 0x1416: return Act::kQueueCode;
    default: return Act::kUnknown;
  }
}

void DispatchUser(uint8_t *block, uint32_t sender, uint32_t code, uint32_t parameter, bool gameStage) {
  const auto address = reinterpret_cast<intptr_t>(block);
  uint8_t *keep = nullptr;  // the block, when handed over
  switch (ActOf(code)) {
    case Act::kPostOrQueue:
      if (gameStage)
        PostGolf(code, sender, address, block);
      else
        Queue(code, static_cast<uintptr_t>(address), 0, block);
      keep = block;
      break;
    case Act::kPostBlock:
      if (gameStage) {
        PostGolf(code, sender, address, block);
        keep = block;
      }
      break;
    case Act::kPostZero:
      if (gameStage) PostGolf(code, sender, 0, nullptr);
      break;
    case Act::kPostSender:
      if (gameStage) PostGolf(code, sender, sender, nullptr);
      break;
    case Act::kPostParam:
      if (gameStage) PostGolf(code, sender, static_cast<intptr_t>(parameter), nullptr);
      break;
    case Act::kPostLeft:
      if (gameStage) PostGolf(0x702, sender, 0, nullptr);
      break;
    case Act::kQueueBlock:
      Queue(code, static_cast<uintptr_t>(address), 0, block);
      keep = block;
      break;
    case Act::kQueueSender: Queue(code, sender, 0, nullptr); break;
    case Act::kQueueParam: Queue(code, parameter, 0, nullptr); break;
    case Act::kQueueZero: Queue(code, 0, sender, nullptr); break;
    case Act::kQueueCode: Queue(0, code, sender, nullptr); break;
    case Act::kAnswerCheck: Answer(sender, 0x1408, 0); break;
    case Act::kUnknown:
      Debug("Unexpected user message: %d", code);
      if (gameStage) PostGolf(code, sender, sender, nullptr);
      break;
  }
  if (!keep) FreeCommData(block);
}

void DispatchSystem(uint8_t *block, uint32_t code, uint32_t parameter, uint32_t second, bool gameStage) {
  switch (code) {
    case 3: Queue(0x1404, second, 0, nullptr); break;
    case 5: case 7: case 33: break;
    case 49:
      if (gameStage)
        PostGolf(0x701, 0, 0, nullptr);
      else
        Queue(0x701, 0, 0, nullptr);
      break;
    case 5131: Queue(0x140B, second, 0, nullptr); break;
    case kCommNoticePlayerLeft:
      if (gameStage)
        PostGolf(0x702, 0, static_cast<intptr_t>(parameter), nullptr);
      else
        Queue(0x702, parameter, 0, nullptr);
      break;
    case 5133: Queue(0x140D, 0, 0, nullptr); break;
    default: Debug("Unexpected system message: %d", code); break;
  }
  FreeCommData(block);
}

void FreeWaitingMessages() {
  PlatMsg m;
  while (PLAT_PeekMessage(&m, 0, kCommUserMessage, kCommSystemMessage, PM_REMOVE))
    FreeCommData(reinterpret_cast<void *>(m.lParam));
}

// Rests up to `ms`, or less when a message arrives; true when asked to stop.
bool Rest(uint32_t ms) {
  if (gStop.load()) return true;
  PLAT_WaitMessage(ms, IsCommMessage);
  return gStop.load();
}

}  // namespace

void CommMessageDispatch(uintptr_t, intptr_t blockAddress, int system) {
  auto *block = reinterpret_cast<uint8_t *>(blockAddress);
  if (!block) return;
  const uint32_t size = JW_MemGetPtrSize(block);
  const uint32_t length = size >= 8 ? byteorder::GetU32(block + 4) : 0;
  if (size < 8 || length > size - 8) {
    Debug("Communications message of %u bytes dropped: its length is wrong.", size);
    FreeCommData(block);
    return;
  }
  const uint32_t sender = byteorder::GetU32(block);
  const uint32_t code = length >= 4 ? byteorder::GetU32(block + 8) : 0;
  const uint32_t parameter = length >= 8 ? byteorder::GetU32(block + 12) : 0;
  const uint32_t second = length >= 12 ? byteorder::GetU32(block + 16) : 0;

  if (DialogOpen()) {
    // The liveness checks cannot wait for the dialog: the asker would give
    // this machine up.
    if (sender && code == kGolfSyncRequest) Answer(sender, kGolfSyncAck, kGolfDialogOpen);
    if (sender && code == 0x72E) Answer(sender, 0x72F, 0);
    const bool chat = !system && sender && code == kGolfChatLine;
    if (chat && gHeldChat.load() >= kChatEventBacklog) {
      // Said once a dialog: a flood of lines is not a flood of debug lines.
      if (!gHeldChatDropped.exchange(true))
        Debug("Chat lines dropped: %u wait for the dialog to close.", kChatEventBacklog);
      FreeCommData(block);
      return;
    }
    MessageQueue *held = gDeferred;
    const bool kept = held && (system ? held->PostFront(0, blockAddress, 0) : held->PostBack(0, blockAddress, 0));
    if (!kept)
      FreeCommData(block);
    else if (chat)
      ++gHeldChat;
    return;
  }

  const uint32_t stage = gCommStage.load();
  const bool gameStage = stage == kCommStageGame;
  if (!gameStage && stage != kCommStageClubhouse && stage != kCommStageClubhouseTee) {
    if (stage != kCommStageNone && gCommDebugHook) gCommDebugHook("Unexpected communications message arrived.");
    FreeCommData(block);
    return;
  }
  if (sender)
    DispatchUser(block, sender, code, parameter, gameStage);
  else
    DispatchSystem(block, code, parameter, second, gameStage);
}

void CommThreadMain() {
  {
    std::lock_guard<std::mutex> lock(gThreadLock);
    gThreadId = PLAT_GetCurrentThreadId();
    gStop = false;
    gDeferred = new MessageQueue;
    gRunning = true;
  }
  gStarted.notify_all();
  PlatMsg m;
  for (;;) {
    if (gStop.load()) break;
    // Held messages are replayed once the dialog is gone, one at a time;
    // new ones wait behind them, but a player's leaving goes first.
    if (!DialogOpen() && gDeferred->HasMessages()) {
      if (PLAT_PeekMessage(&m, 0, kCommSystemMessage, kCommSystemMessage, PM_REMOVE)) {
        CommMessageDispatch(m.wParam, m.lParam, 1);
        continue;
      }
      uintptr_t record[4];
      if (gDeferred->Pop(record)) {
        if (IsChatBlock(reinterpret_cast<const void *>(record[3]))) {
          --gHeldChat;
          gHeldChatDropped = false;
        }
        CommMessageDispatch(record[2], static_cast<intptr_t>(record[3]), 0);
        if (Rest(kReplayPauseMs)) break;
        continue;
      }
    }
    if (PLAT_PeekMessage(&m, 0, kCommUserMessage, kCommSystemMessage, PM_REMOVE)) {
      CommMessageDispatch(m.wParam, m.lParam, m.message == kCommSystemMessage ? 1 : 0);
      continue;
    }
    if (Rest(kIdleWaitMs)) break;
  }
  std::lock_guard<std::mutex> lock(gThreadLock);
  gRunning = false;
  gThreadId = 0;
  // Nothing reaches the thread from now on: what still waits is freed.
  FreeWaitingMessages();
  uintptr_t record[4];
  while (gDeferred->Pop(record)) FreeCommData(reinterpret_cast<void *>(record[3]));
  gHeldChat = 0;
  delete gDeferred;
  gDeferred = nullptr;
}

bool CommThreadPost(uint32_t message, void *block) {
  std::lock_guard<std::mutex> lock(gThreadLock);
  if (gRunning && PLAT_PostThreadMessage(gThreadId, message, 0, reinterpret_cast<intptr_t>(block))) return true;
  FreeCommData(block);
  return false;
}

uint32_t CommThreadAwaitStart() {
  std::unique_lock<std::mutex> lock(gThreadLock);
  gStarted.wait(lock, [] { return gRunning; });
  return gThreadId;
}

void CommThreadSignalStop() {
  gStop = true;
  std::lock_guard<std::mutex> lock(gThreadLock);
  // A wake-up the thread reads as nothing (no block).
  if (gRunning) PLAT_PostThreadMessage(gThreadId, kCommSystemMessage, 0, 0);
}

bool CommThreadRunning() {
  std::lock_guard<std::mutex> lock(gThreadLock);
  return gRunning;
}

void ClearGameQueue() {
  MessageQueue *queue = gMessageQueue;
  if (!queue) return;
  uintptr_t record[4];
  while (queue->Pop(record))
    if (QueueEntryHoldsBlock(static_cast<uint32_t>(record[2]))) FreeCommData(reinterpret_cast<void *>(record[3]));
}
