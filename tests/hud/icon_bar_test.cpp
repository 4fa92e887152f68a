// The icon bar in a built in-game screen (the program's own HUD pieces, the
// art and texts the data tool wrote): where the icons stand, which presses
// they take and what the settings icon does with the menu and the club list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../display/display_test_util.h"
#include "hud_test_start.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "hud/hud_bar.h"
#include "hud/icon_bar.h"
#include "hud/settings_menu.h"
#include "ui/dialog.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"

namespace {

class IconGame : public GameModeBase {
 public:
  uint16_t GetGameMode(uint32_t) override { return mode; }
  uint16_t mode = 0;
};

std::vector<std::string> gCalls;

class IconBarTest : public dtest::Display {
 protected:
  void SetUp() override {
    dtest::Display::SetUp();
    StartHudDisplay();
    gCalls.clear();
    gSettingsMenuSeams = {};
    // Keeps reporting an open list even after closeClubList is recorded, so later clicks in a test
    // still meet an open club list.
    gSettingsMenuSeams.clubListOpen = [] { return true; };
    gSettingsMenuSeams.closeClubList = [] { gCalls.push_back("closeClubList"); };
    gSettingsMenuSeams.runGameOptionsDialog = [] {
      gCalls.push_back("gameOptions");
      return false;
    };
    game_ = new IconGame;
    gCurrentGame = game_;
    GolfPlayer *p = game_->playerGroup->GetPlayer(0);
    p->record.flags = kGolferInUse | kGolferSelected;
    SetCurrentPlayer(p);
  }
  void TearDown() override {
    // The screen goes while the game still exists, and the global pointers are cleared before the
    // game is deleted so that none is left dangling.
    TearDownGameScreen();
    SetCurrentPlayer(nullptr);
    gCurrentGame = nullptr;
    delete game_;
    gSettingsMenuSeams = {};
    gDialogOpen = 0;
    StopHudDisplay();
    dtest::Display::TearDown();
  }
  // The screen built for the mode, shown and taking input.
  std::vector<IconBarButton *> Enter(uint16_t mode) {
    game_->mode = mode;
    InstallHudParts();
    EnterGameScreen();
    std::vector<IconBarButton *> icons;
    // A failed build gives an empty vector, so callers check the size before indexing.
    if (!gGameScreen || !gHudBar) return icons;
    gGameScreen->ShowAllControls(1);
    gGameScreen->EnableAllControls(1);
    // At 0 the icons refuse presses, as the "bar not baked" case below shows.
    gHudBar->value_ = 1;
    // Keeps the bar's child order, which the tests rely on: index 0 is the settings icon, index 1
    // the game options.
    for (uint32_t i = 0; i < gHudBar->Children().ControlCount(); ++i)
      if (auto *icon = dynamic_cast<IconBarButton *>(gHudBar->Children().ControlAt(i))) icons.push_back(icon);
    return icons;
  }
  IconGame *game_ = nullptr;
};

TEST_F(IconBarTest, TheIconsStandAtTheBandsLeftEndOnePlaceAndAQuarterApart) {
  struct Case {
    uint16_t mode;
    std::vector<int32_t> lefts;
  };
  // Each icon is 40 wide with a gap of 10, a quarter of that: 11 + 40 + 10 = 61, then 111. Modes 1
  // and 11 have only two icons.
  for (const Case &c : {Case{0, {11, 61, 111}}, Case{1, {11, 61}}, Case{11, {11, 61}}, Case{8, {11, 61, 111}}}) {
    std::vector<IconBarButton *> icons = Enter(c.mode);
    std::vector<int32_t> lefts;
    for (IconBarButton *icon : icons) {
      lefts.push_back(icon->rect_.left);
      EXPECT_EQ(icon->rect_.right - icon->rect_.left, 40);
      EXPECT_GE(icon->rect_.top, HudStripTop(600)) << "inside the band";
      EXPECT_LE(icon->rect_.bottom, 600);
      EXPECT_STREQ(icon->helpText_, gIconHelpText[icon->kind]);
    }
    EXPECT_EQ(lefts, c.lefts) << "mode " << c.mode;
    TearDownGameScreen();
  }
  // Placed in a band that would reach below the screen, it moves up.
  IconBarButton low(kIconSettings);
  std::vector<IconBarButton *> icons = Enter(0);
  ASSERT_FALSE(icons.empty());
  int32_t width = 800, top = 590;
  low.Place(width, top);
  // With the unchanged height checked next, this shows the icon is shifted up, not clipped.
  EXPECT_EQ(low.rect_.bottom, 600);
  EXPECT_EQ(low.rect_.bottom - low.rect_.top, icons[0]->rect_.bottom - icons[0]->rect_.top);
}

TEST_F(IconBarTest, PressesAreTakenOnTheWholeRectangleOnlyWhileUsable) {
  std::vector<IconBarButton *> icons = Enter(0);
  ASSERT_EQ(icons.size(), 3u);
  IconBarButton &icon = *icons[1];
  const int32_t cx = icon.rect_.left, cy = icon.rect_.top;  // a transparent corner of the plate
  const SHAPE *shape = icon.GetStateShape(0);
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->data()[0], 255) << "the art's corner is transparent";
  EXPECT_EQ(icon.HitTest(cx, cy, 255), 1);
  // The right edge is exclusive: this icon spans 61 to 101, so x = 101 already misses.
  EXPECT_EQ(icon.HitTest(icon.rect_.right, cy, 255), 0);
  struct Block {
    const char *what;
    void (*set)(uint32_t);
  };
  // Passing 1 imposes a block and 0 lifts it; the last two flags are inverted, so imposing writes
  // 0.
  const Block blocks[] = {
      {"dialog open", [](uint32_t on) { gDialogOpen = on; }},
      {"bar not baked", [](uint32_t on) { gHudBar->value_ = on ? 0 : 1; }},
      {"swing", [](uint32_t on) { gHudInputEnabled = on ? 0 : 1; }},
  };
  for (const Block &b : blocks) {
    b.set(1);
    EXPECT_EQ(icon.HitTest(cx, cy, 255), 0) << b.what;
    EXPECT_EQ(icon.OnMouseDown(cx, cy, 0), 0) << b.what;
    // Cleared first so that a shape found here afterwards can only come from this Draw.
    icon.eraseMask = nullptr;
    icon.Draw(0);
    EXPECT_EQ(icon.eraseMask, icon.GetStateShape(0)) << b.what << ": still drawn";
    // Lifted before the next case, so each refusal has a single cause.
    b.set(0);
  }
  // A click: press and release on the rectangle with the focus.
  icon.SetFocus(1);
  EXPECT_EQ(icon.OnMouseDown(cx, cy, 0), 1);
  EXPECT_EQ(icon.OnMouseUp(cx, cy, 0), 1);
  // Exactly one entry also proves that the blocked presses above ran nothing.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"gameOptions"}));
}

TEST_F(IconBarTest, TheSettingsIconClosesTheClubListAndOpensTheMenuInOneClickAndASecondClickCloses) {
  std::vector<IconBarButton *> icons = Enter(0);
  ASSERT_EQ(icons.size(), 3u);
  ASSERT_NE(gSettingsMenu, nullptr);
  IconBarButton &settings = *icons[0];
  ASSERT_EQ(settings.kind, 1u);
  const int32_t x = settings.rect_.left + 5, y = settings.rect_.top + 5;
  // Goes through the bar, not the icon, so the bar's choice of child is tested too.
  auto click = [&] {
    gMouseButtonDown = 0;
    gHudBar->OnMouseDown(x, y, 0);
    gHudBar->OnMouseUp(x, y, 0);
  };
  click();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"closeClubList"}));
  EXPECT_TRUE(gSettingsMenu->IsOpen());
  click();
  EXPECT_FALSE(gSettingsMenu->IsOpen());
  click();
  EXPECT_TRUE(gSettingsMenu->IsOpen());
}

}  // namespace
