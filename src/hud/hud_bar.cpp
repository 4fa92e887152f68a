/*
 * Builds and draws the bottom bar of the in-game screen and routes input to the controls on it.
 * Build fixes the geometry from the screen size, takes the art and makes the pieces through the
 * GameParts hooks, a missing hook leaving its piece null. Drawing goes to the work page, with the
 * background page as the source of clean pixels for erasing. Mouse and key input is tried on the
 * children before the bar claims it, apart from two keys. Mask layers are kept per page window,
 * outside the bar object, so they outlive it until FreeHudPageMasks.
 */
#include "hud/hud_bar.h"

#include <algorithm>
#include <utility>

#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "gfx/cora/blit.h"
#include "gfx/cora/window.h"
#include "gfx/jw/cursor.h"
#include "hud/game_screen.h"
#include "hud/hud_art.h"
#include "hud/wind_panel.h"
#include "sys/appstate.h"
#include "sys/trace_stage.h"
#include "ui/generic_control.h"

HudBar *gHudBar = nullptr;

namespace {

// Searched linearly by window. A null page shares the entry whose key is null.
std::vector<std::pair<const WINDOW *, PageMask>> gMasks;

int32_t Mode() { return std::clamp<int32_t>(gDisplayModeIndex, 0, 4); }

// The wind panel places itself from the bar's anchor; its other services
// stay the panel's own.
void BarReferencePoint(int32_t *x, int32_t *y) {
  *x = gHudBar ? gHudBar->anchorX : gScreenWidth - 1;
  *y = gHudBar ? gHudBar->anchorY : gScreenHeight - 1;
}
int32_t CalibrationUp() { return GameParts().calibrationUp ? GameParts().calibrationUp() : 0; }
// A dialog over the round holds the wind where it stood.
int32_t DialogOverRound() { return gCurrentGame && gCurrentGame->modalDialog != 0 ? 1 : 0; }

WindPanelServices BarWindServices() {
  WindPanelServices s = WindPanelStandIns();
  s.hudReferencePoint = BarReferencePoint;
  s.calibrationActive = CalibrationUp;
  s.modalActive = DialogOverRound;
  return s;
}

// A nonzero toFront copies the work page to the display at once; otherwise the rectangle is only
// queued as dirty.
void ShowRect(const JW_Rect &rect, int32_t toFront) {
  if (toFront)
    JW_CopyWorldRect(gCurrentDisplayWorld, &rect, &gPageWorlds[gWorkPage], &rect);
  else
    JW_AddDirtyRect(&rect);
}

bool Inside(const UiControl *c, int32_t x, int32_t y) { return c && JW_PtInRect(x, y, &c->rect_); }

}  // namespace

// The reference points into gMasks, so a later call that adds another window's layer can move the
// vector and leave it dangling. Fetch it again rather than keeping it.
PageMask &HudPageMask(const JW_GraphicsWorld *page) {
  const WINDOW *key = page ? page->window : nullptr;
  auto it = std::find_if(gMasks.begin(), gMasks.end(), [&](const auto &m) { return m.first == key; });
  if (it == gMasks.end()) {
    gMasks.push_back({key, PageMask{}});
    it = gMasks.end() - 1;
  }
  PageMask &m = it->second;
  // A new layer is 0 by 0, so this also does the first allocation. A change of screen size
  // discards the old contents, as its row length no longer fits.
  if (m.width != gScreenWidth || m.height != gScreenHeight) {
    m.width = gScreenWidth;
    m.height = gScreenHeight;
    const size_t n = static_cast<size_t>(std::max(0, m.width)) * static_cast<size_t>(std::max(0, m.height));
    m.art.assign(n, 255);
    m.cells.assign(n, 0);
  }
  return m;
}

// Swapping with an empty vector gives back the storage, which clear() need not do.
void FreeHudPageMasks() { std::vector<std::pair<const WINDOW *, PageMask>>().swap(gMasks); }

int32_t HudStripTop(int32_t screenHeight) {
  // For a height of 768, 38.4 truncates to 38 and the strip starts at row 730.
  return screenHeight - static_cast<int32_t>(static_cast<long double>(0.05f) * screenHeight);
}

HudBar::HudBar() {
  const int32_t off = 0;
  SetKeyNavigation(off);
  BrushClear(&barArt);
}

// The global is cleared only when it still points here, so destroying an old bar does not lose its
// replacement.
HudBar::~HudBar() {
  if (artLocked) BrushFree(&barArt);
  artLocked = 0;
  if (gHudBar == this) gHudBar = nullptr;
  gWindPanel = nullptr;
  SetWindPanelServices(nullptr);
}

// Null is accepted because a factory may fail; the stored pointer then stays null, which is why
// later uses test it.
void HudBar::AddPiece(UiControl *piece) {
  if (piece) AddChild(piece);
}

// Only a failed InitChildren returns 2. Without usable bar art the build goes on with artLocked 0
// and an empty artRect, and the bar shows just its strip and pieces.
int16_t HudBar::Build() {
  anchorX = gScreenWidth - 1;
  anchorY = gScreenHeight - 1;
  if (InitChildren(12) != 0) return 2;

  HudBarArtOrigin(gScreenWidth, gScreenHeight, Mode(), &artRect.left, &artRect.top);
  artRect.right = artRect.left;
  artRect.bottom = artRect.top;
  // The checks run left to right, each relying on the one before. The depth must be 8 because the
  // mask and redraw code read the image as one byte per pixel.
  if (ShapeFile *art = GetHudArtFile(kHudArtBarSlot);
      art && art->GetFrameShape(2, &barArt, 0, 1) == 0 && BrushLock(&barArt) == 0 && barArt.image &&
      SHAPE_depth(barArt.image) == 8) {
    // artLocked is the single sign that barArt.image may be used; the destructor also frees the
    // brush by it.
    artLocked = 1;
    artRect.right = artRect.left + barArt.width;
    artRect.bottom = artRect.top + barArt.height;
    // Drawn on the anchor, the art's top-left lands on the bar's corner.
    barArt.anchorX = anchorX - artRect.left;
    barArt.anchorY = anchorY - artRect.top;
    barArt.image->setanchorx(barArt.anchorX);
    barArt.image->setanchory(barArt.anchorY);
  } else {
    BrushFree(&barArt);
    BrushClear(&barArt);
  }

  stripRect = {0, HudStripTop(gScreenHeight), gScreenWidth, gScreenHeight};
  SetRect(stripRect.left, stripRect.top, stripRect.right, stripRect.bottom);

  const GameScreenParts &parts = GameParts();
  if (parts.swingMeter) meter = parts.swingMeter(this);
  if (parts.shotBar) AddPiece(shotBar = parts.shotBar(this));
  if (parts.iconButton) {
    // Without a current game the mode counts as 0, so the kind 7 button is made. Modes 1 and 11
    // leave it out.
    const uint16_t mode = gCurrentGame ? gCurrentGame->GetGameMode(0) : 0;
    for (int32_t kind : {1, 4, 7})
      if (kind != 7 || (mode != 1 && mode != 11)) AddPiece(parts.iconButton(this, kind));
  }
  if (parts.rangeLieMenu) AddPiece(rangeLieMenu = parts.rangeLieMenu(this));
  if (parts.settingsMenu) AddPiece(settingsMenu = parts.settingsMenu(this));
  if (parts.lieInfo) AddPiece(lieInfo = parts.lieInfo(this));
  if (parts.distanceInfo) AddPiece(distanceInfo = parts.distanceInfo(this));

  // Static, so the pointer given to SetWindPanelServices stays valid after Build returns. It must
  // be set before CreateWindPanel, since the panel places itself through these services. If
  // gHudBar is still null then, BarReferencePoint falls back to the same screen corner as the
  // anchor.
  static WindPanelServices windServices;
  windServices = BarWindServices();
  SetWindPanelServices(&windServices);
  CreateWindPanel();
  if (gWindPanel) AddChild(gWindPanel);
  return 0;
}

bool HudBar::Showing() const { return (flags_ & kUiShown) && gHudOverlayFlag == 1; }

// While value_ is nonzero the bar is already part of the background page, so erasing and blending
// it again is skipped. The children are drawn either way.
void HudBar::Draw(int32_t toFront) {
  if (!Showing()) return;
  if (value_ == 0) {
    Erase(toFront);
    DrawBar(toFront);
  }
  ControlPanel::Draw(toFront);
}

void HudBar::DrawBar(int32_t toFront) {
  JW_GraphicsWorld *page = &gPageWorlds[gWorkPage];
  if (artLocked) {
    WINDOW_set(page->window);
    SHAPE_blendcentered(barArt.image, anchorX, anchorY);
    WINDOW_unset();
    int32_t left = 0;
    // The top is worked out afresh because the cut below changes artRect.top; without this, each
    // draw would cut off another 40 percent. For art 100 rows tall, the shown rectangle loses its
    // upper 40 rows. The left edge does not change, so it goes to a throwaway variable.
    HudBarArtOrigin(gScreenWidth, gScreenHeight, Mode(), &left, &artRect.top);
    // Without the wind panel the upper part of the art shows nothing new.
    if (!IsWindPanelShown())
      artRect.top += static_cast<int32_t>(static_cast<long double>(artRect.bottom - artRect.top) * 0.4L);
    ShowRect(artRect, toFront);
    static bool traced = false;
    if (!traced) TraceStage("hud bar"), traced = true;
  }
  // Shading comes after the art, so it also falls on the art's pixels inside the strip.
  // RedrawBarIn keeps the same order.
  DrawShadedFrame(&stripRect, 0, 1, page, nullptr);
}

// Works in three steps: put back clean background pixels, blend the art, then shade the strip.
// Blending and shading both build on what is already on the page, so each must touch only pixels
// that were just restored.
void HudBar::RedrawBarIn(const JW_Rect *area) {
  if (!Showing()) return;
  const JW_Rect whole{0, 0, gScreenWidth, gScreenHeight};
  JW_Rect within;
  // Clipping to the screen comes first, so an area partly outside it is trimmed and one wholly
  // outside ends the call.
  JW_IntersectRect(area ? area : &whole, &whole, &within);
  if (within.right <= within.left || within.bottom <= within.top) return;
  JW_GraphicsWorld *page = &gPageWorlds[gWorkPage];
  JW_GraphicsWorld *view = &gPageWorlds[gBackgroundPage];
  JW_Rect inStrip;
  JW_IntersectRect(&stripRect, &within, &inStrip);
  const bool strip = inStrip.right > inStrip.left && inStrip.bottom > inStrip.top;
  if (strip) JW_CopyWorldRect(page, &inStrip, view, &inStrip);
  JW_Rect art{}, inArt{};
  if (artLocked) {
    // The full art rectangle is rebuilt here because artRect may hold the lowered top left by
    // DrawBar.
    HudBarArtOrigin(gScreenWidth, gScreenHeight, Mode(), &art.left, &art.top);
    art.right = art.left + barArt.width;
    art.bottom = art.top + barArt.height;
    JW_IntersectRect(&art, &within, &inArt);
  }
  if (inArt.right > inArt.left && inArt.bottom > inArt.top) {
    // Only the art's own pixels come back: the golfer, the ball and the aim
    // drawn through its clear parts stay.
    int32_t w = 0, h = 0, vw = 0, vh = 0;
    auto *to = reinterpret_cast<uint16_t *>(JW_LockWorldPixels(page, &w, &h));
    auto *from = reinterpret_cast<const uint16_t *>(JW_LockWorldPixels(view, &vw, &vh));
    const SHAPE *shape = barArt.image;
    // Both pages must have the same size, since one index addresses both. Otherwise the pixel copy
    // is skipped, though the blend below still runs.
    if (to && from && w == vw && h == vh && shape && SHAPE_depth(shape) == 8) {
      const int32_t rowBytes = SHAPE_rowbytes(shape);
      const uint8_t *bits = shape->data();
      for (int32_t y = std::max(inArt.top, 0); y < std::min(inArt.bottom, h); ++y)
        for (int32_t x = std::max(inArt.left, 0); x < std::min(inArt.right, w); ++x) {
          // The art is indexed from its own corner: screen row art.top + 2 reads the third row of
          // the image. A value of 255 is clear.
          if (bits[static_cast<size_t>(y - art.top) * rowBytes + (x - art.left)] == 255) continue;
          const size_t at = static_cast<size_t>(y) * w + x;
          to[at] = from[at];
        }
    }
    JW_UnlockWorldPixels(view);
    JW_UnlockWorldPixels(page);
    if (page->window) {
      // The clip confines the blend to the part just restored; outside it the art would be blended
      // over itself. It must be lifted again, as the window is shared with other drawing.
      WINDOW_clip(page->window, inArt.left, inArt.top, inArt.right, inArt.bottom);
      WINDOW_set(page->window);
      SHAPE_blendcentered(barArt.image, anchorX, anchorY);
      WINDOW_unset();
      WINDOW_unclip(page->window);
    }
    JW_AddDirtyRect(&inArt);
  }
  if (strip) {
    // Only the part copied afresh is shaded, or its neighbours would darken with each partial
    // redraw.
    DrawShadedFrame(&inStrip, 0, 1, page, nullptr);
    JW_AddDirtyRect(&inStrip);
  }
}

// Copies the background page back over the strip and the art, after the meter has erased itself.
// An empty rectangle, as artRect is without art, is passed over.
void HudBar::Erase(int32_t toFront) {
  if (!Showing()) return;
  if (meter) meter->Erase(toFront);
  for (const JW_Rect *r : {&stripRect, &artRect}) {
    if (r->right <= r->left || r->bottom <= r->top) continue;
    JW_CopyWorldRect(&gPageWorlds[gWorkPage], r, &gPageWorlds[gBackgroundPage], r);
    ShowRect(*r, toFront);
  }
}

// Returns 1 once a child or the bar has taken the move; the hand cursor is set only for the bar's
// own area.
int32_t HudBar::OnMouseMove(int32_t x, int32_t y, uint32_t buttons) {
  if (ControlPanel::OnMouseMove(x, y, buttons)) return 1;
  if (!PointOnBar(x, y)) return 0;
  JW_SetHandCursor();
  return 1;
}

int32_t HudBar::OnMouseDown(int32_t x, int32_t y, uint32_t buttons) {
  if (ControlPanel::OnMouseDown(x, y, buttons)) return 1;
  // A press on the strip outside every child is the bar's.
  return PointOnBar(x, y) ? 1 : 0;
}

// Enter and Space are handled before the children see them. Enter with the settings list open goes
// to the range and lie menu if that is shown and focused, else to the list, and counts as used
// even when the hook is missing.
int32_t HudBar::OnKeyDown(uint32_t key) {
  const GameScreenParts &parts = GameParts();
  const bool listOpen = settingsMenu && parts.settingsListOpen && parts.settingsListOpen(settingsMenu);
  if (key == 13 && listOpen) {
    if (rangeLieMenu && (rangeLieMenu->Flags() & kUiShown) && rangeLieMenu->HasFocus()) {
      if (parts.fireRangeLieMenu) parts.fireRangeLieMenu(rangeLieMenu);
    } else if (parts.fireSettingsList) {
      parts.fireSettingsList(settingsMenu);
    }
    return 1;
  }
  // Space reaches the meter only while the settings list is closed, so it cannot start a swing
  // behind an open list.
  if (key == 32 && meter && (meter->Flags() & kUiEnabled) && (meter->Flags() & kUiShown) && gHudShown &&
      settingsMenu && !listOpen) {
    if (parts.meterKey) parts.meterKey(meter, 32);
    return 1;
  }
  return ControlPanel::OnKeyDown(key);
}

// No player, an unselected golfer or another player's turn gives false before any position is
// tested. The meter counts even during calibration, the strip does not.
bool HudBar::PointOnBar(int32_t x, int32_t y) {
  const GolfPlayer *player = gCurrentPlayer;
  const bool localTurn = player && (player->record.flags & kGolferSelected) &&
                         (!gCurrentGame || gCurrentGame->IsLocalPlayersTurn());
  if (!localTurn) return false;
  if (Inside(meter, x, y)) return true;
  return !CalibrationUp() && JW_PtInRect(x, y, &stripRect);
}

// The position comes from HudBarArtOrigin, not artRect, so the mask gets the whole art even when
// DrawBar showed only its lower part.
void HudBar::BlitArtToMask(PageMask &mask, int32_t mode) {
  if (!artLocked) return;
  int32_t left = 0, top = 0;
  HudBarArtOrigin(gScreenWidth, gScreenHeight, Mode(), &left, &top);
  JW_BlitClipped8(barArt.image->data(), static_cast<int16_t>(barArt.width), static_cast<int16_t>(barArt.height),
                  static_cast<int16_t>(left), static_cast<int16_t>(top), mask.art.data(),
                  static_cast<int16_t>(mask.width), static_cast<int16_t>(mask.height), mode);
}

// Writes with mode 0, so art values of 0 are stored too, whereas RestoreBackground uses mode 1 and
// leaves the mask unchanged there.
void HudBar::SaveBackground(JW_GraphicsWorld *page, int32_t flag) {
  if (!Showing()) return;
  PageMask &mask = HudPageMask(page);
  BlitArtToMask(mask, 0);
  const GameScreenParts &parts = GameParts();
  if (meter && parts.meterFaceMask) parts.meterFaceMask(meter, page, flag);
  if (shotBar && parts.clubArtMask) parts.clubArtMask(shotBar, page, flag);
}

void HudBar::RestoreBackground() {
  if (!Showing()) return;
  PageMask &mask = HudPageMask(&gPageWorlds[gWorkPage]);
  BlitArtToMask(mask, 1);
  JW_Rect cells;
  const JW_Rect whole{0, 0, mask.width, mask.height};
  // Clipped to the mask's own size, because marking cells outside it would write past the end of
  // the vector.
  JW_IntersectRect(&stripRect, &whole, &cells);
  if (cells.right > cells.left && cells.bottom > cells.top) JW_MarkRectCells(mask.cells.data(), &cells, mask.width, 1);
  const GameScreenParts &parts = GameParts();
  if (meter && parts.meterFaceMask) parts.meterFaceMask(meter, nullptr, 0);
  if (shotBar && parts.clubArtMask) parts.clubArtMask(shotBar, nullptr, 0);
}
