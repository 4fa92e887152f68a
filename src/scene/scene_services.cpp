#include "scene/scene_services.h"

#include "course/course_graphics.h"
#include "scene/object_packer.h"
#include "scene/overlays/aim_path.h"

void ReleaseOverlayBuffers() { FreeAimPathBuffer(); }

RendererCounters gRendererCounters;

// The renderer modules report no texture memory of their own: the textures
// live in the module's pools, which the budget fills.
void SetTextureBudgetBase(int paletted) {
  gRendererCounters.frameBuffers = 2;
  gRendererCounters.paletted = paletted != 0 ? 1u : 0u;
  gRendererCounters.textureMegabytes = 0;
}
// Until the scene has its options, the chosen screen size stands.
int SceneDisplayOption() { return 1; }
// The texture memory set-up's last step: the hole's flag image joins the
// course's requests, the requests are fitted to the pools, and the packer
// goes.
int FitPendingObjectTextures(uint32_t) {
  ObjectTexturePacker *packer = gObjectTexturePacker;
  if (!packer) return 0;
  packer->flagImage = &gPinFlagBrush;
  packer->AddRequest(&gPinFlagBrush, nullptr, kFlagRequestId);
  packer->FitToBudget();
  delete packer;
  gObjectTexturePacker = nullptr;
  return 0;
}
