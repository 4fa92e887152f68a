#include "game/flow/golfer_profile.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"  // gPreferredGolfer
#include "sys/datafolders.h"
#include "sys/jw/jw_error.h"
#include "sys/jw/jw_file.h"
#include "sys/jw/jw_mem.h"

namespace {

constexpr uint32_t kKinds[] = {0, kProfileKindNetwork, kProfileKindTour};

const char *Extension(uint32_t kind) {
  if (kind & kProfileKindNetwork) return ".net";
  if (kind & kProfileKindTour) return ".qrl";
  if (kind & kProfileKindTeamCup) return ".kcp";
  return ".amt";
}

bool Resumed() { return gCurrentGame && gCurrentGame->resumedGame; }

uint32_t U32At(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
float F32At(const uint8_t *p) {
  const uint32_t bits = U32At(p);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// Zero-fills the rest: the whole field goes to the file.
template <size_t N>
void CopyText(char (&dest)[N], const char *source, size_t limit) {
  const size_t n = strnlen(source, limit < N - 1 ? limit : N - 1);
  std::memmove(dest, source, n);
  std::memset(dest + n, 0, N - n);
}

// Names and pictures stored in a file reach file names later: a name keeps
// its first 15 characters, a picture that is not one plain name is dropped.
// A setting out of its range (a damaged byte) is brought back into it, so the
// golfer and the statistics of a damaged file stay the player's: a golfer
// that is no built-in one becomes the default golfer new golfers start with.
void CleanRecord(GolferRecord &r) {
  r.name[sizeof r.name - 1] = '\0';
  r.pictureFile[sizeof r.pictureFile - 1] = '\0';
  if (r.pictureFile[0] && !JW_IsPlainName(r.pictureFile)) r.pictureFile[0] = '\0';
  r.ClampSettings(gPreferredGolfer);
}

// The old fixed layout, 164 bytes from the start of the file.
void TakeOldLayout(const uint8_t (&b)[kProfileOldBytes], GolferRecord &r) {
  r.Reset();
  r.golferIndex = U32At(b + 4);
  CopyText(r.name, reinterpret_cast<const char *>(b + 8), kProfileNameChars);
  r.clubBag = U32At(b + 132);
  r.club = b[136];
  r.caddie = b[137];
  r.targetingArc = b[138];
  r.powerGuide = b[139];
  r.SetMulliganMode(b[140]);
  r.tee = b[141];
  r.level = b[142];
  r.shaft = b[143];
  r.flags = U32At(b + 144);
  r.windSetting = b[148];
  r.fairwaySetting = b[149];
  r.greenSetting = b[150];
  r.lieSetting = b[151];
  r.rangeFlags = U32At(b + 152);
  r.turnViewA = F32At(b + 156);
  r.turnViewB = F32At(b + 160);
}

// Profiles bigger than this (no writer makes one) are read through the file.
constexpr int64_t kProfileReadAtOnce = 64 * 1024;

// The record of a profile's bytes, version word first; false as ReadProfile.
bool ParseProfile(uint8_t *bytes, size_t size, GolferRecord &r) {
  r.Reset();
  if (size < 4) return false;
  const uint32_t version = U32At(bytes);
  if (version == kProfileOldVersion) {
    if (size < kProfileOldBytes) return false;
    TakeOldLayout(*reinterpret_cast<const uint8_t(*)[kProfileOldBytes]>(bytes), r);
  } else if (version == kProfileVersion) {
    // A record is read as far as it goes, but one cut before its flag word,
    // its first field, holds nothing of the golfer: a load that took it
    // would give the player an empty name and every setting reset, and
    // call that a success.
    if (size < 8) return false;
    JW_MemCursor cursor{bytes + 4, bytes + size};
    r.LoadFromMemory(&cursor);  // a short or damaged record is taken as far as it goes
  } else {
    return false;
  }
  CleanRecord(r);
  return true;
}

// Reads the record of an open profile file into r (reset first). False when
// the version word is neither of the two, the old layout is short or the
// current one has no record after its version word. The
// file is read in one go and parsed in memory (the memory form is the file
// form byte for byte): field by field, a roster of profiles would cost a
// read of the file system per field.
bool ReadProfile(JW_FileHandle file, GolferRecord &r) {
  int64_t size = 0;
  if (JW_GetFileSize64(file, &size) == 0 && size >= 0 && size <= kProfileReadAtOnce) {
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (JW_SetFilePos(file, JW_SEEK_BEGIN, 0) != 0 ||
        JW_ReadFile(file, bytes.data(), static_cast<int32_t>(size)) != static_cast<int32_t>(size)) {
      r.Reset();
      return false;
    }
    return ParseProfile(bytes.data(), bytes.size(), r);
  }
  r.Reset();
  uint8_t word[4];
  if (JW_SetFilePos(file, JW_SEEK_BEGIN, 0) != 0 || JW_ReadFile(file, word, 4) != 4) return false;
  const uint32_t version = U32At(word);
  if (version == kProfileOldVersion) {
    uint8_t old[kProfileOldBytes];
    if (JW_SetFilePos(file, JW_SEEK_BEGIN, 0) != 0 || JW_ReadFile(file, old, sizeof old) != kProfileOldBytes)
      return false;
    TakeOldLayout(old, r);
  } else if (version == kProfileVersion) {
    r.ReadFromFile(file);  // a short or damaged record is taken as far as it goes
  } else {
    return false;
  }
  CleanRecord(r);
  return true;
}

// The settings a person changes: file -> player on a load, player -> file on
// a save (the mulligan mode only as its low nibble on a save).
void CopySettings(GolferRecord &to, const GolferRecord &from, bool loading) {
  to.golferIndex = from.golferIndex;
  to.clubBag = from.clubBag;
  to.club = from.club;
  to.caddie = from.caddie;
  to.targetingArc = from.targetingArc;
  to.powerGuide = from.powerGuide;
  if (loading)
    to.SetMulliganMode(from.GetMulliganMode());
  else
    to.mulligans = from.GetMulliganMode();
  to.tee = from.tee;
  to.level = from.level;
  to.handicap = from.handicap;
  to.flags = from.flags;
  to.windSetting = from.windSetting;
  to.gustSetting = from.gustSetting;
  to.fairwaySetting = from.fairwaySetting;
  to.greenSetting = from.greenSetting;
  to.lieSetting = from.lieSetting;
  to.shaft = from.shaft;
  to.rangeFlags = from.rangeFlags;
  to.clubCaddie = from.clubCaddie;
  to.courseManagement = from.courseManagement;
  to.holeMapOption = from.holeMapOption;
  to.greenReader = from.greenReader;
  to.swingType = from.swingType;
  to.turnViewA = from.turnViewA;
  to.turnViewB = from.turnViewB;
  std::memcpy(to.clubTuning, from.clubTuning, sizeof to.clubTuning);
}

void CopyStats(GolferRecord &to, GolferRecord &from) {
  uint8_t *dest = GolferRecord::GetStatsBlock(&to);
  uint8_t *source = GolferRecord::GetStatsBlock(&from);
  if (dest && source) std::memcpy(dest, source, kStatsBlockBytes);
  if (dest) JW_MemUnlockHandle(to.statsHandle);
  if (source) JW_MemUnlockHandle(from.statsHandle);
}

uint32_t KindOfRecord(uint32_t flags) {
  if (flags & kProfileKindNetwork) return kProfileKindNetwork;
  if (flags & kProfileKindTour) return kProfileKindTour;
  return 0;
}

// Loads into the player; takeSettings 0 leaves all but the statistics.
int16_t LoadInto(GolfPlayer *player, const char *name, uint32_t kind, bool takeSettings) {
  char file[32];
  if (!player || !ProfileFileName(name, kind, file, sizeof file)) return JW_ERR_UNKNOWN;
  if (const auto &busy = GetDataFolderServices().animateBusyCursor) busy();
  JW_FileHandle h = kJW_NoFile;
  if (int16_t e = JW_OpenFile(&gPlayersSpec, file, JW_OPEN_READ, &h)) return e;
  GolferRecord stored;
  const bool taken = ReadProfile(h, stored);
  JW_CloseFile(h);
  if (!taken) return JW_ERR_UNKNOWN;
  GolferRecord &r = player->record;
  if (takeSettings) {
    CopyText(r.name, stored.name, kProfileNameChars);
    CopyText(r.pictureFile, stored.pictureFile, sizeof r.pictureFile);
    CopySettings(r, stored, true);
  }
  r.flags &= ~kGolferRoster;
  player->NormalizeCameraPrefs();
  CopyStats(r, stored);
  return 0;
}

// Writes version 32 and the record in its tagged form over the file, through
// a temporary file.
int16_t WriteProfile(const char *file, GolferRecord &r) {
  r.flags |= kGolferTagged;
  std::vector<uint8_t> bytes(4 + GolferRecord::kTaggedFormBytes);
  bytes[0] = kProfileVersion;
  JW_MemCursor cursor{bytes.data() + 4, bytes.data() + bytes.size()};
  if (int16_t e = r.SaveToMemory(&cursor)) return e;
  return JW_ReplaceFile(&gPlayersSpec, file, bytes.data(), static_cast<int32_t>(cursor.pos - bytes.data()));
}

// A temporary player, null when memory is short.
std::unique_ptr<GolfPlayer> NewPlayer() { return std::unique_ptr<GolfPlayer>(new (std::nothrow) GolfPlayer); }

// What the golfer editor and the play options change (look, picture,
// caddie, level, the play aids, handicap, swing type and team side) from
// one record into another one of the given kind; the rest of `to` (its
// kind, statistics and clubs) stays.
void TakePlayOptions(GolferRecord &to, const GolferRecord &from, uint32_t kind) {
  constexpr uint32_t kEdited = kGolferLevelBits | kGolferTeamUS | kGolferTeamIntl;
  CopyText(to.name, from.name, kProfileNameChars);  // the same files: at most the letter case differs
  CopyText(to.pictureFile, from.pictureFile, sizeof to.pictureFile);
  to.golferIndex = from.golferIndex;
  to.caddie = from.caddie;
  to.level = from.level;
  to.shaft = from.shaft;
  to.tee = from.tee;
  to.powerGuide = from.powerGuide;
  to.targetingArc = from.targetingArc;
  to.clubCaddie = from.clubCaddie;
  to.greenReader = from.greenReader;
  to.courseManagement = from.courseManagement;
  to.handicap = from.handicap;
  to.swingType = from.swingType;
  to.mulligans = from.GetMulliganMode();
  // The file's own kind decides where it belongs, whatever the record's is.
  to.flags = (to.flags & ~(kEdited | kProfileKindNetwork | kProfileKindTour)) | (from.flags & kEdited) | kind |
             kGolferInUse;
}

constexpr uint32_t kNoKindSkipped = 0xFFFFFFFFu;

// The play options of `from` into the golfer's files of every kind but
// `skip`, each file otherwise as it was. A kind the golfer has no file of
// is passed over (saving never creates); a file that cannot be read or
// written ends with its error.
int16_t CarryPlayOptions(const GolferRecord &from, uint32_t skip) {
  int written = 0;
  for (uint32_t kind : kKinds) {
    if (kind == skip) continue;
    char file[32];
    if (!ProfileFileName(from.name, kind, file, sizeof file)) return JW_ERR_UNKNOWN;
    if (!JW_FileExists(&gPlayersSpec, file)) continue;
    ++written;
    GolferRecord stored;
    JW_FileHandle h = kJW_NoFile;
    if (int16_t e = JW_OpenFile(&gPlayersSpec, file, JW_OPEN_READ, &h)) return e;
    const bool read = ReadProfile(h, stored);
    JW_CloseFile(h);
    if (!read) return JW_ERR_UNKNOWN;
    TakePlayOptions(stored, from, kind);
    if (int16_t e = WriteProfile(file, stored)) return e;
  }
  // Asked for every kind, a golfer without any file had nowhere to go.
  return skip == kNoKindSkipped && written == 0 ? JW_ERR_FILENOTFOUND : 0;
}

}  // namespace

bool IsProfileName(const char *name) {
  if (!name || !*name || name[0] == '.' || !JW_IsPlainName(name)) return false;
  size_t n = 0;
  for (const char *c = name; *c; ++c, ++n)
    if (n >= kProfileNameChars || !std::isprint(static_cast<unsigned char>(*c))) return false;
  return true;
}

bool ProfileFileName(const char *name, uint32_t kind, char *out, size_t outSize) {
  if (!IsProfileName(name)) return false;
  const int n = std::snprintf(out, outSize, "^%s%s", name, Extension(kind));
  if (n < 0 || static_cast<size_t>(n) >= outSize) return false;
  for (char *c = out; *c; ++c) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  return true;
}

int16_t LoadGolferProfile(GolfPlayer *player, const char *name, uint32_t kind) {
  return LoadInto(player, name, kind, !Resumed());
}

namespace {

// The player's record into the file of its own kind alone.
int16_t SaveOwnKind(GolfPlayer *player, bool carryOptions) {
  if (!player) return JW_ERR_UNKNOWN;
  GolferRecord &r = player->record;
  if (r.flags & kGolferRoster) return 0;
  const uint32_t kind = KindOfRecord(r.flags);
  char file[32];
  if (!ProfileFileName(r.name, kind, file, sizeof file)) return JW_ERR_UNKNOWN;
  JW_FileHandle h = kJW_NoFile;
  if (int16_t e = JW_OpenFile(&gPlayersSpec, file, JW_OPEN_READ, &h)) return e;  // saving never creates
  GolferRecord stored;
  if (!ReadProfile(h, stored)) stored.Reset();
  JW_CloseFile(h);
  CopyText(stored.name, r.name, kProfileNameChars);
  CopyText(stored.pictureFile, r.pictureFile, sizeof stored.pictureFile);
  if (r.statsHandle) CopyStats(stored, r);
  if (Resumed()) return WriteProfile(file, stored);
  CopySettings(stored, r, false);
  if (int16_t e = WriteProfile(file, stored)) return e;
  return carryOptions ? CarryPlayOptions(r, kind) : 0;
}

}  // namespace

// The play options are one golfer's, whatever kind of game wrote them: the
// golfer's other files take them in the same save, so the editor, a network
// game and the tour never read older ones.
int16_t SaveGolferProfile(GolfPlayer *player) { return SaveOwnKind(player, true); }

int16_t CreateGolferProfile(const char *name, uint32_t kind) {
  char file[32];
  if (!ProfileFileName(name, kind, file, sizeof file)) return JW_ERR_UNKNOWN;
  JW_FileHandle h = kJW_NoFile;
  if (int16_t e = JW_CreateFile(&gPlayersSpec, file, 0, 0, 0, &h)) return e;
  int16_t e = 0;
  {
    uint8_t version[4] = {kProfileVersion, 0, 0, 0};
    GolferRecord blank;
    if (JW_WriteFile(h, version, 4) != 4) e = JW_ERR_WRITE;
    if (!e) e = blank.WriteToFile(h);
  }
  JW_CloseFile(h);
  std::unique_ptr<GolfPlayer> p = e ? nullptr : NewPlayer();
  if (!e && !p) e = JW_ERR_MEMFULL;
  if (!e) {
    GolferRecord &r = p->record;
    CreateGolferFromRoster(gPreferredGolfer, 1, &r);
    CopyText(r.name, name, kProfileNameChars);
    r.flags = (r.flags & ~kGolferRoster) | kGolferSelected;
    r.golferIndex = gPreferredGolfer;
    if (kind & kProfileKindNetwork) {
      r.flags |= kProfileKindNetwork;
    } else if (kind & kProfileKindTour) {
      r.flags |= kProfileKindTour;
      r.SetLevel(2);
    }
    // A new file of a golfer who has others takes nothing into them: its
    // defaults are no choice of the player's.
    e = SaveOwnKind(p.get(), false);
  }
  // A half-made golfer is no golfer: the file goes again.
  if (e) JW_DeleteFile(&gPlayersSpec, file);
  return e;
}

int16_t CreateGolferProfiles(const char *name) {
  for (uint32_t kind : kKinds)
    if (int16_t e = CreateGolferProfile(name, kind)) return e;
  return 0;
}

int16_t CreateDefaultGolferProfiles(const char *name) {
  for (uint32_t kind : kKinds) {
    char file[32];
    if (!ProfileFileName(name, kind, file, sizeof file)) return JW_ERR_UNKNOWN;
    if (JW_FileExists(&gPlayersSpec, file)) continue;
    if (int16_t e = CreateGolferProfile(name, kind)) return e;
  }
  return 0;
}

int16_t CreateProfilesForPlayer(GolfPlayer *player) {
  if (!player) return JW_ERR_UNKNOWN;
  if (int16_t e = CreateGolferProfiles(player->record.name)) return e;
  return SaveGolferProfile(player);
}

int16_t CreateNewGolferProfile(GolfPlayer *player) {
  if (!player) return JW_ERR_UNKNOWN;
  if (int16_t e = CreateDefaultGolferProfiles(player->record.name)) return e;
  return SaveGolferProfile(player);
}

int16_t DeleteGolferProfileFile(const char *name, uint32_t kind) {
  char file[32];
  if (!ProfileFileName(name, kind, file, sizeof file)) return JW_ERR_UNKNOWN;
  return JW_DeleteFile(&gPlayersSpec, file);
}

int16_t DeleteGolferProfiles(const char *name) {
  if (!IsProfileName(name)) return JW_ERR_UNKNOWN;
  int16_t failure = 0;
  int missing = 0;
  for (uint32_t kind : kKinds) {
    const int16_t e = DeleteGolferProfileFile(name, kind);
    if (e == JW_ERR_FILENOTFOUND)
      ++missing;
    else if (e && !failure)
      failure = e;
  }
  if (failure) return failure;
  return missing == 3 ? JW_ERR_FILENOTFOUND : 0;
}

int16_t RenameGolferProfile(const char *oldName, const char *newName) {
  if (!IsProfileName(oldName) || !IsProfileName(newName)) return JW_ERR_UNKNOWN;
  std::unique_ptr<GolfPlayer> players[3];
  for (int k = 0; k < 3; ++k) {
    players[k] = NewPlayer();
    if (!players[k]) return JW_ERR_MEMFULL;
    if (int16_t e = LoadInto(players[k].get(), oldName, kKinds[k], true)) return e;
  }
  int made = 0;
  int16_t e = 0;
  for (; made < 3 && !e; ++made) e = CreateGolferProfile(newName, kKinds[made]);
  if (e) --made;  // the failing create made nothing
  for (int k = 0; k < 3 && !e; ++k) {
    CopyText(players[k]->record.name, newName, kProfileNameChars);
    e = SaveOwnKind(players[k].get(), false);  // each file moves as it was
  }
  // Read the new set back before the old one goes.
  for (int k = 0; k < 3 && !e; ++k) {
    std::unique_ptr<GolfPlayer> check = NewPlayer();
    if (!check) e = JW_ERR_MEMFULL;
    if (!e) e = LoadInto(check.get(), newName, kKinds[k], true);
    if (!e && std::strcmp(check->record.name, players[k]->record.name) != 0) e = JW_ERR_READ;
  }
  if (e) {
    for (int k = 0; k < made; ++k) DeleteGolferProfileFile(newName, kKinds[k]);
    return e;
  }
  for (uint32_t kind : kKinds) DeleteGolferProfileFile(oldName, kind);
  return 0;
}

int16_t CopySwingSettingsToAllKinds(GolfPlayer *player) {
  if (!player) return JW_ERR_UNKNOWN;
  std::unique_ptr<GolfPlayer> p = NewPlayer();
  if (!p) return JW_ERR_MEMFULL;
  for (uint32_t kind : kKinds) {
    if (int16_t e = LoadInto(p.get(), player->record.name, kind, true)) return e;
    p->record.golferIndex = player->record.golferIndex;
    p->record.greenReader = player->record.greenReader;
    p->record.swingType = player->record.swingType;
    if (int16_t e = SaveOwnKind(p.get(), false)) return e;
  }
  return 0;
}

int16_t CopyGolferProfile(GolfPlayer *player) {
  if (!player) return JW_ERR_UNKNOWN;
  return CarryPlayOptions(player->record, kNoKindSkipped);
}

namespace {

// The record stored in one profile file of the kind, read once: false when
// the file is another kind's or cannot be read as a profile.
bool ReadProfileFile(const char *fileName, uint32_t kind, GolferRecord &stored) {
  if (!fileName || !*fileName) return false;
  char stem[260];
  const int n = std::snprintf(stem, sizeof stem, "%s", fileName + 1);
  if (n < 0 || static_cast<size_t>(n) >= sizeof stem) return false;
  for (char *c = stem; *c; ++c) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  char *ext = std::strstr(stem, Extension(kind));
  if (!ext) return false;
  *ext = '\0';
  char file[32];
  if (!ProfileFileName(stem, kind, file, sizeof file)) return false;
  if (const auto &busy = GetDataFolderServices().animateBusyCursor) busy();
  JW_FileHandle h = kJW_NoFile;
  if (JW_OpenFile(&gPlayersSpec, file, JW_OPEN_READ, &h) != 0) return false;
  const bool taken = ReadProfile(h, stored);
  JW_CloseFile(h);
  return taken;
}

}  // namespace

int16_t EnumGolferProfileRecords(void (*callback)(const char *, const GolferRecord &, void *), void *argument,
                                 uint32_t kind) {
  // One listing of the folder: asking for each file by its index lists it anew every time.
  std::vector<std::string> files;
  if (int16_t e = JW_ListFiles(&gPlayersSpec, files)) return e;
  for (const std::string &file : files) {
    GolferRecord stored;
    if (!ReadProfileFile(file.c_str(), kind, stored)) continue;
    char display[kProfileNameChars + 1];
    CopyText(display, stored.name, kProfileNameChars);
    if (display[0] && callback) callback(display, stored, argument);
  }
  return 7;  // past the last file
}

int16_t EnumGolferProfiles(void (*callback)(const char *, void *), void *argument, uint32_t kind) {
  struct Walk {
    void (*callback)(const char *, void *);
    void *argument;
  } walk{callback, argument};
  return EnumGolferProfileRecords(
      [](const char *name, const GolferRecord &, void *w) {
        const Walk &to = *static_cast<Walk *>(w);
        if (to.callback) to.callback(name, to.argument);
      },
      &walk, kind);
}

void ProfileNameFromFile(const char *fileName, char *displayName, size_t displaySize, uint32_t kind) {
  if (!displayName || displaySize == 0) return;
  displayName[0] = '\0';
  GolferRecord stored;
  if (!ReadProfileFile(fileName, kind, stored)) return;
  char name[kProfileNameChars + 1];
  CopyText(name, stored.name, kProfileNameChars);
  std::snprintf(displayName, displaySize, "%s", name);
}

uint32_t gNetGolferValue = 0;

int32_t FindGolferFileByName(const char *name) {
  uint32_t value = 0;
  if (!FindNetGolferValue(name, &value)) return 0;
  gNetGolferValue = value;
  return 1;
}

int32_t FindNetGolferValue(const char *name, uint32_t *value) {
  char file[32];
  if (!name || !ProfileFileName(name, kProfileKindNetwork, file, sizeof file)) return 0;
  JW_FileHandle h = kJW_NoFile;
  if (JW_OpenFile(&gPlayersSpec, file, JW_OPEN_READ, &h) != 0) return 0;
  GolferRecord stored;
  const bool taken = ReadProfile(h, stored);
  JW_CloseFile(h);
  // The file's name is the golfer's lower-cased: the record must agree.
  char storedName[kProfileNameChars + 1];
  CopyText(storedName, stored.name, kProfileNameChars);
  if (!taken || !(stored.flags & kProfileKindNetwork) || strcasecmp(storedName, name) != 0) return 0;
  *value = stored.handicap;
  return 1;
}

int32_t GolferFileExists(const char *name) {
  for (uint32_t kind : kKinds) {
    char file[32];
    if (!ProfileFileName(name, kind, file, sizeof file)) return 0;
    if (JW_FileExists(&gPlayersSpec, file)) return 1;
  }
  return 0;
}
