// A copy of the game in a process of its own for the tests that meet two
// or more copies: its own settings, data folder and network golfer (the one
// sample golfer it keeps), driven through its standard input one command a
// line, its standard output and error read as lines. Ended with SIGTERM.
// Its LAN address is one of the test process's loopback block, and its LAN
// broadcasts go to the block's first port (QRL_TEST_LAN_PORT): the copies
// of another run, or of another test program of this one, never hear them.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/loopback_block.h"

namespace gamecopy {

namespace fs = std::filesystem;

class Copy {
 public:
  // A copy whose only network golfer is `golferFile` of the sample ones, at
  // the address `addressIndex` of the process's loopback block.
  Copy(const std::string &program, const std::string &tag, int addressIndex, const std::string &golferFile,
       const std::vector<std::pair<std::string, std::string>> &environment = {})
      : address_(testsupport::OwnLoopback().Address(addressIndex)) {
    root_ = fs::temp_directory_path() / ("qrl_copy_" + tag + "_" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "config");
    const fs::path players = root_ / "data" / "qrl3d" / "Players";
    fs::create_directories(players);
    for (const auto &e : fs::directory_iterator(fs::path(QRL_TEST_PROGRAM_DIR) / "Players")) {
      const std::string name = e.path().filename().string();
      if (name.size() > 4 && name.substr(name.size() - 4) == ".net" && name != golferFile)
        std::ofstream(players / (".gone." + name)).put('\n');
    }
    Launch(program, environment);
  }
  ~Copy() {
    End();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  // The copy killed as a crash kills it (SIGKILL), then started again on
  // the same settings and data folders; what it says from then on is
  // waited for. The game turns away a start within 5 seconds of its last
  // one (the time it noted once it had started, which on a busy machine
  // comes well after the process began) and says when a start will be
  // taken: the copy is started again then.
  void KillAndRestart(const std::string &program,
                      const std::vector<std::pair<std::string, std::string>> &environment = {}) {
    Stop(SIGKILL);
    ended_ = false;
    for (int attempt = 0; attempt < 5; ++attempt) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        seen_ = lines_.size();
      }
      Launch(program, environment);
      const int wait = TurnedAway();
      if (wait < 0) return;
      Stop(SIGKILL);
      std::this_thread::sleep_for(std::chrono::seconds(wait));
    }
    ADD_FAILURE() << "the copy's starts were turned away five times" << Log();
  }

 private:
  // After a start: the seconds the game asked to wait when it turned the
  // start away, or -1 once it has said it took the start (its first stage)
  // or it ended or went quiet for a minute without saying either.
  int TurnedAway() {
    static const std::string kTurnedAway = "start the game again in ";
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (size_t from = seen_; std::chrono::steady_clock::now() < end;) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        for (; from < lines_.size(); ++from) {
          const std::string &l = lines_[from];
          if (const size_t at = l.find(kTurnedAway); at != std::string::npos)
            return std::max(1, std::atoi(l.c_str() + at + kTurnedAway.size()));
          if (l.find("qrl3d: stage ") != std::string::npos) return -1;
        }
        if (closed_) return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

  void Launch(const std::string &program, const std::vector<std::pair<std::string, std::string>> &environment) {
    const std::string lanPort = std::to_string(testsupport::OwnLoopback().Port(0));
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // It ends with the test that started it, however that one ends (a
      // timeout's kill included): no copy outlives its run.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      dup2(in[0], 0);
      dup2(out[1], 1);
      dup2(out[1], 2);
      close(in[1]);
      close(out[0]);
      setenv("QRL_HEADLESS", "1", 1);
      setenv("QRL_TRACE", "1", 1);
      setenv("QRL_CONFIG_DIR", (root_ / "config").c_str(), 1);
      setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
      setenv("QRL_PROGRAM_DIR", QRL_TEST_PROGRAM_DIR, 1);
      setenv("QRL_TEST_LAN_PORT", lanPort.c_str(), 1);
      // The processor's clock named: a start spends no second measuring it.
      setenv("QRL_CPU_HZ", "447000000", 1);
      unsetenv("SDL_VIDEODRIVER");
      for (const auto &[name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
      execl(program.c_str(), program.c_str(), static_cast<char *>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    closed_ = false;
    reader_ = std::thread([this, fd = out[0]] {
      std::string pending;
      char buffer[4096];
      for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
        pending.append(buffer, static_cast<size_t>(n));
        for (size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1)) {
          std::lock_guard<std::mutex> lock(mutex_);
          lines_.push_back(pending.substr(0, nl));
        }
      }
      close(fd);
      std::lock_guard<std::mutex> lock(mutex_);
      closed_ = true;
    });
  }
  // Ends the copy with the signal (SIGTERM as the desktop ends a program,
  // SIGKILL as a crash does) and returns its exit code, 128 + the signal
  // that ended it (an abort: 134), or -1 when it was stuck and had to be
  // killed. Its input is closed first: the copy's reader thread, blocked
  // reading it, holds the stream's lock that the exit's flush of every
  // stream waits for. (A copy started later holds the input's end too: end
  // it first.)
  int Stop(int signal) {
    if (input_ >= 0) close(input_);
    input_ = -1;
    if (pid_ > 0) kill(pid_, signal);
    status_ = -1;
    if (pid_ > 0) {
      // The copy ends cleanly on SIGTERM; a stuck one is stopped.
      int status = 0;
      pid_t done = 0;
      for (int i = 0; i < 200 && (done = waitpid(pid_, &status, WNOHANG)) == 0; ++i) usleep(50000);
      if (done == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
      } else if (done == pid_ && WIFEXITED(status)) {
        status_ = WEXITSTATUS(status);
      } else if (done == pid_ && WIFSIGNALED(status)) {
        status_ = 128 + WTERMSIG(status);
      }
    }
    pid_ = -1;
    if (reader_.joinable()) reader_.join();
    return status_;
  }

 public:
  // Ends the copy (SIGTERM) and returns its exit code as Stop does; once
  // ended, later calls return the same.
  int End() {
    if (!ended_) {
      ended_ = true;
      Stop(SIGTERM);
    }
    return status_;
  }

 public:
  bool Started() const { return pid_ > 0; }
  void Send(const std::string &command) {
    const std::string line = command + "\n";
    // A copy that has ended closed its input: the write fails and says so,
    // with the copy's log, where the broken pipe's signal would end the test
    // program with nothing said.
    signal(SIGPIPE, SIG_IGN);
    if (write(input_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
      ADD_FAILURE() << "write: the copy no longer reads its commands" << Log();
  }
  void Click(int x, int y) { Send("click " + std::to_string(x) + " " + std::to_string(y)); }
  // Waits for a line the copy said (from `from` on); true when it came,
  // false after `ms` or once the copy has ended without saying it.
  bool WaitLine(const std::function<bool(const std::string &)> &match, int ms = 60000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        for (; seen_ < lines_.size(); ++seen_)
          if (match(lines_[seen_])) {
            ++seen_;
            return true;
          }
        if (closed_) return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  bool WaitStage(const std::string &stage, int ms = 60000) {
    return WaitLine([&](const std::string &l) { return l.find("qrl3d: stage " + stage) != std::string::npos; }, ms);
  }
  // The report of the screen.
  std::vector<std::string> Report() {
    Send("report");
    std::vector<std::string> report;
    bool began = false;
    WaitLine(
        [&](const std::string &l) {
          if (l.rfind("screen ", 0) == 0) began = true, report.clear();
          if (began) report.push_back(l);
          return began && l == "end";
        },
        20000);
    return report;
  }
  // Reports until one satisfies `want`: a minute at most, however slowly
  // the copy answers, and no longer once it has ended.
  bool ReportUntil(const std::function<bool(const std::vector<std::string> &)> &want,
                   std::vector<std::string> *last = nullptr) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < end) {
      std::vector<std::string> r = Report();
      if (last) *last = r;
      if (want(r)) return true;
      if (Ended()) {
        ADD_FAILURE() << "the copy has ended";
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    return false;
  }
  // Whether the copy has ended (its output closed).
  bool Ended() {
    std::lock_guard<std::mutex> lock(mutex_);
    return closed_;
  }
  // What the copy said, and how it stands: a copy that failed a wait in
  // silence ended or still runs, and which tells where to look.
  std::string Log() { return Said() + HowItStands() + "\n"; }
  // What the copy said, line by line.
  std::string Said() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string all;
    for (const std::string &l : lines_) all += l + "\n";
    return all;
  }
  // Whether the copy still runs, or how it ended (looked at without taking
  // its exit status, which Stop takes).
  std::string HowItStands() const {
    if (pid_ <= 0) return "(the copy was stopped)";
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0)
      return "(the copy is running)";
    if (info.si_code == CLD_EXITED) return "(the copy exited with " + std::to_string(info.si_status) + ")";
    return "(the copy was ended by signal " + std::to_string(info.si_status) + ")";
  }
  const std::string address_;
  // The copy's own folders: "config" (its settings) and "data/qrl3d".
  const fs::path &Root() const { return root_; }

 private:
  fs::path root_;
  pid_t pid_ = -1;
  int input_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
  size_t seen_ = 0;
  bool closed_ = false;  // the copy's output has ended
  bool ended_ = false;
  int status_ = -1;
};

inline bool Has(const std::vector<std::string> &report, const std::string &line) {
  return std::find(report.begin(), report.end(), line) != report.end();
}

inline bool HasPrefix(const std::vector<std::string> &report, const std::string &prefix) {
  return std::any_of(report.begin(), report.end(), [&](const std::string &l) { return l.rfind(prefix, 0) == 0; });
}

// The line of the report that starts with `prefix`, or empty.
inline std::string Line(const std::vector<std::string> &report, const std::string &prefix) {
  for (const std::string &l : report)
    if (l.rfind(prefix, 0) == 0) return l;
  return {};
}

}  // namespace gamecopy
