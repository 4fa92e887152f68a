// The program drive of a test: the sample program folder read and the
// test's own data folder written (ProgramDrive), or a program folder of its
// own for a test that writes there (saved shots, saved games, profiles): a
// temporary folder whose DATA, USER and schedule are links to the sample
// program folder's, made drive C while it lives. The shared program folder
// stays as the data tool wrote it.
#pragma once

#include <filesystem>
#include <string>

#include "platform/files_fs.h"
#include "platform/platform.h"

namespace testsupport {

// Drive C as the program has it: the sample program folder, which is only
// read, and the player's data folder (under CTest the test's own) taking
// every write the game makes below it.
inline PlatFilesRoot ProgramDrive(const std::string &programFolder) {
  return {'C', PlatRootKind::Fixed, programFolder, "QRL3D", PLAT_DataFolder()};
}

// Where a folder the game reads and writes below the program drive is to be
// made by a test: in the drive's writable folder when it has one, so the
// shared program folder is never written.
inline std::filesystem::path WrittenBelowProgramDrive(const std::string &name) {
  for (const PlatFilesRoot &root : PLAT_FilesRoots())
    if (root.letter == PLAT_FilesProgramDrive())
      return std::filesystem::path(root.writable.empty() ? root.path : root.writable) / name;
  return std::filesystem::path(PLAT_ProgramFolder()) / name;
}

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
