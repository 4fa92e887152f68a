// Opaque blits and fills of a full 800 x 600 x 16 page against plain memcpy
// and memset, and the palette and blend draws in pixels per second; the
// blend of premultiplied 32-bit pixels onto 5-6-5 beside pixman's OVER.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "gfx/cora/blit.h"
#include "gfx/cora/palette.h"
#include "gfx/cora/window.h"
#include "sys/cora/cora_mem.h"

#if QRL_BENCH_PIXMAN
#include <pixman.h>
#endif

namespace {
constexpr int kW = 800, kH = 600;

// One 16-bit target and a source page for each depth, shared by the benchmarks. Only the shapes of
// the source windows are kept, and with no destructor the pages last as long as the process.
struct Pages {
  WINDOW *target = nullptr;
  SHAPE *s16 = nullptr, *s8 = nullptr, *s32 = nullptr;
  Pages() {
    // The pool is made only if nothing has made it yet. Its 64 MiB easily hold the four pages,
    // whose pixels take 4,320,000 bytes.
    if (!MEM_pools[0]) MEM_init(64u << 20);
    target = WINDOW_make(kW, kH, 16, 0);
    WINDOW *a = WINDOW_make(kW, kH, 16, 0), *b = WINDOW_make(kW, kH, 8, 0), *c = WINDOW_make(kW, kH, 32, 0);
    s16 = a->shape;
    s8 = b->shape;
    s32 = c->shape;
    // The multipliers 7 and 13 are odd, so the wrapped bytes run through all 256 values before
    // repeating, and the 8-bit page uses the whole palette.
    for (int i = 0; i < kW * kH * 2; ++i) a->pixels[i] = uint8_t(i * 7);
    for (int i = 0; i < kW * kH; ++i) b->pixels[i] = uint8_t(i * 13);
    for (int i = 0; i < kW * kH; ++i) {
      // Premultiplied pixels must not have a colour above their alpha, hence the divisions. At i =
      // 200 the alpha is 200 and the colours are 100, 66 and 50, giving 0xC8644232.
      uint32_t alpha = uint32_t(i % 256);
      uint32_t v = alpha << 24 | (alpha / 2) << 16 | (alpha / 3) << 8 | (alpha / 4);
      std::memcpy(c->pixels + 4 * i, &v, 4);
    }
    // Entry 1 is 0xFF010203. At 255 the product is 0x010100FD, which reaches into the alpha byte,
    // but that bit is already set, so the alpha stays 0xFF.
    for (int i = 0; i < 256; ++i) GRAPH_palette[i] = 0xFF000000u | uint32_t(i) * 0x010203u;
  }
};
// Built on the first call, which each benchmark makes before its timed loop.
Pages &pages() {
  static Pages p;
  return p;
}

void BM_BlitOpaque16(benchmark::State &state) {
  Pages &p = pages();
  WINDOW_set(p.target);
  for (auto _ : state) {
    SHAPE_blit(p.s16, 0, 0);
    benchmark::ClobberMemory();
  }
  // 800 * 600 * 2 = 960,000 bytes an iteration, the same figure as in the memcpy, fill and memset
  // runs, so their rates compare directly.
  state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 2);
}
BENCHMARK(BM_BlitOpaque16);

void BM_Memcpy16(benchmark::State &state) {
  Pages &p = pages();
  for (auto _ : state) {
    std::memcpy(p.target->pixels, p.s16->data(), size_t(kW) * kH * 2);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 2);
}
BENCHMARK(BM_Memcpy16);

void BM_Fill16(benchmark::State &state) {
  Pages &p = pages();
  WINDOW_set(p.target);
  for (auto _ : state) {
    // The two bytes of this colour differ, so the fill has to repeat a 16-bit pattern, while
    // memset below repeats a single byte.
    GRAPH_fillrect(0, 0, kW, kH, 0x1234);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 2);
}
BENCHMARK(BM_Fill16);

void BM_Memset16(benchmark::State &state) {
  Pages &p = pages();
  for (auto _ : state) {
    std::memset(p.target->pixels, 0x34, size_t(kW) * kH * 2);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 2);
}
BENCHMARK(BM_Memset16);

void BM_Palette8to565(benchmark::State &state) {
  Pages &p = pages();
  WINDOW_set(p.target);
  for (auto _ : state) {
    SHAPE_draw(p.s8, 0, 0);
    benchmark::ClobberMemory();
  }
  // Each iteration counts 0.48 Mpixel, and kIsRate divides the total by the measured time: 1000
  // iterations in half a second give 960.
  state.counters["Mpixel/s"] =
      benchmark::Counter(double(state.iterations()) * kW * kH / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Palette8to565);

void BM_Blend32to565(benchmark::State &state) {
  Pages &p = pages();
  WINDOW_set(p.target);
  for (auto _ : state) {
    // The target is not cleared between iterations, so each pass blends onto the result of the one
    // before.
    SHAPE_blend(p.s32, 0, 0);
    benchmark::ClobberMemory();
  }
  state.counters["Mpixel/s"] =
      benchmark::Counter(double(state.iterations()) * kW * kH / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Blend32to565);

#if QRL_BENCH_PIXMAN
// The same blend by pixman: premultiplied a8r8g8b8 OVER an r5g6b5 page.
void BM_PixmanOver8888to565(benchmark::State &state) {
  Pages &p = pages();
  pixman_image_t *source = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH,
                                                    reinterpret_cast<uint32_t *>(p.s32->data()), kW * 4);
  // Pixman takes the stride in bytes and wants a multiple of 4. 800 * 2 = 1600 fits, but an odd kW
  // would not.
  pixman_image_t *page = pixman_image_create_bits(PIXMAN_r5g6b5, kW, kH,
                                                  reinterpret_cast<uint32_t *>(p.target->pixels), kW * 2);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, source, nullptr, page, 0, 0, 0, 0, 0, 0, kW, kH);
    benchmark::ClobberMemory();
  }
  // Frees only pixman's own image objects; the pixels were lent to them and stay with the shared
  // pages.
  pixman_image_unref(source);
  pixman_image_unref(page);
  state.counters["Mpixel/s"] =
      benchmark::Counter(double(state.iterations()) * kW * kH / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PixmanOver8888to565);
#endif
}  // namespace
