// Throughput of the software renderer module at 800 x 600 with a depth
// buffer and alpha blending: triangles per second (small textured
// triangles) and textured fill rate (screen-sized quads). With EGL and Mesa
// present the same work runs on llvmpipe for comparison.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "gfx/drovak/drovak_driver.h"

#if QRL_BENCH_LLVMPIPE
#include "../support/llvmpipe.h"
#endif

namespace {

constexpr int kWidth = 800, kHeight = 600;
constexpr int kTriangles = 2000;

struct Scene {
  std::vector<DROVAK_vertex> tris;  // kTriangles * 3
  std::vector<uint16_t> texture;    // 64 x 64 ARGB 4444
};

const Scene &TheScene() {
  static const Scene scene = [] {
    Scene s;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> px(0, kWidth), py(0, kHeight), d(-12, 12), z(0.05f, 0.95f),
        w(0.3f, 1.0f);
    for (int i = 0; i < kTriangles; ++i) {
      float x = px(rng), y = py(rng);
      for (int k = 0; k < 3; ++k) {
        float q = w(rng);
        s.tris.push_back(DROVAK_vertex{x + d(rng), y + d(rng), z(rng), q, static_cast<uint32_t>(0xC0FFFFFFu - (rng() & 0x3F3F3F)), 0,
                                       static_cast<float>(k & 1), static_cast<float>(k >> 1)});
      }
    }
    s.texture.resize(64 * 64);
    for (int i = 0; i < 64 * 64; ++i) s.texture[i] = static_cast<uint16_t>(0xF000 | ((i * 2654435761u) >> 20));
    return s;
  }();
  return scene;
}

bool StartSoftware() {
  static bool started = [] {
    setenv("QRL_PROGRAM_DIR", QRL_PROGRAM_DIR_BUILD, 1);
    if (!DROVAKDRIVER_set("!plainpixz.so")) return false;
    DROVAK.setstate(DROVAK_STATE_CALLBACKS, reinterpret_cast<intptr_t>(&DROVAK_callbacktable));
    return DROVAK.init() && DROVAK.setvideomode(2, 2, DROVAK_DEPTH_16) && DROVAK.window(DROVAK_WINDOW_HIDDEN);
  }();
  return started;
}

uint32_t SoftwareTexture() {
  static uint32_t t = [] {
    uint32_t h = DROVAK.talloc(64, 64, DROVAK_TEX_ARGB_4444, 0, 0);
    DROVAK.tupdate(h, TheScene().texture.data(), nullptr);
    return h;
  }();
  return t;
}

void SoftwareStates(bool filter) {
  DROVAK.settexture(SoftwareTexture());
  DROVAK.setstate(DROVAK_STATE_BLEND, DROVAK_BLEND_ALPHA);
  DROVAK.setstate(DROVAK_STATE_ZTEST, 1);
  DROVAK.setstate(DROVAK_STATE_ZWRITE, 1);
  DROVAK.setstate(DROVAK_STATE_FILTER, filter ? 1 : 0);
}

void BM_SoftwareTriangles(benchmark::State &state) {
  if (!StartSoftware()) return state.SkipWithError("software renderer not found");
  SoftwareStates(false);
  const Scene &s = TheScene();
  for (auto _ : state) {
    DROVAK.clearwindow();
    for (int i = 0; i < kTriangles; ++i) DROVAK.drawtri(&s.tris[3 * i], &s.tris[3 * i + 1], &s.tris[3 * i + 2]);
    DROVAK.sync(0);
  }
  state.counters["triangles/s"] = benchmark::Counter(double(kTriangles) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SoftwareTriangles)->Unit(benchmark::kMillisecond)->UseRealTime();

void SoftwareFill(benchmark::State &state, bool filter) {
  if (!StartSoftware()) return state.SkipWithError("software renderer not found");
  SoftwareStates(filter);
  DROVAK_vertex q[4] = {{0, 0, 0.5f, 1, 0xC0FFFFFF, 0, 0, 0},
                        {kWidth, 0, 0.5f, 1, 0xC0FFFFFF, 0, 8, 0},
                        {kWidth, kHeight, 0.5f, 0.5f, 0xC0FFFFFF, 0, 8, 6},
                        {0, kHeight, 0.5f, 0.5f, 0xC0FFFFFF, 0, 0, 6}};
  for (auto _ : state) {
    DROVAK.clearwindow();
    for (int i = 0; i < 4; ++i) DROVAK.drawquad(&q[0], &q[1], &q[2], &q[3]);
    DROVAK.sync(0);
  }
  state.counters["Mpixel/s"] =
      benchmark::Counter(4.0 * kWidth * kHeight * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}
void BM_SoftwareTexturedFill(benchmark::State &state) { SoftwareFill(state, false); }
void BM_SoftwareTexturedFillBilinear(benchmark::State &state) { SoftwareFill(state, true); }
BENCHMARK(BM_SoftwareTexturedFill)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SoftwareTexturedFillBilinear)->Unit(benchmark::kMillisecond)->UseRealTime();

#if QRL_BENCH_LLVMPIPE
bool StartGl() { return benchsupport::StartGl(kWidth, kHeight, TheScene().texture.data()); }
using benchsupport::GlVertex;

void BM_LlvmpipeTriangles(benchmark::State &state) {
  if (!StartGl()) return state.SkipWithError("no EGL software OpenGL");
  const Scene &s = TheScene();
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBegin(GL_TRIANGLES);
    for (const DROVAK_vertex &v : s.tris) GlVertex(v);
    glEnd();
    glFinish();
  }
  state.counters["triangles/s"] = benchmark::Counter(double(kTriangles) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LlvmpipeTriangles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LlvmpipeTexturedFill(benchmark::State &state) {
  if (!StartGl()) return state.SkipWithError("no EGL software OpenGL");
  const DROVAK_vertex q[4] = {{0, 0, 0.5f, 1, 0xC0FFFFFF, 0, 0, 0},
                              {kWidth, 0, 0.5f, 1, 0xC0FFFFFF, 0, 8, 0},
                              {kWidth, kHeight, 0.5f, 0.5f, 0xC0FFFFFF, 0, 8, 6},
                              {0, kHeight, 0.5f, 0.5f, 0xC0FFFFFF, 0, 0, 6}};
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (int i = 0; i < 4; ++i) {
      glBegin(GL_QUADS);
      for (const DROVAK_vertex &v : q) GlVertex(v);
      glEnd();
    }
    glFinish();
  }
  state.counters["Mpixel/s"] =
      benchmark::Counter(4.0 * kWidth * kHeight * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LlvmpipeTexturedFill)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace
