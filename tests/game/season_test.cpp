// Events of a schedule played as games: the scheduled event's rounds on
// their courses and its saved form, the pro-am's saved teams, and the season tour's career over the
// sample schedules and rosters (the school, the tour, the money list, the
// cut, the weather and the saved career).
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>
#include <string>
#include <vector>

#include "course/course_catalogue.h"
#include "course/course_graphics.h"
#include "game/events/pro_am.h"
#include "game/events/schedule.h"
#include "game/events/scheduled_event.h"
#include "game/events/season_tour.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/mode_factory.h"
#include "game/records/golfer_stats.h"
#include "game/records/saved_games.h"
#include "platform/platform.h"
#include "scorecard_fixture.h"
#include "support/scratch_program.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_mem.h"
#include "sys/util/rand.h"
#include "sys/util/util.h"
#include "ui/game_text.h"

namespace {

// Sets up the course catalogue, game texts and schedules over a scratch program folder and takes
// them down after each test. The helpers stand in for play: SeatPerson names the golfer, Hole
// scores one hole and moves on, PlayEvent repeats that to the end of the event, and EndEvent takes
// the season's next step.
class Season : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip leaves SetUp at once and the test body is not run, but TearDown is, so it has to cope
    // with a setup that went no further than this.
    if (!std::getenv("QRL_PROGRAM_DIR")) GTEST_SKIP() << "no program folder given";
    // Comes first, because the data folders and the catalogue are set up on top of it.
    folder_.emplace("season");
    PLAT_ForceHeadless(true);
    // Answers OK at once, so a message box cannot hold up an unattended run.
    PLAT_SetMessageBoxHook([](const char *, const char *, uint32_t) { return PLAT_IDOK; });
    SetUpDataFolders();
    ASSERT_EQ(BuildCourseCatalogue(), 0);
    SetLanguage(1);
    gGameTextLookup = LookupGameText;
    Schedule::LoadDefaultSchedules();
    auto *card = static_cast<ScorecardRecord *>(JW_MemLockHandle(gScorecard));
    // The card is the one card_ installed before SetUp ran. Prizes start at 70000 and drop 1000 a
    // place, so third place pays 68000 and no two places pay the same.
    for (int i = 0; i < kPrizePlaces; ++i) card->tourneyPurse[i] = 70000 - 1000 * i;
    JW_MemUnlockHandle(gScorecard);
    delete gCurrentGame;
    gCurrentGame = nullptr;
    SetCurrentPlayer(nullptr);
    // Fixed cursors make the random draws repeat from run to run.
    gRandomIndex = 11;
    gRandomIndexB = 200;
  }
  void TearDown() override {
    // Cleared before the game is deleted, as the current player may be one of that game's own.
    SetCurrentPlayer(nullptr);
    delete gCurrentGame;
    gCurrentGame = nullptr;
    // The schedules are globals. The season one may by now be a handle that a test put there, and
    // it is disposed in the same way.
    for (JW_Handle *h : {&gCustomSchedule, &gSeasonSchedule, &gMultiCourseSchedule}) Schedule::Dispose(h);
    // The lookup is unhooked before the strings are freed, so no text can be asked for in between.
    gGameTextLookup = nullptr;
    FreeAllStrings();
    FreeCourseCatalogue();
    PLAT_SetMessageBoxHook(nullptr);
    folder_.reset();
  }
  // The person of the group.
  void SeatPerson(GameModeBase *game) {
    // Seat 0 is the person, found again in the rosters by the name Ann. Seat her before the roster
    // is reset or the game prepared: the tour then has 101 entries, against 100 with nobody
    // seated.
    GolferRecord &r = game->playerGroup->players[0]->record;
    r.flags |= kGolferInUse | kGolferSelected;
    std::snprintf(r.name, sizeof r.name, "%s", "Ann");
    r.golferIndex = 1;
  }
  // The person's strokes on the current hole, then the game moves on.
  bool Hole(GameModeBase *game, uint32_t strokes) {
    const CourseSelection &cs = game->courseSelection;
    // The strokes go in before GetNextHole, because cs refers to the live selection and its round
    // and hole change with that call. The returned false means that there is no further hole.
    game->playerGroup->players[0]->record.SetHoleStrokes(cs.currentRound, cs.currentHole, strokes, 1);
    uint16_t round = 0, hole = 0;
    return game->GetNextHole(&round, &hole);
  }
  // Plays the event to its end with the strokes on every hole; the
  // courses of the rounds in order.
  std::vector<std::string> PlayEvent(GameModeBase *game, uint32_t strokes) {
    // The opening course is listed here, since the loop adds a course only when the round number
    // changes. A course played twice in a row is listed twice.
    std::vector<std::string> courses{game->courseSelection.courseFullName};
    uint16_t round = game->courseSelection.currentRound;
    // The guard stops a game that does not end by itself; four rounds of 18 take 72 holes, far
    // below 200. Callers check gameAborted to tell a real end from the guard.
    for (int guard = 0; guard < 200 && Hole(game, strokes); ++guard)
      if (game->courseSelection.currentRound != round) {
        round = game->courseSelection.currentRound;
        courses.emplace_back(game->courseSelection.courseFullName);
      }
    return courses;
  }
  QRLTourEvent *NewCareer() {
    // EXPECT and a null return, because ASSERT needs a function that returns void; the callers
    // assert on the pointer.
    EXPECT_TRUE(CreateGameForMode(kSeasonTourModeId));
    auto *game = dynamic_cast<QRLTourEvent *>(gCurrentGame);
    if (!game) return nullptr;
    SeatPerson(game);
    game->PrepareGame();
    return game;
  }
  // The event ends as the game ends it: prizes and standings, then the
  // next step of the season.
  static void EndEvent(QRLTourEvent *game) {
    game->FinishRound();
    game->ResumeAfterStandings();
  }
  static std::string EventName(const GameModeBase *game) { return game->courseSelection.courseDescriptor.name; }
  // Season money that puts the person at the place of the money list,
  // still in the event.
  static void PlaceOnMoneyList(TourRoster &r, FieldEntry *person, int32_t place) {
    // The others get 1000000, 999000, 998000 and so on in entry order. The person gets 500 more
    // than the golfer she pushes down: for place 20 that is 981500, between 982000 and 981000, so
    // no tie can blur the place. The list is not sorted here; the caller or AfterEvent does that.
    int32_t money = 1000000;
    for (int32_t i = 0; i < r.entryCount; ++i) {
      FieldEntry *e = r.GetEntry(i);
      if (e == person) continue;
      e->money[1] = money;
      money -= 1000;
    }
    person->money[1] = 1000000 - 1000 * (place - 1) + 500;
    person->status |= kEntryInEvent;
  }

  // Empty when the test is skipped, which is why it is optional.
  std::optional<testsupport::ScratchProgramFolder> folder_;
  // Built before SetUp and destroyed after TearDown, so the prize money has a card to go to and
  // the former card comes back last.
  ParFourScorecard card_;
};

TEST_F(Season, AScheduledEventPlaysEachRoundOnItsCourseAndIsSavedWithIt) {
  ASSERT_TRUE(CreateGameForMode(kScheduledEventModeId));
  auto *game = dynamic_cast<ScheduledEvent *>(gCurrentGame);
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->eventCourse, 1u);
  EventDescriptor event{};
  ASSERT_EQ(Schedule::GetEvent(&gMultiCourseSchedule, 0, &event), 0);  // four rounds, two courses
  ASSERT_EQ(event.rounds, 4);
  game->courseSelection.InitFromSchedule(&event);
  SeatPerson(game);
  game->roster->Reset(0);
  // StartEvent follows Reset, so the event begins with a field that already holds the person.
  game->roster->StartEvent(&game->courseSelection.courseDescriptor);
  const std::string first = game->courseSelection.courseFullName;
  // Whichever of the two courses opens the event, the other one is expected next.
  const std::string second = first == "HARROW" ? "SALTMARSH" : "HARROW";

  // Into the second round, then saved and read back.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(Hole(game, 4));
  // Twenty holes are the 18 of round 0 and two of round 1, so the save falls in the middle of a
  // round on the second course.
  ASSERT_EQ(game->courseSelection.currentRound, 1);
  EXPECT_EQ(game->courseSelection.courseFullName, second);
  JW_FileSpec games{};
  ASSERT_EQ(GetSavedGamesFolder(&games), 0);
  ASSERT_EQ(SaveGameToFile(&games, "game0001.dat"), 0);
  // Taken before the load, which puts another game in gCurrentGame; the old pointer must not be
  // used after it.
  const uint32_t size = game->GetSaveDataSize();
  ASSERT_EQ(LoadGameFromFile(&games, "game0001.dat", 0), 0);
  game = dynamic_cast<ScheduledEvent *>(gCurrentGame);
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->GetSaveDataSize(), size);
  EXPECT_STREQ(game->courseSelection.courseDescriptor.name, event.name);
  EXPECT_EQ(game->courseSelection.courseMissing, 0u);
  EXPECT_EQ(game->courseSelection.courseFullName, second);

  // The rest of the event: the courses alternate round by round.
  EXPECT_EQ(PlayEvent(game, 4), (std::vector<std::string>{second, first, second}));
  // Shows that the event ended by itself and PlayEvent did not merely run into its guard.
  EXPECT_EQ(game->gameAborted, 1u);

  // An event that names no course: the reloaded game misses its course.
  game->courseSelection.courseDescriptor.courseCount = 0;
  ASSERT_EQ(SaveGameToFile(&games, "game0002.dat"), 0);
  // The load still succeeds; the missing course shows only in the flag, which the caller has to
  // look at.
  ASSERT_EQ(LoadGameFromFile(&games, "game0002.dat", 0), 0);
  EXPECT_EQ(gCurrentGame->courseSelection.courseMissing, 1u);
}

TEST_F(Season, ASavedProAmComesBackWithItsTeams) {
  ASSERT_TRUE(CreateGameForMode(kProAmModeId));
  auto *game = dynamic_cast<ProAmEvent *>(gCurrentGame);
  ASSERT_NE(game, nullptr);
  EventDescriptor event{};
  ASSERT_EQ(Schedule::GetEvent(&gMultiCourseSchedule, 0, &event), 0);
  game->courseSelection.InitFromSchedule(&event);
  SeatPerson(game);
  // A reference into the present game, good only until the load below.
  GolferRecord &pro = game->playerGroup->players[1]->record;
  pro.flags |= kGolferInUse | kGolferSelected | kGolferRoster;
  std::snprintf(pro.name, sizeof pro.name, "%s", "Pro One");
  pro.golferIndex = 8;
  game->roster->Reset(0);
  game->roster->StartEvent(&game->courseSelection.courseDescriptor);
  // The person's 3 on each of five holes against the professional's 5.
  int32_t better = 0;
  for (int i = 0; i < 5; ++i) {
    const CourseSelection &cs = game->courseSelection;
    // Hole scores seat 0 alone, so the professional's strokes are entered here, before the game
    // moves on.
    pro.SetHoleStrokes(cs.currentRound, cs.currentHole, 5, 1);
    int32_t par = 0;
    HolePar(cs.currentHole, par);
    // The expected team score counts the person's 3 alone; on a par 4 that adds -1.
    better += 3 - par;
    ASSERT_TRUE(Hole(game, 3));
  }
  const ProAmRoster &before = *game->Roster();
  // Teams and total are copied out as plain numbers because the roster they come from goes with
  // the old game.
  const int32_t teams = before.pairingCount;
  const int32_t total = ProAmEvent::SumScores(before.GetTeam(before.humanPairing));
  // Equal only if the team takes the lower score on each hole; the professional's 5s leave no
  // mark.
  EXPECT_EQ(total, better);
  JW_FileSpec games{};
  ASSERT_EQ(GetSavedGamesFolder(&games), 0);
  ASSERT_EQ(SaveGameToFile(&games, "game0004.dat"), 0);
  const uint32_t size = game->GetSaveDataSize();

  ASSERT_EQ(LoadGameFromFile(&games, "game0004.dat", 0), 0);
  game = dynamic_cast<ProAmEvent *>(gCurrentGame);
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->GetSaveDataSize(), size);
  const ProAmRoster &after = *game->Roster();
  EXPECT_EQ(after.pairingCount, teams);
  EXPECT_EQ(ProAmEvent::SumScores(after.GetTeam(after.humanPairing)), total);
  // Five holes are done and holes count from 0, so the sixth is next.
  EXPECT_EQ(game->courseSelection.currentHole, 5);
  EXPECT_TRUE(Hole(game, 4));
}

TEST_F(Season, ACareerGoesFromTheSchoolToTheTourAndBack) {
  QRLTourEvent *game = NewCareer();
  ASSERT_NE(game, nullptr);
  // A new career: school season 1, its first event begun.
  EXPECT_EQ(game->stage, 1u);
  EXPECT_EQ(game->onTour, 0u);
  EXPECT_EQ(game->roster, game->schoolRoster);
  EXPECT_EQ(game->eventIndex, 1u);
  // Both flags must be set, since the masked value is compared with the pair.
  EXPECT_EQ(game->eventFlags & (kSeasonBegun | kSeasonEventBegun), kSeasonBegun | kSeasonEventBegun);
  EXPECT_EQ(EventName(game), "Qualifying Stage 1 Part 1");
  EXPECT_EQ(game->schoolRoster->entryCount, 60);

  // Four school events won with eagles: top of the money list, promoted.
  for (int event = 0; event < 4; ++event) {
    SCOPED_TRACE(event);
    // Cleared each time, so that the flags checked after the loop come from the last event.
    game->eventFlags = 0;
    PlayEvent(game, 2);
    ASSERT_EQ(game->gameAborted, 1u);
    EndEvent(game);
  }
  // The fourth event's EndEvent has already opened the tour season, so this flag has to outlast
  // the start of the new season.
  EXPECT_TRUE(game->eventFlags & kSeasonPromoted);
  EXPECT_EQ(game->onTour, 1u);
  EXPECT_EQ(game->roster, game->tourRoster);
  EXPECT_EQ(game->stage, 1u);  // promoted: the stage stays
  EXPECT_EQ(game->eventIndex, 1u);
  // The hundred golfers of the roster and the person.
  EXPECT_EQ(game->tourRoster->entryCount, 101);
  // The tour's schedule has replaced the school's in the same global.
  EXPECT_EQ(Schedule::GetEventCount(&gSeasonSchedule), 20);

  // Nineteen tour events sat out: outside the top 20 before the last, the
  // season ends without it and the card is lost.
  for (int event = 0; event < 19; ++event) {
    SCOPED_TRACE(event);
    game->eventFlags = 0;
    // The event index counts from 1, the loop from 0.
    ASSERT_EQ(game->eventIndex, static_cast<uint32_t>(event + 1));
    EXPECT_EQ(game->SkipEvent(), 1);
    // Sitting out takes the person out of the field but leaves her on the roster, where she can
    // still be found by name.
    EXPECT_EQ(game->roster->FindEntryNamed("Ann")->status & kEntryInEvent, 0u);
    // Checked before ResumeAfterStandings, which goes on to the next season. The twentieth event
    // is not played at all.
    if (event == 18) {
      EXPECT_EQ(game->eventFlags & (kSeasonOver | kSeasonMissedLast), kSeasonOver | kSeasonMissedLast);
    }
    game->ResumeAfterStandings();
  }
  EXPECT_TRUE(game->eventFlags & kSeasonLostCard);
  EXPECT_EQ(game->onTour, 0u);
  EXPECT_EQ(game->roster, game->schoolRoster);
  // Promotion kept the stage at 1, so the season after the tour is stage 2.
  EXPECT_EQ(game->stage, 2u);
  EXPECT_EQ(EventName(game), "Qualifying Stage 2 Part 1");
}

TEST_F(Season, AFailedSchoolIsPlayedAgain) {
  QRLTourEvent *game = NewCareer();
  ASSERT_NE(game, nullptr);
  for (int event = 0; event < 4; ++event) {
    game->eventFlags = 0;
    // Four events sat out bring no result to be promoted on.
    game->SkipEvent();
    game->ResumeAfterStandings();
  }
  EXPECT_TRUE(game->eventFlags & kSeasonFailedSchool);
  EXPECT_EQ(game->onTour, 0u);
  EXPECT_EQ(game->stage, 1u);  // back to 0, then + 1: file 1 again
  EXPECT_EQ(EventName(game), "Qualifying Stage 1 Part 1");
}

TEST_F(Season, TheLastEventIsForTheTopTwentyOfTheMoneyList) {
  QRLTourEvent *game = NewCareer();
  ASSERT_NE(game, nullptr);
  // Puts the career straight into its first tour season: onTour picks the roster and BeginStage
  // raises the stage from 0 to 1.
  game->onTour = 1;
  game->stage = 0;
  game->eventFlags = 0;
  ASSERT_EQ(game->BeginStage(), 1);
  ASSERT_EQ(game->StartNextEvent(), 1);
  TourRoster &r = *game->tourRoster;
  FieldEntry *ann = r.FindEntryNamed("Ann");
  ASSERT_NE(ann, nullptr);
  struct Case {
    int32_t place;
    uint32_t flags;
  } cases[] = {{20, kSeasonLastEventOpen}, {21, kSeasonOver | kSeasonMissedLast}};
  // 20 is the last place that gets in and 21 the first that does not.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.place);
    // The person at the place, before the last event.
    PlaceOnMoneyList(r, ann, c.place);
    // AfterEvent takes the index as that of the event to come, so this stands for the moment after
    // the nineteenth.
    game->eventIndex = kLastEventIndex;
    game->eventFlags = 0;
    game->AfterEvent();
    // AfterEvent has sorted the list itself, as PlaceOnMoneyList only hands out the money.
    EXPECT_EQ(ann->position[1], c.place);
    EXPECT_EQ(game->eventFlags & (kSeasonLastEventOpen | kSeasonOver | kSeasonMissedLast), c.flags);
  }
  // The last event's field: the top fifth of the money list.
  game->eventFlags = kSeasonLastEventOpen;
  // Twice the most anybody else has, so the person leads the list. The sort has to come before
  // StartNextEvent, which picks the field by place.
  ann->money[1] = 2000000;
  r.SortStandings();
  game->eventIndex = kLastEventIndex;
  ASSERT_EQ(game->StartNextEvent(), 1);
  EXPECT_EQ(EventName(game), "Tour Championship");
  // A fifth of 101 entries, rounded down.
  EXPECT_EQ(r.CountLinkedEntries(0), 20);
  for (FieldEntry *e = r.GetListHead(0); e; e = e->GetLinkB(0)) EXPECT_LE(e->position[1], 20);

  // A season of 19 events has no last event: after the 19th it is over.
  JW_Handle nineteen = 0;
  ASSERT_EQ(Schedule::Create(&nineteen), 0);
  for (int32_t i = 0; i < 19; ++i) {
    EventDescriptor e{};
    Schedule::GetEvent(&gSeasonSchedule, i, &e);
    HandleArrayAppend(nineteen, &e, 1);
  }
  // The old schedule goes once its events have been read. The global then owns the new handle, and
  // TearDown disposes it.
  Schedule::Dispose(&gSeasonSchedule);
  gSeasonSchedule = nineteen;
  game->eventIndex = kLastEventIndex;
  game->eventFlags = 0;
  game->AfterEvent();
  // With no twentieth event there is none to miss, so the season is over without
  // kSeasonMissedLast.
  EXPECT_EQ(game->eventFlags & (kSeasonOver | kSeasonMissedLast | kSeasonLastEventOpen), kSeasonOver);
}

TEST_F(Season, TheTopTwentyOfATourSeasonKeepTheirCard) {
  QRLTourEvent *game = NewCareer();
  ASSERT_NE(game, nullptr);
  TourRoster &tour = *game->tourRoster;
  struct Case {
    int32_t place;
    bool kept;
  } cases[] = {{1, true}, {20, true}, {21, false}, {60, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.place);
    // A tour season, the first, at its end.
    game->onTour = 1;
    // Reset for each case, because the one before ended at stage 2.
    game->stage = 0;
    game->eventFlags = 0;
    ASSERT_EQ(game->BeginStage(), 1);
    ASSERT_EQ(game->roster, &tour);
    // Looked up after BeginStage in each case, so nothing relies on an entry outliving the start
    // of a season.
    FieldEntry *ann = tour.FindEntryNamed("Ann");
    ASSERT_NE(ann, nullptr);
    PlaceOnMoneyList(tour, ann, c.place);
    // The places must be up to date before EndStage judges the card.
    tour.SortStandings();
    ASSERT_EQ(ann->position[1], c.place);
    game->eventFlags = 0;
    // EndStage decides the card and switches onTour; BeginStage then brings in the roster and
    // schedule to match.
    ASSERT_EQ(game->EndStage(), 1);
    EXPECT_EQ(game->eventFlags & (kSeasonKeptCard | kSeasonLostCard), c.kept ? kSeasonKeptCard : kSeasonLostCard);
    EXPECT_EQ(game->onTour, c.kept ? 1u : 0u);
    // The next season: the tour's second, or the school again.
    ASSERT_EQ(game->BeginStage(), 1);
    EXPECT_EQ(game->roster, c.kept ? game->tourRoster : game->schoolRoster);
    EXPECT_EQ(game->stage, 2u);
    EXPECT_EQ(Schedule::GetEventCount(&gSeasonSchedule), c.kept ? 20 : 4);
  }
}

TEST_F(Season, TheTourCutKeepsSixtyNineOfAHundred) {
  ASSERT_TRUE(CreateGameForMode(kSeasonTourModeId));
  auto *game = dynamic_cast<QRLTourEvent *>(gCurrentGame);
  ASSERT_NE(game, nullptr);
  // No person: the hundred golfers of the roster file.
  TourRoster &tour = *game->tourRoster;
  tour.Reset(0);
  ASSERT_EQ(tour.entryCount, 100);
  EXPECT_EQ(tour.CutPosition(), 69);
  // A cut position equal to the size of the field means that the school has no cut.
  EXPECT_EQ(game->schoolRoster->CutPosition(), game->schoolRoster->entryCount);
  // No career was begun, so the game is pointed at the tour roster by hand.
  game->roster = &tour;
  tour.StartSeason();
  tour.StartEvent(&game->courseSelection.courseDescriptor);
  // The cut goes by place, so scores and then a sort have to come before it.
  tour.AdvanceField(0, 1);
  tour.SortStandings();
  tour.ApplyCut();
  const int32_t kept = tour.CountLinkedEntries(0);
  // Ties at the cut may keep more than 69.
  EXPECT_GE(kept, 69);
  int32_t out = 0;
  for (int32_t i = 0; i < tour.entryCount; ++i) {
    const FieldEntry *e = tour.GetEntry(i);
    if (e->status & kEntryInEvent) {
      EXPECT_LE(e->position[0], 69) << e->name;
    } else {
      ++out;
    }
  }
  // Golfers still in the list and golfers marked out add up to the whole field, so the list and
  // the status flags agree.
  EXPECT_EQ(kept + out, 100);
  // Those kept beyond 69 tie at the cut.
  const FieldEntry *last = tour.GetLinkedEntry(0, kept - 1);
  // If 72 are kept, four share place 69 and the last one's place is below 72. With 69 kept, the
  // last is expected to stand at 69 itself.
  EXPECT_EQ(kept > 69, last->position[0] < kept);
}

TEST_F(Season, TheWeatherIsAlwaysDrawnAnew) {
  ASSERT_TRUE(CreateGameForMode(kSeasonTourModeId));
  auto *game = dynamic_cast<QRLTourEvent *>(gCurrentGame);
  ASSERT_NE(game, nullptr);
  std::array<int, 3> winds{};
  // Runs through all 256 values of the cursor, so a redraw that gives the old weather back would
  // show wherever it starts.
  for (int start = 0; start < 256; ++start) {
    gRandomIndex = static_cast<uint8_t>(start);
    // The commonest draw: calm-free breezy days, dry fairways, light rough.
    game->SetWindSetting(start % 3);
    game->SetGustSetting(start % 2);
    game->SetFairwaySetting(0);
    game->SetLieSetting(start % 2);
    game->SetGreenSetting(0);
    const uint32_t before = game->GetOptionsWord();
    game->RandomizeWeather();
    // The weather lies in bits 8 to 27 and at least one of them has to change; the low byte and
    // the top four bits hold other options and must stay.
    EXPECT_NE(game->GetOptionsWord() & 0x0FFFFF00u, before & 0x0FFFFF00u) << start;
    EXPECT_EQ(game->GetOptionsWord() & 0xF00000FFu, before & 0xF00000FFu);
    ++winds[game->GetWindSetting()];
  }
  // Each of the three wind settings came up at least once.
  for (int w : winds) EXPECT_GT(w, 0);
}

TEST_F(Season, ASavedCareerResumesItsEvent) {
  QRLTourEvent *game = NewCareer();
  ASSERT_NE(game, nullptr);
  game->eventFlags = 0;
  // One event is sat out so that the saved index is 2, which a newly begun career would not show.
  game->SkipEvent();
  game->ResumeAfterStandings();
  ASSERT_EQ(game->eventIndex, 2u);
  const std::string event = EventName(game);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(Hole(game, 3));
  JW_FileSpec games{};
  ASSERT_EQ(GetSavedGamesFolder(&games), 0);
  ASSERT_EQ(SaveGameToFile(&games, "game0003.dat"), 0);
  const uint32_t size = game->GetSaveDataSize();
  const int32_t annMoney = game->schoolRoster->FindEntryNamed("Ann")->money[1];

  ASSERT_EQ(LoadGameFromFile(&games, "game0003.dat", 0), 0);
  game = dynamic_cast<QRLTourEvent *>(gCurrentGame);
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->GetSaveDataSize(), size);
  EXPECT_EQ(game->stage, 1u);
  EXPECT_EQ(game->eventIndex, 2u);
  EXPECT_EQ(game->onTour, 0u);
  // The pointer has to lead to the loaded game's own school roster.
  EXPECT_EQ(game->roster, game->schoolRoster);
  EXPECT_EQ(EventName(game), event);
  EXPECT_EQ(game->courseSelection.currentHole, 5);
  EXPECT_EQ(game->schoolRoster->FindEntryNamed("Ann")->money[1], annMoney);

  // A career no game writes: a stage past the last file, a place neither
  // school nor tour.
  const std::string path = (folder_->Root() / "Games" / "game0003.dat").string();
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The event's name serves as a landmark in the file, and the career data follows at a fixed
  // distance plus 520 bytes for each course: with one course, 566 bytes after the name begins.
  const size_t at = bytes.find(event);
  ASSERT_NE(at, std::string::npos);
  const size_t career = at + 46 + 520 * static_cast<size_t>(game->courseSelection.courseDescriptor.courseCount);
  for (const auto &[offset, value] : {std::pair<size_t, char>{0, 12}, {8, 2}}) {
    // Starts from the good bytes each time, so one byte at most is wrong.
    std::string bad = bytes;
    bad[career + offset] = value;
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is loaded.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bad;
    EXPECT_NE(LoadGameFromFile(&games, "game0003.dat", 0), 0) << offset;
    // A refused load leaves the running game in place, and the test goes on with it.
    EXPECT_EQ(gCurrentGame, game);
  }

  // With this set, PrepareGame takes up the loaded event and does not begin a new career; it
  // clears the flag itself.
  game->SetResumedGame(1);
  game->PrepareGame();
  EXPECT_EQ(game->resumedGame, 0u);
  EXPECT_EQ(game->eventIndex, 2u);  // the same event goes on
  EXPECT_EQ(game->eventFlags & kSeasonCannotGoOn, 0u);
  EXPECT_EQ(EventName(game), event);
  EXPECT_TRUE(Hole(game, 4));
  EXPECT_EQ(game->courseSelection.currentHole, 6);
}

}  // namespace
