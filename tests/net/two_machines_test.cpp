// Two machines of a network game as two processes of net_golfer on
// 127.0.0.1: a whole round in step, a machine killed in the middle of a
// hole, a machine stopped while its player is on turn, and a VORN round of
// both against a professional served by a test service.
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

#include "game/golf_flow.h"
#include "support/golf_harness.h"
#include "support/scratch_program.h"
#include "support/vorn_service.h"

namespace fs = std::filesystem;

namespace {

struct Seen {
  std::vector<uint32_t> trace;
  int replays = -1, swings = -1;
  std::vector<std::string> strokes[3];
  std::vector<std::string> rests;
  std::vector<std::string> shown;
  std::vector<std::pair<uint32_t, uint32_t>> sent;
  bool complete = false;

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
    } else if (key == "shown") {
      s.shown.push_back(line.substr(6));
    } else if (key == "sent") {
      std::string code, value;
      words >> code >> value;
      s.sent.emplace_back(std::stoul(code, nullptr, 16), std::stoul(value, nullptr, 16));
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
    const fs::path portFile = folder / "port";
    for (int i = 0; i < 400 && !fs::exists(portFile); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::string port;
    std::ifstream(portFile) >> port;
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
  ASSERT_TRUE(StartBoth("round"));
  ASSERT_EQ(Wait(host, 400), 0) << Log("host");
  ASSERT_EQ(Wait(joiner, 60), 0) << Log("join");
  const Seen a = ReadResult(folder / "result.1"), b = ReadResult(folder / "result.2");
  ASSERT_TRUE(a.complete && b.complete);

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

TEST_F(TwoMachines, AMachineKilledInTheMiddleOfAHoleEndsTheMatch) {
  ASSERT_TRUE(StartBoth("die"));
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
  ASSERT_TRUE(StartBoth("stop"));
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

  ASSERT_TRUE(StartBoth("vorn"));
  ASSERT_EQ(Wait(host, 400), 0) << Log("host");
  ASSERT_EQ(Wait(joiner, 60), 0) << Log("join");
  const Seen a = ReadResult(folder / "result.1"), b = ReadResult(folder / "result.2");
  ASSERT_TRUE(a.complete && b.complete);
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

}  // namespace
