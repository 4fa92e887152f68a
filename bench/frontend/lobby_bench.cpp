// The lobby's games list rebuilt from a table of 500 game records in 50
// groups (copied, sorted by name and laid out as rows; it must fit a 60 Hz
// frame of 16.7 ms) beside qsort and memcpy of the same 377,000 bytes; and
// 1,000 presence events drained as the lobby drains them, one a frame
// (1,000 frames: 16.7 s at 60 Hz), beside the bare allocation and release
// of their blocks.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "course/course_catalogue.h"
#include "frontend/lobby/net_lobby_screen.h"
#include "menu_bench.h"
#include "net/comm/comm_layer.h"
#include "net/session/net_session.h"
#include "sys/datafolders.h"
#include "ui/screen_manager.h"

namespace {

constexpr uint32_t kGroups = 50, kRecords = 500;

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

// 50 groups, each with 9 games, the groups' and games' names scrambled.
void FillTable(NetSessionBase &session) {
  session.ClearRecords();
  uint32_t seed = 12345;
  auto name = [&seed](const char *kind, uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return std::string(1, static_cast<char>('A' + (seed >> 16) % 26)) + kind + std::to_string(n);
  };
  for (uint32_t g = 1; g <= kGroups; ++g) {
    SessionRecord r{};
    WirePut32(r.bytes + SessionRecord::kGroupIdAt, 1000 + g);
    WireText(r.bytes + SessionRecord::kNameAt, SessionRecord::kNameBytes, name(" cup ", g).c_str());
    session.AddRecord(r);
  }
  for (uint32_t i = 0; session.GetRecordCount() < kRecords; ++i) {
    SessionRecord r{};
    WirePut32(r.bytes + SessionRecord::kGameIdAt, 1 + i);
    WirePut32(r.bytes + SessionRecord::kGroupIdAt, 1001 + i % kGroups);
    WireText(r.bytes + SessionRecord::kNameAt, SessionRecord::kNameBytes, name(" game ", i).c_str());
    session.AddRecord(r);
  }
}

// The lobby in the first course's room, over a session of 500 records.
NetLobbyScreen *Lobby(benchmark::State &state) {
  if (!benchsupport::StartMenus(state)) return nullptr;
  static NetLobbyScreen *lobby = [] {
    SetUpDataFolders();
    AllocCourseCatalogue();
    BuildCourseCatalogue();
    gNetSession = new TableSession;
    FillTable(*gNetSession);
    gLobbyFirstEntry = 1;
    OpenNetLobby(nullptr);
    if (gLobbyCourseList && gLobbyCourseList->FindItem(1)) gLobbyCourseList->FindItem(1)->Select();
    return gNetLobbyScreen;
  }();
  if (!lobby || !lobby->records_ || IsInMainLobby()) {
    state.SkipWithError("the lobby could not be set up in a course room");
    return nullptr;
  }
  return lobby;
}

void BM_RebuildGamesList500Records50Groups(benchmark::State &state) {
  NetLobbyScreen *lobby = Lobby(state);
  if (!lobby) return;
  for (auto _ : state) RebuildGamesList(lobby);
  if (lobby->recordCount_ != kRecords) state.SkipWithError("not every record was copied");
  state.counters["frame_ms"] = 1000.0 / 60.0;
}

// The peer: the same bytes copied and sorted by the same comparison.
void BM_QsortOfTheRecordCopy(benchmark::State &state) {
  NetLobbyScreen *lobby = Lobby(state);
  if (!lobby) return;
  std::vector<SessionRecord> table(kRecords);
  for (uint32_t i = 0; i < kRecords; ++i) gNetSession->GetRecord(i, table[i]);
  std::vector<SessionRecord> copy(kRecords);
  for (auto _ : state) {
    std::memcpy(copy.data(), table.data(), kLobbyRecordCopyBytes);
    std::qsort(copy.data(), kRecords, sizeof(SessionRecord), CompareRecordNames);
    benchmark::DoNotOptimize(copy.data());
  }
}

void BM_MemcpyOfTheRecordCopy(benchmark::State &state) {
  std::vector<uint8_t> from(kLobbyRecordCopyBytes, 7), to(kLobbyRecordCopyBytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kLobbyRecordCopyBytes);
    benchmark::DoNotOptimize(to.data());
  }
}

uint8_t *Presence(uint32_t id, uint32_t present) {
  auto *b = static_cast<uint8_t *>(AllocCommData(42));
  std::memset(b, 0, 42);
  WirePut32(b + 8, present);
  WirePut32(b + 16, id);
  WireText(b + 26, 16, ("Player " + std::to_string(id % 100)).c_str());
  return b;
}

// 1,000 presences (players coming and going among 100), one a frame.
void BM_Drain1000PresencesOneAFrame(benchmark::State &state) {
  if (!Lobby(state)) return;
  for (auto _ : state) {
    for (uint32_t i = 0; i < 1000; ++i)
      NetLobby::HandleEvent(CommEvent{kNetEvLobbyPresence, reinterpret_cast<uintptr_t>(Presence(i % 100, (i / 100) % 2 == 0)), 0});
  }
  state.counters["frames"] = 1000;
  state.counters["seconds_at_60Hz"] = 1000.0 / 60.0;
}

// The peer: the same blocks made and released.
void BM_AllocAndFree1000PresenceBlocks(benchmark::State &state) {
  for (auto _ : state)
    for (uint32_t i = 0; i < 1000; ++i) FreeCommData(Presence(i % 100, 1));
}

}  // namespace

BENCHMARK(BM_RebuildGamesList500Records50Groups)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QsortOfTheRecordCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyOfTheRecordCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Drain1000PresencesOneAFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllocAndFree1000PresenceBlocks)->Unit(benchmark::kMicrosecond);
