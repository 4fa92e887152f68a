// The computer golfer's advice on screen (see plan_status_display.h), and
// ComputerGolfer::DrawStatus, which turns the view toward the plan first.
#include "game/computer/plan_status_display.h"

#include <algorithm>
#include <cmath>

#include "course/physics/ball_state.h"
#include "course/physics/wind.h"
#include "course/terrain.h"
#include "game/computer/computer_golfer.h"
#include "game/computer/computer_golfer_util.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/shot_sequence.h"
#include "game/flow/swing_anims.h"
#include "gfx/cora/gfx_math.h"
#include "gfx/cora/window.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/cursor.h"
#include "gfx/jw/jw_graphics.h"
#include "hud/shot/shot_meter.h"
#include "platform/platform.h"
#include "scene/view.h"
#include "scene/view_angle.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"
#include "sys/golf_prefs.h"
#include "sys/jw/jw_error.h"
#include "ui/game_text.h"
#include "ui/generic_control.h"

using namespace plan_util;

PlanStatusDisplay *gPlanStatus = nullptr;
PlanStatusServices gPlanStatusServices;
PlanStatusCalls gPlanStatusCalls;

namespace {

constexpr const char *kStatusFontByMode[5] = {"aurora11.ffn", "aurora14.ffn", "aurora18.ffn", "aurora24.ffn",
                                              "aurora30.ffn"};
constexpr uint32_t kStatusTextColour = 0xFFFFFC17;  // -1001
constexpr uint32_t kStatusShadowColour = 0xFF9E9E9E;
// Each stage holds still for 500 ms, then moves for 750 ms, so a full stage takes 1250 ms from
// stepStart.
constexpr int32_t kStillMs = 500;
constexpr float kMotionMs = 750.0f;

// Held to 0-4 so that it can index the five-entry font table whatever the display mode index says.
int32_t Mode() { return std::clamp<int32_t>(gDisplayModeIndex, 0, 4); }
JW_GraphicsWorld *Page() { return &gPageWorlds[gWorkPage]; }

// The call is counted and its arguments kept even when no service is installed; the service runs
// last.
void ResetAimTarget(int arg, int redraw, int keepAim, int refresh) {
  PlanStatusCalls &c = gPlanStatusCalls;
  ++c.aimResets;
  c.lastAimReset[0] = arg;
  c.lastAimReset[1] = redraw;
  c.lastAimReset[2] = keepAim;
  c.lastAimReset[3] = refresh;
  if (gPlanStatusServices.resetAimTarget) gPlanStatusServices.resetAimTarget(arg, redraw, keepAim, refresh);
}

// Entries count from 1 while the table counts from 0. A number outside 1-9 gives null, which
// ShowMessage takes as a request for the last line again.
const char *Entry(int32_t entry) {
  return entry >= 1 && entry <= 9 ? gAIDisplayString[entry - 1] : nullptr;
}

Vec3 Lerp(const Vec3 &a, const Vec3 &b, float t) {
  const float u = 1.0f - t;
  return Vec3{u * a.x + t * b.x, u * a.y + t * b.y, u * a.z + t * b.z};
}

// The rectangle clipped to the page's window; false when nothing is left.
bool OnPage(const WINDOW *page, const JW_Rect &r) {
  // A yes-or-no test: the rectangle must lie wholly on the page and be non-empty. The window
  // copies copy its full width and height, so a rectangle partly outside must fail here.
  return page && page->pixels && r.left >= 0 && r.top >= 0 && r.right <= page->width && r.bottom <= page->height &&
         r.right > r.left && r.bottom > r.top;
}

}  // namespace

PlanStatusDisplay::PlanStatusDisplay() {
  if (FnpLoadFont(&font, &gFontsSpec, kStatusFontByMode[Mode()], 8) != kFnpOk) {
    // A zero handle keeps the destructor from freeing a font that was not loaded.
    font = 0;
    JW_ReportError(7, false);
  }
}

PlanStatusDisplay::~PlanStatusDisplay() {
  // Runs first because it still needs the saved windows, and it frees both of them.
  RestoreBackground();
  delete shownPlan;
  delete displayPlan;
  if (font) FnpFreeFont(&font);
}

void PlanStatusDisplay::ShowPlanningMessage(uint8_t lie) {
  stepStart = gFrameTick;
  const uint8_t surface = lie & 0xF0;
  ShowMessage(Entry(surface == kSurfGreen || surface == kSurfFringe ? 1 : 4));
}

void PlanStatusDisplay::ShowMessage(const char *text) {
  // Must come before the new rectangle is computed: the restore uses the old one, and without it
  // the old text would be saved as part of the background.
  RestoreBackground();
  // Only the pointer is kept, so the text has to outlive the display or the next message.
  if (text) lastText = text;
  text = lastText;
  if (!text) return;
  JW_GraphicsWorld *world = Page();
  FnpSetFont(font, world, kFnpLeft, kStatusTextColour, 0xFF000000u, 1, gFnpShadowByMode[Mode()], kStatusShadowColour);
  const int32_t w = FnpTextWidth(text, 255) + 1;
  const int32_t h = FnpLineHeight() + 3;
  const double W = gScreenWidth, H = gScreenHeight;
  messageLeft = static_cast<int32_t>(0.42 * W - static_cast<double>(w / 2));
  messageRight = messageLeft + w;
  // Centred in the bottom 5% of the screen, then moved two pixels down. With H = 600 and h = 20
  // the strip is 30 high, so the bottom is 600 - 5 + 2 = 597 and the top 577.
  messageBottom = static_cast<int32_t>(H - (0.05 * H - h) / 2.0 + 2.0);
  messageTop = messageBottom - h;
  const JW_Rect r{messageLeft, messageTop, messageRight, messageBottom};
  WINDOW *page = world->window;
  // A line that does not fit the page is still drawn (the font clips), but
  // nothing is saved from outside it.
  const bool fits = OnPage(page, r);
  savedBackground = fits ? WINDOW_make(w, h, 16, 1) : nullptr;
  // Copied before the text is drawn; this is the clean page that RestoreBackground puts back.
  if (savedBackground) CopyWindowPixels(savedBackground, 0, 0, page, r.left, r.top, w, h);
  FnpDrawText(messageLeft, messageTop, text);
  if (messageWindow) WINDOW_destroy(messageWindow);
  // A second copy, taken after drawing, holds the finished line so that PresentMessage can put it
  // back each frame without drawing text again.
  messageWindow = fits ? WINDOW_make(w, h, 16, 1) : nullptr;
  if (messageWindow) CopyWindowPixels(messageWindow, 0, 0, page, r.left, r.top, w, h);
  JW_AddDirtyRect(&r);
}

void PlanStatusDisplay::RestoreBackground() {
  const JW_Rect r{messageLeft, messageTop, messageRight, messageBottom};
  if (savedBackground) {
    WINDOW *page = Page()->window;
    if (OnPage(page, r)) CopyWindowPixels(page, r.left, r.top, savedBackground, 0, 0, r.right - r.left, r.bottom - r.top);
    // Freed even when the page test failed, so a second call finds nothing to restore and does no
    // harm.
    WINDOW_destroy(savedBackground);
    savedBackground = nullptr;
    JW_AddDirtyRect(&r);
  }
  if (messageWindow) {
    WINDOW_destroy(messageWindow);
    messageWindow = nullptr;
  }
}

void PlanStatusDisplay::PresentMessage() {
  const JW_Rect r{messageLeft, messageTop, messageRight, messageBottom};
  if (messageWindow) {
    WINDOW *page = Page()->window;
    if (OnPage(page, r)) CopyWindowPixels(page, r.left, r.top, messageWindow, 0, 0, r.right - r.left, r.bottom - r.top);
    JW_AddDirtyRect(&r);
  }
  JW_UpdateScreen();
}

void PlanStatusDisplay::FlyDisplayPlan(const Vec3 &aim, float topBack, float side) {
  if (!shownPlan || !displayPlan) return;
  // The whole plan is copied afresh for each position, then aim and spins are replaced, so nothing
  // from the previous frame's flight carries over. The over-swing flag is read after the copy and
  // is therefore the plan's.
  displayPlan->CopyFrom(*shownPlan);
  displayPlan->aim = aim;
  displayPlan->topBackSpin = topBack;
  displayPlan->sideSpin = side;
  displayPlan->SimulateCandidates(kPlanTimeStep, displayPlan->OverSwingFlag(), 0);
}

// Starts a stage where the last one ended, by copying the old targets into the from values.
// Callers must therefore set step before the call, as it picks the message, and the new targets
// after it.
void PlanStatusDisplay::StartStep() {
  stepStart = PLAT_GetTickCount();
  fromAim = toAim;
  fromTopBack = toTopBack;
  fromSide = toSide;
  FlyDisplayPlan(fromAim, fromTopBack, fromSide);
  ResetAimTarget(0, 1, 1, 0);
  ShowMessage(Entry(step + 1));
  JW_UpdateScreen();
}

int32_t PlanStatusDisplay::AnimateFrame() {
  ++gPlanStatusCalls.frames;
  const uint32_t tick = PLAT_GetTickCount();
  gFrameTick = tick;
  if (gShotServices.serviceSounds) gShotServices.serviceSounds();
  if (gShotServices.updateShotClock) gShotServices.updateShotClock();
  // The unsigned subtraction stays right when the tick counter wraps. The result is negative
  // during the still period; 875 ms after the start it is 375, which makes t 0.5.
  const int64_t e = static_cast<int64_t>(static_cast<int32_t>(tick - stepStart)) - kStillMs;
  if (e < 0) return 1;
  const float t = std::min(static_cast<float>(e) / kMotionMs, 1.0f);
  // At t = 1 the blend gives the target spins exactly, which the kStatusSpins test in Run relies
  // on.
  FlyDisplayPlan(Lerp(fromAim, toAim, t), (1.0f - t) * fromTopBack + t * toTopBack,
                 (1.0f - t) * fromSide + t * toSide);
  ResetAimTarget(0, 1, 1, 0);
  PresentMessage();
  return t >= 1.0f ? 0 : 1;
}

void PlanStatusDisplay::Finish() {
  if (!shownPlan && gPlanBest) {
    shownPlan = new ComputerGolfer(gPlanBest->kind);
    shownPlan->CopyFrom(*gPlanBest);
  }
  // The stage without wind leaves shownPlan holding a windless flight, so it is flown again in the
  // present wind.
  if (shownPlan) shownPlan->SimulateCandidates(kPlanTimeStep, shownPlan->OverSwingFlag(), 0);
  ResetAimTarget(0, 1, 1, 0);
  RestoreBackground();
}

void PlanStatusDisplay::Run(const ComputerGolfer &plan) {
  GameModeBase *game = gCurrentGame;
  GolfPlayer *player = gCurrentPlayer;
  if (!game || !player) return;
  GolferRecord &rec = player->record;
  const Vec3 ballAt = rec.ballAnim.ball.position;
  Vec3 pin{};
  game->GetPinPosition(&pin);
  if (!shownPlan) shownPlan = new ComputerGolfer(plan.kind);
  if (!displayPlan) displayPlan = new ComputerGolfer(plan.kind);
  shownPlan->CopyFrom(plan);
  BallState local = rec.ballAnim.ball;

  // The default kind is applied without a show. ApplyPlan works on a copy of the plan, which is
  // const here, and on a copy of the ball, and the function returns before gPlanningShot is
  // raised.
  if (plan.kind == kPlanDefault) {
    ComputerGolfer applied(plan.kind);
    applied.CopyFrom(plan);
    applied.ApplyPlan(local, 0, 0);
    gPlanStatusCalls.computerPlanFlag = 1;
    if (gPlanStatusServices.setComputerPlanFlag) gPlanStatusServices.setComputerPlanFlag(1);
    ResetAimTarget(0, 0, 0, 1);
    return;
  }

  // The featured golfer says what he thinks of a shot to the green.
  if (gGolfPrefs.GetGameSounds() && rec.golferIndex == kFeaturedGolfer && (rec.flags & kGolferSelected) &&
      game->IsLocalPlayersTurn() && (plan.restSurface & 0xF0) == kSurfGreen && (plan.lie & 0xF0) != kSurfGreen) {
    const char *bank = plan.kind == kPlanSafe ? "playsafe.bnk" : "goforit.bnk";
    ++gPlanStatusCalls.voices;
    gPlanStatusCalls.lastVoice = bank;
    if (gPlanStatusServices.playVoice) gPlanStatusServices.playVoice(bank);
  }

  // Stays 1 for the whole loop. Every way out of the loop leads to the line at the end that clears
  // it, so a return added in between would leave it set.
  gPlanningShot = 1;
  ShotBar::UpdateClubText();
  // Set before the first StartStep, which turns them into the starting point: the pin, with no
  // spin.
  toTopBack = 0.0f;
  toSide = 0.0f;
  toAim = pin;
  if (plan.club == kPutter) {
    step = kStatusPuttToPinLine;
    StartStep();
    // The pin's line, as far out as the plan aims.
    float d = 0.0f, h = 0.0f;
    DistanceAndHeading(ballAt, pin, d, h);
    const float r = Distance3(ballAt, plan.aim);
    int32_t s = 0, c = 0;
    MATH_sincos(static_cast<int32_t>(h * kRadToHeading), &s, &c);
    // Sine and cosine are scaled by 65536: with r = 10 and c = 32768 the point lies 5 further
    // along x.
    toAim.x = ballAt.x + r * static_cast<float>(c) / 65536.0f;
    toAim.y = ballAt.y + r * static_cast<float>(s) / 65536.0f;
    toAim.z = TerrainHeightAt(toAim.x, toAim.y);
  } else {
    step = kStatusToLanding;
    StartStep();
    toAim = plan.landingPoint;
  }

  // Each pass polls for a click, then draws one frame; the switch runs only when a stage is
  // complete. A putt goes through stages 1 and 2, other shots through 3, 4, 5, 6 and sometimes 7.
  while (step != kStatusFinished) {
    const int32_t clicked = gPlanStatusServices.waitForClick ? gPlanStatusServices.waitForClick() : JW_WaitForClick();
    if (clicked) {
      Finish();
      step = kStatusFinished;
      break;
    }
    if (AnimateFrame() != 0) continue;
    switch (step) {
      case kStatusPuttToPinLine:
        step = kStatusPuttToAim;
        StartStep();
        toAim = plan.aim;
        break;
      case kStatusToLanding:
        // When StartStep is skipped the old stepStart stands, so the next AnimateFrame finds t at
        // 1 and the stage ends after one frame.
        step = kStatusWithoutWind;
        // In a calm there is nothing to show: the stage passes silently.
        if (gWindSpeed > 0) {
          StartStep();
          const Vec3 l0 = plan.landingPoint;
          const int32_t wind = gWindSpeed;
          // The wind is zeroed for this one simulation and put back at once, since the frames that
          // follow are flown in the real wind.
          gWindSpeed = 0;
          shownPlan->SimulateCandidates(kPlanTimeStep, shownPlan->OverSwingFlag(), 0);
          gWindSpeed = wind;
          // StartStep has just made fromAim the plan's landing point, so the sum is the windless
          // landing: with 104 in the wind and 100 without, 104 + (100 - 104) = 100.
          toAim = Vec3Add(fromAim, Vec3Subtract(shownPlan->landingPoint, l0));
        }
        break;
      case kStatusWithoutWind:
        step = kStatusToAim;
        StartStep();
        toAim = plan.aim;
        break;
      case kStatusToAim:
        step = kStatusSpins;
        if ((plan.searchFlags & kSearchedFan) && (plan.topBackSpin != 0.0f || plan.sideSpin != 0.0f)) {
          StartStep();
          toTopBack = plan.topBackSpin;
          toSide = plan.sideSpin;
        }
        break;
      case kStatusSpins:
        // displayPlan holds the spin of the last frame flown. It equals the plan's after a full
        // spin stage; if that stage was skipped while the plan has top or back spin, the extra
        // stage shows it.
        if (displayPlan && plan.topBackSpin != displayPlan->topBackSpin) {
          step = kStatusTopBackSpin;
          StartStep();
          toTopBack = plan.topBackSpin;
        } else {
          step = kStatusFinished;
        }
        break;
      default:
        step = kStatusFinished;
        break;
    }
  }
  RestoreBackground();
  ++gPlanStatusCalls.aimChanged;
  if (gPlanStatusServices.onAimChanged) gPlanStatusServices.onAimChanged();
  gPlanningShot = 0;
}

// ---- the advice buttons' overlay ----------------------------------------------------------------

void ComputerGolfer::DrawStatus() {
  if (!gPlanBest || gPlanBest->club == kNoPlanClub) return;
  if (!gPlanStatus) gPlanStatus = new PlanStatusDisplay();
  const float dx = gPlanBest->target.x - ball.x, dy = gPlanBest->target.y - ball.y;
  // Equal positions have no direction, so the heading is then taken as 0 rather than asked of
  // AngleFromDelta.
  const float h = dx == 0.0f && dy == 0.0f ? 0.0f : static_cast<float>(AngleFromDelta(dx, dy)) * kHeadingToRad - kPi;
  const int32_t a = static_cast<int32_t>(h * kRadToHeading);
  // The mask makes the difference wrap round the turn: view heading 100 against -36 gives 136.
  const uint32_t d = (gMainView.heading - static_cast<uint32_t>(a)) & 0xFFFFu;
  // With 65536 units to the turn, 1820 is about ten degrees and 63716 is the same angle the other
  // way, so a view already close to the target line is left alone.
  if (d > 1820u && d < 63716u) {
    // The saved background belongs to the old view, so it goes back before the turn.
    // ShowMessage(nullptr) afterwards saves the new page and draws the same line over it.
    gPlanStatus->RestoreBackground();
    gMainView.FaceToward(gPlanBest->target);
    gMainView.UpdateFromOffsets();
    ++gPlanStatusCalls.defaultAimResets;
    if (gPlanStatusServices.resetAimToDefault) gPlanStatusServices.resetAimToDefault();
    gPlanStatus->ShowMessage(nullptr);
  }
  gPlanStatus->Run(*gPlanBest);
}

void AdviseCurrentPlayer(int32_t buttonValue) {
  const int32_t kind = buttonValue == 2 ? kPlanSafe : buttonValue == 4 ? kPlanAggressive : kPlanDefault;
  ComputerGolfer plan(kind);
  plan.TakeTurn();
  GolfPlayer *player = gCurrentPlayer;
  if (player && gCurrentGame && (player->record.flags & kGolferSelected) && gCurrentGame->IsLocalPlayersTurn())
    plan.DrawStatus();
}
