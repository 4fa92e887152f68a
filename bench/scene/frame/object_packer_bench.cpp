// The object texture packer on the first sample hole's object images (every
// kind with its own image, and the flag), in the texture pools of a
// hardware course load at 800 x 600: the sizes fitted to the pools, then
// each image resampled into its square texture of the fitted size (drawn at
// the scaled width x height, the rest filled with the key value 255), as a
// course load prepares them. Beside it, pixman's nearest scaled composite
// of the same 8-bit images into the same squares. Bytes: the squares.
#include <benchmark/benchmark.h>

#include <pixman.h>

#include <cstring>
#include <vector>

#include "bench_hole.h"
#include "course/course_graphics.h"
#include "course/hole_inf.h"
#include "gfx/cora/shape.h"
#include "gfx/shapes/shape_convert.h"
#include "scene/object_packer.h"
#include "sys/jw/jw_mem.h"

namespace {

using namespace benchhole;

void AddHoleRequests(ObjectTexturePacker &packer) {
  for (int id = 1; id < kHoleObjectCount; ++id)
    if (gHoleObjects[id].main.valid && gHoleObjects[id].alias == 0)
      packer.AddRequest(&gHoleObjects[id].main, &gHoleObjects[id].second, id);
  if (gPinFlagBrush.valid) {
    packer.flagImage = &gPinFlagBrush;
    packer.AddRequest(&gPinFlagBrush, nullptr, kFlagRequestId);
  }
}

// One image's fitted texture: its 8-bit pixels (rows padded to 4 bytes),
// the scaled size drawn and the square.
struct Fitted {
  int32_t width = 0, height = 0, drawnWidth = 0, drawnHeight = 0, stride = 0;
  uint32_t size = 0;
  std::vector<uint32_t> pixels;
};

// The hole's requests as one packing fits them; false without the hole.
bool FittedImages(std::vector<Fitted> *&out) {
  static std::vector<Fitted> fitted;
  static bool ok = false;
  static bool done = false;
  out = &fitted;
  if (done) return ok;
  done = true;
  Views v{};
  if (!StartHole(v)) return false;
  ObjectTexturePacker packer;
  AddHoleRequests(packer);
  packer.FitToBudget();
  for (const ObjectTextureRequest *r = packer.requests; r; r = r->next) {
    if (r->size == 0 || BrushLock(r->image) != 0) continue;
    const SHAPE *shape = r->image->image;
    if (shape && shape->type() == SHAPE_TYPE_8) {
      Fitted f;
      f.width = shape->width(), f.height = shape->height();
      f.drawnWidth = r->width, f.drawnHeight = r->height, f.size = r->size;
      f.stride = (f.width + 3) / 4 * 4;
      f.pixels.resize(size_t(f.stride) * size_t(f.height) / 4);
      auto *to = reinterpret_cast<uint8_t *>(f.pixels.data());
      for (int32_t y = 0; y < f.height; ++y)
        std::memcpy(to + size_t(y) * size_t(f.stride), shape->data() + size_t(y) * size_t(SHAPE_rowbytes(shape)),
                    size_t(f.width));
      fitted.push_back(std::move(f));
    }
    BrushUnlock(r->image);
  }
  ok = !fitted.empty();
  return ok;
}

void Report(benchmark::State &state, int64_t bytes, size_t images) {
  state.SetBytesProcessed(bytes);
  state.counters["images"] = double(images);
}

// Fitting and resampling, as one course load does it.
void BM_PackAndResampleHoleObjects(benchmark::State &state) {
  std::vector<Fitted> *fitted = nullptr;
  if (!FittedImages(fitted)) return state.SkipWithError("no renderer module or sample hole objects");
  int64_t bytes = 0;
  size_t images = 0;
  for (auto _ : state) {
    ObjectTexturePacker packer;
    AddHoleRequests(packer);
    packer.FitToBudget();
    images = 0;
    for (const ObjectTextureRequest *r = packer.requests; r; r = r->next) {
      if (r->size == 0 || BrushLock(r->image) != 0) continue;
      const JW_Handle square = r->image->image ? ShapeResample(r->image->image, r->width, r->height, int(r->size), 255, 0) : 0;
      BrushUnlock(r->image);
      if (square == 0) continue;
      JW_MemDisposeHandle(square);
      bytes += int64_t(r->size) * r->size;
      ++images;
    }
  }
  Report(state, bytes, images);
}
BENCHMARK(BM_PackAndResampleHoleObjects)->Unit(benchmark::kMicrosecond)->UseRealTime();

// pixman: the same 8-bit images scaled (nearest) into squares filled with 255.
void BM_PixmanScaleSameImages(benchmark::State &state) {
  std::vector<Fitted> *fitted = nullptr;
  if (!FittedImages(fitted)) return state.SkipWithError("no renderer module or sample hole objects");
  std::vector<pixman_image_t *> sources;
  for (Fitted &f : *fitted) {
    pixman_image_t *source = pixman_image_create_bits(PIXMAN_a8, f.width, f.height, f.pixels.data(), f.stride);
    pixman_transform_t scale;
    pixman_transform_init_scale(&scale, pixman_double_to_fixed(double(f.width) / f.drawnWidth),
                                pixman_double_to_fixed(double(f.height) / f.drawnHeight));
    pixman_image_set_transform(source, &scale);
    pixman_image_set_filter(source, PIXMAN_FILTER_NEAREST, nullptr, 0);
    sources.push_back(source);
  }
  int64_t bytes = 0;
  for (auto _ : state)
    for (size_t i = 0; i < sources.size(); ++i) {
      const Fitted &f = (*fitted)[i];
      // A fresh square per image, as the resample makes one.
      std::vector<uint32_t> square(size_t(f.size) * f.size / 4, 0xFFFFFFFFu);
      pixman_image_t *target =
          pixman_image_create_bits(PIXMAN_a8, int(f.size), int(f.size), square.data(), int(f.size));
      pixman_image_composite32(PIXMAN_OP_SRC, sources[i], nullptr, target, 0, 0, 0, 0, 0, 0, f.drawnWidth,
                               f.drawnHeight);
      pixman_image_unref(target);
      benchmark::DoNotOptimize(square.data());
      bytes += int64_t(f.size) * f.size;
    }
  for (pixman_image_t *s : sources) pixman_image_unref(s);
  Report(state, bytes, sources.size());
}
BENCHMARK(BM_PixmanScaleSameImages)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
