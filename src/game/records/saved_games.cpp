#include "game/records/saved_games.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <ctime>
#include <sys/statvfs.h>
#include <vector>

#include "course/course_catalogue.h"
#include "course/course_graphics.h"
#include "game/flow/current_game.h"
#include "game/flow/player_group.h"
#include "game/mode_factory.h"
#include "platform/files_fs.h"
#include "sys/datafolders.h"
#include "sys/golf_prefs.h"
#include "sys/jw/jw_error.h"
#include "sys/jw/jw_mem.h"

uint32_t (*gFogSettingGet)() = nullptr;
void (*gFogSettingSet)(uint32_t value) = nullptr;

namespace {

constexpr const char *kGamesFolderName = "Games";
constexpr uint32_t kScorecardBytes = sizeof(ScorecardRecord);
static_assert(kScorecardBytes == 1180);
constexpr uint32_t kGameFieldBytes = 11 * 4;  // pendingNextHole .. shotClockInfractions

// Little-endian words into a byte list.
struct Bytes {
  std::vector<uint8_t> b;
  void U16(uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); }
  void U32(uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); }
  void Raw(const void *p, size_t n) { b.insert(b.end(), static_cast<const uint8_t *>(p), static_cast<const uint8_t *>(p) + n); }
};
uint32_t U32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// The game's fields of the saved forms, from pendingNextHole on; the
// memory form adds the network flags and the conditions.
void PutGameFields(Bytes &out, const GameModeBase &g, bool memory) {
  out.U32(g.pendingNextHole);
  out.U32(g.playoff);
  out.U32(g.allowMulligans);
  out.U32(g.allowShotOptions);
  out.U32(0);
  if (memory) {
    out.U32(g.networkGame);
    out.U32(g.localPlayer);
  }
  out.U32(g.options);
  out.U32(g.shotClockSeconds);
  for (uint32_t n : g.shotClockInfractions) out.U32(n);
}
void TakeGameFields(const uint8_t *p, GameModeBase &g, bool memory) {
  g.pendingNextHole = U32(p);
  g.playoff = U32(p + 4);
  g.allowMulligans = U32(p + 8);
  g.allowShotOptions = U32(p + 12);
  p += 20;
  if (memory) {
    g.networkGame = U32(p);
    g.localPlayer = U32(p + 4);
    p += 8;
  }
  g.options = U32(p);
  g.shotClockSeconds = U32(p + 4);
  for (int i = 0; i < kShotClockPlayers; ++i) g.shotClockInfractions[i] = U32(p + 8 + 4 * i);
}

// The scorecard record, or zeros when none is loaded.
void PutScorecard(Bytes &out) {
  const size_t at = out.b.size();
  out.b.resize(at + kScorecardBytes, 0);
  if (!gScorecard) return;
  if (const void *card = JW_MemLockHandle(gScorecard)) {
    std::memcpy(&out.b[at], card, kScorecardBytes);
    JW_MemUnlockHandle(gScorecard);
  }
}
int16_t TakeScorecard(const uint8_t *p) {
  if (!gScorecard) gScorecard = JW_MemNewHandle(kScorecardBytes, JW_MEM_CLEAR);
  void *card = gScorecard ? JW_MemLockHandle(gScorecard) : nullptr;
  if (!card) return JW_ERR_MEMFULL;
  std::memcpy(card, p, kScorecardBytes);
  JW_MemUnlockHandle(gScorecard);
  return 0;
}

bool WriteAll(JW_FileHandle file, const Bytes &bytes) {
  return JW_WriteFile(file, bytes.b.data(), static_cast<int32_t>(bytes.b.size())) ==
         static_cast<int32_t>(bytes.b.size());
}
bool ReadAll(JW_FileHandle file, void *to, uint32_t n) {
  return JW_ReadFile(file, to, static_cast<int32_t>(n)) == static_cast<int32_t>(n);
}
bool ReadAll(JW_MemCursor *cursor, void *to, uint32_t n) { return JW_FileStreamOp(JW_STREAM_MEM_READ, cursor, to, n); }

// The whole of a file, or false.
bool ReadFileBytes(JW_FileSpec *folder, const char *name, std::vector<uint8_t> &out) {
  JW_FileHandle h = kJW_NoFile;
  if (JW_OpenFile(folder, name, JW_OPEN_READ, &h) != 0) return false;
  int64_t size = 0;
  bool ok = JW_GetFileSize64(h, &size) == 0 && size >= 0 && size < (1 << 26);
  if (ok) {
    out.resize(static_cast<size_t>(size));
    ok = ReadAll(h, out.data(), static_cast<uint32_t>(size));
  }
  JW_CloseFile(h);
  return ok;
}

bool FileNumber(const char *name, int &number) {
  if (std::strlen(name) < 8) return false;
  char digits[5] = {};
  std::memcpy(digits, name + 4, 4);
  return std::sscanf(digits, "%4d", &number) == 1;
}

// "game0001.dat" ... "game9999.dat", in any letter case: a saved game's
// name, which the browser lists; other files of the folder are no game.
bool IsSavedGameName(const char *name) {
  if (std::strlen(name) != 12 || strncasecmp(name, "game", 4) != 0 || strcasecmp(name + 8, ".dat") != 0) return false;
  for (int i = 4; i < 8; ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

// The saved games the folder holds now.
uint16_t CountSavedGames(JW_FileSpec *folder) {
  uint16_t games = 0;
  for (int index = 1;; ++index) {
    char file[260];
    if (JW_GetIndexedFile(folder, file, sizeof file, index) != 0) break;
    if (IsSavedGameName(file) && games < UINT16_MAX) ++games;
  }
  return games;
}

}  // namespace

bool IsSavedGameMode(uint32_t mode) { return mode <= 4 || (mode >= 8 && mode <= 15); }

int16_t GetSavedGamesFolder(JW_FileSpec *out) {
  if (int16_t e = JW_GetAppFolderSpec(out)) return e;
  return JW_CreateFolder(out, kGamesFolderName);
}

bool HasDiskSpace(uint32_t bytes) {
  JW_FileSpec folder;
  char path[600];
  if (GetSavedGamesFolder(&folder) != 0 || JW_GetFilePath(&folder, nullptr, path, sizeof path) != 0) return true;
  struct statvfs fs {};
  if (statvfs(path, &fs) != 0) return true;
  const uint64_t free = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
  return bytes < free;
}

// ---- the base game's saved forms ---------------------------------------------------

uint16_t GameModeBase::SaveGame(JW_FileHandle file) {
  if (file == kJW_NoFile) return HasDiskSpace(GetSaveDataSize()) ? 0 : JW_ERR_DISKFULL;
  Bytes head;
  head.U32(saveVersion);
  head.b.resize(kSavedGameHeaderBytes, 0);
  head.U16(modeId);
  PutGameFields(head, *this, false);
  const size_t at = head.b.size();
  head.b.resize(at + kCourseSelectionFormBytes);
  courseSelection.Pack(&head.b[at]);
  // A place in play the loader would refuse is not written at all.
  if (CourseSelection check; check.Unpack(&head.b[at]) != 0) return JW_ERR_UNKNOWN;
  if (!WriteAll(file, head)) return JW_ERR_WRITE;
  if (!playerGroup) return JW_ERR_WRITE;
  if (int16_t e = playerGroup->Save(file, 1)) return e;
  Bytes tail;
  PutScorecard(tail);
  tail.Raw(saveName, sizeof saveName);
  tail.U32(saveTime);
  return WriteAll(file, tail) ? 0 : JW_ERR_WRITE;
}

// Reads from pendingNextHole on (the loader has read the version and the mode id).
uint16_t GameModeBase::LoadGame(JW_FileHandle file) {
  uint8_t fields[kGameFieldBytes];
  if (!ReadAll(file, fields, sizeof fields)) return JW_ERR_READ;
  if (int16_t e = courseSelection.ReadFromFile(file)) return e;
  if (!playerGroup) return JW_ERR_READ;
  if (int16_t e = playerGroup->Load(file, 1)) return e;
  // A game in play has someone on the tee; one with nobody in it yet is a
  // game still being set up (the last game saved from the golfer choice).
  bool anyone = false;
  for (int k = 0; k < playerGroup->count; ++k)
    anyone = anyone || (playerGroup->GetPlayer(k)->record.flags & kGolferInUse) != 0;
  if (anyone && !HasPlayerOnTee(this)) return JW_ERR_READ;
  uint8_t card[kScorecardBytes];
  uint8_t name[sizeof saveName];
  uint8_t time[4];
  if (!ReadAll(file, card, sizeof card) || !ReadAll(file, name, sizeof name) || !ReadAll(file, time, 4))
    return JW_ERR_READ;
  // The reserved word is written 0.
  if (U32(fields + 16) != 0) return JW_ERR_READ;
  if (int16_t e = TakeScorecard(card)) return e;
  TakeGameFields(fields, *this, false);
  std::memcpy(saveName, name, sizeof saveName);
  saveName[sizeof saveName - 1] = '\0';
  saveTime = U32(time);
  return 0;
}

uint16_t GameModeBase::SaveGameToMemory(JW_MemCursor *cursor) {
  Bytes head;
  PutGameFields(head, *this, true);
  for (uint32_t v : {GetWindSetting(), GetGustSetting(), GetFairwaySetting(), GetGreenSetting()}) head.U32(v);
  head.U32(gSkyChoice);
  head.U32(gFogSettingGet ? gFogSettingGet() : 0);
  const size_t at = head.b.size();
  head.b.resize(at + kCourseSelectionFormBytes);
  courseSelection.Pack(&head.b[at]);
  if (!JW_FileStreamOp(JW_STREAM_MEM_WRITE, cursor, head.b.data(), static_cast<int32_t>(head.b.size())))
    return JW_ERR_WRITE;
  if (!playerGroup) return JW_ERR_WRITE;
  if (int16_t e = playerGroup->SaveToMemory(cursor)) return e;
  Bytes tail;
  PutScorecard(tail);
  return JW_FileStreamOp(JW_STREAM_MEM_WRITE, cursor, tail.b.data(), kScorecardBytes) ? 0 : JW_ERR_WRITE;
}

uint16_t GameModeBase::LoadGameFromMemory(JW_MemCursor *cursor) {
  uint8_t fields[kGameFieldBytes + 8 + 6 * 4];
  uint8_t form[kCourseSelectionFormBytes];
  if (!ReadAll(cursor, fields, sizeof fields) || !ReadAll(cursor, form, sizeof form)) return JW_ERR_READ;
  TakeGameFields(fields, *this, true);
  const uint8_t *p = fields + kGameFieldBytes + 8;
  SetWindSetting(U32(p) & 15);
  SetGustSetting(U32(p + 4) & 15);
  SetFairwaySetting(U32(p + 8) & 15);
  SetGreenSetting(U32(p + 12) & 15);
  gSkyChoice = static_cast<uint8_t>(U32(p + 16));
  if (gFogSettingSet) gFogSettingSet(U32(p + 20));
  // An unknown course leaves the catalogue index as it was.
  const uint16_t index = courseSelection.courseIndex;
  if (const int16_t refused = courseSelection.Unpack(form)) return static_cast<uint16_t>(refused);
  const int32_t found = FindCourseByName(courseSelection.courseFullName);
  courseSelection.courseIndex = found >= 0 ? static_cast<uint16_t>(found) : index;
  if (!playerGroup) return JW_ERR_READ;
  if (int16_t e = playerGroup->LoadFromMemory(cursor)) return e;
  uint8_t card[kScorecardBytes];
  if (!ReadAll(cursor, card, sizeof card)) return JW_ERR_READ;
  return TakeScorecard(card);
}

// ---- files -----------------------------------------------------------------------------

int16_t SaveGameToFile(JW_FileSpec *folder, const char *name) {
  GameModeBase *game = gCurrentGame;
  if (!game || game->IsNetworkGame() || !IsSavedGameMode(game->GetGameMode(0))) return 0;
  if (!folder || !JW_IsPlainName(name) || name[0] == '.') return JW_ERR_UNKNOWN;
  if (game->SaveGame(kJW_NoFile) != 0) return JW_ERR_DISKFULL;

  char oldName[sizeof game->saveName];
  std::memcpy(oldName, game->saveName, sizeof oldName);
  const uint32_t oldTime = game->saveTime;
  if (std::strcmp(name, gLastGameFileName) != 0) {
    game->saveTime = static_cast<uint32_t>(std::time(nullptr));
    std::snprintf(game->saveName, sizeof game->saveName, "%s", name);
  }
  // Written whole to a hidden temporary first; the old file is replaced
  // only by a complete one.
  char temp[300];
  std::snprintf(temp, sizeof temp, ".%s.tmp", name);
  JW_DeleteFile(folder, temp);
  JW_FileHandle h = kJW_NoFile;
  int16_t error = JW_CreateFile(folder, temp, 0, 0, 0, &h) ? JW_ERR_DISKFULL : 0;
  if (!error) {
    uint8_t prefs[GolfPrefs::kRecordSize];
    gGolfPrefs.ToBytes(prefs);
    // A game that refuses to write itself (its state would not read back)
    // is no full disk: its own answer is reported.
    const uint16_t saved = game->SaveGame(h);
    if (saved == JW_ERR_UNKNOWN)
      error = JW_ERR_UNKNOWN;
    else if (saved != 0 || JW_WriteFile(h, prefs, sizeof prefs) != static_cast<int32_t>(sizeof prefs))
      error = JW_ERR_DISKFULL;
    if (JW_CloseFile(h) != 0 && !error) error = JW_ERR_DISKFULL;
  }
  std::vector<uint8_t> bytes;
  if (!error && !ReadFileBytes(folder, temp, bytes)) error = JW_ERR_READ;
  if (!error && JW_ReplaceFile(folder, name, bytes.data(), static_cast<int32_t>(bytes.size())) != 0)
    error = JW_ERR_DISKFULL;
  JW_DeleteFile(folder, temp);
  if (error) {
    std::memcpy(game->saveName, oldName, sizeof oldName);
    game->saveTime = oldTime;
  }
  return error;
}

int16_t SaveGameToNewFile(GameModeBase *game, uint16_t *count, bool useOwnName) {
  JW_FileSpec folder;
  if (int16_t e = GetSavedGamesFolder(&folder)) return e;
  char last[260] = {};
  int files = 0;
  for (char file[260]; JW_GetIndexedFile(&folder, file, sizeof file, files + 1) == 0; ++files)
    std::memcpy(last, file, sizeof last);
  // The count the player is told is that of the saved games the folder
  // holds once this one is in it, as the browser lists them: other files
  // there (a kept copy, a stray file) are no saved game.
  if (useOwnName) {
    char name[sizeof game->saveName];
    std::memcpy(name, game->saveName, sizeof name);
    const int16_t error = SaveGameToFile(&folder, name);
    if (count) *count = CountSavedGames(&folder);
    return error;
  }
  int number = 1;
  if (files > 0 && FileNumber(last, number)) ++number;
  if (number < 1) number = 1;
  char name[24];
  for (;; ++number) {
    if (number > kLastSavedGameNumber) return JW_ERR_DISKFULL;
    std::snprintf(name, sizeof name, "game%04d.dat", number);
    if (!JW_FileExists(&folder, name)) break;
  }
  const int16_t error = SaveGameToFile(&folder, name);
  if (count) *count = CountSavedGames(&folder);
  return error;
}

bool HasPlayerOnTee(const GameModeBase *game) {
  if (!game || !game->playerGroup) return false;
  const uint16_t seat = game->courseSelection.currentPlayer;
  return seat < game->playerGroup->count && seat < kGroupPlayers &&
         (game->playerGroup->GetPlayer(seat)->record.flags & kGolferInUse) != 0;
}

int16_t LoadGameFromFile(JW_FileSpec *folder, const char *name, int32_t readPreferences) {
  JW_FileHandle h = kJW_NoFile;
  if (!folder || !name || JW_OpenFile(folder, name, JW_OPEN_READ, &h) != 0) return JW_ERR_UNKNOWN;
  uint8_t head[kSavedGameHeaderBytes + 2];
  int16_t result = JW_ERR_UNKNOWN;
  GameModeBase *game = nullptr;
  if (ReadAll(h, head, sizeof head)) {
    const uint32_t mode = head[20] | head[21] << 8;
    if (U32(head) != kGameSaveVersion)
      result = 5;  // another version
    else if (IsSavedGameMode(mode))
      game = NewGameForMode(mode);
  }
  uint8_t prefs[GolfPrefs::kRecordSize];
  if (game) {
    if (gCurrentGame) CarryOverFrom(*game, *gCurrentGame);
    // Every writer ends the file with the preferences record: a file that
    // stops short of it, or goes on past it, is not one a writer made.
    int64_t at = 0, size = 0;
    if (game->LoadGame(h) == 0 && ReadAll(h, prefs, sizeof prefs) &&
        PLAT_FileSeek(h, 0, JW_SEEK_CURRENT, at) == 0 && JW_GetFileSize64(h, &size) == 0 && at == size)
      result = 0;
  }
  JW_CloseFile(h);
  if (result != 0) {
    delete game;
    return result;
  }
  if (readPreferences) gGolfPrefs.FromBytes(prefs);
  ReplaceCurrentGame(game);
  game->SetNetworkGame(0);
  return 0;
}
