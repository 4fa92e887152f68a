#include "scene/scene_course_link.h"

#include <new>

#include "course/holes/hole_inf.h"
#include "scene/anims/ball_anim.h"
#include "scene/anims/ground_effects.h"
#include "scene/hardware/hw_backend.h"
#include "scene/hardware/hw_frame.h"
#include "scene/hole_render_data.h"
#include "scene/object_packer.h"
#include "scene/scenery/scenery_layers.h"
#include "scene/sky.h"
#include "scene/software/sw_lists.h"

SceneCourseLink gSceneCourseLink;

void SceneCourseLink::CreateObjectTexturePacker() {
  delete gObjectTexturePacker;
  gObjectTexturePacker = new (std::nothrow) ObjectTexturePacker;
  // The hole's object images are loaded afresh and numbered from 0 again.
  gObjectTextureCounter = 0;
  ForgetPreparedImages();
  addObjectTexture = [](int32_t id) {
    if (gObjectTexturePacker && id >= 0 && id < kHoleObjectCount)
      gObjectTexturePacker->AddRequest(&gHoleObjects[id].main, &gHoleObjects[id].second, id);
  };
  removeObjectTextures = [](int32_t id) {
    if (gObjectTexturePacker) gObjectTexturePacker->RemoveRequests(id, id);
  };
}

// The software scene's shade ramps are the hole's terrain palettes.
int16_t SceneCourseLink::BuildHolePaletteTables() { return ::BuildHolePaletteTables(); }

void SceneCourseLink::UnlockHoleRenderData() { ::UnlockHoleRenderData(); }
void SceneCourseLink::ReleaseHoleTextures() { ::ReleaseHoleTextures(); }

void SceneCourseLink::BuildLevelTerrainTextures() {
  FillHoleTerrainTextures();
  ::BuildLevelTerrainTextures();
}

void SceneCourseLink::FreeLevelTerrainTextures() {
  ::FreeLevelTerrainTextures();
  // Records 0-16 point into the course's terrain texture file, which goes
  // with the course.
  for (int n = 0; n <= kTexStripe; ++n) gTerrainTextures[n].image = nullptr;
}

int16_t SceneCourseLink::PrepareHoleColourTables() { return ::PrepareHoleColourTables(); }
int16_t SceneCourseLink::PrepareSkyTextures() { return ::PrepareSkyTextures(); }
// The horizon images locked and laid out side by side: where each starts
// along the panorama.
int16_t SceneCourseLink::PrepareHorizonStrip() { return PrepareSkyLayout(); }

void SceneCourseLink::FreeSceneBuffers() { ::FreeSceneBuffers(); }

void SceneCourseLink::FreeSceneCourseData() {
  ::FreeHoleColourTables();
  ::FreeGroundEffects();
  ::FreeBallImages();
  ::FreeTerrainTileBuffers();
  ForgetPreparedImages();
  // The tile cache frees nothing (its tiles live in the texture pools).
  DeleteSceneryLayers();
  FreeSceneryImages();
}

int16_t SceneCourseLink::PrepareSceneryImages() { return ::PrepareSceneryImages(); }
