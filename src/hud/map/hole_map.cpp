/*
 * Runs the hole map as a control on the game screen: it paints the map with the aim line and
 * balls, blinks the ball's place, and turns presses on the map into a new aim or a preview view.
 * The picture and the conversions between map pixels and world points come from gHoleMapImage, and
 * the control's rectangle is copied from that image, so the two must agree before a hit test means
 * anything. OnMouseDown hands a press to AimOnMap or PreviewFromMap, which loop until the button
 * is up. Painting goes to the work page and marks dirty rectangles, while the background page is
 * what erasing copies from.
 */
#include "hud/map/hole_map.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "audio/sound_service.h"
#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "gfx/cora/blit.h"
#include "gfx/cora/window.h"
#include "gfx/drovak/drovak.h"
#include "gfx/jw/cursor.h"
#include "gfx/shapes/shape_file.h"
#include "hud/game_screen.h"
#include "hud/game_view.h"
#include "hud/green/green_reader.h"
#include "hud/hud_art.h"
#include "hud/map/hole_map_image.h"
#include "hud/shot/aim_target.h"
#include "hud/wind_panel.h"
#include "platform/platform.h"
#include "scene/anims/anim_list.h"
#include "scene/hardware/hw_backend.h"
#include "scene/hardware/hw_draw.h"
#include "scene/hardware/hw_prims.h"
#include "scene/scene_services.h"
#include "scene/texture_manager.h"
#include "scene/view.h"
#include "sys/appstate.h"
#include "sys/golf_prefs.h"

namespace {

// Set by the constructor and cleared by the destructor only if it still points at the object being
// destroyed, so a panel made before the old one is deleted keeps its place.
HoleMap *gPanel = nullptr;

constexpr int32_t kArrowSlot = 5;  // "redarrow.fsh"
constexpr float kOverlayDepth = 0.01f;
constexpr uint32_t kRightButton = 0x01;  // of the screens' button word

GolfPlayer *Player() { return gCurrentPlayer; }
bool BallOnGreen() { return Player() && Player()->IsBallOnGreenOrFringe(); }
bool LocalHuman() { return Player() && (Player()->record.flags & kGolferSelected); }
// Goes by whose turn it is, and is false when there is no game.
bool TurnComplete() { return gCurrentGame && gCurrentGame->IsLocalPlayersTurn(); }
bool InPlay() { return gCurrentGame && gCurrentGame->gameActive; }
bool CalibrationUp() { return GameParts().calibrationUp && GameParts().calibrationUp(); }
// The position the ball's animation has reached, not the player's recorded one that ClampAimToCone
// measures from. Without a player it is the world origin.
Vec3 BallPoint() { return Player() ? Player()->record.ballAnim.ball.position : Vec3{}; }

void Show(const JW_Rect &rect, int32_t toScreen) {
  JW_AddDirtyRect(&rect);
  if (toScreen) JW_UpdateScreen();
}

// What the drags keep running while they hold the game.
void KeepAlive(bool frame) {
  // The hardware preview passes false, since it draws and flips its own frames; the software drags
  // pass true.
  if (frame) AnimFrame();
  if (gWindPanel) gWindPanel->Update();
  if (gAimTargetServices.updateShotClock) gAimTargetServices.updateShotClock();
  if (gAimTargetServices.updateLiePanel) gAimTargetServices.updateLiePanel();
  gFrameTick = PLAT_GetTickCount();
  ServiceSounds(1);
}

void ReadPointer(int32_t &x, int32_t &y) {
  int16_t mx = 0, my = 0;
  JW_GetMousePos(&mx, &my);
  x = mx, y = my;
}

// The preview viewport of the software scene by display mode: top and
// right edge; W/4 x H/4.
JW_Rect PreviewViewport() {
  // The hardware preview takes the whole screen. Otherwise mode 0 on a 640 x 480 screen gives left
  // 625 - 160 = 465, top 80, right 625 and bottom 200.
  if (gHardware3DMode) return gScreenRect;
  static constexpr int32_t kTop[5] = {80, 98, 98, 166, 166};
  static constexpr int32_t kRight[5] = {625, 775, 1009, 1265, 1585};
  // The clamp keeps a display mode beyond the five listed from reading past the tables.
  const int32_t m = std::clamp<int32_t>(gDisplayModeIndex, 0, 4);
  return {kRight[m] - gScreenWidth / 4, kTop[m], kRight[m], kTop[m] + gScreenHeight / 4};
}

}  // namespace

// ---- rules -----------------------------------------------------------------------------------

PreviewPlacement PlacePreviewTarget(const Vec3 &spot, float dx, float dy, float halfWidth, float halfDepth,
                                    float (*groundAt)(float x, float y)) {
  PreviewPlacement p{{}, 24.0f, 6.0f};
  const auto place = [&] {
    p.target.x = spot.x + p.distance * dx;
    p.target.y = spot.y + p.distance * dy;
    const float ground = groundAt ? groundAt(p.target.x, p.target.y) : spot.z;
    // Measured from the higher of the two grounds, so a target over a hollow does not sink below
    // the spot being looked at.
    p.target.z = std::max(ground, spot.z) + p.lift;
  };
  const auto outside = [&] {
    const Vec3 &t = p.target;
    // Written as "not inside" so that a NaN coordinate counts as outside. With a half width of
    // 100, x must lie between -106 and 93.
    return !(t.x > -(halfWidth + 6.0f) && t.x < halfWidth - 7.0f) || !(t.y > -(halfDepth + 6.0f) && t.y < halfDepth - 7.0f);
  };
  place();
  // Starting from 24 and 6, ten steps at most bring the distance to 4 and the lift to 1, where
  // both tests fail. The target can still be outside then, if the spot itself is near or over the
  // edge.
  while (p.distance > 4.0f && p.lift > 1.4f && outside()) {
    p.distance -= 2.0f;
    p.lift -= 0.5f;
    place();
  }
  return p;
}

bool ClampHeadingToCone(int32_t reference, int32_t &heading) {
  // The short way round, on either side of zero.
  const int32_t off = ((heading - reference) % 0x10000 + 0x18000) % 0x10000 - 0x8000;
  // The offset runs from -0x8000 to 0x7FFF. For reference 0xF000 and heading 0x4000 it is 0x5000,
  // past the cone, so the heading becomes 0xF000 + 0x2000, masked to 0x1000. A heading exactly
  // opposite counts as negative and goes to the lower edge.
  if (std::abs(off) <= kHoleMapAimCone) return false;
  heading = (reference + (off < 0 ? -kHoleMapAimCone : kHoleMapAimCone)) & 0xFFFF;
  return true;
}

// ---- life ------------------------------------------------------------------------------------

HoleMap *TheHoleMap() { return gPanel; }

// Yields null when memory runs out, so the caller has to test it.
UiControl *MakeHoleMap() { return new (std::nothrow) HoleMap(); }

void RedrawHoleMap() {
  if (!gPanel) return;
  gHoleMapImage.Erase(0);
  gPanel->Draw(0);
}

// The base starts with an empty rectangle because the map's size is known only after the image is
// built. Marking the map shown at the end makes TrackBall restore its old marks instead of doing a
// first showing, and lets MaskPage work.
HoleMap::HoleMap() : UiControl(kUiEnabled | kUiShown, kHoleMapId, 0, 0, nullptr) {
  gPanel = this;
  gHoleMapImage.BuildCurrent();
  const JW_Rect r = gHoleMapImage.MapRect();
  SetRect(r.left, r.top, r.right, r.bottom);
  gHoleMapImage.buildState = kMapShown;
}

HoleMap::~HoleMap() {
  if (gHoleMap == this) gHoleMap = nullptr;
  if (gPanel == this) gPanel = nullptr;
  if (arrowTexture) ReleaseTextureRecord(arrowTexture);
}

// The turn is not part of this test; the mouse handlers ask TurnComplete separately, because
// OnMouseDown answers differently for the two cases.
bool HoleMap::InputReady() const {
  return InPlay() && HoleMapOptionOn() && !CalibrationUp() && !BallOnGreen() && (flags_ & kUiEnabled) &&
         gHudInputEnabled != 0;
}

// ---- drawing ---------------------------------------------------------------------------------

int32_t HoleMap::HitTest(int32_t x, int32_t y, uint32_t) {
  if (!HoleMapOptionOn() || !JW_PtInRect(x, y, &rect_)) return 0;
  const int32_t m[2] = {x - rect_.left, y - rect_.top};
  Vec3 world{};
  gHoleMapImage.MapToWorld(m, world);
  // Grid columns run against world x: with a half width of 200, x = 50 is column 150. Rows run
  // with world y.
  const float gx = gTerrain.halfWidth - world.x, gz = gTerrain.halfDepth + world.y;
  const auto column = static_cast<int32_t>(gx), row = static_cast<int32_t>(gz);
  // The sign is tested on the floats because the casts cut toward zero, and -0.5 would pass as
  // column 0.
  if (gx < 0.0f || gz < 0.0f || column >= gTerrain.width || row >= gTerrain.depth) return 0;
  // Only surfaces the map paints can be hit, so the clear margin and the drop shadow let the click
  // through.
  return MapSurfaceVisible(CellSurfaceAt(column, row)) ? 1 : 0;
}

void HoleMap::Draw(int32_t toScreen) {
  if (!HoleMapOptionOn() || !(flags_ & kUiShown) || BallOnGreen()) return;
  Erase(0);
  gHoleMapImage.Draw(0);
  // The image may have been rebuilt with another size.
  const JW_Rect r = gHoleMapImage.MapRect();
  // When no image could be built the old rectangle stays, since the image's own would describe
  // nothing on screen.
  if (gHoleMapImage.image) SetRect(r.left, r.top, r.right, r.bottom);
  if (flags_ & kUiEnabled) {
    // The overlay draws the player balls itself, so they are drawn separately only when there is
    // no aim to show.
    if (gHudInputEnabled && gAimTargetControl && gAimTargetControl->shown)
      DrawAimOverlay(BallPoint(), gAimTargetControl->landingPoint, 0);
    else
      gHoleMapImage.DrawPlayerBalls(0, 1);
  }
  Show(rect_, toScreen);
}

void HoleMap::Erase(int32_t toScreen) {
  if (!(flags_ & kUiShown) || BallOnGreen()) return;
  gHoleMapImage.Erase(toScreen);
  Show(rect_, toScreen);
}

void HoleMap::DrawAimOverlay(const Vec3 &ball, const Vec3 &aim, int32_t toScreen) {
  if (!HoleMapOptionOn() || BallOnGreen() || !LocalHuman()) return;
  int32_t from[2], to[2];
  gHoleMapImage.WorldToMap(ball, from);
  gHoleMapImage.WorldToMap(aim, to);
  const int32_t left = gHoleMapImage.mapRect[0], top = gHoleMapImage.mapRect[1];
  // The order matters: erasing rewrites map pixels along the old line and would cut through dots
  // already drawn, so the balls follow it and the new line comes last.
  gHoleMapImage.EraseAimLine();
  gHoleMapImage.DrawPlayerBalls(0, 1);
  gHoleMapImage.DrawAimLine(left + from[0], top + from[1], left + to[0], top + to[1]);
  Show(rect_, toScreen);
}

int32_t HoleMap::Update() {
  if (!HoleMapOptionOn() || !(flags_ & kUiEnabled) || !gHudInputEnabled || BallOnGreen()) return 1;
  const uint32_t now = PLAT_GetTickCount();
  if (CalibrationUp()) return 1;
  // Unsigned subtraction keeps the interval right when the tick counter wraps. A blinkTime of zero
  // means no blink yet, so the first call goes straight through.
  if (blinkTime != 0 && now - blinkTime < kHoleMapBlinkMs) return 1;
  blinkTime = now;
  blinkOn = blinkOn ? 0 : 1;
  int32_t m[2];
  gHoleMapImage.WorldToMap(BallPoint(), m);
  const int32_t x = gHoleMapImage.mapRect[0] + m[0], y = gHoleMapImage.mapRect[1] + m[1];
  const JW_Rect square{x, y, x + kHoleMapBlinkSize, y + kHoleMapBlinkSize};
  // The arrow goes before the square changes and comes back last. Erasing it later would copy
  // background over the square wherever the two overlap.
  EraseBallArrow();
  if (blinkOn) {
    JW_GraphicsWorld *page = &gPageWorlds[gWorkPage];
    int32_t pw = 0, ph = 0;
    auto *pixels = page->window ? reinterpret_cast<uint16_t *>(JW_LockWorldPixels(page, &pw, &ph)) : nullptr;
    if (pixels)
      for (int32_t yy = std::max(square.top, 0); yy < std::min(square.bottom, ph); ++yy)
        for (int32_t xx = std::max(square.left, 0); xx < std::min(square.right, pw); ++xx)
          pixels[static_cast<size_t>(yy) * pw + xx] = kHoleMapBlinkColour;
  } else {
    // The off half of the blink puts the map's own pixels back, not just the background, so no
    // hole is left in the map.
    gHoleMapImage.RestoreRect(square, 0);
  }
  if (gWindPanel && Player()) {
    gWindPanel->Erase(0);
    gWindPanel->DrawWind(Player()->record.windSetting);
  }
  DrawArrowAtBall();
  JW_AddDirtyRect(&square);
  return 1;
}

// ---- the arrow -------------------------------------------------------------------------------

void HoleMap::DrawBallArrow(int32_t x, int32_t y, int32_t software) {
  ShapeFile *art = GetHudArtFile(kArrowSlot);
  Brush arrow{};
  // With no usable art nothing is drawn and arrowRect keeps its former value, so the mouse area
  // does not move.
  if (!art || art->GetFrameBrush(1, &arrow) != 0 || !arrow.valid) return;
  if (software) {
    JW_GraphicsWorld *page = &gPageWorlds[gWorkPage];
    if (!page->window) return;
    const JW_Rect clip{0, 0, gScreenWidth, gScreenHeight};
    JW_Rect drawn{};
    // The brush's anchor is its own; the arrow's top-left goes where asked.
    BrushDrawClipped(&arrow, page, x + arrow.anchorX, y - kHoleMapArrowRise + arrow.anchorY, &drawn, &clip);
    // This rectangle serves both as the area EraseBallArrow restores and as the one the mouse
    // handlers test for the arrow.
    arrowRect = {x, y - kHoleMapArrowRise, x + arrow.width, y - kHoleMapArrowRise + arrow.height};
    JW_AddDirtyRect(&arrowRect);
    return;
  }
  if (!DROVAK_loaded()) return;
  DROVAK.window(DROVAK_WINDOW_HIDDEN);
  // The texture is made once and reused for as long as its record still holds this key.
  if (!TextureIsCurrent(arrowTexture, kHoleMapArrowKey) && arrow.image) {
    // The arrow staged into rows of its texture's side in the billboards'
    // format: the renderer reads a whole texture, more than the frame holds.
    const HardwareTextureSettings t = HardwareTextures();
    uint32_t palette[256];
    ClutColours(arrow.clut ? arrow.clut : SHAPE_clut(arrow.image), palette);
    ImageTexture(arrow, kHoleMapArrowKey, t.billboardFormat, t.billboardFlags, 1, &arrowTexture, palette);
  }
  // The quad is a fixed 32 x 32, from 12 above y to 20 below it, whatever the frame's own size.
  arrowRect = {x, y - kHoleMapArrowRise, x + 32, y + 20};
  if (arrowTexture) {
    DROVAK.setstate(DROVAK_STATE_BLEND, DROVAK_BLEND_ALPHA);
    DrawSpriteClipped(arrowRect, kOverlayDepth, arrowTexture, gScreenRect, 0xFFFFFFFFu, 0);
    DROVAK.setstate(DROVAK_STATE_BLEND, DROVAK_BLEND_OPAQUE);
  }
  WINDOW_unset();
}

void HoleMap::DrawArrowAtBall() {
  int32_t m[2];
  gHoleMapImage.WorldToMap(BallPoint(), m);
  DrawBallArrow(gHoleMapImage.mapRect[0] + m[0], gHoleMapImage.mapRect[1] + m[1], 1);
}

void HoleMap::EraseBallArrow() {
  // The starting value of -1 means no arrow has been drawn. The rectangle is not reset after an
  // erase, so the arrow stays clickable between an erase and the next draw.
  if (arrowRect.left <= 0) return;
  JW_CopyWorldRect(&gPageWorlds[gWorkPage], &arrowRect, &gPageWorlds[gBackgroundPage], &arrowRect);
  JW_AddDirtyRect(&arrowRect);
}

// ---- input -----------------------------------------------------------------------------------

int32_t HoleMap::OnKeyDown(uint32_t key) {
  if (!IsHoleMapKey(key)) return 0;
  gGolfPrefs.SetFlagBit10(gGolfPrefs.GetFlagBit10() ? 0 : 1);
  gGolfPrefs.Save();
  // Freeing also spoils the image's identity, so turning the map on again builds it afresh on the
  // next draw.
  gHoleMapImage.FreeImage();
  // The map went into the frame with the view: the view is drawn again
  // and the HUD over it, with the map or without.
  RefreshGameScreen(0, 0, 0, 1);
  return 1;
}

int32_t HoleMap::OnMouseMove(int32_t x, int32_t y, uint32_t) {
  if (!TurnComplete() || !InputReady() || !JW_PtInRect(x, y, &arrowRect)) return 0;
  JW_SetHandCursor();
  return 1;
}

int32_t HoleMap::OnMouseDown(int32_t x, int32_t y, uint32_t buttons) {
  // Another player's turn: the click is taken and goes nowhere.
  if (!TurnComplete()) return 1;
  if (!InputReady()) return 0;
  // The arrow is tested apart from the map because it may stick out over clear pixels, and it wins
  // where both are hit.
  const bool onArrow = JW_PtInRect(x, y, &arrowRect);
  const bool onMap = HitTest(x, y, 0) != 0;
  if (!onArrow && !onMap) return 0;
  if (onArrow) PreviewFromMap(x, y);
  // The left button aims with the club for the distance, the right with
  // the club in hand.
  else AimOnMap(x, y, (buttons & kRightButton) ? 0 : 1);
  return 1;
}

void HoleMap::ClampAimToCone(int32_t point[2]) {
  const Vec3 ball = Player() ? Player()->record.position : Vec3{};
  const auto reference = static_cast<int32_t>(gMainView.heading & 0xFFFF);
  Vec3 target{};
  gHoleMapImage.MapToWorld(point, target);
  int32_t heading = HeadingBetween(ball, target) & 0xFFFF;
  // A point already inside the cone is left untouched, which spares it the rounding of a trip
  // through world coordinates and back.
  if (!ClampHeadingToCone(reference, heading)) return;
  const float dx = target.x - ball.x, dy = target.y - ball.y;
  const float reach = std::sqrt(dx * dx + dy * dy);
  // Facing along a heading h is (-sin h, -cos h) on the ground.
  const double angle = static_cast<double>(heading) * (2.0 * 3.14159265358979323846 / 65536.0);
  // The point swings round the ball at the same reach. For heading 0x4000 the sine is 1 and the
  // cosine 0, so it lands reach yards toward lower x.
  const Vec3 moved{ball.x - reach * static_cast<float>(std::sin(angle)), ball.y - reach * static_cast<float>(std::cos(angle)),
                   target.z};
  gHoleMapImage.WorldToMap(moved, point);
}

void HoleMap::AimOnMap(int32_t x, int32_t y, int32_t autoClub) {
  if (!LocalHuman() || !TurnComplete()) return;
  JW_ShowCursor();
  if (gAimTargetServices.resetAggrSafeChoice) gAimTargetServices.resetAggrSafeChoice();
  // The last position starts one pixel off so the first pass counts as a move, and a press without
  // any drag still sets the aim.
  int32_t lastX = x + 1, lastY = y, cx = x, cy = y;
  while (JW_IsMouseButtonDown()) {
    if (!JW_PtInRect(cx, cy, &rect_)) {
      JW_SetMousePos(static_cast<int16_t>(lastX), static_cast<int16_t>(lastY));
      cx = lastX, cy = lastY;
    }
    if (cx != lastX || cy != lastY) {
      EraseBallArrow();
      DrawArrowAtBall();
      int32_t m[2] = {cx - rect_.left, cy - rect_.top};
      // The cone comes first and the snap second. Both edit m, so the aim and the pointer are
      // taken from the pixel the snap leaves.
      ClampAimToCone(m);
      Vec3 aim{};
      gHoleMapImage.SnapToMap(m, aim);
      gShotAimPoint = aim;
      if (gAimTargetControl) {
        gAimTargetControl->redrawAt = PLAT_GetTickCount() + 1000;
        gAimTargetControl->Reset(autoClub, 1, 0, 1);
      }
      cx = rect_.left + m[0], cy = rect_.top + m[1];
      // Putting the pointer on the corrected pixel makes the next read equal to the last position,
      // so a resting hand causes no further work.
      JW_SetMousePos(static_cast<int16_t>(cx), static_cast<int16_t>(cy));
    }
    lastX = cx, lastY = cy;
    ReadPointer(cx, cy);
    KeepAlive(true);
  }
  JW_SetMousePos(static_cast<int16_t>(lastX), static_cast<int16_t>(lastY));
  JW_HideCursor();
  // Told once, after the release; moves during the drag go through Reset instead.
  if (gAimTargetControl) gAimTargetControl->OnAimChanged();
  JW_WaitForClick();
}

void HoleMap::PreviewFromMap(int32_t x, int32_t y) {
  if (!LocalHuman() || !TurnComplete()) return;
  if (gGreenReader) gGreenReader->SetShown(0, 1);
  // A copy, so moving the preview's eye leaves the main view as it was.
  ViewProjection preview = gMainView;
  Vec3 previous{};
  const JW_Rect viewport = PreviewViewport();
  const bool hardware = gHardware3DMode != 0;
  if (hardware) {
    // These three settings last for the length of the drag and are undone after the loop; leaving
    // any set would keep the map in texture mode on a page-drawn screen.
    gHoleMapImage.maskEnabled = 1;
    gHoleMapImage.SetHardwareMode(1);
    gAnimIn3DMode = 1;
  }
  JW_ShowCursor();
  int32_t lastX = x + 1, lastY = y, cx = x, cy = y;
  bool first = true;
  while (JW_IsMouseButtonDown()) {
    // Stricter than the aim drag's rectangle test: the pointer must stay on a painted surface, or
    // it goes back to the last good place.
    if (!HitTest(cx, cy, 0)) {
      JW_SetMousePos(static_cast<int16_t>(lastX), static_cast<int16_t>(lastY));
      cx = lastX, cy = lastY;
    }
    if (cx != lastX || cy != lastY) {
      int32_t m[2] = {cx - rect_.left, cy - rect_.top};
      Vec3 spot{};
      gHoleMapImage.SnapToMap(m, spot);
      preview.SetViewport(viewport, nullptr, 0, preview.fovMode);
      Vec3 pin{};
      if (gCurrentGame) gCurrentGame->GetPinPosition(&pin);
      preview.SetHeading(HeadingBetween(pin, previous));
      const PreviewPlacement place =
          PlacePreviewTarget(spot, preview.sinHeading, preview.cosHeading, gTerrain.halfWidth, gTerrain.halfDepth,
                             TerrainHeightAt);
      preview.PlaceEye(place.target.x, place.target.y, place.target.z);
      preview.eyeAbsHeight = place.target.z;
      preview.UpdateFromOffsets();
      previous = place.target;
      if (!hardware && first) DrawFramedBox(viewport, &gPageWorlds[gWorkPage], nullptr, nullptr);
      cx = rect_.left + m[0], cy = rect_.top + m[1];
      JW_SetMousePos(static_cast<int16_t>(cx), static_cast<int16_t>(cy));
      ViewPanels().RenderView(&preview, viewport, 0, 0);
      if (!hardware) {
        EraseBallArrow();
        gHoleMapImage.DrawPlayerBalls(0, 1);
        if (gAimTargetControl && gAimTargetControl->shown)
          DrawAimOverlay(BallPoint(), gAimTargetControl->landingPoint, 0);
        // Here the arrow follows the pointer rather than the ball, marking the spot being looked
        // at.
        DrawBallArrow(cx, cy, 1);
      } else {
        gHoleMapImage.Draw(0);
        gHoleMapImage.DrawPlayerBalls(0, 0);
        DrawBallArrow(cx, cy, 0);
        if (!first && DROVAK_loaded()) {
          DROVAK.sync(0);
          DROVAK.pageflip();
        }
      }
      first = false;
    }
    lastX = cx, lastY = cy;
    ReadPointer(cx, cy);
    if (!hardware) {
      KeepAlive(true);
      // The software view is presented on each pass, moved or not, so the animation frame just run
      // reaches the screen.
      PresentFullScreen();
    } else {
      KeepAlive(false);
    }
  }
  JW_SetMousePos(static_cast<int16_t>(lastX), static_cast<int16_t>(lastY));
  if (!hardware) {
    // The frame and its shadow reach beyond the viewport, so the larger rectangle is what has to
    // be restored.
    const JW_Rect framed = GetShadowedRect(viewport);
    JW_CopyWorldRect(&gPageWorlds[gWorkPage], &framed, &gPageWorlds[gBackgroundPage], &framed);
    JW_AddDirtyRect(&framed);
    EraseBallArrow();
    gHoleMapImage.DrawPlayerBalls(0, 1);
  } else {
    gHoleMapImage.maskEnabled = 0;
    gHoleMapImage.SetHardwareMode(0);
    gAnimIn3DMode = 0;
    // The arrow's texture does not outlive the drag; clearing the pointer makes the next hardware
    // preview load it again.
    if (arrowTexture) ReleaseTextureRecord(arrowTexture);
    arrowTexture = nullptr;
    RefreshGameScreen(0, 0, 0, 1);
  }
  Draw(0);
  if (gGreenReader) gGreenReader->SetShown(1, 1);
  JW_HideCursor();
  JW_WaitForClick();
}
