// The hole's sky: a panorama of up to twelve images side by side that turns
// once around with the view's heading and sits on a row that follows the
// horizon, a ground band below each image down to the picture's bottom and,
// without scenery layers, the sky colour above. Drawn into a 16-bit page
// (software) or through the renderer module (hardware). The running-average
// filter smooths the row over the last frames; the cameras set its window.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gfx/jw/jw_graphics.h"

struct ViewProjection;
struct DrawNode;

struct SkyLayout {
  int32_t panoramaWidth;
  int32_t starts[13];  // slot i's first column in the panorama
  int32_t skyOffset;   // slot 0's height: the images stand this far above the row
  uint16_t colour16;
  uint32_t colour32;
};
extern SkyLayout gSkyLayout;

// 0, or the error of the first image that could not be locked.
int16_t PrepareSkyLayout();
// The panorama column at the left edge of a full-screen picture.
int32_t SkyScrollOffset(uint32_t heading);
// The row the images' base stands on, the same in both scenes: the given
// row less three times the sky height (scaled to the picture's width;
// rowGiven 1), or the row of the sky height seen from the view (0);
// smoothed while the filter is on.
int32_t SkyRow(const ViewProjection &view, const JW_Rect &rect, int32_t rowGiven, int32_t row);

// The row the images' base last stood on, in whichever scene drew the sky.
extern int32_t gSkyDrawnRow;

void DrawSkySoftware(const ViewProjection *view, JW_GraphicsWorld *page, JW_GraphicsWorld *depthPage,
                     const JW_Rect &rect, uint8_t rowGiven, int32_t row);
void DrawSkyHardware(const ViewProjection *view, JW_GraphicsWorld *page, float depth, const JW_Rect &rect,
                     uint8_t rowGiven, int32_t row);
// The software ground band below one slot's image.
void FillSurfaceRect(JW_GraphicsWorld *page, JW_GraphicsWorld *depthPage, int32_t slot, const JW_Rect &box,
                     const JW_Rect &rect, int32_t fullWidth);
// The depth word a water band writes (software mode or the water mark kept:
// bit 0 set).
uint16_t SkyWaterDepthWord(bool fullWidth);
// The draw handler of a ground-band node; 36.
uint32_t DrawSkyBand(DrawNode *node);
void SkyStatesBefore(DrawNode *node);
void SkyStatesAfter(DrawNode *node);
void SkyPaletteRestore(DrawNode *node);
// Installs the three hooks and the band handler into the node builders.
void InstallSkyOperations();

// The running-average filter (window 0..30; 0 is off).
void RunningAverageReset(int32_t n);
void RunningAverageAdd(float v);
float RunningAverageValue();
bool RunningAverageIsOn();
inline void RunningAverageEnable() { RunningAverageReset(30); }
inline void RunningAverageDisable() { RunningAverageReset(0); }
