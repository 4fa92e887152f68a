// Golfer profile files: every golfer a person makes lives in the players
// folder as one file per kind, "^<name>.amt" (local), ".net" (network
// games), ".qrl" (the tour) and ".kcp" (team-cup golfers, only ever read),
// lower-cased. A file is a u32 version (32; version-23 files of the old
// fixed layout are read) and one golfer record in the tagged form.
//
// A save merges: the file is read first and only what the golfer can change
// is replaced, so fields other parts of the game wrote survive. Saves go
// through a temporary file and a rename, so a failed write keeps the old
// file. Names come from typing, saved games, rosters and peers: a name that
// is not 1-15 printable characters of one plain file name (no leading ".")
// is refused with 1 before any file is touched.
//
// Results are porting-layer codes (0 = success). Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

class GolfPlayer;
class GolferRecord;

// Kind flags (of the record's flags word and of the calls below); several
// set: network wins over tour, which wins over team cup.
inline constexpr uint32_t kProfileKindNetwork = 0x100;
inline constexpr uint32_t kProfileKindTeamCup = 0x1000;
inline constexpr uint32_t kProfileKindTour = 0x10000000;

inline constexpr uint32_t kProfileVersion = 32;
inline constexpr uint32_t kProfileOldVersion = 23;
inline constexpr int32_t kProfileOldBytes = 164;  // the whole old layout, version word included
inline constexpr size_t kProfileNameChars = 15;

// A golfer name a profile file may be made from.
bool IsProfileName(const char *name);
// "^name.ext" lower-cased into out; false when the name is refused or out is too small.
bool ProfileFileName(const char *name, uint32_t kind, char *out, size_t outSize);

int16_t LoadGolferProfile(GolfPlayer *player, const char *name, uint32_t kind);
// The kind comes from the record's flags. A built-in golfer is never saved
// (0); a missing file is an error, never created.
int16_t SaveGolferProfile(GolfPlayer *player);
// A new file holding a fresh golfer; fails (10, with 11 as the file layer's
// last error) when the file exists.
int16_t CreateGolferProfile(const char *name, uint32_t kind);
// Local, network and tour, stopping at the first failure.
int16_t CreateGolferProfiles(const char *name);
// Only the kinds that have no file yet, in the same order; 0 once all three exist.
int16_t CreateDefaultGolferProfiles(const char *name);
int16_t CreateProfilesForPlayer(GolfPlayer *player);
// A golfer new to the disk: the default files of every kind its name still
// lacks, then the player saved over its own kind.
int16_t CreateNewGolferProfile(GolfPlayer *player);
int16_t DeleteGolferProfileFile(const char *name, uint32_t kind);
// Tries all three kinds; the first failure other than a missing file, 7
// when none of them existed, else 0.
int16_t DeleteGolferProfiles(const char *name);
// Writes the three profiles under the new name and reads them back; only
// then are the old files deleted. A new name in use fails and keeps
// everything as it was.
int16_t RenameGolferProfile(const char *oldName, const char *newName);
// The player's golferIndex, greenReader and swingType into all three files.
int16_t CopySwingSettingsToAllKinds(GolfPlayer *player);
// Everything the golfer editor changes (look, picture, caddie, level, the
// play aids, handicap, swing type and team side) into the golfer's files of
// all three kinds; each file keeps its own kind, statistics and clubs.
int16_t CopyGolferProfile(GolfPlayer *player);
// callback(stored name, argument) for each profile of the kind; returns
// the code that ended the walk (7 past the last file).
int16_t EnumGolferProfiles(void (*callback)(const char *displayName, void *argument), void *argument,
                           uint32_t kind);
// The same walk, each profile read once: the callback also has the record as
// stored, for a caller that wants more of it than the name.
int16_t EnumGolferProfileRecords(void (*callback)(const char *displayName, const GolferRecord &stored,
                                                  void *argument),
                                 void *argument, uint32_t kind);
// The golfer name stored in one profile file of the kind, or "".
void ProfileNameFromFile(const char *fileName, char *displayName, size_t displaySize, uint32_t kind);
// Non-zero when a local, network or tour profile of that name exists (the
// files are lower-cased: case is ignored).
int32_t GolferFileExists(const char *name);
// 1 when a network profile of that name exists (case ignored); its golfer
// value (the record's handicap word) is then in gNetGolferValue, whose low
// 16 bits the network passes around with the player.
int32_t FindGolferFileByName(const char *name);
extern uint32_t gNetGolferValue;
// The same look, its golfer value put in `value` alone: what the network's
// threads use, which must not write the main thread's gNetGolferValue.
int32_t FindNetGolferValue(const char *name, uint32_t *value);
