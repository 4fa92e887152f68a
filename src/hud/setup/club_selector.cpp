/*
 * Draws the club art pieces of the shot bar and turns clicks on them into a club step or into
 * opening and closing the club list. Place sets a piece's rectangle and acquires the shared
 * ClubArt, which the destructor releases. GetStateShape then picks the frame from focus, pointer
 * and mouse button through PieceState. An arrow click changes the club and refreshes the shot bar
 * and the aim, while the club button only toggles the list.
 */
#include "hud/setup/club_selector.h"

#include <algorithm>

#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "gfx/cora/blit.h"
#include "gfx/cora/window.h"
#include "gfx/jw/jw_graphics.h"
#include "hud/game_screen.h"
#include "hud/game_view.h"
#include "hud/hud_art.h"
#include "hud/hud_bar.h"
#include "hud/setup/shot_bar.h"
#include "sys/appstate.h"
#include "ui/dialog.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"

namespace {

GolfPlayer *Player() { return gCurrentPlayer; }
bool LocalHuman() { return Player() && (Player()->record.flags & kGolferSelected); }
bool TurnComplete() { return !gCurrentGame || gCurrentGame->IsLocalPlayersTurn(); }
bool ChatInputOpen() { return gMessagePanel && gMessagePanel->IsChatInputOpen(); }

// Numbers start at 1, so ClubHelp(9) reads gClubHelpText[8]. Out of range or without a text it
// gives an empty string, which SetHelp ignores, leaving the earlier help in place.
const char *ClubHelp(uint32_t n) { return n >= 1 && n <= 22 && gClubHelpText[n - 1] ? gClubHelpText[n - 1] : ""; }

// A text already set returns early, so GetStateShape can call this repeatedly without closing an
// open popup. The popup is hidden before its owner's text changes.
void SetHelp(HelpPopup *control, const char *text) {
  if (!text || !*text || control->helpText_ == text) return;
  if (PopupHelpOwner() == control) HidePopupHelp();
  control->helpText_ = text;
}

void ShowRect(const JW_Rect &rect, int32_t toFront) {
  if (toFront)
    JW_CopyWorldRect(gCurrentDisplayWorld, &rect, &gPageWorlds[gWorkPage], &rect);
  else
    JW_AddDirtyRect(&rect);
}

}  // namespace

uint32_t PieceState(bool focus, bool pointerIn, bool buttonDown) {
  if (!focus || !pointerIn) return 0;
  return buttonDown ? 2 : 1;
}

// ---- the art ------------------------------------------------------------------------------------

bool ClubArt::Acquire() {
  if (users_++ > 0) return true;
  ShapeFile *art = GetHudArtFile(kHudArtClubSlot);
  bool any = false;
  for (uint32_t n = 1; n < kClubArtShapes; ++n) {
    Brush &b = shapes_[n];
    BrushClear(&b);
    // A shape that fails to load or is not 8 bits deep is cleared alone; the others stay usable,
    // and one good shape is enough for true.
    if (art && art->GetFrameShape(n, &b, 0, 1) == 0 && BrushLock(&b) == 0 && b.image && SHAPE_depth(b.image) == 8) {
      any = true;
    } else {
      if (b.valid) BrushFree(&b);
      BrushClear(&b);
    }
  }
  return any;
}

void ClubArt::Release() {
  // The zero test keeps the unsigned count from wrapping. Only the last holder's release frees the
  // brushes.
  if (users_ == 0 || --users_ > 0) return;
  for (Brush &b : shapes_) {
    if (b.valid) BrushFree(&b);
    BrushClear(&b);
  }
}

SHAPE *ClubArt::Shape(uint32_t n) {
  return users_ > 0 && n >= 1 && n < kClubArtShapes && shapes_[n].valid ? shapes_[n].image : nullptr;
}

// ---- the arrows and boxes -----------------------------------------------------------------------

ClubSelector::ClubSelector(uint32_t kind) : GamePanel(kind) { anchorY_ = 8; }

ClubSelector::~ClubSelector() {
  if (artHeld) ClubArt::Release();
}

bool ClubSelector::IsUsable() {
  // Kinds outside 8-13, the group boxes among them, stop here, which also turns off their focus,
  // hit test and drawing.
  if (kind < 8 || kind > 13) return false;
  return ShotBar::IsEnabled() && (flags_ & kUiShown) && LocalHuman() && TurnComplete() && !gDialogOpen;
}

int32_t ClubSelector::HasFocus() { return IsUsable() ? GamePanel::HasFocus() : 0; }

int32_t ClubSelector::OnMouseDown(int32_t x, int32_t y, uint32_t buttons) {
  return GamePanel::OnMouseDown(x, y, buttons);
}

int32_t ClubSelector::OnMouseUp(int32_t x, int32_t y, uint32_t buttons) {
  return GamePanel::OnMouseUp(x, y, buttons);
}

// kind stays the base frame and the state is added to a copy: the longer arrow shows 8, 9 or 10,
// the shorter one 11, 12 or 13.
SHAPE *ClubSelector::GetStateShape(uint32_t pointerIn) {
  state = PieceState(GamePanel::HasFocus() != 0, pointerIn != 0, gMouseButtonDown != 0);
  uint32_t n = kind;
  if (kind == kLongerArrow || kind == kShorterArrow) n = kind + state;
  SHAPE *shape = ClubArt::Shape(n);
  if (shape && (kind == kLongerArrow || kind == kShorterArrow)) {
    // The arrows are drawn from their top-left corner.
    shape->setanchorx(0);
    shape->setanchory(0);
  }
  return shape;
}

// Also stores the result in pointerInside, which Draw uses to pick the frame. The taller reach is
// made on a copy, so the drawn rectangle does not move.
bool ClubSelector::PointInside(int32_t x, int32_t y) {
  bool inside = false;
  if (IsUsable()) {
    JW_Rect r = rect_;
    // The shorter-club arrow sits low in the strip: its reach is taller.
    if (kind == kShorterArrow) r.top -= 3, r.bottom += 3;
    inside = JW_PtInRect(x, y, &r);
  }
  pointerInside = inside ? 1 : 0;
  return inside;
}

void ClubSelector::Draw(int32_t toFront) {
  if (!ShotBar::IsEnabled() || !IsUsable()) return;
  SHAPE *shape = GetStateShape(pointerInside);
  if (!shape) return;
  // Erase runs before eraseMask is replaced, while the mask is still that of the previous draw.
  Erase(toFront);
  eraseMask = shape;
  WINDOW_set(gPageWorlds[gWorkPage].window);
  SHAPE_blend(shape, rect_.left, rect_.top);
  WINDOW_unset();
  ShowRect(rect_, toFront);
}

void ClubSelector::OnClick() {
  GolfPlayer *p = Player();
  if (!p || ChatInputOpen()) return;
  if (kind == kLongerArrow) {
    // Read before StepClub, which changes the club. Leaving the putter brings back the shot type
    // saved on the way down.
    const bool fromPutter = p->record.club == kShotBarPutter;
    StepClub(1);
    p->keepShotSetup = 1;
    if (fromPutter) p->record.SetShotType(gSavedShotType);
  } else if (kind == kShorterArrow) {
    // Saved before each step from a club other than the putter, so the latest shot type is at hand
    // if this step reaches the putter.
    if (p->record.club != kShotBarPutter) gSavedShotType = p->record.shotType;
    StepClub(0);
    p->keepShotSetup = 1;
  } else {
    return;
  }
  if (gShotBar) gShotBar->Refresh();
  RefreshAimIfPlayerTurn();
}

void ClubSelector::Place(int32_t &x, int32_t &y) {
  artHeld = ClubArt::Acquire();
  hudRight = gHudBar ? gHudBar->anchorX : gScreenWidth - 1;
  hudBottom = gHudBar ? gHudBar->anchorY : gScreenHeight - 1;
  const SHAPE *shape = ClubArt::Shape(kind);
  const int32_t w = shape ? shape->width() : 0, h = shape ? shape->height() : 0;
  if (kind == kLongerArrow || kind == kShorterArrow) {
    // Centres the arrow in a strip 5% of the screen height, one pixel below y. With height 600, h
    // 20 and y 500: (30 - 20) / 2 + 500 + 1 = 506.
    const int32_t top = static_cast<int32_t>(
        (static_cast<long double>(0.05f) * gScreenHeight - h) * 0.5L + y + 1.0L);
    // The shorter arrow is shifted by its own width, which leaves room for the longer one at x.
    const int32_t left = kind == kLongerArrow ? x : x + w;
    SetRect(left, top, left + w, top + h);
  } else {
    // The group boxes are never offered: they keep a place but take no part.
    SetRect(x, y, x, y);
  }
  extended = rect_;
  SetHelp(this, ClubHelp(kind + 1));
}

// ---- the club button ----------------------------------------------------------------------------

ClubButton::ClubButton() : GameButton(2) { anchorY_ = 8; }

ClubButton::~ClubButton() {
  if (artHeld) ClubArt::Release();
}

bool ClubButton::IsUsable() {
  return (flags_ & kUiShown) && gHudShown && gHudInputEnabled && LocalHuman() && TurnComplete();
}

// Here kind itself is rewritten as base plus state, 2-4 or, when latched, 5-7. OnClick depends on
// that value, and the help text follows it.
SHAPE *ClubButton::GetStateShape(uint32_t pointerIn) {
  const uint32_t s = PieceState(GamePanel::HasFocus() != 0, pointerIn != 0, gMouseButtonDown != 0);
  kind = (latched ? 5 : 2) + s;
  SetHelp(this, ClubHelp(kind + 1));
  return ClubArt::Shape(kind);
}

void ClubButton::OnClick() {
  if (kind >= 2 && kind <= 4) {
    // The chat input line is closed before the list opens, whereas the arrows ignore a click while
    // it is open.
    if (gMessagePanel && gMessagePanel->IsChatInputOpen()) gMessagePanel->CloseInputLine();
    ToggleClubList(true);
  } else if (kind >= 5 && kind <= 7) {
    ToggleClubList(false);
  }
}

// (x, y) is where the image's anchor point goes: with x 639, an image anchor of 50 and a width of
// 40, the button spans 589 to 629. Without the shape the rectangle is empty.
void ClubButton::Place(int32_t &x, int32_t &y) {
  artHeld = ClubArt::Acquire();
  const SHAPE *shape = ClubArt::Shape(2);
  const int32_t w = shape ? shape->width() : 0, h = shape ? shape->height() : 0;
  const int32_t ax = shape ? shape->anchorx() : 0, ay = shape ? shape->anchory() : 0;
  SetRect(x - ax, y - ay, x - ax + w, y - ay + h);
  anchorX = x;
  anchorY = y;
  SetHelp(this, ClubHelp(3));
}
