// The one entry every picture of the course is drawn through: the scene by
// the hardware or the software renderer, then the water overlay, the
// terrain grid and the current game's overlay hook on top, and the
// rectangle marked for the next screen update.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gfx/jw/jw_graphics.h"

struct ViewProjection;

// Always 0. backWorld's second window is the depth image (often the same
// world as pageWorld); mode 0 is the main view, non-zero the
// picture-in-picture; options bit 0x10 asks for the terrain grid; water
// non-zero allows the water overlay.
int16_t RenderView(ViewProjection *view, JW_GraphicsWorld *pageWorld, JW_GraphicsWorld *backWorld, const JW_Rect *rect,
                   const uint8_t *flags8, const int32_t *mode, const uint32_t *options, int32_t water);

// The water overlay's two remembered rectangles (zero when cleared).
extern JW_Rect gWaterOverlayRects[2];

// The parts drawn elsewhere, each a seam until it is built: the software
// scene, the water overlay and the terrain grid. Null: the call records its
// name in the not-built log.
struct RenderViewParts {
  void (*renderSoftware)(ViewProjection *view, JW_GraphicsWorld *page, JW_GraphicsWorld *back, const JW_Rect &rect,
                         uint32_t flags, uint32_t mode, uint32_t options, uint32_t skyMode);
  void (*waterOverlay)(JW_GraphicsWorld *page, WINDOW *depth, uint32_t skyMode);
  // gridMode: the grid the player's lie calls for (0-5); viewMode:
  // RenderView's mode; drawn into page over back's depth image.
  void (*terrainGrid)(ViewProjection *view, JW_GraphicsWorld *page, JW_GraphicsWorld *back, int32_t gridMode,
                      int32_t viewMode, const JW_Rect &rect);
};
extern RenderViewParts gRenderViewParts;

// The game's refresh of its main view: the viewport set to the screen (view
// mode 0 with the golfer's offsets, else 1), the view updated, and the scene
// drawn into the work page with its depth image (the terrain grid asked for
// with detail). Installs the sky's draw operations first.
int16_t RenderMainView(bool useOffsets, bool detail);
