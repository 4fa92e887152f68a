/*
 * Turns scripted play into service files held in memory. Index games are decoded from hex lines
 * into a course, an event and a professional; a recording then puts RecordStroke in place of the
 * flight service, pumps the game, restores the service and packs the kept bytes into paths and
 * bodies. The hook has no context argument, so it reaches the recording and the real flight
 * through file-level pointers. These are shared, so two recordings cannot overlap.
 */
#include "standin_round.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "course/course_catalogue.h"
#include "course/physics/ball_links.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/flow/shot_sequence.h"
#include "game/mode_factory.h"
#include "game/online/vorn_game.h"
#include "hud/shot/shot_meter.h"
#include "support/golf_harness.h"
#include "sys/util/rand.h"

namespace standin {

namespace {

struct Recording {
  std::map<int, std::vector<std::string>> shots;  // by hole
  std::map<int, int32_t> pins;
};
Recording *gRecording = nullptr;
uint32_t (*gFlight)(BallState &, float) = nullptr;

std::string Bytes(const uint8_t *data, size_t n) { return std::string(reinterpret_cast<const char *>(data), n); }

// The stroke as a shooter sends it to the other machines (the view, club
// and conditions, the ball at the launch with its flight's contacts, the
// wind, the shot type and the meter), with no message id: the service's
// files carry none.
uint32_t RecordStroke(BallState &ball, float dt) {
  // The launch record is taken before the flight runs, because the flight gets the ball by
  // reference and may change it; the contacts are copied in afterwards.
  RemoteShotRecord r = StrokeAtLaunch(ball);
  const CourseSelection &cs = gCurrentGame->courseSelection;
  const uint32_t duration = gFlight(ball, dt);
  r.ball.CopyContacts(ball);
  uint8_t bytes[kVornShotBytes];
  r.Write(bytes);
  gRecording->shots[cs.currentHole].push_back(Bytes(bytes, sizeof bytes));
  // Rewritten at each stroke, so the hole's last stroke decides. A pin set of 4 or more reads
  // entry 0.
  gRecording->pins[cs.currentHole] = gHolePinCells[cs.pinSet < 4 ? cs.pinSet : 0];
  return duration;
}

// Two hex digits; -1 for anything else.
int HexByte(char hi, char lo) {
  // Capitals alone are accepted, as Hex writes them: "1F" gives 1 * 16 + 15 = 31, while "1f" gives
  // -1.
  const auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  const int a = digit(hi), b = digit(lo);
  return a < 0 || b < 0 ? -1 : a * 16 + b;
}

// A text field of a game record, ended inside its field.
std::string Field(const uint8_t *at, size_t size) {
  const auto *text = reinterpret_cast<const char *>(at);
  return std::string(text, ::strnlen(text, size));
}

}  // namespace

std::vector<VornIndexGame> VornIndexGames() {
  std::vector<VornIndexGame> games;
  for (const VornFile &f : VornFiles()) {
    if (f.path != "/vorn2000/games.idx") continue;
    size_t at = 0;
    while (at < f.body.size()) {
      // On a last line without a newline, find gives npos, which min cuts to the body's size; the
      // position then lies past the end and the loop stops.
      const size_t end = std::min(f.body.find('\n', at), f.body.size());
      const std::string line = f.body.substr(at, end - at);
      at = end + 1;
      uint8_t e[478];
      // 478 bytes need 956 digits. A longer line passes, so the '\r' left before the newline goes
      // unread.
      bool ok = line.size() >= 2 * sizeof e;
      for (size_t i = 0; ok && i < sizeof e; ++i) {
        const int b = HexByte(line[2 * i], line[2 * i + 1]);
        ok = b >= 0;
        e[i] = static_cast<uint8_t>(b);
      }
      if (!ok) continue;
      for (const BuiltInCourse &course : kBuiltInCourses) {
        uint8_t guid[16];
        BuiltInCourseGuid(course, 0, guid);
        if (std::memcmp(guid, e + 6, sizeof guid) != 0) continue;
        // Low byte first: 2, 1, 0, 0 gives 258. Widening before the shift keeps the top byte out
        // of a signed int.
        const uint32_t event = uint32_t{e[60]} | uint32_t{e[61]} << 8 | uint32_t{e[62]} << 16 | uint32_t{e[63]} << 24;
        games.push_back({course.folder, event, Field(e + 446, 32)});
      }
    }
  }
  return games;
}

std::vector<VornFile> RecordVornRound(const VornIndexGame &game, int holes) {
  const char *course = game.course.c_str();
  const uint32_t event = game.event;
  const char *pro = game.pro.c_str();
  std::vector<VornFile> files;
  GolfHarness harness;
  harness.UseSampleCourses();
  // A steady professional: full and nearly perfect swings.
  harness.swingScript = {{1.0f, 0}, {0.97f, 200}, {1.0f, -200}};
  Recording recording;
  gRecording = &recording;
  // Saved before the hook is replaced: RecordStroke calls gFlight, and would call itself if this
  // came second.
  gFlight = gShotServices.recordBallFlight;
  gShotServices.recordBallFlight = RecordStroke;
  gRandomIndex = 30;
  gRandomIndexB = 5;
  if (CreateGameForMode(0)) {
    GameModeBase *game = gCurrentGame;
    GolferRecord &r = game->playerGroup->players[0]->record;
    r.flags |= kGolferInUse | kGolferSelected;
    std::snprintf(r.name, sizeof r.name, "%s", pro);
    r.clubBag = kRosterClubBag;
    CourseSelection &cs = game->courseSelection;
    if (cs.SetCurrentCourse(0, course)) {
      cs.firstHole = cs.currentHole = 0;
      cs.holeCount = static_cast<uint16_t>(holes);
      cs.roundCount = 1;
      cs.currentRound = 0;
      cs.pinSet = 0;
      game->StartGame();
      harness.Pump(1000000);
    }
  }
  // Also reached when the game or course could not be set up. The hook goes back before gRecording
  // is cleared, since RecordStroke uses that pointer unchecked.
  gShotServices.recordBallFlight = gFlight;
  gRecording = nullptr;
  delete gCurrentGame;
  gCurrentGame = nullptr;
  // The map gives the holes in ascending order; a hole without strokes has no entry and so gets no
  // pin file.
  for (const auto &[hole, shots] : recording.shots) {
    const auto pin = static_cast<uint32_t>(recording.pins[hole]);
    const uint8_t p[4] = {static_cast<uint8_t>(pin), static_cast<uint8_t>(pin >> 8), static_cast<uint8_t>(pin >> 16),
                          static_cast<uint8_t>(pin >> 24)};
    files.push_back({VornPinPath(event, pro, 0, static_cast<uint32_t>(hole)), Bytes(p, 4)});
    for (size_t shot = 0; shot < shots.size(); ++shot)
      files.push_back(
          {VornShotPath(event, pro, 0, static_cast<uint32_t>(hole), static_cast<uint32_t>(shot)), shots[shot]});
  }
  return files;
}

}  // namespace standin
