// The menu base and the 3-D detail options screen on a started display with
// the data tool's pictures, fonts and texts: the shared light and its sweep,
// the screen animation's restarts, missing fonts, and the detail screen's
// choices, keys, buttons and stored preferences.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "app/display_setup.h"
#include "gfx/jw/shell_anim.h"
#include "platform/platform.h"
#include "support/png_image.h"
#include "sys/reg_prefs.h"
#include "ui/controls/detail_options.h"
#include "ui/game_text.h"
#include "ui/zel_menu.h"
#include "ui_display_fixture.h"

namespace {

// Each counter runs on through a whole test, so the detail screen test expects 1, 2 and then 3
// preference openings, not 1 each time.
int gPreferencesOpened = 0, gMainMenuOpened = 0;

// Brings the global state that menus share to a known condition around each test: the light, the
// openers, the message box hook, the language, the current screen and four stored preferences. A
// test may overwrite those preferences freely, because SetUp keeps their values in stored_ and
// TearDown writes them back.
class Menus : public uitest::OnDisplay {
 protected:
  void SetUp() override {
    uitest::OnDisplay::SetUp();
    // A running light outlives its menu and is kept by the next one, so a leftover light would
    // begin a test partway along its path.
    DeleteMenuLight();
    gPreferencesOpened = gMainMenuOpened = 0;
    SetPreferencesOpener([] { ++gPreferencesOpened; });
    SetMainMenuOpener([] { ++gMainMenuOpened; });
    for (int i = 0; i < 4; ++i) ReadRegPref(kPrefs[i], &stored_[i]);
  }
  void TearDown() override {
    // The screen goes first, while the light, the texts and the display still exist; the base
    // class takes the display down last.
    delete gCurrentScreen;
    gCurrentScreen = nullptr;
    DeleteMenuLight();
    for (int i = 0; i < 4; ++i) WriteRegPref(kPrefs[i], stored_[i]);
    SetPreferencesOpener(nullptr);
    SetMainMenuOpener(nullptr);
    SetDetailSettings(nullptr);
    PLAT_SetMessageBoxHook(nullptr);
    FreeAllStrings();
    gLanguageId = 0;
    uitest::OnDisplay::TearDown();
  }
  static std::vector<uint32_t> StoredDetail() {
    std::vector<uint32_t> v;
    for (int p : {kRegFogDensity, kRegObjectDetail, kRegTerrainDetail}) {
      // No test stores 99, so a read that leaves x untouched cannot pass for a stored level.
      uint32_t x = 99;
      ReadRegPref(p, &x);
      v.push_back(x);
    }
    return v;
  }
  static void Store(uint32_t fog, uint32_t object, uint32_t terrain) {
    WriteRegPref(kRegDriverEnumeration, 0);  // decided: nothing resets the details
    WriteRegPref(kRegFogDensity, fog);
    WriteRegPref(kRegObjectDetail, object);
    WriteRegPref(kRegTerrainDetail, terrain);
  }
  // The settings are installed before the screen opens. The cast gives null when the current
  // screen is of another type, so callers assert the result before using it, and they call Store
  // first to fix the levels the screen starts from.
  static DetailOptionsScreen *OpenDetail() {
    InstallDetailSettings();
    OpenDetailOptionsScreen();
    return dynamic_cast<DetailOptionsScreen *>(gCurrentScreen);
  }
  // A frame of the main loop: the screen's update, then the queued clicks.
  void Frame() {
    Advance(16);
    ScreenManagerFrame();
    PlatMsg m;
    // Both ends of the filter name the same message, so other kinds of message stay in the queue.
    while (PLAT_PeekMessage(&m, gQueueWindow, kDeferredClickMessage, kDeferredClickMessage, PM_REMOVE))
      RunDeferredClick(static_cast<uint32_t>(m.wParam), m.lParam);
  }
  void Click(UiControl *c) {
    // The rectangle is copied before any event is sent and the control is not touched again, so
    // the remaining steps do not depend on it surviving its own click.
    const JW_Rect r = *c->Rect();
    const int32_t x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    PLAT_MovePointer(gQueueWindow, x, y);
    ScreenManagerMouseMove(x, y, 0);
    ScreenManagerMouseDown(x, y, 0);
    // The flag stays up for one whole frame, so the screen's update sees a held button before the
    // release arrives. The two frames after the release let a queued click run before the caller
    // checks its effect.
    gMouseButtonDown = 1;
    Frame();
    gMouseButtonDown = 0;
    ScreenManagerMouseUp(x, y, 0);
    Frame();
    Frame();
  }
  // Copies rows of the work page out as RGB. The pitch is in bytes, so it scales the row offset
  // directly but is halved to count 16-bit pixels. Nothing is clipped: top + height must stay
  // within the window, as 460 + 140 = 600 does.
  static testsupport::RgbImage PageImage(int top = 0, int height = 600) {
    const WINDOW *w = gPageWorlds[gWorkPage].window;
    return testsupport::RgbFrom565(reinterpret_cast<const uint16_t *>(w->pixels + top * w->pitch), w->width, height,
                                   w->pitch / 2);
  }
  // The order ties each preference to its slot in stored_. Driver enumeration is in the list
  // because Store overwrites it too.
  static constexpr int kPrefs[4] = {kRegDriverEnumeration, kRegFogDensity, kRegObjectDetail, kRegTerrainDetail};
  uint32_t stored_[4] = {};
};

TEST_F(Menus, LightOffDeletesTheLightAndTheNextLightStartsAtTheFirstPoint) {
  auto lit = std::make_unique<ZelMenu>(nullptr, nullptr, 0, 0, MainArchive(), 1, 0);
  ASSERT_NE(gMenuLight, nullptr);
  ShellAnim *first = gMenuLight;
  Advance(500);
  lit->Update();
  EXPECT_GT(gMenuLight->pointIndex, 0);
  // Destroying the menu leaves the light running, which the pointer comparison after the next menu
  // relies on.
  lit.reset();
  ZelMenu kept(nullptr, nullptr, 0, 0, MainArchive(), 1, 0);
  EXPECT_EQ(gMenuLight, first);  // a light that runs is kept as it is
  { ZelMenu dark(nullptr, nullptr, 0, 0, MainArchive(), 0, 0); }
  // A menu opened without light deletes the shared light even though the menu named kept is still
  // alive.
  EXPECT_EQ(gMenuLight, nullptr);
  ZelMenu again(nullptr, nullptr, 0, 0, MainArchive(), 1, 0);
  ASSERT_NE(gMenuLight, nullptr);
  EXPECT_EQ(gMenuLight->pointIndex, 0);
  EXPECT_EQ(gMenuLight->x, kMenuLightPath[0].x);
  EXPECT_EQ(gMenuLight->y, kMenuLightPath[0].y);
  EXPECT_EQ(kMenuLightPath[5].x, 53);
  EXPECT_EQ(kMenuLightPath[5].y, 507);
}

TEST_F(Menus, LightSweepsAlongItsPathWithoutATrail) {
  ZelMenu menu(nullptr, nullptr, 0, 0, MainArchive(), 1, 0);
  menu.Show(0);
  ASSERT_NE(gMenuLight, nullptr);
  // The bottom band of the page at fixed ticks, stacked into one picture.
  constexpr int kBand = 140, kTop = 460;
  testsupport::RgbImage strip;
  strip.width = 800;
  // Times since the start, not steps: the loop advances by the differences 0, 400, 600, 700 and
  // 300.
  const uint32_t ticks[] = {0, 400, 1000, 1700, 2000};
  uint32_t at = 0;
  for (uint32_t t : ticks) {
    Advance(t - at);
    at = t;
    menu.Update();
    const JW_Rect r = gMenuLight->rect;
    // Counts pixels beyond the light's present rectangle that differ from the plain page. One left
    // behind from an earlier position would be a trail.
    int outside = 0;
    for (int y = 0; y < 600; ++y)
      for (int x = 0; x < 800; ++x)
        outside += !JW_PtInRect(x, y, &r) && dtest::WithArt::PagePixel(x, y) != dtest::kPage;
    EXPECT_EQ(outside, 0) << "at " << t;
    EXPECT_GT(r.right - r.left, 0) << "at " << t;
    const auto band = PageImage(kTop, kBand);
    strip.rgb.insert(strip.rgb.end(), band.rgb.begin(), band.rgb.end());
    // Five bands of 140 rows make a strip 700 rows high, in tick order from the top.
    strip.height += kBand;
  }
  const auto match =
      testsupport::MatchReference(strip, std::string(UI_TEST_REFERENCES) + "/menu_light.png", 40.0, (std::filesystem::temp_directory_path() / "failed_menu_light.png").string());
  EXPECT_TRUE(match.matched) << match.message;
  Advance(1000);  // past the last point: the light goes out and leaves nothing
  menu.Update();
  EXPECT_EQ(dtest::WithArt::PageDifferences(), 0);
}

TEST_F(Menus, ScreenAnimationRestartsAfterOneSecondThenEvery16) {
  // Taken before the menu exists, so the times below count from its opening.
  const uint32_t opened = gFrameTick;
  ZelMenu menu(nullptr, "ibpressed.fsh", 10, 10, MainArchive(), 0, 0);
  ASSERT_NE(menu.screenAnim_, nullptr);
  EXPECT_TRUE(menu.screenAnim_->Paused());
  // Each pair brackets a restart, one tick before it and exactly on it. The first is due at 1000
  // and the later ones 16000 apart, at 17000 and 33000.
  const struct {
    uint32_t at;
    bool restarted;
  } steps[] = {{999, false}, {1000, true}, {16999, false}, {17000, true}, {32999, false}, {33000, true}};
  for (const auto &s : steps) {
    SCOPED_TRACE(s.at);
    // Turns a time since opening into a step from the current tick: 999 first, then 1, then 15999.
    Advance(opened + s.at - gFrameTick);
    // A restart is recognised by a change of this tick, so it is read just before the update.
    const uint32_t before = gScreenAnimRestartTick;
    menu.Update();
    EXPECT_EQ(gScreenAnimRestartTick != before, s.restarted);
    if (s.restarted) {
      EXPECT_FALSE(menu.screenAnim_->Paused());
    }
  }
}

TEST_F(Menus, ShowWithPresentStillOnlyMarksThePageDirty) {
  // A choice button's label goes to the display at once when asked to.
  ZelMenu menu("genback.dct", nullptr, 0, 0, MainArchive(), 0, 0);
  static const char *const kList[] = {"Label", "Value", ""};
  auto *choice = new ChoiceButton(375, 200, kList, menu.SizeFont(10), &menu, 0, 3, kUiEnabled | kUiShown,
                                  0xFF000000, kButtonNormalColour);
  ASSERT_EQ(menu.AddControl(choice), 0);
  // The snapshot follows AddControl, so a difference found later comes from Show or from the
  // explicit screen update.
  const auto shown = dtest::ReadDisplay(0, 0, 800, 600);
  menu.Show(1);
  EXPECT_EQ(dtest::ReadDisplay(0, 0, 800, 600), shown);  // nothing presented yet
  JW_UpdateScreen();
  EXPECT_NE(dtest::ReadDisplay(0, 0, 800, 600), shown);
}

TEST_F(Menus, EachMissingFontIsReportedAndTheMenuGoesOn) {
  int reports = 0;
  std::string text;
  PLAT_SetMessageBoxHook([&](const char *t, const char *, uint32_t) {
    ++reports;
    text = t;
    return PLAT_IDOK;
  });
  // The folder is a global that other menus load from, so it is put back as soon as this menu is
  // gone.
  const JW_FileSpec fonts = gFontsSpec;
  gFontsSpec = gMenusSpec;  // a folder without fonts
  {
    ZelMenu menu(nullptr, nullptr, 0, 0, MainArchive(), 0, 0);
    EXPECT_EQ(menu.SizeFont(8), 0u);
  }
  gFontsSpec = fonts;
  // One report for each font of both sets shows that a failed load does not stop the loads after
  // it.
  EXPECT_EQ(reports, kFrontEndFontCount + kSizeFontCount);
  EXPECT_EQ(text, JW_ErrorText(7));
}

TEST_F(Menus, DetailLevelsAreReadClampedAndChoiceRowsFollowTheMode) {
  // Fog 9 lies above the highest level and must come back as 3, while object detail 2 is in range
  // and stays.
  Store(9, 2, 3);
  LoadDetailPrefs();
  EXPECT_EQ(*CurrentDetailSettings().fogDensity, 3u);
  EXPECT_EQ(*CurrentDetailSettings().objectDetail, 2u);
  // Each entry holds a mode and the heights of choices 0, 1 and 2; modes 2 and 4 share one layout.
  const struct {
    int32_t mode, y3, y4, y5;
  } rows[] = {{0, 86, 132, 155}, {1, 300, 350, 400}, {2, 110, 160, 185}, {4, 110, 160, 185}};
  for (const auto &r : rows)
    EXPECT_EQ((std::vector<int32_t>{DetailChoiceY(r.mode, 0), DetailChoiceY(r.mode, 1), DetailChoiceY(r.mode, 2)}),
              (std::vector<int32_t>{r.y3, r.y4, r.y5}));
}

TEST_F(Menus, FogLevelsAreTheSingularsInFrench) {
  for (int32_t language : {1, 2}) {
    SetLanguage(language);
    Store(0, 0, 0);
    DetailOptionsScreen *s = OpenDetail();
    ASSERT_NE(s, nullptr);
    const char *low = language == 2 ? gLowSingular : gDialogStr[92];
    EXPECT_STREQ(s->fogList_[2], low);
    EXPECT_STREQ(s->fogList_[5], "");  // the end of the list
    // The label takes entry 0 and the levels entries 1 to 4, so the end mark sits at 5 and the
    // count is 4. Entry 2 is therefore level 1.
    EXPECT_EQ(s->fog_->count_, 4u);
  }
  EXPECT_STREQ(gLowSingular, "Basse");
}

TEST_F(Menus, DetailScreenShowsCyclesSavesAndRestores) {
  SetLanguage(1);
  // Three different levels, so a choice wired to the wrong preference shows up in the index
  // checks.
  Store(2, 1, 3);
  DetailOptionsScreen *s = OpenDetail();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->ControlCount(), 9u);
  EXPECT_EQ(s->fog_->GetIndex(), 2u);
  EXPECT_EQ(s->object_->GetIndex(), 1u);
  EXPECT_EQ(s->terrain_->GetIndex(), 3u);
  EXPECT_STREQ(s->fog_->label_, "Fog Density");
  EXPECT_STREQ(s->fog_->Caption(), "Medium");
  const auto match = testsupport::MatchReference(PageImage(), std::string(UI_TEST_REFERENCES) + "/detail_options.png", 40.0,
                                                 (std::filesystem::temp_directory_path() / "failed_detail_options.png").string());
  EXPECT_TRUE(match.matched) << match.message;

  Click(s->object_);  // a click steps forward
  EXPECT_EQ(s->object_->GetIndex(), 2u);
  const JW_Rect fog = *s->fog_->Rect();
  // Arrow keys are meant for the focused choice, so focus moves from the object row to the fog row
  // first.
  s->FocusControlAt((fog.left + fog.right) / 2, (fog.top + fog.bottom) / 2, 0);
  ASSERT_TRUE(s->fog_->HasFocus());
  ScreenManagerKeyDown(kUiKeyRight);
  Frame();
  Frame();
  EXPECT_EQ(s->fog_->GetIndex(), 3u);
  ScreenManagerKeyDown(kUiKeyRight);  // wraps
  Frame();
  Frame();
  EXPECT_EQ(s->fog_->GetIndex(), 0u);
  ScreenManagerKeyDown(kUiKeyLeft);
  Frame();
  Frame();
  EXPECT_EQ(s->fog_->GetIndex(), 3u);

  // The screen now shows fog 3 and object 2, so finding 2, 1, 3 in the store proves that nothing
  // was written. No frame runs before the check: Escape must act at once.
  ScreenManagerKeyDown(kUiKeyEscape);  // leaves without saving
  EXPECT_EQ(gPreferencesOpened, 1);
  EXPECT_EQ(StoredDetail(), (std::vector<uint32_t>{2, 1, 3}));

  // The opener only counts, so the screen stays open and its buttons can still be clicked after
  // Escape.
  Click(s->ControlAt(3));  // Cancel: the stored values come back
  EXPECT_EQ(gPreferencesOpened, 2);
  EXPECT_EQ(*CurrentDetailSettings().fogDensity, 2u);
  EXPECT_EQ(StoredDetail(), (std::vector<uint32_t>{2, 1, 3}));

  Click(s->ControlAt(5));  // Reset
  EXPECT_EQ(s->fog_->GetIndex(), 0u);
  EXPECT_EQ(s->terrain_->GetIndex(), 0u);
  // Makes the store differ from the zeros on the screen, so the zeros read after OK can only come
  // from its save.
  Store(2, 1, 3);
  Click(s->ControlAt(4));  // OK
  EXPECT_EQ(gPreferencesOpened, 3);
  EXPECT_EQ(StoredDetail(), (std::vector<uint32_t>{0, 0, 0}));

  Click(s->ControlAt(0));  // the hotspot over the picture: the main menu
  EXPECT_EQ(gMainMenuOpened, 1);
}

// The start asks the openers whether they still hold their stand-ins.
TEST_F(Menus, OpenersHandedInAreNoLongerStandIns) {
  EXPECT_FALSE(MainMenuOpenerIsStandIn());
  EXPECT_FALSE(PreferencesOpenerIsStandIn());
  SetMainMenuOpener(nullptr);
  SetPreferencesOpener(nullptr);
  EXPECT_TRUE(MainMenuOpenerIsStandIn());
  EXPECT_TRUE(PreferencesOpenerIsStandIn());
}

}  // namespace
