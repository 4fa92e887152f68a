// A shot filmed through the shot cameras: a fixture drive from the first tee
// (70 % of the way to the pin, 25 yards high, or ending off the line beside
// the pin), a chip that ends a yard from the pin or a putt rolled over the
// green to rest short of the pin, played back frame by
// frame through the camera mover of the kind's screen (full screen or the
// window) on a test clock of 40 ms a frame, the current player's ball
// following the recording. The launch, apex and rest frames are kept as
// pictures, the last frame of the glide behind the ball too, and every
// frame's view as a line of text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scene/view.h"
#include "support/png_image.h"

namespace render_hole {

struct ShotRequest {
  int32_t kind = 0;  // the camera kind asked of its mover
  bool chip = false;
  // Above 0: the camera is asked as the game asks at a shot, by the
  // player's SelectShotCamera with this full-screen camera preference (the
  // kind is not used).
  int32_t fullPreference = 0;
  // 0 and above: the drive ends 25 yards from the pin, the pin seen from its
  // rest point this many degrees to the left of the line from the tee.
  float pinOffLine = -1.0f;
  // Above 0: a putt of this many yards, played from the green (the lie that
  // far from the pin, `puttBearing` degrees round the pin from the side of
  // the tee) and rolled along the ground to rest two yards short of the pin
  // and half a yard to its side; neither chip nor drive then.
  float puttYards = 0.0f;
  float puttBearing = 0.0f;
  // The main view's eye offsets at the address, as a player's turn view
  // sets them (sideways, and back: 0 or less).
  float mainSide = 0.0f, mainBack = 0.0f;
};

struct ShotFilm {
  std::vector<testsupport::RgbImage> frames;  // launch, apex, rest
  std::string views;                          // one line a frame, with the kind of the camera that placed it
  std::string chain;                          // the kinds of the chain's cameras
  bool finished = false;  // the chain let go within 120 frames (a rotate camera never does)
  // The glide behind the ball at the end of the chain: its time, its first
  // frame and the frame on which it completed (-1 when it did not run), the
  // views it left and reached, and its last frame's picture.
  Vec3 rest{}, pin{};  // where the shot came to rest, and the pin
  Vec3 lie{};          // where it was played from
  ViewProjection address;  // the main view at the address
  // The ball in every frame's view, and whether it lay in front of the eye.
  struct BallSeen {
    bool ahead = false;
    ViewPixel at{};
  };
  std::vector<BallSeen> ball;
  int restFrame = 0;  // the first frame with the ball at rest
  uint32_t glideMs = 0;
  int glideFirst = -1, glideLast = -1;
  ViewProjection glideFrom, glideTo;
  testsupport::RgbImage glideEnd;
};

// Needs the renderer module started at 800 x 600, the texture manager set
// up, the hole bound and the scene buffers allocated.
bool FilmShot(const ShotRequest &request, ShotFilm &out, std::string &error);

}  // namespace render_hole
