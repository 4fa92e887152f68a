// The VORN service as the tests meet it: a small HTTP server on 127.0.0.1,
// the pin and shot files it serves, and a professional's round recorded
// by playing it on the sample course.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "course/physics/ball_state.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/flow/shot_sequence.h"
#include "game/mode_factory.h"
#include "game/online/vorn_game.h"
#include "hud/shot/shot_meter.h"
#include "support/golf_harness.h"
#include "support/standin_service.h"
#include "sys/util/rand.h"

namespace testsupport {

// The services' stand-in as the VORN tests use it: files put on paths,
// anything else 404 (or the stand-in's own services), every request kept.
class TestHttpServer : public standin::Server {
 public:
  TestHttpServer() : standin::Server(0) {}
};

inline std::string Bytes(const void *data, size_t n) { return std::string(static_cast<const char *>(data), n); }

inline std::string PinFile(uint32_t cell) {
  const uint8_t b[4] = {static_cast<uint8_t>(cell), static_cast<uint8_t>(cell >> 8), static_cast<uint8_t>(cell >> 16),
                        static_cast<uint8_t>(cell >> 24)};
  return Bytes(b, 4);
}


inline std::string ShotFile(const RemoteShotRecord &r) {
  uint8_t b[kVornShotBytes];
  r.Write(b);
  return Bytes(b, sizeof b);
}


// The professional's strokes, recorded as a shooter records a stroke for
// the other machines: the view, club and conditions, the ball at the launch
// with the flight's contacts, the wind, the shot type and the meter. Kept
// per hole, with the pin each hole was played to.
struct RecordedRound {
  std::map<int, std::vector<std::string>> shots;
  std::map<int, int32_t> pins;
  std::map<int, uint32_t> strokes;
};

// One person plays `holes` holes of the sample course from `first` with the
// scripted swing; every stroke he plays is recorded.
inline RecordedRound RecordRound(GolfHarness &harness, const char *name, int first, int holes) {
  static RecordedRound *round = nullptr;
  static uint32_t (*flight)(BallState &, float) = nullptr;
  RecordedRound recorded;
  round = &recorded;
  flight = gShotServices.recordBallFlight;
  gShotServices.recordBallFlight = [](BallState &ball, float dt) {
    RemoteShotRecord r = StrokeAtLaunch(ball);
    const CourseSelection &cs = gCurrentGame->courseSelection;
    const uint32_t duration = flight(ball, dt);
    r.ball.CopyContacts(ball);
    round->shots[cs.currentHole].push_back(ShotFile(r));
    round->pins[cs.currentHole] = gHolePinCells[cs.pinSet < 4 ? cs.pinSet : 0];
    return duration;
  };
  delete gCurrentGame;
  gCurrentGame = nullptr;
  gRandomIndex = 30;
  gRandomIndexB = 5;
  if (!CreateGameForMode(0)) return recorded;
  GameModeBase *game = gCurrentGame;
  GolferRecord &r = game->playerGroup->players[0]->record;
  r.flags |= kGolferInUse | kGolferSelected;
  std::snprintf(r.name, sizeof r.name, "%s", name);
  r.clubBag = kRosterClubBag;
  CourseSelection &cs = game->courseSelection;
  EXPECT_TRUE(cs.SetCurrentCourse(0, "HARROW"));
  cs.firstHole = cs.currentHole = static_cast<uint16_t>(first);
  cs.holeCount = static_cast<uint16_t>(holes);
  cs.roundCount = 1;
  cs.currentRound = 0;
  cs.pinSet = 0;
  game->StartGame();
  harness.Pump(1000000);
  EXPECT_EQ(harness.trace.back(), kGolfEndGame);
  for (int h = first; h < first + holes; ++h) r.GetHoleStrokes(0, static_cast<uint16_t>(h), &recorded.strokes[h], nullptr);
  gShotServices.recordBallFlight = flight;
  delete gCurrentGame;
  gCurrentGame = nullptr;
  harness.trace.clear();
  return recorded;
}

}  // namespace testsupport
