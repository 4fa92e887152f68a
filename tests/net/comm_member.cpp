// One member of a players' mesh for the tests that start several: the
// program's comm layer joins the host on 127.0.0.1 and this process writes
// everything it is told, one line each, as it happens:
//
//   comm_member <port> <name> <log>
//
//   joined <id>                 the host took it
//   players <n> <ids...>        its player list changed (itself left out)
//   chat <text>                 a chat line
//   ready <id>, roster <count>  the room's control messages
//   golf <id> <sender> <value>  a golf message of its game
//   queue <id> <first> <second> an entry of the game-level queue
//   hostlink <n>                the link to the host failed or closed
//
// The host steers it by chat: "stage N" puts its comm thread in stage N;
// "send" sends every machine one message of its own (0x71C in the game
// stage, 0x719 in a clubhouse stage, with its id as parameter); "quit"
// ends it.
#include <arpa/inet.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "game/flow/golf_flow.h"
#include "game/flow/golf_sync.h"
#include "net/comm/comm_layer.h"
#include "net/comm/comm_manager.h"
#include "net/sockets/csock.h"
#include "platform/winmsg.h"
#include "support/comm_machine.h"
#include "support/golf_harness.h"
#include "sys/appstate.h"
#include "sys/message_queue.h"

namespace {

FILE *gLog = nullptr;

void Line(const char *format, ...) __attribute__((format(printf, 1, 2)));
void Line(const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(gLog, format, args);
  va_end(args);
  std::fputc('\n', gLog);
  std::fflush(gLog);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 4) return 2;
  gLog = std::fopen(argv[3], "w");
  if (!gLog) return 2;
  GolfHarness harness;
  gMessageQueue = new MessageQueue;
  gMakeNetSession = [](int) -> NetSessionBase * { return new IdleSession; };
  CSock::SetPacingForTest(false);
  if (CreateCommLayer(kConnectLanTcp) != 1) return 3;
  CommManager *comm = gCommManager;
  comm->SetLocalPlayerName(argv[2]);
  uint8_t host[16] = {2, 0};
  const uint16_t port = htons(static_cast<uint16_t>(std::atoi(argv[1])));
  const uint32_t loopback = htonl(INADDR_LOOPBACK);
  std::memcpy(host + 2, &port, 2);
  std::memcpy(host + 4, &loopback, 4);
  if (!comm->JoinHost(host)) return 4;

  bool joined = false, done = false;
  std::string players;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done && std::chrono::steady_clock::now() < until) {
    if (!joined && comm->HasJoined()) {
      joined = true;
      Line("joined %u", comm->GetLocalPlayerId());
    }
    comm->RebuildPlayerList(0);
    std::string now = std::to_string(comm->GetPlayerCount());
    for (uint32_t i = 0; i < comm->GetPlayerCount(); ++i) now += " " + std::to_string(comm->GetPlayerEntry(i)->id);
    if (now != players) {
      players = now;
      Line("players %s", players.c_str());
    }
    CommEvent e;
    while (comm->PopEvent(e)) {
      const auto *data = reinterpret_cast<const uint8_t *>(e.data);
      switch (e.code) {
        case kNetEvChat: {
          const std::string text(reinterpret_cast<const char *>(data));
          Line("chat %s", text.c_str());
          if (text == "quit") done = true;
          if (text.rfind("stage ", 0) == 0) gCommStage = static_cast<uint32_t>(std::atoi(text.c_str() + 6));
          if (text == "send") {
            const uint32_t message[2] = {gCommStage == kCommStageGame ? 0x71Cu : 0x719u, comm->GetLocalPlayerId()};
            comm->SendGameDataToAll(0, message, sizeof message);
          }
          break;
        }
        case kNetEvPlayerReady: Line("ready %u", static_cast<uint32_t>(e.data)); break;
        case kNetEvRoster: {
          uint32_t count;
          std::memcpy(&count, data + 4, 4);
          Line("roster %u", count);
          break;
        }
        case kNetEvHostLink:
          Line("hostlink %u", static_cast<uint32_t>(e.data));
          done = true;
          break;
        default: Line("event %x", e.code); break;
      }
      if (CommEventOwnsData(e.code)) FreeCommData(reinterpret_cast<void *>(e.data));
    }
    PlatMsg m{};
    while (PLAT_PeekMessage(&m, gQueueWindow, kGolfMessage, kGolfMessage, PM_REMOVE)) {
      const uint32_t id = static_cast<uint32_t>(m.wParam & 0xFFFF);
      Line("golf %x %u %ld", id, static_cast<uint32_t>((m.wParam >> 16) & 0x7FFF), static_cast<long>(m.lParam));
    }
    uintptr_t entry[4];
    while (gMessageQueue->Pop(entry))
      Line("queue %x %lu %lu", static_cast<uint32_t>(entry[2]), static_cast<unsigned long>(entry[3]),
           static_cast<unsigned long>(entry[1]));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  DestroyCommLayer();
  delete gMessageQueue;
  gMessageQueue = nullptr;
  std::fclose(gLog);
  return done ? 0 : 5;
}
