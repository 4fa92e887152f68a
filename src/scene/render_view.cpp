/*
 * Draws pictures of the course into a page and copies the finished work page to the display.
 * RenderMainView prepares the main view and calls RenderView, which draws the scene and then the
 * water overlay, the terrain grid and the game's hook, each on top of what came before. Clipping
 * is narrowed to the picture for the scene and opened again before the overlays. PresentFullScreen
 * is a separate step, run once the work page is complete.
 */
#include "scene/render_view.h"

#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/shot_sequence.h"
#include "gfx/cora/window.h"
#include "gfx/jw/cursor.h"
#include "scene/detail_radius.h"
#include "scene/hardware/hw_frame.h"
#include "scene/scene_services.h"
#include "scene/view.h"
#include "sys/appstate.h"
#include "sys/pending.h"

JW_Rect gWaterOverlayRects[2] = {};
RenderViewParts gRenderViewParts = {};

namespace {

void ResetClip(WINDOW *w) {
  if (w) WINDOW_clip(w, 0, 0, w->width, w->height);
}

}  // namespace

int16_t RenderView(ViewProjection *view, JW_GraphicsWorld *pageWorld, JW_GraphicsWorld *backWorld, const JW_Rect *rect,
                   const uint8_t *flags8, const int32_t *mode, const uint32_t *options, int32_t water) {
  if (!IsAppActive() || view == nullptr || rect == nullptr) return 0;
  view->originX = rect->left;
  view->originY = rect->top;
  const uint32_t m = mode ? uint32_t(*mode) : 0, opts = options ? *options : 0;
  // Also decides the water overlay below: only the main view gets the value 2 that lets it run.
  const uint32_t skyMode = m == 0 ? 2 : 0;
  if (pageWorld && pageWorld->window) WINDOW_clip(pageWorld->window, rect->left, rect->top, rect->right, rect->bottom);
  if (backWorld && backWorld->depthWindow)
    WINDOW_clip(backWorld->depthWindow, rect->left, rect->top, rect->right, rect->bottom);
  const uint32_t flags = flags8 ? *flags8 : 0;
  if (gHardware3DMode)
    RenderSceneHardware(view, pageWorld, backWorld, *rect, flags, m, opts, skyMode);
  else if (gRenderViewParts.renderSoftware)
    gRenderViewParts.renderSoftware(view, pageWorld, backWorld, *rect, flags, m, opts, skyMode);
  else
    NotBuiltYet("RenderSceneSoftware");
  if (pageWorld) ResetClip(pageWorld->window);
  if (pageWorld && backWorld) ResetClip(backWorld->depthWindow);
  if (skyMode == 2 && pageWorld && backWorld) {
    // The hardware renderer needs the overlay only if it drew water this frame and there is no
    // fog; the software path needs just the caller's consent.
    const bool overlay =
        water != 0 && (!gHardware3DMode || (gHwScene.waterDrawn && gFogDensity == 0));
    if (overlay) {
      if (gRenderViewParts.waterOverlay)
        gRenderViewParts.waterOverlay(pageWorld, backWorld->depthWindow, skyMode);
      else
        NotBuiltYet("DrawWaterOverlay");
    } else {
      // Clears the remembered rectangles so that those of an earlier frame do not outlive the
      // overlay.
      gWaterOverlayRects[0] = gWaterOverlayRects[1] = JW_Rect{};
    }
  }
  if ((opts & 0x10) && backWorld && gCurrentPlayer) {
    // The grid the lie calls for: the putting grid's setting on the green,
    // the plain grid elsewhere when asked for, none on the tee.
    const int32_t gridMode = IsPuttingSurface();
    // Mode 0 still goes through while the putting arrow is up, because TerrainGridOverlay draws
    // the aim path whatever the grid mode.
    if (gridMode || (gCurrentPlayer->record.flags & kGolferPuttingArrow)) {
      if (gRenderViewParts.terrainGrid)
        gRenderViewParts.terrainGrid(view, pageWorld, backWorld, gridMode, int32_t(m), *rect);
      else
        NotBuiltYet("TerrainGridOverlay");
    }
  }
  if (backWorld == nullptr && !gAnimIn3DMode) return 0;
  const int32_t savedPage = gWorkPage;
  // The hook sees the spare page as the work page when the picture is not going to the current
  // one; the saved index must be put back, since other drawing relies on it.
  if (pageWorld != &gPageWorlds[gWorkPage]) gWorkPage = gSparePage;
  if (gCurrentGame) gCurrentGame->RenderHook(view, gAnimIn3DMode);
  gWorkPage = savedPage;
  if (pageWorld) JW_AddDirtyRect(rect);
  return 0;
}

int16_t PresentFullScreen() {
  JW_SetBusyCursor(0);
  JW_DrawCursor();
  const int16_t error =
      JW_CopyWorldRect(gCurrentDisplayWorld ? gCurrentDisplayWorld : &gDisplayWorld, &gScreenRect,
                       &gPageWorlds[gWorkPage], &gScreenRect);
  // The whole screen has just been copied, so the pending rectangles are no longer needed. This
  // and the cursor's removal happen even if the copy failed, and the copy's error is returned.
  JW_ResetDirtyRects();
  JW_EraseCursor();
  return error;
}

int16_t RenderMainView(bool useOffsets, bool detail) {
  ViewProjection &view = gMainView;
  view.SetViewport(gScreenRect, nullptr, useOffsets ? 0 : 1, 1);
  if (useOffsets)
    view.UpdateFromOffsets();
  else
    view.UpdateTransform();
  JW_GraphicsWorld *page = &gPageWorlds[gWorkPage];
  // The main view draws every object at its own detail.
  ClearSceneDetailRadius();
  const uint8_t flags = 0;
  const int32_t mode = 0;
  const uint32_t options = detail ? 16u : 0u;
  // One page serves as both picture and depth source, and being the work page it lets the hook run
  // without a page switch.
  return RenderView(&view, page, page, &gScreenRect, &flags, &mode, &options, 1);
}
