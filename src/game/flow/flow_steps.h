// Steps of the base game's turn and hole flow that modes reuse on their own
// terms (golf_flow.cpp).
//
// Main thread only.
#pragma once

#include <cstdint>

class GameModeBase;

// AdvanceTurn without its reset of the round's sounds (the ambient loops
// stopped, the load failures cleared, the game sounds made again): the
// next player, or the next hole, or the round's end.
void AdvanceTurnKeepingSounds(GameModeBase &game);
// The pin of the current pin set moves to the hole cell; the view is drawn
// again and presented.
void MoveGamePin(GameModeBase &game, int32_t cell);
// The shot types a player can set up (0, 1, 4-11).
bool IsKnownShotType(uint32_t type);
