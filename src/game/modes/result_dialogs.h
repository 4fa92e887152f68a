// The hole games' dialogs as the modes call them: the installed dialog of
// the in-game interface, or a stand-in that records its name in the
// not-built log and closes at once the way the dialog closes (0x715 when
// the game is over, else 0x723), so a game plays on without them.
//
// Main thread only.
#pragma once

#include <cstdint>

// Posts what a closing result dialog posts for the current game.
void CloseGameDialog();

void ShowMatchDialog();
void ShowShootoutStandings(int32_t seat);
void ShowTimedGameMessage(uint32_t kind, const char *text);
// The skins result's last step (see ModeServices::finishSkinsHole).
void FinishSkinsHole();
// The stand-in of FinishSkinsHole, for the doubles that record the call.
void FinishSkinsHoleNow();
// A one-button message box (stand-in: none shown).
void ShowModeMessage(const char *text);
