// The Internet tournament (mode ids 6 and 16, the same object for both):
// stroke play whose round is registered with, scored by and ranked on the
// online tournament-tracking service. Standings from the service are shown
// before the first hole and after every hole; the local player's scorecard
// goes up when he finishes a hole (on the last hole it is retried until it
// gets through or he gives up); an official round is played with the
// three-click swing and uploads every stroke of the local player.
//
// Main thread only; the service's exchanges block it.
#pragma once

#include <cstdint>

#include "game/internet_player.h"
#include "game/stroke_game.h"

// What the Internet modes ask of the interface beyond the message box of
// the modes and the standings of the tournament: a message box with a
// headline that may close itself, the input drained, a blocking wait, and
// (the recorded-professionals mode) the download's wait screen and the
// game screen redrawn. The program installs them; each null entry has a
// stand-in that says what it does.
struct InternetServices {
  // The pressed button (0 the first); with a time-out the box closes by
  // itself with answer 0. Stand-in: the mode message box without headline
  // or time-out, else 1.
  int32_t (*showMessage)(const char *text, const char *headline, int32_t buttonSet, uint32_t timeoutMs) = nullptr;
  void (*waitForClick)() = nullptr;  // stand-in: nothing
  void (*waitMs)(uint32_t ms) = nullptr;  // stand-in: the platform's sleep
  // The wait screen over a failed download, whose cancel sets
  // gWaitQuitRequested. Stand-in: no screen, and the player is asked at
  // once whether to end the tournament.
  void (*openWaitScreen)() = nullptr;
  void (*closeWaitScreen)() = nullptr;
  // RefreshGameScreen(0, 0, 0, 0), EnterGameScreen and the screen
  // presented, before a recorded stroke is played.
  void (*redrawGameScreen)() = nullptr;
  // Every sound faded out over the time (ending a tournament).
  void (*fadeOutAllSounds)(uint32_t ms) = nullptr;
};
extern InternetServices gInternetServices;

inline constexpr uint16_t kInternetFamily = 6;
inline constexpr uint16_t kInternetTournamentId = 16;
inline constexpr uint16_t kVornModeId = 7;

// The steps the Internet modes share (the match reuses the tournament's).
// The round's end: standings (or the score screen), the closing message,
// then 0x715.
void EndOnlineRound(InterNetPlayer &online, GameModeBase &game);
// 0x724: after a hole's standings the next hole; after the opening
// standings the first turn.
void ResumeOnlineAfterStandings(GameModeBase &game);
// The hole indices move on after the hole's end (OnHoleEnd).
uint16_t StartNextOnlineHole(GameModeBase &game, uint32_t *found);
// The last hole's post, asked again until it gets through or the player
// gives up.
void RetryLastHolePostOf(InterNetPlayer &online);
// The official flag from the network set-up, the three-click swing of an
// official round around the mode's own preparation, the registration.
void PrepareOnlineGame(InterNetPlayer &online, GameModeBase &game, void (*prepareBase)(GameModeBase &));

class INetTournamentGame : public InterNetPlayer, public StrokeGame {
 public:
  INetTournamentGame();

  // Before the first hole of the first round: the event standings, or
  // after a fetch that brought nothing, a 10-s pause and 0x723.
  void ShowStandings() override;
  void OnHoleEnd() override;
  void OnRoundEnd() override;
  // 0x724: after a hole's standings the next hole; after the opening
  // standings the first turn.
  void ResumeAfterStandings() override;
  // The quit (0x70E) and the round's end (0x714) post their state codes
  // first.
  void HandleGolfMessage(uint32_t id, intptr_t value) override;
  void AdvanceTurn() override;
  // The hole indices move on; the standings' 0x723 / 0x724 chain, not
  // this, posts 0x713.
  uint16_t StartNextHole(uint32_t *found) override;
  // The local player's stroke only: the scorecard when he has finished the
  // hole (retried on the last hole), the upload of an official round, then
  // the statistics.
  uint16_t RecordShotStatistics() override;
  void FinishRound() override;
  void PrepareGame() override;
  // 0: modeId (0 as made, so a test by id alone sees stroke play); 1: the
  // Internet family, 6; 2: 16.
  uint16_t GetGameMode(uint32_t kind) override;
  void SetNetworkGame(uint32_t value) override;

 protected:
  // The last hole's post, asked again until it gets through or the player
  // gives up.
  void RetryLastHolePost();
};
