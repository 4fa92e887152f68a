// The folder tree of the data the game needs at start: the menus, fonts and
// interface folders with the art of each display mode, the courses folder
// and the players' folder. The files inside come from the writers of the
// formats that go there.
#include <system_error>

#include "mkdata.h"
#include "sys/datafolders.h"

namespace {

bool WriteDataTree(const std::filesystem::path &root, std::string &error) {
  const std::filesystem::path data = root / gDataFolderName;
  const std::filesystem::path folders[] = {
      data / gMenusFolderName,  data / gFontsFolderName,  data / gUiFolderName,
      data / gUi640FolderName,  data / gUi800FolderName,  data / gUi1280FolderName,
      data / gCoursesFolderName, root / gPlayersFolderName,
  };
  for (const auto &f : folders) {
    std::error_code ec;
    std::filesystem::create_directories(f, ec);
    if (ec) {
      error = f.string() + ": " + ec.message();
      return false;
    }
  }
  return true;
}

}  // namespace

MKDATA_WRITER("data folders", 0, WriteDataTree);
