// The preferences screen on a started display, over a 3-D set-up of the
// test's own (renderers offering the sizes each case needs), and the
// program's own 3-D set-up over the renderer modules of the program folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <strings.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "course/course_catalogue.h"
#include "display/display_test_util.h"
#include "frontend/frontend_seams.h"
#include "frontend/main_menu.h"
#include "frontend/options/preferences_screen.h"
#include "game/online/services/login_store.h"
#include "gfx/drovak/tdsetup.h"
#include "golfer_edit_fixture.h"
#include "sys/appstate.h"
#include "sys/golf_prefs.h"
#include "sys/reg_prefs.h"
#include "sys/registry_key.h"
#include "ui/controls/detail_options.h"
#include "ui/controls/push_button.h"

namespace {

using edittest::EditorTest;
using edittest::gMessages;

// ---- a 3-D set-up of the test's own ----------------------------------------------------------

struct FakeSetup {
  // The screen's renderer index is a position in this list, so the order given by a test matters.
  // A renderer with an empty size list still counts as installed.
  std::vector<std::pair<std::string, std::vector<std::string>>> renderers;
  // The working selection, which the calls below change at once. The saved pair after it changes
  // when the save call runs, so a test can tell a choice tried out from a choice stored.
  std::string current, resolution;
  std::string savedRenderer, savedResolution;
  int saves = 0;
} gFake;

// Looks a renderer up ignoring case. Null means no such renderer, while a renderer without sizes
// gives an empty list. The pointer goes into gFake, so it is good until the renderer list is
// replaced.
const std::vector<std::string> *Offered(const std::string &name) {
  for (auto &r : gFake.renderers)
    if (strcasecmp(r.first.c_str(), name.c_str()) == 0) return &r.second;
  return nullptr;
}

// Packs the texts one after another, each with its terminator, and closes the list with one more
// zero byte. Returns 0, or 2 when the buffer is too small.
int CopyList(const std::vector<std::string> &texts, char *buffer, size_t size) {
  size_t at = 0;
  for (const std::string &t : texts) {
    // The 2 is this text's terminator and the byte that ends the list. "Software" followed by "hq"
    // therefore needs 9 + 3 + 1 = 13 bytes.
    if (at + t.size() + 2 > size) return 2;
    std::memcpy(buffer + at, t.c_str(), t.size() + 1);
    at += t.size() + 1;
  }
  buffer[at] = '\0';
  return 0;
}

// The entries are matched to the members of TDSetupCalls by position, so their order must follow
// that struct. They answer 0 for success, 2 for a buffer too small and 3 for a renderer that is
// not there.
const TDSetupCalls kFakeCalls = {
    [](const char *) { return 0; },
    [](char *b, size_t n) {
      std::vector<std::string> names;
      for (auto &r : gFake.renderers) names.push_back(r.first);
      return CopyList(names, b, n);
    },
    [](char *b, size_t n) { return std::snprintf(b, n, "%s", gFake.current.c_str()) < static_cast<int>(n) ? 0 : 2; },
    [](char *b, size_t n) {
      return std::snprintf(b, n, "%s", gFake.resolution.c_str()) < static_cast<int>(n) ? 0 : 2;
    },
    [](const char *name) {
      // An unknown name leaves the selection as it was. A known one is kept in the caller's
      // spelling, not the list's.
      if (!Offered(name)) return 3;
      gFake.current = name;
      return 0;
    },
    [](char *b, size_t n) {
      // The sizes are those of the selected renderer, so asking about another one means selecting
      // it first and putting the old one back afterwards.
      const auto *sizes = Offered(gFake.current);
      return sizes ? CopyList(*sizes, b, n) : 3;
    },
    [](const char *text) {
      gFake.resolution = text;
      return 0;
    },
    [] {
      ++gFake.saves;
      gFake.savedRenderer = gFake.current;
      gFake.savedResolution = gFake.resolution;
      // 0 for the software renderer and 1 for any other, the same values the ThreeDSetup tests
      // expect from the program's own set-up.
      WriteRegPref(kRegHardwareAcceleration, strcasecmp(gFake.current.c_str(), "Software") == 0 ? 0 : 1);
      return 0;
    },
    [] { return 0; },
};

// The tests' resolution indices are positions in this list: 1 is 800 x 600 and 2 is 1024 x 768.
const std::vector<std::string> kAllSizes = {"640 x 480", "800 x 600", "1024 x 768", "1280 x 1024", "1600 x 1200"};

int gRelaunches = 0;

class PreferencesTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // Continue and Cancel end at the main menu, which selects a course.
    ASSERT_EQ(AllocCourseCatalogue(), 0);
    ASSERT_EQ(BuildCourseCatalogue(), 0);
    gFake = FakeSetup{};
    gFake.renderers = {{"Software", kAllSizes}, {"hq", kAllSizes}};
    gFake.current = "Software";
    gFake.resolution = "800 x 600";
    SetTDSetupCalls(&kFakeCalls);
    gDisplaySetupPending = 1;
    savedMode_ = gDisplayModeIndex;
    // Mode 1 goes with the 800 x 600 selected above, so the display and the set-up agree when a
    // test starts.
    gDisplayModeIndex = 1;
    details_ = {};
    // Static, so the address handed over outlives SetUp. It is initialised once, so text written
    // into it would carry over to later tests in the same run.
    static char name[33] = "hq";
    const DetailSettings s = {name, sizeof name, &details_[0], &details_[1], &details_[2], &details_[3],
                              &details_[4], [] {}};
    SetDetailSettings(&s);
    gRelaunches = 0;
    FrontEndServices services;
    // Counts the relaunch and returns the new count, which is never 0 here.
    services.relaunchProgram = [] { return ++gRelaunches; };
    SetFrontEndServices(&services);
    gGolfPrefs.SetGameSounds(1);
  }
  void TearDown() override {
    SetTDSetupCalls(nullptr);
    // The settings point into details_, a member of this fixture, so they are withdrawn before the
    // fixture is destroyed.
    SetDetailSettings(nullptr);
    FreeCourseCatalogue();
    SetFrontEndServices(nullptr);
    gDisplayModeIndex = savedMode_;
    EditorTest::TearDown();
  }
  // Returns whatever the global holds after opening. A test that opens the screen a second time
  // must use the new pointer.
  static PreferencesScreen *Open() {
    OpenPreferencesScreen();
    return gPreferencesScreen;
  }
  static void Step(ChoiceButton *c, bool back = false) {
    ASSERT_NE(c, nullptr);
    // Set on every step, so a direction left from an earlier one cannot leak into this one.
    c->rightButton_ = back ? 1 : 0;
    c->Cycle();
  }
  // Steps a choice to the index given, the way the player does.
  static void StepTo(ChoiceButton *c, uint32_t index) {
    for (int guard = 0; c->index_ != index && guard < 8; ++guard) Step(c);
  }
  int32_t savedMode_ = 1;
  std::array<uint32_t, 5> details_{};  // enumeration, card setting, fog, object, terrain
};

TEST_F(PreferencesTest, ListsTheRenderersAndTheirCurrentChoice) {
  gFake.current = "HQ";
  gFake.resolution = "1024 x 768";
  PreferencesScreen *s = Open();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->rendererCount_, 2);
  EXPECT_STREQ(s->RendererName(0), "Software");
  EXPECT_STREQ(s->RendererName(1), "hq");
  // The set-up says "HQ" and the list says "hq": the match ignores case, otherwise the second
  // entry would not be found.
  EXPECT_EQ(s->accelerator_->index_, 1u);
  EXPECT_EQ(s->resolution_->index_, 2u);
  EXPECT_EQ(gDisplaySetupAtStart.renderer, 1);
  EXPECT_EQ(gDisplaySetupAtStart.resolution, 2);
  // Fitting put the set-up's own selection back.
  EXPECT_STRCASEEQ(gFake.savedRenderer.c_str(), "hq");
  EXPECT_TRUE(s->threeDOptions_->Flags() & kUiEnabled);
}

// The resolution index counts in the full list of sizes, not in the renderer's own: 1024 x 768 is
// index 2 although it is the second size "Software" offers here.
TEST_F(PreferencesTest, AResolutionTheRendererLacksMovesToOneItOffers) {
  gFake.renderers = {{"Software", {"640 x 480", "1024 x 768"}},
                     {"tiny", {"800 x 600"}},
                     {"none", {}}};
  gFake.resolution = "640 x 480";
  PreferencesScreen *s = Open();
  ASSERT_EQ(s->resolution_->index_, 0u);
  EXPECT_FALSE(s->threeDOptions_->Flags() & kUiEnabled);  // the software renderer has no 3-D options
  Step(s->resolution_);  // 800 x 600 is not offered: on to 1024 x 768
  EXPECT_EQ(s->resolution_->index_, 2u);
  Step(s->accelerator_);  // "tiny": backwards to 800 x 600
  EXPECT_EQ(s->resolution_->index_, 1u);
  EXPECT_TRUE(s->threeDOptions_->Flags() & kUiEnabled);
  Step(s->accelerator_);  // "none": two wraps, the first size
  EXPECT_EQ(s->resolution_->index_, 0u);
  // Finding the sizes of "tiny" and "none" goes through the set-up's current renderer, so this
  // would fail if either were left selected.
  EXPECT_EQ(gFake.current, "Software");  // the set-up's selection as it was
}

TEST_F(PreferencesTest, TheSameRendererKeepsTheGameDefaultsAnotherResetsThem) {
  // A value away from the default, as a marker: it survives a Continue with the same renderer and
  // is gone after one with another.
  gGolfPrefs.SetFullCamera(1);
  PreferencesScreen *s = Open();
  OnPreferencesContinue(nullptr);
  EXPECT_EQ(gGolfPrefs.GetFullCamera(), 1);
  s = Open();
  Step(s->accelerator_);
  OnPreferencesContinue(nullptr);
  EXPECT_NE(gGolfPrefs.GetFullCamera(), 1);
  EXPECT_EQ(gFake.savedRenderer, "hq");
}

TEST_F(PreferencesTest, WhatAsksForARestart) {
  PreferencesScreen *s = Open();
  // Set after Open, which fills it from the set-up. The baseline is mode 1, renderer 0 and all
  // details 0, so the first case equals it and the others differ from it in one thing.
  gDisplaySetupAtStart = {1, 0, 0, 0, 0, 0};
  struct Case {
    const char *what;
    int32_t resolution, renderer;
    uint32_t fog, card, object, terrain;
    bool restart;
  };
  const Case cases[] = {
      {"nothing", 1, 0, 0, 0, 0, 0, false},      {"fog", 1, 0, 3, 0, 0, 0, false},
      {"card setting", 1, 0, 0, 1, 0, 0, true},  {"object detail", 1, 0, 0, 0, 2, 0, true},
      {"terrain detail", 1, 0, 0, 0, 0, 1, true}, {"a larger mode", 2, 0, 0, 0, 0, 0, true},
      {"a smaller mode", 0, 0, 0, 0, 0, 0, false}, {"another renderer", 1, 1, 0, 0, 0, 0, true},
  };
  for (const Case &c : cases) {
    s->resolutionIndex_ = c.resolution;
    s->rendererIndex_ = c.renderer;
    // The order here is that of details_, with the card setting before the fog, while the table
    // has the fog first.
    details_ = {0, c.card, c.fog, c.object, c.terrain};
    EXPECT_EQ(DisplayChangeNeedsRestart(s), c.restart) << c.what;
  }
  // Above the first mode but not above mode 1: no restart.
  gDisplaySetupAtStart.resolution = 0;
  // From mode 0 to mode 1 is larger, yet asks for nothing, whereas 1 to 2 in the table does. Being
  // larger than at the start is not enough by itself.
  s->resolutionIndex_ = 1;
  // The last case left renderer 1 here, which alone would ask for a restart.
  s->rendererIndex_ = 0;
  details_ = {};
  EXPECT_FALSE(DisplayChangeNeedsRestart(s));
}

TEST_F(PreferencesTest, ALargerModeAsksForARestartAndThisRunKeepsTheFirst) {
  PreferencesScreen *s = Open();
  ASSERT_EQ(s->resolution_->index_, 1u);
  Step(s->resolution_);  // 1024 x 768
  OnPreferencesContinue(nullptr);
  ASSERT_EQ(gMessages.size(), 1u);
  EXPECT_EQ(gMessages[0], gMustRestartStr);
  EXPECT_EQ(gRelaunches, 1);  // the first button
  // The new size is stored for the next start while the running display stays in mode 1.
  EXPECT_EQ(gDisplayModeIndex, 1);
  EXPECT_EQ(gFake.savedResolution, "1024 x 768");
  EXPECT_NE(gMainMenuScreen, nullptr);
}

TEST_F(PreferencesTest, RememberLoginOffErasesTheStoredLogin) {
  ASSERT_TRUE(SaveLogin("walker", "secret"));
  // On before the screen opens, so that one step of the choice turns it off.
  gGolfPrefs.SetSaveLogin(1);
  PreferencesScreen *s = Open();
  Step(s->rememberLogin_);
  ApplyPreferences(s);
  // Gone from the store that keeps it, not left behind as empty values.
  char name[kLoginTextBytes] = "x", password[kLoginTextBytes] = "x";
  // Both buffers start as "x", so the empty texts must have been written by LoadLogin.
  LoadLogin(name, password);
  EXPECT_STREQ(name, "");
  EXPECT_STREQ(password, "");
  RegistryKey login("InetLogin", 1);
  char text[32] = "x";
  // A failed read tells a missing value from one stored as an empty text, which LoadLogin's result
  // cannot.
  EXPECT_FALSE(login.GetString("UserName", text, sizeof text));
  EXPECT_FALSE(login.GetString("Password", text, sizeof text));
  EXPECT_EQ(gGolfPrefs.GetSaveLogin(), 0);
}

// Stored 2 shows as index 1 and anything else as index 0. Applying writes the index plus 1, so 2
// stays 2 while 7 and 0 become 1.
TEST_F(PreferencesTest, TheLanProtocolReadsOnlyTheTwoProtocols) {
  for (auto [stored, shown] : {std::pair{2u, 1u}, {1u, 0u}, {7u, 0u}, {0u, 0u}}) {
    {
      // The inner block ends this key object before the screen opens and reads the value.
      RegistryKey key(gNetworkStr, 1);
      key.SetDword(gProtocolStr, stored);
    }
    PreferencesScreen *s = Open();
    EXPECT_EQ(s->lanProtocol_->index_, shown) << stored;
    ApplyPreferences(s);
    RegistryKey key(gNetworkStr, 1);
    uint32_t written = 0;
    ASSERT_TRUE(key.GetDword(gProtocolStr, &written));
    EXPECT_EQ(written, shown + 1);
  }
}

TEST_F(PreferencesTest, SoundsOffLocksTheSoundChoicesAndOnTurnsThemOn) {
  gGolfPrefs.SetGameSounds(0);
  gGolfPrefs.SetMenuSounds(0);
  gGolfPrefs.SetCommentary(0);
  PreferencesScreen *s = Open();
  EXPECT_EQ(s->music_->index_, 0u);
  // In these choices index 0 is on and index 1 is off, the reverse of the stored preference.
  EXPECT_EQ(s->menuSounds_->index_, 1u);
  EXPECT_FALSE(s->menuSounds_->Flags() & kUiEnabled);
  Step(s->sounds_);
  // The step itself has already changed the preferences: neither Continue nor ApplyPreferences has
  // run.
  EXPECT_EQ(gGolfPrefs.GetMenuSounds(), 1);
  EXPECT_EQ(gGolfPrefs.GetCommentary(), 1);
  EXPECT_EQ(s->menuSounds_->index_, 0u);
  EXPECT_EQ(s->commentary_->index_, 0u);
  EXPECT_TRUE(s->commentary_->Flags() & kUiEnabled);
}

TEST_F(PreferencesTest, CancelAfterTheDetailScreenPutsTheFirstVisitBack) {
  details_ = {1, 0, 1, 2, 1};
  // With the software renderer the 3-D options button is disabled, so the way to the detail screen
  // needs "hq".
  gFake.current = "hq";
  PreferencesScreen *s = Open();
  Step(s->resolution_);
  OnThreeDOptions(nullptr);
  ASSERT_NE(dynamic_cast<DetailOptionsScreen *>(gCurrentScreen), nullptr);
  details_[2] = 3, details_[3] = 0, details_[4] = 3;  // the detail screen's changes
  s = Open();
  EXPECT_EQ(s->resolution_->index_, 2u);  // the first visit's Continue stored it
  // Cancel goes back to the state before the first visit, not to the start of the second: object
  // detail returns to 2, not 0, and the resolution to 800 x 600 although 1024 x 768 had been
  // stored in between.
  OnPreferencesCancel(nullptr);
  EXPECT_EQ(details_[2], 1u);
  EXPECT_EQ(details_[3], 2u);
  EXPECT_EQ(details_[4], 1u);
  uint32_t object = 9;
  ASSERT_EQ(ReadRegPref(kRegObjectDetail, &object), 0);
  EXPECT_EQ(object, 2u);
  EXPECT_EQ(gDisplayModeIndex, 1);
  EXPECT_EQ(gFake.savedResolution, "800 x 600");
}

TEST_F(PreferencesTest, PageMatchesItsReference) {
  ASSERT_NE(Open(), nullptr);
  const auto match = testsupport::MatchReference(PageImage(), std::string(FRONTEND_TEST_REFERENCES) + "/preferences.png", 40.0,
                                                 (std::filesystem::temp_directory_path() / "failed_preferences.png").string());
  EXPECT_TRUE(match.matched) << match.message;
}

// ---- the program's 3-D set-up ------------------------------------------------------------------

std::vector<std::string> Texts(const char *buffer, size_t size) {
  std::vector<std::string> out;
  // Walks a packed list until an empty text or the end of the buffer. For "Software" and "hq" the
  // texts start at 0 and 9, and the zero byte at 12 stops the loop.
  for (size_t at = 0; at < size && buffer[at]; at += std::strlen(buffer + at) + 1) out.emplace_back(buffer + at);
  return out;
}

// Over a settings file of the test's own.
class ThreeDSetup : public dtest::Display {};

TEST_F(ThreeDSetup, OffersTheInstalledModulesAndStoresTheChoiceForTheStart) {
  ASSERT_EQ(TDSETUP_Init("/"), 0);
  char buffer[256];
  ASSERT_EQ(TDSETUP_GetRenderOptions(buffer, sizeof buffer), 0);
  EXPECT_EQ(Texts(buffer, sizeof buffer), (std::vector<std::string>{"Software", "hq"}));
  // The name is accepted in any case, but the module's own spelling "hq" is what gets stored and
  // read back below. The resolution's "X" is treated the same way.
  ASSERT_EQ(TDSETUP_SetCurrentRenderer("HQ"), 0);
  char sizes[1024];
  ASSERT_EQ(TDSETUP_GetResolutionOptions(sizes, sizeof sizes), 0);
  EXPECT_EQ(Texts(sizes, sizeof sizes), kAllSizes);
  EXPECT_NE(TDSETUP_SetCurrentResolution("1024 x 700"), 0);
  ASSERT_EQ(TDSETUP_SetCurrentResolution("1024 X 768"), 0);
  ASSERT_EQ(TDSETUP_SaveSettings(), 0);
  uint32_t value = 9;
  ASSERT_EQ(ReadRegPref(kRegHardwareAcceleration, &value), 0);
  EXPECT_EQ(value, 1u);
  ASSERT_EQ(ReadRegPref(kRegGameScreenResolution, &value), 0);
  // The resolution is stored as its index in kAllSizes, not as text.
  EXPECT_EQ(value, 2u);
  char driver[33] = {};
  ASSERT_EQ(ReadRegPrefString(kRegDrovakDriver, driver, sizeof driver), 0);
  EXPECT_STREQ(driver, "hq");
  // A new start of the set-up reads back what was stored.
  ASSERT_EQ(TDSETUP_Release(), 0);
  ASSERT_EQ(TDSETUP_Init("/"), 0);
  ASSERT_EQ(TDSETUP_GetCurrentRenderer(buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "hq");
  ASSERT_EQ(TDSETUP_GetCurrentResolution(buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "1024 x 768");
  // Back to software for the tests after this one.
  ASSERT_EQ(TDSETUP_SetCurrentRenderer("Software"), 0);
  ASSERT_EQ(TDSETUP_SetCurrentResolution("800 x 600"), 0);
  // Without this save the settings would still hold "hq" and 1024 x 768 at the next Init.
  ASSERT_EQ(TDSETUP_SaveSettings(), 0);
  ASSERT_EQ(ReadRegPref(kRegHardwareAcceleration, &value), 0);
  EXPECT_EQ(value, 0u);
  TDSETUP_Release();
}

TEST_F(ThreeDSetup, ASmallBufferHoldsWhatFitsAndTheCallFails) {
  ASSERT_EQ(TDSETUP_Init("/"), 0);
  char buffer[12];
  // Filled with a visible byte, so the terminators found below must have come from the call.
  std::memset(buffer, 'x', sizeof buffer);
  // The two names take 9 + 3 = 12 bytes, which leaves no room for the byte ending the list. The
  // call fails by that one byte, and the list is closed after "Software".
  EXPECT_NE(TDSETUP_GetRenderOptions(buffer, sizeof buffer), 0);
  EXPECT_EQ(Texts(buffer, sizeof buffer), (std::vector<std::string>{"Software"}));
  char sizes[20];
  ASSERT_EQ(TDSETUP_SetCurrentRenderer("Software"), 0);
  // Again one byte short for two texts: "640 x 480" and "800 x 600" take 10 bytes each, filling
  // all 20.
  EXPECT_NE(TDSETUP_GetResolutionOptions(sizes, sizeof sizes), 0);
  EXPECT_EQ(Texts(sizes, sizeof sizes), (std::vector<std::string>{"640 x 480"}));
  char name[4];
  // A single name is cut to fit and still terminated, unlike the lists, which drop a text that
  // does not fit whole.
  EXPECT_NE(TDSETUP_GetCurrentRenderer(name, sizeof name), 0);
  EXPECT_STREQ(name, "Sof");
  EXPECT_NE(TDSETUP_GetRenderOptions(buffer, 0), 0);
  TDSETUP_Release();
  EXPECT_NE(TDSETUP_SaveSettings(), 0);  // nothing to store before Init
}

}  // namespace
