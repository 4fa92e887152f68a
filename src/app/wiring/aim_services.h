// The aim target as the program wires it.
#pragma once

// Its factory on the in-game screen and the seams of the turn, the computer
// golfer, the swing and the modes.
void InstallAimTarget();
