// Block fill and move against the C library, and cipher throughput.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "sys/cora/cora_misc.h"
#include "sys/util/des.h"
#include "sys/util/md4.h"

namespace {

// Runs each memory or cipher routine over one buffer allocated before the timing and reports bytes
// per second. The fill and move routines are paired with memset and memmove at the same three
// sizes, so each pair can be read side by side. DES and MD4 run without a peer, at two sizes.
void BM_MEM_fill(benchmark::State &state) {
  std::vector<uint8_t> buf(state.range(0));
  for (auto _ : state) {
    MEM_fill(buf.data(), buf.size(), 0x5A);
    benchmark::DoNotOptimize(buf.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_memset(benchmark::State &state) {
  std::vector<uint8_t> buf(state.range(0));
  for (auto _ : state) {
    std::memset(buf.data(), 0x5A, buf.size());
    benchmark::DoNotOptimize(buf.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

// Overlapping move by 16 bytes, the hard case for both.
void BM_MEM_move(benchmark::State &state) {
  // The extra 16 bytes keep the end of the shifted range inside the buffer: a 4,096-byte move
  // needs 4,112. They are not counted in the throughput.
  std::vector<uint8_t> buf(state.range(0) + 16);
  for (auto _ : state) {
    MEM_move(buf.data(), buf.data() + 16, state.range(0));
    benchmark::DoNotOptimize(buf.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_memmove(benchmark::State &state) {
  std::vector<uint8_t> buf(state.range(0) + 16);
  for (auto _ : state) {
    // The target lies 16 bytes above the source, so a plain forward byte copy would overwrite byte
    // 16 with byte 0 before byte 16 had been moved to 32.
    std::memmove(buf.data() + 16, buf.data(), state.range(0));
    benchmark::DoNotOptimize(buf.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_DesEncrypt(benchmark::State &state) {
  std::vector<uint8_t> buf(state.range(0), 0xA5);
  for (auto _ : state) {
    // The buffer is not refilled, so each pass starts from what the last one left in it.
    DesEncrypt("benchkey", buf.data(), buf.size());
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_Md4Fold32(benchmark::State &state) {
  std::vector<uint8_t> buf(state.range(0), 0x3C);
  // The returned value is what keeps the hash from being optimised away, and the input never
  // changes.
  for (auto _ : state) benchmark::DoNotOptimize(Md4Fold32(buf.data(), buf.size()));
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

constexpr int64_t k4K = 4 << 10, k256K = 256 << 10, k16M = 16 << 20;

}  // namespace

BENCHMARK(BM_MEM_fill)->Arg(k4K)->Arg(k256K)->Arg(k16M);
BENCHMARK(BM_memset)->Arg(k4K)->Arg(k256K)->Arg(k16M);
BENCHMARK(BM_MEM_move)->Arg(k4K)->Arg(k256K)->Arg(k16M);
BENCHMARK(BM_memmove)->Arg(k4K)->Arg(k256K)->Arg(k16M);
// Both sizes, 4,096 and 1,048,576 bytes, are whole multiples of the 8-byte DES block, so no
// partial block is timed.
BENCHMARK(BM_DesEncrypt)->Arg(4 << 10)->Arg(1 << 20);
BENCHMARK(BM_Md4Fold32)->Arg(4 << 10)->Arg(1 << 20);
