// The first sample hole bound for the hardware scene at 800 x 600 through
// the software renderer module, started once per program, and the colour
// and depth pages its frames are drawn into.
#pragma once

#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/display_setup.h"
#include "course/course_catalogue.h"
#include "course/course_graphics.h"
#include "course/course_load.h"
#include "course/holes/hole_files.h"
#include "course/terrain.h"
#include "gfx/cora/gfx_report.h"
#include "gfx/cora/window.h"
#include "gfx/drovak/drovak_driver.h"
#include "gfx/jw/jw_graphics.h"
#include "hole_view.h"
#include "platform/files_fs.h"
#include "platform/platform.h"
#include "program_folder.h"
#include "scene/hardware/hw_backend.h"
#include "scene/hardware/hw_draw.h"
#include "scene/hardware/hw_frame.h"
#include "scene/hole_render_data.h"
#include "scene/object_packer.h"
#include "scene/scene_course_link.h"
#include "scene/sky.h"
#include "scene/texture_manager.h"
#include "scene/view.h"
#include "sys/appstate.h"
#include "sys/cora/cora_mem.h"
#include "sys/datafolders.h"
#if QRL_BENCH_LLVMPIPE
#include "frame_replay.h"
#endif

namespace benchhole {

constexpr int kW = 800, kH = 600;
constexpr int kHeadings = 36;

struct Views {
  float x[2], y[2];
};

inline uint32_t StillClock() { return 0; }

// One object image of the course as it was loaded: the request's id and
// the image's bytes (8-bit pixels and their colour table).
struct LoadedImage {
  int32_t id = 0;
  std::vector<uint8_t> bytes;
};
// The course's object images and the flag, saved before the hole start's
// texture step packs them.
inline std::vector<LoadedImage> &LoadedObjectImages() {
  static std::vector<LoadedImage> images;
  return images;
}
inline void SaveLoadedObjectImages() {
  auto save = [](int32_t id, Brush &image) {
    if (!image.imageHandle || BrushLock(&image) != 0 || image.image == nullptr) return;
    const auto *from = reinterpret_cast<const uint8_t *>(image.image);
    LoadedObjectImages().push_back({id, std::vector<uint8_t>(from, from + JW_MemGetHandleSize(image.imageHandle))});
  };
  if (gObjectTexturePacker)
    for (ObjectTextureRequest *r = gObjectTexturePacker->requests; r; r = r->next)
      if (r->image) save(r->id, *r->image);
  save(kFlagRequestId, gPinFlagBrush);
}

// The detail the game draws at: the player's settings read as the game
// reads them at its start, an undecided renderer choice settled as the
// game's 3-D set-up settles it for the renderer module, and the texture
// lists of that detail.
inline void GameDetailSettings() {
  LoadGraphicsPrefs();
  gCardKind = 4;
  Resolve3DChoice();
  SetRendererTextureOptions(4);
}

// The module at 800 x 600, the texture pools of the direct-colour kinds,
// and a hole of the sample course (the first unless a program asks for
// another) bound for the hardware scene: at scene detail 2 beside the
// texture lists of detail 0, or with `gameDetail` at the game's own detail
// settings. A program binds one hole: a call for another fails.
inline bool StartHole(Views &views, int32_t hole = 1, bool gameDetail = false) {
  static bool ok = false;
  static Views made{};
  static int32_t bound = 0;
  static bool boundDetail = false;
  static const bool started = [hole, gameDetail] {
    bound = hole, boundDetail = gameDetail;
    if (!MEM_pools[0]) MEM_init(128u << 20);
    PLAT_ForceHeadless(true);
    static const PlatTestClock still{StillClock, [](uint32_t) {}};
    PLAT_SetTestClock(&still);
    PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, benchsupport::ProgramFolder(), "QRL3D"}});
    PLAT_FilesForgetAll();
    if (!DROVAKDRIVER_set("!plainpixz.so")) return false;
    DROVAK.setstate(DROVAK_STATE_CALLBACKS, reinterpret_cast<intptr_t>(&DROVAK_callbacktable));
    if (!DROVAK.init()) return false;
#if QRL_BENCH_LLVMPIPE
    benchsupport::FrameRecorder::The().ShadowTextures();
#endif
    const int mode = findvideomode(kW, kH, 16, 2, 1);
    if (mode == 0 || !DROVAK.setvideomode(mode, 2, DROVAK_DEPTH_16)) return false;
    gScreenWidth = kW, gScreenHeight = kH, gScreenDepth = 16, gScreenRect = {0, 0, kW, kH};
    gDisplayModeIndex = 1;
    gDisplayKind = 4;
    gHardware3DMode = 1;
    if (gameDetail) {
      GameDetailSettings();
    } else {
      SetSceneDetail(2, 0, 2);
      SetRendererTextureOptions(4);
    }
    InitDepthRanges();
    AllocateTextureMemory(0);
    if (!TextureManagerIsActive()) return false;
    if (SetUpDataFolders() != 0 || BuildCourseCatalogue() != 0) return false;
    const int32_t course = FindCourseByName("HARROW");
    SetCourseLoadLink(&gSceneCourseLink);
    if (course < 0 || LoadCourseFiles(course, hole, false) != 0 || LockHoleRenderData() != 0) return false;
    InitRendererWorkImages();
    SetDefaultRenderStates();
    SaveLoadedObjectImages();
    AllocateTextureMemory(0);  // the hole start's: terrain textures and packed object images
    InstallSkyOperations();
    if (AllocSceneBuffers() != 0) return false;
    float tx = 0, ty = 0;
    if (!render_hole::TeePoint(0, tx, ty)) return false;
    const auto *header = static_cast<const HoleHeader *>(JW_MemLockHandle(gHoleHeader));
    Vec3 pin;
    CellCenterPoint(header->pins[0], pin);
    JW_MemUnlockHandle(gHoleHeader);
    const float d = std::hypot(pin.x - tx, pin.y - ty);
    made = {{tx, tx + 150.0f * (pin.x - tx) / d}, {ty, ty + 150.0f * (pin.y - ty) / d}};
    return true;
  }();
  ok = started && bound == hole && boundDetail == gameDetail;
  views = made;
  return ok;
}

struct Page {
  WINDOW *colour = nullptr, *depth = nullptr;
  JW_GraphicsWorld world{};
  Page() {
    colour = WINDOW_make(kW, kH, 16, GFX_defaultblockflags());
    depth = WINDOW_make(kW, kH, 16, GFX_defaultblockflags());
    world.window = colour, world.depthWindow = depth, world.bounds = gScreenRect;
  }
  ~Page() {
    if (colour) WINDOW_destroy(colour);
    if (depth) WINDOW_destroy(depth);
  }
};

}  // namespace benchhole
