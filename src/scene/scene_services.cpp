#include "scene/scene_services.h"

#include "sys/pending.h"

uint8_t gAnimIn3DMode = 0;

void InitDepthRanges() { NotBuiltYet("InitDepthRanges"); }
void InitRendererWorkImages() { NotBuiltYet("InitRendererWorkImages"); }
void InitSoftwareTileTables() { NotBuiltYet("InitSoftwareTileTables"); }
void SetDefaultRenderStates() { NotBuiltYet("SetDefaultRenderStates"); }
void PresentFullScreen() { NotBuiltYet("PresentFullScreen"); }
void ReleaseOverlayBuffers() { NotBuiltYet("ReleaseOverlayBuffers"); }
int TextureManagerIsActive() { return 0; }
int TextureManagerRelease() { return 0; }
