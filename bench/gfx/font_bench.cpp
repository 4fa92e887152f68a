// Glyphs per second drawn by the software font driver into a 16-bit window,
// wholly inside the clip and straddling its edges, beside memcpy of the same
// glyph rows as the floor.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfx/cora/window.h"
#include "gfx/font/font.h"
#include "sys/cora/cora_mem.h"

namespace {

struct FontPage {
  WINDOW *window = nullptr;
  FONT *font = nullptr;
  FontPage() {
    if (!MEM_pools[0]) MEM_init(64u << 20);
    window = WINDOW_make(800, 600, 16, 0);
    font = FONT_create(FONT_builtin4, FONT_builtin4size);
    FONT_setstate(font, 8, 0xFFE0C040u);
  }
};
FontPage &page() {
  static FontPage p;
  return p;
}

const std::string kLine = "The quick brown fox jumps over the lazy dog 0123456789";

void BM_GlyphsUnclipped(benchmark::State &state) {
  FontPage &p = page();
  WINDOW_set(p.window);
  int64_t glyphs = 0;
  for (auto _ : state) {
    for (int row = 0; row < 60; ++row) FONT_drawstring(p.font, 10, float(10 + row * 9), kLine.c_str());
    glyphs += 60 * int64_t(kLine.size());
  }
  WINDOW_unset();
  state.counters["glyphs/s"] = benchmark::Counter(double(glyphs), benchmark::Counter::kIsRate);
}

// Every line starts left of the window and ends past its right edge, so each
// edge glyph takes the per-pixel path.
void BM_GlyphsClipped(benchmark::State &state) {
  FontPage &p = page();
  WINDOW_set(p.window);
  WINDOW_setclip(100, 0, 300, 600);
  int64_t glyphs = 0;
  for (auto _ : state) {
    for (int row = 0; row < 60; ++row) FONT_drawstring(p.font, 96, float(10 + row * 9), kLine.c_str());
    glyphs += 60 * int64_t(kLine.size());
  }
  WINDOW_unset();
  state.counters["glyphs/s"] = benchmark::Counter(double(glyphs), benchmark::Counter::kIsRate);
}

// The floor: copying each glyph's 8 rows of 16 bytes with memcpy.
void BM_GlyphsMemcpyPeer(benchmark::State &state) {
  FontPage &p = page();
  std::vector<uint8_t> glyph(8 * 16, 0x5A);
  int64_t glyphs = 0;
  for (auto _ : state) {
    for (int row = 0; row < 60; ++row)
      for (size_t i = 0; i < kLine.size(); ++i)
        for (int r = 0; r < 8; ++r)
          std::memcpy(p.window->pixels + (10 + row * 9 + r) * p.window->pitch + (10 + int(i) * 8) * 2, &glyph[size_t(r) * 16], 16);
    benchmark::ClobberMemory();
    glyphs += 60 * int64_t(kLine.size());
  }
  state.counters["glyphs/s"] = benchmark::Counter(double(glyphs), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_GlyphsUnclipped);
BENCHMARK(BM_GlyphsClipped);
BENCHMARK(BM_GlyphsMemcpyPeer);
