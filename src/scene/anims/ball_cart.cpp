/*
 * Runs the cart that crosses the driving range as a moving target and reacts to the current
 * player's ball. Images and sounds are loaded first, then the main cart is created, and a restart
 * puts it on the animation list; an optional copy follows the main cart in a second view. Each
 * update tests for a hit before moving: the first two hits only make sounds, the third stops the
 * cart and plays the explosion frames, after which it starts again on another row. Both carts
 * share the banks, sounds and hit count held in gBallCart. Saving and restoring state lets a shot
 * be replayed against the same cart.
 */
#include "scene/anims/ball_cart.h"

#include <algorithm>
#include <cmath>

#include "audio/sound_object.h"
#include "audio/sound_service.h"
#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/modes/driving_range.h"
#include "gfx/jw/jw_graphics.h"
#include "gfx/jw/jw_sprite.h"
#include "gfx/shapes/shape_file.h"
#include "hud/shot/replay_buffer.h"
#include "platform/platform.h"
#include "scene/anims/flag_anim.h"
#include "scene/cameras/camera_mover.h"
#include "scene/scene_services.h"
#include "scene/view.h"
#include "sys/datafolders.h"
#include "sys/golf_prefs.h"
#include "sys/jw/jw_file.h"
#include "sys/util/rand.h"

BallCartState gBallCart;

namespace {

enum CartSound { kCart1, kCart2, kCart3, kCartHit, kCartExplode, kCartSounds };
constexpr const char *kCartSoundNames[kCartSounds] = {"cart1", "cart2", "cart3", "carthit", "cartexpl"};
constexpr const char *kRightFile = "rbalcart.fsh";
constexpr const char *kLeftFile = "lbalcart.fsh";
// The explosion's last six frames: the cart is gone, the hit is over.
constexpr uint32_t kExplosionTailFrames = 6;

bool GameSounds() { return gGolfPrefs.GetGameSounds() != 0; }

// Silent when the sound was never made or game sounds are off. With service set, the sound service
// runs just before and just after the sound is started.
void PlayCartSound(CartSound which, bool service) {
  SoundObject *s = gBallCart.sounds[which];
  if (!s || !GameSounds()) return;
  if (service) ServiceSounds(0);
  s->Play();
  if (service) ServiceSounds(0);
}

BallAnim *CurrentBall() { return gCurrentPlayer ? &gCurrentPlayer->record.ballAnim : nullptr; }

// The intersection must have a real width and height, so rectangles that merely share an edge, one
// ending at 10 and the other starting at 10, do not overlap.
bool Overlaps(const JW_Rect &a, const JW_Rect &b) {
  const int32_t l = std::max(a.left, b.left), t = std::max(a.top, b.top);
  const int32_t r = std::min(a.right, b.right), bo = std::min(a.bottom, b.bottom);
  return l < r && t < bo;
}

// DATA\COURSES\RANGE of the program's data set, else of the disc.
bool RangeFolder(JW_FileSpec &spec) {
  auto under = [](JW_FileSpec &s) {
    return JW_AppendFolder(&s, gDataFolderName) == 0 && JW_AppendFolder(&s, gCoursesFolderName) == 0 &&
           JW_AppendFolder(&s, gRangeFolderName) == 0;
  };
  spec = JW_FileSpec{};
  if (JW_GetAppFolderSpec(&spec) == 0 && under(spec) && JW_FolderExists(&spec)) return true;
  if (!GetDiscRootSpec()) return false;
  spec = gDiscRootSpec;
  return under(spec) && JW_FolderExists(&spec);
}

void RemoveAndDelete(BallCartAnim *&cart) {
  if (!cart) return;
  AnimListRemove(cart);
  delete cart;
  cart = nullptr;
}

}  // namespace

// ---- the cart ------------------------------------------------------------------------------------

BallCartAnim::BallCartAnim() { loopFrames = kCartLoopFrames; }

// The side the cart shows depends on both travel and view heading. Moving towards negative x gives
// the left bank at heading 32768 but the right bank at heading 0, since the viewer then looks from
// the other side. Without a view the heading counts as 0.
ShapeFile *BallCartAnim::ChooseBank() const {
  const uint32_t h = view ? view->heading & 0xFFFF : 0;
  const bool facingNorth = h >= 16385 && h <= 49151;
  const bool leftward = velocity.x < 0.0f;
  return facingNorth == leftward ? gBallCart.left : gBallCart.right;
}

// Picks a random row short of the tee's row and a random direction, handing back the place and
// velocity without moving the cart itself.
ShapeFile *BallCartAnim::Reposition(Vec3 &anchorOut, Vec3 &velocityOut) {
  const uint8_t first = RandomByte(), second = RandomByte();
  const int32_t rows = first % kCartRowsSpan + kCartRowsMin;
  // A hole whose tee lies nearer row 0 than that puts the cart on row 0
  // rather than before the grid.
  const int32_t width = std::max(gTerrain.width, 1), tee = std::max(DrivingRangeGame::TeeCell(0), 0);
  // With a grid 100 wide, the tee at cell 4050 and 12 rows drawn, row 40 becomes 28 and the cell
  // 2850.
  const int32_t cell = std::max(tee / width - rows, 0) * width + tee % width;
  CellCenterPoint(cell, anchorOut);
  velocityOut = {(second & 1) ? -kCartStep : kCartStep, 0.0f, 0.0f};
  const float ox = gTerrain.halfWidth;
  // Replaces the cell's x, so the cart starts just inside the edge it drives away from.
  anchorOut.x = velocityOut.x < 0.0f ? ox - kCartStartInset : kCartStartInset - ox;
  const Vec3 kept = velocity;
  // ChooseBank reads the velocity member, so the new value is put there for the call and the old
  // one restored afterwards.
  velocity = velocityOut;
  ShapeFile *bank = ChooseBank();
  velocity = kept;
  return bank;
}

// Keeps the current frame number and hidden state, so the wheels do not jump when the cart turns
// or the camera swings round.
void BallCartAnim::SwitchBank(ShapeFile *to) {
  if (!to || to == bank) return;
  bank = to;
  sprite.shapes = to;
  JW_SetSpriteFrame(&sprite, static_cast<int32_t>(frame), hidden ? 0 : 1);
}

JW_Error BallCartAnim::Start(ShapeFile *images, ViewProjection *newView, float x, float y, float height,
                             uint32_t stepsPerSecond16, float vx, float vy, float vheight, uint32_t follow) {
  const JW_Error error =
      MovingSpriteAnim::Start(images, newView, x, y, height, stepsPerSecond16, vx, vy, vheight, follow);
  // Picture frames run at their own rate, separate from the movement steps passed to the base.
  SetFrameRate(kCartFramesPerSecond16);
  return error;
}

// Columns count down as x grows, while rows count up with y. Both limits of the margin are
// inclusive.
uint32_t BallCartAnim::IsInsideGrid() {
  const int32_t column = static_cast<int32_t>(gTerrain.halfWidth - anchor.x);
  const int32_t row = static_cast<int32_t>(gTerrain.halfDepth + anchor.y);
  return column >= kCartAreaColumns && column <= gTerrain.width - kCartAreaColumns && row >= kCartAreaRows &&
                 row <= gTerrain.depth - kCartAreaRows
             ? 1
             : 0;
}

// The cart never really stops: done stays 0 and it starts again from a new row, set slightly above
// the terrain there.
void BallCartAnim::StopMoving(uint32_t *done) {
  *done = 0;
  Vec3 a, v;
  ShapeFile *to = Reposition(a, v);
  anchor = a;
  anchor.z = TerrainHeightAt(a.x, a.y) + 0.1f;
  velocity = v;
  SwitchBank(to);
}

uint32_t BallCartAnim::IsDue(uint32_t now) {
  // A copy has no timing of its own; it only mirrors its leader.
  if (leader) return 0;
  if (OverlapsAimMarker()) return 0;
  return MovingSpriteAnim::IsDue(now);
}

bool BallCartAnim::OverlapsAimMarker() const {
  JW_Rect marker;
  return FlagLink().AimMarker(&marker) && Overlaps(marker, rect);
}

JW_Error BallCartAnim::Erase() {
  if (FlagLink().CalibrationActive()) return 0;
  return OverlayAnim::Erase();
}

// Acts only once the last explosion frame is reached. It returns to the driving frames, moves the
// cart to a fresh row and clears the mark the hit left on the current ball.
void BallCartAnim::EndExplosion() {
  if (!(frame > loopFrames && frame == frameCount)) return;
  frameCount = loopFrames;
  frame = 1;
  uint32_t done = 0;
  StopMoving(&done);
  if (BallAnim *ball = CurrentBall()) ball->holedOut = 0;
}

void BallCartAnim::Rewind() {
  EndExplosion();
  // The present place and velocity become the rewind point, so a cart just moved by EndExplosion
  // is not sent back to its old row.
  startPoint = anchor;
  MovingSpriteAnim::savedVelocity = velocity;
  MovingSpriteAnim::Rewind();
}

void BallCartAnim::UpdateScreenPosition() {
  OverlayAnim::UpdateScreenPosition();
  if (behindEye || !view) return;
  ViewPixel top{};
  ViewWorldToScreen(view, Vec3{anchor.x, anchor.y, anchor.z + kCartHeightYards}, top);
  const int32_t h = std::max(std::abs(static_cast<int32_t>(screenYf - static_cast<float>(top.y))), 4);
  // The scale is 16.16 fixed point: a cart as tall on screen as its image gives 65536, half as
  // tall 32768. The minimum of 4 pixels keeps a distant cart from vanishing.
  sprite.scale = static_cast<int32_t>(static_cast<float>(h) / kCartImageRows * 65536.0f);
  // During the explosion frameCount is larger, so the bank stays put even though the stopped
  // cart's zero velocity would read as rightward.
  if (frameCount == loopFrames) SwitchBank(ChooseBank());
}

// Compares the ball with a box round the anchor. A rolling ball does not count, and the time gap
// keeps one pass through the box from scoring on several updates.
bool BallCartAnim::CheckBallHit(uint32_t now) {
  BallAnim *ballAnim = CurrentBall();
  if (!ballAnim) return false;
  const BallState &ball = ballAnim->ball;
  if (ball.position.z - anchor.z > kCartHitAbove) return false;
  if (std::fabs(ball.position.x - anchor.x) > kCartHitAcross || std::fabs(ball.position.y - anchor.y) > kCartHitAlong)
    return false;
  if (ball.rolling != 0) return false;
  if (now - gBallCart.lastHitTick <= kCartHitGapMs) return false;
  gBallCart.lastHitTick = now;
  PlayCartSound(kCartHit, false);
  switch (++gBallCart.hitCount) {
    case 1: PlayCartSound(kCart1, true); break;
    case 2: PlayCartSound(kCart2, true); break;
    case 3:
      velocity.x = 0.0f;
      startTick = now;
      // The explosion frames follow the driving frames in the same bank, so play continues from
      // the last driving frame up to the bank's full count.
      frame = frameCount;
      frameCount = bank ? std::max(bank->frameCount, loopFrames) : loopFrames;
      PlayCartSound(kCartExplode, true);
      break;
    default: break;
  }
  ReplayTruncateAtCurrent();
  ballAnim->holedOut = 1;
  return true;
}

JW_Error BallCartAnim::Update(uint32_t *done, uint32_t now) {
  *done = 0;
  if (FlagLink().CalibrationActive()) return 0;
  RetargetWindow(0);
  if (leader) {
    frame = leader->frame;
    anchor = leader->anchor;
    if (gActiveCameraMover && gActiveCameraMover->IsFrameDrawn()) return OverlayAnim::Update(done, now);
    return 0;
  }
  // With a bank of 30 frames this first holds at frame 25. Zeroing the count makes it happen once
  // per explosion, and hitFlag keeps the result for the callers.
  if (gBallCart.hitCount == 3 && bank && frame + kExplosionTailFrames > bank->frameCount) {
    if (gBallCart.sounds[kCart3] && GameSounds()) {
      gBallCart.sounds[kCart3]->Play();
      ServiceSounds(0);
    }
    gBallCart.hitCount = 0;
    gBallCart.hitFlag = 1;
  }
  CheckBallHit(now);
  const JW_Rect last = rect;
  JW_Rect marker;
  if (FlagLink().AimMarker(&marker) && Overlaps(marker, last)) return 0;
  const bool aimShown = FlagLink().AimMarker(&marker);
  if (aimShown && last.left != -1)
    JW_CopyWorldRect(&gPageWorlds[gWorkPage], &last, &gPageWorlds[gBackgroundPage], &last);
  const JW_Error error = MovingSpriteAnim::Update(done, now);
  if (aimShown) FlagLink().RedrawAimMarker(last);
  return error;
}

// ---- the module ----------------------------------------------------------------------------------

uint16_t LoadBallCartImages() {
  BallCartState &s = gBallCart;
  if (!gCurrentGame || !gCurrentGame->IsRangeGame0() || s.imagesLoaded) return 0;
  JW_FileSpec folder;
  if (!RangeFolder(folder)) return 0;
  if (!s.right) s.right = new ShapeFile;
  if (!s.left) s.left = new ShapeFile;
  const bool right = JW_LoadShapeFile(&folder, kRightFile, s.right) == 0;
  s.imagesLoaded = right ? 1 : 0;
  if (!right) return 0;
  if (JW_LoadShapeFile(&folder, kLeftFile, s.left) != 0) {
    s.imagesLoaded = 0;
    JW_UnloadShapeFile(s.right);
  }
  for (int i = 0; i < kCartSounds; ++i) {
    if (s.sounds[i]) continue;
    s.sounds[i] = new SoundObject(kCartSoundNames[i], 5, 0);
    s.sounds[i]->SetVolumeRange(127, 127);
  }
  s.hitCount = 0;
  s.hitFlag = 0;
  return 0;
}

void FreeBallCart() {
  BallCartState &s = gBallCart;
  if (s.imagesLoaded) {
    JW_UnloadShapeFile(s.right);
    JW_UnloadShapeFile(s.left);
    s.imagesLoaded = 0;
  }
  // The sounds exist even when only the left-facing art failed.
  for (SoundObject *&sound : s.sounds) {
    if (!sound) continue;
    sound->Stop();
    delete sound;
    sound = nullptr;
  }
  RemoveAndDelete(s.main);
  FreeBallCartCopy();
  delete s.right;
  delete s.left;
  s.right = s.left = nullptr;
}

void FreeBallCartCopy() { RemoveAndDelete(gBallCart.copy); }

// The copy needs an existing main cart, whose place, velocity and bank it takes over. Only the
// copy is listed here; the main cart waits for BallCartRestart.
void CreateBallCart(ViewProjection *view, int32_t secondCopy) {
  BallCartState &s = gBallCart;
  if (!s.imagesLoaded) return;
  if (secondCopy && !s.main) return;
  BallCartAnim *&cart = secondCopy ? s.copy : s.main;
  // An existing cart is reused, but must leave the list before it is started and added again.
  if (cart) AnimListRemove(cart);
  else cart = new BallCartAnim;
  cart->SetView(view);
  // The banks belong to gBallCart and serve both carts, so neither may free them.
  cart->ownsBank = 0;
  Vec3 a, v;
  ShapeFile *bank;
  if (!secondCopy) {
    bank = cart->Reposition(a, v);
  } else {
    a = s.main->anchor;
    v = s.main->velocity;
    bank = s.main->bank;
  }
  const JW_Error error = cart->Start(bank, view, a.x, a.y, a.z, kCartStepsPerSecond16, v.x, v.y, v.z, 1);
  if (secondCopy && error == 0) {
    cart->leader = s.main;
    cart->Rewind();
    AnimListAdd(2, cart, 0, 0, 0);
  }
}

void BallCartRestart() {
  BallCartAnim *cart = gBallCart.main;
  if (!cart) return;
  cart->SetView(&gMainView);
  cart->Rewind();
  AnimListAdd(2, cart, 0, 0, 0);
}

// Borrows the main cart for one full update in another view, hit test included, then returns it to
// the main view with 3-D mode off.
void DrawBallCartInView(ViewProjection *view) {
  BallCartAnim *cart = gBallCart.main;
  if (!cart) return;
  cart->SetView(view);
  cart->Set3DMode(gAnimIn3DMode);
  uint32_t done = 0;
  cart->Update(&done, PLAT_GetTickCount());
  cart->SetView(&gMainView);
  cart->Set3DMode(0);
}

bool BallCartExists() { return gBallCart.main != nullptr; }

void BallCartSaveState() {
  BallCartAnim *cart = gBallCart.main;
  if (!cart) return;
  cart->savedRecordCount = static_cast<uint32_t>(ReplayGetCount());
  cart->savedAnchor = cart->anchor;
  cart->savedVelocity = cart->velocity;
  cart->startTick = cart->lastStepTick = PLAT_GetTickCount();
}

void BallCartRestoreState() {
  BallCartAnim *cart = gBallCart.main;
  if (!cart) return;
  if (gBallCart.hitFlag) {
    // Must come before the saved place is put back, because it moves the cart to a random row.
    cart->EndExplosion();
    // The replayed hit is the third again.
    gBallCart.hitCount = 2;
  }
  ReplaySetCount(static_cast<int32_t>(cart->savedRecordCount));
  cart->anchor = cart->startPoint = cart->savedAnchor;
  // The cart's own savedVelocity and the base class's are separate fields; the base one is what
  // Rewind uses.
  cart->velocity = cart->MovingSpriteAnim::savedVelocity = cart->savedVelocity;
  cart->startTick = 0;
  cart->lastStepTick = 0;
}

bool BallCartIsHit() { return gBallCart.main && gBallCart.hitFlag; }
void BallCartClearHit() { gBallCart.hitFlag = 0; }
