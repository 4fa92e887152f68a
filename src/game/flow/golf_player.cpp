/*
 * Turns golfer templates into players, counts their strokes, puts their ball in place and switches
 * the player on turn. A template, a profile or one from CreateGolferFromRoster, goes through
 * InitFromGolfer, which gives the player handles of its own. Stroke calls take round and hole from
 * gCurrentGame and fall back to 0, 0 without one. The ball's spot is held both in the record and
 * in its BallState; SyncPositionFromBall carries the ball's to the record.
 */
#include "game/flow/golf_player.h"

#include <cstring>

#include "course/physics/club_tables.h"
#include "course/physics/wind.h"
#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "game/records/golfer_roster.h"
#include "sys/appstate.h"
#include "sys/golf_prefs.h"
#include "sys/jw/jw_error.h"

GolfPlayer *gCurrentPlayer = nullptr;
int32_t gCourseTeeLimit = 3;

void (*gPlaceMainViewAtTee)(const Vec3 &teePoint, const Vec3 &aimPoint) = nullptr;
void (*gReplayClearPlaying)() = nullptr;
bool (*gAimTargetBeginShot)(BallState &ball, const Vec3 &point, GolferRecord &record) = nullptr;

namespace {

// Round and hole of the current game (0, 0 without one).
struct RoundHole {
  int round = 0;
  int hole = 0;
};
RoundHole CurrentRoundHole() {
  if (!gCurrentGame) return {};
  return {gCurrentGame->GetCurrentRound(), gCurrentGame->GetCurrentHole()};
}

int32_t CurrentMode() { return gCurrentGame ? gCurrentGame->GetGameMode(0) : 0; }

// Picture-in-picture camera taken from an old full-screen camera choice.
int32_t PipFromFullCamera(int32_t full) {
  switch (full) {
    case 3: return 2;
    case 4: return 1;
    case 5: return 4;
    case 6: return 3;
    case 7: return 6;
    case 8: return 7;
    case 9: return 8;
    default: return 3;
  }
}

// Copies a 108-byte statistics block between two handles; 0 or the code.
int16_t CopyStats(JW_Handle to, JW_Handle from) {
  void *dest = JW_MemLockHandle(to);
  // The source is locked only after the destination, so a null source stands for either lock
  // failing. Each lock that was obtained is released below.
  const void *source = dest ? JW_MemLockHandle(from) : nullptr;
  if (source) JW_MemMove(dest, source, kStatsBlockBytes);
  if (dest) JW_MemUnlockHandle(to);
  if (source) JW_MemUnlockHandle(from);
  return source ? 0 : kPlayerLockFailed;
}

}  // namespace

// A snapshot: clubShape is that of the club in hand now, so a club change must come before this
// call to be seen.
GolferShotRecord MakeShotRecord(const GolferRecord &r) {
  GolferShotRecord g;
  g.club = r.club;
  g.swingLength = r.shaft;
  g.shotSelection = static_cast<int>(r.shotType);
  g.custom = (r.flags & kGolferSelected) ? 1 : 0;
  g.effectsOption = r.lieSetting;
  g.rosterIndex = static_cast<int>(r.golferIndex);
  // The ratings table ends at kRosterGolfers; a higher index keeps the default distance and shot
  // shape.
  if (r.golferIndex < kRosterGolfers) {
    g.drivingDistance = GolferRoster.ratings[r.golferIndex].drivingDistance;
    g.shotShape = GolferRoster.ratings[r.golferIndex].shotShape;
  }
  for (int c = 0; c < kGolferClubs; ++c) g.clubDistancePercent[c] = static_cast<int>(r.GetClubDistance(c));
  g.clubShape = r.GetClubShape(r.club);
  g.bag = r.clubBag;
  return g;
}

// ---- construction and copying ---------------------------------------------------------

GolfPlayer::GolfPlayer() { record.targetingArc = 1; }

GolfPlayer::~GolfPlayer() = default;

GamePlayer::GamePlayer() { kind = kGamePlayerKind; }

// In-play fields such as dropReference and aimAtHoleTarget are not copied and keep this player's
// values.
void GolfPlayer::CopyFrom(const GolfPlayer &other) {
  if (&other == this) return;
  record.CopyFrom(other.record);
  kind = other.kind;
  netPlayerId = other.netPlayerId;
  netSyncValue = other.netSyncValue;
}

int16_t GolfPlayer::InitFromGolfer(uint32_t index, GolferRecord *templ) {
  // The old record goes before the template is read, so templ must not be this player's own
  // record.
  GolferRecord::Release(&record);
  record.flags = templ->flags | kGolferInUse;
  int16_t error = 0;
  // Both blocks start zeroed. Only the statistics are then filled from the template; its strokes
  // are not taken over.
  record.strokeTable = JW_MemNewHandle(kStrokeTableBytes, JW_MEM_CLEAR);
  record.statsHandle = JW_MemNewHandle(kStatsBlockBytes, JW_MEM_CLEAR);
  if (!record.strokeTable || !record.statsHandle)
    error = kPlayerNoMemory;
  else if (templ->statsHandle)
    error = CopyStats(record.statsHandle, templ->statsHandle);

  record.golferIndex = index;
  record.caddie = templ->caddie;
  record.clubBag = templ->clubBag;
  record.targetingArc = 1;
  record.SetMulliganMode(templ->mulligans);
  record.tee = templ->tee;
  record.level = templ->level;
  record.windSetting = templ->windSetting;
  record.fairwaySetting = templ->fairwaySetting;
  record.greenSetting = templ->greenSetting;
  record.lieSetting = templ->lieSetting;
  record.rangeFlags = templ->rangeFlags;
  record.powerGuide = templ->powerGuide;
  record.turnViewA = templ->turnViewA;
  record.turnViewB = templ->turnViewB;
  record.swingType = templ->swingType;
  record.courseManagement = templ->courseManagement;
  record.shaft = templ->shaft;

  if (!error) {
    // A built-in golfer, or a template without a name, takes the table's name.
    const char *source = templ->name;
    size_t limit = sizeof templ->name;
    if ((templ->flags & kGolferRoster) || templ->name[0] == '\0') {
      source = index < kRosterGolfers ? GolferRoster.displayNames[index] : "";
      limit = index < kRosterGolfers ? sizeof GolferRoster.displayNames[index] : 1;
    }
    // The source may fill its field without a terminator, so the scan is bounded by that field and
    // leaves room for the zero. With a 32-byte record name, a 20-byte source is read to 20 at
    // most, a 40-byte one to 31.
    const size_t n = strnlen(source, limit < sizeof record.name ? limit : sizeof record.name - 1);
    std::memcpy(record.name, source, n);
    record.name[n] = '\0';
  }
  NormalizeCameraPrefs();
  for (int c = 0; c < kGolferClubs; ++c) {
    record.SetClubShape(c, templ->GetClubShape(c));
    record.SetClubDistance(c, templ->GetClubDistance(c));
  }
  // An error does not return early; the half-made record is given up here in one place.
  if (error) GolferRecord::Release(&record);
  return error;
}

void CreateGolferFromRoster(uint32_t index, int selected, GolferRecord *out) {
  out->Reset();
  out->flags |= kGolferInUse;
  if (selected) {
    out->flags |= kGolferSelected;
    out->SetMulliganMode(kMulligansUnlimited);
  } else {
    out->flags &= ~kGolferSelected;
    out->SetMulliganMode(kMulligansNone);
  }
  if (index < kStockGolfers) {
    out->SetLevel(1);
    out->clubBag = kRosterClubBag;
    // InitFromGolfer copies this block and does not take it over, so the handle stays with the
    // template. If it is null, the player simply keeps his own zeroed block.
    out->statsHandle = JW_MemNewHandle(kStatsBlockBytes, JW_MEM_CLEAR);
  } else {
    out->flags |= kGolferRoster;
    out->SetLevel(2);
    out->clubBag = kRosterClubBag;
  }
  // The empty name makes InitFromGolfer take the table's name, also for stock golfers, who lack
  // kGolferRoster.
  out->name[0] = '\0';
  out->rangeFlags = 0;
}

// ---- strokes ---------------------------------------------------------------------------

int16_t GolfPlayer::GetHoleStrokes(uint32_t *strokes, uint32_t *putts) {
  const RoundHole at = CurrentRoundHole();
  return record.GetHoleStrokes(at.round, at.hole, strokes, putts);
}

int16_t GolfPlayer::AddStroke(int16_t n, int forcePutt) {
  const RoundHole at = CurrentRoundHole();
  // The club in hand at this moment decides, so count the stroke before changing the club.
  return record.AddHoleStrokes(at.round, at.hole, n, forcePutt || record.club == kGolferPutter);
}

int16_t GolfPlayer::PickUpHole() {
  const RoundHole at = CurrentRoundHole();
  return record.PickUpHole(at.round, at.hole, 1, record.club == kGolferPutter);
}

int GolfPlayer::IsHolePickedUp() {
  const RoundHole at = CurrentRoundHole();
  return record.IsHolePickedUp(at.round, at.hole);
}

int GolfPlayer::HasReachedStrokeLimit() {
  const int32_t mode = CurrentMode();
  if (mode == 1 || mode == 11) return 0;
  // The error code is not looked at; starting from 0 keeps a count that was not filled in below
  // the limit.
  uint32_t strokes = 0;
  GetHoleStrokes(&strokes, nullptr);
  return strokes >= kStrokeLimit ? 1 : 0;
}

// ---- the ball ---------------------------------------------------------------------------

void GolfPlayer::PlaceBallOnTee() {
  aimAtHoleTarget = (gCurrentGame && gCurrentGame->IsRangeGame0()) ? 0 : 1;
  onGreenView = 0;
  // The clamp is stored in the record: with limit 3, tee 5 becomes 3 for good. A negative limit
  // counts as 0.
  const int32_t limit = gCourseTeeLimit < 0 ? 0 : gCourseTeeLimit;
  if (record.tee > limit) record.tee = static_cast<uint8_t>(limit);
  if (record.flags & kGolferInUse) {
    Vec3 tee, aim;
    if (gCurrentGame) gCurrentGame->GetTeePosition(record.tee, &tee, &aim);
    if (gPlaceMainViewAtTee) gPlaceMainViewAtTee(tee, aim);
    BallState &ball = record.ballAnim.ball;
    // Record, ball and drop point get the same spot, since SyncPositionFromBall takes a difference
    // between the first two as a ball that has moved.
    record.position = tee;
    ball.SetPosition(tee);
    dropReference = tee;
    ResetBall();
    Vec3 previous;
    ball.PlaceOnTee(previous, tee);
    ball.UpdatePhase();
    ball.ComeToRest();
  }
  if (gReplayClearPlaying) gReplayClearPlaying();
}

// The ball goes to the record's position, not to the point, which only feeds the launch set-up.
// The club is chosen as if from the tee and must be set before MakeShotRecord copies it.
void GolfPlayer::PlaceBallAt(float distance, const Vec3 &point) {
  BallState &ball = record.ballAnim.ball;
  ball.SetPosition(record.position);
  ball.UpdatePhase();
  SelectClubForShot(distance, kSurfTee);
  ClubLaunchSetup(ball, point, MakeShotRecord(record));
}

void GolfPlayer::ResetBall() {
  BallState &ball = record.ballAnim.ball;
  ball.SetSpinVector(Vec3{});
  ball.SetVelocity(Vec3{});
  ball.ClearContacts();
  ball.UpdatePhase();
}

void GolfPlayer::SyncPositionFromBall() {
  const Vec3 &p = record.ballAnim.ball.position;
  // An exact comparison: an unmoved ball leaves aimAtHoleTarget as PlaceBallOnTee set it, any
  // movement clears it.
  if (p.x == record.position.x && p.y == record.position.y && p.z == record.position.z) return;
  record.position = p;
  aimAtHoleTarget = 0;
}

int GolfPlayer::IsBallOnGreenOrFringe() const {
  // The mask keeps the surface class in the upper four bits, so 0x53 would count as 0x50. The
  // record's position is used, so sync it from the ball first.
  const uint8_t surface = TerrainSurfaceDetailAt(record.position.x, record.position.y) & 0xF0;
  return surface == kSurfGreen || surface == kSurfFringe ? 1 : 0;
}

void GolfPlayer::SelectClubForShot(float distance, uint8_t lie) {
  record.SetClub(IsClubUsableFromLie(MakeShotRecord(record), lie, distance, 0));
}

void GolfPlayer::PlaceAimTarget(const Vec3 &point) {
  keepShotSetup = record.clubCaddie == 0 ? 1 : 0;
  // Without an installed hook nothing happens and no error is reported.
  if (gAimTargetBeginShot && !gAimTargetBeginShot(record.ballAnim.ball, point, record))
    JW_ReportError(JW_ERR_MEMFULL, false);
}

void GolfPlayer::NormalizeCameraPrefs() {
  if (gHardware3DMode) return;
  const int32_t full = gGolfPrefs.GetFullCamera();
  if (full == 1 || full == 2) return;
  const int32_t pip = PipFromFullCamera(full);
  // Every profile load comes through here: settings already in order are
  // not written again (a roster of profiles would rewrite the file each).
  if (full == 0 && gGolfPrefs.GetPipCamera() == pip) return;
  // For example, full-screen choice 5 is stored as 0 with picture-in-picture 4.
  gGolfPrefs.SetFullCamera(0);
  gGolfPrefs.SetPipCamera(pip);
  gGolfPrefs.Save();
}

// ---- the player on turn ------------------------------------------------------------------

void SetCurrentPlayer(GolfPlayer *player) {
  gCurrentPlayer = player;
  // The getter reads gCurrentPlayer at each call, so it follows later changes and gives null when
  // nobody is on turn.
  gCurrentPlayerRecord = [] { return gCurrentPlayer ? &gCurrentPlayer->record : nullptr; };
  if (player) SetupWindForRound();
}
