// The recorded-professionals mode: its download paths and name encoding,
// the hole list, the HTTP exchanges against a small server on 127.0.0.1,
// the pin and shot downloads with their checks and their wait, and a round
// against the professional played headless.
#include "game/online/vorn_game.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "course/physics/ball_links.h"
#include "course/terrain.h"
#include "game/events/tournament_game.h"
#include "game/flow/shot_sequence.h"
#include "game/online/services/vorn_http.h"
#include "game/records/golfer_roster.h"
#include "hud/game_view.h"
#include "hole_game_fixture.h"
#include "hud/shot/shot_meter.h"
#include "support/scratch_program.h"
#include "support/vorn_service.h"
#include "sys/datafolders.h"
#include "sys/pending.h"

using namespace hole_games;
using namespace testsupport;

namespace {

// A shot file: club, shot type, meter values and a ball at the point.
RemoteShotRecord ShotRecord(uint8_t club, uint32_t shotType, Vec3 at, bool holed) {
  RemoteShotRecord r;
  r.messageId = 0;  // the service's files carry no message id
  r.eye = {at.x, at.y - 10.0f, at.z + 2.0f};
  r.heading = 0x4000;
  r.club = club;
  r.fairwaySetting = 1;
  r.greenSetting = 1;
  r.windSetting = 0;
  r.lieSetting = 0;
  r.ball.SetPosition(at);
  r.ball.surfaceType = 7;
  r.ball.inCup = holed ? 1 : 0;
  r.windDirection = 0x2000;
  r.shotType = shotType;
  r.shotPower = 0.8f;
  r.accuracyError = 0.1f;
  return r;
}

// The professional's seat: his strokes are recorded instead of flown (the
// shot itself is the shot sequence's, tested there).
struct PlayedStroke {
  int club;
  Vec3 from;
};
std::vector<PlayedStroke> &Played() {
  static std::vector<PlayedStroke> played;
  return played;
}
class RecordingPlayer : public GolfPlayer {
 public:
  void PlayShot() override { Played().push_back({record.club, record.ballAnim.ball.position}); }
};

class Vorn : public HoleGameTest {
 protected:
  void SetUp() override {
    // The shots play through the program's own shot, which wants its data.
    if (!std::getenv("QRL_PROGRAM_DIR")) GTEST_SKIP() << "no program folder given";
    folder_ = std::make_unique<testsupport::ScratchProgramFolder>("vorn");
    ASSERT_EQ(SetUpDataFolders(), 0);
    InitBuiltInGolfers();  // the swing images of the strokes played
    ASSERT_NE(server_.Host(), "127.0.0.1:0");
    gVornServiceHost = server_.Host();
    gVornGame = VornGameRecord{};
    gVornGame.eventNumber = 12;
    std::snprintf(gVornGame.proName, sizeof gVornGame.proName, "%s", "Pro X");
    gVornGame.lastRound = 0;
    for (int i = 0; i < 18; ++i) gVornGame.holeList[i] = static_cast<int8_t>(i);
    gVornGame.holeList[18] = -1;
    gVornDownloadBusy = 0;
    gWaitQuitRequested = 0;
    SetTerrainGeometry(64, 64);
    // The player cancels the wait screen at once.
    gInternetServices.waitMs = [](uint32_t ms) {
      Log().push_back("wait " + std::to_string(ms));
      gWaitQuitRequested = 1;
    };
    gInternetServices.openWaitScreen = [] { Log().push_back("open"); };
    gInternetServices.closeWaitScreen = [] { Log().push_back("close"); };
    gInternetServices.showMessage = [](const char *text, const char *, int32_t, uint32_t) {
      Log().push_back(std::string("ask ") + text);
      return GiveUp() ? 0 : 1;
    };
    Log().clear();
    GiveUp() = true;
  }
  void TearDown() override {
    HoleGameTest::TearDown();
    server_.Stop();
    gVornServiceHost.clear();
    gInternetServices = InternetServices{};
    gTournamentServices = TournamentServices{};
    gTourTrakClientMaker = nullptr;
    gVornGame = VornGameRecord{};
    ClearTerrain();
    ClearNotBuiltLog();
    folder_.reset();
  }
  static std::vector<std::string> &Log() {
    static std::vector<std::string> log;
    return log;
  }
  static bool &GiveUp() {
    static bool giveUp = true;
    return giveUp;
  }
  static int Count(const std::string &entry) {
    int n = 0;
    for (const std::string &e : Log()) n += e == entry ? 1 : 0;
    return n;
  }
  std::vector<uint32_t> Queued() {
    std::vector<uint32_t> ids;
    PlatMsg m{};
    while (PLAT_PeekMessage(&m, 0, 0, 0, PM_REMOVE))
      if (m.message == kGolfMessage) ids.push_back(static_cast<uint32_t>(m.wParam));
    return ids;
  }
  // A VORN game with a person in seat 0 and the professional in seat 1.
  VornGame *NewVornGame() {
    auto *game = dynamic_cast<VornGame *>(NewGame(7, 2));
    if (!game) return nullptr;
    delete game->playerGroup->players[1];
    game->playerGroup->players[1] = new RecordingPlayer;
    Rec(game, 1).flags |= kGolferInUse | kGolferRoster;
    Played().clear();
    Rec(game, 1).flags &= ~kGolferSelected;
    Rec(game, 0).golferIndex = 7;
    Rec(game, 1).golferIndex = 8;
    std::snprintf(Rec(game, 1).name, sizeof Rec(game, 1).name, "%s", "Pro X");
    return game;
  }

  TestHttpServer server_;
  std::unique_ptr<testsupport::ScratchProgramFolder> folder_;
};

// ---- paths, names and the hole list ---------------------------------------------------------

TEST(VornPaths, NamesAreEncodedIntoThePaths) {
  EXPECT_EQ(VornPinPath(12, "Pro X", 1, 5), "/vorn2000/12-Pro+X/0105.pin");
  EXPECT_EQ(VornShotPath(12, "Pro X", 1, 5, 2), "/vorn2000/12-Pro+X/01050002.dat");
  struct {
    const char *name;
    const char *encoded;
  } cases[] = {{"A&B 2", "A%26B+2"}, {"", ""}, {"O'Neil-Jr.", "O%27Neil%2DJr%2E"}, {"Jos\xC3\xA9", "Jos%C3%A9"},
               {"az AZ 09", "az+AZ+09"}};
  for (const auto &c : cases) EXPECT_EQ(EncodeVornName(c.name, 32), c.encoded) << c.name;
  EXPECT_EQ(VornPinPath(7, "", 0, 17), "/vorn2000/7-/0017.pin");
  // A name without its end stops at the field's 32 bytes.
  char full[40];
  std::memset(full, 'x', sizeof full);
  EXPECT_EQ(EncodeVornName(full, 32), std::string(32, 'x'));
}

TEST_F(Vorn, TheHoleListGivesTheHolesAndTheirRounds) {
  VornGame *game = NewVornGame();
  ASSERT_NE(game, nullptr);
  struct {
    int8_t lastRound, firstRound;
    int negativeAt;  // -1: none
    int holes;       // holes the list gives, the first included
  } cases[] = {{0, 0, -1, 18}, {4, 0, -1, 90}, {5, 0, -1, 90}, {9, 0, -1, 90}, {1, 0, 20, 20},
               {1, 0, 1, 1},   {4, 3, -1, 36}, {-1, 0, -1, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.lastRound} << " " << int{c.firstRound} << " " << c.negativeAt);
    gVornGame.lastRound = c.lastRound;
    gVornGame.firstRound = c.firstRound;
    for (int i = 0; i < kVornMaxHoles; ++i) gVornGame.holeList[i] = static_cast<int8_t>((i * 7) % 18);
    if (c.negativeAt >= 0) gVornGame.holeList[c.negativeAt] = -3;
    gVornGame.holeCounter = 0;
    game->gameAborted = 0;
    int holes = 1;
    uint16_t round = 0, hole = 0;
    while (game->GetNextHole(&round, &hole)) {
      ++holes;
      const uint32_t at = gVornGame.holeCounter;
      EXPECT_EQ(hole, (at * 7) % 18);
      EXPECT_EQ(round, c.firstRound + at / 18) << at;
      ASSERT_LE(holes, 90);
    }
    EXPECT_EQ(holes, c.holes);
    EXPECT_EQ(game->gameAborted, 1u);
  }
  // An entry past the course's holes ends the game as a negative one does.
  gVornGame.lastRound = 0;
  gVornGame.firstRound = 0;
  gVornGame.holeCounter = 0;
  gVornGame.holeList[1] = 18;
  uint16_t round = 0, hole = 0;
  EXPECT_FALSE(game->GetNextHole(&round, &hole));
}

// ---- the exchanges --------------------------------------------------------------------------

TEST_F(Vorn, GetsAreHttpOneZeroWithTheAgentAndWantTheWholeFile) {
  server_.Set("/four", 200, "abcd");
  server_.Set("/short", 200, "abc");
  server_.Set("/long", 200, "abcde");
  server_.Set("/gone", 404, "nothing here");
  VornInternet *handle = VornOpenInternet("NESKPIN");
  struct {
    const char *path;
    int requireFull;
    int32_t status;
    const char *got;
  } cases[] = {{"/four", 1, 200, "abcd"}, {"/short", 1, 500, ""}, {"/long", 1, 500, ""},
               {"/short", 0, 200, "abc"}, {"/long", 0, 200, "abcd"}, {"/gone", 1, 404, ""}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    char buffer[5] = {};
    EXPECT_EQ(VornGetHttp(handle, c.path, buffer, 4, c.requireFull), c.status);
    EXPECT_STREQ(buffer, c.got);
  }
  char buffer[4];
  EXPECT_EQ(VornGetHttp(nullptr, "/four", buffer, 4, 1), 500);
  VornCloseInternet(handle);
  for (const std::string &line : server_.Lines()) EXPECT_EQ(line.substr(line.size() - 8), "HTTP/1.0");
  for (const std::string &agent : server_.Agents()) EXPECT_EQ(agent, "NESKPIN");
  // No server: no exchange.
  server_.Stop();
  handle = VornOpenInternet("NESKSHOT");
  EXPECT_EQ(VornGetHttp(handle, "/four", buffer, 4, 1), 500);
  VornCloseInternet(handle);
}

TEST_F(Vorn, ARepliesBodyGoesToItsFile) {
  const std::string banner(3000, 'b');
  server_.Set("/banner.bmp", 200, banner);
  server_.Set("/empty.bmp", 200, "");
  const std::filesystem::path file = std::filesystem::temp_directory_path() / ("vorn." + std::to_string(getpid()));
  VornInternet *handle = VornOpenInternet("NESKSHOT");
  EXPECT_EQ(VornReadHttpReply(handle, "/banner.bmp", file.c_str()), 200);
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), banner);
  EXPECT_EQ(VornReadHttpReply(handle, "/empty.bmp", file.c_str()), 500);
  EXPECT_EQ(VornReadHttpReply(handle, "/banner.bmp", "/nonexistent-folder/x.bmp"), 500);
  VornCloseInternet(handle);
  std::filesystem::remove(file);
}

// ---- the pin --------------------------------------------------------------------------------

TEST_F(Vorn, ThePinIsDownloadedAndMovedOnlyWhenItLiesOnTheGrid) {
  VornGame *game = NewVornGame();
  ASSERT_NE(game, nullptr);
  game->courseSelection.currentRound = 1;
  game->courseSelection.currentHole = 5;
  game->courseSelection.pinSet = 2;
  const std::string path = "/vorn2000/12-Pro+X/0105.pin";
  server_.Set(path, 200, PinFile(64 * 10 + 3));
  ASSERT_TRUE(FetchVornPin());
  EXPECT_EQ(gHolePinCells[2], 64 * 10 + 3);
  EXPECT_EQ(server_.Agents().back(), "NESKPIN");
  EXPECT_TRUE(Log().empty());  // no wait
  // Cells off the grid, a short file: refused, waited on, and given up.
  for (const std::string &body : {PinFile(0), PinFile(64 * 64), PinFile(0xFFFFFFFFu), std::string("\x01\x02", 2)}) {
    Log().clear();
    server_.Set(path, 200, body);
    Queued();
    EXPECT_FALSE(FetchVornPin());
    EXPECT_EQ(gHolePinCells[2], 64 * 10 + 3);
    EXPECT_EQ(Log(), (std::vector<std::string>{"open", "wait 100", "close", "ask " + std::string(GameText("gNESKEndTournStr", 0,
                                                                                               "End the tournament?"))}));
    // Ended, the tournament takes its checkpoint with it.
    EXPECT_EQ(Queued(), (std::vector<uint32_t>{kGolfDiscardCheckpoint, kGolfQuitGame}));
    EXPECT_EQ(game->gameAborted, 1u);
    game->gameAborted = 0;
  }
}

// ---- the shots ------------------------------------------------------------------------------

TEST_F(Vorn, AShotFileIsCheckedAsAShooterWritesIt) {
  const RemoteShotRecord good = ShotRecord(3, 0, {1.0f, 2.0f, 0.0f}, false);
  uint8_t bytes[kVornShotBytes];
  good.Write(bytes);
  RemoteShotRecord out;
  EXPECT_TRUE(ReadVornShotFile(bytes, out));
  EXPECT_EQ(out.club, 3);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct {
    const char *what;
    size_t at;
    uint32_t value;
  } bad[] = {{"club 21", RemoteShotRecord::kClubOffset, 21},
             {"shot type 2", RemoteShotRecord::kShotTypeOffset, 2},
             {"shot type 12", RemoteShotRecord::kShotTypeOffset, 12},
             {"power NaN", RemoteShotRecord::kPowerOffset, 0},
             {"accuracy infinite", RemoteShotRecord::kAccuracyOffset, 0x7F800000u},
             {"eye NaN", RemoteShotRecord::kEyeOffset + 4, 0},
             {"green setting 3", RemoteShotRecord::kGreenOffset, 3}};
  for (const auto &b : bad) {
    SCOPED_TRACE(b.what);
    uint8_t copy[kVornShotBytes];
    std::memcpy(copy, bytes, sizeof copy);
    uint32_t v = b.value;
    if (std::string(b.what).find("NaN") != std::string::npos) std::memcpy(&v, &nan, 4);
    if (b.at == RemoteShotRecord::kClubOffset || b.at == RemoteShotRecord::kGreenOffset)
      copy[b.at] = static_cast<uint8_t>(v);
    else
      std::memcpy(copy + b.at, &v, 4);
    EXPECT_FALSE(ReadVornShotFile(copy, out));
  }
}

TEST_F(Vorn, TheProfessionalsShotsAreDownloadedInTurnAndPlayed) {
  VornGame *game = NewVornGame();
  ASSERT_NE(game, nullptr);
  game->courseSelection.currentRound = 0;
  game->courseSelection.currentHole = 3;
  GolfPlayer *pro = game->playerGroup->players[1];
  SetCurrentPlayer(pro);
  const Vec3 at{5.0f, 6.0f, 0.0f};
  server_.Set("/vorn2000/12-Pro+X/00030000.dat", 200, ShotFile(ShotRecord(4, 1, at, false)));
  server_.Set("/vorn2000/12-Pro+X/00030001.dat", 200, ShotFile(ShotRecord(20, 7, at, true)));
  game->FetchHoleData();
  EXPECT_EQ(pro->record.shotType, 1u);
  EXPECT_EQ(game->gameView->windDirection, 0x2000);
  EXPECT_FLOAT_EQ(gPowerMeter.swingPower, 0.8f);
  EXPECT_EQ(uint32_t{gVornGame.shotCounter}, 1u);
  EXPECT_EQ(gVornDownloadBusy, 0u);
  EXPECT_EQ(Queued().back(), kGolfShotDone);
  game->FetchHoleData();
  EXPECT_EQ(pro->record.club, 20);
  EXPECT_EQ(pro->record.shotType, 7u);
  // Each file played as his stroke, from the ball it brought.
  ASSERT_EQ(Played().size(), 2u);
  EXPECT_EQ(Played()[0].club, 4);
  EXPECT_EQ(Played()[1].club, 20);
  EXPECT_FLOAT_EQ(Played()[1].from.x, at.x);
  EXPECT_FLOAT_EQ(Played()[1].from.y, at.y);
  EXPECT_EQ(server_.Paths(), (std::vector<std::string>{"/vorn2000/12-Pro+X/00030000.dat",
                                                       "/vorn2000/12-Pro+X/00030001.dat"}));
  EXPECT_EQ(server_.Agents().back(), "NESKSHOT");
  // A download already running ignores a second one.
  gVornDownloadBusy = 1;
  game->FetchHoleData();
  EXPECT_EQ(server_.Paths().size(), 2u);
  EXPECT_EQ(uint32_t{gVornGame.shotCounter}, 2u);
  gVornDownloadBusy = 0;
  // The next hole starts from shot 0.
  uint32_t found = 0;
  gVornGame.holeList[1] = 9;
  game->StartNextHole(&found);
  EXPECT_EQ(found, 1u);
  EXPECT_EQ(uint32_t{gVornGame.shotCounter}, 0u);
  EXPECT_EQ(game->courseSelection.currentHole, 9);
  SetCurrentPlayer(nullptr);
  Queued();
}

TEST_F(Vorn, AMissingShotIsWaitedForAndAskedAgainUnderTheSameNumber) {
  VornGame *game = NewVornGame();
  ASSERT_NE(game, nullptr);
  SetCurrentPlayer(game->playerGroup->players[1]);
  const std::string path = "/vorn2000/12-Pro+X/00000000.dat";
  // The file comes once the player has chosen to go on waiting once; a bad
  // file before it counts as none.
  server_.Set(path, 200, ShotFile(ShotRecord(21, 0, {}, false)));
  static TestHttpServer *server;
  static std::string served, servedPath;
  server = &server_;
  servedPath = path;
  served = ShotFile(ShotRecord(2, 0, {1, 1, 0}, false));
  GiveUp() = false;
  gInternetServices.waitMs = [](uint32_t ms) {
    Log().push_back("wait " + std::to_string(ms));
    if (Count("wait 100") == 3) gWaitQuitRequested = 1;  // the player cancels the wait screen
    if (Count("wait 100") == 1000) server->Set(servedPath, 200, served);
  };
  game->FetchHoleData();
  EXPECT_EQ(Rec(game, 1).club, 2);
  EXPECT_EQ(Played().size(), 1u);  // the bad file was not played
  EXPECT_EQ(uint32_t{gVornGame.shotCounter}, 1u);
  // Asked twice: the bad file, then after the full wait; the same number both times.
  const std::vector<std::string> paths = server_.Paths();
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(paths[0], path);
  EXPECT_EQ(paths[1], path);
  EXPECT_EQ(Count("open"), 2);   // at the first failure, and again after the question
  EXPECT_EQ(Count("close"), 2);  // for the question, and when the file came
  EXPECT_EQ(Queued(), std::vector<uint32_t>{kGolfShotDone});
  SetCurrentPlayer(nullptr);
}

TEST_F(Vorn, AnUnscoredRoundStartsTheProfessionalsDownloadAtHisTurn) {
  for (uint32_t noScoring : {1u, 0u}) {
    SCOPED_TRACE(noScoring);
    VornGame *game = NewVornGame();
    ASSERT_NE(game, nullptr);
    gVornGame.noScoring = noScoring;
    gVornGame.shotCounter = 0;
    game->gameActive = 1;
    SetCurrentPlayer(game->playerGroup->players[1]);
    game->courseSelection.currentPlayer = 1;
    server_.Set("/vorn2000/12-Pro+X/00000000.dat", 200, ShotFile(ShotRecord(5, 0, {2, 2, 0}, false)));
    GolfHarness harness;
    game->HandleGolfMessage(kGolfTurnBegin, 0);
    EXPECT_EQ(uint32_t{gVornGame.shotCounter}, noScoring);
    if (noScoring) {
      EXPECT_EQ(harness.Count(FlowCall::kStartShotClock), 1);
      EXPECT_EQ(Rec(game, 1).club, 5);
      EXPECT_EQ(Queued(), std::vector<uint32_t>{kGolfShotDone});
    }
    SetCurrentPlayer(nullptr);
    Queued();
  }
}

// ---- a round --------------------------------------------------------------------------------

TEST_F(Vorn, ARoundAgainstTheProfessionalPlaysHisDownloadedShotsToTheEndOfTheList) {
  // The sample course, the program's own shots and after-shot handling:
  // the professional's round is recorded on holes 4 and 5, then a person
  // plays those two holes against it in an unscored round on one machine.
  testsupport::ScratchProgramFolder folder("vornround");
  GolfHarness harness;
  harness.UseSampleCourses();
  harness.swingScript = {{1.0f, 0}, {0.96f, 364}, {1.02f, -546}, {0.92f, 0}};
  const RecordedRound pro = RecordRound(harness, "Pro X", 3, 2);
  ASSERT_EQ(pro.shots.size(), 2u);
  std::vector<std::string> expected;
  for (const auto &[hole, shots] : pro.shots) {
    char path[64];
    std::snprintf(path, sizeof path, "/vorn2000/12-Pro+X/00%02d.pin", hole);
    server_.Set(path, 200, PinFile(static_cast<uint32_t>(pro.pins.at(hole))));
    expected.emplace_back(path);
    for (size_t shot = 0; shot < shots.size(); ++shot) {
      std::snprintf(path, sizeof path, "/vorn2000/12-Pro+X/00%02d%04zu.dat", hole, shot);
      server_.Set(path, 200, shots[shot]);
      expected.emplace_back(path);
    }
  }
  gVornGame.holeList[0] = 3;
  gVornGame.holeList[1] = 4;
  gVornGame.holeList[2] = -1;
  gVornGame.noScoring = 1;

  gRandomIndex = 90;
  gRandomIndexB = 3;
  ASSERT_TRUE(CreateGameForMode(7));
  auto *game = dynamic_cast<VornGame *>(gCurrentGame);
  ASSERT_NE(game, nullptr);
  const char *names[] = {"Ann", "Pro X"};
  for (int seat = 0; seat < 2; ++seat) {
    GolferRecord &r = Rec(game, seat);
    r.flags |= kGolferInUse | (seat == 0 ? kGolferSelected : kGolferRoster);
    std::snprintf(r.name, sizeof r.name, "%s", names[seat]);
    r.golferIndex = static_cast<uint16_t>(7 + seat);
    r.clubBag = kRosterClubBag;
  }
  ASSERT_TRUE(game->courseSelection.SetCurrentCourse(0, "HARROW"));
  game->courseSelection.holeCount = 18;
  game->courseSelection.roundCount = 1;
  game->courseSelection.pinSet = 0;
  RecordMessageBoxes();
  game->StartGame();
  harness.Pump(1000000);
  ASSERT_FALSE(harness.trace.empty());
  EXPECT_EQ(harness.trace.back(), kGolfEndGame);
  EXPECT_EQ(CountOf(harness.trace, kGolfHoleStart), 2);
  // Each hole: its pin, then every one of the professional's shots from
  // 0000, each played once as his stroke (scored by the after-shot
  // handling, the turn moved on once): his card is the recorded one, he
  // holed out with the last, and the person played his own.
  EXPECT_EQ(server_.Paths(), expected);
  for (int hole : {3, 4}) {
    SCOPED_TRACE(hole);
    EXPECT_GE(pro.shots.at(hole).size(), 2u);
    EXPECT_EQ(Strokes(game, 1, hole), pro.strokes.at(hole));
    EXPECT_GE(Strokes(game, 0, hole) & ~kPickedUp, 1u);
  }
  EXPECT_EQ(Count("open"), 0);  // no download was waited for
  ASSERT_FALSE(Boxes().empty());
  EXPECT_EQ(Boxes().back(), GameText("gNESKTournStr", 0, "Your round against the professional is over."));
}

}  // namespace
