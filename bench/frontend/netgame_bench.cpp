// Hosting and joining a network game over the LAN on loopback, each from
// the lobby in the first course's room up to its clubhouse on the page:
// the lobby's settings hosted (the game made for the net mode, its record,
// the listener, the announcement, the host clubhouse) and a listed game
// joined (the announcement, the join and the host's acceptance, arriving
// from a host in a process of its own, the guest clubhouse). Beside them the
// send pacing every socket keeps, measured on the real clock: the next
// frame on a paced connection leaves 500 ms after the one before. Both must
// stay far below one paced send.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "course/course_catalogue.h"
#include "frontend/clubhouse/clubhouse_screen.h"
#include "frontend/lobby/net_lobby_screen.h"
#include "frontend/netgame/net_game.h"
#include "game/online/net_records.h"
#include "menu_bench.h"
#include "net/comm/comm_layer.h"
#include "net/comm/comm_manager.h"
#include "net/session/net_session.h"
#include "net/sockets/csock.h"
#include "sys/datafolders.h"
#include "sys/registry_key.h"
#include "ui/screen_manager.h"

namespace {

constexpr uint32_t kHostedGameId = 5;

// The lobby's table: the one game the host process announced.
struct TableSession : NetSessionBase {
  int Init() override { return 1; }
  void Shutdown() override {}
  void EnterLobby(const LobbyBlock &) override {}
  void RefreshLobby(const LobbyBlock &) override {}
  void HostGame(const SessionRecord &) override {}
  void StopHosting() override {}
  void AddGamePlayer(const PlayerInfo &) override {}
  void RemoveGamePlayer(const PlayerInfo &) override {}
  void SendLobbyChat(const char *) override {}
  void LeaveLobby() override {}
  void Login(const SessionRecord &, const char *, const char *, const char *) override {}
};

void SetLanAddress(const char *address) {
  RegistryKey key("Network", 1);
  key.SetString("LanAddress", address);
  key.Close();
}

// A host in a process of its own: the program's comm layer listening on
// 127.0.0.2, taking every join until the benchmark ends.
struct HostProcess {
  pid_t pid = -1;
  uint8_t address[16] = {};
  int stop = -1;
  bool Start() {
    int out[2], in[2];
    if (pipe(out) != 0 || pipe(in) != 0) return false;
    pid = fork();
    if (pid == 0) {
      close(out[0]);
      close(in[1]);
      SetLanAddress("127.0.0.2");
      uint8_t a[16] = {};
      if (!CreateCommLayer(kConnectLanTcp) || !gCommManager || !gCommManager->OpenListener(a)) _exit(2);
      if (write(out[1], a, sizeof a) != static_cast<ssize_t>(sizeof a)) _exit(3);
      char c;
      while (read(in[0], &c, 1) > 0) {
      }
      _exit(0);
    }
    close(out[1]);
    close(in[0]);
    stop = in[1];
    const bool got = read(out[0], address, sizeof address) == static_cast<ssize_t>(sizeof address);
    close(out[0]);
    // The listener takes any address; the announcement names the host's
    // own, as the LAN session fills it in from where it came.
    const uint8_t own[4] = {127, 0, 0, 2};
    std::memcpy(address + 4, own, sizeof own);
    return got;
  }
  ~HostProcess() {
    if (stop >= 0) close(stop);
    if (pid > 0) {
      for (int i = 0; i < 200 && waitpid(pid, nullptr, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (waitpid(pid, nullptr, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
  }
};

NetSessionBase *gLanSession = nullptr;

// This machine at 127.0.0.3: the comm layer, the table in place of the LAN
// session, the lobby in the first course's room. False when it cannot be.
bool IntoTheLobby() {
  if (!gCommManager) {
    SetLanAddress("127.0.0.3");
    if (!CreateCommLayer(kConnectLanTcp) || !gCommManager) return false;
    gLanSession = gNetSession;
    gNetSession = new TableSession;
  }
  gCommManager->Close();
  UiScreen *previous = gCurrentScreen;
  gCurrentScreen = nullptr;
  delete previous;
  gLobbyLeavingToGolfers = 1;
  gLobbyFirstEntry = 1;
  gLobbyHelpPending = 0;
  OpenNetLobby(nullptr);
  if (gLobbyCourseList && gLobbyCourseList->FindItem(1)) gLobbyCourseList->FindItem(1)->Select();
  return gNetLobbyScreen && !IsInMainLobby();
}

bool SetUp(benchmark::State &state) {
  if (!benchsupport::StartMenus(state)) return false;
  static const bool once = [] {
    SetUpDataFolders();
    AllocCourseCatalogue();
    BuildCourseCatalogue();
    NetGameServices s;
    s.openHostClubhouse = [](int32_t) { OpenHostClubhouse(); };
    s.openGuestClubhouse = [](int32_t) { OpenGuestClubhouse(); };
    SetNetGameServices(&s);
    std::snprintf(gNetPlayerName, sizeof gNetPlayerName, "%s", "Ann");
    std::snprintf(gNetGolferName, sizeof gNetGolferName, "%s", "Ann");
    CSock::SetPacingForTest(false);
    return true;
  }();
  return once;
}

void Leave() {
  UiScreen *previous = gCurrentScreen;
  gCurrentScreen = nullptr;
  delete previous;
  if (gCommManager) gCommManager->Close();
  if (gNetSession && gLanSession) {
    delete gNetSession;
    gNetSession = gLanSession;
    gLanSession = nullptr;
  }
  DestroyCommLayer();
}

void BM_CreateToHostClubhouse(benchmark::State &state) {
  if (!SetUp(state)) return;
  for (auto _ : state) {
    state.PauseTiming();
    const bool ready = IntoTheLobby();
    if (ready) {
      NetLobbyScreen &lobby = *gNetLobbyScreen;
      std::snprintf(lobby.gameName_, sizeof lobby.gameName_, "%s", "Harbour Cup");
      lobby.netMode_ = 10;
      lobby.shotClockIndex_ = 11;
      lobby.weather_ = EncodeWeather(2);
    }
    state.ResumeTiming();
    if (!ready) {
      state.SkipWithError("the lobby could not be set up in a course room");
      break;
    }
    HostNetGame(gNetLobbyScreen);
    if (!dynamic_cast<HostClubhouse *>(gCurrentScreen)) {
      state.SkipWithError("hosting did not end in the host clubhouse");
      break;
    }
  }
  Leave();
}
BENCHMARK(BM_CreateToHostClubhouse)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JoinToGuestClubhouse(benchmark::State &state) {
  if (!SetUp(state)) return;
  HostProcess host;
  if (!host.Start()) {
    state.SkipWithError("the host process could not listen");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    const bool ready = IntoTheLobby();
    if (ready) {
      SessionRecord r{};
      WirePut32(r.bytes + SessionRecord::kGameIdAt, kHostedGameId);
      WireText(r.bytes + SessionRecord::kNameAt, SessionRecord::kNameBytes, "Harbour Cup");
      WirePut16(r.bytes + SessionRecord::kGameTypeAt, 10);
      WirePut32(r.bytes + SessionRecord::kWeatherAt, 0x222222);
      std::memcpy(r.bytes + SessionRecord::kAddressAt, host.address, sizeof host.address);
      gNetSession->ClearRecords();
      gNetSession->AddRecord(r);
    }
    state.ResumeTiming();
    if (!ready) {
      state.SkipWithError("the lobby could not be set up in a course room");
      break;
    }
    JoinNetGame(kHostedGameId);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (gCommManager && !gCommManager->HasJoined() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    if (!gCommManager || !gCommManager->HasJoined() || !dynamic_cast<GuestClubhouse *>(gCurrentScreen)) {
      state.SkipWithError("the join was not taken into the guest clubhouse");
      break;
    }
  }
  Leave();
}
BENCHMARK(BM_JoinToGuestClubhouse)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: the next frame on a paced connection to the host, on the real
// clock: it leaves 500 ms after the one before.
void BM_PacedSendOfOneFrame(benchmark::State &state) {
  if (!SetUp(state)) return;
  HostProcess host;
  if (!host.Start() || !IntoTheLobby()) {
    state.SkipWithError("no connection to a host process");
    Leave();
    return;
  }
  // The real clock while the pacing is measured; a test clock again after.
  static PlatTestClock real;
  real.now = [] {
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
  };
  real.sleep = [](uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  PLAT_SetTestClock(&real);
  gCommManager->JoinHost(host.address);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!gCommManager->HasJoined() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::microseconds(20));
  if (!gCommManager->HasJoined()) {
    state.SkipWithError("the join was not taken");
  } else {
    CSock::SetPacingForTest(true);
    gCommManager->SendChat("a");
    for (auto _ : state) gCommManager->SendChat("b");
    CSock::SetPacingForTest(false);
  }
  Leave();
  static uint32_t now = 1000;
  static PlatTestClock test;
  test.now = [] { return now; };
  test.sleep = [](uint32_t ms) { now += ms; };
  PLAT_SetTestClock(&test);
}
BENCHMARK(BM_PacedSendOfOneFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
