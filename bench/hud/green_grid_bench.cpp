// The green reader's picture at its largest (528 x 396, the 1600 x 1200
// screen's third) made again from a sloping green with contours, beside
// memset of the same bytes, against the 16.7-ms frame; and one fade step of
// its framed rectangle toward the background page, beside pixman's
// composite of the same rectangle (an eighth of the background over the
// page).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "../support/bench_pages.h"
#include "course/surface_map_colours.h"
#include "course/terrain.h"
#include "gfx/shapes/shape_convert.h"
#include "hud/green/green_grid.h"

namespace {

// Times a full repaint of the green grid and one step of its fade, each beside a plain reference:
// a memset of as many bytes, and a masked pixman composite over the same rectangle. Picture does
// the setup outside the timed loops: its Hole member puts made-up terrain into the global
// gTerrain, then Make creates the pages and the image and sets the palette and view. The
// destructors undo this, so gTerrain is borrowed only while a Picture lives.
constexpr int kScreenW = 1600, kScreenH = 1200;
constexpr int kGrid = 160;

// A 160-cell hole: a round green with its fringe on fairway, rolling.
struct Hole {
  std::vector<TerrainCell> cells;
  std::vector<float> heights;
  // This initialiser runs before the constructor body, so it keeps the terrain as it was before
  // the overwrite.
  TerrainHole saved = gTerrain;
  Hole() {
    for (int r = 0; r < kGrid; ++r)
      for (int c = 0; c < kGrid; ++c) {
        const double d = std::hypot(c - kGrid / 2.0, r - kGrid / 2.0);
        // Distances are in cells from the centre at (80, 80): column 111 in row 80 is 31 away and
        // becomes fringe.
        const uint8_t surface = d < 30 ? kSurfGreen : d < 33 ? kSurfFringe : kSurfFairway;
        // The sum modulo 16 fills the low four bits under the surface code, so it varies along the
        // diagonals without changing the surface.
        cells.push_back({0, static_cast<uint8_t>(surface | (c + r) % 16), 0});
        heights.push_back(static_cast<float>(0.8 * std::sin(c * 0.07) + 0.5 * std::cos(r * 0.05)));
      }
    for (int i = 0; i < kSurfaceMapColourCount; ++i) gSurfaceMapColours[i] = static_cast<uint32_t>(i * 0x0101);
    gTerrain = TerrainHole{};
    gTerrain.width = gTerrain.depth = kGrid;
    gTerrain.halfWidth = gTerrain.halfDepth = kGrid / 2.0f;
    // The pointers are taken only after both vectors are full, because push_back can move their
    // storage. The vectors must live as long as gTerrain points at them.
    gTerrain.heights = heights.data();
    gTerrain.heightsAreFloat = true;
    gTerrain.cells = cells.data();
  }
  ~Hole() { gTerrain = saved; }
};

struct Picture {
  // Declared before the grid, so the terrain is in place first and is restored last, after the
  // grid and pages have been released.
  Hole hole;
  GreenGrid grid;
  bool Make() {
    if (!benchsupport::MakePages(kScreenW, kScreenH)) return false;
    grid.width = GreenReaderWidth(kScreenW);
    grid.height = GreenReaderHeight(kScreenH);
    grid.image = ShapeCreate(grid.width, grid.height, 16, 0, 0, nullptr);
    if (!grid.image) return false;
    grid.imageClip = {0, 0, grid.width, grid.height};
    // At 528 x 396 the reader covers 1052 to 1580 across and 20 to 416 down. The frame adds 10
    // pixels on each side, which makes 548 x 416.
    grid.readerRect = {1580 - grid.width, 20, 1580, 20 + grid.height};
    grid.frameRect = {grid.readerRect.left - 10, 10, grid.readerRect.right + 10, grid.readerRect.bottom + 10};
    grid.SetPalette(32, 1, 1);
    grid.MeasureGreenHeights(40, 40, 120, 120);
    // Four x, y pairs in row order, left before right, not a walk round the edge. The 80 x 60 area
    // has the picture's own 4:3 shape.
    float quad[8] = {40.0f, 50.0f, 120.0f, 50.0f, 40.0f, 110.0f, 120.0f, 110.0f};
    grid.SetView(quad, 0x1800);
    return true;
  }
  ~Picture() {
    grid.Release();
    benchsupport::FreePages();
  }
};

void BM_GreenGridRender(benchmark::State &state) {
  Picture p;
  if (!p.Make()) {
    state.SkipWithError("no image or pages");
    return;
  }
  for (auto _ : state) {
    p.grid.Render();
    benchmark::ClobberMemory();
  }
  state.counters["width"] = p.grid.width;
  state.counters["height"] = p.grid.height;
  state.counters["frame_ms"] = 16.7;
}
BENCHMARK(BM_GreenGridRender)->Unit(benchmark::kMillisecond);

// The same image's bytes cleared.
void BM_MemsetGreenImage(benchmark::State &state) {
  // Two bytes a pixel: 528 x 396 gives 418,176 bytes.
  const size_t bytes = size_t(GreenReaderWidth(kScreenW)) * GreenReaderHeight(kScreenH) * 2;
  std::vector<uint8_t> image(bytes);
  for (auto _ : state) {
    std::memset(image.data(), 0x5A, bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_MemsetGreenImage)->Unit(benchmark::kMillisecond);

void BM_GreenFadeStep(benchmark::State &state) {
  Picture p;
  if (!p.Make()) {
    state.SkipWithError("no image or pages");
    return;
  }
  for (auto _ : state) {
    p.grid.FadeStep(0);
    // Reset on each pass, so the step's dirty rectangles do not carry over into the next one; its
    // cost is part of the timing.
    JW_ResetDirtyRects();
    benchmark::ClobberMemory();
  }
  const JW_Rect r = p.grid.frameRect;
  state.counters["width"] = r.right - r.left;
  state.counters["height"] = r.bottom - r.top;
}
BENCHMARK(BM_GreenFadeStep)->Unit(benchmark::kMicrosecond);

// pixman: the background's rectangle over the page's through a solid
// eighth-alpha mask, 5-6-5 to 5-6-5.
void BM_PixmanFadeComposite(benchmark::State &state) {
  // Needed only for its frame rectangle; the pixels composited are in the two vectors below.
  Picture p;
  if (!p.Make()) {
    state.SkipWithError("no image or pages");
    return;
  }
  std::vector<uint16_t> page(size_t(kScreenW) * kScreenH, 0xFFFF), back(size_t(kScreenW) * kScreenH, 0x0841);
  pixman_image_t *target = pixman_image_create_bits(PIXMAN_r5g6b5, kScreenW, kScreenH,
                                                    reinterpret_cast<uint32_t *>(page.data()), kScreenW * 2);
  pixman_image_t *source = pixman_image_create_bits(PIXMAN_r5g6b5, kScreenW, kScreenH,
                                                    reinterpret_cast<uint32_t *>(back.data()), kScreenW * 2);
  // Channels are 16 bits wide, so 0x2000 of 0xFFFF is an eighth. Only the mask's alpha matters
  // here.
  const pixman_color_t eighth{0, 0, 0, 0x2000};
  pixman_image_t *mask = pixman_image_create_solid_fill(&eighth);
  if (!target || !source || !mask) {
    state.SkipWithError("pixman could not make its images");
    return;
  }
  const JW_Rect r = p.grid.frameRect;
  for (auto _ : state) {
    // Source and target use the same offset, so each pixel blends with its counterpart. The page
    // is not refilled between passes and drifts toward the background colour.
    pixman_image_composite32(PIXMAN_OP_OVER, source, mask, target, r.left, r.top, 0, 0, r.left, r.top,
                             r.right - r.left, r.bottom - r.top);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(mask);
  pixman_image_unref(source);
  pixman_image_unref(target);
  state.counters["width"] = r.right - r.left;
  state.counters["height"] = r.bottom - r.top;
}
BENCHMARK(BM_PixmanFadeComposite)->Unit(benchmark::kMicrosecond);

}  // namespace
