// Golf messages and the turn, hole and round flow of the base game.
//
// Every step of play ends by posting the next golf message (window message
// 0x700, the id in wParam) to the queue window; GameModeBase's dispatcher
// decides what follows. The work the handlers hand to the scene, the in-game
// interface, the audio, the display and the menus goes through one import
// table call (GolfFlowCall); the program installs the real services, tests
// install recording doubles, and without any the calls do nothing (the null,
// headless game).
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

struct ViewProjection;
class GolfPlayer;

// ---- golf-message ids ----------------------------------------------------------------------

enum GolfMessageId : uint32_t {
  kGolfConnectionLost = 0x701,
  kGolfPlayerDropped = 0x702,
  kGolfChatLine = 0x703,  // block
  kGolfGameStart = 0x705,
  kGolfPrepareHole = 0x706,
  kGolfLoadHole = 0x707,
  kGolfHoleStart = 0x708,
  kGolfHoleLoadFailed = 0x709,
  kGolfTurnSync = 0x70a,
  kGolfShowTurn = 0x70b,
  kGolfTurnReady = 0x70c,
  kGolfTurnBegin = 0x70d,
  kGolfQuitGame = 0x70e,
  kGolfRemoteShot = 0x70f,  // block
  kGolfDebugStatus = 0x710,
  kGolfHoleOut = 0x711,
  kGolfShotDone = 0x712,
  kGolfNextHole = 0x713,
  kGolfRoundDone = 0x714,
  kGolfEndGame = 0x715,
  kGolfSyncAck = 0x716,       // block
  kGolfSyncRequest = 0x717,   // block
  kGolfBallPosition = 0x718,  // block
  kGolfAfterShotDone = 0x71b,
  kGolfTakeBackShot = 0x71c,
  kGolfRetakeTwoStrokes = 0x71d,
  kGolfDropBall = 0x71e,
  kGolfRemoteBallDrop = 0x71f,  // block
  kGolfRetakeOneStroke = 0x720,
  kGolfSendBallPosition = 0x721,
  kGolfShotClockInfraction = 0x722,  // block
  kGolfStandingsClosed = 0x723,
  kGolfResumeAfterStandings = 0x724,
  kGolfSetWindDirection = 0x729,
  kGolfPlayerLeft = 0x72a,
  kGolfDiscardCheckpoint = 0x72b,
  kGolfSkipHole = 0x72c,
  kGolfPing = 0x72e,       // block
  kGolfPingReply = 0x72f,  // block
  kGolfPickUpBalls = 0x731,
  kGolfMovePin = 0x902,
  kGolfPlaceBall = 0x903,  // block
};

// True for the ids whose lParam is a memory-manager block the handler frees.
bool GolfMessageCarriesBlock(uint32_t id);
// lParam 666 of 0x70b redraws the turn without going on to 0x70a.
inline constexpr intptr_t kRedrawTurnOnly = 666;
// 0x703: the block's header, then the record's code at byte 8, its text at
// byte 12 in at most 80 bytes (zero-terminated only by the sender's word)
// and a name the receiver does not show.
inline constexpr size_t kChatTextOffset = 12;
inline constexpr size_t kChatTextMax = 80;

// ---- the dispatcher's and the flow's globals ---------------------------------------------------

extern uint32_t gEndingGame;      // set while 0x715 runs: a second one is ignored
extern uint32_t gViewOffsetsSet;  // the main view has the turn's side and back offsets
extern uint32_t gPlayerChanged;   // the last BeginPlayerTurn changed the player
// Set from the post of 0x712 for a shot played out until that 0x712 is
// taken (or the queue is cleared): the turn is over, and the waiting 0x712
// moves it on.
extern uint32_t gShotDonePending;
// Posts 0x712 for the shot just played out.
void PostShotDone();
// The view at which the last shot's camera ended (the shot code sets it);
// PresentTurn reads it once and clears it.
extern const ViewProjection *gLastShotView;

// The hole's wind: minus 8192 times the course wind table's entry for
// hole + 1, as a 16-bit angle.
uint32_t GetHoleWindDirection(int32_t courseIndex, int32_t hole);

// A fly-over from one view to another (the scene's transition camera).
struct FlyOverRequest {
  const ViewProjection *from = nullptr;  // null: a copy of the main view
  const ViewProjection *to = nullptr;    // null: the main view
  float seconds = 0.0f;                  // 0: 1.5
  uint32_t follow = 0;
  uint32_t mode = 0;
  uint32_t fullPageTarget = 0;  // the target's viewport is set to the full page first
};
// Runs the fly-over through the scene (only in 3-D hardware mode, decided
// by the scene; both views must exist).
void FlyOverHole(const FlyOverRequest &request);

// ---- what the flow asks of the other parts ---------------------------------------------------

enum class FlowCall : uint16_t {
  // input, cursor, keyboard filter, display
  kLockInput,            // a: 1 lock, 0 unlock
  kShowCursor,           // the cursor's show count up
  kHideCursor,           // and down
  kCentreCursor,         // at the screen centre minus 16 pixels each way
  kKeyboardFilter,       // a: 1 install, 0 remove
  kPresent,              // present the screen
  kSetGameDisplay,       // resolution a, mode b
  kFullRedrawNext,       // the screen-update state 2
  kScreenUpdates,        // a: 1 enable, 0 disable
  kCopyPageToBackground,
  kMarkScreenDirty,
  kPresentWholeScreen,
  kClearPages,           // both pages to colour 0, whole screen dirty
  kRestartTimeout,       // the program's timeout with its hold flag
  kAttractDemoRunning,   // -> 1 while the attract demo plays
  // screens and the in-game interface
  kDeleteFrontEndScreen,
  kCurrentScreenControls,  // a: 1 show and enable, 0 hide and disable
  kDetachScreen,
  kReattachScreen,
  kMakeInGameScreenCurrent,
  kInGameScreenExists,   // -> 1 when it does
  kEnterInGameScreen,
  kInstallPalette,
  kTearDownInGameScreen,
  kMeterActive,          // a: 1 activate, 0 deactivate
  kUpdateGolferInset,    // a: the player
  kBuildHoleMap,
  kAddChatLine,          // a: terminated text, b: the sender's network id
  kStartShotClock,
  kHoleOutSequence,
  kTakeBackShot,
  kRetakeTwoStrokes,
  kDropBall,
  kRetakeOneStroke,
  kRestoreHudPage,
  kPickUpBalls,          // a: argument
  kClearReplayPending,
  kStopReplayRecording,
  kClearShotChoice,
  kFreeFontSet,
  // scene
  kSuspendAnimations,
  kResumeAnimations,
  kClearAnimations,
  kRemoveFinishedAnimations,  // -> error
  kMarkAnimationsDrawn,
  kShutDownFlags,
  kDeleteShotSprites,
  kRestartBallCart,
  kAllocateTextures,     // a: argument
  kTextureReloadPending, // -> the texture-reload byte the team-cup set-up sets
  kClearTextureReload,
  kResetRenderStates,
  kReleaseTextures,
  kRenderMainView,       // a: useOffsets, b: detail -> error
  kStartGrassOverlay,
  kReleaseGrassOverlay,
  kClearRenderCounters,
  kEndOpenFrame,
  kFreeScaledImages,
  kAllocSceneBuffers,    // -> error
  kFreeSceneBuffers,
  kLockRenderData,       // -> error
  kUnlockRenderData,
  kSetViewOffsets,       // a: the player (its turnViewA, turnViewB)
  kSurfaceUnderEye,      // -> surface class
  kFlyOver,              // a: const FlyOverRequest *
  kHoleFlyOverValue,     // -> the loaded hole's fly-over value
  kRemoveBallAnim,       // a: the player
  kPrepareBallImages,    // a: the player
  kResetGolferAnims,     // a: the player
  kDetachGolferAnims,    // a: the player -> error
  kResetGroupAnims,
  // course data
  kHoleLoaded,           // -> 1 when hole data is loaded
  kUnloadCourse,         // -> error
  kFreeHoleData,         // -> error
  kLoadCourseFiles,      // a: course index, b: hole (1-based) -> error
  kPreloadCourse,        // a: course index -> error (network games)
  kClearPointEvents,
  kFreeWindObjects,
  kPlaceBallAtPosition,  // a: the player; its stored position and flight phase
  // audio
  kStopAmbientLoops,
  kStartAmbientLoops,
  kResetSoundLoadFailures,
  kCreateGameSounds,
  kFadeShotLoop,
  kFlushAnnouncer,
  kAnnounceHole,
  kAnnouncerPlaying,     // -> 1 while a clip plays
  kHoleCommentary,
  kClearAnnouncerHole,
  // players and modes still to come
  kBeginTurn,            // a: the player
  kPlayComputerShot,     // a: the player
  kVornHoleStart,
  kClearCheckpoint,
  kCloseConnection,
  kNetConnectionType,    // -> the network connection type (0: the Internet game server)
  // front end
  kExitGameToMenus,
  kShowFrontEndAfterGame,
  kRestoreHighlightGame,  // -> the game that was current before the playback
  kReopenHighlights,
  // network play
  kHudExists,            // -> 1 once the HUD exists (play has begun)
  kInGameScreenCurrent,  // -> 1 while the in-game screen or the replay bar is current
  kRefreshHoleInfo,      // the hole information panel
  kResumeAfterShot,      // play goes on after the shot (the after-shot's resume)
  kCount
};

using GolfFlowService = intptr_t (*)(FlowCall call, intptr_t a, intptr_t b);
// Null: every call answers 0 and does nothing.
extern GolfFlowService gGolfFlowService;
intptr_t GolfFlowCall(FlowCall call, intptr_t a = 0, intptr_t b = 0);
// The call's name, for traces and debug text.
const char *FlowCallName(FlowCall call);
