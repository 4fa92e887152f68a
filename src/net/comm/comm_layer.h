// The comm layer: the one door through which the network screens reach the
// network. CreateCommLayer builds, for a connection type, the comm manager
// (the players' mesh, comm_manager.h) and the session that finds games and
// players (net/session); DestroyCommLayer takes both down. Network code
// never calls a screen: it posts CommEvents into the manager's event queue,
// which the lobby and clubhouse drain once a frame. Game messages take the
// other road, through the comm thread (comm_thread.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

class CommManager;
class MessageQueue;

// The connection types: the Internet game server, the LAN over TCP/IP or
// over IPX/SPX, and none.
enum : int32_t {
  kConnectInternet = 0,
  kConnectLanTcp = 1,
  kConnectLanIpx = 2,
  kConnectNone = 3,
};

// The events network code posts to the screens. A block (the table in
// CommEventOwnsData) belongs to the screen that pops the event, which frees
// it with FreeCommData.
enum : uint32_t {
  kNetEvReserved = 0x2400,
  kNetEvLoginAccepted = 0x2401,  // the account id the server gave
  kNetEvRoomPlayers = 0x2402,    // block: server message 7
  kNetEvServerNotice = 0x2403,   // block: text
  kNetEvGameListChange = 0x2405, // block: the game message
  kNetEvLobbyChat = 0x2406,      // block: text
  kNetEvConnectStatus = 0x2407,  // a kNetStatus value
  kNetEvLoginText = 0x2408,      // block: text
  kNetEvLobbyPresence = 0x2409,  // block: the presence message
  kNetEvValidateReply = 0x240A,  // block: server message 31
  kNetEvTourneyReply = 0x240B,   // block: server message 33
  kNetEvServerList37 = 0x240C,   // block: server message 37
  kNetEvServerMsg8 = 0x240D,     // block: server message 8
  kNetEvPeerAdded = 0x2500,      // block: the member's PlayerInfo
  kNetEvPeerRemoved = 0x2501,    // block: the departed member's PlayerInfo
  kNetEvMeshComplete = 0x2502,   // 0
  kNetEvHostLink = 0x2503,       // 0: could not connect to the host; 1: the link closed
  kNetEvRoster = 0x2504,         // block: control message 23
  kNetEvPlayerJoined = 0x2505,   // block: control message 24
  kNetEvPlayerLeft = 0x2506,     // block: control message 25
  kNetEvPlayerReady = 0x2507,    // the player's id
  kNetEvPlayerUnready = 0x2508,  // the player's id
  kNetEvChat = 0x2509,           // block: text
  kNetEvErrorText = 10000,       // a constant text to show (not owned)
};

// The values of kNetEvConnectStatus.
enum : uint32_t {
  kNetStatusReady = 0,
  kNetStatusFailed = 1,
  kNetStatusClosed = 3,
  kNetStatusLeave = 4,  // read by the lobby; nothing posts it
  kNetStatusRefused = 5,
};

// Whether an event of the code carries a block its reader frees.
bool CommEventOwnsData(uint32_t code);

struct CommEvent {
  uint32_t code = 0;
  uintptr_t data = 0;  // an integer or the address of a block
  uintptr_t zero = 0;
};

// The thread messages of the comm thread: a game message from a player
// (user) or a notice of the comm manager itself (system).
inline constexpr uint32_t kCommUserMessage = 0x1400;
inline constexpr uint32_t kCommSystemMessage = 0x1401;

// Where the comm thread delivers: 0 nowhere, 2 and 3 a clubhouse screen is
// up (the game-level queue), 4 a network game runs (golf messages).
enum : uint32_t { kCommStageNone = 0, kCommStageClubhouse = 2, kCommStageClubhouseTee = 3, kCommStageGame = 4 };
extern std::atomic<uint32_t> gCommStage;

// The current comm manager (null when no comm layer exists), and the
// manager's own pointer to itself, which its socket handlers use.
extern CommManager *gCommManager;
extern CommManager *gCommManagerSelf;

// 1 when the comm manager and the session of the type are built and
// started; 0 otherwise, with nothing left behind. Type 3 builds nothing.
int CreateCommLayer(int32_t type);
// The type last given to CreateCommLayer, also when that call failed.
int32_t GetConnectionType();
// Shuts the session and the comm manager down and frees them; a match
// resume still waiting for its game is forgotten. Safe with nothing there.
void DestroyCommLayer();
// The game's and the shut-down's way to DestroyCommLayer.
void CloseCommLayer();

// {code, data, 0} at the tail of the current manager's event queue. Without
// a comm manager the event is dropped (its block freed).
void PostCommEvent(uint32_t code, uintptr_t data);

// The blocks network code hands to the screens and the comm thread:
// pointer blocks of the memory manager.
void *AllocCommData(uint32_t size);
void FreeCommData(void *block);

class CommManagerBase {
 public:
  CommManagerBase();
  // Stops the comm thread when it still runs; queued events and their
  // blocks go with the queue.
  virtual ~CommManagerBase();
  CommManagerBase(const CommManagerBase &) = delete;
  CommManagerBase &operator=(const CommManagerBase &) = delete;

  virtual int Init() = 0;
  virtual int Shutdown() = 0;
  virtual void PostGameMessage(uint32_t destination, uint32_t code, uint32_t parameter) = 0;
  virtual void SendGameData(uint32_t destination, const void *data, uint32_t length) = 0;
  virtual void PostGameMessageToAll(uint32_t playerId, uint32_t code, uint32_t parameter) = 0;
  virtual void SendGameDataToAll(uint32_t playerId, const void *data, uint32_t length) = 0;
  virtual void SetLocalPlayerName(const char *name) = 0;
  virtual uint32_t GetLocalPlayerId() = 0;
  virtual void RebuildPlayerList(int includeSelf) = 0;
  virtual uint32_t GetPlayerCount() = 0;
  virtual const struct PlayerListEntry *GetPlayerEntry(uint32_t index) = 0;
  virtual void DropPlayer(uint32_t playerId) = 0;
  virtual void BeginGame() = 0;
  virtual void GetPlayerAddress(uint32_t playerId, uint8_t out[16]) = 0;
  virtual void SetLocalPlayerInfo(const uint8_t info[26]) = 0;
  virtual void GetLocalPlayerInfo(uint8_t out[26]) = 0;

  uint32_t PendingEventCount();
  // 1 and the oldest event; 0 (the record untouched) when none waits.
  int PopEvent(CommEvent &out);
  // The event queue is the only destination there is; kept for the flows
  // that select it after every CreateCommLayer.
  void SetPostToQueue() { m_postToQueue = 1; }
  void PostEvent(uint32_t code, uintptr_t data);

  // Hands {sender, length, data} to the comm thread: a user message when
  // the sender is not 0, else a system message. False when the thread
  // does not run (the block is freed).
  bool PostToCommThread(uint32_t sender, const void *data, uint32_t length);
  // Clears the game-level queue, starts the comm thread and waits until it
  // takes messages; the stage back to 0, the game's sending id cleared.
  int StartWorker();
  // Stops the comm thread and waits for it to end; a call during a stop
  // returns at once.
  int StopWorker();
  uint32_t CommThreadId() const { return m_threadId; }

 protected:
  uint32_t m_threadId = 0;
  uint32_t m_ownWord = 0;
  MessageQueue *m_events = nullptr;
  uint32_t m_postToQueue = 1;

 private:
  std::thread m_thread;
  std::atomic<bool> m_stopping{false};
};

// The player id the game passes as the first argument of the send-to-all
// calls (set at the start of a game; cleared by StartWorker).
extern uint32_t gNetSendPlayerId;

// The address of the game server the Internet session connected to (IPv4,
// network order), for the ping target when no member is connected. The
// Internet session fills it in.
extern std::atomic<uint32_t> gGameServerAddress;
