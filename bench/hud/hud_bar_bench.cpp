// The HUD's own page work: GamePanel::Erase of a 300 x 150 art with
// transparent holes (only the covered pixels come back from the background
// page) and HudBar::Draw of the strip and bar art at 800 x 600 and
// 1600 x 1200, each beside memcpy of the bytes it touches.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "gfx/cora/shape.h"
#include "gfx/jw/jw_graphics.h"
#include "hud/game_panel.h"
#include "hud/game_screen.h"
#include "hud/hud_art.h"
#include "hud/hud_bar.h"
#include "sys/appstate.h"
#include "sys/cora/cora_mem.h"
#include "../support/bench_pages.h"

namespace {

using benchsupport::FreePages;
using benchsupport::MakePages;

// An 8-bit image with a chained 32-bit colour table: a ring of opaque
// pixels on transparent (255) corners and a transparent hole every 7th pixel.
std::vector<uint8_t> RingArt(int w, int h) {
  // The layout is a 16-byte header, the pixels row by row, then the colour table at the next
  // multiple of 4. For 300 x 150 that is 16 + 45,000 = 45,016, already aligned.
  const size_t pixels = static_cast<size_t>(w) * h, tableAt = (16 + pixels + 3) & ~size_t(3);
  std::vector<uint8_t> bytes(tableAt + 16 + 1024, 0);
  // Stores the low byte first: 300 becomes 0x2C, 0x01.
  auto put16 = [&](size_t at, int v) { bytes[at] = uint8_t(v), bytes[at + 1] = uint8_t(v >> 8); };
  bytes[0] = SHAPE_TYPE_8;
  const size_t next = tableAt;
  // The table's offset is stored in three bytes, low first, so it must stay below 1 << 24. 45,016
  // is 0xAFD8 and is stored as D8, AF, 00.
  bytes[1] = uint8_t(next), bytes[2] = uint8_t(next >> 8), bytes[3] = uint8_t(next >> 16);
  put16(4, w), put16(6, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Both axes are scaled to run from -1 to 1, so art that is not square gets an ellipse
      // touching its edges. Opaque pixels use indices 0 to 199 and cannot collide with the
      // transparent 255.
      const double dx = (x - w / 2.0) / (w / 2.0), dy = (y - h / 2.0) / (h / 2.0);
      const bool inside = dx * dx + dy * dy <= 1.0 && (x + y) % 7 != 0;
      bytes[16 + static_cast<size_t>(y) * w + x] = inside ? uint8_t((x + y) % 200) : 255;
    }
  bytes[tableAt] = 42;
  put16(tableAt + 4, 256), put16(tableAt + 6, 1);
  // Stops before entry 255, which keeps the zeros of the buffer and so has no alpha. Entry 10
  // becomes 0xFF0AF540.
  for (int i = 0; i < 255; ++i) {
    const uint32_t argb = 0xFF000000u | uint32_t(i) << 16 | uint32_t(255 - i) << 8 | 0x40;
    std::memcpy(&bytes[tableAt + 16 + 4 * i], &argb, 4);
  }
  return bytes;
}

// Returns the same shape for every state and does not own it, so the bytes behind it must outlive
// the panel.
class ArtPanel : public GamePanel {
 public:
  explicit ArtPanel(SHAPE *art) : GamePanel(0), art_(art) {}
  SHAPE *GetStateShape(uint32_t) override { return art_; }
  void OnClick() override {}

 private:
  SHAPE *art_;
};

void BM_GamePanelErase(benchmark::State &state) {
  if (!MakePages(800, 600)) {
    state.SkipWithError("no page worlds");
    return;
  }
  std::vector<uint8_t> art = RingArt(300, 150);
  ArtPanel panel(reinterpret_cast<SHAPE *>(art.data()));
  panel.SetRect(250, 225, 550, 375);
  // The mask is the panel's own art, so the erase follows exactly the pixels that the art covers.
  panel.eraseMask = reinterpret_cast<SHAPE *>(art.data());
  for (auto _ : state) {
    panel.Erase(0);
    JW_ResetDirtyRects();
  }
  FreePages();
  // Counts the whole rectangle, 90,000 bytes a pass, holes included, so the rate compares directly
  // with the row copy below.
  state.SetBytesProcessed(int64_t(state.iterations()) * 300 * 150 * 2);
}
BENCHMARK(BM_GamePanelErase)->Unit(benchmark::kMicrosecond);

void BM_MemcpyPanelRows(benchmark::State &state) {
  std::vector<uint16_t> from(800 * 600, 7), to(800 * 600);
  for (auto _ : state) {
    for (int y = 225; y < 375; ++y) std::memcpy(&to[y * 800 + 250], &from[y * 800 + 250], 300 * 2);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 300 * 150 * 2);
}
BENCHMARK(BM_MemcpyPanelRows)->Unit(benchmark::kMicrosecond);

// The bar with its art placed as the build places it.
void BM_HudBarDraw(benchmark::State &state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  if (!MakePages(w, h)) {
    state.SkipWithError("no page worlds");
    return;
  }
  gDisplayModeIndex = w == 800 ? 1 : 4;
  gHudOverlayFlag = 1;
  {
    // The inner block ends the bar's life before FreePages takes the pages away.
    HudBar bar;
    bar.anchorX = w - 1, bar.anchorY = h - 1;
    HudBarArtOrigin(w, h, gDisplayModeIndex, &bar.artRect.left, &bar.artRect.top);
    std::vector<uint8_t> art = RingArt(w - bar.artRect.left, h - bar.artRect.top);
    SHAPE *image = reinterpret_cast<SHAPE *>(art.data());
    // The anchor is stored relative to the image: the screen anchor less the art's origin. With
    // the anchor at w - 1 this is the image's last column, so drawing at the anchor puts the art's
    // left edge on artRect.left.
    image->setanchorx(bar.anchorX - bar.artRect.left);
    image->setanchory(bar.anchorY - bar.artRect.top);
    bar.barArt.image = image;
    bar.barArt.width = image->width(), bar.barArt.height = image->height();
    bar.artLocked = 1;
    bar.artRect.right = w, bar.artRect.bottom = h;
    bar.stripRect = {0, HudStripTop(h), w, h};
    bar.SetShown(1, 0);
    for (auto _ : state) {
      bar.Draw(0);
      JW_ResetDirtyRects();
    }
    // The image lives in the art vector, which is declared after the bar and destroyed before it.
    // Clearing the pointer and the lock keeps the bar's destructor away from that memory.
    bar.barArt.image = nullptr;
    bar.artLocked = 0;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(w - bar.artRect.left) * (h - bar.artRect.top) * 2);
  }
  FreePages();
}
BENCHMARK(BM_HudBarDraw)->Args({800, 600})->Args({1600, 1200})->Unit(benchmark::kMicrosecond);

// What the bar's draw moves at least: its rectangle back from the background.
void BM_MemcpyBarRect(benchmark::State &state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  int32_t left = 0, top = 0;
  // Uses the same origin and mode choice as the bar's draw, so both benchmarks cover the same
  // rectangle.
  HudBarArtOrigin(w, h, w == 800 ? 1 : 4, &left, &top);
  std::vector<uint16_t> from(static_cast<size_t>(w) * h, 7), to(static_cast<size_t>(w) * h);
  for (auto _ : state) {
    // Only the part from left to the page's right edge is copied, so each row needs its own
    // memcpy.
    for (int y = top; y < h; ++y)
      std::memcpy(&to[static_cast<size_t>(y) * w + left], &from[static_cast<size_t>(y) * w + left], (w - left) * 2);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(w - left) * (h - top) * 2);
}
BENCHMARK(BM_MemcpyBarRect)->Args({800, 600})->Args({1600, 1200})->Unit(benchmark::kMicrosecond);

}  // namespace
