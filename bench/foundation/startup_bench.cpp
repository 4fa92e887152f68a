// From process start to the main menu's place: the real program, headless,
// with "/NOINTRO" and a settings folder of the benchmark's own, until the
// main loop begins (its "StartTime" line). Three starts:
//   kept      the clock as every start after the first takes it: stated by
//             the processor, else kept in the settings by an earlier start
//             (one untimed start keeps it before the timing);
//   measured  the peer: the same start with the kept clock forgotten each
//             time, so it measures as a first start does (about a second of
//             busy sampling; where the processor states its clock there is
//             nothing to measure and the label says so);
//   given     the clock named in "QRL_CPU_HZ", as the process tests start:
//             the floor of a start.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/platform.h"
#include "platform/registry_store.h"
#include "program_folder.h"
#include "sys/cora/cora_proc.h"

namespace {

namespace fs = std::filesystem;

constexpr const char *kStartKey = "SOFTWARE\\KV Sports\\qrl3d\\Start";

enum class Clock { kKept, kMeasured, kGiven };

// Each start forgets the last one's launch, so the launch guard lets it run;
// `forgetClock` also forgets the processor clock a start kept.
void PrepareSettings(const std::string &config, bool forgetClock) {
  REGSTORE_UseFile(config + "/registry.txt");
  REGSTORE_SetNumber(kStartKey, "Launch Time", 0);
  if (forgetClock) {
    REGSTORE_Delete(kStartKey, "Processor");
    REGSTORE_Delete(kStartKey, "Processor Clock");
  }
  REGSTORE_UseFile("");
}

bool ClockKept(const std::string &config) {
  REGSTORE_UseFile(config + "/registry.txt");
  RegValue v;
  const bool kept = REGSTORE_Get(kStartKey, "Processor Clock", &v);
  REGSTORE_UseFile("");
  return kept;
}

// Milliseconds from the start of the process to its main loop, or -1.
long StartToMainLoop(const std::string &config, Clock clock) {
  PrepareSettings(config, clock == Clock::kMeasured);
  const std::string errFile = config + "/stderr";
  const uint32_t spawned = PLAT_GetTickCount();
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const int fd = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) dup2(fd, 2);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 1);
    setenv("QRL_HEADLESS", "1", 1);
    setenv("QRL_TRACE", "1", 1);
    setenv("QRL_QUIT_AFTER_FRAMES", "1", 1);
    setenv("QRL_CONFIG_DIR", config.c_str(), 1);
    setenv("QRL_CPU_HZ", clock == Clock::kGiven ? "447000000" : "", 1);
    const std::string program = std::string(benchsupport::ProgramFolder()) + "/qrl3d";
    execl(program.c_str(), program.c_str(), "/NOINTRO", static_cast<char *>(nullptr));
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  std::ifstream in(errFile);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("StartTime = ", 0) == 0)
      return static_cast<long>(static_cast<uint32_t>(std::stoul(line.substr(12))) - spawned);
  return -1;
}

void BM_StartToMainLoop(benchmark::State &state) {
  const Clock clock = static_cast<Clock>(state.range(0));
  const std::string config =
      (fs::temp_directory_path() / ("qrl_bench_start_" + std::to_string(getpid()))).string();
  fs::remove_all(config);
  fs::create_directories(config);
  const bool stated = CPU_systemclock() != 0;
  // The start every later one follows: it keeps the clock it measured.
  if (clock == Clock::kKept && StartToMainLoop(config, Clock::kMeasured) < 0) {
    fs::remove_all(config);
    return state.SkipWithError("the program did not reach its main loop");
  }
  if (clock == Clock::kKept && !stated && !ClockKept(config)) {
    fs::remove_all(config);
    return state.SkipWithError("a start that measured the clock kept nothing in its settings");
  }
  for (auto _ : state) {
    const long ms = StartToMainLoop(config, clock);
    if (ms < 0) {
      state.SkipWithError("the program did not reach its main loop");
      break;
    }
    state.SetIterationTime(static_cast<double>(ms) / 1000.0);
  }
  switch (clock) {
    case Clock::kKept: state.SetLabel(stated ? "clock stated by the processor" : "clock kept by an earlier start"); break;
    case Clock::kMeasured:
      state.SetLabel(stated ? "clock stated by the processor: nothing measured" : "clock measured (a first start)");
      break;
    case Clock::kGiven: state.SetLabel("clock given"); break;
  }
  fs::remove_all(config);
}
BENCHMARK(BM_StartToMainLoop)
    ->Arg(static_cast<int>(Clock::kKept))
    ->Arg(static_cast<int>(Clock::kMeasured))
    ->Arg(static_cast<int>(Clock::kGiven))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
