// The localised texts of the interface. The game text file of the chosen
// language fills them; until it is read they hold the English texts.
#pragma once

extern const char *gWindStr;  // the wind panel's label
