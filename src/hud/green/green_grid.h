// The picture behind the green reader: a small 16-bit top view of the green
// in which each pixel's colour gives the height of the ground under it (a
// green or a blue-to-red ramp, with contour lines), the cup, the ball or the
// flag, a distance ruler along the top and left edges, and the reader's
// three mode buttons. It also places that picture on the game screen (at
// the right, or at its alternative place on the left), frames it, writes
// the lie and course-condition lines under it, fades it, keeps the pages'
// mask layer clear under it, and converts between its pixels and world
// points.
//
// Grid points (gx, gz) are hole-grid positions in cells: gx = originX - x,
// gz = originZ + y for a world point (x, y, height). A view is a quad of
// four grid points: corner 0 maps to the image's top-left pixel, 1 to its
// top-right, 2 to its bottom-left, 3 to its bottom-right. Callers hand in
// the unrotated box; SetView turns it by the view's heading about its
// centre and keeps the turned copy.
//
// One program-wide object, gGreenGrid; the green reader decides when it is
// laid out and drawn. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "course/vec3.h"
#include "gfx/jw/jw_graphics.h"
#include "gfx/shapes/brush.h"
#include "sys/jw/jw_mem.h"

struct WINDOW;

enum GreenBrush : int {
  kGreenFlag,
  kGreenCup,
  kGreenBall,
  kGreenMark,
  kGreenAim,
  kGreenTargetUp,
  kGreenTargetDown,
  kGreenPanUp,
  kGreenPanDown,
  kGreenZoomUp,
  kGreenZoomDown,
  kGreenBrushCount
};
inline constexpr const char *kGreenBrushFiles[kGreenBrushCount] = {
    "gr_flag.fsh",  "gr_cup.fsh",   "gr_ball.fsh",  "gr_mark.fsh",  "gr_aim.fsh",  "gr_trgtu.fsh",
    "gr_trgtd.fsh", "gr_panu.fsh",  "gr_pand.fsh",  "gr_zoomu.fsh", "gr_zoomd.fsh"};
inline constexpr const char *kGreenFont = "aurora8.ffn";

// Where the reader stands, by display mode 0-4: the right edge of its usual
// place, its top without and with the message panel, and the left edge of
// its alternative place (whose top is always the lower one).
inline constexpr int32_t kGreenDefaultRight[5] = {620, 780, 1004, 1260, 1580};
inline constexpr int32_t kGreenTop[5] = {16, 20, 20, 20, 20};
inline constexpr int32_t kGreenTopWithMessages[5] = {80, 98, 98, 166, 166};
inline constexpr int32_t kGreenAlternativeLeft[5] = {130, 175, 175, 175, 175};

// Heights in yards become colour levels of 1/8.333 yard (about 4.3 inches).
inline constexpr float kGreenLevelsPerYard = 8.333f;
// The ruler's four levels: 0.01, 0.1, 1 and 10 yards, and their tick colours.
inline constexpr float kGreenRulerYards[4] = {0.01f, 0.1f, 1.0f, 10.0f};
inline constexpr uint16_t kGreenRulerColours[4] = {0x0555, 0xA800, 0xFFEA, 0xA815};

// The reader's size on a screen: a third of it each way; its mode buttons
// are 8 % of that width square.
inline int32_t GreenReaderWidth(int32_t screenWidth) { return screenWidth * 33 / 100; }
inline int32_t GreenReaderHeight(int32_t screenHeight) { return screenHeight * 33 / 100; }
inline int32_t GreenButtonSize(int32_t screenWidth) { return GreenReaderWidth(screenWidth) * 8 / 100; }

// The tick spacing in pixels of each ruler level for a view viewWidth cells
// wide drawn over imageWidth pixels; 0 for a level too fine to draw (2
// pixels or less).
void GreenRulerSpacings(float viewWidth, int32_t imageWidth, int32_t out[4]);

// The quad's four corners turned by a 16-bit heading about its box's centre
// lie strictly inside a grid of that many columns and rows.
bool GreenQuadInsideGrid(const float quad[8], int32_t heading, int32_t columns, int32_t rows);

// What the grid reads of the green reader (0 while there is none): its
// mode (0 aim, 1 pan, 2 zoom) and whether the player locked the view.
int32_t GreenReaderMode();
bool GreenReaderViewLocked();

class GreenGrid {
 public:
  GreenGrid();
  ~GreenGrid();
  GreenGrid(const GreenGrid &) = delete;
  GreenGrid &operator=(const GreenGrid &) = delete;

  // Places the reader for the display mode, makes the image and loads the
  // art. 0, or 2 when the image cannot be had (missing art only leaves its
  // pieces out).
  int16_t LoadArt();
  // Frees the image, the brushes and the font; the object can load again.
  void Release();
  // levels > 0 rebuilds the ramp for that many levels (7..64); contour and
  // scheme: 0 off, 1 on, above 1 toggles, negative keeps.
  void SetPalette(int32_t levels, int32_t contour, int32_t scheme);
  // 1 when the reader moved to the asked place, 0 when it stood there.
  int32_t SetAlternativePosition(int32_t on);
  // The lowest and highest ground over the green and fringe cells of the box
  // (cells, inclusive).
  void MeasureGreenHeights(int32_t x0, int32_t z0, int32_t x1, int32_t z1);
  // Lays the view out over the unrotated quad (x, z of corners 0-3) at the
  // heading and renders; the quad comes back as adjusted.
  void SetView(float quad[8], int32_t heading);
  void Render();
  void DrawPanel(int32_t toScreen);
  void DrawModeButtons();
  void FadeStep(int32_t strong);
  void Erase(int32_t toScreen);
  // A page about to be kept as the frame under the HUD that still shows the
  // panel as DrawPanel left it gets its place back from the background
  // page: the panel is drawn over the frame, never into it (kept there, the
  // G key's erase and the fade brought it back from the background).
  void TakePanelOffPage(JW_GraphicsWorld *page);
  void MaskPages();
  void UnmaskPages();
  void ReadPanelPlace(JW_GraphicsWorld *page, JW_Rect &rect, std::vector<uint16_t> &pixels) const;
  void WorldToReader(int32_t out[2], const Vec3 &point) const;
  void ReaderToWorld(Vec3 &out, const int32_t pixel[2]) const;
  void ReaderToWorldClamped(Vec3 &out, const int32_t pixel[2]) const;
  float GetZoom() const { return zoom; }

  // The reader's rectangle at one of its places for the current screen.
  JW_Rect PlaceRect(int32_t alternativePlace) const;

  uint32_t colourScheme = 1;
  uint32_t contours = 1;
  uint32_t ruler = 0;
  uint32_t rulerLabels = 1;
  uint32_t lieLine = 1;
  uint32_t conditionsLines = 0;
  WINDOW *image = nullptr;
  JW_Rect imageClip{0, 0, 0, 0};
  uint32_t rampTop = 31;
  uint32_t alternative = 0;
  JW_Rect readerRect{0, 0, 0, 0};
  JW_Rect frameRect{0, 0, 0, 0};
  // The page's pixels under frameRect as the last DrawPanel left them.
  const WINDOW *drawnOn = nullptr;
  JW_Rect drawnRect{0, 0, 0, 0};
  std::vector<uint16_t> drawnPixels;
  float quad[8] = {};  // the turned view quad
  uint16_t ramp[64] = {};
  Brush brushes[kGreenBrushCount] = {};
  uint32_t shadeStep = 5;
  uint32_t contourStep = 4;
  int32_t width = 0, height = 0;
  float zoom = 1.0f;
  float maxLevel = 0.0f, minLevel = 0.0f;
  float maxHeight = 0.0f, minHeight = 0.0f;
  float colourScale = 1.0f;
  uint32_t masked = 0;
  int32_t heading = 0;
  float viewOrigin[2] = {};
  float viewWidth = 1.0f, viewHeight = 1.0f;
  float viewCentre[2] = {};
  JW_Handle font = 0;

  // The contour walk's memory: the last pixel's level and whether the next
  // pixel is a contour pixel too. Both run on across rows and renderings.
  int32_t lastLevel = 0;
  bool contourNext = false;

 private:
  void StoreView(const float q[8], int32_t heading);
  void FallBackToPin(float q[8]);
  bool BallAndPinInside() const;
  bool CoversGrid() const;
  void DrawMarkers(JW_GraphicsWorld *world);
  void DrawRuler();
  void DrawLegend(JW_GraphicsWorld *world);
  void DrawTextLines(JW_GraphicsWorld *page);
  void MarkPages(int32_t set);
  JW_GraphicsWorld ImageWorld() const;
};

extern GreenGrid gGreenGrid;
