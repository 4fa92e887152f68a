/*
 * Lays the online service over the stroke-play or match-play rules, mostly by doing the service's
 * work and then calling the rules' own method. PrepareGame registers the round,
 * RecordShotStatistics posts the scorecard once a player has finished the hole, and
 * HandleGolfMessage reports a quit or a finished round. Movement between holes is split:
 * StartNextHole advances the indices and triggers the standings, and ResumeAfterStandings posts
 * the message that starts play once they have closed.
 */
#include "game/online/inet_game.h"

#include <type_traits>

#include "course/physics/ball_state.h"
#include "game/events/tournament_game.h"
#include "game/flow/flow_steps.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/mode_services.h"
#include "game/flow/player_group.h"
#include "game/modes/match_play.h"
#include "game/modes/stroke_game.h"
#include "game/records/golfer_record.h"
#include "sys/pending.h"

InternetServices gInternetServices;

namespace {

using F = FlowCall;

constexpr int32_t kOneButton = 1;
constexpr int32_t kOkCancelButtons = 2;
constexpr uint32_t kStatusBoxMs = 3000;
constexpr uint16_t kLastHole = 17;

intptr_t Call(F call, intptr_t a = 0) { return GolfFlowCall(call, a); }

// Falls back from the headline box to the plain mode box, which loses the headline and the
// time-out, and then to the answer 1. That last answer matters to RetryLastHolePost: it counts as
// giving up, so with no box installed the loop ends instead of spinning.
int32_t Ask(const char *text, const char *headline, int32_t buttons, uint32_t timeoutMs) {
  if (gInternetServices.showMessage) return gInternetServices.showMessage(text, headline, buttons, timeoutMs);
  if (gModeServices.showMessageBox) return gModeServices.showMessageBox(text, buttons);
  NotBuiltYet("ShowMessageBox");
  return 1;
}

void DrainInput() {
  if (gInternetServices.waitForClick) gInternetServices.waitForClick();
}

// The end-of-round score screen. (The score screen of kind 1 shows nothing
// and posts nothing: where it would stand, the caller goes on by itself.)
void EndOfRoundScoreScreen() {
  if (gModeServices.showScoreScreen)
    gModeServices.showScoreScreen(3);
  else
    NotBuiltYet("ShowScoreScreen");
}

}  // namespace

// The message has to be posted even with no dialog, because the game waits for it before going on
// to the next hole.
void CloseStandingsAtOnce(const GameModeBase &game, const char *service) {
  NotBuiltYet(service);
  PostGolfMessage(game.gameAborted ? kGolfEndGame : kGolfStandingsClosed, 0);
}

void ShowOnlineRoundStandings(const GameModeBase &game) {
  if (gTournamentServices.showRoundStandings)
    gTournamentServices.showRoundStandings(2);
  else
    CloseStandingsAtOnce(game, "ShowRoundStandings");
}

template <typename Rules>
InternetGame<Rules>::InternetGame() : InterNetPlayer(nullptr) {
  // The online half is built before the rules half, so it is first given null and gets its link
  // here, once the rules object exists.
  gamePart = this;
  this->allowMulligans = 0;
  this->allowShotOptions = 1;
  this->modeWord = 1;  // the opening standings are still to come
  this->eventCourse = 0;
}

template <typename Rules>
void InternetGame<Rules>::OnRoundEnd() {
  // A failed fetch leaves the entries of an earlier one in place, so the score screen appears only
  // when there are no standings to show at all.
  if (FetchStandings() == 0 && entryCount == 0) {
    Call(F::kDetachScreen);
    EndOfRoundScoreScreen();
    Call(F::kReattachScreen);
  } else {
    ShowOnlineRoundStandings(*this);
  }
  Call(F::kCopyPageToBackground);
  Call(F::kMarkScreenDirty);
  const char *text = this->GetGameMode(0) == kVornModeId
                         ? GameText("gNESKTournStr", 0, "Your round against the professional is over.")
                     : IsOfficialRound() ? GameText("gOfficialTournStr", 0, "Your official tournament round is over.")
                                         : GameText("gUnOfficialTournStr", 0, "Your unofficial tournament round is over.");
  ShowOnlineMessage(text);
  PostGolfMessage(kGolfEndGame, 0);
}

template <typename Rules>
void InternetGame<Rules>::ResumeAfterStandings() {
  // The word is read once, before it is cleared, because it also decides the post at the end. At 1
  // the opening standings have just closed and the first turn follows; at 0 a hole's standings
  // have closed and the next hole follows.
  const uint32_t opening = this->GetModeWord();
  if (opening == 0)
    PostGolfMessage(kGolfNextHole, 0);
  else
    this->SetModeWord(0);
  Call(F::kMarkAnimationsDrawn);
  if (opening != 0) PostGolfMessage(kGolfShowTurn, 0);
}

template <typename Rules>
void InternetGame<Rules>::HandleGolfMessage(uint32_t id, intptr_t value) {
  // The result of the post is ignored, so a service that does not answer cannot keep the player
  // from quitting or finishing.
  if (id == kGolfQuitGame) SendRoundState(kRoundQuit);
  if (id == kGolfRoundDone) SendRoundState(std::is_same_v<Rules, MatchPlayGame> ? kMatchRoundDone : kRoundDone);
  Rules::HandleGolfMessage(id, value);
}

template <typename Rules>
void InternetGame<Rules>::AdvanceTurn() {
  AdvanceTurnKeepingSounds(*this);
}

template <typename Rules>
uint16_t InternetGame<Rules>::StartNextHole(uint32_t *found) {
  CourseSelection &cs = this->courseSelection;
  // GetNextHole works on copies, so courseSelection stays untouched when there is no next hole.
  // The return value is 0 either way; the outcome is in *found, which may be null.
  uint16_t round = cs.currentRound;
  uint16_t hole = cs.currentHole;
  const bool next = this->GetNextHole(&round, &hole);
  if (found) *found = next ? 1 : 0;
  if (!next) return 0;
  Call(F::kClearAnimations);
  // Must run before the indices move: the standings shown here, and whatever reads currentHole
  // meanwhile, still belong to the hole just finished.
  this->OnHoleEnd();
  cs.currentHole = hole;
  cs.currentRound = round;
  return 0;
}

template <typename Rules>
void InternetGame<Rules>::RetryLastHolePost() {
  for (;;) {
    Call(F::kShowCursor);
    Call(F::kPresent);
    DrainInput();
    // Answer 0, the first button, tries again; any other answer gives up.
    if (Ask(GameText("gFailedToPostStr", 0, "Your score could not be posted. Try again?"),
            GameText("gCriticalErrorStr", 0, "Critical error"), kOkCancelButtons, 0) != 0)
      return;  // the score stays unposted
    Ask(GameText("gPostingScoreStr", 0, "Posting your score..."), GameText("gStatusStr", 0, "Status"), kOneButton,
        kStatusBoxMs);
    if (SendHoleScores(0) != 0) {
      Call(F::kPresent);
      DrainInput();
      Ask(GameText("gScorePostedStr", 0, "Your score has been posted."), GameText("gStatusStr", 0, "Status"),
          kOneButton, kStatusBoxMs);
      return;
    }
  }
}

template <typename Rules>
uint16_t InternetGame<Rules>::RecordShotStatistics() {
  constexpr bool kMatch = std::is_same_v<Rules, MatchPlayGame>;
  if (!kMatch && !this->IsLocalPlayersTurn()) return 0;  // a remote stroke is not ours to count
  GolfPlayer *player = gCurrentPlayer;
  // The hole is over for this player when the ball is in the cup or the stroke limit is reached;
  // before that no scorecard is posted.
  if (player && (player->record.ballAnim.ball.inCup != 0 || player->HasReachedStrokeLimit())) {
    Call(F::kShowCursor);
    // The match's scorecard is built from hole results, so the hole has to be decided and applied
    // before SendHoleScores reads them.
    if constexpr (kMatch) {
      uint16_t winner = 0;
      uint32_t halved = 0;
      this->IsHoleComplete(&winner, &halved, 1);
    }
    // Each post carries the whole card up to the current hole, so a post that failed on an earlier
    // hole is made good by the next one. After index 17, the eighteenth hole, no later post
    // follows, hence the retry.
    if (SendHoleScores(0) == 0 && this->courseSelection.currentHole == kLastHole) RetryLastHolePost();
  }
  if (IsOfficialRound()) UploadLastShot();
  Rules::RecordShotStatistics();
  return 0;
}

template <typename Rules>
void InternetGame<Rules>::FinishRound() {
  Call(F::kClearCheckpoint);
  Rules::FinishRound();
}

template <typename Rules>
void InternetGame<Rules>::PrepareGame() {
  // The flag comes first because both the swing rule and StartOnlineRound depend on it.
  SetOfficialRound(gNetGameFlags & kNetGameOfficial);
  // An official round is always played with the three-click swing, whatever
  // the game was set up with: before the rules' preparation and after it,
  // which would otherwise apply the set-up's own swing rule.
  const auto threeClick = [this] {
    if (!IsOfficialRound() || !this->playerGroup) return;
    for (GolfPlayer *p : this->playerGroup->players) {
      if (!p) continue;
      p->record.swingType = kSwingThreeClick;
      // Players of level 0 keep their power guide.
      if (p->record.level != 0) p->record.powerGuide = 0;
    }
  };
  threeClick();
  Rules::PrepareGame();
  threeClick();
  // Registration comes last and may itself end the game, by posting kGolfEndGame when the service
  // refuses the round.
  StartOnlineRound();
}

template <typename Rules>
uint16_t InternetGame<Rules>::GetGameMode(uint32_t kind) {
  // Kind 1 is what IsInternetGame compares with 6. Kind 0 gives the id the derived constructor
  // set, 0 for the tournament and 8 for the match.
  switch (kind) {
    case 0:
      return this->modeId;
    case 1:
      return kInternetFamily;
    default:
      return std::is_same_v<Rules, MatchPlayGame> ? kInternetMatchId : kInternetTournamentId;
  }
}

// The member bodies are visible only in this source file, so other files link against these two
// instantiations. Another Rules type would need its own line here.
template class InternetGame<StrokeGame>;
template class InternetGame<MatchPlayGame>;
