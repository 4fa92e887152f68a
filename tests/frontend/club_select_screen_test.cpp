// The club selection screen: every strength written at OK reads back as
// chosen, the bag's limit of 14 clubs, the putter's row, the carries of the
// three columns, the shape icons' steps, scrolling, OK for a golfer never
// named, and the page against its reviewed picture.
#include <cstdio>
#include <filesystem>

#include "course/physics/club_tables.h"
#include "golfer_edit_fixture.h"
#include "app/winmain.h"
#include "gfx/jw/cursor.h"
#include "hud/shot/round_to_5.h"
#include "platform/winmsg.h"
#include "ui/controls/image_button.h"

namespace {

using edittest::EditorTest;
using edittest::gMessages;

class ClubScreen : public EditorTest {
 protected:
  // Ann with the clubs of the mask in her bag, on the club screen.
  ClubSelectScreen *Open(uint32_t bag) {
    if (!GolferFileExists("Ann")) MakeGolfer("Ann");
    GolfPlayer p;
    EXPECT_EQ(LoadGolferProfile(&p, "Ann", 0), 0);
    p.record.clubBag = bag;
    EXPECT_EQ(SaveGolferProfile(&p), 0);
    if (!Edit("Ann")) return nullptr;
    OnCustomizeClubsClicked(nullptr);
    return gClubSelectScreen;
  }
  static bool Active(UiControl *c) { return c->IsActive() != 0; }
  // A press and release as the pointer gives them, held for a frame or
  // quicker than one; then the frames that fire the click once its sound
  // has ended.
  void Click(ClubSelectScreen *s, int px, int py, bool held = true) {
    JW_SetMousePos(static_cast<int16_t>(px), static_cast<int16_t>(py));
    s->OnMouseMove(px, py, 0);
    s->OnMouseDown(px, py, 1);
    if (held) {
      gMouseButtonDown = 1;
      Advance(20);
      s->Update();
      gMouseButtonDown = 0;
    }
    s->OnMouseUp(px, py, 1);
    for (int frame = 0; frame < 100; ++frame) {
      Advance(20);
      s->Update();
      for (const PlatMsg &m : TakeClicks()) MainWndProc(m.hwnd, m.message, m.wParam, m.lParam);
    }
  }
  static std::string Carry(int club, int column) {
    char text[32];
    FormatClubCarry(club, column, text, sizeof text);
    return text;
  }
};

constexpr uint32_t kFourteen = kRosterClubBag | 1u << 1;  // 14 clubs with the putter

TEST_F(ClubScreen, EveryStrengthWrittenAtOkReadsBackAsChosen) {
  for (int i = 0; i < kClubRanges; ++i) EXPECT_EQ(ClubRangeIndexOfWord(ClubDistanceWordOfIndex(i)), i) << i;
  EXPECT_EQ(ClubRangeIndexOfWord(100), 0);
  EXPECT_EQ(ClubRangeIndexOfWord(200), 0);  // a word no strength writes stays in the list
  EXPECT_EQ(ClubRangeIndexOfWord(0), kClubRanges - 1);
  ClubSelectScreen *s = Open(kRosterClubBag);
  ASSERT_NE(s, nullptr);
  for (int c = 0; c < kClubRanges; ++c) s->rangeIndex_[c] = c;  // clubs 0-18 take each index once
  OnClubSelectOk(nullptr);
  EXPECT_TRUE(gMessages.empty());
  ASSERT_NE(gGolferEditScreen, nullptr);
  OnCustomizeClubsClicked(nullptr);
  ASSERT_NE(gClubSelectScreen, nullptr);
  for (int c = 0; c < kClubRanges; ++c) EXPECT_EQ(gClubSelectScreen->rangeIndex_[c], c) << c;
}

TEST_F(ClubScreen, AFifteenthClubIsRefusedAndFifteenAreHeldAtOk) {
  ClubSelectScreen *s = Open(kFourteen);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->clubsInBag_, 14);
  int free = 0;
  while (kFourteen >> free & 1) ++free;
  OnClubBagRowClicked(gClubBagList->FindItem(free));
  EXPECT_EQ(gMessages, std::vector<std::string>{gTooManyClubsStr});
  EXPECT_EQ(s->inBag_[free], 0u);
  EXPECT_EQ(s->clubsInBag_, 14);
  // A club out makes room.
  OnClubBagRowClicked(gClubBagList->FindItem(0));
  EXPECT_EQ(s->clubsInBag_, 13);
  EXPECT_EQ(gClubBagList->FindItem(0)->highlight, 0u);
  OnClubBagRowClicked(gClubBagList->FindItem(free));
  EXPECT_EQ(s->inBag_[free], 1u);
  EXPECT_EQ(gClubBagList->FindItem(free)->highlight, 1u);

  gMessages.clear();
  const uint32_t fifteen = kFourteen | 1u << free;
  s = Open(fifteen);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->clubsInBag_, 15);
  OnClubSelectOk(nullptr);
  EXPECT_EQ(gMessages, std::vector<std::string>{gTooManyClubsStr});
  EXPECT_EQ(gClubSelectScreen, s);  // the screen stays until a club is out
  EXPECT_EQ(Load("Ann")->record.clubBag, fifteen);
}

TEST_F(ClubScreen, ThePuttersRowHasNoControlsAndItsCarryInFeet) {
  ClubSelectScreen *s = Open(kRosterClubBag);
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(gClubBagList->FindItem(kBagPutter)->Enabled());
  OnClubBagRowClicked(gClubBagList->FindItem(kBagPutter));
  EXPECT_EQ(s->inBag_[kBagPutter], 1u);
  gClubBagList->topRow_ = kBagClubs - kClubRows;
  s->Update();
  EXPECT_EQ(s->topRow_, kBagClubs - kClubRows);
  const int last = kClubRows - 1;  // the putter's row
  EXPECT_FALSE(Active(s->rangeButtons_[last]));
  EXPECT_FALSE(Active(s->shapeButtons_[last]));
  for (int r = 0; r < last; ++r) EXPECT_TRUE(Active(s->rangeButtons_[r]) && Active(s->shapeButtons_[r])) << r;
  char expected[32];
  FormatCarry(kBagPutter, s->rangeIndex_[kBagPutter], GetClubRecord(kBagPutter, 0, 1).maxDistance, 0, expected,
              sizeof expected);
  EXPECT_NE(std::string(expected).find("ft"), std::string::npos);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(Carry(kBagPutter, k), expected);
}

TEST_F(ClubScreen, CarriesAreTheFullThreeQuarterAndHalfDistancesToTheNearest5) {
  const struct {
    int club, range, full;
    const char *columns[3];
  } cases[] = {
      {0, 0, 243, {"240yd", "215yd", "195yd"}},  // 242 (the stored factor is a hair under 1), 217, 193
      {0, 3, 243, {"205yd", "185yd", "165yd"}},  // 85 %: 206, 185, 164
      {9, 18, 48, {"5yd", "5yd", "5yd"}},        // 10 %: 4, 3, 3
      {9, 18, 20, {"< 5yd", "< 5yd", "< 5yd"}},  // 10 %: 1, 0, 0
      {kBagPutter, 0, 30, {"85ft", "85ft", "85ft"}},  // 29 yards, 87 feet
      {kBagPutter, 2, 30, {"80ft", "80ft", "80ft"}},  // 90 %: 26 yards, 78 feet
  };
  SetLanguage(1);
  for (const auto &c : cases)
    for (int k = 0; k < 3; ++k) {
      char text[32];
      FormatCarry(c.club, c.range, c.full, k, text, sizeof text);
      EXPECT_STREQ(text, c.columns[k]) << "club " << c.club << " range " << c.range << " column " << k;
    }
  // On the screen: the club's own full distance from the table, at the strength chosen here.
  ClubSelectScreen *s = Open(kRosterClubBag);
  ASSERT_NE(s, nullptr);
  s->rangeIndex_[0] = 3;
  for (int k = 0; k < 3; ++k) {
    char expected[32];
    FormatCarry(0, 3, GetClubRecord(0, 0, 1).maxDistance, k, expected, sizeof expected);
    EXPECT_EQ(Carry(0, k), expected);
  }
}

TEST_F(ClubScreen, ALeftClickStepsTheShapeOnAndTheKeyboardBack) {
  ClubSelectScreen *s = Open(kRosterClubBag);
  ASSERT_NE(s, nullptr);
  s->shapeIndex_[0] = 4;
  PLAT_SetAsyncKeyState(VK_LBUTTON, true);
  OnClubShapeClicked(s->shapeButtons_[0]);
  PLAT_SetAsyncKeyState(VK_LBUTTON, false);
  EXPECT_EQ(s->shapeIndex_[0], 0);
  EXPECT_EQ(s->shapeButtons_[0]->style_ & kStyleChecked, 0u);
  s->shapeIndex_[1] = 0;
  OnClubShapeClicked(s->shapeButtons_[1]);
  EXPECT_EQ(s->shapeIndex_[1], 4);
  OnClubShapeClicked(s->shapeButtons_[1]);
  EXPECT_EQ(s->shapeIndex_[1], 3);
}

TEST_F(ClubScreen, ScrollingTheBagMovesTheRangeAndShapeControls) {
  ClubSelectScreen *s = Open(kRosterClubBag);
  ASSERT_NE(s, nullptr);
  for (int c = 0; c < kBagClubs; ++c) s->rangeIndex_[c] = c % kClubRanges;
  gClubBagList->topRow_ = 5;
  s->Update();
  EXPECT_EQ(s->topRow_, 5);
  for (int r = 0; r < kClubRows; ++r) EXPECT_EQ(s->rangeButtons_[r]->GetIndex(), static_cast<uint32_t>(5 + r));
  // A change on a row belongs to the club shown there.
  s->rangeButtons_[2]->SetIndex(11);
  OnClubRangeChanged(s->rangeButtons_[2]);
  EXPECT_EQ(s->rangeIndex_[7], 11);
  OnClubShapeClicked(s->shapeButtons_[0]);
  EXPECT_EQ(s->shapeIndex_[5], (Load("Ann")->record.GetClubShape(5) + 2 + 4) % 5);
}

TEST_F(ClubScreen, TheBagsScrollArrowsScrollWithoutTakingAClubInOrOut) {
  // A press and release on the bag's down arrow, then on its up arrow, as
  // the pointer gives them: the bag scrolls a row each time and keeps its
  // clubs; the row beside the arrow is not chosen. A click on a row still
  // takes its club in.
  ClubSelectScreen *s = Open(kRosterClubBag);
  ASSERT_NE(s, nullptr);
  bool before[kBagClubs];
  for (int c = 0; c < kBagClubs; ++c) before[c] = s->inBag_[c] != 0;
  const int x = gClubBagList->barLeft_ + 2;
  const auto arrowY = [&](uint32_t part) {
    for (int y = gClubBagList->listTop_ - 5; y < gClubBagList->listBottom_ + 5; ++y)
      if (gClubBagList->ScrollBarHit(x, y) == part) return y;
    return -1;
  };
  const auto click = [&](int px, int py) { Click(s, px, py); };
  const int down = arrowY(kListDownHeld), up = arrowY(kListUpHeld);
  ASSERT_GE(down, 0);
  ASSERT_GE(up, 0);
  for (const auto &[y, top] : {std::pair{down, 1}, std::pair{down, 2}, std::pair{up, 1}}) {
    click(x, y);
    EXPECT_EQ(gClubBagList->topRow_, top);
    for (int c = 0; c < kBagClubs; ++c) EXPECT_EQ(s->inBag_[c] != 0, before[c]) << "club " << c;
  }
  const int twoWood = 1;
  ASSERT_FALSE(before[twoWood]);
  click(200, gClubBagList->listTop_ + 25 * (twoWood - 1) + 8);
  EXPECT_EQ(s->inBag_[twoWood], 1);
  EXPECT_EQ(gClubBagList->FindItem(twoWood)->highlight, 1u);
}

TEST_F(ClubScreen, AClickOnAClubsRowTakesItInOrOutAndItsRowShowsWhichOnceThePointerLeaves) {
  // Clicks quicker than a frame and clicks held for one, each on a club out
  // of the bag and then on the same club again: the club goes in and out
  // with each, and once the pointer has left the list its row is drawn in
  // the bag's colour (dark red) while in, the list's own (blue) while out.
  // A quick click once fired the row chosen before it (none, after a club
  // changed), leaving the clicked club out and its row blue.
  ClubSelectScreen *s = Open(kRosterClubBag);
  ASSERT_NE(s, nullptr);
  // How many of the row's pixels are drawn in the bag's red and in the
  // list's blue (the text's own colours, not their edges).
  const auto inks = [](int club) {
    JW_Rect r;
    gClubBagList->FindItem(club)->GetRowRect(&r);
    const testsupport::RgbImage page = PageImage();
    int red = 0, blue = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const uint8_t *p = &page.rgb[(static_cast<size_t>(y) * page.width + x) * 3];
        red += p[0] > 80 && p[1] < 40 && p[2] < 50;
        blue += p[2] > 110 && p[0] < 40 && p[1] < 80;
      }
    return std::pair{red, blue};
  };
  int club = 1;
  while (club < kBagPutter && s->inBag_[club]) ++club;
  ASSERT_LT(club, kBagPutter);
  for (const bool held : {false, true}) {
    for (const bool in : {true, false}) {
      JW_Rect r;
      gClubBagList->FindItem(club)->GetRowRect(&r);
      Click(s, (r.left + r.right) / 2, (r.top + r.bottom) / 2, held);
      JW_SetMousePos(600, 150);  // the pointer away, over the title
      s->OnMouseMove(600, 150, 0);
      for (int frame = 0; frame < 5; ++frame) {
        Advance(20);
        s->Update();
      }
      const auto [red, blue] = inks(club);
      EXPECT_EQ(s->inBag_[club] != 0, in) << "club " << club << (held ? " held" : " quick");
      EXPECT_EQ(gClubBagList->FindItem(club)->highlight != 0, in) << "club " << club;
      EXPECT_TRUE(in ? red > 10 && blue == 0 : blue > 10 && red == 0)
          << "club " << club << (held ? " held" : " quick") << (in ? " in" : " out") << ": " << red << " red, "
          << blue << " blue pixels";
    }
  }
}

// A golfer never named has no files yet: OK keeps the bag with the working
// golfer and goes back to the editor with the typed name, asking nothing
// and writing nothing (the editor's Continue writes the golfer whole).
TEST_F(ClubScreen, OkForAGolferNeverNamedGoesBackToTheEditorWritingNothing) {
  ASSERT_NE(Edit(nullptr), nullptr);
  Name("Cal");  // typed, not saved
  OnCustomizeClubsClicked(nullptr);
  ASSERT_NE(gClubSelectScreen, nullptr);
  OnClubSelectOk(nullptr);
  EXPECT_TRUE(gMessages.empty());
  EXPECT_EQ(gClubSelectScreen, nullptr);
  EXPECT_TRUE(Files().empty());
  ASSERT_NE(gGolferEditScreen, nullptr);
  EXPECT_EQ(gNewGolfer, 1u);
}

TEST_F(ClubScreen, PageMatchesItsReference) {
  ClubSelectScreen *s = Open(kRosterClubBag);
  ASSERT_NE(s, nullptr);
  const auto match = testsupport::MatchReference(PageImage(), std::string(FRONTEND_TEST_REFERENCES) + "/club_select.png", 40.0,
                                                 (std::filesystem::temp_directory_path() / "failed_club_select.png").string());
  EXPECT_TRUE(match.matched) << match.message;
}

}  // namespace
