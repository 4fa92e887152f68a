// The replay of one saved shot from the highlights screen: a game of its
// own that loads the shot's course and hole, seats the saved golfer with the
// saved ball, sets the view, the aim and the wind as they were, and plays
// the stroke again through the ordinary shot sequence. While it is current
// its highlightPlayback flag ends the playback after the shot; deleting it
// makes the game that was current before current again.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "game/flow/current_game.h"
#include "game/records/saved_shots.h"

class GolfPlayer;
class GolferRecord;

class SavedShotReplayGame : public GameModeBase {
 public:
  // Reads the shot's file from the saved-shot folder; `loaded` tells
  // whether it could be played (else `loadError` is -1 when its course is
  // not installed).
  explicit SavedShotReplayGame(const char *fileName);
  ~SavedShotReplayGame() override;

  void StartGame() override;        // sets up the hole and plays the stroke
  void ReleaseHoleData() override;  // the replay's clean-up, then the base's

  uint32_t loaded = 0;
  int32_t loadError = 0;
  GameModeBase *previousGame = nullptr;
  GolfPlayer *previousPlayer = nullptr;
  std::unique_ptr<uint8_t[]> shotRecord;  // the file's kSavedShotBytes
  GolfPlayer *replayPlayer = nullptr;
  GolferRecord *replayRecord = nullptr;
  uint16_t replayPinSet = 0;
};

// Creates the replay of the named shot and starts it: 0, 2 (no memory), 8
// (the shot's course is not installed) or 1 (the file cannot be read or is
// no shot record).
int16_t StartSavedShotReplay(const char *fileName);

// What the replay asks of the in-game interface (null: nothing).
struct ShotReplayHooks {
  int16_t (*createReplayBar)() = nullptr;  // when none exists; 0 or an error
  void (*resetShotPages)() = nullptr;      // the page views as after a shot
};
extern ShotReplayHooks gShotReplayHooks;
