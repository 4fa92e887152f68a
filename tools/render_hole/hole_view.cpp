/*
 * Draws the bound hole as seen from its first tee and copies the result into tightly packed 16-bit
 * pictures. TeePoint turns a tee's grid cell into a world point, DrawTeeView aims the main view
 * there and runs the software or hardware scene, and CopyWindow reads the page out. DrawHoleView
 * does this with two temporary windows; DrawWaterFrames uses the three game pages and then steps
 * the water overlay over them. The parts meet in globals: a TeeGolfer built beforehand sets
 * gCurrentPlayer, which is what puts the golfer and balls in the picture.
 */
#include "hole_view.h"

#include <algorithm>
#include <cstring>

#include "course/holes/hole_files.h"
#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/flow/swing_anims.h"
#include "game/records/golfer_roster.h"
#include "gfx/cora/gfx_report.h"
#include "gfx/cora/window.h"
#include "gfx/drovak/drovak.h"
#include "scene/anims/anim_list.h"
#include "scene/anims/ball_anim.h"
#include "scene/anims/golfer_anim.h"
#include "scene/hardware/hw_frame.h"
#include "scene/hardware/hw_objects.h"
#include "scene/render_view.h"
#include "scene/scenery/water_overlay.h"
#include "scene/software/sw_scene.h"
#include "scene/view.h"
#include "sys/archive/archive_mount.h"
#include "sys/jw/jw_file.h"
#include "sys/jw/jw_mem.h"

namespace render_hole {

// Read at draw time, so it must be set before the call. Neither field changes a software picture:
// that path passes 1 to SetViewport anyway and returns before the clip and the repeat frame.
HoleViewWay gHoleViewWay;

bool TeePoint(int tee, float &x, float &y) {
  if (gHoleHeader == 0 || tee < 0 || tee > 3) return false;
  const auto *header = static_cast<const HoleHeader *>(JW_MemLockHandle(gHoleHeader));
  // A header that cannot be locked becomes cell -1, so the range test below rejects it together
  // with a tee that has no cell.
  const int32_t cell = header ? header->tees[tee] : -1;
  JW_MemUnlockHandle(gHoleHeader);
  if (cell < 0 || gGridWidth <= 0 || cell >= gGridWidth * gGridDepth) return false;
  Vec3 p;
  // Cells are numbered row by row: on a grid 100 wide, cell 1234 is column 34, row 12.
  CellToWorld(cell % gGridWidth, cell / gGridWidth, p);
  x = p.x, y = p.y;
  return true;
}

TeeGolfer::TeeGolfer() {
  float x = 0, y = 0;
  // Each early return leaves a half-built object the destructor can handle; gCurrentPlayer is then
  // not set here, and the hole can still be drawn without a golfer.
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
  // The globals are cleared only while they still point into this game, and before the reset,
  // because the comparison reads the player through game_.
  if (game_ && gCurrentGame == game_.get()) gCurrentGame = nullptr;
  if (game_ && gCurrentPlayer == game_->playerGroup->players[0]) gCurrentPlayer = nullptr;
  game_.reset();
  FreeBallImages();
  if (mounted_) UnmountArchive();
}

namespace {

// The view from the first tee at the heading into page (its window and
// depth window, the screen's size): the golfer at address, the ball teed.
void DrawTeeView(uint32_t heading, float tx, float ty, JW_GraphicsWorld &page, bool software) {
  ViewProjection &view = gMainView;
  // The full-width view of field-of-view mode 0, walked at all four levels.
  view.SetViewport(gScreenRect, nullptr, 0, software || gHoleViewWay.gameView ? 1u : 0u);
  view.SetHeading(heading);
  view.focusX = tx, view.focusY = ty;
  view.baseHeight = TerrainHeightAt(tx, ty);
  // Comes after the heading, focus and base height, which the transform is worked out from.
  view.UpdateTransform();
  // The golfer at address on the tee (the first swing, options bit 2) and
  // the balls (bit 3), when one stands there.
  uint32_t options = 0;
  if (gCurrentPlayer) {
    gPrimaryView = &view;
    // If the golfer's animation cannot be prepared, only the golfer is left out; the balls are
    // still asked for.
    if (PrepareGolferAnim(&view, 0, 0, 0) == 0) options |= 4;
    options |= 8;
  }
  if (software) {
    RenderSceneSoftware(&view, &page, &page, gScreenRect, 0, 0, options, 2);
    return;
  }
  // The entry table is shared by the whole program, so the clip entry is put back after the
  // frames.
  const auto clip = DROVAK.clip;
  if (gHoleViewWay.wholeKey) DROVAK.clip = nullptr;
  for (int frame = gHoleViewWay.gameView ? 2 : 1; frame > 0; --frame)
    RenderSceneHardware(&view, &page, &page, gScreenRect, 0, 0, options, 2);
  DROVAK.clip = clip;
}

void CopyWindow(const WINDOW *win, Picture &p) {
  const int32_t w = gScreenWidth, h = gScreenHeight;
  p.width = w, p.height = h;
  // Picture rows are packed, while window rows lie pitch bytes apart, so the copy goes row by row:
  // at 640 wide, 1280 bytes are taken from each row whatever the pitch.
  p.pixels.resize(size_t(w) * h);
  for (int32_t y = 0; y < h; ++y)
    std::copy_n(reinterpret_cast<const uint16_t *>(win->pixels + size_t(y) * win->pitch), w,
                p.pixels.begin() + ptrdiff_t(y) * w);
}

}  // namespace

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
    // Either window may have failed alone; the one that was made must still be freed.
    if (colour) WINDOW_destroy(colour);
    if (depthWindow) WINDOW_destroy(depthWindow);
    error = "no memory for the picture";
    return false;
  }
  JW_GraphicsWorld page{};
  page.window = colour;
  page.depthWindow = depthWindow;
  page.bounds = gScreenRect;
  DrawTeeView(heading, tx, ty, page, software);
  CopyWindow(colour, out);
  if (depth) CopyWindow(depthWindow, *depth);
  WINDOW_destroy(colour);
  WINDOW_destroy(depthWindow);
  return true;
}

bool DrawWaterFrames(uint32_t heading, WaterFrames &out, std::string &error, bool software, uint32_t (*now)(),
                     void (*advance)(uint32_t)) {
  float tx = 0, ty = 0;
  if (!TeePoint(0, tx, ty)) {
    error = "the hole has no first tee";
    return false;
  }
  // The three pages of the game: the view is drawn into the work page and
  // kept whole in the background page, which the water's steps read from.
  const int32_t w = gScreenWidth, h = gScreenHeight;
  bool made = true;
  for (int i = 0; i < 3; ++i) {
    gPageWorlds[i] = JW_GraphicsWorld{};
    gPageWorlds[i].window = WINDOW_make(w, h, 16, GFX_defaultblockflags());
    gPageWorlds[i].depthWindow = WINDOW_make(w, h, 16, GFX_defaultblockflags());
    gPageWorlds[i].bounds = gScreenRect;
    // The loop goes on after a failure, so all three pages hold either a window or null, which
    // release tests for.
    made = made && gPageWorlds[i].window && gPageWorlds[i].depthWindow;
  }
  const auto release = [] {
    for (auto &page : gPageWorlds) {
      if (page.window) WINDOW_destroy(page.window);
      if (page.depthWindow) WINDOW_destroy(page.depthWindow);
      page = JW_GraphicsWorld{};
    }
  };
  if (!made) {
    release();
    error = "no memory for the pages";
    return false;
  }
  gWorkPage = 0, gSparePage = 1, gBackgroundPage = 2;
  JW_GraphicsWorld &work = gPageWorlds[0], &background = gPageWorlds[2];
  DrawTeeView(heading, tx, ty, work, software);
  // Runs before the view is copied out, so out.view includes the mirrored water.
  if (!DrawWaterOverlay(work.window, work.depthWindow, 2)) {
    release();
    error = "no water in sight";
    return false;
  }
  CopyWindow(work.window, out.view);
  const JW_Rect &water = gWaterOverlayRects[0];
  out.left = water.left, out.top = water.top, out.right = water.right, out.bottom = water.bottom;
  const auto copyPage = [&](JW_GraphicsWorld &to, const JW_GraphicsWorld &from) {
    for (int32_t y = 0; y < h; ++y) {
      std::memcpy(to.window->pixels + size_t(y) * to.window->pitch,
                  from.window->pixels + size_t(y) * from.window->pitch, size_t(w) * 2);
      std::memcpy(to.depthWindow->pixels + size_t(y) * to.depthWindow->pitch,
                  from.depthWindow->pixels + size_t(y) * from.depthWindow->pitch, size_t(w) * 2);
    }
  };
  // The background must hold the finished view before StartWaterOverlay is handed that page.
  copyPage(background, work);
  gWaterOverlayRects[1] = gWaterOverlayRects[0];
  StartWaterOverlay(work.window, work.depthWindow, &background);
  const auto step = [&](std::vector<Picture> &frames) {
    for (int k = 0; k < 8; ++k) {
      // The clock moves before it is read, so the waves show 40 to 320 ms after the start and the
      // splash run carries on from 360 to 640 ms.
      advance(40);
      WaterOverlayFrame(now());
      frames.emplace_back();
      CopyWindow(work.window, frames.back());
    }
  };
  step(out.waves);
  // A ball comes down in the water, on the middle column of its rectangle.
  const int32_t x = (out.left + out.right) / 2;
  // The middle row stands if the column has no water; otherwise the scan takes the topmost water
  // row, with bottom itself excluded.
  int32_t y = (out.top + out.bottom) / 2;
  for (int32_t row = out.top; row < out.bottom; ++row)
    if (IsWaterDepth(reinterpret_cast<const uint16_t *>(work.depthWindow->pixels + size_t(row) * work.depthWindow->pitch)[x])) {
      y = row;
      break;
    }
  StartWaterOverlaySplash(x, y);
  step(out.splash);
  // The overlay was started on these pages' windows, so it is released before they are destroyed.
  ReleaseWaterOverlay();
  release();
  return true;
}

}  // namespace render_hole
