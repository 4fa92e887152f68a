// The 3-D scene's start-up, display-change and resume services as the main
// loop calls them. The scene issue fills these in; today they do no work
// and say so through the not-built log (sys/pending.h).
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
void SetTextureBudgetBase(int paletted);
// The scene's display option byte: 0 asks for the smallest screen size.
int SceneDisplayOption();
// Fits a pending object texture packer to the budget; its result.
int FitPendingObjectTextures(uint32_t budget);
