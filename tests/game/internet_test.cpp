// The Internet tournament against a double of the tracking client: the
// standings table and its accessors, the registration and its refusals,
// the scorecard posts, the shot uploads, the mode's identity, and a whole
// round played headless.
#include "game/online/inet_match_game.h"
#include "game/online/inet_tournament_game.h"
#include "gfx/shapes/brush.h"
#include "sys/jw/jw_mem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <cstring>
#include <string>
#include <vector>

#include "course/course_catalogue.h"
#include "game/events/tournament_game.h"
#include "game/records/golfer_stats.h"
#include "hole_game_fixture.h"
#include "support/scratch_program.h"
#include "support/standin_service.h"
#include "game/flow/game_comm.h"
#include "game/online/services/account_service.h"
#include "game/online/net_records.h"
#include "game/online/services/service_hosts.h"
#include "game/online/services/tourtrak_http.h"
#include "game/online/services/usage_stats.h"
#include "game/online/vorn_game.h"
#include "game/records/checkpoint.h"
#include "sys/datafolders.h"
#include "sys/pending.h"

using namespace hole_games;

namespace {

using Entry = std::array<uint8_t, kStandingsEntryBytes>;
constexpr std::array<uint8_t, 18> kZeroCard{};

// The array starts zeroed, so a shorter name is terminated without an explicit zero. The seven
// words go in as one run from kEntryHighlight, in the order highlight, tied, rank, total, to par,
// holes, state; every entry built here is therefore highlighted and never tied. They are written
// after the name, so they win if a name reaches that far.
Entry MakeEntry(const char *name, int32_t rank, int32_t total, int32_t toPar, int32_t holes, int32_t state) {
  Entry e{};
  std::memcpy(e.data(), name, std::min(std::strlen(name), e.size()));
  const int32_t words[] = {1, 0, rank, total, toPar, holes, state};
  std::memcpy(e.data() + kEntryHighlight, words, sizeof words);
  return e;
}

// One scorecard post as the service saw it.
struct Post {
  // Indexed by the hole from 0, so hole 17 of the course is strokes[16].
  std::array<uint8_t, 18> strokes{};
  std::array<uint8_t, 18> putts{};
  uint32_t round = 0;
  uint32_t state = 0;
};

// What the double answers and what it was sent; it outlives the clients the
// games make and delete.
struct Service {
  // Returned by InitScorecard together with initReply; any other status with a text plays a
  // service that refuses the round.
  int32_t initStatus = kStatusOk;
  std::string initReply;
  std::vector<bool> updateAnswers;  // taken in turn; true once used up
  int32_t failedStatus = 0;
  bool boardOk = true;
  bool groupsOk = true;
  std::vector<Entry> board;
  std::vector<Entry> groups;
  // A value apart from real claims, since 0 and negative counts are themselves tried: a boardCount
  // of -7 must reach the game as -7 and not fall back to the list's size.
  static constexpr int32_t kAsListed = INT32_MIN;
  int32_t boardCount = kAsListed;  // else the count the service claims
  int32_t groupCount = kAsListed;
  bool shotOk = true;

  int clientsMade = 0;
  std::string initName, initCourse;
  std::array<uint32_t, 18> initPars{};
  uint32_t initRound = 99;
  std::vector<Post> posts;
  std::vector<int32_t> shotHoles;
  std::vector<std::string> shotNames;
  // Kept from one post to the next. Clearing the scores leaves round and state alone, so a card
  // posted after SendScorecard still carries the state that call stored.
  Post card;  // the record being built
  uint8_t matchBoardMark = 0;  // nonzero: the match leader board, filled with it
};
// Set by SetUp and cleared by TearDown. The client's methods use it unchecked, so a client may be
// called only between the two.
Service *gService = nullptr;

// Holds no data itself: every answer and every record lives in the Service behind gService.
// Several clients made in one test thus write to the same list of posts, and the test can read it
// after a game and its client are gone.
class DoubleClient : public TourTrakClient {
 public:
  int32_t Open() override { return 1; }
  int32_t InitScorecard(const char *player, const char *course, const uint32_t pars[18], uint32_t round, char *reply,
                        size_t size) override {
    Service &s = *gService;
    s.initName = player;
    s.initCourse = course;
    std::copy(pars, pars + 18, s.initPars.begin());
    s.initRound = round;
    std::snprintf(reply, size, "%s", s.initReply.c_str());
    return s.initStatus;
  }
  // Only strokes and putts are reset; round and state stay as the last call left them.
  void ClearHoleScores() override {
    gService->card.strokes.fill(0);
    gService->card.putts.fill(0);
  }
  void AddHoleScores(const uint32_t values[18], uint32_t round, int32_t putts) override {
    auto &bytes = putts ? gService->card.putts : gService->card.strokes;
    // Adds to what is there, so values sent twice without ClearHoleScores between them would
    // double: 4 and 4 would be posted as 8. That makes a forgotten clear visible in the expected
    // cards.
    for (int h = 0; h < 18; ++h) bytes[h] = static_cast<uint8_t>(bytes[h] + (values[h] & 0xFF));
    gService->card.round = round;
  }
  // The card is recorded before the answer is chosen, so refused posts count in posts as well.
  // Answers are taken from the front of updateAnswers; an empty list means accepted. A refusal
  // gives failedStatus and the text "card refused", an acceptance an empty reply.
  int32_t UpdateScorecard(char *reply, size_t size, int32_t *status) override {
    Service &s = *gService;
    s.posts.push_back(s.card);
    bool ok = true;
    if (!s.updateAnswers.empty()) {
      ok = s.updateAnswers.front();
      s.updateAnswers.erase(s.updateAnswers.begin());
    }
    if (status) *status = ok ? kStatusOk : s.failedStatus;
    std::snprintf(reply, size, "%s", ok ? "" : "card refused");
    return ok ? 1 : 0;
  }
  // Goes through UpdateScorecard, so a state change also adds a post and uses up one scripted
  // answer. The status and reply end here; the caller gets only 1 or 0.
  int32_t SendScorecard(uint32_t state) override {
    gService->card.state = state;
    char reply[kServiceReplyBytes];
    int32_t status = 0;
    return UpdateScorecard(reply, sizeof reply, &status);
  }
  int32_t GetLeaderBoard() override { return gService->boardOk; }
  int32_t LeaderBoardCount() override {
    return gService->boardCount != Service::kAsListed ? gService->boardCount : static_cast<int32_t>(gService->board.size());
  }
  void GetLeaderBoardEntry(int32_t i, uint8_t out[kStandingsEntryBytes]) override {
    // The index wraps round the list, so a claimed count larger than the list can still be served:
    // with one entry and a count of 5000, index 79 gives entry 0. The list must hold an entry
    // whenever one is asked for, as the remainder by zero is undefined.
    const Entry &e = gService->board[static_cast<size_t>(i) % gService->board.size()];
    std::memcpy(out, e.data(), e.size());
  }
  int32_t GetGroupScores() override { return gService->groupsOk; }
  int32_t GroupScoresCount() override {
    return gService->groupCount != Service::kAsListed ? gService->groupCount : static_cast<int32_t>(gService->groups.size());
  }
  void GetGroupScoresEntry(int32_t i, uint8_t out[kStandingsEntryBytes]) override {
    const Entry &e = gService->groups[static_cast<size_t>(i) % gService->groups.size()];
    std::memcpy(out, e.data(), e.size());
  }
  int32_t GetMatchLeaderBoard(uint8_t *out) override {
    // A mark of 0 means failure and leaves the caller's buffer untouched; any other value fills
    // the whole board, so a test can check its first and last byte.
    if (gService->matchBoardMark == 0) return 0;
    std::memset(out, gService->matchBoardMark, kMatchBoardBytes);
    return 1;
  }
  int32_t PostPlayerShot(const uint8_t *, uint32_t, int32_t kind, int32_t hole, const char *name) override {
    // The hole is recorded as the game sends it, counted from 1: the game's currentHole 4 arrives
    // as 5.
    EXPECT_EQ(kind, 1);
    gService->shotHoles.push_back(hole);
    gService->shotNames.emplace_back(name);
    return gService->shotOk;
  }
};

class Internet : public HoleGameTest {
 protected:
  void SetUp() override {
    // Must come before any game is prepared, because the maker installed next and the clients it
    // returns reach the record through this pointer.
    gService = &service;
    gTourTrakClientMaker = [] () -> TourTrakClient * {
      ++gService->clientsMade;
      return new DoubleClient;
    };
    gTournamentNumber = 3;
    gPriorRoundCount = 0;
    gNetGameFlags = 0;
    // Records the wait and returns at once, so retries and timeouts cost the tests no time.
    gInternetServices.waitMs = [](uint32_t ms) { Waits().push_back(ms); };
    // Writes to the same list as the mode services' message box, so a test sees the texts of both
    // in the order they appeared. With no scripted answer left it gives 0.
    gInternetServices.showMessage = [](const char *text, const char *, int32_t, uint32_t) {
      Boxes().emplace_back(text);
      return Answers().empty() ? 0 : TakeAnswer();
    };
    Waits().clear();
    Answers().clear();
    RecordMessageBoxes();
  }
  void TearDown() override {
    // Runs first because it deletes the current game, and with it the game's client, while
    // gService still points at the record. Clearing gService earlier would leave a client call
    // during deletion with a null pointer.
    HoleGameTest::TearDown();
    gTourTrakClientMaker = nullptr;
    gInternetServices = InternetServices{};
    gTournamentServices = TournamentServices{};
    gNetGameFlags = 0;
    gService = nullptr;
    ClearNotBuiltLog();
  }
  // A static rather than a member, so that the lambdas in SetUp can reach it without capturing the
  // fixture. It lasts across tests, which is why SetUp empties it.
  static std::vector<uint32_t> &Waits() {
    static std::vector<uint32_t> w;
    return w;
  }
  static std::vector<int32_t> &Answers() {
    static std::vector<int32_t> a;
    return a;
  }
  // Takes the oldest answer off the list. The list must not be empty; showMessage checks that
  // before calling.
  static int32_t TakeAnswer() {
    const int32_t a = Answers().front();
    Answers().erase(Answers().begin());
    return a;
  }
  // A new Internet game of the id with one person, prepared (registered).
  INetTournamentGame *Prepared(uint32_t id = 16) {
    // The cast gives null both when no game was made and when it is of another type. EXPECT is
    // used because the fatal assertions need a function returning void, hence the explicit return
    // below.
    auto *game = dynamic_cast<INetTournamentGame *>(NewGame(id, 1));
    EXPECT_NE(game, nullptr);
    if (!game) return nullptr;
    // The player's and the course's names are set before PrepareGame, which registers the round
    // with them.
    std::snprintf(Rec(game, 0).netName, sizeof Rec(game, 0).netName, "%s", "ann");
    std::snprintf(game->courseSelection.courseText3, kCourseTextBytes, "%s", "Harrow");
    game->PrepareGame();
    return game;
  }

  // A member, so each test starts with fresh answers and no posts, googletest making a new fixture
  // object for every test.
  Service service;
};

// ---- the standings table -------------------------------------------------------------------

TEST_F(Internet, TheStandingsTableHoldsTheBoardThenTheGroupAndTheAccessorsReadIt) {
  service.board = {MakeEntry("Ann", 1, 70, -2, 18, 8), MakeEntry("Bob", 2, 72, 0, 9, 4)};
  service.groups = {MakeEntry("Cy", 5, 36, 1, 9, 1)};
  INetTournamentGame *game = Prepared();
  ASSERT_EQ(game->FetchStandings(), 1);
  EXPECT_EQ(game->GetEntryCount(), 2);
  EXPECT_EQ(gLeaderBoardCount, 2);
  EXPECT_STREQ(reinterpret_cast<const char *>(game->GetEntryPtr(1)), "Bob");
  // Rows 0 and 1 are the board and row 2 the group's entry, readable although GetEntryCount counts
  // the board alone. Row 3 lies in the table but was never filled, while 80 and -1 lie outside it;
  // all three must read as zeros.
  struct {
    int32_t i, rank, total, toPar, holes, state;
  } rows[] = {{0, 1, 70, -2, 18, 8}, {1, 2, 72, 0, 9, 4}, {2, 5, 36, 1, 9, 1}, {3, 0, 0, 0, 0, 0}, {80, 0, 0, 0, 0, 0},
              {-1, 0, 0, 0, 0, 0}};
  for (const auto &r : rows) {
    SCOPED_TRACE(r.i);
    EXPECT_EQ(game->GetEntryRank(r.i), r.rank);
    EXPECT_EQ(game->GetEntryTotal(r.i), r.total);
    EXPECT_EQ(game->GetEntryToPar(r.i), r.toPar);
    EXPECT_EQ(game->GetEntryHolesPlayed(r.i), r.holes);
    EXPECT_EQ(game->GetEntryState(r.i), r.state);
    // A rank other than 0 marks a filled row here, and MakeEntry highlights every entry it builds.
    EXPECT_EQ(game->GetEntryHighlight(r.i), r.rank ? 1 : 0);
    EXPECT_EQ(game->GetEntryTied(r.i), 0);
  }
  EXPECT_EQ(game->GetEntryPtr(80), nullptr);
  // A failed fetch keeps what the table had.
  service.boardOk = false;
  EXPECT_EQ(game->FetchStandings(), 0);
  EXPECT_EQ(game->GetEntryCount(), 2);
  EXPECT_EQ(game->GetEntryRank(2), 5);
}

TEST_F(Internet, TheServicesCountsAndNamesAreHeldToTheTable) {
  Entry unterminated = MakeEntry("", 1, 0, 0, 0, 0);
  // Fills the whole name field and leaves no terminator in it. The length of 35 expected below
  // shows that the fetch ends the name itself; otherwise strlen would run on into the bytes behind
  // the field.
  std::memset(unterminated.data(), 'x', kStandingsNameBytes);
  service.board = {unterminated};
  service.groups = {MakeEntry("G", 9, 9, 9, 9, 9)};
  struct {
    // The rank at index 79, the table's last row, tells who filled it: 1 is the board's entry, 9
    // the group's. With 79 board entries and 5000 claimed for the group, just one group entry fits
    // and row 79 reads 9; with 80 or more on the board it reads 1.
    int32_t boardCount, groupCount, entries, groupRank79;
  } cases[] = {
      {80, 5, 80, 1},     // a full board leaves no room for the group
      {5000, 5000, 80, 1},  // an oversized count
      {79, 5000, 79, 9},  // one place left: one group entry
      {-7, 2, 0, 0},      // a negative count is none
  };
  INetTournamentGame *game = Prepared();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.boardCount);
    // Wipes the rows of the case before. The last case fills only the first two rows, so without
    // this row 79 would still show the 9 left by the third case and not the expected 0.
    std::memset(game->entryTable, 0, kStandingsTableBytes);
    service.boardCount = c.boardCount;
    service.groupCount = c.groupCount;
    ASSERT_EQ(game->FetchStandings(), 1);
    EXPECT_EQ(game->GetEntryCount(), c.entries);
    EXPECT_EQ(game->GetEntryRank(79), c.groupRank79);
    EXPECT_EQ(game->GetEntryRank(80), 0);
    if (c.entries > 0) {
      EXPECT_EQ(std::strlen(reinterpret_cast<const char *>(game->GetEntryPtr(0))), 35u);
    }
  }
}

TEST_F(Internet, AnUnregisteredRoundFetchesAndPostsNothing) {
  // Without a maker the preparation has no client to register with. The calls below must then
  // answer 0 instead of using a null client or table, and no end-of-game message may be queued.
  gTourTrakClientMaker = nullptr;
  INetTournamentGame *game = Prepared();
  EXPECT_EQ(game->GetClient(), nullptr);
  EXPECT_EQ(game->entryTable, nullptr);
  EXPECT_EQ(game->FetchStandings(), 0);
  EXPECT_EQ(game->SendHoleScores(0), 0);
  EXPECT_EQ(game->GetEntryRank(0), 0);
  EXPECT_EQ(DrainQueue(), 0);  // and the game goes on
}

// ---- registration and posts ----------------------------------------------------------------

TEST_F(Internet, RegistrationPostsAZeroCardThenStateOne) {
  // Preparing the game makes one client and sends two posts: a card of zeros, then the same card
  // with the registered state. The table exists from then on but stays empty until a fetch, and
  // the message queue is left empty.
  INetTournamentGame *game = Prepared();
  EXPECT_EQ(service.clientsMade, 1);
  EXPECT_EQ(service.initName, "ann");
  EXPECT_EQ(service.initCourse, "Harrow");
  EXPECT_EQ(service.initPars, (std::array<uint32_t, 18>{4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}));
  EXPECT_EQ(game->GetParTotal(), 72);
  ASSERT_EQ(service.posts.size(), 2u);
  EXPECT_EQ(service.posts[0].strokes, kZeroCard);
  EXPECT_EQ(service.posts[0].putts, kZeroCard);
  EXPECT_EQ(service.posts[1].state, kRoundRegistered);
  ASSERT_NE(game->entryTable, nullptr);
  EXPECT_EQ(game->GetEntryCount(), 0);
  EXPECT_EQ(DrainQueue(), 0);
}

TEST_F(Internet, OnlyTheServicesYesRegistersTheRound) {
  // A refusal's own text is shown as it came; status 0 with an empty reply gives the timeout text
  // instead. In every case the table is not made, nothing is posted, and the first message queued
  // ends the game.
  struct {
    int32_t status;
    const char *reply;
    std::string box;
  } cases[] = {{401, "Not entered in this tournament", "Not entered in this tournament"},
               {500, "Server busy", "Server busy"},
               {0, "", GameText("gTimeoutWaitingStr", 0, "Timed out waiting for the server.")}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.status);
    service.initStatus = c.status;
    service.initReply = c.reply;
    service.posts.clear();
    Boxes().clear();
    INetTournamentGame *game = Prepared();
    EXPECT_EQ(game->entryTable, nullptr);
    EXPECT_TRUE(service.posts.empty());
    EXPECT_EQ(Boxes(), std::vector<std::string>{c.box});
    PlatMsg m{};
    ASSERT_TRUE(PLAT_PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, kGolfMessage);
    EXPECT_EQ(m.wParam, kGolfEndGame);
    EXPECT_EQ(game->SendHoleScores(0), 0);
    EXPECT_TRUE(service.posts.empty());
    // Empties the queue, so that the first message the next case looks at is its own.
    DrainQueue();
  }
}

TEST_F(Internet, TheCardCarriesThePlayedHolesAndTheLastStateCode) {
  INetTournamentGame *game = Prepared();
  GolferRecord &r = Rec(game, 0);
  CourseSelection &cs = game->courseSelection;
  // Holes count from 0 and both ends are included, so the card covers holes 2 to 5. Hole 4 is
  // never written and goes out as 0, like hole 3 with its stored zero.
  cs.firstHole = 2;
  cs.currentHole = 5;
  r.SetHoleStrokes(0, 1, 9, 9);  // before the first hole: not posted
  r.SetHoleStrokes(0, 2, 4, 2);
  r.SetHoleStrokes(0, 3, 0, 0);  // no strokes: posted as 0
  r.SetHoleStrokes(0, 5, 6, 3);
  r.SetHoleStrokes(0, 6, 7, 7);  // after the current hole
  // Leaves kRoundQuit in the card being built. The card posted next must still carry it, as
  // SendHoleScores sends scores without choosing a state of its own.
  game->SendRoundState(kRoundQuit);
  service.posts.clear();
  ASSERT_EQ(game->SendHoleScores(0), 1);
  ASSERT_EQ(service.posts.size(), 1u);
  EXPECT_EQ(service.posts[0].strokes, (std::array<uint8_t, 18>{0, 0, 4, 0, 0, 6}));
  EXPECT_EQ(service.posts[0].putts, (std::array<uint8_t, 18>{0, 0, 2, 0, 0, 3}));
  EXPECT_EQ(service.posts[0].state, kRoundQuit);
  // First: zeros, whatever was played.
  ASSERT_EQ(game->SendHoleScores(1), 1);
  EXPECT_EQ(service.posts[1].strokes, kZeroCard);
}

TEST_F(Internet, AFailedPostIsShownOnlyWhileTheGameIsActive) {
  INetTournamentGame *game = Prepared();
  struct {
    uint32_t active;
    int32_t status;
    std::vector<std::string> boxes;
  } cases[] = {{1, 503, {"card refused"}},
               {1, 0, {GameText("gTimeoutWaitingStr", 0, "Timed out waiting for the server.")}},
               {0, 503, {}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.status);
    game->gameActive = c.active;
    // Set after Prepared, so the registration's two posts are accepted by default and this one
    // refusal falls on the post under test. A refusal with a status shows the service's text,
    // status 0 the timeout text, and an inactive game shows nothing; the result is 0 in all three.
    service.updateAnswers = {false};
    service.failedStatus = c.status;
    Boxes().clear();
    EXPECT_EQ(game->SendHoleScores(0), 0);
    EXPECT_EQ(Boxes(), c.boxes);
  }
}

TEST_F(Internet, PriorRoundsOfAnOfficialRound) {
  gNetGameFlags = kNetGameOfficial;
  // Counts of 2 and 4 are kept and give mode word 0. Counts of 5 and 9 are not accepted: they
  // become 0 and give mode word 1, just as a count of 0 does.
  struct {
    uint32_t login;
    uint32_t kept;
    uint32_t modeWord;
  } cases[] = {{0, 0, 1}, {2, 2, 0}, {4, 4, 0}, {5, 0, 1}, {9, 0, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.login);
    // Stored before Prepared, because the game made there takes the count over.
    gPriorRoundCount = c.login;
    INetTournamentGame *game = Prepared();
    EXPECT_EQ(game->GetPriorRounds(), c.kept);
    EXPECT_EQ(game->GetModeWord(), c.modeWord);
  }
}

TEST_F(Internet, RoundTotalsToParCountOnlyStoredTotals) {
  INetTournamentGame *game = Prepared();
  GolferRecord &r = Rec(game, 0);
  // A finished round's total is read from its hole 0 slot. Against the par of 72, 70 gives -2 and
  // 75 gives +3, while round 1, with nothing stored, gives 0 and not -72.
  r.SetHoleStrokes(0, 0, 70, 0);
  r.SetHoleStrokes(2, 0, 75, 0);  // round 1 has no total
  EXPECT_EQ(game->GetRoundToPar(0, 0), -2);
  EXPECT_EQ(game->GetRoundToPar(0, 1), 0);
  EXPECT_EQ(game->GetRoundToPar(0, 2), 3);
  EXPECT_EQ(game->GetRoundToPar(0, 7), 0);
  EXPECT_EQ(game->GetPriorToPar(0), 0);  // no prior rounds
  // Widens the sum to rounds 0, 1 and 2: -2 + 0 + 3 = 1.
  game->SetPriorRounds(3);
  EXPECT_EQ(game->GetPriorToPar(0), 1);
  // The golfer's score to par takes an earlier round's stored total.
  game->courseSelection.currentRound = 3;
  int32_t toPar = 99;
  ASSERT_EQ(r.GetScoreToPar(0, 0, 18, &toPar), 0);
  EXPECT_EQ(toPar, -2);
}

// ---- the mode ------------------------------------------------------------------------------

TEST_F(Internet, IdsSixAndSixteenMakeTheSameStrokePlayGame) {
  // The id asked for makes no difference to the answers: both games report 0, 6 and 16 for the
  // three arguments.
  for (uint32_t id : {6u, 16u}) {
    SCOPED_TRACE(id);
    GameModeBase *game = NewGame(id, 1);
    ASSERT_NE(dynamic_cast<INetTournamentGame *>(game), nullptr);
    EXPECT_EQ(game->GetGameMode(0), 0);
    EXPECT_EQ(game->GetGameMode(1), 6);
    EXPECT_EQ(game->GetGameMode(2), 16);
    EXPECT_EQ(game->modeWord, 1u);
    EXPECT_EQ(game->allowMulligans, 0u);
    game->SetNetworkGame(1);
    EXPECT_EQ(game->GetMinPlayers(), 1u);
    EXPECT_EQ(gInterNetPlayer, dynamic_cast<InterNetPlayer *>(game));
    // The Internet player is a part of the game object reached by a cast, and gamePart leads from
    // it back to the same game. The global pointer and CurrentInternetPlayer must both name this
    // part.
    EXPECT_EQ(dynamic_cast<InterNetPlayer *>(game)->gamePart, game);
    EXPECT_EQ(CurrentInternetPlayer(), dynamic_cast<InterNetPlayer *>(game));
  }
}

TEST_F(Internet, AnOfficialRoundIsPlayedWithTheThreeClickSwing) {
  // Set before Prepared, since preparing the game is what puts the golfer on the three-click
  // swing.
  gNetGameFlags = kNetGameOfficial;
  INetTournamentGame *game = Prepared();
  EXPECT_EQ(game->IsOfficialRound(), 1u);
  EXPECT_EQ(Rec(game, 0).swingType, kSwingThreeClick);
  gNetGameFlags = 0;
  // Prepared deletes the game made before it, so the old pointer is dead and has to be replaced.
  game = Prepared();
  EXPECT_EQ(game->IsOfficialRound(), 0u);
}

TEST_F(Internet, OnlyTheLocalPlayersStrokesAreCountedAndPosted) {
  for (int seat : {0, 1}) {
    SCOPED_TRACE(seat);
    INetTournamentGame *game = Prepared();
    game->SetNetworkGame(1);
    game->localPlayer = 0;
    Rec(game, 1).flags |= kGolferInUse;
    game->playerGroup->players[0]->netPlayerId = 1;
    game->playerGroup->players[1]->netPlayerId = 7;
    // This machine has id 1, which is seat 0's; seat 1 carries 7, so its turn belongs to another
    // machine.
    gGameComm.localNetId = [] { return 1u; };
    SetCurrentPlayer(game->playerGroup->players[seat]);
    game->courseSelection.currentPlayer = static_cast<uint16_t>(seat);
    GolferRecord &r = Rec(game, seat);
    // With the ball in the cup the hole is finished, which is when the local player's card is due.
    r.ballAnim.ball.inCup = 1;
    r.SetHoleStrokes(0, 0, 3, 1);
    ASSERT_EQ(game->IsLocalPlayersTurn(), seat == 0);
    service.posts.clear();
    const uint32_t size = JW_MemGetHandleSize(r.statsHandle);
    const uint8_t *block = GolferRecord::GetStatsBlock(&r);
    ASSERT_NE(block, nullptr);
    // The bytes are copied because the block's address holds only until the handle is unlocked. It
    // is unlocked again before RecordShotStatistics, which works on the same block.
    const std::vector<uint8_t> before(block, block + JW_MemGetHandleSize(r.statsHandle));
    JW_MemUnlockHandle(r.statsHandle);
    EXPECT_EQ(game->RecordShotStatistics(), 0);
    EXPECT_EQ(service.posts.size(), seat == 0 ? 1u : 0u);
    block = GolferRecord::GetStatsBlock(&r);
    const std::vector<uint8_t> after(block, block + JW_MemGetHandleSize(r.statsHandle));
    JW_MemUnlockHandle(r.statsHandle);
    // Another machine's stroke must leave the whole block as it was, byte for byte. Seat 0's block
    // is not compared, since its strokes are counted.
    if (seat == 1) {
      EXPECT_EQ(after, before) << "statistics block of " << size << " bytes";
    }
    SetCurrentPlayer(nullptr);
  }
}

// ---- shots ---------------------------------------------------------------------------------

class InternetShots : public Internet {
 protected:
  void SetUp() override {
    // Leaves SetUp before anything is installed. Googletest still runs TearDown after a skip, so
    // the clean-up below must also work with no catalogue built and folder_ null.
    if (!std::getenv("QRL_PROGRAM_DIR")) GTEST_SKIP() << "no program folder given";
    Internet::SetUp();
    // The scratch folder comes first, then the data folders, then the catalogue. TearDown goes the
    // other way and removes the folder last, after the catalogue and the game.
    folder_ = std::make_unique<testsupport::ScratchProgramFolder>("inetshots");
    ASSERT_EQ(SetUpDataFolders(), 0);
    ASSERT_EQ(BuildCourseCatalogue(), 0);
  }
  void TearDown() override {
    FreeCourseCatalogue();
    Internet::TearDown();
    folder_.reset();
  }
  std::unique_ptr<testsupport::ScratchProgramFolder> folder_;
};

TEST_F(InternetShots, OnlyOfficialRoundsOfTournamentTwoOrMoreUpload) {
  // An upload needs both the flag and a tournament number of at least 2: number 1 with the flag
  // sends nothing, and neither does number 5 without it.
  struct {
    uint32_t flags, tournament;
    bool uploads;
  } cases[] = {{1, 0, false}, {1, 1, false}, {1, 2, true}, {1, 9, true}, {0, 5, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.tournament);
    gNetGameFlags = c.flags;
    gTournamentNumber = c.tournament;
    service.shotHoles.clear();
    INetTournamentGame *game = Prepared();
    game->courseSelection.currentHole = 4;
    SetCurrentPlayer(game->playerGroup->players[0]);
    Rec(game, 0).SetHoleStrokes(0, 4, 2, 0);
    // The result is 1 even where nothing is sent, so a caller does not take a skipped upload for a
    // failed one. When the service refuses, only the cases that really upload return 0.
    EXPECT_EQ(game->UploadLastShot(), 1);
    EXPECT_EQ(service.shotHoles, c.uploads ? std::vector<int32_t>{5} : std::vector<int32_t>{});
    if (c.uploads) {
      EXPECT_NE(service.shotNames.back().find("S0001.DAT"), std::string::npos);
    }
    service.shotOk = false;
    EXPECT_EQ(game->UploadLastShot(), c.uploads ? 0 : 1);
    service.shotOk = true;
    SetCurrentPlayer(nullptr);
  }
}

// ---- a whole round -------------------------------------------------------------------------

struct RoundRun {
  std::vector<uint32_t> trace;
  std::vector<std::string> boxes;
  int roundStandings = 0;
  int eventStandings = 0;
};

TEST_F(InternetShots, AnOfficialRoundRegistersPostsRanksUploadsAndEndsWithStateEight) {
  // Static so that the lambdas below can count in it without a capture. It outlives the test,
  // hence the reset on the next line for a repeated run.
  static RoundRun run;
  run = RoundRun{};
  gNetGameFlags = kNetGameOfficial;
  gTournamentNumber = 2;
  service.board = {MakeEntry("ann", 1, 8, 0, 2, 1)};
  // The doubles of both standings screens answer at once with the message that they were closed,
  // so the flow moves on with nobody at the screen.
  gTournamentServices.showEventStandings = [] {
    ++run.eventStandings;
    PostGolfMessage(kGolfStandingsClosed, 0);
  };
  gTournamentServices.showRoundStandings = [](uint32_t kind) {
    EXPECT_EQ(kind, 2u);
    ++run.roundStandings;
    // An aborted game must go to its end here; reporting the standings closed would carry the
    // round on.
    PostGolfMessage(gCurrentGame->gameAborted ? kGolfEndGame : kGolfStandingsClosed, 0);
  };
  // The last hole's card fails twice: the player retries, it fails again,
  // he retries, it gets through.
  GolfHarness harness;
  StrokeScript script;
  // Seat 0 needs 2 strokes on hole index 17. Index 16 is not listed and takes the default of 4, so
  // the round has 6 strokes in all.
  script.holes[17] = {2, 4, 4, 4};
  script.Install(harness);
  // The script's handler is kept and called first: it adds the stroke and places the ball, which
  // RecordShotStatistics then reads. In the other order each stroke would be recorded before it
  // was played. The handler points into script, which must stay alive while the harness pumps.
  const auto played = harness.onCall;
  harness.onCall = [played](FlowCall call) {
    played(call);
    if (call == FlowCall::kBeginTurn && gCurrentGame) gCurrentGame->RecordShotStatistics();
  };
  auto *game = dynamic_cast<INetTournamentGame *>(NewGame(16, 1));
  ASSERT_NE(game, nullptr);
  std::snprintf(Rec(game, 0).netName, sizeof Rec(game, 0).netName, "%s", "ann");
  // Zero-based: the round starts on the 17th hole and its two holes end on the 18th.
  game->courseSelection.firstHole = 16;
  game->courseSelection.currentHole = 16;
  game->courseSelection.holeCount = 2;
  // Registration (2 posts), hole 17 (1), then the last hole's card fails,
  // the retry fails, the second retry gets through.
  service.updateAnswers = {true, true, true, false, false, true};
  service.failedStatus = 503;
  // The double also gives 0 once the list is empty, so the values alone steer nothing; the check
  // at the end that the list is empty shows that at least five boxes asked for an answer.
  Answers() = {0, 0, 0, 0, 0};  // retry, status, retry, status, posted
  game->StartGame();
  harness.Pump(100000);
  ASSERT_FALSE(harness.trace.empty());
  EXPECT_EQ(harness.trace.back(), kGolfEndGame);
  EXPECT_EQ(run.eventStandings, 1);
  EXPECT_GE(run.roundStandings, 2);  // after hole 17 and at the round's end
  // Zero card, state 1, hole 17, the failed card and retry, the card, state 8.
  ASSERT_EQ(service.posts.size(), 7u);
  EXPECT_EQ(service.posts[1].state, kRoundRegistered);
  EXPECT_EQ(service.posts[2].strokes[16], 4);
  EXPECT_EQ(service.posts[5].strokes[17], 2);
  EXPECT_EQ(service.posts[6].state, kRoundDone);
  // Every stroke of the round went up.
  EXPECT_EQ(service.shotHoles, (std::vector<int32_t>{17, 17, 17, 17, 18, 18}));
  const std::string refused = "card refused";
  const std::string question = GameText("gFailedToPostStr", 0, "Your score could not be posted. Try again?");
  const std::string posting = GameText("gPostingScoreStr", 0, "Posting your score...");
  EXPECT_EQ(Boxes(), (std::vector<std::string>{refused, question, posting, refused, question, posting,
                                                GameText("gScorePostedStr", 0, "Your score has been posted."),
                                                GameText("gOfficialTournStr", 0, "Your official tournament round is over.")}));
  EXPECT_TRUE(Answers().empty());
}

// ---- the same round through the HTTP client and the services' stand-in ----------------------

TEST_F(InternetShots, AnOfficialRoundThroughTheHttpClientAndTheStandIn) {
  standin::Server standin;
  standin.AddAccount("ann", "Secret");
  std::strncpy(gInetPassword, "secret", sizeof gInetPassword - 1);
  // Points the services at the local server before the game is made, so its requests go there and
  // not to the default host.
  gTourTrakServiceHost = gShotServiceHost = standin.Host();
  SetAccountHost(0, standin.Host().c_str());
  // Replaces the maker of doubles from SetUp, so the game registers through the real HTTP client.
  // TearDown takes this one out again.
  gTourTrakClientMaker = MakeHttpTourTrakClient;
  gStatsLineClient = StatsLineClient{OpenStatsLineClient, PostStatsLineNow, CloseStatsLineClient};
  // Ten bytes: the nine characters of the name and its terminator. The blank in it is what the
  // statistics line at the end checks.
  std::memcpy(gNetPlayerRecord.bytes + SessionRecord::kCourseKeyNameAt, "Old Links", 10);
  // A mark to follow through the program: the same byte must turn up at offset 80 of every shot
  // upload.
  gNetGameRecord.bytes[SessionRecord::kCourseKeyAt] = 0x5C;
  gNetGameFlags = kNetGameOfficial;
  gTournamentNumber = 2;
  static int eventStandings = 0;
  eventStandings = 0;
  gTournamentServices.showEventStandings = [] {
    ++eventStandings;
    PostGolfMessage(kGolfStandingsClosed, 0);
  };
  gTournamentServices.showRoundStandings = [](uint32_t) {
    PostGolfMessage(gCurrentGame->gameAborted ? kGolfEndGame : kGolfStandingsClosed, 0);
  };
  GolfHarness harness;
  StrokeScript script;
  script.holes[17] = {2, 4, 4, 4};
  script.Install(harness);
  const auto played = harness.onCall;
  harness.onCall = [played](FlowCall call) {
    played(call);
    if (call == FlowCall::kBeginTurn && gCurrentGame) gCurrentGame->RecordShotStatistics();
  };
  auto *game = dynamic_cast<INetTournamentGame *>(NewGame(16, 1));
  ASSERT_NE(game, nullptr);
  std::snprintf(Rec(game, 0).netName, sizeof Rec(game, 0).netName, "%s", "ann");
  game->courseSelection.firstHole = 16;
  game->courseSelection.currentHole = 16;
  game->courseSelection.holeCount = 2;
  game->StartGame();
  harness.Pump(100000);
  ASSERT_FALSE(harness.trace.empty());
  EXPECT_EQ(harness.trace.back(), kGolfEndGame);
  EXPECT_EQ(eventStandings, 1);

  // The statuses of the first six tracking requests, to be read side by side with the first six
  // commands.
  std::vector<int> chain;
  for (const auto &seen : standin.Seens())
    if (seen.path.rfind(standin::kTrackPath, 0) == 0 && chain.size() < 6) chain.push_back(seen.status);
  const std::vector<std::string> commands = standin.TrackCommands();
  ASSERT_GE(commands.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(commands.begin(), commands.begin() + 6),
            (std::vector<std::string>{"InitScorecard", "InitTournament", "InitCourse", "InitTournament",
                                      "InitScorecard", "CheckCourseGUID"}));
  // The first InitScorecard and InitTournament are answered 390. InitCourse is accepted, after
  // which the tournament and then the scorecard are sent again and succeed, followed by the course
  // check.
  EXPECT_EQ(chain, (std::vector<int>{390, 390, 200, 200, 200, 200}));
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "CheckCourseGUID"), 1);
  EXPECT_GE(std::count(commands.begin(), commands.end(), "LeaderBoard"), 1);
  // The card the service keeps: both holes' strokes and the round done.
  const std::string card = standin.Card("ann");
  // The strokes start at byte 44, one byte for each hole, so hole index 16 is byte 60 and index 17
  // byte 61. The state word takes the last four bytes, 80 to 83.
  ASSERT_EQ(card.size(), 84u);
  EXPECT_EQ(card[44 + 16], 4);
  EXPECT_EQ(card[44 + 17], 2);
  EXPECT_EQ(standin::Get32(card, 80), kRoundDone);
  // Every stroke's shot, each whole with its hole.
  std::vector<uint32_t> shotHoles;
  for (const auto &seen : standin.Seens()) {
    if (seen.path != standin::kShotPath) continue;
    // The length word sits at 196 and ends at 200; with room for 2048 bytes after it that makes
    // 2248. The body has this size for every shot, however small the length it states.
    ASSERT_EQ(seen.body.size(), 2248u);
    shotHoles.push_back(standin::Get32(seen.body, 44));
    const uint32_t length = standin::Get32(seen.body, 196);
    EXPECT_GT(length, 0u);
    EXPECT_LE(length, 2048u);
    EXPECT_EQ(static_cast<uint8_t>(seen.body[80]), 0x5C);
  }
  EXPECT_EQ(shotHoles, (std::vector<uint32_t>{17, 17, 17, 17, 18, 18}));

  // The game's start reported as statistics lines: the course name with
  // its blank arrives as it was.
  game->LogGameStart(1, nullptr);
  const auto lines = standin.StatsLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "QRLStats:session=0;CourseName=Old Links"), lines.end());

  // TearDown does not put these globals back, so the test does. The hosts in particular name a
  // server that is gone once the test returns.
  gStatsLineClient = StatsLineClient{};
  std::memset(&gNetPlayerRecord, 0, sizeof gNetPlayerRecord);
  gTourTrakServiceHost = gShotServiceHost = kDefaultServiceHost;
  SetAccountHost(1, nullptr);
  std::memset(gInetPassword, 0, sizeof gInetPassword);
  std::memset(&gNetGameRecord, 0, sizeof gNetGameRecord);
}

// An unscored VORN round registers and posts nothing; the checkpoint's copy
// of the card is the current game's client's.
TEST_F(Internet, TheHttpClientOfAnUnscoredVornRoundStaysSilentAndItsCardIsTheCheckpoints) {
  standin::Server standin;
  standin.AddAccount("ann", "Secret");
  std::strncpy(gInetPassword, "secret", sizeof gInetPassword - 1);
  gTourTrakServiceHost = standin.Host();
  // The client looks at the current game, so a VORN game has to be current before noScoring can
  // have its effect.
  GameModeBase *vorn = NewGame(7, 1);
  ASSERT_NE(vorn, nullptr);
  ASSERT_EQ(vorn->GetGameMode(0), 7);
  gVornGame.noScoring = 1;
  HttpTourTrakClient client;
  uint32_t pars[18] = {};
  char reply[kServiceReplyBytes] = {};
  // With scoring off, registration answers 500 on its own, while the two posts report success so
  // that play goes on. The empty list of paths proves that none of the three reached the server.
  EXPECT_EQ(client.InitScorecard("ann", "Harrow", pars, 0, reply, sizeof reply), 500);
  int32_t status = -1;
  EXPECT_EQ(client.UpdateScorecard(reply, sizeof reply, &status), 1);
  EXPECT_EQ(client.SendScorecard(kRoundDone), 1);
  EXPECT_TRUE(standin.Paths().empty());
  // A global that outlasts the game; it must be 0 again for the sends below and for later tests.
  gVornGame.noScoring = 0;
  // Scored, it is sent; the service lacking the tournament, the chain
  // brings it and the card goes up again.
  EXPECT_EQ(client.SendScorecard(kRoundDone), 1);
  EXPECT_EQ(standin.TrackCommands(), (std::vector<std::string>{"UpdateScorecard", "InitTournament", "InitCourse",
                                                               "InitTournament", "UpdateScorecard"}));

  gTourTrakClientMaker = MakeHttpTourTrakClient;
  // Deletes the VORN game and makes the tournament game current, so the checkpoint functions below
  // work on this game's client and not on the local one above.
  INetTournamentGame *game = Prepared();
  ASSERT_NE(game, nullptr);
  ASSERT_NE(dynamic_cast<HttpTourTrakClient *>(game->GetClient()), nullptr);
  uint8_t card[kClientCardBytes];
  GetCurrentClientCard(card);
  EXPECT_STREQ(reinterpret_cast<const char *>(card), "ann");
  EXPECT_EQ(standin::Get32(std::string(card, card + kClientCardBytes), TourTrakCard::kStateAt), kRoundRegistered);
  // Four bytes, so the terminator goes over with the name. The name and one hole are changed to
  // tell the new card from the one the client had.
  std::memcpy(card, "bob", 4);
  card[TourTrakCard::kFirstHolesAt] = 5;
  SetCurrentClientCard(card);
  const auto *client2 = dynamic_cast<HttpTourTrakClient *>(game->GetClient());
  // Compares the bytes held by the client itself, which shows that the whole card was written into
  // it.
  EXPECT_EQ(std::memcmp(client2->Card().bytes, card, kClientCardBytes), 0);
  gTourTrakServiceHost = kDefaultServiceHost;
  std::memset(gInetPassword, 0, sizeof gInetPassword);
}

// ---- the match ---------------------------------------------------------------------------

class InternetMatch : public Internet {
 protected:
  // The preparation's golfer image cache goes with the test.
  void TearDown() override {
    // The game goes first and the image cache after it. The handle is then zeroed, so that a later
    // test does not use or dispose of it again.
    Internet::TearDown();
    if (gGolferCache) JW_MemDisposeHandle(gGolferCache);
    gGolferCache = 0;
  }
  // Hides the base fixture's Prepared, which is not virtual: tests of this class get a match with
  // two people seated. Only seat 0 has a net name, the one the round is registered under.
  INetTourneyMatchGame *Prepared() {
    auto *game = dynamic_cast<INetTourneyMatchGame *>(NewGame(17, 2));
    EXPECT_NE(game, nullptr);
    if (!game) return nullptr;
    std::snprintf(Rec(game, 0).netName, sizeof Rec(game, 0).netName, "%s", "ann");
    std::snprintf(game->courseSelection.courseText3, kCourseTextBytes, "%s", "Harrow");
    game->PrepareGame();
    return game;
  }
};

TEST_F(InternetMatch, IsMatchPlayByIdUntilTheSetUpStoresItsOwn) {
  INetTourneyMatchGame *game = Prepared();
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->GetGameMode(0), 8);
  EXPECT_EQ(game->GetGameMode(1), 6);
  EXPECT_EQ(game->GetGameMode(2), 17);
  EXPECT_NE(dynamic_cast<MatchPlayGame *>(game), nullptr);
  EXPECT_EQ(game->allowMulligans, 0u);
}

TEST_F(InternetMatch, HolesWonByThisMachinesPlayerPostTwoEveryOtherOne) {
  INetTourneyMatchGame *game = Prepared();
  ASSERT_NE(game, nullptr);
  ASSERT_TRUE(game->IsRegistered());
  // The registration's first post already carries results (none yet).
  ASSERT_FALSE(service.posts.empty());
  // Unlike the stroke-play card of zeros, the match's first card already holds 1 for the current
  // hole, meaning not won.
  EXPECT_EQ(service.posts[0].strokes[0], 1);
  CourseSelection &cs = game->courseSelection;
  cs.firstHole = 1;
  cs.currentHole = 3;
  // For player 0, hole 1 is his and posts 2, holes 2 and 3 post 1. For player 1 it is hole 3 that
  // posts 2. Hole 0 posts 1 even though it lies before the first hole, and hole 4 stays 0 although
  // a result is stored for it.
  struct {
    uint32_t local;
    std::array<uint8_t, 5> posted;
  } cases[] = {{0, {1, 2, 1, 1, 0}}, {1, {1, 1, 1, 2, 0}}};
  // Hole 0 before the first hole has no result; 1 won by player 0; 2
  // halved; 3 won by player 1; 4 beyond the current hole.
  game->holeResult[0] = -1;
  game->holeResult[1] = 0;
  game->holeResult[2] = -1;
  game->holeResult[3] = 1;
  game->holeResult[4] = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.local);
    game->localPlayer = c.local;
    service.posts.clear();
    EXPECT_EQ(game->SendHoleScores(1), 1);  // the argument changes nothing
    ASSERT_EQ(service.posts.size(), 1u);
    for (size_t h = 0; h < c.posted.size(); ++h) EXPECT_EQ(service.posts[0].strokes[h], c.posted[h]) << h;
    EXPECT_EQ(service.posts[0].putts, kZeroCard);
  }
}

// In the stroke-play game another player's stroke posts nothing. In a match it can settle the
// hole, so this machine posts its card on the opponent's turn too.
TEST_F(InternetMatch, TheOpponentHolingOutDecidesAndPostsTheHole) {
  INetTourneyMatchGame *game = Prepared();
  ASSERT_NE(game, nullptr);
  game->localPlayer = 0;
  game->courseSelection.currentPlayer = 1;
  GolfPlayer *other = game->playerGroup->players[1];
  SetCurrentPlayer(other);
  other->record.ballAnim.ball.inCup = 1;
  // Drops the registration's posts, so the single one counted below comes from the opponent's ball
  // going in.
  service.posts.clear();
  EXPECT_EQ(game->RecordShotStatistics(), 0);
  EXPECT_EQ(service.posts.size(), 1u);
  SetCurrentPlayer(nullptr);
}

TEST_F(InternetMatch, TheStandingsBringTheMatchBoard) {
  INetTourneyMatchGame *game = Prepared();
  ASSERT_NE(game, nullptr);
  service.board = {MakeEntry("ann", 1, 8, 0, 2, 1)};
  // The standings themselves were served, yet the fetch counts as failed without the match board.
  EXPECT_EQ(game->FetchStandings(), 0);  // the match board failed
  service.matchBoardMark = 0x3C;
  EXPECT_EQ(game->FetchStandings(), 1);
  EXPECT_EQ(game->matchBoard[0], 0x3C);
  EXPECT_EQ(game->matchBoard[kMatchBoardBytes - 1], 0x3C);
  service.boardOk = false;
  // A new mark, to show whether the match board is still taken when the standings fail. It is not:
  // the board keeps the 0x3C of the last good fetch.
  service.matchBoardMark = 0x11;
  EXPECT_EQ(game->FetchStandings(), 0);
  EXPECT_EQ(game->matchBoard[0], 0x3C);
}

}  // namespace
