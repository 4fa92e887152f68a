// The swing calibration panels over the harness's hole:
// the speed panel's arrows, drag, OK and Cancel with the registry, its
// opening from the settings menu, the help panel's texts and paragraph
// spacing, the layouts of every display mode; the pictures over the sample
// course's first tee.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "hud/calibration/calibration_panels.h"
#include "gfx/jw/cursor.h"
#include "platform/winmsg.h"
#include "hud/settings_menu.h"
#include "sys/reg_prefs.h"
#include "sys/registry_key.h"
#include "support/harness_round.h"
#include "ui/controls/tree_list_box.h"
#include "ui/game_text.h"

namespace {

class CalibrationPanels : public HarnessRound {
 protected:
  void SetUp() override {
    HarnessRound::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(gAnalogCalibrationScreen, nullptr) << "the meter makes both panels";
    ASSERT_NE(gProSwingCalibrationScreen, nullptr);
  }
  // The settings menu opened and one of its entries chosen.
  void Choose(int32_t entry) {
    gCurrentScreen->OnKeyDown('I');
    ASSERT_TRUE(gSettingsMenu->IsOpen());
    TreeListItem *item = gSettingsMenu->list->FindItemByData(entry);
    ASSERT_NE(item, nullptr) << entry;
    item->Select();
    gCurrentScreen->OnKeyDown(kUiKeyEnter);
    EXPECT_FALSE(gSettingsMenu->IsOpen());
  }
  static void ForgetStoredSpeed() {
    const RegPrefEntry &e = gRegPrefTable[kRegAnalogCalibration];
    REGSTORE_Delete(RegistryKey::KeyPathFor(e.section), e.name);
  }
  // The page inside a rectangle.
 public:
  static testsupport::RgbImage Crop(const testsupport::RgbImage &page, const JW_Rect &r) {
    testsupport::RgbImage out;
    out.width = r.right - r.left;
    out.height = r.bottom - r.top;
    for (int32_t y = r.top; y < r.bottom; ++y)
      for (int32_t x = r.left; x < r.right; ++x)
        for (int k = 0; k < 3; ++k) out.rgb.push_back(page.rgb[(static_cast<size_t>(y) * page.width + x) * 3 + k]);
    return out;
  }

 protected:
  static uint32_t Stored() {
    uint32_t v = 0;
    EXPECT_EQ(ReadRegPref(kRegAnalogCalibration, &v), 0);
    return v;
  }
  // The pointer held down at x on the slider's middle line for one frame.
  static void DragTo(int32_t x) {
    const JW_Rect &s = gAnalogCalibrationScreen->slider;
    PLAT_MovePointer(PlatHwnd{}, x, (s.top + s.bottom) / 2);
    gMouseButtonDown = 1;
    gAnalogCalibrationScreen->Update();
    gMouseButtonDown = 0;
  }
};

// The road the player takes: the menu opens the speed panel over the hole,
// a drag to the slider's right end gives 110 and OK keeps it as the
// registry's "Analog Calibration"; closing puts back the page under it.
// The help panel shows the mouse swing's texts.
TEST_F(CalibrationPanels, TheMenuOpensBothPanelsOverTheHoleAndOkKeepsTheDraggedSpeed) {
  const testsupport::RgbImage before = PagePicture();
  const JW_Rect speedRect = gAnalogCalibrationScreen->rect_, helpRect = gProSwingCalibrationScreen->rect_;
  EXPECT_FALSE(IsCalibrationActive());
  Choose(kEntryMouseCalibration);
  ASSERT_TRUE(IsCalibrationActive());
  EXPECT_EQ(gAnalogCalibrationScreen->built, 1);

  // A click on the slow arrow through the screen: one step down.
  gAnalogCalibration = 60;
  const JW_Rect arrow = gAnalogCalibrationScreen->left->rect_;
  const int32_t ax = (arrow.left + arrow.right) / 2, ay = (arrow.top + arrow.bottom) / 2;
  PLAT_MovePointer(PlatHwnd{}, ax, ay);
  gMouseButtonDown = 0;
  gCurrentScreen->OnMouseMove(ax, ay, 0);
  gCurrentScreen->OnMouseDown(ax, ay, 0);
  gCurrentScreen->OnMouseUp(ax, ay, 0);
  EXPECT_EQ(gAnalogCalibration, 55u);

  DragTo(gAnalogCalibrationScreen->slider.right - 1);
  EXPECT_EQ(gAnalogCalibration, 110u);
  gAnalogCalibrationScreen->ok->Fire();
  EXPECT_FALSE(IsCalibrationActive());
  EXPECT_EQ(Stored(), 110u);
  EXPECT_GE(testsupport::Psnr(Crop(PagePicture(), speedRect), Crop(before, speedRect)), 60.0)
      << "the page under the panel is back";

  Choose(kEntrySwingSetting);
  ASSERT_TRUE(IsCalibrationActive());
  EXPECT_EQ(gProSwingCalibrationScreen->shownTitle, gCalibratProSwingTitle);
  gCurrentScreen->OnKeyDown(kUiKeyEnter);
  EXPECT_FALSE(IsCalibrationActive());
  EXPECT_GE(testsupport::Psnr(Crop(PagePicture(), helpRect), Crop(before, helpRect)), 60.0);
}

// One arrow click is 100/22 of the range, truncated: up 4, down 5, held at
// both ends.
TEST_F(CalibrationPanels, TheArrowsStepTheSpeedWithinItsRange) {
  OpenAnalogCalibration();
  ASSERT_NE(gAnalogCalibrationScreen->right, nullptr);
  ASSERT_NE(gAnalogCalibrationScreen->right->normal, nullptr) << "the arrows have their art";
  const struct {
    uint32_t from;
    bool up;
    uint32_t want;
  } cases[] = {{60, true, 64}, {60, false, 55}, {108, true, 110}, {12, false, 10}, {110, true, 110}, {10, false, 10}};
  for (const auto &c : cases) {
    gAnalogCalibration = c.from;
    (c.up ? gAnalogCalibrationScreen->right : gAnalogCalibrationScreen->left)->OnClick();
    EXPECT_EQ(gAnalogCalibration, c.want) << c.from << (c.up ? " up" : " down");
  }
}

// The value follows the pointer so that the knob's left edge stands where
// the pointer is (its centre half a knob to the right), held to 10..110; a
// press on an arrow is no drag.
TEST_F(CalibrationPanels, ADragSetsTheSpeedFromThePointerAndHoldsItInRange) {
  OpenAnalogCalibration();
  AnalogCalibrationScreen &p = *gAnalogCalibrationScreen;
  ASSERT_TRUE(p.art[1].valid);
  const int32_t w = p.art[1].image->width(), span = p.slider.right - p.slider.left;
  for (int32_t x : {p.slider.left, p.slider.left + span / 3, p.slider.left + span / 2, p.slider.right - 1}) {
    DragTo(x);
    const int32_t want = std::clamp(static_cast<int32_t>((x - p.slider.left + w / 2) / double(span) * 100 + 10), 10, 110);
    EXPECT_EQ(static_cast<int32_t>(gAnalogCalibration), want) << x;
    if (want > 10 && want < 110) {
      const int32_t knob = p.slider.left + static_cast<int32_t>((want - 10) * 0.01 * span - w / 2);
      EXPECT_NEAR(knob, x, span / 100 + 1) << "the knob's left edge at the pointer, within a step";
    }
  }
  gAnalogCalibration = 60;
  const JW_Rect &arrow = p.right->rect_;
  PLAT_MovePointer(PlatHwnd{}, arrow.left + 1, arrow.top + 1);
  gMouseButtonDown = 1;
  p.Update();
  gMouseButtonDown = 0;
  EXPECT_EQ(gAnalogCalibration, 60u);
}

// Cancel puts back what the registry holds, 60 when it holds nothing, and
// a stored value out of range comes back within it; OK writes even an
// unchanged value. Esc and Enter are Cancel and OK.
TEST_F(CalibrationPanels, CancelRestoresTheStoredSpeedAndOkStoresEvenAnUnchangedOne) {
  const struct {
    bool stored;
    uint32_t value;
    uint32_t want;
  } cases[] = {{true, 30, 30}, {false, 0, 60}, {true, 500, 110}, {true, 2, 10}};
  for (const auto &c : cases) {
    ForgetStoredSpeed();
    if (c.stored) {
      ASSERT_EQ(WriteRegPref(kRegAnalogCalibration, c.value), 0);
    }
    OpenAnalogCalibration();
    gAnalogCalibration = 90;
    gCurrentScreen->OnKeyDown(kUiKeyEscape);
    EXPECT_FALSE(IsCalibrationActive());
    EXPECT_EQ(gAnalogCalibration, c.want) << c.value;
  }
  ForgetStoredSpeed();
  gAnalogCalibration = 77;
  OpenAnalogCalibration();
  gCurrentScreen->OnKeyDown(kUiKeyEnter);
  EXPECT_FALSE(IsCalibrationActive());
  EXPECT_EQ(Stored(), 77u);
}

// Opening an open panel draws it again and keeps its controls.
TEST_F(CalibrationPanels, AnOpenPanelIsNotBuiltAgain) {
  OpenAnalogCalibration();
  CalibrationButton *ok = gAnalogCalibrationScreen->ok;
  CalibrationArrowButton *left = gAnalogCalibrationScreen->left;
  OpenAnalogCalibration();
  EXPECT_EQ(gAnalogCalibrationScreen->ok, ok);
  EXPECT_EQ(gAnalogCalibrationScreen->left, left);
  gAnalogCalibrationScreen->Close();
  OpenProSwingCalibration();
  CalibrationButton *helpOk = gProSwingCalibrationScreen->ok;
  OpenProSwingCalibration();
  EXPECT_EQ(gProSwingCalibrationScreen->ok, helpOk);
}

// Every swing but the mouse swing reads the click swing's help; the
// paragraphs stand two lines apart in languages 0, 1 and 7 and one line in
// the others, whatever the redraws before.
TEST_F(CalibrationPanels, TheHelpFollowsTheSwingKindAndSpacesParagraphsByLanguage) {
  for (uint32_t kind : {0u, 0x10000000u, 0x20000000u}) {
    player_->record.swingType = kind;
    OpenProSwingCalibration();
    EXPECT_EQ(gProSwingCalibrationScreen->shownTitle, g3ClickSetting) << kind;
    gProSwingCalibrationScreen->Close();
  }
  player_->record.swingType = kMouseSwingType;
  const int32_t savedLanguage = gLanguageId;
  auto tops = [](int32_t language) {
    gLanguageId = language;
    OpenProSwingCalibration();
    DrawProSwingCalibration();  // a redraw lays out the same
    std::vector<int32_t> t(std::begin(gProSwingCalibrationScreen->shownTops),
                           std::end(gProSwingCalibrationScreen->shownTops));
    gProSwingCalibrationScreen->Close();
    return t;
  };
  const std::vector<int32_t> wide = tops(1);
  const int32_t line = wide[0] - gProSwingCalibrationScreen->paragraphs[0].top;
  ASSERT_GT(line, 0);
  for (int32_t language : {0, 7}) EXPECT_EQ(tops(language), wide) << language;
  for (int32_t language : {2, 3, 4, 5, 6}) {
    const std::vector<int32_t> narrow = tops(language);
    for (int i = 1; i < kProSwingParagraphs; ++i)
      EXPECT_EQ(wide[i] - narrow[i], i * line) << language << " paragraph " << i + 1;
  }
  gLanguageId = savedLanguage;
}

TEST_F(CalibrationPanels, NoPanelIsActiveWithoutPanels) {
  OpenAnalogCalibration();
  EXPECT_TRUE(IsCalibrationActive());
  AnalogCalibrationScreen *speed = gAnalogCalibrationScreen;
  ProSwingCalibrationScreen *help = gProSwingCalibrationScreen;
  gAnalogCalibrationScreen = nullptr;
  gProSwingCalibrationScreen = nullptr;
  EXPECT_FALSE(IsCalibrationActive());
  gAnalogCalibrationScreen = speed;
  gProSwingCalibrationScreen = help;
}

// The panels' places by display mode: centred (the help a quarter down),
// the slider two fifths of a speed-panel height in from each side.
TEST(CalibrationLayout, EveryDisplayModeSizesAndPlacesThePanels) {
  const int32_t savedMode = gDisplayModeIndex, savedW = gScreenWidth, savedH = gScreenHeight;
  const struct {
    int32_t mode, screenW, screenH;
    JW_Rect speed, slider, help;
  } cases[] = {
      {0, 640, 480, {170, 180, 470, 300}, {218, 240, 422, 264}, {95, 51, 545, 326}},
      {1, 800, 600, {200, 230, 600, 370}, {256, 300, 544, 328}, {125, 58, 675, 423}},
      {2, 1024, 768, {262, 284, 762, 484}, {342, 384, 682, 424}, {112, 67, 912, 567}},
      {3, 1280, 1024, {315, 382, 965, 642}, {419, 512, 861, 564}, {65, 106, 1215, 706}},
      {4, 1600, 1200, {400, 460, 1200, 740}, {512, 600, 1088, 656}, {100, 105, 1500, 885}},
  };
  for (const auto &c : cases) {
    gDisplayModeIndex = c.mode;
    gScreenWidth = c.screenW;
    gScreenHeight = c.screenH;
    AnalogCalibrationScreen speed;
    ProSwingCalibrationScreen help;
    const JW_Rect got[3] = {speed.rect_, speed.slider, help.rect_};
    const JW_Rect want[3] = {c.speed, c.slider, c.help};
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(got[k].left, want[k].left) << "mode " << c.mode << " rect " << k;
      EXPECT_EQ(got[k].top, want[k].top) << "mode " << c.mode << " rect " << k;
      EXPECT_EQ(got[k].right, want[k].right) << "mode " << c.mode << " rect " << k;
      EXPECT_EQ(got[k].bottom, want[k].bottom) << "mode " << c.mode << " rect " << k;
    }
    EXPECT_FALSE(IsCalibrationActive());
  }
  gDisplayModeIndex = savedMode;
  gScreenWidth = savedW;
  gScreenHeight = savedH;
}

// render_hole --hud --dialogs: the speed panel and the mouse swing's help,
// each chosen in the settings menu over the sample course's first tee,
// match the reviewed pictures. Redrawn with QRL_UPDATE_REFERENCES=1
// build-test/tests/test_hud --gtest_filter='CalibrationPictures.*'
TEST(CalibrationPictures, BothPanelsOverTheFirstTeeMatchTheReviewedPictures) {
  if (!std::getenv("QRL_PROGRAM_DIR")) GTEST_SKIP() << "no program folder given";
  const auto dir = std::filesystem::temp_directory_path() / ("qrl_calpic_" + std::to_string(PLAT_GetProcessId()));
  std::filesystem::create_directories(dir);
  const auto file = dir / "dialogs.png";
  const std::string command =
      std::string(RENDER_HOLE_TOOL) + " --hud --dialogs --size 800 --out " + file.string() + " > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::pair<const char *, const char *> pictures[] = {{"dialogs-speed.png", "hud_calibration_speed_800.png"},
                                                            {"dialogs-help.png", "hud_calibration_help_800.png"}};
  for (const auto &[made, name] : pictures) {
    testsupport::RgbImage picture;
    ASSERT_TRUE(testsupport::ReadPng((dir / made).string(), picture)) << made;
    const auto match = testsupport::MatchReference(picture, std::string(HUD_TEST_SOURCE_DIR) + "/" + name, 40.0,
                                                   (dir / (std::string("failed_") + name)).string());
    EXPECT_TRUE(match.matched) << name << ": " << match.message;
    // The I key that opened the menu hid the shot bar: the place of its
    // shot-type caption, left of the meter above the strip, shows the view,
    // not the caption the frame composed before it had.
    testsupport::RgbImage reference;
    if (match.matched && testsupport::ReadPng(std::string(HUD_TEST_SOURCE_DIR) + "/" + name, reference)) {
      const JW_Rect caption{540, 540, 630, 568};
      EXPECT_GE(testsupport::Psnr(CalibrationPanels::Crop(picture, caption), CalibrationPanels::Crop(reference, caption)),
                40.0)
          << name << ": the caption's place";
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
