// The sessions' figures: how long eight copies of the game on one host
// (127.0.0.2 ... 127.0.0.9, sends paced as the game paces them) take until
// each lists the seven others' games, beside the paced sends that takes at
// the least (a query, then the announcement half a second later); and the
// lobby messages a second one client gets through the game-server stand-in
// (a chat line out, the room's copy back, unpaced), beside the same frames
// echoed over plain loopback sockets.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/comm.h"
#include "net/session/internet_session.h"
#include "net/session/lan_session.h"
#include "net/session/session_events.h"
#include "net/sockets/socket_window.h"
#include "plain_sockets.h"
#include "standin/game_server.h"
#include "sys/jw/jw_mem.h"
#include "sys/registry_key.h"

namespace {

constexpr int kCopies = 8;
constexpr uint8_t kKey = 0x6B;

void SetOwnAddress(const char *address) {
  RegistryKey key("Network", 1);
  key.SetString("LanAddress", address);
  key.Close();
}

void DropEvents() { ClearSessionEvents(); }

void BM_LanCopiesListEachOther_8(benchmark::State &state) {
  if (CreateSocketWindow() != 1) return state.SkipWithError("no notification thread");
  LanTcpSession::SetPortForTest(static_cast<uint16_t>(30000 + getpid() % 9000));
  LobbyBlock lobby{};
  std::memset(lobby.bytes + LobbyBlock::kCourseKeyAt, kKey, LobbyBlock::kCourseKeyBytes);
  for (auto _ : state) {
    std::vector<std::unique_ptr<LanTcpSession>> copies;
    for (int i = 0; i < kCopies; ++i) {
      const std::string address = "127.0.0." + std::to_string(2 + i);
      SetOwnAddress(address.c_str());
      auto s = std::make_unique<LanTcpSession>();
      if (!s->Init()) return state.SkipWithError("a copy could not open the LAN");
      copies.push_back(std::move(s));
    }
    const auto start = std::chrono::steady_clock::now();
    // Every copy looks at the room and hosts a game in it, side by side as
    // eight machines would.
    std::vector<std::thread> players;
    for (auto &s : copies)
      players.emplace_back([&s, &lobby] {
        SessionRecord game{};
        std::memset(game.bytes + SessionRecord::kCourseKeyAt, kKey, SessionRecord::kCourseKeyBytes);
        s->RefreshLobby(lobby);
        s->HostGame(game);
      });
    bool listed = false;
    while (!listed && std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
      listed = true;
      for (auto &s : copies) listed = listed && s->GetRecordCount() >= kCopies - 1;
      if (!listed) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      DropEvents();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (auto &t : players) t.join();
    for (auto &s : copies) s->Shutdown();
    copies.clear();
    DropEvents();
    if (!listed) return state.SkipWithError("the copies did not all list each other");
    state.SetIterationTime(seconds);
  }
  SetOwnAddress("");
  LanTcpSession::SetPortForTest(0);
  StopSocketWindow();
}
BENCHMARK(BM_LanCopiesListEachOther_8)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor: the two paced sends of one copy (query, then announcement)
// over one socket.
void BM_LanCopiesListEachOther_PacedSends(benchmark::State &state) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(9);  // discard
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  uint8_t datagram[kLanGameBytes] = {};
  for (auto _ : state) {
    sendto(fd, datagram, kLanQueryBytes, 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
    std::this_thread::sleep_for(std::chrono::milliseconds(CSock::kPaceMs));
    sendto(fd, datagram, kLanGameBytes, 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
  }
  close(fd);
}
BENCHMARK(BM_LanCopiesListEachOther_PacedSends)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

constexpr int kLobbyBurst = 500;

void BM_LobbyMessages_GameServer(benchmark::State &state) {
  if (CreateSocketWindow() != 1) return state.SkipWithError("no notification thread");
  CSock::SetPacingForTest(false);
  gameserver::GameServer server;
  SetGameServerHost(0, server.HostText().c_str());
  LobbyBlock lobby{};
  std::memset(lobby.bytes + LobbyBlock::kCourseKeyAt, kKey, LobbyBlock::kCourseKeyBytes);
  auto s = std::make_unique<InternetSession>();
  if (!s->Init()) return state.SkipWithError("no connection to the stand-in");
  // The lobby is entered once the connection is up (a refresh asked
  // earlier waits for it; an entry does not).
  if (!server.WaitFor(kLobbyHello)) return state.SkipWithError("the stand-in never heard the hello");
  s->EnterLobby(lobby);
  if (!server.WaitFor(kLobbyEnter)) return state.SkipWithError("the stand-in never saw the lobby");
  DropEvents();
  for (auto _ : state) {
    int got = 0;
    for (int i = 0; i < kLobbyBurst; ++i) {
      s->SendLobbyChat("Nice shot!");
      // The room's copy of each line before the next goes out.
      SessionEvent e{};
      const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!PopSessionEvent(e)) {
        if (std::chrono::steady_clock::now() > limit) return state.SkipWithError("a chat line never came back");
      }
      if (SessionEventHasBlock(e.code)) FreeSessionData(reinterpret_cast<void *>(e.data));
      got += e.code == kNetEvLobbyChat;
    }
    benchmark::DoNotOptimize(got);
  }
  state.SetItemsProcessed(state.iterations() * kLobbyBurst);
  s.reset();
  SetGameServerHost(1, nullptr);
  StopSocketWindow();
  CSock::SetPacingForTest(true);
}
BENCHMARK(BM_LobbyMessages_GameServer)->UseRealTime();

using benchsupport::ReadAll;
using benchsupport::WriteAll;

// The floor: the same 18-byte chat frames echoed over plain TCP sockets.
void BM_LobbyMessages_PlainSockets(benchmark::State &state) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof at;
  if (bind(listener, reinterpret_cast<sockaddr *>(&at), sizeof at) != 0 || listen(listener, 1) != 0)
    return state.SkipWithError("no listener");
  getsockname(listener, reinterpret_cast<sockaddr *>(&at), &n);
  const int a = socket(AF_INET, SOCK_STREAM, 0);
  if (connect(a, reinterpret_cast<sockaddr *>(&at), sizeof at) != 0) return state.SkipWithError("no connection");
  const int b = accept(listener, nullptr, nullptr);
  std::thread echo([b] {
    uint8_t frame[8 + 18];
    while (ReadAll(b, frame, sizeof frame))
      if (!WriteAll(b, frame, sizeof frame)) return;
  });
  uint8_t frame[8 + 18] = {18};
  for (auto _ : state)
    for (int i = 0; i < kLobbyBurst; ++i) {
      WriteAll(a, frame, sizeof frame);
      ReadAll(a, frame, sizeof frame);
    }
  state.SetItemsProcessed(state.iterations() * kLobbyBurst);
  shutdown(a, SHUT_RDWR);
  echo.join();
  close(a);
  close(b);
  close(listener);
}
BENCHMARK(BM_LobbyMessages_PlainSockets)->UseRealTime();

}  // namespace
