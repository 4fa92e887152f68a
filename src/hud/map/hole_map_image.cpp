/*
 * Builds a 16-bit picture of the hole from the terrain grid and shows it, either copied pixel by
 * pixel onto the work page or as one texture. Build fixes the scale, renders the cells, objects,
 * rings and pin, and stamps the result with player, hole and pin set; the drawing methods rebuild
 * when that stamp no longer matches. The scale it leaves behind also serves the conversions
 * between world and map, so a map must be built before they are meaningful. During a shot
 * TrackBall wipes its earlier marks, lays the map down again and adds the balls, shadow and
 * backspin marker.
 */
#include "hud/map/hole_map_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "course/holes/hole_inf.h"
#include "course/surface_map_colours.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/flow/shot_replay.h"
#include "course/physics/play_codes.h"
#include "gfx/cora/blit.h"
#include "gfx/cora/window.h"
#include "gfx/drovak/drovak.h"
#include "gfx/shapes/brush.h"
#include "gfx/shapes/shape_convert.h"
#include "hud/game_screen.h"
#include "hud/hud_bar.h"
#include "hud/shot/aim_target.h"
#include "scene/anims/ball_anim.h"
#include "scene/hardware/hw_backend.h"
#include "scene/hardware/hw_draw.h"
#include "scene/hardware/hw_prims.h"
#include "scene/texture_manager.h"
#include "scene/view.h"
#include "sys/appstate.h"
#include "ui/ui_control.h"

HoleMapImage gHoleMapImage;

namespace {

constexpr float kOverlayDepth = 0.01f;
constexpr int32_t kDotSize = 2;

GolfPlayer *Player() { return gCurrentPlayer; }
bool BallOnGreen() { return Player() && Player()->IsBallOnGreenOrFringe(); }
bool Range() { return gCurrentGame && gCurrentGame->GetGameMode(0) == kRangeMode; }
bool HasPin() { return !gCurrentGame || gCurrentGame->IsRangeGame0() == 0; }

JW_GraphicsWorld *WorkPage() { return &gPageWorlds[gWorkPage]; }
JW_GraphicsWorld *BackPage() { return &gPageWorlds[gBackgroundPage]; }

// A page's pixels and row length; null when it has none.
uint16_t *PagePixels(JW_GraphicsWorld *page, int32_t &width, int32_t &height) {
  // Pages of another depth are refused, because callers index the result as 16-bit pixels.
  if (!page || !page->window || page->window->storagedepth != 16) return nullptr;
  return reinterpret_cast<uint16_t *>(JW_LockWorldPixels(page, &width, &height));
}

void Show(const JW_Rect &rect, int32_t toScreen) {
  JW_AddDirtyRect(&rect);
  if (toScreen) JW_UpdateScreen();
}

JW_Rect Clipped(const JW_Rect &r, int32_t width, int32_t height) {
  // A rectangle wholly off the page comes out with its edges crossed. Loops over it run zero
  // times, and Empty reports it.
  return {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, width), std::min(r.bottom, height)};
}

bool Empty(const JW_Rect &r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

// ---- rules -----------------------------------------------------------------------------------

HoleMapLimits HoleMapSizeLimits(int32_t screenWidth, int32_t screenHeight, bool hardware, bool range) {
  // At 640 x 480 this gives 252 high and 165 wide. At 1600 x 1200 the shares would be 630 and 412,
  // so the caps of 600 and 300 apply.
  int32_t v = std::min(screenHeight * 252 / 480, 600);
  int32_t h = std::min(screenWidth * 165 / 640, 300);
  // Capped before the halving, so a range map in hardware mode gets at most half the texture's
  // side.
  if (hardware) v = std::min(v, kHoleMapTextureSide), h = std::min(h, kHoleMapTextureSide);
  if (range) v /= 2, h /= 2;
  return {h, v};
}

int32_t BackspinMarkerFrame(int32_t lift, int32_t phase) {
  lift = std::clamp(lift, 0, 13);
  phase = std::clamp(phase, 1, 3);
  // Frames count from 1, three phases to each two steps of height. Lift 5 with phase 2 is 3 * 2 +
  // 2 = 8, and the clamps hold the result between 1 and 21.
  return 3 * (lift / 2) + phase;
}

void ConvertMapTo1555(const uint16_t *source, uint16_t *destination, size_t count) {
  for (size_t i = 0; i < count; ++i) destination[i] = MapPixelTo1555(source[i]);
}

bool HoleMapOptionOn() { return GameModeBase::IsPrefBit10Set() != 0; }

// The high four bits of the surface code choose the entry, so 0x35 looks at entry 3; the low four
// bits do not matter. A zero entry keeps that surface off the map.
bool MapSurfaceVisible(uint8_t surface) { return gHoleSettings.holeMapTexture[(surface >> 4) & 15] != 0; }

// ---- life ------------------------------------------------------------------------------------

HoleMapImage::HoleMapImage() { marker.ownsBank = 0; }

HoleMapImage::~HoleMapImage() { FreeAll(); }

uint16_t *HoleMapImage::Pixels() const {
  return image ? reinterpret_cast<uint16_t *>(JW_GetImagePixels(image)) : nullptr;
}

uint16_t HoleMapImage::PixelAt(int32_t x, int32_t y) const {
  const uint16_t *p = Pixels();
  // Anything outside reads as clear, so callers need no bounds test of their own. Both sizes are
  // checked because the surface can be larger than the map in it.
  if (!p || x < 0 || y < 0 || x >= mapWidth || y >= mapHeight || x >= int32_t(surfaceWidth) ||
      y >= int32_t(surfaceHeight))
    return kMapClear;
  // Rows are surfaceWidth apart, not mapWidth; in texture mode the two differ.
  return p[static_cast<size_t>(y) * surfaceWidth + x];
}

bool HoleMapImage::IsCurrent() const {
  uint16_t player = 0, hole = 0, pins = 0;
  if (gCurrentGame) {
    player = gCurrentGame->courseSelection.currentPlayer;
    hole = gCurrentGame->courseSelection.currentHole;
    pins = gCurrentGame->courseSelection.pinSet;
  }
  // Without a game the three values are taken as zero, the same as Build stamps in that case.
  return identity[0] == player && identity[1] == hole && identity[2] == pins;
}

bool HoleMapImage::Usable() const { return HoleMapOptionOn() && !BallOnGreen(); }

void HoleMapImage::LayOutPinIcon() {
  // A pole with a two-pixel flag at its top.
  std::fill(std::begin(pinIcon), std::end(pinIcon), kMapClear);
  for (int32_t column : {1, 2})
    for (int32_t row : {0, 1}) pinIcon[row * 5 + column] = kMapPinColour;
  for (int32_t row = 2; row < 5; ++row) pinIcon[row * 5 + 1] = kMapPinColour;
}

void HoleMapImage::FreeImage() {
  if (image) {
    ShapeFree(image);
    image = nullptr;
    // The converted texels are a copy of this image, so they go with it; keeping them would give
    // the next hole the old map's texture.
    delete[] converted;
    converted = nullptr;
  }
  // Overwriting the identity makes IsCurrent fail, which forces the next draw to build.
  identity[0] = identity[1] = identity[2] = 0xFFFF;
}

void HoleMapImage::FreeAll() {
  if (markerShapesLoaded) {
    marker.bank = &markerShapes;
    // The marker normally only borrows the bank. It is made owner just around FreeImages and set
    // back afterwards, so that the bank is not released a second time through the marker.
    marker.ownsBank = 1;
    marker.FreeImages();
    marker.ownsBank = 0;
    markerShapesLoaded = 0;
  }
  markerPhase = -1;
  FreeImage();
}

int16_t HoleMapImage::LoadBackspinShape(JW_FileSpec *folder) {
  if (markerShapesLoaded) return 0;
  const int16_t error = folder ? markerShapes.Load(folder, kBackspinFile, 0)
                               : static_cast<int16_t>(OverlayAnim::LoadImages(&markerShapes, kBackspinFile));
  // A failed load leaves the flag clear, so the next backspin shot tries again.
  if (error == 0) markerShapesLoaded = 1;
  return error;
}

// ---- building --------------------------------------------------------------------------------

void HoleMapImage::Build(const TerrainCell *grid, int32_t rowLength, int32_t rows) {
  const bool hardware = gHardware3DMode != 0;
  const HoleMapLimits limits = HoleMapSizeLimits(gScreenWidth, gScreenHeight, hardware, Range());
  // The texture goes even when the image below it is still current; SetHardwareMode makes a new
  // one when it is needed.
  if (hardware && texture && TextureIsCurrent(texture, kHoleMapTextureKey)) {
    ReleaseTextureRecord(texture);
    texture = nullptr;
  }
  if (IsCurrent() && image) return;
  // The vertical limit must be at least 2 because the scale divides by that limit less one.
  if (!grid || rowLength <= 0 || rows <= 0 || limits.vertical < 2 || limits.horizontal < 1) {
    FreeImage();
    return;
  }
  const auto length16 = static_cast<uint16_t>(rowLength), rows16 = static_cast<uint16_t>(rows);
  // The scale is grid cells per map pixel, fitted to the depth first. With 502 rows and a limit of
  // 252 it is 502 / 251 = 2. If the width then overflows, the scale is taken from the width
  // instead, which is larger and so still fits the depth.
  scale = static_cast<float>(rows16) / static_cast<float>(limits.vertical - 1);
  if (static_cast<float>(length16) / scale > static_cast<float>(limits.horizontal))
    scale = static_cast<float>(length16) / static_cast<float>(limits.horizontal);
  inverseScale = 1.0f / scale;
  LayOutPinIcon();
  // Freed before the option is tested, so switching the map off leaves no old image behind.
  FreeImage();
  if (!HoleMapOptionOn()) return;

  int32_t width = static_cast<int32_t>(static_cast<float>(length16) * inverseScale) + kMapBorder;
  int32_t height = static_cast<int32_t>(static_cast<float>(rows16) * inverseScale) + kMapBorder;
  int32_t sw = width, sh = height;
  if (hardware) {
    sw = sh = kHoleMapTextureSide;
    // The texture bounds the map both ways.
    width = std::min(width, kHoleMapTextureSide);
    height = std::min(height, kHoleMapTextureSide);
  } else if (width == 256) {
    // A page-mode image exactly 256 wide would be taken for a texture-mode one.
    width = sw = 258;
  }
  image = ShapeCreate(sw, sh, 16, 0, 0, nullptr);
  if (!image) return;
  // Pixels are addressed by surfaceWidth everywhere, so an image with padded rows cannot be used
  // and is given up.
  if (image->pitch != sw * 2) {
    FreeImage();
    return;
  }
  surfaceWidth = static_cast<uint32_t>(sw), surfaceHeight = static_cast<uint32_t>(sh);
  // The map's size is the part in use; the surface's size is what was allocated, and is the full
  // square in hardware mode.
  mapWidth = static_cast<uint16_t>(width), mapHeight = static_cast<uint16_t>(height);
  gridColumns = rowLength, gridRows = rows;
  Render(grid, rowLength, rows);

  uint16_t player = 0, hole = 0, pins = 0;
  if (gCurrentGame) {
    player = gCurrentGame->courseSelection.currentPlayer;
    hole = gCurrentGame->courseSelection.currentHole;
    pins = gCurrentGame->courseSelection.pinSet;
  }
  identity[0] = player, identity[1] = hole, identity[2] = pins;
  mapRect[0] = kMapLeft;
  // The map is centred 222/480 of the way down the screen. On a 480-line screen a map 200 high
  // runs from 122 to 322.
  mapRect[1] = gScreenHeight * 222 / 480 - mapHeight / 2;
  mapRect[2] = kMapLeft + mapWidth;
  mapRect[3] = mapRect[1] + mapHeight;
  // The control's hit area has to follow each new size, or clicks would be measured against the
  // old map.
  if (gHoleMap) gHoleMap->SetRect(mapRect[0], mapRect[1], mapRect[2], mapRect[3]);
  // A fresh map has not been on screen yet: MaskPage skips it, and TrackBall gives it a first
  // showing.
  buildState = kMapFresh;
}

void HoleMapImage::Render(const TerrainCell *grid, int32_t rowLength, int32_t rows) {
  uint16_t *pixels = Pixels();
  if (!pixels) return;
  const int32_t sw = static_cast<int32_t>(surfaceWidth);
  const int32_t w = mapWidth, h = mapHeight;
  float rowPos = 0.0f;
  // Each map pixel samples one grid cell. The last four rows and columns get no course pixels,
  // which leaves room for the shadow cast four pixels down and right.
  for (int32_t r = 0; r <= h - 5; ++r, rowPos += scale) {
    // Repeated float additions can creep past the last row, so the index is held to the grid.
    const int32_t gr = std::min(static_cast<int32_t>(rowPos), rows - 1);
    const TerrainCell *line = grid + static_cast<size_t>(gr) * rowLength;
    float columnPos = 0.0f;
    for (int32_t c = 0; c <= w - 5; ++c, columnPos += scale) {
      const int32_t gc = std::min(static_cast<int32_t>(columnPos), rowLength - 1);
      const uint8_t surface = line[gc].surface;
      // Skipping leaves whatever is there, which may be the shadow cast by a course pixel four
      // rows up.
      if (!MapSurfaceVisible(surface)) continue;
      pixels[static_cast<size_t>(r) * sw + c] = static_cast<uint16_t>(gSurfaceMapColours[surface]);
      // Rows go top to bottom: the course drawn later covers this shadow.
      if (c + 4 < w && r + 4 < h) pixels[static_cast<size_t>(r + 4) * sw + c + 4] = kMapShadow;
    }
  }
  // Objects go on in a second pass, after all the ground, because ground drawn later would cover
  // them. Cells within two of the grid's edge are left out.
  for (int32_t z = 2; z <= rows - 3; ++z)
    for (int32_t x = 2; x <= rowLength - 3; ++x) {
      const TerrainCell &cell = grid[static_cast<size_t>(z) * rowLength + x];
      // Only object codes 1 to 127 name something to draw, and an object on a hidden surface is
      // hidden with it.
      if (cell.object < 1 || cell.object > 127 || !MapSurfaceVisible(cell.surface)) continue;
      DrawObject(cell.object, pixels, sw, h, static_cast<int32_t>(std::lround(static_cast<float>(x) * inverseScale)),
                 static_cast<int32_t>(std::lround(static_cast<float>(z) * inverseScale)));
    }
  if (gCurrentGame && HasPin()) {
    Vec3 pinPoint{};
    gCurrentGame->GetPinPosition(&pinPoint);
    int32_t pin[2];
    WorldToMap(pinPoint, pin);
    // The rings and then the pin come last so that no tree covers them, and the pin's icon stands
    // on top of the rings.
    DrawDistanceRings(pin, pixels, w, h);
    DrawObject(-1, pixels, sw, h, pin[0], pin[1]);
  }
}

void HoleMapImage::DrawObject(int32_t id, uint16_t *pixels, int32_t sw, int32_t mh, int32_t x, int32_t y) {
  if (!pixels) return;
  if (id == -1) {
    // The pole is the icon's second column, hence x - 1. The icon is five rows high, so its foot
    // rests on the row just above the pin's point.
    JW_BlitClipped16(pinIcon, 5, 5, static_cast<int16_t>(x - 1), static_cast<int16_t>(y - 5), pixels,
                     static_cast<int16_t>(sw), static_cast<int16_t>(mh));
    return;
  }
  if (id < 0 || id >= kHoleObjectCount) return;
  HoleObject &object = gHoleObjects[id];
  Brush *overview = &object.overhead;
  // Another object's picture is borrowed only when this one has no valid picture of its own; the
  // alias must be a real entry above zero.
  if (object.overheadAlias > 0 && object.overheadAlias < static_cast<uint32_t>(kHoleObjectCount) && !overview->valid)
    overview = &gHoleObjects[object.overheadAlias].overhead;
  if (!overview->valid) return;
  // Both factors are 16.16 fixed point. A height of 32.0 and a ratio of 0.5 make a footprint of
  // 16, which is 8 pixels when inverseScale is 0.5.
  const double footprint = (object.heightFixed / 65536.0) * (object.ratioFixed / 65536.0);
  const auto size = static_cast<int32_t>(std::lround(footprint * inverseScale));
  // Objects that shrink below one pixel are dropped, and absurdly large sizes are refused before
  // the scaler sees them.
  if (size < 1 || size > 4096) return;
  // A temporary world wrapped round the image lets the ordinary brush code draw into the map
  // instead of a page.
  JW_GraphicsWorld world{};
  world.window = image;
  world.bounds = {0, 0, sw, mh};
  const JW_Rect clip{0, 0, sw, mh};
  JW_Rect drawn{};
  BrushDrawScaled(overview, &world, &drawn, size, size, x, y, &clip);
}

void HoleMapImage::DrawDistanceRings(const int32_t pin[2], uint16_t *pixels, int32_t w, int32_t h) {
  if (!pixels) return;
  static constexpr uint16_t kOffCourse[2] = {kMapClear, kMapShadow};
  const int32_t stride = static_cast<int32_t>(surfaceWidth);
  for (int k = 0; k < 3; ++k) {
    // A radius in pixels, cut to a whole number: 100 yards at inverseScale 0.5 is 50.
    const auto radius = static_cast<int32_t>(inverseScale * static_cast<float>(kMapRingYards[k]));
    // Two dark circles, one pixel right and one pixel right and down, go first. The coloured
    // circle then covers them except along one side, which reads as a shadow.
    JW_DrawCircle16(pixels, pin[0] + 1, pin[1] + 1, radius, kMapRingShadow, w, h, stride, kOffCourse, 2);
    JW_DrawCircle16(pixels, pin[0] + 1, pin[1], radius, kMapRingShadow, w, h, stride, kOffCourse, 2);
    JW_DrawCircle16(pixels, pin[0], pin[1], radius, kMapRingColours[k], w, h, stride, kOffCourse, 2);
  }
}

// ---- conversions -----------------------------------------------------------------------------

void HoleMapImage::WorldToMap(const Vec3 &world, int32_t out[2]) const {
  // The position is cut to a whole cell before scaling. With half sizes of 200 and 300 and
  // inverseScale 0.5, the point (50.4, -100) is cell (149, 200) and map pixel (74, 100). x is
  // mirrored.
  const float column = std::trunc(gTerrain.halfWidth - world.x), row = std::trunc(gTerrain.halfDepth + world.y);
  // The limits keep far-off points within what the integer cast can hold; the result can still lie
  // outside the map, so drawing code clips.
  const float x = std::clamp(column * inverseScale, -1.0e6f, 1.0e6f);
  const float y = std::clamp(row * inverseScale, -1.0e6f, 1.0e6f);
  out[0] = static_cast<int32_t>(x);
  out[1] = static_cast<int32_t>(y);
}

void HoleMapImage::MapToWorld(const int32_t map[2], Vec3 &out) const {
  // Before a map has been built the terrain's own size stands in for the grid's.
  const int32_t columns = gridColumns > 0 ? gridColumns : gTerrain.width;
  const int32_t rows = gridRows > 0 ? gridRows : gTerrain.depth;
  // Pixels left of or above the map are taken as its first column or row. This is not an exact
  // inverse of WorldToMap, as both cut fractions away.
  const auto column = static_cast<int32_t>(std::clamp(static_cast<float>(map[0]) * scale, 0.0f, 1.0e6f));
  const auto row = static_cast<int32_t>(std::clamp(static_cast<float>(map[1]) * scale, 0.0f, 1.0e6f));
  CellToWorldPoint(out, std::clamp(column, 0, std::max(columns, 0)), std::clamp(row, 0, std::max(rows, 0)));
}

void HoleMapImage::SnapToMap(int32_t map[2], Vec3 &out) const {
  // Keeps the point eight pixels in from the edges. The inner max matters for a map under 16
  // pixels wide, where the clamp's upper bound would otherwise fall below its lower one, which
  // std::clamp does not allow.
  map[0] = std::clamp(map[0], 8, std::max(8, mapWidth - 8));
  map[1] = std::clamp(map[1], 8, std::max(8, mapHeight - 8));
  const auto onCourse = [](uint16_t p) { return p != kMapClear && p != kMapShadow; };
  if (Pixels() && !onCourse(PixelAt(map[0], map[1]))) {
    int32_t left = -1, right = -1;
    for (int32_t x = 0; x < mapWidth; ++x)
      if (onCourse(PixelAt(x, map[1]))) {
        left = x;
        break;
      }
    for (int32_t x = mapWidth - 1; x >= 0; --x)
      if (onCourse(PixelAt(x, map[1]))) {
        right = x;
        break;
      }
    // The point moves along its own row to two pixels inside the nearer end of the course. With
    // the course from 40 to 90, x = 20 becomes 42; a tie goes right. A row with no course pixel
    // leaves it where it was. The change to map is kept so callers can move the pointer there.
    if (left >= 0 && right >= 0) map[0] = std::abs(map[0] - left) < std::abs(right - map[0]) ? left + 2 : right - 2;
  }
  MapToWorld(map, out);
}

// ---- drawing ---------------------------------------------------------------------------------

void HoleMapImage::Draw(int32_t toScreen) {
  if (!Usable()) return;
  // The rebuild may change mapRect, which is why HoleMap::Draw reads the rectangle again
  // afterwards.
  if (!image || !IsCurrent()) BuildCurrent();
  if (!image) return;
  if (!textureMode) {
    buildState = kMapShown;
    int32_t pw = 0, ph = 0;
    uint16_t *page = PagePixels(WorkPage(), pw, ph);
    const uint16_t *src = Pixels();
    if (page && src) {
      // Clear pixels let the page show through.
      const JW_Rect r = Clipped(MapRect(), pw, ph);
      for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x) {
          // The page pixel is taken relative to the map's unclipped corner, so a map cut by the
          // page edge still shows its right part.
          const uint16_t p = src[static_cast<size_t>(y - mapRect[1]) * surfaceWidth + (x - mapRect[0])];
          if (p != kMapClear) page[static_cast<size_t>(y) * pw + x] = p;
        }
    }
    Show(MapRect(), toScreen);
    return;
  }
  // No texture is made here: unless SetHardwareMode has already loaded one that is still current,
  // nothing is drawn.
  if (!texture || !TextureIsCurrent(texture, kHoleMapTextureKey) || !DROVAK_loaded()) return;
  DROVAK.window(DROVAK_WINDOW_HIDDEN);
  const bool fog = gFogDensity != 0;
  // Fog would tint a flat overlay, so it is put off for the map, and put back only if it was in
  // use.
  if (fog) DROVAK.setstate(DROVAK_STATE_FOG, 0);
  DROVAK.setstate(DROVAK_STATE_BLEND, DROVAK_BLEND_KEY);
  DROVAK.setstate(DROVAK_STATE_KEYCOLOUR, static_cast<intptr_t>(0xFF000000u));
  // Without the depth test the scene cannot hide the map; it goes back on for whatever is drawn
  // next.
  DROVAK.setstate(DROVAK_STATE_ZTEST, 0);
  DrawTextureCropped(MapRect(), kOverlayDepth, texture);
  DROVAK.setstate(DROVAK_STATE_ZTEST, 1);
  DROVAK.setstate(DROVAK_STATE_BLEND, DROVAK_BLEND_OPAQUE);
  if (fog) DROVAK.setstate(DROVAK_STATE_FOG, 1);
  WINDOW_unset();
}

void HoleMapImage::Erase(int32_t toScreen) {
  // Works only in page mode and while maskEnabled is set, so most calls outside those times change
  // nothing.
  if (textureMode || !image || !maskEnabled) return;
  const JW_Rect r = MapRect();
  JW_CopyWorldRect(WorkPage(), &r, BackPage(), &r);
  Show(r, toScreen);
}

void HoleMapImage::RestoreRect(const JW_Rect &rect, int32_t toScreen) {
  // All four edges at -1 stand for a mark that was never drawn, so there is nothing to restore.
  if (!textureMode && rect.left == -1 && rect.top == -1 && rect.right == -1 && rect.bottom == -1) return;
  if (!Usable()) return;
  if (!image || !IsCurrent()) BuildCurrent();
  if (image) {
    // The whole rectangle comes back from the background first, which covers any part reaching
    // beyond the map; the loop then rewrites the part over the map.
    JW_CopyWorldRect(WorkPage(), &rect, BackPage(), &rect);
    int32_t pw = 0, ph = 0, bw = 0, bh = 0;
    uint16_t *page = PagePixels(WorkPage(), pw, ph);
    const uint16_t *back = PagePixels(BackPage(), bw, bh);
    const uint16_t *src = Pixels();
    JW_Rect inside{};
    const JW_Rect map = MapRect();
    JW_IntersectRect(&rect, &map, &inside);
    inside = Clipped(inside, std::min(pw, bw), std::min(ph, bh));
    if (page && back && src && bw == pw && !Empty(inside))
      for (int32_t y = inside.top; y < inside.bottom; ++y)
        for (int32_t x = inside.left; x < inside.right; ++x) {
          const uint16_t p = src[static_cast<size_t>(y - mapRect[1]) * surfaceWidth + (x - mapRect[0])];
          // Course and shadow pixels come from the image and clear ones from the background page,
          // so balls, lines and marks drawn over either are wiped.
          page[static_cast<size_t>(y) * pw + x] = p != kMapClear ? p : back[static_cast<size_t>(y) * bw + x];
        }
  }
  Show(rect, toScreen);
}

void HoleMapImage::MaskPage() {
  if (!maskEnabled || !HoleMapOptionOn() || buildState == kMapFresh || BallOnGreen()) return;
  if (!image || !IsCurrent()) BuildCurrent();
  const uint16_t *src = Pixels();
  JW_GraphicsWorld *page = WorkPage();
  if (!src || !page->window) return;
  // The scene's marker bit lives in the page's mask layer, not in its colours.
  PageMask &mask = HudPageMask(page);
  if (mask.cells.empty()) return;
  const JW_Rect r = Clipped(MapRect(), mask.width, mask.height);
  for (int32_t y = r.top; y < r.bottom; ++y)
    for (int32_t x = r.left; x < r.right; ++x)
      if (src[static_cast<size_t>(y - mapRect[1]) * surfaceWidth + (x - mapRect[0])] != kMapClear)
        mask.cells[static_cast<size_t>(y) * mask.width + x] &= 0x7FFF;
}

void HoleMapImage::DrawPlayerBalls(int32_t skipCurrent, int32_t software) {
  const GameModeBase *game = gCurrentGame;
  if (!game || !game->playerGroup || !image) return;
  const uint16_t current = game->courseSelection.currentPlayer;
  const bool foursomes = gCurrentGame->GetGameMode(0) == kFoursomesMode &&
                         dynamic_cast<SavedShotReplayGame *>(gCurrentGame) == nullptr;
  for (int seat = 0; seat < kGroupPlayers; ++seat) {
    const GolfPlayer *p = game->playerGroup->players[seat];
    if (!p) continue;
    const uint32_t flags = p->record.flags;
    // Seats not in use, players out of play and balls already in the cup get no dot.
    if (!(flags & kGolferInUse) || (flags & kGolferOutOfPlay) || p->record.ballAnim.ball.inCup) continue;
    if (skipCurrent && seat == current) continue;
    // Partners sit in pairs 0 and 1, 2 and 3, so flipping the lowest bit of the current seat gives
    // the partner's.
    if (foursomes && current < kGroupPlayers && seat == (current ^ 1)) {
      // Partners play one ball: the other's is where the pair last played from.
      const GolfPlayer *partner = game->playerGroup->players[seat];
      if (partner && (partner->record.flags & kGolferInUse) && !(partner->record.flags & kGolferOutOfPlay)) continue;
    }
    int32_t m[2];
    WorldToMap(p->record.ballAnim.ball.position, m);
    const int32_t x = mapRect[0] + m[0], y = mapRect[1] + m[1];
    if (software) {
      int32_t pw = 0, ph = 0;
      uint16_t *page = PagePixels(WorkPage(), pw, ph);
      if (!page) continue;
      const JW_Rect r = Clipped({x, y, x + kDotSize, y + kDotSize}, pw, ph);
      // The player colours are kept as 32-bit values: the page needs them as 5-6-5, while the
      // hardware quad takes them as they are.
      const uint16_t colour = ArgbTo565(kMapPlayerColours[seat]);
      for (int32_t yy = r.top; yy < r.bottom; ++yy)
        for (int32_t xx = r.left; xx < r.right; ++xx) page[static_cast<size_t>(yy) * pw + xx] = colour;
      if (!Empty(r)) JW_AddDirtyRect(&r);
    } else if (DROVAK_loaded()) {
      DROVAK.window(DROVAK_WINDOW_HIDDEN);
      DrawFilledQuad(x, y, kOverlayDepth, kDotSize, kDotSize, kMapPlayerColours[seat]);
      WINDOW_unset();
    }
  }
}

namespace {

// The points of a line from (x0, y0) to (x1, y1): n + 1 of them, n its
// whole length; a line of no length is its one point.
template <typename F>
void WalkLine(const int32_t line[4], F &&visit) {
  const float dx = static_cast<float>(line[2] - line[0]), dy = static_cast<float>(line[3] - line[1]);
  const auto n = static_cast<int32_t>(std::sqrt(dx * dx + dy * dy));
  // Dividing by the whole-number length makes n steps end on the last point. From (0, 0) to (3, 4)
  // n is 5, the step is (0.6, 0.8), and six points are visited.
  const float sx = n > 0 ? dx / static_cast<float>(n) : 0.0f, sy = n > 0 ? dy / static_cast<float>(n) : 0.0f;
  float x = static_cast<float>(line[0]), y = static_cast<float>(line[1]);
  for (int32_t i = 0; i <= n; ++i, x += sx, y += sy) visit(static_cast<int32_t>(x), static_cast<int32_t>(y));
}

}  // namespace

void HoleMapImage::DrawAimLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (textureMode || !HoleMapOptionOn() || BallOnGreen() || !image) return;
  // The end points are kept so that EraseAimLine can walk exactly the same pixels later, after the
  // aim itself has moved.
  aimLine[0] = x0, aimLine[1] = y0, aimLine[2] = x1, aimLine[3] = y1;
  uint16_t colour = kMapAimColour;
  // Trouble takes precedence: a line that is both into trouble and being placed by click shows the
  // trouble colour.
  if (gAimTargetControl && gAimTargetControl->intoTrouble) colour = kMapAimUnplayable;
  else if (gAimTargetControl && gAimTargetControl->placingByClick) colour = kMapAimPlanning;
  int32_t pw = 0, ph = 0;
  uint16_t *page = PagePixels(WorkPage(), pw, ph);
  if (!page) return;
  const JW_Rect map = Clipped(MapRect(), pw, ph);
  WalkLine(aimLine, [&](int32_t x, int32_t y) {
    if (x < map.left || x >= map.right || y < map.top || y >= map.bottom) return;
    // The line is painted only over the map's own pixels, never over the clear ones, which is what
    // lets the erase skip those.
    if (PixelAt(x - mapRect[0], y - mapRect[1]) != kMapClear) page[static_cast<size_t>(y) * pw + x] = colour;
  });
  JW_AddDirtyRect(&map);
}

void HoleMapImage::EraseAimLine() {
  if (textureMode || !HoleMapOptionOn() || !image) return;
  int32_t pw = 0, ph = 0;
  uint16_t *page = PagePixels(WorkPage(), pw, ph);
  if (!page) return;
  const JW_Rect map = Clipped(MapRect(), pw, ph);
  WalkLine(aimLine, [&](int32_t x, int32_t y) {
    if (x < map.left || x >= map.right || y < map.top || y >= map.bottom) return;
    const uint16_t p = PixelAt(x - mapRect[0], y - mapRect[1]);
    // The pixel is rewritten from the map image, so the erase works without a saved copy of what
    // lay under the line.
    if (p != kMapClear) page[static_cast<size_t>(y) * pw + x] = p;
  });
  JW_AddDirtyRect(&map);
}

// ---- the ball --------------------------------------------------------------------------------

void HoleMapImage::ShowBackspinMarker() {
  // The phase stays at -1, which means no marker, until the shapes have loaded and the marker has
  // started without error.
  markerPhase = -1;
  if (!markerShapesLoaded && LoadBackspinShape() != 0) return;
  const GolfPlayer *p = Player();
  const Vec3 ball = p ? p->record.ballAnim.ball.position : Vec3{};
  const JW_Error error = marker.Init(&markerShapes, 0x10000, &gMainView, 0, ball.x, ball.y, ball.z, 0);
  JW_SetSpriteOptions(&marker.sprite, WorkPage(), nullptr, 0);
  if (error == 0) markerPhase = 1;
}

void HoleMapImage::TrackBall(const Vec3 &point) {
  if (BallOnGreen()) return;
  if (!image) BuildCurrent();
  if (!image) return;
  if (!textureMode) {
    if (buildState == kMapFresh) {
      // maskEnabled is raised just for this first draw. The copy that follows must come after it,
      // as it makes the map part of the background page.
      maskEnabled = 1;
      buildState = kMapShown;
      Draw(1);
      maskEnabled = 0;
      // Later restores show the map again from the background.
      const JW_Rect r = MapRect();
      JW_CopyWorldRect(BackPage(), &r, WorkPage(), &r);
    } else {
      // The marks of the last step are wiped before anything new is drawn, or the ball would leave
      // a trail.
      RestoreRect(markerRect, 0);
      RestoreRect(shadowRect, 0);
      // The renderer draws each frame of a flight over the whole page, the
      // map's place with it: the map goes back under the ball's marks.
      Draw(0);
    }
  }
  // The current player is skipped because the moving ball is shown by its own marks below.
  if (gHoleMap) DrawPlayerBalls(1, textureMode ? 0 : 1);
  const float gx = gTerrain.halfWidth - std::round(point.x), gz = std::round(point.y) + gTerrain.halfDepth;
  // The test is written so that a NaN position fails it; a ball outside the terrain gets no marks.
  if (!(gx >= 0.0f && gz >= 0.0f && gx < static_cast<float>(gTerrain.width) && gz < static_cast<float>(gTerrain.depth)))
    return;
  Vec3 pin{};
  if (gCurrentGame) gCurrentGame->GetPinPosition(&pin);
  // Whole yards above the pin, held between 0 and 13: a ball 7.6 above gives 7, one below the pin
  // gives 0. The same number shifts the shadow and picks the marker's frame.
  const auto lift = static_cast<int32_t>(std::clamp(point.z - pin.z, 0.0f, 13.0f));
  const GolfPlayer *p = Player();
  if (!p) return;
  const BallState &ball = p->record.ballAnim.ball;
  // Moves the surface type into the high four bits, where surface codes keep it, so type 3 becomes
  // 0x30.
  const uint8_t lie = static_cast<uint8_t>((ball.surfaceType & 15) << 4);
  const bool flying = ball.moving != 0 && ball.onGround == 0;
  const bool atRest = ball.moving == 0;
  if (ball.onGround && (lie == kSurfGreen || lie == kSurfFringe)) return;
  if (IsWaterCode(lie) && atRest) return;
  // In flight the ball is marked over any ground; once down it needs a surface the map shows.
  if (!flying && !MapSurfaceVisible(lie)) return;
  int32_t m[2];
  WorldToMap(point, m);
  const int32_t x = mapRect[0] + m[0], y = mapRect[1] + m[1];
  // The shadow of a ball on the move, beside it by its height over the pin.
  if (!atRest && gHoleMap && gHoleMap->HitTest(x + lift, y, 0)) DrawBallShadow(p->record.ballAnim, x + lift, y);
  if (markerPhase > 0) {
    const int32_t frame = BackspinMarkerFrame(lift, markerPhase);
    // The phase runs 1, 2, 3 and back to 1, one step for each call that gets this far.
    markerPhase = markerPhase % 3 + 1;
    if (!textureMode) {
      if (JW_SetSpriteFrame(&marker.sprite, frame, 1) == 0) {
        JW_SetSpriteOptions(&marker.sprite, WorkPage(), nullptr, 0);
        const JW_Point at{x, y};
        JW_SetSpritePosition(&marker.sprite, &at);
        const JW_Rect clip = MapRect();
        JW_Rect drawn{-1, -1, -1, -1};
        // markerRect changes only when something was really drawn, so the next call restores the
        // right area.
        if (JW_DrawSpriteScaled(&marker.sprite, &drawn, &clip) == 0 && !Empty(drawn)) {
          markerRect = drawn;
          JW_AddDirtyRect(&markerRect);
        }
      }
    } else {
      DrawMarkerTexture(frame, x, y);
    }
  }
}

// The shadow image the ball's animation draws in the main view (of the size
// it last had there) laid on the map at (x, y): blended into the page, or
// as the renderer's shadow texture over the map.
void HoleMapImage::DrawBallShadow(const BallAnim &anim, int32_t x, int32_t y) {
  const JW_Rect &drawn = anim.shadowRect;
  if (Empty(drawn)) return;
  ShapeFile &bank = BallBankFile(kBallShadowBank);
  // The shadow image is picked by the width it last had in the main view, so its size on the map
  // follows that.
  const uint32_t frame = BallShadowImage(drawn.right - drawn.left);
  Brush b{};
  if (bank.frameCount < frame || bank.GetFrameBrush(frame, &b) != 0 || !b.valid || !b.image) return;
  JW_Rect r{x, y, x + b.width, y + b.height};
  if (!textureMode) {
    JW_GraphicsWorld *page = WorkPage();
    if (!page->window) return;
    WINDOW_saved saved;
    // The drawing window is shared state: it is saved before the blend is aimed at the page and
    // put back at once.
    WINDOW_save(&saved);
    WINDOW_set(page->window);
    SHAPE_blend(b.image, x, y);
    WINDOW_restore(&saved);
    shadowRect = r;
    JW_AddDirtyRect(&shadowRect);
    return;
  }
  if (!gShadowTexture || !DROVAK_loaded()) return;
  // Trims up to two columns and one row but never below a single pixel, so 8 x 6 becomes 6 x 5.
  for (int k = 0; k < 2 && r.right - r.left > 1; ++k) --r.right;
  if (r.bottom - r.top > 1) --r.bottom;
  shadowRect = r;
  DROVAK.window(DROVAK_WINDOW_HIDDEN);
  DrawTexturedRectClipped(r, kOverlayDepth, gShadowTexture, gScreenRect, 0xFF505050u, 0.0f, 0.45f, 1.0f, 1.0f);
  WINDOW_unset();
}

// The marker's frame as a small keyed quad over the map (the renderer's
// billboard path would depth-test it against the scene).
void HoleMapImage::DrawMarkerTexture(int32_t frame, int32_t x, int32_t y) {
  if (!DROVAK_loaded() || !markerShapesLoaded) return;
  Brush b{};
  if (markerShapes.GetFrameBrush(static_cast<uint32_t>(frame), &b) != 0 || !b.valid || !b.image) return;
  const HardwareTextureSettings t = HardwareTextures();
  // The frame staged into rows of its texture's side in the billboards'
  // format: the renderer reads a whole texture, more than the frame holds.
  uint32_t palette[256];
  ClutColours(b.clut ? b.clut : SHAPE_clut(b.image), palette);
  // Each frame has a key of its own, the base key plus the frame number, so one frame is not
  // mistaken for another.
  if (!ImageTexture(b, kHoleMapMarkerKey + static_cast<uint32_t>(frame), t.billboardFormat, t.billboardFlags, 1,
                    &markerTexture, palette))
    return;
  DROVAK.window(DROVAK_WINDOW_HIDDEN);
  // Taking the anchor away puts the brush's anchor point, not its corner, on the ball.
  const JW_Rect r{x - b.anchorX, y - b.anchorY, x - b.anchorX + b.width, y - b.anchorY + b.height};
  // The ring's clear texels let the map show through, as the arrow's do.
  const intptr_t blend = DROVAK.getstate(DROVAK_STATE_BLEND);
  DROVAK.setstate(DROVAK_STATE_BLEND, DROVAK_BLEND_ALPHA);
  DrawSpriteClipped(r, kOverlayDepth, markerTexture, gScreenRect, 0xFFFFFFFFu, 0);
  // Puts back the blend mode that was found, rather than assuming it was opaque.
  DROVAK.setstate(DROVAK_STATE_BLEND, blend);
  WINDOW_unset();
}

void HoleMapImage::SetHardwareMode(int32_t on) {
  // The mode changes even when the map is switched off, so the page-only methods still stop or
  // resume correctly.
  textureMode = on ? 1u : 0u;
  if (!HoleMapOptionOn()) return;
  if (!on) {
    // The texture is only marked as not in use here; Build releases it.
    if (texture) texture->inUse = 0;
    return;
  }
  // A page-mode image has the map's own size, so it is built again as a full square. Build avoids
  // a page image exactly 256 wide so that this width test can be relied on.
  if (!image || surfaceWidth != static_cast<uint32_t>(kHoleMapTextureSide)) {
    FreeImage();
    BuildCurrent();
  }
  if (!image) return;
  // One 256 x 256 texture of the renderer's set: 1555 texels with the alpha
  // bit, or the image itself where textures are 5-6-5.
  const HardwareTextureSettings t = HardwareTextures();
  const int format = t.compositeFormat == kTexture565 ? kTexture565 : kTexture1555;
  const size_t count = static_cast<size_t>(surfaceWidth) * surfaceHeight;
  // The conversion is done once for each image and kept until FreeImage; a 5-6-5 texture takes the
  // image's pixels unchanged.
  if (!converted && format != kTexture565) {
    converted = new (std::nothrow) uint16_t[count];
    if (converted) ConvertMapTo1555(Pixels(), converted, count);
  }
  const SHAPE *source = image->shape;
  if (!source) return;
  if (converted) {
    // The texture is made from the image's header over the converted texels.
    std::vector<uint8_t> staged(16 + count * 2);
    // The first 16 bytes are the shape's header and the texels follow directly, two bytes each.
    std::memcpy(staged.data(), source, 16);
    std::memcpy(staged.data() + 16, converted, count * 2);
    texture = CreateTextureFromShape(reinterpret_cast<const SHAPE *>(staged.data()), kHoleMapTextureSide, kTexture1555,
                                     0, kHoleMapTextureKey, 1, nullptr, &texture);
  } else {
    texture = CreateTextureFromShape(source, kHoleMapTextureSide, format, 0, kHoleMapTextureKey, 1, nullptr, &texture);
  }
  if (texture) texture->inUse = 1;
}
