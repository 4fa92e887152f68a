// The 3-D scene's start-up, display-change and resume services as the main
// loop calls them.
#pragma once

#include <cstdint>

#include "scene/texture_manager.h"

// Nonzero while the game view is drawn through the 3-D path (set by the
// scene's animation list; the drawing layer and the keyboard filter read it).
// Defined beside the drawing layer (gfx/jw) that reads it.
extern uint8_t gAnimIn3DMode;

void InitDepthRanges();
void InitRendererWorkImages();
void InitSoftwareTileTables();
void SetDefaultRenderStates();
// Copies the whole work page to the display with the cursor kept right and
// forgets the dirty region; the copy's error.
int16_t PresentFullScreen();
void ReleaseOverlayBuffers();

// The texture side of the display set-up. Lists are texture request lists
// (entries of descriptor, count, reserve; three zeros end one).
//
// The renderer's counters as the set-up leaves them: its frame buffers (2),
// whether it is given paletted textures, and its texture memory in millions
// of bytes (0 while the renderer module tells none).
struct RendererCounters {
  uint32_t frameBuffers = 0;
  uint32_t paletted = 0;
  uint32_t textureMegabytes = 0;
};
extern RendererCounters gRendererCounters;
void SetTextureBudgetBase(int paletted);
// The scene's display option byte: 0 asks for the smallest screen size.
int SceneDisplayOption();
// Fits a pending object texture packer to the budget; its result.
int FitPendingObjectTextures(uint32_t budget);
