/*
 * Keeps one background thread that sends bursts of ICMP echo requests to an IPv4 address and
 * sleeps between them. StartPingThread reads the settings, opens the echo descriptor and an
 * eventfd, fills gPing and launches PingMain last; StopPingThread signals the eventfd, joins the
 * thread and then closes both descriptors. The target may change while the thread runs, so it has
 * its own lock. gStartLock is taken before targetLock, and the thread never takes gStartLock, so a
 * stop can hold it through the join.
 */
#include "net/ping/ping_thread.h"

#include <arpa/inet.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "sys/cora/cora_print.h"
#include "sys/registry_key.h"

const char kPingPayload[kPingPayloadBytes + 1] = "abcdefghijklmnopqrstuvwabcdefghi";

namespace {

int SystemOpen() { return socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP); }

// `target` is already in network byte order and goes in unchanged; only the sequence needs htons.
int SystemSend(int handle, uint32_t target, const uint8_t *payload, uint32_t length, int ttl, uint16_t sequence) {
  uint8_t packet[sizeof(icmphdr) + kPingPayloadBytes] = {};
  if (length > kPingPayloadBytes) length = kPingPayloadBytes;
  icmphdr h{};
  h.type = ICMP_ECHO;
  h.un.echo.sequence = htons(sequence);  // the kernel sets the id and the checksum
  std::memcpy(packet, &h, sizeof h);
  std::memcpy(packet + sizeof h, payload, length);
  setsockopt(handle, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl);
  const int tos = 0;
  setsockopt(handle, IPPROTO_IP, IP_TOS, &tos, sizeof tos);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = target;
  return sendto(handle, packet, sizeof h + length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr *>(&to),
                sizeof to) >= 0;
}

void SystemClose(int handle) { close(handle); }

const PingEcho kSystemEcho{SystemOpen, SystemSend, SystemClose};
// Read once by StartPingThread and kept in gPing.echo, so a service swapped in later cannot close
// a descriptor another one opened.
std::atomic<const PingEcho *> gEcho{&kSystemEcho};
std::atomic<uint32_t> gTestInterval{0};

struct PingState {
  std::mutex targetLock;  // the target and the fixed flag
  uint32_t target = 0;
  bool fixed = false;
  uint32_t interval = kPingDefaultIntervalMs;
  uint32_t count = 1;
  int handle = -1;
  // Nothing reads it back, so it stays readable and ends later waits too; each start makes a new
  // one.
  int stopFd = -1;  // readable once a stop is asked: ends every wait
  const PingEcho *echo = nullptr;
  std::thread thread;
  bool started = false;
};
PingState gPing;
std::mutex gStartLock;  // Start and Stop against each other

// Waits up to `ms` for the stop (true) or, with `reply`, for a reply to
// read (which is read and dropped).
bool WaitStop(uint32_t ms, int reply) {
  // A fixed end time keeps the total wait at `ms` even when a signal interrupts poll and the loop
  // goes round again.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd fds[2] = {{gPing.stopFd, POLLIN, 0}, {reply, POLLIN, 0}};
    const int n = poll(fds, reply >= 0 ? 2 : 1, static_cast<int>(left));
    if (n < 0 && errno != EINTR) return false;
    if (n <= 0) continue;
    if (fds[0].revents) return true;
    if (reply >= 0 && fds[1].revents) {
      uint8_t drop[128];
      // Taking the datagram off the socket keeps it from ending the next echo's wait at once.
      if (recv(reply, drop, sizeof drop, MSG_DONTWAIT) < 0 && errno != EAGAIN) return false;
      return false;  // the reply came: the echo's wait is over
    }
  }
}

void PingMain() {
  uint16_t sequence = 0;
  for (;;) {
    uint32_t target;
    {
      // A copy for the whole burst: a RetargetPing during it takes effect with the next burst.
      std::lock_guard<std::mutex> l(gPing.targetLock);
      target = gPing.target;
    }
    bool stop = false;
    // With a count of 3 and no replies this takes 2000 + 1000 + 2000 + 1000 + 2000 = 8000 ms; the
    // interval starts after that, not with the first echo.
    for (uint32_t i = 0; i < gPing.count && !stop; ++i) {
      if (i > 0 && WaitStop(kPingGapMs, -1)) stop = true;
      if (stop) break;
      gPing.echo->send(gPing.handle, target, reinterpret_cast<const uint8_t *>(kPingPayload), kPingPayloadBytes,
                       kPingTtl, ++sequence);
      // The echo's wait for its reply; a stop ends it.
      if (WaitStop(kPingTimeoutMs, gPing.handle)) stop = true;
    }
    if (stop || WaitStop(gPing.interval, -1)) break;
  }
}

// `stored` tells a value of 0 from a missing one, which matters because a stored interval of 0
// turns the thread off.
uint32_t ReadNumber(RegistryKey &key, const char *name, bool &stored) {
  uint32_t v = 0;
  stored = key.GetDword(name, &v) != 0;
  return v;
}

}  // namespace

void SetPingEchoForTest(const PingEcho *echo) { gEcho = echo ? echo : &kSystemEcho; }
void SetPingIntervalForTest(uint32_t ms) { gTestInterval = ms; }

void StartPingThread(uint32_t defaultTarget) {
  std::lock_guard<std::mutex> start(gStartLock);
  if (gPing.started) return;
  RegistryKey key("Network", 1);
  bool stored = false;
  uint32_t interval = kPingDefaultIntervalMs;
  const uint32_t asked = ReadNumber(key, "PingInterval", stored);
  if (stored && asked == 0) {
    key.Close();
    return;
  }
  // A value out of range is not clamped but ignored: 500 gives the default 300000.
  if (stored && asked >= kPingMinIntervalMs && asked <= kPingMaxIntervalMs) interval = asked;
  // Comes after the range check so that tests can go below 1000 ms; a stored 0 has already
  // returned by now.
  if (gTestInterval) interval = gTestInterval;

  const PingEcho *echo = gEcho;
  const int handle = echo->open();
  if (handle < 0) {
    key.Close();
    debugprint(PRINT_CONNECTION, "Ping - echoes unavailable on this system (%d)\n", errno);
    return;
  }
  uint32_t count = 1;
  const uint32_t askedCount = ReadNumber(key, "PingCount", stored);
  if (stored && askedCount >= 1 && askedCount <= kPingMaxCount) count = askedCount;

  uint32_t target = defaultTarget;
  bool fixed = false;
  char text[32] = {};
  // The last byte must still be zero, so text that fills all 32 bytes is refused before inet_pton
  // looks for its end.
  if (key.GetString("PingAddress", text, sizeof text) && text[sizeof text - 1] == '\0') {
    in_addr a{};
    if (inet_pton(AF_INET, text, &a) == 1) {
      target = a.s_addr;
      fixed = true;
    }
  }
  key.Close();

  gPing.stopFd = eventfd(0, EFD_CLOEXEC);
  if (gPing.stopFd < 0) {
    echo->close(handle);
    return;
  }
  {
    std::lock_guard<std::mutex> l(gPing.targetLock);
    gPing.target = target;
    gPing.fixed = fixed;
  }
  gPing.interval = interval;
  gPing.count = count;
  gPing.handle = handle;
  gPing.echo = echo;
  // PingMain reads interval, count, handle, echo and stopFd without a lock, so they must be set
  // before the thread exists.
  gPing.thread = std::thread(PingMain);
  gPing.started = true;
}

void RetargetPing(uint32_t target) {
  std::lock_guard<std::mutex> start(gStartLock);
  if (!gPing.started) return;
  std::lock_guard<std::mutex> l(gPing.targetLock);
  if (!gPing.fixed) gPing.target = target;
}

void StopPingThread() {
  std::lock_guard<std::mutex> start(gStartLock);
  if (!gPing.started) return;
  const uint64_t one = 1;
  if (write(gPing.stopFd, &one, sizeof one) < 0)
    debugprint(PRINT_CONNECTION, "Ping - the stop could not be signalled (%d)\n", errno);
  // Joined, not waited on for a while: the thread uses the echo service
  // until it ends, and a stop ends each of its waits at once.
  if (gPing.thread.joinable()) gPing.thread.join();
  // Only after the join: until then PingMain may still send on the handle or poll either
  // descriptor.
  gPing.echo->close(gPing.handle);
  gPing.handle = -1;
  close(gPing.stopFd);
  gPing.stopFd = -1;
  gPing.started = false;
}

bool PingThreadStarted() {
  std::lock_guard<std::mutex> start(gStartLock);
  return gPing.started;
}
uint32_t PingIntervalMs() { return gPing.interval; }
uint32_t PingCount() { return gPing.count; }
uint32_t PingTarget() {
  std::lock_guard<std::mutex> l(gPing.targetLock);
  return gPing.target;
}
bool PingTargetFixed() {
  std::lock_guard<std::mutex> l(gPing.targetLock);
  return gPing.fixed;
}
