// A stranger on the LAN for the two-copy road (scripts/lanroad.sh):
// lan_stranger OWN_ADDRESS HOST_ADDRESS [PORT] [SECONDS]. It listens on the
// LAN port (53139 unless PORT is given) for the game HOST_ADDRESS announces,
// then, from OWN_ADDRESS, sends two lies about that game to the whole LAN:
// the game again under another name ("Stranger's Game", its joins pointed
// at the stranger by the address it is sent from) and the game withdrawn.
// A copy that takes a LAN game only from its own host keeps the real one.
// Prints "heard HOST_ADDRESS" and "sent 2"; exits 0 once sent, 1 when no
// announcement came within SECONDS (10 unless given), 2 on a bad argument
// or a socket that cannot be opened.
//
// lan_stranger chat OWN_ADDRESS HOST_ADDRESS PORT LINES [SECONDS]: a peer
// that joins the game at HOST_ADDRESS:PORT (as "Stranger", from
// OWN_ADDRESS) and says LINES chat lines as fast as its connection takes
// them, each claiming to be Ann's ("Ann: ..."); then it ends its side and
// reads what the host still sends until the host closes (or SECONDS, 30
// unless given, have passed). Prints "joined ID", "sent LINES" and
// "closed"; exits 0 once the host closed after the lines, 1 when the join
// was refused or not answered in time, 2 as above.
//
// lan_stranger gamechat OWN_ADDRESS HOST_ADDRESS PORT LINES [SECONDS]: the
// same, its lines said as a round's chat (game data, each the 100-byte
// record a copy sends, in Ann's name as well).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/online/net_records.h"
#include "net/session/lan_session.h"

namespace {

constexpr uint32_t kRecordAt = 12;  // the game record within the announcement
constexpr char kForgedName[] = "Stranger's Game";

bool Address(const char *text, in_addr &out) { return text && inet_pton(AF_INET, text, &out) == 1; }

uint32_t Get32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
void Put32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A datagram socket on `address`:`port`, shared with the copies on the port.
int Bound(in_addr address, uint16_t port) {
  const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  const int on = 1;
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(port);
  at.sin_addr = address;
  if (setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0 ||
      bind(s, reinterpret_cast<const sockaddr *>(&at), sizeof at) != 0) {
    close(s);
    return -1;
  }
  return s;
}

// Reads exactly n bytes before the deadline.
bool ReadAll(int s, uint8_t *out, size_t n, std::chrono::steady_clock::time_point end) {
  while (n > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd p{s, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    const ssize_t got = recv(s, out, n, 0);
    if (got <= 0) return false;
    out += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

void Frame(std::vector<uint8_t> &out, uint32_t frameId, const uint8_t *body, uint32_t length) {
  const size_t at = out.size();
  out.resize(at + 8 + length);
  Put32(out.data() + at, length);
  Put32(out.data() + at + 4, frameId);
  std::memcpy(out.data() + at + 8, body, length);
}

int ChatFlood(int argc, char **argv, bool round) {
  in_addr own{}, host{};
  const int port = argc > 4 ? std::atoi(argv[4]) : 0;
  const long lines = argc > 5 ? std::atol(argv[5]) : 0;
  const int seconds = argc > 6 ? std::atoi(argv[6]) : 30;
  if (argc < 6 || !Address(argv[2], own) || !Address(argv[3], host) || port <= 0 || port > 65535 || lines <= 0 ||
      lines > 1000000 || seconds <= 0 || seconds > 600) {
    std::fprintf(stderr, "usage: lan_stranger chat|gamechat OWN_ADDRESS HOST_ADDRESS PORT LINES [SECONDS]\n");
    return 2;
  }
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in from{}, to{};
  from.sin_family = to.sin_family = AF_INET;
  from.sin_addr = own;
  to.sin_addr = host;
  to.sin_port = htons(static_cast<uint16_t>(port));
  const int on = 1;
  if (s < 0 || bind(s, reinterpret_cast<const sockaddr *>(&from), sizeof from) != 0 ||
      setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0 ||
      connect(s, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0) {
    std::perror("lan_stranger: the host's game");
    return 2;
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // The join request: type, an unnamed id, flags, golfer value, the name,
  // then the address it would listen on (none).
  uint8_t join[46] = {};
  Put32(join, 17);
  std::memcpy(join + 14, "Stranger", 8);
  std::vector<uint8_t> out;
  Frame(out, 1, join, sizeof join);
  if (send(s, out.data(), out.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(out.size())) return 2;
  uint8_t head[8], reply[60];
  if (!ReadAll(s, head, 8, end) || Get32(head) != sizeof reply || Get32(head + 4) != 1 ||
      !ReadAll(s, reply, sizeof reply, end) || Get32(reply) != 18 || Get32(reply + 4) == 99) {
    std::fprintf(stderr, "lan_stranger: the host did not take the join\n");
    return 1;
  }
  std::printf("joined %u\n", Get32(reply + 34));
  std::fflush(stdout);

  // Every line at once, 72 characters each, in Ann's name.
  out.clear();
  for (long i = 0; i < lines; ++i) {
    char text[128];  // 72 characters
    std::snprintf(text, sizeof text, "Ann: I am Ann, and this is line %06ld of a flood of chat by a stranger!", i);
    if (round) {
      // Game data: a word the host fills, the record's length, the record
      // (code, text, name), 4 bytes of filler.
      uint8_t data[8 + 100 + 4] = {};
      Put32(data + 4, 100);
      Put32(data + 8, 0x703);
      std::memcpy(data + 12, text, 72);
      std::memcpy(data + 92, "Ann", 3);
      Frame(out, 2, data, sizeof data);
      continue;
    }
    uint8_t chat[8 + 72];
    Put32(chat, 28);
    Put32(chat + 4, 72);
    std::memcpy(chat + 8, text, 72);
    Frame(out, 1, chat, sizeof chat);
  }
  for (size_t at = 0; at < out.size();) {
    const ssize_t n = send(s, out.data() + at, out.size() - at, MSG_NOSIGNAL);
    if (n <= 0) {
      std::perror("lan_stranger: the lines");
      return 2;
    }
    at += static_cast<size_t>(n);
  }
  std::printf("sent %ld\n", lines);
  std::fflush(stdout);
  // Its side ended: the host reads every line before it hears the end.
  shutdown(s, SHUT_WR);
  uint8_t sink[4096];
  bool closed = false;
  while (!closed && std::chrono::steady_clock::now() < end) {
    pollfd p{s, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    closed = recv(s, sink, sizeof sink, 0) <= 0;
  }
  close(s);
  if (!closed) {
    std::fprintf(stderr, "lan_stranger: the host did not close within %d s\n", seconds);
    return 1;
  }
  std::printf("closed\n");
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc > 1 && std::strcmp(argv[1], "chat") == 0) return ChatFlood(argc, argv, false);
  if (argc > 1 && std::strcmp(argv[1], "gamechat") == 0) return ChatFlood(argc, argv, true);
  in_addr own{}, host{};
  if (argc < 3 || !Address(argv[1], own) || !Address(argv[2], host)) {
    std::fprintf(stderr, "usage: lan_stranger OWN_ADDRESS HOST_ADDRESS [PORT] [SECONDS]\n");
    return 2;
  }
  const int port = argc > 3 ? std::atoi(argv[3]) : kLanUdpPort;
  const int seconds = argc > 4 ? std::atoi(argv[4]) : 10;
  if (port <= 0 || port > 65535 || seconds <= 0 || seconds > 600) {
    std::fprintf(stderr, "lan_stranger: a port of 1-65535 and 1-600 seconds\n");
    return 2;
  }
  in_addr any{};
  any.s_addr = htonl(INADDR_ANY);
  const int listener = Bound(any, static_cast<uint16_t>(port));
  const int sender = Bound(own, static_cast<uint16_t>(port));
  if (listener < 0 || sender < 0) {
    std::perror("lan_stranger: the LAN port");
    return 2;
  }

  // The host's own announcement of its game, as every copy hears it.
  std::vector<uint8_t> heard;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (heard.empty()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    pollfd p{listener, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    uint8_t m[2048];
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    const ssize_t n = recvfrom(listener, m, sizeof m, 0, reinterpret_cast<sockaddr *>(&from), &fromLength);
    if (n != static_cast<ssize_t>(kLanGameBytes) || Get32(m) != kLanGame || from.sin_addr.s_addr != host.s_addr ||
        Get32(m + 8) == 0)
      continue;
    heard.assign(m, m + n);
  }
  if (heard.empty()) {
    std::fprintf(stderr, "lan_stranger: %s announced no game within %d s\n", argv[2], seconds);
    return 1;
  }
  std::printf("heard %s\n", argv[2]);
  std::fflush(stdout);

  // The same game renamed, then withdrawn: both in the host's name (the
  // record's game id stays the host's address), both from this address.
  std::vector<uint8_t> renamed = heard;
  uint8_t *name = renamed.data() + kRecordAt + SessionRecord::kNameAt;
  std::memset(name, 0, SessionRecord::kNameBytes);
  std::memcpy(name, kForgedName, sizeof kForgedName);
  std::vector<uint8_t> withdrawn = heard;
  Put32(withdrawn.data() + 8, 0);
  sockaddr_in lan{};
  lan.sin_family = AF_INET;
  lan.sin_port = htons(static_cast<uint16_t>(port));
  lan.sin_addr.s_addr = htonl(ClassBroadcast(ntohl(own.s_addr)));
  int sent = 0;
  for (const std::vector<uint8_t> *m : {&renamed, &withdrawn})
    if (sendto(sender, m->data(), m->size(), 0, reinterpret_cast<const sockaddr *>(&lan), sizeof lan) ==
        static_cast<ssize_t>(m->size()))
      ++sent;
  std::printf("sent %d\n", sent);
  close(sender);
  close(listener);
  return sent == 2 ? 0 : 2;
}
