/*
 * Carries game messages between processes over local TCP and feeds them to the game's message
 * queue. AcceptPeers or Join sets up the links, then Start gives each link a reader thread, runs
 * one comm thread and points the game's calls at this object. Readers and sends to all put
 * arrivals in one queue; the comm thread wraps each in a memory block and either posts it or,
 * while a dialog is open, holds it. The link list, the arrivals, the sent log and each link's
 * writes have their own locks. Shutdown undoes all of it.
 */
#include "support/loopback_comm.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "game/flow/current_game.h"
#include "game/flow/game_comm.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_sync.h"
#include "platform/winmsg.h"
#include "sys/appstate.h"
#include "sys/jw/jw_mem.h"
#include "sys/message_queue.h"

// The game's calls are lambdas without captures, so they find their object here; once Shutdown has
// cleared it they do nothing or answer 0.
LoopbackComm *LoopbackComm::current = nullptr;

namespace {

// The layer's own notices (sender 0): a connection closed.
constexpr uint32_t kNoticePlayerLeft = 5132;
// The pause between two replayed messages, so the game handles each.
constexpr auto kReplayPause = std::chrono::milliseconds(10);

// Little-endian whatever the machine. The top byte is widened before its shift, since 0x80 or more
// shifted by 24 would not fit a signed int.
uint32_t Word(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
// The inverse of Word: 0x702 is stored as 02 07 00 00.
void PutWord(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Loops because send may take only part of the data. MSG_NOSIGNAL turns a write to a closed peer
// into a false result instead of a SIGPIPE that would end the process.
bool WriteAll(int fd, const uint8_t *data, size_t size) {
  while (size > 0) {
    const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// False also when the peer closes partway, so a cut-off frame is never handed on.
bool ReadAll(int fd, uint8_t *data, size_t size) {
  while (size > 0) {
    const ssize_t n = recv(fd, data, size, 0);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

void Post(uint32_t id, uint32_t sender, intptr_t value) {
  PLAT_PostMessage(gQueueWindow, kGolfMessage, NetworkGolfWParam(id, sender), value);
}

// With no current game there is no dialog, so messages go straight through.
bool DialogOpen() {
  GameModeBase *game = gCurrentGame;
  return game && game->modalDialog != 0;
}

// How a code reaches the game: with its block, with the sender's id, with
// its parameter, or with 0.
enum class Form { kBlock, kSender, kParameter, kZero };
// Codes not listed, 0x709 among them, take the sender form. Only the block form hands memory to
// the receiver, so moving a code between forms also changes who frees its block.
Form FormOf(uint32_t code) {
  switch (code) {
    case 0x703: case 0x70F: case 0x716: case 0x717: case 0x718: case 0x71F: case 0x722: case 0x726:
    case 0x72D: case 0x72E: case 0x72F: case 0x903:
      return Form::kBlock;
    case 0x729: case 0x72A: case 0x902:
      return Form::kParameter;
    case 0x705: case 0x707: case 0x712:
      return Form::kZero;
    default:
      return Form::kSender;
  }
}

}  // namespace

LoopbackComm::LoopbackComm() : held_(new MessageQueue) {}

// Shutdown still pops from held_, so it has to run before the delete.
LoopbackComm::~LoopbackComm() {
  Shutdown();
  delete held_;
}

// The port is left 0 in the bind so that the system picks one, and getsockname reads it back. On
// failure the socket stays in listenFd_ until Shutdown closes it.
uint16_t LoopbackComm::Listen() {
  listenFd_ = socket(AF_INET, SOCK_STREAM, 0);
  if (listenFd_ < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (bind(listenFd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(listenFd_, 5) != 0 ||
      getsockname(listenFd_, reinterpret_cast<sockaddr *>(&a), &len) != 0)
    return 0;
  localId_ = 1;
  return ntohs(a.sin_port);
}

// The timeout applies to each peer in turn: 3 peers at 1000 ms may take nearly 3 seconds. Peers
// accepted before a failure stay linked.
bool LoopbackComm::AcceptPeers(int peers, int timeoutMs) {
  for (int i = 0; i < peers; ++i) {
    pollfd p{listenFd_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) != 1) return false;
    const int fd = accept(listenFd_, nullptr, nullptr);
    if (fd < 0) return false;
    // The greeting has no length in front: the joiner's id, then the host's. The first joiner
    // reads 2 and 1. nextId_ moves on only after it was written, so a failed greeting uses up no
    // id.
    uint8_t hello[8];
    PutWord(hello, nextId_);
    PutWord(hello + 4, localId_);
    if (!WriteAll(fd, hello, sizeof hello)) {
      close(fd);
      return false;
    }
    auto *link = new Link;
    link->fd = fd;
    link->id = nextId_++;
    std::lock_guard<std::mutex> lock(linksLock_);
    links_.push_back(link);
  }
  return true;
}

// Retries every 20 ms, so a joiner may start before its host listens. The timeout covers
// connecting only; the greeting is then awaited until the host accepts. A joiner ends up with one
// link, to the host.
bool LoopbackComm::Join(uint16_t port, int timeoutMs) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
    if (std::chrono::steady_clock::now() > until) {
      close(fd);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  uint8_t hello[8];
  if (!ReadAll(fd, hello, sizeof hello)) {
    close(fd);
    return false;
  }
  localId_ = Word(hello);
  auto *link = new Link;
  link->fd = fd;
  link->id = Word(hello + 4);
  std::lock_guard<std::mutex> lock(linksLock_);
  links_.push_back(link);
  return true;
}

// Links stay in the list until Shutdown, so a machine whose connection has closed is still listed.
std::vector<uint32_t> LoopbackComm::PeerIds() const {
  std::lock_guard<std::mutex> lock(linksLock_);
  std::vector<uint32_t> ids;
  for (const Link *l : links_) ids.push_back(l->id);
  return ids;
}

// Call it after AcceptPeers or Join: only links present now get a reader. stopping_ must be false
// before the threads start, or the comm loop would end at once.
void LoopbackComm::Start(const LoopbackTiming &timing) {
  current = this;
  gNetCheckIntervalMs = timing.checkIntervalMs;
  gNetCheckTries = timing.checkTries;
  gNetWaitIntervalMs = timing.waitIntervalMs;
  gNetWaitTries = timing.waitTries;
  held_->Clear();
  stopping_ = false;
  {
    std::lock_guard<std::mutex> lock(linksLock_);
    for (Link *l : links_) {
      const int one = 1;
      // Sends small frames at once instead of letting TCP gather them.
      setsockopt(l->fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      l->reader = std::thread(&LoopbackComm::ReadLoop, this, l);
    }
  }
  commThread_ = std::thread(&LoopbackComm::CommLoop, this);
  GameComm &c = gGameComm;
  c.localNetId = [] { return current ? current->localId_ : 0u; };
  c.sessionHostId = [] { return 1u; };
  c.sendTo = [](uint32_t id, uint32_t code, uint32_t value) {
    if (current) current->SendTo(id, code, value);
  };
  c.sendToAll = [](uint32_t code, uint32_t value) {
    if (current) current->SendToAll(code, value);
  };
  c.sendGameData = [](const void *data, uint32_t size) {
    if (current) current->SendData(0, data, size);
  };
  c.closeConnection = [](uint32_t id) {
    if (current) current->CloseConnection(id);
  };
  c.gameStarted = [] {
    if (current) current->gameStarted_ = true;
  };
  c.address = [](uint32_t id) -> uint32_t {
    if (!current) return 0;
    if (id == current->localId_) return kLoopbackAddress;
    std::lock_guard<std::mutex> lock(current->linksLock_);
    for (const Link *l : current->links_)
      if (l->id == id && l->fd >= 0) return kLoopbackAddress;
    return 0;
  };
  c.barrierTimer = SyncBarrierTimer;
  c.remoteTurnWatch = SyncRemoteTurnWatch;
  // The listening machine hosts the session.
  gGameModeServices.isHost = [] { return current && current->localId_ == 1u; };
}

// Must not be called from the comm thread or a reader, which it joins.
void LoopbackComm::Shutdown() {
  if (current == this) {
    current = nullptr;
    gGameComm = GameComm{};
    gGameModeServices.isHost = nullptr;
  }
  stopping_ = true;
  std::vector<Link *> links;
  {
    // The list is taken out under the lock but the joins run without it: the comm thread may need
    // linksLock_ to send an answer, and would otherwise never finish.
    std::lock_guard<std::mutex> lock(linksLock_);
    links.swap(links_);
  }
  // Shutting the sockets down wakes readers blocked in recv. The descriptors are closed only after
  // the joins, so no reader can use a number that has been given out again.
  for (Link *l : links)
    if (l->fd >= 0) ::shutdown(l->fd, SHUT_RDWR);
  arrivalsReady_.notify_all();
  for (Link *l : links)
    if (l->reader.joinable()) l->reader.join();
  if (commThread_.joinable()) commThread_.join();
  for (Link *l : links) {
    if (l->fd >= 0) close(l->fd);
    delete l;
  }
  if (listenFd_ >= 0) close(listenFd_);
  listenFd_ = -1;
  arrivals_.clear();
  uint32_t record[4];
  // Held records carry only a block's address, and no one else has it yet, so the blocks are freed
  // here.
  while (held_ && held_->Pop(record))
    JW_MemFreePtr(reinterpret_cast<void *>(static_cast<uintptr_t>(record[3]) |
                                           static_cast<uintptr_t>(record[1]) << 32));
}

// The caller holds linksLock_.
LoopbackComm::Link *LoopbackComm::Find(uint32_t id) {
  for (Link *l : links_)
    if (l->id == id) return l;
  return nullptr;
}

// Length and data go out from one buffer under the link's lock, so frames never mix. A message of
// 8 bytes makes a frame of 12, starting 08 00 00 00.
bool LoopbackComm::WriteFrame(Link *link, const void *data, uint32_t size) {
  std::vector<uint8_t> frame(4 + size);
  PutWord(frame.data(), size);
  std::memcpy(frame.data() + 4, data, size);
  std::lock_guard<std::mutex> lock(link->writeLock);
  return link->fd >= 0 && WriteAll(link->fd, frame.data(), frame.size());
}

// Id 0 means everyone, this machine included; a message to this machine's own id is dropped.
void LoopbackComm::SendTo(uint32_t netId, uint32_t code, uint32_t value) {
  uint8_t data[8];
  PutWord(data, code);
  PutWord(data + 4, value);
  if (netId == 0)
    SendData(0, data, sizeof data);
  else if (netId != localId_)
    SendData(netId, data, sizeof data);
}

void LoopbackComm::SendToAll(uint32_t code, uint32_t value) { SendTo(0, code, value); }

// A copy under the lock, since the comm thread's own answers are logged too.
std::vector<std::pair<uint32_t, uint32_t>> LoopbackComm::SentLog() const {
  std::lock_guard<std::mutex> lock(sentLock_);
  return sent_;
}

// Empty and oversized data are dropped unlogged. The log entry comes before the link lookup, so a
// message to an unknown id is logged though nothing is sent. Failed writes are not reported here;
// a lost connection shows up through the link's reader.
void LoopbackComm::SendData(uint32_t netId, const void *data, uint32_t size) {
  if (size == 0 || size > kMaxFrameData || netId == localId_) return;
  {
    const auto *bytes = static_cast<const uint8_t *>(data);
    std::lock_guard<std::mutex> lock(sentLock_);
    sent_.emplace_back(size >= 4 ? Word(bytes) : 0, size >= 8 ? Word(bytes + 4) : 0);
  }
  if (netId == 0) {
    // This machine's own game handles its message as everyone else's does.
    const auto *bytes = static_cast<const uint8_t *>(data);
    Push({localId_, std::vector<uint8_t>(bytes, bytes + size)});
  }
  std::lock_guard<std::mutex> lock(linksLock_);
  for (Link *l : links_)
    if ((netId == 0 || l->id == netId) && !l->droppedByUs) WriteFrame(l, data, size);
}

void LoopbackComm::CloseConnection(uint32_t netId) {
  std::lock_guard<std::mutex> lock(linksLock_);
  if (Link *l = Find(netId); l && !l->droppedByUs) {
    // Set before the socket is shut down, so the reader this wakes finds the flag and reports no
    // departure. The descriptor stays open until Shutdown.
    l->droppedByUs = true;
    ::shutdown(l->fd, SHUT_RDWR);
  }
}

void LoopbackComm::ReadLoop(Link *link) {
  for (;;) {
    uint8_t head[4];
    if (!ReadAll(link->fd, head, sizeof head)) break;
    const uint32_t size = Word(head);
    // A length no machine sends ends the link.
    if (size > kMaxFrameData) break;
    std::vector<uint8_t> data(size);
    if (!ReadAll(link->fd, data.data(), size)) break;
    Push({link->id, std::move(data)});
  }
  // Only a connection lost from the other side becomes a notice, queued behind what that machine
  // had already sent.
  if (stopping_ || link->droppedByUs) return;
  std::vector<uint8_t> notice(8);
  PutWord(notice.data(), kNoticePlayerLeft);
  PutWord(notice.data() + 4, link->id);
  Push({0, std::move(notice)});
}

void LoopbackComm::Push(Arrival arrival) {
  {
    std::lock_guard<std::mutex> lock(arrivalsLock_);
    arrivals_.push_back(std::move(arrival));
  }
  arrivalsReady_.notify_one();
}

void LoopbackComm::CommLoop() {
  while (!stopping_) {
    uint32_t record[4];
    // Held messages go before new arrivals, which wait in their queue until the held ones are
    // through.
    if (!DialogOpen() && held_->Pop(record)) {
      void *block = reinterpret_cast<void *>(static_cast<uintptr_t>(record[3]) |
                                             static_cast<uintptr_t>(record[1]) << 32);
      // A notice of a machine leaving goes before the held messages.
      Arrival notice;
      bool haveNotice = false;
      {
        std::lock_guard<std::mutex> lock(arrivalsLock_);
        for (auto it = arrivals_.begin(); it != arrivals_.end(); ++it)
          if (it->sender == 0) {
            notice = std::move(*it);
            arrivals_.erase(it);
            haveNotice = true;
            break;
          }
      }
      if (haveNotice) {
        // The popped message goes back to the front, keeping its place, and the loop checks the
        // dialog again before retrying it.
        held_->PostFront(0, record[3], record[1]);
        Deliver(0, notice.data);
        continue;
      }
      Dispatch(block, false);
      std::this_thread::sleep_for(kReplayPause);
      continue;
    }
    Arrival next;
    {
      std::unique_lock<std::mutex> lock(arrivalsLock_);
      // The 10 ms limit matters: nothing signals that a dialog has closed, so the loop has to come
      // round to notice it.
      arrivalsReady_.wait_for(lock, std::chrono::milliseconds(10), [this] { return stopping_ || !arrivals_.empty(); });
      if (stopping_ || arrivals_.empty()) continue;
      next = std::move(arrivals_.front());
      arrivals_.pop_front();
    }
    Deliver(next.sender, next.data);
  }
}

// Eight bytes of data make a block of 16: sender at 0, length at 4, code at 8, parameter at 12.
void LoopbackComm::Deliver(uint32_t sender, const std::vector<uint8_t> &data) {
  // The block the game receives: the sender from the connection, the
  // length, the data.
  auto *block = static_cast<uint8_t *>(JW_MemAllocPtr(static_cast<uint32_t>(8 + data.size()), 0));
  PutWord(block, sender);
  PutWord(block + 4, static_cast<uint32_t>(data.size()));
  if (!data.empty()) std::memcpy(block + 8, data.data(), data.size());
  Dispatch(block, sender == 0);
}

void LoopbackComm::Dispatch(void *blockPtr, bool system) {
  auto *block = static_cast<uint8_t *>(blockPtr);
  const uint32_t sender = Word(block), size = Word(block + 4);
  const uint32_t code = size >= 4 ? Word(block + 8) : 0;
  const uint32_t parameter = size >= 8 ? Word(block + 12) : 0;
  if (DialogOpen()) {
    // Answered now, because the message itself waits until the dialog closes and the sender would
    // wait with it. The message is still held as well.
    if (!system && code == kGolfSyncRequest) SendTo(sender, kGolfSyncAck, kGolfDialogOpen);
    if (!system && code == 0x72E) SendTo(sender, 0x72F, 0);
    // The queue's values are 32 bits wide, so the address travels in halves: 0x7F1234567890
    // becomes low 0x34567890 and high 0x7F12, which CommLoop joins again.
    const auto address = reinterpret_cast<uintptr_t>(block);
    const auto low = static_cast<uint32_t>(address), high = static_cast<uint32_t>(address >> 32);
    if (system)
      held_->PostFront(0, low, high);
    else
      held_->PostBack(0, low, high);
    return;
  }
  if (system) {
    if (code == kNoticePlayerLeft) Post(0x702, 0, parameter);
    JW_MemFreePtr(block);
    return;
  }
  switch (FormOf(code)) {
    case Form::kBlock:
      // The block now belongs to whoever handles the message, so this case returns before the free
      // below.
      Post(code, sender, reinterpret_cast<intptr_t>(block));
      return;
    case Form::kParameter:
      Post(code, sender, parameter);
      break;
    case Form::kZero:
      Post(code, sender, 0);
      break;
    case Form::kSender:
      // 0x709 reaches the game as 0x702 with the sender's id and value 0, while a lost connection
      // posts 0x702 with sender 0 and the id as value.
      Post(code == 0x709 ? 0x702 : code, sender, code == 0x709 ? 0 : sender);
      break;
  }
  JW_MemFreePtr(block);
}
