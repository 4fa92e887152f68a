// The hole panel drawn while it fades (alpha 128) at 800 x 600, with its
// background, portrait and the two players' lines in the sample font, and
// the lie block (three shaded textured faces and their edges), each beside
// pixman's OVER composite of the same rectangle (a8r8g8b8 with a constant
// half-alpha mask onto r5g6b5).
#include <benchmark/benchmark.h>

#include <pixman.h>

#include <cstring>
#include <vector>

#include "../support/bench_display.h"
#include "../support/bench_pages.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/jw_graphics.h"
#include "gfx/shapes/shape_convert.h"
#include "hud/game_screen.h"
#include "hud/info/hole_info.h"
#include "hud/info/info_panels.h"
#include "scene/hole_render_data.h"
#include "scene/software/sw_lists.h"
#include "sys/appstate.h"

namespace {

// Times the fading hole panel and the lie block, each followed by a half-alpha pixman composite of
// the size that the draw left behind. PanelFixture sets up the pages, fonts, a two-player game and
// the panel, and its destructor takes them down again. The sizes pass through two file-level
// rectangles, so each draw must run before its pixman partner. The order of registration gives
// this; a partner run alone, for instance through a filter, skips with an error.
struct PanelFixture {
  GameModeBase *game = nullptr;
  HoleInfo *panel = nullptr;
  bool Make() {
    gDisplayModeIndex = 1;
    if (!benchsupport::MakePages(800, 600)) return false;
    benchsupport::UseSampleFolders();
    if (LoadFontSet(&gFontsSpec) != 0) return false;
    // Stored in the member at once, so the destructor frees it even if a later step of Make fails.
    game = new GameModeBase;
    gCurrentGame = game;
    for (int i = 0; i < 2; ++i) {
      GolfPlayer *p = game->playerGroup->GetPlayer(i);
      p->record.flags = kGolferInUse;
      p->record.golferIndex = static_cast<uint32_t>(8 + i);
      std::snprintf(p->record.name, sizeof p->record.name, "%s", i ? "Margaret" : "Tom");
    }
    SetCurrentPlayer(game->playerGroup->GetPlayer(0));
    gHudOverlayFlag = 1;
    panel = static_cast<HoleInfo *>(MakeHoleInfo());
    if (!panel || !panel->background.valid) return false;
    panel->alpha = 128;
    // An untimed first draw, after which an empty rectangle counts as a failed setup.
    panel->Draw(0);
    return panel->rect_.right > panel->rect_.left;
  }
  // Runs after a failed Make too, when deleting a null panel or game does nothing. The panel goes
  // before the game, and the globals are cleared before the players they refer to are freed.
  ~PanelFixture() {
    delete panel;
    SetCurrentPlayer(nullptr);
    gCurrentGame = nullptr;
    delete game;
    gHudOverlayFlag = 0;
    FreeFontSet();
    benchsupport::FreePages();
  }
};

// pixman's OVER of a rectangle of the given size at half alpha onto 5-6-5.
void PixmanOver(benchmark::State &state, int w, int h) {
  // The source is opaque, so all the translucency comes from the mask.
  std::vector<uint32_t> source(size_t(w) * h, 0xFF20603Au);
  // pixman's rows are whole 32-bit words: an odd width's rows are padded.
  const int stride = ((w * 2 + 3) / 4) * 4;
  // The stride is in bytes and the page in 16-bit pixels, hence the halving. A width of 301 needs
  // 602 bytes, padded to 604, or 302 pixels a row.
  std::vector<uint16_t> page(size_t(stride / 2) * h, 0x2C84);
  pixman_image_t *src = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, source.data(), w * 4);
  pixman_image_t *dst =
      pixman_image_create_bits(PIXMAN_r5g6b5, w, h, reinterpret_cast<uint32_t *>(page.data()), stride);
  // 0x8080 of 0xFFFF equals 128 / 255, the same alpha that the panel is given.
  pixman_color_t half{0, 0, 0, 0x8080};
  pixman_image_t *mask = pixman_image_create_solid_fill(&half);
  // There is no early return here, so whichever images were made are still released below.
  if (!src || !dst || !mask) {
    state.SkipWithError("pixman images");
  } else {
    for (auto _ : state) {
      pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, 0, 0, w, h);
      benchmark::ClobberMemory();
    }
  }
  if (src) pixman_image_unref(src);
  if (dst) pixman_image_unref(dst);
  if (mask) pixman_image_unref(mask);
  state.counters["width"] = w;
  state.counters["height"] = h;
}

// Starts empty, which the pixman benchmark reads as a sign that the draw has not run.
JW_Rect gPanelRect{};

void BM_HoleInfoDrawFading(benchmark::State &state) {
  PanelFixture f;
  if (!f.Make()) {
    state.SkipWithError("no pages, fonts or panel art");
    return;
  }
  for (auto _ : state) {
    f.panel->Draw(0);
    JW_ResetDirtyRects();
  }
  // Copied out because the fixture deletes the panel when this function returns.
  gPanelRect = f.panel->rect_;
  state.counters["width"] = gPanelRect.right - gPanelRect.left;
  state.counters["height"] = gPanelRect.bottom - gPanelRect.top;
}
BENCHMARK(BM_HoleInfoDrawFading)->Unit(benchmark::kMicrosecond);

void BM_PixmanOverHoleInfoRect(benchmark::State &state) {
  if (gPanelRect.right <= gPanelRect.left) {
    state.SkipWithError("the panel's draw did not run");
    return;
  }
  PixmanOver(state, gPanelRect.right - gPanelRect.left, gPanelRect.bottom - gPanelRect.top);
}
BENCHMARK(BM_PixmanOverHoleInfoRect)->Unit(benchmark::kMicrosecond);

JW_Rect gLieRect{};

void BM_LieBox(benchmark::State &state) {
  if (!benchsupport::MakePages(800, 600)) {
    state.SkipWithError("no pages");
    return;
  }
  gDisplayModeIndex = 1;
  // A 64 x 64 ground texture and plain shade ramps.
  WINDOW *texture = ShapeCreate(64, 64, 8, 32, 0, nullptr);
  // Static because gSwShadeRamps keeps pointing at these rows after the function returns.
  static uint16_t ramps[kSwRampLevels][256];
  for (int level = 0; level < kSwRampLevels; ++level) {
    // The top five bits of i go to red and blue, and the level goes into green. With i = 200 and
    // level 2 the entry is 0xC899.
    for (int i = 0; i < 256; ++i) ramps[level][i] = static_cast<uint16_t>(((i >> 3) << 11) | (level << 6) | (i >> 3));
    gSwShadeRamps[level] = ramps[level];
  }
  if (!texture || !texture->shape) {
    state.SkipWithError("no texture");
    benchsupport::FreePages();
    return;
  }
  // Rows are stepped by the pitch, which may exceed 64. The largest value is 63 * 3 = 189, so it
  // fits in a byte.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) texture->pixels[size_t(y) * texture->pitch + x] = static_cast<uint8_t>((x ^ y) * 3);
  const SHAPE *kept = gTerrainTextures[kTexFairway].image;
  // The lie below is set to fairway, so its faces take their texels from this image.
  gTerrainTextures[kTexFairway].image = texture->shape;
  {
    LieInfo lie;
    lie.surface = 0x10;  // fairway
    lie.frame = 3;
    // The block takes its size from the lie art's frame.
    lie.frames[3].valid = 1;
    // Only a size is filled in and no art is loaded, so valid is cleared again before the LieInfo
    // is destroyed.
    lie.frames[3].width = 46;
    lie.frames[3].height = 34;
    for (auto _ : state) {
      lie.DrawLieBox();
      JW_ResetDirtyRects();
    }
    gLieRect = lie.outerRect;
    lie.frames[3].valid = 0;
  }
  // The global goes back to its earlier image before the texture is freed, or it would be left
  // dangling.
  gTerrainTextures[kTexFairway].image = kept;
  ShapeFree(texture);
  benchsupport::FreePages();
  state.counters["width"] = gLieRect.right - gLieRect.left;
  state.counters["height"] = gLieRect.bottom - gLieRect.top;
}
BENCHMARK(BM_LieBox)->Unit(benchmark::kMicrosecond);

void BM_PixmanOverLieRect(benchmark::State &state) {
  if (gLieRect.right <= gLieRect.left) {
    state.SkipWithError("the lie block's draw did not run");
    return;
  }
  // Takes only the size of the lie block; the composite itself starts at 0, 0 on its own page.
  PixmanOver(state, gLieRect.right - gLieRect.left, gLieRect.bottom - gLieRect.top);
}
BENCHMARK(BM_PixmanOverLieRect)->Unit(benchmark::kMicrosecond);

}  // namespace
