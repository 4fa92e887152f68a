// The computer golfer's advice on screen. When a person asks for advice, the
// plan is explained in stages: a line of text near the bottom of the screen
// names each stage while the aim marker slides from the pin to where the
// ball will land, to where it would land without wind, to the plan's aim,
// and the spins grow to the plan's values. Every position shown is flown, so
// the aim target's predicted landing follows. A click ends the show at once
// with the final plan. Main thread only; Run is a modal loop.
#pragma once

#include <cstdint>

#include "course/vec3.h"
#include "sys/jw/jw_mem.h"
#include "ui/ui_control.h"

class ComputerGolfer;
struct WINDOW;

// Stages: the message shown by stage s is entry s + 1 of gAIDisplayString.
enum : int32_t {
  kStatusPuttToPinLine = 1,
  kStatusPuttToAim = 2,
  kStatusToLanding = 3,
  kStatusWithoutWind = 4,
  kStatusToAim = 5,
  kStatusSpins = 6,
  kStatusTopBackSpin = 7,
  kStatusFinished = 8,
};

class PlanStatusDisplay : public UiControl {
 public:
  // Loads the status font of the display mode; a missing font is reported
  // once and the messages use the font selected last.
  PlanStatusDisplay();
  ~PlanStatusDisplay() override;

  // The line shown while the plan is searched for: entry 1 for a ball on
  // the green or fringe, entry 4 otherwise.
  void ShowPlanningMessage(uint8_t lie);
  // A message line (null: the last one again) over the current page.
  void ShowMessage(const char *text);
  // Puts back the page under the message line.
  void RestoreBackground();
  // Explains the plan; returns when finished or clicked away.
  void Run(const ComputerGolfer &plan);
  void StartStep();
  // 1 while the stage's motion goes on, 0 once it is complete.
  int32_t AnimateFrame();
  // After a click: the final plan flown and the message removed.
  void Finish();

  ComputerGolfer *shownPlan = nullptr;
  ComputerGolfer *displayPlan = nullptr;
  int32_t step = 0;
  uint32_t stepStart = 0;
  Vec3 fromAim{}, toAim{};
  float fromTopBack = 0.0f, toTopBack = 0.0f;
  float fromSide = 0.0f, toSide = 0.0f;
  int32_t messageLeft = 0, messageTop = 0, messageRight = 0, messageBottom = 0;
  WINDOW *savedBackground = nullptr;
  WINDOW *messageWindow = nullptr;
  const char *lastText = nullptr;  // not owned
  JW_Handle font = 0;

 private:
  // The current plan's flight for a position: shownPlan with the aim and
  // spins, flown without rating into displayPlan.
  void FlyDisplayPlan(const Vec3 &aim, float topBack, float side);
  void PresentMessage();
};

// Made on the first computer turn, freed at shut-down.
extern PlanStatusDisplay *gPlanStatus;

// The in-game advice buttons (value 2 the safe one, 4 the aggressive one;
// any other value plans the default kind): the current player's shot is
// planned and set up, and for a person's own turn on this machine the plan
// is explained on screen.
void AdviseCurrentPlayer(int32_t buttonValue);

// What the display asks of the aim target, the advice voices and the input
// while the interface has not installed them. Every call is counted in
// gPlanStatusCalls (and passed on when installed), so what a run asked for
// can be checked headless.
struct PlanStatusServices {
  // AimTarget::Reset(arg, redraw, keepAim, refresh).
  void (*resetAimTarget)(int arg, int redraw, int keepAim, int refresh) = nullptr;
  // AimTarget::ResetToDefault: the view re-rendered and the default aim.
  void (*resetAimToDefault)() = nullptr;
  // AimTarget::OnAimChanged: the after-move handling.
  void (*onAimChanged)() = nullptr;
  // The aim target's computer-plan flag.
  void (*setComputerPlanFlag)(int on) = nullptr;
  // Plays the sound object of the bank ("playsafe.bnk", "goforit.bnk").
  void (*playVoice)(const char *bank) = nullptr;
  // 1 when a button was pressed (sleeps 125 ms and drains the input);
  // null: JW_WaitForClick.
  int32_t (*waitForClick)() = nullptr;
};
extern PlanStatusServices gPlanStatusServices;

struct PlanStatusCalls {
  uint32_t aimResets = 0;
  int32_t lastAimReset[4] = {};
  uint32_t defaultAimResets = 0;
  uint32_t aimChanged = 0;
  int32_t computerPlanFlag = 0;
  uint32_t voices = 0;
  const char *lastVoice = nullptr;
  uint32_t frames = 0;  // AnimateFrame calls
};
extern PlanStatusCalls gPlanStatusCalls;
