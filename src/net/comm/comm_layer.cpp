#include "net/comm/comm_layer.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "game/records/checkpoint.h"
#include "net/comm/comm_manager.h"
#include "net/comm/comm_thread.h"
#include "net/session/internet_session.h"
#include "net/session/net_session.h"
#include "sys/appstate.h"
#include "sys/jw/jw_mem.h"
#include "sys/message_queue.h"
#include "sys/util/byte_order.h"

std::atomic<uint32_t> gCommStage{kCommStageNone};
CommManager *gCommManager = nullptr;
CommManager *gCommManagerSelf = nullptr;
uint32_t gNetSendPlayerId = 0;
std::atomic<uint32_t> gGameServerAddress{0};

namespace {

int32_t gConnectionType = kConnectNone;
std::atomic<std::thread::id> gLayerThread{};

// The process may end with a comm layer up: a fatal error, a quit asked for
// while a message box is up, any exit that does not pass the shut-down. The
// layer's threads are stopped then, before the exit destroys the static
// thread objects they run under (a running one would abort the exit). Only
// on the thread that made the layer: the layer's own threads cannot wait for
// themselves.
void DestroyCommLayerAtExit() {
  if ((gCommManager || gNetSession) && std::this_thread::get_id() == gLayerThread.load()) DestroyCommLayer();
}

}  // namespace

bool CommEventOwnsData(uint32_t code) {
  switch (code) {
    case kNetEvRoomPlayers:
    case kNetEvServerNotice:
    case kNetEvGameListChange:
    case kNetEvLobbyChat:
    case kNetEvLoginText:
    case kNetEvLobbyPresence:
    case kNetEvValidateReply:
    case kNetEvTourneyReply:
    case kNetEvServerList37:
    case kNetEvServerMsg8:
    case kNetEvPeerAdded:
    case kNetEvPeerRemoved:
    case kNetEvRoster:
    case kNetEvPlayerJoined:
    case kNetEvPlayerLeft:
    case kNetEvChat:
      return true;
    default:
      return false;
  }
}

void *AllocCommData(uint32_t size) { return JW_MemAllocPtr(size, 0); }
void FreeCommData(void *block) {
  if (block) JW_MemFreePtr(block);
}

int CreateCommLayer(int32_t type) {
  gConnectionType = type;
  if (type == kConnectNone) return 0;
  int32_t family = 0;
  switch (type) {
    case kConnectInternet:
    case kConnectLanTcp: family = kFamilyIP; break;
    case kConnectLanIpx: family = kFamilyIPX; break;
    default: break;
  }
  if (family == 0) {
    DestroyCommLayer();
    return 0;
  }
  // A layer left from before goes first: one manager, one session.
  if (gCommManager || gNetSession) DestroyCommLayer();
  static const bool stoppedAtExit = std::atexit(DestroyCommLayerAtExit) == 0;
  (void)stoppedAtExit;
  gLayerThread = std::this_thread::get_id();
  gCommManager = new (std::nothrow) CommManager(family);
  if (!gCommManager || !gCommManager->Init()) {
    DestroyCommLayer();
    return 0;
  }
  gNetSession = gMakeNetSession ? gMakeNetSession(type) : nullptr;
  if (!gNetSession || !gNetSession->Init()) {
    DestroyCommLayer();
    return 0;
  }
  return 1;
}

int32_t GetConnectionType() { return gConnectionType; }

void DestroyCommLayer() {
  // Leaving network play: a match resume still waiting for its game will
  // not get it now; its checkpoint stays for the next entry.
  if (gCheckPoint.IsMatchResumePending()) {
    gCheckPoint.ForgetMatchResume();
    gCheckPoint.resuming = 0;
  }
  if (NetSessionBase *session = gNetSession) {
    session->Shutdown();
    gNetSession = nullptr;
    delete session;
  }
  if (CommManager *manager = gCommManager) {
    manager->Shutdown();
    delete manager;
    gCommManager = nullptr;
    gCommManagerSelf = nullptr;
  }
}

void CloseCommLayer() { DestroyCommLayer(); }

void PostCommEvent(uint32_t code, uintptr_t data) {
  if (gCommManagerSelf) {
    gCommManagerSelf->PostEvent(code, data);
    return;
  }
  if (CommEventOwnsData(code)) FreeCommData(reinterpret_cast<void *>(data));
}

// ---- the manager base ---------------------------------------------------------------------------

CommManagerBase::CommManagerBase() : m_events(new MessageQueue) {}

CommManagerBase::~CommManagerBase() {
  StopWorker();
  CommEvent e;
  while (PopEvent(e))
    if (CommEventOwnsData(e.code)) FreeCommData(reinterpret_cast<void *>(e.data));
  delete m_events;
}

void CommManagerBase::PostEvent(uint32_t code, uintptr_t data) {
  if (!m_events->PostBack(code, data, 0) && CommEventOwnsData(code)) FreeCommData(reinterpret_cast<void *>(data));
}

uint32_t CommManagerBase::PendingEventCount() { return m_events->Count(); }

int CommManagerBase::PopEvent(CommEvent &out) {
  uintptr_t record[4];
  if (!m_events->Pop(record)) return 0;
  out.code = static_cast<uint32_t>(record[2]);
  out.data = record[3];
  out.zero = 0;
  // The login server's answer reaches the game's records here, on the
  // thread that takes the event (the main thread), never on the socket's.
  if (out.code == kNetEvLoginAccepted) ApplyLoginAnswer();
  return 1;
}

bool CommManagerBase::PostToCommThread(uint32_t sender, const void *data, uint32_t length) {
  auto *block = static_cast<uint8_t *>(AllocCommData(8 + length));
  byteorder::PutU32(block, sender);
  byteorder::PutU32(block + 4, length);
  if (length) std::memcpy(block + 8, data, length);
  return CommThreadPost(sender ? kCommUserMessage : kCommSystemMessage, block);
}

int CommManagerBase::StartWorker() {
  ClearGameQueue();
  if (!m_thread.joinable()) {
    m_thread = std::thread(CommThreadMain);
    m_threadId = CommThreadAwaitStart();
  }
  gCommStage = kCommStageNone;
  gNetSendPlayerId = 0;
  return 1;
}

int CommManagerBase::StopWorker() {
  if (m_stopping.exchange(true)) return 1;
  if (m_thread.joinable()) {
    CommThreadSignalStop();
    // Waited for to its end: the thread reads the manager, which goes next.
    m_thread.join();
    m_threadId = 0;
  }
  gCommStage = kCommStageNone;
  m_stopping = false;
  return 1;
}
