#include "scene/scene_course_link.h"

#include "scene/hole_render_data.h"

SceneCourseLink gSceneCourseLink;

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
