/*
 * Adapts the shared online game to match play: hole results are posted in place of strokes, and
 * the match leader board is fetched on top of the ordinary standings. OnHoleEnd fetches and shows
 * the board, or posts the closing message itself so that the game moves on. A pending checkpoint
 * replaces the normal start.
 */
#include "game/online/inet_match_game.h"

#include "course/physics/ball_state.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/online/services/tourtrak_client.h"
#include "game/records/checkpoint.h"

void (*gShowMatchBoard)(const uint8_t *board, size_t size) = nullptr;

namespace {

constexpr uint32_t kHoleWon = 2, kHoleNotWon = 1;
constexpr size_t kShotRecordBytes = 25;

}  // namespace

INetTourneyMatchGame::INetTourneyMatchGame() {
  modeId = 8;
  parTotal = 0;
  // Every ball's shot record starts clear.
  static constexpr uint8_t kClearShotRecord[kShotRecordBytes] = {};
  if (playerGroup)
    for (GolfPlayer *p : playerGroup->players)
      if (p) p->record.ballAnim.ball.CopyShotRecord(kClearShotRecord);
}

void INetTourneyMatchGame::OnHoleEnd() {
  GolfFlowCall(FlowCall::kLockInput, 0);
  if (FetchStandings() == 0 && entryCount == 0) {
    PostGolfMessage(kGolfStandingsClosed, 0);  // the empty score screen stands here
  } else if (gShowMatchBoard) {
    gShowMatchBoard(matchBoard, sizeof matchBoard);
  } else {
    PostGolfMessage(gameAborted ? kGolfEndGame : kGolfStandingsClosed, 0);
  }
  GolfFlowCall(FlowCall::kLockInput, 1);
}

void INetTourneyMatchGame::HandleGolfMessage(uint32_t id, intptr_t value) {
  if (id == kGolfGameStart && gCheckPoint.IsMatchResumePending()) {
    gCheckPoint.RestoreInternetMatch();
    // Returning here keeps the ordinary start from running over the restored match.
    return;
  }
  InternetGame::HandleGolfMessage(id, value);
}

int32_t INetTourneyMatchGame::SendHoleScores(int32_t) {
  if (!IsRegistered() || !serviceClient) return 0;
  uint32_t results[18] = {};
  const CourseSelection &cs = courseSelection;
  // Holes not reached stay 0, and a halved hole counts as not won. With holes 0 and 2 won, hole 1
  // halved and currentHole 2, the card starts 2, 1, 2, 0.
  for (uint16_t h = 0; h <= cs.currentHole && h < 18; ++h)
    results[h] = GetHoleResult(h) == static_cast<int32_t>(localPlayer) ? kHoleWon : kHoleNotWon;
  return PostScorecard(results, nullptr);
}

int32_t INetTourneyMatchGame::FetchStandings() {
  if (InterNetPlayer::FetchStandings() == 0) return 0;
  return serviceClient && serviceClient->GetMatchLeaderBoard(matchBoard) != 0 ? 1 : 0;
}
