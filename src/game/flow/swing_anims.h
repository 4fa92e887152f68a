// The golfer's two swing animations (the first for the main view, the
// second for the other page or the inset) and the choices around them: which
// swing fits the shot, the golfer's reaction at the end, the frames loaded at
// a depth that fits the view, the sand and divot effects, the hole-map
// tracking, and the featured golfer's (roster golfer 15) extra swings,
// special ball animation and scoring streak.
//
// Swing ids are even, 0-46, for the first animation; the second shows id + 1;
// 48 is none. Everything works on the current player (gCurrentPlayer) and
// reaches the scene through gShotServices and gSwingAnimServices.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "course/vec3.h"

class GolfPlayer;
class GolferAnim;
struct ViewProjection;
struct WINDOW;

inline constexpr uint32_t kFeaturedGolfer = 15;
// ChooseSwingAnimation's "no result yet" distance.
inline constexpr float kNoShotResult = 1000.0f;

// What the golfer animations ask of the scene. Null hooks do nothing (a
// value hook answers 0).
struct SwingAnimServices {
  // The view's camera-space depth of a world point; false without a view.
  bool (*viewDepth)(const ViewProjection *view, const Vec3 &point, float &z) = nullptr;
  // The hardware renderer's 16-bit depth of a camera distance (mode 1 or 3).
  uint16_t (*hardwareDepth)(const ViewProjection *view, float z, int mode) = nullptr;
  bool (*viewFullWidth)(const ViewProjection *view) = nullptr;
  WINDOW *(*viewWindow)(const ViewProjection *view) = nullptr;
  void (*removeGroundEffect)(GolferAnim *anim) = nullptr;
  void (*startGroundEffect)(GolferAnim *anim, int effect) = nullptr;
  int16_t (*addToList)(GolferAnim *anim, int slot) = nullptr;  // paused
  void (*removeFromList)(GolferAnim *anim) = nullptr;          // and its show/hide count reset
  int16_t (*attachBall)(GolferAnim *anim, GolfPlayer *player) = nullptr;  // ball at the position
  void (*clearLinks)(GolferAnim *anim) = nullptr;              // ball link and linked animation
  void (*setHidden)(GolferAnim *anim, int hidden) = nullptr;
  void (*setPaused)(GolferAnim *anim, int paused) = nullptr;
  void (*update)(GolferAnim *anim, uint32_t time) = nullptr;
  void (*stopAll)() = nullptr;                                 // every animation rewound, paused
  bool (*pipMoverActive)() = nullptr;
  bool (*insetShown)() = nullptr;
  bool (*viewsSwapped)() = nullptr;                            // the main view slot holds another
  void (*drawBallInViews)(GolfPlayer *player) = nullptr;
  void (*maskPageUnderMap)() = nullptr;
  // The last replay record: the ball in the cup, and its surface byte.
  bool (*lastRecordInCup)() = nullptr;
  uint8_t (*lastRecordSurface)() = nullptr;
  // The scorecard's winner of the previous hole (a player index, or -1).
  int (*previousHoleWinner)() = nullptr;
};
extern SwingAnimServices gSwingAnimServices;

uint32_t ChooseSwingAnimation(float toPin);
int IsParOrBetterResult();
int TestGolferReaction(uint32_t golfer, uint32_t pair, uint32_t variant, float shotDistance, float startDistance);
uint32_t GetGolferAnimEntry(uint32_t golfer, uint32_t pair, uint32_t variant);
uint32_t GetGolfer15Offset(uint32_t id);
int IsGolfer15Variant9();
void UpdateSpecialBallAnim();
uint32_t GetSpecialBallAnim();

// The depth key of the golfer in a software-rendered view: camera distance
// z scaled to 0..32767, the upper half for a full-width view outside
// replays. Exposed for the depth rules' tests.
uint16_t SoftwareGolferDepth(float z, int replay, int fullWidth);
// The depth corrections of the first and second animation, subtracted with
// the wrap guard (a result wrapped past 0 becomes 1).
uint16_t CorrectFirstAnimDepth(uint16_t depth, int putter, int featured, int hardware, int rangeGame2);
uint16_t CorrectSecondAnimDepth(uint16_t depth, int putter, int featured, int hardware);

int16_t PrepareGolferAnim(const ViewProjection *view, uint32_t id, int replay, int attach);
int16_t PrepareSecondGolferAnim(const ViewProjection *view, uint32_t id, int replay, int attach);
// Both swings of a golfer from the view: the second (attach flag second),
// then the first (attach flag first). -> the first error code.
int16_t PrepareBothGolferAnims(const ViewProjection *view, const uint32_t (&swingAnim)[2], int replay, uint32_t second,
                               uint32_t first);
int16_t StartGolferAnim(const ViewProjection *view, int first, int replay, int attach);
void RunGolferAnimFrame(GolferAnim *anim);
void DetachGolferAnims();
int16_t StartShotEffects(int ballOnSecond);
int IsDivotLie();
void StartHoleMapTracking();
int UpdateFeaturedStreak(int reportCurrent);
