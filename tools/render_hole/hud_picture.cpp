#include "hud_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>

#include "app/display_setup.h"
#include "app/program_links.h"
#include "app/wiring/info_services.h"
#include "app/winmain.h"
#include "frontend/camera/camera_dialog.h"
#include "frontend/camera/rotate_view_dialog.h"
#include "hud/calibration/calibration_panels.h"
#include "ui/controls/tree_list_box.h"
#include "ui/dialog.h"
#include "course/course_graphics.h"
#include "course/course_load.h"
#include "course/holes/hole_files.h"
#include "course/physics/ball_links.h"
#include "course/physics/wind.h"
#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/records/golfer_roster.h"
#include "game/flow/player_group.h"
#include "game/flow/shot_sequence.h"
#include "game/game_course_link.h"
#include "gfx/cora/blit.h"
#include "gfx/cora/display.h"
#include "gfx/cora/window.h"
#include "gfx/drovak/drovak_driver.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/jw_graphics.h"
#include "gfx/shapes/brush.h"
#include "hud/game_screen.h"
#include "hud/game_view.h"
#include "hud/green/green_reader.h"
#include "hud/hud_bar.h"
#include "hud/map/hole_map.h"
#include "hud/map/hole_map_image.h"
#include "hud/icon_bar.h"
#include "hud/settings_menu.h"
#include "hud/setup/club_selector.h"
#include "hud/setup/shot_bar.h"
#include "hud/setup/spin_selector.h"
#include "hud/shot/after_shot.h"
#include "hud/shot/aim_target.h"
#include "hud/shot/replay_bar.h"
#include "hud/shot/replay_buffer.h"
#include "hud/shot/shot_banners.h"
#include "hud/shot/shot_meter.h"
#include "hud/shot/swing_meter.h"
#include "hud/wind_panel.h"
#include "platform/platform.h"
#include "platform/winmsg.h"
#include "sys/golf_prefs.h"
#include "scene/anims/ball_anim.h"
#include "scene/hardware/hw_backend.h"
#include "scene/hardware/hw_frame.h"
#include "scene/hardware/hw_prims.h"
#include "scene/hole_render_data.h"
#include "scene/render_view.h"
#include "scene/scene_course_link.h"
#include "scene/sky.h"
#include "scene/texture_manager.h"
#include "scene/view.h"
#include "sys/appstate.h"
#include "sys/jw/jw_mem.h"
#include "sys/util/util.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"

namespace render_hole {

bool gInfoPanels = false;
bool gHoleMapShown = false;
HudPicture *gHoleMapTexture = nullptr;
std::vector<HudPicture> *gDialogFrames = nullptr;


namespace {

// The eye's distance behind the ball, yards: close, so that the ball shows
// a few pixels wide.
constexpr float kEyeBehindBall = 4.0f;

// The hole as the game draws it: the scene rendered by the renderer module
// into the drawing page and its depth image, the player's ball on the tee
// over it, and the whole frame made the background every erase copies from.
bool RenderHole(GolfPlayer &player, std::string &error) {
  JW_GraphicsWorld *page = &gPageWorlds[gWorkPage];
  if (!page->window || !page->depthWindow) {
    error = "the drawing page has no depth image";
    return false;
  }
  const uint8_t flags = 0;
  const int32_t viewMode = 0;
  const uint32_t options = 0;
  RenderView(&gMainView, page, page, &gScreenRect, &flags, &viewMode, &options, 1);
  if (PrepareBallImages() != 0) {
    error = "the ball's images could not be loaded";
    return false;
  }
  BallAnim &ball = player.record.ballAnim;
  ball.view = &gMainView;
  // Nothing stands between the eye and the teed ball: it is drawn without
  // the depth test (the 2-D ball's depth words and the module's depth image
  // do not yet agree on the ground the ball rests on).
  JW_GraphicsWorld flat = *page;
  flat.depthWindow = nullptr;
  ball.DrawInMainView(nullptr, &flat);
  JW_CopyWorldRect(&gPageWorlds[gBackgroundPage], &gScreenRect, page, &gScreenRect);
  return true;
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

// What the display shows: a banner lives there alone, never on the page.
void CaptureDisplay(HudPicture &out) {
  out.width = gScreenWidth;
  out.height = gScreenHeight;
  out.pixels.assign(static_cast<size_t>(out.width) * out.height, 0);
  DROVAK.window(DROVAK_WINDOW_DISPLAY);
  DROVAK.readrect(0, 0, out.width, out.height, out.pixels.data());
  DROVAK.window(DROVAK_WINDOW_NONE);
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

// A new 3-D frame of the main view with the ball where it is, presented
// under the HUD.
bool ShowShotFrame(GolfPlayer &player, std::string &error) {
  GameView *view = gCurrentGame ? gCurrentGame->gameView : nullptr;
  if (!view) return false;
  // The aim of the last frame is not carried into the new one: a shot's
  // frames show none and a new aim is placed after it.
  if (AimTarget *aim = gAimTargetControl) aim->shown = aim->drawn = 0;
  view->RestoreSavedPage();
  if (!RenderHole(player, error)) return false;
  // As after a shot: the bar drawn whole over the new frame, to be baked
  // into its background; the screen entered again presents the frame and
  // draws its controls.
  RestoreHudAfterShot();
  gGameScreen->DrawAll(0);
  EnterGameScreen();
  JW_UpdateScreen();
  return true;
}

// The same, taken.
bool PresentShotFrame(GolfPlayer &player, std::vector<HudPicture> &frames, std::string &error) {
  if (!ShowShotFrame(player, error)) return false;
  frames.emplace_back();
  Capture(frames.back());
  return true;
}

// The player's ball at a point and the view from `back` yards behind it,
// facing another point, shown under the HUD.
bool ShowViewFrom(GolfPlayer &player, const Vec3 &from, const Vec3 &toward, float back, std::string &error) {
  BallState &ball = player.record.ballAnim.ball;
  ball.SetPosition(from);
  ball.UpdatePhase();
  const float dx = toward.x - from.x, dy = toward.y - from.y, length = std::max(std::hypot(dx, dy), 1.0f);
  gMainView.PlaceEye(from.x - back * dx / length, from.y - back * dy / length, from.z);
  gMainView.FaceToward(toward);
  return ShowShotFrame(player, error);
}

// The player's ball at a point with the club for the pin, and the aim
// target's shot begun toward the pin and shown.
void AimFrom(GolfPlayer *player, const Vec3 &at, const Vec3 &pin, int32_t club, bool infoBox) {
  AimTarget *aim = gAimTargetControl;
  if (!aim) return;
  BallState &ball = player->record.ballAnim.ball;
  ball.SetPosition(at);
  ball.UpdatePhase();
  player->record.position = at;
  player->record.club = static_cast<uint8_t>(club);
  player->keepShotSetup = 1;
  player->PlaceAimTarget(pin);
  if (infoBox) aim->redrawAt = gFrameTick + 1000;
  aim->Reset(0, 0, 0, 0);
  JW_UpdateScreen();
}

// The stroke the swing launched, flown through the ball physics into the
// replay buffer as the player's shot records it: the ball climbing, as
// high as the tee's view shows it, then at rest seen from behind
// it toward the pin. The tool plays the flight back by these two frames.
bool FlyTheShot(GolfPlayer &player, const Vec3 &pin, std::vector<HudPicture> &frames, std::string &error) {
  BallAnim &anim = player.record.ballAnim;
  BallState flight = anim.ball;
  flight.CopyContacts(anim.ball);
  if (ReplayBeginRecording(0) != 0) {
    error = "no memory for the replay";
    return false;
  }
  ReplayRecordBallFlight(flight, 0.025f);
  const int32_t count = ReplayGetCount();
  // The top of the flight: its highest record (the ground may lie below 0).
  int32_t apex = 0;
  for (int32_t k = 1; k < count; ++k)
    if (ReplayGetRecord(k).position.z > ReplayGetRecord(apex).position.z) apex = k;
  if (count < 2 || apex <= 0 || apex >= count - 1) {
    ReplayStopRecording(true);
    error = "the swing launched no flight";
    return false;
  }
  // The climbing ball as high as the tee's view still shows it.
  int32_t shown = 1;
  for (int32_t k = 1; k <= apex; ++k) {
    ViewPointF at{};
    gMainView.WorldToScreenF(ReplayGetRecord(k).position, at);
    if (at.y >= 40.0f && at.y < static_cast<float>(gScreenHeight) * 0.75f) shown = k;
  }
  const ReplayRecord &top = ReplayGetRecord(shown);
  anim.ball.SetPosition(top.position);
  anim.ball.CopyShotRecord(top.state);
  bool ok = PresentShotFrame(player, frames, error);
  const ReplayRecord &last = ReplayGetRecord(count - 1);
  anim.ball.SetPosition(last.position);
  anim.ball.CopyShotRecord(last.state);
  ReplayStopRecording(true);
  const Vec3 rest = anim.ball.position;
  if (ok && std::hypot(pin.x - rest.x, pin.y - rest.y) > 0.5f) {
    // The view's focus on the ball, turned to the pin.
    gMainView.SetHeading(static_cast<uint32_t>(HeadingBetween(rest, pin)));
    gMainView.focusX = rest.x, gMainView.focusY = rest.y;
    gMainView.baseHeight = TerrainHeightAt(rest.x, rest.y);
    gMainView.UpdateTransform();
  }
  // The golfer walks to his ball and stands there for the next stroke, as
  // the next turn places him.
  if (ok && gInfoPanels && gGolferInset && GameParts().updateGolferInset) {
    player.record.position = rest;
    GameParts().updateGolferInset(gGolferInset);
  }
  return ok && PresentShotFrame(player, frames, error);
}

bool RunScriptedSwing(const SwingStops &stops, const Vec3 &pin, std::vector<HudPicture> &frames,
                      std::string &error) {
  SwingMeter *meter = gSwingMeter;
  GolfPlayer *player = gCurrentPlayer;
  if (!meter || !gHudBar || !player) {
    error = "the in-game screen has no swing meter";
    return false;
  }
  gRun = SwingRun{};
  gRun.stops = stops;
  gRun.thread = std::this_thread::get_id();
  gRun.frames = &frames;
  const PlatTestClock clock{SwingClock, [](uint32_t ms) { gRun.now += ms; }};
  PLAT_SetTestClock(&clock);
  gGolfState = kGolfTurnBegin;
  // The start is a right press on the dial, through the screen as a click
  // comes: a practice swing, so that nothing here plays the stroke back
  // through the cameras; the shot computation still launches the ball,
  // which is flown below. The stops are left presses.
  PLAT_SetAsyncKeyState(VK_RBUTTON, true);
  gHudBar->OnMouseDown(meter->centreX, meter->centreY, 1);
  PLAT_SetAsyncKeyState(VK_RBUTTON, false);
  PLAT_SetTestClock(nullptr);
  frames.emplace_back();
  Capture(frames.back());
  if (frames.size() != 2) {
    error = "the swing did not reach both marks";
    return false;
  }
  return FlyTheShot(*player, pin, frames, error);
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

// The shot setup by a person: a click on the shorter-club arrow, the
// shot-type list open on row 5 (then chosen), and the draw button held on
// the test clock until the side spin reaches the club's limit; a page each.
struct SpinHold {
  uint32_t now = 5000;
  uint32_t until = 0;
  float release = 50.0f;
  std::thread::id thread;
} gSpinHold;

uint32_t SpinHoldClock() {
  SpinHold &h = gSpinHold;
  if (std::this_thread::get_id() != h.thread) return h.now;
  ++h.now;
  if (gPowerMeter.sideSpinSetting >= h.release || h.now >= h.until) PLAT_SetAsyncKeyState(VK_LBUTTON, false);
  return h.now;
}

bool ShowShotSetupFrames(GolfPlayer &player, std::vector<HudPicture> &frames, std::string &error) {
  ClubSelector *shorter = nullptr;
  if (gShotBar)
    for (ClubSelector *piece : gShotBar->pieces)
      if (piece && piece->kind == kShorterArrow) shorter = piece;
  SpinSelector *draw = gSwingMeter ? dynamic_cast<SpinSelector *>(gSwingMeter->spinButtons[kSpinDraw - 1]) : nullptr;
  if (!gHudBar || !shorter || !draw || !gShotTypeList) {
    error = "the in-game screen has no shot bar or spin buttons";
    return false;
  }
  const int club = player.record.club;
  const int32_t x = (shorter->rect_.left + shorter->rect_.right) / 2, y = (shorter->rect_.top + shorter->rect_.bottom) / 2;
  gHudBar->OnMouseDown(x, y, 0);
  gHudBar->OnMouseUp(x, y, 0);
  if (player.record.club == club) {
    error = "the shorter-club arrow did not step the club";
    return false;
  }
  JW_UpdateScreen();
  frames.emplace_back();
  Capture(frames.back());

  OpenShotTypeList();
  TreeListItem *row = gShotTypeList->FindItem(5);
  if (!ShotTypeListShown() || !row) {
    error = "the shot-type list did not open";
    return false;
  }
  row->Select();
  gShotTypeList->Draw(0);
  JW_UpdateScreen();
  frames.emplace_back();
  Capture(frames.back());
  OnShotTypeChosen(row);
  JW_UpdateScreen();

  // The draw button, pressed on an opaque pixel of its art.
  draw->DrawArt();
  int32_t px = -1, py = -1;
  for (int32_t yy = draw->rect_.top; yy < draw->rect_.bottom && px < 0; ++yy)
    for (int32_t xx = draw->rect_.left; xx < draw->rect_.right && px < 0; ++xx)
      if (draw->PointInside(xx, yy)) px = xx, py = yy;
  if (px < 0 || !draw->CanSpin()) {
    error = "the draw button cannot be pressed";
    return false;
  }
  gSpinHold = SpinHold{};
  gSpinHold.thread = std::this_thread::get_id();
  gSpinHold.until = gSpinHold.now + 60000;
  gSpinHold.release = std::min(50.0f, SpinLimitsFor(player.record.club, static_cast<int>(player.record.shotType)).sideHigh);
  const PlatTestClock clock{SpinHoldClock, [](uint32_t ms) { gSpinHold.now += ms; }};
  PLAT_SetTestClock(&clock);
  gFrameTick = gSpinHold.now;
  draw->SetFocus(1);
  PLAT_SetAsyncKeyState(VK_LBUTTON, true);
  const int32_t taken = draw->OnMouseDown(px, py, 0);
  PLAT_SetAsyncKeyState(VK_LBUTTON, false);
  PLAT_SetTestClock(nullptr);
  draw->SetFocus(0);
  if (taken != 1 || gPowerMeter.sideSpinSetting < gSpinHold.release) {
    error = "the draw button did not reach the side limit";
    return false;
  }
  JW_UpdateScreen();
  frames.emplace_back();
  Capture(frames.back());
  return true;
}

// The ball at rest: the after-shot handling opens its menu (the person
// chooses; no banners in this picture).
bool ShowAfterShotMenu(GolfPlayer &player, HudPicture &frame, std::string &error) {
  if (!gReplayBar) {
    error = "the in-game screen has no after-shot menu";
    return false;
  }
  gCurrentGame->SetFastPlay(false);
  const AfterShotSeams kept = gAfterShotSeams;
  gAfterShotSeams.waitForClick = nullptr;
  gAfterShotSeams.writeBanners = nullptr;
  gShotRestPoint = player.record.ballAnim.ball.position;
  player.dropReference = player.record.position;
  OnShotFinished();
  gAfterShotSeams = kept;
  if (gCurrentScreen != gReplayBar || !TheReplayBar()->MainShown()) {
    error = "the after-shot menu did not open";
    return false;
  }
  Capture(frame);
  return true;
}

// The result banners over the hole, one frame each, the menu put away: a
// lie, a shot's length, a score name and a skins win long enough for two
// lines.
void ShowBannerFrames(std::vector<HudPicture> &frames) {
  if (ReplayBar *bar = TheReplayBar()) bar->HideLists();
  char length[kBannerTextSize], skins[kBannerTextSize];
  FormatShotLength(length, sizeof length, 0, "64 yds");
  FormatSkinsBanner(skins, sizeof skins, false, "Margaret Whitfield-Lowe", 3);
  const char *texts[] = {gWaterHazardStr, length, ScoreBannerText(-1, -1, 4), skins};
  for (const char *text : texts) {
    JW_CopyWorldRect(&gPageWorlds[gWorkPage], &gScreenRect, &gPageWorlds[gBackgroundPage], &gScreenRect);
    JW_AddDirtyRect(&gScreenRect);
    ShowShotBanner(text);
    frames.emplace_back();
    CaptureDisplay(frames.back());
  }
}

// The putt `feet` from the pin with the green reader up; then its keys.
bool ShowGreenReader(GolfPlayer &player, const Vec3 &tee, const GreenReaderPage &green, HudPicture &out,
                     std::string &error) {
  // The pin the flag stands at (the hole's first) is the one the game plays to.
  gCurrentGame->courseSelection.pinSet = 0;
  Vec3 pin{};
  gCurrentGame->GetPinPosition(&pin);
  pin.z = TerrainHeightAt(pin.x, pin.y);
  const float length = std::max(std::hypot(pin.x - tee.x, pin.y - tee.y), 1.0f), yards = green.feet / 3.0f;
  Vec3 at{pin.x - yards * (pin.x - tee.x) / length, pin.y - yards * (pin.y - tee.y) / length, 0.0f};
  at.z = TerrainHeightAt(at.x, at.y);
  if (!ShowViewFrom(player, at, pin, 4.0f, error)) return false;
  AimFrom(&player, at, pin, kPutterClub, false);
  GreenReader *reader = TheGreenReader();
  if (!reader) {
    error = "the green reader is not on the screen";
    return false;
  }
  reader->Draw(0);
  JW_UpdateScreen();
  Capture(out);
  if (!green.keysFrame) return true;
  gHudInputEnabled = 1;
  for (uint32_t key : {'R', 'L', 'H'}) reader->OnKeyDown(key);
  JW_UpdateScreen();
  Capture(*green.keysFrame);
  return true;
}

// The map as the hardware renderer's one texture (built anew at its 256 x
// 256 limits) drawn over the renderer's own picture of the hole, as the
// full-screen camera shows it, and that picture read back.
bool ShowMapTexture(HudPicture &frame, std::string &error) {
  gHoleMapImage.SetHardwareMode(1);
  if (!gHoleMapImage.texture || gHoleMapImage.surfaceWidth != 256 || gHoleMapImage.surfaceHeight != 256) {
    gHoleMapImage.SetHardwareMode(0);
    error = "the hole map made no 256 x 256 texture (" + std::to_string(gHoleMapImage.surfaceWidth) + " x " + std::to_string(gHoleMapImage.surfaceHeight) + (gHoleMapImage.texture ? ", a texture)" : ", no texture)");
    return false;
  }
  gHoleMapImage.Draw(0);
  JW_GraphicsWorld *page = &gPageWorlds[gWorkPage];
  DROVAK.window(DROVAK_WINDOW_HIDDEN);
  DROVAK.flushwindow();
  DROVAK.sync(0);
  ReadScreenRect(gScreenRect, page->window->pitch / 2, page->window->height,
                 reinterpret_cast<uint16_t *>(page->window->pixels), 0);
  WINDOW_unset();
  Capture(frame);
  gHoleMapImage.SetHardwareMode(0);
  return true;
}

// The settings menu opened by its key and one of its entries chosen with
// Enter, as a player does from the keyboard.
bool ChooseMenuEntry(int32_t entry) {
  if (!gSettingsMenu || !gCurrentScreen) return false;
  gCurrentScreen->OnKeyDown('I');
  if (!gSettingsMenu->IsOpen()) return false;
  TreeListItem *item = gSettingsMenu->list->FindItemByData(entry);
  if (!item) return false;
  item->Select();
  gCurrentScreen->OnKeyDown(kUiKeyEnter);
  return !gSettingsMenu->IsOpen();
}

// A modal dialog's first idle turn takes the page (the dialog drawn with its
// preview) and presses its Cancel; a dialog that runs on ends as Cancel too.
struct DialogTake {
  std::vector<HudPicture> *frames = nullptr;
  bool taken = false;
} gDialogTake;

int TakeDialogThenCancel() {
  GenericControl *cancel = nullptr;
  if (auto *camera = dynamic_cast<CameraDialog *>(gCurrentScreen))
    cancel = static_cast<GenericControl *>(camera->controls[0]);
  else if (auto *rotate = dynamic_cast<RotateViewDialog *>(gCurrentScreen))
    cancel = static_cast<GenericControl *>(rotate->controls[0]);
  if (!cancel) return 0;
  if (!gDialogTake.taken) {
    gDialogTake.taken = true;
    JW_UpdateScreen();
    gDialogTake.frames->emplace_back();
    Capture(gDialogTake.frames->back());
  }
  cancel->Fire();
  return 0;
}

// The view and swing dialogs of the settings menu over the hole, a frame
// each, each closed again: the mouse swing's speed panel and its help (from
// the menu), the camera position dialog (from the menu) and the view
// rotation dialog.
bool ShowViewDialogFrames(std::vector<HudPicture> &frames, std::string &error) {
  if (!ChooseMenuEntry(kEntryMouseCalibration) || !gAnalogCalibrationScreen || !IsCalibrationActive()) {
    error = "the settings menu did not open the speed panel";
    return false;
  }
  JW_UpdateScreen();
  frames.emplace_back();
  Capture(frames.back());
  if (gAnalogCalibrationScreen->cancel) gAnalogCalibrationScreen->cancel->Fire();
  if (!ChooseMenuEntry(kEntrySwingSetting) || !IsCalibrationActive()) {
    error = "the settings menu did not open the swing help";
    return false;
  }
  JW_UpdateScreen();
  frames.emplace_back();
  Capture(frames.back());
  gCurrentScreen->OnKeyDown(kUiKeyEnter);
  if (IsCalibrationActive()) {
    error = "the swing help did not close";
    return false;
  }
  gDialogTake = DialogTake{};
  gDialogTake.frames = &frames;
  SetModalIdleStep(TakeDialogThenCancel);
  const bool camera = ChooseMenuEntry(kEntryCamera) && gDialogTake.taken;
  gDialogTake.taken = false;
  if (camera) RunRotateViewDialog(0);
  SetModalIdleStep(nullptr);
  if (!camera || frames.size() != 4) {
    error = camera ? "the rotation dialog was not shown" : "the settings menu did not open the camera dialog";
    return false;
  }
  return true;
}

}  // namespace

bool DrawHudPicture(int32_t course, int32_t mode, HudPicture &out, std::string &error, const SwingStops *stops,
                    std::vector<HudPicture> *swingFrames, std::vector<HudPicture> *aimFrames,
                    HudPicture *menuFrame, HudPicture *afterShotFrame, std::vector<HudPicture> *bannerFrames,
                    std::vector<HudPicture> *shotSetupFrames, const GreenReaderPage *green) {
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
  BrushInitScratch();
  SetLanguage(1);
  InstallGameModeLinks();
  // The scene on the renderer module with 16-bit textures, as the hardware
  // renderer kinds draw it; the loader prepares the hole's textures.
  gHardware3DMode = 1;
  gDisplayKind = 4;
  // The map's texture is one of the 256 x 256 5-6-5 set, which the
  // highest terrain detail asks the renderer for.
  if (gHoleMapTexture) gGraphicsPrefs.terrainDetail = 2;
  SetRendererTextureOptions(4);
  AllocateTextureMemory(0);
  static GameCourseLinkOver<SceneCourseLink> courseLink;
  SetCourseLoadLink(&courseLink);
  if (LoadCourseFiles(course, 1, false) != 0) {
    error = "the course could not be loaded (see loadlog.txt)";
    return false;
  }
  if (const int16_t bound = LockHoleRenderData(); bound != 0) {
    error = "the hole's render data could not be bound (" + std::to_string(bound) + ")";
    return false;
  }
  InitRendererWorkImages();
  SetDefaultRenderStates();
  AllocateTextureMemory(0);  // the hole start's: terrain textures and packed object images
  InstallSkyOperations();
  if (AllocSceneBuffers() != 0) {
    error = "no memory for the scene";
    return false;
  }
  Vec3 pin{}, tee{};
  const auto *header = static_cast<const HoleHeader *>(JW_MemLockHandle(gHoleHeader));
  CellCenterPoint(header->pins[0], pin);
  CellCenterPoint(header->tees[0], tee);
  // The panels read the hole's pin and the course's card as a round does.
  if (gInfoPanels) {
    for (int k = 0; k < 4; ++k) gHolePinCells[k] = header->pins[k];
    CourseLoadContext context{};
    context.tolerateMissingFile = 1;
    LoadScorecardFile(&gCourseFolderSpec, &context);
  }
  JW_MemUnlockHandle(gHoleHeader);
  // The ball sits on the ground of the tee.
  tee.z = TerrainHeightAt(tee.x, tee.y);

  // One person playing stroke play, on the tee, with a breeze.
  auto *game = new GameModeBase;
  gCurrentGame = game;
  game->PrepareGame();  // the sprites' scaling room
  GolfPlayer *player = game->playerGroup->GetPlayer(0);
  player->record.flags |= kGolferInUse | kGolferSelected | kGolferRoster;
  if (gInfoPanels) {
    // The panels name the golfer and show him at the ball: the first of
    // the built-in golfers, with his swing pictures.
    GolferRoster = BuiltInGolferTable();
    player->record.golferIndex = 0;
    StrCopyBounded(player->record.name, sizeof player->record.name, GolferRoster.displayNames[0]);  // cut to the record
  }
  player->record.windSetting = 1;
  player->record.clubBag = 0x1FFFFF;  // every club, 0-20
  player->record.position = tee;
  SetCurrentPlayer(player);
  game->gameActive = 1;
  SetupWindForRound();
  // The ball teed up, the club chosen for the pin.
  player->PlaceBallAt(std::hypot(pin.x - tee.x, pin.y - tee.y), pin);

  const uint32_t keepAngle = 0;
  gMainView.SetViewport(gScreenRect, &keepAngle, 0, 1);
  const float dx = pin.x - tee.x, dy = pin.y - tee.y, length = std::hypot(dx, dy);
  gMainView.PlaceEye(tee.x - kEyeBehindBall * dx / length, tee.y - kEyeBehindBall * dy / length, tee.z);
  gMainView.FaceToward(pin);

  InstallHudParts();
  InstallShotSetup();
  if (green) {
    InstallGreenReader();
    player->record.greenReader = 1;
  }
  if (gInfoPanels) InstallInfoPanels();
  if (gDialogFrames) {
    // A mouse-swing golfer: the menu's view and swing dialogs.
    InstallViewDialogs();
    player->record.swingType = kMouseSwingType;
  }
  if (gHoleMapShown) {
    InstallHoleMap();
    gGolfPrefs.SetFlagBit10(1);
    // A second golfer whose ball lies 60 % of the way to the pin.
    GolfPlayer *other = game->playerGroup->GetPlayer(1);
    if (other) {
      other->record.flags |= kGolferInUse | kGolferRoster;
      Vec3 p{tee.x + 0.6f * (pin.x - tee.x), tee.y + 0.6f * (pin.y - tee.y), 0.0f};
      p.z = TerrainHeightAt(p.x, p.y);
      other->record.position = other->record.ballAnim.ball.position = p;
    }
  }
  EnterGameScreen();
  // The flow places the player's figure as the turn starts.
  if (gInfoPanels && gGolferInset && GameParts().updateGolferInset) GameParts().updateGolferInset(gGolferInset);
  bool ok = gGameScreen != nullptr;
  if (!ok) {
    error = "the in-game screen could not be built";
  } else if (!RenderHole(*player, error)) {
    ok = false;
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
  // The tee shot's default aim: the arrow and the ribbon of its flight.
  pin.z = TerrainHeightAt(pin.x, pin.y);
  if (ok) AimFrom(player, tee, pin, 0, false);
  if (ok && gHoleMapShown && gHoleMap) {
    // The software scene's map (its limits, drawn into the page) over the
    // picture, with the other golfer's ball and the aim line.
    gHardware3DMode = 0;
    gHoleMapImage.FreeImage();
    gHoleMapImage.BuildCurrent();
    gHardware3DMode = 1;
    gHoleMap->Draw(0);
  }
  if (ok) Capture(out);
  if (ok && gHoleMapShown && gHoleMapTexture) ok = ShowMapTexture(*gHoleMapTexture, error);
  if (ok && gDialogFrames) ok = ShowViewDialogFrames(*gDialogFrames, error);
  if (ok && green) ok = ShowGreenReader(*player, tee, *green, out, error);
  if (ok && menuFrame && !OpenMenuByIcon(*menuFrame)) {
    ok = false;
    error = "the settings icon did not open the menu";
  }
  if (ok && shotSetupFrames) {
    ok = ShowShotSetupFrames(*player, *shotSetupFrames, error);
    // The tee shot's own set-up again for what follows.
    gPowerMeter.SetSideSpin(0.0f, -50.0f, 50.0f);
    player->record.SetShotType(1);
    if (ok) AimFrom(player, tee, pin, 0, false);
  }
  if (ok && aimFrames) {
    // A putt from the green, 6 yards short of the pin.
    const float length = std::max(std::hypot(pin.x - tee.x, pin.y - tee.y), 1.0f);
    Vec3 green{pin.x - 6.0f * (pin.x - tee.x) / length, pin.y - 6.0f * (pin.y - tee.y) / length, 0.0f};
    green.z = TerrainHeightAt(green.x, green.y);
    player->record.powerGuide = 0;
    ok = ShowViewFrom(*player, green, pin, 4.0f, error);
    if (ok) AimFrom(player, green, pin, 20, false);
    aimFrames->emplace_back();
    Capture(aimFrames->back());
    // The tee shot again, its information box shown.
    if (ok) ok = ShowViewFrom(*player, tee, pin, 12.0f, error);
    if (ok) AimFrom(player, tee, pin, 0, true);
    aimFrames->emplace_back();
    Capture(aimFrames->back());
    // Back to the tee's view for the swing.
    if (ok) ok = ShowViewFrom(*player, tee, pin, kEyeBehindBall, error);
    if (ok) AimFrom(player, tee, pin, 0, false);
  }
  if (ok && stops && swingFrames) ok = RunScriptedSwing(*stops, pin, *swingFrames, error);
  if (ok && stops && swingFrames && afterShotFrame) ok = ShowAfterShotMenu(*player, *afterShotFrame, error);
  if (ok && stops && swingFrames && afterShotFrame && bannerFrames) ShowBannerFrames(*bannerFrames);
  TearDownGameScreen();
  gHoleMapImage.FreeAll();
  FreeBallImages();
  SetCurrentPlayer(nullptr);
  gCurrentGame = nullptr;
  delete game;
  FreeSceneBuffers();
  CourseLink().UnlockHoleRenderData();
  CourseLink().ReleaseHoleTextures();
  TextureManagerRelease();
  SetCourseLoadLink(nullptr);
  FreeWind();
  BrushFreeScratch();
  FreeFontSet();
  FreeAllStrings();
  return ok;
}

}  // namespace render_hole
