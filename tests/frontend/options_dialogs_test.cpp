// The in-game options dialogs on a started display: play options over a
// golfer of the player's own with real profile files, game options and the
// sound dialog over the preferences record and its file.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>

#include "audio/music/music_source.h"
#include "audio/sound_service.h"
#include "frontend/frontend_seams.h"
#include "frontend/options/game_options_dialog.h"
#include "frontend/options/play_options_dialog.h"
#include "frontend/options/sound_prefs_dialog.h"
#include "golfer_edit_fixture.h"
#include "sys/appstate.h"
#include "sys/golf_prefs.h"
#include "sys/pending.h"

namespace {

using edittest::EditorTest;
using edittest::ModeGame;

// A game of the mode given, with or without a turn order (a network game).
class OptionsGame : public ModeGame {
 public:
  OptionsGame(uint16_t mode, bool turnOrder) : ModeGame(mode) { networkGame = turnOrder ? 1 : 0; }
};

void Click(DialogChoiceButton *c, bool back = false) {
  ASSERT_NE(c, nullptr);
  c->rightButton_ = back ? 1 : 0;
  c->Cycle();
}
bool On(GenericControl *c) { return c && (c->Flags() & kUiEnabled) != 0; }

// The modal loop's idle step runs `script` once on the dialog it finds.
std::function<void()> gScript;
void RunScriptInDialog(std::function<void()> script) {
  gScript = std::move(script);
  SetModalIdleStep([] {
    if (gScript) {
      auto s = std::move(gScript);
      gScript = nullptr;
      s();
    }
    return 0;
  });
}

uint32_t gNetOptions = 0;

class PlayOptionsTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    gNetOptions = 0;
    saved_ = gGameModeServices;
    gGameModeServices.netGameOptions = [] { return gNetOptions; };
    MakeGolfer("Tester", 1);
    player_ = Load("Tester");
    SetCurrentPlayer(player_.get());
    Use(new OptionsGame(0, false));
  }
  void TearDown() override {
    SetCurrentPlayer(nullptr);
    gGameModeServices = saved_;
    EditorTest::TearDown();
  }
  std::unique_ptr<PlayOptionsDialog> Open() { return std::make_unique<PlayOptionsDialog>(); }
  std::unique_ptr<GolfPlayer> player_;
  GameModeServices saved_;
};

TEST_F(PlayOptionsTest, TheLevelStepsOverCustomBothWays) {
  player_->record.SetLevel(3);
  auto d = Open();
  ASSERT_EQ(d->Index(kPlayLevel), 3);
  Click(d->Choice(kPlayLevel));
  EXPECT_EQ(d->Index(kPlayLevel), 0);
  Click(d->Choice(kPlayLevel), true);
  EXPECT_EQ(d->Index(kPlayLevel), 3);
  // Another setting makes the level custom; the step from there goes on.
  Click(d->Choice(kPlayLevel));
  Click(d->Choice(kPlayShaft));
  EXPECT_EQ(d->Index(kPlayLevel), 4);
}

TEST_F(PlayOptionsTest, OneClickOffersOnlyItsSwingAndForcesTheAids) {
  auto d = Open();
  Click(d->Choice(kPlayLevel), true);  // 1 -> 0
  Click(d->Choice(kPlayLevel), true);  // 0 -> 3, over custom
  ASSERT_EQ(d->Index(kPlayLevel), 3);
  DialogChoiceButton *swing = d->Choice(kPlaySwingType);
  EXPECT_EQ(swing->count_, 1u);
  EXPECT_STREQ(swing->choices_[0], g1ClickSetting);
  EXPECT_FALSE(On(swing));
  EXPECT_FALSE(On(d->controls_[kPlayPowerGuide]));
  EXPECT_EQ(d->Index(kPlayPowerGuide), 1);
  EXPECT_EQ(d->Index(kPlayCourseManagement), 1);
  // Leaving one-click brings both swings back.
  Click(d->Choice(kPlayLevel));
  EXPECT_EQ(swing->count_, 2u);
  EXPECT_TRUE(On(swing));
}

// The presets a level fills in are the level's own defaults, as a golfer
// of that level shows them; the green reader alone is on at every level
// (OK writes it after the level).
TEST_F(PlayOptionsTest, ALevelsPresetsAreTheLevelsDefaults) {
  for (int level = 0; level <= 3; ++level) {
    SCOPED_TRACE(level);
    player_->record.SetLevel(level == 0 ? 2 : 0);
    auto d = Open();
    while (d->Index(kPlayLevel) != level) Click(d->Choice(kPlayLevel));
    GolfPlayer probe;
    probe.record.CopyFrom(player_->record);
    probe.record.swingType = kSwingThreeClick;
    probe.record.SetLevel(static_cast<uint8_t>(level));
    SetCurrentPlayer(&probe);
    auto shown = Open();
    // One-click play forces the power guide on, whatever the preset.
    for (int id : kPlayPresetIds)
      if (id != kPlayGreenReader && !(level == 3 && id == kPlayPowerGuide)) {
        EXPECT_EQ(d->Index(id), shown->Index(id)) << "control " << id;
      }
    EXPECT_EQ(d->Index(kPlayGreenReader), 1);
    shown.reset();
    SetCurrentPlayer(player_.get());
  }
}

TEST_F(PlayOptionsTest, TapInsNeverMakeTheLevelCustomMulligansOnlyOutsideStrokeAndPractice) {
  for (uint16_t mode : {0, 1, 5}) {
    SCOPED_TRACE(mode);
    Use(new OptionsGame(mode, false));
    auto d = Open();
    Click(d->Choice(kPlayTapIns));
    EXPECT_EQ(d->Index(kPlayLevel), 1);
    Click(d->Choice(kPlayMulligans));
    EXPECT_EQ(d->Index(kPlayLevel), mode == 5 ? 4 : 1);
  }
}

TEST_F(PlayOptionsTest, ASwingRestrictionKeepsTheSwingTypeOffAtEveryLevel) {
  gNetOptions = 1u << 4;  // click swing only
  EXPECT_TRUE(SwingRestrictionAllowsClick());
  EXPECT_FALSE(SwingRestrictionAllowsMouse());
  auto d = Open();
  for (int i = 0; i < 5; ++i) {
    EXPECT_FALSE(On(d->controls_[kPlaySwingType])) << "level " << d->Index(kPlayLevel);
    Click(d->Choice(kPlayLevel));
  }
}

TEST_F(PlayOptionsTest, ABuiltInGolferChangesOnlyTheGreenReaderAndSwing) {
  std::snprintf(player_->record.name, sizeof player_->record.name, "%.15s", GolferRoster.displayNames[7]);
  EXPECT_FALSE(IsCurrentGolferUserGolfer());
  auto d = Open();
  for (int id = kPlayLevel; id < kPlayControlCount; ++id)
    EXPECT_EQ(On(d->controls_[id]), id == kPlayGreenReader || id == kPlaySwingType) << "control " << id;
}

// Which choices a game locks: the turn order locks all but the swing and
// green reader; the modes lock the tees, course management and the golfer.
TEST_F(PlayOptionsTest, TheGameLocksChoicesByTurnOrderAndMode) {
  struct Case {
    uint16_t mode;
    bool turnOrder;
    bool tees, management, level, mulligans, risk;
  };
  const Case cases[] = {
      {0, false, true, true, true, true, true},     {2, false, false, false, false, true, true},
      {3, false, false, true, true, true, true},    {5, false, true, true, true, true, true},
      {8, false, false, true, true, true, true},    {11, false, false, false, true, true, true},
      {12, false, true, true, true, true, true},    {13, false, false, false, false, true, false},
      {15, false, false, false, false, true, false}, {0, true, false, false, false, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.turnOrder ? " with turn order" : ""));
    Use(new OptionsGame(c.mode, c.turnOrder));
    auto d = Open();
    EXPECT_EQ(On(d->controls_[kPlayTees]), c.tees);
    EXPECT_EQ(On(d->controls_[kPlayCourseManagement]), c.management);
    EXPECT_EQ(On(d->controls_[kPlayLevel]), c.level);
    EXPECT_EQ(On(d->controls_[kPlayMulligans]), c.mulligans);
    EXPECT_EQ(On(d->controls_[kPlayRiskMeter]), c.risk);
    EXPECT_FALSE(On(d->controls_[kPlayHandicap]));
    EXPECT_TRUE(On(d->controls_[kPlayGreenReader]) || c.turnOrder || c.mode == 2);
  }
}

TEST_F(PlayOptionsTest, OkWritesTheRecordAndSavesTheProfile) {
  auto d = Open();
  Click(d->Choice(kPlayTees));        // tee 0 -> 1: custom
  Click(d->Choice(kPlayGreenReader)); // on -> off
  Click(d->Choice(kPlaySwingType));   // three-click -> mouse
  ApplyPlayOptions(d.get());
  EXPECT_EQ(player_->record.level, 4);
  EXPECT_EQ(player_->record.swingType, kSwingProTouch);
  auto saved = Load("Tester");
  EXPECT_EQ(saved->record.level, 4);
  EXPECT_EQ(saved->record.tee, player_->record.tee);
  EXPECT_EQ(saved->record.greenReader, player_->record.greenReader);
  EXPECT_EQ(saved->record.swingType, kSwingProTouch);
}

// One golfer's settings read the same in the game's dialog and in the
// golfer editor: each row shows the same word for the value its profile
// holds, at a level whose presets differ from the other's in every row
// (the targeting arc's two words once stood the other way round in the
// dialog).
TEST_F(PlayOptionsTest, EachSettingShowsTheWordTheGolferEditorShows) {
  const std::pair<int, int> rows[] = {{kPlayShaft, kRowShaft},           {kPlayTees, kRowTee},
                                      {kPlayPowerGuide, kRowPowerGuide}, {kPlayTargetingArc, kRowTargeting},
                                      {kPlayClubCaddie, kRowClubCaddie}, {kPlayGreenReader, kRowGreenReader},
                                      {kPlayPuttingArrow, kRowPuttingArrow},
                                      {kPlayPuttingCaddie, kRowPuttingCaddie},
                                      {kPlayCourseManagement, kRowCourseManagement}};
  auto shown = [](const ChoiceButton *c) { return std::string(c && c->choices_ ? c->choices_[c->index_] : ""); };
  for (uint8_t level : {1, 2}) {
    SCOPED_TRACE(int{level});
    SetCurrentPlayer(player_.get());  // the editor makes its own golfer current
    player_->record.SetLevel(level);
    ASSERT_EQ(SaveGolferProfile(player_.get()), 0);
    std::vector<std::string> inDialog;
    {
      auto d = Open();
      for (const auto &[id, row] : rows) inDialog.push_back(shown(d->Choice(id)));
    }
    ASSERT_NE(Edit("Tester"), nullptr);
    for (size_t k = 0; k < std::size(rows); ++k)
      EXPECT_EQ(inDialog[k], shown(gGolferOptionRows[rows[k].second])) << "dialog control " << rows[k].first;
  }
}

TEST_F(PlayOptionsTest, CancelWritesNothing) {
  const uint8_t tee = player_->record.tee, level = player_->record.level;
  RunScriptInDialog([] {
    auto *d = dynamic_cast<PlayOptionsDialog *>(gCurrentScreen);
    ASSERT_NE(d, nullptr);
    Click(d->Choice(kPlayTees));
    d->controls_[kPlayCancel]->Fire();
  });
  EXPECT_EQ(RunPlayOptionsDialog(), 0);
  EXPECT_EQ(player_->record.tee, tee);
  EXPECT_EQ(player_->record.level, level);
  EXPECT_EQ(Load("Tester")->record.tee, tee);
}

TEST_F(PlayOptionsTest, DialogMatchesItsReference) {
  auto d = Open();
  d->Show(0);
  const auto match = testsupport::MatchReference(PageImage(), std::string(FRONTEND_TEST_REFERENCES) + "/play_options.png", 40.0,
                                                 (std::filesystem::temp_directory_path() / "failed_play_options.png").string());
  EXPECT_TRUE(match.matched) << match.message;
}

// ---- game options ------------------------------------------------------------------------------

class GameOptionsTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    saved_ = Bytes(gGolfPrefs);
    hardware_ = gHardware3DMode;
    gHardware3DMode = 0;
    gGolfPrefs.SetGameDefaults();
    Use(new OptionsGame(0, false));
  }
  void TearDown() override {
    gHardware3DMode = hardware_;
    gGolfPrefs.FromBytes(saved_.data());
    EditorTest::TearDown();
  }
  static std::array<uint8_t, GolfPrefs::kRecordSize> Bytes(const GolfPrefs &p) {
    std::array<uint8_t, GolfPrefs::kRecordSize> b{};
    p.ToBytes(b.data());
    return b;
  }
  // The record as the file holds it.
  static std::unique_ptr<GolfPrefs> FromFile() {
    auto p = std::make_unique<GolfPrefs>();
    p->Load();
    return p;
  }
  std::array<uint8_t, GolfPrefs::kRecordSize> saved_{};
  uint8_t hardware_ = 0;
};

TEST_F(GameOptionsTest, StoredValuesShowByTheTableAndOkWritesTheFile) {
  gGolfPrefs.SetFullCamera(5);  // no choice stores 5
  gGolfPrefs.SetPipCamera(6);
  gGolfPrefs.SetGreenGridStyle(4);
  gGolfPrefs.SetAimMarkerStyle(2);
  gGolfPrefs.SetHoleMap(0);
  GameOptionsDialog d;
  EXPECT_EQ(d.Index(kGameOptFullCamera), 0);
  EXPECT_EQ(d.Index(kGameOptPipCamera), 4);
  EXPECT_EQ(d.Index(kGameOptGreenGrid), 4);
  EXPECT_EQ(d.Index(kGameOptAimMarker), 2);
  EXPECT_EQ(d.Index(kGameOptHoleMap), 0);
  Click(d.Choice(kGameOptPipCamera));  // 6 -> 0
  Click(d.Choice(kGameOptGreenGrid));  // 4 -> 5
  ApplyGameOptions(&d);
  const auto file = FromFile();
  EXPECT_EQ(file->GetFullCamera(), 0);
  EXPECT_EQ(file->GetPipCamera(), 0);
  EXPECT_EQ(file->GetGreenGridStyle(), 5);
  EXPECT_EQ(file->GetAimMarkerStyle(), 2);
  EXPECT_EQ(file->GetHoleMap(), 0);
  // Every full-screen choice stores a value that shows as that choice again.
  for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(FullCameraIndex(kFullCameraValues[i]), i);
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(PipCameraIndex(kPipCameraValues[i]), i);
}

TEST_F(GameOptionsTest, PictureInPictureIsOffForTheLargeFullScreenCameras) {
  for (int32_t full : {0, 1, 2, 3, 4, 6, 7}) {
    gGolfPrefs.SetFullCamera(full);
    GameOptionsDialog d;
    EXPECT_EQ(On(d.controls_[kGameOptPipCamera]), full < 3) << full;
  }
}

TEST_F(GameOptionsTest, SoftwareRenderingStepsOnlyThroughTheFirstThreeCameras) {
  gGolfPrefs.SetFullCamera(2);
  GameOptionsDialog d;
  Click(d.Choice(kGameOptFullCamera));
  EXPECT_EQ(d.Index(kGameOptFullCamera), 0);
  Click(d.Choice(kGameOptFullCamera), true);
  EXPECT_EQ(d.Index(kGameOptFullCamera), 2);
  // The hardware view option is shown off and OK leaves its bit alone.
  EXPECT_FALSE(On(d.controls_[kGameOptHardwareView]));
  gGolfPrefs.SetFlagBit12(1);
  ApplyGameOptions(&d);
  EXPECT_NE(gGolfPrefs.flags & GolfPrefs::kFlagBit12, 0u);
  EXPECT_EQ(gGolfPrefs.GetFullCamera(), 2);
}

TEST_F(GameOptionsTest, HardwareFullScreenCamerasForceNoPictureInPicture) {
  gHardware3DMode = 1;
  gGolfPrefs.SetFullCamera(2);
  gGolfPrefs.SetPipCamera(3);
  GameOptionsDialog d;
  ASSERT_EQ(d.Index(kGameOptPipCamera), 1);
  Click(d.Choice(kGameOptFullCamera));  // index 3: camera 3
  EXPECT_EQ(d.Index(kGameOptFullCamera), 3);
  EXPECT_EQ(d.Index(kGameOptPipCamera), 0);
  EXPECT_FALSE(On(d.controls_[kGameOptPipCamera]));
  ApplyGameOptions(&d);
  EXPECT_EQ(gGolfPrefs.GetPipCamera(), 0);
  EXPECT_EQ(gGolfPrefs.GetFullCamera(), 3);
}

TEST_F(GameOptionsTest, FastPlayIsLockedByTurnOrderAndAbsentOnTheRange) {
  Use(new OptionsGame(0, true));
  {
    GameOptionsDialog d;
    EXPECT_FALSE(On(d.controls_[kGameOptFastPlay]));
    EXPECT_NE(d.controls_[kGameOptFastPlay]->Flags() & kUiShown, 0u);
  }
  Use(new OptionsGame(11, false));
  gCurrentGame->SetFastPlay(true);
  GameOptionsDialog d;
  EXPECT_EQ(d.controls_[kGameOptFastPlay]->Flags() & (kUiShown | kUiEnabled), 0u);
  ApplyGameOptions(&d);
  EXPECT_TRUE(gCurrentGame->IsFastPlay());  // its index is written back as it stood
}

TEST_F(GameOptionsTest, CancelAnswersZeroEscapeOneAndNeitherWrites) {
  gGolfPrefs.SetHoleMap(1);
  for (bool escape : {false, true}) {
    RunScriptInDialog([escape] {
      auto *d = dynamic_cast<GameOptionsDialog *>(gCurrentScreen);
      ASSERT_NE(d, nullptr);
      Click(d->Choice(kGameOptHoleMap));
      if (escape)
        d->EndDialog(1);  // as the modal loop ends on Esc
      else
        d->controls_[kGameOptCancel]->Fire();
    });
    EXPECT_EQ(RunGameOptionsDialog(), escape ? 1 : 0);
    EXPECT_EQ(gGolfPrefs.GetHoleMap(), 1);
  }
}

// ---- the sound dialog --------------------------------------------------------------------------

// A music source that counts what is asked of it.
class CountingSource : public MusicSource {
 public:
  int32_t Update() override { return ++updates; }
  void Stop() override { ++stops; }
  int updates = 0, stops = 0;
};

class SoundDialogTest : public GameOptionsTest {
 protected:
  void SetUp() override {
    GameOptionsTest::SetUp();
    savedSource_ = gMusicSource;
    gMusicSource = &source_;
    gGolfPrefs.SetMusicSources(0, 0);
    gGolfPrefs.SetCommentary(1);
    ClearNotBuiltLog();
  }
  void TearDown() override {
    gMusicSource = savedSource_;
    GameOptionsTest::TearDown();
  }
  CountingSource source_;
  MusicSource *savedSource_ = nullptr;
};

TEST_F(SoundDialogTest, SoundsOffThenOnRestoresOnlyTheChoicesThatWereOn) {
  gGolfPrefs.SetMenuSounds(0);
  gGolfPrefs.SetCommentary(1);
  PreferencesDialog d;
  ASSERT_EQ(gPreferencesDialog, &d);
  Click(d.sounds_);  // off
  EXPECT_EQ(d.music_->GetIndex(), 0u);
  EXPECT_EQ(d.menuSounds_->GetIndex(), 1u);
  EXPECT_EQ(d.commentary_->GetIndex(), 1u);
  EXPECT_FALSE(On(d.music_));
  EXPECT_FALSE(On(d.commentary_));
  Click(d.sounds_);  // on again
  EXPECT_EQ(d.menuSounds_->GetIndex(), 1u);  // was off
  EXPECT_EQ(d.commentary_->GetIndex(), 0u);  // was on
  EXPECT_TRUE(On(d.music_));
  EXPECT_TRUE(On(d.menuSounds_));
}

TEST_F(SoundDialogTest, SoundsOffClearsTheBitsAndShutsSoundDown) {
  gGolfPrefs.SetCdMusic(1);
  RunScriptInDialog([] {
    ASSERT_NE(gPreferencesDialog, nullptr);
    Click(gPreferencesDialog->sounds_);
    gPreferencesDialog->ok_->Fire();
  });
  EXPECT_EQ(RunPreferencesDialog(), 0);
  EXPECT_EQ(gPreferencesDialog, nullptr);
  EXPECT_EQ(gGolfPrefs.GetGameSounds(), 0);
  EXPECT_EQ(gGolfPrefs.GetMenuSounds(), 0);
  EXPECT_EQ(gGolfPrefs.GetCommentary(), 0);
  EXPECT_EQ(gSoundRunning, 0);
  EXPECT_EQ(gGolfPrefs.GetCdMusic(), 0);
  EXPECT_GE(source_.stops, 1);  // the music stopped
  const auto file = FromFile();
  EXPECT_EQ(file->flags & (GolfPrefs::kGameSounds | GolfPrefs::kMenuSounds | GolfPrefs::kCommentary), 0u);
}

TEST_F(SoundDialogTest, TheSourceInUseKeepsPlaying) {
  gGolfPrefs.SetCdMusic(1);
  PreferencesDialog d;
  ASSERT_EQ(d.music_->GetIndex(), 1u);
  ApplySoundPreferences(d.ok_);
  EXPECT_EQ(gMusicSource, &source_);
  EXPECT_EQ(source_.stops, 0);
  EXPECT_EQ(source_.updates, 1);
  // None stops it and clears both bits.
  PreferencesDialog again;
  Click(again.music_, true);
  ASSERT_EQ(again.music_->GetIndex(), 0u);
  ApplySoundPreferences(again.ok_);
  EXPECT_EQ(source_.stops, 1);
  EXPECT_EQ(gGolfPrefs.GetCdMusic(), 0);
}

// Stored MP3 music opens at MP3 where MP3 can be played; where it cannot,
// the list has no MP3 and the choice opens at none, and OK clears both bits.
TEST_F(SoundDialogTest, StoredMp3OpensAtMp3OnlyWhereItCanPlay) {
  gGolfPrefs.SetMp3Music(1);
  gGolfPrefs.SetCdMusic(1);
  PreferencesDialog d;
  if (gMp3MusicSource.IsAvailable()) {
    EXPECT_EQ(d.music_->count_, 3u);
    EXPECT_EQ(d.music_->GetIndex(), 2u);
    return;
  }
  EXPECT_EQ(d.music_->GetIndex(), 0u);
  EXPECT_EQ(d.music_->count_, 2u);
  ApplySoundPreferences(d.ok_);
  EXPECT_EQ(gGolfPrefs.GetMp3Music(), 0);
  EXPECT_EQ(gGolfPrefs.GetCdMusic(), 0);
  EXPECT_EQ(source_.stops, 1);
}

}  // namespace
