// One frame of a result banner's fade-in at 1600 x 1200 (the strip under the
// two lines copied back from the background page, the lines drawn at half
// alpha in the banner font), in microseconds, beside memcpy of the same
// strip between two 1600 x 1200 pages. The animation steps every 10 ms.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "../support/bench_display.h"
#include "../support/bench_pages.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/jw_graphics.h"
#include "hud/shot/shot_banners.h"

namespace {

constexpr int kWidth = 1600, kHeight = 1200;
const char *const kText = "Margaret Whitfield-Lowe wins the skin 3 skins worth";

struct Fixture {
  BannerLines lines;
  int32_t y = kHeight / 2 - 30, stripHeight = 0;
  bool Make() {
    gDisplayModeIndex = 4;
    if (!benchsupport::MakePages(kWidth, kHeight)) return false;
    benchsupport::UseSampleFolders();
    if (LoadFontSet(&gFontsSpec) != 0) return false;
    FnpSetFont(gFnpFontSet[2], &gPageWorlds[gWorkPage], kFnpCentre, 0xAA0000, 0, 0, 0, 0);
    lines = SplitBanner(kText, [](const char *t, int32_t n) { return FnpTextWidth(t, n); }, kWidth);
    stripHeight = lines.two ? static_cast<int32_t>(1.6 * 182) : 182;
    return true;
  }
  ~Fixture() {
    FnpSetAlpha(255);
    FreeFontSet();
    benchsupport::FreePages();
  }
};

void BM_BannerFrame(benchmark::State &state) {
  Fixture f;
  if (!f.Make()) {
    state.SkipWithError("no pages or fonts");
    return;
  }
  for (auto _ : state) {
    DrawShotBannerFrame(f.lines, kWidth / 2, f.y, 10);
    JW_ResetDirtyRects();
  }
  state.counters["two_lines"] = f.lines.two ? 1 : 0;
  state.counters["strip_height"] = f.stripHeight;
}
BENCHMARK(BM_BannerFrame)->Unit(benchmark::kMicrosecond);

// The same strip (the full width) copied between two pages.
void BM_MemcpyBannerStrip(benchmark::State &state) {
  Fixture f;
  if (!f.Make()) {
    state.SkipWithError("no pages or fonts");
    return;
  }
  std::vector<uint16_t> from(size_t(kWidth) * kHeight, 0x1234), to(size_t(kWidth) * kHeight);
  for (auto _ : state) {
    std::memcpy(&to[size_t(f.y) * kWidth], &from[size_t(f.y) * kWidth], size_t(kWidth) * f.stripHeight * 2);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * f.stripHeight * 2);
}
BENCHMARK(BM_MemcpyBannerStrip)->Unit(benchmark::kMicrosecond);

}  // namespace
