// libFuzzer target: a golfer profile ("^name.amt") of any content, in a
// program folder of its own, as a player meets it: the golfer list loads
// it, the golfer choice shows it, and a stroke game tees off with it for a
// few hundred of the game's messages. Seeds (the data tool's golfers) are in
// fuzz/corpus/profile.
#include <cstddef>
#include <cstdint>

#include "program_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  StartProgramRun("fuzz_profile");
  RunSavedFile(SavedFileKind::kProfile, data, size);
  return 0;
}
