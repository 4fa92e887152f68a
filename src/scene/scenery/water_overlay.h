// The water of the 16-bit page picture: after the main view is drawn every
// pixel the scene marked as water becomes a mirror of what stands above the
// waterline, roughened sideways and mixed with the hole's water texture.
// Between frames rows of water are moved up and down by a travelling wave
// and brightened and darkened along it (one row in eight per step), and
// ripple rings spread from where the ball came down in water or, while no
// ring runs, from random points. The current player's wind sets how rough,
// tall and fast all of it is.
//
// Water marks: with the software renderer, or while gDepthMarkClear is set,
// bit 0 of a depth word; otherwise a depth word inside depth band 0.
//
// The water area of the current page is gWaterOverlayRects[0] (the wave
// pass works inside it) and its copy for the other page gWaterOverlayRects[1]
// (render_view.h). Main thread only; the state is unguarded.
#pragma once

#include <cstdint>

#include "gfx/jw/jw_graphics.h"

struct WINDOW;

struct WaterOverlayState {
  uint8_t wavePhase = 0;      // 0..127
  uint8_t waveDirection = 0;  // 1: the wave travels the other way
  uint32_t interlace = 8;     // rows between the rows one step treats
  uint32_t rowPhase = 0;      // first row of the next interlaced step
  int32_t waveTables[3][32] = {};
  int32_t tableRowLength = 0;  // the row length the tables were built for (0: not built)
  int32_t ringX = 0, ringY = 0;
  uint32_t ringAge = 0;  // 0: no ring; wraps to 0 when it ends
  uint32_t ringSpeed = 1;
  uint32_t nextDue = 0;
  uint32_t nextGolferRefresh = 0;
};
extern WaterOverlayState gWaterOverlay;
// Set while a presented frame is kept (the waves then also write into the
// source page and read from the frame page).
extern uint32_t gWaterOverlayWriteBack;

// The tables of the water's motion: wave offsets in rows (calm, breezy,
// strong), brightness along the wave (calm, windy) and the ring's shades by
// age / 32.
extern const int8_t kWaterWaveRows[3][32];
extern const int8_t kWaterBrightness[2][128];
extern const int8_t kWaterRingShades[8][16];

// The key colour the hardware renderer draws water in.
inline constexpr uint16_t kWaterKeyColour = 0xF81F;

// Whether a depth word marks water (the renderer in use, gDepthMarkClear).
bool IsWaterDepth(uint16_t depth);
// A depth word under a picture pixel after the key pass: the mark set under
// the key colour and cleared elsewhere (bit 0, or the band moves).
uint16_t WaterKeyMark(uint16_t colour, uint16_t depth);
// The current player's wind level (0 calm, 1 breezy, 2 strong).
uint32_t WaterOverlayWindLevel();

// The mirror pass of the main view (mode 2): false with a missing window or
// mode 0, else whether any water was found.
bool DrawWaterOverlay(WINDOW *colour, WINDOW *depth, uint32_t mode);
// The same as the render entry calls it.
void DrawWaterOverlayForView(JW_GraphicsWorld *page, WINDOW *depth, uint32_t skyMode);
void WaterOverlayKeyToDepthMarks(WINDOW *colour, WINDOW *depth);
// A full wave pass over a newly put together frame.
void StartWaterOverlay(WINDOW *colour, WINDOW *depth, JW_GraphicsWorld *source);
bool WaterOverlayIsDue(uint32_t now);
// The animation list's per-frame step on the draw page.
void WaterOverlayFrame(uint32_t now);
void StartWaterOverlaySplash(int32_t x, int32_t y);
void SetWaterOverlayWriteBack(uint32_t on);
// The water area forgotten on both pages and the ring stopped (the hole
// goes).
void ReleaseWaterOverlay();
// The page swap exchanges the two water areas with the page records.
void SwapWaterOverlayRects();

void BuildWaterOverlayWaveTables(const WINDOW *colour);
void WaterOverlayWavePass(JW_GraphicsWorld *source, WINDOW *colour, WINDOW *depth);
void WaterOverlayGolferRefresh(uint32_t now, WINDOW *colour, WINDOW *depth, JW_GraphicsWorld *source);
uint16_t WaterOverlayWaveShade(uint16_t colour, int32_t b);
uint16_t WaterOverlaySplashShade(uint16_t colour, int32_t b);
