// The hardware back end's tests: the renderer module of the program folder
// started headless at 800 x 600, its entry table wrapped by recorders that
// note every call before passing it on, and the texture manager started
// with the size lists of a renderer kind (1 paletted, 4 direct colour).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/display_setup.h"
#include "course/course_catalogue.h"
#include "course/course_load.h"
#include "course/holes/hole_files.h"
#include "gfx/cora/gfx_report.h"
#include "gfx/cora/window.h"
#include "gfx/drovak/clip.h"
#include "gfx/drovak/drovak.h"
#include "gfx/drovak/drovak_driver.h"
#include "gfx/jw/jw_graphics.h"
#include "platform/files_fs.h"
#include "platform/registry_store.h"
#include "scene/hardware/hw_backend.h"
#include "scene/hardware/hw_frame.h"
#include "scene/hardware/hw_scene.h"
#include "scene/hole_render_data.h"
#include "scene/scene_course_link.h"
#include "scene/sky.h"
#include "scene/texture_manager.h"
#include "scene/view.h"
#include "sys/appstate.h"
#include "sys/cora/cora_mem.h"
#include "sys/datafolders.h"

namespace hwtest {

struct Call {
  std::string name;
  intptr_t a = 0, b = 0;
  std::vector<DROVAK_vertex> v;
};

inline std::vector<Call> &Calls() {
  static std::vector<Call> calls;
  return calls;
}
inline DROVAK_entries &Real() {
  static DROVAK_entries real{};
  return real;
}
// A state the recorder refuses (answers 0 without passing it on); -1: none.
inline int32_t &RefusedState() {
  static int32_t state = -1;
  return state;
}

// Whether the module's calls are kept (Start turns it on). A test that
// looks only at pictures and views turns it off: a film or a round of
// hundreds of frames would otherwise keep millions of calls, each with its
// vertices, and spend most of its time keeping them.
inline bool &Recording() {
  static bool on = true;
  return on;
}

inline void Note(const char *name, intptr_t a = 0, intptr_t b = 0, const DROVAK_vertex *v = nullptr,
                 size_t count = 0) {
  if (Recording()) Calls().push_back({name, a, b, std::vector<DROVAK_vertex>(v, v + count)});
}

inline intptr_t RecSetstate(int32_t s, intptr_t v) {
  Note("setstate", s, v);
  if (s == RefusedState()) return 0;
  return Real().setstate(s, v);
}
inline int32_t RecSettexture(uint32_t h) {
  Note("settexture", h);
  return Real().settexture(h);
}
inline int32_t RecDrawquad(const DROVAK_vertex *a, const DROVAK_vertex *b, const DROVAK_vertex *c,
                           const DROVAK_vertex *d) {
  const DROVAK_vertex v[] = {*a, *b, *c, *d};
  Note("drawquad", 0, 0, v, 4);
  return Real().drawquad(a, b, c, d);
}
inline int32_t RecDrawtri(const DROVAK_vertex *a, const DROVAK_vertex *b, const DROVAK_vertex *c) {
  const DROVAK_vertex v[] = {*a, *b, *c};
  Note("drawtri", 0, 0, v, 3);
  return Real().drawtri(a, b, c);
}
inline int32_t RecDrawline(const DROVAK_vertex *a, const DROVAK_vertex *b) {
  const DROVAK_vertex v[] = {*a, *b};
  Note("drawline", 0, 0, v, 2);
  return Real().drawline(a, b);
}
inline int32_t RecDrawquadmesh(int32_t count, const DROVAK_vertex *v, const uint32_t *i) {
  Note("drawquadmesh", count, 0, v, 4 * static_cast<size_t>(count));
  return Real().drawquadmesh(count, v, i);
}
inline int32_t RecTupdate(uint32_t h, const void *pixels, const uint32_t *palette) {
  Note("tupdate", h, reinterpret_cast<intptr_t>(palette));
  return Real().tupdate(h, pixels, palette);
}
inline int32_t RecReadrect(int32_t x, int32_t y, int32_t w, int32_t h, void *d) {
  const DROVAK_vertex size{float(w), float(h), 0, 0, 0, 0, 0, 0};
  Note("readrect", x, y, &size, 1);
  return Real().readrect(x, y, w, h, d);
}
inline int32_t RecWindow(int32_t n) {
  Note("window", n);
  return Real().window(n);
}

// Starts the module and the manager for a renderer kind; false when the
// program folder has no module.
inline bool Start(int kind) {
  if (!std::getenv("QRL_PROGRAM_DIR")) return false;
  if (!MEM_pools[0]) MEM_initdefault();
  unsetenv("DROVAK_DRIVERNAME");
  if (!DROVAKDRIVER_set("!plainpixz.so")) return false;
  DROVAK.setstate(DROVAK_STATE_CALLBACKS, reinterpret_cast<intptr_t>(&DROVAK_callbacktable));
  if (!DROVAK.init()) return false;
  gScreenWidth = 800, gScreenHeight = 600, gScreenDepth = 16;
  gScreenRect = {0, 0, 800, 600};
  const int mode = findvideomode(800, 600, 16, 2, 1);
  if (mode == 0 || !DROVAK.setvideomode(mode, 2, DROVAK_DEPTH_16)) return false;
  gDisplayKind = static_cast<uint8_t>(kind);
  gHardware3DMode = 1;
  gGraphicsPrefs.terrainDetail = 2;
  gGraphicsPrefs.objectTextureDepth = 1;
  SetRendererTextureOptions(kind);
  uint32_t bytes = 0;
  TextureManagerStart(nullptr, gTextureMainList, &bytes);
  InitRendererWorkImages();
  Real() = DROVAK;
  DROVAK.setstate = RecSetstate;
  DROVAK.settexture = RecSettexture;
  DROVAK.drawquad = RecDrawquad;
  DROVAK.drawtri = RecDrawtri;
  DROVAK.drawline = RecDrawline;
  DROVAK.drawquadmesh = RecDrawquadmesh;
  DROVAK.tupdate = RecTupdate;
  DROVAK.readrect = RecReadrect;
  DROVAK.window = RecWindow;
  CLIP_setoutput(nullptr);
  DROVAK.window(DROVAK_WINDOW_HIDDEN);
  DROVAK.clearwindow();
  CLIP_setviewport(0, 0, 800, 600, 10.0f, 1.0f / 65535.0f);
  CLIP_setmode(3);
  gFrameTarget.rect = gScreenRect;
  Calls().clear();
  Recording() = true;
  RefusedState() = -1;
  return true;
}

inline void Stop() {
  if (!DROVAK_loaded()) return;
  DROVAK = Real();
  TextureManagerRelease();
  DROVAK.restore();
  DROVAKDRIVER_set(nullptr);
  gHardware3DMode = 0;
}

inline std::vector<std::string> Names(const std::vector<Call> &calls) {
  std::vector<std::string> names;
  for (const Call &c : calls) names.push_back(c.name);
  return names;
}
// The values a state was set to, in order.
inline std::vector<intptr_t> StateValues(int32_t state) {
  std::vector<intptr_t> values;
  for (const Call &c : Calls())
    if (c.name == "setstate" && c.a == state) values.push_back(c.b);
  return values;
}
inline size_t Count(const char *name) {
  size_t n = 0;
  for (const Call &c : Calls()) n += c.name == name;
  return n;
}

// The last call of a name (an empty one when there is none).
inline Call LastOf(const char *name) {
  for (auto it = Calls().rbegin(); it != Calls().rend(); ++it)
    if (it->name == name) return *it;
  return Call{};
}

// A hole of the sample course (the first unless told) loaded and bound for
// the hardware scene (its buffers made, the sky's operations installed),
// with the registry kept in a fresh temporary folder `dir`; and its undoing.
inline void OpenSampleHole(const std::filesystem::path &dir, int32_t hole = 1) {
  std::filesystem::create_directories(dir);
  REGSTORE_UseFile((dir / "registry.txt").string());
  PLAT_FilesSetRoots({});
  PLAT_FilesForgetAll();
  ASSERT_EQ(SetUpDataFolders(), 0);
  ASSERT_EQ(BuildCourseCatalogue(), 0);
  const int32_t course = FindCourseByName("HARROW");
  ASSERT_NE(course, -1);
  SetCourseLoadLink(&gSceneCourseLink);
  SetSceneDetail(2, 0, 2);
  gDisplayModeIndex = 1;
  InitDepthRanges();
  ASSERT_EQ(LoadCourseFiles(course, hole, false), 0);
  ASSERT_EQ(LockHoleRenderData(), 0);
  // The hole start's texture step: terrain textures, then the course's
  // object images packed into the pools.
  AllocateTextureMemory(0);
  ASSERT_EQ(AllocSceneBuffers(), 0);
  InstallSkyOperations();
}
inline void CloseSampleHole(const std::filesystem::path &dir) {
  gSkyOperations = {};
  FreeSceneBuffers();
  UnlockHoleRenderData();
  UnloadCourse();
  FreeHoleData();
  SetCourseLoadLink(nullptr);
  FreeCourseCatalogue();
  REGSTORE_UseFile("");
  std::filesystem::remove_all(dir);
}

// The three pages made afresh at 800 x 600 (colour and depth), page 0 the
// work page and screen updates off, for as long as it lives; the pages and
// the update flag before it are put back after.
class ScreenPages {
 public:
  ScreenPages() {
    for (int i = 0; i < 3; ++i) {
      saved_[i] = gPageWorlds[i];
      gPageWorlds[i].window = WINDOW_make(800, 600, 16, GFX_defaultblockflags());
      gPageWorlds[i].depthWindow = WINDOW_make(800, 600, 16, GFX_defaultblockflags());
      gPageWorlds[i].bounds = gScreenRect;
    }
    gWorkPage = 0, gSparePage = 1, gBackgroundPage = 2;
    savedUpdates_ = gScreenUpdatesEnabled;
    gScreenUpdatesEnabled = 0;
  }
  ~ScreenPages() {
    gScreenUpdatesEnabled = savedUpdates_;
    for (int i = 0; i < 3; ++i) {
      WINDOW_destroy(gPageWorlds[i].window);
      WINDOW_destroy(gPageWorlds[i].depthWindow);
      gPageWorlds[i] = saved_[i];
    }
  }
  ScreenPages(const ScreenPages &) = delete;
  ScreenPages &operator=(const ScreenPages &) = delete;

 private:
  JW_GraphicsWorld saved_[3]{};
  int32_t savedUpdates_ = 0;
};

// A fixture per renderer kind.
class HwTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (!Start(GetParam())) GTEST_SKIP() << "no renderer module in the program folder";
  }
  void TearDown() override { Stop(); }
};

}  // namespace hwtest
