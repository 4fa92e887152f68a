// The current game as the main loop sees it: the object that receives golf
// messages and timer ticks. The game modes fill this in.
#pragma once

#include <cstdint>

#include "sys/jw/jw_mem.h"

class GameModeBase : public JW_MemObject {
 public:
  GameModeBase() = default;
  virtual ~GameModeBase() = default;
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
