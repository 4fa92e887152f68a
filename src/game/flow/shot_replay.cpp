#include "game/flow/shot_replay.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "course/course_catalogue.h"
#include "course/physics/ball_links.h"
#include "course/physics/ball_state.h"
#include "course/terrain.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/golfer_profile.h"
#include "game/flow/player_group.h"
#include "game/flow/shot_sequence.h"
#include "game/flow/swing_anims.h"
#include "game/records/golfer_record.h"
#include "hud/game_view.h"
#include "hud/road_trace.h"
#include "hud/shot/shot_meter.h"
#include "scene/view.h"
#include "scene/view_angle.h"
#include "sys/jw/jw_error.h"
#include "sys/util/rand.h"

ShotReplayHooks gShotReplayHooks;

namespace {

using F = FlowCall;

constexpr float kTwoPi = 6.28318530717958647692f;

uint32_t Get32(const uint8_t *r, uint32_t at) {
  return r[at] | r[at + 1] << 8 | r[at + 2] << 16 | static_cast<uint32_t>(r[at + 3]) << 24;
}
uint16_t Get16(const uint8_t *r, uint32_t at) { return static_cast<uint16_t>(r[at] | r[at + 1] << 8); }
float GetF(const uint8_t *r, uint32_t at) {
  const uint32_t v = Get32(r, at);
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}
void CopyText(char *to, size_t size, const uint8_t *from, size_t width) {
  std::memset(to, 0, size);
  std::memcpy(to, from, strnlen(reinterpret_cast<const char *>(from), std::min(width, size - 1)));
}

// The game view's wind direction from the ball's wind vector (x, y): the
// direction the wind blows from, as a 16-bit angle.
uint32_t WindDirectionFrom(const Vec3 &wind) {
  float a = 0.0f;
  if (wind.x * wind.x + wind.y * wind.y > 0.0f)
    a = static_cast<float>(AngleFromDelta(wind.x, wind.y)) * kTwoPi / 65536.0f;
  a = -(a + kTwoPi / 4.0f);
  while (a < 0.0f) a += kTwoPi;
  while (a >= kTwoPi) a -= kTwoPi;
  return static_cast<uint32_t>(a * 65536.0f / kTwoPi);
}

}  // namespace

SavedShotReplayGame::SavedShotReplayGame(const char *fileName) {
  previousGame = gCurrentGame;
  previousPlayer = gCurrentPlayer;
  shotRecord.reset(new (std::nothrow) uint8_t[kSavedShotBytes]());
  if (!shotRecord || !playerGroup) return;
  uint8_t(&r)[kSavedShotBytes] = *reinterpret_cast<uint8_t(*)[kSavedShotBytes]>(shotRecord.get());
  // A record no writer makes is not played either.
  if (ReadSavedShot(fileName, r) != 0) return;
  char course[261];
  CopyText(course, sizeof course, r + kShotCourseAt, 261);
  const int32_t courseIndex = FindCourseByName(course);
  if (courseIndex < 0) {
    loadError = -1;
    return;
  }
  if (!courseSelection.LoadCourseNames(static_cast<uint16_t>(courseIndex))) return;

  replayPlayer = playerGroup->GetPlayer(courseSelection.currentPlayer);
  if (!replayPlayer) return;
  replayRecord = &replayPlayer->record;
  SetCurrentPlayer(replayPlayer);

  // The saved golfer's settings; the saved mulligans and power guide are
  // not used (a replay never has mulligans).
  GolferRecord scratch;
  scratch.flags = Get32(r, kShotFlagsAt);
  CopyText(scratch.name, sizeof scratch.name, r + kShotNameAt, 24);
  scratch.clubBag = Get32(r, kShotClubBagAt);
  scratch.level = r[482];
  scratch.windSetting = r[483];
  scratch.fairwaySetting = r[484];
  scratch.greenSetting = r[485];
  scratch.lieSetting = r[486];
  scratch.shaft = r[487];
  scratch.rangeFlags = Get32(r, 488);
  scratch.mulligans = 0;
  scratch.targetingArc = r[494];
  scratch.tee = r[496];
  scratch.turnViewA = GetF(r, kShotTurnViewAAt);
  scratch.turnViewB = GetF(r, kShotTurnViewBAt);
  if (replayPlayer->InitFromGolfer(Get16(r, kShotGolferIndexAt), &scratch) != 0) return;
  replayRecord->mulligans = 0;

  replayRecord->SetClub(static_cast<int>(Get32(r, kShotClubAt)));
  replayRecord->SetShotType(Get32(r, kShotShotTypeAt));
  replayRecord->flags |= kGolferInUse | kGolferSelected;
  BallState &ball = replayRecord->ballAnim.ball;
  if (!ReadBallRecord(ball, r + kShotBallAt)) return;
  replayRecord->position = ball.position;

  highlightPlayback = 1;
  modeId = Get16(r, kShotModeAt);
  courseSelection.currentHole = static_cast<uint16_t>(Get32(r, kShotHoleAt));
  replayPinSet = Get16(r, kShotPinSetAt);
  replayRecord->SetHoleStrokes(courseSelection.currentRound, courseSelection.currentHole, Get32(r, kShotStrokeAt),
                               Get32(r, kShotPuttsAt));
  loaded = 1;
}

SavedShotReplayGame::~SavedShotReplayGame() {
  shotRecord.reset();
  if (!gCurrentGame || gCurrentGame == this) {
    gCurrentGame = previousGame;
  } else if (gCurrentGame != previousGame) {
    // The highlights came back while the replay still existed and made a
    // game of their own: the one held for the replay is not wanted.
    delete previousGame;
    previousPlayer = nullptr;
  }
  if (previousPlayer) {
    // A person's golfer is read back from its profile before the player of
    // the game that was current goes on again; a built-in golfer at once.
    bool restore = true;
    if (replayRecord && !(replayRecord->flags & kGolferRoster)) {
      GolfPlayer scratch;
      restore = LoadGolferProfile(&scratch, replayRecord->name,
                                  replayRecord->flags & (kProfileKindNetwork | kProfileKindTour)) == 0;
    }
    if (restore) SetCurrentPlayer(previousPlayer);
  }
}

void SavedShotReplayGame::StartGame() {
  const uint8_t *r = shotRecord.get();
  GolfFlowCall(F::kDeleteFrontEndScreen);
  GolfFlowCall(F::kShowCursor);
  GolfFlowCall(F::kPresent);
  GolfFlowCall(F::kSetGameDisplay, 0, 2);
  GolfFlowCall(F::kCentreCursor);
  GolfFlowCall(F::kHideCursor);
  courseSelection.pinSet = replayPinSet;
  if (!IsNetworkGame())
    gSkyChoice = static_cast<uint8_t>(RandomByte() % 6);
  else
    gSkyChoice = static_cast<uint8_t>(((courseSelection.currentHole + 1u) * (courseSelection.currentRound + 1u) +
                                       courseSelection.pinSet) % 6);

  if (LoadHole() != 0) return;
  PrepareGame();
  PrepareHoleDisplay();
  gameActive = 1;
  SetFastPlay(false);
  if (GolfFlowCall(F::kLockRenderData) != 0) return;

  gPowerMeter.accuracyError = GetF(r, kShotAccuracyAt);
  gPowerMeter.swingPower = GetF(r, kShotPowerAt);
  const uint32_t swing = ChooseSwingAnimation(1000.0f);
  replayRecord->swingAnim[0] = replayRecord->swingAnim[1] = swing;

  // The stroke is seen from the main view, as every turn is: the last
  // shot's film (this replay's, seen before) may still hold the picture,
  // and the golfer would stand in a view nobody sees.
  if (gShotServices.returnToMainView) gShotServices.returnToMainView();
  // The view stands behind the golfer along the saved heading, its eye
  // placed from the turn's offsets as a turn places it: an eye put on the
  // golfer himself has him behind it, out of the picture.
  const Vec3 at = replayPlayer->record.position;
  const uint32_t heading = Get32(r, kShotHeadingAt);
  gMainView.focusX = at.x;
  gMainView.focusY = at.y;
  gMainView.baseHeight = at.z;
  ViewSetHeading(&gMainView, heading);
  gMainView.CenterOnScreen();
  gMainView.UpdateFromOffsets();
  if (gameView) gameView->windDirection = WindDirectionFrom(replayRecord->ballAnim.ball.wind);

  const float aimDistance = GetF(r, kShotAimDistanceAt);
  if (replayPlayer->IsBallOnGreenOrFringe()) {
    GetPinPosition(&gShotAimPoint);
  } else {
    const float angle = static_cast<float>(static_cast<int32_t>(heading) - 0x4000) * kTwoPi / 65536.0f;
    const float s = std::sin(angle), c = std::cos(angle);
    gShotAimPoint.x = at.x - c * aimDistance;
    gShotAimPoint.y = at.y + s * aimDistance;
    gShotAimPoint.z = TerrainAverageHeightAt(gShotAimPoint.x, gShotAimPoint.y);
  }

  // The hole's textures, as a hole's start and a resumed game set them up:
  // the hardware renderer would otherwise draw the hole without its images.
  GolfFlowCall(F::kAllocateTextures, 0);
  RenderView(true, true);
  GolfFlowCall(F::kBuildHoleMap);
  if (gShotReplayHooks.createReplayBar && gShotReplayHooks.createReplayBar() != 0) return;
  // The ball is not marked in flight here: the shot attaches and strikes it
  // as it does a fresh stroke's, and a ball already in flight would be left
  // at the tee with the recorded flight never played.
  gAimDistance = aimDistance;
  GolfFlowCall(F::kUpdateGolferInset, 1);
  GolfFlowCall(F::kEnterInGameScreen);
  TraceTurnStage(&gMainView);
  replayPlayer->PlayShot();
}

void SavedShotReplayGame::ReleaseHoleData() {
  if (gShotReplayHooks.resetShotPages) gShotReplayHooks.resetShotPages();
  GolfFlowCall(F::kRemoveFinishedAnimations);
  if (gShotServices.freeGolferImages && gCurrentPlayer) gShotServices.freeGolferImages(gCurrentPlayer);
  GameModeBase::ReleaseHoleData();
  GolfFlowCall(F::kSetGameDisplay, 1, 2);
}

int16_t StartSavedShotReplay(const char *fileName) {
  auto *game = new (std::nothrow) SavedShotReplayGame(fileName);
  if (!game) return JW_ERR_MEMFULL;
  if (!game->loaded) {
    const int16_t error = game->loadError == -1 ? JW_ERR_VOLNOTFOUND : JW_ERR_UNKNOWN;
    delete game;
    return error;
  }
  gCurrentGame = game;
  game->StartGame();
  return 0;
}
