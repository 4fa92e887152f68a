#include "net/sockets/socket_window.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "net/sockets/winsock_error.h"
#include "platform/platform.h"
#include "sys/cora/cora_print.h"

namespace {

struct Registration {
  bool inUse = false;
  SockHandle socket = kInvalidSocket;
  SocketEventHandler handler = nullptr;
  void *object = nullptr;
  uint32_t events = 0;
  uint64_t serial = 0;  // tells this registration from a later one of a reused descriptor
  bool readArmed = false;
  bool writeArmed = false;
  bool connectPending = false;
  bool hungUp = false;  // the close was seen (and reported when asked for)
  bool dead = false;    // a connect failed: nothing more to report
  bool flushWanted = false;  // a send found the socket full
  bool timerSet = false;
  uint32_t timerDue = 0;
};

struct Lookup {
  bool inUse = false;
  uint32_t handle = 0;
  LookupHandler handler = nullptr;
  void *object = nullptr;
  void *buffer = nullptr;
  uint32_t size = 0;
};

struct LookupResult {
  uint32_t handle = 0;
  int32_t error = 0;
  std::vector<uint8_t> bytes;
};

// Where the look-up helpers leave their answers and how they wake the
// thread. A helper holds its own reference: a look-up that outlives the
// thread answers into a mailbox nobody reads, never into a closed pipe.
struct Mailbox {
  std::mutex lock;
  std::deque<LookupResult> done;
  int wakeRead = -1;
  int wakeWrite = -1;

  ~Mailbox() {
    if (wakeRead >= 0) close(wakeRead);
    if (wakeWrite >= 0) close(wakeWrite);
  }
  void Wake() const {
    const char byte = 1;
    // A full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t n = write(wakeWrite, &byte, 1);
  }
  void Drain() const {
    char bytes[64];
    while (read(wakeRead, bytes, sizeof bytes) > 0) {
    }
  }
};

std::mutex gStartLock;  // serialises starting and stopping
std::mutex gLock;       // the tables and what the thread is running
std::condition_variable gHandlerDone;
Registration gSockets[kSocketTableSize];
Lookup gLookups[kSocketTableSize];
uint64_t gNextSerial = 1;
uint32_t gNextLookup = 1;
uint64_t gRunningSerial = 0;  // the registration whose handler runs now
void *gRunningObject = nullptr;  // and the object it runs for
uint32_t gRunningLookup = 0;  // the look-up whose handler runs now
std::shared_ptr<Mailbox> gMailbox;
std::thread gThread;
std::atomic<std::thread::id> gThreadId{};
bool gStarted = false;
std::atomic<bool> gStopping{false};

// The registration the thread is delivering to (set on the thread only): a
// notification found for one registration never reaches a later one that
// took the same descriptor meanwhile.
uint64_t gDeliverSerial = 0;

Registration *FindSocket(SockHandle socket) {
  for (Registration &r : gSockets)
    if (r.inUse && r.socket == socket) return &r;
  return nullptr;
}

Lookup *FindLookup(uint32_t handle) {
  for (Lookup &l : gLookups)
    if (l.inUse && l.handle == handle) return &l;
  return nullptr;
}

void WakeThread() {
  if (gMailbox) gMailbox->Wake();
}

int32_t PendingError(SockHandle socket) {
  int error = 0;
  socklen_t length = sizeof error;
  if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
  return WinsockErrorFromErrno(error);
}

// What the thread watches a registration for; 0 when nothing.
short WantedEvents(const Registration &r, bool *watch) {
  short wanted = 0;
  *watch = false;
  if (!r.inUse || r.dead) return 0;
  if (r.connectPending) {
    *watch = true;
    return POLLOUT;
  }
  if ((r.events & (FD_READ | FD_ACCEPT)) && r.readArmed) wanted |= POLLIN;
  if (((r.events & FD_WRITE) && r.writeArmed) || r.flushWanted) wanted |= POLLOUT;
  // A hang-up is reported whatever was asked: watch for it only while it
  // still means something, or it would wake the thread for ever.
  *watch = wanted != 0 || ((r.events & FD_CLOSE) && !r.hungUp);
  return wanted;
}

struct Notice {
  uint64_t serial;
  SockHandle socket;
  uint32_t event;
  int32_t error;
};

// Turns what poll saw on one registration into at most one notification.
bool Decide(Registration &r, short seen, Notice *notice) {
  notice->serial = r.serial;
  notice->socket = r.socket;
  notice->error = 0;
  if (r.connectPending) {
    if (!(seen & (POLLOUT | POLLERR | POLLHUP))) return false;
    r.connectPending = false;
    notice->error = PendingError(r.socket);
    if (notice->error != 0) r.dead = true;
    notice->event = FD_CONNECT;
    return (r.events & FD_CONNECT) != 0;
  }
  if ((seen & POLLIN) && r.readArmed && (r.events & (FD_READ | FD_ACCEPT))) {
    r.readArmed = false;
    notice->event = (r.events & FD_ACCEPT) ? FD_ACCEPT : FD_READ;
    return true;
  }
  if ((seen & POLLOUT) && r.flushWanted) {
    r.flushWanted = false;
    notice->event = FD_DUE;
    return true;
  }
  if ((seen & POLLOUT) && r.writeArmed && (r.events & FD_WRITE)) {
    r.writeArmed = false;
    notice->event = FD_WRITE;
    return true;
  }
  if (seen & (POLLERR | POLLHUP | POLLNVAL)) {
    // An error alone (a datagram's port unreachable) is taken and dropped;
    // a hang-up ends the connection. A descriptor closed behind the
    // registration's back is never watched again.
    const int32_t error = (seen & POLLNVAL) ? 0 : PendingError(r.socket);
    if (seen & POLLNVAL) r.dead = true;
    if (!(seen & (POLLHUP | POLLNVAL)) || r.hungUp) return false;
    r.hungUp = true;
    notice->event = FD_CLOSE;
    notice->error = error != 0 ? error : WSAESHUTDOWN;
    return (r.events & FD_CLOSE) != 0;
  }
  return false;
}

void DeliverLookups(Mailbox &mailbox) {
  for (;;) {
    LookupResult result;
    {
      std::lock_guard<std::mutex> lock(mailbox.lock);
      if (mailbox.done.empty()) return;
      result = std::move(mailbox.done.front());
      mailbox.done.pop_front();
    }
    uint32_t length = 0;
    {
      std::lock_guard<std::mutex> lock(gLock);
      Lookup *l = FindLookup(result.handle);
      if (!l) continue;  // cancelled: its owner is gone
      if (result.error == 0 && l->buffer) {
        length = static_cast<uint32_t>(std::min<size_t>(result.bytes.size(), l->size));
        std::memcpy(l->buffer, result.bytes.data(), length);
      }
    }
    const uint32_t error = static_cast<uint32_t>(result.error) & 0xFFFF;
    SocketWindowProc(kLookupDoneMessage, result.handle, static_cast<intptr_t>(length | error << 16));
  }
}

void LookupHelper(std::shared_ptr<Mailbox> mailbox, uint32_t handle, std::string name) {
  LookupResult result;
  result.handle = handle;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo *found = nullptr;
  errno = 0;
  const int status = getaddrinfo(name.c_str(), nullptr, &hints, &found);
  result.error = WinsockErrorFromLookup(status, errno);
  if (status == 0) {
    std::vector<uint32_t> addresses;
    for (const addrinfo *a = found; a; a = a->ai_next) {
      if (a->ai_family != AF_INET || a->ai_addrlen < sizeof(sockaddr_in)) continue;
      uint32_t address;
      std::memcpy(&address, &reinterpret_cast<const sockaddr_in *>(a->ai_addr)->sin_addr, 4);
      if (std::find(addresses.begin(), addresses.end(), address) == addresses.end()) addresses.push_back(address);
    }
    freeaddrinfo(found);
    const uint32_t count = static_cast<uint32_t>(addresses.size());
    result.bytes.resize(4 + 4 * addresses.size());
    std::memcpy(result.bytes.data(), &count, 4);
    if (count) std::memcpy(result.bytes.data() + 4, addresses.data(), 4 * addresses.size());
  } else {
    debugprint(PRINT_CONNECTION, "LookupHostAsync - %s: %s\n", name.c_str(), WinsockErrorText(result.error));
  }
  {
    std::lock_guard<std::mutex> lock(mailbox->lock);
    mailbox->done.push_back(std::move(result));
  }
  mailbox->Wake();
}

}  // namespace

bool OnSocketWindowThread() { return gThreadId.load() == std::this_thread::get_id(); }

void SocketWindowThread() {
  std::shared_ptr<Mailbox> mailbox;
  {
    std::lock_guard<std::mutex> lock(gLock);
    mailbox = gMailbox;
  }
  std::vector<pollfd> fds;
  std::vector<uint64_t> serials;
  std::vector<Notice> notices;
  while (!gStopping.load()) {
    fds.assign(1, pollfd{mailbox->wakeRead, POLLIN, 0});
    serials.assign(1, 0);
    notices.clear();
    int waitMs = -1;
    {
      std::lock_guard<std::mutex> lock(gLock);
      // The clock is read only while some socket waits for a time.
      bool haveNow = false;
      uint32_t now = 0;
      for (Registration &r : gSockets) {
        if (r.inUse && r.timerSet) {
          if (!haveNow) {
            now = PLAT_GetTickCount();
            haveNow = true;
          }
          const int32_t left = static_cast<int32_t>(r.timerDue - now);
          if (left <= 0) {
            r.timerSet = false;
            notices.push_back(Notice{r.serial, r.socket, FD_DUE, 0});
          } else {
            const int look = static_cast<int>(std::min<uint32_t>(static_cast<uint32_t>(left), kSocketTimerLookMs));
            waitMs = waitMs < 0 ? look : std::min(waitMs, look);
          }
        }
        bool watch = false;
        const short wanted = WantedEvents(r, &watch);
        if (!watch) continue;
        fds.push_back(pollfd{r.socket, wanted, 0});
        serials.push_back(r.serial);
      }
    }
    if (!notices.empty()) waitMs = 0;
    if (poll(fds.data(), fds.size(), waitMs) < 0) {
      if (errno == EINTR) continue;
      debugprint(PRINT_CONNECTION, "SocketWindowThread - poll: %s\n", std::strerror(errno));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    if (fds[0].revents) mailbox->Drain();
    {
      std::lock_guard<std::mutex> lock(gLock);
      for (size_t i = 1; i < fds.size(); ++i) {
        if (!fds[i].revents) continue;
        for (Registration &r : gSockets) {
          if (!r.inUse || r.serial != serials[i]) continue;
          Notice n;
          if (Decide(r, fds[i].revents, &n)) notices.push_back(n);
          break;
        }
      }
    }
    for (const Notice &n : notices) {
      if (gStopping.load()) break;
      gDeliverSerial = n.serial;
      const uint32_t error = static_cast<uint32_t>(n.error) & 0xFFFF;
      SocketWindowProc(kSocketNotifyMessage, static_cast<uintptr_t>(n.socket),
                       static_cast<intptr_t>(n.event | error << 16));
      gDeliverSerial = 0;
    }
    if (!gStopping.load()) DeliverLookups(*mailbox);
  }
}

void SocketWindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  const uint32_t low = static_cast<uint32_t>(lParam) & 0xFFFF;
  const int32_t high = static_cast<int32_t>((static_cast<uint32_t>(lParam) >> 16) & 0xFFFF);
  if (message == kSocketNotifyMessage) {
    const SockHandle socket = static_cast<SockHandle>(wParam);
    SocketEventHandler handler;
    void *object;
    uint64_t serial;
    {
      std::lock_guard<std::mutex> lock(gLock);
      Registration *r = FindSocket(socket);
      if (!r || (gDeliverSerial != 0 && r->serial != gDeliverSerial) || !r->handler) return;
      handler = r->handler;
      object = r->object;
      serial = r->serial;
      gRunningSerial = serial;
      gRunningObject = object;
    }
    handler(socket, low, high, object);
    {
      std::lock_guard<std::mutex> lock(gLock);
      gRunningSerial = 0;
      gRunningObject = nullptr;
    }
    gHandlerDone.notify_all();
  } else if (message == kLookupDoneMessage) {
    const uint32_t handle = static_cast<uint32_t>(wParam);
    LookupHandler handler;
    void *object;
    {
      std::lock_guard<std::mutex> lock(gLock);
      Lookup *l = FindLookup(handle);
      if (!l) return;
      handler = l->handler;
      object = l->object;
      gRunningLookup = handle;
    }
    if (handler) handler(high, low, object);
    {
      std::lock_guard<std::mutex> lock(gLock);
      if (Lookup *l = FindLookup(handle)) *l = Lookup{};
      gRunningLookup = 0;
    }
    gHandlerDone.notify_all();
  }
}

int CreateSocketWindow() {
  std::lock_guard<std::mutex> start(gStartLock);
  if (gStarted) return 1;
  auto mailbox = std::make_shared<Mailbox>();
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_NONBLOCK | O_CLOEXEC) != 0) {
    debugprint(PRINT_CONNECTION, "CreateSocketWindow - no wake pipe: %s\n", std::strerror(errno));
    return 0;
  }
  mailbox->wakeRead = pipeEnds[0];
  mailbox->wakeWrite = pipeEnds[1];
  {
    std::lock_guard<std::mutex> lock(gLock);
    gMailbox = mailbox;
  }
  gStopping = false;
  auto ready = std::make_shared<std::promise<void>>();
  std::future<void> started = ready->get_future();
  try {
    gThread = std::thread([ready] {
      gThreadId = std::this_thread::get_id();
      ready->set_value();
      SocketWindowThread();
    });
  } catch (const std::system_error &e) {
    debugprint(PRINT_CONNECTION, "CreateSocketWindow - no thread: %s\n", e.what());
    std::lock_guard<std::mutex> lock(gLock);
    gMailbox.reset();
    return 0;
  }
  if (started.wait_for(std::chrono::milliseconds(10000)) != std::future_status::ready) {
    debugprint(PRINT_CONNECTION, "CreateSocketWindow - the thread did not start\n");
    gStopping = true;
    mailbox->Wake();
    gThread.join();
    std::lock_guard<std::mutex> lock(gLock);
    gMailbox.reset();
    return 0;
  }
  gStarted = true;
  return 1;
}

int StopSocketWindow() {
  std::lock_guard<std::mutex> start(gStartLock);
  if (!gStarted) return 1;
  gStopping = true;
  WakeThread();
  if (OnSocketWindowThread())
    gThread.detach();  // a handler stopping its own thread: it ends when the handler returns
  else
    gThread.join();
  gThreadId = std::thread::id{};
  {
    std::lock_guard<std::mutex> lock(gLock);
    for (Registration &r : gSockets) r = Registration{};
    for (Lookup &l : gLookups) l = Lookup{};
    gMailbox.reset();
  }
  gStarted = false;
  return 1;
}

int RegisterSocketEvents(SockHandle socket, uint32_t events, SocketEventHandler handler, void *object) {
  std::lock_guard<std::mutex> lock(gLock);
  if (!gMailbox || socket == kInvalidSocket) return 0;
  Registration *r = FindSocket(socket);
  if (!r) {
    for (Registration &free : gSockets)
      if (!free.inUse) {
        r = &free;
        *r = Registration{};
        r->inUse = true;
        r->socket = socket;
        r->serial = gNextSerial++;
        break;
      }
  }
  if (!r) {
    debugprint(PRINT_CONNECTION, "RegisterSocketEvents - no free entry for socket %d\n", socket);
    return 0;
  }
  r->handler = handler;
  r->object = object;
  r->events = events;
  r->readArmed = true;
  r->writeArmed = true;
  WakeThread();
  return 1;
}

void UnregisterSocket(SockHandle socket) {
  std::unique_lock<std::mutex> lock(gLock);
  Registration *r = FindSocket(socket);
  if (!r) return;
  const uint64_t serial = r->serial;
  *r = Registration{};
  WakeThread();
  if (OnSocketWindowThread()) return;
  gHandlerDone.wait(lock, [serial] { return gRunningSerial != serial; });
}

void WaitForSocketHandler(void *object) {
  if (OnSocketWindowThread()) return;
  std::unique_lock<std::mutex> lock(gLock);
  gHandlerDone.wait(lock, [object] { return gRunningObject != object; });
}

uint32_t LookupHostAsync(const char *name, void *buffer, uint32_t size, LookupHandler handler, void *object) {
  if (!name) return 0;
  std::shared_ptr<Mailbox> mailbox;
  uint32_t handle = 0;
  {
    std::lock_guard<std::mutex> lock(gLock);
    if (!gMailbox) return 0;
    Lookup *l = nullptr;
    for (Lookup &free : gLookups)
      if (!free.inUse) {
        l = &free;
        break;
      }
    if (!l) {
      debugprint(PRINT_CONNECTION, "LookupHostAsync - no free entry for %s\n", name);
      return 0;
    }
    handle = gNextLookup++;
    if (gNextLookup == 0) gNextLookup = 1;
    *l = Lookup{true, handle, handler, object, buffer, size};
    mailbox = gMailbox;
  }
  try {
    std::thread(LookupHelper, mailbox, handle, std::string(name)).detach();
  } catch (const std::system_error &e) {
    debugprint(PRINT_CONNECTION, "LookupHostAsync - no thread: %s\n", e.what());
    std::lock_guard<std::mutex> lock(gLock);
    if (Lookup *l = FindLookup(handle)) *l = Lookup{};
    return 0;
  }
  return handle;
}

void CancelHostLookups(void *object) {
  std::unique_lock<std::mutex> lock(gLock);
  std::vector<uint32_t> cancelled;
  for (Lookup &l : gLookups)
    if (l.inUse && l.object == object) {
      cancelled.push_back(l.handle);
      l = Lookup{};
    }
  if (cancelled.empty() || OnSocketWindowThread()) return;
  gHandlerDone.wait(lock, [&cancelled] {
    return std::find(cancelled.begin(), cancelled.end(), gRunningLookup) == cancelled.end();
  });
}

void SocketReadDone(SockHandle socket) {
  std::lock_guard<std::mutex> lock(gLock);
  Registration *r = FindSocket(socket);
  if (!r || r->readArmed) return;
  r->readArmed = true;
  if (!OnSocketWindowThread()) WakeThread();
}

void SocketConnectStarted(SockHandle socket) {
  std::lock_guard<std::mutex> lock(gLock);
  Registration *r = FindSocket(socket);
  if (!r) return;
  r->connectPending = true;
  r->hungUp = false;
  r->dead = false;
  if (!OnSocketWindowThread()) WakeThread();
}

void SocketWriteBlocked(SockHandle socket) {
  std::lock_guard<std::mutex> lock(gLock);
  Registration *r = FindSocket(socket);
  if (!r || r->flushWanted) return;
  r->flushWanted = true;
  if (!OnSocketWindowThread()) WakeThread();
}

bool SetSocketTimer(SockHandle socket, uint32_t dueTick) {
  std::lock_guard<std::mutex> lock(gLock);
  Registration *r = FindSocket(socket);
  if (!r) return false;
  r->timerSet = true;
  r->timerDue = dueTick;
  if (!OnSocketWindowThread()) WakeThread();
  return true;
}

void ClearSocketTimer(SockHandle socket) {
  std::lock_guard<std::mutex> lock(gLock);
  if (Registration *r = FindSocket(socket)) r->timerSet = false;
}

bool LookupFirstAddress(const void *buffer, uint32_t length, uint32_t *addressNetOrder) {
  if (!buffer || length < 8) return false;
  uint32_t count;
  std::memcpy(&count, buffer, 4);
  if (count == 0) return false;
  std::memcpy(addressNetOrder, static_cast<const uint8_t *>(buffer) + 4, 4);
  return true;
}
