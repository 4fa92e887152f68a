// The game view: the glue between the rendered 3-D picture of the hole and
// the 2-D HUD drawn over it. The HUD is drawn into the page worlds
// (gfx/jw/jw_graphics.h); an in-game panel erases itself by copying back the
// background page, which holds the 3-D picture without that panel. The view
// keeps the three page roles in step: it presents a new 3-D frame with the
// HUD baked into a fresh background, puts a saved background back, prepares
// the screen under a modal dialog, swaps pages for replays, renders the
// close-up inset, places the camera before a shot and turns the game's wind
// into a vector for the shot.
//
// The record and its small members are inline, so the game, which owns one,
// makes and frees it without linking the interface. Main thread only.
#pragma once

#include <cstdint>

#include "course/physics/wind.h"
#include "course/vec3.h"
#include "gfx/cora/gfx_math.h"
#include "gfx/cora/window.h"
#include "gfx/jw/jw_graphics.h"
#include "sys/appstate.h"
#include "sys/jw/jw_mem.h"

struct ViewProjection;
class GolfPlayer;

// The framed-box margin: a rectangle grown by 1 up and left and by 11 right
// and down (the outline and the shaded frame's shadow side).
inline JW_Rect GetShadowedRect(const JW_Rect &rect) {
  return {rect.left - 1, rect.top - 1, rect.right + 11, rect.bottom + 11};
}

// Miles per hour to yards per second.
inline constexpr float kMphToYardsPerSecond = 0.4888889f;

class GameView : public JW_MemObject {
 public:
  GameView() : insetRect(InsetRectFor(gDisplayModeIndex, gScreenWidth, gScreenHeight)) {}
  ~GameView() { FreeSurface(); }
  GameView(const GameView &) = delete;
  GameView &operator=(const GameView &) = delete;

  // The close-up inset of a display mode (0-4; others as mode 1).
  static JW_Rect InsetRectFor(int32_t displayMode, int32_t screenWidth, int32_t screenHeight) {
    static constexpr int32_t kLeft[5] = {440, 562, 600, 910, 1140};
    static constexpr int32_t kTop[5] = {164, 205, 205, 205, 205};
    const int32_t m = displayMode >= 0 && displayMode < 5 ? displayMode : 1;
    const JW_Rect r{kLeft[m], kTop[m], kLeft[m] + screenWidth / 4 + 20, kTop[m] + screenHeight / 4 + 15};
    return GetShadowedRect(r);
  }

  // The wind's velocity in yards per second: it blows from windDirection at
  // gWindSpeed miles per hour.
  Vec3 GetWindVector() const {
    int32_t s = 0, c = 0;
    MATH_sincos(windDirection, &s, &c);
    const float k = static_cast<float>(gWindSpeed) * kMphToYardsPerSecond;
    return {-(static_cast<float>(s) / 65536.0f) * k, -(static_cast<float>(c) / 65536.0f) * k, 0.0f};
  }

  void FreeSurface() {
    if (surface) WINDOW_destroy(surface);
    surface = nullptr;
  }

  // Composes and presents a fresh frame once the 3-D view is rendered into
  // the drawing page: the HUD is baked into a new background. 0 or the
  // page copy's error.
  int16_t Present();
  // Puts back the background the last Present replaced.
  void RestoreSavedPage();

  int32_t windDirection = 0;  // where the wind blows from (65536 to the turn)
  uint32_t pageSaved = 0;     // Present baked the HUD into a background
  int32_t savedPageIndex = 0;  // the background page Present replaced
  WINDOW *surface = nullptr;   // drawn under modal dialogs
  JW_Rect insetRect;
};

// ---- the view's page operations -------------------------------------------------------

// Copies the rectangle (the whole screen for null) from the background page
// to the drawing page and marks it dirty.
void RestoreScreenRect(const JW_Rect *rect);
// Redraws the HUD overlays over the drawing page (toFront: straight to the
// displayed screen).
void RedrawHudOverlays(int32_t toFront);
// Before a modal dialog opens over the game: the inset's picture is kept in
// the background under it.
void PrepareModalDialog(GameView *view);
void DrawViewSurface(GameView *view, const JW_Rect &rect);
void BlitSurfaceToPage(WINDOW *window, WINDOW *surface, const JW_Rect &rect);
// Replays and the ball animation: the background and spare pages trade
// windows, the drawing and spare pages depth images. 0 or the copy's error.
int16_t SwapViewPages();
// Renders the view clipped to the rectangle into the drawing page.
int16_t RenderInsetView(ViewProjection *view, const JW_Rect &rect);
// The replay's picture-in-picture in the inset rectangle.
int16_t RenderPictureInPicture(GameView *gameView, ViewProjection *view);
// A black outline and a 10-pixel shaded frame round the rectangle on the
// page, and the shadow strips on the shadow page; out (when given) is what
// was marked dirty.
void DrawFramedBox(const JW_Rect &rect, JW_GraphicsWorld *page, JW_GraphicsWorld *shadowPage, JW_Rect *out);

// ---- camera placements ---------------------------------------------------------------

// The eye at the point, facing the pin, offsets 0.
void AimCameraAtTarget(ViewProjection *view, float x, float y, float z, int32_t flag);
// The eye at the current player's hole target, facing its second point; the
// ball and the aim target placed there.
void AimPlayerAtHoleTarget(ViewProjection *view);
// The eye at the current player, facing the pin; club, ball and aim target
// set for the pin.
void AimPlayerAtPin(ViewProjection *view);
// The camera for the coming shot: from behind the golfer, looking at the
// point, with a random sideways and backward step.
void PlaceShotCamera(ViewProjection *view, float x, float y, float z);

// The main view for the coming shot, from its saved copy: mode 1 behind the
// golfer toward the aim point, 2 from the ball with the aim point kept on
// the screen, 0 the player's camera preference; the hole map is drawn and a
// render error reported.
void SetUpShotView(int32_t mode);
// Pending pointer input dropped, the 3-D view rendered again at once.
void RedrawGameViewNow();
// The main view's saved copy.
extern ViewProjection gSavedMainView;

// ---- what the view asks of the panels, the scene and the renderer -------------------

// The HUD panels, the hole map, the green reader, the shot view's animation,
// the grass overlay, the flag sprites and the renderer are built elsewhere;
// each installs its part. The stand-ins draw nothing and record their names
// in the not-built log; RenderView answers 0.
class GameViewLink {
 public:
  virtual ~GameViewLink() = default;
  // The golfer inset: its value (1 while baked into the background) and draw.
  virtual void SetGolferInset(int32_t value);
  virtual void DrawGolferInset(int32_t toFront);
  // The hole information panel: shown (and its background restored) or
  // hidden; its draw.
  virtual void ShowHoleInfo(int32_t shown);
  virtual void DrawHoleInfo(int32_t toFront);
  // The HUD bar: its value, its panels' draw, its background saved from the
  // drawing page.
  virtual void SetHudBar(int32_t value);
  virtual void DrawHudBar(int32_t toFront);
  virtual void SaveHudBarBackground();
  virtual void EraseShotClock(int32_t toFront);
  virtual void DrawShotClock(int32_t toFront);
  // The page the shot clock erases back to: its clean pictures go there
  // once (null: none).
  virtual void SetShotClockBackWindow(JW_GraphicsWorld *page);
  virtual void DrawChatPanel(int32_t toFront);
  virtual void DrawGreenReader();
  // The reader taken off a page about to be kept as the frame.
  virtual void TakeGreenReaderOff(JW_GraphicsWorld *page);
  // The hole map: drawn (masked), kept out of the 3-D frame's flagged
  // pixels, its image marked valid, its view made the second view record.
  virtual void DrawHoleMap(int32_t masked);
  virtual void MaskHoleMapPage();
  virtual void MarkHoleMapValid();
  virtual void PointHoleMapAtSecondView();
  virtual void TellGreenGrid();
  // The current shot view's animation object: re-targeted to the drawing
  // page (slot 14) and updated once (slot 11) with its wait counter
  // cleared; frozen (slot 4) and re-targeted; unfrozen.
  virtual void RetargetShotAnim(int32_t update);
  virtual void FreezeShotAnim();
  virtual void UnfreezeShotAnim();
  virtual void RetargetFlagSprites(int32_t arg);
  virtual void StartGrassOverlay(JW_GraphicsWorld *page, JW_GraphicsWorld *background);
  virtual void SetGrassOverlayWriteBack(int32_t on);
  virtual void ClearAimTargetDrawn();
  virtual void ClearAimPathRedraw();
  virtual void SwapRendererSavedRects();
  // The picture-in-picture camera flag, the pre-rendering flag.
  virtual bool PictureInPictureOn() { return false; }
  virtual bool PreRendering() { return false; }
  // Renders the view clipped to the rectangle with the background page.
  virtual int16_t RenderView(ViewProjection *view, const JW_Rect &rect, int32_t flags1, int32_t flags2);
  // The golfer's flag of the per-golfer table that turns the putting view,
  // the special golfer (roster 15 in animation variant 9) and the game's
  // stored sideways offset for it.
  virtual bool TurnsPuttingView(const GolfPlayer &) { return false; }
  // The shot view before a shot: the game asks for the step back; the
  // renderer's four saved view values rotate and the flag sprite is
  // attached after a pre-render; pending pointer input is flushed; the game
  // renders its view (both render flags).
  virtual bool WantsStepBack() { return false; }
  virtual void RotateRendererViewValues();
  virtual void AttachFlagSprite();
  virtual void FlushPointerInput();
  virtual void RenderGameView();
  virtual bool IsGolfer15Variant9(const GolfPlayer &) { return false; }
  virtual float SpecialCameraOffset() { return 0.0f; }
};
GameViewLink &ViewPanels();
void SetGameViewLink(GameViewLink *link);  // null puts the stand-in back

// The game view's own flags: the view asks for a redraw; the inset was
// rendered (RenderPictureInPicture).
extern uint32_t gGameViewRedrawRequest;
extern uint32_t gInsetRendered;
