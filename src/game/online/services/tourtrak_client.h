// The tournament-tracking service as the Internet modes use it: a client
// whose every request is a blocking HTTP exchange with the service. It keeps
// an 84-byte scorecard record (per-hole stroke and putt bytes, the round,
// the state word) that the registration fills and every post sends whole.
// The network layer supplies the client through gTourTrakClientMaker; a
// game that finds none cannot register its round and plays unregistered.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr size_t kStandingsEntryBytes = 64;
inline constexpr size_t kServiceReplyBytes = 512;
inline constexpr size_t kMatchBoardBytes = 7044;
inline constexpr int32_t kStatusOk = 200;
inline constexpr int32_t kStatusRefused = 401;
inline constexpr int32_t kStatusFailed = 500;

class TourTrakClient {
 public:
  virtual ~TourTrakClient() = default;

  // Opens the Internet handle; nonzero on success.
  virtual int32_t Open() = 0;
  // Registers the player's scorecard for the round (the checkpoint named
  // first) and answers the HTTP status; 401 is a refusal whose text is in
  // the reply.
  virtual int32_t InitScorecard(const char *playerName, const char *courseName, const uint32_t pars[18],
                                uint32_t round, char *reply, size_t replySize) = 0;
  // Zeroes the per-hole stroke and putt bytes of the scorecard record.
  virtual void ClearHoleScores() = 0;
  // Adds the low byte of each value into the putt bytes (putts 1) or the
  // stroke bytes (putts 0) and stores the round.
  virtual void AddHoleScores(const uint32_t values[18], uint32_t round, int32_t putts) = 0;
  // Posts the record; nonzero on success. status: the HTTP status, 0 when
  // no answer came.
  virtual int32_t UpdateScorecard(char *reply, size_t replySize, int32_t *status) = 0;
  // Stores the state word of the record, then posts it.
  virtual int32_t SendScorecard(uint32_t state) = 0;
  // The leader board (nonzero on success), its entries, and the same for
  // the group's scores. Counts are the service's and are not trusted.
  virtual int32_t GetLeaderBoard() = 0;
  virtual int32_t LeaderBoardCount() = 0;
  virtual void GetLeaderBoardEntry(int32_t i, uint8_t out[kStandingsEntryBytes]) = 0;
  virtual int32_t GetGroupScores() = 0;
  virtual int32_t GroupScoresCount() = 0;
  virtual void GetGroupScoresEntry(int32_t i, uint8_t out[kStandingsEntryBytes]) = 0;
  // The match leader board into a 7,044-byte buffer; nonzero on success.
  virtual int32_t GetMatchLeaderBoard(uint8_t *out) = 0;
  // Posts a shot record to the shot service; nonzero on HTTP status 200.
  virtual int32_t PostPlayerShot(const uint8_t *record, uint32_t size, int32_t kind, int32_t hole,
                                 const char *fileName) = 0;
};

// Makes a client (null: none can be made). Null: no network layer.
extern TourTrakClient *(*gTourTrakClientMaker)();

// The shot service's post of one shot record (kind 1, hole 1-18).
int32_t PostPlayerShot(TourTrakClient *client, const uint8_t *record, uint32_t size, int32_t kind, int32_t hole,
                       const char *fileName);

// What the online login and the network game set-up leave for the game:
// the tournament's number, the rounds of it already played and their
// totals, and the set-up's flags word (bit 0: an official round).
extern uint32_t gTournamentNumber;
extern uint32_t gPriorRoundCount;
extern uint32_t gPriorRoundTotals[5];
extern uint32_t gNetGameFlags;
inline constexpr uint32_t kNetGameOfficial = 1;
