// The sample sounds in DATA\SOUNDS: the test bank and the patch files.
#include "mkdata.h"
#include "sounds/bank_writer.h"
#include "sys/datafolders.h"

namespace {

bool WriteSampleSounds(const std::filesystem::path &root, std::string &error) {
  const std::filesystem::path folder = root / gDataFolderName / gSoundsFolderName;
  std::filesystem::create_directories(folder);
  for (const SoundFile &f : SampleSounds())
    if (!MkdataWriteFile(folder / f.name, f.bytes, error)) return false;
  return true;
}

}  // namespace

MKDATA_WRITER("sample sounds", 10, WriteSampleSounds);
