// Two copies of the game on one machine meet in the lobby over the LAN:
// each a process of its own (tests/frontend/lobby_copy: the program's own
// start, headless) at its own loopback address with its own settings and
// its own network golfer, driven from the main menu by queued clicks and
// keys: Online Games, Local Network, the golfer selection, the lobby, the
// first course's room.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

class Copy {
 public:
  // A copy whose only network golfer is `golferFile` of the sample ones.
  Copy(const std::string &tag, const std::string &address, const std::string &golferFile) : address_(address) {
    root_ = fs::temp_directory_path() / ("qrl_lobby_" + tag + "_" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "config");
    const fs::path players = root_ / "data" / "qrl3d" / "Players";
    fs::create_directories(players);
    for (const auto &e : fs::directory_iterator(fs::path(QRL_TEST_PROGRAM_DIR) / "Players")) {
      const std::string name = e.path().filename().string();
      if (name.size() > 4 && name.substr(name.size() - 4) == ".net" && name != golferFile)
        std::ofstream(players / (".gone." + name)).put('\n');
    }
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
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
      unsetenv("SDL_VIDEODRIVER");
      execl(QRL_LOBBY_COPY, QRL_LOBBY_COPY, static_cast<char *>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    input_ = in[1];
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
    });
  }
  ~Copy() {
    if (pid_ > 0) kill(pid_, SIGTERM);
    if (input_ >= 0) close(input_);
    if (pid_ > 0) {
      // The copy ends cleanly on SIGTERM; a stuck one is stopped.
      for (int i = 0; i < 200 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i) usleep(50000);
      if (waitpid(pid_, nullptr, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
      }
    }
    if (reader_.joinable()) reader_.join();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  bool Started() const { return pid_ > 0; }
  void Send(const std::string &command) {
    const std::string line = command + "\n";
    if (write(input_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) ADD_FAILURE() << "write";
  }
  void Click(int x, int y) { Send("click " + std::to_string(x) + " " + std::to_string(y)); }
  // Waits for a line the copy said (from `from` on); true when it came.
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
  // Reports until one satisfies `want` (a minute at most).
  bool ReportUntil(const std::function<bool(const std::vector<std::string> &)> &want,
                   std::vector<std::string> *last = nullptr) {
    for (int i = 0; i < 120; ++i) {
      std::vector<std::string> r = Report();
      if (last) *last = r;
      if (want(r)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    return false;
  }
  std::string Log() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string all;
    for (const std::string &l : lines_) all += l + "\n";
    return all;
  }
  const std::string address_;

 private:
  fs::path root_;
  pid_t pid_ = -1;
  int input_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
  size_t seen_ = 0;
};

bool Has(const std::vector<std::string> &report, const std::string &line) {
  return std::find(report.begin(), report.end(), line) != report.end();
}

bool HasPrefix(const std::vector<std::string> &report, const std::string &prefix) {
  return std::any_of(report.begin(), report.end(), [&](const std::string &l) { return l.rfind(prefix, 0) == 0; });
}

// From the main menu to the first course's room of the LAN lobby.
void IntoTheRoom(Copy &c) {
  ASSERT_TRUE(c.WaitStage("main menu")) << c.Log();
  c.Send("lan " + c.address_);
  ASSERT_TRUE(c.WaitLine([&](const std::string &l) { return l == "lan " + c.address_; })) << c.Log();
  c.Click(700, 365);  // Online Games
  ASSERT_TRUE(c.WaitStage("network connection")) << c.Log();
  c.Click(720, 383);  // Local Network
  ASSERT_TRUE(c.WaitStage("golfer select")) << c.Log();
  c.Click(740, 570);  // Continue
  ASSERT_TRUE(c.WaitStage("network lobby")) << c.Log();
  // The first visit explains the lobby once.
  ASSERT_TRUE(c.WaitStage("lobby help")) << c.Log();
  c.Send("char 27");
  c.Click(540, 207);  // the room button opens the drop-down
  std::vector<std::string> r;
  std::string row1;
  ASSERT_TRUE(c.ReportUntil(
      [&](const std::vector<std::string> &rep) {
        for (const std::string &l : rep)
          if (l.rfind("row 1 ", 0) == 0) row1 = l;
        return !row1.empty() && HasPrefix(rep, "drop-down shown");
      },
      &r))
      << c.Log();
  int left = 0, top = 0;
  ASSERT_EQ(std::sscanf(row1.c_str(), "row 1 %d %d", &left, &top), 2);
  c.Click(left + 40, top + 6);
  ASSERT_TRUE(c.ReportUntil([](const std::vector<std::string> &rep) { return Has(rep, "room 1"); }, &r)) << c.Log();
}

TEST(LobbyCopies, TwoCopiesMeetChatAndSeeAGameAnnounced) {
  Copy a("a", "127.0.0.2", "^ann.net");
  Copy b("b", "127.0.0.3", "^robin hale.net");
  ASSERT_TRUE(a.Started() && b.Started());
  IntoTheRoom(a);
  IntoTheRoom(b);
  if (HasFailure()) return;

  std::vector<std::string> r;
  EXPECT_TRUE(a.ReportUntil([](const std::vector<std::string> &rep) { return HasPrefix(rep, "player Robin Hale ("); }, &r))
      << ::testing::PrintToString(r);
  EXPECT_TRUE(b.ReportUntil([](const std::vector<std::string> &rep) { return HasPrefix(rep, "player Ann ("); }, &r))
      << ::testing::PrintToString(r);

  a.Click(220, 545);  // the chat line
  a.Send("type Fancy a round?");
  a.Send("char 13");
  for (Copy *c : {&a, &b})
    EXPECT_TRUE(c->ReportUntil([](const std::vector<std::string> &rep) { return Has(rep, "chat Ann: Fancy a round?"); },
                               &r))
        << c->address_ << " " << ::testing::PrintToString(r);

  // Ann opens a game and leaves the lobby for it: Robin sees the game below
  // the create row, and Ann no longer among the players.
  a.Send("host Sunday Fourball");
  EXPECT_TRUE(b.ReportUntil(
      [](const std::vector<std::string> &rep) {
        return Has(rep, "game 1 Sunday Fourball") && HasPrefix(rep, "game 0 ") && !HasPrefix(rep, "player Ann (");
      },
      &r))
      << ::testing::PrintToString(r);

  // Back: the golfer selection, network play alive.
  b.Click(30, 568);
  EXPECT_TRUE(b.ReportUntil(
      [](const std::vector<std::string> &rep) { return Has(rep, "screen golfers") && Has(rep, "net alive"); }, &r))
      << ::testing::PrintToString(r);
  // Continue: the lobby again, without the help this time (a help box up
  // would be the current screen); its hotspot asks, then ends network play
  // at the main menu.
  b.Click(740, 570);
  EXPECT_TRUE(b.ReportUntil([](const std::vector<std::string> &rep) { return Has(rep, "screen lobby"); }, &r))
      << ::testing::PrintToString(r);
  b.Click(150, 100);
  EXPECT_TRUE(b.WaitLine([](const std::string &l) { return l.rfind("box ", 0) == 0; })) << b.Log();
  EXPECT_TRUE(b.ReportUntil(
      [](const std::vector<std::string> &rep) { return Has(rep, "screen main") && Has(rep, "net none"); }, &r))
      << ::testing::PrintToString(r);
}

}  // namespace
