// Sample saved games and saved shots, written by the game's own writers:
// in "Games" three games (stroke play on the fifth hole of Harrow Glen, a
// match on its twelfth, stroke play on the back nine of Saltmarsh Bay),
// a note that is no saved game between them and a game cut short, so the
// browser lists three rows; in "SAVESHOT" two shots of Ann's.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "course/course_catalogue.h"
#include "course/physics/ball_state.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/flow/shot_sequence.h"
#include "game/mode_factory.h"
#include "game/modes/match_play.h"
#include "game/records/saved_games.h"
#include "game/records/saved_shots.h"
#include "mkdata.h"
#include "platform/files_fs.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_file.h"
#include "sys/jw/jw_mem.h"

namespace {

struct SampleGame {
  const char *file;
  uint32_t mode;
  const char *course;  // folder name
  uint16_t hole;
  uint8_t wind, gust, fairway, green, rough;
  // Strokes of the first holes for the two players (0 ends the list).
  uint32_t strokes[2][18];
};

constexpr SampleGame kGames[] = {
    {"game0001.dat", 0, "HARROW", 4, 1, 1, 0, 0, 1, {{4, 5, 3, 6}, {5, 4, 4, 5}}},
    {"game0002.dat", 8, "HARROW", 11, 0, 0, 1, 1, 0, {{4, 4, 3, 5, 4, 4, 3, 5, 4, 5, 4}, {5, 4, 4, 4, 5, 3, 4, 5, 4, 4, 5}}},
    {"game0004.dat", 0, "SALTMARSH", 13, 2, 0, 2, 2, 0,
     {{4, 4, 3, 5, 4, 4, 3, 5, 4, 5, 4, 4, 3}, {5, 5, 4, 6, 5, 4, 4, 5, 5, 6, 4, 5, 4}}},
};

void SeatPlayer(GameModeBase &game, int seat, const char *name, uint32_t golfer, bool roster) {
  GolferRecord &r = game.playerGroup->GetPlayer(seat)->record;
  r.flags = kGolferInUse | kGolferSelected | (roster ? kGolferRoster : 0u);
  r.golferIndex = golfer;
  std::snprintf(r.name, sizeof r.name, "%s", name);
  r.handicap = roster ? 0 : 12;
  r.clubBag = kRosterClubBag;
}

bool WriteGames(std::string &error) {
  JW_FileSpec folder;
  if (GetSavedGamesFolder(&folder) != 0) {
    error = "the Games folder cannot be made";
    return false;
  }
  for (const SampleGame &g : kGames) {
    delete gCurrentGame;
    gCurrentGame = nullptr;
    if (!CreateGameForMode(g.mode)) {
      error = std::string(g.file) + ": no game of mode " + std::to_string(g.mode);
      return false;
    }
    GameModeBase &game = *gCurrentGame;
    CourseSelection &cs = game.courseSelection;
    const int32_t course = FindCourseByName(g.course);
    if (course < 0 || !cs.LoadCourseNames(static_cast<uint16_t>(course))) {
      error = std::string(g.file) + ": no course " + g.course;
      return false;
    }
    cs.firstHole = 0;
    cs.holeCount = 18;
    cs.currentHole = g.hole;
    cs.currentPlayer = 0;  // the match seats its first player only once players are in
    SeatPlayer(game, 0, "Ann", 3, false);
    SeatPlayer(game, 1, "Tom Arden", 7, true);
    for (int seat = 0; seat < 2; ++seat) {
      GolferRecord &r = game.playerGroup->GetPlayer(seat)->record;
      r.windSetting = g.wind, r.gustSetting = g.gust, r.fairwaySetting = g.fairway, r.greenSetting = g.green;
      r.lieSetting = g.rough;
      for (int h = 0; h < 18 && g.strokes[seat][h]; ++h) r.SetHoleStrokes(0, h, g.strokes[seat][h], 2);
    }
    if (auto *match = dynamic_cast<MatchPlayGame *>(&game)) {
      for (uint16_t h = 0; h < g.hole; ++h) {
        const uint32_t a = g.strokes[0][h], b = g.strokes[1][h];
        match->SetHoleResult(h, a < b ? 0 : b < a ? 1 : -1);
      }
      match->holesPlayed = g.hole;
      match->UpdateMatchStatus();
    }
    if (const int16_t e = SaveGameToFile(&folder, g.file)) {
      error = std::string(g.file) + ": save code " + std::to_string(e);
      return false;
    }
  }
  delete gCurrentGame;
  gCurrentGame = nullptr;
  return true;
}

bool WriteShots(std::string &error) {
  auto *game = new GameModeBase;
  gCurrentGame = game;
  game->courseSelection.LoadCourseNames(static_cast<uint16_t>(std::max(FindCourseByName("HARROW"), 0)));
  GolfPlayer *p = game->playerGroup->GetPlayer(0);
  p->record.flags = kGolferInUse | kGolferSelected;
  p->record.golferIndex = 3;
  std::snprintf(p->record.name, sizeof p->record.name, "%s", "Ann");
  p->record.shotType = kShotFull;
  gCurrentPlayer = p;
  struct Shot {
    const char *label;
    uint16_t hole;
    uint8_t club;
    uint32_t stroke;
  } const shots[] = {{"Long drive", 0, 0, 1}, {"Into the wind", 6, 4, 2}};
  bool ok = true;
  for (const Shot &s : shots) {
    game->courseSelection.currentHole = s.hole;
    p->record.club = s.club;
    p->record.SetHoleStrokes(0, s.hole, s.stroke, 0);
    gLastShotLaunch = BallState();
    gLastShotLaunch.position = {10.0f + s.hole, 20.0f, 0.0f};
    int16_t e = 0;
    if (!SaveShotToFile(s.label, nullptr, 0.0f, nullptr, nullptr, &e)) {
      error = std::string(s.label) + ": shot code " + std::to_string(e);
      ok = false;
      break;
    }
  }
  gCurrentPlayer = nullptr;
  gCurrentGame = nullptr;
  delete game;
  return ok;
}

bool WriteSavedGames(const std::filesystem::path &root, std::string &error) {
  namespace fs = std::filesystem;
  JW_MemInit();
  PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, root.string(), "QRL3D"}});
  PLAT_FilesForgetAll();
  // A second run writes them afresh.
  std::error_code ec;
  fs::remove_all(root / "Games", ec);
  fs::remove_all(root / kSavedShotsFolderName, ec);
  PLAT_FilesForgetAll();
  bool ok = JW_GetAppFolderSpec(&gProgramFolderSpec) == 0 && SetUpDataFolders() == 0 &&
            AllocCourseCatalogue() == 0 && BuildCourseCatalogue() == 0;
  if (!ok) error = "the sample courses cannot be catalogued";
  ok = ok && WriteGames(error) && WriteShots(error);
  FreeCourseCatalogue();
  PLAT_FilesSetRoots({});
  PLAT_FilesForgetAll();
  if (!ok) return false;
  // The folder also holds what is no saved game: a note between the games
  // and a game cut short.
  std::ofstream(root / "Games" / "game0003.bak") << "Scores from the club night, kept for the notice board.\n";
  std::ifstream whole(root / "Games" / "game0001.dat", std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(whole), {}};
  std::ofstream cut(root / "Games" / "game0005.dat", std::ios::binary | std::ios::trunc);
  cut.write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
  if (!cut) {
    error = "game0005.dat: cannot write";
    return false;
  }
  return true;
}

}  // namespace

MKDATA_WRITER("sample saved games and shots", 27, WriteSavedGames);
