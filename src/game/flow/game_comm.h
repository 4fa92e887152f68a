// What the game modes ask of the network session beyond the base game's
// host flag: this machine's network id, the messages and blocks sent to the
// other machines, a machine's connection closed, and the synchronisation
// barrier's timer and remote-turn watch. The network layer installs them;
// until it does, a game on one machine never calls them (each is checked),
// and a null entry does nothing (ids answer 0).
//
// Main thread only.
#pragma once

#include <cstdint>

struct GameComm {
  uint32_t (*localNetId)() = nullptr;
  // The network id of the machine that hosts the session.
  uint32_t (*sessionHostId)() = nullptr;
  // Slot 3: a golf message with a value to one machine.
  void (*sendTo)(uint32_t netId, uint32_t message, uint32_t value) = nullptr;
  // Slot 5: a golf message with a value to every machine, this one included.
  void (*sendToAll)(uint32_t message, uint32_t value) = nullptr;
  // Slot 6: a block to every machine; this one gets its copy too, as a
  // message from itself.
  void (*sendGameData)(const void *block, uint32_t size) = nullptr;
  // Slot 12: the connection of one machine closed.
  void (*closeConnection)(uint32_t netId) = nullptr;
  // Slot 13: the game has started.
  void (*gameStarted)() = nullptr;
  // Slot 14: the IPv4 address of a machine (most significant byte first),
  // 0 when there is none.
  uint32_t (*address)(uint32_t netId) = nullptr;
  // The barrier's timer (timer id 0x717) started (1) or killed (0), its
  // retry counters reset when started.
  void (*barrierTimer)(int on) = nullptr;
  // The watch over a remote player's turn armed (1) or disarmed (0).
  void (*remoteTurnWatch)(int on) = nullptr;
};
extern GameComm gGameComm;

// A comm manager exists (the network layer has installed its calls).
inline bool CommManagerExists() { return gGameComm.localNetId != nullptr; }
inline uint32_t LocalNetId() { return gGameComm.localNetId ? gGameComm.localNetId() : 0; }
inline uint32_t SessionHostId() { return gGameComm.sessionHostId ? gGameComm.sessionHostId() : 0; }
