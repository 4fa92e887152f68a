#include "scene/scene_services.h"

#include "sys/pending.h"

void InitSoftwareTileTables() { NotBuiltYet("InitSoftwareTileTables"); }
void ReleaseOverlayBuffers() { NotBuiltYet("ReleaseOverlayBuffers"); }

void SetTextureBudgetBase(int) { NotBuiltYet("SetTextureBudgetBase"); }
// Until the scene has its options, the chosen screen size stands.
int SceneDisplayOption() { return 1; }
int FitPendingObjectTextures(uint32_t) { return 0; }
