// libFuzzer target: what a session takes from the network. The first byte
// chooses the reader: even, a LAN datagram (of the input's length, from
// another copy, to a copy in the lobby view of key 0x5A...); odd, a game
// server message. Every event handed on must be whole: its block readable
// to its end, a text ending within it.
#include <arpa/inet.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "net/session/internet_session.h"
#include "net/session/lan_session.h"
#include "net/session/session_events.h"
#include "sys/jw/jw_mem.h"

namespace {

void CheckEvents() {
  SessionEvent e{};
  while (PopSessionEvent(e)) {
    if (!SessionEventHasBlock(e.code)) continue;
    auto *block = reinterpret_cast<const uint8_t *>(e.data);
    const uint32_t length = JW_MemGetPtrSize(block);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < length; ++i) sum += block[i];
    asm volatile("" : : "r"(sum));
    const bool text = e.code == kNetEvLobbyChat || e.code == kNetEvServerNotice || e.code == kNetEvLoginText;
    if (text && (length == 0 || block[length - 1] != 0)) __builtin_trap();
    FreeSessionData(const_cast<uint8_t *>(block));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  const bool lan = (data[0] & 1) == 0;
  ++data;
  --size;
  // A reconnect request would open a connection: not a reader's matter.
  if (!lan && size >= 4 && data[0] == kServerReconnect && !data[1] && !data[2] && !data[3]) return 0;
  void *block = JW_MemAllocPtr(static_cast<uint32_t>(size ? size : 1), 0);
  if (size) std::memcpy(block, data, size);
  if (lan) {
    static auto *copy = [] {
      auto *s = new LanTcpSession();
      LobbyBlock view{};
      std::memset(view.bytes + LobbyBlock::kCourseKeyAt, 0x5A, LobbyBlock::kCourseKeyBytes);
      s->EnterLobby(view);
      return s;
    }();
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = inet_addr("10.1.2.3");
    copy->TakeDatagram(block, static_cast<uint32_t>(size), ntohl(from.sin_addr.s_addr), from);
    if (copy->GetRecordCount() >= kMaxSessionRecords) copy->ClearRecords();
  } else {
    static auto *server = new InternetSession();
    if (size == 0) {
      JW_MemFreePtr(block);
      return 0;
    }
    server->OnMessage(StreamSocket::kFrameLobby, block);
    if (server->GetRecordCount() >= kMaxSessionRecords) server->ClearRecords();
  }
  CheckEvents();
  return 0;
}
