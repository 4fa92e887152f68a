/*
 * Saves an Internet round in progress to an enciphered main file with a backup, and rebuilds the
 * round from them after an interruption. Init settles the paths, the key and the buffer; Write
 * then turns the main file into the backup and stores head, game body and tail anew. The registry
 * section keeps the name in progress and the time of each file, which must match before a file is
 * read. A resume runs through CheckFiles, which leaves the deciphered content in the shared
 * buffer, and then RestoreRound. A match first goes through PrepareMatchResume and is restored
 * later by RestoreInternetMatch. The resuming flag keeps Init and the first Write from disturbing
 * a restore.
 */
#include "game/records/checkpoint.h"

#include <sys/random.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "course/course_catalogue.h"
#include "course/course_graphics.h"
#include "course/physics/ball_links.h"
#include "course/physics/ball_state.h"
#include "game/flow/current_game.h"
#include "game/flow/game_comm.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/golf_sync.h"
#include "game/flow/golfer_profile.h"
#include "game/flow/mode_services.h"
#include "game/flow/player_group.h"
#include "game/mode_factory.h"
#include "game/online/inet_match_game.h"
#include "game/online/services/tourtrak_client.h"
#include "game/online/vorn_game.h"
#include "game/records/golfer_roster.h"
#include "game/records/saved_games.h"
#include "hud/game_view.h"
#include "hud/shot/shot_meter.h"
#include "platform/checkpoint_disk.h"
#include "scene/view.h"
#include "sys/jw/jw_mem.h"
#include "sys/registry_key.h"
#include "sys/util/byte_order.h"
#include "sys/util/des.h"
#include "ui/game_text.h"

CheckpointServices gCheckpointServices;
CheckPointFile gCheckPoint;

namespace {

constexpr const char *kSection = "CheckPoint";
constexpr const char *kKeySection = "CheckPoint\\Key";
constexpr const char *kInProgress = "InProgress";
constexpr const char *kMain = "Main";
constexpr const char *kBackup = "Backup";
// A content with an empty body; TryFile refuses a shorter file, so the head can be read without
// further length checks.
constexpr uint32_t kMinContent = kCheckpointHeadBytes + kCheckpointTailBytes;
constexpr uint32_t kMaxContent = kMinContent + kCheckpointMaxBody;
constexpr uint32_t kUnsectoredGranule = 8;  // whole cipher blocks
constexpr uint16_t kShowTurnQuiet = 666;
// Above any swing-meter value or spin setting a shot has.
constexpr float kSpinSettingLimit = 100.0f;

using F = FlowCall;
intptr_t Call(F call, intptr_t a = 0, intptr_t b = 0) { return GolfFlowCall(call, a, b); }

CheckpointServices &S() { return gCheckpointServices; }

// With neither hook set the answer is 0, which both resume offers take as consent to resume.
int32_t Ask(const char *text, int32_t buttonSet) {
  if (!text) text = "";
  if (S().ask) return S().ask(text, buttonSet);
  if (gModeServices.showMessageBox) return gModeServices.showMessageBox(text, buttonSet);
  return 0;
}
void Tell(const char *text) { (void)Ask(text, 1); }

// ---- little-endian fields -------------------------------------------------------------------

using byteorder::GetF32;
using byteorder::GetU32;
using byteorder::PutF32;
using byteorder::PutU32;

void PutVec(uint8_t *p, const Vec3 &v) { PutF32(p, v.x), PutF32(p + 4, v.y), PutF32(p + 8, v.z); }
Vec3 GetVec(const uint8_t *p) { return Vec3{GetF32(p), GetF32(p + 4), GetF32(p + 8)}; }

// The limit itself passes; NaN and the infinities fail.
bool Finite(float f, float limit) { return std::isfinite(f) && std::fabs(f) <= limit; }
bool Finite(const Vec3 &v, float limit) { return Finite(v.x, limit) && Finite(v.y, limit) && Finite(v.z, limit); }

// ---- the registry section -----------------------------------------------------------------------

struct Section {
  RegistryKey key{kSection, 1};
  ~Section() { key.Close(); }
  void Set(const char *value, const char *text) { key.SetString(value, text); }
  // Values are emptied rather than removed; the readers treat an empty value like a missing one.
  void Empty(const char *value) { key.SetString(value, ""); }
  bool Get(const char *value, char *out, size_t size) {
    if (!key.GetString(value, out, size)) return false;
    out[size - 1] = '\0';
    return true;
  }
};

// A per-install value: random, made once, kept in the owner-only settings.
uint32_t InstallValue(const char *valueName) {
  RegistryKey key(kKeySection, 1);
  uint32_t v = 0;
  // Zero stands for "not made yet", so a random zero is drawn again. The stored value has to last:
  // it goes into the cipher key, and a checkpoint written under another value no longer deciphers.
  if (!key.GetDword(valueName, &v) || v == 0) {
    for (int tries = 0; v == 0 && tries < 16; ++tries)
      if (getrandom(&v, sizeof v, 0) != static_cast<ssize_t>(sizeof v)) v = 0;
    // Without the system's generator the library's device stands in.
    while (v == 0) v = std::random_device{}();
    key.SetDword(valueName, v);
  }
  key.Close();
  return v;
}

// With a granule of 8, 21 becomes 28 / 8 = 3 whole granules, that is 24; 24 stays 24.
uint32_t RoundUp(uint32_t n, uint32_t granule) {
  if (granule == 0) return n;
  return (n + granule - 1) / granule * granule;
}

// The smallest sector x 2^k not below n.
uint32_t SectorRound(uint32_t n, uint32_t sector) {
  // With sectors of 512 bytes, 1,300 goes through 512 and 1,024 to 2,048. The 64-bit size lets the
  // doubling pass 4 GB without wrapping round. A sector of 0 would never end the loop; Init sets
  // directWrite only for a sector size above 0.
  uint64_t size = sector;
  while (size < n) size *= 2;
  return static_cast<uint32_t>(size);
}

// The game's memory form measured in a scratch block.
uint32_t MemoryFormBytes(GameModeBase &game) {
  // A save that fails gives 0, which ContentBytes hands on as "cannot be saved".
  std::vector<uint8_t> scratch(kCheckpointMaxBody);
  JW_MemCursor cursor{scratch.data(), scratch.data() + scratch.size()};
  if (game.SaveGameToMemory(&cursor) != 0) return 0;
  return static_cast<uint32_t>(cursor.pos - scratch.data());
}

bool InternetFamily(GameModeBase &game) { return game.GetGameMode(1) == 6 || game.GetGameMode(0) == 7; }

// This id goes into the head and later chooses the class of game that RestoreRound makes, so what
// it returns for a saved round must be among those AcceptedMode lets through.
uint16_t StoredModeId(GameModeBase &game) { return game.GetGameMode(0) == 7 ? 7 : game.GetGameMode(2); }

bool AcceptedMode(uint16_t mode) { return mode == 7 || mode == 16 || mode == 17; }

// A text field of a fixed size, terminated.
void TakeText(char *to, const uint8_t *from, size_t size) {
  std::memcpy(to, from, size);
  to[size - 1] = '\0';
}

// A name a profile may carry, or the empty name of a record that has none.
bool AcceptableName(const uint8_t *field, size_t size) {
  char text[64] = {};
  TakeText(text, field, size < sizeof text ? size : sizeof text);
  return text[0] == '\0' || IsProfileName(text);
}

}  // namespace

// The addend is joined to the volume's serial number when files are written by sectors; the
// constant is the whole key number otherwise. Init makes that choice.
uint32_t CheckpointKeyAddend() { return InstallValue("Addend"); }
uint32_t CheckpointKeyConstant() { return InstallValue("Constant"); }

// ---- the object ----------------------------------------------------------------------------

CheckPointFile::CheckPointFile() { std::memset(&gNetGameRecord, 0, sizeof gNetGameRecord); }

CheckPointFile::~CheckPointFile() {
  ReleaseBuffer();
  ForgetMatchResume();
}

// This object owns matchGame, so a pointer to it kept elsewhere is dead after this call.
void CheckPointFile::ForgetMatchResume() {
  matchResumePending = 0;
  delete matchGame;
  matchGame = nullptr;
}

// The block is freed by its capacity, as bufferSize may have shrunk since it was allocated.
// bufferSize itself is left for the caller to set.
void CheckPointFile::ReleaseBuffer() {
  CKDISK_FreeLocked(buffer, bufferCapacity_);
  buffer = nullptr;
  bufferCapacity_ = 0;
}

// The rounding follows directWrite and bytesPerSector, so these must be settled first. A block
// that is large enough is reused with its old bytes still in it; a larger request replaces the
// block, and pointers into the old one go stale. On failure both buffer and bufferSize are zero.
bool CheckPointFile::Reserve(uint32_t bytes) {
  const uint32_t size = directWrite ? SectorRound(bytes, bytesPerSector) : RoundUp(bytes, kUnsectoredGranule);
  if (buffer && size <= bufferCapacity_) {
    bufferSize = size;
    return true;
  }
  ReleaseBuffer();
  buffer = static_cast<uint8_t *>(CKDISK_AllocLocked(size));
  if (!buffer) {
    bufferSize = 0;
    return false;
  }
  bufferCapacity_ = size;
  bufferSize = size;
  return true;
}

// The key is the decimal text of keyNumber, for example "-12". A signed 32-bit number needs at
// most 11 characters and the terminator, so 16 bytes hold it. The buffer is changed in place, over
// the rounded size rather than the exact content.
void CheckPointFile::Cipher(bool encipher, uint32_t size) {
  char key[16];
  std::snprintf(key, sizeof key, "%ld", static_cast<long>(keyNumber));
  if (encipher)
    DesEncrypt(key, buffer, size);
  else
    DesDecrypt(key, buffer, size);
  std::memset(key, 0, sizeof key);
}

void CheckPointFile::Init(const char *newName) {
  // During a restore, and until the first Write after it, the name, paths, key and buffer must
  // stay those of the checkpoint being read, even if the game start asks for an Init.
  if (resuming) return;
  std::snprintf(name, sizeof name, "%s", newName ? newName : "");

  JW_FileSpec spec{};
  char folder[600] = {};
  if (GetSavedGamesFolder(&spec) != 0 || JW_GetFilePath(&spec, nullptr, folder, sizeof folder - 1) != 0)
    folder[0] = '\0';
  size_t n = std::strlen(folder);
  // The path was fetched with one byte of the array held back, which leaves room for this slash.
  if (n > 0 && folder[n - 1] != '/') folder[n++] = '/', folder[n] = '\0';
  // A name that is not one plain file name leads to no file.
  const bool plain = name[0] != '\0' && JW_IsPlainName(name);
  const int a = plain ? std::snprintf(mainPath, sizeof mainPath, "%s%s.chk", folder, name) : -1;
  const int b = plain ? std::snprintf(backupPath, sizeof backupPath, "%s%s-b2.chk", folder, name) : -1;
  // If either path fails or does not fit, both are emptied; Write then reports that it cannot
  // save.
  if (a < 0 || b < 0 || static_cast<size_t>(a) >= sizeof mainPath || static_cast<size_t>(b) >= sizeof backupPath)
    mainPath[0] = backupPath[0] = '\0';
  mainExists = CKDISK_Exists(mainPath) ? 1 : 0;
  backupExists = CKDISK_Exists(backupPath) ? 1 : 0;

  const uint32_t content = gCurrentGame ? ContentBytes(*gCurrentGame) : 0;

  CheckpointDiskInfo disk;
  // Cleared before the query, so a disk that cannot be described is written without sector rules.
  directWrite = 0;
  if (CKDISK_Query(folder, &disk)) {
    sectorsPerCluster = disk.sectorsPerCluster;
    bytesPerSector = disk.bytesPerSector;
    freeClusters = disk.freeClusters;
    totalClusters = disk.totalClusters;
    maxComponentLength = disk.maxComponentLength;
    fileSystemFlags = disk.fileSystemFlags;
    std::snprintf(fileSystemName, sizeof fileSystemName, "%s", disk.fileSystemName);
    volumeName[0] = '\0';
    directWrite = disk.fixedDisk && disk.bytesPerSector > 0 ? 1 : 0;
  }
  // On a fixed disk the key is tied to the volume: the same file on a volume with another serial
  // number does not decipher. The two kinds of key also differ, so directWrite must come out the
  // same when the file is read as when it was written.
  keyNumber = static_cast<int32_t>(directWrite ? disk.serial + CheckpointKeyAddend() : CheckpointKeyConstant());
  // Content read earlier is dropped here, so a check has to come after Init. Without a game to
  // measure, the smallest content is reserved and Write or TryFile enlarges it.
  ReleaseBuffer();
  Reserve(content ? content : kMinContent);
}

void CheckPointFile::InitFromNumber(uint32_t gameId) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", gameId);
  Init(text);
}

uint32_t CheckPointFile::ContentBytes(GameModeBase &game) {
  const uint32_t body = MemoryFormBytes(game);
  return body ? kMinContent + body : 0;
}

// Lays out the head at its fixed offsets, then the game's body, then the tail directly behind it.
// The tail's place therefore depends on the body's length: a reader finds it where
// LoadGameFromMemory stops, not by counting back from the end, which may be padding.
bool CheckPointFile::FillContent(uint8_t *out, uint32_t size) {
  GameModeBase *game = gCurrentGame;
  GolfPlayer *player = gCurrentPlayer;
  if (!game || !player || size < kMinContent) return false;
  // Clearing first makes the padding zero, as well as the fields of services that are not there; a
  // reused buffer would otherwise bring old bytes into the file.
  std::memset(out, 0, size);
  uint8_t *h = out;
  PutU32(h + kCkVersionAt, game->saveVersion);
  std::memcpy(h + kCkNetPlayerNameAt, gNetPlayerName, kNetPlayerNameBytes);
  // HeadIsSound refuses a name without a terminator inside its field.
  h[kCkNetPlayerNameAt + kNetPlayerNameBytes - 1] = 0;
  std::memcpy(h + kCkGameRecordAt, gNetGameRecord.bytes, kSessionRecordBytes);
  PutU32(h + kCkTournamentIdAt, gTournamentId);
  for (int i = 0; i < 5; ++i) PutU32(h + kCkPriorTotalsAt + 4 * i, gPriorRoundTotals[i]);
  PutU32(h + kCkTournamentNumberAt, gTournamentNumber);
  PutU32(h + kCkPriorCountAt, gPriorRoundCount);
  // The service key comes from the account password: it never goes to disk.
  std::memset(h + kCkServiceKeyAt, 0, kServiceKeyStoredBytes);
  std::memcpy(h + kCkPlayerRecordAt, gNetPlayerRecord.bytes, kSessionRecordBytes);
  std::memcpy(h + kCkVornEntryAt, &gVornGame, sizeof gVornGame);
  const uint16_t mode = StoredModeId(*game);
  h[kCkModeIdAt] = uint8_t(mode), h[kCkModeIdAt + 1] = uint8_t(mode >> 8);
  // The fifth word is written as 0 and not read back by TakeGameHead.
  const uint32_t words[5] = {game->pendingNextHole, game->playoff, game->allowMulligans, game->allowShotOptions, 0};
  for (int i = 0; i < 5; ++i) PutU32(h + kCkGameWordsAt + 4 * i, words[i]);
  PutU32(h + kCkOptionsAt, game->GetOptionsWord());
  PutU32(h + kCkShotClockAt, game->shotClockSeconds);
  for (uint32_t i = 0; i < 4; ++i) PutU32(h + kCkInfractionsAt + 4 * i, game->GetShotClockInfractions(i));

  // The cursor ends before the space kept for the tail, so the body has that much less room than
  // the buffer.
  JW_MemCursor cursor{out + kCheckpointHeadBytes, out + size - kCheckpointTailBytes};
  if (game->SaveGameToMemory(&cursor) != 0) return false;
  uint8_t *t = cursor.pos;

  if (gScorecard)
    if (const void *card = JW_MemLockHandle(gScorecard)) {
      std::memcpy(t + kCkScorecardAt, card, sizeof(ScorecardRecord));
      JW_MemUnlockHandle(gScorecard);
    }
  if (S().getLocalAddress) S().getLocalAddress(t + kCkLocalAddressAt);
  PutU32(t + kCkHostingAt, S().isHosting ? S().isHosting() : 0);
  if (S().getClientCard) S().getClientCard(t + kCkClientCardAt);
  // The meter's fields sit under other names in the tail: swingPower as launch 1, swingSide as
  // hook and slice, accuracyError as launch 2. TakeShotTail reads them back by the same pairs.
  PutF32(t + kCkLaunch1At, gPowerMeter.swingPower);
  PutF32(t + kCkHookSliceAt, gPowerMeter.swingSide);
  PutU32(t + kCkHeadingAt, gMainView.heading);
  PutF32(t + kCkAimDistanceAt, gAimDistance);
  PutVec(t + kCkAimPointAt, gShotAimPoint);
  const BallState &ball = player->record.ballAnim.ball;
  uint8_t image[kBallRecordSize];
  WriteBallRecord(ball, image);
  // The ball is stored whole, and its wind, shot record, spin, mishit word and velocity are stored
  // again by themselves. The mishit word at bytes 876-879 needs its own copy, as TakeBallRanges
  // does not cover those bytes.
  std::memcpy(t + kCkBallImageAt, image, kBallRecordSize);
  std::memcpy(t + kCkWindAt, image + 196, 12);
  PutU32(t + kCkWindDirectionAt, static_cast<uint32_t>(CurrentWindDirection()));
  PutF32(t + kCkTargetPowerAt, gPowerMeter.targetPower);
  PutF32(t + kCkTopBackSpinAt, gPowerMeter.backSpinSetting);
  PutF32(t + kCkSideSpinAt, gPowerMeter.sideSpinSetting);
  std::memcpy(t + kCkShotRecordAt, image, 25);
  std::memcpy(t + kCkSpinAt, image + 172, 12);
  std::memcpy(t + kCkMishitWordAt, image + 876, 4);
  PutF32(t + kCkLaunch2At, gPowerMeter.accuracyError);
  std::memcpy(t + kCkVelocityAt, image + 148, 12);
  return true;
}

void CheckPointFile::Write() {
  GameModeBase *game = gCurrentGame;
  // Other games leave quietly: a checkpoint belongs to a network round of the Internet family with
  // a selected golfer on turn and a name given by Init.
  if (!game || !game->IsNetworkGame() || !gCurrentPlayer || !(gCurrentPlayer->record.flags & kGolferSelected) ||
      !InternetFamily(*game) || name[0] == '\0')
    return;
  Section reg;
  if (resuming) {
    // The first write after a restore is the restored shot played again.
    resuming = 0;
    return;
  }
  const uint32_t content = ContentBytes(*game);
  // Reserve stands last because it may replace the buffer, and the game may have grown since Init
  // measured it.
  if (!buffer || content == 0 || content > kMaxContent || mainPath[0] == '\0' || !Reserve(content)) {
    Tell(gErrorSavingCheckpointStr);
    return;
  }
  // The copy is made before the main file is touched, so a write that breaks off still leaves the
  // previous checkpoint as the backup.
  if (mainExists && CKDISK_Copy(mainPath, backupPath)) {
    char time[64];
    if (CKDISK_TimeText(backupPath, time, sizeof time)) reg.Set(kBackup, time);
    backupExists = 1;
  }
  bool ok = FillContent(buffer, bufferSize);
  if (ok) {
    Cipher(true, bufferSize);
    ok = CKDISK_WriteWhole(mainPath, buffer, bufferSize, directWrite != 0);
  }
  // The buffer holds the round in plain form if the filling failed, and in enciphered form
  // otherwise; neither is kept after the write.
  std::memset(buffer, 0, bufferSize);
  char time[64];
  // The time is recorded after the file is complete. If the program stops between the two, the
  // recorded time no longer fits the file, and CheckFiles turns to the backup.
  if (ok && CKDISK_TimeText(mainPath, time, sizeof time)) {
    reg.Set(kMain, time);
    reg.Set(kInProgress, name);
    mainExists = 1;
    return;
  }
  // A failed write removes the main file, but the backup and the name in progress stay, so the
  // round can still be resumed from the shot before. With mainExists at 0 the next Write does not
  // copy over that backup.
  CKDISK_Delete(mainPath);
  reg.Empty(kMain);
  mainExists = 0;
  Tell(gErrorSavingCheckpointStr);
}

// Returns 0 when the buffer holds the deciphered content, 1 when the file cannot be opened, and 2
// when it is not a usable checkpoint. CheckFiles keeps a backup that gave 1 and deletes one that
// gave 2.
int CheckPointFile::TryFile(const char *path, const char *timeValue, uint16_t version) {
  // The file's own length, within what a writer produces: the buffer grows
  // to take it, so a game with a shorter memory form reads a longer one.
  char time[64];
  const uint32_t granule = directWrite ? bytesPerSector : kUnsectoredGranule;
  const uint32_t largest = directWrite ? SectorRound(kMaxContent, bytesPerSector) : RoundUp(kMaxContent, granule);
  const int64_t found = CKDISK_FileSize(path);
  if (found < 0) return 1;
  // Bytes past the largest content are not read.
  const auto size = static_cast<uint32_t>(found > largest ? largest : found);
  // A writer rounds the length up to the granule, so a length that leaves a remainder, such as
  // 1,001 bytes with a granule of 8, was not written this way.
  if (size < kMinContent || size % granule != 0) return 2;
  if (!Reserve(size) || bufferSize < size) return 2;
  const int r = CKDISK_ReadExact(path, buffer, size, time, sizeof time);
  if (r == 1) return 1;
  // The time must be the very text that Write recorded, so a file changed or replaced since is
  // refused.
  if (r != 0 || std::strcmp(time, timeValue) != 0) return 2;
  Cipher(false, size);
  // This also catches a wrong key: the first fields then decipher to other bytes and the version
  // does not fit.
  if (GetU32(buffer + kCkVersionAt) != version) return 2;
  // This is the padded length. It bounds the load cursor, while the real end of the body comes
  // from the load itself.
  contentBytes_ = size;
  return 0;
}

// Returns 1 for the main file, 2 for the backup and 0 for none. On 1 or 2 the buffer holds the
// deciphered content that the callers go on to read. Files that prove unusable are deleted
// together with their registry values, so a call may change the disk even when it returns 0.
uint32_t CheckPointFile::CheckFiles(uint16_t version) {
  Section reg;
  if (!mainExists && !backupExists) {
    reg.Empty(kMain), reg.Empty(kBackup), reg.Empty(kInProgress);
    return 0;
  }
  char stored[256];
  if (mainExists) {
    if (!reg.Get(kMain, stored, sizeof stored)) stored[0] = '\0';
    if (stored[0] != '\0' && TryFile(mainPath, stored, version) == 0) return 1;
    CKDISK_Delete(mainPath);
    reg.Empty(kMain);
    mainExists = 0;
  }
  if (!backupExists) {
    reg.Empty(kBackup), reg.Empty(kInProgress);
    return 0;
  }
  if (!reg.Get(kBackup, stored, sizeof stored)) stored[0] = '\0';
  const int r = stored[0] != '\0' ? TryFile(backupPath, stored, version) : 2;
  if (r == 0) return 2;
  if (r == 1) return 0;  // cannot be opened: nothing else changes
  CKDISK_Delete(backupPath);
  reg.Empty(kBackup), reg.Empty(kInProgress);
  backupExists = 0;
  return 0;
}

uint32_t CheckPointFile::Check() {
  if (!gCurrentGame || !CheckFiles(gCurrentGame->saveVersion)) return 0;
  // Kept apart from the buffer so that the resume offers can ask for the game type before anything
  // is restored.
  std::memcpy(savedGameRecord.bytes, buffer + kCkGameRecordAt, kSessionRecordBytes);
  return 1;
}

uint32_t CheckPointFile::InitAndCheck(const char *newName) {
  Init(newName);
  return Check();
}

void CheckPointFile::Clear() {
  Section reg;
  // Without an Init in this run, the name in progress is taken from the registry to find the
  // files.
  if (name[0] == '\0') {
    char stored[260];
    if (!reg.Get(kInProgress, stored, sizeof stored) || stored[0] == '\0') return;
    Init(stored);
  }
  CKDISK_Delete(mainPath);
  reg.Empty(kMain);
  mainExists = 0;
  CKDISK_Delete(backupPath);
  reg.Empty(kBackup);
  backupExists = 0;
  reg.Empty(kInProgress);
  // With the buffer and paths gone, Init has to run again before Write can save.
  ReleaseBuffer();
  bufferSize = 0;
  mainPath[0] = backupPath[0] = '\0';
  resuming = 0;
}

// Used where a file passed the time and version tests but its content did not hold up: it is put
// by with a limit of 5 copies, not deleted as in Clear. The emptied registry values stop the same
// file from being offered again.
void CheckPointFile::SetAside() {
  Section reg;
  constexpr int kKeptCopies = 5;
  if (mainPath[0]) CKDISK_SetAside(mainPath, kKeptCopies);
  if (backupPath[0]) CKDISK_SetAside(backupPath, kKeptCopies);
  reg.Empty(kMain);
  reg.Empty(kBackup);
  reg.Empty(kInProgress);
  mainExists = backupExists = 0;
}

// Undoes what a resume did before it failed: resuming goes back to 0, so Init and Write work
// again, and the screen that was detached for the restore is attached.
uint32_t CheckPointFile::NotRecovered() {
  resuming = 0;
  Call(F::kReattachScreen);
  Tell(gCouldNotRecoverCheckpoint);
  if (S().startRangeAmbience) S().startRangeAmbience();
  return 0;
}

// Returns 1 when the caller should go no further, because a round was resumed or a match was put
// off, and 0 when it may carry on as usual. Matches are asked about first, by ResumeInternetMatch.
uint32_t CheckPointFile::ResumeIfInProgress() {
  if (ResumeInternetMatch()) return 1;
  char stored[260];
  {
    Section reg;
    // Init returns at once while this is set, and the paths would stay those of an earlier round.
    resuming = 0;
    if (!reg.Get(kInProgress, stored, sizeof stored) || stored[0] == '\0') return 0;
  }
  if (!InitAndCheck(stored)) return 0;
  // A match resumes through the lobby, never through this offer.
  if (savedGameRecord.GameType() == kMatchGameType) return 0;
  const int32_t answer = Ask(gCrashCheckpointFound, 2);
  // Answer 0 resumes; another answer deletes the checkpoint for good.
  if (answer == 0) {
    if (S().stopAmbienceAndMusic) S().stopAmbienceAndMusic();
    Call(F::kDetachScreen);
    if (Restore()) {
      Call(F::kDeleteFrontEndScreen);
      return 1;
    }
    return NotRecovered();
  }
  Clear();
  return 0;
}

// ---- the restore ---------------------------------------------------------------------------

namespace {

// Reads the head's network records into their globals.
void TakeNetworkHead(const uint8_t *h) {
  // Called only after the body and tail have been checked, since it overwrites the globals of the
  // running session. The service key is left alone, as the file holds zeros in its place.
  TakeText(gNetPlayerName, h + kCkNetPlayerNameAt, kNetPlayerNameBytes);
  std::memcpy(gNetGameRecord.bytes, h + kCkGameRecordAt, kSessionRecordBytes);
  gTournamentId = GetU32(h + kCkTournamentIdAt);
  for (int i = 0; i < 5; ++i) gPriorRoundTotals[i] = GetU32(h + kCkPriorTotalsAt + 4 * i);
  gTournamentNumber = GetU32(h + kCkTournamentNumberAt);
  gPriorRoundCount = GetU32(h + kCkPriorCountAt);
  std::memcpy(gNetPlayerRecord.bytes, h + kCkPlayerRecordAt, kSessionRecordBytes);
  std::memcpy(&gVornGame, h + kCkVornEntryAt, sizeof gVornGame);
  gVornGame.proName[sizeof gVornGame.proName - 1] = 0;
}

// The game words of the head into the game.
void TakeGameHead(GameModeBase &game, const uint8_t *h) {
  game.pendingNextHole = GetU32(h + kCkGameWordsAt);
  game.playoff = GetU32(h + kCkGameWordsAt + 4);
  game.allowMulligans = GetU32(h + kCkGameWordsAt + 8);
  game.allowShotOptions = GetU32(h + kCkGameWordsAt + 12);
  game.SetOptionsWord(GetU32(h + kCkOptionsAt));
  game.shotClockSeconds = GetU32(h + kCkShotClockAt);
  for (uint32_t i = 0; i < 4; ++i) game.SetShotClockInfractions(i, GetU32(h + kCkInfractionsAt + 4 * i));
}

bool TakeScorecard(const uint8_t *t) {
  // A handle that is missing is made here, so the restore does not depend on a scorecard having
  // been set up before.
  if (!gScorecard) gScorecard = JW_MemNewHandle(sizeof(ScorecardRecord), JW_MEM_CLEAR);
  void *card = gScorecard ? JW_MemLockHandle(gScorecard) : nullptr;
  if (!card) return false;
  std::memcpy(card, t + kCkScorecardAt, sizeof(ScorecardRecord));
  JW_MemUnlockHandle(gScorecard);
  return true;
}

}  // namespace

// Tests the parts of the head that later code relies on: a mode that can be made, a terminated and
// permitted player name and, for mode 7, a professional's name that is permitted or empty. The
// name also picks the golfer file that RestoreRound looks for.
bool CheckPointFile::HeadIsSound(const uint8_t *h) {
  const uint16_t mode = static_cast<uint16_t>(h[kCkModeIdAt] | h[kCkModeIdAt + 1] << 8);
  if (!AcceptedMode(mode)) return false;
  if (std::memchr(h + kCkNetPlayerNameAt, 0, kNetPlayerNameBytes) == nullptr) return false;
  char player[kNetPlayerNameBytes];
  TakeText(player, h + kCkNetPlayerNameAt, sizeof player);
  if (!IsProfileName(player)) return false;
  if (mode == 7 && !AcceptableName(h + kCkVornEntryAt + offsetof(VornGameRecord, proName), sizeof gVornGame.proName))
    return false;
  return true;
}

// Checks the numbers before they reach the meter, the view and the ball's flight. The image must
// come in holding a ball of the game, because ReadBallRecord reads the stored record over it.
bool CheckPointFile::TailIsSound(const uint8_t *t, BallState &image) {
  for (uint32_t at : {kCkLaunch1At, kCkHookSliceAt, kCkLaunch2At, kCkTargetPowerAt, kCkTopBackSpinAt, kCkSideSpinAt})
    if (!Finite(GetF32(t + at), kSpinSettingLimit)) return false;
  if (!Finite(GetF32(t + kCkAimDistanceAt), kMaxRecordCoord * 2)) return false;
  if (!Finite(GetVec(t + kCkAimPointAt), kMaxRecordCoord)) return false;
  if (!Finite(GetVec(t + kCkWindAt), kMaxRecordWind) || !Finite(GetVec(t + kCkSpinAt), kMaxRecordSpin) ||
      !Finite(GetVec(t + kCkVelocityAt), kMaxRecordSpeed))
    return false;
  if (t[kCkShotRecordAt] > 15) return false;  // the surface code
  return ReadBallRecord(image, t + kCkBallImageAt);
}

namespace {

// The image's byte ranges a restore takes into the live ball: the shot
// record, the air constants, positions and velocity, spin and wind, the
// contact records, the launch back spin, the launch position and the power
// ratio and model. The air constants run to the drag factor (bytes 28-63
// of our ball): the live ball's was worked out before the course's air was
// loaded, and the shot played again with it would not land where it did.
void TakeBallRanges(BallState &live, const BallState &image) {
  static_assert(offsetof(BallState, dragK) == 60 && offsetof(BallState, flightTime) == 64);
  // The ranges are half open. Bytes 25-27, 64-75, 160-171, 852-859 and 872-879 lie between them
  // and keep the live ball's values, the flight time at byte 64 among them.
  static constexpr struct {
    size_t from, to;
  } kRanges[] = {{0, 25}, {28, 64}, {76, 160}, {172, 208}, {208, 848}, {848, 852}, {860, 872}, {880, 888}};
  auto *to = reinterpret_cast<uint8_t *>(&live);
  const auto *from = reinterpret_cast<const uint8_t *>(&image);
  for (const auto &r : kRanges) std::memcpy(to + r.from, from + r.from, r.to - r.from);
}

}  // namespace

// Puts the saved shot back on the player on turn. BuildRestoredRound calls it after the hole is
// loaded and prepared, so the saved meter, view and ball values are set last.
void CheckPointFile::TakeShotTail(const uint8_t *t, const BallState &image) {
  GolfPlayer *player = gCurrentPlayer;
  if (S().setLocalAddress) S().setLocalAddress(t + kCkLocalAddressAt);
  gCheckPoint.wasHosting = GetU32(t + kCkHostingAt) ? 1 : 0;
  if (S().setClientCard) S().setClientCard(t + kCkClientCardAt);
  gPowerMeter.swingPower = GetF32(t + kCkLaunch1At);
  gPowerMeter.swingSide = GetF32(t + kCkHookSliceAt);
  // The tail stores a heading but no eye position, so the eye is placed where the player stands.
  gMainView.eyeX = player->record.position.x;
  gMainView.eyeY = player->record.position.y;
  gMainView.eyeAbsHeight = player->record.position.z;
  ViewSetHeading(&gMainView, GetU32(t + kCkHeadingAt) & 0xFFFFu);
  gAimDistance = GetF32(t + kCkAimDistanceAt);
  gShotAimPoint = GetVec(t + kCkAimPointAt);

  BallState &ball = player->record.ballAnim.ball;
  TakeBallRanges(ball, image);
  // SwapWind hands back the wind it replaces, which is not needed here.
  Vec3 old;
  ball.SwapWind(old, GetVec(t + kCkWindAt));
  if (GameModeBase *game = gCurrentGame; game && game->gameView)
    game->gameView->windDirection = static_cast<int32_t>(GetU32(t + kCkWindDirectionAt));
  gPowerMeter.SetPower(GetF32(t + kCkTargetPowerAt), 0, static_cast<int>(player->record.golferIndex));
  gPowerMeter.SetTopBackSpin(GetF32(t + kCkTopBackSpinAt), -kSpinSettingLimit, kSpinSettingLimit);
  gPowerMeter.SetSideSpin(GetF32(t + kCkSideSpinAt), -kSpinSettingLimit, kSpinSettingLimit);
  // These follow the ranges, so for the shot record, spin and velocity the tail's separate copies
  // have the last word over the image.
  ball.CopyShotRecord(t + kCkShotRecordAt);
  ball.SetSpinVector(GetVec(t + kCkSpinAt));
  ball.mishit = static_cast<int32_t>(GetU32(t + kCkMishitWordAt));
  gPowerMeter.accuracyError = GetF32(t + kCkLaunch2At);
  ball.SetVelocity(GetVec(t + kCkVelocityAt));
}

uint32_t CheckPointFile::Restore() { return RestoreRound(false); }

uint32_t CheckPointFile::RestoreInternetMatch() {
  const uint32_t restored = RestoreRound(true);
  // The game made by PrepareMatchSteps is dropped whether or not the restore worked; the match
  // goes on in the current game.
  ForgetMatchResume();
  return restored;
}

// Works in three stages: the checkpoint is read and proved aside, then the network state is taken
// from the head, and last the round is built as the current game. Until the second stage a failure
// leaves the current game where it was. A return of 1 leaves resuming set, so that the next Write
// skips the replayed shot.
uint32_t CheckPointFile::RestoreRound(bool match) {
  resuming = 1;
  // The files are read again here, even if Check has just done so, and contentBytes_ is set anew
  // for the cursor below.
  if (!gCurrentGame || !CheckFiles(gCurrentGame->saveVersion)) return 0;
  const uint32_t size = contentBytes_;
  const uint8_t *h = buffer;
  const uint16_t mode = static_cast<uint16_t>(h[kCkModeIdAt] | h[kCkModeIdAt + 1] << 8);
  if (!HeadIsSound(h)) {
    SetAside();
    return 0;
  }
  // A round asked for as a match (or the reverse) is sound, only not this
  // resume's.
  if (match != (mode == kInternetMatchId)) return 0;
  const bool vorn = mode == 7;

  // The match restores into the match game being started (it is the one
  // handling the start); every other round into a new game of its mode,
  // read and checked aside: the game in hand stays current until the
  // checkpoint has proved whole, and stays so when it has not.
  const bool inPlace = match && gCurrentGame->GetGameMode(2) == kInternetMatchId;
  std::unique_ptr<GameModeBase> fresh;
  if (!inPlace) {
    fresh.reset(NewGameForMode(mode));
    if (!fresh) return 0;
    CarryOverFrom(*fresh, *gCurrentGame);
  }
  GameModeBase *game = inPlace ? gCurrentGame : fresh.get();
  game->SetNetworkGame(1);
  TakeGameHead(*game, h);
  // Loading a body can change these two settings, which are not part of the game object, so a
  // refused checkpoint has to put them back.
  const uint8_t sky = gSkyChoice;
  const uint32_t fog = gFogSettingGet ? gFogSettingGet() : 0;
  JW_MemCursor cursor{buffer + kCheckpointHeadBytes, buffer + size};
  // The body must load, leave at least a full tail behind it and have a first player; the code
  // below relies on each of these.
  bool whole = game->LoadGameFromMemory(&cursor) == 0 &&
               static_cast<size_t>(cursor.end - cursor.pos) >= kCheckpointTailBytes && game->playerGroup &&
               game->playerGroup->players[0];
  // The ball image is read over the ball of the seat on turn, in the game
  // being restored.
  BallState image;
  // A new game has its own players, so the current player's seat is looked up in the old group and
  // the same seat taken in the new one. If he is on seat 1 there, the ball of the new seat 1 is
  // used; if no seat fits, his own ball serves.
  if (whole && gCurrentPlayer) {
    const GolfPlayer *seated = gCurrentPlayer;
    if (!inPlace && gCurrentGame->playerGroup)
      for (int i = 0; i < kGroupPlayers; ++i)
        if (gCurrentGame->playerGroup->players[i] == gCurrentPlayer && game->playerGroup->players[i])
          seated = game->playerGroup->players[i];
    image = seated->record.ballAnim.ball;
  }
  // The tail is touched only when the length test above has passed.
  whole = whole && TailIsSound(cursor.pos, image);
  if (!whole) {
    gSkyChoice = sky;
    if (gFogSettingSet) gFogSettingSet(fog);
    SetAside();
    return 0;
  }
  const uint8_t *t = cursor.pos;

  // A whole checkpoint whose player has no profile here waits for it.
  char player[kNetPlayerNameBytes];
  TakeText(player, h + kCkNetPlayerNameAt, sizeof player);
  // Nothing is wrong with the files here, so they are not set aside: the same round can be resumed
  // once the profile exists.
  if (!GolferFileExists(player)) {
    gSkyChoice = sky;
    if (gFogSettingSet) gFogSettingSet(fog);
    return 0;
  }

  // A match already has its connection from the wait screens; another round needs a new comm
  // layer, and a missing hook counts as a failure.
  if (!match && (!S().createCommLayer || !S().createCommLayer(0))) return 0;
  // A match plays on in the game its wait screens made anew.
  const SessionRecord live = gNetPlayerRecord;
  TakeNetworkHead(h);
  if (match) {
    SessionRecord saved = gNetPlayerRecord;
    gNetPlayerRecord = live;
    TakeSavedMatchRecord(gNetPlayerRecord, saved);
  }
  // The game start that made this machine's id known to the barriers and
  // the turn's checks is not run again: the id is taken here.
  if (CommManagerExists()) gLocalNetId = LocalNetId();
  if (!match) {
    if (S().setLocalPlayerName) S().setLocalPlayerName(gNetPlayerName);
    if (S().setAcceptingPlayers) S().setAcceptingPlayers(0);
    if (S().refreshAddresses) S().refreshAddresses();
    if (S().setNetAppState) S().setNetAppState(4);
    if (S().openListener)
      S().openListener(gNetGameRecord.bytes + SessionRecord::kAddressAt,
                       kSessionRecordBytes - SessionRecord::kAddressAt);
  }

  // From here the round is built as the current game; a step that fails
  // puts the game that was current back.
  GolfPlayer *const previousPlayer = gCurrentPlayer;
  std::unique_ptr<GameModeBase> previous;
  // Ownership changes hands: gCurrentGame takes the new game, and previous keeps the old one alive
  // until the round is built. On success previous deletes it on the way out.
  if (fresh) {
    previous.reset(gCurrentGame);
    gCurrentGame = fresh.release();
  }
  const uint32_t restored = BuildRestoredRound(game, t, image, match, vorn);
  if (restored) return restored;
  // Empty when the match was restored in place, as no game was exchanged then. Otherwise the
  // half-built game goes first, and the old player is set again because the current one belonged
  // to it.
  if (previous) {
    delete gCurrentGame;
    gCurrentGame = previous.release();
    SetCurrentPlayer(previousPlayer);
  }
  return 0;
}

uint32_t CheckPointFile::BuildRestoredRound(GameModeBase *game, const uint8_t *t, const BallState &image, bool match,
                                            bool vorn) {
  // Each step that returns 0 leaves the round half built, and RestoreRound then brings back the
  // earlier game. The order matters: players and seats come first, then the golfer and course
  // files, then the hole, and the saved shot last.
  CourseSelection &sel = game->courseSelection;
  // The course is found by its full name, and its names are loaded from the index found here
  // rather than trusting the saved selection.
  const int32_t course = FindCourseByName(sel.courseFullName);
  if (course >= 0)
    sel.LoadCourseNames(static_cast<uint16_t>(course));
  else
    sel.courseMissing = 1;

  PlayerGroup *group = game->playerGroup;
  if (!group) return 0;
  if (vorn) {
    const char *pro = gVornGame.proName;
    // Looks up the professional by name, ignoring case, from roster entry 7 on, and sets up seat 1
    // from that entry.
    for (uint32_t i = 7; i < kRosterGolfers; ++i) {
      // One byte longer than the roster's field, so a name that fills the field still ends in a
      // zero.
      char rosterName[sizeof GolferRoster.displayNames[0] + 1] = {};
      std::memcpy(rosterName, GolferRoster.displayNames[i], sizeof GolferRoster.displayNames[0]);
      if (strcasecmp(rosterName, pro) != 0 || !group->players[1]) continue;
      GolferRecord scratch;
      CreateGolferFromRoster(i, 0, &scratch);
      if (group->players[1]->InitFromGolfer(i, &scratch) != 0) continue;
      group->players[1]->record.flags |= kGolferInUse;
      group->players[1]->netPlayerId = 1;
    }
  }
  for (GolfPlayer *p : group->players)
    if (p) p->NormalizeCameraPrefs();
  if (!TakeScorecard(t)) return 0;

  GolfPlayer *first = group->players[0];
  if (!first) return 0;
  if (match) {
    // The two players of the match, in their order; the turn is the
    // restored one's.
    for (int i = 1; i < kGroupPlayers; ++i)
      if (group->players[i]) group->players[i]->record.flags &= ~kGolferInUse;
    for (int i = 0; i < 2; ++i)
      if (group->players[i]) group->players[i]->record.flags |= kGolferInUse | kGolferSelected;
    game->AddRosterPlayer();
    group->MakeGamePlayers();
    // The seat number comes from the file and must be in range before it is used as an index.
    if (sel.currentPlayer >= kGroupPlayers) return 0;
    SetCurrentPlayer(group->players[sel.currentPlayer]);
  } else {
    // A round that is neither a match nor a professional's goes on with seat 0 alone. With a
    // professional, the other seats keep their flags and the order is not reset, since seat 1 is
    // his.
    if (!vorn)
    for (int i = 1; i < kGroupPlayers; ++i)
      if (group->players[i]) group->players[i]->record.flags &= ~kGolferInUse;
    first->record.flags |= kGolferInUse | kGolferSelected;
    sel.currentPlayer = 0;
    first->netPlayerId = S().firstPlayerNetId ? S().firstPlayerNetId() : 0;
    game->localPlayer = 0;
    game->AddRosterPlayer();
    group->MakeGamePlayers();
    if (!vorn) group->ResetOrder();
    SetCurrentPlayer(group->players[0]);
  }
  GolfPlayer *current = gCurrentPlayer;
  if (!current) return 0;
  if (vorn) {
    // Both golfers are needed here, so a missing hook fails the restore. The file hooks further
    // down are different: they are skipped when not set.
    if (!S().ensureGolferFile || !S().ensureGolferFile(group->players[0], 1, 1, 1) ||
        !S().ensureGolferFile(group->players[1], 1, 1, 0))
      return 0;
  } else if (!match) {
    group->OrderByScore();
  }
  // An empty bag is filled with one set bit for each of the kGolferClubs clubs.
  if (current->record.clubBag == 0) current->record.clubBag = (1u << kGolferClubs) - 1;

  CourseRecord record{};
  if (GetCourseRecord(sel.courseIndex, &record) != 0) return 0;
  if (S().ensurePlayerGolferFiles && !S().ensurePlayerGolferFiles()) return 0;
  if (S().ensureCourseFiles && !S().ensureCourseFiles()) return 0;
  game->SelectCourseByName();
  if (S().findCourseFiles && !S().findCourseFiles(record.folderName)) return 0;
  if (S().checkMusicEnabled) S().checkMusicEnabled();
  game->SetShotContext(0);
  game->gameActive = 1;
  game->SetResumedGame(1);

  Call(F::kShowCursor);
  Call(F::kKeyboardFilter, 0);
  Call(F::kPresent);
  Call(F::kSetGameDisplay, 0, 2);
  Call(F::kCentreCursor);
  Call(F::kHideCursor);
  game->BeforeHoleLoad();
  if (game->PreloadNetworkCourse() != 0 || game->LoadHole() != 0) return 0;
  game->PrepareGame();
  game->PrepareHoleDisplay();
  Call(F::kScreenUpdates, 0);

  TakeShotTail(t, image);
  // Runs after the image has been taken, so the ball of each player in use, the one on turn
  // included, ends at the position in his own record.
  for (GolfPlayer *p : group->players) {
    if (!InUse(p)) continue;
    p->record.ballAnim.ball.SetPosition(p->record.position);
    p->record.ballAnim.ball.UpdatePhase();
  }
  game->CopyOptionsToPlayers();

  Call(F::kAllocateTextures, 0);
  game->RenderView(!GameModeBase::IsPrefBit12Set());
  Call(F::kBuildHoleMap);
  Call(F::kKeyboardFilter, 1);
  Call(F::kScreenUpdates, 1);
  if (vorn && S().fetchVornRound) S().fetchVornRound();
  game->SetModeWord(0);
  // Back in play as the game start leaves a network game: its play time
  // counted from here, the comm layer told, the other machines watched.
  game->MarkNetworkGameBegun();
  game->StartKeepAliveTimer();
  game->HandleGolfMessage(kGolfMakingTurn, kShowTurnQuiet);
  // In a match the other machine's turn waits for its shot.
  if (!match || sel.currentPlayer == game->localPlayer) current->PlayShot();
  return 1;
}

// ---- the Internet match ------------------------------------------------------------------------

void TakeSavedMatchRecord(SessionRecord &live, const SessionRecord &saved) {
  // Starts from the saved record and lays the live session's game id, group id, address and player
  // slots over it, because those describe the connection made anew. Everything else, such as the
  // game type, comes from the file.
  SessionRecord kept = saved;
  auto keep = [&](uint32_t at, uint32_t bytes) { std::memcpy(kept.bytes + at, live.bytes + at, bytes); };
  keep(SessionRecord::kGameIdAt, 4);
  keep(SessionRecord::kGroupIdAt, 4);
  keep(SessionRecord::kAddressAt, SessionRecord::kAddressBytes);
  keep(SessionRecord::kPlayersAt, SessionRecord::kPlayerSlots * SessionRecord::kPlayerBytes);
  live = kept;
}

// Returns 1 when ResumeIfInProgress should stop there, for a match resumed or put off. After "give
// up" it returns 0; the name in progress is empty by then, so no second offer follows.
uint32_t CheckPointFile::ResumeInternetMatch() {
  char stored[260];
  {
    Section reg;
    // Cleared so that InitAndCheck can set up the paths of the stored name.
    resuming = 0;
    if (!reg.Get(kInProgress, stored, sizeof stored) || stored[0] == '\0') return 0;
  }
  if (!InitAndCheck(stored) || savedGameRecord.GameType() != kMatchGameType) return 0;
  switch (Ask(gMatchCrashCheckpointFound, 3)) {
    case 0:  // resume
      if (S().stopAmbienceAndMusic) S().stopAmbienceAndMusic();
      Call(F::kDetachScreen);
      if (PrepareMatchResume()) {
        Call(F::kDeleteFrontEndScreen);
        // The round itself is not built yet. The players gather first, and RestoreInternetMatch
        // does the rest.
        if (S().waitForResumedPlayers) S().waitForResumedPlayers(wasHosting ? 1 : 0);
        return 1;
      }
      return NotRecovered();
    case 2:  // give up
      Clear();
      return 0;
    case 1:  // later: nothing changes, network play is not entered
      return 1;
    default:
      return 0;
  }
}

uint32_t CheckPointFile::PrepareMatchResume() {
  const uint32_t prepared = PrepareMatchSteps();
  if (!prepared) ForgetMatchResume();
  return prepared;
}

// Loads the checkpoint into a separate match game, without making it current, to get the saved
// session records, the scorecard and who was hosting. The file is read once more when the match is
// restored.
uint32_t CheckPointFile::PrepareMatchSteps() {
  ForgetMatchResume();
  matchGame = S().newMatchGame ? S().newMatchGame() : new INetTourneyMatchGame;
  matchResumePending = 1;
  // Set before the wait screens run, so that an Init from the game they make does not replace the
  // paths and buffer.
  resuming = 1;
  // The version asked for is the match game's own, as the current game may be of another mode.
  if (!matchGame || !CheckFiles(matchGame->saveVersion)) return 0;
  const uint8_t *h = buffer;
  if (!HeadIsSound(h)) {
    SetAside();
    return 0;
  }
  // A sound checkpoint of another mode is left where it is, not set aside.
  if (static_cast<uint16_t>(h[kCkModeIdAt] | h[kCkModeIdAt + 1] << 8) != kInternetMatchId) return 0;
  std::memcpy(savedGameRecord.bytes, h + kCkGameRecordAt, kSessionRecordBytes);
  std::memcpy(savedPlayerRecord.bytes, h + kCkPlayerRecordAt, kSessionRecordBytes);
  GameModeBase &game = *matchGame;
  game.SetNetworkGame(1);
  TakeGameHead(game, h);
  JW_MemCursor cursor{buffer + kCheckpointHeadBytes, buffer + contentBytes_};
  // The tail is read only if the load left enough bytes for all of it.
  if (game.LoadGameFromMemory(&cursor) != 0 || static_cast<size_t>(cursor.end - cursor.pos) < kCheckpointTailBytes) {
    SetAside();
    return 0;
  }
  const uint8_t *t = cursor.pos;
  if (!TakeScorecard(t)) return 0;
  // The other seats are freed until the players have joined again; BuildRestoredRound marks the
  // two match seats as in use.
  if (PlayerGroup *group = game.playerGroup)
    for (int i = 1; i < kGroupPlayers; ++i)
      if (group->players[i]) group->players[i]->record.flags &= ~kGolferInUse;
  game.SetShotContext(0);
  game.gameActive = 1;
  game.SetResumedGame(1);
  // Tells waitForResumedPlayers whether this machine was the host before the interruption.
  wasHosting = GetU32(t + kCkHostingAt) ? 1 : 0;
  ViewSetHeading(&gMainView, GetU32(t + kCkHeadingAt) & 0xFFFFu);
  return 1;
}
