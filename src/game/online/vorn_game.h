// The recorded-professionals mode (mode id 7): a round against a
// professional whose shots at an actual event are kept by the service. The
// VORN screens fill gVornGame before the game is made; during play the mode
// downloads each hole's pin as the professional played it and, whenever a
// recorded player is on turn, his next shot file, which it applies to him
// and plays as his stroke. The person plays his own shots. Otherwise it is
// the Internet tournament: registered and scored online (unless the round
// is unscored), with standings between holes.
//
// Main thread only; the downloads block it, and a failed one waits behind
// the wait screen until it comes or the player ends the tournament.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/online/inet_tournament_game.h"

// The game chosen in the VORN screens (490 bytes, little-endian, stored
// whole by the checkpoint).
#pragma pack(push, 1)
struct VornGameRecord {
  uint8_t head[4];
  int8_t lastRound;   // the game has (lastRound + 1) x 18 holes, at most 90
  int8_t firstRound;  // the round of the first hole-list entry
  uint8_t unused6[54];
  uint32_t eventNumber;
  uint8_t unused64[32];
  int8_t holeList[90];  // holes 0-17 in playing order; a negative entry ends it
  uint8_t unused186[260];
  char proName[32];
  uint32_t shotCounter;  // shot files asked for on this hole
  uint32_t holeCounter;  // position in holeList
  uint32_t noScoring;    // an unscored round (the screens' TV mode)
};
#pragma pack(pop)
static_assert(sizeof(VornGameRecord) == 490);
static_assert(offsetof(VornGameRecord, lastRound) == 4 && offsetof(VornGameRecord, firstRound) == 5);
static_assert(offsetof(VornGameRecord, eventNumber) == 60 && offsetof(VornGameRecord, holeList) == 96);
static_assert(offsetof(VornGameRecord, proName) == 446 && offsetof(VornGameRecord, shotCounter) == 478);
static_assert(offsetof(VornGameRecord, holeCounter) == 482 && offsetof(VornGameRecord, noScoring) == 486);

extern VornGameRecord gVornGame;
// 1 while a shot download runs (a second one is ignored).
extern uint32_t gVornDownloadBusy;
// Set by the wait screen's cancel.
extern std::atomic<uint32_t> gWaitQuitRequested;

inline constexpr size_t kVornPinBytes = 4;
inline constexpr size_t kVornShotBytes = 940;
inline constexpr int kVornMaxHoles = 90;

// The download paths: "/vorn2000/<event>-<name>/RRHH.pin" and
// ".../RRHHSSSS.dat".
std::string VornPinPath(uint32_t event, const char *proName, uint32_t round, uint32_t hole);
std::string VornShotPath(uint32_t event, const char *proName, uint32_t round, uint32_t hole, uint32_t shot);

class VornGame : public INetTournamentGame {
 public:
  VornGame();

  // The current recorded player's next stroke, downloaded and played.
  void FetchHoleData() override;
  // A person's turn as always; a recorded player's turn goes to 0x70A
  // (his download).
  uint16_t PresentTurn(bool playComputerShot) override;
  void StartGame() override;
  // An unscored round starts a recorded player's stroke at his turn. No
  // machine leads a recorded player's turn: his after-shot 0x71B leaves the
  // turn to the 0x712 his stroke posts, and when he opens the next hole
  // each machine goes on from the standings by itself.
  void HandleGolfMessage(uint32_t id, intptr_t value) override;
  // The Internet tournament's; a next hole also starts its shot count
  // again (the standings' 0x723 / 0x724 move the game on).
  uint16_t StartNextHole(uint32_t *found) override;
  // The next entry of the hole list; none past the last round, at most 90,
  // or at a negative entry (or one above 17), which end the game.
  bool GetNextHole(uint16_t *round, uint16_t *hole) override;
  bool ScoringRefusedByDesign() override { return gVornGame.noScoring != 0; }
};

// The current hole's pin downloaded and moved to (0x708 of the mode, and
// the checkpoint's restore). False when the player gave up the download
// (the game then ends).
bool FetchVornPin();

// A shot file as the service keeps it, checked as a shooter writes it:
// club 0-20, a known shot type, finite eye and meter values, condition
// bytes 0-2 and a ball image the reader takes. False: not a shot file.
struct RemoteShotRecord;
bool ReadVornShotFile(const uint8_t (&bytes)[kVornShotBytes], RemoteShotRecord &out);
