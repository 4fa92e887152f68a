// The player group of a game: always four player objects, of which the
// set-up screens and the mode mark the ones in use, and the two arrays that
// fix who plays when. It answers the rules' questions (who is active, who is
// next, has everybody holed out, which built-in golfer is still free), turns
// the mode's opponents into GamePlayers at game start, writes and reloads
// the players' profiles, and saves and loads the four players.
//
// Seats are 0-3; 4 means "no player" in every result.
// Main thread only.
#pragma once

#include <cstdint>

#include "game/flow/golf_player.h"
#include "sys/jw/jw_file.h"
#include "sys/jw/jw_mem.h"

inline constexpr int kGroupPlayers = 4;
inline constexpr uint16_t kNoPlayer = 4;
inline constexpr uint16_t kEmptyOrderEntry = 0xFFFF;

// The built-in golfer tried first for a computer opponent (a set-up setting).
extern uint32_t gPreferredGolfer;

class PlayerGroup : public JW_MemObject {
 public:
  explicit PlayerGroup(int n = kGroupPlayers);
  virtual ~PlayerGroup();
  PlayerGroup(const PlayerGroup &) = delete;
  PlayerGroup &operator=(const PlayerGroup &) = delete;

  virtual void CopyFrom(const PlayerGroup &other);

  // No range check: callers pass 0-3.
  GolfPlayer *GetPlayer(int i) const { return players[i]; }

  uint16_t CountActivePlayers() const;
  uint16_t CountEnteredPlayers() const;
  int NoSelectedPlayerLeft() const;
  uint16_t FindFreeSlot() const;
  int HasGolferIndex(uint32_t golfer) const;
  int AllPlayersDone() const;
  int AllBallsOnGreen() const;
  int HasHoleStarted() const;

  // ---- order of play ----
  void ResetOrder();
  void OrderByScore();
  uint16_t NextToPlay();
  uint16_t FindOrderPosition(uint16_t i) const;
  uint16_t SetOrderSlot(uint16_t i);
  int ChooseNextPlayerWithinLimit(uint16_t *index);

  void DeactivatePlayer(int i);
  void ClearScores();
  void ResetForNewGame();
  void ClearPlayerStats();
  void FreeGolferAnimImages();

  // ---- network synchronisation ----
  void SetNetSyncValue(uint32_t id, uint32_t value);
  void ClearNetSyncValues();
  int AllNetSyncValuesEqual(uint32_t value) const;
  int FindByNetPlayerId(uint32_t id) const;

  // A built-in golfer no player in use has yet; 0 when none is free.
  uint32_t PickUnusedRosterGolfer(int opponentsOnly) const;
  void MakeGamePlayers();

  // ---- profiles ----
  void SaveProfiles();
  void ReloadProfilesByKind();
  int16_t UpdateLastGamePlayers(JW_FileSpec *folder, const char *name);

  // ---- saved games and checkpoints ----
  // The file form: the four players, turnQueue, playOrder. The memory form:
  // the four players, playOrder, turnQueue. 0 or the first error. With
  // writeOffsets the file's head notes where each record starts (words 1-4
  // of a saved game); a load with offsetsNoted refuses a record found
  // anywhere else.
  int16_t Save(JW_FileHandle file, int writeOffsets);
  int16_t Load(JW_FileHandle file, int offsetsNoted);
  int16_t SaveToMemory(JW_MemCursor *cursor);
  int16_t LoadFromMemory(JW_MemCursor *cursor);

  // ---- fields, in this order ----
  GolfPlayer *players[kGroupPlayers] = {};
  int32_t count = 0;
  uint16_t turnQueue[kGroupPlayers] = {};
  uint16_t playOrder[kGroupPlayers] = {};
};

// Hands the data-folder lookup the current game's active players.
void InstallPlayerServices();

// ---- what the group asks of the profile files ----------------------------------------
// The profile files' calls (game/flow/golfer_profile.h); tests may put their own in.

// Writes the player's record into its existing profile file.
extern int16_t (*gSaveGolferProfile)(GolfPlayer *player);
// Fills the player's record from the profile of that name and kind flag.
extern int16_t (*gLoadGolferProfile)(GolfPlayer *player, const char *name, uint32_t kind);
