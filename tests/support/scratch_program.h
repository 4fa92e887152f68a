// A program folder of its own for a test that writes there (saved shots,
// saved games, profiles): a temporary folder whose DATA, USER and schedule
// are links to the sample program folder's, made drive C while it lives. The shared
// program folder stays as the data tool wrote it.
#pragma once

#include <filesystem>
#include <string>

#include "platform/files_fs.h"
#include "platform/platform.h"

namespace testsupport {

class ScratchProgramFolder {
 public:
  explicit ScratchProgramFolder(const std::string &tag) {
    namespace fs = std::filesystem;
    const char *program = std::getenv("QRL_PROGRAM_DIR");
    root_ = fs::temp_directory_path() / ("qrl_" + tag + "_" + std::to_string(PLAT_GetProcessId()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    if (program)
      for (const char *name : {"DATA", "USER", "schedule"})
        if (fs::exists(fs::path(program) / name)) fs::create_directory_symlink(fs::path(program) / name, root_ / name);
    PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, root_.string(), "QRL3D"}});
    PLAT_FilesForgetAll();
  }
  ~ScratchProgramFolder() {
    PLAT_FilesSetRoots({});
    PLAT_FilesForgetAll();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  ScratchProgramFolder(const ScratchProgramFolder &) = delete;
  ScratchProgramFolder &operator=(const ScratchProgramFolder &) = delete;
  const std::filesystem::path &Root() const { return root_; }

 private:
  std::filesystem::path root_;
};

}  // namespace testsupport
