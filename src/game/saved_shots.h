// Saved shots: 1,416-byte records of one stroke each, in the "SAVESHOT"
// folder beside the program: the player's own ("SHOT%04d.DAT"), and the
// game's best drive and best putt, whose value sits at byte 384.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "sys/jw/jw_file.h"

inline constexpr uint32_t kSavedShotBytes = 1416;
inline constexpr uint32_t kSavedShotValueOffset = 384;
inline constexpr const char *kSavedShotsFolderName = "SAVESHOT";
inline constexpr const char *kBestDriveFile = "SHOTBEST.DAT";
inline constexpr const char *kBestPuttFile = "SHOTPUTT.DAT";

// The program folder's "SAVESHOT", created when missing. 0 or the file layer's code.
int16_t GetSavedShotsFolder(JW_FileSpec *out);
