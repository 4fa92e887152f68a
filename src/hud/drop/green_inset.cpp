/*
 * Shows a picture of the ground around a reference point and lets the player click where the ball
 * is to be dropped. ChooseDropPointOnInset gives the control a screen of its own, and
 * DropPointChooser then runs a modal loop until a click is accepted or the program quits. One
 * shared image holds the rectangle, the centre and the stretch of world shown; its centre must be
 * set before painting, and painting may move it toward the pin. The same rule colours the pixels
 * and judges the clicks, both measured from that centre.
 */
#include "hud/drop/green_inset.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "course/physics/play_codes.h"
#include "course/physics/surface_physics.h"
#include "course/surface_map_colours.h"
#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/cursor.h"
#include "gfx/jw/shell_anim.h"
#include "hud/game_view.h"
#include "hud/road_trace.h"
#include "platform/platform.h"
#include "platform/winmsg.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"
#include "sys/cora/cora_print.h"
#include "ui/dialog.h"
#include "ui/game_text.h"
#include "ui/generic_control.h"
#include "ui/screen_manager.h"
#include "ui/ui_screen.h"

GreenInsetImage gGreenInsetImage;

namespace {

// Set while the chooser's loop runs and null otherwise; it doesn't own the control.
GreenInset *gActiveInset = nullptr;

float Distance(const Vec3 &a, const Vec3 &b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

Vec3 PinPoint() {
  Vec3 pin{};
  // Without a game the pin stays at the origin.
  if (gCurrentGame) gCurrentGame->GetPinPosition(&pin);
  return pin;
}

// Clamped because the result indexes tables of five entries.
int32_t Mode() { return std::clamp<int32_t>(gDisplayModeIndex, 0, 4); }

// A line of the picture, clipped to it; `on` decides per step whether the
// pixel is drawn.
template <typename On>
void Line(uint16_t *pixels, int32_t stride, int32_t w, int32_t h, float x0, float y0, float x1, float y1,
          uint16_t colour, On &&on) {
  const float dx = x1 - x0, dy = y1 - y0;
  // Takes one step per pixel along the longer axis, so the line has no gaps: from (0, 0) to (10,
  // 4) it makes 10 steps of 1 across and 0.4 down. A line of no length still draws its one pixel.
  const auto n = static_cast<int32_t>(std::max(std::fabs(dx), std::fabs(dy)));
  const float sx = n > 0 ? dx / static_cast<float>(n) : 0.0f, sy = n > 0 ? dy / static_cast<float>(n) : 0.0f;
  float x = x0, y = y0;
  for (int32_t i = 0; i <= n; ++i, x += sx, y += sy) {
    const auto px = static_cast<int32_t>(std::lround(x)), py = static_cast<int32_t>(std::lround(y));
    if (px >= 0 && py >= 0 && px < w && py < h && on(i)) pixels[static_cast<size_t>(py) * stride + px] = colour;
  }
}

}  // namespace

// ---- the rule --------------------------------------------------------------------------------

bool DropPointAllowed(const Vec3 &q, const Vec3 &p, const Vec3 &pin) {
  // Works out the pin's distance for a single query; painting passes it in, since it is the same
  // for every pixel.
  return DropPointAllowed(q, p, pin, Distance(pin, p));
}

bool DropPointAllowed(const Vec3 &q0, const Vec3 &p, const Vec3 &pin, float pinDistance) {
  // The height is replaced by the reference point's, so a slope doesn't use up part of the reach.
  const Vec3 q{q0.x, q0.y, p.z};
  // Written as a negated comparison so that a NaN distance is refused as well; the same holds for
  // the next test.
  if (!(Distance(q, p) <= kDropReach)) return false;
  // The drop may not be nearer the pin than the reference point; an equal distance is allowed.
  if (!(pinDistance <= Distance(pin, q))) return false;
  const uint8_t surface = TerrainSurfaceDetailAt(q.x, q.y);
  // The upper four bits carry the surface code that the physics tests take; the lower four are
  // masked off.
  const auto code = static_cast<uint8_t>(surface & 0xF0);
  if (IsOBCode(code) || IsWaterCode(code)) return false;
  if (SurfacePhysicsFlags(code) == 0) return false;
  // Looks a short way along x as well, so a point with water just beyond it on that side is
  // refused though it is dry itself.
  return !IsWaterCode(static_cast<uint8_t>(TerrainSurfaceDetailAt(q.x + kDropWaterProbe, q.y) & 0xF0));
}

Vec3 StepTowardPin(const Vec3 &p, const Vec3 &pin) {
  const float d = Distance(pin, p);
  // Within one step of the pin (or on it) the pin is the last place to try:
  // a step of the full reach would pass it.
  if (!(d > kDropReach)) return pin;
  // k is the share of the distance that remains. At four reaches from the pin k is 0.75, so the
  // new point lies three reaches away on the same line.
  const float k = (d - kDropReach) / d;
  return {pin.x + (p.x - pin.x) * k, pin.y + (p.y - pin.y) * k, pin.z + (p.z - pin.z) * k};
}

void ClampPinToInset(int32_t rx, int32_t ry, int32_t &px, int32_t &py, int32_t w, int32_t h) {
  // The upper limits are never below the lower one, as std::clamp requires, even for a picture
  // narrower than its margins.
  const int32_t lo = kInsetPinMargin, hiX = std::max(lo, w - kInsetPinMargin), hiY = std::max(lo, h - kInsetPinMargin);
  const auto along = [](int32_t a0, int32_t b0, int32_t a1, int32_t b1, int32_t a) {
    // b on the line through (a0, b0) and (a1, b1) at a.
    if (a1 == a0) return b1;
    return b0 + static_cast<int32_t>(std::lround(static_cast<double>(b1 - b0) * (a - a0) / (a1 - a0)));
  };
  // The pin slides along the line to the reference point instead of being cut off on one axis, so
  // the drawn direction stays true. With the reference at (100, 100), the pin at (300, 200) and
  // hiX 200, it lands on (200, 150).
  if (px < lo || px > hiX) {
    const int32_t x = std::clamp(px, lo, hiX);
    py = along(rx, ry, px, py, x);
    px = x;
  }
  if (py < lo || py > hiY) {
    const int32_t y = std::clamp(py, lo, hiY);
    px = along(ry, rx, py, px, y);
    py = y;
  }
  // A last clamp is needed because sliding to one edge can push the other coordinate out when the
  // reference point itself lies outside the margins.
  px = std::clamp(px, lo, hiX);
  py = std::clamp(py, lo, hiY);
}

// Blurs in place: each pixel becomes the sum of itself, three to its right and three below,
// divided by 8. Seven samples over 8 also darken slightly: a red of 31 gives 217 / 8 = 27. The
// scan runs right and down, so the samples are still unblurred. The last three rows and columns
// lack neighbours and stay as they are.
void SoftenInset(uint16_t *pixels, int32_t width, int32_t height, int32_t stride) {
  for (int32_t y = 0; y + 3 < height; ++y)
    for (int32_t x = 0; x + 3 < width; ++x) {
      uint16_t &p = pixels[static_cast<size_t>(y) * stride + x];
      // Outline pixels keep their colour, though they still count in their neighbours' sums.
      if (p == kInsetOutline) continue;
      uint32_t r = 0, g = 0, b = 0;
      // Splits a 16-bit pixel into 5 bits of red, 6 of green and 5 of blue; adding them packed
      // would carry from one channel into the next.
      const auto add = [&](uint16_t c) { r += c >> 11, g += (c >> 5) & 0x3F, b += c & 0x1F; };
      add(p);
      for (int32_t k = 1; k <= 3; ++k) {
        add(pixels[static_cast<size_t>(y) * stride + x + k]);
        add(pixels[static_cast<size_t>(y + k) * stride + x]);
      }
      p = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 3) << 5) | (b >> 3));
    }
}

// ---- the picture -----------------------------------------------------------------------------

GreenInsetImage::~GreenInsetImage() { Release(); }

void GreenInsetImage::Init() {
  static constexpr int32_t kLeft[5] = {220, 281, 300, 455, 570};
  static constexpr int32_t kTop[5] = {164, 205, 205, 205, 205};
  const int32_t m = Mode();
  // The picture takes 45 percent of the screen each way: 460 by 345 pixels at 1024 by 768.
  screenRect = {kLeft[m], kTop[m], kLeft[m] + static_cast<int32_t>(0.45 * gScreenWidth),
                kTop[m] + static_cast<int32_t>(0.45 * gScreenHeight)};
  frameRect = screenRect;
  pixelWidth = screenRect.right - screenRect.left;
  pixelHeight = screenRect.bottom - screenRect.top;
  // Init runs for each new control, so art and font are loaded just when not yet held. The brush
  // is locked after a successful load alone, which Release relies on.
  if (!flagArt.valid && BrushLoad(&flagArt, &gInterfaceArtSpec[m], kInsetFlag, kBrushUnpackNow, 0, 0, 0) == kBrushOk)
    BrushLock(&flagArt);
  // A font that fails to load is left at 0, and Paint then omits the texts.
  if (!font && FnpLoadFont(&font, &gFontsSpec, kInsetFont, 8) != kFnpOk) font = 0;
}

void GreenInsetImage::Release() {
  // The unlock must come before the free. Both handles are reset, so a second call, such as the
  // destructor's, does nothing.
  if (flagArt.valid) {
    BrushUnlock(&flagArt);
    BrushFree(&flagArt);
    flagArt = Brush{};
  }
  if (font) {
    FnpFreeFont(&font);
    font = 0;
  }
}

void GreenInsetImage::SetCentre(float x, float y, float z) {
  centre = {x, y, z};
  // The map's u runs against the world's x, while v runs with y. The two conversions below must
  // undo exactly this.
  const float u = gTerrain.halfWidth - x, v = gTerrain.halfDepth + y;
  const float side = 2.0f * kInsetHalfSide;
  const float aspect = pixelHeight > 0 ? static_cast<float>(pixelWidth) / static_cast<float>(pixelHeight) : 1.0f;
  // The window is widened equally on both sides to match the picture's shape, so a pixel covers
  // the same length both ways. At 460 by 345 the aspect is 4/3, which adds a sixth of the side
  // left and right.
  const float widen = (aspect * side - side) / 2.0f;
  const float u0 = u - kInsetHalfSide - widen, u1 = u + kInsetHalfSide + widen;
  const float v0 = v - kInsetHalfSide, v1 = v + kInsetHalfSide;
  // The first pair must remain the smallest u and v, because painting and the conversions use it
  // as the origin.
  const float corners[8] = {u0, v0, u1, v0, u0, v1, u1, v1};
  std::copy(std::begin(corners), std::end(corners), worldCorners);
  worldWidth = u1 - u0;
  worldHeight = v1 - v0;
}

void GreenInsetImage::WorldToPanel(const Vec3 &point, int32_t out[2]) const {
  const float u = gTerrain.halfWidth - point.x, v = gTerrain.halfDepth + point.y;
  const float px = worldWidth > 0.0f ? (u - worldCorners[0]) / worldWidth * static_cast<float>(pixelWidth) : 0.0f;
  const float py = worldHeight > 0.0f ? (v - worldCorners[1]) / worldHeight * static_cast<float>(pixelHeight) : 0.0f;
  // Limited before the cast, since converting a float too large for int is undefined. Points
  // outside the picture remain outside and are not clipped here.
  out[0] = static_cast<int32_t>(std::clamp(px, -1.0e6f, 1.0e6f));
  out[1] = static_cast<int32_t>(std::clamp(py, -1.0e6f, 1.0e6f));
}

void GreenInsetImage::PanelToWorld(int32_t px, int32_t py, Vec3 &out) const {
  const float fx = pixelWidth > 0 ? static_cast<float>(px) / static_cast<float>(pixelWidth) : 0.0f;
  const float fy = pixelHeight > 0 ? static_cast<float>(py) / static_cast<float>(pixelHeight) : 0.0f;
  out.x = gTerrain.halfWidth - (fx * worldWidth + worldCorners[0]);
  out.y = fy * worldHeight + worldCorners[1] - gTerrain.halfDepth;
  // The height is read from the terrain after x and y are known, as the picture carries none.
  out.z = TerrainHeightAt(out.x, out.y);
}

// Colours the ground pixel by pixel and answers whether at least one allowed point was seen, which
// decides if the search in Paint goes on.
bool GreenInsetImage::PaintGround(uint16_t *pixels, int32_t stride, float pinDistance, const Vec3 &pin) {
  const float du = worldWidth / static_cast<float>(std::max(pixelWidth, 1));
  const float dv = worldHeight / static_cast<float>(std::max(pixelHeight, 1));
  bool any = false;
  for (int32_t y = 0; y < pixelHeight; ++y) {
    // The border is marked on odd rows alone, which makes it a dotted edge.
    const bool outlineRow = (y & 1) != 0;
    bool previous = false;
    uint16_t *row = pixels + static_cast<size_t>(y) * stride;
    const float v = worldCorners[1] + static_cast<float>(y) * dv;
    for (int32_t x = 0; x < pixelWidth; ++x) {
      const float u = worldCorners[0] + static_cast<float>(x) * du;
      const Vec3 q{gTerrain.halfWidth - u, v - gTerrain.halfDepth, centre.z};
      const uint8_t surface = TerrainSurfaceDetailAt(q.x, q.y);
      const bool allowed = DropPointAllowed(q, centre, pin, pinDistance);
      any = any || allowed;
      uint16_t colour;
      // Allowed ground, water and the rest get separate colours; the two tables are indexed with
      // the full surface byte, the water test with its upper half.
      if (allowed) colour = static_cast<uint16_t>(gSurfaceDropColours[surface]);
      else if (IsWaterCode(static_cast<uint8_t>(surface & 0xF0))) colour = kInsetWater;
      else colour = static_cast<uint16_t>(gSurfaceMapColours[surface]);
      // The border lies where the answer differs from the pixel to the left. The first column is
      // excluded because previous is merely a starting value there.
      if (outlineRow && x > 0 && allowed != previous) colour = kInsetOutline;
      row[x] = colour;
      previous = allowed;
    }
  }
  return any;
}

void GreenInsetImage::PaintPinLine(uint16_t *pixels, int32_t stride, const Vec3 &pin) {
  int32_t p[2], q[2];
  WorldToPanel(centre, p);
  WorldToPanel(pin, q);
  ClampPinToInset(p[0], p[1], q[0], q[1], pixelWidth, pixelHeight);
  // Kept for Paint, which places the flag and label by it, so this must run before they are drawn.
  pinPixel[0] = q[0], pinPixel[1] = q[1];
  const auto px = static_cast<float>(p[0]), py = static_cast<float>(p[1]);
  const auto qx = static_cast<float>(q[0]), qy = static_cast<float>(q[1]);
  // Two pixels off, four on, from the reference point.
  Line(pixels, stride, pixelWidth, pixelHeight, px, py, qx, qy, kInsetOutline, [](int32_t i) { return i % 6 >= 2; });
  // With both points on one pixel there is no direction for an arrowhead.
  if (p[0] == q[0] && p[1] == q[1]) return;
  // The angle points from the pin back to the reference point; two strokes of 10 pixels, about 37
  // degrees to either side of it, form the head.
  const float back = std::atan2(py - qy, px - qx);
  for (const float turn : {0.65f, -0.65f})
    Line(pixels, stride, pixelWidth, pixelHeight, qx, qy, qx + 10.0f * std::cos(back + turn),
         qy + 10.0f * std::sin(back + turn), kInsetOutline, [](int32_t) { return true; });
}

bool GreenInsetImage::Paint(int32_t toScreen) {
  JW_GraphicsWorld *page = &gPageWorlds[gWorkPage];
  DrawFramedBox(screenRect, page, nullptr, &frameRect);
  int32_t pw = 0, ph = 0;
  auto *pagePixels = page->window ? reinterpret_cast<uint16_t *>(JW_LockWorldPixels(page, &pw, &ph)) : nullptr;
  // Without pixels, or with the picture reaching past the page, just the frame is shown. The
  // answer is true, so the caller doesn't take it for a lack of allowed ground.
  if (!pagePixels || screenRect.left < 0 || screenRect.top < 0 || screenRect.right > pw || screenRect.bottom > ph) {
    JW_AddDirtyRect(&frameRect);
    if (toScreen) JW_UpdateScreen();
    return true;
  }
  // The page's width pw also serves as the stride, so the picture is drawn directly into the page.
  uint16_t *pixels = pagePixels + static_cast<size_t>(screenRect.top) * pw + screenRect.left;
  const Vec3 pin = PinPoint();
  bool found = false;
  // Paints around the centre and, if nothing is allowed, moves the centre a step toward the pin
  // and paints again over the old picture. It ends on allowed ground, after kInsetSearchSteps
  // moves, or on the pin itself.
  for (int32_t step = 0;; ++step) {
    const float pinDistance = Distance(pin, centre);
    if (PaintGround(pixels, pw, pinDistance, pin)) {
      found = true;
      break;
    }
    // Nothing allowed: nearer the pin, which is as far as the search goes.
    if (step >= kInsetSearchSteps || pinDistance == 0.0f) break;
    Vec3 next = StepTowardPin(centre, pin);
    // The step interpolates the height between two points, so the terrain's own height replaces
    // it.
    next.z = TerrainHeightAt(next.x, next.y);
    SetCentre(next.x, next.y, next.z);
  }
  // Measured again because the search may have moved the centre; the label shows this value
  // without its decimals.
  const float pinDistance = Distance(pin, centre);
  PaintPinLine(pixels, pw, pin);
  // Comes after the line, whose outline colour it leaves sharp, and before the flag and texts,
  // which it would blur.
  SoftenInset(pixels, pixelWidth, pixelHeight, pw);
  // The flag goes on the side with more room: in a picture 460 wide, a pin at 100 puts it at 125
  // and a pin at 300 at 253.
  const int32_t flagX = pinPixel[0] < pixelWidth / 2 ? pinPixel[0] + 25 : pinPixel[0] - 47;
  const int32_t flagY = pinPixel[1] + 2;
  // Stays 0 without the flag art, so the label moves up to the flag's place.
  int32_t flagWidth = 0;
  if (flagArt.valid) {
    flagWidth = flagArt.width * 3 / 4;
    BrushDrawCached(&flagArt, page, screenRect, flagWidth, flagArt.height * 3 / 4, screenRect.left + flagX,
                    screenRect.top + flagY);
  }
  if (font) {
    FnpSetFont(font, page, kFnpLeft, 0xFFFFFFFFu, 0, 0, 1, 0xFF000000u);
    FnpDrawText(screenRect.left + 2, screenRect.top + 2, gBallDropUIHelp ? gBallDropUIHelp : "");
    char label[96];
    std::snprintf(label, sizeof label, "(%d %s)", static_cast<int>(pinDistance),
                  gBallDropUIDistanceToPin ? gBallDropUIDistanceToPin : "");
    FnpSetFont(font, page, kFnpLeft, kInsetLabelColour, 0, 0, 1, 0xFF000000u);
    FnpDrawText(screenRect.left + flagX + flagWidth, screenRect.top + flagY + 5, label);
  }
  JW_AddDirtyRect(&frameRect);
  if (toScreen) JW_UpdateScreen();
  return found;
}

// ---- the control -----------------------------------------------------------------------------

GreenInset::GreenInset() : UiControl(kUiEnabled | kUiShown, kGreenInsetId, 0, 0, nullptr) {
  // Init has to run first, as the control's rectangle is copied from the image.
  gGreenInsetImage.Init();
  const JW_Rect &r = gGreenInsetImage.screenRect;
  SetRect(r.left, r.top, r.right, r.bottom);
}

void GreenInset::Draw(int32_t toScreen) {
  if (flags_ & kUiShown) groundFound = gGreenInsetImage.Paint(toScreen);
}

void GreenInset::Erase(int32_t toScreen) {
  if (!(flags_ & kUiShown)) return;
  const JW_Rect &r = gGreenInsetImage.frameRect;
  // The background is copied back just when toScreen is set; otherwise the area is merely marked
  // dirty.
  if (toScreen) JW_CopyWorldRect(&gPageWorlds[gWorkPage], &r, &gPageWorlds[gBackgroundPage], &r);
  JW_AddDirtyRect(&r);
  if (toScreen) JW_UpdateScreen();
}

bool GreenInset::Allows(int32_t x, int32_t y, Vec3 &out) const {
  // A point outside the control returns before out is written; inside it, out is filled even when
  // the answer is false.
  if (!JW_PtInRect(x, y, &rect_)) return false;
  gGreenInsetImage.PanelToWorld(x - rect_.left, y - rect_.top, out);
  const Vec3 p = gGreenInsetImage.GetCentre();
  return DropPointAllowed(out, p, PinPoint());
}

int32_t GreenInset::OnMouseDown(int32_t x, int32_t y, uint32_t) {
  Vec3 q{};
  if (Allows(x, y, q)) {
    // The chosen point takes the centre's height, not the terrain height under the click, so a
    // caller needing the ground must look it up.
    chosen = {q.x, q.y, gGreenInsetImage.GetCentre().z};
    done = 1;
  }
  // Nothing else takes a click while the choice runs.
  return 1;
}

Vec3 DropPointChooser(GreenInset &inset, const Vec3 &start) {
  inset.chosen = start;
  gGreenInsetImage.SetCentre(start.x, start.y, start.z);
  inset.Draw(1);
  // Read back after drawing, because the search may have moved the centre. This is also the answer
  // if the loop ends without a click.
  inset.chosen = gGreenInsetImage.GetCentre();
  if (!inset.groundFound) {
    debugprint(PRINT_GENERAL, "DropPointChooser - no allowed ground up to the pin; dropped at %.2f %.2f\n", static_cast<double>(inset.chosen.x),
                   static_cast<double>(inset.chosen.y));
    inset.Erase(1);
    return inset.chosen;
  }
  TraceShotStage("drop chooser", nullptr);
  // If a pointer can't be allocated it is null, and the loop shows the arrow in its place.
  auto *drop = new (std::nothrow) ShellAnim(kDropPointer, 0, 0, 1, 15, 0, 0);
  auto *noDrop = new (std::nothrow) ShellAnim(kNoDropPointer, 0, 0, 1, 15, 0, 0);
  // Cleared just before the loop, so a click from an earlier choice can't end this one at once.
  inset.done = 0;
  gActiveInset = &inset;
  // The choice waits as a dialog waits: the network side answers the other
  // players' keep-alives meanwhile and holds their game messages for after.
  GameModeBase *const game = gCurrentGame;
  // The earlier value is kept, not assumed to be 0, because the choice may run while another
  // dialog is marked modal.
  const uint32_t wasModal = game ? game->modalDialog.load() : 0;
  if (game) game->modalDialog = 1;
  int32_t state = 0;
  // The choice ends, as the main loop does, on a quit or once the window is
  // closed (its queue window destroyed): the ball then lies on the
  // reference point.
  while (!inset.done && !gQuitRequested) {
    int16_t mx = 0, my = 0;
    JW_GetMousePos(&mx, &my);
    Vec3 q{};
    int32_t want = 0;
    // The pointer has three states: 0 outside the picture, 1 over allowed ground, 2 over ground
    // that is refused.
    if (inset.HitTest(mx, my, 0)) want = inset.Allows(mx, my, q) ? 1 : 2;
    // The cursor is set on a change alone, not on every pass of the loop.
    if (want != state) {
      state = want;
      ShellAnim *sprite = want == 1 ? drop : want == 2 ? noDrop : nullptr;
      if (sprite) JW_SetCursorSprite(sprite);
      else JW_SetArrowCursor();
    }
    PlatMsg m;
    // Golf and network messages stay queued for the main loop.
    if (PLAT_PeekMessage(&m, 0, 0, 0x3FF, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        // The quit message was taken off the queue here, so it is posted again for the main loop
        // to see.
        PLAT_PostQuitMessage(static_cast<int>(m.wParam));
        break;
      }
      // A message without a window would reach no window procedure, so it is directed to the queue
      // window.
      if (m.hwnd == 0) m.hwnd = gQueueWindow;
      PLAT_DispatchMessage(&m);
    } else if (PLAT_PeekMessage(&m, 0, kDeferredClickMessage, kDeferredClickMessage, PM_REMOVE)) {
      // Handled when no ordinary message is waiting, so those are taken first.
      RunDeferredClick(static_cast<uint32_t>(m.wParam), m.lParam);
    } else {
      // Rests until the player moves or clicks, or the next frame is due.
      const int rest = RunModalIdleStep();
      if (rest > 0) PLAT_WaitMessage(static_cast<uint32_t>(rest), TakenByModalLoop);
    }
  }
  // Put back only if the same game is still current; the messages handled in the loop may have
  // ended it, and the old pointer would then be stale.
  if (game && gCurrentGame == game) game->modalDialog = wasModal;
  if (inset.done) TraceShotStage("drop chosen", nullptr);
  gActiveInset = nullptr;
  JW_SetArrowCursor();
  // The cursor must let go of both sprites before they are deleted below, or it would be left
  // pointing at freed memory.
  if (gCursorSprite == drop || gCursorSprite == noDrop) JW_SetCursorSprite(nullptr);
  delete drop;
  delete noDrop;
  inset.Erase(1);
  return inset.chosen;
}

GreenInset *ActiveGreenInset() { return gActiveInset; }

Vec3 ChooseDropPointOnInset(const Vec3 &start) {
  // The input goes to a screen of the choice's own that holds the inset
  // alone. Over the game screen or the after-shot menu, whose earlier
  // controls stand on top, the aim or a row of the menu took every click
  // before the inset saw it, and the choice never ended.
  auto *screen = new (std::nothrow) UiScreen;
  auto *inset = screen ? new (std::nothrow) GreenInset() : nullptr;
  if (!inset) {
    // Reached when either allocation fails; deleting a null screen does nothing, and the ball
    // stays at the start.
    delete screen;
    return start;
  }
  screen->AddControl(inset);
  // The shot left the pointer locked out and perhaps busy: the choice is
  // the player's to click, and everything goes back as it was after.
  UiScreen *const wasCurrent = gCurrentScreen;
  // Lock, busy cursor and current screen are saved before any is changed, and all three are
  // restored after the choice, whichever way it ended.
  const uint32_t wasLocked = gInputLocked;
  const int32_t wasBusy = JW_IsBusyCursorOn();
  gCurrentScreen = screen;
  gInputLocked = 0;
  if (wasBusy) JW_SetBusyCursor(0);
  const Vec3 chosen = DropPointChooser(*inset, start);
  if (wasBusy) JW_SetBusyCursor(1);
  gInputLocked = wasLocked;
  gCurrentScreen = wasCurrent;
  // The control is taken off the screen before either is deleted, so the screen never holds a
  // freed control.
  screen->RemoveControl(inset);
  delete inset;
  delete screen;
  return chosen;
}
