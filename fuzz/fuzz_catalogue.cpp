// libFuzzer target: the installed-course catalogue built over a course
// folder whose "COURSE.DAT", "GUID.DAT" and "DISK.DAT" are the input, cut at
// each line "@@FILE@@", and every record read back. Seeds (the data tool's
// course files so joined) are in fuzz/corpus/catalogue.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "course/course_catalogue.h"
#include "platform/files_fs.h"
#include "sys/cora/cora_error.h"
#include "sys/datafolders.h"

namespace {

void Quiet(const char *, ...) {}

namespace fs = std::filesystem;

struct Folder {
  fs::path course;
  Folder() {
    const fs::path root = fs::temp_directory_path() / ("qrl_fuzz_catalogue_" + std::to_string(::getpid()));
    course = root / "DATA" / "COURSES" / "FUZZ";
    fs::create_directories(course);
    PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, root.string(), "QRL3D"}});
    gProgramFolderSpec = JW_FileSpec{};
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Folder folder;
  ERROR_hook = Quiet;
  std::string_view rest(reinterpret_cast<const char *>(data), size);
  constexpr std::string_view kCut = "\n@@FILE@@\n";
  for (const char *name : {kCourseDatFile, kGuidDatFile, kDiskDatFile}) {
    const size_t cut = rest.find(kCut);
    const std::string_view part = rest.substr(0, cut);
    std::ofstream(folder.course / name, std::ios::binary | std::ios::trunc)
        .write(part.data(), static_cast<std::streamsize>(part.size()));
    rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + kCut.size());
  }
  if (BuildCourseCatalogue() == 0) {
    const int32_t count = GetCourseCount();
    for (int32_t i = 0; i <= count; ++i) {
      CourseRecord record;
      GetCourseRecord(i, &record);
    }
    FindCourseByName("FUZZ");
  }
  FreeCourseCatalogue();
  return 0;
}
