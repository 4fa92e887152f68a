// The terrain grid over a view of the bound hole's green: the golfer's ball
// a few yards short of the pin with the putter in hand, the view behind it
// looking at the pin, the scene drawn, then the grid of a mode and the
// putt's predicted roll over it.
#pragma once

#include <cstdint>
#include <string>

#include "tile_atlas.h"

namespace render_hole {

// Needs what DrawHoleView needs and a TeeGolfer alive. mode 1-5.
bool DrawGridView(int32_t mode, Picture &out, std::string &error, bool software);

}  // namespace render_hole
