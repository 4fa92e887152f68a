// From process start to the main menu's place: the real program, headless,
// with "/NOINTRO", until the main loop begins (its "StartTime" line). Once
// with the processor clock given and once measured, so the measurement's
// share of the start shows apart.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/platform.h"
#include "platform/registry_store.h"
#include "program_folder.h"

namespace {

namespace fs = std::filesystem;

// Milliseconds from the start of the process to its main loop, or -1.
long StartToMainLoop(const std::string &config, bool measureClock) {
  // Each start forgets the last one, so the launch guard lets it run.
  REGSTORE_UseFile(config + "/registry.txt");
  REGSTORE_SetNumber("SOFTWARE\\KV Sports\\qrl3d\\Start", "Launch Time", 0);
  REGSTORE_UseFile("");
  const std::string errFile = config + "/stderr";
  const long spawned = static_cast<long>(PLAT_GetTickCount());
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    setenv("QRL_HEADLESS", "1", 1);
    setenv("QRL_TRACE", "1", 1);
    setenv("QRL_QUIT_AFTER_FRAMES", "1", 1);
    setenv("QRL_CONFIG_DIR", config.c_str(), 1);
    setenv("QRL_CPU_HZ", measureClock ? "" : "447000000", 1);
    const std::string program = std::string(benchsupport::ProgramFolder()) + "/qrl3d";
    execl(program.c_str(), program.c_str(), "/NOINTRO", static_cast<char *>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  std::ifstream in(errFile);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("StartTime = ", 0) == 0) return std::stol(line.substr(12)) - spawned;
  return -1;
}

void BM_StartToMainMenu(benchmark::State &state) {
  const bool measureClock = state.range(0) != 0;
  const std::string config = (fs::temp_directory_path() / ("qrl_bench_start_" + std::to_string(getpid()))).string();
  fs::create_directories(config);
  for (auto _ : state) {
    const long ms = StartToMainLoop(config, measureClock);
    if (ms < 0) {
      state.SkipWithError("the program did not reach its main loop");
      break;
    }
    state.SetIterationTime(static_cast<double>(ms) / 1000.0);
  }
  state.SetLabel(measureClock ? "processor clock measured" : "processor clock given");
  fs::remove_all(config);
}
BENCHMARK(BM_StartToMainMenu)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
