// The golfer's ball. Every golfer record holds one. When a shot is struck
// its flight, already simulated and recorded in the replay buffer, is played
// back frame by frame: the ball is put at the recorded position of the
// moment, and as the recorded contact and event bytes pass it plays the
// landing, cup and object sounds, starts the sand and splash effects, leaves
// a pitch mark on the green and follows the ball on the hole map. In 2-D
// drawing it draws the ball, its shadow and a flight trail into the current
// page and the inset, through the depth image, erasing them from the clean
// page next frame; in 3-D mode the scene renderer draws the ball with the
// shared operations below. Main thread only.
#pragma once

#include <cstdint>

#include "course/physics/ball_state.h"
#include "course/vec3.h"
#include "scene/anims/anim_list.h"
#include "scene/view.h"

class GroundEffectAnim;
class ShapeFile;
struct TextureRecord;

inline constexpr int kBallImageSizes = 16;
inline constexpr int32_t kPutterClub = 20;

class BallAnim : public AnimObject {
 public:
  BallAnim();

  void SetView(ViewProjection *newView) override;
  void Set3DMode(uint32_t flag) override;
  void SetFrozen(uint32_t flag) override { frozen = flag; }
  uint32_t IsDue(uint32_t now) override;
  uint32_t IsFinished() override { return inFlight ? 0 : 1; }
  void OnRemove() override;
  JW_Error Update(uint32_t *done, uint32_t now) override;
  JW_Error Erase() override;
  virtual void SetSecondView(ViewProjection *newView);

  // The ball state's flight data and the object's fields back to rest.
  void Reset();
  // Everything but the kind word; the ball state is copied whole.
  void CopyFrom(const BallAnim &source) { ball = source.ball; }
  // Starts playing back the recorded flight.
  void Launch();
  // Null pages: the current page.
  JW_Error DrawInMainView(JW_GraphicsWorld *sourcePage, JW_GraphicsWorld *destinationPage);
  JW_Error DrawInSecondView(JW_GraphicsWorld *sourcePage, JW_GraphicsWorld *destinationPage);
  void ShowOnHoleMap();
  // The ball and shadow rectangles and depth words in a view (the inset
  // fields when inset is set).
  void ComputeScreenRects(ViewProjection *inView, bool inset);
  // The ball and its shadow through the renderer: the scene renderer's ball
  // pass for the main view, and the inset in 3-D mode.
  void DrawHardware(ViewProjection *inView, bool inset);
  uint32_t IsVisible();
  void LeavePitchMark();

  uint32_t type = 0;  // the animation's kind word, the one field a record copy leaves alone
  BallState ball;
  ViewProjection *secondView = nullptr;
  uint32_t cupSoundDone = 0;
  uint32_t objectSoundDone = 0;
  uint32_t contactSoundDone = 1;
  uint32_t foreDone = 0;
  uint32_t reactionDone = 0;
  uint32_t groundEffectDone = 0;
  uint32_t pitchMarkDone = 0;
  uint32_t waterSpotDone = 0;
  JW_Rect ballRect{-1, -1, -1, -1};
  uint32_t ballDrawn = 0, ballDepth = 0;
  JW_Rect insetBallRect{-1, -1, -1, -1};
  uint32_t insetBallDrawn = 0, insetBallDepth = 0;
  JW_Rect shadowRect{-1, -1, -1, -1};
  uint32_t shadowDrawn = 0, shadowDepth = 0;
  JW_Rect insetShadowRect{-1, -1, -1, -1};
  uint32_t insetShadowDrawn = 0, insetShadowDepth = 0;
  uint32_t inFlight = 0;
  uint32_t holedOut = 0;
  GroundEffectAnim *insetEffect = nullptr;
  GroundEffectAnim *mainEffect = nullptr;
  uint32_t aimedAtHazard = 0;
  uint32_t flightTick = 0;

 private:
  JW_Error DrawInView(ViewProjection *inView, bool inset, JW_GraphicsWorld *page);
  void DrawGreenMarker(ViewProjection *inView, bool inset, JW_GraphicsWorld *page);
  bool IsCurrentPlayersBall() const;
};

// ---- shared with the scene renderers and the driving range -------------------------------------

// The range's resting balls drawn into a view, oldest first, each through a
// ball of its own put at the mark with the mark's shot record: where its
// ground point falls in the view, the shadow, then the ball a little
// smaller than the shadow so that the shadow shows round it. mode3D: through
// the renderer, else into the current page behind what stands nearer.
struct ShotMark;
void DrawBallMarks(ViewProjection *view, uint32_t mode3D, const ShotMark *marks, uint32_t count);

// The ball banks: ball, shadow and rough images of sizes 1-16 (frame n is
// size n), and the 3-D bank (the 64 x 64 ball texture and the 16 x 16
// shadow texture). They are the in-game art's files while that art is
// loaded, else files of the same names loaded through the interface folder.
enum BallBankKind : int { kBallBank, kBallShadowBank, kBallRoughBank, kBallHardwareBank, kBallBankKinds };
ShapeFile &BallBankFile(int kind);
inline constexpr uint32_t kBallTextureKey = 100, kShadowTextureKey = 101;
extern TextureRecord *gBallTexture;    // key 100
extern TextureRecord *gShadowTexture;  // key 101
// One placement in the 64 x 64 ball texture: the sub-rectangle {left, top,
// right, bottom} (inclusive) and the hotspot.
struct BallPlacement {
  int16_t left, top, right, bottom;
  int16_t hotX, hotY;
};
extern const BallPlacement kBallPlacements[kBallImageSizes];
extern const BallPlacement kRoughPlacements[kBallImageSizes];

// Loads the banks when needed; in 3-D mode with the texture manager running,
// makes the two textures. 0 or the first load error.
JW_Error PrepareBallImages();
// Frees the banks and forgets the textures.
void FreeBallImages();
// The frame of a size (clamped to 1..16) in the ball or the rough bank.
uint32_t BallBankImage(int32_t size, bool rough);
uint32_t BallShadowImage(int32_t size);
bool BallUsesRoughImages(const BallState &ball);
// The ball's diameter in pixels at a point (at most 16); out gets the
// projected point, moved left and down a little with adjust (the shadow).
int32_t BallPixelSize(const ViewProjection *view, const Vec3 &point, ViewPointF *out, bool adjust);
// shadow: 0.75 x size wide, 0.25 x size high, centred on the point and
// clipped to the view's viewport (the unset rectangle when outside); ball:
// the size x size square centred on the point, or with placement the
// texture placement's rectangle (sub-rectangle handed back).
JW_Rect BallScreenRect(const ViewProjection *view, const ViewPointF &point, int32_t size, bool shadow,
                       const BallPlacement *placement, JW_Rect *subRect);
// The flight trail of the current player's flying ball during playback: a
// depth-tested line into the page, or in 3-D mode a tapered quad through
// the renderer.
void DrawBallTrail(BallAnim &anim, ViewProjection *view, int32_t ballSize, uint16_t depthWord, JW_Rect *touched);
// A thick line written only where the depth image lies at or behind the
// depth word; clipped to the page first. The touched rectangle grows by what
// was written.
void DrawDepthTestedLine(JW_GraphicsWorld *page, float x0, float y0, float x1, float y1, int32_t width,
                         uint16_t colour, uint16_t depthWord, JW_Rect *touched);

// What the ball asks of parts built elsewhere: the hole map, the water
// overlay, the camera mover, the game's display rules and sounds. The
// stand-in answers as each line says.
class BallAnimLink {
 public:
  virtual ~BallAnimLink() = default;
  // The hole map option of the preferences (stand-in: off) and the map.
  virtual bool HoleMapTracksBall() { return false; }
  virtual void TrackBallOnHoleMap(const Vec3 &point) {}
  virtual void ShowBackspinMarker() {}
  // The landing pixel for the water overlay.
  virtual void WaterSpot(const ViewPixel &pixel) {}
  // The picture-in-picture window is shown (stand-in: no).
  virtual bool InsetShown() { return false; }
  // The game's rule that another player's ball is not shown, and the
  // partner's ball in the alternate-shot mode (stand-in: every ball shown).
  virtual bool BallShown(const BallAnim &anim) { return true; }
  // The game lets the end-of-flight reaction run (its slot 42 answering 0).
  virtual bool ReactionAllowed() { return true; }
  virtual void UpdatePositionalSounds(uint8_t holed) {}
  // The trail's conditions besides the ball's own: the display option, the
  // player's shot kind and the swing meter (stand-in: allowed).
  virtual bool TrailAllowed() { return true; }
  // The current player has a stroke counted on the hole (stand-in: no).
  virtual bool ShotCounted() { return false; }
  // A camera mover is filming the shot; the picture-in-picture one; its
  // view; an effect of that kind at the point for it to track (these four
  // answer from gActiveCameraMover).
  virtual bool MoverActive();
  virtual bool MoverIsInset();
  virtual ViewProjection *MoverView();
  virtual void TellMover(GroundEffectAnim *effect, const Vec3 &point, int32_t kind);
  // The current golfer's voice flag of the built-in golfer table (stand-in:
  // off), the shot view swap and the player's preference against divots in
  // the shot view (stand-ins: off).
  virtual bool DeepVoice() { return false; }
  virtual bool SwapToShotView() { return false; }
  virtual bool NoDivotInShotView() { return false; }
};
BallAnimLink &BallLink();
void SetBallAnimLink(BallAnimLink *link);  // null puts the stand-in back
