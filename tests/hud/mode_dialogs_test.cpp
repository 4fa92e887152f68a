// The modes' boards over the round, on the pages of the software renderer
// with the art, fonts and texts the data tool wrote: the match texts, the
// network match table's pages, the end-of-hole messages and the order of
// the skins result.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../display/display_test_util.h"
#include "hud_test_start.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/events/field_entry.h"
#include "game/events/season_tour.h"
#include "game/events/tournament_game.h"
#include "game/events/tournament_roster.h"
#include "game/modes/skins_game.h"
#include "game/modes/team_cup.h"
#include "game/online/internet_player.h"
#include "frontend/leaderboard/run_leaderboard.h"
#include "gfx/cora/window.h"
#include "hud/dialogs/mode_dialogs.h"
#include "hud/dialogs/standings_view.h"
#include "hud/hud_bar.h"
#include "platform/platform.h"
#include "platform/winmsg.h"
#include "scene/anims/anim_list.h"
#include "support/png_image.h"
#include "sys/appstate.h"
#include "ui/game_text.h"

namespace {

TEST(MatchTexts, StatusAndResult) {
  struct Case {
    bool decided;
    int32_t lead, holesLeft;
    std::string want;
  } cases[] = {
      {false, 0, 5, "All square"},
      {false, 2, 5, "2 UP"},
      {false, -2, 5, "2 DOWN"},
      {true, 0, 0, "Halved"},
      {true, 3, 2, "3 and 2"},  // decided with two to play
      {true, 1, 0, "1 UP"},     // won on the last hole
  };
  for (const Case &c : cases) {
    char text[32];
    const int32_t n = c.decided ? MatchResultText(text, sizeof text, c.lead, c.holesLeft)
                                : MatchStatusText(text, sizeof text, c.lead);
    EXPECT_EQ(text, c.want);
    EXPECT_EQ(n, static_cast<int32_t>(c.want.size()));
  }
  char tiny[4];
  MatchResultText(tiny, sizeof tiny, 3, 2);
  EXPECT_STREQ(tiny, "3 a");
}

std::vector<uint8_t> Board(uint32_t count, uint32_t rows) {
  std::vector<uint8_t> b(4 + rows * kMatchBoardRowBytes, 0);
  std::memcpy(b.data(), &count, 4);
  for (uint32_t i = 0; i < rows; ++i) {
    uint8_t *r = b.data() + 4 + i * kMatchBoardRowBytes;
    r[0] = static_cast<uint8_t>(i + 1);  // holes played
    r[2] = 2;                            // A won
    std::memset(r + 4, 'A', kMatchBoardNameBytes);  // a name that fills its field
    r[4 + kMatchBoardNameBytes] = 1;                // B won
    std::memcpy(r + 6 + kMatchBoardNameBytes, "Bea", 3);
  }
  return b;
}

TEST(MatchBoard, PagesFiveAtATimeAndReadsOnlyWhatIsThere) {
  const std::vector<uint8_t> b = Board(7, 7);
  ASSERT_EQ(MatchBoardRowCount(b.data(), b.size()), 7u);
  uint32_t first = 0, end = 5;
  std::vector<std::pair<uint32_t, uint32_t>> pages;
  for (int i = 0; i < 3; ++i) {
    NextMatchPage(7, first, end);
    pages.push_back({first, end});
  }
  EXPECT_EQ(pages, (std::vector<std::pair<uint32_t, uint32_t>>{{5, 7}, {0, 5}, {5, 7}}));

  // A count beyond the reply reads only the rows the bytes hold.
  const std::vector<uint8_t> lying = Board(1000000, 3);
  EXPECT_EQ(MatchBoardRowCount(lying.data(), lying.size()), 3u);
  EXPECT_EQ(MatchBoardRowCount(lying.data(), 3), 0u);
  const MatchBoardRow row = ReadMatchBoardRow(lying.data(), lying.size(), 2);
  EXPECT_EQ(row.holesPlayed, 3);
  EXPECT_EQ(row.wonA - row.wonB, 1);
  EXPECT_EQ(std::string(row.nameA), std::string(kMatchBoardNameBytes, 'A'));
  EXPECT_STREQ(row.nameB, "Bea");
  EXPECT_STREQ(ReadMatchBoardRow(lying.data(), lying.size(), 3).nameA, "");
}

TEST(CupBoards, ScoreAndTheColumnOfStartedMatches) {
  struct Case {
    int32_t won0, won1, halved;
    const char *want;
  } cases[] = {{3, 2, 1, "3.5 - 2.5"}, {3, 2, 2, "4 - 3"}, {0, 0, 0, "0 - 0"}, {1, 0, 3, "2.5 - 1.5"}};
  for (const Case &c : cases) {
    char text[32];
    CupScoreText(c.won0, c.won1, c.halved, text, sizeof text);
    EXPECT_STREQ(text, c.want);
  }
  KelmarCupMatch cup;
  for (uint16_t m = 0; m < 5; ++m) cup.SetMatchKind(0, m, 1);
  cup.SetMatchHolesPlayed(0, 0, 4);
  cup.SetMatchKind(0, 1, 0);  // the person's match, not begun yet
  EXPECT_EQ(CupStatusRows(cup, 0, 5), 2);
  cup.SetMatchHolesPlayed(0, 2, 1);
  EXPECT_EQ(CupStatusRows(cup, 0, 5), 3);
  cup.SetMatchHolesPlayed(0, 30, 3);
  cup.SetMatchHolesPlayed(0, 31, 1);
  EXPECT_EQ(CupStatusRows(cup, 30, 5), 2);  // the table ends at match 31
}

TEST(Standings, PagesScoresAndButtons) {
  // Ten rows a page; the rows left out of a page are stepped over too.
  EXPECT_EQ(NextStandingsPage(0, 0, 25), 10u);
  EXPECT_EQ(NextStandingsPage(10, 0, 25), 20u);
  EXPECT_EQ(NextStandingsPage(20, 0, 25), 0u);
  EXPECT_EQ(NextStandingsPage(0, 3, 25), 13u);
  EXPECT_EQ(NextStandingsPage(0, 0, 10), 0u);
  char text[16];
  for (auto [score, want] : {std::pair{0, "E"}, {-3, "-3"}, {2, "+2"}}) {
    FormatStandingsScore(score, text, sizeof text);
    EXPECT_STREQ(text, want);
  }
  // Bits: continue, next page, save, quit.
  struct Case {
    uint32_t kind;
    uint16_t mode;
    bool turnOrder;
    uint32_t want;
  } cases[] = {{0, 2, false, 15}, {1, 2, false, 15}, {6, 2, false, 15}, {0, 6, true, 11}, {2, 2, false, 3},
               {2, 13, false, 11}, {3, 2, false, 3}, {4, 13, false, 3}, {5, 13, false, 3}};
  for (const Case &c : cases)
    EXPECT_EQ(LeaderboardButtons(c.kind, c.mode, c.turnOrder), c.want) << c.kind << " " << c.mode;
  EXPECT_STREQ(LeaderboardArt(0, 14, false), "leader4back.fsh");
  EXPECT_STREQ(LeaderboardArt(2, 13, true), "leader1back.fsh");
  EXPECT_STREQ(LeaderboardArt(2, 2, false), "leader2back.fsh");
  EXPECT_STREQ(LeaderboardArt(5, 13, false), "leader3back.fsh");
}

TEST(Standings, ATitleOfLongNamesIsCut) {
  GameModeBase game;
  gCurrentGame = &game;
  std::memset(game.courseSelection.courseText4, 'c', kCourseTextBytes - 1);
  char title[kLeaderboardTitleBytes];
  LeaderboardTitle(0, title);
  EXPECT_EQ(std::strlen(title), kLeaderboardTitleBytes - 1u);
  std::memset(game.courseSelection.courseText4, 0, kCourseTextBytes);
  std::strcpy(game.courseSelection.courseText4, "Lakeside^Open");
  LeaderboardTitle(0, title);
  EXPECT_STREQ(title, "Lakeside");  // cut at the first "^"
  gCurrentGame = nullptr;
}

PlatResult QuietQueue(PlatHwnd, uint32_t, PlatWParam, PlatLParam) { return 0; }

class BoardsTest : public dtest::Display {
 protected:
  void SetUp() override {
    dtest::Display::SetUp();
    StartHudDisplay();
    PLAT_RegisterClass("BoardsTestQueue", QuietQueue, 0);
    gQueueWindow = PLAT_CreateWindow(0, "BoardsTestQueue", "queue", 0, 0, 0, 10, 10, 0);
    boxes_.clear();
    PLAT_SetMessageBoxHook([this](const char *text, const char *, uint32_t) {
      boxes_.push_back(text ? text : "");
      return 0;
    });
  }
  void TearDown() override {
    PLAT_SetMessageBoxHook(nullptr);
    SetCurrentPlayer(nullptr);
    gCurrentGame = nullptr;
    delete game_;
    PLAT_DestroyWindow(gQueueWindow);
    gQueueWindow = 0;
    FreeHudPageMasks();
    StopHudDisplay();
    dtest::Display::TearDown();
  }
  std::vector<uint32_t> GolfMessages() {
    std::vector<uint32_t> out;
    PlatMsg m;
    while (PLAT_PeekMessage(&m, gQueueWindow, kGolfMessage, kGolfMessage, PM_REMOVE))
      out.push_back(static_cast<uint32_t>(m.wParam));
    return out;
  }
  // The next board is closed with Escape as soon as it runs.
  void CloseNextBoard() { PLAT_PostMessage(gQueueWindow, WM_CHAR, kUiKeyEscape, 0); }

  GameModeBase *game_ = nullptr;
  std::vector<std::string> boxes_;
};

TEST_F(BoardsTest, EndOfHoleMessages) {
  char text[128];
  EXPECT_FALSE(TimedGameMessageText(4, "Ann", text, sizeof text));  // no text: no box
  EXPECT_FALSE(TimedGameMessageText(0, "Ann", text, sizeof text));
  EXPECT_FALSE(TimedGameMessageText(12, "Ann", text, sizeof text));
  ASSERT_TRUE(TimedGameMessageText(1, "Ann", text, sizeof text));
  EXPECT_STREQ(text, gEndOfHoleStrings[0]);
  ASSERT_TRUE(TimedGameMessageText(7, "Ann", text, sizeof text));
  EXPECT_EQ(std::string(text), std::string("Ann ") + gEndOfHoleStrings[6]);
  ShowTimedGameMessageNow(4, "Ann");
  EXPECT_TRUE(boxes_.empty());
  // The pro-am's pick-up notice comes in the same box.
  ASSERT_NE(gPickUpStr, nullptr);
  ShowPickUpMessageNow();
  EXPECT_EQ(boxes_, std::vector<std::string>{gPickUpStr});
}

TEST_F(BoardsTest, SkinsResultShowsTheCarryOverOnceThenTheBoard) {
  auto *skins = new SkinsGame;
  game_ = skins;
  gCurrentGame = skins;
  for (int seat = 0; seat < 2; ++seat) skins->playerGroup->GetPlayer(seat)->record.flags = kGolferInUse;
  struct Case {
    uint32_t carry, won;
    int message;  // 0 none
    uint32_t carryAfter, wonAfter;
  } cases[] = {{1, 0, 1, 0, 0}, {0, 1, 2, 0, 1}, {1, 1, 1, 0, 1}, {0, 0, 0, 0, 0}};
  for (const Case &c : cases) {
    skins->pendingNextHole = c.carry;
    skins->playoff = c.won;
    boxes_.clear();
    CloseNextBoard();
    ShowSkinsResultNow();
    if (c.message) {
      EXPECT_EQ(boxes_, std::vector<std::string>{gEndOfHoleStrings[c.message - 1]});
    } else {
      EXPECT_TRUE(boxes_.empty());
    }
    EXPECT_EQ(skins->pendingNextHole, c.carryAfter);
    EXPECT_EQ(skins->playoff, c.wonAfter);
    EXPECT_EQ(GolfMessages(), std::vector<uint32_t>{kGolfStandingsClosed});
  }
  // Over: the board closes the game.
  skins->gameAborted = 1;
  CloseNextBoard();
  ShowSkinsDialogNow();
  EXPECT_EQ(GolfMessages(), std::vector<uint32_t>{kGolfEndGame});
}

TEST_F(BoardsTest, ClosingTheStandingsPostsByKind) {
  game_ = new GameModeBase;
  gCurrentGame = game_;
  struct Case {
    uint32_t kind;
    std::vector<uint32_t> want;
  } cases[] = {{0, {kGolfStandingsClosed}}, {1, {kGolfStandingsClosed}}, {2, {kGolfEndGame}}, {3, {}}};
  for (const Case &c : cases) {
    LeaderboardScreen board(0, c.kind, "leader1back.fsh");
    StandingsView_Close(board);
    EXPECT_EQ(GolfMessages(), c.want) << c.kind;
  }
}

TEST_F(BoardsTest, TheStandingsPageThroughTheFieldTenAtATime) {
  auto *event = new TournamentGame;
  game_ = event;
  gCurrentGame = event;
  TournamentRoster &field = *event->roster;
  // A golfer of the group who is out of play is left out of the table.
  GolfPlayer *out = event->playerGroup->GetPlayer(0);
  std::strcpy(out->record.name, "Golfer 5");
  out->record.flags = kGolferInUse | kGolferOutOfPlay;
  for (int32_t i = 0; i < 25; ++i) {
    const std::string name = "Golfer " + std::to_string(i);
    std::unique_ptr<FieldEntry> e;
    if (i == 5) {
      e = std::make_unique<HumanEntry>(field.entryCount, &field);
      e->Init(field.entryCount - 1, &out->record);
    } else {
      e = std::make_unique<ListedEntry>(field.entryCount, &field);
      e->Init(field.entryCount - 1, name.c_str());
    }
    field.entries[field.entryCount++] = std::move(e);
  }
  field.listHead[2] = field.listHead[0] = 0;
  for (int32_t i = 0; i < field.entryCount; ++i) {
    field.entries[i]->JoinEvent(i - 1);
    field.entries[i]->score[0] = i - 3;  // "Golfer 3" is at even par
  }
  field.SortStandings();
  ASSERT_EQ(field.GetLinkedEntry(0, 5)->FindPlayer(), out);
  out->record.flags |= kGolferOutOfPlay;  // joining the event put him in play

  LeaderboardScreen board(0, 0, "leader1back.fsh");
  std::vector<std::pair<uint32_t, int32_t>> pages;  // first row, rows drawn
  for (int i = 0; i < 4; ++i) {
    const int32_t drawn = StandingsView_Paint(board);
    pages.push_back({board.firstRow, drawn});
    board.firstRow = NextStandingsPage(board.firstRow, gStandings.skipped, field.CountLinkedEntries(0));
  }
  EXPECT_EQ(pages, (std::vector<std::pair<uint32_t, int32_t>>{{0, 10}, {11, 10}, {21, 4}, {0, 10}}));
  char even[16];
  FormatStandingsScore(field.GetLinkedEntry(0, 3)->score[0], even, sizeof even);
  EXPECT_STREQ(even, gDrawRoundScore[0]);
}

// An event's final table is followed by the winner's movie when the
// person heads the field; not after a round's table, nor when he is second
// or has left the event.
TEST_F(BoardsTest, AnEventWonByThePersonEndsWithTheWinnersMovie) {
  static std::vector<std::string> played;
  const SeasonServices saved = gSeasonServices;
  gSeasonServices.playMovie = [](const char *name) { played.emplace_back(name); };
  struct Case {
    uint32_t kind;
    int32_t personScore;  // the others score 0, 1 and 2
    bool leftEvent;
    bool movie;
  } cases[] = {{2, -3, false, true}, {2, 5, false, false}, {2, -3, true, false}, {0, -3, false, false}};
  for (const Case &c : cases) {
    auto *event = new TournamentGame;
    delete game_;
    game_ = event;
    gCurrentGame = event;
    event->gameAborted = 1;  // the event is over: no turn-order timeout
    TournamentRoster &field = *event->roster;
    GolfPlayer *person = event->playerGroup->GetPlayer(0);
    std::strcpy(person->record.name, "Ann Rowe");
    person->record.flags = kGolferInUse;
    auto human = std::make_unique<HumanEntry>(field.entryCount, &field);
    human->Init(-1, &person->record);
    field.entries[field.entryCount++] = std::move(human);
    field.humanCount = 1;
    for (const char *name : {"Bo Lind", "Cal Fenn", "Dee Marsh"}) {
      auto e = std::make_unique<ListedEntry>(field.entryCount, &field);
      e->Init(field.entryCount - 1, name);
      field.entries[field.entryCount++] = std::move(e);
      ++field.listedCount;
    }
    field.listHead[2] = field.listHead[0] = 0;
    for (int32_t i = 0; i < field.entryCount; ++i) {
      field.entries[i]->JoinEvent(i - 1);
      field.entries[i]->score[0] = i == 0 ? c.personScore : i - 1;
    }
    field.SortStandings();
    if (c.leftEvent) person->record.flags |= kGolferOutOfPlay;
    played.clear();
    CloseNextBoard();
    RunLeaderboard(0, c.kind, 0);
    GolfMessages();
    EXPECT_EQ(played, c.movie ? std::vector<std::string>{kWinnerMovie} : std::vector<std::string>{})
        << c.kind << " " << c.personScore << " " << c.leftEvent;
  }
  gSeasonServices = saved;
}

// The standings board waves the leading team's flag beside each started
// match and none beside a level one; from the in-game menu in mid-hole it
// moves nothing on closing, at the hole's end it lets play go on.
TEST_F(BoardsTest, TheCupBoardWavesTheLeadersFlagsAndOnlyTheHolesEndMovesOn) {
  auto *cup = new KelmarCupMatch;
  game_ = cup;
  gCurrentGame = cup;
  cup->matchFormat = kCupFourBall;
  cup->currentMatch = 0;
  for (uint16_t m = 0; m < 5; ++m) cup->SetMatchKind(0, m, 1);
  const int32_t leads[] = {2, 0, -1};  // the first team 2 up, level, the second 1 up
  for (uint16_t m = 0; m < 3; ++m) {
    cup->SetMatchHolesPlayed(0, m, 4);
    cup->SetMatchResult(0, m, leads[m]);
  }
  static std::vector<int32_t> flagsSeen;
  flagsSeen.clear();
  // While the board runs: the flags it waves, then Escape.
  SetModalIdleStep([] {
    flagsSeen.push_back(ShownCupFlags());
    PLAT_PostMessage(gQueueWindow, WM_CHAR, kUiKeyEscape, 0);
    return 0;
  });
  ShowKelmarCupBoardsFromMenu();
  EXPECT_EQ(flagsSeen, std::vector<int32_t>{2});
  EXPECT_TRUE(GolfMessages().empty()) << "a look from the menu leaves the hole where it was";
  EXPECT_EQ(ShownCupFlags(), 0) << "the flags go with the board";
  ShowKelmarCupStandingsNow();
  EXPECT_EQ(GolfMessages(), std::vector<uint32_t>{kGolfStandingsClosed});
  cup->gameAborted = 1;
  ShowKelmarCupStandingsNow();
  EXPECT_EQ(GolfMessages(), std::vector<uint32_t>{kGolfEndGame});
  EXPECT_EQ(flagsSeen, (std::vector<int32_t>{2, 2, 2}));
  SetModalIdleStep(nullptr);
}

// An Internet round's standings come from the service's table, not a
// field: its rows page ten at a time, a count beyond the table is held to
// what it holds, and a name that fills its field ends there.
class NetStandingsGame : public InterNetPlayer, public GameModeBase {
 public:
  NetStandingsGame() : InterNetPlayer(nullptr) {}
  uint16_t GetGameMode(uint32_t) override { return 6; }
};

TEST_F(BoardsTest, AnInternetRoundsStandingsAreTheServicesRows) {
  auto *net = new NetStandingsGame;
  game_ = net;
  gCurrentGame = net;
  net->entryTable = new uint8_t[kStandingsTableBytes]();
  net->entryCount = 13;
  for (int32_t i = 0; i < 13; ++i) {
    uint8_t *e = net->GetEntryPtr(i);
    std::snprintf(reinterpret_cast<char *>(e), kStandingsNameBytes, "Player %d", i);
    e[kEntryRank] = static_cast<uint8_t>(i + 1);
  }
  std::memset(net->GetEntryPtr(4), 'n', kStandingsNameBytes);  // no end in the field
  net->GetEntryPtr(2)[kEntryState] = 4;                       // quit
  net->GetEntryPtr(1)[kEntryHighlight] = 1;                   // this machine's player
  EXPECT_EQ(StandingsRowCount(), 13);
  LeaderboardScreen board(0, 0, "leader1back.fsh");
  std::vector<std::pair<uint32_t, int32_t>> pages;
  for (int i = 0; i < 3; ++i) {
    const int32_t drawn = StandingsView_Paint(board);
    pages.push_back({board.firstRow, drawn});
    board.firstRow = NextStandingsPage(board.firstRow, gStandings.skipped, StandingsRowCount());
  }
  EXPECT_EQ(pages, (std::vector<std::pair<uint32_t, int32_t>>{{0, 10}, {10, 3}, {0, 10}}));
  net->entryCount = 1000;  // more than the table holds
  EXPECT_EQ(StandingsRowCount(), kMaxStandingsEntries);
  board.firstRow = 75;
  EXPECT_EQ(StandingsView_Paint(board), 5);

  // Asked for from the menu while the round goes on; over, the final table.
  net->playerGroup->GetPlayer(0)->record.flags = kGolferInUse;
  EXPECT_EQ(ChooseStandingsKind(kStandingsFromMenu), 6u);
  EXPECT_EQ(ChooseStandingsKind(2), 0u);
  net->gameAborted = 1;
  EXPECT_EQ(ChooseStandingsKind(kStandingsFromMenu), 0u);
}

// ---- the pages ----

// The board's page as the player sees it, taken while it waits for him,
// then closed with Escape.
testsupport::RgbImage gBoardPicture;
int BoardPictureThenEscape() {
  WINDOW *page = gPageWorlds[gWorkPage].window;
  gBoardPicture = testsupport::RgbFrom565(reinterpret_cast<const uint16_t *>(JW_GetImagePixels(page)), page->width,
                                          page->height, page->pitch / 2);
  PLAT_PostMessage(gQueueWindow, WM_CHAR, kUiKeyEscape, 0);
  return 0;
}

void ExpectBoardPage(const char *name) {
  ASSERT_GT(gBoardPicture.width, 0) << name << ": the board never waited";
  // Redrawn with QRL_UPDATE_REFERENCES=1 build-test/tests/test_hud --gtest_filter='BoardsTest.ThePages*'
  const auto match = testsupport::MatchReference(
      gBoardPicture, std::string(HUD_TEST_SOURCE_DIR) + "/" + name, 40.0,
      (std::filesystem::temp_directory_path() / (std::string("failed_") + name)).string());
  EXPECT_TRUE(match.matched) << name << ": " << match.message;
  gBoardPicture = {};
}

// A board closed over a round whose HUD is not up yet (the standings at a
// first tee come before the turn's HUD) puts back the page it was drawn
// over, the art's rectangle and the title's line where a long event name
// ran past the art's sides: nothing of it stays for the turn's HUD to be
// drawn over.
TEST_F(BoardsTest, AClosedBoardLeavesThePageItWasDrawnOver) {
  auto *event = new TournamentGame;
  game_ = event;
  gCurrentGame = event;
  std::snprintf(event->courseSelection.courseText4, kCourseTextBytes, "%s",
                "The Harrow Glen Invitational of the Old Oaks Parkland Society");
  // The round's picture, on the drawing page and on the background page
  // that keeps it.
  WINDOW *page = gPageWorlds[gWorkPage].window;
  auto *pixels = reinterpret_cast<uint16_t *>(JW_GetImagePixels(page));
  for (int32_t y = 0; y < page->height; ++y)
    for (int32_t x = 0; x < page->width; ++x) pixels[y * (page->pitch / 2) + x] = static_cast<uint16_t>(x * 7 + y * 13);
  JW_CopyWorldRect(&gPageWorlds[gBackgroundPage], &gScreenRect, &gPageWorlds[gWorkPage], &gScreenRect);
  const testsupport::RgbImage before = testsupport::RgbFrom565(pixels, page->width, page->height, page->pitch / 2);
  SetModalIdleStep(BoardPictureThenEscape);
  gRunLeaderboard = [](uint32_t pending, uint32_t kind) { RunLeaderboard(pending, kind, 0); };
  ShowStandingsFromMenuNow();
  const testsupport::RgbImage after = testsupport::RgbFrom565(pixels, page->width, page->height, page->pitch / 2);
  SetModalIdleStep(nullptr);
  gRunLeaderboard = nullptr;
  ASSERT_EQ(gBoardPicture.rgb.size(), before.rgb.size()) << "the board never waited";
  // Where the board drew: its art, and its title's ends beside the art.
  int drawn = 0, drawnBeside = 0, left = 0;
  for (int32_t y = 0; y < page->height; ++y)
    for (int32_t x = 0; x < page->width; ++x) {
      const size_t i = (static_cast<size_t>(y) * page->width + x) * 3;
      const bool board = std::memcmp(&gBoardPicture.rgb[i], &before.rgb[i], 3) != 0;
      drawn += board;
      drawnBeside += board && (x < 80 || x >= 720);
      left += std::memcmp(&after.rgb[i], &before.rgb[i], 3) != 0;
    }
  gBoardPicture = {};
  EXPECT_GT(drawn, 100000);
  EXPECT_GT(drawnBeside, 20) << "the title's line runs past the art";
  EXPECT_EQ(left, 0) << "pixels of the board left once closed";
}

// A field of 14 in an event's second round: its standings from the menu
// (the hole each is on, the scores), and the event's final leaderboard
// (rounds, totals, winnings); a served table of seven matches; the cup's
// four-ball board with a flag beside each leading match.
TEST_F(BoardsTest, ThePagesOfTheStandingsTheLeaderboardTheMatchTableAndTheCup) {
  auto *event = new TournamentGame;
  game_ = event;
  gCurrentGame = event;
  std::snprintf(event->courseSelection.courseText4, kCourseTextBytes, "%s", "Harrow Heath Classic");
  event->courseSelection.roundCount = 2;
  event->courseSelection.currentRound = 1;
  TournamentRoster &field = *event->roster;
  const char *names[] = {"Ann Rowe", "Bo Lind", "Cal Fenn", "Dee Marsh", "Eli Stone", "Fay Moor", "Gus Hale",
                         "Hal Brook", "Ivy Dale", "Jon Reed", "Kit Vane", "Lou Ash", "Max Pike", "Ned Cole"};
  for (int32_t i = 0; i < 14; ++i) {
    auto e = std::make_unique<ListedEntry>(field.entryCount, &field);
    e->Init(field.entryCount - 1, names[i]);
    field.entries[field.entryCount++] = std::move(e);
  }
  field.listHead[2] = field.listHead[0] = 0;
  for (int32_t i = 0; i < field.entryCount; ++i) {
    FieldEntry &e = *field.entries[i];
    e.JoinEvent(i - 1);
    e.score[0] = (i * 5) % 9 - 4;
    e.roundScore[0] = e.score[0] / 2;
    e.money[0] = 90000 / (i + 1);
  }
  field.SortStandings();
  SetModalIdleStep(BoardPictureThenEscape);
  gRunLeaderboard = [](uint32_t pending, uint32_t kind) { RunLeaderboard(pending, kind, 0); };

  ShowStandingsFromMenuNow();
  ExpectBoardPage("hud_standings_800.png");
  EXPECT_TRUE(GolfMessages().empty()) << "from the menu play goes on";

  event->gameAborted = 1;  // the event is over
  ShowRoundStandingsNow(2);
  ExpectBoardPage("hud_leaderboard_800.png");
  GolfMessages();

  // Seven matches: leads either way, one level, one decided.
  const struct {
    int holes, wonA, wonB;
    const char *a, *b;
  } matches[] = {{6, 3, 1, "Ann Rowe", "Bo Lind"}, {6, 2, 2, "Cal Fenn", "Dee Marsh"}, {1, 0, 1, "Eli Stone", "Fay Moor"},
                 {16, 5, 1, "Gus Hale", "Hal Brook"}, {9, 2, 4, "Ivy Dale", "Jon Reed"}, {3, 1, 0, "Kit Vane", "Lou Ash"},
                 {4, 0, 0, "Max Pike", "Ned Cole"}};
  std::vector<uint8_t> table(4 + 7 * kMatchBoardRowBytes, 0);
  table[0] = 7;
  for (size_t i = 0; i < 7; ++i) {
    uint8_t *r = table.data() + 4 + i * kMatchBoardRowBytes;
    r[0] = static_cast<uint8_t>(matches[i].holes);
    r[2] = static_cast<uint8_t>(matches[i].wonA);
    std::memcpy(r + 4, matches[i].a, std::strlen(matches[i].a));
    r[4 + kMatchBoardNameBytes] = static_cast<uint8_t>(matches[i].wonB);
    std::memcpy(r + 6 + kMatchBoardNameBytes, matches[i].b, std::strlen(matches[i].b));
  }
  ShowMatchInetDialog(table.data(), table.size());
  ExpectBoardPage("hud_match_table_800.png");
  GolfMessages();

  SetCurrentPlayer(nullptr);
  gCurrentGame = nullptr;
  delete game_;
  auto *cup = new KelmarCupMatch;
  game_ = cup;
  gCurrentGame = cup;
  std::snprintf(cup->courseSelection.courseText4, kCourseTextBytes, "%s", "Harrow Heath");
  cup->matchFormat = kCupFourBall;
  for (uint16_t m = 0; m < 5; ++m) {
    cup->SetMatchKind(0, m, 1);
    for (uint16_t t = 0; t < 2; ++t)
      for (uint16_t k = 0; k < 2; ++k) cup->SetMatchGolfer(t, m, k, static_cast<uint16_t>(2 * m + k));
  }
  const char *first[] = {"Ann Rowe", "Bo Lind", "Cal Fenn", "Dee Marsh", "Eli Stone", "Fay Moor", "Gus Hale",
                         "Hal Brook", "Ivy Dale", "Jon Reed"};
  const char *second[] = {"Kit Vane", "Lou Ash", "Max Pike", "Ned Cole", "Oda Finch", "Pat Quill", "Rex Hume",
                          "Sal Penn", "Tam Grey", "Uma West"};
  for (int k = 0; k < 10; ++k) {
    std::snprintf(cup->teams[0].roster[k].name, kCupNameBytes, "%s", first[k]);
    std::snprintf(cup->teams[1].roster[k].name, kCupNameBytes, "%s", second[k]);
  }
  cup->teams[0].matchesWon = 3;
  cup->teams[1].matchesWon = 2;
  cup->teams[0].matchesHalved = cup->teams[1].matchesHalved = 1;
  const int32_t leads[] = {2, 0, -1, 3};
  for (uint16_t m = 0; m < 4; ++m) {
    cup->SetMatchHolesPlayed(0, m, static_cast<uint16_t>(5 + m));
    cup->SetMatchResult(0, m, leads[m]);
  }
  ShowKelmarCupBoardsFromMenu();
  ExpectBoardPage("hud_cup_board_800.png");
  SetModalIdleStep(nullptr);
  gRunLeaderboard = nullptr;
}

TEST_F(BoardsTest, NetworkBoardsCloseThemselves) {
  auto *skins = new SkinsGame;
  game_ = skins;
  gCurrentGame = skins;
  skins->networkGame = 1;
  uint32_t now = 50000000;
  PlatTestClock clock{[&] { return now; }, [&](uint32_t ms) { now += ms; }};
  PLAT_SetTestClock(&clock);
  // Nobody presses anything: every frame moves the clock a second on.
  SetModalIdleStep([] {
    PLAT_Sleep(1000);
    return 0;
  });
  const uint32_t start = now;
  ShowShootoutStandingsNow(-1);
  EXPECT_GE(now - start, kTurnOrderDialogMs);
  EXPECT_LT(now - start, kTurnOrderDialogMs + 3000);
  EXPECT_EQ(GolfMessages(), std::vector<uint32_t>{kGolfStandingsClosed});
  SetModalIdleStep(nullptr);
  PLAT_SetTestClock(nullptr);
}

// The round's standings are closed by a key while the player's hand is
// still on the mouse and the keys: what follows the close stays with the
// board and never reaches the round behind it (a click there would aim the
// next stroke).
TEST_F(BoardsTest, TheRoundsStandingsKeepTheInputThatFollowsTheirClose) {
  auto *event = new TournamentGame;
  game_ = event;
  gCurrentGame = event;
  event->gameAborted = 1;
  uint32_t now = 50000000;
  PlatTestClock clock{[&] { return now; }, [&](uint32_t ms) { now += ms; }};
  PLAT_SetTestClock(&clock);
  SetModalIdleStep([] {
    PLAT_PostMessage(gQueueWindow, WM_CHAR, kUiKeyEscape, 0);
    PLAT_PostMessage(gQueueWindow, WM_LBUTTONDOWN, 0, PLAT_MAKELPARAM(300, 200));
    PLAT_PostMessage(gQueueWindow, WM_LBUTTONUP, 0, PLAT_MAKELPARAM(300, 200));
    PLAT_PostMessage(gQueueWindow, WM_KEYDOWN, ' ', 0);
    return 0;
  });
  gRunLeaderboard = [](uint32_t pending, uint32_t kind) { RunLeaderboard(pending, kind, 0); };
  ShowRoundStandingsNow(2);
  gRunLeaderboard = nullptr;
  SetModalIdleStep(nullptr);
  PLAT_SetTestClock(nullptr);
  EXPECT_EQ(GolfMessages(), std::vector<uint32_t>{kGolfEndGame});
  PlatMsg m;
  EXPECT_FALSE(PLAT_PeekMessage(&m, gQueueWindow, WM_MOUSEMOVE, WM_MBUTTONDBLCLK, PM_NOREMOVE))
      << "a mouse message 0x" << std::hex << m.message << " left for the round";
  EXPECT_FALSE(PLAT_PeekMessage(&m, gQueueWindow, WM_KEYDOWN, WM_KEYDOWN + 8, PM_NOREMOVE))
      << "a key message 0x" << std::hex << m.message << " left for the round";
}

}  // namespace
