/*
 * Sets up a short putt on the loaded hole, renders the scene from behind the ball, draws the
 * terrain grid over it and copies the result out as tightly packed 16-bit pixels. The golfer's
 * record, the aim point and the main view are globals that the launch and drawing code share, so
 * they are filled in before any drawing starts. They keep the putt's values after the call.
 */
#include "grid_view.h"

#include <algorithm>
#include <cmath>

#include "course/course_load.h"
#include "course/physics/ball_links.h"
#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "gfx/cora/gfx_report.h"
#include "gfx/cora/window.h"
#include "gfx/shapes/brush.h"
#include "hole_view.h"
#include "scene/anims/ball_anim.h"
#include "scene/hardware/hw_frame.h"
#include "scene/hole_render_data.h"
#include "scene/overlays/aim_path.h"
#include "scene/overlays/terrain_grid.h"
#include "scene/scene_course_link.h"
#include "scene/software/sw_scene.h"
#include "scene/view.h"

namespace render_hole {

namespace {

// The putt: this far short of the pin, on the line from the first tee.
constexpr float kPuttYards = 5.0f;

}  // namespace

bool DrawGridView(int32_t mode, Picture &out, std::string &error, bool software) {
  GolfPlayer *player = gCurrentPlayer;
  float tx = 0, ty = 0;
  if (!player || !gCurrentGame || !TeePoint(0, tx, ty)) {
    error = "the hole has no first tee or no golfer";
    return false;
  }
  // The pin the web is drawn round: the hole's first pin cell.
  Vec3 pin{};
  CellCenterPoint(static_cast<int32_t>(BankPinCell()), pin);
  const float dx = pin.x - tx, dy = pin.y - ty, length = std::hypot(dx, dy);
  // The extra yard keeps the ball on the pin's side of the tee and keeps the division below away
  // from a zero length.
  if (length < kPuttYards + 1.0f) {
    error = "the pin is too near the tee";
    return false;
  }
  const float ux = dx / length, uy = dy / length;
  // With the tee at (0, 0) and the pin at (30, 40), the length is 50, the direction (0.6, 0.8) and
  // the ball lands at (27, 36).
  Vec3 ball{pin.x - ux * kPuttYards, pin.y - uy * kPuttYards, 0.0f};
  ball.z = TerrainHeightAt(ball.x, ball.y);
  // The launch reads the putter from the game's golfer (the scene keeps
  // its own course link).
  InstallGameModeLinks();
  SetCourseLoadLink(&gSceneCourseLink);
  GolferRecord &r = player->record;
  r.position = ball;
  r.ballAnim.ball.SetPosition(ball);
  r.ballAnim.ball.surfaceType = static_cast<uint8_t>(TerrainSurfaceAt(ball.x, ball.y) >> 4);
  r.club = kPutterClub;
  r.flags |= kGolferSelected | kGolferPuttingArrow;
  pin.z = TerrainHeightAt(pin.x, pin.y);
  gShotAimPoint = pin;

  const int32_t w = gScreenWidth, h = gScreenHeight;
  WINDOW *colour = WINDOW_make(w, h, 16, GFX_defaultblockflags());
  WINDOW *depthWindow = WINDOW_make(w, h, 16, GFX_defaultblockflags());
  // Only a scratch shape made here is freed here; one that already existed stays with its owner,
  // on the failure path too.
  const bool ownScratch = gScratchShape8 == nullptr;
  if (ownScratch) BrushInitScratch();
  if (!colour || !depthWindow || !gScratchShape8) {
    if (colour) WINDOW_destroy(colour);
    if (depthWindow) WINDOW_destroy(depthWindow);
    if (ownScratch) BrushFreeScratch();
    error = "no memory for the picture";
    return false;
  }
  JW_GraphicsWorld page{};
  page.window = colour;
  page.depthWindow = depthWindow;
  page.bounds = gScreenRect;

  // Behind the ball, looking along the putt (a view looks along
  // -(sin H, cos H)).
  ViewProjection &view = gMainView;
  view.SetViewport(gScreenRect, nullptr, 0, software ? 1u : 0u);
  // A full turn is 65536 units, and the mask wraps negative angles. A putt along +y gives -32768,
  // which becomes 32768, half a turn, and so looks along +y.
  const double heading = std::atan2(-static_cast<double>(ux), -static_cast<double>(uy)) * 65536.0 / (2.0 * M_PI);
  view.SetHeading(static_cast<int64_t>(std::lround(heading)) & 0xFFFF);
  view.focusX = ball.x, view.focusY = ball.y;
  view.baseHeight = ball.z;
  view.UpdateTransform();
  gPrimaryView = &view;
  if (software)
    RenderSceneSoftware(&view, &page, &page, gScreenRect, 0, 0, 8, 2);
  else
    RenderSceneHardware(&view, &page, &page, gScreenRect, 0, 0, 8, 2);
  gAimPathPreview.updatePending = 1;
  TerrainGridOverlay(&view, &page, &page, mode, 0, gScreenRect, &pin, 0);

  out.width = w, out.height = h;
  out.pixels.resize(static_cast<size_t>(w) * h);
  // Rows are copied one at a time because the window's pitch is in bytes and may exceed the width
  // of the picture's rows.
  for (int32_t y = 0; y < h; ++y)
    std::copy_n(reinterpret_cast<const uint16_t *>(colour->pixels + static_cast<size_t>(y) * colour->pitch), w,
                out.pixels.begin() + static_cast<ptrdiff_t>(y) * w);
  WINDOW_destroy(colour);
  WINDOW_destroy(depthWindow);
  FreeAimPathBuffer();
  if (ownScratch) BrushFreeScratch();
  SetBallGameLink(nullptr);
  return true;
}

}  // namespace render_hole
