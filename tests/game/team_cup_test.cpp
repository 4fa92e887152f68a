// The team cup: the fresh cup, the seating of a match, the simulated
// matches and their stages, the weather draw, the match decisions, the
// cup's end and its sudden death, its saved data, and whole cups played
// headless the way the team-cup screens drive them.
#include "game/modes/team_cup.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <memory>

#include "game/flow/golfer_profile.h"
#include "game/records/golfer_roster.h"
#include "hole_game_fixture.h"
#include "scorecard_fixture.h"
#include "support/scratch_program.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_file.h"
#include "sys/pending.h"
#include "ui/game_text.h"

using namespace hole_games;

namespace {

// Scripted draws for the cup; past the script, 0.
std::deque<int32_t> &Draws() {
  static std::deque<int32_t> draws;
  return draws;
}
int drawsTaken = 0;
int32_t ScriptedDraw() {
  // Counted even when the script has run out, so drawsTaken tells how many draws the cup asked
  // for, not how many were scripted.
  ++drawsTaken;
  if (Draws().empty()) return 0;
  const int32_t v = Draws().front();
  Draws().pop_front();
  return v;
}
// Replaces any draws left over and restarts the count, so each case can check its own number of
// draws. The Cup teardown puts Rand15 back; a test outside that fixture has to do it itself.
void Script(std::initializer_list<int32_t> draws) {
  Draws().assign(draws);
  drawsTaken = 0;
  gCupRandom = ScriptedDraw;
}

// What the cup boards and the winner screen were asked to show.
struct BoardLog {
  int scoreBoards = 0, standings = 0;
  std::vector<int32_t> winners;
};
BoardLog &Log() {
  static BoardLog log;
  return log;
}
void RecordBoards() {
  // Starts an empty log, so calling this again inside a loop separates the cases.
  Log() = BoardLog{};
  gCupBoards.showScoreBoard = [] {
    ++Log().scoreBoards;
    // Nobody is there to dismiss a board in a headless run, so it closes itself as soon as it has
    // been counted.
    CloseGameDialog();
  };
  gCupBoards.showStandings = [] {
    ++Log().standings;
    CloseGameDialog();
  };
  gCupBoards.showWinner = [](int32_t team) { Log().winners.push_back(team); };
}

const char *BuiltInName(int golfer) { return BuiltInGolferTable().displayNames[golfer]; }

// Every built-in golfer, all 28 professionals among them.
void UseBuiltInGolfers() {
  GolferRoster = BuiltInGolferTable();
  GolferRoster.proCount = kProGolfers;
}

// Every match of the cup decided; team 0 wins the first `won`, halves the
// next `halved` and loses the rest.
void DecideAll(KelmarCupMatch *game, int won, int halved) {
  for (uint16_t m = 0; m < kCupMatches; ++m) {
    // A result is holes up from one team's side, so team 1 gets the negative of team 0's. With won
    // 16 and halved 1, matches 0 to 15 get 2, match 16 gets 0 and matches 17 to 31 get -2. All
    // stand at 18 holes played, which decides even the halved ones.
    const int32_t r = m < won ? 2 : m < won + halved ? 0 : -2;
    for (uint16_t t = 0; t < 2; ++t) {
      game->SetMatchResult(t, m, t == 0 ? r : -r);
      game->SetMatchHolesPlayed(t, m, 18);
    }
  }
}

// Gives each test a fresh cup over the built-in roster, with boards that only record. The roster,
// the random source, the boards and the language are globals that tests change, so the teardown
// restores them for the next test.
class Cup : public HoleGameTest {
 protected:
  void SetUp() override {
    // Taken before UseBuiltInGolfers overwrites the global roster.
    savedRoster_ = std::make_unique<GolferRosterTable>(GolferRoster);
    UseBuiltInGolfers();
    game = static_cast<KelmarCupMatch *>(NewGame(15, 0));
    ASSERT_NE(game, nullptr);
    RecordBoards();
  }
  void TearDown() override {
    HoleGameTest::TearDown();
    GolferRoster = *savedRoster_;
    gCupRandom = Rand15;
    gCupBoards = CupBoards{};
    gLanguageId = 0;
    ClearNotBuiltLog();
  }
  // Points at the current game. A successful load puts another game in its place, so a test that
  // loads has to set this again from gCurrentGame.
  KelmarCupMatch *game = nullptr;
  std::unique_ptr<GolferRosterTable> savedRoster_;
};

TEST_F(Cup, AFreshCup) {
  EXPECT_EQ(game->GetGameMode(0), 15);
  // Format 9 is foursomes, 10 four-ball and 8 singles. Matches 0 to 19 are four stages of five, in
  // the order 9, 10, 9, 10, and matches 20 to 31 are the singles.
  EXPECT_EQ(game->matchFormat, 9);
  EXPECT_EQ(game->currentMatch, 0);
  EXPECT_EQ(game->userTeam, 0);
  EXPECT_STREQ(game->GetTeamName(0), "UNITED STATES");
  EXPECT_STREQ(game->GetTeamName(1), "INTERNATIONAL");
  EXPECT_EQ(game->teams[1].teamNumber, 1u);
  for (uint16_t k = 0; k < kCupRosterSize; ++k) {
    // The teams are two runs of twelve built-in golfers: 7 to 18 for team 0 and 19 to 30 for team
    // 1.
    EXPECT_STREQ(game->GetRosterEntry(0, k)->name, BuiltInName(7 + k));
    EXPECT_STREQ(game->GetRosterEntry(1, k)->name, BuiltInName(19 + k));
  }
  const struct {
    uint16_t match, golfer0, golfer1;
    uint32_t kind;
  } cases[] = {{0, 0, 1, 0}, {1, 2, 3, 1}, {4, 8, 9, 1}, {5, 10, 11, 0}, {6, 0, 1, 1},
               {10, 8, 9, 0}, {15, 6, 7, 0}, {20, 4, 5, 0}, {21, 6, 7, 1}, {31, 2, 3, 1}};
  for (const auto &c : cases)
    for (uint16_t t = 0; t < 2; ++t) {
      EXPECT_EQ(game->GetMatchGolfer(t, c.match, 0), c.golfer0) << "match " << c.match;
      EXPECT_EQ(game->GetMatchGolfer(t, c.match, 1), c.golfer1) << "match " << c.match;
      // A match has two golfers a side, so asking for a third gives 0.
      EXPECT_EQ(game->GetMatchGolfer(t, c.match, 2), 0) << "match " << c.match;
      EXPECT_EQ(game->GetMatchKind(t, c.match), c.kind) << "match " << c.match;
    }

  // The interface language picks team 0's shown name and team 1's list.
  const struct {
    int32_t language;
    const char *team0;
    int firstOfTeam1, fifthOfTeam1;
  } languages[] = {{2, "ETATS-UNIS", 23, 27}, {3, "VEREINIGTE STAATEN", 19, 31}, {0, "UNITED STATES", 19, 23}};
  for (const auto &l : languages) {
    gLanguageId = l.language;
    // The names are filled in by SetupTeams, so it has to run again after the language changes.
    game->SetupTeams();
    EXPECT_STREQ(game->GetTeamName(0), l.team0);
    EXPECT_STREQ(game->GetRosterEntry(1, 0)->name, BuiltInName(l.firstOfTeam1));
    EXPECT_STREQ(game->GetRosterEntry(1, 4)->name, BuiltInName(l.fifthOfTeam1));
    EXPECT_STREQ(game->GetRosterEntry(0, 0)->name, BuiltInName(7));
  }
}

TEST_F(Cup, NamesKeepSixtyThreeCharacters) {
  const std::string longName(100, 'x');
  game->SetTeamName(1, longName.c_str());
  game->SetRosterName(0, 3, longName.c_str());
  // 63 characters and the closing zero fill the 64 bytes of a name.
  EXPECT_EQ(std::string(game->GetTeamName(1)), std::string(63, 'x'));
  EXPECT_EQ(std::string(game->GetRosterEntry(0, 3)->name), std::string(63, 'x'));
  game->SetMatchGolfer(0, 2, 5, 9);  // no such golfer of a match: nothing
  // Match 2 still has its own pair, 2 * 2 and the golfer after.
  EXPECT_EQ(game->GetMatchGolfer(0, 2, 0), 4);
  EXPECT_EQ(game->GetMatchGolfer(0, 2, 1), 5);
}

TEST_F(Cup, SeatingTheNextMatchThePersonPlays) {
  gCourseTeeLimit = 2;
  const struct {
    uint16_t format, current, userTeam;
    const char *names[4];  // "" for a seat left empty
  } cases[] = {
      // Foursomes of match 0: team 0's pair in seats 0 and 1, team 1's
      // second golfer before its first.
      {9, 0, 0, {BuiltInName(7), BuiltInName(8), BuiltInName(20), BuiltInName(19)}},
      // From match 1 the next match of the person's is 5.
      {10, 1, 0, {BuiltInName(17), BuiltInName(18), BuiltInName(30), BuiltInName(29)}},
      {8, 20, 1, {BuiltInName(11), BuiltInName(23), "", ""}},
  };
  for (const auto &c : cases) {
    game->matchFormat = c.format;
    game->currentMatch = c.current;
    game->userTeam = c.userTeam;
    game->SetupPlayersForMatch();
    // Seating looks ahead to the person's next match but does not move the cup to it.
    EXPECT_EQ(game->currentMatch, c.current);
    for (int s = 0; s < 4; ++s) {
      SCOPED_TRACE(testing::Message() << "match " << c.current << " seat " << s);
      const GolferRecord &r = Rec(game, s);
      if (!*c.names[s]) {
        EXPECT_FALSE(r.flags & kGolferInUse);
        continue;
      }
      EXPECT_TRUE(r.flags & kGolferInUse);
      EXPECT_STREQ(r.name, c.names[s]);
      // In singles the seat number is the team; otherwise seats 0 and 1 belong to team 0 and seats
      // 2 and 3 to team 1, so s / 2 gives the team.
      const bool onPersonsTeam = (c.format == 8 ? s : s / 2) == c.userTeam;
      EXPECT_EQ((r.flags & kGolferSelected) != 0, onPersonsTeam);
      // The tee follows the limit of 2 set at the top of the test.
      EXPECT_EQ(r.tee, 2);
      EXPECT_GE(r.golferIndex, static_cast<uint32_t>(kStockGolfers));
      EXPECT_EQ(game->IsSeatGolferOnTeam(c.format == 8 ? s : s / 2, s), 1u);
      EXPECT_EQ(game->IsSeatGolferOnTeam(c.format == 8 ? 1 - s : 1 - s / 2, s), 0u);
    }
  }
  EXPECT_EQ(game->IsSeatGolferOnTeam(0, -1), 0u);
  // A roster name longer than a golfer's name is matched on what the seat
  // can hold of it.
  auto &name = Rec(game, 0).name;
  std::snprintf(name, sizeof name, "%.*s", int(sizeof name - 1), "Abcdefghijklmnopqrst");
  game->SetRosterName(1, 6, "Abcdefghijklmnopqrst");
  EXPECT_EQ(game->IsSeatGolferOnTeam(1, 0), 1u);
  gCourseTeeLimit = 3;
}

TEST_F(Cup, RosterNamesThatAreNoBuiltInGolferArePlayedFromProfiles) {
  testsupport::ScratchProgramFolder folder("cup");
  // The players folder is a global, pointed at the scratch folder for this test and put back at
  // its end.
  const JW_FileSpec savedPlayers = gPlayersSpec;
  JW_GetAppFolderSpec(&gProgramFolderSpec);
  gPlayersSpec = gProgramFolderSpec;
  JW_AppendFolder(&gPlayersSpec, gPlayersFolderName);
  // The spec only names the folder; it has to exist on disk before a profile can be written to it.
  std::filesystem::create_directories(folder.Root() / gPlayersFolderName);
  ASSERT_EQ(CreateGolferProfile("Pat Lowe", 0), 0);
  game->SetRosterName(0, 0, "Pat Lowe");      // a profile of this machine
  game->SetRosterName(0, 1, "Zed Quill");     // nobody yet: made now
  game->SetRosterName(1, 1, "../../escape");  // no file can be named so
  game->SetupPlayersForMatch();
  EXPECT_STREQ(Rec(game, 0).name, "Pat Lowe");
  // A golfer that came from a profile does not carry the roster flag.
  EXPECT_FALSE(Rec(game, 0).flags & kGolferRoster);
  EXPECT_STREQ(Rec(game, 1).name, "Zed Quill");
  EXPECT_NE(GolferFileExists("Zed Quill"), 0);
  // Team 1's second golfer sits before its first, so roster place 1 of team 1 turns up in seat 2.
  EXPECT_TRUE(Rec(game, 2).flags & kGolferInUse);  // a default golfer all the same
  EXPECT_STREQ(Rec(game, 2).name, "../../escape");
  EXPECT_EQ(GolferFileExists("../../escape"), 0);
  size_t files = 0;
  for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(folder.Root() / gPlayersFolderName)) ++files;
  EXPECT_EQ(files, 1u /* Pat Lowe's */ + 3 /* Zed Quill's, one a kind */);
  gPlayersSpec = savedPlayers;
}

TEST_F(Cup, MatchDecisions) {
  const struct {
    int32_t result;
    uint16_t played;
    uint32_t decided;
  } cases[] = {{3, 15, 0}, {4, 15, 1}, {-4, 15, 1}, {0, 18, 1}, {1, 17, 0}, {2, 17, 1}, {0, 0, 0}};
  for (const auto &c : cases) {
    game->SetMatchResult(1, 9, c.result);
    game->SetMatchHolesPlayed(1, 9, c.played);
    EXPECT_EQ(game->IsMatchDecided(1, 9), c.decided) << c.result << " after " << c.played;
  }
}

TEST_F(Cup, ASimulatedHole) {
  const struct {
    std::initializer_list<int32_t> draws;
    int32_t change;
    int taken;
  } cases[] = {
      {{38}, 0, 1},       // 39: halved
      {{138}, 0, 1},      // the draw is taken modulo 100
      {{39, 48}, -1, 2},  // 40, then 49: team 1 wins it
      {{39, 49}, 1, 2},   // 40, then 50: team 0 wins it
      {{99, 0}, -1, 2},
  };
  for (const auto &c : cases) {
    // Each case starts again from 2 up after 6 holes, so the change can be read from the result
    // alone.
    game->SetMatchResult(0, 0, 2);
    game->SetMatchResult(1, 0, -2);
    game->SetMatchHolesPlayed(0, 0, 6);
    // Both teams keep their own copy of the match, and a simulated hole has to move the two
    // together.
    game->SetMatchHolesPlayed(1, 0, 6);
    Script(c.draws);
    game->SimulateMatches(0);
    // A second draw is taken only when the first says the hole is not halved.
    EXPECT_EQ(drawsTaken, c.taken);
    EXPECT_EQ(game->GetMatchResult(0, 0), 2 + c.change);
    EXPECT_EQ(game->GetMatchResult(1, 0), -2 - c.change);
    EXPECT_EQ(game->GetMatchHolesPlayed(0, 0), 7);
    EXPECT_EQ(game->GetMatchHolesPlayed(1, 0), 7);
  }
  // Every open match up to the last, from the last down; a decided one is
  // passed over.
  game->SetMatchResult(0, 1, 5);
  game->SetMatchHolesPlayed(0, 1, 14);
  // Match 2 comes first and takes 39 and 49, a hole for team 0. Match 1 is skipped, being 5 up
  // with 4 to play. Match 0 takes 38 and is halved, going from 7 holes played to 8.
  Script({39, 49, 38});
  game->SimulateMatches(2);
  EXPECT_EQ(drawsTaken, 3);
  EXPECT_EQ(game->GetMatchResult(0, 2), 1);
  EXPECT_EQ(game->GetMatchHolesPlayed(0, 1), 14);
  EXPECT_EQ(game->GetMatchHolesPlayed(1, 2), 1);
  EXPECT_EQ(game->GetMatchHolesPlayed(0, 0), 8);
  Script({});
  // With -1 as the last match there is nothing to walk through, so no draw is taken.
  game->SimulateMatches(-1);
  EXPECT_EQ(drawsTaken, 0);
}

TEST_F(Cup, TheWeatherOfAMatch) {
  const struct {
    std::initializer_list<int32_t> draws;  // wind, fairway, lie, green
    uint32_t wind, gust, fairway, lie, green;
  } cases[] = {
      {{0, 0, 0, 0}, 0, 0, 0, 0, 2},  {{2, 3, 2, 4}, 1, 0, 1, 1, 1},   {{5, 4, 4, 6}, 1, 1, 2, 1, 0},
      {{6, 7, 1, 15}, 2, 0, 2, 0, 0}, {{11, 2, 0, 3}, 2, 1, 0, 0, 2},  {{15, 10, 7, 21}, 1, 1, 0, 1, 1},
      {{1, 11, 3, 5}, 0, 0, 1, 1, 1},
  };
  for (const auto &c : cases) {
    game->SetWindSetting(3);  // no draw gives it: the first draw stands
    Script(c.draws);
    game->RandomizeWeather();
    EXPECT_EQ(drawsTaken, 4);
    const uint32_t got[] = {game->GetWindSetting(), game->GetGustSetting(), game->GetFairwaySetting(),
                            game->GetLieSetting(), game->GetGreenSetting()};
    const uint32_t want[] = {c.wind, c.gust, c.fairway, c.lie, c.green};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(got[i], want[i]) << "draw " << *c.draws.begin() << " setting " << i;
    // The cup's conditions are copied to all four seats.
    for (int s = 0; s < 4; ++s) {
      const GolferRecord &r = Rec(game, s);
      EXPECT_EQ(r.windSetting, c.wind);
      EXPECT_EQ(r.gustSetting, c.gust);
      EXPECT_EQ(r.fairwaySetting, c.fairway);
      EXPECT_EQ(r.lieSetting, c.lie);
      EXPECT_EQ(r.greenSetting, c.green);
    }
  }
  // The same conditions again are drawn anew, 101 draws at the most.
  Script({0, 0, 0, 0, 2, 3, 2, 4});
  game->RandomizeWeather();  // the last case left 0, 0, 1, 1, 1: the first draw differs
  EXPECT_EQ(drawsTaken, 4);
  // The draws 0, 0, 0, 0 give the conditions already in force, so they are thrown away and the
  // next four are used.
  Script({0, 0, 0, 0, 2, 3, 2, 4});  // now it equals the old: the second draw stands
  game->RandomizeWeather();
  EXPECT_EQ(drawsTaken, 8);
  EXPECT_EQ(game->GetWindSetting(), 1u);
  // Sets exactly what four zero draws produce, so no repeat can differ.
  game->SetWindSetting(0);
  game->SetGustSetting(0);
  game->SetFairwaySetting(0);
  game->SetLieSetting(0);
  game->SetGreenSetting(2);
  Script({});  // every draw the same as before
  game->RandomizeWeather();
  // One round of four draws and 100 more tries, 404 draws in all; after that the unchanged
  // conditions are accepted, so the loop ends.
  EXPECT_EQ(drawsTaken, 101 * 4);
  EXPECT_EQ(game->GetGreenSetting(), 2u);
}

TEST_F(Cup, AStageWithoutThePersonsMatchIsSimulatedToItsLastMatch) {
  // Match 0 is over: team 0 three up with two to play.
  game->SetMatchResult(0, 0, 3);
  game->SetMatchResult(1, 0, -3);
  game->SetMatchHolesPlayed(0, 0, 16);
  game->SetMatchHolesPlayed(1, 0, 16);
  game->currentMatch = 1;
  // Matches 1 to 4 are not the person's, so the cup runs ahead to the stage's last match, 4,
  // simulating holes on the way.
  game->PrepareGame();
  EXPECT_EQ(game->currentMatch, 4);
  EXPECT_EQ(game->GetGameMode(0), 9);
  // Matches start one after another, so earlier ones are further on: match 1 has played four holes
  // and match 4 one.
  for (uint16_t m = 1; m <= 4; ++m) EXPECT_EQ(game->GetMatchHolesPlayed(1, m), 5 - m) << m;
  // Its first standings finish it: every match so far played out and counted.
  game->ShowStandings();
  // Finishing the stage moves the cup to match 5 and to the next format, four-ball.
  EXPECT_EQ(game->currentMatch, 5);
  EXPECT_EQ(game->matchFormat, 10);
  EXPECT_EQ(game->GetGameMode(0), 15);
  for (uint16_t m = 0; m <= 4; ++m) EXPECT_EQ(game->IsMatchDecided(0, m), 1u) << m;
  const CupTeam &t0 = game->teams[0];
  EXPECT_EQ(t0.matchesWon + t0.matchesLost + t0.matchesHalved, 5);
  // Match 0 was already won, so there is at least one win whatever the simulated matches bring.
  EXPECT_GE(t0.matchesWon, 1);
  EXPECT_EQ(game->teams[1].matchesWon, t0.matchesLost);
  EXPECT_EQ(game->teams[1].matchesHalved, t0.matchesHalved);
  EXPECT_EQ(Log().standings, 1);
  EXPECT_EQ(game->gameAborted, 1u);
}

TEST_F(Cup, FinishingAMatchMovesTheStages) {
  constexpr uint16_t kLeft = 77;  // a stage's middle leaves the format alone
  const struct {
    uint16_t finished;
    uint16_t formatAfter;
  } cases[] = {{0, kLeft}, {4, 10}, {9, 9}, {14, 10}, {19, 8}, {25, kLeft}};
  for (const auto &c : cases) {
    DecideAll(game, 20, 0);
    game->currentMatch = c.finished;
    // Set again for each case, so a format left untouched still shows as 77.
    game->matchFormat = kLeft;
    game->FinishRound();
    EXPECT_EQ(game->currentMatch, c.finished + 1);
    EXPECT_EQ(game->matchFormat, c.formatAfter) << c.finished;
  }
}

TEST_F(Cup, TheEndOfTheCup) {
  const struct {
    int won, halved;
    bool suddenDeath;
    std::vector<int32_t> winners;
  } cases[] = {{16, 0, true, {}}, {17, 0, false, {0}}, {15, 0, false, {1}}, {16, 1, false, {0}}, {15, 2, true, {}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.won << " won, " << c.halved << " halved");
    RecordMessageBoxes();
    RecordBoards();
    DecideAll(game, c.won, c.halved);
    game->currentMatch = 31;
    game->matchFormat = 8;
    game->playoff = 0;
    game->matchActive = 1;
    game->FinishRound();
    EXPECT_EQ(game->matchActive, 0u);
    EXPECT_EQ(game->teams[0].matchesWon, c.won);
    EXPECT_EQ(game->teams[1].matchesWon, 32 - c.won - c.halved);
    EXPECT_EQ(game->playoff, c.suddenDeath ? 1u : 0u);
    // A level cup stays on match 31, which sudden death plays again; a decided one moves to 32,
    // past the last match.
    EXPECT_EQ(game->currentMatch, c.suddenDeath ? 31 : 32);
    EXPECT_EQ(game->matchFormat, 8);
    EXPECT_EQ(Log().winners, c.winners);
    EXPECT_EQ(Log().scoreBoards, 1);
    if (c.suddenDeath) {
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_EQ(Boxes()[0], GameText("gKelmarCupSuddenDeathMsg", 0, "The cup is level: a sudden-death match will decide it."));
    } else {
      EXPECT_TRUE(Boxes().empty());
    }
  }
  // A finished cup starts again at its next round.
  game->currentMatch = 32;
  game->ResetRound();
  EXPECT_EQ(game->currentMatch, 0);
  EXPECT_EQ(game->teams[0].matchesWon, 0);
  EXPECT_EQ(game->matchFormat, 9);
}

TEST_F(Cup, AHoleMovesThePersonsMatchByTheWinnersTeam) {
  game->currentMatch = 5;
  game->matchFormat = 10;
  game->SetupPlayersForMatch();
  game->SetMatchHolesPlayed(0, 3, 4);  // an earlier match still open
  const struct {
    int32_t winner;
    int32_t result;
  } steps[] = {{2, -1}, {3, -2}, {-1, -2}, {0, -1}, {1, 0}};
  for (const auto &s : steps) {
    const uint16_t hole = game->courseSelection.currentHole;
    game->holeResult[hole] = s.winner;
    // 38 halves the first simulated hole, and the zeros that follow the script halve the others,
    // so earlier matches advance without changing their scores.
    Script({38});
    uint32_t found = 0;
    game->StartNextHole(&found);
    EXPECT_EQ(found, 1u);
    EXPECT_EQ(game->GetMatchResult(0, 5), s.result) << "hole " << hole;
    EXPECT_EQ(game->GetMatchResult(1, 5), -s.result);
    EXPECT_EQ(game->GetMatchHolesPlayed(1, 5), hole + 1);
    EXPECT_EQ(game->courseSelection.currentHole, hole + 1);
  }
  // The open match moves on by one hole for each of the five the person plays.
  EXPECT_EQ(game->GetMatchHolesPlayed(0, 3), 4 + 5);
}

TEST_F(Cup, TheModeIsTheFormatWhileAMatchIsOn) {
  for (uint16_t format : {9, 10, 8}) {
    game->matchFormat = format;
    game->matchActive = 1;
    EXPECT_EQ(game->GetGameMode(0), format);
    // The argument makes no difference while a match is on.
    EXPECT_EQ(game->GetGameMode(1), format);
    game->matchActive = 0;
    EXPECT_EQ(game->GetGameMode(0), 15);
  }
}

// ---- saved cups ------------------------------------------------------------------------------------

uint32_t Word(const std::vector<uint8_t> &b, size_t at, int width) {
  uint32_t v = 0;
  // The low byte comes first: 0x0A then 0x00 reads as 10. Two-byte values are not sign-extended,
  // so negative numbers are compared at width 4.
  for (int k = 0; k < width; ++k) v |= static_cast<uint32_t>(b[at + k]) << (8 * k);
  return v;
}

// kTeam is where team 0 begins in the cup's data; the other two are offsets inside a team. Twelve
// roster entries of 70 bytes lead from 76 to 916, and 32 matches of 20 bytes end the team at 1556.
// Two such teams after the first 10 bytes end at 3122, where the match's own data begins.
constexpr size_t kTeam = 10, kRoster = 76, kMatch = 916;

TEST_F(Cup, ASavedCupReloadsWholeAndWaitsForItsResume) {
  game->currentMatch = 7;
  game->matchFormat = 10;
  game->userTeam = 1;
  game->matchActive = 1;
  // Kind 0 for the person's own team makes match 7 one the person plays.
  game->SetMatchKind(1, 7, 0);
  game->SetRosterName(0, 1, "Pat Lowe");
  game->SetMatchResult(0, 3, -4);
  game->SetMatchResult(1, 3, 4);
  game->SetMatchKind(1, 2, 0);
  game->SetMatchHolesPlayed(1, 6, 9);
  game->teams[1].matchesHalved = 3;
  game->holesPlayed = 6;
  game->holeResult[0] = 2;
  game->holesWon[2] = 1;
  game->lastShooter[0] = 1;
  game->lastShooterFromLie[3] = 2;
  SavedGamesFolder folder;
  ASSERT_EQ(folder.Save("cup.dat"), 0);
  const std::vector<uint8_t> b = folder.Bytes("cup.dat");
  // The fields below are read relative to this place, not from the start of the file.
  const size_t at = SavedGamesFolder::ModeDataAt(b, kCupSaveBytes);
  EXPECT_EQ(game->GetSaveDataSize(), kBaseSaveDataSize + 3252);
  // The running match is saved as on, though loading turns it off until ResumeGame.
  EXPECT_EQ(Word(b, at + 0, 4), 1u);
  EXPECT_EQ(Word(b, at + 4, 2), 10u);
  EXPECT_EQ(Word(b, at + 6, 2), 7u);
  EXPECT_EQ(Word(b, at + 8, 2), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&b[at + kTeam])), "UNITED STATES");
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&b[at + kTeam + kCupTeamBytes])), "INTERNATIONAL");
  EXPECT_EQ(Word(b, at + kTeam + kCupTeamBytes + 68, 2), 3u);
  EXPECT_EQ(Word(b, at + kTeam + kCupTeamBytes + 72, 4), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&b[at + kTeam + kRoster + 70])), "Pat Lowe");
  // Inside a match's 20 bytes the result is at 4, holes played at 8, the two golfers at 10 and 12
  // and the kind at 16.
  EXPECT_EQ(Word(b, at + kTeam + kMatch + 3 * 20 + 4, 4), static_cast<uint32_t>(-4));
  EXPECT_EQ(Word(b, at + kTeam + kMatch + 3 * 20 + 10, 2), 6u);  // golfer0 of match 3
  EXPECT_EQ(Word(b, at + kTeam + kCupTeamBytes + kMatch + 2 * 20 + 16, 4), 0u);
  // Match 3 kept its kind of 1, which shows that the 0 read just before belongs to match 2 alone.
  EXPECT_EQ(Word(b, at + kTeam + kCupTeamBytes + kMatch + 3 * 20 + 16, 4), 1u);
  EXPECT_EQ(Word(b, at + kTeam + kCupTeamBytes + kMatch + 6 * 20 + 8, 2), 9u);
  EXPECT_EQ(Word(b, at + 3122, 2), 6u);
  EXPECT_EQ(Word(b, at + 3124, 4), 2u);
  EXPECT_EQ(Word(b, at + 3220, 4), 1u);
  EXPECT_EQ(Word(b, at + 3236 + 12, 4), 2u);

  std::vector<uint8_t> teams(sizeof game->teams);
  // Copied before the load, since the loaded cup is a different object.
  std::memcpy(teams.data(), game->teams, teams.size());
  ASSERT_EQ(folder.Load("cup.dat"), 0);
  auto *loaded = static_cast<KelmarCupMatch *>(gCurrentGame);
  game = loaded;
  // A loaded cup reports mode 15 until ResumeGame switches the match, and with it the format, back
  // on.
  EXPECT_EQ(loaded->matchActive, 0u);
  EXPECT_EQ(loaded->GetGameMode(0), 15);
  EXPECT_EQ(loaded->currentMatch, 7);
  EXPECT_EQ(loaded->matchFormat, 10);
  EXPECT_EQ(loaded->userTeam, 1);
  EXPECT_EQ(std::memcmp(teams.data(), loaded->teams, teams.size()), 0);
  EXPECT_EQ(loaded->holesPlayed, 6);
  EXPECT_EQ(loaded->holeResult[0], 2);
  EXPECT_EQ(loaded->holesWon[2], 1);
  EXPECT_EQ(loaded->lastShooter[0], 1);
  EXPECT_EQ(loaded->lastShooterFromLie[3], 2);
  loaded->ResumeGame();
  EXPECT_EQ(loaded->matchActive, 1u);
  EXPECT_EQ(loaded->GetGameMode(0), 10);
  EXPECT_EQ(loaded->currentMatch, 7);
}

TEST_F(Cup, DamagedCupDataIsRefused) {
  SavedGamesFolder folder;
  ASSERT_EQ(folder.Save("cup.dat"), 0);
  const std::vector<uint8_t> good = folder.Bytes("cup.dat");
  const size_t at = SavedGamesFolder::ModeDataAt(good, kCupSaveBytes);
  const size_t team1 = kTeam + kCupTeamBytes;
  const struct {
    const char *what;
    size_t offset;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"a match past the cup", 6, {33, 0}},
      {"a third team", 8, {2, 0}},
      {"a format of no stage", 4, {11, 0}},
      {"a thirteenth golfer", kTeam + kMatch + 10, {12, 0}},
      {"a thirteenth partner", team1 + kMatch + 5 * 20 + 12, {12, 0}},
      {"a kind of no meaning", kTeam + kMatch + 20 + 16, {2, 0, 0, 0}},
      {"nineteen holes played", kTeam + kMatch + 40 + 8, {19, 0}},
      {"nineteen up", team1 + kMatch + 80 + 4, {19, 0, 0, 0}},
      {"nineteen down", team1 + kMatch + 80 + 4, {0xED, 0xFF, 0xFF, 0xFF}},
      {"a team name without its end", kTeam, std::vector<uint8_t>(64, 'A')},
      {"a roster name without its end", team1 + kRoster + 11 * 70, std::vector<uint8_t>(64, 'B')},
      {"a hole won by no side", 3122 + 2, {4, 0, 0, 0}},
      {"a shooter who is no seat", 3220 + 8, {5, 0, 0, 0}},
  };
  GameModeBase *before = gCurrentGame;
  for (const auto &c : cases) {
    // A new copy each time, so a refusal can only come from the one damaged field.
    std::vector<uint8_t> bad = good;
    std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + static_cast<std::ptrdiff_t>(at + c.offset));
    folder.Write("bad.dat", bad);
    EXPECT_EQ(folder.Load("bad.dat"), 1) << c.what;
    // A refused load must leave the running cup in place.
    EXPECT_EQ(gCurrentGame, before) << c.what;
  }
  folder.Write("good.dat", good);
  // The same bytes undamaged do load, so the refusals above come from the damage and not from how
  // the file was written.
  EXPECT_EQ(folder.Load("good.dat"), 0);
  game = static_cast<KelmarCupMatch *>(gCurrentGame);
}

TEST_F(Cup, ACheckpointCarriesTheMatchOnly) {
  game->currentMatch = 9;
  game->holesPlayed = 4;
  game->holesWon[1] = 2;
  // Room for the base and match data and 8 KB more, as the checkpoint's length is known only once
  // it has been written.
  std::vector<uint8_t> block(kBaseSaveDataSize + kMatchSaveBytes + 8 * 1024);
  JW_MemCursor out{block.data(), block.data() + block.size()};
  ASSERT_EQ(game->SaveGameToMemory(&out), 0);
  KelmarCupMatch copy;
  // Ends at the last byte written, so reading further than was saved would run past the cursor's
  // end.
  JW_MemCursor in{block.data(), out.pos};
  ASSERT_EQ(copy.LoadGameFromMemory(&in), 0);
  // Both sides have to agree on the length, or whatever follows in the block would be read from
  // the wrong place.
  EXPECT_EQ(in.pos, out.pos);
  EXPECT_EQ(copy.holesPlayed, 4);
  EXPECT_EQ(copy.holesWon[1], 2);
  // The cup's own progress is not in a checkpoint: the source stood at match 9, the copy keeps its
  // fresh 0.
  EXPECT_EQ(copy.currentMatch, 0);
}

// ---- whole cups ------------------------------------------------------------------------------------

// Plays one match the way the team-cup screens start it, to its 0x715.
void PlayMatch(GolfHarness &harness, KelmarCupMatch *game) {
  // The reset comes first because it clears the last round, and starts a finished cup again,
  // before the next golfers are seated.
  game->ResetRound();
  game->SetupPlayersForMatch();
  game->StartGame();
  harness.Pump(200000);
}

TEST(CupRound, ACupPlayedThroughWithThePersonsThreeMatches) {
  GolfHarness harness;
  ParFourScorecard card;
  StrokeScript script;
  script.Install(harness);
  RecordMessageBoxes();
  RecordBoards();
  const GolferRosterTable savedRoster = GolferRoster;
  UseBuiltInGolfers();
  gRandomIndex = 41;
  gRandomIndexB = 177;
  auto *game = static_cast<KelmarCupMatch *>(NewGame(15, 0));
  // The screens: the person plays a foursomes, a four-ball and a singles
  // match.
  for (uint16_t m = 0; m < kCupMatches; ++m) game->SetMatchKind(0, m, m == 0 || m == 5 || m == 20 ? 0 : 1);
  std::vector<uint16_t> formats;
  std::vector<uint16_t> played;  // the matches the games opened on
  int runs = 0;
  // The run limit stops a cup that fails to move on from looping for ever; eight runs are
  // expected.
  while (game->currentMatch < kCupMatches && !game->playoff && runs++ < 12) {
    // The person's team holes in 3, the other in 4: it wins every hole.
    const std::array<uint32_t, 4> line =
        game->matchFormat == 8 ? std::array<uint32_t, 4>{3, 4, 4, 4} : std::array<uint32_t, 4>{3, 3, 4, 4};
    for (int h = 0; h < 18; ++h) script.holes[h] = line;
    const size_t before = harness.trace.size();
    PlayMatch(harness, game);
    ASSERT_GT(harness.trace.size(), before);
    EXPECT_EQ(harness.trace.back(), kGolfEndGame);
    // A finished match has already moved currentMatch on by one, except when sudden death holds it
    // at 31.
    played.push_back(game->playoff ? game->currentMatch : game->currentMatch - 1);
    if (formats.empty() || formats.back() != game->matchFormat) formats.push_back(game->matchFormat);
    if (game->currentMatch == 1) {
      // After nine holes, nine up with nine to play is not enough; the tenth win ends the match.
      EXPECT_EQ(game->GetMatchResult(0, 0), 10);  // ten up with eight to play
      EXPECT_EQ(game->GetMatchHolesPlayed(1, 0), 10);
    }
  }
  // The person plays 0, 5 and 20. The other runs open on a stage's last match, because the matches
  // before it are simulated.
  EXPECT_EQ(played, (std::vector<uint16_t>{0, 4, 5, 9, 14, 19, 20, 31}));
  EXPECT_EQ(formats, (std::vector<uint16_t>{9, 10, 9, 10, 8}));
  EXPECT_EQ(game->GetMatchResult(0, 5), 10);
  EXPECT_EQ(game->GetMatchResult(0, 20), 10);
  EXPECT_EQ(harness.Count(FlowCall::kShowFrontEndAfterGame), runs);
  // Every match was played out and counted.
  const CupTeam &t0 = game->teams[0];
  EXPECT_EQ(t0.matchesWon + t0.matchesLost + t0.matchesHalved, kCupMatches);
  for (uint16_t m = 0; m < kCupMatches; ++m) EXPECT_EQ(game->IsMatchDecided(0, m), 1u) << m;
  // The simulated matches decide who wins, so either ending is accepted, but each has to leave the
  // cup in its own final state.
  if (t0.matchesWon == game->teams[1].matchesWon) {
    EXPECT_EQ(game->playoff, 1u);
  } else {
    EXPECT_EQ(game->currentMatch, kCupMatches);
    EXPECT_EQ(Log().winners, (std::vector<int32_t>{t0.matchesWon > game->teams[1].matchesWon ? 0 : 1}));
  }
  EXPECT_GT(Log().standings, 0);
  EXPECT_GT(Log().scoreBoards, 0);
  // Cleared before the game is deleted, so the current player cannot point into a game that is
  // gone.
  SetCurrentPlayer(nullptr);
  delete gCurrentGame;
  gCurrentGame = nullptr;
  GolferRoster = savedRoster;
  gCupBoards = CupBoards{};
  gModeServices = ModeServices{};
  DrainQueue();
  ClearNotBuiltLog();
}

TEST(CupRound, ALevelCupGoesToSuddenDeathAndEndsOneNil) {
  GolfHarness harness;
  ParFourScorecard card;
  StrokeScript script;
  // Match 31: the other team wins every hole.
  for (int h = 0; h < 18; ++h) script.holes[h] = {5, 4, 4, 4};
  script.Install(harness);
  RecordMessageBoxes();
  RecordBoards();
  const GolferRosterTable savedRoster = GolferRoster;
  UseBuiltInGolfers();
  auto *game = static_cast<KelmarCupMatch *>(NewGame(15, 0));
  // Team 0 has won 16 and lost 16 until match 31 is opened again below. At 16 to 15, losing that
  // match makes the cup level.
  DecideAll(game, 16, 0);
  for (uint16_t t = 0; t < 2; ++t) {
    game->SetMatchResult(t, 31, 0);
    game->SetMatchHolesPlayed(t, 31, 0);
  }
  game->SetMatchKind(0, 31, 0);
  game->currentMatch = 31;
  game->matchFormat = 8;
  PlayMatch(harness, game);
  EXPECT_EQ(game->GetMatchResult(1, 31), 10);
  ASSERT_EQ(game->playoff, 1u);
  EXPECT_EQ(game->currentMatch, 31);
  ASSERT_EQ(Boxes().size(), 1u);

  // The screens set the sudden-death match up: the teams' first golfers on
  // a drawn hole. Hole 7 is halved, then 11 won by team 0.
  script.holes[7] = {4, 4, 4, 4};
  script.holes[11] = {3, 4, 4, 4};
  game->ResetRound();
  // Set after the reset, together with the new match's golfers and score, so the reset cannot undo
  // it.
  game->playoff = 1;
  for (uint16_t t = 0; t < 2; ++t) {
    game->SetMatchKind(t, 31, 0);
    // Golfer 0 on both sides in place of the pair that match 31 normally has.
    game->SetMatchGolfer(t, 31, 0, 0);
    game->SetMatchResult(t, 31, 0);
  }
  game->courseSelection.currentHole = 7;
  game->courseSelection.holeCount = 1;
  game->SetupPlayersForMatch();
  EXPECT_STREQ(Rec(game, 0).name, BuiltInName(7));
  EXPECT_STREQ(Rec(game, 1).name, BuiltInName(19));
  game->SetWindSetting(3);  // the match's weather: the first draw stands
  // Four draws go to the weather. The halved hole 7 decides nothing, so the fifth draw picks hole
  // 11.
  Script({0, 0, 0, 0, 11});   // then the hole drawn after the halved one
  const size_t before = harness.trace.size();
  game->StartGame();
  harness.Pump(200000);
  EXPECT_EQ(harness.trace.back(), kGolfEndGame);
  // Counts hole starts in the sudden-death part alone: hole 7, then hole 11.
  EXPECT_EQ(CountOf(std::vector<uint32_t>(harness.trace.begin() + static_cast<std::ptrdiff_t>(before), harness.trace.end()),
                    kGolfHoleStart),
            2);
  EXPECT_EQ(drawsTaken, 5);
  EXPECT_EQ(game->GetMatchResult(0, 31), 1);
  EXPECT_EQ(game->playoff, 0u);
  EXPECT_EQ(game->currentMatch, kCupMatches);
  // Sudden death leaves a tally of its own, 1 to 0, and not 17 to 16.
  EXPECT_EQ(game->teams[0].matchesWon, 1);
  EXPECT_EQ(game->teams[1].matchesWon, 0);
  EXPECT_EQ(Log().winners, (std::vector<int32_t>{0}));
  SetCurrentPlayer(nullptr);
  delete gCurrentGame;
  gCurrentGame = nullptr;
  GolferRoster = savedRoster;
  gCupBoards = CupBoards{};
  // Script replaced the random source, and this test has no fixture teardown to restore it.
  gCupRandom = Rand15;
  gModeServices = ModeServices{};
  DrainQueue();
  ClearNotBuiltLog();
}

}  // namespace
