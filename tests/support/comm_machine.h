// One machine of a network game in a test: the program's comm layer (LAN
// over TCP/IP, with a session that finds nothing, since the tests name the
// host's port themselves) hosting on 127.0.0.1 or joining a host there.
// Start() gives the game short timing, turns the sockets' pacing off (a
// paced send's turn comes on the harness's clock, which stands still
// between a test's steps) and puts the comm thread in the
// game stage; the sends the game makes are noted in order.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "support/idle_session.h"

struct CommTiming {
  uint32_t checkIntervalMs = 3000;
  uint32_t checkTries = 30;
  uint32_t waitIntervalMs = 15000;
  uint32_t waitTries = 6;
};

class CommMachine {
 public:
  CommMachine() = default;
  ~CommMachine() { Shutdown(); }
  CommMachine(const CommMachine &) = delete;
  CommMachine &operator=(const CommMachine &) = delete;

  // The host: makes the comm layer and listens; the port, 0 on failure.
  uint16_t Listen();
  // The host: waits for `joiners` players to join and marks them ready.
  bool AcceptPeers(int joiners, int timeoutMs);
  // A joiner: makes the comm layer and joins the host on the port.
  bool Join(uint16_t port, int timeoutMs);
  void Start(const CommTiming &timing);
  // DestroyCommLayer. Safe to repeat.
  void Shutdown();

  uint32_t LocalId() const;
  bool GameStarted() const;
  // Each message the game sent: its code and first value.
  std::vector<std::pair<uint32_t, uint32_t>> SentLog() const;
};
