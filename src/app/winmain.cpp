#include "app/winmain.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "app/activation.h"
#include "app/display_setup.h"
#include "app/wiring/pending_services.h"
#include "app/program_links.h"
#include "app/startup.h"
#include "app/startup_palette.h"
#include "course/course_catalogue.h"
#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/golf_sync.h"
#include "game/online/services/service_hosts.h"
#include "game/records/user_bitmaps.h"
#include "gfx/cora/blit.h"
#include "gfx/cora/display.h"
#include "gfx/cora/libwindow.h"
#include "gfx/cora/palette.h"
#include "gfx/cora/screen_capture.h"
#include "gfx/cora/window.h"
#include "gfx/drovak/drovak.h"
#include "gfx/font/text.h"
#include "gfx/jw/cursor.h"
#include "gfx/jw/jw_graphics.h"
#include "gfx/jw/key_input.h"
#include "gfx/shapes/brush.h"
#include "hud/shot/replay_buffer.h"
#include "hud/shot/swing_meter.h"
#include "net/comm.h"
#include "platform/platform.h"
#include "platform/single_instance.h"
#include "platform/winmsg.h"
#include "scene/render_view.h"
#include "scene/scene_services.h"
#include "scene/view.h"
#include "sys/appstate.h"
#include "sys/archive/archive_seams.h"
#include "sys/cmdline.h"
#include "sys/cora/cora_error.h"
#include "sys/cora/cora_print.h"
#include "sys/cora/cora_proc.h"
#include "sys/cora/cora_thread.h"
#include "sys/cora/cora_timer.h"
#include "sys/datafolders.h"
#include "sys/datafolders.h"
#include "sys/filesys/filesys.h"
#include "sys/frame_due.h"
#include "sys/trace_stage.h"
#include "sys/golf_prefs.h"
#include "sys/jw/jw_error.h"
#include "sys/jw/jw_file.h"
#include "sys/jw/jw_mem.h"
#include "sys/message_queue.h"
#include "sys/pending.h"
#include "sys/reg_prefs.h"
#include "sys/registry_key.h"
#include "ui/controls/message_box.h"
#include "ui/game_text.h"
#include "ui/generic_control.h"
#include "ui/screen_manager.h"

uint32_t gMainWndProcThread = 0;

const uint32_t kForwardedMessages[20] = {
    WM_ACTIVATE,    WM_NCACTIVATE,   WM_PAINT,      WM_MOUSEMOVE, WM_LBUTTONDBLCLK,
    WM_LBUTTONDOWN, WM_RBUTTONDOWN,  WM_RBUTTONDBLCLK, WM_LBUTTONUP, WM_RBUTTONUP,
    WM_SYSKEYUP,    WM_SYSKEYDOWN,   WM_KEYUP,      WM_KEYDOWN,   WM_SYSCOMMAND,
    WM_CHAR,        kGolfMessage,    WM_TIMER,      kCommUserMessage, kMessage800,
};

namespace {

bool gRelaunchShutdownDone = false;
int gScreenshotCounter = 0;

// The product key of the registry path: the title of language 1, formed once
// at start and kept all run, so a language change or the release of the
// texts never moves the settings ("qrl3d" when the title is empty or not
// one plain name).
char gProductKey[kWindowTitleSize] = "qrl3d";

// The sound options are bits of the preferences record.
void SetGameSoundsPref(int on) { gGolfPrefs.SetGameSounds(on); }
void SetMenuSoundsPref(int on) { gGolfPrefs.SetMenuSounds(on); }

void Stamp() { gLastInputTick = gFrameTick; }

// The layers below the interface keep their own copies of the texts they
// show (disc and golfer-file prompts); a loaded text replaces the built-in
// English one, an empty one leaves it.
void ApplyLoadedTexts() {
  auto take = [](std::string &to, const char *text) {
    if (text && *text) to = text;
  };
  DataFolderTexts &t = GetDataFolderTexts();
  take(t.insertGameCd, gInsertGameCDStr);
  take(t.insertCourseCdSuffix, gInsertCourseCDStrSuffix);
  take(t.missingGolferPrefix, gMissingGolferPrefix);
  take(t.golferNotAvailable, gGolferNotAvailable);
  take(t.addOnGolferNotFound, gAddOnGolferNotFoundStr);
  take(t.baseGolferNotFound, gBaseGolferNotFoundStr);
  take(t.hardDriveFullAndBewareSwap, gHardDriveFullAndBewareSwapStr);
  take(gInsertCourseCdStr, gInsertCourseCDStr);
}

void StoreMousePosition(PlatLParam lParam) {
  gMouseX = PLAT_GET_X_LPARAM(lParam);
  gMouseY = PLAT_GET_Y_LPARAM(lParam);
}

// The mouse rules shared by the four button messages and the double clicks.
void MouseButton(uint32_t message, PlatWParam wParam, PlatLParam lParam) {
  Stamp();
  StoreMousePosition(lParam);
  const bool down = message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK ||
                    message == WM_RBUTTONDOWN || message == WM_RBUTTONDBLCLK;
  const bool right = message == WM_RBUTTONDOWN || message == WM_RBUTTONDBLCLK || message == WM_RBUTTONUP;
  if (down) gLastClickTick = gFrameTick;
  // One button at a time: the other button's messages wait until it is up.
  if (!right && (wParam & MK_RBUTTON)) return;
  if (right && (wParam & MK_LBUTTON)) return;
  if (down) {
    int flags = 0;
    if (right) flags |= 1;
    if (wParam & MK_CONTROL) flags |= 2;
    if (wParam & MK_SHIFT) flags |= 4;
    if (message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK) flags |= 8;
    gMouseButtonDown = 1;
    ScreenManagerMouseDown(gMouseX, gMouseY, flags);
  } else {
    gMouseButtonDown = 0;
    ScreenManagerMouseUp(gMouseX, gMouseY, right ? 1 : 0);
  }
}

void KeyDownTable(PlatWParam vk) {
  switch (vk) {
    case VK_PRIOR: case VK_NEXT: case VK_END: case VK_HOME: case VK_LEFT:
    case VK_UP: case VK_RIGHT: case VK_DOWN: case VK_DELETE: case VK_F1:
      ScreenManagerKeyDown(static_cast<uint32_t>(0x100 + vk));
      break;
    case VK_F8:
      if (PLAT_GetAsyncKeyState(VK_SHIFT) & 0x8000)
        SaveScreenshot(PageWorldWindow(kBackgroundPage));
      else if (PLAT_GetAsyncKeyState(VK_CONTROL) & 0x8000)
        SaveScreenshot(PageWorldWindow(kSparePage));
      else
        SaveScreenshot(PageWorldWindow(kWorkPage));
      break;
    default:
      break;
  }
}

// The longest the loop rests with nothing asked for: time-driven work that
// forgot to say when it is due still comes, if late.
constexpr uint32_t kLongestRestMs = 500;

// How long the loop may rest after a frame that began at `start`: until the
// earliest tick a part asked for, never sooner than the display's next
// refresh after the frame began (an animation's pace is capped there).
int FrameRest(uint32_t start) {
  const uint32_t refresh = static_cast<uint32_t>(std::max(1000 / std::max(PLAT_DisplayRefreshHz(), 1), 1));
  const uint32_t now = PLAT_GetTickCount();
  uint32_t due = 0;
  if (!TakeFrameDue(start + refresh, &due)) return static_cast<int>(kLongestRestMs);
  const int32_t untilDue = static_cast<int32_t>(due - now);
  const int32_t untilRefresh = static_cast<int32_t>(start + refresh - now);
  return std::clamp<int32_t>(std::max(untilDue, untilRefresh), 0, kLongestRestMs);
}

uint64_t FramesSetting(const char *name) {
  const char *v = std::getenv(name);
  return v && *v ? std::strtoull(v, nullptr, 10) : 0;
}

}  // namespace

const char *ProductKey() { return gProductKey; }

WINDOW *PageWorldWindow(int which) {
  const int32_t role = which == kSparePage ? gSparePage : which == kBackgroundPage ? gBackgroundPage : gWorkPage;
  return role >= 0 && role < 3 ? gPageWorlds[role].window : nullptr;
}

void ReadDisplayModeFromRegistry() {
  uint32_t value = 0;
  if (ReadRegPref(kRegGameScreenResolution, &value) == 0) {
    if (value <= 4) {
      gDisplayModeIndex = static_cast<int32_t>(value);
      gDisplayModeFromRegistry = 1;
    } else {
      gDisplayModeIndex = 1;
      gDisplayModeFromRegistry = 0;
    }
  } else {
    gDisplayModeFromRegistry = 0;
  }
}

void ChooseAvailableDisplayMode() {
  BuildModeList();
  while (gDisplayModeIndex != 0 && !IsModeAvailable(gDisplayModeIndex)) {
    --gDisplayModeIndex;
    if (gDisplayModeFromRegistry) gDisplayModeFellBack = gDisplayDowngraded = 1;
  }
  WriteRegPref(kRegGameScreenResolution, static_cast<uint32_t>(gDisplayModeIndex));
}

int RunMainLoop(uint64_t quitAfterFrames, uint64_t relaunchAfterFrames) {
  PlatMsg msg{};
  uint64_t frames = 0;
  bool endedOnQuit = false;
  while (!gQuitRequested && !gRelaunchPending) {
    gFrameTick = PLAT_GetTickCount();
    if (PLAT_PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        endedOnQuit = true;
        break;
      }
      if (msg.hwnd == 0) msg.hwnd = gQueueWindow;  // thread messages go to the queue window
      if (msg.message == WM_KEYDOWN && msg.wParam >= VK_NUMPAD0 && msg.wParam <= VK_NUMPAD9)
        PLAT_TranslateMessage(&msg);
      PLAT_DispatchMessage(&msg);
    } else {
      int rest = IdleFrame();
      ++frames;
      if (quitAfterFrames && frames == quitAfterFrames) PLAT_PostQuitMessage(0);
      if (relaunchAfterFrames && frames == relaunchAfterFrames) RelaunchProgram();
      // A count of frames to run goes at the display's pace, so it ends in
      // a time the caller can tell.
      if (quitAfterFrames || relaunchAfterFrames) rest = std::min(rest, 1000 / std::max(PLAT_DisplayRefreshHz(), 1));
      // The loop rests until the next message or the work asked for.
      if (rest > 0) PLAT_WaitMessage(static_cast<uint32_t>(rest));
    }
  }
  // The exit code of WM_QUIT; an end through the queue window's destruction
  // (or a relaunch) is an orderly end.
  return endedOnQuit ? static_cast<int>(msg.wParam) : 0;
}

void ShowDebugMessage(const char *text) {
  PLAT_SetArrowCursor();
  PLAT_ShowCursor(true);
  PLAT_MessageBox(text, "Debug Message", PLAT_MB_OK);
}

void InstallBusyCursorCalls() {
  ArchiveSetIdleCursor(JW_IdleCursor);
  DataFolderServices &services = GetDataFolderServices();
  services.busyCursor = JW_BeginBusyCursor;
  services.animateBusyCursor = JW_IdleCursor;
  services.setCursorAnimation = [](bool running) { JW_SetBusyCursor(running ? 1 : 0); };
  services.showMessageBox = [](const char *text, int buttons) {
    return static_cast<int>(ShowMessageBox(text, buttons, 0, nullptr, 0, nullptr));
  };
  services.waitForDisc = [](const char *text, bool (*found)(), uint32_t ms) { return RunWaitBox(text, found, ms) != 0; };
}

void InstallPlayerViewCalls() {
  gPlaceMainViewAtTee = [](const Vec3 &teePoint, const Vec3 &aimPoint) {
    // Turned first: placing the eye keeps the heading and puts the focus in
    // front of it.
    gMainView.SetHeading(HeadingBetween(teePoint, aimPoint));
    gMainView.PlaceEye(teePoint.x, teePoint.y, teePoint.z);
    gMainView.UpdateTransform();
  };
  gReplayClearPlaying = [] { ReplaySetPlaying(0); };
}

bool OpenGameDisplay(const JW_Rect *rect, int32_t depth) {
  if (JW_CreateDisplay(nullptr, rect, depth) == 1) return true;
  PLAT_SetArrowCursor();
  PLAT_ShowCursor(true);
  PLAT_MessageBox(gNoDirectXStr, gQRLTourErrorStr, PLAT_MB_OK);
  return false;
}

void InvalidateScreenRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const JW_Rect rect = {left, top, right, bottom};
  JW_AddDirtyRect(&rect);
}

void SaveScreenshot(WINDOW *window) {
  if (!gScreenshotsOn) return;
  char name[32];
  for (;;) {
    std::snprintf(name, sizeof name, "screen%d.tga", gScreenshotCounter);
    if (!JW_FileExists(&gProgramFolderSpec, name)) break;
    ++gScreenshotCounter;
  }
  if (!window) return;  // no page worlds yet: nothing to save
  // The library writes by host path: the program folder's, where the
  // numbering above looked.
  char path[600];
  if (JW_GetFilePath(&gProgramFolderSpec, name, path, sizeof path) != 0) return;
  WINDOW_set(window);
  SCREEN_save(1, path);
  WINDOW_unset();
  ++gScreenshotCounter;
}

int LibraryMessageHook(void *, void *, uint32_t message, uintptr_t wParam, intptr_t lParam,
                       intptr_t *result) {
  PLAT_PostMessage(gQueueWindow, message, wParam, lParam);
  if ((message == WM_SYSKEYDOWN || message == WM_SYSKEYUP) && wParam == VK_F4) {
    if (result) *result = 0;
    return 1;
  }
  return 0;
}

PlatResult MainWndProc(PlatHwnd window, uint32_t message, PlatWParam wParam, PlatLParam lParam) {
  gMainWndProcThread = PLAT_GetCurrentThreadId();
  switch (message) {
    case WM_DESTROY:
      gQuitRequested = 1;
      return 0;
    case WM_ACTIVATE:
      if (PLAT_LOWORD(wParam) == WA_INACTIVE) SuspendApp();
      return 0;
    case WM_PAINT:
      ResumeApp();
      Stamp();
      return 0;
    case WM_CLOSE:
      PLAT_DestroyWindow(gQueueWindow);
      return PLAT_DefWindowProc(window, message, wParam, lParam);
    case WM_ERASEBKGND:
      return 1;
    case WM_NCACTIVATE:
      if (wParam == 0 && gAltTabSeen.load() == 0 && IsAppActive()) return 0;
      return PLAT_DefWindowProc(window, message, wParam, lParam);
    case WM_KEYDOWN:
      Stamp();
      gKeyDown = 1;
      KeyDownTable(wParam);
      return 0;
    case WM_KEYUP:
      Stamp();
      gKeyDown = 0;
      ScreenManagerKeyUp(static_cast<uint32_t>(wParam));
      return PLAT_DefWindowProc(window, message, wParam, lParam);
    case WM_CHAR:
      Stamp();
      ScreenManagerKeyDown(static_cast<uint32_t>(wParam));
      return 0;
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      Stamp();
      if (wParam == VK_TAB) {
        SuspendApp();
        return 0;
      }
      if (wParam == VK_ESCAPE || wParam == VK_F4) return 0;
      if (wParam >= 0x30 && wParam <= 0x5A) {
        if (message == WM_SYSKEYDOWN)
          ScreenManagerKeyDown(static_cast<uint32_t>(wParam | 0x2000));
        else
          ScreenManagerKeyUp(static_cast<uint32_t>(wParam | 0x2000));
        return 0;
      }
      return PLAT_DefWindowProc(window, message, wParam, lParam);
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_KEYMENU || (wParam & 0xFFF0) == SC_SCREENSAVE) return 0;
      return PLAT_DefWindowProc(window, message, wParam, lParam);
    case WM_TIMER:
      if (gCurrentGame) gCurrentGame->HandleGolfMessage(kGolfTimerId, static_cast<intptr_t>(wParam));
      return PLAT_DefWindowProc(window, message, wParam, lParam);
    case WM_MOUSEMOVE:
      Stamp();
      StoreMousePosition(lParam);
      JW_ClampPointer();
      ScreenManagerMouseMove(gMouseX, gMouseY, 0);
      gMouseButtonDown = (wParam & (MK_LBUTTON | MK_RBUTTON)) != 0;
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_RBUTTONUP:
      MouseButton(message, wParam, lParam);
      return 0;
    case kGolfMessage:
      DispatchGolfMessage(gCurrentGame, wParam, lParam);
      return 0;
    case kMessage800:
      return 1;
    case kDeferredClickMessage:
      RunDeferredClick(static_cast<uint32_t>(wParam), lParam);
      return 0;
    default:
      return PLAT_DefWindowProc(window, message, wParam, lParam);
  }
}

int IdleFrame() {
  // Inactive, only messages are handled: the loop waits for them.
  if (!IsAppActive() || gAltTabSeen.load()) return static_cast<int>(kLongestRestMs);
  if (gRelaunchPending) {
    if (!gRelaunchShutdownDone) {
      CloseCommLayer();
      ShutdownSequence();
      if (gMessageQueue) {
        delete gMessageQueue;
        gMessageQueue = nullptr;
      }
      PLAT_DestroyWindow(gQueueWindow);
      gRelaunchShutdownDone = true;
    }
    return 0;
  }
  const uint32_t start = PLAT_GetTickCount();
  JW_SampleDiskActivity();
  ScreenManagerFrame();
  JW_UpdateScreen();
  return FrameRest(start);
}

int ProcessorMeetsRequirement() {
  return PROCINFO.family5 || PROCINFO.family6 || PROCINFO.mmx || PROCINFO.amd || PROCINFO.cyrix ? 1 : 0;
}

int InitInstance() {
  gScreenWidth = 800;
  gScreenHeight = 600;
  gScreenDepth = 16;
  gScreenRect = {0, 0, 800, 600};
  CORA_displayrequest.flags = CORA_DISPLAY_FULLSCREEN;
  CORA_displayrequest.width = 800;
  CORA_displayrequest.height = 600;
  CORA_displayrequest.defaultdepth = 16;
  CORA_displayrequest.depthbuffer = 0;
  CORA_displayrequest.pagecount = 2;
  CORA_displayrequest.basestyle = WS_VISIBLE;

  SetKeyboardFilter(0);
  PRINT_init();
  installabortbox();
  THREAD_init(0);
  // The pool holds screens of the size the game will play at: the mode /RES
  // asks for when it is given (it replaces the display mode only once the
  // round sets its screen), else the chosen one.
  JW_MemSetDisplayMode(gResOverride != 0 ? std::clamp(gResOverride, 0, kDisplayModeCount - 1) : gDisplayModeIndex);
  JW_MemInit();

  // Launch guard: a second start within 5 seconds of the last one ends here.
  uint32_t launchTime = 0;
  ReadRegPref(kRegLaunchTime, &launchTime);
  const uint32_t now = PLAT_GetTickCount();
  if (now > launchTime && now - launchTime < 5000) {
    // Said with when a start will be taken: a player who closed the game
    // and started it again at once would otherwise see nothing happen.
    const uint32_t wait = (5000 - (now - launchTime) + 999) / 1000;
    std::fprintf(stderr,
                 "qrl3d: started again within 5 seconds of the last start: this start ends here; "
                 "start the game again in %u second%s\n",
                 static_cast<unsigned>(wait), wait == 1 ? "" : "s");
    PLAT_ExitProcess(PLAT_EXIT_OK);
  }
  WriteRegPref(kRegLaunchTime, now);

  // Single instance: hand over to the running copy.
  if (!PLAT_InstanceLockAcquire()) {
    std::fprintf(stderr, "qrl3d: a copy of the game is already running: it is brought to the front "
                         "and this start ends here\n");
    PLAT_InstanceRequestShow(gWindowTitle);
    PLAT_ExitProcess(PLAT_EXIT_OK);
  }

  TIMER_init(1000);
  PROC_identify();
  PROCINFO.sse = 0;  // no SSE routine is ever chosen
  CPU_performanceset(0, 3);
  CPU_performanceset(1, 1);

  if (!ProcessorMeetsRequirement()) {
    PLAT_SetArrowCursor();
    PLAT_ShowCursor(true);
    PLAT_MessageBox(gPentiumOrBetterStr, gWindowTitle, PLAT_MB_OK);
    PLAT_ExitProcess(PLAT_EXIT_FAILURE);
  }

  if (!gSoftwareRenderOnly) gSoftwareRenderOnly = gHardwareAcceleration == 0 ? 1 : 0;

  if (!PLAT_RegisterClass("QWindow", MainWndProc, CS_HREDRAW | CS_VREDRAW)) {
    ShowDebugMessage("ERROR:Register class failed!");
    return 0;
  }

  gMessageQueue = new (std::nothrow) MessageQueue;
  if (!gMessageQueue) JW_ReportError(JW_ERR_MEMFULL, true);

  gQueueWindow = PLAT_CreateWindow(WS_EX_TOOLWINDOW, "QWindow", gWindowTitle, WS_POPUP, 10000,
                                   10000, 10, 10, 0);
  if (!gQueueWindow) {
    ShowDebugMessage("Could not create window for Queue Window!");
    return 0;
  }
  PLAT_ShowWindow(gQueueWindow, SW_HIDE);
  PLAT_SetWindowText(gQueueWindow, "QRLQW");

  Setup3D(static_cast<int32_t>(gSoftwareRenderOnly), static_cast<int32_t>(gUseD3D));
  if (gHardware3DMode) {
    gSoftwareRenderOnly = 0;
    if (!gHardwareAccelPrefFound) {
      // A first start runs the software renderer.
      gHardware3DMode = 0;
      WriteRegPref(kRegHardwareAcceleration, 0);
      gHardwareAccelPrefFound = 1;
    }
  }
  ChooseAvailableDisplayMode();

  FILESYS_init(10, 10, 10);
  TEXT_stateinit();
  TEXT_init();
  setpalette(0, 256, StartupPalette());
  TEXT_setfont(FONT_builtin1);
  TEXT_setcolours(GRAPH_makecolour(0xFFFFFFFFu), GRAPH_makecolour(0xFF000000u));
  if (!MOUSE_started()) MOUSE_init();
  KEY_init();
  KEY_keyboardtype();
  KEY_setstate(10, reinterpret_cast<intptr_t>(KEY_readtranslated));
  KEY_setemptyhook();
  KEY_shutdown();

  gLibraryWindow = static_cast<PlatHwnd>(reinterpret_cast<uintptr_t>(GRAPH_gethwnd()));
  if (gLibraryWindow) PLAT_SetWindowText(gLibraryWindow, gWindowTitle);

  for (uint32_t id : kForwardedMessages) GRAPH_sethandler(id, LibraryMessageHook);

  SetDisplayResolution(1, 0);
  ApplyDisplayMode(1, 2);

  InitDepthRanges();
  if (gHardware3DMode)
    InitRendererWorkImages();
  else
    InitSoftwareTileTables();

  SetAppActive();

  if (!OpenGameDisplay(&gScreenRect, gScreenDepth) || StartupSequence() != 0) {
    if (gHardware3DMode && DROVAK_loaded() && DROVAK.restore) DROVAK.restore();
    PLAT_ExitProcess(PLAT_EXIT_FAILURE);
  }
  JW_AddDirtyRect(&gScreenRect);
  BrushInitScratch();
  gUserBitmapList.Build();
  SetKeyboardFilter(1);
  return 1;
}

int WinMain(void *, void *, const char *commandLine, int) {
  SetLanguage(1);
  std::snprintf(gWindowTitle, sizeof gWindowTitle, "%s", gDarvoHanroStr ? gDarvoHanroStr : "");
  // The key is one component of the settings path: a title that would add
  // components (or none) keeps "qrl3d".
  if (JW_IsPlainName(gWindowTitle)) std::snprintf(gProductKey, sizeof gProductKey, "%s", gWindowTitle);
  InstallProgramLinks();
  // SIGINT and SIGTERM end the main loop as a posted quit does.
  PLAT_InstallQuitSignals(PLAT_GetCurrentThreadId());

  RegistryKey locale("Locale", 1);
  uint32_t country = 0;
  if (!locale.GetDword("CountryCode", &country)) {
    country = 1;
    locale.SetDword("CountryCode", 1);
  }
  SetLanguage(static_cast<int32_t>(country));
  ApplyLoadedTexts();

  MarkLaunching();

  uint32_t value = 0;
  gHardwareAccelPrefFound = ReadRegPref(kRegHardwareAcceleration, &value) == 0 ? 1 : 0;
  gHardwareAcceleration = gHardwareAccelPrefFound ? value : 1;

  ReadDisplayModeFromRegistry();

  // The services' hosts from the settings; /TS and /SS replace two of them.
  LoadServiceHosts();
  CmdLineServices services;
  services.setGameServerHost = SetGameServerHost;
  services.setTourTrakHost = SetTourTrakHost;
  services.setShotServerHost = SetShotServerHost;
  services.setGameSounds = SetGameSoundsPref;
  services.setMenuSounds = SetMenuSoundsPref;
  ParseCommandLine(commandLine, services);
  // Asked to quit (SIGINT, SIGTERM) while the start waited, before anything
  // was shown: end here, in order, with the settings as they were.
  if (PLAT_QuitSignalled()) {
    locale.Close();
    return PLAT_EXIT_OK;
  }

  if (!InitInstance()) {
    // The queue window could not be made: the start failed, and the exit
    // code says so.
    locale.Close();
    return PLAT_EXIT_FAILURE;
  }

  char line[64];
  std::snprintf(line, sizeof line, "StartTime = %ld\r\n", static_cast<long>(PLAT_GetTickCount()));
  DebugOutputText(line);
  gLastInputTick = PLAT_GetTickCount();
  // The relaunch setting is for this copy only: the new copy must not
  // relaunch again.
  const uint64_t relaunchAfterFrames = FramesSetting("QRL_RELAUNCH_AFTER_FRAMES");
  unsetenv("QRL_RELAUNCH_AFTER_FRAMES");
  // The roads' swing, never a player's: told in the trace when asked for.
  if (FramesSetting("QRL_SWING_HOLD") != 0) {
    gSwingHoldsAtMarks = 1;
    TraceStage("swing holds at the marks");
  }
  const int exitCode = RunMainLoop(FramesSetting("QRL_QUIT_AFTER_FRAMES"), relaunchAfterFrames);

  ShutdownSequence();
  FreeAllStrings();
  BrushFreeScratch();
  JW_DisposeDisplay();
  if (gHardware3DMode && DROVAK_loaded() && DROVAK.restore) DROVAK.restore();
  locale.Close();
  std::snprintf(line, sizeof line, "EndTime = %ld\r\n", static_cast<long>(PLAT_GetTickCount()));
  DebugOutputText(line);
  return exitCode;
}
