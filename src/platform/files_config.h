// Where the stand-in for the game disc lives: the folder that plays the
// disc in the drive.
#pragma once

#include <string>

// QRL_DISC_DIR when set, else the registry store's "Disc Folder" value under
// "Platform"; empty when neither names one (the game then runs without a disc).
std::string PLAT_FilesConfiguredDiscFolder();
// Asks the store again at the next call (tests, and after the setting changed).
void PLAT_FilesForgetDiscFolder();
