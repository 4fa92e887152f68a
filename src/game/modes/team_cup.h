// The Kelmar Cup (mode 15): two teams of twelve golfers meet in 32 matches
// over five stages (0-4 foursomes, 5-9 four-ball, 10-14 foursomes, 15-19
// four-ball, 20-31 singles). The person plays the matches marked for his
// team; every other match is simulated a hole at a time alongside his. A
// cup level after match 31 goes to a sudden-death singles match.
//
// One object lives for the whole cup; each match is a game run of its own,
// which the team-cup screens start (SetupPlayersForMatch) and get back at
// its end (0x715). While a match runs the object answers GetGameMode with
// the stage's format (8, 9 or 10) and plays each operation in that form;
// between matches it answers 15.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/modes/four_ball.h"

inline constexpr int kCupTeams = 2;
inline constexpr int kCupRosterSize = 12;
inline constexpr int kCupMatches = 32;
inline constexpr size_t kCupNameBytes = 64;
inline constexpr uint32_t kCupTeamBytes = 1556;
inline constexpr uint32_t kCupFieldBytes = 10 + 2 * kCupTeamBytes;  // 3,122
inline constexpr uint32_t kCupSaveBytes = kCupFieldBytes + kMatchSaveBytes + kShooterSaveBytes;  // 3,252

// Formats, as the mode ids the matches answer.
inline constexpr uint16_t kCupSingles = 8;
inline constexpr uint16_t kCupFoursomes = 9;
inline constexpr uint16_t kCupFourBall = 10;

struct CupRosterEntry {
  char name[kCupNameBytes] = {};  // a built-in golfer or a profile's name
  uint16_t words[3] = {};         // 0, unused
};

struct CupMatch {
  uint32_t reserved = 0;
  int32_t result = 0;        // holes up from this team's side; the other team holds the negation
  uint16_t holesPlayed = 0;
  uint16_t golfer0 = 0;      // roster indices of the team's golfers
  uint16_t golfer1 = 0;
  uint16_t reserved2 = 0;
  uint32_t kind = 0;         // 0 the person plays (for his team), 1 simulated
};

struct CupTeam {
  char name[kCupNameBytes] = {};
  uint16_t matchesWon = 0;
  uint16_t matchesLost = 0;
  uint16_t matchesHalved = 0;
  uint16_t teamReserved = 0;
  uint32_t teamNumber = 0;
  CupRosterEntry roster[kCupRosterSize];
  CupMatch matches[kCupMatches];
};

class KelmarCupMatch : public FoursomesGame {
 public:
  KelmarCupMatch();

  void ShowStandings() override;
  void OnHoleEnd() override;
  void OnRoundEnd() override;
  void AdvanceTurn() override;
  uint16_t StartNextHole(uint32_t *found) override;
  bool GetNextHole(uint16_t *round, uint16_t *hole) override;
  bool IsHoleComplete(uint16_t *winner, uint32_t *halved, uint32_t apply) override;
  bool ChooseNextPlayer(uint16_t *out) override;
  uint16_t ResumeGame() override;
  void FinishRound() override;
  void PrepareGame() override;
  uint16_t GetGameMode(uint32_t kind) override;
  void ResetRound() override;
  uint32_t GetSaveDataSize() override { return kBaseSaveDataSize + kCupSaveBytes; }
  uint16_t SaveGame(JW_FileHandle file) override;
  uint16_t LoadGame(JW_FileHandle file) override;
  void UpdateMatchStatus() override;

  // ---- the accessors the team-cup screens use (team 0-1, member 0-11,
  // match 0-31; debug builds check the ranges) ----
  const char *GetTeamName(uint16_t team);
  void SetTeamName(uint16_t team, const char *text);  // at most 63 characters kept
  uint16_t GetTeamMatchesWon(uint16_t team);
  uint16_t GetTeamMatchesHalved(uint16_t team);
  void SetTeamMatchesWon(uint16_t team, uint16_t value);
  void SetTeamMatchesLost(uint16_t team, uint16_t value);
  void SetTeamMatchesHalved(uint16_t team, uint16_t value);
  void SetTeamReserved(uint16_t team, uint16_t value);
  void SetTeamNumber(uint16_t team, uint32_t value);
  void SetRosterName(uint16_t team, uint16_t member, const char *text);  // at most 63 characters kept
  const CupRosterEntry *GetRosterEntry(uint16_t team, uint16_t member);
  int32_t GetMatchResult(uint16_t team, uint16_t match);
  void SetMatchResult(uint16_t team, uint16_t match, int32_t value);
  uint16_t GetMatchHolesPlayed(uint16_t team, uint16_t match);
  void SetMatchHolesPlayed(uint16_t team, uint16_t match, uint16_t value);
  // which: 0 or 1; any other value reads 0 and writes nothing.
  uint16_t GetMatchGolfer(uint16_t team, uint16_t match, uint16_t which);
  void SetMatchGolfer(uint16_t team, uint16_t match, uint16_t which, uint16_t member);
  uint32_t GetMatchKind(uint16_t team, uint16_t match);
  void SetMatchKind(uint16_t team, uint16_t match, uint32_t kind);

  // A fresh cup: the teams, their rosters and the 32 pairings.
  void SetupTeams();
  // 1 when the leader cannot be caught in the holes left, or every hole is played.
  uint32_t IsMatchDecided(uint16_t team, uint16_t match);
  // 1 when the seat's golfer is on the team's roster.
  uint32_t IsSeatGolferOnTeam(uint16_t team, int32_t seat);
  // Seats the golfers of the next match the person plays.
  void SetupPlayersForMatch();
  // One simulated hole of every open match up to `last`.
  void SimulateMatches(int32_t last);
  // New course conditions for the match.
  void RandomizeWeather();
  // The winner screen for the team with more matches won.
  void DeclareCupWinner();

  // ---- fields, in this order ----
  uint32_t matchActive = 0;
  uint16_t matchFormat = kCupFoursomes;
  uint16_t currentMatch = 0;
  uint16_t userTeam = 0;
  CupTeam teams[kCupTeams];

  // The cup data, then the match's and the shooters, read or written by
  // stream mode; a read refuses values no writer produces and then changes
  // nothing.
  uint16_t StreamModeData(int op, void *target);

 private:
  // The board of the format (each closes with 0x715 at the match's end,
  // else 0x723).
  void ShowCupBoard();
  CupMatch &MatchOf(uint16_t team, uint16_t match);
};

// The cup boards and the winner screen of the in-game interface. Stand-ins:
// a board closes at once the way it closes; no winner screen.
struct CupBoards {
  void (*showScoreBoard)() = nullptr;     // singles
  void (*showStandings)() = nullptr;      // four-ball, and foursomes through ShowKelmarCupStandingsFor
  void (*showWinner)(int32_t team) = nullptr;
};
extern CupBoards gCupBoards;
void ShowKelmarCupScoreBoard();
void ShowKelmarCupStandings();
void ShowKelmarCupStandingsFor();
void ShowKelmarCupWinner(int32_t team);

// The random numbers the cup draws (simulated holes, weather, the
// sudden-death hole): Rand15; tests put their own in.
extern int32_t (*gCupRandom)();

// The built-in rosters: built-in golfer numbers (7 and up) whose names
// fill the teams; the second team's list by interface language (default,
// French, German).
extern const uint8_t kCupRosterGolfers[4][kCupRosterSize];
