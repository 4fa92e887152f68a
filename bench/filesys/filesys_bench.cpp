// The file stack against plain system calls: whole-file loads of large files
// from the page cache (MB/s beside pread), many small files per second
// (beside open/read/close), and the time from queueing an operation to
// collecting it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "program_folder.h"
#include "sys/cora/cora_mem.h"
#include "sys/cora/cora_thread.h"
#include "sys/filesys/filesys.h"
#include "sys/filesys/filesys_whole.h"

namespace {

// The static local runs its lambda on the first call only, so the folder is made and the thread,
// memory and file layers are started once per process, in that order. A benchmark must come
// through here, directly or by way of File, before it calls FILE_load or queues an operation. The
// process id in the name keeps two runs at the same time apart.
const std::filesystem::path &Folder() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("qrl_filesys_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    benchsupport::RemoveAtExit(d);
    THREAD_init(0);
    // The pool is 160 MiB, and the largest single load below is 64 MiB.
    MEM_init(160u << 20);
    FILESYS_init(64, 0, 64);
    return d;
  }();
  return dir;
}

// A file of the size, written once and read once so it sits in the page cache.
std::string File(size_t bytes, int index = 0) {
  // Size and index together name the file: 4096 bytes with index 3 gives "4096_3.bin". A load
  // benchmark and its plain peer therefore read the very same files.
  const auto path = Folder() / (std::to_string(bytes) + "_" + std::to_string(index) + ".bin");
  if (!std::filesystem::exists(path)) {
    std::string data(bytes, 0);
    for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<char>(i * 7);
    // The temporary stream closes at the end of this statement, so the data is written out before
    // the path is returned.
    std::ofstream(path, std::ios::binary) << data;
  }
  return path.string();
}

void LoadLarge(benchmark::State &state) {
  // The argument counts MiB: 4 becomes 4 << 20 = 4194304 bytes.
  const size_t bytes = static_cast<size_t>(state.range(0)) << 20;
  const std::string path = File(bytes);
  for (auto _ : state) {
    void *block = FILE_load(path.c_str(), 0);
    if (!block) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(block);
    MEM_free(block);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void PreadLarge(benchmark::State &state) {
  const size_t bytes = static_cast<size_t>(state.range(0)) << 20;
  const std::string path = File(bytes);
  std::vector<char> buffer(bytes);
  for (auto _ : state) {
    const int fd = open(path.c_str(), O_RDONLY);
    size_t done = 0;
    // pread may return fewer bytes than asked, so each turn continues at the offset reached; zero
    // or an error ends the loop.
    while (done < bytes) {
      const ssize_t n = pread(fd, buffer.data() + done, bytes - done, static_cast<off_t>(done));
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    close(fd);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

constexpr int kSmallFiles = 64;

void LoadSmall(benchmark::State &state) {
  // Here the argument counts KiB: 16 becomes 16384 bytes.
  const auto bytes = static_cast<size_t>(state.range(0)) << 10;
  std::vector<std::string> paths;
  for (int i = 0; i < kSmallFiles; ++i) paths.push_back(File(bytes, i));
  for (auto _ : state) {
    for (const auto &p : paths) {
      void *block = FILE_load(p.c_str(), 0);
      benchmark::DoNotOptimize(block);
      MEM_free(block);
    }
  }
  // One iteration loads all 64 files, so 10 iterations count as 640 items and the rate is files
  // per second.
  state.SetItemsProcessed(state.iterations() * kSmallFiles);
}

void ReadSmall(benchmark::State &state) {
  const auto bytes = static_cast<size_t>(state.range(0)) << 10;
  std::vector<std::string> paths;
  for (int i = 0; i < kSmallFiles; ++i) paths.push_back(File(bytes, i));
  std::vector<char> buffer(bytes);
  for (auto _ : state) {
    for (const auto &p : paths) {
      const int fd = open(p.c_str(), O_RDONLY);
      benchmark::DoNotOptimize(pread(fd, buffer.data(), bytes, 0));
      close(fd);
    }
  }
  state.SetItemsProcessed(state.iterations() * kSmallFiles);
}

void QueueToCompletion(benchmark::State &state) {
  // Called only for its side effect: no File call here would start the file system.
  Folder();
  for (auto _ : state) {
    // Just one operation is outstanding at a time, so this times a full round trip, not
    // throughput.
    const int32_t id = FILE_queuemarker(0, 100, 0);
    FILESYS_waitop(id);
    FILESYS_completeop(id);
  }
}

}  // namespace

// Wall-clock time also counts the time the calling thread spends blocked, which its CPU time would
// miss.
BENCHMARK(LoadLarge)->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PreadLarge)->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LoadSmall)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(ReadSmall)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(QueueToCompletion)->Unit(benchmark::kMicrosecond)->UseRealTime();
