// libFuzzer target: a hole description of any content read as a hole loads
// it (tolerant of bad lines and missing images, as the course editor is),
// its objects' images measured and asked for by the ball, then freed. The
// sample data's object images, terrain palettes and pin flag are copied
// beside it once, so object, alias, NULL and palette lines act on real
// images. Seeds (the data tool's descriptions) are in fuzz/corpus/holedesc.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "course/holes/hole_inf.h"
#include "course/holes/load_log_sink.h"
#include "course/physics/ball_links.h"
#include "platform/files_fs.h"
#include "sys/cora/cora_error.h"

namespace {

void Quiet(const char *, ...) {}

namespace fs = std::filesystem;

struct Course {
  fs::path root, hole;
  JW_FileSpec rootSpec{}, courseSpec{};
  Course() {
    root = fs::temp_directory_path() / ("qrl_fuzz_holedesc_" + std::to_string(::getpid()));
    const fs::path courses = root / "DATA" / "COURSES";
    fs::create_directories(courses / "FUZZ");
    // The program folder's sample data: beside the fuzz folder in the build.
    const char *program = std::getenv("QRL_PROGRAM_DIR");
    const fs::path sample = fs::path(program ? program : "../bin") / "DATA" / "COURSES";
    std::error_code e;
    fs::copy(sample / "OBJECTS", courses / "OBJECTS",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing, e);
    fs::copy_file(sample / "pinflag.fsh", courses / "pinflag.fsh", fs::copy_options::overwrite_existing, e);
    fs::copy_file(sample / "HARROW" / "TERRAIN.FSH", courses / "FUZZ" / "TERRAIN.FSH",
                  fs::copy_options::overwrite_existing, e);
    // Without the images the run would never reach a shared or freed one.
    if (!fs::exists(courses / "OBJECTS" / "TREE0.FSH", e)) {
      std::fprintf(stderr, "fuzz_holedesc: no object images under %s\n", sample.string().c_str());
      std::abort();
    }
    hole = courses / "FUZZ" / "H01.HNF";
    PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, root.string(), "QRL3D"}});
    JW_GetAppFolderSpec(&rootSpec);
    courseSpec = rootSpec;
    JW_AppendFolder(&courseSpec, "|DATA|COURSES|FUZZ");
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Course course;
  ERROR_hook = Quiet;
  {
    std::ofstream out(course.hole, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
  }
  CollectingLogSink log;
  CourseLoadContext context{};
  context.rootSpec = &course.rootSpec;
  context.log = &log;
  context.tolerateErrors = 1;
  context.tolerateMissingImage = 1;
  context.packObjectTextures = size % 2;
  LoadHoleDescription(&course.courseSpec, nullptr, "H01.HNF", &context);
  for (int id = 0; id < kHoleObjectCount; ++id) {
    HoleObjectShape shape;
    if (HoleObjectShapeOf(uint8_t(id), shape)) {
      // The ball reads any pixel of the image.
      volatile uint8_t last = shape.image.pixels8[size_t(shape.image.width) * size_t(shape.image.height) - 1];
      (void)last;
    }
  }
  ResetHoleGlobals();
  return 0;
}
