// A barrier's round trip (the leader asks, the other machine answers, the
// turn goes on) and golf messages per second through the comm layer, each
// beside the same exchange over plain sockets: the floor that TCP on
// 127.0.0.1 sets. And four machines (this process hosting, three members
// forked off it): a message sent to all with SendGameDataToAll until the
// members' golf messages answer it, paced as the game sends and unpaced,
// with the round trip's p50 and p99. And a chat line between two
// processes, typed into one's chat panel and shown in the other's, whose
// player answers at once, beside a 100-byte record echoed over a plain TCP
// socket by another process.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "game/flow/current_game.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/golf_sync.h"
#include "game/flow/player_group.h"
#include "app/program_links.h"
#include "app/winmain.h"
#include "hud/chat/chat_panel.h"
#include "hud/game_screen.h"
#include "platform/platform.h"
#include "platform/winmsg.h"
#include "support/golf_harness.h"
#include "net/comm/comm_layer.h"
#include "net/comm/comm_manager.h"
#include "net/sockets/csock.h"
#include "support/comm_machine.h"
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
// One message over plain sockets: length, code, value.
void PutFrame(uint8_t out[12], uint32_t code, uint32_t value) {
  const uint32_t words[3] = {8, code, value};
  std::memcpy(out, words, sizeof words);
}

// A game-data frame as the comm layer carries it: header (length, frame
// id 2), sender, data length, code, value, filler.
constexpr size_t kGameFrame = 8 + 12 + 8;
void PutGameFrame(uint8_t out[kGameFrame], uint32_t code, uint32_t value) {
  const uint32_t words[7] = {20, 2, 0, 8, code, value, 0};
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

// The game as the leading machine of two, hosting through the comm layer;
// a plain socket that has joined plays the other machine.
struct LeaderGame {
  GolfHarness harness;
  CommMachine comm;
  int peer = -1;
  GameModeBase *game = nullptr;
  bool ready = false;

  LeaderGame() {
    game = harness.NewGame(1, 2);
    game->gameActive = 1;
    game->SetNetworkGame(1);
    game->playerGroup->players[0]->netPlayerId = 1;
    game->playerGroup->players[1]->netPlayerId = 2;
    game->courseSelection.SetCurrentPlayerIndex(0);
    gLocalNetId = 1;
    const uint16_t port = comm.Listen();
    if (port == 0 || (peer = ConnectTo(port)) < 0) return;
    // The join request: type 17, a player with no id, a listening address.
    uint8_t join[8 + 46] = {46, 0, 0, 0, 1, 0, 0, 0, 17};
    std::memcpy(join + 8 + 14, "Peer", 4);
    join[8 + 30] = 2;
    uint8_t reply[8 + 60];
    if (!WriteAll(peer, join, sizeof join) || !ReadAll(peer, reply, sizeof reply)) return;
    if (!comm.AcceptPeers(1, 3000)) return;
    uint8_t readyMark[8 + 8];
    if (!ReadAll(peer, readyMark, sizeof readyMark)) return;
    comm.Start(CommTiming{});
    ready = true;
  }
  ~LeaderGame() {
    comm.Shutdown();
    if (peer >= 0) close(peer);
    gLocalNetId = 0;
  }
  // Dispatches golf messages until `id` comes.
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

void BM_BarrierRoundTrip_CommLayer(benchmark::State &state) {
  LeaderGame g;
  if (!g.ready) {
    state.SkipWithError("the other machine could not join");
    return;
  }
  // The other machine answers every request with the state asked for.
  std::thread other([fd = g.peer] {
    uint8_t in[kGameFrame], out[kGameFrame];
    while (ReadAll(fd, in, sizeof in)) {
      uint32_t words[7];
      std::memcpy(words, in, sizeof words);
      if (words[1] != 2 || words[4] != kGolfSyncRequest) continue;
      PutGameFrame(out, kGolfSyncAck, words[5]);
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
BENCHMARK(BM_BarrierRoundTrip_CommLayer)->UseRealTime();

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
void BM_GolfMessages_CommLayer(benchmark::State &state) {
  LeaderGame g;
  if (!g.ready) {
    state.SkipWithError("the other machine could not join");
    return;
  }
  std::vector<uint8_t> burst(kGameFrame * kBurst);
  for (int i = 0; i < kBurst; ++i)
    PutGameFrame(burst.data() + kGameFrame * i, kGolfSetWindDirection, static_cast<uint32_t>(i));
  for (auto _ : state) {
    std::thread other([&] { WriteAll(g.peer, burst.data(), burst.size()); });
    PlatMsg m{};
    for (int taken = 0; taken < kBurst;)
      if (PLAT_PeekMessage(&m, gQueueWindow, kGolfMessage, kGolfMessage, PM_REMOVE)) ++taken;
    other.join();
  }
  state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_GolfMessages_CommLayer)->UseRealTime();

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

// ---- four machines ------------------------------------------------------------------------------

constexpr int kMembers = 3;
constexpr uint32_t kAsk = 0x729, kAnswer = 0x72A;  // golf messages that carry their parameter

// A member, forked before the host makes anything: joins, then answers
// every ask with its number until the host goes.
[[noreturn]] void RunMember(uint16_t port, bool paced) {
  {
    GolfHarness harness;
    // A paced send's turn comes on the clock: the real one here, not the
    // harness's, which stands still between a test's steps.
    PLAT_SetTestClock(nullptr);
    CommMachine member;
    if (!member.Join(port, 5000)) _exit(3);
    CSock::SetPacingForTest(paced);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    PlatMsg m{};
    for (bool on = true; on && std::chrono::steady_clock::now() < until;) {
      if (!PLAT_PeekMessage(&m, gQueueWindow, kGolfMessage, kGolfMessage, PM_REMOVE)) {
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        continue;
      }
      const uint32_t id = m.wParam & 0xFFFF, sender = (m.wParam >> 16) & 0x7FFF;
      if (id == kAsk && sender == 1) gCommManager->PostGameMessage(1, kAnswer, static_cast<uint32_t>(m.lParam));
      if (id == kGolfPlayerDropped && m.lParam == 1) on = false;
    }
    member.Shutdown();
  }
  _exit(0);
}

// The host sends one message to all; the round is over when every member's
// answer has come back as a golf message.
void FourMachines(benchmark::State &state, bool paced) {
  // The members are forked while this process runs no thread of the comm
  // layer; the listener is made after, so its port goes through a pipe.
  int ports[2];
  if (pipe(ports) != 0) {
    state.SkipWithError("no pipe");
    return;
  }
  std::vector<pid_t> members;
  for (int i = 0; i < kMembers; ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      uint16_t port = 0;
      if (read(ports[0], &port, sizeof port) != sizeof port) _exit(2);
      RunMember(port, paced);
    }
    members.push_back(pid);
  }
  auto reap = [&members] {
    for (pid_t pid : members) {
      int status = 0;
      for (int i = 0; i < 500 && waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
      }
    }
  };
  {
    GolfHarness harness;
    PLAT_SetTestClock(nullptr);  // the real clock, as the members keep
    CommMachine host;
    const uint16_t port = host.Listen();
    for (int i = 0; i < kMembers; ++i)
      if (write(ports[1], &port, sizeof port) != static_cast<ssize_t>(sizeof port)) break;
    if (port == 0 || !host.AcceptPeers(kMembers, 10000)) {
      state.SkipWithError("the members could not join");
      host.Shutdown();
      reap();
      return;
    }
    // The mesh made: every member connected to every other.
    bool meshed = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!meshed && std::chrono::steady_clock::now() < until) {
      CommEvent e;
      while (gCommManager->PopEvent(e)) {
        meshed = meshed || e.code == kNetEvMeshComplete;
        if (CommEventOwnsData(e.code)) FreeCommData(reinterpret_cast<void *>(e.data));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!meshed) {
      state.SkipWithError("the mesh was not made");
      host.Shutdown();
      reap();
      return;
    }
    CSock::SetPacingForTest(paced);
    std::vector<double> rounds;
    uint32_t seq = 0;
    PlatMsg m{};
    for (auto _ : state) {
      ++seq;
      const auto start = std::chrono::steady_clock::now();
      const uint32_t ask[2] = {kAsk, seq};
      gCommManager->SendGameDataToAll(0, ask, sizeof ask);
      for (int answers = 0; answers < kMembers;) {
        if (!PLAT_PeekMessage(&m, gQueueWindow, kGolfMessage, kGolfMessage, PM_REMOVE)) {
          std::this_thread::sleep_for(std::chrono::microseconds(20));
          continue;
        }
        if ((m.wParam & 0xFFFF) == kAnswer && static_cast<uint32_t>(m.lParam) == seq) ++answers;
      }
      rounds.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(rounds.begin(), rounds.end());
    if (!rounds.empty()) {
      state.counters["p50_us"] = rounds[rounds.size() / 2];
      state.counters["p99_us"] = rounds[std::min(rounds.size() - 1, rounds.size() * 99 / 100)];
    }
    // Each round: the message to three members and their three answers.
    state.SetItemsProcessed(state.iterations() * 2 * kMembers);
    CSock::SetPacingForTest(false);
    host.Shutdown();
  }
  reap();
  close(ports[0]);
  close(ports[1]);
}

void BM_SendGameDataToAll_FourMachines_Unpaced(benchmark::State &state) { FourMachines(state, false); }
BENCHMARK(BM_SendGameDataToAll_FourMachines_Unpaced)->UseRealTime()->Iterations(2000);
// Paced as the game sends: at most one send a connection every 500 ms.
void BM_SendGameDataToAll_FourMachines_Paced(benchmark::State &state) { FourMachines(state, true); }
BENCHMARK(BM_SendGameDataToAll_FourMachines_Paced)->UseRealTime()->Iterations(4);

// ---- chat between two processes ---------------------------------------------------------------------

// One machine of a chat: a network game of two (this machine's player
// seat `local`), the program's chat sends and its answer to the flow's chat
// call, and a chat panel (no fonts are loaded: its lines are kept, not
// drawn).
struct ChatMachine {
  GolfHarness harness;
  CommMachine comm;
  GameModeBase *game = nullptr;
  MessagePanel *panel = nullptr;

  void Seat(int local) {
    game = harness.NewGame(1, 2);
    game->gameActive = 1;
    game->SetNetworkGame(1);
    game->localPlayer = static_cast<uint16_t>(local);
    const char *names[] = {"Ann", "Bo"};
    for (int i = 0; i < 2; ++i) {
      GolfPlayer *p = game->playerGroup->players[i];
      p->netPlayerId = static_cast<uint32_t>(i + 1);
      std::snprintf(p->record.netName, sizeof p->record.netName, "%s", names[i]);
    }
    const GolfFlowService harnessService = gGolfFlowService;
    InstallGolfFlowCalls();
    harness.forward = gGolfFlowService;
    gGolfFlowService = harnessService;
    harness.forwarded = {FlowCall::kAddChatLine};
    InstallShotClockAndChat();
    gChatLinesShown = 1;
    panel = static_cast<MessagePanel *>(MakeChatPanel());
  }
  ~ChatMachine() {
    delete panel;
    gChatLinesShown = 0;
    comm.Shutdown();
  }
  void Say(const char *text) {
    panel->OnKeyDown(kUiKeyEnter);
    for (const char *k = text; *k; ++k) panel->OnKeyDown(static_cast<uint8_t>(*k));
    panel->OnKeyDown(kUiKeyEnter);
  }
  // Runs golf messages until the panel's newest line is `line`; false when
  // `stop` says so first.
  bool AwaitLine(const std::string &line, const std::function<bool()> &stop) {
    PlatMsg m{};
    for (;;) {
      if (panel->lineCount > 0 && line == panel->lines[panel->lineCount - 1]) return true;
      if (stop && stop()) return false;
      if (!PLAT_PeekMessage(&m, gQueueWindow, kGolfMessage, kGolfMessage, PM_REMOVE)) {
        std::this_thread::sleep_for(std::chrono::microseconds(20));
        continue;
      }
      PLAT_DispatchMessage(&m);
    }
  }
};

// The other player: answers each line of the first with "ok" and its number.
[[noreturn]] void RunChatPartner(uint16_t port) {
  {
    ChatMachine bo;
    if (!bo.comm.Join(port, 5000)) _exit(3);
    bo.comm.Start(CommTiming{});
    bo.Seat(1);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    PlatMsg m{};
    int last = 0;
    while (std::chrono::steady_clock::now() < until && gCommManager) {
      if (!PLAT_PeekMessage(&m, gQueueWindow, kGolfMessage, kGolfMessage, PM_REMOVE)) {
        std::this_thread::sleep_for(std::chrono::microseconds(20));
        continue;
      }
      const uint32_t id = m.wParam & 0xFFFF;
      if (id == kGolfPlayerDropped || id == kGolfConnectionLost) break;
      PLAT_DispatchMessage(&m);
      int n = 0;
      if (bo.panel->lineCount > 0 && std::sscanf(bo.panel->lines[bo.panel->lineCount - 1], "Ann: hi %d", &n) == 1 &&
          n != last) {
        last = n;
        bo.Say(("ok " + std::to_string(n)).c_str());
      }
    }
  }
  _exit(0);
}

void Reap(pid_t pid) {
  int status = 0;
  for (int i = 0; i < 500 && waitpid(pid, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
}

// A line typed and sent with Enter on this machine until the other
// player's answer stands in this machine's panel: two chat lines between
// processes, each through the comm layer, the golf flow and the panel.
void BM_ChatLineRoundTrip_TwoProcesses(benchmark::State &state) {
  int ports[2];
  if (pipe(ports) != 0) {
    state.SkipWithError("no pipe");
    return;
  }
  const pid_t partner = fork();
  if (partner == 0) {
    uint16_t port = 0;
    if (read(ports[0], &port, sizeof port) != sizeof port) _exit(2);
    RunChatPartner(port);
  }
  {
    ChatMachine ann;
    const uint16_t port = ann.comm.Listen();
    if (write(ports[1], &port, sizeof port) != static_cast<ssize_t>(sizeof port) || port == 0 ||
        !ann.comm.AcceptPeers(1, 10000)) {
      state.SkipWithError("the other machine could not join");
    } else {
      ann.comm.Start(CommTiming{});
      ann.Seat(0);
      std::vector<double> rounds;
      int seq = 0;
      const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      auto late = [limit] { return std::chrono::steady_clock::now() > limit; };
      for (auto _ : state) {
        ++seq;
        const auto start = std::chrono::steady_clock::now();
        ann.Say(("hi " + std::to_string(seq)).c_str());
        if (!ann.AwaitLine("Bo: ok " + std::to_string(seq), late)) {
          state.SkipWithError("no answer");
          break;
        }
        rounds.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
      }
      std::sort(rounds.begin(), rounds.end());
      if (!rounds.empty()) {
        state.counters["p50_us"] = rounds[rounds.size() / 2];
        state.counters["p99_us"] = rounds[std::min(rounds.size() - 1, rounds.size() * 99 / 100)];
      }
    }
  }
  Reap(partner);
  close(ports[0]);
  close(ports[1]);
}
BENCHMARK(BM_ChatLineRoundTrip_TwoProcesses)->UseRealTime()->Iterations(500);

// The floor: a chat record's 100 bytes to another process and back over a
// plain TCP socket.
void BM_ChatRecordEcho_PlainSocketsTwoProcesses(benchmark::State &state) {
  int a = -1, b = -1;
  TcpPair(a, b);
  if (a < 0 || b < 0) {
    state.SkipWithError("no socket pair");
    return;
  }
  const pid_t echo = fork();
  if (echo == 0) {
    close(a);
    uint8_t in[kChatRecordBytes];
    while (ReadAll(b, in, sizeof in))
      if (!WriteAll(b, in, sizeof in)) break;
    _exit(0);
  }
  close(b);
  uint8_t record[kChatRecordBytes];
  BuildChatRecord("hi", "Ann", record);
  std::vector<double> rounds;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!WriteAll(a, record, sizeof record) || !ReadAll(a, record, sizeof record)) {
      state.SkipWithError("the echo stopped");
      break;
    }
    rounds.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(rounds.begin(), rounds.end());
  if (!rounds.empty()) {
    state.counters["p50_us"] = rounds[rounds.size() / 2];
    state.counters["p99_us"] = rounds[std::min(rounds.size() - 1, rounds.size() * 99 / 100)];
  }
  shutdown(a, SHUT_RDWR);
  close(a);
  Reap(echo);
}
BENCHMARK(BM_ChatRecordEcho_PlainSocketsTwoProcesses)->UseRealTime()->Iterations(500);

}  // namespace
