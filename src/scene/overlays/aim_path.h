// The putt's predicted roll over the finished picture: the shot simulated
// from the ball with the current settings and no wind, drawn as a
// translucent ribbon 9 pixels wide at the ball narrowing to 3 at the end,
// strong at the ball and faint at the far end, cut away wherever the scene
// is nearer than the path. The terrain grid overlay draws it on the
// putting surface.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "course/vec3.h"
#include "gfx/jw/jw_graphics.h"

class GolfPlayer;
struct WINDOW;

// One drawn segment: corners 0 and 1 at the previous point, 2 and 3 at the
// current one; tested against the previous point's depth value.
struct AimPathRecord {
  JW_Point corners[4];
  uint32_t depth;
  int8_t colour;
};

inline constexpr uint32_t kAimPathRecords = 1290;
// A ball still moving after this many steps (about 32 s) ends the walk.
inline constexpr uint32_t kAimPathMaxSteps = 1291;
// The scratch image's colour index of the ribbon and its transparent
// background.
inline constexpr uint8_t kAimPathColour = 1;
inline constexpr uint8_t kAimPathBackground = 255;
// The ribbon's colour table entry: alpha 127 over (0, 123, 239), in the
// scratch image's 565-with-alpha form.
inline constexpr uint32_t kAimPathEntry = 0x7F000000u | (0u << 11) | ((123u >> 2) << 5) | (239u >> 3);

class AimPathPreview {
 public:
  AimPathPreview();
  virtual ~AimPathPreview() = default;

  // A new aim point marks the path for simulation.
  void SetAimPoint(const Vec3 &point);
  // Simulates when something changed and draws the path; always 0.
  int16_t Draw(uint32_t option);
  bool AllocBuffer();
  bool NeedsUpdate() const;
  void Simulate();
  void Render();
  // The game view's page swap: the pending redraw is taken.
  void ClearRedraw() { updatePending = 0; }

  JW_Rect rect{};
  uint32_t updatePending = 1;
  // The page drawn into and tested against (the terrain grid's); null: the
  // current work page.
  JW_GraphicsWorld *page = nullptr;
  Vec3 lastBallPosition{};
  GolfPlayer *lastPlayer = nullptr;
  // The aim point of the last simulation: aim controls write gShotAimPoint
  // directly, and the path must follow them.
  Vec3 lastAimPoint{};
  // The walk that last ran out of steps (player, ball and aim), so that the
  // player is told once, not at every frame.
  GolfPlayer *boxPlayer = nullptr;
  Vec3 boxBall{}, boxAim{};
  bool boxShown = false;
};

// One step of the simulated roll: two fine steps while rolling (each only
// while the ball moves), else one (the tests step balls of their own).
struct BallState;
using AimPathStepFn = void (*)(BallState &ball);
void AimPathStep(BallState &ball);
extern AimPathStepFn gAimPathStep;

extern AimPathPreview gAimPathPreview;
extern AimPathRecord *gAimPathPoints;  // kAimPathRecords, null until the first draw
extern uint32_t gAimPathCount;

// Draws one record through the scratch image at the level (24..254); R gets
// its clamped bounding box whether or not anything was drawn.
void DrawAimPathSegment(WINDOW *colour, const AimPathRecord &record, uint8_t colourIndex, JW_Rect &R, WINDOW *depth,
                        uint32_t depthValue, int32_t level);
// Releases the record buffer; 0 when there was none.
int32_t FreeAimPathBuffer();
// The ribbon's widths: 4 pixels each side at the ball, narrowing by 3 / n
// per record to 1.
void TaperAimPath(AimPathRecord *records, uint32_t count);
// The fade level of record i of n: 254 at the ball, 24 at the far end (254
// for a lone record).
int32_t AimPathLevel(uint32_t i, uint32_t n);
