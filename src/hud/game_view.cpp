#include "hud/game_view.h"

#include <cmath>
#include <utility>

#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "gfx/cora/blit.h"
#include "hud/game_screen.h"
#include "hud/green/green_grid.h"
#include "hud/hud_bar.h"
#include "hud/info/golfer_inset.h"
#include "hud/info/hole_info.h"
#include "hud/shot/aim_target.h"
#include "scene/overlays/aim_path.h"
#include "hud/wind_panel.h"
#include "scene/anims/anim_list.h"
#include "scene/anims/flag_anim.h"
#include "scene/view.h"
#include "sys/golf_prefs.h"
#include "sys/jw/jw_error.h"
#include "sys/pending.h"
#include "sys/util/rand.h"
#include "ui/generic_control.h"

uint32_t gGameViewRedrawRequest = 0;
uint32_t gInsetRendered = 0;

// ---- the stand-in panels ----------------------------------------------------------------

// The present sets the value and draws the figure at once: that draw is
// the forced one, the only one while the value stays set.
namespace {
bool gInsetDrawForced = false;
}
void GameViewLink::SetGolferInset(int32_t value) {
  gInsetDrawForced = value != 0;
  if (gGolferInsetPanel) gGolferInsetPanel->SetValue(value);
}
void GameViewLink::DrawGolferInset(int32_t toFront) {
  const int32_t force = gInsetDrawForced ? 1 : 0;
  gInsetDrawForced = false;
  if (gGolferInsetPanel) gGolferInsetPanel->Draw(toFront, force);
}
void GameViewLink::ShowHoleInfo(int32_t shown) {
  if (gHoleInfoPanel) gHoleInfoPanel->SetShown(shown, shown ? 0 : 1);
}
// Drawn, and its pixels kept out of the grass and scene overlays.
void GameViewLink::DrawHoleInfo(int32_t toFront) {
  if (!gHoleInfoPanel) return;
  gHoleInfoPanel->Draw(toFront);
  gHoleInfoPanel->RestoreBackground(0);
}
void GameViewLink::SetHudBar(int32_t value) {
  if (gHudBar) gHudBar->SetValue(value);
}
void GameViewLink::DrawHudBar(int32_t toFront) {
  if (!gHudBar) return;
  // The frame may carry the bar as it was drawn over the view before, with
  // texts since changed: its strip and art go in afresh, then its pieces.
  gHudBar->RedrawBarIn(nullptr);
  // The meter stands over the view, not over the art: its erase puts the
  // view back under it, as the shot bar's draw does on a turn's frame. With
  // the shot bar hidden (the I key hides it) nothing else did, and the
  // art's panel under the meter showed round the mouse swing's dial.
  if (gHudBar->meter) gHudBar->meter->Erase(0);
  gHudBar->Draw(toFront);
}
void GameViewLink::SaveHudBarBackground() {
  if (gHudBar) gHudBar->SaveBackground(&gPageWorlds[gWorkPage], 0);
}
void GameViewLink::EraseShotClock(int32_t) { NotBuiltYet("ShotClock::Erase"); }
void GameViewLink::DrawShotClock(int32_t) { NotBuiltYet("ShotClock::Draw"); }
void GameViewLink::SetShotClockBackWindow(JW_GraphicsWorld *) { NotBuiltYet("ShotClock::SetBackWindow"); }
void GameViewLink::DrawChatPanel(int32_t) { NotBuiltYet("ChatPanel::Draw"); }
void GameViewLink::DrawGreenReader() {
  if (gGreenReader) gGreenReader->Draw(0);
}
void GameViewLink::TakeGreenReaderOff(JW_GraphicsWorld *page) {
  if (gGreenReader) gGreenGrid.TakePanelOffPage(page);
}
void GameViewLink::DrawHoleMap(int32_t) { NotBuiltYet("HoleMapImage::Draw"); }
void GameViewLink::MaskHoleMapPage() { NotBuiltYet("HoleMapImage::MaskPage"); }
void GameViewLink::MarkHoleMapValid() { NotBuiltYet("HoleMapImage::MarkValid"); }
void GameViewLink::PointHoleMapAtSecondView() { NotBuiltYet("HoleMapImage::SetView"); }
// The saved page comes back without the reader's marks in its mask layer.
void GameViewLink::TellGreenGrid() {
  if (gGreenReader) gGreenGrid.UnmaskPages();
}
void GameViewLink::RetargetShotAnim(int32_t) { NotBuiltYet("ShotViewAnim::Retarget"); }
void GameViewLink::FreezeShotAnim() { NotBuiltYet("ShotViewAnim::Freeze"); }
void GameViewLink::UnfreezeShotAnim() { NotBuiltYet("ShotViewAnim::Unfreeze"); }
void GameViewLink::RetargetFlagSprites(int32_t arg) {
  gFlagAnim.RetargetWindow(arg);
  gInsetFlagAnim.RetargetWindow(arg);
}
void GameViewLink::StartGrassOverlay(JW_GraphicsWorld *, JW_GraphicsWorld *) { NotBuiltYet("StartGrassOverlay"); }
void GameViewLink::SetGrassOverlayWriteBack(int32_t) { NotBuiltYet("SetGrassOverlayWriteBack"); }
void GameViewLink::ClearAimTargetDrawn() {
  if (gAimTargetControl) gAimTargetControl->drawn = 0;
}
void GameViewLink::ClearAimPathRedraw() { gAimPathPreview.ClearRedraw(); }
void GameViewLink::SwapRendererSavedRects() { NotBuiltYet("SwapRendererSavedRects"); }
int16_t GameViewLink::RenderView(ViewProjection *, const JW_Rect &, int32_t, int32_t) {
  NotBuiltYet("RenderView");
  return 0;
}
void GameViewLink::RotateRendererViewValues() { NotBuiltYet("RotateRendererViewValues"); }
void GameViewLink::AttachFlagSprite() { gFlagAnim.SetView(&gMainView); }
void GameViewLink::FlushPointerInput() { NotBuiltYet("FlushPointerInput"); }
void GameViewLink::RenderGameView() { NotBuiltYet("GameModeBase::RenderView"); }

ViewProjection gSavedMainView;

namespace {

GameViewLink gStandInPanels;
GameViewLink *gPanels = &gStandInPanels;

JW_GraphicsWorld &Page(int32_t index) { return gPageWorlds[index]; }

int16_t CopyWholeScreen(int32_t to, int32_t from) {
  return JW_CopyWorldRect(&Page(to), &gScreenRect, &Page(from), &gScreenRect);
}

void SwapWindows(int32_t a, int32_t b) { std::swap(Page(a).window, Page(b).window); }

}  // namespace

GameViewLink &ViewPanels() { return *gPanels; }
void SetGameViewLink(GameViewLink *link) { gPanels = link ? link : &gStandInPanels; }

// ---- presenting ---------------------------------------------------------------------------

int16_t GameView::Present() {
  if (!gCurrentPlayer) return 0;
  GameViewLink &panels = ViewPanels();
  const bool hadSavedPage = pageSaved != 0;
  if (hadSavedPage) RestoreSavedPage();

  const int16_t error = CopyWholeScreen(gSparePage, gBackgroundPage);
  if (!hadSavedPage) panels.MaskHoleMapPage();
  // The fresh 3-D frame goes over the background copy. Without one since the
  // last present, the page kept under the HUD is the frame: the drawing page
  // holds the HUD drawn over it then, and baking that again kept whatever had
  // gone since (the shot-type caption the I key hides, a dialog's remains).
  if (WINDOW *frame = Page(gWorkPage).window; !hadSavedPage && frame && frame->shape && Page(gSparePage).window) {
    // The green reader is drawn over the frame at the end of the present,
    // not kept in it.
    panels.TakeGreenReaderOff(&Page(gWorkPage));
    WINDOW_set(Page(gSparePage).window);
    SHAPE_blithome(frame->shape);
    WINDOW_unset();
  }

  if (error == 0) {
    std::swap(gWorkPage, gSparePage);
    gGameViewRedrawRequest = 0;
    panels.StartGrassOverlay(&Page(gWorkPage), &Page(gBackgroundPage));
    panels.RetargetShotAnim(1);

    panels.SetGolferInset(1);
    panels.DrawGolferInset(0);
    panels.ShowHoleInfo(1);
    panels.DrawHoleInfo(0);
    panels.DrawHoleMap(1);
    panels.SetHudBar(1);
    panels.DrawHudBar(0);
    panels.SaveHudBarBackground();
    panels.DrawShotClock(0);

    std::swap(gWorkPage, gSparePage);
    CopyWholeScreen(gWorkPage, gSparePage);
    SwapWindows(gWorkPage, gSparePage);
    pageSaved = 1;
    savedPageIndex = gBackgroundPage;
    panels.FreezeShotAnim();
    panels.SetGrassOverlayWriteBack(1);
    gBackgroundPage = gSparePage;
    gSparePage = savedPageIndex;
    // The frame kept now holds the clock with this second's digits: the
    // clock's next erase goes back to its plain face instead.
    panels.SetShotClockBackWindow(&Page(gBackgroundPage));
  }

  panels.DrawGreenReader();
  panels.RetargetFlagSprites(0);
  JW_AddDirtyRect(&gScreenRect);
  panels.ClearAimTargetDrawn();
  return error;
}

void GameView::RestoreSavedPage() {
  if (!pageSaved) return;
  GameViewLink &panels = ViewPanels();
  gSparePage = gBackgroundPage;
  panels.TellGreenGrid();
  SwapWindows(gWorkPage, gSparePage);
  gBackgroundPage = savedPageIndex;
  panels.MarkHoleMapValid();
  panels.SetGolferInset(0);
  panels.UnfreezeShotAnim();
  panels.ShowHoleInfo(0);
  panels.SetHudBar(0);
  panels.SetGrassOverlayWriteBack(0);
  panels.SetShotClockBackWindow(nullptr);
  pageSaved = 0;
  panels.RetargetFlagSprites(0);
}

void RestoreScreenRect(const JW_Rect *rect) {
  const JW_Rect &r = rect ? *rect : gScreenRect;
  JW_CopyWorldRect(&Page(gWorkPage), &r, &Page(gBackgroundPage), &r);
  JW_AddDirtyRect(&r);
}

int16_t SwapViewPages() {
  GameViewLink &panels = ViewPanels();
  std::swap(Page(gBackgroundPage).window, Page(gSparePage).window);
  std::swap(Page(gWorkPage).depthWindow, Page(gSparePage).depthWindow);
  const int16_t error = CopyWholeScreen(gWorkPage, gBackgroundPage);
  panels.SwapRendererSavedRects();
  panels.StartGrassOverlay(&Page(gWorkPage), &Page(gBackgroundPage));
  if (error == 0) {
    AnimListRetargetAll(0);
    panels.PointHoleMapAtSecondView();
    panels.RetargetFlagSprites(0);
    panels.MaskHoleMapPage();
  }
  panels.ClearAimPathRedraw();
  JW_AddDirtyRect(&gScreenRect);
  return error;
}

// ---- dialogs and the inset ----------------------------------------------------------------

void BlitSurfaceToPage(WINDOW *window, WINDOW *surface, const JW_Rect &rect) {
  if (!window || !surface || !surface->shape) return;
  WINDOW_set(window);
  WINDOW_setclip(0, 0, window->width, window->height);
  SHAPE_blit(surface->shape, rect.left, rect.top);
  WINDOW_unset();
}

void DrawViewSurface(GameView *view, const JW_Rect &rect) {
  if (!view || !view->surface) return;
  BlitSurfaceToPage(Page(gWorkPage).window, view->surface, rect);
  JW_CopyWorldRect(&Page(gBackgroundPage), &rect, &Page(gWorkPage), &rect);
}

void PrepareModalDialog(GameView *view) {
  if (gCurrentGame) gCurrentGame->GetCurrentPlayerObject();
  if (!view || gGolfPrefs.GetField32() == 0) return;
  if (ViewPanels().PictureInPictureOn() && gInsetRendered) {
    DrawViewSurface(view, view->insetRect);
    JW_AddDirtyRect(&view->insetRect);
  }
}

int16_t RenderInsetView(ViewProjection *view, const JW_Rect &rect) {
  const int16_t error = ViewPanels().RenderView(view, rect, 1, 136);
  const JW_Rect grown = GetShadowedRect(rect);
  JW_AddDirtyRect(&grown);
  return error;
}

int16_t RenderPictureInPicture(GameView *gameView, ViewProjection *view) {
  if (!gameView || !view) return 0;
  const JW_Rect &inset = gameView->insetRect;
  view->SetViewport(inset, nullptr, 0, view->fovMode);
  view->UpdateFromOffsets();
  const int16_t error = ViewPanels().RenderView(view, inset, 0, 0);
  gInsetRendered = 1;
  JW_CopyWorldRect(&Page(gBackgroundPage), &inset, &Page(gWorkPage), &inset);
  if (ViewPanels().PreRendering()) JW_CopyWorldRect(&Page(gSparePage), &inset, &Page(gWorkPage), &inset);
  JW_AddDirtyRect(&inset);
  return error;
}

void DrawFramedBox(const JW_Rect &rect, JW_GraphicsWorld *page, JW_GraphicsWorld *shadowPage, JW_Rect *out) {
  constexpr int32_t kFramedBoxMargin = 10;  // the shaded frame's width
  AnimListEraseAll();
  const JW_Rect outline{rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1};
  const JW_Rect frame{outline.left - kFramedBoxMargin, outline.top - kFramedBoxMargin, outline.right + kFramedBoxMargin,
                      outline.bottom + kFramedBoxMargin};
  if (page && page->window) {
    WINDOW_set(page->window);
    GRAPH_drawbox(outline.left, outline.top, outline.right - 1, outline.bottom - 1, 0);
    WINDOW_unset();
    // The frame's ten rings darkened twice around the outline: the shade
    // lies outside the rectangle given less twice its width at the top
    // left.
    const JW_Rect shaded{outline.left - 2 * kFramedBoxMargin, outline.top - 2 * kFramedBoxMargin, outline.right,
                         outline.bottom};
    DrawDoubleShadedFrame(&shaded, kFramedBoxMargin, nullptr, page);
  }
  if (shadowPage && shadowPage->window) {
    // The shadow: a strip right of the box and a strip under it.
    WINDOW_set(shadowPage->window);
    const JW_Rect shadow = GetShadowedRect(rect);
    GRAPH_fillrect(outline.right, rect.top + 10, shadow.right - outline.right, shadow.bottom - rect.top - 10,
                   0x7FFF);
    GRAPH_fillrect(rect.left + 10, outline.bottom, outline.right - rect.left - 10, shadow.bottom - outline.bottom,
                   0x7FFF);
    WINDOW_unset();
  }
  JW_AddDirtyRect(&outline);
  JW_AddDirtyRect(&frame);
  JW_Rect both;
  JW_UnionRect(&outline, &frame, &both);
  if (out) *out = both;
}

void RedrawHudOverlays(int32_t toFront) {
  GameViewLink &panels = ViewPanels();
  panels.DrawHoleInfo(toFront);
  panels.DrawGolferInset(toFront);
  panels.DrawHudBar(toFront);
  if (gWindPanel) gWindPanel->Paint(toFront);
  panels.EraseShotClock(toFront);
  panels.DrawShotClock(toFront);
  if (gCurrentGame && gCurrentGame->IsNetworkGame()) panels.DrawChatPanel(toFront);
}

// ---- camera placements -----------------------------------------------------------------------

namespace {

float Distance(const Vec3 &a, const Vec3 &b) {
  const Vec3 d = Vec3Subtract(a, b);
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// The eye over a ground point, at the view's eye height.
void PutEye(ViewProjection *view, const Vec3 &at) { view->PlaceEye(at.x, at.y, at.z); }

Vec3 Pin() {
  Vec3 pin;
  if (gCurrentGame) gCurrentGame->GetPinPosition(&pin);
  return pin;
}

constexpr uint8_t kGreenClass = 7;
constexpr int32_t kPuttingTurn = 4550;    // about 25 degrees
constexpr int32_t kQuarterTurn = 16384;

}  // namespace

void AimCameraAtTarget(ViewProjection *view, float x, float y, float z, int32_t) {
  if (!view) return;
  PutEye(view, {x, y, z});
  view->FaceToward(Pin());
  view->SetOffsets(0.0f, 0.0f);
}

void AimPlayerAtHoleTarget(ViewProjection *view) {
  GolfPlayer *player = gCurrentPlayer;
  if (!view || !player || !gCurrentGame) return;
  Vec3 first, second;
  gCurrentGame->GetTeePosition(player->record.tee, &first, &second);
  PutEye(view, first);
  view->FaceToward(second);
  player->PlaceBallAt(Distance(first, second), second);
  player->PlaceAimTarget(second);
}

void AimPlayerAtPin(ViewProjection *view) {
  GolfPlayer *player = gCurrentPlayer;
  if (!view || !player) return;
  const Vec3 pin = Pin();
  PutEye(view, player->record.position);
  view->FaceToward(pin);
  player->SelectClubForShot(Distance(player->record.position, pin),
                            static_cast<uint8_t>(player->record.ballAnim.ball.surfaceType << 4));
  player->ResetBall();
  player->PlaceAimTarget(pin);
}

void PlaceShotCamera(ViewProjection *view, float x, float y, float z) {
  GolfPlayer *player = gCurrentPlayer;
  if (!view || !player) return;
  GameViewLink &panels = ViewPanels();
  // The golfer is the view's reference point; the eye is placed from the
  // offsets behind it.
  const Vec3 &golfer = player->record.position;
  view->focusX = golfer.x;
  view->focusY = golfer.y;
  view->baseHeight = golfer.z;
  view->FaceToward({x, y, z});
  const bool special = panels.IsGolfer15Variant9(*player);
  if (!special && player->record.ballAnim.ball.surfaceType == kGreenClass && panels.TurnsPuttingView(*player)) {
    view->SetHeading(static_cast<int64_t>(view->heading) + kPuttingTurn);
    view->UpdateTransform();
  }
  if (special) {
    view->SetHeading(static_cast<int64_t>(view->heading) - kQuarterTurn);
    view->SetOffsets(panels.SpecialCameraOffset(), 0.0f);
    view->SetFieldOfView(view->focal * 1.5f, view->fovMode);
    view->UpdateFromOffsets();
    view->centerY = 0;
    view->centerYf = 0.0f;
    return;
  }
  const uint8_t b1 = RandomByte(), b2 = RandomByte();
  view->SetOffsets(-2.5f + 5.0f * static_cast<float>(b1) / 255.0f, -10.0f + 10.0f * static_cast<float>(b2) / 255.0f);
  view->UpdateFromOffsets();
  const uint8_t b3 = RandomByte();
  view->centerYf -= static_cast<float>((b3 * (gScreenHeight / 4)) / 256);
  view->centerY = static_cast<int32_t>(view->centerYf);
}

void SetUpShotView(int32_t mode) {
  GameViewLink &panels = ViewPanels();
  gMainView = gSavedMainView;
  gMainView.SetViewport(gScreenRect, nullptr, 0, gMainView.fovMode);
  if (mode == 0) mode = gGolfPrefs.GetFullCamera();
  const Vec3 aim = gShotAimPoint;
  if (mode == 1) {
    PlaceShotCamera(&gMainView, aim.x, aim.y, aim.z);
  } else if (mode == 2 && gCurrentPlayer) {
    Vec3 start = gCurrentPlayer->record.ballAnim.ball.position;
    // Halving the way each time: a few steps bring any start next to the
    // aim point.
    for (int step = 0; step < 24; ++step) {
      AimCameraAtTarget(&gMainView, start.x, start.y, start.z, 0);
      if (panels.WantsStepBack()) ViewMoveForward(&gMainView, -1.0f);
      ViewPixel pixel;
      gMainView.WorldToScreen(aim, pixel);
      if (pixel.x >= 0 && pixel.x < gScreenWidth && pixel.y >= 0 && pixel.y < gScreenHeight) break;
      start.x = (start.x + aim.x) * 0.5f;
      start.y = (start.y + aim.y) * 0.5f;
      start.z = TerrainHeightAt(start.x, start.y);
    }
  }
  int16_t error = 0;
  if (panels.PreRendering()) {
    error = panels.RenderView(&gMainView, gScreenRect, 0, 0);
    panels.RotateRendererViewValues();
    panels.AttachFlagSprite();
  }
  panels.DrawHoleMap(0);
  if (error != 0) JW_ReportError(static_cast<JW_Error>(error), false);
}

void RedrawGameViewNow() {
  ViewPanels().FlushPointerInput();
  ViewPanels().RenderGameView();
}
