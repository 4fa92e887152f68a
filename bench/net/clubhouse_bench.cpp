// From Tee Off in the host's clubhouse to the start of play (0x705) taken on
// every machine, with 2, 3 and 4 players, each machine a process of
// net_club_machine on loopback, the sockets paced as the game paces them.
// Beside it, the floor that the start's fixed sleep and the pacing set: the
// host's sends on each guest's socket (the peer list with three or more,
// the golfer request, the start message, the ready check and 0x705) leave
// one 500 ms apart, and the 100 ms sleep after the start messages lies
// inside one of those gaps.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr double kPaceMs = 500.0;

double FloorMs(int players) { return kPaceMs * (players >= 3 ? 4 : 3); }

pid_t Spawn(const fs::path &folder, const std::vector<std::string> &args, const std::string &tag) {
  const std::string log = (folder / (tag + ".log")).string();
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    dup2(fd, 2);
    setenv("QRL_CLUB_BENCH", "1", 1);
    setenv("QRL_HEADLESS", "1", 1);
    std::vector<char *> argv{const_cast<char *>(QRL_CLUB_MACHINE)};
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(QRL_CLUB_MACHINE, argv.data());
    _exit(127);
  }
  return pid;
}

// The exit code, or -1 when it is still running after `seconds` (then killed).
int Reap(pid_t pid, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

int64_t ReadNs(const fs::path &file) {
  int64_t ns = -1;
  std::ifstream(file) >> ns;
  return ns;
}

void BM_TeeOffToPlayOnEveryMachine(benchmark::State &state) {
  const int players = static_cast<int>(state.range(0));
  const int guests = players - 1;
  int run = 0;
  for (auto _ : state) {
    const fs::path folder = fs::temp_directory_path() / ("qrl_bench_club_" + std::to_string(getpid()) + "_" +
                                                         std::to_string(run++));
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::vector<pid_t> machines{Spawn(folder, {"host", folder.string(), std::to_string(guests),
                                               std::to_string(guests), "0"}, "host")};
    for (int g = 1; g <= guests; ++g) {
      machines.push_back(Spawn(folder, {"join", folder.string(), std::to_string(g)}, "guest" + std::to_string(g)));
      // One at a time: the host picks them in the order they came.
      std::this_thread::sleep_for(std::chrono::milliseconds(g < guests ? 1500 : 0));
    }
    bool ended = true;
    for (pid_t pid : machines) ended = Reap(pid, 120) == 0 && ended;
    const int64_t teeOff = ReadNs(folder / "teeoff");
    int64_t last = -1;
    bool all = teeOff > 0;
    for (int s = 0; s < players; ++s) {
      const int64_t at = ReadNs(folder / ("play." + std::to_string(s)));
      all = all && at > 0;
      last = std::max(last, at);
    }
    if (!ended || !all) {
      state.SkipWithError(("a machine did not reach the start of play; logs in " + folder.string()).c_str());
      return;
    }
    fs::remove_all(folder);
    state.SetIterationTime(static_cast<double>(last - teeOff) / 1e9);
  }
  state.counters["floor_ms"] = FloorMs(players);
}

}  // namespace

BENCHMARK(BM_TeeOffToPlayOnEveryMachine)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
