// The Internet game-server session: one framed TCP connection (frame id 0)
// to the game server on port 7653 (or the port of a "host:port" setting).
// It logs the player in, carries the lobby (presence, chat, game
// announcements, the room's players) and hands every server message the
// lobby reads to the screens as an event.
//
// What the server sends is checked against the block it came in before it
// is handed on: counts, lengths and texts that do not fit are dropped with
// a debug line. Login keys and enciphered fields are never logged.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "net/session/net_session.h"
#include "net/sockets/stream_socket.h"

inline constexpr uint16_t kGameServerPort = 7653;
// The version stamp the program announces itself with.
inline constexpr uint32_t kLobbyVersionStamp = 2000120700;

// Client-to-server messages: types and lengths.
inline constexpr uint32_t kLobbyEnter = 1, kLobbyEnterBytes = 608;
inline constexpr uint32_t kLobbyRefresh = 2, kLobbyRefreshBytes = 584;
inline constexpr uint32_t kLobbyHost = 3, kLobbyHostBytes = 758;
inline constexpr uint32_t kLobbyStopHosting = 4, kLobbyStopHostingBytes = 8;
inline constexpr uint32_t kLobbyAddPlayer = 11, kLobbyRemovePlayer = 12, kLobbyPlayerBytes = 34;
inline constexpr uint32_t kLobbyChat = 13, kLobbyChatMax = 80;
inline constexpr uint32_t kLobbyLeave = 14, kLobbyLeaveBytes = 616;
inline constexpr uint32_t kLobbyLogin = 30, kLobbyLoginBytes = 790;
inline constexpr uint32_t kLobbyKeyedLogin = 32, kLobbyKeyedLoginBytes = 854;
inline constexpr uint32_t kLobbyHello = 36, kLobbyHelloBytes = 34;

// The server's messages the client reads.
inline constexpr uint32_t kServerLoginResult = 5, kServerRoomPlayers = 7, kServerRecordChunk = 8,
                          kServerLoginAccepted = 9, kServerChat = 13, kServerPresence = 14,
                          kServerGame = 15, kServerNotice = 16, kServerValidate = 31, kServerTourney = 33,
                          kServerReconnect = 35, kServerOccupancy = 37;
// The most records one chunk (8) may carry.
inline constexpr uint32_t kMaxRecordsPerChunk = 500;

// The game server's host and port from a "host[:port]" text (7653
// without a port); false for an empty host or a port that is not 1-65535.
bool ParseServerHost(const std::string &text, std::string &host, uint16_t &port);

// The game server's IPv4 address (network order) as the last connection
// saw it; the ping target when no player is connected. 0 before any.
uint32_t GameServerAddress();

// The server's login answer (message 9) as the main thread applies it: the
// account id into gNetPlayerRecord, and with a group its names and the
// group word into gNetPlayerRecord and gNetGameRecord. Those records are
// the main thread's alone, so the socket thread only keeps the answer;
// taking the kNetEvLoginAccepted event (CommManagerBase::PopEvent,
// PopSessionEvent) applies the latest one kept.
void ApplyLoginAnswer();

class InternetSession : public NetSessionBase {
 public:
  enum RequestState : uint32_t {
    kIdle = 0,
    kRefreshWaits = 1,
    kRefreshSent = 2,
    kGameAnnounced = 3,
    kConnectedIdle = 4,
    kGameWithdrawn = 5,
    kClosed = 6,
    kConnectFailed = 7,
  };

  InternetSession();
  ~InternetSession() override;

  int Init() override;
  void Shutdown() override;
  void EnterLobby(const LobbyBlock &block) override;
  void RefreshLobby(const LobbyBlock &block) override;
  void HostGame(const SessionRecord &record) override;
  void StopHosting() override;
  void AddGamePlayer(const PlayerInfo &player) override;
  void RemoveGamePlayer(const PlayerInfo &player) override;
  void SendLobbyChat(const char *text) override;
  void LeaveLobby() override;
  // Form 30 for record versions 0 and 1, form 32 (with the key) above.
  void Login(const SessionRecord &record, const char *user, const char *password, const char *key) override;

  uint32_t GetRequestState() const { return request_; }
  uint32_t IsConnected() const { return connected_; }
  uint32_t AccountId() const { return accountId_; }

  // The handlers of the server connection (on the notification thread).
  void OnConnect(int32_t error);
  void OnClose(int32_t error);
  // One server message; owns the block.
  void OnMessage(uint32_t frameId, void *body);

  // The login messages as they go out (for the one place that builds them).
  static void BuildLogin(uint8_t *out, uint32_t &length, const SessionRecord &record, const char *user,
                         const char *password, const char *key);

 private:
  class Connection;
  bool Connect();
  void Send(const void *body, uint32_t length);
  void SendHello();
  void SendRefresh();
  void Reconnect();

  std::atomic<uint32_t> accountId_{0};
  std::recursive_mutex lock_;  // the connection object, the block and the sequence
  uint32_t sequence_ = 0;
  std::unique_ptr<Connection> connection_;
  LobbyBlock lobby_{};
  std::atomic<uint32_t> request_{kIdle};
  std::atomic<uint32_t> connected_{0};
};
