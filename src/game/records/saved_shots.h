// Saved shots: 1,416-byte records of one stroke each, in the "SAVESHOT"
// folder beside the program: the player's own ("SHOT%04d.DAT"), and the
// game's best drive and best putt, whose value sits at byte 384.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "sys/jw/jw_mem.h"

#include "sys/jw/jw_file.h"

inline constexpr uint32_t kSavedShotBytes = 1416;
inline constexpr uint32_t kSavedShotValueOffset = 384;
inline constexpr const char *kSavedShotsFolderName = "SAVESHOT";
inline constexpr const char *kBestDriveFile = "SHOTBEST.DAT";
inline constexpr const char *kBestPuttFile = "SHOTPUTT.DAT";

inline constexpr uint32_t kSavedShotHeaderBytes = 384;  // what the list keeps of each file
inline constexpr uint8_t kSavedShotType = 0xF6;

// Offsets of the record's fields.
enum : uint32_t {
  kShotFileNameAt = 1, kShotLabelAt = 17, kShotCourseAt = 33, kShotModeAt = 294, kShotHoleAt = 296,
  kShotStrokeAt = 300, kShotPuttsAt = 304, kShotClubAt = 308, kShotInHoleAt = 312, kShotLieAt = 316,
  kShotPinSetAt = 320, kShotDisplayNameAt = 322, kShotBuiltInAt = 372, kShotAccuracyAt = 376,
  kShotPowerAt = 380, kShotGolferNameAt = 388, kShotNameAt = 436, kShotFlagsAt = 460, kShotPositionAt = 464,
  kShotClubBagAt = 476, kShotGolferIndexAt = 480, kShotSettingsAt = 482, kShotTurnViewAAt = 500,
  kShotTurnViewBAt = 504, kShotBallAt = 508, kShotHeadingAt = 1404, kShotAimDistanceAt = 1408,
  kShotShotTypeAt = 1412,
};

// The program folder's "SAVESHOT", created when missing. 0 or the file layer's code.
int16_t GetSavedShotsFolder(JW_FileSpec *out);

// Builds the record of the current player's last shot in gShotRecord. With
// a buffer: the record goes there (size at least 1,416, else 10), named
// "P%02dS%04d.DAT" and labelled "P%1d Shot%02d" when no name is given.
// Without: written to the named file (replaced through a temporary file)
// or the first free "SHOT%04d.DAT". The record's file-name field, or null
// on a failure (the code in *error when given).
const char *SaveShotToFile(const char *label, const char *name, float value, uint8_t *buffer, uint32_t *size,
                           int16_t *error = nullptr);
extern uint8_t gShotRecord[kSavedShotBytes];

// The first 384 bytes of every saved-shot file ReadSavedShot accepts, for
// the highlights screen, in the folder's order. Files of other kinds, and
// damaged ones (short, long or with a value no writer stores), are passed
// over and the rest listed. 0, or the error that stopped the listing (what
// was listed before it stays).
int16_t ListSavedShots();
void FreeSavedShotList();
extern JW_Handle gSavedShotList;

// A whole record checked as a writer makes it: type 0xF6; texts ending
// inside their fields with only zeros after, the golfer name the display
// name; the unused bytes 0; hole < 18, club <= 20, a known shot type, pin
// set < 4, mode <= 17; stroke and putt words of at most kMostHoleStrokes
// (with or without the picked-up mark; the putts also one below 0); in-hole and built-in flags 0 or 1,
// the lie in the high nibble; level, shaft, tee and mulligans in the
// record's ranges; a golfer index < 35, and a built-in golfer known by
// name; finite floats, the value not below 0, the view values in the
// camera's reach; a ball state the ball reader takes.
bool IsValidSavedShot(const uint8_t (&record)[kSavedShotBytes]);
// Reads and checks the record of a file of the folder: 0, or the file
// layer's code: 28 for a file shorter than a record, 1 for a longer one or
// a record no writer makes. What was read is left in record.
int16_t ReadSavedShot(const char *name, uint8_t (&record)[kSavedShotBytes]);
// The golfer files of the shot's golfer brought to the hard disk
// (EnsureGolferFile's answer), or 0 when the file cannot be read.
int LoadSavedShot(const char *name, int32_t unused, int32_t prompt);

// The localized labels of the best-shot records (none: English).
extern const char *(*gBestShotLabel)(bool putt);
