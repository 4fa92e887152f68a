// Golfer records written and read in their tagged form, to a file and to a
// memory block, as profiles, saved games and checkpoints move them. The
// yardsticks move the same 1,319 bytes as one block: memcpy for memory, one
// write or read call for the file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "game/records/golfer_record.h"
#include "platform/files_fs.h"

namespace {

// Times GolferRecord's tagged form against a plain block of the same size, in a file and in
// memory. The file benchmarks each hand OnFile a callable that moves one record's worth of bytes
// and returns whether it worked; OnFile makes the scratch file, rewinds it before each call and
// deletes it afterwards. The memory benchmarks run their own loops over one reused block. Both
// kinds count throughput from kTaggedFormBytes, so their figures compare directly.
void FillRecord(GolferRecord &r) {
  r.flags = kGolferInUse | kGolferSelected | kGolferTagged;
  r.golferIndex = 3;
  std::strcpy(r.name, "Bench");
  r.clubBag = 0x1FFFFF;
  r.SetHoleStrokes(0, 0, 4, 2);
  r.handicap = 9;
}

std::string ScratchPath() {
  // The process id keeps two runs at the same time from sharing a file.
  return (std::filesystem::temp_directory_path() / ("qrl_record_bench_" + std::to_string(::getpid()))).string();
}

// Each iteration rewinds the file and moves one record; fn gets the handle.
template <class Fn>
void OnFile(benchmark::State &state, int how, Fn fn) {
  const std::string path = ScratchPath();
  GolferRecord seed;
  FillRecord(seed);
  int32_t h = 0;
  PLAT_FileOpen(path, PLAT_OPEN_WRITE_NEW, h);
  // Gives the read benchmarks a whole record to read; the write benchmarks overwrite it in place.
  seed.WriteToFile(h);
  PLAT_FileClose(h);
  if (PLAT_FileOpen(path, how, h) != 0) {
    state.SkipWithError("scratch file not opened");
    return;
  }
  for (auto _ : state) {
    int64_t pos = 0;
    // Without this the second read would start past the record, and writes would make the file
    // grow with each iteration.
    PLAT_FileSeek(h, 0, 0, pos);
    if (!fn(h)) {
      state.SkipWithError("record not moved");
      // Leaves the loop but not the function, so the file is still closed and deleted.
      break;
    }
  }
  PLAT_FileClose(h);
  PLAT_FileDelete(path);
  state.SetItemsProcessed(state.iterations());
  // 1,000 iterations count as 1,319,000 bytes.
  state.SetBytesProcessed(state.iterations() * GolferRecord::kTaggedFormBytes);
}

void BM_RecordWriteFile(benchmark::State &state) {
  GolferRecord r;
  FillRecord(r);
  // The record calls return 0 on success, which is turned into the true that OnFile expects.
  OnFile(state, PLAT_OPEN_READ_WRITE, [&](int32_t h) { return r.WriteToFile(h) == 0; });
}
BENCHMARK(BM_RecordWriteFile);

void BM_RecordReadFile(benchmark::State &state) {
  GolferRecord r;
  OnFile(state, PLAT_OPEN_READ, [&](int32_t h) { return r.ReadFromFile(h) == 0; });
}
BENCHMARK(BM_RecordReadFile);

void BM_BlockWriteFile(benchmark::State &state) {
  std::vector<uint8_t> bytes(GolferRecord::kTaggedFormBytes, 1);
  // The raw calls return the number of bytes moved, so a short write counts as a failure.
  OnFile(state, PLAT_OPEN_READ_WRITE,
         [&](int32_t h) { return JW_WriteFile(h, bytes.data(), int32_t(bytes.size())) == int32_t(bytes.size()); });
}
BENCHMARK(BM_BlockWriteFile);

void BM_BlockReadFile(benchmark::State &state) {
  std::vector<uint8_t> bytes(GolferRecord::kTaggedFormBytes);
  OnFile(state, PLAT_OPEN_READ,
         [&](int32_t h) { return JW_ReadFile(h, bytes.data(), int32_t(bytes.size())) == int32_t(bytes.size()); });
}
BENCHMARK(BM_BlockReadFile);

void BM_RecordSaveToMemory(benchmark::State &state) {
  GolferRecord r;
  FillRecord(r);
  std::vector<uint8_t> block(GolferRecord::kTaggedFormBytes);
  for (auto _ : state) {
    // Made anew so that each save starts at the block's first byte, wherever the last one left its
    // cursor.
    JW_MemCursor cur{block.data(), block.data() + block.size()};
    benchmark::DoNotOptimize(r.SaveToMemory(&cur));
    // Makes the compiler treat the block as read, so the stores cannot be dropped.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * GolferRecord::kTaggedFormBytes);
}
BENCHMARK(BM_RecordSaveToMemory);

void BM_RecordLoadFromMemory(benchmark::State &state) {
  GolferRecord r;
  FillRecord(r);
  std::vector<uint8_t> block(GolferRecord::kTaggedFormBytes);
  JW_MemCursor out{block.data(), block.data() + block.size()};
  // Fills the block once, outside the timing, so that each load finds a complete record.
  r.SaveToMemory(&out);
  for (auto _ : state) {
    JW_MemCursor cur{block.data(), block.data() + block.size()};
    benchmark::DoNotOptimize(r.LoadFromMemory(&cur));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * GolferRecord::kTaggedFormBytes);
}
BENCHMARK(BM_RecordLoadFromMemory);

void BM_BlockMemcpy(benchmark::State &state) {
  std::vector<uint8_t> from(GolferRecord::kTaggedFormBytes, 1), to(GolferRecord::kTaggedFormBytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    // Nothing reads the target, so without this the copy could be optimised away.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * GolferRecord::kTaggedFormBytes);
}
BENCHMARK(BM_BlockMemcpy);

}  // namespace
