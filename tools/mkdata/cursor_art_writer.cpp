// Writes the cursor art into every interface-art folder (one per display
// mode size), where the cursor code loads it from.
#include <fstream>

#include "art/cursor_art.h"
#include "mkdata.h"
#include "sys/datafolders.h"

namespace {

bool WriteCursorArt(const std::filesystem::path &root, std::string &error) {
  const std::vector<ArtFile> files = CursorArtFiles();
  for (const char *folderName : {gUi640FolderName, gUi800FolderName, gUi1280FolderName}) {
    const std::filesystem::path folder = root / gDataFolderName / folderName;
    for (const ArtFile &f : files) {
      std::ofstream out(folder / f.name, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char *>(f.bytes.data()), std::streamsize(f.bytes.size()));
      if (f.bytes.empty() || !out) {
        error = (folder / f.name).string() + ": cannot write";
        return false;
      }
    }
  }
  return true;
}

}  // namespace

MKDATA_WRITER("cursor art", 10, WriteCursorArt);
