// The overhead map of the hole at the left of the game screen while the
// ball is off the green: the whole hole rendered once from its grid into a
// 16-bit image (a colour per surface byte, a drop shadow, the objects'
// overviews, three distance rings and the pin), kept until the player to
// play, the hole or the pin position changes, and drawn into the page (the
// software scene) or as one texture (3-D hardware). Over it go the ball in
// flight with its shadow and its backspin marker, the other players' balls
// and the aim line.
//
// Map pixel (column, row) = grid (column, row) x inverse scale, so the map
// shows the hole with world y growing downwards. In the image 0 is clear
// (what lies under the map shows) and kMapShadow is the drop shadow, which
// counts as clear for hit tests and for the rings.
//
// Every operation does nothing while the hole-map preference (bit 10) is
// off; the drawing ones also do nothing while the current player's ball
// lies on the green or fringe, where the green reader takes over.
//
// One program-wide object, gHoleMapImage. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "course/terrain.h"
#include "course/vec3.h"
#include "gfx/jw/jw_graphics.h"
#include "gfx/shapes/shape_file.h"
#include "sys/jw/jw_file.h"
#include "scene/anims/sprite_anim.h"

struct WINDOW;
struct TextureRecord;
class BallAnim;

inline constexpr uint16_t kMapClear = 0x0000;
inline constexpr uint16_t kMapShadow = 0x0821;
inline constexpr uint16_t kMapRingShadow = 0x0822;
inline constexpr uint16_t kMapPinColour = 0xFFEA;
inline constexpr uint16_t kMapAimColour = 0xFFEA;
inline constexpr uint16_t kMapAimUnplayable = 0xA800;
inline constexpr uint16_t kMapAimPlanning = 0x0540;
// The rings, outermost first: radius in yards and colour.
inline constexpr int32_t kMapRingYards[3] = {200, 150, 100};
inline constexpr uint16_t kMapRingColours[3] = {0x0015, 0xFFFF, 0xA800};
// The map's own border: 4 pixels right and below for the shadow.
inline constexpr int32_t kMapBorder = 4;
inline constexpr int32_t kMapLeft = 6;
inline constexpr uint32_t kHoleMapTextureKey = 200;
inline constexpr uint32_t kHoleMapMarkerKey = 201;
inline constexpr int32_t kHoleMapTextureSide = 256;
// The backspin marker: seven sizes by the ball's height over the pin, three
// phases each.
inline constexpr int32_t kBackspinFrames = 21;
inline constexpr const char *kBackspinFile = "backspin.fsh";
// The driving range's mode halves the map.
inline constexpr uint16_t kRangeMode = 11;
inline constexpr uint16_t kFoursomesMode = 9;
// A fresh image is drawn by the first TrackBall or Draw before it is masked.
inline constexpr uint16_t kMapFresh = 64, kMapShown = 255;
// The other players' dots, by seat (ARGB).
inline constexpr uint32_t kMapPlayerColours[4] = {0xFFFFFF50u, 0xFFAA0000u, 0xFF0000AAu, 0xFFFFFFFFu};

struct HoleMapLimits {
  int32_t horizontal, vertical;
};
// The largest map for a screen: 165/640 of the width (at most 300) by
// 252/480 of the height (at most 600); at most 256 each with 3-D hardware;
// halved on the range.
HoleMapLimits HoleMapSizeLimits(int32_t screenWidth, int32_t screenHeight, bool hardware, bool range);
// The marker frame (1..21) for a lift of whole yards over the pin (clamped
// to 0..13) and a phase 1..3.
int32_t BackspinMarkerFrame(int32_t lift, int32_t phase);
// A map pixel as a texel with its alpha bit: 0 stays clear.
inline uint16_t MapPixelTo1555(uint16_t p) {
  return p == 0 ? uint16_t{0} : static_cast<uint16_t>(((p >> 1) & 0xFFE0) | (p & 0x1F) | 0x8000);
}
void ConvertMapTo1555(const uint16_t *source, uint16_t *destination, size_t count);
// ARGB to the page's 5-6-5.
inline uint16_t ArgbTo565(uint32_t c) {
  return static_cast<uint16_t>(((c >> 19) & 0x1F) << 11 | ((c >> 10) & 0x3F) << 5 | ((c >> 3) & 0x1F));
}

class HoleMapImage {
 public:
  HoleMapImage();
  ~HoleMapImage();
  HoleMapImage(const HoleMapImage &) = delete;
  HoleMapImage &operator=(const HoleMapImage &) = delete;

  // Renders the map of the grid (cells, cells per row, rows) unless the
  // image is current.
  void Build(const TerrainCell *grid, int32_t rowLength, int32_t rows);
  // Build over the loaded hole.
  void BuildCurrent() { Build(gTerrain.cells, gTerrain.width, gTerrain.depth); }
  bool IsCurrent() const;
  void Draw(int32_t toScreen);
  void Erase(int32_t toScreen);
  void RestoreRect(const JW_Rect &rect, int32_t toScreen);
  void MaskPage();
  void TrackBall(const Vec3 &ball);
  void ShowBackspinMarker();
  void SetHardwareMode(int32_t on);
  void DrawPlayerBalls(int32_t skipCurrent, int32_t software);
  void DrawAimLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
  void EraseAimLine();
  void WorldToMap(const Vec3 &world, int32_t out[2]) const;
  void MapToWorld(const int32_t map[2], Vec3 &out) const;
  void SnapToMap(int32_t map[2], Vec3 &out) const;
  // From the folder (the mounted interface archive first), or the
  // interface art without one.
  int16_t LoadBackspinShape(JW_FileSpec *folder = nullptr);
  void FreeImage();
  void FreeAll();
  void DrawObject(int32_t id, uint16_t *pixels, int32_t surfaceWidth, int32_t mapHeight, int32_t x, int32_t y);
  void DrawDistanceRings(const int32_t pin[2], uint16_t *pixels, int32_t mapWidth, int32_t mapHeight);
  void LayOutPinIcon();

  // The image's pixels (rows of surfaceWidth), null without an image.
  uint16_t *Pixels() const;
  uint16_t PixelAt(int32_t x, int32_t y) const;
  JW_Rect MapRect() const { return {mapRect[0], mapRect[1], mapRect[2], mapRect[3]}; }

  WINDOW *image = nullptr;
  uint16_t *converted = nullptr;  // the 1555 texels, surfaceWidth x surfaceHeight
  TextureRecord *texture = nullptr;
  uint32_t surfaceWidth = 0, surfaceHeight = 0;
  uint16_t mapWidth = 0, mapHeight = 0;
  float scale = 2.0f, inverseScale = 0.5f;
  int32_t mapRect[4] = {kMapLeft, 0, kMapLeft, 0};
  uint16_t identity[3] = {0xFFFF, 0xFFFF, 0xFFFF};
  uint16_t pinIcon[25] = {};
  int32_t aimLine[4] = {};
  OverlayAnim marker;
  ShapeFile markerShapes;
  uint32_t markerShapesLoaded = 0;
  JW_Rect markerRect{-1, -1, -1, -1};
  int32_t markerPhase = -1;
  JW_Rect shadowRect{-1, -1, -1, -1};
  uint32_t maskEnabled = 1;
  uint32_t textureMode = 0;
  uint16_t buildState = kMapShown;
  // The grid the image was built from (for MapToWorld's clamp).
  int32_t gridColumns = 0, gridRows = 0;
  TextureRecord *markerTexture = nullptr;

 private:
  void Render(const TerrainCell *grid, int32_t rowLength, int32_t rows);
  bool Usable() const;  // the option is on and the ball off the green
  void DrawMarkerTexture(int32_t frame, int32_t x, int32_t y);
  void DrawBallShadow(const BallAnim &anim, int32_t x, int32_t y);
};

extern HoleMapImage gHoleMapImage;

// Whether the hole-map preference is on (GolfPrefs bit 10).
bool HoleMapOptionOn();
// Whether a surface byte's class shows on the map (the hole's visibility
// byte per surface code).
bool MapSurfaceVisible(uint8_t surface);
