// A view of the bound hole from its first tee, turned to a heading, drawn
// through the hardware scene into a picture and its depth image.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

// How DrawHoleView draws through the hardware scene: in the main view's
// field-of-view mode of the game (gameView; the frame drawn once before, so
// that its tiles are made, as on the hole's first frame, and the second one
// kept), and with the renderer module's clip entry left unused (wholeKey:
// a frame whose water is keyed then runs its key pass over the whole
// picture, as on a module without the clip).
struct HoleViewWay {
  bool gameView = false;
  bool wholeKey = false;
};
extern HoleViewWay gHoleViewWay;

// The water of the view from the first tee: the view with its water
// mirrored, then eight steps of the water's motion and eight more after a
// ball came down in the water, on the clock now() that each
// step moves on by 40 ms (advance); with the rectangle the water takes. Needs what DrawHoleView needs and the
// scene's work pages free (it makes and frees them); false when no water is
// in sight.
struct WaterFrames {
  Picture view;
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // the water's rectangle
  std::vector<Picture> waves, splash;
};
bool DrawWaterFrames(uint32_t heading, WaterFrames &out, std::string &error, bool software, uint32_t (*now)(),
                     void (*advance)(uint32_t));

// The focus point of a tee (0-3) of the loaded hole; false when it has none.
bool TeePoint(int tee, float &x, float &y);

}  // namespace render_hole
