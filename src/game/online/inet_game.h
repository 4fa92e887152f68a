// What the Internet tournament and the Internet match play alike: the
// online half (InterNetPlayer) first and the game's rules (stroke play or
// match play) second, the round registered in the rules' preparation, the
// scorecard posted when a player finishes a hole (asked again on the last
// hole until it gets through), every stroke of an official round uploaded,
// the standings' 0x723 / 0x724 chain moving the game from hole to hole,
// the round's state codes posted on a quit and at the round's end, and the
// checkpoint cleared with the finished round.
//
// Main thread only; the service's exchanges block it.
#pragma once

#include <cstdint>

#include "game/online/internet_player.h"

class GameModeBase;
class MatchPlayGame;
class StrokeGame;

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
  void (*fadeOutAllSounds)(int32_t ticks) = nullptr;
};
extern InternetServices gInternetServices;

inline constexpr uint16_t kInternetFamily = 6;
inline constexpr uint16_t kInternetTournamentId = 16;
inline constexpr uint16_t kInternetMatchId = 17;
inline constexpr uint16_t kVornModeId = 7;

// The standings of a round (kind 2), which close by posting 0x723, or
// 0x715 once the game is over; without the dialog they close at once that
// way.
void ShowOnlineRoundStandings(const GameModeBase &game);
// A standings dialog that is not there closes at once as it would.
void CloseStandingsAtOnce(const GameModeBase &game, const char *service);

// Rules is StrokeGame or MatchPlayGame; the two are made in inet_game.cpp.
template <typename Rules>
class InternetGame : public InterNetPlayer, public Rules {
 public:
  // allowMulligans 0, allowShotOptions 1, modeWord 1 (the opening
  // standings are still to come), eventCourse 0.
  InternetGame();

  // Standings (or the score screen), the closing message, then 0x715.
  void OnRoundEnd() override;
  // 0x724: after a hole's standings the next hole; after the opening
  // standings the first turn.
  void ResumeAfterStandings() override;
  // The quit (0x70E) and the round's end (0x714) post their state codes
  // first.
  void HandleGolfMessage(uint32_t id, intptr_t value) override;
  // The base's, leaving the round's sounds alone.
  void AdvanceTurn() override;
  // The hole indices move on after the hole's end (OnHoleEnd); the
  // standings' 0x723 / 0x724 chain, not this, posts 0x713.
  uint16_t StartNextHole(uint32_t *found) override;
  // The scorecard when the player on turn has finished the hole (asked
  // again on the last hole), the upload of an official round, then the
  // rules' statistics. Stroke play counts the local player's strokes only;
  // match play counts every player's and decides the hole first.
  uint16_t RecordShotStatistics() override;
  // The checkpoint cleared, then the rules' end of the round.
  void FinishRound() override;
  // The official flag from the network set-up, the three-click swing of an
  // official round around the rules' own preparation, the registration.
  void PrepareGame() override;
  // 0: modeId; 1: the Internet family, 6; 2: 16 (stroke play) or 17 (match
  // play).
  uint16_t GetGameMode(uint32_t kind) override;

 private:
  // The last hole's post, asked again until it gets through or the player
  // gives up.
  void RetryLastHolePost();
};
