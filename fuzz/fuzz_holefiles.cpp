// libFuzzer target: a hole archive of any content read by the hole loader in
// both height forms, with every pin choice, then released. Seeds (a small
// sound hole) are in fuzz/corpus/holefiles.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "course/holes/hole_files.h"
#include "course/holes/load_log_sink.h"
#include "platform/files_fs.h"
#include "sys/archive/bigfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::filesystem::path root = [] {
    auto dir = std::filesystem::temp_directory_path() / ("qrl_fuzz_holes_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, dir.string(), "QRL3D"}});
    BIG_reporterrors = 0;
    return dir;
  }();
  {
    std::ofstream out(root / "H07.HBF", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
  }
  JW_FileSpec folder{};
  JW_GetAppFolderSpec(&folder);
  CollectingLogSink log;
  CourseLoadContext context{};
  context.log = &log;
  for (int mode = 0; mode < 4; ++mode) {
    int16_t pin = static_cast<int16_t>(mode * 3 - 2);  // -2, 1, 4, 7
    LoadHoleFiles(&folder, "H07.HBF", mode & 1, mode & 2, &pin, mode == 3, &context, false);
    FreeHoleData();
  }
  return 0;
}
