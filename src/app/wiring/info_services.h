// The information panels as the program wires them.
#pragma once

// The distance, lie and hole panels and the golfer figure on the in-game
// screen, and the calls of the aim, the settings menu, the shot and the
// after-shot that reach them.
void InstallInfoPanels();
