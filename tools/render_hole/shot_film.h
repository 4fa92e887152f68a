// A shot filmed through the shot cameras: a fixture drive from the first tee
// (70 % of the way to the pin, 25 yards high) or a chip that ends a yard from
// the pin, played back frame by frame through the camera mover of the kind's
// screen (full screen or the window) on a test clock of 40 ms a frame, the
// current player's ball following the recording. The launch, apex and rest
// frames are kept as pictures, and every frame's view as a line of text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/png_image.h"

namespace render_hole {

struct ShotFilm {
  std::vector<testsupport::RgbImage> frames;  // launch, apex, rest
  std::string views;                          // one line a frame
  std::string chain;                          // the kinds of the chain's cameras
  bool finished = false;  // the chain let go within 120 frames (a rotate camera never does)
};

// Needs the renderer module started at 800 x 600, the texture manager set
// up, the hole bound and the scene buffers allocated.
bool FilmShot(int32_t kind, bool chip, ShotFilm &out, std::string &error);

}  // namespace render_hole
