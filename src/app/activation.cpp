/*
 * Takes the game out of play when it loses the focus and brings it back. SuspendApp lets go of the
 * cursor, the renderer's window and the sound, and clears the active flag near its end; ResumeApp
 * goes ahead only while that flag is clear, then sets up the video mode, textures, cursors and
 * sound again. Both take the keyboard filter out for the length of the switch and put it back as
 * their last step.
 */
#include "app/activation.h"

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "app/display_setup.h"
#include "app/wiring/pending_services.h"
#include "audio/sound_service.h"
#include "game/flow/current_game.h"
#include "gfx/cora/display.h"
#include "gfx/cora/libwindow.h"
#include "gfx/cora/window.h"
#include "gfx/drovak/drovak.h"
#include "gfx/drovak/drovak_driver.h"
#include "gfx/jw/cursor.h"
#include "gfx/jw/jw_graphics.h"
#include "platform/winmsg.h"
#include "scene/scene_services.h"
#include "sys/appstate.h"
#include "sys/trace_stage.h"
#include "sys/util/util.h"

namespace {
bool Hardware3D() { return gHardware3DMode && DROVAK_loaded(); }

// The window's going inactive and coming back, told each time in the trace:
// while inactive the game draws no frame and its view stands still, however
// its player presses and clicks.
void TraceActivation(const char *what) {
  static std::atomic<uint32_t> times{0};
  char stage[48];
  std::snprintf(stage, sizeof stage, "window %s %u", what, times.fetch_add(1) + 1);
  TraceStage(stage);
}
}  // namespace

void SetKeyboardFilter(int on) {
  // The Alt combinations are intercepted either way; without the filter the
  // hook swallows every one it intercepts.
  GRAPH_hookkeys(1, on ? KeyboardFilterProc : nullptr);
}

int KeyboardFilterProc(uint32_t modifier, uint32_t key) {
  // With both flags set every combination is swallowed, Alt+Tab included, so gAltTabSeen is not
  // set from here.
  if (gHardware3DMode && gAnimIn3DMode) return 1;
  if (modifier == 56 && key == 15) {
    gAltTabSeen.store(1);
    return 0;
  }
  return key == 91 ? 1 : 0;
}

void SuspendApp() {
  gAltTabSeen.store(1);
  // A game already suspended still gets gAltTabSeen set, but none of the steps below run twice.
  if (!IsAppActive()) return;
  TraceActivation("inactive");
  SetKeyboardFilter(0);
  RestartTimeout(1);
  JW_RestoreSystemCursor();
  if (gCurrentGame && gCurrentGame->IsNetworkGame()) gCurrentGame->suspended = 1;
  if (Hardware3D() && DROVAK.window) DROVAK.window(0);
  WINDOW_unset();
  // Sound stays up while the renderer's surface is locked; ResumeApp calls EnsureSoundStarted in
  // either case.
  if (!DROVAK_islocked()) SoundShutdown();
  if (Hardware3D() && gDisplayKind == 1 && DROVAK.setstate) DROVAK.setstate(108, 1);
  ClearAppActive();
  SetKeyboardFilter(1);
}

int ResumeApp() {
  if (!GRAPH_isactive() || IsAppActive()) return 0;
  TraceActivation("active");
  SetKeyboardFilter(0);
  if (gQueueWindow) PLAT_ShowWindow(gQueueWindow, SW_HIDE);
  const JW_Rect area = {0, 0, 640, 480};
  JW_AddDirtyRect(&area);
  SetAppActive();
  gAltTabSeen.store(0);
  JW_RestoreSystemCursor();
  JW_InitCursors();
  if (Hardware3D()) {
    const int mode = findvideomode(gScreenWidth, gScreenHeight, gScreenDepth,
                                   CORA_displayrequest.pagecount, CORA_displayrequest.depthbuffer);
    if (mode && DROVAK.setvideomode)
      DROVAK.setvideomode(mode, CORA_displayrequest.pagecount, CORA_displayrequest.depthbuffer);
    if (gCurrentDisplayWorld)
      JW_NewGraphicsWorld(&gScreenRect, gScreenDepth, gDisplayPalette, JW_WORLD_USEDISPLAY, gCurrentDisplayWorld);
    // AllocateTextureMemory(0) starts the texture manager only when it is not active, so the old
    // one has to be released first.
    if (TextureManagerIsActive()) {
      TextureManagerRelease();
      AllocateTextureMemory(0);
    }
  }
  SetDefaultRenderStates();
  PresentFullScreen();
  JW_TakeCursorMoved();
  JW_WaitForClick();
  if (gCurrentGame && gCurrentGame->IsNetworkGame()) gCurrentGame->suspended = 0;
  WINDOW_unset();
  EnsureSoundStarted();
  ResetSoundLoadFailures();
  CreateGameSounds();
  RestartTimeout(0);
  SetKeyboardFilter(1);
  return 0;
}
