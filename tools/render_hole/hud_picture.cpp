#include "hud_picture.h"

#include <cmath>
#include <thread>

#include "app/display_setup.h"
#include "app/winmain.h"
#include "course/course_load.h"
#include "course/hole_files.h"
#include "course/terrain.h"
#include "course/wind.h"
#include "game/current_game.h"
#include "game/golf_player.h"
#include "game/golf_flow.h"
#include "game/player_group.h"
#include "gfx/cora/blit.h"
#include "gfx/cora/display.h"
#include "gfx/cora/window.h"
#include "gfx/drovak/drovak_driver.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/jw_graphics.h"
#include "hud/game_screen.h"
#include "hud/game_view.h"
#include "hud/hud_bar.h"
#include "hud/icon_bar.h"
#include "hud/settings_menu.h"
#include "hud/shot_meter.h"
#include "hud/swing_meter.h"
#include "platform/platform.h"
#include "platform/winmsg.h"
#include "hud/wind_panel.h"
#include "scene/view.h"
#include "sys/appstate.h"
#include "sys/jw/jw_mem.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"

namespace render_hole {

namespace {

// The 3-D picture of the hole: sky above the view's horizon, grass below.
void PaintView(int32_t horizon) {
  for (int page : {gBackgroundPage, gWorkPage}) {
    WINDOW_set(gPageWorlds[page].window);
    GRAPH_fillrect(0, 0, gScreenWidth, horizon, GRAPH_makecolour(0xFF88B8E8u));
    GRAPH_fillrect(0, horizon, gScreenWidth, gScreenHeight - horizon, GRAPH_makecolour(0xFF3C8C3Cu));
    WINDOW_unset();
  }
}

void Capture(HudPicture &out) {
  out.width = gScreenWidth;
  out.height = gScreenHeight;
  out.pixels.resize(static_cast<size_t>(out.width) * out.height);
  WINDOW_saved saved;
  WINDOW_save(&saved);
  WINDOW_set(gPageWorlds[gWorkPage].window);
  for (int32_t y = 0; y < out.height; ++y)
    for (int32_t x = 0; x < out.width; ++x)
      out.pixels[static_cast<size_t>(y) * out.width + x] =
          reinterpret_cast<const uint16_t *>(WINDOW_current.pixels + y * WINDOW_current.pitch)[x];
  WINDOW_restore(&saved);
}

// The swing on the test clock: every read of the clock is 1 ms on; the
// start press is let go at once and the left button goes down and up as
// the stops ask; the frame is taken once the power mark is drawn.
struct SwingRun {
  uint32_t now = 1000, start = 1000;
  SwingStops stops;
  std::vector<HudPicture> *frames = nullptr;
  bool powerTaken = false;
  std::thread::id thread;
} gRun;

uint32_t SwingClock() {
  SwingRun &r = gRun;
  if (std::this_thread::get_id() != r.thread) return r.now;  // the window thread's reads
  ++r.now;
  const uint32_t t = r.now - r.start;
  if (t == 4) PLAT_SetAsyncKeyState(VK_RBUTTON, false);
  for (uint32_t at : {r.stops.power, r.stops.accuracy}) {
    if (t == at) PLAT_SetAsyncKeyState(VK_LBUTTON, true);
    if (t == at + 3) PLAT_SetAsyncKeyState(VK_LBUTTON, false);
  }
  if (!r.powerTaken && gPowerMeter.swingState >= 4) {
    r.powerTaken = true;
    r.frames->emplace_back();
    Capture(r.frames->back());
  }
  return r.now;
}

void RunScriptedSwing(const SwingStops &stops, std::vector<HudPicture> &frames) {
  SwingMeter *meter = gSwingMeter;
  if (!meter) return;
  gRun = SwingRun{};
  gRun.stops = stops;
  gRun.thread = std::this_thread::get_id();
  gRun.frames = &frames;
  const PlatTestClock clock{SwingClock, [](uint32_t ms) { gRun.now += ms; }};
  PLAT_SetTestClock(&clock);
  gGolfState = kGolfTurnBegin;
  // The start is a right press on the dial (a practice swing: nothing is
  // launched from the picture); the stops are left presses.
  PLAT_SetAsyncKeyState(VK_RBUTTON, true);
  meter->OnMouseDown(meter->centreX, meter->centreY, 1);
  PLAT_SetAsyncKeyState(VK_RBUTTON, false);
  PLAT_SetTestClock(nullptr);
  frames.emplace_back();
  Capture(frames.back());
}

// A click on the settings icon (the bar's first) opens the menu over the
// view; the frame is taken and the menu closed again.
bool OpenMenuByIcon(HudPicture &frame) {
  if (!gHudBar || !gSettingsMenu) return false;
  const IconBarButton *icon = FindIconBarButton(kIconSettings);
  if (!icon) return false;
  const int32_t x = (icon->rect_.left + icon->rect_.right) / 2, y = (icon->rect_.top + icon->rect_.bottom) / 2;
  gHudBar->OnMouseDown(x, y, 0);
  gHudBar->OnMouseUp(x, y, 0);
  if (!gSettingsMenu->IsOpen()) return false;
  JW_UpdateScreen();
  Capture(frame);
  gSettingsMenu->SetPopupOpen(0, 0);
  return true;
}

}  // namespace

bool DrawHudPicture(int32_t course, int32_t mode, HudPicture &out, std::string &error, const SwingStops *stops,
                    std::vector<HudPicture> *swingFrames, HudPicture *menuFrame) {
  gDisplayModeIndex = mode;
  gHardware3DMode = 0;
  gScreenUpdatesEnabled = 1;
  gWorkPage = 0, gSparePage = 1, gBackgroundPage = 2;
  CORA_displayrequest = {};
  CORA_displayrequest.width = kDisplayModeWidth[mode];
  CORA_displayrequest.height = kDisplayModeHeight[mode];
  CORA_displayrequest.defaultdepth = 16;
  CORA_displayrequest.pagecount = 2;
  SetAppActive();
  if (Setup3D(1, 0) != 1) {
    error = "the software renderer could not be started";
    return false;
  }
  SetDisplayResolution(0, 1);
  ApplyDisplayMode(1, 2);
  if (!OpenGameDisplay(&gScreenRect, 16)) {
    error = "the game display could not be opened";
    return false;
  }
  InitDepthRanges();
  SetLanguage(1);
  InstallGameModeLinks();
  if (LoadCourseFiles(course, 1, false) != 0) {
    error = "the course could not be loaded (see loadlog.txt)";
    return false;
  }
  Vec3 pin{}, tee{};
  const auto *header = static_cast<const HoleHeader *>(JW_MemLockHandle(gHoleHeader));
  CellCenterPoint(header->pins[0], pin);
  CellCenterPoint(header->tees[0], tee);
  JW_MemUnlockHandle(gHoleHeader);

  // One person playing stroke play, on the tee, with a breeze.
  auto *game = new GameModeBase;
  gCurrentGame = game;
  GolfPlayer *player = game->playerGroup->GetPlayer(0);
  player->record.flags |= kGolferInUse | kGolferSelected | kGolferRoster;
  player->record.windSetting = 1;
  player->record.position = tee;
  SetCurrentPlayer(player);
  game->gameActive = 1;
  SetupWindForRound();

  const uint32_t keepAngle = 0;
  gMainView.SetViewport(gScreenRect, &keepAngle, 0, 1);
  const float dx = pin.x - tee.x, dy = pin.y - tee.y, length = std::hypot(dx, dy);
  const float back = 12.0f;
  gMainView.PlaceEye(tee.x - back * dx / length, tee.y - back * dy / length, tee.z);
  gMainView.FaceToward(pin);
  PaintView(gMainView.centerY + gMainView.originY);

  InstallHudParts();
  EnterGameScreen();
  bool ok = gGameScreen != nullptr;
  if (!ok) {
    error = "the in-game screen could not be built";
  } else {
    // The flow shows the panels a turn needs.
    gGameScreen->ShowAllControls(1);
    gGameScreen->EnableAllControls(1);
    if (gWindPanel) gWindPanel->Show(1);
    if (game->gameView->Present() != 0) {
      ok = false;
      error = "the frame could not be presented";
    }
    JW_UpdateScreen();
  }
  if (ok) Capture(out);
  if (ok && menuFrame && !OpenMenuByIcon(*menuFrame)) {
    ok = false;
    error = "the settings icon did not open the menu";
  }
  if (ok && stops && swingFrames) RunScriptedSwing(*stops, *swingFrames);
  TearDownGameScreen();
  SetCurrentPlayer(nullptr);
  gCurrentGame = nullptr;
  delete game;
  FreeWind();
  FreeFontSet();
  FreeAllStrings();
  return ok;
}

}  // namespace render_hole
