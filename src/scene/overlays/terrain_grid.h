// The terrain grid over the finished picture: ground-following lines that
// show the slopes, a square grid laid out from the ball toward the view (one
// yard or half a yard apart) or a radial web round the pin. Lines hide
// behind anything nearer than the ground they lie on, leave water alone,
// and darken the picture or colour it by the ground height. At the end the
// aim path preview is drawn when the putt calls for it.
//
// Main thread only: the drawing state is module-wide, set at the start of
// every overlay.
#pragma once

#include <cstdint>

#include "course/vec3.h"
#include "gfx/jw/jw_graphics.h"

struct ViewProjection;

// Grid modes: 0 none, 1 square grid (1 yard, darkened), 2 square grid
// (half a yard, darkened), 3 radial web (coloured by height), 4 as 1
// coloured by height, 5 as 2 on a two-sided scale round the middle height.
inline constexpr int32_t kGridModeCount = 6;

// The grid the player's lie calls for, RenderView's mode (0 main view) and
// the picture rectangle, drawn into page's colour window and tested against
// depth's depth window (nothing without both). aimPoint null: the preview
// keeps its own aim point.
void TerrainGridOverlay(ViewProjection *view, JW_GraphicsWorld *page, JW_GraphicsWorld *depth, int32_t mode,
                        uint32_t viewMode, const JW_Rect &rect, const Vec3 *aimPoint, uint32_t aimOption);

// The steps, for the tests and the benchmark.
void DrawGridLines(ViewProjection *view, float pinDistance, int32_t extend, int32_t heightMode);
void RadialGridLines(ViewProjection *view);
void DrawGroundLine(ViewProjection *view, Vec3 a, Vec3 b);
void DrawDepthLine(ViewProjection *view, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t z0, int32_t z1);
void PlotGridPixel(ViewProjection *view, int32_t x, int32_t y, int32_t z);
bool IsOutsideGridExtent(const Vec3 &point);
uint16_t GridHeightColour(float height);

// The module's drawing state (set by TerrainGridOverlay; the tests set it
// to drive the steps alone).
struct TerrainGridState {
  uint16_t *colourPixels = nullptr, *depthPixels = nullptr;
  int32_t colourPitch = 0, depthPitch = 0;  // in pixels
  JW_Rect rect{};
  uint32_t viewMode = 0;
  int32_t mode = 0;
  uint32_t halfYard = 0;
  int32_t columns = 36, extent = 60;
  float pinLimit = 30.0f;
  uint32_t measure = 0, colourByHeight = 0;
  float minimum = 1000000.0f, maximum = -1000000.0f, middle = 0.0f;
  uint32_t outer = 0;
  uint16_t lineColour = 0;
};
extern TerrainGridState gTerrainGrid;
// Sets the per-mode settings (half-yard steps, columns, extent, pin limit).
void SetTerrainGridMode(int32_t mode);

// Every ground segment goes through this (DrawGroundLine unless a test
// records the segments instead).
extern void (*gGridGroundLine)(ViewProjection *view, Vec3 a, Vec3 b);
