/*
 * Builds the safe and aggressive buttons from art frames, records which one is chosen and passes
 * the choice to AdviseCurrentPlayer. CreateAggrSafePair makes the panel, whose Init loads the
 * frames and gives both buttons to the bar; the panel owns the brushes and the buttons only borrow
 * their images. A mouse release arrives through OnMouseUp and a key through PressAggrSafe, and
 * both end in Choose, which stores the button's kind in gAggrSafeChoice. Draw reads that global
 * back, so a chosen button stays lit after the pointer has left it.
 */
#include "hud/setup/aggr_safe.h"

#include <new>

#include "audio/sound_object.h"
#include "game/computer/plan_status_display.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "gfx/cora/blit.h"
#include "gfx/cora/window.h"
#include "gfx/jw/cursor.h"
#include "gfx/jw/jw_graphics.h"
#include "gfx/shapes/shape_convert.h"
#include "hud/game_screen.h"
#include "hud/game_view.h"
#include "hud/hud_art.h"
#include "hud/hud_bar.h"
#include "hud/setup/shot_bar.h"
#include "sys/appstate.h"
#include "sys/golf_prefs.h"
#include "ui/game_text.h"

AggrSafePanel *gAggrSafePanel = nullptr;
int32_t gAggrSafeChoice = 0;

namespace {

GolfPlayer *Player() { return gCurrentPlayer; }
bool LocalHuman() { return Player() && (Player()->record.flags & kGolferSelected); }
bool TurnComplete() { return !gCurrentGame || gCurrentGame->IsLocalPlayersTurn(); }
bool CalibrationUp() { return GameParts().calibrationUp && GameParts().calibrationUp(); }
bool PlayersTurn() { return LocalHuman() && TurnComplete(); }

// With toFront the rectangle is copied from the work page to the display world at once; otherwise
// it is only marked dirty.
void ShowRect(const JW_Rect &rect, int32_t toFront) {
  if (toFront)
    JW_CopyWorldRect(gCurrentDisplayWorld, &rect, &gPageWorlds[gWorkPage], &rect);
  else
    JW_AddDirtyRect(&rect);
}

uint16_t PlayerIndex() {
  return gCurrentGame && Player() ? gCurrentGame->IndexOfPlayer(Player()) : 0;
}

}  // namespace

// ---- the panel ----------------------------------------------------------------------------------

AggrSafePanel::AggrSafePanel() {
  for (Brush &b : frames) BrushClear(&b);
  // It holds no controls of its own: no key may move a focus in it.
  SetKeyNavigation(0);
}

// Panel and buttons can go in either order: clearing b->panel here keeps a later ~AggrSafeButton
// from writing into a freed panel, and that destructor nulls the panel's pointer when the button
// goes first.
AggrSafePanel::~AggrSafePanel() {
  // The buttons belong to the HUD bar's list; they must not draw from art
  // that goes now.
  for (AggrSafeButton *b : {safeButton, aggressiveButton})
    if (b) b->panel = nullptr, b->normalShape = b->litShape = nullptr;
  for (Brush &b : frames)
    if (b.valid) BrushFree(&b);
  if (gAggrSafePanel == this) gAggrSafePanel = nullptr;
}

void AggrSafePanel::Init(UiScreen *bar) {
  InitChildren(2);
  ShapeFile *art = GetHudArtFile(kHudArtAggrSafeSlot);
  if (!art) return;
  for (uint32_t f = 1; f <= 5; ++f) {
    Brush &b = frames[f];
    // A frame is kept only if it loads, locks and is 8 bits deep. One that fails is freed and
    // cleared, so the check after the loop finds it missing.
    if (art->GetFrameShape(f, &b, 0, 1) == 0 && BrushLock(&b) == 0 && b.image && SHAPE_depth(b.image) == 8) continue;
    if (b.valid) BrushFree(&b);
    BrushClear(&b);
  }
  // Frames 2 and 3 are the safe button's normal and lit images, 4 and 5 the aggressive one's. If
  // one of these is missing neither button is made; frame 1 is not required.
  for (uint32_t f = 2; f <= 5; ++f)
    if (!frames[f].valid) return;
  const char *help[2] = {gBallSafeAggrHelpText[0], gBallSafeAggrHelpText[1]};
  safeButton = new (std::nothrow) AggrSafeButton(this, frames[2].image, frames[3].image, kAggrSafeSafe);
  aggressiveButton = new (std::nothrow) AggrSafeButton(this, frames[4].image, frames[5].image, kAggrSafeAggressive);
  int k = 0;
  for (AggrSafeButton *b : {safeButton, aggressiveButton}) {
    // k advances before the null test, so the aggressive button still gets its own text when the
    // safe one could not be allocated.
    const char *text = help[k++];
    if (!b) continue;
    if (PopupHelpOwner() == b) HidePopupHelp();
    b->helpText_ = text;
    b->helpStyle_ |= kHelpStatusLine;
    if (bar) bar->AddControl(b);
  }
}

// ---- the buttons --------------------------------------------------------------------------------

AggrSafeButton::AggrSafeButton(AggrSafePanel *panel, SHAPE *normal, SHAPE *lit, uint32_t kind)
    : UiControl(kUiEnabled | kUiShown, 0, 3, 0, nullptr),
      HelpPopup(1),
      panel(panel),
      kind(kind),
      normalShape(normal),
      litShape(lit) {
  if (normal) PlaceRect(normal);
}

AggrSafeButton::~AggrSafeButton() {
  if (PopupHelpOwner() == this) HidePopupHelp();
  if (panel) {
    if (panel->safeButton == this) panel->safeButton = nullptr;
    if (panel->aggressiveButton == this) panel->aggressiveButton = nullptr;
  }
}

// Puts the image's anchor point on the HUD anchor. With ax 639, an image anchor of 100 and a width
// of 40, left is 539 and right is 579.
void AggrSafeButton::PlaceRect(const SHAPE *image) {
  const int32_t ax = gHudBar ? gHudBar->anchorX : gScreenWidth - 1;
  const int32_t ay = gHudBar ? gHudBar->anchorY : gScreenHeight - 1;
  const int32_t left = ax - image->anchorx(), top = ay - image->anchory();
  SetRect(left, top, left + image->width(), top + image->height());
}

// Whose turn it is is not tested here: Draw, OnMouseUp, Update and PressAggrSafe each add
// PlayersTurn(). While gClubList is set the buttons are refused.
bool AggrSafeButton::IsUsable() {
  const GolfPlayer *p = Player();
  if (!(flags_ & kUiShown) || !gHudShown || !p || p->record.courseManagement == 0 || !normalShape) return false;
  if (gCurrentGame) {
    if (gCurrentGame->GetGameMode(0) == 11) return false;
    if (gCurrentGame->IsNetworkGame() && (gGolfState == kGolfTurnSync || gGolfState == kGolfStandingsClosed))
      return false;
  }
  return gClubList == nullptr;
}

bool AggrSafeButton::PointOnShape(int32_t x, int32_t y) {
  return normalShape && JW_PtInRect(x, y, &rect_) && ShapePixelOpaque(normalShape, x - rect_.left, y - rect_.top);
}

bool AggrSafeButton::IsSelected() const { return gAggrSafeChoice == static_cast<int32_t>(kind); }

void AggrSafeButton::Draw(int32_t toFront) {
  if (!IsUsable() || !PlayersTurn()) return;
  SHAPE *image = IsSelected() || lit ? litShape : normalShape;
  if (!image) return;
  // The rectangle is set again at each draw because it depends on the chosen image's own size and
  // anchor.
  PlaceRect(image);
  WINDOW_set(gPageWorlds[gWorkPage].window);
  SHAPE_blend(image, rect_.left, rect_.top);
  WINDOW_unset();
  ShowRect(rect_, toFront);
}

// A release counts only with the focus held and the pointer on an opaque pixel. Released
// elsewhere, the button gives up its focus and nothing is chosen.
int32_t AggrSafeButton::OnMouseUp(int32_t x, int32_t y, uint32_t) {
  if (!IsUsable() || !PlayersTurn() || CalibrationUp()) return 0;
  int32_t answer = 0;
  if (HasFocus() && PointOnShape(x, y)) {
    Choose();
    answer = 1;
  } else {
    SetFocus(0);
  }
  HidePopupHelp();
  return answer;
}

int32_t AggrSafeButton::Update() {
  if (!IsUsable() || !PlayersTurn() || CalibrationUp()) return 1;
  int16_t px = 0, py = 0;
  JW_GetMousePos(&px, &py);
  // lit only follows the pointer; the lasting choice is in gAggrSafeChoice. Redrawing only on a
  // change avoids a blit at each update.
  const uint32_t now = PointOnShape(px, py) ? 1 : 0;
  if (now != lit) {
    lit = now;
    Draw(1);
  }
  ShowPopupHelp(&rect_, HasFocus());
  return 1;
}

void AggrSafeButton::Choose() {
  gAggrSafeChoice = static_cast<int32_t>(kind);
  // The portrait and sound use mode, the advice uses kind: safe is kind 2 and mode 1, aggressive
  // is kind 4 and mode 2.
  const int32_t mode = kind == kAggrSafeSafe ? 1 : kind == kAggrSafeAggressive ? 2 : 0;
  if (gGolfPrefs.GetGameSounds() && gGolfPrefs.GetMenuSounds())
    if (SoundObject *s = GetMenuSound(mode == 0 ? 0 : 1)) s->Play();
  const GolfPlayer *p = Player();
  if (p && p->record.golferIndex == 15 && PlayersTurn()) {
    if (gShotSetupSeams.setPortrait) gShotSetupSeams.setPortrait(PlayerIndex(), mode);
    if (gShotSetupSeams.redrawPortrait) gShotSetupSeams.redrawPortrait();
  }
  AdviseCurrentPlayer(static_cast<int32_t>(kind));
  JW_WaitForClick();
  // Both buttons show the new choice.
  if (gAggrSafePanel)
    for (AggrSafeButton *b : {gAggrSafePanel->safeButton, gAggrSafePanel->aggressiveButton})
      if (b) b->Draw(0);
}

// Returns before the portrait calls when nothing is chosen, so callers may reset freely. The
// buttons are not redrawn here; their next Draw picks the image by the cleared choice.
void ResetAggrSafeChoice() {
  if (!Player() || gAggrSafeChoice == 0) return;
  gAggrSafeChoice = 0;
  if (gShotSetupSeams.setPortrait) gShotSetupSeams.setPortrait(PlayerIndex(), 0);
  if (gShotSetupSeams.redrawPortrait) gShotSetupSeams.redrawPortrait();
}

// Applies the same gates as a mouse release, without the focus and pointer tests. False means that
// nothing was pressed.
bool PressAggrSafe(int32_t aggressive) {
  AggrSafePanel *panel = gAggrSafePanel;
  AggrSafeButton *b = !panel ? nullptr : aggressive ? panel->aggressiveButton : panel->safeButton;
  if (!b || !b->IsUsable() || !PlayersTurn() || CalibrationUp()) return false;
  b->Choose();
  return true;
}

void CreateAggrSafePair(UiScreen *bar) {
  auto *panel = new (std::nothrow) AggrSafePanel;
  if (!panel) return;
  // Without a bar, the delete below sets this global back to null through the destructor.
  gAggrSafePanel = panel;
  panel->Init(bar);
  // The bar releases the panel (and its art) with its other children.
  if (bar)
    bar->AddControl(panel);
  else
    delete panel;
}
