/*
 * Runs the practice range, where rangeKind chooses the behaviour: kind 2 putts from random spots
 * on the green, the other kinds hit from numbered tee spots. Loading the hole picks a pin, derives
 * the target area and places the players, in that order, because each step uses the one before. A
 * target lives in two places, the shared pinSet and the player's rangeSelection, and asking for
 * the pin position copies the current player's choice back into pinSet. Resting balls are kept as
 * a capped list of marks, and players' own clubs and tees are saved at the start and put back when
 * the hole data is released or the game is destroyed.
 */
#include "game/modes/driving_range.h"

#include <cstring>

#include "course/course_load.h"
#include "course/holes/hole_files.h"
#include "course/terrain.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/mode_services.h"
#include "game/flow/player_group.h"
#include "game/modes/stroke_game.h"
#include "gfx/jw/cursor.h"
#include "sys/jw/jw_error.h"
#include "sys/pending.h"
#include "sys/util/rand.h"
#include "sys/util/util.h"

namespace {

// The low 21 bits set, one per club in the bag mask.
constexpr uint32_t kAllClubs = 0x1FFFFF;
constexpr uint32_t kFirstMarks = 10;
constexpr int32_t kAreaBorder = 25;
// Random draws of a putting spot before the area is walked in order.
constexpr int kPuttingDraws = 200;
// Draws of another pin before the next one in order is taken.
constexpr int kTargetDraws = 64;
constexpr uint8_t kRangeTeeBit0 = 0x01, kRangeTeeBit1 = 0x02;
constexpr const char kRangeCourse[] = "RANGE";

// Byte 2 of the ball state's shot record carries the range's tee bits.
static_assert(offsetof(BallState, lieVariant) == 2);
// Byte 21 marks a ball that the range does not keep.
static_assert(offsetof(BallState, inWater) == 21);


// Calls f with the seat number and the player, skipping empty seats. The seat number also indexes
// the kept-settings arrays, so saving and restoring must both go through it.
template <typename F>
void ForEachInUse(PlayerGroup *group, F f) {
  if (!group) return;
  for (int i = 0; i < kGroupPlayers; ++i)
    if (InUse(group->players[i])) f(i, *group->players[i]);
}

// The loaded hole's header, read under its lock (false without a hole).
bool ReadHoleHeader(HoleHeader &out) {
  const auto *h = static_cast<const HoleHeader *>(JW_MemLockHandle(gHoleHeader));
  if (!h) return false;
  out = *h;
  JW_MemUnlockHandle(gHoleHeader);
  return true;
}

int32_t PinCount() {
  HoleHeader h;
  if (!ReadHoleHeader(h)) return 0;
  // Clamped to 0 to 4 before it is used as a divisor or a range: a stored -1 gives 0 and a stored
  // 6 gives 4.
  return h.pinCount < 0 ? 0 : h.pinCount > 4 ? 4 : h.pinCount;
}

// A cell a putt may start from: free of objects, not a pin, every surface
// of it Green or Fringe.
bool IsPuttingCell(int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= gTerrain.width || y >= gTerrain.depth) return false;
  if (CellObjectAt(x, y) != 0) return false;
  const int32_t cell = y * gTerrain.width + x;
  for (int32_t pin : gHolePinCells)
    if (pin == cell) return false;
  uint8_t surfaces[3] = {};
  const int n = CellSurfaceLayers(x, y, surfaces);
  for (int k = 0; k < n; ++k)
    if (surfaces[k] != kSurfGreen && surfaces[k] != kSurfFringe) return false;
  return true;
}

}  // namespace

// ---- the marks ------------------------------------------------------------------------------

ShotMarkList::~ShotMarkList() { Clear(); }

// Zeroing the handle makes a second call harmless and lets Add create a fresh array.
void ShotMarkList::Clear() {
  if (marks) HandleArrayDispose(marks, 0);
  marks = 0;
}

uint32_t ShotMarkList::Count() const {
  const auto *h = static_cast<const HandleArrayHeader *>(JW_MemLockHandle(marks));
  if (!h) return 0;
  const uint32_t n = h->count;
  JW_MemUnlockHandle(marks);
  return n;
}

// False when the index is past the end. out may be null, for a caller that only asks whether the
// mark exists.
bool ShotMarkList::Get(uint32_t i, ShotMark *out) const {
  auto *h = static_cast<HandleArrayHeader *>(JW_MemLockHandle(marks));
  if (!h) return false;
  const bool there = i < h->count;
  if (there && out) std::memcpy(out, HandleArrayElement(h, i), sizeof *out);
  JW_MemUnlockHandle(marks);
  return there;
}

// Creates the array on first use and drops the oldest marks from the front to make room. With a
// limit of 40, adding the 41st mark removes index 0 and the count stays at 40.
int16_t ShotMarkList::Add(const ShotMark &mark) {
  if (!marks) marks = HandleArrayCreate(kFirstMarks, sizeof(ShotMark), nullptr);
  if (!marks) return JW_ERR_MEMFULL;
  if (auto *h = static_cast<HandleArrayHeader *>(JW_MemLockHandle(marks))) {
    while (h->count > 0 && h->count >= maxMarks) HandleArrayRemoveAt(h, 0, 1);
    JW_MemUnlockHandle(marks);
  }
  return static_cast<int16_t>(HandleArrayAppend(marks, &mark, 1));
}

void ShotMarkList::DrawMarks(ViewProjection *view, uint32_t mode3D) {
  if (!marks || !gCurrentPlayer) return;
  auto *h = static_cast<HandleArrayHeader *>(JW_MemLockHandle(marks));
  if (!h) return;
  // This pointer is valid only while the handle is locked, so the drawing service must not keep it
  // after it returns.
  const auto *first = reinterpret_cast<const ShotMark *>(HandleArrayElements(h));
  if (gModeServices.drawBallMarks)
    gModeServices.drawBallMarks(view, mode3D, first, h->count);
  else
    NotBuiltYet("DrawBallMarks");
  JW_MemUnlockHandle(marks);
}

// ---- construction ---------------------------------------------------------------------------

DrivingRangeGame::DrivingRangeGame() {
  modeId = 11;
  allowMulligans = allowShotOptions = 0;
  eventCourse = 0;
  shotMarks.maxMarks = 40;
  int first = -1;
  ForEachInUse(playerGroup, [&](int i, GolfPlayer &) {
    if (first < 0) first = i;
  });
  if (first >= 0) courseSelection.currentPlayer = static_cast<uint16_t>(first);
  if (!gCurrentGame) return;
  // The game the factory is about to replace passes only its seat 0 on.
  if (PlayerGroup *old = gCurrentGame->playerGroup) {
    // Emptying seats 1 and up in the old group matters because the factory copies that group into
    // this object afterwards; otherwise those players would reappear on the range.
    for (int i = 1; i < kGroupPlayers; ++i) old->players[i]->record.Reset();
    old->ResetOrder();
  }
  if (playerGroup)
    for (int i = 1; i < kGroupPlayers; ++i) playerGroup->players[i]->record.flags &= ~kGolferInUse;
  if (first < 0) MakeDefaultPracticeGolfer(*this);
  if (playerGroup) playerGroup->ResetForNewGame();
}

DrivingRangeGame::~DrivingRangeGame() { RestorePlayerSettings(); }

// ---- the flow -------------------------------------------------------------------------------

void DrivingRangeGame::StartGame() {
  // Must come before the club bags are overwritten on the next line, or the full bag would be
  // saved as the player's own.
  KeepPlayerSettings();
  ForEachInUse(playerGroup, [](int, GolfPlayer &p) { p.record.clubBag = kAllClubs; });
  ShuffleLies();
  GameModeBase::StartGame();
  // Without the service, the comma expression logs the missing call and yields 0, which counts as
  // no error.
  const uint16_t error = gModeServices.loadBallCartImages ? gModeServices.loadBallCartImages()
                                                          : (NotBuiltYet("LoadBallCartImages"), uint16_t{0});
  if (error != 0) JW_ReportError(static_cast<JW_Error>(error), false);
}

// The cart drives over the resting balls' marks.
void DrivingRangeGame::RenderHook(ViewProjection *view, uint32_t mode3D) {
  shotMarks.DrawMarks(view, mode3D);
  if (gModeServices.drawBallCart) gModeServices.drawBallCart(view);
}

void DrivingRangeGame::ReleaseHoleData() {
  // Done first, before the base class lets go of the hole.
  RestorePlayerSettings();
  if (gModeServices.freeBallCart)
    gModeServices.freeBallCart();
  else
    NotBuiltYet("FreeBallCart");
  GameModeBase::ReleaseHoleData();
}

uint16_t DrivingRangeGame::LoadHole() {
  CourseSelection &cs = courseSelection;
  // Kinds 0, 1 and 2 each load the hole of the same index; a higher kind falls back to hole 0.
  cs.currentHole = static_cast<uint16_t>(rangeKind <= 2 ? rangeKind : 0);
  // Saved now because SetCurrentCourse switches the selection to the range course; the names are
  // reloaded from this index after the hole is in.
  const uint16_t chosen = cs.courseIndex;
  cs.SetCurrentCourse(0, kRangeCourse);
  const uint16_t result = GameModeBase::LoadHole();
  // The menus keep showing the course the person chose.
  cs.LoadCourseNames(chosen);
  gCourseTeeLimit = kRangeTeeLimit;
  // The pin has to be settled before ComputeTargetArea, which for kind 2 builds the area around
  // it. Without pins the old pinSet stays, and the modulo by zero is avoided.
  if (const int32_t pins = PinCount(); pins > 0) cs.pinSet = static_cast<uint16_t>(Rand15() % pins);
  ComputeTargetArea();
  PlaceRangePlayers();
  return result;
}

// Context 0 is when the current ball leaves its mark, taken before the base class sees the change.
// Balls in the cup or in water leave none.
void DrivingRangeGame::SetShotContext(uint32_t value) {
  if (value == 0 && gCurrentPlayer) {
    const BallState &ball = gCurrentPlayer->record.ballAnim.ball;
    if (ball.inCup == 0 && ball.inWater == 0) AddShotMark(ball);
  }
  GameModeBase::SetShotContext(value);
}

// ---- players' own settings ------------------------------------------------------------------

void DrivingRangeGame::KeepPlayerSettings() {
  ForEachInUse(playerGroup, [this](int i, GolfPlayer &p) {
    keptClubBag[i] = p.record.clubBag;
    keptTee[i] = p.record.tee;
    keptRangeFlags[i] = p.record.rangeFlags;
  });
  settingsKept_ = true;
}

void DrivingRangeGame::RestorePlayerSettings() {
  // Nothing was saved if the game never started, and restoring then would write meaningless values
  // over the players' settings.
  if (!settingsKept_) return;
  ForEachInUse(playerGroup, [this](int i, GolfPlayer &p) {
    p.record.clubBag = keptClubBag[i];
    p.record.tee = static_cast<uint8_t>(keptTee[i]);
    p.record.rangeFlags |= keptRangeFlags[i];
  });
}

// ---- spots and targets ----------------------------------------------------------------------

int32_t DrivingRangeGame::TeeCell(int32_t spot) {
  HoleHeader h;
  if (spot < 0 || spot >= static_cast<int32_t>(std::size(h.tees)) || !ReadHoleHeader(h)) return 0;
  return h.tees[spot];
}

void DrivingRangeGame::ShuffleLies() {
  lieSequenceLength = rangeKind == 1 ? kLongRangeSpots : kRangeSpots;
  RandomPermutation(lieSequence, lieSequenceLength);
  lieSequencePos = 0;
}

// Deals the spots in shuffled order and reshuffles when the sequence runs out, so a spot does not
// come up again within one pass.
int32_t DrivingRangeGame::NextLieFromSequence() {
  if (lieSequenceLength == 0 || lieSequenceLength > sizeof lieSequence) ShuffleLies();
  bool any = false;
  // This check guarantees that the loop below ends: the sequence is a permutation of the spots, so
  // one spot with a cell will be met at the latest in the pass after a reshuffle.
  for (int spot = 0; spot < lieSequenceLength && !any; ++spot) any = TeeCell(spot) != 0;
  if (!any) return 0;
  for (;;) {
    if (lieSequencePos >= lieSequenceLength) ShuffleLies();
    const uint8_t spot = lieSequence[lieSequencePos++];
    if (TeeCell(spot) != 0) return spot;
  }
}

// A negative index draws a pin different from the present one; any other index is stored as given.
void DrivingRangeGame::SetRangeTarget(int32_t index) {
  CourseSelection &cs = courseSelection;
  const int32_t pins = PinCount();
  if (index < 0) {
    // A single pin keeps its target; a hole without pins has none to draw.
    if (pins > 1) {
      uint16_t drawn = cs.pinSet;
      for (int t = 0; t < kTargetDraws && drawn == cs.pinSet; ++t) drawn = static_cast<uint16_t>(Rand15() % pins);
      // Reached when 64 draws all gave the old pin. The next one in order is taken and wraps
      // round: from pin 3 of 4, (3 + 1) % 4 gives pin 0.
      if (drawn == cs.pinSet) drawn = static_cast<uint16_t>((cs.pinSet + 1) % pins);
      cs.pinSet = drawn;
    }
  } else {
    cs.pinSet = static_cast<uint16_t>(index);
  }
  if (IsPrefBit10Set()) {
    if (gModeServices.freeHoleMapImage)
      gModeServices.freeHoleMapImage();
    else
      NotBuiltYet("HoleMapImage::FreeImage");
  }
}

// Tries random cells first, then scans the area row by row, so a spot is found if the area has
// one. If it has none, the player's position is left unchanged.
void DrivingRangeGame::PickPuttingSpot(GolferRecord &record) {
  const int32_t left = targetArea[0], top = targetArea[1], right = targetArea[2], bottom = targetArea[3];
  // An area of no width or height keeps to its edge cell.
  const int32_t width = right - left, height = bottom - top;
  const auto take = [&record](int32_t x, int32_t y) {
    CellCenterPoint(y * gTerrain.width + x, record.position);
  };
  for (int t = 0; t < kPuttingDraws; ++t) {
    const int32_t x = left + (width > 0 ? Rand15() % width : 0);
    const int32_t y = top + (height > 0 ? Rand15() % height : 0);
    if (IsPuttingCell(x, y)) return take(x, y);
  }
  for (int32_t y = top; y < top + (height > 0 ? height : 1); ++y)
    for (int32_t x = left; x < left + (width > 0 ? width : 1); ++x)
      if (IsPuttingCell(x, y)) return take(x, y);
}

// The area is in terrain cells, as left, top, right, bottom. Outside kind 2 it is the terrain less
// a border of 25: a width of 200 gives 25 to 175.
void DrivingRangeGame::ComputeTargetArea() {
  const int32_t w = gTerrain.width, d = gTerrain.depth;
  if (rangeKind != 2) {
    targetArea[0] = kAreaBorder;
    targetArea[1] = kAreaBorder;
    targetArea[2] = w - kAreaBorder;
    targetArea[3] = d - kAreaBorder;
    return;
  }
  const int32_t cell = gHolePinCells[courseSelection.pinSet < 4 ? courseSelection.pinSet : 0];
  CellBox box{0, 0, 0, 0};
  // Cell numbers run row by row, so with a width of 128 cell 300 is x 44, y 2. The box starts as
  // that single cell and is then grown; a zero width skips the division.
  if (w > 0) box = {cell % w, cell / w, cell % w, cell / w};
  if (w > 0) GrowBoxOverGreen(box);
  targetArea[0] = box.x0;
  targetArea[1] = box.z0;
  targetArea[2] = box.x1;
  targetArea[3] = box.z1;
}

void DrivingRangeGame::PlaceRangePlayers() {
  ForEachInUse(playerGroup, [this](int, GolfPlayer &p) {
    if (rangeKind == 2)
      PickPuttingSpot(p.record);
    else
      p.record.tee = static_cast<uint8_t>(Rand15() % kRangeSpots);
    // The draw changes the shared pinSet, so the result is copied to this player before the next
    // player's draw replaces it.
    SetRangeTarget(-1);
    p.rangeSelection = courseSelection.pinSet;
  });
}

// Either output may be null. For kind 2 the tee number does not matter, since the putting spot is
// already stored in the player's record.
void DrivingRangeGame::GetTeePosition(int32_t tee, Vec3 *teePoint, Vec3 *aimPoint) {
  Vec3 point;
  if (rangeKind == 2) {
    if (gCurrentPlayer) point = gCurrentPlayer->record.position;
  } else {
    // A spot the hole has no cell for hits from the first spot.
    int32_t cell = TeeCell(tee);
    if (cell == 0) cell = TeeCell(0);
    CellCenterPoint(cell, point);
  }
  if (teePoint) *teePoint = point;
  Vec3 aim;
  // Called even when aimPoint is null, because it also switches pinSet to the current player's
  // target.
  GetPinPosition(&aim);
  if (aimPoint) *aimPoint = aim;
  if (rangeKind == 0) MarkRangeTee(tee);
}

Vec3 *DrivingRangeGame::GetPinPosition(Vec3 *out) {
  if (gCurrentPlayer) courseSelection.pinSet = gCurrentPlayer->rangeSelection;
  return GameModeBase::GetPinPosition(out);
}

void DrivingRangeGame::MarkRangeTee(int32_t tee) {
  if (!gCurrentPlayer) return;
  uint8_t &bits = gCurrentPlayer->record.ballAnim.ball.lieVariant;
  // Spots 0 and 2 share a bit and spot 1 has its own; other spots add nothing. The bits are ORed
  // in, so the rest of the byte is preserved.
  if (tee == 0 || tee == 2)
    bits |= kRangeTeeBit0;
  else if (tee == 1)
    bits |= kRangeTeeBit1;
}

// ---- the in-game menu -----------------------------------------------------------------------

namespace {

int32_t AimTargetShown() { return gModeServices.aimTargetShown ? gModeServices.aimTargetShown() : 0; }

void UpdateShotPanels(int32_t value) {
  if (gModeServices.updateShotPanels) gModeServices.updateShotPanels(value);
}

void RefreshGameScreen(int32_t a, int32_t b, int32_t c, int32_t d) {
  if (gModeServices.refreshGameScreen)
    gModeServices.refreshGameScreen(a, b, c, d);
  else
    NotBuiltYet("RefreshGameScreen");
}

// The aim target back to its start, the panels and the bar redrawn.
void ResetShownAim() {
  if (gModeServices.resetAimTarget) gModeServices.resetAimTarget();
  UpdateShotPanels(0);
  if (gModeServices.redrawLieOrHudBar) gModeServices.redrawLieOrHudBar();
}

}  // namespace

// A spot outside 0 to gCourseTeeLimit - 1 becomes spot 0. The spot is passed on so that the ball
// gets its tee bits.
void DrivingRangeGame::SelectNextBall(int32_t spot) {
  if (!gCurrentPlayer) return;
  if (spot < 0 || spot >= gCourseTeeLimit) spot = 0;
  gCurrentPlayer->record.tee = static_cast<uint8_t>(spot);
  RefreshRangeBall(AimTargetShown(), spot);
}

void DrivingRangeGame::ApplyRangeSettings() {
  if (!gCurrentPlayer) return;
  if (rangeKind == 2)
    PickPuttingSpot(gCurrentPlayer->record);
  else
    gCurrentPlayer->record.tee = static_cast<uint8_t>(NextLieFromSequence());
  SetRangeTarget(-1);
  gCurrentPlayer->rangeSelection = courseSelection.pinSet;
  // The -1 tells RefreshRangeBall to leave out its own tee marking.
  RefreshRangeBall(AimTargetShown(), -1);
}

void DrivingRangeGame::ResetRange() {
  // The marks go before the screen is refreshed, so that the redraw no longer shows them.
  ClearShotMarks();
  RefreshGameScreen(0, 0, 0, 1);
  if (gModeServices.runBallCart)
    gModeServices.runBallCart();
  else
    GolfFlowCall(FlowCall::kRestartBallCart);
  if (gModeServices.clearGreenReaderCache) gModeServices.clearGreenReaderCache();
  if (AimTargetShown()) ResetShownAim();
}

// aimShown is read by the callers before the call, so it reflects the state before the aim setup
// is cleared here; it decides whether the aim target is reset at the end.
void DrivingRangeGame::RefreshRangeBall(int32_t aimShown, int32_t spot) {
  GolfPlayer *player = gCurrentPlayer;
  if (!player) return;
  JW_SetWaitCursor();
  player->PlaceBallOnTee();
  if (spot != -1) MarkRangeTee(spot);
  player->record.SetShotType(0);
  if (gModeServices.clearAimSetup) gModeServices.clearAimSetup();
  player->keepShotSetup = 0;
  player->PlayComputerShot();
  UpdateShotPanels(0);
  RefreshGameScreen(1, 0, 0, 1);
  if (aimShown) ResetShownAim();
}

void DrivingRangeGame::AddShotMark(const BallState &ball) {
  ShotMark mark{};
  mark.position[0] = ball.position.x;
  mark.position[1] = ball.position.y;
  // Kind 0 puts the mark at terrain height under the ball; the other kinds keep the ball's own
  // height.
  mark.position[2] = rangeKind == 0 ? TerrainHeightAt(ball.position.x, ball.position.y) : ball.position.z;
  // Copies the leading bytes of the ball state, so the shot record must stay at the front of
  // BallState.
  std::memcpy(mark.shotRecord, &ball, kShotRecordBytes);
  if (const int16_t error = shotMarks.Add(mark); error != 0) JW_ReportError(static_cast<JW_Error>(error), false);
}
