/*
 * Runs the program's comm layer as a host or a joiner on the loopback address and records what the
 * game sends. Listen or Join makes the layer; a host then calls AcceptPeers, which handles the
 * joiners' events itself, and Start follows to set the timing and wrap the game's send functions.
 * Each send wrapper notes a code and a value, then passes the call on. The log, the started flag
 * and the saved local id are globals, so one process plays one machine.
 */
#include "support/comm_machine.h"

#include <arpa/inet.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "game/flow/game_comm.h"
#include "game/flow/golf_sync.h"
#include "net/comm/comm_layer.h"
#include "net/comm/comm_manager.h"
#include "net/sockets/csock.h"

namespace {

std::mutex gSentLock;
std::vector<std::pair<uint32_t, uint32_t>> gSent;
bool gStarted = false;
uint32_t gLocalId = 0;
GameComm gInner;

void Note(uint32_t code, uint32_t value) {
  std::lock_guard<std::mutex> lock(gSentLock);
  gSent.emplace_back(code, value);
}

uint32_t Word(const void *p, size_t at) {
  uint32_t v;
  std::memcpy(&v, static_cast<const uint8_t *>(p) + at, 4);
  return v;
}

NetSessionBase *MakeIdleSession(int) { return new IdleSession; }

// The session maker and the pacing are set before the layer is created, so that it starts with
// both.
bool MakeLayer() {
  gMakeNetSession = MakeIdleSession;
  CSock::SetPacingForTest(false);
  std::lock_guard<std::mutex> lock(gSentLock);
  gSent.clear();
  gStarted = false;
  if (CreateCommLayer(kConnectLanTcp) != 1) return false;
  // Game messages may come as soon as the host has answered: the game's
  // stage from the start.
  gCommStage = kCommStageGame;
  return true;
}

// The condition is looked at before the clock, so one that already holds succeeds even with a
// timeout of 0.
bool WaitFor(int timeoutMs, bool (*done)()) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace

uint16_t CommMachine::Listen() {
  if (!MakeLayer()) return 0;
  uint8_t address[16] = {};
  if (!gCommManager->OpenListener(address)) return 0;
  uint16_t port;
  // The port sits in bytes 2 and 3 in network order: 1F 90 is port 8080.
  std::memcpy(&port, address + 2, 2);
  return ntohs(port);
}

bool CommMachine::AcceptPeers(int joiners, int timeoutMs) {
  if (!gCommManager) return false;
  static int want;
  want = joiners;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int joined = 0;
  while (joined < want) {
    CommEvent e;
    while (gCommManager->PopEvent(e)) {
      if (e.code == kNetEvPeerAdded) {
        uint32_t id;
        // The id is copied out before the event's data is freed below.
        std::memcpy(&id, reinterpret_cast<const void *>(e.data), 4);
        gCommManager->SetPlayerReady(id);
        ++joined;
      }
      if (CommEventOwnsData(e.code)) FreeCommData(reinterpret_cast<void *>(e.data));
    }
    if (joined >= want) break;
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  gCommManager->DistributePeerList();
  return true;
}

bool CommMachine::Join(uint16_t port, int timeoutMs) {
  if (!MakeLayer()) return false;
  sockaddr_in host{};
  host.sin_family = AF_INET;
  host.sin_port = htons(port);
  host.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  uint8_t wire[16] = {};
  wire[0] = AF_INET;
  std::memcpy(wire + 2, &host.sin_port, 2);
  std::memcpy(wire + 4, &host.sin_addr, 4);
  if (!gCommManager->JoinHost(wire)) return false;
  return WaitFor(timeoutMs, [] { return gCommManager && gCommManager->HasJoined() != 0; });
}

void CommMachine::Start(const CommTiming &timing) {
  gNetCheckIntervalMs = timing.checkIntervalMs;
  gNetCheckTries = timing.checkTries;
  gNetWaitIntervalMs = timing.waitIntervalMs;
  gNetWaitTries = timing.waitTries;
  gCommStage = kCommStageGame;
  gLocalId = LocalNetId();
  // The game's sends are noted on their way to the comm manager.
  gInner = gGameComm;
  gGameComm.sendTo = [](uint32_t id, uint32_t code, uint32_t value) {
    // A message to the machine's own id is passed on but not noted.
    if (id != LocalNetId()) Note(code, value);
    if (gInner.sendTo) gInner.sendTo(id, code, value);
  };
  gGameComm.sendToAll = [](uint32_t code, uint32_t value) {
    Note(code, value);
    if (gInner.sendToAll) gInner.sendToAll(code, value);
  };
  gGameComm.sendGameData = [](const void *data, uint32_t size) {
    // Data too short for a word gives 0 for it: 6 bytes give a code and the value 0.
    Note(size >= 4 ? Word(data, 0) : 0, size >= 8 ? Word(data, 4) : 0);
    if (gInner.sendGameData) gInner.sendGameData(data, size);
  };
  gGameComm.gameStarted = [] {
    gStarted = true;
    if (gInner.gameStarted) gInner.gameStarted();
  };
}

void CommMachine::Shutdown() {
  DestroyCommLayer();
  gMakeNetSession = CreateNetSession;
}

// Without a manager, as after Shutdown, the id saved by Start answers.
uint32_t CommMachine::LocalId() const { return gCommManager ? gCommManager->GetLocalPlayerId() : gLocalId; }
bool CommMachine::GameStarted() const { return gStarted; }

std::vector<std::pair<uint32_t, uint32_t>> CommMachine::SentLog() const {
  std::lock_guard<std::mutex> lock(gSentLock);
  return gSent;
}
