#include "game/inet_tournament_game.h"

#include "game/flow_steps.h"
#include "game/golf_flow.h"
#include "game/golf_player.h"
#include "game/golfer_record.h"
#include "game/mode_services.h"
#include "game/player_group.h"
#include "game/tournament_game.h"
#include "platform/platform.h"
#include "sys/pending.h"

InternetServices gInternetServices;

namespace {

using F = FlowCall;

constexpr int32_t kOneButton = 1;
constexpr int32_t kOkCancelButtons = 2;
constexpr uint32_t kStatusBoxMs = 3000;
// The pause that stands for the opening standings when the service gave none.
constexpr uint32_t kNoStandingsPauseMs = 10000;
constexpr uint16_t kLastHole = 17;

intptr_t Call(F call, intptr_t a = 0) { return GolfFlowCall(call, a); }

// Tries the box with headline and time-out first, then the plain mode box, which drops both. With
// neither installed the answer is 1, which the retry loop below reads as giving up, so that loop
// cannot spin without an interface.
int32_t Ask(const char *text, const char *headline, int32_t buttons, uint32_t timeoutMs) {
  if (gInternetServices.showMessage) return gInternetServices.showMessage(text, headline, buttons, timeoutMs);
  if (gModeServices.showMessageBox) return gModeServices.showMessageBox(text, buttons);
  NotBuiltYet("ShowMessageBox");
  return 1;
}

void DrainInput() {
  if (gInternetServices.waitForClick) gInternetServices.waitForClick();
}

void Pause(uint32_t ms) {
  if (gInternetServices.waitMs)
    gInternetServices.waitMs(ms);
  else
    PLAT_Sleep(ms);
}

// The end-of-round score screen. (The score screen of kind 1 shows nothing
// and posts nothing: where it would stand, the caller goes on by itself.)
void EndOfRoundScoreScreen() {
  if (gModeServices.showScoreScreen)
    gModeServices.showScoreScreen(3);
  else
    NotBuiltYet("ShowScoreScreen");
}

// The standings close by posting 0x723, or 0x715 once the game is over;
// without the dialogs they close at once that way.
void CloseAtOnce(const GameModeBase &game, const char *service) {
  NotBuiltYet(service);
  PostGolfMessage(game.gameAborted ? kGolfEndGame : kGolfStandingsClosed, 0);
}

void RoundStandings(const GameModeBase &game) {
  if (gTournamentServices.showRoundStandings)
    gTournamentServices.showRoundStandings(2);
  else
    CloseAtOnce(game, "ShowRoundStandings");
}

}  // namespace

// The InterNetPlayer base is constructed before the StrokeGame base, so it starts with a null
// pointer and gamePart is filled in here, once both halves exist.
INetTournamentGame::INetTournamentGame() : InterNetPlayer(nullptr) {
  gamePart = this;
  allowMulligans = 0;
  allowShotOptions = 1;
  modeWord = 1;  // the opening standings are still to come
  minPlayers = 1;
  modeId = 0;
  eventCourse = 0;
}

void INetTournamentGame::ShowStandings() {
  Call(F::kPresentWholeScreen);
  Call(F::kDetachScreen);
  // Entries already held count as well: a fetch that returns 0 still leads to the standings when
  // entryCount is not 0. The pause is taken only when both are 0.
  if (FetchStandings() != 0 || entryCount != 0) {
    if (gTournamentServices.showEventStandings)
      gTournamentServices.showEventStandings();
    else
      CloseAtOnce(*this, "ShowEventStandings");
  } else {
    Pause(kNoStandingsPauseMs);
    PostGolfMessage(kGolfStandingsClosed, 0);
  }
  Call(F::kReattachScreen);
}

void INetTournamentGame::OnHoleEnd() {
  Call(F::kLockInput, 0);
  if (FetchStandings() == 0 && entryCount == 0) {
    // With nothing to show, the closing message is posted directly, so the chain to the next hole
    // goes on as if a dialog had been closed.
    PostGolfMessage(kGolfStandingsClosed, 0);
  } else {
    RoundStandings(*this);
  }
  Call(F::kLockInput, 1);
}

void INetTournamentGame::OnRoundEnd() { EndOnlineRound(*this, *this); }

// Shows the round standings, or the plain score screen when the fetch returns 0 and no entries are
// held, then the closing text, and posts the end of the game last.
void EndOnlineRound(InterNetPlayer &online, GameModeBase &game) {
  if (online.FetchStandings() == 0 && online.entryCount == 0) {
    Call(F::kDetachScreen);
    EndOfRoundScoreScreen();
    Call(F::kReattachScreen);
  } else {
    RoundStandings(game);
  }
  Call(F::kCopyPageToBackground);
  Call(F::kMarkScreenDirty);
  // The mode id is tested before the official flag, so mode 7 gets its own text even for an
  // official round.
  const char *text = game.GetGameMode(0) == kVornModeId
                         ? GameText("gNESKTournStr", 0, "Your round against the professional is over.")
                     : online.IsOfficialRound() ? GameText("gOfficialTournStr", 0, "Your official tournament round is over.")
                                                : GameText("gUnOfficialTournStr", 0, "Your unofficial tournament round is over.");
  ShowOnlineMessage(text);
  PostGolfMessage(kGolfEndGame, 0);
}

void INetTournamentGame::ResumeAfterStandings() { ResumeOnlineAfterStandings(*this); }

// The constructor sets the mode word to 1. The first call therefore finds 1, clears it and posts
// the first turn; later calls find 0 and post the next hole, unless something sets the word again.
void ResumeOnlineAfterStandings(GameModeBase &game) {
  const uint32_t opening = game.GetModeWord();
  if (opening == 0)
    PostGolfMessage(kGolfNextHole, 0);
  else
    game.SetModeWord(0);
  Call(F::kMarkAnimationsDrawn);
  // Tests the saved value, because the mode word itself has been cleared by now.
  if (opening != 0) PostGolfMessage(kGolfShowTurn, 0);
}

void INetTournamentGame::HandleGolfMessage(uint32_t id, intptr_t value) {
  // The state code goes out before the base class acts on the message.
  if (id == kGolfQuitGame) SendRoundState(kRoundQuit);
  if (id == kGolfRoundDone) SendRoundState(kRoundDone);
  StrokeGame::HandleGolfMessage(id, value);
}

void INetTournamentGame::AdvanceTurn() { AdvanceTurnKeepingSounds(*this); }

uint16_t INetTournamentGame::StartNextHole(uint32_t *found) { return StartNextOnlineHole(*this, found); }

// GetNextHole works on local copies, so the selection stays untouched when there is no further
// hole. The outcome is reported through found, which may be null; the return value is 0 either
// way.
uint16_t StartNextOnlineHole(GameModeBase &game, uint32_t *found) {
  CourseSelection &cs = game.courseSelection;
  uint16_t round = cs.currentRound;
  uint16_t hole = cs.currentHole;
  const bool next = game.GetNextHole(&round, &hole);
  if (found) *found = next ? 1 : 0;
  if (!next) return 0;
  Call(F::kClearAnimations);
  // Must come before the two assignments below: the standings are fetched and shown while the
  // indices still name the hole just finished.
  game.OnHoleEnd();
  cs.currentHole = hole;
  cs.currentRound = round;
  return 0;
}

void INetTournamentGame::RetryLastHolePost() { RetryLastHolePostOf(*this); }

// Blocks until SendHoleScores returns nonzero or the player declines. Answer 0, the first button,
// means try again; anything else leaves the loop.
void RetryLastHolePostOf(InterNetPlayer &online) {
  for (;;) {
    Call(F::kShowCursor);
    Call(F::kPresent);
    DrainInput();
    if (Ask(GameText("gFailedToPostStr", 0, "Your score could not be posted. Try again?"),
            GameText("gCriticalErrorStr", 0, "Critical error"), kOkCancelButtons, 0) != 0)
      return;  // the score stays unposted
    // The answer is ignored; this is a status box that closes by itself after 3000 ms where the
    // service supports time-outs.
    Ask(GameText("gPostingScoreStr", 0, "Posting your score..."), GameText("gStatusStr", 0, "Status"), kOneButton,
        kStatusBoxMs);
    if (online.SendHoleScores(0) != 0) {
      Call(F::kPresent);
      DrainInput();
      Ask(GameText("gScorePostedStr", 0, "Your score has been posted."), GameText("gStatusStr", 0, "Status"),
          kOneButton, kStatusBoxMs);
      return;
    }
  }
}

uint16_t INetTournamentGame::RecordShotStatistics() {
  if (!IsLocalPlayersTurn()) return 0;  // a remote stroke is not ours to count
  GolfPlayer *player = gCurrentPlayer;
  // The hole is finished for this player once the ball is in the cup or the stroke limit is
  // reached, so a player who picks up at the limit still sends a scorecard.
  if (player && (player->record.ballAnim.ball.inCup != 0 || player->HasReachedStrokeLimit())) {
    Call(F::kShowCursor);
    // A failed post is retried only on hole index 17, the eighteenth; on earlier holes play goes
    // on without asking.
    if (SendHoleScores(0) == 0 && courseSelection.currentHole == kLastHole) RetryLastHolePost();
  }
  if (IsOfficialRound()) UploadLastShot();
  StrokeGame::RecordShotStatistics();
  return 0;
}

void INetTournamentGame::FinishRound() {
  Call(F::kClearCheckpoint);
  StrokeGame::FinishRound();
}

void INetTournamentGame::PrepareGame() {
  // The lambda captures nothing, so it converts to the plain function pointer. The qualified
  // StrokeGame:: call bypasses virtual dispatch; a plain PrepareGame() would come back here and
  // recurse.
  PrepareOnlineGame(*this, *this, [](GameModeBase &game) { static_cast<INetTournamentGame &>(game).StrokeGame::PrepareGame(); });
}

void PrepareOnlineGame(InterNetPlayer &online, GameModeBase &game, void (*prepareBase)(GameModeBase &)) {
  // The flag has to be set first, because the three-click rule below asks IsOfficialRound.
  online.SetOfficialRound(gNetGameFlags & kNetGameOfficial);
  // An official round is always played with the three-click swing, whatever
  // the game was set up with: before the base's preparation and after it,
  // which would otherwise apply the set-up's own swing rule.
  const auto threeClick = [&] {
    if (!online.IsOfficialRound() || !game.playerGroup) return;
    for (GolfPlayer *p : game.playerGroup->players) {
      if (!p) continue;
      p->record.swingType = kSwingThreeClick;
      // Players with a nonzero level also lose the power guide; level 0 keeps its setting.
      if (p->record.level != 0) p->record.powerGuide = 0;
    }
  };
  threeClick();
  prepareBase(game);
  threeClick();
  online.StartOnlineRound();
}

uint16_t INetTournamentGame::GetGameMode(uint32_t kind) {
  switch (kind) {
    case 0:
      return modeId;
    case 1:
      return kInternetFamily;
    // Any kind other than 0 and 1 ends up here, not just 2.
    default:
      return kInternetTournamentId;
  }
}

void INetTournamentGame::SetNetworkGame(uint32_t value) {
  StrokeGame::SetNetworkGame(value);
  // Set again after the base call, so a single player is enough whatever the base chose for a
  // network game.
  minPlayers = 1;
}
