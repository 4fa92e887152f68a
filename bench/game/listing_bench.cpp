// What the saved-game, profile and highlights screens list: 1,000 saved
// games walked through the file layer's indexed listing (as the next
// "game%04d.dat" is found), 1,000 saved-shot headers read into the list, and
// 1,000 golfer profiles enumerated with their stored names. The yardsticks do
// the same with the standard library alone: a directory walk, and a walk that
// opens each file and reads its first bytes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "course/course_catalogue.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/golfer_profile.h"
#include "game/flow/player_group.h"
#include "game/flow/shot_sequence.h"
#include "game/records/saved_games.h"
#include "game/records/saved_shots.h"
#include "platform/files_fs.h"
#include "sys/datafolders.h"
#include "sys/golf_prefs.h"
#include "sys/jw/jw_file.h"
#include "sys/jw/jw_mem.h"
#include "sys/util/util.h"

namespace {

namespace fs = std::filesystem;
constexpr int kFiles = 1000;

// One saved shot as the game writes it (a player's drive on the sixth hole
// of the catalogue's first course, in the record's memory form): the
// highlights list takes only records its writer could have made, and passes
// over a record of zeros as damaged. Empty when the course catalogue cannot
// be read from the program folder.
std::vector<char> WrittenShot() {
  if (!std::getenv("QRL_PROGRAM_DIR")) setenv("QRL_PROGRAM_DIR", QRL_PROGRAM_DIR_BUILD, 1);
  PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, std::getenv("QRL_PROGRAM_DIR"), "QRL3D"}});
  PLAT_FilesForgetAll();
  std::vector<char> shot;
  if (SetUpDataFolders() == 0 && BuildCourseCatalogue() == 0) {
    auto *game = new GameModeBase;
    gCurrentGame = game;
    game->courseSelection.currentHole = 5;
    GolfPlayer *player = game->playerGroup->GetPlayer(0);
    player->record.flags = kGolferInUse | kGolferSelected;
    player->record.golferIndex = 3;
    StrCopyBounded(player->record.name, sizeof player->record.name, "Ann");
    player->record.club = 2;
    player->record.shotType = kShotFull;
    player->record.SetHoleStrokes(0, 5, 1, 0);
    gCurrentPlayer = player;
    gLastShotLaunch = BallState();
    uint8_t record[kSavedShotBytes];
    uint32_t size = sizeof record;
    if (SaveShotToFile("Drive", nullptr, 0.0f, record, &size) && size == kSavedShotBytes)
      shot.assign(record, record + size);
    gCurrentPlayer = nullptr;
    gCurrentGame = nullptr;
    delete game;
    FreeCourseCatalogue();
  }
  PLAT_FilesSetRoots({});
  PLAT_FilesForgetAll();
  return shot;
}

// A program folder with 1,000 files in each of Games, SAVESHOT and Players,
// made once and removed when the program ends. The file layer looks at it
// only while a benchmark holds an InFolder: the benchmarks after these find
// the file roots and the players' folder as they were.
class Folder {
 public:
  Folder() {
    JW_MemInit();
    root_ = fs::temp_directory_path() / ("qrl_listing_bench_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    for (const char *sub : {"Games", kSavedShotsFolderName, "Players"}) fs::create_directories(root_ / sub);
    const std::vector<char> shot = WrittenShot();
    shotWritten = !shot.empty();
    std::vector<char> game(4096, 1);
    for (int i = 1; i <= kFiles; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "game%04d.dat", i);
      std::ofstream(root_ / "Games" / name, std::ios::binary).write(game.data(), static_cast<std::streamsize>(game.size()));
      std::snprintf(name, sizeof name, "SHOT%04d.DAT", i);
      std::ofstream(root_ / kSavedShotsFolderName / name, std::ios::binary)
          .write(shot.data(), static_cast<std::streamsize>(shot.size()));
    }
  }
  ~Folder() { fs::remove_all(root_); }
  fs::path root_;
  bool profilesMade = false;
  bool shotWritten = false;
};

Folder &TheFolder() {
  static Folder folder;
  return folder;
}

// The file layer rooted at the folder for one benchmark's time.
class InFolder {
 public:
  InFolder() : savedProgram_(gProgramFolderSpec), savedPlayers_(gPlayersSpec), savedPrefs_(gGolfPrefs) {
    Folder &folder = TheFolder();
    PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, folder.root_.string(), "QRL3D"}});
    PLAT_FilesForgetAll();
    JW_GetAppFolderSpec(&gProgramFolderSpec);
    gPlayersSpec = gProgramFolderSpec;
    JW_AppendFolder(&gPlayersSpec, gPlayersFolderName);
    if (!folder.profilesMade) {
      for (int i = 0; i < kFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Golfer%03d", i);
        if (CreateGolferProfile(name, 0) != 0) return;
      }
      folder.profilesMade = true;
      PLAT_FilesForgetAll();
    }
  }
  ~InFolder() {
    FreeSavedShotList();
    PLAT_FilesSetRoots({});
    PLAT_FilesForgetAll();
    gProgramFolderSpec = savedProgram_;
    gPlayersSpec = savedPlayers_;
    // A profile's load puts the camera preferences in order for the
    // renderer in use; the benchmarks after these find them as they were.
    gGolfPrefs = savedPrefs_;
  }
  InFolder(const InFolder &) = delete;
  InFolder &operator=(const InFolder &) = delete;
  bool Ready() const { return TheFolder().profilesMade; }

 private:
  JW_FileSpec savedProgram_, savedPlayers_;
  GolfPrefs savedPrefs_;
};

void BM_WalkSavedGames(benchmark::State &state) {
  InFolder in;
  if (!in.Ready()) return state.SkipWithError("the golfer profiles could not be made");
  JW_FileSpec games;
  GetSavedGamesFolder(&games);
  int files = 0;
  for (auto _ : state) {
    files = 0;
    for (char name[260]; JW_GetIndexedFile(&games, name, sizeof name, files + 1) == 0;) ++files;
    benchmark::DoNotOptimize(files);
  }
  if (files != kFiles) return state.SkipWithError("the walk did not find every saved game");
  state.counters["files"] = files;
}
BENCHMARK(BM_WalkSavedGames)->Unit(benchmark::kMillisecond);

void BM_YardstickDirectoryWalk(benchmark::State &state) {
  const fs::path games = TheFolder().root_ / "Games";
  int files = 0;
  for (auto _ : state) {
    files = 0;
    for (const auto &entry : fs::directory_iterator(games)) files += entry.is_regular_file();
    benchmark::DoNotOptimize(files);
  }
  state.counters["files"] = files;
}
BENCHMARK(BM_YardstickDirectoryWalk)->Unit(benchmark::kMillisecond);

void BM_ListSavedShots(benchmark::State &state) {
  InFolder in;
  if (!in.Ready()) return state.SkipWithError("the golfer profiles could not be made");
  if (!TheFolder().shotWritten) return state.SkipWithError("no saved shot could be written");
  int16_t error = 0;
  for (auto _ : state) benchmark::DoNotOptimize(error = ListSavedShots());
  uint32_t listed = 0;
  if (gSavedShotList) {
    listed = static_cast<const HandleArrayHeader *>(JW_MemLockHandle(gSavedShotList))->count;
    JW_MemUnlockHandle(gSavedShotList);
  }
  if (error != 0 || listed != kFiles) return state.SkipWithError("the saved shots were not all listed");
}
BENCHMARK(BM_ListSavedShots)->Unit(benchmark::kMillisecond);

void BM_YardstickReadHeaders(benchmark::State &state) {
  const fs::path shots = TheFolder().root_ / kSavedShotsFolderName;
  std::vector<char> header(kSavedShotHeaderBytes);
  for (auto _ : state) {
    size_t kept = 0;
    for (const auto &entry : fs::directory_iterator(shots)) {
      std::FILE *f = std::fopen(entry.path().c_str(), "rb");
      if (!f) continue;
      kept += std::fread(header.data(), 1, header.size(), f) == header.size() && header[0] == char(kSavedShotType);
      std::fclose(f);
    }
    benchmark::DoNotOptimize(kept);
  }
}
BENCHMARK(BM_YardstickReadHeaders)->Unit(benchmark::kMillisecond);

void CountProfile(const char *, void *count) { ++*static_cast<int *>(count); }

void BM_EnumGolferProfiles(benchmark::State &state) {
  InFolder in;
  if (!in.Ready()) return state.SkipWithError("the golfer profiles could not be made");
  int profiles = 0;
  for (auto _ : state) {
    profiles = 0;
    EnumGolferProfiles(CountProfile, &profiles, 0);
  }
  if (profiles != kFiles) return state.SkipWithError("not every golfer profile was listed");
  state.counters["profiles"] = profiles;
}
BENCHMARK(BM_EnumGolferProfiles)->Unit(benchmark::kMillisecond);

void BM_YardstickReadProfiles(benchmark::State &state) {
  if (!InFolder().Ready()) return state.SkipWithError("the golfer profiles could not be made");
  const fs::path players = TheFolder().root_ / "Players";
  std::vector<char> head(64);
  for (auto _ : state) {
    size_t read = 0;
    for (const auto &entry : fs::directory_iterator(players)) {
      std::FILE *f = std::fopen(entry.path().c_str(), "rb");
      if (!f) continue;
      read += std::fread(head.data(), 1, head.size(), f);
      std::fclose(f);
    }
    benchmark::DoNotOptimize(read);
  }
}
BENCHMARK(BM_YardstickReadProfiles)->Unit(benchmark::kMillisecond);

}  // namespace
