/*
 * Runs the connections of a multiplayer game: one machine hosts, joiners connect to it, and ready
 * members then connect to one another from address lists the host sends. Socket handlers pass from
 * PeerSocket and ListenSocket to the manager, where OnControl checks a control message's length,
 * sender and moment before a handler acts on it. Game data goes on to the comm thread, news for
 * the screens is posted as events. Table, pending list and owned list are shared between threads
 * under one recursive lock. Init comes first, as it fills the function tables through which the
 * game reaches the manager; Shutdown empties them.
 */
#include "net/comm/comm_manager.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "game/flow/course_selection.h"
#include "game/flow/current_game.h"
#include "game/flow/game_comm.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_sync.h"
#include "game/flow/golfer_profile.h"
#include "game/records/checkpoint.h"
#include "net/comm.h"
#include "net/comm/comm_thread.h"
#include "net/ping/ping_thread.h"
#include "net/session/net_session.h"
#include "net/sockets/winsock_error.h"
#include "platform/platform.h"
#include "sys/jw/jw_error.h"
#include "sys/jw/jw_mem.h"
#include "sys/util/byte_order.h"
#include "sys/util/util.h"

// A snapshot, filled by RebuildPlayerList: m_playerCount tells how many entries are in use, and
// the rest are zero.
PlayerListEntry gPlayerList[kPlayerListSize] = {};

namespace {

using byteorder::GetU32;
using byteorder::PutU32;

// Set while this thread sends: a failed send reports OnClose on the
// sending thread, but the close is handled where the notification thread
// hears of it (the read side fails as well), never in the middle of a send.
thread_local bool tSending = false;

// Cuts the text to 119 characters and drops it when no hook is set. A format may use none, one or
// both of the values, since printf ignores arguments it has no place for.
void Debug(const char *format, uint32_t a = 0, uint32_t b = 0) {
  char text[120];
  std::snprintf(text, sizeof text, format, a, b);
  if (gCommDebugHook) gCommDebugHook(text);
}

// A copy with an address of its own on the LAN (several copies on one
// machine each have one, read when the manager is made) connects from it,
// as its session sends from it: the others then see each of its
// connections come from its own address, not the machine's first. An
// address it cannot take leaves the system's choice.
void ConnectFromOwnAddress(PeerSocket &peer, uint32_t own) {
  if (own == 0) return;
  // The port stays 0, so the system picks a free one and only the address is fixed.
  sockaddr_in from{};
  from.sin_family = AF_INET;
  from.sin_addr.s_addr = htonl(own);
  if (!peer.Bind(reinterpret_cast<const sockaddr *>(&from)))
    Debug("CommManager - cannot connect from the LAN address: the system's is taken");
}

void ShowBox(const char *text) {
  if (gNetMessageHook)
    gNetMessageHook(text, 0);
  else
    CommDebugLine(text);
}

// A PlayerInfo off the wire; false when its name does not end within its
// field.
bool ReadPlayerInfo(const uint8_t *p, PlayerInfo &out) {
  // A record is 26 bytes: id at 0, flags at 4, golfer value at 8 (low byte first), name at 10. The
  // check comes before the first write, so a false return leaves out as it was.
  if (!std::memchr(p + 10, 0, sizeof out.name)) return false;
  out.id = GetU32(p);
  out.flags = GetU32(p + 4);
  out.golferValue = static_cast<uint16_t>(p[8] | p[9] << 8);
  std::memcpy(out.name, p + 10, sizeof out.name);
  return true;
}

// The flags stay 0. The result is a copy, so it can outlive the socket it was taken from.
PlayerInfo InfoOf(const PeerSocket *peer) {
  PlayerInfo info{};
  info.id = peer->playerId;
  info.golferValue = peer->golferValue;
  std::memcpy(info.name, peer->name, sizeof info.name);
  return info;
}

// The socket address as it travels: family (u16, little-endian), then port
// and address in network order.
void AddressToWire(const sockaddr_in &a, uint8_t out[16]) {
  std::memset(out, 0, 16);
  out[0] = static_cast<uint8_t>(a.sin_family);
  out[1] = static_cast<uint8_t>(a.sin_family >> 8);
  std::memcpy(out + 2, &a.sin_port, 2);
  std::memcpy(out + 4, &a.sin_addr, 4);
}

// Takes only an IPv4 address with both a port and a host part, since the result is meant to be
// connected to. The structure is cleared first, so nothing of its old contents survives a refusal.
bool AddressFromWire(const uint8_t in[16], sockaddr_in &a) {
  a = sockaddr_in{};
  const uint16_t family = static_cast<uint16_t>(in[0] | in[1] << 8);
  if (family != AF_INET) return false;
  a.sin_family = AF_INET;
  std::memcpy(&a.sin_port, in + 2, 2);
  std::memcpy(&a.sin_addr, in + 4, 4);
  return a.sin_port != 0 && a.sin_addr.s_addr != 0;
}

bool InternetKind() { return GetConnectionType() == kConnectInternet; }

}  // namespace

// ---- the sockets ---------------------------------------------------------------------------------

PeerSocket::PeerSocket(CommManager *manager, int toHostLink) : toHost(toHostLink ? 1 : 0), m_manager(manager) {}

// The wait is done here and not left to a base class: once this destructor has ended, a handler
// still running would call into an object that is no longer a PeerSocket.
PeerSocket::~PeerSocket() {
  Close();
  WaitForSocketHandler(static_cast<CSock *>(this));
}

// The same order as for a peer: close first, then wait out a handler that may still be using the
// listener.
ListenSocket::~ListenSocket() {
  Close();
  WaitForSocketHandler(static_cast<CSock *>(this));
}

// The base class hears only of success; the manager hears of both outcomes and sorts out the
// failure.
void PeerSocket::OnConnect(int32_t error) {
  if (error == 0) StreamSocket::OnConnect(0);
  m_manager->OnPeerConnected(this, error);
}

void PeerSocket::OnClose(int32_t) {
  // Past this line the call runs on the notification thread and outside a send, which is what lets
  // OnPeerClosed delete the peer.
  if (tSending || !OnSocketWindowThread()) return;
  // This object may be gone when the call returns: nothing may follow it.
  m_manager->OnPeerClosed(this);
}

// The body's ownership goes with the call: OnPeerMessage frees it, whatever becomes of the
// message.
void PeerSocket::OnMessage(uint32_t frameId, void *body) {
  m_manager->OnPeerMessage(this, frameId, static_cast<uint8_t *>(body));
}

// The manager may delete this object here, so its members must not be used afterwards.
void PeerSocket::OnTimer() { m_manager->OnPeerTimer(this); }

void ListenSocket::OnAccept(int32_t error) {
  if (error) {
    PostCommEvent(kNetEvErrorText, reinterpret_cast<uintptr_t>(WinsockErrorText(error)));
    return;
  }
  m_manager->OnAccepted(this);
}

// ---- the manager ---------------------------------------------------------------------------------

CommManager::CommManager(int32_t family) : m_family(family) {
  std::memset(gPlayerList, 0, sizeof gPlayerList);
  // The functions Init puts in the tables look this pointer up at each call, so the manager made
  // last is the one they reach.
  gCommManagerSelf = this;
}

// Also serves a manager that was never shut down. After Shutdown the listener and the connection
// lists are empty and closing them again does nothing. The pointer is cleared only if it is still
// this manager's, as a newer one may have taken it.
CommManager::~CommManager() {
  StopWorker();
  CloseListener();
  CloseConnections();
  if (gCommManagerSelf == this) gCommManagerSelf = nullptr;
}

// Returns 0 when the socket window cannot be made; the worker has not been started then and the
// game's tables are untouched.
int CommManager::Init() {
  if (!CreateSocketWindow()) {
    ShowBox(GameText("gWinsockFail", 0, "The computer's network service did not answer."));
    return 0;
  }
  // Any other kind of connection leaves 0, which means every address to the listener and the
  // system's choice to outgoing connections.
  m_ownAddress = m_family == kFamilyIP && GetConnectionType() == kConnectLanTcp ? LanAddressSetting() : 0;
  gNetCheckIntervalMs = kNetCheckIntervalMs;
  gNetCheckTries = kNetCheckTries;
  gNetWaitIntervalMs = kNetWaitIntervalMs;
  gNetWaitTries = kNetWaitTries;
  StartWorker();

  // The game reaches the network only through its tables.
  GameComm &c = gGameComm;
  // The functions that go through the manager test the pointer first: with no manager they do
  // nothing or answer 0.
  c.localNetId = [] { return gCommManagerSelf ? gCommManagerSelf->GetLocalPlayerId() : 0u; };
  // Fixed, because OpenListener gives the host id 1 and joiners are numbered from 2.
  c.sessionHostId = [] { return 1u; };
  c.sendTo = [](uint32_t id, uint32_t code, uint32_t value) {
    if (gCommManagerSelf) gCommManagerSelf->PostGameMessage(id, code, value);
  };
  // The id passed here picks no receiver. SendGameDataToAll compares it with the local player's id
  // and sends nothing when they are equal.
  c.sendToAll = [](uint32_t code, uint32_t value) {
    if (gCommManagerSelf) gCommManagerSelf->PostGameMessageToAll(gNetSendPlayerId, code, value);
  };
  c.sendGameData = [](const void *data, uint32_t size) {
    if (gCommManagerSelf) gCommManagerSelf->SendGameDataToAll(gNetSendPlayerId, data, size);
  };
  c.closeConnection = [](uint32_t id) {
    if (gCommManagerSelf) gCommManagerSelf->DropPlayer(id);
  };
  c.gameStarted = [] {
    if (gCommManagerSelf) gCommManagerSelf->BeginGame();
  };
  // GetPlayerAddress leaves the buffer alone when it finds nothing, so the zeros it starts with
  // fail the family test and the answer is 0. Otherwise the address is returned in host byte
  // order.
  c.address = [](uint32_t id) -> uint32_t {
    uint8_t a[16] = {};
    if (!gCommManagerSelf) return 0;
    gCommManagerSelf->GetPlayerAddress(id, a);
    if (a[0] != AF_INET) return 0;
    uint32_t netOrder;
    std::memcpy(&netOrder, a + 4, 4);
    return ntohl(netOrder);
  };
  c.barrierTimer = SyncBarrierTimer;
  c.remoteTurnWatch = SyncRemoteTurnWatch;
  gGameModeServices.isHost = [] { return gCommManagerSelf && gCommManagerSelf->IsHosting() != 0; };

  CheckpointServices &k = gCheckpointServices;
  k.setLocalPlayerName = [](const char *name) {
    if (gCommManagerSelf) gCommManagerSelf->SetLocalPlayerName(name);
  };
  k.setAcceptingPlayers = [](int on) {
    if (gCommManagerSelf) gCommManagerSelf->SetAcceptingPlayers(on);
  };
  k.refreshAddresses = [] {
    if (gCommManagerSelf) gCommManagerSelf->RebuildPlayerList(1);
  };
  k.setNetAppState = [](uint32_t state) { gCommStage = state; };
  // The caller's area is written only when the listener is open, and never past its size or the 16
  // bytes of an address.
  k.openListener = [](uint8_t *area, size_t size) {
    uint8_t address[16] = {};
    if (gCommManagerSelf && gCommManagerSelf->OpenListener(address) && area)
      std::memcpy(area, address, std::min<size_t>(size, sizeof address));
  };
  // Answers from the list as RebuildPlayerList last left it, not from the live table.
  k.firstPlayerNetId = []() -> uint32_t {
    if (!gCommManagerSelf || gCommManagerSelf->GetPlayerCount() == 0) return 0;
    return gCommManagerSelf->GetPlayerEntry(0)->id;
  };
  // What is handed out is this player's record (id, flags, golfer value, name), not a socket
  // address.
  k.getLocalAddress = [](uint8_t out[kCommAddressBytes]) {
    if (gCommManagerSelf) gCommManagerSelf->GetLocalPlayerInfo(out);
  };
  k.setLocalAddress = [](const uint8_t in[kCommAddressBytes]) {
    if (gCommManagerSelf) gCommManagerSelf->SetLocalPlayerInfo(in);
  };
  k.isHosting = []() -> uint32_t { return gCommManagerSelf ? gCommManagerSelf->IsHosting() : 0u; };
  return 1;
}

int CommManager::Shutdown() {
  // The listener first: nothing new is accepted while the rest close.
  CloseListener();
  // The sockets go before the socket window is stopped, because their destructors wait for
  // handlers that run on its thread.
  CloseConnections();
  StopWorker();
  if (InternetKind()) StopPingThread();
  const int stopped = StopSocketWindow();
  // Only the manager the tables serve clears them: an older one shut down late must not cut off
  // its successor.
  if (gCommManagerSelf == this) {
    GameComm &c = gGameComm;
    c.localNetId = nullptr;
    c.sessionHostId = nullptr;
    c.sendTo = nullptr;
    c.sendToAll = nullptr;
    c.sendGameData = nullptr;
    c.closeConnection = nullptr;
    c.gameStarted = nullptr;
    c.address = nullptr;
    c.barrierTimer = nullptr;
    c.remoteTurnWatch = nullptr;
    gGameModeServices.isHost = nullptr;
    CheckpointServices &k = gCheckpointServices;
    k.setLocalPlayerName = nullptr;
    k.setAcceptingPlayers = nullptr;
    k.refreshAddresses = nullptr;
    k.setNetAppState = nullptr;
    k.openListener = nullptr;
    k.firstPlayerNetId = nullptr;
    k.getLocalAddress = nullptr;
    k.setLocalAddress = nullptr;
    k.isHosting = nullptr;
    gCommManagerSelf = nullptr;
  }
  return stopped ? 1 : 0;
}

// ---- game messages -------------------------------------------------------------------------------

void CommManager::PostGameMessage(uint32_t destination, uint32_t code, uint32_t parameter) {
  // A message to oneself ends here. While the own id is still 0, so does one to destination 0,
  // which would otherwise go to everyone.
  if (destination == GetLocalPlayerId()) return;
  if (destination == 0) {
    PostGameMessageToAll(0, code, parameter);
    return;
  }
  // A game message is two words, the code and then its parameter, and travels as ordinary game
  // data.
  uint8_t data[8];
  PutU32(data, code);
  PutU32(data + 4, parameter);
  SendGameData(destination, data, sizeof data);
}

// A missing or unconnected peer is passed over in silence, so callers need not test for it. They
// hold m_lock, which keeps another thread from detaching and deleting the peer during the send.
void CommManager::SendFrame(PeerSocket *peer, uint32_t frameId, const void *body, uint32_t length) {
  if (!peer || peer->State() != CSock::kConnected) return;
  // A send that fails on the notification thread would otherwise run on into OnPeerClosed and
  // delete the peer while the caller may still be walking the table.
  tSending = true;
  peer->SendMessage(frameId, length, body);
  tSending = false;
}

void CommManager::SendGameData(uint32_t destination, const void *data, uint32_t length) {
  if (length == 0) return;
  if (destination == 0) {
    SendGameDataToAll(0, data, length);
    return;
  }
  if (destination == GetLocalPlayerId()) return;
  // Checked before the overhead is added below, so that sum cannot overflow.
  if (length > StreamSocket::kFrameLimit - kGameDataOverhead) {
    Debug("SendGameData - %u bytes are more than a frame holds", length);
    return;
  }
  // The first word of the frame stays 0, the second holds the length of the data, and the data
  // starts at byte 8. OnGameData takes it apart by the same layout.
  std::vector<uint8_t> frame(length + kGameDataOverhead, 0);
  PutU32(frame.data() + 4, length);
  std::memcpy(frame.data() + 8, data, length);
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  SendFrame(FindConnectionLocked(destination), StreamSocket::kFrameGameData, frame.data(),
            static_cast<uint32_t>(frame.size()));
}

void CommManager::PostGameMessageToAll(uint32_t playerId, uint32_t code, uint32_t parameter) {
  if (playerId == GetLocalPlayerId()) return;
  uint8_t data[8];
  PutU32(data, code);
  PutU32(data + 4, parameter);
  SendGameDataToAll(playerId, data, sizeof data);
}

// Sends to the table's connections and hands a copy to this machine's own game. playerId is no
// receiver: equal to the local id, it stops the whole send.
void CommManager::SendGameDataToAll(uint32_t playerId, const void *data, uint32_t length) {
  const uint32_t self = GetLocalPlayerId();
  if (length == 0 || playerId == self) return;
  if (length > StreamSocket::kFrameLimit - kGameDataOverhead) {
    Debug("SendGameDataToAll - %u bytes are more than a frame holds", length);
    return;
  }
  // This machine's own game handles the message as everyone else's does;
  // before the join there is no id to send it under (0 is the manager's own).
  if (self) PostToCommThread(self, data, length);
  std::vector<uint8_t> frame(length + kGameDataOverhead, 0);
  PutU32(frame.data() + 4, length);
  std::memcpy(frame.data() + 8, data, length);
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // A host leaves out members who are not ready yet. A member has no such flags to go by and sends
  // to its whole table, the host included.
  for (Entry &e : m_table)
    if (e.inUse && (!m_hosting || e.ready))
      SendFrame(e.connection, StreamSocket::kFrameGameData, frame.data(), static_cast<uint32_t>(frame.size()));
}

// ---- this player and the list --------------------------------------------------------------------

void CommManager::SetLocalPlayerName(const char *name) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // Clearing the field and copying one byte less than it holds keeps a zero at the end, which
  // ReadPlayerInfo demands on the receiving machine.
  std::memset(m_self.name, 0, sizeof m_self.name);
  if (name) std::strncpy(m_self.name, name, sizeof m_self.name - 1);
  uint32_t value = 0;
  // A name with no value of its own leaves the earlier golferValue in place.
  if (name && FindNetGolferValue(name, &value)) m_self.golferValue = static_cast<uint16_t>(value);
}

uint32_t CommManager::GetLocalPlayerId() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_self.id;
}

// Takes a fresh snapshot of the table: joins and departures do not show in gPlayerList until this
// runs again. A host lists only ready members; the local player comes last, and only once joined.
// Players beyond the list's size are left out.
void CommManager::RebuildPlayerList(int includeSelf) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  std::memset(gPlayerList, 0, sizeof gPlayerList);
  uint32_t n = 0;
  auto add = [&n](uint32_t id, const char *name) {
    if (n >= kPlayerListSize) return;
    gPlayerList[n].id = id;
    StrCopyBounded(gPlayerList[n].name, 16, name);  // a player's name is 15 characters at most
    ++n;
  };
  for (const Entry &e : m_table)
    if (e.inUse && (!m_hosting || e.ready)) add(e.connection->playerId, e.connection->name);
  if (includeSelf && m_joined) add(m_self.id, m_self.name);
  m_playerCount = n;
}

uint32_t CommManager::GetPlayerCount() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_playerCount;
}

const PlayerListEntry *CommManager::GetPlayerEntry(uint32_t index) {
  // The bound is the size of the array, not the player count: an index past the last player gives
  // a zeroed entry, not null. The pointer leads into the shared list, so the next rebuild changes
  // what it shows.
  return index < kPlayerListSize ? &gPlayerList[index] : nullptr;
}

// Replaces the whole record, the id included. The last byte of the name is forced to zero, so a
// name that fills its field still ends within it.
void CommManager::SetLocalPlayerInfo(const uint8_t info[26]) {
  PlayerInfo in{};
  std::memcpy(&in, info, sizeof in);
  in.name[sizeof in.name - 1] = 0;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_self = in;
}

void CommManager::GetLocalPlayerInfo(uint8_t out[26]) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  std::memcpy(out, &m_self, sizeof m_self);
}

// Leaves out untouched when no address can be had, so the caller must clear it first. For the
// local player the machine's own host name is looked up and the first IPv4 result taken, with port
// 0; for others it is the far end of their connection.
void CommManager::GetPlayerAddress(uint32_t playerId, uint8_t out[16]) {
  if (playerId == GetLocalPlayerId()) {
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0) return;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo *found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return;
    sockaddr_in a = *reinterpret_cast<const sockaddr_in *>(found->ai_addr);
    freeaddrinfo(found);
    a.sin_port = 0;
    AddressToWire(a, out);
    return;
  }
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (PeerSocket *peer = FindConnectionLocked(playerId)) {
    sockaddr_in a{};
    if (peer->GetPeerAddress(reinterpret_cast<sockaddr *>(&a))) AddressToWire(a, out);
  }
}

// ---- hosting, joining, closing -------------------------------------------------------------------

int CommManager::CreateListener() {
  auto *listener = new ListenSocket(this);
  // On the LAN address the player set, so the game is open on that network
  // alone; on every address only when none is set (or over the Internet).
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(m_ownAddress);
  if (!listener->CreateStream(m_family, 0) || !listener->Bind(reinterpret_cast<const sockaddr *>(&at)) ||
      !listener->Listen(kListenBacklog)) {
    // Nothing has been published yet, so m_listener keeps its value and the half-made listener can
    // simply go.
    delete listener;
    return 0;
  }
  sockaddr_in bound{};
  // The bind left the port to the system, so the real one is known only now. This address is what
  // a host gives out and what a joiner reports in its join request.
  listener->GetLocalAddress(reinterpret_cast<sockaddr *>(&bound));
  AddressToWire(bound, listener->boundAddress);
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // The old pointer is overwritten, not deleted: both callers run CloseListener first.
  m_listener = listener;
  return 1;
}

// Makes this machine the host. The role is set before the listener exists, because a joiner may be
// accepted at once and OnControl takes a join request only while m_hosting is set.
int CommManager::OpenListener(uint8_t outAddress[16]) {
  CloseListener();
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_hosting = 1;
    m_joined = 1;
    // The host is player 1 and OnJoinRequest counts up before it assigns, so the first joiner
    // becomes 2.
    m_nextId = 1;
    m_self.id = 1;
  }
  if (!CreateListener()) return 0;
  if (outAddress) std::memcpy(outAddress, m_listener->boundAddress, 16);
  return 1;
}

// Starts the join and returns; the outcome arrives later, through OnPeerConnected and OnJoinReply.
// A joiner opens a listener too, as members named later in a peer list are told to connect to one
// another.
int CommManager::JoinHost(const uint8_t hostAddress[16]) {
  sockaddr_in host{};
  if (!AddressFromWire(hostAddress, host)) return 0;
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_hosting = 0;
  }
  CloseListener();
  // Must come before the connection: the join request carries this listener's address.
  if (!CreateListener()) return 0;
  auto *peer = new PeerSocket(this, 1);
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Recorded before Connect, since the handler may run on the notification thread before Connect
    // returns and has to recognise the link to the host.
    m_hostConnection = peer;
    m_owned.push_back(peer);
  }
  const bool made = peer->CreateStream(m_family, 0) != 0;
  if (made) ConnectFromOwnAddress(*peer, m_ownAddress);
  if (!made || !peer->Connect(reinterpret_cast<const sockaddr *>(&host))) {
    std::unique_lock<std::recursive_mutex> lock(m_lock);
    // CloseConnections on another thread may have taken the peer meanwhile. Only the one who
    // removes it from m_owned deletes it, so it is never deleted twice.
    const bool ours = DetachLocked(peer);
    // The destructor waits for a running handler, and that handler may be waiting for m_lock:
    // deleting with the lock held could stop both for good.
    lock.unlock();
    if (ours) delete peer;
    return 0;
  }
  return 1;
}

// Takes the pointer out under the lock and deletes outside it, so a handler that needs the lock
// can finish. With no listener the delete of null does nothing.
void CommManager::CloseListener() {
  ListenSocket *listener;
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    listener = m_listener;
    m_listener = nullptr;
  }
  delete listener;
}

void CommManager::DeleteConnections(std::vector<PeerSocket *> &connections) {
  for (PeerSocket *p : connections) delete p;
  connections.clear();
}

// Empties every place that holds a peer before the first one is deleted, so no lookup can find a
// dying connection. Unlike RemoveConnection it posts no event and no notice about the players
// lost.
void CommManager::CloseConnections() {
  std::vector<PeerSocket *> doomed;
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    doomed.swap(m_owned);
    doomed.insert(doomed.end(), m_closed.begin(), m_closed.end());
    m_closed.clear();
    for (Entry &e : m_table) e = Entry{};
    for (PendingEntry &p : m_pending) p = PendingEntry{};
    m_hostConnection = nullptr;
  }
  // Outside the lock taken above, because the destructors wait for handlers that may want it.
  DeleteConnections(doomed);
}

// Returns to the state before hosting or joining, ready for another try. The player's own record
// stays, the old id included, until OpenListener or OnJoinReply sets a new one. Joins are accepted
// again, as DistributePeerList turns them off.
void CommManager::Close() {
  CloseListener();
  CloseConnections();
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_hosting = 0;
  m_joined = 0;
  m_peerListHandled = 0;
  m_accepting = 1;
}

// ---- the table -----------------------------------------------------------------------------------

PeerSocket *CommManager::FindConnectionLocked(uint32_t id) {
  // Searches identified connections only: one that is pending or has not said who it is has no
  // place in the table.
  for (Entry &e : m_table)
    if (e.inUse && e.connection && e.connection->playerId == id) return e.connection;
  return nullptr;
}

// Takes the first free slot, not ready and with its mesh open, and returns 0 when the table is
// full. The peer's id, name and golfer value must be set before the call, since a host copies them
// into the event at once. Slot order matters later: DistributePeerList decides by it who connects
// to whom.
int CommManager::AddConnectionLocked(PeerSocket *connection) {
  for (Entry &e : m_table) {
    if (e.inUse) continue;
    e = Entry{};
    e.inUse = 1;
    e.connection = connection;
    if (m_hosting) {
      auto *info = static_cast<uint8_t *>(AllocCommData(sizeof(PlayerInfo)));
      WritePlayerInfo(info, InfoOf(connection));
      PostCommEvent(kNetEvPeerAdded, reinterpret_cast<uintptr_t>(info));
    }
    return 1;
  }
  return 0;
}

// Takes a player out of the table and tells the screens (when hosting) and the game. The
// connection itself stays in m_owned, so the caller still has to detach and delete it. Returns 0,
// with nothing posted, for a peer that had not joined.
int CommManager::RemoveConnection(PeerSocket *connection) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  Entry *entry = nullptr;
  for (Entry &e : m_table)
    if (e.inUse && e.connection == connection) entry = &e;
  if (!entry) return 0;
  *entry = Entry{};
  if (m_hosting) {
    auto *info = static_cast<uint8_t *>(AllocCommData(sizeof(PlayerInfo)));
    WritePlayerInfo(info, InfoOf(connection));
    PostCommEvent(kNetEvPeerRemoved, reinterpret_cast<uintptr_t>(info));
  }
  // Sent under id 0, the manager's own, so the game can tell it from a player's message.
  uint8_t notice[8];
  PutU32(notice, kCommNoticePlayerLeft);
  PutU32(notice + 4, connection->playerId);
  PostToCommThread(0, notice, sizeof notice);
  // The player who left may have been the one being pinged.
  if (InternetKind() && m_gameStarted) RetargetPing(GetPingTarget());
  return 1;
}

// The order of the tests decides. The host's link is also in the table after the join but must
// stay kToHost, and a pending connection that has been answered is in the table and counts as
// identified. What is owned and found nowhere else has not said who it is.
CommManager::Role CommManager::RoleOfLocked(PeerSocket *peer) const {
  if (peer == m_hostConnection) return Role::kToHost;
  for (const Entry &e : m_table)
    if (e.inUse && e.connection == peer) return Role::kIdentified;
  for (const PendingEntry &p : m_pending)
    if (p.inUse && p.connection == peer) return p.done ? Role::kUnknown : Role::kPending;
  if (std::find(m_owned.begin(), m_owned.end(), peer) != m_owned.end()) return Role::kUnidentified;
  return Role::kUnknown;
}

// Removes every reference to the peer. True means it was still in m_owned and is now the caller's
// to delete; false means someone else has taken it and the caller must leave it alone.
bool CommManager::DetachLocked(PeerSocket *peer) {
  for (Entry &e : m_table)
    if (e.connection == peer) e = Entry{};
  for (PendingEntry &p : m_pending)
    if (p.connection == peer) p = PendingEntry{};
  if (m_hostConnection == peer) m_hostConnection = nullptr;
  auto it = std::find(m_owned.begin(), m_owned.end(), peer);
  if (it == m_owned.end()) return false;
  m_owned.erase(it);
  return true;
}

// Closes a player's connection from this side. An unknown id is ignored, and no removal event or
// notice is posted, unlike when the far end closes.
void CommManager::DropPlayer(uint32_t playerId) {
  std::unique_lock<std::recursive_mutex> lock(m_lock);
  PeerSocket *peer = FindConnectionLocked(playerId);
  if (!peer) return;
  const bool ours = DetachLocked(peer);
  lock.unlock();
  if (ours) delete peer;
  if (InternetKind() && m_gameStarted) RetargetPing(GetPingTarget());
}

// From here on nobody can connect: the listener closes before the game is marked as started. The
// session object is no longer needed either and goes with it.
void CommManager::BeginGame() {
  CloseListener();
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_gameStarted = 1;
  }
  if (InternetKind()) StartPingThread(GetPingTarget());
  if (NetSessionBase *session = gNetSession) {
    session->Shutdown();
    // Cleared before the delete, so the global does not point at a session being destroyed.
    gNetSession = nullptr;
    delete session;
  }
}

// Picks the first table connection whose address can be read, in network byte order, and falls
// back to the game server's address when there is none.
uint32_t CommManager::GetPingTarget() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  for (const Entry &e : m_table) {
    if (!e.inUse || !e.connection) continue;
    sockaddr_in a{};
    if (e.connection->GetPeerAddress(reinterpret_cast<sockaddr *>(&a))) return a.sin_addr.s_addr;
  }
  return gGameServerAddress.load();
}

// ---- control messages out ------------------------------------------------------------------------

void CommManager::SendControl(int32_t destination, const void *data, uint32_t length) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // A member has one way out for control messages, the host's link, so the destination is ignored
  // here.
  if (!m_hosting) {
    SendFrame(m_hostConnection, StreamSocket::kFrameControl, data, length);
    return;
  }
  // For a host -1 means everyone in the table, ready or not; another value is a player id, and an
  // unknown one sends nothing.
  for (Entry &e : m_table)
    if (e.inUse && (destination == -1 || e.connection->playerId == static_cast<uint32_t>(destination)))
      SendFrame(e.connection, StreamSocket::kFrameControl, data, length);
}

// The message is type, count, then 26 bytes a player: three players make 8 + 78 = 86 bytes. The
// count is bounded before it is multiplied, and bytes past the last record are not sent.
void CommManager::SendRecordList(int32_t destination, const uint8_t *message, uint32_t size) {
  if (!message || size < 8) return;
  const uint32_t count = GetU32(message + 4);
  if (count > kMaxRosterPlayers || 8 + 26 * count > size) return;
  SendControl(destination, message, 8 + 26 * count);
}

// 30 bytes are the type word and one 26-byte record. Receivers take this message only from their
// link to the host.
void CommManager::SendPlayerJoined(const PlayerInfo &info) {
  uint8_t m[30];
  PutU32(m, kCtlPlayerJoined);
  WritePlayerInfo(m + 4, info);
  SendControl(-1, m, sizeof m);
}

void CommManager::SendPlayerLeft(const PlayerInfo &info) {
  uint8_t m[30];
  PutU32(m, kCtlPlayerLeft);
  WritePlayerInfo(m + 4, info);
  SendControl(-1, m, sizeof m);
}

// The flag is set before the message goes out. From then on the host's game data, player list and
// peer lists include the player, who gets the message too.
void CommManager::SetPlayerReady(uint32_t id) {
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (Entry &e : m_table)
      if (e.inUse && e.connection->playerId == id) e.ready = 1;
  }
  uint8_t m[8];
  PutU32(m, kCtlReady);
  PutU32(m + 4, id);
  SendControl(-1, m, sizeof m);
}

// Undoes SetPlayerReady; the member stays in the table and goes on getting control messages.
void CommManager::ClearPlayerReady(uint32_t id) {
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (Entry &e : m_table)
      if (e.inUse && e.connection->playerId == id) e.ready = 0;
  }
  uint8_t m[8];
  PutU32(m, kCtlNotReady);
  PutU32(m + 4, id);
  SendControl(-1, m, sizeof m);
}

// Shows the line on this machine's own screens at once, since the host does not send a line back
// to the member it came from. Longer text is cut to kMaxChatChars and null counts as empty. The
// event's copy ends in a zero; the message carries a length instead.
void CommManager::SendChat(const char *text) {
  const uint32_t n = text ? static_cast<uint32_t>(strnlen(text, kMaxChatChars)) : 0;
  auto *local = static_cast<char *>(AllocCommData(n + 1));
  std::memcpy(local, text ? text : "", n);
  local[n] = 0;
  PostCommEvent(kNetEvChat, reinterpret_cast<uintptr_t>(local));
  uint8_t m[8 + kMaxChatChars];
  PutU32(m, kCtlChat);
  PutU32(m + 4, n);
  std::memcpy(m + 8, text ? text : "", n);
  SendControl(-1, m, 8 + n);
}

// Sends each ready member the addresses of the ready members in earlier slots, so that each pair
// connects once and from one side. With slots 0, 1 and 2 ready, slot 2 gets two addresses, slot 1
// gets one, and slot 0 gets no list and only waits to be connected to.
void CommManager::DistributePeerList() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // A joiner let in after this point would be missing from the lists, so joins are refused from
  // here on.
  m_accepting = 0;
  for (int i = static_cast<int>(kConnections) - 1; i >= 0; --i) {
    Entry &to = m_table[i];
    if (!to.inUse || !to.ready) continue;
    uint8_t m[8 + 16 * kMaxPeerListAddresses] = {};
    uint32_t count = 0;
    for (int j = 0; j < i; ++j) {
      const Entry &before = m_table[j];
      if (!before.inUse || !before.ready) continue;
      // No more than three members are ever ready: a list holds two.
      if (count == kMaxPeerListAddresses) {
        Debug("DistributePeerList - more ready members than a peer list holds");
        break;
      }
      sockaddr_in a{};
      before.connection->GetPeerAddress(reinterpret_cast<sockaddr *>(&a));
      // The address is the one the host sees the member at, but the port must be the one its
      // listener reported: the port of its connection to the host is an outgoing one that accepts
      // nobody.
      std::memcpy(&a.sin_port, before.connection->listenAddress + 2, 2);
      AddressToWire(a, m + 8 + 16 * count);
      ++count;
    }
    if (count == 0) {
      // With nobody to connect to it will send no report, and OnMeshDone must not wait for one.
      to.meshDone = 1;
      continue;
    }
    PutU32(m, kCtlPeerList);
    PutU32(m + 4, count);
    SendFrame(to.connection, StreamSocket::kFrameControl, m, 8 + 16 * count);
  }
}

// ---- the socket handlers -------------------------------------------------------------------------

void CommManager::OnAccepted(ListenSocket *listener) {
  // Connections closed inside their own handlers are done with by now (the
  // notification thread runs one handler at a time).
  std::vector<PeerSocket *> closed;
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    closed.swap(m_closed);
  }
  DeleteConnections(closed);
  auto *peer = new PeerSocket(this, 0);
  if (!listener->Accept(peer, nullptr)) {
    PostCommEvent(kNetEvErrorText, reinterpret_cast<uintptr_t>(WinsockErrorText(listener->LastError())));
    delete peer;
    return;
  }
  peer->connected = 1;
  peer->acceptedAt = PLAT_GetTickCount();
  PeerSocket *evicted = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Connections that have not said who they are: no more than the table
    // could take. The one that has waited longest makes room, so idle
    // strangers never keep a joiner out.
    uint32_t waiting = 0;
    for (PeerSocket *p : m_owned) {
      if (RoleOfLocked(p) != Role::kUnidentified) continue;
      ++waiting;
      // The signed difference keeps the order right when the tick count wraps: 0xFFFFFFF0 minus
      // 0x10 is -32 as a signed number, so the first counts as older.
      if (!evicted || static_cast<int32_t>(p->acceptedAt - evicted->acceptedAt) < 0) evicted = p;
    }
    // Below the limit nobody is put out. Only a peer detached here may be deleted below, so
    // evicted is cleared in every other case. The new peer is added afterwards and is not in the
    // count.
    if (waiting < kConnections || !DetachLocked(evicted)) evicted = nullptr;
    m_owned.push_back(peer);
  }
  if (evicted) {
    Debug("CommManager - a connection that had not joined closed to make room");
    delete evicted;
  }
  // Nobody holds a place without joining.
  peer->SetTimer(kJoinTimeMs);
}

// The join time is up. A connection that has joined has another role by now and is left alone. A
// refused one never entered the table, still counts as unidentified and is closed here if it has
// not gone already.
void CommManager::OnPeerTimer(PeerSocket *peer) {
  std::unique_lock<std::recursive_mutex> lock(m_lock);
  if (RoleOfLocked(peer) != Role::kUnidentified) return;
  const bool ours = DetachLocked(peer);
  lock.unlock();
  Debug(peer->refused ? "CommManager - a refused connection closed" : "CommManager - a connection that did not join in time closed");
  // Inside its own handler, which touches it no more.
  if (ours) delete peer;
}

void CommManager::OnPeerConnected(PeerSocket *peer, int32_t error) {
  if (error) {
    std::unique_lock<std::recursive_mutex> lock(m_lock);
    const bool toHost = peer == m_hostConnection;
    lock.unlock();
    // 0 says that the host could not be reached; OnPeerClosed posts 1 when the link to it closes.
    if (toHost)
      PostCommEvent(kNetEvHostLink, 0);
    else
      PostCommEvent(kNetEvErrorText, reinterpret_cast<uintptr_t>(WinsockErrorText(error)));
    // The socket stays with the manager, closed, until the manager closes.
    peer->Close();
    return;
  }
  peer->connected = 1;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // To the host the first request goes without a proof, which follows only if a challenge comes.
  // Any other outgoing connection leads to a member from the peer list, and this side introduces
  // itself first.
  if (peer == m_hostConnection) {
    SendJoinRequest(peer, nullptr);
  } else {
    uint8_t m[30];
    PutU32(m, kCtlPeerHello);
    PlayerInfo me = m_self;
    me.flags = 0;
    WritePlayerInfo(m + 4, me);
    SendFrame(peer, StreamSocket::kFrameControl, m, sizeof m);
  }
}

// Without a nonce this is the plain first request, with one it is the same request with the proof
// added. The id is 0 because the host assigns it. The listener's address goes along so that the
// host can pass its port to other members.
void CommManager::SendJoinRequest(PeerSocket *peer, const uint8_t *nonce) {
  uint8_t m[kJoinRequestBytes + kJoinProofBytes] = {};
  PutU32(m, kCtlJoinRequest);
  PlayerInfo me = m_self;
  me.id = 0;
  me.flags = 0;
  WritePlayerInfo(m + 4, me);
  if (m_listener) std::memcpy(m + 30, m_listener->boundAddress, 16);
  uint32_t size = kJoinRequestBytes;
  if (nonce) {
    // Without the password there is nothing to prove: the zeros are
    // refused as any wrong proof is.
    if (m_sendProof) JoinProof(m_joinKey, nonce, m + kJoinRequestBytes);
    size += kJoinProofBytes;
  }
  SendFrame(peer, StreamSocket::kFrameControl, m, size);
}

void CommManager::OnPeerClosed(PeerSocket *peer) {
  peer->Close();
  bool toHost;
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    toHost = peer == m_hostConnection;
  }
  // Before the detach below, which would clear the table entry silently and leave neither screens
  // nor game told that the player has gone.
  RemoveConnection(peer);
  if (toHost) PostCommEvent(kNetEvHostLink, 1);
  // The screens got their own copy of the player: the connection goes now
  // (on the notification thread, inside its own handler, which touches it
  // no more).
  std::unique_lock<std::recursive_mutex> lock(m_lock);
  const bool ours = DetachLocked(peer);
  lock.unlock();
  if (ours) delete peer;
}

void CommManager::OnPeerMessage(PeerSocket *peer, uint32_t frameId, uint8_t *body) {
  // The handler is given no length, so the size is that of the allocated block.
  const uint32_t size = body ? JW_MemGetPtrSize(body) : 0;
  if (frameId == StreamSocket::kFrameControl)
    OnControl(peer, body, size);
  else if (frameId == StreamSocket::kFrameGameData)
    OnGameData(peer, body, size);
  else
    Debug("CommManager - frame %u of %u bytes dropped", frameId, size);
  // OnControl may have deleted the peer; the body is ours either way.
  FreeCommData(body);
}

// The sender's id is taken from the connection and not from the message, so a member cannot speak
// under another's id. It stays 0 for a connection outside the table.
void CommManager::OnGameData(PeerSocket *peer, uint8_t *body, uint32_t size) {
  uint32_t sender = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (const Entry &e : m_table)
      if (e.inUse && e.connection == peer) sender = peer->playerId;
  }
  if (!sender) {
    Debug("CommManager - game data of %u bytes from a connection that has not joined: dropped", size);
    return;
  }
  const uint32_t length = size >= kGameDataOverhead ? GetU32(body + 4) : 0;
  // The length word must match the frame exactly. One near the top of the range wraps round in the
  // sum to less than kGameDataOverhead, which size cannot equal, as it has just been tested to be
  // larger.
  if (size < kGameDataOverhead + kMinGameData || length + kGameDataOverhead != size) {
    Debug("CommManager - game data of %u bytes (length word %u) dropped", size, length);
    return;
  }
  // A round's chat goes straight from each machine to every other: each
  // takes a member's lines at the pace the host takes its room's chat from
  // it, so one chatty member floods no one's screen or main thread.
  if (GetU32(body + 8) == kGolfChatLine) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!TakeChatLine(peer)) return;
  }
  PostToCommThread(sender, body + 8, length);
}

// Works in two steps: the first switch decides whether the message may come from this peer, at
// this moment, in this length; the second acts on it. The lock is held from the role test into the
// handlers, so a role cannot change in between. Handlers therefore rely on the sizes and counts
// checked here.
void CommManager::OnControl(PeerSocket *peer, const uint8_t *body, uint32_t size) {
  if (size < 4) {
    Debug("CommManager - control message of %u bytes dropped", size);
    return;
  }
  const uint32_t type = GetU32(body);
  std::unique_lock<std::recursive_mutex> lock(m_lock);
  if (peer->refused) {
    Debug("CommManager - control message %u from a refused connection dropped", type);
    return;
  }
  const Role role = RoleOfLocked(peer);
  const bool fromHost = role == Role::kToHost && !m_hosting;
  // The second word is a count for lists and chat but a player id for the two ready messages.
  const uint32_t count = size >= 8 ? GetU32(body + 4) : 0;
  bool ok = false;
  switch (type) {
    case kCtlJoinRequest:
      // The name lies at byte 14, after the type word and ten bytes of the record, and has to end
      // within its 16 bytes. OnJoinRequest depends on this.
      ok = (size == kJoinRequestBytes || size == kJoinRequestBytes + kJoinProofBytes) && m_hosting &&
           role == Role::kUnidentified && std::memchr(body + 14, 0, 16);
      break;
    case kCtlJoinReply:
      ok = size == kJoinReplyBytes && fromHost && !m_joined;
      break;
    case kCtlJoinChallenge:
      // One challenge a connection: after the first, the flag makes a second one fail here.
      ok = size == kJoinChallengeBytes && fromHost && !m_joined && !peer->challenged;
      break;
    case kCtlPeerList:
      // The count is bounded before it is multiplied, so a huge one cannot wrap round to a size
      // that fits.
      ok = size >= 8 && count <= kMaxPeerListAddresses && size == 8 + 16 * count && fromHost && m_joined;
      break;
    case kCtlMeshDone:
      ok = size == 8 && m_hosting && role == Role::kIdentified;
      break;
    case kCtlPeerHello:
      // Comes on a connection this machine's listener accepted, and only once it has joined, as it
      // needs an id of its own to answer with.
      ok = size == 30 && !m_hosting && m_joined && role == Role::kUnidentified;
      break;
    case kCtlHelloReply:
      // Answers a connection this machine opened from its peer list, and only until that one is
      // done.
      ok = size == 30 && role == Role::kPending;
      break;
    case kCtlRoster:
      ok = size >= 8 && count <= kMaxRosterPlayers && size == 8 + 26 * count && fromHost && m_joined;
      break;
    case kCtlPlayerJoined:
    case kCtlPlayerLeft:
      ok = size == 30 && fromHost && m_joined;
      break;
    case kCtlReady:
    case kCtlNotReady:
      ok = size == 8 && fromHost && m_joined;
      break;
    case kCtlChat:
      // A member hears chat only through the host, which names the sender.
      ok = size >= 8 && count <= kMaxChatChars && size == 8 + count &&
           (m_hosting ? role == Role::kIdentified : fromHost && m_joined);
      break;
    default:
      Debug("CommManager - control message %u ignored", type);
      return;
  }
  if (!ok) {
    Debug("CommManager - control message %u of %u bytes dropped: wrong length or sender", type, size);
    return;
  }
  switch (type) {
    case kCtlJoinRequest: OnJoinRequest(peer, body, size); break;
    case kCtlJoinReply: OnJoinReply(peer, body); break;
    case kCtlJoinChallenge: OnJoinChallenge(peer, body); break;
    case kCtlPeerList: OnPeerList(body, count); break;
    case kCtlMeshDone: OnMeshDone(peer); break;
    case kCtlPeerHello: OnPeerHello(peer, body); break;
    case kCtlHelloReply: OnPeerHelloReply(peer, body); break;
    case kCtlRoster:
    case kCtlPlayerJoined:
    case kCtlPlayerLeft: {
      PlayerInfo check{};
      // Roster records start at byte 8 and are 26 bytes apart, so the third is at 60; the single
      // record of the other two is at 4. One name that does not end drops the whole message.
      for (uint32_t i = 0, n = type == kCtlRoster ? count : 1; i < n; ++i)
        if (!ReadPlayerInfo(body + (type == kCtlRoster ? 8 + 26 * i : 4), check)) {
          Debug("CommManager - control message %u dropped: a name does not end", type);
          return;
        }
      lock.unlock();
      PostCopy(type == kCtlRoster ? kNetEvRoster : type == kCtlPlayerJoined ? kNetEvPlayerJoined : kNetEvPlayerLeft,
               body, size);
      break;
    }
    case kCtlReady: PostCommEvent(kNetEvPlayerReady, count); break;
    case kCtlNotReady: PostCommEvent(kNetEvPlayerUnready, count); break;
    case kCtlChat: OnChat(peer, body, size); break;
    default: break;
  }
}

// OnPeerMessage frees the body as soon as the handler returns, so the event needs a copy of its
// own.
void CommManager::PostCopy(uint32_t code, const uint8_t *body, uint32_t size) {
  auto *copy = static_cast<uint8_t *>(AllocCommData(size));
  std::memcpy(copy, body, size);
  PostCommEvent(code, reinterpret_cast<uintptr_t>(copy));
}

// The key this machine proves itself with when it joins, as against the one RequireJoinKey demands
// of others. Null means that no proof is sent, and wipes the stored key.
void CommManager::SetJoinKey(const uint8_t *key) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_sendProof = key ? 1 : 0;
  if (key)
    std::memcpy(m_joinKey, key, kJoinKeyBytes);
  else
    OPENSSL_cleanse(m_joinKey, kJoinKeyBytes);
}

// The key a host asks of joiners; null lets them in without a proof.
void CommManager::RequireJoinKey(const uint8_t *key) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_requireProof = key ? 1 : 0;
  if (key)
    std::memcpy(m_requiredKey, key, kJoinKeyBytes);
  else
    OPENSSL_cleanse(m_requiredKey, kJoinKeyBytes);
}

// The proof is the leading part of an HMAC-SHA256 over the nonce. Joiner and host both work it out
// from their own copy of the key, which itself is not sent.
void CommManager::JoinProof(const uint8_t key[kJoinKeyBytes], const uint8_t nonce[kJoinNonceBytes],
                            uint8_t out[kJoinProofBytes]) {
  uint8_t mac[EVP_MAX_MD_SIZE] = {};
  unsigned int length = 0;
  if (!HMAC(EVP_sha256(), key, static_cast<int>(kJoinKeyBytes), nonce, kJoinNonceBytes, mac, &length) ||
      length < kJoinProofBytes)
    std::memset(mac, 0, sizeof mac);
  std::memcpy(out, mac, kJoinProofBytes);
  // A plain memset on a local that is not read again may be left out by the compiler;
  // OPENSSL_cleanse is not.
  OPENSSL_cleanse(mac, sizeof mac);
}

void CommManager::OnJoinRequest(PeerSocket *peer, const uint8_t *body, uint32_t size) {
  const bool proves = size == kJoinRequestBytes + kJoinProofBytes;
  // When a key is required, joining takes two requests: the first is answered with a nonce, the
  // second brings the proof. A host that no longer accepts players skips this and refuses at once.
  if (m_requireProof && m_accepting && !proves && !peer->challenged) {
    // The proof is asked for over a nonce of this connection's own: one
    // overheard on another proves nothing here.
    if (RAND_bytes(peer->nonce, kJoinNonceBytes) == 1) {
      peer->challenged = 1;
      uint8_t m[kJoinChallengeBytes];
      PutU32(m, kCtlJoinChallenge);
      std::memcpy(m + 4, peer->nonce, kJoinNonceBytes);
      SendFrame(peer, StreamSocket::kFrameControl, m, sizeof m);
      return;
    }
    Debug("CommManager - no nonce for a join: refused");
  }
  PlayerInfo joiner{};
  // The result needs no test, as OnControl has checked that the name ends.
  ReadPlayerInfo(body + 4, joiner);
  // Refused joiners and those who find a full table use up a number too, so ids may have gaps but
  // none is given twice while hosting.
  peer->playerId = ++m_nextId;
  std::memcpy(peer->name, joiner.name, sizeof peer->name);
  peer->golferValue = joiner.golferValue;
  std::memcpy(peer->listenAddress, body + 30, 16);
  uint8_t reply[kJoinReplyBytes] = {};
  PutU32(reply, kCtlJoinReply);
  // One proof a nonce, compared whole in constant time: its bytes say
  // nothing of the password to one who tries them.
  bool proofOk = true;
  if (m_requireProof) {
    uint8_t expected[kJoinProofBytes];
    JoinProof(m_requiredKey, peer->nonce, expected);
    proofOk = proves && peer->challenged == 1 && CRYPTO_memcmp(expected, body + kJoinRequestBytes, kJoinProofBytes) == 0;
    // 1 means a nonce is waiting for its proof, 2 that it is spent: a second try on this
    // connection fails the test above even with the right bytes.
    peer->challenged = 2;
  }
  const bool refused = !m_accepting || !proofOk;
  if (refused) {
    PutU32(reply + 4, kJoinRefused);
  } else if (!AddConnectionLocked(peer)) {
    // A full table: the joiner hears nothing, its connection closes. Its
    // own handler is still running: the object goes later.
    DetachLocked(peer);
    peer->Close();
    // Deleted when the next connection is accepted, or by CloseConnections.
    m_closed.push_back(peer);
    return;
  }
  // The reply holds two records, the host's at 8 and the joiner's at 34. The second tells the
  // joiner its id; its name is left empty, as the joiner knows it.
  WritePlayerInfo(reply + 8, m_self);
  PlayerInfo given{};
  given.id = peer->playerId;
  given.golferValue = peer->golferValue;
  WritePlayerInfo(reply + 34, given);
  SendFrame(peer, StreamSocket::kFrameControl, reply, sizeof reply);
  if (refused) {
    // Answered once: the connection says nothing more and goes when the
    // answer has (or when its time to join is up).
    peer->refused = 1;
    peer->CloseAfterSend();
  }
}

void CommManager::OnJoinChallenge(PeerSocket *peer, const uint8_t *body) {
  // Marks the one challenge as taken, then repeats the whole request with the proof over the
  // nonce, which follows the type word.
  peer->challenged = 1;
  SendJoinRequest(peer, body + 4);
}

// Completes the join on the member's side: it takes over the id the host gave and enters the host
// in the table like any other player.
void CommManager::OnJoinReply(PeerSocket *peer, const uint8_t *body) {
  PlayerInfo host{}, me{};
  if (!ReadPlayerInfo(body + 8, host) || !ReadPlayerInfo(body + 34, me)) {
    Debug("CommManager - join reply dropped: a name does not end");
    return;
  }
  if (GetU32(body + 4) == kJoinRefused) {
    PostCommEvent(kNetEvErrorText, reinterpret_cast<uintptr_t>(GameText("gCantJoinStr", 0, "That game cannot be joined now.")));
    // Closed on the notification thread: the sockets go at once.
    Close();
    // Close has deleted the peer, so nothing here may touch it any more.
    return;
  }
  // 0 is the manager's own id, and with equal ids messages to the host would be taken for messages
  // to oneself.
  if (host.id == 0 || me.id == 0 || host.id == me.id) {
    Debug("CommManager - join reply with ids %u and %u dropped", host.id, me.id);
    return;
  }
  m_self.id = me.id;
  peer->playerId = host.id;
  std::memcpy(peer->name, host.name, sizeof peer->name);
  peer->golferValue = host.golferValue;
  AddConnectionLocked(peer);
  // From now on OnControl lets rosters, ready messages, chat, peer lists and hellos through, and
  // turns away a second reply.
  m_joined = 1;
}

void CommManager::OnPeerList(const uint8_t *body, uint32_t count) {
  if (m_peerListHandled) return;
  // All addresses are read before the first connection is made: a bad one drops the list whole,
  // and another may still be taken.
  sockaddr_in addresses[kMaxPeerListAddresses];
  for (uint32_t i = 0; i < count; ++i)
    if (!AddressFromWire(body + 8 + 16 * i, addresses[i])) {
      Debug("CommManager - peer list dropped: address %u is not one to connect to", i);
      return;
    }
  m_peerListHandled = 1;
  for (PendingEntry &p : m_pending) p = PendingEntry{};
  for (uint32_t i = 0; i < count; ++i) {
    auto *peer = new PeerSocket(this, 0);
    // Owned and pending before Connect, so a handler that runs at once finds the peer in its right
    // role.
    m_owned.push_back(peer);
    m_pending[i].inUse = 1;
    m_pending[i].connection = peer;
    const bool made = peer->CreateStream(m_family, 0) != 0;
    if (made) ConnectFromOwnAddress(*peer, m_ownAddress);
    if (!made || !peer->Connect(reinterpret_cast<const sockaddr *>(&addresses[i]))) {
      PostCommEvent(kNetEvErrorText, reinterpret_cast<uintptr_t>(WinsockErrorText(peer->LastError())));
      // The entry stays pending and is not done, so this member does not report its mesh complete.
      // The socket stays owned, closed, until the connections are closed.
      peer->Close();
    }
  }
}

// Posts the event once no ready member is left open. With three ready, slot 0 was marked when the
// lists went out, the first report leaves one missing, and the second completes the mesh.
void CommManager::OnMeshDone(PeerSocket *peer) {
  bool all = true;
  for (Entry &e : m_table) {
    if (e.inUse && e.connection == peer) e.meshDone = 1;
    if (e.inUse && e.ready && !e.meshDone) all = false;
  }
  if (all) PostCommEvent(kNetEvMeshComplete, 0);
}

// The accepting side of a meeting between two members. The id must be new here, or two connections
// would answer to one player. A hello that is dropped leaves the connection unidentified, and its
// join timer closes it.
void CommManager::OnPeerHello(PeerSocket *peer, const uint8_t *body) {
  PlayerInfo from{};
  if (!ReadPlayerInfo(body + 4, from) || from.id == 0 || from.id == m_self.id || FindConnectionLocked(from.id)) {
    Debug("CommManager - hello from player %u dropped", from.id);
    return;
  }
  peer->playerId = from.id;
  std::memcpy(peer->name, from.name, sizeof peer->name);
  peer->golferValue = from.golferValue;
  if (!AddConnectionLocked(peer)) return;
  uint8_t m[30];
  PutU32(m, kCtlHelloReply);
  PlayerInfo me = m_self;
  me.flags = 0;
  WritePlayerInfo(m + 4, me);
  SendFrame(peer, StreamSocket::kFrameControl, m, sizeof m);
}

// The connecting side, where the exchange ends: the same tests as for a hello, but no answer is
// sent.
void CommManager::OnPeerHelloReply(PeerSocket *peer, const uint8_t *body) {
  PlayerInfo from{};
  if (!ReadPlayerInfo(body + 4, from) || from.id == 0 || from.id == m_self.id || FindConnectionLocked(from.id)) {
    Debug("CommManager - hello reply from player %u dropped", from.id);
    return;
  }
  peer->playerId = from.id;
  std::memcpy(peer->name, from.name, sizeof peer->name);
  peer->golferValue = from.golferValue;
  if (!AddConnectionLocked(peer)) return;
  MarkPeerConnected(peer);
}

// Ticks off one connection of the peer list and, when none is left open, reports to the host,
// which counts the reports in OnMeshDone.
void CommManager::MarkPeerConnected(PeerSocket *peer) {
  bool all = true;
  for (PendingEntry &p : m_pending) {
    if (p.inUse && p.connection == peer) p.done = 1;
    if (p.inUse && !p.done) all = false;
  }
  if (!all) return;
  uint8_t m[8];
  PutU32(m, kCtlMeshDone);
  PutU32(m + 4, 1);
  SendFrame(m_hostConnection, StreamSocket::kFrameControl, m, sizeof m);
}

// Puts the member's name before the line, and first removes one already there so it does not show
// twice. For Ann, "Ann: hi" stays as it is and "Bob: hi" becomes "Ann: Bob: hi". The length is
// tested first, so the comparison stays inside the text. The result is cut to kMaxChatChars and
// has no zero at its end: the returned count is its length.
uint32_t SignChatLine(const char *name, const char *text, uint32_t length, char out[kMaxChatChars]) {
  const size_t nameLength = strnlen(name, kMaxChatChars);
  if (length > nameLength + 2 && std::memcmp(text, name, nameLength) == 0 && text[nameLength] == ':' &&
      text[nameLength + 1] == ' ') {
    text += nameLength + 2;
    length -= static_cast<uint32_t>(nameLength + 2);
  }
  uint32_t n = 0;
  const auto put = [&](const char *from, size_t count) {
    const size_t take = std::min<size_t>(count, kMaxChatChars - n);
    std::memcpy(out + n, from, take);
    n += static_cast<uint32_t>(take);
  };
  put(name, nameLength);
  put(": ", 2);
  put(text, length);
  return n;
}

// Each connection has an allowance of lines that refills by one every kChatLineGapMs, up to
// kChatBurst. A line takes one; with none left it is dropped and counted.
bool CommManager::TakeChatLine(PeerSocket *peer) {
  const uint32_t now = PLAT_GetTickCount();
  if (!peer->chatClockStarted) {
    peer->chatClockStarted = 1;
    peer->chatEarnedAt = now;
  }
  // Only whole gaps count. After two and a half gaps two lines are earned, and the clock moves on
  // by two, so the half is kept for next time. Unsigned subtraction stays right when the tick
  // count wraps.
  const uint32_t earned = (now - peer->chatEarnedAt) / kChatLineGapMs;
  if (earned > 0) {
    // The inner limit keeps the sum small however long the silence was.
    peer->chatAllowance = std::min(kChatBurst, peer->chatAllowance + std::min(earned, kChatBurst));
    // A full allowance earns nothing more until a line is said.
    peer->chatEarnedAt = peer->chatAllowance == kChatBurst ? now : peer->chatEarnedAt + earned * kChatLineGapMs;
  }
  if (peer->chatAllowance == 0) {
    // Said once a run: a flood of lines is not a flood of debug lines.
    if (peer->chatDropped++ == 0) Debug("CommManager - player %u says more than its chat allows: lines dropped", peer->playerId);
    return false;
  }
  if (peer->chatDropped) {
    Debug("CommManager - %u chat lines of player %u were dropped", peer->chatDropped, peer->playerId);
    peer->chatDropped = 0;
  }
  --peer->chatAllowance;
  return true;
}

// A host checks the pace, signs the line, shows it and passes it on; a member only shows what the
// host sent.
void CommManager::OnChat(PeerSocket *peer, const uint8_t *body, uint32_t size) {
  // The host vouches for who said a line: it names the member it came from.
  uint8_t signedLine[8 + kMaxChatChars];
  if (m_hosting) {
    if (!TakeChatLine(peer)) return;
    const uint32_t n = SignChatLine(peer->name, reinterpret_cast<const char *>(body + 8), size - 8,
                                    reinterpret_cast<char *>(signedLine + 8));
    PutU32(signedLine, kCtlChat);
    PutU32(signedLine + 4, n);
    // From here on both the screens and the relay work on the signed copy.
    body = signedLine;
    size = 8 + n;
  }
  // Every line the screens are handed costs them memory until they take
  // it: none while they are this far behind.
  if (PendingEventCount() >= kChatEventBacklog) {
    Debug("CommManager - a chat line dropped: %u events wait for the screens", kChatEventBacklog);
  } else {
    const uint32_t n = size - 8;
    // One byte more than the line, for the zero the wire form lacks.
    auto *text = static_cast<char *>(AllocCommData(n + 1));
    std::memcpy(text, body + 8, n);
    text[n] = 0;
    PostCommEvent(kNetEvChat, reinterpret_cast<uintptr_t>(text));
  }
  if (!m_hosting) return;
  for (Entry &e : m_table) {
    // The sender has shown its own line already, in SendChat.
    if (!e.inUse || e.connection == peer) continue;
    // Skips just this player: more lines would only lengthen a queue it is not emptying, while the
    // others still get theirs.
    if (e.connection->QueuedBytes() > kChatRelayBacklog) {
      Debug("CommManager - a chat line not relayed to player %u: its connection is behind", e.connection->playerId);
      continue;
    }
    SendFrame(e.connection, StreamSocket::kFrameControl, body, size);
  }
}
