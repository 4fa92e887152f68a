// The comm manager links the players of one network game directly to each
// other: one player hosts (listens), the others join the host, the host
// hands every member the addresses of the members before it so each pair
// holds its own connection, and game messages then go straight from the
// sender to every other member. Beside the game data it carries the
// pre-game room's control messages (joining, roster, ready marks, chat)
// and keeps the player list the screens show.
//
// What arrives is hostile: every control message is taken only at its own
// length, on the connection its role allows, with names that end within
// their field; game data only from a connection that has identified
// itself. Anything else is dropped with a debug line.
//
// Socket handlers run on the socket-notification thread; the screens and
// the game call from the main thread, the comm thread for its answers. The
// manager lock guards the tables; no connection is closed or deleted while
// it is held (a close waits for the connection's running handler, which
// may be waiting for the lock).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "net/comm/comm_layer.h"
#include "net/player_info.h"
#include "net/sockets/stream_socket.h"

// One row of the player list the screens show.
struct PlayerListEntry {
  uint32_t id;
  char name[52];
};
static_assert(sizeof(PlayerListEntry) == 56);
inline constexpr uint32_t kPlayerListSize = 4;
extern PlayerListEntry gPlayerList[kPlayerListSize];

// The network timing the game's golf-message handler uses during a network
// game, as Init sets it.
inline constexpr uint32_t kNetCheckIntervalMs = 3000;
inline constexpr uint32_t kNetCheckTries = 30;
inline constexpr uint32_t kNetWaitIntervalMs = 15000;
inline constexpr uint32_t kNetWaitTries = 6;

// The control messages (frame 1), by their first word.
enum : uint32_t {
  kCtlJoinRequest = 17,
  kCtlJoinReply = 18,
  kCtlPeerList = 19,
  kCtlMeshDone = 20,
  kCtlPeerHello = 21,
  kCtlHelloReply = 22,
  kCtlRoster = 23,
  kCtlPlayerJoined = 24,
  kCtlPlayerLeft = 25,
  kCtlReady = 26,
  kCtlNotReady = 27,
  kCtlChat = 28,
  // The host's challenge to a joiner of a game with a password: a fresh
  // nonce the joiner proves the password over.
  kCtlJoinChallenge = 29,
};
inline constexpr uint32_t kJoinRequestBytes = 46;
inline constexpr uint32_t kJoinProofBytes = 16;  // a join request may carry a password proof after it
inline constexpr uint32_t kJoinNonceBytes = 16;
inline constexpr uint32_t kJoinChallengeBytes = 4 + kJoinNonceBytes;
// The key both ends derive from the game's password; the proof is its MAC
// over the host's nonce.
inline constexpr uint32_t kJoinKeyBytes = 32;
inline constexpr uint32_t kJoinReplyBytes = 60;
inline constexpr uint32_t kJoinRefused = 99;
inline constexpr uint32_t kMaxPeerListAddresses = 2;
inline constexpr uint32_t kMaxRosterPlayers = 33;
inline constexpr uint32_t kMaxChatChars = 80;
// The host takes chat from a member at this pace: a line every
// kChatLineGapMs, with up to kChatBurst lines saved up; beyond that the
// member's lines are dropped. What one member says then never floods the
// host's screens or the others' connections, whatever it sends. A round's
// chat, which each machine sends straight to every other, is taken at the
// same pace by every machine, from the same account.
inline constexpr uint32_t kChatLineGapMs = 250;
inline constexpr uint32_t kChatBurst = 8;
// A line is not relayed to a member whose connection still holds this
// much unsent: another member's chat never fills a queue to its limit.
inline constexpr uint32_t kChatRelayBacklog = 16u * 1024;
// Chat lines are dropped while this many events wait for the screens.
inline constexpr uint32_t kChatEventBacklog = 256;
// Game data: sender, length, the data, 4 bytes of filler.
inline constexpr uint32_t kGameDataOverhead = 12;
inline constexpr uint32_t kMinGameData = 8;
// The comm manager's own notice to the comm thread: a member left.
inline constexpr uint32_t kCommNoticePlayerLeft = 5132;

class CommManager;

// The chat line the host shows and relays for a member: the member's joined
// name, ": ", then what it wrote, less a leading "<name>: " of its own (a
// copy writes its name in front of its lines), cut at kMaxChatChars. A
// name another player goes by stays in the text after the sender's, so no
// member can speak as another. Its length; `out` is not terminated.
uint32_t SignChatLine(const char *name, const char *text, uint32_t length, char out[kMaxChatChars]);

// A connection to another player: a framed stream that knows the player's
// id, name and golfer value, and the address the player listens on.
class PeerSocket : public StreamSocket {
 public:
  PeerSocket(CommManager *manager, int toHost);
  // Closes the connection and waits for a handler still running for it
  // while the object is whole: past this destructor a handler would call
  // the stream's own handlers instead of these.
  ~PeerSocket() override;
  void OnConnect(int32_t error) override;
  void OnClose(int32_t error) override;
  void OnMessage(uint32_t frameId, void *body) override;
  // The time a connection has to join (host side).
  void OnTimer() override;

  uint32_t connected = 0;
  uint32_t toHost = 0;
  uint32_t playerId = 0;
  uint16_t golferValue = 0;
  char name[16] = {};
  uint8_t listenAddress[16] = {};
  // The host's side of a join: the nonce sent (challenged 1), used up by
  // the one proof it takes (2); refused once a join was answered no.
  uint32_t challenged = 0;
  uint8_t nonce[kJoinNonceBytes] = {};
  uint32_t refused = 0;
  uint32_t acceptedAt = 0;
  // The host's account of the member's chat: lines it may still send now,
  // when the last one was earned, and lines dropped since the last taken.
  uint32_t chatAllowance = kChatBurst;
  uint32_t chatEarnedAt = 0;
  uint32_t chatClockStarted = 0;
  uint32_t chatDropped = 0;

 private:
  CommManager *m_manager;
};

class ListenSocket : public CStreamSock {
 public:
  explicit ListenSocket(CommManager *manager) : m_manager(manager) {}
  ~ListenSocket() override;  // as ~PeerSocket
  void OnAccept(int32_t error) override;
  uint8_t boundAddress[16] = {};

 private:
  CommManager *m_manager;
};

class CommManager : public CommManagerBase {
 public:
  static constexpr uint32_t kConnections = 32;
  static constexpr uint32_t kPending = 2;
  static constexpr int32_t kListenBacklog = 5;
  // A connection that has not joined this long after it was accepted, or
  // was refused, is closed: strangers cannot hold the host's places.
  static constexpr uint32_t kJoinTimeMs = 5000;

  explicit CommManager(int32_t family);
  ~CommManager() override;

  int Init() override;
  int Shutdown() override;
  void PostGameMessage(uint32_t destination, uint32_t code, uint32_t parameter) override;
  void SendGameData(uint32_t destination, const void *data, uint32_t length) override;
  void PostGameMessageToAll(uint32_t playerId, uint32_t code, uint32_t parameter) override;
  void SendGameDataToAll(uint32_t playerId, const void *data, uint32_t length) override;
  void SetLocalPlayerName(const char *name) override;
  uint32_t GetLocalPlayerId() override;
  void RebuildPlayerList(int includeSelf) override;
  uint32_t GetPlayerCount() override;
  const PlayerListEntry *GetPlayerEntry(uint32_t index) override;
  void DropPlayer(uint32_t playerId) override;
  void BeginGame() override;
  void GetPlayerAddress(uint32_t playerId, uint8_t out[16]) override;
  void SetLocalPlayerInfo(const uint8_t info[26]) override;
  void GetLocalPlayerInfo(uint8_t out[26]) override;

  // Hosting: listens (id 1) and copies the bound address out. 0 when the
  // listener cannot be made.
  int OpenListener(uint8_t outAddress[16]);
  // Joining: listens too (for the members after this one) and connects to
  // the host. 0 when either cannot be started.
  int JoinHost(const uint8_t hostAddress[16]);
  void Close();
  void CloseListener();
  void CloseConnections();
  void SetAcceptingPlayers(int on) { m_accepting = on ? 1 : 0; }
  // A password-protected game: both ends hold a key derived from the
  // password. The host answers a join request that proves nothing with a
  // challenge (29, a fresh nonce); the joiner sends its request again with
  // the MAC of the nonce under the key after it; the host refuses (99),
  // and closes, every join whose proof is not that, so a join overheard
  // proves nothing the next time. Null takes either away.
  void SetJoinKey(const uint8_t *key);
  void RequireJoinKey(const uint8_t *key);
  // The proof of a nonce under a key (the first 16 bytes of its
  // HMAC-SHA-256).
  static void JoinProof(const uint8_t key[kJoinKeyBytes], const uint8_t nonce[kJoinNonceBytes],
                        uint8_t out[kJoinProofBytes]);
  void SendControl(int32_t destination, const void *data, uint32_t length);
  // A roster message: its count word at offset 4 gives its length.
  void SendRecordList(int32_t destination, const uint8_t *message, uint32_t size);
  void SendPlayerJoined(const PlayerInfo &info);
  void SendPlayerLeft(const PlayerInfo &info);
  void SetPlayerReady(uint32_t id);
  void ClearPlayerReady(uint32_t id);
  void SendChat(const char *text);
  // The IPv4 address (network order) the ping thread aims at.
  uint32_t GetPingTarget();
  void DistributePeerList();

  int IsHosting() const { return static_cast<int>(m_hosting.load()); }
  int HasJoined() const { return static_cast<int>(m_joined.load()); }
  int32_t Family() const { return m_family; }

  // The socket handlers' ways in (socket-notification thread).
  void OnAccepted(ListenSocket *listener);
  void OnPeerConnected(PeerSocket *peer, int32_t error);
  void OnPeerClosed(PeerSocket *peer);
  void OnPeerMessage(PeerSocket *peer, uint32_t frameId, uint8_t *body);
  void OnPeerTimer(PeerSocket *peer);

 private:
  struct Entry {
    uint32_t inUse = 0, ready = 0, meshDone = 0;
    PeerSocket *connection = nullptr;
  };
  struct PendingEntry {
    uint32_t inUse = 0, done = 0;
    PeerSocket *connection = nullptr;
  };
  enum class Role { kUnknown, kUnidentified, kPending, kToHost, kIdentified };

  PeerSocket *FindConnectionLocked(uint32_t id);
  int AddConnectionLocked(PeerSocket *connection);
  // Frees the connection's entry (when it has one); the notices follow.
  int RemoveConnection(PeerSocket *connection);
  Role RoleOfLocked(PeerSocket *peer) const;
  // Forgets the connection wherever it is kept; true when it was ours to
  // delete. The caller deletes it once the lock is released.
  bool DetachLocked(PeerSocket *peer);
  void DeleteConnections(std::vector<PeerSocket *> &connections);
  int CreateListener();
  void MarkPeerConnected(PeerSocket *peer);
  void SendFrame(PeerSocket *peer, uint32_t frameId, const void *body, uint32_t length);

  void OnControl(PeerSocket *peer, const uint8_t *body, uint32_t size);
  void OnGameData(PeerSocket *peer, uint8_t *body, uint32_t size);
  void OnJoinRequest(PeerSocket *peer, const uint8_t *body, uint32_t size);
  void OnJoinChallenge(PeerSocket *peer, const uint8_t *body);
  void SendJoinRequest(PeerSocket *peer, const uint8_t *nonce);
  void OnJoinReply(PeerSocket *peer, const uint8_t *body);
  void OnPeerList(const uint8_t *body, uint32_t count);
  void OnMeshDone(PeerSocket *peer);
  void OnPeerHello(PeerSocket *peer, const uint8_t *body);
  void OnPeerHelloReply(PeerSocket *peer, const uint8_t *body);
  void OnChat(PeerSocket *peer, const uint8_t *body, uint32_t size);
  // Whether the member may say one more line now (the host of its room
  // chat, every machine of its round chat); takes it.
  bool TakeChatLine(PeerSocket *peer);
  void PostCopy(uint32_t code, const uint8_t *body, uint32_t size);

  // Flags the screens read while the socket thread may change them.
  std::atomic<uint32_t> m_hosting{0};
  std::atomic<uint32_t> m_gameStarted{0};
  int32_t m_family;
  // This copy's own LAN address (host order) its connections come from; 0
  // for the system's choice.
  uint32_t m_ownAddress = 0;
  ListenSocket *m_listener = nullptr;
  PeerSocket *m_hostConnection = nullptr;
  PlayerInfo m_self{};
  Entry m_table[kConnections];
  PendingEntry m_pending[kPending];
  std::atomic<uint32_t> m_joined{0};
  uint32_t m_playerCount = 0;
  std::recursive_mutex m_lock;
  uint32_t m_peerListHandled = 0;
  std::atomic<uint32_t> m_accepting{1};
  uint8_t m_joinKey[kJoinKeyBytes] = {};
  uint32_t m_sendProof = 0;
  uint8_t m_requiredKey[kJoinKeyBytes] = {};
  uint32_t m_requireProof = 0;
  uint32_t m_nextId = 1;
  // Every connection object the manager owns, whatever its role: accepted
  // ones before they identify themselves, the pending ones, the host link.
  std::vector<PeerSocket *> m_owned;
  // Connections closed from inside their own handler: the notification
  // thread may still touch them on the way out, so they are freed later
  // (at the next accept, or with the rest).
  std::vector<PeerSocket *> m_closed;
};
