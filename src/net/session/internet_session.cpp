/*
 * Runs the client's side of the stream to the game server: builds the fixed-layout lobby messages,
 * checks what comes back and turns it into session events. Init opens a Connection and starts
 * connecting; OnConnect then sends the hello, followed by a lobby refresh if one was waiting.
 * Arriving blocks go through OnMessage. lock_ guards the connection and the saved lobby block, and
 * is recursive because the senders nest. A login answer is parked in gAnswer until
 * ApplyLoginAnswer writes it into the player and game records.
 */
#include "net/session/internet_session.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>

#include "course/course_catalogue.h"
#include "game/flow/current_game.h"
#include "game/online/net_records.h"
#include "net/comm.h"
#include "net/comm/comm_layer.h"
#include "net/session/session_events.h"
#include "sys/cora/cora_print.h"
#include "sys/jw/jw_mem.h"
#include "sys/util/des.h"
#include "ui/game_text.h"

namespace {


// Clears a buffer that held a key or a password so the compiler keeps the
// stores.
void Wipe(void *p, size_t n) {
  volatile uint8_t *v = static_cast<volatile uint8_t *>(p);
  while (n--) *v++ = 0;
}

// Gives null for a message OnMessage may go on with, else the reason for its debug line. A code
// without a case passes, so a new message type needs its sizes and texts checked here before
// OnMessage reads its fields.
const char *CheckServerMessage(const uint8_t *m, uint32_t size) {
  switch (WireGet32(m)) {
    case kServerLoginResult:
      if (size < 36) return "a login result too short";
      // Compared by subtraction, which cannot wrap after the test above: a 40-byte message may
      // claim at most 4 bytes of text.
      if (WireGet32(m + 32) > size - 36) return "a login result's text length lies";
      return nullptr;
    case kServerRoomPlayers: {
      if (size < 588) return "a player list too short";
      const uint32_t count = WireGet32(m + 584);
      if (count > kMaxSessionRecords || 586 + uint64_t{count} * 26 > size) return "a player list's count lies";
      for (uint32_t i = 0; i < count; ++i)
        if (!PlayerNameEnds(m + 586 + i * 26)) return "a player's name runs on";
      return nullptr;
    }
    case kServerRecordChunk: {
      if (size < 16) return "a record chunk too short";
      const uint32_t count = WireGet16(m + 14);
      if (count > kMaxRecordsPerChunk || 16 + uint64_t{count} * kSessionRecordBytes > size)
        return "a record chunk's count lies";
      for (uint32_t i = 0; i < count; ++i)
        if (!RecordTextsEnd(m + 16 + i * kSessionRecordBytes)) return "a record's text runs on";
      return nullptr;
    }
    case kServerLoginAccepted:
      if (size < 80) return "a login answer too short";
      if (!WireTextEnds(m, 16, 32) || !WireTextEnds(m, 48, 32)) return "a login answer's name runs on";
      return nullptr;
    case kServerChat:
    case kServerNotice:
      if (size < 8) return "a text message too short";
      if (WireGet32(m + 4) > size - 8) return "a text message's length lies";
      return nullptr;
    case kServerPresence:
      if (size < kLobbyLeaveBytes) return "a presence too short";
      // The player's 26 bytes start at 16, so the lobby block starts at 16 + 26 = 42.
      if (!PlayerNameEnds(m + 16) || !WireTextEnds(m, 42 + LobbyBlock::kCourseNameAt, LobbyBlock::kCourseNameBytes))
        return "a presence's text runs on";
      return nullptr;
    case kServerGame:
      if (size < 12 + kSessionRecordBytes) return "a game announcement too short";
      if (!RecordTextsEnd(m + 12)) return "a game's text runs on";
      return nullptr;
    case kServerOccupancy: {
      if (size < 8) return "an occupancy list too short";
      const uint32_t count = WireGet32(m + 4);
      if (count > kMaxSessionRecords || 8 + uint64_t{count} * 36 > size) return "an occupancy list's count lies";
      for (uint32_t i = 0; i < count; ++i)
        if (!WireTextEnds(m, 8 + i * 36, 32)) return "a course name runs on";
      return nullptr;
    }
    default:
      return nullptr;
  }
}

// A zero-terminated copy of `length` bytes for an event (cut at a zero the
// text holds).
void PostText(uint32_t code, const uint8_t *text, uint32_t length) {
  // CheckServerMessage has kept `length` within the block, so the extra byte for the zero cannot
  // wrap. Without memory the event is dropped.
  auto *copy = static_cast<char *>(AllocSessionData(length + 1));
  if (!copy) return;
  if (length) std::memcpy(copy, text, length);
  copy[length] = '\0';
  PostSessionEvent(code, reinterpret_cast<uintptr_t>(copy));
}

// The last login answer, waiting for the main thread.
struct LoginAnswer {
  bool waiting = false;
  uint32_t account = 0, group = 0;
  char accountName[32] = {};
  char gameName[32] = {};
};
std::mutex gAnswerLock;
LoginAnswer gAnswer;

}  // namespace

// Clears `waiting` as it takes the answer, so a repeated call does nothing. The account and group
// ids are written even when the group is 0; the names change just when it is not 0, and the game's
// name only when the answer has one.
void ApplyLoginAnswer() {
  LoginAnswer a;
  {
    std::lock_guard<std::mutex> lock(gAnswerLock);
    if (!gAnswer.waiting) return;
    a = gAnswer;
    gAnswer.waiting = false;
  }
  WirePut32(gNetPlayerRecord.bytes + SessionRecord::kGameIdAt, a.account);
  if (a.group) {
    WireText(gNetPlayerRecord.bytes + SessionRecord::kNameAt, SessionRecord::kNameBytes, a.accountName);
    if (a.gameName[0]) WireText(gNetGameRecord.bytes + SessionRecord::kNameAt, SessionRecord::kNameBytes, a.gameName);
  }
  WirePut32(gNetGameRecord.bytes + SessionRecord::kGroupIdAt, a.group);
}

// Splits at the last colon: "host:2300" gives host and 2300, "host" gives the default port, and
// "host:", "host:70000" and ":80" are refused. `host` and `port` are written even on failure, so
// the caller must go by the result.
bool ParseServerHost(const std::string &text, std::string &host, uint16_t &port) {
  host = text;
  port = kGameServerPort;
  const size_t colon = text.rfind(':');
  if (colon != std::string::npos) {
    const std::string digits = text.substr(colon + 1);
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
      return false;
    const unsigned long p = std::strtoul(digits.c_str(), nullptr, 10);
    if (p < 1 || p > 65535) return false;
    port = static_cast<uint16_t>(p);
    host = text.substr(0, colon);
  }
  return !host.empty();
}

uint32_t GameServerAddress() { return gGameServerAddress; }

// Passes the stream's events on to the session that owns it. It holds a plain reference, so the
// session must outlive it; ~InternetSession sees to that through Shutdown.
class InternetSession::Connection : public StreamSocket {
 public:
  explicit Connection(InternetSession &session) : session_(session) {}
  // A handler still running is waited for while these overrides stand.
  ~Connection() override {
    Close();
    WaitForSocketHandler(static_cast<CSock *>(this));
  }
  void OnConnect(int32_t error) override {
    StreamSocket::OnConnect(error);
    session_.OnConnect(error);
  }
  void OnClose(int32_t error) override { session_.OnClose(error); }
  void OnMessage(uint32_t frameId, void *body) override { session_.OnMessage(frameId, body); }

 private:
  InternetSession &session_;
};

InternetSession::InternetSession() = default;

InternetSession::~InternetSession() { Shutdown(); }

// True means only that ConnectByName took the request; connected_ is set later by OnConnect. Init
// or Reconnect must have put a stream into connection_ first.
bool InternetSession::Connect() {
  std::string host;
  uint16_t port = kGameServerPort;
  if (!ParseServerHost(GameServerHost(), host, port)) {
    debugprint(PRINT_CONNECTION, "InternetSession - the game server's host is not usable\n");
    return false;
  }
  std::lock_guard<std::recursive_mutex> l(lock_);
  return connection_ && connection_->ConnectByName(host.c_str(), port) != 0;
}

int InternetSession::Init() {
  NoteSessionLocalPlayer();
  connected_ = 0;
  {
    auto c = std::make_unique<Connection>(*this);
    if (!c->CreateStream(kFamilyIP, 0)) {
      ShowSessionMessage(gServerSockBad);
      return 0;
    }
    std::lock_guard<std::recursive_mutex> l(lock_);
    connection_ = std::move(c);
    // The room starts as the current game's course.
    CourseRecord course{};
    if (gCurrentGame && GetCourseRecord(gCurrentGame->courseSelection.courseIndex, &course) == 0)
      WireText(lobby_.bytes + LobbyBlock::kCourseNameAt, LobbyBlock::kCourseNameBytes, course.courseName);
  }
  return Connect() ? 1 : 0;
}

void InternetSession::Shutdown() {
  std::unique_ptr<Connection> gone;
  {
    std::lock_guard<std::recursive_mutex> l(lock_);
    // From here on Send and Connect find no connection, and a second Shutdown has nothing to
    // delete.
    gone = std::move(connection_);
  }
  // Deleted outside the lock: the delete waits for a handler that may be
  // waiting for the lock.
  if (gone) gone->Close();
  gone.reset();
  connected_ = 0;
}

// Without a connection the message is silently dropped. Callers pass stack buffers, and Login
// wipes its own right afterwards, so SendMessage must be finished with `body` when it returns.
void InternetSession::Send(const void *body, uint32_t length) {
  std::lock_guard<std::recursive_mutex> l(lock_);
  if (connection_) connection_->SendMessage(StreamSocket::kFrameLobby, length, body);
}

void InternetSession::SendHello() {
  uint8_t m[kLobbyHelloBytes] = {};
  WirePut32(m, kLobbyHello);
  WirePut32(m + 4, kLobbyVersionStamp);
  WritePlayerInfo(m + 8, SessionLocalPlayer());
  Send(m, sizeof m);
}

// The number and the send share one hold of the lock, so numbers go out in order. From sequence_ 5
// a refresh sends 6; LeaveLobby then sends the same 6 and moves on to 7, and the next refresh
// sends 8.
void InternetSession::SendRefresh() {
  uint8_t m[kLobbyRefreshBytes] = {};
  std::lock_guard<std::recursive_mutex> l(lock_);
  WirePut32(m, kLobbyRefresh);
  WirePut32(m + 4, ++sequence_);
  std::memcpy(m + 10, lobby_.bytes, sizeof lobby_.bytes);
  request_ = kRefreshSent;
  Send(m, sizeof m);
}

void InternetSession::EnterLobby(const LobbyBlock &block) {
  uint8_t m[kLobbyEnterBytes] = {};
  WirePut32(m, kLobbyEnter);
  std::memcpy(m + 34, block.bytes, sizeof block.bytes);
  Send(m, sizeof m);
}

void InternetSession::RefreshLobby(const LobbyBlock &block) {
  std::lock_guard<std::recursive_mutex> l(lock_);
  // Saved first because SendRefresh reads lobby_, now or later from OnConnect; a newer block
  // replaces one still waiting.
  lobby_ = block;
  if (!connected_) {
    // Sent right after the hello once the connection is up.
    request_ = kRefreshWaits;
    return;
  }
  SendRefresh();
}

void InternetSession::HostGame(const SessionRecord &record) {
  uint8_t m[kLobbyHostBytes] = {};
  WirePut32(m, kLobbyHost);
  std::memcpy(m + 4, record.bytes, sizeof record.bytes);
  request_ = kGameAnnounced;
  Send(m, sizeof m);
  LeaveLobby();
}

void InternetSession::StopHosting() {
  uint8_t m[kLobbyStopHostingBytes] = {};
  WirePut32(m, kLobbyStopHosting);
  WirePut32(m + 4, 0xFFFFFFFFu);
  request_ = kGameWithdrawn;
  Send(m, sizeof m);
}

void InternetSession::AddGamePlayer(const PlayerInfo &player) {
  uint8_t m[kLobbyPlayerBytes] = {};
  WirePut32(m, kLobbyAddPlayer);
  WirePut32(m + 4, 0xFFFFFFFFu);
  WritePlayerInfo(m + 8, player);
  Send(m, sizeof m);
}

void InternetSession::RemoveGamePlayer(const PlayerInfo &player) {
  uint8_t m[kLobbyPlayerBytes] = {};
  WirePut32(m, kLobbyRemovePlayer);
  WirePut32(m + 4, 0xFFFFFFFFu);
  WritePlayerInfo(m + 8, player);
  Send(m, sizeof m);
}

// Cuts the text at kLobbyChatMax and sends no terminator, since the length at byte 4 bounds it:
// "hello" makes 8 + 5 = 13 bytes. Null text sends an 8-byte message with length 0.
void InternetSession::SendLobbyChat(const char *text) {
  const uint32_t n = text ? static_cast<uint32_t>(strnlen(text, kLobbyChatMax)) : 0;
  uint8_t m[8 + kLobbyChatMax] = {};
  WirePut32(m, kLobbyChat);
  WirePut32(m + 4, n);
  if (n) std::memcpy(m + 8, text, n);
  Send(m, 8 + n);
}

void InternetSession::LeaveLobby() {
  uint8_t m[kLobbyLeaveBytes] = {};
  std::lock_guard<std::recursive_mutex> l(lock_);
  WirePut32(m, kLobbyLeave);
  WirePut32(m + 4, sequence_++);
  Send(m, sizeof m);
}

// `out` must have room for kLobbyKeyedLoginBytes, as the record's version byte picks the form:
// above 1 the keyed one. Both put the user at 4 and the password at 20; the record follows at 36,
// or in the keyed form at 100, after the 64-byte key field.
void InternetSession::BuildLogin(uint8_t *out, uint32_t &length, const SessionRecord &record, const char *user,
                                 const char *password, const char *key) {
  const bool keyed = record.bytes[SessionRecord::kVersionAt] > 1;
  length = keyed ? kLobbyKeyedLoginBytes : kLobbyLoginBytes;
  std::memset(out, 0, length);
  WirePut32(out, keyed ? kLobbyKeyedLogin : kLobbyLogin);
  WireText(out + 4, 16, user);
  WireText(out + 20, 16, password);
  if (!keyed) {
    DesEncrypt(password ? password : "", out + 20, 16);
    std::memcpy(out + 36, record.bytes, sizeof record.bytes);
    return;
  }
  const char *k = key ? key : "";
  // DesEncrypt works on a field WireText has already filled, so each pair must stay in this order;
  // 16 and 64 bytes are 2 and 8 whole DES blocks.
  DesEncrypt(k, out + 20, 16);
  WireText(out + 36, 64, k);
  DesEncrypt(k, out + 36, 64);
  std::memcpy(out + 100, record.bytes, sizeof record.bytes);
}

void InternetSession::Login(const SessionRecord &record, const char *user, const char *password, const char *key) {
  uint8_t m[kLobbyKeyedLoginBytes];
  uint32_t length = 0;
  BuildLogin(m, length, record, user, password, key);
  Send(m, length);
  Wipe(m, sizeof m);
}

void InternetSession::OnConnect(int32_t error) {
  {
    std::lock_guard<std::recursive_mutex> l(lock_);
    sockaddr_in peer{};
    if (connection_ && connection_->GetPeerAddress(reinterpret_cast<sockaddr *>(&peer)))
      gGameServerAddress = peer.sin_addr.s_addr;
  }
  if (error) {
    debugprint(PRINT_CONNECTION, "InternetSession - the game server could not be reached (%d)\n", error);
    PostSessionEvent(kNetEvConnectStatus, kNetStatusFailed);
    request_ = kConnectFailed;
    return;
  }
  // Held until the function returns: a RefreshLobby on another thread that sees connected_ set
  // cannot get its refresh out before the hello.
  std::lock_guard<std::recursive_mutex> l(lock_);
  connected_ = 1;
  SendHello();
  if (request_ == kRefreshWaits)
    SendRefresh();
  else
    request_ = kConnectedIdle;
}

void InternetSession::OnClose(int32_t) {
  {
    std::lock_guard<std::recursive_mutex> l(lock_);
    // Closed but not deleted, because this runs inside the connection's own handler; Shutdown,
    // Reconnect or Init gets rid of the object.
    if (connection_) connection_->Close();
  }
  connected_ = 0;
  request_ = kClosed;
  PostSessionEvent(kNetEvConnectStatus, kNetStatusClosed);
}

void InternetSession::Reconnect() {
  // Declared outside the locked block so that the old connection is deleted after the lock is
  // released.
  std::unique_ptr<Connection> old;
  bool ok;
  {
    std::lock_guard<std::recursive_mutex> l(lock_);
    old = std::move(connection_);
    if (old) old->Close();
    connected_ = 0;
    auto c = std::make_unique<Connection>(*this);
    ok = c->CreateStream(kFamilyIP, 0) != 0;
    if (ok) connection_ = std::move(c);
  }
  if (!ok || !Connect()) {
    PostSessionEvent(kNetEvConnectStatus, kNetStatusFailed);
    request_ = kConnectFailed;
  }
  // `old` may be the connection whose handler runs now; it is deleted on
  // the way out, which the stream allows.
}

// Owns `body`: each path frees it, or passes it on with an event through handOn, which clears
// `body` so that the free at the end is skipped.
void InternetSession::OnMessage(uint32_t frameId, void *body) {
  auto *m = static_cast<uint8_t *>(body);
  const uint32_t size = body ? JW_MemGetPtrSize(body) : 0;
  auto handOn = [&](uint32_t code) {
    PostSessionEvent(code, reinterpret_cast<uintptr_t>(body));
    body = nullptr;
  };
  if (frameId != StreamSocket::kFrameLobby || size < 4) {
    if (body) JW_MemFreePtr(body);
    return;
  }
  if (const char *why = CheckServerMessage(m, size)) {
    debugprint(PRINT_CONNECTION, "InternetSession - server message %u of %u bytes dropped: %s\n", WireGet32(m), size,
               why);
    JW_MemFreePtr(body);
    return;
  }
  switch (WireGet32(m)) {
    case kServerLoginResult: {
      const uint32_t result = WireGet32(m + 4), length = WireGet32(m + 32);
      PostSessionEvent(kNetEvConnectStatus, result ? kNetStatusReady : kNetStatusRefused);
      if (length) PostText(kNetEvLoginText, m + 36, length);
      if (!result) PostSessionEvent(kNetEvConnectStatus, kNetStatusRefused);
      break;
    }
    case kServerRoomPlayers:
      handOn(kNetEvRoomPlayers);
      break;
    case kServerRecordChunk:
      // Read before handOn: afterwards the block belongs to the event and `m` must not be used.
      if (m[8] & 2) request_ = kGameWithdrawn;
      handOn(kNetEvServerMsg8);
      break;
    case kServerLoginAccepted: {
      const uint32_t account = WireGet32(m + 8), group = WireGet32(m + 12);
      accountId_ = account;
      {
        // Both names end within their 32 bytes (checked above).
        std::lock_guard<std::mutex> lock(gAnswerLock);
        gAnswer.waiting = true;
        gAnswer.account = account;
        gAnswer.group = group;
        std::memcpy(gAnswer.accountName, m + 16, sizeof gAnswer.accountName);
        std::memcpy(gAnswer.gameName, m + 48, sizeof gAnswer.gameName);
      }
      // Posted after the answer is parked, so whoever handles the event finds it waiting.
      PostSessionEvent(kNetEvLoginAccepted, account);
      break;
    }
    case kServerChat:
      PostText(kNetEvLobbyChat, m + 8, WireGet32(m + 4));
      break;
    case kServerPresence:
      handOn(kNetEvLobbyPresence);
      break;
    case kServerGame: {
      // The list is changed from a copy of the record before the event goes out, so a handler of
      // the event sees the new list. A nonzero value at byte 8 adds the record, 0 removes it by
      // its two ids.
      SessionRecord r;
      std::memcpy(r.bytes, m + 12, sizeof r.bytes);
      if (WireGet32(m + 8))
        AddRecord(r);
      else
        RemoveRecord(r.GameId(), r.GroupId());
      handOn(kNetEvGameListChange);
      break;
    }
    case kServerNotice:
      PostText(kNetEvServerNotice, m + 8, WireGet32(m + 4));
      break;
    case kServerValidate:
      handOn(kNetEvValidateReply);
      break;
    case kServerTourney:
      handOn(kNetEvTourneyReply);
      break;
    case kServerReconnect:
      // Returns rather than breaks, since the block is freed here already and the end of the
      // function would free it again.
      JW_MemFreePtr(body);
      Reconnect();
      return;
    case kServerOccupancy:
      handOn(kNetEvServerList37);
      break;
    default:
      break;
  }
  if (body) JW_MemFreePtr(body);
}
