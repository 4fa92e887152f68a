// The in-game screen's keys and buttons from SDL's own events, through the
// library window's thread into the main loop as the game gets them, with
// every link the program installs and a person's turn on the sample
// course's short third hole (its pin within reach of the green reader): O
// hides the hole map and shows it again, G puts the green reader away and
// back, and the reader fades from the page once the pointer has been away
// from it for five seconds; an aim brought nearer by the keys brings the
// meter's wanted power down to it, and on the hole map the left button
// aims with the club for the distance, the right with the club in hand.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "../display/display_test_util.h"
#include "app/program_links.h"
#include "course/physics/ball_links.h"
#include "course/physics/club_tables.h"
#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "hud/game_screen.h"
#include "hud/game_view.h"
#include "hud/green/green_reader.h"
#include "hud/hud_test_start.h"
#include "hud/map/hole_map.h"
#include "hud/map/hole_map_image.h"
#include "hud/shot/aim_target.h"
#include "hud/settings_menu.h"
#include "hud/shot/shot_meter.h"
#include "platform/winmsg.h"
#include "support/golf_harness.h"
#include "support/png_image.h"
#include "support/program_round.h"
#include "support/scratch_program.h"
#include "support/sdl_road.h"
#include "sys/golf_prefs.h"
#include "ui/screen_manager.h"

namespace {

class HudKeys : public dtest::Display {
 protected:
  void SetUp() override {
    dtest::Display::SetUp();
    StartHudDisplay();
    scratch_ = std::make_unique<testsupport::ScratchProgramFolder>("hudkeys");
    testsupport::PlayThroughTheProgram(harness_);
    harness_.clock = 0x9E3779B9u;  // far from 0
  }
  void TearDown() override {
    if (gGameScreen) TearDownGameScreen();
    gCurrentScreen = nullptr;
    StopHudDisplay();
    scratch_.reset();
    dtest::Display::TearDown();
  }
  // A person's turn on the short third hole, the green reader switched on
  // and the hole map shown; false when the turn does not wait on the player.
  bool StartTurn() {
    gGolfPrefs.SetFlagBit10(1);
    HarnessMode *game = harness_.NewGameOnSampleHole("HARROW", 3, 1);
    if (!game) return false;
    GolfPlayer *p = game->playerGroup->players[0];
    p->record.flags |= kGolferInUse | kGolferSelected;
    p->record.greenReader = 1;
    harness_.scriptedSwings = harness_.standInShots = false;  // the turn waits on its golfer
    game->StartGame();
    harness_.Pump(200000);
    return GameShown() && gGameScreen && gCurrentScreen == gGameScreen;
  }
  // The frames run, the clock moving `ms` over them.
  void Frames(int frames, uint32_t ms = 0) {
    for (int i = 0; i < frames; ++i) {
      harness_.clock += ms / static_cast<uint32_t>(frames);
      RunMainLoop(1);
    }
  }
  // Frames until `done` (the library window's thread hands the events over
  // in its own time), then a few more; false when it never came.
  bool FramesUntil(const std::function<bool()> &done) {
    const bool came = sdlroad::WaitFor([&] {
      RunMainLoop(1);
      return done();
    });
    Frames(5);
    return came;
  }
  static testsupport::RgbImage Area(const JW_Rect &r) {
    const WINDOW *w = gPageWorlds[gWorkPage].window;
    return testsupport::RgbFrom565(reinterpret_cast<const uint16_t *>(w->pixels + r.top * w->pitch + 2 * r.left),
                                   r.right - r.left, r.bottom - r.top, w->pitch / 2);
  }
  // The drawing page's area against the frame the game view keeps (the
  // view without its HUD).
  static double AgainstFrame(const JW_Rect &r) {
    const GameView *view = gCurrentGame ? gCurrentGame->gameView : nullptr;
    if (!view) return 0.0;
    const WINDOW *w = gPageWorlds[gWorkPage].window;
    const WINDOW *kept = gPageWorlds[view->pageSaved ? view->savedPageIndex : gBackgroundPage].window;
    auto image = [&](const WINDOW *from) {
      return testsupport::RgbFrom565(reinterpret_cast<const uint16_t *>(from->pixels + r.top * from->pitch + 2 * r.left),
                                     r.right - r.left, r.bottom - r.top, from->pitch / 2);
    };
    return testsupport::Psnr(image(w), image(kept));
  }

  GolfHarness harness_;
  std::unique_ptr<testsupport::ScratchProgramFolder> scratch_;
};

// The power a launch wants for the aim's distance with the club in hand.
float PowerForTheAim() {
  const GolferShotRecord &g = GameLink().CurrentGolfer();
  const int carry = GetClubCarryDistance(g.club, g.swingLength, g.shotSelection);
  return carry > 0 ? gAimDistance / static_cast<float>(carry) : 0.0f;
}

// A drag on the hole map runs until its button is let go, inside the press:
// the release is pushed from the drag's own frame (the shot clock's step),
// once it has aimed.
SDL_Window *gDragWindow = nullptr;
uint8_t gDragButton = 0;
int gDragX = 0, gDragY = 0;
int gDragSteps = 0;
void (*gShotClockStep)() = nullptr;
void ShotClockStepLettingGo() {
  if (gShotClockStep) gShotClockStep();
  const uint32_t vk = gDragButton == SDL_BUTTON_RIGHT ? VK_RBUTTON : VK_LBUTTON;
  if (gDragButton == 0 || !(PLAT_GetAsyncKeyState(vk) & 0x8000)) return;
  if (gDragSteps++ == 0) sdlroad::Events(gDragWindow).Release(gDragX, gDragY, gDragButton);
}

TEST_F(HudKeys, OHidesTheHoleMapAndShowsItAgain) {
  sdlroad::InFreshProcess([&] {
    SDL_Window *window = sdlroad::ShowLibraryWindow();
    if (!window) return true;  // no SDL video here: nothing to drive
    if (!StartTurn() || !gHoleMap) {
      std::fprintf(stderr, "no turn with the hole map\n");
      return false;
    }
    sdlroad::Events events(window);
    const JW_Rect map = gHoleMap->rect_;
    Frames(5);
    const testsupport::RgbImage shown = Area(map);
    events.Key(SDL_SCANCODE_O);
    const bool off = FramesUntil([] { return gGolfPrefs.GetFlagBit10() == 0; });
    const double hidden = testsupport::Psnr(shown, Area(map));
    const double bare = AgainstFrame(map);
    events.Key(SDL_SCANCODE_O);
    const bool on = FramesUntil([] { return gGolfPrefs.GetFlagBit10() != 0; });
    const double back = testsupport::Psnr(shown, Area(map));
    std::fprintf(stderr, "off %d, hidden %.1f dB from the map, %.1f dB from the bare frame; on %d, back %.1f dB\n",
                 off, hidden, bare, on, back);
    return off && hidden < 20.0 && bare >= 30.0 && on && back >= 25.0;
  });
}

TEST_F(HudKeys, GPutsTheGreenReaderAwayAndBackAndItFadesWhenThePointerStaysAway) {
  sdlroad::InFreshProcess([&] {
    SDL_Window *window = sdlroad::ShowLibraryWindow();
    if (!window) return true;
    GreenReader *reader = TheGreenReader();
    if (!StartTurn() || !(reader = TheGreenReader())) {
      std::fprintf(stderr, "no turn with the green reader\n");
      return false;
    }
    sdlroad::Events events(window);
    // The ball 40 yards short of the pin, on the line from the tee, and the
    // turn's view and aim from there: the reader's distance.
    GolfPlayer *player = gCurrentPlayer;
    Vec3 pin{};
    gCurrentGame->GetPinPosition(&pin);
    const Vec3 tee = player->record.ballAnim.ball.position;
    const float r = std::hypot(tee.x - pin.x, tee.y - pin.y);
    Vec3 at{pin.x + (tee.x - pin.x) * 40.0f / r, pin.y + (tee.y - pin.y) * 40.0f / r, 0.0f};
    at.z = TerrainHeightAt(at.x, at.y);
    player->record.position = player->record.ballAnim.ball.position = at;
    AimPlayerAtPin(&gMainView);
    RefreshGameScreen(1, 0, 0, 1);
    if (gAimTargetControl) gAimTargetControl->Reset(0, 0, 0, 1);
    Frames(5);
    // The in-game menu opened and closed by the I key first, as a player
    // looks at it: its closing presents the view again. The reader's place
    // is looked at against the frame the view keeps and against the reader
    // itself (a frame that kept the reader would pass the first alone).
    for (int i = 0; i < 2; ++i) {
      events.Key(SDL_SCANCODE_I);
      FramesUntil([i] { return gSettingsMenu && gSettingsMenu->IsOpen() == (i == 0 ? 1 : 0); });
    }
    const JW_Rect panel = reader->rect_;
    const bool drawn = reader->drawn != 0;
    const double before = AgainstFrame(panel);
    const testsupport::RgbImage shown = Area(panel);
    // The pointer well away from the panel, that it does not fade on its own yet.
    events.Key(SDL_SCANCODE_G);
    const bool offSwitch = FramesUntil([] { return gCurrentGame->GetGreenReaderOption() == 0; });
    const double away = AgainstFrame(panel), awayFromShown = testsupport::Psnr(shown, Area(panel));
    events.Key(SDL_SCANCODE_G);
    const bool backDrawn = FramesUntil([&] { return reader->drawn != 0; });
    const double back = AgainstFrame(panel);
    // Five seconds with the pointer away, then the fade's frames.
    events.Press(10, 300);
    events.Release(10, 300);
    FramesUntil([] { return gMouseX == 10 && gMouseY == 300; });
    Frames(10, 6000);
    Frames(30);
    const double faded = AgainstFrame(panel), fadedFromShown = testsupport::Psnr(shown, Area(panel));
    std::fprintf(stderr,
                 "drawn %d (%.1f dB from the frame); G: off %d, %.1f dB (%.1f from the reader); G again: drawn %d, "
                 "%.1f dB; faded: drawn %d, %.1f dB (%.1f from the reader)\n",
                 drawn, before, offSwitch, away, awayFromShown, backDrawn, back, reader->drawn, faded,
                 fadedFromShown);
    // Away and faded, the place is the frame's and no longer the reader's.
    return drawn && before < 30.0 && offSwitch && away >= 40.0 && awayFromShown < 25.0 && backDrawn && back < 30.0 &&
           reader->drawn == 0 && faded >= 40.0 && fadedFromShown < 25.0;
  });
}

TEST_F(HudKeys, AnAimBroughtNearerBringsTheMetersWantedPowerDownToIt) {
  sdlroad::InFreshProcess([&] {
    SDL_Window *window = sdlroad::ShowLibraryWindow();
    if (!window) return true;
    if (!StartTurn() || !gCurrentPlayer || !gAimTargetControl) {
      std::fprintf(stderr, "no turn with the aim\n");
      return false;
    }
    sdlroad::Events events(window);
    GolfPlayer *player = gCurrentPlayer;
    player->keepShotSetup = 1;  // the club in hand stays
    Frames(5);
    const int club = player->record.club;
    const float before = gPowerMeter.targetPower, distance = gAimDistance;
    // Each press brings the aim 2 % nearer: after one, the game drains what
    // came in the meantime.
    bool nearer = true;
    for (int i = 0; i < 8 && nearer; ++i) {
      const float from = gAimDistance;
      events.Key(SDL_SCANCODE_DOWN);
      nearer = FramesUntil([&] { return gAimDistance < from - 0.5f; });
    }
    const float after = gPowerMeter.targetPower, wanted = PowerForTheAim();
    std::fprintf(stderr, "meter %d; aim %.1f -> %.1f yards, club %d -> %d; power %.3f -> %.3f, wanted %.3f\n",
                 gPowerMeter.shown, distance, gAimDistance, club, player->record.club, before, after, wanted);
    // One meter step is 182 / 32768 of full power.
    return gPowerMeter.shown && nearer && player->record.club == club && after < before - 0.08f &&
           std::fabs(after - wanted) <= 0.006f;
  });
}

TEST_F(HudKeys, OnTheHoleMapTheLeftButtonAimsWithTheClubForTheDistanceAndTheRightWithTheClubInHand) {
  sdlroad::InFreshProcess([&] {
    SDL_Window *window = sdlroad::ShowLibraryWindow();
    if (!window) return true;
    if (!StartTurn() || !gHoleMap || !gCurrentPlayer || !gAimTargetControl) {
      std::fprintf(stderr, "no turn with the hole map\n");
      return false;
    }
    gDragWindow = window;
    gShotClockStep = gAimTargetServices.updateShotClock;
    gAimTargetServices.updateShotClock = ShotClockStepLettingGo;
    GolfPlayer *player = gCurrentPlayer;
    bool passed = true;
    struct Case {
      uint8_t button;
      bool keepsTheClub;
    };
    for (const Case c : {Case{SDL_BUTTON_RIGHT, true}, Case{SDL_BUTTON_LEFT, false}}) {
      // The driver in hand, and a press on the map a third of the way to
      // the aim: far too short for it.
      player->record.club = 0;
      gAimTargetControl->Reset(0, 0, 0, 1);
      Frames(5);
      const Vec3 ball = player->record.ballAnim.ball.position, aim = gShotAimPoint;
      const Vec3 near{ball.x + (aim.x - ball.x) / 3.0f, ball.y + (aim.y - ball.y) / 3.0f, ball.z};
      int32_t m[2] = {};
      gHoleMapImage.WorldToMap(near, m);
      gDragX = gHoleMap->rect_.left + m[0], gDragY = gHoleMap->rect_.top + m[1];
      const float distance = gAimDistance;
      gDragSteps = 0;
      gDragButton = c.button;
      sdlroad::Events(window).Press(gDragX, gDragY, c.button);
      const bool dragged = FramesUntil([] { return gDragSteps > 0; });
      gDragButton = 0;
      Frames(5);
      const bool kept = player->record.club == 0;
      std::fprintf(stderr, "%s button at (%d, %d): dragged %d, aim %.1f -> %.1f yards, club 0 -> %d\n",
                   c.button == SDL_BUTTON_LEFT ? "left" : "right", gDragX, gDragY, dragged, distance, gAimDistance,
                   player->record.club);
      passed = passed && dragged && gAimDistance < distance * 0.6f && kept == c.keepsTheClub;
    }
    return passed;
  });
}

}  // namespace
