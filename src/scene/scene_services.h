// The 3-D scene's start-up, display-change and resume services as the main
// loop calls them. The scene issue fills these in; today they do no work
// and say so through the not-built log (sys/pending.h).
#pragma once

#include <cstdint>

// Nonzero while the game view is drawn through the 3-D path (set by the
// scene's animation list; the drawing layer and the keyboard filter read it).
extern uint8_t gAnimIn3DMode;

void InitDepthRanges();
void InitRendererWorkImages();
void InitSoftwareTileTables();
void SetDefaultRenderStates();
void PresentFullScreen();
void ReleaseOverlayBuffers();
// Nonzero while the texture manager holds textures (never, until it exists).
int TextureManagerIsActive();
int TextureManagerRelease();
