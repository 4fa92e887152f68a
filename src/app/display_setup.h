// The choice of renderer and the 3-D set-up, the display modes, the screen
// size, the loading picture and the renderer's texture options.
#pragma once

#include <cstdint>

#include "gfx/jw/jw_graphics.h"
#include "scene/frame_detail.h"
#include "scene/texture_manager.h"
#include "sys/appstate.h"

struct WINDOW;

// ---- graphics preferences ------------------------------------------------------

// The graphics settings the scene reads, loaded from the registry.
struct GraphicsPrefs {
  char drovakDriver[33];      // "hq", "tamber" or "tamber2"
  uint32_t driverEnumeration; // 0 software, 1 hardware, 3 undecided
  uint32_t d3dDevice;         // non-zero: the renderer's second display
  uint32_t fogDensity;
  uint32_t objectTextureDepth;
  uint32_t objectDetail;
  uint32_t terrainDetail;
};
extern GraphicsPrefs gGraphicsPrefs;
void LoadGraphicsPrefs();

// ---- 3-D set-up ----------------------------------------------------------------

extern const char *gDrovakDriverName;  // gGraphicsPrefs.drovakDriver
extern uint8_t gHardwareRendererWanted;
extern uint8_t gCardKind;
extern uint8_t g3dfxType;             // 1 for both 3dfx drivers
extern uint8_t gDirectDrawProbe;      // 80 or 0
extern uint8_t gNoDirect3D;
extern uint8_t gPalettedTextures;     // the paletted flag of the set-up
extern int32_t gFrameBufferCount;
extern int32_t gTextureMemoryMillions;
extern uint8_t gIndex8Textures;       // the renderer takes INDEX_8 textures

// 1 when a video mode was set (or the software renderer started), 0 when the
// hardware caps test failed.
int32_t Setup3D(int32_t softwareOnly, int32_t forceDirect3DKind);
void MarkLaunching();
void ClearLaunching();
bool WasLaunching();
void Resolve3DChoice();
// Hands the detail settings and Resolve3DChoice to the detail options screen.
void InstallDetailSettings();
// 80 when a renderer module of the hardware name is installed, else 0.
uint8_t ProbeDirectDraw();
// Whether the loaded renderer can do what the hardware game needs.
bool Probe3DCaps();
void Set3dfxEnvironment();
int CORA_setenv(const char *name, const char *value);

// ---- display modes -------------------------------------------------------------

// By mode index, beside the sizes of kDisplayModeWidth / kDisplayModeHeight.
struct DisplayModeEntry {
  int32_t frameBytes;  // bytes of a 16-bit frame
  int32_t insetRight;  // X of the inset: its left x is X - screen width * 40 / 100
  int32_t insetTop;
};
extern const DisplayModeEntry kDisplayModes[kDisplayModeCount];

extern int32_t gCurrentModeIndex;
extern uint8_t gScreenSizeChanged;
extern int32_t gModeAvailable[kDisplayModeCount];
extern int32_t gInsetLeft[kDisplayModeCount];
extern int32_t gInsetTop[kDisplayModeCount];

int32_t ScreenBytesForMode();
// Sets the renderer's video mode of that size at the screen depth; false
// when the renderer offers none (or no renderer is loaded).
bool SetRendererVideoMode(int32_t width, int32_t height, int32_t pages, int32_t depthBuffer);
void SetDisplayResolution(int32_t force800, int32_t alwaysTellLibrary);
// 1 when the renderer refused every mode tried, else 0.
int32_t ApplyDisplayMode(int32_t keepLayout, int32_t loadingPicture);
void BuildModeList();
int32_t IsModeAvailable(int32_t index);
bool ModeOffered(int32_t width, int32_t height, int32_t pages, bool withDepthBuffer);
void ShowLoadingScreen(int32_t intoCurrentPage);
// "kcload.fsh" while a two-team cup game is current, else "load.fsh".
const char *LoadingPictureName();

// Loads the brush of a shape file in the menus folder and draws it across the
// screen into the world; false when it could not be loaded.
bool DrawShapeFilePicture(const char *fileName, JW_GraphicsWorld *world);

// ---- texture options -----------------------------------------------------------

// Entries of three words: descriptor (width - 1, height - 1, texture format,
// flags: one byte each), count, reserve; three zeros end a list.
using TextureRequest = TextureSizeEntry;
extern const TextureRequest *gTextureMainList;
extern const TextureRequest *gTextureSecondList;
extern const TextureRequest *gTextureLoopFirst;
extern const TextureRequest *gTextureLoopSecond;
extern uint8_t gTextureFormatBytes[18];
void SetRendererTextureOptions(int32_t displayKind);
int32_t AllocateTextureMemory(int32_t keep);
// The texture budget in bytes for the current details and mode.
uint32_t TextureBudget();
