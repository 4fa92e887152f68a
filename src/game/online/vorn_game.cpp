#include "game/online/vorn_game.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "course/terrain.h"
#include "game/flow/flow_steps.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/mode_services.h"
#include "game/flow/player_group.h"
#include "game/flow/shot_sequence.h"
#include "game/online/net_records.h"
#include "game/online/services/vorn_http.h"
#include "game/records/saved_shots.h"
#include "hud/game_view.h"
#include "hud/shot/shot_meter.h"
#include "platform/platform.h"
#include "sys/pending.h"
#include "sys/util/util.h"

VornGameRecord gVornGame{};
uint32_t gVornDownloadBusy = 0;
std::atomic<uint32_t> gWaitQuitRequested{0};

namespace {

using F = FlowCall;

constexpr const char *kVornRoot = "/vorn2000/";
constexpr int32_t kOk = 200;
constexpr uint32_t kRetryWaitMs = 120000;
constexpr uint32_t kWaitStepMs = 100;
constexpr int32_t kOkCancelButtons = 2;
constexpr int32_t kEndFadeTicks = 300;  // 3 s of the volume ramp
constexpr int kHolesPerRound = 18;
constexpr int kLastRoundIndex = 4;

intptr_t Call(F call, intptr_t a = 0) { return GolfFlowCall(call, a); }

uint32_t U32(const uint8_t *p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; }

float F32(const uint8_t *p) {
  const uint32_t v = U32(p);
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

// A pin cell of the loaded hole's grid.
bool OnGrid(uint32_t cell) {
  const int64_t cells = int64_t{gTerrain.width} * gTerrain.depth;
  return cell > 0 && int64_t{cell} < cells;
}

// One failed download waited out behind the wait screen: true to ask
// again, false when the player ended the tournament (0x70E is posted).
class DownloadWait {
 public:
  explicit DownloadWait(VornInternet *&handle) : handle_(handle) {}
  ~DownloadWait() { Close(); }

  bool WaitToRetry() {
    if (!open_) Open();
    // Without a wait screen nothing can cancel the wait: the player is
    // asked at once instead.
    bool ask = !gInternetServices.openWaitScreen;
    for (uint32_t waited = 0; waited < kRetryWaitMs; waited += kWaitStepMs) {
      if (ask || gWaitQuitRequested) {
        ask = false;
        if (!KeepWaiting()) return false;
        continue;
      }
      if (gInternetServices.waitMs)
        gInternetServices.waitMs(kWaitStepMs);
      else
        PLAT_Sleep(kWaitStepMs);
    }
    return true;
  }

  void Close() {
    if (open_ && gInternetServices.closeWaitScreen) gInternetServices.closeWaitScreen();
    open_ = false;
  }

 private:
  void Open() {
    if (gInternetServices.openWaitScreen)
      gInternetServices.openWaitScreen();
    else
      NotBuiltYet("OpenWaitScreen");
    open_ = true;
  }

  // The player is asked whether to end the tournament.
  bool KeepWaiting() {
    Close();
    const char *question = GameText("gNESKEndTournStr", 0, "End the tournament?");
    // With nobody to ask, the download is given up.
    int32_t answer = 0;
    if (gInternetServices.showMessage)
      answer = gInternetServices.showMessage(question, nullptr, kOkCancelButtons, 0);
    else if (gModeServices.showMessageBox)
      answer = gModeServices.showMessageBox(question, kOkCancelButtons);
    else
      NotBuiltYet("ShowMessageBox");
    if (answer == 0) {
      VornCloseInternet(handle_);
      handle_ = nullptr;
      if (GameModeBase *game = gCurrentGame) {
        game->gameAborted = 1;
        game->inputBlocked = 0;
      }
      if (gInternetServices.fadeOutAllSounds) gInternetServices.fadeOutAllSounds(kEndFadeTicks);
      Call(F::kDetachScreen);
      gVornDownloadBusy = 0;
      // The player was told he cannot come back to the tournament: its
      // checkpoint goes with it, as when he leaves from the settings menu,
      // or the next entry into network play would offer it again.
      PostGolfMessage(kGolfDiscardCheckpoint, 0);
      PostGolfMessage(kGolfQuitGame, 0);
      return false;
    }
    gWaitQuitRequested = 0;
    Open();
    return true;
  }

  VornInternet *&handle_;
  bool open_ = false;
};

}  // namespace

std::string VornPinPath(uint32_t event, const char *proName, uint32_t round, uint32_t hole) {
  char text[160];
  std::snprintf(text, sizeof text, "%s%u-%s/%02u%02u.pin", kVornRoot, event,
                EncodeVornName(proName, sizeof gVornGame.proName).c_str(), round, hole);
  return text;
}

std::string VornShotPath(uint32_t event, const char *proName, uint32_t round, uint32_t hole, uint32_t shot) {
  char text[160];
  std::snprintf(text, sizeof text, "%s%u-%s/%02u%02u%04u.dat", kVornRoot, event,
                EncodeVornName(proName, sizeof gVornGame.proName).c_str(), round, hole, shot);
  return text;
}

bool ReadVornShotFile(const uint8_t (&bytes)[kVornShotBytes], RemoteShotRecord &out) {
  static_assert(kVornShotBytes == kRemoteShotRecordSize);
  uint8_t record[kRemoteShotRecordSize];
  std::memcpy(record, bytes, sizeof record);
  // The first word is not the service's: the record reader wants the
  // remote-shot id there.
  record[0] = 0x0F;
  record[1] = 0x07;
  record[2] = record[3] = 0;
  for (size_t at : {RemoteShotRecord::kEyeOffset, RemoteShotRecord::kEyeOffset + 4, RemoteShotRecord::kEyeOffset + 8,
                    RemoteShotRecord::kPowerOffset, RemoteShotRecord::kAccuracyOffset})
    if (!std::isfinite(F32(record + at))) return false;
  if (record[RemoteShotRecord::kClubOffset] > kPutterClub ||
      !IsKnownShotType(U32(record + RemoteShotRecord::kShotTypeOffset)))
    return false;
  return out.Read(record);
}

bool FetchVornPin() {
  GameModeBase *game = gCurrentGame;
  if (!game) return false;
  const CourseSelection &cs = game->courseSelection;
  const std::string path = VornPinPath(gVornGame.eventNumber, gVornGame.proName, cs.currentRound, cs.currentHole);
  VornInternet *handle = VornOpenInternet("NESKPIN");
  gWaitQuitRequested = 0;
  DownloadWait wait(handle);
  uint8_t pin[kVornPinBytes] = {};
  // A pin that is not on the hole's grid is no pin file.
  while (VornGetHttp(handle, path.c_str(), pin, sizeof pin, 1) != kOk || !OnGrid(U32(pin)))
    if (!wait.WaitToRetry()) return false;
  wait.Close();
  VornCloseInternet(handle);
  MoveGamePin(*game, static_cast<int32_t>(U32(pin)));
  return true;
}

// ---- the mode ----------------------------------------------------------------------------------

VornGame::VornGame() {
  ClearOnlineState();
  modeId = kVornModeId;
  eventCourse = 0;
  allowMulligans = 0;
  allowShotOptions = 1;
  modeWord = 1;
  minPlayers = 1;
  fetchHolePin = [](GameModeBase &game) { return game.GetGameMode(0) != kVornModeId || FetchVornPin(); };
  if (playerGroup)
    for (GolfPlayer *p : playerGroup->players)
      if (p) std::memset(static_cast<void *>(&p->record.ballAnim.ball), 0, kBallStateBytes);
}

void VornGame::FetchHoleData() {
  if (gVornDownloadBusy) return;
  gVornDownloadBusy = 1;
  const CourseSelection &cs = courseSelection;
  const std::string path =
      VornShotPath(gVornGame.eventNumber, gVornGame.proName, cs.currentRound, cs.currentHole, gVornGame.shotCounter);
  ++gVornGame.shotCounter;
  VornInternet *handle = VornOpenInternet("NESKSHOT");
  gWaitQuitRequested = 0;
  DownloadWait wait(handle);
  uint8_t bytes[kVornShotBytes] = {};
  RemoteShotRecord shot;
  while (VornGetHttp(handle, path.c_str(), bytes, sizeof bytes, 1) != kOk || !ReadVornShotFile(bytes, shot))
    if (!wait.WaitToRetry()) return;
  VornCloseInternet(handle);
  wait.Close();

  GolfPlayer *player = gCurrentPlayer;
  if (player) {
    GolferRecord &r = player->record;
    r.SetClub(shot.club);
    r.fairwaySetting = shot.fairwaySetting;
    r.greenSetting = shot.greenSetting;
    r.windSetting = shot.windSetting;
    r.lieSetting = shot.lieSetting;
    if (gameView) gameView->windDirection = static_cast<int32_t>(shot.windDirection & 0xFFFF);
    r.SetShotType(shot.shotType);
    gPowerMeter.swingPower = shot.shotPower;
    gPowerMeter.accuracyError = shot.accuracyError;
    r.ballAnim.ball = shot.ball;
    r.ballAnim.ball.CopyContacts(shot.ball);
    player->SyncPositionFromBall();
    if (gShotServices.setMainViewEye) gShotServices.setMainViewEye(shot.eye, shot.heading);
    if (gInternetServices.redrawGameScreen) gInternetServices.redrawGameScreen();
    gReceivedShotView = ShotViewPlace{shot.eye, shot.heading};
    player->PlayShot();
  }
  gVornDownloadBusy = 0;
  PostShotDone();
}

uint16_t VornGame::PresentTurn(bool playComputerShot) {
  if (gCurrentPlayer && (gCurrentPlayer->record.flags & kGolferSelected))
    return INetTournamentGame::PresentTurn(playComputerShot);
  PostGolfMessage(kGolfTurnSync, 0);
  return 0;
}

void VornGame::StartGame() {
  Call(F::kShowCursor);
  Call(F::kKeyboardFilter, 0);
  Call(F::kResumeAnimations);
  if (playerGroup) {
    playerGroup->ResetOrder();
    playerGroup->MakeGamePlayers();
    playerGroup->ResetForNewGame();
  }
  gVornGame.holeCounter = 0;
  gameActive = 1;
  CopyOptionsToPlayers();
  // The service registers the round under the local player's network
  // name, which a game with other machines copies into his record as it
  // sends the golfers; against a recorded player nothing is sent, so it is
  // copied here (an empty name is refused).
  if (playerGroup && localPlayer < static_cast<uint32_t>(kGroupPlayers))
    if (GolfPlayer *local = playerGroup->players[localPlayer]; local && !local->record.netName[0]) {
      std::memset(local->record.netName, 0, sizeof local->record.netName);
      StrCopyBounded(local->record.netName, sizeof local->record.netName, gNetPlayerName);
    }
  // The round starts at the first entry of the hole list; a list that
  // starts outside the course or the stroke table has nothing to play.
  const int first = gVornGame.holeList[0];
  const int round = gVornGame.firstRound;
  if (first < 0 || first >= kHolesPerRound || round < 0 || round > kLastRoundIndex || gVornGame.lastRound < 0) {
    gameAborted = 1;
    PostGolfMessage(kGolfEndGame, 0);
    return;
  }
  courseSelection.firstHole = static_cast<uint16_t>(first);
  courseSelection.currentHole = static_cast<uint16_t>(first);
  courseSelection.currentRound = static_cast<uint16_t>(round);
  PostGolfMessage(kGolfGameStart, 0);
}

void VornGame::HandleGolfMessage(uint32_t id, intptr_t value) {
  const uint16_t seat = courseSelection.currentPlayer;
  const GolfPlayer *onTurn = playerGroup && seat < kGroupPlayers ? playerGroup->players[seat] : nullptr;
  const bool recordedTurn = onTurn && !(onTurn->record.flags & kGolferSelected);
  if (recordedTurn && id == kGolfAfterShotDone) {
    // The recorded player's stroke moves the turn on by itself once played
    // (its 0x712). No machine leads his turn: the after-shot's own message
    // neither moves it on a second time nor waits on such a machine.
    gGolfState = id;
    gViewOffsetsSet = 0;
    return;
  }
  if (recordedTurn && id == kGolfStandingsClosed && IsNetworkGame()) {
    // He opens the next hole: with no machine to lead the standings'
    // barrier, each machine goes on by itself.
    gGolfState = id;
    PostGolfMessage(kGolfResumeAfterStandings, 0);
    return;
  }
  if (gVornGame.noScoring && id == kGolfTurnBegin && gameActive && recordedTurn && gCurrentPlayer) {
    // An unscored round does not wait for the other machines: the recorded
    // player's stroke comes at once.
    FetchHoleData();
    Call(F::kLockInput, 0);
    Call(F::kStartShotClock);
    return;
  }
  INetTournamentGame::HandleGolfMessage(id, value);
}

uint16_t VornGame::StartNextHole(uint32_t *found) {
  uint32_t next = 0;
  const uint16_t error = INetTournamentGame::StartNextHole(&next);
  if (found) *found = next;
  // The standings' own 0x723 / 0x724 move the game to the next hole.
  if (next) gVornGame.shotCounter = 0;
  return error;
}

bool VornGame::GetNextHole(uint16_t *round, uint16_t *hole) {
  *round = courseSelection.currentRound;
  *hole = courseSelection.currentHole;
  const int64_t limit = std::min<int64_t>((int64_t{gVornGame.lastRound} + 1) * kHolesPerRound, kVornMaxHoles);
  if (int64_t{gVornGame.holeCounter} >= limit - 1) {
    gameAborted = 1;
    return false;
  }
  ++gVornGame.holeCounter;
  const int entry = gVornGame.holeList[gVornGame.holeCounter];
  const int64_t nextRound = int64_t{gVornGame.firstRound} + gVornGame.holeCounter / kHolesPerRound;
  if (entry < 0 || entry >= kHolesPerRound || nextRound < 0 || nextRound > kLastRoundIndex) {
    gameAborted = 1;
    return false;
  }
  *hole = static_cast<uint16_t>(entry);
  *round = static_cast<uint16_t>(nextRound);
  return true;
}
