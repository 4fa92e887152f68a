#include "hole_view.h"

#include <algorithm>

#include "course/holes/hole_files.h"
#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/flow/swing_anims.h"
#include "game/records/golfer_roster.h"
#include "gfx/cora/gfx_report.h"
#include "gfx/cora/window.h"
#include "scene/anims/anim_list.h"
#include "scene/anims/ball_anim.h"
#include "scene/anims/golfer_anim.h"
#include "scene/hardware/hw_frame.h"
#include "scene/hardware/hw_objects.h"
#include "scene/software/sw_scene.h"
#include "scene/view.h"
#include "sys/archive/archive_mount.h"
#include "sys/jw/jw_file.h"
#include "sys/jw/jw_mem.h"

namespace render_hole {

bool TeePoint(int tee, float &x, float &y) {
  if (gHoleHeader == 0 || tee < 0 || tee > 3) return false;
  const auto *header = static_cast<const HoleHeader *>(JW_MemLockHandle(gHoleHeader));
  const int32_t cell = header ? header->tees[tee] : -1;
  JW_MemUnlockHandle(gHoleHeader);
  if (cell < 0 || gGridWidth <= 0 || cell >= gGridWidth * gGridDepth) return false;
  Vec3 p;
  CellToWorld(cell % gGridWidth, cell / gGridWidth, p);
  x = p.x, y = p.y;
  return true;
}

TeeGolfer::TeeGolfer() {
  float x = 0, y = 0;
  if (!TeePoint(0, x, y)) return;
  // The ball's images come with the in-game art.
  JW_FileSpec ui{};
  if (JW_GetAppFolderSpec(&ui) != 0) return;
  JW_AppendFolder(&ui, "|DATA|UI800");
  if (MountArchive(&ui, "ui.viv") != 0) return;
  mounted_ = true;
  GolferRoster = BuiltInGolferTable();
  InstallGolferAnimServices();
  InstallHardwareObjectDrawers();
  game_ = std::make_unique<GameModeBase>();
  gCurrentGame = game_.get();
  GolfPlayer *p = game_->playerGroup->players[0];
  if (!p) return;
  GolferRecord &r = p->record;
  r.flags |= kGolferInUse | kGolferSelected;
  r.club = 0;  // the driver
  r.position = {x, y, TerrainHeightAt(x, y)};
  // The ball teed up under the golfer's feet.
  r.ballAnim.ball.SetPosition({x, y, r.position.z + 0.05f});
  gCurrentPlayer = p;
  // Without its images the ball is simply not drawn.
  PrepareBallImages();
}

TeeGolfer::~TeeGolfer() {
  AnimListClear();
  if (game_ && gCurrentGame == game_.get()) gCurrentGame = nullptr;
  if (game_ && gCurrentPlayer == game_->playerGroup->players[0]) gCurrentPlayer = nullptr;
  game_.reset();
  FreeBallImages();
  if (mounted_) UnmountArchive();
}

bool DrawHoleView(uint32_t heading, Picture &out, Picture *depth, std::string &error, bool software) {
  float tx = 0, ty = 0;
  if (!TeePoint(0, tx, ty)) {
    error = "the hole has no first tee";
    return false;
  }
  const int32_t w = gScreenWidth, h = gScreenHeight;
  WINDOW *colour = WINDOW_make(w, h, 16, GFX_defaultblockflags());
  WINDOW *depthWindow = WINDOW_make(w, h, 16, GFX_defaultblockflags());
  if (!colour || !depthWindow) {
    if (colour) WINDOW_destroy(colour);
    if (depthWindow) WINDOW_destroy(depthWindow);
    error = "no memory for the picture";
    return false;
  }
  JW_GraphicsWorld page{};
  page.window = colour;
  page.depthWindow = depthWindow;
  page.bounds = gScreenRect;

  ViewProjection &view = gMainView;
  // The full-width view of field-of-view mode 0, walked at all four levels.
  view.SetViewport(gScreenRect, nullptr, 0, software ? 1u : 0u);
  view.SetHeading(heading);
  view.focusX = tx, view.focusY = ty;
  view.baseHeight = TerrainHeightAt(tx, ty);
  view.UpdateTransform();
  // The golfer at address on the tee (the first swing, options bit 2) and
  // the balls (bit 3), when one stands there.
  uint32_t options = 0;
  if (gCurrentPlayer) {
    gPrimaryView = &view;
    if (PrepareGolferAnim(&view, 0, 0, 0) == 0) options |= 4;
    options |= 8;
  }
  if (software)
    RenderSceneSoftware(&view, &page, &page, gScreenRect, 0, 0, options, 2);
  else
    RenderSceneHardware(&view, &page, &page, gScreenRect, 0, 0, options, 2);

  const auto copy = [&](const WINDOW *win, Picture &p) {
    p.width = w, p.height = h;
    p.pixels.resize(size_t(w) * h);
    for (int32_t y = 0; y < h; ++y)
      std::copy_n(reinterpret_cast<const uint16_t *>(win->pixels + size_t(y) * win->pitch), w,
                  p.pixels.begin() + ptrdiff_t(y) * w);
  };
  copy(colour, out);
  if (depth) copy(depthWindow, *depth);
  WINDOW_destroy(colour);
  WINDOW_destroy(depthWindow);
  return true;
}

}  // namespace render_hole
