// Choosing a recorded round on the data tool's courses: the professional
// found in the built-in roster whatever the case of his name, the course
// by its GUID, and the chosen game cleared with the reason told when
// either is not there.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "course_screen_fixture.h"
#include "frontend/vorn/vorn_screen.h"
#include "game/flow/golf_player.h"
#include "game/online/vorn_game.h"
#include "game/records/golfer_roster.h"
#include "ui/controls/tree_list_box.h"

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
  static void Put(uint32_t k, uint32_t event, const std::string &pro, const uint8_t guid[16]) {
    VornGameEntry e{};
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

}  // namespace
