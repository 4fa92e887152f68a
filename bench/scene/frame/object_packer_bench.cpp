// The object texture packer on the first sample hole's object images (every
// kind with its own image, and the flag) as the course load gives them, in
// the texture pools of a hardware course load at 800 x 600 (a direct-colour
// kind: ARGB 4444 object textures): the sizes fitted to the pools, then
// each image prepared as the hole start does it, resampled into its square
// texture of the fitted size (drawn at the scaled width x height, the rest
// the key) and converted to the texture format. Beside it, pixman's nearest
// scaled composite of the same 8-bit images into the same squares. Bytes:
// the squares' texels.
#include <benchmark/benchmark.h>

#include <pixman.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench_hole.h"
#include "gfx/cora/shape.h"
#include "scene/hardware/hw_backend.h"
#include "scene/object_packer.h"
#include "sys/jw/jw_mem.h"

namespace {

using namespace benchhole;

// Fresh image records of the loaded images, as the course load hands them
// to the packer (each owning a copy of its image).
struct FreshImages {
  std::vector<Brush> brushes;
  std::vector<int32_t> ids;
  FreshImages() {
    const std::vector<LoadedImage> &loaded = LoadedObjectImages();
    brushes.resize(loaded.size());
    ids.resize(loaded.size());
    for (size_t i = 0; i < loaded.size(); ++i) {
      Brush &b = brushes[i];
      b = Brush{};
      const JW_Handle h = JW_MemNewHandle(uint32_t(loaded[i].bytes.size()), 0);
      if (h == 0) continue;
      std::memcpy(JW_MemLockHandle(h), loaded[i].bytes.data(), loaded[i].bytes.size());
      JW_MemUnlockHandle(h);
      const auto *shape = reinterpret_cast<const SHAPE *>(loaded[i].bytes.data());
      b.imageHandle = h, b.depth = 8, b.valid = 1;
      b.width = shape->width(), b.height = shape->height();
      b.anchorX = shape->anchorx(), b.anchorY = shape->anchory();
      ids[i] = loaded[i].id;
    }
  }
  ~FreshImages() {
    for (Brush &b : brushes) {
      SetPreparedTextureSide(&b, 0);
      BrushFree(&b);
    }
  }
  FreshImages(const FreshImages &) = delete;
  FreshImages &operator=(const FreshImages &) = delete;
  // A packer with one request per image, sized to the pools.
  void Fit(ObjectTexturePacker &packer) {
    for (size_t i = 0; i < brushes.size(); ++i)
      if (brushes[i].imageHandle) packer.AddRequest(&brushes[i], nullptr, ids[i]);
    const HardwareTextureSettings s = HardwareTextures();
    packer.Measure(GetTexturePoolList(), s.objectFormat, s.objectFlags);
    packer.SetLimits(gObjectDetail, gDisplayKind);
    packer.Pack();
  }
};

int64_t SquareBytes(const ObjectTexturePacker &packer) {
  int64_t bytes = 0;
  for (const ObjectTextureRequest *r = packer.requests; r; r = r->next) bytes += int64_t(r->size) * r->size;
  return bytes;
}

// One image's fitted square: its 8-bit pixels (rows padded to 4 bytes), the
// scaled size drawn and the square.
struct Fitted {
  int32_t width = 0, height = 0, drawnWidth = 0, drawnHeight = 0, stride = 0;
  uint32_t size = 0;
  std::vector<uint32_t> pixels;
};

// The loaded images as one packing fits them; false without the hole.
bool FittedImages(std::vector<Fitted> *&out) {
  static std::vector<Fitted> fitted;
  static bool ok = false;
  static bool done = false;
  out = &fitted;
  if (done) return ok;
  done = true;
  Views v{};
  if (!StartHole(v)) return false;
  FreshImages fresh;
  ObjectTexturePacker packer;
  fresh.Fit(packer);
  for (const ObjectTextureRequest *r = packer.requests; r; r = r->next) {
    if (r->size == 0 || BrushLock(r->image) != 0) continue;
    const SHAPE *shape = r->image->image;
    Fitted f;
    f.width = shape->width(), f.height = shape->height();
    f.drawnWidth = r->width, f.drawnHeight = r->height, f.size = r->size;
    f.stride = (f.width + 3) / 4 * 4;
    f.pixels.resize(size_t(f.stride) * size_t(f.height) / 4);
    auto *to = reinterpret_cast<uint8_t *>(f.pixels.data());
    for (int32_t y = 0; y < f.height; ++y)
      std::memcpy(to + size_t(y) * size_t(f.stride), shape->data() + size_t(y) * size_t(f.width), size_t(f.width));
    fitted.push_back(std::move(f));
  }
  ok = !fitted.empty();
  return ok;
}

void Report(benchmark::State &state, int64_t bytes, size_t images) {
  state.SetBytesProcessed(bytes);
  state.counters["images"] = double(images);
}

// The packer's fitting and preparation, as the hole start runs them; the
// fresh copies of the loaded images are made outside the timing.
void BM_PackAndPrepareHoleObjects(benchmark::State &state) {
  std::vector<Fitted> *fitted = nullptr;
  if (!FittedImages(fitted)) return state.SkipWithError("no renderer module or sample hole objects");
  const int32_t format = HardwareTextures().objectFormat;
  const uint32_t counter = gObjectTextureCounter;
  int64_t bytes = 0;
  size_t images = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto fresh = std::make_unique<FreshImages>();
    state.ResumeTiming();
    ObjectTexturePacker packer;
    fresh->Fit(packer);
    if (packer.PrepareImages(format) != 0) return state.SkipWithError("an image could not be prepared");
    bytes += SquareBytes(packer);
    images = fresh->brushes.size();
    state.PauseTiming();
    fresh.reset();
    state.ResumeTiming();
  }
  gObjectTextureCounter = counter;
  Report(state, bytes, images);
}
BENCHMARK(BM_PackAndPrepareHoleObjects)->Unit(benchmark::kMicrosecond)->UseRealTime();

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
      // A fresh square per image, as the preparation makes one.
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
