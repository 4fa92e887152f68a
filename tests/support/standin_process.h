// The services' stand-in program (tools/standin) run as a process of its
// own for a test: started with its arguments, its port and request log in
// the test's folder, ended with SIGTERM when the object goes.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class StandinProcess {
 public:
  StandinProcess(const std::filesystem::path &folder, const std::string &name, std::vector<std::string> args)
      : portFile_(folder / (name + ".port")), log_(folder / (name + ".log")) {
    args.insert(args.begin(), {QRL_STANDIN, "--port-file", portFile_.string(), "--log", log_.string()});
    const std::string err = (folder / (name + ".err")).string();
    pid_ = fork();
    if (pid_ == 0) {
      // It ends with the process that started it, however that one ends.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, 2);
      std::vector<char *> argv;
      for (std::string &a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(QRL_STANDIN, argv.data());
      _exit(127);
    }
    // A stand-in that plays the professionals' rounds first takes a while.
    for (int i = 0; i < 2400 && !std::filesystem::exists(portFile_); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    // The services' port, then the game server's when it serves one.
    std::ifstream(portFile_) >> port_ >> gameServerPort_;
  }
  ~StandinProcess() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  StandinProcess(const StandinProcess &) = delete;
  StandinProcess &operator=(const StandinProcess &) = delete;

  std::string Host() const { return "127.0.0.1:" + port_; }
  bool Listening() const { return !port_.empty(); }
  // The game server's "127.0.0.1:port" (--game-server), empty without one.
  std::string GameServerHost() const { return gameServerPort_.empty() ? "" : "127.0.0.1:" + gameServerPort_; }
  // The log's lines: "<status> <request line> user=<hex> payload=<hex>".
  std::vector<std::string> Log() const {
    std::vector<std::string> lines;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  std::filesystem::path portFile_, log_;
  pid_t pid_ = -1;
  std::string port_, gameServerPort_;
};

}  // namespace testsupport
