// libFuzzer target: a saved shot ("SHOT%04d.DAT") of any content, in a
// program folder of its own, as a player meets it: the highlights list and
// describe it and, when it is listed, Tee Off replays it for a few hundred
// of the game's messages. Seeds (the data tool's shots) are in
// fuzz/corpus/savedshot.
#include <cstddef>
#include <cstdint>

#include "program_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  StartProgramRun("fuzz_savedshot");
  RunSavedFile(SavedFileKind::kShot, data, size);
  return 0;
}
