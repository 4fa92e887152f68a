// The current game as the main loop sees it: the object that receives golf
// messages and timer ticks. The game modes fill this in.
#pragma once

#include <cstdint>

#include "course/vec3.h"
#include "sys/jw/jw_mem.h"

class PlayerGroup;

class GameModeBase : public JW_MemObject {
 public:
  GameModeBase() = default;
  virtual ~GameModeBase();
  GameModeBase(const GameModeBase &) = delete;
  GameModeBase &operator=(const GameModeBase &) = delete;

  // A golf message (window message 0x700: id = wParam, parameter = lParam);
  // the window procedure also passes WM_TIMER as id 0x113 with the timer id.
  // The base ignores it.
  virtual void OnGolfMessage(uint32_t id, intptr_t parameter) {}
  // Nonzero for games with a turn order (suspending then marks the game).
  virtual int HasTurnOrder() { return 0; }
  // The mode by kind: 0 the mode id; 1 the family (6 for every Internet
  // mode); 2 the specific Internet id.
  virtual int32_t GetGameMode(int kind) {
    if (kind == 1 && (modeId == 6 || modeId == 7 || modeId == 16 || modeId == 17)) return 6;
    return modeId;
  }

  // ---- what the players and the player group ask of the game ----
  // Where play stands: round, hole (0-17) and the seat on turn (0-3).
  uint16_t GetCurrentRound() const { return courseSelection.currentRound; }
  uint16_t GetCurrentHole() const { return courseSelection.currentHole; }
  uint16_t GetCurrentPlayerIndex() const { return courseSelection.currentPlayer; }
  // The tee point and the tee's reference (aim) point of a tee index. The
  // base leaves both at the origin until the modes place them.
  virtual void GetTeePosition(int32_t tee, Vec3 *teePoint, Vec3 *referencePoint) {
    if (teePoint) *teePoint = {};
    if (referencePoint) *referencePoint = {};
  }
  // The active player farthest from the pin; false when nobody qualifies.
  virtual bool ChooseNextPlayer(uint16_t *out) { return false; }
  // The driving range answers these; every other mode says 0.
  virtual uint32_t UsesRotatingOrder() { return 0; }
  virtual uint32_t IsRangeGame0() { return 0; }
  virtual uint32_t IsNetworkGame() { return networkGame; }

  struct {
    uint16_t currentRound = 0;
    uint16_t currentHole = 0;
    uint16_t currentPlayer = 0;
  } courseSelection;
  PlayerGroup *playerGroup = nullptr;  // owned; the players of the game
  uint32_t resumedGame = 0;        // continues a saved game or a checkpoint
  uint32_t highlightPlayback = 0;  // only replays saved highlights
  uint32_t networkGame = 0;        // 1 in a network game
  uint32_t localPlayer = 0;        // this machine's seat in a network game

  int32_t modeId = 0;           // the mode factory's id (0-17)
  uint32_t suspended = 0;       // set while the application is suspended (turn-order games)
  uint32_t gameShown = 0;       // nonzero while a game is shown
  uint16_t pinIndex = 0;        // pin of the current hole
  uint32_t mayCancel = 0;       // Esc in the course-disc prompt abandons a course load
  uint32_t quitFlag = 0;        // set when a course load is abandoned
  uint32_t turnInProgress = 0;  // cleared then
  uint8_t skyPreset = 0;        // 0-5
  uint16_t windHeading = 0;     // 65536 to the turn
  uint32_t modalDialog = 0;     // 1 while a modal dialog runs
};

// Null until the start-up sequence has made a game.
extern GameModeBase *gCurrentGame;

// The golf message and the timer id as the game sees them.
constexpr uint32_t kGolfMessage = 0x700;
constexpr uint32_t kGolfTimerId = 0x113;
