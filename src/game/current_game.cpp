/*
 * Defines the current game pointer and frees each game's player group.
 */
#include "game/current_game.h"

#include "game/player_group.h"

GameModeBase *gCurrentGame = nullptr;

GameModeBase::~GameModeBase() { delete playerGroup; }
