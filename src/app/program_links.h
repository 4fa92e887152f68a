// Where the program joins its libraries: every link table and service table
// the libraries call through is handed the program's own calls here, once,
// as the program starts. Until then each holds its stand-in.
#pragma once

// Called once by WinMain, once the title and the product key are formed and
// before anything the tables serve can run.
void InstallProgramLinks();
// The ball's shot view alone (what its landing, its object hits and its aim
// are judged from), which InstallProgramLinks installs too.
void InstallShotView();
// The animations' links alone (the ball's, the flag's, the frame's), which
// InstallProgramLinks installs with the rest.
void InstallAnimationLinks();
// The green reader's links alone (the game screen's factory, the aim
// target's and the turns' calls), which InstallProgramLinks installs too.
void InstallGreenReader();
// The hole map's links alone (the panel's factory, the image's builds,
// draws, tracking and frees, the drop chooser), which InstallProgramLinks
// installs too.
void InstallHoleMap();
// The driving range's ball cart in the range game, the cameras and replays.
void InstallBallCartLinks();
// The settings menu's camera dialog and swing calibration panels, and the
// calibration answer of the in-game screen, which InstallProgramLinks
// installs too.
void InstallViewDialogs();
// The shot clock's and the chat's links alone (the in-game screen's parts,
// the clock's calls from the swing and the flow, the chat's sends under this
// machine's player name), which InstallProgramLinks installs too.
void InstallShotClockAndChat();
// Whether the ball of the shot being played back has come down: the
// replay plays and its current record, past the launch, has a ground
// contact. A line that
// waits for the landing sounds then (not while the golfer still swings over
// a ball at rest).
bool ShotBallHasLanded();
