// Writes the music played during rounds: three short tunes as MP3 files in
// the program folder's "mp3".
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mkdata.h"
#include "music/mp3_writer.h"

namespace {

// Encodes each tune in memory before its file is opened, so a refused encoding leaves that tune's
// file untouched. The first failure stops the loop with the tune named in error; files already
// written stay.
bool WriteMusic(const std::filesystem::path &root, std::string &error) {
  const std::filesystem::path folder = root / "mp3";
  std::error_code ec;
  // The code in ec is not read; a folder that could not be made shows up below as a failed write.
  std::filesystem::create_directories(folder, ec);
  for (int i = 0; i < Mp3TuneCount(); ++i) {
    std::vector<uint8_t> mp3;
    if (!EncodeMp3(Mp3TunePcm(i, kMp3TuneRate), kMp3TuneRate, mp3)) {
      error = std::string(Mp3TuneName(i)) + ": the encoder refused";
      return false;
    }
    std::ofstream file(folder / Mp3TuneName(i), std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(mp3.data()), std::streamsize(mp3.size()));
    if (!file) {
      error = (folder / Mp3TuneName(i)).string() + ": cannot write";
      return false;
    }
  }
  return true;
}

}  // namespace

MKDATA_WRITER("music", 20, WriteMusic);
