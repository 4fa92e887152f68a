// An Internet tournament round killed in the middle and taken up again: a
// child process (this test program run again) plays a network round of
// mode 16 on the sample course and is killed (SIGKILL) after a few shots.
// At the next start the checkpoint it left is offered; taken, the round is
// rebuilt and its last shot launched again from the same position with
// the same velocity, spin and wind to the same first landing, without a
// new checkpoint, and the round is played to its end: its scores posted,
// its checkpoint gone. Declined, the checkpoint is gone. An Internet
// match's checkpoint comes back in place when the match starts.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "course/physics/ball_state.h"
#include "game/events/tournament_game.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/golfer_profile.h"
#include "game/flow/player_group.h"
#include "game/flow/shot_sequence.h"
#include "game/mode_factory.h"
#include "game/online/inet_match_game.h"
#include "game/online/inet_tournament_game.h"
#include "game/online/services/tourtrak_client.h"
#include "game/records/checkpoint.h"
#include "hud/shot/replay_buffer.h"
#include "platform/files_fs.h"
#include "platform/registry_store.h"
#include "support/fresh_memory.h"
#include "support/golf_harness.h"
#include "support/comm_machine.h"
#include "support/scratch_program.h"
#include "sys/jw/jw_mem.h"
#include "sys/registry_key.h"
#include "sys/util/byte_order.h"

namespace fs = std::filesystem;

namespace {

constexpr const char *kChildFolder = "QRL_KILLED_ROUND_DIR";
constexpr int kShotsBeforeKill = 3;
constexpr uint32_t kGameNumber = 0x41;

// The launch of every shot played (the ball as its checkpoint is taken:
// position, velocity, spin, wind) and the first landing of its recorded
// flight, in the order played.
struct Launch {
  Vec3 v[5];
};

// Where the flight just recorded first touched the ground (its rest when
// it never did).
Vec3 FirstLanding() {
  const int32_t n = ReplayGetCount();
  for (int32_t i = 1; i < n; ++i)
    if (ReplayGetRecord(i).state[kReplayContactCountByte] != 0) return ReplayGetRecord(i).position;
  return n > 0 ? ReplayGetRecord(n - 1).position : Vec3{};
}
std::vector<Launch> gLaunches;
void (*gProgramCheckpointWrite)() = nullptr;
fs::path gLaunchFile;

void NoteLaunch() {
  if (gProgramCheckpointWrite) gProgramCheckpointWrite();
  if (!gCurrentPlayer) return;
  const BallState &ball = gCurrentPlayer->record.ballAnim.ball;
  const Launch launch{{ball.position, ball.velocity, ball.spinVector, ball.wind, FirstLanding()}};
  gLaunches.push_back(launch);
  if (gLaunchFile.empty()) return;
  {
    std::ofstream out(gLaunchFile, std::ios::app);
    for (const Vec3 &v : launch.v) {
      char words[128];
      std::snprintf(words, sizeof words, "%a %a %a ", v.x, v.y, v.z);
      out << words;
    }
    out << "\n";
  }
  // Waits here, the shot's checkpoint written, to be killed.
  if (gLaunches.size() == kShotsBeforeKill)
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

std::vector<Launch> ReadLaunches(const fs::path &file) {
  std::vector<Launch> launches;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    Launch launch{};
    std::string w[3];
    bool whole = true;
    for (Vec3 &v : launch.v) {
      if (!(words >> w[0] >> w[1] >> w[2])) whole = false;
      v = {std::strtof(w[0].c_str(), nullptr), std::strtof(w[1].c_str(), nullptr), std::strtof(w[2].c_str(), nullptr)};
    }
    if (whole) launches.push_back(launch);
  }
  return launches;
}

void ExpectSame(const Vec3 &a, const Vec3 &b, const char *what) {
  EXPECT_EQ(a.x, b.x) << what;
  EXPECT_EQ(a.y, b.y) << what;
  EXPECT_EQ(a.z, b.z) << what;
}

// The program folder and the settings file of the folder given.
void UseFolder(const fs::path &root) {
  PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, root.string(), "QRL3D"}});
  PLAT_FilesForgetAll();
  REGSTORE_UseFile((root / "registry.txt").string());
}

// The tournament service: every stroke card posted, as the round's scores
// stood at the post.
std::vector<std::array<uint8_t, 18>> gPostedStrokes;

class RecordingService : public TourTrakClient {
 public:
  int32_t Open() override { return 1; }
  int32_t InitScorecard(const char *, const char *, const uint32_t *, uint32_t, char *reply, size_t) override {
    reply[0] = '\0';
    return kStatusOk;
  }
  void ClearHoleScores() override { card_.fill(0); }
  void AddHoleScores(const uint32_t values[18], uint32_t, int32_t putts) override {
    if (!putts)
      for (int h = 0; h < 18; ++h) card_[h] = static_cast<uint8_t>(values[h]);
  }
  int32_t UpdateScorecard(char *reply, size_t, int32_t *status) override {
    gPostedStrokes.push_back(card_);
    reply[0] = '\0';
    if (status) *status = kStatusOk;
    return 1;
  }
  int32_t SendScorecard(uint32_t) override { return 1; }
  int32_t GetLeaderBoard() override { return 0; }
  int32_t LeaderBoardCount() override { return 0; }
  void GetLeaderBoardEntry(int32_t, uint8_t *) override {}
  int32_t GetGroupScores() override { return 0; }
  int32_t GroupScoresCount() override { return 0; }
  void GetGroupScoresEntry(int32_t, uint8_t *) override {}
  int32_t GetMatchLeaderBoard(uint8_t *) override { return 0; }
  int32_t PostPlayerShot(const uint8_t *, uint32_t, int32_t, int32_t, const char *) override { return 1; }

 private:
  std::array<uint8_t, 18> card_{};
};

// What an Internet round asks beyond the harness: no waits, the standings
// closed at once, the landings noted.
void InstallRoundStandIns() {
  gInternetServices = InternetServices{};
  gInternetServices.waitMs = [](uint32_t) {};
  gInternetServices.showMessage = [](const char *, const char *, int32_t, uint32_t) { return 0; };
  gTournamentServices = TournamentServices{};
  gTournamentServices.showEventStandings = [] { PostGolfMessage(kGolfStandingsClosed, 0); };
  gTournamentServices.showRoundStandings = [](uint32_t) {
    PostGolfMessage(gCurrentGame->gameAborted ? kGolfEndGame : kGolfStandingsClosed, 0);
  };
  gTourTrakClientMaker = []() -> TourTrakClient * { return new RecordingService; };
  gPostedStrokes.clear();
  gProgramCheckpointWrite = gShotServices.writeCheckpoint;
  gShotServices.writeCheckpoint = NoteLaunch;
  gLaunches.clear();
}

// The round's end clears the checkpoint as the program does.
void ForwardCheckpointClear(GolfHarness &harness) {
  harness.forward = [](FlowCall call, intptr_t, intptr_t) -> intptr_t {
    if (call == FlowCall::kClearCheckpoint) gCheckPoint.Clear();
    return 0;
  };
  harness.forwarded = {FlowCall::kClearCheckpoint};
}

std::string Value(const char *name) {
  RegistryKey key("CheckPoint", 1);
  char text[256] = {};
  const int got = key.GetString(name, text, sizeof text);
  key.Close();
  return got ? text : "";
}

// One machine's comm layer with no peers: the round's barriers pass on
// this machine's own state.
struct LoneMachine {
  LoneMachine() {
    if (comm.Listen() == 0 || !comm.AcceptPeers(0, 1000)) return;
    CommTiming timing;
    timing.checkIntervalMs = 20;
    comm.Start(timing);
    ready = true;
  }
  ~LoneMachine() { comm.Shutdown(); }
  CommMachine comm;
  bool ready = false;
};

// The main loop of a network round until its end (or a time limit), the
// game's clock following the real one while it waits.
// True when the round ended.
bool PumpNetworkRound(GolfHarness &harness) {
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(120)) {
    const size_t seen = harness.trace.size();
    const int taken = harness.Pump(1);
    if (harness.trace.size() > seen && harness.trace.back() == kGolfEndGame && gCurrentGame &&
        !gCurrentGame->gameActive)
      return true;
    if (taken == 0) {
      const auto before = std::chrono::steady_clock::now();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      harness.clock += static_cast<uint32_t>(
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - before).count());
    }
  }
  return false;
}

std::string Trace(const GolfHarness &harness) {
  std::string text;
  char id[8];
  for (uint32_t message : harness.trace) {
    std::snprintf(id, sizeof id, " %x", message);
    text += id;
  }
  return text;
}

// The child's part: a network round of mode 16 by "Ann", two holes of the
// sample course, played until the parent kills it.
TEST(KilledRoundChild, PlaysUntilKilled) {
  const char *folder = std::getenv(kChildFolder);
  if (!folder) GTEST_SKIP() << "run by KilledRound only";
  testsupport::FreshHandleTables();
  UseFolder(folder);
  GolfHarness harness;
  harness.UseSampleCourses();
  ForwardCheckpointClear(harness);
  InstallRoundStandIns();
  LoneMachine machine;
  ASSERT_TRUE(machine.ready);
  gLaunchFile = fs::path(folder) / "launches.txt";

  ASSERT_TRUE(CreateGameForMode(kInternetTournamentId));
  GameModeBase *game = gCurrentGame;
  game->SetNetworkGame(1);
  GolfPlayer *ann = game->playerGroup->players[0];
  ann->netPlayerId = machine.comm.LocalId();
  GolferRecord &r = ann->record;
  r.flags |= kGolferInUse | kGolferSelected;
  std::snprintf(r.name, sizeof r.name, "%s", "Ann");
  std::snprintf(r.netName, sizeof r.netName, "%s", "Ann");
  r.clubBag = kRosterClubBag;
  ASSERT_EQ(CreateGolferProfile("Ann", 0), 0);
  std::snprintf(gNetPlayerName, sizeof gNetPlayerName, "%s", "Ann");
  CourseSelection &cs = game->courseSelection;
  ASSERT_TRUE(cs.SetCurrentCourse(0, "HARROW"));
  cs.firstHole = cs.currentHole = cs.currentRound = 0;
  cs.holeCount = 2;
  cs.roundCount = 1;
  gCheckPoint.InitFromNumber(kGameNumber);
  game->StartGame();
  PumpNetworkRound(harness);
  FAIL() << "the round ended before it was killed:" << Trace(harness) << "; shots " << harness.shotsPlayed;
}

LoneMachine *gLone = nullptr;

class KilledRound : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("QRL_PROGRAM_DIR")) GTEST_SKIP() << "no program folder given";
    testsupport::FreshHandleTables();
    folder_ = std::make_unique<testsupport::ScratchProgramFolder>("killed");
  }
  void TearDown() override {
    gCheckPoint.Clear();
    gCheckPoint.name[0] = '\0';
    gCheckpointServices = CheckpointServices{};
    gInternetServices = InternetServices{};
    gTournamentServices = TournamentServices{};
    gTourTrakClientMaker = nullptr;
    gLaunchFile.clear();
    REGSTORE_UseFile("");
    folder_.reset();
  }

  // This program again, running the child's part in the folder, killed
  // once it has played its shots: the first landings it saw.
  std::vector<Launch> PlayAndKill() {
    const fs::path launches = folder_->Root() / "launches.txt";
    fs::remove(launches);
    const pid_t child = fork();
    if (child == 0) {
      setenv(kChildFolder, folder_->Root().c_str(), 1);
      // The child runs its one case, whichever shard of the cases this is.
      unsetenv("GTEST_TOTAL_SHARDS");
      unsetenv("GTEST_SHARD_INDEX");
      char filter[] = "--gtest_filter=KilledRoundChild.PlaysUntilKilled";
      char self[] = "/proc/self/exe";
      char *argv[] = {self, filter, nullptr};
      execv(self, argv);
      _exit(127);
    }
    EXPECT_GT(child, 0);
    std::vector<Launch> seen;
    int status = 0;
    bool exited = false;
    for (int i = 0; i < 6000 && seen.size() < kShotsBeforeKill; ++i) {
      if (waitpid(child, &status, WNOHANG) == child) {
        exited = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      seen = ReadLaunches(launches);
    }
    if (!exited) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
    }
    EXPECT_FALSE(exited) << "the child ended by itself, status " << status;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(seen.size(), static_cast<size_t>(kShotsBeforeKill));
    UseFolder(folder_->Root());
    return seen;
  }

  // The start of network play in this process: the front end's game
  // current, the stand-ins of the comm layer, the offer answered.
  void StartAgain(GolfHarness &harness, int32_t answer) {
    harness.UseSampleCourses();
    ForwardCheckpointClear(harness);
    InstallRoundStandIns();
    answer_ = answer;
    asked_ = 0;
    gCheckpointServices = CheckpointServices{};
    gCheckpointServices.ask = [](const char *, int32_t) {
      ++asked_;
      return answer_;
    };
    gCheckpointServices.createCommLayer = [](uint32_t) { return true; };
    gCheckpointServices.firstPlayerNetId = [] { return gLone ? gLone->comm.LocalId() : 0u; };
    gCheckPoint.name[0] = '\0';
    gCheckPoint.resuming = 0;
    ASSERT_TRUE(CreateGameForMode(0));
  }

  fs::path Main() const { return folder_->Root() / "Games" / "41.chk"; }
  fs::path Backup() const { return folder_->Root() / "Games" / "41-b2.chk"; }

  std::unique_ptr<testsupport::ScratchProgramFolder> folder_;
  static inline int32_t answer_ = 0;
  static inline int asked_ = 0;
  static inline std::vector<int> waited_;
};

TEST_F(KilledRound, IsOfferedRebuiltItsLastShotLaunchedAgainAsItWasAndPlayedToItsEnd) {
  const std::vector<Launch> before = PlayAndKill();
  ASSERT_EQ(before.size(), static_cast<size_t>(kShotsBeforeKill));
  ASSERT_TRUE(fs::exists(Main()));
  ASSERT_TRUE(fs::exists(Backup()));
  EXPECT_EQ(Value("InProgress"), "41");

  GolfHarness harness;
  LoneMachine machine;
  ASSERT_TRUE(machine.ready);
  gLone = &machine;
  StartAgain(harness, 0);
  const std::string mainTime = Value("Main");
  struct stat st {};
  ASSERT_EQ(stat(Main().c_str(), &st), 0);
  const auto written = st.st_mtim;

  const uint32_t resumedAt = static_cast<uint32_t>(std::time(nullptr));
  ASSERT_EQ(gCheckPoint.ResumeIfInProgress(), 1u);
  EXPECT_EQ(asked_, 1);
  ASSERT_NE(dynamic_cast<INetTournamentGame *>(gCurrentGame), nullptr);
  EXPECT_EQ(gCurrentGame->GetGameMode(2), kInternetTournamentId);
  EXPECT_TRUE(gCurrentGame->IsNetworkGame());
  // Begun again as a started game is: the comm layer told, and the play
  // time counted from the restore.
  EXPECT_TRUE(machine.comm.GameStarted());
  EXPECT_GE(gCurrentGame->netGameStart, resumedAt);
  EXPECT_LE(gCurrentGame->netGameStart, static_cast<uint32_t>(std::time(nullptr)));
  // The last shot launched again as it was first launched.
  ASSERT_EQ(gLaunches.size(), 1u);
  const char *what[] = {"position", "velocity", "spin", "wind", "first landing"};
  for (int i = 0; i < 5; ++i) ExpectSame(gLaunches[0].v[i], before.back().v[i], what[i]);
  // Not a shot of the same spot by chance: the killed round moved on.
  EXPECT_NE(before[0].v[0].y, before.back().v[0].y);
  // The shot played again wrote no checkpoint.
  EXPECT_EQ(gCheckPoint.IsResuming(), 0u);
  ASSERT_EQ(stat(Main().c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, written.tv_sec);
  EXPECT_EQ(st.st_mtim.tv_nsec, written.tv_nsec);
  EXPECT_EQ(Value("Main"), mainTime);

  // The round goes on from there to its end: the scores of both holes,
  // the strokes played before the kill among them, posted; the checkpoint
  // gone with the round.
  GolfPlayer *ann = gCurrentGame->playerGroup->players[0];
  ASSERT_TRUE(PumpNetworkRound(harness)) << "no end:" << Trace(harness);
  EXPECT_GT(gLaunches.size(), 1u);
  ASSERT_FALSE(gPostedStrokes.empty());
  for (uint16_t hole = 0; hole < 2; ++hole) {
    uint32_t strokes = 0;
    ann->record.GetHoleStrokes(0, hole, &strokes, nullptr);
    EXPECT_EQ(gPostedStrokes.back()[hole], strokes) << "hole " << hole + 1;
    EXPECT_GT(strokes, 0u) << "hole " << hole + 1;
  }
  // The killed round's shots were all on the first hole.
  uint32_t firstHole = 0;
  ann->record.GetHoleStrokes(0, 0, &firstHole, nullptr);
  EXPECT_GE(firstHole, static_cast<uint32_t>(kShotsBeforeKill));
  EXPECT_FALSE(fs::exists(Main()));
  EXPECT_FALSE(fs::exists(Backup()));
  for (const char *v : {"InProgress", "Main", "Backup"}) EXPECT_EQ(Value(v), "") << v;
  gLone = nullptr;
}

TEST_F(KilledRound, DeclinedTheCheckpointIsGone) {
  ASSERT_EQ(PlayAndKill().size(), static_cast<size_t>(kShotsBeforeKill));
  ASSERT_TRUE(fs::exists(Main()));
  GolfHarness harness;
  StartAgain(harness, 1);
  EXPECT_EQ(gCheckPoint.ResumeIfInProgress(), 0u);
  EXPECT_EQ(asked_, 1);
  EXPECT_TRUE(gLaunches.empty());
  EXPECT_FALSE(fs::exists(Main()));
  EXPECT_FALSE(fs::exists(Backup()));
  for (const char *v : {"InProgress", "Main", "Backup"}) EXPECT_EQ(Value(v), "") << v;
}

// An Internet match checkpointed at a turn, taken up again: prepared at
// the entry into network play, then restored in place by the match's start
// (0x705) on the sample course. Only this machine's own turn is played
// again; on the other's it waits for that machine's shot.
TEST_F(KilledRound, AMatchIsRestoredByItsStartAndOnlyThisMachinesTurnIsPlayedAgain) {
  for (const uint16_t turn : {0, 1}) {
    SCOPED_TRACE(turn);
    GolfHarness harness;
    LoneMachine machine;
    ASSERT_TRUE(machine.ready);
    gLone = &machine;
    StartAgain(harness, 0);
    waited_.clear();
    gCheckpointServices.waitForResumedPlayers = [](int hosted) { waited_.push_back(hosted); };

    // The match as the network set-up makes it: Ann here, Bo remote.
    auto makeMatch = [&] {
      ASSERT_TRUE(CreateGameForMode(kInternetMatchId));
      auto *match = dynamic_cast<INetTourneyMatchGame *>(gCurrentGame);
      ASSERT_NE(match, nullptr);
      match->modeId = kInternetMatchId;
      match->SetNetworkGame(1);
      match->localPlayer = 0;
      CourseSelection &cs = match->courseSelection;
      ASSERT_TRUE(cs.SetCurrentCourse(0, "HARROW"));
      cs.firstHole = cs.currentHole = cs.currentRound = 0;
      cs.holeCount = 2;
      cs.roundCount = 1;
    };
    makeMatch();
    GameModeBase *game = gCurrentGame;
    const char *names[] = {"Ann", "Bo"};
    for (int i = 0; i < 2; ++i) {
      GolfPlayer *p = game->playerGroup->players[i];
      p->record.flags |= kGolferInUse | kGolferSelected;
      std::snprintf(p->record.name, sizeof p->record.name, "%s", names[i]);
      p->record.clubBag = kRosterClubBag;
      p->netPlayerId = i == 0 ? machine.comm.LocalId() : 99;
    }
    if (turn == 0) {
      ASSERT_EQ(CreateGolferProfile("Ann", 0), 0);  // kept for the second pass
    }
    std::snprintf(gNetPlayerName, sizeof gNetPlayerName, "%s", "Ann");
    gNetGameRecord.bytes[SessionRecord::kGameTypeAt] = kMatchGameType;
    // The game Ann played in (id 0x31), its weather the match's.
    std::memset(gNetPlayerRecord.bytes, 0, sizeof gNetPlayerRecord.bytes);
    byteorder::PutU32(gNetPlayerRecord.bytes + SessionRecord::kGameIdAt, 0x31);
    byteorder::PutU32(gNetPlayerRecord.bytes + SessionRecord::kWeatherAt, 0x222222);
    static_cast<INetTourneyMatchGame *>(game)->holeResult[0] = 1;
    game->courseSelection.SetCurrentPlayerIndex(turn);
    SetCurrentPlayer(game->playerGroup->players[turn]);
    gCheckPoint.InitFromNumber(0x42);
    gCheckPoint.Write();
    ASSERT_TRUE(fs::exists(folder_->Root() / "Games" / "42.chk"));

    // The next entry into network play: the match offered, resumed.
    gCheckPoint.name[0] = '\0';
    ASSERT_TRUE(CreateGameForMode(0));
    ASSERT_EQ(gCheckPoint.ResumeIfInProgress(), 1u);
    EXPECT_EQ(asked_, 1);
    EXPECT_EQ(waited_, std::vector<int>{0});
    ASSERT_EQ(gCheckPoint.IsMatchResumePending(), 1u);

    // The wait screens brought Bo back in a game of a new id; the match
    // starts, and plays on in that game.
    byteorder::PutU32(gNetPlayerRecord.bytes + SessionRecord::kGameIdAt, 0x32);
    makeMatch();
    auto *match = static_cast<INetTourneyMatchGame *>(gCurrentGame);
    gLaunches.clear();
    const uint32_t startedAt = static_cast<uint32_t>(std::time(nullptr));
    ASSERT_FALSE(machine.comm.GameStarted());
    match->HandleGolfMessage(kGolfGameStart, 0);
    EXPECT_TRUE(machine.comm.GameStarted());
    EXPECT_GE(match->netGameStart, startedAt);
    EXPECT_EQ(gCheckPoint.IsMatchResumePending(), 0u);
    EXPECT_EQ(gCheckPoint.GetMatchGame(), nullptr);
    EXPECT_EQ(gCurrentGame, match);
    EXPECT_EQ(match->holeResult[0], 1);
    EXPECT_EQ(gNetPlayerRecord.GameId(), 0x32u);
    EXPECT_EQ(byteorder::GetU32(gNetPlayerRecord.bytes + SessionRecord::kWeatherAt), 0x222222u);
    EXPECT_EQ(match->courseSelection.currentPlayer, turn);
    EXPECT_EQ(gCurrentPlayer, match->playerGroup->players[turn]);
    EXPECT_EQ(gLaunches.size(), turn == 0 ? 1u : 0u);
    EXPECT_EQ(gCheckPoint.IsResuming(), turn == 0 ? 0u : 1u);

    gCheckPoint.Clear();
    gCheckPoint.name[0] = '\0';
    std::memset(gNetGameRecord.bytes, 0, sizeof gNetGameRecord.bytes);
    gLone = nullptr;
  }
}

}  // namespace
