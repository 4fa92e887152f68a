/*
 * Keeps one golfer's settings, bag, shot choice and score blocks, and answers which club suits a
 * lie. The statistics and stroke blocks are memory handles, with zero meaning no block. Club and
 * shot type are a bound pair: SetClub and SetShotType call each other until putter and putt agree.
 * The club searches read the bag bits, and the lie searches also compare reach from the lie.
 * Values from outside can be tested with the range checks and repaired by ClampSettings.
 */
#include "game/records/golfer_record.h"

#include <cstring>
#include <iterator>
#include <new>

#include "course/physics/ball_links.h"
#include "course/physics/club_tables.h"
#include "course/physics/lie_effect.h"
#include "game/records/golfer_roster.h"
#include "scene/view.h"

GolferRecord *(*gCurrentPlayerRecord)() = nullptr;
void (*gSwingMeterClubChanged)(int captions) = nullptr;
bool (*gPriorRoundsLink)(PriorRounds &out) = nullptr;

GolferAnim *(*gNewGolferAnim)() = [] { return new (std::nothrow) GolferAnim; };

// Dropping the pointer lets this run twice: Release calls it, and the animation's destructor calls
// it again later without unloading the bank a second time.
void GolferAnim::FreeImages() {
  stateWords[0] = stateWords[1] = 0;
  if (imageBank) imageBank->Unload();
  imageBank = nullptr;
}

namespace {

// Zeroing the caller's own handle makes a second disposal do nothing, and lets EnsureHandle make a
// fresh block later.
void DisposeHandle(JW_Handle &h) {
  if (h) JW_MemDisposeHandle(h);
  h = 0;
}

// A handle of `bytes`, made zero-filled when missing; false when it cannot be.
bool EnsureHandle(JW_Handle &h, uint32_t bytes) {
  // A block that already exists keeps its contents; only a new one starts at zero.
  if (h == 0) h = JW_MemNewHandle(bytes, JW_MEM_CLEAR);
  return h != 0;
}

// Copies a block between two records' handles: the destination is made
// when missing, the bytes go over only when the source has a block.
void CopyBlock(JW_Handle &dest, JW_Handle source, uint32_t bytes) {
  if (!EnsureHandle(dest, bytes) || source == 0) return;
  const void *from = JW_MemLockHandle(source);
  void *to = JW_MemLockHandle(dest);
  if (from && to) JW_MemMove(to, from, bytes);
  if (to) JW_MemUnlockHandle(dest);
  if (from) JW_MemUnlockHandle(source);
}

// Copies at most N - 1 characters and then terminates, so a source without a terminator is neither
// read past its end nor passed on unterminated.
template <size_t N>
void CopyText(char (&dest)[N], const char (&source)[N]) {
  const size_t n = strnlen(source, N - 1);
  std::memcpy(dest, source, n);
  dest[n] = '\0';
}

// The result is still null when no record was given and the hook is unset or returns null, so
// callers test it.
const GolferRecord *OrCurrent(const GolferRecord *record) {
  if (record) return record;
  return gCurrentPlayerRecord ? gCurrentPlayerRecord() : nullptr;
}

// The range test comes first because shifting by a negative count is undefined. A clubBag of 5
// (binary 101) holds clubs 0 and 2.
bool InBag(const GolferRecord *r, int c) { return c >= 0 && c < kGolferClubs && (r->clubBag >> c & 1u); }

struct LevelDefaults {
  uint8_t shaft;
  uint32_t flagBits;
  uint8_t tee, targetingArc, powerGuide, mulligans;
  uint32_t courseManagement, clubCaddie, greenReader;
};
// Indexed by level, so the order of the rows matters. Level 4 has no row, and SetLevel must return
// before indexing for it.
constexpr LevelDefaults kLevelDefaults[4] = {
    {2, 0x1D000, 0, 1, 1, 1, 1, 1, 1},
    {1, 0x1D000, 1, 1, 0, 1, 1, 1, 1},
    {0, 0x11000, 3, 2, 0, 0, 0, 0, 0},
    {0, 0x1D000, 3, 1, 0, 1, 1, 1, 1},
};

// Club reach from the lie: the club's maximum distance for the golfer's
// shaft and shot type, times the square of the lie's power factor.
float LieReach(int c, const GolferRecord *r, const LieInputs &lie) {
  return GolferRecord::ClubReachForLie(c, *r, lie, static_cast<int>(r->shotType));
}

// Shot shape of each club-tuning shape code.
constexpr int kShapeOfCode[] = {0, -1, -2, 1, 2};

}  // namespace

// ---- lifecycle -----------------------------------------------------------------------

GolferRecord::GolferRecord() {
  // Reset deletes the animations and disposes of the handles it finds, so these fields must be
  // null before it is called.
  position = {};
  golferAnim[0] = golferAnim[1] = nullptr;
  statsHandle = strokeTable = 0;
  imageScale[0] = imageScale[1] = 0;
  Reset();
}

GolferRecord::~GolferRecord() {
  DisposeHandle(statsHandle);
  DisposeHandle(strokeTable);
  for (GolferAnim *&a : golferAnim) {
    delete a;
    a = nullptr;
  }
}

void GolferRecord::Reset() {
  flags = golferIndex = handicap = 0;
  name[0] = pictureFile[0] = netName[0] = '\0';
  swingAnim[0] = swingAnim[1] = 0;
  viewScale[0] = viewScale[1] = 0;
  // The animations go first: they free the images they were started on,
  // which the image files then forget without closing or freeing.
  for (GolferAnim *&a : golferAnim) {
    delete a;
    a = nullptr;
  }
  for (StreamShapeFile &f : swingImages) f.Forget();
  position = {};
  DisposeHandle(statsHandle);
  DisposeHandle(strokeTable);
  clubBag = 0;
  // An entry may end up null, when no factory is set or memory is short, so users of the array
  // test each pointer.
  for (GolferAnim *&a : golferAnim) a = gNewGolferAnim ? gNewGolferAnim() : nullptr;
  ballAnim.Reset();
  skinsMoney = 0;
  skinsWon = 0;
  // Club and shot type are written directly here, so the swing meter hook is not called during a
  // reset.
  club = 0;
  shotType = 0;
  caddie = 1;
  targetingArc = 1;
  powerGuide = mulligans = tee = level = 0;
  windSetting = gustSetting = fairwaySetting = greenSetting = lieSetting = 0;
  shaft = 0;
  rangeFlags = 0;
  clubCaddie = courseManagement = holeMapOption = greenReader = 1;
  swingType = kSwingThreeClick;
  streakWord = 0;
  turnViewA = turnViewB = 0.0f;
  for (ClubTuning &t : clubTuning) t = {};
}

// The swing animations are not copied: each record deletes its own, and a shared pointer would be
// deleted twice. The bag is copied before the club and shot type because SetShotType may search it
// for a club.
void GolferRecord::CopyFrom(const GolferRecord &s) {
  if (&s == this) return;
  flags = s.flags;
  golferIndex = s.golferIndex;
  CopyText(name, s.name);
  CopyText(pictureFile, s.pictureFile);
  CopyText(netName, s.netName);
  position = s.position;
  clubBag = s.clubBag;
  skinsMoney = s.skinsMoney;
  skinsWon = s.skinsWon;
  CopyBlock(statsHandle, s.statsHandle, kStatsBlockBytes);
  CopyBlock(strokeTable, s.strokeTable, kStrokeTableBytes);
  ballAnim.CopyFrom(s.ballAnim);
  // SetClub may change the shot type to fit the club, so the source's shot type is set after it.
  // When the source's pair agrees, the second call leaves the club alone.
  SetClub(s.club);
  SetShotType(s.shotType);
  caddie = s.caddie;
  targetingArc = s.targetingArc;
  powerGuide = s.powerGuide;
  mulligans = s.mulligans;
  tee = s.tee;
  level = s.level;
  windSetting = s.windSetting;
  fairwaySetting = s.fairwaySetting;
  greenSetting = s.greenSetting;
  lieSetting = s.lieSetting;
  shaft = s.shaft;
  rangeFlags = s.rangeFlags;
  turnViewA = s.turnViewA;
  turnViewB = s.turnViewB;
  std::memcpy(clubTuning, s.clubTuning, sizeof clubTuning);
}

// Gives up the score blocks and images but keeps the animation objects, name and settings, unlike
// Reset. The record is then marked as not in use.
void GolferRecord::Release(GolferRecord *r) {
  if (!r) return;
  FreeScoreHandles(r);
  for (GolferAnim *a : r->golferAnim)
    if (a) a->FreeImages();
  r->swingAnim[0] = r->swingAnim[1] = kNoSwingAnim;
  r->flags &= ~kGolferInUse;
}

void GolferRecord::FreeScoreHandles(GolferRecord *r) {
  if (!r) return;
  DisposeHandle(r->statsHandle);
  DisposeHandle(r->strokeTable);
}

void GolferRecord::FreeStrokeTable(GolferRecord *r) {
  if (r) DisposeHandle(r->strokeTable);
}

// Makes a zero-filled block on first use and returns it locked, so the caller has to unlock
// statsHandle when done. Null means no record or no memory.
uint8_t *GolferRecord::GetStatsBlock(GolferRecord *r) {
  if (!r || !EnsureHandle(r->statsHandle, kStatsBlockBytes)) return nullptr;
  return static_cast<uint8_t *>(JW_MemLockHandle(r->statsHandle));
}

// ---- settings ---------------------------------------------------------------------------

// ---- ranges ---------------------------------------------------------------------------------

namespace {

// A mulligan byte as the record's operations leave it: a mode 0-2 and no
// marks but the two nines'.
bool MulligansInRange(uint8_t m) { return (m & 15) <= kMulligansPerNine && (m & 0xC0) == 0; }

}  // namespace

// The random marker counts only when both values carry it; a single one must pass the ordinary
// limits. A NaN fails every comparison and is refused.
bool TurnViewsInRange(float side, float back) {
  if (side == kRandomViewOffset && back == kRandomViewOffset) return true;
  return side >= kLeastTurnSide && side <= kMostTurnSide && back >= kLeastTurnBack && back <= kMostTurnBack;
}

namespace {

// Zero lies outside the limits but is allowed, since it means untuned and GetClubDistance reads it
// as 100.
bool ClubPercentInRange(uint32_t percent) {
  return percent == 0 || (percent >= kLeastClubPercent && percent <= kMostClubPercent);
}

}  // namespace

bool GolferRecord::SettingsInRange() const {
  for (const ClubTuning &t : clubTuning)
    if (!ClubPercentInRange(t.percent)) return false;
  return golferIndex < static_cast<uint32_t>(kRosterGolfers) && level <= kMostLevel && handicap <= kMostHandicap &&
         tee <= kMostTee && shaft <= kMostShaft && MulligansInRange(mulligans) && club < kGolferClubs &&
         TurnViewsInRange(turnViewA, turnViewB);
}

// Returns true only when something had to be repaired. The golfer argument replaces a bad golfer
// index, unless it is out of range too, and then golfer 0 is used.
bool GolferRecord::ClampSettings(uint32_t golfer) {
  if (SettingsInRange()) return false;
  if (golferIndex >= static_cast<uint32_t>(kRosterGolfers))
    golferIndex = golfer < static_cast<uint32_t>(kRosterGolfers) ? golfer : 0;
  // Level 4 keeps the golfer's own settings: nothing else moves with it.
  if (level > kMostLevel) level = kMostLevel;
  if (handicap > kMostHandicap) handicap = kMostHandicap;
  if (tee > kMostTee) tee = kMostTee;
  if (shaft > kMostShaft) shaft = kMostShaft;
  // A usable mode survives while stray bits are dropped: 0x41 becomes mode 1, whereas 0x07 has no
  // valid mode and becomes 0. SetMulliganMode also restores both nines' marks for the per-nine
  // mode.
  if (!MulligansInRange(mulligans)) SetMulliganMode((mulligans & 15) <= kMulligansPerNine ? mulligans & 15 : 0);
  if (club >= kGolferClubs) club = 0;
  // The two values are tested as a pair, so they are reset as a pair.
  if (!TurnViewsInRange(turnViewA, turnViewB)) turnViewA = turnViewB = 0.0f;
  for (ClubTuning &t : clubTuning)
    if (!ClubPercentInRange(t.percent)) t.percent = kMostClubPercent;
  return true;
}

// A record without a table passes, but a table that cannot be locked fails. The picked-up mark is
// masked off first, so only the stroke count is compared with the limit.
bool GolferRecord::ScoresInRange() {
  if (!strokeTable) return true;
  const auto *words = static_cast<const uint32_t *>(JW_MemLockHandle(strokeTable));
  if (!words) return false;
  bool ok = true;
  for (int i = 0; i < kStrokeWords && ok; ++i) ok = (words[i] & ~kPickedUp) <= kMostHoleStrokes;
  JW_MemUnlockHandle(strokeTable);
  return ok;
}

// Reads swingType, so that must be set beforehand for the power guide to come out right.
void GolferRecord::SetLevel(uint8_t newLevel) {
  level = newLevel;
  if (newLevel > 3) return;  // level 4 keeps the golfer's own settings
  const LevelDefaults &d = kLevelDefaults[newLevel];
  shaft = d.shaft;
  flags = (flags & ~kGolferLevelBits) | d.flagBits;
  tee = d.tee;
  powerGuide = d.powerGuide;
  mulligans = d.mulligans;
  targetingArc = d.targetingArc;
  courseManagement = d.courseManagement;
  clubCaddie = d.clubCaddie;
  greenReader = d.greenReader;
  // With a swing other than three-click, the 0 in the rows for levels 1 and 3 becomes 1. Level 0
  // already has 1, and level 2 stays at 0.
  if (swingType != kSwingThreeClick && newLevel != 2)
    powerGuide = 1;
  else if (swingType == kSwingProTouch && newLevel == 2)
    powerGuide = 0;
}

// Masking to the low four bits drops the old marks, so changing the mode never carries over a
// spent or unspent nine.
void GolferRecord::SetMulliganMode(uint8_t mode) {
  mulligans = mode & 15;
  RefillMulligans();
}

void GolferRecord::RefillMulligans() {
  if (GetMulliganMode() == kMulligansPerNine) mulligans |= kMulliganFrontNine | kMulliganBackNine;
}

// Holes count from zero: hole 8 spends the front nine's mulligan, hole 9 the back nine's. Other
// modes have nothing to spend.
void GolferRecord::UseMulligan(int hole) {
  if (GetMulliganMode() != kMulligansPerNine) return;
  mulligans &= static_cast<uint8_t>(~(hole < 9 ? kMulliganFrontNine : kMulliganBackNine));
}

// Only asks; the mark stays until UseMulligan clears it.
int GolferRecord::CanTakeMulligan(int hole) const {
  switch (GetMulliganMode()) {
    case kMulligansUnlimited:
      return 1;
    case kMulligansPerNine:
      return (mulligans & (hole < 9 ? kMulliganFrontNine : kMulliganBackNine)) ? 1 : 0;
    default:
      return 0;
  }
}

// ---- clubs ---------------------------------------------------------------------------------

int GolferRecord::NextClubInBag(int c, const GolferRecord *record) {
  const GolferRecord *r = OrCurrent(record);
  if (c == kGolferPutter || !r) return c;
  // A bagged club is its own answer, so stepping onward means passing the neighbouring number.
  // With clubs 3, 5 and 9 bagged, 6 gives 9, and 10 finds nothing higher and falls back to 9.
  if (InBag(r, c)) return c;
  for (int up = c + 1; up < kGolferPutter; ++up)
    if (InBag(r, up)) return up;
  for (int down = c - 1; down >= 0; --down)
    if (InBag(r, down)) return down;
  return kGolferPutter;
}

// Mirror of NextClubInBag, looking down first: with clubs 3, 5 and 9 bagged, 6 gives 5, and 2
// falls back to 3. With no other club bagged the putter is returned, whether or not its bit is
// set.
int GolferRecord::PrevClubInBag(int c, const GolferRecord *record) {
  const GolferRecord *r = OrCurrent(record);
  if (c == kGolferPutter || !r) return c;
  if (InBag(r, c)) return c;
  for (int down = c - 1; down >= 0; --down)
    if (InBag(r, down)) return down;
  for (int up = c + 1; up < kGolferPutter; ++up)
    if (InBag(r, up)) return up;
  return kGolferPutter;
}

// Goes by reach from the lie, not by club number. With reaches of 150, 140 and 120, the 140 club
// gives the 120 one. From the 120 club nothing is shorter, so the shortest bagged club, itself, is
// returned. kNoBagClub means that no club but perhaps the putter is bagged.
int GolferRecord::ShorterClubForLie(int c, const GolferRecord *record, const LieInputs &lie) {
  const GolferRecord *r = OrCurrent(record);
  if (c == kGolferPutter || !r) return c;
  const float reference = LieReach(c, r, lie);
  int shortest = -1, below = -1;
  float shortestReach = 0.0f, belowReach = 0.0f;
  for (int k = 0; k < kGolferPutter; ++k) {
    if (!InBag(r, k)) continue;
    const float reach = LieReach(k, r, lie);
    if (shortest < 0 || reach < shortestReach) shortest = k, shortestReach = reach;
    if (reach < reference && (below < 0 || reach > belowReach)) below = k, belowReach = reach;
  }
  if (below >= 0) return below;
  return shortest >= 0 ? shortest : kNoBagClub;
}

// The same search upwards: the smallest reach above the given club's, else the longest bagged
// club. The comparisons are strict, so between equal reaches the lower club number wins.
int GolferRecord::LongerClubForLie(int c, const GolferRecord *record, const LieInputs &lie) {
  const GolferRecord *r = OrCurrent(record);
  if (c == kGolferPutter || !r) return c;
  const float reference = LieReach(c, r, lie);
  int longest = -1, above = -1;
  float longestReach = 0.0f, aboveReach = 0.0f;
  for (int k = 0; k < kGolferPutter; ++k) {
    if (!InBag(r, k)) continue;
    const float reach = LieReach(k, r, lie);
    if (longest < 0 || reach > longestReach) longest = k, longestReach = reach;
    if (reach > reference && (above < 0 || reach < aboveReach)) above = k, aboveReach = reach;
  }
  if (above >= 0) return above;
  return longest >= 0 ? longest : kNoBagClub;
}

// A powerFactor function in the lie takes precedence over ApplyLieToShot. A maximum of 200 with a
// factor of 0.9 gives 200 * 0.81 = 162.
float GolferRecord::ClubReachForLie(int c, const GolferRecord &r, const LieInputs &lie, int shotType) {
  float f = 1.0f;
  if (lie.powerFactor) {
    f = lie.powerFactor(c, lie);
  } else {
    ApplyLieToShot(lie.surface, lie.variant, c, 1.0f, &f, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr);
  }
  return static_cast<float>(GetClubMaxDistance(c, r.shaft, shotType)) * f * f;
}

int GolferRecord::LongestClubForLie(const GolferRecord *record, const LieInputs &lie) {
  const GolferRecord *r = OrCurrent(record);
  if (!r) return kGolferPutter;
  // The putter doubles as the "none yet" mark, which is unambiguous because the loop never reaches
  // it. With nothing else bagged it is therefore the answer, not kNoBagClub.
  int longest = kGolferPutter;
  float longestReach = 0.0f;
  for (int k = 0; k < kGolferPutter; ++k) {
    if (!InBag(r, k)) continue;
    const float reach = LieReach(k, r, lie);
    if (longest == kGolferPutter || reach > longestReach) longest = k, longestReach = reach;
  }
  return longest;
}

// The club is stored before SetShotType is called, so that call finds a matching pair and the
// mutual calls end. Leaving the putter picks a half shot below an aim distance of 10 and a
// three-quarter shot from 10 up.
void GolferRecord::SetClub(int newClub) {
  club = static_cast<uint8_t>(newClub);
  if (gSwingMeterClubChanged) gSwingMeterClubChanged(0);
  if (shotType == kShotPutt && newClub != kGolferPutter)
    SetShotType(gAimDistance < 10.0f ? kShotHalf : kShotThreeQuarter);
  else if (shotType != kShotPutt && newClub == kGolferPutter)
    SetShotType(kShotPutt);
}

void GolferRecord::SetShotType(uint32_t type) {
  shotType = type;
  if (gSwingMeterClubChanged) gSwingMeterClubChanged(1);
  // Leaving the putt needs another club, searched downwards from 19. If only the putter is found,
  // SetClub turns the shot type back to putt, so the requested type does not hold.
  if (type == kShotPutt && club != kGolferPutter)
    SetClub(kGolferPutter);
  else if (type != kShotPutt && club == kGolferPutter)
    SetClub(PrevClubInBag(19, this));
}

// The percentage is stored unchecked; SettingsInRange and ClampSettings are what hold it to its
// limits.
void GolferRecord::SetClubDistance(int c, uint32_t percent) {
  if (c >= 0 && c < kGolferClubs) clubTuning[c].percent = percent;
}

uint32_t GolferRecord::GetClubDistance(int c) const {
  if (c < 0 || c >= kGolferClubs || clubTuning[c].percent == 0) return 100;
  return clubTuning[c].percent;
}

// Stores the index into kShapeOfCode rather than the shape: 1 is kept as code 3, -2 as code 2, and
// 5 matches nothing and stays 0.
void GolferRecord::SetClubShape(int c, int shape) {
  if (c < 0 || c >= kGolferClubs) return;
  clubTuning[c].shape = 0;  // any other shape: straight
  for (uint32_t code = 1; code < std::size(kShapeOfCode); ++code)
    if (kShapeOfCode[code] == shape) clubTuning[c].shape = code;
}

int GolferRecord::GetClubShape(int c) const {
  // SettingsInRange does not test shape codes, so this check keeps a bad one from indexing past
  // the table; it reads as straight.
  if (c < 0 || c >= kGolferClubs || clubTuning[c].shape >= std::size(kShapeOfCode)) return 0;
  return kShapeOfCode[clubTuning[c].shape];
}
