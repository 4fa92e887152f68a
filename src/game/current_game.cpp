#include "game/current_game.h"

GameModeBase *gCurrentGame = nullptr;
