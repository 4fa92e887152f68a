// One checkpoint written per shot: the whole write (backup copy, content,
// cipher, durable write, times into the registry) in a saved-games folder on
// the disk and on a memory filesystem, beside its cipher alone over a
// buffer of the same size.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/records/checkpoint.h"
#include "platform/files_fs.h"
#include "platform/registry_store.h"
#include "sys/jw/jw_mem.h"
#include "sys/util/des.h"

namespace fs = std::filesystem;

namespace {

class BenchRound : public GameModeBase {
 public:
  BenchRound() { networkGame = 1, modeId = 16; }
  uint16_t GetGameMode(uint32_t kind) override { return kind == 1 ? 6 : 16; }
};

struct Round {
  fs::path root;
  bool ok = false;
  explicit Round(const fs::path &base) {
    JW_MemInit();
    root = base / ("qrl_ckbench." + std::to_string(getpid()));
    fs::remove_all(root);
    std::error_code e;
    fs::create_directories(root, e);
    if (e) return;
    PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, root.string(), "QRL3D"}});
    PLAT_FilesForgetAll();
    REGSTORE_UseFile((root / "registry.txt").string());
    gCurrentGame = new BenchRound;
    GolfPlayer *p = gCurrentGame->playerGroup->players[0];
    p->record.flags |= kGolferInUse | kGolferSelected;
    gCurrentPlayer = p;
    gCheckPoint.InitFromNumber(0x1234);
    ok = gCheckPoint.buffer != nullptr;
  }
  ~Round() {
    gCheckPoint.Clear();
    gCheckPoint.name[0] = '\0';
    gCurrentPlayer = nullptr;
    delete gCurrentGame;
    gCurrentGame = nullptr;
    REGSTORE_UseFile("");
    PLAT_FilesSetRoots({});
    PLAT_FilesForgetAll();
    fs::remove_all(root);
  }
};

void WriteIn(benchmark::State &state, const fs::path &base) {
  Round round(base);
  if (!round.ok) {
    state.SkipWithError("no folder for the round");
    return;
  }
  for (auto _ : state) gCheckPoint.Write();
  state.counters["bytes"] = gCheckPoint.bufferSize;
  state.counters["direct"] = gCheckPoint.directWrite;
}

void BM_CheckpointWriteDisk(benchmark::State &state) { WriteIn(state, fs::current_path()); }
void BM_CheckpointWriteTmpfs(benchmark::State &state) { WriteIn(state, "/dev/shm"); }

// The peer: the cipher alone over a buffer of the round's size.
void BM_DesOverCheckpointBuffer(benchmark::State &state) {
  std::vector<uint8_t> buffer(8192, 0x33);
  for (auto _ : state) {
    DesEncrypt("123456789", buffer.data(), buffer.size());
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(buffer.size()));
}

}  // namespace

BENCHMARK(BM_CheckpointWriteDisk)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_CheckpointWriteTmpfs)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_DesOverCheckpointBuffer)->Unit(benchmark::kMicrosecond);
