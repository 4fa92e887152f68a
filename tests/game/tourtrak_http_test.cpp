// The tracking client over HTTP against the services' stand-in: the
// records it sends and the chain that initialises what the service lacks,
// the boards taken only at their exact sizes, the shot post and the
// statistics lines.
#include "game/online/services/tourtrak_http.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/online/services/account_service.h"
#include "game/online/net_records.h"
#include "game/online/services/service_hosts.h"
#include "game/records/checkpoint.h"
#include "platform/registry_store.h"
#include "game/online/services/vorn_http.h"
#include "support/standin_service.h"
#include "sys/registry_key.h"

namespace {

using standin::Get32;

class TrackingClient : public ::testing::Test {
 protected:
  void SetUp() override {
    // The account is stored as "Secret" while the password set below is "secret". Register() still
    // expects kStatusOk, so this pair also covers the difference in case.
    server.AddAccount("ann lee", "Secret");
    gTourTrakServiceHost = gShotServiceHost = server.Host();
    SetAccountHost(0, server.Host().c_str());
    std::strncpy(gInetPassword, "secret", sizeof gInetPassword - 1);
    std::memset(&gNetGameRecord, 0, sizeof gNetGameRecord);
    std::memset(&gNetPlayerRecord, 0, sizeof gNetPlayerRecord);
    Put(gNetPlayerRecord, SessionRecord::kGameIdAt, 5);   // the account id
    gNetPlayerRecord.bytes[SessionRecord::kLevelAt] = 2;
    Put(gNetGameRecord, SessionRecord::kGroupIdAt, 77);   // the group word
    // Only the 11 letters are copied. The terminating zero comes from the memset above, and the
    // string comparisons at payload offsets 68 and 96 depend on it.
    std::memcpy(gNetGameRecord.bytes + SessionRecord::kNameAt, "Winter Open", 11);
    for (uint32_t i = 0; i < SessionRecord::kCourseKeyBytes; ++i)
      gNetGameRecord.bytes[SessionRecord::kCourseKeyAt + i] = static_cast<uint8_t>(0xA0 + i);
    gNetGameRecord.bytes[SessionRecord::kRoundsAt] = 0xFF;  // -1: the round is the game's own
    gNetGameRecord.bytes[SessionRecord::kGameTypeAt] = 16;
    gTournamentId = 31;
    gTournamentNumber = 4;
    // Words run 0x103, 0x104, 0x105 and repeat. The course payload carries one byte a hole, so the
    // 0x100 must drop out and leave 3, 4, 5.
    for (uint32_t h = 0; h < 18; ++h) pars[h] = 0x100 + 3 + h % 3;
  }
  void TearDown() override {
    gTourTrakServiceHost = gShotServiceHost = kDefaultServiceHost;
    SetAccountHost(1, nullptr);
    std::memset(gInetPassword, 0, sizeof gInetPassword);
    std::memset(&gNetGameRecord, 0, sizeof gNetGameRecord);
    std::memset(&gNetPlayerRecord, 0, sizeof gNetPlayerRecord);
    gTournamentId = gTournamentNumber = 0;
    // A test that sets this flag would otherwise silence the score posts of the tests after it.
    gCheckPoint.resuming = 0;
  }
  // Stores the low byte first whatever the host's byte order or the offset's alignment: 77 becomes
  // 4D 00 00 00. Get32 reads the payload words back.
  static void Put(SessionRecord &r, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) r.bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  // The client registered (the chain run on a fresh service).
  void Register() {
    char reply[kServiceReplyBytes] = {};
    // A failed ASSERT leaves only this helper, not the calling test, so the test's later
    // expectations would still run.
    ASSERT_EQ(client.InitScorecard("ann lee", "Old Links^2", pars, 1, reply, sizeof reply), kStatusOk);
  }
  std::vector<standin::Server::Seen> Track() const {
    std::vector<standin::Server::Seen> out;
    // rfind with position 0 matches only at the start, which makes this a prefix test. Arrival
    // order is kept, and the tests index by it.
    for (const auto &s : server.Seens())
      if (s.path.rfind(standin::kTrackPath, 0) == 0) out.push_back(s);
    return out;
  }

  // Declared before the client, so it is built first and destroyed last: the client never outlives
  // the server it talks to.
  standin::Server server;
  HttpTourTrakClient client;
  uint32_t pars[18] = {};
};

TEST_F(TrackingClient, AFreshServiceIsInitialisedFromTheCourseUpAndCheckedOnce) {
  Register();
  const auto track = Track();
  ASSERT_EQ(track.size(), 6u);
  // A 390 sends the client one level up: card, then tournament, then course. Once the course is
  // accepted, it retries the tournament and then the card, and the course check closes the chain.
  const std::vector<std::string> commands = {"InitScorecard", "InitTournament", "InitCourse",
                                             "InitTournament", "InitScorecard", "CheckCourseGUID"};
  const std::vector<int> statuses = {390, 390, 200, 200, 200, 200};
  // The course record's 834 bytes are 816 plus one par byte for each of 18 holes.
  const std::vector<size_t> sizes = {84, 108, 834, 108, 84, 108};
  for (size_t i = 0; i < track.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(track[i].path, standin::kTrackPath + commands[i]);
    EXPECT_EQ(track[i].status, statuses[i]);
    EXPECT_EQ(track[i].user, "ann lee");
    EXPECT_EQ(track[i].payload.size(), sizes[i]);
    EXPECT_EQ(track[i].agent, "QRLZEL");
    EXPECT_EQ(track[i].body.rfind("user=ann+lee&data=", 0), 0u);
  }
  // Index 4 is the second InitScorecard, the one the service accepted.
  const std::string &card = track[4].payload;
  EXPECT_STREQ(card.c_str(), "ann lee");
  EXPECT_EQ(Get32(card, 32), 5u);
  EXPECT_EQ(Get32(card, 36), 77u);
  EXPECT_EQ(Get32(card, 40), 1u);
  // This is the first InitTournament, at index 1. The CheckCourseGUID record at index 5 has the
  // same 108 bytes but is not read here.
  const std::string &check = track[1].payload;
  EXPECT_EQ(Get32(check, 32), 31u);
  EXPECT_EQ(Get32(check, 36), 4u);
  EXPECT_EQ(Get32(check, 40), 0u);  // round 0 of no game, -1, +1
  EXPECT_EQ(Get32(check, 44), 2u);
  EXPECT_EQ(static_cast<uint8_t>(check[48]), 0xA0);
  EXPECT_EQ(Get32(check, 64), 77u);
  EXPECT_STREQ(check.c_str() + 68, "Winter Open");
  EXPECT_EQ(Get32(check, 100), 16u);
  const std::string &course = track[2].payload;
  EXPECT_STREQ(course.c_str() + 32, "Old Links");  // cut at its "^"
  EXPECT_EQ(static_cast<uint8_t>(course[288 + 15]), 0xAF);
  for (size_t h = 0; h < 18; ++h) EXPECT_EQ(static_cast<uint8_t>(course[816 + h]), 3 + h % 3) << h;

  // Scores and the state word go up whole; a known tournament takes them.
  const uint32_t strokes[18] = {4, 5};
  client.ClearHoleScores();
  client.AddHoleScores(strokes, 1, 0);
  EXPECT_EQ(client.SendScorecard(8), 1);
  // SendScorecard also returns 1 when it posts nothing, as the resumed round shows, so the proof
  // is the card the server holds.
  const std::string kept = server.Card("ann lee");
  ASSERT_EQ(kept.size(), 84u);
  EXPECT_EQ(kept[44], 4);
  EXPECT_EQ(kept[45], 5);
  EXPECT_EQ(Get32(kept, 80), 8u);
}

TEST_F(TrackingClient, RefusalsAndSilentPosts) {
  // An account the service does not know: 401 with its words, no check.
  std::strncpy(gInetPassword, "other", sizeof gInetPassword - 1);
  // One byte longer than the length passed on, so the text stays terminated even if the client
  // fills the whole length.
  char reply[kServiceReplyBytes + 1] = {};
  EXPECT_EQ(client.InitScorecard("bob", "Harrow", pars, 0, reply, kServiceReplyBytes), kStatusRefused);
  EXPECT_STREQ(reply, "That player is not registered.");
  // Unlike a 390, a refusal ends the chain at once. This one request is also the total that the
  // path counts below must not exceed.
  EXPECT_EQ(server.TrackCommands(), std::vector<std::string>{"InitScorecard"});

  // A payload over the limit is never sent.
  std::vector<uint8_t> big(kServicePayloadLimit + 1);
  // Starts nonzero so that the 0 expected afterwards must have been written by the call.
  size_t got = 9;
  EXPECT_EQ(client.TourTrakRequest("UpdateScorecard", big.data(), big.size(), nullptr, 0, &got), 500);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(server.Paths().size(), 1u);

  // A resumed round posts nothing until it plays on.
  gCheckPoint.resuming = 1;
  int32_t status = -1;
  EXPECT_EQ(client.UpdateScorecard(reply, kServiceReplyBytes, &status), 1);
  EXPECT_EQ(client.SendScorecard(4), 1);
  EXPECT_EQ(server.Paths().size(), 1u);
}

TEST_F(TrackingClient, BoardsAreTakenOnlyWholeAndReadOnlyWithinThem) {
  Register();
  const std::string board = standin::kTrackPath + std::string("LeaderBoard");
  const std::string groups = standin::kTrackPath + std::string("GroupScores");
  // A full board of distinct entries, claiming 1000 of them.
  std::string full(kLeaderBoardReplyBytes, '\0');
  // The claimed count is far above the 80 entries present. LeaderBoardCount reports it unchanged,
  // so entry reads have to be bounded by the board's capacity instead.
  standin::Put32(full, 0, 1000);
  // Entries start after the 4-byte count and are 64 bytes apart. Entry 79 begins with 'A' + 1,
  // which is 'B'.
  for (size_t i = 0; i < kLeaderBoardEntries; ++i) full[4 + i * 64] = static_cast<char>('A' + i % 26);
  std::string fourGroups(kGroupScoresReplyBytes, 'g');
  standin::Put32(fourGroups, 0, 1000);
  // Replies are used in order, one for each request. The third holds a full board but declares
  // 100000 bytes, and the fourth has the right size under a 404, so neither the body nor its
  // length is enough alone.
  server.Script(board, {{200, full, {}},
                        {200, std::string(5000, 'x'), {}},
                        {0, {}, "HTTP/1.0 200 X\r\nContent-Length: 100000\r\n\r\n" + full},
                        {404, full, {}}});
  server.Script(groups, {{200, fourGroups, {}}, {200, std::string(kGroupScoresReplyBytes + 1, 'g'), {}}});

  ASSERT_EQ(client.GetLeaderBoard(), 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(client.GetLeaderBoard(), 0) << i;  // short, oversized, refused
  EXPECT_EQ(client.LeaderBoardCount(), 1000);
  uint8_t entry[kStandingsEntryBytes];
  client.GetLeaderBoardEntry(79, entry);
  EXPECT_EQ(entry[0], 'A' + 79 % 26);  // the first board was kept
  for (const int32_t beyond : {80, 999, 1000, -1}) {
    // The filler shows that an index out of range leaves the caller's buffer alone. Index 80 is
    // the first past the end, and 999 lies within the claimed count.
    std::memset(entry, 0x5A, sizeof entry);
    client.GetLeaderBoardEntry(beyond, entry);
    EXPECT_EQ(entry[0], 0x5A) << beyond;
  }
  ASSERT_EQ(client.GetGroupScores(), 1);
  EXPECT_EQ(client.GetGroupScores(), 0);
  client.GetGroupScoresEntry(3, entry);
  EXPECT_EQ(entry[0], 'g');
  std::memset(entry, 0x5A, sizeof entry);
  // Entry 3 is the last of four, so 4 must be refused although the reply claims 1000.
  client.GetGroupScoresEntry(4, entry);
  EXPECT_EQ(entry[0], 0x5A);
  // A null destination has only to be survived, so no expectation follows.
  client.GetGroupScoresEntry(0, nullptr);

  // The match board: exactly 7,044 bytes, else nothing copied.
  std::vector<uint8_t> match(kMatchBoardBytes, 0x11);
  EXPECT_EQ(client.GetMatchLeaderBoard(match.data()), 1);
  EXPECT_EQ(Get32(std::string(match.begin(), match.begin() + 4), 0), 1u);  // ann's own card
  // One byte short of the exact size. The buffer is refilled next because the successful read has
  // overwritten it.
  server.Script(standin::kTrackPath + std::string("MatchLeaderBoard"), {{200, std::string(7043, 'm'), {}}});
  std::fill(match.begin(), match.end(), 0x11);
  EXPECT_EQ(client.GetMatchLeaderBoard(match.data()), 0);
  EXPECT_EQ(match[0], 0x11);
}

TEST_F(TrackingClient, TheShotGoesUpAsItsBodyAndOversizedDataStaysOut) {
  Register();
  std::string shot(300, '\0');
  // Since 7 is odd, the pattern passes through all 256 byte values, zeros included, before
  // repeating. Any text handling of the data would show.
  for (size_t i = 0; i < shot.size(); ++i) shot[i] = static_cast<char>(i * 7);
  // 300 bytes fit the data area, and 2049 is one more than it holds.
  for (const size_t size : {shot.size(), size_t{2049}}) {
    SCOPED_TRACE(size);
    std::vector<uint8_t> data(size);
    std::memcpy(data.data(), shot.data(), std::min(size, shot.size()));
    EXPECT_EQ(client.PostPlayerShot(data.data(), static_cast<uint32_t>(size), 1, 5, "/data/SAVESHOT/S0001.DAT"), 1);
    const auto seen = server.Seens().back();
    EXPECT_EQ(seen.path, standin::kShotPath);
    const std::string &b = seen.body;
    // The length is fixed: 200 bytes of header and a 2048-byte data area, however much data there
    // is.
    ASSERT_EQ(b.size(), 2248u);
    EXPECT_EQ(Get32(b, 4), 2u);
    EXPECT_EQ(Get32(b, 8), 31u);
    EXPECT_EQ(Get32(b, 20), 1u);
    EXPECT_EQ(Get32(b, 28), 77u);
    EXPECT_EQ(Get32(b, 32), 5u);
    EXPECT_EQ(Get32(b, 44), 5u);
    EXPECT_STREQ(b.c_str() + 96, "Winter Open");
    EXPECT_STREQ(b.c_str() + 176, "S0001.DAT");
    EXPECT_EQ(Get32(b, 192), 1u);
    // The header keeps the true size, 2049 included, even when the data area is left zeroed.
    EXPECT_EQ(Get32(b, 196), size);
    EXPECT_EQ(b.substr(200, shot.size()), size <= 2048 ? shot : std::string(shot.size(), '\0'));
  }
}

TEST_F(TrackingClient, AStatisticsLineArrivesAsOneRequestAndDecodesIntact) {
  // Sent raw, the line break would start a second header, and "?" or "#" would cut the path. "%41"
  // must come back as those three characters, not as "A", so the percent sign needs escaping too.
  const std::string line = "QRLStats:session=5;CourseName=Old Links\r\nX-Extra: 1?a=b#c%41";
  EXPECT_EQ(client.PostStatsLine(line.c_str()), 1);
  ASSERT_EQ(server.Paths().size(), 1u);
  EXPECT_EQ(server.StatsLines(), std::vector<std::string>{line});
  EXPECT_EQ(server.Paths()[0].find_first_of("\r\n?# "), std::string::npos);
  EXPECT_TRUE(server.Bodies()[0].empty());
  EXPECT_EQ(StatsLinePath("a b;c=d:e_f-g.h"), "/a%20b;c=d:e_f-g.h");
}

TEST(ServiceHosts, EachComesFromItsSettingElseLocalhost) {
  // The process id keeps test runs going on at the same time from sharing one settings file.
  const std::string file = ::testing::TempDir() + "qrl-hosts-" + std::to_string(::getpid()) + ".txt";
  REGSTORE_UseFile(file);
  struct Case {
    const char *value;  // null: no setting
    std::string host;
  } cases[] = {
      {nullptr, "localhost"},
      {"services.example.net:8080", "services.example.net:8080"},
      {"", "localhost"},
      {"x", "x"},
  };
  // 128 characters is the longest host taken, and 129 falls back to localhost.
  const std::string longest(128, 'h'), tooLong(129, 'h');
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.push_back({longest.c_str(), longest});
  all.push_back({tooLong.c_str(), "localhost"});
  for (const Case &c : all) {
    SCOPED_TRACE(c.value ? c.value : "(none)");
    RegistryKey key("Network", 1);
    for (const char *name : {"AccountHost", "TourTrakHost", "ShotServerHost", "VornHost"}) {
      // A missing setting and an empty one are different states in the store, so null deletes the
      // name while "" is written. Both must give localhost.
      if (c.value)
        key.SetString(name, c.value);
      else
        REGSTORE_Delete(key.Path(), name);
    }
    key.Close();
    LoadServiceHosts();
    EXPECT_EQ(gAccountHost, c.host);
    EXPECT_EQ(gTourTrakServiceHost, c.host);
    EXPECT_EQ(gShotServiceHost, c.host);
    EXPECT_EQ(gVornServiceHost, c.host);
  }
  REGSTORE_UseFile("");
  std::remove(file.c_str());
  std::remove((file + ".lock").c_str());
  // This test has no fixture to restore the hosts, so it resets them itself for whatever runs
  // next.
  gAccountHost = gTourTrakServiceHost = gShotServiceHost = kDefaultServiceHost;
  gVornServiceHost.clear();
}

}  // namespace
