// A player's turn and shot: the turn's begin (a person waits for the swing, a
// mode-added opponent shoots by itself four seconds later), the computer
// golfer's set-up, and the shot itself (GolfPlayer::PlayShot): the whole
// flight is stepped and recorded at once, sent to the other machines of a
// network game, then played back through the golfer, ball and camera
// animations in the shot's own loop, and handed to the after-shot handling.
//
// What the shot hands to the scene, the in-game interface, the sounds, the
// network and the checkpoint goes through the named hooks of gShotServices;
// the program installs the real ones, tests install recording ones, and a
// hook left null does nothing (a bool or value hook then answers 0).
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "course/physics/ball_state.h"
#include "course/vec3.h"
#include "scene/cameras/camera_kinds.h"  // the shot cameras' kinds

class GolfPlayer;
class GolferRecord;
struct ViewProjection;

// The time step of every recorded flight (played shots and the computer
// golfer's trial flights alike), seconds, and the same in whole ms.
inline constexpr float kShotTimeStep = 0.025f;
inline constexpr uint32_t kShotTimeStepMs = 25;
// The leading state bytes of a ball (surface, lie, flags) a replay record keeps.
inline constexpr size_t kBallStateBytes = 25;

// ---- the shot's globals -----------------------------------------------------------------------

extern uint32_t gShotInsetView;     // the shot is also shown in the inset view
extern uint32_t gShotInsetFollow;   // the inset view follows the shot
extern uint32_t gHudRedrawAllowed;  // 1 except while a shot plays
extern Vec3 gShotRestPoint;         // where the ball comes to rest
extern float gShotDistance;         // from the player's position to gShotRestPoint
extern BallState gLastShotLaunch;   // the last launch, with its flight's contacts
extern uint32_t gDiskWaitTime;      // ms the last shot waited for the disk
// The golfer stays shown in the inset once its camera is done (from the
// preferences, at every shot).
extern uint32_t gInsetGolferFlag;
// The golfer's swing hands the full picture to the shot view (gShotView) as
// the ball comes down: set by the shot for the full-screen camera
// preferences that no full-screen camera mover films (0 to 2); the
// full-screen mover clears it when it starts.
extern uint32_t gSwapToShotView;

// The view a shot's flight is worked out in: the ball meets the hole's
// objects, and is judged to have come down near its aim, as seen from it.
struct ShotViewPlace {
  Vec3 eye;
  uint32_t heading = 0;
};
// While PlayShot records a flight: the main view's eye and heading as the
// shot is sent, or the ones a shot from another machine or a recorded round
// came with. Every machine playing the shot works its flight out from the
// same view, whatever its own picture has done since. Null otherwise.
extern const ShotViewPlace *gFlightView;
// The view a shot taken from another machine or a recorded round came with:
// its taker sets it before calling PlayShot, which flies the shot in it and
// clears it.
extern std::optional<ShotViewPlace> gReceivedShotView;

// The ball-state fields that describe a launch (the ones the remote-shot
// record carries): copied from `from` into `to`, the rest of `to` kept.
void CopyLaunchFields(BallState &to, const BallState &from);

// ---- the remote-shot record --------------------------------------------------------------------

// One shot as golf message 0x70F carries it to the other machines of a
// network game: 940 bytes, little-endian.
inline constexpr size_t kRemoteShotRecordSize = 940;
struct RemoteShotRecord {
  uint32_t messageId = 0x70F;
  Vec3 eye;                 // the shooter's main view
  uint32_t heading = 0;     // of that view
  uint8_t club = 0;
  uint8_t fairwaySetting = 0;
  uint8_t greenSetting = 0;
  uint8_t windSetting = 0;
  uint8_t lieSetting = 0;
  BallState ball;           // launch fields, then the flight's contacts
  uint32_t windDirection = 0;
  uint32_t shotType = 0;
  float shotPower = 0.0f;   // the meter's resulting power ratio
  float accuracyError = 0.0f;

  // Byte offsets of the fields.
  static constexpr size_t kEyeOffset = 4, kHeadingOffset = 16, kClubOffset = 20, kFairwayOffset = 21,
                          kGreenOffset = 22, kWindOffset = 23, kLieOffset = 24, kBallOffset = 28,
                          kWindDirectionOffset = 924, kShotTypeOffset = 928, kPowerOffset = 932,
                          kAccuracyOffset = 936;
  void Write(uint8_t out[kRemoteShotRecordSize]) const;
  // False (the record unchanged) for bytes no shooter writes: another
  // message id, a club above 20, a condition byte above 2, nonzero padding
  // or a ball image ReadBallRecord refuses.
  bool Read(const uint8_t in[kRemoteShotRecordSize]);
};

// ---- what the shot hands to the rest of the program -------------------------------------------

struct ShotServices {
  // The in-game interface.
  void (*refreshGameScreen)() = nullptr;        // RefreshGameScreen(0, 1, 0, 0)
  void (*restoreSavedPage)() = nullptr;         // the game view's saved page
  void (*restoreHud)(int redrawGolfer) = nullptr;  // RestoreHudBeforeShot's HUD work
  void (*closeChatInput)() = nullptr;           // the message panel's input line, capture off
  void (*hideHoleInfo)() = nullptr;
  void (*leaveScreen)() = nullptr;              // no current screen, the after-shot flag cleared
  void (*setUpShotInset)(int forced) = nullptr;  // detaches the flag animation first
  void (*trackBallOnHoleMap)() = nullptr;       // redraws the map, its backspin marker, tracks the ball
  void (*drawGolferInset)() = nullptr;
  void (*drawHoleMap)() = nullptr;
  void (*startAutoReplay)() = nullptr;
  void (*onShotFinished)() = nullptr;           // the after-shot handler
  void (*clearGreenReaderAim)() = nullptr;      // the green reader's cached aim point
  void (*resetAimTarget)() = nullptr;           // AimTarget::Reset(0, 0, 0, 1)
  // The replay buffer.
  int16_t (*beginReplay)() = nullptr;           // stops the last recording, begins one: 0 or 2
  uint32_t (*recordBallFlight)(BallState &ball, float dt) = nullptr;  // -> duration, ms
  void (*setRestSurface)(uint16_t surface) = nullptr;
  void (*addReplayRecord)(uint32_t time, const Vec3 &position, const uint8_t *state, const Vec3 *spin) = nullptr;
  void (*endReplay)(uint32_t time) = nullptr;
  void (*clearReplayPlaying)() = nullptr;
  // The scene: views, animations and cameras.
  bool (*mainViewEye)(Vec3 &eye, uint32_t &heading) = nullptr;
  void (*setMainViewEye)(const Vec3 &eye, uint32_t heading) = nullptr;
  void (*flyToFrontView)() = nullptr;           // the 0.5-s fly-over before a 3-D shot
  int (*detailSetting2)() = nullptr;            // the second detail-level setting
  void (*freeGolferImages)(GolfPlayer *player) = nullptr;  // both swing animations' images
  int16_t (*addBallAnim)(GolfPlayer *player) = nullptr;    // list slot 2, running
  void (*setCameraTiming)(uint32_t durationMs, uint8_t randomCursor) = nullptr;
  void (*clearCameraMover)() = nullptr;
  int (*startShotCamera)(int kind) = nullptr;   // -> the camera start's result
  bool (*canTimeAimPass)() = nullptr;           // the cameras know when the ball passes the aim
  int (*activeMover)() = nullptr;               // 0 none, 1 full-screen, 2 picture-in-picture
  bool (*moverHasWork)() = nullptr;
  void (*dropMover)() = nullptr;
  void (*moverGolferFlags)(uint32_t &second, uint32_t &first) = nullptr;
  const ViewProjection *(*moverView)() = nullptr;
  void (*copyMainViewToSecond)() = nullptr;
  void (*pageInHoleData)() = nullptr;
  void (*beginMover)() = nullptr;
  void (*finishMover)() = nullptr;
  // The shot view's film: readied for the coming shot by the full-screen
  // camera preference (gSwapToShotView set when there is one), finished
  // once the playback is over; the main view made the full picture again
  // as a turn begins.
  void (*prepareShotView)() = nullptr;
  void (*finishShotView)() = nullptr;
  void (*returnToMainView)() = nullptr;
  const ViewProjection *(*mainView)() = nullptr;
  void (*resumeAnimations)() = nullptr;
  void (*restartAnimationClocks)() = nullptr;
  void (*saveBallCart)() = nullptr;
  bool (*runAnimationFrame)() = nullptr;        // one frame; -> whether any animation still runs
  bool (*ballAnimVisible)(GolfPlayer *player) = nullptr;
  void (*eraseBallAnim)(GolfPlayer *player) = nullptr;
  // Sounds and the announcer.
  void (*serviceSounds)() = nullptr;
  void (*announceShotResult)(int startSurface, int yards, int club) = nullptr;
  void (*clearCommentaryCut)() = nullptr;
  void (*announceFlightEnd)(const BallState &ball) = nullptr;
  void (*stopCommentary)() = nullptr;
  // The network, the checkpoint and the menus.
  void (*sendGameData)(const uint8_t *data, size_t size) = nullptr;  // to every other machine
  void (*writeCheckpoint)() = nullptr;
  bool (*attractEndRequested)() = nullptr;      // a key toggled, a button held, activation lost
  // The computer golfer's turn (ComputerGolfer::TakeTurn of a plan of the
  // kind; kind 0 or 1).
  void (*takeComputerTurn)(GolfPlayer *player, int kind) = nullptr;
  // What the computer golfer's planning reads and runs: the swing meter's
  // shot computation into a ball, the replay buffer's record count and a
  // record's ball height, the shot clock's per-frame update.
  void (*computeShot)(BallState &ball, const GolferRecord &record) = nullptr;
  int32_t (*replayCount)() = nullptr;
  float (*replayHeight)(int32_t index) = nullptr;
  void (*updateShotClock)() = nullptr;
  void (*aimAtHoleTarget)(GolfPlayer *player) = nullptr;
  void (*aimAtPin)(GolfPlayer *player) = nullptr;
  void (*turnMainViewToAim)(int threeD) = nullptr;
  void (*presentWholeScreen)() = nullptr;
};
extern ShotServices gShotServices;

// ---- the turn and shot operations (the players' own are in golf_player.h) -----------------------

// Arms the single timeout: the GamePlayer's shot, 4 s after its turn began.
inline constexpr int32_t kAutoShotSeconds = 4;
// The timeout's callback: one animation frame, the golfer inset and the
// hole map drawn, the screen presented, then the current player's PlayShot.
void AutoShotTask();

// Whether the shot shows in the inset view and whether the inset follows it:
// by the full-screen camera preference (1, 2, or 6 where the detail and the
// hole allow it), the follow preference, a rest out of bounds or on a special
// surface, a shot from the green, and the first landing's distance from the
// eye (yards).
struct ShotInsetChoice {
  uint32_t view = 0;
  uint32_t follow = 0;
};
ShotInsetChoice ChooseShotInset(int32_t fullCamPref, bool fullCam6, int32_t followPref, bool special, bool fromGreen,
                                float landingDistance);

// 1 when the current player's ball lies where the putting view applies.
int IsPuttingSurface();
// The HUD as it was before the shot (PlayShot passes 0).
void RestoreHudBeforeShot(int redrawGolfer);
// Copies the launch fields of `ball` into gLastShotLaunch, records the whole
// flight in `timeStep` steps, and keeps its rest surface. -> duration, ms.
uint32_t RecordFlight(BallState &ball, float timeStep);

