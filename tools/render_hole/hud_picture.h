// The in-game screen over a sample hole's first tee, for render_hole --hud.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace render_hole {

struct HudPicture {
  int32_t width = 0, height = 0;
  std::vector<uint16_t> pixels;  // the composed page, 5:6:5
};

// Opens the game display of the display mode (0: 640 x 480, 1: 800 x 600)
// with the software renderer, starts a one-player stroke-play game (a local
// person) on the course's first hole, places the view behind the first tee
// facing the pin, enters the in-game screen and presents the frame. False
// with a reason when a step fails.
bool DrawHudPicture(int32_t course, int32_t mode, HudPicture &out, std::string &error);

}  // namespace render_hole
