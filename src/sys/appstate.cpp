/*
 * Defines the main loop's shared flags, ticks and window handles with their start values; the
 * application-active flag is kept private and goes through three accessors.
 */
#include "sys/appstate.h"

char gWindowTitle[kWindowTitleSize];
PlatHwnd gQueueWindow = 0;
PlatHwnd gLibraryWindow = 0;
MessageQueue *gMessageQueue = nullptr;

uint32_t gQuitRequested = 0;
uint32_t gRelaunchPending = 0;
uint32_t gFrameTick = 0;
uint32_t gLastInputTick = 0;
uint32_t gLastClickTick = 0;
int32_t gMouseX = 0, gMouseY = 0;
uint32_t gMouseButtonDown = 0;
uint32_t gKeyDown = 0;
std::atomic<uint32_t> gAltTabSeen{0};

uint32_t gHardwareAcceleration = 1;
uint32_t gHardwareAccelPrefFound = 0;
uint32_t gSoftwareRenderOnly = 0;
int32_t gDisplayModeIndex = 1;
uint8_t gDisplayModeFromRegistry = 0;
uint32_t gDisplayModeFellBack = 0;
uint32_t gDisplayDowngraded = 0;
uint8_t gHardware3DMode = 0;

namespace {
// Atomic, so any thread may test it without a lock; it reads inactive until SetAppActive runs.
std::atomic<uint32_t> gAppActive{0};
}

int IsAppActive() { return gAppActive.load() ? 1 : 0; }
void SetAppActive() { gAppActive.store(1); }
void ClearAppActive() { gAppActive.store(0); }
