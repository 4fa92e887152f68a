/*
 * Talks to the tracking service on behalf of one player and keeps the scorecard that the posts
 * carry. InitScorecard fills the card and remembers the name, course and pars; AddHoleScores,
 * UpdateScorecard and the board requests then work from that state. Scorecard and board commands
 * go through TourTrakRequest, while shots and statistics lines go straight to ServiceHttp on their
 * own hosts. When the service answers kStatusInitFirst, the client registers what is missing,
 * tournament and then course, and repeats the refused command once. The free functions at the end
 * manage a separate statistics client and exchange the current player's card.
 */
#include "game/online/services/tourtrak_http.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "course/course_load.h"
#include "game/flow/course_selection.h"
#include "game/flow/current_game.h"
#include "game/flow/game_comm.h"
#include "game/online/services/account_service.h"
#include "game/online/internet_player.h"
#include "game/online/net_records.h"
#include "game/online/services/service_hosts.h"
#include "game/online/services/service_http.h"
#include "game/online/vorn_game.h"
#include "game/records/checkpoint.h"

namespace {

constexpr const char *kAgent = "QRLZEL";
constexpr const char *kShotPath = "/isapi/shotserv.dll?ReceivePlayerShot";
constexpr uint16_t kVornMode = 7;

// Writes the low byte first whatever the machine's own byte order: 0x01020304 is stored as 04 03
// 02 01. Get32 reverses it.
void Put32(uint8_t *at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
  at[2] = static_cast<uint8_t>(v >> 16);
  at[3] = static_cast<uint8_t>(v >> 24);
}
uint32_t Get32(const uint8_t *at) {
  return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}
uint16_t Get16(const uint8_t *at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

// A text into a field: at most the field less one byte, the rest zero.
void PutText(uint8_t *at, size_t field, const char *text) {
  // Clearing the whole field first gives the text its end and leaves no old bytes behind a shorter
  // one. A null text leaves the field all zero.
  std::memset(at, 0, field);
  if (!text) return;
  std::memcpy(at, text, strnlen(text, field - 1));
}

uint32_t AccountId() { return gNetPlayerRecord.GameId(); }
uint32_t GroupWord() { return gNetGameRecord.GroupId(); }
uint16_t LevelIndex() { return Get16(gNetPlayerRecord.bytes + SessionRecord::kLevelAt); }

// A VORN round the screens marked as unscored posts nothing.
bool UnpostedVornRound() {
  // Without a current game this is false, so the posts that ask it go ahead.
  return gCurrentGame && gCurrentGame->GetGameMode(0) == kVornMode && gVornGame.noScoring != 0;
}

}  // namespace

HttpTourTrakClient::HttpTourTrakClient() = default;
HttpTourTrakClient::~HttpTourTrakClient() = default;

int32_t HttpTourTrakClient::Open() {
  // No connection is made here; Open only notes the call and reports success.
  open_ = true;
  return 1;
}

void HttpTourTrakClient::SetCard(const uint8_t in[TourTrakCard::kBytes]) {
  std::memcpy(card_.bytes, in, TourTrakCard::kBytes);
  // playerName_ is later used as text, so the name must end inside its field even when the given
  // card fills it. The copy below keeps playerName_ and the card's name equal, as InitScorecard
  // does.
  card_.bytes[TourTrakCard::kNameAt + TourTrakCard::kNameBytes - 1] = 0;
  std::memcpy(playerName_, card_.bytes + TourTrakCard::kNameAt, TourTrakCard::kNameBytes);
}

int32_t HttpTourTrakClient::TourTrakRequest(const char *command, const void *payload, size_t length, void *reply,
                                            size_t replySize, size_t *replyLength) {
  // Cleared before any return, so a caller that compares the count with an expected size never
  // sees an old one.
  if (replyLength) *replyLength = 0;
  if (!command) return kHttpFailed;
  EncipheredPost post;
  post.host = gTourTrakServiceHost;
  // Only the client's own command words come here.
  post.path = std::string("/isapi/tourtrak.dll?") + command;
  post.agent = kAgent;
  post.userField = "user";
  post.dataField = "data";
  // The name sent with each command is the one last set by InitScorecard or SetCard, so one of
  // them has to come first for the service to be told a player.
  post.user = playerName_;
  post.userMax = TourTrakCard::kNameBytes;
  return PostEnciphered(post, payload, length, static_cast<char *>(reply), replySize, replyLength);
}

void HttpTourTrakClient::FillCourseCheck(CourseCheckRecord &r) const {
  std::memset(r.bytes, 0, sizeof r.bytes);
  PutText(r.bytes + CourseCheckRecord::kNameAt, TourTrakCard::kNameBytes, playerName_);
  Put32(r.bytes + CourseCheckRecord::kTournamentAt, gTournamentId);
  Put32(r.bytes + CourseCheckRecord::kTournamentValueAt, gTournamentNumber);
  // The round number counts from 1 and includes rounds recorded before this game: currentRound 1
  // with a rounds byte of 2 gives 1 + 2 + 1 = 4. The byte is read as signed, so 0xFF counts as -1.
  // Without a current game, currentRound counts as 0.
  const int32_t round = (gCurrentGame ? gCurrentGame->courseSelection.currentRound : 0) +
                        static_cast<int8_t>(gNetGameRecord.bytes[SessionRecord::kRoundsAt]) + 1;
  Put32(r.bytes + CourseCheckRecord::kRoundAt, static_cast<uint32_t>(round));
  Put32(r.bytes + CourseCheckRecord::kLevelAt, LevelIndex());
  std::memcpy(r.bytes + CourseCheckRecord::kGuidAt, gNetGameRecord.bytes + SessionRecord::kCourseKeyAt,
              SessionRecord::kCourseKeyBytes);
  Put32(r.bytes + CourseCheckRecord::kGroupAt, GroupWord());
  std::memcpy(r.bytes + CourseCheckRecord::kGameNameAt, gNetGameRecord.bytes + SessionRecord::kNameAt,
              SessionRecord::kNameBytes);
  Put32(r.bytes + CourseCheckRecord::kModeAt, gNetGameRecord.GameType());
  uint32_t checksum = 0;
  // Zero is sent when there is no current game or the checksum cannot be computed; the test for
  // the game comes first because the call reads its course index.
  if (!gCurrentGame || ComputeHoleChecksum(gCurrentGame->courseSelection.courseIndex, &checksum) != 0) checksum = 0;
  Put32(r.bytes + CourseCheckRecord::kChecksumAt, checksum);
}

void HttpTourTrakClient::FillCourseRecord(CourseInitRecord &r) const {
  std::memset(r.bytes, 0, sizeof r.bytes);
  PutText(r.bytes + CourseInitRecord::kNameAt, TourTrakCard::kNameBytes, playerName_);
  PutText(r.bytes + CourseInitRecord::kCourseAt, CourseInitRecord::kCourseBytes, courseName_.c_str());
  std::memcpy(r.bytes + CourseInitRecord::kGuidAt, gNetGameRecord.bytes + SessionRecord::kCourseKeyAt,
              SessionRecord::kCourseKeyBytes);
  // The author's text ends inside its field whatever the record held.
  std::memcpy(r.bytes + CourseInitRecord::kAuthorAt, gNetGameRecord.bytes + SessionRecord::kAuthorAt,
              CourseInitRecord::kAuthorBytes - 1);
  // Each par is narrowed to one byte; the pars are those last kept by InitScorecard or InitCourse.
  for (size_t h = 0; h < 18; ++h) r.bytes[CourseInitRecord::kParsAt + h] = static_cast<uint8_t>(pars_[h]);
}

void HttpTourTrakClient::FillBoardRequest(BoardRequestRecord &r) const {
  std::memset(r.bytes, 0, sizeof r.bytes);
  PutText(r.bytes + BoardRequestRecord::kNameAt, TourTrakCard::kNameBytes, playerName_);
  // Account, group and round value come from the card, not from the live network records, so a
  // card put in by SetCard decides whose boards are asked for.
  Put32(r.bytes + BoardRequestRecord::kAccountAt, Get32(card_.bytes + TourTrakCard::kAccountAt));
  Put32(r.bytes + BoardRequestRecord::kGroupAt, Get32(card_.bytes + TourTrakCard::kGroupAt));
  Put32(r.bytes + BoardRequestRecord::kValueAt, Get32(card_.bytes + TourTrakCard::kValueAt));
}

int32_t HttpTourTrakClient::InitCourse(const char *courseName, const uint32_t pars[18]) {
  // A null name or null pars keeps what an earlier call stored.
  if (courseName) courseName_ = courseName;
  if (pars) std::copy(pars, pars + 18, pars_);
  // The service knows a course by its name up to the first "^".
  if (const size_t caret = courseName_.find('^'); caret != std::string::npos) courseName_.resize(caret);
  CourseInitRecord record;
  FillCourseRecord(record);
  char reply[kServiceReplyBytes];
  return TourTrakRequest("InitCourse", record.bytes, sizeof record.bytes, reply, sizeof reply, nullptr);
}

int32_t HttpTourTrakClient::InitTournament(const char *courseName, const uint32_t pars[18]) {
  CourseCheckRecord check;
  // The check record is filled once and sent unchanged on both tries, since registering the course
  // does not alter anything it is built from.
  FillCourseCheck(check);
  char reply[kServiceReplyBytes];
  int32_t status = TourTrakRequest("InitTournament", check.bytes, sizeof check.bytes, reply, sizeof reply, nullptr);
  // kStatusInitFirst here means that the course has to be registered before the tournament. There
  // is a single retry, so a service that keeps giving this answer cannot hold the caller in a
  // loop. If InitCourse fails, the caller gets the first InitTournament status, not that of
  // InitCourse.
  if (status == kStatusInitFirst && InitCourse(courseName, pars) == kStatusOk)
    status = TourTrakRequest("InitTournament", check.bytes, sizeof check.bytes, reply, sizeof reply, nullptr);
  return status;
}

int32_t HttpTourTrakClient::InitScorecard(const char *playerName, const char *courseName, const uint32_t pars[18],
                                          uint32_t round, char *reply, size_t replySize) {
  PutText(card_.bytes + TourTrakCard::kNameAt, TourTrakCard::kNameBytes, playerName);
  // Copied from the card rather than from the argument, so a name too long for the field is cut
  // the same way in both.
  std::memcpy(playerName_, card_.bytes + TourTrakCard::kNameAt, TourTrakCard::kNameBytes);
  courseName_ = courseName ? courseName : "";
  if (pars)
    std::copy(pars, pars + 18, pars_);
  else
    std::fill(std::begin(pars_), std::end(pars_), 0u);
  Put32(card_.bytes + TourTrakCard::kAccountAt, AccountId());
  Put32(card_.bytes + TourTrakCard::kGroupAt, GroupWord());
  Put32(card_.bytes + TourTrakCard::kValueAt, round);
  Put32(card_.bytes + TourTrakCard::kStateAt, 0);
  std::memset(card_.bytes + TourTrakCard::kFirstHolesAt, 0, 18);
  // Set before the unscored-round return below, so the checkpoint is named even for a round that
  // posts nothing.
  gCheckPoint.InitFromNumber(GroupWord());
  // Nothing has been sent at this point, but the card, course and pars are already filled in.
  if (UnpostedVornRound()) return kHttpFailed;

  // In the longest case the service sees InitScorecard, InitTournament, InitCourse, InitTournament
  // and InitScorecard again, five requests, before the course check. Each is a blocking exchange.
  int32_t status = TourTrakRequest("InitScorecard", card_.bytes, sizeof card_.bytes, reply, replySize, nullptr);
  if (status == kStatusInitFirst && InitTournament(courseName_.c_str(), pars_) == kStatusOk)
    status = TourTrakRequest("InitScorecard", card_.bytes, sizeof card_.bytes, reply, replySize, nullptr);
  // A refusal leaves here with its text still in reply; the course check below writes into the
  // same buffer. A status still at kStatusInitFirst goes on to the check, and it is this status,
  // not the check's, that is returned.
  if (status != kStatusOk && status != kStatusInitFirst) return status;
  CourseCheckRecord check;
  FillCourseCheck(check);
  // The check's answer is the service's own business; the reply buffer
  // takes what it says.
  TourTrakRequest("CheckCourseGUID", check.bytes, sizeof check.bytes, reply, replySize, nullptr);
  return status;
}

void HttpTourTrakClient::ClearHoleScores() {
  std::memset(card_.bytes + TourTrakCard::kFirstHolesAt, 0, 18);
  std::memset(card_.bytes + TourTrakCard::kSecondHolesAt, 0, 18);
}

void HttpTourTrakClient::AddHoleScores(const uint32_t values[18], uint32_t round, int32_t putts) {
  uint8_t *holes = card_.bytes + (putts ? TourTrakCard::kSecondHolesAt : TourTrakCard::kFirstHolesAt);
  if (values)
    for (size_t h = 0; h < 18; ++h) holes[h] = static_cast<uint8_t>(holes[h] + (values[h] & 0xFF));
  Put32(card_.bytes + TourTrakCard::kValueAt, round);
}

int32_t HttpTourTrakClient::UpdateScorecard(char *reply, size_t replySize, int32_t *status) {
  // When nothing is posted the status stays 0 while the return value is 1, so a caller can tell a
  // skipped post from an accepted one.
  if (status) *status = 0;
  // A resumed round posts again only once it plays on; an unscored VORN
  // round never does.
  if (gCheckPoint.IsResuming() || UnpostedVornRound()) return 1;
  int32_t s = TourTrakRequest("UpdateScorecard", card_.bytes, sizeof card_.bytes, reply, replySize, nullptr);
  // The tournament is registered from the course name and pars kept since InitScorecard; the card
  // is then sent again as it was.
  if (s == kStatusInitFirst && InitTournament(courseName_.c_str(), pars_) == kStatusOk)
    s = TourTrakRequest("UpdateScorecard", card_.bytes, sizeof card_.bytes, reply, replySize, nullptr);
  if (status) *status = s;
  return s == kStatusOk ? 1 : 0;
}

int32_t HttpTourTrakClient::SendScorecard(uint32_t state) {
  // The state stays in the card, so later posts carry it too until it is set again or
  // InitScorecard clears it. It is stored even when UpdateScorecard then skips the post.
  Put32(card_.bytes + TourTrakCard::kStateAt, state);
  char reply[kServiceReplyBytes];
  return UpdateScorecard(reply, sizeof reply, nullptr);
}

int32_t HttpTourTrakClient::GetMatchLeaderBoard(uint8_t *out) {
  BoardRequestRecord request;
  FillBoardRequest(request);
  std::unique_ptr<uint8_t[]> reply(new uint8_t[kMatchBoardBytes]);
  size_t got = 0;
  const int32_t status =
      TourTrakRequest("MatchLeaderBoard", request.bytes, sizeof request.bytes, reply.get(), kMatchBoardBytes, &got);
  // The board counts only when all 7,044 bytes came. The reply is collected aside, so a short or
  // failed one leaves out as it was; with a null out the request is still made but 0 is returned.
  if (status != kStatusOk || got != kMatchBoardBytes || !out) return 0;
  std::memcpy(out, reply.get(), kMatchBoardBytes);
  return 1;
}

int32_t HttpTourTrakClient::GetLeaderBoard() {
  BoardRequestRecord request;
  FillBoardRequest(request);
  std::unique_ptr<uint8_t[]> reply(new uint8_t[kLeaderBoardReplyBytes]);
  size_t got = 0;
  const int32_t status =
      TourTrakRequest("LeaderBoard", request.bytes, sizeof request.bytes, reply.get(), kLeaderBoardReplyBytes, &got);
  // On failure the board and count of the last good reply stay in place, so the entry getters go
  // on answering from them.
  if (status != kStatusOk || got != kLeaderBoardReplyBytes) return 0;
  // The reply opens with a four-byte count, low byte first, and the entries follow from byte 4.
  boardCount_ = static_cast<int32_t>(Get32(reply.get()));
  std::memcpy(board_.data(), reply.get() + 4, board_.size());
  return 1;
}

// This is the service's number as received and may be negative or above what board_ holds;
// GetLeaderBoardEntry applies the limit.
int32_t HttpTourTrakClient::LeaderBoardCount() { return boardCount_; }

void HttpTourTrakClient::GetLeaderBoardEntry(int32_t i, uint8_t out[kStandingsEntryBytes]) {
  // The count is the service's: entries are read only below what the
  // reply can hold.
  const int32_t readable = std::min<int32_t>(boardCount_, kLeaderBoardEntries);
  // A negative count makes readable negative, so every index is refused. A refused index leaves
  // out untouched, and the caller has to prepare it if it reads it regardless.
  if (!out || i < 0 || i >= readable) return;
  std::memcpy(out, board_.data() + static_cast<size_t>(i) * kStandingsEntryBytes, kStandingsEntryBytes);
}

int32_t HttpTourTrakClient::GetGroupScores() {
  BoardRequestRecord request;
  FillBoardRequest(request);
  uint8_t reply[kGroupScoresReplyBytes];
  size_t got = 0;
  const int32_t status = TourTrakRequest("GroupScores", request.bytes, sizeof request.bytes, reply, sizeof reply, &got);
  // Same rule as for the leader board: a reply of any other length changes neither groups_ nor
  // groupCount_.
  if (status != kStatusOk || got != kGroupScoresReplyBytes) return 0;
  groupCount_ = static_cast<int32_t>(Get32(reply));
  std::memcpy(groups_.data(), reply + 4, groups_.size());
  return 1;
}

int32_t HttpTourTrakClient::GroupScoresCount() { return groupCount_; }

void HttpTourTrakClient::GetGroupScoresEntry(int32_t i, uint8_t out[kStandingsEntryBytes]) {
  // The smaller of the received count and the room in groups_ is the limit, so a count of 3 allows
  // indexes 0 to 2.
  const int32_t readable = std::min<int32_t>(groupCount_, kGroupScoresEntries);
  if (!out || i < 0 || i >= readable) return;
  std::memcpy(out, groups_.data() + static_cast<size_t>(i) * kStandingsEntryBytes, kStandingsEntryBytes);
}

int32_t HttpTourTrakClient::PostPlayerShot(const uint8_t *record, uint32_t size, int32_t kind, int32_t hole,
                                           const char *fileName) {
  auto body = std::make_unique<ShotPostRecord>();
  uint8_t *b = body->bytes;
  // Cleared in full because the whole record is posted, including fields and data bytes that are
  // not filled below.
  std::memset(b, 0, sizeof body->bytes);
  Put32(b + ShotPostRecord::kTwoAt, 2);
  Put32(b + ShotPostRecord::kTournamentAt, gTournamentId);
  Put32(b + ShotPostRecord::kTournamentValueAt, gTournamentNumber);
  // The round value is the one last stored in the card by InitScorecard, AddHoleScores or SetCard.
  Put32(b + ShotPostRecord::kValueAt, Get32(card_.bytes + TourTrakCard::kValueAt));
  Put32(b + ShotPostRecord::kLevelAt, LevelIndex());
  Put32(b + ShotPostRecord::kGroupAt, GroupWord());
  Put32(b + ShotPostRecord::kAccountAt, AccountId());
  Put32(b + ShotPostRecord::kNetIdAt, LocalNetId());
  Put32(b + ShotPostRecord::kHoleAt, static_cast<uint32_t>(hole));
  std::memcpy(b + ShotPostRecord::kGuidAt, gNetGameRecord.bytes + SessionRecord::kCourseKeyAt,
              SessionRecord::kCourseKeyBytes);
  std::memcpy(b + ShotPostRecord::kGameNameAt, gNetGameRecord.bytes + SessionRecord::kNameAt,
              SessionRecord::kNameBytes);
  std::memcpy(b + ShotPostRecord::kAccountNameAt, gNetPlayerRecord.bytes + SessionRecord::kNameAt,
              SessionRecord::kNameBytes);
  // Both names were copied at full width, so their last byte is set to zero to end them inside
  // their fields.
  b[ShotPostRecord::kGameNameAt + SessionRecord::kNameBytes - 1] = 0;
  b[ShotPostRecord::kAccountNameAt + SessionRecord::kNameBytes - 1] = 0;
  // The saved shot's file name, without its folders, fills the text.
  const char *name = fileName ? fileName : "";
  // "shots/best.dat" becomes "best.dat"; a name without "/" is used whole, and a null one leaves
  // the text empty.
  if (const char *slash = std::strrchr(name, '/')) name = slash + 1;
  PutText(b + ShotPostRecord::kTextAt, ShotPostRecord::kTextBytes, name);
  Put32(b + ShotPostRecord::kKindAt, static_cast<uint32_t>(kind));
  Put32(b + ShotPostRecord::kLengthAt, size);
  if (record && size <= ShotPostRecord::kDataBytes) std::memcpy(b + ShotPostRecord::kDataAt, record, size);
  ServiceHttpRequest request;
  request.method = "POST";
  request.host = gShotServiceHost;
  request.path = kShotPath;
  request.agent = kAgent;
  // The view does not copy, so body has to live until ServiceHttp returns. The record goes out at
  // its full fixed size however little shot data it holds.
  request.body = std::string_view(reinterpret_cast<const char *>(b), sizeof body->bytes);
  return ServiceHttp(request, nullptr, nullptr) == kStatusOk ? 1 : 0;
}

std::string StatsLinePath(const char *line) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string path = "/";
  // A null line gives just "/". The loop ends at the zero byte, which matters to strchr below,
  // since it would find a zero as the end of its list.
  for (const char *p = line ? line : ""; *p; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       std::strchr(":;=_-.", c) != nullptr;
    if (plain) {
      path += static_cast<char>(c);
    } else {
      // The high four bits come first: "A b/1" becomes "/A%20b%2F1". The percent sign is not in
      // the plain list, so it travels as "%25".
      path += '%';
      path += kHex[c >> 4];
      path += kHex[c & 15];
    }
  }
  return path;
}

int32_t HttpTourTrakClient::PostStatsLine(const char *line) {
  // The line names players and courses as they were typed: every byte
  // that could end or bend the request line travels encoded.
  const std::string path = StatsLinePath(line);
  ServiceHttpRequest request;
  request.method = "POST";
  request.host = gAccountHost;
  // request keeps only the pointer, so path must be a named string that outlives the call. The
  // line travels in the path and the body stays empty.
  request.path = path.c_str();
  request.agent = kAgent;
  return ServiceHttp(request, nullptr, nullptr) == kStatusOk ? 1 : 0;
}

// ---- what the program installs ----

namespace {

// Separate from the online player's client, so statistics lines can be posted when no player is
// online. It exists from OpenStatsLineClient to CloseStatsLineClient.
std::unique_ptr<HttpTourTrakClient> gStatsClient;

HttpTourTrakClient *CurrentHttpClient() {
  InterNetPlayer *online = CurrentInternetPlayer();
  // Null when there is no online player, when it has no client, or when its client is of another
  // type.
  return online ? dynamic_cast<HttpTourTrakClient *>(online->GetClient()) : nullptr;
}

}  // namespace

// The caller owns the new client; the base class has a virtual destructor, so it can be deleted
// through the returned pointer.
TourTrakClient *MakeHttpTourTrakClient() { return new HttpTourTrakClient; }

bool OpenStatsLineClient() {
  // Opening again replaces the earlier client, which is destroyed here.
  gStatsClient = std::make_unique<HttpTourTrakClient>();
  return gStatsClient->Open() != 0;
}

// False before the client is opened and after it is closed, without sending anything.
bool PostStatsLineNow(const char *line) { return gStatsClient && gStatsClient->PostStatsLine(line) != 0; }

void CloseStatsLineClient() { gStatsClient.reset(); }

void GetCurrentClientCard(uint8_t out[TourTrakCard::kBytes]) {
  const HttpTourTrakClient *client = CurrentHttpClient();
  // out is filled in either case, so without a client the caller gets a card of zeros rather than
  // old bytes.
  if (client)
    std::memcpy(out, client->Card().bytes, TourTrakCard::kBytes);
  else
    std::memset(out, 0, TourTrakCard::kBytes);
}

void SetCurrentClientCard(const uint8_t in[TourTrakCard::kBytes]) {
  // Without a matching client the card is dropped, with no sign to the caller.
  if (HttpTourTrakClient *client = CurrentHttpClient()) client->SetCard(in);
}
