// What the announcer's rules share: the state of the game as they ask it,
// the facts about ball, pin and scores, and the draws they make.
#pragma once

#include <cstddef>
#include <cstdint>

#include "course/vec3.h"

class GameModeBase;
class GolfPlayer;
struct BallState;

// ---- the game as the rules see it --------------------------------------------------------

uint16_t GameMode();  // the current game's mode id (0 without a game)
bool CommentaryWanted();  // game sounds and commentary on
bool ReplayFlag();  // a saved shot or the highlights play
// The play-off flag, or the shoot-out at its deciding stage.
bool PlayoffOrDecidingStage();
bool CurrentGolferHasVoiceFlag();
bool GolferFlag20(const GolfPlayer *p);
bool GolferFlag10(const GolfPlayer *p);
int32_t CurrentHoleNumber();  // 1..18
int32_t CurrentPar();
bool IsTournamentKind(uint16_t mode);  // 2, 6, 7, 12, 13, 14
bool IsMatchMode(uint16_t mode);       // 8, 9, 10
// The holes of the round from the current one to its last, this one included.
int32_t HolesLeftInRound();
bool IsFirstHoleOfFirstRound();
bool IsLastHoleOfRound();
bool IsLastHoleOfLastRound();
// The current player's two-letter name code (upper case), or false.
bool NameCode(const GolfPlayer *p, char out[3]);

// ---- facts ----------------------------------------------------------------------------------

Vec3 PinPosition();
float BallDistanceToPin(const Vec3 &ball);  // yards
int32_t StrokesOnHole(const GolfPlayer *p);      // the player's strokes on the hole
int32_t NetStrokesOnHole(GolfPlayer *p);          // less a mulligan stroke
bool BallHoled(const GolfPlayer *p);
int32_t MatchStanding();  // holes up for the current player's side (negative: down)
// The skins winner's seat over the active players, -1 when shared.
int32_t SkinsWinner();
int32_t SkinsAtStake();
// The round's score to par over the holes before the current one.
int32_t RoundTotal(GolfPlayer *p);
// Consecutive holes of the round (this one included) played at the score
// `toPar`; this hole counts as one.
int32_t StreakCount(GolfPlayer *p, int32_t toPar);
// The green's centre (mean of Green and Fringe cells); false when the hole
// has none.
bool GreenCentre(Vec3 &out);
// 0 left quarter, 1 middle, 2 right quarter; 99 off the fairway.
int32_t FairwaySide(const Vec3 &ball);
bool HoleHasWater();
bool WaterCountsAsGround();
bool IsWaterSurface(uint8_t code);  // high-nibble codes
bool IsOutOfBoundsSurface(uint8_t code);
// The lie's name (the hole may rename a surface) in capitals.
bool LieNameIs(uint8_t code, const char *name);
bool IsPineStraw(uint8_t code);
// The putt's aim correction (radians, 0..2 pi) from at most six simulated
// putts along the aim; false when no putt could be simulated.
bool PuttAimCorrection(float &angle);
// How many putts the last correction simulated.
extern int32_t gPuttSimulations;

// ---- draws, on the sounds' own random cursor --------------------------------------------

bool CoinToss();
bool Draw(int32_t in, int32_t of);  // true on `in` draws out of `of`

// ---- lines ----------------------------------------------------------------------------------

// One line a rule built: the clip's name and where it comes from. A line
// whose variant came out 0 counts as built but has nothing to say.
struct ClipLine {
  char name[32] = {};
  const char *folder = nullptr;
  uint32_t flags = 0;
  bool built = false;
  bool silent = false;
};
// name (stem, or stem and its number) with `count` variants (0 or less: no
// variant number).
bool BuildLine(ClipLine &line, const char *name, int32_t count, const char *folder, uint32_t flags = 0);
// Queues a built line (one with nothing to say is skipped).
void QueueLine(const ClipLine &line);
