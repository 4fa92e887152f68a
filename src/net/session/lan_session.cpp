/*
 * Turns lobby operations into broadcast datagrams and incoming datagrams into lobby events.
 * Outgoing calls build a fixed-layout message from the lobby block or hosted record while holding
 * lock_, then send it through the Broadcast or SendTo of the session kind. Incoming data goes from
 * the Receiver to TakeDatagram, which checks it, updates the record table of the base class and
 * posts an event. A successful Init has to come first, since it sets the addresses by which a copy
 * recognises itself. Shutdown says its goodbyes while the sockets are still open.
 */
#include "net/session/lan_session.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <cstring>

#include "net/comm.h"
#include "net/session/session_events.h"
#include "sys/cora/cora_print.h"
#include "sys/jw/jw_mem.h"
#include "ui/game_text.h"

namespace {

// Read when a socket is bound and again for each broadcast, so a change while sockets are open
// would send to a port this copy does not listen on.
std::atomic<uint16_t> gLanPort{kLanUdpPort};

// Where the lobby view's course key lies in each message.
constexpr uint32_t kQueryKeyAt = 10 + LobbyBlock::kCourseKeyAt;     // 50
// A presence has 42 bytes of header and player before the lobby block: 42 + 40 = 82 for the key,
// and 42 + 574 = 616 for the whole message.
constexpr uint32_t kPresenceKeyAt = 42 + LobbyBlock::kCourseKeyAt;  // 82
constexpr uint32_t kGameRecordAt = 12;
constexpr uint32_t kGameKeyAt = kGameRecordAt + SessionRecord::kCourseKeyAt;  // 96
constexpr uint32_t kChatKeyAt = 4 + LobbyBlock::kCourseKeyAt;                 // 44

// `block` points at the start of a lobby block inside a message, not at the message itself.
bool LobbyNameEnds(const uint8_t *block) {
  return WireTextEnds(block, LobbyBlock::kCourseNameAt, LobbyBlock::kCourseNameBytes);
}

// Takes host order and stores network order, so the session can keep and compare its addresses as
// plain numbers.
sockaddr_in IpAddress(uint32_t hostOrder, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(hostOrder);
  return a;
}

void Free(void *data) { JW_MemFreePtr(data); }

// Frees the block, so nothing may touch it afterwards. Returning void lets a check in TakeDatagram
// log, free and leave in one statement.
void Drop(void *data, const char *why, uint32_t length) {
  debugprint(PRINT_CONNECTION, "LanSession - a datagram of %u bytes dropped: %s\n", length, why);
  JW_MemFreePtr(data);
}

// The host's first two IPv4 addresses of interfaces that are up; the
// loopback address only when there is no other.
void HostAddresses(uint32_t &first, uint32_t &second) {
  // Both stay 0 when the interface list cannot be read, which Init then reports as having no
  // address.
  first = second = 0;
  ifaddrs *list = nullptr;
  if (getifaddrs(&list) != 0) return;
  uint32_t loopback = 0;
  for (ifaddrs *i = list; i; i = i->ifa_next) {
    // An interface can be listed without an address, so the pointer is tested before its family is
    // read.
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP)) continue;
    const uint32_t a = ntohl(reinterpret_cast<const sockaddr_in *>(i->ifa_addr)->sin_addr.s_addr);
    if (i->ifa_flags & IFF_LOOPBACK) {
      if (!loopback) loopback = a;
      continue;
    }
    if (!first)
      first = a;
    else if (!second) {
      second = a;
      break;
    }
  }
  freeifaddrs(list);
  // With loopback as the only choice the second address stays 0, so there is a single broadcast
  // target.
  if (!first) first = loopback;
}

}  // namespace

uint32_t ClassBroadcast(uint32_t a) {
  if ((a & 0x80000000u) == 0) return a | 0x00FFFFFFu;
  if ((a & 0xC0000000u) == 0x80000000u) return a | 0x0000FFFFu;
  if ((a & 0xE0000000u) == 0xC0000000u) return a | 0x000000FFu;
  return a;
}

// ---- the common LAN session -----------------------------------------------------------------

LanSession::LanSession() = default;
LanSession::~LanSession() = default;

int LanSession::InitFailed(const char *why) {
  debugprint(PRINT_CONNECTION, "LanSession - the LAN could not be opened: %s\n", why);
  ShowSessionMessage(IsLocalizedLanguage() ? gNetInitFailed : gBogusInit);
  return 0;
}

// The withdrawal and the leave must go out before the socket closes, or other copies would keep
// listing this game and player. A second call finds no socket and does nothing.
void LanSession::Shutdown() {
  if (!HasSocket()) return;
  if (hosting_) StopHosting();
  if (inLobby_) LeaveLobby();
  CloseSocket();
}

// Call with lock_ held: the main thread may be replacing the lobby block meanwhile.
bool LanSession::SameKey(const uint8_t *key) const {
  return std::memcmp(key, lobby_.bytes + LobbyBlock::kCourseKeyAt, LobbyBlock::kCourseKeyBytes) == 0;
}

// The player's id at 16 is left 0, because a receiver fills it in from the sender's address. The
// message is completed under lock_ and sent after the lock is released.
void LanSession::SendPresence(uint32_t present, uint32_t replyWanted, const sockaddr_in *to) {
  uint8_t m[kLanPresenceBytes] = {};
  {
    std::lock_guard<std::recursive_mutex> l(lock_);
    WirePut32(m, kLanPresence);
    WirePut32(m + 4, sequence_++);
    WirePut32(m + 8, present);
    WirePut32(m + 12, replyWanted);
    const PlayerInfo me = SessionLocalPlayer();
    WirePut16(m + 24, me.golferValue);
    std::memcpy(m + 26, me.name, sizeof me.name);
    std::memcpy(m + 42, lobby_.bytes, sizeof lobby_.bytes);
  }
  if (to)
    SendTo(m, sizeof m, *to);
  else
    Broadcast(m, sizeof m);
}

// The whole record travels each time, with 1 to list it or 0 to withdraw it. Copying it under
// lock_ keeps a half-written player slot from going out.
void LanSession::AnnounceHosted(uint32_t announced, const sockaddr_in *to) {
  uint8_t m[kLanGameBytes] = {};
  {
    std::lock_guard<std::recursive_mutex> l(lock_);
    WirePut32(m, kLanGame);
    WirePut32(m + 4, sequence_);
    WirePut32(m + 8, announced);
    std::memcpy(m + kGameRecordAt, hosted_.bytes, sizeof hosted_.bytes);
  }
  if (to)
    SendTo(m, sizeof m, *to);
  else
    Broadcast(m, sizeof m);
}

// The local player is noted first, because later answers to other copies are sent from the
// notification thread and use the noted copy.
void LanSession::EnterLobby(const LobbyBlock &block) {
  NoteSessionLocalPlayer();
  {
    std::lock_guard<std::recursive_mutex> l(lock_);
    // Raised inside the lock: a handler that already sees it set must still wait for lock_ before
    // comparing keys, and by then the new block is in place.
    inLobby_ = 1;
    lobby_ = block;
  }
  // Asking for replies is how this copy learns who is already in the view. It also tells copies in
  // other views that the player is no longer in theirs.
  SendPresence(1, 1, nullptr);
  // The own line comes from here only: the copy's own broadcasts are
  // dropped when they come back.
  auto *own = static_cast<uint8_t *>(AllocSessionData(kLanPresenceBytes));
  // Without memory only the player's own line is missing; the others have already been told.
  if (!own) return;
  std::memset(own, 0, kLanPresenceBytes);
  WirePut32(own, kLanPresence);
  WirePut32(own + 8, 1);
  // The same place where TakeDatagram writes a sender's id, so own and foreign lines read alike.
  WirePut32(own + 16, ownId_);
  const PlayerInfo me = SessionLocalPlayer();
  WirePut16(own + 24, me.golferValue);
  std::memcpy(own + 26, me.name, sizeof me.name);
  std::memcpy(own + 42, block.bytes, sizeof block.bytes);
  PostSessionEvent(kNetEvLobbyPresence, reinterpret_cast<uintptr_t>(own));
}

// The table is emptied before the query goes out. Answers arrive on another thread, and clearing
// later could throw away the first of them.
void LanSession::RefreshLobby(const LobbyBlock &block) {
  NoteSessionLocalPlayer();
  ClearRecords();
  uint8_t m[kLanQueryBytes] = {};
  {
    std::lock_guard<std::recursive_mutex> l(lock_);
    lobby_ = block;
    WirePut32(m, kLanQuery);
    WirePut32(m + 4, ++sequence_);
    std::memcpy(m + 10, block.bytes, sizeof block.bytes);
  }
  Broadcast(m, sizeof m);
}

// The game id is replaced by this copy's own id because receivers drop an announcement whose id
// differs from the sender's address. Once the game is announced the player leaves the lobby view,
// while hosting_ stays set so that queries are still answered.
void LanSession::HostGame(const SessionRecord &record) {
  {
    std::lock_guard<std::recursive_mutex> l(lock_);
    hosted_ = record;
    WirePut32(hosted_.bytes + SessionRecord::kGameIdAt, ownId_);
    WirePut32(hosted_.bytes + SessionRecord::kGroupIdAt, 0);
    hosting_ = 1;
  }
  AnnounceHosted(1, nullptr);
  LeaveLobby();
}

// Clearing the flag first stops later queries from being answered with a game that is ending. The
// record stays in hosted_, since receivers need its course key and its first two words to find the
// entry to remove.
void LanSession::StopHosting() {
  hosting_ = 0;
  AnnounceHosted(0, nullptr);
}

// Takes the first slot without the used flag. When all slots are taken the record stays as it is,
// but it is announced again all the same.
void LanSession::AddGamePlayer(const PlayerInfo &player) {
  if (!hosting_) return;
  {
    std::lock_guard<std::recursive_mutex> l(lock_);
    for (uint32_t i = 0; i < SessionRecord::kPlayerSlots; ++i) {
      uint8_t *slot = hosted_.bytes + SessionRecord::kPlayersAt + i * SessionRecord::kPlayerBytes;
      if (WireGet32(slot + 4) & kPlayerSlotUsed) continue;
      PlayerInfo p = player;
      p.flags |= kPlayerSlotUsed;
      // Receivers drop the whole announcement if one name does not end within its field.
      p.name[sizeof p.name - 1] = '\0';
      WritePlayerInfo(slot, p);
      break;
    }
  }
  AnnounceHosted(1, nullptr);
}

// Only the used flag is cleared; the id and name stay in the slot until another player is written
// over them. That is why the search needs the flag as well as the id: a freed slot may still hold
// the same id.
void LanSession::RemoveGamePlayer(const PlayerInfo &player) {
  if (!hosting_) return;
  {
    std::lock_guard<std::recursive_mutex> l(lock_);
    for (uint32_t i = 0; i < SessionRecord::kPlayerSlots; ++i) {
      uint8_t *slot = hosted_.bytes + SessionRecord::kPlayersAt + i * SessionRecord::kPlayerBytes;
      const uint32_t flags = WireGet32(slot + 4);
      if ((flags & kPlayerSlotUsed) && WireGet32(slot) == player.id) {
        WirePut32(slot + 4, flags & ~kPlayerSlotUsed);
        break;
      }
    }
  }
  AnnounceHosted(1, nullptr);
}

// The text goes out without its terminator, cut to 80 bytes, and only the used part of the buffer
// is sent: "hello" makes 582 + 5 = 587 bytes. A null text is sent as an empty line.
void LanSession::SendLobbyChat(const char *text) {
  const uint32_t n = text ? static_cast<uint32_t>(strnlen(text, kLanChatMax)) : 0;
  uint8_t m[kLanChatHeaderBytes + kLanChatMax] = {};
  {
    std::lock_guard<std::recursive_mutex> l(lock_);
    WirePut32(m, kLanChat);
    std::memcpy(m + 4, lobby_.bytes, sizeof lobby_.bytes);
  }
  WirePut32(m + 578, n);
  if (n) std::memcpy(m + kLanChatHeaderBytes, text, n);
  Broadcast(m, kLanChatHeaderBytes + n);
  // The sender's own line is posted here because TakeDatagram drops this copy's broadcasts when
  // they come back.
  if (auto *line = static_cast<char *>(AllocSessionData(n + 1))) {
    if (n) std::memcpy(line, text, n);
    line[n] = '\0';
    PostSessionEvent(kNetEvLobbyChat, reinterpret_cast<uintptr_t>(line));
  }
}

// The lobby block is kept, as the farewell must carry the course key by which the others match it
// to their view.
void LanSession::LeaveLobby() {
  inLobby_ = 0;
  SendPresence(0, 0, nullptr);
}

void LanSession::WriteSenderAddress(uint8_t *record, const sockaddr_in &from) const {
  // The address part only: the family and the port stay as the host put them.
  std::memcpy(record + SessionRecord::kAddressAt + 4, &from.sin_addr.s_addr, 4);
}

// Each path either frees `data` or passes it on with an event, so a new branch must do one of the
// two. lock_ is held only for comparisons and released before an answer is sent.
void LanSession::TakeDatagram(void *data, uint32_t length, uint32_t senderId, const sockaddr_in &reply) {
  auto *m = static_cast<uint8_t *>(data);
  if (length < 4) return Drop(data, "too short", length);
  if (IsOwn(senderId)) return Free(data);
  switch (WireGet32(m)) {
    case kLanQuery: {
      if (length != kLanQueryBytes) return Drop(data, "a query of the wrong length", length);
      bool answer = false;
      {
        std::lock_guard<std::recursive_mutex> l(lock_);
        // Compared with the hosted game's key, not the lobby view's: a host has left the lobby but
        // must still be found by those who look for its course.
        answer = hosting_ && std::memcmp(m + kQueryKeyAt, hosted_.bytes + SessionRecord::kCourseKeyAt,
                                         SessionRecord::kCourseKeyBytes) == 0;
      }
      JW_MemFreePtr(data);
      if (answer) AnnounceHosted(1, &reply);
      return;
    }
    case kLanPresence: {
      if (length != kLanPresenceBytes) return Drop(data, "a presence of the wrong length", length);
      // The player starts at 16, so its name fills 26 to 41, directly before the lobby block at
      // 42.
      if (!PlayerNameEnds(m + 16) || !LobbyNameEnds(m + 42)) return Drop(data, "a presence's text runs on", length);
      if (!inLobby_) return Free(data);
      bool same;
      {
        std::lock_guard<std::recursive_mutex> l(lock_);
        same = SameKey(m + kPresenceKeyAt);
      }
      // Read before posting, because the block goes away with the event.
      const uint32_t replyWanted = WireGet32(m + 12);
      if (same) {
        WirePut32(m + 16, senderId);
        PostSessionEvent(kNetEvLobbyPresence, reinterpret_cast<uintptr_t>(data));
        // The answer asks for no reply; otherwise two copies would keep answering each other
        // without end.
        if (replyWanted) SendPresence(1, 0, &reply);
      } else if (replyWanted) {
        // The player moved to another view: gone from this one's list.
        WirePut32(m + 16, senderId);
        // Rewritten from present to absent, so the lobby handles a move to another view like a
        // departure. Replies and farewells from other views want no reply and are simply freed.
        WirePut32(m + 8, 0);
        PostSessionEvent(kNetEvLobbyPresence, reinterpret_cast<uintptr_t>(data));
      } else {
        JW_MemFreePtr(data);
      }
      return;
    }
    case kLanGame: {
      if (length != kLanGameBytes) return Drop(data, "a game of the wrong length", length);
      uint8_t *record = m + kGameRecordAt;
      if (!RecordTextsEnd(record)) return Drop(data, "a game's text runs on", length);
      // A LAN game's id is its host's own address: a copy speaks for its
      // own game only, so nobody else can withdraw it or point its joiners
      // elsewhere.
      if (WireGet32(record + SessionRecord::kGameIdAt) != senderId)
        return Drop(data, "a game announced by another than its host", length);
      {
        std::lock_guard<std::recursive_mutex> l(lock_);
        if (!SameKey(m + kGameKeyAt)) return Free(data);
      }
      // Done before the record is stored or posted, so the table and the event both hold the
      // address the datagram really came from.
      WriteSenderAddress(record, reply);
      if (WireGet32(m + 8)) {
        SessionRecord r;
        std::memcpy(r.bytes, record, sizeof r.bytes);
        PutRecord(r);
      } else {
        // A withdrawal is matched by the record's first two words, the same pair PutRecord uses to
        // recognise a repeated announcement.
        RemoveRecord(WireGet32(record), WireGet32(record + 4));
      }
      // Posted after the table has changed, so whoever reads the list on this event sees the new
      // state.
      PostSessionEvent(kNetEvGameListChange, reinterpret_cast<uintptr_t>(data));
      return;
    }
    case kLanChat: {
      if (length < kLanChatHeaderBytes) return Drop(data, "a chat line too short", length);
      // The length word fills bytes 578 to 581, which the header check just above has shown to be
      // present.
      const uint32_t n = WireGet32(m + 578);
      // The stated length must match the datagram exactly: a 5-byte line has to arrive as 587
      // bytes.
      if (n > kLanChatMax || length != kLanChatHeaderBytes + n) return Drop(data, "a chat line's length lies", length);
      if (!LobbyNameEnds(m + 4)) return Drop(data, "a chat line's text runs on", length);
      {
        std::lock_guard<std::recursive_mutex> l(lock_);
        if (!SameKey(m + kChatKeyAt)) return Free(data);
      }
      if (auto *line = static_cast<char *>(AllocSessionData(n + 1))) {
        std::memcpy(line, m + kLanChatHeaderBytes, n);
        line[n] = '\0';
        PostSessionEvent(kNetEvLobbyChat, reinterpret_cast<uintptr_t>(line));
      }
      // The event got its own terminated copy, so the datagram is freed whether or not that
      // allocation succeeded.
      JW_MemFreePtr(data);
      return;
    }
    default:
      return Drop(data, "an unknown type", length);
  }
}

// ---- TCP/IP ---------------------------------------------------------------------------------

class LanTcpSession::Receiver : public DatagramSocket {
 public:
  explicit Receiver(LanTcpSession &session) : session_(session) {}
  // A handler still running is waited for while this override stands.
  ~Receiver() override {
    Close();
    WaitForSocketHandler(static_cast<CSock *>(this));
  }
  // The id is turned to host order to compare with the session's addresses, while `from` stays in
  // network order as the target for an answer. The block's ownership passes on to the session.
  void OnMessage(void *data, uint32_t length, const sockaddr_in &from) override {
    session_.TakeDatagram(data, length, ntohl(from.sin_addr.s_addr), from);
  }

 private:
  // Stays valid because the session's destructor closes and destroys its receivers before the
  // session itself goes.
  LanTcpSession &session_;
};

void LanTcpSession::SetPortForTest(uint16_t port) { gLanPort = port ? port : kLanUdpPort; }
uint16_t LanTcpSession::Port() { return gLanPort; }

LanTcpSession::LanTcpSession() = default;
// Closed here and not in the base class, because a running handler may still call this class's
// overrides. No farewell is sent; that is the work of Shutdown.
LanTcpSession::~LanTcpSession() { CloseSocket(); }

uint32_t LanTcpSession::BroadcastTargets(uint32_t first, uint32_t second, uint32_t out[2]) {
  out[0] = ClassBroadcast(first);
  out[1] = 0;
  if (second && ClassBroadcast(second) != out[0]) {
    out[1] = ClassBroadcast(second);
    return 2;
  }
  return 1;
}

bool LanTcpSession::OpenSockets() {
  const int on = 1;
  auto open = [&](uint32_t address) -> std::unique_ptr<Receiver> {
    auto s = std::make_unique<Receiver>(*this);
    if (!s->CreateDatagram(kFamilyIP, 0)) return nullptr;
    const sockaddr_in at = IpAddress(address, Port());
    // Both options must be set before use: address reuse lets several copies on one host bind the
    // same port, and without the broadcast option the system refuses sends to a broadcast address.
    if (!s->SetOption(SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) ||
        !s->SetOption(SOL_SOCKET, SO_BROADCAST, &on, sizeof on) ||
        !s->BindForReceive(reinterpret_cast<const sockaddr *>(&at)))
      return nullptr;
    return s;
  };
  shared_ = open(INADDR_ANY);
  if (!shared_) return false;
  if (LanAddressSetting()) {
    own_ = open(first_);
    // The shared socket is left open here; Init closes it when this returns false.
    if (!own_) return false;
  }
  return true;
}

int LanTcpSession::Init() {
  if (const uint32_t own = LanAddressSetting()) {
    first_ = own;
    second_ = 0;
  } else {
    HostAddresses(first_, second_);
  }
  if (!first_) return InitFailed("no address");
  broadcastCount_ = BroadcastTargets(first_, second_, broadcast_);
  // The addresses and the id are set before the sockets open, so that IsOwn can already recognise
  // this copy when the first datagram is handled.
  ownId_ = first_;
  if (!OpenSockets()) {
    CloseSocket();
    return InitFailed("the socket could not be bound");
  }
  PostSessionEvent(kNetEvConnectStatus, kNetStatusReady);
  return 1;
}

// Also runs after a failed Init and again from the destructor, so either pointer may be null.
void LanTcpSession::CloseSocket() {
  // Both closed before either goes: a handler of one answers through the
  // other, and a close waits for its own socket's handler only.
  if (shared_) shared_->Close();
  if (own_) own_->Close();
  own_.reset();
  shared_.reset();
}

// Checks both addresses, since a socket bound to any address sends with whichever one the system's
// routing picks.
bool LanTcpSession::IsOwn(uint32_t senderId) const {
  return senderId == first_ || (second_ && senderId == second_);
}

// Prefers the own-address socket so that receivers see this copy's address as the sender; copies
// on one host could not be told apart otherwise.
void LanTcpSession::Broadcast(const void *data, uint32_t length) {
  Receiver *from = own_ ? own_.get() : shared_.get();
  if (!from) return;
  for (uint32_t i = 0; i < broadcastCount_; ++i) {
    const sockaddr_in to = IpAddress(broadcast_[i], Port());
    from->CSock::SendTo(data, length, reinterpret_cast<const sockaddr *>(&to));
  }
}

// Uses the same socket choice as Broadcast, so an answer carries the same sender address as this
// copy's broadcasts. Without a socket nothing is sent.
void LanTcpSession::SendTo(const void *data, uint32_t length, const sockaddr_in &to) {
  Receiver *from = own_ ? own_.get() : shared_.get();
  if (from) from->CSock::SendTo(data, length, reinterpret_cast<const sockaddr *>(&to));
}

// ---- IPX ------------------------------------------------------------------------------------

int LanIpxSession::Init() {
  DatagramSocket probe;
  // Both outcomes return 0 after the failure message; only the logged reason differs. The probe
  // closes as it leaves scope.
  if (!probe.CreateDatagram(kFamilyIPX, 0)) return InitFailed("no IPX on this system");
  // The socket layer refuses IPX before this: no adapter address to read.
  return InitFailed("no IPX adapter");
}
