/*
 * Runs a small game lobby over loopback TCP on one background thread. The constructor opens the
 * listener and starts Run, which polls the sockets, gathers each connection's bytes into frames
 * and hands every whole frame to Take. Take and Login change the rooms and records and answer
 * through SendLocked. One mutex guards the connections, records, accounts and log: the thread
 * holds it while it handles messages, the public calls take it themselves, and the private helpers
 * expect it held already. Stop only signals the thread, which closes the sockets as it ends.
 */
#include "standin/game_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>

#include "sys/util/des.h"

namespace gameserver {

namespace {

// Compared with the length in a frame's header, which leaves out the 8 header bytes; exactly 65536
// still passes.
constexpr uint32_t kLargestFrame = 64 * 1024;

// The top byte is made unsigned before its shift, since a value of 128 or more would not fit a
// signed int.
uint32_t Get32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
void Put32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer into an
// error instead of a signal that ends the process; the rest is then dropped, and Run finds the
// closed connection itself.
void WriteAll(int fd, const uint8_t *p, size_t n) {
  while (n) {
    const ssize_t w = send(fd, p, n, MSG_NOSIGNAL);
    if (w <= 0) return;
    p += w;
    n -= static_cast<size_t>(w);
  }
}

// The length word stands at lengthAt with the text right behind it, without a terminating zero;
// bytes between type and length stay zero. With lengthAt 4, "Hi" makes 4 + 4 + 2 = 10 bytes.
std::vector<uint8_t> Text(uint32_t type, uint32_t lengthAt, const std::string &text) {
  std::vector<uint8_t> m(lengthAt + 4 + text.size());
  Put32(m.data(), type);
  Put32(m.data() + lengthAt, static_cast<uint32_t>(text.size()));
  std::memcpy(m.data() + lengthAt + 4, text.data(), text.size());
  return m;
}

// A refused login's status: the player may type the password again (bits
// 0-3 not 0).
constexpr uint32_t kStatusTypeAgain = 0x01;

// The login's verdict: 31 after form 30, 33 after form 32. Success word at
// 4, a value at 8, the status at 12 and the text from 16 (at most 255
// characters and its end); 33 has the tournament's number at 272 and its
// count of earlier rounds at 276 (none), where the game reads them.
std::vector<uint8_t> Verdict(bool keyed, bool ok, const std::string &text) {
  constexpr size_t kTextAt = 16, kTextBytes = 256, kTourneyWordsAt = kTextAt + kTextBytes;
  // Starts as zeros, which gives the text its end and leaves the words not written below at 0. The
  // sizes are 272 bytes for 31 and 280 for 33.
  std::vector<uint8_t> m(keyed ? kTourneyWordsAt + 8 : kTourneyWordsAt);
  Put32(m.data(), keyed ? 33 : 31);
  Put32(m.data() + 4, ok ? 1 : 0);
  Put32(m.data() + 12, ok ? 0 : kStatusTypeAgain);
  std::memcpy(m.data() + kTextAt, text.data(), std::min(text.size(), kTextBytes - 1));
  return m;
}

}  // namespace

GameServer::GameServer(std::string password) : password_(std::move(password)) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  // The port stays 0 in the address, so the system picks a free one; getsockname below reads back
  // which.
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(listener_, reinterpret_cast<sockaddr *>(&at), sizeof at);
  listen(listener_, 8);
  socklen_t n = sizeof at;
  getsockname(listener_, reinterpret_cast<sockaddr *>(&at), &n);
  port_ = ntohs(at.sin_port);
  // A byte in this pipe wakes poll when Stop is called. Without a pipe, poll passes over the -1
  // and Run sees the stop flag at its next one-second timeout.
  if (pipe(wake_) != 0) wake_[0] = wake_[1] = -1;
  // Started last, because Run uses the listener and the pipe at once.
  thread_ = std::thread([this] { Run(); });
}

GameServer::~GameServer() {
  Stop();
  // The thread must have ended before the pipe closes, as it polls the reading end.
  if (thread_.joinable()) thread_.join();
  close(wake_[0]);
  close(wake_[1]);
}

std::string GameServer::HostText() const { return "127.0.0.1:" + std::to_string(port_); }

// Such a record keeps host 0, which no connection has, so DropGamesOf leaves it alone. It must
// hold at least 754 bytes: a refresh copies that many.
void GameServer::AddRoomRecord(const uint8_t key[16], const std::vector<uint8_t> &record) {
  std::lock_guard<std::mutex> l(lock_);
  RoomRecord r;
  std::memcpy(r.key, key, 16);
  r.record = record;
  records_.push_back(std::move(r));
}

void GameServer::AddAccount(const std::string &name, const std::string &password) {
  // The game's login sends the password in lower case, as the account
  // manager's stand-in keeps it: "ann:Secret" is logged in by "Secret" typed.
  std::string lower = password;
  // tolower is defined only for unsigned char values and EOF, hence the inner cast.
  for (char &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::lock_guard<std::mutex> l(lock_);
  accounts_[name] = std::move(lower);
}

void GameServer::KeepLog(bool keep) {
  std::lock_guard<std::mutex> l(lock_);
  keepLog_ = keep;
  if (!keep) log_.clear();
}

// Must be at least 1: the refresh in Take moves through the records by this step.
void GameServer::SetChunkSize(uint32_t perChunk) {
  std::lock_guard<std::mutex> l(lock_);
  perChunk_ = perChunk;
}

// Puts the 8-byte header before the body: the body's length, then a zero word. An 80-byte body
// makes 88 bytes on the wire. The caller holds the lock.
void GameServer::SendLocked(Client &c, const std::vector<uint8_t> &body) {
  std::vector<uint8_t> f(8 + body.size());
  Put32(f.data(), static_cast<uint32_t>(body.size()));
  Put32(f.data() + 4, 0);
  std::copy(body.begin(), body.end(), f.begin() + 8);
  WriteAll(c.fd, f.data(), f.size());
}

// A number whose connection has closed matches nothing, and the message is dropped; numbers are
// not given out again.
void GameServer::Send(int client, const std::vector<uint8_t> &body) {
  std::lock_guard<std::mutex> l(lock_);
  for (Client &c : clients_)
    if (client == 0 || c.number == client) SendLocked(c, body);
}

void GameServer::SendRaw(int client, const std::vector<uint8_t> &bytes) {
  std::lock_guard<std::mutex> l(lock_);
  for (Client &c : clients_)
    if (client == 0 || c.number == client) WriteAll(c.fd, bytes.data(), bytes.size());
}

void GameServer::SendNotice(int client, const std::string &text) { Send(client, Text(16, 4, text)); }

void GameServer::AskReconnect(int client) {
  std::vector<uint8_t> m(4 + 130);
  Put32(m.data(), 35);
  Send(client, m);
}

// Returns without waiting for the thread, so the sockets may still be open for a moment; the
// destructor's join waits for them. A second call does nothing, which lets the destructor follow
// an earlier Stop.
void GameServer::Stop() {
  {
    std::lock_guard<std::mutex> l(lock_);
    if (stopping_) return;
    stopping_ = true;
  }
  const char c = 1;
  if (write(wake_[1], &c, 1) < 0) return;
}

// Counts the whole log, not just what arrives from now on: a message already there satisfies it at
// once, and waiting for a second one of the same type needs count 2. With the log off, a count of
// 1 or more runs out its time.
bool GameServer::WaitFor(uint32_t type, size_t count, int ms) {
  std::unique_lock<std::mutex> l(lock_);
  return changed_.wait_for(l, std::chrono::milliseconds(ms), [&] {
    return static_cast<size_t>(std::count_if(log_.begin(), log_.end(),
                                             [&](const Received &r) { return r.type == type; })) >= count;
  });
}

std::vector<Received> GameServer::Log() {
  std::lock_guard<std::mutex> l(lock_);
  return log_;
}

// Connections accepted since the start, closed ones included.
int GameServer::Connections() {
  std::lock_guard<std::mutex> l(lock_);
  return connections_;
}

// The password is its own DES key: the form is right when its field, deciphered with the expected
// password, yields that password. The replies go out in a fixed order: 5 with the text, 9 only on
// success, and the verdict last.
void GameServer::Login(Client &c, const std::vector<uint8_t> &m, bool keyed) {
  // The keyed form is 64 bytes longer. Every read from m below depends on this size check.
  bool ok = m.size() == (keyed ? 854u : 790u);
  // The password to match: the named account's when there are accounts.
  std::string password = password_;
  if (ok && !accounts_.empty()) {
    // The name field may fill all 15 bytes with no zero after it, so the length is bounded.
    const std::string name(reinterpret_cast<const char *>(m.data() + 4),
                           strnlen(reinterpret_cast<const char *>(m.data() + 4), 15));
    const auto found = accounts_.find(name);
    ok = found != accounts_.end();
    if (ok) password = found->second;
  }
  // The deciphered field holds the password and its end within 16 bytes.
  ok = ok && password.size() < 16;
  if (ok) {
    uint8_t pw[16];
    std::memcpy(pw, m.data() + 20, 16);
    DesDecrypt(password.c_str(), pw, 16);
    // The terminating zero is compared too, so a longer password that merely begins with the right
    // one is refused; one of 8 characters compares 9 bytes.
    ok = std::memcmp(pw, password.c_str(), password.size() + 1) == 0;
    if (ok && keyed) {
      uint8_t key[64];
      std::memcpy(key, m.data() + 36, 64);
      DesDecrypt(password.c_str(), key, 64);
      // The 64-byte block must also decipher to the same password at its start.
      ok = std::memcmp(key, password.c_str(), password.size() + 1) == 0;
    }
  }
  const char *said = ok ? "Welcome back to the clubhouse." : "That password is not right.";
  std::vector<uint8_t> result = Text(5, 32, said);
  Put32(result.data() + 4, ok ? 1 : 0);
  SendLocked(c, result);
  if (ok) {
    std::vector<uint8_t> accepted(80);
    Put32(accepted.data(), 9);
    Put32(accepted.data() + 8, 4242);  // the account id
    Put32(accepted.data() + 12, 7);    // a group
    std::memcpy(accepted.data() + 16, m.data() + 4, 15);
    std::memcpy(accepted.data() + 48, "Dawn Patrol", 11);
    SendLocked(c, accepted);
  }
  // The verdict the game's wait for the login ends on, given either way: a
  // refusal said only in 5 left the player's wait to run out its time.
  SendLocked(c, Verdict(keyed, ok, ok ? "" : said));
}

// Handles one message with the lock held. Those too short for their fields are dropped without an
// answer, as are unknown types. It must not add or remove clients, since Run holds an iterator to
// c across the call.
void GameServer::Take(Client &c, uint32_t type, const std::vector<uint8_t> &m) {
  // A connection has one room at a time; a new key replaces the last.
  auto room = [&](const uint8_t *key) {
    std::memcpy(c.room, key, 16);
    c.inRoom = true;
  };
  // Tells the others in the room but not the player concerned, unlike toRoom, which includes the
  // sender.
  auto presence = [&](uint32_t present) {
    std::vector<uint8_t> p(616);
    Put32(p.data(), 14);
    Put32(p.data() + 8, present);
    Put32(p.data() + 16, static_cast<uint32_t>(c.number));
    if (c.player.size() == 26) std::memcpy(p.data() + 24, c.player.data() + 8, 18);
    std::memcpy(p.data() + 82, c.room, 16);
    for (Client &o : clients_)
      if (o.number != c.number && o.inRoom && std::memcmp(o.room, c.room, 16) == 0) SendLocked(o, p);
  };
  auto toRoom = [&](const std::vector<uint8_t> &body) {
    for (Client &o : clients_)
      if (o.inRoom && std::memcmp(o.room, c.room, 16) == 0) SendLocked(o, body);
  };
  switch (type) {
    case 36:
      // Kept for later: player lists, presences and the group notice take the player's details
      // from these 26 bytes.
      if (m.size() >= 34) c.player.assign(m.begin() + 8, m.begin() + 34);
      break;
    case 1: {
      if (m.size() < 608) break;
      room(m.data() + 34 + 40);
      std::vector<uint8_t> list(586);
      Put32(list.data(), 7);
      Put32(list.data() + 4, 1);
      uint32_t count = 0;
      for (Client &o : clients_) {
        // The player who just entered is listed too, as its room was set above. A connection that
        // sent no hello is left out.
        if (!o.inRoom || std::memcmp(o.room, c.room, 16) != 0 || o.player.size() != 26) continue;
        std::vector<uint8_t> info = o.player;
        Put32(info.data(), static_cast<uint32_t>(o.number));
        list.insert(list.end(), info.begin(), info.end());
        ++count;
      }
      list.resize(std::max<size_t>(list.size(), 588));
      Put32(list.data() + 584, count);
      SendLocked(c, list);
      presence(1);
      break;
    }
    case 2: {
      if (m.size() < 584) break;
      room(m.data() + 50);
      // Pointers into records_ hold only while nothing is added or erased, which the lock ensures
      // here.
      std::vector<const RoomRecord *> mine;
      for (const RoomRecord &r : records_)
        if (std::memcmp(r.key, c.room, 16) == 0) mine.push_back(&r);
      size_t at = 0;
      // Runs at least once, so an empty room still gets a chunk with no records, marked both first
      // and last.
      do {
        const size_t n = std::min<size_t>(perChunk_, mine.size() - at);
        std::vector<uint8_t> chunk(16 + n * 754);
        Put32(chunk.data(), 8);
        // Bit 0 marks the first chunk and bit 1 the last: 250 records at 100 a chunk go out as
        // 100, 100 and 50 with flags 1, 0 and 2.
        chunk[8] = static_cast<uint8_t>((at == 0 ? 1 : 0) | (at + n == mine.size() ? 2 : 0));
        chunk[14] = static_cast<uint8_t>(n);
        chunk[15] = static_cast<uint8_t>(n >> 8);
        for (size_t i = 0; i < n; ++i) std::memcpy(chunk.data() + 16 + i * 754, mine[at + i]->record.data(), 754);
        SendLocked(c, chunk);
        at += n;
      } while (at < mine.size());
      std::vector<uint8_t> occupancy(8 + 36);
      Put32(occupancy.data(), 37);
      Put32(occupancy.data() + 4, 1);
      std::memcpy(occupancy.data() + 8, m.data() + 10 + 8, 31);
      Put32(occupancy.data() + 8 + 32, static_cast<uint32_t>(mine.size()));
      SendLocked(c, occupancy);
      break;
    }
    case 3: {
      if (m.size() < 758) break;
      std::vector<uint8_t> game(766);
      Put32(game.data(), 15);
      // 1 announces the game; DropGamesOf sends the same message with 0 here to take it away.
      Put32(game.data() + 8, 1);
      std::memcpy(game.data() + 12, m.data() + 4, 754);
      // A tournament (net mode 0 or 17) hosted outside any group forms a
      // group of its own: the record becomes the group record, game word 0
      // and a new group id. Every other game gets a game id of its own and
      // keeps the group it was added to.
      // A host listening on every address announces none: the game's
      // address is the one its connection comes from, as the server sees it.
      uint8_t *address = game.data() + 12 + 618;
      sockaddr_in from{};
      socklen_t fromSize = sizeof from;
      if (Get32(address + 4) == 0 && getpeername(c.fd, reinterpret_cast<sockaddr *>(&from), &fromSize) == 0)
        std::memcpy(address + 4, &from.sin_addr, 4);
      const uint32_t mode = game[12 + 44] | game[12 + 45] << 8;
      // Offset 16 is the record's second word, its group. A first tournament without one becomes
      // group 500 with game word 0, while a first ordinary game gets id 1000.
      if (Get32(game.data() + 16) == 0 && (mode == 0 || mode == 17)) {
        Put32(game.data() + 12, 0);
        Put32(game.data() + 16, nextGroupId_++);
      } else {
        Put32(game.data() + 12, nextGameId_++);
      }
      // The host of a game added to a tournament's group hears which group
      // it plays in, under its account's name.
      if ((mode == 0 || mode == 17) && Get32(game.data() + 12) != 0) {
        std::vector<uint8_t> accepted(80);
        Put32(accepted.data(), 9);
        Put32(accepted.data() + 8, 4242);
        std::memcpy(accepted.data() + 12, game.data() + 16, 4);
        if (c.player.size() >= 26) std::memcpy(accepted.data() + 16, c.player.data() + 10, 15);
        SendLocked(c, accepted);
      }
      RoomRecord r;
      r.host = c.number;
      std::memcpy(r.key, m.data() + 4 + 84, 16);
      // The record is stored with its new ids and address, so a later refresh shows what the room
      // was told.
      r.record.assign(game.begin() + 12, game.end());
      records_.push_back(r);
      // The host joins the game's room before the announcement, so it receives its own game with
      // the ids given to it.
      std::memcpy(c.room, r.key, 16);
      c.inRoom = true;
      toRoom(game);
      break;
    }
    case 13:
      // The size is tested first, so the subtraction cannot wrap. The text must fit the message
      // that claims it, and the message is passed on unchanged.
      if (m.size() >= 8 && Get32(m.data() + 4) <= m.size() - 8) toRoom(m);
      break;
    case 14:
      presence(0);
      break;
    case 30:
    case 32:
      Login(c, m, type == 32);
      break;
    default:
      break;
  }
}

// Called after the connection has left clients_, so nothing is sent to its closed socket. Erasing
// hands back the next record, so the loop steps forward itself only for those it keeps.
void GameServer::DropGamesOf(int client) {
  for (auto r = records_.begin(); r != records_.end();) {
    if (r->host != client || Get32(r->record.data()) == 0) {
      ++r;
      continue;
    }
    std::vector<uint8_t> removed(12 + 754);
    Put32(removed.data(), 15);
    std::memcpy(removed.data() + 12, r->record.data(), 754);
    for (Client &o : clients_)
      if (o.inRoom && std::memcmp(o.room, r->key, 16) == 0) SendLocked(o, removed);
    r = records_.erase(r);
  }
}

void GameServer::Run() {
  for (;;) {
    // Built anew each round: the listener is 0, the wake pipe 1 and the connections start at 2.
    std::vector<pollfd> fds{{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    {
      std::lock_guard<std::mutex> l(lock_);
      for (const Client &c : clients_) fds.push_back({c.fd, POLLIN, 0});
    }
    // Waits without the lock, so the public calls can get in meanwhile. An interrupted poll just
    // starts another round.
    if (poll(fds.data(), fds.size(), 1000) < 0) continue;
    std::lock_guard<std::mutex> l(lock_);
    // Checked before any accept or receive, so no message is handled once the flag is seen.
    if (stopping_) break;
    if (fds[0].revents & POLLIN) {
      const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) clients_.push_back({fd, ++connections_, {}, {}, false, {}});
    }
    for (size_t i = 2; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      // Found by descriptor, since removing a client shifts the positions of the rest. New
      // connections are accepted before this loop, so none can reuse a descriptor closed within
      // it.
      auto it = std::find_if(clients_.begin(), clients_.end(), [&](const Client &c) { return c.fd == fds[i].fd; });
      if (it == clients_.end()) continue;
      uint8_t buffer[4096];
      const ssize_t n = recv(it->fd, buffer, sizeof buffer, 0);
      // An orderly close gives 0 and an error a negative value; either way the connection is gone.
      if (n <= 0) {
        // Saved first, as erasing the client makes `it` invalid.
        const int gone = it->number;
        close(it->fd);
        clients_.erase(it);
        DropGamesOf(gone);
        continue;
      }
      it->in.insert(it->in.end(), buffer, buffer + n);
      // No message of the lobby comes near 64 KiB: a frame that claims
      // more is not waited for.
      if (it->in.size() >= 8 && Get32(it->in.data()) > kLargestFrame) {
        const int gone = it->number;
        close(it->fd);
        clients_.erase(it);
        DropGamesOf(gone);
        continue;
      }
      // One receive may bring several frames or just part of one: whole frames come off the front
      // and the rest waits for more bytes.
      while (it->in.size() >= 8 && it->in.size() >= 8 + Get32(it->in.data())) {
        const uint32_t length = Get32(it->in.data());
        std::vector<uint8_t> body(it->in.begin() + 8, it->in.begin() + 8 + length);
        it->in.erase(it->in.begin(), it->in.begin() + 8 + length);
        // A body too short for a type word counts as type 0, which Take ignores.
        const uint32_t type = body.size() >= 4 ? Get32(body.data()) : 0;
        if (keepLog_) log_.push_back({it->number, type, body});
        Take(*it, type, body);
      }
      // WaitFor's callers count the log again once this round lets go of the lock.
      changed_.notify_all();
    }
  }
  for (const Client &c : clients_) close(c.fd);
  clients_.clear();
  close(listener_);
  listener_ = -1;
}

}  // namespace gameserver
