// What the hole-game tests share: a game of a mode made current with people
// seated, a seat's state on the current hole written directly, and scripted
// strokes for headless games through the harness (each seat holes out in
// the strokes its hole's line gives; until then its ball waits 5 yards from
// the pin per stroke still to play).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <unistd.h>
#include <string>
#include <vector>

#include "game/flow/current_game.h"
#include "game/flow/game_comm.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/mode_services.h"
#include "game/flow/player_group.h"
#include "game/mode_factory.h"
#include "game/modes/result_dialogs.h"
#include "game/records/saved_games.h"
#include "platform/files_fs.h"
#include "platform/winmsg.h"
#include "scorecard_fixture.h"
#include "support/golf_harness.h"
#include "sys/golf_prefs.h"
#include "sys/jw/jw_mem.h"
#include "sys/util/rand.h"

namespace hole_games {

inline GolferRecord &Rec(GameModeBase *game, int seat) { return game->playerGroup->players[seat]->record; }

// A new game of the mode, made from no previous one, with people in the
// first `people` seats (names "A", "B", ...), on 18 holes from the first.
inline GameModeBase *NewGame(uint32_t mode, int people, int holes = 18) {
  SetCurrentPlayer(nullptr);
  delete gCurrentGame;
  gCurrentGame = nullptr;
  if (!CreateGameForMode(mode)) return nullptr;
  GameModeBase *game = gCurrentGame;
  for (int i = 0; i < people; ++i) {
    GolferRecord &r = Rec(game, i);
    r.flags |= kGolferInUse | kGolferSelected | kGolferRoster;
    std::snprintf(r.name, sizeof r.name, "%c", 'A' + i);
  }
  CourseSelection &cs = game->courseSelection;
  cs.firstHole = 0;
  cs.holeCount = static_cast<uint16_t>(holes);
  cs.roundCount = 1;
  cs.currentRound = 0;
  cs.currentHole = 0;
  cs.currentPlayer = 0;
  return game;
}

// The seat's stroke word on the current hole and whether its ball is in.
inline void SetSeat(GameModeBase *game, int seat, uint32_t strokes, bool holed) {
  const CourseSelection &cs = game->courseSelection;
  GolferRecord &r = Rec(game, seat);
  r.SetHoleStrokes(cs.currentRound, cs.currentHole, strokes, 0);
  r.ballAnim.ball.inCup = holed ? 1 : 0;
}

inline uint32_t Strokes(GameModeBase *game, int seat, int hole = -1) {
  const CourseSelection &cs = game->courseSelection;
  uint32_t s = 0;
  Rec(game, seat).GetHoleStrokes(cs.currentRound, hole < 0 ? cs.currentHole : hole, &s, nullptr);
  return s;
}

// Scripted strokes for a harness game: holes[h][seat] strokes to hole out
// (a missing hole: 4 for everybody); during a chip-off every chip stops
// chip[seat] yards from the pin.
struct StrokeScript {
  std::map<int, std::array<uint32_t, 4>> holes;
  std::array<float, 4> chip = {1, 2, 3, 4};
  std::vector<int> turns;  // seats, in the order they played

  void Install(GolfHarness &harness) {
    harness.standInShots = false;
    harness.onCall = [this](FlowCall call) {
      if (call != FlowCall::kBeginTurn || !gCurrentPlayer || !gCurrentGame) return;
      GameModeBase *game = gCurrentGame;
      const int seat = game->IndexOfPlayer(gCurrentPlayer);
      turns.push_back(seat);
      GolferRecord &r = gCurrentPlayer->record;
      BallState &ball = r.ballAnim.ball;
      const CourseSelection &cs = game->courseSelection;
      r.AddHoleStrokes(cs.currentRound, cs.currentHole, 1, 0);
      Vec3 pin;
      game->GetPinPosition(&pin);
      uint32_t taken = 0;
      r.GetHoleStrokes(cs.currentRound, cs.currentHole, &taken, nullptr);
      float away = 0.0f;
      if (game->GetModeStatus() == 1) {
        away = chip[seat];
      } else {
        const auto line = holes.find(cs.currentHole);
        const uint32_t target = line == holes.end() ? 4u : line->second[seat];
        away = taken >= target ? 0.0f : 5.0f * static_cast<float>(target - taken);
      }
      ball.position = Vec3{pin.x + away, pin.y, pin.z};
      ball.surfaceType = 1;  // fairway
      ball.inCup = away == 0.0f ? 1 : 0;
      PostGolfMessage(kGolfAfterShotDone, 0);
    };
  }
};

// Message boxes shown, recorded.
inline std::vector<std::string> &Boxes() {
  static std::vector<std::string> boxes;
  return boxes;
}
inline void RecordMessageBoxes() {
  Boxes().clear();
  gModeServices.showMessageBox = [](const char *text, int32_t) {
    Boxes().emplace_back(text ? text : "");
    return 0;
  };
}

// Takes every message still queued (their blocks go with them); the
// number of golf messages among them.
inline int DrainQueue() {
  int golf = 0;
  PlatMsg m{};
  while (PLAT_PeekMessage(&m, 0, 0, 0, PM_REMOVE))
    if (m.message == kGolfMessage) {
      ++golf;
      if (GolfMessageCarriesBlock(static_cast<uint32_t>(m.wParam))) JW_MemFreePtr(reinterpret_cast<void *>(m.lParam));
    }
  return golf;
}

inline int CountOf(const std::vector<uint32_t> &trace, uint32_t id) {
  int n = 0;
  for (uint32_t t : trace) n += t == id ? 1 : 0;
  return n;
}

// The tests of one hole game: par 4 everywhere, and everything the game
// and its doubles touched put back after.
class HoleGameTest : public ::testing::Test {
 protected:
  void TearDown() override {
    SetCurrentPlayer(nullptr);
    delete gCurrentGame;
    gCurrentGame = nullptr;
    gModeServices = ModeServices{};
    gGameComm = GameComm{};
    DrainQueue();
  }
  ParFourScorecard card_;  // stroke index hole + 1
};

// A saved-games folder of its own in a temporary directory for the
// fixture's life: the current game saved and loaded by name, the file's
// bytes read and rewritten.
class SavedGamesFolder {
 public:
  SavedGamesFolder() {
    root_ = std::filesystem::temp_directory_path() / ("holegames." + std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, root_.string(), "QRL3D"}});
    PLAT_FilesForgetAll();
    GetSavedGamesFolder(&folder_);
  }
  ~SavedGamesFolder() {
    PLAT_FilesSetRoots({});
    PLAT_FilesForgetAll();
    std::filesystem::remove_all(root_);
  }
  int16_t Save(const char *name) { return SaveGameToFile(&folder_, name); }
  int16_t Load(const char *name) { return LoadGameFromFile(&folder_, name, 0); }
  std::vector<uint8_t> Bytes(const char *name) const {
    std::ifstream in(root_ / "Games" / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void Write(const char *name, const std::vector<uint8_t> &b) {
    std::ofstream(root_ / "Games" / name, std::ios::binary).write(reinterpret_cast<const char *>(b.data()), b.size());
    PLAT_FilesForgetAll();
  }
  // Where a mode's data of `size` bytes starts: before the preferences.
  static size_t ModeDataAt(const std::vector<uint8_t> &file, size_t size) {
    return file.size() - GolfPrefs::kRecordSize - size;
  }

 private:
  std::filesystem::path root_;
  JW_FileSpec folder_{};
};

}  // namespace hole_games
