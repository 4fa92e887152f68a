// The 3-D set-up (which renderer module draws the game), the frame-time
// detail controller, the display modes and the texture memory.
#include "app/display_setup.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/flow/current_game.h"
#include "gfx/cora/display.h"
#include "gfx/cora/window.h"
#include "gfx/drovak/drovak.h"
#include "gfx/drovak/drovak_driver.h"
#include "gfx/jw/jw_graphics.h"
#include "platform/platform.h"
#include "scene/hardware/hw_backend.h"
#include "scene/scene_services.h"
#include "scene/view.h"
#include "sys/appstate.h"
#include "sys/cmdline.h"
#include "sys/cora/cora_error.h"
#include "sys/reg_prefs.h"
#include "ui/controls/detail_options.h"

// ---- graphics preferences ------------------------------------------------------

GraphicsPrefs gGraphicsPrefs = {"hq", 3, 0, 0, 0, 0, 0};

// Fills a local record from the defaults and the registry and copies it over gGraphicsPrefs in one
// step. The copy goes into the same storage, so gDrovakDriverName and the pointers given out by
// InstallDetailSettings stay good after a reload.
void LoadGraphicsPrefs() {
  GraphicsPrefs p = {"hq", 3, 0, 0, 0, 0, 0};
  char driver[sizeof p.drovakDriver] = {};
  // A missing or empty driver name leaves "hq" in place.
  if (ReadRegPrefString(kRegDrovakDriver, driver, sizeof driver) == 0 && driver[0])
    std::snprintf(p.drovakDriver, sizeof p.drovakDriver, "%s", driver);
  const struct {
    int pref;
    uint32_t *value;
  } numbers[] = {{kRegDriverEnumeration, &p.driverEnumeration}, {kRegD3DDevice, &p.d3dDevice},
                 {kRegFogDensity, &p.fogDensity},               {kRegObjectTextureDepth, &p.objectTextureDepth},
                 {kRegObjectDetail, &p.objectDetail},           {kRegTerrainDetail, &p.terrainDetail}};
  for (const auto &n : numbers) {
    uint32_t v = 0;
    // A value that can't be read keeps its default, so a first start has driverEnumeration 3,
    // which Resolve3DChoice later settles.
    if (ReadRegPref(n.pref, &v) == 0) *n.value = v;
  }
  // The settings file can be edited by hand: the detail levels index tables
  // of four rows.
  for (uint32_t *level : {&p.fogDensity, &p.objectDetail, &p.terrainDetail}) *level = std::min(*level, 3u);
  gGraphicsPrefs = p;
  SetSceneDetail(p.terrainDetail, p.fogDensity, p.objectDetail);
}

// ---- 3-D set-up ----------------------------------------------------------------

const char *gDrovakDriverName = gGraphicsPrefs.drovakDriver;
uint8_t gHardwareRendererWanted = 0;
uint8_t gCardKind = 0;
uint8_t g3dfxType = 0;
uint8_t gDirectDrawProbe = 0;
uint8_t gNoDirect3D = 0;
uint8_t gPalettedTextures = 0;
int32_t gFrameBufferCount = 2;
int32_t gTextureMemoryMillions = 0;
uint8_t gIndex8Textures = 0;

namespace {

bool DriverIs(const char *name) { return std::strcmp(gDrovakDriverName, name) == 0; }

// The renderer module's base name for the driver preference: "hq" takes the
// hardware build's number; every name ends in "z".
std::string DriverModuleName() {
  // "hq" becomes "hq7z", the module ProbeDirectDraw looks for; "tamber" becomes "tamberz".
  std::string base = gDrovakDriverName;
  if (base == "hq") base += "7";
  return base + "z";
}

bool SetVideoModeForScreen(int pages, int depthBuffer) {
  return SetRendererVideoMode(gScreenWidth, gScreenHeight, pages, depthBuffer);
}

}  // namespace

// Looks up the mode number for the size at gScreenDepth, then sets it. A mode number of 0 means no
// match, and depthBuffer is a plain yes or no that is turned into the renderer's own depth kind
// here.
bool SetRendererVideoMode(int32_t width, int32_t height, int32_t pages, int32_t depthBuffer) {
  if (!DROVAK_loaded()) return false;
  const int mode = findvideomode(width, height, gScreenDepth, pages, depthBuffer);
  if (mode == 0 || !DROVAK.setvideomode) return false;
  const int kind = depthBuffer ? DROVAK_DEPTH_16 : DROVAK_DEPTH_NONE;
  return DROVAK.setvideomode(mode, pages, kind) != 0;
}

// The flag lives in the registry, so it outlasts the process: Setup3D clears it once
// GRAPH_set3dmode has returned, and a start that ends before that leaves it set for WasLaunching.
void MarkLaunching() { WriteRegPref(kRegLaunching, 1); }
void ClearLaunching() { WriteRegPref(kRegLaunching, 0); }
bool WasLaunching() {
  uint32_t v = 0;
  return ReadRegPref(kRegLaunching, &v) == 0 && v != 0;
}

uint8_t ProbeDirectDraw() {
  // Hardware drawing is there when its renderer module is installed.
  const std::string path = std::string(DROVAK_libraryfolder()) + "hq7z.so";
  // Tests only that the file can be read; nothing is loaded. Callers here compare the result with
  // 0.
  return ::access(path.c_str(), R_OK) == 0 ? 80 : 0;
}

// Asks for textures from 8 or less up to at least 256 on each side, and for the three 16-bit
// formats. INDEX_8 is optional: it is only noted in gIndex8Textures, which keeps its earlier value
// when the test fails before that point.
bool Probe3DCaps() {
  if (!DROVAK_loaded() || !DROVAK.about) return false;
  const DROVAK_aboutrecord *a = DROVAK.about();
  if (!a || !a->textureFormats) return false;
  if (a->minTexWidth > 8 || a->minTexHeight > 8 || a->maxTexWidth < 256 || a->maxTexHeight < 256) return false;
  // Bit 0 of a format's entry says that the renderer takes it.
  const auto supported = [&](int format) { return (a->textureFormats[format] & 1) != 0; };
  if (!supported(DROVAK_TEX_ARGB_1555) || !supported(DROVAK_TEX_RGB_565) || !supported(DROVAK_TEX_ARGB_4444))
    return false;
  gIndex8Textures = supported(DROVAK_TEX_INDEX_8) ? 1 : 0;
  return true;
}

int CORA_setenv(const char *name, const char *value) {
  if (!name || !*name || std::strchr(name, '=')) return -1;
  // The last argument replaces a value already in the environment; a null value is stored as an
  // empty string.
  return ::setenv(name, value ? value : "", 1);
}

void Set3dfxEnvironment() {
  CORA_setenv("SST_VIDEO_24BPP", "0");
  CORA_setenv("FX_GLIDE_SHAMELESS_PLUG", "0");
  CORA_setenv("FX_GLIDE_NO_SPLASH", "1");
  for (const char *gamma : {"SST_RGAMMA", "SST_GGAMMA", "SST_BGAMMA", "SST_GAMMA", "SSTV2_RGAMMA", "SSTV2_GGAMMA",
                            "SSTV2_BGAMMA", "SSTV2_GAMMA"})
    CORA_setenv(gamma, "1.0");
}

// Settles an undecided driverEnumeration (3) and writes the outcome to the registry, so later
// starts load a decided value and return at once. A first start with "hq" has gCardKind 4 and
// gPalettedTextures 0, which stores hardware 1, device 0 and object texture depth 0.
void Resolve3DChoice() {
  GraphicsPrefs &p = gGraphicsPrefs;
  if (p.driverEnumeration != 3) return;
  if (gCardKind != 1) {
    p.driverEnumeration = 1;
    p.d3dDevice = gPalettedTextures;
    p.objectTextureDepth = 0;
  } else {
    p.driverEnumeration = 0;
    p.d3dDevice = 1;
    p.objectTextureDepth = 1;
  }
  p.fogDensity = p.objectDetail = p.terrainDetail = 0;
  const struct {
    int pref;
    uint32_t value;
  } writes[] = {{kRegDriverEnumeration, p.driverEnumeration}, {kRegD3DDevice, p.d3dDevice},
                {kRegFogDensity, p.fogDensity},               {kRegObjectTextureDepth, p.objectTextureDepth},
                {kRegObjectDetail, p.objectDetail},           {kRegTerrainDetail, p.terrainDetail}};
  for (const auto &w : writes) WriteRegPref(w.pref, w.value);
  SetSceneDetail(p.terrainDetail, p.fogDensity, p.objectDetail);
}

// The screen gets pointers into gGraphicsPrefs, not copies, so its edits change the live settings.
void InstallDetailSettings() {
  GraphicsPrefs &p = gGraphicsPrefs;
  const DetailSettings settings = {p.drovakDriver,  sizeof p.drovakDriver, &p.driverEnumeration, &p.d3dDevice,
                                   &p.fogDensity,   &p.objectDetail,       &p.terrainDetail,      Resolve3DChoice};
  SetDetailSettings(&settings);
}

// Loads the preferences, derives the display kind and the other flags from the driver name, then
// starts either the hardware module or the software one. gHardware3DMode becomes 1 only after the
// hardware path has passed its caps test, so code that checks it sees software mode until then.
int32_t Setup3D(int32_t softwareOnly, int32_t forceDirect3DKind) {
  gHardware3DMode = 0;
  gAnimIn3DMode = 0;
  LoadGraphicsPrefs();
  GraphicsPrefs &p = gGraphicsPrefs;
  // The hardware renderer is wanted unless the preference says software.
  gHardwareRendererWanted = p.driverEnumeration != 0 ? 1 : 0;
  // DriverIs reads the name inside gGraphicsPrefs, so this must come after LoadGraphicsPrefs.
  const bool tamber = DriverIs("tamber"), tamber2 = DriverIs("tamber2");
  if (!tamber && !tamber2) {
    if (DriverIs("hq")) {
      gDisplayKind = 4;
      gCardKind = 4;
    } else {
      g3dfxType = 0;
    }
    p.objectTextureDepth = 0;
    gDirectDrawProbe = ProbeDirectDraw();
  } else {
    g3dfxType = 1;
    gDirectDrawProbe = ProbeDirectDraw();
    gDisplayKind = tamber2 ? 4 : 1;
    p.objectTextureDepth = tamber2 ? 0 : 1;
  }
  if (tamber2) gPalettedTextures = 1;
  else if (tamber) gPalettedTextures = 0;
  else gPalettedTextures = (p.d3dDevice != 0 && DriverIs("hq")) ? 1 : 0;
  // Set only when hardware was wanted and allowed but neither the hq module nor a tamber driver is
  // there.
  gNoDirect3D = (gHardwareRendererWanted && !softwareOnly && gDirectDrawProbe == 0 && g3dfxType == 0) ? 1 : 0;
  // Comes before the kind is used below: a forced "tamber" is then treated as kind 4, skips
  // Set3dfxEnvironment and has to pass Probe3DCaps.
  if (forceDirect3DKind) gDisplayKind = 4;

  if (!softwareOnly && gHardwareRendererWanted) {
    // The variables go in before the module is loaded, so they are already there when its code
    // first runs.
    if (gDisplayKind == 1) Set3dfxEnvironment();
    DROVAKDRIVER_set(DriverModuleName().c_str());
    GRAPH_set3dmode(gScreenWidth, gScreenHeight, gScreenDepth, CORA_displayrequest.pagecount,
                    CORA_displayrequest.depthbuffer);
    ClearLaunching();
    DROVAK_installwindowhook();
    if (DROVAK_loaded() && DROVAK.selectdisplay) DROVAK.selectdisplay(static_cast<int32_t>(p.d3dDevice));
    const bool modeSet = SetVideoModeForScreen(CORA_displayrequest.pagecount, CORA_displayrequest.depthbuffer);
    // Kind 1 is not tested. On failure the renderer is shut down before Resolve3DChoice, so an
    // undecided preference stays undecided and is tried again at the next start.
    if (gDisplayKind == 4 && !Probe3DCaps()) {
      GRAPH_close3d();
      DROVAK_stop(1);
      gDirectDrawProbe = 0;
      gAnimIn3DMode = gHardware3DMode;
      return 0;
    }
    SetTextureBudgetBase(gPalettedTextures);
    Resolve3DChoice();
    SetRendererTextureOptions(gDisplayKind);
    gHardware3DMode = 1;
    if (SceneDisplayOption() == 0) gDisplayModeIndex = 0;
    // A 0 here means that no video mode was set, yet gHardware3DMode is already 1, unlike after
    // the failed caps test.
    return modeSet ? 1 : 0;
  }

  // Software path: gHardware3DMode stays 0 from the top of the function, and no video mode is
  // asked for through SetRendererVideoMode.
  SetTextureBudgetBase(0);
  if (!DROVAKDRIVER_set("plainpixz"))
    ERROR_hook("The renderer module plainpixz.so could not be loaded from the program folder %s.\n"
               "The build puts it there beside the program and the sample data: run ./scripts/play.sh "
               "in the game's source folder (QRL_PROGRAM_DIR names another program folder).\n",
               PLAT_ProgramFolder().c_str());
  GRAPH_set3dmode(gScreenWidth, gScreenHeight, gScreenDepth, CORA_displayrequest.pagecount,
                  CORA_displayrequest.depthbuffer);
  ClearLaunching();
  return 1;
}

// ---- display modes -------------------------------------------------------------

const DisplayModeEntry kDisplayModes[kDisplayModeCount] = {
    {614400, 620, 16}, {960000, 780, 20}, {1572864, 1004, 20}, {2621440, 1260, 20}, {3840000, 1580, 20},
};

int32_t gCurrentModeIndex = 1;
uint8_t gScreenSizeChanged = 0;
// 0 is not offered, 1 offered by the renderer, 2 the smallest mode put in by BuildModeList when
// fewer than two were found.
int32_t gModeAvailable[kDisplayModeCount] = {};
int32_t gInsetLeft[kDisplayModeCount] = {};
int32_t gInsetTop[kDisplayModeCount] = {};

// Gives 0 for an index outside the table; mode 0 gives 640 * 480 * 2 = 614400.
int32_t ScreenBytesForMode() {
  if (gDisplayModeIndex < 0 || gDisplayModeIndex >= kDisplayModeCount) return 0;
  return kDisplayModes[gDisplayModeIndex].frameBytes;
}

void SetDisplayResolution(int32_t force800, int32_t alwaysTellLibrary) {
  // 0 stands for no override, so mode 0 can't be forced this way.
  if (gResOverride != 0) gDisplayModeIndex = gResOverride;
  gDisplayModeIndex = std::clamp(gDisplayModeIndex, 0, kDisplayModeCount - 1);
  const int32_t oldWidth = gScreenWidth;
  // The forced size leaves gDisplayModeIndex alone; only gCurrentModeIndex says that mode 1 is on
  // the screen.
  if (force800) {
    gScreenWidth = 800;
    gScreenHeight = 600;
    gCurrentModeIndex = 1;
  } else {
    gScreenWidth = kDisplayModeWidth[gDisplayModeIndex];
    gScreenHeight = kDisplayModeHeight[gDisplayModeIndex];
    gCurrentModeIndex = gDisplayModeIndex;
  }
  // Only the width is compared, so a change of height alone would not count as a new size.
  gScreenSizeChanged = gScreenWidth != oldWidth ? 1 : 0;
  JW_SetRect(&gScreenRect, 0, 0, static_cast<int16_t>(gScreenWidth), static_cast<int16_t>(gScreenHeight));
  if (gScreenSizeChanged || alwaysTellLibrary) {
    CORA_displayrequest.width = gScreenWidth;
    CORA_displayrequest.height = gScreenHeight;
  }
}

// Sets the renderer's mode for the current screen size and lays out the display again. Call
// SetDisplayResolution first, or set the size and gScreenSizeChanged by hand as the movie display
// does.
int32_t ApplyDisplayMode(int32_t keepLayout, int32_t loadingPicture) {
  for (int i = 0; i < kDisplayModeCount; ++i) {
    // Every row is worked out from the present screen width, so the row of the mode on the screen
    // is the one that fits: mode 1 at 800 wide gives 780 - 320 = 460.
    gInsetLeft[i] = kDisplayModes[i].insetRight - gScreenWidth * 40 / 100;
    gInsetTop[i] = kDisplayModes[i].insetTop;
  }
  // Nothing to set when the size is the same and the layout is kept: clearing the window is
  // enough.
  if (!gScreenSizeChanged && keepLayout) {
    WINDOW_display();
    WINDOW_clear(0);
    WINDOW_unset();
    if (gHardware3DMode) SetDefaultRenderStates();
    return 0;
  }
  int depthBuffer = 0;
  if (gHardware3DMode) {
    CORA_displayrequest.pagecount = 2;
    // Only a hardware display that doesn't keep the layout gets a depth buffer.
    if (!keepLayout) depthBuffer = 1;
  } else if (keepLayout) {
    CORA_displayrequest.pagecount = 1;
  }
  CORA_displayrequest.depthbuffer = depthBuffer;
  const bool set = SetVideoModeForScreen(CORA_displayrequest.pagecount, depthBuffer);
  if (!set && !keepLayout && gDisplayModeIndex > 0) {
    --gDisplayModeIndex;
    gDisplayDowngraded = 1;
    SetDisplayResolution(0, 0);
    return ApplyDisplayMode(0, 2);
  }
  // The worlds are rebuilt only for a mode that was really set, and before the loading picture,
  // which draws into them.
  if (set) JW_RebuildDisplayWorlds();
  WINDOW_display();
  WINDOW_clear(0);
  WINDOW_unset();
  if (loadingPicture == 1 || loadingPicture == 2) ShowLoadingScreen(loadingPicture == 1);
  // Marks the size as dealt with, so the next call that keeps the layout can take the short way
  // out above.
  gScreenSizeChanged = 0;
  JW_ClearCursorSaves();
  if (gHardware3DMode) SetDefaultRenderStates();
  return set ? 0 : 1;
}

bool ModeOffered(int32_t width, int32_t height, int32_t pages, bool withDepthBuffer) {
  const DROVAK_aboutrecord *a = DROVAK_loaded() && DROVAK.about ? DROVAK.about() : nullptr;
  if (!a || !a->modes) return false;
  // Entries count from 1 up to and including modeCount, in keeping with 0 meaning no mode in
  // SetRendererVideoMode.
  for (uint32_t n = 1; n <= a->modeCount; ++n) {
    const DROVAK_mode &m = a->modes[n];
    const bool format = m.pixelFormat == DROVAK_TEX_RGB_565 || m.pixelFormat == DROVAK_TEX_ARGB_1555 ||
                        m.pixelFormat == DROVAK_TEX_RGB_555;
    if (m.available && m.width == width && m.height == height &&
        (m.bitsPerPixel == 15 || m.bitsPerPixel == 16) && m.pagesNoDepth >= pages &&
        (!withDepthBuffer || m.pagesWithDepth >= pages) && format)
      return true;
  }
  return false;
}

// Without a loaded renderer that describes itself, all entries stay 0 and even the smallest mode
// is not offered.
void BuildModeList() {
  std::fill(std::begin(gModeAvailable), std::end(gModeAvailable), 0);
  if (!DROVAK_loaded() || !DROVAK.about || !DROVAK.about()) return;
  const int pages = gHardware3DMode ? 2 : 1;
  int offered = 0;
  for (int i = 0; i < kDisplayModeCount; ++i) {
    gModeAvailable[i] = ModeOffered(kDisplayModeWidth[i], kDisplayModeHeight[i], pages, gHardware3DMode != 0);
    offered += gModeAvailable[i];
  }
  // With one mode or none found, the smallest is listed regardless, replacing a 1 that it may have
  // had.
  if (offered < 2) gModeAvailable[0] = 2;
}

int32_t IsModeAvailable(int32_t index) {
  return index >= 0 && index < kDisplayModeCount ? gModeAvailable[index] : 0;
}

const char *LoadingPictureName() {
  constexpr int32_t kTeamCupMode = 15;
  return gCurrentGame && gCurrentGame->modeId == kTeamCupMode ? "kcload.fsh" : "load.fsh";
}

// A non-zero argument draws straight into gDisplayWorld. Otherwise the work page is cleared and
// drawn, and it is presented only if the picture loaded, so a missing file leaves the screen as it
// was.
void ShowLoadingScreen(int32_t intoCurrentPage) {
  const char *name = LoadingPictureName();
  if (intoCurrentPage) {
    DrawShapeFilePicture(name, &gDisplayWorld);
    return;
  }
  JW_GraphicsWorld *page = &gPageWorlds[gWorkPage];
  if (!page->window) return;
  WINDOW_set(page->window);
  WINDOW_clear(0);
  WINDOW_unset();
  if (DrawShapeFilePicture(name, page)) PresentFullScreen();
}

// ---- texture memory --------------------------------------------------------------

uint32_t TextureBudget() {
  // Object detail and mode index weigh twice as much as terrain detail. Terrain 3, objects 3 and
  // mode 1 give 3 + (3 + 1) * 2 = 11 steps of 1 MiB on the base of 6290944, or 17825280 bytes.
  const uint32_t detail = gGraphicsPrefs.terrainDetail +
                          (gGraphicsPrefs.objectDetail + static_cast<uint32_t>(std::max(gDisplayModeIndex, 0))) * 2;
  return detail * 1048576u + 0x5FFE00u;
}

// Starts the texture manager and fills it up to the budget, unless keep is set or it is already
// running. The terrain buffers and the pending object textures are handled in every hardware case,
// and the latter's result is returned.
int32_t AllocateTextureMemory(int32_t keep) {
  if (!gHardware3DMode) return 0;
  if (!keep && !TextureManagerIsActive()) {
    uint32_t inUse = 0;
    const TextureRequest *loopFirst = nullptr, *loopSecond = nullptr;
    if (TextureManagerStart(nullptr, gTextureMainList, &inUse) == 0) {
      // The loop lists are read only after the manager has started.
      loopFirst = gTextureLoopFirst;
      loopSecond = gTextureLoopSecond;
      const uint32_t budget = TextureBudget();
      while (inUse < budget) {
        uint32_t step = 0;
        if (TextureManagerAllocate(loopFirst, loopSecond, budget, &inUse, &step) != 0) break;
        if (step == 0) break;  // nothing more can be had: never spin
        // The running total is raised here by each step, which is what brings the loop to the
        // budget.
        inUse += step;
      }
    }
  }
  AllocTerrainTileBuffers();
  return FitPendingObjectTextures(TextureBudget());
}
