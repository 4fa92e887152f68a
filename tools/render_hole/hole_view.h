// A view of the bound hole from its first tee, turned to a heading, drawn
// through the hardware scene into a picture and its depth image.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tile_atlas.h"

class GameModeBase;

namespace render_hole {

// A game of one player whose golfer stands at address on the bound hole's
// first tee with the ball teed up, for as long as it lives: DrawHoleView
// then draws them. Needs the hole loaded and the texture manager set up.
class TeeGolfer {
 public:
  TeeGolfer();
  ~TeeGolfer();
  TeeGolfer(const TeeGolfer &) = delete;
  TeeGolfer &operator=(const TeeGolfer &) = delete;

 private:
  std::unique_ptr<GameModeBase> game_;
  bool mounted_ = false;
};

// Needs the renderer module started at the picture's size (gScreenWidth x
// gScreenHeight), the texture manager set up, the hole bound and the scene
// buffers allocated. depth may be null. With software the program's own
// software scene draws it (3-D mode off, no renderer module needed).
bool DrawHoleView(uint32_t heading, Picture &out, Picture *depth, std::string &error, bool software = false);

// The focus point of a tee (0-3) of the loaded hole; false when it has none.
bool TeePoint(int tee, float &x, float &y);

}  // namespace render_hole
