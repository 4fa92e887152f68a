// The hardware back end: one flush of a captured node list (terrain quads
// of two textures in buckets and a row of clipped cells) through the
// renderer module at 800 x 600, beside the same quads through Mesa's
// llvmpipe and beside one memset of an 800 x 600 16-bit frame; and terrain
// tile nodes per second when the tile cache holds the tile and when every
// node composes a new one.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "gfx/drovak/clip.h"
#include "gfx/drovak/drovak_driver.h"
#include "gfx/jw/jw_graphics.h"
#include "scene/hardware/hw_backend.h"
#include "scene/hardware/hw_draw.h"
#include "scene/hardware/hw_prims.h"
#include "scene/hardware/hw_scene.h"
#include "scene/hole_render_data.h"
#include "scene/texture_manager.h"
#include "sys/appstate.h"
#include "sys/cora/cora_mem.h"

#if QRL_BENCH_LLVMPIPE
#include "../support/llvmpipe.h"
#endif

namespace {

constexpr int kW = 800, kH = 600;
constexpr int kCols = 40, kRows = 30;  // 1,200 quads of 20 x 20 pixels

std::vector<uint16_t> &Texels() {
  static std::vector<uint16_t> t = [] {
    std::vector<uint16_t> v(64 * 64);
    for (int i = 0; i < 64 * 64; ++i) v[i] = uint16_t(0xF000 | ((i * 2654435761u) >> 20));
    return v;
  }();
  return t;
}

// The module, the texture pools and the terrain textures of records 1 and 3
// for the direct-colour renderer.
bool Start() {
  static bool ok = [] {
    if (!MEM_pools[0]) MEM_initdefault();
    if (!DROVAKDRIVER_set("!plainpixz.so")) return false;
    DROVAK.setstate(DROVAK_STATE_CALLBACKS, reinterpret_cast<intptr_t>(&DROVAK_callbacktable));
    if (!DROVAK.init()) return false;
    const int mode = findvideomode(kW, kH, 16, 2, 1);
    if (mode == 0 || !DROVAK.setvideomode(mode, 2, DROVAK_DEPTH_16)) return false;
    gScreenWidth = kW, gScreenHeight = kH, gScreenRect = {0, 0, kW, kH};
    gDisplayKind = 4;
    gHardware3DMode = 1;
    constexpr uint8_t kFormats[18] = {0, 7, 0, 0, 0, 7, 4, 3, 3, 0, 4, 0, 0, 7, 0, 4, 0, 7};
    std::memcpy(gTextureFormatBytes, kFormats, sizeof kFormats);
    static const TextureSizeEntry list[] = {{63, 63, DROVAK_TEX_RGB_565, 0, 40, 0},
                                            {15, 15, DROVAK_TEX_RGB_565, 0, 512, 0},
                                            {}};
    uint32_t bytes = 0;
    TextureManagerStart(nullptr, list, &bytes);
    InitRendererWorkImages();
    static std::vector<uint8_t> image(SHAPE_HEADERSIZE + 64 * 64 * 2);
    auto *shape = reinterpret_cast<SHAPE *>(image.data());
    shape->settype(SHAPE_TYPE_565), shape->setwidth(64), shape->setheight(64);
    std::memcpy(shape->data(), Texels().data(), 64 * 64 * 2);
    for (int t : {1, 3}) {
      gTerrainTextures[t].textureNumber = uint16_t(t);
      CreateTextureFromShape(shape, 64, DROVAK_TEX_RGB_565, 0, uint32_t(t), 1, nullptr, &gTerrainTextureSlots[t]);
    }
    for (int i = 0; i < 16; ++i) gShadeRamp[i] = 0xFF000000u | uint32_t(0x0F0F0F * i + 0x101010);
    CLIP_setviewport(0, 0, kW, kH, 10.0f, 1.0f / 65535.0f);
    CLIP_setmode(3);
    gFrameTarget.rect = gScreenRect;
    gHwScene.rect = gScreenRect;
    return AllocHardwareSceneBuffers() == 0;
  }();
  return ok;
}

// The captured list: the grid of quads (buckets) and a row of cells
// crossing the left edge (clipped nodes).
void CaptureNodes() {
  ResetDrawLists();
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      auto *q = static_cast<QuadNode *>(ArenaReserve(sizeof(CallbackQuadNode)));
      const float x = 20.0f * c, y = 20.0f * r;
      const float xs[4] = {x, x + 20, x + 20, x}, ys[4] = {y, y, y + 20, y + 20};
      for (int i = 0; i < 4; ++i) q->v[i] = MakeVertex(xs[i], ys[i], 0.2f + 0.02f * r, 0), q->shades[i] = uint8_t((c + r + i) & 15);
      ArenaAdvance(EmitTerrainQuad(q, (r + c) & 1 ? 3 : 1, 0));
    }
  for (int r = 0; r < kRows; ++r) {
    auto *q = static_cast<QuadNode *>(ArenaReserve(sizeof(CallbackQuadNode)));
    const float y = 20.0f * r;
    const float xs[4] = {-10, 10, 10, -10}, ys[4] = {y, y, y + 20, y + 20};
    for (int i = 0; i < 4; ++i) q->v[i] = MakeVertex(xs[i], ys[i], 0.1f, 0), q->shades[i] = 15;
    ArenaAdvance(EmitTerrainQuad(q, 1, 0));
  }
}

void BM_FlushCapturedNodes(benchmark::State &state) {
  if (!Start()) return state.SkipWithError("no renderer module");
  CaptureNodes();
  for (auto _ : state) {
    DROVAK.window(DROVAK_WINDOW_HIDDEN);
    DROVAK.clearwindow();
    FlushHardwareScene(nullptr, nullptr, &gScreenRect, 0);
    DROVAK.sync(0);
  }
  state.counters["quads"] = kCols * kRows + kRows;
}
BENCHMARK(BM_FlushCapturedNodes)->Unit(benchmark::kMillisecond)->UseRealTime();

#if QRL_BENCH_LLVMPIPE
void BM_LlvmpipeSameQuads(benchmark::State &state) {
  if (!Start()) return state.SkipWithError("no renderer module");
  CaptureNodes();
  // The vertices the flush hands over, captured once.
  std::vector<DROVAK_vertex> quads;
  for (int t : {1, 3})
    for (const TextureBucket *b = gDrawLists.buckets[t]; b; b = b->previous) quads.insert(quads.end(), b->v, b->v + 4 * b->count);
  for (DrawNode *n = gDrawLists.terrain.head; n; n = n->next) {
    const auto *c = static_cast<const CallbackQuadNode *>(n);
    quads.insert(quads.end(), c->v, c->v + 4);
  }
  if (!benchsupport::StartGl(kW, kH, Texels().data())) return state.SkipWithError("no EGL software OpenGL");
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBegin(GL_QUADS);
    for (const DROVAK_vertex &v : quads) benchsupport::GlVertex(v);
    glEnd();
    glFinish();
  }
  state.counters["quads"] = double(quads.size() / 4);
}
BENCHMARK(BM_LlvmpipeSameQuads)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

void BM_MemsetFrame(benchmark::State &state) {
  std::vector<uint16_t> frame(size_t(kW) * kH);
  for (auto _ : state) {
    std::memset(frame.data(), 0x5A, frame.size() * 2);
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemsetFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// One 16 x 16 composite tile node: the cache holds the key (hit), or every
// node has a new key (miss: composed and uploaded).
void TileNodes(benchmark::State &state, bool miss) {
  if (!Start()) return state.SkipWithError("no renderer module");
  static const uint8_t mask[] = {0x80 | 100, 100, 0x80 | 56};
  TerrainTileNode node{};
  node.handler = DrawTerrainTileNode;
  const float xs[4] = {100, 140, 140, 100}, ys[4] = {100, 100, 140, 140};
  for (int i = 0; i < 4; ++i) node.v[i] = MakeVertex(xs[i], ys[i], 0.5f, 0), node.shades[i] = 15;
  std::vector<uint16_t> over(64 * 64, 0x07E0);
  node.base = reinterpret_cast<const uint8_t *>(Texels().data());
  node.second = reinterpret_cast<const uint8_t *>(over.data());
  node.mask2 = mask;
  node.kind = 5, node.tileSize = 16;
  uint32_t key = 0x80000000u;
  DROVAK.window(DROVAK_WINDOW_HIDDEN);
  for (auto _ : state) {
    node.key = miss ? ++key : 0x80000000u;
    DrawTerrainTileNode(&node);
  }
  state.counters["nodes/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
void BM_TileNodeCacheHit(benchmark::State &state) { TileNodes(state, false); }
void BM_TileNodeCacheMiss(benchmark::State &state) { TileNodes(state, true); }
BENCHMARK(BM_TileNodeCacheHit);
BENCHMARK(BM_TileNodeCacheMiss);

}  // namespace
