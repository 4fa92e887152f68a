// The online half of the Internet modes (the Internet tournament, its
// match form and the recorded-professionals mode): the object owns the
// game's tournament-tracking client and does all of the game's traffic with
// the service: it registers the round, posts the scorecard after every
// hole, posts the round's state code when it is quit or done, fetches the
// leader board and the group scores the standings show, and uploads the
// shots of an official round.
//
// Each Internet mode has this class as its first base and a game-mode class
// as its second; gCurrentGame is the game part, and gamePart leads back to
// it from here.
//
// Main thread only; every exchange blocks it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/online/services/tourtrak_client.h"

class GameModeBase;

// The standings table: leader-board entries, then group-score entries, 64
// bytes each, as the service sends them.
inline constexpr int32_t kMaxStandingsEntries = 80;
inline constexpr size_t kStandingsTableBytes = kMaxStandingsEntries * kStandingsEntryBytes + 4;
enum StandingsEntryField : size_t {
  kEntryName = 0,  // 36 bytes, NUL-terminated
  kStandingsNameBytes = 36,
  kEntryHighlight = 36,
  kEntryTied = 40,
  kEntryRank = 44,
  kEntryTotal = 48,
  kEntryToPar = 52,
  kEntryHolesPlayed = 56,
  kEntryState = 60,
};

// The scorecard's state word: registered, quit, round done (the match
// form's own for a match).
enum : uint32_t { kRoundRegistered = 1, kRoundQuit = 4, kRoundDone = 8, kMatchRoundDone = 16 };

inline constexpr int32_t kOnlinePlayers = 4;
inline constexpr int32_t kOnlineRounds = 5;

class InterNetPlayer {
 public:
  explicit InterNetPlayer(GameModeBase *game);
  virtual ~InterNetPlayer();
  InterNetPlayer(const InterNetPlayer &) = delete;
  InterNetPlayer &operator=(const InterNetPlayer &) = delete;

  virtual int32_t GetMaxEntries() { return kMaxStandingsEntries; }
  virtual int32_t GetMaxPlayers() { return kOnlinePlayers; }
  virtual int16_t GetEntryCount() { return static_cast<int16_t>(entryCount); }
  // The entry's fields; an index outside the table, or no table, gives 0
  // (null for the pointer).
  virtual int32_t GetEntryRank(int32_t i) { return EntryWord(i, kEntryRank); }
  virtual int32_t GetEntryTotal(int32_t i) { return EntryWord(i, kEntryTotal); }
  virtual int32_t GetEntryToPar(int32_t i) { return EntryWord(i, kEntryToPar); }
  virtual int32_t GetEntryHolesPlayed(int32_t i) { return EntryWord(i, kEntryHolesPlayed); }
  virtual int32_t GetEntryState(int32_t i) { return EntryWord(i, kEntryState); }
  virtual uint8_t *GetEntryPtr(int32_t i);
  virtual int32_t GetEntryTied(int32_t i) { return EntryWord(i, kEntryTied); }
  virtual int32_t GetEntryHighlight(int32_t i) { return EntryWord(i, kEntryHighlight); }
  // The local player's scorecard posted (first 1: all zeros); 1 when it
  // got through. A failure is shown while the game is active.
  virtual int32_t SendHoleScores(int32_t first);
  // The leader board, then the group scores, copied into the table; 0
  // when the leader board could not be fetched (the table is kept).
  virtual int32_t FetchStandings();
  // The state word stored in the scorecard record and posted; it rides on
  // every later post.
  virtual int32_t SendRoundState(uint32_t code);
  virtual void SetOfficialRound(uint32_t value) { officialRound = value; }
  virtual uint32_t IsOfficialRound() { return officialRound; }
  // The current player's last shot posted to the shot service in an
  // official round of tournament 2 or above; 1 when nothing had to go or it
  // went, 0 on failure.
  virtual int32_t UploadLastShot();
  virtual uint32_t GetTournamentNumber() { return tournamentNumber; }
  virtual void SetTournamentNumber(uint32_t value) { tournamentNumber = value; }
  virtual uint32_t GetPriorRounds() { return priorRounds; }
  virtual void SetPriorRounds(uint32_t value) { priorRounds = value; }
  // The stroke word of the round's first hole (where the login keeps a
  // finished round's total).
  virtual int32_t GetRoundTotal(int32_t player, int32_t round);
  virtual void SetScoreGridValue(int32_t player, int32_t round, uint32_t value);
  // The round's total less the par total, 0 without a total.
  virtual int32_t GetRoundToPar(int32_t player, int32_t round);
  // Over the rounds already played.
  virtual int32_t GetPriorToPar(int32_t player);
  virtual int32_t GetParTotal() { return parTotal; }
  virtual void SetParTotal(int32_t value) { parTotal = value; }
  virtual TourTrakClient *GetClient() { return serviceClient; }
  virtual void SetClient(TourTrakClient *client) { serviceClient = client; }

  // Registers the round (called once from the mode's PrepareGame).
  void StartOnlineRound();
  // The round was registered: the scorecard posts go to the service.
  bool IsRegistered() const { return registered_; }
  // The service refuses this round's scorecard by design (an unscored
  // round): it is then played unregistered instead of ended.
  virtual bool ScoringRefusedByDesign() { return false; }

  // ---- fields ----
  uint8_t *entryTable = nullptr;  // kStandingsTableBytes; null until registered
  int32_t entryCount = 0;
  TourTrakClient *serviceClient = nullptr;  // owned
  uint32_t officialRound = 0;
  uint32_t tournamentNumber = 0;
  uint32_t priorRounds = 0;
  uint32_t scoreGrid[kOnlinePlayers][kOnlineRounds] = {};
  int32_t parTotal = 0;
  GameModeBase *gamePart = nullptr;

 protected:
  // Reports a failed post (the reply text, or the time-out text when no
  // status came) while the game is active.
  void ReportPostFailure(int32_t status, const char *reply);
  // The card of the current round posted: strokes, and putts unless null;
  // 1 when it got through, a failure reported.
  int32_t PostScorecard(const uint32_t strokes[18], const uint32_t *putts);
  // Every field back to its constructed state, the table and client freed.
  void ClearOnlineState();

 private:
  int32_t EntryWord(int32_t i, size_t at);
  bool registered_ = false;
};

// The Internet-mode part most recently made; nothing resets it. Read it
// only while the current game is an Internet mode (IsInternetGame).
extern InterNetPlayer *gInterNetPlayer;
// The leader-board entries of the last fetch.
extern int32_t gLeaderBoardCount;
// The one-button message box of the Internet modes.
void ShowOnlineMessage(const char *text);
// The current game is one of the Internet modes (its family answer is 6).
bool IsInternetGame();
// The Internet part of the current game, or null.
InterNetPlayer *CurrentInternetPlayer();
