// Choosing a recorded round on the data tool's courses: the professional
// found in the built-in roster whatever the case of his name, the course
// by its GUID, and the chosen game cleared with the reason told when
// either is not there; Tee Off from the screen against the professional
// or, in TV mode, watching him play alone.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>

#include "course_screen_fixture.h"
#include "frontend/vorn/vorn_screen.h"
#include "game/flow/golf_player.h"
#include "game/mode_factory.h"
#include "game/online/net_records.h"
#include "game/online/vorn_game.h"
#include "game/records/golfer_roster.h"
#include "hud/dialogs/standings_view.h"
#include "net/comm/comm_layer.h"
#include "sys/util/md4.h"
#include "ui/controls/tree_list_box.h"
#include "ui/dialog.h"

namespace {

class VornSelection : public coursetest::Screens {
 protected:
  void SetUp() override {
    coursetest::Screens::SetUp();
    InitBuiltInGolfers();
    Use(kVornModeId, "SALTMARSH");
    gVornGame = VornGameRecord{};
    gVornGameCount = 0;
  }
  void TearDown() override {
    gVornGame = VornGameRecord{};
    gVornGameCount = 0;
    coursetest::Screens::TearDown();
  }
  // Game k of the list: the event, the professional and a course's GUID.
  static void Put(uint32_t k, uint32_t event, const std::string &pro, const uint8_t guid[16], uint8_t lastRound = 0,
                  uint8_t firstRound = 0) {
    VornGameEntry e{};
    e[vorn_entry::kRoundsAt] = lastRound;
    e[vorn_entry::kFirstRoundAt] = firstRound;
    std::memcpy(e.data() + vorn_entry::kEventAt, &event, 4);
    std::memcpy(e.data() + vorn_entry::kGuidAt, guid, 16);
    std::snprintf(reinterpret_cast<char *>(e.data() + vorn_entry::kProNameAt), vorn_entry::kProNameBytes, "%s",
                  pro.c_str());
    std::snprintf(reinterpret_cast<char *>(e.data() + vorn_entry::kDisplayNameAt), vorn_entry::kDisplayNameBytes,
                  "Round %u", k);
    e[vorn_entry::kHolesAt] = 4;
    gVornGames[k] = e;
    gVornGameCount = std::max(gVornGameCount, k + 1);
  }
  static int32_t Choose(uint32_t k) {
    TreeListItem item;
    item.userData = static_cast<intptr_t>(k);
    return VornGameSelected(&item);
  }
  static GolfPlayer *Seat(int i) { return gCurrentGame->playerGroup->players[i]; }
};

TEST_F(VornSelection, TheProfessionalAndTheCourseAreFound) {
  std::string pro(GolferRoster.displayNames[kStockGolfers + 2]);
  ASSERT_FALSE(pro.empty());
  for (char &c : pro) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  CourseRecord harrow{};
  ASSERT_EQ(GetCourseRecord(FindCourseByName("HARROW"), &harrow), 0);
  Put(0, 17, pro, harrow.courseGuid);

  Choose(0);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(gVornGame.eventNumber, 17u);
  EXPECT_EQ(gVornGame.holeList[0], 4);
  EXPECT_EQ(std::string(gVornGame.proName), pro);
  EXPECT_EQ(Seat(1)->record.golferIndex, static_cast<uint32_t>(kStockGolfers + 2));
  EXPECT_TRUE(Seat(1)->record.flags & kGolferInUse);
  EXPECT_EQ(std::memcmp(gCurrentGame->courseSelection.courseGuid, harrow.courseGuid, 16), 0);
  EXPECT_STREQ(gCurrentGame->courseSelection.courseFullName, "HARROW");
}

TEST_F(VornSelection, AMissingProfessionalOrCourseClearsTheGame) {
  CourseRecord harrow{};
  ASSERT_EQ(GetCourseRecord(FindCourseByName("HARROW"), &harrow), 0);
  const uint8_t nowhere[16] = {0xDE, 0xAD};
  Put(0, 17, "Nobody Known", harrow.courseGuid);
  Put(1, 18, GolferRoster.displayNames[kStockGolfers], nowhere);

  Choose(0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], std::string(gMissingGolferPrefix) + "Nobody Known" + gGolferNotAvailable);
  EXPECT_EQ(gVornGame.eventNumber, 0u);
  EXPECT_FALSE(Seat(1)->record.flags & kGolferInUse);

  boxes_.clear();
  Choose(1);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], gHeyYaNeedToBuyThatCourse);
  EXPECT_EQ(gVornGame.eventNumber, 0u);
  EXPECT_STREQ(gCurrentGame->courseSelection.courseFullName, "SALTMARSH") << "the course in use stays";
}

TEST_F(VornSelection, EventZeroIsChosenButNeverPlayed) {
  CourseRecord harrow{};
  ASSERT_EQ(GetCourseRecord(FindCourseByName("HARROW"), &harrow), 0);
  Put(0, 0, GolferRoster.displayNames[kStockGolfers], harrow.courseGuid);
  Choose(0);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(std::string(gVornGame.proName), GolferRoster.displayNames[kStockGolfers]);
  EXPECT_FALSE(Seat(1)->record.flags & kGolferInUse) << "no professional chosen";
  EXPECT_STREQ(gCurrentGame->courseSelection.courseFullName, "SALTMARSH");
  // Tee Off with no game chosen in the list asks for one; nothing starts.
  VornTeeOff(nullptr);
  EXPECT_EQ(boxes_, std::vector<std::string>{gSelectGameFirstStr});
  EXPECT_FALSE(coursetest::Called("start"));
}


uint32_t Word(const uint8_t *at) { return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24; }

std::vector<std::string> &Music() {
  static std::vector<std::string> calls;
  return calls;
}

TEST_F(VornSelection, TeeOffPlaysAgainstTheProfessionalOrWatchesHim) {
  CourseRecord harrow{};
  ASSERT_EQ(GetCourseRecord(FindCourseByName("HARROW"), &harrow), 0);
  const uint32_t pro = kStockGolfers + 1;
  std::snprintf(gNetPlayerName, sizeof gNetPlayerName, "%s", "Ann Local");
  FrontEndServices s;
  s.stopAmbienceAndMusic = [] { Music().push_back("stop"); };
  s.checkGameMusic = [] { Music().push_back("check"); };
  SetFrontEndServices(&s);
  for (uint32_t tv : {0u, 1u}) {
    SCOPED_TRACE(tv);
    Use(kVornModeId, "SALTMARSH");
    GolferRecord &own = Seat(0)->record;
    own.golferIndex = kStockGolfers + 4;
    coursetest::gCalls.clear();
    Music().clear();
    auto *screen = new VornScreen;
    ASSERT_EQ(gCurrentScreen, screen);
    ASSERT_NE(gVornGameList, nullptr);
    ASSERT_NE(gVornTvModeButton, nullptr);
    // Two rounds of the event from its first, starting at hole 5.
    Put(0, 23, GolferRoster.displayNames[pro], harrow.courseGuid, 1, 0);
    TreeListItem *item = gVornGameList->AddItem("Round 0", 0, nullptr);
    item->Select();
    VornGameSelected(item);
    ASSERT_EQ(gVornGame.eventNumber, 23u);
    gVornTvModeButton->SetIndex(static_cast<int32_t>(tv));

    VornTeeOff(nullptr);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    EXPECT_TRUE(coursetest::Called("start"));
    EXPECT_EQ(gCurrentScreen, nullptr);
    EXPECT_EQ(gVornScreen, nullptr);
    EXPECT_EQ(gVornStarting, 1u);
    EXPECT_EQ(gCommStage.load(), kCommStageGame);
    EXPECT_EQ(Music(), (std::vector<std::string>{"stop", "check"}));
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&gVornGame);
    EXPECT_EQ(Word(bytes + 486), tv) << "the TV flag";

    // The round: the record's rounds counted from its first, and its first hole.
    const CourseSelection &cs = gCurrentGame->courseSelection;
    EXPECT_EQ(cs.roundCount, 2);
    EXPECT_EQ(cs.currentRound, 0);
    EXPECT_EQ(cs.firstHole, 4);
    EXPECT_EQ(cs.currentHole, 4);
    EXPECT_STREQ(cs.courseFullName, "HARROW");

    // The round's record: the player's own key, the event, the game's name;
    // the copy that is this player's names him.
    EXPECT_EQ(Word(gNetGameRecord.bytes + SessionRecord::kGameIdAt), Md4Fold32("Ann Local", 9));
    EXPECT_EQ(Word(gNetGameRecord.bytes + SessionRecord::kGroupIdAt), 23u);
    EXPECT_EQ(gNetGameRecord.bytes[SessionRecord::kRoundsAt], 1);
    EXPECT_STREQ(reinterpret_cast<const char *>(gNetGameRecord.bytes + SessionRecord::kNameAt), "Round 0");
    EXPECT_STREQ(reinterpret_cast<const char *>(gNetPlayerRecord.bytes + SessionRecord::kNameAt), "Ann Local");
    EXPECT_EQ(Word(gNetPlayerRecord.bytes + SessionRecord::kGameIdAt), Md4Fold32("Ann Local", 9));

    if (tv == 0) {
      // The person plays seat 0 under his network name, the professional seat 1.
      EXPECT_EQ(own.golferIndex, kStockGolfers + 4);
      EXPECT_STREQ(own.name, "Ann Local");
      EXPECT_EQ(Seat(1)->record.golferIndex, pro);
      EXPECT_TRUE(Seat(1)->record.flags & kGolferInUse);
    } else {
      // The professional plays alone from seat 0, nobody's own golfer.
      EXPECT_EQ(Seat(0)->record.golferIndex, pro);
      EXPECT_TRUE(Seat(0)->record.flags & kGolferInUse);
      EXPECT_FALSE(Seat(0)->record.flags & kGolferSelected);
      EXPECT_FALSE(Seat(1)->record.flags & kGolferInUse);
    }
    gVornStarting = 0;
    gCommStage = 0;
  }
}

TEST_F(VornSelection, ATwoRoundGameGoesOnAfterItsFirstRound) {
  // The record names its last round (1: two rounds); the standings after a
  // hole count the holes played against the game's rounds, and show the
  // round's end (kind 1) only while the event goes on.
  CourseRecord harrow{};
  ASSERT_EQ(GetCourseRecord(FindCourseByName("HARROW"), &harrow), 0);
  delete gCurrentGame;
  gCurrentGame = nullptr;
  ASSERT_TRUE(CreateGameForMode(kVornModeId));
  gCurrentGame->courseSelection.holeCount = 18;  // as the screen's opening makes it
  GolferRecord &own = Seat(0)->record;
  own.flags |= kGolferInUse | kGolferSelected;
  own.golferIndex = kStockGolfers + 4;
  new VornScreen;  // the current screen, which Tee Off deletes
  ASSERT_NE(gVornGameList, nullptr);
  Put(0, 23, GolferRoster.displayNames[kStockGolfers + 1], harrow.courseGuid, 1, 0);
  gVornGames[0][vorn_entry::kHolesAt] = 0;
  TreeListItem *item = gVornGameList->AddItem("Round 0", 0, nullptr);
  item->Select();
  VornGameSelected(item);
  VornTeeOff(nullptr);
  ASSERT_EQ(gCurrentScreen, nullptr);
  EXPECT_EQ(gCurrentGame->courseSelection.roundCount, 2);
  TakeGolfMessages();
  struct Case {
    uint16_t round, hole;
    uint32_t kind;
  } cases[] = {{0, 8, 0}, {0, 17, 1}, {1, 17, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.round << "/" << c.hole);
    gCurrentGame->courseSelection.currentRound = c.round;
    gCurrentGame->courseSelection.currentHole = c.hole;
    for (int i = 0; i < 2; ++i) Seat(i)->record.ballAnim.ball.inCup = 1;
    EXPECT_EQ(ChooseStandingsKind(0), c.kind);
  }
  gVornStarting = 0;
  gCommStage = 0;
}

TEST_F(VornSelection, TheScreenMatchesItsReviewedPicture) {
  std::snprintf(gVornMotd, sizeof gVornMotd, "%s",
                "This week: the spring open's final round is up. Play it against the winner, or watch him "
                "play it again from the first tee.");
  auto *screen = new VornScreen;
  ASSERT_NE(gVornGameList, nullptr);
  const char *games[] = {"Spring Open, round 4", "Harbour Classic, round 1", "Links Cup, final round"};
  for (intptr_t k = 0; k < 3; ++k) gVornGameList->AddItem(games[k], k, nullptr)->Select();
  gVornGameList->FindItem(1)->Select();
  screen->Hide(0);
  screen->Show(0);
  const auto match = testsupport::MatchReference(PageImage(), std::string(FRONTEND_TEST_REFERENCES) + "/vorn_screen.png", 40.0,
                                                 (std::filesystem::temp_directory_path() / "failed_vorn_screen.png").string());
  EXPECT_TRUE(match.matched) << match.message;
  gVornMotd[0] = '\0';
  // Leaving here is the test's, not the service's.
  gVornStarting = 1;
  delete screen;
  gCurrentScreen = nullptr;
  gVornStarting = 0;
}

}  // namespace
