/*
 * Paints a height-coloured map of the green, seen from above, into a 16-bit picture and puts that
 * picture on the page as a framed panel. MeasureGreenHeights must run before SetView, because
 * SetView turns the measured heights into the colour scale, stores the view and renders the
 * picture. DrawPanel only copies the finished picture and adds aim marks and text, so a changed
 * palette or switch shows after the next render, not the next draw. The conversions between world
 * points and picture pixels share the stored view box and heading with the renderer, which keeps
 * markers and map in register. Fading, erasing and masking all work on frameRect and so act
 * wherever the frame was last placed.
 */
#include "hud/green/green_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "course/physics/play_codes.h"
#include "course/surface_map_colours.h"
#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "gfx/cora/blit.h"
#include "gfx/cora/gfx_math.h"
#include "gfx/cora/window.h"
#include "gfx/font/fnp.h"
#include "gfx/shapes/shape_convert.h"
#include "hud/game_view.h"
#include "hud/green/green_reader.h"
#include "hud/hud_bar.h"
#include "hud/shot/aim_target.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"

GreenGrid gGreenGrid;
// The function pointer in here may be null; DrawTextLines tests it before the call.
GreenReaderServices gGreenReaderServices;

namespace {


// The clamp keeps the index within 0 to 4 for the per-mode tables of places and art folders.
int32_t Mode() { return std::clamp<int32_t>(gDisplayModeIndex, 0, 4); }

void SinCos(int32_t heading, float &s, float &c) {
  int32_t si = 0, co = 0;
  MATH_sincos(heading & 0xFFFF, &si, &co);
  s = static_cast<float>(si) / 65536.0f;
  c = static_cast<float>(co) / 65536.0f;
}

// The surface code is the high four bits; the low four are dropped before comparing.
bool IsGreenOrFringe(uint8_t surface) {
  const uint8_t code = surface & 0xF0;
  return code == kSurfGreen || code == kSurfFringe;
}

// Nothing is checked here: the caller must pass a column and row inside the grid and have tested
// that heights exist. Integer heights are 16.16 fixed point, so a stored 98304 is 1.5.
float GridHeight(int32_t column, int32_t row) {
  const size_t index = static_cast<size_t>(row) * static_cast<size_t>(gTerrain.width) + static_cast<size_t>(column);
  if (gTerrain.heightsAreFloat) return static_cast<const float *>(gTerrain.heights)[index];
  return static_cast<float>(static_cast<const int32_t *>(gTerrain.heights)[index]) / 65536.0f;
}

// A float brought to an int without leaving the int's range (NaN gives lo).
int32_t ClampToInt(float v, int32_t lo, int32_t hi) {
  if (!(v >= static_cast<float>(lo))) return lo;
  // Compared before the cast, since converting a float beyond the int's range is undefined.
  // In-range values are cut toward zero.
  if (v >= static_cast<float>(hi)) return hi;
  return static_cast<int32_t>(v);
}

// Grid columns run against world x, and world y becomes grid z. With halfWidth 100, a point at x =
// 30 lies in column 70.
float ToGridX(const Vec3 &p) { return gTerrain.halfWidth - p.x; }
float ToGridZ(const Vec3 &p) { return gTerrain.halfDepth + p.y; }

// Without a current player the origin stands in, so callers need no null test.
Vec3 BallPoint() {
  const GolfPlayer *p = gCurrentPlayer;
  return p ? p->record.position : Vec3{};
}
Vec3 PinPoint() {
  Vec3 pin{};
  if (gCurrentGame) gCurrentGame->GetPinPosition(&pin);
  return pin;
}
bool BallOnGreen() { return gCurrentPlayer && gCurrentPlayer->IsBallOnGreenOrFringe(); }

// Each channel must be at most 255, or its bits spill into the neighbouring field. The low bits
// are dropped: 255, 0, 255 packs to 0xF81F.
uint16_t Pack565(uint32_t r, uint32_t g, uint32_t b) {
  return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// The font colours are 0xAARRGGBB.
void SetTextFont(JW_Handle font, JW_GraphicsWorld *world, uint32_t colour) {
  // Text is set against its right edge, which is why the callers pass an x just inside the right
  // border.
  FnpSetFont(font, world, kFnpRight, colour, 0, 0, 1, 0xFF9E9E9Eu);
}

// `size` is the whole buffer, terminator included. Text that does not fit is cut short, and a full
// buffer is left as it is.
void Append(char *text, size_t size, const char *more) {
  if (!more) return;
  const size_t used = std::strlen(text);
  if (used + 1 >= size) return;
  std::snprintf(text + used, size - used, "%s", more);
}

// One more piece of a line, after `separator` when the line already says
// something (the texts are words and phrases without their separators).
void AppendPiece(char *text, size_t size, const char *more, const char *separator) {
  // An empty piece adds no separator either, so a line never gets a doubled or trailing one.
  if (!more || !*more) return;
  if (text[0]) Append(text, size, separator);
  Append(text, size, more);
}

}  // namespace

// ---- rules -----------------------------------------------------------------------------------

void GreenRulerSpacings(float viewWidth, int32_t imageWidth, int32_t out[4]) {
  // Pixels between ruler ticks for a length in yards. A view with no positive width gives 0 for
  // all four, and the cap of 1 << 20 leaves room for the multiplication by ten below.
  const auto spacing = [&](float yards) {
    return viewWidth > 0.0f ? ClampToInt(yards / viewWidth * static_cast<float>(imageWidth), 0, 1 << 20) : 0;
  };
  int32_t s = spacing(kGreenRulerYards[0]);
  bool drawn = false;
  for (int k = 0; k < 4; ++k) {
    // Once one spacing is drawn, the next is exactly ten times it, so coarse ticks fall on fine
    // ones: 3.7 pixels is cut to 3 and is followed by 30, not 37. Until then each spacing comes
    // from its own yards. Two pixels or fewer are too tight to draw and are stored as 0.
    if (k > 0) s = drawn ? std::min(s * 10, 1 << 20) : spacing(kGreenRulerYards[k]);
    drawn = s > 2;
    out[k] = drawn ? s : 0;
  }
}

// The corners are x, z pairs in the order (x0, z0), (x1, z0), (x0, z1), (x1, z1), not yet turned.
// Each is turned about the box's centre before the test. A corner exactly on the grid's edge
// counts as outside.
bool GreenQuadInsideGrid(const float q[8], int32_t heading, int32_t columns, int32_t rows) {
  float s = 0.0f, c = 0.0f;
  SinCos(heading, s, c);
  const float cx = (q[0] + q[2]) / 2.0f, cz = (q[1] + q[5]) / 2.0f;
  for (int k = 0; k < 4; ++k) {
    const float dx = q[2 * k] - cx, dz = q[2 * k + 1] - cz;
    const float x = c * dx - s * dz + cx, z = c * dz + s * dx + cz;
    // Written as a negated "inside" test so that a NaN corner also returns false.
    if (!(x > 0.0f && x < static_cast<float>(columns) && z > 0.0f && z < static_cast<float>(rows))) return false;
  }
  return true;
}

// ---- life ------------------------------------------------------------------------------------

GreenGrid::GreenGrid() = default;
GreenGrid::~GreenGrid() { Release(); }

// The alternative place is fixed by its left edge and uses the top meant for messages whether or
// not there is a message panel. The default place is fixed by its right edge, so a wider reader
// grows to the left.
JW_Rect GreenGrid::PlaceRect(int32_t alternativePlace) const {
  const int32_t m = Mode();
  const int32_t w = GreenReaderWidth(gScreenWidth), h = GreenReaderHeight(gScreenHeight);
  if (alternativePlace) {
    const int32_t left = kGreenAlternativeLeft[m], top = kGreenTopWithMessages[m];
    return {left, top, left + w, top + h};
  }
  const int32_t right = kGreenDefaultRight[m];
  const int32_t top = gMessagePanel ? kGreenTopWithMessages[m] : kGreenTop[m];
  return {right - w, top, right, top + h};
}

// May be called again after a display mode change: the old picture and brushes are freed first,
// while a font already loaded is kept. Only a missing picture is reported, as 2; a brush or font
// that fails to load is skipped when drawing.
int16_t GreenGrid::LoadArt() {
  readerRect = frameRect = PlaceRect(0);
  alternative = 0;
  masked = 0;
  width = readerRect.right - readerRect.left;
  height = readerRect.bottom - readerRect.top;
  if (image) ShapeFree(image);
  image = ShapeCreate(width, height, 16, 0, 0, nullptr);
  imageClip = {0, 0, width, height};
  JW_FileSpec *folder = &gInterfaceArtSpec[Mode()];
  for (int k = 0; k < kGreenBrushCount; ++k) {
    Brush &b = brushes[k];
    if (b.valid) {
      BrushUnlock(&b);
      BrushFree(&b);
    }
    // The two aim marks are loaded without the unpack-now flag that the other brushes get.
    const uint32_t flags = k == kGreenMark || k == kGreenAim ? 0u : kBrushUnpackNow;
    if (BrushLoad(&b, folder, kGreenBrushFiles[k], flags, 0, 0, 0) == kBrushOk) BrushLock(&b);
  }
  if (!font && FnpLoadFont(&font, &gFontsSpec, kGreenFont, 8) != kFnpOk) font = 0;
  // Gives rampTop 31 and contourStep 4, with contours on and the green colour scheme.
  SetPalette(32, 1, 1);
  return image ? 0 : 2;
}

// Handles are cleared as they are freed, so a second call, such as the destructor's after an
// explicit one, does nothing.
void GreenGrid::Release() {
  if (image) {
    ShapeFree(image);
    image = nullptr;
  }
  for (Brush &b : brushes) {
    if (!b.valid) continue;
    BrushUnlock(&b);
    BrushFree(&b);
    b = Brush{};
  }
  if (font) {
    FnpFreeFont(&font);
    font = 0;
  }
}

// ---- the palette and the place ---------------------------------------------------------------

void GreenGrid::SetPalette(int32_t levels, int32_t contour, int32_t scheme) {
  // Zero or negative levels keep the present ramp. The clamp to 6 through 63 bounds the ramp index
  // and keeps the divisions by rampTop away from zero.
  if (levels > 0) {
    rampTop = static_cast<uint32_t>(std::clamp(levels - 1, 6, 63));
    shadeStep = 5;
    contourStep = static_cast<uint32_t>(levels / 8);
  }
  // 0 switches off, 1 switches on, anything larger toggles, and a negative value leaves the flag
  // alone.
  const auto apply = [](uint32_t &flag, int32_t value) {
    if (value == 0) flag = 0;
    else if (value == 1) flag = 1;
    else if (value > 1) flag = flag ? 0 : 1;
  };
  apply(contours, contour);
  apply(colourScheme, scheme);
  for (uint32_t i = 0; i <= rampTop; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(rampTop);
    uint32_t r, g, b;
    // Scheme 1 runs from a dark green (0, 20, 0) up to (50, 255, 35); the other runs from blue at
    // the lowest level to red at the highest.
    if (colourScheme == 1) {
      r = static_cast<uint32_t>(50.0f * t);
      g = 20 + static_cast<uint32_t>(235.0f * t);
      b = static_cast<uint32_t>(35.0f * t);
    } else {
      r = static_cast<uint32_t>(255.0f * t);
      g = 0;
      b = static_cast<uint32_t>(255.0f * static_cast<float>(rampTop - i) / static_cast<float>(rampTop));
    }
    ramp[i] = Pack565(r, g, b);
  }
  const float span = maxLevel - minLevel;
  // The scale stops contourStep short of the ramp's end, so a contour on the highest ground still
  // has a brighter entry: with rampTop 31 and step 4, the top level lands on 27 and its contour on
  // 31.
  const float top = static_cast<float>(rampTop) - static_cast<float>(contourStep);
  // A flat green has no span to divide by; its level above the minimum is 0, so the factor then
  // hardly matters.
  colourScale = span == 0.0f ? top : top / span;
}

// Returns 1 only when the place really changes. frameRect is not moved here; DrawPanel passes it
// to DrawFramedBox with the new readerRect.
int32_t GreenGrid::SetAlternativePosition(int32_t on) {
  const uint32_t want = on ? 1u : 0u;
  if (alternative == want) return 0;
  readerRect = PlaceRect(on);
  alternative = want;
  // Lets the next MaskPages mark the pages again for the new place.
  masked = 0;
  return 1;
}

// Takes the lowest and highest corner heights of green and fringe cells in the box, both ends
// included. When no such cell is found, the minimum stays above the maximum.
void GreenGrid::MeasureGreenHeights(int32_t x0, int32_t z0, int32_t x1, int32_t z1) {
  minHeight = 9999999.0f;
  maxHeight = -9999999.0f;
  const int32_t columns = gTerrain.width, rows = gTerrain.depth;
  if (!gTerrain.cells || !gTerrain.heights) return;
  // Points off the grid are ignored, so the neighbours of a run can be asked for without checks.
  const auto take = [&](int32_t c, int32_t r) {
    if (c < 0 || r < 0 || c >= columns || r >= rows) return;
    const float h = GridHeight(c, r);
    minHeight = std::min(minHeight, h);
    maxHeight = std::max(maxHeight, h);
  };
  const auto green = [&](int32_t c, int32_t r) {
    if (c < 0 || r < 0 || c >= columns || r >= rows) return false;
    return IsGreenOrFringe(gTerrain.cells[static_cast<size_t>(r) * columns + c].surface);
  };
  // A run over columns 10 to 12 of row 5, starting inside the box, takes those three points, then
  // (9, 5) and (10, 6) at its start and (13, 5), (14, 5), (13, 6) and (13, 7) after its end.
  for (int32_t z = z0; z <= z1; ++z) {
    bool inRun = false;
    for (int32_t x = x0; x <= x1; ++x) {
      const bool here = green(x, z);
      // A run already under way at the box's left edge takes only the cell itself, with no point
      // from outside the box.
      if (x == x0) {
        inRun = here;
        if (here) take(x, z);
      } else if (here) {
        take(x, z);
        if (!inRun) {
          // A run's first cell: its corner points before and below count too.
          take(x - 1, z);
          take(x, z + 1);
          inRun = true;
        }
      } else if (inRun) {
        // The first cell after a run closes the run's far edge.
        take(x, z);
        take(x + 1, z);
        take(x, z + 1);
        take(x, z + 2);
        inRun = false;
      }
    }
  }
}

// ---- the view --------------------------------------------------------------------------------

void GreenGrid::StoreView(const float q[8], int32_t newHeading) {
  // Origin, centre and size describe the unturned box, which the point conversions use; quad holds
  // the same corners turned by the heading, which Render walks. They must be set together, or the
  // markers drift off the map.
  heading = newHeading;
  viewOrigin[0] = q[0];
  viewOrigin[1] = q[1];
  viewCentre[0] = (q[0] + q[2]) / 2.0f;
  viewCentre[1] = (q[1] + q[5]) / 2.0f;
  viewWidth = q[2] - q[0];
  viewHeight = q[5] - q[1];
  float s = 0.0f, c = 0.0f;
  SinCos(heading, s, c);
  for (int k = 0; k < 4; ++k) {
    const float dx = q[2 * k] - viewCentre[0], dz = q[2 * k + 1] - viewCentre[1];
    quad[2 * k] = c * dx - s * dz + viewCentre[0];
    quad[2 * k + 1] = c * dz + s * dx + viewCentre[1];
  }
}

void GreenGrid::FallBackToPin(float q[8]) {
  // No green (or a box of no size): a 60-yard square about the pin, shaped
  // like the reader.
  const Vec3 pin = PinPoint();
  const float px = ToGridX(pin), pz = ToGridZ(pin);
  float x0 = px - 30.0f, x1 = px + 30.0f, z0 = pz - 30.0f, z1 = pz + 30.0f;
  const float aspect = readerRect.bottom > readerRect.top
                           ? static_cast<float>(readerRect.right - readerRect.left) /
                                 static_cast<float>(readerRect.bottom - readerRect.top)
                           : 1.0f;
  // The depth stays 60 yards and only the width follows the reader's shape: a reader twice as wide
  // as it is high gives half = 60, a box of 120 by 60.
  const float half = (z1 - z0) * aspect / 2.0f;
  x0 = px - half;
  x1 = px + half;
  const float box[8] = {x0, z0, x1, z0, x0, z1, x1, z1};
  std::copy(box, box + 8, q);
}

// Tests against the view last stored, so StoreView must run after each change of the box. Across,
// the whole picture counts; up and down, 15 pixels are kept free at both edges.
bool GreenGrid::BallAndPinInside() const {
  for (const Vec3 &p : {BallPoint(), PinPoint()}) {
    int32_t px[2];
    WorldToReader(px, p);
    if (px[0] < 0 || px[0] > width || px[1] < 15 || px[1] > height - 15) return false;
  }
  return true;
}

bool GreenGrid::CoversGrid() const {
  // Every corner of the grid, turned back into the view's frame, lies in
  // the unturned box.
  float s = 0.0f, c = 0.0f;
  SinCos(heading, s, c);
  const float columns = static_cast<float>(gTerrain.width), rows = static_cast<float>(gTerrain.depth);
  const float corners[4][2] = {{0.0f, 0.0f}, {columns, 0.0f}, {0.0f, rows}, {columns, rows}};
  for (const auto &g : corners) {
    const float dx = g[0] - viewCentre[0], dz = g[1] - viewCentre[1];
    // The opposite turn to StoreView's, with the sign of s swapped, so the corners can be compared
    // with a plain half width and half height.
    const float ux = c * dx + s * dz, uz = c * dz - s * dx;
    if (std::fabs(ux) > std::fabs(viewWidth) / 2.0f || std::fabs(uz) > std::fabs(viewHeight) / 2.0f) return false;
  }
  return true;
}

// The box is changed in place, so after the call q holds the fallback or grown box. The steps are
// in order: the view must be settled before the scale is set and the picture rendered.
void GreenGrid::SetView(float q[8], int32_t newHeading) {
  StoreView(q, newHeading);
  // A box of no size, or one that is not a number, has no green to show.
  const bool usable = std::isfinite(viewWidth) && std::isfinite(viewHeight) && viewWidth > 0.0f &&
                      viewHeight > 0.0f;
  if (!usable) {
    FallBackToPin(q);
    StoreView(q, newHeading);
  }
  if (BallOnGreen() && !GreenReaderViewLocked() && viewWidth > 0.0f) {
    // Grow until the ball and the pin both show; a point that can never
    // show stops the growth once the whole grid is in view.
    while (!BallAndPinInside() && !CoversGrid()) {
      // Keeps the box's shape while it grows: a 40 by 20 view gets 0.5 here, so each pass adds 2
      // yards of width and 1 of depth.
      const float dz = viewHeight / viewWidth;
      q[0] -= 1.0f, q[4] -= 1.0f, q[2] += 1.0f, q[6] += 1.0f;
      q[1] -= dz, q[3] -= dz, q[5] += dz, q[7] += dz;
      StoreView(q, newHeading);
    }
  }
  // Grid width over view width: 400 columns seen through a 40-wide view is a zoom of 10.
  zoom = std::fabs(static_cast<float>(gTerrain.width) / viewWidth);
  minLevel = minHeight * kGreenLevelsPerYard;
  maxLevel = maxHeight * kGreenLevelsPerYard;
  // The same scale as in SetPalette, worked out again because the heights may have been measured
  // anew since.
  const float span = maxLevel - minLevel;
  const float top = static_cast<float>(rampTop) - static_cast<float>(contourStep);
  colourScale = span == 0.0f ? top : top / span;
  Render();
}

// ---- conversions -----------------------------------------------------------------------------

void GreenGrid::WorldToReader(int32_t out[2], const Vec3 &p) const {
  // The point is taken relative to the view's centre, turned back by the heading, then scaled to
  // pixels. The view's centre therefore lands on the picture's centre at any heading.
  const float gx = gTerrain.halfWidth - p.x - viewOrigin[0] - viewWidth / 2.0f;
  const float gz = gTerrain.halfDepth + p.y - viewOrigin[1] - viewHeight / 2.0f;
  int32_t angle = 65536 - heading;
  if (angle < 0) angle += 65536;
  float s = 0.0f, c = 0.0f;
  SinCos(angle, s, c);
  const float rx = c * gx - s * gz, rz = c * gz + s * gx;
  // The result may lie outside the picture, which BallAndPinInside relies on. The limits keep
  // later sums with radii and panel offsets from overflowing.
  out[0] = ClampToInt((rx + viewWidth / 2.0f) / viewWidth * static_cast<float>(width), -(1 << 24), 1 << 24);
  out[1] = ClampToInt((rz + viewHeight / 2.0f) / viewHeight * static_cast<float>(height), -(1 << 24), 1 << 24);
}

// Turns in pixels first and scales to yards afterwards, so with a nonzero heading it undoes
// WorldToReader, up to rounding, for a view with the picture's proportions. The height is read
// from the terrain at the point found.
void GreenGrid::ReaderToWorld(Vec3 &out, const int32_t pixel[2]) const {
  const float u = static_cast<float>(pixel[0] - width / 2), v = static_cast<float>(pixel[1] - height / 2);
  float s = 0.0f, c = 0.0f;
  SinCos(heading, s, c);
  const float ru = c * u - s * v, rv = c * v + s * u;
  const float gx = (ru + static_cast<float>(width / 2)) / static_cast<float>(width) * viewWidth + viewOrigin[0];
  const float gz = (rv + static_cast<float>(height / 2)) / static_cast<float>(height) * viewHeight + viewOrigin[1];
  out.x = gTerrain.halfWidth - gx;
  out.y = gz - gTerrain.halfDepth;
  out.z = TerrainHeightAt(out.x, out.y);
}

void GreenGrid::ReaderToWorldClamped(Vec3 &out, const int32_t pixel[2]) const {
  Vec3 p{};
  ReaderToWorld(p, pixel);
  const float hiX = static_cast<float>(gTerrain.width - 3), hiZ = static_cast<float>(gTerrain.depth - 3);
  float gx = gTerrain.halfWidth - p.x, gz = p.y + gTerrain.halfDepth;
  // Keeps the point away from the grid's edges: 100 columns allow 2 to 97. The inner max keeps the
  // bounds in order on a tiny grid, as std::clamp requires, and a value that is not finite falls
  // to 2.
  gx = std::isfinite(gx) ? std::clamp(gx, 2.0f, std::max(2.0f, hiX)) : 2.0f;
  gz = std::isfinite(gz) ? std::clamp(gz, 2.0f, std::max(2.0f, hiZ)) : 2.0f;
  out.x = gTerrain.halfWidth - gx;
  out.y = gz - gTerrain.halfDepth;
  // Read again, because the clamp may have moved the point.
  out.z = TerrainHeightAt(out.x, out.y);
}

// ---- the picture -----------------------------------------------------------------------------

JW_GraphicsWorld GreenGrid::ImageWorld() const {
  JW_GraphicsWorld world{};
  world.window = image;
  world.bounds = {0, 0, width, height};
  return world;
}

void GreenGrid::Render() {
  JW_GraphicsWorld world = ImageWorld();
  int32_t pitch = 0, rows = 0;
  uint8_t *bytes = image ? JW_LockWorldPixels(&world, &pitch, &rows) : nullptr;
  // The pitch counts 16-bit pixels, not bytes, and the loops below write width by height pixels,
  // so a smaller surface is refused.
  if (!bytes || pitch < width || rows < height) {
    // Without its picture the reader stays off until the player turns it on.
    if (gCurrentGame) gCurrentGame->SetGreenReaderOption(0);
    return;
  }
  auto *pixels = reinterpret_cast<uint16_t *>(bytes);
  const int32_t columns = gTerrain.width, gridRows = gTerrain.depth;
  // Each height is blended from a cell's four corners, so at least two columns and two rows are
  // needed.
  const bool haveGrid = gTerrain.cells && gTerrain.heights && columns > 1 && gridRows > 1;
  const float lastColumn = static_cast<float>(columns - 1), lastRow = static_cast<float>(gridRows - 1);
  // Grid distance covered by one pixel across and one pixel down, along the turned box's edges.
  // Stepping by these turns the map without a sine or cosine per pixel.
  const float stepX[2] = {(quad[2] - quad[0]) / static_cast<float>(width), (quad[3] - quad[1]) / static_cast<float>(width)};
  const float stepZ[2] = {(quad[4] - quad[0]) / static_cast<float>(height), (quad[5] - quad[1]) / static_cast<float>(height)};
  const int32_t top = static_cast<int32_t>(rampTop);
  float rowX = quad[0], rowZ = quad[1];
  // Neighbouring pixels often share a cell, so its surface is looked up only when the index
  // changes; -1 matches no cell and forces the first lookup.
  int64_t cellIndex = -1;
  uint8_t cellSurface = 0;
  bool cellPatched = false;
  for (int32_t y = 0; y < height; ++y, rowX += stepZ[0], rowZ += stepZ[1]) {
    uint16_t *out = pixels + static_cast<size_t>(y) * static_cast<size_t>(pitch);
    float gx = rowX, gz = rowZ;
    for (int32_t x = 0; x < width; ++x, gx += stepX[0], gz += stepX[1]) {
      // Stopping short of the last column and row keeps column + 1 and row + 1 inside the grid.
      // Pixels beyond it, or with NaN coordinates, are black.
      if (!haveGrid || !(gx > 0.0f && gz > 0.0f && gx < lastColumn && gz < lastRow)) {
        out[x] = 0;
        continue;
      }
      const int32_t column = static_cast<int32_t>(gx), row = static_cast<int32_t>(gz);
      const int64_t index = static_cast<int64_t>(row) * columns + column;
      if (index != cellIndex) {
        cellIndex = index;
        const TerrainCell &cell = gTerrain.cells[index];
        // Patch numbers start at 1, with 0 for none, and each patch takes eight entries. The low
        // four bits of its first entry must be nonzero for the cell to be sampled in detail.
        cellPatched = cell.patch != 0 && gTerrain.patches && cell.patch <= gTerrain.patchCount &&
                      (gTerrain.patches[(static_cast<size_t>(cell.patch) - 1) * 8] & 0x0F) != 0;
        cellSurface = cell.surface & 0xF0;
      }
      // A patched cell can hold more than one surface, so it is asked again at each pixel.
      const uint8_t surface =
          cellPatched ? TerrainSurfaceDetailAt(gTerrain.halfWidth - gx, gz - gTerrain.halfDepth) : cellSurface;
      const float fz = gz - static_cast<float>(row), fx = gx - static_cast<float>(column);
      const float h00 = GridHeight(column, row), h01 = GridHeight(column, row + 1);
      const float h10 = GridHeight(column + 1, row), h11 = GridHeight(column + 1, row + 1);
      // Blends along z on both sides of the cell, then along x. Heights 1, 2 on the left and 3, 4
      // on the right give 1.5 and 3.5 at mid-depth, and 2.5 in the middle.
      const float a = h00 + (h01 - h00) * fz, b = h10 + (h11 - h10) * fz;
      // Limited before the cast to int that follows. Levels count up from the green's lowest
      // point, so ground below it is negative.
      const float level = std::clamp((a + (b - a) * fx) * kGreenLevelsPerYard - minLevel, -1.0e6f, 1.0e6f);
      const int32_t li = static_cast<int32_t>(level);
      bool contour = false;
      if (contours) {
        // A change of level marks this pixel and the next, giving lines two pixels wide along the
        // scan: levels 3, 3, 4, 4, 4 mark the first two 4s. The comparison runs on from the end of
        // one row to the start of the next.
        if (li != lastLevel) {
          contour = true;
          lastLevel = li;
          contourNext = true;
        } else if (contourNext) {
          contour = true;
          contourNext = false;
        }
      }
      if (IsGreenOrFringe(surface)) {
        // With 20 levels of span and a top of 27 the scale is 1.35, so level 10 gives entry 13, or
        // 17 on a contour with step 4.
        int32_t i = ClampToInt(level * colourScale, -(1 << 24), 1 << 24);
        if (contour) i += static_cast<int32_t>(contourStep);
        out[x] = ramp[std::clamp(i, 0, top)];
      } else {
        // Other ground keeps its surface colour, whatever its height; a contour only moves five
        // entries on, for example from 0x30 to 0x35, and the index stops at the table's last
        // entry.
        const int32_t i = surface + (contour ? static_cast<int32_t>(shadeStep) : 0);
        out[x] = static_cast<uint16_t>(gSurfaceMapColours[std::min(i, kSurfaceMapColourCount - 1)]);
      }
    }
  }
  // Drawn over the map while it is still locked; ruler, legend and buttons follow, so they cover
  // the markers where they meet.
  DrawMarkers(&world);
  if (ruler) {
    DrawRuler();
    DrawLegend(&world);
  }
  DrawModeButtons();
  JW_UnlockWorldPixels(&world);
}

void GreenGrid::DrawMarkers(JW_GraphicsWorld *world) {
  const auto radius = [&](float yards) {
    // Adding a half rounds to the nearest pixel. At 10 pixels per yard the cup's 0.059 yards gives
    // radius 1 and a box of 4, while the ball's 0.023 gives 0 and a box of 2, so neither shrinks
    // to nothing.
    return ClampToInt(yards / viewWidth * static_cast<float>(width) + 0.5f, 0, 1 << 16);
  };
  const auto place = [&](Brush &b, const int32_t p[2], int32_t r) {
    if (b.valid) BrushDrawCached(&b, world, imageClip, 2 * r + 2, 2 * r + 2, p[0] - r, p[1] - r);
  };
  int32_t pin[2], ball[2];
  WorldToReader(pin, PinPoint());
  WorldToReader(ball, BallPoint());
  const bool onGreen = BallOnGreen();
  if (onGreen) place(brushes[kGreenCup], pin, radius(0.059f));
  place(brushes[kGreenBall], ball, radius(0.023f));
  if (!onGreen && brushes[kGreenFlag].valid) {
    Brush &flag = brushes[kGreenFlag];
    // The flag keeps its own size at any zoom, with the lower left corner of its image at the pin.
    BrushDrawCached(&flag, world, imageClip, flag.width, flag.height, pin[0], pin[1] - flag.height);
  }
}

void GreenGrid::DrawRuler() {
  int32_t spacing[4];
  GreenRulerSpacings(viewWidth, width, spacing);
  // The drawing window set here must be released by WINDOW_unset on the way out; the early return
  // happens only when none was set.
  if (!image || WINDOW_set(image) == 0) return;
  for (int k = 0; k < 4; ++k) {
    const int32_t s = spacing[k], n = k + 1;
    // Besides hiding the tick, this keeps the loop below from stepping by 0 forever.
    if (s <= 0) continue;
    // Runs to the longer side and tests each edge separately. Coarser ticks are longer and come
    // last, so they cover the finer ones; each has a line of colour 0 one pixel further on to set
    // it off.
    for (int32_t p = s; p < height || p < width; p += s) {
      if (p < height) {
        GRAPH_drawline(0, p + 1, 2 * n + 1, p + 1, 0);
        GRAPH_drawline(0, p, 2 * n, p, kGreenRulerColours[k]);
      }
      if (p < width) {
        GRAPH_drawline(p + 1, 0, p + 1, 2 * n + 1, 0);
        GRAPH_drawline(p, 0, p, 2 * n, kGreenRulerColours[k]);
      }
    }
  }
  WINDOW_unset();
}

void GreenGrid::DrawLegend(JW_GraphicsWorld *world) {
  // All four labels appear together, even when the view is too wide for the finest ticks.
  if (!rulerLabels || !font) return;
  struct Label {
    const char *text;
    uint32_t colour;
    int32_t y;
  } const labels[4] = {{".01 yrds", 0xFF00AAAAu, 20},
                       {".10 yrds", 0xFFAA0000u, 35},
                       {"1.0 yrds", 0xFFFFFF50u, 50},
                       {"10.0 yrds", 0xFFAA00AAu, 65}};
  for (const Label &l : labels) {
    SetTextFont(font, world, l.colour);
    FnpDrawText(width - 5, l.y, l.text);
  }
}

void GreenGrid::DrawModeButtons() {
  const int32_t s = GreenButtonSize(gScreenWidth);
  // Moves the buttons clear of the ruler, whose longest ticks reach 9 pixels in from the edge.
  const int32_t o = ruler ? 15 : 5;
  const int32_t mode = GreenReaderMode();
  JW_GraphicsWorld world = ImageWorld();
  for (int32_t k = 0; k < 3; ++k) {
    // Brushes come in pairs, the current mode using the second of its pair: in mode 1 the middle
    // button takes offset 3 and the others 0 and 4.
    Brush &b = brushes[kGreenTargetUp + 2 * k + (k == mode ? 1 : 0)];
    if (b.valid) BrushDrawCached(&b, &world, imageClip, s, s, o + k * s, o);
  }
}

// ---- on the page -----------------------------------------------------------------------------

void GreenGrid::DrawPanel(int32_t toScreen) {
  JW_GraphicsWorld *page = &gPageWorlds[gWorkPage];
  DrawFramedBox(readerRect, page, nullptr, &frameRect);
  // The image onto the page, clipped to it.
  int32_t pw = 0, ph = 0, iw = 0, ih = 0;
  JW_GraphicsWorld world = ImageWorld();
  auto *dst = reinterpret_cast<uint16_t *>(JW_LockWorldPixels(page, &pw, &ph));
  const auto *src = reinterpret_cast<const uint16_t *>(image ? JW_LockWorldPixels(&world, &iw, &ih) : nullptr);
  if (dst && src) {
    const int32_t x0 = std::max(readerRect.left, 0), x1 = std::min(readerRect.right, pw);
    const int32_t y0 = std::max(readerRect.top, 0), y1 = std::min({readerRect.bottom, ph, readerRect.top + ih});
    // Limited by page, panel and picture alike, so the copy stays inside both buffers when the
    // panel hangs off the page. Zero or less means no visible column.
    const int32_t columns = std::min(x1, readerRect.left + iw) - x0;
    for (int32_t y = y0; y < y1 && columns > 0; ++y)
      std::memcpy(dst + static_cast<size_t>(y) * pw + x0,
                  src + static_cast<size_t>(y - readerRect.top) * iw + (x0 - readerRect.left),
                  static_cast<size_t>(columns) * sizeof(uint16_t));
  }
  // The aim marks, each standing on its point.
  const auto mark = [&](Brush &b, const Vec3 &point) {
    // The bottom middle of the brush sits on the point, and drawing is clipped to the reader so
    // that a mark outside the view does not spill over the page.
    if (!b.valid) return;
    int32_t p[2];
    WorldToReader(p, point);
    const int32_t x = readerRect.left + p[0], y = readerRect.top + p[1];
    BrushDrawCached(&b, page, readerRect, b.width, b.height, x - b.width / 2, y - b.height);
  };
  Vec3 primary{}, active{};
  GetPrimaryAimPoint(primary);
  GetAimPoint(active);
  const GolfPlayer *player = gCurrentPlayer;
  // With powerGuide 1 only the primary mark is drawn. Otherwise a putter shows only the active
  // mark, and any other club shows both.
  const bool single = player && player->record.powerGuide == 1;
  const bool putter = player && player->record.club == kPutterClub;
  if (single || !putter) mark(brushes[kGreenMark], primary);
  if (!single) mark(brushes[kGreenAim], active);
  if (font && lieLine) DrawTextLines(page);
  // Remembered after everything is drawn, so that TakePanelOffPage can tell whether the page still
  // shows this very panel. Anything drawn later in the frame makes that comparison fail.
  drawnOn = page->window;
  ReadPanelPlace(page, drawnRect, drawnPixels);
  JW_AddDirtyRect(&frameRect);
  if (toScreen) JW_UpdateScreen();
}

// The page's pixels under the panel's frame (clipped to the page) into
// `pixels`, with the rectangle they cover; none for a page without pixels.
void GreenGrid::ReadPanelPlace(JW_GraphicsWorld *page, JW_Rect &rect, std::vector<uint16_t> &pixels) const {
  pixels.clear();
  rect = {0, 0, 0, 0};
  int32_t pw = 0, ph = 0;
  const auto *p = reinterpret_cast<const uint16_t *>(JW_LockWorldPixels(page, &pw, &ph));
  if (!p) return;
  rect = {std::max(frameRect.left, 0), std::max(frameRect.top, 0), std::min(frameRect.right, pw),
          std::min(frameRect.bottom, ph)};
  if (rect.right <= rect.left || rect.bottom <= rect.top) {
    rect = {0, 0, 0, 0};
    return;
  }
  // Rows are packed without the page's pitch, so two readings compare equal only if each visible
  // pixel does.
  for (int32_t y = rect.top; y < rect.bottom; ++y)
    pixels.insert(pixels.end(), p + static_cast<size_t>(y) * pw + rect.left, p + static_cast<size_t>(y) * pw + rect.right);
}

// Restores the background only while the page still holds the panel as last drawn; otherwise the
// page is left untouched.
void GreenGrid::TakePanelOffPage(JW_GraphicsWorld *page) {
  if (!page || !page->window || page->window != drawnOn || drawnPixels.empty()) return;
  JW_Rect rect;
  std::vector<uint16_t> now;
  ReadPanelPlace(page, rect, now);
  // The place is compared as well as the pixels, since frameRect may have moved since the panel
  // was drawn.
  if (now != drawnPixels || rect.left != drawnRect.left || rect.top != drawnRect.top ||
      rect.right != drawnRect.right || rect.bottom != drawnRect.bottom)
    return;
  JW_CopyWorldRect(page, &rect, &gPageWorlds[gBackgroundPage], &rect);
  JW_AddDirtyRect(&rect);
  // Forgetting the panel makes a second call do nothing.
  drawnOn = nullptr;
  drawnPixels.clear();
}

void GreenGrid::DrawTextLines(JW_GraphicsWorld *page) {
  Vec3 active{};
  GetAimPoint(active);
  const uint8_t surface = TerrainSurfaceDetailAt(active.x, active.y) & 0xF0;
  char text[160] = "";
  if (!IsOBCode(surface)) {
    // Stays -1 when there is no formatter, so neither the word for 1 nor the one for 0 is added.
    int32_t rise = -1;
    if (gGreenReaderServices.formatHeightText)
      rise = gGreenReaderServices.formatHeightText(text, sizeof text, 1, active);
    if (text[0] && rise == 1) Append(text, sizeof text, gGameUIStrings[11]);
    else if (text[0] && rise == 0) Append(text, sizeof text, gGameUIStrings[12]);
  }
  // The separator goes in only when a height came first; out of bounds the line starts with the
  // surface name.
  if (text[0]) Append(text, sizeof text, ", ");
  // The high four bits become an index from 0 to 15: surface 0x30 picks name 3.
  Append(text, sizeof text, gSurfaceNames[surface >> 4]);
  char line[224];
  // 0xE0 is "à" as a single Latin-1 byte. The space after it also ends the hex escape, which would
  // otherwise swallow following hex digits.
  if (IsLanguageFrench()) std::snprintf(line, sizeof line, "%s (Zoom \xE0 %4.2f %%)", text, static_cast<double>(zoom));
  else std::snprintf(line, sizeof line, "%s (x%4.2f zoom)", text, static_cast<double>(zoom));
  const int32_t x = readerRect.right - 5;
  SetTextFont(font, page, 0xFFFFFFFFu);
  FnpDrawText(x, readerRect.bottom - 15, line);
  const GolfPlayer *player = gCurrentPlayer;
  if (!conditionsLines || !player) return;
  const GolferRecord &r = player->record;
  char first[128] = "", second[160] = "";
  // Only settings away from the middle are named; a fairway setting of 1 adds nothing.
  if (r.fairwaySetting == 0) AppendPiece(first, sizeof first, gDryFairwaysStr, ", ");
  else if (r.fairwaySetting == 2) AppendPiece(first, sizeof first, gDampFairwaysStr, ", ");
  if (r.lieSetting == 1) AppendPiece(first, sizeof first, gHeavyRoughStr, ", ");
  if (r.greenSetting == 0) AppendPiece(second, sizeof second, gFastGreensStr, ", ");
  else if (r.greenSetting == 2) AppendPiece(second, sizeof second, gSlowGreensStr, ", ");
  // The wind is one phrase of words: "Strong gusting wind" (the wind's own
  // word first in French).
  char wind[96] = "";
  const bool french = IsLanguageFrench() != 0;
  if (french && r.windSetting != 0) AppendPiece(wind, sizeof wind, gWindWindStr, " ");
  const char *strength[3] = {gCalmWindStr, gBreezyWindStr, gStrongWindStr};
  // The test guards the three-entry table. Setting 0 gives the calm phrase alone, since the wind
  // and gust words are both left out for it.
  if (r.windSetting < 3) AppendPiece(wind, sizeof wind, strength[r.windSetting], " ");
  if (r.windSetting != 0 && r.gustSetting == 1) AppendPiece(wind, sizeof wind, gGustingWindStr, " ");
  if (!french && r.windSetting != 0) AppendPiece(wind, sizeof wind, gWindWindStr, " ");
  AppendPiece(second, sizeof second, wind, ", ");
  SetTextFont(font, page, 0xFFFFFFFFu);
  // The three lines stand 12 pixels apart, at 39, 27 and 15 above the reader's bottom edge.
  FnpDrawText(x, readerRect.bottom - 39, first);
  FnpDrawText(x, readerRect.bottom - 27, second);
}

// One step of a fade: each call mixes the page's present pixels with the background page and shows
// the result, so repeated calls build on each other.
void GreenGrid::FadeStep(int32_t strong) {
  JW_GraphicsWorld *page = &gPageWorlds[gWorkPage], *back = &gPageWorlds[gBackgroundPage];
  int32_t pw = 0, ph = 0, bw = 0, bh = 0;
  auto *c = reinterpret_cast<uint16_t *>(JW_LockWorldPixels(page, &pw, &ph));
  const auto *b = reinterpret_cast<const uint16_t *>(JW_LockWorldPixels(back, &bw, &bh));
  if (!c || !b) return;
  const int32_t x0 = std::max(frameRect.left, 0), x1 = std::min({frameRect.right, pw, bw});
  const int32_t y0 = std::max(frameRect.top, 0), y1 = std::min({frameRect.bottom, ph, bh});
  for (int32_t y = y0; y < y1; ++y) {
    uint16_t *row = c + static_cast<size_t>(y) * pw;
    const uint16_t *under = b + static_cast<size_t>(y) * bw;
    for (int32_t x = x0; x < x1; ++x) {
      const uint32_t p = row[x], q = under[x];
      uint32_t out = 0;
      // Each colour field is mixed in place and masked again, so fractions do not leak into the
      // field below. Blue 31 over 0 becomes 15 in a strong step and 27 in a weak one. Rounding
      // goes down, so a weak step leaves blue 0 over 7 at 0; Erase gives the exact background.
      for (const uint32_t mask : {0xF800u, 0x07E0u, 0x001Fu}) {
        const uint32_t f = p & mask, g = q & mask;
        out |= (strong ? (f + g) / 2 : (7 * f + g) / 8) & mask;
      }
      row[x] = static_cast<uint16_t>(out);
    }
  }
  JW_AddDirtyRect(&frameRect);
  JW_UpdateScreen();
}

// Copies the background over the frame whatever the page shows there now, unlike TakePanelOffPage.
void GreenGrid::Erase(int32_t toScreen) {
  JW_CopyWorldRect(&gPageWorlds[gWorkPage], &frameRect, &gPageWorlds[gBackgroundPage], &frameRect);
  JW_AddDirtyRect(&frameRect);
  if (toScreen) JW_UpdateScreen();
}

// Writes `set` into the masks of both the work and the background page, over whatever area
// frameRect covers at that moment.
void GreenGrid::MarkPages(int32_t set) {
  for (int32_t index : {gWorkPage, gBackgroundPage}) {
    JW_GraphicsWorld *page = &gPageWorlds[index];
    if (!page->window) continue;
    PageMask &mask = HudPageMask(page);
    const JW_Rect whole{0, 0, mask.width, mask.height};
    JW_Rect cells;
    // The frame is cut to the mask's own size first, so a panel partly off the page cannot write
    // outside the cells.
    JW_IntersectRect(&frameRect, &whole, &cells);
    if (cells.right > cells.left && cells.bottom > cells.top && !mask.cells.empty())
      JW_MarkRectCells(mask.cells.data(), &cells, mask.width, set);
  }
}

// The flag makes repeated calls cheap, and nothing is marked while the reader is not wanted.
void GreenGrid::MaskPages() {
  if (masked) return;
  if (!GreenReaderWanted()) return;
  MarkPages(0);
  masked = 1;
}

// Does not look at the flag, so the cells are set to 1 even if MaskPages never ran.
void GreenGrid::UnmaskPages() {
  MarkPages(1);
  masked = 0;
}
