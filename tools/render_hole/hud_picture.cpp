#include "hud_picture.h"

#include <cmath>

#include "app/display_setup.h"
#include "app/winmain.h"
#include "course/course_load.h"
#include "course/hole_files.h"
#include "course/terrain.h"
#include "course/wind.h"
#include "game/current_game.h"
#include "game/golf_player.h"
#include "game/player_group.h"
#include "gfx/cora/blit.h"
#include "gfx/cora/display.h"
#include "gfx/cora/window.h"
#include "gfx/drovak/drovak_driver.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/jw_graphics.h"
#include "hud/game_screen.h"
#include "hud/game_view.h"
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

}  // namespace

bool DrawHudPicture(int32_t course, int32_t mode, HudPicture &out, std::string &error) {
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
  if (ok) {
    out.width = gScreenWidth;
    out.height = gScreenHeight;
    const WINDOW *page = gPageWorlds[gWorkPage].window;
    out.pixels.resize(static_cast<size_t>(out.width) * out.height);
    WINDOW_set(gPageWorlds[gWorkPage].window);
    for (int32_t y = 0; y < out.height; ++y)
      for (int32_t x = 0; x < out.width; ++x)
        out.pixels[static_cast<size_t>(y) * out.width + x] =
            reinterpret_cast<const uint16_t *>(WINDOW_current.pixels + y * WINDOW_current.pitch)[x];
    WINDOW_unset();
    (void)page;
  }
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
