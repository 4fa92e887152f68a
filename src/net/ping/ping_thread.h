// The ping thread of an Internet game: bursts of echo requests to one
// address (another player, else the game server) at a long interval so the
// route to the other players stays open. The replies are not examined.
// Addresses are IPv4 in network byte order.
//
// Settings ("Network"): "PingInterval" ms between bursts (300000; 1000 to
// 3600000 taken, 0 turns the thread off), "PingCount" echoes a burst (1;
// 1 to 10, 1000 ms apart), "PingAddress" a fixed target as dotted text.
// The echoes go through an unprivileged ICMP datagram socket; where the
// system refuses one, the thread does not start (a debug line says so).
#pragma once

#include <cstdint>

inline constexpr uint32_t kPingDefaultIntervalMs = 300000;
inline constexpr uint32_t kPingMinIntervalMs = 1000, kPingMaxIntervalMs = 3600000;
inline constexpr uint32_t kPingMaxCount = 10;
inline constexpr uint32_t kPingGapMs = 1000;      // between the echoes of a burst
inline constexpr uint32_t kPingTimeoutMs = 2000;  // an echo's wait for its reply
inline constexpr uint32_t kPingPayloadBytes = 32;
inline constexpr int kPingTtl = 32;
extern const char kPingPayload[kPingPayloadBytes + 1];

void StartPingThread(uint32_t defaultTarget);
void RetargetPing(uint32_t target);
// Ends the thread and waits for it: a stop ends an echo's wait at once.
void StopPingThread();

// What the thread runs on, for tests: whether it was started, and the
// interval, count and target it took.
bool PingThreadStarted();
uint32_t PingIntervalMs();
uint32_t PingCount();
uint32_t PingTarget();
bool PingTargetFixed();

// The echo service: `open` gives a descriptor that becomes readable when a
// reply arrives (-1: unavailable), `send` sends one request (1 sent),
// `close` ends it. Tests put their own; null puts the system's back.
struct PingEcho {
  int (*open)();
  int (*send)(int handle, uint32_t target, const uint8_t *payload, uint32_t length, int ttl, uint16_t sequence);
  void (*close)(int handle);
};
void SetPingEchoForTest(const PingEcho *echo);
// Tests only: an interval below the settings' range (0: as the settings say).
void SetPingIntervalForTest(uint32_t ms);
