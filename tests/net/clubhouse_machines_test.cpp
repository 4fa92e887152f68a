// Two and three machines meet in the clubhouse and tee off together: each a
// process of tests/net/club_machine on loopback with the program's comm
// layer. The host moves the guests onto the tee and presses Tee Off; with
// three on the tee the guests connect to each other first. Golfers are
// exchanged, each guest is told its own seat, the ready check passes, play
// begins everywhere and every machine ends the hole with the same strokes.
// Three play a shoot-out to the same winner everywhere. A guest the host
// leaves in the Pro Shop is told so and leaves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/flow/golf_flow.h"
#include "support/loopback_block.h"

namespace fs = std::filesystem;

namespace {

struct Machine {
  std::string ending;
  int index = -1;
  std::vector<uint32_t> trace;
  std::map<int, std::string> players;  // seat: golfer
  std::map<int, std::string> strokes;  // seat: strokes per hole
  std::set<int> out;
  std::vector<int> standings;  // a shoot-out's, as shown: the winner's seat or -1
  std::vector<std::string> boxes;
  bool leftOut = false;  // told it was left out of the game
  bool complete = false;

  bool Took(uint32_t id) const { return std::find(trace.begin(), trace.end(), id) != trace.end(); }
};

Machine Read(const fs::path &file) {
  Machine m;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    int seat = 0;
    if (key == "ending") {
      words >> m.ending;
    } else if (key == "index") {
      words >> m.index;
    } else if (key == "trace") {
      std::string id;
      while (words >> id) m.trace.push_back(static_cast<uint32_t>(std::stoul(id, nullptr, 16)));
    } else if (key == "player") {
      words >> seat;
      std::getline(words, m.players[seat]);
    } else if (key == "strokes") {
      words >> seat;
      std::getline(words, m.strokes[seat]);
    } else if (key == "out") {
      words >> seat;
      m.out.insert(seat);
    } else if (key == "standings") {
      words >> seat;
      m.standings.push_back(seat);
    } else if (key == "box") {
      m.boxes.push_back(line.substr(4));
    } else if (key == "leftout") {
      m.leftOut = true;
    } else if (key == "end") {
      m.complete = true;
    }
  }
  return m;
}

class ClubMachines : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("qrl_club_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The machines share one copy of the golfers' profiles, which they write
    // as they play: the program folder every test reads stays as shipped.
    if (const char *shipped = std::getenv("QRL_PROGRAM_DIR"))
      fs::copy(fs::path(shipped) / "Players", folder / "Players", fs::copy_options::recursive);
  }
  void TearDown() override {
    for (pid_t pid : started)
      if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    if (!HasFailure()) fs::remove_all(folder);
  }

  pid_t Start(const std::vector<std::string> &args, const std::string &tag) {
    const std::string log = (folder / (tag + ".log")).string();
    const std::string hostAddress = testsupport::OwnLoopback().Address(2);
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("QRL_CLUB_HOST_ADDRESS", hostAddress.c_str(), 1);
      const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, 1);
      dup2(fd, 2);
      std::vector<char *> argv{const_cast<char *>(QRL_CLUB_MACHINE)};
      for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
      argv.push_back(nullptr);
      execv(QRL_CLUB_MACHINE, argv.data());
      _exit(127);
    }
    started.push_back(pid);
    return pid;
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

  std::string Log(const std::string &tag) const {
    std::ifstream in(folder / (tag + ".log"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Waits until the host has written `file` of its folder and `ready`
  // holds for what it says; false with what was waited for when the host
  // ended first or the file did not come in `seconds`.
  bool AwaitHost(pid_t host, const std::string &file, const std::function<bool(long)> &ready,
                 const std::string &what, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      long value = -1;
      std::ifstream(folder / file) >> value;
      if (value >= 0 && ready(value)) return true;
      if (waitpid(host, nullptr, WNOHANG) == host) {
        ADD_FAILURE() << "the host ended before " << what << "\n" << Log("host");
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "waited " << seconds << " s for " << what << "\n" << Log("host");
    return false;
  }

  // The host and `guests` guests, `onTee` of them picked; every machine's
  // result by seat (0 the host).
  std::vector<Machine> Run(int guests, int onTee, int mode) {
    const pid_t host = Start({"host", folder.string(), std::to_string(guests), std::to_string(onTee),
                              std::to_string(mode)}, "host");
    std::vector<pid_t> joiners;
    if (!AwaitHost(host, "port", [](long port) { return port > 0; }, "the host to listen", 120)) return {};
    for (int g = 1; g <= guests; ++g) {
      // One at a time: the host picks them in the order they came, so the
      // next starts once the host's Pro Shop shows this one.
      joiners.push_back(Start({"join", folder.string(), std::to_string(g)}, "guest" + std::to_string(g)));
      if (g < guests && !AwaitHost(host, "proshop", [g](long shown) { return shown >= g; },
                                   "guest " + std::to_string(g) + " in the host's Pro Shop", 120))
        return {};
    }
    std::vector<Machine> seen;
    EXPECT_EQ(Wait(host, 240), 0) << Log("host");
    for (int g = 1; g <= guests; ++g)
      EXPECT_EQ(Wait(joiners[static_cast<size_t>(g - 1)], 60), 0) << Log("guest" + std::to_string(g));
    for (int s = 0; s <= guests; ++s) {
      seen.push_back(Read(folder / ("result." + std::to_string(s))));
      EXPECT_TRUE(seen.back().complete) << "machine " << s;
    }
    return seen;
  }

  // Every machine of the game started, took the start of play, and ends the
  // hole with the same golfers in the same seats and the same strokes.
  static void ExpectOneGame(const std::vector<Machine> &m, size_t playing) {
    std::set<int> indexes;
    for (size_t s = 0; s < playing; ++s) {
      SCOPED_TRACE("machine " + std::to_string(s));
      EXPECT_EQ(m[s].ending, "started");
      EXPECT_TRUE(m[s].Took(kGolfGameStart));
      EXPECT_EQ(m[s].players.size(), playing);
      EXPECT_EQ(m[s].players, m[0].players);
      EXPECT_EQ(m[s].strokes, m[0].strokes);
      EXPECT_EQ(m[s].out, m[0].out);
      EXPECT_EQ(m[s].standings, m[0].standings);
      EXPECT_TRUE(m[s].boxes.empty()) << m[s].boxes.front();
      indexes.insert(m[s].index);
    }
    EXPECT_EQ(m[0].index, 0);
    EXPECT_EQ(indexes.size(), playing) << "each machine its own seat";
    for (const auto &[seat, strokes] : m[0].strokes) EXPECT_NE(strokes, " 0") << "seat " << seat << " played";
  }

  fs::path folder;
  std::vector<pid_t> started;
};

TEST_F(ClubMachines, TwoMachinesTeeOffAndPlayAHoleAlike) {
  const std::vector<Machine> m = Run(1, 1, 0);
  ASSERT_EQ(m.size(), 2u);
  ExpectOneGame(m, 2);
  EXPECT_EQ(m[1].index, 1);
}

TEST_F(ClubMachines, ThreeMachinesConnectToEachOtherBeforeTheyTeeOff) {
  const std::vector<Machine> m = Run(2, 2, 0);
  ASSERT_EQ(m.size(), 3u);
  ExpectOneGame(m, 3);
}

TEST_F(ClubMachines, ThreeMachinesPlayAShootOutToOneWinner) {
  const std::vector<Machine> m = Run(2, 2, 4);
  ASSERT_EQ(m.size(), 3u);
  ExpectOneGame(m, 3);
  // One golfer goes out on each hole (a tie settled by a chip-off) until one
  // is left: the winner every machine names.
  EXPECT_EQ(m[0].out.size(), 2u);
  ASSERT_FALSE(m[0].standings.empty());
  const int winner = m[0].standings.back();
  EXPECT_GE(winner, 0);
  EXPECT_EQ(m[0].out.count(winner), 0u);
}

TEST_F(ClubMachines, AGuestLeftInTheProShopIsToldAndLeaves) {
  const std::vector<Machine> m = Run(2, 1, 0);
  ASSERT_EQ(m.size(), 3u);
  ExpectOneGame(m, 2);
  EXPECT_EQ(m[2].ending, "left");
  EXPECT_TRUE(m[2].leftOut);
}

}  // namespace
