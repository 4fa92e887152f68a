#include "scene/scene_services.h"

#include "sys/pending.h"

void InitSoftwareTileTables() { NotBuiltYet("InitSoftwareTileTables"); }
void PresentFullScreen() { NotBuiltYet("PresentFullScreen"); }
void ReleaseOverlayBuffers() { NotBuiltYet("ReleaseOverlayBuffers"); }
int TextureManagerIsActive() { return 0; }
int TextureManagerRelease() { return 0; }

void SetTextureBudgetBase(int) { NotBuiltYet("SetTextureBudgetBase"); }
// Until the scene has its options, the chosen screen size stands.
int SceneDisplayOption() { return 1; }
int TextureManagerStart(const void *, const void *, uint32_t *bytesInUse) {
  NotBuiltYet("TextureManagerStart");
  if (bytesInUse) *bytesInUse = 0;
  return 1;
}
int TextureManagerAllocate(const void *, const void *, uint32_t, uint32_t, uint32_t *step) {
  NotBuiltYet("TextureManagerAllocate");
  if (step) *step = 0;
  return 1;
}
void AllocateTerrainTileBuffers() { NotBuiltYet("AllocateTerrainTileBuffers"); }
int FitPendingObjectTextures(uint32_t) { return 0; }
