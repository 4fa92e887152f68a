// The LAN sessions: no server, each copy finds the others by broadcast
// datagrams. Four messages: a lobby query (2, 584 bytes), a presence (14,
// 616), a game announcement (15, 766) and a chat line (29, 582 + length).
// A copy takes only what concerns its own lobby view (the course key of its
// `LobbyBlock`) and knows the sender of a datagram by its address, never by
// what the datagram claims.
//
// Receiving runs on the socket-notification thread; the lobby calls the
// operations from the main thread.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "net/session/net_session.h"
#include "net/sockets/stream_socket.h"

inline constexpr uint16_t kLanUdpPort = 53139;
inline constexpr uint16_t kLanIpxSocket = 0x4F01;

// The LAN message types and their lengths.
inline constexpr uint32_t kLanQuery = 2, kLanQueryBytes = 584;
inline constexpr uint32_t kLanPresence = 14, kLanPresenceBytes = 616;
inline constexpr uint32_t kLanGame = 15, kLanGameBytes = 766;
inline constexpr uint32_t kLanChat = 29, kLanChatHeaderBytes = 582, kLanChatMax = 80;

// The directed broadcast address of an IPv4 address (host order) by its
// class: A sets the low 24 bits, B the low 16, C the low 8; any other is
// kept.
uint32_t ClassBroadcast(uint32_t address);

class LanSession : public NetSessionBase {
 public:
  LanSession();
  ~LanSession() override;

  void Shutdown() override;
  void EnterLobby(const LobbyBlock &block) override;
  void RefreshLobby(const LobbyBlock &block) override;
  void HostGame(const SessionRecord &record) override;
  void StopHosting() override;
  void AddGamePlayer(const PlayerInfo &player) override;
  void RemoveGamePlayer(const PlayerInfo &player) override;
  void SendLobbyChat(const char *text) override;
  void LeaveLobby() override;
  void Login(const SessionRecord &, const char *, const char *, const char *) override {}

  // One datagram from `senderId` (its address, host order): taken when it is
  // one of the four messages at its exact length with every text ending in
  // its field, else dropped with a debug line. `reply` is where an answer to
  // the sender goes. Owns `data` (a memory-manager block).
  void TakeDatagram(void *data, uint32_t length, uint32_t senderId, const sockaddr_in &reply);

  uint32_t OwnId() const { return ownId_; }

 protected:
  // Sends to every broadcast address, or to one sender.
  virtual void Broadcast(const void *data, uint32_t length) = 0;
  virtual void SendTo(const void *data, uint32_t length, const sockaddr_in &to) = 0;
  virtual bool HasSocket() const = 0;
  virtual void CloseSocket() = 0;
  // Whether a sender's id is one of this copy's own.
  virtual bool IsOwn(uint32_t senderId) const { return senderId == ownId_; }
  // Writes the sender's address into a received game's host address.
  virtual void WriteSenderAddress(uint8_t *record, const sockaddr_in &from) const;
  // The init failure's box: gNetInitFailed in a localised language,
  // gBogusInit otherwise; returns 0.
  int InitFailed(const char *why);

  uint32_t ownId_ = 0;

 private:
  void SendPresence(uint32_t present, uint32_t replyWanted, const sockaddr_in *to);
  void AnnounceHosted(uint32_t announced, const sockaddr_in *to);
  bool SameKey(const uint8_t *key) const;

  std::recursive_mutex lock_;  // the lobby block, the hosted record and the sequence
  uint32_t sequence_ = 0;
  LobbyBlock lobby_{};
  std::atomic<uint32_t> hosting_{0}, inLobby_{0};
  SessionRecord hosted_{};
};

// LAN over TCP/IP: UDP broadcasts on port 53139 to the directed broadcast
// addresses of the host's first two addresses. Several copies on one host
// each take an address of their own from the setting "LanAddress" of the
// "Network" settings (127.0.0.2, 127.0.0.3, ...): a copy then receives
// broadcasts on the shared port and its unicasts on its own address, and
// sends from its own.
class LanTcpSession : public LanSession {
 public:
  LanTcpSession();
  ~LanTcpSession() override;
  int Init() override;

  // The host's addresses (host order), the second 0 when unused.
  uint32_t FirstAddress() const { return first_; }
  uint32_t SecondAddress() const { return second_; }
  // The broadcast targets (host order), one or two.
  uint32_t BroadcastCount() const { return broadcastCount_; }
  uint32_t BroadcastTarget(uint32_t i) const { return broadcast_[i]; }
  // The targets for two host addresses: the second only when its broadcast
  // differs from the first's. Returns their number.
  static uint32_t BroadcastTargets(uint32_t first, uint32_t second, uint32_t out[2]);

  // Tests and benchmarks only: another port than 53139, so runs side by side
  // do not hear each other.
  static void SetPortForTest(uint16_t port);
  static uint16_t Port();

 protected:
  void Broadcast(const void *data, uint32_t length) override;
  void SendTo(const void *data, uint32_t length, const sockaddr_in &to) override;
  bool HasSocket() const override { return shared_ != nullptr; }
  void CloseSocket() override;
  bool IsOwn(uint32_t senderId) const override;

 private:
  class Receiver;
  bool OpenSockets();

  uint32_t first_ = 0, second_ = 0;
  uint32_t broadcast_[2] = {};
  uint32_t broadcastCount_ = 0;
  // The shared port's socket (broadcasts) and, with an own address, the
  // socket on it (unicasts, and every send).
  std::unique_ptr<Receiver> shared_, own_;
};

// LAN over IPX: IPX datagrams on socket 0x4F01. This system has no IPX
// (the socket cannot be created), so Init fails with its message.
class LanIpxSession : public LanSession {
 public:
  int Init() override;

 protected:
  void Broadcast(const void *, uint32_t) override {}
  void SendTo(const void *, uint32_t, const sockaddr_in &) override {}
  bool HasSocket() const override { return false; }
  void CloseSocket() override {}
};
