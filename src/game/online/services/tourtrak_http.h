// The tracking client over HTTP: the tournament-tracking service's requests
// (each an enciphered POST of a fixed record to "/isapi/tourtrak.dll?<cmd>"
// on the tracking host), the shot service's post and the statistics lines
// (a bare POST to the account manager's host whose path is the line).
// Records are built field by field, little-endian, at the sizes the
// services read; replies are taken only at the exact sizes they must have.
//
// Main thread only; every request blocks it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/online/services/tourtrak_client.h"

inline constexpr int32_t kStatusInitFirst = 390;  // the service lacks a lower level

// The 84-byte scorecard record every post sends whole.
struct TourTrakCard {
  static constexpr size_t kNameAt = 0, kNameBytes = 32, kAccountAt = 32, kGroupAt = 36, kValueAt = 40,
                          kFirstHolesAt = 44, kSecondHolesAt = 62, kStateAt = 80, kBytes = 84;
  uint8_t bytes[kBytes];
};
static_assert(sizeof(TourTrakCard) == 84 && TourTrakCard::kStateAt + 4 == TourTrakCard::kBytes);

// The 108-byte course check ("CheckCourseGUID", "InitTournament").
struct CourseCheckRecord {
  static constexpr size_t kNameAt = 0, kTournamentAt = 32, kTournamentValueAt = 36, kRoundAt = 40, kLevelAt = 44,
                          kGuidAt = 48, kGroupAt = 64, kGameNameAt = 68, kModeAt = 100, kChecksumAt = 104,
                          kBytes = 108;
  uint8_t bytes[kBytes];
};
static_assert(sizeof(CourseCheckRecord) == 108 && CourseCheckRecord::kChecksumAt + 4 == CourseCheckRecord::kBytes);

// The 834-byte course record ("InitCourse").
struct CourseInitRecord {
  static constexpr size_t kNameAt = 0, kCourseAt = 32, kCourseBytes = 256, kGuidAt = 288, kAuthorAt = 304,
                          kAuthorBytes = 512, kParsAt = 816, kBytes = 834;
  uint8_t bytes[kBytes];
};
static_assert(sizeof(CourseInitRecord) == 834 && CourseInitRecord::kParsAt + 18 == CourseInitRecord::kBytes);

// The 44-byte board request ("MatchLeaderBoard", "LeaderBoard", "GroupScores").
struct BoardRequestRecord {
  static constexpr size_t kNameAt = 0, kAccountAt = 32, kGroupAt = 36, kValueAt = 40, kBytes = 44;
  uint8_t bytes[kBytes];
};
static_assert(sizeof(BoardRequestRecord) == 44);

// The 2,248-byte body of a shot post (sent as it is, not enciphered).
struct ShotPostRecord {
  static constexpr size_t kTwoAt = 4, kTournamentAt = 8, kTournamentValueAt = 12, kValueAt = 20, kLevelAt = 24,
                          kGroupAt = 28, kAccountAt = 32, kNetIdAt = 36, kHoleAt = 44, kGuidAt = 80,
                          kGameNameAt = 96, kAccountNameAt = 128, kAccountNameBytes = 48, kTextAt = 176,
                          kTextBytes = 16, kKindAt = 192, kLengthAt = 196, kDataAt = 200, kDataBytes = 2048,
                          kBytes = 2248;
  uint8_t bytes[kBytes];
};
static_assert(sizeof(ShotPostRecord) == 2248 && ShotPostRecord::kDataAt + ShotPostRecord::kDataBytes == 2248);

inline constexpr size_t kLeaderBoardEntries = 80, kGroupScoresEntries = 4, kMatchBoardEntries = 110;
inline constexpr size_t kLeaderBoardReplyBytes = 4 + kLeaderBoardEntries * kStandingsEntryBytes;
inline constexpr size_t kGroupScoresReplyBytes = 4 + kGroupScoresEntries * kStandingsEntryBytes;
static_assert(kLeaderBoardReplyBytes == 5124 && kGroupScoresReplyBytes == 260 &&
              4 + kMatchBoardEntries * kStandingsEntryBytes == kMatchBoardBytes && kMatchBoardBytes == 7044);

class HttpTourTrakClient : public TourTrakClient {
 public:
  HttpTourTrakClient();
  ~HttpTourTrakClient() override;

  int32_t Open() override;
  int32_t InitScorecard(const char *playerName, const char *courseName, const uint32_t pars[18], uint32_t round,
                        char *reply, size_t replySize) override;
  void ClearHoleScores() override;
  void AddHoleScores(const uint32_t values[18], uint32_t round, int32_t putts) override;
  int32_t UpdateScorecard(char *reply, size_t replySize, int32_t *status) override;
  int32_t SendScorecard(uint32_t state) override;
  int32_t GetLeaderBoard() override;
  int32_t LeaderBoardCount() override;
  void GetLeaderBoardEntry(int32_t i, uint8_t out[kStandingsEntryBytes]) override;
  int32_t GetGroupScores() override;
  int32_t GroupScoresCount() override;
  void GetGroupScoresEntry(int32_t i, uint8_t out[kStandingsEntryBytes]) override;
  int32_t GetMatchLeaderBoard(uint8_t *out) override;
  int32_t PostPlayerShot(const uint8_t *record, uint32_t size, int32_t kind, int32_t hole,
                         const char *fileName) override;

  // One enciphered request to the tracking service: the HTTP status, 500
  // when none was made (a payload over 2,560 bytes is not sent). The reply
  // is read only when it states a length that fits replySize.
  int32_t TourTrakRequest(const char *command, const void *payload, size_t length, void *reply, size_t replySize,
                          size_t *replyLength);
  // "InitTournament" with the course check; 390 brings "InitCourse" and,
  // on its 200, "InitTournament" again. The last status.
  int32_t InitTournament(const char *courseName, const uint32_t pars[18]);
  // "InitCourse" with the course record.
  int32_t InitCourse(const char *courseName, const uint32_t pars[18]);
  // One statistics line as the path of a bodiless POST to the account
  // manager's host; 1 when it answered 200.
  int32_t PostStatsLine(const char *line);

  const TourTrakCard &Card() const { return card_; }
  void SetCard(const uint8_t in[TourTrakCard::kBytes]);

 private:
  void FillCourseCheck(CourseCheckRecord &r) const;
  void FillCourseRecord(CourseInitRecord &r) const;
  void FillBoardRequest(BoardRequestRecord &r) const;
  int32_t PostCard(int32_t *status);

  bool open_ = false;
  TourTrakCard card_{};
  char playerName_[TourTrakCard::kNameBytes + 1] = {};
  std::string courseName_;
  uint32_t pars_[18] = {};
  int32_t boardCount_ = 0;
  std::array<uint8_t, kLeaderBoardEntries * kStandingsEntryBytes> board_{};
  int32_t groupCount_ = 0;
  std::array<uint8_t, kGroupScoresEntries * kStandingsEntryBytes> groups_{};
};

// A statistics line made a request path: "/" and the line, every byte
// outside letters, digits and ":;=_-." as "%XX".
std::string StatsLinePath(const char *line);

// What the program installs: the maker of clients, the statistics lines'
// client and the checkpoint's reading and writing of the current client's
// scorecard record.
TourTrakClient *MakeHttpTourTrakClient();
bool OpenStatsLineClient();
bool PostStatsLineNow(const char *line);
void CloseStatsLineClient();
void GetCurrentClientCard(uint8_t out[TourTrakCard::kBytes]);
void SetCurrentClientCard(const uint8_t in[TourTrakCard::kBytes]);
