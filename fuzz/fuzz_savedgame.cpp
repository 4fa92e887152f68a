// libFuzzer target: a saved game ("game%04d.dat") of any content, in a
// program folder of its own, as a player meets it: the saved-game browser
// lists, previews and describes it and, when it is listed, Tee Off takes it
// up for a few hundred of the game's messages. Seeds (the data tool's games)
// are in fuzz/corpus/savedgame.
#include <cstddef>
#include <cstdint>

#include "program_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  StartProgramRun("fuzz_savedgame");
  RunSavedFile(SavedFileKind::kGame, data, size);
  return 0;
}
