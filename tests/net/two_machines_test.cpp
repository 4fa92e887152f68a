// Two machines of a network game as two processes of net_golfer on
// 127.0.0.1: a whole round in step, a ball dropped on one machine and
// placed on the other, a shoot-out settled by a chip-off, a machine
// killed in the middle of a hole, a machine stopped while its player is
// on turn, a VORN round of both against a professional served by a test
// service, a machine quitting right after its golfer's shot, a machine
// sending what only the network layer or the turn's leader may say, the
// chat between the two, and drives into a tree flown alike on both.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/flow/golf_flow.h"
#include "game/modes/shootout_game.h"
#include "support/golf_harness.h"
#include "support/png_image.h"
#include "support/scratch_program.h"
#include "support/vorn_service.h"

namespace fs = std::filesystem;

namespace {

struct Seen {
  std::vector<uint32_t> trace;
  int replays = -1, swings = -1;
  std::vector<std::string> strokes[3];
  std::vector<std::string> rests;
  std::vector<std::string> hits;  // every shot's contacts: seat, cell, where and when
  std::vector<std::string> rested, placed;  // each shot's rest; the ball as each after-shot ended
  std::vector<std::string> shown;
  std::vector<std::string> chat;  // the chat panel's lines; the third prepared phrase
  std::string phrase;
  std::vector<std::pair<uint32_t, uint32_t>> sent;
  // The shoot-out's: the seats out of play, the standings shown, the
  // chip-off messages, both balls after each shot.
  std::vector<int> out, standings, chipOffMessages;
  std::vector<std::string> balls;
  bool complete = false;
  int dropped = -1, cleared = -1;  // messages refused unread; checkpoint clears

  int Count(uint32_t id) const { return static_cast<int>(std::count(trace.begin(), trace.end(), id)); }
  int Sent(uint32_t code) const {
    return static_cast<int>(std::count_if(sent.begin(), sent.end(), [code](auto &s) { return s.first == code; }));
  }
};

Seen ReadResult(const fs::path &file) {
  Seen s;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "trace") {
      std::string id;
      while (words >> id) s.trace.push_back(static_cast<uint32_t>(std::stoul(id, nullptr, 16)));
    } else if (key == "replays") {
      words >> s.replays;
    } else if (key == "swings") {
      words >> s.swings;
    } else if (key == "strokes") {
      int seat = 0;
      words >> seat;
      std::string n;
      while (words >> n) s.strokes[seat % 3].push_back(n);
    } else if (key == "rest") {
      s.rests.push_back(line);
    } else if (key == "hit") {
      s.hits.push_back(line.substr(4));
    } else if (key == "rested") {
      s.rested.push_back(line.substr(7));
    } else if (key == "placed") {
      s.placed.push_back(line.substr(7));
    } else if (key == "chat") {
      s.chat.push_back(line.substr(5));
    } else if (key == "phrase") {
      s.phrase = line.size() > 7 ? line.substr(7) : "";
    } else if (key == "shown") {
      s.shown.push_back(line.substr(6));
    } else if (key == "sent") {
      std::string code, value;
      words >> code >> value;
      s.sent.emplace_back(std::stoul(code, nullptr, 16), std::stoul(value, nullptr, 16));
    } else if (key == "out" || key == "standings" || key == "chipoff") {
      int n = 0;
      words >> n;
      (key == "out" ? s.out : key == "standings" ? s.standings : s.chipOffMessages).push_back(n);
    } else if (key == "balls") {
      s.balls.push_back(line);
    } else if (key == "dropped") {
      words >> s.dropped;
    } else if (key == "cleared") {
      words >> s.cleared;
    } else if (key == "end") {
      s.complete = true;
    }
  }
  return s;
}

class TwoMachines : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("qrl_net_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override {
    for (pid_t pid : started)
      if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    fs::remove_all(folder);
  }

  pid_t Start(const std::string &role, const std::string &scenario, const std::string &port = "") {
    const std::string log = (folder / (role + ".log")).string();
    const pid_t pid = fork();
    if (pid == 0) {
      const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, 1);
      dup2(fd, 2);
      const std::string dir = folder.string();
      if (port.empty())
        execl(QRL_NET_GOLFER, QRL_NET_GOLFER, role.c_str(), dir.c_str(), scenario.c_str(), static_cast<char *>(nullptr));
      else
        execl(QRL_NET_GOLFER, QRL_NET_GOLFER, role.c_str(), dir.c_str(), scenario.c_str(), port.c_str(),
              static_cast<char *>(nullptr));
      _exit(127);
    }
    started.push_back(pid);
    return pid;
  }

  // Host and joiner of a scenario; false when the host never listened.
  bool StartBoth(const std::string &scenario) {
    host = Start("host", scenario);
    // The host listens once it has started, however long a loaded machine
    // takes; a host that ended first never will.
    const fs::path portFile = folder / "port";
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    std::string port;
    while (port.empty() && std::chrono::steady_clock::now() < end && waitpid(host, nullptr, WNOHANG) == 0) {
      std::ifstream(portFile) >> port;
      if (port.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (port.empty()) return false;
    joiner = Start("join", scenario, port);
    return true;
  }

  // The exit code, 128 + the signal that ended it, or -1 after `seconds`.
  static int Wait(pid_t pid, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

  // Both machines of a scenario played to their end, each one's result
  // read into a (host) and b (joiner).
  void PlayBoth(const std::string &scenario, int hostSeconds, Seen &a, Seen &b) {
    ASSERT_TRUE(StartBoth(scenario)) << "the host never listened\n" << Log("host");
    ASSERT_EQ(Wait(host, hostSeconds), 0) << Log("host");
    ASSERT_EQ(Wait(joiner, 60), 0) << Log("join");
    a = ReadResult(folder / "result.1");
    b = ReadResult(folder / "result.2");
    ASSERT_TRUE(a.complete && b.complete);
  }

  std::string Log(const std::string &role) const {
    std::ifstream in(folder / (role + ".log"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path folder;
  std::vector<pid_t> started;
  pid_t host = -1, joiner = -1;
};

TEST_F(TwoMachines, PlayNineHolesOfStrokePlayInStep) {
  Seen a, b;
  ASSERT_NO_FATAL_FAILURE(PlayBoth("round", 400, a, b));

  // Both end with the same card, every hole played by both golfers.
  EXPECT_EQ(a.strokes[0], b.strokes[0]);
  EXPECT_EQ(a.strokes[1], b.strokes[1]);
  ASSERT_EQ(a.strokes[0].size(), 9u);
  for (int seat = 0; seat < 2; ++seat)
    for (const std::string &n : a.strokes[seat]) EXPECT_NE(n, "0");
  // Each machine swung for its own golfer; the other played every one of
  // those shots again, and after each the ball lay at rest in the same
  // place on both.
  EXPECT_GT(a.swings, 9);
  EXPECT_GT(b.swings, 9);
  EXPECT_EQ(a.replays, b.swings);
  EXPECT_EQ(b.replays, a.swings);
  EXPECT_EQ(a.rests, b.rests);
  EXPECT_EQ(static_cast<int>(a.rests.size()), a.swings + b.swings);
  // Every barrier passed: the turn's (0x70c on the leader) and the shot's
  // (0x721), once for each of the leader's swings; the first hole's load
  // and the standings once.
  for (const Seen *s : {&a, &b}) {
    EXPECT_EQ(s->Count(kGolfTurnReady), s->swings);
    EXPECT_EQ(s->Count(kGolfSendBallPosition), s->swings);
    EXPECT_EQ(s->Count(kGolfEndGame), 1);
    EXPECT_EQ(s->trace.back(), kGolfEndGame);
  }
  EXPECT_EQ(a.Count(kGolfHoleStart), 9);
  EXPECT_EQ(b.Count(kGolfHoleStart), 9);
  // The first hole started together once its load had passed the barrier.
  EXPECT_EQ(a.Sent(kGolfHoleStart), 1);
  EXPECT_EQ(b.Sent(kGolfHoleStart), 0);
  // Each told the other of its leaving at the end.
  EXPECT_EQ(a.sent.back(), std::make_pair(uint32_t{kGolfPlayerLeft}, uint32_t{1}));
  EXPECT_EQ(b.sent.back(), std::make_pair(uint32_t{kGolfPlayerLeft}, uint32_t{2}));
}

// Each golfer drives into a tree from the tee: the machine on turn works
// the flight out and sends the shot, the other flies it again from the
// record. On both the ball meets the same tree at the same moment and in the
// same place, and every ball of the hole comes to rest in the same place.
TEST_F(TwoMachines, DrivesIntoATreeMeetItAlikeOnBothMachines) {
  Seen a, b;
  ASSERT_NO_FATAL_FAILURE(PlayBoth("tree", 200, a, b));

  EXPECT_EQ(a.hits, b.hits);
  EXPECT_EQ(a.rests, b.rests);
  EXPECT_EQ(static_cast<int>(a.rests.size()), a.swings + b.swings);
  // Both tee shots, the first of each seat, met the same tree.
  std::string cell[2];
  for (const std::string &h : a.hits) {
    std::istringstream words(h);
    int seat = -1;
    std::string c;
    words >> seat >> c;
    if (seat >= 0 && seat < 2 && cell[seat].empty()) cell[seat] = c;
  }
  EXPECT_FALSE(cell[0].empty()) << "the host's golfer met nothing";
  EXPECT_EQ(cell[0], cell[1]);
  EXPECT_EQ(a.strokes[0], b.strokes[0]);
  EXPECT_EQ(a.strokes[1], b.strokes[1]);
}

TEST_F(TwoMachines, ABallDroppedOnThePlayersMachineLiesThereOnTheOther) {
  Seen a, b;
  ASSERT_NO_FATAL_FAILURE(PlayBoth("drop", 300, a, b));

  // Each machine chose the drop for its own golfer's first shot and sent
  // the point once.
  for (const Seen *s : {&a, &b}) {
    EXPECT_EQ(s->Sent(kGolfDropBall), 1);
    EXPECT_EQ(s->Sent(kGolfRemoteBallDrop), 1);
  }
  // On the first hole both machines saw every ball rest, and every
  // after-shot end, in the same place: the dropped balls too, moved out of
  // the water.
  EXPECT_EQ(a.rested, b.rested);
  EXPECT_EQ(a.placed, b.placed);
  ASSERT_EQ(a.rested.size(), a.placed.size());
  ASSERT_GE(a.placed.size(), 2u);
  for (size_t shot : {0, 1}) EXPECT_NE(a.placed[shot], a.rested[shot]);
  // The same card on both; the first hole cost each golfer his shot, the
  // drop's stroke and at least one more.
  ASSERT_EQ(a.strokes[0].size(), 2u);
  for (int seat = 0; seat < 2; ++seat) {
    EXPECT_EQ(a.strokes[seat], b.strokes[seat]);
    EXPECT_GE(std::stoi(a.strokes[seat].front()), 3);
  }
  // The joiner's gimme and mulligan for the host's golfer reached both
  // machines and neither took them: one after-shot for every shot.
  EXPECT_EQ(b.Sent(kGolfHoleOut), 1);
  EXPECT_EQ(b.Sent(kGolfTakeBackShot), 1);
  for (const Seen *s : {&a, &b}) {
    EXPECT_EQ(s->Count(kGolfTakeBackShot), 1);
    EXPECT_EQ(s->placed.size(), s->rested.size());
  }
}

TEST_F(TwoMachines, AShootOutTiedOnItsHoleIsSettledByChipOffsInStep) {
  Seen a, b;
  ASSERT_NO_FATAL_FAILURE(PlayBoth("shootout", 400, a, b));

  // Both machines saw the same game: every ball after every shot, the
  // chip-off's included, the cards, who went out and who won.
  EXPECT_EQ(a.balls, b.balls);
  EXPECT_EQ(static_cast<int>(a.balls.size()), a.swings + b.swings);
  EXPECT_EQ(a.strokes[0], b.strokes[0]);
  EXPECT_EQ(a.strokes[1], b.strokes[1]);
  // One hole for two golfers; swung alike, they tied it (message 3) and
  // the first chip-off (message 4), and the second put out the host's
  // golfer, whose chip ran long.
  ASSERT_EQ(a.strokes[0].size(), 1u);
  EXPECT_EQ(a.strokes[0], a.strokes[1]);
  for (const Seen *s : {&a, &b}) {
    EXPECT_EQ(s->chipOffMessages, (std::vector<int>{3, 4}));
    EXPECT_EQ(s->out, std::vector<int>{0});
    EXPECT_EQ(s->standings, std::vector<int>{1});
    // Each chip-off's barrier passed once, its spot came once and each
    // golfer chipped from it.
    EXPECT_EQ(s->Count(kGolfShootoutChipOff), 2);
    EXPECT_EQ(s->Count(kGolfShootoutSpot), 2);
    EXPECT_EQ(s->Count(kGolfShootoutChipOffTurn), 2);
    EXPECT_EQ(s->Count(kGolfTurnReady), s->swings);
    EXPECT_EQ(s->Count(kGolfEndGame), 1);
    EXPECT_EQ(s->trace.back(), kGolfEndGame);
  }
  EXPECT_EQ(a.replays, b.swings);
  EXPECT_EQ(b.replays, a.swings);
  // The leading machine found the spots and sent them.
  EXPECT_EQ(a.Count(kGolfShootoutSendSpot), 2);
  EXPECT_EQ(a.Sent(kGolfShootoutSpot), 2);
  EXPECT_EQ(b.Sent(kGolfShootoutSpot), 0);
}

TEST_F(TwoMachines, AMachineKilledInTheMiddleOfAHoleEndsTheMatch) {
  ASSERT_TRUE(StartBoth("die")) << "the host never listened\n" << Log("host");
  ASSERT_EQ(Wait(host, 120), 0) << Log("host");
  EXPECT_EQ(Wait(joiner, 10), 128 + SIGKILL);
  const Seen a = ReadResult(folder / "result.1");
  ASSERT_TRUE(a.complete);
  EXPECT_EQ(a.Count(kGolfPlayerDropped), 1);
  EXPECT_EQ(a.Count(kGolfEndGame), 0);  // sent, not posted: it ended at once
  EXPECT_EQ(a.shown, std::vector<std::string>{"All the other players have left the game."});
  // Ended with 1: nobody else is told.
  EXPECT_EQ(a.Sent(kGolfPlayerLeft), 0);
  // The leaver's unfinished hole counts nothing.
  EXPECT_EQ(a.strokes[1].front(), "0");
}

TEST_F(TwoMachines, AMachineStoppedOnTurnIsGivenUpAfterTheKeepAliveLimit) {
  ASSERT_TRUE(StartBoth("stop")) << "the host never listened\n" << Log("host");
  ASSERT_EQ(Wait(host, 120), 0) << Log("host");
  const Seen a = ReadResult(folder / "result.1");
  ASSERT_TRUE(a.complete);
  EXPECT_EQ(a.Count(kGolfPlayerDropped), 0);  // the connection stayed open
  EXPECT_EQ(a.Count(kGolfEndGame), 1);
  EXPECT_EQ(a.shown, std::vector<std::string>{"The connection to the other players was lost."});
  // Five requests went unanswered before the sixth tick gave up.
  EXPECT_GE(a.Sent(kGolfPing), 5);
  EXPECT_EQ(a.sent.back(), std::make_pair(uint32_t{kGolfPlayerLeft}, uint32_t{1}));
}

TEST_F(TwoMachines, PlayAVornRoundAgainstOneRecordedProfessional) {
  // The service: the professional's first three holes of the sample course,
  // recorded by playing them, served from 127.0.0.1 to both machines.
  testsupport::TestHttpServer service;
  ASSERT_NE(service.Host(), "127.0.0.1:0");
  testsupport::RecordedRound pro;
  std::vector<std::string> paths;
  {
    testsupport::ScratchProgramFolder program("vorn_service");
    GolfHarness harness;
    harness.UseSampleCourses();
    harness.swingScript = {{1.0f, 0}, {0.96f, 364}, {1.02f, -546}, {0.92f, 0}};
    pro = testsupport::RecordRound(harness, "Pro X", 0, 3);
  }
  ASSERT_EQ(pro.shots.size(), 3u);
  for (const auto &[hole, shots] : pro.shots) {
    char path[64];
    std::snprintf(path, sizeof path, "/vorn2000/12-Pro+X/00%02d.pin", hole);
    service.Set(path, 200, testsupport::PinFile(static_cast<uint32_t>(pro.pins.at(hole))));
    paths.emplace_back(path);
    for (size_t shot = 0; shot < shots.size(); ++shot) {
      std::snprintf(path, sizeof path, "/vorn2000/12-Pro+X/00%02d%04zu.dat", hole, shot);
      service.Set(path, 200, shots[shot]);
      paths.emplace_back(path);
    }
  }
  std::ofstream(folder / "vorn_host") << service.Host() << "\n";

  Seen a, b;
  ASSERT_NO_FATAL_FAILURE(PlayBoth("vorn", 400, a, b));
  // Both machines fetched every pin and every one of the professional's
  // shots, once each.
  const std::vector<std::string> asked = service.Paths();
  for (const std::string &path : paths) EXPECT_EQ(std::count(asked.begin(), asked.end(), path), 2) << path;
  // Both end with the same card: the professional's is the recorded one,
  // and each golfer played every hole.
  for (int seat = 0; seat < 3; ++seat) EXPECT_EQ(a.strokes[seat], b.strokes[seat]) << seat;
  ASSERT_EQ(a.strokes[2].size(), 3u);
  int proWon = 0;
  for (int hole = 0; hole < 3; ++hole) {
    EXPECT_EQ(a.strokes[2][hole], std::to_string(pro.strokes.at(hole))) << hole;
    for (int seat = 0; seat < 2; ++seat) EXPECT_NE(a.strokes[seat][hole], "0") << seat << " " << hole;
    const auto n = [&](int seat) { return std::stoi(a.strokes[seat][hole]); };
    proWon += hole < 2 && n(2) < n(0) && n(2) < n(1) ? 1 : 0;
  }
  // He won a hole outright, so he opened the next one on both machines.
  EXPECT_GE(proWon, 1);
  for (const Seen *s : {&a, &b}) {
    EXPECT_EQ(s->Count(kGolfHoleStart), 3);
    EXPECT_EQ(s->Count(kGolfEndGame), 1);
    EXPECT_EQ(s->trace.back(), kGolfEndGame);
    // No connection was given up (the other leaving at the end may be shown).
    for (const std::string &shown : s->shown) EXPECT_EQ(shown.find("lost"), std::string::npos) << shown;
  }
}

// The joiner quits as soon as its golfer's tee shot has come to rest; the
// host takes that shot's ball check and the joiner's leaving one after the
// other, with the shot-done the check posts still to come. The turn moves
// on once, to the host's golfer, who plays the hole out alone.
TEST_F(TwoMachines, AMachineQuittingRightAfterItsGolfersShotMovesTheTurnOnOnce) {
  Seen a, b;
  ASSERT_NO_FATAL_FAILURE(PlayBoth("quit", 120, a, b));
  EXPECT_EQ(b.swings, 1);
  EXPECT_EQ(a.replays, 1);
  EXPECT_EQ(a.shown, std::vector<std::string>{"Bo has left the game."});
  // Each turn presented once and played once: the host's own strokes and
  // the joiner's one replayed.
  EXPECT_EQ(a.Count(kGolfShowTurn), a.swings + a.replays);
  EXPECT_EQ(a.Count(kGolfTurnBegin), a.swings);
  EXPECT_EQ(a.Count(kGolfEndGame), 1);
  EXPECT_EQ(a.trace.back(), kGolfEndGame);
  // The host's golfer holed out; the leaver's unfinished hole counts nothing.
  ASSERT_EQ(a.strokes[0].size(), 1u);
  EXPECT_EQ(std::stoi(a.strokes[0].front()), a.swings);
  EXPECT_EQ(a.strokes[1].front(), "0");
  EXPECT_EQ(b.sent.back(), std::make_pair(uint32_t{kGolfPlayerLeft}, uint32_t{2}));
}

// While the host's golfer is on turn the joiner sends the host a lost
// connection, a dropped player, the hole's start, the standings' end and a
// wind of its own. None is the joiner's to send: the host refuses each,
// tells nobody of a lost game, keeps its checkpoint and plays on in step.
TEST_F(TwoMachines, MessagesFromAMachineThatMayNotSendThemAreRefused) {
  Seen a, b;
  ASSERT_NO_FATAL_FAILURE(PlayBoth("forge", 300, a, b));
  EXPECT_GE(b.Sent(kGolfConnectionLost), 1);
  EXPECT_EQ(a.dropped, 5);
  EXPECT_EQ(a.cleared, 0);
  for (const std::string &shown : a.shown) EXPECT_EQ(shown.find("lost"), std::string::npos) << shown;
  // The game went on as if nothing had come: both holes played by both,
  // the same card and every ball at rest in the same place on both.
  ASSERT_EQ(a.strokes[0].size(), 2u);
  EXPECT_EQ(a.strokes[0], b.strokes[0]);
  EXPECT_EQ(a.strokes[1], b.strokes[1]);
  for (int seat = 0; seat < 2; ++seat)
    for (const std::string &n : a.strokes[seat]) EXPECT_NE(n, "0");
  EXPECT_EQ(a.rests, b.rests);
  EXPECT_EQ(a.Count(kGolfEndGame), 1);
  EXPECT_EQ(a.trace.back(), kGolfEndGame);
}

// The joiner's player opens the input line with Enter, types a line and
// sends it with Enter, sends the third prepared phrase with Ctrl+c, and
// then forges a record whose text and name fill their fields without an
// end. Both panels show the three lines under the joiner's own name, the
// forged text cut at its field. The pages with the input line open and
// with the lines are the reviewed pictures, redrawn with
// QRL_UPDATE_REFERENCES=1 GTEST_FILTER='TwoMachines.Chat*' ctest --test-dir build-test -R '^net/'
TEST_F(TwoMachines, ChatLinesReachTheOtherMachineUnderTheSendersName) {
  ASSERT_TRUE(StartBoth("chat")) << "the host never listened\n" << Log("host");
  ASSERT_EQ(Wait(host, 120), 0) << Log("host");
  ASSERT_EQ(Wait(joiner, 60), 0) << Log("join");
  const Seen a = ReadResult(folder / "result.1"), b = ReadResult(folder / "result.2");
  ASSERT_TRUE(a.complete && b.complete);
  ASSERT_FALSE(b.phrase.empty());
  const std::string forged = std::string("a forged line runs on past its end ") + "a forged line runs on past its end " +
                             "a forged l";
  ASSERT_EQ(forged.size(), 80u);
  const std::vector<std::string> expected{"Bo: nice drive", "Bo: " + b.phrase, "Bo: " + forged};
  EXPECT_EQ(a.chat, expected);
  EXPECT_EQ(b.chat, expected);
  EXPECT_EQ(b.Sent(0x703), 3);
  EXPECT_EQ(a.Sent(0x703), 0);

  for (const auto &[made, name] : {std::pair<std::string, std::string>{"chat_input.2.png", "net_chat_input_800.png"},
                                   {"chat_lines.1.png", "net_chat_lines_800.png"},
                                   {"chat_lines.2.png", "net_chat_lines_800.png"}}) {
    testsupport::RgbImage picture;
    ASSERT_TRUE(testsupport::ReadPng((folder / made).string(), picture)) << made;
    const auto match = testsupport::MatchReference(
        picture, std::string(NET_TEST_SOURCE_DIR) + "/" + name, 40.0,
        (fs::temp_directory_path() / ("failed_" + made)).string());
    EXPECT_TRUE(match.matched) << made << ": " << match.message;
  }
}

}  // namespace
