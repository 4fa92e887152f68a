// Shape-file load with packed frames (MB/s of unpacked frames, beside the
// decoder alone and memcpy) and the plain brush draw (Mpixel/s: an 8-bit
// frame with a 565 colour table onto a 16-bit window, beside memcpy of its
// rows).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "art/sample_art.h"
#include "gfx/cora/window.h"
#include "gfx/shapes/brush.h"
#include "gfx/shapes/shape_file.h"
#include "platform/files_fs.h"
#include "pack/pack.h"
#include "program_folder.h"
#include "sys/archive/unpack.h"
#include "sys/cora/cora_mem.h"

namespace {

// Builds one packed 16-frame shape file in a temporary folder, then times loading and drawing it
// against simpler peers. The benchmarks that need the file or its sizes reach this shared set-up
// through Get, and it keeps the packed frames in memory too, so the decoder can be timed without
// the file layer. The two memcpy peers move as many bytes as the load unpacks and the draw writes.
struct Setup {
  JW_FileSpec spec{};
  size_t unpackedBytes = 0;
  std::vector<std::vector<uint8_t>> packedFrames;  // the frames' packed pixels
  Setup() {
    if (!MEM_pools[0]) MEM_init(64u << 20);
    // The process id in the name keeps two runs at once out of each other's folder.
    const auto root = std::filesystem::temp_directory_path() / ("qrl_shapes_bench_" + std::to_string(getpid()));
    benchsupport::RemoveAtExit(root);
    std::filesystem::create_directories(root / "ART");
    std::vector<ShapeImageSpec> frames;
    for (int i = 0; i < 16; ++i) {
      // Art-like pixels: runs of a few colours with noise, which packs about 3:1.
      ShapeImageSpec f = SampleFrame8(256, 256, i);
      uint32_t seed = 12345u + uint32_t(i);
      for (size_t p = 0; p < f.pixels.size(); ++p) {
        // Unsigned arithmetic wraps, so each frame gets the same pixels on every run, and the
        // per-frame seed makes the frames differ.
        seed = seed * 1103515245u + 12345u;
        // The top four bits give 0 to 15; the ten values below 10 repeat the previous pixel, the
        // other six pick a colour from 0 to 23. Pixel 0 has no predecessor and keeps its own
        // value.
        f.pixels[p] = (seed >> 28) < 10 ? f.pixels[p > 0 ? p - 1 : 0] : uint8_t((seed >> 16) % 24);
      }
      f.packMethod = 0x10;
      packedFrames.push_back(PackData(0x10, f.pixels));
      frames.push_back(f);
      unpackedBytes += f.pixels.size();
    }
    const auto bytes = FramesFile(ShapeLayout::kPaired, frames, ClutChunk(41, SamplePalette()));
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a benchmark opens the file.
    std::ofstream(root / "ART" / "bench.fsh", std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, root.string(), "QRL3D"}});
    JW_GetAppFolderSpec(&spec);
    JW_SetFolder(&spec, "\\ART");
  }
};
Setup &Get() {
  // Built on the first call only; callers fetch it ahead of their timed loop, which keeps the
  // packing and writing out of the figures.
  static Setup s;
  return s;
}

void ShapeFileLoadPacked(benchmark::State &state) {
  Setup &s = Get();
  for (auto _ : state) {
    // A new object each pass, so every iteration pays for a full load.
    ShapeFile f;
    if (f.Load(&s.spec, "bench", 0) != 0 || f.frameCount != 16) {
      state.SkipWithError("the bench file did not load");
      break;
    }
    Brush b{};
    // Frame numbers start at 1, so the last is frameCount itself.
    for (uint32_t k = 1; k <= f.frameCount; ++k)
      if (f.GetFrameShape(k, &b, 0, 0) != 0) state.SkipWithError("a frame did not unpack");
    BrushFree(&b);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.unpackedBytes));
}
BENCHMARK(ShapeFileLoadPacked);

void MemcpyPeerLoad(benchmark::State &state) {
  std::vector<uint8_t> a(Get().unpackedBytes, 1), b(a.size());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(a.size()));
}
BENCHMARK(MemcpyPeerLoad);

// The decoder alone on the same packed frames: what the file layer adds.
void UnpackOnlyPeerLoad(benchmark::State &state) {
  Setup &s = Get();
  // One buffer serves every frame, allocated before timing starts.
  std::vector<uint8_t> out(UNPACK_destsize(256 * 256));
  for (auto _ : state)
    for (const auto &p : s.packedFrames) benchmark::DoNotOptimize(unpackdata(p.data(), p.size(), out.data(), out.size()));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.unpackedBytes));
}
BENCHMARK(UnpackOnlyPeerLoad);

void BrushDrawPlain(benchmark::State &state) {
  Setup &s = Get();
  ShapeFile f;
  f.Load(&s.spec, "bench", 0);
  Brush b{};
  if (f.GetFrameShape(1, &b, 0, 1) != 0) {
    state.SkipWithError("the bench file did not load");
    return;
  }
  b.transparent = 0;
  BrushLock(&b);
  WINDOW *w = WINDOW_make(512, 512, 16, 0);
  JW_GraphicsWorld world{};
  world.window = w;
  // The frame spans 10 to 265 both ways, inside the 512 window, so all 65536 pixels counted below
  // lie within it.
  for (auto _ : state) BrushDrawAt(&b, &world, 10, 10);
  state.counters["Mpixel/s"] = benchmark::Counter(double(state.iterations()) * 256 * 256 / 1e6,
                                                  benchmark::Counter::kIsRate);
  BrushUnlock(&b);
  BrushFree(&b);
  WINDOW_destroy(w);
}
BENCHMARK(BrushDrawPlain);

void MemcpyPeerDraw(benchmark::State &state) {
  std::vector<uint16_t> a(256 * 256, 1), b(512 * 512);
  for (auto _ : state) {
    // 512 bytes are 256 pixels of two bytes; row 0 lands at index 10 * 512 + 10 = 5130, the spot
    // the brush draws to.
    for (int y = 0; y < 256; ++y) std::memcpy(&b[size_t(y + 10) * 512 + 10], &a[size_t(y) * 256], 512);
    benchmark::DoNotOptimize(b.data());
  }
  state.counters["Mpixel/s"] = benchmark::Counter(double(state.iterations()) * 256 * 256 / 1e6,
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(MemcpyPeerDraw);

}  // namespace
