// Sample saved games and saved shots, written by the game's own writers:
// in "Games" three games (stroke play on the fifth hole of Harrow Glen, a
// match on its twelfth, stroke play on the back nine of Saltmarsh Bay),
// a note that is no saved game between them and a game cut short, so the
// browser lists three rows; in "SAVESHOT" two of Ann's tee shots at Harrow
// Glen, flown by the game's own physics.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "course/course_catalogue.h"
#include "course/course_load.h"
#include "course/physics/ball_links.h"
#include "course/physics/ball_state.h"
#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/flow/shot_sequence.h"
#include "game/mode_factory.h"
#include "game/modes/match_play.h"
#include "game/records/saved_games.h"
#include "game/records/saved_shots.h"
#include "hud/game_view.h"
#include "hud/shot/replay_buffer.h"
#include "hud/shot/shot_meter.h"
#include "mkdata.h"
#include "platform/files_fs.h"
#include "scene/view.h"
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

// A sample saved shot is a stroke the game's own physics flies: the ball on
// the hole's tee, a full swing with the club toward the hole's target (with
// a headwind given in miles an hour), launched as the swing meter launches
// it. The record keeps the launch with its flight's contacts, the view
// heading down the shot and the aim distance, as a shot saved after play
// does; its replay flies the ball again from the tee.
struct SampleShot {
  const char *label;
  uint16_t hole;  // 0-based
  uint8_t club;
  uint32_t stroke;
  float headwindMph;
  float shortestYards;  // the flight must carry the ball at least this far
};
constexpr SampleShot kShots[] = {{"Long drive", 0, 0, 1, 0.0f, 180.0f}, {"Into the wind", 6, 4, 1, 12.0f, 110.0f}};

bool LaunchSampleShot(GolfPlayer &p, const SampleShot &s, std::string &error) {
  const std::string what = s.label;
  if (LoadCourseFiles(gCurrentGame->courseSelection.courseIndex, s.hole + 1, false) != 0) {
    error = what + ": hole " + std::to_string(s.hole + 1) + " does not load";
    return false;
  }
  p.PlaceBallOnTee();
  Vec3 tee, target;
  gCurrentGame->GetTeePosition(p.record.tee, &tee, &target);
  target.z = TerrainHeightAt(target.x, target.y);
  BallState &ball = p.record.ballAnim.ball;
  p.record.club = s.club;
  p.record.shotType = kShotFull;

  // The view stands behind the ball facing the target, the shot's aim.
  gMainView.PlaceEye(tee.x, tee.y, tee.z);
  gMainView.FaceToward(target);
  gAimTarget = target;

  // A full swing, the accuracy stop on the mark: no hook, no mishit.
  gPowerMeter.swingPower = 1.0f;
  gPowerMeter.accuracyError = 0.0f;
  gPowerMeter.powerFactor = gPowerMeter.angleFactor = 1.0f;
  gPowerMeter.swingSide = gPowerMeter.sideSpinSetting = gPowerMeter.backSpinSetting = 0.0f;
  const int32_t scatter = gNoScatter;
  gNoScatter = 1;  // the same flight on every run
  ball.Launch(0, 1, 1, 0.0f, 0.0f);
  const float dx = target.x - tee.x, dy = target.y - tee.y, length = std::max(std::hypot(dx, dy), 1.0f);
  const float wind = s.headwindMph * kMphToYardsPerSecond;
  Vec3 calm;
  ball.SwapWind(calm, Vec3{-dx / length * wind, -dy / length * wind, 0.0f});

  // The flight as the shot records it: the launch with its contacts.
  BallState flight = ball;
  flight.CopyContacts(ball);
  CopyLaunchFields(gLastShotLaunch, ball);
  const bool recorded = ReplayBeginRecording(0) == 0;
  if (recorded) ReplayRecordBallFlight(flight, 0.1f);
  ReplayStopRecording(true);
  gNoScatter = scatter;
  gLastShotLaunch.CopyContacts(flight);
  const uint8_t rest = static_cast<uint8_t>(flight.surfaceType << 4);
  const float carried = std::hypot(flight.position.x - tee.x, flight.position.y - tee.y);
  if (!recorded || carried < s.shortestYards || rest == kSurfOB || rest == kSurfWater) {
    error = what + ": the stroke from the tee came to rest " + std::to_string(carried) + " yards away on surface " +
            std::to_string(rest >> 4);
    return false;
  }
  return true;
}

bool WriteShots(std::string &error) {
  auto *game = new GameModeBase;
  gCurrentGame = game;
  const int32_t course = FindCourseByName("HARROW");
  if (course < 0 || !game->courseSelection.LoadCourseNames(static_cast<uint16_t>(course))) {
    error = "saved shots: no course HARROW";
    delete game;
    gCurrentGame = nullptr;
    return false;
  }
  GolfPlayer *p = game->playerGroup->GetPlayer(0);
  p->record.flags = kGolferInUse | kGolferSelected;
  p->record.golferIndex = 3;
  std::snprintf(p->record.name, sizeof p->record.name, "%s", "Ann");
  gCurrentPlayer = p;
  bool ok = true;
  for (const SampleShot &s : kShots) {
    game->courseSelection.currentHole = s.hole;
    p->record.SetHoleStrokes(0, s.hole, s.stroke, 0);
    ok = LaunchSampleShot(*p, s, error);
    int16_t e = 0;
    if (ok && !SaveShotToFile(s.label, nullptr, 0.0f, nullptr, nullptr, &e)) {
      error = std::string(s.label) + ": shot code " + std::to_string(e);
      ok = false;
    }
    if (!ok) break;
  }
  UnloadCourse();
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
  // Flying the sample shots loads their holes, which writes the course load
  // log at the top of the drive: it is no part of the data set.
  fs::remove(root / "loadlog.txt", ec);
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
