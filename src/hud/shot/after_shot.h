// What happens once a played shot rests: OnShotFinished classifies the lie,
// counts the stroke against the limit, shows the result banners and either
// opens the after-shot menu (gReplayBar) with the choices the rules allow
// or takes the default at once. Every choice ends in one of six sequences
// (continue, gimme, mulligan, stroke and distance, drop, pick up), each of
// which finishes with ResumePlayAfterShot: golf message 0x71B.
//
// Pieces built elsewhere (the drop chooser, the hole map, sounds, the
// message panel, the shot clock, the hole information panel, the foursomes'
// partner ball, the hole's re-tee flag) are reached through
// gAfterShotSeams; a seam left null does nothing (a value seam answers as
// its comment says).
//
// Main thread only.
#pragma once

#include <cstdint>

#include "course/vec3.h"

// The after-shot menu's items.
enum AfterShotItem : int {
  kItemContinue = 0,
  kItemGimme = 1,
  kItemReplay = 2,
  kItemReplayCamera = 3,
  kItemMulligan = 4,
  kItemPickUp = 5,
  kItemDrop = 6,
  kItemStrokeAndDistance = 7,
  kItemSaveShot = 10,
  kItemProAmPickUp = 11,
  kAfterShotItems = 12,
};

// The module's state (one instance).
struct AfterShotState {
  uint32_t afterShotActive = 0;  // OnShotFinished .. ResumePlayAfterShot
  uint32_t saveShotAllowed = 0;  // every sequence sets it; a saved shot clears it
  int32_t pickedUpCount = 0;     // players who picked up on this hole
  uint32_t holeClosed = 0;
  uint32_t savedCharge[4] = {};  // the star-charge words before this shot's banners
};
extern AfterShotState gAfterShot;

// Where the ball lies, as the after-shot rules see it (surface in the
// high-nibble form).
struct BallLie {
  bool inWater = false;
  bool outOfBounds = false;
  bool relief = false;  // E.S.H., cart path or the hole's extra hazard code
  bool Drop() const { return inWater || relief; }
};
BallLie ClassifyLie(uint8_t surface);
// No ball is dropped on out of bounds, water (unless playable), sand,
// bunker, green or fringe, nor on a surface whose physics row has no flags.
bool NoDropSurface(uint8_t surface);

// Everything the item rules read.
struct AfterShotFacts {
  bool drivingRange = false;
  bool human = false;       // a person at this machine (golfer flag 0x20)
  bool lastOfTurn = false;  // the turn belongs to this machine
  bool replayGame = false;  // highlights or a saved-shot replay
  bool turnOrder = false;
  uint16_t mode = 0;
  bool mulliganOption = false, hasMulligan = false;
  bool gimmeOption = false, tapIns = false;  // the game's option, golfer flag 0x1000
  float pinDistance = 0.0f;  // yards, 3-D
  bool holed = false;
  BallLie lie;
  bool fromTee = false;        // played from a tee of a hole with the re-tee flag
  bool shootoutStage = false;  // the shoot-out's deciding-stage word is set
  bool pickUpLeavesHoleOpen = false;  // one more stroke still gives no result
  bool allowsShotSaving = false, saveShotAllowed = false;
  bool golferFlag10 = false;  // a built-in golfer (pro-am's pick-up is not his)
  bool limitReached = false;
  uint32_t infractions = 0;   // the player's shot-clock infractions
};

struct AfterShotItems {
  bool on[kAfterShotItems] = {};
  bool replayApplies = false;  // T: stroke and distance applies
  bool dropApplies = false;    // A
  bool gimmePossible = false;  // G
};
// The menu's switches and the three defaults' conditions.
AfterShotItems DecideAfterShotItems(const AfterShotFacts &facts);
// What the last OnShotFinished decided.
extern AfterShotItems gLastAfterShotItems;

// The drop point: 3 yards beyond the reference point r, away from the ball
// c, unless no ball may be dropped there (then r). surfaceAt gives the
// surface byte at a ground point (x, y).
Vec3 ChooseDropPoint(const Vec3 &r, const Vec3 &c, uint8_t (*surfaceAt)(float x, float y));
inline constexpr float kDropDistance = 3.0f;
// Gimme range: closer than 14 inches.
inline constexpr float kGimmeInches = 14.0f;

// The 20-byte drop message {0x71F, x, y, z, 0}, little-endian.
inline constexpr uint32_t kDropMessageSize = 20;
void WriteDropMessage(const Vec3 &point, uint8_t out[kDropMessageSize]);

// ---- the operations -------------------------------------------------------------------------------

void OnShotFinished();
void ApplyOneStrokeRetake();
void StartHoleOut();
void RestoreStateBeforeShot();
void ApplyTwoStrokeRetake();
void StartBallDrop();
void PickUpRemainingBalls(bool noResume);
int32_t ResumePlayAfterShot();
// The hole starts: nobody has picked up yet.
void ResetAfterShotForHole();

// ---- seams ---------------------------------------------------------------------------------------

struct AfterShotSeams {
  // The drop chooser: the player picks the point, starting from `start`
  // (null: the start is taken).
  Vec3 (*chooseDropPoint)(const Vec3 &start) = nullptr;
  bool (*holeReteeFlag)() = nullptr;       // null: no re-tee
  bool (*gimmesAllowed)() = nullptr;       // the game's gimme option (null: on)
  void (*showBallOnHoleMap)() = nullptr;
  void (*playCupSound)() = nullptr;
  void (*playCrowdReaction)(int holed) = nullptr;
  void (*eraseMessagePanel)() = nullptr;
  void (*shotClockTimeOut)() = nullptr;    // the shot clock's time-out handling
  bool (*shotClockExpired)() = nullptr;    // null: not run out
  void (*refreshHoleInfoLine)(int player) = nullptr;
  void (*resetAggrSafe)() = nullptr;
  // The foursomes' stroke check around a tentative stroke (player index).
  void (*beginStrokeCheck)(int player) = nullptr;
  void (*endStrokeCheck)(int player) = nullptr;
  // Every player's star-charge word (null: 0; set ignored).
  uint32_t (*starCharge)(int player) = nullptr;
  void (*setStarCharge)(int player, uint32_t value) = nullptr;
  // The result banners of the shot just played (WriteShotTextLines).
  void (*writeBanners)() = nullptr;
  // The menu: built and made current; its countdown started (tick, 1 fires
  // at once) or left off; its list made active.
  void (*setItemEnabled)(int item, bool on) = nullptr;
  void (*buildMenu)() = nullptr;
  void (*startCountdown)(uint32_t tick) = nullptr;
  void (*activateMenu)() = nullptr;
  // The replay loop runs (no countdown is started then).
  bool (*replaying)() = nullptr;
  // Waits 125 ms and drains pending input; true when a button was among it.
  bool (*waitForClick)() = nullptr;
  void (*pause)(uint32_t ms) = nullptr;
  // To the other machines of a turn-order game.
  void (*sendGameData)(const uint8_t *data, uint32_t size) = nullptr;
};
extern AfterShotSeams gAfterShotSeams;
