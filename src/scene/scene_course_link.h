// The scene's side of course loading: what the course loader asks of the 3-D
// scene (unbinding the hole, the hole's textures, the level terrain
// textures). The program installs it at start; the game's own link builds
// on it.
#pragma once

#include "course/course_load.h"

class SceneCourseLink : public CourseLoadLink {
 public:
  void CreateObjectTexturePacker() override;
  int16_t BuildHolePaletteTables() override;
  void UnlockHoleRenderData() override;
  void ReleaseHoleTextures() override;
  void BuildLevelTerrainTextures() override;
  void FreeLevelTerrainTextures() override;
  int16_t PrepareHoleColourTables() override;
  int16_t PrepareSkyTextures() override;
  int16_t PrepareHorizonStrip() override;
  int16_t PrepareSceneryImages() override;
  void FreeSceneBuffers() override;
  void FreeSceneCourseData() override;
};
extern SceneCourseLink gSceneCourseLink;
