// libFuzzer target: a shape file of any content loaded as the game loads
// one, every frame handed out in place and as a copy, drawn into windows of
// 8 and 32 bits with its colour table walked, and the file's "grfx" image
// loaded as a brush. Seeds (the data tool's shape files) are in
// fuzz/corpus/shapes.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "gfx/cora/convert.h"
#include "gfx/cora/shape.h"
#include "gfx/cora/window.h"
#include "gfx/shapes/brush.h"
#include "gfx/shapes/shape_file.h"
#include "platform/files_fs.h"
#include "sys/cora/cora_error.h"
#include "sys/cora/cora_mem.h"

namespace {

void Quiet(const char *, ...) {}

struct Scene {
  std::filesystem::path dir;
  JW_FileSpec folder{};
  WINDOW *deep = nullptr, *flat = nullptr;
  Scene() {
    dir = std::filesystem::temp_directory_path() / ("qrl_fuzz_shapes_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, dir.string(), "QRL3D"}});
    if (!MEM_pools[0]) MEM_init(64u << 20);
    JW_GetAppFolderSpec(&folder);
    deep = WINDOW_make(48, 48, 32, 0);
    flat = WINDOW_make(48, 48, 8, 0);
  }
};

void Draw(Brush *b, WINDOW *window) {
  JW_GraphicsWorld world{};
  world.window = window;
  BrushDraw(b, &world, 24, 24);
  JW_Rect out;
  BrushDrawScaled(b, &world, &out, 17, 9, 20, 20, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Scene scene;
  ERROR_hook = Quiet;  // damaged chains are reported, not fatal here
  {
    std::ofstream out(scene.dir / "F.FSH", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
  }
  ShapeFile file;
  if (file.Load(&scene.folder, "F.FSH", 0) == 0) {
    for (uint32_t k = 1; k <= file.frameCount && k <= 6; ++k) {
      Brush b{};
      if (file.GetFrameBrush(k, &b) == 0) {
        uint32_t colours[256];
        getclutptr(b.image, colours);
        BrushHasAlpha(&b);
        Draw(&b, scene.deep);
        Draw(&b, scene.flat);
      }
      if (file.GetFrameShape(k, &b, 0, 1) == 0) {
        Draw(&b, scene.deep);
        Draw(&b, scene.flat);
      }
      BrushFree(&b);
    }
  }
  file.Unload();
  for (uint32_t options : {0u, kBrushUnpackNow}) {
    Brush b{};
    if (BrushLoad(&b, &scene.folder, "F.FSH", options, 0, 0, 0) == 0) Draw(&b, scene.deep);
    BrushFree(&b);
  }
  return 0;
}
