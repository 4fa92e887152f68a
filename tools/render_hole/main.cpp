// render_hole: draws a sample hole headless through the renderer module and
// writes the picture as a PNG.
//
//   render_hole --tiles --out FILE.png [--course NAME] [--hole N]
//   render_hole --hud --out FILE.png [--course NAME] [--size 640|800]
//
// --tiles: the atlas of the hole's composite, shadow and level tiles. The
// --hud: the in-game screen at the first tee of the hole: the view, the
// darkened strip, the bar art and the wind panel, at 800 x 600 (default) or
// 640 x 480. The
// course is a folder name of the course catalogue (default: the first
// course), the hole 1-18 (default 1). The sample data is read from the
// program folder.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/display_setup.h"
#include "course/course_catalogue.h"
#include "course/course_load.h"
#include "course/hole_files.h"
#include "gfx/drovak/drovak.h"
#include "gfx/drovak/drovak_driver.h"
#include "gfx/jw/jw_graphics.h"
#include "platform/files_fs.h"
#include "platform/platform.h"
#include "scene/hole_render_data.h"
#include "scene/scene_course_link.h"
#include "scene/texture_manager.h"
#include "support/png_image.h"
#include "sys/cora/cora_mem.h"
#include "sys/datafolders.h"
#include "hud_picture.h"
#include "tile_atlas.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: render_hole --tiles --out FILE.png [--course NAME] [--hole N]\n"
                       "       render_hole --hud --out FILE.png [--course NAME] [--size 640|800]\n");
  return 2;
}

int Fail(const std::string &what) {
  std::fprintf(stderr, "render_hole: %s\n", what.c_str());
  return 1;
}

// The software renderer module on its own (no window), hidden page first.
bool StartRenderer() {
  if (!DROVAKDRIVER_set("plainpixz")) return false;
  DROVAK.setstate(DROVAK_STATE_CALLBACKS, reinterpret_cast<intptr_t>(&DROVAK_callbacktable));
  if (!DROVAK.init() || !DROVAK.setvideomode(1, 2, DROVAK_DEPTH_16)) return false;
  return true;
}

void StopRenderer() {
  TextureManagerRelease();
  if (DROVAK_loaded()) DROVAK.restore();
  DROVAKDRIVER_set(nullptr);
}

}  // namespace

int main(int argc, char **argv) {
  bool tiles = false, hud = false;
  int size = 800;
  std::string out, courseName;
  int hole = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--tiles") tiles = true;
    else if (a == "--hud") hud = true;
    else if (a == "--size" && more) size = std::atoi(argv[++i]);
    else if (a == "--out" && more) out = argv[++i];
    else if (a == "--course" && more) courseName = argv[++i];
    else if (a == "--hole" && more) hole = std::atoi(argv[++i]);
    else return Usage();
  }
  if (tiles == hud || out.empty() || hole < 1 || hole > 18 || (size != 640 && size != 800)) return Usage();

  PLAT_ForceHeadless(true);
  if (!MEM_pools[0] && MEM_initdefault() <= 0) return Fail("no memory");
  PLAT_FilesSetRoots({});
  PLAT_FilesForgetAll();
  SetUpDataFolders();
  if (BuildCourseCatalogue() != 0 || GetCourseCount() <= 0) return Fail("no course catalogue in the program folder");
  const int32_t course = courseName.empty() ? 0 : FindCourseByName(courseName.c_str());
  if (course < 0 || course >= GetCourseCount()) return Fail("no course named " + courseName);

  if (hud) {
    render_hole::HudPicture picture;
    std::string error;
    int status = 0;
    if (!render_hole::DrawHudPicture(course, size == 640 ? 0 : 1, picture, error))
      status = Fail(error);
    else if (!testsupport::WritePng(out, testsupport::RgbFrom565(picture.pixels.data(), picture.width,
                                                                   picture.height, picture.width)))
      status = Fail("could not write " + out);
    else
      std::printf("%s: the in-game screen at %d x %d\n", out.c_str(), picture.width, picture.height);
    UnloadCourse();
    FreeHoleData();
    FreeCourseCatalogue();
    JW_DisposeDisplay();
    return status;
  }

  // The texture memory set-up of the hardware renderer kinds with 16-bit
  // textures, then the course and the hole start's binding.
  if (!StartRenderer()) return Fail("the renderer module could not be started");
  gHardware3DMode = 1;
  SetRendererTextureOptions(4);
  AllocateTextureMemory(0);
  SetCourseLoadLink(&gSceneCourseLink);
  int status = 0;
  if (!TextureManagerIsActive()) {
    status = Fail("the texture memory set-up made no textures");
  } else if (LoadCourseFiles(course, hole, false) != 0) {
    status = Fail("the course could not be loaded (see loadlog.txt)");
  } else if (const int16_t bound = LockHoleRenderData(); bound != 0) {
    status = Fail("the hole's render data could not be bound (" + std::to_string(bound) + ")");
  } else {
    render_hole::Picture picture;
    render_hole::AtlasCounts counts;
    std::string error;
    if (!render_hole::DrawTileAtlas(picture, counts, error)) {
      status = Fail(error);
    } else if (!testsupport::WritePng(out, testsupport::RgbFrom565(picture.pixels.data(), picture.width,
                                                                   picture.height, picture.width))) {
      status = Fail("could not write " + out);
    } else {
      std::printf("%s: %d composite, %d shadow and %d level tiles\n", out.c_str(), counts.composites, counts.shadows,
                  counts.levels);
    }
  }
  CourseLink().UnlockHoleRenderData();
  CourseLink().ReleaseHoleTextures();
  UnloadCourse();
  FreeHoleData();
  FreeCourseCatalogue();
  SetCourseLoadLink(nullptr);
  StopRenderer();
  return status;
}
