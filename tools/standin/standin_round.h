// The professionals' recorded rounds on the stand-in: each game of its
// games index is played on its sample course by the game itself (the
// harness's scripted swing, the program's own physics), and every stroke
// is kept as the service keeps it: each hole's pin file and one shot file
// a stroke, on the paths a VORN round asks for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "standin_vorn.h"

namespace standin {

// One game of a games index: the sample course it is played on (by its
// GUID), its event and its professional.
struct VornIndexGame {
  std::string course;
  uint32_t event = 0;
  std::string pro;
};
// The games of the stand-in's own index (VornFiles' "games.idx").
std::vector<VornIndexGame> VornIndexGames();

// The first `holes` holes of the game's hole list (holes 0, 1, ... of
// round 0), played by the professional on the course. Empty when the
// course cannot be played (no program folder, the course not installed).
std::vector<VornFile> RecordVornRound(const VornIndexGame &game, int holes);

}  // namespace standin
