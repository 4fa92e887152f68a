#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "gfx/cora/blit.h"
#include "gfx/cora/window.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/jw_graphics.h"
#include "hud/game_view.h"
#include "hud/hud_art.h"
#include "hud/hud_bar.h"
#include "hud/info/info_panels.h"
#include "hud/settings_menu.h"
#include "hud/setup/club_selector.h"
#include "hud/setup/shot_bar.h"
#include "hud/shot/swing_meter.h"
#include "scene/hole_render_data.h"
#include "scene/software/sw_lists.h"
#include "scene/software/sw_raster.h"
#include "sys/appstate.h"

DistanceInfo *gDistanceInfo = nullptr;
LieInfo *gLieInfo = nullptr;

namespace {

constexpr int32_t kRefWidth[5] = {640, 800, 1024, 1280, 1600};
constexpr int32_t kRefHeight[5] = {480, 600, 768, 1024, 1200};
constexpr uint32_t kPanelText = 0xFFFFFC17u, kShadow = 0xFF000000u, kEdge = 0xFF303030u;

int32_t Mode() { return std::clamp(gDisplayModeIndex, 0, 4); }
int32_t Trunc(long double v) { return static_cast<int32_t>(v); }

void ShowRect(const JW_Rect &rect, int32_t toFront) {
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  if (toFront)
    JW_CopyWorldRect(gCurrentDisplayWorld, &rect, &gPageWorlds[gWorkPage], &rect);
  else
    JW_AddDirtyRect(&rect);
}

void RestoreRect(const JW_Rect &rect, int32_t toFront) {
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  JW_CopyWorldRect(&gPageWorlds[gWorkPage], &rect, &gPageWorlds[gBackgroundPage], &rect);
  ShowRect(rect, toFront);
}

// Frames first..last of a HUD art file into brushes, locked for the panel's
// life; a frame that is not there stays empty.
void LockFrames(int slot, Brush *frames, uint32_t first, uint32_t last) {
  ShapeFile *art = GetHudArtFile(slot);
  for (uint32_t f = first; f <= last; ++f) {
    Brush &b = frames[f];
    if (!(art && art->GetFrameShape(f, &b, 0, 1) == 0 && BrushLock(&b) == 0 && b.image)) {
      if (b.valid) BrushFree(&b);
      BrushClear(&b);
    }
  }
}

void FreeFrames(Brush *frames, int count) {
  for (int i = 0; i < count; ++i)
    if (frames[i].valid) BrushFree(&frames[i]);
}

bool RangeKind0() { return gCurrentGame && gCurrentGame->IsRangeGame0() != 0; }

void Grow(JW_Rect &rect, const JW_Rect &more) {
  if (more.right <= more.left || more.bottom <= more.top) return;
  if (rect.right <= rect.left || rect.bottom <= rect.top)
    rect = more;
  else
    JW_UnionRect(&rect, &more, &rect);
}

// A text in the panel style; the rectangle grows to hold it. Answers where
// the text ends on the right (x itself when nothing is drawn).
int32_t PanelText(int32_t x, int32_t y, const char *text, uint8_t align, JW_Rect &grow) {
  if (!gFnpFontSet[1] || !text || !*text) return x;
  FnpSetFont(gFnpFontSet[1], &gPageWorlds[gWorkPage], align, kPanelText, kShadow, 1, gFnpShadowByMode[Mode()],
             kShadow);
  FnpDrawText(x, y, text);
  JW_Rect box;
  FnpTextRect(x, y, text, &box, -1, -1);
  Grow(grow, box);
  return box.right;
}

int32_t PanelTextWidth(const char *text) {
  if (!gFnpFontSet[1] || !text || !*text) return 0;
  FnpSetFont(gFnpFontSet[1], nullptr, kFnpLeft, kPanelText, kShadow, 1, gFnpShadowByMode[Mode()], kShadow);
  return FnpTextWidth(text, static_cast<int32_t>(std::strlen(text)));
}

// The panel's places: its left edge and middle carry the icons, the texts
// stand a step to their right.
int32_t PanelLeft() { return Trunc(static_cast<long double>(0.64f) * gScreenWidth); }
int32_t PanelRight() { return Trunc(PanelLeft() + 0.125L * gScreenWidth); }
int32_t FirstTextX() { return Trunc(PanelLeft() + 0.015L * gScreenWidth); }
int32_t SecondTextX() { return Trunc((PanelLeft() + PanelRight()) / 2 + 0.018L * gScreenWidth); }
int32_t SecondIconX() { return (PanelLeft() + PanelRight()) / 2; }

// How far the second icon and text move right so that a long first text
// ("392 yds") ends before the icon: the panel's middle leaves a 100-pixel
// panel too little room for it at 800 x 600.
int32_t PanelGap() { return std::max(3, gScreenWidth / 200); }
int32_t SecondShift(int32_t firstRight) { return std::max(0, firstRight + PanelGap() - SecondIconX()); }

int32_t CentredTextY(int32_t top, int32_t bottom) {
  const int32_t line = gFnpFontSet[1] ? FnpLineHeight() : 0;
  return top + (bottom - top - line) / 2;
}

int32_t PanelTop() { return Trunc(static_cast<long double>(0.95f) * gScreenHeight); }

// A text's box as drawn, with its shadow, its left end at x.
JW_Rect PanelTextBox(int32_t x, const char *text) {
  JW_Rect box{x, 0, x, 0};
  if (!gFnpFontSet[1] || !text || !*text) return box;
  PanelTextWidth(text);  // sets the panel's font
  FnpTextRect(x, CentredTextY(PanelTop(), gScreenHeight), text, &box, -1, -1);
  return box;
}

// Where the panel's texts must end: a gap left of the meter's ring on the
// panel's rows. The ring comes down over the panel's right end, and a long
// second text ran under it.
int32_t TextRightLimit() {
  if (!gSwingMeter) return gScreenWidth;
  return gSwingMeter->ArtLeftOnRows(PanelTop(), gScreenHeight) - PanelGap();
}

// How far left of its place the panel may go: up to the club icon while
// the shot bar is drawn (the player's turn, before the shot), else as far
// as the screen's edge.
int32_t PanelLeftLimit() {
  const UiControl *club = gShotBar ? gShotBar->clubButton : nullptr;
  if (club && ShotBar::IsEnabled() && (club->Flags() & kUiShown) && club->rect_.right > club->rect_.left)
    return club->rect_.right + PanelGap();
  return 0;
}

}  // namespace

// ---- the distance panel ----------------------------------------------------------------------

DistanceInfo::DistanceInfo() : UiControl(kUiShown | kUiEnabled, 0, 0, 0, nullptr) {}

DistanceInfo::~DistanceInfo() {
  FreeFrames(frames, 5);
  if (gDistanceInfo == this) gDistanceInfo = nullptr;
}

void DistanceInfo::Create() {
  LockFrames(kHudArtDistanceSlot, frames, 1, 4);
  const int32_t x = Trunc(static_cast<long double>(0.64f) * gScreenWidth);
  const int32_t right = Trunc(x + 0.125L * gScreenWidth);
  const int32_t y = Trunc(static_cast<long double>(0.95f) * gScreenHeight);
  SetRect(x, y, right, gScreenHeight);
  Update(0);
}

void DistanceInfo::Update(int32_t newMode) {
  mode = newMode == 1 ? 0 : newMode;
  firstFrame = 1;
  FormatDistanceText(firstText, sizeof firstText, kDistanceToPin, nullptr);
  if (mode == 2) {
    FormatDistanceText(secondText, sizeof secondText, kDistanceLastShot, nullptr);
    secondFrame = 2;
  } else {
    secondFrame = FormatHeightText(secondText, sizeof secondText, kDistanceToPin, nullptr) ? 3 : 4;
  }
}

void DistanceInfo::Draw(int32_t toFront) {
  if (!(flags_ & kUiShown) || RangeKind0()) return;
  const int32_t x = Trunc(static_cast<long double>(0.64f) * gScreenWidth);
  const int32_t right = Trunc(x + 0.125L * gScreenWidth);
  SetRect(x, Trunc(static_cast<long double>(0.95f) * gScreenHeight), right, gScreenHeight);
  JW_Rect grown = rect_;
  const int32_t textY = CentredTextY(rect_.top, rect_.bottom);
  WINDOW_set(gPageWorlds[gWorkPage].window);
  auto icon = [&](int32_t frame, int32_t ax) {
    const Brush &b = frames[frame];
    if (!b.valid || !b.image) return;
    const int32_t ay = rect_.top + (rect_.bottom - rect_.top - b.height) / 2;
    SHAPE_blendcentered(b.image, ax, ay);
    // A panel moved left of its place clear of the meter takes its icon
    // along past its left edge: the erase goes there too.
    const int32_t left = ax - b.image->anchorx(), top = ay - b.image->anchory();
    Grow(grown, JW_Rect{left, top, left + b.image->width(), top + b.image->height()});
  };
  const GolfPlayer *p = gCurrentPlayer;
  const Places at = PlacesNow();
  if (!p || p->record.ballAnim.ball.moving == 0) {
    icon(firstFrame, at.firstIcon);
    WINDOW_unset();
    PanelText(at.firstText, textY, firstText, kFnpLeft, grown);
    WINDOW_set(gPageWorlds[gWorkPage].window);
  }
  if (secondText[0]) {
    icon(secondFrame, at.secondIcon);
    WINDOW_unset();
    PanelText(at.secondText, textY, secondText, kFnpLeft, grown);
  } else {
    WINDOW_unset();
  }
  rect_ = grown;
  ShowRect(rect_, toFront);
  // The settings list opens over the bar and may cover the lie box.
  RedrawSettingsStrip(toFront);
}

DistanceInfo::Places DistanceInfo::PlacesNow() const {
  // The second pair keeps its place while the ball flies and the first is
  // left out: it moves only for the first text's length.
  const int32_t shift = SecondShift(FirstTextX() + PanelTextWidth(firstText));
  Places at{PanelLeft(), FirstTextX(), SecondIconX() + shift, SecondTextX() + shift};
  if (!secondText[0]) return at;
  // Two long distances ("263 yds" after a shot) reach the meter's ring at
  // 800 x 600: the second text comes up to its icon, then the whole panel
  // moves left as far as the club icon leaves room.
  int32_t over = PanelTextBox(at.secondText, secondText).right - TextRightLimit();
  if (over <= 0) return at;
  const Brush &icon = frames[secondFrame >= 1 && secondFrame <= 4 ? secondFrame : 2];
  const int32_t iconRight = at.secondIcon + (icon.valid ? icon.width : 0);
  const int32_t closer = std::clamp(at.secondText - iconRight - PanelGap(), 0, over);
  at.secondText -= closer;
  over -= closer;
  const int32_t left = std::clamp(over, 0, std::max(0, at.firstIcon - PanelLeftLimit()));
  at.firstIcon -= left;
  at.firstText -= left;
  at.secondIcon -= left;
  at.secondText -= left;
  return at;
}

int32_t DistancePanelWidestRight() {
  char widest[kInfoTextBytes];
  FormatDistanceValue(widest, sizeof widest, 888.0f, kDistanceToPin, 0, 1);
  const int32_t w = PanelTextWidth(widest);
  const int32_t x = SecondTextX() + SecondShift(FirstTextX() + w);
  if (!gFnpFontSet[1]) return x;
  // As drawn, with its shadow.
  JW_Rect box;
  FnpTextRect(x, 0, widest, &box, -1, -1);
  return std::max(x + w, static_cast<int32_t>(box.right));
}

void DistanceInfo::Erase(int32_t toFront) {
  if (rect_.left == -1 && rect_.right == -1) return;
  if (RangeKind0()) return;
  const JW_Rect r = rect_;
  if (r.right <= r.left || r.bottom <= r.top) return;
  JW_CopyWorldRect(&gPageWorlds[gWorkPage], &r, &gPageWorlds[gBackgroundPage], &r);
  // The panel stands on the bar's strip and art, and its right end under
  // the meter's ring: where the page kept is the view alone, the bar under
  // it is drawn again, and the ring over that.
  const GameView *view = gCurrentGame ? gCurrentGame->gameView : nullptr;
  if (gHudBar && !(view && view->pageSaved)) {
    gHudBar->RedrawBarIn(&r);
    if (gSwingMeter) gSwingMeter->RedrawFaceIn(r);
  }
  ShowRect(r, toFront);
}

// ---- the lie panel ---------------------------------------------------------------------------

LieBoxShape LayOutLieBox(int32_t frame, int32_t w, int32_t h, int32_t mode, int32_t right, int32_t bottom,
                         float slopeA, float slopeB) {
  LieBoxShape s;
  const int32_t m = std::clamp(mode, 0, 4);
  if (frame == 10) h = Trunc(static_cast<long double>(0.5208f) * h);
  const int32_t x0 = Trunc(right - 0.9051L * kRefWidth[m]);
  const int32_t y0 = Trunc(bottom - 0.18125L * kRefHeight[m]);
  s.outer.left = x0 - 2 * w;
  s.outer.right = x0 + 3 * w;
  s.outer.top = Trunc(y0 - 0.75L * h);
  s.outer.bottom = Trunc(y0 + h + 0.75L * h);
  s.block = s.outer;
  s.block.top = s.outer.top + h / 2;
  s.block.bottom = s.outer.bottom + h / 2;
  const int32_t limit = Trunc(static_cast<long double>(0.95f) * bottom - 1);
  s.outer.bottom = std::min(s.outer.bottom, limit);
  s.block.bottom = std::min(s.block.bottom, limit);

  const int32_t l = s.block.left, r = s.block.right, t = s.block.top, b = s.block.bottom;
  const int32_t hw = (r - l) / 2, hh = (b - t) / 2;
  s.hh = hh;
  const int32_t a = Trunc(85.0L * slopeA), c = Trunc(85.0L * slopeB);
  const int32_t lowLimit = std::max(t, b - hh / 2);
  auto put = [](int16_t (&q)[2], int32_t x, int32_t y) {
    q[0] = static_cast<int16_t>(x);
    q[1] = static_cast<int16_t>(y);
  };
  put(s.top[0], l + hw, std::clamp(t + hh / 2 - a, t, std::max(t, b)));
  put(s.top[1], r - hw / 2, std::clamp(t + hh - c, t, lowLimit));
  put(s.top[2], l + hw / 2, std::clamp(b - hh + c, t, lowLimit));
  put(s.top[3], r - hw, std::clamp(b - hh / 2 + a, t, std::max(t, b)));
  static constexpr uint8_t kShades[10][4] = {{12, 12, 12, 12}, {12, 12, 9, 9}, {12, 12, 5, 5}, {5, 5, 9, 9},
                                             {0, 0, 5, 5},     {12, 9, 12, 9}, {12, 5, 12, 5}, {9, 12, 9, 12},
                                             {5, 12, 5, 12},   {12, 12, 9, 9}};
  std::memcpy(s.topShades, kShades[frame >= 1 && frame <= 10 ? frame - 1 : 0], 4);
  // The two faces below the top's lower edges.
  std::memcpy(s.left[0], s.top[2], sizeof s.left[0]);
  std::memcpy(s.left[1], s.top[3], sizeof s.left[1]);
  put(s.left[2], l + hw / 2, b - hh / 2);
  put(s.left[3], r - hw, b);
  std::memcpy(s.right[0], s.top[3], sizeof s.right[0]);
  std::memcpy(s.right[1], s.top[1], sizeof s.right[1]);
  put(s.right[2], r - hw, b);
  put(s.right[3], r - hw / 2, b - hh / 2);
  return s;
}

void SwDrawQuadOutline(const SwPoint corners[4], uint32_t colour) {
  // The corners run as a strip (0 1 2, 1 2 3): the edges go round 0 1 3 2.
  static constexpr int kRound[5] = {0, 1, 3, 2, 0};
  for (int i = 0; i < 4; ++i) {
    const SwPoint &a = corners[kRound[i]], &b = corners[kRound[i + 1]];
    GRAPH_drawline(a.x, a.y, b.x, b.y, colour);
  }
}

LieInfo::LieInfo() : UiControl(kUiShown | kUiEnabled, 0, 0, 0, nullptr) {}

LieInfo::~LieInfo() {
  FreeFrames(frames, 11);
  if (gLieInfo == this) gLieInfo = nullptr;
}

void LieInfo::Create() {
  LockFrames(kHudArtLieSlot, frames, 1, 10);
  Update(0);
}

void LieInfo::Update(int32_t newMode) {
  mode = newMode == 1 ? 0 : newMode;
  GolfPlayer *p = gCurrentPlayer;
  if (!p) return;
  const BallState &ball = p->record.ballAnim.ball;
  if (mode == 0) {
    surface = TerrainSurfaceDetailAt(p->record.position.x, p->record.position.y);
  } else {
    surface = static_cast<uint8_t>(ball.surfaceType << 4);
    moving = ball.moving;
  }
  lieNotes[0] = '\0';
  if (mode != 0 && moving) {
    std::snprintf(lieName, sizeof lieName, "%.31s", GameText("gGameUIStrings", 23, "Ball moving"));
    return;
  }
  frame = 1;
  const int32_t code = surface >> 4;
  std::snprintf(lieName, sizeof lieName, "%.31s", SurfaceName(code));
  AppendLieNotes(lieNotes, code, ball.lieVariant);
  frame = LieFrame(std::strcmp(lieName, "Tee") == 0, ball.slopeClass);
}

void LieInfo::DrawLieBox() {
  const Brush &shape = frames[frame >= 1 && frame <= 10 ? frame : 1];
  const int32_t right = gScreenWidth - 1, bottom = gScreenHeight - 1;
  const GolfPlayer *p = gCurrentPlayer;
  const float slopeA = p ? p->record.ballAnim.ball.slopeAlong : 0.0f;
  const float slopeB = p ? p->record.ballAnim.ball.slopeAcross : 0.0f;
  const LieBoxShape box = LayOutLieBox(frame, shape.valid ? shape.width : 0, shape.valid ? shape.height : 0, Mode(),
                                       right, bottom, slopeA, slopeB);
  outerRect = box.outer;
  blockRect = box.block;
  const int32_t code = surface >> 4;
  const SHAPE *texture = nullptr;
  if (code == 1)
    texture = gTerrainTextures[kTexFairway].image;
  else if (code == 7)
    texture = gTerrainTextures[kTexGreen].image ? gTerrainTextures[kTexGreen].image
                                                : gTerrainTextures[kTexGreenReduced].image;
  else
    texture = gTerrainTextures[code].image;
  // The faces are shaded through the hole's ramps, made with the hole.
  if (!texture || !gSwShadeRamps[0]) return;
  const uint32_t edge = GRAPH_makecolour(kEdge);
  auto quad = [&](const int16_t (&c)[4][2], const uint8_t *shades) {
    SwPoint q[4];
    for (int i = 0; i < 4; ++i) q[i] = {c[i][0], c[i][1]};
    SwDrawShadedQuad(q, texture, shades);
    SwDrawQuadOutline(q, edge);
  };
  WINDOW_set(gPageWorlds[gWorkPage].window);
  quad(box.top, box.topShades);
  if (shape.valid && shape.image) {
    const int32_t m = Mode();
    shape.image->setanchorx(Trunc(0.9073L * kRefWidth[m]));
    shape.image->setanchory(Trunc(0.1863L * kRefHeight[m]));
    const int32_t lift = frame == 10 ? Trunc(static_cast<long double>(0.5208f) * shape.height) : 0;
    SHAPE_blendcentered(shape.image, right, bottom + box.hh / 4 - lift);
  }
  static constexpr uint8_t kSideShades[4] = {2, 2, 4, 4};
  quad(box.left, kSideShades);
  quad(box.right, kSideShades);
  WINDOW_unset();
}

void LieInfo::Draw(int32_t toFront) {
  if (!(flags_ & kUiShown)) return;
  Erase(0);
  DrawLieBox();
  // The name on the block's bottom line; notes of the lie stand on lines
  // of their own above it, each note whole.
  char lines[kLieTextLines][kInfoTextBytes];
  const int count = LieTextLines(lieName, lieNotes, lines);
  JW_Rect grown = outerRect;
  const int32_t line = gFnpFontSet[1] ? FnpLineHeight() : 0;
  for (int i = 0; i < count; ++i)
    PanelText((blockRect.left + blockRect.right) / 2, blockRect.bottom - line * (count - i), lines[i], kFnpCentre,
              grown);
  rect_ = grown;
  ShowRect(rect_, toFront);
  // The settings list opens over the bar and may cover the lie box.
  RedrawSettingsStrip(toFront);
}

void LieInfo::Erase(int32_t toFront) {
  JW_Rect r = rect_;
  Grow(r, outerRect);
  Grow(r, blockRect);
  RestoreRect(r, toFront);
  // The box stands over the top of the bar's art: where the page kept is
  // the view alone, the art under the box is drawn again.
  const GameView *view = gCurrentGame ? gCurrentGame->gameView : nullptr;
  if (gHudBar && !(view && view->pageSaved)) gHudBar->RedrawBarIn(&r);
}

// ---- the factories ----------------------------------------------------------------------------

UiControl *MakeDistanceInfo(HudBar *) {
  auto *panel = new (std::nothrow) DistanceInfo;
  if (!panel) return nullptr;
  gDistanceInfo = panel;
  panel->Create();
  return panel;
}

UiControl *MakeLieInfo(HudBar *) {
  auto *panel = new (std::nothrow) LieInfo;
  if (!panel) return nullptr;
  gLieInfo = panel;
  panel->Create();
  return panel;
}
