// The software scene's fillers over a whole 800 x 600 window (two triangles
// per frame): Mpixel/s of the flat, noise and dithered shaded-textured
// fills, each beside memset of the same bytes; and list entries per second
// of a main list of shaded terrain quads tiling the frame, beside memset of
// the frame.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <vector>

#include "gfx/cora/shape.h"
#include "gfx/cora/window.h"
#include "scene/software/sw_lists.h"
#include "scene/software/sw_raster.h"
#include "sys/cora/cora_mem.h"
#include "sys/util/rand.h"

namespace {

// Fills one shared 16-bit window with the software triangle fillers, directly and through a draw
// list, and reports rates. A single frame object owns the window, an 8-bit texture and the shade
// palettes, and is built when a benchmark first asks for it. The direct fills go through one
// runner that makes the window current, resets the random index before each frame and turns the
// time into pixels per second. The list benchmark appends its entries once, outside the timing,
// and then runs the same list on every iteration.
constexpr int kW = 800, kH = 600;
constexpr int64_t kFramePixels = int64_t(kW) * kH;

struct Frame {
  WINDOW *window = nullptr;
  // Room for the shape header followed by 64 x 64 one-byte texels. The bytes are read as a SHAPE,
  // hence the explicit alignment.
  alignas(8) uint8_t texture[SHAPE_HEADERSIZE + 64 * 64] = {};
  std::array<std::array<uint16_t, 256>, kSwRampLevels> palettes{};
  std::array<const uint16_t *, kSwRampLevels> ramp{};
  bool lists = false;

  // The memory pools must exist before the window is made. Failures are only recorded here, in a
  // null window or a false lists flag, and each benchmark that uses the frame checks them before
  // drawing.
  Frame() {
    if (!MEM_pools[0]) MEM_initdefault();
    window = WINDOW_make(kW, kH, 16, 0);
    auto *s = reinterpret_cast<SHAPE *>(texture);
    s->settype(SHAPE_TYPE_8);
    s->setwidth(64);
    s->setheight(64);
    // Adding the row number keeps rows from repeating: 64 * 37 is 64 modulo 256, so without it
    // every fourth row would be the same. Texel 65, column 1 of row 1, becomes 2406, stored as
    // 102.
    for (int i = 0; i < 64 * 64; ++i) s->data()[i] = uint8_t(i * 37 + (i >> 6));
    for (int l = 0; l < kSwRampLevels; ++l) {
      // The level sits from bit 11 up, and t << 3 is at most 2040, so a texel never disturbs it.
      // Level 3 with texel 200 gives 6144 + 1600 + 25 = 7769.
      for (int t = 0; t < 256; ++t) palettes[size_t(l)][size_t(t)] = uint16_t((l << 11) | (t << 3) | (t >> 3));
      ramp[size_t(l)] = palettes[size_t(l)].data();
      // Both this global table and the ramp member point into this object's own palettes, so a
      // Frame must not be copied, moved or destroyed while either is in use. The function-local
      // static below keeps it in place.
      gSwShadeRamps[l] = ramp[size_t(l)];
    }
    lists = SwAllocDrawLists() == 0;
  }
  const SHAPE *shape() const { return reinterpret_cast<const SHAPE *>(texture); }
};
Frame &frame() {
  static Frame f;
  return f;
}

// The whole window as the two triangles of one quad.
constexpr SwPoint kQuad[4] = {{0, 0}, {kW - 1, 0}, {0, kH - 1}, {kW - 1, kH - 1}};
// Corners, coordinates and shades share one order, so the same offset into all three picks
// matching vertices. Coordinates and shades carry 16 fraction bits, which makes 63 << 16 the last
// texel of a row or column.
constexpr SwTexCoord kCoords[4] = {{0, 0}, {63 << 16, 0}, {0, 63 << 16}, {63 << 16, 63 << 16}};
constexpr int32_t kShades[4] = {2 << 16, 9 << 16, 5 << 16, 13 << 16};

template <typename Fill>
void RunFill(benchmark::State &state, Fill fill) {
  Frame &f = frame();
  if (f.window == nullptr) {
    state.SkipWithError("no 800 x 600 window");
    return;
  }
  // The fill lambdas draw into WINDOW_current, so the window has to be set before the first of
  // them runs.
  WINDOW_set(f.window);
  for (auto _ : state) {
    // Reset on every pass so that a fill using the random table starts from the same place and
    // each frame does the same work.
    gRandomIndex = 37;
    fill(f);
    benchmark::ClobberMemory();
  }
  WINDOW_unset();
  // Counts the nominal window, 0.48 Mpixel per iteration, rather than the pixels a filler really
  // wrote.
  state.counters["Mpixel/s"] =
      benchmark::Counter(double(kFramePixels) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void BM_SwFlatFill(benchmark::State &state) {
  RunFill(state, [](Frame &) {
    // Entries 0 to 2 form the upper left triangle and entries 1 to 3 the lower right one. They
    // share the edge from top right to bottom left.
    SwFillFlatTriangle(WINDOW_current, kQuad, 0x7BEF);
    SwFillFlatTriangle(WINDOW_current, kQuad + 1, 0x7BEF);
  });
}
BENCHMARK(BM_SwFlatFill);

void BM_SwNoiseFill(benchmark::State &state) {
  RunFill(state, [](Frame &f) {
    SwFillNoiseTriangle(WINDOW_current, kQuad, f.shape(), f.ramp[6]);
    SwFillNoiseTriangle(WINDOW_current, kQuad + 1, f.shape(), f.ramp[6]);
  });
}
BENCHMARK(BM_SwNoiseFill);

void BM_SwDitheredShadedTexturedFill(benchmark::State &state) {
  RunFill(state, [](Frame &f) {
    for (int k = 0; k < 2; ++k)
      SwFillShadedTexturedTriangle(WINDOW_current, kQuad + k, kShades + k, f.shape(), kCoords + k, f.ramp.data(),
                                   true);
  });
}
BENCHMARK(BM_SwDitheredShadedTexturedFill);

// The peer of the three: the frame's bytes set by memset.
void BM_SwMemsetPeer(benchmark::State &state) {
  std::vector<uint16_t> pixels(static_cast<size_t>(kFramePixels));
  for (auto _ : state) {
    std::memset(pixels.data(), 0x5A, pixels.size() * 2);
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
  state.counters["Mpixel/s"] =
      benchmark::Counter(double(kFramePixels) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SwMemsetPeer);

// 50 x 50 quads of 16 x 12 pixels tile the frame, shaded and dithered as
// near terrain is drawn.
void BM_SwListEntries(benchmark::State &state) {
  Frame &f = frame();
  if (f.window == nullptr || !f.lists) {
    state.SkipWithError("no window or no draw lists");
    return;
  }
  // Rewinds the shared list, so entries left by an earlier run of this function do not add to the
  // count.
  gSwMainList.used = 0;
  int64_t entries = 0;
  for (int r = 0; r < 50; ++r)
    for (int c = 0; c < 50; ++c) {
      // The two handlers alternate like a chessboard: the quad at row 0, column 0 gets the
      // dithered noise one and its neighbour in column 1 the plain shaded one.
      const SwHandler handler = (r + c) % 2 ? static_cast<SwHandler>(SwDrawShadedQuad) : SwDrawShadedNoiseQuadDithered;
      auto *q = SwListAppend<SwTerrainQuad>(gSwMainList, handler);
      if (q == nullptr) {
        state.SkipWithError("the list filled");
        return;
      }
      // Neighbouring quads share their edge coordinates. The last one starts at 784, 588 and ends
      // at 800, 600, one past the last pixel each way.
      const int16_t x = int16_t(c * 16), y = int16_t(r * 12);
      q->corners[0] = {x, y}, q->corners[1] = {int16_t(x + 16), y};
      q->corners[2] = {x, int16_t(y + 12)}, q->corners[3] = {int16_t(x + 16), int16_t(y + 12)};
      q->texture = f.shape();
      // One shade from 0 to 15 per corner, in the order of the corners above. Row 14, column 12
      // gives 14, 12, 1 and 1.
      const uint8_t shades[4] = {uint8_t(r % 16), uint8_t(c % 16), uint8_t((r + 3) % 16), uint8_t((c + 5) % 16)};
      std::memcpy(q->shades, shades, 4);
      ++entries;
    }
  WINDOW_set(f.window);
  for (auto _ : state) {
    gRandomIndex = 37;
    benchmark::DoNotOptimize(SwRunList(gSwMainList));
    benchmark::ClobberMemory();
  }
  WINDOW_unset();
  state.counters["entries/s"] =
      benchmark::Counter(double(entries) * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["Mpixel/s"] =
      benchmark::Counter(double(kFramePixels) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SwListEntries);

}  // namespace
