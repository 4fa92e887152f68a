// Decode speed per packing method on 2 MiB samples (bytes/s of unpacked
// output). Every method runs on every sample beside zlib's inflate (level 6)
// of the same sample, so one run shows where each stands: on the text and
// image-like samples each method should be at or above inflate; on random
// bytes inflate only copies stored blocks, and there no method should be
// slower than on text. The block-image method runs beside memcpy and memset.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "pack/pack.h"
#include "samples.h"
#include "sys/archive/unpack.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr size_t kSize = 2 << 20;

enum Sample { kText, kImage, kRuns, kRandom };
constexpr Sample kSamples[] = {kText, kImage, kRuns, kRandom};
const char *SampleName(Sample s) {
  return s == kText ? "Text" : s == kImage ? "Image" : s == kRuns ? "Runs" : "Random";
}
constexpr uint8_t kMethods[] = {0x10, 0x30, 0x32, 0x34, 0x46, 0x4A};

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
  if (out != data) state.SkipWithError("wrong output");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
  state.counters["ratio"] = static_cast<double>(packed.size()) / static_cast<double>(data.size());
}

// Text/zlib_inflate, then Text/0x10 ... Text/0x4A, and so on per sample.
const bool kRegistered = [] {
  for (const Sample s : kSamples) {
    const std::string sample = SampleName(s);
    benchmark::RegisterBenchmark((sample + "/zlib_inflate").c_str(),
                                 [s](benchmark::State &st) { Inflate(st, s); });
    for (const uint8_t m : kMethods) {
      char name[16];
      std::snprintf(name, sizeof name, "/0x%02X", m);
      benchmark::RegisterBenchmark((sample + name).c_str(),
                                   [s, m](benchmark::State &st) { Decode(st, m, s); });
    }
  }
  return true;
}();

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

BENCHMARK(BM_Blocks_Image);
BENCHMARK(BM_Memcpy);
BENCHMARK(BM_Memset);
