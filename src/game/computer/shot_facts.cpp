// The shot facts the computer golfer's risk choice and the announcer read:
// strokes on the hole, holed balls, the match-play hole status, the
// shoot-out's most strokes and the tournament standing.
#include <algorithm>

#include "game/computer/computer_golfer.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"

ShotFactServices gShotFactServices;

namespace {

GolfPlayer *Seat(int32_t i) {
  if (!gCurrentGame || !gCurrentGame->playerGroup || i < 0 || i >= kGroupPlayers) return nullptr;
  return gCurrentGame->playerGroup->players[i];
}

// Strokes on a hole (the picked-up mark dropped) and `extra`, less a
// handicap stroke the golfer receives there, not below 0.
int32_t NetStrokes(GolfPlayer *p, int32_t round, int32_t hole, int32_t extra = 0) {
  uint32_t strokes = 0;
  p->record.GetHoleStrokes(round, hole, &strokes, nullptr);
  int32_t s = static_cast<int32_t>(strokes & ~kPickedUp) + extra;
  if (p->GetsHandicapStroke(hole) == 1) --s;
  return std::max(s, 0);
}

bool Holed(const GolfPlayer *p) { return p->record.ballAnim.ball.inCup != 0; }

}  // namespace

int32_t GetCurrentHoleStrokes() {
  if (!gCurrentPlayer || !gCurrentGame) return 0;
  uint32_t strokes = 0;
  gCurrentPlayer->GetHoleStrokes(&strokes, nullptr);
  return static_cast<int32_t>(strokes & ~kPickedUp);
}

void CountFlaggedPlayers(int32_t count, int32_t *holed, int32_t *examined) {
  const int32_t n = std::clamp(count, 0, static_cast<int32_t>(kGroupPlayers));
  int32_t h = 0;
  for (int32_t i = 0; i < n; ++i)
    if (GolfPlayer *p = Seat(i); p && Holed(p)) ++h;
  if (holed) *holed = h;
  if (examined) *examined = n;
}

int32_t GetMatchHoleStatus(int32_t round, int32_t hole) {
  GolfPlayer *me = gCurrentPlayer;
  if (!me) return -1;
  const int32_t mine = NetStrokes(me, round, hole) + 1;
  bool beatsAll = true, anyHoled = false;
  int32_t bestHoled = 0;
  for (int32_t i = 0; i < kGroupPlayers; ++i) {
    GolfPlayer *p = Seat(i);
    if (!p || p == me || !(p->record.flags & kGolferInUse)) continue;
    const int32_t s = NetStrokes(p, round, hole);
    // A ball still out needs one more stroke at least.
    const int32_t least = Holed(p) ? s : s + 1;
    if (!(mine < least)) beatsAll = false;
    if (Holed(p) && (!anyHoled || s < bestHoled)) bestHoled = s, anyHoled = true;
  }
  if (beatsAll) return 1;
  if (anyHoled && mine == bestHoled) return 0;
  return -1;
}

void GetShootoutMostStrokes(int32_t count, int32_t round, int32_t hole, int32_t *player, int32_t *tie) {
  const int32_t n = std::clamp(count, 0, static_cast<int32_t>(kGroupPlayers));
  int32_t chosen = count, flag = 0, most = -1;
  for (int32_t i = 0; i < n; ++i) {
    GolfPlayer *p = Seat(i);
    if (!p) continue;
    const int32_t s = NetStrokes(p, round, hole, Holed(p) ? 0 : 1);
    if (s > most) {
      most = s;
      chosen = i;
      flag = 0;
    } else if (s == most) {
      flag = 1;
      // The current player keeps the choice among equals.
      if (Seat(chosen) != gCurrentPlayer) chosen = i;
    }
  }
  if (player) *player = chosen;
  if (tie) *tie = flag;
}

void GetTournamentPlaceFacts(GolfPlayer *player, TournamentPlace &out) {
  out = TournamentPlace{};
  if (player && gShotFactServices.tournamentPlace) gShotFactServices.tournamentPlace(player, out);
}
