// Throughput of the software renderer module at 800 x 600 with a depth
// buffer and alpha blending: triangles per second (small textured
// triangles) and textured fill rate (screen-sized quads, nearest and
// bilinear texels). With EGL and Mesa present the same work runs on
// llvmpipe for comparison, apart and frame by frame in turn.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <numeric>
#include <string>
#include <random>
#include <vector>

#include "gfx/drovak/drovak_driver.h"

#if QRL_BENCH_LLVMPIPE
#include "../support/llvmpipe.h"
#endif

namespace {

// The scene's coordinates, the fill layers, the pixel count and the GL surface all follow these
// two, but StartSoftware passes its video mode as plain numbers, so a change of size has to be
// made there as well.
constexpr int kWidth = 800, kHeight = 600;
constexpr int kTriangles = 2000;

// Built once and then only read, so both renderers draw the same vertices and texels.
struct Scene {
  std::vector<DROVAK_vertex> tris;  // kTriangles * 3
  std::vector<uint16_t> texture;    // 64 x 64 ARGB 4444
};

const Scene &TheScene() {
  static const Scene scene = [] {
    Scene s;
    // The fixed seed repeats the same scene on every run of a build, which keeps results
    // comparable.
    std::mt19937 rng(7);
    // Corners lie up to 12 pixels either side of a centre anywhere on the screen, so a triangle
    // spans at most 24 pixels each way and some hang over the edges.
    std::uniform_real_distribution<float> px(0, kWidth), py(0, kHeight), d(-12, 12), z(0.05f, 0.95f),
        w(0.3f, 1.0f);
    for (int i = 0; i < kTriangles; ++i) {
      float x = px(rng), y = py(rng);
      for (int k = 0; k < 3; ++k) {
        float q = w(rng);
        // The mask takes at most 0x3F from each of the three low bytes, so nothing borrows from
        // the next byte and the top one stays 0xC0: the full mask gives 0xC0C0C0C0. The corners k
        // = 0, 1, 2 get the texture coordinates (0,0), (1,0) and (0,1).
        s.tris.push_back(DROVAK_vertex{x + d(rng), y + d(rng), z(rng), q, static_cast<uint32_t>(0xC0FFFFFFu - (rng() & 0x3F3F3F)), 0,
                                       static_cast<float>(k & 1), static_cast<float>(k >> 1)});
      }
    }
    s.texture.resize(64 * 64);
    // The unsigned product wraps at 32 bits and its top 12 bits become the colour, under an alpha
    // nibble that is always full. For i = 1 the product is 0x9E3779B1, so the texel is 0xF9E3.
    for (int i = 0; i < 64 * 64; ++i) s.texture[i] = static_cast<uint16_t>(0xF000 | ((i * 2654435761u) >> 20));
    return s;
  }();
  return scene;
}

// Tried once per process: a failure is remembered too, and every later benchmark that needs the
// module skips itself.
bool StartSoftware() {
  static bool started = [] {
    if (!DROVAKDRIVER_set("!plainpixz.so")) return false;
    DROVAK.setstate(DROVAK_STATE_CALLBACKS, reinterpret_cast<intptr_t>(&DROVAK_callbacktable));
    // The chain stops at the first step that fails, so no mode is set without init and no window
    // call is made without a mode.
    return DROVAK.init() && DROVAK.setvideomode(2, 2, DROVAK_DEPTH_16) && DROVAK.window(DROVAK_WINDOW_HIDDEN);
  }();
  return started;
}

// Uploaded on the first call and kept for the whole run. StartSoftware must have succeeded before,
// since this already calls through DROVAK.
uint32_t SoftwareTexture() {
  static uint32_t t = [] {
    uint32_t h = DROVAK.talloc(64, 64, DROVAK_TEX_ARGB_4444, 0, 0);
    DROVAK.tupdate(h, TheScene().texture.data(), nullptr);
    return h;
  }();
  return t;
}

// Set once before the timed loop, as the frame functions change no state. Each benchmark has to
// call it, because the one before may have left the other filter on.
void SoftwareStates(bool filter) {
  DROVAK.settexture(SoftwareTexture());
  DROVAK.setstate(DROVAK_STATE_BLEND, DROVAK_BLEND_ALPHA);
  DROVAK.setstate(DROVAK_STATE_ZTEST, 1);
  DROVAK.setstate(DROVAK_STATE_ZWRITE, 1);
  DROVAK.setstate(DROVAK_STATE_FILTER, filter ? 1 : 0);
}

void SoftwareTrianglesFrame() {
  const Scene &s = TheScene();
  DROVAK.clearwindow();
  for (int i = 0; i < kTriangles; ++i) DROVAK.drawtri(&s.tris[3 * i], &s.tris[3 * i + 1], &s.tris[3 * i + 2]);
  DROVAK.sync(0);
}

// Four screen-sized layers, the texture repeated 8 x 6 times over them.
const DROVAK_vertex kLayer[4] = {{0, 0, 0.5f, 1, 0xC0FFFFFF, 0, 0, 0},
                                 {kWidth, 0, 0.5f, 1, 0xC0FFFFFF, 0, 8, 0},
                                 {kWidth, kHeight, 0.5f, 0.5f, 0xC0FFFFFF, 0, 8, 6},
                                 {0, kHeight, 0.5f, 0.5f, 0xC0FFFFFF, 0, 0, 6}};
constexpr int kLayers = 4;
// 4 x 800 x 600 = 1,920,000 pixels a frame. The layers all lie at depth 0.5, so the figure counts
// on the depth test letting equal depths through.
constexpr double kFillPixels = double(kLayers) * kWidth * kHeight;

void SoftwareFillFrame() {
  DROVAK.clearwindow();
  for (int i = 0; i < kLayers; ++i) DROVAK.drawquad(&kLayer[0], &kLayer[1], &kLayer[2], &kLayer[3]);
  DROVAK.sync(0);
}

void BM_SoftwareTriangles(benchmark::State &state) {
  if (!StartSoftware()) return state.SkipWithError("software renderer not found");
  SoftwareStates(false);
  for (auto _ : state) SoftwareTrianglesFrame();
  state.counters["triangles/s"] = benchmark::Counter(double(kTriangles) * state.iterations(), benchmark::Counter::kIsRate);
}
// Wall time, because work done on other threads would be missing from the main thread's CPU time.
BENCHMARK(BM_SoftwareTriangles)->Unit(benchmark::kMillisecond)->UseRealTime();

void SoftwareFill(benchmark::State &state, bool filter) {
  if (!StartSoftware()) return state.SkipWithError("software renderer not found");
  SoftwareStates(filter);
  for (auto _ : state) SoftwareFillFrame();
  state.counters["Mpixel/s"] = benchmark::Counter(kFillPixels * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}
void BM_SoftwareTexturedFill(benchmark::State &state) { SoftwareFill(state, false); }
void BM_SoftwareTexturedFillBilinear(benchmark::State &state) { SoftwareFill(state, true); }
BENCHMARK(BM_SoftwareTexturedFill)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SoftwareTexturedFillBilinear)->Unit(benchmark::kMillisecond)->UseRealTime();

#if QRL_BENCH_LLVMPIPE
bool StartGl() { return benchsupport::StartGl(kWidth, kHeight, TheScene().texture.data()); }
using benchsupport::GlVertex;

// Acts on the texture bound at the moment. The minifying filter has to be set as well: GL's
// default one reads mipmaps, and a texture without them counts as incomplete.
void GlFilter(bool filter) {
  const GLint f = filter ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
}

void GlTrianglesFrame() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glBegin(GL_TRIANGLES);
  for (const DROVAK_vertex &v : TheScene().tris) GlVertex(v);
  glEnd();
  // Waits until the drawing is done; without it the timer would mostly see commands being queued.
  glFinish();
}

void GlFillFrame() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // One begin and end per layer, to match the module's one drawquad per layer.
  for (int i = 0; i < kLayers; ++i) {
    glBegin(GL_QUADS);
    for (const DROVAK_vertex &v : kLayer) GlVertex(v);
    glEnd();
  }
  glFinish();
}

void BM_LlvmpipeTriangles(benchmark::State &state) {
  if (!StartGl()) return state.SkipWithError("no EGL software OpenGL");
  GlFilter(false);
  for (auto _ : state) GlTrianglesFrame();
  state.counters["triangles/s"] = benchmark::Counter(double(kTriangles) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LlvmpipeTriangles)->Unit(benchmark::kMillisecond)->UseRealTime();

void LlvmpipeFill(benchmark::State &state, bool filter) {
  if (!StartGl()) return state.SkipWithError("no EGL software OpenGL");
  GlFilter(filter);
  for (auto _ : state) GlFillFrame();
  state.counters["Mpixel/s"] = benchmark::Counter(kFillPixels * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}
void BM_LlvmpipeTexturedFill(benchmark::State &state) { LlvmpipeFill(state, false); }
void BM_LlvmpipeTexturedFillBilinear(benchmark::State &state) { LlvmpipeFill(state, true); }
BENCHMARK(BM_LlvmpipeTexturedFill)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LlvmpipeTexturedFillBilinear)->Unit(benchmark::kMillisecond)->UseRealTime();

// The module's frame and llvmpipe's in turn, each timed on its own: on a
// machine shared with other work both meet the same load, so the ratio
// holds where the separate runs above drift apart. Rates are over all
// frames; the ratio of the median frames is given too, which a frame that
// lost its processors for a while (to either renderer) does not decide.
void SideBySide(benchmark::State &state, void (*ours)(), void (*theirs)(), double work, const char *unit) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> oursTimes, theirsTimes;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    ours();
    const Clock::time_point middle = Clock::now();
    theirs();
    oursTimes.push_back(std::chrono::duration<double>(middle - start).count());
    theirsTimes.push_back(std::chrono::duration<double>(Clock::now() - middle).count());
  }
  // No frames were timed, so there is no median element to read and no total to divide by.
  if (oursTimes.empty()) return;
  auto total = [](const std::vector<double> &v) { return std::accumulate(v.begin(), v.end(), 0.0); };
  // Reorders the vector it is given, hence the non-const reference. With an even count it takes
  // the upper of the middle two: index 2 of 4.
  auto median = [](std::vector<double> &v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  const double frames = static_cast<double>(oursTimes.size());
  const double oursTotal = total(oursTimes), theirsTotal = total(theirsTimes);
  // Worked out from the separate totals, not as a kIsRate counter, which would divide by the time
  // of both renderers together. With work = 2, 100 frames in 0.5 s give 400.
  state.counters[std::string("module ") + unit] = work * frames / oursTotal;
  state.counters[std::string("llvmpipe ") + unit] = work * frames / theirsTotal;
  // Times are divided the other way round to give a ratio of speeds: 2 s for the module against 3
  // s for llvmpipe is 1.5, and above 1 the module is faster.
  state.counters["module/llvmpipe"] = theirsTotal / oursTotal;
  state.counters["median frame ratio"] = median(theirsTimes) / median(oursTimes);
}

void BM_SideBySideTriangles(benchmark::State &state) {
  if (!StartSoftware() || !StartGl()) return state.SkipWithError("a renderer is missing");
  SoftwareStates(false);
  GlFilter(false);
  SideBySide(state, SoftwareTrianglesFrame, GlTrianglesFrame, kTriangles / 1e3, "ktriangles/s");
}
BENCHMARK(BM_SideBySideTriangles)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each renderer has its own filter flag so that unlike pairs can be timed too.
void SideBySideFill(benchmark::State &state, bool oursFilter, bool theirsFilter) {
  if (!StartSoftware() || !StartGl()) return state.SkipWithError("a renderer is missing");
  SoftwareStates(oursFilter);
  GlFilter(theirsFilter);
  SideBySide(state, SoftwareFillFrame, GlFillFrame, kFillPixels / 1e6, "Mpixel/s");
}
void BM_SideBySideTexturedFill(benchmark::State &state) { SideBySideFill(state, false, false); }
void BM_SideBySideTexturedFillBilinear(benchmark::State &state) { SideBySideFill(state, true, true); }
// The module's bilinear texels beside llvmpipe's nearest ones.
void BM_SideBySideBilinearBesideNearest(benchmark::State &state) { SideBySideFill(state, true, false); }
BENCHMARK(BM_SideBySideTexturedFill)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SideBySideTexturedFillBilinear)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SideBySideBilinearBesideNearest)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace
