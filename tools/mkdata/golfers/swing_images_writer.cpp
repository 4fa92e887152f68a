// Writes the swing images of all 35 built-in golfers, named by the program's
// own golfer table.
#include "game/records/golfer_roster.h"
#include "golfers/swing_art.h"
#include "mkdata.h"

namespace {

bool WriteGolferImages(const std::filesystem::path &root, std::string &error) {
  return WriteSwingImages(BuiltInGolferTable(), root, error);
}

}  // namespace

MKDATA_WRITER("golfer swing images", 10, WriteGolferImages);
