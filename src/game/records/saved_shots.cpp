/*
 * Packs the stroke just played into a fixed-size byte record, stores it in the saved-shots folder
 * or a caller's buffer, and reads such files back under strict checks. BuildRecord fills the
 * shared gShotRecord from the current game and player; SaveShotToFile then adds the file name and
 * delivers the bytes. Listing and loading both go through ReadSavedShot, so a record that
 * IsValidSavedShot refuses reaches neither. gSavedShotList caches record headers: a successful
 * file save drops it and ListSavedShots builds it again. CheckBestShot feeds the same save path
 * when a shot beats the game's best.
 */
#include "game/records/saved_shots.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "course/course_catalogue.h"
#include "course/physics/ball_links.h"
#include "course/physics/ball_state.h"
#include "game/flow/current_game.h"
#include "game/flow/flow_steps.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/flow/shot_sequence.h"
#include "game/records/golfer_roster.h"
#include "game/records/golfer_stats.h"
#include "hud/shot/shot_meter.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_error.h"
#include "sys/util/util.h"

// SaveShotToFile returns a pointer into this buffer, so the returned name lasts only until the
// next record is built.
uint8_t gShotRecord[kSavedShotBytes];
JW_Handle gSavedShotList = 0;
const char *(*gBestShotLabel)(bool putt) = nullptr;

bool IsKnownShotType(uint32_t t) { return t == 0 || t == 1 || (t >= 4 && t <= 11); }

namespace {

constexpr uint32_t kListCapacity = 10;
constexpr int kLastShotNumber = 9999;

// Low byte first whatever the host's order: 0x0102 is stored as 02 01. Bits above 16 are dropped.
void Put16(uint32_t at, uint32_t v) {
  gShotRecord[at] = static_cast<uint8_t>(v);
  gShotRecord[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint32_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) gShotRecord[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutF(uint32_t at, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  Put32(at, v);
}
// A text cut to the field with its NUL kept.
void PutText(uint32_t at, uint32_t width, const char *text) {
  // The whole field is cleared first because IsValidSavedShot refuses stray bytes after the text's
  // end. Twenty characters put in a 16-byte field keep 15 and the NUL; a null text leaves the
  // field empty.
  std::memset(gShotRecord + at, 0, width);
  if (text) std::memcpy(gShotRecord + at, text, strnlen(text, width - 1));
}
uint32_t Get32(const uint8_t *r, uint32_t at) {
  // The top byte is widened to unsigned before its shift, since a value of 0x80 or more would
  // otherwise run into the sign bit of an int.
  return r[at] | r[at + 1] << 8 | r[at + 2] << 16 | static_cast<uint32_t>(r[at + 3]) << 24;
}
float GetF(const uint8_t *r, uint32_t at) {
  const uint32_t v = Get32(r, at);
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}


// Fills gShotRecord from the game and the current player; false when the
// course or the strokes cannot be read.
bool BuildRecord(const char *label, bool named, float value) {
  GameModeBase *game = gCurrentGame;
  GolfPlayer *player = gCurrentPlayer;
  if (!game || !player) return false;
  // Bytes that no field below writes must read back as 0, and nothing of the previous shot may
  // remain.
  std::memset(gShotRecord, 0, sizeof gShotRecord);
  gShotRecord[0] = kSavedShotType;
  Put16(kShotModeAt, game->GetGameMode(0));
  CourseRecord course{};
  if (GetCourseRecord(game->courseSelection.courseIndex, &course) != 0) return false;
  PutText(kShotCourseAt, 261, course.folderName);
  Put32(kShotHoleAt, game->GetCurrentHole());
  GolferRecord &r = player->record;
  uint32_t strokes = 0, putts = 0;
  if (r.GetHoleStrokes(game->GetCurrentRound(), game->GetCurrentHole(), &strokes, &putts) != 0) return false;
  // The record of the stroke just played counts from 0 in the named and
  // memory forms.
  if (named) {
    // A third stroke is stored as 2. Only a record saved with neither name nor buffer keeps the
    // counts as they stand. With no putt counted yet the putter's word wraps to 0xFFFFFFFF, which
    // the validator accepts.
    --strokes;
    if (r.club == kGolferPutter) --putts;
  }
  Put32(kShotStrokeAt, strokes);
  Put32(kShotPuttsAt, putts);
  Put32(kShotClubAt, r.club);
  Put32(kShotShotTypeAt, r.shotType);
  const BallState &ball = r.ballAnim.ball;
  Put32(kShotInHoleAt, ball.inCup);
  // The surface type goes into the high four bits of one byte: 3 becomes 0x30, and 18 loses its
  // fifth bit and becomes 0x20.
  Put32(kShotLieAt, (ball.surfaceType << 4) & 0xFF);
  Put16(kShotPinSetAt, game->courseSelection.pinSet);
  PutF(kShotAccuracyAt, gPowerMeter.accuracyError);
  PutF(kShotPowerAt, gPowerMeter.swingPower);
  const bool builtIn = (r.flags & kGolferRoster) != 0;
  Put32(kShotBuiltInAt, builtIn ? 1 : 0);
  const char *display = builtIn && r.golferIndex < static_cast<uint32_t>(kRosterGolfers)
                            ? GolferRoster.displayNames[r.golferIndex]
                            : r.name;
  // Both fields take the same text because IsValidSavedShot compares them and refuses a record
  // where they differ.
  PutText(kShotDisplayNameAt, 50, display);
  PutText(kShotGolferNameAt, 48, display);
  PutText(kShotNameAt, 24, r.name);
  Put32(kShotFlagsAt, r.flags);
  PutF(kShotPositionAt, r.position.x);
  PutF(kShotPositionAt + 4, r.position.y);
  PutF(kShotPositionAt + 8, r.position.z);
  Put32(kShotClubBagAt, r.clubBag);
  Put16(kShotGolferIndexAt, r.golferIndex);
  // The order is part of the file format: the validator reads the level from the first of these
  // bytes and the shaft from the sixth.
  const uint8_t settings[] = {r.level, r.windSetting, r.fairwaySetting, r.greenSetting, r.lieSetting, r.shaft};
  std::memcpy(gShotRecord + kShotSettingsAt, settings, sizeof settings);
  Put32(488, r.rangeFlags);
  gShotRecord[492] = r.mulligans;
  gShotRecord[494] = r.targetingArc;
  gShotRecord[495] = r.powerGuide;
  gShotRecord[496] = r.tee;
  PutF(kShotTurnViewAAt, r.turnViewA);
  PutF(kShotTurnViewBAt, r.turnViewB);
  PutText(kShotLabelAt, 16, label);
  // The ball block comes from gLastShotLaunch, while the in-hole and lie words above come from the
  // player's ball as it is now.
  WriteBallRecord(gLastShotLaunch, gShotRecord + kShotBallAt);
  Vec3 eye{};
  uint32_t heading = 0;
  if (gShotServices.mainViewEye) gShotServices.mainViewEye(eye, heading);
  Put32(kShotHeadingAt, heading);
  PutF(kShotAimDistanceAt, gAimDistance);
  PutF(kSavedShotValueOffset, value);
  return true;
}

}  // namespace

int16_t GetSavedShotsFolder(JW_FileSpec *out) {
  if (int16_t e = JW_GetAppFolderSpec(out)) return e;
  return JW_CreateFolder(out, kSavedShotsFolderName);
}

// A buffer receives the record and no shot file is written; a name alone replaces that file; with
// neither, a new numbered file is made. Each step runs only while e is 0, so the first failure is
// the one reported, with a null return.
const char *SaveShotToFile(const char *label, const char *name, float value, uint8_t *buffer, uint32_t *size,
                           int16_t *error) {
  int16_t e = 0;
  JW_FileSpec folder;
  char file[32] = {};
  if (!BuildRecord(label, name || buffer, value)) e = JW_ERR_UNKNOWN;
  // The name field holds 15 characters and a NUL, so a longer name would be cut and no longer
  // match its file.
  if (!e && name && (!JW_IsPlainName(name) || std::strlen(name) >= 16)) e = JW_ERR_UNKNOWN;
  if (!e) e = GetSavedShotsFolder(&folder);
  if (!e && buffer) {
    if (name) {
      std::snprintf(file, sizeof file, "%s", name);
    } else {
      const int seat = gCurrentGame && gCurrentGame->playerGroup
                           ? gCurrentGame->playerGroup->FindByNetPlayerId(gCurrentPlayer->netPlayerId)
                           : -1;
      // Seats count from 0 and the printed player from 1; 0 stands for a player not found in the
      // group. Seat 2 with stored stroke 4 gives the label "P3 Shot04" and the file name
      // "P03S0004.DAT".
      const int number = seat >= 0 && seat < kGroupPlayers ? seat + 1 : 0;
      const uint32_t stroke = Get32(gShotRecord, kShotStrokeAt);
      char text[16];
      std::snprintf(text, sizeof text, "P%1d Shot%02u", number, stroke % 100);
      PutText(kShotLabelAt, 16, text);
      std::snprintf(file, sizeof file, "P%02dS%04u.DAT", number, stroke % 10000);
    }
    PutText(kShotFileNameAt, 16, file);
    // On entry size is the buffer's capacity, on success the bytes written. A missing or too small
    // size leaves the buffer untouched.
    if (size && *size >= kSavedShotBytes) {
      std::memcpy(buffer, gShotRecord, kSavedShotBytes);
      *size = kSavedShotBytes;
    } else {
      e = JW_ERR_DISKFULL;
    }
  } else if (!e) {
    if (name) {
      std::snprintf(file, sizeof file, "%s", name);
    } else {
      // The lowest free number wins, so gaps are filled: with 1 and 3 taken, the shot becomes
      // SHOT0002.DAT.
      int n = 1;
      for (; n <= kLastShotNumber; ++n) {
        std::snprintf(file, sizeof file, "SHOT%04d.DAT", n);
        if (!JW_FileExists(&folder, file)) break;
      }
      if (n > kLastShotNumber) e = JW_ERR_DISKFULL;
    }
    if (!e) {
      PutText(kShotFileNameAt, 16, file);
      // A named record replaces its file whole or not at all.
      if (JW_ReplaceFile(&folder, file, gShotRecord, kSavedShotBytes) != 0) e = JW_ERR_DISKFULL;
    }
    // The cached list no longer matches the folder once a file has been written.
    if (!e) FreeSavedShotList();
  }
  if (error) *error = e;
  return e ? nullptr : reinterpret_cast<const char *>(gShotRecord + kShotFileNameAt);
}

void FreeSavedShotList() {
  if (gSavedShotList) HandleArrayDispose(gSavedShotList, 0);
  gSavedShotList = 0;
}

// An error after the list is created leaves gSavedShotList set, holding whatever was appended so
// far.
int16_t ListSavedShots() {
  FreeSavedShotList();
  gSavedShotList = HandleArrayCreate(kListCapacity, kSavedShotHeaderBytes, nullptr);
  if (!gSavedShotList) return JW_ERR_MEMFULL;
  JW_FileSpec folder;
  if (int16_t e = GetSavedShotsFolder(&folder)) return e;
  std::vector<std::string> files;
  if (int16_t e = JW_ListFiles(&folder, files)) return e;
  for (const std::string &file : files) {
    // The entry names the file it was listed from, whatever a copied or
    // crafted header says: the screen replays and deletes by that name.
    if (file.size() > 15) continue;
    // Only a shot that can be replayed is listed: a damaged file, or one of
    // another kind, is passed over and the rest are listed all the same.
    uint8_t record[kSavedShotBytes] = {};
    if (const int16_t e = ReadSavedShot(file.c_str(), record); e != 0) {
      // ReadSavedShot copies what it read even when it fails, so the type byte tells a damaged
      // shot, which is logged, from another kind of file, which is skipped silently.
      if (record[0] == kSavedShotType) {
        char text[96];
        std::snprintf(text, sizeof text, "saved shots: %s is damaged (code %d), not listed\n", file.c_str(), e);
        DebugOutputText(text);
      }
      continue;
    }
    uint8_t *header = record;
    std::memset(header + kShotFileNameAt, 0, 16);
    std::memcpy(header + kShotFileNameAt, file.data(), file.size());
    if (int16_t e = HandleArrayAppend(gSavedShotList, header, 1)) return e;
  }
  return 0;
}

bool IsValidSavedShot(const uint8_t (&r)[kSavedShotBytes]) {
  if (r[0] != kSavedShotType) return false;
  // The writer clears the record and writes each text cut to its field with
  // its end inside: a text without an end, or bytes after its end, are
  // damage. The golfer name is the display name again.
  const struct {
    uint32_t at, width;
  } texts[] = {{kShotFileNameAt, 16}, {kShotLabelAt, 16}, {kShotCourseAt, 261}, {kShotDisplayNameAt, 50},
               {kShotGolferNameAt, 48}, {kShotNameAt, 24}};
  // This must come before the comparison and the roster lookup below, which rely on each text
  // having its NUL. "AB" followed by zeros passes; "AB", a zero and then "C" does not.
  for (const auto &t : texts) {
    const auto *end = static_cast<const uint8_t *>(std::memchr(r + t.at, 0, t.width));
    if (!end || std::any_of(end, r + t.at + t.width, [](uint8_t b) { return b != 0; })) return false;
  }
  if (std::strcmp(reinterpret_cast<const char *>(r + kShotDisplayNameAt),
                  reinterpret_cast<const char *>(r + kShotGolferNameAt)) != 0)
    return false;
  // The bytes no field uses stay 0.
  if (r[493] | r[497] | r[498] | r[499]) return false;
  if (Get32(r, kShotHoleAt) >= 18 || Get32(r, kShotClubAt) > 20 || !IsKnownShotType(Get32(r, kShotShotTypeAt)) ||
      (r[kShotPinSetAt] | r[kShotPinSetAt + 1] << 8) >= 4 || (r[kShotModeAt] | r[kShotModeAt + 1] << 8) > 17)
    return false;
  // The stroke and putt words of the hole, the picked-up mark with them.
  // A named record counts the putts one lower when the club is the
  // putter, from 0 when none was counted yet: one below 0 is the writer's.
  const uint32_t putts = Get32(r, kShotPuttsAt);
  if ((Get32(r, kShotStrokeAt) & ~kPickedUp) > kMostHoleStrokes ||
      ((putts & ~kPickedUp) > kMostHoleStrokes && putts != 0xFFFFFFFFu))
    return false;
  if (Get32(r, kShotInHoleAt) > 1 || (Get32(r, kShotLieAt) & ~0xF0u) != 0 || Get32(r, kShotBuiltInAt) > 1)
    return false;
  // The golfer's settings as the record keeps them.
  const uint8_t level = r[kShotSettingsAt], shaft = r[kShotSettingsAt + 5], tee = r[496], mulligans = r[492];
  // The low four bits of the mulligan byte are a count held to its limit, bits 4 and 5 may be set,
  // and the top two must be clear: 0x30 passes, 0x41 fails.
  if (level > kMostLevel || shaft > kMostShaft || tee > kMostTee || (mulligans & 15) > kMulligansPerNine ||
      (mulligans & 0xC0) != 0)
    return false;
  const uint32_t golfer = r[kShotGolferIndexAt] | r[kShotGolferIndexAt + 1] << 8;
  // Checked for every record, because LoadSavedShot uses the index directly when the golfer is not
  // built in.
  if (golfer >= static_cast<uint32_t>(kRosterGolfers)) return false;
  if (Get32(r, kShotBuiltInAt) != 0 && FindRosterGolferByName(reinterpret_cast<const char *>(r + kShotGolferNameAt)) < 0)
    return false;
  const uint32_t floats[] = {kShotAccuracyAt,     kShotPowerAt,     kSavedShotValueOffset,
                             kShotPositionAt,     kShotPositionAt + 4, kShotPositionAt + 8,
                             kShotTurnViewAAt,    kShotTurnViewBAt, kShotAimDistanceAt};
  // Runs before the sign test below, which a NaN would slip through, as every ordered comparison
  // with NaN is false.
  for (uint32_t at : floats)
    if (!std::isfinite(GetF(r, at))) return false;
  if (GetF(r, kSavedShotValueOffset) < 0.0f) return false;
  if (!TurnViewsInRange(GetF(r, kShotTurnViewAAt), GetF(r, kShotTurnViewBAt))) return false;
  // The decoded ball is thrown away; only whether it can be decoded matters here.
  BallState ball;
  return ReadBallRecord(ball, r + kShotBallAt);
}

// On a short read the record's remaining bytes stay as the caller left them, so a caller that
// looks at a failed record must clear it first.
int16_t ReadSavedShot(const char *name, uint8_t (&record)[kSavedShotBytes]) {
  JW_FileSpec folder;
  if (int16_t e = GetSavedShotsFolder(&folder)) return e;
  JW_FileHandle h = kJW_NoFile;
  if (int16_t e = JW_OpenFile(&folder, name, JW_OPEN_READ, &h)) return e;
  // One byte more than a record: a file that holds it is longer than any
  // writer makes one.
  uint8_t bytes[kSavedShotBytes + 1];
  const int32_t n = JW_ReadFile(h, bytes, sizeof bytes);
  JW_CloseFile(h);
  if (n > 0) std::memcpy(record, bytes, std::min<size_t>(static_cast<size_t>(n), kSavedShotBytes));
  if (n < static_cast<int32_t>(kSavedShotBytes)) return JW_ERR_READ;
  if (n != static_cast<int32_t>(kSavedShotBytes)) return JW_ERR_UNKNOWN;
  return IsValidSavedShot(record) ? 0 : JW_ERR_UNKNOWN;
}

int LoadSavedShot(const char *name, int32_t, int32_t prompt) {
  uint8_t r[kSavedShotBytes];
  if (ReadSavedShot(name, r) != 0) return 0;
  // A built-in golfer is found by name, so the stored index counts only for the others.
  const int golfer = Get32(r, kShotBuiltInAt)
                         ? FindRosterGolferByName(reinterpret_cast<const char *>(r + kShotGolferNameAt))
                         : (r[kShotGolferIndexAt] | r[kShotGolferIndexAt + 1] << 8);
  return EnsureGolferFile(golfer, true, prompt != 0, false);
}

// ---- the base game's best shots ----------------------------------------------------------

uint16_t GameModeBase::CheckBestShot() {
  GolfPlayer *player = gCurrentPlayer;
  if (!player) return 0;
  const bool putt = player->record.club == kGolferPutter;
  const BallState &ball = player->record.ballAnim.ball;
  // A putt counts only when it is holed; other shots are scored wherever the ball ends up.
  if (shotContext == 1 || shotContext == 4 || (putt && !ball.inCup)) return 0;
  const float d = Vec3Length(Vec3Subtract(ball.position, player->record.position));
  float value = d;
  if (!putt) {
    Vec3 pin{};
    GetPinPosition(&pin);
    float remaining = Vec3Length(Vec3Subtract(pin, ball.position));
    if (remaining == 0.0f) remaining = kHoledShotDistance;
    // Closeness to the pin counts as much as length: 200 covered with 10 left scores 20, while 250
    // with 25 left scores 10. The substitute for a zero remainder avoids dividing by zero.
    value = d / remaining;
  }
  float &best = putt ? bestPutt : bestDrive;
  // A tie keeps the earlier shot, and this form of the test also turns away a NaN.
  if (!(value > best)) return 0;
  const char *label = gBestShotLabel ? gBestShotLabel(putt) : nullptr;
  if (!label) label = putt ? "Best putt" : "Best shot";
  if (!SaveShotToFile(label, putt ? kBestPuttFile : kBestDriveFile, value, nullptr, nullptr)) return JW_ERR_DISKFULL;
  // Raised only after the file is written, so a failed save leaves the old mark to beat.
  best = value;
  return 0;
}
