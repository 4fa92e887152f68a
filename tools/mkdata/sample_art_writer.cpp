// Writes the sample art into the menus folder.
#include <fstream>

#include "art/sample_art.h"
#include "mkdata.h"
#include "sys/datafolders.h"

namespace {

// Writes the art list held in memory to disk as raw bytes, stopping at the first failure with the
// reason in error. An entry without bytes counts as a failure. The folder is not created here, so
// it must already exist.
bool WriteSampleArt(const std::filesystem::path &root, std::string &error) {
  const std::filesystem::path folder = root / gDataFolderName / gMenusFolderName;
  for (const ArtFile &f : SampleArtFiles()) {
    if (f.bytes.empty()) {
      error = f.name + ": nothing to write";
      return false;
    }
    std::ofstream out(folder / f.name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(f.bytes.data()), std::streamsize(f.bytes.size()));
    if (!out) {
      error = (folder / f.name).string() + ": cannot write";
      return false;
    }
  }
  return true;
}

}  // namespace

MKDATA_WRITER("sample art", 10, WriteSampleArt);
