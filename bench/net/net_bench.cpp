// A barrier's round trip (the leader asks, the other machine answers, the
// turn goes on) and golf messages per second through the loopback comm
// layer, each beside the same exchange over plain sockets: the floor that
// TCP on 127.0.0.1 sets.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "game/flow/current_game.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/golf_sync.h"
#include "game/flow/player_group.h"
#include "platform/winmsg.h"
#include "support/golf_harness.h"
#include "support/loopback_comm.h"
#include "sys/appstate.h"
#include "sys/jw/jw_mem.h"

namespace {

bool ReadAll(int fd, uint8_t *p, size_t n) {
  while (n > 0) {
    const ssize_t got = recv(fd, p, n, 0);
    if (got <= 0) return false;
    p += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}
bool WriteAll(int fd, const uint8_t *p, size_t n) {
  while (n > 0) {
    const ssize_t sent = send(fd, p, n, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    p += sent;
    n -= static_cast<size_t>(sent);
  }
  return true;
}
// One frame as the loopback layer writes it: length, code, value.
void PutFrame(uint8_t out[12], uint32_t code, uint32_t value) {
  const uint32_t words[3] = {8, code, value};
  std::memcpy(out, words, sizeof words);
}

int ConnectTo(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) return -1;
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

// A connected pair of TCP sockets on 127.0.0.1.
void TcpPair(int &a, int &b) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
  listen(listener, 1);
  getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len);
  a = ConnectTo(ntohs(addr.sin_port));
  b = accept(listener, nullptr, nullptr);
  const int one = 1;
  setsockopt(b, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  close(listener);
}

// The game as the leading machine of two, linked to a socket that plays
// the other machine.
struct LeaderGame {
  GolfHarness harness;
  LoopbackComm comm;
  int peer = -1;
  GameModeBase *game = nullptr;

  LeaderGame() {
    game = harness.NewGame(1, 2);
    game->gameActive = 1;
    game->SetNetworkGame(1);
    game->playerGroup->players[0]->netPlayerId = 1;
    game->playerGroup->players[1]->netPlayerId = 2;
    game->courseSelection.SetCurrentPlayerIndex(0);
    gLocalNetId = 1;
    peer = ConnectTo(comm.Listen());
    comm.AcceptPeers(1, 3000);
    uint8_t hello[8];
    ReadAll(peer, hello, sizeof hello);
    comm.Start(LoopbackTiming{});
  }
  ~LeaderGame() {
    comm.Shutdown();
    close(peer);
    gLocalNetId = 0;
  }
  // Dispatches golf messages until `id` comes; false when the peer is gone.
  bool RunUntil(uint32_t id) {
    PlatMsg m{};
    for (;;) {
      if (!PLAT_PeekMessage(&m, gQueueWindow, kGolfMessage, kGolfMessage, PM_REMOVE)) {
        std::this_thread::yield();
        continue;
      }
      if ((m.wParam & 0xFFFFu) == id) return true;
      PLAT_DispatchMessage(&m);
    }
  }
};

void BM_BarrierRoundTrip_Loopback(benchmark::State &state) {
  LeaderGame g;
  // The other machine answers every request with the state asked for.
  std::thread other([fd = g.peer] {
    uint8_t in[12], out[12];
    while (ReadAll(fd, in, sizeof in)) {
      uint32_t words[3];
      std::memcpy(words, in, sizeof words);
      if (words[1] != kGolfSyncRequest) continue;
      PutFrame(out, kGolfSyncAck, words[2]);
      if (!WriteAll(fd, out, sizeof out)) return;
    }
  });
  for (auto _ : state) {
    gGolfState = kGolfTurnSync;
    g.game->OpenBarrier(kGolfTurnSync);
    g.RunUntil(kGolfTurnReady);
  }
  shutdown(g.peer, SHUT_RDWR);
  g.comm.Shutdown();
  other.join();
}
BENCHMARK(BM_BarrierRoundTrip_Loopback)->UseRealTime();

// The floor: one 12-byte request and its answer over plain TCP sockets.
void BM_BarrierRoundTrip_PlainSockets(benchmark::State &state) {
  int a = -1, b = -1;
  TcpPair(a, b);
  std::thread other([b] {
    uint8_t in[12];
    while (ReadAll(b, in, sizeof in))
      if (!WriteAll(b, in, sizeof in)) return;
  });
  uint8_t frame[12];
  PutFrame(frame, kGolfSyncRequest, kGolfTurnSync);
  for (auto _ : state) {
    WriteAll(a, frame, sizeof frame);
    ReadAll(a, frame, sizeof frame);
  }
  shutdown(a, SHUT_RDWR);
  other.join();
  close(a);
  close(b);
}
BENCHMARK(BM_BarrierRoundTrip_PlainSockets)->UseRealTime();

constexpr int kBurst = 2000;

// Golf messages from the other machine taken off the game's queue.
void BM_GolfMessages_Loopback(benchmark::State &state) {
  LeaderGame g;
  std::vector<uint8_t> burst(12 * kBurst);
  for (int i = 0; i < kBurst; ++i) PutFrame(burst.data() + 12 * i, kGolfSetWindDirection, static_cast<uint32_t>(i));
  for (auto _ : state) {
    std::thread other([&] { WriteAll(g.peer, burst.data(), burst.size()); });
    PlatMsg m{};
    for (int taken = 0; taken < kBurst;)
      if (PLAT_PeekMessage(&m, gQueueWindow, kGolfMessage, kGolfMessage, PM_REMOVE)) ++taken;
    other.join();
  }
  state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_GolfMessages_Loopback)->UseRealTime();

// The floor: the same frames read and parsed off a plain socket.
void BM_GolfMessages_PlainSockets(benchmark::State &state) {
  int a = -1, b = -1;
  TcpPair(a, b);
  std::vector<uint8_t> burst(12 * kBurst);
  for (int i = 0; i < kBurst; ++i) PutFrame(burst.data() + 12 * i, kGolfSetWindDirection, static_cast<uint32_t>(i));
  for (auto _ : state) {
    std::thread other([&] { WriteAll(a, burst.data(), burst.size()); });
    uint8_t frame[12];
    uint32_t sum = 0;
    for (int i = 0; i < kBurst && ReadAll(b, frame, sizeof frame); ++i) sum += frame[8];
    benchmark::DoNotOptimize(sum);
    other.join();
  }
  state.SetItemsProcessed(state.iterations() * kBurst);
  close(a);
  close(b);
}
BENCHMARK(BM_GolfMessages_PlainSockets)->UseRealTime();

}  // namespace
