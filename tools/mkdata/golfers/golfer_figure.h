// The built-in golfers' figure: a golfer posed in three dimensions (feet,
// knees, hips, a turning back, shoulders, elbows, hands, a head under a cap
// and a club) through the swing's key positions, and drawn flat as the
// swing images show it: from behind, a little toward his back (the view
// behind the ball that plays the shot), or from the front (the view that
// watches the shot come off the club). Palette indices only; the colours
// are each golfer's own.
#pragma once

#include <cstdint>
#include <vector>

// What a swing pair plays: a full swing with an iron or a wood, a part
// swing round the green (pitches, chips, bunker shots) or a putt.
enum class StrokeKind : uint8_t { kIron, kWood, kPitch, kPutt };
StrokeKind StrokeKindOfPair(uint32_t pair);

// The figure's palette indices; 0 lets the scene through.
enum GolferInk : uint8_t {
  kInkClear = 0,
  kInkSkin,
  kInkSkinShade,
  kInkShirt,
  kInkShirtShade,
  kInkTrousers,
  kInkTrousersShade,
  kInkHair,
  kInkShoes,
  kInkGlove,
  kInkShaft,
  kInkClubHead,
  kInkCap,
  kInkCapShade,
  kInkOutline,
  kInkBelt,
  kInkGrip,
  kInkCount
};
// The 256 colours (0xAARRGGBB) of one golfer's figure: his shirt in a hue of
// his own round the colour wheel, his trousers, cap, hair and skin.
std::vector<uint32_t> GolferColours(uint32_t golfer, uint32_t golferCount);

// Where in the swing a frame stands: 0 the address, 0.5 the top of the
// backswing, kImpactPhase the ball struck, 1 the finish.
inline constexpr double kImpactPhase = 2.0 / 3.0;
// The phase of frame index `frame` (0-based) of `frames`, the ball struck
// on index `impact`: a steady backswing, a quicker downswing, the follow-
// through slowing into the finish.
double SwingPhase(int frame, int frames, int impact);

struct GolferImage {
  int width = 0, height = 0;
  int anchorX = 0, anchorY = 0;  // the ball, on the ground
  std::vector<uint8_t> pixels;   // GolferInk, rows top first
};
// One frame of a golfer `imageHeight` pixels tall. Every frame of one kind,
// view and height has the same size and anchor.
GolferImage DrawGolferFrame(int imageHeight, StrokeKind kind, double phase, bool front);
