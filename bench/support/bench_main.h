// The benchmark programs' run: Google Benchmark's own, except that a
// benchmark whose set-up failed (it ended with SkipWithError) makes the
// program fail, so a script that runs the benchmarks sees it and no figure
// of a broken set-up passes for a measurement.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "program_folder.h"

namespace benchsupport {

// Shows every run as the chosen display does, and keeps the failures.
class FailureCounter : public benchmark::BenchmarkReporter {
 public:
  explicit FailureCounter(benchmark::BenchmarkReporter *display) : display_(display) {}
  bool ReportContext(const Context &context) override { return display_->ReportContext(context); }
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs)
      if (run.error_occurred) failed_.push_back(run.benchmark_name() + ": " + run.error_message);
    display_->ReportRuns(runs);
  }
  void Finalize() override { display_->Finalize(); }
  const std::vector<std::string> &Failed() const { return failed_; }

 private:
  std::unique_ptr<benchmark::BenchmarkReporter> display_;
  std::vector<std::string> failed_;
};

// Runs the benchmarks the command line names, in a private copy of the
// program folder; 1 when any failed.
inline int RunBenchmarks(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!UsePrivateProgramFolder(QRL_BENCH_BUILD_PROGRAM_DIR)) return 1;
  FailureCounter reporter(benchmark::CreateDefaultDisplayReporter());
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (const std::string &f : reporter.Failed()) std::fprintf(stderr, "benchmark failed: %s\n", f.c_str());
  return reporter.Failed().empty() ? 0 : 1;
}

}  // namespace benchsupport

