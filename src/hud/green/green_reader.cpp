/*
 * Decides when the green panel is on the game screen and which piece of ground it frames, and
 * turns pointer and key input on it into a new view or aim. Drawing is left to gGreenGrid; this
 * side keeps the unrotated view quad, the mode, the view lock and the fade state. Draw compares
 * the stored ball distance, hole and heading with the current ones, lays the view out again where
 * they differ, then has the grid paint. Pan and zoom offer candidate quads that are dropped when
 * they would leave the terrain grid, while aiming writes gShotAimPoint and resets the aim target.
 * The drags loop until the button is released and run the game's frame work themselves. Erase
 * works while the option is on and the control is shown, so callers erase before clearing either.
 */
#include "hud/green/green_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "audio/sound_service.h"
#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "gfx/cora/gfx_math.h"
#include "gfx/jw/cursor.h"
#include "gfx/jw/shell_anim.h"
#include "hud/game_screen.h"
#include "hud/green/green_grid.h"
#include "hud/green/green_rules.h"
#include "hud/road_trace.h"
#include "hud/shot/aim_target.h"
#include "hud/wind_panel.h"
#include "platform/platform.h"
#include "scene/anims/anim_list.h"
#include "scene/view.h"
#include "sys/appstate.h"

namespace {

// Set by the constructor and cleared by the destructor. The free functions below answer through it
// and fall back to mode 0 and an unlocked view while it is null.
GreenReader *gReader = nullptr;

// Of the screens' button word (1 right, 2 Ctrl, 4 Shift, 8 a double click).
constexpr uint32_t kCtrlButton = 0x02;
constexpr uint32_t kRightButton = 0x01;

GolfPlayer *Player() { return gCurrentPlayer; }
// These small predicates test for a missing game or player first, so the methods can chain them
// without null checks of their own.
bool Local() {
  const GolfPlayer *p = Player();
  return gCurrentGame && p && (p->record.flags & kGolferSelected);
}
bool Turn() { return gCurrentGame && gCurrentGame->IsLocalPlayersTurn(); }
bool SwitchedOn() { return gCurrentGame && gCurrentGame->GetGreenReaderOption() != 0; }
bool InPlay() { return gCurrentGame && gCurrentGame->gameActive; }
bool CalibrationUp() { return GameParts().calibrationUp && GameParts().calibrationUp(); }
bool Pin() { return gCurrentGame && gCurrentGame->IsRangeGame0() == 0; }
bool Input() { return gHudInputEnabled != 0; }
// No shot-bar list is open over the reader.
bool ListsClosed() {
  const AimTargetServices &s = gAimTargetServices;
  return !(s.clubListOpen && s.clubListOpen()) && !(s.shotBarPopupShown && s.shotBarPopupShown());
}

// Cut to 16 bits so that full turns compare equal: 0x10000 gives 0, and Draw does not take it for
// a new heading.
int32_t ViewHeading() { return static_cast<int32_t>(gMainView.heading & 0xFFFF); }
int32_t Columns() { return gTerrain.width; }
int32_t Rows() { return gTerrain.depth; }

Vec3 PinPoint() {
  Vec3 pin{};
  if (gCurrentGame) gCurrentGame->GetPinPosition(&pin);
  return pin;
}
// The distance is three-dimensional, so height counts. With no player it returns a value far
// beyond kGreenShowDistance, which makes the range test fail.
float BallToPin() {
  const GolfPlayer *p = Player();
  if (!p) return 1.0e9f;
  const Vec3 d = Vec3Subtract(p->record.position, PinPoint());
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}
// The surface kind sits in the high four bits of the detail code; the low four are masked off
// before comparing.
bool LandingOnGreen() {
  if (!gAimTargetControl) return false;
  const Vec3 &l = gAimTargetControl->landingPoint;
  const uint8_t code = TerrainSurfaceDetailAt(l.x, l.y) & 0xF0;
  return code == kSurfGreen || code == kSurfFringe;
}

// What the drags keep running while they hold the game.
void KeepAlive() {
  // The drag loops block the normal frame, so each pass calls this; without it animations, the
  // wind panel, the shot clock and sound would stand still until the button came up.
  AnimFrame();
  if (gWindPanel) gWindPanel->Update();
  if (gAimTargetServices.updateShotClock) gAimTargetServices.updateShotClock();
  gFrameTick = PLAT_GetTickCount();
  ServiceSounds(1);
}

}  // namespace

// ---- what the grid and the game ask ----------------------------------------------------------

int32_t GreenReaderMode() { return gReader ? static_cast<int32_t>(gReader->mode) : 0; }
bool GreenReaderViewLocked() { return gReader && gReader->viewLocked != 0; }
bool GreenReaderWanted() { return LandingOnGreen() || BallToPin() <= kGreenShowDistance; }
GreenReader *TheGreenReader() { return gReader; }

// The constructor cannot report that the image failed to load, so the grid's image is tested
// afterwards. Deleting the reader also clears gReader, so the caller gets null and no stale
// pointer stays behind.
UiControl *MakeGreenReader() {
  auto *reader = new (std::nothrow) GreenReader();
  if (reader && !gGreenGrid.image) {
    delete reader;
    return nullptr;
  }
  return reader;
}

// ---- life ------------------------------------------------------------------------------------

GreenReader::GreenReader() : UiControl(kUiEnabled | kUiShown, kGreenReaderId, 0, 0, nullptr) {
  // LoadArt comes first because it places the reader; the rectangle and the aspect ratio below are
  // taken from that placing.
  gGreenGrid.LoadArt();
  rect_ = gGreenGrid.readerRect;
  const int32_t h = rect_.bottom - rect_.top;
  aspect = h > 0 ? static_cast<float>(rect_.right - rect_.left) / static_cast<float>(h) : 1.0f;
  // Each step doubles the one before: 0.1, 0.2, 0.4 and so on up to 1638.4 for the fifteenth.
  for (int i = 0; i < kGreenZoomSteps; ++i) zoomSteps[i] = 0.1f * static_cast<float>(1 << i);
  zoomSprite = new (std::nothrow) ShellAnim("ptrzoom.fsh", 0, 0, 1, 15, 0, 0);
  panSprite = new (std::nothrow) ShellAnim("ptrpan.fsh", 0, 0, 1, 15, 0, 0);
  gReader = this;
}

GreenReader::~GreenReader() {
  // The pointer must not keep drawing a sprite that goes away here.
  if (gCursorSprite && (gCursorSprite == zoomSprite || gCursorSprite == panSprite)) JW_SetAimCursor();
  // Asked a second time because the aim cursor may not have replaced the sprite; in that case the
  // pointer is left with no sprite before both are deleted.
  if (gCursorSprite && (gCursorSprite == zoomSprite || gCursorSprite == panSprite)) JW_SetCursorSprite(nullptr);
  delete zoomSprite;
  delete panSprite;
  if (gGreenReader == this) gGreenReader = nullptr;
  if (gReader == this) gReader = nullptr;
}

bool GreenReader::Ready() const { return Local() && Turn() && SwitchedOn(); }

// ---- drawing ---------------------------------------------------------------------------------

int32_t GreenReader::HitTest(int32_t x, int32_t y, uint32_t) {
  // Whether the panel is drawn or faded plays no part here. That is what lets Update notice the
  // pointer over the empty place and bring the panel back.
  return Ready() && (flags_ & kUiShown) && JW_PtInRect(x, y, &rect_) ? 1 : 0;
}

// Chooses the ground to frame, fits it to the panel's aspect and hands it to the grid. The
// distance argument is not used. Both paths drop the player's view lock, so a new layout discards
// any pan or zoom.
void GreenReader::Layout(float) {
  GolfPlayer *player = Player();
  const bool onGreen = player && player->IsBallOnGreenOrFringe();
  const int32_t columns = Columns(), rows = Rows();
  float x0, z0, x1, z1;
  if (onGreen) {
    const Vec3 pin = PinPoint(), ball = player->record.position;
    const Vec3 landing = gAimTargetControl ? gAimTargetControl->landingPoint : ball;
    const float px = gTerrain.halfWidth - pin.x, pz = gTerrain.halfDepth + pin.y;
    const float bx = gTerrain.halfWidth - ball.x, bz = gTerrain.halfDepth + ball.y;
    // The landing point may lie off the terrain, so it is held one cell inside. The inner max
    // keeps the upper bound from falling below 1, since std::clamp needs ordered bounds.
    const float lx = std::clamp(gTerrain.halfWidth - landing.x, 1.0f, std::max(1.0f, static_cast<float>(columns - 1)));
    const float lz = std::clamp(gTerrain.halfDepth + landing.y, 1.0f, std::max(1.0f, static_cast<float>(rows - 1)));
    // The box spans pin, ball and landing point, with a small margin round the first two. With the
    // pin at 110, the ball at 100 and the landing point at 104, it runs from 99.954 to 110.118.
    x0 = std::min({px - 0.118f, bx - 0.046f, lx});
    x1 = std::max({px + 0.118f, bx + 0.046f, lx});
    z0 = std::min({pz - 0.118f, bz - 0.046f, lz});
    z1 = std::max({pz + 0.118f, bz + 0.046f, lz});
    // A short putt's box alone is a few yards: drawn over the panel it is
    // one flat colour. The view takes in at least the ground around the
    // putt, where the slope reads.
    WidenToSpan(x0, x1, kGreenPuttViewYards);
    WidenToSpan(z0, z1, kGreenPuttViewYards);
  } else {
    // With the ball off the green the bounds of the green itself are framed, and neither ball nor
    // landing point widens them.
    CellBox box{};
    FindGreenBounds(box);
    x0 = static_cast<float>(box.x0), z0 = static_cast<float>(box.z0);
    x1 = static_cast<float>(box.x1), z1 = static_cast<float>(box.z1);
  }
  GreenLayoutBox(x0, z0, x1, z1, aspect, quad);
  const int32_t heading = ViewHeading();
  const int16_t hole = gCurrentGame ? static_cast<int16_t>(gCurrentGame->GetCurrentHole()) : int16_t{0};
  if (hole != layoutHole) {
    // A new hole: its green's heights first.
    CellBox box{};
    FindGreenBounds(box);
    // Three cells are added on each side for measuring, then cut to valid cell indices because the
    // box is inclusive.
    const int32_t bx0 = std::clamp(box.x0 - 3, 0, std::max(columns - 1, 0));
    const int32_t bz0 = std::clamp(box.z0 - 3, 0, std::max(rows - 1, 0));
    const int32_t bx1 = std::clamp(box.x1 + 3, 0, std::max(columns - 1, 0));
    const int32_t bz1 = std::clamp(box.z1 + 3, 0, std::max(rows - 1, 0));
    // The heights must be known before SetView, which renders the picture coloured by them.
    gGreenGrid.MeasureGreenHeights(bx0, bz0, bx1, bz1);
    viewLocked = 0;
    gGreenGrid.SetView(quad, heading);
    gGreenGrid.SetAlternativePosition(0);
    layoutHole = hole;
  } else {
    viewLocked = 0;
    gGreenGrid.SetView(quad, heading);
  }
  layoutHeading = heading;
}

// Paints the panel if it is wanted, laying it out again first when its ground is out of date. A
// successful draw also restarts the fade delay and clears the fade, so frequent redraws keep the
// panel up.
void GreenReader::Draw(int32_t toScreen) {
  if (!Ready() || !(flags_ & kUiShown) || !ListsClosed() || !Pin()) return;
  const float d = BallToPin();
  if (!LandingOnGreen() && !(d <= kGreenShowDistance)) return;
  GolfPlayer *player = Player();
  const int16_t hole = static_cast<int16_t>(gCurrentGame->GetCurrentHole());
  // Faded out, the panel stays away until the pointer comes back over its
  // place or the ball lies somewhere new: the redraws of the frame and of
  // the aim do not bring it back.
  if (FadedOut() && d == layoutDistance && hole == layoutHole) return;
  // The stored distance serves as the layout's key. Code that wants a fresh layout adds 1 to it,
  // which makes this exact comparison fail; it also gets past the faded-out return above.
  bool layout = d != layoutDistance || hole != layoutHole;
  // While putting, a landing point dragged out of the framed box calls for a new layout, unless
  // the player has panned or zoomed and so locked the view.
  if (!layout && player->IsBallOnGreenOrFringe() && !viewLocked && gAimTargetControl) {
    const Vec3 &l = gAimTargetControl->landingPoint;
    const float lx = gTerrain.halfWidth - l.x, lz = gTerrain.halfDepth + l.y;
    layout = !(lx > quad[0] && lx < quad[2] && lz > quad[1] && lz < quad[5]);
  }
  // Has to come before the stored distance is overwritten. A moved ball, or a forced layout, puts
  // the panel back into aim mode.
  if (d != layoutDistance) mode = kGreenModeAim;
  layoutDistance = d;
  if (layout) Layout(d);
  // The same quad is turned to the new heading. After a Layout the headings already agree, so the
  // picture is not rendered twice.
  if (ViewHeading() != layoutHeading) {
    layoutHeading = ViewHeading();
    gGreenGrid.SetView(quad, layoutHeading);
  }
  gGreenGrid.DrawPanel(toScreen);
  rect_ = gGreenGrid.readerRect;
  drawn = 1;
  TraceShotStage("green reader", nullptr);
  hoverTime = PLAT_GetTickCount();
  faded = 0;
}

// Does nothing unless Draw has put the panel up, so repeated calls are harmless. It does not ask
// whose turn it is, so a panel can still be removed after the turn has passed on.
void GreenReader::Erase(int32_t toScreen) {
  if (!(flags_ & kUiShown) || !SwitchedOn() || !Pin() || !drawn) return;
  gGreenGrid.Erase(toScreen);
  drawn = 0;
}

// Runs the fade as a small state machine: up, waiting out the delay, fading one step per call,
// then gone. The pointer over the panel's place returns it to up from any stage.
int32_t GreenReader::Update() {
  if (!Ready() || !(flags_ & kUiEnabled) || !Input() || !(flags_ & kUiShown) || !InPlay() || CalibrationUp() ||
      !Pin() || !ListsClosed())
    return 1;
  int16_t x = 0, y = 0;
  JW_GetMousePos(&x, &y);
  const uint32_t now = PLAT_GetTickCount();
  if (HitTest(x, y, 0)) {
    // The flag is cleared before Draw, which would otherwise refuse a fully faded panel. Erase
    // matters for a half-faded one; after a finished fade it has nothing to do.
    if (faded) {
      Erase(0);
      faded = 0;
      Draw(1);
      gGreenGrid.MaskPages();
    }
    // The unsigned difference below stays right when the tick counter wraps: 10 minus 0xFFFFFFF6
    // gives 20.
    hoverTime = now;
  } else if (!faded && drawn && now - hoverTime > kGreenFadeDelay) {
    // Only a panel that is up fades: one that was never drawn has nothing
    // to fade, and fading its place would dim what lies there.
    faded = 1;
    fadeStep = 0;
  } else if (faded && fadeStep < kGreenFadeFrames) {
    // Steps 0 to 9 are gentle and 10 to 14 strong. The fifteenth call erases the panel and leaves
    // faded set with fadeStep at 15, the state FadedOut reports.
    gGreenGrid.FadeStep(fadeStep >= kGreenGentleFrames ? 1 : 0);
    if (++fadeStep == kGreenFadeFrames) {
      Erase(1);
      gGreenGrid.UnmaskPages();
      if (gAimTargetControl) gAimTargetControl->Reset(0, 0, 0, 1);
    }
  }
  return 1;
}

// ---- input -----------------------------------------------------------------------------------

int32_t GreenReader::OnMouseMove(int32_t x, int32_t y, uint32_t) {
  const AimTargetServices &s = gAimTargetServices;
  const bool listOpen = (s.clubListOpen && s.clubListOpen()) || (s.shotBarPopupShown && s.shotBarPopupShown()) ||
                        (s.settingsPanelShown && s.settingsPanelShown());
  if (!Ready() || !(flags_ & kUiEnabled) || !Input() || !(flags_ & kUiShown) || !InPlay() || CalibrationUp() ||
      !Pin() || listOpen || !HitTest(x, y, 0))
    return 0;
  // A sprite that could not be allocated is null, and its mode then shows the aim cursor.
  if (mode == kGreenModePan && panSprite) JW_SetCursorSprite(panSprite);
  else if (mode == kGreenModeZoom && zoomSprite) JW_SetCursorSprite(zoomSprite);
  else JW_SetAimCursor();
  return 1;
}

// Tries the mode buttons first, then a Ctrl click, then starts the drag of the current mode, which
// does not return until the button is up.
int32_t GreenReader::OnMouseDown(int32_t x, int32_t y, uint32_t buttons) {
  if (!Local() || !Turn() || !InPlay() || CalibrationUp() || !(flags_ & kUiEnabled) || !Input() || !SwitchedOn() ||
      !Pin() || !HitTest(x, y, 0))
    return 0;
  // The buttons lie in a row whose index is the mode number. On a screen 1024 wide the panel is
  // 337 and a button 26 pixels, so without the ruler they start 5, 31 and 57 pixels from the left
  // edge.
  const int32_t s = GreenButtonSize(gScreenWidth), o = gGreenGrid.ruler ? 15 : 5;
  for (int32_t k = 0; k < 3; ++k) {
    const JW_Rect button{rect_.left + o + k * s, rect_.top + o, rect_.left + o + (k + 1) * s, rect_.top + o + s};
    if (!JW_PtInRect(x, y, &button)) continue;
    mode = static_cast<uint32_t>(k);
    // The grid reads the mode back through GreenReaderMode, so mode is set before the picture is
    // rendered again.
    gGreenGrid.Render();
    Erase(0);
    Draw(1);
    return 1;
  }
  if (buttons & kCtrlButton) {
    // Forces Draw to lay the view out afresh, which undoes pan and zoom and returns to aim mode.
    layoutDistance += 1.0f;
    Erase(0);
    Draw(1);
  } else if (mode == kGreenModeAim) {
    AimDrag(x, y, (buttons & kRightButton) ? 0 : 1);
  } else if (mode == kGreenModePan) {
    PanDrag(x, y);
  } else {
    ZoomDrag(x, y);
  }
  return 1;
}

// Does not require the reader to be switched on, since G must be able to switch it on. Cases that
// break share the redraw at the end; the others return by themselves.
int32_t GreenReader::OnKeyDown(uint32_t key) {
  if (!Local() || !Turn() || !InPlay() || CalibrationUp() || !(flags_ & kUiEnabled) || !Input() || !Pin()) return 0;
  GreenGrid &g = gGreenGrid;
  switch (key & 0xFFFF) {
    case 'G':
    case 'g':
      if (!SwitchedOn()) {
        // The option goes on before Draw, which tests it, and faded is cleared so that an earlier
        // fade does not keep the panel away.
        gCurrentGame->SetGreenReaderOption(1);
        faded = 0;
        Draw(1);
        TraceShotStage("green reader on", nullptr);
      } else {
        // Must precede switching the option off, because Erase returns early once it is off.
        Erase(1);
        gCurrentGame->SetGreenReaderOption(0);
        TraceShotStage("green reader off", nullptr);
      }
      return 1;
    case 'F':
    case 'f':
      layoutDistance += 1.0f;
      break;
    case '+':
      // SetZoom redraws by itself when the new view is accepted, so the shared redraw is skipped.
      SetZoom(GreenZoomIn(zoomSteps, g.GetZoom()));
      return 0;
    case '-':
      SetZoom(GreenZoomOut(zoomSteps, g.GetZoom()));
      return 0;
    case 'B':
    case 'b':
      // Toggles the contour lines; the negative arguments leave the ramp and the scheme as they
      // are.
      g.SetPalette(-1, 2, -1);
      g.Render();
      break;
    case 'H':
    case 'h':
      if (g.colourScheme == 1) g.SetPalette(64, -1, 0);
      else g.SetPalette(32, -1, 1);
      g.Render();
      break;
    case 'R':
    case 'r':
      // The ruler also shifts the mode buttons from 5 to 15 pixels in, and OnMouseDown follows the
      // same flag.
      g.ruler = g.ruler ? 0 : 1;
      g.Render();
      break;
    case 'L':
    case 'l':
      g.rulerLabels = g.rulerLabels ? 0 : 1;
      g.Render();
      break;
    case 'T':
    case 't':
      // No Render is needed for the text lines: they stand under the picture on the page, not in
      // the image.
      g.lieLine = g.lieLine ? 0 : 1;
      break;
    case 'W':
    case 'w':
      g.conditionsLines = g.conditionsLines ? 0 : 1;
      break;
    default:
      return 0;
  }
  Erase(0);
  Draw(1);
  return 1;
}

void GreenReader::SetAvoidRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  avoidRect[0] = left, avoidRect[1] = top, avoidRect[2] = right, avoidRect[3] = bottom;
}

// ---- the view --------------------------------------------------------------------------------

bool GreenReader::QuadAccepted(const float candidate[8]) {
  if (!GreenQuadInsideGrid(candidate, ViewHeading(), Columns(), Rows())) return false;
  std::copy(candidate, candidate + 8, quad);
  gGreenGrid.SetView(quad, ViewHeading());
  Erase(0);
  Draw(1);
  return true;
}

// Keeps the centre and derives the size from the grid's column count: 400 columns at zoom 4 give a
// view 100 cells high, and 150 wide at an aspect of 1.5. The test also turns away NaN.
void GreenReader::SetZoom(float zoom) {
  if (!Local() || !Turn() || !(zoom > 0.0f)) return;
  const float cx = (quad[0] + quad[2]) / 2.0f, cz = (quad[1] + quad[5]) / 2.0f;
  const float halfHeight = static_cast<float>(Columns()) / zoom / 2.0f, halfWidth = halfHeight * aspect;
  const float box[8] = {cx - halfWidth, cz - halfHeight, cx + halfWidth, cz - halfHeight,
                        cx - halfWidth, cz + halfHeight, cx + halfWidth, cz + halfHeight};
  // Locked before the redraw inside QuadAccepted; otherwise a landing point outside the new box
  // would make Draw replace it with the automatic layout.
  viewLocked = 1;
  QuadAccepted(box);
}

// Closes a pan or zoom drag: the JW_HideCursor call pairs with the JW_ShowCursor at its start.
void GreenReader::EndDrag(int32_t x, int32_t y) {
  JW_SetMousePos(static_cast<int16_t>(x), static_cast<int16_t>(y));
  JW_HideCursor();
  Erase(0);
  Draw(1);
}

// Moving down zooms out and moving up zooms in, by the movement since the last pass and not by the
// distance from the start.
void GreenReader::ZoomDrag(int32_t x, int32_t y) {
  if (!Local() || !Turn()) return;
  viewLocked = 1;
  JW_ShowCursor();
  int32_t z0 = y;
  int16_t px = static_cast<int16_t>(x), py = static_cast<int16_t>(y);
  while (JW_IsMouseButtonDown()) {
    JW_GetMousePos(&px, &py);
    if (py != z0) {
      const bool out = py > z0;
      // One step per 32 pixels moved, at least one: 100 pixels make three steps, 10 make one.
      const int32_t n = std::max(1, std::abs(py - z0) >> 5);
      for (int32_t i = 0; i < n; ++i) {
        if (!out && gGreenGrid.GetZoom() > 3500.0f) break;
        const float f = out ? 0.05f : -0.05f;
        // Each side moves by 5 % of the current size, so a step scales the view by 1.1 or 0.9. The
        // size is read anew each time because QuadAccepted has changed the quad.
        const float dx = (quad[2] - quad[0]) * f, dz = (quad[5] - quad[1]) * f;
        const float box[8] = {quad[0] - dx, quad[1] - dz, quad[2] + dx, quad[3] - dz,
                              quad[4] - dx, quad[5] + dz, quad[6] + dx, quad[7] + dz};
        if (!QuadAccepted(box)) break;
      }
    }
    z0 = py;
    KeepAlive();
  }
  EndDrag(px, py);
}

void GreenReader::PanDrag(int32_t x, int32_t y) {
  if (!Local() || !Turn()) return;
  viewLocked = 1;
  JW_ShowCursor();
  const float zoom = gGreenGrid.GetZoom();
  int16_t px = static_cast<int16_t>(x), py = static_cast<int16_t>(y);
  int32_t lastX = x, lastY = y;
  while (JW_IsMouseButtonDown()) {
    JW_GetMousePos(&px, &py);
    // Last minus current, so the ground follows the pointer.
    const float dx = static_cast<float>(lastX - px), dy = static_cast<float>(lastY - py);
    if ((dx != 0.0f || dy != 0.0f) && zoom > 0.0f) {
      int32_t si = 0, co = 0;
      MATH_sincos(ViewHeading(), &si, &co);
      const float s = static_cast<float>(si) / 65536.0f, c = static_cast<float>(co) / 65536.0f;
      // Turns the screen movement by the view's heading into grid axes; dividing by zoom makes a
      // closer view move fewer cells. At heading 0 and zoom 4, 20 pixels to the right shift the
      // quad by -5 cells.
      const float tx = (c * dx - s * dy) / zoom, tz = (c * dy + s * dx) / zoom;
      float box[8];
      for (int k = 0; k < 4; ++k) box[2 * k] = quad[2 * k] + tx, box[2 * k + 1] = quad[2 * k + 1] + tz;
      QuadAccepted(box);
    }
    // Updated even after a refused move, so movement against the grid's edge is not saved up and
    // made good later.
    lastX = px, lastY = py;
    KeepAlive();
  }
  EndDrag(px, py);
}

// Moves the aim with the pointer and holds the pointer inside the panel and the aim cone. autoClub
// is handed on to the aim target's Reset; a right-button drag passes 0.
void GreenReader::AimDrag(int32_t x, int32_t y, int32_t autoClub) {
  if (!Local() || !Turn()) return;
  const JW_Rect r = gGreenGrid.readerRect;
  // One pixel off on purpose: the first pass then sees a change and sets the aim even if the
  // pointer never moves.
  int32_t prevX = x + 1, prevY = y;
  JW_ShowCursor();
  if (gAimTargetServices.resetAggrSafeChoice) gAimTargetServices.resetAggrSafeChoice();
  int32_t cx = x, cy = y;
  while (JW_IsMouseButtonDown()) {
    if (!JW_PtInRect(cx, cy, &r)) {
      JW_SetMousePos(static_cast<int16_t>(prevX), static_cast<int16_t>(prevY));
      cx = prevX, cy = prevY;
    }
    if (cx != prevX || cy != prevY) {
      int32_t p[2] = {cx - rect_.left, cy - rect_.top};
      // A point outside the cone is replaced by the previous one, and the pointer is put back
      // there below, so it appears to stop at the cone's edge.
      if (!IsInAimCone(p[0], p[1])) p[0] = prevX - rect_.left, p[1] = prevY - rect_.top;
      gGreenGrid.ReaderToWorldClamped(gShotAimPoint, p);
      if (gAimTargetControl) {
        gAimTargetControl->Erase(0);
        gAimTargetControl->Reset(autoClub, 0, 0, 1);
      }
      prevX = rect_.left + p[0], prevY = rect_.top + p[1];
      JW_SetMousePos(static_cast<int16_t>(prevX), static_cast<int16_t>(prevY));
    }
    int16_t mx = 0, my = 0;
    JW_GetMousePos(&mx, &my);
    cx = mx, cy = my;
    KeepAlive();
  }
  JW_SetMousePos(static_cast<int16_t>(cx), static_cast<int16_t>(cy));
  JW_HideCursor();
  if (gAimTargetControl) gAimTargetControl->OnAimChanged();
  // The 1 lets the panel change sides even while it has focus, now that the drag is over.
  FollowAim(1);
}

// Takes panel pixels, not screen pixels. The direction from the ball to that ground point is
// compared with the main view's heading; with no player nothing is in the cone.
bool GreenReader::IsInAimCone(int32_t x, int32_t y) {
  const GolfPlayer *player = Player();
  if (!player) return false;
  Vec3 point{};
  const int32_t pixel[2] = {x, y};
  gGreenGrid.ReaderToWorld(point, pixel);
  return GreenHeadingInCone(ViewHeading(), HeadingBetween(player->record.position, point));
}

// ---- following the aim -----------------------------------------------------------------------

void GreenReader::FollowAim(int32_t keepFocus) {
  if (!Local() || !Turn() || !SwitchedOn() || !Pin() || !gAimTargetControl) return;
  const Vec3 landing = gAimTargetControl->landingPoint;
  if (landing.x == cachedAim.x && landing.y == cachedAim.y && landing.z == cachedAim.z) return;
  cachedAim = landing;
  const bool shown = (flags_ & kUiShown) != 0;
  if (HasFocus() && !keepFocus) {
    Erase(0);
    Draw(0);
    gGreenGrid.MaskPages();
    // Spoils the cached point on purpose: the move aside was put off while the panel has focus,
    // and the next call must not take the aim as already handled.
    cachedAim.x += 1.0f;
    return;
  }
  ViewPixel pixel{};
  ViewWorldToScreen(&gMainView, landing, pixel);
  const bool move = GreenReaderMovesAside(pixel.x, avoidRect, gDisplayModeIndex, gScreenWidth);
  // The place is updated even while the control is hidden, so it is right when shown again;
  // painting waits for shown. A result of 0 means it stayed and is redrawn where it is.
  if (gGreenGrid.SetAlternativePosition(move ? 1 : 0) == 0) {
    if (shown) {
      Erase(0);
      Draw(0);
      gGreenGrid.MaskPages();
    }
  } else if (shown) {
    // The mask is lifted before the panel changes sides and set again after it is drawn at its new
    // place.
    gGreenGrid.UnmaskPages();
    Erase(1);
    Draw(1);
    gGreenGrid.MaskPages();
    if (gAimTargetControl) gAimTargetControl->Reset(0, 0, 0, 1);
  }
}

// Erases while the control still counts as shown, because Erase ignores a hidden one.
void GreenReader::HideForInset() {
  if (!Ready() || !(flags_ & kUiShown) || !Pin()) return;
  Erase(1);
  SetShown(0, 0);
  gGreenGrid.UnmaskPages();
}

// The counterpart of HideForInset; it does nothing if the control is already shown.
void GreenReader::ShowAfterAim() {
  if (!Ready() || (flags_ & kUiShown) || !Pin()) return;
  SetShown(1, 1);
  gGreenGrid.MaskPages();
}
