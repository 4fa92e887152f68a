// The pro-am: teams paired from the group and the roster file, best ball
// with the amateur's pick-up, the listed teams' stroke, shared places, the
// playoff between the group's teams, the 50-team bound, the saved form and
// a whole round played headless on the sample course.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "course/course_graphics.h"
#include "game/events/pro_am.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/mode_services.h"
#include "game/flow/player_group.h"
#include "game/mode_factory.h"
#include "mode_game_fixture.h"
#include "platform/files_fs.h"
#include "platform/platform.h"
#include "roster_bytes.h"
#include "sample_round.h"
#include "scorecard_fixture.h"
#include "support/golf_harness.h"
#include "support/scratch_program.h"
#include "sys/jw/jw_error.h"
#include "sys/util/rand.h"

namespace fs = std::filesystem;

namespace {

// A program folder whose schedule folder holds the test's "ProAm.rst".
class RosterFolder {
 public:
  RosterFolder() : root_(fs::temp_directory_path() / ("qrl_proam_" + std::to_string(PLAT_GetProcessId()))) {
    fs::remove_all(root_);
    fs::create_directories(root_ / "schedule");
    PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, root_.string(), "QRL3D"}});
    PLAT_FilesForgetAll();
  }
  ~RosterFolder() {
    PLAT_FilesSetRoots({});
    PLAT_FilesForgetAll();
    fs::remove_all(root_);
  }
  // A roster file of n golfers.
  void WriteRoster(int n) const {
    std::ofstream out(root_ / "schedule" / kProAmRosterFile);
    for (int i = 0; i < n; ++i) out << "[Listed " << i << "]\n";
  }
  fs::path Folder() const { return root_ / "schedule"; }
  JW_FileSpec Schedule() const {
    JW_FileSpec spec{};
    JW_GetAppFolderSpec(&spec);
    JW_AppendFolder(&spec, "schedule");
    return spec;
  }

 private:
  fs::path root_;
};

int gMessages = 0;
int gPickUps = 0;

class ProAm : public ModeGameTest<ProAmEvent, kProAmModeId> {
 protected:
  void SetUp() override {
    ModeGameTest::SetUp();
    if (HasFatalFailure()) return;
    gMessages = gPickUps = 0;
    savedModes_ = gModeServices;
    savedProAm_ = gProAmServices;
    gModeServices.showMessageBox = [](const char *, int32_t) { return ++gMessages, 0; };
    gProAmServices.showPickUpMessage = [] { ++gPickUps; };
  }
  void TearDown() override {
    gModeServices = savedModes_;
    gProAmServices = savedProAm_;
    ModeGameTest::TearDown();
  }
  ProAmRoster &R() { return *game_->Roster(); }
  GolferRecord &Golfer(int seat) { return game_->playerGroup->players[seat]->record; }
  // Professionals (built-in golfers) at the even seats, amateurs at the odd
  // ones, every one played by a person.
  void SeatTeams(int players) {
    static const char *const kNames[] = {"Pro One", "Ann", "Pro Two", "Bob"};
    for (int seat = 0; seat < kGroupPlayers; ++seat) Golfer(seat).flags &= ~(kGolferInUse | kGolferSelected | kGolferRoster);
    for (int seat = 0; seat < players; ++seat) {
      GolferRecord &r = Golfer(seat);
      r.flags |= kGolferInUse | kGolferSelected | (seat % 2 == 0 ? kGolferRoster : 0u);
      std::snprintf(r.name, sizeof r.name, "%s", kNames[seat]);
      r.golferIndex = static_cast<uint32_t>(seat % 2 == 0 ? 7 + seat : 1);
    }
  }
  void Start(int players, int listed) {
    folder_.WriteRoster(listed);
    SeatTeams(players);
    game_->courseSelection.roundCount = 1;
    R().Reset(0);
    R().StartEvent(&game_->courseSelection.courseDescriptor);
  }
  // The seat's strokes on hole 0 of round 0, its ball in the cup or not.
  void Strokes(int seat, uint32_t strokes, bool holed) {
    Golfer(seat).SetHoleStrokes(0, 0, strokes, 1);
    Golfer(seat).ballAnim.ball.inCup = holed ? 1 : 0;
  }

  RosterFolder folder_;
  ParFourScorecard card_;
  ModeServices savedModes_;
  ProAmServices savedProAm_;
};

TEST_F(ProAm, TheGroupIsTeamedInSeatOrderAndEachListedGolferIsATeam) {
  struct Case {
    int players;
    int32_t otherTeam;
  } cases[] = {{2, -1}, {4, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.players);
    Start(c.players, 30);
    EXPECT_EQ(R().entryCount, c.players + 30);
    EXPECT_EQ(R().humanPairing, 0);
    EXPECT_EQ(R().otherGroupPairing, c.otherTeam);
    EXPECT_EQ(R().pairingCount, 30 + c.players / 2);
    EXPECT_FALSE(R().fieldRefused);
    // Seats 0 and 1 make the first team, 2 and 3 the second; every listed
    // golfer is alone in a pairing of its own.
    for (int32_t i = 0; i < R().pairingCount; ++i) {
      const Pairing &p = *R().GetPairing(i);
      const int group = i < c.players / 2;
      EXPECT_EQ(p.entries[1] != -1, group == 1) << i;
      EXPECT_EQ(p.entries[2], -1);
      if (group) {
        EXPECT_EQ(p.entries[0], 2 * i);
        EXPECT_EQ(p.entries[1], 2 * i + 1);
      } else {
        EXPECT_EQ(R().GetEntry(p.entries[0])->kind, kEntryListed) << i;
      }
    }
    for (int32_t i = 0; i < R().entryCount; ++i) EXPECT_GE(R().GetEntry(i)->pairing, 0) << i;
  }
}

TEST_F(ProAm, AFieldOfMoreThanFiftyTeamsIsRefusedBeforeTheDraw) {
  struct Case {
    int listed;
    bool refused;
  } cases[] = {{48, false}, {49, false}, {50, true}, {60, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.listed);
    gMessages = 0;
    folder_.WriteRoster(c.listed);
    SeatTeams(2);
    game_->gameAborted = 0;
    game_->resumedGame = 0;
    CourseSelection &cs = game_->courseSelection;
    cs.currentHole = cs.firstHole = cs.currentRound = 0;
    game_->PrepareGame();
    EXPECT_EQ(R().fieldRefused, c.refused);
    EXPECT_EQ(gMessages, c.refused ? 1 : 0);
    EXPECT_EQ(game_->gameAborted, c.refused ? 1u : 0u);
    if (c.refused) {
      // Nobody was drawn into a pairing.
      EXPECT_EQ(R().pairingCount, 0);
      for (int32_t i = 0; i < R().entryCount; ++i) EXPECT_EQ(R().GetEntry(i)->pairing, -1);
    } else {
      EXPECT_EQ(R().pairingCount, c.listed + 1);
    }
  }
}

TEST_F(ProAm, TheAmateurPicksUpWhenHeCanNoLongerBeatTheProfessional) {
  Start(2, 10);
  ProAmPairing &team = *R().GetTeam(0);
  struct Case {
    uint32_t pro;
    bool proHoled;
    uint32_t amateur;
    bool pickedUp;
    int32_t next;  // -1: no player
    int32_t teamHole;
  } cases[] = {
      {4, true, 5, true, -1, 0},   // 5 against 4: picks up, the team has the professional's par
      {4, true, 4, true, -1, 0},   // level: he cannot beat it either
      {4, true, 3, false, 1, -1},  // 3 plays on and may make birdie
      {4, false, 3, false, 0, -1}, // nobody holed: the farthest plays
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.amateur);
    gPickUps = 0;
    team.Init(0, &R());
    team.AddEntry(0, 0);
    team.AddEntry(0, 1);
    Strokes(0, c.pro, c.proHoled);
    Strokes(1, c.amateur, false);
    // The professional's ball farther from the pin than the amateur's.
    Golfer(0).ballAnim.ball.position = {0.0f, 90.0f, 0.0f};
    Golfer(1).ballAnim.ball.position = {0.0f, 10.0f, 0.0f};
    uint16_t next = 99;
    const bool chosen = game_->ChooseNextPlayer(&next);
    EXPECT_EQ(chosen, c.next >= 0);
    if (c.next >= 0) {
      EXPECT_EQ(next, c.next);
    }
    EXPECT_EQ(Golfer(1).IsHolePickedUp(0, 0) != 0, c.pickedUp);
    EXPECT_EQ(gPickUps, c.pickedUp ? 1 : 0);
    EXPECT_EQ(team.IsMemberCounting(1), !c.pickedUp);
    // The hole scored: the amateur who plays on holes out in 3.
    if (!c.pickedUp) Strokes(1, 3, true);
    for (FieldEntry *e : {R().GetEntry(0), R().GetEntry(1)}) e->roundScore[0] = e->score[0] = 0;
    ASSERT_EQ(team.Advance(0), 1);
    EXPECT_EQ(team.teamScore[0][0], c.teamHole);
    EXPECT_EQ(team.memberDone[1], 0u);  // cleared after the hole
    EXPECT_EQ(ProAmEvent::SumScores(&team), c.teamHole);
  }
}

TEST_F(ProAm, AListedTeamIsOneStrokeBetterAQuarterOfTheTime) {
  Start(2, 10);
  ProAmPairing &team = *R().GetTeam(1);
  FieldEntry &listed = *R().GetEntry(team.entries[0]);
  ASSERT_EQ(listed.kind, kEntryListed);
  int better = 0;
  for (int cursor = 0; cursor < 256; ++cursor) {
    team.Init(0, &R());
    team.AddEntry(1, listed.id);
    listed.roundScore[0] = 0;
    gRandomIndex = static_cast<uint8_t>(cursor);
    ASSERT_EQ(team.Advance(0), 1);
    const int32_t own = listed.roundScore[0];
    // The golfer's own card is untouched; the team takes the stroke off.
    EXPECT_EQ(listed.score[0], own);
    ASSERT_TRUE(team.teamScore[0][0] == own || team.teamScore[0][0] == own - 1) << cursor;
    better += team.teamScore[0][0] == own - 1;
  }
  EXPECT_GT(better, 256 / 4 - 24);
  EXPECT_LT(better, 256 / 4 + 24);
  // A team's round ends on the hole it started from, without stepping back.
  team.Init(5, &R());
  for (int h = 5; h < 18; ++h) ASSERT_EQ(team.Advance(0), 1);
  EXPECT_EQ(team.state, Pairing::kFinished);
  EXPECT_EQ(team.currentHole, 0);
  EXPECT_EQ(team.Advance(0), 0);
}

TEST_F(ProAm, TeamMatesSharePlacesAndTheGroupsTeamsPlayOffAlone) {
  Start(4, 3);
  // Scores through the team's first member: both teams of the group on -3
  // with listed golfers on -3 and -1.
  const auto set = [&](int32_t id, int32_t score) { R().GetEntry(id)->score[0] = score; };
  for (int32_t id = 0; id < 4; ++id) set(id, 7);
  set(0, -3);
  set(2, -3);
  set(4, -3);
  set(5, -1);
  set(6, 2);
  R().SortStandings();
  // Team mates share a place; the next team counts teams, not golfers.
  for (int32_t id = 0; id < 5; ++id) EXPECT_EQ(R().GetEntry(id)->position[0], 1) << id;
  EXPECT_EQ(R().GetEntry(5)->position[0], 4);
  EXPECT_EQ(R().GetEntry(6)->position[0], 5);
  EXPECT_EQ(R().GetEntry(5)->IsTied(0), 0);
  EXPECT_EQ(R().GetEntry(0)->IsTied(0), 1);
  // The listed golfer tied with the group's teams takes a stroke and
  // leaves the tie; the two teams play off.
  EXPECT_EQ(R().IsPlayoffNeeded(), 1);
  EXPECT_EQ(R().GetEntry(4)->score[0], -2);
  EXPECT_EQ(R().GetEntry(4)->position[0], 3);
  for (int32_t id = 0; id < 4; ++id) EXPECT_EQ(R().GetEntry(id)->position[0], 1) << id;
  R().MakePlayoffPairings(1, 1, 6);
  EXPECT_EQ(R().pairingCount, 2);
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(R().GetPairing(i)->currentHole, 6 + i);
    EXPECT_EQ(R().GetPairing(i)->entries[1], 2 * i + 1);
  }
  for (int32_t id = 0; id < R().entryCount; ++id)
    EXPECT_EQ((R().GetEntry(id)->status & kEntryInPlayoff) != 0, id < 4) << id;

  // One team of the group tied with a listed team: no playoff, the listed
  // team takes the stroke.
  Start(2, 3);
  set(0, -3);
  set(1, 7);
  set(2, -3);
  set(3, 0);
  set(4, 0);
  R().SortStandings();
  EXPECT_EQ(R().IsPlayoffNeeded(), 0);
  EXPECT_EQ(R().GetEntry(2)->position[0], 2);
}

TEST_F(ProAm, TheSavedRosterComesBackAndWhatNoGameWritesIsRefused) {
  Start(4, 12);
  for (int h = 0; h < 4; ++h) R().AdvanceField(0, 1);
  R().GetTeam(0)->memberDone[1] = 1;
  const auto save = [&](TournamentRoster &r) { return SaveRosterBytes(r, folder_.Schedule(), folder_.Folder()); };
  const auto load = [&](TournamentRoster &r, const std::vector<uint8_t> &bytes) {
    return LoadRosterBytes(r, bytes, folder_.Schedule(), folder_.Folder());
  };
  const std::vector<uint8_t> bytes = save(R());
  ASSERT_EQ(bytes.size(), R().GetSaveSize());
  ProAmRoster copy;
  copy.game = game_;
  ASSERT_EQ(load(copy, bytes), 0);
  EXPECT_EQ(save(copy), bytes);
  EXPECT_EQ(copy.otherGroupPairing, 1);
  ASSERT_NE(dynamic_cast<ProAmPairing *>(copy.GetPairing(3)), nullptr);
  EXPECT_NE(dynamic_cast<ProAmHumanEntry *>(copy.GetEntry(0)), nullptr);
  EXPECT_EQ(std::memcmp(copy.GetTeam(3)->teamScore, R().GetTeam(3)->teamScore, sizeof R().GetTeam(3)->teamScore), 0);
  EXPECT_EQ(copy.GetTeam(0)->memberDone[1], 1u);

  // The pairings close the form, 468 bytes each, then the other team.
  const size_t pairings = bytes.size() - 4 - 8 - kProAmPairingSaveBytes * static_cast<size_t>(R().pairingCount);
  const size_t team0 = pairings;
  const auto put = [](std::vector<uint8_t> &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  };
  struct Case {
    const char *what;
    size_t at;
    uint32_t value;
  } cases[] = {
      {"the other team past the pairings", bytes.size() - 4, static_cast<uint32_t>(R().pairingCount)},
      {"the other team on the persons' pairing", bytes.size() - 4, 0},
      {"the other team below -1", bytes.size() - 4, 0xFFFFFFFEu},
      {"a member done twice", team0 + kPairingSaveBytes + 432 + 4, 2},
      {"a team hole out of all reach", team0 + kPairingSaveBytes, 5000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bad = bytes;
    put(bad, c.at, c.value);
    ProAmRoster fresh;
    fresh.game = game_;
    EXPECT_EQ(load(fresh, bad), TournamentRoster::kRosterRefused);
    EXPECT_EQ(fresh.entryCount, 0);
    EXPECT_EQ(fresh.otherGroupPairing, -1);
  }
  std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 2);
  ProAmRoster fresh;
  fresh.game = game_;
  EXPECT_EQ(load(fresh, cut), JW_ERR_READ);
  EXPECT_EQ(fresh.entryCount, 0);
}

TEST_F(ProAm, TheGroupGetsAProfessionalAndAnAmateurSeat) {
  // Only a built-in golfer at the professional's seat: the amateur's seat
  // stays for a golfer with a profile; a third golfer is sent away.
  SeatTeams(3);
  game_->AddRosterPlayer();
  EXPECT_EQ(game_->playerGroup->CountActivePlayers(), 1);  // Ann has no profile
  EXPECT_TRUE(InUse(game_->playerGroup->players[0]));
  EXPECT_FALSE(InUse(game_->playerGroup->players[2]));
}

// A pro-am round of the sample course played with the scripted swing: the
// professional and the amateur of the person's team, best ball.
TEST(ProAmRound, ATeamPlaysBestBallWithTheAmateurPickingUp) {
  testsupport::ScratchProgramFolder folder("proam");
  GolfHarness harness;
  harness.UseSampleCourses();
  harness.swingScript = {{1.0f, 0}, {0.9f, 600}, {1.02f, -546}, {0.96f, 364}, {1.05f, -900}};
  delete gCurrentGame;
  gCurrentGame = nullptr;
  gRandomIndex = 40;
  gRandomIndexB = 7;
  const ProAmServices saved = gProAmServices;
  static int messages;
  messages = 0;
  gProAmServices.showPickUpMessage = [] { ++messages; };
  ASSERT_TRUE(CreateGameForMode(kProAmModeId));
  auto *game = static_cast<ProAmEvent *>(gCurrentGame);
  const char *const names[] = {"Pro One", "Ann"};
  for (int seat = 0; seat < 2; ++seat) {
    GolferRecord &r = game->playerGroup->players[seat]->record;
    r.flags |= kGolferInUse | kGolferSelected | (seat == 0 ? kGolferRoster : 0u);
    std::snprintf(r.name, sizeof r.name, "%s", names[seat]);
    r.golferIndex = seat == 0 ? 8 : 1;
    r.clubBag = kRosterClubBag;
  }
  std::array<int32_t, 18> pars{};
  ASSERT_TRUE(PlaySampleRound(harness, *game, pars));
  ASSERT_FALSE(harness.trace.empty());
  EXPECT_EQ(harness.trace.back(), kGolfEndGame);
  EXPECT_EQ(std::count(harness.trace.begin(), harness.trace.end(), kGolfHoleStart), 18);
  EXPECT_EQ(game->gameAborted, 1u);

  ProAmRoster &roster = *game->Roster();
  EXPECT_EQ(roster.listedCount, 40);
  const ProAmPairing &team = *roster.GetTeam(roster.humanPairing);
  // Every hole: the better ball of the two, the amateur's only when he
  // holed out; he picked up only behind a professional he could not beat.
  int pickUps = 0;
  for (int h = 0; h < 18; ++h) {
    SCOPED_TRACE(h + 1);
    uint32_t pro = 0, amateur = 0;
    game->playerGroup->players[0]->record.GetHoleStrokes(0, h, &pro, nullptr);
    game->playerGroup->players[1]->record.GetHoleStrokes(0, h, &amateur, nullptr);
    ASSERT_GE(pro, 1u);
    const bool pickedUp = (amateur & kPickedUp) != 0;
    amateur &= ~kPickedUp;
    const int32_t best = static_cast<int32_t>(pickedUp ? pro : std::min(pro, amateur)) - pars[static_cast<size_t>(h)];
    EXPECT_EQ(team.teamScore[0][h], best);
    if (pickedUp) {
      ++pickUps;
      EXPECT_GE(amateur, pro);
    }
  }
  EXPECT_GT(pickUps, 0);
  EXPECT_EQ(messages, pickUps);
  gProAmServices = saved;
  EXPECT_EQ(ProAmEvent::SumScores(&team), [&] {
    int32_t s = 0;
    for (int32_t v : team.teamScore[0]) s += v;
    return s;
  }());
}

}  // namespace
