/*
 * Plays a two-person match while reporting it to the tournament service. When the player on turn
 * finishes a hole, RecordShotStatistics has it decided and posts the results; OnHoleEnd later
 * fetches the standings into matchBoard and shows them. Quitting and finishing the round post
 * their own states from HandleGolfMessage. Several steps go to free functions that take this
 * object, and the ordinary match rules stay with MatchPlayGame.
 */
#include "game/inet_match_game.h"

#include <cstring>

#include "course/ball_state.h"
#include "game/checkpoint.h"
#include "game/flow_steps.h"
#include "game/golf_flow.h"
#include "game/golf_player.h"
#include "game/inet_tournament_game.h"
#include "game/player_group.h"
#include "game/tourtrak_client.h"

void (*gShowMatchBoard)(const uint8_t *board, size_t size) = nullptr;

namespace {

constexpr uint16_t kLastHole = 17;
constexpr uint32_t kHoleWon = 2, kHoleNotWon = 1;
constexpr size_t kShotRecordBytes = 25;

}  // namespace

INetTourneyMatchGame::INetTourneyMatchGame() : InterNetPlayer(nullptr) {
  // Bases are built in declaration order, InterNetPlayer before MatchPlayGame, so the pointer is
  // set here, where both exist.
  gamePart = this;
  modeId = 8;
  eventCourse = 0;
  allowMulligans = 0;
  allowShotOptions = 1;
  modeWord = 1;  // the opening standings are still to come
  parTotal = 0;
  const uint8_t clearedState[kShotRecordBytes] = {};
  if (playerGroup)
    for (GolfPlayer *p : playerGroup->players)
      if (p) p->record.ballAnim.ball.CopyShotRecord(clearedState);
}

void INetTourneyMatchGame::OnHoleEnd() {
  GolfFlowCall(FlowCall::kLockInput, 0);
  // A failed fetch alone does not skip the board: with entryCount at 2, matchBoard is shown as it
  // stands.
  if (FetchStandings() == 0 && entryCount == 0) {
    PostGolfMessage(kGolfStandingsClosed, 0);  // the empty score screen stands here
  } else if (gShowMatchBoard) {
    gShowMatchBoard(matchBoard, sizeof matchBoard);
  } else {
    PostGolfMessage(gameAborted ? kGolfEndGame : kGolfStandingsClosed, 0);
  }
  GolfFlowCall(FlowCall::kLockInput, 1);
}

void INetTourneyMatchGame::OnRoundEnd() { EndOnlineRound(*this, *this); }

void INetTourneyMatchGame::ResumeAfterStandings() { ResumeOnlineAfterStandings(*this); }

void INetTourneyMatchGame::HandleGolfMessage(uint32_t id, intptr_t value) {
  if (id == kGolfGameStart && gCheckPoint.IsMatchResumePending()) {
    gCheckPoint.RestoreInternetMatch();
    return;
  }
  // The state is posted before MatchPlayGame acts on the message.
  if (id == kGolfQuitGame) SendRoundState(kRoundQuit);
  if (id == kGolfRoundDone) SendRoundState(kMatchRoundDone);
  MatchPlayGame::HandleGolfMessage(id, value);
}

void INetTourneyMatchGame::AdvanceTurn() { AdvanceTurnKeepingSounds(*this); }

uint16_t INetTourneyMatchGame::StartNextHole(uint32_t *found) { return StartNextOnlineHole(*this, found); }

uint16_t INetTourneyMatchGame::RecordShotStatistics() {
  GolfPlayer *player = gCurrentPlayer;
  if (player && (player->record.ballAnim.ball.inCup != 0 || player->HasReachedStrokeLimit())) {
    GolfFlowCall(FlowCall::kShowCursor);
    uint16_t winner = 0;
    uint32_t halved = 0;
    // winner and halved are not read here; the call has the hole decided before SendHoleScores
    // asks for its result.
    IsHoleComplete(&winner, &halved, 1);
    // Each post carries the results from hole 0 onwards, so a later post makes up for one that
    // failed. After hole index 17 there is no later one, hence the retry.
    if (SendHoleScores(0) == 0 && courseSelection.currentHole == kLastHole) RetryLastHolePostOf(*this);
  }
  if (IsOfficialRound()) UploadLastShot();
  MatchPlayGame::RecordShotStatistics();
  return 0;
}

void INetTourneyMatchGame::FinishRound() {
  GolfFlowCall(FlowCall::kClearCheckpoint);
  MatchPlayGame::FinishRound();
}

void INetTourneyMatchGame::PrepareGame() {
  // The lambda names MatchPlayGame::PrepareGame explicitly; a plain virtual call would come back
  // to this override and recurse.
  PrepareOnlineGame(*this, *this,
                    [](GameModeBase &game) { static_cast<INetTourneyMatchGame &>(game).MatchPlayGame::PrepareGame(); });
}

uint16_t INetTourneyMatchGame::GetGameMode(uint32_t kind) {
  switch (kind) {
    case 0:
      return modeId;
    case 1:
      return kInternetFamily;
    default:
      return kInternetMatchId;
  }
}

int32_t INetTourneyMatchGame::SendHoleScores(int32_t) {
  if (!IsRegistered() || !serviceClient) return 0;
  uint32_t results[18] = {};
  const CourseSelection &cs = courseSelection;
  // With localPlayer 1 and hole results 1, 0, 1 up to current hole 2, this gives 2, 1, 2 and
  // leaves the other fifteen entries 0. The second bound keeps h inside the array.
  for (uint16_t h = 0; h <= cs.currentHole && h < 18; ++h)
    results[h] = GetHoleResult(h) == static_cast<int32_t>(localPlayer) ? kHoleWon : kHoleNotWon;
  return PostScorecard(results, nullptr);
}

int32_t INetTourneyMatchGame::FetchStandings() {
  // When the standings fail, the board is not requested and matchBoard keeps its contents; 1 means
  // both exchanges succeeded.
  if (InterNetPlayer::FetchStandings() == 0) return 0;
  return serviceClient && serviceClient->GetMatchLeaderBoard(matchBoard) != 0 ? 1 : 0;
}
