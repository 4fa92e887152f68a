// The headless game harness: a game played through the program's own queue
// window and window procedure on the headless platform, with a test clock,
// scripted message boxes and recording doubles of everything the golf flow
// hands to the scene, the interface, the audio, the course loader and the
// menus. A small test mode walks n holes; its stand-in shots drop into the
// cup. Pump() runs the main loop until the end of the game (0x715) or a
// step limit and records every golf message it dispatches.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "course/vec3.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_flow.h"
#include "game/flow/shot_sequence.h"
#include "hud/shot/after_shot.h"
#include "platform/platform.h"
#include "support/swing_hooks.h"

// n holes from the first; the round's end posts 0x715.
class HarnessMode : public GameModeBase {
 public:
  explicit HarnessMode(int holes) : holes_(holes) {}
  bool GetNextHole(uint16_t *round, uint16_t *hole) override;
  void OnHoleEnd() override { ++holeEnds; }
  void OnRoundEnd() override;
  void ShowStandings() override;
  void PrepareGame() override;
  uint16_t GetGameMode(uint32_t kind) override { return forcedMode >= 0 ? static_cast<uint16_t>(forcedMode) : GameModeBase::GetGameMode(kind); }

  int holeEnds = 0;
  int roundEnds = 0;
  int standings = 0;
  int forcedMode = -1;

 private:
  int holes_;
};

// One swing of a script: the share of the shot's power at which the power
// stop is made (1 the full shot the set-up asks for) and the needle's
// position on the way down at which the accuracy stop is made (meter units:
// below 0 late, 0 and above early; a stop within 363 of zero is perfect).
struct ScriptedSwing {
  float power = 1.0f;
  int32_t deviation = 0;
};
// How the scripted swings are made: Space, the left button on the dial, or
// a mouse stroke (the player's swing type set for it).
enum class SwingKind { kSpace, kLeftButton, kMouseStroke };

struct FlowRecord {
  FlowCall call;
  intptr_t a;
  intptr_t b;
};

class GolfPlayer;

class GolfHarness {
 public:
  GolfHarness();
  ~GolfHarness();
  GolfHarness(const GolfHarness &) = delete;
  GolfHarness &operator=(const GolfHarness &) = delete;

  // A fresh test mode with `players` players in use (people at this
  // machine), made the current game; the queue and the trace start empty.
  // The harness deletes the game.
  HarnessMode *NewGame(int holes, int players);
  // A fresh test mode (as NewGame) on hole `hole` (1-based) of the named
  // sample course, loaded; each player is built-in golfer 7 + seat with
  // the ball on the tee, and the first is the current player. Null when the
  // course is not installed or the hole fails to load.
  HarnessMode *NewGameOnSampleHole(const char *course, int hole, int players);
  // Runs the main loop: messages are taken and dispatched until 0x715 has
  // been handled, the queue runs dry or `limit` messages have been taken.
  // Returns the number taken.
  int Pump(int limit = 10000);
  // Golf messages still queued.
  int QueuedGolfMessages() const;
  int Count(FlowCall call) const;

  std::vector<uint32_t> trace;     // golf-message ids, in dispatch order
  std::vector<FlowRecord> calls;   // every flow call, in order
  std::vector<std::string> boxes;  // message boxes shown
  std::vector<std::string> chat;   // chat lines added

  // What the doubles answer.
  int failLoadOfHole = 0;        // this 1-based hole fails to load (7)
  bool renderDataMissing = false;  // binding a loaded hole's render data fails (4)
  bool standInShots = true;      // a turn's begin plays a stroke into the cup
  GameModeBase *highlightReturn = nullptr;  // the game playback returns to
  // The test clock, in ms: the program's other threads (the sockets' and
  // the comm thread) read it too.
  std::atomic<uint32_t> clock{1000};
  bool holeLoaded = false;       // a hole is loaded (the loads set it)
  bool attractDemo = false;      // the attract demo is running
  bool hudExists = true;         // play has begun (the HUD is there)
  bool inGameScreenCurrent = true;  // the in-game screen is the current one
  // Runs after a flow call is recorded (a dialog's loop re-entering, say).
  std::function<void(FlowCall)> onCall;
  // The calls listed go on to this service (the program's own) after being
  // recorded; its answer is theirs.
  GolfFlowService forward = nullptr;
  std::vector<FlowCall> forwarded;

  // Real play on the sample data set: hole loads read the course files of
  // the program folder, each turn's begin plays a scripted swing (aim at
  // the pin or as far toward it as the club reaches, the club for the
  // distance, the script's power and deviation, the launch, and 500 ms
  // later on the test clock the player's shot), then the program's
  // after-shot handling (with the automatic-continue option and no click
  // during the flight the default choice is taken at once) and 0x71B.
  // Call before the game starts; it installs the game's links to the ball
  // and the course loader.
  void UseSampleCourses();
  bool realCourse = false;
  bool scriptedSwings = false;
  bool clickDuringFlight = false;  // the after-shot's click wait finds a click
  std::vector<ScriptedSwing> swingScript = {ScriptedSwing{}};  // taken in turn, round and round
  // The next scripted swing aims here instead of at the pin (once).
  std::optional<Vec3> nextAim;
  size_t swingCursor = 0;
  // Computer-controlled golfers (no kGolferSelected) play their own turns:
  // the turn's computer shot runs the program's own (the computer golfer
  // plans and hits), and the turn's begin plays the shot 4 s later on the
  // test clock.
  bool computerTurns = false;
  int computerShots = 0;
  SwingKind swingKind = SwingKind::kSpace;
  int shotsPlayed = 0;
  int swingsRun = 0;    // swings run through the meter's loop
  int32_t lastPowerMark = 0, lastDeviation = 0;  // the marks of the last swing
  // The shot cameras: starts asked for, and the movers begun and finished.
  int cameraStarts = 0;
  int moverBegins = 0;
  int moverFinishes = 0;
  int scoreScreens = 0;  // end-of-round score screens shown

  static GolfHarness *current;
  // The harness's own test clock, to put back after a phase run on another.
  const PlatTestClock *TestClock() const { return &clock_; }

 private:
  static intptr_t Service(FlowCall call, intptr_t a, intptr_t b);
  intptr_t Answer(FlowCall call, intptr_t a, intptr_t b);
  void PlayScriptedSwing(GolfPlayer *player);
  void PlayComputerStroke(GolfPlayer *player);
  // On every read of the clock during a swing: the person's hand on the
  // key, the button or the mouse, and the clock's step.
  void DriveSwing();
  class SwingMeter *meter_ = nullptr;
  std::atomic<bool> swinging_{false};  // the clock is read on other threads too
  std::thread::id swingThread_;
  bool held_ = false;
  int32_t wantMark_ = 0, wantDeviation_ = 0;
  uint32_t heldKey_ = 0;
  Vec3 shotStart_;  // where the ball lay at the swing
  PlatTestClock clock_;
  ShotServices savedShotServices_;
  AfterShotSeams savedAfterShotSeams_;
  testsupport::SavedSwingHooks savedSwingHooks_;  // the program's shot services bring the scene's
};

// A game of stroke play on the sample parkland course's first hole alone,
// started from the random cursors 61 and 7: a person in seat 0 with the
// roster's clubs against roster golfer 9, whom the mode seats to plan and
// play its own strokes. False when the game or the golfer cannot be made.
bool StartHoleAgainstRosterGolfer();

// The stroke about to fly as a shooter sends it to the other machines: the
// view, club and conditions, the ball at the launch, the wind, the shot
// type and the meter, with no message id. The flight's contacts are the
// caller's to copy once the ball has flown.
RemoteShotRecord StrokeAtLaunch(const BallState &ball);
