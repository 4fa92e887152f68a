// Textured polygon spans (8-bit and 16-bit texels onto a 16-bit page) in
// pixels per second, and the filtered stretch beside pixman's bilinear scale.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>

#include "gfx/cora/window.h"
#include "gfx/raster/scaled.h"
#include "gfx/raster/texpoly.h"
#include "sys/cora/cora_mem.h"

namespace {
// Times the textured polygon filler and the filtered stretch on one set of pages and textures that
// every benchmark here shares. Each of our runs makes a page the current window, draws until the
// library ends the loop, unsets the window and reports page pixels as items. The pixman run wraps
// the same page and texture memory, so both sides read and write the same buffers.
constexpr int kW = 800, kH = 600, kTex = 256;

struct Raster {
  WINDOW *page16 = nullptr, *page32 = nullptr;
  SHAPE *tex8 = nullptr, *tex16 = nullptr, *tex32 = nullptr;
  Raster() {
    // Pool 0 may already exist from another benchmark in the program, and then it is kept as it
    // is.
    if (!MEM_pools[0]) MEM_init(64u << 20);
    page16 = WINDOW_make(kW, kH, 16, 0);
    page32 = WINDOW_make(kW, kH, 32, 0);
    tex8 = SHAPE_create(kTex, kTex, 8, 0);
    tex16 = SHAPE_create(kTex, kTex, 16, 0);
    tex32 = SHAPE_create(kTex, kTex, 32, 0);
    for (int i = 0; i < kTex * kTex; ++i) {
      // The modulus keeps texels within 0 to 249, so 250 to 255 never occur: i = 36 gives 252,
      // stored as 2.
      tex8->data()[i] = uint8_t(i * 7 % 250);
      // The low bit keeps every texel nonzero, even at i = 0, which gives 1.
      const uint16_t t = uint16_t(i * 13 | 1);
      std::memcpy(tex16->data() + 2 * i, &t, 2);
      // Alpha runs from 128 to 255 and the colours are fractions of it, so none exceeds it. At i =
      // 0 the pixel is 0x80402A20.
      const uint32_t a = 128 + uint32_t(i % 128);
      const uint32_t p = a << 24 | (a / 2) << 16 | (a / 3) << 8 | (a / 4);  // premultiplied
      std::memcpy(tex32->data() + 4 * i, &p, 4);
    }
  }
};
Raster &raster() {
  // Built on the first call and kept for the life of the program.
  static Raster r;
  return r;
}

// A quad over the whole page, rotated a little so every row steps u and v.
void texturedpage(benchmark::State &state, const SHAPE *texture) {
  Raster &r = raster();
  WINDOW_set(r.page16);
  const int32_t points[8] = {-40, 10, kW + 30, -30, kW + 40, kH + 20, -30, kH + 40};
  for (auto _ : state) {
    TEXPOLY_drawquad(texture, points, 0, 0);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
  WINDOW_unset();
}
// The raster() argument is evaluated before texturedpage starts, so building the fixture stays out
// of the timed loop.
void BM_TexturedSpans8to16(benchmark::State &state) { texturedpage(state, raster().tex8); }
void BM_TexturedSpans16to16(benchmark::State &state) { texturedpage(state, raster().tex16); }
BENCHMARK(BM_TexturedSpans8to16);
BENCHMARK(BM_TexturedSpans16to16);

// The 256 x 256 picture stretched over the page: ours, then pixman's
// bilinear scale with the same operator (a store onto 32 bits, a blend
// onto 5-6-5).
void BM_Stretched32(benchmark::State &state) {
  Raster &r = raster();
  WINDOW_set(state.range(0) == 32 ? r.page32 : r.page16);
  for (auto _ : state) {
    SHAPE_drawstretched32(r.tex32, 0, 0, kW, kH);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
  WINDOW_unset();
}
BENCHMARK(BM_Stretched32)->Arg(32)->Arg(16);

void BM_PixmanStretch(benchmark::State &state) {
  Raster &r = raster();
  const bool to32 = state.range(0) == 32;
  WINDOW *page = to32 ? r.page32 : r.page16;
  pixman_image_t *source = pixman_image_create_bits(PIXMAN_a8r8g8b8, kTex, kTex,
                                                    reinterpret_cast<uint32_t *>(r.tex32->data()), kTex * 4);
  pixman_image_t *target = pixman_image_create_bits(to32 ? PIXMAN_a8r8g8b8 : PIXMAN_r5g6b5, kW, kH,
                                                    reinterpret_cast<uint32_t *>(page->pixels), page->pitch);
  pixman_transform_t scale;
  // The transform maps target positions back to the source, so the factors are texture over page:
  // 256 / 800 = 0.32 across and 256 / 600, about 0.427, down.
  pixman_transform_init_scale(&scale, pixman_double_to_fixed(double(kTex) / kW), pixman_double_to_fixed(double(kTex) / kH));
  pixman_image_set_transform(source, &scale);
  pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  for (auto _ : state) {
    pixman_image_composite32(to32 ? PIXMAN_OP_SRC : PIXMAN_OP_OVER, source, nullptr, target, 0, 0, 0, 0, 0, 0, kW, kH);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
  // This frees only pixman's wrappers; the pixels still belong to the shared fixture.
  pixman_image_unref(source);
  pixman_image_unref(target);
}
BENCHMARK(BM_PixmanStretch)->Arg(32)->Arg(16);

}  // namespace
