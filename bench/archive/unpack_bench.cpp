// Decode speed per packing method on 2 MB members (bytes/s of unpacked
// output), with zlib inflate of the same data beside the LZ method and plain
// memcpy / memset of the output beside the block-image and run methods.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <map>
#include <vector>

#include "pack/pack.h"
#include "samples.h"
#include "sys/archive/unpack.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr size_t kSize = 2 << 20;

enum Sample { kText, kImage, kRuns, kRandom };

const Bytes &Data(Sample s) {
  static std::map<Sample, Bytes> cache;
  auto it = cache.find(s);
  if (it == cache.end()) {
    Bytes b = s == kText    ? archive_test::TextLike(kSize)
              : s == kImage ? archive_test::ImageLike(kSize)
              : s == kRuns  ? archive_test::RunHeavy(kSize)
                            : archive_test::Random(kSize);
    it = cache.emplace(s, std::move(b)).first;
  }
  return it->second;
}

void Decode(benchmark::State &state, uint8_t method, Sample sample) {
  const Bytes &data = Data(sample);
  const Bytes packed = PackData(method, data);
  Bytes out(UNPACK_destsize(static_cast<uint32_t>(data.size())));
  for (auto _ : state) {
    const uint32_t n = unpackdata(packed.data(), packed.size(), out.data(), out.size());
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  }
  if (std::memcmp(out.data(), data.data(), data.size()) != 0) state.SkipWithError("wrong output");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
  state.counters["ratio"] = static_cast<double>(packed.size()) / static_cast<double>(data.size());
}

void Inflate(benchmark::State &state, Sample sample) {
  const Bytes &data = Data(sample);
  uLongf packedSize = compressBound(data.size());
  Bytes packed(packedSize);
  compress2(packed.data(), &packedSize, data.data(), data.size(), 6);
  packed.resize(packedSize);
  Bytes out(data.size());
  for (auto _ : state) {
    uLongf n = out.size();
    uncompress(out.data(), &n, packed.data(), packed.size());
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
  state.counters["ratio"] = static_cast<double>(packed.size()) / static_cast<double>(data.size());
}

void BM_Lz_Text(benchmark::State &s) { Decode(s, 0x10, kText); }
void BM_Lz_Image(benchmark::State &s) { Decode(s, 0x10, kImage); }
void BM_ZlibInflate_Text(benchmark::State &s) { Inflate(s, kText); }
void BM_ZlibInflate_Image(benchmark::State &s) { Inflate(s, kImage); }
void BM_Huffman_Text(benchmark::State &s) { Decode(s, 0x30, kText); }
void BM_Huffman_Random(benchmark::State &s) { Decode(s, 0x30, kRandom); }
void BM_HuffmanSum1_Image(benchmark::State &s) { Decode(s, 0x32, kImage); }
void BM_HuffmanSum2_Image(benchmark::State &s) { Decode(s, 0x34, kImage); }
void BM_Pairs_Text(benchmark::State &s) { Decode(s, 0x46, kText); }
void BM_Runs_Runs(benchmark::State &s) { Decode(s, 0x4A, kRuns); }
void BM_Runs_Image(benchmark::State &s) { Decode(s, 0x4A, kImage); }

void BM_Blocks_Image(benchmark::State &state) {
  const unsigned w = 1024, h = 1024;  // 2 MB of 16-bit pixels
  std::vector<uint16_t> image(size_t{w} * h);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint16_t>((i % w) * 64 + (i / w));
  const Bytes packed = PackType18(image, w, h);
  Bytes out(UNPACK_destsize(w * h * 2));
  for (auto _ : state) {
    benchmark::DoNotOptimize(unpackdata(packed.data(), packed.size(), out.data(), out.size()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * w * h * 2);
}

void BM_Memcpy(benchmark::State &state) {
  const Bytes &data = Data(kImage);
  Bytes out(data.size());
  for (auto _ : state) {
    std::memcpy(out.data(), data.data(), data.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}

void BM_Memset(benchmark::State &state) {
  Bytes out(kSize);
  for (auto _ : state) {
    std::memset(out.data(), static_cast<int>(state.iterations() & 0xFF), out.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kSize));
}

}  // namespace

BENCHMARK(BM_Lz_Text);
BENCHMARK(BM_Lz_Image);
BENCHMARK(BM_ZlibInflate_Text);
BENCHMARK(BM_ZlibInflate_Image);
BENCHMARK(BM_Huffman_Text);
BENCHMARK(BM_Huffman_Random);
BENCHMARK(BM_HuffmanSum1_Image);
BENCHMARK(BM_HuffmanSum2_Image);
BENCHMARK(BM_Pairs_Text);
BENCHMARK(BM_Runs_Runs);
BENCHMARK(BM_Runs_Image);
BENCHMARK(BM_Blocks_Image);
BENCHMARK(BM_Memcpy);
BENCHMARK(BM_Memset);
